// The last blocks of the written control file: each phase's special
// reflections, propagation vectors, chiral fractions and soft constraints;
// after the phases the parameter limits, the Monte Carlo, annealing or
// single-crystal block, the linear restraints and the plot range.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/control_file_phase.h"
#include "engine/input/control_file_writer.h"
#include "engine/input/control_file_writer_support.h"
#include "engine/input/input_value_ranges.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

using namespace pcr_writer;

namespace {

// A soft constraint's sigma sets its weight: written with the decimals it
// needs where the usual ones would change it (a tiny sigma written 0.00 would
// read back as the least sigma the reader puts in its place).
std::string sigma_field(float sigma, int decimals, int width) {
  return Fitting_Decimals_Field(sigma, decimals, 12, width);
}

// A temperature condition is kept only when it begins with "T".
std::string temperature_condition(std::string& text) {
  if (text.empty() || text[0] != 'T') text = std::string(14, ' ');
  return rt::fit(text, 14);
}

}  // namespace

void Write_Pcr_Special_Reflections(int32_t unit, int32_t phase, int32_t pattern) {
  const int32_t nsp = PP().Nsp_Ref(phase, pattern);
  if (nsp == 0) return;
  // d satellite indices after h, k, l for a superspace phase; the
  // propagation-vector number for any other.
  const int32_t d = P().SUPERSPACE_PHASE(phase) ? P().Nvk(phase) : 0;
  static const char* const satellites[] = {"  nvk", "   m", "   m   n", "   m   n   p"};
  const bool superspace = d >= 1 && d <= 3;
  line(unit, "! Special reflections: ");
  line(unit, std::string("!  h   k   l") + satellites[superspace ? d : 0] +
                 "       D-HG^2  Cod_D-HG^2      D-HL      Cod_D-HL      Shift    Cod_Shift    "
                 "Del_U/sig1      Code     Del_Y/gam2     Code");
  if (nsp < 0) return;
  int32_t e = 0;
  for (int32_t q = 1; q < phase; ++q) e += std::max(0, PP().Nsp_Ref(q, pattern));
  const int32_t f = P().Last_Named_Slot(phase);
  const Special_Reflection_Table_Type& t = Special_Reflection_Table;
  const bool tof = S().Uni(pattern) == 1;
  const std::string indices = superspace ? std::to_string(3 + d) + "(I4)" : "3(I4),I5";
  const std::string first_pair = tof ? (superspace ? "1X,2(F12.3)" : "2(F12.3)") : "G13.5,F12.3";
  const std::string layout = "(" + indices + "," + first_pair + ",4(F12.5,F12.3))";
  for (int32_t j = 1; j <= nsp; ++j) {
    const int32_t s = f + 5 * (e + j - 1) + 1;
    if (s + 4 > Max_Phase_Slots || t.Index.empty() || j > t.Rows) break;  // nothing stored beyond the tables
    const int32_t* row = &t.Index[t.at(1, j, phase, pattern)];
    const std::vector<int32_t> h(row, row + (superspace ? 3 + d : 4));
    std::vector<float> pairs;
    for (int32_t i = s; i <= s + 4; ++i) {
      pairs.push_back(PP().PHASE_PAR(phase, i, pattern));
      pairs.push_back(PP().PHASE_CODE(phase, i, pattern));
    }
    pcr_writer::write(unit, layout, h, pairs);
  }
}

std::vector<std::string> Refused_Propagation_Vectors() {
  std::vector<std::string> refused;
  const PHASE_SETTINGS_Type& p = P();
  for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph) {
    // Each component as the reader reads it back.
    for (int32_t n = 1; n <= std::min(std::abs(p.Nvk(ph)), 24); ++n)
      for (int32_t c = 1; c <= 3; ++c) {
        const Input_Value_Range& range = Input_Value_Range_Of(Propagation_Vector_Components[static_cast<size_t>(c - 1)]);
        if (!In_Input_Range(range, p.PVK(c, n, ph)))
          refused.push_back(" =>" +
                            Out_Of_Range_Message(range, p.PVK(c, n, ph),
                                                 "of propagation vector " + std::to_string(n) + " of phase " +
                                                     std::to_string(ph)) +
                            " the reader refuses it");
      }
    // The reader's demand: a single vector of a magnetic phase written
    // without its opposite must be equivalent to it.
    const int32_t jbt = p.Jbt(ph);
    if ((jbt != 1 && jbt != -1) || p.SUPERSPACE_PHASE(ph) || p.Nvk(ph) != 1 || rt::trim(p.K_Augmented(ph)) == "Y")
      continue;
    if (!Some_K_Not_Equivalent_To_Minus_K(ph)) continue;
    refused.push_back(rt::write_string("(A,I2,A,3F11.7,A)", " => The refined propagation vector of phase", ph, " (",
                                       p.PVK(1, 1, ph), p.PVK(2, 1, ph), p.PVK(3, 1, ph),
                                       " ) is no longer equivalent to -K: the reader takes it only with Nvk -1"));
  }
  return refused;
}

void Write_Pcr_Phase_Closing(int32_t unit, int32_t phase) {
  PHASE_SETTINGS_Type& p = P();
  if (p.Nvk(phase) != 0) {
    line(unit, "! Propagation vectors: ");
    // As many vectors as the phase line gives: half the stored count for a
    // phase whose opposite vectors were appended.
    const int32_t m = std::min(rt::trim(p.K_Augmented(phase)) == "Y" ? p.Nvk(phase) / 2 : std::abs(p.Nvk(phase)), 24);
    for (int32_t i = 1; i <= m; ++i) {
      // A modulation vector of a superspace phase carries its harmonics and
      // sin(theta)/lambda limit, which the reader takes back.
      if (p.SUPERSPACE_PHASE(phase) && p.PHASE_KVECT(phase) != nullptr && i <= p.PHASE_KVECT(phase)->N_Kv)
        pcr_writer::write(unit, "(3(F12.7),4X,I3,F10.4,A,I2)", p.PVK(1, i, phase), p.PVK(2, i, phase), p.PVK(3, i, phase),
                          p.PHASE_KVECT(phase)->Nharm(i), p.PHASE_KVECT(phase)->Sintl_Max(i),
                          "  <-- Propagation Vector, nharm, sintl_lim ", i);
      else
        pcr_writer::write(unit, "(3(F12.7),10X,A,I2)", p.PVK(1, i, phase), p.PVK(2, i, phase), p.PVK(3, i, phase),
                          "Propagation Vector ", i);
      pcr_writer::write(unit, "(3(F12.6))", p.PVK_CODE(1, i, phase), p.PVK_CODE(2, i, phase), p.PVK_CODE(3, i, phase));
    }
  }
  if (p.Chiral_Fraction_On(phase))
    for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k) {
      line(unit, "! Chiral fraction + code");
      pcr_writer::write(unit, "(2(F14.5))", PP().PHASE_PAR(phase, 39, k), PP().PHASE_CODE(phase, 39, k));
    }
  if (p.Dis(phase) != 0) {
    line(unit, "! Soft distance constraints:");
    for (int32_t i = 1; i <= std::min(p.Dis(phase), 500); ++i)
      pcr_writer::write(unit, "(2(A,1X),I3,4(1X,F10.5),1X," + sigma_field(p.DIST_VALUE(2, i, phase), 5, 10) + ")",
                        rt::fit(p.DIST_LABELS(1, i, phase), 6),
                        rt::fit(p.DIST_LABELS(2, i, phase), 6), p.DIST_ROT(i, phase), p.DIST_TRANS(1, i, phase),
                        p.DIST_TRANS(2, i, phase), p.DIST_TRANS(3, i, phase), p.DIST_VALUE(1, i, phase),
                        p.DIST_VALUE(2, i, phase));
  }
  if (p.Ang(phase) != 0) {
    line(unit, "! Soft angle constraints:");
    for (int32_t i = 1; i <= std::min(p.Ang(phase), 500); ++i) {
      const auto& t = p.ANGLE_TRANS;
      pcr_writer::write(unit, "(3(A,1X),I3,I4,2(1X,3(F7.4)),F7.2," + sigma_field(p.ANGLE_VALUE(2, i, phase), 2, 5) + ")",
                        rt::fit(p.ANGLE_LABELS(1, i, phase), 6),
                        rt::fit(p.ANGLE_LABELS(2, i, phase), 6), rt::fit(p.ANGLE_LABELS(3, i, phase), 6),
                        p.ANGLE_ROT(1, i, phase), p.ANGLE_ROT(2, i, phase), t(1, 1, i, phase), t(2, 1, i, phase),
                        t(3, 1, i, phase), t(1, 2, i, phase), t(2, 2, i, phase), t(3, 2, i, phase), p.ANGLE_VALUE(1, i, phase),
                        p.ANGLE_VALUE(2, i, phase));
    }
  }
  if (p.Mom(phase) != 0) {
    line(unit, "! Soft moment constraints:");
    for (int32_t i = 1; i <= std::min(p.Mom(phase), 500); ++i) {
      const std::string condition = temperature_condition(p.MOMENT_WORD(i, phase));
      pcr_writer::write(unit, "(A,F8.3," + sigma_field(p.MOMENT_VALUE(2, i, phase), 5, 8) + ",A)",
                        rt::fit(p.MOMENT_LABELS(i, phase), 6), p.MOMENT_VALUE(1, i, phase),
                        p.MOMENT_VALUE(2, i, phase), "  " + condition);
    }
  }
}

void Write_Pcr_Limits(int32_t unit) {
  PATTERN_SETTINGS_Type& s = S();
  if (s.Nre == 0) return;
  REFINED_PARAMETER_ARRAYS_Type& R = REFINED_PARAMETER_ARRAYS;
  const bool annealing = s.Cry < -2 || s.Cry > 2;
  line(unit, annealing ? "! Limits for selected parameters (+ steps & BoundCond for SA):"
                       : "! Limits for selected parameters :");
  // The limits list keeps its steps, flags and boundary conditions in arrays
  // of its own; the cycle's arrays by parameter hold shifts by now.
  const int32_t lines = R.LIM_DVX.allocated() ? std::min<int32_t>(s.Nre, static_cast<int32_t>(R.LIM_DVX.size())) : 0;
  for (int32_t i = 1; i <= lines; ++i) {
    const int32_t n = R.ILI(i);
    if (n < 1 || !R.VLIM1.allocated() || n > R.VLIM1.ubound(1)) continue;
    float step = 0.0f;
    int32_t boundary = 0;
    if (annealing) {
      if (R.LIM_VX(i) > 0.01f) R.LIM_DVX(i) = -std::max(R.LIM_DVX(i), 0.001f);
      step = R.LIM_DVX(i);
      boundary = R.LIM_JPOUT(i);
    }
    pcr_writer::write(unit, "(I4,3(F12.4),I4,2X,A)", n, R.VLIM1(n), R.VLIM2(n), step, boundary, rt::fit(R.NAMPAR(n), 50));
  }
}

void Write_Pcr_Closing_Blocks(int32_t unit) {
  PATTERN_SETTINGS_Type& s = S();
  switch (s.Cry) {
    case -2:  // the grid search's line, as the reader takes it
    case 2:
      line(unit, "! Nconfg   Nsolu  Num_Ref  Nscalef");
      pcr_writer::write(unit, "(4(I8))", s.Nconfg, s.Nsolu, s.Num_Ref, s.Nscalef);
      break;
    case 3: {
      if (s.SA_PROFILE_FLAG) s.Accept = -s.Accept;
      const int32_t seed = s.Seed(1);
      if (seed != 0) {
        line(unit, "!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf  Seed_Random");
        pcr_writer::write(unit, "(F9.5,F9.4,F9.5,3(I9),I13)", s.T_ini, s.Anneal, s.Accept, s.NumTemps, s.NumThCyc, s.InitConf,
                          seed);
      } else {
        line(unit, "!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf");
        pcr_writer::write(unit, "(F9.5,F9.4,F9.5,3(I9))", s.T_ini, s.Anneal, s.Accept, s.NumTemps, s.NumThCyc, s.InitConf);
      }
      line(unit, "! NCyclM   Nsolu Num_Ref Nscalef  NAlgor");
      pcr_writer::write(unit, "(5(I8))", s.NCyclM, s.Nsolu, s.Num_Ref, s.Nscalef, s.NAlgor);
      line(unit, "! ISwap     Var-Real/Imag");
      pcr_writer::write(unit, "(2(I8))", s.ISwap, s.Var_Real_Imag);
      if (s.Var_Real_Imag != 0 && P().Isy(1) == -2) {
        line(unit, "! Coefficients for Real/Imag switch");
        std::string coefficients;
        for (int32_t i = 1; i <= std::min(s.Var_Real_Imag, 12); ++i)
          coefficients += pcr_writer::write_string("(I8)", s.Real_Imag_Switch(i));
        line(unit, coefficients);
      }
      break;
    }
    case 4:
      line(unit, "! Parameters for Single X-tal calculations");
      line(unit, "! Lambda   itypd    ipow    Polarp    Polarm  UB_mat");
      pcr_writer::write(unit, "(F8.4,2(I8),2(F10.5),I5)", s.Lambda, s.itypd, s.ipow, s.Polarp, s.Polarm, s.UB_Given ? 1 : 0);
      if (s.UB_Given) {
        line(unit, "! UB_matrix");
        for (int32_t r = 1; r <= 3; ++r) pcr_writer::write(unit, "(3(F12.6))", s.UB(r, 1), s.UB(r, 2), s.UB(r, 3));
      }
      break;
    default: break;
  }
  if (s.NLI >= 1) {
    pcr_writer::write(unit, "(A,I2,A)", "!  Set of ", s.NLI, " linear restraints:");
    line(unit, "!  Identifier, number of coeff., value, sigma / List of coeff & Parameters ");
    const REFINED_PARAMETER_ARRAYS_Type& R = REFINED_PARAMETER_ARRAYS;
    for (int32_t t = 1; t <= std::min(s.NLI, 50); ++t) {
      const float target = s.LinRestr_Target(t);
      float observed = target;
      if (target > 1000000.0f) {
        // The target names a refined parameter whose current value is shown.
        const int64_t n = std::llround(static_cast<double>(target) - 1000000.0);
        if (R.VALX.allocated() && n >= R.VALX.lbound(1) && n <= R.VALX.ubound(1)) observed = R.VALX(n);
      }
      const std::string condition = temperature_condition(s.LinRestr_TempCond(t));
      pcr_writer::write(unit, "(A,I3,2(F14.5),A,2(A,F12.5))", rt::fit(s.LinRestr_Name(t), 14), s.LinRestr_NCoeff(t), target,
                        s.LinRestr_Sigma(t), "  " + condition, "  -> Current Obs/Calc values: ", observed, " / ",
                        s.LinRestr_Calc(t));
      // Coefficient and parameter pairs one blank apart (no blank after the last).
      std::string terms;
      for (int32_t i = 1; i <= std::min(s.LinRestr_NCoeff(t), 10); ++i)
        terms += (i > 1 ? " " : "") + pcr_writer::write_string("(F8.4,I3)", s.LinRestr_Coeff(i, t), s.LinRestr_ParNum(i, t));
      // The reader takes a line of pairs after every head line, whatever its
      // count of terms, and passes over blank lines: a restraint of no terms
      // gets one pair it ignores, or the reader would take the next line of
      // the file for its pairs.
      if (terms.empty()) terms = pcr_writer::write_string("(F8.4,I3)", 0.0f, 0);
      line(unit, terms);
    }
  }
  const int32_t plot = s.Pattern_To_Plot;
  if (plot < 1 || plot > Max_Patterns) return;
  // A plot range of the file's own is kept whatever Ls2 asks for now (the
  // reader takes the pattern's range where the file gives none).
  const bool own_range = s.PLOT_MIN(plot) != s.Thmin(plot) || s.PLOT_MAX(plot) != s.Thmax(plot);
  if (s.Rpa == 2 || s.Ls2(plot) == 4 || s.Ls2(plot) == -4 || own_range) {
    line(unit, "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot");
    pcr_writer::write(unit, "(2(F12.3),I8)", s.PLOT_MIN(plot), s.PLOT_MAX(plot), plot);
  }
}

}  // namespace brovenix
