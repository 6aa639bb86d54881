// Number texts of the suite: Pascal's Format (%d %u %x %s %f %e %g %n %m)
// and Str-style fixed fields, with decimal rounding half away from zero.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace morvelan {

// One argument of FormatText: an integer, a real or a text.
class FormatArg {
public:
  enum Kind { Int, Real, Text };
  FormatArg(int v) : kind_(Int), i_(v) {}
  FormatArg(long v) : kind_(Int), i_(v) {}
  FormatArg(long long v) : kind_(Int), i_(v) {}
  FormatArg(unsigned v) : kind_(Int), i_(v) {}
  FormatArg(unsigned long v) : kind_(Int), i_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned long long v) : kind_(Int), i_(static_cast<int64_t>(v)) {}
  FormatArg(double v) : kind_(Real), d_(v) {}
  FormatArg(float v) : kind_(Real), d_(v) {}
  FormatArg(const char* s) : kind_(Text), s_(s ? s : "") {}
  FormatArg(const std::string& s) : kind_(Text), s_(s) {}
  FormatArg(char c) : kind_(Text), s_(1, c) {}
  Kind kind() const { return kind_; }
  int64_t AsInt() const;
  double AsReal() const;
  std::string AsText() const;

private:
  Kind kind_;
  int64_t i_ = 0;
  double d_ = 0;
  std::string s_;
};

// Pascal's Format: "%" [index ":"] ["-"] [width] ["." precision] type, with
// '*' taking width or precision from the arguments and "%%" a percent sign.
// A missing or unsuitable argument never throws: it formats as 0 or empty.
std::string FormatArgs(const std::string& fmt, const std::vector<FormatArg>& args);

template <class... A>
std::string FormatText(const std::string& fmt, const A&... args) {
  return FormatArgs(fmt, std::vector<FormatArg>{FormatArg(args)...});
}

// Fixed-point text with `decimals` decimals, right-aligned in at least
// `width` characters (Pascal's Str(x:width:decimals)).
std::string FixedText(double x, int width, int decimals);
// FixedText with at least `decimals` decimals and as many more as reading
// the text needs to give the same value back (the same 4-byte real when
// `single`): a value typed or read with more digits than a file's usual
// decimals is not cut on saving, and the usual values keep their usual text.
std::string FixedTextExact(double x, int width, int decimals, bool single = false);

// General format of FloatToStr / "%g": at most `precision` significant
// digits, trailing zeros removed, fixed notation for 1e-5 <= |x| < 10^precision,
// otherwise "d.dddE-n" (no '+' for positive exponents).
std::string GeneralText(double x, int precision = 15);

// Scientific format of "%e": sign, one digit, '.', precision-1 digits, 'E',
// exponent sign and at least three exponent digits.
std::string ExponentText(double x, int precision = 15);

// The decimal digits of x, as Pascal's FloatToDecimal gives them: at most 18
// significant digits; value = 0.d1d2d3... x 10^exponent.
struct DecimalDigits {
  bool negative = false;
  bool special = false;  // NaN or infinite: `digits` holds "NAN", "INF" or "-INF"
  std::string digits;    // no leading zeros; empty for 0
  int exponent = 0;
};
DecimalDigits ToDecimal(double x);

}  // namespace morvelan
