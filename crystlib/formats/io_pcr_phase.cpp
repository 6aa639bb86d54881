// The phase blocks of an engine control file read as a crystal structure:
// the phase located by its "Data for PHASE" mark, the cell after its
// "alpha ... gamma" heading, the "<--Space" symbol, the "!Nat" count and the
// atom lines under the "!Atom ... Typ" heading, with the betas two lines
// below an atom of displacement kind 2. The marks are matched as the engine's
// control-file writer issues them (case-sensitive).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/formats/io_formats_internal.h"
#include "crystlib/formats/zorl_io_formats_cfl.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"

namespace zorl {
namespace {

constexpr int Pcr_Line_Length = 180;
// The phase table: entry k is the name line of phase k, so a phase p reads
// entries p and p + 1 and at most 20 phases can be read.
constexpr int32_t Phase_Table_Entries = 21;
// Numbers held from one line. One more place than that is given to the
// number reader, so a line holding more is seen and refused instead of cut.
constexpr int32_t Max_Line_Numbers = 30;

const char* const No_Phase_Text = " No Phase information was found in this PCR file. Please, check it! ";


// The data of a line: the text before a "#" that stands at the second
// position or later, and before a word that begins with "<" (the engine
// ends some number lines with a note: "<- Homogeneous magnetic moment").
std::string before_remark(const std::string& adjusted) {
  const size_t hash = adjusted.find('#');
  std::string text = hash != std::string::npos && hash >= 1 ? adjusted.substr(0, hash) : adjusted;
  for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1))
    if (at > 0 && text[at - 1] == ' ') return text.substr(0, at);
  return text;
}

struct Line_Numbers {
  std::array<float, Max_Line_Numbers + 1> reals{};
  std::array<int32_t, Max_Line_Numbers + 1> integers{};
  int32_t count = 0;
};

// The numbers of text; false (with the module error set) when the text holds
// more than the buffers take.
bool read_numbers(const std::string& text, int32_t line_number, Line_Numbers& numbers) {
  GETNUM(text, numbers.reals, numbers.integers, numbers.count);
  if (numbers.count <= Max_Line_Numbers) return true;
  Set_IO_Formats_Error(" => More than 30 numbers on line " + std::to_string(line_number) + " of the PCR file");
  return false;
}

bool is_number(const std::string& word) {
  std::array<float, 1> real{};
  std::array<int32_t, 1> integer{};
  int32_t count = 0;
  GETNUM(word, real, integer, count);
  return count == 1;
}

// " (line N)": where a refusal names its line.
std::string at_line(int32_t line) { return " (line " + std::to_string(line) + ")"; }

// Why the blank-separated words of text are not all plain numbers (sign,
// digits with one point at most, an exponent) within their type: a letter,
// a decimal comma or a control byte inside a number would end the number
// reader's word and leave a shorter value than the file holds, and a value
// beyond a 4-byte real, or a whole number beyond a 4-byte integer, would be
// stored as another. Blank when they are.
std::string number_fault(const std::string& text) {
  size_t at = 0;
  while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    size_t k = at, digits = 0, points = 0;
    if (text[k] == '+' || text[k] == '-') ++k;
    for (; k < end && (std::isdigit(static_cast<unsigned char>(text[k])) || text[k] == '.'); ++k)
      text[k] == '.' ? ++points : ++digits;
    if (digits == 0 || points > 1) return "that is no number";
    const bool whole = points == 0 && k == end;
    if (k < end && (text[k] == 'e' || text[k] == 'E' || text[k] == 'd' || text[k] == 'D')) {
      ++k;
      if (k < end && (text[k] == '+' || text[k] == '-')) ++k;
      const size_t first = k;
      while (k < end && std::isdigit(static_cast<unsigned char>(text[k]))) ++k;
      if (k == first) return "that is no number";
    }
    if (k != end) return "that is no number";
    std::string word = text.substr(at, end - at);
    std::replace_if(word.begin(), word.end(), [](char c) { return c == 'd' || c == 'D'; }, 'e');
    const double value = std::strtod(word.c_str(), nullptr);
    if (!std::isfinite(value) || std::fabs(value) > (whole ? 2147483647.0 : std::numeric_limits<float>::max()))
      return "beyond its type";
    at = end;
  }
  return std::string();
}

bool plain_numbers(const std::string& text) { return number_fault(text).empty(); }

int32_t words_in(const std::string& text) {
  int32_t n = 0;
  for (size_t at = 0; (at = text.find_first_not_of(' ', at)) != std::string::npos; at = text.find(' ', at)) ++n;
  return n;
}

// First line of first..last holding both marks (as written, or left-adjusted).
int32_t find_line(Text_Lines lines, int32_t first, int32_t last, const char* a, const char* b, bool adjusted) {
  for (int32_t i = first; i <= last; ++i) {
    const std::string l = adjusted ? rt::adjustl(lines(i)) : lines(i);
    if (l.find(a) != std::string::npos && (b == nullptr || l.find(b) != std::string::npos)) return i;
  }
  return 0;
}

// First line of first..last that is neither blank nor a comment; 0 when none.
int32_t next_data_line(Text_Lines lines, int32_t first, int32_t last) {
  for (int32_t i = first; i <= last; ++i)
    if (!io_detail::Comment_Or_Blank(rt::adjustl(lines(i)))) return i;
  return 0;
}

// Step 8: the six cell parameters after the heading; true when the cell
// stands or nothing was there to read (`found` tells which).
bool read_cell(Text_Lines lines, int32_t first, int32_t last, CELL_TYPE& cell,
               std::optional<std::string_view> frame, bool& found) {
  found = false;
  const int32_t heading = find_line(lines, first, last, "alpha", "gamma", false);
  if (heading == 0) return true;
  const int32_t i = next_data_line(lines, heading + 1, last);
  if (i == 0) return true;
  Line_Numbers v;
  const std::string values = before_remark(rt::adjustl(lines(i)));
  if (!read_numbers(values, i, v)) return false;
  if (v.count != 6 || !plain_numbers(values) || !io_detail::Cell_Stands(v.reals)) {
    Set_IO_Formats_Error(" => Problems reading Cell Parameters on PCR file" + at_line(i));
    return false;
  }
  Cell_Metrics_Setup({v.reals[0], v.reals[1], v.reals[2]}, {v.reals[3], v.reals[4], v.reals[5]}, cell, frame);
  found = true;
  return true;
}

// Step 9: the group of the first "<--Space" data line, if any.
bool read_space_group(Text_Lines lines, int32_t first, int32_t last, SPACE_GROUP_TYPE& group) {
  for (int32_t i = first; i <= last; ++i) {
    const std::string l = lines(i);
    if (io_detail::Comment_Or_Blank(rt::adjustl(l))) continue;
    const size_t mark = l.find("<--Space");
    if (mark == std::string::npos) continue;
    const std::string symbol = rt::fit(rt::adjustl(l.substr(0, mark)), 20);
    if (rt::len_trim(symbol) == 0) {
      Set_IO_Formats_Error(" => Problems reading Space group on PCR file" + at_line(i));
      return false;
    }
    // A byte outside ASCII is no part of a symbol (a damaged letter would
    // otherwise build another group or none).
    if (std::any_of(symbol.begin(), symbol.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
      Set_IO_Formats_Error(" => Problems reading Space group on PCR file" + at_line(i));
      return false;
    }
    Set_SpaceGroup(symbol, group);
    // Atoms' multiplicities need a group: a symbol that builds none is
    // refused at its line.
    if (group.Multiplicity < 1) {
      Set_IO_Formats_Error(" => The space group of the PCR phase" + at_line(i) + " could not be built: " +
                           rt::trim(Symmetry_Error_Message));
      return false;
    }
    return true;
  }
  return true;
}

// Step 10: the count, the first word of the line after "!Nat", read whole
// (a count cut to its first five characters would read 2147483650 as 21474
// atoms); -1 (with the module error set) when the line is refused, 0 when
// the block holds no "!Nat" line. `count_line` is the "!Nat" line, or the
// count's line when there is one.
int32_t announced_atoms(Text_Lines lines, int32_t first, int32_t last, int32_t& count_line) {
  count_line = 0;
  for (int32_t i = first; i <= last; ++i) {
    if (rt::adjustl(lines(i)).compare(0, 4, "!Nat") != 0) continue;
    count_line = i;
    const int32_t data = next_data_line(lines, i + 1, last);
    if (data == 0) {
      Set_IO_Formats_Error(" => The phase's \"!Nat\" heading has no count line after it" + at_line(i));
      return -1;
    }
    count_line = data;
    // (a count that is no number is refused: read as none, the phase would
    // stand without its atoms)
    const std::string head = before_remark(rt::adjustl(lines(data)));
    if (const std::string fault = number_fault(head); !fault.empty()) {
      Set_IO_Formats_Error(" => The phase's atom count line of the PCR file holds a value " + fault + at_line(data));
      return -1;
    }
    Line_Numbers v;
    if (!read_numbers(head, data, v)) return -1;
    const std::string count = rt::trim(head.substr(0, head.find(' ')));
    if (v.count == 0 || v.integers[0] < 0 || count.find_first_not_of("+0123456789") != std::string::npos) {
      Set_IO_Formats_Error(" => The phase's atom count line of the PCR file gives no count of atoms" + at_line(data));
      return -1;
    }
    return v.integers[0];
  }
  return 0;
}

// The layout of the atom lines as their heading names it: one number for
// each column title after "Typ" up to the "/Codes" note ("Spc/Fftype" is one
// column). The engine writes each layout with its own heading (9 columns for
// the plain and the rigid-group atoms, 8 for superspace ones, 9 or 10 for
// magnetic ones, 9 for the combined nuclear and magnetic atoms of Jbt 10,
// whose "Mag Vek" stand before x), so a number dropped, doubled or split in
// an atom line leaves a count the heading does not give. A heading of fewer
// than five columns names no layout: any line of five numbers or more is
// then an atom, x its first number and the displacement kind its eighth.
struct Atom_Layout {
  int32_t columns = 0;  // 0: no layout known
  int32_t x = 0;        // where x stands among the numbers (from 0)
  int32_t kind = 7;     // where N_t stands; -1 when the layout has none
  bool combined = false;    // nuclear and magnetic (Mag Vek before x)
  bool superspace = false;  // Max_Qcoeff before x
};

Atom_Layout atom_layout(const std::string& heading) {
  std::istringstream words(heading);
  std::string word;
  while (words >> word && word != "Typ") {
  }
  std::vector<std::string> titles;
  while (words >> word && word[0] != '/') titles.push_back(rt::lower(word));
  Atom_Layout layout;
  // (x is found in a heading too short to name a layout: one cut short
  // still says where the coordinates stand)
  const auto x = std::find(titles.begin(), titles.end(), "x");
  if (x != titles.end()) layout.x = static_cast<int32_t>(x - titles.begin());
  if (titles.size() < 5) return layout;
  layout.columns = static_cast<int32_t>(titles.size());
  layout.kind = -1;
  for (size_t k = 0; k < titles.size(); ++k)
    if (titles[k] == "n_t" || titles[k] == "n_type") layout.kind = static_cast<int32_t>(k);
  layout.combined = layout.x >= 2 && titles[0] == "mag" && titles[1] == "vek";
  layout.superspace = titles[0] == "max_qcoeff";
  if (layout.x + 5 > layout.columns) layout.x = 0;
  return layout;
}

// The lines of numbers (each with its codes line) that follow an atom's
// codes line for its displacement kind, -1 when the reader does not tell
// (form factors, superspace, rigid groups): in the nuclear layout the betas
// for kinds 2 and 3; in the combined one the moment for 1 and 3 and the
// betas for 2 and 3.
int32_t further_lines(const Atom_Layout& layout, int32_t kind) {
  if (layout.columns == 0 || layout.kind < 0 || layout.superspace) return -1;
  if (layout.combined) {
    if (kind == 0 || kind == 1 || kind == 2) return kind == 0 ? 0 : 1;
    return kind == 3 ? 2 : -1;
  }
  if (kind == 0 || kind == 1) return 0;
  return kind == 2 || kind == 3 ? 1 : -1;
}

// Step 14: the atom lines after the heading; false when a line is refused.
// Each atom line is followed by its codes line, then by the pairs of lines
// its displacement kind gives; a line in the place of another is refused
// at its line.
bool read_atoms(Text_Lines lines, int32_t nlines, int32_t heading, int32_t last, int32_t count_line, bool ends_at_name,
                const SPACE_GROUP_TYPE& group, ATOM_LIST_TYPE& atoms) {
  const Atom_Layout layout = atom_layout(lines(heading));
  const int32_t nat = atoms.Num_Atoms;
  int32_t k = 0;
  bool skip_next = false;
  int32_t skipped_after = 0;  // the line whose codes line comes next
  int32_t further = 0;        // lines of numbers still allowed before the next atom (-1: any)
  for (int32_t i = heading + 1; i <= last; ++i) {
    std::string l = rt::adjustl(lines(i));
    if (io_detail::Comment_Or_Blank(l)) continue;
    l = before_remark(l);
    if (skip_next) {  // the codes line of the line before
      skip_next = false;
      if (!(ends_at_name && i == last) && !plain_numbers(l)) {
        Set_IO_Formats_Error(" => The codes line of line " + std::to_string(skipped_after) + " holds a value " +
                             number_fault(l) + at_line(i));
        return false;
      }
      continue;
    }
    std::string label(Pcr_Line_Length, ' '), type(Pcr_Line_Length, ' ');
    Cut_First_Word(l, nullptr, &label);
    Cut_First_Word(l, nullptr, &type);
    Line_Numbers v;
    if (!read_numbers(l, i, v)) return false;
    skip_next = true;
    skipped_after = i;
    // An atom's numbers are plain numbers: a letter or a decimal comma in
    // one would end it there (and the line pass for no atom) or move the
    // rest into other places.
    if (!is_number(label) && words_in(l) >= 5 && !plain_numbers(l)) {
      Set_IO_Formats_Error(" => The line of atom " + rt::trim(label) + " holds a value " + number_fault(l) + at_line(i));
      return false;
    }
    // Fewer than five numbers: no atom (an anisotropic line, for one). Nor is
    // a line that begins with a number: the further parameters of a
    // rigid-body atom (written between its codes line and the next atom)
    // hold enough numbers to pass for one. The label is stored only for an
    // atom, so atoms not met keep their defaults.
    // A first word ending in ":" names the parameters of the atom before
    // (a superspace atom's "Mcos-Msin-1:" line holds as many numbers as an
    // atom line); a second word that is a number follows the kind of a
    // form-factor object ("ylmp  3 ..."): an atom's second word is its
    // species.
    const std::string name = rt::trim(label);
    if (is_number(label)) {
      // A line of numbers after an atom whose kind gives none more (a codes
      // line given twice) would pass the next atom line over as its codes.
      if (further == 0 && !(ends_at_name && i == last)) {
        Set_IO_Formats_Error(" => A line of numbers stands where the line of atom " + std::to_string(k + 1) + " of " +
                             std::to_string(nat) + " is expected" + at_line(i));
        return false;
      }
      if (further > 0) --further;
      continue;
    }
    if ((!name.empty() && name.back() == ':') || is_number(type)) continue;
    // In a known layout a line with a label holds the heading's numbers: a
    // line cut short, or a number dropped, would otherwise pass for no atom
    // and the next atom take its place. (The next phase's name line, which
    // ends the block, is the user's text.)
    if (layout.columns > 0 && v.count != layout.columns && !(ends_at_name && i == last)) {
      Set_IO_Formats_Error(" => The line of atom " + name + " holds " + std::to_string(v.count) +
                           " numbers where its heading names " + std::to_string(layout.columns) + at_line(i));
      return false;
    }
    if (v.count < 5) continue;
    const auto number = [&](int32_t at) { return v.reals[static_cast<size_t>(layout.x + at)]; };
    const int32_t kind = layout.kind >= 0 && layout.kind < v.count ? v.integers[static_cast<size_t>(layout.kind)] : -1;
    ATOM_TYPE& a = atoms.Atoms(++k);
    a.Label = rt::fit(rt::trim(label), Atom_Label_Length);
    a.Chem_Symbol = rt::fit(io_detail::chemical_symbol(rt::trim(type)), Atom_Chem_Symbol_Length);
    a.X = {number(0), number(1), number(2)};
    a.Mult = Position_Multiplicity(a.X, group);
    a.Biso = number(3);
    a.Occ = number(4);
    a.Displacement_Type = "isotr";
    a.U_Type = "beta";
    further = further_lines(layout, kind);
    // The betas stand two lines below the atom line (four in the combined
    // layout when the moment comes first).
    const int32_t betas_at = kind == 2 && !layout.superspace ? i + 2 : kind == 3 && layout.combined ? i + 4 : 0;
    if (betas_at > 0) {
      if (betas_at > nlines) {
        Set_IO_Formats_Error(" => The anisotropic line of atom " + rt::trim(label) +
                             " lies beyond the end of the PCR file");
        return false;
      }
      Line_Numbers b;
      const std::string betas = before_remark(rt::adjustl(lines(betas_at)));
      if (!read_numbers(betas, betas_at, b)) return false;
      if (const std::string fault = number_fault(betas); !fault.empty()) {
        Set_IO_Formats_Error(" => The anisotropic line of atom " + rt::trim(label) + " holds a beta " + fault +
                             at_line(betas_at));
        return false;
      }
      a.Displacement_Type = "aniso";
      for (int32_t j = 1; j <= 6; ++j) a.U(j) = b.reals[static_cast<size_t>(j - 1)];  // 0 where missing
    }
    if (k == nat) break;
  }
  if (k < nat) {
    Set_IO_Formats_Error(" => The phase announces " + std::to_string(nat) + " atoms at line " +
                         std::to_string(count_line) + "; its lines up to line " + std::to_string(last) + " hold " +
                         std::to_string(k));
    return false;
  }
  return true;
}

}  // namespace

void Read_Pcr_Phase(Text_Lines lines, int32_t nlines, CELL_TYPE& cell, SPACE_GROUP_TYPE& group,
                    ATOM_LIST_TYPE& atoms, std::optional<std::string_view> frame, std::optional<int32_t> phase) {
  Remove_Atom_List(atoms);
  group = SPACE_GROUP_TYPE();
  nlines = std::clamp(nlines, 0, lines.size());
  if (nlines == 0) return Set_IO_Formats_Error(No_Phase_Text);
  const int32_t p = phase.value_or(1);
  if (p < 1 || p >= Phase_Table_Entries)
    return Set_IO_Formats_Error(" => The phase number " + std::to_string(p) + " is outside 1 to 20");

  // Every mark is looked for in the lines cut to the working length.
  std::vector<std::string> cut(static_cast<size_t>(nlines));
  // (a tab stands for a blank; a CR ending a line and a byte-order mark
  // before the first are no text)
  for (int32_t i = 1; i <= nlines; ++i) {
    std::string l = lines(i);
    if (i == 1 && l.rfind("\xEF\xBB\xBF", 0) == 0) l.erase(0, 3);
    const size_t end = l.find_last_not_of(' ');
    if (end != std::string::npos && l[end] == '\r') l.erase(end);
    std::replace(l.begin(), l.end(), '\t', ' ');
    // The engine writes no control byte: one is damage, wherever it stands.
    const auto control = std::find_if(l.begin(), l.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    if (control != l.end()) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(*control)));
      return Set_IO_Formats_Error(std::string(" => The line holds the control byte ") + hex + at_line(i));
    }
    cut[static_cast<size_t>(i - 1)] = rt::fit(l, Pcr_Line_Length);
  }
  const Text_Lines text(cut);
  int32_t count_at = 0;  // the line that announces the phases
  const int32_t nphases = io_detail::Pcr_Announced_Phases(text, &count_at);
  if (nphases <= 0) return Set_IO_Formats_Error(No_Phase_Text);
  if (nphases > Phase_Table_Entries)
    return Set_IO_Formats_Error(" => The PCR file announces " + std::to_string(nphases) +
                                " phases: at most 21 phase blocks can be located");

  // Phase table: entry k is the name line of phase k.
  std::array<int32_t, Phase_Table_Entries> table;
  table.fill(nlines);
  table[0] = 1;
  int32_t located = 0;
  bool seeking_name = false;
  for (int32_t i = 1; i <= nlines && located < nphases; ++i) {
    const std::string l = text(i);
    if (!seeking_name) {
      seeking_name = l.find("Data for PHASE") != std::string::npos;
      continue;
    }
    if (rt::adjustl(l)[0] == '!') continue;  // an empty line is a name line
    table[static_cast<size_t>(located++)] = i;
    seeking_name = false;
  }
  if (located < nphases)
    return Set_IO_Formats_Error(" Locating Phases failed in this PCR. Please, check it! (" + std::to_string(nphases) +
                                " phases announced at line " + std::to_string(count_at) + ", " + std::to_string(located) +
                                " found up to line " + std::to_string(nlines) + ")");

  const int32_t first = table[static_cast<size_t>(p - 1)], last = table[static_cast<size_t>(p)];
  // The engine writes the lines of a phase in ASCII: a line that begins
  // with another byte is a damaged mark, label or number (the phase's name
  // line and the next phase's, the user's own text, are free).
  for (int32_t i = first + 1, end = p < located ? last - 1 : last; i <= end; ++i) {
    const std::string l = rt::adjustl(text(i));
    if (!l.empty() && static_cast<unsigned char>(l[0]) >= 0x80)
      return Set_IO_Formats_Error(" => The line begins with a byte outside ASCII" + at_line(i));
  }
  bool has_cell = false;
  if (!read_cell(text, first, last, cell, frame, has_cell)) return;
  if (!read_space_group(text, first, last, group)) return;

  int32_t count_line = 0;
  const int32_t nat = announced_atoms(text, first, last, count_line);
  if (nat < 0) return;  // the count line refused
  // A phase holding none of its parts, or atoms without a cell, is a file
  // cut inside the phase (the engine writes every part of a phase): it is
  // refused where its lines end rather than read with a cell of zeros.
  const bool has_group = find_line(text, first, last, "<--Space", nullptr, false) > 0;
  if (count_line == 0 && !has_cell && !has_group)
    return Set_IO_Formats_Error(" => The phase holds no cell, space group or atom count" + at_line(last));
  if (nat == 0) return;
  // Every atom takes two lines at least (its line and its codes line).
  if (nat > (last - count_line) / 2)
    return Set_IO_Formats_Error(" => The phase announces " + std::to_string(nat) + " atoms at line " +
                                std::to_string(count_line) + ", more than its lines up to line " + std::to_string(last) +
                                " can hold");
  int32_t status = 0;
  Allocate_Atom_List(nat, atoms, &status);
  if (status != 0)
    return Set_IO_Formats_Error(" => No room for the " + std::to_string(nat) + " atoms of the PCR phase");
  const int32_t heading = find_line(text, first, last, "!Atom", "Typ", true);
  if (heading == 0 || heading == last)
    return Set_IO_Formats_Error(" => The phase announces " + std::to_string(nat) +
                                " atoms and holds no atom lines" + at_line(last));
  if (!read_atoms(text, nlines, heading, last, count_line, p < located, group, atoms)) return;
  if (!has_cell) return Set_IO_Formats_Error(" => The phase's atoms stand without its cell" + at_line(last));
}

}  // namespace zorl
