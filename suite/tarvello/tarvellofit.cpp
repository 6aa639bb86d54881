// The peak fit's engine over the workspace Tarvello.FitWork (tarvellofit.h).
#include "suite/tarvello/tarvellofit.h"
#include "suite/tarvello/fitresults.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

namespace {

// Profile constants: Gaussian G = 4 ln 2 with its norm 2 sqrt(ln 2 / pi),
// Lorentzian L = 4 with its norm 2 / pi; both normed to a unit FWHM.
const double kG = 4 * std::log(2.0);
const double kNG = 2 * std::sqrt(std::log(2.0) / M_PI);
// With this factor 1 + kL * t * t is 2 at t = 0.5, and the Gaussian is halved there too. Any mix
// of the two therefore falls to half height at the same t.
constexpr double kL = 4;
constexpr double kNL = 2 / M_PI;
constexpr double kDeg = M_PI / 180;

TFitWork& FW() { return Tarvello.FitWork; }

// Indexed by the kind number, like kLong, kDecimals and the rows of Limits, so a change of the
// kinds' order must be made in all of them.
const char* const kShort[FitKindCount] = {"I", "T", "H", "E", "A", "B"};
const char* const kLong[FitKindCount] = {"Intensity", "2theta", "FWHM", "Eta", "Asymmetry", "Background"};
// Has no entry for the background, whose decimals depend on the coefficient; FitKindDecimals
// handles that kind before it indexes here.
const int kDecimals[FitKindCount - 1] = {1, 4, 4, 3, 3};

// The derivative of one peak (or twin) at `pos` with respect to a parameter
// of kind 0-4. Position, FWHM and asymmetry share the chain through t; the
// FWHM factor is -t/w (exact only for A = 1), which stored fits rely on.
double PeakDerivative(int kind, double x, double I, double pos, double H, double eta, double A) {
  const TFitWork& f = FW();
  // The same cut as in PeakProfile: a point that gets no intensity from the peak must not pull on
  // its parameters either.
  if (std::fabs(x - pos) > f.Window * H) return 0;
  const bool above = x >= pos;
  const double w = above ? 2 * H / (1 + A) : 2 * A * H / (1 + A);
  if (w == 0) return 0;
  const double t = (x - pos) / w;
  const double E = std::exp(-kG * t * t);
  const double Q = 1 + kL * t * t;
  switch (kind) {
    case fkIntensity: return eta * kNL / Q + (1 - eta) * kNG * E;
    case fkEta: return I * (kNL / Q - kNG * E);
    default: break;
  }
  // Derivative of the profile by t, times I. Each remaining kind then needs only F, the derivative
  // of t by its own parameter.
  const double dt = 2 * t * I * (eta * (-kNL * kL / (Q * Q)) + (1 - eta) * (-kNG * kG * E));
  double F = 0;
  if (kind == fkPosition) {
    F = -1 / w;
  } else if (kind == fkFWHM) {
    F = -t / w;
  } else if (kind == fkAsymmetry) {
    // The relative change of the side's width with A. The two sides share 2H/(1+A) as prefactor,
    // and A widens the lower side while it narrows the upper one.
    const double g = above ? -1 / (1 + A) : 1 - A / (1 + A);
    F = (-t / w) * (2 * H / (1 + A)) * g;
  }
  return dt * F;
}

// Number text of a grid cell: fixed with the given decimals while the
// integer part fits 12 significant digits, scientific beyond.
std::string FixedCell(double v, int decimals) {
  if (std::fabs(v) < 1e12) return FormatText("%.*f", decimals, v);
  return ExponentText(v, 12);
}

// Peak, Kind and Name of all 192 records: "I1", "T3", ...; background "B0", "B1", ...
void NameRecords(TFitWork& f) {
  for (int kind = 0; kind < FitKindCount; ++kind)
    for (int k = 1; k <= FitMaxPeaks; ++k) {
      FitParam& p = f.Params[kind][k];
      p.Peak = k;
      p.Kind = static_cast<uint8_t>(kind);
      // Background records count from 1 but are named by the power they multiply, so record 1 is
      // "B0", the constant term.
      p.Name = std::string(kShort[kind]) + std::to_string(kind == fkBackground ? k - 1 : k);
    }
}

}  // namespace

// ------------------------------------------------------------ names

const char* FitKindShort(int kind) { return kind >= 0 && kind < FitKindCount ? kShort[kind] : ""; }
const char* FitKindLong(int kind) { return kind >= 0 && kind < FitKindCount ? kLong[kind] : ""; }
int FitKindDecimals(int kind, int k) {
  // A higher power multiplies a larger factor and needs finer digits: "B0" shows none, "B2" (k =
  // 3) shows two.
  if (kind == fkBackground) return std::max(0, k - 1);
  return kind >= 0 && kind < FitKindCount - 1 ? kDecimals[kind] : 0;
}

const char* ProfileKindName(int kind) {
  static const char* const names[5] = {"PseudoVoigt", "Lorentz", "Gauss", "Lorentz50", "Lorentz75"};
  return kind >= 0 && kind < 5 ? names[kind] : "";
}

// ------------------------------------------------------------ workspace

void TFitWork::reset() {
  // This also wipes the names, which is why NameRecords has to run again at the end.
  for (auto& kind : Params)
    for (FitParam& p : kind) p = FitParam();
  np = nd = nu = 0;
  nb = 2;
  X.fill(0); Yo.fill(0); Yc.fill(0); Yb.fill(0); Diff.fill(0); W.fill(0);
  X2.fill(0);
  X2Valid.fill(false);
  Derived.fill(FitDerived());
  Normal = TAugMatrix();
  Solution = TVector();
  Deriv.fill(0);
  x0 = xN = 0;
  // Lowest and highest value per kind, in kind order. The last pair belongs to the background,
  // which CheckParameterRanges does not test.
  Limits = {{{0, 1e10}, {-180, 180}, {0.001, 90}, {0, 1}, {0.1, 10}, {0, 0}}};
  Window = 15;
  R2 = 0.5;
  Q = 1;
  Lambda1 = 1.54056;
  Marquardt = 1;
  MarquardtOn = true;
  SliderPosition = 0;
  R = PrevR = 0;
  EsdValid = false;
  NR = 0;
  Iterations = TotalIterations = 0;
  Saved = false;
  ProfileKind = 0;
  XrdSlot = PntSlot = -1;
  FitFileName.clear();
  for (std::string& s : Status) s.clear();
  // Callbacks set earlier are dropped here, so a window has to attach its own after a reset, not
  // before.
  Hooks = FitHooks();
  FineOn = false;
  FineStep = 4;
  for (auto& pane : Memo) pane.clear();
  DateFormat = "d.m.yyyy";
  MacroRun = NoFiles = PerPeakFiles = false;
  NameRecords(*this);
}

FitParam& FitRecord(int kind, int k) { return FW().Params[kind][k]; }

void SetParamNames() { NameRecords(FW()); }

// Empties the records but leaves Name, Peak and Kind, so no renaming is needed. Code 0 makes every
// record fixed until a code is given.
void ClearFitRecords() {
  for (auto& kind : FW().Params)
    for (FitParam& p : kind) {
      p.Code = 0;
      p.Value = p.PrevValue = p.Esd = p.UndampedShift = 0;
      p.Mult = 1;
      p.RefLine = -1;
      p.Label = " ";
    }
}

// Height of the profile at its centre for I = 1. The grid shows I * h as the height, and reading
// the grid divides by h again.
double ShapeFactor(double eta) { return (1 - eta) * kNG + eta * kNL; }

// ------------------------------------------------------------ model

double PeakProfile(double x, double I, double xp, double H, double eta, double A) {
  if (std::fabs(x - xp) > FW().Window * H) return 0;  // equality is still inside
  // The two sides have their own widths, which add up to 2H, so the full width at half height
  // stays H for any A. With H = 0.2 and A = 2 the upper side has 0.1333 and the lower 0.2667; half
  // height lies at half of each, 0.0667 above and 0.1333 below.
  const double w = x >= xp ? 2 * H / (1 + A) : 2 * A * H / (1 + A);
  // A zero width (H = 0, or A = 0 on the lower side) would divide by zero in t.
  if (w == 0) return 0;
  const double t = (x - xp) / w;
  return I * ((1 - eta) * kNG * std::exp(-kG * t * t) + eta * kNL / (1 + kL * t * t));
}

double ProfileInWindow(double x, double I, double xp, double H, double eta) {
  return PeakProfile(x, I, xp, H, eta, 1.0);
}

double BackgroundAt(double x) {
  const TFitWork& f = FW();
  const double u = x - f.x0;
  double v = 0;
  // Horner's scheme in the distance from x0. For nb = 3 it gives (B2 * u + B1) * u and then adds
  // B0. RecordDerivative must measure from the same x0.
  for (int k = f.nb; k >= 2; --k) v = (v + f.Params[fkBackground][k].Value) * u;
  return v + f.Params[fkBackground][1].Value;
}

double PeaksAt(double x) {
  const TFitWork& f = FW();
  double y = 0;
  for (int k = 1; k <= f.np; ++k) {
    const double I = f.Params[fkIntensity][k].Value, xp = f.Params[fkPosition][k].Value;
    const double H = f.Params[fkFWHM][k].Value, eta = f.Params[fkEta][k].Value;
    const double A = f.Params[fkAsymmetry][k].Value;
    y += PeakProfile(x, I, xp, H, eta, A);
    // The twin shares every shape parameter with its peak and differs only in position and in the
    // ratio R2; R2 = 0 switches all twins off.
    if (f.R2 > 0 && f.X2Valid[k]) y += f.R2 * PeakProfile(x, I, f.X2[k], H, eta, A);
  }
  return y;
}

void SetProfileKind(int kind) {
  TFitWork& f = FW();
  for (int k = 1; k <= f.np; ++k) {
    FitParam& e = f.Params[fkEta][k];
    switch (kind) {
      // All peaks get the same code, and records with equal codes share one variable, so a single
      // eta is refined for the whole pattern. The other kinds fix eta with code 0.
      case 0: e.Value = Tarvello.Settings.DefaultEtaPseudoVoigt; e.Code = FitNewCode; break;
      case 1: e.Value = 1.0; e.Code = 0; break;
      case 2: e.Value = 0.0; e.Code = 0; break;
      case 3: e.Value = 0.5; e.Code = 0; break;
      case 4: e.Value = 0.75; e.Code = 0; break;
      default: break;
    }
    // Without this the jump to the new eta would count as a shift of the last step in
    // RecordConverged.
    e.PrevValue = e.Value;
    e.Esd = 0;
  }
  f.Window = 15;
  f.ProfileKind = kind;
  Call(f.Hooks.ShowProfileKind, kind);
}

// Has to run after each change of positions or of Q, since PeaksAt and RecordDerivative read the
// stored X2. The step goes through the sine of half the angle: with Q = 1.0025 a peak at 60 has
// sin 30 = 0.5, its twin 0.50125, which is about 60.17.
void Alpha2Positions() {
  TFitWork& f = FW();
  for (int k = 1; k <= f.np; ++k) {
    const double s = f.Q * std::sin(f.Params[fkPosition][k].Value / 2 * kDeg);
    // Beyond sin = 1 the twin lies past 180 degrees: the peak has no twin.
    f.X2Valid[k] = std::fabs(s) <= 1;
    f.X2[k] = f.X2Valid[k] ? 2 * std::asin(s) / kDeg : 0;
  }
}

// ------------------------------------------------------------ codes and values

void RenumberCodes() {
  // Closes the gaps so that codes can serve directly as matrix indices 1..nu. Codes 3, 7, 7, 12
  // become 1, 2, 2, 3 with nu = 3; the two equal ones stay tied to one variable.
  TFitWork& f = FW();
  // The distinct positive codes in ascending order (at most one per record).
  std::array<int32_t, FitMaxRecords> used{};
  int n = 0;
  for (auto& kind : f.Params)
    for (int k = 1; k <= FitMaxPeaks; ++k) {
      FitParam& p = kind[k];
      if (p.Code < 0) p.Code = 0;  // a negative code typed into the grid means fixed
      if (p.Code == 0) continue;
      int* end = used.data() + n;
      // The list is kept sorted while it is built, so a duplicate is found by the search and a new
      // code is put in by moving the larger ones up by one.
      int* at = std::lower_bound(used.data(), end, p.Code);
      if (at != end && *at == p.Code) continue;
      std::copy_backward(at, end, end + 1);
      *at = p.Code;
      ++n;
    }
  for (auto& kind : f.Params)
    for (int k = 1; k <= FitMaxPeaks; ++k) {
      FitParam& p = kind[k];
      // The position of the old code in the sorted list, plus one, is the new code. This needs the
      // complete list, hence the second pass.
      if (p.Code > 0) p.Code = static_cast<int32_t>(std::lower_bound(used.data(), used.data() + n, p.Code) - used.data()) + 1;
    }
  f.nu = n;
}

// Makes the present values the starting point: no last shift, no esds, dense codes. With EsdValid
// off no record counts as converged until a step has succeeded.
void CommitValues() {
  TFitWork& f = FW();
  for (auto& kind : f.Params)
    for (FitParam& p : kind) {
      p.PrevValue = p.Value;
      p.Esd = 0;
    }
  f.EsdValid = false;
  RenumberCodes();
}

void RestorePreviousValues() {
  for (auto& kind : FW().Params)
    for (FitParam& p : kind) p.Value = p.PrevValue;
}

int CheckParameterRanges() {
  TFitWork& f = FW();
  int count = 0;
  for (int k = 1; k <= f.np; ++k)
    for (int kind = fkIntensity; kind <= fkAsymmetry; ++kind) {
      const double v = f.Params[kind][k].Value;
      // Both limits are allowed values; eta, for instance, may be exactly 0 or 1.
      if (v < f.Limits[kind][0] || v > f.Limits[kind][1]) {
        ++count;
        const int d = kDecimals[kind];
        AddMessage(FormatText("%s%d=%*.*f", kShort[kind], k, d + 1, d, v));
      }
    }
  return count;
}

void SetWeights(int mode) {
  TFitWork& f = FW();
  double lo = 0, hi = 0;
  for (int i = 1; i <= f.nd; ++i) {
    // Mode 1 grows with the logarithm of the counts: 99 gives 3, 9 gives 2. Points without counts,
    // and every point in other modes, weigh 1.
    f.W[i] = mode == 1 && f.Yo[i] > 0 ? std::log10(f.Yo[i] + 1) + 1 : 1;
    if (i == 1 || f.W[i] < lo) lo = f.W[i];
    if (i == 1 || f.W[i] > hi) hi = f.W[i];
  }
  f.Status[4] = FormatText("w:%4.3f-%4.3f", lo, hi);
}

double FitRFactor() {
  TFitWork& f = FW();
  double chi2 = 0, s = 0;
  for (int i = 1; i <= f.nd; ++i) {
    // The weighted squares of the misfit are set against those of the observed pattern above the
    // background, in percent and with no root taken: 4 against 200 gives R = 2.
    chi2 += f.W[i] * (f.Yc[i] - f.Yo[i]) * (f.Yc[i] - f.Yo[i]);
    s += f.W[i] * (f.Yo[i] - f.Yb[i]) * (f.Yo[i] - f.Yb[i]);
  }
  const double r = s != 0 ? 100 * chi2 / s : 0;
  if (f.EsdValid) {
    // Without a degree of freedom there is no uncertainty: every esd stays 0
    // and the esds count as not valid (nothing converges).
    const bool free = f.nd > f.nu;
    // Cleared before the loop, but the loop still runs, so esds left from an earlier step are set
    // to 0.
    if (!free) f.EsdValid = false;
    for (auto& kind : f.Params)
      for (FitParam& p : kind) {
        if (free && p.Code > 0 && p.Code <= f.nu)
          p.Esd = p.Mult * std::sqrt(std::fabs(chi2 / (f.nd - f.nu) * f.Normal(p.Code, p.Code)));
        else
          p.Esd = 0;
      }
  }
  return r;
}

// Fit cycles call it with show off to get only the curves and R; the final call also updates the
// texts, the derived values and the drawing. Out of range values leave the old curves and R in
// place.
void CalcFit(bool show) {
  TFitWork& f = FW();
  if (CheckParameterRanges() > 0) {
    std::string text = MessageCollector.text;
    // The range messages are one per line, while the status field gets them as one line. The
    // search resumes behind the two spaces just put in.
    for (size_t at = text.find(LineBreak); at != std::string::npos; at = text.find(LineBreak, at + 2))
      text.replace(at, LineBreak.size(), "  ");
    f.Status[5] = FormatText("Out of range: %s", text);
    ClearMessages();
    return;
  }
  f.Status[5].clear();
  for (int i = 1; i <= f.nd; ++i) {
    f.Yb[i] = BackgroundAt(f.X[i]);
    f.Yc[i] = PeaksAt(f.X[i]) + f.Yb[i];
    // Calculated minus observed; BuildNormalEquations relies on this sign.
    f.Diff[i] = f.Yc[i] - f.Yo[i];
  }
  f.R = FitRFactor();
  if (!show) return;
  f.Status[1] = FormatText("R: %4.3f, %4.3f", f.R, f.R - f.PrevR);
  ComputeDerivedValues();
  Call(f.Hooks.Redraw);
  f.Saved = false;
  f.Status[6].clear();
}

// ------------------------------------------------------------ least squares

double RecordDerivative(int kind, int k, double x) {
  const TFitWork& f = FW();
  if (kind == fkBackground) {
    double v = 1;
    // Power k - 1 of the distance from x0, the factor that BackgroundAt gives coefficient k; the
    // first one yields 1.
    for (int j = 2; j <= k; ++j) v *= x - f.x0;
    return v;
  }
  const double I = f.Params[fkIntensity][k].Value, xp = f.Params[fkPosition][k].Value;
  const double H = f.Params[fkFWHM][k].Value, eta = f.Params[fkEta][k].Value;
  const double A = f.Params[fkAsymmetry][k].Value;
  double d = PeakDerivative(kind, x, I, xp, H, eta, A);
  // The twin moves one to one with x_p (its own derivative at x_2 is taken).
  if (f.R2 > 0 && f.X2Valid[k]) d += f.R2 * PeakDerivative(kind, x, I, f.X2[k], H, eta, A);
  return d;
}

void BuildNormalEquations() {
  TFitWork& f = FW();
  const int n = std::min(f.nu, FitMaxVariables);
  for (int q = 1; q <= n; ++q)
    for (int s = 1; s <= n + 1; ++s) f.Normal(q, s) = 0;
  for (int i = 1; i <= f.nd; ++i) {
    for (int q = 1; q <= n; ++q) f.Deriv[q] = 0;
    for (int kind = 0; kind < FitKindCount; ++kind)
      for (int k = 1; k <= FitMaxPeaks; ++k) {
        const int c = f.Params[kind][k].Code;
        // Added, not assigned: records tied by one code contribute to the same variable, and its
        // single shift moves them all.
        if (c > 0 && c <= n) f.Deriv[c] += RecordDerivative(kind, k, f.X[i]);
      }
    // The matrix carries no weights; only the right-hand side does.
    const double r = f.Diff[i] * f.W[i];
    for (int q = 1; q <= n; ++q) {
      const double dq = f.Deriv[q];
      if (dq == 0) continue;
      // Only the upper triangle is summed over the points; it is mirrored once at the end.
      for (int s = q; s <= n; ++s) f.Normal(q, s) += dq * f.Deriv[s];
      // Subtracted because Diff is calculated minus observed, so the solution is the shift to add
      // to the values.
      f.Normal(q, n + 1) -= r * dq;
    }
  }
  for (int q = 2; q <= n; ++q)
    for (int s = 1; s < q; ++s) f.Normal(q, s) = f.Normal(s, q);
}

bool SolveStep(int& rejected) {
  TFitWork& f = FW();
  rejected = 0;
  if (f.nu > FitMaxVariables) {
    AddMessage("Singular matrix");
    return false;
  }
  BuildNormalEquations();
  f.LastStepDamped = f.MarquardtOn;
  if (f.MarquardtOn) {
    // The copy has to come before the diagonal is scaled. It yields the step that the same
    // equations give without damping, which RecordConverged needs.
    for (int q = 1; q <= f.nu; ++q)
      for (int c = 1; c <= f.nu + 1; ++c) f.Undamped(q, c) = f.Normal(q, c);
    // Enlarging the diagonal shortens the step, and scaling it rather than adding a constant
    // respects the different sizes of the parameters. Lambda = 1 doubles it.
    for (int q = 1; q <= f.nu; ++q) f.Normal(q, q) *= 1 + f.Marquardt;
  }
  uint8_t flag = 0;
  SolveInverse(f.Normal, f.Solution, f.nu, flag);
  if (flag != 0) {
    AddMessage("Singular matrix");
    return false;
  }
  if (f.LastStepDamped) {
    uint8_t undampedFlag = 0;
    SolveInverse(f.Undamped, f.UndampedSolution, f.nu, undampedFlag);
    // A singular undamped matrix does not fail the step; ApplyShifts then only marks the undamped
    // shifts as infinite.
    f.UndampedSolved = undampedFlag == 0;
  }
  rejected = ApplyShifts();
  return true;
}

int ApplyShifts() {
  TFitWork& f = FW();
  // Saved for all records before any is moved, so that RestorePreviousValues can take back the
  // whole step.
  for (auto& kind : f.Params)
    for (FitParam& p : kind) p.PrevValue = p.Value;
  for (int kind = 0; kind < FitKindCount; ++kind)
    for (int k = 1; k <= FitMaxPeaks; ++k) {
      FitParam& p = f.Params[kind][k];
      p.UndampedShift = 0;
      if (p.Code <= 0 || p.Code > f.nu) continue;
      // The asymmetry moves by 0.3 of its shift: a full step swings it too far.
      const double part = p.Mult * (kind == fkAsymmetry ? 0.3 : 1.0);
      p.Value += part * f.Solution(p.Code);
      p.UndampedShift = !f.LastStepDamped ? part * f.Solution(p.Code)
                        : f.UndampedSolved ? part * f.UndampedSolution(p.Code)
                                           : std::numeric_limits<double>::infinity();
    }
  f.EsdValid = true;
  for (int k = 1; k <= f.np; ++k) {
    FitParam& e = f.Params[fkEta][k];
    // Done before the range check, so an eta that overshoots 0 or 1 is cut back and doesn't cause
    // the whole step to be rejected.
    e.Value = std::clamp(e.Value, f.Limits[fkEta][0], f.Limits[fkEta][1]);
  }
  const int out = CheckParameterRanges();
  if (out > 0) {
    // One value out of range rejects the step for all records; the returned count tells RunFit to
    // stop.
    RestorePreviousValues();
    f.EsdValid = false;
    return out;
  }
  Alpha2Positions();
  return 0;
}

void PrectiGrid() {
  Call(FW().Hooks.ReadGrid);
  // Must follow the reading of the grid: typed codes may have gaps or be negative, and
  // RenumberCodes puts them in order before the matrix is built.
  CommitValues();
  Alpha2Positions();
}

void RunFit(int n) {
  TFitWork& f = FW();
  f.Status[5].clear();
  PrectiGrid();
  int i = 0;
  int rejected = 0;
  do {
    // A singular matrix ends the fit at once, without the final display and grid update below.
    if (!SolveStep(rejected)) return;
    if (rejected > 0) break;
    ++f.TotalIterations;
    // Kept before CalcFit overwrites R; the comparison below and the difference in the status text
    // both use it.
    f.PrevR = f.R;
    CalcFit(false);
    ++i;
    if (f.MarquardtOn) {
      // A step may be up to 5 percent worse and still pass: from R = 10, 10.4 is accepted and
      // halves lambda, 10.6 is not.
      if (f.R < 1.05 * f.PrevR) {
        MarquardtDown();
      } else {
        // A worse step: more damping and a second step from the values
        // before it. Its derivatives are taken at the restored values but
        // the differences stay those the rejected step left; the second step
        // is kept without a further comparison.
        MarquardtUp();
        RestorePreviousValues();
        if (!SolveStep(rejected)) return;
        if (rejected == 0) CalcFit(false);
      }
    }
  } while (rejected == 0 && i < n);
  f.Iterations = i;
  // Evaluates the final values once more with display. It comes before the count and the grid,
  // which show the esds it computes.
  CalcFit(true);
  CountNotConverged();
  Call(f.Hooks.FillGrid);
  f.Status[0] = FormatText("%d - %d", i, f.TotalIterations);
  ShowMarquardt();
}

void ShowMarquardt() {
  TFitWork& f = FW();
  const double m = f.Marquardt;
  const char* fmt = m > 100 ? "%8.2f" : m > 10 ? "%8.4f" : m < 1e-5 ? "%8.6g" : "%8.6f";
  f.Status[3] = FormatText("M: %s", FormatText(fmt, m));
}

void SetMarquardt(double v) {
  TFitWork& f = FW();
  f.Marquardt = std::min(std::fabs(v), 500.0);
  f.MarquardtOn = f.Marquardt > 1e-6;
  // With lambda at 0 the factor in MarquardtUp has no effect, so damping stays off until a value
  // is set from outside the fit.
  if (!f.MarquardtOn) f.Marquardt = 0;
  ShowMarquardt();
  // The slider holds tenths of a decade; moving it sets lambda on its grid.
  const int pos = std::clamp(static_cast<int>(std::lround(10 * std::log10(std::max(f.Marquardt, 1e-6)))), -60, 27);
  // Lambda is put on the grid only when the slider moves. From 1 (position 0), 5 gives position 7
  // and lambda becomes 10^0.7 = 5.012, while 1.05 still rounds to 0 and is kept. The inner call
  // finds the position already stored, which ends the recursion.
  if (pos != f.SliderPosition) {
    f.SliderPosition = pos;
    Call(f.Hooks.ShowSlider, pos);
    SetMarquardt(std::pow(10.0, pos / 10.0));
  }
}

void MarquardtUp() { SetMarquardt(5 * FW().Marquardt); }
void MarquardtDown() { SetMarquardt(FW().Marquardt / 2); }

// ------------------------------------------------------------ convergence and results

bool RecordConverged(const FitParam& p) {
  // The last shift within 3 esd. While the damping is on (lambda above
  // 1e-5) the step it shrank does not show that: the step the same
  // equations give undamped must be within 3 esd too. A fit that converged
  // with lambda still at 0.002 after nine cycles is converged; one that a
  // large lambda holds back is not.
  const TFitWork& f = FW();
  // Written as a negated >= so that a NaN counts as not converged. A fixed record has shift and
  // esd 0 and passes, but only while the esds are valid.
  if (!f.EsdValid || !(3 * p.Esd >= std::fabs(p.Value - p.PrevValue))) return false;
  return f.Marquardt <= 1e-5 || 3 * p.Esd >= std::fabs(p.UndampedShift);
}

int CountNotConverged() {
  TFitWork& f = FW();
  int n = 0;
  // Goes by grid rows, so the count covers the used peaks and background coefficients and agrees
  // with the "X" marks in the grid.
  for (int row = 1; row < FitGridRowCount(); ++row) {
    int kind = 0, k = 0;
    if (FitGridRecord(row, kind, k) && !RecordConverged(f.Params[kind][k])) ++n;
  }
  f.NR = n;
  f.Status[2] = "NR: " + std::to_string(n);
  return n;
}

void ComputeDerivedValues() {
  TFitWork& f = FW();
  const TarvelloSettings& s = Tarvello.Settings;
  for (int k = 1; k <= f.np; ++k) {
    const FitParam& pI = f.Params[fkIntensity][k];
    const FitParam& pT = f.Params[fkPosition][k];
    const FitParam& pH = f.Params[fkFWHM][k];
    const double I = pI.Value, xp = pT.Value, H = pH.Value;
    const double eta = f.Params[fkEta][k].Value, A = f.Params[fkAsymmetry][k].Value;
    const double h = ShapeFactor(eta);
    FitDerived& d = f.Derived[k];
    // The middle between the two half-height points, which lies off xp for an asymmetric peak. For
    // H = 0.2 and A = 2 it is 0.0333 below xp; for A = 1 it is xp itself.
    d.Grav = xp + H * (1 - A) / (2 * (1 + A));
    d.GravEsd = pT.Esd;
    d.Height = I * h;
    d.HeightEsd = pI.Esd * h;
    // The width of a rectangle with the peak's height and area, so Height * Beta equals I * H.
    d.Beta = H / h;
    d.BetaEsd = pH.Esd / h;
    d.IInt = I * H;
    // Product rule with both errors taken as independent; eta's own uncertainty enters neither of
    // them.
    d.IIntEsd = std::hypot(d.HeightEsd * d.Beta, d.Height * d.BetaEsd);
    d.BetaL = d.Beta * (0.72928 * eta + 0.19289 * eta * eta + 0.07783 * eta * eta * eta);
    d.BetaG = d.Beta * std::sqrt(std::fabs(1 - 0.7441 * eta - 0.2478 * eta * eta - 0.0081 * eta * eta * eta));
    d.HLStand = s.bLor[0] + s.bLor[1] * xp + s.bLor[2] * xp * xp;
    d.HGStand = s.bGau[0] + s.bGau[1] * xp + s.bGau[2] * xp * xp;
    // Lorentzian widths subtract linearly and Gaussian ones in squares. Where the standard is as
    // wide as the peak or wider, 0 is kept, and a size of 0 then means that no broadening is left
    // to evaluate.
    d.bLf = d.BetaL - d.HLStand > 0 ? d.BetaL - d.HLStand : 0;
    const double g2 = d.BetaG * d.BetaG - d.HGStand * d.HGStand;
    d.bGf = g2 > 0 ? std::sqrt(g2) : 0;
    const double half = xp / 2 * kDeg;
    d.Size = d.bLf > 0 ? f.Lambda1 / (std::cos(half) * d.bLf * kDeg) : 0;
    d.Strain = d.bGf * kDeg / (4 * std::tan(half));
    d.D = TwoThetaToD(f.Lambda1, xp);
    // From Bragg's law the relative error of d is the error of theta over tan theta; pi / 360
    // halves the 2theta esd and turns it into radians.
    d.DEsd = d.D / std::tan(half) * (pT.Esd * M_PI / 360);
    d.Lpf = LpFactor(1, xp);
    d.IIntLpf = d.Lpf > 0 ? d.IInt / d.Lpf : 0;
    d.Rf = f.R;
  }
  MemoVypis();
  Call(f.Hooks.ResultTable);
}

// ------------------------------------------------------------ grid rows

int FitGridRowCount() { return 5 * FW().np + FW().nb + 1; }

bool FitGridRecord(int row, int& kind, int& k) {
  const TFitWork& f = FW();
  // Row 0 is the header and belongs to no record.
  if (row < 1 || row >= FitGridRowCount()) return false;
  if (row <= 5 * f.np) {
    // Rows run through all peaks of one kind before the next kind. With two peaks, row 3 is "T1"
    // and row 11 the first background coefficient. With no peaks this branch is not reached, so
    // there is no division by zero.
    kind = (row - 1) / f.np;
    k = (row - 1) % f.np + 1;
  } else {
    kind = fkBackground;
    k = row - 5 * f.np;
  }
  return true;
}

FitGridRow RecordGridCells(int kind, int k) {
  const FitParam& p = FitRecord(kind, k);
  // Intensity rows show heights, so value, esd and shift are all scaled by h; the record itself
  // keeps I.
  const double h = kind == fkIntensity ? ShapeFactor(FitRecord(fkEta, k).Value) : 1.0;
  const int d = FitKindDecimals(kind, k);
  FitGridRow cells;
  cells[0] = p.Label;
  cells[1] = p.Name;
  cells[2] = FixedCell(p.Value * h, d);
  cells[3] = FixedCell(p.Esd * h, d);
  cells[4] = FixedCell((p.Value - p.PrevValue) * h, d);
  cells[5] = RecordConverged(p) ? "" : "X";
  // This is the cell that gets read back, so its digits limit what a value keeps through the grid.
  // The background has six significant digits here because fixed decimals could lose a small
  // coefficient.
  cells[6] = kind == fkBackground ? FormatText("%12.6g", p.Value) : cells[2];
  cells[7] = std::to_string(p.Code);
  cells[8] = FormatText("%.3f", p.Mult);
  return cells;
}

void ReadRecordGridCells(int kind, int k, const FitGridRow& cells) {
  FitParam& p = FitRecord(kind, k);
  double v = 0;
  // Each cell is taken on its own: unreadable text keeps the old value, code or factor and doesn't
  // stop the others from being read.
  if (StrToRealOk(cells[6], v)) {
    if (kind == fkIntensity) {
      // A height: divided by h of the peak's eta as it stands now.
      const double h = ShapeFactor(FitRecord(fkEta, k).Value);
      if (h != 0) p.Value = v / h;
    } else {
      p.Value = v;
    }
  }
  int c = 0;
  if (StrToIntOk(cells[7], c)) p.Code = c;
  if (StrToRealOk(cells[8], v)) p.Mult = v;
}

}  // namespace morvelan::tarvello
