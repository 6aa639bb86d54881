// Bond-valence sums: MgO from a table written by the test (sums against the
// analytic 6 exp((R0 - d) / B)), the valence choice, the charges of the
// neighbours, cut-offs, the two table formats and their limits, and the
// shipped tables against the published pairs of the engine's bond-valence
// table (crystlib/bondvalence), and the sums of calcite and quartz.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include "suite/common/messages.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/bond_valence.h"
#include "suite/structure/cif_reader.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/tests/structure_generation_support.h"

using namespace morvelan;
using namespace morvelan::test;

namespace {

class Bvs : public GeneratedAtomsTest {
protected:
  void SetUp() override {
    GeneratedAtomsTest::SetUp();
    BvsState.reset();
    SelvaneDataDir = dir;
  }
  void TearDown() override {
    BvsState.reset();
    SelvaneDataDir.clear();
    GeneratedAtomsTest::TearDown();
  }
  // A rock-salt oxide MO in Fm-3m with the M-O distance a/2, generated.
  tvzd& RockSaltOxide(const std::string& metal, double a) {
    tvzd& v = vzdp[0];
    ClearVzd(v);
    v.Title = "MO";
    v.SpaceGroup = "Fm-3m";
    v.CellLen = {a, a, a};
    v.CellAng = {90, 90, 90};
    AddAtom(v, metal + "1", {0, 0, 0});
    AddAtom(v, "O1", {0.5, 0.5, 0.5});
    EXPECT_TRUE(GenerateNeighbours(v, vzdgen()));
    return v;
  }
  // A regular MO6 octahedron of M-O distance d in a 10 A cube (P1), generated.
  tvzd& Octahedron(const std::string& metal, double d) {
    tvzd& v = P1Cube("MO6");
    AddAtom(v, metal + "1", {0.5, 0.5, 0.5});
    const double f = d / 10;
    const Vec3 at[6] = {{0.5 + f, 0.5, 0.5}, {0.5 - f, 0.5, 0.5}, {0.5, 0.5 + f, 0.5},
                        {0.5, 0.5 - f, 0.5}, {0.5, 0.5, 0.5 + f}, {0.5, 0.5, 0.5 - f}};
    for (int k = 0; k < 6; ++k) AddAtom(v, "O" + std::to_string(k + 1), at[k]);
    EXPECT_TRUE(GenerateNeighbours(v, vzdgen()));
    return v;
  }
  // In-memory rows of the oxygen table: symbol, valence, R0 (B 0.37).
  void OxygenRows(const std::vector<std::tuple<const char*, int, double, double>>& rows) {
    BvsState.Table[1].clear();
    for (const auto& [s, val, r0, dlim] : rows) {
      TBvsParam r;
      r.Symbol = s;
      r.Valence = val;
      r.R0 = r0;
      r.B = 0.37;
      r.Dlim = dlim;
      BvsState.Table[1].push_back(r);
    }
  }
};

TEST_F(Bvs, MagnesiumOxideFromATableFile) {
  Write("BVS08.tab", "oxygen test table\r\nB= 0 0.37\r\nC= 3.2 3.2 3.2\r\n\r\nMg 0 1.693\r\n");
  LoadBvsTables();
  ASSERT_EQ(BvsCount(1), 1);
  tvzd& v = RockSaltOxide("Mg", 4.212);
  const double expected = 6 * std::exp((1.693 - 2.106) / 0.37);
  EXPECT_NEAR(expected, 1.9651, 1e-4);
  int valence = 0;
  EXPECT_NEAR(CalcBvs(v, vzdgen(), 1, 1, valence), expected, 1e-9);
  EXPECT_EQ(valence, 2);
  EXPECT_EQ(v.Charge[1], 2);  // was 0
  EXPECT_EQ(v.BvsR0[1], 1.693);
  EXPECT_EQ(v.BvsB[1], 0.37);
  EXPECT_EQ(v.BvsDlim[1], 3.2);
  EXPECT_EQ(v.BvsCharge[1], 2);
  EXPECT_EQ(DistanceState.DistCount, 6);
  EXPECT_NEAR(BvsState.BvsValenceSums[2], expected, 1e-9);
  EXPECT_EQ(BvsState.BvsValenceSums[3], 0);
  EXPECT_EQ(BvsState.SearchLimit, 3.2);
  valence = 0;
  v.Charge[2] = 0;
  EXPECT_NEAR(CalcBvs(v, vzdgen(), 2, 1, valence), -expected, 1e-9);
  EXPECT_EQ(valence, -2);
  EXPECT_EQ(v.Charge[2], -2);
  ASSERT_EQ(DistanceState.DistCount, 6);
  EXPECT_NEAR(DistanceState.DistList[1].DistEsd, -expected / 6, 1e-12);
}

TEST_F(Bvs, ValenceChoiceAndTheNeighboursCharges) {
  const double d = 2.106;
  const double r2 = d + 0.37 * std::log(2.2 / 6), r3 = d + 0.37 * std::log(2.9 / 6);
  OxygenRows({{"Mg", 2, r2, 3.5}, {"Mg", 3, r3, 3.5}});
  tvzd& v = RockSaltOxide("Mg", 4.212);
  const struct {
    int given, chosen;
    double sum;
  } cases[] = {{0, 3, 2.9}, {2, 2, 2.2}, {3, 3, 2.9}, {5, 3, 2.9}, {9, 3, 2.9}};
  for (const auto& c : cases) {
    int valence = c.given;
    EXPECT_NEAR(CalcBvs(v, vzdgen(), 1, 1, valence), c.sum, 1e-9) << c.given;
    EXPECT_EQ(valence, c.chosen) << c.given;
  }
  // Around the anion: every valence tried, or the cation's own charge.
  for (bool all : {true, false}) {
    Options.TestAllValencies = all;
    v.Charge[1] = 2;
    int valence = 0;
    EXPECT_NEAR(CalcBvs(v, vzdgen(), 2, 1, valence), all ? -2.9 : -2.2, 1e-9) << all;
    EXPECT_EQ(v.Charge[1], 2);  // restored
    EXPECT_EQ(DistanceState.DistList[1].PairValence, all ? 3 : 2);
  }
}

TEST_F(Bvs, CutOffAppliesToTheCationOnly) {
  OxygenRows({{"Mg", 2, 1.693, 2.1}});
  tvzd& v = P1Cube("cube");
  AddAtom(v, "Mg1", {0.5, 0.5, 0.5});
  AddAtom(v, "O1", {0.7, 0.5, 0.5});   // 2.0 A
  AddAtom(v, "O2", {0.5, 0.72, 0.5});  // 2.2 A, beyond the cut-off
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  int valence = 0;
  EXPECT_NEAR(CalcBvs(v, vzdgen(), 1, 1, valence), std::exp((1.693 - 2.0) / 0.37), 1e-9);
  // The cation's bonds are those within the cut-off: O2 is searched, not listed.
  ASSERT_EQ(DistanceState.DistCount, 1);
  EXPECT_EQ(DistanceState.DistList[1].Neighbour, 2);
  valence = 0;
  EXPECT_NEAR(CalcBvs(v, vzdgen(), 3, 1, valence), -std::exp((1.693 - 2.2) / 0.37), 1e-9);
  // An element without rows: no sum, no valence, no bond for the anion.
  OxygenRows({});
  valence = 0;
  v.Charge[1] = 0;
  EXPECT_EQ(CalcBvs(v, vzdgen(), 1, 1, valence), 0);
  EXPECT_EQ(valence, 0);
  EXPECT_EQ(DistanceState.DistCount, 0);  // the oxygens searched are no bonds
  EXPECT_EQ(CalcBvs(v, vzdgen(), 3, 1, valence), 0);
  EXPECT_EQ(DistanceState.DistCount, 0);
}

TEST_F(Bvs, TableFormats) {
  Write("BVS08.tab",
        "title\r\nB= 0.35\r\nC= 0 0 3.0\r\nFe 0 1.734 1.759\r\nB= 0 0.4\r\nC= 0 2.9\r\n\r\n  \r\nH  0.569\r\nB= 0.94\r\n");
  Options.SaveBvsTables = true;
  ReadBvsTab(1);
  const std::vector<std::tuple<std::string, int, double, double, double>> expected = {
      {"Fe", 2, 1.734, 0.4, 2.9}, {"Fe", 3, 1.759, 0.37, 3.0}, {"H ", 1, 0.569, 0.94, 3.5}};
  auto rows = [] {
    std::vector<std::tuple<std::string, int, double, double, double>> r;
    for (const TBvsParam& p : BvsState.Table[1]) r.emplace_back(p.Symbol.str(), p.Valence, p.R0, p.B, p.Dlim);
    return r;
  };
  EXPECT_EQ(rows(), expected);
  EXPECT_EQ(ReadLines(Path("BVS08.TABO")),
            (std::vector<std::string>{"BVS table for O (Z=08)", "Fe   2  1.734  0.400  2.900", "Fe   3  1.759  0.370  3.000",
                                      "H    1  0.569  0.940  3.500"}));
  BvsState.reset();
  ReadBvsTabo(1);
  EXPECT_EQ(rows(), expected);
  // .TABO rows: a B or cut-off that is no number takes the default; a
  // valence outside 1..8 needs both.
  Write("BVS08.TABO", "t\r\nFe   3  1.759  x.xx  3.100\r\nFe   9  1.7\r\nFe   9  1.8  0.4  3.3\r\nFe   x  1.8\r\n");
  BvsState.reset();
  ReadBvsTabo(1);
  EXPECT_EQ(rows(), (std::vector<std::tuple<std::string, int, double, double, double>>{
                        {"Fe", 3, 1.759, 0.37, 3.1}, {"Fe", 9, 1.8, 0.4, 3.3}}));
  // An oxygen .TABO without rows: the .tab is read.
  Options.SaveBvsTables = false;
  Write("BVS08.TABO", "BVS table for O (Z=08)\r\n");
  BvsState.reset();
  LoadBvsTables();
  EXPECT_EQ(rows(), expected);
  EXPECT_EQ(BvsCount(2), 0);  // no hydride table: empty, nothing said
  EXPECT_TRUE(PendingMessages().empty());
}

TEST_F(Bvs, TablesHoldAtMostAThousandRows) {
  std::string tabo = "BVS table for F (Z=09)\r\n", tab = "title\r\n";
  for (int i = 0; i < 1001; ++i) tabo += "Fe   3  1.679  0.370  3.500\r\n";
  for (int i = 0; i < 126; ++i) tab += "Fe 1 2 3 4 5 6 7 8\r\n";  // 1008 rows
  Write("BVS09.TABO", tabo);
  Write("BVS16.tab", tab);
  ReadBvsTabo(4);
  ReadBvsTab(5);
  EXPECT_EQ(BvsCount(4), 1000);
  EXPECT_EQ(BvsCount(5), 1000);
  EXPECT_EQ(PendingMessages(), (std::vector<std::string>{"Too big BVS table 1000, maximum is 1000",
                                                         "Too big BVS table 1000, maximum is 1000"}));
  EXPECT_EQ(BvsState.Table[5].back().Valence, 8);  // record 125 whole
}

// The published pairs of the engine's bond-valence table as it is
// committed (crystlib/bondvalence/bond_valence_param_table.cpp): per anion
// column, the element and valence 1..8 of every row whose values are the
// published ones (mask '.', a reference, not derived), the first row of a
// key. The structure program's tables are written from the same pairs.
struct LibraryPair {
  double r0 = 0, b = 0;
};
using LibraryColumn = std::map<std::pair<std::string, int>, LibraryPair>;
std::vector<LibraryColumn> LibraryTable() {
  std::ifstream f(std::string(MORVELAN_SOURCE_DIR) + "/crystlib/bondvalence/bond_valence_param_table.cpp");
  std::stringstream all;
  all << f.rdbuf();
  const std::string text = all.str();
  std::vector<LibraryColumn> columns(14);
  std::set<std::string> seen;
  auto numbers = [](const std::string& group) {
    std::vector<double> v;
    std::stringstream in(group);
    for (std::string item; std::getline(in, item, ',');) v.push_back(std::atof(item.c_str()));
    return v;
  };
  for (size_t at = text.find("{\""); at != std::string::npos; at = text.find("{\"", at + 1)) {
    const size_t q = text.find('"', at + 2);
    const std::string key = text.substr(at + 2, q - at - 2);
    size_t p = q;
    std::vector<std::string> groups, masks;
    for (int g = 0; g < 3; ++g) {
      const size_t open = text.find('{', p), close = text.find('}', open);
      groups.push_back(text.substr(open + 1, close - open - 1));
      p = close;
    }
    for (int m = 0; m < 2; ++m) {
      const size_t open = text.find('"', p + 1), close = text.find('"', open + 1);
      masks.push_back(text.substr(open + 1, close - open - 1));
      p = close;
    }
    const size_t plus = key.find('+');
    if (plus == std::string::npos || !seen.insert(key).second) continue;
    std::string element = key.substr(0, plus);
    const int valence = std::atoi(key.c_str() + plus + 1);
    if (valence < 1 || valence > 8 || element == "NH") continue;
    for (size_t c = 1; c < element.size(); ++c) element[c] = static_cast<char>(std::tolower(element[c]));
    const std::vector<double> r0 = numbers(groups[0]), b = numbers(groups[1]), ref = numbers(groups[2]);
    for (size_t c = 0; c < 14 && c < r0.size(); ++c)
      if (masks[0][c] == '.' && masks[1][c] == '-' && ref[c] != 0) columns[c][{element, valence}] = {r0[c], b[c]};
  }
  return columns;
}

// Every pair of the shipped tables is a published pair of the engine's
// table, and every such pair of the eight anions is shipped; a few
// published rows by their values (Brown and Altermatt 1985, Brese and
// O'Keeffe 1991).
TEST_F(Bvs, ShippedTablesHoldThePublishedPairsOfTheEnginesTable) {
  SelvaneDataDir = std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/data/selvane";
  LoadBvsTables();
  const std::vector<LibraryColumn> library = LibraryTable();
  // The engine's anion columns of the eight tables O, H, N, F, S, Cl, Br, I.
  const size_t column[BvsTableCount + 1] = {0, 0, 11, 8, 1, 5, 2, 3, 4};
  for (int t = 1; t <= BvsTableCount; ++t) {
    SCOPED_TRACE(t);
    const LibraryColumn& want = library[column[t]];
    ASSERT_GT(want.size(), 20u);
    EXPECT_EQ(BvsCount(t), static_cast<int>(want.size()));
    for (const TBvsParam& row : BvsState.Table[t]) {
      const auto it = want.find({TrimRightSpaces(row.Symbol.str()), row.Valence});
      ASSERT_NE(it, want.end()) << row.Symbol.str() << row.Valence;
      EXPECT_NEAR(row.R0, it->second.r0, 1e-6) << row.Symbol.str() << row.Valence;
      EXPECT_NEAR(row.B, it->second.b, 1e-6) << row.Symbol.str() << row.Valence;
      EXPECT_EQ(row.Dlim, t <= 4 ? 3.5 : t <= 6 ? 5.0 : 6.0);
    }
  }
  tvzd& v = vzdp[1];
  ClearVzd(v);
  v.AtomCount = 6;
  for (int i = 1; i <= 6; ++i) v.AtomicNumber[i] = std::array<int, 6>{26, 82, 1, 20, 14, 6}[static_cast<size_t>(i - 1)];
  const struct {
    int atom, valence, table;
    double r0, b, dlim;
  } cases[] = {{1, 3, 1, 1.759, 0.37, 3.5}, {1, 3, 4, 1.679, 0.37, 3.5}, {2, 2, 1, 1.963, 0.49, 3.5},
               {3, 1, 1, 0.569, 0.94, 3.5}, {3, 1, 4, 0.70779, 0.558, 3.5}, {2, 2, 6, 2.53, 0.37, 5.0},
               {4, 2, 1, 1.967, 0.37, 3.5}, {5, 4, 1, 1.624, 0.37, 3.5},   {6, 4, 1, 1.39, 0.37, 3.5},
               {4, 3, 1, 0, 0, 0}};
  for (const auto& c : cases) {
    double B = -1, Dlim = -1;
    EXPECT_NEAR(FindBvsParams(v, c.atom, c.valence, c.table, B, Dlim), c.r0, 1e-9) << c.atom << " " << c.table;
    EXPECT_NEAR(B, c.b, 1e-9);
    EXPECT_EQ(Dlim, c.dlim);
  }
  // Regular octahedra: FeO6 at 2.01 A, PbO6 at 2.5 A, MgO6 at 2.106 A.
  const struct {
    const char* metal;
    double d, r0, b;
    int valence;
  } octahedra[] = {{"Fe", 2.01, 1.759, 0.37, 3}, {"Pb", 2.5, 1.963, 0.49, 2}, {"Mg", 2.106, 1.693, 0.37, 2}};
  for (const auto& o : octahedra) {
    tvzd& m = Octahedron(o.metal, o.d);
    int valence = 0;
    EXPECT_NEAR(CalcBvs(m, vzdgen(), 1, 1, valence), 6 * std::exp((o.r0 - o.d) / o.b), 1e-9) << o.metal;
    EXPECT_EQ(valence, o.valence) << o.metal;
    EXPECT_EQ(m.BvsB[1], o.b);
  }
}

// Calcite and alpha-quartz: every atom's sum with the shipped tables within
// 0.05 of the sum of the engine table's parameters over the bonds gemmi
// finds (scripts/references/make-selvane-bvs-reference).
TEST_F(Bvs, CalciteAndQuartzSumsAgreeWithTheEnginesParameters) {
  SelvaneDataDir = std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/data/selvane";
  LoadBvsTables();
  std::ifstream ref(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/bvs_calcite_quartz.txt");
  std::map<std::string, std::vector<std::pair<std::string, double>>> want;
  for (std::string line; std::getline(ref, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string file, label;
    double sum = 0;
    in >> file >> label >> sum;
    want[file].push_back({label, sum});
  }
  ASSERT_EQ(want.size(), 3u);
  int compared = 0;
  for (const auto& [file, atoms] : want) {
    SCOPED_TRACE(file);
    const std::string path = file == "Calcite.cif" ? std::string(MORVELAN_TESTDATA_DIR) + "/real/Calcite.cif"
                                                   : std::string(MORVELAN_PUBLISHED_CIFS_DIR) + "/" + file;
    if (!std::filesystem::exists(path)) {
      if (std::getenv("CI")) ADD_FAILURE() << path << " missing under CI";
      continue;
    }
    tvzd& v = vzdp[0];
    ClearMessages();
    ASSERT_EQ(ReadCifFile(path, v), 0) << ::testing::PrintToString(PendingMessages());
    ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
    ASSERT_EQ(v.AtomCount, static_cast<int>(atoms.size()));
    for (int i = 1; i <= v.AtomCount; ++i) {
      int valence = 0;
      const double sum = CalcBvs(v, vzdgen(), i, 1, valence);
      const auto& [label, expected] = atoms[static_cast<size_t>(i - 1)];
      EXPECT_EQ(TrimRightSpaces(v.Label[i].str()), label);
      EXPECT_NEAR(sum, expected, 0.05) << label;
      ++compared;
    }
  }
  EXPECT_GE(compared, 5);
}

}  // namespace
