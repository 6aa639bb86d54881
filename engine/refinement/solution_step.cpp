// The solution step of a least-squares cycle (see solution_step.h).
#include "engine/refinement/solution_step.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/listing/listing_writer.h"
#include "engine/refinement/normal_equations.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/units.h"

namespace brovenix {

void LINEAR_RESTRAINTS(float chi2) {
  auto& s = PATTERN_SETTINGS;
  auto& r = REFINED_PARAMETER_ARRAYS;
  const int32_t np = RUN_ARRAYS.N_Refined;
  float sum = 0.0f;
  for (int32_t k = 1; k <= s.NLI; ++k) {
    // switched off by its temperature condition when the run's conditions were listed
    if (WRITE_OUT_MOD.LINREST_NOT_APPLIED(k) != 0) continue;
    float target = s.LinRestr_Target(k);
    // (the reader keeps every parameter number within the arrays; one set
    // otherwise counts for nothing rather than read outside them)
    const auto value_of = [&](int32_t n) { return n >= 1 && n <= RUN_ARRAYS.MaxPARAM ? r.VALX(n) : 0.0f; };
    if (target > 1000000.0f && target < 2000000.0f)
      target = value_of(static_cast<int32_t>(std::lround(target - 1000000.0f)));
    const int32_t terms = std::clamp(s.LinRestr_NCoeff(k), 0, 10);
    float value = 0.0f;
    for (int32_t j = 1; j <= terms; ++j) value += s.LinRestr_Coeff(j, k) * value_of(s.LinRestr_ParNum(j, k));
    s.LinRestr_Calc(k) = value;
    const float sigma = s.LinRestr_Sigma(k);
    const float w = chi2 / (sigma * sigma);
    sum += w * (target - value) * (target - value);
    for (int32_t j = 1; j <= terms; ++j) {
      const int32_t pj = s.LinRestr_ParNum(j, k);
      if (pj < 1 || pj > np) continue;
      const float cj = s.LinRestr_Coeff(j, k);
      r.VX(pj) += cj * w * (target - value);
      for (int32_t l = 1; l <= terms; ++l) {
        const int32_t pk = s.LinRestr_ParNum(l, k);
        if (pk >= pj && pk <= np) r.RJAC(pj, pk) += s.LinRestr_Coeff(l, k) * cj * w;
      }
    }
  }
  REFINEMENT_CYCLE_STATE.Linear_Restraint_Sum = sum;
}

// On the solution's team, each member its own columns of the inverse.
void Scale_Covariance(int32_t np, float chi2) {
  const float f = std::max(chi2, 1.0f);
  auto& a = REFINED_PARAMETER_ARRAYS.RJAC;
  For_Solution_Columns(np, [&](int32_t c0, int32_t c1) {
    for (int32_t j = c0; j <= c1; ++j)
      for (int32_t i = 1; i <= np; ++i) a(i, j) *= f;
  });
}

void Damp_Shifts(int32_t np, std::vector<float>& remembered) {
  auto& vx = REFINED_PARAMETER_ARRAYS.VX;
  for (int32_t i = 1; i <= np; ++i) {
    float& m = remembered[static_cast<size_t>(i - 1)];
    const bool negative = vx(i) < 0.0f;
    const bool remembered_negative = m < 0.0f;  // a remembered 0 counts as positive
    if (negative == remembered_negative || std::fabs(vx(i)) < 0.75f * std::fabs(m)) {
      m = vx(i);
    } else {
      vx(i) = 0.5f * vx(i);
    }
  }
}

namespace {

// The matrix and vector dump of Mat = 3: one line per parameter, the row of
// RJAC then VX(i). The layout carries the order in three characters; a
// larger order gets a layout of its own width.
void Write_Matrix(const char* title, int32_t cycle, int32_t np) {
  rt::write(Listing_Unit, "(/,A,I5,/)", title, cycle);
  std::string layout = "(   g10.3,g14.3)";
  if (np <= 999) layout.replace(1, 3, rt::write_string("(I3)", np));
  else layout = "(" + std::to_string(np) + "g10.3,g14.3)";
  auto& r = REFINED_PARAMETER_ARRAYS;
  std::vector<float> row(static_cast<size_t>(np));
  for (int32_t i = 1; i <= np; ++i) {
    for (int32_t j = 1; j <= np; ++j) row[static_cast<size_t>(j - 1)] = r.RJAC(i, j);
    rt::write(Listing_Unit, layout, row, r.VX(i));
  }
}

void Write_Diagonal(int32_t cycle, int32_t np) {
  rt::write(Listing_Unit, "(/,A,I5,/)", " => Diagonal of LSQ matrix before inversion at cycle:", cycle);
  rt::OutList items;
  for (int32_t i = 1; i <= np; ++i) {
    rt::detail::add_out(items, i);
    rt::detail::add_out(items, ":");
    rt::detail::add_out(items, REFINED_PARAMETER_ARRAYS.RJAC(i, i));
  }
  rt::detail::write_unit(Listing_Unit, "(8(I3,A,G9.2))", items, true);
}

}  // namespace

bool Solve_Cycle(int32_t cycle, int32_t np, float chi2, float reference_chi2, std::vector<float>& remembered,
                 int32_t& stopped) {
  const int32_t mat = PATTERN_SETTINGS.Mat;
  if (mat == 3) Write_Matrix(" => LSQ matrix and vector before applying restraints and inversion at cycle:", cycle, np);
  if (PATTERN_SETTINGS.NLI >= 1) LINEAR_RESTRAINTS(chi2);
  if (mat == 2) Write_Diagonal(cycle, np);
  if (mat == 3) Write_Matrix(" => LSQ matrix and vector before inversion at cycle:", cycle, np);
  if (np < 1) return true;
  auto& r = REFINED_PARAMETER_ARRAYS;
  // A diagonal that is not a finite number (a derivative or a restraint
  // gone to infinity) is a divergence of the cycle, like such a chi-square.
  for (int32_t i = 1; i <= np; ++i)
    if (!std::isfinite(r.RJAC(i, i))) {
      Divergence_Exit(cycle, chi2, reference_chi2, stopped);
      return false;
    }
  SOLVE_NORMAL_EQUATIONS(r.RJAC, r.VX, np, stopped);
  if (stopped != 0) return false;
  for (int32_t i = 1; i <= np; ++i)
    if (!std::isfinite(r.VX(i))) {
      Divergence_Exit(cycle, chi2, reference_chi2, stopped);
      return false;
    }
  Scale_Covariance(np, chi2);
  Damp_Shifts(np, remembered);
  return true;
}

}  // namespace brovenix

namespace brovenix {

bool Cycle_Diverged(int32_t cycle, float chi2, float reference_chi2) {
  if (!std::isfinite(chi2)) return true;
  return cycle >= 2 && chi2 > 5000.0f * reference_chi2;
}

void Divergence_Exit(int32_t cycle, float chi2, float reference_chi2, int32_t& stopped) {
  rt::write(Listing_Unit, "(A,I3,/,A,/,A)", " ==> Strong DIVERGENCE!!, at cycle no.:", cycle,
            "  -> Please, fix some parameters in order to determine the origin of divergence",
            "  -> Check wrong box constraints, 0-initial values, etc");
  rt::write(Listing_Unit, "(A,G14.3)", " => Chi2_Previous: ", reference_chi2);
  rt::write(Listing_Unit, "(A,G14.3)", " => Chi2__Current: ", chi2);
  WRITE_MESSAGE_VALUES("==> Strong DIVERGENCE!!, at cycle no.:", cycle, 0.0f, 1);
  WRITE_MESSAGE("==> Please, fix some parameters in order to determine the origin of divergence");
  WRITE_MESSAGE("==> Check wrong box constraints, 0-initial values, etc");
  STOP_MESSAGE("Unrecoverable divergence!! ", 0);
  WRITE_MESSAGE("WARNING: Abnormal end, final calculations and writing...");
  if (rt::is_open(Control_File_Unit)) rt::close(Control_File_Unit);
  stopped = 1;
}

}  // namespace brovenix
