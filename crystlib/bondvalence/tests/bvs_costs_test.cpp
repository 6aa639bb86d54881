// Bond-valence costs over a neighbour table made by hand: an Fe3+
// octahedron with a like ion near and a counter-ion beyond the limit, the
// tolerance default, the atom held out of BVS_Cost only, the mean and rms
// forms, the Coulomb repulsion and an empty list.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crystlib/bondvalence/zorl_bond_valence_data.h"
#include "crystlib/bondvalence/zorl_bvs_energy_calc.h"
#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "runtime/text.h"

namespace zorl {
namespace {

class Bvs_Costs : public ::testing::Test {
 protected:
  // Fe1 and Fe2 (3+), O1 (2-): Fe1 has six O1 at 2.01 A, Fe2 at 3.0 A (like
  // sign) and O1 at 2.9 A (beyond (R_Fe + R_O) 1.2); O1 has Fe1 at 2.01 A.
  void SetUp() override {
    Reset_BVS_Error();
    Allocate_Atoms_Conf_List(3, A);
    const char* labels[3] = {"Fe1", "Fe2", "O1"};
    const char* symbols[3] = {"Fe", "Fe", "O"};
    const float charges[3] = {3.0f, 3.0f, -2.0f};
    for (int32_t i = 1; i <= 3; ++i) {
      ATOM_TYPE& a = A.Atom(i);
      a.Label = rt::fit(labels[i - 1], 20);
      a.Chem_Symbol = rt::fit(symbols[i - 1], 2);
      a.Charge = charges[i - 1];
      a.Mult = i == 3 ? 3 : 1;
      a.Occ = 1.0f;
    }
    A.N_Atoms = 3;
    Set_Species_List(A);
    Set_BVS_Table(A);
    ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
    A.Total_Atoms = 5.0f;
    A.Atom(3).Free_Vars(1) = 0.5f;  // the counter-ion's work occupancy
    int32_t max = 0;
    Allocate_Coordination_Table(3, 8, 3.5f, max);
    auto& t = Coordination_Table;
    for (int32_t k = 1; k <= 6; ++k) set(1, k, 3, 2.01f);
    set(1, 7, 2, 3.0f);
    set(1, 8, 3, 2.9f);
    t.Neighbour_Count(1) = 8;
    set(3, 1, 1, 2.01f);
    t.Neighbour_Count(3) = 1;
  }
  void TearDown() override {
    Deallocate_Coordination_Table();
    reset_bond_valence_data();
  }
  static void set(int32_t i, int32_t k, int32_t j, float d) {
    Coordination_Table.Neighbour_Atom(k, i) = j;
    Coordination_Table.Neighbour_Dist(k, i) = d;
  }
  // Deviations |V - |q|| of Fe1, Fe2 and O1, weighted by multiplicity times
  // work occupancy, worked here from s = o exp((d0 - d)/B0).
  std::vector<float> weighted_deviations() const {
    const float s_fe = 0.5f * std::exp((1.759f - 2.01f) / 0.37f);  // O1 around Fe1
    const float s_o = 1.0f * std::exp((1.759f - 2.01f) / 0.37f);   // Fe1 around O1
    return {1.0f * (6 * s_fe - 3.0f), 1.0f * (0.0f - 3.0f), 3 * 0.5f * (s_o - 2.0f)};
  }
  float like_term(float scale) const {
    const float r = scale * 2.0f * A.Radius(A.Atom(1).Index(1)) / 3.0f;
    return std::pow(r, 18.0f);
  }
  ATOMS_CONF_LIST_TYPE A;
};

TEST_F(Bvs_Costs, MeanAndRmsFormsWithTheRepulsion) {
  const auto w = weighted_deviations();
  for (float tol : {0.0f, 20.0f}) {  // 0 means the default 20 %
    A.Radius_Tol = tol;
    float cost = 0.0f, rep = -1.0f;
    BVS_Cost(A, cost, &rep);
    float s1 = 0.0f, s2 = 0.0f;
    const float weight[3] = {1.0f, 1.0f, 1.5f};
    for (int i = 0; i < 3; ++i) {
      s1 += std::fabs(w[static_cast<size_t>(i)]);
      s2 += w[static_cast<size_t>(i)] * w[static_cast<size_t>(i)] / weight[i];
    }
    EXPECT_NEAR(cost, 100.0f * s1 / 5.0f, 1.0e-3f) << tol;
    EXPECT_NEAR(rep, like_term(0.8f), 1.0e-6f * std::max(1.0f, like_term(0.8f)));
    BVS_Cost(A, cost, nullptr, true);
    EXPECT_NEAR(cost, 100.0f * std::sqrt(s2 / 5.0f), 1.0e-3f);
  }
  // Six counter-ions of occupancy 0.5 bonded to Fe1, Fe1 to O1; the ion
  // beyond the limit adds nothing.
  EXPECT_FLOAT_EQ(A.Atom(1).Free_Vars(3), 3.0f);
  EXPECT_FLOAT_EQ(A.Atom(3).Free_Vars(3), 1.0f);
  EXPECT_FLOAT_EQ(A.Atom(2).Free_Vars(3), 0.0f);
}

TEST_F(Bvs_Costs, HeldOutAtomAndCoulombForm) {
  A.Atom(1).Free_Vars(5) = 1.0f;
  A.Atom(1).Free_Vars(3) = 7.0f;
  float cost = 0.0f, rep = 0.0f;
  BVS_Cost(A, cost, &rep);
  const auto w = weighted_deviations();
  EXPECT_NEAR(cost, 100.0f * (std::fabs(w[1]) + std::fabs(w[2])) / 5.0f, 1.0e-3f);
  EXPECT_EQ(rep, 0.0f);
  EXPECT_EQ(A.Atom(1).Free_Vars(3), 7.0f);  // not rewritten
  // The Coulomb form takes every atom, and the like pair with q q / d.
  float c = 0.0f;
  BVS_Coulomb_Cost(A, cost, c);
  EXPECT_NEAR(cost, 100.0f * (std::fabs(w[0]) + std::fabs(w[1]) + std::fabs(w[2])) / 5.0f, 1.0e-3f);
  EXPECT_NEAR(c, 9.0f / 3.0f + like_term(1.0f), 1.0e-5f * std::max(1.0f, like_term(1.0f)));
  EXPECT_FLOAT_EQ(A.Atom(1).Free_Vars(3), 3.0f);
  // No atoms (and none in the cell): both costs 0.
  A.N_Atoms = 0;
  A.Total_Atoms = 0.0f;
  BVS_Cost(A, cost, &rep);
  EXPECT_EQ(cost, 0.0f);
  EXPECT_EQ(rep, 0.0f);
  BVS_Coulomb_Cost(A, cost, c);
  EXPECT_EQ(cost, 0.0f);
  EXPECT_EQ(c, 0.0f);
}

}  // namespace
}  // namespace zorl
