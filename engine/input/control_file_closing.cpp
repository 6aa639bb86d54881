// The block driver after the pattern blocks: refined-parameter count,
// instrument lines, the phase loop, parameter limits, the run-kind lines of
// Monte Carlo, annealing and single-crystal runs, and the linear restraints.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/input/control_file_lines.h"
#include "engine/input/control_file_phase.h"
#include "engine/input/profile_points_file.h"
#include "engine/input/control_file_reader.h"
#include "engine/run/engine_error_state.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/text.h"

namespace brovenix {

using namespace pcr;

namespace {

PATTERN_SETTINGS_Type& S() { return PATTERN_SETTINGS; }

bool read_phases() {
  PATTERN_SETTINGS_Type& s = S();
  s.Distance_Switch = 0;
  s.IntInt_Switch = 0;
  Special_Reflection_Table.reset();
  for (int32_t p = 1; p <= std::min(RUN_ARRAYS.Nph, Max_Phases); ++p) {
    int32_t nat = 0;
    READ_PHASE_HEADER(p, nat);
    if (failed()) return false;
    // Profile-matching phases list no atoms (|Jbt| 2 may list some).
    const int32_t jbt = std::abs(PHASE_SETTINGS.Jbt(p));
    if (!(jbt == 3 || (jbt == 2 && nat == 0))) {
      READ_ATOMS(p, nat);
      if (failed()) return false;
    }
    READ_PHASE_PROFILE(p);
    if (failed()) return false;
    READ_SOFT_RESTRAINTS(p);
    if (failed()) return false;
  }
  return true;
}

// A lower limit above the upper one holds no value at all: the least-squares
// cycles would put the parameter on both in turn, and a search would draw
// it from outside its range.
bool limits_sound(int32_t n, float low, float high) {
  if (low <= high) return true;
  const int32_t line = zorl::Line_Reader_State.line_count;
  const auto shown = [](float v) { return rt::trim(rt::adjustl(rt::write_string("(G14.6)", v))); };
  Fail({" The limits of parameter " + std::to_string(n) + " (line " + std::to_string(line) + "): the lower " + shown(low) +
        " lies above the upper " + shown(high)});
  return false;
}

// Limit lines: a parameter number outside the refined-parameter arrays, or
// more lines than they hold, is refused; so is a limit, a step or a boundary
// switch outside its range.
bool read_limits() {
  PATTERN_SETTINGS_Type& s = S();
  if (s.Nre == 0) return true;
  REFINED_PARAMETER_ARRAYS_Type& R = REFINED_PARAMETER_ARRAYS;
  const int32_t max_param = RUN_ARRAYS.MaxPARAM;
  if (s.Nre < 0 || s.Nre > max_param || !R.ILI.allocated()) {
    Fail({rt::write_string("(A,I6)", "          Number of limit lines:", s.Nre),
          rt::write_string("(A,I6)", "  Maximum number of limit lines:", max_param), " Too many parameter limits "});
    return false;
  }
  // The limits list has arrays of its own (the cycle's VX, DVX and JPOUT are by parameter).
  const int64_t lines = s.Nre;
  Allocate_Run_Array(R.LIM_DVX, "LIM_DVX", 4, 0, {lines});
  Allocate_Run_Array(R.LIM_JPOUT, "LIM_JPOUT", 4, 0, {lines});
  Allocate_Run_Array(R.LIM_VX, "LIM_VX", 4, 0, {lines});
  R.LIM_DVX.fill(0.0f);
  R.LIM_JPOUT.fill(0);
  R.LIM_VX.fill(0.0f);
  for (int32_t n = 1; n <= std::min(RUN_ARRAYS.N_Refined, max_param); ++n) {
    R.NUMPAR(n) = 0;
    R.VLIM1(n) = R.VLIM2(n) = 0.0f;
  }
  for (int32_t k = 1; k <= s.Nre; ++k) {
    int32_t n = 0, boundary = 0;
    float low = 0, high = 0, step = 0;
    std::string name(8, ' ');
    if (!Read_Items("ifffi8", n, low, high, step, boundary, rt::chars(name, 8))) return false;
    if (n < 1 || n > max_param) {
      Fail({" Limits of parameter " + std::to_string(n) + " given in line" +
            rt::write_string("(I6,A,I6)", zorl::Line_Reader_State.line_count, ": parameters run from 1 to", max_param)});
      return false;
    }
    if (!In_Range_As("Limit", "lower limit", low) || !In_Range_As("Limit", "upper limit", high) ||
        !In_Range_As("Limit step", "step", step) || !In_Range_As("Switch", "BoundCond", boundary) ||
        !limits_sound(n, low, high))
      return false;
    R.ILI(k) = n;
    R.VLIM1(n) = low;
    R.VLIM2(n) = high;
    R.LIM_DVX(k) = std::fabs(step);
    R.LIM_JPOUT(k) = boundary;
    if (step < 0.0f) R.LIM_VX(k) = 1.0f;
    R.NAMPAR(n) = rt::fit(rt::trim(name), 50);
    R.NUMPAR(n) = 1;
  }
  return true;
}

int32_t largest_limited_parameter() {
  int32_t m = 0;
  for (int32_t k = 1; k <= S().Nre; ++k) m = std::max(m, REFINED_PARAMETER_ARRAYS.ILI(k));
  return m;
}

// The number of cycles per temperature (annealing) or of random
// configurations (Monte Carlo) sets the length of the run: 2147483647 typed
// for 100 would run for ever.
bool search_cycles_bounded(const char* name, int32_t count) {
  const Input_Value_Range& range = Input_Value_Range_Of(name);
  if (count <= range.upper) return true;
  Fail({rt::write_string("(A,A,A,I11,A,I6)", " ", name, ":", count, " in line", zorl::Line_Reader_State.line_count),
        rt::write_string("(A,I8)", "         Maximum:", static_cast<int32_t>(range.upper))});
  return false;
}

// The counts of a search line: Num_Ref among them, whose least integer
// would overflow the search's arithmetic of the reflections it takes.
bool search_counts_in_range(const char* cycles, int32_t count) {
  const PATTERN_SETTINGS_Type& s = S();
  return In_Range(cycles, count) && In_Range("Nsolu", s.Nsolu) && In_Range("Num_Ref", s.Num_Ref) &&
         In_Range("Nscalef", s.Nscalef);
}

// The coefficients whose real/imaginary selector the search may switch: one
// line of Var-Real/Imag numbers (the writer writes that many, at most
// twelve; a negative count switches none). Each names one of the phase's
// twelve selectors: another number would be passed over by every switch move
// without a word.
bool read_real_imag_switch() {
  PATTERN_SETTINGS_Type& s = S();
  const int32_t n = std::clamp(s.Var_Real_Imag, 0, 12);
  auto& v = s.Real_Imag_Switch;
  if (!Read_Items_Needing(static_cast<size_t>(n), "iiiiiiiiiiii", v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9),
                          v(10), v(11), v(12)))
    return false;
  for (int32_t k = 1; k <= n; ++k) {
    if (v(k) >= 1 && v(k) <= 12) continue;
    Fail({" Real/Imag switch coefficient#" + rt::write_string("(I3)", k) + ": " + std::to_string(v(k)) + " in line" +
              rt::write_string("(I6)", zorl::Line_Reader_State.line_count),
          "  names no real/imaginary selector (1 to 12)"});
    return false;
  }
  return true;
}

bool read_run_kind_lines() {
  PATTERN_SETTINGS_Type& s = S();
  switch (s.Cry) {
    case -2:  // a grid search draws its configurations as the Monte Carlo search does
    case 2:
      RUN_ARRAYS.N_Refined = largest_limited_parameter();
      return Read_Items("iiii", s.Nconfg, s.Nsolu, s.Num_Ref, s.Nscalef) && search_cycles_bounded("Nconfg", s.Nconfg) &&
             search_counts_in_range("Nconfg", s.Nconfg);
    case 3: {
      RUN_ARRAYS.N_Refined = largest_limited_parameter();
      // The writer leaves Seed_Random out when it is 0 (the run time's own seed).
      int32_t seed = 0;
      if (!Read_Items_Needing(6, "fffiiii", s.T_ini, s.Anneal, s.Accept, s.NumTemps, s.NumThCyc, s.InitConf, seed) ||
          !In_Range("T_ini", s.T_ini) || !In_Range("Anneal", s.Anneal) || !In_Range("Accept", s.Accept) ||
          !In_Range("NumTemps", s.NumTemps) || !In_Range("NumThCyc", s.NumThCyc) ||
          !In_Range_As("Switch", "InitConf", s.InitConf) || !In_Range("Seed_Random", seed))
        return false;
      s.Seed.fill(seed);
      // The sign flags the chi-square cost, also on an Accept of 0 (written -0.00000).
      s.SA_PROFILE_FLAG = std::signbit(s.Accept);
      s.Accept = std::fabs(s.Accept);
      if (!Read_Items("iiiii", s.NCyclM, s.Nsolu, s.Num_Ref, s.Nscalef, s.NAlgor)) return false;
      if (!search_cycles_bounded("NCyclM", s.NCyclM) || !search_counts_in_range("NCyclM", s.NCyclM) ||
          !In_Range_As("Switch", "NAlgor", s.NAlgor))
        return false;
      if (!Read_Items_Short("iiiii", s.ISwap, s.Var_Real_Imag) || !In_Range_As("Switch", "ISwap", s.ISwap) ||
          !In_Range("Var-Real/Imag", s.Var_Real_Imag))
        return false;
      if (s.Var_Real_Imag != 0 && PHASE_SETTINGS.Isy(1) == -2 && !read_real_imag_switch()) return false;
      if (s.Ipr(1) == -1 || s.Ipr(1) == -2) READ_PROFILE_POINTS(1);
      return !failed();
    }
    case 4: {
      int32_t ub = 0;
      if (!Read_Items("fiiffi", s.Lambda, s.itypd, s.ipow, s.Polarp, s.Polarm, ub) || !In_Range("Lambda", s.Lambda) ||
          !Items_In_Range("Switch", "itypd ipow UB_mat", s.itypd, s.ipow, ub) || !In_Range("Polarp", s.Polarp) ||
          !In_Range("Polarm", s.Polarm))
        return false;
      if (ub != 0) {
        for (int32_t r = 1; r <= 3; ++r)
          if (!Read_Items("fff", s.UB(r, 1), s.UB(r, 2), s.UB(r, 3)) ||
              !Items_In_Range("UB", "UB" + std::to_string(r) + "1 UB" + std::to_string(r) + "2 UB" + std::to_string(r) + "3",
                              s.UB(r, 1), s.UB(r, 2), s.UB(r, 3)))
            return false;
        s.UB_Given = true;
      }
      return true;
    }
    default: return true;
  }
}

// The count of restraints was checked against its range on the output
// line (NLI). Each restraint's head line: its terms, value and sigma; then one
// line of a coefficient and a parameter number for every term.
bool read_linear_restraints() {
  PATTERN_SETTINGS_Type& s = S();
  if (s.NLI <= 0) return true;
  // (the restraints' own message, then the line that could not be read)
  auto restraint_error = [&s] {
    Fail({" Error reading the" + rt::write_string("(I3)", s.NLI) + " linear restraints# ",
          " in line" + rt::write_string("(I6)", zorl::Line_Reader_State.line_count) + ": " + rt::trim(Last_Item_Line)});
  };
  // The parameter numbers index the refined-parameter arrays while solving.
  const int32_t max_param = RUN_ARRAYS.MaxPARAM;
  s.N_LinRestr = s.NLI;
  for (int32_t r = 1; r <= s.NLI; ++r) {
    std::string name(14, ' '), cond(14, ' ');
    int32_t terms = 0;
    // A format error gives the restraints' own message; a number beyond the
    // reals is refused naming its line.
    std::string line;
    if (!Read_Items_Line("eiffe", line) || !Items_Present("eiffe", 5, line)) {
      restraint_error();
      return false;
    }
    if (!Read_Scanned_Items(line, rt::chars(name, 14), terms, s.LinRestr_Target(r), s.LinRestr_Sigma(r), rt::chars(cond, 14)))
      return false;
    if (!In_Range("NCoeff", terms) || !In_Range("Restraint value", s.LinRestr_Target(r)) ||
        !In_Range("Restraint sigma", s.LinRestr_Sigma(r)))
      return false;
    // A value above 1000000 names the parameter whose value is the target.
    const float target = s.LinRestr_Target(r);
    if (target > 1.0e6f && (target - 1.0e6f < 0.5f || target - 1.0e6f >= max_param + 0.5f)) {
      Fail({rt::write_string("(A,I3,A,G14.6,A,I6)", " Linear restraint#", r, ": the value", target, " in line",
                             zorl::Line_Reader_State.line_count),
            rt::write_string("(A,I6,A)", "  a value above 1000000 names the parameter 1000000 + n, n from 1 to", max_param,
                             ", whose value is the target")});
      return false;
    }
    s.LinRestr_Name(r) = rt::fit(name, 14);
    s.LinRestr_TempCond(r) = rt::fit(cond, 14);
    s.LinRestr_NCoeff(r) = terms;
    float c[10] = {};
    int32_t n[10] = {};
    if (!Read_Items_Line("fifififififififififi", line)) {
      restraint_error();
      return false;
    }
    if (!Read_Scanned_Items(line, c[0], n[0], c[1], n[1], c[2], n[2], c[3], n[3], c[4], n[4], c[5], n[5], c[6], n[6], c[7], n[7],
                            c[8], n[8], c[9], n[9]))
      return false;
    // the line holds a coefficient and a parameter number for every term
    if (zorl::Line_Reader_State.items_found < 2 * terms) {
      Fail({rt::write_string("(A,I3,A,I6,A,I3,A)", " Linear restraint#", r, ": line", zorl::Line_Reader_State.line_count,
                             " holds", zorl::Line_Reader_State.items_found, " items,"),
            rt::write_string("(A,I3,A)", "  not the coefficient and parameter number of each of its", terms, " terms")});
      return false;
    }
    const int32_t line_number = zorl::Line_Reader_State.line_count;
    for (int32_t t = 1; t <= terms; ++t) {
      if (!In_Range_As("Restraint coefficient", "coefficient of term " + std::to_string(t), c[t - 1])) return false;
      if (n[t - 1] < 0 || n[t - 1] > max_param) {
        Fail({rt::write_string("(A,I3,A,I3,A,I11,A,I6)", " Linear restraint#", r, ", term", t, ": parameter number", n[t - 1],
                               " in line", line_number),
              rt::write_string("(A,I6)", "  parameters run from 1 to", max_param)});
        return false;
      }
      s.LinRestr_Coeff(t, r) = c[t - 1];
      s.LinRestr_ParNum(t, r) = n[t - 1];
    }
  }
  return true;
}

}  // namespace

void Read_Phases_And_Closing_Blocks() {
  PATTERN_SETTINGS_Type& s = S();
  if (!Read_Items("i", RUN_ARRAYS.N_Refined)) return;
  // The count sizes the normal equations of a single-crystal job: one beyond
  // the refined-parameter arrays is refused before anything is sized by it.
  if (RUN_ARRAYS.N_Refined < 0 || RUN_ARRAYS.N_Refined > RUN_ARRAYS.MaxPARAM) {
    Fail({rt::write_string("(A,I11,A,I6)", " Number of refined parameters:", RUN_ARRAYS.N_Refined, " in line",
                           zorl::Line_Reader_State.line_count),
          rt::write_string("(A,I6)", "         Maximum (MaxPARAM):", RUN_ARRAYS.MaxPARAM),
          " Wrong number of refined parameters "});
    return;
  }
  for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k)
    if (std::abs(s.Job(k)) > 1 && s.Job(k) != 4) RUN_ARRAYS.N_Refined = 0;
  if (s.Cry == 0) {
    Read_Instrument_Lines();
    if (failed()) return;
  } else if (s.Cry == 4) {
    RUN_ARRAYS.N_Refined = 0;
    s.Nre = 0;
  }
  if (!read_phases() || !read_limits() || !read_run_kind_lines()) return;
  read_linear_restraints();
}

}  // namespace brovenix
