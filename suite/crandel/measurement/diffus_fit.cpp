/*
 * Fits a four-parameter exponential rise to measured points by damped least squares. ProvedFit
 * drives a whole run: it resets the counters, renumbers the codes, computes the residuals and
 * calls Iterace. In each pass NRM builds and inverts the normal equations from Res and shifts the
 * values, then Reziduum refreshes Res and R, and the change in R sets the next damping.
 * RenumberCodes and Reziduum must have run before the first pass, because NewtKoef relies on NRef
 * and Res.
 */
#include "suite/crandel/measurement/diffus_fit.h"

#include <algorithm>
#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"

namespace crandel {

DiffusFit::DiffusFit() : A_(std::make_unique<morvelan::TAugMatrix>()) { NulaApafit(); }

void DiffusFit::NulaApafit() {
  // Points and weights stay, which lets PrepareDiffusFit call this after loading and masking its
  // data.
  for (FitParam& p : P) p = FitParam{};
  NPar = 0;
  NRef = 0;
}

void DiffusFit::SetData(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& slopes) {
  size_t n = std::min({x.size(), y.size(), static_cast<size_t>(MaxPoints)});
  // The extra element keeps index 0 free. Weights return to 1 here, so masking of points has to
  // follow this call.
  X.assign(n + 1, 0), Y.assign(n + 1, 0), W.assign(n + 1, 0), Calc.assign(n + 1, 0), Res.assign(n + 1, 0);
  Slope.assign(n + 1, 0);
  for (size_t k = 0; k < n; ++k) {
    X[k + 1] = x[k], Y[k + 1] = y[k], W[k + 1] = 1;
    if (k < slopes.size()) Slope[k + 1] = slopes[k];
  }
}

double DiffusFit::Model(double x) const {
  double tau = P[1].Value, tx = P[2].Value, time0 = P[3].Value, t0 = P[4].Value;
  if (tau == 0) return 0;
  return t0 + tx * (1 - std::exp(-(x - time0) / tau));
}

// Codes 1, 3, 3, 5 become 1, 2, 2, 4 and then 1, 2, 2, 3, so NRef is 3 and shared codes stay
// shared. An unused code would leave a zero row in the normal equations.
void DiffusFit::RenumberCodes() {
  // Close every gap by lowering the higher codes.
  for (;;) {
    int top = 0;
    for (int p = 1; p <= NPar; ++p) top = std::max(top, P[p].Code);
    int gap = 0;
    for (int c = 1; c <= top && !gap; ++c) {
      bool used = false;
      for (int p = 1; p <= NPar; ++p) used = used || P[p].Code == c;
      if (!used) gap = c;
    }
    if (!gap) {
      NRef = top;
      return;
    }
    for (int p = 1; p <= NPar; ++p)
      if (P[p].Code > gap) --P[p].Code;
  }
}

void DiffusFit::SetLambda(double x) {
  Lambda = std::fabs(x);
  if (Lambda > MaxLambda) Lambda = MaxLambda;
  if (Lambda <= MinLambda) Lambda = 0;
  TrackPosition = static_cast<int>(std::lround(10 * std::log10(std::max(Lambda, MinLambda))));
}

void DiffusFit::SetLambdaFromTrack(int position) {
  TrackPosition = position;
  Lambda = std::pow(10.0, position / 10.0);
  if (Lambda > MaxLambda) Lambda = MaxLambda;
}

std::vector<std::string> DiffusFit::OutOfRange() const {
  std::vector<std::string> out;
  if (!CheckRange) return out;
  for (int p = 1; p <= NPar; ++p)
    if (P[p].Value < P[p].Min || P[p].Value > P[p].Max)
      out.push_back(morvelan::FormatText("%s: %2.5g", P[p].Name, P[p].Value));
  return out;
}

void DiffusFit::FitInic() {
  TrackPosition = 10;
  Lambda = 10;
  Iterations = TotalIterations = 0;
  R = PrevR = 0;
  // Iterace returns without counting at a singular matrix; the positive start value keeps such a
  // run from passing as refined.
  Unrefined = 10;
  EsdValid = false;
  int n = N();
  FitFirst = 1, FitLast = n;
  // Weights 0, 0, 1, 1, 0 give FitFirst 3 and FitLast 4.
  for (int i = 1; i < n; ++i)
    if (W[i] == 0 && W[i + 1] > 0) FitFirst = i + 1;
  for (int i = 1; i < n; ++i)
    if (W[i] > 0 && W[i + 1] == 0) FitLast = i;
}

void DiffusFit::ApplyFitRange(int first, int last) {
  int n = N();
  FitFirst = std::max(1, first);
  FitLast = std::min(n, last);
  for (int k = 1; k <= n; ++k) W[k] = (k >= FitFirst && k <= FitLast) ? 1 : 0;
}

double DiffusFit::fder(int k, int p) {
  double keep = P[p].Value, step = P[p].Step;
  if (step == 0) return 0;
  // Model reads P, so the value is shifted in place for the central difference and must be put
  // back.
  P[p].Value = keep + step;
  double up = Model(X[k]);
  P[p].Value = keep - step;
  double down = Model(X[k]);
  P[p].Value = keep;
  return (up - down) / (2 * step);
}

void DiffusFit::NewtKoef() {
  morvelan::TAugMatrix& a = *A_;
  for (int r = 1; r <= NRef; ++r)
    for (int s = 1; s <= NRef + 1; ++s) a(r, s) = 0;
  std::array<double, MaxParams + 1> d{};
  for (int k = 1; k <= N(); ++k) {
    if (W[k] <= 0) continue;
    d.fill(0);
    // Parameters with a common code are one unknown, so their derivatives add up.
    for (int p = 1; p <= NPar; ++p)
      if (P[p].Code >= 1) d[static_cast<size_t>(P[p].Code)] += fder(k, p);
    for (int r = 1; r <= NRef; ++r) {
      for (int s = r; s <= NRef; ++s) a(r, s) += d[static_cast<size_t>(r)] * d[static_cast<size_t>(s)] * W[k];
      // Res is calculated minus measured; the minus sign makes the solution the shift to add to
      // the values.
      a(r, NRef + 1) -= Res[k] * d[static_cast<size_t>(r)] * W[k];
    }
  }
  for (int r = 1; r <= NRef; ++r)
    for (int s = 1; s < r; ++s) a(r, s) = a(s, r);
}

bool DiffusFit::NRM(int& outOfRange) {
  outOfRange = 0;
  NewtKoef();
  morvelan::TAugMatrix& a = *A_;
  // Lambda 10 multiplies the diagonal by 11 and shortens the step; 0.01 leaves nearly a plain
  // Newton step.
  if (Lambda > 0)
    for (int r = 1; r <= NRef; ++r) a(r, r) *= 1 + Lambda;
  uint8_t flag = 0;
  morvelan::SolveInverse(a, Delta_, NRef, flag);
  if (flag) {
    morvelan::AddMessage("Singular matrix");
    return false;
  }
  for (int p = 1; p <= NPar; ++p) P[p].OldValue = P[p].Value;
  for (int p = 1; p <= NPar; ++p)
    if (P[p].Code >= 1) P[p].Value += P[p].Mult * Delta_(P[p].Code);
  EsdValid = true;
  std::vector<std::string> off = OutOfRange();
  // An undone step still returns true, so callers have to look at outOfRange as well.
  if (!off.empty()) {
    for (int p = 1; p <= NPar; ++p) P[p].Value = P[p].OldValue;
    EsdValid = false;
    for (const std::string& line : off) morvelan::AddMessage(line);
    morvelan::AddMessage("Parameters out of range");
    outOfRange = static_cast<int>(off.size());
  }
  return true;
}

double DiffusFit::Residuals() {
  for (int k = 1; k <= N(); ++k) {
    Calc[k] = Model(X[k]);
    Res[k] = Calc[k] - Y[k];
  }
  return Rfaktor();
}

bool DiffusFit::Reziduum() {
  std::vector<std::string> off = OutOfRange();
  if (!off.empty()) {
    std::string list;
    for (const std::string& s : off) list += (list.empty() ? "" : ", ") + s;
    morvelan::ClearMessages();
    morvelan::AddMessage(morvelan::FormatText("Out of range: %s", list));
    return false;
  }
  R = Residuals();
  return true;
}

double DiffusFit::Rfaktor() {
  double num = 0, den = 0;
  for (int k = 1; k <= N(); ++k) {
    if (W[k] <= 0) continue;
    num += W[k] * Res[k] * Res[k];
    den += W[k] * Y[k] * Y[k];
  }
  // A percentage of squares, without a root: residuals 0.3 and 0.4 on values 3 and 4 with weight 1
  // give 100 * 0.25 / 25 = 1.
  double r = den != 0 ? 100 * num / den : 0;
  if (EsdValid) {
    // The divisor counts every point, excluded ones too.
    double chi2 = N() - NRef != 0 ? num / (N() - NRef) : 0;
    const morvelan::TAugMatrix& a = *A_;
    for (int p = 1; p <= NPar; ++p) {
      int c = std::abs(P[p].Code);
      if (c != 0) P[p].Esd = P[p].Mult * std::sqrt(std::fabs(chi2 * a(c, c)));
    }
  }
  return r;
}

int DiffusFit::Iterace(int maxIt) {
  SingularStop = false;
  int i = 0, out = 0;
  do {
    if (!NRM(out)) {
      SingularStop = true;
      Iterations = i;
      return i;
    }
    if (out == 0) {
      ++TotalIterations;
      PrevR = R;
      Reziduum();
      ++i;
      if (Lambda > 0) {
        // R may grow by nearly 5 % and the step still counts as good: 2.00 to 2.05 passes, as 1.05
        // * 2.00 = 2.10.
        if (1.05 * PrevR > R) {
          Lambda /= 2;
        } else {
          Lambda *= 5;
          if (Lambda > MaxLambda) Lambda = MaxLambda;
          // The step is taken back and repeated with the stronger damping; both solutions count as
          // one iteration.
          for (int p = 1; p <= NPar; ++p) P[p].Value = P[p].OldValue;
          // The derivatives and residuals of the restored values.
          R = Residuals();
          if (!NRM(out)) {
            SingularStop = true;
            Iterations = i;
            return i;
          }
          if (out == 0) Reziduum();
        }
      }
    }
  } while (out == 0 && i != maxIt);
  // After an undone step this brings Calc, Res and R back in line with the restored values.
  Reziduum();
  Iterations = i;
  CountUnrefined();
  TrackPosition = static_cast<int>(std::lround(10 * std::log10(std::max(Lambda, MinLambda))));
  return i;
}

// Damping shrinks the inverse and with it Esd, so the shift is compared with 3 Esd only at small
// Lambda. From 10 it takes ten halvings to get there (10 / 1024 = 0.0098).
bool DiffusFit::NotRefined(int p) const {
  const FitParam& q = P[p];
  return !(EsdValid && Lambda <= 0.01 && 3 * q.Esd >= std::fabs(q.Value - q.OldValue));
}

int DiffusFit::CountUnrefined() {
  Unrefined = 0;
  for (int p = 1; p <= NPar; ++p)
    if (NotRefined(p)) ++Unrefined;
  return Unrefined;
}

void DiffusFit::ProvedFit(int multiplier, double tauLimit) {
  FitInic();
  RenumberCodes();
  Reziduum();
  // One stage of factor 5 with the table's own codes.
  Iterace(5 * multiplier);
  int n = N();
  double tau = P[1].Value;
  if (SingularStop || n < 1 || !(tau > 0) || X[n] / tau <= 1.1 * tauLimit) return;
  int last = n;
  // With tauLimit 4 and tau 20 a series ending beyond 88 s is cut; the first point past 80 s is
  // the last one kept.
  for (int k = n; k >= 1 && X[k] > tauLimit * tau; --k) last = k;
  ApplyFitRange(FitFirst, last);
  int weighted = 0;
  for (int k = 1; k <= n; ++k) weighted += W[k] > 0;
  if (TotalIterations > 0 && NRef < weighted)
    for (int j = 0; j < 5 && Unrefined > 0 && !SingularStop; ++j) Iterace(1);
}

bool DiffusFit::ReadRow(int p, const std::string& value, const std::string& code, const std::string& mult) {
  double v = 0, m = 0;
  int c = 0;
  bool ok = true;
  // Each text is judged by itself, so a bad code does not stop a good value from being stored.
  if (morvelan::StrToRealOk(value, v)) P[p].Value = v; else ok = false;
  if (morvelan::StrToIntOk(code, c) && c >= 0) P[p].Code = c; else ok = false;
  if (morvelan::StrToRealOk(mult, m)) P[p].Mult = m; else ok = false;
  return ok;
}

}  // namespace crandel
