// The last step of a phase in WRITE_OUT: for every pattern to which the phase
// contributes, the working profile values, the phase's reflections (generated
// or read), the plot range, the scattering species, the reflection list and
// the multiplicity folded into the Lorentz factor.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/input/laue_data.h"
#include "engine/input/reflection_generation.h"
#include "engine/listing/listing_writer.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "engine/structure_factors/superspace_structure_factor.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_mode.h"
#include "engine/structure_factors/flipping_ratio.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix {
namespace {

// Slots of the phase parameters of a pattern read here.
constexpr int32_t Slot_U = 3, Slot_X = 15, Slot_Y = 16, Slot_U2 = 43, Slot_C1 = 6;

// Copies the phase's values into the working arrays of WRITE_OUT_MOD. WORK_UVW, WORK_X and WORK_Y
// are held per pattern and WORK_G is shared by all patterns, so each call overwrites what the
// previous phase left there.
void Load_Working_Profile_Values(int32_t ph, int32_t p) {
  WRITE_OUT_MOD_Type& w = WRITE_OUT_MOD;
  const auto par = [&](int32_t slot) { return PHASE_PATTERN_PARAMETERS.PHASE_PAR(ph, slot, p); };
  // With UVW_LAMBDA2_ON the second column comes from slots 43 to 45. Otherwise it repeats slots 3
  // to 5, so both columns are always filled.
  const int32_t second = PATTERN_SETTINGS.UVW_LAMBDA2_ON(p) ? Slot_U2 : Slot_U;
  for (int32_t k = 0; k < 3; ++k) {
    w.WORK_UVW(k + 1, 1, p) = par(Slot_U + k);
    w.WORK_UVW(k + 1, 2, p) = par(second + k);
  }
  // For any other Npr, WORK_X and WORK_Y keep what an earlier phase of the same pattern stored.
  if (PHASE_PATTERN_PARAMETERS.Npr(ph, p) == 7) {
    w.WORK_X(p) = par(Slot_X);
    w.WORK_Y(p) = par(Slot_Y);
  }
  // Only the diagonal and the upper triangle are written.
  w.WORK_G(1, 1) = par(Slot_C1);
  w.WORK_G(2, 2) = par(Slot_C1 + 1);
  w.WORK_G(3, 3) = par(Slot_C1 + 2);
  // The off-diagonal slots do not follow row order: 9 goes to (2,3), 10 to (1,3) and 11 to (1,2).
  w.WORK_G(2, 3) = par(Slot_C1 + 3);
  w.WORK_G(1, 3) = par(Slot_C1 + 4);
  w.WORK_G(1, 2) = par(Slot_C1 + 5);
}

void Progress(const char* what, const char* phase_text, int32_t p, int32_t ph) {
  WRITE_MESSAGE_VALUES(what, p, 0.0f, 1);
  WRITE_MESSAGE_VALUES(phase_text, ph, 0.0f, 1);
}

// Chooses the source of the reflections from Cry first and then from Irf. The sign matters only at
// 1: Irf -1 generates like 0, while Irf 1 reads a list. For 2, 3 and 4 both signs act alike.
void Obtain_Reflections(int32_t ph, int32_t p) {
  const bool flagged = PATTERN_SETTINGS.Pattern_Flag(p) == 1;
  const int32_t irf = PHASE_PATTERN_PARAMETERS.Irf(ph, p);
  const int32_t max_rows = RUN_ARRAYS.MaxREFLX;
  const bool superspace = PHASE_SETTINGS.SUPERSPACE_PHASE(ph);
  // Tested before Irf, so with Cry 4 the Irf value is neither used nor checked, and Pattern_Flag
  // does not hold the generation back.
  if (PATTERN_SETTINGS.Cry == 4) {
    GEN_REFL_XTAL(p, max_rows, ph);
  } else if (irf == 0 || irf == -1) {
    // A pattern whose flag is not 1 gets no new reflections here; the caller still goes on to list
    // and scale the rows its counts describe.
    if (!flagged) return;
    Progress(" Generating reflections for pattern: ", "                       Phase number: ", p, ph);
    if (superspace) GEN_SSG_REFLECTIONS(p, max_rows, ph, false);
    else GEN_HKL_LAUE(p, max_rows, ph);
  } else if (std::abs(irf) == 2 || std::abs(irf) == 3 || irf == 1) {
    if (!flagged) return;
    Progress(" Reading reflections for pattern: ", "                    Phase number: ", p, ph);
    // Irf 1 is a plain h k l list, read as such also for a superspace phase.
    if (superspace && irf != 1) GEN_SSG_REFLECTIONS(p, max_rows, ph, true);
    else GEN_REFL_POWDER(p, max_rows, ph);
  } else if (std::abs(irf) == 4) {
    // Irf 4 and -4 read their data whatever Pattern_Flag says, unlike the generated and the other
    // read cases.
    if (PATTERN_SETTINGS.Uni(p) == 10) READ_LAUE_DATA(p, ph);
    else READ_INTEGRATED(p, ph);
  } else {
    STOP_MESSAGE(" Illegal IRF value ", 1);
  }
}

// A superspace phase whose rows point into its superspace list; read from a
// plain h k l list (Irf 1) its rows are listed as those of any phase.
bool Superspace_Rows(int32_t ph) {
  return PHASE_SETTINGS.SUPERSPACE_PHASE(ph) && PHASE_SETTINGS.SSG_INDEXED(ph);
}

}  // namespace

// Fits the stored plot limits of a pattern into its measured range, after pulling the ends of that
// range out of a region that covers them. With Thmin 5 and a first region from 0 to 10 the range
// starts at 10; with Thmax 120 and a last region from 110 to 130 it ends at 110.
void Narrow_Plot_Range(int32_t p) {
  PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  float a = s.Thmin(p), b = s.Thmax(p);
  const int32_t nex = s.Nex(p);
  if (nex >= 1) {
    if (a < s.HighT(1, p) && a >= s.LowT(1, p)) a = s.HighT(1, p);
    // Only the first region is tried against the lower end and the last against the upper end, so
    // the regions are taken to be in ascending order. The index never goes beyond 30.
    const int32_t last = std::min(nex, 30);
    if (b > s.LowT(last, p) && b <= s.HighT(last, p)) b = s.LowT(last, p);
  }
  // These are references, so the assignments below change the pattern settings themselves.
  float& lo = s.PLOT_MIN(p);
  float& hi = s.PLOT_MAX(p);
  // A width under one percent of Thmax, including zero or a reversed pair, counts as no range
  // given. For Thmax 120 anything narrower than 1.2 is replaced by the full range.
  if (hi - lo < 0.01f * s.Thmax(p)) {
    lo = a;
    hi = b;
  }
  // A limit at or below zero also counts as not given: with a range starting at -5, a lower limit
  // of -2 becomes -5.
  if (lo <= 0.0f || lo < a) lo = a;
  if (hi <= 0.0f || hi > b) hi = b;
}

// Returns the column index for the anomalous scattering values. It is worked out from the phase's
// wavelength only for Irf 4 or -4 with Jtyp 0, 2 or 4 of either sign; otherwise the index stored
// for the pattern is used.
int32_t Anomalous_Wave_Index(int32_t ph, int32_t p) {
  const int32_t j = std::abs(PHASE_PATTERN_PARAMETERS.Jtyp(ph, p));
  if ((j == 0 || j == 2 || j == 4) && std::abs(PHASE_PATTERN_PARAMETERS.Irf(ph, p)) == 4) {
    // K-alpha1 of Cr, Fe, Cu, Mo and Ag, with 0.1 of slack on the phase's wavelength
    const float x = PHASE_SETTINGS.Phase_Lambda(ph, p) + 0.1f;
    // The thresholds must stay in descending order, since the first one passed wins. A wavelength
    // of 1.5406 becomes 1.6406, which fails the first two tests and gives 3; 0.7093 becomes 0.8093
    // and gives 4.
    if (x > 2.28962f) return 1;
    if (x > 1.93597f) return 2;
    if (x > 1.54051f) return 3;
    if (x > 0.70926f) return 4;
    if (x > 0.556363f) return 5;
    return 6;
  }
  return WRITE_OUT_MOD.ANOM_WAVE_INDEX(p);
}

// Sets the row format and the heading together in WRITE_OUT_MOD. The branches are tested in the
// same order as in Write_Reflection_List, superspace before Nvk, and each format must match the
// number, order and type of the values written there.
void Choose_Reflection_Layout(int32_t ph, int32_t p) {
  const bool tch = PHASE_PATTERN_PARAMETERS.Npr(ph, p) == 7;
  WRITE_OUT_MOD_Type& w = WRITE_OUT_MOD;
  if (Superspace_Rows(ph)) {
    const int32_t d = SSG_Index_Count(ph);
    // The bound protects the lookup in extra and matches the widest row that can be written, H(1)
    // to H(6).
    if (d < 1 || d > 3) {
      STOP_MESSAGE(" => The superspace reflections of phase " + std::to_string(ph) +
                       " need 1 to 3 additional indices to be listed",
                   1);
      return;
    }
    static const char* const extra[3] = {"   M", "   M   N", "   M   N   P"};
    // The index count goes straight into the format: two additional indices give 5I4.
    const std::string n = std::to_string(3 + d);
    w.REFLECTION_FORMAT = tch ? "(1X,2I4,3X," + n + "I4,I6,2F12.3,F14.4,3F8.3)" : "(1X,2I4,3X," + n + "I4,I6,2F12.3,4F14.4)";
    w.REFLECTION_HEAD =
        tch ? std::string("  No.  Code    H   K   L") + extra[d - 1] +
                  "    Mult     Hw     2theta/TOF       L-factor    HwL     HwG     ETA"
            : std::string(" No.  Code     H   K   L") + extra[d - 1] +
                  "   Mult      Hw     2theta/TOF      L-factor     d-spacing     TOF_alpha      TOF_Beta";
  } else if (PHASE_SETTINGS.Nvk(ph) > 0) {
    w.REFLECTION_FORMAT = tch ? "(1X,2I4,3X,3I4,I5,I6,2F12.3,F14.4,3F8.3)" : "(1X,2I4,3X,3I4,I6,I5,2F12.3,4F14.4)";
    w.REFLECTION_HEAD =
        tch ? " No.  Code    H   K   L  IVK    Mult     Hw     2theta/TOF       L-factor       HwL       HwG     ETA "
            : " No.  Code    H   K   L  IVK    Mult      Hw      2theta/TOF       L-factor    d-spacing      "
              "TOF_alpha      TOF_Beta";
  } else {
    w.REFLECTION_FORMAT = tch ? "(1X,2I4,3X,3I4,I6,2F12.3,F14.4,3F8.3)" : "(1X,2I4,3X,3I4,I6,6F12.4)";
    w.REFLECTION_HEAD =
        tch ? " No.  Code     H   K   L   Mult      Hw    2theta/TOF       L-factor    HWL     HWG     ETA"
            : " No.  Code    H   K   L   Mult       Hw     2theta/TOF       L-factor    d-spacing      TOF_alpha      "
              "TOF_Beta";
  }
  w.REFLECTION_FORMAT = rt::fit(w.REFLECTION_FORMAT, 80);
  w.REFLECTION_HEAD = rt::fit(w.REFLECTION_HEAD, 256);
}

// Lists rows first to last of a pattern; an empty range writes no rows. Column 3 is printed under
// the L-factor heading, so this has to run before the caller multiplies that column by the
// multiplicity.
void Write_Reflection_List(int32_t ph, int32_t p, int32_t first, int32_t last) {
  Choose_Reflection_Layout(ph, p);
  const WRITE_OUT_MOD_Type& w = WRITE_OUT_MOD;
  const REFLECTION_ARRAYS_Type& r = REFLECTION_ARRAYS;
  const std::string head = rt::trim(w.REFLECTION_HEAD);
  const std::string fmt = rt::trim(w.REFLECTION_FORMAT);
  const bool tch = PHASE_PATTERN_PARAMETERS.Npr(ph, p) == 7;
  const bool with_k = PHASE_SETTINGS.Nvk(ph) > 0;
  const bool superspace = Superspace_Rows(ph);
  const int32_t d = superspace ? SSG_Index_Count(ph) : 0;
  // Phase 1 starts at row 1, where the loop writes the heading itself. The loop goes by the row
  // number within the pattern (1, 61, 121), so a later phase usually starts between two headings
  // and needs its own.
  if (ph != 1) rt::write(Listing_Unit, "(/,A)", head);
  for (int32_t i = first; i <= last; ++i) {
    if ((i - 1) % 60 == 0) rt::write(Listing_Unit, "(/,A)", head);
    int32_t h = 0, k = 0, l = 0, code = 0, phase = 0;
    Unpack_Irefs(r.IREFS(i, p), h, k, l, code, phase);
    const auto v = [&](int32_t c) { return r.REFS(i, c, p); };
    if (superspace) {
      // The 3+d indices and the status code come from the phase's superspace list.
      const auto& list = Superspace_Phase_Store.Reflections[static_cast<size_t>(ph - 1)].Ref;
      // IHKL has two uses: here it is a 1-based position in the phase's superspace list, while for
      // rows with Nvk above 0 it is the number printed under IVK.
      const int32_t at = r.IHKL(i, p);
      // Checks the position before the entry is touched, and the index count before H(4) to H(6)
      // are read.
      if (at < 1 || at > static_cast<int32_t>(list.size()) || list[static_cast<size_t>(at - 1)].H.size(1) != 3 + d) {
        STOP_MESSAGE(" => Reflection " + std::to_string(i) + " is not in the superspace reflection list of phase " +
                         std::to_string(ph),
                     1);
        return;
      }
      const auto& e = list[static_cast<size_t>(at - 1)];
      // The number of arguments is fixed at compile time, so each index count needs its own call;
      // all of them share the trailing values.
      const auto put = [&](int32_t c, auto... rest) {
        const auto& H = e.H;
        if (d == 1) rt::write(Listing_Unit, fmt, i, c, H(1), H(2), H(3), H(4), rest...);
        else if (d == 2) rt::write(Listing_Unit, fmt, i, c, H(1), H(2), H(3), H(4), H(5), rest...);
        else rt::write(Listing_Unit, fmt, i, c, H(1), H(2), H(3), H(4), H(5), H(6), rest...);
      };
      // With Npr 7 the code column shows Mag_Kind of the list entry, otherwise the code unpacked
      // from IREFS.
      if (tch) put(e.Mag_Kind, r.MLT(i, p), v(1), v(2), v(3), r.HALFL(i, p), r.HALFG(i, p), r.GAM(i, p));
      else put(code, r.MLT(i, p), v(1), v(2), v(3), v(4), v(5), v(6));
    } else if (tch && with_k) {
      rt::write(Listing_Unit, fmt, i, code, h, k, l, r.IHKL(i, p), r.MLT(i, p), v(1), v(2), v(3), r.HALFL(i, p),
                r.HALFG(i, p), r.GAM(i, p));
    } else if (tch) {
      rt::write(Listing_Unit, fmt, i, code, h, k, l, r.MLT(i, p), v(1), v(2), v(3), r.HALFL(i, p), r.HALFG(i, p),
                r.GAM(i, p));
    } else if (with_k) {
      rt::write(Listing_Unit, fmt, i, code, h, k, l, r.IHKL(i, p), r.MLT(i, p), v(1), v(2), v(3), v(4), v(5), v(6));
    } else {
      rt::write(Listing_Unit, fmt, i, code, h, k, l, r.MLT(i, p), v(1), v(2), v(3), v(4), v(5), v(6));
    }
  }
}

// Handles one phase over all patterns. The steps depend on their order: reflections are obtained
// before their counts are summed, and listed before their Lorentz factor is scaled.
void Write_Phase_Reflections(int32_t ph) {
  const PHASE_SETTINGS_Type& phs = PHASE_SETTINGS;
  PHASE_PATTERN_PARAMETERS_Type& P = PHASE_PATTERN_PARAMETERS;
  const int32_t ajbt = std::abs(phs.Jbt(ph));
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) {
    if (P.Phase_Contribution(ph, p) == 0) continue;
    // No structure factor of a modulated-structure phase is computed by the
    // profile, single-crystal or search calculations: the run would end
    // normally with a pattern that lacks the phase's intensity.
    if (ajbt == 15)
      Stop_Step_Not_Available("Calculating the intensities of phase " + std::to_string(ph) +
                              ", a modulated-structure phase (Jbt 15 or -15): no structure factor of such a phase is "
                              "defined; describe it as a crystal-and-magnetic phase (Jbt 10 or -10)");
    Load_Working_Profile_Values(ph, p);
    Obtain_Reflections(ph, p);
    Narrow_Plot_Range(p);
    // True for Jbt 3 or -3 with or without atoms, and for Jbt 2 or -2 only without atoms. Such
    // phases skip the scattering species setup.
    const bool profile_matched = (ajbt == 2 || ajbt == 3) && !(ajbt == 2 && phs.Nat(ph) != 0);
    if (!profile_matched)
      SET_SCATT_SPECIES(p, ph, phs.Nat(ph), PATTERN_SETTINGS.Nsc_Abs(p), std::min(Anomalous_Wave_Index(ph, p), 5),
                        std::abs(P.Jtyp(ph, p)));
    for (int32_t i = 1; i <= phs.Nat(ph); ++i) {
      // Atoms of all phases share one array, so the phase's offset is added. The type is cut to
      // four characters and uppercased to compare with the four-letter names.
      const std::string code = rt::upper(rt::sub(rt::fit(ATOM_ARRAYS.Typ(WRITE_OUT_MOD.ATOM_OFFSET(ph) + i), 4), 1, 4));
      for (const char* kind : {"MPOL", "MULT", "DIPO", "QUAD", "HXAP", "DISP"})
        if (code == kind) Write_Initial_Magnetic_Form_Factor(Listing_Unit, p, WRITE_OUT_MOD.ATOM_OFFSET(ph) + i);
    }
    int32_t last = 0;
    // The phases' rows follow one another in phase order. With 120 and 80 reflections, phase 2
    // covers rows 121 to 200; if phase 2 had none, first would be 121 and last 120, and the loops
    // would do nothing.
    for (int32_t q = 1; q <= ph; ++q) last += P.NREF_PHASE(q, p);
    const int32_t first = ph == 1 ? 1 : last - P.NREF_PHASE(ph, p) + 1;
    // The older build lists no superspace reflections (they are still made);
    // a plain h k l list of a superspace phase is listed as any other.
    const bool listed = !(Run_Mode.BROVENIX32 && Superspace_Rows(ph));
    if (PATTERN_SETTINGS.Ls1(p) == 1 && listed) Write_Reflection_List(ph, p, first, last);
    REFLECTION_ARRAYS_Type& r = REFLECTION_ARRAYS;
    // Done even when the list is not written. The product replaces the factor in place, 2.5 with
    // multiplicity 8 becoming 20, so a second pass over the same rows would count the multiplicity
    // twice.
    for (int32_t i = first; i <= last; ++i) r.REFS(i, 3, p) *= static_cast<float>(r.MLT(i, p));
  }
}

// Calls the histogram at most once, however many patterns have Uni 10, the value that also selects
// READ_LAUE_DATA.
void Laue_Lambda_Statistics() {
  for (int32_t p = 1; p <= Max_Patterns; ++p)
    if (PATTERN_SETTINGS.Uni(p) == 10) {
      LAUE_LAMBDA_HISTOGRAM();
      return;
    }
}

}  // namespace brovenix
