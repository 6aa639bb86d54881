// The free-format line reader of ZORL_TEXT_UTILITIES: Read_Line_Items checks
// the next significant line of an input against a string of item codes and
// writes the format text with which the caller reads the values; failures
// leave the status and up to five 132-character message lines in
// Line_Reader_State.
#include <climits>
#include <algorithm>
#include <array>

#include "crystlib/text/text_internal.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"

namespace zorl {

namespace {

constexpr int32_t code_integer = -1;
constexpr int32_t code_real = -2;
// Room assumed for a format text the caller did not size.
constexpr int unsized_format_length = 1024;

// The status texts for statuses -2 to 12 (48-character table entries, kept
// here without their trailing blanks).
const std::array<const char*, 15> status_texts = {
    "FindFMT: data line VELDORM read error nber:",  // -2 and below
    "FindFMT: End of file !",                        // -1 (never shown)
    "FindFMT: no error",
    "FindFMT: empty format descriptor (0 field) !",
    "FindFMT: data string, read error !",
    "FindFMT: integer field found real !",
    "FindFMT: begged dot, sign or 'e' character !",
    "FindFMT: invalid character in an integer field !",
    "FindFMT: invalid field in format descriptor !",
    "FindFMT: invalid character in a numeric field !",
    "FindFMT: 0 character in current field !",
    "FindFMT: format string length exceeded !",
    "FindFMT: separator missing !",
    "FindFMT: incomplete E or D format !",
    "FindFMT: incomplete number !",
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_exponent_letter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

std::string right_justified(int64_t n, int w) { return text_detail::integer_field(n, w); }

// Stores a message line when the list has room; a sixth line is not stored.
void add_message(std::string_view text) {
  auto& st = Line_Reader_State;
  if (st.message_count >= Line_Reader_State_Type::max_messages) return;
  ++st.message_count;
  st.message_lines(st.message_count) = rt::fit(text, Line_Reader_State_Type::message_length);
}

void failure_report(std::string_view line, int32_t position) {
  FindFMT(line, position, static_cast<int32_t>(line.size()));
  add_message(" => Please check your input file at line: " +
              right_justified(Line_Reader_State.line_count, 6) + " !");
}

char at(std::string_view s, int32_t i) { return rt::char_at(s, i); }

// The scan of all items of one line (step 3 of the reader).
void scan_line(std::string& line, const std::string& codes, int32_t n, std::string& format_text,
               int32_t& write_position) {
  auto& st = Line_Reader_State;
  const int32_t length = rt::len_trim(line);
  int32_t p = 0;
  int32_t index = 0;
  // Descriptors of width 1 for the codes left when the line is exhausted: i1,
  // f1.0, or one skipped character and the code's maximum width (tr1,a5).
  st.items_found = 0;
  int32_t found = -1;  // the items the line held when it ended before its codes
  auto fill_exhausted = [&]() {
    found = index;
    while (index < n) {
      int32_t code = 0;
      Decode_Item_Code(code, codes, index, n);
      if (st.status != 0) return failure_report(line, p);
      Append_Format_Item(code, 1, write_position, format_text);
      if (st.status != 0) return failure_report(line, p);
    }
  };
  while (index < n) {
    // A line with nothing on it (possible only when the caller's line is
    // scanned as given) counts as exhausted from the start.
    if (length == 0) {
      fill_exhausted();
      break;
    }
    int32_t code = 0;
    Decode_Item_Code(code, codes, index, n);
    if (st.status != 0) return failure_report(line, p);
    int32_t count = 0;
    int32_t position = p;
    if (code < 0) {
      Scan_Numeric_Item(code, line, length, position, count);
      if (st.status == 8) return;  // empty item: no report
    } else {
      Scan_Text_Item(code, line, length, position, count);
    }
    if (st.status != 0) return failure_report(line, position);
    p = position;
    Append_Format_Item(code, count, write_position, format_text);
    if (st.status != 0) return failure_report(line, p);
    if (p >= length && index < n) {
      fill_exhausted();
      break;
    }
  }
  if (st.status == 0) st.items_found = found < 0 ? n : found;
  if (st.status == 0 && write_position >= 1 && write_position <= static_cast<int32_t>(format_text.size()))
    format_text[write_position - 1] = ')';
}

}  // namespace

void Read_Line_Items(int32_t unit, std::string& line, std::string_view item_codes,
                     std::string& format_text, std::optional<int32_t> echo_unit,
                     bool strip_comments) {
  auto& st = Line_Reader_State;
  const bool format_unsized = format_text.empty();
  if (format_unsized) format_text.assign(unsized_format_length, ' ');
  format_text = rt::fit("()", static_cast<int>(format_text.size()));
  int32_t write_position = 1;
  st.status = 0;
  const std::string codes = rt::upper(item_codes);
  const int32_t n = rt::len_trim(codes);
  Advance_Line_Count(1);
  auto finish = [&]() {
    if (format_unsized) format_text = rt::trim(format_text);
  };
  if (n == 0) {
    st.status = 1;
    failure_report(line, 0);
    return finish();
  }

  if (unit > 0) {
    // A line variable of length 0 stands for one the caller did not size: it
    // takes every record whole.
    const int line_length = static_cast<int>(line.size());
    const char last_code = codes[n - 1];
    for (;;) {
      std::string record;
      const int iostat = text_detail::read_unit_record(unit, record);
      if (iostat < 0) {
        st.status = -1;
        add_message(" => Non FATAL End of file !,  logical unit: " + right_justified(unit, 4));
        return finish();
      }
      if (iostat > 0) {
        st.status = -100 - std::min(iostat, 1000000);
        failure_report(line, 0);
        return finish();
      }
      line = rt::adjustl(line_length > 0 ? rt::fit(record, line_length) : record);
      if (strip_comments && (last_code == 'F' || last_code == 'I')) {
        for (const char* mark : {"#", "!"}) {
          const int c = rt::index(std::string_view(line).substr(std::min<std::size_t>(1, line.size())), mark);
          if (c > 0) line = rt::fit(std::string_view(line).substr(0, c), static_cast<int>(line.size()));
        }
      }
      if (echo_unit && *echo_unit > 0) text_detail::write_unit_line(*echo_unit, rt::trim(line));
      if (rt::len_trim(line) == 0 || line[0] == '!' || line[0] == '#') {
        Advance_Line_Count(1);
        continue;
      }
      break;
    }
  }
  scan_line(line, codes, n, format_text, write_position);
  finish();
}

void Init_Line_Reader(std::optional<int32_t> start) {
  auto& st = Line_Reader_State;
  st.line_count = start.value_or(0);
  st.message_count = 0;
  for (int i = 1; i <= Line_Reader_State_Type::max_messages; ++i)
    st.message_lines(i) = std::string(Line_Reader_State_Type::message_length, ' ');
}

void Advance_Line_Count(int32_t n) {
  // Wraps like the system's 32-bit counter instead of overflowing.
  Line_Reader_State.line_count =
      static_cast<int32_t>(static_cast<uint32_t>(Line_Reader_State.line_count) + static_cast<uint32_t>(n));
}

void FindFMT(std::string_view line, int32_t position, int32_t line_length) {
  auto& st = Line_Reader_State;
  if (st.status == -1 || st.status == 0) return;
  std::string first;
  if (st.status <= -2)
    first = std::string(" ") + status_texts[0] +
            right_justified(-100 - static_cast<int64_t>(st.status), 4);
  else if (st.status <= 12)
    first = std::string(" ") + status_texts[st.status + 2];
  else
    first = " FMT decode error number:" + right_justified(st.status, 2);
  st.message_count = 0;
  add_message(first);

  const std::string_view shown = line.substr(0, std::clamp<std::size_t>(line_length, 0, line.size()));
  const int32_t lt = std::max(1, rt::len_trim(shown));
  const bool quoted = lt <= 129;
  add_message(quoted ? " '" + rt::sub(shown, 1, lt) + "'" : " " + std::string(shown));
  if (position < 1) return;
  std::string pointer;
  if (quoted)
    pointer = position == 1 ? "  ^----" : " " + std::string(std::min(position, 200), '-') + "^";
  else
    pointer = " " + std::string(std::min(position - 1, 200), '-') + "^";
  add_message(pointer);
}

void Decode_Item_Code(int32_t& code, std::string_view item_codes, int32_t& index, int32_t count) {
  ++index;
  if (index > count) {
    code = 0;
    return;
  }
  const char c = at(item_codes, index);
  if (c == 'I')
    code = code_integer;
  else if (c == 'F')
    code = code_real;
  else if (c >= '1' && c <= '9')
    code = c;
  else if (c >= 'A' && c <= 'E')
    code = 58 + (c - 'A');
  else {
    code = 0;
    Line_Reader_State.status = 6;
  }
}

void Scan_Numeric_Item(int32_t code, std::string& line, int32_t length, int32_t& position,
                       int32_t& width) {
  auto& st = Line_Reader_State;
  const bool real = code == code_real;
  const int32_t start = position;  // p before this item
  int32_t i = start + 1;
  bool sign_taken = false;
  auto fail = [&](int32_t status, int32_t where) {
    st.status = status;
    position = where;
  };
  // An integer item must fit the 32-bit integer it is read into; the read
  // with the returned format would fail on it later.
  auto integer_fits = [&](int32_t last) {
    if (real) return true;
    std::string digits;
    for (int32_t q = start + 1; q <= last; ++q) {
      const char c = line[static_cast<size_t>(q - 1)];
      if (c == '-' || is_digit(c)) digits += c;
    }
    const size_t first = digits.find_first_not_of("-0");
    if (first == std::string::npos) return true;
    if (digits.size() - first > 10) return false;
    const int64_t v = std::stoll(digits.substr(first)) * (digits[0] == '-' ? -1 : 1);
    return v >= INT32_MIN && v <= INT32_MAX;
  };
  auto end_item = [&](int32_t last) {  // last character of the item
    if (!integer_fits(last)) {
      st.status = 2;
      position = last;
      return;
    }
    width = last - start;
    position = last;
  };
  auto run_to_end = [&]() {
    if (!integer_fits(length)) {
      st.status = 2;
      position = length;
      return;
    }
    width = length - start;
    position = length + 1;
  };

  // Lead: blanks, signs and a leading tab.
  for (;; ++i) {
    if (i > length) return run_to_end();
    const char c = line[i - 1];
    if (c == ' ') {
      if (sign_taken) return fail(12, i);
    } else if (is_sign(c)) {
      sign_taken = true;
    } else if (c == '\t') {
      if (i == start + 1 && i >= 2) {
        line[i - 1] = ' ';
      } else {
        if (sign_taken) return fail(12, i);
        if (i - 1 - start == 0) {
          width = 0;
          st.status = 8;
          position = i;
          return;
        }
        return end_item(i - 1);
      }
    } else {
      break;
    }
  }

  // The first significant character.
  bool dot_taken = false;
  {
    const char c = line[i - 1];
    if (start >= 2 && i == start + 1) return fail(10, i);
    if (c == '.') {
      if (!real) return fail(3, i);
      dot_taken = true;
    } else if (is_exponent_letter(c)) {
      return fail(real ? 11 : 5, i);
    } else if (!is_digit(c)) {
      return fail(7, i);
    }
  }

  // Body.
  char previous = line[i - 1];
  for (int32_t j = i + 1;; ++j) {
    if (j > length) return run_to_end();
    const char c = line[j - 1];
    const bool after_sign = is_sign(previous);
    if (c == '.') {
      if (dot_taken) return fail(4, j);
      if (!real) return fail(3, j);
      dot_taken = true;
    } else if (c == ' ' || c == '\t') {
      if (after_sign) return fail(12, j);
      return end_item(j - 1);
    } else if (is_sign(c)) {
      if (after_sign) return fail(4, j);
      if (!(real && is_exponent_letter(previous))) return end_item(j - 1);
    } else if (is_exponent_letter(c)) {
      if (!real) return fail(3, j);  // "12E3" is no integer
      if (after_sign) return fail(11, j);
      if (c == previous) return fail(4, j);
    } else if (!is_digit(c)) {
      return fail(7, j);
    }
    previous = c;
  }
}

void Scan_Text_Item(int32_t& code, std::string_view line, int32_t length, int32_t& position,
                    int32_t& skip) {
  auto& st = Line_Reader_State;
  const int32_t max_width = code - 48;
  int32_t i = position + 1;
  skip = 0;
  if (position >= 2) {
    const char c = at(line, i);
    if (c != ' ' && c != '\t') {
      st.status = 10;
      position = i;
      return;
    }
    skip = 1;
    ++i;
  }
  while (i <= length && line[i - 1] == ' ') {
    ++skip;
    ++i;
  }
  if (i > length) {  // the line ended while skipping: the caller reads blanks
    position = length;
    return;
  }
  int32_t n = 0;
  while (n < max_width && i + n <= length && line[i + n - 1] != ' ' && line[i + n - 1] != '\t') ++n;
  if (n == 0) {
    st.status = 8;
    position = i - 1;
    return;
  }
  position = i + n - 1;
  code = 48 + n;
}

void Append_Format_Item(int32_t code, int32_t count, int32_t& write_position,
                        std::string& format_text) {
  std::string item;
  if (code == code_integer)
    item = "i" + std::to_string(count);
  else if (code == code_real)
    item = "f" + std::to_string(count) + ".0";
  else
    item = (count != 0 ? "tr" + std::to_string(count) + "," : std::string()) + "a" +
           std::to_string(code - 48);
  item += ',';
  for (char c : item) {
    if (write_position + 1 > static_cast<int32_t>(format_text.size())) {
      Line_Reader_State.status = 9;
      return;
    }
    ++write_position;
    format_text[write_position - 1] = c;
  }
}

}  // namespace zorl
