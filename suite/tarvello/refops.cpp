// Reference operations on the slot model.
#include "suite/tarvello/refops.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/q_numeri.h"
#include "suite/tarvello/intensity.h"
#include "suite/tarvello/interp.h"
#include "suite/tarvello/labels.h"
#include "suite/tarvello/obscalc.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/tarvellofit.h"
#include "suite/tarvello/zoom.h"

namespace morvelan::tarvello {

namespace {

TSeries& S(int s) { return Tarvello.Slots.Series[s]; }
txdat& HX(int s) { return Tarvello.Slots.XrdSlots[s]; }
tpdat& HP(int r) { return Tarvello.Slots.PntSlots[r]; }
constexpr double kDeg = M_PI / 180.0;

// The diffractogram a reference is fitted to: its group's, else the focused one.
int XrdForPnt(int r) {
  // A grouped reference does not fall back on the focused diffractogram: when its group has no
  // open one the result is -1 and callers leave the reference alone.
  const int x = HP(r).Group != 0 ? XrdOfPntGroup(r) : Tarvello.Slots.FocusXrd;
  return XrdSlotUsed(x) ? x : -1;
}

bool InXRange(int xrd, double x) { return x >= S(xrd).MinX() && x <= S(xrd).MaxX(); }

// The highest point (first of equal ones) within `half` points of the point
// nearest to x; -1 for an empty series.
int HighestNear(int xrd, double x, int half) {
  const int j = NearestPointAny(xrd, 0, x);
  if (j < 0) return -1;
  // The window is cut at the ends of the series: nearest point 1 with half = 3 searches points 0
  // to 4.
  const int first = std::max(0, j - half), last = std::min(S(xrd).Count() - 1, j + half);
  return IndexOfMaxY(xrd, first, last);
}

// Shared by both mouse commands: while one runs, a nested call of either returns at once instead
// of moving the lines a second time.
bool SnapRunning = false;

}  // namespace

// ------------------------------------------------------------ normalisation

void NormPntToXrd(int r) {
  if (!PntSlotHasLines(r)) return;
  const int xrd = XrdForPnt(r);
  if (xrd < 0) return;
  const int k = IndexOfMaxYWithin(r, xrd);
  if (k < 0) return;
  // Mode 1 aims at the diffractogram's intensity under the strongest line, above its minimum; mode
  // 2 at the whole intensity span. In other modes the target stays 0 and the reference is left
  // unchanged.
  double target = 0;
  switch (Tarvello.Settings.NormRefToDifMax) {
    case 1: target = XrdIntensityAt(xrd, S(r).X(k)) - S(xrd).MinY(); break;
    case 2: target = HX(xrd).IntMax - HX(xrd).IntMin; break;
    default: break;
  }
  const double d = S(r).Y(k) - HP(r).IntShift;
  // The height is measured without the reference's own shift: a line at 600 with shift 100 and a
  // target of 250 gives 0.5. A zero height, like a zero target, yields 0 and ends the method
  // before the lines could be flattened.
  const double factor = d == 0 ? 0 : target / d;
  if (factor == 0) return;
  BasicMathPnt(r, 0, 1, factor, 0, 0);
}

void NormFocusedPnt() {
  const int r = Tarvello.Slots.FocusPnt;
  if (ListUsedXrd().empty() || !PntSlotUsed(r)) return;
  NormPntToXrd(r);
  RelabelPnt(r, RelabelIntensities);
}

void NormAllPnt() {
  for (int r : ListUsedPnt()) {
    // SourceKind 1 exempts a reference from one pass over all references: it is set to 0 here and
    // the next pass treats it normally. Values other than 0 and 1 are passed over and kept.
    if (HP(r).SourceKind == 1) {
      HP(r).SourceKind = 0;
    } else if (HP(r).SourceKind == 0) {
      NormPntToXrd(r);
      RelabelPnt(r, RelabelIntensities);
    }
  }
  Call(Tarvello.Ops.HlavPntLabel);
}

void ResetPntAbsolute(int r) {
  if (!PntSlotHasLines(r)) return;
  const double m = S(r).MaxY();
  // A reference whose lines are all equally high, so also one with a single line, is left as it
  // is; a maximum of 0 cannot be scaled.
  if (m == 0 || S(r).MinY() == m) return;
  BasicMathPnt(r, 0, m, HP(r).IntMax, 0, 0);
}

void ResetFocusedPnt() {
  const int r = Tarvello.Slots.FocusPnt;
  if (!PntSlotUsed(r)) return;
  ResetPntAbsolute(r);
  RelabelPnt(r, RelabelIntensities);
}

void ResetAllPnt() {
  for (int r : ListUsedPnt()) {
    ResetPntAbsolute(r);
    RelabelPnt(r, RelabelIntensities);
  }
  Call(Tarvello.Ops.HlavPntLabel);
}

// ------------------------------------------------------------ lines to maxima

void MovePntToXrdMax(int r, int limit) {
  // Moves lines independently, unlike ScalePntD: a line takes both position and height of the
  // highest point within `limit` points, not degrees. Neighbouring lines can therefore end on the
  // same maximum. Lines outside the diffractogram stay where they are.
  if (!PntSlotHasLines(r)) return;
  const int xrd = XrdForPnt(r);
  if (xrd < 0 || S(xrd).Count() == 0) return;
  TSeries& t = S(r);
  for (int k = 0; k < t.Count(); ++k) {
    if (!InXRange(xrd, t.X(k))) continue;
    const int m = HighestNear(xrd, t.X(k), limit);
    if (m < 0) continue;
    t.SetX(k, S(xrd).X(m));
    t.SetY(k, S(xrd).Y(m));
  }
}

// Gives -1 when the dialog is cancelled or not connected, which callers take as "do nothing". An
// answer outside 1..25 becomes 3.
int AskShiftLimit() {
  int v = 3;
  if (!Tarvello.Ops.AskNumber || !Tarvello.Ops.AskNumber("To Diffractogram Max.", "Shift limit", 3, 1, 1, 25, v))
    return -1;
  return v < 1 || v > 25 ? 3 : v;
}

void MoveFocusedPntToMax() {
  const int r = Tarvello.Slots.FocusPnt;
  if (!PntSlotHasLines(r)) return;
  const int limit = AskShiftLimit();
  if (limit < 0) return;
  MovePntToXrdMax(r, limit);
  RelabelPnt(r, RelabelPositionsAndIntensities);
}

void MoveAllPntToMax() {
  const int limit = AskShiftLimit();
  if (limit < 0) return;
  for (int r : ListUsedPnt()) {
    // The same one-time exemption as in NormAllPnt; whichever of the two passes runs first uses it
    // up.
    if (HP(r).SourceKind == 1) {
      HP(r).SourceKind = 0;
    } else if (HP(r).SourceKind == 0) {
      MovePntToXrdMax(r, limit);
      RelabelPnt(r, RelabelPositionsAndIntensities);
    }
  }
  Call(Tarvello.Ops.HlavPntLabel);
}

// ------------------------------------------------------------ d-value stretch

void ScalePntD(int line, double x) {
  // Multiplies the d-values of all lines by one ratio, chosen so that the given line lands on x.
  // Their relative spacing in d is kept, as for a uniformly expanded or shrunken lattice.
  const int r = Tarvello.Slots.FocusPnt, xrd = Tarvello.Slots.FocusXrd;
  if (!PntSlotHasLines(r) || !XrdSlotUsed(xrd) || line < 0 || line >= S(r).Count()) return;
  const double lambda = HX(xrd).Alpha1;
  TSeries& t = S(r);
  const double dl = TwoThetaToD(lambda, t.X(line));
  if (dl == 0) {
    AddMessage("d=0");
    return;
  }
  // Moving a line from 30 to 30.5 degrees gives a ratio of about 0.984, whatever the wavelength; a
  // line at 60 then goes to about 61.08. Ratios outside 0.5..2 are refused before anything has
  // moved.
  const double ratio = TwoThetaToD(lambda, x) / dl;
  if (ratio < 0.5 || ratio > 2) {
    AddMessage(FormatText("d-value change Out of Range %4.3f", ratio));
    return;
  }
  for (int k = 0; k < t.Count(); ++k) t.SetX(k, DToTwoTheta(lambda, ratio * TwoThetaToD(lambda, t.X(k))));
  // Normalising comes after the move because the target height may be read at the new line
  // position. It rewrites labels that show intensities, so those showing positions need the call
  // that follows.
  NormFocusedPnt();
  RelabelPnt(r, RelabelPositionsAndIntensities);
  Tarvello.Nav.PntStepIndex = line;
}

void SnapPntLine(int line) {
  const int r = Tarvello.Slots.FocusPnt, xrd = Tarvello.Slots.FocusXrd;
  if (!PntSlotHasLines(r) || !XrdSlotUsed(xrd) || line < 0 || line >= S(r).Count()) return;
  // The search width counts points to either side of the line. The maximum found fixes where this
  // line goes, and ScalePntD takes the other lines along.
  const int m = HighestNear(xrd, S(r).X(line), Tarvello.Values.SnapHalfWidth);
  if (m < 0) return;
  ScalePntD(line, S(xrd).X(m));
}

void SnapPntToXrdMax() {
  const int r = Tarvello.Slots.FocusPnt, xrd = Tarvello.Slots.FocusXrd;
  if (!PntSlotHasLines(r) || !XrdSlotUsed(xrd) || HX(xrd).Step == 0) return;
  const int k = IndexOfMaxYWithin(r, xrd);
  if (k >= 0) SnapPntLine(k);
}

// x is set to the mouse position even when -1 is returned. The search is limited to the current
// zoom.
int PntLineAtMouse(double& x) {
  x = Tarvello.Nav.MouseX;
  const int r = Tarvello.Slots.FocusPnt;
  if (!PntSlotHasLines(r)) return -1;
  return NearestPointAny(r, 1, x, CurrentZoomRange());
}

void SnapMouseLineToMax() {
  if (SnapRunning) return;
  SnapRunning = true;
  double x = 0;
  const int k = PntLineAtMouse(x);
  if (k >= 0) SnapPntLine(k);
  SnapRunning = false;
}

void SnapMouseLineToCursor() {
  if (SnapRunning) return;
  SnapRunning = true;
  double x = 0;
  const int k = PntLineAtMouse(x);
  if (k >= 0) ScalePntD(k, x);
  SnapRunning = false;
}

// ------------------------------------------------------------ base

void SetPntBase(int r, int slot) {
  if (!PntSlotHasLines(r)) return;
  double base = 0;
  // A slot below 1 releases the reference from its group and puts its base back to 0.
  if (slot < 1) {
    HP(r).Group = 0;
  } else {
    if (!XrdSlotUsed(slot)) return;
    base = S(slot).MinY();
    // An ungrouped diffractogram founds a group with a negative number and the reference gets the
    // positive one: a new group 4 is stored as -4 and 4. XrdForPnt later finds the diffractogram
    // through it.
    if (HX(slot).Group == 0) HX(slot).Group = -NewGroup();
    HP(r).Group = std::abs(HX(slot).Group);
  }
  // The old base is read before SetPntOrigin changes it. The lines shift by the difference, which
  // keeps their heights above the base: from base 0 to 20, a line at 150 goes to 170.
  const double current = S(r).BarBase;
  if (base != current) BasicMath(r, 0, 1, 1, 0, base - current);
  SetPntOrigin(r, base);
}

// ------------------------------------------------------------ reference to diffractogram

void PntToProfile(int r, int shape, int target, double width) {
  // Adds up the contributions of all lines at each angle of the focused diffractogram, which
  // supplies the grid and the wavelengths. Target 1 makes a new diffractogram, target 2 puts the
  // profile in WorkPnt, and another target leaves it in WorkXrd. Both work buffers are
  // overwritten.
  const int xrd = Tarvello.Slots.FocusXrd;
  if (!PntSlotHasLines(r) || !XrdSlotUsed(xrd) || shape < 1 || shape > 3) return;
  CopyPntToWork(r);
  CopyXrdToWork(xrd);
  const int n = WorkXrd.H.N, lines = WorkPnt.H.N;
  const double a1 = WorkXrd.H.Alpha1;
  // The twin of a line follows from sin(theta) times this ratio: 1.0025 puts the twin of a line at
  // 40 degrees near 40.10. Without a second wavelength the ratio is 1 and the twin falls on the
  // line itself.
  const double q = WorkXrd.H.Alpha2 > 0 && a1 != 0 ? WorkXrd.H.Alpha2 / a1 : 1;
  const double ratio = WorkXrd.H.Ratio;
  if (shape == 1) Tarvello.FitWork.Window = 15;
  for (int i = 1; i <= n; ++i) {
    const double x = WorkXrd.X[static_cast<size_t>(i)];
    double y = 0;
    for (int k = 1; k <= lines; ++k) {
      const double p = WorkPnt.Pos[static_cast<size_t>(k)], I = WorkPnt.Int[static_cast<size_t>(k)];
      const double dist = std::fabs(p - x);
      switch (shape) {
        case 1:
          // Lines further than three widths away are left out, so the tails are cut there.
          if (dist < 3 * width) {
            y += ProfileInWindow(x, I, p, width, 0.75);
            // A twin beyond 180 degrees does not exist; the line has none.
            const double s = q * std::sin(p / 2 * kDeg);
            if (std::fabs(s) <= 1) y += ratio * ProfileInWindow(x, I, 2 * std::asin(s) / kDeg, width, 0.75);
          }
          break;
        case 2:
          // A box of total width `width`, with the full intensity inside.
          if (dist < width / 2) y += I;
          break;
        default:
          // A triangle falling to zero at `width`: with width 0.2, a distance of 0.05 gives 0.75
          // of the intensity.
          if (dist < width) y += I * (1 - dist / width);
          break;
      }
    }
    WorkXrd.Y[static_cast<size_t>(i)] = y;
  }
  if (target == 1) {
    WorkXrd.H.Name = WorkPnt.H.Name;
    WorkXrd.H.Sample = WorkPnt.H.Header;
    WorkXrd.H.StepTime = 1;
    WorkXrd.H.Group = 0;
    WorkXrd.H.Site = "Calculated from Reference";
    WorkXrd.H.FileName.clear();
    TTarvelloForm::NovaData("");
  } else if (target == 2) {
    // Points above zero replace the reference lines in WorkPnt, as ScalarMatch expects. Points
    // beyond MaxPntLines are dropped, so a fine grid may lose its high-angle end.
    int m = 0;
    for (int i = 1; i <= n && m < MaxPntLines; ++i) {
      if (WorkXrd.Y[static_cast<size_t>(i)] <= 0) continue;
      ++m;
      WorkPnt.Pos[static_cast<size_t>(m)] = WorkXrd.X[static_cast<size_t>(i)];
      WorkPnt.Int[static_cast<size_t>(m)] = WorkXrd.Y[static_cast<size_t>(i)];
      WorkPnt.Label[static_cast<size_t>(m)] = " ";
    }
    WorkPnt.H.N = m;
  }
}

double LocalPolyAt(int series, int coefficients, int points, double x) {
  const TSeries& t = S(series);
  const int last = t.Count() - 1;
  // Requests that cannot be fitted give 0, as does a singular system further down; a caller cannot
  // tell this from a fitted value of 0.
  if (points < 1 || coefficients < 1 || coefficients > points || points > last + 1 || points > MaxUnknowns)
    return 0;
  int start;
  if (points == 1) {
    start = NearestPointAny(series, 0, x);
  } else {
    int j = NearestPointBelow(series, 0, x);
    if (j < 0) j = 0;
    // The window is placed around x and pushed inside the series: with 3 points and index 4 below
    // x it covers 3 to 5; with index 10 as the last point it covers 8 to 10.
    start = std::max(0, std::min(last, j + points / 2) - points + 1);
  }
  if (start < 0 || start + points - 1 > last) return 0;
  // The abscissae are centred on the window and scaled into -1..1 before
  // the normal equations: the same polynomial, but positions of tens of
  // degrees raised to the 8th power would leave the system ill-conditioned.
  double mean = 0;
  for (int i = 0; i < points; ++i) mean += t.X(start + i);
  mean /= points;
  double scale = 0;
  for (int i = 0; i < points; ++i) scale = std::max(scale, std::fabs(t.X(start + i) - mean));
  // A single point, or points at one angle, has no spread; 1 avoids a division by zero.
  if (scale == 0) scale = 1;
  std::vector<double> xs(static_cast<size_t>(points) + 1), ys(xs.size()), ws(xs.size(), 1.0);
  for (int i = 1; i <= points; ++i) {
    xs[static_cast<size_t>(i)] = (t.X(start + i - 1) - mean) / scale;
    ys[static_cast<size_t>(i)] = t.Y(start + i - 1);
  }
  auto aug = std::make_unique<TAugMatrix>();
  auto c = std::make_unique<TVector>();
  PolyNormalEq(*aug, coefficients, xs.data(), ys.data(), ws.data(), 1, points);
  long double det = 0;
  uint8_t flag = 0;
  SolveGauss(*aug, *c, coefficients, det, flag);
  if (flag != 0) return 0;
  double v = 0;
  const double u = (x - mean) / scale;
  // Horner's scheme from the highest coefficient down; (*c)(1) is the constant term. u is x on the
  // same centred scale as the fitted abscissae.
  for (int k = coefficients; k >= 1; --k) v = v * u + (*c)(k);
  return v;
}

void PntToBackground(int r) {
  if (ListUsedXrd().size() >= static_cast<size_t>(MaxXrdSlots) || !PntSlotHasLines(r)) return;
  const int xrd = Tarvello.Slots.FocusXrd;
  if (!XrdSlotUsed(xrd)) return;
  CopyPntToWork(r);
  // The lines are copied to the helper series LabelSeries, from which LocalPolyAt reads its
  // supporting points.
  CopySeriesPoints(r, LabelSeries);
  const int lines = S(LabelSeries).Count();
  int n = 3;
  if (!Tarvello.Ops.AskNumber ||
      !Tarvello.Ops.AskNumber("Reference => Diffractogram", "Polynom parameters", 3, 1, 1, std::min(lines, 5), n))
    return;
  if (n < 1 || n > std::min(lines, 5)) return;
  CopyXrdToWork(xrd);
  // The point count is kept across WorkXrdFromWorkPnt and put back, so the curve gets as many
  // points as the focused diffractogram.
  const int points = WorkXrd.H.N;
  WorkXrdFromWorkPnt();
  WorkXrd.H.Sample = FormatText("%s; Pol:%d Dat:%d", WorkPnt.H.Header.c_str(), n, n);
  WorkXrd.H.N = points;
  // n serves both as the number of coefficients and of points, so the local polynomial passes
  // through its n lines instead of smoothing them.
  for (int i = 1; i <= points; ++i)
    WorkXrd.Y[static_cast<size_t>(i)] = LocalPolyAt(LabelSeries, n, n, WorkXrd.X[static_cast<size_t>(i)]);
  TTarvelloForm::NovaData("");
}

// ------------------------------------------------------------ scalar match

void ScalarMatch(int xrd, int r, double width, double& match1, double& match2) {
  // -1 means that no match could be calculated; the early returns leave it in place.
  match1 = match2 = -1;
  if (!PntSlotHasLines(r) || !XrdSlotUsed(xrd)) return;
  if (HX(xrd).Step == 0) {
    AddMessage("Diffractogram to be matched must have constant 2theta step");
    return;
  }
  if (S(xrd).MaxY() <= 0 || S(r).MaxY() <= 0) return;
  CopyPntToWork(r);
  if (width > 0) {
    const int keepFocus = Tarvello.Slots.FocusXrd;
    // PntToProfile takes its grid from the focused diffractogram, so the focus is switched for
    // this one call and put back. Just the number changes; the display is not involved.
    Tarvello.Slots.FocusXrd = xrd;
    PntToProfile(r, 3, 2, width);
    Tarvello.Slots.FocusXrd = keepFocus;
  }
  CopyXrdToWork(xrd);
  const double noise = HX(xrd).Noise;
  const double x0 = S(xrd).MinX(), x1 = S(xrd).MaxX();
  double sum = 0, uu = 0, mm = 0;
  for (int k = 1; k <= WorkPnt.H.N; ++k) {
    const double p = WorkPnt.Pos[static_cast<size_t>(k)];
    if (p < x0 || p > x1) continue;
    double m = XrdIntensityAt(xrd, p);
    // Intensities below the noise count as zero, so background under a line does not raise the
    // match.
    if (m < noise) m = 0;
    const double u = std::max(0.0, WorkPnt.Int[static_cast<size_t>(k)]);
    sum += m * u;
    uu += u * u;
    mm += m * m;
  }
  const double step = HX(xrd).Step;
  // Number of consecutive points above the noise that make a peak: width 0.1 and step 0.02 give
  // 10, and 9 is used without a width.
  const int run = width > 0 && step > 0 ? static_cast<int>(std::lround(2 * width / step)) : 9;
  double pp = 0;
  int count = 0;
  const TSeries& t = S(xrd);
  for (int i = 0; i < t.Count(); ++i) {
    count = t.Y(i) > noise ? count + 1 : 0;
    // The point added lies in the middle of the run: with run = 9 and the ninth point at index 20,
    // point 16 is taken. Shorter spikes add nothing.
    if (count >= run && i - run / 2 >= 0) pp += t.Y(i - run / 2) * t.Y(i - run / 2);
  }
  // Both results are normalised scalar products. The first divides by the peaks of the whole
  // diffractogram, so peaks without a reference line lower it. The second looks at the line
  // positions alone: heights 10, 20 against 5, 10 give 250 / 250 = 1.
  const double d1 = std::sqrt(pp) * std::sqrt(uu), d2 = std::sqrt(uu) * std::sqrt(mm);
  if (d1 > 0) match1 = sum / d1;
  if (d2 > 0) match2 = sum / d2;
}

void ScalarMismatch(int xrd, int r, double width, double& mis1, double& mis2) {
  ScalarMatch(xrd, r, width, mis1, mis2);
  // A match that could not be calculated (-1) shows up as a mismatch of 2.
  mis1 = 1 - mis1;
  mis2 = 1 - mis2;
}

// ------------------------------------------------------------ ratio report

std::string RefRatioText() {
  std::vector<int> refs = ListUsedPnt();
  // -1 marks references without an I/Ic value; they stay out of the total and keep -1.0 in the
  // report.
  std::vector<double> v(refs.size(), -1.0);
  double total = 0;
  for (size_t i = 0; i < refs.size(); ++i) {
    const double iic = HP(refs[i]).IIc;
    if (iic == 0) continue;
    // The highest line divided by I/Ic is the reference's relative amount: 800 / 4 and 300 / 1
    // give 200 and 300, reported as 40 and 60 percent.
    v[i] = S(refs[i]).Count() > 0 ? S(refs[i]).MaxY() / iic : 0;
    total += v[i];
  }
  // No usable amount gives an empty text, on which RefRatioReport neither copies nor shows
  // anything; it also prevents a division by zero below.
  if (total == 0) return "";
  for (double& x : v)
    if (x > 0) x = x / total * 100;
  const int xrd = Tarvello.Slots.FocusXrd;
  std::string text;
  // Two heading lines come first; without a focused diffractogram they are left blank, so the
  // ratios start on the third line either way.
  if (XrdSlotUsed(xrd)) text = HX(xrd).Sample + "\r\n" + HX(xrd).Name + "\r\n";
  else text = "\r\n\r\n";
  for (size_t i = 0; i < refs.size(); ++i)
    text += FormatText("%s%s%1s%5.1f%s", HP(refs[i]).Name.c_str(), "\t", "", v[i], "\r\n");
  return text;
}

void RefRatioReport() {
  const std::string text = RefRatioText();
  if (text.empty()) return;
  Call(Tarvello.Ops.CopyToClipboard, text);
  GetPrompter().ShowMessage(text);
}

void FillRefOps(TarvelloOps& ops) {
  ops.SetPntBase = SetPntBase;
  ops.NormPntToXrd = NormPntToXrd;
  ops.NormAllPnt = NormAllPnt;
  ops.SnapMouseLineToMax = SnapMouseLineToMax;
  ops.SnapMouseLineToCursor = SnapMouseLineToCursor;
  ops.InicObsCalc = InicObsCalc;
}

}  // namespace morvelan::tarvello
