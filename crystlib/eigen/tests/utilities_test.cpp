// Printing, random-matrix and time-stamp utilities: the printed texts against
// golden files written from the field rules, the generator against its
// published values.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/eigen/zorl_eispack.h"
#include "runtime/clock.h"
#include "runtime/console.h"

using namespace zorl;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::vector<std::string> golden(const std::string& name) {
  std::ifstream f(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/" + name);
  EXPECT_TRUE(f.good()) << name;
  std::stringstream s;
  s << f.rdbuf();
  return lines_of(s.str());
}

void expect_lines(const std::string& printed, const std::string& name) {
  const std::vector<std::string> got = lines_of(printed), want = golden(name);
  ASSERT_EQ(got.size(), want.size()) << name << "\n" << printed;
  for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(got[k], want[k]) << name << " line " << k + 1;
}

// 2 x 7: whole values in row 1; row 2 with a fraction, a value too wide for
// F8.0, one outside the 32-bit range and one that just fits.
std::vector<double> sample_matrix() {
  const double row2[7] = {0.5, -2.25, 12345678.0, 3.0e9, 1234567.0, 1.5, -7.0};
  std::vector<double> a(14);
  for (int j = 0; j < 7; ++j) {
    a[0 + 2 * j] = j + 1;
    a[1 + 2 * j] = row2[j];
  }
  return a;
}

std::chrono::system_clock::time_point local_time(int y, int mo, int d, int h, int mi, int s, int ms) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&t)) + std::chrono::milliseconds(ms);
}

}  // namespace

TEST(Utilities, PrintMatrixAndPart) {
  const std::vector<double> a = sample_matrix();
  {
    rt::ConsoleCapture capture;
    PRINT_MATRIX(2, 7, a.data(), "Matrix A   ");
    expect_lines(capture.out(), "print_matrix.txt");
  }
  {
    rt::ConsoleCapture capture;
    PRINT_MATRIX_PART(2, 7, a.data(), 2, 6, 9, 9, "Part");
    PRINT_MATRIX_PART(2, 7, a.data(), 1, 8, 2, 9, "Empty");  // no column in range
    expect_lines(capture.out(), "print_matrix_part.txt");
  }
}

TEST(Utilities, PrintVectors) {
  {
    rt::ConsoleCapture capture;
    const std::vector<double> v{1.5, -0.25, 123456789.0};
    PRINT_VECTOR(3, v.data(), "Vec");
    PRINT_VECTOR(0, v.data(), "   ");  // blank title: three lines, the middle one empty
    expect_lines(capture.out(), "print_vector.txt");
  }
  {
    rt::ConsoleCapture capture;
    const std::vector<double> a1{1, 2}, a2{3.0, -4.0}, a2f{3.0, -4.5}, a1g{1.0e6, 2};
    PRINT_TWO_VECTORS(2, a1.data(), a2.data(), "Whole");
    PRINT_TWO_VECTORS(2, a1.data(), a2f.data(), "Fixed");
    PRINT_TWO_VECTORS(2, a1g.data(), a2f.data(), "General");
    expect_lines(capture.out(), "print_two_vectors.txt");
  }
  {
    rt::ConsoleCapture capture;
    const std::vector<int32_t> v{5, -12}, w{7};
    PRINT_INT_VECTOR(2, v.data(), "Ints");
    PRINT_INT_VECTOR(1, w.data(), "    ");  // blank title: only the line with one blank
    expect_lines(capture.out(), "print_int_vector.txt");
  }
}

TEST(Utilities, PrintTimestamp) {
  rt::ConsoleCapture capture;
  for (auto now : {local_time(2026, 3, 5, 9, 5, 7, 4), local_time(2026, 12, 17, 12, 0, 0, 250),
                   local_time(2026, 12, 17, 12, 0, 1, 0), local_time(2027, 1, 31, 23, 59, 59, 999),
                   local_time(2026, 4, 1, 0, 15, 0, 0)}) {
    rt::set_now_source([now] { return now; });
    PRINT_TIMESTAMP();
  }
  rt::set_now_source({});
  expect_lines(capture.out(), "print_timestamp.txt");
}

TEST(Utilities, UniformAndIdentityMatrices) {
  int32_t seed = 1;
  std::vector<double> r(3);
  UNIFORM_MATRIX(3, 1, seed, r.data());
  const int64_t s1 = 16807, s2 = s1 * 16807 % 2147483647, s3 = s2 * 16807 % 2147483647;
  EXPECT_EQ(seed, s3);
  EXPECT_NEAR(r[0], 7.826369e-06, 1e-12);
  EXPECT_NEAR(r[1], 0.1315378, 1e-7);
  EXPECT_NEAR(r[2], 0.7556053, 1e-7);
  EXPECT_EQ(r[1], s2 * 4.656612875e-10);
  // A negative seed first becomes 2^31 - 1 - 16807.
  seed = -1;
  UNIFORM_MATRIX(1, 1, seed, r.data());
  EXPECT_EQ(seed, 2147483647 - 16807);
  EXPECT_NEAR(r[0], 0.9999922, 1e-7);
  // Seed 0 stays 0; empty shapes change nothing.
  seed = 0;
  UNIFORM_MATRIX(2, 1, seed, r.data());
  EXPECT_EQ(seed, 0);
  EXPECT_EQ(r[0], 0.0);
  seed = 5;
  UNIFORM_MATRIX(0, 3, seed, r.data());
  EXPECT_EQ(seed, 5);
  // The extreme seeds do not overflow (the sanitizer build would stop).
  for (int32_t s : {2147483647, -2147483647 - 1}) {
    seed = s;
    UNIFORM_MATRIX(1, 1, seed, r.data());
    EXPECT_GE(seed, 0);
  }
  std::vector<double> id(9, 7.0);
  IDENTITY_MATRIX(3, id.data());
  EXPECT_EQ(id, (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  IDENTITY_MATRIX(0, nullptr);
}
