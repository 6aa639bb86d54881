// The CIF structure reader: the data blocks of a CIF, the cell, the space
// group (H-M symbol, Hall symbol or the operator list as generators) and the
// atoms of the atom-site and anisotropic loops, with site multiplicities,
// occupancies relative to the general position and U values turned into
// betas.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats_cif.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "crystlib/formats/io_formats_internal.h"
#include "runtime/text.h"

namespace zorl {
namespace {

using namespace io_detail;

// Data blocks counted in one file (the table holds one entry more).
constexpr int32_t Block_Table_Entries = 250;
constexpr int32_t Max_Operator_Texts = 192;
constexpr int Operator_Text_Length = 60;
constexpr int Symbol_Length = 20;

std::string lower_adjusted(const std::string& line) { return rt::lower(rt::adjustl(line)); }

// First character of a left-adjusted line; blank for an empty one.
char lead(const std::string& line) { return line.empty() ? ' ' : line[0]; }

// A loop header: each line (left-adjusted) that begins with one of `names`
// (case kept) is the next column; those of the first `used` names record
// their position. Lines that begin with one of `counted` are columns too.
// Returns the first line after the header.
int32_t scan_header(Text_Lines lines, int32_t first, int32_t last, const std::vector<std::string_view>& names,
                    const std::vector<std::string_view>& counted, std::vector<int32_t>& column) {
  column.assign(names.size(), 0);
  int32_t n = 0, i = first;
  for (; i <= last; ++i) {
    const std::string line = rt::adjustl(lines(i));
    const auto starts = [&](std::string_view name) { return line.compare(0, name.size(), name) == 0; };
    const auto hit = std::find_if(names.begin(), names.end(), starts);
    if (hit != names.end()) {
      ++n;
      column[static_cast<size_t>(hit - names.begin())] = n;
    } else if (std::any_of(counted.begin(), counted.end(), starts)) {
      ++n;
    } else {
      break;
    }
  }
  return i;
}

// Word `position` of a split line; blank when the line has no such word.
const std::string& word_at(const std::array<std::string, Loop_Words>& words, int32_t count, int32_t position) {
  static const std::string blank;
  return position >= 1 && position <= count ? words[static_cast<size_t>(position - 1)] : blank;
}

// Operators equal when their translations agree modulo whole cells.
SYM_OPER_TYPE reduced(SYM_OPER_TYPE op) {
  for (int i = 1; i <= 3; ++i) {
    float& t = op.Translation(i);
    t -= std::floor(t);
    if (t > 1.0f - 1.0e-4f) t = 0.0f;
  }
  return op;
}

// The operators of texts, translations within the cell, each once; false
// when a text is no operator.
bool parse_operators(const std::vector<std::string>& texts, std::vector<SYM_OPER_TYPE>& ops) {
  const auto symmetry_state = Symmetry_State;
  Reset_Symmetry_Error();
  ops.clear();
  bool ok = true;
  for (const std::string& text : texts) {
    SYM_OPER_TYPE op;
    Read_Symmetry_Op(text, 1, op.Rotation, &op.Translation);
    if (Symmetry_Error) {
      ok = false;
      break;
    }
    op = reduced(op);
    if (std::none_of(ops.begin(), ops.end(), [&](const SYM_OPER_TYPE& o) { return Equal_Sym_Op(o, op); }))
      ops.push_back(op);
  }
  Symmetry_State = symmetry_state;
  return ok;
}

// The group holds exactly the operators of the list (centrings included).
bool same_operators(const SPACE_GROUP_TYPE& group, const std::vector<SYM_OPER_TYPE>& list) {
  if (group.Multiplicity != static_cast<int32_t>(list.size()) || !group.Ops.allocated()) return false;
  const auto in_list = [&](const SYM_OPER_TYPE& op) {
    return std::any_of(list.begin(), list.end(), [&](const SYM_OPER_TYPE& o) { return Equal_Sym_Op(o, op); });
  };
  // Ops holds every operator, the centred ones included.
  for (int32_t k = 1; k <= std::min(group.Multiplicity, static_cast<int32_t>(group.Ops.size())); ++k)
    if (!in_list(reduced(group.Ops(k)))) return false;
  return true;
}

// The group of a CIF operator list, as generators (each operator that those
// before it do not generate), or else as the whole list when the generator
// reader cannot hold the group (it fails on the 192 operators of F d -3 m).
void group_from_operators(const std::vector<std::string>& texts, SPACE_GROUP_TYPE& group) {
  std::vector<std::string> generators;
  std::vector<SYM_OPER_TYPE> closure(1), ops;
  for (int i = 1; i <= 3; ++i) closure[0].Rotation(i, i) = 1;
  const auto holds = [&](const SYM_OPER_TYPE& op) {
    return std::any_of(closure.begin(), closure.end(), [&](const SYM_OPER_TYPE& g) { return Equal_Sym_Op(g, op); });
  };
  // Closures beyond this size come from texts that form no space group.
  constexpr size_t Largest_Group = 4 * Max_Operator_Texts;
  for (const std::string& text : texts) {
    if (!parse_operators({text}, ops)) {
      generators.push_back(text);  // the symmetry module reports it
      continue;
    }
    if (holds(ops[0])) continue;
    generators.push_back(text);
    std::vector<SYM_OPER_TYPE> fresh{ops[0]};
    closure.push_back(ops[0]);
    while (!fresh.empty() && closure.size() < Largest_Group) {
      const SYM_OPER_TYPE x = fresh.back();
      fresh.pop_back();
      for (size_t k = 0; k < closure.size() && closure.size() < Largest_Group; ++k)
        for (const SYM_OPER_TYPE& p : {Product_Sym_Op(x, closure[k]), Product_Sym_Op(closure[k], x)}) {
          const SYM_OPER_TYPE r = reduced(p);
          if (holds(r)) continue;
          closure.push_back(r);
          fresh.push_back(r);
        }
    }
  }
  if (generators.empty()) generators.push_back("x,y,z");
  Set_SpaceGroup(" ", group, &generators, static_cast<int32_t>(generators.size()), "GEN");
  if (group.Multiplicity > 0) return;
  Reset_Symmetry_Error();
  group = SPACE_GROUP_TYPE();
  Set_SpaceGroup(" ", group, &texts, static_cast<int32_t>(texts.size()), "FIX");
}

// The group of a symbol; when the file also lists its operators and the
// symbol's usual setting is not theirs (a bare "F d 3 m" in origin choice 1),
// the setting whose operators they are, else the group of the operators.
void group_from_symbol(const std::string& symbol, const std::vector<std::string>& texts, SPACE_GROUP_TYPE& group) {
  Set_SpaceGroup(symbol, group);
  std::vector<SYM_OPER_TYPE> list;
  if (texts.empty() || !parse_operators(texts, list) || same_operators(group, list)) return;
  const auto symmetry_state = Symmetry_State;
  // The settings of the group's number (an old symbol such as "F d 3 m"
  // takes no suffix of its own).
  for (const char* suffix : {":1", ":2", ":H", ":R"}) {
    if (group.Number < 1) break;
    SPACE_GROUP_TYPE other;
    Set_SpaceGroup(std::to_string(group.Number) + suffix, other);
    if (same_operators(other, list)) {
      Symmetry_State = symmetry_state;
      group = std::move(other);
      return;
    }
  }
  SPACE_GROUP_TYPE other;
  Reset_Symmetry_Error();
  group_from_operators(texts, other);
  if (same_operators(other, list)) group = std::move(other);
  else Symmetry_State = symmetry_state;
}

}  // namespace

void Get_Cif_Atoms(Text_Lines lines, int32_t& first, int32_t last, int32_t& count, ATOM_LIST_TYPE& atoms) {
  Remove_Atom_List(atoms);
  count = 0;
  last = std::min(last, lines.size());
  first = std::max(first, 1);
  const int32_t block_first = first;
  std::vector<ATOM_TYPE> work;
  std::string text(File_List_Line_Length, ' ');

  // The atom-site loop: its header begins on the line after "loop_".
  Read_Key_Values(lines, first, last, "_atom_site_label", text);
  for (int32_t i = std::min(first, last); i >= block_first; --i)
    if (rt::trim(rt::adjustl(lines(i))) == "loop_") {
      first = i + 1;
      break;
    }
  enum { Label, Type, X, Y, Z, Occ, Uiso, Biso };
  std::vector<int32_t> col;
  int32_t i = scan_header(lines, first, last,
                          {"_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
                           "_atom_site_fract_z", "_atom_site_occupancy", "_atom_site_U_iso_or_equiv",
                           "_atom_site_B_iso_or_equiv"},
                          {"_atom_site_", "_oxford_atom_site_"}, col);
  if (col[X] == 0 || col[Y] == 0 || col[Z] == 0) {
    Set_IO_Formats_Error(" Error reading atoms");
    return;
  }
  const int32_t required = static_cast<int32_t>(std::count_if(col.begin(), col.end(), [](int32_t c) { return c > 0; }));
  std::array<std::string, Loop_Words> words;
  int32_t nw = 0;
  for (; i <= last; ++i) {
    const std::string line = rt::adjustl(lines(i));
    const char c = lead(line);
    if (c == '#' || c == '?') continue;
    if (c == ' ' || c == '_' || line.rfind("loop_", 0) == 0) break;
    split_loop_line(line, words, nw);
    if (nw < required) break;
    ATOM_TYPE& a = work.emplace_back();
    const auto word = [&](int32_t c) -> const std::string& { return word_at(words, nw, col[static_cast<size_t>(c)]); };
    a.Label = rt::fit(word(Label), Atom_Label_Length);
    if (col[Type] > 0) {
      a.Form_Symbol = rt::fit(word(Type), Atom_Form_Symbol_Length);
      a.Chem_Symbol = rt::fit(chemical_symbol(word(Type)), Atom_Chem_Symbol_Length);
    } else {
      a.Chem_Symbol = rt::fit(chemical_symbol(word(Label)), Atom_Chem_Symbol_Length);
      a.Form_Symbol = rt::fit(a.Chem_Symbol, Atom_Form_Symbol_Length);
    }
    for (int k = 1; k <= 3; ++k) number_sigma(word(X + k - 1), a.X(k), a.X_Sigma(k));
    if (col[Occ] > 0) {
      number_sigma(word(Occ), a.Occ, a.Occ_Sigma);
    } else {
      a.Occ = 1.0f;
      a.Occ_Sigma = 0.0f;
    }
    float v = 0.0f, s = 0.0f;
    if (col[Uiso] > 0) {
      number_sigma(word(Uiso), v, s);
      a.Ueq = v;
      a.Biso = Eight_Pi2 * v;
      a.Biso_Sigma = Eight_Pi2 * s;
    } else if (col[Biso] > 0) {
      number_sigma(word(Biso), v, s);
      a.Biso = v;
      a.Biso_Sigma = s;
      a.Ueq = v / Eight_Pi2;
    } else {
      a.Ueq = a.Biso = a.Biso_Sigma = 0.0f;
    }
    a.U_Type = "u_ij";
  }
  int32_t furthest = std::min(i, last);

  // The anisotropic loop: U values given to the first atom of the label
  // that is not yet anisotropic.
  first = block_first;
  // Without the name, the scan stops at once on the block's first line.
  Read_Key_Values(lines, first, last, "_atom_site_aniso_", text);
  {
    enum { ALabel, AType, U11, U22, U33, U12, U13, U23 };
    i = scan_header(lines, first, last,
                    {"_atom_site_aniso_label", "_atom_site_aniso_type_symbol", "_atom_site_aniso_U_11",
                     "_atom_site_aniso_U_22", "_atom_site_aniso_U_33", "_atom_site_aniso_U_12",
                     "_atom_site_aniso_U_13", "_atom_site_aniso_U_23"},
                    {"_atom_site_aniso"}, col);
    const bool complete =
        col[ALabel] > 0 && std::all_of(col.begin() + U11, col.end(), [](int32_t c) { return c > 0; });
    if (complete) {
      const int32_t needed =
          static_cast<int32_t>(std::count_if(col.begin(), col.end(), [](int32_t c) { return c > 0; }));
      for (; i <= last; ++i) {
        const std::string line = rt::adjustl(lines(i));
        const char c = lead(line);
        if (c == '#' || c == '?') continue;
        if (c == ' ') break;
        split_loop_line(line, words, nw);
        if (nw < needed) break;
        const std::string& label = word_at(words, nw, col[ALabel]);
        const auto atom = std::find_if(work.begin(), work.end(), [&](const ATOM_TYPE& a) {
          return rt::trim(a.Displacement_Type) != "aniso" && rt::trim(a.Label) == label;
        });
        if (atom == work.end()) continue;
        for (int k = 1; k <= 6; ++k) number_sigma(word_at(words, nw, col[static_cast<size_t>(U11 + k - 1)]), atom->U(k), atom->U_Sigma(k));
        atom->Displacement_Type = "aniso";
        atom->Biso = 0.0f;
        atom->Biso_Sigma = 0.0f;
      }
      furthest = std::max(furthest, std::min(i, last));
    }
  }
  first = furthest;

  // Occupancies relative to the largest; a block whose occupancies are all
  // zero keeps them (there is nothing to divide by).
  float largest = 0.0f;
  for (const auto& a : work) largest = std::max(largest, a.Occ);
  if (largest > 0.0f)
    for (auto& a : work) a.Occ /= largest;
  const auto full = std::find_if(work.begin(), work.end(), [](const ATOM_TYPE& a) { return std::abs(a.Occ - 1.0f) < 1.0e-4f; });
  if (full != work.end() && full != work.begin()) std::swap(*full, work.front());

  count = static_cast<int32_t>(work.size());
  if (count == 0) return;
  Allocate_Atom_List(count, atoms);
  for (int32_t k = 1; k <= count; ++k) atoms.Atoms(k) = work[static_cast<size_t>(k - 1)];
  atoms.Num_Atoms = count;
}

void Read_Cif_Structure(Text_Lines lines, int32_t nlines, CELL_TYPE& cell, SPACE_GROUP_TYPE& group,
                        ATOM_LIST_TYPE& atoms, std::optional<std::string_view> frame, std::optional<int32_t> phase) {
  group = SPACE_GROUP_TYPE();
  Remove_Atom_List(atoms);
  nlines = std::min(nlines, lines.size());

  // Block table: entry k the "data_" line of block k; unset entries hold the
  // last line. A first data_global block is not a phase.
  std::array<int32_t, Block_Table_Entries + 1> table;
  table.fill(nlines);
  int32_t blocks = 0;
  int32_t start = 0;
  for (int32_t i = 1; i <= nlines && start == 0; ++i) {
    const std::string l = lower_adjusted(lines(i));
    if (l.rfind("data_", 0) == 0 && l.rfind("data_global", 0) != 0) start = i;
  }
  if (start == 0) {
    table[1] = 1;
    blocks = 1;
  } else {
    for (int32_t i = start; i <= nlines; ++i) {
      if (lower_adjusted(lines(i)).rfind("data_", 0) != 0) continue;
      if (++blocks == Block_Table_Entries) return Set_IO_Formats_Error(" => Too many phases in this file ");
      table[static_cast<size_t>(blocks)] = i;
    }
  }
  const int32_t p = phase.value_or(1);
  if (p < 1 || p > blocks)
    return Set_IO_Formats_Error(" => Phase " + std::to_string(p) + " is not in this file (" + std::to_string(blocks) +
                                " data blocks)");
  const int32_t first = table[static_cast<size_t>(p)], last = table[static_cast<size_t>(p + 1)];

  RealVec3 lengths{}, angles{}, length_sigmas{}, angle_sigmas{};
  int32_t f = first;
  Get_Cif_Cell(lines, f, last, lengths, angles, &length_sigmas, &angle_sigmas);
  Cell_Metrics_Setup(lengths, angles, cell, frame.value_or("A"), length_sigmas, angle_sigmas);

  f = first;
  int32_t count = 0;
  Get_Cif_Atoms(lines, f, last, count, atoms);
  if (IO_Formats_Error) return;

  std::string symbol(Symbol_Length, ' ');
  f = first;
  Get_Cif_HM_Symbol(lines, f, last, symbol);
  if (rt::len_trim(symbol) == 0) {
    f = first;
    Get_Cif_Hall_Symbol(lines, f, last, symbol);
  }
  std::vector<std::string> ops(Max_Operator_Texts, std::string(Operator_Text_Length, ' '));
  int32_t nops = 0;
  f = first;
  Get_Cif_Operators(lines, f, last, nops, ops);
  ops.resize(static_cast<size_t>(nops));
  if (rt::len_trim(symbol) > 0) {
    group_from_symbol(symbol, ops, group);
  } else {
    if (nops == 0) return Set_IO_Formats_Error(" => No Space Group/No Symmetry information in this file ");
    group_from_operators(ops, group);
  }

  const float general = static_cast<float>(std::max(group.Multiplicity, 1));
  for (int32_t i = 1; i <= atoms.Num_Atoms; ++i) {
    ATOM_TYPE& a = atoms.Atoms(i);
    a.Mult = Position_Multiplicity(a.X, group);
    a.Occ = static_cast<float>(a.Mult) * a.Occ / general;
    if (a.Occ < 1.0e-5f) a.Occ = static_cast<float>(a.Mult) / general;
    const std::string type = rt::trim(a.Displacement_Type);
    if (type == "isotr") a.Biso = Eight_Pi2 * a.Ueq;
    if (type == "aniso") {
      if (rt::trim(a.U_Type) == "u_ij") a.U = Beta_From_U(a.U, cell);
      else if (rt::trim(a.U_Type) == "b_ij") a.U = B_To_Beta(a.U, cell);
      a.U_Type = "beta";
    }
  }
}

}  // namespace zorl
