// The CIF submission template: a structure report in the single-crystal
// (S), powder (P) or structural-data-only (D) form, the crystal data filled
// from the cell, space group and atoms, every other item left as "?".
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/formats/io_formats_internal.h"
#include "crystlib/formats/zorl_io_formats_cif.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

using io_detail::fixed;

// Only the request passed to open_replaced. The writer and the final close both use the unit
// number that call returns, so they follow it even if it differs from 61.
constexpr int Template_Unit = 61;
// 8π², the factor between the two common displacement scales, B = 8π²U. Dividing by it turns a B
// of 0.79 into a U of about 0.0100.
constexpr double Eight_Pi2_Double = 78.95683520871486;

// Lines of a block in a short notation: "=" blank line, "R" rule, "L" long
// rule, "#78" and "#66" lines of "#", "I:" item of 38 characters, "J:" item
// of 35, "T:" text field; anything else is written as it stands.
using Block = std::vector<const char*>;

// A thin handle on an open output unit. It keeps just the number and neither opens nor closes
// anything, so the unit has to stay open for as long as the writer is used.
class Writer {
 public:
  explicit Writer(int32_t unit) : unit_(unit) {}
  void line(const std::string& s) const { rt::write_line(unit_, s); }
  // Expands the notation entry by entry, in order. Whole-string codes are tested before the
  // prefixes, and text matching neither falls through unchanged, so a literal line must not equal
  // a code or begin with one of the three prefixes. An "I:" name of 36 characters still leaves one
  // blank before its "?", which lands in column 38; a longer name would run into the mark.
  void block(const Block& b) const {
    for (const char* c : b) {
      const std::string s = c;
      if (s == "=") line(" ");
      else if (s == "R") line("#" + std::string(77, '='));
      else if (s == "L") line("#" + std::string(78, '='));
      else if (s == "#78") line(std::string(78, '#'));
      else if (s == "#66") line(std::string(66, '#'));
      else if (s.rfind("I:", 0) == 0) line(rt::fit(s.substr(2), 37) + "?");
      else if (s.rfind("J:", 0) == 0) line(rt::fit(s.substr(2), 34) + "?");
      else if (s.rfind("T:", 0) == 0) {
        // CIF opens and closes a text field with a semicolon in the first column, so neither
        // semicolon line may be indented. Between the two stands the unknown mark the author
        // replaces.
        line(s.substr(2));
        line("; ?");
        line(";");
      } else line(s);
    }
  }

 private:
  int32_t unit_;
};

// Gives a value and its deviation as one piece of text. SetNum_Std works on a buffer of 30 blanks,
// and trimming drops the padding so that callers can set their own single blank between columns.
std::string num(float value, float sigma) {
  std::string t(30, ' ');
  SetNum_Std(value, sigma, t);
  return rt::trim(t);
}

// U values and deviations of an anisotropic atom; false when its U_Type is
// none the writer converts.
bool u_values(const ATOM_TYPE& a, const CELL_TYPE& cell, RealVec6& u, RealVec6& s) {
  // The type is trimmed but not case-folded, so just the exact lower-case spellings below are
  // recognised.
  const std::string type = rt::trim(a.U_Type);
  if (type == "beta") {
    // Beta values depend on the reciprocal cell as well as on the atom, which is why the cell is
    // passed down to here. The deviations go through the same conversion as the values.
    u = U_From_Beta(a.U, cell);
    s = U_From_Beta(a.U_Sigma, cell);
  } else if (type == "u_ij") {
    u = a.U;
    s = a.U_Sigma;
  } else if (type == "b_ij") {
    // B and U differ by a constant factor, so each of the six elements is divided on its own and
    // no cell is needed: 1.579 becomes 0.0200. The factor is narrowed to float first, which keeps
    // the division in single precision.
    for (int i = 1; i <= 6; ++i) {
      u(i) = a.U(i) / static_cast<float>(Eight_Pi2_Double);
      s(i) = a.U_Sigma(i) / static_cast<float>(Eight_Pi2_Double);
    }
  } else {
    // u and s are left untouched here, so a caller must test the result before it reads them.
    return false;
  }
  return true;
}

}  // namespace

// Writes the whole template from top to bottom in one pass. Form 0 selects S, 1 selects P, and 2
// or more selects D. Sections are picked by these flags as they come up, so the order of the
// statements is the order of the file: a shared heading has to be written before the form-specific
// items that belong under it. Cell, symmetry and atom data go into all forms.
void Write_Cif_Submission_Template(std::string_view file_name, int32_t form, std::string_view block_name,
                                   const CELL_TYPE& cell, const SPACE_GROUP_TYPE& group, const ATOM_LIST_TYPE& atoms) {
  const std::string name(file_name);
  const int32_t unit = io_detail::open_replaced(name, Template_Unit);
  const Writer w(unit);
  // SP marks the parts common to the two journal forms. It is a test of its own (form < 2), not a
  // combination of S and P.
  const bool S = form == 0, P = form == 1, D = form >= 2, SP = form < 2;

  // The S form opens its global data block inside this banner, ahead of the journal items. The
  // title line is 78 characters wide to match its borders, so a change to the text has to keep
  // that width.
  if (S) w.block({"#78", "###    CIF submission form for molecular structure report (Acta Cryst. C)  ###", "#78", "=", "R",
                  "data_global", "R", "="});
  // The global items of the powder form need a block of their own too: a CIF
  // holds no item outside a data block.
  if (P) w.line("data_global");
  // No data_global here: the D form skips the journal sections, so its first item comes after the
  // data_ line written further down. The title is as wide as its 66-character borders.
  if (D) w.block({"#66", "###    CIF file from Zorlith, contains only structural data    ###", "#66"});
  // These sections describe the paper and not a structure, so they go into the global block and
  // appear once, before the structure's own data_ line.
  if (SP) {
    w.block({"# PROCESSING SUMMARY (IUCr Office Use Only)", "=", "I:_journal_data_validation_number", "=",
             "I:_journal_date_recd_electronic", "I:_journal_date_to_coeditor", "I:_journal_date_from_coeditor",
             "I:_journal_date_accepted", "I:_journal_date_printers_first", "I:_journal_date_printers_final",
             "I:_journal_date_proofs_out", "I:_journal_date_proofs_in", "I:_journal_coeditor_name",
             "I:_journal_coeditor_code", "T:_journal_coeditor_notes", "I:_journal_techeditor_code",
             "T:_journal_techeditor_notes", "I:_journal_coden_ASTM", "I:_journal_name_full", "I:_journal_year",
             "I:_journal_volume", "I:_journal_issue", "I:_journal_page_first", "I:_journal_page_last",
             "I:_journal_paper_category", "I:_journal_suppl_publ_number", "I:_journal_suppl_publ_pages"});
    // Entries with a note behind the "?" are spelled out in full, because the notation ends the
    // line at the mark. Their "?" is set by hand in column 38 to line up with the "I:" items. The
    // author loop names three items and its single row gives three values, a "?" and two text
    // fields; a CIF loop needs a whole number of rows, so names and values have to change
    // together.
    w.block({"=", "R", "=", "# 1. SUBMISSION DETAILS", "=",
             "_publ_contact_author_name            ?   # Name of author for correspondence",
             "_publ_contact_author_address             # Address of author for correspondence", "; ?", ";",
             "I:_publ_contact_author_email", "I:_publ_contact_author_fax", "I:_publ_contact_author_phone", "=",
             "T:_publ_contact_letter", "=", "I:_publ_requested_journal", "I:_publ_requested_coeditor_name",
             "_publ_requested_category             ?   # Acta C: one of CI/CM/CO/FI/FM/FO", "L", "=",
             "# 3. TITLE AND AUTHOR LIST", "=", "T:_publ_section_title", "_publ_section_title_footnote", ";", ";", "=",
             "# The loop structure below should contain the names and addresses of all ",
             "# authors, in the required order of publication. Repeat as necessary.", "=", "loop_",
             "    _publ_author_name", "    _publ_author_footnote", "    _publ_author_address",
             "?                                   #<--'Last name, first name' ", "; ?", ";", "; ?", ";"});
    // The closing remark tells the author to edit the "data_? line below", so the data_ line has
    // to stay the next thing written after this block.
    w.block({"=", "R", "=", "# 4. TEXT", "=", "_publ_section_synopsis", ";  ?", ";", "_publ_section_abstract", "; ?",
             ";          ", "T:_publ_section_comment",
             "_publ_section_exptl_prep      # Details of the preparation of the sample(s)",
             "                              # should be given here. ", "; ?", ";", "T:_publ_section_exptl_refinement",
             "T:_publ_section_references", "T:_publ_section_figure_captions", "T:_publ_section_acknowledgements", "=",
             "R", "=", "R", "# If more than one structure is reported, the remaining sections should be ",
             "# completed per structure. For each data set, replace the '?' in the",
             "# data_? line below by a unique identifier."});
  }
  w.line(" ");
  const std::string bn = rt::trim(block_name);
  // Starts the block that holds the structure; the items that follow belong to it. A name "quartz"
  // gives "data_quartz", and a blank one leaves "data_?" for the author to fill in. Apart from
  // trimming, the name is used as it is, so it should hold no inner blanks, which would end the
  // block code early.
  w.line(bn.empty() ? "data_?" : "data_" + bn);
  w.line(" ");
  // The "J:" items put their mark in column 35, and the hand-spaced line for the compound source
  // follows them. The atom type loop has six names and one row of six marks.
  if (SP)
    w.block({"=", "R", "=", "# 5. CHEMICAL DATA", "=", "T:_chemical_name_systematic", "J:_chemical_name_common",
             "J:_chemical_formula_moiety", "J:_chemical_formula_structural", "J:_chemical_formula_analytical",
             "J:_chemical_formula_iupac", "J:_chemical_formula_sum", "J:_chemical_formula_weight",
             "J:_chemical_melting_point", "_chemical_compound_source         ?       # for minerals and ",
             "                                          # natural products", "=", "loop_",
             "    _atom_type_symbol               ", "    _atom_type_description          ",
             "    _atom_type_scat_dispersion_real ", "    _atom_type_scat_dispersion_imag ",
             "    _atom_type_scat_source          ", "    _atom_type_scat_length_neutron       # include if applicable",
             "    ?    ?    ?    ?    ?      ?    "});
  w.block({"=", "R", "="});
  if (P) w.line("# 6. POWDER SPECIMEN AND CRYSTAL DATA");
  // This tests for exactly 2 and not for D, so a form of 3 or more gets the same crystal data
  // without the heading.
  if (S || form == 2) w.line("# 6. CRYSTAL DATA");

  w.block({"=", "I:_symmetry_cell_setting"});
  // The quotes are needed because such symbols contain blanks: without them 'P 21 21 21' would
  // read as four values where the item takes one.
  w.line(rt::fit("_symmetry_space_group_name_H-M", 37) + "'" + rt::trim(group.HM_Symbol) + "'");
  w.line(rt::fit("_symmetry_space_group_name_Hall", 37) + "'" + rt::trim(group.Hall_Symbol) + "'");
  w.block({"=", "loop_", "    _symmetry_equiv_pos_as_xyz"});
  // The list is checked for allocation before its size is asked for. The count is limited by both
  // the multiplicity and the list's length, so a list shorter than the multiplicity is not read
  // past its end.
  for (int32_t k = 1; k <= group.Multiplicity && group.Op_Texts.allocated() && k <= group.Op_Texts.size(); ++k)
    w.line("'" + rt::trim(group.Op_Texts(k)) + "'");
  w.line(" ");
  // The names are indexed from 0 and the cell vectors from 1. Lengths therefore use i - 1 (0 to 2)
  // and angles i + 2 (3 to 5); for i = 1 the angle name is entry 3, _cell_angle_alpha. Reordering
  // the table would attach values to the wrong names.
  static const char* cell_names[] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                                     "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  for (int i = 1; i <= 3; ++i) w.line(rt::fit(cell_names[i - 1], 37) + num(cell.Lengths(i), cell.Length_Sigmas(i)));
  for (int i = 1; i <= 3; ++i) w.line(rt::fit(cell_names[i + 2], 37) + num(cell.Angles(i), cell.Angle_Sigmas(i)));
  // The volume is written without a deviation, so it goes through fixed and not num. Its name
  // column is 31 wide instead of the 37 used above.
  w.line(rt::fit("_cell_volume", 31) + fixed(cell.Volume, 14, 4));

  if (SP) w.block({"I:_cell_formula_units_Z", "I:_cell_measurement_temperature", "T:_cell_special_details"});
  // The hand-written marks sit in column 35, like those of the "J:" items. Remarks on an item with
  // a text field come before the opening semicolon, since a "#" inside a text field is plain text
  // and no longer starts a comment.
  if (P)
    w.block({"# The next three fields give the specimen dimensions in mm.  The equatorial",
             "# plane contains the incident and diffracted beam.", "=",
             "_pd_spec_size_axial               ?       # perpendicular to ",
             "                                          # equatorial plane",
             "_pd_spec_size_equat               ?       # parallel to ",
             "                                          # scattering vector",
             "                                          # in transmission",
             "_pd_spec_size_thick               ?       # parallel to ",
             "                                          # scattering vector",
             "                                          # in reflection", "=",
             "# The next five fields are character fields that describe the specimen.", "=",
             "_pd_spec_mounting                         # This field should be",
             "                                          # used to give details of the ",
             "                                          # container.", "; ?", ";",
             "_pd_spec_mount_mode               ?       # options are 'reflection'",
             "                                          # or 'transmission'",
             "_pd_spec_shape                    ?       # options are 'cylinder' ",
             "                                          # 'flat_sheet' or 'irregular'", "J:_pd_char_particle_morphology",
             "_pd_char_colour                   ?       # use ICDD colour descriptions", "=",
             "# The following three fields describe the preparation of the specimen.",
             "# The cooling rate is in K/min.  The pressure at which the sample was ",
             "# prepared is in kPa.  The temperature of preparation is in K.        ", "=", "J:_pd_prep_cool_rate",
             "J:_pd_prep_pressure", "J:_pd_prep_temperature"});
  // Continues the crystal data section with items for a single crystal; the specimen items above
  // take this place in the P form.
  if (S)
    w.block({"I:_cell_measurement_reflns_used", "I:_cell_measurement_theta_min", "I:_cell_measurement_theta_max", "=",
             "I:_exptl_crystal_description", "I:_exptl_crystal_colour", "I:_exptl_crystal_size_max",
             "I:_exptl_crystal_size_mid", "I:_exptl_crystal_size_min", "I:_exptl_crystal_size_rad",
             "I:_exptl_crystal_density_diffrn", "I:_exptl_crystal_density_meas", "I:_exptl_crystal_density_method",
             "I:_exptl_crystal_F_000"});
  if (SP) {
    w.block({"=", "# The next four fields are normally only needed for transmission experiments.", "=",
             "I:_exptl_absorpt_coefficient_mu", "I:_exptl_absorpt_correction_type", "I:_exptl_absorpt_process_details",
             "I:_exptl_absorpt_correction_T_min", "I:_exptl_absorpt_correction_T_max"});
    // The heading of section 7 is shared, so the powder instrument items, the common diffraction
    // items and the form-specific measurement items after it all depend on being written later
    // than this.
    w.block({"=", "R", "=", "# 7. EXPERIMENTAL DATA", "=", "T:_exptl_special_details"});
  }
  if (P)
    w.block({"=", "# The following item is used to identify the equipment used to record ",
             "# the powder pattern when the diffractogram was measured at a laboratory ",
             "# other than the authors' home institution, e.g. when neutron or synchrotron", "# radiation is used.", "=",
             "T:_pd_instr_location", "_pd_calibration_special_details           # description of the method used",
             "                                          # to calibrate the instrument", "; ?", ";"});
  if (SP)
    w.block({"=", "I:_diffrn_ambient_temperature", "I:_diffrn_radiation_type", "I:_diffrn_radiation_wavelength",
             "I:_diffrn_radiation_source", "I:_diffrn_source", "I:_diffrn_source_target", "I:_diffrn_source_type", "=",
             "I:_diffrn_radiation_monochromator", "I:_diffrn_measurement_device_type", "I:_diffrn_measurement_method",
             "_diffrn_detector_area_resol_mean     ?   # Not in version 2.0.1", "I:_diffrn_detector",
             "_diffrn_detector_type                ?   # make or model of detector"});
  // Measurement items for a powder scan. The S form gets reflection counts, index limits and
  // standards in the next block instead.
  if (P)
    w.block({"_pd_meas_scan_method                 ?   # options are 'step', 'cont',",
             "                                         # 'tof', 'fixed' or",
             "                                         # 'disp' (= dispersive)", "_pd_meas_special_details", ";  ?", ";",
             "=", "#  The following four items give details of the measured (not processed)",
             "#  powder pattern.  Angles are in degrees.", "=", "J:_pd_meas_number_of_points",
             "J:_pd_meas_2theta_range_min", "J:_pd_meas_2theta_range_max", "J:_pd_meas_2theta_range_inc", "=",
             "# The following three items are used for time-of-flight measurements only.", "=",
             "J:_pd_instr_dist_src/spec", "J:_pd_instr_dist_spec/detc", "J:_pd_meas_2theta_fixed"});
  // The loop of standard reflections names three indices and has one row of three marks to match.
  if (S)
    w.block({"=", "I:_diffrn_reflns_number", "I:_diffrn_reflns_av_R_equivalents", "I:_diffrn_reflns_av_sigmaI/netI",
             "I:_diffrn_reflns_theta_min", "I:_diffrn_reflns_theta_max", "I:_diffrn_reflns_theta_full",
             "I:_diffrn_measured_fraction_theta_max", "I:_diffrn_measured_fraction_theta_full",
             "I:_diffrn_reflns_limit_h_min", "I:_diffrn_reflns_limit_h_max", "I:_diffrn_reflns_limit_k_min",
             "I:_diffrn_reflns_limit_k_max", "I:_diffrn_reflns_limit_l_min", "I:_diffrn_reflns_limit_l_max",
             "I:_diffrn_reflns_reduction_process", "=", "I:_diffrn_standards_number",
             "I:_diffrn_standards_interval_count", "I:_diffrn_standards_interval_time", "I:_diffrn_standards_decay_%",
             "loop_", "    _diffrn_standard_refln_index_h", "    _diffrn_standard_refln_index_k",
             "    _diffrn_standard_refln_index_l", "?   ?   ?"});
  // Opens section 8 for both journal forms. The powder fit items or the reflection totals come
  // next, and then the least-squares items common to both.
  if (SP) w.block({"=", "R", "=", "# 8. REFINEMENT DATA", "=", "T:_refine_special_details"});
  if (P)
    w.block({"=", "# Use the next field to give any special details about the fitting of the", "# powder pattern.", "=",
             "T:_pd_proc_ls_special_details", "=", "# The next three items are given as text.", "=",
             "J:_pd_proc_ls_profile_function", "J:_pd_proc_ls_background_function", "T:_pd_proc_ls_pref_orient_corr", "=",
             "J:_pd_proc_ls_prof_R_factor", "J:_pd_proc_ls_prof_wR_factor", "J:_pd_proc_ls_prof_wR_expected", "=",
             "# The following four items apply to angular dispersive measurements.",
             "# 2theta minimum, maximum and increment (in degrees) are for the ",
             "# intensities used in the refinement.", "=", "J:_pd_proc_2theta_range_min", "J:_pd_proc_2theta_range_max",
             "J:_pd_proc_2theta_range_inc", "J:_pd_proc_wavelength", "=",
             "_pd_block_diffractogram_id        ?  # The id used for the block containing",
             "                                     # the powder pattern profile (section 11).", "=",
             "# Give appropriate details in the next two text fields.", "=", "J:_pd_proc_info_excluded_regions",
             "J:_pd_proc_info_data_reduction"});
  if (S) w.block({"=", "I:_reflns_number_total", "I:_reflns_number_gt", "I:_reflns_threshold_expression"});
  if (SP)
    w.block({"=", "I:_refine_ls_structure_factor_coef", "I:_refine_ls_matrix_type", "I:_refine_ls_R_I_factor",
             "I:_refine_ls_R_Fsqd_factor", "I:_refine_ls_R_factor_all", "I:_refine_ls_R_factor_gt",
             "I:_refine_ls_wR_factor_all", "I:_refine_ls_wR_factor_ref", "I:_refine_ls_goodness_of_fit_all",
             "I:_refine_ls_goodness_of_fit_ref", "I:_refine_ls_restrained_S_all", "I:_refine_ls_restrained_S_obs",
             "I:_refine_ls_number_reflns", "I:_refine_ls_number_parameters", "I:_refine_ls_number_restraints",
             "I:_refine_ls_number_constraints", "I:_refine_ls_hydrogen_treatment", "I:_refine_ls_weighting_scheme",
             "I:_refine_ls_weighting_details", "I:_refine_ls_shift/su_max", "I:_refine_ls_shift/su_mean",
             "I:_refine_diff_density_max", "I:_refine_diff_density_min", "I:_refine_ls_extinction_method",
             "I:_refine_ls_extinction_coef", "I:_refine_ls_abs_structure_details", "I:_refine_ls_abs_structure_Flack",
             "I:_refine_ls_abs_structure_Rogers", "=", "# The following items are used to identify the programs used.",
             "=", "I:_computing_data_collection", "I:_computing_cell_refinement", "I:_computing_data_reduction",
             "I:_computing_structure_solution", "I:_computing_structure_refinement", "I:_computing_molecular_graphics",
             "I:_computing_publication_material"});

  // Atom sites. The type symbol is given once: a loop may not name a data
  // item twice.
  w.block({"=", "R", "=", "# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS", "=", "loop_", "    _atom_site_label",
           "    _atom_site_type_symbol", "    _atom_site_fract_x", "    _atom_site_fract_y", "    _atom_site_fract_z",
           "    _atom_site_U_iso_or_equiv", "    _atom_site_occupancy", "    _atom_site_adp_type"});
  // Atoms are numbered from 1 to n, while the two work arrays below start at 0, hence the i - 1 in
  // their subscripts.
  const int32_t n = atoms.Num_Atoms;
  // A negative count is raised to 0 before the cast, because as an unsigned size it would ask for
  // an enormous array. With no atoms both arrays stay empty and the loops below do nothing.
  std::vector<float> occ(static_cast<size_t>(std::max(n, 0))), socc(occ.size());
  const float g = static_cast<float>(group.Multiplicity);
  for (int32_t i = 1; i <= n; ++i) {
    const ATOM_TYPE& a = atoms.Atoms(i);
    // Rescales the stored occupancy from the group's multiplicity to that of the site. With a
    // group multiplicity of 8, a site multiplicity of 4 and a stored 0.5, the result is 0.5 * 8 /
    // 4 = 1.0. A site multiplicity that is zero or negative falls back to the group's, which makes
    // the factor 1 and also avoids a division by zero.
    const float m = a.Mult > 0 ? static_cast<float>(a.Mult) : g;
    occ[static_cast<size_t>(i - 1)] = a.Occ * g / m;
    socc[static_cast<size_t>(i - 1)] = a.Occ_Sigma * g / m;
  }
  // Puts the occupancies on a scale where the first site counts as full. If the first alone has
  // 0.5, r is 0.5 and all values double. If the first two atoms share a position with 1.5 and 0.5,
  // r is 2.0 and they become 0.75 and 0.25.
  if (n >= 1) {
    float r = occ[0];
    if (n >= 2) {
      // Sums the three absolute coordinate differences, so the limit applies to the total: 0.0004
      // on each axis adds up to 0.0012 and counts as two separate positions. The coordinates are
      // compared as stored, without lattice translations, and atoms after the second are not
      // considered.
      float d = 0.0f;
      for (int k = 1; k <= 3; ++k) d += std::abs(atoms.Atoms(1).X(k) - atoms.Atoms(2).X(k));
      if (d < 0.001f) r += occ[1];
    }
    // A first site without occupancy leaves the values as they are.
    if (r != 0.0f)
      for (size_t i = 0; i < occ.size(); ++i) {
        occ[i] /= r;
        // The deviation is divided by the same r, which keeps its ratio to the value; r itself is
        // treated as exact.
        socc[i] /= r;
      }
  }
  // Set only when an atom's tensor has really been converted, so the anisotropic loop further down
  // is not opened without a row to put in it.
  bool any_aniso = false;
  for (int32_t i = 1; i <= n; ++i) {
    const ATOM_TYPE& a = atoms.Atoms(i);
    // Starts a row of eight values in the order of the names above: label, symbol, x, y, z, U,
    // occupancy and type. Blanks separate the values, so an empty label or symbol would shift the
    // rest of the row by one column.
    std::string line = rt::trim(" " + rt::fit(a.Label, 20) + "  " + rt::fit(a.Form_Symbol, 4));
    for (int k = 1; k <= 3; ++k) line += " " + num(a.X(k), a.X_Sigma(k));
    // The CIF mark for "not applicable", kept when neither branch below finds a usable
    // displacement value; the U column then gets "?", so the row still has its eight values.
    std::string type = ".";
    RealVec6 u{}, s{};
    if (a.Displacement_Type == "isotr") {
      type = "Uiso";
      // The division is done in double precision and narrowed afterwards, for the value and its
      // deviation alike.
      line += " " + num(static_cast<float>(a.Biso / Eight_Pi2_Double), static_cast<float>(a.Biso_Sigma / Eight_Pi2_Double));
    } else if (a.Displacement_Type == "aniso" && u_values(a, cell, u, s)) {
      // Reached only if the conversion worked, since the && runs u_values for anisotropic atoms
      // alone and rejects an unrecognised U_Type. The equivalent U is the mean of the three
      // diagonal elements: 0.01, 0.02 and 0.03 give 0.02.
      type = "Uani";
      any_aniso = true;
      // The deviation of Ueq from those of U11, U22 and U33.
      line += " " + num((u(1) + u(2) + u(3)) / 3.0f, (s(1) + s(2) + s(3)) / 3.0f);
    } else {
      // No value to give: the column holds the unknown mark.
      line += " ?";
    }
    // Takes the rescaled occupancy from the work arrays and not the atom's own Occ, which has not
    // been changed.
    line += " " + num(occ[static_cast<size_t>(i - 1)], socc[static_cast<size_t>(i - 1)]);
    w.line(line + " " + type);
  }
  if (any_aniso) {
    // The six U names follow the storage order of the vector: elements 1 to 3 are the diagonal and
    // 4 to 6 are 12, 13 and 23. The row loop below writes them by index, so the two orders have to
    // agree.
    w.block({"=", "loop_", "    _atom_site_aniso_label ", "    _atom_site_aniso_U_11  ", "    _atom_site_aniso_U_22  ",
             "    _atom_site_aniso_U_33  ", "    _atom_site_aniso_U_12  ", "    _atom_site_aniso_U_13  ",
             "    _atom_site_aniso_U_23  ", "    _atom_site_aniso_type_symbol"});
    for (int32_t i = 1; i <= n; ++i) {
      const ATOM_TYPE& a = atoms.Atoms(i);
      RealVec6 u{}, s{};
      // The same condition as in the first pass, with the tensor converted again because it was
      // not kept. Both tests must change together, or an atom marked "Uani" could be missing from
      // this loop.
      if (a.Displacement_Type != "aniso" || !u_values(a, cell, u, s)) continue;
      std::string line = rt::trim(" " + rt::fit(a.Label, 20));
      for (int k = 1; k <= 6; ++k) line += " " + num(u(k), s(k));
      // The symbol comes last here, unlike in the site loop, because its name closes the list
      // above. Label, six values and symbol make up the eight columns.
      w.line(line + "  " + rt::fit(a.Form_Symbol, 4));
    }
  }
  if (SP) {
    w.block({"=", "# Note: if the displacement parameters were refined anisotropically",
             "# the U matrices should be given as for single-crystal studies."});
    // Each geometry loop ends in one row with as many marks as it has names: 6 for bonds, 6 for
    // contacts, 8 for angles, 10 for torsions and 11 for hydrogen bonds. An added name needs an
    // added mark. The character set lines at the end start with "#", so a CIF reader skips them as
    // comments.
    w.block({"=", "R", "=", "# 10. MOLECULAR GEOMETRY", "=", "I:_geom_special_details", "=", "loop_",
             "    _geom_bond_atom_site_label_1  ", "    _geom_bond_atom_site_label_2  ", "    _geom_bond_site_symmetry_1    ",
             "    _geom_bond_site_symmetry_2    ", "    _geom_bond_distance           ", "    _geom_bond_publ_flag          ",
             "    ?   ?   ?   ?   ?   ?", "=", "loop_", "    _geom_contact_atom_site_label_1 ",
             "    _geom_contact_atom_site_label_2 ", "    _geom_contact_distance          ",
             "    _geom_contact_site_symmetry_1   ", "    _geom_contact_site_symmetry_2   ",
             "    _geom_contact_publ_flag         ", "    ?   ?   ?   ?   ?   ?", "=", "loop_",
             "_geom_angle_atom_site_label_1 ", "_geom_angle_atom_site_label_2 ", "_geom_angle_atom_site_label_3 ",
             "_geom_angle_site_symmetry_1   ", "_geom_angle_site_symmetry_2   ", "_geom_angle_site_symmetry_3   ",
             "_geom_angle                   ", "_geom_angle_publ_flag         ", "?   ?   ?   ?   ?   ?   ?   ?", "=",
             "loop_", "_geom_torsion_atom_site_label_1 ", "_geom_torsion_atom_site_label_2 ",
             "_geom_torsion_atom_site_label_3 ", "_geom_torsion_atom_site_label_4 ", "_geom_torsion_site_symmetry_1   ",
             "_geom_torsion_site_symmetry_2   ", "_geom_torsion_site_symmetry_3   ", "_geom_torsion_site_symmetry_4   ",
             "_geom_torsion                   ", "_geom_torsion_publ_flag         ",
             "?   ?   ?   ?   ?   ?   ?   ?   ?   ?", "=", "loop_", "_geom_hbond_atom_site_label_D ",
             "_geom_hbond_atom_site_label_H ", "_geom_hbond_atom_site_label_A ", "_geom_hbond_site_symmetry_D   ",
             "_geom_hbond_site_symmetry_H   ", "_geom_hbond_site_symmetry_A   ", "_geom_hbond_distance_DH       ",
             "_geom_hbond_distance_HA       ", "_geom_hbond_distance_DA       ", "_geom_hbond_angle_DHA         ",
             "_geom_hbond_publ_flag         ", "?   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?", "=", "R", "=", "R",
             "# Additional structures (last six sections and associated data_? identifiers) ",
             "# may be added at this point.                                                 ", "R", "=",
             "# The following lines are used to test the character set of files sent by     ",
             "# network email or other means. They are not part of the CIF data set.        ",
             "# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789              ",
             "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ "});
  }
  // The function has no earlier return, so all forms come through here. The writer does not close
  // the unit itself, and nothing may be written through it after this.
  rt::close(unit);
}

}  // namespace zorl
