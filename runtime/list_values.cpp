// list_has_more_values and the line reads of outside files (see list_values.h).
#include "runtime/list_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/units.h"

namespace rt {

bool list_has_more_values(std::string_view text, size_t n) {
  // Read one value more than the layout as texts, which take any value; the
  // last one changes only when the line holds it (a slash or a null leaves
  // it as it was).
  static const std::string unread(1, '\0');
  std::vector<std::string> values(n + 1, unread);
  return read_list_ios(text, values) == 0 && values.back() != unread;
}

namespace {

bool is_control(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7f;
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }


Line_Read control_fault(char c) {
  Line_Read r;
  r.fault = Line_Fault::Control;
  r.value = std::to_string(static_cast<unsigned char>(c));
  return r;
}

// One value of a line as the list-directed read separates them: blanks and a
// comma separate, a "/" ends the values, two commas hold an empty value.
struct Token {
  std::string_view text;   // within the line the tokens were taken from
  std::string comma_text;  // the value and what follows its comma, when a digit does
  size_t repeat = 1;
  bool null = false, slash = false, decimal_comma = false;
};

// The values of a line one after another, which must outlive them (a line
// of a data file is read by the thousand: no list of them is made).
class Tokens {
 public:
  explicit Tokens(std::string_view s) : s_(s) {}
  // The next value into t; false at the end of the line or after its "/".
  bool next(Token& t) {
    while (p_ < s_.size()) {
      const char c = s_[p_];
      if (c == ' ') {
        ++p_;
        continue;
      }
      if (c == ',') {
        ++p_;
        const bool empty = comma_pending_;  // a comma at the start or after a comma opens an empty value
        comma_pending_ = true;
        if (!empty) continue;
        t = Token{};
        t.null = true;
        return true;
      }
      t = Token{};
      if (c == '/') {
        p_ = s_.size();
        t.slash = true;
        return true;
      }
      size_t e = p_;
      while (e < s_.size() && s_[e] != ' ' && s_[e] != ',' && s_[e] != '/') ++e;
      t.text = s_.substr(p_, e - p_);
      // r*value: r copies of the value (r*: r empty values)
      if (const size_t star = t.text.find('*'); star != std::string_view::npos && star > 0) {
        const std::string_view r = t.text.substr(0, star);
        size_t count = 0;
        if (r.size() <= 6 && r.find_first_not_of("0123456789") == std::string_view::npos) {
          std::from_chars(r.data(), r.data() + r.size(), count);  // six digits at most: no overflow
          if (count > 0) {
            t.repeat = count;
            t.text.remove_prefix(star + 1);
            t.null = t.text.empty();
          }
        }
      }
      // a comma between digits after a number without a point or an
      // exponent: "1,0215" is one number written with a decimal comma,
      // "2.0,3.0" two numbers
      if (e + 1 < s_.size() && s_[e] == ',' && is_digit(s_[e - 1]) && is_digit(s_[e + 1]) &&
          t.text.find_first_of(".eEdD") == std::string_view::npos) {
        const size_t f = s_.find_first_of(" ,/", e + 1);
        t.decimal_comma = true;
        t.comma_text = std::string(t.text);
        t.comma_text += s_.substr(e, f == std::string_view::npos ? std::string_view::npos : f - e);
      }
      comma_pending_ = false;
      p_ = e;
      return true;
    }
    return false;
  }

 private:
  std::string_view s_;
  size_t p_ = 0;
  bool comma_pending_ = true;
};

bool is_integer_item(const InItem& it) { return it.kind == InItem::Kind::Int32 || it.kind == InItem::Kind::Int64; }
bool is_real_item(const InItem& it) { return it.kind == InItem::Kind::Real32 || it.kind == InItem::Kind::Real64; }

bool integer_text(std::string_view t) {
  size_t p = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
  return p < t.size() && t.find_first_not_of("0123456789", p) == std::string_view::npos;
}

bool item_finite(const InItem& it) {
  if (it.kind == InItem::Kind::Real32) return std::isfinite(*static_cast<const float*>(it.p));
  if (it.kind == InItem::Kind::Real64) return std::isfinite(*static_cast<const double*>(it.p));
  return true;
}

// A plain number read as the list-directed read takes it, without building
// a list and a reader for it: an integer of at most 18 digits into an
// integer item ([sign] digits), a decimal into a real one ([sign] digits
// [. digits] [E [sign] digits], a digit in the mantissa). The list-directed
// read gives such a real the correctly rounded value of the same decimal
// number, which from_chars of the text itself gives (in any locale). False
// for every other text (hexadecimal digits, a D exponent, an exponent
// without its letter, Inf, NaN, r*, a value beyond the reals of its kind),
// which takes the general read.
bool convert_plain(std::string_view text, const InItem& it, Line_Fault& fault) {
  const size_t n = text.size();
  size_t p = n > 0 && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  const size_t first = p;
  while (p < n && is_digit(text[p])) ++p;
  const size_t integer_digits = p - first;
  if (is_integer_item(it)) {
    if (p != n || integer_digits == 0 || integer_digits > 18) return false;
    uint64_t mag = 0;
    for (size_t k = first; k < n; ++k) mag = mag * 10 + static_cast<uint64_t>(text[k] - '0');
    const bool negative = text[0] == '-';
    if (it.kind == InItem::Kind::Int32) {
      if (mag > (negative ? 2147483648ULL : 2147483647ULL)) {
        fault = Line_Fault::Beyond_Integers;
        return true;
      }
      *static_cast<int32_t*>(it.p) = static_cast<int32_t>(negative ? -static_cast<int64_t>(mag) : static_cast<int64_t>(mag));
    } else {
      *static_cast<int64_t*>(it.p) = negative ? -static_cast<int64_t>(mag) : static_cast<int64_t>(mag);
    }
    fault = Line_Fault::None;
    return true;
  }
  if (!is_real_item(it)) return false;
  size_t digits = integer_digits;
  if (p < n && text[p] == '.') {
    const size_t after = ++p;
    while (p < n && is_digit(text[p])) ++p;
    digits += p - after;
  }
  if (digits == 0) return false;
  if (p < n && (text[p] == 'e' || text[p] == 'E')) {
    ++p;
    if (p < n && (text[p] == '+' || text[p] == '-')) ++p;
    const size_t exponent = p;
    while (p < n && is_digit(text[p])) ++p;
    if (p == exponent) return false;
  }
  if (p != n) return false;
  // from_chars takes no plus sign, and refuses what is beyond its type
  // (the general read gives that its infinity or its zero)
  const char* const begin = text.data() + (text[0] == '+' ? 1 : 0);
  const char* const end = text.data() + n;
  if (it.kind == InItem::Kind::Real32) {
    float f = 0;
    const auto r = std::from_chars(begin, end, f);
    if (r.ec != std::errc() || r.ptr != end) return false;
    *static_cast<float*>(it.p) = f;
  } else {
    double d = 0;
    const auto r = std::from_chars(begin, end, d);
    if (r.ec != std::errc() || r.ptr != end) return false;
    *static_cast<double*>(it.p) = d;
  }
  fault = Line_Fault::None;
  return true;
}

// The value read into the item; the fault when it is none of its kind (the
// item then keeps its value).
Line_Fault convert(std::string_view text, const InItem& it) {
  if (Line_Fault fault{}; convert_plain(text, it, fault)) {
    detail::set_iomsg(0, {});  // as a list-directed read leaves it
    return fault;
  }
  InList one;
  one.push(it);
  if (detail::read_text(text, {}, one, true) != 0)
    return is_integer_item(it) && integer_text(text) ? Line_Fault::Beyond_Integers : Line_Fault::Not_A_Number;
  return item_finite(it) ? Line_Fault::None : Line_Fault::Not_Finite;
}

// convert, the item left as it was when the value is not finite.
Line_Fault convert_finite(std::string_view text, const InItem& it) {
  double d = 0;
  float f = 0;
  if (it.kind == InItem::Kind::Real32) f = *static_cast<const float*>(it.p);
  if (it.kind == InItem::Kind::Real64) d = *static_cast<const double*>(it.p);
  const Line_Fault fault = convert(text, it);
  if (fault == Line_Fault::Not_Finite) {
    if (it.kind == InItem::Kind::Real32) *static_cast<float*>(it.p) = f;
    if (it.kind == InItem::Kind::Real64) *static_cast<double*>(it.p) = d;
  }
  return fault;
}

std::string count_text(size_t n) { return std::to_string(n) + (n == 1 ? " number" : " numbers"); }

// A line of numbers as its values are taken from it, in one look at it: the
// control characters that are blanks of a text file (tab, carriage return,
// form feed) read as blanks, as clean_line makes them, the line copied into
// `copy` only when it holds one (a data file's lines are read by the
// thousand); `damaged`, the first other control character, which refuses
// the line, or 0.
std::string_view blanked(std::string_view line, std::string& copy, char& damaged) {
  damaged = 0;
  bool blanks = false;
  for (const char c : line) {
    if (!is_control(c)) continue;
    if (c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v') {
      damaged = c;
      return {};
    }
    blanks = true;
  }
  if (!blanks) return line;
  copy = clean_line(line);
  return copy;
}

}  // namespace

std::string clean_line(std::string_view line) {
  std::string s(line);
  for (char& c : s)
    if (is_control(c)) c = ' ';
  return s;
}

bool blank_line(std::string_view line) {
  for (const char c : line)
    if (c != ' ' && !is_control(c)) return false;
  return true;
}

std::string Line_Read::what() const {
  const std::string shown = "value " + std::to_string(item) + " (\"" + value + "\")";
  switch (fault) {
    case Line_Fault::None:
      return {};
    case Line_Fault::Too_Few:
      return "the line holds " + count_text(count) + ", not the " + std::to_string(wanted) + " of its layout";
    case Line_Fault::Too_Many:
      return "more numbers than the " + std::to_string(wanted) + " of its layout (a decimal comma?)";
    case Line_Fault::Not_A_Number:
      return shown + " is not a number";
    case Line_Fault::Not_Finite:
      return shown + " is not a finite number";
    case Line_Fault::Beyond_Integers:
      return shown + " is beyond the integers";
    case Line_Fault::Slash:
      return "a \"/\" among the numbers";
    case Line_Fault::Null:
      return "an empty value between commas";
    case Line_Fault::Decimal_Comma:
      return shown + " holds a decimal comma";
    case Line_Fault::Control:
      return "a control character (code " + value + ") on the line";
    case Line_Fault::File_Ends:
      return "the file ends after " + std::to_string(count) + " of the " + std::to_string(wanted) + " numbers of the list";
  }
  return {};
}

Line_Read read_line_items(std::string_view line, const Line_Layout& layout, const InList& list) {
  const std::span<const InItem> items = list.items();
  const size_t n = items.size(), required = n - std::min(layout.optional, n);
  std::string copy;
  char damaged = 0;
  const std::string_view text = blanked(line, copy, damaged);
  if (damaged != 0) return control_fault(damaged);
  Line_Read r;
  r.wanted = required;
  size_t i = 0;  // items read
  const auto fail = [&](Line_Fault f, std::string_view value) {
    r.fault = f;
    r.item = i + 1;
    r.value = value;
    r.count = i;
    return r;
  };
  Tokens tokens(text);
  for (Token t; tokens.next(t);) {
    if (layout.anything_after && i == n) return r;
    const bool words_may_start = layout.words_after && i >= required;
    if (t.slash) return words_may_start ? r : fail(Line_Fault::Slash, "/");
    if (t.null) return fail(Line_Fault::Null, "");
    // a comma between digits before a real: "10,5" written for 10.5
    if (t.decimal_comma && i < n && is_real_item(items[i])) return fail(Line_Fault::Decimal_Comma, t.comma_text);
    for (size_t k = 0; k < t.repeat; ++k) {
      if (i == n) {
        if (layout.anything_after) return r;  // a repeat count that runs past the items
        // words may follow the numbers, a further number may not
        double any = 0;
        if (layout.words_after && convert(t.text, InItem{InItem::Kind::Real64, &any}) == Line_Fault::Not_A_Number) return r;
        r.wanted = n;
        return fail(Line_Fault::Too_Many, t.text);
      }
      const Line_Fault f = convert_finite(t.text, items[i]);
      if (f == Line_Fault::Not_A_Number && words_may_start && k == 0) return r;
      if (f != Line_Fault::None) return fail(f, t.text);
      ++i;
      r.count = i;
    }
  }
  if (i < required) return fail(Line_Fault::Too_Few, "");
  return r;
}

Line_Read read_line_all(std::string_view line, std::vector<float>& values) {
  std::string copy;
  char damaged = 0;
  const std::string_view text = blanked(line, copy, damaged);
  if (damaged != 0) return control_fault(damaged);
  Line_Read r;
  float v = 0;
  InList one;
  one.push(InItem{InItem::Kind::Real32, &v});
  Tokens tokens(text);
  for (Token t; tokens.next(t);) {
    const auto fail = [&](Line_Fault f, std::string_view value) {
      r.fault = f;
      r.item = r.count + 1;
      r.value = value;
      return r;
    };
    if (t.slash) return fail(Line_Fault::Slash, "/");
    if (t.null) return fail(Line_Fault::Null, "");
    if (t.decimal_comma) return fail(Line_Fault::Decimal_Comma, t.comma_text);
    const Line_Fault f = convert(t.text, one.items()[0]);
    if (f != Line_Fault::None) return fail(f, t.text);
    for (size_t k = 0; k < t.repeat; ++k) values.push_back(v);
    r.count += t.repeat;
  }
  return r;
}

bool Unit_Lines::next(std::string& line) {
  if (read_line(unit_, line) != 0) return false;
  ++number_;
  return true;
}

bool Unit_Lines::next_data(std::string& line) {
  while (next(line))
    if (!blank_line(line)) return true;
  return false;
}

namespace {

// The result of a list over lines: count numbers found where wanted were due, at the line.
Line_Read list_fault(Line_Fault fault, size_t count, size_t wanted, int64_t line) {
  Line_Read r;
  r.fault = fault;
  r.count = count;
  r.wanted = wanted;
  r.item = fault == Line_Fault::None ? 0 : count + 1;
  r.line = line;
  return r;
}

}  // namespace

Line_Read read_numbers_over_lines(Unit_Lines& lines, size_t n, std::vector<float>& values) {
  const size_t start = values.size();
  std::string line;
  size_t per_line = 0, last = 0;  // the numbers of the first line, and of the line before
  int64_t last_line = 0;
  const auto found = [&] { return values.size() - start; };
  while (found() < n) {
    if (!lines.next_data(line)) {
      return list_fault(Line_Fault::File_Ends, found(), n, lines.number());
    }
    const size_t before = found();
    Line_Read r = read_line_all(line, values);
    r.line = lines.number();
    if (!r.ok()) {
      r.item += before;
      r.wanted = per_line;
      return r;
    }
    // a line shorter than the first is the last one: another after it means
    // it lost a number
    if (per_line != 0 && last < per_line)
      return list_fault(Line_Fault::Too_Few, last, per_line, last_line);
    if (per_line == 0) per_line = r.count;
    if (r.count > per_line || found() > n) {
      r.fault = Line_Fault::Too_Many;
      r.wanted = r.count > per_line ? per_line : n;
      r.item = r.wanted + 1;
      values.resize(start + std::min(found(), n));
      return r;
    }
    last = r.count;
    last_line = r.line;
  }
  return list_fault(Line_Fault::None, n, n, lines.number());
}

std::string line_error(std::string_view file, int64_t line_number, std::string_view what) {
  return "Error reading the file " + std::string(file) + ", line " + std::to_string(line_number) + ": " +
         std::string(what);
}

}  // namespace rt
