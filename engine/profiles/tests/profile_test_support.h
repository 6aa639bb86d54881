// Shared test harness of the engine's profile, broadening and structure-factor
// tests: a builder that fills the run's stores and arrays with a small problem
// in memory, and a finite-difference checker of every derivative a routine
// returns. Other engine test folders include it as
// "engine/profiles/tests/profile_test_support.h" (their test target then
// links engine_profiles).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "engine/profiles/microstructure_broadening.h"
#include "engine/profiles/profile_shapes.h"
#include "engine/run/engine_error_state.h"
#include "engine/run/messages.h"
#include "engine/run/overlap_arrays.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/run/store_registry.h"
#include "runtime/stop.h"
#include "runtime/units.h"

namespace brovenix::testing {

// Every store, run array and profile module state back to its start.
inline void Reset_Profile_Problem() {
  rt::close_all_units();
  DEALLOC_ARRAYS();
  Reset_Problem_Stores();
  RUN_ARRAYS.reset();
  REFINED_PARAMETER_ARRAYS.reset();
  OVERLAP_ARRAYS.reset();
  REFLECTION_ARRAYS.reset();
  POINT_ARRAYS.reset();
  Engine_Error_State.reset();
  Message_Unit = Console_Unit;
  Reset_Profile_Shapes();
}

// A small problem in memory. Calls chain:
//   Small_Problem pb;
//   pb.arrays(200, 50, 30, 10).pattern(1, 0, 1.5406f).points(1, 10.0f, 0.05f, 200)
//     .phase(1, {5.43f, 5.43f, 5.43f, 90, 90, 90}, 14);
// Sizes and counts grow to cover every pattern and phase named.
class Small_Problem {
 public:
  // Run dimensions; allocates the run arrays for the patterns named so far
  // and again after each new pattern.
  Small_Problem& arrays(int32_t max_point, int32_t max_reflx, int32_t max_param, int32_t max_overl) {
    RUN_ARRAYS.MaxPOINT = max_point;
    RUN_ARRAYS.MaxREFLX = max_reflx;
    RUN_ARRAYS.MaxPARAM = max_param;
    RUN_ARRAYS.MaxOVERL = max_overl;
    ALLOC_ARRAYS();
    allocated_ = true;
    return *this;
  }

  // Pattern n of abscissa kind uni (0 constant wavelength, 1 time of flight,
  // 2 energy dispersive); lambda: both wavelengths (constant wavelength), or
  // Dtt1 / StE1 (effective and refined) for the other kinds.
  Small_Problem& pattern(int32_t n, int32_t uni, float lambda_or_dtt1, float lambda2 = 0.0f) {
    PATTERN_SETTINGS_Type& ps = PATTERN_SETTINGS;
    if (n > RUN_ARRAYS.NPATT) {
      RUN_ARRAYS.NPATT = n;
      if (allocated_) ALLOC_ARRAYS();
    }
    ps.Uni(n) = uni;
    if (uni == 0) {
      ps.Lambda1(n) = lambda_or_dtt1;
      ps.Lambda2(n) = lambda2 == 0.0f ? lambda_or_dtt1 : lambda2;
      ps.PATTERN_PARAMS(9, n) = lambda_or_dtt1;
    } else {
      ps.EFFECTIVE_DTT(1, n) = lambda_or_dtt1;
      ps.PATTERN_PARAMS(2, n) = lambda_or_dtt1;
    }
    return *this;
  }

  // count equal steps from x0 (allocate the arrays first).
  Small_Problem& points(int32_t n, float x0, float step, int32_t count) {
    PATTERN_SETTINGS_Type& ps = PATTERN_SETTINGS;
    ps.NPTS(n) = count;
    ps.Thmin(n) = x0;
    ps.Step(n) = step;
    ps.Thmax(n) = x0 + step * static_cast<float>(count - 1);
    ps.CONSTANT_STEP(n) = 1;
    for (int32_t i = 1; i <= count; ++i) POINT_ARRAYS.TXV(i, n) = x0 + step * static_cast<float>(i - 1);
    return *this;
  }

  // Phase p with the cell (a, b, c, alpha, beta, gamma) in every pattern and
  // its Laue-class number (1 .. 14).
  Small_Problem& phase(int32_t p, const std::array<float, 6>& cell, int32_t laue) {
    if (p > RUN_ARRAYS.Nph) RUN_ARRAYS.Nph = p;
    zorl::RealVec3 lengths{}, angles{};
    for (int i = 1; i <= 3; ++i) {
      lengths(i) = cell[static_cast<size_t>(i - 1)];
      angles(i) = cell[static_cast<size_t>(i + 2)];
    }
    zorl::Cell_Metrics_Setup(lengths, angles, PHASE_SETTINGS.PHASE_CELL(p));
    PHASE_SETTINGS.Laue(p) = laue;
    for (int32_t n = 1; n <= Pattern_Dim::hi; ++n)
      for (int32_t j = 1; j <= 6; ++j) PHASE_PATTERN_PARAMETERS.CELL_PAR(p, j, n) = cell[static_cast<size_t>(j - 1)];
    return *this;
  }

  // Value of slot s of phase p in pattern n.
  Small_Problem& value(int32_t p, int32_t slot, int32_t n, float v) {
    PHASE_PATTERN_PARAMETERS.PHASE_PAR(p, slot, n) = v;
    return *this;
  }

  // Slot s of phase p in pattern n refined as parameter number par with
  // multiplier mult, as a decoded code leaves it (the code word holds the
  // multiplier).
  Small_Problem& refine(int32_t p, int32_t slot, int32_t n, int32_t par, float mult = 1.0f) {
    PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(p, slot, n) = par;
    PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(p, slot, n) = mult;
    PHASE_PATTERN_PARAMETERS.PHASE_CODE(p, slot, n) = mult;
    RUN_ARRAYS.N_Refined = std::max(RUN_ARRAYS.N_Refined, par);
    return *this;
  }
  Small_Problem& refine_pattern(int32_t slot, int32_t n, int32_t par, float mult = 1.0f) {
    PATTERN_SETTINGS.PATTERN_PAR_NUM(slot, n) = par;
    PATTERN_SETTINGS.PATTERN_CODES(slot, n) = mult;
    RUN_ARRAYS.N_Refined = std::max(RUN_ARRAYS.N_Refined, par);
    return *this;
  }

 private:
  bool allocated_ = false;
};

// Reciprocal-metric coefficients A .. F of the phase's cell.
inline Reciprocal_Metric Metric_Of(int32_t p) {
  const zorl::CELL_TYPE& c = PHASE_SETTINGS.PHASE_CELL(p);
  return {c.GR(1, 1), c.GR(2, 2), c.GR(3, 3), 2 * c.GR(2, 3), 2 * c.GR(1, 3), 2 * c.GR(1, 2)};
}

// 1/d^2 of (h, k, l) under the metric.
inline float Q_Of(const Reciprocal_Metric& g, float h, float k, float l) {
  return g[0] * h * h + g[1] * k * k + g[2] * l * l + g[3] * k * l + g[4] * h * l + g[5] * h * k;
}

// ---------------------------------------------------------------------------
// Finite-difference checker.

struct FD_Options {
  double rel_step = 1e-3;  // step h_i = rel_step |x_i| + abs_step
  double abs_step = 1e-4;
  double rtol = 2e-3;      // accepted: |num - ana| <= rtol max(|num|, |ana|) + atol + noise
  double atol = 0.0;
};

// Central differences of f at x against the analytic derivatives ana (same
// length as x); returns one line per mismatch (empty when all agree). The
// rounding of a single-precision f is allowed for by a noise floor of a few
// float epsilons of |f| over the step.
inline std::vector<std::string> Derivative_Mismatches(const std::function<double(const std::vector<double>&)>& f,
                                                      const std::vector<double>& x, const std::vector<double>& ana,
                                                      const FD_Options& o = {}) {
  std::vector<std::string> bad;
  const double f0 = f(x);
  for (size_t i = 0; i < x.size(); ++i) {
    const double h = o.rel_step * std::fabs(x[i]) + o.abs_step;
    std::vector<double> xp = x, xm = x;
    xp[i] += h;
    xm[i] -= h;
    const double fp = f(xp), fm = f(xm);
    const double num = (fp - fm) / (2 * h);
    const double scale = std::max({std::fabs(f0), std::fabs(fp), std::fabs(fm)});
    const double noise = 8 * FLT_EPSILON * scale / h;
    const double tol = o.rtol * std::max(std::fabs(num), std::fabs(ana[i])) + o.atol + noise;
    if (!(std::fabs(num - ana[i]) <= tol)) {
      std::ostringstream s;
      s << "derivative " << i + 1 << ": analytic " << ana[i] << ", finite difference " << num << " (x = " << x[i]
        << ", tolerance " << tol << ")";
      bad.push_back(s.str());
    }
  }
  return bad;
}

// The same for values held in the stores: each of params is moved in place,
// value() is evaluated, and the parameter is put back.
inline std::vector<std::string> Store_Derivative_Mismatches(const std::function<double()>& value,
                                                            const std::vector<float*>& params,
                                                            const std::vector<double>& ana, const FD_Options& o = {}) {
  std::vector<double> x;
  for (float* p : params) x.push_back(*p);
  auto f = [&](const std::vector<double>& v) {
    std::vector<float> saved;
    for (size_t i = 0; i < params.size(); ++i) {
      saved.push_back(*params[i]);
      *params[i] = static_cast<float>(v[i]);
    }
    const double r = value();
    for (size_t i = 0; i < params.size(); ++i) *params[i] = saved[i];
    return r;
  };
  return Derivative_Mismatches(f, x, ana, o);
}

// Fails the current test with every mismatch, labelled.
inline void Expect_Derivatives_Agree(const std::string& label, const std::vector<std::string>& mismatches) {
  for (const std::string& line : mismatches) ADD_FAILURE() << label << ": " << line;
}

// The value of body with no derivatives formed (no parameter refined), for
// the finite differences of a routine that also adds derivatives.
template <class F>
double Without_Derivatives(F&& body) {
  const int32_t keep = RUN_ARRAYS.N_Refined;
  RUN_ARRAYS.N_Refined = 0;
  const double v = body();
  RUN_ARRAYS.N_Refined = keep;
  return v;
}

// Status of the rt::Stop that body ends with (-1 when it returns).
template <class F>
int Stop_Status(F&& body) {
  try {
    body();
  } catch (const rt::Stop& s) {
    return s.status;
  }
  return -1;
}

// Integral of f over [lo, hi] by the composite Simpson rule of n intervals.
inline double Simpson(const std::function<double(double)>& f, double lo, double hi, int n = 20000) {
  if (n % 2) ++n;
  const double h = (hi - lo) / n;
  double s = f(lo) + f(hi);
  for (int i = 1; i < n; ++i) s += f(lo + i * h) * (i % 2 ? 4 : 2);
  return s * h / 3;
}

// A profile test: the stores reset before and after.
class Profile_Test : public ::testing::Test {
 protected:
  void SetUp() override { Reset_Profile_Problem(); }
  void TearDown() override { Reset_Profile_Problem(); }
  Small_Problem problem;
};

}  // namespace brovenix::testing
