// Reading and writing numbers in ZORL_TEXT_UTILITIES: blank-separated numbers
// (GETNUM), numbers with standard deviations in parentheses, value(sigma)
// texts, reals in fields of given width and numeric format widths.
#include <cmath>
#include <cstdio>
#include <limits>

#include "crystlib/math/zorl_math_general.h"
#include "crystlib/text/text_internal.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace zorl {

using text_detail::assign_field;
using text_detail::exponent_field;
using text_detail::fixed_field;
using text_detail::integer_field;

namespace {

// Room assumed for a value(sigma) text the caller did not size.
constexpr int unsized_number_length = 64;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// 10**p in single precision, as an integer power is formed (repeated
// products; a negative power is the reciprocal). Stops once the product has
// become infinite, so huge exponents cost nothing.
float power_of_ten(int64_t p) {
  float r = 1.0f;
  const int64_t n = p < 0 ? -p : p;
  for (int64_t i = 0; i < n && std::isfinite(r); ++i) r *= 10.0f;
  return p < 0 ? 1.0f / r : r;
}

// One number word of GETNUM (already upper case, trailing blanks removed).
// Returns the message of a failure, or nullptr.
const char* read_number_word(const std::string& word, float& real, int32_t& integer) {
  static const char* const not_a_number = "The variable cannot be computed as a number in GETNUM ";
  static const char* const bad_digits = "Limits of digit variable exceeded in GETNUM";
  // A plus sign is legal in every number: before the digits or the point
  // that begin it (+5.64, +.5) and after the exponent's E (1E+5). A "+"
  // anywhere else (x+1/2, Fe3+) or alone makes no number, as before.
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    const bool sign = c == '+' && ((i == 0 && i + 1 < word.size() && (is_digit(word[1]) || word[1] == '.')) ||
                                   (i > 0 && word[i - 1] == 'E'));
    if (c != 'E' && !is_digit(c) && c != '.' && c != '-' && !sign) return not_a_number;
  }
  const bool negative = !word.empty() && word[0] == '-';
  const std::size_t start = !word.empty() && (word[0] == '-' || word[0] == '+') ? 1 : 0;
  const std::size_t e = word.find('E', start);
  const std::size_t mantissa_end = e == std::string::npos ? word.size() : e;

  int32_t k = 0;  // digits before the first point
  bool point_seen = false;
  for (std::size_t i = start; i < mantissa_end; ++i) {
    const char c = word[i];
    if (c == '.')
      point_seen = true;
    else if (!is_digit(c))
      return bad_digits;
    else if (!point_seen)
      ++k;
  }
  float magnitude = 0.0f;
  // The integer part wraps like the system's 32-bit integer on absurdly long
  // digit strings (unsigned arithmetic: overflow is defined).
  uint32_t whole = 0;
  int64_t power = k - 1;
  for (std::size_t i = start; i < mantissa_end; ++i) {
    const char c = word[i];
    if (c == '.') continue;
    const int digit = c - '0';
    magnitude += static_cast<float>(digit) * power_of_ten(power);
    if (power >= 0) whole = whole * 10u + static_cast<uint32_t>(digit);
    --power;
  }

  int64_t exponent = 0;
  if (e != std::string::npos) {
    std::size_t i = e + 1;
    bool exponent_negative = false;
    if (i < word.size() && (word[i] == '-' || word[i] == '+')) {
      exponent_negative = word[i] == '-';
      ++i;
    }
    for (; i < word.size(); ++i) {
      if (!is_digit(word[i])) return bad_digits;
      if (exponent < 100000) exponent = exponent * 10 + (word[i] - '0');  // far past overflow already
    }
    if (exponent_negative) exponent = -exponent;
  }
  integer = static_cast<int32_t>(negative ? 0u - whole : whole);
  real = negative ? -magnitude : magnitude;
  if (exponent > 0) real *= power_of_ten(exponent);
  if (exponent < 0) real /= power_of_ten(-exponent);
  return nullptr;
}

template <class T>
void fill_zero(Vector_View<T> v) {
  for (int32_t i = 1; i <= v.size(); ++i) v(i) = T{};
}

// GETNUM of one word with its error state kept apart: exactly one number.
bool one_number(std::string_view word, float& value) {
  float r[2] = {0, 0};
  int32_t k[2] = {0, 0};
  int32_t count = 0;
  GETNUM(word, Vector_View<float>(r, 2), Vector_View<int32_t>(k, 2), count);
  value = r[0];
  return !Str_Error_State.error && count == 1;
}

}  // namespace

std::string Without_Plus_Signs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t k = 0; k < text.size(); ++k) {
    const bool starts_word = k == 0 || text[k - 1] == ' ' || text[k - 1] == '\t';
    const bool before_number = k + 1 < text.size() && (is_digit(text[k + 1]) || text[k + 1] == '.');
    if (text[k] == '+' && starts_word && before_number) continue;
    out += text[k];
  }
  return out;
}

void GETNUM(std::string_view text, Vector_View<float> reals, Vector_View<int32_t> integers,
            int32_t& count) {
  Str_Error_State.clear();
  fill_zero(reals);
  fill_zero(integers);
  count = 0;
  const int32_t room = std::min(reals.size(), integers.size());
  std::string copy = rt::upper(text);
  for (;;) {
    std::string word;
    int32_t rest_length = 0, word_length = 0;
    Cut_First_Word(copy, &rest_length, &word, &word_length);
    if (word_length == 0) return;
    float real = 0.0f;
    int32_t integer = 0;
    if (const char* failure = read_number_word(rt::trim(word), real, integer)) {
      Str_Error_State.set(failure);
      return;
    }
    if (count >= room) return;  // no room for more numbers in the caller's arrays
    ++count;
    reals(count) = real;
    integers(count) = integer;
    if (rest_length == 0) return;
  }
}

void Get_Numbers_Sigma(std::string_view text, Vector_View<float> values, Vector_View<float> sigmas,
                       int32_t& count) {
  fill_zero(values);
  fill_zero(sigmas);
  count = 0;
  Str_Error_State.clear();
  if (rt::len_trim(text) == 0) {
    Str_Error_State.set("Blank line");
    return;
  }
  std::string copy(text);
  int cut = rt::index(copy, "!");
  if (cut == 0) cut = rt::index(copy, "#");
  if (cut > 0) copy = rt::fit(copy.substr(0, cut - 1), static_cast<int>(copy.size()));
  copy = rt::adjustl(copy);
  const int32_t room = std::min(values.size(), sigmas.size());

  while (rt::len_trim(copy) > 0) {
    std::string word;
    Cut_First_Word(copy, nullptr, &word, nullptr);
    word = rt::trim(word);
    const int g = rt::index(word, "(");
    const int h = rt::index(word, ")");
    float value = 0.0f;
    if (g == 0 && h == 0) {
      if (!one_number(word, value)) return Str_Error_State.set("Bad format");
      if (count >= room) return;
      values(++count) = value;
      continue;
    }
    if (h < g || g == 0) return Str_Error_State.set("Wrong format using Standard values");
    const std::string number = word.substr(0, g - 1);
    if (!one_number(number, value)) return Str_Error_State.set("Bad format");
    if (count >= room) return;
    values(++count) = value;
    float deviation = 0.0f;
    if (!one_number(word.substr(g, h - g - 1), deviation)) return Str_Error_State.set("Bad format");
    // The deviation counts units of the number's last decimal.
    const int m = rt::index(number, ".");
    sigmas(count) = m > 0 ? deviation / power_of_ten(g - m - 1) : deviation;
  }
}

std::string Real_To_Text(float x, int32_t w) {
  constexpr int result_length = 40;
  w = std::clamp(w, 1, result_length);
  if (std::isnan(x) || std::isinf(x)) {
    const std::string s = std::isnan(x) ? "NaN" : "INF";
    return rt::fit(std::string(std::max(0, w - 3), ' ') + s, result_length);
  }
  float d = x + 0.001f;
  int neg = 0;
  if (!(d > 0.0f)) {
    neg = 1;
    d = std::fabs(d);
  }
  // limit = 10**k - 1, compared exactly: d exceeds it when its whole part has
  // more than k digits, or k nines and a fraction.
  const int k = w - 1 - neg;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", std::floor(static_cast<double>(d)));
  const std::string whole(buf);
  const bool all_nines = whole.find_first_not_of('9') == std::string::npos;
  const bool above = static_cast<int>(whole.size()) > k ||
                     (static_cast<int>(whole.size()) == k && all_nines &&
                      static_cast<double>(d) != std::floor(static_cast<double>(d)));
  std::string field;
  if (above) {
    // At least one digit: an E field without one is no valid format (from
    // 1e5 at width 6 the count comes out 0); a field too narrow for it
    // is written as asterisks.
    int e = w - neg - 6;
    if (e < 1) e = 1;
    field = exponent_field(x, w, e);
  } else {
    int h = 2;
    do {
      d /= 10.0f;
      ++h;
    } while (d > 1.0f);
    int f = w - neg - h;
    if (f < 0) f = 0;
    field = fixed_field(x, w, f);
  }
  return rt::fit(field, result_length);
}

void SetNum_Std(float value, float sigma, std::string& text) {
  const bool unsized = text.empty();
  const int length = unsized ? unsized_number_length : static_cast<int>(text.size());
  std::string out(length, ' ');
  auto finish = [&]() { text = unsized ? rt::trim(out) : out; };
  if (sigma < 0.0f) {
    Str_Error_State.set("A negative standard deviation was passed on SetNum_Std procedure!");
    return finish();
  }
  // A NaN or infinite deviation has no digits to show: the value is written alone.
  if (std::fabs(sigma) < 1.0E-8f || !std::isfinite(sigma)) {
    out = rt::fit(rt::adjustl(Real_To_Text(value, 8)), length);
  } else {
    int decimals = 0;
    float s = sigma;
    while (s < 2.0f) {
      s *= 10.0f;
      ++decimals;
    }
    char buf[64];
    if (s < 2147483647.0f)
      std::snprintf(buf, sizeof buf, "%d", nint(s));
    else
      std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(s));  // whole already
    const std::string digits(buf);
    std::string number = rt::trim(rt::adjustl(fixed_field(value, 60, decimals)));
    if (decimals == 0 && !number.empty() && number.back() == '.') number.pop_back();
    std::string t = number + "(";
    const int m = static_cast<int>(t.size());
    const int room = length - m - 1;
    if (room >= static_cast<int>(digits.size())) {
      t += digits + ")";
    } else {
      t = t.substr(0, std::max(0, m - 2)) + "(" + digits.substr(0, std::max(0, room)) + ")";
    }
    out = rt::fit(text_detail::no_blanks(t), length);
  }
  if (out.empty() || out[0] != '-') out = rt::fit(" " + out, length);
  finish();
}

void Real_To_Simple_Fraction_Text(float x, std::string& text) {
  std::string t;
  if (Is_Integral_Value(x)) {
    const int32_t n = nint(x);
    t = x > 0.0f ? "+" + integer_field(n, 2) : integer_field(n, 3);
  } else {
    const float ax = std::fabs(x);
    for (int i = 1; i <= 9 && t.empty(); ++i)
      for (int j = 2; j <= 9 && t.empty(); ++j)
        if (Is_Zero_Value(static_cast<float>(i) / static_cast<float>(j) - ax))
          t = std::string(x > 0.0f ? "+" : "-") + char('0' + i) + "/" + char('0' + j);
    if (t.empty()) t = x >= 0.0f ? "+" + fixed_field(x, 7, 3) : fixed_field(x, 8, 4);
  }
  assign_field(text, text_detail::no_blanks(t));
}

void NumCol_from_NumFmt(std::string_view format, int32_t& n) {
  static const char* const illegal = "Illegal format string passed to subroutine:  NumCol_from_NumFmt";
  Str_Error_State.clear();
  n = 0;
  std::string copy = text_detail::no_blanks(rt::upper(rt::adjustl(format)));
  copy = copy.size() >= 2 ? copy.substr(1, copy.size() - 2) : std::string();
  int64_t total = 0;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = copy.find(',', from);
    std::string field = copy.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    field = field.substr(0, 10);
    field = field.substr(0, field.find('.'));
    const std::size_t letter = field.find_first_of("FIGEX");
    if (letter == std::string::npos) {
      n = 0;
      Str_Error_State.set(illegal);
      return;
    }
    const bool skip = field[letter] == 'X';
    field[letter] = ' ';
    // Read as a list: a field that cannot be read counts 0.
    int32_t a = 0, b = 0;
    if (letter == 0 || skip) {
      if (rt::read_list_ios(field, a) == 0) total += a;
    } else if (rt::read_list_ios(field, a, b) == 0) {
      total += static_cast<int64_t>(a) * b;
    }
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  n = static_cast<int32_t>(std::clamp<int64_t>(total, std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max()));
  if (n == 0) Str_Error_State.set(illegal);
}

}  // namespace zorl
