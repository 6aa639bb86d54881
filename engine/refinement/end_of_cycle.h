// The end of a least-squares cycle: every refined quantity moved by its
// share of the solution (atoms, profile slots and cell of every phase in
// every pattern, global parameters of every pattern), the cycle's report to
// the listing, the summary and the refined-parameter file, the agreement
// factors of the phases and the Fourier-filtered backgrounds.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace brovenix {

// Unit of the refined-parameter file <code>.rpa (opened by the listing of
// the run's conditions when Rpa is 1 or more).
constexpr int32_t Rpa_Unit = 2;

// The second half of cycle `cycle`; end_code 123 is the one extra call after
// convergence (all shifts zero), which writes the final report.
void END_OF_CYCLE(int32_t cycle, int32_t end_code);

// The 1800 profile slots of phase ph in pattern pat, their guards, the cell
// rebuilt from the metric coefficients, and the pair's listing (report) and
// summary and .rpa lines (final).
void UPDATE_PROFILE_PARAMETERS(int32_t pat, int32_t ph, bool report, bool final_flag);

// One special reflection as its listing shows it: h, k, l and the
// propagation-vector number (or the d modulation indices of a superspace
// phase), then value and sigma of its five slots (D-HG^2, D-HL, Shift,
// Del_U/sig1, Del_Y/gam2).
struct Special_Reflection_Row {
  std::vector<int32_t> indices;
  std::vector<float> values;
};
// The special-reflection block of the listing: d modulation indices (0 for
// a phase without superspace), tof for a time-of-flight pattern (D-HG^2 with
// three decimals). Nothing for no rows.
void Write_Special_Reflections(int32_t unit, int32_t d, bool tof, const std::vector<Special_Reflection_Row>& rows);

// The global parameters of every refined pattern, their guards, the working
// wavelength and conversion constants, the pattern's report with its
// background and its R-factors. With last_rfactors given, the R-factor
// report of the last pattern, which nothing here follows, is not made but
// left there for the caller to make in its turn.
void UPDATE_PATTERN_GLOBALS(int32_t cycle, bool report, bool final_flag,
                            std::function<void()>* last_rfactors = nullptr);

// Bragg and RF agreement factors of every phase in every refined powder
// pattern from the Rietveld partition of the observed counts; profile
// matching phases take the extracted squared structure factors. Bit 0 of
// report asks for the listing lines. before: what comes before them (the
// reports that close the cycle), made first, on the calling thread, while
// the team sums the observed shares when every phase's shares are summed by
// the team (before must then touch nothing the shares read: the
// parameters, reflections and points).
void PHASE_RFACTORS(int32_t report, int32_t cycle, const std::function<void()>& before = {});

// Closing of the end of cycle: linear restraints report, out-of-limits
// warning, chi-square line, agreement factors and Fourier-filtered
// backgrounds. pending: a report that comes before all of them
// (UPDATE_PATTERN_GLOBALS's last R-factor report).
void CLOSE_CYCLE(int32_t cycle, bool report, bool final_flag, const std::function<void()>& pending = {});

}  // namespace brovenix
