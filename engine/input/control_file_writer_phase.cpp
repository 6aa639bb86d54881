// The phase header of the written control file: separators, agreement lines,
// the phase name and command lines (MAGDOM lines carrying the current domain
// populations), the phase lines of both layouts, distance and bond-valence
// lines, the space-group line and the symmetry block.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/input/control_file_writer.h"
#include "engine/input/control_file_writer_support.h"
#include "engine/run/job_names.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

using namespace pcr_writer;

namespace {

// Writes the opening part of a phase in the control file. Write_Pcr_Phase_Header sets the order:
// agreement figures between two separators, name, command lines, phase lines, bond-valence lines,
// space group and symmetry. The helpers read the shared settings, and two of them also change
// these: the command writer resets a population code and stores the renewed MAGDOM text, and
// phase_lines may set Irf to 2. The last two steps share the symmetry output: with SYMMETRY_BLOCK
// set, the space-group step writes the stored lines and the symmetry step adds at most the
// time-reversal row.
int32_t npatt() { return RUN_ARRAYS.NPATT; }

void separator(int32_t unit, int32_t ph) {
  line(unit, "!" + std::string(P().SYMMETRY_BLOCK(ph) ? 105 : 79, '-'));
}

// Puts the current agreement figures into comment lines, one for each active pattern to which the
// phase contributes. If no pattern qualifies, the two separators of the header follow each other
// directly.
void agreement_lines(int32_t unit, int32_t ph) {
  PHASE_SETTINGS_Type& p = P();
  for (int32_t k = 1; k <= npatt(); ++k) {
    if (S().Pattern_Flag(k) != 1 || PP().Phase_Contribution(ph, k) == 0) continue;
    const char* head = "!  Data for PHASE number: ";
    // This case is tested first, so for such a pattern Chi2 takes the place of the R factors,
    // whatever kind of phase it is.
    if (S().Ipr(k) == -2 && S().SA_PROFILE_FLAG)
      pcr_writer::write(unit, "(A,I3,A,I3,A,F8.4)", head, ph, "  ==> Current Chi2 for Pattern#", k, ": ", S().CHI2_PATTERN(k));
    else if (!p.SYMMETRY_BLOCK(ph))
      pcr_writer::write(unit, "(A,I3,A,I3,A,F8.4)", head, ph, "  ==> Current R_Bragg for Pattern#", k, ": ", PP().R_BRAGG(ph, k));
    else if (p.MAG_ONLY(ph))
      pcr_writer::write(unit, "(A,I3,A,I3,A,F8.4)", head, ph, "  ==> Current Magnetic R-Factor for Pattern#", k, ": ",
                        PP().R_MAGNETIC(ph, k));
    else
      pcr_writer::write(unit, "(A,I3,A,I3,2(A,F8.4))", head, ph, "  ==> Current R_Bragg for Pattern#", k, ": ",
                        PP().R_BRAGG(ph, k), "  Magnetic R-Factor: ", PP().R_MAGNETIC(ph, k));
  }
}

// The numbers a MAGDOM command line carries after its colon; empty when the
// line has no room for them (the line is then written as it stands).
std::string domain_numbers(int32_t set, int32_t domain) {
  PHASE_SETTINGS_Type& p = P();
  // The four blanks have the width of TWIN, so the length of the numbers does not depend on the
  // twin flag.
  const std::string twin = p.MD_Twin(set) ? "TWIN" : "    ";
  // With chirality a line carries two populations and then their two codes, 10 + 10 + 8 + 8 + 4 +
  // 4 = 44 characters by the format. Without it there is one of each, 26 characters.
  if (p.MD_Chirality(set))
    return pcr_writer::write_string("(2F10.5,2F8.2,4X,A)", p.Pop_MagD(domain, set), p.Pop_Chir_MagD(domain, set),
                            p.Pop_MagD_Code(domain, set), p.Pop_Chir_MagD_Code(domain, set), twin);
  return pcr_writer::write_string("(F10.5,F8.2,4X,A)", p.Pop_MagD(domain, set), p.Pop_MagD_Code(domain, set), twin);
}

}  // namespace

// Renews the numbers in the MAGDOM lines and writes all command lines between COMMANDS and END
// COMMANDS. With no command lines neither keyword is written, but the code reset at the top has
// been made by then.
void Write_Pcr_Command_Lines(int32_t unit, int32_t ph) {
  PHASE_SETTINGS_Type& p = P();
  const int32_t set = p.Mag_Domain_Set(ph);
  // Only sets 1 to 3 with at least one domain count; for other phases the MAGDOM lines are written
  // as stored.
  const bool domains = set >= 1 && set <= 3 && p.MD_N_Domains(set) >= 1;
  if (domains) {
    // The code of the last domain is cleared in the shared settings before any numbers are
    // formatted, so its line shows 0.00. With chirality it is the chiral population's code that is
    // cleared, and the other code of that domain stays.
    const int32_t last = std::min(p.MD_N_Domains(set), 24);
    if (p.MD_Chirality(set)) p.Pop_Chir_MagD_Code(last, set) = 0.0f;
    else p.Pop_MagD_Code(last, set) = 0.0f;
  }
  const int32_t n = std::min(p.N_CMD_LINES(ph), 20);
  if (n < 1) return;
  line(unit, "COMMANDS");
  int32_t domain = 0;
  for (int32_t c = 1; c <= n; ++c) {
    // A reference, so the assignment below changes the stored command line as well as the written
    // one.
    std::string& text = p.CMD_LINES(c, ph);
    if (domains && zorl::Upper_Case(text).find("MAGDOM") != std::string::npos) {
      const size_t colon = text.find(':');
      // Domains are numbered by the MAGDOM lines that have a colon; a line without one uses up no
      // number. Once all domains, at most 24, have been placed, further MAGDOM lines stay
      // unchanged.
      if (colon != std::string::npos && domain < std::min(p.MD_N_Domains(set), 24)) {
        const std::string numbers = domain_numbers(set, ++domain);
        // Text up to and including the colon is kept, and what follows is replaced. With 44
        // characters of numbers the colon may stand at index 87 at most, since 88 + 44 = 132. A
        // line that is too long stays as it was, but its domain has already been counted.
        if (colon + 1 + numbers.size() <= 132) text = rt::fit(text.substr(0, colon + 1) + numbers, 132);
      }
    }
    line(unit, rt::trim(text));
  }
  line(unit, "END COMMANDS");
}

namespace {

// Nvk as the file gives it: the negative count the file gave before the
// opposite vectors were appended. (A superspace phase writes the count of its
// group's modulation vectors; such groups are not read by this build.)
int32_t written_nvk(int32_t ph) {
  PHASE_SETTINGS_Type& p = P();
  // Appending the opposite vectors doubled the count, so a stored Nvk of 4 is written as -2.
  if (rt::trim(p.K_Augmented(ph)) == "Y") return -(p.Nvk(ph) / 2);
  return p.Nvk(ph);
}

float pref(int32_t ph, int32_t i, int32_t k) { return PP().PREF_ORIENT(ph, i, 1, k); }

// Chooses between two layouts. The single-pattern one puts pattern values such as Irf and Npr on
// the phase line and returns early; it needs both one pattern and the layout setting. The other
// writes the phase line, one contribution flag for each pattern, and a group of lines for each
// contributing pattern.
void phase_lines(int32_t unit, int32_t ph) {
  PHASE_SETTINGS_Type& p = P();
  PHASE_PATTERN_PARAMETERS_Type& q = PP();
  const int32_t nvk = written_nvk(ph);
  if (npatt() == 1 && S().Single_Pattern_Layout) {
    line(unit, "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More");
    pcr_writer::write(unit, "(3I4,3F4.1,5I4,F15.3,3I4)", p.Nat(ph), p.Dis(ph), p.Ang(ph), pref(ph, 1, 1), pref(ph, 2, 1),
                      pref(ph, 3, 1), p.Jbt(ph), q.Irf(ph, 1), p.Isy(ph), p.Str(ph), p.Furth(ph), p.ATZ(ph), nvk, q.Npr(ph, 1),
                      p.More(ph));
    line(unit, "!");
    // This line exists only when the More value printed above is not zero.
    if (p.More(ph) != 0) {
      line(unit, "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains");
      pcr_writer::write(unit, "(6I4,4F8.4,I5,3I7)", p.Jvi(ph), p.Jdi(ph), p.Hel(ph), p.Sol(ph), p.Mom(ph), p.Ter(ph),
                        q.Brind(ph, 1), q.RMua(ph, 1), q.RMub(ph, 1), q.RMuc(ph, 1), q.Jtyp(ph, 1), q.Nsp_Ref(ph, 1),
                        p.Ph_Shift(ph, 1), p.N_Domains(ph));
      line(unit, "!");
    }
    return;
  }
  line(unit, "!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More");
  pcr_writer::write(unit, "(7I4,F16.4,2I4)", p.Nat(ph), p.Dis(ph), p.Ang(ph), p.Jbt(ph), p.Isy(ph), p.Str(ph), p.Furth(ph),
                    p.ATZ(ph), nvk, p.More(ph));
  if (p.More(ph) != 0) {
    line(unit, "!Jvi Jdi Hel Sol Mom Ter  N_Domains");
    pcr_writer::write(unit, "(6I4,I7)", p.Jvi(ph), p.Jdi(ph), p.Hel(ph), p.Sol(ph), p.Mom(ph), p.Ter(ph), p.N_Domains(ph));
  }
  pcr_writer::write(unit, "(A,I3,A)", "!Contributions (0/1) of this phase to the", npatt(), " patterns");
  std::vector<int32_t> flags;
  // Patterns without a contribution get a 0 here and are skipped in the loop below. The number of
  // pattern groups that follow is therefore the number of non-zero flags.
  for (int32_t k = 1; k <= npatt(); ++k) flags.push_back(q.Phase_Contribution(ph, k));
  pcr_writer::write(unit, "(90I2)", flags);
  for (int32_t k = 1; k <= npatt(); ++k) {
    if (q.Phase_Contribution(ph, k) == 0) continue;
    // A profile-matching phase is written with Irf 2 (its intensities kept in a file).
    if (std::abs(p.Jbt(ph)) == 2 && q.Irf(ph, k) != 2) q.Irf(ph, k) = 2;
    pcr_writer::write(unit, "(A,I3)", "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#", k);
    pcr_writer::write(unit, "(2I4,I5,2I7)", q.Irf(ph, k), q.Npr(ph, k), q.Jtyp(ph, k), q.Nsp_Ref(ph, k), p.Ph_Shift(ph, k));
    pcr_writer::write(unit, "(A,I3)", "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#", k);
    pcr_writer::write(unit, "(7F7.3)", pref(ph, 1, k), pref(ph, 2, k), pref(ph, 3, k), q.Brind(ph, k), q.RMua(ph, k),
                      q.RMub(ph, k), q.RMuc(ph, k));
  }
  line(unit, "!");
}

// Nothing is written unless Jdi is 3 or 4. The distance line then appears in either case, while
// the ion counts and names need the text BVS.
void bond_valence_lines(int32_t unit, int32_t ph) {
  PHASE_SETTINGS_Type& p = P();
  if (p.Jdi(ph) != 3 && p.Jdi(ph) != 4) return;
  line(unit, "! Max_dst(dist) (angles)  Bond-Valence Calc.");
  pcr_writer::write(unit, "(2F12.4,8X,A)", p.BV_Max_dst(ph), p.BV_Max_ang_dst(ph), rt::fit(p.BV_Text(ph), 3));
  if (rt::trim(p.BV_Text(ph)) != "BVS") return;
  line(unit, "!  N_cations   N_anions     Tolerance(%) / Name or cations/ and Anions");
  pcr_writer::write(unit, "(2(I8,4X),8X,F8.2)", p.N_cations(ph), p.N_anions(ph), p.BV_Tol(ph));
  // Cations come first, then anions. A line holds 16 names, so the limit of 30 names takes up to
  // two lines for each kind.
  for (int32_t kind = 0; kind < 2; ++kind) {
    std::vector<std::string> names;
    const int32_t n = std::min(kind == 0 ? p.N_cations(ph) : p.N_anions(ph), 30);
    for (int32_t i = 1; i <= n; ++i) names.push_back(rt::fit((kind == 0 ? p.Cation_Names : p.Anion_Names)(i, ph), 4));
    // The reader takes a names line for each kind even when it names none;
    // an empty line would be skipped and the next line taken in its place.
    if (names.empty()) names.push_back("none");
    pcr_writer::write(unit, "(16(A,1X))", names);
  }
  line(unit, "!");
}

// The first form that applies wins: stored symmetry lines, magnetic group, Hall symbol, then the
// plain symbol. In the stored-lines case the symbol itself is not written here.
void space_group_line(int32_t unit, int32_t ph) {
  PHASE_SETTINGS_Type& p = P();
  const std::string symbol = rt::fit(p.SPG_SYMBOL(ph), 20);
  if (p.SYMMETRY_BLOCK(ph)) {
    for (int32_t k = 1; k <= std::min(p.N_SYM_LINES(ph), 7680); ++k) line(unit, rt::fit(p.SYM_LINES(k, ph), 256));
  } else if (p.MAG_GROUP_FLAG(ph)) {
    line(unit, symbol + " Magnetic symmetry below");
  } else if (p.HALL_SYMBOL_GIVEN(ph)) {
    line(unit, "HALL " + symbol);
  } else {
    line(unit, "!");
    const int32_t jbt = std::abs(p.Jbt(ph));
    line(unit, symbol + (jbt == 1 || jbt == 5 ? "     <--Space group symbol for hkl generation"
                                              : "     <--Space group symbol"));
  }
}

// The matrix that a signed table number stands for.
zorl::IntMat3 table_matrix(int32_t n) {
  zorl::IntMat3 m{};
  if (n == 0 || std::abs(n) > 36) return m;  // no matrix: written as zeros
  // The table is indexed by the absolute number, and the sign is applied afterwards: -5 gives
  // matrix 5 with all nine elements negated.
  m = zorl::Holohedry_Rotations(std::abs(n));
  if (n < 0)
    for (int32_t i = 1; i <= 3; ++i)
      for (int32_t j = 1; j <= 3; ++j) m(i, j) = -m(i, j);
  return m;
}

// The matrix goes out row by row, followed by its phase, in the column order of the M11 to M33
// heading.
void matrix_line(int32_t unit, const zorl::IntMat3& m, float phase) {
  pcr_writer::write(unit, "(9I4,F12.6)", m(1, 1), m(1, 2), m(1, 3), m(2, 1), m(2, 2), m(2, 3), m(3, 1), m(3, 2), m(3, 3), phase);
}

// Needs the magnetic group flag and a Jbt of 10, -10, 15, -15 or -6; a Jbt of 6 does not qualify.
// Isy must be 0, or anything but 2 when the phase has a stored symmetry block.
void time_reversal_block(int32_t unit, int32_t ph) {
  PHASE_SETTINGS_Type& p = P();
  const int32_t jbt = p.Jbt(ph);
  const bool kind = std::abs(jbt) == 10 || std::abs(jbt) == 15 || jbt == -6;
  if (!p.MAG_GROUP_FLAG(ph) || !kind) return;
  if (!(p.Isy(ph) == 0 || (p.SYMMETRY_BLOCK(ph) && p.Isy(ph) != 2))) return;
  line(unit, "! Time Reversal Operations on Crystal Space Group");
  // One sign for each operator, plus one more when Cen is not 1: 8 operators with Cen 2 give 9
  // entries. The total is held to 385.
  const int32_t n = std::min(p.Nsym(ph) + (p.Cen(ph) != 1 ? 1 : 0), 385);
  std::vector<int32_t> t;
  for (int32_t k = 1; k <= n; ++k) t.push_back(p.Time_Reversal(k, ph));
  pcr_writer::write(unit, "(25I3)", t);
}

}  // namespace

// Isy selects the form. With 0, or with a stored symmetry block, only the time-reversal row may
// follow. With 1 the operators are written as numbers from the space group, and with other values
// the stored symmetry lines are copied.
void Write_Pcr_Symmetry_Block(int32_t unit, int32_t ph) {
  PHASE_SETTINGS_Type& p = P();
  const int32_t isy = p.Isy(ph);
  if (isy == 0 || p.SYMMETRY_BLOCK(ph)) {
    time_reversal_block(unit, ph);
    return;
  }
  // In this form MagMat is printed under the heading Ireps, and N_Bas is added, with one indicator
  // for each basis function up to 12.
  if (isy == -2) {
    line(unit, "! Nsym   Cen  Laue Ireps N_Bas");
    pcr_writer::write(unit, "(5I6)", p.Nsym(ph), p.Cen(ph), p.Laue(ph), p.MagMat(ph), p.N_Bas(ph));
    line(unit, "! Real(0)-Imaginary(1) indicator for Ci");
    std::vector<int32_t> ci;
    for (int32_t b = 1; b <= std::min(p.N_Bas(ph), 12); ++b) ci.push_back(p.Ci_Imag_Flag(b, ph));
    pcr_writer::write(unit, "(12I3)", ci);
  } else {
    line(unit, "!Nsym Cen Laue MagMat");
    pcr_writer::write(unit, "(4I4)", p.Nsym(ph), p.Cen(ph), p.Laue(ph), p.MagMat(ph));
  }
  // The operators are kept as text here, so the stored lines go out between two comment lines and
  // the numeric part below is not reached.
  if (isy != 1) {
    line(unit, "!");
    for (int32_t k = 1; k <= std::min(p.N_SYM_LINES(ph), 7680); ++k) line(unit, rt::trim(p.SYM_LINES(k, ph)));
    line(unit, "!");
    return;
  }
  if (p.Nsym(ph) == 0) return;
  line(unit, "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3");
  if (p.MagMat(ph) != 0) line(unit, "!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph");
  if (p.N_D_Matrices(ph) != 0) line(unit, "!D11 D12 D13  D21 D22 D23  D31 D32 D33     Ph");
  const zorl::SPACE_GROUP_TYPE& g = p.PHASE_SPG(ph);
  const int32_t jbt = std::abs(p.Jbt(ph));
  // A group whose operators were never allocated counts as having none, so the loop below stops at
  // its first step.
  const int32_t ops = g.Ops.allocated() ? static_cast<int32_t>(g.Ops.size()) : 0;
  for (int32_t k = 1; k <= std::min(p.Nsym(ph), 384); ++k) {
    if (k > ops) break;  // the group holds fewer operators than the line says
    const zorl::SYM_OPER_TYPE& op = g.Ops(k);
    // Each rotation row is followed by its own translation component, which gives three groups of
    // three integers and one real on a single line.
    pcr_writer::write(unit, "(3(3I4,F12.6))", op.Rotation(1, 1), op.Rotation(1, 2), op.Rotation(1, 3), op.Translation(1),
                      op.Rotation(2, 1), op.Rotation(2, 2), op.Rotation(2, 3), op.Translation(2), op.Rotation(3, 1),
                      op.Rotation(3, 2), op.Rotation(3, 3), op.Translation(3));
    // The D matrices of |Jbt| 15 phases are not kept by the reader of this build.
    if (jbt == 1 || jbt == 5 || jbt == 10 || jbt == 15)
      for (int32_t b = 1; b <= std::min(p.MagMat(ph), 8); ++b)
        matrix_line(unit, table_matrix(p.MagMatIndex(b, k, ph)), p.MagMatPhase(b, k, ph));
  }
}

void Write_Pcr_Phase_Header(int32_t unit, int32_t ph) {
  separator(unit, ph);
  agreement_lines(unit, ph);
  separator(unit, ph);
  line(unit, rt::trim(P().PHASE_NAME(ph)));
  line(unit, "!");
  Write_Pcr_Command_Lines(unit, ph);
  phase_lines(unit, ph);
  bond_valence_lines(unit, ph);
  space_group_line(unit, ph);
  Write_Pcr_Symmetry_Block(unit, ph);
}

}  // namespace brovenix
