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
  // The polynomial is fitted in x mapped onto -1..1: the same polynomials,
  // but normal equations of degree 31 in raw 2-theta would be hopeless.
  const double lo = t.MinX(), hi = t.MaxX();
  const double c = (lo + hi) / 2, h = hi > lo ? (hi - lo) / 2 : 1;
  std::vector<double> u(static_cast<size_t>(n) + 1), y1(static_cast<size_t>(n) + 1), w1(static_cast<size_t>(n) + 1);
  std::vector<double> w(static_cast<size_t>(n)), b(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    u[static_cast<size_t>(i) + 1] = (x[static_cast<size_t>(i)] - c) / h;
    y1[static_cast<size_t>(i) + 1] = y[static_cast<size_t>(i)];
    const double d = y[static_cast<size_t>(i)] - ymin + 1;
    w[static_cast<size_t>(i)] = 1 / (d * d);
  }
  auto aug = std::make_unique<TAugMatrix>();
  auto coef = std::make_unique<TVector>();
  bool converged = false;
  for (int j = 1;; ++j) {
    for (int i = 0; i < n; ++i) w1[static_cast<size_t>(i) + 1] = w[static_cast<size_t>(i)];
    *aug = TAugMatrix();
    PolyNormalEq(*aug, nb, u.data(), y1.data(), w1.data(), 1, n);
    long double det = 0;
    uint8_t flag = 0;
    SolveGauss(*aug, *coef, nb, det, flag);
    g.Det = static_cast<double>(det);
    if (flag != 0) {
      AddMessage("Singular matrix during background calculation");
      return -1;
    }
    for (int i = 0; i < n; ++i) b[static_cast<size_t>(i)] = PolyValue(coef->v, nb, u[static_cast<size_t>(i) + 1]);
    ReweightBackground(y, b, g.Threshold, w, g);
    converged = g.Previous.size() == static_cast<size_t>(nb);
    for (int k = 1; k <= nb && converged; ++k) {
      const double p = g.Previous[static_cast<size_t>(k - 1)], v = (*coef)(k);
      if (p != v && !(std::fabs((p - v) * 100 / v) <= g.Limit)) converged = false;
    }
    g.Previous.assign(coef->v + 1, coef->v + 1 + nb);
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
