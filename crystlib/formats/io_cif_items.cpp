// CIF items over a file held in memory: the cell, chemical name, formula,
// space-group symbols, wavelength, pressure, temperature, operator list,
// title and Z. Only the part of the CIF syntax these items use is read: a
// value on the name's line or on the next one, quoted texts, "?" and "#"
// for unknown values, numbers with deviations in parentheses.
#include <algorithm>
#include <array>
#include <string>

#include "crystlib/formats/zorl_io_formats_cif.h"
#include "crystlib/formats/io_formats_internal.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"

namespace zorl {
namespace {

// Room of the work text that holds a value: a line of a file list.
constexpr int Value_Length = File_List_Line_Length;
// Words of a formula and their length.
constexpr int Formula_Words = 15;
constexpr int Formula_Word_Length = 10;

// The line holds `name` where the keyword search would find it.
bool name_on_line(Text_Lines lines, int32_t i, int32_t last, std::string_view name) {
  if (i < 1 || i > std::min(last, lines.size())) return false;
  const std::string line = rt::adjustl(lines(i));
  if (rt::len_trim(line) == 0 || line[0] == '!') return false;
  return rt::index(rt::lower(line), rt::lower(name)) > 0;
}

// The value after `name` (the rest of its line, left-adjusted); first moves
// to the item line. With next_line, a blank value is taken from the line
// after the item line. Returns whether the name was found.
bool item_text(Text_Lines lines, int32_t& first, int32_t last, std::string_view name, std::string& value,
               bool next_line) {
  value.assign(Value_Length, ' ');
  const int32_t start = first;
  Read_Key_Text(lines, first, last, name, value);
  const bool found = first != start || name_on_line(lines, start, last, name);
  if (found && next_line && rt::len_trim(value) == 0 && first + 1 <= lines.size())
    value = rt::fit(rt::adjustl(lines(first + 1)), Value_Length);
  return found;
}

// The text between the first and the last apostrophe, else between the first
// and the last double quote, when the two marks stand at different places.
bool quoted(const std::string& value, std::string& text) {
  for (const char mark : {'\'', '"'}) {
    const size_t i = value.find(mark), j = value.rfind(mark);
    if (i != std::string::npos && j != i) {
      text = value.substr(i + 1, j - i - 1);
      return true;
    }
  }
  return false;
}

// Into a caller's text: cut or padded to its length; an empty text takes all.
void put(std::string& out, const std::string& value) {
  out = out.empty() ? rt::trim(value) : rt::fit(value, static_cast<int>(out.size()));
}

bool is(const std::string& value, std::string_view text) { return rt::trim(value) == text; }

// The numbers (with deviations) after `name`; true when exactly one was read.
bool one_value_sigma(Text_Lines lines, int32_t& first, int32_t last, std::string_view name, float& value,
                     float& sigma) {
  std::array<float, 8> v{}, s{};
  int32_t n = 0;
  Read_Key_Values_Sigma(lines, first, last, name, v, s, n);
  if (n != 1) return false;
  value = v[0];
  sigma = s[0];
  return true;
}

// Plain numbers after `name`; true when exactly one was read.
bool one_value(Text_Lines lines, int32_t& first, int32_t last, std::string_view name, float& value) {
  std::array<float, 8> v{};
  std::array<int32_t, 8> iv{};
  int32_t n = 0;
  std::string text(Value_Length, ' ');
  Read_Key_Values(lines, first, last, name, text, Vector_View<float>(v), Vector_View<int32_t>(iv), &n);
  if (n != 1) return false;
  value = v[0];
  return true;
}

// A text that begins with a digit or a point and holds exactly one number.
bool number_text(std::string_view text, float& value) {
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) return false;
  std::array<float, 4> v{};
  std::array<int32_t, 4> iv{};
  int32_t n = 0;
  GETNUM(text, v, iv, n);
  if (n != 1) return false;
  value = v[0];
  return true;
}

}  // namespace

void Get_Cif_Cell(Text_Lines lines, int32_t& first, int32_t last, RealVec3& lengths, RealVec3& angles,
                  RealVec3* length_sigmas, RealVec3* angle_sigmas) {
  static constexpr std::array<std::string_view, 6> names = {"_cell_length_a",    "_cell_length_b",
                                                            "_cell_length_c",    "_cell_angle_alpha",
                                                            "_cell_angle_beta",  "_cell_angle_gamma"};
  std::array<float, 6> value = {1.0f, 1.0f, 1.0f, 90.0f, 90.0f, 90.0f}, sigma{};
  const int32_t start = first;
  for (size_t k = 0; k < names.size(); ++k) {
    first = start;
    float v = 0.0f, s = 0.0f;
    if (one_value_sigma(lines, first, last, names[k], v, s)) {
      value[k] = v;
      sigma[k] = s;
    }
  }
  for (int i = 1; i <= 3; ++i) {
    lengths(i) = value[static_cast<size_t>(i - 1)];
    angles(i) = value[static_cast<size_t>(i + 2)];
    if (length_sigmas) (*length_sigmas)(i) = sigma[static_cast<size_t>(i - 1)];
    if (angle_sigmas) (*angle_sigmas)(i) = sigma[static_cast<size_t>(i + 2)];
  }
}

void Get_Cif_Chemical_Name(Text_Lines lines, int32_t& first, int32_t last, std::string& name) {
  put(name, "");
  std::string value;
  item_text(lines, first, last, "_chemical_name_common", value, false);
  if (rt::len_trim(value) == 0) item_text(lines, first, last, "_chemical_name_systematic", value, false);
  if (rt::len_trim(value) == 0) return;
  if (is(value, "; ?") || is(value, "#")) return;
  std::string text;
  put(name, quoted(value, text) ? text : value);
}

void Get_Cif_Formula(Text_Lines lines, int32_t& first, int32_t last, int32_t& count, Vector_View<std::string> symbols,
                     std::optional<Vector_View<float>> amounts) {
  count = 0;
  for (int32_t i = 1; i <= symbols.size(); ++i) put(symbols(i), "");
  if (amounts)
    for (int32_t i = 1; i <= amounts->size(); ++i) (*amounts)(i) = 0.0f;
  std::string value;
  item_text(lines, first, last, "_chemical_formula_sum", value, true);
  value = rt::adjustl(value);
  if (value.empty() || value[0] == '?') return;
  // Only apostrophes delimit a formula.
  const size_t i = value.find('\''), j = value.rfind('\'');
  if (i == std::string::npos || j == i) return;
  std::array<std::string, Formula_Words> words;
  words.fill(std::string(Formula_Word_Length, ' '));
  int32_t n = 0;
  Split_Words(value.substr(i + 1, j - i - 1), words, n);
  int32_t room = symbols.size();
  if (amounts) room = std::min(room, amounts->size());
  n = std::min(n, room);
  for (int32_t k = 1; k <= n; ++k) {
    const std::string w = rt::trim(words[static_cast<size_t>(k - 1)]);
    std::string symbol = w.substr(0, std::min<size_t>(2, w.size()));
    float amount = 1.0f, x = 0.0f;
    if (w.size() == 1) {
      symbol = w;
    } else if (w.size() == 2) {
      if (number_text(w.substr(1), x)) {
        symbol = w.substr(0, 1);
        amount = x;
      }
    } else if (number_text(w.substr(1), x)) {
      symbol = w.substr(0, 1);
      amount = x;
    } else if (number_text(w.substr(2), x)) {
      amount = x;
    }
    put(symbols(k), symbol);
    if (amounts) (*amounts)(k) = amount;
  }
  count = n;
}

void Get_Cif_Hall_Symbol(Text_Lines lines, int32_t& first, int32_t last, std::string& hall) {
  put(hall, "");
  // An unknown value ("?", "#") lets the second name be tried.
  const auto symbol_of = [&hall](std::string value) {
    std::string text;
    if (!hall.empty()) value = rt::fit(value, static_cast<int>(hall.size()));
    if (is(value, "?") || is(value, "#") || !quoted(value, text) || is(text, "?") || is(text, "#"))
      return std::string();
    return text;
  };
  std::string value;
  const bool found = item_text(lines, first, last, "_symmetry_space_group_name_Hall", value, true);
  std::string symbol = symbol_of(value);
  if (rt::len_trim(symbol) == 0) {
    // The second name is part of the first: searched from the item line on,
    // it would find the same line again.
    if (found) ++first;
    item_text(lines, first, last, "_space_group_name_Hall", value, true);
    symbol = symbol_of(value);
  }
  put(hall, symbol);
}

void Get_Cif_HM_Symbol(Text_Lines lines, int32_t& first, int32_t last, std::string& symbol) {
  put(symbol, "");
  const int32_t start = first;
  std::string value;
  item_text(lines, first, last, "_symmetry_space_group_name_H-M", value, false);
  if (rt::len_trim(value) == 0) {
    first = start;
    item_text(lines, first, last, "_space_group_name_H-M_alt", value, true);
  }
  // The value is read into the caller's room: a closing quote beyond it
  // leaves no symbol rather than a cut one.
  std::string text;
  if (!symbol.empty()) value = rt::fit(value, static_cast<int>(symbol.size()));
  if (is(value, "?") || is(value, "#") || !quoted(value, text) || is(text, "?") || is(text, "#")) return;
  // Room for the ":R" or ":1" the suffix may add.
  put(symbol, Normalise_HM_Setting(rt::fit(text, static_cast<int>(text.size()) + 2)));
}

std::string Normalise_HM_Setting(std::string_view symbol) {
  std::string s(symbol);
  const int n = rt::len_trim(s);
  if (n == 0) return s;
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[static_cast<size_t>(n - 1)])));
  const char p = n > 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(s[static_cast<size_t>(n - 2)]))) : ' ';
  // Keep the first n-k characters, then append; the result keeps the length.
  const auto cut = [&](int k, std::string_view tail) {
    return rt::fit(s.substr(0, static_cast<size_t>(n - k)) + std::string(tail), static_cast<int>(s.size()));
  };
  switch (c) {
    case '1':
      return (p == 'Z' || p == 'S') ? cut(2, ":1") : s;
    case 'H':
      return cut(p == ':' ? 2 : 1, "");
    case 'R':
      if (p == 'H') return cut(2, "");
      // Already the library's rhombohedral form ("R -3 m:R"): a second
      // colon would make a symbol that no table knows.
      if (p == ':') return s;
      return cut(1, ":R");
    case 'S':
    case 'Z':
      if (p == 'H') return cut(2, "");
      if (p == 'R') return cut(2, ":R");
      return cut(1, "");
    default:
      return s;
  }
}

void Get_Cif_Wavelength(Text_Lines lines, int32_t& first, int32_t last, float& lambda) {
  lambda = 0.71073f;
  float v = 0.0f;
  if (one_value(lines, first, last, "_diffrn_radiation_wavelength", v)) lambda = v;
}

void Get_Cif_Pressure(Text_Lines lines, int32_t& first, int32_t last, float& pressure, float& sigma) {
  pressure = 0.0f;
  sigma = 1.0e-5f;
  float v = 0.0f, s = 0.0f;
  // kPa in the file, GPa here.
  if (one_value_sigma(lines, first, last, "_diffrn_ambient_pressure", v, s)) {
    pressure = v * 1.0e-6f;
    sigma = s * 1.0e-6f;
  }
}

void Get_Cif_Temperature(Text_Lines lines, int32_t& first, int32_t last, float& temperature, float& sigma) {
  temperature = 298.0f;
  sigma = 1.0f;
  float v = 0.0f, s = 0.0f;
  if (one_value_sigma(lines, first, last, "_diffrn_ambient_temperature", v, s)) {
    temperature = v;
    sigma = s;
  }
}

void Get_Cif_Operators(Text_Lines lines, int32_t& first, int32_t last, int32_t& count,
                       Vector_View<std::string> operators) {
  count = 0;
  for (int32_t i = 1; i <= operators.size(); ++i) put(operators(i), "");
  io_detail::Cif_Block block;
  std::vector<io_detail::Cif_Value> texts;
  std::string error;
  if (!io_detail::Parse_Cif_Block(lines, first, last, block, error) || !io_detail::Cif_Operator_Texts(block, texts, error))
    return;
  for (const auto& t : texts) {
    if (count < operators.size()) put(operators(++count), t.text);
    first = t.line + 1;
  }
}

void Get_Cif_Title(Text_Lines lines, int32_t& first, int32_t last, std::string& title) {
  put(title, "");
  std::string value;
  if (!item_text(lines, first, last, "_publ_section_title", value, true)) return;
  if (is(value, "; ?") || is(value, "#")) return;
  // A text field: the ";" line, then the title.
  if (rt::len_trim(value) <= 3)
    value = first + 2 <= lines.size() ? rt::adjustl(lines(first + 2)) : std::string();
  std::string text;
  put(title, quoted(value, text) ? text : value);
}

void Get_Cif_Z(Text_Lines lines, int32_t& first, int32_t last, int32_t& z) {
  z = 0;
  float v = 0.0f;
  if (one_value(lines, first, last, "_cell_formula_units_Z", v)) z = static_cast<int32_t>(v);
}

}  // namespace zorl
