// Energy parameter tables: the soft path for LI+1, B+3 and TA+4 with O-2
// (Rmin as the energy table prints it, both D0 formulas, alpha, cut-off,
// symmetry), a pair from a line of the second form with the Nc default,
// the Morse path and its anion error, user lines in either order, the
// messages for bad lines and for values the tables do not hold.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crystlib/bondvalence/zorl_bond_valence_data.h"
#include "crystlib/bondvalence/zorl_bvs_energy_calc.h"
#include "runtime/text.h"

namespace zorl {
namespace {

class Bvel_Tables : public ::testing::Test {
 protected:
  void SetUp() override { Reset_BVS_Error(); }
  void TearDown() override {
    reset_bond_valence_data();
    Reset_BVS_Error();
  }
  // Atoms of the given symbols and charges, species set.
  void atoms(const std::vector<std::pair<const char*, float>>& list) {
    Allocate_Atoms_Conf_List(static_cast<int32_t>(list.size()), A);
    for (size_t i = 0; i < list.size(); ++i) {
      ATOM_TYPE& a = A.Atom(static_cast<int32_t>(i + 1));
      a.Label = rt::fit(list[i].first, 20);
      a.Chem_Symbol = rt::fit(list[i].first, 2);
      a.Charge = list[i].second;
      a.Mult = 1;
      a.Occ = 1.0f;
    }
    A.N_Atoms = static_cast<int32_t>(list.size());
    Set_Species_List(A);
    ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
  }
  int32_t species(const char* s) const {
    for (int32_t k = 1; k <= A.N_Species; ++k)
      if (rt::same(A.Species(k), s)) return k;
    return 0;
  }
  ATOMS_CONF_LIST_TYPE A;
};

TEST_F(Bvel_Tables, SoftPathDerivesRminAndD0) {
  atoms({{"Li", 1.0f}, {"B", 3.0f}, {"Ta", 4.0f}, {"O", -2.0f}});
  Set_BVEL_Table(A, std::nullopt, {}, true);
  ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
  const int32_t o = species("O-2");
  struct Want {
    const char* cation;
    float rmin, r0, b, nc;
    float vc;
    int n_c;
    bool d_block;
  } wants[] = {{"LI+1", 1.94001f, 1.17096f, 0.516f, 5.021f, 1, 1, false},
               {"B+3", 1.34003f, 1.35761f, 0.385f, 3.417f, 3, 1, false},
               {"TA+4", 1.79826f, 1.75632f, 0.546f, 0.0f, 4, 6, true}};
  for (const Want& w : wants) {
    SCOPED_TRACE(w.cation);
    const int32_t c = species(w.cation);
    ASSERT_NE(c, 0);
    EXPECT_NEAR(BVEL_Rmin(c, o), w.rmin, 1.0e-4f);  // as the energy table prints it
    EXPECT_EQ(BVEL_Rmin(o, c), BVEL_Rmin(c, o));
    EXPECT_FLOAT_EQ(BVEL_R0(c, o), w.r0);
    EXPECT_FLOAT_EQ(BVEL_Alpha(c, o), 1.0f / w.b);
    EXPECT_GE(BVEL_Cutoff(c, o), 4.5f);
    EXPECT_EQ(BVEL_D0(c, c), 0.0f);
    // D0: s/p block 14.4 b^2 Vc Vx / (2 Rmin sqrt(nc nx)), d block
    // 14.4 b^2 sqrt(Vc Vx) / (Rmin sqrt(nc nx)); O-2 has n 2.
    const float vv = w.vc * 2.0f, nn = std::sqrt(static_cast<float>(w.n_c * 2));
    const float d0 = w.d_block ? 14.4f * w.b * w.b * std::sqrt(vv) / (BVEL_Rmin(c, o) * nn)
                               : 14.4f * w.b * w.b * vv / (2.0f * BVEL_Rmin(c, o) * nn);
    EXPECT_NEAR(BVEL_D0(c, o), d0, 1.0e-4f);
    EXPECT_NE(BVS_Ref_Index(c, o), 0);
  }
  EXPECT_FALSE(Species_Info_Table.allocated());
  EXPECT_FALSE(Soft_BVS_Table.allocated());
}

TEST_F(Bvel_Tables, PairFromALineOfTheSecondForm) {
  // TA+4 has no soft parameters with F-1: the line gives R0, b and Nc, an
  // Nc below 0.1 becomes 6.0.
  atoms({{"Ta", 4.0f}, {"F", -1.0f}});
  const std::vector<std::string> lines = {"pair TA+4 with F-1 1.90 0.40 0.05"};
  Set_BVEL_Table(A, std::nullopt, lines, true, 1);
  ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
  EXPECT_FLOAT_EQ(BVEL_R0(1, 2), 1.90f);
  EXPECT_FLOAT_EQ(BVEL_Nc(2, 1), 6.0f);
  EXPECT_FLOAT_EQ(BVEL_Alpha(1, 2), 2.5f);
  // No matching line; a line whose numbers do not read.
  Set_BVEL_Table(A, std::nullopt, lines, true, 0);
  EXPECT_EQ(rt::trim(BVS_Error_State.message),
            " In the user-provided bond-Valence parameters there's no pair: TA+4-F-1");
  Reset_BVS_Error();
  const std::vector<std::string> bad = {"TA+4 F-1 1.9 x 6"};
  Set_BVEL_Table(A, std::nullopt, bad, true, 1);
  EXPECT_EQ(rt::trim(BVS_Error_State.message),
            " The bond-valence parameters of line 1 are not three numbers: TA+4 F-1 1.9 x 6");
  Reset_BVS_Error();
  Set_BVEL_Table(A, std::nullopt, {}, true);
  EXPECT_EQ(rt::trim(BVS_Error_State.message), " Bond-Valence parameters not found for pair: TA+4-F-1");
}

TEST_F(Bvel_Tables, MorsePathUserLinesAndMessages) {
  atoms({{"Li", 1.0f}, {"O", -2.0f}, {"F", -1.0f}});
  const int32_t li = species("LI+1"), o = species("O-2"), f = species("F-1");
  Set_BVEL_Table(A);
  EXPECT_EQ(rt::trim(BVS_Error_State.message), " Anion not found on the internal list: F-1");
  Reset_BVS_Error();
  const std::vector<std::string> lines = {"f-1 li+1 4.0 1.36 5.0 0.9 1.8 2.0"};
  Set_BVEL_Table(A, 1, lines);
  ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
  // O-2 from the energy table as printed, F-1 from the line (reference 0).
  EXPECT_FLOAT_EQ(BVEL_D0(li, o), 0.98816f);
  EXPECT_FLOAT_EQ(BVEL_Rmin(o, li), 1.94001f);
  EXPECT_EQ(BVS_Ref_Index(li, o), 33);
  EXPECT_FLOAT_EQ(BVEL_Rmin(li, f), 1.8f);
  EXPECT_FLOAT_EQ(BVEL_Alpha(f, li), 2.0f);
  EXPECT_EQ(BVS_Ref_Index(f, li), 0);
  // The final override: a line for the tabulated pair replaces it.
  const std::vector<std::string> both = {"f-1 li+1 4.0 1.36 5.0 0.9 1.8 2.0", "O-2 LI+1 4.0 1.2 6.0 1.0 2.1 1.9"};
  Set_BVEL_Table(A, 2, both);
  EXPECT_FLOAT_EQ(BVEL_Rmin(li, o), 2.1f);
  EXPECT_EQ(BVS_Ref_Index(o, li), 0);
  struct Case {
    const char* line;
    const char* message;
  } bad[] = {{"LI+1 O-2 4.0", "Cation-Anion {Nc,R0,Cutoff,D0,Rmin,alpha} parameters must be provided"},
             {"NA+1 O-2 1 2 3 4 5 6", "The given Cation or Anion cannot be found in the atom list"},
             {"O-2 F-1 1 2 3 4 5 6", "One of the given cations is not found in the atom list"},
             {"LI+1 O-2 1 2 3 4 x 6", " The energy parameters of line 1 are not six numbers: LI+1 O-2 1 2 3 4 x 6"}};
  for (const Case& c : bad) {
    Reset_BVS_Error();
    const std::vector<std::string> one = {c.line};
    Set_User_BVEL_Params(A, 1, one);
    EXPECT_EQ(rt::trim(BVS_Error_State.message), c.message) << c.line;
  }
  // The oxides of Li, Na, Mg and Si need no user values on either path: the
  // rows not printed hold the soft set's values, their D0 and Rmin derived.
  for (const auto& [cation, charge] : std::vector<std::pair<const char*, float>>{
           {"Li", 1.0f}, {"Na", 1.0f}, {"Mg", 2.0f}, {"Si", 4.0f}}) {
    SCOPED_TRACE(cation);
    for (const bool soft : {false, true}) {
      Reset_BVS_Error();
      atoms({{cation, charge}, {"O", -2.0f}});
      Set_BVEL_Table(A, std::nullopt, {}, soft);
      EXPECT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
      EXPECT_GT(BVEL_D0(1, 2), 0.0f);
      EXPECT_GT(BVEL_Rmin(1, 2), 1.0f);
      EXPECT_GT(BVEL_Alpha(2, 1), 1.0f);
      EXPECT_NE(BVS_Ref_Index(1, 2), 0);
    }
  }
  // A cation of the energy table given by a line replaces the built-in row.
  Reset_BVS_Error();
  atoms({{"Be", 2.0f}, {"O", -2.0f}});
  const std::vector<std::string> be = {"BE+2 O-2 4.0 1.38 5.0 1.2 1.6 2.1"};
  Set_BVEL_Table(A, 1, be);
  EXPECT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
  EXPECT_FLOAT_EQ(BVEL_D0(1, 2), 1.2f);
  // A soft pair whose values this build does not hold (B+3 with N-3: the
  // soft set's b lies outside the table's stated range).
  Reset_BVS_Error();
  atoms({{"B", 3.0f}, {"N", -3.0f}});
  Set_BVEL_Table(A, std::nullopt, {}, true);
  EXPECT_EQ(rt::trim(BVS_Error_State.message),
            rt::trim(Missing_BV_Parameters_Message("soft bond-valence", "B+3", "N-3")));
  EXPECT_EQ(BVEL_D0(1, 2), 0.0f);
  // No species at all.
  ATOMS_CONF_LIST_TYPE empty;
  Set_BVEL_Table(empty);
  EXPECT_EQ(rt::trim(BVS_Error_State.message), " The number of different species is zero, tables cannot be set");
}

// The energy tables set after the bond-valence distances keep the marks of
// the distances the estimating rule gave: they are still listed as derived.
TEST_F(Bvel_Tables, EnergyTablesKeepTheDerivedMarksOfTheDistances) {
  atoms({{"Li", 1.0f}, {"O", -2.0f}});
  // The built-in rows with LI+1 - O-2 marked as given by the rule.
  Set_BVS_Table(A, std::nullopt, {}, false, [] {
    Fill_BVS_Param_Table();
    BVS_Param_Table(BVS_Param_Index("LI+1")).Derived(BV_Anion_Index("O-2")) = true;
  });
  ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
  ASSERT_TRUE(BVS_Derived(1, 2));
  Set_BVEL_Table(A);
  ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
  EXPECT_TRUE(BVS_Derived(1, 2) && BVS_Derived(2, 1));
  // Another species list gets no marks of the earlier one.
  A = ATOMS_CONF_LIST_TYPE{};
  atoms({{"Li", 1.0f}, {"B", 3.0f}, {"O", -2.0f}});
  Set_BVEL_Table(A);
  ASSERT_EQ(BVS_Derived.ubound(1), 3);
  EXPECT_FALSE(BVS_Derived(1, 3) || BVS_Derived(1, 2));
}

}  // namespace
}  // namespace zorl
