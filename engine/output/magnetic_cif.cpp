// The magnetic CIF of a phase described by a commensurate magnetic space
// group: the group with its parent and transformations, the cell, the
// operators with their time reversal, the centring and anti-centring
// translations, the atom sites and the moments along the crystal axes.
#include <cmath>
#include <cstdlib>
#include <string>

#include "crystlib/text/zorl_text_utilities.h"
#include "engine/output/cif_internal.h"
#include "engine/output/output_driver.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_clock.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// 8 pi^2, B = 8 pi^2 U.
constexpr double Eight_Pi2 = 78.95683520871486;

// The comparison is exact, which is sound for integer matrices. WRITE_MCIF uses it to pick pure
// translations: an operator such as x+1/2,y,z passes whatever its translation is.
bool is_identity(const zorl::IntMat3& r) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (r(i, j) != (i == j ? 1 : 0)) return false;
  return true;
}

// Only a positive Phase gives "+1"; zero counts as reversed along with the negative values.
std::string sign_of(const zorl::MSYM_OPER_TYPE& m) { return m.Phase > 0.0f ? "+1" : "-1"; }

// Value text with the standard deviation of refined-parameter number k.
std::string valued(float value, int32_t k) { return cif::Value_Text(value, cif::Sigma_Of(k)); }

}  // namespace

// Writes through its own unit, not the shared CIF unit, so a file in progress there under another
// name is left alone. The values come from the phase, atom and refined-parameter arrays, which
// must be filled beforehand; Value_Text joins each value with its deviation.
void WRITE_MCIF(const std::string& file, int32_t n, int32_t p) {
  const auto& ph = PHASE_SETTINGS;
  const auto& at = ATOM_ARRAYS;
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  const auto& R = REFINED_PARAMETER_ARRAYS;
  const zorl::MAGNETIC_SPACE_GROUP_TYPE& g = ph.PHASE_MAG_GROUP(n);

  // Written whole: a failure never leaves half a file under the name.
  if (const int32_t open = rt::unit_of_file(file); open > 0) rt::close(open);
  const int32_t u = rt::free_unit();
  rt::open(u, rt::Open{.file = file, .status = rt::Status::Replace, .action = rt::Action::Write, .whole = true});
  const auto line = [u](const std::string& text) { rt::write_line(u, text); };

  // Header and group.
  const std::string hashes(78, '#');
  const std::string& date = Run_Clock.DATE_TIME_TEXT;
  // The plain literals are wrapped in std::string because a braced list in a range-for needs one
  // element type; a bare literal among these strings would not compile.
  for (const std::string& t :
       {hashes, std::string("###      Brovenix-generated mCIF output file   (version: May 2019)         ###"), hashes,
        std::string(" "), std::string("# Please notify any error or suggestion to: "),
        std::string("#           Brovenix Suite maintainers (brovenix-suite@morvelan.invalid)"),
        std::string("# Improvements will be progressively added as needed."), std::string(" "),
        "#  " + rt::trim(date), std::string(" "), cif::Rule, std::string(" data_global"), cif::Rule, std::string(" "),
        std::string("data_"), "_audit_creation_date " + cif::Audit_Date(),
        std::string("_audit_creation_method  \"Brovenix Suite\""), std::string(" ")})
    line(t);
  for (const char* t : {"_citation_journal_abbrev ?", "_citation_journal_volume ?", "_citation_page_first     ?",
                        "_citation_page_last      ?", "_citation_article_id     ?", "_citation_year           ?",
                        "loop_", "_citation_author_name", "?", "", "_atomic_positions_source_database_code_ICSD  ?",
                        "_atomic_positions_source_other    .  ", "", "_Neel_temperature  ?",
                        "_magn_diffrn_temperature  ?", "_exptl_crystal_magnetic_properties_details", ";", ";",
                        "_active_magnetic_irreps_details", ";", ";", " ",
                        "_magnetic_space_group_standard_setting  'no'"})
    line(t);
  line("_parent_space_group.name_H-M  \"" + rt::trim(zorl::Remove_Blanks(g.Parent_Symbol)) + "\"");
  line(rt::write_string("(A,I3)", "_parent_space_group.IT_number  ", g.Parent_Number));
  line("");
  line(rt::trim("_space_group_magn.number_BNS " + rt::trim(g.BNS_Number)));
  line(rt::trim("_space_group_magn.name_BNS   " + rt::trim(zorl::Remove_Blanks(g.BNS_Symbol))));
  line("_parent_space_group.transform_Pp_abc  '" + rt::trim(g.To_Parent) + "'");
  line("_parent_space_group.child_transform_Pp_abc  '" + rt::trim(g.From_Parent) + "'");
  line("_magnetic_space_group.transform_BNS_Pp_abc  '" + rt::trim(g.To_Standard) + "'");
  line("_space_group_magn.number_OG  ?");
  line("_space_group_magn.name_OG    ?");
  line("");
  line("");

  // Cell: refined values with their deviations; hexagonal classes share a
  // and b and keep their angles exact.
  const auto cell_text = [&](int32_t j) {
    // A refined cell parameter is taken from VALX with its deviation; otherwise the stored value
    // goes out with deviation 0. The allocated test comes before the access, so a run without
    // these arrays also takes the stored value.
    const int32_t k = pp.CELL_PARNUM(n, j, p);
    if (k != 0 && k <= RUN_ARRAYS.MaxPARAM && R.VALX.allocated()) return cif::Value_Text(R.VALX(k), R.SVALX(k));
    return cif::Value_Text(pp.CELL_PAR(n, j, p), 0.0f);
  };
  std::string cell[7];
  const int32_t laue = ph.Laue(n);
  const bool hexagonal = laue >= 8 && laue <= 12;
  for (int32_t j = 1; j <= 6; ++j)
    cell[j] = hexagonal && j >= 4 ? cif::Value_Text(pp.CELL_PAR(n, j, p), 0.0f) : cell_text(j);
  // Copies the finished text, so b repeats the digits and the deviation of a exactly, and the
  // value formed for j = 2 is discarded.
  if (hexagonal) cell[2] = cell[1];
  const char* cell_names[7] = {"",
                               "_cell_length_a    ",
                               "_cell_length_b    ",
                               "_cell_length_c    ",
                               "_cell_angle_alpha ",
                               "_cell_angle_beta  ",
                               "_cell_angle_gamma "};
  for (int32_t j = 1; j <= 6; ++j) line(cell_names[j] + cell[j]);
  line("");
  line("");

  // Operators of the reduced set (with the inversions of a group centred at the origin).
  const int32_t M = g.Ops.allocated() ? std::min(g.Multiplicity, static_cast<int32_t>(g.Ops.ubound(1))) : 0;
  // The first m operators form the reduced set, the rest up to M repeat them with lattice
  // translations. With NumOps 4, Centred 2 and multiplicity 16, m is 8 and operators 9 to 16 are
  // searched for translations.
  const int32_t m = std::min(g.Centred == 2 ? 2 * g.NumOps : g.NumOps, M);
  line("loop_");
  line("    _space_group_symop_magn_operation.id");
  line("    _space_group_symop_magn_operation.xyz");
  for (int32_t i = 1; i <= m; ++i)
    line(rt::write_string("(I4,A)", i, "  " + rt::trim(g.Op_Symbols(i)) + "," + sign_of(g.MOps(i))));

  // Centring and anti-centring translations.
  if (g.Num_Lat > 1 || g.Num_aLat >= 1) {
    line("");
    line("loop_");
    line("    _space_group_symop_magn_centering.id");
    line("    _space_group_symop_magn_centering.xyz");
    // The first operator stands for the zero translation and gets "+1" directly; the translations
    // found below are therefore numbered from 2.
    if (M >= 1) line(rt::write_string("(I4,A)", 1, "  " + rt::trim(g.Op_Symbols(1)) + ",+1"));
    int32_t number = 1;
    for (int32_t j = m + 1; j <= M; ++j) {
      // A pure translation has an identity rotation. Centring and anti-centring share this loop,
      // and the sign from sign_of is what tells them apart.
      if (!is_identity(g.Ops(j).Rotation)) continue;
      line(rt::write_string("(I4,A)", ++number, "  " + rt::trim(g.Op_Symbols(j)) + "," + sign_of(g.MOps(j))));
    }
  }

  // Atom sites.
  int32_t first = 1;
  // Atoms of all phases lie one after another in the atom arrays. If the phases have 3 and 5
  // atoms, phase 2 covers 4 to 8; a phase without atoms gives last = first - 1 and the atom loops
  // do nothing.
  for (int32_t q = 1; q < n; ++q) first += ph.Nat(q);
  const int32_t last = first + ph.Nat(n) - 1;
  line("");
  for (const char* t : {"loop_", "    _atom_site_label", "    _atom_site_type_symbol", "    _atom_site_fract_x",
                        "    _atom_site_fract_y", "    _atom_site_fract_z", "    _atom_site_U_iso_or_equiv",
                        "    _atom_site_occupancy", "    _atom_site_adp_type"})
    line(t);
  // Trims the row before adding one blank. Value_Text starts positive values with a blank of its
  // own, so the minus sign of a negative value takes that place.
  const auto add = [](std::string& row, const std::string& item) { row = rt::trim(row) + " " + item; };
  // OCC_NORM is used as a divisor, so 0 is replaced by 1, which means no normalisation.
  const float norm = ph.OCC_NORM(n) != 0.0f ? ph.OCC_NORM(n) : 1.0f;
  for (int32_t k = first; k <= last; ++k) {
    std::string row = " " + rt::trim(at.ATOM_LABEL(k));
    add(row, cif::type_symbol(n, k));
    // A symmetry-mode phase has the sigmas of its positions and occupancies
    // from those of the mode amplitudes.
    const bool modes = ph.Jbt(n) == -6;
    for (int32_t c = 1; c <= 3; ++c)
      add(row, modes ? cif::Value_Text(at.ATOM_PAR(k, c), cif::mode_coordinate_sigma(n, k, c))
                     : valued(at.ATOM_PAR(k, c), at.ATOM_NUM(k, c)));
    std::string adp = ".";
    switch (at.N_t(k)) {
      case 0:
      case 1:
      case 4: {
        // Atom parameter 4 is B, and both the value and its deviation are divided by 8 pi^2: B =
        // 0.7896 gives U = 0.0100. A refined atom takes B from VALX instead.
        adp = "Uiso";
        const int32_t i = at.ATOM_NUM(k, 4);
        if (i != 0 && i <= RUN_ARRAYS.MaxPARAM && R.VALX.allocated())
          add(row, cif::Value_Text(static_cast<float>(R.VALX(i) / Eight_Pi2), static_cast<float>(R.SVALX(i) / Eight_Pi2)));
        else
          add(row, cif::Value_Text(static_cast<float>(at.ATOM_PAR(k, 4) / Eight_Pi2), 0.0f));
        break;
      }
      case 2:
      case 3:
      case 5: {
        adp = "Uani";
        zorl::RealVec6 uv{}, su{};
        cif::aniso_u(n, k, uv, su);
        // The equivalent U is the mean of U11, U22 and U33: 0.010, 0.012 and 0.014 give 0.012. The
        // deviations are averaged in the same way, not combined in quadrature.
        add(row, cif::Value_Text((uv(1) + uv(2) + uv(3)) / 3.0f, (su(1) + su(2) + su(3)) / 3.0f));
        break;
      }
      default: break;
    }
    const float fraction = M > 0 ? static_cast<float>(at.SITE_MULT(k)) / static_cast<float>(M) : 0.0f;
    // The stored occupancy contains the site fraction, which is divided out here. A site of
    // multiplicity 4 in a group of 8 has fraction 0.5, so a stored 0.5 with norm 1 is written as
    // 1.
    float q = fraction > 0.0f ? at.ATOM_PAR(k, 5) / fraction / norm : 0.0f;
    const bool occ_modes = modes && ph.Has_Occupational_Modes(n);
    // Rounding in the stored fraction can turn a full site into 0.9995; within 0.001 it is set to
    // exactly 1. Occupancies governed by modes keep their computed value.
    if (!occ_modes && std::fabs(q - 1.0f) <= 0.001f) q = 1.0f;
    const float so = occ_modes ? cif::mode_occupancy_sigma(n, k) : cif::Sigma_Of(at.ATOM_NUM(k, 5));
    // Both sources of so refer to the stored occupancy, so the deviation needs the same two
    // divisions as q.
    const float sq = fraction > 0.0f ? so / fraction / norm : 0.0f;
    add(row, cif::Value_Text(q, sq));
    add(row, adp);
    line(row);
  }

  // Anisotropic displacements.
  if (ph.PHASE_ANISO_LEVEL(n) != 0) {
    for (const char* t : {" ", "loop_", "    _atom_site_aniso_label ", "    _atom_site_aniso_U_11  ",
                          "    _atom_site_aniso_U_22  ", "    _atom_site_aniso_U_33  ", "    _atom_site_aniso_U_12  ",
                          "    _atom_site_aniso_U_13  ", "    _atom_site_aniso_U_23  ", "    _atom_site_aniso_type_symbol"})
      line(t);
    for (int32_t k = first; k <= last; ++k) {
      if (at.N_t(k) != 2 && at.N_t(k) != 3) continue;
      zorl::RealVec6 uv{}, su{};
      cif::aniso_u(n, k, uv, su);
      std::string row = " " + rt::trim(at.ATOM_LABEL(k));
      // aniso_u returns 11, 22, 33, 12, 13, 23, the order of the column names above; change
      // neither alone.
      for (int32_t i = 1; i <= 6; ++i) add(row, cif::Value_Text(uv(i), su(i)));
      line(rt::trim(row) + "  " + rt::fit(at.Typ(k), 6));
    }
  }

  // Moments along the crystal axes.
  for (const char* t : {" ", "", "loop_", "    _atom_site_moment.label", "    _atom_site_moment.crystalaxis_x",
                        "    _atom_site_moment.crystalaxis_y", "    _atom_site_moment.crystalaxis_z"})
    line(t);
  int32_t j = 0;
  for (int32_t k = first; k <= last; ++k) {
    if (at.N_t(k) != 1 && at.N_t(k) != 3) continue;
    // Counts the magnetic atoms of the phase, because Mom_Cryst is indexed by this number and not
    // by the atom index k. It must advance for each such atom, also when Jbt is 10.
    ++j;
    std::string row = " " + rt::trim(at.ATOM_LABEL(k));
    for (int32_t c = 1; c <= 3; ++c) {
      if (ph.Jbt(n) == 10) {
        // With Jbt 10 the moment components are atom parameters 6 to 8, each with its own
        // refined-parameter number.
        add(row, valued(at.ATOM_PAR(k, 5 + c), at.ATOM_NUM(k, 5 + c)));
      } else if (j <= 48) {
        const float s = ph.Mom_Cryst_Sigma(c, j, n);
        // A deviation of 0.0001 or less is passed on as 0, so it is treated like that of a fixed
        // component.
        add(row, cif::Value_Text(ph.Mom_Cryst(c, j, n), s > 1.0e-4f ? s : 0.0f));
      }
    }
    line(row);
  }
  line("");
  rt::close(u);
}

}  // namespace brovenix
