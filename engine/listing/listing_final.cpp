// The end of WRITE_OUT: the symbolic names of the refined parameters, the end
// of the preliminary calculations, the final checks (holes in the normal
// matrix, zero counts, room for points and reflections) and the calculation
// mode of every pattern.
#include <cmath>
#include <string>

#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "engine/listing/listing_writer.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

auto& PH = PHASE_SETTINGS;
auto& PP = PHASE_PATTERN_PARAMETERS;

// The 15-character names of the calculation modes 0 .. 18.
constexpr const char* Calc_Mode_Names[19] = {
    "CM_GENERAL     ", "CM_NEUTRONS_N  ", "CM_NEUTRONS_NM ", "CM_NEUTRONS_MIC", "CM_NEUTRONS_RB ",
    "CM_XRAYS       ", "CM_XRAYS_MIC   ", "CM_XRAYS_RB    ", "CM_PROFILEMATCH", "CM_GENERAL     ",
    "CM_PSEUDO_VOIGT", "PV_NEUTRONS_N  ", "PV_NEUTRONS_NM ", "PV_NEUTRONS_MIC", "PV_NEUTRONS_RB ",
    "PV_XRAYS       ", "PV_XRAYS_MIC   ", "PV_XRAYS_RB    ", "PV_PROFILEMATCH"};

// Class of phase i in pattern p for the calculation modes (0 .. 7).
int32_t Phase_Calc_Class(int32_t p, int32_t i) {
  const int32_t J = PP.Jtyp(i, p), npr = PP.Npr(i, p), jbt = PH.Jbt(i);
  const bool plain = PH.Str(i) == 0 && PH.Size_Model(i) == 0 && PH.Strain_Model(i) == 0 &&
                     (npr == 5 || (npr == 7 && PATTERN_SETTINGS.Uni(p) == 0) || npr == 12);
  // J with bit 1 cleared: 0 for J = 0 or 2, 1 for J = 1 or 3; negative J keeps its sign.
  const int32_t kind = J & ~2;
  if (jbt == 4) {
    if (kind == 0) return 7;
    if ((std::abs(J) & ~2) == 1) return 4;
    return 0;
  }
  if (jbt == 0 || std::abs(jbt) == 2 || std::abs(jbt) == 3) {
    if (kind == 0) return plain ? 5 : 6;
    if (kind == 1) return plain ? 1 : 3;
    return 0;
  }
  if (std::abs(jbt) == 1) return 2;
  return 0;
}

// True when parameter number n is held by some refinement slot; a hit among
// atom slots counts for the atom's phase.
bool Parameter_Is_Used(int32_t n) {
  const int32_t npatt = RUN_ARRAYS.NPATT, nph = RUN_ARRAYS.Nph;
  for (int32_t p = 1; p <= npatt; ++p) {
    for (int32_t s = 1; s <= Max_Pattern_Slots; ++s)
      if (PATTERN_SETTINGS.PATTERN_PAR_NUM(s, p) == n) return true;
    for (int32_t ph = 1; ph <= nph; ++ph)
      for (int32_t s = 1; s <= Max_Phase_Slots; ++s)
        if (PP.PHASE_PAR_NUM(ph, s, p) == n) return true;
  }
  int32_t off = 0;
  for (int32_t ph = 1; ph <= nph; ++ph) {
    for (int32_t g = off + 1; g <= off + PH.Nat(ph); ++g)
      for (int32_t s = 1; s <= Max_Atom_Slots; ++s)
        if (ATOM_ARRAYS.ATOM_NUM(g, s) == n) {
          ++WRITE_OUT_MOD.REFINED_ATOM_PARAMS(ph);
          return true;
        }
    off += PH.Nat(ph);
  }
  for (int32_t ph = 1; ph <= nph; ++ph)
    for (int32_t k = 1; k <= std::min(PH.Nvk(ph), 24); ++k)
      for (int32_t c = 1; c <= 3; ++c)
        if (PH.PVK_PARNUM(c, k, ph) == n) return true;
  for (int32_t ph = 1; ph <= nph; ++ph) {
    const int32_t set = PH.Mag_Domain_Set(ph);
    if (set < 1 || set > 3) continue;
    for (int32_t d = 1; d <= std::min(PH.MD_N_Domains(set), 24); ++d)
      if (PH.Pop_MagD_ParNum(d, set) == static_cast<float>(n) ||
          PH.Pop_Chir_MagD_ParNum(d, set) == static_cast<float>(n))
        return true;
  }
  return false;
}

void Check_Holes() {
  for (int32_t ph = 1; ph <= Phase_Dim::hi; ++ph) WRITE_OUT_MOD.REFINED_ATOM_PARAMS(ph) = 0;
  bool missing = false;
  for (int32_t n = 1; n <= RUN_ARRAYS.N_Refined; ++n) {
    if (Parameter_Is_Used(n)) continue;
    missing = true;
    WRITE_MESSAGE_VALUES(" => Hole in the matrix!, missing element:", n, 0.0f, 1);
    rt::write(Listing_Unit, "(A,I3,A)", " => Hole in the matrix!, element ", n, "in the Normal matrix is missing");
  }
  if (missing) STOP_MESSAGE(" Hole(s) in the Normal Matrix ", 1);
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

void Check_Points_And_Reflections() {
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) {
    int32_t rows = 0;
    bool integrated = false;
    for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph) {
      if (std::abs(PH.Jbt(ph)) == 2 && PP.Irf(ph, p) != 2) PP.Irf(ph, p) = 2;
      rows += PP.NREF_PHASE(ph, p);
      integrated = integrated || PP.Irf(ph, p) == 4;
    }
    // Integrated-intensity observations come with their reflections; their
    // reader is not part of this build, so such a pattern stops below.
    if (PATTERN_SETTINGS.NPTS(p) >= RUN_ARRAYS.MaxPOINT - rows)
      STOP_MESSAGE(" Too many reflections or too many points! ", 1);
    if (integrated && RUN_ARRAYS.NPATT == 1 && PATTERN_SETTINGS.Cry != 4 && !RUN_ARRAYS.Domains_Present &&
        PATTERN_SETTINGS.Uni(p) != 10)
      Stop_Step_Not_Available("Scaling integrated intensities by a trial calculation (SIMUL_FLIPPING_RATIOS)");
  }
}

}  // namespace

bool Any_Pattern_Calculation() {
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p)
    if (std::abs(PATTERN_SETTINGS.Job(p)) >= 2) return true;
  return false;
}

void Write_Parameter_Names() {
  if (RUN_ARRAYS.N_Refined < 1) return;
  // The names of the refined parameters come from the parameter-name
  // builders of the input module, which this build does not have yet.
  Stop_Step_Not_Available("Naming the refined parameters (PARAM_NAME)");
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
  auto& cls = WRITE_OUT_MOD.PHASE_CALC_MODE;
  for (int32_t i = 1; i <= Phase_Dim::hi; ++i) cls(i) = 0;
  const bool on = PATTERN_SETTINGS.Opt == 1;
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT && on; ++p) {
    bool other_than_7 = false;
    for (int32_t i = 1; i <= RUN_ARRAYS.Nph; ++i)
      if (PP.Phase_Contribution(i, p) != 0 && PP.Npr(i, p) != 7) other_than_7 = true;
    const int32_t base = (RUN_ARRAYS.Nph < 1 || !other_than_7) ? 10 : 0;
    // Only the phases that contribute to the pattern decide its increment; a
    // pattern with no contributing phase gets none.
    bool any = false, all1 = true, all5 = true;
    for (int32_t i = 1; i <= RUN_ARRAYS.Nph; ++i) {
      if (PP.Phase_Contribution(i, p) == 0) continue;
      cls(i) = Phase_Calc_Class(p, i);
      any = true;
      all1 = all1 && cls(i) == 1;
      all5 = all5 && cls(i) == 5;
    }
    mode(p) = base + (any && all1 ? 1 : any && all5 ? 5 : 0);
  }
  if (on) {
    rt::write(Listing_Unit, "(A)", std::string(" => Optimizations for routine tasks applied:"));
    for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p)
      rt::write(Listing_Unit, "(A,I3,2X,A)", " => Calculation mode for patter#: ", p,
                std::string(Calc_Mode_Names[mode(p)]));
    rt::write(Listing_Unit, "(A)", std::string(" "));
  } else {
    rt::write(Listing_Unit, "(A)", std::string(" => No optimization for routine tasks"));
  }
}

}  // namespace brovenix
