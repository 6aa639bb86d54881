// The powder-profile CIF writer: a template of instrument and specimen
// items for the user to fill, the items the pattern gives, optional profile
// agreement factors and the observed and calculated profile, point by point.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats_powder.h"
#include "crystlib/scattering/zorl_console_messages.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "crystlib/formats/io_formats_internal.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

using io_detail::fixed;
using io_detail::integer;

// Adds one powder-pattern block to a CIF, or starts the CIF when the file does not exist.
// Write_Powder_Cif closes the unit that may still hold the file, counts the blocks already there
// and only then opens the unit for writing; the count fixes the new block's name. The block is
// then written top to bottom through one lambda: header, fixed templates, items from the pattern,
// optional agreement factors and the profile loop. The kind of abscissa decides both the loop's
// column names and the filling of each row, so the two places have to change together.
constexpr int New_File_Unit = 61;

// Instrument and specimen template; "" stands for a blank line.
const char* const Instrument_Template[] = {
    "#==============================================================================",
    "# 9. INSTRUMENT CHARACTERIZATION", "", "_exptl_special_details", "; ?", ";", "",
    "# if regions of the data are excluded, the reason(s) are supplied here:", "_pd_proc_info_excluded_regions",
    "; ?", ";", "", "# The following item is used to identify the equipment used to record",
    "# the powder pattern when the diffractogram was measured at a laboratory",
    "# other than the authors' home institution, e.g. when neutron or synchrotron", "# radiation is used.", "",
    "_pd_instr_location", "; ?", ";", "_pd_calibration_special_details           # description of the method used",
    "                                          # to calibrate the instrument", "; ?", ";", "",
    "_diffrn_ambient_temperature    ?", "_diffrn_source                 ?", "_diffrn_source_target          ?",
    "_diffrn_source_type            ?",
    // A blank between the name and its "?": glued together they make one
    // word, a data name without a value, which no CIF reader accepts.
    "_diffrn_measurement_device_type ?", "_diffrn_detector               ?",
    "_diffrn_detector_type          ?  # make or model of detector", "",
    "_pd_meas_scan_method           ?  # options are 'step', 'cont',", "                                  # 'tof', 'fixed' or",
    "                                  # 'disp' (= dispersive)", "_pd_meas_special_details", ";  ?", ";", "",
    "# The following two items identify the program(s) used (if appropriate).", "_computing_data_collection        ?",
    "_computing_data_reduction         ?", "", "# Describe any processing performed on the data, prior to refinement.",
    "# For example: a manual Lp correction or a precomputed absorption correction", "_pd_proc_info_data_reduction      ?",
    "", "# The following item is used for angular dispersive measurements only.", "",
    "_diffrn_radiation_monochromator   ?", "", "# The following items are used to define the size of the instrument.",
    "# Not all distances are appropriate for all instrument types.", "", "_pd_instr_dist_src/mono           ?",
    "_pd_instr_dist_mono/spec          ?", "_pd_instr_dist_src/spec           ?", "_pd_instr_dist_spec/anal          ?",
    "_pd_instr_dist_anal/detc          ?", "_pd_instr_dist_spec/detc          ?", "",
    "# 10. Specimen size and mounting information", "",
    "# The next three fields give the specimen dimensions in mm.  The equatorial",
    "# plane contains the incident and diffracted beam.", "", "_pd_spec_size_axial               ?       # perpendicular to",
    "                                          # equatorial plane", "", "_pd_spec_size_equat               ?       # parallel to",
    "                                          # scattering vector", "                                          # in transmission",
    "", "_pd_spec_size_thick               ?       # parallel to", "                                          # scattering vector",
    "                                          # in reflection", "",
    "_pd_spec_mounting                         # This field should be",
    "                                          # used to give details of the",
    "                                          # container.", "; ?", ";", "",
    "_pd_spec_mount_mode               ?       # options are 'reflection'", "                                          # or 'transmission'",
    "", "_pd_spec_shape                    ?       # options are 'cylinder'",
    "                                          # 'flat_sheet' or 'irregular'", ""};

// One template line and the width it is padded to with blanks when written.
struct Padded {
  const char* text;
  int width;
};
// Fixed text, the same for each pattern: the peak cutoff and the method are not taken from the
// data. A ";" in the first column opens or closes a CIF text field, so these lines have to keep
// their order and must not be indented.
const Padded Refinement_Block[] = {{"  ", 2},
                                   {"_pd_proc_ls_background_function   ", 34},
                                   {";   Background function description  ", 37},
                                   {";", 79},
                                   {"", 79},
                                   {"_exptl_absorpt_process_details", 79},
                                   {";   Absorption/surface roughness correction description    ", 59},
                                   {" No correction is applied ?.", 79},
                                   {";", 79},
                                   {"", 79},
                                   {"_pd_proc_ls_profile_function", 79},
                                   {";   Profile function description", 78},
                                   {";", 79},
                                   {"_pd_proc_ls_peak_cutoff 0.00500", 79},
                                   {"_pd_calc_method  \"   Rietveld Refinement\" ", 42},
                                   {"", 79},
                                   {"#---- raw/calc data loop -----   ", 33}};


// The unit the block goes to: the unit that held the file (closed by the
// caller) reopened for appending, or a new file on unit 61 (another free
// unit when 61 holds another file).
int32_t open_for_block(const std::string& name, int32_t held) {
  const auto free_or = [](int preferred) { return rt::is_open(preferred) ? rt::free_unit() : preferred; };
  if (rt::file_exists(name)) {
    const int32_t unit = held > 0 ? held : free_or(New_File_Unit);
    // Append keeps the blocks already in the file and puts the new one behind them.
    rt::open(unit, {.file = name, .status = rt::Status::Unknown, .position = rt::Position::Append,
                    .action = rt::Action::Write});
    return unit;
  }
  const int32_t unit = free_or(New_File_Unit);
  rt::open(unit, {.file = name, .status = rt::Status::Replace, .position = rt::Position::Rewind,
                  .action = rt::Action::Write});
  return unit;
}

// The blocks data_profile.. the file already holds.
int32_t profile_blocks(const std::string& name) {
  int32_t n = 0;
  // A missing file holds no blocks, so the first block gets the plain name.
  if (!rt::file_exists(name)) return 0;
  int32_t count = 0;
  Count_File_Lines(name, count);
  std::vector<std::string> lines(static_cast<size_t>(count), std::string(80, ' '));
  if (count > 0) Read_File_Lines(name, count, lines);
  // rfind at position 0 can match only at the start, so this is a prefix test on the line without
  // its leading blanks. It accepts data_profile as well as data_profile_2; a file with both gives
  // 2, and the next block becomes data_profile_3.
  for (const auto& l : lines)
    if (rt::adjustl(l).rfind("data_profile", 0) == 0) ++n;
  return n;
}

}  // namespace

// A null factors leaves the agreement factors out; otherwise it has to point to at least four
// floats in the order R, wR, expected wR, chi2. The unit stays open on return, and a later call
// for the same file finds it through unit_of_file.
void Write_Powder_Cif(std::string_view file_name, const POWDER_PATTERN_TYPE& p, const float* factors) {
  const std::string name = rt::trim(file_name);
  // A CIF may not hold two blocks of one name: the blocks appended after the
  // first are data_profile_2, data_profile_3, ...
  const int32_t open_unit = rt::unit_of_file(name);
  // Closing first brings buffered lines into the file, so the count below sees the earlier blocks,
  // and frees the unit to be opened again.
  if (open_unit > 0) rt::close(open_unit);
  const int32_t earlier = profile_blocks(name);
  const int32_t unit = open_for_block(name, open_unit);
  const auto out = [unit](const std::string& line) { rt::write_line(unit, line); };
  std::string date(30, ' ');
  Write_Date_Time(std::nullopt, &date);
  for (const char* l : {" ", "#===========================", "# Powder diffraction pattern ", "#==========================="})
    out(l);
  out("#  " + rt::trim(date));
  out(" ");
  out(earlier == 0 ? std::string("data_profile") : "data_profile_" + std::to_string(earlier + 1));
  const int d = rt::index(date, "Date:"), t = rt::index(date, "Time:");
  // rt::index counts from 1 and gives 0 for an absent text, while substr counts from 0. "Date:"
  // ends at position d + 4, which is also the zero-based start of what follows it. With d = 1 and
  // t = 20 the call is substr(5, 14), the characters 6 to 19. The test t > d + 5 keeps the length
  // above zero.
  out("_audit_creation_date " + (d > 0 && t > d + 5 ? date.substr(static_cast<size_t>(d + 4), static_cast<size_t>(t - d - 5)) : std::string()));
  out("_audit_creation_method  \"Zorlith\"");
  out(" ");
  out("_pd_block_id      ?");
  for (const char* l : Instrument_Template) out(rt::fit(l, 92));
  out("     ");
  out("_diffrn_radiation_probe   " + rt::trim(p.Radiation));
  if (rt::trim(p.Abscissa_Kind) == "2theta") out("_diffrn_radiation_wavelength " + fixed(p.Conversion, 12, 6));
  if (factors) {
    for (const char* l : {"     ", "#  The following profile R-factors are NOT CORRECTED for background",
                          "#  The sum is extended to all non-excluded points.", "#  These are the current CIF standard", " "})
      out(l);
    const char* names[] = {"_pd_proc_ls_prof_R_factor          ", "_pd_proc_ls_prof_wR_factor         ",
                           "_pd_proc_ls_prof_wR_expected       ", "_pd_proc_ls_prof_chi2              "};
    for (int k = 0; k < 4; ++k) out(names[k] + fixed(factors[k], 12, 4));
  }
  for (const Padded& l : Refinement_Block) out(rt::fit(l.text, l.width));
  const std::string kind = rt::lower(rt::trim(p.Abscissa_Kind));
  if (kind == "2theta") {
    out("_pd_meas_2theta_range_min " + fixed(p.First_X, 14, 6));
    out("_pd_meas_2theta_range_max " + fixed(p.Last_X, 14, 6));
    out("_pd_meas_2theta_range_inc " + fixed(p.Step, 14, 6));
  }
  out(" ");
  out("loop_");
  out("_pd_proc_point_id");
  // One name per column: with a known kind a row has five values, namely id, abscissa, observed,
  // calculated and background. For any other kind no name is written and the row leaves the
  // abscissa blank, so names and values still match at four.
  if (kind == "2theta") out("_pd_proc_2theta_corrected   ");
  else if (kind == "tof") out("_pd_proc_d_spacing ");
  else if (kind == "energy") out("_pd_proc_energy_incident  ");
  for (const char* l : {"_pd_proc_intensity_total", "_pd_calc_intensity_total", "_pd_proc_intensity_bkg_calc", " "}) out(l);

  int32_t rows = 0;
  for (int32_t i = 1; i <= p.Npts; ++i) {
    // Without an allocated Included array every point is written. The id stays the point's number
    // in the pattern: with point 3 of 5 excluded the ids are 1, 2, 4, 5 and rows ends at 4.
    if (p.Included.allocated() && p.Included(i) == 0) continue;
    // The row starts as 20 characters, a 6-column id and 14 blanks. The replacements below put in
    // as many characters as they take out, so the intensities start at the same column for each
    // kind.
    std::string row = integer(i, 6) + std::string(14, ' ');
    const double x = p.X(i) - p.Zero_Shift;
    // The abscissa, less the zero shift, goes into columns 10 to 17. For tof it becomes a d
    // spacing: x = 10000 with a conversion of 5000 gives 2.0000, and a zero conversion gives 0
    // instead of a division by zero.
    if (kind == "2theta") row.replace(9, 8, fixed(x, 8, 4));
    else if (kind == "tof") row.replace(9, 8, fixed(p.Conversion != 0.0f ? x / p.Conversion : 0.0, 8, 4));
    // Energy in eV from keV, in the columns the other kinds leave blank.
    else if (kind == "energy") row.replace(6, 14, fixed(x * 1000.0, 14, 4));
    // A negative variance has no deviation.
    std::string value(30, ' ');
    // The deviation is the square root of the variance, so a variance of 100 gives 10.
    SetNum_Std(p.Y_Obs(i), std::sqrt(std::max(0.0f, p.Variance(i))), value);
    row += rt::trim(value) + " " + fixed(p.Y_Calc(i), 18, 4) + fixed(p.Background(i), 18, 4);
    out(rt::fit(row, 180));
    ++rows;
  }
  // A data name after the rows ends the loop. The number of rows written is known only here,
  // because excluded points are skipped on the way.
  out("_pd_proc_number_of_points" + integer(rows, 7));
  out(" ");
  out(" ");
  // These lines start with "#", so a CIF reader takes them as comments and they add nothing to the
  // block above.
  out(rt::fit("# The following lines are used to test the character set of files sent by", 78));
  out(rt::fit("# network email or other means. They are not part of the CIF data set.", 78));
  out(rt::fit("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 78));
  out("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
}

}  // namespace zorl
