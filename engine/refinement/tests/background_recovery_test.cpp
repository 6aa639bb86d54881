// The cycles recover a known background from a pattern the engine computes
// with it (seeded Poisson noise), for every background kind the control file
// accepts: the coefficient of an additional background profile, and a term of
// the kind's own where it has one, each within three standard deviations.
// A refined value that moves nothing in the cycle would walk off by the same
// step every cycle (or stop the run with a singular matrix).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/profiles/background_point.h"
#include "engine/refinement/cycle_background.h"
#include "engine/refinement/tests/cycle_test_fixture.h"

namespace brovenix::testing {
namespace {

class Background_Recovery : public Cycle_Test {
 protected:
  // The kind: how it is set up, the entry of its own term refined (0: none)
  // with its true and its starting value.
  struct Kind {
    const char* name;
    std::function<void()> build;
    int32_t own = 0;
    float truth = 0.0f, start = 0.0f;
  };
  static std::vector<Kind> Kinds() {
    const auto values = [](int32_t nba, int32_t sign, std::vector<float> v) {
      return [=] {
        auto& s = PATTERN_SETTINGS;
        s.Nba(Pat) = nba;
        s.Nba_Sign(Pat) = sign;
        s.Bkpos(Pat) = 55.0f;
        for (size_t k = 0; k < v.size(); ++k) s.PATTERN_PARAMS(14 + static_cast<int32_t>(k), Pat) = v[k];
      };
    };
    const auto points = [](int32_t, int32_t sign, std::vector<float> pos, std::vector<float> height) {
      return [=] { Background_Points(sign, pos, height); };
    };
    // A curve read from a file (kind 1), scaled by a = 1.1. (The
    // Fourier-filtered curve of kind -2 takes no refined profile
    // coefficient: the reader refuses one.)
    const auto file = [] {
      auto& s = PATTERN_SETTINGS;
      s.Nba(Pat) = 1;
      s.Nba_Sign(Pat) = 1;
      s.BKG_FROM_FILE(Pat) = true;
      for (int32_t i = 1; i <= s.NPTS(Pat); ++i)
        POINT_ARRAYS.BK(i, Pat) = 20.0f + 5.0f * std::sin(POINT_ARRAYS.TXV(i, Pat) / 7.0f);
      s.PATTERN_PARAMS(14, Pat) = 1.1f;
    };
    return {
        {"polynomial", values(0, 1, {20.0f, 4.0f}), 15, 4.0f, 2.0f},
        {"polynomial (Nba -3)", values(3, -1, {20.0f, 4.0f}), 15, 4.0f, 2.0f},
        {"Debye terms", values(1, -1, {20.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8.0f, 0, 0, 0, 0, 0, 3.0f, 1, 1, 1, 1, 1}),
         26, 8.0f, 5.0f},
        {"Fourier series", values(4, -1, {20.0f, 3.0f}), 15, 3.0f, 1.0f},
        {"Chebyshev polynomials", values(5, -1, {20.0f, 3.0f}), 15, 3.0f, 1.0f},
        {"background points", points(3, 1, {25.0f, 55.0f, 85.0f}, {22.0f, 18.0f, 21.0f}), 15, 18.0f, 23.0f},
        {"spline background", points(6, -1, {22.0f, 35.0f, 48.0f, 60.0f, 72.0f, 84.0f}, {22.0f, 19.0f, 17.0f, 19.0f, 21.0f, 20.0f}),
         16, 17.0f, 22.0f},
        {"background from a file", file, 14, 1.1f, 1.0f},
    };
  }
  static constexpr float True_Coefficient = 1.5f, Start_Coefficient = 0.5f;  // the profile's coefficient

  // One profile, 6 cos(x/9), with the true coefficient 1.5; the pattern's
  // observed counts from the kind's background; then the starting values.
  void Build(const Kind& kind) {
    Build_Long();
    kind.build();
    auto& s = PATTERN_SETTINGS;
    Background_Profile(6.0f);
    s.Ymax(Pat) = 1.0e9f;
    s.BKG_TRANSFORM(Pat) = s.Nba(Pat) == 1 && s.Nba_Sign(Pat) == 1;
    PROFILE_LOOP_STATE.BKG_MODEL(Pat) = Background_Model_Flag(Pat);
    Cycle_Background(Pat);
    Compute_Ordered();
    zorl::Reset_Random_Saved_State();
    rt::random_seed_put(std::array<int32_t, 2>{20263, 47});
    for (int32_t i = 1; i <= s.NPTS(Pat); ++i) {
      const float mean = POINT_ARRAYS.YC(i, Pat) + BKG_AT_POINT(i, Pat);
      POINT_ARRAYS.Y(i, Pat) = static_cast<float>(zorl::Random_Poisson(mean));
      POINT_ARRAYS.VAR(i, Pat) = mean;
    }
    rt::random_reset();
    // Refined: 1 the scale, 2 the profile's coefficient, 3 the kind's term.
    problem.refine(Ph, 1, Pat, 1);
    PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(Ph, 1, Pat) = PHASE_PATTERN_PARAMETERS.PHASE_CODE(Ph, 1, Pat) = 1.0f;
    const auto refine = [&](int32_t entry, int32_t number, float start) {
      problem.refine_pattern(entry, Pat, number);
      s.PATTERN_CODES(entry, Pat) = 1.0f;
      s.PATTERN_PARAMS(entry, Pat) = start;
    };
    refine(391, 2, Start_Coefficient);
    if (kind.own != 0) {
      refine(kind.own, 3, kind.start);
      s.BKG_REFINED(Pat) = true;
    }
    problem.value(Ph, 1, Pat, 0.9f * True_Scale);
    for (int32_t n = 1; n <= 3; ++n) REFINED_PARAMETER_ARRAYS.NAMPAR(n) = rt::fit("P" + std::to_string(n), 50);
    s.Ias = 1;
    s.NCY = 30;
    s.Eps = 0.05f;
  }
};

TEST_F(Background_Recovery, EveryKindRecoversItsProfileCoefficientAndItsOwnTerm) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    TearDown();
    SetUp();
    Build(kind);
    std::vector<float> truth = {True_Scale, True_Coefficient};
    if (kind.own != 0) truth.push_back(kind.truth);
    Expect_Convergence_To(truth);
  }
}

}  // namespace
}  // namespace brovenix::testing
