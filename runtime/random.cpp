// L'Ecuyer (1988) combined generator: s1' = 40014 s1 mod 2147483563,
// s2' = 40692 s2 mod 2147483399, z = s1 - s2 mod 2147483562 in 1..2147483562.
#include "runtime/random.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <stdexcept>

namespace rt {
namespace {

constexpr int32_t kM1 = 2147483563;
constexpr int32_t kM2 = 2147483399;
constexpr int32_t kStart1 = 1234567890;
constexpr int32_t kStart2 = 123456789;

std::mutex g_mutex;
int32_t g_s1 = kStart1;
int32_t g_s2 = kStart2;

// Schrage's method keeps every product inside 32 bits.
int32_t next_locked() {
  int32_t k = g_s1 / 53668;
  g_s1 = 40014 * (g_s1 - k * 53668) - k * 12211;
  if (g_s1 < 0) g_s1 += kM1;
  k = g_s2 / 52774;
  g_s2 = 40692 * (g_s2 - k * 52774) - k * 3791;
  if (g_s2 < 0) g_s2 += kM2;
  int32_t z = g_s1 - g_s2;
  if (z < 1) z += kM1 - 1;
  return z;  // 1 .. 2147483562
}

int32_t fold(int32_t v, int32_t m) {
  int64_t r = static_cast<int64_t>(v) % (m - 1);
  if (r < 0) r += m - 1;
  return static_cast<int32_t>(r + 1);  // 1 .. m-1
}

}  // namespace

float random_uniform() {
  int32_t z;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    z = next_locked();
  }
  // z / m1 lies in (0, 1); in single precision it can round up to 1, which
  // [0, 1) excludes, so the largest float below 1 stands in.
  float u = static_cast<float>(static_cast<double>(z - 1) / (kM1 - 1));
  return u < 1.0f ? u : std::nextafter(1.0f, 0.0f);
}

void random_number(float& x) { x = random_uniform(); }

void random_number(double& x) {
  int32_t a, b;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    a = next_locked();
    b = next_locked();
  }
  // Two draws give the 53 bits of a double.
  double u = (static_cast<double>(a - 1) + static_cast<double>(b - 1) / (kM1 - 1)) / (kM1 - 1);
  x = u < 1.0 ? u : std::nextafter(1.0, 0.0);
}

int random_seed_size() { return 2; }

void random_seed_put(std::span<const int32_t> seed) {
  if (seed.size() < 2) throw std::invalid_argument("rt::random_seed_put: a seed has 2 integers");
  std::lock_guard<std::mutex> lock(g_mutex);
  g_s1 = fold(seed[0], kM1);
  g_s2 = fold(seed[1], kM2);
}

void random_seed_get(std::span<int32_t> seed) {
  if (seed.size() < 2) throw std::invalid_argument("rt::random_seed_get: a seed has 2 integers");
  std::lock_guard<std::mutex> lock(g_mutex);
  // fold() maps a stored state back onto itself, so get/put round-trips.
  seed[0] = g_s1 - 1;
  seed[1] = g_s2 - 1;
}

void random_seed_from_clock() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto steady = std::chrono::steady_clock::now().time_since_epoch();
  int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  int64_t st = std::chrono::duration_cast<std::chrono::nanoseconds>(steady).count();
  const int32_t seed[2] = {static_cast<int32_t>(ns ^ (ns >> 31)), static_cast<int32_t>(st ^ (ns >> 17))};
  random_seed_put(seed);
}

void random_reset() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_s1 = kStart1;
  g_s2 = kStart2;
}

}  // namespace rt
