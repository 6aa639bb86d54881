// Formal charges from the structure alone: rock salt (one integer
// solution) and magnetite, whose iron needs a mixed valence (their whole
// listings against golden files), a noble gas, the trivial cases and every
// failure with the tolerance restored, coinciding atoms sharing a site,
// symbols of one element in two cases, the reduction above 100 solutions,
// neutrality of every result, penalties that do not depend on the thread
// count, the enumeration order kept at equal penalty and energy, and
// equivalent solutions averaged.
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bv_fixtures.h"
#include "crystlib/bondvalence/zorl_bond_valence_data.h"
#include "crystlib/bondvalence/zorl_bvs_energy_calc.h"
#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "crystlib/math/zorl_math_general.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

namespace fs = std::filesystem;

struct Placed_Atom {
  const char* label;
  const char* symbol;
  float x, y, z;
  int32_t mult;
  float occ;
};

struct Structure {
  SPACE_GROUP_TYPE spg;
  CELL_TYPE cell;
  ATOM_LIST_TYPE atoms;
};

Structure make(const char* group, RealVec3 lengths, RealVec3 angles, const std::vector<Placed_Atom>& atoms) {
  Structure s;
  Set_SpaceGroup(group, s.spg);
  Cell_Metrics_Setup(lengths, angles, s.cell);
  s.atoms.Num_Atoms = static_cast<int32_t>(atoms.size());
  s.atoms.Atoms.allocate(std::max<int32_t>(s.atoms.Num_Atoms, 1));
  for (size_t i = 0; i < atoms.size(); ++i) {
    ATOM_TYPE& a = s.atoms.Atoms(static_cast<int32_t>(i + 1));
    Init_Atom(a);
    a.Label = rt::fit(atoms[i].label, 20);
    a.Chem_Symbol = rt::fit(atoms[i].symbol, 2);
    a.X = RealVec3{atoms[i].x, atoms[i].y, atoms[i].z};
    a.Mult = atoms[i].mult;
    a.Occ = atoms[i].occ;
    a.Charge = 9.0f;  // a value no result has
  }
  return s;
}

const RealVec3 Right{90.0f, 90.0f, 90.0f};

Structure rock_salt(float na_occ = 1.0f) {
  return make("F m -3 m", {5.64f, 5.64f, 5.64f}, Right,
              {{"Na", "Na", 0, 0, 0, 4, na_occ}, {"Cl", "Cl", 0.5f, 0.5f, 0.5f, 4, 1.0f}});
}

class Formal_Charges : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zorl_charges_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Charges_Error_State.reset();
  }
  void TearDown() override {
    fs::remove_all(dir);
    Deallocate_Coordination_Table();
    reset_bond_valence_data();
  }
  // Runs the operation with its listing on a file; the listing's lines,
  // trailing blanks removed (has and after compare without leading ones).
  std::vector<std::string> run(Structure& s, std::optional<float> epsg = std::nullopt) {
    const int32_t lun = 83;
    const std::string path = (dir / "charges.txt").string();
    rt::open(lun, rt::Open{.file = path, .status = rt::Status::Replace});
    SET_FORMAL_CHARGES(s.spg, s.cell, s.atoms, epsg, lun);
    rt::close(lun);
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) lines.push_back(rt::trim(l));
    return lines;
  }
  static std::string bare(const std::string& l) { return rt::trim(rt::adjustl(l)); }
  static bool has(const std::vector<std::string>& v, const std::string& t) {
    return std::any_of(v.begin(), v.end(), [&](const std::string& l) { return bare(l) == t; });
  }
  // The n lines that follow the first line equal to head.
  static std::vector<std::string> after(const std::vector<std::string>& v, const std::string& head, size_t n) {
    auto it = std::find_if(v.begin(), v.end(), [&](const std::string& l) { return bare(l) == head; });
    if (it == v.end()) return {};
    std::vector<std::string> out;
    for (++it; it != v.end() && out.size() < n; ++it) out.push_back(bare(*it));
    return out;
  }
  // A golden listing laid out by gfortran with the listing's formats
  // (scripts/references/make-formal-charges-golden), trailing blanks removed.
  static std::vector<std::string> golden(const std::string& name) {
    std::vector<std::string> lines = bv_test::golden_lines(name);
    for (std::string& l : lines) l = rt::trim(l);
    return lines;
  }
  static float neutrality(const Structure& s) {
    float q = 0.0f;
    for (int32_t i = 1; i <= s.atoms.Num_Atoms; ++i) q += s.atoms.Atoms(i).Occ * s.atoms.Atoms(i).Charge;
    return q;
  }
  fs::path dir;
};

TEST_F(Formal_Charges, RockSaltOneIntegerSolutionAndItsListing) {
  Structure s = rock_salt();
  const auto out = run(s);
  ASSERT_FALSE(Charges_Error_State.error) << Charges_Error_State.message;
  EXPECT_EQ(s.atoms.Atoms(1).Charge, 1.0f);
  EXPECT_EQ(s.atoms.Atoms(2).Charge, -1.0f);
  EXPECT_EQ(s.atoms.Atoms(1).Z, 11);
  EXPECT_EQ(out, golden("formal_charges_rock_salt.txt"));
  EXPECT_FALSE(has(out, "No solution found with integer valences"));
  EXPECT_FALSE(has(out, "=> WARNING: Non-integer valences found"));
}

// Magnetite with occupancies 1, 2 and 4 (iron sums to 3, oxygen to 4):
// 3 v - 8 vanishes for no integer v, so each of iron's six cation valences
// gives the mixed solution 8/3; oxygen keeps -2 only.
TEST_F(Formal_Charges, IronOxideTakesAMixedValence) {
  Structure s = make("F d -3 m", {8.396f, 8.396f, 8.396f}, Right,
                     {{"Fe1", "Fe", 0.125f, 0.125f, 0.125f, 8, 1.0f}, {"Fe2", "Fe", 0.5f, 0.5f, 0.5f, 16, 2.0f},
                      {"O", "O", 0.2549f, 0.2549f, 0.2549f, 32, 4.0f}});
  const auto out = run(s);
  ASSERT_FALSE(Charges_Error_State.error) << Charges_Error_State.message;
  EXPECT_NEAR(s.atoms.Atoms(1).Charge, 8.0f / 3.0f, 1.0e-5);
  EXPECT_NEAR(s.atoms.Atoms(2).Charge, 8.0f / 3.0f, 1.0e-5);
  EXPECT_EQ(s.atoms.Atoms(3).Charge, -2.0f);
  EXPECT_NEAR(neutrality(s), 0.0f, 1.0e-4);
  EXPECT_EQ(out, golden("formal_charges_iron_oxide.txt"));
}

TEST_F(Formal_Charges, NobleGasTakesValenceZero) {
  Structure s = make("P 4/m m m", {4.0f, 4.0f, 3.0f}, Right,
                     {{"Na", "Na", 0, 0, 0.5f, 1, 1.0f}, {"Cl", "Cl", 0.5f, 0.5f, 0.5f, 1, 1.0f},
                      {"Ar", "Ar", 0.5f, 0.5f, 0, 1, 1.0f}});
  const auto out = run(s);
  ASSERT_FALSE(Charges_Error_State.error) << Charges_Error_State.message;
  EXPECT_EQ(s.atoms.Atoms(1).Charge, 1.0f);
  EXPECT_EQ(s.atoms.Atoms(2).Charge, -1.0f);
  EXPECT_EQ(s.atoms.Atoms(3).Charge, 0.0f);
  EXPECT_TRUE(has(out, "Ar            NO"));
  EXPECT_TRUE(has(out, "Ar    0"));  // usual: its 8-state row holds zeros
  EXPECT_TRUE(has(out, "1 solutions with usual formal charges (penalty = 0)"));
}

TEST_F(Formal_Charges, TrivialCasesAndFailures) {
  struct Case {
    const char* what;
    Structure s;
    std::string message;  // empty: no failure
    std::string line;     // a line the listing must hold
    float charge;         // of atom 1 afterwards
  };
  std::vector<Case> cases;
  cases.push_back({"one element", make("I m -3 m", {2.87f, 2.87f, 2.87f}, Right, {{"Fe", "Fe", 0, 0, 0, 2, 1.0f}}), "",
                   "=> This is an element. All charges are have been set to zero", 0.0f});
  cases.push_back({"no candidate",
                   make("P m -3 m", {4.0f, 4.0f, 4.0f}, Right,
                        {{"Mg", "Mg", 0, 0, 0, 1, 1.0f}, {"Ar", "Ar", 0.5f, 0.5f, 0.5f, 1, 1.0f}}),
                   "", "=> No anions candidates have been found", 0.0f});
  cases.push_back({"empty list", make("P 1", {4.0f, 4.0f, 4.0f}, Right, {}), "", "All charges have been set to zero", 0.0f});
  cases.push_back({"wrong multiplicity",
                   make("F m -3 m", {5.64f, 5.64f, 5.64f}, Right,
                        {{"Na", "Na", 0, 0, 0, 1, 1.0f}, {"Cl", "Cl", 0.5f, 0.5f, 0.5f, 4, 1.0f}}),
                   "Error in multiplicities. Check space group (or increase epsg)", "", 9.0f});
  cases.push_back({"no neighbour",
                   make("P 1", {20.0f, 20.0f, 20.0f}, Right,
                        {{"Na", "Na", 0, 0, 0, 1, 1.0f}, {"Cl", "Cl", 0.5f, 0.5f, 0.5f, 1, 1.0f}}),
                   " => Error! Coordination for atom: Na is zero. Increase Dmax!", "", 9.0f});
  cases.push_back({"anion pair",
                   make("P 1", {10.0f, 10.0f, 10.0f}, Right,
                        {{"O1", "O", 0, 0, 0, 1, 1.0f}, {"O2", "O", 0.12f, 0, 0, 1, 1.0f},
                         {"Na", "Na", 0.30f, 0, 0, 1, 1.0f}}),
                   " => Error in first-neighbor:  Cation-Cation or Anion-Anion first-neighbor pairs have been found",
                   "=> Error! The pair O1-O2 is an ANION-ANION pair", 9.0f});
  cases.push_back({"no transition element",
                   make("F m -3 m", {5.64f, 5.64f, 5.64f}, Right,
                        {{"Na", "Na", 0, 0, 0, 4, 0.5f}, {"Cl", "Cl", 0.5f, 0.5f, 0.5f, 4, 1.0f}}),
                   " => No transition / earth-rare ion found. Unable to set charges", "", 9.0f});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Charges_Error_State.set("an earlier failure");
    const float before = Get_Epsilon();
    const auto out = run(c.s, 0.002f);
    EXPECT_EQ(Get_Epsilon(), before);
    EXPECT_EQ(Charges_Error_State.error, !c.message.empty());
    if (!c.message.empty()) {
      EXPECT_EQ(rt::trim(Charges_Error_State.message), rt::trim(c.message));
      // The listing names no failure of its own.
      EXPECT_FALSE(has(out, rt::trim(rt::adjustl(c.message))));
    } else {
      EXPECT_EQ(rt::trim(Charges_Error_State.message), "an earlier failure");  // kept, flag cleared
    }
    if (!c.line.empty()) { EXPECT_TRUE(has(out, c.line)); }
    if (c.s.atoms.Num_Atoms > 0) { EXPECT_EQ(c.s.atoms.Atoms(1).Charge, c.charge); }
  }
}

TEST_F(Formal_Charges, CoincidingAtomsShareASiteAndSymbolsAreNormalised) {
  // Na and K each on half of the cation positions, both written oddly.
  Structure s = make("F m -3 m", {5.64f, 5.64f, 5.64f}, Right,
                     {{"Na", "NA", 0, 0, 0, 4, 0.5f}, {"K", "k", 0, 0, 0, 4, 0.5f}, {"Cl", "cl", 0.5f, 0.5f, 0.5f, 4, 1.0f},
                      {"Na2", "na", 0, 0, 0, 4, 0.0f}});
  const auto out = run(s);
  ASSERT_FALSE(Charges_Error_State.error) << Charges_Error_State.message;
  EXPECT_EQ(s.atoms.Atoms(1).Chem_Symbol, "Na");
  EXPECT_EQ(s.atoms.Atoms(2).Chem_Symbol, "K ");
  EXPECT_EQ(s.atoms.Atoms(3).Chem_Symbol, "Cl");
  EXPECT_TRUE(has(out, "=> Number of elements found:  3"));
  EXPECT_EQ(s.atoms.Atoms(1).Charge, 1.0f);
  EXPECT_EQ(s.atoms.Atoms(2).Charge, 1.0f);
  EXPECT_EQ(s.atoms.Atoms(3).Charge, -1.0f);
  EXPECT_EQ(s.atoms.Atoms(4).Charge, 1.0f);
  // The shared site carries +1: the energy is that of rock salt.
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const std::string& l) {
    return l.find("-4.462        0") != std::string::npos;
  })) << "rock-salt energy";
}

// Six transition metals sharing the cation site: far more than 100 neutral
// combinations; only those of minimum penalty reach the energies, and the
// penalties are the same whatever the number of threads.
TEST_F(Formal_Charges, ManySolutionsAreReducedAndThreadsDoNotMatter) {
  auto structure = []() {
    const float o = 1.0f / 6.0f;
    return make("F m -3 m", {4.2f, 4.2f, 4.2f}, Right,
                {{"Ti", "Ti", 0, 0, 0, 4, o}, {"V", "V", 0, 0, 0, 4, o}, {"Cr", "Cr", 0, 0, 0, 4, o},
                 {"Mn", "Mn", 0, 0, 0, 4, o}, {"Co", "Co", 0, 0, 0, 4, o}, {"Ni", "Ni", 0, 0, 0, 4, o},
                 {"O", "O", 0.5f, 0.5f, 0.5f, 4, 1.0f}});
  };
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  Structure one = structure();
  const auto out1 = run(one);
  omp_set_num_threads(8);
  Structure eight = structure();
  const auto out8 = run(eight);
  omp_set_num_threads(saved);
  ASSERT_FALSE(Charges_Error_State.error) << Charges_Error_State.message;
  EXPECT_EQ(out1, out8);
  EXPECT_TRUE(has(out1, "number of solutions too large"));
  EXPECT_TRUE(has(out1, "work only with solutions with the minimum penalty"));
  EXPECT_NEAR(neutrality(one), 0.0f, 1.0e-4);
  // Every solution in the table has the one minimum penalty.
  const auto table = after(out1, "Ti       V        Cr       Mn       Co       Ni       O   Energy (eV/atom) Penalty", 500);
  ASSERT_GE(table.size(), 3u) << [&] {
    std::string all;
    for (const auto& l : out1) all += l + "\n";
    return all;
  }();
  int rows = 0;
  std::string first;
  for (size_t i = 1; i < table.size() && table[i][0] != '-'; ++i, ++rows) {
    const std::string p = table[i].substr(table[i].find_last_of(' ') + 1);
    if (first.empty()) first = p;
    EXPECT_EQ(p, first) << table[i];
  }
  EXPECT_GT(rows, 0);
}

// Nine metals of 4 to 7 cation valences each: 3628800 combinations, beyond
// the limit; refused before any table is made, charges as they were.
TEST_F(Formal_Charges, TooManyCombinationsAreRefused) {
  const float o = 1.0f / 9.0f;
  Structure s = make("F m -3 m", {4.2f, 4.2f, 4.2f}, Right,
                     {{"Ti", "Ti", 0, 0, 0, 4, o}, {"V", "V", 0, 0, 0, 4, o}, {"Cr", "Cr", 0, 0, 0, 4, o},
                      {"Mn", "Mn", 0, 0, 0, 4, o}, {"Co", "Co", 0, 0, 0, 4, o}, {"Ni", "Ni", 0, 0, 0, 4, o},
                      {"Fe", "Fe", 0, 0, 0, 4, o}, {"Mo", "Mo", 0, 0, 0, 4, o}, {"W", "W", 0, 0, 0, 4, o},
                      {"O", "O", 0.5f, 0.5f, 0.5f, 4, 1.0f}});
  const auto out = run(s);
  EXPECT_TRUE(Charges_Error_State.error);
  EXPECT_EQ(rt::trim(Charges_Error_State.message),
            " => 3628800 valence combinations exceed the limit of 1000000. Unable to set charges");
  EXPECT_FALSE(has(out, "=> Computing energies..."));
  EXPECT_EQ(s.atoms.Atoms(1).Charge, 9.0f);
}

// The rows of the solution table (the lines between the second and third
// dash lines), leading blanks removed.
std::vector<std::string> solution_rows(const std::vector<std::string>& out) {
  std::vector<std::string> rows;
  int dashes = 0;
  bool in_table = false;
  for (const std::string& l : out) {
    const std::string b = rt::trim(rt::adjustl(l));
    if (b.find("Energy (eV/atom) Penalty") != std::string::npos) in_table = true;
    if (!in_table) continue;
    if (!b.empty() && b[0] == '-') {
      if (++dashes == 2) break;
      continue;
    }
    if (dashes == 1) rows.push_back(b);
  }
  return rows;
}

// Iron and cobalt at 0.4 each on the cation site of rock salt, oxygen on the
// other: every neutral combination gives the site the same charge 2.5, so
// all four solutions have one energy. The table keeps their enumeration
// order (iron's index slowest) within each penalty, and the two of
// penalty 0 are averaged.
TEST_F(Formal_Charges, EqualPenaltyAndEnergyKeepEnumerationOrder) {
  Structure s = make("F m -3 m", {4.30f, 4.30f, 4.30f}, Right,
                     {{"Fe", "Fe", 0, 0, 0, 4, 0.4f}, {"Co", "Co", 0, 0, 0, 4, 0.4f},
                      {"O", "O", 0.5f, 0.5f, 0.5f, 4, 1.0f}});
  const auto out = run(s);
  ASSERT_FALSE(Charges_Error_State.error) << Charges_Error_State.message;
  const auto rows = solution_rows(out);
  ASSERT_EQ(rows.size(), 4u);
  const char* valences[4] = {"2.00     3.00    -2.00", "3.00     2.00    -2.00", "1.00     4.00    -2.00",
                             "4.00     1.00    -2.00"};
  const char* penalties[4] = {"0", "0", "2", "2"};
  for (size_t r = 0; r < 4; ++r) {
    EXPECT_EQ(rows[r].substr(0, std::strlen(valences[r])), valences[r]) << rows[r];
    EXPECT_EQ(rows[r].substr(rows[r].find_last_of(' ') + 1), penalties[r]) << rows[r];
    EXPECT_EQ(rows[r].substr(std::strlen(valences[r]), 20), rows[0].substr(std::strlen(valences[0]), 20));  // energy
  }
  EXPECT_TRUE(has(out, "2 equivalent solutions found."));
  EXPECT_EQ(s.atoms.Atoms(1).Charge, 2.5f);
  EXPECT_EQ(s.atoms.Atoms(2).Charge, 2.5f);
  EXPECT_EQ(s.atoms.Atoms(3).Charge, -2.0f);
  EXPECT_TRUE(has(out, "=> WARNING: Non-integer valences found"));
}

// Iron and cobalt on two cation sites that a shift dz of cobalt along c
// (0.001 or 0.008 A) makes slightly unlike: Fe2+/Co3+ and Fe3+/Co2+
// (nitrogen -3, oxygen -2) both have penalty 0 and energies about 0.0005
// or 0.004 eV apart. Within 0.001 eV they are equivalent and every charge
// is their mean; beyond, the lower-energy one stands alone.
TEST_F(Formal_Charges, SolutionsWithinAMilliElectronVoltAreAveraged) {
  struct Case {
    float dz;
    bool averaged;
  };
  for (const Case& c : {Case{0.000125f, true}, Case{0.001f, false}}) {
    SCOPED_TRACE(c.dz);
    Structure s = make("P 1", {4.0f, 4.0f, 8.0f}, Right,
                       {{"Fe", "Fe", 0, 0, 0, 1, 1.0f}, {"Co", "Co", 0, 0, 0.5f + c.dz, 1, 1.0f},
                        {"N", "N", 0.5f, 0.5f, 0.25f, 1, 1.0f}, {"O", "O", 0.5f, 0.5f, 0.75f, 1, 1.0f}});
    // The two energies, from the site charges of each solution.
    auto energy = [&](float fe, float co) {
      ATOMS_CELL_TYPE sites;
      sites.Cell_Atom_Count = 4;
      sites.Cell_Coords.allocate(3, 4);
      sites.Cell_Charges.allocate(4);
      const float q[4] = {fe, co, -3.0f, -2.0f};
      for (int32_t i = 1; i <= 4; ++i) {
        for (int32_t j = 1; j <= 3; ++j) sites.Cell_Coords(j, i) = s.atoms.Atoms(i).X(j);
        sites.Cell_Charges(i) = q[i - 1];
      }
      double e = 0.0;
      Ewald_Energy(s.cell.Cr_Orth_cel, s.cell.Volume, sites, e);
      return e;
    };
    const double e23 = energy(2.0f, 3.0f), e32 = energy(3.0f, 2.0f);
    const double gap = std::fabs(e23 - e32);
    if (c.averaged) {
      ASSERT_GT(gap, 2.0e-4);
      ASSERT_LT(gap, 1.0e-3);
    } else {
      ASSERT_GT(gap, 2.0e-3);
    }
    const auto out = run(s);
    ASSERT_FALSE(Charges_Error_State.error) << Charges_Error_State.message;
    EXPECT_EQ(has(out, "2 equivalent solutions found."), c.averaged);
    const float fe = c.averaged ? 2.5f : (e23 < e32 ? 2.0f : 3.0f);
    EXPECT_EQ(s.atoms.Atoms(1).Charge, fe);
    EXPECT_EQ(s.atoms.Atoms(2).Charge, 5.0f - fe);
    EXPECT_EQ(s.atoms.Atoms(3).Charge, -3.0f);
    EXPECT_EQ(s.atoms.Atoms(4).Charge, -2.0f);
    EXPECT_NEAR(neutrality(s), 0.0f, 1.0e-4);
  }
}

}  // namespace
}  // namespace zorl
