// The CIF structure reader: the data blocks of a CIF, the cell, the space
// group (H-M symbol, Hall symbol or the operator list as generators) and the
// atoms of the atom-site and anisotropic loops, with site multiplicities,
// occupancies relative to the general position and U values turned into
// betas.
#include <algorithm>
#include <array>
#include <cctype>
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

std::string lower_adjusted(const std::string& line) { return rt::lower(rt::adjustl(line)); }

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

// The message of a value that is no number.
std::string not_a_number(const Cif_Value& v, std::string_view name) {
  return " => The value '" + v.text + "' of " + std::string(name) + " is not a number (line " +
         std::to_string(v.line) + ")";
}

// "?" and "." written bare: the value is unknown or does not apply.
bool unknown(const Cif_Value& v) { return !v.quoted && (v.text == "?" || v.text == "."); }

// A value the structure needs; false with the error set.
bool needed_number(const Cif_Value& v, std::string_view name, float& value, float& sigma) {
  if (Cif_Number(v.text, value, sigma) && !v.quoted) return true;
  Set_IO_Formats_Error(not_a_number(v, name));
  return false;
}

// A symbol item: its text (a bare one with the rest of its line), blank
// when absent or unknown.
Cif_Value symbol_item(const Cif_Block& block, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const Cif_Item* item = block.item(name);
    if (!item || item->missing || unknown(item->value)) continue;
    Cif_Value v = item->value;
    if (!v.quoted) v.text += item->rest;
    v.text = rt::trim(v.text);
    if (v.text.empty() || v.text == "?" || v.text == ".") continue;
    return v;
  }
  return {};
}

// An operator as a key of its rotation and of its translation in 48ths.
std::array<int32_t, 12> key_of(const SYM_OPER_TYPE& op) {
  std::array<int32_t, 12> k{};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) k[static_cast<size_t>(3 * (i - 1) + j - 1)] = op.Rotation(i, j);
    int32_t t = static_cast<int32_t>(std::lround(48.0 * op.Translation(i))) % 48;
    k[static_cast<size_t>(8 + i)] = t < 0 ? t + 48 : t;
  }
  return k;
}

// Whether the listed operators are closed under products; when not, a and b
// give a product the list does not hold, a the operator in the most such
// products (a damaged operator: its products with the others are missing,
// where those of two sound operators are not).
bool closed(const std::vector<SYM_OPER_TYPE>& ops, size_t& a, size_t& b) {
  std::vector<std::array<int32_t, 12>> keys;
  for (const auto& op : ops) keys.push_back(key_of(op));
  std::sort(keys.begin(), keys.end());
  std::vector<size_t> misses(ops.size(), 0), partner(ops.size(), 0);
  for (size_t i = 0; i < ops.size(); ++i)
    for (size_t j = 0; j < ops.size(); ++j)
      if (!std::binary_search(keys.begin(), keys.end(), key_of(Product_Sym_Op(ops[i], ops[j])))) {
        ++misses[i], ++misses[j];
        partner[i] = j, partner[j] = i;
      }
  a = static_cast<size_t>(std::max_element(misses.begin(), misses.end()) - misses.begin());
  b = partner[a];
  return misses[a] == 0;
}

// The group the file asks for: the symbol's when the listed operators are
// its own or those of another setting of its number, else the group of the
// listed operators (reported in the notice); false with the error set.
bool cif_group(Cif_Value symbol, const Cif_Value& hall, const std::vector<Cif_Value>& listed, SPACE_GROUP_TYPE& group) {
  if (symbol.text.empty()) symbol = hall;
  std::vector<std::string> texts;
  std::vector<int32_t> lines;
  std::vector<SYM_OPER_TYPE> list;
  for (const Cif_Value& v : listed) {
    SYM_OPER_TYPE op;
    Reset_Symmetry_Error();
    Read_Symmetry_Op(v.text, 1, op.Rotation, &op.Translation);
    if (Symmetry_Error) {
      Set_IO_Formats_Error(" => The operator '" + rt::trim(v.text) + "' cannot be read (line " + std::to_string(v.line) +
                           "):" + rt::trim(Symmetry_Error_Message));
      Reset_Symmetry_Error();
      return false;
    }
    op = reduced(op);
    if (std::any_of(list.begin(), list.end(), [&](const SYM_OPER_TYPE& o) { return Equal_Sym_Op(o, op); })) continue;
    list.push_back(op);
    texts.push_back(rt::trim(v.text));
    lines.push_back(v.line);
  }
  size_t a = 0, b = 0;
  const bool is_group = list.empty() || closed(list, a, b);
  const auto not_a_group = [&]() {
    Set_IO_Formats_Error(" => The listed operators form no group: '" + texts[a] + "' times '" + texts[b] +
                         "' is not listed (line " + std::to_string(lines[a]) + ")");
    return false;
  };
  if (symbol.text.empty()) {
    if (list.empty()) {
      Set_IO_Formats_Error(" => No Space Group/No Symmetry information in this file ");
      return false;
    }
    if (!is_group) return not_a_group();
    group_from_operators(texts, group);
  } else {
    Reset_Symmetry_Error();
    Set_SpaceGroup(symbol.text, group);
    bool built = group.Multiplicity > 0 && !Symmetry_Error;
    // An H-M symbol the tables do not know: the file's Hall symbol.
    if (!built && !hall.text.empty() && hall.text != symbol.text) {
      SPACE_GROUP_TYPE other;
      Reset_Symmetry_Error();
      Set_SpaceGroup(hall.text, other);
      if (other.Multiplicity > 0 && !Symmetry_Error) {
        group = std::move(other);
        built = true;
      } else {
        Reset_Symmetry_Error();
        Set_SpaceGroup(symbol.text, group);
      }
    }
    if (list.empty() || (built && same_operators(group, list))) {
      if (built) return true;
      Set_IO_Formats_Error(" => The space group '" + symbol.text + "' cannot be built (line " +
                           std::to_string(symbol.line) + "):" + rt::trim(Symmetry_Error_Message));
      Reset_Symmetry_Error();
      return false;
    }
    // Another setting of the symbol's number (an old symbol such as "F d 3 m"
    // takes no suffix of its own).
    if (built && group.Number > 0)
      for (const char* suffix : {":1", ":2", ":H", ":R"}) {
        SPACE_GROUP_TYPE other;
        Reset_Symmetry_Error();
        Set_SpaceGroup(std::to_string(group.Number) + suffix, other);
        if (!Symmetry_Error && same_operators(other, list)) {
          group = std::move(other);
          return true;
        }
      }
    if (!is_group) {
      // Operators that leave out some of a group the symbol builds (the
      // centring translations, say): the symbol's group holds them all.
      const auto in_group = [&](const SYM_OPER_TYPE& op) {
        for (int32_t k = 1; k <= std::min(group.Multiplicity, static_cast<int32_t>(group.Ops.size())); ++k)
          if (Equal_Sym_Op(reduced(group.Ops(k)), op)) return true;
        return false;
      };
      if (built && std::all_of(list.begin(), list.end(), in_group)) return true;
      return not_a_group();
    }
    SPACE_GROUP_TYPE other;
    Reset_Symmetry_Error();
    group_from_operators(texts, other);
    if (other.Multiplicity > 0)
      IO_Formats_Notice = " The listed operators are not those of '" + symbol.text +
                          "': the group is built from the operators (" + std::to_string(list.size()) +
                          " operators, line " + std::to_string(listed.front().line) + ")";
    group = std::move(other);
  }
  if (group.Multiplicity > 0 && !Symmetry_Error) return true;
  Set_IO_Formats_Error(" => The space group of the listed operators cannot be built (line " +
                       std::to_string(listed.front().line) + "):" + rt::trim(Symmetry_Error_Message));
  Reset_Symmetry_Error();
  return false;
}

// The atoms of a parsed block; false with the error set. furthest is the
// last line the loops reached.
bool block_atoms(const Cif_Block& block, std::vector<ATOM_TYPE>& work, int32_t& furthest) {
  int32_t cx = -1;
  const Cif_Loop* loop = block.loop("_atom_site_fract_x", cx);
  if (!loop || loop->column("_atom_site_fract_y") < 0 || loop->column("_atom_site_fract_z") < 0) {
    Set_IO_Formats_Error(" Error reading atoms");
    return false;
  }
  std::string error;
  if (!loop->complete(error)) {
    Set_IO_Formats_Error(error);
    return false;
  }
  // The label is the key of the atom's rows; the anisotropic rows name it.
  if (loop->column("_atom_site_label") < 0) {
    Set_IO_Formats_Error(" => The atom loop gives no _atom_site_label (line " + std::to_string(loop->line) + ")");
    return false;
  }
  const int32_t label = loop->column("_atom_site_label"), type = loop->column("_atom_site_type_symbol"),
                occ = loop->column("_atom_site_occupancy"), uiso = loop->column("_atom_site_u_iso_or_equiv"),
                biso = loop->column("_atom_site_b_iso_or_equiv");
  static constexpr std::array<const char*, 3> xyz = {"_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z"};
  // Atoms whose isotropic value is unknown: refused unless the anisotropic loop gives theirs.
  std::vector<const Cif_Value*> unknown_u;
  for (size_t r = 0; r < loop->rows(); ++r) {
    ATOM_TYPE& a = work.emplace_back();
    const std::string& name = loop->at(r, label).text;
    a.Label = rt::fit(name, Atom_Label_Length);
    const bool typed = type >= 0 && !unknown(loop->at(r, type));
    // The species comes from the type symbol, else from the label: a text
    // that begins with no letter or holds a byte beyond ASCII names none.
    const Cif_Value& species = typed ? loop->at(r, type) : loop->at(r, label);
    const std::string& s = species.text;
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0])) ||
        std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
      Set_IO_Formats_Error(" => '" + s + "' of " + (typed ? "_atom_site_type_symbol" : "_atom_site_label") +
                           " names no species (line " + std::to_string(species.line) + ")");
      return false;
    }
    if (typed) {
      a.Form_Symbol = rt::fit(s, Atom_Form_Symbol_Length);
      a.Chem_Symbol = rt::fit(chemical_symbol(s), Atom_Chem_Symbol_Length);
    } else {
      a.Chem_Symbol = rt::fit(Element_Of_Label(name), Atom_Chem_Symbol_Length);
      a.Form_Symbol = rt::fit(a.Chem_Symbol, Atom_Form_Symbol_Length);
    }
    for (int k = 1; k <= 3; ++k) {
      const int32_t c = loop->column(xyz[static_cast<size_t>(k - 1)]);
      if (!needed_number(loop->at(r, c), xyz[static_cast<size_t>(k - 1)], a.X(k), a.X_Sigma(k))) return false;
    }
    // A bare "." keeps what it gave before: occupancy 0 (the site's default), no U.
    a.Occ = 1.0f;
    a.Occ_Sigma = 0.0f;
    if (occ >= 0) {
      const Cif_Value& v = loop->at(r, occ);
      if (!v.quoted && v.text == ".") a.Occ = 0.0f;
      else if (!needed_number(v, "_atom_site_occupancy", a.Occ, a.Occ_Sigma)) return false;
    }
    a.Ueq = a.Biso = a.Biso_Sigma = 0.0f;
    const int32_t uc = uiso >= 0 ? uiso : biso;
    unknown_u.push_back(nullptr);
    if (uc >= 0) {
      const Cif_Value& v = loop->at(r, uc);
      const char* item = uiso >= 0 ? "_atom_site_U_iso_or_equiv" : "_atom_site_B_iso_or_equiv";
      float x = 0.0f, s = 0.0f;
      if (!v.quoted && v.text == "?") {
        unknown_u.back() = &v;
      } else if (!(!v.quoted && v.text == ".")) {
        if (!needed_number(v, item, x, s)) return false;
        if (uiso >= 0) {
          a.Ueq = x;
          a.Biso = Eight_Pi2 * x;
          a.Biso_Sigma = Eight_Pi2 * s;
        } else {
          a.Biso = x;
          a.Biso_Sigma = s;
          a.Ueq = x / Eight_Pi2;
        }
      }
    }
    a.U_Type = "u_ij";
  }
  furthest = loop->values.empty() ? loop->line : loop->values.back().line;

  // The anisotropic loop: U (or B) values given to the first atom of the
  // label that is not yet anisotropic. A loop with some of the six U (or B)
  // names, or without the label, lost a name.
  static constexpr std::array<const char*, 6> tails = {"11", "22", "33", "12", "13", "23"};
  for (const Cif_Loop& l : block.loops)
    for (const char* kind : {"_atom_site_aniso_u_", "_atom_site_aniso_b_"}) {
      int32_t given = 0;
      for (const char* t : tails) given += l.column(std::string(kind) + t) >= 0;
      if (given == 0) continue;
      if (given < 6 || l.column("_atom_site_aniso_label") < 0) {
        Set_IO_Formats_Error(" => The anisotropic loop lacks _atom_site_aniso_label or one of its six " +
                             std::string(kind[17] == 'u' ? "U" : "B") + " values (line " +
                             std::to_string(l.line) + ")");
        return false;
      }
    }
  int32_t al = -1;
  const Cif_Loop* aniso = block.loop("_atom_site_aniso_label", al);
  if (aniso) {
    std::array<int32_t, 6> col{};
    bool u = true, b = false;
    for (size_t k = 0; k < 6; ++k) {
      col[k] = aniso->column(std::string("_atom_site_aniso_u_") + tails[k]);
      u = u && col[k] >= 0;
    }
    if (!u) {
      b = true;
      for (size_t k = 0; k < 6; ++k) {
        col[k] = aniso->column(std::string("_atom_site_aniso_b_") + tails[k]);
        b = b && col[k] >= 0;
      }
    }
    if (u || b) {
      if (!aniso->complete(error)) {
        Set_IO_Formats_Error(error);
        return false;
      }
      for (size_t r = 0; r < aniso->rows(); ++r) {
        const std::string& name = aniso->at(r, al).text;
        const auto atom = std::find_if(work.begin(), work.end(), [&](const ATOM_TYPE& a) {
          return rt::trim(a.Displacement_Type) != "aniso" && rt::trim(a.Label) == name;
        });
        if (atom == work.end()) {
          Set_IO_Formats_Error(" => The anisotropic values of '" + name + "' belong to no atom of the atom loop (line " +
                               std::to_string(aniso->at(r, al).line) + ")");
          return false;
        }
        for (int k = 1; k <= 6; ++k) {
          const std::string item = std::string(u ? "_atom_site_aniso_U_" : "_atom_site_aniso_B_") + tails[static_cast<size_t>(k - 1)];
          if (!needed_number(aniso->at(r, col[static_cast<size_t>(k - 1)]), item, atom->U(k), atom->U_Sigma(k))) return false;
          if (b) {
            atom->U(k) /= Eight_Pi2;
            atom->U_Sigma(k) /= Eight_Pi2;
          }
        }
        atom->Displacement_Type = "aniso";
        atom->Biso = 0.0f;
        atom->Biso_Sigma = 0.0f;
        unknown_u[static_cast<size_t>(atom - work.begin())] = nullptr;
      }
      furthest = std::max(furthest, aniso->values.empty() ? aniso->line : aniso->values.back().line);
    }
  }
  for (const Cif_Value* v : unknown_u)
    if (v) {
      Set_IO_Formats_Error(not_a_number(*v, uiso >= 0 ? "_atom_site_U_iso_or_equiv" : "_atom_site_B_iso_or_equiv"));
      return false;
    }

  // Occupancies relative to the largest; a block whose occupancies are all
  // zero keeps them (there is nothing to divide by).
  float largest = 0.0f;
  for (const auto& a : work) largest = std::max(largest, a.Occ);
  if (largest > 0.0f)
    for (auto& a : work) a.Occ /= largest;
  const auto full = std::find_if(work.begin(), work.end(), [](const ATOM_TYPE& a) { return std::abs(a.Occ - 1.0f) < 1.0e-4f; });
  if (full != work.end() && full != work.begin()) std::swap(*full, work.front());
  return true;
}

// The block of lines first..last and its atoms; false with the error set.
bool parsed_atoms(Text_Lines lines, int32_t first, int32_t last, Cif_Block& block, std::vector<ATOM_TYPE>& work,
                  int32_t& furthest) {
  std::string error;
  if (!Parse_Cif_Block(lines, first, last, block, error)) {
    Set_IO_Formats_Error(error);
    return false;
  }
  // A damaged data name or loop_ leaves values that belong to nothing, and
  // a loop cut or damaged leaves a row short: either way a value would be
  // read from the wrong place or not at all.
  if (!block.strays.empty()) {
    const Cif_Value& v = block.strays.front();
    Set_IO_Formats_Error(" => The value '" + v.text + "' follows no data name (line " + std::to_string(v.line) + ")");
    return false;
  }
  // A data name outside a loop takes one value: followed by another name,
  // it stands among rows that lost their loop (the rows after it would be
  // taken for the next name's value, or dropped).
  for (const Cif_Item& item : block.items)
    if (item.missing) {
      Set_IO_Formats_Error(" => The data name " + item.name + " has no value (line " + std::to_string(item.value.line) +
                           ")");
      return false;
    }
  for (const Cif_Loop& loop : block.loops)
    if (!loop.complete(error)) {
      Set_IO_Formats_Error(error);
      return false;
    }
  // A data name stands once in a block (a loop given twice, a name repeated
  // in a loop's head): which of two the file means cannot be told.
  std::vector<std::pair<std::string, int32_t>> named;
  for (const Cif_Item& i : block.items) named.emplace_back(i.name, i.value.line);
  for (const Cif_Loop& l : block.loops)
    for (const std::string& n : l.names) named.emplace_back(n, l.line);
  std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t k = 1; k < named.size(); ++k)
    if (named[k].first == named[k - 1].first) {
      Set_IO_Formats_Error(" => " + named[k].first + " is given twice (lines " + std::to_string(named[k - 1].second) +
                           " and " + std::to_string(named[k].second) + ")");
      return false;
    }
  return block_atoms(block, work, furthest);
}

void store_atoms(const std::vector<ATOM_TYPE>& work, ATOM_LIST_TYPE& atoms) {
  if (work.empty()) return;
  const int32_t count = static_cast<int32_t>(work.size());
  Allocate_Atom_List(count, atoms);
  for (int32_t k = 1; k <= count; ++k) atoms.Atoms(k) = work[static_cast<size_t>(k - 1)];
  atoms.Num_Atoms = count;
}

}  // namespace

void Get_Cif_Atoms(Text_Lines lines, int32_t& first, int32_t last, int32_t& count, ATOM_LIST_TYPE& atoms) {
  Remove_Atom_List(atoms);
  count = 0;
  last = std::min(last, lines.size());
  first = std::max(first, 1);
  Cif_Block block;
  std::vector<ATOM_TYPE> work;
  int32_t furthest = first;
  if (!parsed_atoms(lines, first, last, block, work, furthest)) return;
  first = std::min(furthest, last);
  store_atoms(work, atoms);
  count = atoms.Num_Atoms;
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

  Cif_Block block;
  std::vector<ATOM_TYPE> work;
  int32_t furthest = first;
  if (!parsed_atoms(lines, first, last, block, work, furthest)) return;
  std::string error;

  Cif_Value symbol = symbol_item(block, {"_symmetry_space_group_name_h-m", "_space_group_name_h-m_alt"});
  if (!symbol.text.empty()) symbol.text = rt::trim(Normalise_HM_Setting(symbol.text + "  "));
  const Cif_Value hall = symbol_item(block, {"_symmetry_space_group_name_hall", "_space_group_name_hall"});
  std::vector<Cif_Value> listed;
  if (!Cif_Operator_Texts(block, listed, error)) return Set_IO_Formats_Error(error);
  if (!cif_group(symbol, hall, listed, group)) return;

  // The cell: lengths must be given; an angle not given is 90 degrees.
  static constexpr std::array<const char*, 6> names = {"_cell_length_a",   "_cell_length_b",  "_cell_length_c",
                                                       "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  std::array<float, 6> value = {0.0f, 0.0f, 0.0f, 90.0f, 90.0f, 90.0f}, sigma{};
  for (size_t k = 0; k < names.size(); ++k) {
    const Cif_Item* item = block.item(names[k]);
    if (!item && k >= 3) continue;
    if (!item || item->missing)
      return Set_IO_Formats_Error(" => The file gives no value of " + std::string(names[k]) + " (line " +
                                  std::to_string(item ? item->value.line : first) + ")");
    if (!needed_number(item->value, names[k], value[k], sigma[k])) return;
    // One value to a cell item: a second (a number split by a blank, "3.86
    // 697462") or the item given twice leaves no way to tell which is meant.
    if (!item->rest.empty())
      return Set_IO_Formats_Error(" => " + std::string(names[k]) + " holds more than one value: '" + item->value.text +
                                  "' and '" + rt::trim(rt::adjustl(item->rest)) + "' (line " +
                                  std::to_string(item->value.line) + ")");
    const auto twice = std::find_if(block.items.begin(), block.items.end(), [&](const Cif_Item& i) {
      return &i != item && i.name == item->name;
    });
    if (twice != block.items.end())
      return Set_IO_Formats_Error(" => " + std::string(names[k]) + " is given twice (lines " +
                                  std::to_string(item->value.line) + " and " + std::to_string(twice->value.line) + ")");
    if (value[k] <= 0.0f || (k >= 3 && value[k] >= 180.0f))
      return Set_IO_Formats_Error(" => The value '" + item->value.text + "' of " + names[k] +
                                  " is no cell parameter (line " + std::to_string(item->value.line) + ")");
  }
  Cell_Metrics_Setup({value[0], value[1], value[2]}, {value[3], value[4], value[5]}, cell, frame.value_or("A"),
                     RealVec3{sigma[0], sigma[1], sigma[2]}, RealVec3{sigma[3], sigma[4], sigma[5]});
  store_atoms(work, atoms);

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
