// Small helpers shared by the structure-file readers of this folder (not
// part of the module's interface): the species of a type symbol or label and
// a number with its standard deviation.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/formats/zorl_io_formats.h"
#include "crystlib/math/zorl_array_views.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
struct CELL_TYPE;
struct ATOM_LIST_TYPE;
struct JOB_INFO_TYPE;
}  // namespace zorl

namespace zorl::io_detail {

// 8 pi^2 in single precision: B = 8 pi^2 U.
inline constexpr float Eight_Pi2 = 78.95683f;

// Whether six cell parameters (a b c alpha beta gamma, from `v`) make a cell:
// positive lengths, angles strictly between 0 and 180 degrees, and a volume
// that a 4-byte real holds (a length of 1e30 cubed is beyond it; a cell line
// swapped with its codes line gives angles of 0).
template <class Values>
bool Cell_Stands(const Values& v) {
  double product = 1.0;
  for (int k = 0; k < 3; ++k) {
    if (!(v[k] > 0.0f) || !(v[k + 3] > 0.0f && v[k + 3] < 180.0f)) return false;
    product *= static_cast<double>(v[k]);
  }
  return product < 3.0e38;
}

// The chemical symbol of a type symbol or a label: its first letter upper
// case and, unless it is a digit or a sign, its second letter lower case
// (FE3+ gives Fe, O2- gives O, Ca1 gives Ca).
inline std::string chemical_symbol(std::string_view word) {
  std::string s;
  if (word.empty()) return s;
  s += static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
  if (word.size() > 1 && std::string_view("1234567890+-").find(word[1]) == std::string_view::npos)
    s += static_cast<char>(std::tolower(static_cast<unsigned char>(word[1])));
  return s;
}

// The first number of a word and its deviation (0.1234(5): 0.1234, 0.0005);
// 0 and 0 when it cannot be read.
inline void number_sigma(const std::string& word, float& value, float& sigma) {
  std::array<float, 1> v{}, s{};
  int32_t n = 0;
  Get_Numbers_Sigma(word, v, s, n);
  value = v[0];
  sigma = s[0];
}

// fN.D: fixed point right-aligned in w columns, w asterisks when it does not fit.
inline std::string fixed(double v, int w, int d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", w, d, v);
  const std::string s = buf;
  return s.size() > static_cast<size_t>(w) ? std::string(static_cast<size_t>(w), '*') : s;
}
// iN: right-aligned in w columns, w asterisks when it does not fit.
inline std::string integer(long v, int w) {
  const std::string s = std::to_string(v);
  if (s.size() > static_cast<size_t>(w)) return std::string(static_cast<size_t>(w), '*');
  return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

// The words of a data line of a CIF loop (at most Loop_Words, each of
// Loop_Word_Length characters as read, then trimmed); count is how many the
// line holds. False for a line without words.
inline constexpr int Loop_Words = 15;
inline constexpr int Loop_Word_Length = 20;
inline bool split_loop_line(const std::string& line, std::array<std::string, Loop_Words>& words, int32_t& count) {
  words.fill(std::string(Loop_Word_Length, ' '));
  Split_Words(line, words, count);
  for (auto& w : words) w = rt::trim(w);
  return count > 0;
}

// A value of a CIF data block: its text (without quotes), the line it
// begins on and whether it was quoted or a text field (then it is never a
// data name, a number's "?" or a keyword).
struct Cif_Value {
  std::string text;
  int32_t line = 0;
  bool quoted = false;
};
// A data name with its value; missing when none follows; rest holds the
// further values of the value's line (a symbol written with blanks).
struct Cif_Item {
  std::string name;  // lower case
  Cif_Value value;
  std::string rest;
  bool missing = false;
};
// A loop: its data names (lower case) and its values, row after row.
struct Cif_Loop {
  std::vector<std::string> names;
  std::vector<Cif_Value> values;
  int32_t line = 0;  // of "loop_"
  int32_t column(std::string_view name) const;  // 0-based, -1 when absent
  size_t rows() const { return names.empty() ? 0 : values.size() / names.size(); }
  const Cif_Value& at(size_t row, int32_t column) const {
    return values[row * names.size() + static_cast<size_t>(column)];
  }
  // Every row whole; else false with the message naming the line.
  bool complete(std::string& error) const;
};
struct Cif_Block {
  std::vector<Cif_Item> items;
  std::vector<Cif_Loop> loops;
  // Values that follow no data name (a name or "loop_" damaged): the
  // syntax allows none.
  std::vector<Cif_Value> strays;
  const Cif_Item* item(std::string_view name) const;
  const Cif_Loop* loop(std::string_view name, int32_t& column) const;
};
// The items and loops of lines first..last (a data_ line first opens the
// block, the next one ends it). False with the message on a quote or text
// field that does not close.
bool Parse_Cif_Block(Vector_View<const std::string> lines, int32_t first, int32_t last, Cif_Block& block, std::string& error);

// The operators of a block's _symmetry_equiv_pos_as_xyz or
// _space_group_symop_operation_xyz (a loop or one item), quoted or bare;
// false with the message when their loop has a short row.
bool Cif_Operator_Texts(const Cif_Block& block, std::vector<Cif_Value>& out, std::string& error);

// A CIF number with an optional deviation in parentheses (0.1234(5): 0.1234
// and 0.0005; 1.2e-3(4): 0.0012 and 0.0004). False for anything else: "?",
// ".", a decimal comma, letters, a text with blanks.
bool Cif_Number(std::string_view word, float& value, float& sigma);

// The element a site label names by its leading letters: two when they make
// an element (Ca1a: Ca), else one (O(1), OW3: O); blank without a letter.
std::string Element_Of_Label(std::string_view label);

// The error of a file that gave no lines: it does not exist, or it is empty.
void Set_File_Not_Read(const std::string& name);

// A left-adjusted control-file line that is blank or a comment ("!" first).
bool Comment_Or_Blank(const std::string& adjusted);

// The number of phases a control file announces: in a multi-pattern file (a
// data line holding "NPATT ") the first number of the line after "!Nph" (when
// that line holds more than one number), otherwise the third number of the
// first data line from line 2 on with more than three numbers; 0 when none.
int32_t Pcr_Announced_Phases(Vector_View<const std::string> lines, int32_t* at = nullptr);

// The block of phase `phase` of CFL text: from its "phase_" line to the next
// one (the whole text without such lines). A phase outside 1..20 or more
// than 21 "phase_" lines set the error state and give false.
bool Cfl_Phase_Block(Vector_View<const std::string> lines, int32_t nlines, int32_t phase, int32_t& first,
                     int32_t& last);

// CFL text as its readers take it: tabs are blanks, a byte-order mark
// before the first line and a carriage return at a line's end are no text,
// every line is left-adjusted (its length kept).
std::vector<std::string> Cfl_Plain_Lines(Vector_View<const std::string> lines, int32_t nlines);
// Where a CFL block's cell, space-group symbol and first GEN or SYMM line
// stand (0 when absent).
struct Cfl_Key_Lines {
  int32_t cell = 0;
  int32_t symbol = 0;
  int32_t operators = 0;
};
// Every line of plain CFL lines first..last that a structure reader takes
// is checked whole: no control byte, a keyword of plain letters, the cell's
// six numbers, an atom's label, species, three to seven numbers and three
// moment components, an anisotropic line's six numbers, operators as GEN
// and SYMM lines write them. False with the message naming the line.
bool Cfl_Lines_Sound(Vector_View<const std::string> lines, int32_t first, int32_t last, Cfl_Key_Lines& at);
// " (line N)", and " (no <what> line in lines a to b)" for a part a block lacks.
std::string Cfl_Line_Ref(int32_t line);
std::string Cfl_Not_In_Lines(std::string_view what, int32_t first, int32_t last);

// The lines of a structure file cut or padded to `length`: those of `list`
// when it holds lines, else the file's (then also stored in `list`, when
// given, at 256 characters). An empty or missing file: "The file <name>
// contains nothing" and false.
bool Structure_File_Lines(std::string_view file_name, FILE_LIST_TYPE* list, int length,
                          std::vector<std::string>& lines);

// An atom given twice (a line or a block repeated) refused at the line of its
// second appearance.
void Refuse_Atom_Given_Twice(Vector_View<const std::string> lines, const ATOM_LIST_TYPE& atoms);

// The structure of `lines` by the reader the format names (its first three
// characters, lower-cased: "cif", "pcr", "shx", anything else or none CFL);
// true when the CFL reader ran.
bool Read_Structure_Lines(std::optional<std::string_view> format, Vector_View<const std::string> lines,
                          CELL_TYPE& cell, SPACE_GROUP_TYPE& group, ATOM_LIST_TYPE& atoms,
                          std::optional<std::string_view> frame, std::optional<int32_t> phase, JOB_INFO_TYPE* job);

// After a CIF, SHELX or CFL read that failed, the message names the file first
// (" => <file>: <message>"; the file's own name when the path leaves the
// message no room).
void Name_The_File(std::string_view file_name, std::optional<std::string_view> format);

// Opens a written file afresh (replacing an earlier one): a unit that still
// holds it is closed first, then the preferred unit, or a free one when the
// preferred unit is busy, is opened for writing. Returns the unit.
inline int32_t open_replaced(const std::string& name, int32_t preferred) {
  int32_t unit = rt::unit_of_file(name);
  if (unit > 0) rt::close(unit);
  else unit = rt::is_open(preferred) ? rt::free_unit() : preferred;
  rt::open(unit, {.file = name, .status = rt::Status::Replace, .position = rt::Position::Rewind,
                  .action = rt::Action::Write});
  return unit;
}

}  // namespace zorl::io_detail
