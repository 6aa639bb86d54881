// The limits section of the listing: the box limits read for individual
// parameters, the conversion of limits on direct-cell parameters into limits
// of the internal (reciprocal-metric) cell parameters, and the settings of a
// Monte Carlo or simulated-annealing search.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "engine/listing/listing_writer.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_mode.h"

namespace brovenix {
namespace {

PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }
auto& R = REFINED_PARAMETER_ARRAYS;

// The cell slots a, b, c, alpha, beta, gamma are phase slots 6 .. 11.
constexpr int32_t First_Cell_Slot = 6;

int32_t Cell_Slot_Parameter(int32_t ph, int32_t s, int32_t p) { return PP().PHASE_PAR_NUM(ph, First_Cell_Slot - 1 + s, p); }

// Entries of the limits list that can be used: the reader has checked the
// parameter numbers, but a problem set up by hand may not have allocated them.
int32_t Usable_Limit_Entries() {
  const int32_t nre = PATTERN_SETTINGS.Nre;
  if (nre <= 0 || !R.ILI.allocated() || !R.VLIM1.allocated() || !R.VLIM2.allocated()) return 0;
  return std::min<int32_t>(nre, static_cast<int32_t>(R.ILI.size()));
}

bool Limited_Parameter(int32_t i) {
  const int32_t n = R.ILI(i);
  return n >= 1 && n <= R.VLIM1.ubound(1) && n <= R.VLIM2.ubound(1);
}

float Entry_Step(int32_t i) { return R.LIM_DVX.allocated() && i <= R.LIM_DVX.ubound(1) ? R.LIM_DVX(i) : 0.0f; }
int32_t Entry_Boundary(int32_t i) {
  return R.LIM_JPOUT.allocated() && i <= R.LIM_JPOUT.ubound(1) ? R.LIM_JPOUT(i) : 0;
}

void Write_Monte_Carlo_Settings() {
  const auto& s = PATTERN_SETTINGS;
  rt::write(Listing_Unit, "(/,A,I7,A,I4,A)", "  => A number of ", s.Nconfg, " random configurations will be tested on ",
            s.Num_Ref, " observations");
  rt::write(Listing_Unit, "(A,I3,A)", "     The best ", s.Nsolu, " solutions will be printed");
  if (s.Nscalef != 0)
    rt::write(Listing_Unit, "(A)", std::string("     The scale factor will be calculated automatically"));
}

void Write_Annealing_Settings() {
  const auto& s = PATTERN_SETTINGS;
  const int32_t u = Listing_Unit;
  rt::write(u, "(/,A,/)", std::string("  => SIMULATED ANNELING PARAMETERS    "));
  rt::write(u, "(A,F9.5)", "  => The Initial temperature for SA is    :", s.T_ini);
  rt::write(u, "(A,F9.3)", "  => The annealing parameter        is    :", s.Anneal);
  rt::write(u, "(A,F9.5)", "  => The minimun accepted conf.(%)  is    :", s.Accept);
  rt::write(u, "(A,I9)", "  => The maximum number of temperatures is:", s.NumTemps);
  rt::write(u, "(A)", std::string(s.InitConf != 0 ? "  => The initial configuration is read from PCR file"
                                                  : "  => The initial configuration is selected at random"));
  rt::write(u, "(A,I7,A,I4,A)", "  => A number of ", s.NCyclM, " cycles/temperature will be performed on ", s.Num_Ref,
            " observations");
  rt::write(u, "(A,I7,A)", "  => A number of ", s.NumThCyc,
            " thermalization cycles will be performed before taking averages");
  rt::write(u, "(A,I3,A)", "     The best ", s.Nsolu, " solutions will be printed");
  if (s.ISwap != 0) rt::write(u, "(A)", std::string("  => Swaping of coordinates are allowed in this SAn run"));
  if (s.Var_Real_Imag != 0) {
    // The coefficients are stored as integers; each is listed in a field of
    // four, the first beside the head and the others two to a line.
    const int32_t n = std::min<int32_t>(std::abs(s.Var_Real_Imag), 12);  // the store holds twelve
    std::string line = " => Coefficients allowed to switch Real/Imaginary:";
    for (int32_t i = 1; i <= n; ++i) {
      line += rt::write_string("(I4)", s.Real_Imag_Switch(i));
      if (i == 1 || i % 2 == 1 || i == n) {
        rt::write(u, "(A)", line);
        line.clear();
      }
    }
  }
  rt::write(u, "(A)", std::string(s.Nscalef != 0 ? "     The scale factor will be calculated automatically"
                                                 : "     The scale factor is fixed (or in the parameter set)"));
  rt::write(u, "(A)", std::string(s.NAlgor != 0 ? "     The steps in parameter space are fixed by user"
                                                : "     The Corana Algorithm is selected (variable steps)"));
}

}  // namespace

bool CELL_LIMITS_TO_INTERNAL() {
  bool changed = false;
  const int32_t entries = Usable_Limit_Entries();
  if (entries == 0) return false;
  // A parameter number may sit in the cell slots of several patterns or
  // phases: every conversion starts from the direct limits as read, never
  // from the internal limits an earlier conversion left in VLIM1/VLIM2.
  std::vector<float> direct_low(entries + 1), direct_high(entries + 1);
  for (int32_t i = 1; i <= entries; ++i)
    if (Limited_Parameter(i)) {
      direct_low[i] = R.VLIM1(R.ILI(i));
      direct_high[i] = R.VLIM2(R.ILI(i));
    }
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) {
    if (PATTERN_SETTINGS.Pattern_Flag(p) == 0) continue;
    for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph) {
      float low[6], high[6];
      for (int32_t s = 1; s <= 6; ++s) low[s - 1] = high[s - 1] = PP().CELL_PAR(ph, s, p);
      bool matched = false;
      for (int32_t i = 1; i <= entries; ++i)
        for (int32_t s = 1; s <= 6; ++s)
          if (Limited_Parameter(i) && R.ILI(i) == Cell_Slot_Parameter(ph, s, p)) {
            low[s - 1] = direct_low[i];
            high[s - 1] = direct_high[i];
            matched = changed = true;
          }
      if (!matched) continue;
      zorl::CELL_TYPE lower, upper;
      zorl::Cell_Metrics_Setup({low[0], low[1], low[2]}, {low[3], low[4], low[5]}, lower);
      zorl::Cell_Metrics_Setup({high[0], high[1], high[2]}, {high[3], high[4], high[5]}, upper);
      // The internal cell parameters are the coefficients of
      // 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk: GR11, GR22, GR33
      // and twice GR23 (alpha), GR13 (beta), GR12 (gamma), in the order the
      // refinement reads them back into a cell. A longer direct cell has a
      // smaller reciprocal metric, so the lower internal limit comes from
      // the upper direct cell; a cross term may move either way with its
      // angle, so the two values are put in order.
      static const int32_t row[6] = {1, 2, 3, 2, 1, 1}, col[6] = {1, 2, 3, 3, 3, 2};
      for (int32_t i = 1; i <= entries; ++i)
        for (int32_t s = 1; s <= 6; ++s) {
          if (!Limited_Parameter(i) || R.ILI(i) != Cell_Slot_Parameter(ph, s, p)) continue;
          const float factor = s <= 3 ? 1.0f : 2.0f;
          const float from_upper = factor * upper.GR(row[s - 1], col[s - 1]);
          const float from_lower = factor * lower.GR(row[s - 1], col[s - 1]);
          R.VLIM1(R.ILI(i)) = std::min(from_upper, from_lower);
          R.VLIM2(R.ILI(i)) = std::max(from_upper, from_lower);
        }
      for (int32_t s = 1; s <= 6; ++s) {
        PHASE_SETTINGS.LIMIT_CELL(1, s, ph) = low[s - 1];
        PHASE_SETTINGS.LIMIT_CELL(2, s, ph) = high[s - 1];
      }
      PHASE_SETTINGS.LIMIT_CELL_SET(ph) = true;
    }
  }
  return changed;
}

void RESTORE_CELL_LIMITS() {
  const int32_t entries = Usable_Limit_Entries();
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) {
    if (PATTERN_SETTINGS.Pattern_Flag(p) == 0) continue;  // never converted there
    for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph) {
      if (!PHASE_SETTINGS.LIMIT_CELL_SET(ph)) continue;
      for (int32_t i = 1; i <= entries; ++i)
        for (int32_t s = 1; s <= 6; ++s)
          if (Limited_Parameter(i) && R.ILI(i) == Cell_Slot_Parameter(ph, s, p)) {
            R.VLIM1(R.ILI(i)) = PHASE_SETTINGS.LIMIT_CELL(1, s, ph);
            R.VLIM2(R.ILI(i)) = PHASE_SETTINGS.LIMIT_CELL(2, s, ph);
          }
    }
  }
}

void Write_Parameter_Limits() {
  const int32_t entries = Usable_Limit_Entries();
  if (entries == 0) return;
  rt::write(Listing_Unit, "(/,A,/)", std::string(" => The following parameter limits have been read:"));
  for (int32_t i = 1; i <= entries; ++i) {
    const int32_t n = R.ILI(i);
    const float low = Limited_Parameter(i) ? R.VLIM1(n) : 0.0f, high = Limited_Parameter(i) ? R.VLIM2(n) : 0.0f;
    rt::write(Listing_Unit, "(A,I4,A,2F10.4,A,F10.4,I5)", "  -> Parameter no.: ", n, " Limits: ", low, high,
              " Step for SA & BoundaryCond: ", Entry_Step(i), Entry_Boundary(i));
  }
  // The older build converts the cell limits too (the cycle holds internal
  // cell parameters, so limits left direct would pin them to nonsense) but
  // lists no modified limits.
  if (!CELL_LIMITS_TO_INTERNAL() || Run_Mode.BROVENIX32) return;
  // Every pattern is listed, those the conversion passed over included.
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p)
    for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph)
      for (int32_t i = 1; i <= entries; ++i)
        for (int32_t s = 1; s <= 6; ++s)
          if (Limited_Parameter(i) && R.ILI(i) == Cell_Slot_Parameter(ph, s, p))
            rt::write(Listing_Unit, "(A,I4,A,2F12.5)", "  -> Modified internal limit for cell parameter no.: ", R.ILI(i),
                      " Limits: ", R.VLIM1(R.ILI(i)), R.VLIM2(R.ILI(i)));
}

void Write_Search_Settings() {
  if (PATTERN_SETTINGS.Cry == 2) Write_Monte_Carlo_Settings();
  else if (PATTERN_SETTINGS.Cry == 3) Write_Annealing_Settings();
}

}  // namespace brovenix
