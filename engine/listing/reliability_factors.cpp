// The reliability factors of a powder pattern: the sums over its profile
// points, R-factors, Durbin-Watson statistic, Poisson deviance, expected
// values and goodness of fit (sets A and B), the serial-correlation factor
// of the standard deviations, and their lines in the listing, the message
// unit, the summary and the run record. Sums in single precision, point order
// (within chunks of points on large patterns).
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <omp.h>

#include "crystlib/math/zorl_math_general.h"
#include "engine/listing/listing_writer.h"
#include "engine/listing/pattern_statistics.h"
#include "engine/profiles/background_point.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

constexpr int32_t Rpa_Unit = 2;
constexpr int32_t Converged_End_Code = 123;
// Points per chunk of the point sums: small enough that the chunks of a
// large pattern keep every thread busy (a 100,001-point pattern in chunks of
// 8,192 left 19 of 32 threads without one), large enough that a chunk's work
// outweighs its share of the parallel loop.
constexpr int32_t Score_Chunk_Points = 1024;

// a / b, or 0 when the quotient is not a finite number (zero denominator).
float quotient(float a, float b) {
  const float q = a / b;
  return std::isfinite(q) ? q : 0.0f;
}
float root(float x) { return x > 0.0f && std::isfinite(x) ? std::sqrt(x) : 0.0f; }

// Point-index limits of the pattern's excluded regions.
std::vector<std::pair<int32_t, int32_t>> excluded_ranges(int32_t n) {
  const auto& S = PATTERN_SETTINGS;
  const int32_t npts = S.NPTS(n);
  auto index = [&](float limit) -> int32_t {
    if (S.CONSTANT_STEP(n) == 1) {
      const float v = (limit - S.Thmin(n)) / S.Step(n) + 1.5f;
      return std::isfinite(v) ? static_cast<int32_t>(std::clamp(v, -2.0e9f, 2.0e9f)) : 0;
    }
    if (npts < 1) return 0;
    return zorl::Locate_In_Table(zorl::Vector_View<const float>(&POINT_ARRAYS.TXV(1, n), npts), npts, limit);
  };
  std::vector<std::pair<int32_t, int32_t>> ranges;
  for (int32_t r = 1; r <= std::min(S.Nex(n), 30); ++r) ranges.emplace_back(index(S.LowT(r, n)), index(S.HighT(r, n)));
  return ranges;
}

bool in_ranges(const std::vector<std::pair<int32_t, int32_t>>& ranges, int32_t i) {
  for (const auto& [lo, hi] : ranges)
    if (lo <= i && i <= hi) return true;
  return false;
}

bool has_bragg_contributions(int32_t i, int32_t n) {
  const int64_t kr = POINT_ARRAYS.KR(i, n);
  return kr != 0 && kr != RUN_ARRAYS.MaxREFLX;
}

// The nine point sums plus the Durbin-Watson numerator and the deviance sum.
struct Sums {
  float deviance = 0, inverse_yc = 0, residual = 0, ydif = 0, yobs = 0, wyobs2 = 0, ycal = 0, ynet = 0, wynet2 = 0,
        dw = 0;
  // A point's own terms (dw left zero).
  static Sums of_point(float dev, float y, float yc, float b, float var) {
    Sums t;
    t.deviance = dev;
    t.inverse_yc = 1.0f / yc;
    t.residual = (y - yc) * (y - yc) / var;
    t.ydif = std::fabs(y - yc);
    t.yobs = y;
    t.wyobs2 = y * y / var;
    t.ycal = yc;
    t.ynet = y - b;
    t.wynet2 = (y - b) * (y - b) / var;
    return t;
  }
  void plus(const Sums& o) {
    deviance += o.deviance;
    inverse_yc += o.inverse_yc;
    residual += o.residual;
    ydif += o.ydif;
    yobs += o.yobs;
    wyobs2 += o.wyobs2;
    ycal += o.ycal;
    ynet += o.ynet;
    wynet2 += o.wynet2;
    dw += o.dw;
  }
  Sums minus(const Sums& o) const {
    return {deviance - o.deviance, inverse_yc - o.inverse_yc, residual - o.residual, ydif - o.ydif,
            yobs - o.yobs,         wyobs2 - o.wyobs2,         ycal - o.ycal,         ynet - o.ynet,
            wynet2 - o.wynet2,     dw - o.dw};
  }
};

void store(Reliability_Set& r, const Sums& s) {
  r.SumYdif = s.ydif;
  r.Residual = s.residual;
  r.SumYcal = s.ycal;
  r.SumYobs = s.yobs;
  r.SumwYobsSQ = s.wyobs2;
  r.SumYnet = s.ynet;
  r.SumwYnetSQ = s.wynet2;
  r.Deviance = 2.0f * s.deviance;
  r.Deviance_Correction = quotient(s.inverse_yc, 6.0f);
  r.DW_Stat = quotient(s.dw, s.residual);
  r.cRp = quotient(100.0f * s.ydif, s.ynet);
  r.Rp = quotient(100.0f * s.ydif, s.yobs);
  r.Rwp = 100.0f * root(quotient(s.residual, s.wyobs2));
  r.cRwp = 100.0f * root(quotient(s.residual, s.wynet2));
}

// Serial-correlation factor over the used points (i >= 2, Bragg, not excluded).
float serial_correlation(int32_t n, const std::vector<std::pair<int32_t, int32_t>>& ranges, float residual_b) {
  float s = 0, k = 0, r_prev = 0, v_prev = 1;
  bool open = false;
  for (int32_t i = 2; i <= PATTERN_SETTINGS.NPTS(n); ++i) {
    if (!has_bragg_contributions(i, n) || in_ranges(ranges, i)) continue;
    const float r = POINT_ARRAYS.Y(i, n) - (BKG_AT_POINT(i, n) + POINT_ARRAYS.YC(i, n));
    const float v = POINT_ARRAYS.VAR(i, n);
    if (r_prev * r > 0.0f) {
      if (!open) {
        s += k * k;
        k = 0;
        open = true;
      }
      const float c = r_prev * r_prev / v_prev;
      float a = std::sqrt(6.2831855f * (r * r / v + c));
      a = a / (2.0f + a);
      k += std::sqrt(c) * a;
      s += c * (1.0f - a * a);
    } else {
      s += k * k;
      open = false;
      k = std::fabs(r_prev) / std::sqrt(v_prev);
    }
    r_prev = r;
    v_prev = v;
  }
  return root(quotient(s + k * k, residual_b));
}

}  // namespace

bool Point_Excluded(int32_t i, int32_t n) { return in_ranges(excluded_ranges(n), i); }

void SCOR_FACTOR(int32_t n, int32_t cycle, int32_t end_code, const std::function<void()>& beside) {
  auto& st = PATTERN_STATISTICS;
  const auto ranges = excluded_ranges(n);
  const int32_t npts = PATTERN_SETTINGS.NPTS(n);
  // The points go in fixed chunks, each worked out and summed in point
  // order on its own and the chunk sums added in chunk order: the sums do
  // not depend on the number of threads, and a pattern of one chunk is
  // summed as one run. Each chunk reads the points alone (no store of
  // per-point terms between two passes, which costs more memory traffic
  // than the terms cost to compute).
  const int32_t chunks = std::max((npts + Score_Chunk_Points - 1) / Score_Chunk_Points, 1);
  std::vector<std::pair<Sums, Sums>> part(static_cast<size_t>(chunks));
  const Load_Following_Team team;
  const int32_t threads = std::min(chunks, omp_get_max_threads());
  // The scaled difference of a used point, the term of the Durbin-Watson sum.
  auto scaled_difference = [n](int32_t i, float y, float yc) { return (y - yc) / std::sqrt(POINT_ARRAYS.VAR(i, n)); };
  // Teams stay whole once parallel: a smaller team makes the runtime end
  // the threads left over and start them again at the next loop. The
  // chunks go to the threads as they come free, the one that runs `beside`
  // joining when it is done.
#pragma omp parallel if (threads > 1)
  {
#pragma omp single nowait
    if (beside) beside();
#pragma omp for schedule(dynamic)
    for (int32_t c = 0; c < chunks; ++c) {
      const int32_t from = c * Score_Chunk_Points + 1, to = std::min(from + Score_Chunk_Points - 1, npts);
      // The Durbin-Watson term links a point to the used point before it,
      // which may lie in an earlier chunk.
      int32_t before = from - 1;
      while (before >= 1 && in_ranges(ranges, before)) --before;
      bool first = before < 1;
      float d_prev = 0.0f;
      if (!first) {
        const float y = POINT_ARRAYS.Y(before, n);
        d_prev = scaled_difference(before, y, BKG_AT_POINT(before, n) + POINT_ARRAYS.YC(before, n));
      }
      // The chunk's sums are the loop's own (kept in registers), stored at its end.
      Sums all, complement;
      for (int32_t i = from; i <= to; ++i) {
        if (in_ranges(ranges, i)) continue;
        const float y = POINT_ARRAYS.Y(i, n);
        const float b = BKG_AT_POINT(i, n);
        const float yc = b + POINT_ARRAYS.YC(i, n);
        const float var = POINT_ARRAYS.VAR(i, n);
        const float d = scaled_difference(i, y, yc);
        const float dev =
            std::fabs(yc) <= 1.0e-10f || std::fabs(y) <= 1.0e-10f ? 0.0f : y * std::log(std::fabs(y / yc)) - (y - yc);
        Sums u = Sums::of_point(dev, y, yc, b, var);
        u.dw = first ? 0.0f : (d - d_prev) * (d - d_prev);
        first = false;
        d_prev = d;
        all.plus(u);
        if (!has_bragg_contributions(i, n)) complement.plus(u);
      }
      part[static_cast<size_t>(c)] = {all, complement};
    }
  }
  Sums all = part[0].first, complement = part[0].second;
  for (size_t c = 1; c < part.size(); ++c) {
    all.plus(part[c].first);
    complement.plus(part[c].second);
  }
  store(st.A(n), all);
  store(st.B(n), all.minus(complement));

  if (cycle == PATTERN_SETTINGS.NCY || end_code == Converged_End_Code) {
    st.Scor(n) = serial_correlation(n, ranges, st.B(n).Residual);
    rt::write(Summary_Unit, "(A,F7.4)", " => Scor:", st.Scor(n));
    rt::write(Listing_Unit, "(/,/,A,F7.4)", "   Standard deviations have to be multiplied by:", st.Scor(n));
    rt::write(Listing_Unit, "(A)", "   (correlated residuals) See references:");
    rt::write(Listing_Unit, "(A)", "   J.-F. Berar & P. Lelann, J. Appl. Cryst. 24, 1-5 (1991)");
    rt::write(Listing_Unit, "(A,/)", "   J.-F. Berar, Proc. Accuracy in Powder Diffraction II, NIST Sp.Pub. 846, 63 (1992)");
  }
}

void GOF_STATISTICS(int32_t n) {
  auto& st = PATTERN_STATISTICS;
  const int32_t p = RUN_ARRAYS.NPATT > 0 ? RUN_ARRAYS.N_Refined / RUN_ARRAYS.NPATT : 0;
  auto fill = [&](Reliability_Set& r, int32_t m) {
    const float f = static_cast<float>(std::abs(m - p));
    r.Freedom = f;
    r.Rexp = 100.0f * root(quotient(f, r.SumwYobsSQ));
    const float ratio = quotient(r.Rwp, r.Rexp);
    r.Chi2 = ratio * ratio;
    r.Dev_Star = quotient(r.Deviance, r.Deviance_Correction + f);
    r.DW_exp = 2.0f * (quotient(static_cast<float>(m - 1), f) - 3.0902f / std::sqrt(static_cast<float>(m + 2)));
    if (!std::isfinite(r.DW_exp)) r.DW_exp = 0.0f;
    r.N_Sigma = (r.Chi2 - 1.0f) * std::sqrt(f / 2.0f);
  };
  fill(st.A(n), st.N(n));
  fill(st.B(n), st.N_B(n));
  st.Chi2(n) = st.A(n).Chi2;
}

void WRITE_RFACTORS(int32_t n, bool print, bool last, int32_t cycle,
                    const rt::FixedArray<std::string, rt::Dim<1, 80>>& labels) {
  auto& st = PATTERN_STATISTICS;
  auto& S = PATTERN_SETTINGS;
  const int32_t p = RUN_ARRAYS.NPATT > 0 ? RUN_ARRAYS.N_Refined / RUN_ARRAYS.NPATT : 0;
  const std::string label = rt::fit(labels(n), 4);
  const int L = Listing_Unit, Sm = Summary_Unit;
  for (int set = 0; set < 2; ++set) {
    Reliability_Set& r = set == 0 ? st.A(n) : st.B(n);
    const int32_t m = set == 0 ? st.N(n) : st.N_B(n);
    r.cRexp = 100.0f * root(quotient(r.Freedom, r.SumwYnetSQ));
    const float cratio = quotient(r.cRwp, r.cRexp);
    const float cchi2 = cratio * cratio;
    const float gof = root(quotient(r.Residual, static_cast<float>(m)));
    const int32_t n_p = m - p;
    const std::string title = set == 0 ? " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:"
                                       : " ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:";
    const std::string rline = rt::write_string("(A,2G10.3,A,G10.3,A,F8.4,A,I3)", " => R-Factors: ", r.Rp, r.Rwp,
                                               " Chi2:", r.Chi2, " DW-Stat.:", r.DW_Stat, "   Patt#:", n);
    const std::string eline = rt::write_string("(A,G10.3,A,F8.4)", " => Expected :          ", r.Rexp,
                                               std::string(26, ' '), r.DW_exp);
    if (print) {
      rt::write(L, "(/,A,I3,/)", title, n);
      rt::write(L, "(A)", rline);
      rt::write(L, "(A)", eline);
      rt::write(L, "(A,G10.3,A,G11.4)", " => Deviance :", r.Deviance, "     Dev*: ", r.Dev_Star);
      rt::write(L, "(A,G9.2,A)", " => GoF-index:", gof, "     Sqrt(Residual/N)");
    }
    if (set == 0) {
      WRITE_MESSAGE(rt::trim(rt::fit(rline, 132)));
      WRITE_MESSAGE(rt::trim(rt::fit(eline, 132)));
    }
    if (last) {
      rt::write(Sm, "(/,A,I3,/)", title, n);
      if (set == 0) rt::write(Sm, "(A,I3,A,I3)", "  => Cycle:", cycle, " => MaxCycle:", S.NCY);
    }
    if (print) rt::write(L, "(A,I5)", " => N-P+C: ", n_p);
    if (last) rt::write(Sm, "(A,I5)", " => N-P+C: ", n_p);
    if (print) {
      rt::write(L, "(/,A)", " =>    SumYdif       SumYobs      SumYcal      SumwYobsSQ     Residual    Condition");
      rt::write(L, "(1X,6G14.4,/)", r.SumYdif, r.SumYobs, r.SumYcal, r.SumwYobsSQ, r.Residual, st.Condition);
      rt::write(L, "(/,A,3G10.3,G11.4)", " => Conventional Rietveld Rp,Rwp,Re and Chi2: ", r.cRp, r.cRwp, r.cRexp, cchi2);
      rt::write(L, "(A)", " => (Values obtained using Ynet, but true sigma(y))");
      rt::write(L, "(A,2G14.4,/)", " =>  SumYnet, Sum(w Ynet**2): ", r.SumYnet, r.SumwYnetSQ);
    }
    if (set == 0) {
      WRITE_MESSAGE_VALUES(" Conventional Rietveld R-factors for Pattern:", n, 0.0f, 1);
      const std::string c = rt::write_string("(A,G10.3,A,G10.3,A,F8.2,A,G10.3)", " => Rp:", r.cRp, " Rwp:", r.cRwp,
                                             " Rexp:", r.cRexp, "                        Chi2:", cchi2);
      WRITE_MESSAGE(rt::trim(rt::fit(c, 132)));
    }
    if (last) {
      const char* pair = "(A,G10.3,A,G10.3,A,F8.2,A,G10.3,A,A,A)";
      rt::write(Sm, "(A,I3)", " =>  R-factors (not corrected for background) for Pattern:", n);
      rt::write(Sm, pair, " => Rp:", r.Rp, " Rwp:", r.Rwp, " Rexp:", r.Rexp, " Chi2:", r.Chi2, "  ", label,
                " refinement");
      rt::write(Sm, "(A,I3)", " => Conventional Rietveld R-factors for Pattern:", n);
      rt::write(Sm, "(A,G10.3,A,G10.3,A,F8.2,A,G10.3)", " => Rp:", r.cRp, " Rwp:", r.cRwp, " Rexp:", r.cRexp,
                " Chi2:", cchi2);
      rt::write(Sm, "(A,G10.3,A,G11.4)", " => Deviance: ", r.Deviance, "     Dev*  : ", r.Dev_Star);
      rt::write(Sm, "(A,F9.4,A,F10.4)", " => DW-Stat.: ", r.DW_Stat, "     DW-exp: ", r.DW_exp);
      if (S.Rpa > 0 && rt::is_open(Rpa_Unit)) {
        rt::write(Rpa_Unit, "(A,4G11.4)", set == 0 ? "RFAR " : "RFBR ", r.Rp, r.Rwp, r.Rexp, r.Chi2);
        rt::write(Rpa_Unit, "(A,4G11.4,I8)", set == 0 ? "RFAC " : "RFBC ", r.cRp, r.cRwp, r.cRexp, cchi2, n_p);
        rt::write(Rpa_Unit, "(A,4G11.4)", set == 0 ? "DEVA " : "DEVB ", r.Deviance, r.Dev_Star, r.DW_Stat, r.DW_exp);
      }
      rt::write(L, "(A,F12.3)", " => N-sigma of the GoF:", r.N_Sigma);
      rt::write(Sm, "(A,F12.3)", " => N-sigma of the GoF:", r.N_Sigma);
    }
    if (set == 0) {
      S.RP_PATTERN(n) = r.Rp;
      S.RWP_PATTERN(n) = r.Rwp;
      S.REXP_PATTERN(n) = r.Rexp;
      S.CHI2_PATTERN(n) = r.Chi2;
      S.CRP_PATTERN(n) = r.cRp;
      S.CRWP_PATTERN(n) = r.cRwp;
      S.CREXP_PATTERN(n) = r.cRexp;
    }
  }
}

}  // namespace brovenix
