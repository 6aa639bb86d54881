// Structure chemistry: elements from labels, snapping, shared sites, the
// occupancy conventions and the formula of rock salt, beta to B once per
// structure, molar weight and density from MolWei.tab (its weights compared
// with python3-gemmi's, fixtures/molwei_gemmi_reference.txt written by
// scripts/references/make-molwei-reference) and element lists.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "suite/common/messages.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/structure_chemistry.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vzd_record.h"
#include "suite/structure/vze_file.h"
#include "suite/structure/tests/structure_test_support.h"

using namespace morvelan;
namespace fs = std::filesystem;

namespace {

const std::string SelvaneSource = std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/data/selvane";

class Chemistry : public test::StructurePoolTest {
protected:
  void SetUp() override {
    StructurePoolTest::SetUp();
    MolWeiTable.reset();
  }
  void TearDown() override {
    StructurePoolTest::TearDown();
    MolWeiTable.reset();
    SelvaneDataDir.clear();
  }
};

using test::AddAtom;

// Rock salt with the multiplicities the generated atoms would give (4a, 4b
// of the 192 operators of Fm-3m).
void RockSalt(tvzd& v, double z) {
  ClearVzd(v);
  v.CellLen = {5.6402, 5.6402, 5.6402};
  v.CellAng = {90, 90, 90};
  v.FormulaUnits = -z;
  v.SymOpCount = 192;
  AddAtom(v, "Na1", {0, 0, 0}, 1, 1);
  AddAtom(v, "Cl1", {0.5, 0.5, 0.5}, 1, -1);
  UpdateVzd(v);
  v.Multiplicity[1] = v.Multiplicity[2] = 4;
  ApplyOccupancyMode(v, v.Multiplicity);
}

}  // namespace

TEST_F(Chemistry, ElementsFromLabels) {
  tvzd& v = vzdp[1];
  for (const char* l : {"fe1", "O", "Cl2", "1H", "OW1", "D1"}) AddAtom(v, l, {0, 0, 0});
  UpdateVzd(v);
  const char* symbols[] = {"Fe", "O", "Cl", "", "Ow", "D"};
  const int numbers[] = {26, 8, 17, 0, 0, 1};
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(v.ElementSymbol[i].str(), symbols[i - 1]) << i;
    EXPECT_EQ(v.AtomicNumber[i], numbers[i - 1]) << i;
    EXPECT_EQ(v.NuclearCharge[i], numbers[i - 1]) << i;
    EXPECT_EQ(v.Label[i].size(), 4) << i;
  }
  EXPECT_EQ(v.Label[1].str(), "fe1 ");  // the stored label keeps its case
  std::string label = "fe1";
  EXPECT_EQ(ElementFromLabel(label), "Fe");
  EXPECT_EQ(label, "Fe1");
  EXPECT_EQ(ElementSymbolOf(-26), "Fe");
  EXPECT_EQ(ElementSymbolOf(0), "");
  EXPECT_EQ(ElementSymbolOf(105), "");
}

TEST_F(Chemistry, SnappingAndSharedSites) {
  struct Row {
    double in, out;
  };
  tvzd& v = vzdp[1];
  for (const Row& r : {Row{0.33333, 1.0 / 3}, Row{-0.66668, -2.0 / 3}, Row{1.0, 0}, Row{1.25, 0.25}, Row{-1.25, -0.25},
                       Row{-0.25, -0.25}, Row{-1.0, 0}, Row{0.0833, 1.0 / 12}, Row{0.123456789, 0.12345679}}) {
    ClearVzd(v);
    AddAtom(v, "C", {r.in, 0, 0});
    SnapCoordinates(v);
    EXPECT_EQ(v.Xyz[1][0], r.out) << r.in;
  }

  ClearVzd(v);
  AddAtom(v, "Fe1", {0.1, 0.2, 0.3}, 0.5);
  AddAtom(v, "Co1", {0.1, 0.2, 0.30005}, 0.5);
  AddAtom(v, "Fe2", {1.1, 0.2, 0.3});
  AddAtom(v, "O1", {0.5, 0.5, 0.5});
  SetElements(v);
  LinkSharedSites(v);
  EXPECT_EQ(v.SiteLink[1], 0);
  EXPECT_EQ(v.SiteLink[2], 1);
  EXPECT_EQ(v.SiteLink[3], -1);
  EXPECT_EQ(v.SiteLink[4], 0);
  EXPECT_EQ(v.SiteCount, 2);
  EXPECT_DOUBLE_EQ(SiteOccupancySum(v, 1), 1.0);  // Co1 links to it; Fe2's -1 does not count
  EXPECT_TRUE(SamePosition({0.99995, 0, -1}, {0, 1, 0}));
  EXPECT_FALSE(SamePosition({0.5, 0, 0}, {0, 0, 0}));
  EXPECT_FALSE(SameAtomType(v, 1, 2));
  EXPECT_FALSE(SameAtomType(v, 1, 3)) << "occupancies differ";
  v.Occupancy[3] = 0.5;
  EXPECT_TRUE(SameAtomType(v, 1, 3));
}

TEST_F(Chemistry, OccupancyModesAndFormula) {
  tvzd& v = vzdp[1];
  RockSalt(v, 4);
  EXPECT_EQ(v.Formula.str(), "NaCl");
  EXPECT_EQ(v.FormulaUnits, -4);
  EXPECT_DOUBLE_EQ(v.SiteOcc[1], 4.0 / 192);
  EXPECT_EQ(v.FormulaCount, 2);
  EXPECT_EQ(v.FormulaSymbol[2].str(), "Cl");
  EXPECT_DOUBLE_EQ(v.FormulaAmount[1], 1);
  EXPECT_DOUBLE_EQ(CalcFormulaCharge(v), 0);
  double perFormula = 0, perCell = 0;
  int sites = 0;
  EXPECT_NEAR(CalcAtomCounts(v, perFormula, perCell, sites), 8 / std::pow(5.6402, 3), 1e-12);
  EXPECT_DOUBLE_EQ(perCell, 8);
  EXPECT_DOUBLE_EQ(perFormula, 2);
  EXPECT_EQ(sites, 2);
  RockSalt(v, 1);
  EXPECT_EQ(v.Formula.str(), "Na(4)Cl(4)");
  EXPECT_DOUBLE_EQ(CalcFormulaCharge(v), 0);

  // occupancy given as an atom count
  ClearVzd(v);
  v.FormulaUnits = -1;
  v.SymOpCount = 4;
  AddAtom(v, "Fe1", {0, 0, 0}, 4);
  AddAtom(v, "O1", {0.5, 0, 0}, 2);
  UpdateVzd(v);
  v.Multiplicity[1] = v.Multiplicity[2] = 4;
  ApplyOccupancyMode(v, v.Multiplicity);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Occupation divided by 4"});
  EXPECT_EQ(v.Occupancy[1], 1);
  EXPECT_EQ(v.Occupancy[2], 0.5);
  EXPECT_EQ(v.Formula.str(), "Fe(4)O(2)");  // four Fe and two O in the cell

  // SiteOcc given (positive Z): occupancies follow from the multiplicities
  ClearVzd(v);
  v.FormulaUnits = 2;
  v.SymOpCount = 8;
  AddAtom(v, "Si1", {0, 0, 0});
  v.SiteOcc[1] = 0.25;
  v.SiteOccEsd[1] = 0.01;
  AddAtom(v, "Si2", {0.1, 0, 0});  // no multiplicity: nothing to convert with
  v.SiteOcc[2] = 0.5;
  UpdateVzd(v);
  v.Multiplicity[1] = 4;
  ApplyOccupancyMode(v, v.Multiplicity);
  EXPECT_EQ(v.FormulaUnits, -2);
  EXPECT_EQ(v.Occupancy[1], 0.5);
  EXPECT_DOUBLE_EQ(v.OccupancyEsd[1], 0.02);
  EXPECT_EQ(v.Occupancy[2], 1);
  EXPECT_EQ(v.Formula.str(), "Si(3)");

  // amounts of 10 without decimals keep their zero
  Options.DecFormula = 0;
  ClearVzd(v);
  v.FormulaUnits = -1;
  v.SymOpCount = 1;
  AddAtom(v, "C1", {0, 0, 0});
  v.SiteOcc[1] = 10;
  SetElements(v);
  CalcFormula(v);
  EXPECT_EQ(v.Formula.str(), "C(10)");
}

TEST_F(Chemistry, EquivalentBAddedOncePerStructureRead) {
  tvzd& v = vzdp[0];
  ClearVzd(v);
  v.CellLen = {4, 5, 6};
  v.CellAng = {90, 90, 90};
  AddAtom(v, "Fe1", {0, 0, 0});
  v.Biso[1] = 0.1;
  v.AnisoIsBeta[1] = true;
  v.Aniso[1] = {0.01f, 0.02f, 0.03f, 0.001f, 0, 0};
  v.AnisoEsd[1] = {0.001f, 0.001f, 0.001f, 0, 0, 0};
  UpdateVzd(v);
  // B11 = 4 beta11 / a*^2 = 4 * 0.01 * 16 and so on
  const double beq = (4 * 0.01f * 16 + 4 * 0.02f * 25 + 4 * 0.03f * 36) / 3;
  EXPECT_NEAR(v.Biso[1], 0.1 + beq, 1e-5);
  EXPECT_NEAR(v.Aniso[1][0], 0.64, 1e-6);
  EXPECT_NEAR(v.Aniso[1][3], 4 * 0.001 * 4 * 5, 1e-6);
  EXPECT_TRUE(v.AnisoIsB[1]);
  EXPECT_FALSE(v.AnisoIsBeta[1]);
  const double once = v.Biso[1];
  UpdateVzd(v);
  EXPECT_EQ(v.Biso[1], once);
  // a second structure read into a work slot leaves slot 0's state alone
  Write("second.vze", "T\n5 5 5\nP1 1\nO 0 0 0\n");
  std::string name = Path("second.vze");
  {
    VzdSlot work;
    ASSERT_EQ(ReadVze(name, work.Record()), 0);
    UpdateVzd(work.Record());
  }
  UpdateVzd(v);
  EXPECT_EQ(v.Biso[1], once);
  // a copy carries the state with it
  CopyVzd(vzdp[1], v);
  UpdateVzd(vzdp[1]);
  EXPECT_EQ(vzdp[1].Biso[1], once);
}

TEST_F(Chemistry, MolarWeightDensityAndAbsorption) {
  SelvaneDataDir = SelvaneSource;
  ReadMolWeiTab();
  EXPECT_TRUE(PendingMessages().empty());
  EXPECT_EQ(MolWeiTable.AbsorptionNames, (std::array<std::string, 4>{"Cu", "Mo", "Co", "Fe"}));
  tvzd& v = vzdp[1];
  RockSalt(v, 4);
  double w = 0, density = 0, molarVolume = 0;
  std::array<double, 4> mu{};
  CalcMolWeightDensity(v, w, density, molarVolume, mu);
  EXPECT_NEAR(w, 22.98977 + 35.453, 0.01);
  EXPECT_NEAR(density, 2.1635, 5e-5);
  EXPECT_NEAR(molarVolume, std::pow(5.6402, 3) / 4 * 0.6022045, 1e-9);
  for (double m : mu) EXPECT_GT(m, 0);
  // linear absorption: density times the weight-averaged mu/rho
  const double cu = (MolWeiTable.MolWeight[11] * MolWeiTable.MassAbsorption[11][0] +
                     MolWeiTable.MolWeight[17] * MolWeiTable.MassAbsorption[17][0]) / w;
  EXPECT_NEAR(mu[0], cu * density, 1e-9);
  EXPECT_NEAR(cu, 84, 10) << "NaCl absorbs Cu K-alpha with mu/rho near 84 cm^2/g";

  // an element without a weight gives nothing
  v.AtomicNumber[2] = 0;
  CalcMolWeightDensity(v, w, density, molarVolume, mu);
  EXPECT_EQ(density, 0);
  EXPECT_EQ(w, 0);

  // the weights against a second source: stable elements within the
  // revisions of the standard atomic weights, the others within a choice
  // of mass number
  std::ifstream f(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/molwei_gemmi_reference.txt");
  int compared = 0;
  for (std::string line; std::getline(f, line);) {
    std::istringstream s(line);
    int z = 0;
    std::string symbol;
    double weight = 0;
    s >> z >> symbol >> weight;
    if (MolWeiTable.MolWeight[static_cast<size_t>(z)] == 0) continue;
    const bool stable = z <= 83 && z != 43 && z != 61;
    EXPECT_NEAR(MolWeiTable.MolWeight[static_cast<size_t>(z)], weight, stable ? 0.03 : 2.5) << symbol;
    ++compared;
  }
  EXPECT_GE(compared, 100);

  SelvaneDataDir = ::testing::TempDir() + "/no_selvane";
  ClearMessages();
  ReadMolWeiTab();
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"File " + SelvaneDataDir + "/MolWei.tab not found"});
  CalcMolWeightDensity(v, w, density, molarVolume, mu);
  EXPECT_EQ(density, 0);
}

TEST(ElementLists, ParsedFromFormulasAndLists) {
  struct Row {
    const char* in;
    int check;
    const char* text;
    std::vector<int> numbers;
  };
  for (const Row& r : {Row{"Fe2O3", 1, "Fe O ", {26, 8}}, Row{"CaCO3", 1, "Ca C O ", {20, 6, 8}},
                       Row{"Fe Xx O", 1, "Fe O ", {26, 8}}, Row{"Fe Xx O", 0, "Fe Xx O ", {0, 0, 0}},
                       Row{"fe, Fe; O2 fe", 1, "Fe O ", {26, 8}}, Row{"Oxygen", 0, "Ox ", {0}},
                       Row{"", 1, "", {}}, Row{"123 ()", 1, "", {}}}) {
    std::string text = r.in;
    std::vector<std::string> symbols;
    std::vector<int> numbers;
    EXPECT_EQ(ParseElementList(text, symbols, numbers, r.check, 38400), static_cast<int>(r.numbers.size())) << r.in;
    EXPECT_EQ(text, r.text) << r.in;
    EXPECT_EQ(numbers, r.numbers) << r.in;
  }
  std::string text = "H He Li Be B C N O";
  std::vector<std::string> symbols;
  std::vector<int> numbers;
  EXPECT_EQ(ParseElementList(text, symbols, numbers, 1, 3), 3);
  EXPECT_EQ(text, "H He Li ");
}

// Z from the cell content when a file gives none: the cell's element counts
// divided by the formula's, or their greatest common divisor where no
// formula fits; none where a count is not whole.
TEST(FormulaUnits, FromTheCellContentAndTheFormula) {
  struct Case {
    std::vector<std::pair<int, double>> cell;  // atomic number, atoms in the cell
    std::string formula;
    int z;
  };
  const std::vector<Case> cases = {
      {{{20, 6}, {6, 6}, {8, 18}}, "CCaO3", 6},      // calcite, the formula sum without blanks
      {{{20, 6}, {6, 6}, {8, 18}}, "", 6},           // no formula: the divisor
      {{{56, 4}, {9, 8}}, "BaF2", 4},                // BaF2
      {{{14, 8}}, "Si", 8},                          // silicon
      {{{20, 8}, {14, 4}, {8, 16}}, "Ca2SiO4", 4},   // the formula decides where the divisor would too
      {{{20, 8}, {14, 4}, {8, 16}}, "Ca4Si2O8", 2},  // a formula of two units
      {{{26, 3}, {8, 4}}, "Fe2O3", 1},               // a formula that does not fit: the divisor
      {{{26, 2.5}, {8, 4}}, "", 0},                  // a mixed site: no whole count
      {{}, "Si", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FormulaUnitsFromContent(c.cell, c.formula), c.z) << c.formula;
}
