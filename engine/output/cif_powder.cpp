// The powder-pattern CIF <data file>_prof.cif of one pattern: header,
// instrument template for the user, probe and wavelength, reliability
// factors, the profile points (observed with its deviation, calculated with
// background, background) and the reflections of the first wavelength.
#include <cmath>
#include <cstdlib>

#include "crystlib/math/zorl_angle_constants.h"
#include "engine/input/reflection_generation.h"
#include "engine/output/cif_files.h"
#include "engine/output/cif_internal.h"
#include "engine/output/output_driver.h"
#include "engine/run/job_names.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_clock.h"
#include "engine/run/run_mode.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

using namespace cif;

const PATTERN_SETTINGS_Type& S() { return PATTERN_SETTINGS; }

void padded(const std::string& text, size_t width) { Line(rt::fit(text, width)); }

// Both limits of a region belong to it, so a point lying exactly on LowT or HighT is excluded. At
// most 30 regions are examined, whatever Nex holds, and with Nex at 0 the loop does not run and
// every x is kept.
bool excluded(int32_t p, float x) {
  for (int32_t j = 1; j <= std::min(S().Nex(p), 30); ++j)
    if (S().LowT(j, p) <= x && x <= S().HighT(j, p)) return true;
  return false;
}

// Decides between starting the file and continuing it. The first call with a name goes through
// Open_Replace; a second call with the same name, while the unit is still open, appends, so
// several patterns can follow one another in one file.
void open_powder_file(const std::string& file) {
  auto& state = CIF_OUTPUT_STATE;
  // The name alone is not enough: Open_Name keeps its value after the unit has been closed
  // elsewhere, and such a leftover name must lead to a replaced file, not to an append.
  if (rt::is_open(Cif_Output_Unit) && state.Open_Name == file) {
    rt::close(Cif_Output_Unit);
    rt::open(Cif_Output_Unit, rt::Open{.file = file,
                                       .status = rt::Status::Unknown,
                                       .position = rt::Position::Append,
                                       .action = rt::Action::Write});
  } else {
    Open_Replace(file);
  }
  // Recorded after either branch, because the next call compares its file with this name to choose
  // between append and replace.
  state.Open_Name = file;
}

// Opens the data block that everything written later for this pattern belongs to. A pattern number
// below 1 or a blank data file name leaves data empty, which selects the fallback name
// data_profile and a "?" as block id.
void header(int32_t p) {
  const std::string rule47 = "#" + std::string(46, '=');
  const std::string data = p >= 1 ? rt::trim(JOB_NAMES.DATA_FILE(p)) : std::string();
  Line(" ");
  Line(rule47);
  rt::write(Cif_Output_Unit, "(A,I3)", "# Powder diffraction pattern number ", p);
  Line(rule47);
  // The older build writes neither the date line nor the audit lines.
  const bool older = Run_Mode.BROVENIX32;
  if (!older) Line("#  " + rt::trim(Run_Clock.DATE_TIME_TEXT));
  Line(" ");
  // The block name and the block id below come from the same trimmed text: a data file called lab6
  // gives data_lab6 and the id lab6. Keep the two in step.
  Line(data.empty() ? "data_profile" : "data_" + data);
  if (!older) Audit_Lines();
  Line(" ");
  Line(data.empty() ? "_pd_block_id      ?" : "_pd_block_id    " + data);
}

// Takes no pattern number because the text is the same for each one. Every "?" is the CIF mark for
// an unknown value and keeps its data name valid until the user fills it in.
void instrument_template() {
  // The two indents bring continuation comments under the "#" of the line they continue: 42 blanks
  // after the 31-character calibration name with its 11 blanks, 34 after the scan method, where
  // "?" stands in column 32.
  const std::string b42(42, ' '), b34(34, ' ');
  // CIF recognises a semicolon as a text delimiter only in the first column. The "; ?" and ";"
  // lines therefore work in pairs and must not be indented, or the text field would stay open and
  // swallow the items after it.
  const std::string lines[] = {"#" + std::string(78, '='),
                               "# 9. INSTRUMENT CHARACTERIZATION",
                               "",
                               "_exptl_special_details",
                               "; ?",
                               ";",
                               "",
                               "# if regions of the data are excluded, the reason(s) are supplied here:",
                               "_pd_proc_info_excluded_regions",
                               "; ?",
                               ";",
                               "",
                               "# The following item is used to identify the equipment used to record",
                               "# the powder pattern when the diffractogram was measured at a laboratory",
                               "# other than the authors' home institution, e.g. when neutron or synchrotron",
                               "# radiation is used.",
                               "",
                               "_pd_instr_location",
                               "; ?",
                               ";",
                               "_pd_calibration_special_details           # description of the method used",
                               b42 + "# to calibrate the instrument",
                               "; ?",
                               ";",
                               "",
                               "_diffrn_ambient_temperature    ?",
                               "_diffrn_source                 ?",
                               "_diffrn_source_target          ?",
                               "_diffrn_source_type            ?",
                               // One blank more than the column of the others: the
                               // name is 31 characters long, and "?" joined to it
                               // would make a data name without a value.
                               "_diffrn_measurement_device_type ?",
                               "_diffrn_detector               ?",
                               "_diffrn_detector_type          ?  # make or model of detector",
                               "",
                               "_pd_meas_scan_method           ?  # options are 'step', 'cont',",
                               b34 + "# 'tof', 'fixed' or",
                               b34 + "# 'disp' (= dispersive)",
                               "_pd_meas_special_details",
                               ";  ?",
                               ";",
                               "",
                               "# The following two items identify the program(s) used (if appropriate).",
                               "_computing_data_collection        ?",
                               "_computing_data_reduction         ?",
                               "",
                               "# Describe any processing performed on the data, prior to refinement.",
                               "# For example: a manual Lp correction or a precomputed absorption correction",
                               "_pd_proc_info_data_reduction      ?",
                               "",
                               "# The following item is used for angular dispersive measurements only.",
                               "",
                               "_diffrn_radiation_monochromator   ?",
                               "",
                               "# The following items are used to define the size of the instrument.",
                               "# Not all distances are appropriate for all instrument types.",
                               "",
                               "_pd_instr_dist_src/mono           ?",
                               "_pd_instr_dist_mono/spec          ?",
                               "_pd_instr_dist_src/spec           ?",
                               "_pd_instr_dist_spec/anal          ?",
                               "_pd_instr_dist_anal/detc          ?",
                               "_pd_instr_dist_spec/detc          ?",
                               "",
                               "# 10. Specimen size and mounting information",
                               "",
                               "# The next three fields give the specimen dimensions in mm.  The equatorial",
                               "# plane contains the incident and diffracted beam.",
                               "",
                               "_pd_spec_size_axial               ?       # perpendicular to",
                               b42 + "# equatorial plane",
                               "",
                               "_pd_spec_size_equat               ?       # parallel to",
                               b42 + "# scattering vector",
                               b42 + "# in transmission",
                               "",
                               "_pd_spec_size_thick               ?       # parallel to",
                               b42 + "# scattering vector",
                               b42 + "# in reflection",
                               "",
                               "_pd_spec_mounting                         # This field should be",
                               b42 + "# used to give details of the",
                               b42 + "# container.",
                               "; ?",
                               ";",
                               "",
                               "_pd_spec_mount_mode               ?       # options are 'reflection'",
                               b42 + "# or 'transmission'",
                               "",
                               "_pd_spec_shape                    ?       # options are 'cylinder'",
                               b42 + "# 'flat_sheet' or 'irregular'",
                               ""};
  for (const std::string& l : lines) padded(l, 92);
}

// Writes single items, not a loop, so their order is free for a CIF reader; the comment lines
// between them are what separates the two groups of R-factors, and each value must stay under its
// own comment.
void radiation_and_reliability(int32_t p) {
  Line(std::string(5, ' '));
  // Job picks the probe: 0 and 2 are x-rays, 1 and 3 neutrons, 4 and -4 electrons. With any other
  // value the probe line is left out altogether.
  switch (S().Job(p)) {
    case 0:
    case 2: Line("_diffrn_radiation_probe                x-rays "); break;
    case 1:
    case 3: Line("_diffrn_radiation_probe                neutrons "); break;
    case 4:
    case -4: Line("_diffrn_radiation_probe                electrons "); break;
    default: break;
  }
  // A wavelength is written just for patterns with Uni 0, the case whose abscissa profile_points
  // writes as 2theta; for time of flight and energy the item is absent.
  if (S().Uni(p) == 0)
    rt::write(Cif_Output_Unit, "(A,F10.4)", rt::fit("_diffrn_radiation_wavelength", 36), S().Lambda1(p));
  Line(std::string(5, ' '));
  const auto value = [](const char* name, size_t width, float v) {
    rt::write(Cif_Output_Unit, "(A,F12.4)", rt::fit(name, width), v);
  };
  Lines({"#  The following profile R-factors are NOT CORRECTED for background",
         "#  The sum is extended to all non-excluded points.", "#  These are the current CIF standard", " "});
  // These three come from the RP, RWP and REXP arrays, the background-corrected ones below from
  // CRP, CRWP and CREXP. The corrected names carry an extra "c" so that no data name occurs twice
  // in the block.
  value("_pd_proc_ls_prof_R_factor", 35, S().RP_PATTERN(p));
  value("_pd_proc_ls_prof_wR_factor", 35, S().RWP_PATTERN(p));
  value("_pd_proc_ls_prof_wR_expected", 35, S().REXP_PATTERN(p));
  Lines({" ", "#  The following profile R-factors are CORRECTED for background",
         "#  The sum is extended to all non-excluded points.",
         "#  These items are not in the current CIF standard, but are defined above", " "});
  value("_pd_proc_ls_prof_cR_factor", 36, S().CRP_PATTERN(p));
  value("_pd_proc_ls_prof_cwR_factor", 36, S().CRWP_PATTERN(p));
  value("_pd_proc_ls_prof_cwR_expected", 36, S().CREXP_PATTERN(p));
  Lines({" ", "#  The following items are not in the CIF standard, but are defined above", " "});
  value("_pd_proc_ls_prof_chi2", 32, S().CHI2_PATTERN(p));
  value("_pd_proc_ls_prof_echi2", 32, S().ECHI2_PATTERN(p));
  Line("  ");
}

// All lines are constants, including the peak cutoff of 0.00500; nothing is read from the
// settings. The lone semicolons again open and close text fields, the last pair enclosing an empty
// one.
void refinement_texts() {
  padded("_pd_proc_ls_background_function", 34);
  padded(";   Brovenix Background function number", 41);
  padded(";", 79);
  padded("", 79);
  padded("_exptl_absorpt_process_details", 79);
  padded(";   Brovenix Absorption/surface roughness correction", 56);
  padded(" No correction is applied ?.", 79);
  padded(";", 79);
  padded("", 79);
  padded("_pd_proc_ls_profile_function", 79);
  padded(";", 79);
  padded(";", 79);
  padded("_pd_proc_ls_peak_cutoff 0.00500", 79);
  Line("_pd_calc_method  \"   Rietveld Refinement\" ");
  padded("", 79);
  padded("#---- raw/calc data loop -----", 33);
}

// Uni is tested three times here: for the range items, for the name of the abscissa column and for
// its value in each row. A new abscissa kind needs all three, since a loop must have as many
// values per row as it has names.
void profile_points(int32_t p) {
  const auto& s = S();
  const auto& P = POINT_ARRAYS;
  // Pattern parameter 1 is the zero shift, which is subtracted from the measured abscissa. With
  // Thmin 10 and a shift of 0.05 the measured range starts at 10.000000 and the processed one at
  // 9.950000.
  const float zero = s.PATTERN_PARAMS(1, p);
  const int32_t uni = s.Uni(p);
  const auto range = [](const char* name, float v) {
    rt::write(Cif_Output_Unit, "(A,F14.6)", rt::fit(name, 26), v);
  };
  switch (uni) {
    case 0:
      range("_pd_meas_2theta_range_min", s.Thmin(p));
      range("_pd_meas_2theta_range_max", s.Thmax(p));
      range("_pd_meas_2theta_range_inc", s.Step(p));
      range("_pd_proc_2theta_range_min", s.Thmin(p) - zero);
      range("_pd_proc_2theta_range_max", s.Thmax(p) - zero);
      range("_pd_proc_2theta_range_inc", s.Step(p));
      break;
    case 1: Line("_pd_proc_d_spacing "); break;
    case 2: padded("_pd_proc_energy_incident", 26); break;
    default: break;
  }
  // The order of the names fixes the order of the row: point number, abscissa, observed,
  // calculated, background. For an unknown Uni no abscissa name is written, and the row gets 11
  // blanks in its place, so names and values still agree at four.
  Lines({" ", "loop_", "_pd_proc_point_id"});
  switch (uni) {
    case 1: Line("_pd_proc_d_spacing "); break;
    case 2: padded("_pd_proc_energy_incident", 26); break;
    case 0: padded("_pd_proc_2theta_corrected", 28); break;
    default: break;
  }
  Lines({"_pd_proc_intensity_total", "_pd_calc_intensity_total", "_pd_proc_intensity_bkg_calc", " "});
  const float zero_i = uni != 0 ? s.IRF_PARAMS(Irf_Zero_i, p) : 0.0f;
  const float dtt1 = s.EFFECTIVE_DTT(1, p);
  int32_t written = 0;
  for (int32_t i = 1; i <= s.NPTS(p); ++i) {
    const float x = P.TXV(i, p);
    // The test uses the abscissa before the zero shift. Skipped points keep their numbers: if 40
    // to 49 of 100 points are excluded, the ids jump from 39 to 50 and the count written at the
    // end is 90.
    if (excluded(p, x)) continue;
    std::string line = rt::write_string("(I6)", i) + "   ";
    switch (uni) {
      case 0: line += rt::fit(rt::write_string("(F8.4)", x - zero), 11); break;
      // Time of flight becomes a d spacing by removing both zeros and dividing by the effective
      // DTT1. With x = 15050, zero = 50, zero_i = 0 and DTT1 = 5000 the column shows 3.0000.
      case 1: line += rt::fit(rt::write_string("(F8.4)", (x - zero - zero_i) / dtt1), 11); break;
      // The energy in eV takes 15 columns: the intensities follow it.
      case 2: line += rt::write_string("(F15.4)", (x - zero) * 1000.0f) + " "; break;
      default: line += std::string(11, ' '); break;
    }
    // VAR is a variance, so its root is the deviation: 400 gives 20. The absolute value keeps a
    // negative variance from giving a NaN.
    line += Value_Text(P.Y(i, p), std::sqrt(std::abs(P.VAR(i, p))), 30) + " ";
    line += rt::write_string("(2F18.4)", P.YC(i, p), P.BK(i, p));
    // Rows are filled up to 132 characters, but the width is raised to the length of a longer row,
    // so the last intensity column cannot be cut off.
    Line(rt::fit(line, std::max<size_t>(132, line.size())));
    ++written;
  }
  // Has to follow the rows, as the number is known only then. Being a new data name, it also ends
  // the point loop.
  rt::write(Cif_Output_Unit, "(A,I7)", "_pd_proc_number_of_points", written);
}

// Lists the stored reflections of all phases together; the phase id column tells them apart. The
// ten names below and the ten values of both row formats must keep the same order and number.
void reflections(int32_t p) {
  const auto& s = S();
  const auto& R = REFLECTION_ARRAYS;
  const auto& ph = PHASE_SETTINGS;
  Line(" ");
  padded("loop_", 31);
  for (const char* c : {"_refln_index_h", "_refln_index_k", "_refln_index_l", "_refln_mult", "_pd_refln_phase_id",
                        "_refln_observed_status", "_refln_F_squared_meas", "_refln_F_squared_calc",
                        "_refln_phase_calc", "_refln_d_spacing"})
    padded(std::string(6, ' ') + c, 31);
  int32_t count = 0;
  for (int32_t q = 1; q <= Max_Phases; ++q) count += PHASE_PATTERN_PARAMETERS.NREF_PHASE(q, p);
  // Reflections are read from positions 1 to count, so the sum over the phases is capped at the
  // array size to keep r within bounds.
  count = std::min(count, RUN_ARRAYS.MaxREFLX);
  const float zero = s.PATTERN_PARAMS(1, p);
  for (int32_t r = 1; r <= count; ++r) {
    int32_t h = 0, k = 0, l = 0, wave = 0, n = 0;
    Unpack_Irefs(R.IREFS(r, p), h, k, l, wave, n);
    // The packed code also holds the wavelength number; entries of a further wavelength are passed
    // over so that they add no rows of their own.
    if (wave != 1) continue;
    const float x = R.REFS(r, 2, p);
    // The range limits are shifted by the zero because x is compared on the corrected scale. The
    // whole test depends on Nex: without excluded regions no reflection is dropped, not even one
    // outside Thmin to Thmax.
    if (s.Nex(p) >= 1 && (excluded(p, x) || x < s.Thmin(p) - zero || x > s.Thmax(p) - zero)) continue;
    const int32_t m = R.IHKL(r, p);
    const float phase_deg = R.FHASEN(r, p) * zorl::Degrees_Per_Radian_F;
    // The phase number is checked before Nvk(n) is read, so a bad n cannot index outside the
    // array. With a propagation vector the indices become fractional: h = 1 and a component of 0.5
    // print as 1.50. When m is outside 1 to 24 the integer form is used.
    if (n >= 1 && n <= Max_Phases && ph.Nvk(n) != 0 && m >= 1 && m <= 24)
      rt::write(Cif_Output_Unit, "(3F7.2,2I3,2X,A,2X,2F14.4,F8.2,F10.5)", h + ph.PVK(1, m, n), k + ph.PVK(2, m, n),
                l + ph.PVK(3, m, n), R.MLT(r, p), n, "o", R.FOBS(r, p), R.FF(r, p), phase_deg, R.REFS(r, 4, p));
    else
      rt::write(Cif_Output_Unit, "(3I4,2I3,2X,A,2X,2F14.4,F8.2,F10.5)", h, k, l, R.MLT(r, p), n, "o", R.FOBS(r, p),
                R.FF(r, p), phase_deg, R.REFS(r, 4, p));
  }
}

}  // namespace

// The file must be opened first, since every later step writes to the shared unit, and the header
// must come next, as items before a "data_" line would belong to no block.
void WRITE_POWDER_CIF(const std::string& file, int32_t p) {
  open_powder_file(file);
  header(p);
  instrument_template();
  radiation_and_reliability(p);
  refinement_texts();
  profile_points(p);
  reflections(p);
  Character_Set_Trailer();
  // Flushed but not closed: the text reaches the file now, while the open unit lets the next call
  // with the same name append.
  rt::flush(Cif_Output_Unit);
}

}  // namespace brovenix
