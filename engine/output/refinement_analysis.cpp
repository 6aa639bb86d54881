// ANALYSIS_REFINEMENT: the appraisal of the refinement of a powder pattern
// written to the summary after the last cycle (and partly to the .rpa file):
// expected against observed R-factors, the effective numbers of reflections
// that the resolution separates, the classes of the refined parameters and
// their ratio to the reflections, estimates of the factor for the standard
// deviations, parameters shared between quantities, warnings and a verdict.
#include "engine/output/refinement_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "crystlib/numerics/zorl_random_deviates.h"
#include "engine/input/reflection_generation.h"
#include "engine/listing/pattern_statistics.h"
#include "engine/output/output_driver.h"
#include "engine/refinement/cycle_background.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_clock.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

// One call appraises one pattern: it reads the arrays left by the refinement, gathers figures per
// phase and per refined parameter, then prints them in sections. The integrated intensities are
// first turned into phase fractions, which weight both the averaged R-factors and the effective
// reflection numbers, so that step must precede all others. Slots_Of is walked twice, once to give
// each parameter a class and once to count its appearances against that class. The printing
// sections then combine these results, and the warnings they raise decide which closing verdict is
// written. Apart from the output, the call changes SUM_IOBS and the state of the random generator.
constexpr float Pi = 3.14159265f;
constexpr int32_t Global_Slots = 400;
constexpr int32_t Phase_Slots = 1800;
constexpr int32_t Atom_Slots = 80;
const char* const Frame = "       ----------------------------------------------------";

// The numeric order carries no weight: a parameter's class is the kind of the first slot that
// Slots_Of visits for it. Profile and Further_Profile are added together in the totals but still
// count as distinct kinds when a parameter is shared between them.
enum Kind : int32_t { Unclassified = 0, Global = 1, Profile = 2, Further_Profile = 3, Intensity = 4 };

// One entry per phase, indexed from 1. The width starts at 1000 so that a narrower reflection
// replaces it; a phase without a counted reflection keeps 1000 at position 0, and these values are
// what the table of sharpest reflections then prints.
struct Phase_Figures {
  int32_t nintdp = 0, nprofp = 0, nref = 0;
  float sharpest = 1000.0f, sharpest_at = 0.0f;
  std::array<float, 3> enref{};  // p = 1, 1/2, 1/4
};

// Every slot that holds parameter j with the kind of the slot.
template <class Visit>
void Slots_Of(int32_t n, int32_t nph, Visit visit) {
  // The visiting order is part of the contract, because the caller classifies a parameter by its
  // first slot: global slots, then for each phase its own slots, its propagation vectors and its
  // atoms. Unrefined slots are visited too, so the visitor must reject numbers below 1.
  const auto& s = PATTERN_SETTINGS;
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  for (int32_t k = 1; k <= Global_Slots; ++k) visit(s.PATTERN_PAR_NUM(k, n), Global, 0);
  // Atoms of all phases lie in one list, so offset is the number of atoms in the earlier phases.
  // The increment adds Nat(f) before f moves on: with 3 atoms in phase 1 and 5 in phase 2, phase 2
  // covers atoms 4 to 8.
  for (int32_t f = 1, offset = 0; f <= nph; offset += PHASE_SETTINGS.Nat(f), ++f) {
    // Slots 12 and 13 are the only phase slots classed as intensity-affecting; they are the same
    // two that set the preferred-orientation flag in the analysis.
    for (int32_t k = 1; k <= Phase_Slots; ++k) visit(pp.PHASE_PAR_NUM(f, k, n), k == 12 || k == 13 ? Intensity : Profile, f);
    // The triples of further profile parameters: the components of the
    // phase's propagation vectors.
    for (int32_t v = 1; v <= std::min(PHASE_SETTINGS.Nvk(f), 24); ++v)
      for (int32_t c = 1; c <= 3; ++c) visit(PHASE_SETTINGS.PVK_PARNUM(c, v, f), Further_Profile, f);
    for (int32_t a = offset + 1; a <= offset + PHASE_SETTINGS.Nat(f); ++a)
      for (int32_t k = 1; k <= Atom_Slots; ++k) visit(ATOM_ARRAYS.ATOM_NUM(a, k), Intensity, f);
  }
}

void Sum_Line(const char* text, float a, float b) { rt::write(Summary_Unit, "(A,2F10.4)", text, a, b); }

// The figures of degenerate data (no reflection counted, a zero chi-square
// or sum, a pattern of negative counts) have quotients with a zero or
// overflowing denominator: those print as 0 rather than as an infinity or
// NaN in the summary.
float Quotient(float a, float b) {
  const float q = b != 0.0f ? a / b : 0.0f;
  return std::isfinite(q) ? q : 0.0f;
}
// A negative quotient is raised to zero before the root, so the result is never NaN.
float Root_Of_Quotient(float a, float b) { return std::sqrt(std::max(Quotient(a, b), 0.0f)); }

}  // namespace

// Parameters are numbered 1 to nrefined, and numbers outside that range are ignored throughout.
// The summary unit must already be open for writing; the .rpa file is optional.
void ANALYSIS_REFINEMENT(int32_t n, int32_t nph, int32_t nrefined) {
  const auto& s = PATTERN_SETTINGS;
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  const auto& P = POINT_ARRAYS;
  const auto& R = REFLECTION_ARRAYS;
  auto& ex = EXPUT_MOD;
  const auto& st = PATTERN_STATISTICS;
  const int32_t u = Summary_Unit;
  // The phase count indexes arrays dimensioned by Phase_Dim, so it is limited to their upper bound
  // before any loop uses it.
  nph = std::clamp<int32_t>(nph, 0, static_cast<int32_t>(Phase_Dim::hi));

  // 1. Phase weights.
  auto counts = [&](int32_t f) { return pp.Irf(f, n) != 4; };
  float total = 0.0f;
  // Phases with Irf equal to 4 take no part in the total or in the averaged R-factors.
  for (int32_t f = 1; f <= nph; ++f)
    if (counts(f)) total += ex.SUM_IOBS(n, f);
  std::vector<Phase_Figures> ph(static_cast<size_t>(nph + 1));
  float avg_bragg = 0.0f, avg_rf = 0.0f;
  for (int32_t f = 1; f <= nph; ++f) {
    if (!counts(f)) continue;
    // The sums are overwritten by fractions of the total, so later readers of SUM_IOBS find
    // fractions: sums of 300 and 100 become 0.75 and 0.25. The division has to come before the two
    // averages below, which use the fractions as weights.
    if (total != 0.0f) ex.SUM_IOBS(n, f) /= total;
    avg_bragg += ex.R_BRAGG(n, f) * ex.SUM_IOBS(n, f);
    avg_rf += ex.R_F(n, f) * ex.SUM_IOBS(n, f);
  }
  auto fraction = [&](int32_t f) { return f >= 1 && f <= nph ? ex.SUM_IOBS(n, f) : 0.0f; };
  // Reseeding from the eight stored values makes the Poisson draws below depend on those seeds and
  // not on how many random numbers were used earlier in the run.
  INIT_RANDOM_SEED(std::span<const int32_t>(&s.Seed(1), 8));

  // 2. Expected R-factors and the four region sums.
  const int32_t npts = s.NPTS(n);
  // The integer division leaves the remainder to the last region: 10 points give q = 2 and regions
  // of 2, 2, 2 and 4 points.
  const int32_t q = npts / 4;
  double e = 0.0;
  std::array<float, 4> region{};
  for (int32_t i = 1; i <= npts; ++i) {
    const int64_t kr = P.KR(i, n);
    // A KR equal to MaxREFLX marks a point to be left out, like an excluded one. A zero KR means
    // that no reflection reaches the point, which then counts only if the background flag of the
    // pattern is set.
    if (kr == RUN_ARRAYS.MaxREFLX || Point_Excluded(i, n)) continue;
    if (kr == 0 && !Background_Model_Flag(n)) continue;
    const float y = P.Y(i, n);
    // g converts an intensity into equivalent counts. With y = 200 and a variance of 50, g is 4
    // and the draw has mean 800; a draw of 820 scales back to 205 and adds 5 to the expected
    // deviation.
    float g = y / P.VAR(i, n);
    // The negated comparison also catches NaN, as from zero over zero, which a plain "less than"
    // would let through.
    if (!(g >= 1.0e-4f)) g = 1.0f;
    const int32_t k = zorl::Random_Poisson(y * g);
    e += std::fabs(y - static_cast<float>(k) / g);
    const int32_t r = i <= q ? 0 : i <= 2 * q ? 1 : i <= 3 * q ? 2 : 3;
    // These differences keep their sign, so a region where the model runs too high in one place
    // and too low in another can still sum to nearly zero.
    region[static_cast<size_t>(r)] += y - P.YC(i, n);
  }
  const Reliability_Set& A = st.A(n);
  const Reliability_Set& B = st.B(n);
  // Both expected factors share the numerator e and differ only in the denominator, the observed
  // sum with or without background.
  const float exp_rp = Quotient(100.0f * static_cast<float>(e), A.SumYobs);
  const float exp_crp = Quotient(100.0f * static_cast<float>(e), A.SumYnet);
  const float ratio = Quotient(A.Rp, exp_rp);

  // 3. Reflections and their effective numbers.
  int32_t rows = 0;
  for (int32_t f = 1; f <= nph; ++f)
    if (!PHASE_SETTINGS.PHASE_EXCLUDED(f)) rows += pp.NREF_PHASE(f, n);
  // The row count is capped by the allocated size of REFS, and is zero when REFS is not allocated,
  // so the reflection loop cannot index past the table.
  rows = std::min<int32_t>(rows, R.REFS.allocated() ? static_cast<int32_t>(R.REFS.ubound(1)) : 0);
  auto decode = [&](int32_t j, int32_t& phase, int32_t& kind) {
    int32_t h = 0, k = 0, l = 0;
    Unpack_Irefs(R.IREFS(j, n), h, k, l, kind, phase);
  };
  std::array<float, 3> enref{};
  const std::array<float, 3> level{1.0f, 0.5f, 0.25f};
  int32_t count = 0, first = 0, last = 0;
  float fwhm_sum = 0.0f;
  for (int32_t r = 1; r <= rows; ++r) {
    int32_t f = 0, kind = 0;
    decode(r, f, kind);
    if (kind != 1 || f < 1 || f > nph) continue;
    // An excluded region is widened on both sides by a multiple of the reflection's own width.
    // With a region from 30 to 32 and a range of 0.5, reflections from 29.5 to 32.5 are dropped.
    const float fw = R.REFS(r, 1, n), xr = Corrected_Reflection_Position(n, f, r), range = s.Wdt(n) * s.EXCL_WIDEN(n) * fw;
    bool skip = false;
    for (int32_t x = 1; x <= std::min(s.Nex(n), 30) && !skip; ++x)
      skip = xr >= s.LowT(x, n) - range && xr <= s.HighT(x, n) + range;
    if (skip) continue;
    ++count;
    ph[static_cast<size_t>(f)].nref++;
    fwhm_sum += fw;
    if (first == 0) first = r;
    last = r;
    if (fw < ph[static_cast<size_t>(f)].sharpest) {
      ph[static_cast<size_t>(f)].sharpest = fw;
      ph[static_cast<size_t>(f)].sharpest_at = R.REFS(r, 2, n);
    }
    int32_t i = 0;
    // Adding 1.5 before truncation gives the nearest point, counted from 1. For a start of 10, a
    // step of 0.02 and xr = 10.047 the value is 3.85, hence point 3 at 10.04. Unequal steps need a
    // table search instead.
    if (s.CONSTANT_STEP(n) == 1) i = zorl::int_part((xr - s.Thmin(n)) / s.Step(n) + 1.5f);
    else if (npts >= 1) i = zorl::Locate_In_Table(zorl::Vector_View<const float>(&P.TXV(1, n), npts), npts, xr);
    // A corrected position may fall outside the measured range, so the index is held to valid
    // points.
    i = std::clamp(i, 1, std::max(npts, 1));
    const int64_t kr = npts >= 1 ? P.KR(i, n) : 0;
    const int64_t maxr = RUN_ARRAYS.MaxREFLX;
    // KR packs the first and last contributing reflections as last * MaxREFLX + first. If MaxREFLX
    // were 1000, 12005 would mean reflections 5 to 12. A zero KR gives hi = 0, so the neighbour
    // loop does not run.
    const int32_t lo = std::max<int32_t>(1, static_cast<int32_t>(kr % maxr)), hi = static_cast<int32_t>(kr / maxr);
    std::array<float, 3> w{}, wp{};
    for (int32_t j = lo; j <= std::min(hi, rows); ++j) {
      int32_t fq = 0, kq = 0;
      decode(j, fq, kq);
      if (kq != 1 || fq < 1 || fq > nph) continue;
      const float xq = Corrected_Reflection_Position(n, fq, j);
      // The reflection itself normally lies in its own window and is included in the sum. w takes
      // neighbours of every phase, wp only those of the same phase, so overlap between phases
      // lowers the pattern's effective number but not the phase's.
      for (size_t l = 0; l < 3; ++l) {
        if (xq < xr - level[l] * fw || xq > xr + level[l] * fw) continue;
        w[l] += fraction(fq);
        if (fq == f) wp[l] += fraction(fq);
      }
    }
    // The floor of 1 stops a lone reflection of a minor phase from counting as a whole one. In a
    // single-phase pattern three reflections within one window give w = 3 and add 1/3 each, one in
    // total; an isolated reflection of a phase with fraction 0.3 adds 0.3.
    for (size_t l = 0; l < 3; ++l) {
      enref[l] += fraction(f) / std::max(w[l], 1.0f);
      ph[static_cast<size_t>(f)].enref[l] += fraction(f) / std::max(wp[l], 1.0f);
    }
  }
  const float avg_fwhm = Quotient(fwhm_sum, static_cast<float>(count));
  // Without a constant step the mean step is used: 1001 points over 50 degrees give 0.05, so an
  // average width of 0.1 spans 2 steps.
  const float per_step = s.CONSTANT_STEP(n) == 1
                             ? Quotient(avg_fwhm, s.Step(n))
                             : Quotient(static_cast<float>(npts - 1) * avg_fwhm, P.TXV(npts, n) - P.TXV(1, n));

  // 4. The first and last reflections in several abscissae.
  const float lambda = s.Lambda1(n), dtt1 = s.EFFECTIVE_DTT(1, n);
  // Returns 1/d: dtt1 / x when Uni is 1, x / dtt1 when it is 2, and otherwise 2 sin(theta) /
  // lambda from x as 2theta in degrees. For lambda = 1.54 and x = 60 this is about 0.649.
  auto inverse_d = [&](float x) {
    if (s.Uni(n) == 1) return Quotient(dtt1, x);
    if (s.Uni(n) == 2) return Quotient(x, dtt1);
    return 2.0f * std::sin(0.5f * x * Pi / 180.0f) / lambda;
  };
  const float x1 = first ? R.REFS(first, 2, n) : 0.0f, x2 = last ? R.REFS(last, 2, n) : 0.0f;
  const float s1 = inverse_d(x1), s2 = inverse_d(x2);

  // 5, 6. Classes and appearances of the refined parameters.
  std::vector<int32_t> cls(static_cast<size_t>(nrefined + 1), Unclassified), seen(static_cast<size_t>(nrefined + 1)),
      distinct(static_cast<size_t>(nrefined + 1));
  bool preferred = false;
  // Only the first slot found sets the class and raises a phase's counter. A parameter shared by
  // phases 1 and 2 is therefore counted for phase 1 alone, and one first met in a global slot is
  // counted for no phase.
  Slots_Of(n, nph, [&](int32_t j, Kind kind, int32_t f) {
    if (j < 1 || j > nrefined || cls[static_cast<size_t>(j)] != Unclassified) return;
    cls[static_cast<size_t>(j)] = kind;
    if (f >= 1) {
      if (kind == Intensity) ph[static_cast<size_t>(f)].nintdp++;
      else ph[static_cast<size_t>(f)].nprofp++;
    }
  });
  int32_t nglobal = 0, nprofile = 0, nintensity = 0;
  for (int32_t j = 1; j <= nrefined; ++j) {
    const int32_t c = cls[static_cast<size_t>(j)];
    nglobal += c == Global;
    nprofile += c == Profile || c == Further_Profile;
    nintensity += c == Intensity;
  }
  // The classes must be complete before this pass. A parameter held by one global slot and one
  // atom slot has class Global, is seen twice and gets one distinct entry.
  Slots_Of(n, nph, [&](int32_t j, Kind kind, int32_t) {
    if (j < 1 || j > nrefined) return;
    seen[static_cast<size_t>(j)]++;
    if (kind != cls[static_cast<size_t>(j)]) distinct[static_cast<size_t>(j)]++;
  });
  for (int32_t f = 1; f <= nph; ++f)
    for (int32_t k : {12, 13})
      if (const int32_t j = pp.PHASE_PAR_NUM(f, k, n); j >= 1 && j <= nrefined) preferred = true;

  // 10. Ratios.
  const float m = static_cast<float>(std::max(nintensity, 1));
  const float optimistic = enref[2] / m, pessimistic = enref[0] / m, eclectic = enref[1] / m;

  // Output.
  rt::write_line(u, "");
  rt::write_line(u, "");
  rt::write_line(u, Frame);
  rt::write(u, "(A,I2,A)", "       -    ANALYSIS OF THE REFINEMENT FOR PATTERN # ", n, "   -");
  rt::write_line(u, Frame);
  rt::write_line(u, "");
  rt::write_line(u, "");
  rt::write_line(u, " => GLOBAL INDICATORS:");
  rt::write_line(u, "");
  rt::write_line(u, "    The first and last reflections appears at:");
  rt::write(u, "(A,2F14.3)", "    2theta(degrees)/T.O.F(microsecs)/Energy(KeV) => ", x1, x2);
  // All four lines derive from s = 1/d: s = 0.5 gives D = 2, sin(theta)/lambda = 0.25 and Q =
  // 3.1416.
  Sum_Line("    s (angstroms-1) => ", s1, s2);
  Sum_Line("    D (angstroms  ) => ", Quotient(1.0f, s1), Quotient(1.0f, s2));
  Sum_Line("    sin(theta/lamb) => ", 0.5f * s1, 0.5f * s2);
  Sum_Line("    Q (angstroms-1) => ", 2.0f * Pi * s1, 2.0f * Pi * s2);
  rt::write_line(u, "");
  rt::write(u, "(A,F8.4,A,F8.4)", "    The average FWHM is: ", avg_fwhm, "  Fwhm(av)/step = ", per_step);
  rt::write_line(u, "");
  rt::write(u, "(A,4F11.2,A)", " => Sum(Yiobs-Yical): ", region[0], region[1], region[2], region[3], " <- Four regions");
  rt::write(u, "(A,F11.2)", "            Total ->  ", region[0] + region[1] + region[2] + region[3]);
  rt::write_line(u, "");
  rt::write(u, "(A,F8.2,A,F8.2)", "  Expected Rp (background uncorrected): ", exp_rp, " Observed-> ", A.Rp);
  rt::write(u, "(A,F8.2,A,F8.2)", "  Expected cRp(background   corrected): ", exp_crp, " Observed-> ", A.cRp);
  rt::write(u, "(A,F8.2)", "  -> Ratio Rp/Exp=cRp/cExp: ", ratio);
  rt::write(u, "(A,F8.2)", "  Weighted Average Bragg R-factor: ", avg_bragg);
  rt::write(u, "(A,F8.2)", "  Weighted Average      RF-factor: ", avg_rf);
  rt::write(u, "(A,F8.2)", "  Reduced Chi-square : ", B.Chi2);
  rt::write_line(u, "");
  rt::write(u, "(A,I6)", " => Total number of \"independent\" reflections: ", count);
  rt::write_line(u, "    Effective number (account for resolution) of reflections: ");
  rt::write(u, "(A,F6.1)", "                      at level p=1.00  :", enref[0]);
  rt::write(u, "(A,F6.1)", "                      at level p=0.50  :", enref[1]);
  rt::write(u, "(A,F6.1)", "                      at level p=0.25  :", enref[2]);
  rt::write_line(u, "");
  for (const char* line : {"    A reflection adds x/(x+nearest) to the effective number, x being the fraction",
                           "    of the total integrated intensity of its phase and nearest the number of the",
                           "    adjacent reflections, each weighted by its own x, with", "",
                           "           Postn - p*FWHM <= Postn(adjacent) <= Postn + p*FWHM", ""})
    rt::write_line(u, line);
  rt::write(u, "(A,I6)", " =>             Number of global  refined parameters: ", nglobal);
  rt::write(u, "(A,I6)", "                Number of profile refined parameters: ", nprofile);
  rt::write(u, "(A,I6)", "    Number of intensity-affecting refined parameters: ", nintensity);
  rt::write_line(u, "      (Preferred orientation belongs to this class)   ");
  rt::write_line(u, "");
  rt::write_line(u, " => (Effective Number of reflections)/(Number of intensity parameters)= refni");
  rt::write(u, "(A,F6.1)", "      Ratio ( Optimistic view,p=0.25): ", optimistic);
  rt::write(u, "(A,F6.1)", "      Ratio (Pessimistic view,p=1.00): ", pessimistic);
  rt::write(u, "(A,F6.1)", "      Ratio (   Eclectic view,p=0.50): ", eclectic);
  const bool rpa = s.Rpa > 0 && rt::is_open(Rpa_File_Unit);
  if (rpa) {
    rt::write(Rpa_File_Unit, "(A,2F8.3)", "EXRP ", exp_rp, ratio);
    rt::write(Rpa_File_Unit, "(A,I5,3F8.2)", "REFL ", count, enref[0], enref[1], enref[2]);
    rt::write(Rpa_File_Unit, "(A,3I5)", "REFP ", nglobal, nprofile, nintensity);
    rt::write(Rpa_File_Unit, "(A,3F8.2)", "SOLV ", pessimistic, eclectic, optimistic);
  }

  // 7. Phase indicators.
  auto shown = [&](int32_t f) { return pp.Phase_Contribution(f, n) != 0 && pp.Irf(f, n) != 4; };
  rt::write_line(u, "");
  rt::write_line(u, " => PHASE DEPENDENT INDICATORS:");
  rt::write_line(u, "");
  rt::write_line(u, " => Positions and FWHM of the sharpest reflection");
  rt::write_line(u, "");
  rt::write_line(u, "     Phase  2Theta/TOF  FWHM     Q       DQ      Delta   Dd/d(%)");
  rt::write_line(u, "");
  for (int32_t f = 1; f <= nph; ++f) {
    if (!shown(f)) continue;
    const Phase_Figures& g = ph[static_cast<size_t>(f)];
    const float x = g.sharpest_at, fw = g.sharpest;
    float qv = 0.0f, dq = 0.0f, dd = 0.0f;
    if (s.Uni(n) == 0) {
      qv = Quotient(4.0f * Pi * std::sin(0.5f * x * Pi / 180.0f), lambda);
      // The width in 2theta degrees times the derivative of Q = 4 pi sin(theta) / lambda; the
      // constant is 4 pi times pi / 360, from degrees of 2theta to radians of theta.
      dq = Quotient(0.1096622f * fw * std::cos(0.5f * x * Pi / 180.0f), lambda);
      dd = Quotient(100.0f * dq, qv);
    } else {
      qv = s.Uni(n) == 1 ? Quotient(2.0f * Pi * dtt1, x) : Quotient(2.0f * Pi * x, dtt1);
      // Q is proportional to x or to 1/x here, so its relative width equals fw / x.
      dq = Quotient(fw * qv, x);
      dd = Quotient(100.0f * fw, x);
    }
    // The constant is 2 pi squared, from the density of reciprocal-lattice points on a sphere of
    // radius Q divided by the multiplicity. A multiplicity of 8, a volume of 1000 and Q = 2 give a
    // spacing of about 0.0395.
    const float delta = Quotient(static_cast<float>(PHASE_SETTINGS.PHASE_SPG(f).Multiplicity) * 19.739208f,
                                 pp.CELL_VOLUME(1, f, n) * qv * qv);
    rt::write(u, "(I8,2X,F9.2,F9.4,F9.4,2F9.5,F7.3)", f, x, fw, qv, dq, delta, dd);
  }
  rt::write_line(u, "");
  rt::write_line(u, "   Q ,DQ(FWHM in Q-space) and Delta are given in 1/angstroms");
  rt::write_line(u, " Delta is the expected step between consecutive reflections at Q");
  rt::write_line(u, "");
  rt::write_line(u, " Phase    %Cont  Nintdp  Nprofp   Nref      Enref(Effective)");
  rt::write_line(u, "                                         R:p=1  R:p=1/2  R:p=1/4");
  for (int32_t f = 1; f <= nph; ++f) {
    if (!shown(f)) continue;
    const Phase_Figures& g = ph[static_cast<size_t>(f)];
    rt::write(u, "(1X,I5,F8.2,3I8,3F8.2)", f, 100.0f * fraction(f), g.nintdp, g.nprofp, g.nref, g.enref[0], g.enref[1],
              g.enref[2]);
    const float d = static_cast<float>(std::max(g.nintdp, 1));
    // The skip of 38 columns places each ratio directly under its effective number in the line
    // above.
    rt::write(u, "(38X,3F8.2)", g.enref[0] / d, g.enref[1] / d, g.enref[2] / d);
  }
  for (const char* line : {"  Where:", "  %Cont: percentage of the total integrated intensity (100x)",
                           " Nintdp: Number of intensity-affecting refined parameters",
                           " Nprofp: Number of profile refined parameters",
                           "   Nref: Number of \"independent\" reflections of the phase",
                           "  Enref: Effective number of reflections of the phase (see above)",
                           " R:p=1/n: Enref/Nintdp, the \"solvability\" index of the phase", ""})
    rt::write_line(u, line);

  // 8. Standard deviations.
  rt::write_line(u, "");
  rt::write_line(u, " => ANALYSIS OF STANDARD DEVIATIONS");
  rt::write_line(u, "");
  const int32_t kscott = zorl::int_part(static_cast<float>(nglobal + nprofile - st.N_B(n)) + B.Residual);
  std::array<float, 3> scott{};
  for (size_t l = 0; l < 3; ++l)
    scott[l] = std::fabs(Quotient(static_cast<float>(kscott), enref[l] - static_cast<float>(nintensity)) + 1.0f);
  std::vector<std::array<float, 3>> chi2_int(static_cast<size_t>(nph + 1));
  for (int32_t f = 1; f <= nph; ++f) {
    if (!shown(f)) continue;
    std::array<float, 3> dof{};
    for (size_t l = 0; l < 3; ++l) {
      // At least one degree of freedom is kept: an effective number of 12.5 with 20 parameters
      // gives 1, not -7.5. The resulting chi-squares are stored for the SCOR lines further down,
      // which visit the same phases.
      dof[l] = std::max(1.0f, ph[static_cast<size_t>(f)].enref[l] - static_cast<float>(ph[static_cast<size_t>(f)].nintdp));
      chi2_int[static_cast<size_t>(f)][l] = ex.CHI2_BRAGG(n, f) / dof[l];
    }
    rt::write(u, "(A,I2,A,3F16.2)", "    Phase: ", f, " Degrees of freedom for p=1, 1/2, 1/4: ", dof[0], dof[1], dof[2]);
    rt::write(u, "(A,A,3F16.2)", "             ", " Chi2 based on integrated intensities: ", chi2_int[static_cast<size_t>(f)][0],
              chi2_int[static_cast<size_t>(f)][1], chi2_int[static_cast<size_t>(f)][2]);
  }
  rt::write(u, "(A,A,3F8.2)", "             ", " Calculated with Scott'S FORMULA     : ", scott[0], scott[1], scott[2]);
  rt::write_line(u, "");
  for (const char* line : {" => Standard deviations concern the PRECISION of parameters and",
                           "    represent ACCURACY only if there is no systematic errors",
                           "    A better estimate of the accuracy of structural parameters",
                           "    is obtained multiplying sigmas by the parameter SCOR"})
    rt::write_line(u, line);
  // The square root of the average width in steps: a width of 9 steps gives a factor of 3.
  const float pawley = std::sqrt(std::max(per_step, 0.0f));
  rt::write(u, "(A,F8.4,A)", " -> SCOR = ", st.Scor(n), " { Berar'S FORMULA}");
  rt::write(u, "(A,F8.4,A)", " -> SCOR = ", pawley, " {Pawley'S FORMULA}");
  if (rpa) rt::write(Rpa_File_Unit, "(A,F12.4)", "SCOR ", st.Scor(n));
  rt::write_line(u, " -> Application of modified Scott'S FORMULA");
  for (int32_t f = 1; f <= nph; ++f) {
    if (!shown(f)) continue;
    std::array<float, 3> v{};
    for (size_t l = 0; l < 3; ++l) v[l] = Root_Of_Quotient(chi2_int[static_cast<size_t>(f)][l], B.Chi2);
    rt::write(u, "(A,3F16.2)", "    SCOR(p=1,1/2,1/4) = ", v[0], v[1], v[2]);
    if (rpa) rt::write(Rpa_File_Unit, "(A,I1,2X,3F16.2)", "SCOR", f, v[0], v[1], v[2]);
  }
  rt::write(u, "(A,3F12.4)", "    SCOR(expected Si) = ", Root_Of_Quotient(scott[0], B.Chi2),
            Root_Of_Quotient(scott[1], B.Chi2), Root_Of_Quotient(scott[2], B.Chi2));
  rt::write_line(u, "   Warning! Do not take into account Scott'S SCOR");
  rt::write_line(u, "            These indicators are under test....");

  // Correlated parameters.
  rt::write_line(u, "");
  rt::write_line(u, " => ANALYSIS OF CORRELATED PARAMETERS ");
  rt::write_line(u, "");
  int32_t correlated = 0, warnings = 0;
  for (int32_t j = 1; j <= nrefined; ++j)
    if (seen[static_cast<size_t>(j)] > 1) {
      ++correlated;
      rt::write(u, "(A,I4,A,I4,A)", "  -> The parameter: ", j, " appears", seen[static_cast<size_t>(j)], " times");
    }
  rt::write(u, "(A,I4)", "  -> The number of correlated parameters is :", correlated);
  rt::write_line(u, "");
  for (int32_t j = 1; j <= nrefined; ++j)
    if (distinct[static_cast<size_t>(j)] > 0) {
      // One parameter of mixed kind adds 4, enough by itself to trigger the request to check the
      // refinement and to suppress every favourable verdict.
      warnings += 4;
      rt::write(u, "(A,I4,A)", " => WARNING!!!  Parameter: ", j, " -> correlation of distinct kind");
    }

  // 9. Warnings and verdict.
  const float chi = B.Chi2, rb = avg_bragg;
  // This only prints; each caller decides whether the message also raises the warning count.
  auto warn = [&](std::initializer_list<const char*> lines) {
    rt::write_line(u, " => WARNING!:");
    for (const char* l : lines) rt::write_line(u, l);
  };
  int32_t grade_a = 0, grade_b = 0;
  if (chi < 0.9f) {
    warn({"  Reduced Chi-square  TOO LOW, probably the standard deviations",
          "  of the data are not correct and/or you are using an excessive", "  number of parameters"});
    ++warnings;
  }
  if (preferred && std::abs(s.Job(n)) == 1) {
    warn({"  Are you really dealing with a preferred orientation problem?"});
    ++warnings;
  }
  // The branches from here on are exclusive. The two for a chi-square above 10 leave both grades
  // at zero, so no verdict sentence follows them.
  if (chi > 10.0f && rb < 8.0f) {
    warn({"  Reduced Chi-square  TOO HIGH, the model is probably good but",
          "  the residuals are dominated by systematic errors in profile."});
    if (rb > 5.0f) rt::write_line(u, "  Try to improve the peak shape model!");
  } else if (chi > 10.0f) {
    warn({"  Reduced Chi-square and average R-Bragg are TOO HIGH", "  the model should be improved  "});
    ++warnings;
  } else if (rb < 8.0f) {
    // An average R-Bragg of 4 gives grade 10 with a chi-square of 2 and grade 5 with one of 5; an
    // R-Bragg of 6 gives grade 1.
    grade_a = rb < 5.0f && chi < 3.0f ? 10 : rb < 5.0f && chi > 3.0f ? 5 : 1;
  } else {
    grade_b = rb < 15.0f && chi < 3.0f ? 5 : 1;
  }
  // With 10 intensity parameters, an effective number of 30 at p = 0.5 gives a ratio of 3 and the
  // warning.
  if (eclectic < 4.0f) {
    warn({"  Eclectic-view-ratio is TOO LOW (<4), if there is no constraint",
          "  your intensity-affecting parameters could be rather inaccurate !"});
    ++warnings;
  }
  if (warnings >= 4) rt::write_line(u, " => Please, check carefully what are you doing!");
  if (warnings < 2 && grade_a == 1) rt::write_line(u, " => Your refinement could still be improved!");
  if (warnings < 2 && grade_a == 5) rt::write_line(u, " => Your refinement seems to be rather good!");
  // The best verdict demands no warning at all, while the others tolerate one.
  if (warnings == 0 && grade_a == 10) rt::write_line(u, " => Your refinement seems to be very good!");
  if (warnings < 2 && grade_b == 1) {
    rt::write_line(u, " => Your Chi-square is NOT HIGH but the model could be improved");
    rt::write_line(u, "    if the statistic is good enough!");
  }
  if (warnings < 2 && grade_b == 5) {
    rt::write_line(u, " => Chi-square is LOW but the HIGH R-Bragg factor can be due to");
    rt::write_line(u, "    a bad structural model and/or a rather poor statistic");
  }
}

}  // namespace brovenix
