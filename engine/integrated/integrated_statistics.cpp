#include "engine/integrated/integrated_statistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <omp.h>

#include "engine/integrated/integrated_intensities.h"
#include "engine/integrated/integrated_reflection_files.h"
#include "engine/integrated/reflection_merging.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/profiles/team_lines.h"
#include "engine/run/engine_error_state.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_clock.h"
#include "engine/structure_factors/magnetic_structure_factors.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "engine/structure_factors/superspace_structure_factor.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }
PHASE_SETTINGS_Type& PS() { return PHASE_SETTINGS; }
auto& RA = REFLECTION_ARRAYS;

constexpr float Unused_Variance = 1.0e20f;
// magnetic amplitude per Bohr magneton, in 10^-12 cm
constexpr float Mag_Amplitude = 0.269542f;
// the pattern's flipping-ratio file (".hkl")
constexpr int Flipping_File_Unit = 10;

// Sums of one call.
struct Sums {
  float rf = 0, rf2 = 0, wd2 = 0;                 // all effective reflections
  float rf_f = 0, rf2_f = 0, wd2_f = 0;           // fundamental (ivk 0)
  float rf_s = 0, rf2_s = 0, wd2_s = 0;           // satellites
  float wg2 = 0, wg2_f = 0, wg2_s = 0;            // sum q G^2 / V
  int32_t n_eff = 0;
  int32_t negative_unused = 0;  // negative observations of data without overlap groups
  int32_t weightless = 0;       // observations whose variance is not positive
  // nuclear and magnetic shares of a separated phase: numerators over the
  // effective reflections, denominators (sum Gobs, sum sqrt Gobs) over every
  // closing reflection of the kind
  float rf_n = 0, rf2_n = 0, g_n = 0, sg_n = 0;
  float rf_m = 0, rf2_m = 0, g_m = 0, sg_m = 0;
};

float Ratio100(float a, float b) { return b != 0.0f ? 100.0f * a / b : 0.0f; }

// The weighting of a phase's observations, read once a call.
struct Weighting {
  int32_t iwg = 0;
  float mean_variance = 0.0f;
  bool rescaled = false;  // variances times the last chi-square (RMuc)
  float chi2 = 0.0f;
  bool flipping = false;
  WGHT_Record w{};
};

// The difference, weight and R-factor shares of the reflection that closes
// an overlap group (or stands alone), whose group sums to group_calc.
struct Closing {
  float delta = 0.0f, q = 1.0f, var = Unused_Variance;
  float d1 = 0.0f, d2 = 0.0f, wd2 = 0.0f, wg2 = 0.0f, r = 0.0f;
  bool weightless = false, effective = false;
};

Closing Close_Group(const Weighting& c, Observation_Use use, float gobs, float sigma, float group_calc, float stl) {
  Closing o;
  o.delta = gobs - group_calc;
  if (use == Observation_Use::Used) {
    switch (c.iwg) {
      case 1: o.var = c.mean_variance; break;
      case 2: {
        const float gg = (gobs + 2.0f * group_calc) / 3.0f;
        o.var = sigma * sigma + 0.04f * gg * gg;
        break;
      }
      case 3: {
        double qd = 1.0;
        o.var = static_cast<float>(Weighting_Formula_Variance(c.w, gobs, group_calc, sigma * sigma, stl, qd));
        o.q = static_cast<float>(qd);
        break;
      }
      default: o.var = sigma * sigma;
    }
    if (c.rescaled) o.var *= c.chi2;
  }
  // An observation whose variance is not positive has no weight: the
  // normal equations leave it out, and so do the statistics (counted).
  o.weightless = use == Observation_Use::Used && !(o.var > 0.0f);
  o.effective = use == Observation_Use::Used && !o.weightless;
  if (o.effective) {
    o.d1 = std::fabs(std::sqrt(std::max(gobs, 0.0f)) - std::sqrt(std::fabs(group_calc)));
    o.d2 = std::fabs(o.delta);
    const float g2 = c.flipping ? (gobs - 1.0f) * (gobs - 1.0f) : gobs * gobs;
    o.wd2 = o.q * o.delta * o.delta / o.var;
    o.wg2 = o.q * g2 / o.var;
  } else {
    o.delta = 0.0f, o.q = 1.0f, o.var = Unused_Variance;
  }
  o.r = o.var > 0.0f ? o.delta * std::sqrt(o.q / o.var) : 0.0f;
  return o;
}

// Adds a closing reflection to the sums of its kinds (the walk adds them in
// its order: the same bits on any thread count).
void Add_Closing(Sums& sum, const Closing& o, float gobs, bool satellite, bool nuclear, bool magnetic) {
  if (nuclear) sum.g_n += gobs, sum.sg_n += std::sqrt(std::max(gobs, 0.0f));
  if (magnetic) sum.g_m += gobs, sum.sg_m += std::sqrt(std::max(gobs, 0.0f));
  if (o.weightless) ++sum.weightless;
  if (!o.effective && !o.weightless && gobs < 0.0f) ++sum.negative_unused;
  if (!o.effective) return;
  ++sum.n_eff;
  sum.rf += o.d1, sum.rf2 += o.d2;
  if (satellite) sum.rf_s += o.d1, sum.rf2_s += o.d2;
  else sum.rf_f += o.d1, sum.rf2_f += o.d2;
  if (nuclear) sum.rf_n += o.d1, sum.rf2_n += o.d2;
  if (magnetic) sum.rf_m += o.d1, sum.rf2_m += o.d2;
  sum.wd2 += o.wd2, sum.wg2 += o.wg2;
  if (satellite) sum.wd2_s += o.wd2, sum.wg2_s += o.wg2;
  else sum.wd2_f += o.wd2, sum.wg2_f += o.wg2;
}

// The calculated value of an observation: its own (scaled, corrected) plus
// its lambda/2 harmonic's. A flipping ratio already holds its scale (in the
// magnetic amplitude) and its extinction (in I+ and I-): scaling it again
// would compare the observation with a ratio the refinement never fitted.
float Observation_Value(int32_t u, int32_t n, float scale, float half, bool flipping) {
  const auto& ra = REFLECTION_ARRAYS;
  return flipping ? ra.FF(u, n) : half + scale * ra.CORR(u, n) * ra.FF(u, n);
}

// A reflection of the statistics worked out on the team (phases without
// superspace indices or lambda/2 harmonics, no list written, no simulation).
struct Team_Item {
  float gcal = 0.0f, gobs = 0.0f, sigma = 0.0f, stl = 0.0f;
  float group_calc = 0.0f;  // of a closing reflection
  int32_t ivk = 0;
  Observation_Use use = Observation_Use::Unused;
  Closing closing;
};
// kept from call to call: twice a cycle
std::vector<Team_Item>& Team_Items() {
  static std::vector<Team_Item> items;
  return items;
}

// Runs first(i) for i in 0..count-1 on the team, then second(i) likewise.
// Within a region of the cycle (the chi-square's statistics run on one
// thread beside the inversion) as tasks, which the threads waiting at the
// region's end take; else in one region of the whole team, in shares small
// enough to spread a phase's few thousand reflections over every thread
// (the values they read were written by the threads that computed them).
template <class First, class Second>
void For_Each_On_Team(int32_t count, const First& first, const Second& second) {
  if (omp_in_parallel()) {
    const int32_t grain = 1024;
#pragma omp taskloop grainsize(grain) default(shared)
    for (int32_t i = 0; i < count; ++i) first(i);
#pragma omp taskloop grainsize(grain) default(shared)
    for (int32_t i = 0; i < count; ++i) second(i);
  } else {
#pragma omp parallel if (count > 1)
    {
#pragma omp for schedule(dynamic, 128)
      for (int32_t i = 0; i < count; ++i) first(i);
#pragma omp for schedule(dynamic, 128)
      for (int32_t i = 0; i < count; ++i) second(i);
    }
  }
}

// Fills items (the phase's reflections in the walk's order) on the team:
// first each reflection's value and use, then each closing reflection's
// group sum (its members' values added in the walk's order) and weight.
// False, with nothing else done, when a domain code lies outside the table
// of multipliers (the walk refuses it).
bool Team_Statistics(int32_t n, int32_t f, const Integrated_Block& b, const std::array<float, 25>& code_mult,
                     const Weighting& weighting, std::vector<Team_Item>& items) {
  const int32_t count = b.last - b.first + 1;
  if (count < 1) return true;
  if (items.size() < static_cast<size_t>(count)) items.resize(static_cast<size_t>(count));
  // a code beyond the table: the walk refuses it
  for (int32_t i = 0; i < count; ++i)
    if (std::abs(RA.ICOD(b.last - i, n)) > 24) return false;
  const auto value = [&](int32_t i) {
    const int32_t u = b.last - i;
    Team_Item& t = items[static_cast<size_t>(i)];
    const int32_t icod = RA.ICOD(u, n);
    t.gcal = icod == 0 ? 0.0f
                       : Observation_Value(u, n, code_mult[static_cast<size_t>(std::abs(icod))], 0.0f, weighting.flipping);
    t.gobs = RA.FOBS(u, n), t.sigma = RA.SIGM(u, n), t.stl = RA.REFS(u, 4, n), t.ivk = RA.IHKL(u, n);
    t.use = Integrated_Observation_Use(n, f, t.gobs, t.sigma, icod != 0);
  };
  const auto closing = [&](int32_t i) {
    Team_Item& t = items[static_cast<size_t>(i)];
    if (t.use == Observation_Use::Member) return;
    int32_t j = i;
    while (j > 0 && items[static_cast<size_t>(j - 1)].use == Observation_Use::Member) --j;
    float group_calc = 0.0f;
    for (int32_t k = j; k <= i; ++k) group_calc += items[static_cast<size_t>(k)].gcal;
    t.group_calc = group_calc;
    t.closing = Close_Group(weighting, t.use, t.gobs, t.sigma, group_calc, t.stl);
  };
  For_Each_On_Team(count, value, closing);
  return true;
}

// The magnetic interaction vector of the stored magnetic structure-factor
// vector (six reals: Re, Im of x, y, z) for the scattering vector H.
std::array<float, 6> Interaction_Vector(int32_t n, int32_t f, const std::array<float, 3>& H, float s,
                                        const std::array<float, 6>& msf) {
  std::array<float, 6> miv{};
  const float abc[3] = {PP().CELL_PAR(f, 1, n), PP().CELL_PAR(f, 2, n), PP().CELL_PAR(f, 3, n)};
  if (!(abc[0] > 0.0f && abc[1] > 0.0f && abc[2] > 0.0f)) return miv;
  // reciprocal metric from the phase's metric slots (cross terms doubled there)
  const float g11 = PP().PHASE_PAR(f, 6, n), g22 = PP().PHASE_PAR(f, 7, n), g33 = PP().PHASE_PAR(f, 8, n);
  const float g23 = 0.5f * PP().PHASE_PAR(f, 9, n), g13 = 0.5f * PP().PHASE_PAR(f, 10, n), g12 = 0.5f * PP().PHASE_PAR(f, 11, n);
  const float G[3][3] = {{g11, g12, g13}, {g12, g22, g23}, {g13, g23, g33}};
  const float v[3] = {s * H[0], s * H[1], s * H[2]};
  float e[3];
  for (int i = 0; i < 3; ++i) e[i] = G[i][0] * v[0] + G[i][1] * v[1] + G[i][2] * v[2];
  for (int part = 0; part < 2; ++part) {
    float m[3], p = 0.0f;
    for (int i = 0; i < 3; ++i) {
      m[i] = msf[static_cast<size_t>(2 * i + part)] / abc[i];
      p += v[i] * m[i];
    }
    for (int i = 0; i < 3; ++i) miv[static_cast<size_t>(2 * i + part)] = abc[i] * (m[i] - e[i] * p);
  }
  return miv;
}

// The index columns of a phase: h k l and the propagation vector, or the
// 3 + nmod superspace indices (nmod 1 to 3).
std::string Index_Head(int32_t nmod) {
  static const char* const extra[4] = {" ivk", "   m", "   m   n", "   m   n   p"};
  return std::string("   h   k   l") + extra[std::clamp(nmod, 0, 3)];
}

// A reflection format whose leading "4i4" holds the index fields: 4, or
// 3 + nmod for a superspace phase.
std::string Indexed_Format(int32_t fields, const std::string& rest) {
  return "(" + std::to_string(fields) + "i4," + rest + ")";
}

// The blank observed column of a member line that narrows by four per
// extra index field (13, 9 or 5 blanks).
std::string Narrowed_Gap(int32_t fields) { return std::to_string(13 - 4 * (fields - 4)) + "x"; }

// The listing heading of the reflection list of a phase (not flipping ratios);
// nmod is the number of modulation vectors of a superspace phase, else 0.
void Write_List_Heading(int32_t ipow, int32_t nmod) {
  const std::string title = ipow == 2    ? " => Ical= scale*j*LP*Corr*F2  (C.W.)"
                            : ipow == -2 ? " => Ical=  j*F2  (T.O.F.)"
                                         : " => F2cal= scale*Corr*F2";
  const bool powder = std::abs(ipow) == 2;
  const std::string first = Index_Head(nmod) + (powder ? "   Mult       Iobs         Ical       Ical(mag)"
                                                      : "   cod      F2obs         F2cal      F2cal(mag)");
  const std::string second = !powder                  ? "     Dif/sig   Extinction(y)      Sinthet/lamb  Lambda/2-Contr"
                             : ipow == -2 && nmod == 0 ? "      Dif/sig        F2cal(Nuc+Mag)        j      Sinthet/lamb"
                                          : "      Dif/sig        F2cal(Nuc+Mag)        jLP     Sinthet/lamb";
  rt::write(Listing_Unit, "(A)", title);
  rt::write(Listing_Unit, "(4A)", first, second, std::string("    RMsFx       IMsFx       RMsFy       IMsFy       RMsFz       IMsFz"),
            std::string("         RMiVx       IMiVx       RMiVy       IMiVy       RMiVz       IMiVz"));
}

// A reflection value of an array that a run may leave unallocated (the
// flipping-ratio arrays exist only where the data ask for them).
float Value_Or_Zero(const rt::Array<float, 2>& a, int32_t u, int32_t n) {
  return a.allocated() && u >= 1 && u <= a.size(1) && n >= 1 && n <= a.size(2) ? a(u, n) : 0.0f;
}
// Element i of the reflection's Aux_Arr column (the two roots of an extracted
// magnetic amplitude).
float Aux_Value(int32_t i, int32_t u) {
  const auto& a = RA.Aux_Arr;
  return a.allocated() && u >= 1 && u <= a.size(2) ? a(i, u) : 0.0f;
}

// A line of the reflection list (two for a closing reflection of overlap
// groups): what the walk worked out for it; the rest is the reflection's
// own, read as the line is made (nothing the walk writes).
struct List_Line {
  enum class Kind : uint8_t { Member_Powder, Member_Single, Closing_Powder, Closing_Twinned, Single };
  Kind kind = Kind::Single;
  bool excluded = false;  // " Excl" in the flag column
  int32_t u = 0;
  std::array<int32_t, 6> index{};  // the reflection's index fields
  std::array<float, 3> H{};        // its scattering vector
  float gobs = 0, gcal = 0, gmag = 0, half = 0, group_calc = 0, r = 0;
};

// The layouts of a phase's list, for its number of index fields.
struct List_Layout {
  int32_t n = 0, f = 0, fields = 4;
  std::string sc_unobs, sc_obs, pw_unobs, pw_obs, single;
};

// The records of a line, appended to out: the same bytes as its writes.
void Append_List_Line(std::string& out, const List_Layout& c, const List_Line& l) {
  using Kind = List_Line::Kind;
  const int32_t u = l.u, n = c.n;
  const std::span<const int32_t> index(l.index.data(), static_cast<size_t>(c.fields));
  const float stl = RA.REFS(u, 4, n);
  // the magnetic structure-factor and interaction vectors
  std::array<float, 6> msf{};
  for (int32_t i = 1; i <= 6; ++i) msf[static_cast<size_t>(i - 1)] = Mhv_Value(i, u, n);
  const std::array<float, 6> miv = Interaction_Vector(n, c.f, l.H, stl, msf);
  const std::string_view flag = l.excluded ? " Excl" : "     ";
  const auto info = [&] { return "  " + rt::trim(RA.extraSXinfo.allocated() ? RA.extraSXinfo(u, n) : std::string()); };
  switch (l.kind) {
    case Kind::Member_Powder:
      rt::append_records(out, c.pw_unobs, index, RA.MLT(u, n), l.gcal, l.gmag, RA.FF(u, n), RA.CORR(u, n), stl, msf, miv,
                         info());
      break;
    case Kind::Member_Single:
      rt::append_records(out, c.sc_unobs, index, RA.ICOD(u, n), l.gcal, l.gmag, RA.CORR(u, n), flag, stl, l.half, msf,
                         miv, info());
      break;
    case Kind::Closing_Powder:
      rt::append_records(out, c.pw_obs, index, RA.MLT(u, n), l.gcal, l.gmag, RA.FF(u, n), RA.CORR(u, n), stl, msf, miv);
      rt::append_records(out, "(22x,2f13.4,14x,f14.4,a)", l.gobs, l.group_calc, l.r, flag);
      break;
    case Kind::Closing_Twinned:
      rt::append_records(out, c.sc_obs, index, RA.ICOD(u, n), l.gcal, l.gmag, RA.CORR(u, n), flag, stl, l.half, msf, miv);
      rt::append_records(out, "(22x,2f13.4,14x,f14.4)", l.gobs, l.group_calc, l.r);
      break;
    case Kind::Single:
      rt::append_records(out, c.single, index, RA.ICOD(u, n), l.gobs, l.gcal, l.gmag, l.r, RA.CORR(u, n), flag, stl,
                         l.half, msf, miv);
      break;
  }
}

// Lines kept by the walk, made on the team and written to the listing in
// their order (a list of a few thousand reflections takes milliseconds to
// format on one thread).
void Write_List_Lines(const List_Layout& c, const std::vector<List_Line>& lines) {
  // A line's formatting (some twenty-five numbers, a microsecond or so) in
  // the point loop's units of work; a few thousand lines then take the
  // cycle's whole team, as it stands after the cycles (a smaller team than
  // the last made the runtime form a new one: 13 threads took 2 to 3 ms
  // where the whole team took 0.5 to 0.9), in blocks of 64 so that every
  // thread has a share.
  constexpr double Line_Work = 3000.0;
  Write_Lines_On_Team(Listing_Unit, static_cast<int32_t>(lines.size()), 64, Line_Work,
                      [&](std::string& text, int32_t i) { Append_List_Line(text, c, lines[static_cast<size_t>(i)]); });
}

// The lines kept by a walk that stops before its end (a failed write of
// one of its files) still reach the listing before the stop goes on.
class Kept_Lines_Guard {
 public:
  Kept_Lines_Guard(const List_Layout& c, const std::vector<List_Line>& lines) : c_(c), lines_(lines) {}
  Kept_Lines_Guard(const Kept_Lines_Guard&) = delete;
  Kept_Lines_Guard& operator=(const Kept_Lines_Guard&) = delete;
  ~Kept_Lines_Guard() {
    if (std::uncaught_exceptions() <= stopping_) return;
    try {
      Write_List_Lines(c_, lines_);
    } catch (...) {
      // the stop under way is the one to report
    }
  }

 private:
  const List_Layout& c_;
  const std::vector<List_Line>& lines_;
  const int stopping_ = std::uncaught_exceptions();
};

int Open_Bad_Reflection_File(int32_t nmod) {
  const int unit = rt::free_unit(100, 499);
  const std::string code = rt::trim(JOB_NAMES.CODFIL);
  rt::open(unit, rt::Open{.file = code + "_bad_refl.hkl", .status = rt::Status::Unknown});
  rt::write(unit, "(A)", std::string("  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)"));
  rt::write(unit, "(A)", std::string("  ------------------------------------------------------------"));
  rt::write(unit, "(A)", "  => PCR-file:" + code + ".pcr");
  rt::write(unit, "(A)", std::string("  => F2cal= scale*Corr*F2"));
  rt::write(unit, "(A)", Index_Head(nmod) + (nmod == 0 ? "   cod      F2obs         F2cal       Dif/sig   "
                                                       : "   cod      F2obs         F2cal       Dif/sig "));
  return unit;
}

// The RMub limit as F6.2 where it fits; a limit beyond it (-1000: every
// negative observation used) in a field of its own width.
std::string Sigma_Limit_Text(float rmub) {
  const std::string fixed = rt::write_string("(F6.2)", rmub);
  if (fixed.find('*') == std::string::npos) return fixed;
  return " " + rt::trim(rt::adjustl(rt::write_string("(G14.6)", rmub)));
}

void Write_Banner(int unit, int32_t n) {
  rt::write(unit, "(A)", std::string(""));
  rt::write(unit, "(A)", std::string("     -----------------------------------------------------"));
  rt::write(unit, "(A,I3)", "     R-Factors and Chi2 for Integrated Intensity Pattern #", n);
  rt::write(unit, "(A)", std::string("     -----------------------------------------------------"));
}

// What became of the negative observations of data that form no overlap
// groups (single-crystal F^2): each stands alone, and one below RMub * sigma
// is left out of the fit and of the statistics alike.
void Write_Negative_Exclusions(int32_t n, int32_t f, int32_t count) {
  if (count < 1) return;
  const std::string line =
      rt::write_string("(A,I6,A,A,A)", std::string(" => Negative observations excluded from the fit:"), count,
                       std::string(" (Gobs <"), Sigma_Limit_Text(PP().RMub(f, n)),
                       std::string("*sigma; single-crystal data, iPow 0, form no overlap groups)"));
  rt::write(Listing_Unit, "(A)", line);
  WRITE_MESSAGE(line);
}

void Write_Phase_Block(int unit, int32_t n, int32_t f, bool powder) {
  const auto& st = INTEGRATED_STATISTICS;
  const std::string nsig = Sigma_Limit_Text(PP().RMub(f, n));
  if (powder)
    rt::write(unit, "(A,I3,/,A,G10.3,/,A,G10.3,/,A,G10.3,/,A,I6,A,A,A)", " => Phase:", f, " =>    RF2 -factor : ", st.RF2,
              " =>    RF2w-factor : ", st.RF2w, " =>    Chi2(Intens): ", st.Chi2, " =>  N_eff Reflect.: ", st.N_eff, " with I >",
              nsig, " sigma");
  else
    rt::write(unit, "(A,I3,/,A,G10.3,/,A,G10.3,/,A,G10.3,/,A,G10.3,/,A,I6,A,A,A)", " => Phase:", f, " =>    RF2 -factor : ",
              st.RF2, " =>    RF2w-factor : ", st.RF2w, " =>    RF  -factor : ", st.RF, " =>    Chi2(Intens): ", st.Chi2,
              " =>  N_eff Reflect.: ", st.N_eff, " with I >", nsig, " sigma");
}

// The heading of the flipping-ratio list on the listing and, when asked for,
// on the pattern's flipping-ratio file (unit 10).
void Write_Flipping_Heading(int32_t fou, bool file) {
  if (std::abs(fou) == 6)
    rt::write(Listing_Unit, "(A,/,2A)", std::string(" => Flipping Ratios (I+/I-), Mag(A)&Mag(B) in 10^-12 cm, Mag(Obs) in uB:"),
              std::string("   h   k   l ivk   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      Nucl(A)     Nucl(B)      Mag(A)      Mag(B)"),
              std::string("   Extinction(Yp)  (Ym)        (Ypm)       Sinthet/lamb  q2=sin^2(alpha)  Mag(Obs)     Sig(Mag)      Sol.(+)        Sol.(-)"));
  else
    rt::write(Listing_Unit, "(A,/,2A)", std::string(" => Flipping Ratios (I+/I-), Mag(A)&Mag(B) in 10^-12 cm:"),
              std::string("   h   k   l ivk   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      Nucl(A)     Nucl(B)"),
              std::string("      Mag(A)      Mag(B)   Extinction(Yp)  (Ym)        (Ypm)       Sinthet/lamb    q2=sin^2(alpha)"));
  if (file)
    rt::write(Flipping_File_Unit, "(A,/,2A)", std::string(" => Flipping Ratios (I+/I-):"),
              std::string("   h   k   l   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      Nucl(A)     Nucl(B)"),
              std::string("      Mag(A)      Mag(B)   Extinction(Yp)  (Ym)        (Ypm)       Sinthet/lamb    q2=sin^2(alpha)    Mag(Obs)  Sig(Mag)"));
}

// The agreement factors of flipping ratios, one line each.
void Write_Flipping_Block(int unit, int32_t n, int32_t f, float rflip, float rflipw) {
  const auto& st = INTEGRATED_STATISTICS;
  rt::write(unit, "(A,I3)", " => Phase:", f);
  rt::write(unit, "(A,G11.4)", " =>    RFlip-factor      = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |Flipobs|}        = ", rflip);
  rt::write(unit, "(A,G11.4)", " =>    RFlipW-factor     = 100 x SQRT(Sum{w|Flipobs-Flipcalc|^2} /Sum{w|Flipobs|^2})     = ", rflipw);
  rt::write(unit, "(A,G11.4)", " =>    R(1-Flip)-factor  = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |1.0-Flipobs|}    = ", st.RF2);
  rt::write(unit, "(A,G11.4)", " =>    R(1-Flip)W-factor = 100 x SQRT(Sum{w|Flipobs-Flipcalc|^2} /Sum{w|1.0-Flipobs|^2}) = ", st.RF2w);
  rt::write(unit, "(A,G11.4)", " =>    Chi2(I+/I-)       =           (Sum{w|Flipobs-Flipcalc|^2})/(N-P)                  = ", st.Chi2);
  rt::write(unit, "(A,I6,A,A,A)", " =>  N_eff Reflect.: ", st.N_eff, " with Rflip >", Sigma_Limit_Text(PP().RMub(f, n)), " sigma");
}

void Write_Split_Lines(int unit, const std::array<float, 3>& v, const char* kind) {
  const std::string k(kind);
  rt::write(unit, "(A,G10.3)", " =>    RF2 - " + k + " reflections: ", v[0]);
  rt::write(unit, "(A,G10.3)", " =>    RF  - " + k + " reflections: ", v[1]);
  rt::write(unit, "(A,G10.3)", " =>    RF2w- " + k + " reflections: ", v[2]);
}

}  // namespace

void Write_Weightless_Exclusions(int32_t count) {
  if (count < 1) return;
  const std::string line = rt::write_string(
      "(A,I6)", std::string(" => Observations excluded from the fit, their variance being <= 0:"), count);
  rt::write(Listing_Unit, "(A)", line);
  WRITE_MESSAGE(line);
}

bool Magnetic_Contribution(int32_t m) {
  const auto& ph = PHASE_SETTINGS;
  return ph.SUPERSPACE_PHASE(m) || ph.MAG_ONLY(m) || std::abs(ph.Jbt(m)) == 10 || ph.MAGNETIC_ATOMS_FLAG(m);
}

void WRITE_REFLECTIONS(int32_t n, int32_t f, int32_t mode, int32_t hook_arg) {
  auto& st = INTEGRATED_STATISTICS;
  const auto& s = PATTERN_SETTINGS;
  const int32_t ipow = PS().ipow(f, n);
  const bool flipping = PS().itypd(f, n) == 2;
  const bool powder = std::abs(ipow) >= 2;
  // A superspace phase lists its 3 + nmod indices; its rows point into its
  // superspace reflection list.
  const bool ss = PS().SUPERSPACE_PHASE(f);
  const int32_t nmod = ss ? SSG_Index_Count(f) : 0;
  if (ss && nmod > 3 && mode == 1)
    STOP_MESSAGE(" => The reflections of superspace phase " + std::to_string(f) + " have " + std::to_string(nmod) +
                     " modulation indices: the list has columns for at most three",
                 1);
  const int32_t fields = nmod >= 1 ? 3 + nmod : 4;

  // set-up
  int bad_unit = 0;
  Plot_Reflection_File plot_file;
  if (mode == 1 && s.Prf(n) != 0 && s.Ipr(n) != -2) plot_file.Open(n, f, nmod);
  if (mode == 1 && s.Fou(n) != 0) Start_Fourier_Output(n, f);
  std::vector<Fourier_Member> members;
  // flipping ratios of single-crystal data have their own list and file
  const bool flip_list = flipping && !powder;
  bool flip_file = false;
  if (mode == 1) {
    if (flip_list) {
      if (s.Hkl(n) == 2) {
        // the output driver may have opened the file already, and a second
        // phase must not truncate the lines of the first
        flip_file = rt::is_open(Flipping_File_Unit);
        if (!flip_file) {
          Engine_Error_State.clear();
          OPEN_JOB_FILES(8, n, f);
          flip_file = !Engine_Error_State.flag;
        }
      }
      Write_Flipping_Heading(s.Fou(n), flip_file);
    } else {
      Write_List_Heading(ipow, nmod);
    }
    if (s.Cry != 4) bad_unit = Open_Bad_Reflection_File(nmod);
  }
  const Integrated_Block b = Integrated_Block_Of(n, f);
  const int32_t total = Integrated_Reflections_Before(n, RUN_ARRAYS.Nph), mx = RUN_ARRAYS.MaxREFLX;
  Sums sum;
  if (mode == 0) st.Max_Dif_Sigma = 0.0f;
  const float x2 = PP().PHASE_PAR(f, Lambda_Half_Slot, n);
  const bool l2 = Has_Lambda_Half(n, f);
  const bool plot = s.Ls2(n) == 4 && s.Ipr(n) >= 0;
  auto& pts = POINT_ARRAYS;
  Weighting weighting;
  weighting.iwg = s.Iwg(n), weighting.mean_variance = PS().MeanVariance(f, n);
  weighting.rescaled = PP().RMuc(f, n) > 0.9f && PS().Chi2_Intens(f, n) > 0.1f, weighting.chi2 = PS().Chi2_Intens(f, n);
  weighting.flipping = flipping;
  weighting.w = Pattern_Weights(n);

  float group_calc = 0.0f;
  // the phase's harmonics lie below those of the phases before it
  int32_t m = l2 ? Harmonics_Before(n, f) : 0, np = 0;
  // the magnetic R-factor of flipping ratios whose magnetic amplitudes were
  // extracted (|Fou| 6): sums of |Fmag(obs)| and ||Fmag(obs)| - |Fmag(cal)||
  const bool extracted = flip_list && std::abs(s.Fou(n)) == 6;
  const bool separated = Magnetic_Contribution(f);
  // the member and single-line layouts for this phase's number of index fields
  List_Layout layout;
  layout.n = n, layout.f = f, layout.fields = fields;
  layout.sc_unobs = Indexed_Format(fields, "i6,13x,f13.4,f14.4,14x,f12.5,a,2f14.5,tr2,6f12.5,tr2,6f12.5,tr2,a");
  layout.sc_obs =
      Indexed_Format(fields, "i6," + Narrowed_Gap(fields) + ",f13.4,f14.4,14x,f12.5,a,2f14.5,tr2,6f12.5,tr2,6f12.5");
  layout.pw_unobs =
      Indexed_Format(fields, "i6," + Narrowed_Gap(fields) + ",f13.4,f14.4,20x,2f14.4,f14.5,tr2,6f12.5,tr2,6f12.5,tr2,a");
  layout.pw_obs = Indexed_Format(fields, "i6,13x,f13.4,f14.4,20x,2f14.4,f14.5,tr2,6f12.5,tr2,6f12.5");
  layout.single = Indexed_Format(fields, "i6,2f13.4,2f14.4,f12.5,a,2f14.5,tr2,6f12.5,tr2,6f12.5");
  const std::string fmt_bad = Indexed_Format(fields, "i6,2f13.4,f14.4");
  // The list's lines: kept as the walk goes and made on the team after it
  // where nothing else in the walk writes to the listing (a superspace
  // reflection outside its list stops the run there); else each written
  // as it comes.
  const bool keep_lines = mode == 1 && nmod == 0 && !flip_list;
  std::vector<List_Line> kept_lines;
  if (keep_lines) kept_lines.reserve(static_cast<size_t>(std::max(b.last - b.first + 1, 0)));
  std::optional<Kept_Lines_Guard> kept_guard;
  if (keep_lines) kept_guard.emplace(layout, kept_lines);
  const auto list_line = [&](const List_Line& line) {
    kept_lines.push_back(line);
    if (keep_lines) return;
    Write_List_Lines(layout, kept_lines);  // alone: on this thread
    kept_lines.clear();
  };
  // what the walk worked out for reflection u's line
  const auto line_of = [&](List_Line::Kind kind, int32_t u, const std::vector<int32_t>& fields_of_u,
                           const std::array<float, 3>& H) {
    List_Line l;
    l.kind = kind, l.u = u, l.H = H;
    l.excluded = st.EXCLUSION_FLAG == " Excl";
    std::copy_n(fields_of_u.begin(), std::min(fields_of_u.size(), l.index.size()), l.index.begin());
    return l;
  };
  double mag_obs_sum = 0.0, mag_dif_sum = 0.0;
  std::vector<int32_t> index;  // the reflection's index fields
  // The multiplier of each domain code, worked out once: it depends on the
  // phase's slots alone, which the walk does not change. A code outside the
  // table goes to Observation_Multiplier, which refuses it.
  std::array<float, 25> code_mult{};
  for (int32_t c = 0; c < 25; ++c) code_mult[static_cast<size_t>(c)] = Observation_Multiplier(n, f, c);
  const auto multiplier = [&](int32_t c) {
    return c >= 0 && c < 25 ? code_mult[static_cast<size_t>(c)] : Observation_Multiplier(n, f, c);
  };
  // the effective reflections as the plotted pattern
  const auto plot_point = [&](float gobs, float group_calc, float stl) {
    if (!plot || np >= pts.Y.size(1) || n > pts.Y.size(2)) return;
    ++np;
    pts.Y(np, n) = gobs, pts.YC(np, n) = group_calc, pts.TXV(np, n) = stl;
  };
  // With no list to write, a phase without superspace indices or harmonics
  // has its reflections worked out on the team, and their sums added here
  // in the walk's order; the walk below does the rest.
  const bool on_team = mode != 1 && nmod == 0 && !l2 && s.Cry != 4 &&
                       Team_Statistics(n, f, b, code_mult, weighting, Team_Items());
  if (on_team && b.last >= b.first) {
    const auto& items = Team_Items();
    const size_t count = static_cast<size_t>(b.last - b.first + 1);
    for (size_t i = 0; i < count; ++i) {
      const Team_Item& t = items[i];
      if (t.use == Observation_Use::Member) continue;
      Add_Closing(sum, t.closing, t.gobs, t.ivk != 0, separated && t.ivk == 0, separated && t.ivk == 1);
      if (t.closing.effective) plot_point(t.gobs, t.group_calc, t.stl);
      if (mode == 0) st.Max_Dif_Sigma = std::max(st.Max_Dif_Sigma, std::fabs(t.closing.r));
    }
    // the flag the walk leaves: that of its last reflection
    const Team_Item& last = items[count - 1];
    const bool kept = last.use == Observation_Use::Member ? RA.ICOD(b.first, n) != 0 : last.closing.effective;
    st.EXCLUSION_FLAG = kept ? "     " : " Excl";
  }
  for (int32_t u = on_team ? b.first - 1 : b.last; u >= b.first; --u) {
    int32_t pcode = 0, cc = 0, h = 0, k = 0, l = 0;
    Decode_IREFS(RA.IREFS(u, n), pcode, cc, h, k, l);
    const int32_t ivk = RA.IHKL(u, n);
    std::array<float, 3> H{static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)};
    index.assign({h, k, l, ivk});
    // fundamental or satellite for the split sums; nuclear or magnetic for a
    // separated phase
    bool satellite = ivk != 0, is_nuclear = ivk == 0, is_magnetic = ivk == 1;
    if (nmod >= 1) {
      const zorl::SREFLECT_TYPE* e = SSG_Scattering_Vector(n, u, f, H);
      if (e == nullptr || !e->H.allocated() || e->H.size(1) != fields)
        STOP_MESSAGE(" => Reflection " + std::to_string(u) + " of phase " + std::to_string(f) +
                         " is not in its superspace reflection list",
                     1);
      index.assign(static_cast<size_t>(fields), 0);
      satellite = false;
      for (int32_t c = 1; c <= fields; ++c) {
        index[static_cast<size_t>(c - 1)] = e->H(c);
        if (c > 3 && e->H(c) != 0) satellite = true;
      }
      is_nuclear = e->Mag_Kind == 0 || (e->Mag_Kind == 2 && e->Harmonic == 0);
      is_magnetic = e->Mag_Kind == 1;
    } else if (ivk >= 1 && ivk <= 24) {
      for (int32_t j = 0; j < 3; ++j) H[static_cast<size_t>(j)] += PS().PVK(j + 1, ivk, f);
    }
    const int32_t code = std::abs(RA.ICOD(u, n));
    float gcal = 0.0f, gmag = 0.0f, half = 0.0f;
    if (RA.ICOD(u, n) == 0 && !l2) {
      st.EXCLUSION_FLAG = " Excl";
    } else {
      // the harmonic's domain code gives the multiplier of an excluded parent;
      // only reflections with a harmonic have a companion row (as the
      // normal equations number them)
      const int32_t hcode = l2 ? Harmonic_Code(u, n) : 0;
      const float scale = multiplier(RA.ICOD(u, n) == 0 ? std::abs(hcode) : code);
      if (l2 && hcode != 0) {
        ++m;
        const int32_t v = mx - total - m;
        if (v >= 1) half = scale * x2 * RA.CORR(v, n) * RA.FF(v, n);
      }
      gmag = scale * RA.CORR(u, n) * RA.FMAG(u, n);
      gcal = Observation_Value(u, n, scale, half, flipping);
      if (s.Cry == 4) RA.FOBS(u, n) = gcal;
      st.EXCLUSION_FLAG = "     ";
    }
    group_calc += gcal;
    if (RA.ICOD(u, n) != 0) members.push_back({u, multiplier(code)});
    const float stl = RA.REFS(u, 4, n);
    const float gobs = RA.FOBS(u, n), sigma = RA.SIGM(u, n);
    const Observation_Use use = Integrated_Observation_Use(n, f, gobs, sigma, RA.ICOD(u, n) != 0);
    if (use == Observation_Use::Member) {
      if (mode == 1) {
        List_Line l = line_of(powder ? List_Line::Kind::Member_Powder : List_Line::Kind::Member_Single, u, index, H);
        l.gcal = gcal, l.gmag = gmag, l.half = half;
        list_line(l);
      }
      continue;
    }
    const bool nuclear = separated && is_nuclear, magnetic = separated && is_magnetic;
    const Closing o = Close_Group(weighting, use, gobs, sigma, group_calc, stl);
    Add_Closing(sum, o, gobs, satellite, nuclear, magnetic);
    const bool effective = o.effective;
    st.EXCLUSION_FLAG = effective ? "     " : " Excl";
    if (mode == 1 && s.Fou(n) != 0) Write_Fourier_Group(n, f, members, u, gobs, group_calc, st.EXCLUSION_FLAG);
    if (mode == 1 && extracted) {
      const float alfi = std::fabs(Value_Or_Zero(RA.ALFI, u, n));
      mag_obs_sum += alfi;
      mag_dif_sum += std::fabs(alfi - std::fabs(Value_Or_Zero(RA.ASFA, u, n)));
    }
    members.clear();
    if (effective) plot_point(gobs, group_calc, stl);
    const float r = o.r;
    if (mode == 0) st.Max_Dif_Sigma = std::max(st.Max_Dif_Sigma, std::fabs(r));
    if (plot_file.is_open() && effective)
      plot_file.Add(index, RA.extraSXinfo.allocated() ? RA.extraSXinfo(u, n) : std::string(), stl, gobs,
                    flipping ? RA.FF(u, n) : group_calc, sigma, r);
    // Flipping ratios of a powder or twinned crystal (iPow 1) come in overlap
    // groups: the closing reflection gets the group lines below.
    if (mode == 1 && flip_list && ipow != 1) {
      // the list's own difference: a zero sigma must not divide
      const float dif = (gobs - RA.FF(u, n)) / std::max(sigma, 1.0e-5f);
      const float ten[10] = {gobs,          RA.FF(u, n),   dif,           RA.GGI(u, n),   RA.CCI(u, n),
                             Mag_Amplitude * RA.ASFA(u, n), Mag_Amplitude * RA.BSFA(u, n), RA.HALFL(u, n),
                             RA.HALFG(u, n), RA.CORR(u, n)};
      // the extracted magnetic amplitude: ALFI along the phase of the
      // magnetic structure factor, with its sigma and the two roots
      const float mag_obs = Value_Or_Zero(RA.ALFI, u, n) * std::cos(Value_Or_Zero(RA.FHASEN, u, n));
      const float sig_mag = Value_Or_Zero(RA.BETI, u, n);
      if (extracted)
        rt::write(Listing_Unit, "(4i4,i6,10f12.4,a,6f14.5)", h, k, l, ivk, RA.ICOD(u, n), ten, st.EXCLUSION_FLAG, stl,
                  RA.GAM(u, n), mag_obs, sig_mag, Aux_Value(1, u), Aux_Value(2, u));
      else
        rt::write(Listing_Unit, "(4i4,i6,10f12.4,a,2f14.5)", h, k, l, ivk, RA.ICOD(u, n), ten, st.EXCLUSION_FLAG, stl,
                  RA.GAM(u, n));
      if (flip_file)
        rt::write(Flipping_File_Unit, "(3i4,i6,10f12.4,a,4f14.5)", h, k, l, RA.ICOD(u, n), ten, st.EXCLUSION_FLAG, stl,
                  RA.GAM(u, n), mag_obs, sig_mag);
      if (bad_unit != 0 && std::fabs(dif) > 0.6f * st.Max_Dif_Sigma)
        rt::write(bad_unit, "(4i4,i6,2f13.4,f14.4)", h, k, l, ivk, RA.ICOD(u, n), gobs, gcal, dif);
    } else if (mode == 1) {
      const List_Line::Kind kind = powder      ? List_Line::Kind::Closing_Powder
                                   : ipow == 1 ? List_Line::Kind::Closing_Twinned
                                               : List_Line::Kind::Single;
      List_Line l = line_of(kind, u, index, H);
      l.gobs = gobs, l.gcal = gcal, l.gmag = gmag, l.half = half, l.group_calc = group_calc, l.r = r;
      list_line(l);
      if (kind == List_Line::Kind::Single) {
        if (bad_unit != 0 && std::fabs(r) > 0.6f * st.Max_Dif_Sigma)
          rt::write(bad_unit, fmt_bad, index, RA.ICOD(u, n), gobs, gcal, r);
      }
    }
    group_calc = 0.0f;
  }
  if (keep_lines) {
    kept_guard.reset();
    Write_List_Lines(layout, kept_lines);
  }
  if (plot && n == s.Pattern_To_Plot) {
    PATTERN_SETTINGS.NPTS(n) = np;
    EMPTY_HOOK_1(hook_arg);
  }
  if (bad_unit != 0) rt::close(bad_unit);
  if (mode == 1) {
    if (s.Fou(n) != 0 && f == RUN_ARRAYS.Nph) Finish_Fourier_Output(n);
    plot_file.Close();
    if ((std::abs(PS().Jbt(f)) == 1 || std::abs(PS().Jbt(f)) == 5) && PS().MAG_MERGE(f)) {
      int32_t merged = 0;
      MERGE_REFLECTIONS_K(n, f, merged);
    }
  }

  // R-factors; denominators the reader's sums of observed reflections
  PS().SumF2w(f, n) = sum.wg2;
  PS().SumF2w_Fund(f, n) = sum.wg2_f;
  PS().SumF2w_Sat(f, n) = sum.wg2_s;
  st.RF2 = Ratio100(sum.rf2, PS().SumF2(f, n));
  PS().RF2_Intens(f, n) = st.RF2;
  // the observations without weight are no observations of the fit
  const int32_t dof =
      PS().Nobserv(f, n) - sum.weightless - st.Refined_Params[static_cast<size_t>(std::clamp(f, 1, 16) - 1)];
  st.Chi2 = sum.wd2 / static_cast<float>(std::max(dof, 1));
  PS().Chi2_Intens(f, n) = st.Chi2;
  st.RF = Ratio100(sum.rf, PS().SumF(f, n));
  st.RF2w = sum.wg2 > 0.0f ? 100.0f * std::sqrt(sum.wd2 / sum.wg2) : 0.0f;
  st.N_eff = sum.n_eff;
  const float rflip = 100.0f * sum.rf2 / std::max(1.0f, PS().SUM_FLIP(f, n));
  const float rflipw = 100.0f * std::sqrt(sum.wd2 / std::max(1.0f, PS().SUM_W_FLIP2(f, n)));
  std::array<float, 3> fund{}, sat{};
  if (PS().Nvk(f) != 0) {
    if (PS().SumF_Fund(f, n) > 1.0f)
      fund = {Ratio100(sum.rf2_f, PS().SumF2_Fund(f, n)), Ratio100(sum.rf_f, PS().SumF_Fund(f, n)),
              sum.wg2_f > 0.0f ? 100.0f * std::sqrt(sum.wd2_f / sum.wg2_f) : 0.0f};
    if (PS().SumF_Sat(f, n) > 1.0f)
      sat = {Ratio100(sum.rf2_s, PS().SumF2_Sat(f, n)), Ratio100(sum.rf_s, PS().SumF_Sat(f, n)),
             sum.wg2_s > 0.0f ? 100.0f * std::sqrt(sum.wd2_s / sum.wg2_s) : 0.0f};
  }

  // Nuclear and magnetic factors of a separated phase; one whose denominator
  // is 1 or less is neither stored nor printed.
  struct Split_Factor {
    const char* text;
    float value;
    bool shown;
  };
  std::array<Split_Factor, 4> split{{{" =>    RF2-Nuclear  : ", Ratio100(sum.rf2_n, sum.g_n), separated && sum.g_n > 1.0f},
                                     {" =>    RF -Nuclear  : ", Ratio100(sum.rf_n, sum.sg_n), separated && sum.sg_n > 1.0f},
                                     {" =>    RF2-magnetic : ", Ratio100(sum.rf2_m, sum.g_m), separated && sum.g_m > 1.0f},
                                     {" =>    RF -magnetic : ", Ratio100(sum.rf_m, sum.sg_m), separated && sum.sg_m > 1.0f}}};
  if (split[1].shown) PP().R_NUCLEAR(f, n) = split[1].value;
  if (split[3].shown) PP().R_MAGNETIC(f, n) = PP().R_PURE_MAGNETIC(f, n) = split[3].value;
  const bool split_report = !flip_list && !powder;
  const auto write_split = [&](int unit, size_t k) {
    if (split[k].shown) rt::write(unit, "(A,G10.3)", std::string(split[k].text), split[k].value);
  };

  // the report
  if (flip_list && mode == 0) {
    WRITE_MESSAGE_VALUES(" => Phase:", f, 0.0f, 1);
    WRITE_MESSAGE_VALUES(" =>    R(Flip)   -factor : ", 0, rflip, 2);
    WRITE_MESSAGE_VALUES(" =>    R(Flip)W  -factor : ", 0, rflipw, 2);
    WRITE_MESSAGE_VALUES(" =>    R(1-Flip) -factor : ", 0, st.RF2, 2);
    WRITE_MESSAGE_VALUES(" =>    R(1-Flip)W-factor : ", 0, st.RF2w, 2);
    WRITE_MESSAGE_VALUES(" =>    Chi2(I+/I-)       : ", 0, st.Chi2, 2);
    WRITE_MESSAGE_VALUES(" =>    N_eff Reflections : ", st.N_eff, PP().RMub(f, n), 3, "* sigma < Int");
    Write_Flipping_Block(Listing_Unit, n, f, rflip, rflipw);
  } else if (flip_list && mode == 1) {
    Write_Banner(Listing_Unit, n);
    Write_Banner(Summary_Unit, n);
    Write_Flipping_Block(Summary_Unit, n, f, rflip, rflipw);
    Write_Flipping_Block(Listing_Unit, n, f, rflip, rflipw);
    if (extracted) {
      // no extracted amplitude at all leaves nothing to compare: 0
      const float r_mag = mag_obs_sum > 0.0 ? static_cast<float>(100.0 * mag_dif_sum / mag_obs_sum) : 0.0f;
      for (int unit : {Summary_Unit, Listing_Unit})
        rt::write(unit, "(A,G11.4)",
                  std::string(" =>    R_Mag-factor      = 100 x      Sum(||Fmag(obs)|-|Fmag(cal)||)/Sum(|Fmag(obs)|)    ="), r_mag);
      WRITE_MESSAGE_VALUES(" =>    R_Mag-factor(%)   : ", 0, r_mag, 2);
    }
  } else if (mode == 0) {
    WRITE_MESSAGE_VALUES(" => Phase:", f, 0.0f, 1);
    WRITE_MESSAGE_VALUES(" =>    RF2 -factor : ", 0, st.RF2, 2);
    WRITE_MESSAGE_VALUES(" =>    RF2w-factor : ", 0, st.RF2w, 2);
    if (!powder) WRITE_MESSAGE_VALUES(" =>    RF  -factor : ", 0, st.RF, 2);
    WRITE_MESSAGE_VALUES(" =>    Chi2(Intens): ", 0, st.Chi2, 2);
    WRITE_MESSAGE_VALUES(" =>  N_eff Reflect.: ", st.N_eff, PP().RMub(f, n), 3, "* sigma < Int");
    if (!powder && PS().Nvk(f) != 0) {
      WRITE_MESSAGE_VALUES(" =>    RF2-satellites : ", 0, sat[0], 2);
      WRITE_MESSAGE_VALUES(" =>    RF -satellites : ", 0, sat[1], 2);
    }
    if (split_report)
      for (const Split_Factor& x : split)
        if (x.shown) WRITE_MESSAGE_VALUES(x.text, 0, x.value, 2);
    Write_Phase_Block(Listing_Unit, n, f, powder);
  } else if (mode == 1) {
    Write_Banner(Listing_Unit, n);
    Write_Banner(Summary_Unit, n);
    Write_Phase_Block(Summary_Unit, n, f, powder);
    Write_Phase_Block(Listing_Unit, n, f, powder);
    if (!powder && PS().Nvk(f) != 0) {
      Write_Split_Lines(Summary_Unit, fund, "fundamental");
      Write_Split_Lines(Listing_Unit, fund, "fundamental");
      Write_Split_Lines(Summary_Unit, sat, "satellite  ");
      Write_Split_Lines(Listing_Unit, sat, "satellite  ");
    }
    if (split_report) {
      // nuclear lines each on the listing then the summary; magnetic ones as a pair
      for (size_t k : {0u, 1u}) {
        write_split(Listing_Unit, k);
        write_split(Summary_Unit, k);
      }
      for (int unit : {Listing_Unit, Summary_Unit}) {
        write_split(unit, 2);
        write_split(unit, 3);
      }
    }
  }
  if (mode == 1) Write_Negative_Exclusions(n, f, sum.negative_unused);
  if (mode == 1) Write_Weightless_Exclusions(sum.weightless);
  // the simulated intensities (stored as observations above) as a data set
  if (s.Cry == 4) WRITE_INT_FILE(f, n);
}

}  // namespace brovenix
