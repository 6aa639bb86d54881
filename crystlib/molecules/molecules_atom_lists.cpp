// Molecules and molecular crystals as atom lists, the free-atom reader and
// the chemical formula of an atom list, a crystal or a molecule.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "crystlib/molecules/molecules_internal.h"
#include "crystlib/molecules/zorl_molecular_crystals.h"
#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {

using namespace molecule_detail;

namespace {

// Converts w in place from its kind to `wanted`; false when no conversion
// applies. A conversion to or from fractional coordinates needs the cell.
bool convert(MOLECULE_TYPE& w, char wanted, const CELL_TYPE* cell) {
  // Only the first character of Coordinates_Type decides the source kind. An empty type becomes a
  // blank, which is not in "CFSZ", so the molecule is left as it is.
  const char from = w.Coordinates_Type.empty() ? ' ' : w.Coordinates_Type[0];
  const std::string kinds = "CFSZ";
  // A false return covers two cases the caller treats alike: the coordinates already have the
  // wanted kind, or one of the kinds is unknown. Either way w is untouched and no error is raised.
  if (kinds.find(from) == std::string::npos || kinds.find(wanted) == std::string::npos || from == wanted) return false;
  const bool needs_cell = (from == 'F' || wanted == 'F');
  // True is returned even though nothing was converted: it tells the caller that a conversion was
  // due, so the error flag has to be looked at. For example, 'C' to 'F' without a cell ends here.
  // This check also guards each *cell dereference below.
  if (needs_cell && cell == nullptr) {
    fail("You need the Cell_Type on this routine");
    return true;
  }
  switch (wanted) {
    case 'C':
      if (from == 'F') Fractional_to_Cartesian(w, *cell);
      if (from == 'S') Spherical_to_Cartesian(w);
      if (from == 'Z') Zmatrix_to_Cartesian(w);
      break;
    case 'F':
      if (from == 'C') Cartesian_to_Fractional(w, *cell);
      if (from == 'S') Spherical_to_Fractional(w, *cell);
      if (from == 'Z') ZMatrix_to_Fractional(w, *cell);
      break;
    case 'S':
      if (from == 'C') Cartesian_to_Spherical(w);
      if (from == 'F') Fractional_to_Spherical(w, *cell);
      if (from == 'Z') Zmatrix_to_Spherical(w);
      break;
    case 'Z':
      // The cell goes on as a pointer here because it may be null: needs_cell is true only when
      // one side is 'F'.
      if (from == 'C') Cartesian_to_Zmatrix(w, nullptr, cell);
      if (from == 'F') Fractional_to_Zmatrix(w, *cell);
      if (from == 'S') Spherical_to_Zmatrix(w, nullptr, cell);
      break;
  }
  return true;
}

// Copies atom i of w, whose coordinates must already be of the kind wanted in the list. Sigmas are
// set to zero, since none are taken from the molecule.
void fill_atom(const MOLECULE_TYPE& w, int32_t i, ATOM_TYPE& a) {
  a.Label = rt::fit(w.Atom_Name(i), Atom_Label_Length);
  a.Form_Symbol = rt::fit(w.Atom_Species(i), Atom_Form_Symbol_Length);
  std::string symbol;
  // Called for the symbol it writes; Z is taken from the molecule's own Atom_Z below.
  Atomic_Number_Of(a.Form_Symbol, symbol);
  a.Chem_Symbol = rt::fit(symbol, Atom_Chem_Symbol_Length);
  a.Active = true;
  a.Z = w.Atom_Z(i);
  a.Mult = 1;
  for (int d = 1; d <= 3; ++d) {
    a.X(d) = w.Coor(d, i);
    a.X_Sigma(d) = 0.0f;
    // The names cross over here: the molecule's Codes become the atom's multipliers, and its Refs
    // become the atom's codes. Occ and Biso follow the same pairing.
    a.X_Multiplier(d) = w.Coor_Codes(d, i);
    a.X_Code(d) = w.Coor_Refs(d, i);
  }
  a.Occ = w.Occ(i);
  a.Occ_Sigma = 0.0f;
  a.Occ_Multiplier = w.Occ_Codes(i);
  a.Occ_Code = w.Occ_Refs(i);
  a.Biso = w.Biso(i);
  a.Biso_Sigma = 0.0f;
  a.Biso_Multiplier = w.Biso_Codes(i);
  a.Biso_Code = w.Biso_Refs(i);
}

// Passing a status lets a failed allocation come back as a value, which is turned into the
// module's error; callers must stop on false.
bool allocated_list(int32_t n, ATOM_LIST_TYPE& atoms) {
  int32_t status = 0;
  Allocate_Atom_List(n, atoms, &status);
  if (status == 0) return true;
  fail("Error in the molecule's atom list: no memory for the atoms");
  return false;
}

// Clamps a stored count to the array behind it, so loops from 1 to the result stay in bounds: n =
// 5 with size 3 gives 3, and n = -1 gives 0.
int32_t count_of(int32_t n, int64_t size) { return static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(n, size))); }

}  // namespace

void Molecule_To_Atom_List(const MOLECULE_TYPE& Molecule, ATOM_LIST_TYPE& Atoms,
                           std::optional<std::string_view> Coord_Kind, const CELL_TYPE* Cell) {
  Remove_Atom_List(Atoms);
  if (Molecule.N_Atoms < 1) return;
  // An absent kind means fractional, while an empty one becomes a blank and keeps the molecule's
  // own coordinates. The match is case-sensitive: "f" is not in "CFSZ", so it converts nothing.
  const char wanted = !Coord_Kind ? 'F' : (Coord_Kind->empty() ? ' ' : Coord_Kind->front());
  // The conversions work in place, so they run on a copy and the caller's molecule stays
  // unchanged.
  MOLECULE_TYPE w = Molecule;
  // The flag counts only when a conversion was attempted; an error already set does not stop a
  // plain copy.
  if (convert(w, wanted, Cell) && flag()) return;
  if (!allocated_list(w.N_Atoms, Atoms)) return;
  for (int32_t i = 1; i <= w.N_Atoms; ++i) fill_atom(w, i, Atoms.Atoms(i));
}

void MolCrystal_To_Atom_List(const MOLECULAR_CRYSTAL_TYPE& Crystal, ATOM_LIST_TYPE& Atoms) {
  Remove_Atom_List(Atoms);
  const int32_t n_free = count_of(Crystal.N_Free_Atoms, Crystal.Free_Atoms.size());
  const int32_t n_mol = count_of(Crystal.N_Molecules, Crystal.Molecules.size());
  // Only the atoms that are listed are counted: a molecule that is not
  // placed adds no default atoms at the end.
  const auto listed = [](const MOLECULE_TYPE& m) { return m.N_Atoms > 0 && m.In_Crystal; };
  // Summed in 64 bits so that the counts cannot overflow before the INT32_MAX check below.
  int64_t total = n_free;
  for (int32_t m = 1; m <= n_mol; ++m)
    if (listed(Crystal.Molecules(m))) total += Crystal.Molecules(m).N_Atoms;
  if (total <= 0) return;
  if (total > INT32_MAX) {
    fail("Error in the molecule's atom list: too many atoms");
    return;
  }
  if (!allocated_list(static_cast<int32_t>(total), Atoms)) return;
  for (int32_t i = 1; i <= n_free; ++i) Atoms.Atoms(i) = Crystal.Free_Atoms(i);
  // Index of the last slot filled. With 2 free atoms and a listed molecule of 3, the molecule
  // takes slots 3 to 5. The same listed() test must drive both the count and this loop, or the
  // slots would not match the allocated total.
  int32_t next = n_free;
  for (int32_t m = 1; m <= n_mol; ++m) {
    const MOLECULE_TYPE& molecule = Crystal.Molecules(m);
    if (!listed(molecule)) continue;
    ATOM_LIST_TYPE part;
    Molecule_To_Atom_List(molecule, part, "F", &Crystal.Crystal_Cell);
    if (flag()) return;
    for (int32_t i = 1; i <= part.Num_Atoms; ++i) Atoms.Atoms(++next) = part.Atoms(i);
  }
}

// Expects a line starting with "ATOM" in any case, then the number of atoms, then one line per
// atom, each followed by a line of refinement codes if it contains VARY.
void Read_Free_Atoms(int32_t unit, rt::Array<ATOM_TYPE, 1>& Atoms, int32_t& N_Atoms) {
  // Lines are taken as 80 characters.
  constexpr int line_length = 80;
  Reset_Molecule_Error();
  N_Atoms = 0;
  const auto next_line = [unit](std::string& line) {
    if (rt::read_line(unit, line) != 0) return false;
    if (line.size() > static_cast<size_t>(line_length)) line.resize(line_length);
    return true;
  };
  std::string line;
  for (;;) {
    if (!next_line(line)) {
      fail("Atoms Information not found in file! ");
      return;
    }
    if (rt::upper(rt::adjustl(line).substr(0, 4)) == "ATOM") break;
  }
  Cut_First_Word(line);
  std::array<float, 2> header{};
  std::array<int32_t, 2> header_int{};
  int32_t count = 0;
  GETNUM(line, header, header_int, count);
  // Exactly one number must follow the keyword; a second one on the line is refused too, which is
  // why the header arrays have room for two.
  if (count != 1) {
    fail("Number of Free atoms not found in file! ");
    return;
  }
  const int32_t n = header_int[0];
  // The caller's array holds the atoms: a count beyond it is refused before
  // anything is written.
  if (n > Atoms.size()) {
    fail("Number of Free atoms larger than the room for them: " + std::to_string(n) + " ");
    return;
  }
  // Set before the atoms are read, so after a later failure it still holds the announced count;
  // check the error state before using the atoms.
  N_Atoms = n;
  for (int32_t i = 1; i <= n; ++i) {
    if (!next_line(line)) {
      fail("Free atoms Information was incomplete ");
      return;
    }
    std::string label(6, ' '), species(4, ' ');
    Cut_First_Word(line, nullptr, &label);
    Cut_First_Word(line, nullptr, &species);
    std::string rest = rt::upper(line);
    const size_t vary = rest.find("VARY");
    // Cuts the keyword and what follows it, so that only the text before it is parsed for numbers.
    if (vary != std::string::npos) rest.resize(vary);
    // At most five numbers are read; any beyond the fifth are ignored.
    std::array<float, 5> v{};
    std::array<int32_t, 5> vi{};
    GETNUM(rest, v, vi, count);
    ATOM_TYPE& a = Atoms(i);
    a.Label = rt::fit(label, Atom_Label_Length);
    a.Chem_Symbol = species.substr(0, 2);
    // Numbers are taken in the order x, y, z, Biso, Occ. Fewer than three leave all coordinates at
    // 0, and a missing occupancy becomes 1: "0.1 0.2 0.3 0.5" gives Biso 0.5 and Occ 1.
    for (int d = 1; d <= 3; ++d) a.X(d) = count >= 3 ? v[d - 1] : 0.0f;
    a.Biso = count >= 4 ? v[3] : 0.0f;
    a.Occ = count >= 5 ? v[4] : 1.0f;
    if (vary == std::string::npos) continue;
    // Lines starting with "!" between the atom and its codes are skipped.
    do {
      if (!next_line(line)) {
        fail("Error reading the refinement codes of free atoms ");
        return;
      }
    } while (rt::adjustl(line).substr(0, 1) == "!");
    std::array<float, 10> c{};
    std::array<int32_t, 10> ci{};
    GETNUM(line, c, ci, count);
    // Either the three coordinate codes alone or all five; four are refused. The last two follow
    // the atom line's order, Biso before Occ.
    if (count != 3 && count != 5) {
      fail("Error reading the refinement codes of free atoms  ");
      return;
    }
    for (int d = 1; d <= 3; ++d) a.X_Multiplier(d) = c[d - 1];
    if (count == 5) {
      a.Biso_Multiplier = c[3];
      a.Occ_Multiplier = c[4];
    }
  }
}

namespace {

// The formula of the given two-character symbols.
void formula_of(const std::vector<std::string>& symbols, std::string& formula, float* weight) {
  formula.clear();
  if (weight) *weight = 0.0f;
  // Returns before the chemical table is touched, leaving an empty formula and weight 0.
  if (symbols.empty()) return;
  // The table is released again only when this call filled it: others that
  // filled it go on using it.
  const bool filled_here = !Chemical_Table.allocated();
  Fill_Chemical_Table();
  // Indexed by table position from 1; slot 0 stays unused.
  std::vector<int32_t> counts(Num_Chem_Elements + 1, 0);
  for (const std::string& s : symbols) {
    // Upper-cased and fitted to two characters to compare with the table's Symb. A symbol without
    // a match adds to neither formula nor weight.
    const std::string key = rt::upper(rt::fit(s, 2));
    for (int32_t e = 1; e <= Num_Chem_Elements; ++e)
      if (Chemical_Table(e).Symb == key) {
        ++counts[e];
        break;
      }
  }
  float total = 0.0f;
  // Elements appear in table order, whatever the order of the atoms.
  for (int32_t e = 1; e <= Num_Chem_Elements; ++e) {
    if (counts[e] == 0) continue;
    std::string symbol = rt::trim(Chemical_Table(e).Symb);
    if (symbol.size() > 1) symbol[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(symbol[1])));
    // The count is written even when it is 1, so a single carbon gives "C1".
    formula += symbol + rt::trim(rt::adjustl(rt::write_string("(I5)", counts[e])));
    // An element without a tabulated weight adds 0 to the total but still appears in the formula.
    total += static_cast<float>(counts[e]) * Chemical_Table(e).AtWe.value_or(0.0f);
  }
  if (weight) *weight = total;
  if (filled_here) Remove_Chemical_Table();
}

}  // namespace

void Get_Formula(const ATOM_LIST_TYPE& Atoms, std::string& Formula, float* Weight) {
  std::vector<std::string> symbols;
  for (int32_t i = 1; i <= count_of(Atoms.Num_Atoms, Atoms.Atoms.size()); ++i) symbols.push_back(Atoms.Atoms(i).Chem_Symbol);
  formula_of(symbols, Formula, Weight);
}

// Counts the free atoms and the atoms of each molecule, whatever its In_Crystal setting; each atom
// counts once, without regard to occupancy or multiplicity.
void Get_Formula(const MOLECULAR_CRYSTAL_TYPE& Crystal, std::string& Formula, float* Weight) {
  std::vector<std::string> symbols;
  for (int32_t i = 1; i <= count_of(Crystal.N_Free_Atoms, Crystal.Free_Atoms.size()); ++i)
    symbols.push_back(Crystal.Free_Atoms(i).Chem_Symbol);
  for (int32_t m = 1; m <= count_of(Crystal.N_Molecules, Crystal.Molecules.size()); ++m) {
    const MOLECULE_TYPE& molecule = Crystal.Molecules(m);
    for (int32_t i = 1; i <= molecule.N_Atoms; ++i) symbols.push_back(molecule.Atom_Species(i).substr(0, 2));
  }
  formula_of(symbols, Formula, Weight);
}

void Get_Formula(const MOLECULE_TYPE& Molecule, std::string& Formula, float* Weight) {
  std::vector<std::string> symbols;
  for (int32_t i = 1; i <= Molecule.N_Atoms; ++i) {
    std::string symbol;
    // The species text is resolved to a chemical symbol first, as fill_atom does, because
    // formula_of matches only the first two characters.
    Atomic_Number_Of(Molecule.Atom_Species(i), symbol);
    symbols.push_back(symbol);
  }
  formula_of(symbols, Formula, Weight);
}

}  // namespace zorl
