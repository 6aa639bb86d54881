// The CIF syntax the structure readers share: the values of a data block
// (bare, quoted or in a text field, comments dropped), its items and loops,
// strict numbers with deviations, the element of a label, and the message
// of a file that cannot be read.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "crystlib/formats/io_formats_internal.h"
#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "runtime/text.h"

namespace zorl::io_detail {
namespace {

bool blank_char(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

// A byte below the blank that is no blank, or DEL: a damaged value.
bool control(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b < 0x20 && !blank_char(c)) || b == 0x7f;
}

// The value with its line, unless a control byte stands in it.
bool value_of(const std::string& text, int32_t line, bool quoted, std::vector<Cif_Value>& out, std::string& error) {
  const auto at = std::find_if(text.begin(), text.end(), control);
  if (at != text.end()) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(*at));
    error = " => The value '" + text + "' holds the control byte " + hex + " (line " + std::to_string(line) + ")";
    return false;
  }
  out.push_back({text, line, quoted});
  return true;
}

bool digits(std::string_view s, size_t& i) {
  const size_t start = i;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
  return i > start;
}

// Tokens of lines first..last with the line each begins on; false (and the
// message) on a quote or a text field that does not close.
bool tokens_of(Vector_View<const std::string> lines, int32_t first, int32_t last, std::vector<Cif_Value>& out, std::string& error) {
  out.clear();
  for (int32_t i = first; i <= last; ++i) {
    const std::string& line = lines(i);
    if (!line.empty() && line[0] == ';') {
      // A text field: up to the next line that begins with ";".
      Cif_Value v{rt::trim(line.substr(1)), i, true};
      int32_t j = i + 1;
      for (; j <= last && (lines(j).empty() || lines(j)[0] != ';'); ++j) v.text += "\n" + rt::trim(lines(j));
      if (j > last) {
        error = " => A text field is not closed (line " + std::to_string(i) + ")";
        return false;
      }
      out.push_back(std::move(v));
      i = j;
      continue;
    }
    const size_t n = line.size();
    for (size_t p = 0; p < n;) {
      if (blank_char(line[p])) {
        ++p;
        continue;
      }
      if (line[p] == '#') break;
      if (line[p] == '\'' || line[p] == '"') {
        // A quote closes at the same mark followed by a blank or the end.
        const char mark = line[p];
        size_t q = p + 1;
        while (q < n && !(line[q] == mark && (q + 1 == n || blank_char(line[q + 1])))) ++q;
        if (q >= n) {
          error = " => A quoted value is not closed (line " + std::to_string(i) + ")";
          return false;
        }
        if (!value_of(line.substr(p + 1, q - p - 1), i, true, out, error)) return false;
        p = q + 1;
        continue;
      }
      size_t q = p;
      while (q < n && !blank_char(line[q])) ++q;
      if (!value_of(line.substr(p, q - p), i, false, out, error)) return false;
      p = q;
    }
  }
  return true;
}

bool reserved(const Cif_Value& v) {
  if (v.quoted) return false;
  const std::string low = rt::lower(v.text);
  return low == "loop_" || low.rfind("data_", 0) == 0 || low.rfind("save_", 0) == 0 || low == "global_" ||
         low == "stop_";
}
bool name(const Cif_Value& v) { return !v.quoted && !v.text.empty() && v.text[0] == '_'; }

// A data name in lower case, the category's point of the newer dictionaries
// read as the underscore of the older ones (_atom_site.fract_x).
std::string name_key(const std::string& text) {
  std::string low = rt::lower(text);
  const size_t dot = low.find('.');
  if (dot != std::string::npos) low[dot] = '_';
  return low;
}

}  // namespace

bool Parse_Cif_Block(Vector_View<const std::string> lines, int32_t first, int32_t last, Cif_Block& block, std::string& error) {
  block = Cif_Block();
  last = std::min(last, lines.size());
  std::vector<Cif_Value> t;
  if (!tokens_of(lines, std::max(first, 1), last, t, error)) return false;
  size_t k = 0;
  // The data_ line that opens the block is not the end of it.
  if (k < t.size() && !t[k].quoted && rt::lower(t[k].text).rfind("data_", 0) == 0) ++k;
  while (k < t.size()) {
    const Cif_Value& v = t[k];
    if (!v.quoted && rt::lower(v.text).rfind("data_", 0) == 0) break;
    if (!v.quoted && rt::lower(v.text) == "loop_") {
      Cif_Loop loop;
      loop.line = v.line;
      ++k;
      while (k < t.size() && name(t[k])) loop.names.push_back(name_key(t[k++].text));
      while (k < t.size() && !name(t[k]) && !reserved(t[k])) loop.values.push_back(t[k++]);
      block.loops.push_back(std::move(loop));
      continue;
    }
    if (name(v)) {
      Cif_Item item{name_key(v.text), {"", v.line, false}, std::string(), false};
      if (k + 1 < t.size() && !name(t[k + 1]) && !reserved(t[k + 1])) {
        item.value = t[++k];
        // What else stands on the value's line: a bare symbol written with blanks.
        while (k + 1 < t.size() && t[k + 1].line == item.value.line && !name(t[k + 1]) && !reserved(t[k + 1]))
          item.rest += " " + t[++k].text;
      } else {
        item.missing = true;
      }
      block.items.push_back(std::move(item));
    } else if (!reserved(v)) {
      block.strays.push_back(v);
    }
    ++k;
  }
  return true;
}

const Cif_Item* Cif_Block::item(std::string_view wanted) const {
  const std::string low = rt::lower(wanted);
  for (const Cif_Item& i : items)
    if (i.name == low) return &i;
  return nullptr;
}

const Cif_Loop* Cif_Block::loop(std::string_view wanted, int32_t& column) const {
  const std::string low = rt::lower(wanted);
  for (const Cif_Loop& l : loops)
    for (size_t c = 0; c < l.names.size(); ++c)
      if (l.names[c] == low) {
        column = static_cast<int32_t>(c);
        return &l;
      }
  column = -1;
  return nullptr;
}

int32_t Cif_Loop::column(std::string_view wanted) const {
  const std::string low = rt::lower(wanted);
  for (size_t c = 0; c < names.size(); ++c)
    if (names[c] == low) return static_cast<int32_t>(c);
  return -1;
}

bool Cif_Loop::complete(std::string& error) const {
  const size_t n = names.size();
  if (n == 0) {
    error = " => A loop without data names (line " + std::to_string(line) + ")";
    return false;
  }
  if (values.empty()) {
    error = " => The loop of " + names[0] + " holds no values (line " + std::to_string(line) + ")";
    return false;
  }
  if (values.size() % n == 0) return true;
  // Rows are mostly one per line: the first row that runs over a line end
  // begins on the short line; else the loop was cut at its end.
  int32_t where = values.back().line;
  for (size_t r = 0; r + n <= values.size(); r += n)
    if (values[r].line != values[r + n - 1].line) {
      where = values[r].line;
      break;
    }
  error = " => A row of the loop of " + names[0] + " has fewer values than its " + std::to_string(n) +
          " data names (line " + std::to_string(where) + ")";
  return false;
}

// The operator texts of the operator loop or item, each with its line.
// A loop of one column may hold an operator written with blanks and no
// quotes on its line ("x, y, -z + 1/2"): its bare values make it. It may as
// well hold several bare operators on one line, each one value
// ("+x,+y,+z +z,+x,+y"). An operator is whole once it has its two commas
// and does not end in one; a bare value that follows on its line starts the
// next operator when it holds a comma of its own (not in front), and is
// the rest of the last term when it holds none ("+ 1/2").
bool Cif_Operator_Texts(const Cif_Block& block, std::vector<Cif_Value>& out, std::string& error) {
  out.clear();
  auto commas = [](const std::string& s) { return std::count(s.begin(), s.end(), ','); };
  for (const char* name : {"_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz"}) {
    int32_t col = -1;
    if (const Cif_Loop* loop = block.loop(name, col)) {
      if (!loop->complete(error)) return false;
      if (loop->names.size() == 1) {
        for (const Cif_Value& v : loop->values) {
          const bool sameLine = !out.empty() && !v.quoted && !out.back().quoted && out.back().line == v.line;
          const bool whole = sameLine && commas(out.back().text) >= 2 && out.back().text.back() != ',';
          const bool starts = commas(v.text) > 0 && v.text.front() != ',';
          if (sameLine && !(whole && starts)) out.back().text += " " + v.text;
          else out.push_back(v);
        }
      } else {
        for (size_t r = 0; r < loop->rows(); ++r) out.push_back(loop->at(r, col));
      }
      return true;
    }
    if (const Cif_Item* item = block.item(name)) {
      if (!item->missing && !(!item->value.quoted && (item->value.text == "?" || item->value.text == "."))) out.push_back({item->value.quoted ? item->value.text : item->value.text + item->rest, item->value.line, true});
      return true;
    }
  }
  return true;
}

bool Cif_Number(std::string_view word, float& value, float& sigma) {
  value = sigma = 0.0f;
  const std::string s = rt::trim(std::string(word));
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const bool whole = digits(s, i);
  int decimals = 0;
  if (i < s.size() && s[i] == '.') {
    const size_t point = ++i;
    digits(s, i);
    decimals = static_cast<int>(i - point);
  }
  if (!whole && decimals == 0) return false;
  int exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const size_t e0 = j;
    if (!digits(s, j) || j - e0 > 3) return false;
    exponent = std::atoi(s.substr(i + 1, j - i - 1).c_str());
    i = j;
  }
  const double v = std::strtod(s.substr(0, i).c_str(), nullptr);
  double e = 0.0;
  if (i < s.size() && s[i] == '(') {
    size_t j = i + 1;
    const size_t d0 = j;
    if (!digits(s, j) || j >= s.size() || s[j] != ')') return false;
    e = std::strtod(s.substr(d0, j - d0).c_str(), nullptr) * std::pow(10.0, exponent - decimals);
    i = j + 1;
  }
  if (i != s.size() || !std::isfinite(v)) return false;
  value = static_cast<float>(v);
  sigma = static_cast<float>(e);
  return std::isfinite(value);
}

std::string Element_Of_Label(std::string_view label) {
  // Water written as a residue name (Wat1, WAT2) is oxygen, not tungsten.
  if (label.size() >= 3 && rt::lower(std::string(label.substr(0, 3))) == "wat") return "O";
  std::string letters;
  for (const char c : label) {
    if (!std::isalpha(static_cast<unsigned char>(c)) || letters.size() == 2) break;
    letters += c;
  }
  if (letters.empty()) return std::string();
  std::string one(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letters[0]))));
  if (letters.size() == 2) {
    const std::string two = one + static_cast<char>(std::tolower(static_cast<unsigned char>(letters[1])));
    // A second letter that makes no element belongs to the label (OW3, O1a).
    if (Atomic_Number_Of(two) > 0) return two;
  }
  return one;
}

void Set_File_Not_Read(const std::string& name) {
  std::error_code ec;
  if (!std::filesystem::exists(name, ec)) Set_IO_Formats_Error("The file " + name + " does not exist");
  else Set_IO_Formats_Error("The file " + name + " contains nothing");
}

}  // namespace zorl::io_detail
