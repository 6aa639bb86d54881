// The Fourier-program reflection records of <code>.fou: the phase head line
// and one record per first-wavelength reflection in the layout Fou chooses,
// with the structure-factor parts, moduli, deviations and phase angle that
// the reflection pass forms.
#include <cmath>
#include <sstream>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/output/maximum_entropy_files.h"
#include "engine/output/tests/output_test_support.h"

namespace brovenix::testing {
namespace {

using Fourier_Records = Output_Test;

// Reflection 1 of the small problem with A = 8, B = 6 (|F| = 10, F^2 = 100)
// and phase angle 0.5 rad; reflection 2 the same indices at the second
// wavelength, which never gets a record.
void Structure_Factor_Parts() {
  auto& R = REFLECTION_ARRAYS;
  R.ASFA(1, 1) = 8.0f;
  R.BSFA(1, 1) = 6.0f;
  R.FHASEN(1, 1) = 0.5f;
  int32_t word = 0;
  Pack_Irefs(2, 0, 0, 2, 1, word);
  R.IREFS(2, 1) = word;
  for (int32_t c = 1; c <= 4; ++c) R.REFS(2, c, 1) = R.REFS(1, c, 1);
  R.REFS(2, 2, 1) = 30.07f;
  R.FF(2, 1) = 100.0f;
  R.CORR(2, 1) = 1.0f;
  PHASE_PATTERN_PARAMETERS.NREF_PHASE(1, 1) = 2;
}

TEST_F(Fourier_Records, RecordOfEachLayout) {
  struct Case {
    int32_t fou;
    std::vector<std::string> lines;
  };
  const std::string head = " Phase No.:   1 Test phase                    ";
  const Case cases[] = {
      {-1, {head}},  // checked by value below
      {-2, {head}},
      {3, {head, "   2   0   0      8.0000      6.0000     10.0000 0.17730"}},
      {-3, {head, "   2   0   0      8.0000      6.0000     10.0000 0.17730"}},
      {4, {head, "   2   0   0     10.0000     10.0000     28.6479"}},
      {-6, {head, "   2   0   0     10.0000     10.0000     28.6479"}},
      {5, {head}},  // no record in this layout
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fou);
    TearDown();
    SetUp();
    Structure_Factor_Parts();
    PATTERN_SETTINGS.Fou(1) = c.fou;
    EXPUT(16);
    const auto lines = Lines("job.fou");
    if (c.fou == -1 || c.fou == -2) {
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[0], head);
      std::istringstream in(lines[1]);
      int h = 0, k = 0, l = 0;
      float fc = 0, phi = 0, fo = 0, sigma = 0;
      in >> h >> k >> l;
      if (c.fou == -1)
        in >> fc >> phi >> fo >> sigma;
      else
        in >> fo >> sigma;
      EXPECT_EQ(h, 2);
      EXPECT_NEAR(fo, 10.0f, 0.01f);
      if (c.fou == -1) {
        EXPECT_NEAR(fc, 10.0f, 1e-4f);
        EXPECT_NEAR(phi, 0.5f, 1e-4f);
      }
      EXPECT_GT(sigma, 0.0f);
      EXPECT_LT(sigma, 1.0f);  // cn times Fc, a fraction of it
      continue;
    }
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_F(Fourier_Records, ObservedModuliAndWeakReflections) {
  Structure_Factor_Parts();
  // Fou 1: Fcalc and Fobs from the integrated intensities (observed equal
  // to calculated here), phase in radians.
  PATTERN_SETTINGS.Fou(1) = 1;
  EXPUT(16);
  auto lines = Lines("job.fou");
  ASSERT_EQ(lines.size(), 2u);
  std::istringstream in(lines[1]);
  int h = 0, k = 0, l = 0;
  float fcalc = 0, phi = 0, fobs = 0, sigma = 0;
  in >> h >> k >> l >> fcalc >> phi >> fobs >> sigma;
  EXPECT_NEAR(fcalc, 10.0f, 0.1f);
  EXPECT_NEAR(fobs, fcalc, 1e-3f);
  EXPECT_NEAR(phi, 0.5f, 1e-4f);
  // Fou 7: the same kind of record, no head line; a reflection without
  // structure factor parts gets the deviation 1 in the -2 layout.
  TearDown();
  SetUp();
  Structure_Factor_Parts();
  PATTERN_SETTINGS.Fou(1) = 7;
  EXPUT(16);
  lines = Lines("job.fou");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 12), "   2   0   0");
  TearDown();
  SetUp();
  PATTERN_SETTINGS.Fou(1) = -2;
  EXPUT(16);
  EXPECT_EQ(Lines("job.fou").back(), "   2   0   0    0.00    1.00");
}

}  // namespace
}  // namespace brovenix::testing

namespace brovenix::testing {
namespace {

// Fou 6: the structure factor is formed again (a phase without atoms has
// none: the weak-reflection deviation 1), the record goes to the .fou file
// and to the maximum-entropy data file of the phase, which is closed after
// the phase.
TEST_F(Fourier_Records, MaximumEntropyRecordsGoToBothFiles) {
  zorl::Set_SpaceGroup("F m -3 m", PHASE_SETTINGS.PHASE_SPG(1));
  PATTERN_SETTINGS.Fou(1) = 6;
  EXPUT(16);
  EXPECT_EQ(Lines("job.fou").back(), "   2   0   0      0.0000      0.0000      1.0000");
  const auto mem = Lines(Mem_Base_Name(1) + ".mem");
  ASSERT_FALSE(mem.empty());
  EXPECT_EQ(mem.back(), "   2   0   0      0.000000      0.000000      1.000000");
  EXPECT_EQ(EXPUT_MOD.Mem_Unit, -1);
}

}  // namespace
}  // namespace brovenix::testing
