// The full CIF of a job: the journal's structure-report submission form with
// the structural items filled from the refinement (cell, symmetry, atom
// types, atom sites, powder reliability factors) and every other item left
// as "?" for the user. One global block, then one block per phase, in the
// powder form (Cry 0, profile data) or the single-crystal form.
#include <cmath>
#include <cstdlib>

#include "engine/output/cif_files.h"
#include "engine/output/cif_internal.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_names.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_clock.h"
#include "engine/run/run_mode.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

using namespace cif;

// Read-only views of the settings: the reference is const, so a writer in this file can print
// refinement values but cannot change them through S() or PH().
const PATTERN_SETTINGS_Type& S() { return PATTERN_SETTINGS; }
const PHASE_SETTINGS_Type& PH() { return PHASE_SETTINGS; }

// Label and value in a field: one line.
void Value_Line(const std::string& label, const char* format, float v) {
  // The format must take one text and then one real, such as "(A,F12.4)". The value is
  // right-aligned in its field, so 4.5 comes out as six blanks and 4.5000 after the label.
  rt::write(Cif_Output_Unit, format, label, v);
}
// The count is right-aligned in 12 columns after the label, so numbers line up whatever their
// size.
void Count_Line(const std::string& label, int32_t v) { rt::write(Cif_Output_Unit, "(A,I12)", label, v); }
// Label and a value written in its field, then left-adjusted.
template <class T>
void Left_Line(const std::string& label, const char* field, T v) {
  // The shift to the left comes before the trim: it moves the leading blanks to the end, where the
  // trim can remove them. A step of 0.02 in "(F12.6)" is first "    0.020000" and ends as
  // "0.020000". No separator is added, so the label must bring its own trailing blanks.
  Line(label + rt::trim(rt::adjustl(rt::write_string(field, v))));
}
// Lead for continued remarks. An item line such as _chemical_compound_source has its "?" in column
// 35 and its "#" in column 43, so 42 blanks put the next "#" right below it.
const std::string Blanks42(42, ' ');

// Every line written here is blank or starts with "#". That has to stay so, because CIF allows
// only comments and white space before the first data_ line, which global_block writes next.
void header() {
  const std::string hashes(78, '#');
  Line(hashes);
  // One flag selects the older build's output here and in the other sections; in this function it
  // changes the version line and the ending.
  const bool older = Run_Mode.BROVENIX32;
  Line(older ? "###      Brovenix-generated CIF output file  (version: May 2011)           ###"
             : "###      Brovenix-generated CIF output file  (version: May 2019)           ###");
  Line("###      Template of CIF submission form for structure report              ###");
  Line(hashes);
  Lines({" ", "# This file has been generated using Brovenix.26 taking one example of ",
         "# structure report provided by Acta Cryst. It is given as a 'template' with ",
         "# filled structural items. Many other items are left unfilled and it is the  ",
         "# responsibility of the user to properly fill or suppress them. In principle ",
         "# all question marks '?' should be replaced by the appropriate text or ",
         "# numerical value depending on the kind of CIF item. ",
         "# See the document: cif_core.dic (URL: https://www.iucr.org) for details. ", " ",
         "# Please notify any error or suggestion to: ",
         "#           Brovenix Suite maintainers (brovenix-suite@morvelan.invalid)",
         "# Improvements will be progressively added as needed."});
  // The older build ends its header with one blank line and no date.
  if (older) return Line(" ");
  // The leading "#" keeps the date a comment. The trim drops the blanks that fill up the end of
  // the clock text.
  Line("#  " + rt::trim(Run_Clock.DATE_TIME_TEXT));
  Lines({" ", " "});
}

// Depends on the job, not on a phase, so it runs once per file. Apart from the audit lines and the
// title, its text is fixed and leaves the values to the user.
void global_block() {
  Line(Rule);
  Line(" data_global");
  Line(Rule);
  Line(" ");
  // These lines must come after the data_global line, since a CIF item belongs to the data block
  // opened before it.
  if (!Run_Mode.BROVENIX32) Audit_Lines();
  Lines({"# PROCESSING SUMMARY (IUCr Office Use Only)", " "});
  Unknown37("_journal_data_validation_number");
  Line(" ");
  for (const char* n : {"_journal_date_recd_electronic", "_journal_date_to_coeditor", "_journal_date_from_coeditor",
                        "_journal_date_accepted", "_journal_date_printers_first", "_journal_date_printers_final",
                        "_journal_date_proofs_out", "_journal_date_proofs_in", "_journal_coeditor_name",
                        "_journal_coeditor_code"})
    Unknown37(n);
  // A semicolon in the first column opens a text value that may run over several lines, and the
  // next semicolon in the first column closes it. A blank put before either one would break the
  // file from here on. The same pattern is used for all long texts below.
  Lines({"_journal_coeditor_notes", "; ?", ";"});
  Unknown37("_journal_techeditor_code");
  Lines({"_journal_techeditor_notes", "; ?", ";"});
  for (const char* n : {"_journal_coden_ASTM", "_journal_name_full", "_journal_year", "_journal_volume",
                        "_journal_issue", "_journal_page_first", "_journal_page_last", "_journal_paper_category",
                        "_journal_suppl_publ_number", "_journal_suppl_publ_pages"})
    Unknown37(n);
  Line(" ");
  Line(Rule);
  Lines({" ", "# 1. SUBMISSION DETAILS", " ",
         "_publ_contact_author_name            ?  # Name of author for correspondence",
         "_publ_contact_author_address            # Address of author for correspondence", "; ?", ";"});
  for (const char* n : {"_publ_contact_author_email", "_publ_contact_author_fax", "_publ_contact_author_phone"})
    Unknown37(n);
  Lines({" ", "_publ_contact_letter", "; ?", ";", " "});
  Unknown37("_publ_requested_journal");
  Unknown37("_publ_requested_coeditor_name");
  // The table declares the non-standard items to the journal: three columns, then five rows of
  // three values each. The quoted names have to match those that refinement_data writes in the
  // powder form, so an item added or renamed there needs its row changed here too.
  Lines({"_publ_requested_category             ?   # Acta C: one of CI/CM/CO/FI/FM/FO", " ", " ",
         "# Definition of non standard CIF items (Reliability indices used in BROVENIX) ", " ", "loop_ ",
         "_publ_manuscript_incl_extra_item", "_publ_manuscript_incl_extra_info", "_publ_manuscript_incl_extra_defn",
         "#      Name                               Explanation                 Standard?",
         "#     ------                              -----------                 ---------",
         " '_pd_proc_ls_prof_cR_factor'    'Prof. R-factor CORRECTED for background'   no",
         " '_pd_proc_ls_prof_cwR_factor'   'wProf.R-factor CORRECTED for background'   no",
         " '_pd_proc_ls_prof_cwR_expected' 'wProf.Expected CORRECTED for background'   no",
         " '_pd_proc_ls_prof_chi2'         'Chi-square for all considered points'      no",
         " '_pd_proc_ls_prof_echi2'        'Chi-2 for points with Bragg contribution'  no"});
  Line(Rule);
  Lines({" ", "# 3. TITLE AND AUTHOR LIST", " ", "_publ_section_title"});
  const std::string& title = JOB_NAMES.JOB_TITLE;
  // With several patterns, or when the title starts with "COMM", the text is taken from its fifth
  // character: "COMM Y2O3 at 300 K" becomes " Y2O3 at 300 K". The length test is needed because
  // substr(4) throws on a title shorter than four characters; such a title gives an empty text
  // instead.
  const bool from_fifth = RUN_ARRAYS.NPATT > 1 || rt::sub(title, 1, 4) == "COMM";
  // The line opens a text field, so the single quotes are part of the title text and not CIF
  // delimiters. A title containing an apostrophe therefore does no harm.
  Line("; '" + rt::trim(from_fifth ? (title.size() > 4 ? title.substr(4) : std::string()) : title) + "'");
  // The first semicolon closes the title field opened just above. The two after the footnote name
  // form an empty text field. The author loop has three columns and one row made of five lines:
  // "?" for the name, then two text fields for footnote and address.
  Lines({";", "_publ_section_title_footnote", ";", ";", " ",
         "# The loop structure below should contain the names and addresses of all ",
         "# authors, in the required order of publication. Repeat as necessary.", " ", "loop_",
         "    _publ_author_name", "    _publ_author_footnote", "    _publ_author_address",
         "?                                   #<--'Last name, first name' ", "; ?", ";", "; ?", ";", " "});
  Line(Rule);
  // A remark may stand between an item name and its value, as with the preparation details: a
  // reader skips it and takes the text field that follows as the value.
  Lines({" ", "# 4. TEXT", " ", "_publ_section_synopsis", ";  ?", ";", "_publ_section_abstract", "; ?",
         ";          ", "_publ_section_comment", "; ?", ";",
         "_publ_section_exptl_prep      # Details of the preparation of the sample(s)",
         "                              # should be given here. ", "; ?", ";", "_publ_section_exptl_refinement",
         "; ?", ";", "_publ_section_references", "; ?", ";", "_publ_section_figure_captions", "; ?", ";",
         "_publ_section_acknowledgements", "; ?", ";", " "});
  Line(Rule);
  Line(" ");
  Line(Rule);
  Lines({"# If more than one structure is reported, the remaining sections should be ",
         "# completed per structure. For each data set, replace the '?' in the",
         "# data_? line below by a unique identifier."});
}

// ---- block head, chemical and crystal data

void atom_type_loop(int32_t n, int32_t p) {
  // Continues a loop that the caller has already opened with loop_ and the _atom_type_symbol
  // column. It adds the other column names and then the rows, so the symbol must stay the first
  // value of a row.
  const int32_t jtyp = PHASE_PATTERN_PARAMETERS.Jtyp(n, p);
  // Type 4 is the electron case of radiation_lines. It shares the X-ray layout of nine
  // coefficients and two dispersion terms; the remaining types get the neutron layout with a
  // single scattering length.
  const bool xray = jtyp == 0 || jtyp == 2 || jtyp == 4;
  if (xray) {
    for (const char* c : {"a1", "b1", "a2", "b2", "a3", "b3", "a4", "b4"})
      Line(std::string("    _atom_type_scat_Cromer_Mann_") + c + " ");
    Lines({"    _atom_type_scat_Cromer_Mann_c ", "    _atom_type_scat_dispersion_real ",
           "    _atom_type_scat_dispersion_imag ", "    _atom_type_scat_source          "});
  } else {
    Lines({"    _atom_type_scat_length_neutron      ", "    _atom_type_scat_source          "});
  }
  const auto& t = SCATT_TABLES;
  // The older build's species list holds 16 species.
  const int32_t listed_species = Run_Mode.BROVENIX32 ? 16 : Max_Scatt_Species;
  bool any_row = false;
  // Atoms of all phases are numbered in one run, so a0 counts those of the phases before n. With 3
  // atoms in phase 1 and 5 in phase 2, phase 2 has a0 = 3 and k runs from 4 to 8.
  int32_t a0 = 0;
  for (int32_t q = 1; q < n; ++q) a0 += PH().Nat(q);
  for (int32_t k = a0 + 1; k <= a0 + PH().Nat(n); ++k) {
    const int32_t s = ATOM_ARRAYS.ATOM_SPECIES(k, 1, p);
    // The range tests must come first, because they keep a number outside the list from being used
    // as an index. SPECIES_LISTED has 31 entries, so the upper limit may not exceed 30. Atoms with
    // such a number get no row.
    if (s < 1 || s > listed_species || CIF_OUTPUT_STATE.SPECIES_LISTED[s]) continue;
    // The mark outlives this call, so a species is written once per file: one that occurs in
    // phases 1 and 2 appears only in the block of phase 1. Within a phase it also drops repeats
    // from several atoms of one species.
    CIF_OUTPUT_STATE.SPECIES_LISTED[s] = true;
    any_row = true;
    const std::string symbol = rt::fit(t.SPECIES_SYMBOL(s, p), 4);
    if (xray) {
      const auto c = [&](int32_t i) { return t.SCATT_DATA(i, s, p); };
      // One row spans three output lines, which CIF permits because a loop is read by counting
      // values, not lines. The symbol and 6 coefficients, then 3 coefficients and 2 dispersion
      // terms, then the source make 1 + 6 + 5 + 1 = 13 values for the 13 columns.
      rt::write(Cif_Output_Unit, "(A,6F10.5)", symbol, c(1), c(2), c(3), c(4), c(5), c(6));
      rt::write(Cif_Output_Unit, "(A,5F10.5)", "    ", c(7), c(8), c(9), t.DFP(s, p), t.DFPP(s, p));
      // The underscores hold the reference together as one value. With blanks and no quotes it
      // would be read as several values and shift all later rows.
      Line(" International_Tables_for_Crystallography_Vol.C(1991)_Tables_6.1.1.4_and_6.1.1.5");
    } else {
      // In the neutron layout DFP supplies the value of the scattering length column, whereas the
      // X-ray layout prints it as the real dispersion term. Symbol, length and source fill the 3
      // columns.
      rt::write(Cif_Output_Unit, "(A,F10.5,A)", symbol, t.DFP(s, p), " Neutron_News_Volume_3_(1992)_pg._26");
    }
  }
  // A loop without values is no CIF (readers reject the whole file): a phase
  // whose species were all listed in an earlier block gets one row of
  // unknown values.
  if (!any_row) {
    // The row starts with one mark and the loop adds the rest, giving 13 marks or 3. Both numbers
    // repeat the column lists above and must change with them.
    std::string row = "?";
    for (int32_t c = 2; c <= (xray ? 13 : 3); ++c) row += " ?";
    Line(row);
  }
}

// The powder flag changes the section title and chooses between crystal items and specimen items;
// the chemical, symmetry, cell and absorption parts are common to both forms.
void chemical_and_crystal_data(int32_t n, int32_t p, bool powder) {
  Line(n == 1 || Run_Mode.BROVENIX32 ? " " : "data_global");
  Line(Data_Name(n));
  Line(" ");
  Line(Rule);
  Lines({" ", "# 5. CHEMICAL DATA", " ", "_chemical_name_systematic", "; ?", ";"});
  for (const char* c : {"_chemical_name_common", "_chemical_formula_moiety", "_chemical_formula_structural",
                        "_chemical_formula_analytical", "_chemical_formula_iupac", "_chemical_formula_sum",
                        "_chemical_formula_weight", "_chemical_melting_point"})
    Unknown34(c);
  Line("_chemical_compound_source         ?       # for minerals and ");
  Line(Blanks42 + "# natural products");
  // Only the first column of the loop is named here. Nothing may be written between this line and
  // the call below, which adds the remaining columns and the values.
  Lines({" ", "loop_", "    _atom_type_symbol               "});
  atom_type_loop(n, p);
  Line(" ");
  Line(Rule);
  Line(" ");
  Line(powder ? "# 6. POWDER SPECIMEN AND CRYSTAL DATA" : "# 6. CRYSTAL DATA");
  Line(" ");
  Symmetry_Items(n, false);
  Line(" ");
  Cell_Items(n, p);
  Unknown37("_cell_formula_units_Z");
  Unknown37("_cell_measurement_temperature");
  Lines({"_cell_special_details", "; ?", ";"});
  if (!powder) {
    for (const char* c : {"_cell_measurement_reflns_used", "_cell_measurement_theta_min", "_cell_measurement_theta_max"})
      Unknown37(c);
    Line(" ");
    for (const char* c : {"_exptl_crystal_description", "_exptl_crystal_colour", "_exptl_crystal_size_max",
                          "_exptl_crystal_size_mid", "_exptl_crystal_size_min", "_exptl_crystal_size_rad",
                          "_exptl_crystal_density_diffrn", "_exptl_crystal_density_meas",
                          "_exptl_crystal_density_method", "_exptl_crystal_F_000"})
      Unknown37(c);
  } else {
    Lines({"# The next three fields give the specimen dimensions in mm.  The equatorial",
           "# plane contains the incident and diffracted beam.", " ",
           "_pd_spec_size_axial               ?       # perpendicular to "});
    Line(Blanks42 + "# equatorial plane");
    Line("_pd_spec_size_equat               ?       # parallel to ");
    Line(Blanks42 + "# scattering vector");
    Line(Blanks42 + "# in transmission");
    Line("_pd_spec_size_thick               ?       # parallel to ");
    Line(Blanks42 + "# scattering vector");
    Line(Blanks42 + "# in reflection");
    Lines({" ", "# The next five fields are character fields that describe the specimen.", " ",
           "_pd_spec_mounting                         # This field should be"});
    Line(Blanks42 + "# used to give details of the ");
    Line(Blanks42 + "# container.");
    Lines({"; ?", ";", "_pd_spec_mount_mode               ?       # options are 'reflection'"});
    Line(Blanks42 + "# or 'transmission'");
    Line("_pd_spec_shape                    ?       # options are 'cylinder' ");
    Line(Blanks42 + "# 'flat_sheet' or 'irregular'");
    Unknown34("_pd_char_particle_morphology");
    Lines({"_pd_char_colour                   ?       # use ICDD colour descriptions", " ",
           "# The following three fields describe the preparation of the specimen.",
           "# The cooling rate is in K/min.  The pressure at which the sample was ",
           "# prepared is in kPa.  The temperature of preparation is in K.        ", " "});
    for (const char* c : {"_pd_prep_cool_rate", "_pd_prep_pressure", "_pd_prep_temperature"}) Unknown34(c);
  }
  Lines({" ", "# The next four fields are normally only needed for transmission experiments.", " "});
  for (const char* c : {"_exptl_absorpt_coefficient_mu", "_exptl_absorpt_correction_type",
                        "_exptl_absorpt_process_details", "_exptl_absorpt_correction_T_min",
                        "_exptl_absorpt_correction_T_max"})
    Unknown37(c);
}

// ---- experimental and refinement data

void radiation_lines(int32_t n, int32_t p) {
  // The order of the tests matters: X-rays and electrons are settled by Jtyp first, so Uni is
  // looked at only for the remaining types, where it separates time-of-flight from
  // constant-wavelength neutrons.
  const int32_t jtyp = PHASE_PATTERN_PARAMETERS.Jtyp(n, p);
  const float lambda = S().Lambda1(p);
  const char* wave = "(A,F12.5)";
  // Shared by the branches that print a wavelength. With F12.5 a wavelength of 1.5406 is written
  // as five blanks and 1.54060.
  const std::string wave_label = "_diffrn_radiation_wavelength      ";
  if (jtyp == 0 || jtyp == 2) {
    if (S().Ilo(p) == 3) {
      Lines({"_diffrn_source          'Synchrotron' ",
             "_diffrn_radiation_type  '?  # Put here the name of the beam-line and site "});
      Value_Line(wave_label, wave, lambda);
    } else {
      // No wavelength is written for a laboratory source. In the powder form refinement_data still
      // gives Lambda1 as _pd_proc_wavelength when Uni is 0.
      Lines({"_diffrn_source              ? # Put here: 'rotating-anode X-ray tube' or similar ",
             "_diffrn_radiation_type     'X-ray' ",
             "_diffrn_source_target       ? # Put here the chemical symbol of the anode"});
    }
  } else if (jtyp == 4) {
    Lines({"_diffrn_source                   'Electron Microscope' ", "_diffrn_radiation_type           'Electrons' "});
    Value_Line(wave_label, wave, lambda);
    Line("_diffrn_source_type  ?  # Put here the type of electron microscope and site");
  } else if (S().Uni(p) == 1) {
    // A time-of-flight pattern is recorded over a band of wavelengths, so this branch gives no
    // single value.
    Lines({"_diffrn_source           'spallation source'",
           "_diffrn_source_target     ?  # Put here the type of target ",
           "_diffrn_radiation_type   'TOF Neutron Diffraction' ",
           "_diffrn_source_type       ?  # Put here the diffractometer and site "});
  } else {
    Lines({"_diffrn_source           'nuclear reactor' ",
           "_diffrn_radiation_type   'Constant Wavelength Neutron Diffraction' "});
    Value_Line(wave_label, wave, lambda);
    Line("_diffrn_source_type      ?  # Put here the diffractometer and site");
  }
}

// The powder flag swaps the measured-pattern items for the reflection statistics of a single
// crystal. The radiation and detector items in between are written for both forms.
void experimental_data(int32_t n, int32_t p, bool powder) {
  Line(" ");
  Line(Rule);
  Lines({" ", "# 7. EXPERIMENTAL DATA", " ", "_exptl_special_details", "; ?", ";"});
  if (powder) {
    Lines({" ", "# The following item is used to identify the equipment used to record ",
           "# the powder pattern when the diffractogram was measured at a laboratory ",
           "# other than the authors' home institution, e.g. when neutron or synchrotron", "# radiation is used.",
           " ", "_pd_instr_location", "; ?", ";",
           "_pd_calibration_special_details           # description of the method used"});
    Line(Blanks42 + "# to calibrate the instrument");
    Lines({"; ?", ";"});
  }
  Line(" ");
  Unknown37("_diffrn_ambient_temperature");
  radiation_lines(n, p);
  Line(" ");
  Unknown37("_diffrn_radiation_monochromator");
  Unknown37("_diffrn_measurement_device_type");
  Unknown37("_diffrn_measurement_method");
  // The two texts differ only in the trailing remark; the item and its unknown value are the same.
  Line(Run_Mode.BROVENIX32 ? "_diffrn_detector_area_resol_mean     ? # Not in version 2.0.1"
                           : "_diffrn_detector_area_resol_mean     ? ");
  Unknown37("_diffrn_detector");
  Line("_diffrn_detector_type                ? # make or model of detector");
  // Works like Blanks42 for the scan method: its remark starts in column 31, so 30 blanks align
  // the two lines that follow.
  const std::string blanks30(30, ' ');
  if (powder) {
    Line("_pd_meas_scan_method      ?   # options are 'step', 'cont',");
    Line(blanks30 + "# 'tof', 'fixed' or");
    Line(blanks30 + "# 'disp' (= dispersive)");
    Lines({"_pd_meas_special_details", ";  ?", ";"});
    Lines({" ", "#  The following four items give details of the measured (not processed)",
           "#  powder pattern.  Angles are in degrees.", " "});
    // These are the limits as measured, without the zero shift; refinement_data writes the shifted
    // ones. Left_Line puts the numbers directly after the padded labels.
    Left_Line("_pd_meas_number_of_points         ", "(I6)", S().NPTS(p));
    Left_Line("_pd_meas_2theta_range_min         ", "(F12.5)", S().Thmin(p));
    Left_Line("_pd_meas_2theta_range_max         ", "(F12.5)", S().Thmax(p));
    Left_Line("_pd_meas_2theta_range_inc         ", "(F12.6)", S().Step(p));
    if (S().Uni(p) == 1) {
      Lines({" ", "# The following three items are used for time-of-flight measurements only.", " ",
             "_pd_instr_dist_src/spec           ?", "_pd_instr_dist_spec/detc          ?"});
      // The detector angle is the one value of this group that the program knows; the two
      // distances are left to the user.
      Left_Line("_pd_meas_2theta_fixed             ", "(F10.4)", S().TOF_2THETA(p));
    }
  } else {
    Line(" ");
    for (const char* c : {"_diffrn_reflns_number", "_diffrn_reflns_av_R_equivalents", "_diffrn_reflns_av_sigmaI/netI",
                          "_diffrn_reflns_theta_min", "_diffrn_reflns_theta_max", "_diffrn_reflns_theta_full",
                          "_diffrn_measured_fraction_theta_max", "_diffrn_measured_fraction_theta_full",
                          "_diffrn_reflns_limit_h_min", "_diffrn_reflns_limit_h_max", "_diffrn_reflns_limit_k_min",
                          "_diffrn_reflns_limit_k_max", "_diffrn_reflns_limit_l_min", "_diffrn_reflns_limit_l_max",
                          "_diffrn_reflns_reduction_process"})
      Unknown37(c);
    Line(" ");
    for (const char* c : {"_diffrn_standards_number", "_diffrn_standards_interval_count",
                          "_diffrn_standards_interval_time", "_diffrn_standards_decay_%"})
      Unknown37(c);
    // A loop needs at least one full row, so the three columns get three question marks. A further
    // column needs a further mark.
    Lines({"loop_", "    _diffrn_standard_refln_index_h", "    _diffrn_standard_refln_index_k",
           "    _diffrn_standard_refln_index_l", "?   ?   ?"});
  }
}

// The powder form is filled with results of the refinement, while the single-crystal form leaves
// its items to the user.
void refinement_data(int32_t n, int32_t p, bool powder) {
  Line(" ");
  Line(Rule);
  Lines({" ", "# 8. REFINEMENT DATA", " ", "_refine_special_details", "; ?", ";"});
  if (powder) {
    Lines({" ", "# Use the next field to give any special details about the fitting of the", "# powder pattern.",
           " ", "_pd_proc_ls_special_details", "; ?", ";", " ", "# The next three items are given as text.", " "});
    Unknown34("_pd_proc_ls_profile_function");
    Unknown34("_pd_proc_ls_background_function");
    Lines({"_pd_proc_ls_pref_orient_corr", "; ?", ";"});
    const char* f4 = "(A,F12.4)";
    Lines({" ", "#  The following profile R-factors are NOT CORRECTED for background",
           "#  The sum is extended to all non-excluded points.", "#  These are the current CIF standard", " "});
    // The profile factors are indexed by pattern alone, so the block of each phase repeats the
    // same values.
    Value_Line("_pd_proc_ls_prof_R_factor          ", f4, S().RP_PATTERN(p));
    Value_Line("_pd_proc_ls_prof_wR_factor         ", f4, S().RWP_PATTERN(p));
    Value_Line("_pd_proc_ls_prof_wR_expected       ", f4, S().REXP_PATTERN(p));
    Lines({" ", "#  The following profile R-factors are CORRECTED for background",
           "#  The sum is extended to all non-excluded points.",
           "#  These items are not in the current CIF standard, but are defined above", " "});
    // The names with "c" are not standard CIF. They are declared, together with the two chi-square
    // items below, in the table of global_block.
    Value_Line("_pd_proc_ls_prof_cR_factor          ", f4, S().CRP_PATTERN(p));
    Value_Line("_pd_proc_ls_prof_cwR_factor         ", f4, S().CRWP_PATTERN(p));
    Value_Line("_pd_proc_ls_prof_cwR_expected       ", f4, S().CREXP_PATTERN(p));
    Lines({" ", "#  The following items are not in the CIF standard, but are defined above", " "});
    Value_Line("_pd_proc_ls_prof_chi2           ", f4, S().CHI2_PATTERN(p));
    Value_Line("_pd_proc_ls_prof_echi2          ", f4, S().ECHI2_PATTERN(p));
    Lines({" ", "#  Items related to LS refinement", " "});
    // From here the values are of mixed scope: the R factor and the reflection count belong to
    // phase n in pattern p, while the parameter count is one number for the whole job and is
    // repeated in each block.
    Value_Line("_refine_ls_R_I_factor           ", f4, PHASE_PATTERN_PARAMETERS.R_BRAGG(n, p));
    Count_Line("_refine_ls_number_reflns          ", PHASE_PATTERN_PARAMETERS.NREF_PHASE(n, p));
    Count_Line("_refine_ls_number_parameters      ", RUN_ARRAYS.N_Refined);
    // Distance and angle restraints of this phase are added into one count: 12 distances and 4
    // angles give 16.
    Count_Line("_refine_ls_number_restraints      ", PH().N_DIST_RESTRAINTS(n) + PH().N_ANGLE_RESTRAINTS(n));
    if (S().Uni(p) == 0) {
      const float zero = S().PATTERN_PARAMS(1, p);
      Lines({" ", "# The following four items apply to angular dispersive measurements.",
             "# 2theta minimum, maximum and increment (in degrees) are for the ",
             "# intensities used in the refinement.", " "});
      // The zero shift, pattern parameter 1, is taken off both limits. With Thmin 10.0 and a shift
      // of 0.05 this prints 9.9500, while the measured range in experimental_data prints 10.00000.
      // The increment below needs no correction because a constant shift cancels between
      // neighbouring points.
      Value_Line("_pd_proc_2theta_range_min          ", f4, S().Thmin(p) - zero);
      Value_Line("_pd_proc_2theta_range_max          ", f4, S().Thmax(p) - zero);
      Value_Line("_pd_proc_2theta_range_inc          ", "(A,F12.6)", S().Step(p));
      Value_Line("_pd_proc_wavelength                ", "(A,F12.6)", S().Lambda1(p));
    }
    Lines({" ", "_pd_block_diffractogram_id        ?  # The id used for the block containing"});
    Line(std::string(37, ' ') + "# the powder pattern profile (section 11)");
    Lines({" ", "# Give appropriate details in the next two text fields.", " "});
    Unknown34("_pd_proc_info_excluded_regions");
    Unknown34("_pd_proc_info_data_reduction");
  } else {
    // Nothing is filled in here, not even the R factor and the counts that the powder branch takes
    // from the refinement.
    Line(" ");
    for (const char* c : {"_reflns_number_total", "_reflns_number_gt", "_reflns_threshold_expression"}) Unknown37(c);
    Line(" ");
    for (const char* c :
         {"_refine_ls_structure_factor_coef", "_refine_ls_matrix_type", "_refine_ls_R_I_factor",
          "_refine_ls_R_Fsqd_factor", "_refine_ls_R_factor_all", "_refine_ls_R_factor_gt", "_refine_ls_wR_factor_all",
          "_refine_ls_wR_factor_ref", "_refine_ls_goodness_of_fit_all", "_refine_ls_goodness_of_fit_ref",
          "_refine_ls_restrained_S_all", "_refine_ls_restrained_S_obs", "_refine_ls_number_reflns",
          "_refine_ls_number_parameters", "_refine_ls_number_restraints", "_refine_ls_number_constraints",
          "_refine_ls_hydrogen_treatment", "_refine_ls_weighting_scheme", "_refine_ls_weighting_details",
          "_refine_ls_shift/su_max", "_refine_ls_shift/su_mean", "_refine_diff_density_max",
          "_refine_diff_density_min", "_refine_ls_extinction_method", "_refine_ls_extinction_coef",
          "_refine_ls_abs_structure_details", "_refine_ls_abs_structure_Flack", "_refine_ls_abs_structure_Rogers"})
      Unknown37(c);
  }
  Lines({" ", "# The following items are used to identify the programs used.", " "});
  Unknown37("_computing_data_collection");
  // Cell refinement and data reduction are named only for single crystals; the powder form has its
  // own text item for data reduction above.
  if (!powder) {
    Unknown37("_computing_cell_refinement");
    Line("_computing_data_reduction            'DATARED (ZORL-v.1)'");
  }
  Unknown37("_computing_structure_solution");
  Line("_computing_structure_refinement      BROVENIX");
  Unknown37("_computing_molecular_graphics");
  Unknown37("_computing_publication_material");
}

// ---- atom sites, geometry and block end

void atom_sites_and_geometry(int32_t n, int32_t p) {
  Line(" ");
  Line(Rule);
  // Names eight columns in the order label, x, y, z, U, occupancy, displacement type, species
  // symbol. The rows that follow must give eight values per atom in this order. The build flag
  // changes only a remark, not the number of columns.
  Lines({" ", "# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS", " ", "loop_", "    _atom_site_label",
         "    _atom_site_fract_x", "    _atom_site_fract_y", "    _atom_site_fract_z", "    _atom_site_U_iso_or_equiv",
         "    _atom_site_occupancy",
         Run_Mode.BROVENIX32 ? "    _atom_site_adp_type              # Not in version 2.0.1" : "    _atom_site_adp_type",
         "    _atom_site_type_symbol"});
  Atom_Rows(n, p, true);
  Aniso_Loop(n);
  Lines({" ", "# Note: if the displacement parameters were refined anisotropically",
         "# the U matrices should be given as for single-crystal studies."});
  Line(" ");
  Line(Rule);
  Lines({" ", "# 10. DISTANCES AND ANGLES / MOLECULAR GEOMETRY ", " "});
  Unknown37("_geom_special_details");
  Line(" ");
  // Writes a complete loop with a single row of unknowns. The placeholder must hold as many marks
  // as there are columns, since a reader assigns loop values to columns by counting.
  const auto loop = [](std::initializer_list<const char*> columns, const std::string& placeholder) {
    Line("loop_");
    for (const char* c : columns) Line(c);
    Line(placeholder);
    Line(" ");
  };
  // The text starts with one mark and count - 1 more are added, so marks(3) gives "?   ?   ?". A
  // count below 1 still gives one mark.
  const auto marks = [](int32_t count) {
    std::string t = "?";
    for (int32_t i = 1; i < count; ++i) t += "   ?";
    return t;
  };
  loop({"    _geom_bond_atom_site_label_1  ", "    _geom_bond_atom_site_label_2  ", "    _geom_bond_site_symmetry_1    ",
        "    _geom_bond_site_symmetry_2    ", "    _geom_bond_distance           ", "    _geom_bond_publ_flag          "},
       "    " + marks(6));
  loop({"    _geom_contact_atom_site_label_1 ", "    _geom_contact_atom_site_label_2 ",
        "    _geom_contact_distance          ", "    _geom_contact_site_symmetry_1   ",
        "    _geom_contact_site_symmetry_2   ", "    _geom_contact_publ_flag         "},
       "    " + marks(6));
  // Three labels, three symmetry codes, the angle and the flag make 8 columns. The count passed to
  // marks is written by hand, so it has to be changed along with the list.
  loop({"_geom_angle_atom_site_label_1 ", "_geom_angle_atom_site_label_2 ", "_geom_angle_atom_site_label_3 ",
        "_geom_angle_site_symmetry_1   ", "_geom_angle_site_symmetry_2   ", "_geom_angle_site_symmetry_3   ",
        "_geom_angle                   ", "_geom_angle_publ_flag         "},
       marks(8));
  // Four labels, four symmetry codes, the angle and the flag: 10.
  loop({"_geom_torsion_atom_site_label_1 ", "_geom_torsion_atom_site_label_2 ", "_geom_torsion_atom_site_label_3 ",
        "_geom_torsion_atom_site_label_4 ", "_geom_torsion_site_symmetry_1   ", "_geom_torsion_site_symmetry_2   ",
        "_geom_torsion_site_symmetry_3   ", "_geom_torsion_site_symmetry_4   ", "_geom_torsion                   ",
        "_geom_torsion_publ_flag         "},
       marks(10));
  // Three labels, three symmetry codes, three distances, the angle and the flag: 11.
  loop({"_geom_hbond_atom_site_label_D ", "_geom_hbond_atom_site_label_H ", "_geom_hbond_atom_site_label_A ",
        "_geom_hbond_site_symmetry_D   ", "_geom_hbond_site_symmetry_H   ", "_geom_hbond_site_symmetry_A   ",
        "_geom_hbond_distance_DH       ", "_geom_hbond_distance_HA       ", "_geom_hbond_distance_DA       ",
        "_geom_hbond_angle_DHA         ", "_geom_hbond_publ_flag         "},
       marks(11));
  Block_End();
}

}  // namespace

// Runs the sections in file order, all writing to the one shared unit. The file must therefore be
// opened before the header, and no other CIF may be opened on the unit until the close at the end.
void WRITE_CIF_TEMPLATE(const std::string& file, int32_t nph, int32_t p) {
  Open_Replace(file);
  // Decided once for the pattern, so all phase blocks have the same form. Cry 0 is not enough: a
  // pattern flagged in INT_PATTERN gets the single-crystal form as well.
  const bool powder = S().Cry == 0 && !JOB_NAMES.INT_PATTERN(p);
  header();
  global_block();
  // Clears marks left by an earlier file, which would otherwise suppress rows in this one. It has
  // to stand before the phase loop: inside it, species shared between phases would be listed
  // again. Only the marks are cleared, so Open_Name keeps its value.
  for (bool& listed : CIF_OUTPUT_STATE.SPECIES_LISTED) listed = false;
  // With nph below 1 the loop does not run and the file holds the header, the global block and the
  // trailer.
  for (int32_t n = 1; n <= nph; ++n) {
    chemical_and_crystal_data(n, p, powder);
    experimental_data(n, p, powder);
    refinement_data(n, p, powder);
    // Takes no powder flag, as the coordinates and geometry sections are the same in both forms.
    atom_sites_and_geometry(n, p);
  }
  Character_Set_Trailer();
  rt::close(Cif_Output_Unit);
}

}  // namespace brovenix
