// WRITE_MCIF_SSG (see magnetic_cif_ssg.h): the magnetic CIF of a phase
// described in a magnetic superspace group.
#include "engine/output/magnetic_cif_ssg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/superspace/zorl_rational_groups.h"
#include "crystlib/superspace/zorl_superspacegroups.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/output/cif_internal.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_names.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/run/messages.h"
#include "engine/run/run_clock.h"
#include "engine/structure_factors/superspace_moment_components.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

// Writes the magnetic CIF of one superspace-group phase as text, line by line, from the engine's
// global run arrays. WRITE_MCIF_SSG first checks that the phase has a group, then opens one unit
// and passes it to Header_Group_And_Cell and after that to Atoms_Moments_And_Modulation, so the
// order of the calls is the order of the file. Both turn values into text through small helpers
// that pair a value with the standard deviation of its parameter number. Superspace_Operator_Text
// and Superspace_Image can also be called from outside; the first supplies the operator texts of
// the header.
constexpr double Eight_Pi2 = 78.95683520871486;

// The number text of v with standard deviation s, without trailing blanks.
std::string N(float v, float s) { return cif::Value_Text(v, s); }

// The refined value of a quantity stored as w with parameter number i.
std::string Refined(float w, int32_t i) {
  // Parameter number 0 means the quantity has no parameter. In that case, and when the number lies
  // above MaxPARAM or VALX is not allocated, the stored value goes out with a deviation of 0; the
  // tests run in this order so that VALX is not read out of range.
  const auto& R = REFINED_PARAMETER_ARRAYS;
  if (i != 0 && i <= RUN_ARRAYS.MaxPARAM && R.VALX.allocated()) return N(R.VALX(i), R.SVALX(i));
  return N(w, 0.0f);
}

// The stored value of a slot with the standard deviation of its parameter.
std::string Stored(int32_t a, int32_t slot) {
  // Value and parameter number sit at the same slot of ATOM_PAR and ATOM_NUM, so one slot number
  // gives both the value and its deviation.
  return N(ATOM_ARRAYS.ATOM_PAR(a, slot), cif::Sigma_Of(ATOM_ARRAYS.ATOM_NUM(a, slot)));
}

// The row is cut after its last non-blank character, then the item follows
// after one blank.
void Append(std::string& row, const std::string& item) { row = rt::trim(row) + " " + item; }

// MFE3 -> Fe, MV3 -> V, MN -> Mn for magnetic atoms; others as stored.
std::string Type_Symbol(int32_t a) {
  // The fixed width of 4 keeps substr(1, 2) and t[1] in range for short names. For a magnetic atom
  // the leading letter is dropped and two characters are kept: MFE3 gives FE and then Fe.
  std::string t = rt::fit(ATOM_ARRAYS.Typ(a), 4);
  const int32_t nt = ATOM_ARRAYS.N_t(a);
  if (nt == 1 || nt == 3) {
    t = t.substr(1, 2);
    // An element with a one-letter symbol leaves its valence digit in second place: MV3 gives V3,
    // and the digit is blanked to leave V.
    if (std::isdigit(static_cast<unsigned char>(t[1]))) t[1] = ' ';
  }
  t = zorl::Upper_Case(t.substr(0, 1)) + zorl::Lower_Case(t.substr(1));
  return t;
}

// Kinds 1 and 3 are the magnetic ones; the atom loop gives kind 1 a Uiso and kind 3 a Uani. The
// moment and Fourier loops skip atoms of any other kind.
bool Is_Magnetic(int32_t a) { return ATOM_ARRAYS.N_t(a) == 1 || ATOM_ARRAYS.N_t(a) == 3; }

// The six U values and their deviations from the betas (slots 13 to 18).
void U_Of_Betas(int32_t n, int32_t a, zorl::RealVec6& u, zorl::RealVec6& su) {
  // The deviations go through the same conversion, with the same cell, as the betas themselves, so
  // each deviation is scaled just as its value is.
  zorl::RealVec6 beta{}, sbeta{};
  for (int32_t k = 1; k <= 6; ++k) {
    beta(k) = ATOM_ARRAYS.ATOM_PAR(a, 12 + k);
    sbeta(k) = cif::Sigma_Of(ATOM_ARRAYS.ATOM_NUM(a, 12 + k));
  }
  u = zorl::U_From_Beta(beta, PHASE_SETTINGS.PHASE_CELL(n));
  su = zorl::U_From_Beta(sbeta, PHASE_SETTINGS.PHASE_CELL(n));
}

void Line(int32_t u, const std::string& text) { rt::write_line(u, text); }

// Compares the 3 x 3 block exactly, as rationals, and ignores both the translation and the time
// reversal. Callers that need an anti-translation must test Time_Inv themselves.
bool Block_Is_Identity(const zorl::SYMM_OPER_TYPE& op) {
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j)
      if (!(op.Mat(i, j) == zorl::Rational_From_Int(i == j ? 1 : 0))) return false;
  return true;
}

// Writes the part of the file from the banner to the centring operations. The group pointer of
// phase n must not be null here, since it is dereferenced without a test; WRITE_MCIF_SSG makes
// that test beforehand.
void Header_Group_And_Cell(int32_t u, int32_t n, int32_t p) {
  const auto& ps = PATTERN_SETTINGS;
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  const auto& ph = PHASE_SETTINGS;
  const std::string hashes(78, '#'), rule = "#" + std::string(77, '=');
  Line(u, hashes);
  Line(u, "###      Brovenix-generated mCIF output file   (version: September 2019)   ###");
  Line(u, hashes);
  Line(u, " ");
  Line(u, "# Please notify any error or suggestion to: ");
  // No setting holds a contact person: the line keeps its form.
  Line(u, "#           ? (?)");
  Line(u, "# Improvements will be progressively added as needed.");
  Line(u, " ");
  Line(u, "#  " + rt::trim(Run_Clock.DATE_TIME_TEXT));
  for (const std::string& t : {std::string(" "), rule, std::string(" data_global"), rule, std::string(" "),
                               std::string("data_")})
    Line(u, t);
  Line(u, "_audit_creation_date " + cif::Audit_Date());
  Line(u, "_audit_creation_method  \"Brovenix Suite\"");
  for (const char* t : {"_chemical_name_systematic", ";", ";", "_chemical_formula_sum  '?'", " ",
                        "_citation_journal_abbrev ?", "_citation_journal_volume ?", "_citation_page_first     ?",
                        "_citation_page_last      ?", "_citation_article_id     ?", "_citation_year           ?",
                        "_citation_DOI            ?", "loop_", "_citation_author_name", "?", ""})
    Line(u, t);
  // Ipr of -2 marks a Simulated Annealing run. The two flags are independent, so a run that is
  // both annealed and integrated still reaches the reliability factors below.
  const bool annealing = ps.Ipr(p) == -2, integrated = JOB_NAMES.INT_PATTERN(p);
  const char* head1 =
      "#      Name                               Explanation                                      Standard?";
  const char* head2 =
      "#     ------                              -----------                                      ---------";
  if (annealing)
    for (const char* t : {head1, head2,
                          " '_pd_proc_SimAnn_prof_chi2' 'Chi-square for all considered points in Simulated Annealing'    no"})
      Line(u, t);
  if (!integrated)
    for (const char* t : {head1, head2,
                          " '_pd_proc_ls_prof_chi2'     'Chi-square for all considered points in LSQ'                    no",
                          " '_pd_proc_R-Bragg'          'Rietveld R-factor based on integrated intensities'              no",
                          " '_pd_proc_Magn_R-factor'    'As the previous item but only for magnetic reflections'         no"})
      Line(u, t);
  for (const char* t : {"", "", "_atomic_positions_source_database_code_ICSD  .",
                        "_atomic_positions_source_other               .", "", "_Neel_temperature  ?",
                        "_magn_diffrn_temperature  ?", "_exptl_crystal_magnetic_properties_details", ";", ";",
                        "_active_magnetic_irreps_details", ";", ";", " "})
    Line(u, t);
  if (!integrated || annealing) {
    Line(u, "#  Reliability factors for the current refinement ");
    // Annealing with the profile flag gives its chi-square alone, without R-factors. Otherwise the
    // same CHI2_PATTERN value goes out under the least-squares name, followed by the R-factors
    // that suit the phase.
    if (annealing && ps.SA_PROFILE_FLAG) {
      rt::write(u, "(A,F8.4)", "_pd_proc_SimAnn_prof_chi2", ps.CHI2_PATTERN(p));
    } else {
      rt::write(u, "(A,F8.4)", "_pd_proc_ls_prof_chi2", ps.CHI2_PATTERN(p));
      // MAG_ONLY is tested first and so wins if both flags are set; a phase with neither flag gets
      // both R-factors.
      if (ph.MAG_ONLY(n)) {
        rt::write(u, "(A,F8.4)", "_pd_proc_Magn_R-factor", pp.R_MAGNETIC(n, p));
      } else if (ph.NUC_ONLY(n)) {
        rt::write(u, "(A,F8.4)", "_pd_proc_R-Bragg", pp.R_BRAGG(n, p));
      } else {
        rt::write(u, "(A,F8.4)", "_pd_proc_R-Bragg", pp.R_BRAGG(n, p));
        rt::write(u, "(A,F8.4)", "_pd_proc_Magn_R-factor", pp.R_MAGNETIC(n, p));
      }
    }
  }
  const zorl::SUPERSPACEGROUP_TYPE& g = *ph.PHASE_SSG(n);
  Line(u, " ");
  Line(u, " ");
  Line(u, "_space_group_magn.ssg_number \"" + rt::trim(g.SSG_Number_Text) + "\"");
  Line(u, "_space_group_magn.ssg_name \"" + rt::trim(g.SSG_Symbol) + "\"");
  Line(u, "_space_group_magn.point_group_name \"" + rt::trim(zorl::Remove_Blanks(g.Point_Group)) + "\"");
  rt::write(u, "(A,I3)", "_parent_space_group.IT_number  ", ph.PHASE_MAG_GROUP(n).Parent_Number);
  Line(u, "");
  Line(u, "");
  static const char* const names[6] = {"_cell_length_a    ", "_cell_length_b    ", "_cell_length_c    ",
                                       "_cell_angle_alpha ", "_cell_angle_beta  ", "_cell_angle_gamma "};
  const int32_t laue = ph.Laue(n);
  // For Laue numbers 8 to 12, b is written from the value and parameter number of a, so both
  // lengths carry the same deviation, and the angles are written without one. In other cases each
  // of the six cell parameters uses its own number.
  const bool hexagonal = laue >= 8 && laue <= 12;
  for (int32_t j = 1; j <= 6; ++j) {
    std::string text;
    if (hexagonal && j >= 4) text = N(pp.CELL_PAR(n, j, p), 0.0f);
    else if (hexagonal && j == 2) text = Refined(pp.CELL_PAR(n, 1, p), pp.CELL_PARNUM(n, 1, p));
    else text = Refined(pp.CELL_PAR(n, j, p), pp.CELL_PARNUM(n, j, p));
    Line(u, names[j - 1] + text);
  }
  Line(u, "");
  Line(u, "");
  Line(u, "");
  // The wave-vector information may be absent; the modulation dimension is then written as 0.
  const zorl::KVECT_INFO_TYPE* kinfo = ph.PHASE_KVECT(n);
  rt::write(u, "(A,I4)", "_cell_modulation_dimension ", kinfo != nullptr ? kinfo->N_Kv : 0);
  Line(u, " ");
  for (const char* t : {"loop_", "_cell_wave_vector_seq_id", "_cell_wave_vector_x", "_cell_wave_vector_y",
                        "_cell_wave_vector_z"})
    Line(u, t);
  // At most 24 vectors are written, even if Nvk is larger. The sequence number is the index k of
  // the vector in PVK.
  for (int32_t k = 1; k <= std::min(ph.Nvk(n), 24); ++k) {
    std::string text;
    for (int32_t c = 1; c <= 3; ++c) text += "  " + Refined(ph.PVK(c, k, n), ph.PVK_PARNUM(c, k, n));
    rt::write(u, "(I3,A)", k, text);
  }
  Line(u, " ");
  Line(u, " ");
  // The operations: those ahead of the anti-translations (and their
  // centrosymmetric partners).
  for (const char* t : {"loop_", "    _space_group_symop_magn_ssg_operation.id",
                        "    _space_group_symop_magn_ssg_operation.algebraic"})
    Line(u, t);
  // Collects the operators with an identity block and time reversal -1, in increasing order, so
  // that front() and back() are the first and the last anti-translation.
  std::vector<int32_t> anti;
  for (int32_t s = 1; s <= g.Multiplicity; ++s)
    if (Block_Is_Identity(g.Op(s)) && g.Op(s).Time_Inv == -1) anti.push_back(s);
  // Both 0 and 2 count as centrosymmetric. This decides whether the partners of the basic
  // operators are listed too.
  const bool centric = g.Centred == 0 || g.Centred == 2;
  // The index s may be computed from block positions, so one outside 1 to Multiplicity is skipped
  // instead of being read from the group.
  auto operation = [&](int32_t id, int32_t s) {
    if (s >= 1 && s <= g.Multiplicity) rt::write(u, "(I4,A)", id, "  " + Superspace_Operator_Text(g, s));
  };
  // Without anti-translations the basic operators stand first, followed directly by their
  // centrosymmetric partners: NumOps of 4 in a centric group lists operators 1 to 8.
  if (anti.empty()) {
    const int32_t m = centric ? 2 * g.NumOps : g.NumOps;
    for (int32_t s = 1; s <= m; ++s) operation(s, s);
  } else {
    // The operators are taken to lie in blocks of F - 1, with the last anti-translation opening
    // the block that starts at L. The partners then begin at L + F - 1. With F = L = 5, operators
    // 1 to 4 keep their numbers and operators 9 to 12 are written with ids 5 to 8. A change in the
    // order of the group's operators would break this index arithmetic.
    const int32_t F = anti.front(), L = anti.back();
    for (int32_t s = 1; s <= F - 1; ++s) operation(s, s);
    if (centric)
      for (int32_t j = 0; j < F - 1; ++j) operation(F + j, L + F - 1 + j);
  }
  if (g.Num_Lat >= 1 || g.Num_aLat >= 1) {
    for (const char* t : {"", "loop_", "    _space_group_symop_magn_ssg_centering.id",
                          "    _space_group_symop_magn_ssg_centering.algebraic"})
      Line(u, t);
    int32_t id = 0;
    // Both plain and anti-centrings are listed here, because the time reversal is not tested. The
    // ids run on from 1 without gaps, whatever the operator index s is.
    for (int32_t s = 1; s <= g.Multiplicity; ++s)
      if (Block_Is_Identity(g.Op(s))) rt::write(u, "(I4,A)", ++id, "  " + Superspace_Operator_Text(g, s));
  }
}

void Atoms_Moments_And_Modulation(int32_t u, int32_t n, int32_t p) {
  const auto& ph = PHASE_SETTINGS;
  const auto& at = ATOM_ARRAYS;
  const auto& R = REFINED_PARAMETER_ARRAYS;
  int32_t f = 0;
  // Atoms of all phases share one numbering, so the atoms of phase n start after those of the
  // phases before it. With 3 and 5 atoms in phases 1 and 2, phase 3 starts at atom 9.
  for (int32_t q = 1; q < n; ++q) f += ph.Nat(q);
  const int32_t nat = ph.Nat(n), jbt = ph.Jbt(n);
  const float M = static_cast<float>(ph.PHASE_MAG_GROUP(n).Multiplicity);
  for (const char* t : {"", "loop_", "    _atom_site_label", "    _atom_site_type_symbol", "    _atom_site_fract_x",
                        "    _atom_site_fract_y", "    _atom_site_fract_z", "    _atom_site_U_iso_or_equiv",
                        "    _atom_site_occupancy", "    _atom_site_adp_type"})
    Line(u, t);
  for (int32_t k = f + 1; k <= f + nat; ++k) {
    std::string row = " " + rt::fit(at.ATOM_LABEL(k), 6);
    Append(row, Type_Symbol(k));
    for (int32_t s = 1; s <= 3; ++s) Append(row, Stored(k, s));
    const int32_t nt = at.N_t(k);
    std::string adp = ".";
    // Kinds 0, 1 and 4 take their displacement from slot 4, and kinds 2, 3 and 5 from the six
    // betas.
    if (nt == 0 || nt == 1 || nt == 4) {
      const int32_t i = at.ATOM_NUM(k, 4);
      const bool refined = i != 0 && i <= RUN_ARRAYS.MaxPARAM && R.VALX.allocated();
      const double v = refined ? R.VALX(i) : at.ATOM_PAR(k, 4), s = refined ? R.SVALX(i) : 0.0;
      // Slot 4 holds B, and B = 8 pi^2 U, so value and deviation are both divided by the same
      // constant: B = 0.5 gives U = 0.00633.
      Append(row, N(static_cast<float>(v / Eight_Pi2), static_cast<float>(s / Eight_Pi2)));
      adp = "Uiso";
    } else if (nt == 2 || nt == 3 || nt == 5) {
      zorl::RealVec6 uu{}, su{};
      U_Of_Betas(n, k, uu, su);
      // The equivalent U is a third of the sum of the first three components, for example 0.012
      // from 0.010, 0.012 and 0.014. Its deviation is the plain mean of the three deviations, not
      // a sum in quadrature.
      Append(row, N((uu(1) + uu(2) + uu(3)) / 3.0f, (su(1) + su(2) + su(3)) / 3.0f));
      adp = "Uani";
    }
    // A site multiplicity that was never set counts as the general one.
    const float g = at.SITE_MULT(k) > 0 && M > 0.0f ? static_cast<float>(at.SITE_MULT(k)) / M : 1.0f;
    // A normalisation of 0 counts as not set and is replaced by 1, which also keeps the divisions
    // below defined.
    const float norm = ph.OCC_NORM(n) != 0.0f ? ph.OCC_NORM(n) : 1.0f;
    // The stored occupancy includes the site fraction, which is divided out here. A site of
    // multiplicity 4 in a group of 8 has g = 0.5, so a stored 0.5 with norm 1 is written as 1.
    float q = at.ATOM_PAR(k, 5) / g / norm;
    // Removes rounding noise around full occupancy: 0.9995 becomes 1, while 0.998 stays. The
    // deviation is divided by the same factors but is not adjusted in this way.
    if (std::fabs(q - 1.0f) <= 0.001f) q = 1.0f;
    Append(row, N(q, cif::Sigma_Of(at.ATOM_NUM(k, 5)) / g / norm));
    Append(row, adp);
    Line(u, row);
  }
  if (ph.PHASE_ANISO_LEVEL(n) != 0) {
    for (const char* t : {" ", "loop_", "    _atom_site_aniso_label ", "    _atom_site_aniso_U_11  ",
                          "    _atom_site_aniso_U_22  ", "    _atom_site_aniso_U_33  ", "    _atom_site_aniso_U_12  ",
                          "    _atom_site_aniso_U_13  ", "    _atom_site_aniso_U_23  ", "    _atom_site_aniso_type_symbol"})
      Line(u, t);
    for (int32_t k = f + 1; k <= f + nat; ++k) {
      if (at.N_t(k) != 2 && at.N_t(k) != 3) continue;
      zorl::RealVec6 uu{}, su{};
      U_Of_Betas(n, k, uu, su);
      std::string row = " " + rt::fit(at.ATOM_LABEL(k), 6);
      // The six components go out in their stored order, which must match the data names above:
      // 11, 22, 33, 12, 13, 23.
      for (int32_t c = 1; c <= 6; ++c) Append(row, N(uu(c), su(c)));
      Line(u, rt::trim(row) + "  " + rt::fit(at.Typ(k), 6));
    }
  }
  if (PATTERN_SETTINGS.Ipr(p) == -2)
    for (const char* t :
         {" ", "#  The refinement has been using Simulated Annealing.",
          "#  The provided standard deviations are the average fluctuations in the last Montecarlo cycle.",
          "#  Items without standard deviations have been fixed by the user, symmetry constrained",
          "#  or by the used algorithm and boundary conditions.",
          "#  Depending of the way the run has been performed they can be much smaller than those",
          "#  obtained using a Least Squares Fit.", " "})
      Line(u, t);
  // A spherical refinement gives its moments and waves in both forms: the
  // components in the crystal axes stand in the same loops as the spherical
  // ones (a second loop of a category repeats its data names, which CIF
  // readers refuse).
  const bool spherical = jbt == -7;
  if (spherical)
    for (const char* t :
         {" ", "#  The refinement has been performed using spherical components for moments and amplitudes.",
          "#  The components transformed to the crystallographic unitary frame (moments in Bohr magnetons) are given",
          "#  beside them for compatibility with external programs. Their standard deviations have been calculated",
          "#  using the propagation error formula without taking into account the correlations between parameters."})
      Line(u, t);
  for (const char* t : {" ", "", "loop_", "    _atom_site_moment.label"}) Line(u, t);
  // The spherical names come before the crystal-axis names, and the rows below must keep that
  // order: three stored slots first, then the three converted components.
  if (spherical)
    for (const char* t : {"    _atom_site_moment.spherical_modulus", "    _atom_site_moment.spherical_azimuthal",
                          "    _atom_site_moment.spherical_polar"})
      Line(u, t);
  for (const char* t : {"    _atom_site_moment.crystalaxis_x", "    _atom_site_moment.crystalaxis_y",
                        "    _atom_site_moment.crystalaxis_z"})
    Line(u, t);
  // Tiny components and deviations are written as 0.
  const auto clean = [](float c, float s) { return N(std::fabs(c) <= 1.0e-4f ? 0.0f : c, s <= 0.001f ? 0.0f : s); };
  for (int32_t k = f + 1; k <= f + nat; ++k) {
    if (!Is_Magnetic(k)) continue;
    std::string row = " " + rt::fit(at.ATOM_LABEL(k), 6);
    // Slots 6 to 8 hold the moment in the form that was refined. They fill the crystal-axis
    // columns directly, or the modulus, azimuthal and polar columns when the refinement is
    // spherical.
    for (int32_t s = 6; s <= 8; ++s) Append(row, Stored(k, s));
    if (spherical) {
      std::array<float, 6> c{}, sd{};
      // The start slot 6 selects the homogeneous moment. Of the six results just the first three
      // are used here; the wave loop further down uses all six.
      GET_MOMENT_COMPONENTS(n, k, 6, c, &sd);
      for (size_t a = 0; a < 3; ++a) Append(row, clean(c[a], sd[a]));
    }
    Line(u, row);
  }
  const zorl::SUPERSPACEGROUP_TYPE& g = *ph.PHASE_SSG(n);
  const zorl::KVECT_INFO_TYPE* kinfo = ph.PHASE_KVECT(n);
  // Without wave-vector information nq is 0, so kinfo is not dereferenced in the loops below.
  const int32_t d = g.d, nq = kinfo != nullptr ? kinfo->N_Qc : 0;
  Line(u, " ");
  Line(u, "loop_ ");
  Line(u, "    _atom_site_Fourier_wave_vector.seq_id");
  for (int32_t c = 1; c <= d; ++c) rt::write(u, "(A,I1,A)", "    _atom_site_Fourier_wave_vector.q", c, "_coeff");
  for (int32_t l = 1; l <= nq; ++l) {
    std::string text = rt::write_string("(I3)", l);
    // The integers Q_Coeff express wave l in terms of the d basic wave vectors. The row number l
    // is the id that the Fourier rows refer to.
    for (int32_t c = 1; c <= d; ++c) text += rt::write_string("(I4)", kinfo->Q_Coeff(c, l));
    Line(u, text);
  }
  Line(u, "");
  for (const char* t : {"loop_", "    _atom_site_moment_Fourier.atom_site_label", "    _atom_site_moment_Fourier.axis",
                        "    _atom_site_moment_Fourier.wave_vector_seq_id", "    _atom_site_moment_Fourier_param.cos",
                        "    _atom_site_moment_Fourier_param.sin"})
    Line(u, t);
  static const char* const axes[3] = {" x", " y", " z"};
  static const char* const spherical_axes[3] = {" mod", " azi", " pol"};
  for (int32_t k = f + 1; k <= f + nat; ++k) {
    if (!Is_Magnetic(k)) continue;
    for (int32_t l = 1; l <= nq; ++l)
      for (int32_t a = 1; a <= 3; ++a) {
        std::string row = " " + rt::write_string("(A,I3,A)", rt::fit(at.ATOM_LABEL(k), 6) + (spherical ? spherical_axes[a - 1] : axes[a - 1]), l, "  ");
        // Each wave takes six slots from slot 21 on, three cosine and then three sine terms. For
        // wave 2 and the first axis these are slots 27 and 30.
        Append(row, Stored(k, 20 + a + 6 * (l - 1)));
        Append(row, Stored(k, 23 + a + 6 * (l - 1)));
        Line(u, row);
      }
  }
  // In a spherical refinement the same loop gets a second set of rows with the axis labels x, y
  // and z. No new header is written between the two sets, so the columns must stay the same:
  // label, axis, wave, cosine, sine.
  if (spherical)
    for (int32_t k = f + 1; k <= f + nat; ++k) {
      if (!Is_Magnetic(k)) continue;
      for (int32_t l = 1; l <= nq; ++l) {
        std::array<float, 6> c{}, sd{};
        // The start slot is the first cosine slot of wave l, 27 for wave 2. The result holds the
        // cosine terms in c[0] to c[2] and the sine terms in c[3] to c[5], which is why a and a +
        // 3 are paired below.
        GET_MOMENT_COMPONENTS(n, k, 21 + 6 * (l - 1), c, &sd);
        for (size_t a = 0; a < 3; ++a) {
          std::string row = " " + rt::write_string("(A,I3,A)", rt::fit(at.ATOM_LABEL(k), 6) + axes[a] + " ", l, "  ");
          Append(row, clean(c[a], sd[a]));
          Append(row, clean(c[a + 3], sd[a + 3]));
          Line(u, row);
        }
      }
    }
  Line(u, "");
}

}  // namespace

// The operator text of the file: for a group whose symbols are written in
// x, y, z, t letters, the symbol in x1, x2, x3, ... letters with its
// time-reversal value at its full 80 characters; for any other group its
// stored symbol, trimmed.
std::string Superspace_Operator_Text(const zorl::SUPERSPACEGROUP_TYPE& g, int32_t s) {
  const zorl::SYMM_OPER_TYPE& op = g.Op(s);
  // The text is also built from the matrix when no symbols are allocated or s lies beyond their
  // number, so a missing symbol does not lead to a read out of range. The index s itself must be
  // valid for the group.
  if (rt::trim(g.Symbol_Letters) == "xyz" || !g.Symb_Op.allocated() || s > g.Symb_Op.size())
    return rt::fit(zorl::Get_Symb_Op_From_Mat(op.Mat, "x1x2x3", &op.Time_Inv), 80);
  return rt::trim(g.Symb_Op(s));
}

std::array<float, 3> Superspace_Image(const zorl::SYMM_OPER_TYPE& o, int32_t D, const std::array<float, 3>& x,
                                      zorl::IntMat3& E) {
  // The first three rows and columns are rounded to integers, and the image is computed from these
  // rounded values rather than from the rationals.
  for (int32_t r = 1; r <= 3; ++r)
    for (int32_t c = 1; c <= 3; ++c) E(r, c) = zorl::Rational_Nint(o.Mat(r, c));
  std::array<float, 3> p{};
  for (int32_t r = 1; r <= 3; ++r) {
    // The translation stands in the last column, D, of the augmented matrix. Columns 4 to D - 1
    // are not read, so the internal coordinates have no effect on the position.
    float v = zorl::Rational_To_Real(o.Mat(r, D));
    for (int32_t c = 1; c <= 3; ++c) v += static_cast<float>(E(r, c)) * x[static_cast<size_t>(c - 1)];
    // One shift is applied at most in each direction: -0.25 becomes 0.75 and 1.25 becomes 0.25,
    // but -1.25 ends at -0.25. A value of exactly 1 stays 1, so callers cannot rely on a result
    // below 1.
    if (v < 0.0f) v += 1.0f;
    if (v > 1.0f) v -= 1.0f;
    p[static_cast<size_t>(r - 1)] = v;
  }
  return p;
}

void WRITE_MCIF_SSG(const std::string& file, int32_t n, int32_t p) {
  // This comes before the file is opened with Replace, so that a phase without a group does not
  // cost an existing file its contents.
  if (PHASE_SETTINGS.PHASE_SSG(n) == nullptr)
    STOP_MESSAGE(" => The superspace group of phase " + std::to_string(n) + " was not set up", 1);
  const int32_t u = rt::free_unit();
  rt::open(u, rt::Open{.file = file, .status = rt::Status::Replace, .action = rt::Action::Write, .whole = true});
  Header_Group_And_Cell(u, n, p);
  Atoms_Moments_And_Modulation(u, n, p);
  rt::close(u);
}

}  // namespace brovenix
