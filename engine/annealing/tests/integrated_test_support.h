// The common start of the tests of integrated (single-crystal) data: the
// run's stores emptied and the reflection arrays of one phase in one pattern
// allocated as the single-crystal routines read them.
#pragma once

#include <cstdint>

#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"

namespace brovenix::testing {

// Every store the integrated routines read emptied, one phase, room for
// max_refl reflections of pattern 1 (codes, indices, multiplicities, the
// observed, calculated and correction values, and the REFS columns).
inline void Reset_Integrated_Arrays(int32_t max_refl) {
  PHASE_PATTERN_PARAMETERS.reset();
  PHASE_SETTINGS.reset();
  PATTERN_SETTINGS.reset();
  REFLECTION_ARRAYS.reset();
  POINT_ARRAYS.reset();
  REFINED_PARAMETER_ARRAYS.reset();
  RUN_ARRAYS = RUN_ARRAYS_Type{};
  RUN_ARRAYS.MaxREFLX = max_refl;
  RUN_ARRAYS.Nph = 1;
  auto& R = REFLECTION_ARRAYS;
  for (auto* a : {&R.IREFS, &R.ICOD, &R.IHKL, &R.MLT}) a->allocate(max_refl, 1);
  for (auto* a : {&R.FF, &R.FOBS, &R.SIGM, &R.CORR, &R.FMAG}) a->allocate(max_refl, 1);
  R.REFS.allocate(max_refl, 6, 1);
}

}  // namespace brovenix::testing
