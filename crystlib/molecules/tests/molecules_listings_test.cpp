// The molecule, free-atom and molecular-crystal listings against golden
// files laid out by gfortran (scripts/references/make-molecule-listing-golden).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/molecules/zorl_molecular_crystals.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace {

using namespace zorl;
using Lines = std::vector<std::string>;

// An unset TMPDIR and an empty one are treated alike: both fall back to /tmp.
std::string scratch(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

Lines read_lines(const std::string& path) {
  std::ifstream in(path);
  // The check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a
  // value. A missing file is recorded as a failure and yields no lines, so a later size comparison
  // fails too.
  EXPECT_TRUE(in.good()) << path;
  Lines lines;
  // std::getline drops the line end, so trailing blanks count in a comparison but a missing
  // newline at the very end of the file does not.
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

Lines golden(const std::string& name) {
  return read_lines(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/" + name);
}

// What the writer puts on a unit, as lines.
Lines written(const std::function<void(int)>& write) {
  // Each call reuses this one path and Replace discards the previous listing, so the lines are
  // returned as a copy before the next call overwrites the file.
  const std::string path = scratch("listing.txt");
  constexpr int unit = 48;
  rt::open(unit, {.file = path, .status = rt::Status::Replace});
  write(unit);
  // The unit is closed before the file is read back, so the reader sees the finished listing.
  rt::close(unit);
  return read_lines(path);
}

void expect_lines(const Lines& got, const Lines& want) {
  // A different line count stops the helper here, which keeps the loop below from indexing past
  // the end of got. It returns only from this helper; the calling test goes on.
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(got[k], want[k]) << "line " << k + 1;
}

// The four molecules of the fixture blocks, read in order from one file.
std::vector<MOLECULE_TYPE> fixture_molecules() {
  // The unit number differs from the one in written, so the two helpers do not compete for a unit.
  constexpr int unit = 49;
  rt::open(unit, {.file = std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/listing_blocks.txt",
                  .status = rt::Status::Old, .action = rt::Action::Read});
  std::vector<MOLECULE_TYPE> molecules(4);
  // Each Read_Molecule continues where the one before stopped, so the blocks must stay in file
  // order. The callers rely on it: index 0 is the plain molecule, 2 the spherical one.
  for (MOLECULE_TYPE& m : molecules) {
    Read_Molecule(unit, m);
    EXPECT_FALSE(Molecule_Error_State.Molecule_Error_Flag) << Molecule_Error_State.Molecule_Error_Message;
  }
  rt::close(unit);
  return molecules;
}

TEST(MoleculeListings, MoleculesMatchTheGoldenListings) {
  const std::vector<MOLECULE_TYPE> molecules = fixture_molecules();
  // The names stand in the order of the fixture blocks; block k is compared with files[k].
  const char* files[4] = {"molecule_plain.txt", "molecule_molex_tls.txt", "molecule_spherical.txt",
                          "molecule_zmatrix.txt"};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(files[k]);
    expect_lines(written([&](int u) { Write_Molecule_Info(molecules[k], u); }), golden(files[k]));
  }
  // Lower-case coordinate letters list like upper-case ones.
  MOLECULE_TYPE lower = molecules[1];
  // The expected file is the one already used for molecules[1], so the case of the letter must
  // leave no trace in the listing.
  lower.Coordinates_Type = "c";
  expect_lines(written([&](int u) { Write_Molecule_Info(lower, u); }), golden("molecule_molex_tls.txt"));
}

TEST(MoleculeListings, CountsKindsAndCodeRows) {
  MOLECULE_TYPE m;
  // A count of 1000 needs four digits; the listing is expected to show three asterisks in its
  // place, as Fortran does when a number overflows its field.
  Init_Molecule(m, 1000);
  m.Coordinates_Type = "X";
  m.Molecule_Name = rt::fit("BIG", Molecule_Name_Length);
  const Lines lines = written([&](int u) { Write_Molecule_Info(m, u); });
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[3], "            Type of Molecular description: UNKNOWN ");
  EXPECT_EQ(lines[4], "                          Number of atoms: ***");
  EXPECT_EQ(lines[5], std::string(28, ' ') + "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3 ");
  // 1000 atom rows, no centre for an unknown kind, the Euler block.
  EXPECT_EQ(lines.size(), 6u + 1000u + 5u);

  // One code above 1.0E-5 is enough for the code row; 1.0E-5 itself is not.
  MOLECULE_TYPE placed;
  Init_Molecule(placed, 1);
  placed.In_Crystal = true;
  placed.Coordinates_Type = "F";
  // Each change is made on a fresh copy of the one-atom molecule, so codes from one case do not
  // reach the next. Only the number of lines is returned, and a code row shows up as one more than
  // plain.
  const auto rows_with = [&](const std::function<void(MOLECULE_TYPE&)>& set) {
    MOLECULE_TYPE copy = placed;
    set(copy);
    const Lines l = written([&](int u) { Write_Molecule_Info(copy, u); });
    return l.size();
  };
  const size_t plain = rows_with([](MOLECULE_TYPE&) {});
  EXPECT_EQ(rows_with([](MOLECULE_TYPE& c) { c.Occ_Codes(1) = 1.0e-5f; }), plain);
  EXPECT_EQ(rows_with([](MOLECULE_TYPE& c) { c.Occ_Codes(1) = 2.0e-5f; }), plain + 1);
  // A negative code counts as well: the threshold applies to the magnitude.
  EXPECT_EQ(rows_with([](MOLECULE_TYPE& c) { c.Biso_Codes(1) = -2.0e-5f; }), plain + 1);
  EXPECT_EQ(rows_with([](MOLECULE_TYPE& c) { c.Coor_Codes(2, 1) = 2.0e-5f; }), plain + 1);
}

// A Cartesian or fractional molecule without atoms has no centre: the
// listing says so, and no NaN is written.
TEST(MoleculeListings, MoleculeWithoutAtomsListsNoCentre) {
  // Both kinds have a centre computed from the atoms, where a count of zero would mean a division
  // by zero.
  for (const char* kind : {"C", "F"}) {
    SCOPED_TRACE(kind);
    MOLECULE_TYPE m;
    Init_Molecule(m);
    m.Coordinates_Type = kind;
    m.Molecule_Name = rt::fit("EMPTY", Molecule_Name_Length);
    const Lines lines = written([&](int u) { Write_Molecule_Info(m, u); });
    const std::string centre = "  => Geometrical centre of molecule ( EMPTY ): none, the molecule has no atoms";
    EXPECT_NE(std::find(lines.begin(), lines.end(), centre), lines.end());
    // Lower-casing first catches every spelling, such as NaN and NAN.
    for (const std::string& l : lines) EXPECT_EQ(rt::lower(l).find("nan"), std::string::npos) << l;
  }
}

ATOM_TYPE free_atom(const std::string& label, const std::string& chem, float x, float y, float z, float occ,
                    float biso) {
  ATOM_TYPE a;
  a.Label = rt::fit(label, Atom_Label_Length);
  a.Chem_Symbol = rt::fit(chem, Atom_Chem_Symbol_Length);
  a.X(1) = x;
  a.X(2) = y;
  a.X(3) = z;
  a.Occ = occ;
  a.Biso = biso;
  return a;
}

rt::Array<ATOM_TYPE, 1> fixture_free_atoms() {
  rt::Array<ATOM_TYPE, 1> atoms;
  atoms.allocate(3);
  // These values belong to golden/free_atoms.txt, so changing one here means changing that file
  // too. The long label, the negative coordinate and the five-digit 12345.678 put the column
  // widths to the test.
  atoms(1) = free_atom("O1", "O", 0.1f, 0.2f, 0.3f, 1.0f, 0.4f);
  atoms(2) = free_atom("Fe1_long_label_xyz", "Fe", 0.5f, 0.5f, 0.5f, 0.5f, 0.8f);
  atoms(3) = free_atom("Cu", "Cu", -0.125f, 1.0f, 12345.678f, 0.25f, 1.25f);
  return atoms;
}

TEST(MoleculeListings, FreeAtoms) {
  const rt::Array<ATOM_TYPE, 1> atoms = fixture_free_atoms();
  expect_lines(written([&](int u) { Write_Free_Atoms_Info(atoms, 3, u); }), golden("free_atoms.txt"));
}

TEST(MoleculeListings, MolecularCrystalIsMadeOfTheOtherReports) {
  MOLECULAR_CRYSTAL_TYPE c;
  Init_Molecular_Crystal(c);
  Cell_Metrics_Setup(RealVec3{{10.0f, 11.0f, 12.0f}}, RealVec3{{90.0f, 100.0f, 90.0f}}, c.Crystal_Cell);
  Set_SpaceGroup("P 21/c", c.Space_Group);
  // The cell and group parts come from their own writers, so this test checks how the crystal
  // listing is put together and not what those two reports say.
  const Lines cell = written([&](int u) { Write_Cell_Metrics_Info(c.Crystal_Cell, u); });
  const Lines group = written([&](int u) { Write_SpaceGroup_Info(c.Space_Group, u); });
  const Lines head = {"", "", "      Molecular Crystal Information  ", "      ----------------------------- ", " "};
  Lines bare = head;
  bare.insert(bare.end(), cell.begin(), cell.end());
  // Lines holding one blank differ from the empty lines at the start of head, since the comparison
  // is exact.
  bare.insert(bare.end(), {" ", " "});
  bare.insert(bare.end(), group.begin(), group.end());
  bare.push_back(" ");
  // Neither free atoms nor molecules: the listing ends after the group.
  expect_lines(written([&](int u) { Write_Molecular_Crystal_Info(c, u); }), bare);

  // Free atoms and two molecules, each framed by blank lines.
  c.N_Free_Atoms = 3;
  c.Free_Atoms = fixture_free_atoms();
  const std::vector<MOLECULE_TYPE> molecules = fixture_molecules();
  c.N_Molecules = 2;
  c.Molecules.allocate(2);
  // Fixture blocks 0 and 2 are the plain and the spherical molecule, matching the two golden names
  // in the loop below.
  c.Molecules(1) = molecules[0];
  c.Molecules(2) = molecules[2];
  Lines full = bare;
  // One blank line goes before and one after each block, so two of them separate neighbouring
  // blocks.
  full.push_back(" ");
  const Lines free_atoms = golden("free_atoms.txt");
  full.insert(full.end(), free_atoms.begin(), free_atoms.end());
  full.push_back(" ");
  for (const char* name : {"molecule_plain.txt", "molecule_spherical.txt"}) {
    full.push_back(" ");
    const Lines m = golden(name);
    full.insert(full.end(), m.begin(), m.end());
    full.push_back(" ");
  }
  expect_lines(written([&](int u) { Write_Molecular_Crystal_Info(c, u); }), full);
}

}  // namespace
