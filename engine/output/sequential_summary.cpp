// The sequential summary file <code>.seq: one keyword record per refinement
// (counts, temperatures and run numbers, chi-square, per phase R-factors,
// volume and weight fraction, every refined parameter). A sequential series
// appends one record per data file.
#include <cmath>
#include <string>

#include "engine/output/output_driver.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_mode.h"
#include "engine/run/sequential_settings.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

void WRITE_SEQUENTIAL_SUMMARY() {
  auto& s = PATTERN_SETTINGS;
  const auto& M = EXPUT_MOD;
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  const auto& r = REFINED_PARAMETER_ARRAYS;
  const int32_t u = Sequential_Summary_Unit;
  const std::string name = rt::trim(JOB_NAMES.CODFIL) + ".seq";
  // -5 and -3 start the file afresh; every other value below -1 appends.
  const bool fresh = s.Rpa == -5 || s.Rpa == -3;
  const int ios = rt::open_ios(u, rt::Open{.file = name,
                                           .status = fresh ? rt::Status::Replace : rt::Status::Unknown,
                                           .position = fresh ? rt::Position::Rewind : rt::Position::Append,
                                           .action = rt::Action::Write});
  if (ios != 0) STOP_MESSAGE(" => Error opening the sequential summary file " + name + ": " + Io_Reason(ios), 1);
  // The later data files of a series append to the file the first one started.
  if (fresh && Run_Mode.SEQ_MODE != 0) s.Rpa = -2;

  const int32_t np = RUN_ARRAYS.N_Refined, npatt = RUN_ARRAYS.NPATT, nph = RUN_ARRAYS.Nph;
  rt::write(u, "(A)", "NEW_REFINEMENT       " + rt::trim(JOB_NAMES.DATA_FILE(1)));
  rt::write(u, "(A,I5)", "NUMPAR ", np);
  rt::write(u, "(A,I5)", "N_PATT ", npatt);
  rt::write(u, "(A,I5)", "NPHASE ", nph);
  // Pairs of (temperature, run number), 25 to a line: the items alternate in
  // type, so the list is built item by item.
  rt::OutList parval = rt::detail::out_list("PARVAL ", SEQUENTIAL_SETTINGS.N_PROCESSED);
  for (int32_t p = 1; p <= npatt; ++p) {
    rt::detail::add_out(parval, s.TSample(p));
    rt::detail::add_out(parval, s.Numor(p));
  }
  rt::detail::write_unit(u, "(A,I5,2X,25(F10.4,I9))", parval, true);
  rt::write(u, "(A,G17.6)", "GLOBAL_CHI_2 ", REFINEMENT_CYCLE_STATE.Current_Chi2);
  for (int32_t n = 1; n <= nph; ++n) {
    rt::write(u, "(I6,A,2G18.8)", n, "         R_Bragg(%):", M.R_BRAGG(1, n), M.R_F(1, n));
    rt::write(u, "(I6,A,2G18.8)", n, "   Unit_Cell_Volume:", pp.CELL_VOLUME(1, n, 1),
              std::sqrt(std::abs(pp.CELL_VOLUME(2, n, 1))));
    rt::write(u, "(I6,A,2G18.8)", n, "    Weight_Fraction:", M.WEIGHT_FRACTION(n), M.WEIGHT_FRACTION_SIGMA(n));
  }
  for (int32_t i = 1; i <= np; ++i) rt::write(u, "(I6,A,2G18.8)", i, rt::fit(r.NAMPAR(i), 50), r.VALX(i), r.SVALX(i));
  rt::close(u);
}

}  // namespace brovenix
