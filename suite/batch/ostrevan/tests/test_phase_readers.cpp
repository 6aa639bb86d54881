// Ostrevan's collection readers: the CIF line rules (against python3-gemmi on
// the real files), the ICSD text and CRYSTIN layouts, and truncated files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "suite/batch/ostrevan/phase_store.h"
#include "suite/batch/ostrevan/tests/test_support.h"
#include "suite/common/file_io.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"

namespace ostrevan {
namespace {

using namespace morvelan;
using ostrevan_test::CifBlock;
using ostrevan_test::NaClBlock;
namespace fs = std::filesystem;

class Readers : public ostrevan_test::OstrevanTest {
 protected:
  // Reads the first structure of the file with the reader of its kind.
  void Read(const std::string& path, int number = 1) {
    TextFile f;
    ASSERT_EQ(f.Open(path), 0);
    switch (PhaseFileKindOf(path)) {
      case PhaseFileKind::Cif: ReadCifPhase(f, v, *c, number); break;
      case PhaseFileKind::IcsdText: ReadIcsdTextPhase(f, v, *c, number); break;
      case PhaseFileKind::Crystin: ReadCrystinPhase(f, v, *c, number); break;
      default: FAIL() << path;
    }
  }
  tvzd& v = vzdp[1];
  std::unique_ptr<tcry> c = std::make_unique<tcry>();
};

TEST_F(Readers, CifItemRules) {
  struct Case {
    std::string item, value;
    std::string group;
    double pressure;
  } cases[] = {
      {"_symmetry_space_group_name_H-M", "'P 4/n m m :2'", "P4/nmm", 0},
      {"_space_group_name_H-M", "'F d -3 m :1'", "Fd-3mS", 0},
      {"_diffrn_ambient_pressure", "101.325", "Pm-3m", 0},
      {"_cell_measurement_pressure", "1.0E6", "Pm-3m", 10},
  };
  for (const Case& k : cases) {
    std::string text =
        CifBlock(7, "Fe", "P m -3 m", 3, "Fe1 Fe3+ 0 0 0\nO1 O2- 0.5 0.5 0.5\nFe2 Fe 0.5 0 0\n");
    // (an item the block gives already takes the new value: a data name
    // given twice is refused)
    const size_t given = text.find(k.item + " ");
    if (given != std::string::npos) text.replace(given, text.find('\n', given) - given, k.item + " " + k.value);
    else text.insert(text.find("loop_"), k.item + " " + k.value + "\n");
    Read(Write("a.cif", text), 4);
    SCOPED_TRACE(k.item);
    EXPECT_EQ(c->SpaceGroup.str(), k.group);
    EXPECT_NEAR(c->Pressure, k.pressure, 1e-12);
    ASSERT_EQ(v.AtomCount, 3);
    EXPECT_EQ(v.Charge[1], 3);
    EXPECT_EQ(v.Charge[2], -2);
    EXPECT_EQ(v.Charge[3], 0);
    EXPECT_EQ(c->Temperature, DefaultTemperature);
    EXPECT_EQ(c->Phase, 4);
  }
}

// Blocks without an end line are structures of their own (they were read as
// one, the atoms of both in the cell of the last); a damaged block is refused
// by its name and line and the next block still reads.
TEST_F(Readers, CifBlocksAreStructuresOfTheirOwn) {
  TextFile f;
  ASSERT_EQ(f.Open(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/two_blocks.cif"), 0);
  ClearMessages();
  ReadCifPhase(f, v, *c, 1);
  EXPECT_EQ(v.AtomCount, 0);
  EXPECT_EQ(c->Error, "data_first: line 20: _atom_site_fract_z '?' of atom O2 cannot be read");
  ReadCifPhase(f, v, *c, 2);
  ASSERT_EQ(v.AtomCount, 1);
  EXPECT_EQ(v.Label[1].str(), "Si1 ");
  EXPECT_DOUBLE_EQ(v.CellLen[0], 4.21);
  EXPECT_DOUBLE_EQ(v.CellLenEsd[0], 0.0005);
  EXPECT_EQ(c->SpaceGroup.str(), "Fd-3mS");
  EXPECT_TRUE(PendingMessages().empty());
  // the first block mended reads with its code and title
  std::stringstream fixture;
  fixture << std::ifstream(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/two_blocks.cif").rdbuf();
  std::string text = fixture.str();
  text.replace(text.find("0.1 0.2 ? 1"), 11, "0.1 0.2 0.3 1");
  Read(Write("mended.cif", text));
  ASSERT_EQ(v.AtomCount, 3);
  EXPECT_DOUBLE_EQ(v.CellLen[2], 13.7489);
  EXPECT_EQ(c->SpaceGroup.str(), "R-3c");
  EXPECT_EQ(v.Title.str(), "Fe2O3  ICSD:012345");
  EXPECT_EQ(c->Code, 12345);
}

TEST_F(Readers, CifTitleOfDatabaseCode) {
  Read(Write("n.cif", NaClBlock(12345)));
  EXPECT_EQ(v.Title.str(), "NaCl  ICSD:012345");
  EXPECT_EQ(v.FormulaUnits, -1);
}

TEST_F(Readers, CifAtomAndColumnLimits) {
  const std::string cell = "_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n";
  std::string rows = "data_big\n" + cell + "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
  for (int i = 0; i <= MaxPhaseAtoms; ++i) rows += "C" + std::to_string(i) + " 0.1 0.2 0.3\n";  // (a row given again is refused)
  Read(Write("big.cif", rows), 5);
  EXPECT_EQ(v.AtomCount, MaxPhaseAtoms);
  EXPECT_TRUE(c->TooManyReported);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"5. Phase: too many atoms, maximum is 19200"});
  ClearMessages();

  std::string wide =
      "data_w\n_database_code_ICSD 77\n" + cell + "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
  for (int i = 0; i < 97; ++i) wide += "_atom_site_extra_" + std::to_string(i) + "\n";
  std::string row = "C1 0.1 0.2 0.3";
  for (int i = 0; i < 97; ++i) row += " 0";
  Read(Write("wide.cif", wide + row + "\n"));
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"qcifat: 77 _atom_site_extra_96"});
  EXPECT_EQ(v.AtomCount, 1);
}

// Every CIF of the test data and the fixtures against gemmi under the
// reader's rules (scripts/checks/ostrevan_cif_gemmi.py).
TEST_F(Readers, CifAgainstGemmi) {
  std::vector<std::string> files = {std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/two_blocks.cif"};
  const std::string dataDir = std::string(MORVELAN_TESTDATA_DIR) + "/real";
  std::error_code ec;
  const bool haveData = fs::is_directory(dataDir, ec);
  if (haveData)
    for (const auto& e : fs::directory_iterator(dataDir))
      if (LowerCase(e.path().extension().string()) == ".cif") files.push_back(e.path().string());
  const std::string script = std::string(MORVELAN_SOURCE_DIR) + "/scripts/checks/ostrevan_cif_gemmi.py";
  int compared = 0;
  for (const std::string& file : files) {
    int code = -1;
    ASSERT_EQ(StartProgram("/usr/bin/python3", {script, file, Path("ref.txt")}, true, &code, nullptr), 0);
    if (code != 0 && !std::getenv("CI")) GTEST_SKIP() << "python3-gemmi not installed";
    ASSERT_EQ(code, 0) << file;
    std::ifstream in(Path("ref.txt"));
    std::string word;
    in >> word;
    if (word == "skipped") continue;
    SCOPED_TRACE(file);
    Read(file);
    if (word == "refused") {  // a "?" where the structure needs a value
      EXPECT_EQ(v.AtomCount, 0);
      ++compared;
      continue;
    }
    double cell[12];
    for (double& x : cell) in >> x;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(v.CellLen[k], cell[2 * k], 1e-9);
      EXPECT_NEAR(v.CellLenEsd[k], cell[2 * k + 1], 1e-9);
      EXPECT_NEAR(v.CellAng[k], cell[6 + 2 * k], 1e-9);
      EXPECT_NEAR(v.CellAngEsd[k], cell[7 + 2 * k], 1e-9);
    }
    int atoms = 0;
    std::string group;
    in >> word >> atoms >> word >> group;
    EXPECT_EQ(v.AtomCount, atoms);
    EXPECT_EQ(c->SpaceGroup.str(), group);
    ++compared;
  }
  EXPECT_GE(compared, 1);
  if (!haveData) GTEST_SKIP() << "no test data in " << dataDir << " (fixtures compared)";
}

// ---------------------------------------------------------------- ICSD text

const char* const IcsdText =
    "*data for ICSD #  12345\n"
    "Coll Code  12345\n"
    "Chem Name  Iron Oxide\n"
    "Structured Fe2 O3\n"
    "Reference  Journal\n"
    "            of Tests 12 (2001)\n"
    "Unit Cell  5.0356(2) 5.0356(2) 13.7489(7) 90. 90. 120.\n"
    "Space Group R -3 C H\n"
    "Z          6\n"
    "Comments   X-ray diffraction (powder)\n"
    "Comments   Temperature in Kelvin: 293(2)\n"
    "Atom  # OX SITE x y z SOF H ITF(B)\n"
    " Fe    1 +3 4 a 0 0 0 1. 0 0.5(1)\n"
    " Zz  not an atom line\n"
    "*end for ICSD #  12345\n";

TEST_F(Readers, IcsdTextRecord) {
  Read(Write("a.txt", IcsdText));
  ASSERT_EQ(v.AtomCount, 1);
  EXPECT_EQ(v.Label[1].str(), "Fe1 ");
  EXPECT_EQ(v.Charge[1], 3);
  EXPECT_EQ(v.Wyckoff[1].str(), "4a");
  EXPECT_DOUBLE_EQ(v.Biso[1], 0.5);
  EXPECT_DOUBLE_EQ(v.BisoEsd[1], 0.1);
  EXPECT_EQ(c->Mult[1], 4);
  EXPECT_EQ(c->DispKind, 'B');
  EXPECT_EQ(c->Experiment.str(), "XRD powder");
  EXPECT_EQ(c->Temperature, 297.15);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"1: Error convert temperature: 293(2)"});
  EXPECT_EQ(c->SpaceGroup.str(), "R-3CH");
  EXPECT_EQ(v.SpaceGroup.str(), "R-3C");
  EXPECT_DOUBLE_EQ(v.CellLen[2], 13.7489);
  EXPECT_DOUBLE_EQ(v.CellLenEsd[2], 0.0007);
  EXPECT_EQ(v.FormulaUnits, -6);
  EXPECT_EQ(c->Journal.str(), "Journal of Tests 12 (2001)");
  EXPECT_EQ(v.Title.str(), "Fe2O3  ICSD:012345");
  EXPECT_EQ(c->RemarkCount, 1);
  EXPECT_EQ(c->Remark[1].str(), "X-ray diffraction (powder); Temperature in Kelvin: 293(2); ");
}

TEST_F(Readers, IcsdTextSecondAtomTableAndUValues) {
  std::string text = IcsdText;
  text.insert(text.find("*end for"), "Atom  # OX SITE x y z SOF H ITF(U)\n Fe    2 +3 4 a 0 0 0 1. 0 0.1\n");
  text.replace(text.find("ITF(B)"), 6, "ITF(U)");
  Read(Write("b.txt", text));
  ASSERT_EQ(v.AtomCount, 1);  // only the first table
  EXPECT_NEAR(v.Biso[1], 0.5 * 78.95683521, 1e-9);
  EXPECT_EQ(c->DispKind, 'U');
}

TEST_F(Readers, IcsdTextDamagedNumbersRefuseTheStructureAtTheirLine) {
  // A number of the cell or of an atom that does not read was a 0 in its
  // place; a coordinate lost moved the others one field on; an atom given
  // twice, a second cell or a structure cut before its end were loaded.
  const struct {
    std::string at, by, message;
  } cases[] = {
      {" 0 0 0 1. 0", " 0 0l 0 1. 0", "1: Error convert atom Fe1 in line 13:  Fe    1 +3 4 a 0 0l 0 1. 0 0.5(1)"},
      {" 0 0 0 1. 0", " 0 0 1. 0", "1: Error convert atom Fe1 in line 13: "},
      {"0.5(1)", "0.5()", "1: Error convert atom Fe1 in line 13: "},
      {" Fe    1 +3 4", " Fe    1 +3 2147483650", "1: Error convert atom Fe1 in line 13: "},
      {"13.7489(7)", "13.7x489(7)", "1: Error convert unit cell in line 7: 5.0356(2) 5.0356(2) 13.7x489(7)"},
      {" 90. 90. 120.", " 90. 90. 120. 120.", "1: Error convert unit cell in line 7: "},
      {" 90. 90. 120.", " 90. 90. 1e30", "1: Error convert unit cell in line 7: "},
      {"Z          6", "Z          6.5", "1: Error convert Z in line 9: 6.5"},
      {"Coll Code  12345", "Coll Code  12345x", "1: Error convert collection code in line 2: "},
      {" Zz  not an atom line\n", " Fe    1 +3 4 a 0 0 0 1. 0 0.5(1)\n", "1: Error convert atom Fe1 given twice in line 14: "},
      {"Unit Cell  5.0356(2) 5.0356(2) 13.7489(7) 90. 90. 120.\n", "", "1: no unit cell"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.by);
    std::string text = IcsdText;
    ASSERT_NE(text.find(k.at), std::string::npos);
    text.replace(text.find(k.at), k.at.size(), k.by);
    ClearMessages();
    Read(Write("d.txt", text));
    EXPECT_EQ(v.AtomCount, 0);
    const std::vector<std::string> said = PendingMessages();
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const std::string& m) { return m.rfind(k.message, 0) == 0; }))
        << testing::PrintToString(said);
  }
  // cut before its end line: not loaded (and nothing said, as the format has it)
  std::string cut = IcsdText;
  cut.erase(cut.find("*end for"));
  ClearMessages();
  Read(Write("cut.txt", cut));
  EXPECT_EQ(v.AtomCount, 0);
}

TEST_F(Readers, IcsdTextLongDamagedLinesReadInLinearTime) {
  // A line of a million brackets or semicolons, or of " (" pairs (a damaged
  // export): each replacement copied the rest of the line, so one line ran
  // for minutes. The structure is still read whole, but for an atom line
  // whose brackets stand as fields after its last value: that atom is
  // damaged and the structure is refused, said at the line.
  const struct {
    std::string line, by;
  } cases[] = {
      {" Fe    1 +3 4 a 0 0 0 1. 0 0.5(1)\n", " Fe    1 +3 4 a 0 0 0 1. 0 0.5(1)" + std::string(1000000, ')') + "\n"},
      {"Reference  Journal\n", "Reference  Journal\nAuthor(s)  " + std::string(1000000, ';') + "\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.by.substr(0, 20));
    std::string text = IcsdText;
    text.replace(text.find(k.line), k.line.size(), k.by);
    const auto begin = std::chrono::steady_clock::now();
    Read(Write("long.txt", text));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_LT(seconds, 10.0);
    if (k.line.find("Fe") != std::string::npos) {
      EXPECT_EQ(v.AtomCount, 0);
      ASSERT_EQ(PendingMessages().size(), 2u);  // after the fixture's temperature
      EXPECT_EQ(PendingMessages()[1].rfind("1: Error convert atom Fe1 in line 13:  Fe    1 +3", 0), 0u);
      ClearMessages();
      continue;
    }
    ASSERT_EQ(v.AtomCount, 1);
    EXPECT_EQ(v.Label[1].str(), "Fe1 ");
    EXPECT_DOUBLE_EQ(v.CellLen[2], 13.7489);
    EXPECT_EQ(c->Code, 12345);
  }
  // A unit cell line of half a million " (" pairs ends, refused at its line.
  std::string text = IcsdText;
  text.replace(text.find("Unit Cell  "), 11, "Unit Cell  " + [] {
    std::string pairs;
    for (int i = 0; i < 500000; ++i) pairs += " (";
    return pairs;
  }());
  ClearMessages();
  const auto begin = std::chrono::steady_clock::now();
  Read(Write("cell.txt", text));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), 10.0);
  EXPECT_EQ(v.AtomCount, 0);
  ASSERT_EQ(PendingMessages().size(), 2u);
  EXPECT_EQ(PendingMessages()[0].rfind("1: Error convert unit cell in line 7: ", 0), 0u);
}

// ------------------------------------------------------------------ CRYSTIN

// A field right-aligned in w characters.
std::string F(const std::string& s, int w) {
  return std::string(w > static_cast<int>(s.size()) ? w - s.size() : 0, ' ') + s;
}

std::string CrystinText(bool withEnd) {
  std::string t;
  t += F("100", 8) + "Iron oxide\n";
  t += F("401", 8) + "Fe2 O3\n";
  t += F("600", 8) + "Journal  of   Tests\n";
  t += F("700", 8) + "Author A\n";
  t += F("800", 8) + F("8.3940", 9) + F("0.0010", 8) + F("8.3940", 9) + F("0.0010", 8) + F("8.3940", 9) +
       F("-0.001", 8) + F("90.0", 7) + F("0", 8) + "\n";
  t += F("", 8) + F("90.0", 7) + F("0", 8) + F("90.0", 7) + F("0", 8) + F("8", 3) + "\n";
  t += F("900", 8) + "F M 3- M\n";
  t += F("1600", 8) + "TEM 295\n";
  t += F("1200", 8) + "Fe 1" + F("3.0", 7) + F("8", 3) + "A" + F("0.125", 8) + F("0", 8) + F("0.125", 8) + F("0", 8) +
       F("0.125", 8) + F("0", 8) + "\n";
  t += F("", 8) + "U" + F("0.0127", 11) + F("", 9) + F("1.0", 7) + "\n";
  t += F("1200", 8) + "O  1" + F("-2.0", 7) + F("32", 3) + "e" + F("0.25", 8) + F("0", 8) + F("0.25", 8) + F("0", 8) +
       F("0.25", 8) + F("0", 8) + "\n";
  t += F("", 8) + "t" + F("0", 11) + F("", 9) + F("1.0", 7) + "\n";
  t += F("1500", 8) + "O  1 0.01" + F("", 9) + " 0.02" + F("", 9) + " 0.03\n";
  t += F("", 8) + " 0" + F("", 9) + " 0" + F("", 9) + " 0\n";
  if (withEnd) t += F("9900", 7) + "  98765\n";
  return t;
}

TEST_F(Readers, CrystinRecords) {
  Read(Write("a.cry", CrystinText(true)));
  ASSERT_EQ(v.AtomCount, 2);
  EXPECT_EQ(v.Label[1].str(), "Fe1 ");
  EXPECT_EQ(v.Label[2].str(), "O1  ");
  EXPECT_EQ(v.Wyckoff[1].str(), "8a");
  EXPECT_EQ(v.Charge[2], -2);
  EXPECT_NEAR(v.Biso[1], 1.0028, 5e-5);                  // U 0.0127 times 8 pi squared
  EXPECT_NEAR(v.Biso[2], 0.06 * 78.95683521 / 3, 1e-9);  // the anisotropic U values
  EXPECT_DOUBLE_EQ(v.CellLen[0], 8.394);
  EXPECT_EQ(v.CellLenEsd[2], 0);  // negative uncertainty
  EXPECT_EQ(v.FormulaUnits, -8);
  EXPECT_EQ(c->SpaceGroup.str(), "FM3-M");
  EXPECT_EQ(v.SpaceGroup.str(), "FM-3M");
  EXPECT_EQ(c->Code, 98765);
  EXPECT_EQ(c->Temperature, 295);
  EXPECT_EQ(c->Journal.str(), "Journal of Tests");
  EXPECT_EQ(v.Title.str(), "Fe2O3  ICSD: 98765");
}

TEST_F(Readers, CrystinDamagedNumbersRefuseTheStructureAtTheirLine) {
  // Three characters of "9E9" in the multiplicity field (its conversion to
  // int was undefined: the sanitizer ends the program), a multiplicity that
  // is no whole number, a letter in a coordinate (read as 0 before) and a
  // damaged anisotropic value, Z, cell or record: the structure is not
  // loaded, and the message names the structure, the field, the line and
  // its text.
  const struct {
    std::string at, by, message;
  } cases[] = {
      {F("1200", 8) + "Fe 1" + F("3.0", 7) + F("8", 3), F("1200", 8) + "Fe 1" + F("3.0", 7) + "9E9",
       "1: Error convert atom Fe1 in line 9: " + F("1200", 8) + "Fe 1" + F("3.0", 7) + "9E9"},
      {F("8", 3) + "A", "1.5A", "1: Error convert atom Fe1 in line 9: "},
      {"e" + F("0.25", 8), "e" + F("0.2x", 8), "1: Error convert atom O1 in line 11: "},
      {"O  1 0.01", "O  1 0.0l", "1: Error convert anisotropic O1 in line 13: "},
      {F("8", 3) + "\n", F("-8", 3) + "\n", "1: Error convert Z in line 6: "},
      // a blank inside a cell field (its columns moved) and a letter in a record number
      {"   8.3940  0.0010", "   8.3 40  0.0010", "1: Error convert unit cell in line 5: "},
      {F("1600", 8), "   l1600", "1: Error convert record in line 8: "},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.by);
    std::string text = CrystinText(true);
    ASSERT_NE(text.find(k.at), std::string::npos);
    text.replace(text.find(k.at), k.at.size(), k.by);
    Read(Write("m.cry", text));
    EXPECT_EQ(v.AtomCount, 0);
    ASSERT_EQ(PendingMessages().size(), 1u);
    EXPECT_EQ(PendingMessages()[0].rfind(k.message, 0), 0u) << PendingMessages()[0];
    ClearMessages();
  }
}

TEST_F(Readers, CrystinWithoutEndIsCleared) {
  Read(Write("b.cry", CrystinText(false)));
  EXPECT_EQ(v.AtomCount, 0);
}

// Every file cut after every line, and inside the line, loads without a
// fault (the sanitizers watch the readers).
TEST_F(Readers, TruncatedFilesOfEachFormat) {
  const std::string cif = NaClBlock(1) + NaClBlock(2);
  const std::pair<std::string, std::string> files[] = {
      {"t.cif", cif}, {"t.txt", std::string(IcsdText) + IcsdText}, {"t.cry", CrystinText(true) + CrystinText(true)}};
  PhaseStore store;
  ASSERT_TRUE(store.OpenTempFolder(dir));
  for (const auto& [name, text] : files) {
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', end + 1)) {
      for (size_t cut : {end + 1, end / 2 + 1}) {
        const std::string path = Write(name, text.substr(0, cut));
        const LoadResult r = LoadPhases(PhaseFileKindOf(path), path, store, LoadLimits(), 0, LoadEvents());
        EXPECT_TRUE(r.Opened);
        EXPECT_LE(r.Phases, 2);
        ClearMessages();
      }
    }
    const std::string path = Write(name, text);
    EXPECT_EQ(LoadPhases(PhaseFileKindOf(path), path, store, LoadLimits(), 0, LoadEvents()).Phases, 2) << name;
  }
}

}  // namespace
}  // namespace ostrevan
