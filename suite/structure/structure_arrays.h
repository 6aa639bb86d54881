// Fixed-capacity building blocks of the structure record: 1-based arrays
// (atoms, operators and anisotropic entries count from 1) and short texts of
// at most N bytes. Both are plain values: a record built from them is copied
// and cleared as one block.
#pragma once
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace morvelan {

// Elements 1..N. An index outside them is a programming error: the test
// build (RT_BOUNDS_CHECK) stops on it with the index, as the engine's arrays do.
template <class T, int N>
struct Array1 {
  static constexpr int Capacity = N;
  T v[N]{};
  T& operator[](int i) {
    Check(i);
    return v[i - 1];
  }
  const T& operator[](int i) const {
    Check(i);
    return v[i - 1];
  }
  static void Check([[maybe_unused]] int i) {
#ifdef RT_BOUNDS_CHECK
    if (i < 1 || i > N) {
      std::fprintf(stderr, "Array1: index %d outside 1..%d\n", i, N);
      std::abort();
    }
#endif
  }
};

// A text of at most N bytes, cut on assignment (never inside a UTF-8
// character).
template <int N>
class ShortText {
public:
  ShortText() = default;
  ShortText(const std::string& s) { Assign(s); }  // NOLINT: texts assign freely
  ShortText(const char* s) { Assign(s ? std::string(s) : std::string()); }
  ShortText& operator=(const std::string& s) {
    Assign(s);
    return *this;
  }
  ShortText& operator=(const char* s) {
    Assign(s ? std::string(s) : std::string());
    return *this;
  }
  std::string str() const { return std::string(c_, len_); }
  operator std::string() const { return str(); }  // NOLINT
  int size() const { return len_; }
  bool empty() const { return len_ == 0; }
  static constexpr int Capacity = N;
  friend bool operator==(const ShortText& a, const ShortText& b) {
    return a.len_ == b.len_ && std::memcmp(a.c_, b.c_, a.len_) == 0;
  }
  friend bool operator==(const ShortText& a, const std::string& b) { return a.str() == b; }

private:
  void Assign(const std::string& s) {
    size_t n = s.size() < static_cast<size_t>(N) ? s.size() : static_cast<size_t>(N);
    if (n < s.size())
      while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    std::memcpy(c_, s.data(), n);
    len_ = static_cast<int>(n);
  }
  int len_ = 0;
  char c_[N]{};
};

using Vec3 = std::array<double, 3>;  // x, y, z (or a, b, c) at 0, 1, 2
using Mat3 = std::array<Vec3, 3>;    // three rows
using Mat4 = std::array<std::array<double, 4>, 4>;
using Op34 = std::array<std::array<double, 4>, 3>;  // rotation rows with the translation in column 3

}  // namespace morvelan
