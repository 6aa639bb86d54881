// Systematic absences, equivalent reflections and the unique reflection lists:
// shell sums of multiplicities against a brute-force count of the lattice
// with the textbook extinction rules, for P 21/c, F m -3 m and R -3 m.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "crystlib/atoms/tests/atoms_test_support.h"
#include "crystlib/atoms/zorl_reflections.h"
#include "runtime/text.h"

namespace {

using namespace zorl;
using namespace atoms_test;

IntVec3 hkl(int h, int k, int l) {
  IntVec3 v{};
  v(1) = h, v(2) = k, v(3) = l;
  return v;
}

TEST(HklAbsent, CentringGlideAndScrewTable) {
  const struct {
    const char* group;
    int h, k, l;
    bool absent;
  } cases[] = {
      // I-centring: h + k + l odd.
      {"I m m m", 1, 0, 0, true},
      {"I m m m", 1, 1, 0, false},
      {"I m m m", 1, 0, 2, true},
      {"I m m m", 1, 2, 3, false},
      {"I m m m", 2, 0, 0, false},
      // c-glide perpendicular to b: h0l with l odd.
      {"P 1 c 1", 1, 0, 1, true},
      {"P 1 c 1", 0, 0, 3, true},
      {"P 1 c 1", 1, 0, 2, false},
      {"P 1 c 1", 1, 1, 1, false},
      // 2_1 screw along b: 0k0 with k odd.
      {"P 1 21 1", 0, 1, 0, true},
      {"P 1 21 1", 0, -3, 0, true},
      {"P 1 21 1", 0, 2, 0, false},
      {"P 1 21 1", 1, 1, 0, false},
      // All three conditions together.
      {"P 21/c", 0, 1, 0, true},
      {"P 21/c", 2, 0, 1, true},
      {"P 21/c", 2, 0, 2, false},
      {"I 41/a m d", 1, 1, 0, true},  // hk0: h, k = 2n
      {"I 41/a m d", 2, 2, 0, false},
      {"I 41/a m d", 0, 0, 2, true},  // 00l: l = 4n
      {"I 41/a m d", 0, 0, 4, false},
      {"P 1", 0, 1, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Hkl_Absent(hkl(c.h, c.k, c.l), group_of(c.group)), c.absent)
        << c.group << " " << c.h << " " << c.k << " " << c.l;
  EXPECT_FALSE(Hkl_Absent(hkl(0, 1, 0), SPACE_GROUP_TYPE{}));  // a group without operators
}

TEST(HklEquivalent, RotationsAndFriedelsLaw) {
  const SPACE_GROUP_TYPE p21c = group_of("P 21/c");
  EXPECT_TRUE(Hkl_Equivalent(hkl(1, 2, 3), hkl(-1, 2, -3), p21c));
  EXPECT_TRUE(Hkl_Equivalent(hkl(1, 2, 3), hkl(-1, -2, -3), p21c));
  EXPECT_FALSE(Hkl_Equivalent(hkl(1, 2, 3), hkl(1, 2, -3), p21c));
  const SPACE_GROUP_TYPE p21 = group_of("P 1 21 1");
  EXPECT_FALSE(Hkl_Equivalent(hkl(1, 2, 3), hkl(-1, -2, -3), p21));
  EXPECT_TRUE(Hkl_Equivalent(hkl(1, 2, 3), hkl(-1, -2, -3), p21, true));
  EXPECT_TRUE(Hkl_Equivalent(hkl(1, 2, 3), hkl(1, -2, 3), p21, true));
  EXPECT_FALSE(Hkl_Equivalent(hkl(1, 2, 3), hkl(1, -2, 3), p21, false));
  EXPECT_TRUE(Hkl_Equivalent(hkl(1, 2, 3), hkl(1, 2, 3), SPACE_GROUP_TYPE{}));
}

double s_of(const CELL_TYPE& cell, int h, int k, int l) {
  const int v[3] = {h, k, l};
  double q = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) q += v[i] * static_cast<double>(cell.GR(i + 1, j + 1)) * v[j];
  return 0.5 * std::sqrt(q);
}

// Points h /= 0 of the P1 lattice with smin <= s <= smax that the rule does
// not extinguish.
int lattice_count(const CELL_TYPE& cell, double smin, double smax,
                  const std::function<bool(int, int, int)>& extinct) {
  int n = 0;
  for (int h = -40; h <= 40; ++h)
    for (int k = -40; k <= 40; ++k)
      for (int l = -40; l <= 40; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const double s = s_of(cell, h, k, l);
        if (s >= smin && s <= smax && !extinct(h, k, l)) ++n;
      }
  return n;
}

struct ShellCase {
  const char* group;
  CELL_TYPE cell;
  std::function<bool(int, int, int)> extinct;
};

std::vector<ShellCase> shell_cases() {
  auto odd = [](int n) { return n % 2 != 0; };
  return {
      {"P 21/c", make_cell(5.1f, 7.3f, 8.2f, 90.0f, 104.0f, 90.0f),
       [=](int h, int k, int l) { return (k == 0 && odd(l)) || (h == 0 && l == 0 && odd(k)); }},
      {"F m -3 m", make_cell(5.64f, 5.64f, 5.64f, 90.0f, 90.0f, 90.0f),
       [=](int h, int k, int l) { return !(odd(h) == odd(k) && odd(k) == odd(l)); }},
      // Hexagonal axes, obverse setting: -h + k + l = 3n.
      {"R -3 m", make_cell(3.1f, 3.1f, 19.5f, 90.0f, 90.0f, 120.0f),
       [](int h, int k, int l) { return ((-h + k + l) % 3 + 3) % 3 != 0; }},
  };
}

// Indices from a hostile reflection file: the images under a hexagonal
// rotation (h - k, h + k ...) leave the 32-bit range, and are still compared
// exactly (the sanitizer build stops on a signed overflow).
TEST(HklEquivalent, IndicesNearTheIntegerLimitsAreComparedExactly) {
  const int big = 2000000000;
  const SPACE_GROUP_TYPE p6 = group_of("P 6");
  EXPECT_FALSE(Hkl_Equivalent(hkl(big, big, 0), hkl(-big, -big, 1), p6, true));
  EXPECT_TRUE(Hkl_Equivalent(hkl(big, big, 7), hkl(-big, -big, 7), p6, false));  // the 2-fold axis
  EXPECT_TRUE(Hkl_Equivalent(hkl(big, 0, 7), hkl(0, big, 7), p6, false));         // the 6-fold axis
  EXPECT_FALSE(Hkl_Absent(hkl(big, -big, 3), group_of("P 61")));
  EXPECT_TRUE(Hkl_Absent(hkl(0, 0, big + 1), group_of("P 61")));  // 00l: l = 6n
}

TEST(UniqueHklList, ShellMultiplicitiesAddUpToTheLatticeLessAbsences) {
  for (const auto& c : shell_cases()) {
    const SPACE_GROUP_TYPE g = group_of(c.group);
    const int want = lattice_count(c.cell, 0.1, 0.45, c.extinct);
    for (bool friedel : {true, false}) {
      REFLECTION_LIST_TYPE list;
      int32_t n = -1;
      bool ok = false;
      Unique_Hkl_List(c.cell, g, friedel, 0.1f, 0.45f, "s", 5000, n, list, ok);
      ASSERT_TRUE(ok) << c.group;
      ASSERT_EQ(list.Num_Reflections, n);
      int sum = 0;
      for (int i = 1; i <= n; ++i) {
        const REFLECTION_TYPE& r = list.Reflections(i);
        sum += r.Mult;
        EXPECT_FALSE(Hkl_Absent(r.H, g));
        EXPECT_NEAR(r.S, s_of(c.cell, r.H(1), r.H(2), r.H(3)), 1e-6);
        if (i > 1) {
          EXPECT_LE(list.Reflections(i - 1).S, r.S);
        }
        for (int j = 1; j < i; ++j)
          EXPECT_FALSE(Hkl_Equivalent(list.Reflections(j).H, r.H, g, friedel)) << c.group << " " << i << " " << j;
      }
      EXPECT_EQ(sum, want) << c.group << (friedel ? " Friedel" : " no Friedel");
    }
  }
}

TEST(UniqueHklList, MultiplicitiesOfACubicFCentredGroup) {
  const CELL_TYPE cell = make_cell(4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f);
  REFLECTION_LIST_TYPE list;
  int32_t n = 0;
  bool ok = false;
  Unique_Hkl_List(cell, group_of("F m -3 m"), true, 0.0f, 0.5f, "S", 10, n, list, ok);
  ASSERT_TRUE(ok);
  // s <= 0.5 means d >= 1, h^2 + k^2 + l^2 <= 16: 111, 200, 220, 311, 222, 400.
  const int want[][4] = {{1, 1, 1, 8}, {2, 0, 0, 6}, {2, 2, 0, 12}, {3, 1, 1, 24}, {2, 2, 2, 8}, {4, 0, 0, 6}};
  ASSERT_EQ(n, 6);
  for (int i = 1; i <= n; ++i) {
    const REFLECTION_TYPE& r = list.Reflections(i);
    EXPECT_EQ(r.Mult, want[i - 1][3]) << i;
    // The representative is the equivalent with the largest h, then k, then l.
    EXPECT_EQ(r.H, hkl(want[i - 1][0], want[i - 1][1], want[i - 1][2])) << i;
  }
}

TEST(UniqueHklList, LimitKindsCapacityAndErrors) {
  const auto c = shell_cases()[0];
  const SPACE_GROUP_TYPE g = group_of(c.group);
  REFLECTION_LIST_TYPE by_s, by_d, small;
  int32_t ns = 0, nd = 0, n = 0;
  bool ok = false;
  Unique_Hkl_List(c.cell, g, true, 0.45f, 0.1f, "s", 5000, ns, by_s, ok);  // limits in either order
  ASSERT_TRUE(ok);
  // The same shell as d-spacings (d = 1/(2s)); the letter in either case.
  for (const char* kind : {"R", "r"}) {
    Unique_Hkl_List(c.cell, g, true, 5.0f, 1.0f / 0.9f, kind, 5000, nd, by_d, ok);
    ASSERT_TRUE(ok) << kind;
    ASSERT_EQ(nd, ns) << kind;
    for (int i = 1; i <= ns; ++i) EXPECT_EQ(by_d.Reflections(i).H, by_s.Reflections(i).H);
  }
  // A capacity below the count: the lowest reflections, ok false, an error text.
  Unique_Hkl_List(c.cell, g, true, 0.1f, 0.45f, "s", 10, n, small, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(n, 10);
  EXPECT_EQ(small.Num_Reflections, 10);
  EXPECT_EQ(small.Reflections.size(), 10);
  EXPECT_TRUE(Reflections_Error_State.error);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(small.Reflections(i).H, by_s.Reflections(i).H);

  for (const auto& [kind, v1, v2] : {std::tuple{"T", 0.1f, 0.4f}, std::tuple{"R", 0.0f, 2.0f},
                                     std::tuple{"s", 0.0f, INFINITY}, std::tuple{"s", 0.0f, 1.0e5f}}) {
    Unique_Hkl_List(c.cell, g, true, v1, v2, kind, 100, n, small, ok);
    EXPECT_FALSE(ok) << kind << " " << v2;
    EXPECT_EQ(n, 0);
    EXPECT_EQ(small.Num_Reflections, 0);
    EXPECT_TRUE(Reflections_Error_State.error);
  }
}

// Every reflection of a box goes to the one representative of its set that
// the unique list holds (with and without Friedel's law), the operator and
// sign named reaching it from the reflection; the scattering-vector form
// brings h + k and its equivalents to one vector.
TEST(HklRepresentative, EveryEquivalentReachesTheListedRepresentative) {
  for (const ShellCase& c : shell_cases()) {
    const SPACE_GROUP_TYPE g = group_of(c.group);
    for (bool friedel : {true, false}) {
      SCOPED_TRACE(std::string(c.group) + (friedel ? " with Friedel" : ""));
      REFLECTION_LIST_TYPE list;
      int32_t n = 0;
      bool ok = false;
      Unique_Hkl_List(c.cell, g, friedel, 0.0f, 0.45f, "s", 5000, n, list, ok);
      ASSERT_TRUE(ok);
      int32_t checked = 0;
      for (int h = -4; h <= 4; ++h)
        for (int k = -4; k <= 4; ++k)
          for (int l = -4; l <= 4; ++l) {
            const IntVec3 v = hkl(h, k, l);
            if ((h == 0 && k == 0 && l == 0) || Hkl_Absent(v, g) || s_of(c.cell, h, k, l) > 0.45) continue;
            const HKL_REPRESENTATIVE_TYPE r = Hkl_Representative(v, g, friedel);
            int32_t found = 0;
            for (int32_t i = 1; i <= n; ++i)
              if (list.Reflections(i).H == r.H) found = i;
            ASSERT_NE(found, 0) << h << " " << k << " " << l;
            ASSERT_TRUE(Hkl_Equivalent(v, r.H, g, friedel));
            ASSERT_TRUE(friedel || r.Sign == 1);
            IntVec3 image = v;
            if (r.Op != 0)
              for (int j = 1; j <= 3; ++j)
                image(j) = v(1) * g.Ops(r.Op).Rotation(1, j) + v(2) * g.Ops(r.Op).Rotation(2, j) +
                           v(3) * g.Ops(r.Op).Rotation(3, j);
            for (int j = 1; j <= 3; ++j) image(j) *= r.Sign;
            ASSERT_EQ(image, r.H) << h << " " << k << " " << l;
            ++checked;
          }
      EXPECT_GT(checked, n);  // the box holds sets of more than one member
    }
  }
  const SPACE_GROUP_TYPE p21c = group_of("P 21/c");
  RealVec3 a{}, b{}, c{};
  a(1) = 1.1f, a(2) = 2.0f, a(3) = 3.3f;    // (1 2 3) + (0.1 0 0.3)
  b(1) = -1.1f, b(2) = 2.0f, b(3) = -3.3f;  // its image by the 2-fold axis along b
  c(1) = 1.1f, c(2) = -2.0f, c(3) = 3.3f;
  const RealVec3 ra = Hkl_Representative(a, p21c, false);
  for (const RealVec3& e : {b, c})
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(Hkl_Representative(e, p21c, false)(j), ra(j), 1e-5f);
  EXPECT_FLOAT_EQ(ra(1), 1.1f);
  EXPECT_FLOAT_EQ(ra(2), 2.0f);
  EXPECT_FLOAT_EQ(ra(3), 3.3f);
  RealVec3 other = a;
  other(3) = 3.2f;  // not an equivalent
  EXPECT_GT(std::fabs(Hkl_Representative(other, p21c, false)(3) - 3.3f), 0.05f);
}

TEST(UniqueHklShortList, SameReflectionsAsTheFullListWithFriedel) {
  const auto c = shell_cases()[2];
  const SPACE_GROUP_TYPE g = group_of(c.group);
  REFLECTION_LIST_TYPE full;
  int32_t nf = 0, n = 0;
  bool ok = false;
  Unique_Hkl_List(c.cell, g, true, 0.05f, 0.4f, "s", 5000, nf, full, ok);
  ASSERT_TRUE(ok);
  rt::Array<REFLECT_SHORT_TYPE, 1> list;  // unallocated: sized for all
  Unique_Hkl_Short_List(c.cell, g, 0.05f, 0.4f, "S", n, list);
  ASSERT_EQ(n, nf);
  ASSERT_EQ(list.size(), nf);
  for (int i = 1; i <= n; ++i) {
    EXPECT_EQ(list(i).H, full.Reflections(i).H);
    EXPECT_EQ(list(i).Mult, full.Reflections(i).Mult);
    EXPECT_EQ(list(i).S, full.Reflections(i).S);
  }
  rt::Array<REFLECT_SHORT_TYPE, 1> scratch_list(5);  // an allocated list is its capacity
  Unique_Hkl_Short_List(c.cell, g, 0.05f, 0.4f, "s", n, scratch_list);
  EXPECT_EQ(n, 5);
  EXPECT_TRUE(Reflections_Error_State.error);
  EXPECT_EQ(scratch_list(5).H, full.Reflections(5).H);
}

}  // namespace
