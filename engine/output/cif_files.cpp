// Helpers shared by the CIF writers (value texts, symmetry and cell items,
// atom lines and anisotropic rows), the simple CIF of all phases, the
// occupancy normalisers and the dispatch of the job's CIF family.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/output/cif_files.h"
#include "engine/output/cif_internal.h"
#include "engine/output/output_driver.h"
#include "engine/output/vesta_file.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_names.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_clock.h"
#include "engine/run/run_mode.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace cif {

namespace {

// 8 pi^2, B = 8 pi^2 U.
constexpr double Eight_Pi2 = 78.95683520871486;

PHASE_SETTINGS_Type& PH() { return PHASE_SETTINGS; }
ATOM_ARRAYS_Type& AT() { return ATOM_ARRAYS; }

// Returns the number of atoms before phase n, not the index of its first atom, so callers start at
// this value plus 1. With 4 atoms in phase 1, phase 2 gets 4 and begins at atom 5.
int32_t first_atom(int32_t n) {
  int32_t a = 0;
  for (int32_t q = 1; q < n; ++q) a += PH().Nat(q);
  return a;
}

// The conversion is a plain factor and so serves values and deviations alike: B = 0.79 gives U =
// 0.0100.
float u_of_b(float b) { return static_cast<float>(b / Eight_Pi2); }

// The text so far without its trailing blanks, a separator and the segment
// without its trailing blanks.
std::string join(const std::string& text, const std::string& separator, const std::string& segment) {
  return rt::trim(text) + separator + rt::trim(segment);
}

// Only the first four characters of the type decide. For such types type_symbol takes the element
// from the atom label, since the type itself names none.
bool scattering_object(const std::string& typ) {
  for (const char* t : {"DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT", "MPOL"})
    if (rt::sub(typ, 1, 4) == t) return true;
  return false;
}

}  // namespace

// Standard deviation of coordinate c of atom k from the vector modes of its phase.
float mode_coordinate_sigma(int32_t n, int32_t k, int32_t c) {
  // The deviation is the root of the summed squares over the modes that move this atom, which
  // treats the amplitudes as independent. Contributions of 0.003 and 0.004 give 0.005. No mode
  // table, or none for this phase, gives 0.
  double sum = 0.0;
  const auto& table = PH().VECTOR_MODES;
  if (!table.allocated() || n > table.ubound(2)) return 0.0f;
  for (int32_t e = 1; e <= std::min<int32_t>(PH().N_vector_modes(n), static_cast<int32_t>(table.ubound(1))); ++e) {
    const auto& m = PH().VECTOR_MODES(e, n);
    // Modes are tied to atoms by label, compared over 6 characters, so the labels within a phase
    // must differ in those.
    if (rt::fit(m.Atm, 6) != rt::fit(AT().ATOM_LABEL(k), 6)) continue;
    // Nm is checked against the slot range before it is used as an index. A code of 0 means that
    // the amplitude is not refined and adds nothing to the deviation.
    const int32_t q = m.Nm >= 1 && m.Nm <= Max_Phase_Slots ? PH().Mode_Amplitude_Code(m.Nm, n) : 0;
    if (q == 0) continue;
    const double v = static_cast<double>(m.Coeff) * m.Vector(c) * Sigma_Of(q);
    sum += v * v;
  }
  return static_cast<float>(std::sqrt(sum));
}

// Standard deviation of the occupancy of atom k from the scalar modes (before
// the conversion by f and the normaliser).
float mode_occupancy_sigma(int32_t n, int32_t k) {
  double sum = 0.0;
  // The amplitude codes of a phase lie in one row: the N_amplitudes block, then the magnetic ones,
  // then the scalar ones. With 4 and 2 in the first two blocks, scalar mode 1 is found in slot 7.
  const int32_t offset = PH().N_amplitudes(n) + PH().N_mag_amplitudes(n);
  const auto& table = PH().SCALAR_MODES;
  if (!table.allocated() || n > table.ubound(2)) return 0.0f;
  for (int32_t e = 1; e <= std::min<int32_t>(PH().N_scalar_modes(n), static_cast<int32_t>(table.ubound(1))); ++e) {
    const auto& m = PH().SCALAR_MODES(e, n);
    if (rt::fit(m.Atm, 6) != rt::fit(AT().ATOM_LABEL(k), 6)) continue;
    const int32_t a = offset + m.Nm;
    const int32_t q = a >= 1 && a <= Max_Phase_Slots ? PH().Mode_Amplitude_Code(a, n) : 0;
    if (q == 0) continue;
    const double v = static_cast<double>(m.Occ_funct) * Sigma_Of(q);
    sum += v * v;
  }
  return static_cast<float>(std::sqrt(sum));
}

// U values and deviations (11, 22, 33, 12, 13, 23) of an anisotropic atom.
void aniso_u(int32_t n, int32_t k, zorl::RealVec6& u, zorl::RealVec6& su) {
  // The six betas are in slots 13 to 18 of ATOM_PAR, with their parameter numbers in the same
  // slots of ATOM_NUM. Values and deviations go through the same conversion with the cell of the
  // phase, and unrefined terms enter with deviation 0.
  zorl::RealVec6 beta{}, sbeta{};
  for (int32_t i = 1; i <= 6; ++i) {
    beta(i) = AT().ATOM_PAR(k, 12 + i);
    sbeta(i) = Sigma_Of(AT().ATOM_NUM(k, 12 + i));
  }
  u = zorl::U_From_Beta(beta, PH().PHASE_CELL(n));
  su = zorl::U_From_Beta(sbeta, PH().PHASE_CELL(n));
}

// The type symbol of atom k in the atom-site loop.
std::string type_symbol(int32_t n, int32_t k) {
  // The symbol is taken from the type, from the label or from inside a magnetic type name, and
  // then gets its upper and lower case. The later choice wins, so the magnetic case replaces a
  // symbol cut from the label.
  const std::string typ = rt::fit(AT().Typ(k), 4);
  std::string s = typ;
  bool cut = false;
  if (scattering_object(typ)) {
    s = rt::fit(AT().ATOM_LABEL(k), 2);
    cut = true;
  }
  const int32_t jbt = PH().Jbt(n), nt = AT().N_t(k);
  if ((std::abs(jbt) == 10 || PH().MAG_GROUP_FLAG(n)) && (nt == 1 || nt == 3)) {
    // The element follows the first letter of a magnetic type name: MFE3 gives FE, and the case
    // change below makes it Fe.
    s = typ.substr(1, 2);
    cut = true;
  }
  // A two-character cut can catch a digit after a one-letter element: the label O1 gives O with a
  // blank. Types used whole are left alone, so a charge in them stays.
  if (cut && s.size() >= 2 && std::isdigit(static_cast<unsigned char>(s[1]))) s[1] = ' ';
  if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  if (s.size() >= 2) s[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[1])));
  return s;
}

const std::string Rule = "#" + std::string(77, '=');

// All CIF text passes through here to one shared unit, so that unit has to be open before any
// helper of this namespace is called.
void Line(const std::string& text) { rt::write(Cif_Output_Unit, "(A)", text); }
void Unknown37(const std::string& name) {
  // The older build marks the items that the CIF dictionary of its time lacked.
  static const std::pair<const char*, const char*> older_lines[] = {
      {"_diffrn_reflns_theta_full", "_diffrn_reflns_theta_full            ?   # Not in version 2.0.1"},
      {"_diffrn_measured_fraction_theta_max", "_diffrn_measured_fraction_theta_max  ?   # Not in version 2.0.1"},
      {"_diffrn_measured_fraction_theta_full", "_diffrn_measured_fraction_theta_full ?   # Not in version 2.0.1"},
      {"_reflns_number_gt", "_reflns_number_gt                    ?  # Not in version 2.0.1"},
      {"_reflns_threshold_expression", "_reflns_threshold_expression         ?  # Not in version 2.0.1"},
      {"_refine_ls_R_factor_gt", "_refine_ls_R_factor_gt               ?   # Not in version 2.0.1"},
      {"_refine_ls_wR_factor_ref", "_refine_ls_wR_factor_ref             ?   # Not in version 2.0.1"},
      {"_refine_ls_goodness_of_fit_ref", "_refine_ls_goodness_of_fit_ref       ?   # Not in version 2.0.1"},
      {"_refine_ls_shift/su_max", "_refine_ls_shift/su_max              ?   # Not in version 2.0.1"},
      {"_refine_ls_shift/su_mean", "_refine_ls_shift/su_mean             ?   # Not in version 2.0.1"},
  };
  // The older build looks for the whole name in the table and writes the fixed line if it is
  // there. Other names fall through to the common form below.
  if (Run_Mode.BROVENIX32)
    for (const auto& [item, line] : older_lines)
      if (name == item) return Line(line);
  // Padding to 37 characters puts the question mark in column 38 for every item, so the
  // placeholders line up with the values from Symmetry_Items and Cell_Items.
  Line(rt::fit(name, 37) + "?");
}
void Unknown34(const std::string& name) { Line(rt::fit(name, 34) + "?"); }
void Lines(std::initializer_list<const char*> texts) {
  for (const char* t : texts) Line(t);
}

// The unit is shared with the other CIF writers, so whatever it still holds is closed first. The
// recorded name is cleared along with it, since it no longer tells which file is on the unit.
void Open_Replace(const std::string& file) {
  rt::close(Cif_Output_Unit);
  CIF_OUTPUT_STATE.Open_Name.clear();
  rt::open(Cif_Output_Unit, rt::Open{.file = file, .status = rt::Status::Replace, .action = rt::Action::Write});
}

std::string Value_Text(float v, float s, int32_t width) {
  // The older build makes its value texts in 30 characters.
  if (width == 0) width = Run_Mode.BROVENIX32 ? 30 : 40;
  // The length of this buffer is the room SetNum_Std has for the number, so width affects the text
  // itself and not just its padding. Only trailing blanks are removed afterwards, which is why
  // Cell_Items also moves the text to the left.
  std::string text(static_cast<size_t>(width), ' ');
  zorl::SetNum_Std(v, s, text);
  return rt::trim(text);
}

// Returns 0 for parameter number 0 (not refined), for a number above MaxPARAM and before the
// deviations are allocated, so callers can pass a parameter number without checking it.
float Sigma_Of(int32_t k) {
  const auto& R = REFINED_PARAMETER_ARRAYS;
  if (k <= 0 || !R.SVALX.allocated() || k > RUN_ARRAYS.MaxPARAM) return 0.0f;
  return R.SVALX(k);
}

std::string Audit_Date() {
  const std::string& t = Run_Clock.DATE_TIME_TEXT;
  // rt::index counts from 1 and gives 0 when the text is not found, while substr counts from 0.
  // With d = 1 and m = 18 the cut starts at offset 5, just after the colon, and takes 12
  // characters up to the Time mark.
  const int32_t d = rt::index(t, "Date:"), m = rt::index(t, "Time:");
  // The second mark must lie beyond the end of the first. Otherwise the length below would be zero
  // or negative, and a negative one turns into a huge count in the cast to size_t.
  if (d == 0 || m <= d + 5) return "";
  return t.substr(static_cast<size_t>(d + 4), static_cast<size_t>(m - d - 5));
}

void Audit_Lines() {
  Line("_audit_creation_date " + Audit_Date());
  Line(rt::fit("_audit_creation_method  \"Brovenix Suite\"", 40));
}

std::string Data_Name(int32_t n) {
  // The older build takes the first 30 characters of the name as stored.
  if (Run_Mode.BROVENIX32) return "data_" + rt::fit(PH().PHASE_NAME(n), 30);
  // The current build uses the first word of the name, since a CIF block name ends at a blank:
  // "Fe2O3 sample" gives data_Fe2O3. The padding to 164 characters supplies the blank that ends a
  // one-word name, and an empty name leaves data_ alone.
  const std::string name = rt::fit(PH().PHASE_NAME(n), 164);
  const size_t start = name.find_first_not_of(' ');
  if (start == std::string::npos) return "data_";
  const size_t blank = name.find(' ', start);
  return "data_" + (blank == std::string::npos ? std::string() : name.substr(start, blank - start + 1));
}

// The setting and the two group names always come from the space group of the phase. The flag only
// changes which operator list fills the loop, and a list that is not allocated leaves the loop
// without rows.
void Symmetry_Items(int32_t n, bool magnetic_operators) {
  const auto& g = PH().PHASE_SPG(n);
  Line(rt::fit("_symmetry_cell_setting", 38) + rt::trim(g.Crystal_System));
  Line(rt::fit("_symmetry_space_group_name_H-M", 37) + "'" + rt::trim(g.HM_Symbol) + "'");
  Line(rt::fit("_symmetry_space_group_name_Hall", 37) + "'" + rt::trim(g.Hall_Symbol) + "'");
  Lines({" ", "loop_",
         Run_Mode.BROVENIX32 ? "    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'" : "    _symmetry_equiv_pos_as_xyz"});
  if (magnetic_operators) {
    const auto& m = PH().PHASE_MAG_GROUP(n);
    for (int32_t i = 1; i <= m.Multiplicity && m.Op_Symbols.allocated(); ++i)
      Line("'" + rt::trim(m.Op_Symbols(i)) + "'");
  } else {
    for (int32_t i = 1; i <= g.Multiplicity && g.Op_Texts.allocated(); ++i) Line("'" + rt::trim(g.Op_Texts(i)) + "'");
  }
}

// Writes the six cell parameters and the volume of phase n as refined on pattern p. The cell is
// held per pattern, so the same phase can give different values in the files of different
// patterns.
void Cell_Items(int32_t n, int32_t p) {
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  const auto& R = REFINED_PARAMETER_ARRAYS;
  const int32_t job = PATTERN_SETTINGS.Job(p);
  const auto text = [&](int32_t j) {
    const int32_t k = pp.CELL_PARNUM(n, j, p);
    // The older build takes a refined cell parameter whatever the job.
    const bool refined_value = k != 0 && k <= RUN_ARRAYS.MaxPARAM && (Run_Mode.BROVENIX32 || (job >= -1 && job <= 1));
    if (refined_value) return Value_Text(R.VALX(k), R.SVALX(k));
    return Value_Text(pp.CELL_PAR(n, j, p), 0.0f);
  };
  std::string t[7];
  const int32_t laue = PH().Laue(n);
  // For these Laue classes b repeats the text of a, deviation included, so the two cannot differ
  // in the file. Their angles are written from the stored cell without a deviation.
  if (laue >= 8 && laue <= 12) {
    t[1] = text(1);
    t[2] = t[1];
    t[3] = text(3);
    for (int32_t j = 4; j <= 6; ++j) t[j] = Value_Text(pp.CELL_PAR(n, j, p), 0.0f);
  } else {
    for (int32_t j = 1; j <= 6; ++j) t[j] = text(j);
  }
  const char* names[7] = {"",
                          "_cell_length_a",
                          "_cell_length_b",
                          "_cell_length_c",
                          "_cell_angle_alpha",
                          "_cell_angle_beta",
                          "_cell_angle_gamma"};
  for (int32_t j = 1; j <= 6; ++j) Line(rt::fit(names[j], 37) + rt::trim(rt::adjustl(t[j])));
  // Slot 2 holds a variance, so its root is the deviation: 0.0004 gives 0.02. The absolute value
  // keeps a slightly negative variance from turning into NaN.
  const float volume = pp.CELL_VOLUME(1, n, p), variance = pp.CELL_VOLUME(2, n, p);
  Line(rt::fit("_cell_volume", 37) + rt::trim(rt::adjustl(Value_Text(volume, std::sqrt(std::abs(variance)), 132))));
}

// Writes one row per atom in the column order of the loop header that the caller has already
// written: label, x, y, z, U, occupancy, displacement type and type symbol. A change of the order
// here needs the same change in WRITE_SIMPLE_CIF.
void Atom_Rows(int32_t n, int32_t p, bool full) {
  const auto& R = REFINED_PARAMETER_ARRAYS;
  const int32_t a0 = first_atom(n);
  const int32_t jbt = PH().Jbt(n);
  const bool older = Run_Mode.BROVENIX32;
  // The older build takes position deviations from the modes for Jbt 6 only,
  // and the occupancy deviation always from the Occ slot.
  const bool modes = full && (older ? jbt == 6 : std::abs(jbt) == 6);
  // Phase parameter 2 is the overall B of the phase on this pattern. It is added to isotropic
  // values that are not refined, and with full false it counts as 0.
  const float bov = full ? PHASE_PATTERN_PARAMETERS.PHASE_PAR(n, 2, p) : 0.0f;
  const float general = static_cast<float>(PH().PHASE_SPG(n).Multiplicity);
  const float norm = PH().OCC_NORM(n);
  for (int32_t k = a0 + 1; k <= a0 + PH().Nat(n); ++k) {
    std::string line = " " + rt::fit(AT().ATOM_LABEL(k), 6);
    for (int32_t c = 1; c <= 3; ++c) {
      const float s = modes ? mode_coordinate_sigma(n, k, c) : Sigma_Of(AT().ATOM_NUM(k, c));
      line = join(line, " ", Value_Text(AT().ATOM_PAR(k, c), s));
    }
    std::string adp = ".";
    // The older build: Uiso for N_t 0 (its fixed Biso without Bov), Uani
    // for 2 and 3, and no U for any other kind.
    const int32_t kind = AT().N_t(k);
    const int32_t nt = !older ? kind : kind == 0 ? 0 : (kind == 2 || kind == 3) ? 2 : -1;
    switch (nt) {
      case 0:
      case 1:
      case 4: {
        adp = "Uiso";
        const int32_t k4 = AT().ATOM_NUM(k, 4);
        if (k4 != 0 && k4 <= RUN_ARRAYS.MaxPARAM)
          line = join(line, " ", Value_Text(u_of_b(R.VALX(k4)), u_of_b(R.SVALX(k4))));
        else
          line = join(line, " ", Value_Text(u_of_b(AT().ATOM_PAR(k, 4) + (older ? 0.0f : bov)), 0.0f));
        break;
      }
      case 2:
      case 3:
      case 5: {
        adp = "Uani";
        zorl::RealVec6 u{}, su{};
        aniso_u(n, k, u, su);
        // The single U of an anisotropic atom is the mean of U11, U22 and U33, the first three
        // entries from aniso_u: 0.01, 0.02 and 0.03 give 0.02.
        line = join(line, " ", Value_Text((u(1) + u(2) + u(3)) / 3.0f, (su(1) + su(2) + su(3)) / 3.0f));
        break;
      }
      default: break;
    }
    // The stored occupancy includes the site multiplicity, and f takes it out again. A site of
    // multiplicity 4 in a group of 192 has f = 0.0208, so a stored 0.0208 is written as 1 when the
    // normaliser is 1. The cast keeps this from being an integer division.
    const float f = static_cast<float>(AT().SITE_MULT(k)) / general;
    // With occupational modes the deviation comes from the mode amplitudes, otherwise from the
    // parameter in slot 5. Both are on the scale of the stored occupancy, so both are divided by f
    // and the normaliser like the value.
    const float occ_sigma = modes && !older && PH().Has_Occupational_Modes(n) ? mode_occupancy_sigma(n, k)
                                                                     : Sigma_Of(AT().ATOM_NUM(k, 5));
    line = join(line, " ", Value_Text(AT().ATOM_PAR(k, 5) / f / norm, occ_sigma / f / norm));
    line = join(line, " ", adp);
    Line(rt::trim(line) + " " + rt::fit(older ? AT().Typ(k) : type_symbol(n, k), 6));
  }
}

void Aniso_Loop(int32_t n) {
  // A phase without anisotropic atoms gets no loop at all. The test has to come before the header,
  // which cannot be taken back once written.
  if (PH().PHASE_ANISO_LEVEL(n) == 0) return;
  Lines({" ", "loop_", "    _atom_site_aniso_label ", "    _atom_site_aniso_U_11  ", "    _atom_site_aniso_U_22  ",
         "    _atom_site_aniso_U_33  ", "    _atom_site_aniso_U_12  ", "    _atom_site_aniso_U_13  ",
         "    _atom_site_aniso_U_23  ", "    _atom_site_aniso_type_symbol"});
  const int32_t a0 = first_atom(n);
  bool any_row = false;
  for (int32_t k = a0 + 1; k <= a0 + PH().Nat(n); ++k) {
    // Only atoms with N_t 2 or 3 get a row. The flag records whether there was one, because the
    // header above is already in the file.
    if (AT().N_t(k) != 2 && AT().N_t(k) != 3) continue;
    any_row = true;
    zorl::RealVec6 u{}, su{};
    aniso_u(n, k, u, su);
    std::string line = " " + rt::fit(AT().ATOM_LABEL(k), 6);
    // aniso_u delivers the terms as 11, 22, 33, 12, 13, 23, which is the order of the header
    // items, so they can be written straight through.
    for (int32_t i = 1; i <= 6; ++i) line = join(line, " ", Value_Text(u(i), su(i)));
    Line(rt::trim(line) + "  " + rt::fit(AT().Typ(k), 6));
  }
  // A loop without values is no CIF: a phase whose anisotropic atoms all
  // have N_t 5 (or none) gets one row of unknown values.
  if (!any_row) Line("? ? ? ? ? ? ? ?");
}

void Block_End() {
  Line(Rule);
  Line(" ");
  Line(Rule);
  Line("# Additional structures (last six sections and associated data_? identifiers) ");
  Line(rt::fit("# may be added at this point.", 78));
  Line(Rule);
}

void Character_Set_Trailer() {
  Lines({" ", "# The following lines are used to test the character set of files sent by     ",
         "# network email or other means. They are not part of the CIF data set.        ",
         "# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789              ",
         "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ "});
}

}  // namespace cif

void WRITE_SIMPLE_CIF(const std::string& file, int32_t nph, int32_t p) {
  using namespace cif;
  // The parent structure of a symmetry-mode job is written before the other
  // CIFs set the normaliser, which is 0 until then (occupancies INF).
  Set_Occupancy_Normalisers();
  // Everything below is written through Line to the unit opened here, and the close at the end
  // releases it for the next CIF writer.
  Open_Replace(file);
  const std::string hashes(78, '#');
  Line(hashes);
  Line("###      Brovenix-generated Simple CIF       (version: May 2019)           ###");
  Line("###      Simple CIF for structure visualization and exchange               ###");
  Line(hashes);
  Line("#  " + rt::trim(Run_Clock.DATE_TIME_TEXT));
  Line(" ");
  Line(Rule);
  Lines({"# If more than one structure is reported, the remaining sections should be ",
         "# completed per structure. For each data set, replace the '?' in the",
         "# data_? line below by a unique identifier."});
  for (int32_t n = 1; n <= nph; ++n) {
    Line(" ");
    Line(Data_Name(n));
    Audit_Lines();
    Lines({" "});
    Line(Rule);
    Lines({" ", " "});
    // A phase with the magnetic group flag lists the operators of its magnetic group, the others
    // those of the space group.
    Symmetry_Items(n, PHASE_SETTINGS.MAG_GROUP_FLAG(n));
    Line(" ");
    Cell_Items(n, p);
    Unknown37("_cell_formula_units_Z");
    Unknown37("_cell_measurement_temperature");
    Lines({"_cell_special_details", "; ?", ";", "# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS", " ", "loop_",
           "    _atom_site_label", "    _atom_site_fract_x", "    _atom_site_fract_y", "    _atom_site_fract_z",
           "    _atom_site_U_iso_or_equiv", "    _atom_site_occupancy", "    _atom_site_adp_type",
           "    _atom_site_type_symbol"});
    // With full false the position deviations come from the coordinate parameters even for
    // symmetry modes, and the overall B is not added to the displacement values.
    Atom_Rows(n, p, false);
    Aniso_Loop(n);
    Line(" ");
    Block_End();
  }
  Character_Set_Trailer();
  rt::close(Cif_Output_Unit);
}

// Sets for each phase the divisor that turns occupancies into fractions of a filled first site.
// Atom_Rows divides by OCC_NORM without a test, so this has to run before any atom is written.
// Repeated calls give the same result while the atoms do not change.
void Set_Occupancy_Normalisers() {
  auto& ph = PHASE_SETTINGS;
  const auto& at = ATOM_ARRAYS;
  // a0 is advanced before n, so it grows by the atoms of the phase just finished. As this stands
  // in the loop header it also happens after a continue, and skipped phases still count towards
  // the atom offset.
  for (int32_t n = 1, a0 = 0; n <= RUN_ARRAYS.Nph; a0 += ph.Nat(n), ++n) {
    const int32_t jbt = std::abs(ph.Jbt(n));
    if (!(jbt == 0 || jbt == 4 || jbt == 6 || jbt == 7 || jbt == 10) || ph.Nat(n) < 1) continue;
    const float general = static_cast<float>(ph.PHASE_SPG(n).Multiplicity);
    if (!(general > 0.0f)) continue;
    // Gives the occupancy of a site as a fraction, with the multiplicity divided out as in
    // Atom_Rows. A site multiplicity of 0 gives 0 and so avoids the division by zero.
    const auto site_occ = [&](int32_t k) {
      return at.SITE_MULT(k) > 0 ? at.ATOM_PAR(k, 5) / (static_cast<float>(at.SITE_MULT(k)) / general) : 0.0f;
    };
    float occ = site_occ(a0 + 1);
    if (ph.Nat(n) >= 2) {
      float d = 0.0f;
      for (int32_t c = 1; c <= 3; ++c) d += std::abs(at.ATOM_PAR(a0 + 1, c) - at.ATOM_PAR(a0 + 2, c));
      // A second atom at the same place as the first, with coordinate differences summing to less
      // than 0.001, shares its site, and both together count as full. Fractions 0.6 and 0.4 give
      // the normaliser 1, so the file keeps 0.6 and 0.4. Only the first two atoms are compared.
      if (d < 0.001f) occ += site_occ(a0 + 2);
    }
    // A first site without occupancy keeps the normaliser it had: dividing
    // every occupancy by zero would leave no number in the files.
    if (occ > 0.0f && std::isfinite(occ)) ph.OCC_NORM(n) = occ;
  }
}

void Write_Cif_Family() {
  const auto& s = PATTERN_SETTINGS;
  const auto& names = JOB_NAMES;
  const std::string code = rt::trim(names.CODFIL);
  // Comes first because the writers called below divide occupancies by the normalisers.
  Set_Occupancy_Normalisers();
  // The older build writes no VESTA file.
  if (!Run_Mode.BROVENIX32) {
    // When phase 1 has |Jbt| 7 the VESTA file is asked for that phase with its phase mark. For
    // other jobs the plain request is made only if no magnetic CIF has been written.
    if (std::abs(PHASE_SETTINGS.Jbt(1)) == 7)
      WRITE_VESTA(Vesta_Request{.phase_mark = true, .phase = 1});
    else if (!EXPUT_MOD.MCIF_Written)
      WRITE_VESTA(Vesta_Request{});
  }
  const int32_t nph = RUN_ARRAYS.Nph, npatt = RUN_ARRAYS.NPATT;
  // These two Rpa values name the CIF after the data file instead of the job code. The choice has
  // no effect when Cry is not 0, where the job code is always used.
  const bool data_names = s.Rpa == -5 || s.Rpa == -4;
  // With Cry not 0 there is one structure CIF and no profile file, whatever the number of
  // patterns.
  if (s.Cry != 0) {
    WRITE_CIF_TEMPLATE(code + ".cif", nph, 1);
  } else if (npatt == 1) {
    const std::string data = rt::trim(names.DATA_FILE(1));
    WRITE_CIF_TEMPLATE((data_names ? data : code) + ".cif", nph, 1);
    // The profile CIF is left out for a pattern flagged in INT_PATTERN, while the structure CIF is
    // written in either case.
    if (!names.INT_PATTERN(1)) WRITE_POWDER_CIF(data + "_prof.cif", 1);
  } else {
    for (int32_t p = 1; p <= npatt; ++p) {
      const std::string data = rt::trim(names.DATA_FILE(p));
      // The pattern number keeps the structure files apart, since with several patterns they can
      // share the job code: pattern 2 writes the code followed by _2.cif. The profile files need
      // no tag, as each is named after its own data file.
      const std::string tag = "_" + std::to_string(p);
      if (!names.INT_PATTERN(p)) WRITE_POWDER_CIF(data + "_prof.cif", p);
      WRITE_CIF_TEMPLATE((data_names ? data : code) + tag + ".cif", nph, p);
    }
  }
}

}  // namespace brovenix
