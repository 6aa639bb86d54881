// The structure-file reader: the file's lines (or a file list already
// filled) handed to the reader of the format the caller names, and the
// reader of CFL text (phase blocks, cell, space group from a symbol or from
// SYMM / GEN lines, atoms with their multiplicities, default occupancies and
// anisotropic values turned into betas).
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "crystlib/formats/io_formats_internal.h"
#include "crystlib/formats/zorl_io_formats_cfl.h"
#include "crystlib/formats/zorl_io_formats_cif.h"
#include "crystlib/formats/zorl_io_formats_shelx.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"

namespace zorl {
namespace {

constexpr int Working_Line_Length = 180;
// Entries of the phase table: the text holds at most 20 phases.
constexpr int32_t Phase_Table_Entries = 21;
constexpr int32_t Max_Operator_Texts = 192;

std::string lower_adjusted(const std::string& line) { return rt::lower(rt::adjustl(line)); }

// The operator texts of the block's GEN (preferred) or SYMM lines, lower case.
// `at` holds the line of each text.
bool operator_lines(Text_Lines lines, int32_t first, int32_t last, std::vector<std::string>& texts,
                    std::vector<int32_t>& at, bool& generators) {
  std::vector<std::string> gen, symm;
  std::vector<int32_t> gen_at, symm_at;
  for (int32_t i = first; i <= last; ++i) {
    const std::string l = lower_adjusted(lines(i));
    if (l.rfind("gen", 0) == 0) {
      gen.push_back(rt::fit(rt::adjustl(l.substr(std::min<size_t>(4, l.size()))), 40));
      gen_at.push_back(i);
    } else if (l.rfind("symm", 0) == 0) {
      symm.push_back(rt::fit(rt::adjustl(l.substr(std::min<size_t>(5, l.size()))), 40));
      symm_at.push_back(i);
    }
  }
  generators = !gen.empty();
  texts = generators ? gen : symm;
  at = generators ? gen_at : symm_at;
  return !texts.empty();
}

// The SYMM lines list the group's operators each once: an operator given
// twice would stand twice in the group (a group of three operators, every
// occupancy 2/3). The line of the second, 0 when none repeats.
int32_t repeated_operator(const SPACE_GROUP_TYPE& group, const std::vector<int32_t>& at) {
  const int32_t n = std::min(group.Multiplicity, static_cast<int32_t>(at.size()));
  for (int32_t k = 2; k <= n; ++k)
    for (int32_t j = 1; j < k; ++j)
      if (Equal_Sym_Op(group.Ops(j), group.Ops(k))) return at[static_cast<size_t>(k - 1)];
  return 0;
}

std::string line_ref(int32_t line) { return " (line " + std::to_string(line) + ")"; }
// A part the block lacks: where it was sought.
std::string not_in_lines(std::string_view what, int32_t first, int32_t last) {
  return " (no " + std::string(what) + " line in lines " + std::to_string(first) + " to " + std::to_string(last) + ")";
}

// The text as the reader takes it: a tab is a blank, a byte-order mark
// before the first line and a carriage return at a line's end are no text,
// every line is left-adjusted (an indented ATOM line is an atom line), and
// on the group's line a plus sign before a number goes, as it always did:
// the symbol's reader takes none ("P +21 21 21" reads as P 21 21 21).
std::vector<std::string> plain_lines(Text_Lines lines, int32_t nlines) {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(std::max(nlines, 0)));
  for (int32_t i = 1; i <= nlines; ++i) {
    std::string l(lines(i));
    if (i == 1 && l.rfind("\xEF\xBB\xBF", 0) == 0) l.erase(0, 3);
    std::replace(l.begin(), l.end(), '\t', ' ');
    const size_t length = l.size();
    const size_t end = l.find_last_not_of(' ');
    if (end != std::string::npos && l[end] == '\r') l[end] = ' ';
    l = rt::adjustl(l);
    const std::string key = rt::lower(l.substr(0, 6));
    if (key.rfind("spgr", 0) == 0 || key == "spaceg" || key.rfind("shub", 0) == 0 || key.rfind("subg", 0) == 0)
      l = Without_Plus_Signs(l);
    out.push_back(rt::fit(l, static_cast<int>(length)));
  }
  return out;
}

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> w;
  for (size_t p = text.find_first_not_of(' '); p != std::string::npos; p = text.find_first_not_of(' ', p)) {
    const size_t q = std::min(text.find(' ', p), text.size());
    w.push_back(text.substr(p, q - p));
    p = q;
  }
  return w;
}

// A number as a CFL line writes it: a sign, digits with at most one point,
// an exponent, and a deviation in parentheses (1.20(4)), finite in single
// precision. A decimal comma, a letter or a second point is no number.
bool cfl_number(std::string_view w) {
  size_t p = 0;
  if (p < w.size() && (w[p] == '+' || w[p] == '-')) ++p;
  size_t digits = 0;
  bool point = false;
  for (; p < w.size(); ++p) {
    if (std::isdigit(static_cast<unsigned char>(w[p]))) ++digits;
    else if (w[p] == '.' && !point) point = true;
    else break;
  }
  if (digits == 0) return false;
  const size_t mantissa_end = p;
  size_t exponent_end = p;
  if (p < w.size() && std::string_view("eEdD").find(w[p]) != std::string_view::npos) {
    size_t q = p + 1;
    if (q < w.size() && (w[q] == '+' || w[q] == '-')) ++q;
    const size_t from = q;
    while (q < w.size() && std::isdigit(static_cast<unsigned char>(w[q]))) ++q;
    if (q == from) return false;
    exponent_end = p = q;
  }
  if (p < w.size() && w[p] == '(') {
    size_t q = p + 1;
    while (q < w.size() && std::isdigit(static_cast<unsigned char>(w[q]))) ++q;
    if (q == p + 1 || q >= w.size() || w[q] != ')') return false;
    p = q + 1;
  }
  if (p != w.size()) return false;
  // The value must stand in a 4-byte real (an exponent beyond it is damage).
  std::string text(w.substr(0, exponent_end));
  for (size_t k = mantissa_end; k < exponent_end; ++k)
    if (text[k] == 'd' || text[k] == 'D') text[k] = 'e';
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data() + (text[0] == '+' ? 1 : 0), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value) &&
         std::fabs(value) <= std::numeric_limits<float>::max();
}

// A byte of a line no text program writes into a CFL line (below the blank,
// or DEL); 0 when none.
int control_byte(const std::string& line) {
  for (const char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return u;
  }
  return -1;
}
bool plain_ascii(std::string_view w) {
  return std::all_of(w.begin(), w.end(), [](char c) { return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F; });
}
// A species as an atom line names it: the letters of an element or of a
// form factor (MFE3), then nothing, one or two digits, or a charge of one
// digit and its sign either way round (Fe3+, NA+1, O2-).
bool cfl_species(std::string_view w) {
  size_t p = 0;
  while (p < w.size() && std::isalpha(static_cast<unsigned char>(w[p]))) ++p;
  if (p == 0 || p > 4) return false;
  const std::string_view rest = w.substr(p);
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  const auto sign = [](char c) { return c == '+' || c == '-'; };
  switch (rest.size()) {
    case 0: return true;
    case 1: return digit(rest[0]);
    case 2: return (digit(rest[0]) && (digit(rest[1]) || sign(rest[1]))) || (sign(rest[0]) && digit(rest[1]));
    default: return false;
  }
}

// An operator as GEN and SYMM lines write it: three components (a fourth,
// +1 or -1, for time reversal), each a sum of terms x, y, z, a number, a
// fraction, or a number times x, y or z, every term after the first with
// its sign. Blanks may stand between terms, never inside a number.
bool cfl_operator(std::string_view text) {
  std::string t;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] != ' ') {
      t += text[k];
      continue;
    }
    const size_t before = text.find_last_not_of(' ', k), after = text.find_first_not_of(' ', k);
    const auto numeric = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '/'; };
    if (before != std::string_view::npos && after != std::string_view::npos && numeric(text[before]) &&
        numeric(text[after]))
      return false;
  }
  std::vector<std::string> parts(1);
  for (const char c : t) {
    if (c == ',') parts.emplace_back();
    else parts.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (parts.size() == 4 && (parts[3] == "+1" || parts[3] == "-1" || parts[3] == "1")) parts.pop_back();
  if (parts.size() != 3) return false;
  for (const std::string& c : parts) {
    size_t p = 0;
    bool first = true;
    if (c.empty()) return false;
    while (p < c.size()) {
      if (c[p] == '+' || c[p] == '-') ++p;
      else if (!first) return false;
      first = false;
      const size_t from = p;
      while (p < c.size() && std::isdigit(static_cast<unsigned char>(c[p]))) ++p;
      bool number = p > from;
      if (number && p < c.size() && (c[p] == '/' || c[p] == '.')) {
        const size_t mark = ++p;
        while (p < c.size() && std::isdigit(static_cast<unsigned char>(c[p]))) ++p;
        if (p == mark) return false;
      }
      if (p < c.size() && (c[p] == 'x' || c[p] == 'y' || c[p] == 'z')) ++p, number = true;
      if (!number) return false;
    }
  }
  return true;
}

bool keyword_is(const std::string& word, std::string_view key) { return rt::lower(word).rfind(key, 0) == 0; }

using Cfl_Lines = io_detail::Cfl_Key_Lines;

// Every line of lines first..last that this reader takes is checked whole,
// so that damage is refused at its line instead of read as another
// structure: no control byte anywhere, a keyword of plain letters, the
// cell's six numbers, each atom's label, species and three to seven
// numbers (and three moment components), an anisotropic line's six.
bool sound_lines(Text_Lines lines, int32_t first, int32_t last, Cfl_Lines& at) {
  std::string label;  // of the atom line before, for its anisotropic line
  bool after_atom = false;
  for (int32_t i = first; i <= last; ++i) {
    const std::string& l = lines(i);
    const bool was_atom = after_atom;
    after_atom = false;
    if (const int c = control_byte(l); c >= 0) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(c));
      Set_IO_Formats_Error(" The line holds the control byte " + std::string(hex) + line_ref(i));
      return false;
    }
    const std::string text = rt::trim(l);
    if (text.empty() || text[0] == '!') continue;
    std::vector<std::string> w = words_of(text);
    if (!plain_ascii(w[0])) {
      Set_IO_Formats_Error(" The line begins with no keyword" + line_ref(i));
      return false;
    }
    const auto all_numbers = [&](size_t from, size_t to) {
      for (size_t k = from; k < to; ++k)
        if (!cfl_number(w[k])) return false;
      return true;
    };
    if (keyword_is(w[0], "cell")) {
      if (at.cell == 0) at.cell = i;
      std::array<float, 6> v{};
      for (size_t k = 1; k < w.size() && k <= 6; ++k) v[k - 1] = std::strtof(w[k].c_str(), nullptr);
      if (w.size() != 7 || !all_numbers(1, 7) || !io_detail::Cell_Stands(v)) {
        Set_IO_Formats_Error(" Bad Cell Parameters..." + line_ref(i));
        return false;
      }
    } else if (keyword_is(w[0], "spgr") || keyword_is(w[0], "spaceg") || keyword_is(w[0], "shub")) {
      if (at.symbol == 0) at.symbol = i;
      if (!std::all_of(w.begin(), w.end(), plain_ascii)) {
        Set_IO_Formats_Error(" Problems reading the Space Group symbol/number" + line_ref(i));
        return false;
      }
    } else if (keyword_is(w[0], "gen") || keyword_is(w[0], "symm")) {
      if (at.operators == 0) at.operators = i;
      if (w.size() < 2 || !cfl_operator(rt::trim(text.substr(w[0].size())))) {
        Set_IO_Formats_Error(" The operator line holds no operator" + line_ref(i));
        return false;
      }
    } else if (keyword_is(w[0], "atom")) {
      std::string body = text;
      std::vector<std::string> moment;
      if (const size_t h = body.find('#'); h != std::string::npos) body.erase(h);
      const size_t m = body.find("Moment:");
      if (m != std::string::npos) {
        moment = words_of(body.substr(m + 7));
        body.erase(m);
      }
      w = words_of(body);
      label = rt::fit(w.size() > 1 ? w[1] : std::string(), 20);
      const std::string atom = "atom:" + label + line_ref(i);
      if (w.size() < 3 || !plain_ascii(w[1]) || !cfl_species(w[2])) {
        Set_IO_Formats_Error("Error reading parameters of atom:" + label + line_ref(i));
        return false;
      }
      if (!all_numbers(3, w.size()) || w.size() > 10) {
        Set_IO_Formats_Error("Error reading parameters of " + atom);
        return false;
      }
      if (w.size() < 6) {
        Set_IO_Formats_Error("Error reading Coordinates of " + atom);
        return false;
      }
      if (m != std::string::npos && (moment.size() != 3 || !std::all_of(moment.begin(), moment.end(), cfl_number))) {
        Set_IO_Formats_Error("Error reading magnetic moment components of " + atom);
        return false;
      }
      after_atom = true;
    } else if (keyword_is(w[0], "u_ij") || keyword_is(w[0], "b_ij") || keyword_is(w[0], "beta")) {
      // (the anisotropic values belong to the atom line just before: after
      // any other line they would be lost without a word)
      if (!was_atom) {
        Set_IO_Formats_Error(" The anisotropic line follows no atom line" + line_ref(i));
        return false;
      }
      if (w.size() != 7 || !all_numbers(1, 7)) {
        Set_IO_Formats_Error("  Error reading the anisotropic thermal parameters of atom:" + label + line_ref(i));
        return false;
      }
    }
  }
  return true;
}

}  // namespace

namespace io_detail {

std::vector<std::string> Cfl_Plain_Lines(Text_Lines lines, int32_t nlines) { return plain_lines(lines, nlines); }
bool Cfl_Lines_Sound(Text_Lines lines, int32_t first, int32_t last, Cfl_Key_Lines& at) {
  return sound_lines(lines, first, last, at);
}
std::string Cfl_Line_Ref(int32_t line) { return line_ref(line); }
std::string Cfl_Not_In_Lines(std::string_view what, int32_t first, int32_t last) {
  return not_in_lines(what, first, last);
}

bool Cfl_Phase_Block(Vector_View<const std::string> lines, int32_t nlines, int32_t phase, int32_t& first,
                     int32_t& last) {
  if (phase < 1 || phase >= Phase_Table_Entries) {
    Set_IO_Formats_Error(" The phase number " + std::to_string(phase) + " is outside 1 to 20");
    return false;
  }
  std::array<int32_t, Phase_Table_Entries> table;
  table.fill(nlines);
  table[0] = 1;
  int32_t found = 0;
  for (int32_t i = 1; i <= nlines; ++i) {
    if (lower_adjusted(lines(i)).rfind("phase_", 0) != 0) continue;
    if (found == Phase_Table_Entries) {
      Set_IO_Formats_Error(" More than 20 phase_ lines in the structure text" + line_ref(i));
      return false;
    }
    table[static_cast<size_t>(found++)] = i;
  }
  first = table[static_cast<size_t>(phase - 1)];
  last = table[static_cast<size_t>(phase)];
  return true;
}

bool Structure_File_Lines(std::string_view file_name, FILE_LIST_TYPE* list, int length,
                          std::vector<std::string>& lines) {
  lines.clear();
  if (list && list->Nlines > 0) {
    for (int32_t i = 1; i <= list->Nlines; ++i) lines.push_back(rt::fit(list->Line(i), length));
    return true;
  }
  const std::string name = rt::trim(file_name);
  int32_t n = 0;
  Count_File_Lines(name, n);
  if (n == 0) {
    Set_File_Not_Read(name);
    return false;
  }
  lines.assign(static_cast<size_t>(n), std::string(static_cast<size_t>(length), ' '));
  Read_File_Lines(name, n, lines);
  if (list) {
    list->reset();
    list->Line.allocate(n);
    for (int32_t i = 1; i <= n; ++i) list->Line(i) = rt::fit(lines[static_cast<size_t>(i - 1)], File_List_Line_Length);
    list->Nlines = n;
  }
  return true;
}

}  // namespace io_detail

void Read_Cfl_Structure(Text_Lines text, int32_t nlines, CELL_TYPE& cell, SPACE_GROUP_TYPE& group,
                        ATOM_LIST_TYPE& atoms, std::optional<std::string_view> frame, std::optional<int32_t> phase,
                        JOB_INFO_TYPE* job) {
  if (job) job->reset();
  Remove_Atom_List(atoms);
  group = SPACE_GROUP_TYPE();
  nlines = std::min(nlines, text.size());
  const std::vector<std::string> plain = plain_lines(text, nlines);
  const Text_Lines lines(plain);
  int32_t first = 0, last = 0;
  if (!io_detail::Cfl_Phase_Block(lines, nlines, phase.value_or(1), first, last)) return;
  Cfl_Lines at;
  if (!sound_lines(lines, first, last, at)) return;

  if (job) Read_Job_Info(lines, first, last, *job);
  // The cell and the symbol are read from their own lines: a keyword inside
  // another line (a title that says "cell") is none.
  if (at.cell == 0) return Set_IO_Formats_Error(" Bad Cell Parameters..." + not_in_lines("CELL", first, last));
  if (frame) {
    Read_Cfl_Cell_Metrics(lines, at.cell, at.cell, cell, *frame);
  } else {
    Read_Cfl_Cell_Sigma(lines, at.cell, at.cell, cell);
  }
  if (IO_Formats_Error) return Set_IO_Formats_Error(rt::trim(IO_Formats_Error_Text) + line_ref(at.cell));

  std::string symbol(20, ' ');
  if (at.symbol > 0) Read_Cfl_Space_Group(lines, at.symbol, at.symbol, symbol);
  else Set_IO_Formats_Error(" Problems reading the Space Group symbol/number");
  int32_t group_line = at.symbol;
  if (!IO_Formats_Error) {
    Set_SpaceGroup(symbol, group);
  } else {
    std::vector<std::string> texts;
    std::vector<int32_t> text_lines;
    bool generators = false;
    if (!operator_lines(lines, first, last, texts, text_lines, generators)) {
      if (at.symbol == 0)
        Set_IO_Formats_Error(" Problems reading the Space Group symbol/number" + not_in_lines("SPGR, GEN or SYMM", first, last));
      else Set_IO_Formats_Error(rt::trim(IO_Formats_Error_Text) + line_ref(at.symbol));
      return;
    }
    if (static_cast<int32_t>(texts.size()) > Max_Operator_Texts) {
      Set_IO_Formats_Error(" More than 192 operator lines in the structure text" + line_ref(at.operators));
      return;
    }
    Set_SpaceGroup(" ", group, &texts, static_cast<int32_t>(texts.size()), generators ? "gen" : "fix");
    group_line = at.operators;
    // The group stands: a block with operator lines and no atom is read
    // without error.
    Reset_IO_Formats_Error();
    if (const int32_t again = generators ? 0 : repeated_operator(group, text_lines); again > 0)
      return Set_IO_Formats_Error(" The operator of the SYMM line repeats an earlier one" + line_ref(again));
  }
  // Multiplicities and default occupancies need a group.
  if (group.Multiplicity < 1) {
    Set_IO_Formats_Error(" The space group of the structure" + line_ref(group_line) + " could not be built: " +
                         rt::trim(Symmetry_Error_Message));
    return;
  }

  int32_t n = 0;
  for (int32_t i = first; i <= last; ++i)
    if (lower_adjusted(lines(i)).rfind("atom", 0) == 0) ++n;
  if (n == 0) return;
  Allocate_Atom_List(n, atoms);
  Read_Atom_With_Aniso(lines, first, last, atoms);
  if (IO_Formats_Error) return;
  const float general = static_cast<float>(group.Multiplicity);
  for (int32_t k = 1; k <= atoms.Num_Atoms; ++k) {
    ATOM_TYPE& a = atoms.Atoms(k);
    a.Mult = Position_Multiplicity(a.X, group);
    if (a.Occ < 1.0e-5f) a.Occ = static_cast<float>(a.Mult) / general;
    if (rt::trim(a.Displacement_Type) == "aniso") {
      const std::string type = rt::trim(a.U_Type);
      if (type == "u_ij") a.U = Beta_From_U(a.U, cell);
      else if (type == "b_ij") a.U = B_To_Beta(a.U, cell);
      a.U_Type = "beta";
    }
  }
}

void Read_Structure_File(std::string_view file_name, CELL_TYPE& cell, SPACE_GROUP_TYPE& group, ATOM_LIST_TYPE& atoms,
                         std::optional<std::string_view> format, std::optional<int32_t> phase, JOB_INFO_TYPE* job,
                         FILE_LIST_TYPE* list, std::optional<std::string_view> frame) {
  if (job) job->reset();
  Remove_Atom_List(atoms);
  group = SPACE_GROUP_TYPE();
  Reset_IO_Formats_Error();
  std::vector<std::string> lines;
  if (!io_detail::Structure_File_Lines(file_name, list, Working_Line_Length, lines)) return;
  io_detail::Read_Structure_Lines(format, lines, cell, group, atoms, frame, phase, job);
  io_detail::Name_The_File(file_name, format);
}

namespace io_detail {

// An atom given twice (the same label at the same place: a line or a block
// repeated) would stand twice in the structure, so it is refused at the line
// of its second appearance, the second line whose first word, or second
// after an ATOM keyword, is its label.
void Refuse_Atom_Given_Twice(Vector_View<const std::string> lines, const ATOM_LIST_TYPE& atoms) {
  for (int32_t k = 2; k <= atoms.Num_Atoms; ++k)
    for (int32_t j = 1; j < k; ++j) {
      const ATOM_TYPE &a = atoms.Atoms(j), &b = atoms.Atoms(k);
      if (rt::trim(a.Label) != rt::trim(b.Label) || !(a.X(1) == b.X(1) && a.X(2) == b.X(2) && a.X(3) == b.X(3))) continue;
      const std::string label = rt::trim(a.Label);
      int32_t seen = 0, at = 0;
      for (int32_t i = 1; i <= lines.size() && at == 0; ++i) {
        const std::vector<std::string> w = words_of(rt::adjustl(lines(i)));
        const bool holds = !w.empty() && (w[0] == label || (w.size() > 1 && rt::lower(w[0]) == "atom" && w[1] == label));
        if (holds && ++seen == 2) at = i;
      }
      Set_IO_Formats_Error(" The atom " + label + " is given twice" + (at > 0 ? line_ref(at) : std::string()));
      return;
    }
}

bool Read_Structure_Lines(std::optional<std::string_view> format, Vector_View<const std::string> lines,
                          CELL_TYPE& cell, SPACE_GROUP_TYPE& group, ATOM_LIST_TYPE& atoms,
                          std::optional<std::string_view> frame, std::optional<int32_t> phase, JOB_INFO_TYPE* job) {
  const std::string kind = rt::lower(rt::fit(format.value_or("   "), 3));
  const int32_t n = lines.size();
  const bool cfl = kind != "cif" && kind != "pcr" && kind != "shx";
  if (kind == "cif") Read_Cif_Structure(lines, n, cell, group, atoms, frame, phase);
  else if (kind == "pcr") Read_Pcr_Phase(lines, n, cell, group, atoms, frame, phase);
  else if (kind == "shx") Read_Shelx_Structure(lines, n, cell, group, atoms, frame);
  else Read_Cfl_Structure(lines, n, cell, group, atoms, frame, phase, job);
  if (!IO_Formats_Error) Refuse_Atom_Given_Twice(lines, atoms);
  return cfl;
}

void Name_The_File(std::string_view file_name, std::optional<std::string_view> format) {
  const std::string kind = rt::lower(rt::fit(format.value_or("   "), 3));
  if (!IO_Formats_Error) return;
  std::string text = rt::trim(rt::adjustl(IO_Formats_Error_Text));
  if (text.rfind("=>", 0) == 0) text = rt::trim(rt::adjustl(text.substr(2)));
  const std::string name = rt::trim(file_name);
  Set_IO_Formats_Error(" => " + name + ": " + text);
}

}  // namespace io_detail

}  // namespace zorl
