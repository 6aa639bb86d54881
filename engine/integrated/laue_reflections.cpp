// WRITE_SX_REFLECTIONS (see laue_reflections.h).
#include "engine/integrated/laue_reflections.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "engine/input/laue_data.h"
#include "engine/input/reflection_generation.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/integrated/integrated_reflection_files.h"
#include "engine/integrated/integrated_statistics.h"
#include "engine/integrated/reflection_merging.h"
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
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }
PHASE_SETTINGS_Type& PS() { return PHASE_SETTINGS; }
auto& RA = REFLECTION_ARRAYS;

// X keeps this value when a closing reflection is excluded or has no weight. Being positive, it
// lets Delta/sigma still be computed, and since delta stays 0 there the result is 0.
constexpr float Unused_Variance = 1.0e20f;
constexpr int Bad_Reflection_Unit = 77;

// Filled by the final pass only. The plain totals take fundamentals and satellites together, and
// the _f and _s members split the same terms by ivk. rf sums differences of square roots of
// intensities, rf2 differences of intensities, and w the weighted squared differences.
struct Sums {
  double rf = 0, rf2 = 0, w = 0;        // all observed closing reflections
  double rf_f = 0, rf2_f = 0, w_f = 0;  // fundamentals (ivk 0)
  double rf_s = 0, rf2_s = 0, w_s = 0;  // satellites
  double wg = 0, wg_f = 0, wg_s = 0;    // sum q Iobs^2 / X
  int32_t weightless = 0;               // observations whose variance is not positive
};

// A zero observed sum gives 0 instead of a division by zero; 5 over 200 gives 2.5.
float Percent(double a, float b) { return b != 0.0f ? static_cast<float>(100.0 * a / b) : 0.0f; }
// The root is taken because both arguments are sums of squares: 14.44 over 400 gives 19. A
// denominator that is not positive gives 0.
float Weighted_Percent(double a, double b) { return b > 0.0 ? static_cast<float>(100.0 * std::sqrt(a / b)) : 0.0f; }

void Write_Banner(int unit, int32_t n) {
  rt::write(unit, "(A)", std::string(""));
  rt::write(unit, "(A)", std::string("     -----------------------------------------------------"));
  rt::write(unit, "(A,I3)", "     R-Factors and Chi2 for Integrated Intensity Pattern #", n);
  rt::write(unit, "(A)", std::string("     -----------------------------------------------------"));
}

// Lists the correction factors in wavelength order without moving the list itself. The sort
// returns positions counted from 1, hence the i - 1 on access. An empty list skips the sort and
// leaves a file with just the heading.
void Write_Correction_File() {
  const int unit = rt::free_unit(100, 499);
  rt::open(unit, {.file = Laue_Correction_File, .status = rt::Status::Replace, .action = rt::Action::Write});
  const auto& list = LAUE_DATA.Corrections;
  const auto count = static_cast<int32_t>(list.size());
  std::vector<float> lambda(list.size());
  for (size_t i = 0; i < list.size(); ++i) lambda[i] = list[i].lambda;
  std::vector<int32_t> order(list.size());
  if (count > 0) zorl::SORT(lambda, count, order);
  rt::write(unit, "(A)", std::string("   h   k   l      Lambda        Flux   Absorption   Efficiency   Extinction"));
  for (int32_t i : order) {
    const auto& e = list[static_cast<size_t>(i - 1)];
    rt::write(unit, "(3I4,5F12.5)", e.hkl[0], e.hkl[1], e.hkl[2], e.lambda, e.flux, e.absorption, e.efficiency,
              e.extinction);
  }
  rt::close(unit);
}

}  // namespace

// Mode 1 opens the outputs and walks the slots twice, mode 2 walks them once and writes no
// reflection lines. Both then store the weighted sums, RF2 and chi-square in the phase settings
// before the early return, so the values a cycle needs do not depend on the listing.
void WRITE_SX_REFLECTIONS(int32_t n, int32_t f, int32_t mode, int32_t hook_arg) {
  const auto& s = PATTERN_SETTINGS;
  const Integrated_Block b = Integrated_Block_Of(n, f);
  const int32_t ipow = PS().ipow(f, n);
  const bool plot = s.Ls2(n) == 4 && s.Ipr(n) >= 0;
  const bool write = mode == 1;
  int bad_unit = 0;
  Plot_Reflection_File plot_file;
  // Stricter than the test that starts the Fourier output below: group lines also need a nonzero
  // Cry and an itypd other than 2.
  const bool fourier = write && s.Fou(n) != 0 && s.Cry != 0 && PS().itypd(f, n) != 2;
  if (write && s.Prf(n) != 0) plot_file.Open(n, f);
  if (write && s.Fou(n) != 0) Start_Fourier_Output(n, f);
  std::vector<Fourier_Member> members;
  if (write) {
    rt::write(Listing_Unit, "(A)", std::string(" => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2"));
    rt::write(Listing_Unit, "(2A)", std::string("   h   k   l ivk   cod      Iobs         Ical       Ical(mag)"),
              std::string("     Dif/sig  Flux.Ext.Abs.Eff    Sinthet/lamb     Lambda "));
    // When Cry is 4 the unit stays 0, and the later tests on bad_unit then skip both the writing
    // and the closing.
    if (s.Cry != 4) {
      const std::string code = rt::trim(JOB_NAMES.CODFIL);
      bad_unit = Bad_Reflection_Unit;
      rt::open(bad_unit, {.file = code + "_bad_refl.hkl", .status = rt::Status::Replace, .action = rt::Action::Write});
      rt::write(bad_unit, "(A)", std::string("  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)"));
      rt::write(bad_unit, "(A)", std::string("  ------------------------------------------------------------"));
      rt::write(bad_unit, "(A)", "  => PCR-file:" + code + ".pcr");
      rt::write(bad_unit, "(A)", std::string("  => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2"));
      rt::write(bad_unit, "(A)", std::string("   h   k   l ivk   cod       Iobs          Ical       Dif/sig   "));
    }
  }

  // One walk over the phase's slots; the first of mode 1 only finds the
  // largest |Delta/sigma| that chooses the bad reflections.
  float max_dsig = 0.0f;
  Sums sum;
  int32_t points = 0;
  auto& pts = POINT_ARRAYS;
  // With domains the calculation adds to each included observation the
  // lambda/2 harmonic of its phase's fraction, kept below all blocks in the
  // order it counts them, each phase's below those of the phases before it.
  const bool harmonics = RUN_ARRAYS.Domains_Present;
  // Harmonic slots are counted downwards from here. With below = 1000 and before = 3, the first
  // observation that takes a harmonic reads slot 996.
  const int32_t below = RUN_ARRAYS.MaxREFLX - Integrated_Reflections_Before(n, RUN_ARRAYS.Nph);
  const int32_t before = harmonics ? Harmonics_Before(n, f) : 0;
  // Slots run from last to first. Contributions build up in group and members until a slot closes
  // the overlapping group, which is then compared with its observed intensity. Anything that
  // accumulates across the walk or overwrites stored data must stay behind final_pass, or mode 1
  // would apply it twice.
  const auto walk = [&](bool final_pass) {
    double group = 0.0;
    // Restarted in each pass, so both passes pair an observation with the same harmonic slot.
    int32_t m = before;
    for (int32_t u = b.last; u >= b.first; --u) {
      int32_t h = 0, k = 0, l = 0, code = 0, phase = 0;
      Unpack_Irefs(RA.IREFS(u, n), h, k, l, code, phase);
      const int32_t ivk = RA.IHKL(u, n), c = RA.ICOD(u, n);
      float ical = 0.0f, imag = 0.0f;
      std::string flag = " Excl";
      // the observation's own phase gives its scale (Multiphase patterns)
      const int32_t owner = Laue_Observation_Phase(n, u, f);
      if (c != 0 && owner != 0) {
        const float scale = Observation_Multiplier(n, owner, std::abs(c));
        float half = 0.0f;
        if (harmonics && Takes_Harmonic(n, u, f)) {
          // The counter advances even when the slot falls below 1, which keeps the pairing of the
          // following observations unchanged.
          const int32_t v = below - ++m;
          if (v >= 1) half = PP().PHASE_PAR(owner, Lambda_Half_Slot, n) * RA.FF(v, n) * RA.CORR(v, n);
        }
        // The harmonic is added before scaling: scale 2, FF 10, CORR 0.5 and half 1 give 2 x (5 +
        // 1) = 12.
        ical = scale * (RA.FF(u, n) * RA.CORR(u, n) + half);
        imag = scale * RA.FMAG(u, n) * RA.CORR(u, n);
        flag = "     ";
        // With Cry 4 the calculated value replaces the stored observation. This has to come before
        // iobs is read below, so that the listing and sums see the new value.
        if (final_pass && s.Cry == 4) RA.FOBS(u, n) = ical;
      }
      group += ical;
      if (final_pass && c != 0 && owner != 0) members.push_back({u, Observation_Multiplier(n, owner, std::abs(c))});
      const float iobs = RA.FOBS(u, n), stl = RA.REFS(u, 4, n), lambda = RA.REFS(u, 5, n), sigma = RA.SIGM(u, n);
      // A member slot leaves group untouched and goes on to the next slot. Members of 30 and 20
      // followed by a closing slot of 50 are compared as 100 with the closing slot's observation.
      const Observation_Use use = Integrated_Observation_Use(n, f, iobs, sigma, c != 0 && owner != 0);
      if (use == Observation_Use::Member) {
        if (final_pass && write)
          rt::write(Listing_Unit, "(4I4,I6,13X,F13.4,F14.4,14X,F12.5,A,2F14.5,2X,A)", h, k, l, ivk, c, ical, imag,
                    RA.CORR(u, n), flag, stl, lambda,
                    RA.extraSXinfo.allocated() ? rt::trim(RA.extraSXinfo(u, n)) : std::string());
        continue;
      }
      float delta = 0.0f, X = Unused_Variance;
      double q = 1.0;
      flag = " Excl";
      const double v = use == Observation_Use::Used ? Integrated_Variance(n, f, iobs, group, sigma, stl, 0.04, q) : 0.0;
      // An observation whose variance is not positive has no weight: the
      // normal equations leave it out, and so do the statistics (counted).
      if (use == Observation_Use::Used && !(v > 0.0)) {
        // Puts q back to 1, as the variance call may have changed it. delta and X keep their
        // unused values, so the reflection is still listed, flagged as excluded and with
        // Delta/sigma 0.
        q = 1.0;
        if (final_pass) ++sum.weightless;
      } else if (use == Observation_Use::Used) {
        delta = static_cast<float>(iobs - group);
        X = static_cast<float>(v);
        flag = "     ";
        if (final_pass) {
          // The absolute value allows a negative calculated sum. For iobs 100, group 81, q 1 and X
          // 25: d1 = 1, d2 = 19, w = 361/25 = 14.44 and wg = 10000/25 = 400.
          const double d1 = std::fabs(std::sqrt(static_cast<double>(iobs)) - std::sqrt(std::fabs(group)));
          const double d2 = std::fabs(delta);
          const double w = q * delta * delta / X;
          const double wg = q * static_cast<double>(iobs) * iobs / X;
          sum.rf += d1, sum.rf2 += d2, sum.w += w, sum.wg += wg;
          if (ivk == 0) sum.rf_f += d1, sum.rf2_f += d2, sum.w_f += w, sum.wg_f += wg;
          else sum.rf_s += d1, sum.rf2_s += d2, sum.w_s += w, sum.wg_s += wg;
          // Points beyond the size of the plot arrays are dropped from the plot but have already
          // entered the sums.
          if (plot && points < pts.Y.size(1) && n <= pts.Y.size(2)) {
            ++points;
            pts.Y(points, n) = iobs;
            pts.YC(points, n) = static_cast<float>(group);
            pts.TXV(points, n) = stl;
          }
        }
      }
      // Signed, positive when the observation exceeds the calculation: delta 19 with q 1 and X 25
      // gives 3.8.
      const float dsig = X > 0.0f ? static_cast<float>(delta * std::sqrt(q / X)) : 0.0f;
      if (!final_pass) max_dsig = std::max(max_dsig, std::fabs(dsig));
      if (final_pass && write) {
        // This layout puts the closing reflection's own contribution on one line and the group's
        // observed and calculated totals on the next; the bad-reflection file gets no entries.
        if (ipow == 1) {
          rt::write(Listing_Unit, "(4I4,I6,13X,F13.4,F14.4,14X,F12.5,A,2F14.5)", h, k, l, ivk, c, ical, imag,
                    RA.CORR(u, n), flag, stl, lambda);
          rt::write(Listing_Unit, "(22X,2F13.4,14X,F14.4)", iobs, static_cast<float>(group), dsig);
        } else {
          rt::write(Listing_Unit, "(4I4,I6,2F13.4,2F14.4,F12.5,A,2F14.5)", h, k, l, ivk, c, iobs, ical, imag, dsig,
                    RA.CORR(u, n), flag, stl, lambda);
          // Relies on the maximum found by the first pass: with a maximum of 5 the limit is 3, so
          // 3.8 is listed. The ical written is the closing reflection's own share, not the group
          // total.
          if (bad_unit != 0 && std::fabs(dsig) > 0.60f * max_dsig)
            rt::write(bad_unit, "(4I4,I6,2F13.4,F14.4)", h, k, l, ivk, c, iobs, ical, dsig);
        }
        // The flag text doubles as the test for a used observation, so the five blanks must match
        // those assigned above.
        if (plot_file.is_open() && flag == "     ")
          plot_file.Add({h, k, l, ivk}, RA.extraSXinfo.allocated() ? RA.extraSXinfo(u, n) : std::string(), stl, iobs,
                        static_cast<float>(group), sigma, dsig);
        if (fourier) Write_Fourier_Group(n, f, members, u, iobs, static_cast<float>(group), flag);
      }
      // Cleared after excluded groups too, otherwise their contributions would leak into the next
      // group; the Fourier lines above must be written first.
      members.clear();
      group = 0.0;
    }
  };
  // Must precede the final pass, which compares against the maximum found here.
  if (write) walk(false);
  walk(true);
  if (plot && n == s.Pattern_To_Plot) {
    PATTERN_SETTINGS.NPTS(n) = points;
    EMPTY_HOOK_1(hook_arg);
  }
  if (bad_unit != 0) rt::close(bad_unit);
  if (write) {
    // The merge of the Fourier file belongs to crystal-data runs only.
    if (s.Fou(n) != 0 && f == RUN_ARRAYS.Nph && (s.Cry != 0 || s.Fou(n) != 5)) Finish_Fourier_Output(n);
    if (PS().MAG_MERGE(f) && (std::abs(PS().Jbt(f)) == 1 || std::abs(PS().Jbt(f)) == 5)) {
      int32_t merged = 0;
      MERGE_REFLECTIONS_K(n, f, merged);
    }
    plot_file.Close();
  }

  PS().SumF2w(f, n) = static_cast<float>(sum.wg);
  PS().SumF2w_Fund(f, n) = static_cast<float>(sum.wg_f);
  PS().SumF2w_Sat(f, n) = static_cast<float>(sum.wg_s);
  const float rf2 = Percent(sum.rf2, PS().SumF2(f, n));
  const float rf = Percent(sum.rf, PS().SumF(f, n));
  const float rf2w = Weighted_Percent(sum.w, sum.wg);
  // Without degrees of freedom the chi-square is the plain weighted sum.
  // the observations without weight are no observations of the fit
  const int32_t dof = PS().Nobserv(f, n) - sum.weightless -
                      INTEGRATED_STATISTICS.Refined_Params[static_cast<size_t>(std::clamp(f, 1, 16) - 1)];
  const float chi2 = static_cast<float>(sum.w / std::max(dof, 1));
  PS().RF2_Intens(f, n) = rf2;
  PS().Chi2_Intens(f, n) = chi2;
  if (!write) return;
  Write_Weightless_Exclusions(sum.weightless);

  // The order is RF2, RF, RF2w, as the printing below indexes it. A class whose observed sum is
  // not above 1 prints zeros.
  std::array<float, 3> fund{}, sat{};
  if (PS().Nvk(f) != 0) {
    if (PS().SumF_Fund(f, n) > 1.0f)
      fund = {Percent(sum.rf2_f, PS().SumF2_Fund(f, n)), Percent(sum.rf_f, PS().SumF_Fund(f, n)), Weighted_Percent(sum.w_f, sum.wg_f)};
    if (PS().SumF_Sat(f, n) > 1.0f)
      sat = {Percent(sum.rf2_s, PS().SumF2_Sat(f, n)), Percent(sum.rf_s, PS().SumF_Sat(f, n)), Weighted_Percent(sum.w_s, sum.wg_s)};
  }
  Write_Banner(Listing_Unit, n);
  Write_Banner(Summary_Unit, n);
  for (int unit : {Summary_Unit, Listing_Unit}) {
    rt::write(unit, "(A,I3)", " => Phase:", f);
    rt::write(unit, "(A,G10.3)", " =>    RF2 -factor : ", rf2);
    rt::write(unit, "(A,G10.3)", " =>    RF2w-factor : ", rf2w);
    if (std::abs(ipow) < 2) rt::write(unit, "(A,G10.3)", " =>    RF  -factor : ", rf);
    rt::write(unit, "(A,G10.3)", " =>    Chi2(Intens): ", chi2);
  }
  if (PS().Nvk(f) != 0 && std::abs(ipow) < 2) {
    for (int unit : {Summary_Unit, Listing_Unit}) {
      rt::write(unit, "(A,G10.3)", " =>    RF2 - fundamental reflections: ", fund[0]);
      rt::write(unit, "(A,G10.3)", " =>    RF  - fundamental reflections: ", fund[1]);
      rt::write(unit, "(A,G10.3)", " =>    RF2w- fundamental reflections: ", fund[2]);
    }
    for (int unit : {Summary_Unit, Listing_Unit}) {
      rt::write(unit, "(A,G10.3)", " =>    RF2 - satellite   reflections: ", sat[0]);
      rt::write(unit, "(A,G10.3)", " =>    RF  - satellite   reflections: ", sat[1]);
      rt::write(unit, "(A,G10.3)", " =>    RF2w- satellite   reflections: ", sat[2]);
    }
  }
  // The file is replaced at each call, so it holds the correction list as it stood at the last
  // one.
  Write_Correction_File();
}

}  // namespace brovenix
