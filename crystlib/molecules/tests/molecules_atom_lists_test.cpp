// Molecules and molecular crystals as atom lists, the free-atom reader, the
// chemical formula (weights against python3-gemmi,
// scripts/references/make-molecule-formula-reference) and the two-step conversions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/molecules/zorl_molecular_crystals.h"
#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace {

using namespace zorl;

// The error state is one global record whose text is padded to a fixed width, so the padding is
// trimmed here to compare with plain literals. The flag and text stay as the last call left them,
// which is why tests that convert molecules call Reset_Molecule_Error between steps.
std::string message() { return rt::trim(Molecule_Error_State.Molecule_Error_Message); }
bool failed() { return Molecule_Error_State.Molecule_Error_Flag; }

std::string scratch(const std::string& name) {
  // The null test comes first because getenv returns null for an unset variable; a variable that
  // is set but empty also falls back to /tmp.
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

// Read_Free_Atoms on a file of these lines, into an array of `room` atoms.
rt::Array<ATOM_TYPE, 1> read_free(const std::vector<std::string>& lines, int32_t& n, int32_t room = 4) {
  // Each call reuses this one path. Opening the ofstream truncates the file, so a short block
  // cannot pick up lines left by a longer one before it.
  const std::string path = scratch("free_atoms.txt");
  {
    // The enclosing braces end the stream's life here, which flushes and closes the file before
    // rt::open reads it.
    std::ofstream out(path);
    for (const auto& l : lines) out << l << "\n";
  }
  constexpr int unit = 51;
  rt::open(unit, {.file = path, .status = rt::Status::Old, .action = rt::Action::Read});
  rt::Array<ATOM_TYPE, 1> atoms;
  atoms.allocate(room);
  // A count that no test expects: a result of 0 then proves that the reader wrote n itself and did
  // not just leave it alone.
  n = -7;
  Read_Free_Atoms(unit, atoms, n);
  // The unit number is the same for every call, so it has to be released before the next read
  // opens it again.
  rt::close(unit);
  return atoms;
}

TEST(FreeAtoms, ExampleBlock) {
  int32_t n = 0;
  const auto atoms = read_free({"TITLE free atoms", "atoms 2", "O1 O 0.1 0.2 0.3",
                                "Fe1 Fe3+ 0.5 0.5 0.5 0.8 0.5 VARY", "11.0 21.0 31.0 0.0 41.0"},
                               n);
  ASSERT_FALSE(failed()) << message();
  ASSERT_EQ(n, 2);
  const ATOM_TYPE& o = atoms(1);
  // Labels are held at a fixed 20 characters, so the expected text is padded to the same width
  // before the exact comparison.
  EXPECT_EQ(o.Label, rt::fit("O1", 20));
  EXPECT_EQ(o.Chem_Symbol, "O ");
  EXPECT_FLOAT_EQ(o.X(1), 0.1f);
  EXPECT_FLOAT_EQ(o.X(3), 0.3f);
  // O1 gives three numbers, so the isotropic value falls back to 0 and the occupancy to 1. Fe1
  // gives five and so overrides both.
  EXPECT_EQ(o.Biso, 0.0f);
  EXPECT_EQ(o.Occ, 1.0f);
  EXPECT_EQ(o.X_Multiplier(1), 0.0f);
  const ATOM_TYPE& fe = atoms(2);
  EXPECT_EQ(fe.Label, rt::fit("Fe1", 20));
  // The species word Fe3+ is cut to its element letters; O in the first atom is filled up with a
  // blank to the same two characters.
  EXPECT_EQ(fe.Chem_Symbol, "Fe");
  EXPECT_FLOAT_EQ(fe.X(2), 0.5f);
  EXPECT_FLOAT_EQ(fe.Biso, 0.8f);
  EXPECT_FLOAT_EQ(fe.Occ, 0.5f);
  // VARY at the end of the Fe1 line makes the reader take the next line as codes, in the order
  // three coordinates, Biso, Occ: 11, 21, 31, 0, 41. Small whole numbers are exact in float, hence
  // EXPECT_EQ.
  EXPECT_EQ(fe.X_Multiplier(1), 11.0f);
  EXPECT_EQ(fe.X_Multiplier(2), 21.0f);
  EXPECT_EQ(fe.X_Multiplier(3), 31.0f);
  EXPECT_EQ(fe.Biso_Multiplier, 0.0f);
  EXPECT_EQ(fe.Occ_Multiplier, 41.0f);
  // Fields the reader does not fill keep their values.
  EXPECT_EQ(fe.Form_Symbol, "    ");
  EXPECT_TRUE(fe.Active);
}

TEST(FreeAtoms, DefaultsAndDamagedBlocks) {
  int32_t n = 0;
  // One block with four atoms, each a different departure from the full form. The keyword is
  // accepted in the singular and in mixed case, vary in lower case, and the comment line is passed
  // over before the codes of the fourth atom are read.
  auto atoms = read_free({"Atom 4", "LongLabel1 Cu 0.1 0.2", "B C 0.1 0.2 0.3 0.9", "C N 1 2 3 4 5 6 7 8 9 10 11 12",
                          "D O 0.1 0.2 0.3 vary", "! comment before the codes", "1 2 3"},
                         n);
  ASSERT_FALSE(failed()) << message();
  EXPECT_EQ(atoms(1).Label, rt::fit("LongLa", 20));  // cut to 6
  EXPECT_EQ(atoms(1).X(1), 0.0f);                    // two numbers are dropped
  EXPECT_FLOAT_EQ(atoms(2).Biso, 0.9f);
  // Four numbers are three coordinates and Biso, so Occ keeps its default.
  EXPECT_EQ(atoms(2).Occ, 1.0f);
  EXPECT_EQ(atoms(3).Occ, 5.0f);  // numbers past the fifth ignored
  EXPECT_EQ(atoms(4).X_Multiplier(3), 3.0f);

  // One damaged block, the message it must give and the count the reader must hand back.
  struct Row {
    std::vector<std::string> lines;
    std::string expected;
    int32_t count;
  };
  // The count column shows how far the reader got. It is 0 when the ATOMS line itself is refused,
  // and the declared number when a later line fails: ATOMS 3 with two atom lines still returns 3.
  const std::vector<Row> table = {
      {{"nothing here", "at all"}, "Atoms Information not found in file! ", 0},
      {{"ATOMS 2 3", "O1 O 0 0 0"}, "Number of Free atoms not found in file! ", 0},
      {{"ATOMS", "O1 O 0 0 0"}, "Number of Free atoms not found in file! ", 0},
      {{"ATOMS 3", "O1 O 0 0 0", "O2 O 0 0 0"}, "Free atoms Information was incomplete ", 3},
      {{"ATOMS 1", "O1 O 0 0 0 VARY"}, "Error reading the refinement codes of free atoms ", 1},
      {{"ATOMS 1", "O1 O 0 0 0 VARY", "1 2 3 4"}, "Error reading the refinement codes of free atoms  ", 1},
      {{"ATOMS 1000000000", "O1 O 0 0 0"}, "Number of Free atoms larger than the room for them: 1000000000 ", 0},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.lines[0]);
    // The rows run without resetting the error state in between, so each read has to set its own
    // message over the one before.
    atoms = read_free(row.lines, n);
    EXPECT_TRUE(failed());
    // Both sides are padded to 150 characters, so the differing numbers of trailing blanks in the
    // table make no difference.
    EXPECT_EQ(Molecule_Error_State.Molecule_Error_Message, rt::fit(row.expected, 150));
    EXPECT_EQ(n, row.count);
  }
  // The incomplete file filled the two atoms it had; the refused count
  // wrote none.
  atoms = read_free({"ATOMS 3", "O1 O 0.1 0 0", "O2 O 0.2 0 0"}, n);
  EXPECT_FLOAT_EQ(atoms(2).X(1), 0.2f);
  // The array has room for 4 atoms by default, so a count of 5 is refused before the atom line is
  // stored; the label checked below is still the blank one from allocation.
  atoms = read_free({"ATOMS 5", "O1 O 0.1 0 0"}, n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(atoms(1).Label, std::string(20, ' '));
  // A count of 0 or less ends the reading without an error.
  atoms = read_free({"ATOMS 0"}, n);
  // The read just before this one failed and nothing was reset, so a clear flag here means that
  // Read_Free_Atoms clears it on entry.
  EXPECT_FALSE(failed());
  EXPECT_EQ(n, 0);
}

// Builds a molecule with nothing but species, which is all the formula needs. Init_Molecule must
// come first: it sizes the arrays and sets N_Atoms, the limit of the loop. Molecule arrays count
// from 1 and the vector from 0.
MOLECULE_TYPE species_molecule(const std::vector<std::string>& species) {
  MOLECULE_TYPE m;
  Init_Molecule(m, static_cast<int32_t>(species.size()));
  for (int32_t i = 1; i <= m.N_Atoms; ++i) m.Atom_Species(i) = rt::fit(species[i - 1], 4);
  return m;
}

TEST(Formula, MoleculeCrystalAndAtomList) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/element_masses.txt");
  // A missing fixture stops the test here; otherwise the loop over an empty map would check
  // nothing.
  ASSERT_TRUE(in.good());
  std::map<std::string, double> mass;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string symbol;
    int z = 0;
    double m = 0;
    // The columns are symbol, integer, weight. The integer is read just to step over it to the
    // weight.
    words >> symbol >> z >> m;
    mass[symbol] = m;
  }
  // Guards against a truncated fixture, or two lines with one symbol, which would leave fewer
  // entries in the map.
  ASSERT_EQ(mass.size(), 81u);
  // The two sources give the weights of the same era within 0.03.
  constexpr double tolerance = 0.03;
  std::string formula;
  // Starts at an impossible weight, so a call that did not write it would miss the tolerance.
  float weight = -1;
  for (const auto& [symbol, m] : mass) {
    SCOPED_TRACE(symbol);
    Get_Formula(species_molecule({symbol}), formula, &weight);
    // A count of one is written out, so a lone hydrogen gives H1 and not H.
    EXPECT_EQ(formula, symbol + "1");
    EXPECT_NEAR(weight, m, tolerance);
  }

  const MOLECULE_TYPE choh = species_molecule({"C", "H", "H", "O"});
  Get_Formula(choh, formula, &weight);
  // The elements do not follow the input order: C, H, H, O gives H2 first, in keeping with rising
  // atomic number. The ion below, given as Fe, O, O, likewise comes out as O2Fe1.
  EXPECT_EQ(formula, "H2C1O1");
  // The tolerance grows with the number of atoms, as each may be off by 0.03: four atoms allow
  // 0.12.
  EXPECT_NEAR(weight, 2 * mass["H"] + mass["C"] + mass["O"], 4 * tolerance);
  float h = 0, c = 0, o = 0;
  Get_Formula(species_molecule({"H"}), formula, &h);
  Get_Formula(species_molecule({"C"}), formula, &c);
  Get_Formula(species_molecule({"O"}), formula, &o);
  // The weights of the single atoms come from the same table as the sum, so this can be checked to
  // float precision instead of the looser tolerance against the fixture.
  EXPECT_FLOAT_EQ(weight, 2 * h + c + o);

  // O2- is O for the molecule form; the crystal form takes its first two
  // characters, which match no element.
  const MOLECULE_TYPE ion = species_molecule({"Fe3+", "O2-", "O2-"});
  // The weight argument is optional; here the formula alone is asked for.
  Get_Formula(ion, formula);
  EXPECT_EQ(formula, "O2Fe1");
  MOLECULAR_CRYSTAL_TYPE crystal;
  Init_Molecular_Crystal(crystal, 1, 1);
  crystal.Free_Atoms(1).Chem_Symbol = "Cu";
  // Nothing here marks the molecule as placed in the crystal, yet its iron is counted along with
  // the free copper atom.
  crystal.Molecules(1) = ion;
  Get_Formula(crystal, formula, &weight);
  EXPECT_EQ(formula, "Fe1Cu1");
  // Had the two O2- atoms been counted, the weight would be about 32 higher, far outside the
  // tolerance.
  EXPECT_NEAR(weight, mass["Fe"] + mass["Cu"], 2 * tolerance);

  ATOM_LIST_TYPE list;
  Allocate_Atom_List(3, list);
  // Three symbols that match no element: two letters, one letter and blanks. They add nothing to
  // formula or weight and raise no failure.
  list.Atoms(1).Chem_Symbol = "Xx";
  list.Atoms(2).Chem_Symbol = "Q ";
  list.Atoms(3).Chem_Symbol = "  ";
  Get_Formula(list, formula, &weight);
  EXPECT_EQ(formula, "");
  EXPECT_EQ(weight, 0.0f);
  // The symbol is matched whatever its case but written in the table's spelling, so si becomes
  // Si1.
  list.Atoms(2).Chem_Symbol = "si";
  Get_Formula(list, formula, &weight);
  EXPECT_EQ(formula, "Si1");
  // A list that was never allocated must be accepted as well as one without known elements.
  ATOM_LIST_TYPE none;
  Get_Formula(none, formula, &weight);
  EXPECT_EQ(formula, "");
  EXPECT_EQ(weight, 0.0f);

  // A table filled by someone else stays filled.
  Fill_Chemical_Table();
  Get_Formula(choh, formula);
  EXPECT_TRUE(Chemical_Table.allocated());
  // With no table at hand Get_Formula must still work, and must leave none allocated behind it.
  Remove_Chemical_Table();
  Get_Formula(choh, formula);
  EXPECT_FALSE(Chemical_Table.allocated());
}

// The angle of 105 degrees makes the cell oblique, so a conversion that treated the axes as
// perpendicular would give different fractional coordinates.
CELL_TYPE monoclinic() {
  CELL_TYPE c;
  Cell_Metrics_Setup(RealVec3{{6.0f, 7.0f, 8.0f}}, RealVec3{{90.0f, 105.0f, 90.0f}}, c);
  return c;
}

// A placed Cartesian molecule of three atoms.
MOLECULE_TYPE placed_molecule() {
  MOLECULE_TYPE m;
  Init_Molecule(m, 3);
  m.Molecule_Name = rt::fit("M", Molecule_Name_Length);
  m.Coordinates_Type = "C";
  const float xyz[3][3] = {{0, 0, 0}, {1.4f, 0.1f, 0}, {0.3f, 1.3f, 0.2f}};
  const char* species[3] = {"Fe3+", "O", "C"};
  for (int32_t i = 1; i <= 3; ++i) {
    m.Atom_Name(i) = rt::fit("A" + std::to_string(i), 20);
    m.Atom_Species(i) = rt::fit(species[i - 1], 4);
    m.Atom_Z(i) = 10 * i;
    for (int d = 1; d <= 3; ++d) {
      // Coor is indexed by axis and then atom, from 1, while the literal is by atom and then axis,
      // from 0.
      m.Coor(d, i) = xyz[i - 1][d - 1];
      // Codes and references differ by atom and axis, so a swapped index shows up: for atom 2,
      // axis 3 the code is 23 and the reference 5.
      m.Coor_Codes(d, i) = 10.0f * i + d;
      m.Coor_Refs(d, i) = i + d;
    }
    m.Biso(i) = 0.5f * i;
    m.Biso_Codes(i) = 71.0f;
    m.Occ(i) = 1.0f / i;
    m.Occ_Codes(i) = 81.0f;
    m.Occ_Refs(i) = 8;
  }
  // Placement is required for fractional coordinates: Cartesian_to_Fractional refuses a molecule
  // without this flag. The matrix is not filled here; just the angles and their type are given.
  m.In_Crystal = true;
  m.Centre = RealVec3{{0.25f, 0.5f, 0.125f}};
  m.Orientation = RealVec3{{15.0f, 25.0f, 35.0f}};
  m.Orientation_Type = "P";
  return m;
}

TEST(AtomLists, MolecularCrystal) {
  Reset_Molecule_Error();
  MOLECULAR_CRYSTAL_TYPE c;
  // Room for two free atoms and three molecules. The third molecule stays empty for now and is
  // given its two atoms near the end of the test.
  Init_Molecular_Crystal(c, 2, 3);
  c.Crystal_Cell = monoclinic();
  c.Free_Atoms(1).Label = rt::fit("Free1", 20);
  c.Free_Atoms(2).Label = rt::fit("Free2", 20);
  c.Free_Atoms(2).Mult = 4;
  c.Molecules(1) = placed_molecule();
  c.Molecules(2) = placed_molecule();
  c.Molecules(2).In_Crystal = false;  // not placed: not listed, not counted
  ATOM_LIST_TYPE list;
  MolCrystal_To_Atom_List(c, list);
  ASSERT_FALSE(failed()) << message();
  // Two free atoms plus the three atoms of the one placed molecule.
  ASSERT_EQ(list.Num_Atoms, 5);
  EXPECT_EQ(list.Atoms(1).Label, c.Free_Atoms(1).Label);
  EXPECT_EQ(list.Atoms(2).Mult, 4);
  MOLECULE_TYPE f;
  // The direct conversion serves as the reference, and the list must match it exactly, not just
  // closely.
  Cartesian_to_Fractional(c.Molecules(1), c.Crystal_Cell, &f);
  for (int32_t i = 1; i <= 3; ++i) {
    // Molecule atoms follow the free atoms, so atom 1 of the molecule stands at place 3.
    const ATOM_TYPE& a = list.Atoms(2 + i);
    EXPECT_EQ(a.Label, f.Atom_Name(i));
    EXPECT_EQ(a.Form_Symbol, f.Atom_Species(i));
    EXPECT_EQ(a.Mult, 1);
    EXPECT_TRUE(a.Active);
    EXPECT_EQ(a.Z, 10 * i);
    for (int d = 1; d <= 3; ++d) {
      EXPECT_EQ(a.X(d), f.Coor(d, i));
      // The molecule's Coor_Codes become the multipliers and its Coor_Refs the integer codes; the
      // distinct values from placed_molecule tell the two apart.
      EXPECT_EQ(a.X_Multiplier(d), 10.0f * i + d);
      EXPECT_EQ(a.X_Code(d), i + d);
      EXPECT_EQ(a.X_Sigma(d), 0.0f);
    }
    EXPECT_EQ(a.Biso, 0.5f * i);
    EXPECT_EQ(a.Biso_Multiplier, 71.0f);
    EXPECT_EQ(a.Occ_Multiplier, 81.0f);
    EXPECT_EQ(a.Occ_Code, 8);
    EXPECT_EQ(a.U_Type, "none");
    EXPECT_EQ(a.Displacement_Type, "isotr");
  }
  EXPECT_EQ(list.Atoms(3).Chem_Symbol, "Fe");

  // Molecules without atoms give the free atoms only; nothing at all, an
  // empty list.
  MOLECULAR_CRYSTAL_TYPE bare;
  Init_Molecular_Crystal(bare, 2, 2);
  MolCrystal_To_Atom_List(bare, list);
  EXPECT_EQ(list.Num_Atoms, 2);
  Init_Molecular_Crystal(bare, 0, 2);
  MolCrystal_To_Atom_List(bare, list);
  EXPECT_EQ(list.Num_Atoms, 0);

  // A molecule that fails ends the list there, with the error set.
  MOLECULE_TYPE two;
  Init_Molecule(two, 2);
  two.Coordinates_Type = "Z";
  two.In_Crystal = true;
  c.Molecules(3) = two;
  Reset_Molecule_Error();
  MolCrystal_To_Atom_List(c, list);
  EXPECT_TRUE(failed());
  EXPECT_EQ(message(), "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates");
  // The list is sized before the conversions: 2 free atoms, 3 of molecule 1 and 2 of the failing
  // molecule make 7. Places 3 to 5 are filled, and 6 and 7 stay blank.
  ASSERT_EQ(list.Num_Atoms, 7);
  EXPECT_EQ(list.Atoms(5).Label, rt::fit("A3", 20));
  EXPECT_EQ(list.Atoms(6).Label, std::string(20, ' '));
  // A flag left set stops at the first placed molecule.
  Molecule_Error_State.Molecule_Error_Flag = true;
  MolCrystal_To_Atom_List(c, list);
  ASSERT_EQ(list.Num_Atoms, 7);
  // Free atoms need no conversion, so they are copied even with the flag set; place 3, the first
  // one of a molecule, stays blank.
  EXPECT_EQ(list.Atoms(2).Label, rt::fit("Free2", 20));
  EXPECT_EQ(list.Atoms(3).Label, std::string(20, ' '));
}

TEST(AtomLists, EveryKindPairEqualsTheDirectConversions) {
  const CELL_TYPE cell = monoclinic();
  // The molecule in each of the four kinds.
  MOLECULE_TYPE c = placed_molecule(), f, s, z;
  Reset_Molecule_Error();
  Cartesian_to_Fractional(c, cell, &f);
  Cartesian_to_Spherical(c, &s);
  Cartesian_to_Zmatrix(c, &z, &cell);
  ASSERT_FALSE(failed()) << message();
  c.Connectivity_Ok = true;  // as the conversion left it
  // The table holds pointers to the four molecules above, so a change made to an input by a
  // conversion would carry over into later pairs. The comparison with the copy named before
  // catches that.
  const std::vector<std::pair<std::string, MOLECULE_TYPE*>> kinds = {{"C", &c}, {"F", &f}, {"S", &s}, {"Z", &z}};
  for (const auto& [from, molecule] : kinds) {
    for (const std::string wanted : {"C", "F", "S", "Z"}) {
      SCOPED_TRACE(from + " -> " + wanted);
      Reset_Molecule_Error();
      // The copy is converted in place by the direct routine. When both kinds are the same no
      // branch applies, and the list must then repeat the input as it is.
      MOLECULE_TYPE direct = *molecule;
      const std::string pair = from + wanted;
      if (pair == "CF") Cartesian_to_Fractional(direct, cell);
      if (pair == "CS") Cartesian_to_Spherical(direct);
      if (pair == "CZ") Cartesian_to_Zmatrix(direct, nullptr, &cell);
      if (pair == "FC") Fractional_to_Cartesian(direct, cell);
      if (pair == "FS") Fractional_to_Spherical(direct, cell);
      if (pair == "FZ") Fractional_to_Zmatrix(direct, cell);
      if (pair == "SC") Spherical_to_Cartesian(direct);
      if (pair == "SF") Spherical_to_Fractional(direct, cell);
      if (pair == "SZ") Spherical_to_Zmatrix(direct, nullptr, &cell);
      if (pair == "ZC") Zmatrix_to_Cartesian(direct);
      if (pair == "ZF") ZMatrix_to_Fractional(direct, cell);
      if (pair == "ZS") Zmatrix_to_Spherical(direct);
      ASSERT_FALSE(failed()) << message();
      ATOM_LIST_TYPE list;
      const MOLECULE_TYPE before = *molecule;
      Molecule_To_Atom_List(*molecule, list, wanted, &cell);
      ASSERT_FALSE(failed()) << message();
      ASSERT_EQ(list.Num_Atoms, 3);
      for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(list.Atoms(i).Label, direct.Atom_Name(i));
        for (int d = 1; d <= 3; ++d) {
          // Exact equality requires the list routine to do the same arithmetic as the direct
          // conversion, so a different route through another kind could fail here by rounding
          // alone.
          EXPECT_EQ(list.Atoms(i).X(d), direct.Coor(d, i));
          EXPECT_EQ(molecule->Coor(d, i), before.Coor(d, i));  // the input is not changed
        }
      }
    }
  }
  // The default kind is F; a lower-case letter or another word means no
  // conversion.
  ATOM_LIST_TYPE list;
  Molecule_To_Atom_List(c, list, std::nullopt, &cell);
  EXPECT_EQ(list.Atoms(2).X(1), f.Coor(1, 2));
  for (const char* kind : {"f", "Q", ""}) {
    Molecule_To_Atom_List(c, list, kind, &cell);
    EXPECT_FALSE(failed());
    EXPECT_EQ(list.Atoms(2).X(1), c.Coor(1, 2));
  }
  // F needs the cell, S from C does not.
  Molecule_To_Atom_List(c, list, "F");
  EXPECT_TRUE(failed());
  EXPECT_EQ(message(), "You need the Cell_Type on this routine");
  EXPECT_EQ(list.Num_Atoms, 0);
  // Without this reset the flag from the refused call would empty the next list too, as the checks
  // further down show.
  Reset_Molecule_Error();
  Molecule_To_Atom_List(c, list, "S");
  EXPECT_FALSE(failed());
  EXPECT_EQ(list.Num_Atoms, 3);
  // A flag left set empties every converting call, not the others.
  Molecule_Error_State.Molecule_Error_Flag = true;
  Molecule_To_Atom_List(c, list, "S");
  EXPECT_EQ(list.Num_Atoms, 0);
  // The molecule is already Cartesian, so no conversion runs and the flag, still set, does not
  // matter.
  Molecule_To_Atom_List(c, list, "C");
  EXPECT_EQ(list.Num_Atoms, 3);
  // No atoms: an empty list and no error.
  Reset_Molecule_Error();
  MOLECULE_TYPE empty;
  Molecule_To_Atom_List(empty, list, "Z");
  EXPECT_FALSE(failed());
  EXPECT_EQ(list.Num_Atoms, 0);
  // Placed only: a Cartesian molecule that is not placed has no fractional atoms.
  MOLECULE_TYPE loose = c;
  loose.In_Crystal = false;
  Molecule_To_Atom_List(loose, list, "F", &cell);
  EXPECT_EQ(message(), "Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
  EXPECT_EQ(list.Num_Atoms, 0);
}

TEST(TwoStepConversions, ResultsAndMessages) {
  const CELL_TYPE cell = monoclinic();
  Reset_Molecule_Error();
  MOLECULE_TYPE s = placed_molecule();
  Cartesian_to_Spherical(s);
  MOLECULE_TYPE c;
  // Given an output molecule, the conversion leaves its input alone, so s is still spherical;
  // without one, as in the call above, it overwrites its argument.
  Spherical_to_Cartesian(s, &c);
  ASSERT_FALSE(failed());
  EXPECT_EQ(s.Coordinates_Type, "S");
  EXPECT_EQ(c.Coordinates_Type, "C");
  EXPECT_EQ(c.Atom_Name(3), s.Atom_Name(3));
  EXPECT_EQ(c.Occ_Codes(2), s.Occ_Codes(2));
  EXPECT_EQ(c.Centre(3), s.Centre(3));
  // The position has been through angles and back, so it is compared with a tolerance.
  EXPECT_NEAR(c.Coor(1, 2), 1.4f, 1e-5f);

  MOLECULE_TYPE f;
  Spherical_to_Fractional(s, cell, &f);
  ASSERT_FALSE(failed()) << message();
  EXPECT_EQ(f.Coordinates_Type, "F");
  EXPECT_TRUE(f.Euler_Set);
  // Not placed: (II), the molecule unchanged.
  MOLECULE_TYPE loose = s;
  loose.In_Crystal = false;
  // The first step, to Cartesian, works without placement; the second, to fractional, needs it.
  // That gives (II), and the argument is not overwritten by the half-done result.
  Spherical_to_Fractional(loose, cell);
  EXPECT_EQ(message(), "Error in Spherical_to_Fractional: Intermediate procedure fail (II)!");
  EXPECT_EQ(loose.Coordinates_Type, "S");

  // A flag left set fails the first step; too few atoms for a Z-matrix
  // fail the second.
  Molecule_Error_State.Molecule_Error_Flag = true;
  Spherical_to_Fractional(s, cell);
  EXPECT_EQ(message(), "Error in Spherical_to_Fractional: Intermediate procedure fail (I)!");
  EXPECT_EQ(s.Coordinates_Type, "S");
  Reset_Molecule_Error();
  MOLECULE_TYPE pair;
  Init_Molecule(pair, 2);
  // Two atoms are enough for spherical to Cartesian, so the failure comes from the Z-matrix step
  // and is reported as (II).
  pair.Coordinates_Type = "S";
  Spherical_to_Zmatrix(pair, nullptr, &cell);
  EXPECT_EQ(message(), "Error in Spherical_to_Zmatrix: Intermediate procedure fail (II)!");
  EXPECT_EQ(pair.Coordinates_Type, "S");

  // A Z-matrix molecule that is not placed comes back Cartesian, flagged.
  Reset_Molecule_Error();
  MOLECULE_TYPE z = placed_molecule();
  z.In_Crystal = false;
  Cartesian_to_Zmatrix(z);
  ASSERT_FALSE(failed()) << message();
  MOLECULE_TYPE zf;
  ZMatrix_to_Fractional(z, cell, &zf);
  EXPECT_TRUE(failed());
  // Unlike Spherical_to_Fractional, this route reports the message of the inner conversion and not
  // one of its own.
  EXPECT_EQ(message(), "Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
  EXPECT_EQ(zf.Coordinates_Type, "C");
  EXPECT_EQ(zf.N_Atoms, 3);
  EXPECT_EQ(z.Coordinates_Type, "Z");

  // Z -> S -> C gives the Z -> C positions.
  Reset_Molecule_Error();
  MOLECULE_TYPE zs, zsc, zc;
  // None of these conversions needs a cell or a placement, so z can be used although In_Crystal is
  // false.
  Zmatrix_to_Spherical(z, &zs);
  Spherical_to_Cartesian(zs, &zsc);
  Zmatrix_to_Cartesian(z, &zc);
  ASSERT_FALSE(failed()) << message();
  for (int32_t i = 1; i <= 3; ++i)
    for (int d = 1; d <= 3; ++d) EXPECT_NEAR(zsc.Coor(d, i), zc.Coor(d, i), 1e-5f);
}

}  // namespace
