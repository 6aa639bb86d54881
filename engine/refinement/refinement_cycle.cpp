// The refinement cycle driver ITER (see refinement_cycle.h).
#include "engine/refinement/refinement_cycle.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <omp.h>

#include "engine/input/intensity_corrections.h"
#include "engine/listing/listing_writer.h"
#include "engine/listing/pattern_statistics.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/refinement/cycle_background.h"
#include "engine/refinement/end_of_cycle.h"
#include "engine/refinement/integrated_cycle.h"
#include "engine/refinement/normal_equations.h"
#include "engine/refinement/point_contributions.h"
#include "engine/refinement/refined_value_ranges.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/refinement/soft_restraints.h"
#include "engine/refinement/solution_step.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

bool Powder_Pattern(int32_t p) {
  return PATTERN_SETTINGS.Pattern_Flag(p) != 0 && !JOB_NAMES.INT_PATTERN(p);
}

bool Has_Integrated_Phases() {
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p)
    for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph)
      if (std::abs(PHASE_PATTERN_PARAMETERS.Irf(ph, p)) == 4) return true;
  return false;
}

// Some phase carries soft distance, angle or moment restraints.
bool Has_Soft_Restraints() {
  for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph)
    if (PHASE_SETTINGS.N_DIST_RESTRAINTS(ph) > 0 || PHASE_SETTINGS.N_ANGLE_RESTRAINTS(ph) > 0 ||
        PHASE_SETTINGS.Mom(ph) > 0)
      return true;
  return false;
}

// The shift test: every |VX(i)| within Eps times its sigma (floor 1.0e-7).
bool Shifts_Converged(int32_t np) {
  if (np == 0) return true;
  const auto& r = REFINED_PARAMETER_ARRAYS;
  const float eps = PATTERN_SETTINGS.Eps;
  int32_t worst = 1;
  float worst_ratio = 0.0f;
  for (int32_t i = 1; i <= np; ++i) {
    const float ratio = r.VX(i) / std::max(eps * std::sqrt(std::fabs(r.RJAC(i, i))), 1.0e-7f);
    if (std::fabs(ratio) > std::fabs(worst_ratio)) {
      worst_ratio = ratio;
      worst = i;
    }
  }
  if (std::fabs(worst_ratio) <= 1.0f) return true;
  WRITE_MESSAGE(rt::write_string("(A,A,A,F8.2,A)", " Conv. not yet reached -> [Max] Shift(",
                                 rt::trim(r.NAMPAR(worst)), ")/(eps*Sigma)=", worst_ratio, " abs> 1"));
  return false;
}

}  // namespace

void Write_Cycle_Viewer_Files() {
  // The run installs the output stage's viewer writer before the cycles, so
  // no control file reaches this without one.
  if (CYCLE_SERVICES.Write_Viewer_File == nullptr)
    STOP_MESSAGE(" Internal error: the per-cycle viewer files (Ls2 5) were asked for, but no viewer writer is installed", 1);
  const int32_t nph = RUN_ARRAYS.Nph;
  const std::string code = rt::trim(JOB_NAMES.CODFIL);
  std::vector<int> unit(static_cast<size_t>(nph) + 1, 0);
  int32_t offset = 0;
  for (int32_t n = 1; n <= nph; offset += PHASE_SETTINGS.Nat(n), ++n) {
    const int32_t jbt = std::abs(PHASE_SETTINGS.Jbt(n));
    int32_t mode = jbt == 10 ? -10 : 0;
    int target = 0;
    if (jbt == 1 || jbt == 5) {
      // A magnetic phase goes into the file of the first earlier phase whose
      // name carries "magph" and its number, else into a file of its own.
      const std::string key = n < 10 ? rt::write_string("(A,I1,A)", "magph", n, " ") : rt::write_string("(A,I2)", "magph", n);
      mode = -1;
      for (int32_t k = 1; k < n && target == 0; ++k)
        if (PHASE_SETTINGS.PHASE_NAME(k).find(key) != std::string::npos && unit[static_cast<size_t>(k)] != 0) {
          mode = k;
          target = unit[static_cast<size_t>(k)];
        }
    }
    if (target == 0) {
      target = rt::free_unit(100, 499);
      const std::string name = code + (n < 10 ? rt::write_string("(I1)", n) : rt::write_string("(I2)", n)) + ".bvw";
      rt::open(target, rt::Open{.file = name, .status = rt::Status::Replace});
      unit[static_cast<size_t>(n)] = target;
    }
    CYCLE_SERVICES.Write_Viewer_File(n, offset, target, mode);
  }
  for (int32_t n = 1; n <= nph; ++n)
    if (unit[static_cast<size_t>(n)] != 0) rt::close(unit[static_cast<size_t>(n)]);
}

float Global_Chi2(int32_t cycle, int32_t end_code, int32_t np) {
  auto& s = PATTERN_SETTINGS;
  float chi2 = 0.0f, total = 0.0f;
  // The cycle's normal equations are inverted by one thread while the
  // others sum the first pattern's points (or its intensities' statistics);
  // the solution takes that inversion unless a restraint changes the
  // equations first. After convergence no solution follows. A matrix worth
  // a team takes longer to invert on one thread than the sums on the
  // others: the intensities' statistics, mostly one thread's work, have it
  // inverted meanwhile by the rest of the team, the points' sums (the
  // team's) after it is inverted by the whole team.
  bool ahead = end_code != 123 && np >= 1;
  auto& r = REFINED_PARAMETER_ARRAYS;
  const std::function<void()> invert = [np, &r] { Invert_Ahead(r.RJAC, r.VX, np); };
  const bool on_team = ahead && Inversion_Team(np) > 1;
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) {
    if (s.Pattern_Flag(p) == 0) continue;
    if (s.Cry != 0 || JOB_NAMES.INT_PATTERN(p)) {
      // after convergence the stored intensity chi-squares are used again
      if (JOB_NAMES.INT_PATTERN(p) || s.Single_Pattern_Layout) {
        const bool recompute = end_code != 123;
        if (ahead && on_team && Prepare_Team_Inversion_Ahead(r.RJAC, r.VX, np, omp_get_max_threads()))
          chi2 += Integrated_Chi2_Of_Pattern_Beside_Team(p, cycle, recompute, Team_Inversion_Ahead);
        else
          chi2 += Integrated_Chi2_Of_Pattern(p, cycle, recompute, ahead ? invert : std::function<void()>{});
        ahead = false;
      }
      continue;
    }
    if (ahead && on_team) {
      invert();
      ahead = false;
    }
    SCOR_FACTOR(p, cycle, end_code, ahead ? invert : std::function<void()>{});
    ahead = false;
    const float u = s.W_PAT(p) * PATTERN_STATISTICS.B(p).Residual;
    total += u;
    chi2 += u / static_cast<float>(PATTERN_STATISTICS.N_B(p) - np / RUN_ARRAYS.NPATT);
  }
  REFINEMENT_CYCLE_STATE.Current_Chi2 = chi2;
  REFINEMENT_CYCLE_STATE.Total_S2 = total;
  return chi2;
}

void ITER(int32_t& stopped, int32_t np) {
  // The profile library lies below the reflection corrections; it reaches
  // preferred orientation and the other intensity corrections through these
  // hooks, which must be set before the first pattern is calculated.
  PROFILE_SERVICES.Pref_Orient = PREF_ORIENT;
  PROFILE_SERVICES.Pref_Orient_ED = PREF_ORIENT_ED;
  PROFILE_SERVICES.Pref_Orient_TOF = PREF_ORIENT_TOF;
  auto& s = PATTERN_SETTINGS;
  auto& st = REFINEMENT_CYCLE_STATE;
  auto& r = REFINED_PARAMETER_ARRAYS;
  const int32_t npatt = RUN_ARRAYS.NPATT;

  std::vector<std::string> titles(static_cast<size_t>(npatt) + 1);
  titles[0] = "Control file *.pcr: " + rt::trim(JOB_NAMES.CODFIL);
  for (int32_t p = 1; p <= npatt; ++p) {
    if (s.Pattern_Flag(p) == 0) continue;
    titles[static_cast<size_t>(p)] =
        rt::write_string("(A,I3,2X,A)", "Pattern: ", p, rt::trim(JOB_NAMES.DATA_FILE(p)));
    PROFILE_LOOP_STATE.BKG_MODEL(p) = Background_Model_Flag(p);
    s.BKG_TRANSFORM(p) = s.Nba(p) == 1 && s.Nba_Sign(p) == 1;
  }
  PROFILE_LOOP_STATE.NEGATIVE_WIDTH_SEEN = false;
  std::vector<float> remembered(static_cast<size_t>(std::max(np, 0)), 0.0f);
  float reference = 1.0e38f, previous = 1.0e38f;
  int32_t end_code = 0;
  const int32_t ncy = s.NCY;
  const int32_t job = s.Job(1);
  const bool refinement = job == -1 || job == 0 || job == 1 || job == 4;

  for (int32_t c = 1; c <= ncy; ++c) {
    // One team size for every loop of the cycle.
    const Cycle_Team team;
    // Per-phase caches of the structure factors follow this cycle's parameters.
    for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph) {
      PHASE_SETTINGS.SF_Ready(ph) = 0;
      PHASE_SETTINGS.ModesApplied(ph) = 0;
      PHASE_SETTINGS.MomentsReady(ph) = 0;
    }
    RUN_ARRAYS.Current_Cycle = c;
    WRITE_MESSAGE(" ");
    WRITE_MESSAGE_VALUES(" ===================>>> CYCLE:", c, 0.0f, 1);
    WRITE_MESSAGE(" ");
    WRITE_MESSAGE(titles[0]);
    for (int32_t p = 1; p <= npatt; ++p)
      if (s.Pattern_Flag(p) != 0) WRITE_MESSAGE(titles[static_cast<size_t>(p)]);
    // cleared where the solution's steps left the columns
    For_Solution_Columns(np, [&r, np](int32_t c0, int32_t c1) {
      for (int32_t j = c0; j <= c1; ++j) {
        r.VX(j) = 0.0f;
        for (int32_t i = 1; i <= np; ++i) r.RJAC(i, j) = 0.0f;
      }
    });

    if (s.Cry == 0) {
      if (s.Ias == 1 || c == 1)
        for (int32_t p = 1; p <= npatt; ++p)
          if (Powder_Pattern(p)) ORDER_POINT_CONTRIBUTIONS(p, s.NPTS(p));
      for (int32_t p = 1; p <= npatt; ++p) {
        if (!Powder_Pattern(p)) continue;
        PROFILE_LOOP_STATE.POINTS_COUNTED(p) = 0;
        PROFILE_LOOP_STATE.POINTS_WITH_REFLECTIONS(p) = 0;
        if (Background_Recomputed(p)) Cycle_Background(p);
      }
      WRITE_MESSAGE("Calculation of Yi for all points + Normal Matrix & Vector...");
      CALCULATE_PATTERN_PROFILES();
      for (int32_t p = 1; p <= npatt; ++p) {
        if (!Powder_Pattern(p)) continue;
        PATTERN_STATISTICS.N(p) = PROFILE_LOOP_STATE.POINTS_COUNTED(p);
        PATTERN_STATISTICS.N_B(p) = PROFILE_LOOP_STATE.POINTS_WITH_REFLECTIONS(p);
      }
    }
    if (Has_Integrated_Phases()) Integrated_Data_Of_Cycle(np);
    if (!refinement) break;

    if (np >= 1) WRITE_MESSAGE(" Solving L.S. equations...");
    const float chi2 = Global_Chi2(c, end_code, np);
    if (c == 1) {
      if (st.Initial_Chi2 < 1.0e-4f) st.Initial_Chi2 = chi2;
      reference = chi2;
    }
    if (Cycle_Diverged(c, chi2, reference)) {
      Divergence_Exit(c, chi2, reference, stopped);
      return;
    }
    if (Has_Soft_Restraints()) ADD_SOFT_RESTRAINTS(chi2);
    if (!Solve_Cycle(c, np, chi2, reference, remembered, stopped)) return;
    WRITE_MESSAGE_VALUES(" Writing results for cycle", c, 0.0f, 1);
    END_OF_CYCLE(c, 0);

    if (s.Ls2(1) == 5) Write_Cycle_Viewer_Files();
    if (s.NCY < RUN_ARRAYS.Current_Cycle) {
      WRITE_MESSAGE_VALUES(" Termination forced by user at cycle", c, 0.0f, 1);
      WRITE_MESSAGE(" The program proceeds with final calculations");
      break;
    }
    bool converged = false;
    if (WRITE_OUT_MOD.NO_FIXED_SCALE_PHASE == 0) {
      // A phase in profile matching with fixed scale: its extracted
      // intensities are no parameters, so the chi-square must have settled,
      // and the refined values stop by the Eps test as in every other job
      // (the chi-square alone ended such jobs while the cell still moved).
      const bool settled = std::fabs(previous - chi2) <= 0.001f;
      previous = chi2;
      const bool shifts = Shifts_Converged(np);
      converged = settled && shifts;
    } else {
      if (s.Dum == 2) {
        if (previous - chi2 > 0.0f) {
          previous = chi2;
        } else {
          WRITE_MESSAGE_VALUES(" STOP at cycle", c, 0.0f, 1);
          WRITE_MESSAGE(" because of divergence");
          STOP_MESSAGE(" STOP because of divergence", 1);
        }
      }
      converged = Shifts_Converged(np);
    }
    if (converged) {
      end_code = 123;
      for (int32_t j = 1; j <= np; ++j) r.VX(j) = 0.0f;
      RUN_ARRAYS.Current_Cycle = ncy;
      if (s.Cry == 0) Global_Chi2(c, end_code, np);
      END_OF_CYCLE(c, 123);
      break;
    }
  }

  if (std::abs(s.Ls2(1)) == 4 && std::abs(job) >= 2 && s.Cry != 4)
    for (int32_t i = 1; i <= s.NPTS(1); ++i) POINT_ARRAYS.Y(i, 1) = POINT_ARRAYS.YC(i, 1) + POINT_ARRAYS.BK(i, 1);
  if (PROFILE_LOOP_STATE.NEGATIVE_WIDTH_SEEN) {
    WRITE_MESSAGE("Negative GAUSSIAN and/or LORENTZIAN FWHM detected ...");
    WRITE_MESSAGE("Check the FWHM in the list of reflections given in the OUT file ...");
    WRITE_MESSAGE("Restart, eventually, with new values of half-width parameters ...");
  }
  if (Refined_Values_Ran_Away(stopped)) return;
  WRITE_MESSAGE("Normal end, final calculations and writing...");
}

}  // namespace brovenix
