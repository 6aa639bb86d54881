// The normal equations a calculation path accumulates (VX and the upper
// triangle of RJAC) against those of a central-difference Jacobian of its
// calculated values, for refined parameters that may each move several tied
// slots: a step h of a parameter moves every one of its slots by its
// multiplier x h, so its column is the sum of multiplier x slot derivative.
// Shared by the profile, integrated-intensity and Laue paths' tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/run/refined_parameter_arrays.h"

namespace brovenix::testing_support {

struct Tied_Slot {
  float* value;
  float mult;
};
// A refined parameter: its slots and the step, relative to the first slot's
// value with a least value.
struct Fd_Parameter {
  std::vector<Tied_Slot> slots;
  float least_step = 1.0e-5f, relative_step = 1.0e-3f;
};

struct Fd_Observations {
  std::vector<double> observed, weight;  // one per calculated value
};

// The central-difference Jacobian of the calculated values (model: without
// derivatives), one column per parameter; every slot is put back after.
inline std::vector<std::vector<double>> Finite_Difference_Jacobian(const std::vector<Fd_Parameter>& params,
                                                                   const std::function<std::vector<double>()>& model) {
  std::vector<std::vector<double>> jac;
  for (const Fd_Parameter& p : params) {
    const float h = std::max(p.relative_step * std::fabs(*p.slots.front().value), p.least_step);
    std::vector<float> x;
    for (const Tied_Slot& s : p.slots) x.push_back(*s.value);
    const auto move = [&](float t) {
      for (size_t i = 0; i < x.size(); ++i) *p.slots[i].value = x[i] + p.slots[i].mult * t;
    };
    move(h);
    const std::vector<double> plus = model();
    move(-h);
    const std::vector<double> minus = model();
    move(0.0f);
    std::vector<double> d(plus.size());
    for (size_t i = 0; i < d.size(); ++i) d[i] = (plus[i] - minus[i]) / (2.0 * static_cast<double>(h));
    jac.push_back(std::move(d));
  }
  return jac;
}

// model: the calculated values without derivatives; accumulate: the path's
// own accumulation into VX and RJAC, whose parameters first ..
// first + params.size() - 1 are compared (their entries cleared first; the
// others may hold what the path adds for further refined values).
// Tolerance: a share of the scale of each entry.
inline void Expect_Finite_Difference_Normal_Equations(const std::vector<Fd_Parameter>& params,
                                                      const std::function<std::vector<double>()>& model,
                                                      const Fd_Observations& obs, const std::function<void()>& accumulate,
                                                      double tolerance = 1.0e-2, int32_t first = 1) {
  const std::vector<double> y0 = model();
  ASSERT_EQ(y0.size(), obs.observed.size());
  ASSERT_EQ(y0.size(), obs.weight.size());
  const std::vector<std::vector<double>> jac = Finite_Difference_Jacobian(params, model);
  const size_t n = params.size();
  std::vector<double> b(n, 0.0), a(n * n, 0.0);
  double rr = 0.0;
  for (size_t i = 0; i < y0.size(); ++i) {
    const double w = obs.weight[i], r = obs.observed[i] - y0[i];
    rr += w * r * r;
    for (size_t j = 0; j < n; ++j) {
      b[j] += w * r * jac[j][i];
      for (size_t l = 0; l < n; ++l) a[j * n + l] += w * jac[j][i] * jac[l][i];
    }
  }
  auto& r = REFINED_PARAMETER_ARRAYS;
  const auto last = first + static_cast<int32_t>(n) - 1;
  for (int32_t j = first; j <= last; ++j) {
    r.VX(j) = 0.0f;
    for (int32_t l = first; l <= last; ++l) r.RJAC(j, l) = 0.0f;
  }
  accumulate();
  for (size_t j = 0; j < n; ++j) {
    const int32_t pj = first + static_cast<int32_t>(j);
    EXPECT_NEAR(r.VX(pj), b[j], tolerance * std::sqrt(a[j * n + j] * rr)) << "parameter " << pj;
    for (size_t l = j; l < n; ++l)
      EXPECT_NEAR(r.RJAC(pj, first + static_cast<int32_t>(l)), a[j * n + l],
                  tolerance * std::sqrt(a[j * n + j] * a[l * n + l]))
          << "parameters " << pj << ", " << first + static_cast<int32_t>(l);
  }
}

}  // namespace brovenix::testing_support
