// Formatted output: walks a parsed FORMAT over the items and builds records
// exactly as gfortran does. Numbers are rounded from their exact binary value
// by the C library (round to nearest, ties to even), which is what gfortran
// does when no rounding mode is asked for.
//
// G editing chooses between the F and the E form as gfortran does, by
// comparing the value with the range bounds in its own precision (g_range),
// so values at a bound such as 0.9995 with G10.3 go to the next range.
//
// Known places where this interpreter deliberately differs from gfortran 12,
// all checked against it: two position edits in a row ("5X,T3", "T12,T7",
// "5X,TL3") -- gfortran's pending-blank bookkeeping then puts the next field
// elsewhere and can even write NUL bytes into the record; EN of a subnormal
// value, where gfortran keeps fewer digits than the value has; and EN with
// more significant digits than a double holds (beyond 17) near a power of
// ten, where gfortran's digits past the 17th are padded or cut rather than
// those of the value ((EN24.16) of 1d100: gfortran 10.0000000000000000E+99,
// here 10.0000000000000002E+99, the correctly rounded digits that ES and E
// give in both). None occurs in the system's formats.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "runtime/format.h"
#include "runtime/format_parse.h"
#include "runtime/stop.h"

namespace rt::detail {
namespace {

using K = OutItem::Kind;

[[noreturn]] void format_fail(const std::string& msg) { throw Stop(2, "Fortran runtime error: " + msg); }

const char* kind_name(K k) {
  switch (k) {
    case K::Int32: case K::Int64: return "INTEGER";
    case K::Real32: case K::Real64: return "REAL";
    case K::Logical: return "LOGICAL";
    case K::Char: return "CHARACTER";
  }
  return "?";
}

[[noreturn]] void type_fail(const char* expected, const OutItem& it, size_t index) {
  format_fail(std::string("Expected ") + expected + " for item " + std::to_string(index + 1) +
              " in formatted transfer, got " + kind_name(it.kind));
}

void stars(std::string& out, int w) { out.assign(static_cast<size_t>(w > 0 ? w : 1), '*'); }

// Right-justifies body (with its sign) in w characters, or asterisks,
// appended to text.
void append_justified(std::string& text, std::string_view sign, std::string_view body, int w) {
  const size_t len = sign.size() + body.size();
  if (w == 0) {
    text.append(sign);
    text.append(body);
  } else if (len > static_cast<size_t>(w)) {
    text.append(static_cast<size_t>(w), '*');
  } else {
    text.append(static_cast<size_t>(w) - len, ' ');
    text.append(sign);
    text.append(body);
  }
}

// The same field as the whole of out.
void justify(std::string& out, std::string_view sign, std::string_view body, int w) {
  out.clear();
  append_justified(out, sign, body, w);
}

std::string_view sign_of(bool negative, bool plus) { return negative ? "-" : (plus ? "+" : ""); }

// Infinity and NaN in a real field, as gfortran writes them.
void inf_nan(std::string& out, double x, int w, bool plus) {
  if (std::isnan(x)) {
    if (w == 0) out = "NaN";
    else if (w < 3) stars(out, w);
    else out = std::string(static_cast<size_t>(w) - 3, ' ') + "NaN";
    return;
  }
  std::string_view sign = sign_of(x < 0, plus);
  if (w == 0) {
    out = std::string(sign) + "Inf";
    return;
  }
  size_t room = static_cast<size_t>(w) - sign.size();
  if (w < 3 || static_cast<int>(room) < 3) {
    stars(out, w);
  } else if (room >= 8) {
    justify(out, sign, "Infinity", w);
  } else {
    justify(out, sign, "Inf", w);
  }
}

// |x| rounded to nd significant digits: the digits and the decimal exponent
// of the first one (|x| ~ d.ddd x 10^e10). nd >= 1, x finite and non-zero.
// Significant digits that the exponent forms can give (far beyond the 17
// that a double holds; the digits past them are the exact binary value's).
constexpr int kMaxDigits = 300;

struct Sig {
  char digits[400];
  int nd = 0;
  int e10 = 0;
};
// The C library's "%.*e" of a finite |x| through std::to_chars: the same
// correctly rounded digits, a few times faster (the listing of every cycle
// writes hundreds of numbers). The text ends with a NUL; the length, or -1
// when cap is too small.
int print_exponent_form(char* buf, size_t cap, int precision, double ax) {
  const auto r = std::to_chars(buf, buf + cap - 1, ax, std::chars_format::scientific, precision);
  if (r.ec != std::errc()) return -1;
  *r.ptr = '\0';
  return static_cast<int>(r.ptr - buf);
}
// n / 2^k rounded to the nearest integer, ties to even (0 < k < the bits of T).
template <class T>
T shifted_to_even(T n, int k) {
  const T q = n >> k, r = n - (q << k), half = T{1} << (k - 1);
  return q + ((r > half || (r == half && (q & 1) != 0)) ? 1 : 0);
}
}  // namespace

// The digits of a finite x >= 0 with `precision` digits after the point,
// worked out exactly in integers where they fit: x = m 2^e, so x 10^p is
// m 5^p 2^(e+p), an integer shifted by a power of two, rounded to the
// nearest with ties to even, as the C library rounds the exact binary
// value. Most numbers of a listing (a float of a few digits each side of
// the point) take this path, about twice as fast as the general
// conversion; the others go to std::to_chars. Writes the text and a NUL,
// returns its length, or -1 when cap is too small.
int print_fixed_form(char* buf, size_t cap, int precision, double ax) {
  constexpr int Most_Exact_Precision = 27;  // 5^27 < 2^63: m 5^p < 2^116
  using u128 = unsigned __int128;
  if (precision >= 0 && precision <= Most_Exact_Precision && !std::signbit(ax) && std::isfinite(ax)) {
    uint64_t bits = 0;
    std::memcpy(&bits, &ax, sizeof bits);
    const int exponent_bits = static_cast<int>(bits >> 52 & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    const uint64_t m = exponent_bits == 0 ? fraction : fraction | uint64_t{1} << 52;
    const int e = exponent_bits == 0 ? -1074 : exponent_bits - 1075;
    static constexpr auto Powers_Of_Five = [] {
      std::array<uint64_t, Most_Exact_Precision + 1> p{};
      p[0] = 1;
      for (size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 5;
      return p;
    }();
    const uint64_t five = Powers_Of_Five[static_cast<size_t>(precision)];
    const int shift = e + precision;
    bool exact = true;
    u128 n = 0;
    uint64_t p64 = 0;
    if (shift < 0 && -shift < 64 && !__builtin_mul_overflow(m, five, &p64)) {
      // The usual case, in 64 bits: a product below 2^64 shifted right.
      n = shifted_to_even(p64, -shift);
    } else {
      n = static_cast<u128>(m) * five;
      if (shift >= 0) {
        // Left: exact while the product keeps within 127 bits.
        const uint64_t high = static_cast<uint64_t>(n >> 64), low = static_cast<uint64_t>(n);
        const int length = high != 0 ? 128 - __builtin_clzll(high) : low != 0 ? 64 - __builtin_clzll(low) : 0;
        if (length + shift > 127) exact = false;
        else n <<= shift;
      } else if (-shift >= 128) {
        n = 0;  // below 2^-12 of one unit of the last place: rounds to zero
      } else {
        n = shifted_to_even(n, -shift);
      }
    }
    if (exact) {
      // The integer's digits, at least precision + 1 of them (a zero before
      // the point), last digit first.
      static constexpr char Pairs[] =
          "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
          "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
          "8081828384858687888990919293949596979899";
      char digits[48];
      int count = 0;
      for (; n >= static_cast<u128>(1) << 64; n /= 10) digits[count++] = static_cast<char>('0' + static_cast<int>(n % 10));
      uint64_t v = static_cast<uint64_t>(n);
      for (; v >= 100; v /= 100) {
        const size_t pair = static_cast<size_t>(v % 100) * 2;
        digits[count++] = Pairs[pair + 1];
        digits[count++] = Pairs[pair];
      }
      if (v >= 10) {
        digits[count++] = Pairs[static_cast<size_t>(v) * 2 + 1];
        digits[count++] = Pairs[static_cast<size_t>(v) * 2];
      } else if (v != 0) {
        digits[count++] = static_cast<char>('0' + v);
      }
      while (count < precision + 1) digits[count++] = '0';
      const size_t length = static_cast<size_t>(count) + (precision > 0 ? 1 : 0);
      if (length + 1 > cap) return -1;
      char* out = buf;
      for (int k = count - 1; k >= 0; --k) {
        *out++ = digits[k];
        if (k == precision && precision > 0) *out++ = '.';
      }
      *out = '\0';
      return static_cast<int>(length);
    }
  }
  const auto r = std::to_chars(buf, buf + cap - 1, ax, std::chars_format::fixed, precision);
  if (r.ec != std::errc()) return -1;
  *r.ptr = '\0';
  return static_cast<int>(r.ptr - buf);
}

namespace {

void round_sig(double ax, int nd, Sig& s) {
  if (nd > 350) nd = 350;
  char buf[420];
  if (print_exponent_form(buf, sizeof buf, nd - 1, ax) < 0) std::snprintf(buf, sizeof buf, "%.*e", nd - 1, ax);
  int k = 0;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') s.digits[k++] = *p;
  s.nd = k;
  s.e10 = (*p == 'e') ? std::atoi(p + 1) : 0;
}

// The digits of |x| * 10^k with d digits after the point: integer part
// (without leading zeros; "" for zero) and fraction.
void fixed_digits(double ax, int d, int k, std::string& ip, std::string& fp) {
  char sbuf[512];
  std::string big;
  const char* text;
  int prec = d + k;
  if (prec >= 0) {
    int n = print_fixed_form(sbuf, sizeof sbuf, prec, ax);
    if (n < 0) n = std::snprintf(sbuf, sizeof sbuf, "%.*f", prec, ax);
    if (n >= static_cast<int>(sizeof sbuf)) {
      big.resize(static_cast<size_t>(n) + 1);
      std::snprintf(big.data(), big.size(), "%.*f", prec, ax);
      text = big.c_str();
    } else {
      text = sbuf;
    }
  } else {
    // Rounding left of the point (a negative scale factor larger than d):
    // the digits of |x| rounded at 10^-prec, from its exact value.
    Sig s;
    round_sig(ax, 17, s);
    int nd = s.e10 + 1 + prec;
    if (nd >= 1) {
      round_sig(ax, nd, s);
      big.assign(s.digits, static_cast<size_t>(s.nd));
      big.append(static_cast<size_t>(s.e10 + 1 - s.nd), '0');
    } else if (nd == 0) {
      // |x| lies below one unit of the rounding place: up when above half of it.
      round_sig(ax, 25, s);
      bool up = s.digits[0] > '5';
      if (s.digits[0] == '5')
        for (int j = 1; j < s.nd; ++j) up = up || s.digits[j] != '0';
      big = up ? "1" + std::string(static_cast<size_t>(-prec), '0') : "0";
    } else {
      big = "0";
    }
    text = big.c_str();
  }
  // text: digits [. digits]
  std::string all;
  int point = -1;
  for (const char* p = text; *p; ++p) {
    if (*p == '.') point = static_cast<int>(all.size());
    else all += *p;
  }
  if (point < 0) point = static_cast<int>(all.size());
  if (prec < 0) point = static_cast<int>(all.size());
  int np = point + k;  // position of the point after scaling
  if (np <= 0) {
    ip.clear();
    fp.assign(static_cast<size_t>(-np), '0');
    fp.append(all);
  } else {
    ip = all.substr(0, static_cast<size_t>(np));
    fp = all.substr(static_cast<size_t>(np));
  }
  fp.resize(static_cast<size_t>(d), '0');
  size_t z = 0;
  while (z < ip.size() && ip[z] == '0') ++z;
  ip.erase(0, z);
}

// The longest field of the shortest forms (w = 0) that keeps the zero before
// the point of a value below one: gfortran drops it beyond the default field
// width of the kind (".10000000149011612" for G0.17 of a single 0.1).
int zero_limit(bool single) { return single ? 16 : 25; }

// Whether Fw.d of a value below one (no integer digits) writes the zero
// before the point: "0." never shrinks to "."; otherwise while the field of
// sign, zero, point and d digits fits w characters (keep_zero_within when w
// is 0).
bool keeps_leading_zero(size_t sign, int d, int w, int keep_zero_within) {
  if (d == 0) return true;
  return sign + static_cast<size_t>(d) + 2 <= static_cast<size_t>(w == 0 ? keep_zero_within : w);
}

// The body of Fw.d of most fields (no scale factor, a finite value whose
// digits fit a small buffer): its sign, and the digits with the point into
// body (84 characters); false for any other field.
bool fixed_body(double x, int w, int d, int k, bool plus, int keep_zero_within, std::string_view& sign, char* body,
                size_t& len) {
  if (!(k == 0 && d >= 0 && d <= 40 && std::fabs(x) < 1.0e20)) return false;  // NaN fails too
  char text[80];
  const int n = print_fixed_form(text, sizeof text, d, std::fabs(x));
  if (n <= 0) return false;
  const char* end = text + n;
  const char* point = d > 0 ? end - d - 1 : end;  // "i.f" with d digits after the point, or "i"
  const char* first = text;
  while (first < point && *first == '0') ++first;  // the integer part without leading zeros
  len = 0;
  sign = sign_of(std::signbit(x), plus);
  if (first == point) {
    if (keeps_leading_zero(sign.size(), d, w, keep_zero_within)) body[len++] = '0';
  } else {
    std::memcpy(body + len, first, static_cast<size_t>(point - first));
    len += static_cast<size_t>(point - first);
  }
  body[len++] = '.';
  if (d > 0) {
    std::memcpy(body + len, point + 1, static_cast<size_t>(d));
    len += static_cast<size_t>(d);
  }
  return true;
}

// Fw.d with scale factor k. With w = 0 and keep_zero_within > 0 (G0) the
// zero before the point is written while the field stays within that many
// characters.
void fmt_f(std::string& out, double x, int w, int d, int k, bool plus, int keep_zero_within = 0) {
  if (!std::isfinite(x)) return inf_nan(out, x, w, plus);
  // Most fields: the same digits and layout as below, without its strings.
  {
    std::string_view sign;
    char body[84];
    size_t len = 0;
    if (fixed_body(x, w, d, k, plus, keep_zero_within, sign, body, len))
      return justify(out, sign, std::string_view(body, len), w);
  }
  std::string ip, fp;
  fixed_digits(std::fabs(x), d, k, ip, fp);
  std::string_view sign = sign_of(std::signbit(x), plus);
  std::string body;
  body.reserve(ip.size() + fp.size() + 2);
  body = ip;
  body += '.';
  body += fp;
  if (ip.empty() && keeps_leading_zero(sign.size(), d, w, keep_zero_within)) body.insert(body.begin(), '0');
  justify(out, sign, body, w);
}

enum class EStyle { E, ES, EN };

// Ew.d[Ee], Dw.d, ESw.d, ENw.d with scale factor k (E and D only).
// w == 0 writes the shortest form with the fewest exponent digits (G0).
// zero_limit (G0 only): the zero before the point is left out when the
// field would then be longer than zero_limit.
void fmt_e(std::string& out, double x, int w, int d, int e, int k, EStyle style, char letter, bool plus,
           int zero_limit = 0) {
  if (d > kMaxDigits) format_fail("More than " + std::to_string(kMaxDigits) + " digits asked for in format");
  if (!std::isfinite(x)) return inf_nan(out, x, w, plus);
  double ax = std::fabs(x);
  if (style != EStyle::E) k = 0;
  int nd;
  if (style == EStyle::E) nd = k <= 0 ? d + k : d + 1;
  else nd = d + 1;
  if (style == EStyle::E && (k <= -d || k > d + 1)) {
    format_fail("Scale factor out of range in format specifier 'E' or 'D'");
  }
  Sig s;
  int expn = 0, before = 1;
  if (ax == 0) {
    s.nd = style == EStyle::EN ? d + 1 : nd;
    std::memset(s.digits, '0', static_cast<size_t>(s.nd));
    expn = 0;
    before = style == EStyle::E ? (k > 0 ? k : 0) : 1;
  } else if (style == EStyle::EN) {
    // The exponent group comes from the unrounded value; a rounding that
    // carries into the next power of ten adds a digit before the point
    // (99.999 -> 100.00), or moves to the next group from 999.99.
    round_sig(ax, 17, s);
    int e10 = s.e10;
    int m = ((e10 % 3) + 3) % 3;
    before = m + 1;
    expn = e10 - m;
    round_sig(ax, before + d, s);
    if (s.e10 != e10) {
      if (before < 3) {
        ++before;
      } else {
        before = 1;
        expn += 3;
      }
      s.nd = before + d;
      s.digits[0] = '1';
      std::memset(s.digits + 1, '0', static_cast<size_t>(s.nd - 1));
    }
  } else {
    round_sig(ax, nd, s);
    if (style == EStyle::ES) {
      expn = s.e10;
      before = 1;
    } else {
      expn = s.e10 + 1 - k;
      before = k > 0 ? k : 0;
    }
  }
  std::string body;
  body.reserve(static_cast<size_t>(d) + 12);
  if (style == EStyle::E && k <= 0) {
    body += '.';
    body.append(static_cast<size_t>(-k), '0');
    body.append(s.digits, static_cast<size_t>(s.nd));
  } else {
    body.append(s.digits, static_cast<size_t>(before));
    body += '.';
    body.append(s.digits + before, static_cast<size_t>(s.nd - before));
  }
  // Exponent.
  int ae = expn < 0 ? -expn : expn;
  std::string ed = std::to_string(ae);
  char esign = expn < 0 ? '-' : '+';
  std::string_view sign = sign_of(std::signbit(x), plus);
  if (w == 0) {
    if (expn != 0) {  // gfortran's shortest form leaves out a zero exponent
      body += letter;
      body += esign;
      if (e > static_cast<int>(ed.size())) body.append(static_cast<size_t>(e) - ed.size(), '0');
      body += ed;
    }
  } else if (e == 0) {
    // Ew.dE0: as many exponent digits as the value needs.
    body += letter;
    body += esign;
    body += ed;
  } else if (e > 0) {
    if (static_cast<int>(ed.size()) > e) return stars(out, w);
    body += letter;
    body += esign;
    body.append(static_cast<size_t>(e) - ed.size(), '0');
    body += ed;
  } else if (ae <= 99) {
    body += letter;
    body += esign;
    if (ed.size() < 2) body += '0';
    body += ed;
  } else if (ae <= 999) {
    body += esign;
    body += ed;
  } else {
    return stars(out, w);
  }
  size_t room = static_cast<size_t>(w == 0 ? zero_limit : w);
  if (style == EStyle::E && k <= 0 && (room == 0 || sign.size() + body.size() + 1 <= room))
    body.insert(body.begin(), '0');
  justify(out, sign, body, w);
}

// The range that G editing gives |x| (finite, non-zero) with d significant
// digits: 0 for the E form, else the number of digits before the point plus
// one (the F form then has d + 1 - range decimals). gfortran compares |x|
// with the bounds 10^j * (1 - 0.5 * 10^-d) computed in the value's own
// precision, so a value at a bound (0.9995 for d = 3: 1.00, not 0.999) goes
// to the next range; the decimal value rounded to d digits would choose
// differently at those bounds.
template <class T>
T power_of_ten(int j) {
  T r = 1;
  for (int i = 0; i < (j >= 0 ? j : -j); ++i) r *= 10;
  return j >= 0 ? r : T(1) / r;
}
template <class T>
int g_range(T m, int d) {
  if (d == 0) return 0;
  const T exp_d = power_of_ten<T>(d);
  const T r = T(0.5);
  const T r_sc = T(1) - r / exp_d;
  const T low = static_cast<T>(0.1 * r_sc);
  if (m < low || r >= exp_d - m) return 0;
  int lo = 0, hi = d + 1, lbound = 0, ubound = d + 1, mid = 0;
  while (lo <= hi) {
    mid = (lo + hi) / 2;
    T bound = power_of_ten<T>(mid - 1) * r_sc;
    if (m < bound) {
      ubound = mid;
      if (ubound == lbound + 1) break;
      hi = mid - 1;
    } else if (m > bound) {
      lbound = mid;
      if (ubound == lbound + 1) {
        ++mid;
        break;
      }
      lo = mid + 1;
    } else {
      ++mid;
      break;
    }
  }
  return mid;
}
int g_range(double ax, bool single, int d) {
  return single ? g_range<float>(static_cast<float>(ax), d) : g_range<double>(ax, d);
}

// Gw.d[Ee] of a real: the F form with d + 1 - range decimals followed by n
// blanks (n = e + 2, or 4), or the E form (see g_range).
// G0[.d] is the same with the shortest fields (d = 9 or 17 digits when absent).
void fmt_g(std::string& out, double x, bool single, int w, int d, int e, int k, bool plus) {
  const bool default_d = w == 0 && d < 0;
  if (default_d) d = single ? 9 : 17;
  if (d > kMaxDigits) format_fail("More than " + std::to_string(kMaxDigits) + " digits asked for in format");
  if (!std::isfinite(x)) return inf_nan(out, x, w, plus);
  int n = e > 0 ? e + 2 : 4;
  double ax = std::fabs(x);
  int fdec;
  if (ax == 0) {
    fdec = d > 0 ? d - 1 : 0;
  } else {
    int range = g_range(ax, single, d);
    if (range == 0) {
      if (w != 0) return fmt_e(out, x, w, d, e, k, EStyle::E, 'E', plus);
      // G0 as gfortran writes it: with a positive scale factor the default
      // digits stay d in all; the zero before the point stays only within
      // 16 (single) or 25 (double) characters.
      return fmt_e(out, x, 0, (default_d && k > 0) ? d - 1 : d, e, k, EStyle::E, 'E', plus, zero_limit(single));
    }
    fdec = d + 1 - range;
  }
  if (w == 0) return fmt_f(out, x, 0, fdec, 0, plus, zero_limit(single));
  if (w - n <= 0) return stars(out, w);
  fmt_f(out, x, w - n, fdec, 0, plus);
  if (out[0] == '*') return stars(out, w);
  out.append(static_cast<size_t>(n), ' ');
}

// Iw.m, Bw.m, Ow.m, Zw.m.
void fmt_int(std::string& out, const OutItem& it, int base, int w, int m, bool plus) {
  int64_t v = it.i;
  uint64_t mag;
  bool negative = false;
  if (base == 10) {
    negative = v < 0;
    mag = negative ? (~static_cast<uint64_t>(v) + 1) : static_cast<uint64_t>(v);
  } else {
    mag = static_cast<uint64_t>(v);
    if (it.kind == K::Int32) mag &= 0xffffffffULL;
  }
  char buf[72];
  int len = 0;
  if (mag == 0) {
    buf[len++] = '0';
  } else {
    while (mag) {
      int dgt = static_cast<int>(mag % static_cast<uint64_t>(base));
      buf[len++] = static_cast<char>(dgt < 10 ? '0' + dgt : 'A' + dgt - 10);
      mag /= static_cast<uint64_t>(base);
    }
  }
  if (m == 0 && v == 0) {
    // No digits: a blank field, one blank for I0.0.
    out.assign(static_cast<size_t>(w > 0 ? w : 1), ' ');
    return;
  }
  // The digits first to last, after the zeros that make them m.
  std::reverse(buf, buf + len);
  std::string_view digits(buf, static_cast<size_t>(len));
  std::string padded;
  if (m > len) {
    padded.assign(static_cast<size_t>(m - len), '0');
    padded.append(digits);
    digits = padded;
  }
  justify(out, base == 10 ? sign_of(negative, plus) : "", digits, w);
}

// Builds the records of a write one after another in one text: a record
// ends with '\n' before the next begins, the last stays open (its end is the
// caller's: advancing or not).
class Writer {
 public:
  // ends: where each record but the last ends in text (a text item may
  // hold a '\n' of its own), or nullptr.
  Writer(const Format& f, const OutList& items, std::string& text, std::vector<size_t>* ends = nullptr)
      : f_(f), items_(items.items()), text_(text), ends_(ends), start_(text.size()) {}

  // The records, the last one open; whether the write advances (no $).
  bool run() {
    walk_format(f_, st_, *this);
    return st_.advance;
  }

  // The handler of walk_format.
  bool more() const { return next_ < items_.size(); }
  size_t done() const { return next_; }
  int data(const FNode& n) {
    edit(n, items_[next_], next_);
    ++next_;
    return 0;
  }
  int literal(const FNode& n) {
    put(n.text);
    return 0;
  }
  int record() {
    if (ends_ != nullptr) ends_->push_back(text_.size());
    text_.push_back('\n');
    start_ = text_.size();
    st_.pos = 0;
    return 0;
  }
  [[noreturn]] int fail(const std::string& msg) { format_fail(msg); }

 private:
  // t at the record's column pos: past the end after blanks, or over what
  // the record holds there (after a T or TL edit).
  void put(std::string_view t) {
    size_t& pos = st_.pos;
    const size_t length = text_.size() - start_;
    if (pos == length) {
      text_.append(t);
    } else {
      if (pos > length) text_.append(pos - length, ' ');
      const size_t at = start_ + pos;
      const size_t over = std::min(t.size(), text_.size() - at);
      text_.replace(at, over, t.data(), over);
      if (over < t.size()) text_.append(t.data() + over, t.size() - over);
    }
    pos += t.size();
  }

  static bool is_int(const OutItem& it) { return it.kind == K::Int32 || it.kind == K::Int64; }
  static bool is_real(const OutItem& it) { return it.kind == K::Real32 || it.kind == K::Real64; }

  void edit(const FNode& n, const OutItem& it, size_t index) {
    field_.clear();
    switch (n.kind) {
      case FNode::kI:
      case FNode::kB:
      case FNode::kO:
      case FNode::kZ: {
        if (!is_int(it)) type_fail("INTEGER", it, index);
        int base = n.kind == FNode::kI ? 10 : n.kind == FNode::kB ? 2 : n.kind == FNode::kO ? 8 : 16;
        fmt_int(field_, it, base, n.w, n.d, st_.plus);
        break;
      }
      case FNode::kF: {
        if (!is_real(it)) type_fail("REAL", it, index);
        // At the record's end (no T edit before it) the field of most values
        // goes straight into the record.
        std::string_view sign;
        char body[84];
        size_t len = 0;
        if (st_.pos == text_.size() - start_ && fixed_body(it.r, n.w, n.d, st_.scale, st_.plus, 0, sign, body, len)) {
          const size_t before = text_.size();
          append_justified(text_, sign, std::string_view(body, len), n.w);
          st_.pos += text_.size() - before;
          return;
        }
        fmt_f(field_, it.r, n.w, n.d, st_.scale, st_.plus);
        break;
      }
      case FNode::kE:
      case FNode::kD:
      case FNode::kES:
      case FNode::kEN: {
        if (!is_real(it)) type_fail("REAL", it, index);
        const bool single = it.kind == K::Real32;
        // E0.0 (ES0.0, ...) writes the digits of the kind: 9 or 17.
        int d = n.w == 0 && n.d == 0 ? (single ? 9 : 17) : n.d;
        EStyle style = n.kind == FNode::kES ? EStyle::ES : n.kind == FNode::kEN ? EStyle::EN : EStyle::E;
        fmt_e(field_, it.r, n.w, d, n.e, style == EStyle::E ? st_.scale : 0, style, n.kind == FNode::kD ? 'D' : 'E',
              st_.plus, n.w == 0 ? zero_limit(single) : 0);
        break;
      }
      case FNode::kG:
        if (is_real(it) && n.w > 0 && n.d < 0)
          format_fail("Period required in format for item " + std::to_string(index + 1) + " (a REAL needs Gw.d)");
        if (is_real(it)) {
          fmt_g(field_, it.r, it.kind == K::Real32, n.w, n.d, n.e, st_.scale, st_.plus);
        } else if (is_int(it)) {
          fmt_int(field_, it, 10, n.w, -1, st_.plus);
        } else if (it.kind == K::Logical) {
          logical(it, n.w == 0 ? 1 : n.w);
        } else {
          text(it, n.w == 0 ? -1 : n.w);
          return;
        }
        break;
      case FNode::kL:
        if (it.kind != K::Logical) type_fail("LOGICAL", it, index);
        logical(it, n.w);
        break;
      case FNode::kA:
        if (it.kind != K::Char) type_fail("CHARACTER", it, index);
        text(it, n.w);
        return;
      default:
        break;
    }
    put(field_);
  }

  void logical(const OutItem& it, int w) {
    field_.assign(static_cast<size_t>(w - 1), ' ');
    field_ += it.i ? 'T' : 'F';
  }

  // A text in w columns (all of it when w < 0): cut to its first w
  // characters, or after blanks; put straight into the record.
  void text(const OutItem& it, int w) {
    if (w < 0 || static_cast<size_t>(w) == it.s.size()) {
      put(it.s);
    } else if (static_cast<size_t>(w) < it.s.size()) {
      put(it.s.substr(0, static_cast<size_t>(w)));
    } else {
      field_.assign(static_cast<size_t>(w) - it.s.size(), ' ');
      field_.append(it.s);
      put(field_);
    }
  }

  const Format& f_;
  const std::span<const OutItem> items_;
  std::string& text_;
  std::vector<size_t>* ends_;
  size_t start_ = 0;  // where the open record begins in text_
  size_t next_ = 0;
  std::string field_;
  EditState st_;
};

}  // namespace

Records format_output(std::string_view fmt, const OutList& items) {
  std::string text;
  std::vector<size_t> ends;
  Records r;
  r.advance = Writer(get_format(fmt), items, text, &ends).run();
  if (ends.empty()) {
    r.lines.push_back(std::move(text));
    return r;
  }
  r.lines.reserve(ends.size() + 1);
  size_t from = 0;
  for (size_t end : ends) {
    r.lines.emplace_back(text, from, end - from);
    from = end + 1;
  }
  r.lines.emplace_back(text, from);
  return r;
}

bool format_into(std::string& text, std::string_view fmt, const OutList& items, bool advance) {
  const bool advances = Writer(get_format(fmt), items, text).run() && advance;
  if (advances) text.push_back('\n');
  return advances;
}

// List-directed output as gfortran writes it: every item is preceded by one
// blank except a text that follows a text; integers in 11 (32-bit) or 20
// (64-bit) columns; reals in G16.9E2 (single) or G25.17E3 (double) with the
// exponent form showing one digit before the point; logicals as T or F;
// texts as they are. An empty list writes an empty record.
Records list_output(const OutList& items) {
  Records r;
  std::string line, field;
  bool prev_char = false;
  for (size_t k = 0; k < items.items().size(); ++k) {
    const OutItem& it = items.items()[k];
    bool is_char = it.kind == K::Char;
    if (!(is_char && prev_char && k > 0)) line += ' ';
    switch (it.kind) {
      case K::Int32:
        fmt_int(field, it, 10, 11, -1, false);
        break;
      case K::Int64:
        fmt_int(field, it, 10, 20, -1, false);
        break;
      case K::Real32:
      case K::Real64: {
        bool single = it.kind == K::Real32;
        int w = single ? 16 : 25, d = single ? 9 : 17, e = single ? 2 : 3;
        double ax = std::fabs(it.r);
        if (!std::isfinite(it.r) || ax == 0 || g_range(ax, single, d) != 0) {
          fmt_g(field, it.r, single, w, d, e, 0, false);
        } else {
          fmt_e(field, it.r, w, d - 1, e, 0, EStyle::ES, 'E', false);
        }
        break;
      }
      case K::Logical:
        field = it.i ? "T" : "F";
        break;
      case K::Char:
        field.assign(it.s);
        break;
    }
    line += field;
    prev_char = is_char;
  }
  r.lines.push_back(std::move(line));
  return r;
}

}  // namespace rt::detail
