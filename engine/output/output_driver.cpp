// EXPUT: the result files of one problem, in the engine's fixed order. The
// steps whose writers are not built yet stop the run with a message naming
// the step, before anything of that step is written.
#include "engine/output/anomalous_files.h"
#include "engine/output/cif_files.h"
#include "engine/output/magnetic_sf_file.h"
#include "engine/output/maximum_entropy_files.h"
#include "engine/output/mode_structures.h"
#include "engine/output/output_driver.h"
#include "engine/output/program_input_files.h"
#include "engine/output/refinement_analysis.h"
#include "engine/output/result_verdict.h"
#include "engine/output/spin_density_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "engine/density/mag_density.h"
#include "engine/input/control_file_writer.h"
#include "engine/integrated/integrated_reflection_files.h"
#include "engine/integrated/integrated_statistics.h"
#include "engine/integrated/laue_reflections.h"
#include "engine/integrated/reflection_merging.h"
#include "engine/listing/listing_writer.h"
#include "engine/listing/magnetic_moment_listings.h"
#include "engine/profiles/background_point.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/run/engine_error_state.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_mode.h"
#include "engine/run/sequential_settings.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

PATTERN_SETTINGS_Type& S() { return PATTERN_SETTINGS; }
PHASE_SETTINGS_Type& PH() { return PHASE_SETTINGS; }
PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }

bool refined(int32_t p) { return S().Pattern_Flag(p) == 1; }
bool calculation_pattern(int32_t p) { return std::abs(S().Job(p)) >= 2 && S().Job(p) != 4; }
bool integrated(int32_t p) { return JOB_NAMES.INT_PATTERN(p); }

// Step 1: the four R tables. Clearing 80 x 16 entries is far too little work
// for a team of threads, so it runs on the calling thread (same result).
void clear_r_tables() {
  auto& M = EXPUT_MOD;
  for (int32_t p = 1; p <= Max_Patterns; ++p)
    for (int32_t n = 1; n <= Max_Phases; ++n) M.R_BRAGG(p, n) = M.CHI2_BRAGG(p, n) = M.SUM_IOBS(p, n) = M.R_F(p, n) = 0.0f;
}

// Step 5: the new control file, over the old one or as <code>.new. Its text
// is made here, from the values as they stand after the refinement, and held
// until every result is computed and judged (results_judged).
void new_control_file(bool any_calculation_pattern) {
  auto& s = S();
  CONTROL_FILE_WRITER.Global_Chi2 = REFINEMENT_CYCLE_STATE.Current_Chi2;
  if (s.Pcr != 0) {
    if (std::abs(s.Cry) < 2 && !any_calculation_pattern && s.Pcr != 2) {
      const float initial = REFINEMENT_CYCLE_STATE.Initial_Chi2, final_chi2 = REFINEMENT_CYCLE_STATE.Current_Chi2;
      // A chi-square that is no number (a diverged refinement) never
      // replaces the control file.
      const bool keep = std::isfinite(final_chi2) && (1.2f * initial > final_chi2 || Run_Mode.SEQ_MODE != 0);
      if (!keep) {
        s.Pcr = 2;
        WRITE_MESSAGE(" W A R N I N G! ");
        WRITE_MESSAGE(" Current parameters not saved to the current PCR file: final(Chi2) > 1.2*initial(Chi2) ");
        WRITE_MESSAGE(" Current parameters are saved in a file of extension NEW ");
      }
    }
    RESTORE_CELL_LIMITS();
    // held only for this call, also when the writer stops the run
    struct Holding {
      Holding() { CONTROL_FILE_WRITER.Hold = true; }
      ~Holding() { CONTROL_FILE_WRITER.Hold = false; }
    } holding;
    WRITE_PCR();
  }
  rt::close(Control_File_Unit);
}

// The last step: the held control file replaces the old one only when the
// results can be taken; otherwise the run ends abnormally and the control
// file (and any <code>.new) stays as it was.
void results_judged() {
  const std::vector<std::string> refused = Results_Refused();
  if (refused.empty()) {
    const std::string target = CONTROL_FILE_WRITER.Held ? CONTROL_FILE_WRITER.Held->target : std::string();
    const bool as_new = CONTROL_FILE_WRITER.Held && CONTROL_FILE_WRITER.Held->as_new;
    Put_Held_Control_File();
    // New values that could not be written (<code>.new taken by a folder, a
    // full disk) are lost: the run fails, never a normal end.
    if (!target.empty() && CONTROL_FILE_WRITER.Written_File != target) {
      const std::string kept = as_new ? rt::trim(JOB_NAMES.CODFIL) + ".pcr" : target;
      STOP_MESSAGE(" => The refined values could not be written to " + target + ": the run stops, " + kept +
                       " is kept as it was and the refined values are saved in no file",
                   1);
    }
    return;
  }
  std::vector<std::string> lines = refused;
  lines.push_back(" => WARNING: Abnormal end: the results cannot be taken");
  if (CONTROL_FILE_WRITER.Held)
    lines.push_back(" => The new values are not written to " + CONTROL_FILE_WRITER.Held->target +
                    ": the control file is kept as it was");
  CONTROL_FILE_WRITER.Held.reset();
  for (const std::string& line : lines) WRITE_MESSAGE_AND_LISTING(line);
  Run_Mode.ABNORMAL_END = true;
}

// The results of pattern p that its summary reports, noted for the verdict.
void note_pattern_results(int32_t p) {
  for (int32_t n = 1; n <= RUN_ARRAYS.Nph; ++n) {
    if (PH().PHASE_EXCLUDED(n) || PP().Phase_Contribution(n, p) == 0) continue;
    const std::string of = " of phase " + std::to_string(n) + " in pattern " + std::to_string(p);
    Note_Result_Value("the Bragg R-factor" + of, EXPUT_MOD.R_BRAGG(p, n));
    Note_Result_Value("the RF-factor" + of, EXPUT_MOD.R_F(p, n));
    Note_Result_Value("the weight fraction" + of, EXPUT_MOD.WEIGHT_FRACTION(n));
    Note_Result_Value("the standard deviation of the weight fraction" + of, EXPUT_MOD.WEIGHT_FRACTION_SIGMA(n));
    Note_Result_Value("the cell volume" + of, PP().CELL_VOLUME(1, n, p));
    Note_Result_Value("the variance of the cell volume" + of, PP().CELL_VOLUME(2, n, p));
  }
}

// Step 10: the total calculated profile (background added) and its range.
void profile_range(int32_t p) {
  auto& M = EXPUT_MOD;
  auto& P = POINT_ARRAYS;
  const auto& s = S();
  if ((s.Ipr(p) == -1 || s.Ipr(p) == -2) && s.Cry == 0) WRITE_PROFILE_POINTS(p, s.NPTS(p), s.Ipr(p) == -2);
  M.Y_MAX(p) = 0.0f;
  M.Y_MIN(p) = 1.0e20f;
  const int32_t npts = s.NPTS(p);
  if (s.Ipr(p) == -2 && s.Cry == 3) {
    for (int32_t i = 1; i <= npts; ++i) M.Y_MAX(p) = std::max({M.Y_MAX(p), P.Y(i, p), P.YC(i, p)});
    return;
  }
  const bool calc = calculation_pattern(p);
  for (int32_t i = 1; i <= npts; ++i) {
    const float b = BKG_AT_POINT(i, p);
    M.Y_MIN(p) = std::min(M.Y_MIN(p), b);
    const float t = b + P.YC(i, p);
    M.Y_MAX(p) = std::max({M.Y_MAX(p), t, P.Y(i, p)});
    if (calc) P.Y(i, p) = t;
    P.YC(i, p) = t;
  }
}

// The zero shift of a pattern printed in the profile file: the refined zero
// plus the instrumental zero of time-of-flight and energy patterns.
float total_zero(int32_t p) {
  const float zero_i = S().Uni(p) != 0 ? S().IRF_PARAMS(Irf_Zero_i, p) : 0.0f;
  return S().PATTERN_PARAMS(1, p) + zero_i;
}

int32_t total_vectors() {
  int32_t k = 0;
  for (int32_t n = 1; n <= RUN_ARRAYS.Nph; ++n) k += PH().Nvk(n);
  return k;
}

}  // namespace

void Renormalise_Monitor_Counts(int32_t p) {
  constexpr int32_t Data_Unit = 4;
  auto& P = POINT_ARRAYS;
  rt::open(Data_Unit, rt::Open{.file = rt::trim(JOB_NAMES.DATA_FILE(p)) + ".dat", .status = rt::Status::Old,
                               .action = rt::Action::Read});
  std::string line;
  for (int k = 0; k < 4; ++k) rt::read_line(Data_Unit, line);
  float x1 = 0.0f, step = 0.0f, x2 = 0.0f;
  int32_t m = 0;
  if (rt::read_line(Data_Unit, line) == 0 && rt::read_list_ios(line, x1, step, x2) == 0) {
    const float count = 1.5f + (x2 - x1) / step;
    // The count is held to the point arrays: a damaged head never writes
    // past them.
    m = std::isfinite(count) ? static_cast<int32_t>(std::clamp(count, 0.0f, static_cast<float>(RUN_ARRAYS.MaxPOINT)))
                             : 0;
  }
  // Pairs (monitor, counts), five to a record; the reading ends at the end
  // of the file or at a record that does not read.
  int32_t read = 0;
  while (read < m && rt::read_line(Data_Unit, line) == 0) {
    std::array<float, 10> v{};
    if (rt::read_ios(line, "(5(F6.0,F10.0))", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]) != 0) break;
    for (size_t k = 0; k < 10 && read < m; k += 2) {
      ++read;
      P.VAR(read, p) = v[k];
      P.Y(read, p) = v[k + 1];
    }
  }
  rt::close(Data_Unit);
  // Only the pairs read enter the mean monitor and are scaled: the points
  // after them hold variances, not monitor counts.
  double sum = 0.0;
  for (int32_t i = 1; i <= read; ++i) sum += P.VAR(i, p);
  const float mean = read > 0 ? static_cast<float>(sum / read) : 0.0f;
  if (!(mean != 0.0f)) return;
  for (int32_t i = 1; i <= read; ++i) P.YC(i, p) *= P.VAR(i, p) / mean;
}

namespace {

// Step 12.12: the plot file of a pattern.
// True when the annealing run's profile file was written: it ends the
// pattern loop (the later patterns and this pattern's remaining steps are
// not written).
bool plot_file(int32_t p, int32_t reflections) {
  auto& s = S();
  const auto& M = EXPUT_MOD;
  if (s.Prf(p) != 0 && !integrated(p)) {
    if (s.Ins(p) == -11) Renormalise_Monitor_Counts(p);
    switch (s.Prf(p)) {
      case 4: WRITE_PL_4(p, reflections, M.Y_MIN(p), M.Y_MAX(p)); return false;
      case 5: WRITE_PL_5(p, reflections, M.Y_MIN(p), M.Y_MAX(p)); return false;
      case 6: WRITE_PL_6(p, reflections, M.Y_MIN(p), M.Y_MAX(p)); return false;
      case 7: WRITE_AGR(p, reflections, M.Y_MAX(p), s.NPTS(p)); return false;
      default: break;
    }
    OPEN_JOB_FILES(11, p, 1);
    Stop_On_Open_Error();
    if (s.Prf(p) == 2) {
      WRITE_IGOR(p, reflections, RUN_ARRAYS.Nph, s.NPTS(p));
    } else if (s.Prf(p) == 1) {
      WRITE_PRF_BLOCK(p, total_vectors(), reflections, total_zero(p), M.Y_MAX(p));
    } else if (s.Prf(p) == 3 || s.Prf(p) == -3) {
      WRITE_PRF(p, reflections, total_vectors(), M.Y_MIN(p), M.Y_MAX(p));
    }
    rt::close(Profile_File_Unit);
    return false;
  } else if (s.Ipr(p) == -2 && s.Cry == 3) {
    // the profile file of an annealing run on profile points: its own
    // reflection count, no background bound, the largest observed point
    OPEN_JOB_FILES(11, p, 1);
    Stop_On_Open_Error();
    const int32_t count = PH().SA_NREF_PHASE(1, p);
    PP().NREF_PHASE(1, p) = count;
    float y_max = 0.0f;
    const auto& points = POINT_ARRAYS.PROFILE_POINTS;
    for (int32_t i = 1; i <= POINT_ARRAYS.NPROFILE_POINTS && points.allocated() && i <= points.ubound(1); ++i)
      y_max = std::max(y_max, points(i).Yobs + points(i).Bck);
    WRITE_PRF(p, count, total_vectors(), 0.0f, y_max);
    rt::close(Profile_File_Unit);
    return true;
  }
  return false;
}

// Step 12.6: the reflection files and listing of every contributing phase.
void phase_reflections(int32_t p) {
  auto& s = S();
  for (int32_t n = 1; n <= RUN_ARRAYS.Nph; ++n) {
    if (PH().PHASE_EXCLUDED(n) || PP().Phase_Contribution(n, p) == 0) continue;
    EXPUT_MOD.Current_Phase = n;
    if (std::abs(s.Fou(p)) == 6) WRITE_MEM_PRF(n, p);
    const bool profile_matching = std::abs(PH().Jbt(n)) == 2;
    if (profile_matching) {
      OPEN_JOB_FILES(10, p, n);
      Stop_On_Open_Error();
      Write_Phase_Hkl_Head(p, n);
    }
    if ((std::abs(PP().Irf(n, p)) == 4 && PP().Phase_Contribution(n, p) != 0) || s.Cry == 4) {
      if (std::abs(s.Fou(p)) == 6) {
        // the reflection lines of the maximum-entropy file follow its head
        WRITE_MEM_FILE(n, p, EXPUT_MOD.Mem_Unit);
        Maximum_Entropy_Unit = EXPUT_MOD.Mem_Unit;
      }
      const bool listed = s.Uni(p) == 10 || !s.SA_PROFILE_FLAG;
      if (listed) Write_Phase_Listing_Head(p, n);
      if (s.Uni(p) == 10) WRITE_SX_REFLECTIONS(p, n, 1, 1);
      else if (!s.SA_PROFILE_FLAG) WRITE_REFLECTIONS(p, n, 1, 1);
      if (EXPUT_MOD.Mem_Unit > 0 && rt::is_open(EXPUT_MOD.Mem_Unit)) rt::close(EXPUT_MOD.Mem_Unit);
      EXPUT_MOD.Mem_Unit = -1;
      Maximum_Entropy_Unit = 0;
      continue;
    }
    if (std::abs(s.Fou(p)) == 6) WRITE_MEM_FILE(n, p, EXPUT_MOD.Mem_Unit);
    if (s.Res(p) != 0) Open_Microstructure_File(p, n);
    Reflection_Pass(p, n);
    if (EXPUT_MOD.Mem_Unit > 0) rt::close(EXPUT_MOD.Mem_Unit);
    EXPUT_MOD.Mem_Unit = -1;
    if (profile_matching) {
      rt::close(Phase_Reflection_Unit);
      if (const int32_t jvi = std::abs(PH().Jvi(n)); jvi >= 10 && jvi <= 13)
        WRITE_CDR_TEMPLATE(EXPUT_MOD.Template_Count, n, p);
    }
    if (s.Res(p) != 0) Close_Microstructure_File(p, n);
  }
}

// Step 12: everything written per refined pattern; false when the annealing
// profile file ended the pattern loop.
bool pattern_results(int32_t p) {
  auto& s = S();
  const bool tof_bank = EXPUT_MOD.TOF_IRF_Request(p);
  if (tof_bank) Write_Tof_Irf_Bank_Head(p, total_zero(p));
  const int32_t reflections = Weight_Fractions(p);
  Write_Structure_Files(p);
  if (s.Fou(p) != 0) {
    // The .msf name for maximum-entropy data of a density run.
    const bool msf = std::abs(s.Fou(p)) == 6 && PH().itypd(1, p) == 2;
    OPEN_JOB_FILES(7, p, 1, msf ? std::optional<std::string_view>("msf") : std::nullopt);
    Stop_On_Open_Error();
  }
  if (const int32_t fou = std::abs(s.Fou(p)); fou == 2) {
    WRITE_SHELX_TEMPLATE(p);
  } else if (fou == 7) {
    WRITE_SUPERFLIP_INPUT(p);
    WRITE_EDMA_INPUT(p);
  } else if (fou >= 3) {
    WRITE_FOURIER_TEMPLATE(p);
  }
  if (s.Hkl(p) != 0 && s.Hkl(p) != 10) {
    OPEN_JOB_FILES(8, p, 1);
    Stop_On_Open_Error();
  }
  if (s.Rpa == 2) {
    OPEN_JOB_FILES(9, p, 1);
    Stop_On_Open_Error();
    Write_Sav_Head(p);
  }
  phase_reflections(p);
  note_pattern_results(p);
  if (s.Cry == 0 && !integrated(p)) Write_Bragg_Summary(p);
  if (s.Rpa == 2) {
    rt::write(Sav_File_Unit, "(I4)", -100);
    rt::close(Sav_File_Unit);
  }
  if (calculation_pattern(p) && s.Dum != 0) Write_Simulated_Pattern(p);
  if (p == 1) {
    for (int32_t n = 1, offset = 0; n <= RUN_ARRAYS.Nph; offset += PH().Nat(n), ++n) {
      EXPUT_MOD.Current_Phase = n;
      const int32_t fou = std::abs(s.Fou(1));
      // The older build's own map of flipping-ratio phases: the spin density
      // of the orbital atoms in direct space, as a binary and a VTK grid.
      const bool older_map = Run_Mode.BROVENIX32 && Mag_Density_Map_Of_Phase(n, offset);
      if (!older_map && PH().itypd(n, p) == 2 && (fou == 4 || fou == 6)) {
        WRITE_MESSAGE(" => Generating binary file with calculated electron or spin density ...");
        GEN_FOURIER_DENSITY(p, n, offset, PH().Nat(n));
      }
      if (PH().Jdi(n) != 0) WRITE_ATOM_FILE(n, offset);
    }
  }
  if (WRITE_OUT_MOD.CALC_OUTPUT_SWITCH || SEQUENTIAL_SETTINGS.CALC_FILE) WRITE_CALC(p, EXPUT_MOD.Y_MAX(p));
  if (plot_file(p, reflections)) return false;
  if (s.Ipr(p) == 1) WRITE_INTENSITY_TABLE(p);
  for (int32_t n = 1; n <= RUN_ARRAYS.Nph; ++n) {
    const int32_t irf = PP().Irf(n, p);
    if (PH().Isy(n) != 0 && irf < 1 && irf != -4 && !PH().SUPERSPACE_PHASE(n)) WRITE_MSTF(p, reflections, n);
  }
  if (tof_bank) Write_Tof_Irf_Bank_End();
  return true;
}

}  // namespace

void Stop_On_Open_Error() {
  if (Engine_Error_State.flag) STOP_MESSAGE(Engine_Error_State.message, 1);
}

void EXPUT(int32_t n) {
  (void)n;  // the work vectors are the 16 phase slots of EXPUT_MOD
  auto& s = S();
  auto& M = EXPUT_MOD;
  const int32_t npatt = RUN_ARRAYS.NPATT, nph = RUN_ARRAYS.Nph;
  clear_r_tables();
  Merge_Listing_State.reset();
  RESULT_VERDICT.reset();
  // A text held by an earlier problem whose run stopped (a sequential
  // series goes on to its next file) is never written.
  CONTROL_FILE_WRITER.Held.reset();

  // Step 2: background and difference files, anomalous reference.
  bool any_calculation_pattern = false;
  int32_t reference = 0;
  for (int32_t p = 1; p <= npatt; ++p) {
    if (!refined(p)) continue;
    if (calculation_pattern(p)) any_calculation_pattern = true;
    if (s.Ppl(p) >= 2 && s.Ppl(p) <= 4) Write_Background_File(p);
    if (s.Anm(p) == -1) {
      reference = p;
      M.Anomalous_Reference_Found = true;
    }
  }
  // Step 3.
  if (M.Anomalous_Reference_Found && reference != 0) {
    for (int32_t p = 1; p <= npatt; ++p) {
      if (s.Anm(p) == 1) {
        WRITE_PGF_SINTL(p, reference, s.NPTS(p), s.NPTS(reference));
        WRITE_MESSAGE(" Calculating Anomalous_Difference_Patterns ");
      } else if (s.Anm(p) == 2) {
        WRITE_ANOMALOUS_PRF(p, reference, s.NPTS(p));
        WRITE_MESSAGE(" Calculating Anomalous_Simulated_Difference_Patterns ");
      }
    }
  }

  // Step 4: ATZ from the refined atoms, except where the control file gave
  // the value: the listing said that one is used for the weight fractions,
  // and the new control file keeps it.
  for (int32_t k = 1; k <= nph; ++k) {
    const int32_t jbt = std::abs(PH().Jbt(k));
    if (PH().Jbt(k) != 0 && jbt != 4 && jbt != 6 && jbt != 7 && jbt != 10) continue;
    M.Current_Phase = k;
    float mass = 0.0f, atz = 0.0f;
    WRITE_ATOM_MASS(k, mass, atz, false);
    if (!WRITE_OUT_MOD.ATZ_GIVEN(k)) PH().ATZ(k) = atz;
  }

  new_control_file(any_calculation_pattern);  // step 5

  // Steps 6 and 7.
  // Symmetry-mode phases: the parent structure first, then each phase's
  // mode-built structures, which replace its stored positions from here on.
  for (int32_t k = 1, parent = 0; k <= nph; ++k) {
    if (std::abs(PH().Jbt(k)) != 6) continue;
    // The older build writes no simple CIF.
    if (parent++ == 0 && !Run_Mode.BROVENIX32) WRITE_SIMPLE_CIF(rt::trim(JOB_NAMES.CODFIL) + "_parent.cif", nph, 1);
    M.Current_Phase = k;
    WRITE_MODE_STRUCTURES(k, PH().Nat(k));
  }
  for (int32_t k = 1; k <= nph; ++k) {
    if (PH().N_Domains(k) == 0) continue;
    M.Current_Phase = k;
    WRITE_DOMAIN_ZUV(k);
  }

  // Step 8: moment listings.
  for (int32_t k = 1, offset = 0; k <= nph; offset += PH().Nat(k), ++k) {
    if (PH().Jbt(k) < 0)
      WRITE_MOM_FOURIER_CRYST(k, offset);
    else
      WRITE_MOM_FOURIER_SPHER(k, offset);
  }

  if (RUN_ARRAYS.N_Refined >= 2 && s.Mat != 0) Write_Correlations();  // step 9

  for (int32_t p = 1; p <= npatt; ++p)
    if (refined(p)) profile_range(p);  // step 10

  // Step 11: TOF resolution requests, kept for the rest of the program run.
  bool any_tof_request = false;
  for (int32_t p = 1; p <= npatt; ++p) {
    if ((s.Res(p) == 0 && s.Uni(p) == 1) || s.New_IRF_Switch != 0) M.TOF_IRF_Request(p) = true;
    any_tof_request = any_tof_request || M.TOF_IRF_Request(p);
  }
  if (any_tof_request) Open_Tof_Irf_File();

  for (int32_t p = 1; p <= npatt; ++p)
    if (refined(p) && !pattern_results(p)) break;  // step 12

  // Step 13.
  if (any_tof_request) rt::close(Tof_Irf_Unit);
  rt::close(Fourier_File_Unit);
  rt::close(Reflection_File_Unit);

  // Step 14.
  if (s.Cry == 0)
    for (int32_t p = 1; p <= npatt; ++p)
      if (!integrated(p) && std::abs(s.Job(p)) < 2 && RUN_ARRAYS.N_Refined != 0 && s.Ana(p) != 0)
        ANALYSIS_REFINEMENT(p, RUN_ARRAYS.Nph, RUN_ARRAYS.N_Refined);

  Write_Final_Parameters();  // step 15

  // Step 16: the background array refilled for every pattern.
  for (int32_t p = 1; p <= npatt; ++p)
    for (int32_t i = 1; i <= s.NPTS(p); ++i) POINT_ARRAYS.BK(i, p) = BKG_AT_POINT(i, p);

  // Steps 17 and 18.
  if ((s.Rpa == -5 || s.Rpa == -4 || s.Rpa == -1) && nph >= 1 && !PH().MAG_ONLY(1)) Write_Cif_Family();
  if (s.Rpa < -1) WRITE_SEQUENTIAL_SUMMARY();

  // Step 19.
  if (s.Rpa >= 1 && rt::is_open(Rpa_File_Unit)) rt::write_line(Rpa_File_Unit, std::string(80, '-'));
  rt::close(Rpa_File_Unit);
  rt::close(Microstructure_Unit);

  // Step 20.
  for (int32_t p = 1; p <= npatt; ++p)
    if (s.Ipr(p) >= 2)
      for (int32_t k = 1; k <= nph; ++k)
        if (PP().Phase_Contribution(k, p) != 0)
          WRITE_PHASE_CONTRIBUTION(p, k, std::abs(PH().Jbt(k)) == 10 && PH().Isy(k) == 2 ? -1 : 0);

  WRITE_DIMENSIONS(Listing_Unit);  // step 21
  results_judged();
}

}  // namespace brovenix
