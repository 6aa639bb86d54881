// The vector helpers against the cell metrics and the radix-2 transforms
// against numpy.fft (engine/run/tests/data/fft_reference.txt, written by
// scripts/references/make-fft-reference).
#include "engine/run/vector_transforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

#include "crystlib/metrics/zorl_crystal_metrics.h"

namespace brovenix {
namespace {

// RealVec3 is indexed from 1, as are the matrices below.
RealVec3 V(float x, float y, float z) {
  RealVec3 v;
  v(1) = x;
  v(2) = y;
  v(3) = z;
  return v;
}

// A comparison with NaN is false, so a NaN as value or as either bound has to give false. So does
// a reversed range: 1.5 is not in [2, 1].
TEST(InRange, BothEndsIncludedAndNaNOutside) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::tuple<float, float, float, bool>> cases = {
      {1.0f, 1.0f, 2.0f, true},  {2.0f, 1.0f, 2.0f, true},  {1.5f, 1.0f, 2.0f, true},
      {2.000001f, 1.0f, 2.0f, false}, {0.999999f, 1.0f, 2.0f, false}, {nan, 1.0f, 2.0f, false},
      {1.5f, nan, 2.0f, false},  {1.5f, 1.0f, nan, false},  {1.5f, 2.0f, 1.0f, false}};
  for (const auto& [x, lo, hi, expected] : cases)
    EXPECT_EQ(IN_RANGE(x, lo, hi), expected) << x << " in [" << lo << ", " << hi << "]";
}

// Cartesian moment of modulus m, azimuth phi, polar angle theta (degrees).
RealVec3 Cartesian(float m, float phi, float theta) {
  // The angles are converted and the products formed in double, then narrowed to float by V, so
  // the expected values carry little rounding of their own. With theta 0 the moment lies along z
  // whatever phi is.
  const double d = M_PI / 180.0;
  return V(m * std::sin(theta * d) * std::cos(phi * d), m * std::sin(theta * d) * std::sin(phi * d),
           m * std::cos(theta * d));
}

TEST(MomentConversion, CrystalComponentsGoBackToTheCartesianMoment) {
  // Pairs of cell lengths and cell angles, the first two arguments of Cell_Metrics_Setup.
  const std::vector<std::pair<RealVec3, RealVec3>> cells = {
      {V(5.1f, 6.3f, 7.7f), V(81.0f, 97.5f, 103.2f)},   // triclinic
      {V(9.2f, 5.4f, 7.1f), V(90.0f, 112.4f, 90.0f)},   // monoclinic
      {V(3.0f, 3.0f, 5.0f), V(90.0f, 90.0f, 120.0f)}};  // hexagonal
  const std::vector<std::tuple<float, float, float>> moments = {
      {2.5f, 30.0f, 60.0f}, {4.0f, 200.0f, 135.0f}, {1.0f, 0.0f, 0.0f}, {3.3f, -75.0f, 90.0f}};
  for (const auto& [len, ang] : cells) {
    zorl::CELL_TYPE cell;
    zorl::Cell_Metrics_Setup(len, ang, cell);
    for (const auto& [m, phi, theta] : moments) {
      RealVec3 out;
      MOMENT_SPH_TO_CRYST(m, phi, theta, cell.Orth_Cr_cel, cell.Lengths, out);
      const RealVec3 c = Cartesian(m, phi, theta);
      for (int i = 1; i <= 3; ++i) {
        // Undoes the conversion: out(j) / Lengths(j) turns a component along a cell axis into a
        // fractional one, which Cr_Orth_cel takes to Cartesian axes. The tolerance grows with the
        // modulus, 8e-5 for m = 4.
        float back = 0.0f;
        for (int j = 1; j <= 3; ++j) back += cell.Cr_Orth_cel(i, j) * out(j) / cell.Lengths(j);
        EXPECT_NEAR(back, c(i), 2e-5f * m) << "gamma " << ang(3) << " component " << i;
      }
    }
  }
}

// The G form is given gamma alone, so it can agree with the matrix form only where the other two
// angles are 90 degrees, as in these cells.
TEST(MomentConversion, GammaFormEqualsMatrixFormWhenCIsPerpendicular) {
  for (float gamma : {90.0f, 120.0f, 75.0f}) {
    zorl::CELL_TYPE cell;
    zorl::Cell_Metrics_Setup(V(4.0f, 5.0f, 6.0f), V(90.0f, 90.0f, gamma), cell, "AC");  // x // a, z // c
    for (auto [m, phi, theta] : {std::tuple{2.0f, 40.0f, 70.0f}, std::tuple{5.0f, 250.0f, 10.0f}}) {
      RealVec3 g, full;
      MOMENT_SPH_TO_CRYST_G(m, phi, theta, gamma, g);
      MOMENT_SPH_TO_CRYST(m, phi, theta, cell.Orth_Cr_cel, cell.Lengths, full);
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(g(i), full(i), 1e-5f * m) << gamma << " " << i;
    }
  }
  // With gamma 90 the cell axes are the Cartesian ones, so the result can be checked against
  // Cartesian() directly; the loop above only compares the two forms with each other.
  RealVec3 out;
  MOMENT_SPH_TO_CRYST_G(3.0f, 30.0f, 50.0f, 90.0f, out);
  const RealVec3 c = Cartesian(3.0f, 30.0f, 50.0f);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(out(i), c(i), 1e-6f);
}

TEST(AffineSteps, ApplyAndTransposedDifference) {
  RealMat3 M;
  const float vals[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};  // column by column: 4-fold about z
  // k % 3 is the row and k / 3 the column: k = 1 sets M(2,1) = 1 and k = 3 sets M(1,2) = -1. M
  // therefore takes (x, y, z) to (-y, x, z), and v to (-0.2, 0.1, 0.3).
  for (int k = 0; k < 9; ++k) M(k % 3 + 1, k / 3 + 1) = vals[k];
  const RealVec3 v = V(0.1f, 0.2f, 0.3f), t = V(0.5f, 0.25f, 0.75f);
  RealVec3 out;
  // The last argument switches the translation: 1 adds t, 0 leaves it out.
  AFFINE_APPLY(M, v, out, t, 1);
  EXPECT_FLOAT_EQ(out(1), -0.2f + 0.5f);
  EXPECT_FLOAT_EQ(out(2), 0.1f + 0.25f);
  EXPECT_FLOAT_EQ(out(3), 0.3f + 0.75f);
  AFFINE_APPLY(M, v, out, t, 0);
  EXPECT_FLOAT_EQ(out(1), -0.2f);
  EXPECT_FLOAT_EQ(out(2), 0.1f);
  EXPECT_FLOAT_EQ(out(3), 0.3f);
  RealVec3 same = v;
  AFFINE_APPLY(M, same, same, t, 1);  // in place
  EXPECT_FLOAT_EQ(same(1), 0.3f);

  // transpose(M) (a - b) undoes M for a rotation: a = M e + b gives back e.
  RealVec3 a = V(-0.2f + 1.0f, 0.1f + 2.0f, 0.3f + 3.0f);
  // The third argument is both a and the result. Here a - b = (-0.2, 0.1, 0.3), which the
  // transpose, (x, y, z) to (y, -x, z), takes back to (0.1, 0.2, 0.3). Adding and removing b costs
  // some low bits, hence the absolute tolerance.
  MAT_TRANSPOSE_TIMES_DIFF(M, V(1.0f, 2.0f, 3.0f), a);
  EXPECT_NEAR(a(1), 0.1f, 1e-6f);
  EXPECT_NEAR(a(2), 0.2f, 1e-6f);
  EXPECT_NEAR(a(3), 0.3f, 1e-6f);
  RealVec3 z = V(4.0f, 5.0f, 6.0f);
  // With a and b the same vector the difference is exactly zero, so no tolerance is needed.
  MAT_TRANSPOSE_TIMES_DIFF(M, z, z);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(z(i), 0.0f);
}

// The test sequences of scripts/references/make-fft-reference.
float Seq_Re(int j) { return static_cast<float>(std::sin(0.731 * j + 0.3) * std::cos(0.0137 * j * j)); }
// Both sequences have to stay equal to those the reference was made from; a change here without a
// new reference file makes the comparison with numpy fail.
float Seq_Im(int j) { return static_cast<float>(0.5 * std::cos(1.13 * j)); }

struct Fft_Reference {
  std::map<std::pair<int, int>, std::vector<float>> complex_out;  // (nn, isign) -> 2 nn reals
  std::map<int, std::vector<float>> real_out;                     // n -> n reals
};

// Lines read "c nn isign k re im" or, with another first letter, "n k value". The index k is read
// past but not used: values are appended as they come, so the lines of one transform must stand in
// order of k.
Fft_Reference Read_Reference() {
  Fft_Reference ref;
  // If the file cannot be opened, the loop ends at once and both maps stay empty, which the size
  // checks of the test then report.
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/fft_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    char kind;
    s >> kind;
    if (kind == 'c') {
      int nn, isign, k;
      double re, im;
      s >> nn >> isign >> k >> re >> im;
      auto& v = ref.complex_out[{nn, isign}];
      v.push_back(static_cast<float>(re));
      v.push_back(static_cast<float>(im));
    } else {
      int n, k;
      double val;
      s >> n >> k >> val;
      ref.real_out[n].push_back(static_cast<float>(val));
    }
  }
  return ref;
}

// Single-precision butterflies: the error grows with the size and the values.
float Tolerance(int n) { return 2e-6f * n + 1e-6f; }

TEST(Transforms, ComplexAndRealAgainstNumpy) {
  const Fft_Reference ref = Read_Reference();
  // Without these counts an empty or shortened reference would let the loops below pass with
  // little or nothing compared.
  ASSERT_EQ(ref.complex_out.size(), 22u);
  ASSERT_EQ(ref.real_out.size(), 11u);
  for (const auto& [key, expected] : ref.complex_out) {
    const auto [nn, isign] = key;
    // Interleaved: the real part of value j at 2j, its imaginary part at 2j + 1, the order in
    // which Read_Reference stores them.
    std::vector<float> data(2 * nn);
    for (int j = 0; j < nn; ++j) {
      data[2 * j] = Seq_Re(j);
      data[2 * j + 1] = Seq_Im(j);
    }
    // The error record is shared by all calls, so one left from before would fail the check after
    // the transform.
    Vector_Transforms_Error.reset();
    COMPLEX_FFT(data.data(), nn, isign);
    EXPECT_FALSE(Vector_Transforms_Error.Err);
    ASSERT_EQ(expected.size(), data.size());
    for (size_t i = 0; i < data.size(); ++i)
      ASSERT_NEAR(data[i], expected[i], Tolerance(nn)) << "nn " << nn << " isign " << isign << " at " << i;
  }
  for (const auto& [n, expected] : ref.real_out) {
    std::vector<float> data(n), orig(n);
    // The transform overwrites data; orig keeps the input for the round trip.
    for (int j = 0; j < n; ++j) orig[j] = data[j] = Seq_Re(j);
    REAL_FFT(data.data(), n, 1);
    ASSERT_EQ(expected.size(), data.size());
    for (int i = 0; i < n; ++i) ASSERT_NEAR(data[i], expected[i], Tolerance(n)) << "n " << n << " at " << i;
    // The inverse is not normalised: forward then inverse gives n/2 times the data.
    REAL_FFT(data.data(), n, -1);
    // For n = 8 the data come back 4 times as large. The tolerance is widened by n because the
    // values have grown and the errors of two transforms add up.
    for (int i = 0; i < n; ++i)
      ASSERT_NEAR(data[i], orig[i] * (n / 2), Tolerance(n) * n) << "round trip n " << n << " at " << i;
  }
}

TEST(Transforms, SmallCasesAndSizesThatAreNotPowersOfTwo) {
  // A unit impulse has the value 1 at every frequency. For four reals, frequencies 0 and 2 are
  // real and frequency 1 is complex, so four floats hold the result and the 0 is the imaginary
  // part of frequency 1.
  std::vector<float> d = {1, 0, 0, 0};
  REAL_FFT(d.data(), 4, 1);
  EXPECT_EQ(d, (std::vector<float>{1, 1, 1, 0}));

  // A transform of one value is that value.
  std::vector<float> one = {0.25f, -3.0f};
  COMPLEX_FFT(one.data(), 1, 1);
  EXPECT_EQ(one, (std::vector<float>{0.25f, -3.0f}));

  for (int isign : {1, -1}) {
    Vector_Transforms_Error.reset();
    std::vector<float> six(12);
    for (int i = 0; i < 12; ++i) six[i] = 0.5f * i;
    const std::vector<float> before = six;
    // 6 is not a power of two: the call has to report the error and leave the data exactly as they
    // were, in either direction.
    COMPLEX_FFT(six.data(), 6, isign);
    EXPECT_EQ(six, before);
    EXPECT_TRUE(Vector_Transforms_Error.Err);
    EXPECT_NE(Vector_Transforms_Error.Mess.find("COMPLEX_FFT"), std::string::npos);

    // Cleared again so that REAL_FFT has to raise the error itself.
    Vector_Transforms_Error.reset();
    std::vector<float> r(12, 1.0f);
    REAL_FFT(r.data(), 12, isign);  // 6 complex values
    EXPECT_EQ(r, std::vector<float>(12, 1.0f));
    EXPECT_TRUE(Vector_Transforms_Error.Err);
  }
  Vector_Transforms_Error.reset();
  // Longer than the length of 1 passed, so a write to the elements beyond it would show too.
  std::vector<float> odd(3, 2.0f);
  REAL_FFT(odd.data(), 1, 1);
  EXPECT_TRUE(Vector_Transforms_Error.Err);
  EXPECT_EQ(odd, std::vector<float>(3, 2.0f));
  Vector_Transforms_Error.reset();
  // A size of 0 has to return without touching the pointer and without an error; the one check
  // below covers both calls.
  COMPLEX_FFT(nullptr, 0, 1);  // nothing to do
  REAL_FFT(nullptr, 0, 1);
  EXPECT_FALSE(Vector_Transforms_Error.Err);
}

}  // namespace
}  // namespace brovenix
