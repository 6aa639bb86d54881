// The background calculation (tarvellobg.h).
#include "suite/tarvello/tarvellobg.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/q_numeri.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/combine.h"
#include "suite/tarvello/intensity.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/styles.h"
#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

namespace {
TBackground& B() { return Tarvello.Background; }
KeptSlotNumbers& K() { return Tarvello.Slots.Kept; }

std::string ThresholdText() { return FormatText("%5.3f", B().Threshold); }
std::string LimitText() { return FormatText("%g", B().Limit); }

// Closes the current result; the slot numbers above it move down.
void CloseResult() {
  const int r = K().BackgroundResult;
  K().BackgroundResult = -1;
  if (XrdSlotUsed(r)) TTarvelloForm::DeleteSeriesXrd(r);
}

// The background polynomial in Legendre polynomials of the abscissa mapped
// onto -1..1. Powers of the abscissa, even scaled, make normal equations
// whose columns are nearly dependent once there are more than a dozen
// coefficients (30 cycles and a curve far off the counts at 24); the
// Legendre columns stay nearly orthogonal over a scan's evenly spread
// points, and the polynomial they span is the same, so where the powers
// still work the curve does not change.
class BackgroundBasis {
public:
  BackgroundBasis(int nb, const std::vector<double>& u) : nb_(nb), n_(u.size()), p_(u.size() * static_cast<size_t>(nb)) {
    for (size_t i = 0; i < n_; ++i) {
      double* row = &p_[i * static_cast<size_t>(nb_)];
      row[0] = 1;
      if (nb_ > 1) row[1] = u[i];
      for (int k = 1; k + 1 < nb_; ++k) row[k + 1] = ((2 * k + 1) * u[i] * row[k] - k * row[k - 1]) / (k + 1);
    }
  }

  // The weighted least-squares coefficients. The normal equations are
  // solved scaled to a unit diagonal, so `det` is the determinant of the
  // columns' correlation matrix: 1 for independent columns, towards 0 as
  // they become dependent, whatever the counts and weights. False (and no
  // coefficients) when the equations are singular.
  bool Fit(const std::vector<double>& y, const std::vector<double>& w, std::vector<double>& coef,
           long double& det) const {
    auto aug = std::make_unique<TAugMatrix>();
    for (size_t i = 0; i < n_; ++i) {
      if (w[i] == 0) continue;
      const double* row = &p_[i * static_cast<size_t>(nb_)];
      for (int r = 0; r < nb_; ++r) {
        const double wr = w[i] * row[r];
        for (int s = 0; s <= r; ++s) (*aug)(r + 1, s + 1) += wr * row[s];
        (*aug)(r + 1, nb_ + 1) += wr * y[i];
      }
    }
    std::vector<double> scale(static_cast<size_t>(nb_));
    det = 0;
    for (int r = 0; r < nb_; ++r) {
      const double d = (*aug)(r + 1, r + 1);
      if (!(d > 0)) return false;
      scale[static_cast<size_t>(r)] = 1 / std::sqrt(d);
    }
    for (int r = 0; r < nb_; ++r) {
      for (int s = 0; s <= r; ++s) {
        const double v = (*aug)(r + 1, s + 1) * scale[static_cast<size_t>(r)] * scale[static_cast<size_t>(s)];
        (*aug)(r + 1, s + 1) = (*aug)(s + 1, r + 1) = v;
      }
      (*aug)(r + 1, nb_ + 1) *= scale[static_cast<size_t>(r)];
    }
    auto z = std::make_unique<TVector>();
    uint8_t flag = 0;
    SolveGauss(*aug, *z, nb_, det, flag);
    if (flag != 0) return false;
    coef.resize(static_cast<size_t>(nb_));
    for (int r = 0; r < nb_; ++r) coef[static_cast<size_t>(r)] = (*z)(r + 1) * scale[static_cast<size_t>(r)];
    return true;
  }

  void Values(const std::vector<double>& coef, std::vector<double>& b) const {
    for (size_t i = 0; i < n_; ++i) {
      const double* row = &p_[i * static_cast<size_t>(nb_)];
      double v = 0;
      for (int k = 0; k < nb_; ++k) v += coef[static_cast<size_t>(k)] * row[k];
      b[i] = v;
    }
  }

  // The same polynomial's coefficients of 1, u, u^2, ...
  std::vector<double> PowerCoefficients(const std::vector<double>& coef) const {
    std::vector<double> out(static_cast<size_t>(nb_), 0.0);
    std::vector<double> prev(static_cast<size_t>(nb_), 0.0), cur(static_cast<size_t>(nb_), 0.0);
    cur[0] = 1;  // P0
    for (int k = 0; k < nb_; ++k) {
      for (int m = 0; m <= k; ++m) out[static_cast<size_t>(m)] += coef[static_cast<size_t>(k)] * cur[static_cast<size_t>(m)];
      if (k + 1 == nb_) break;
      // P(k+1) = ((2k+1) u P(k) - k P(k-1)) / (k+1)
      std::vector<double> next(static_cast<size_t>(nb_), 0.0);
      for (int m = 0; m <= k; ++m) next[static_cast<size_t>(m) + 1] += (2 * k + 1) * cur[static_cast<size_t>(m)] / (k + 1);
      for (int m = 0; m < k; ++m) next[static_cast<size_t>(m)] -= k * prev[static_cast<size_t>(m)] / (k + 1);
      prev = cur;
      cur = next;
    }
    return out;
  }

private:
  int nb_;
  size_t n_;
  std::vector<double> p_;  // P0..P(nb-1) at every point, a row per point
};
}  // namespace

int BackgroundMaxCoefficients(int n) { return std::clamp(n / 3 + 1, 1, BackgroundMaxNB); }

std::string StoreBackgroundThreshold(const std::string& text) {
  double v = 0;
  if (StrToRealOk(text, v) && std::isfinite(v)) B().Threshold = std::clamp(v, 0.0, 2.0);
  return ThresholdText();
}

std::string StoreBackgroundLimit(const std::string& text) {
  double v = 0;
  if (StrToRealOk(text, v) && std::isfinite(v)) B().Limit = std::clamp(v, 0.001, 100.0);
  return LimitText();
}

void StoreBackgroundNB(int nb) { B().NB = std::clamp(nb, 1, BackgroundMaxNB); }
void StoreBackgroundCycles(int cycles) { B().Cycles = std::clamp(cycles, 1, 30); }

int MinResidualIndex(const std::vector<double>& r) {
  int k = r.empty() ? -1 : 0;
  for (size_t i = 1; i < r.size(); ++i)
    if (r[i] < r[static_cast<size_t>(k)]) k = static_cast<int>(i);
  return k;
}

void ReweightBackground(const std::vector<double>& y, const std::vector<double>& b, double threshold,
                        std::vector<double>& w, TBackground& out) {
  const size_t n = y.size();
  std::vector<double> r(n);
  double sb = 0;
  for (size_t i = 0; i < n; ++i) {
    r[i] = y[i] - b[i];
    sb += b[i];
  }
  out.Average = n > 0 ? sb / static_cast<double>(n) : 0;
  const int k0 = MinResidualIndex(r);
  const double r0 = k0 >= 0 ? std::fabs(r[static_cast<size_t>(k0)]) : 0;
  // Only the low side reaches as far below as peaks reach above: the
  // residuals below |r0| are the noise.
  double s1 = 0, s2 = 0;
  int m = 0;
  for (double v : r)
    if (v < r0) {
      s1 += v;
      s2 += v * v;
      ++m;
    }
  const double mean = m > 0 ? s1 / m : 0;
  const double sd = m > 0 ? std::sqrt(std::fabs(s2 / m - mean * mean)) : 0;
  out.Noise = 2.5 * sd;
  const double lower = mean - out.Noise, upper = mean + threshold * out.Noise;
  out.Below = out.Above = 0;
  w.assign(n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    if (r[i] < lower)
      ++out.Below;
    else if (r[i] > upper)
      ++out.Above;
    else
      w[i] = 1;
  }
  out.Inside = static_cast<int>(n) - out.Below - out.Above;
}

void HoldBeyondWeighted(const std::vector<double>& w, std::vector<double>& b) {
  const auto first = std::find_if(w.begin(), w.end(), [](double v) { return v > 0; });
  if (first == w.end()) return;
  const auto last = std::find_if(w.rbegin(), w.rend(), [](double v) { return v > 0; });
  const size_t i0 = static_cast<size_t>(first - w.begin()), i1 = w.size() - 1 - static_cast<size_t>(last - w.rbegin());
  std::fill(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(i0), b[i0]);
  std::fill(b.begin() + static_cast<std::ptrdiff_t>(i1) + 1, b.end(), b[i1]);
}

int CalcBackground(int slot) {
  TBackground& g = B();
  // Closing the result may move the source down by one slot.
  const bool isSource = slot == K().BackgroundSource;
  CloseResult();
  if (isSource) slot = K().BackgroundSource;
  if (Tarvello.Slots.XrdCount >= MaxXrdSlots) {
    AddMessage("1 Diffractogram must be closed to allow Background calculation");
    return -1;
  }
  if (!XrdSlotUsed(slot)) return -1;
  const auto start = std::chrono::steady_clock::now();
  const TSeries& t = Tarvello.Slots.Series[slot];
  const int n = t.Count();
  if (n == 0) return -1;
  g.Previous.clear();
  g.Iterations = 0;
  g.CycleLimitReached = false;
  const int nb = std::min(g.NB, BackgroundMaxCoefficients(n));
  const std::vector<double> x = t.XValues(), y = t.YValues();
  const double ymin = t.MinY();
  const double lo = t.MinX(), hi = t.MaxX();
  const double c = (lo + hi) / 2, h = hi > lo ? (hi - lo) / 2 : 1;
  std::vector<double> u(static_cast<size_t>(n)), w(static_cast<size_t>(n)), b(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    u[static_cast<size_t>(i)] = (x[static_cast<size_t>(i)] - c) / h;
    const double d = y[static_cast<size_t>(i)] - ymin + 1;
    w[static_cast<size_t>(i)] = 1 / (d * d);
  }
  const BackgroundBasis basis(nb, u);
  std::vector<double> coef;
  bool converged = false;
  for (int j = 1;; ++j) {
    long double det = 0;
    if (!basis.Fit(y, w, coef, det)) {
      g.Det = static_cast<double>(det);
      AddMessage("Singular matrix during background calculation");
      return -1;
    }
    // The pivots' product, its sign lost to the row exchanges.
    g.Det = std::fabs(static_cast<double>(det));
    basis.Values(coef, b);
    HoldBeyondWeighted(w, b);
    ReweightBackground(y, b, g.Threshold, w, g);
    // The change of the coefficients is judged on the powers of the
    // scaled abscissa, as the iteration always judged it.
    const std::vector<double> powers = basis.PowerCoefficients(coef);
    converged = g.Previous.size() == powers.size();
    for (size_t k = 0; k < powers.size() && converged; ++k) {
      const double p = g.Previous[k], v = powers[k];
      if (p != v && !(std::fabs((p - v) * 100 / v) <= g.Limit)) converged = false;
    }
    g.Previous = powers;
    g.Iterations = j;
    if (converged || j >= g.Cycles) break;
  }
  g.CycleLimitReached = !converged;
  g.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  txdat& src = Tarvello.Slots.XrdSlots[slot];
  src.Noise = g.Noise;
  const std::string name = src.Name;
  WorkXrd.H = src;
  for (int i = 0; i < n; ++i) {
    WorkXrd.X[static_cast<size_t>(i) + 1] = x[static_cast<size_t>(i)];
    WorkXrd.Y[static_cast<size_t>(i) + 1] = b[static_cast<size_t>(i)];
  }
  SetWorkRange(n);
  WorkXrd.H.Site = "BackGround of " + name;
  WorkXrd.H.Name = "bg" + std::to_string(FreeXrdSlot());
  WorkXrd.H.Sample = FormatText("NB=%1d  THR=%3.2f", nb, g.Threshold);
  JoinWorkToGroup(slot);
  const int result = TTarvelloForm::NovaData("");
  if (result < 0) return -1;
  // The slot's palette colour is the one the first reference is drawn in
  // (the reference palette is the diffractogram palette shifted): the
  // background takes a colour no open pattern has.
  SetSlotColor(result, FreeSeriesColor(result));
  K().BackgroundResult = result;
  TTarvelloForm::NastavFokusXrd(slot);
  return result;
}

bool BackgroundProved() {
  const int focus = Tarvello.Slots.FocusXrd;
  K().BackgroundResult = -1;
  if (!XrdSlotUsed(focus)) {
    K().BackgroundSource = -1;
    return false;
  }
  K().BackgroundSource = focus;
  B().NB = std::min(B().NB, BackgroundMaxCoefficients(Tarvello.Slots.Series[focus].Count()));
  B().Iterations = 0;
  B().Seconds = 0;
  B().CycleLimitReached = false;
  return true;
}

bool BackgroundCalc() {
  if (!XrdSlotUsed(K().BackgroundSource)) {
    AddMessage("The diffractogram was closed");
    BackgroundCancel();
    return false;
  }
  return CalcBackground(K().BackgroundSource) >= 0;
}

bool BackgroundHasResult() { return XrdSlotUsed(K().BackgroundResult); }

void BackgroundAccept() {
  // A kept background is an ordinary curve of the chart: it is listed in the
  // legend under its own name, though it stays in the source's group.
  const int r = K().BackgroundResult;
  if (XrdSlotUsed(r)) Tarvello.Slots.Series[r].ShowInLegend = true;
  K().BackgroundResult = -1;
}

void BackgroundDelete() { CloseResult(); }

int BackgroundSubtract() {
  const int src = K().BackgroundSource, res = K().BackgroundResult;
  if (!XrdSlotUsed(src) || !XrdSlotUsed(res)) return -1;
  const int made = LinearCombination(src, res, 0, 1, -1);
  if (made >= 0) {
    Tarvello.Slots.XrdSlots[made].FileName = Tarvello.Slots.XrdSlots[src].FileName;
    // The focus follows the slot through the compaction after the close.
    TTarvelloForm::NastavFokusXrd(made);
  }
  CloseResult();
  for (int r : ListUsedPnt()) SetPntOrigin(r, 0);
  const int now = made >= 0 ? Tarvello.Slots.FocusXrd : -1;
  BackgroundCancel();
  return now;
}

void BackgroundCancel() {
  // A result not accepted is not kept: "Accept" is the way to keep it.
  CloseResult();
  K().BackgroundSource = -1;
}

std::string BackgroundDetText() { return FormatText("Det:%12.6e", B().Det); }
std::string BackgroundIterationText() {
  return std::to_string(B().Iterations) + (B().CycleLimitReached ? "!!" : "");
}
std::string BackgroundTimeText() {
  const long ms = std::lround(B().Seconds * 1000);
  return FormatText("%.2d.%.3ds", ms / 1000 % 60, ms % 1000);
}
std::string BackgroundNoiseText() { return FormatText("Noise=%3.2f  Ave=%3.2f ", B().Noise, B().Average); }
std::string BackgroundCountText() { return FormatText("%d - %d - %d", B().Below, B().Inside, B().Above); }

}  // namespace morvelan::tarvello
