// WIEN2k structure files: files written here read by python3-ase and an
// ase-written file read here (fixtures/struct_with_ase.py), hand-written
// files for lattice codes, MULT blocks and symmetry blocks, the writer's
// header, names, radii and options, LapwPar.ini radii, and hostile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/ini_file.h"
#include "suite/common/messages.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/wien2k_struct.h"
#include "suite/structure/tests/structure_generation_support.h"

using namespace morvelan;
using namespace morvelan::test;

namespace {

const char* const AtomBlock =
    "ATOM  -1: X=0.00000000 Y=0.00000000 Z=0.00000000\n"
    "          MULT= 2          ISPLIT= 8\n"
    "      -1: X=0.50000000 Y=0.50000000 Z=0.50000000\n"
    "Fe1        NPT=  781  R0=0.00005000 RMT=    2.0000   Z: 26.0\n"
    "LOCAL ROT MATRIX:    1.0000000 0.0000000 0.0000000\n"
    "                     0.0000000 1.0000000 0.0000000\n"
    "                     0.0000000 0.0000000 1.0000000\n";

std::string Header(const std::string& code, const std::string& groupPart, int nat = 1,
                   const std::string& cell = " 10.000000 10.000000 10.000000 90.000000 90.000000 90.000000") {
  std::string nats = std::to_string(nat);
  return "title  of   it\n" + PadTo(code, 4) + "LATTICE,NONEQUIV.ATOMS:" + std::string(3 - nats.size(), ' ') + nats +
         groupPart + "\nMODE OF CALC=RELA unit=ang\n" + cell + "\n";
}

class Wien2k : public GeneratedAtomsTest {
protected:
  void SetUp() override {
    GeneratedAtomsTest::SetUp();
    options = TOptions();
    LapwParPath.clear();
    StructLatticeCode.clear();
  }
  void TearDown() override {
    LapwParPath.clear();
    StructLatticeCode.clear();
    GeneratedAtomsTest::TearDown();
  }
  int Read(const std::string& name, int slot = 2) {
    std::string f = Path(name);
    return ReadStruct(f, vzdp[slot], options);
  }
  // Runs the ase script; false (test skipped) only outside CI without ase.
  bool Ase(const std::vector<std::string>& args) {
    std::vector<std::string> all{std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/struct_with_ase.py"};
    all.insert(all.end(), args.begin(), args.end());
    int code = -1;
    if (access("/usr/bin/python3", X_OK) != 0 || StartProgram("/usr/bin/python3", all, true, &code, nullptr) != 0 ||
        code != 0) {
      EXPECT_EQ(std::getenv("CI"), nullptr) << "python3-ase is needed (scripts/deps/suite-structure.txt)";
      return false;
    }
    return true;
  }
  tvzd& Generated(const std::string& name, double z, int slot = 1) {
    tvzd& v = Load(name, slot);
    v.FormulaUnits = -z;
    EXPECT_TRUE(GenerateNeighbours(v, VzdGen(slot)));
    return v;
  }
  TOptions options;
};

TEST_F(Wien2k, WrittenFilesReadByAseAndReadBack) {
  // Rock salt (F: ase takes the primitive cell), rutile, and corundum (R in
  // hexagonal axes: written and read in rhombohedral axes).
  const double ah = 4.7589, ch = 12.991;
  const double arh = std::sqrt(ah * ah / 3 + ch * ch / 9);
  const double alpharh = std::acos((2 * ch * ch - 3 * ah * ah) / (2 * ch * ch + 6 * ah * ah)) * 180 / M_PI;
  struct Case {
    const char* name;
    double z;
    int positions;          // in the file
    double aseA, aseAlpha;  // the cell ase reads
  } cases[] = {{"rocksalt", 4, 2, 5.64 / std::sqrt(2.0), 60},
               {"rutile", 2, 6, 4.5937, 90},
               {"corundum", 6, 10, arh, alpharh}};
  for (const Case& c : cases) {
    tvzd& v = Generated(c.name, c.z);
    ASSERT_TRUE(SaveStruct(Path(c.name), v, VzdGen(1), options)) << c.name;
    EXPECT_EQ(VzdpState.UsedCount, TestSlots);
    // Read back here: the same cell (rhombohedral axes for R) and labels.
    ASSERT_EQ(Read(c.name), 0) << c.name;
    const tvzd& w = vzdp[2];
    const bool r = std::string(c.name) == "corundum";
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(w.CellLen[k], r ? arh : v.CellLen[k], 1e-5) << c.name;
    if (r) { EXPECT_NEAR(w.CellAng[0], alpharh, 1e-5); }
    ASSERT_EQ(w.AtomCount, v.AtomCount) << c.name;
    for (int i = 1; i <= v.AtomCount; ++i) EXPECT_EQ(w.Label[i].str(), PadTo(v.Label[i].str(), 4));
    // And by ase: its cell, and each atom read here among its positions.
    if (!Ase({"read", Path(std::string(c.name) + ".struct"), Path("ase.txt")})) GTEST_SKIP() << "no python3-ase";
    std::vector<std::string> out = ReadLines(Path("ase.txt"));
    ASSERT_EQ(static_cast<int>(out.size()) - 1, c.positions) << c.name;
    std::istringstream cell(out[0].substr(5));
    double cp[6] = {};
    for (double& x : cp) cell >> x;
    EXPECT_NEAR(cp[0], c.aseA, 1e-4) << c.name;
    EXPECT_NEAR(cp[3], c.aseAlpha, 1e-4) << c.name;
    if (std::string(c.name) == "rocksalt") continue;  // ase's primitive axes
    for (int i = 1; i <= w.AtomCount; ++i) {
      bool found = false;
      for (size_t l = 1; l < out.size() && !found; ++l) {
        std::istringstream in(out[l]);
        std::string kind, symbol;
        Vec3 x{};
        in >> kind >> symbol >> x[0] >> x[1] >> x[2];
        found = SameSite(x, w.Xyz[i], 1e-5);
      }
      EXPECT_TRUE(found) << c.name << " " << w.Label[i].str();
    }
  }
}

TEST_F(Wien2k, AseFileReadHere) {
  if (!Ase({"write", Path("ase.struct")})) GTEST_SKIP() << "no python3-ase";
  ASSERT_EQ(Read("ase"), 0);
  const tvzd& v = vzdp[2];
  EXPECT_EQ(v.SpaceGroup.str(), "P1");
  ASSERT_EQ(v.AtomCount, 8);
  EXPECT_EQ(v.Label[1].str(), "Na  ");
  EXPECT_EQ(v.Label[2].str(), "Cl  ");
  EXPECT_NEAR(v.CellLen[0], 5.64, 1e-5);
  EXPECT_EQ(v.Xyz[3][2], 0.5);
  EXPECT_NEAR(v.Rmt[2], 2.0 * AngstromPerBohr, 1e-12);
  EXPECT_EQ(v.NuclearCharge[2], 17);
}

TEST_F(Wien2k, HandWrittenFiles) {
  // No group: every MULT position is an atom with the block's label and RMT.
  Write("p1.struct", Header("P", "") + AtomBlock);
  ASSERT_EQ(Read("p1"), 0);
  tvzd& v = vzdp[2];
  EXPECT_EQ(v.SpaceGroup.str(), "P1");
  ASSERT_EQ(v.AtomCount, 2);
  EXPECT_EQ(v.Label[1].str(), "Fe1 ");
  EXPECT_EQ(v.Label[2].str(), "Fe1 ");
  EXPECT_NEAR(v.Rmt[1], 2 * AngstromPerBohr, 1e-12);
  EXPECT_EQ(v.Xyz[2][1], 0.5);
  EXPECT_NEAR(v.CellLen[2], 5.29177, 1e-12);
  EXPECT_EQ(v.Occupancy[2], 1);
  EXPECT_EQ(v.FormulaUnits, -1);
  EXPECT_TRUE(v.LocalRot[1].empty());

  // Lattice codes of files without group.
  Write("b.struct", Header("CXZ", "") + AtomBlock);
  ASSERT_EQ(Read("b"), 0);
  EXPECT_EQ(v.SpaceGroup.str(), "B1");
  EXPECT_EQ(StructLatticeCode, "CXZ");
  Write("r.struct", Header("R", "", 1, " 10.000000 10.000000 20.000000 90.000000 90.000000120.000000") + AtomBlock);
  ASSERT_EQ(Read("r"), 0);
  EXPECT_EQ(v.SpaceGroup.str(), "P1R");
  EXPECT_NEAR(v.CellAng[0], v.CellAng[1], 1e-9);
  EXPECT_NE(v.CellAng[0], 90);

  // F with a group and its operators: the file's two plus the F translations.
  std::string fcc = Header("F", "225_Fm-3m") + AtomBlock +
                    "   2      NUMBER OF SYMMETRY OPERATIONS\n"
                    " 1 0 0 0.0000000\n 0 1 0 0.0000000\n 0 0 1 0.0000000\n       1\n"
                    "-1 0 0 0.0000000\n 0-1 0 0.0000000\n 0 0-1 0.0000000\n       2\n";
  Write("f.struct", fcc);
  ASSERT_EQ(Read("f"), 0);
  EXPECT_EQ(v.SpaceGroup.str(), "Fm-3m");
  EXPECT_EQ(v.AtomCount, 1);  // with a group the MULT positions are passed over
  EXPECT_EQ(v.SymOpCount, 8);
  EXPECT_EQ(v.SymOp[2][1][1], -1);
  options.WienOpenSymm = false;
  ASSERT_EQ(Read("f"), 0);
  EXPECT_EQ(v.SymOpCount, 0);

  // A rotation that is not the identity is kept as read.
  std::string rotated = Header("P", "") + AtomBlock;
  rotated.replace(rotated.find("1.0000000 0.0000000 0.0000000\n"), 30, "0.0000000 1.0000000 0.0000000\n");
  Write("rot.struct", rotated);
  ASSERT_EQ(Read("rot"), 0);
  EXPECT_EQ(v.LocalRot[2].substr(0, 50), "LOCAL ROT MATRIX:    0.0000000 1.0000000 0.0000000");
}

TEST_F(Wien2k, WriterDetails) {
  // A hexagonal P group, radii by element, an unoccupied atom.
  tvzd& v = vzdp[1];
  ClearVzd(v);
  v.Title = "hex";
  v.SpaceGroup = "P63/mmc";
  v.CellLen = {3, 3, 5};
  v.CellAng = {90, 90, 120};
  v.FormulaUnits = -2;
  AddAtom(v, "Ar1", {1.0 / 3, 2.0 / 3, 0.25});
  AddAtom(v, "K1", {0, 0, 0});
  AddAtom(v, "Rb12", {0.5, 0, 0});
  AddAtom(v, "Hf1", {0.1, 0.2, 0.3}, 0);
  ASSERT_TRUE(GenerateNeighbours(v, VzdGen(1)));
  v.Occupancy[4] = 0;
  ASSERT_EQ(v.CrystalSystem, 'H');
  Write("LapwPar.ini", "[RMT]\nAr=2,35\n");
  LapwParPath = Path("LapwPar.ini");
  options.WienSaveSymm = false;
  options.WienSaveZ = false;
  ASSERT_TRUE(SaveStruct(Path("hex"), v, VzdGen(1), options));
  std::vector<std::string> lines = ReadLines(Path("hex.struct"));
  ASSERT_GT(lines.size(), 4u);
  EXPECT_EQ(lines[1], PadTo("H   LATTICE,NONEQUIV.ATOMS:  3194_P63/mmc", 80));
  EXPECT_EQ(lines[2].size(), 80u);
  EXPECT_EQ(lines.back(), "   0      NUMBER OF SYMMETRY OPERATIONS");
  EXPECT_TRUE(HasMessage("Not saved: Hf1  Occupation=0.00"));
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  EXPECT_NE(text.find("Ar1        NPT=  781  R0=0.00010000 RMT=    2.3500  Z:     "), std::string::npos) << text;
  EXPECT_NE(text.find("K 1        NPT=  781  R0=0.00005000 RMT=    2.0000"), std::string::npos) << text;
  EXPECT_NE(text.find("Rb12       NPT=  781  R0=0.00001000"), std::string::npos) << text;
  EXPECT_NE(text.find("          MULT= 2          ISPLIT= 8\n"), std::string::npos) << text;
  EXPECT_NE(text.find("LOCAL ROT MATRIX:    1.0000000 0.0000000 0.0000000     \n"), std::string::npos);
  EXPECT_EQ(v.Rmt[1], 0);  // the structure given is not changed

  // R0 of element 72: written for an occupied hafnium atom.
  v.Occupancy[4] = 1;
  options.WienSaveZ = true;
  ASSERT_TRUE(SaveStruct(Path("hf"), v, VzdGen(1), options));
  std::string hf;
  for (const std::string& l : ReadLines(Path("hf.struct"))) hf += l + "\n";
  EXPECT_NE(hf.find("Hf1        NPT=  781  R0=0.00000500"), std::string::npos) << hf;
  EXPECT_NE(hf.find("Z: 72.0000"), std::string::npos) << hf;

  // The symmetry block alone.
  ASSERT_TRUE(SaveStructSym(Path("hex"), v));
  std::vector<std::string> sym = ReadLines(Path("hex.structsym"));
  ASSERT_EQ(sym.size(), 1u + 4u * static_cast<size_t>(v.PointOpCount));
  EXPECT_EQ(sym[1], " 1 0 0 0.0000000");
  EXPECT_EQ(sym[4], "       1");
}

TEST_F(Wien2k, RadiiAndMonoclinicCheck) {
  Write("LapwPar.ini", "[RMT]\nFe=2,10\nO=1.6\n");
  EXPECT_EQ(ReadRmtFromLapwPar(Path("LapwPar.ini"), "Fe"), 2.1);
  EXPECT_EQ(ReadRmtFromLapwPar(Path("LapwPar.ini"), "Cu"), 2.0);
  EXPECT_EQ(ReadRmtFromLapwPar(Path("none.ini"), "Fe"), 2.0);
  tvzd& v = vzdp[1];
  ClearVzd(v);
  v.FormulaCount = 2;
  v.FormulaSymbol[1] = "Fe";
  v.FormulaSymbol[2] = "O";
  AddAtom(v, "Fe1", {0, 0, 0});
  v.ElementSymbol[1] = "Fe";
  v.Rmt[1] = 1.95 * AngstromPerBohr;
  LapwParPath = Path("LapwPar.ini");
  std::string report;
  ASSERT_TRUE(SaveRmtToLapwPar(Path("new.ini"), v, report));
  EXPECT_EQ(report, "  Fe   1.95\r\n   O   1.60\r\n");
  std::vector<std::string> ini = ReadLines(Path("new.ini"));
  EXPECT_NE(std::find(ini.begin(), ini.end(), "Fe=1.95"), ini.end());

  v.CellLattice = 'M';
  v.GroupLattice = 'C';
  EXPECT_TRUE(CheckWien2kMonoclinic(v));
  EXPECT_TRUE(HasMessage("WIEN2k: Monoclinic face centered cell should be B (CXZ)"));
  ClearMessages();
  v.GroupLattice = 'B';
  EXPECT_FALSE(CheckWien2kMonoclinic(v));
  EXPECT_TRUE(PendingMessages().empty());
}

TEST_F(Wien2k, SavingRadiiKeepsEveryOtherFieldOfTheFile) {
  // The folder's LapwPar.ini in use, with radii, orbital settings and notes.
  const std::string text =
      "; radii of the group\n[RMT]\nFe=2,10\nO=1.6\nMn=2.45\nCu=1.9\n\n[INORB]\nFe=2, 0.35, 0.05\nMn=2,0.4,0\n"
      "[Other]\nKey=Value with blanks\n";
  Write("LapwPar.ini", text);
  LapwParPath = Path("LapwPar.ini");
  tvzd& v = vzdp[1];
  ClearVzd(v);
  const char* symbols[] = {"Fe", "O", "Cu"};
  v.FormulaCount = 3;
  for (int k = 1; k <= 3; ++k) v.FormulaSymbol[k] = symbols[k - 1];
  struct Atom {
    const char *label, *element;
    double rmtBohr;
  };
  const Atom atoms[] = {{"Fe1", "Fe", 2.3456789012345}, {"Fe2", "Fe", 1.5}, {"O1", "O", 0}, {"Cu1", "Cu", 1.75}};
  for (const Atom& a : atoms) {
    const int i = AddAtom(v, a.label, {0, 0, 0});
    v.ElementSymbol[i] = a.element;
    v.Rmt[i] = a.rmtBohr * AngstromPerBohr;
  }
  std::string report;
  ASSERT_TRUE(SaveRmtToLapwPar(Path("LapwPar.ini"), v, report));
  // the first atom of an element gives its radius; an element whose atoms
  // have none (O, read from a file without radii) keeps the file's value
  // instead of a radius of 0
  EXPECT_NEAR(ReadRmtFromLapwPar(Path("LapwPar.ini"), "Fe"), 2.3456789012345, 1e-12);
  EXPECT_EQ(ReadRmtFromLapwPar(Path("LapwPar.ini"), "O"), 1.6);
  EXPECT_NEAR(ReadRmtFromLapwPar(Path("LapwPar.ini"), "Cu"), 1.75, 1e-12);
  EXPECT_EQ(ReadRmtFromLapwPar(Path("LapwPar.ini"), "Mn"), 2.45);
  EXPECT_EQ(report, "  Fe   2.35\r\n   O   1.60\r\n  Cu   1.75\r\n");
  // every line of the file but the three radii written stays as it was
  std::vector<std::string> before = SplitItems(text, '\n'), after = ReadLines(Path("LapwPar.ini"));
  ASSERT_EQ(after.size(), before.size());
  for (size_t n = 0; n < before.size(); ++n) {
    const std::string key = before[n].substr(0, before[n].find('='));
    if (n < 6 && (key == "Fe" || key == "O" || key == "Cu")) continue;
    EXPECT_EQ(after[n], before[n]) << n;
  }
  TIniFile ini(Path("LapwPar.ini"));
  EXPECT_EQ(ini.ReadString("INORB", "Fe", ""), "2, 0.35, 0.05");
  EXPECT_EQ(ini.ReadString("Other", "Key", ""), "Value with blanks");

  // a new file beside a structure without radii takes the radii in use
  ASSERT_TRUE(SaveRmtToLapwPar(Path("new.ini"), v, report));
  EXPECT_EQ(ReadRmtFromLapwPar(Path("new.ini"), "O"), 1.6);
}

TEST_F(Wien2k, HostileFiles) {
  tvzd& v = vzdp[2];
  Write("noeq.struct", Header("P", "") + "ATOM  -1: X 0.1 Y 0.2\n");
  EXPECT_EQ(Read("noeq"), 2);
  EXPECT_TRUE(HasMessage(Path("noeq.struct") + ": ERROR line 5: ATOM -1: X 0.1 Y 0.2: no X= of the atom's position"))
      << testing::PrintToString(PendingMessages());
  Write("bad.struct", Header("P", "") + "ATOM  -1: X=a Y=0 Z=0\n");
  EXPECT_EQ(Read("bad"), 2);
  EXPECT_TRUE(HasMessage(Path("bad.struct") + ": ERROR line 5: ATOM -1: X=a Y=0 Z=0: no position X= Y= Z="))
      << testing::PrintToString(PendingMessages());
  ClearMessages();

  // MULT blocks past the record.
  std::string big = Header("P", "", 2) + "ATOM  -1: X=0 Y=0 Z=0\n          MULT=30000\n";
  for (int i = 1; i < 30000; ++i) big += "      -1: X=0.1 Y=0.1 Z=0.1\n";
  big += "A          NPT=  781  R0=0.00005000 RMT=    2.0000   Z: 26.0\nLOCAL ROT MATRIX: 1 0 0\n0 1 0\n0 0 1\n";
  big += "ATOM  -2: X=0 Y=0 Z=0\n          MULT=30000\n";
  for (int i = 1; i < 30000; ++i) big += "      -2: X=0.2 Y=0.1 Z=0.1\n";
  Write("big.struct", big);
  EXPECT_EQ(Read("big"), 2);
  EXPECT_TRUE(HasMessage("Too many atoms, maximum is 38400"));
  EXPECT_EQ(v.AtomCount, MaxAtoms);
  ClearMessages();

  // 193 operators.
  std::string ops = Header("P", "  1_P1") + AtomBlock + " 193      NUMBER OF SYMMETRY OPERATIONS\n";
  for (int j = 1; j <= 193; ++j) ops += " 1 0 0 0.0\n 0 1 0 0.0\n 0 0 1 0.0\n       " + std::to_string(j) + "\n";
  Write("ops.struct", ops);
  EXPECT_EQ(Read("ops"), 2);
  EXPECT_TRUE(HasMessage("Too big general position, maximum is 192"));
  ClearMessages();

  // Cut among the atoms it counts: the atoms read are kept, with the count
  // lost (the MULT positions of a file without group are atoms of their own).
  const struct {
    std::string text;
    int result, atoms;
    std::vector<std::string> messages;
  } cuts[] = {
      // (a last block without its name, radius and rotation lines is cut too)
      {Header("P", "", 2) + AtomBlock + "ATOM  -2: X=0.1 Y=0.2 Z=0.3\n          MULT= 1\n", 1, 3,
       {"line 13: Number of atoms: 2 => 1"}},
      {Header("P", "", 2) + AtomBlock, 1, 2, {"line 11: Number of atoms: 2 => 1"}},
      {Header("P", "", 3) + std::string(AtomBlock).substr(0, 50), 1, 1, {"line 5: Number of atoms: 3 => 0"}},
      // cut among the operations: the group from its symbol, no zero rows
      {Header("F", "225_Fm-3m") + AtomBlock + "   2      NUMBER OF SYMMETRY OPERATIONS\n"
           " 1 0 0 0.0000000\n 0 1 0 0.0000000\n 0 0 1 0.0000000\n       1\n-1 0 0 0.0000000\n",
       1, 1, {"line 17: Number of symmetry operations: 2 => 1"}},
  };
  for (const auto& c : cuts) {
    ClearMessages();
    Write("cut.struct", c.text);
    EXPECT_EQ(Read("cut"), c.result) << c.text;
    std::vector<std::string> named;
    for (const std::string& m : c.messages) named.push_back(Path("cut.struct") + ": " + m);
    EXPECT_EQ(PendingMessages(), named) << c.text;
    EXPECT_EQ(v.AtomCount, c.atoms) << c.text;
    EXPECT_EQ(v.SymOpCount, 0) << c.text;
  }
  ClearMessages();

  // Empty, missing and every prefix of a good file.
  // (an empty file is no structure: refused, where it once read as an empty P 1)
  Write("empty.struct", "");
  EXPECT_EQ(Read("empty"), 2);
  EXPECT_TRUE(HasMessage(Path("empty.struct") + ": ERROR line 1: the file ends before its title"))
      << testing::PrintToString(PendingMessages());
  EXPECT_EQ(v.AtomCount, 0);
  EXPECT_EQ(Read("missing"), 2);
  const std::string good = Header("F", "225_Fm-3m") + AtomBlock + "   1      NUMBER OF SYMMETRY OPERATIONS\n"
                                                              " 1 0 0 0.0000000\n 0 1 0 0.0000000\n 0 0 1 0.0000000\n";
  for (size_t n = 0; n <= good.size(); n += 4) {
    Write("t.struct", good.substr(0, n));
    ClearMessages();
    int r = Read("t");
    // a prefix without the atom or the operation says so, naming the file
    auto says = [&](const std::string& text) {
      for (const std::string& m : PendingMessages())
        if (m.rfind(Path("t.struct") + ": line ", 0) == 0 && m.size() > text.size() &&
            m.compare(m.size() - text.size(), text.size(), text) == 0)
          return true;
      return false;
    };
    EXPECT_TRUE(r == 0 || r == 2 ||
                (r == 1 && (says("Number of atoms: 1 => 0") || says("Number of symmetry operations: 1 => 0"))))
        << n;
    if (r == 1 && says("Number of symmetry operations: 1 => 0")) { EXPECT_EQ(v.SymOpCount, 0) << n; }
    EXPECT_LE(v.SymOpCount, MaxSymOps);
  }
  ClearMessages();
}

}  // namespace
