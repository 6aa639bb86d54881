// The end of WRITE_OUT: the symbolic names of the refined parameters, the end
// of the preliminary calculations, the final checks (holes in the normal
// matrix, zero counts, room for points and reflections) and the calculation
// mode of every pattern.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "engine/input/parameter_names.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/integrated/integrated_statistics.h"
#include "engine/listing/listing_writer.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

PHASE_SETTINGS_Type& PH() { return PHASE_SETTINGS; }
PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }

// What holds each refined parameter number 1 .. nref, by the first slot
// that has it in the order the slots are looked at: a pattern or phase slot
// of any pattern (0); else the first atom that has it (by phase, then atom),
// which counts it for the atom's phase (the phase's number); else a
// propagation vector's component or a magnetic domain's population (0); -1
// for a number nothing holds. Every slot is looked at once (with 149
// parameters, the slots looked at for each number in turn were some half a
// million look-ups).
std::vector<int32_t> Holders(int32_t nref) {
  std::vector<int32_t> held(static_cast<size_t>(nref) + 1, -1);
  const auto mark = [&](int64_t n, int32_t ph = 0) {
    if (n >= 1 && n <= nref && held[static_cast<size_t>(n)] < 0) held[static_cast<size_t>(n)] = ph;
  };
  const int32_t npatt = RUN_ARRAYS.NPATT, nph = RUN_ARRAYS.Nph;
  for (int32_t p = 1; p <= npatt; ++p) {
    for (int32_t s = 1; s <= Max_Pattern_Slots; ++s) mark(PATTERN_SETTINGS.PATTERN_PAR_NUM(s, p));
    for (int32_t ph = 1; ph <= nph; ++ph)
      for (int32_t s = 1; s <= Max_Phase_Slots; ++s) mark(PP().PHASE_PAR_NUM(ph, s, p));
  }
  int32_t off = 0;
  for (int32_t ph = 1; ph <= nph; ++ph) {
    for (int32_t g = off + 1; g <= off + PH().Nat(ph); ++g)
      for (int32_t s = 1; s <= Max_Atom_Slots; ++s) mark(ATOM_ARRAYS.ATOM_NUM(g, s), ph);
    off += PH().Nat(ph);
  }
  for (int32_t ph = 1; ph <= nph; ++ph)
    for (int32_t k = 1; k <= std::min(PH().Nvk(ph), 24); ++k)
      for (int32_t c = 1; c <= 3; ++c) mark(PH().PVK_PARNUM(c, k, ph));
  // the populations' numbers are held as reals: n is one that equals n
  const auto mark_real = [&](float v) {
    if (v >= 1.0f && v <= static_cast<float>(nref) && v == std::floor(v)) mark(static_cast<int64_t>(v));
  };
  for (int32_t ph = 1; ph <= nph; ++ph) {
    const int32_t set = PH().Mag_Domain_Set(ph);
    if (set < 1 || set > 3) continue;
    for (int32_t d = 1; d <= std::min(PH().MD_N_Domains(set), 24); ++d) {
      mark_real(PH().Pop_MagD_ParNum(d, set));
      mark_real(PH().Pop_Chir_MagD_ParNum(d, set));
    }
  }
  return held;
}

void Check_Holes() {
  for (int32_t ph = 1; ph <= Phase_Dim::hi; ++ph) WRITE_OUT_MOD.REFINED_ATOM_PARAMS(ph) = 0;
  const std::vector<int32_t> held = Holders(RUN_ARRAYS.N_Refined);
  bool missing = false;
  for (int32_t n = 1; n <= RUN_ARRAYS.N_Refined; ++n) {
    const int32_t ph = held[static_cast<size_t>(n)];
    if (ph >= 1) ++WRITE_OUT_MOD.REFINED_ATOM_PARAMS(ph);
    if (ph >= 0) continue;
    missing = true;
    WRITE_MESSAGE_VALUES(" => Hole in the matrix!, missing element:", n, 0.0f, 1);
    rt::write(Listing_Unit, "(A,I3,A)", " => Hole in the matrix!, element ", n, "in the Normal matrix is missing");
  }
  if (missing) STOP_MESSAGE(" Hole(s) in the Normal Matrix ", 1);
  // the integrated-intensity chi-square counts N - P with these
  for (int32_t ph = 1; ph <= 16; ++ph)
    INTEGRATED_STATISTICS.Refined_Params[static_cast<size_t>(ph - 1)] = WRITE_OUT_MOD.REFINED_ATOM_PARAMS(ph);
}

void Fix_Zero_Counts() {
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) {
    if (JOB_NAMES.INT_PATTERN(p)) continue;
    for (int32_t i = 1; i <= PATTERN_SETTINGS.NPTS(p); ++i) {
      if (POINT_ARRAYS.VAR(i, p) > 1.0e-6f) continue;
      rt::write(Listing_Unit, "(A,I7,A,F14.4,A)", " => Zero counts at step no.", i, " at 2theta/TOF/E(KeV): ",
                POINT_ARRAYS.TXV(i, p), "  Intensity fixed to 1.0 and variance to 1E6");
      POINT_ARRAYS.Y(i, p) = 1.0f;
      POINT_ARRAYS.VAR(i, p) = 1.0e6f;
    }
  }
}

// Starting scales far from the data (a ratio of observed to calculated sums
// off by more than 50 %) are corrected before the first cycle: the refined
// scale factors of the phase, or, when the scale is fixed, the refined moment
// components of its magnetic atoms (by the square root).
void Correct_Integrated_Scales(int32_t p) {
  std::array<float, 16> ratio{};
  SIMUL_FLIPPING_RATIOS(p, ratio);
  int32_t off = 0;
  for (int32_t ph = 1; ph <= std::min(RUN_ARRAYS.Nph, 16); off += PH().Nat(ph), ++ph) {
    const float f = ratio[static_cast<size_t>(ph - 1)];
    if (PP().Irf(ph, p) != 4 || !(100.0f * std::fabs(f - 1.0f) > 50.0f)) continue;
    const int32_t jbt = PH().Jbt(ph);
    if (PP().PHASE_PAR_NUM(ph, 1, p) != 0 || RUN_ARRAYS.N_Refined == 0) {
      if (std::abs(jbt) == 1) continue;
      for (int32_t code = 1; code <= 24; ++code) {
        const int32_t slot = SCALE_SLOT_TABLE[static_cast<size_t>(code)];
        if (PP().PHASE_PAR_NUM(ph, slot, p) != 0) PP().PHASE_PAR(ph, slot, p) *= f;
      }
      continue;
    }
    // moment slots: Rx Ry Rz Ix Iy Iz (6..11), or Rm (6) and Im (9)
    std::vector<int32_t> slots;
    if (jbt == 1 || jbt == 10) slots = {6, 7, 8, 9, 10, 11};
    else if (jbt == -1 || jbt == -10) slots = {6, 9};
    for (int32_t a = off + 1; a <= off + PH().Nat(ph); ++a) {
      if (ATOM_ARRAYS.Mag(a) != 1 && ATOM_ARRAYS.Mag(a) != 3) continue;
      for (int32_t slot : slots)
        if (ATOM_ARRAYS.ATOM_NUM(a, slot) != 0) ATOM_ARRAYS.ATOM_PAR(a, slot) *= std::sqrt(f);
    }
  }
}

// A data reduction by Ste whose step is wider than the peaks: each point left
// is the average over more than a peak's width, so the peaks in the reduced
// data have the shape of that average and no longer the profile's, and the
// values fitted to them (with the reduced range and step) would be written
// back as the job's result. (A step of 10 degrees over peaks 0.1 degrees
// wide refined to Rwp 36 %, and the next run from its values started at
// Rwp 594,000 %.) The width is the average FWHM of the reflections of the
// pattern's profile phases, the average the refinement's analysis sets
// against the step.
void Check_Reduced_Step() {
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  const REFLECTION_ARRAYS_Type& r = REFLECTION_ARRAYS;
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) {
    const int32_t npts = s.NPTS(p);
    if (s.Ste(p) <= 1 || npts < 2 || std::abs(s.Job(p)) >= 2) continue;
    double sum = 0.0;
    int32_t count = 0, row = 0;
    for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph) {
      const int32_t n = PP().NREF_PHASE(ph, p);
      if (PP().Phase_Contribution(ph, p) != 0 && std::abs(PP().Irf(ph, p)) != 4)
        for (int32_t i = row + 1; i <= row + n; ++i, ++count) sum += r.REFS(i, 1, p);
      row += n;
    }
    if (count == 0) continue;
    const double fwhm = sum / count;
    const double step = s.CONSTANT_STEP(p) == 1
                            ? static_cast<double>(s.Step(p))
                            : (static_cast<double>(POINT_ARRAYS.TXV(npts, p)) - POINT_ARRAYS.TXV(1, p)) / (npts - 1);
    if (!(step > fwhm)) continue;
    const auto value = [](double v) { return rt::trim(rt::adjustl(rt::write_string("(F12.4)", static_cast<float>(v)))); };
    STOP_MESSAGE("The reduction of pattern " + std::to_string(p) + " by Ste " + std::to_string(s.Ste(p)) +
                     " (the job line of " + rt::trim(JOB_NAMES.CODFIL) + ".pcr) leaves a step of " + value(step) +
                     ", wider than the average FWHM " + value(fwhm) +
                     " of its peaks: each point averages over more than a peak, and no profile can be fitted to them",
                 1);
  }
}

void Check_Points_And_Reflections() {
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) {
    int32_t rows = 0;
    bool integrated = false, domains = false;
    for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph) {
      if (std::abs(PH().Jbt(ph)) == 2 && PP().Irf(ph, p) != 2) PP().Irf(ph, p) = 2;
      // the reflections and the integrated-intensity observations share the rows
      rows += PP().NREF_PHASE(ph, p) + PH().NREF_SX(ph, p);
      integrated = integrated || PP().Irf(ph, p) == 4;
      domains = domains || PH().N_Domains(ph) != 0;
    }
    if (PATTERN_SETTINGS.NPTS(p) >= RUN_ARRAYS.MaxPOINT - rows)
      STOP_MESSAGE(" Too many reflections or too many points! ", 1);
    if (integrated && RUN_ARRAYS.NPATT == 1 && PATTERN_SETTINGS.Cry != 4 && !domains &&
        !RUN_ARRAYS.Domains_Present && PATTERN_SETTINGS.Uni(p) != 10)
      Correct_Integrated_Scales(p);
  }
}

}  // namespace

bool Any_Pattern_Calculation() {
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p)
    if (std::abs(PATTERN_SETTINGS.Job(p)) >= 2) return true;
  return false;
}

void Write_Parameter_Names() {
  const int32_t nref = RUN_ARRAYS.N_Refined;
  if (nref < 1) return;
  auto& R = REFINED_PARAMETER_ARRAYS;
  PARAM_NAME(nref);
  if (PATTERN_SETTINGS.Cry != 0)
    // Search and single-crystal jobs have one phase: names lose their "_ph1"
    // ending (and whatever follows its last occurrence), short ones are
    // right-adjusted within their first 8 characters.
    for (int32_t n = 1; n <= nref; ++n) {
      std::string name = rt::fit(R.NAMPAR(n), Param_Name_Length);
      const size_t at = name.rfind("_ph1");
      if (at == std::string::npos) continue;
      name = rt::fit(name.substr(0, at), Param_Name_Length);
      R.NAMPAR(n) = rt::adjustr(name.substr(0, 8)) + name.substr(8);
    }
  rt::write(Listing_Unit, "(/,5X,A)", std::string(62, '-'));
  rt::write(Listing_Unit, "(5X,A)", std::string(" SYMBOLIC NAMES AND INITIAL VALUES OF PARAMETERS TO BE VARIED:"));
  rt::write(Listing_Unit, "(5X,A,/)", std::string(62, '-'));
  // Cell parameters start from the direct cell of each phase in each pattern;
  // hexagonal Laue classes refine a and c only.
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p)
    for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph) {
      const int32_t laue = PH().Laue(ph);
      const bool hexagonal = laue >= 8 && laue <= 12;
      for (int32_t k = 1; k <= 6; ++k) {
        if (hexagonal && k != 1 && k != 3) continue;
        const int32_t n = PP().PHASE_PAR_NUM(ph, 5 + k, p);
        if (n >= 1 && n <= nref) R.VALX(n) = PP().CELL_PAR(ph, k, p);
      }
    }
  for (int32_t n = 1; n <= nref; ++n)
    rt::write(Listing_Unit, "(5X,A,I4,A,A,G18.8)", " ->  Parameter number ", n, "   -> Symbolic Name: ",
              rt::adjustr(rt::fit(R.NAMPAR(n), Param_Name_Length)), R.VALX(n));
}

void End_Of_Preliminary_Calculations() {
  rt::write(Listing_Unit, "(A)", std::string("  "));
  WRITE_MESSAGE(" => End of preliminary calculations !");
}

void Final_Checks() {
  const int32_t cry = std::abs(PATTERN_SETTINGS.Cry);
  if (cry < 2) {
    if (RUN_ARRAYS.N_Refined >= 1) Check_Holes();
    if (PATTERN_SETTINGS.Cry == 0) Fix_Zero_Counts();
  }
  Check_Points_And_Reflections();
  Check_Reduced_Step();
  if (PATTERN_SETTINGS.Sym == 1 && rt::is_open(3)) rt::close(3);
  zorl::Remove_Chemical_Table();
  zorl::Remove_Anomalous_Table();
  zorl::Remove_Magnetic_Form_Tables();
  zorl::Remove_Xray_Form_Table();
  rt::write(Listing_Unit, "(A)", std::string(" "));
}

void SET_CALC_MODES() {
  rt::write(Listing_Unit, "(A)", std::string(" "));
  auto& mode = PATTERN_SETTINGS.CALC_MODE;
  for (int32_t p = 1; p <= Pattern_Dim::hi; ++p) mode(p) = 0;
  auto& cls = PROFILE_LOOP_STATE.PHASE_CALC_CLASS;
  for (int32_t i = 1; i <= Phase_Dim::hi; ++i) cls(i) = 0;
  const bool on = PATTERN_SETTINGS.Opt == 1;
  if (!on) {
    rt::write(Listing_Unit, "(A)", std::string(" => No optimization for routine tasks"));
    return;
  }
  // The rule itself lives with the profile code that reads the modes.
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) mode(p) = Calc_Mode_Of_Pattern(p);
  rt::write(Listing_Unit, "(A)", std::string(" => Optimizations for routine tasks applied:"));
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p)
    rt::write(Listing_Unit, "(A,I3,2X,A)", " => Calculation mode for patter#: ", p, rt::fit(Calc_Mode_Name(mode(p)), 15));
  rt::write(Listing_Unit, "(A)", std::string(" "));
}

}  // namespace brovenix
