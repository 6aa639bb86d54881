// VASP, box and Jana structure files and the space-group search: the VASP
// writer read by python3-ase and an ase-written file read here
// (fixtures/vasp_with_ase.py), the names-line rules, refused counts and
// cells, Jana's two files, operators matched to their listing, and
// truncated files under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/system_helpers.h"
#include "suite/common/tests/test_helpers.h"
#include "suite/structure/space_group_search.h"
#include "suite/structure/vasp_box_jana.h"
#include "suite/structure/tests/structure_generation_support.h"

using namespace morvelan;
using namespace morvelan::test;

namespace {

class OtherFormats : public GeneratedAtomsTest {
protected:
  // Runs the ase script; false (test skipped) only outside CI without ase.
  bool Ase(const std::vector<std::string>& args) {
    const std::string script = std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/vasp_with_ase.py";
    std::vector<std::string> all{script};
    all.insert(all.end(), args.begin(), args.end());
    int code = -1;
    if (access("/usr/bin/python3", X_OK) != 0 ||
        StartProgram("/usr/bin/python3", all, true, &code, nullptr) != 0 || code != 0) {
      EXPECT_EQ(std::getenv("CI"), nullptr) << "python3-ase is needed (scripts/deps/suite-structure.txt)";
      return false;
    }
    return true;
  }
};

TEST_F(OtherFormats, VaspWriterReadByAse) {
  tvzd& v = Load("rocksalt", 1);
  v.FormulaUnits = -4;
  ASSERT_TRUE(GenerateNeighbours(v, VzdGen(1)));
  ASSERT_EQ(v.GroupLattice, 'F');
  ASSERT_TRUE(SaveVasp(Path("salt"), v, VzdGen(1)));
  EXPECT_EQ(v.CellLen[0], 5.64);  // the structure given stays as it was
  EXPECT_EQ(VzdpState.UsedCount, TestSlots);
  std::vector<std::string> lines = ReadLines(Path("salt.vaspin"));
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[1], " 5.64000000");
  EXPECT_EQ(lines[5], "   Na   Cl");
  EXPECT_EQ(lines[6], "    1    1");
  EXPECT_EQ(lines[7], "Direct");
  EXPECT_EQ(lines.size(), 10u);
  if (!Ase({"read", Path("salt.vaspin"), Path("ase.txt")})) GTEST_SKIP() << "python3-ase not installed";
  std::vector<std::string> out = ReadLines(Path("ase.txt"));
  ASSERT_EQ(out.size(), 5u);
  double volume = 0;
  std::sscanf(out[0].c_str(), "volume %lf", &volume);
  EXPECT_NEAR(volume, 5.64 * 5.64 * 5.64 / 4, 1e-4);
  EXPECT_EQ(out[1], "atoms 2");
  EXPECT_EQ(out[2].substr(0, 8), "atom Na ");
  EXPECT_EQ(out[3].substr(0, 8), "atom Cl ");
  double d = 0;
  std::sscanf(out[4].c_str(), "distance %lf", &d);
  EXPECT_NEAR(d, 2.82, 1e-5);
}

TEST_F(OtherFormats, VaspCellsThatCannotBeWritten) {
  tvzd& v = P1Cube("mono", 5);
  AddAtom(v, "C1", {0.1, 0.2, 0.3});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  v.GroupAxis = 'z';
  v.CrystalSystemText = "Monoclinic, unique axis z";
  EXPECT_FALSE(SaveVasp(Path("mono"), v, vzdgen()));
  EXPECT_FALSE(FileExists(Path("mono.vaspin")));
  EXPECT_TRUE(HasMessage("Cannot save VASP: Monoclinic, unique axis z"));
  EXPECT_EQ(VzdpState.UsedCount, TestSlots);
}

TEST_F(OtherFormats, VaspFileWrittenByAse) {
  if (!Ase({"write", Path("feo.vaspin")})) GTEST_SKIP() << "python3-ase not installed";
  tvzd& v = vzdp[1];
  ASSERT_EQ(ReadVasp(Path("feo"), v), 0);
  ASSERT_EQ(v.AtomCount, 12);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(v.Label[i].str(), "Fe" + std::to_string(i));
  for (int i = 5; i <= 12; ++i) EXPECT_EQ(v.Label[i].str(), "O" + std::to_string(i - 4));
  EXPECT_EQ(v.ElementSymbol[5].str(), "O");
  EXPECT_NEAR(v.Xyz[3][1], 0.1, 1e-12);
  EXPECT_NEAR(v.Xyz[12][0], 1.1, 1e-12);
  EXPECT_NEAR(v.CellLen[1], 5, 1e-9);
  EXPECT_EQ(v.CellAng[2], 90);
  EXPECT_EQ(v.SpaceGroup.str(), "P1");
  EXPECT_EQ(v.FormulaUnits, -1);
  EXPECT_EQ(v.FileName.str(), Path("feo"));
}

TEST_F(OtherFormats, VaspNamesAndCounts) {
  const std::string cell = "t\n 2.0\n 1 0 0\n 0 1 0\n 0 0 1\n";
  struct Case {
    std::string names, counts, mode;
    int result;
    std::vector<std::string> labels;
  } cases[] = {
      {"Fe O", "2 1", "Direct", 0, {"Fe1", "Fe2", "O1"}},
      {"2Fe 1O", "2 1", "direct", 0, {"Fe1", "Fe2", "O1"}},
      // A name ending in a digit names its group's run.
      {"C13 O", "2 1", "Direct", 0, {"C131", "C132", "O1"}},
      {"", "2 1", "Direct", 0, {"Qa1", "Qa2", "Qb1"}},
      {"Fe O", "2 1", "Cartesian", 0, {"Fe1", "Fe2", "O1"}},
      {"Fe O", "99999 99999", "Direct", 2, {}},
      {"Fe O", "-4", "Direct", 2, {}},
  };
  for (const Case& c : cases) {
    ClearMessages();
    Write("n.vaspin", cell + c.names + "\n" + c.counts + "\n" + c.mode + "\n 0.5 0.25 0.125\n 0.1 0.2 0.3\n 0.7 0.8 0.9\n");
    tvzd& v = vzdp[1];
    ASSERT_EQ(ReadVasp(Path("n.vaspin"), v), c.result) << c.names << "|" << c.counts;
    if (c.result == 2) {
      EXPECT_TRUE(HasMessage(c.counts[0] == '-' ? Path("n.vaspin") + ": ERROR line 7: -4: a negative count of atoms"
                                                : "Too many atoms, maximum is 38400"))
          << testing::PrintToString(PendingMessages());
      continue;
    }
    ASSERT_EQ(v.AtomCount, static_cast<int>(c.labels.size()));
    for (size_t i = 0; i < c.labels.size(); ++i) EXPECT_EQ(v.Label[static_cast<int>(i) + 1].str(), c.labels[i]);
    EXPECT_EQ(v.CellLen[0], 2.0);
    // In this cubic cell of 2 (scale 2 times unit vectors) Cartesian 0.25 is fractional 0.25.
    EXPECT_DOUBLE_EQ(v.Xyz[1][1], 0.25) << c.mode;
  }
}

// Layouts that other programs write: a negative scale (the cell volume),
// the older layout without a species line (the species then come from the
// comment line when it names them, as the format's readers take them), and
// species or counts that run over two lines. Where python3-ase reads the
// file too, its volume and symbols are the reference.
double CellVolume(const tvzd& v) {
  double c[3];
  for (int k = 0; k < 3; ++k) c[k] = std::cos(v.CellAng[k] * M_PI / 180);
  return v.CellLen[0] * v.CellLen[1] * v.CellLen[2] *
         std::sqrt(1 - c[0] * c[0] - c[1] * c[1] - c[2] * c[2] + 2 * c[0] * c[1] * c[2]);
}

TEST_F(OtherFormats, VaspLayoutsOfOtherPrograms) {
  const std::string fcc = " 0 0.5 0.5\n 0.5 0 0.5\n 0.5 0.5 0\n";
  const std::string box = " 4 0 0\n 0 5 0\n 0 0 6\n";
  const std::string three = "Direct\n 0 0 0\n 0.5 0.5 0\n 0.5 0 0.5\n";
  const struct {
    std::string text;
    std::vector<std::string> labels, elements;
    double a, volume;
    bool ase;  // python3-ase reads this layout as well
  } cases[] = {
      // silicon, primitive cell of a = 5.4307: volume 5.4307^3 / 4 (the ase
      // installed here takes a negative scale as a factor, so it is no
      // reference for those rows)
      {"Si\n -40.041233\n" + fcc + "Si\n2\nDirect\n 0 0 0\n 0.25 0.25 0.25\n", {"Si1", "Si2"}, {"Si", "Si"},
       5.4307 / std::sqrt(2.0), 40.041233, false},
      {"Si\n 5.4307\n" + fcc + "Si\n2\nDirect\n 0 0 0\n 0.25 0.25 0.25\n", {"Si1", "Si2"}, {"Si", "Si"},
       5.4307 / std::sqrt(2.0), 40.041233, true},
      {"Cube\n -120\n" + box + "Fe O\n1 2\n" + three, {"Fe1", "O1", "O2"}, {"Fe", "O"}, 4, 120, false},
      // no species line: the comment line names them, or the groups keep their marks
      {"Fe O\n 1.0\n" + box + "1 2\n" + three, {"Fe1", "O1", "O2"}, {"Fe", "O"}, 4, 120, true},
      {"Fe O from a relaxation\n 1.0\n" + box + " 1 2\n" + three, {"Fe1", "O1", "O2"}, {"Fe", "O"}, 4, 120, true},
      {"relaxed cell 3\n 1.0\n" + box + "1 2\n" + three, {"Qa1", "Qb1", "Qb2"}, {"Qa", "Qb"}, 4, 120, false},
      {"Fe O\n 1.0\n" + box + "1 2\nSelective dynamics\nDirect\n 0 0 0 T T T\n 0.5 0.5 0 F F F\n 0.5 0 0.5 T F T\n",
       {"Fe1", "O1", "O2"}, {"Fe", "O"}, 4, 120, true},
      // species and counts over two lines each
      {"t\n 1.0\n" + box + "Fe\nO\n1\n2\n" + three, {"Fe1", "O1", "O2"}, {"Fe", "O"}, 4, 120, false},
      {"t\n 1.0\n" + box + "Fe Ni\nO\n1 1\n1\n" + three, {"Fe1", "Ni1", "O1"}, {"Fe", "Ni", "O"}, 4, 120, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ClearMessages();
    Write("l.vaspin", c.text);
    tvzd& v = vzdp[1];
    ASSERT_EQ(ReadVasp(Path("l.vaspin"), v), 0) << testing::PrintToString(PendingMessages());
    ASSERT_EQ(v.AtomCount, static_cast<int>(c.labels.size()));
    for (size_t i = 0; i < c.labels.size(); ++i) EXPECT_EQ(v.Label[static_cast<int>(i) + 1].str(), c.labels[i]);
    EXPECT_EQ(v.ElementSymbol[1].str(), c.elements.front());
    EXPECT_EQ(v.ElementSymbol[v.AtomCount].str(), c.elements.back());
    EXPECT_NEAR(v.CellLen[0], c.a, 1e-4);
    const double volume = CellVolume(v);
    EXPECT_NEAR(volume, c.volume, 1e-4);
    EXPECT_DOUBLE_EQ(v.Xyz[2][0], 0.5 * (c.labels.size() == 3) + 0.25 * (c.labels.size() == 2));
    if (!c.ase || !Ase({"read", Path("l.vaspin"), Path("ase.txt")})) continue;
    std::vector<std::string> out = ReadLines(Path("ase.txt"));
    ASSERT_GE(out.size(), 2 + c.labels.size());
    double aseVolume = 0;
    std::sscanf(out[0].c_str(), "volume %lf", &aseVolume);
    EXPECT_NEAR(volume, aseVolume, 1e-4);
    for (size_t i = 0; i < c.labels.size(); ++i)
      EXPECT_EQ(out[2 + i].substr(0, out[2 + i].find(' ', 5)), "atom " + v.ElementSymbol[static_cast<int>(i) + 1].str());
  }
}

TEST_F(OtherFormats, VaspCartesianPositionsAreMadeFractional) {
  // a = (4 0 0), b = (0 5 0), c = (2 0 6), each times the scale 0.5, and
  // the Cartesian (1.5 1.25 1.5) times 0.5: x a + y b + z c = (0.75 0.625
  // 0.75) gives z = 0.25, y = 0.25 and, through the slanted c, x = 0.25.
  const std::string head = "t\n 0.5\n 4 0 0\n 0 5 0\n 2 0 6\nFe\n1\n";
  for (const std::string kind : {"Cartesian\n 1.5 1.25 1.5\n", "cart\n 1.5 1.25 1.5\n",
                                 "Selective dynamics\nCartesian\n 1.5 1.25 1.5 T T F\n",
                                 "Selective dynamics\nDirect\n 0.25 0.25 0.25 F F T\n"}) {
    Write("c.vaspin", head + kind);
    tvzd& v = vzdp[1];
    ASSERT_EQ(ReadVasp(Path("c.vaspin"), v), 0) << kind;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v.Xyz[1][k], 0.25, 1e-12) << kind << k;
    EXPECT_EQ(v.Occupancy[1], 1) << kind;
  }
  // three scale factors, one for each Cartesian axis of vectors and positions
  Write("c.vaspin", "t\n 0.5 0.25 1\n 4 0 0\n 0 10 0\n 1 0 3\nFe\n1\nCartesian\n 1.25 2.5 0.75\n");
  tvzd& v = vzdp[1];
  ASSERT_EQ(ReadVasp(Path("c.vaspin"), v), 0);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(v.Xyz[1][k], 0.25, 1e-12) << k;
  EXPECT_NEAR(v.CellLen[1], 2.5, 1e-12);
}

// The older layout without a species line: the species written after each
// position name the atoms (as pymatgen reads such files); without them the
// atoms keep their group marks, and the reader says so.
TEST_F(OtherFormats, VaspSpeciesAfterThePositions) {
  const std::string head = "LiFePO4\n1.0\n 10.3 0 0\n 0 6.0 0\n 0 0 4.7\n1 1 2\nDirect\n";
  Write("s.vaspin", head + " 0 0 0 Li\n 0.28 0.25 0.97 Fe\n 0.09 0.25 0.42 O\n 0.45 0.25 0.21 O\n");
  tvzd& v = vzdp[1];
  ClearMessages();
  ASSERT_EQ(ReadVasp(Path("s.vaspin"), v), 0);
  EXPECT_TRUE(PendingMessages().empty());
  ASSERT_EQ(v.AtomCount, 4);
  const char* labels[] = {"Li1", "Fe1", "O1", "O2"};
  const char* elements[] = {"Li", "Fe", "O", "O"};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(v.Label[i].str(), labels[i - 1]);
    EXPECT_EQ(v.ElementSymbol[i].str(), elements[i - 1]);
  }
  EXPECT_DOUBLE_EQ(v.Xyz[2][2], 0.97);
  // selective dynamics: the species follows the three flags
  Write("s.vaspin", "LiFePO4\n1.0\n 10.3 0 0\n 0 6.0 0\n 0 0 4.7\n1 1 2\nSelective dynamics\nDirect\n"
                    " 0 0 0 T T T Li\n 0.28 0.25 0.97 F F F Fe\n 0.09 0.25 0.42 T T T O\n 0.45 0.25 0.21 T T T O\n");
  ASSERT_EQ(ReadVasp(Path("s.vaspin"), v), 0);
  EXPECT_EQ(v.ElementSymbol[2].str(), "Fe");
  EXPECT_EQ(v.Label[4].str(), "O2");
  // a count lost: the species change inside a count, and the file is refused
  ClearMessages();
  Write("s.vaspin", "LiFePO4\n1.0\n 10.3 0 0\n 0 6.0 0\n 0 0 4.7\n2 2\nDirect\n"
                    " 0 0 0 Li\n 0.28 0.25 0.97 Fe\n 0.09 0.25 0.42 O\n 0.45 0.25 0.21 O\n");
  EXPECT_EQ(ReadVasp(Path("s.vaspin"), v), 2);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{Path("s.vaspin") + ": ERROR line 9: atom 2 is Fe, atom 1 of its count Li"});
  ClearMessages();
  // no species anywhere: the group marks stay, with a word
  Write("s.vaspin", "relaxed\n1.0\n 10.3 0 0\n 0 6.0 0\n 0 0 4.7\n1 1 2\nDirect\n"
                    " 0 0 0\n 0.28 0.25 0.97\n 0.09 0.25 0.42\n 0.45 0.25 0.21\n");
  ASSERT_EQ(ReadVasp(Path("s.vaspin"), v), 0);
  EXPECT_EQ(v.Label[3].str(), "Qc1");
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{Path("s.vaspin") +
                                                        ": Warning: the file names no species, the atoms keep the "
                                                        "group marks Qa, Qb, ..."});
}

// A damaged cell or a file cut before its atoms are all placed is refused
// with the reason; none of them is read as a structure.
TEST_F(OtherFormats, VaspFilesDamagedInTheirCellOrCut) {
  const std::string cell = " 1 0 0\n 0 1 0\n 0 0 1\n";
  const std::string atoms = "Fe O\n2 1\nDirect\n 0.5 0.25 0.125\n 0.1 0.2 0.3\n";
  const struct {
    std::string text, error;
  } cases[] = {
      {"t\n" + std::string(300, '7') + "\n" + cell + atoms + " 0.7 0.8 0.9\n",
       "ERROR line 2: " + std::string(80, '7') + ": a scale that makes a lattice vector of INF A"},
      {"t\n 2.0\n 1 0 0\n 0 0 0\n 0 0 1\n" + atoms + " 0.7 0.8 0.9\n", "ERROR line 5: the lattice vectors of lines 3 to 5 span no cell"},
      {"t\n 2.0\n 1 0 0\n 2 0 0\n 0 0 1\n" + atoms + " 0.7 0.8 0.9\n", "ERROR line 5: the lattice vectors of lines 3 to 5 span no cell"},
      {"t\n 2.0\n" + cell + atoms, "ERROR line 11: the file ends before the position of atom 3 of 3"},
      {"t\n 2.0\n" + cell + atoms + " 0.7 0.8",
       "ERROR line 11: 0.7 0.8: the position of atom 3 of 3: 2 value(s), 3 expected"},
      // a position of four numbers, a vector with a number split in two or
      // a letter in it, a count lost: each refused with its line
      {"t\n 2.0\n" + cell + atoms + " 0.7 0.8 0.9 0.1\n",
       "ERROR line 11: 0.7 0.8 0.9 0.1: the position of atom 3 of 3: 4 numbers, a position holds 3"},
      {"t\n 2.0\n 1 0 0\n 0 1 0\n 0 0 1 5\n" + atoms + " 0.7 0.8 0.9\n", "ERROR line 5: 0 0 1 5: 4 values, a lattice vector holds 3"},
      {"t\n 2.0\n 1 0 0\n 0 1x 0\n 0 0 1\n" + atoms + " 0.7 0.8 0.9\n", "ERROR line 4: 0 1x 0: 1x is no number"},
      {"t\n 2.0\n" + cell + "Fe O\n3\nDirect\n 0.5 0.25 0.125\n 0.1 0.2 0.3\n 0.7 0.8 0.9\n",
       "ERROR line 7: 3: 1 count(s) for the 2 species Fe O"},
      {"t\n 2.0\n" + cell + "Fe O\n2 x\nDirect\n 0.5 0.25 0.125\n 0.1 0.2 0.3\n 0.7 0.8 0.9\n",
       "ERROR line 7: 2 x: not all whole numbers, the counts of atoms expected"},
      {"t\n 2.O\n" + cell + atoms + " 0.7 0.8 0.9\n", "ERROR line 2: 2.O: 2.O is no number"},
      {"t\n 2.0\n" + cell + "Fe O\n2 1\nDirect\n 0.5 0.25 0.125\n \x1b" "0.1 0.2 0.3\n 0.7 0.8 0.9\n",
       "ERROR line 10: 0.1 0.2 0.3: the position of atom 2 of 3: a control byte (code 27)"},
      {"t\n 2.0\n" + cell + "Fe O\n", "ERROR line 7: the file ends before the atom counts"},
      {"t\n 2.0\n" + cell + "Fe O\n2 1\nPositions\n 0.5 0.25 0.125\n 0.1 0.2 0.3\n 0.7 0.8 0.9\n",
       "ERROR line 8: Positions: reading the kind of the positions (Direct or Cartesian)"},
      {"t\n 2.0\n" + cell + "Fe O\n2 1\n", "ERROR line 8: the file ends before the kind of the positions (Direct or Cartesian)"},
  };
  for (const auto& c : cases) {
    ClearMessages();
    Write("d.vaspin", c.text);
    EXPECT_EQ(ReadVasp(Path("d.vaspin"), vzdp[1]), 2) << c.text;
    EXPECT_EQ(PendingMessages(), std::vector<std::string>{Path("d.vaspin") + ": " + c.error}) << c.text;
  }
}

TEST_F(OtherFormats, BoxFiles) {
  Write("b.box", "cell (A): 10 20 5\nSi1 1 2 0.5\nO1  5 10 2.5\n\n");
  tvzd& v = vzdp[1];
  ASSERT_EQ(ReadBox(Path("b"), v), 0);
  ASSERT_EQ(v.AtomCount, 2);
  EXPECT_EQ(v.Xyz[1][0], 0.1);
  EXPECT_EQ(v.Xyz[1][1], 0.1);
  EXPECT_EQ(v.Xyz[2][2], 0.5);
  EXPECT_EQ(v.CellAng[1], 90);
  EXPECT_EQ(v.SpaceGroup.str(), "P1");
  Write("neg.box", "cell: 10 -20 5\nSi1 1 2 0.5\n");
  EXPECT_EQ(ReadBox(Path("neg.box"), v), 2);
  EXPECT_TRUE(HasMessage(Path("neg.box") + ": ERROR line 1: cell: 10 -20 5: reading lattice parameters"));
  Write("bad.box", "cell: 10 20 5\nSi1 1 2 0.5\nO1 1 x 2\n");
  EXPECT_EQ(ReadBox(Path("bad.box"), v), 2);
  EXPECT_TRUE(HasMessage(Path("bad.box") + ": ERROR line 3: O1 1 x 2: reading 2.atom coordinates"));
}

// Jana: the .m50 gives group and cell, the .m40 atoms in two-line blocks and
// their uncertainties; kind 2 beyond atom 100 keeps no anisotropic values.
TEST_F(OtherFormats, JanaFiles) {
  Write("j.m50", "title\nncomp 1\ncell 5.1 6.2 7.3 90 95 90\nspgroup P21/c(0 0 0) 14\nlambda 1.54\n");
  std::ostringstream m40, esd;
  const int atoms = 101;
  m40 << "  " << atoms << "  0\n";
  for (int k = 0; k < 4; ++k) m40 << "skipped\n";
  for (int i = 1; i <= atoms; ++i) {
    const int kind = i == 1 ? 1 : 2;
    m40 << "C" << i << "  1  " << kind << "  0.500000 0.100000 0.200000-0.300000\n";
    m40 << (kind == 1 ? "0.010000\n" : "0.010000 0.020000 0.030000 0.001000 0.002000 0.003000\n");
  }
  for (int k = 0; k < 5; ++k) m40 << "skipped\n";
  for (int i = 1; i <= atoms; ++i) {
    m40 << "C" << i << "  0.01 0.001 0.002 0.003\n";
    m40 << (i == 1 ? "0.0001\n" : "0.0001 0.0002 0.0003 0.0004 0.0005 0.0006\n");
  }
  Write("j.m40", m40.str());
  tvzd& v = vzdp[1];
  int component = 7;
  ASSERT_EQ(ReadJana(Path("j.m40"), v, component), 0);
  EXPECT_EQ(component, 1);
  EXPECT_EQ(v.SpaceGroup.str(), "P21/c");
  EXPECT_EQ(v.CellAng[1], 95);
  ASSERT_EQ(v.AtomCount, atoms);
  EXPECT_EQ(v.Label[12].str(), "C12");
  EXPECT_NEAR(v.Biso[1], 0.7895683521, 1e-12);
  EXPECT_NEAR(v.BisoEsd[1], 0.007895683521, 1e-12);
  EXPECT_NEAR(v.Xyz[5][2], -0.3, 1e-12);
  EXPECT_NEAR(v.SiteOcc[5], 0.5, 1e-12);
  EXPECT_NEAR(v.XyzEsd[5][2], 0.003, 1e-12);
  EXPECT_NEAR(v.SiteOccEsd[5], 0.01, 1e-12);
  EXPECT_TRUE(v.AnisoIsB[100]);
  EXPECT_NEAR(v.Aniso[100][5], 0.003 * 78.95683521, 1e-5);
  EXPECT_NEAR(v.AnisoEsd[100][5], 0.0006 * 78.95683521, 1e-6);
  EXPECT_FALSE(v.AnisoIsB[101]);
  EXPECT_EQ(v.FormulaUnits, 1);

  // Refusals: a negative count, a missing .m50, a .m50 without cell.
  Write("neg.m40", "  -3  0\n");
  Write("neg.m50", "cell 1 1 1 90 90 90\nspgroup P1\n");
  EXPECT_EQ(ReadJana(Path("neg.m40"), v, component), 2);
  EXPECT_TRUE(HasMessage(Path("neg.m40") + ": ERROR line 1: -3 0: Too many atoms, maximum is 38400"));
  Write("alone.m40", m40.str());
  EXPECT_EQ(ReadJana(Path("alone.m40"), v, component), 2);
  Write("nocell.m40", m40.str());
  Write("nocell.m50", "spgroup P1\n");
  EXPECT_EQ(ReadJana(Path("nocell.m40"), v, component), 2);

  // Cut among the atoms it counts, a number that is none, a line lost:
  // refused with the file and the line, not read as a smaller structure.
  const std::string text = m40.str();
  auto upTo = [&](int lines) {
    size_t end = 0;
    for (int k = 0; k < lines; ++k) end = text.find('\n', end) + 1;
    return end;
  };
  const struct {
    std::string text, message;
  } refused[] = {
      {text.substr(0, upTo(1 + 4 + 2 * 2)), "ERROR line 10: the file ends before atom 3 of 101"},
      {text.substr(0, upTo(1 + 4 + 2 * atoms + 5 + 7)),
       "ERROR line 220: the file ends before the uncertainties of atom 4 of 101's displacement"},
      {testfiles::Replace(text, "C2  1  2  0.500000 0.100000", "C2  1  2  0.500000 0.1O0000"),
       "ERROR line 8: C2 1 2 0.500000 0.1O0000 0.200000-0.300000: atom 2 of 101: 0.1O0000 is no number"},
      {text.substr(0, upTo(7)) + text.substr(upTo(8)),
       "ERROR line 8: 0.010000 0.020000 0.030000 0.001000 0.002000 0.003000: atom 2 of 101: 0.020000 is no whole "
       "number"},
      {text.substr(0, upTo(1 + 4 + 2 * atoms + 5)) + text.substr(upTo(1 + 4 + 2 * atoms + 5 + 2)),
       "ERROR line 213: C2 0.01 0.001 0.002 0.003: the uncertainties of atom 1 of 101: the label C2 where the "
       "uncertainties of C1 stand"},
  };
  Write("cut.m50", "cell 5 5 5 90 90 90\nspgroup P1\n");
  for (const auto& c : refused) {
    Write("cut.m40", c.text);
    ClearMessages();
    EXPECT_EQ(ReadJana(Path("cut.m40"), v, component), 2);
    EXPECT_EQ(PendingMessages(), std::vector<std::string>{Path("cut.m40") + ": " + c.message});
  }
  Write("cut.m50", "title\ncell 5 5 5 90 90\nspgroup P1\n");
  ClearMessages();
  EXPECT_EQ(ReadJana(Path("cut.m40"), v, component), 2);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{Path("cut.m50") + ": ERROR line 2: cell 5 5 5 90 90: 5 value(s), 6 expected"});
  ClearMessages();
}

TEST_F(OtherFormats, TruncatedAndBinaryFiles) {
  const std::string vasp = "t\n 2.0\n 1 0 0\n 0 1 0\n 0 0 1\nFe O\n2 1\nDirect\n 0.5 0.25 0.125\n 0.1 0.2 0.3\n 0.7 0.8 0.9\n";
  const std::string box = "cell (A): 10 20 5\nSi1 1 2 0.5\nO1  5 10 2.5\n";
  const std::string m40 = "  2  0\na\nb\nc\nd\nC1 1 1 0.5 0.1 0.2 0.3\n0.01\nC2 1 1 0.5 0.1 0.2 0.3\n0.01\n";
  std::mt19937 random(3);
  std::string noise(2000, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  Write("t.m50", "cell 1 1 1 90 90 90\nspgroup P1\n");
  int component = 0;
  auto prefixes = [&](const std::string& s) {
    std::vector<std::string> r{noise};
    for (size_t n = 0; n <= s.size(); n += 3) r.push_back(s.substr(0, n));
    return r;
  };
  for (const std::string& t : prefixes(vasp)) {
    Write("t.vaspin", t);
    EXPECT_LE(ReadVasp(Path("t.vaspin"), vzdp[1]), 2);
  }
  for (const std::string& t : prefixes(box)) {
    Write("t.box", t);
    EXPECT_LE(ReadBox(Path("t.box"), vzdp[1]), 2);
  }
  for (const std::string& t : prefixes(m40)) {
    Write("t.m40", t);
    EXPECT_LE(ReadJana(Path("t.m40"), vzdp[1], component), 2);
  }
  ClearMessages();
}

TEST_F(OtherFormats, SpaceGroupSearch) {
  tvzd& ref = Load("rocksalt", 1);
  ref.FormulaUnits = -4;
  ASSERT_TRUE(GenerateNeighbours(ref, VzdGen(1)));
  ASSERT_GT(ref.SymOpCount, 1);
  // The operators in shuffled order, under a symbol that names no group.
  tvzd& v = vzdp[2];
  ClearVzd(v);
  v.SpaceGroup = "P1";
  std::vector<int> order(static_cast<size_t>(ref.SymOpCount));
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i) + 1;
  std::shuffle(order.begin(), order.end(), std::mt19937(5));
  v.SymOpCount = ref.SymOpCount;
  for (int i = 1; i <= v.SymOpCount; ++i) v.SymOp[i] = ref.SymOp[order[static_cast<size_t>(i) - 1]];
  ASSERT_TRUE(SearchSpaceGroup(v));
  EXPECT_EQ(v.SpaceGroup.str(), "Fm-3m");
  EXPECT_EQ(v.GroupNumber, 225);
  EXPECT_EQ(VzdpState.UsedCount, TestSlots);

  // Translations rounded to seven decimals match no listing (hexagonal
  // thirds of P 63/m m c are not exact).
  tvzd& h = Load("rutile", 1);
  (void)h;
  tvzd& c = Load("corundum", 1);
  c.FormulaUnits = -6;
  ASSERT_TRUE(GenerateNeighbours(c, VzdGen(1)));
  ClearVzd(v);
  v.SpaceGroup = "P1";
  v.SymOpCount = c.SymOpCount;
  bool rounded = false;
  for (int i = 1; i <= v.SymOpCount; ++i) {
    v.SymOp[i] = c.SymOp[i];
    for (int r = 0; r < 3; ++r) {
      double t = v.SymOp[i][r][3];
      double t7 = std::round(t * 1e7) / 1e7;
      rounded = rounded || t7 != t;
      v.SymOp[i][r][3] = t7;
    }
  }
  ASSERT_TRUE(rounded);
  EXPECT_FALSE(SearchSpaceGroup(v));
  EXPECT_EQ(v.SpaceGroup.str(), "P1");

  // No operators: false at once, the pool untouched.
  ClearVzd(v);
  EXPECT_FALSE(SearchSpaceGroup(v));
  EXPECT_EQ(VzdpState.UsedCount, TestSlots);
}

}  // namespace
