// Operator symbols and settings in ZORL_TEXT_UTILITIES: reading linear
// expressions such as -y, x-y, 3x/2 into coefficients and matrices, settings
// such as -b,a-b,c;1/2,0,1/4, and writing fractions, vectors and the
// expressions of a matrix back as text.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "crystlib/text/text_internal.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"

namespace zorl {

using text_detail::assign_field;
using text_detail::fixed_field;
using text_detail::integer_field;
using text_detail::no_blanks;

namespace {

const char* const illegal_symbol = " The provided symbol is illegal: ";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One real number in the usual decimal form: optional sign, digits with an
// optional point, optional exponent (E, e, D or d); blanks around it are
// ignored. Anything else, or an empty piece, fails.
bool read_real(std::string_view piece, float& value) {
  std::string s = rt::trim(rt::adjustl(piece));
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t mantissa_digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++mantissa_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return false;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    s[i] = 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  if (i != s.size()) return false;
  value = std::strtof(s.c_str(), nullptr);  // nearest single, as a formatted read gives
  return true;
}

// Positions (1-based) of the characters of `chars` in text up to its trimmed
// length, skipping spans between double quotes (an unclosed span runs to the end).
std::vector<int32_t> unquoted_positions(std::string_view text, std::string_view chars) {
  std::vector<int32_t> out;
  const int n = rt::len_trim(text);
  bool quoted = false;
  for (int i = 1; i <= n; ++i) {
    const char c = text[i - 1];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && chars.find(c) != std::string_view::npos) out.push_back(i);
  }
  return out;
}

// The three comma-separated parts of a triple, blanks removed: the text
// before the first comma, between the first and the last, after the last.
void split_triple(std::string_view s, std::string parts[3]) {
  const int p = rt::index(s, ",");
  const int r = rt::index(s, ",", true);
  const int end = static_cast<int>(s.size());
  parts[0] = no_blanks(rt::sub(s, 1, p - 1));
  parts[1] = no_blanks(rt::sub(s, p + 1, r - 1));
  parts[2] = no_blanks(rt::sub(s, r + 1, end));
}

void rows_from_parts(std::string_view s, char l1, char l2, char l3, Matrix3& m) {
  std::string parts[3];
  split_triple(s, parts);
  for (int i = 1; i <= 3; ++i) Parse_Linear_Symbol(parts[i - 1], l1, l2, l3, m(i, 1), m(i, 2), m(i, 3));
}

}  // namespace

float Read_Coefficient(std::string_view text) {
  const int n = rt::len_trim(text);
  if (n == 0) return 1.0f;
  if (n == 1 && text[0] == '+') return 1.0f;
  if (n == 1 && text[0] == '-') return -1.0f;
  const int q = rt::index(text, "/");
  float value = 0.0f;
  if (q == 0) {
    if (read_real(text, value)) return value;
    Str_Error_State.set(std::string(illegal_symbol) + rt::trim(text));
    return 0.0f;
  }
  const std::string_view numerator = text.substr(0, q - 1);
  const std::string_view denominator = text.substr(q);
  float num = 0.0f, den = 0.0f;
  if (!read_real(numerator, num)) {
    Str_Error_State.set(std::string(illegal_symbol) + rt::trim(numerator));
    return 0.0f;
  }
  if (!read_real(denominator, den)) {
    Str_Error_State.set(std::string(illegal_symbol) + rt::trim(denominator));
    return 0.0f;
  }
  return num / den;  // a zero denominator follows IEEE arithmetic
}

void Parse_Linear_Symbol(std::string_view symbol, char l1, char l2, char l3, float& c1, float& c2,
                         float& c3) {
  const std::string s = rt::trim(symbol);
  const std::vector<int32_t> signs = unquoted_positions(s, "+-");
  c1 = c2 = c3 = 0.0f;
  // More than three signs: no terms at all, and no error.
  if (signs.size() > 3) return;
  // Cut into terms: a sign at position 1 leads the first term; every other
  // sign starts a new one, "+" dropped and "-" kept. Three signs none of
  // which leads give four terms, all of them read (a constant term among
  // them contributes nothing anyway).
  std::vector<std::string> terms;
  int begin = 1;
  for (int32_t pos : signs) {
    if (pos == 1) continue;
    terms.push_back(rt::sub(s, begin, pos - 1));
    begin = s[pos - 1] == '+' ? pos + 1 : pos;
  }
  terms.push_back(rt::sub(s, begin, static_cast<int>(s.size())));
  if (!terms.empty() && !terms[0].empty() && terms[0][0] == '+') terms[0].erase(0, 1);

  const char letters[3] = {l1, l2, l3};
  float* coefficient[3] = {&c1, &c2, &c3};
  bool found[3] = {false, false, false};
  for (std::string term : terms) {
    term = no_blanks(term);
    int k = -1;
    std::size_t q = std::string::npos;
    for (int j = 0; j < 3 && k < 0; ++j) {
      q = term.find(letters[j]);
      if (q != std::string::npos) k = j;
    }
    if (k < 0) continue;  // a constant such as 1/2
    if (found[k]) {
      Str_Error_State.set(std::string(illegal_symbol) + s);
      return;
    }
    found[k] = true;
    const std::size_t n = term.size();
    const char next = q + 1 < n ? term[q + 1] : ' ';
    const bool one = (q == 0 && (n == 1 || next == '/')) || (q > 0 && term[q - 1] == '-' && next == '/');
    term[q] = one ? '1' : ' ';
    *coefficient[k] = Read_Coefficient(no_blanks(term));
  }
}

void Rows_From_Symbol(std::string_view symbol, char l1, char l2, char l3, Matrix3& m) {
  Str_Error_State.clear();
  rows_from_parts(symbol, l1, l2, l3, m);
}

void Setting_From_Text(std::string_view setting, Matrix3& m, Triple& origin,
                       std::optional<std::string_view> letters) {
  Str_Error_State.clear();
  const std::string_view chosen = letters.value_or("abc;");
  const char l1 = rt::char_at(chosen, 1), l2 = rt::char_at(chosen, 2), l3 = rt::char_at(chosen, 3);
  const char separator = rt::char_at(chosen, 4);

  std::string w(setting);
  if (const int i = rt::index(w, "("); i > 0) w[i - 1] = ' ';
  if (const int i = rt::index(w, ")"); i > 0) w[i - 1] = ' ';
  const int n = rt::len_trim(w);
  for (int i = 0; i < n; ++i)
    if (w[i] >= 'A' && w[i] <= 'Z') w[i] = static_cast<char>(w[i] + 32);
  w = rt::adjustl(w);

  const int s = rt::index(w, std::string(1, separator));
  if (s == 0) {
    Str_Error_State.set(std::string(" No appropriate separator (") + separator +
                        ") is present in the input string:" + rt::trim(setting));
    return;
  }
  const std::string before = w.substr(0, s - 1);
  const std::string after = w.substr(s);
  const bool matrix_first = before.find(l1) != std::string::npos;
  const std::string& matrix_text = matrix_first ? before : after;
  const std::string origin_text = rt::trim(matrix_first ? after : before);

  Str_Error_State.clear();
  rows_from_parts(matrix_text, l1, l2, l3, m);
  if (Str_Error_State.error) {
    Str_Error_State.set(" Bad matrix setting...: " + rt::trim(Str_Error_State.message));
    return;
  }
  const std::vector<int32_t> commas = unquoted_positions(origin_text, ",");
  if (commas.size() != 2) {
    Str_Error_State.set(" Bad origin setting...: " + origin_text);
    return;
  }
  const int c1 = commas[0], c2 = commas[1];
  origin(1) = Read_Coefficient(rt::sub(origin_text, 1, c1 - 1));
  origin(2) = Read_Coefficient(rt::sub(origin_text, c1 + 1, c2 - 1));
  origin(3) = Read_Coefficient(rt::sub(origin_text, c2 + 1, static_cast<int>(origin_text.size())));
  if (Str_Error_State.error)
    Str_Error_State.set(" Bad origing setting...: " + rt::trim(Str_Error_State.message) + " :: " +
                        origin_text);
}

void Find_Char_Positions(std::string_view text, char ch, int32_t& n, Vector_View<int32_t> positions) {
  const std::vector<int32_t> found = unquoted_positions(text, std::string_view(&ch, 1));
  n = 0;
  for (int32_t pos : found) {
    if (n >= positions.size()) break;  // the caller's list is full
    positions(++n) = pos;
  }
}

void Find_Substring_Positions(std::string_view text, std::string_view sub, int32_t& n,
                              Vector_View<int32_t> positions) {
  const std::string b = rt::trim(sub);
  const int la = rt::len_trim(text);
  n = 0;
  for (int i = 1; i <= la; ++i) {
    if (rt::sub(text, i, i + static_cast<int>(b.size()) - 1) != b) continue;
    if (n >= positions.size()) break;  // the caller's list is full
    positions(++n) = i;
  }
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

void Real_To_Fraction_Text(float x, std::string& text) {
  std::string t;
  if (!Is_Integral_Value(x)) {
    const float ax = std::fabs(x);
    for (int i = 1; i <= 24 && t.empty(); ++i)
      for (int j = 2; j <= 24 && t.empty(); ++j)
        if (Is_Zero_Value(static_cast<float>(i) / static_cast<float>(j) - ax))
          t = std::string(x > 0.0f ? "+" : "-") + std::to_string(i) + "/" + std::to_string(j);
    if (t.empty()) t = no_blanks(x > 0.0f ? "+" + fixed_field(x, 9, 4) : fixed_field(x, 10, 4));
  } else {
    const int32_t n = nint(x);
    t = no_blanks(x > 0.0f ? "+" + integer_field(n, 3) : integer_field(n, 4));
  }
  assign_field(text, t);
}

namespace {

// A component in a field of `width` characters with its first "+" blanked.
std::string unsigned_component(std::string field) {
  const std::size_t plus = field.find('+');
  if (plus != std::string::npos) field[plus] = ' ';
  return field;
}

// The fraction texts of a triple, each in a 10-character field with its
// first "+" blanked and then all blanks removed.
std::string fraction_piece(float x) {
  std::string field(10, ' ');
  Real_To_Fraction_Text(x, field);
  return no_blanks(unsigned_component(field));
}

// The integer at the start of a piece (up to its first blank or "/"), if
// the piece starts with one.
bool leading_integer(const std::string& piece, long& value) {
  const char* begin = piece.c_str();
  char* end = nullptr;
  value = std::strtol(begin, &end, 10);
  return end != begin && (*end == '\0' || *end == ' ' || *end == '/');
}

// Puts the letter into one written coefficient (p blank-free, possibly
// followed by "  +").
void put_letter(std::string& p, char letter) {
  const std::size_t slash = p.find('/');
  long n = 0;
  const bool integer = leading_integer(p, n);
  if (slash == std::string::npos) {
    if (integer && (n == 1 || n == -1)) {
      p[p.find('1')] = letter;
    } else if (p.find('+') == std::string::npos) {
      p.insert(static_cast<std::size_t>(rt::len_trim(p)), 1, letter);
    } else {
      // A decimal coefficient such as 0.1234 takes the letter after its
      // digits as a whole number does (0.1234x reads back as written).
      p[p.find('+') - 1] = letter;
    }
  } else if (slash > 0 && p[slash - 1] == '1' && integer && (n == 1 || n == -1)) {
    p[slash - 1] = letter;
  } else {
    p.insert(slash, 1, letter);
  }
}

void drop_first_plus_of(std::string& s, const char* pair) {
  const std::size_t at = s.find(pair);
  if (at == std::string::npos) return;
  s.erase(pair[0] == '+' ? at : at + 1, 1);
}

}  // namespace

void Translation_To_Text(const Triple& t, std::string& text) {
  assign_field(text, "(" + fraction_piece(t(1)) + "," + fraction_piece(t(2)) + "," +
                         fraction_piece(t(3)) + ")");
}

void Vector_To_Text(const Triple& v, std::string& text) {
  std::string frame = "(        ,        ,        )";
  for (int k = 1; k <= 3; ++k) {
    std::string field(8, ' ');
    Real_To_Simple_Fraction_Text(v(k), field);
    frame.replace(1 + 9 * (k - 1), 8, unsigned_component(field));
  }
  assign_field(text, no_blanks(frame));
}

void Symbol_From_Rows(const Matrix3& m, char l1, char l2, char l3, std::string& text) {
  const char letters[3] = {l1, l2, l3};
  std::string rows[3];
  for (int i = 1; i <= 3; ++i) {
    std::string p[3];
    for (int k = 0; k < 3; ++k) p[k] = fraction_piece(m(i, k + 1));
    // The "+" before a coefficient follows the sign of the coefficient as
    // written, so an entry that rounds to 0 from below keeps its neighbours
    // apart (the raw sign would give "xz" for the row (1, -0.000001, 1)).
    if (p[1].empty() || p[1][0] != '-') p[0] += "  +";
    if (p[2].empty() || p[2][0] != '-') p[1] += "  +";
    for (int k = 0; k < 3; ++k) {
      if (p[k] == "0" || p[k] == "0  +") {
        p[k].clear();
        continue;
      }
      put_letter(p[k], letters[k]);
    }
    std::string expression = no_blanks(p[0] + p[1] + p[2]);
    if (!expression.empty() && expression.back() == '+') expression.pop_back();
    rows[i - 1] = expression;
  }
  std::string s = no_blanks(rows[0] + "," + rows[1] + "," + rows[2]);
  drop_first_plus_of(s, "+-");
  drop_first_plus_of(s, "-+");
  assign_field(text, no_blanks(s));
}

}  // namespace zorl
