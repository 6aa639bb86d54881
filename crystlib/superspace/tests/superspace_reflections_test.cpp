#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "crystlib/superspace/tests/superspace_test_support.h"
#include "runtime/text.h"

namespace zorl {
namespace {

using Indices = std::vector<int32_t>;

SUPERSPACEGROUP_TYPE group_of(const std::string& generators) { return test::group_of("GENERATORS " + generators); }

CELL_TYPE cell_of(float a, float b, float c) {
  CELL_TYPE cell;
  RealVec3 l{}, ang{};
  l(1) = a;
  l(2) = b;
  l(3) = c;
  ang(1) = ang(2) = ang(3) = 90.0f;
  Cell_Metrics_Setup(l, ang, cell);
  return cell;
}

// One modulation vector k = (0 0 0.3), first-order satellites only.
KVECT_INFO_TYPE one_vector(float sintl_max) {
  KVECT_INFO_TYPE k;
  Init_Kvect_Info(1, 1, k);
  k.Kv(3, 1) = 0.3f;
  k.Sintl_Max(1) = sintl_max;
  return k;
}

Indices indices(const SREFLECT_TYPE& r) {
  Indices h;
  for (int32_t i = 1; i <= r.H.size(); ++i) h.push_back(r.H(i));
  return h;
}

TEST(SuperspaceReflections, SatellitesOfAOneVectorModulationCountedByHand) {
  // Cell 4 x 5 x 6, s <= 0.13: main reflections (+-1 0 0), (0 +-1 0), (0 0 +-1);
  // satellites m = +-1 of the origin, of (0 0 +-1) (four), of (+-1 0 0) and
  // (0 +-1 0) (eight). (0 +-1 +-1) lies just outside (q^2 = 0.0678 > 0.0676).
  const CELL_TYPE cell = cell_of(4, 5, 6);
  const KVECT_INFO_TYPE k = one_vector(0.13f);
  int32_t n = 0;
  std::vector<SREFLECT_TYPE> ref;
  Generate_Superspace_Reflections(cell, 0.13f, n, ref, true, &k);
  EXPECT_EQ(n, 20);
  std::set<Indices> got;
  for (const auto& r : ref) got.insert(indices(r));
  const std::set<Indices> expected = {
      {1, 0, 0, 0},  {-1, 0, 0, 0}, {0, 1, 0, 0},  {0, -1, 0, 0}, {0, 0, 1, 0},  {0, 0, -1, 0}, {0, 0, 0, 1},
      {0, 0, 0, -1}, {0, 0, 1, 1},  {0, 0, 1, -1}, {0, 0, -1, 1}, {0, 0, -1, -1}, {1, 0, 0, 1}, {1, 0, 0, -1},
      {-1, 0, 0, 1}, {-1, 0, 0, -1}, {0, 1, 0, 1}, {0, 1, 0, -1}, {0, -1, 0, 1}, {0, -1, 0, -1}};
  EXPECT_EQ(got, expected);
  for (const auto& r : ref) {
    const Indices h = indices(r);
    EXPECT_EQ(r.Harmonic, h[3] == 0 ? 0 : 1);
    EXPECT_EQ(r.Mult, 1);  // no group
    const float q3 = (h[2] + 0.3f * h[3]) / 6.0f;
    EXPECT_NEAR(r.S, 0.5f * std::sqrt(h[0] * h[0] / 16.0f + h[1] * h[1] / 25.0f + q3 * q3), 1e-6f);
  }

  // Sorting keeps S non-decreasing; merging in the identity-only group pairs H with -H.
  const SUPERSPACEGROUP_TYPE p1 = group_of("x,y,z,t");
  Generate_Superspace_Reflections(cell, 0.13f, n, ref, true, &k, &p1, {.merge_equivalents = true});
  EXPECT_EQ(n, 10);
  for (size_t i = 1; i < ref.size(); ++i) EXPECT_LE(ref[i - 1].S, ref[i].S);
  for (const auto& r : ref) {
    EXPECT_EQ(r.Mult, 2);
    EXPECT_GE(r.H(1), 0);
  }
}

TEST(SuperspaceReflections, LimitsOfMainsAndSatellites) {
  const CELL_TYPE cell = cell_of(4, 5, 6);
  // Satellites limited below the mains' limit: mains reach 0.13, satellites stop at 0.03
  // where only (0 0 0 +-1) (s = 0.025) remain.
  KVECT_INFO_TYPE k = one_vector(0.03f);
  int32_t n = 0;
  std::vector<SREFLECT_TYPE> ref;
  Generate_Superspace_Reflections(cell, 0.13f, n, ref, true, &k);
  int32_t satellites = 0;
  for (const auto& r : ref) satellites += r.H(4) != 0;
  EXPECT_EQ(satellites, 2);
  EXPECT_EQ(n, 8);
  // Without modulation vectors: the plain three-index list.
  Generate_Superspace_Reflections(cell, 0.13f, n, ref, true);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(ref.front().H.size(), 3);
  EXPECT_EQ(ref.front().Harmonic, 0);
  // A negative limit gives an empty list.
  Generate_Superspace_Reflections(cell, -1.0f, n, ref, true, &k);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(ref.empty());
  // The list form: the same reflections, a copy independent of its source.
  SREFLECT_LIST_TYPE list;
  Generate_Superspace_Reflection_List(cell, 0.13f, list, true, &k, true);
  EXPECT_EQ(list.NRef, 8);
  SREFLECT_LIST_TYPE copy = list;
  copy.Ref[0].H(1) = 99;
  EXPECT_NE(list.Ref[0].H(1), 99);
}

TEST(SuperspaceReflections, AbsenceVerdicts) {
  struct Case {
    std::string generators;
    Indices h;
    bool magnetic;
    SSG_ABSENCE verdict;
  };
  const std::vector<Case> cases = {
      // First centring translation (1/2,1/2,1/2,1/2).
      {"x+1/2,y+1/2,z+1/2,t+1/2", {1, 0, 0, 0}, true, {1, 1, 1, 0}},
      {"x+1/2,y+1/2,z+1/2,t+1/2", {1, 1, 0, 0}, true, {0, 0, 0, 2}},
      // A two-fold with the internal translation 1/2: (0 0 l m) is extinct for odd m (phase m/2).
      {"-x,-y,z,t+1/2", {0, 0, 1, 1}, true, {0, 1, 0, 1}},
      {"-x,-y,z,t+1/2", {0, 0, 1, 1}, false, {0, 1, 0, 0}},
      {"-x,-y,z,t+1/2", {0, 0, 1, 2}, true, {0, 0, 0, 2}},
      // Type 4, anti-translation (0,0,0,1/2): magnetic exactly when m is odd.
      {"x,y,z,t+1/2,-1", {0, 0, 1, 1}, true, {0, 1, 0, 1}},
      {"x,y,z,t+1/2,-1", {0, 0, 1, 2}, true, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const SUPERSPACEGROUP_TYPE g = group_of(c.generators);
    SSG_ABSENCE v;
    Absent_SSG_Reflection(c.h, g, c.magnetic, v);
    SCOPED_TRACE(c.generators);
    EXPECT_EQ(v.Lattice_Absent, c.verdict.Lattice_Absent);
    EXPECT_EQ(v.Nuclear_Absent, c.verdict.Nuclear_Absent);
    EXPECT_EQ(v.Magnetic_Absent, c.verdict.Magnetic_Absent);
    EXPECT_EQ(v.Mag_Kind, c.verdict.Mag_Kind);
  }
  // A group converted from a space group (type 2) never gives magnetic kinds.
  SUPERSPACEGROUP_TYPE g;
  Readn_set_SuperSpace_Group("nowhere", {"SPGR P 21 21 21"}, g);
  ASSERT_FALSE(SSG_Error_State.error) << SSG_Error_State.message;
  EXPECT_EQ(g.MagType, 2);
  SSG_ABSENCE v;
  Absent_SSG_Reflection({0, 0, 1}, g, true, v);
  EXPECT_EQ(v.Nuclear_Absent, 1);
  EXPECT_EQ(v.Mag_Kind, 0);
  EXPECT_EQ(v.Magnetic_Absent, 0);
  Absent_SSG_Reflection({0, 0, 2}, g, true, v);
  EXPECT_EQ(v.Nuclear_Absent, 0);
  EXPECT_EQ(v.Mag_Kind, 0);
  // Magnetic-only generation keeps only reflections with a magnetic part.
  const SUPERSPACEGROUP_TYPE t4 = group_of("x,y,z,t+1/2,-1");
  const CELL_TYPE cell = cell_of(4, 5, 6);
  const KVECT_INFO_TYPE k = one_vector(0.13f);
  const bool only = true;
  int32_t n = 0;
  std::vector<SREFLECT_TYPE> ref;
  Generate_Superspace_Reflections(cell, 0.13f, n, ref, true, &k, &t4, {.magnetic_only = &only});
  ASSERT_GT(n, 0);
  for (const auto& r : ref) {
    EXPECT_NE(r.Mag_Kind, 0);
    EXPECT_NE(r.H(4) % 2, 0);
  }
}

TEST(SuperspaceReflections, ReflectionTests) {
  const SUPERSPACEGROUP_TYPE p1 = group_of("x,y,z,t");
  const bool friedel = true;
  EXPECT_FALSE(SSG_Hkl_Equivalent({1, 2, 3, 1}, {-1, -2, -3, -1}, p1));
  EXPECT_TRUE(SSG_Hkl_Equivalent({1, 2, 3, 1}, {-1, -2, -3, -1}, p1, &friedel));
  EXPECT_EQ(SSG_Hkl_Mult({1, 2, 3, 1}, p1, false), 1);
  EXPECT_EQ(SSG_Hkl_Mult({1, 2, 3, 1}, p1, true), 2);

  const std::vector<RATIONAL> t = {Rational_From_Int_Pair(1, 2), Rational_From_Int_Pair(1, 2), Rational_From_Int(0),
                                   Rational_From_Int_Pair(1, 2)};
  EXPECT_TRUE(SSG_Hkl_Absent_Centring({1, 0, 0, 0}, t, 1));
  EXPECT_FALSE(SSG_Hkl_Absent_Centring({1, 1, 0, 0}, t, 1));
  EXPECT_FALSE(SSG_Hkl_Absent_Centring({1, 0, 0, 0}, t, 0));

  const SUPERSPACEGROUP_TYPE two = group_of("-x,-y,z,t+1/2");
  EXPECT_TRUE(SSG_Hkl_Absent({0, 0, 1, 1}, two));
  EXPECT_FALSE(SSG_Hkl_Absent({0, 0, 0, 0}, two));
  // The two-fold maps (1 0 0 0) onto its negative: counted once.
  EXPECT_EQ(SSG_Hkl_Mult({1, 0, 0, 0}, two, false), 1);
  EXPECT_EQ(SSG_Hkl_Mult({1, 1, 1, 1}, two, false), 2);
  EXPECT_EQ(SSG_Hkl_Multiplicity({1, 1, 1, 1}, two), 4);
  EXPECT_EQ(SSG_Hkl_Multiplicity({1, 0, 0, 0}, two), 2);

  EXPECT_TRUE(Same_Int_Vector({}, {4, 5}));
  EXPECT_TRUE(Same_Int_Vector({1, 2}, {1, 2, 3}));
  EXPECT_FALSE(Same_Int_Vector({1, 2, 3}, {1, 2}));  // too short: never read past its end
}

}  // namespace
}  // namespace zorl
