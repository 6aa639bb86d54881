// The numerical time-of-flight resolution file TOF_irf_file.irf: one bank per
// requested pattern holding, for every listed reflection of a
// Thompson-Cox-Hastings kind, the widths, exponential coefficients and shift
// the refinement used, so that a later run can read it back as its
// resolution list (LIST_SIG_GAM_ALF_BET_SHIFT).
#include <cstdint>

#include "engine/output/output_driver.h"
#include "engine/run/job_files.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// Slot of a special reflection's own shift among its five parameters
// (D-HG^2, D-HL, Shift, Del_U/sig1, Del_Y/gam2), counted from its first.
constexpr int32_t Special_Shift_Offset = 2;

}  // namespace

void Open_Tof_Irf_File() {
  rt::open(Tof_Irf_Unit, rt::Open{.file = Beside_Control_File("TOF_irf_file.irf"), .status = rt::Status::Replace,
                                  .action = rt::Action::Write});
  rt::write(Tof_Irf_Unit, "(A)", "  Instrumental Resolution Parameters for TOF (numerical look-up table)");
  rt::write(Tof_Irf_Unit, "(A)", "! To be used with functions NPROF=9 in Brovenix (Res=5)");
}

void Write_Tof_Irf_Bank_Head(int32_t p, float zero) {
  const auto& s = PATTERN_SETTINGS;
  const int32_t u = Tof_Irf_Unit;
  auto& M = EXPUT_MOD;
  M.Tof_Irf_Points = 0;
  M.Tof_Irf_D_Last = 0.0f;
  rt::write(u, "(A,I2)", "! ----------------------------------------------------  Bank", p);
  rt::write(u, "(A)", "!  Type of profile function: back-to-back expon * pseudo-Voigt");
  rt::write(u, "(A)", "NPROF   9");
  rt::write(u, "(A)", "!       Tof-min(us)       step      Tof-max(us)");
  rt::write(u, "(A,3F14.5)", "TOFRG", s.Thmin(p), s.Step(p), s.Thmax(p));
  rt::write(u, "(A)", "!             Dtt1              Dtt2       Dtt_1overD         Zero");
  rt::write(u, "(A,4F16.5)", "D2TOF", s.EFFECTIVE_DTT(1, p), s.EFFECTIVE_DTT(2, p), s.EFFECTIVE_DTT(3, p), zero);
  rt::write(u, "(A)", "!     TOF-TWOTH of the bank");
  rt::write(u, "(A,F12.3)", "TWOTH", s.TOF_2THETA(p));
  rt::write(u, "(A,I2)",
            "!       d-spacing       Sigma^2         Gamma            Alpha           Beta            Shift    for "
            "pattern #",
            p);
  rt::write(u, "(A)", "LIST_SIG_GAM_ALF_BET_SHIFT    NPOINTS <- Put here the number of points by editing NPOINTS below");
}

void Write_Tof_Irf_Line(int32_t p, int32_t n, int32_t j, float position) {
  auto& M = EXPUT_MOD;
  const auto& s = PATTERN_SETTINGS;
  if (!M.TOF_IRF_Request(p) || s.Uni(p) != 1) return;
  const int32_t npr = PHASE_PATTERN_PARAMETERS.Npr(n, p);
  if (npr != 7 && npr != 9 && npr != 10 && npr != 13) return;
  const auto& R = REFLECTION_ARRAYS;
  const float d = R.REFS(j, 4, p);
  if (!(d - M.Tof_Irf_D_Last > 0.001f)) return;
  float shift = npr == 10 ? position - d * s.EFFECTIVE_DTT(1, p) : 0.0f;
  if (R.SPEC_REF(j, p) && R.ICOD(j, p) > 0)
    shift += PHASE_PATTERN_PARAMETERS.PHASE_PAR(n, R.ICOD(j, p) + Special_Shift_Offset, p);
  rt::write(Tof_Irf_Unit, "(6F16.5)", d, R.HALFG(j, p), R.HALFL(j, p), R.REFS(j, 5, p), R.REFS(j, 6, p), shift);
  M.Tof_Irf_D_Last = d;
  ++M.Tof_Irf_Points;
}

void Write_Tof_Irf_Bank_End() {
  rt::write(Tof_Irf_Unit, "(A,I6,A)", "NPOINTS", EXPUT_MOD.Tof_Irf_Points,
            "   <- Remove this line and put NPOINTS in the item LIST_SIG_GAM_ALF_BET");
  rt::write(Tof_Irf_Unit, "(A)", "END");
}

}  // namespace brovenix
