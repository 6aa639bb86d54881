#include <gtest/gtest.h>

#include <fstream>

#include "crystlib/superspace/tests/superspace_test_support.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

using test::at;
using test::group_of;

TEST(SuperspaceConstraints, HomogeneousMoment) {
  struct Case {
    std::string group;
    RealVec3 x;
    std::vector<float> moment, codes;
    int32_t counter_after;
  };
  const std::vector<Case> cases = {
      // Two-fold along c through the site: only m_z stays, one free parameter.
      {"GENERATORS -x,-y,z,t", at(0, 0, 0.3f), {0, 0, 2.5f}, {0, 0, 111}, 11},
      // Inversion with time reversal: the magnetic rotations average to zero.
      {"GENERATORS -x,-y,-z,-t,-1", at(0, 0, 0), {0, 0, 0}, {0, 0, 0}, 10},
      // Grey (type 2) group from a space-group symbol.
      {"SPGR P -1", at(0, 0, 0), {0, 0, 0}, {0, 0, 0}, 10},
      // General position: all three free.
      {"GENERATORS -x,-y,z,t", at(0.1f, 0.2f, 0.3f), {1, 2, 3}, {111, 121, 131}, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    const SUPERSPACEGROUP_TYPE g = group_of(c.group);
    std::vector<float> moment{1, 2, 3}, codes{1, 1, 1};
    if (c.counter_after == 11) moment = {1, 2, 2.5f};
    int32_t counter = 10;
    SSG_MOMENT_CONSTRAINTS(c.x, moment, codes, g, counter);
    EXPECT_EQ(counter, c.counter_after);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(moment[static_cast<size_t>(i)], c.moment[static_cast<size_t>(i)], 1e-5f);
      EXPECT_NEAR(codes[static_cast<size_t>(i)], c.codes[static_cast<size_t>(i)], 1e-4f);
    }
  }
  // Zero codes: nothing changes.
  const SUPERSPACEGROUP_TYPE g = group_of("GENERATORS -x,-y,z,t");
  std::vector<float> moment{1, 2, 3}, codes{0, 0, 0};
  int32_t counter = 4;
  SSG_MOMENT_CONSTRAINTS(at(0, 0, 0), moment, codes, g, counter);
  EXPECT_EQ(counter, 4);
  EXPECT_FLOAT_EQ(moment[0], 1.0f);
}

TEST(SuperspaceConstraints, FourierCoefficients) {
  KVECT_INFO_TYPE k;
  Init_Kvect_Info(1, 2, k);
  k.Q_Coeff(1, 2) = 2;
  const SUPERSPACEGROUP_TYPE g = group_of("GENERATORS -x,-y,z,-t");
  // General position: all twelve coefficients free.
  std::vector<float> coef(12, 0.5f), codes(12, 1.0f);
  int32_t counter = 3;
  SSG_FOURIER_CONSTRAINTS(at(0.1f, 0.2f, 0.3f), k, coef, codes, g, counter);
  EXPECT_EQ(counter, 15);
  EXPECT_FLOAT_EQ(codes[0], 41.0f);
  EXPECT_FLOAT_EQ(codes[11], 151.0f);

  // On the two-fold that sends q to -q (s = -1, phase 0): the block is
  // [[A, 0], [0, -A]], so the cosine z and the sine x, y parts stay free.
  KVECT_INFO_TYPE one;
  Init_Kvect_Info(1, 1, one);
  coef = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  codes.assign(6, 1.0f);
  counter = 0;
  const int32_t unit = 41;
  const std::string name = ::testing::TempDir() + "ssg_fourier.txt";
  rt::open(unit, rt::Open{.file = name, .status = rt::Status::Replace});
  SSG_FOURIER_CONSTRAINTS(at(0, 0, 0.3f), one, coef, codes, g, counter, nullptr, &unit);
  rt::close(unit);
  EXPECT_EQ(counter, 3);
  const std::vector<float> expected_coef{0, 0, 0.3f, 0.4f, 0.5f, 0};
  const std::vector<float> expected_codes{0, 0, 11, 21, 31, 0};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(coef[i], expected_coef[i], 1e-5f) << i;
    EXPECT_NEAR(codes[i], expected_codes[i], 1e-4f) << i;
  }
  std::ifstream in(name);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(" String with free parameters: ( 0, 0, a, b, c, 0 )"), std::string::npos) << text;
  EXPECT_NE(text.find(" Number of free parameters:    3"), std::string::npos);
}

TEST(SuperspaceConstraints, SolverTiesEqualAndOppositeValues) {
  // Identity matrix of order 3: three eigenvalues 1; the second value equals
  // the first, the third is its negative: one letter for all three.
  const std::vector<double> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  int32_t f = 0;
  std::vector<float> mult, w;
  std::vector<char> codes;
  Get_Symmetry_Constraints(3, {0.7f, 0.7f, -0.7f}, identity, f, mult, codes, w);
  EXPECT_EQ(f, 3);
  EXPECT_EQ(std::string(codes.begin(), codes.end()), "aaa");
  EXPECT_FLOAT_EQ(mult[2], -1.0f);
  // A one-dimensional invariant space: the eigenvector scaled to a unit component.
  const std::vector<double> project{0.5, 0.5, 0, 0.5, 0.5, 0, 0, 0, 0};  // (x+y)/2 on both
  Get_Symmetry_Constraints(3, {1.0f, 1.0f, 0.0f}, project, f, mult, codes, w);
  EXPECT_EQ(f, 1);
  EXPECT_EQ(std::string(codes.begin(), codes.end()), "aa0");
  EXPECT_FLOAT_EQ(mult[0], 1.0f);
  EXPECT_FLOAT_EQ(mult[1], 1.0f);
}

}  // namespace
}  // namespace zorl
