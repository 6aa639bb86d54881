// END_OF_CYCLE (see end_of_cycle.h): the frame with its fixed order, the
// phase headers, the atom parameters and the closing of the cycle. Blocks of
// model kinds the engine cannot refine yet (magnetic parameters, modes)
// stop the run with a message that says so instead of leaving those
// quantities unmoved.
#include "engine/refinement/end_of_cycle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "crystlib/math/zorl_angle_constants.h"
#include "engine/listing/listing_writer.h"
#include "engine/listing/pattern_statistics.h"
#include "engine/refinement/background_filter.h"
#include "engine/refinement/end_of_cycle_blocks.h"
#include "engine/refinement/end_of_cycle_magnetic.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/refinement/soft_restraints.h"
#include "engine/refinement/shift_limits.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

// Sigmas listed in units of the last digit are truncated toward zero; a
// value beyond the integer range is clamped so that the field shows
// asterisks instead of the conversion being undefined.
int32_t Truncated(float v) {
  // NaN must be caught here: std::clamp would let it through, and its conversion to an integer is
  // undefined.
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2.0e9f, 2.0e9f));
}

bool Phase_Kind_Has_Atoms(int32_t p) {
  const int32_t j = std::abs(PHASE_SETTINGS.Jbt(p));
  return j != 2 && j != 3;
}

// A |Jbt| of 10 is not covered by this test, so Update_Atoms and END_OF_CYCLE check for it
// separately.
bool Phase_Is_Magnetic(int32_t p) {
  const int32_t j = std::abs(PHASE_SETTINGS.Jbt(p));
  return j == 1 || j == 5 || PHASE_SETTINGS.MAGNETIC_ATOMS_FLAG(p);
}

bool Phase_Is_Rigid(int32_t p) { return std::abs(PHASE_SETTINGS.Jbt(p)) == 4; }

bool Any_Pattern_Refined() {
  for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k)
    if (PATTERN_SETTINGS.Pattern_Flag(k) != 0) return true;
  return false;
}

bool Contributes(int32_t p, int32_t k) {
  return PATTERN_SETTINGS.Pattern_Flag(k) != 0 && PHASE_PATTERN_PARAMETERS.Phase_Contribution(p, k) != 0;
}

// Atoms of all phases lie one after another, so atom n of phase p is at this offset plus n. With 3
// and 5 atoms in the first two phases, phase 3 starts after 8. Excluded phases count too, as their
// atoms keep their places.
int32_t Atoms_Before(int32_t p) {
  int32_t n = 0;
  for (int32_t q = 1; q < p; ++q) n += PHASE_SETTINGS.Nat(q);
  return n;
}

// Moments refined as modulus and two angles: Jbt negative; for Jbt -6 when
// some atom's slot 12 exceeds 1.
int32_t Spherical_Moments(int32_t p) {
  const int32_t jbt = PHASE_SETTINGS.Jbt(p);
  if (jbt == -6) {
    for (int32_t n = 1; n <= PHASE_SETTINGS.Nat(p); ++n)
      if (ATOM_ARRAYS.ATOM_PAR(Atoms_Before(p) + n, 12) > 1.0f) return 1;
    return 0;
  }
  return jbt < 0 ? 1 : 0;
}

// Writes headings only; the atom rows follow from Update_Atoms, so the column titles here have to
// match its formats and those of Rigid_Angle_Lines. The listing part depends on report, while
// everything after the early return belongs to the final cycle.
void Phase_Headers(int32_t p, bool report, bool final_flag) {
  const auto& ph = PHASE_SETTINGS;
  const std::string name = ph.PHASE_NAME(p);
  const std::string spg = rt::fit(ph.SPG_SYMBOL(p), 20);
  if (report) {
    rt::write_line(Listing_Unit, " " + std::string(87, '-'));
    rt::write(Listing_Unit, "(A,I2,A,A)", " => Phase ", p, " Name: ", rt::fit(name, 70));
    rt::write_line(Listing_Unit, " " + std::string(87, '-'));
    if (Phase_Kind_Has_Atoms(p)) {
      rt::write_line(Listing_Unit, " => New parameters, shifts, and standard deviations");
      rt::write_line(Listing_Unit, "");
      if (Phase_Is_Rigid(p)) {
        rt::write_line(Listing_Unit, std::string(" Atom        x1     dx1     sx1       y2     dy2     sy2       ") +
                                         "z3     dz3     sz3       b4     db4     sb4     o5     do5     so5");
        rt::write_line(Listing_Unit, "          Thet7     dP7     sT7     Phi8     dP8     sP8");
      } else {
        rt::write_line(Listing_Unit,
                       std::string(" Atom        x       dx      sx       y       dy      sy       ") +
                           "z       dz      sz       B       dB      sB" + "      occ.    docc.   socc.");
        rt::write_line(Listing_Unit, "");
      }
    }
  }
  if (!final_flag) return;
  rt::write_line(Summary_Unit, "");
  rt::write_line(Summary_Unit, std::string(78, '-'));
  rt::write(Summary_Unit, "(A,I2,1X,A,A)", " => Phase No. ", p, rt::fit(name, 40), spg);
  rt::write_line(Summary_Unit, std::string(78, '-'));
  rt::write_line(Summary_Unit, "");
  for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k) {
    if (!Contributes(p, k)) continue;
    const int32_t nref = std::abs(PHASE_PATTERN_PARAMETERS.Irf(p, k)) == 4 ? ph.NREF_SX(p, k)
                                                                          : PHASE_PATTERN_PARAMETERS.NREF_PHASE(p, k);
    // Lambda1 and Lambda2 count as two separate values when they differ by more than 1e-6, and the
    // reflection count is then marked with "/2".
    const bool two = std::fabs(PATTERN_SETTINGS.Lambda1(k) - PATTERN_SETTINGS.Lambda2(k)) > 1.0e-6f;
    rt::write(Summary_Unit, "(A,I3,A,I6,A)", " =>  No. of reflections for pattern#: ", k, ":", nref, two ? "/2" : "  ");
    rt::write_line(Summary_Unit, "");
  }
  // The option alone is not enough: the unit must also be open before anything is written to it.
  if (PATTERN_SETTINGS.Rpa >= 1 && rt::is_open(Rpa_Unit)) {
    rt::write(Rpa_Unit, "(A,I1,1X,A)", "PHAS", p, rt::fit(name, 30));
    rt::write(Rpa_Unit, "(A,A)", "SPGR ", spg);
    rt::write(Rpa_Unit, "(A,I4)", "NATM ", ph.Nat(p));
    rt::write(Rpa_Unit, "(A,4I4)", "COND ", ph.Jbt(p), ph.PHASE_ANISO_LEVEL(p), ph.Str(p), ph.Furth(p));
  }
  if (Phase_Kind_Has_Atoms(p)) {
    rt::write_line(Summary_Unit, "");
    if (Phase_Is_Rigid(p)) {
      rt::write_line(Summary_Unit, "   ==> ATOM PARAMETERS (Rigid Body description) :");
      rt::write_line(Summary_Unit, "");
      rt::write_line(Summary_Unit, "  Name      x1      sx1     y2    sy2      z3    sz3     b4  sb4    o5   so5   Mult");
      rt::write_line(Summary_Unit, "            Thet7   sT7    Phi8   sP8");
    } else {
      rt::write_line(Summary_Unit, " ==> ATOM PARAMETERS:");
      rt::write_line(Summary_Unit, "");
      rt::write_line(Summary_Unit, "  Name      x     sx       y     sy       z      sz      B   sB   occ. socc.  Mult");
    }
  }
}

// Listing factors of a phase: the cell length along its layering axis.
void Set_Listing_Factors(int32_t p) {
  // The factors scale only what is printed, never the stored parameters. For axis 3 and a length
  // of 25, a z of 0.1 is listed as 2.5, with its shift and sigma scaled alike. The fourth factor
  // stays 1. All four are reset first so that nothing carries over from the previous phase.
  auto& f = REFINEMENT_CYCLE_STATE.LISTING_FACTORS;
  f = {1.0f, 1.0f, 1.0f, 1.0f};
  const int32_t axis = PHASE_SETTINGS.LAYER_AXIS(p);
  if (axis >= 1 && axis <= 3) f[static_cast<size_t>(axis - 1)] = PHASE_SETTINGS.PHASE_CELL(p).Lengths(axis);
}

// The orientation angles (slots 7 and 8) of a rigid-body atom, in degrees
// when the atom holds them in radians (DEG 1 or more).
void Rigid_Angle_Lines(int32_t i, bool report, bool final_flag) {
  // Row 1 of SHIFT_WORK holds the shifts and row 2 the sigmas that Update_Atoms has just stored
  // for this atom. The call must therefore come before the next atom overwrites them.
  const auto& a = ATOM_ARRAYS;
  const auto& st = REFINEMENT_CYCLE_STATE;
  const bool degrees = a.Vek(i) >= 1;
  const double k = degrees ? zorl::Degrees_Per_Radian : 1.0;
  if (report) {
    std::vector<double> v;
    for (int32_t s : {7, 8})
      v.insert(v.end(), {a.ATOM_PAR(i, s) * k, st.SHIFT_WORK(1, s) * k, st.SHIFT_WORK(2, s) * k});
    rt::write(Listing_Unit, degrees ? "(1X,8X,2(3F8.3,1X))" : "(1X,8X,2(3F8.5,1X))", v);
  }
  if (final_flag) {
    // The sigma is listed in units of the last printed digit: three decimals for degrees, five for
    // radians. A sigma of 0.0002 radians times 57295.78 is 11.46 and shows as 11.
    const double ks = degrees ? 57295.77951308232 : 100000.0;
    rt::write(Summary_Unit, degrees ? "(8X,2(F8.3,'(',I4,') '))" : "(8X,2(F8.5,'(',I4,') '))", a.ATOM_PAR(i, 7) * k,
              Truncated(static_cast<float>(st.SHIFT_WORK(2, 7) * ks)), a.ATOM_PAR(i, 8) * k,
              Truncated(static_cast<float>(st.SHIFT_WORK(2, 8) * ks)));
  }
}

// Positions, isotropic displacement and occupancy of the atoms of phase p.
void Update_Atoms(int32_t p, bool report, bool final_flag) {
  // Moves each atom's slots first and prints afterwards, so that the rows show the new values
  // beside the shifts that led to them. SHIFT_WORK is scratch space for one atom at a time and is
  // filled again for the next.
  auto& a = ATOM_ARRAYS;
  auto& st = REFINEMENT_CYCLE_STATE;
  const int32_t nat = PHASE_SETTINGS.Nat(p);
  if (nat <= 0) return;
  const int32_t jbt = std::abs(PHASE_SETTINGS.Jbt(p));
  // Slots 6 to 8 are moved here only for phases that are neither magnetic nor of |Jbt| 10, and
  // only when some pattern is refined. In the other cases the loop ends at slot 5, and SHIFT_WORK
  // holds nothing from this atom for the slots above.
  const int32_t slots = (!Phase_Is_Magnetic(p) && jbt != 10 && Any_Pattern_Refined()) ? 8 : 5;
  const bool atoms = Phase_Kind_Has_Atoms(p);
  const auto& f = st.LISTING_FACTORS;
  const int32_t offset = Atoms_Before(p);
  for (int32_t n = 1; n <= nat; ++n) {
    const int32_t i = offset + n;
    for (int32_t s = 1; s <= slots; ++s) {
      float sigma = 0.0f, shift = 0.0f;
      Move_Atom_Slot(i, s, PATTERN_SETTINGS.R_at, sigma, shift);
      // A sigma of 1 or more is meaningless for these quantities; the
      // listings show it as 1.00000 (SVALX keeps the true value).
      if (sigma >= 1.0f) sigma = 0.9999989867f;
      st.SHIFT_WORK(2, s) = sigma;
      st.SHIFT_WORK(1, s) = shift;
    }
    const std::string label = rt::fit(a.ATOM_LABEL(i), 6);
    if (final_flag && atoms && PATTERN_SETTINGS.Rpa >= 1 && rt::is_open(Rpa_Unit)) {
      // These records take the stored coordinates and sigmas without the listing factors, unlike
      // the rows for the listing and the summary.
      rt::write(Rpa_Unit, "(A,A,5F10.5,2I3,I5)", "ATOM ", label, a.ATOM_PAR(i, 1), a.ATOM_PAR(i, 2), a.ATOM_PAR(i, 3),
                a.ATOM_PAR(i, 4), a.ATOM_PAR(i, 5), a.In(i), a.Fin(i), a.Spc(i));
      rt::write(Rpa_Unit, "(A,5F10.5)", "SIGM     ", st.SHIFT_WORK(2, 1), st.SHIFT_WORK(2, 2), st.SHIFT_WORK(2, 3),
                st.SHIFT_WORK(2, 4), st.SHIFT_WORK(2, 5));
    }
    if (report) {
      std::vector<float> v;
      for (int32_t s = 1; s <= 5; ++s) {
        // There are only four listing factors, so slot 5 needs its own factor of 1.
        const float k = s <= 4 ? f[static_cast<size_t>(s - 1)] : 1.0f;
        v.insert(v.end(), {a.ATOM_PAR(i, s) * k, st.SHIFT_WORK(1, s) * k, st.SHIFT_WORK(2, s) * k});
      }
      rt::write(Listing_Unit, "(1X,A,2X,5(3F8.5,1X))", label, v);
    }
    if (final_flag && atoms) {
      // Each sigma is scaled to the last digit of its value: 100000 for the five-decimal
      // coordinates, 1000 for the three-decimal slots 4 and 5. A coordinate sigma of 0.000125
      // gives 12.5 and prints as 12; with a listing factor of 25 it gives 312.5 and prints as 312.
      rt::write(Summary_Unit, "(1X,A,1X,3(F8.5,'(',I4,') '),2(F6.3,'(',I3,') '),I4)", label, a.ATOM_PAR(i, 1) * f[0],
                Truncated(f[0] * (100000.0f * st.SHIFT_WORK(2, 1))), a.ATOM_PAR(i, 2) * f[1],
                Truncated(f[1] * (100000.0f * st.SHIFT_WORK(2, 2))), a.ATOM_PAR(i, 3) * f[2],
                Truncated(f[2] * (100000.0f * st.SHIFT_WORK(2, 3))), a.ATOM_PAR(i, 4),
                Truncated(1000.0f * st.SHIFT_WORK(2, 4)), a.ATOM_PAR(i, 5), Truncated(1000.0f * st.SHIFT_WORK(2, 5)),
                a.SITE_MULT(i));
    }
    // The check on slots matters because slots 7 and 8 of SHIFT_WORK belong to this atom only if
    // the loop above went up to 8.
    if (Phase_Is_Rigid(p) && slots == 8) Rigid_Angle_Lines(i, report, final_flag && atoms);
  }
}

// The report of the general linear restraints with their sums.
void Linear_Restraints_Report(bool report, bool final_flag) {
  auto& s = PATTERN_SETTINGS;
  const auto& r = REFINED_PARAMETER_ARRAYS;
  const auto& st = REFINEMENT_CYCLE_STATE;
  // The summary part below is also skipped without report. END_OF_CYCLE sets report whenever
  // final_flag is set, so the final sums still reach the summary.
  if (s.NLI < 1 || !report) return;
  rt::write(Listing_Unit, "(/,/,A,/)", " ==> GENERAL LINEAR RESTRAINTS:   Val-obs  Val-calc   diff/sigm");
  // Parameter numbers outside 1..MaxPARAM read as 0 instead of indexing beyond the arrays.
  auto value_of = [&](int32_t n) { return (n >= 1 && n <= RUN_ARRAYS.MaxPARAM) ? r.VALX(n) : 0.0f; };
  // Takes the shift DVX off again, so the terms of the printed equation show the values from
  // before it.
  auto before_shift = [&](int32_t n) { return (n >= 1 && n <= RUN_ARRAYS.MaxPARAM) ? r.VALX(n) - r.DVX(n) : 0.0f; };
  const int32_t count = std::min(s.NLI, 50);
  int32_t applied = 0;  // restraints switched off by their temperature condition are left out
  for (int32_t k = 1; k <= count; ++k) {
    if (WRITE_OUT_MOD.LINREST_NOT_APPLIED(k) != 0) continue;
    ++applied;
    float t = s.LinRestr_Target(k);
    // A target above one million is not a value but a reference to a parameter: 1000012 stands for
    // the current value of parameter 12. Floats of this size still hold whole numbers exactly, so
    // the number survives the subtraction.
    if (t > 1.0e6f) t = value_of(static_cast<int32_t>(std::lround(t - 1.0e6f)));
    const float v = s.LinRestr_Calc(k);
    const float sigma = s.LinRestr_Sigma(k);
    rt::write(Listing_Unit, "(A,A,A,2F10.5,F12.5)", "    Indentifier: \"", rt::trim(s.LinRestr_Name(k)), "\"    ", t, v,
              sigma != 0.0f ? (t - v) / sigma : 0.0f);
    const int32_t terms = std::clamp(s.LinRestr_NCoeff(k), 0, 10);
    std::string line = rt::write_string("(A,I2,A)", "    - Equation#", k, " -> ");
    for (int32_t j = 1; j <= terms; ++j)
      line += rt::write_string("(F10.5,A,F10.5,A)", s.LinRestr_Coeff(j, k), "*",
                               before_shift(s.LinRestr_ParNum(j, k)), "+");
    // The " = " part replaces the last "+".
    if (terms > 0) line.pop_back();
    line += rt::write_string("(2(A,F10.5))", " = ", v, "        Obs:", t);
    rt::write_line(Listing_Unit, rt::trim(rt::fit(line, 256)));
  }
  const float chi2 = st.Current_Chi2;
  // The restraint sum already contains Chi2, so it is divided out before averaging over the
  // restraints applied. A sum of 12 with Chi2 3 and 4 applied restraints gives a mean of 1, and
  // with Total_S2 600 a ratio of 0.02. A zero divisor gives 0 instead of an infinity in the
  // listing.
  const float mean = (chi2 != 0.0f && applied > 0) ? st.Linear_Restraint_Sum / chi2 / static_cast<float>(applied) : 0.0f;
  const float lr_s2 = st.Total_S2 != 0.0f ? st.Linear_Restraint_Sum / st.Total_S2 : 0.0f;
  for (int unit : {Listing_Unit, Summary_Unit}) {
    if (unit == Summary_Unit && !final_flag) continue;
    rt::write(unit, "(/,A,/,A,I3,A,G12.3,4X,A,F12.5,/,A,G12.3,/,A,G12.3)", " => Sum Restraints(linear):",
              "         Sum{W(Vobs-Vcal)**2}/", applied, " =", mean, " LR/S2 =", lr_s2,
              "    LR= Chi2*Sum{W(Vobs-Vcal)**2} =", st.Linear_Restraint_Sum, "    S2=      Sum{w(yobs-ycal)**2} =",
              st.Total_S2);
  }
}

}  // namespace

// Finishes the cycle in a fixed order: the reports and agreement factors come first, and only then
// does the filter change BK. The function in pending is run as the first of the reports and may be
// empty.
void CLOSE_CYCLE(int32_t cycle, bool report, bool final_flag, const std::function<void()>& pending) {
  auto& s = PATTERN_SETTINGS;
  auto& st = REFINEMENT_CYCLE_STATE;
  // The reports before the agreement factors read the statistics and the
  // restraints alone: they are made while the team sums the factors' shares.
  const std::function<void()> reports = [&] {
    // Calling an empty std::function throws, hence the test.
    if (pending) pending();
    Linear_Restraints_Report(report, final_flag);
    if (report && s.Nre != 0 && st.N_OUT_LIMITS != 0) WRITE_OUT_OF_LIMITS(final_flag ? 1 : 0, st.N_OUT_LIMITS);
    const char* text = " => Global user-weigthed Chi2 (Bragg contrib.): ";
    if (report) rt::write(Listing_Unit, "(/,A,G10.3)", text, st.Current_Chi2);
    if (final_flag) rt::write(Summary_Unit, "(/,A,G10.3)", text, st.Current_Chi2);
    WRITE_MESSAGE_VALUES(text, 0, st.Current_Chi2, 2);
  };
  // The reports are made on either path: handed to PHASE_RFACTORS, or run directly when Opt is set
  // and the last phase treated has atoms, in which case PHASE_RFACTORS is not called. The callable
  // refers to this call's arguments and must not be kept after it returns.
  if (!(s.Opt != 0 && st.Last_Phase_Has_Atoms)) PHASE_RFACTORS(report ? 1 : 0, cycle, reports);
  else reports();
  if (s.Cry != 0) return;
  for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k) {
    if (s.Pattern_Flag(k) == 0 || JOB_NAMES.INT_PATTERN(k)) continue;
    // Only a negative Nba of 2 selects the filtered background. Background_Model_Flag is normally
    // false for it, so Cycle_Background keeps the curve and the residual added here accumulates
    // from cycle to cycle.
    if (s.Nba(k) != 2 || s.Nba_Sign(k) != -1) continue;
    const int32_t window = static_cast<int32_t>(std::lround(s.Fourier_Window(k)));
    // The filter needs the smallest power of two not below 2 (NPTS + window), which is less than
    // twice that number, so four times NPTS + window leaves room for it. With 1000 points and a
    // window of 20, 4080 elements are allowed and 2048 used.
    FOURIER_FILTER_BKG(k, 4 * (s.NPTS(k) + window));
  }
}

// Order matters throughout: records are opened before anything moves, phases are updated one by
// one, then the pattern globals, and CLOSE_CYCLE comes last because it uses the state the phase
// loop leaves behind.
void END_OF_CYCLE(int32_t cycle, int32_t end_code) {
  auto& s = PATTERN_SETTINGS;
  auto& st = REFINEMENT_CYCLE_STATE;
  const int32_t npatt = RUN_ARRAYS.NPATT;
  // Labels are set afresh in each cycle, first all to the default and then to "M.L." for the
  // refined patterns with Iwg 1.
  for (int32_t k = 1; k <= 80; ++k) st.METHOD_LABEL(k) = "L.S.";
  for (int32_t k = 1; k <= npatt; ++k)
    if (s.Pattern_Flag(k) != 0 && s.Iwg(k) == 1) st.METHOD_LABEL(k) = "M.L.";
  Begin_Shift_Records();
  Begin_Atom_Slot_Marks();

  // An end_code of 123 signals convergence and makes this the final cycle even before NCY is
  // reached. The final cycle is listed in full whatever Sho says; earlier ones only when Sho is 0.
  const bool final_flag = cycle == s.NCY || end_code == 123;
  const bool report = final_flag || s.Sho == 0;
  st.Final_Flag = final_flag;
  st.Report_Flag = report;
  if (report) {
    rt::write_line(Listing_Unit, " " + std::string(120, '+'));
    rt::write_line(Listing_Unit, "");
    rt::write(Listing_Unit, "(A,I4)", " => CYCLE No.: ", cycle);
  }
  if (end_code == 123) {
    WRITE_MESSAGE(" ");
    WRITE_MESSAGE_VALUES(" Convergence reached at this CYCLE !!!!: CYCLE No.", cycle, 0.0f, 1);
    rt::write_line(Listing_Unit, " =>  Convergence reached at this CYCLE !!!!");
    rt::write_line(Listing_Unit, " =>  Parameter shifts set to zero");
  }
  if (final_flag) {
    rt::write_line(Summary_Unit, "");
    rt::write_line(Summary_Unit, " ==> RESULTS OF REFINEMENT:");
    rt::write_line(Summary_Unit, "");
    rt::write_line(Summary_Unit, "");
    rt::write(Summary_Unit, "(A,I4)", " => No. of fitted parameters: ", RUN_ARRAYS.N_Refined);
    rt::write_line(Summary_Unit, "");
  }
  if (s.Cry == 0)
    for (int32_t k = 1; k <= npatt; ++k)
      if (s.Pattern_Flag(k) != 0 && !JOB_NAMES.INT_PATTERN(k)) GOF_STATISTICS(k);

  for (int32_t p = 1; p <= RUN_ARRAYS.Nph; ++p) {
    // An excluded phase is passed over completely, so its parameters do not move here and it does
    // not affect Last_Phase_Has_Atoms.
    if (PHASE_SETTINGS.PHASE_EXCLUDED(p)) continue;
    // Has to precede Update_Atoms, which prints with these factors.
    Set_Listing_Factors(p);
    // Overwritten for each phase, so CLOSE_CYCLE sees the answer for the last phase that was not
    // excluded.
    st.Last_Phase_Has_Atoms = Phase_Kind_Has_Atoms(p);
    Phase_Headers(p, report, final_flag);
    Update_Atoms(p, report, final_flag);
    UPDATE_ANISO_PARAMETERS(p, Atoms_Before(p), report, final_flag);
    UPDATE_FORM_FACTOR_PARAMETERS(p, Atoms_Before(p), report, final_flag);
    RESTRAINT_REPORTS(p, report, final_flag);
    // A |Jbt| of 7 is tested first, so such a phase takes this branch alone even when its magnetic
    // flag is set and MAG_WRITE would otherwise apply. Either routine is called only for a phase
    // with atoms.
    if (std::abs(PHASE_SETTINGS.Jbt(p)) == 7) {
      if (PHASE_SETTINGS.Nat(p) > 0)
        MODULATED_MOMENT_UPDATE(PHASE_SETTINGS.Nat(p), PHASE_SETTINGS.Jbt(p), Atoms_Before(p), report, final_flag);
    } else if ((Phase_Is_Magnetic(p) || std::abs(PHASE_SETTINGS.Jbt(p)) == 10) && PHASE_SETTINGS.Nat(p) > 0)
      MAG_WRITE(PHASE_SETTINGS.Nat(p), p, Atoms_Before(p), Spherical_Moments(p), report, final_flag);
    // Profile parameters belong to a phase and pattern pair, so they are updated once for each
    // refined pattern to which the phase contributes.
    for (int32_t k = 1; k <= npatt; ++k)
      if (Contributes(p, k)) UPDATE_PROFILE_PARAMETERS(k, p, report, final_flag);
  }
  std::function<void()> last_rfactors;
  // UPDATE_PATTERN_GLOBALS can leave work behind in last_rfactors. CLOSE_CYCLE runs it ahead of
  // its other reports, so the two calls must stay in this order.
  UPDATE_PATTERN_GLOBALS(cycle, report, final_flag, &last_rfactors);
  CLOSE_CYCLE(cycle, report, final_flag, last_rfactors);
}

}  // namespace brovenix
