// Integrated intensities of a real crystal phase (NaCl, neutrons) with
// lambda/2 harmonics: the harmonics' squared structure factors against the
// direct summation of python3-cctbx (the reference of the nuclear structure
// factor, engine/structure_factors/tests/data/structure_factor_reference.csv),
// and the agreement statistics pairing each reflection with its harmonic as
// the normal equations do.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/input/reflection_generation.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/integrated/integrated_statistics.h"
#include "engine/integrated/tests/nacl_crystal_test_support.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "engine/refinement/tests/finite_difference_normal_equations.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/point_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/text.h"

namespace brovenix::testing {
namespace {

constexpr int32_t MaxR = Nacl_Crystal_Test::MaxR;

class Integrated_Crystal : public Nacl_Crystal_Test {
 protected:
  void SetUp() override {
    Nacl_Crystal_Test::SetUp();
    INTEGRATED_STATISTICS.reset();
    auto& pp = PHASE_PATTERN_PARAMETERS;
    pp.PHASE_PAR(1, 1, 1) = 2.0f;                 // scale
    pp.PHASE_PAR(1, Lambda_Half_Slot, 1) = 0.1f;  // lambda/2 fraction
  }
  // (1 1 1) and (2 0 0) in file order, each with a harmonic of code 1.
  void Reflections(float g111, float g200) {
    PHASE_SETTINGS.NREF_SX(1, 1) = 2;
    const int32_t hkl[2][3] = {{1, 1, 1}, {2, 0, 0}};
    const float gobs[2] = {g111, g200};
    auto& R = REFLECTION_ARRAYS;
    for (int32_t i = 0; i < 2; ++i) {
      const int32_t r = MaxR - i;
      int32_t w = 0;
      ASSERT_TRUE(Pack_Irefs(hkl[i][0], hkl[i][1], hkl[i][2], 1, 1, w));
      R.IREFS(r, 1) = w, R.ICOD(r, 1) = 1, R.FOBS(r, 1) = gobs[i], R.SIGM(r, 1) = 1.0f;
      POINT_ARRAYS.IWW(r, 1) = 1;
    }
  }
};

TEST_F(Integrated_Crystal, HarmonicsAgreeWithCctbx) {
  Reflections(10.0f, 10.0f);
  CALC_INTEGRATED_INT(1, 0);
  const auto& R = REFLECTION_ARRAYS;
  EXPECT_NEAR(R.FF(MaxR, 1), F2_111, 2e-5f * F2_111);
  EXPECT_NEAR(R.FF(MaxR - 1, 1), F2_200, 2e-5f * F2_200);
  // the harmonics below the block (two rows), in the order of the walk
  EXPECT_NEAR(R.FF(MaxR - 3, 1), F2_222, 2e-5f * F2_222);
  EXPECT_NEAR(R.FF(MaxR - 4, 1), F2_400, 2e-5f * F2_400);
}

// Observations one sigma above scale * (F^2 + x F^2(2h)): the statistics
// find each reflection's own harmonic, so the chi-square is 2 / 2.
TEST_F(Integrated_Crystal, StatisticsPairEachReflectionWithItsHarmonic) {
  Reflections(2.0f * (F2_111 + 0.1f * F2_222) + 1.0f, 2.0f * (F2_200 + 0.1f * F2_400) - 1.0f);
  PHASE_SETTINGS.Nobserv(1, 1) = 2;
  CALC_INTEGRATED_INT(1, 0);
  WRITE_REFLECTIONS(1, 1, 2, 1);
  EXPECT_NEAR(PHASE_SETTINGS.Chi2_Intens(1, 1), 1.0f, 1e-3f);
  EXPECT_EQ(INTEGRATED_STATISTICS.N_eff, 2);
}

// The harmonic codes come from the data file: every used line carries the
// lambda/2 contamination of its own domain, a negative code marks a line seen
// only through its harmonic ((1 0 0) is forbidden in F m -3 m, (2 0 0) at
// lambda/2 is not), code 0 has neither. With x-Lambda/2 refined the normal
// equations see the harmonic of both the (1 1 1) and the (1 0 0) lines.
TEST_F(Integrated_Crystal, HarmonicCodesReadFromTheDataFileReachTheNormalEquations) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("harmonics_" + std::to_string(::getpid()) + ".int");
  const float x = 0.1f, scale = 2.0f;
  char lines[3][80];
  std::snprintf(lines[0], sizeof lines[0], "   1   1   1 %12.4f       1.0000  1\n", scale * (F2_111 + x * F2_222));
  std::snprintf(lines[1], sizeof lines[1], "   1   0   0 %12.4f       1.0000 -1\n", scale * x * F2_200 + 1.0f);
  std::snprintf(lines[2], sizeof lines[2], "   2   0   0 %12.4f       1.0000  0\n", 5.0f);
  std::ofstream(file) << "NaCl with lambda/2\n(3i4,2f13.4,i3,4f8.4)\n!  Lambda  Itypdata  iPow \n  1.0000       0       0\n"
                      << lines[0] << lines[1] << lines[2];
  PHASE_SETTINGS.HKL_FILE(1, 1) = rt::fit(file.string(), 512);
  READ_INTEGRATED(1, 1);
  std::filesystem::remove(file);
  ASSERT_EQ(PHASE_SETTINGS.NREF_SX(1, 1), 3);
  const auto& R = REFLECTION_ARRAYS;
  const int32_t icod[3] = {1, 0, 0}, iww[3] = {1, 1, 0};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(R.ICOD(MaxR - i, 1), icod[i]) << i;
    EXPECT_EQ(POINT_ARRAYS.IWW(MaxR - i, 1), iww[i]) << i;
  }
  // the only observed used reflection is (1 1 1)
  EXPECT_EQ(PHASE_SETTINGS.Nobserv(1, 1), 1);

  PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(1, Lambda_Half_Slot, 1) = 1;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(1, Lambda_Half_Slot, 1) = 1.0f;
  CALC_INTEGRATED_INT(1, 1);
  // the (1 0 0) line has no value of its own; the two harmonics lie below the block
  EXPECT_FLOAT_EQ(R.FF(MaxR - 1, 1), 0.0f);
  EXPECT_NEAR(R.FF(MaxR - 4, 1), F2_222, 2e-5f * F2_222);
  EXPECT_NEAR(R.FF(MaxR - 5, 1), F2_200, 2e-5f * F2_200);
  // d(Gcalc)/dx = scale F2(2h): (1 1 1) fits exactly, (1 0 0) is one sigma low
  const auto& rp = REFINED_PARAMETER_ARRAYS;
  EXPECT_NEAR(rp.VX(1), scale * F2_200, 1e-3f * scale * F2_200);
  const float a = scale * F2_222, b = scale * F2_200;
  EXPECT_NEAR(rp.RJAC(1, 1), a * a + b * b, 1e-4f * (a * a + b * b));
}

// Every observation the reader keeps enters the normal equations once, and
// the agreement statistics count the same set: (1 1 1), a doubtful (2 0 0)
// and (2 2 0) read from a file for every kind of data, with 1 sigma as the
// threshold. A negative value joins the next observation only where the data
// form overlap groups (iPow not 0); in single-crystal F^2 (iPow 0) it is
// excluded alone. A zero is unobserved; a line without sigma is kept unused,
// except a group member, whose own sigma is never used.
TEST_F(Integrated_Crystal, NormalEquationsAndStatisticsSeeTheSameObservations) {
  enum Doubt { Negative, Zero, No_Sigma, Negative_No_Sigma };
  const char* names[] = {"negative", "zero", "no sigma", "negative without sigma"};
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("same_set_" + std::to_string(::getpid()) + ".int");
  for (const int32_t ipow : {0, 1, 2, -2})
    for (const int32_t itypdata : {0, 1})
      for (const bool twins : {false, true})
        for (const Doubt doubt : {Negative, Zero, No_Sigma, Negative_No_Sigma}) {
          SCOPED_TRACE("iPow " + std::to_string(ipow) + ", Itypdata " + std::to_string(itypdata) +
                       (twins ? ", twin domains, " : ", ") + names[doubt]);
          SetUp();
          auto& pp = PHASE_PATTERN_PARAMETERS;
          pp.PHASE_PAR(1, Lambda_Half_Slot, 1) = 0.0f;
          pp.PHASE_PAR_NUM(1, 1, 1) = 1, pp.PHASE_PAR_MULT(1, 1, 1) = 1.0f;
          pp.RMub(1, 1) = 1.0f;
          RUN_ARRAYS.Domains_Present = twins;
          PHASE_SETTINGS.N_Domains(1) = twins ? 1 : 0;
          const float doubtful = doubt == Zero ? 0.0f : doubt == No_Sigma ? 50.0f : -30.0f;
          const float sigma = doubt == No_Sigma || doubt == Negative_No_Sigma ? 0.0f : 4.0f;
          // F and sigma(F) of Itypdata 1 give these F^2 and sigma(F^2)
          const auto value = [&](float f2, float s2) {
            if (itypdata == 0) return std::make_pair(f2, s2);
            const float f = std::copysign(std::sqrt(std::fabs(f2)), f2);
            return std::make_pair(f, f != 0.0f ? s2 / (2.0f * std::fabs(f)) : s2);
          };
          std::ofstream out(file);
          out << "NaCl\n(3i4,2f13.4,i3,4f8.4)\n!  Lambda  Itypdata  iPow \n  1.0000 " << itypdata << " " << ipow << "\n";
          const std::pair<float, float> lines[3] = {value(120.0f, 5.0f), value(doubtful, sigma), value(90.0f, 3.0f)};
          const int32_t hkl[3][3] = {{1, 1, 1}, {2, 0, 0}, {2, 2, 0}};
          for (int32_t i = 0; i < 3; ++i)
            out << hkl[i][0] << ' ' << hkl[i][1] << ' ' << hkl[i][2] << ' ' << lines[i].first << ' '
                << lines[i].second << " 1 1.0\n";
          out.close();
          PHASE_SETTINGS.HKL_FILE(1, 1) = rt::fit(file.string(), 512);
          PHASE_SETTINGS.ipow(1, 1) = ipow;
          PHASE_SETTINGS.itypd(1, 1) = itypdata;
          READ_INTEGRATED(1, 1);
          ASSERT_EQ(PHASE_SETTINGS.NREF_SX(1, 1), 3);
          if (twins) CALC_INTEGRATED_INT_B(1, 1);
          else CALC_INTEGRATED_INT(1, 1);
          WRITE_REFLECTIONS(1, 1, 2, 1);

          // the observations expected, each the rows it sums
          const bool member = doubtful < 0.0f && ipow != 0;
          std::vector<std::vector<int32_t>> used = {{MaxR}};
          if (member) used.push_back({MaxR - 1, MaxR - 2});
          else used.push_back({MaxR - 2});
          const auto& R = REFLECTION_ARRAYS;
          const double scale = pp.PHASE_PAR(1, 1, 1);
          double vx = 0.0, rj = 0.0, wd2 = 0.0;
          for (const auto& rows : used) {
            double j = 0.0;
            for (const int32_t r : rows) j += static_cast<double>(R.FF(r, 1)) * R.CORR(r, 1);
            const int32_t last = rows.back();
            const double w = 1.0 / (R.SIGM(last, 1) * R.SIGM(last, 1)), d = R.FOBS(last, 1) - scale * j;
            vx += w * d * j, rj += w * j * j, wd2 += w * d * d;
          }
          const auto& rp = REFINED_PARAMETER_ARRAYS;
          EXPECT_NEAR(rp.VX(1), vx, 1e-4 * std::fabs(vx) + 1e-3);
          EXPECT_NEAR(rp.RJAC(1, 1), rj, 1e-4 * rj);
          EXPECT_EQ(INTEGRATED_STATISTICS.N_eff, 2);
          EXPECT_EQ(PHASE_SETTINGS.Nobserv(1, 1), 2);
          EXPECT_NEAR(PHASE_SETTINGS.Chi2_Intens(1, 1), wd2 / 2.0, 1e-4 * wd2);
        }
  std::filesystem::remove(file);
}

// Twenty NaCl reflections through the real nuclear structure factor: the
// normal equations of the scale, both displacement factors, the chlorine
// occupancy (a parameter shared with the sodium one, multiplier -0.5) and the
// lambda/2 fraction against central differences of every observation's
// Gcalc. (3 3 3) and (5 1 1), at the same d, form one overlap group closed by
// (5 1 1); five reflections carry a harmonic; the lower triangle of RJAC is
// left as it was.
TEST_F(Integrated_Crystal, TwentyReflectionsAgainstCentralDifferences) {
  const int32_t hkl[20][3] = {{1, 1, 1}, {2, 0, 0}, {2, 2, 0}, {3, 1, 1}, {2, 2, 2}, {4, 0, 0}, {3, 3, 1},
                              {4, 2, 0}, {4, 2, 2}, {3, 3, 3}, {5, 1, 1}, {4, 4, 0}, {5, 3, 1}, {4, 4, 2},
                              {6, 0, 0}, {6, 2, 0}, {5, 3, 3}, {6, 2, 2}, {4, 4, 4}, {5, 5, 1}};
  const std::vector<bool> harmonic = {true, true, false, true, false, false, true, false, false, false,
                                      false, false, false, false, false, false, false, true, false, false};
  const size_t group_member = 9;  // (3 3 3) passes its value on to (5 1 1)
  std::vector<Sa_Reflection> list;
  for (const auto& h : hkl) list.push_back({h[0], h[1], h[2], 1.0f, 1.0f});
  Nacl_Crystal_Test::Reflections(list);
  auto& R = REFLECTION_ARRAYS;
  for (size_t i = 0; i < 20; ++i) POINT_ARRAYS.IWW(MaxR - static_cast<int32_t>(i), 1) = harmonic[i] ? 1 : 0;
  R.FOBS(MaxR - static_cast<int32_t>(group_member), 1) = -1.0f;
  PHASE_SETTINGS.ipow(1, 1) = 1;  // data with overlap groups

  using testing_support::Fd_Parameter;
  std::vector<Fd_Parameter> params(5);
  auto& pp = PHASE_PATTERN_PARAMETERS;
  auto& at = ATOM_ARRAYS;
  const auto phase_slot = [&](int32_t q, int32_t slot) {
    pp.PHASE_PAR_NUM(1, slot, 1) = q, pp.PHASE_PAR_MULT(1, slot, 1) = 1.0f;
    params[static_cast<size_t>(q - 1)].slots.push_back({&pp.PHASE_PAR(1, slot, 1), 1.0f});
  };
  const auto atom_slot = [&](int32_t q, int32_t a, int32_t slot, float mult) {
    at.ATOM_NUM(a, slot) = q, at.ATOM_PAR_MULT(a, slot) = mult;
    params[static_cast<size_t>(q - 1)].slots.push_back({&at.ATOM_PAR(a, slot), mult});
  };
  phase_slot(1, 1);
  atom_slot(2, 1, 4, 1.0f);
  atom_slot(3, 2, 4, 1.0f);
  atom_slot(4, 2, 5, 1.0f);
  atom_slot(4, 1, 5, -0.5f);
  phase_slot(5, Lambda_Half_Slot);
  RUN_ARRAYS.N_Refined = 5;

  // Gcalc of each observation from FF and CORR: M (FF CORR + x FF(rh)
  // CORR(rh)), the harmonics below the block in walk order, a group summed
  // into its closing member.
  const auto gcalc = [&] {
    CALC_INTEGRATED_INT(1, 0);
    const float scale = pp.PHASE_PAR(1, 1, 1), x = pp.PHASE_PAR(1, Lambda_Half_Slot, 1);
    std::vector<double> g;
    double open = 0.0;
    int32_t m = 0;
    for (size_t i = 0; i < 20; ++i) {
      const int32_t r = MaxR - static_cast<int32_t>(i);
      double v = static_cast<double>(R.FF(r, 1)) * R.CORR(r, 1);
      if (harmonic[i]) ++m, v += static_cast<double>(x) * R.FF(MaxR - 20 - m, 1) * R.CORR(MaxR - 20 - m, 1);
      open += scale * v;
      if (i == group_member) continue;
      g.push_back(open);
      open = 0.0;
    }
    return g;
  };
  // observations off the calculation by up to 15 %, sigma 5 % + 0.5
  const std::vector<double> start = gcalc();
  testing_support::Fd_Observations obs;
  for (size_t i = 0, o = 0; i < 20; ++i) {
    if (i == group_member) continue;
    const int32_t r = MaxR - static_cast<int32_t>(i);
    const auto gobs = static_cast<float>(start[o] * (1.0 + 0.15 * std::sin(1.7 * static_cast<double>(i))));
    R.FOBS(r, 1) = gobs, R.SIGM(r, 1) = 0.05f * gobs + 0.5f;
    obs.observed.push_back(gobs), obs.weight.push_back(1.0 / (R.SIGM(r, 1) * R.SIGM(r, 1)));
    ++o;
  }
  ASSERT_EQ(obs.observed.size(), 19u);
  for (Fd_Parameter& p : params) p.least_step = 1.0e-3f;
  auto& rp = REFINED_PARAMETER_ARRAYS;
  const auto accumulate = [&] {
    for (int32_t i = 2; i <= 5; ++i)
      for (int32_t j = 1; j < i; ++j) rp.RJAC(i, j) = -3.0f;
    CALC_INTEGRATED_INT(1, 5);
  };
  testing_support::Expect_Finite_Difference_Normal_Equations(params, gcalc, obs, accumulate, 2.0e-3);
  for (int32_t i = 2; i <= 5; ++i)
    for (int32_t j = 1; j < i; ++j) EXPECT_FLOAT_EQ(rp.RJAC(i, j), -3.0f) << i << ", " << j;
}

}  // namespace
}  // namespace brovenix::testing
