// Restraints and propagation vectors in the listing: the global linear
// restraints of the run, the propagation vectors of a phase, and the soft
// distance, angle and moment constraints of a phase. Restraints and moment
// constraints may be switched off by a condition on the sample temperature;
// the flags decided here are read by the least-squares cycle.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "crystlib/groups/zorl_propagation_vectors.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/listing/listing_writer.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_mode.h"
#include "runtime/text.h"

namespace brovenix {
namespace {

// Returns the shared settings by reference, so an assignment through PH(), such as the
// K_Equiv_Minus_K flags set below, changes the run's own data and not a copy.
PHASE_SETTINGS_Type& PH() { return PHASE_SETTINGS; }

// The value after the first occurrence of mark, read free-format; an
// unreadable value counts as 0.
float Value_After(const std::string& text, size_t mark) {
  float v = 0.0f;
  // The zero stored on failure works as "no limit": Temperature_Condition_Excludes acts only on
  // values above 0.001, so a mark with nothing readable after it leaves the restraint applied.
  if (rt::read_list_ios(std::string_view(text).substr(mark + 1), v) != 0) v = 0.0f;
  return v;
}

// The operator line of a constraint: the table row named by an operator code
// and the translation applied with it.
void Write_Operator_Line(int32_t code, float t1, float t2, float t3) {
  const int32_t a = std::abs(code);
  int32_t row = 0;
  std::string rotation;
  if (a >= 1 && a <= 24) {
    // Codes 1 to 24 address 48 cubic rows: a positive code is the row itself, a negative one lies
    // 24 rows further on. Code 5 gives row 5 and code -5 gives row 29.
    row = code > 0 ? a : a + 24;
    rotation = rt::fit(zorl::Cubic_Op_Texts(row), 10);
  } else if (a > 24 && a <= 36) {
    // Codes 25 to 36 use the hexagonal table, whose rows start again at 1. Code 30 gives row 6,
    // and code -30 gives 30 - 12 = 18, twelve rows after its positive partner.
    row = code > 0 ? a - 24 : a - 12;
    rotation = rt::fit(zorl::Hexagonal_Op_Texts(row), 14);
  } else {
    // A code that names no row of either table: shown as given.
    row = code;
    // Code 0 ends up here as well, so the listing still shows a line with the translation.
    rotation = "(no operator)";
  }
  rt::write(Listing_Unit, "(A,I2,A,T14,A,A,3F8.4,A)", "     (", row, ") ", rotation, " + {", t1, t2, t3, "}");
}

constexpr const char* Operation_Head = "    ITnum  Rotation part       Associated Translation";
constexpr const char* See_Listing = "    (See output file *.OUT for symmetry details)";

void Write_Distance_Constraints(int32_t p) {
  // The cap keeps t inside the 500 entries handled per phase. A negative count gets past the
  // caller's test for non-zero and then yields the headings with no constraint lines.
  const int32_t n = std::min(PH().Dis(p), 500);
  rt::write(Listing_Unit, "(/,A,I3,/)", " => Constraints on distances for phase", p);
  rt::write(Summary_Unit, "(A,I3)", " => Constraints on distances for phase", p);
  for (int32_t t = 1; t <= n; ++t) {
    // Built once because the same text goes to both outputs; the operator that belongs to it goes
    // to the listing alone, which is why the summary closes with a pointer to the symmetry
    // details.
    const std::string line = "    Distance between " + rt::trim(PH().DIST_LABELS(1, t, p)) + " and " +
                             rt::trim(PH().DIST_LABELS(2, t, p)) + " is " +
                             rt::write_string("(F9.5)", PH().DIST_VALUE(1, t, p)) + " with standard error: " +
                             rt::write_string("(F9.5)", PH().DIST_VALUE(2, t, p));
    rt::write(Listing_Unit, "(A)", line);
    rt::write(Listing_Unit, "(A,/,A)", " -> The following operation will be applied to the second atom:",
              std::string(Operation_Head));
    Write_Operator_Line(PH().DIST_ROT(t, p), PH().DIST_TRANS(1, t, p), PH().DIST_TRANS(2, t, p), PH().DIST_TRANS(3, t, p));
    rt::write(Summary_Unit, "(A)", line);
  }
  rt::write(Summary_Unit, "(A)", std::string(See_Listing));
}

void Write_Angle_Constraints(int32_t p) {
  const int32_t n = std::min(PH().Ang(p), 500);
  rt::write(Listing_Unit, "(/,A,I3,/)", " => Constraints on angles for phase", p);
  rt::write(Summary_Unit, "(A,I3)", " => Constraints on angles for phase", p);
  for (int32_t t = 1; t <= n; ++t) {
    const std::string line = "    Angle between atoms " + rt::trim(PH().ANGLE_LABELS(1, t, p)) + ", " +
                             rt::trim(PH().ANGLE_LABELS(2, t, p)) + " and " + rt::trim(PH().ANGLE_LABELS(3, t, p)) +
                             " is " + rt::write_string("(F9.5)", PH().ANGLE_VALUE(1, t, p)) +
                             " with standard error: " + rt::write_string("(F9.5)", PH().ANGLE_VALUE(2, t, p));
    rt::write(Listing_Unit, "(A)", line);
    rt::write(Listing_Unit, "(A,/,A)", " -> The following operation will be applied to the second and third atoms:",
              std::string(Operation_Head));
    // An angle constraint carries two operators: o = 1 belongs to the second atom and o = 2 to the
    // third. The first atom is used as it stands and has no operator line.
    for (int32_t o = 1; o <= 2; ++o)
      Write_Operator_Line(PH().ANGLE_ROT(o, t, p), PH().ANGLE_TRANS(1, o, t, p), PH().ANGLE_TRANS(2, o, t, p),
                          PH().ANGLE_TRANS(3, o, t, p));
    rt::write(Summary_Unit, "(A)", line);
  }
  rt::write(Summary_Unit, "(A)", std::string(See_Listing));
}

void Write_Moment_Constraints(int32_t p) {
  const int32_t n = std::min(PH().Mom(p), 500);
  rt::write(Listing_Unit, "(/,A,I3)", " => Constraints on magnetic moments for phase", p);
  rt::write(Summary_Unit, "(A,I3)", " => Constraints on magnetic moments for phase", p);
  // All 500 flags of the phase are cleared first, not just the n in use, so no -1 from an earlier
  // pass survives. A flag of 0 means applied and -1 means switched off.
  for (int32_t t = 1; t <= 500; ++t) WRITE_OUT_MOD.MOMENT_NOT_APPLIED(t, p) = 0;
  // The older build has no temperature conditions: every constraint is
  // applied, and no condition line is listed.
  const bool conditions = !Run_Mode.BROVENIX32;
  for (int32_t t = 1; t <= n && conditions; ++t)
    if (Temperature_Condition_Excludes(PH().MOMENT_WORD(t, p))) WRITE_OUT_MOD.MOMENT_NOT_APPLIED(t, p) = -1;
  for (int32_t t = 1; t <= n; ++t) {
    // A constraint that is switched off is still listed with its value; its state shows in the
    // condition line that follows.
    Write_Listing_And_Summary("(3A,F8.3,A,F8.5,/)", "    Moment of ", rt::trim(PH().MOMENT_LABELS(t, p)), " is ",
                              PH().MOMENT_VALUE(1, t, p), " with standard error: ", PH().MOMENT_VALUE(2, t, p));
    if (conditions)
      Write_Listing_And_Summary("(A,A,A)", "         Applied if:  ", rt::trim(PH().MOMENT_WORD(t, p)),
                                std::string(WRITE_OUT_MOD.MOMENT_NOT_APPLIED(t, p) == -1 ? "  => NOT applied!"
                                                                                           : "  => Applied!"));
  }
}

}  // namespace

// Returns true when the condition rules the restraint out at the sample temperature. Text that
// does not begin with a capital T, contains "none" or has neither ">" nor "<" excludes nothing, so
// the default is to apply the restraint.
bool Temperature_Condition_Excludes(const std::string& condition) {
  const std::string c = rt::fit(condition, 14);
  if (c[0] != 'T' || c.find("none") != std::string::npos) return false;
  // The temperature of pattern 1 decides for the whole run, also for restraints of phases that
  // occur in other patterns.
  const float t1 = PATTERN_SETTINGS.TSample(1);
  if (const size_t gt = c.find('>'); gt != std::string::npos) {
    const float v = Value_After(c, gt);
    // The limit itself counts as outside. With "T > 50" a sample at 20 gives 50 >= 20 and is
    // excluded, one at 80 is kept, and one at exactly 50 is excluded too.
    return v > 0.001f && v >= t1;
  }
  if (const size_t lt = c.find('<'); lt != std::string::npos) {
    const float v = Value_After(c, lt);
    // Mirror case of the test above: with "T < 50" a sample at 80 gives 50 <= 80 and is excluded,
    // while one at 20 is kept.
    return v > 0.001f && v <= t1;
  }
  return false;
}

void Write_Linear_Restraints() {
  auto& s = PATTERN_SETTINGS;
  const int32_t nlin = std::min(s.NLI, 50);
  if (nlin < 1) return;
  for (int32_t t = 1; t <= 50; ++t) WRITE_OUT_MOD.LINREST_NOT_APPLIED(t) = 0;
  const bool conditions = !Run_Mode.BROVENIX32;  // as for the moment constraints
  // The flags must be settled before the loop that prints them. In the older mode the loop body
  // never runs, so the flags stay at 0 and the restraints count as applied.
  for (int32_t t = 1; t <= nlin && conditions; ++t)
    if (Temperature_Condition_Excludes(s.LinRestr_TempCond(t))) WRITE_OUT_MOD.LINREST_NOT_APPLIED(t) = -1;
  rt::write(Listing_Unit, "(/,A,/)", std::string(" ==>  GLOBAL LINEAR RESTRAINTS"));
  rt::write(Listing_Unit, "(A,I2,A)", " =>  A set of ", nlin, " linear restraints have been provided:");
  const auto& R = REFINED_PARAMETER_ARRAYS;
  for (int32_t t = 1; t <= nlin; ++t) {
    // Clamping to 0..10 keeps k inside the coefficient columns whatever count was supplied; the
    // listed number is the clamped one.
    const int32_t terms = std::clamp(s.LinRestr_NCoeff(t), 0, 10);
    rt::write(Listing_Unit, "(A,I3,A)", "    Restraint named: \"" + rt::trim(s.LinRestr_Name(t)) + "\" with ", terms,
              " coefficients");
    if (conditions)
      rt::write(Listing_Unit, "(A,A,A)", "         Applied if:  ", rt::trim(s.LinRestr_TempCond(t)),
                std::string(WRITE_OUT_MOD.LINREST_NOT_APPLIED(t) == -1 ? "  => NOT applied!" : "  => Applied!"));
    std::string work;
    for (int32_t k = 1; k <= terms; ++k)
      work += rt::write_string("(F8.4,A,I3,A)", s.LinRestr_Coeff(k, t), " * Par(", s.LinRestr_ParNum(k, t), ") +");
    // The final "+" and the blank after it become "->".
    work = rt::fit(work, 256);
    const int32_t last = rt::len_trim(work);
    // last counts from 1, so last - 1 is the index of the "+". A term takes 21 characters and ten
    // take 210, so in the 256-character field a blank follows for ">" to replace. With no terms
    // last is 0 and nothing is replaced.
    if (last >= 1) work.replace(static_cast<size_t>(last - 1), 2, "->");
    const float target = s.LinRestr_Target(t);
    if (target > 1.0e6f) {
      // A target above 1000000 is not a number to reach but names a parameter: 1000012 gives n =
      // 12, and the current value of Par(12) is listed as the right-hand side. A target of exactly
      // 1000000 is still an ordinary value.
      const int32_t n = static_cast<int32_t>(std::lround(target - 1.0e6f));
      // A target that names no refined parameter shows 0 for its value.
      const float value = R.VALX.allocated() && n >= R.VALX.lbound(1) && n <= R.VALX.ubound(1) ? R.VALX(n) : 0.0f;
      rt::write(Listing_Unit, "(A,A,I4,A,F10.5,A,F10.5)", rt::trim(work), " Par(", n, ") =", value, "+/-",
                s.LinRestr_Sigma(t));
    } else {
      rt::write(Listing_Unit, "(A,F10.5,A,F10.5)", rt::trim(work), target, "+/-", s.LinRestr_Sigma(t));
    }
  }
}

void Write_Propagation_Vectors(int32_t p) {
  const int32_t nvk = std::min(PH().Nvk(p), 24);
  if (nvk <= 0) return;
  const std::string letter = rt::fit(PH().PHASE_SPG(p).Lattice_Letter, 1);
  // Indexed from 1 like the vectors, hence 25 entries for at most 24 of them; entry 0 is not used.
  bool used[25];
  for (int32_t k = 1; k <= nvk; ++k) used[k] = true;
  for (int32_t k = 1; k <= nvk; ++k) {
    const zorl::RealVec3 v{PH().PVK(1, k, p), PH().PVK(2, k, p), PH().PVK(3, k, p)};
    // The result is kept in the phase settings as 1 or 0, and the marking of unused vectors below
    // reads it, so this loop has to finish first.
    PH().K_Equiv_Minus_K(k, p) = zorl::Is_K_Equiv_Minus_K(v, rt::trim(letter)) ? 1 : 0;
    rt::write(Listing_Unit, "(A,I4,A,3F10.5,A,I2,A)", " k-vector: ", k, " -> ", v(1), v(2), v(3), "       IBZ: ",
              PH().K_Equiv_Minus_K(k, p), rt::fit("  Lattice: " + letter + "  <=" + rt::fit(PH().SPG_SYMBOL(p), 20), 36));
  }
  const std::string augmented = rt::trim(PH().K_Augmented(p));
  if (augmented == "Y")
    for (int32_t k = nvk / 2 + 1; k <= nvk; ++k)
      if (PH().K_Equiv_Minus_K(k, p) == 1) used[k] = false;
  if (augmented == "N") {
    rt::write(Listing_Unit, "(/,A,I3)", " => Number of propagation vectors [K] = ", nvk);
  } else {
    rt::write(Listing_Unit, "(/,A,/)", std::string(" => The list of [K] vectors has been augmented with [-K]"));
    rt::write(Listing_Unit, "(/,A,I3,A)", " => Number of propagation vectors [K]+[-K] = ", nvk,
              " -> The effective number may be lower if some Ks are equivalent to -K");
  }
  for (int32_t k = 1; k <= nvk; ++k) {
    rt::write(Listing_Unit, "(A,I3,3F8.4,A)", " => Vector [K]: ", k, PH().PVK(1, k, p), PH().PVK(2, k, p), PH().PVK(3, k, p),
              std::string(used[k] ? "" : " -> Not used (eq. to a previous k-vector)"));
    rt::write(Listing_Unit, "(A,I3,3F8.2)", "          Code: ", k, PH().PVK_CODE(1, k, p), PH().PVK_CODE(2, k, p),
              PH().PVK_CODE(3, k, p));
  }
}

void Write_Phase_Constraints(int32_t p) {
  // Kinds with a zero count leave no heading in either output. The moment flags are set inside
  // Write_Moment_Constraints, so producing the listing is also what decides which moment
  // constraints apply.
  if (PH().Dis(p) != 0) Write_Distance_Constraints(p);
  if (PH().Ang(p) != 0) Write_Angle_Constraints(p);
  if (PH().Mom(p) != 0) Write_Moment_Constraints(p);
}

}  // namespace brovenix
