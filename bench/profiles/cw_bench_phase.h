// The phase of the constant-wavelength benchmarks: a cubic phase of profile
// kind 5 in pattern 1 with `reflections` reflections spread over the pattern
// (indices chosen so that every d is distinct), their widths and positions
// computed once.
#pragma once

#include <cstdint>

#include "engine/input/reflection_generation.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/profiles/tch_widths.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/reflection_arrays.h"

namespace bench {

inline void Cw_Bench_Phase(int32_t reflections) {
  using namespace brovenix;
  constexpr int32_t N = 1, P = 1;
  auto& pp = PHASE_PATTERN_PARAMETERS;
  pp.Phase_Contribution(P, N) = 1;
  pp.Npr(P, N) = 5;
  PHASE_SETTINGS.Jbt(P) = 2;
  pp.PHASE_PAR(P, 1, N) = 1.0f;
  pp.PHASE_PAR(P, profile_slot::W, N) = 0.01f;
  pp.PHASE_PAR(P, profile_slot::Shape1, N) = 0.4f;
  // 1/d^2 = A (h^2 + k^2 + l^2): positions spread by taking A small and
  // h^2 + k^2 + l^2 = m for m = 1 .. 500 written as (h, k, l) with h = m.
  const float a = 1.6f / (1.5406f * 1.5406f) / static_cast<float>(reflections * reflections);
  for (int32_t j = 6; j <= 8; ++j) pp.PHASE_PAR(P, j, N) = a;
  for (int32_t k = 1; k <= reflections; ++k) {
    int32_t w = 0;
    const int32_t m = 20 + k;
    Pack_Irefs(m % 128, m / 128, 0, 1, P, w);
    REFLECTION_ARRAYS.IREFS(k, N) = w;
    REFLECTION_ARRAYS.REFS(k, 3, N) = 1.0f;
    REFLECTION_ARRAYS.FF(k, N) = 100.0f;
  }
  int32_t gf = 0, lf = 0;
  for (int32_t k = 1; k <= reflections; ++k) REFL_PARAMS_CW(k, N, gf, lf);
}

}  // namespace bench
