// Pascal-style number texts. Digits come from the 18-significant-digit
// decimal form of the value (as Pascal's FloatToDecimal of an extended) and
// are then rounded half away from zero at the requested place.
#include "suite/common/pascal_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace morvelan {

// Turns numbers into text by way of decimal digits: ToDecimal splits a value into a digit string
// and an exponent, RoundDigits shortens the string, and FixedBody, GeneralText and ExponentText
// lay it out. FormatArgs parses the format string, converts each argument to what its type letter
// needs, calls one of these layouts for reals and pads the result. Rounding looks at decimal
// digits, so 0.125 with two decimals becomes 0.13. NaN and infinity skip rounding and layout and
// appear as words.
int64_t FormatArg::AsInt() const {
  switch (kind_) {
    case Int: return i_;
    case Real:
      if (!std::isfinite(d_)) return 0;
      // Casting a real outside the int64 range is undefined, and that range ends near 9.22e18.
      // Smaller values are cut toward zero: -2.7 gives -2.
      if (d_ >= 9.2e18 || d_ <= -9.2e18) return 0;
      return static_cast<int64_t>(d_);
    case Text: return std::strtoll(s_.c_str(), nullptr, 10);
  }
  return 0;
}

double FormatArg::AsReal() const {
  switch (kind_) {
    case Int: return static_cast<double>(i_);
    case Real: return d_;
    case Text: {
      // The leading number of the text, in C notation whatever the locale.
      const char* b = s_.data();
      const char* e = b + s_.size();
      while (b < e && (*b == ' ' || *b == '\t')) ++b;
      // from_chars accepts a minus sign but no plus. Text without a number leaves v at 0.
      if (b < e && *b == '+') ++b;
      double v = 0;
      std::from_chars(b, e, v, std::chars_format::general);
      return v;
    }
  }
  return 0;
}

std::string FormatArg::AsText() const {
  switch (kind_) {
    case Int: return std::to_string(i_);
    case Real: return GeneralText(d_);
    case Text: return s_;
  }
  return {};
}

DecimalDigits ToDecimal(double x) {
  DecimalDigits r;
  if (std::isnan(x)) { r.special = true; r.digits = "NAN"; return r; }
  if (std::isinf(x)) { r.special = true; r.digits = x < 0 ? "-INF" : "INF"; return r; }
  r.negative = std::signbit(x);
  if (x == 0) return r;
  char buf[64];
  // d.ddddddddddddddddde[+-]XX, the same in every locale
  auto end = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(x), std::chars_format::scientific, 17).ptr;
  *end = '\0';
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  int e = (*p == 'e') ? std::atoi(p + 1) : 0;
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  r.digits = digits;
  r.exponent = e + 1;
  return r;
}

namespace {

// Keeps the first `keep` digits, rounding half away from zero.
void RoundDigits(DecimalDigits& d, int keep) {
  if (d.special || keep >= static_cast<int>(d.digits.size())) return;
  // The cut lies at least one place left of the first digit, so the value is too small to round
  // up: 0.004 with one decimal has keep -1 and becomes zero.
  if (keep < 0) { d.digits.clear(); return; }
  bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') { d.digits[i] = '0'; --i; }
    if (i >= 0) {
      ++d.digits[i];
    } else {
      // The carry ran off the front. 9.96875 with one decimal keeps "99", which turns to "00" and
      // then "10", and the exponent grows from 1 to 2, giving 10.0. With keep 0 this step makes
      // the single digit, as in 0.0625 to 0.1.
      d.digits.insert(d.digits.begin(), '1');
      d.exponent += 1;
      d.digits.resize(keep > 0 ? keep : 1);
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// Places outside the stored digits read as '0', which supplies both the stripped trailing zeros
// and the zeros after the point in 0.0625.
char DigitAt(const DecimalDigits& d, int k) {
  return (k >= 0 && k < static_cast<int>(d.digits.size())) ? d.digits[k] : '0';
}

std::string FixedBody(double x, int decimals, bool thousands) {
  DecimalDigits d = ToDecimal(x);
  if (d.special) return d.digits;
  if (decimals < 0) decimals = 0;
  // Rounding may raise d.exponent, so the integer part is built only afterwards.
  RoundDigits(d, d.exponent + decimals);
  std::string ip;
  if (d.exponent <= 0) ip = "0";
  else
    for (int k = 0; k < d.exponent; ++k) ip.push_back(DigitAt(d, k));
  if (thousands && ip.size() > 3) {
    std::string g;
    int n = static_cast<int>(ip.size());
    for (int k = 0; k < n; ++k) {
      if (k > 0 && (n - k) % 3 == 0) g.push_back(',');
      g.push_back(ip[k]);
    }
    ip = g;
  }
  // No digits left means the value rounded to zero, so -0.004 with two decimals gives "0.00"
  // without a sign.
  std::string s = (d.negative && !d.digits.empty()) ? "-" + ip : ip;
  if (decimals > 0) {
    s.push_back('.');
    for (int j = 0; j < decimals; ++j) s.push_back(DigitAt(d, d.exponent + j));
  }
  return s;
}

std::string Pad(const std::string& s, int width, bool left) {
  if (width <= static_cast<int>(s.size())) return s;
  std::string fill(width - s.size(), ' ');
  return left ? s + fill : fill + s;
}

}  // namespace

std::string FixedText(double x, int width, int decimals) {
  return Pad(FixedBody(x, decimals, false), width, false);
}

// Adds one decimal at a time until the text reads back as the same value: 0.125 asked with two
// decimals fails as "0.13" and returns "0.125". The result can be wider than `width`.
std::string FixedTextExact(double x, int width, int decimals, bool single) {
  std::string s = FixedText(x, width, decimals);
  if (!std::isfinite(x)) return s;
  // 17 significant digits give any double back; up to 40 more decimals
  // than asked reach the smallest values a file field holds.
  for (int d = std::max(decimals, 0);; ++d) {
    s = FixedText(x, width, d);
    const char* b = s.data();
    const char* e = b + s.size();
    while (b < e && *b == ' ') ++b;
    double back = 0;
    std::from_chars(b, e, back, std::chars_format::fixed);
    if (single ? static_cast<float>(back) == static_cast<float>(x) : back == x) return s;
    if (d >= std::max(decimals, 0) + 40) return s;
  }
}

std::string GeneralText(double x, int precision) {
  if (precision < 1 || precision > 18) precision = 15;
  DecimalDigits d = ToDecimal(x);
  if (d.special) return d.digits;
  RoundDigits(d, precision);
  if (d.digits.empty()) return "0";
  std::string s = d.negative ? "-" : "";
  int e = d.exponent;
  // Tested after rounding, which can change the form: 999999.5 at precision 6 rounds to 1000000,
  // has exponent 7 and is written "1E6".
  if (e > precision || e < -4) {
    s.push_back(d.digits[0]);
    if (d.digits.size() > 1) s += "." + d.digits.substr(1);
    s += "E";
    if (e - 1 < 0) s += "-";
    s += std::to_string(std::abs(e - 1));
    return s;
  }
  if (e <= 0) return s + "0." + std::string(-e, '0') + d.digits;
  for (int k = 0; k < e; ++k) s.push_back(DigitAt(d, k));
  if (static_cast<int>(d.digits.size()) > e) s += "." + d.digits.substr(e);
  return s;
}

std::string ExponentText(double x, int precision) {
  if (precision < 1 || precision > 18) precision = 15;
  DecimalDigits d = ToDecimal(x);
  if (d.special) return d.digits;
  RoundDigits(d, precision);
  std::string s = (d.negative && !d.digits.empty()) ? "-" : "";
  // The stored exponent belongs to 0.d1d2..., one more than scientific notation needs: 1234.5 at
  // precision 3 has exponent 4 and gives "1.23E+003".
  int e = d.digits.empty() ? 0 : d.exponent - 1;
  s.push_back(DigitAt(d, 0));
  if (precision > 1) {
    s.push_back('.');
    for (int k = 1; k < precision; ++k) s.push_back(DigitAt(d, k));
  }
  char eb[16];
  std::snprintf(eb, sizeof eb, "E%c%03d", e < 0 ? '-' : '+', std::abs(e));
  return s + eb;
}

std::string FormatArgs(const std::string& fmt, const std::vector<FormatArg>& args) {
  std::string out;
  size_t next = 0;  // next argument index
  auto take = [&](size_t i) -> const FormatArg* { return i < args.size() ? &args[i] : nullptr; };
  const size_t n = fmt.size();
  for (size_t p = 0; p < n; ++p) {
    char c = fmt[p];
    if (c != '%') { out.push_back(c); continue; }
    if (p + 1 < n && fmt[p + 1] == '%') { out.push_back('%'); ++p; continue; }
    size_t q = p + 1;
    auto readNumber = [&](int& v) -> bool {
      if (q < n && fmt[q] == '*') {
        const FormatArg* a = take(next++);
        v = a ? static_cast<int>(a->AsInt()) : 0;
        ++q;
        return true;
      }
      bool any = false;
      v = 0;
      while (q < n && fmt[q] >= '0' && fmt[q] <= '9') {
        // Stops growing at six digits so that a long run cannot overflow int; the remaining digits
        // are still skipped.
        if (v < 100000) v = v * 10 + (fmt[q] - '0');
        ++q;
        any = true;
      }
      return any;
    };
    // optional "index:"
    {
      size_t save = q;
      int idx = 0;
      // A number is an index only if ':' follows; otherwise it is read again as the width. '*' is
      // kept out because it would use up an argument that resetting q does not give back.
      if (q < n && fmt[q] != '*' && readNumber(idx) && q < n && fmt[q] == ':') {
        next = static_cast<size_t>(idx);
        ++q;
      } else {
        q = save;
      }
    }
    bool left = false;
    if (q < n && fmt[q] == '-') { left = true; ++q; }
    int width = 0, prec = -1;
    readNumber(width);
    // A negative width can only come from a '*' argument and means left-aligned.
    if (width < 0) { left = true; width = -width; }
    if (q < n && fmt[q] == '.') {
      ++q;
      int pv = 0;
      readNumber(pv);
      // A point without digits means precision 0, while -1 stands for no precision at all.
      prec = pv;
    }
    if (q >= n) { out.append(fmt, p, std::string::npos); break; }
    char t = static_cast<char>(fmt[q] | 0x20);
    const FormatArg* a = take(next++);
    std::string s;
    switch (t) {
      case 'd':
      case 'u': {
        int64_t v = a ? a->AsInt() : 0;
        if (t == 'u' && v < 0) v = static_cast<int64_t>(static_cast<uint32_t>(v));
        // Negating v + 1 and adding the 1 back as unsigned avoids overflow for the lowest int64.
        // The sign goes on after zero filling, so -7 with "%.3d" gives "-007".
        std::string digits = std::to_string(v < 0 ? -(v + 1) + 1ULL : static_cast<uint64_t>(v));
        if (prec > static_cast<int>(digits.size())) digits.insert(0, prec - digits.size(), '0');
        s = (v < 0 ? "-" : "") + digits;
        break;
      }
      case 'x': {
        int64_t v = a ? a->AsInt() : 0;
        // Values in the int32 range print as 32 bits, so -1 gives FFFFFFFF; others use all 64.
        uint64_t u = (v >= INT32_MIN && v <= INT32_MAX) ? static_cast<uint32_t>(v) : static_cast<uint64_t>(v);
        char b[32];
        std::snprintf(b, sizeof b, "%llX", static_cast<unsigned long long>(u));
        s = b;
        if (prec > static_cast<int>(s.size())) s.insert(0, prec - s.size(), '0');
        break;
      }
      case 'f': s = FixedBody(a ? a->AsReal() : 0.0, prec < 0 ? 2 : std::min(prec, 18), false); break;
      case 'n':
      case 'm': s = FixedBody(a ? a->AsReal() : 0.0, prec < 0 ? 2 : std::min(prec, 18), true); break;
      case 'g': s = GeneralText(a ? a->AsReal() : 0.0, prec <= 0 ? 15 : prec); break;
      case 'e': s = ExponentText(a ? a->AsReal() : 0.0, prec <= 0 ? 15 : prec); break;
      case 's':
        s = a ? a->AsText() : std::string();
        if (prec >= 0 && static_cast<int>(s.size()) > prec) s.resize(prec);
        break;
      default:
        // Unknown conversion: written as it stands.
        s = fmt.substr(p, q - p + 1);
        // Gives the argument back, so the next conversion still receives it.
        --next;
        break;
    }
    out += Pad(s, width, left);
    p = q;
  }
  return out;
}

}  // namespace morvelan
