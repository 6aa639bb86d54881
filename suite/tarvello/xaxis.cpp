// Step and x-axis conversions of diffractogram and reference slots.
#include "suite/tarvello/xaxis.h"
#include "suite/tarvello/hlavs_model.h"
#include "suite/tarvello/macrou.h"

#include "suite/tarvello/refops.h"
#include "suite/tarvello/tarvellopdf.h"

#include "suite/tarvello/intensity.h"
#include "suite/tarvello/ranges.h"
#include "suite/tarvello/grafkeys.h"
#include "suite/tarvello/zoom.h"
#include "suite/tarvello/settings.h"

#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/interp.h"
#include "suite/tarvello/slotstore.h"

namespace morvelan::tarvello {

namespace {

TSlotModel& M() { return Tarvello.Slots; }
TSeries& S(int s) { return Tarvello.Slots.Series[s]; }

const std::string OutOfRange = "2Theta out of range";

// Pascal's Round in double precision: ties to even, no integer conversion,
// so a hostile range cannot overflow before it is compared with a capacity.
double RoundReal(double x) { return std::nearbyint(x); }

// Both limits count as inside; a zero wavelength or a NaN makes callers leave the slot as it is.
bool InWavelengthRange(double lambda) { return lambda >= MinWavelength && lambda <= MaxWavelength; }

// Applies f to every x of a slot: a diffractogram is sorted by x again,
// a reference's lines change in place (each keeps its label index).
template <class F>
void MapX(int slot, F f) {
  // The sort waits until every x is set, because sorting in between would move points the loop has
  // yet to reach. It is needed since d falls as the angle rises: with 1.5406, angles 20 and 40
  // become d 4.44 and 2.25, in reverse order.
  TSeries& t = S(slot);
  for (int k = 0; k < t.Count(); ++k) t.SetX(k, f(t.X(k)));
  if (IsXrdIndex(slot)) t.SortByX();
}

// Runs f on the header of either kind of slot.
template <class F>
void WithHeader(int slot, F f) {
  if (IsXrdIndex(slot)) f(M().XrdSlots[slot]);
  else if (IsPntIndex(slot)) f(M().PntSlots[slot]);
}

// Alpha1 == 0 marks a slot whose x is no longer an angle, so a second call does nothing. The old
// wavelength is kept aside before the header is cleared, as the mapping still needs it. With
// 1.5406, x = 30 gives d = 2.976, or 0.1129 as 1/d^2.
template <class Header>
void ToDOrQ(int slot, Header& h, bool inverseSquare) {
  double old = h.Alpha1;
  if (old == 0) return;
  h.Alpha1 = h.Alpha2 = h.Ratio = 0;
  h.Anode = h.FirstAnode;
  MapX(slot, [&](double x) {
    double d = TwoThetaToD(old, x);
    if (!inverseSquare) return d;
    return d == 0 ? 0.0 : 1 / (d * d);
  });
}

// Goes from the old angle to d and from there to the new angle. Without an old wavelength x is
// taken to be d already, so a slot in 1/d^2 must be brought back with ToFirstTwoTheta first.
template <class Header>
void ToTwoThetaAt(int slot, Header& h, double lambda) {
  if (!InWavelengthRange(lambda) || lambda == h.Alpha1) return;
  double old = h.Alpha1;
  h.Alpha1 = lambda;
  h.Alpha2 = h.Ratio = 0;
  h.Anode.clear();
  MapX(slot, [&](double x) { return DToTwoTheta(lambda, old > 0 ? TwoThetaToD(old, x) : x); });
}

template <class Header>
void ToFirstTwoTheta(int slot, Header& h) {
  double b = h.FirstAlpha1;
  if (!InWavelengthRange(b) || b == h.Alpha1) return;
  double old = h.Alpha1;
  h.Anode = h.FirstAnode;
  h.Alpha1 = h.FirstAlpha1;
  h.Alpha2 = h.FirstAlpha2;
  h.Ratio = h.FirstRatio;
  // Values.XUnit must still hold the unit being left while this runs; SetXUnit therefore stores
  // the new one only after its slots are converted. From unit 4, x = 0.25 becomes d = 2 before the
  // angle is computed.
  bool fromQ = Tarvello.Values.XUnit == 4;
  MapX(slot, [&](double x) {
    if (fromQ) x = x > 0 ? std::sqrt(1 / x) : 0;
    if (old > 0) x = TwoThetaToD(old, x);
    return DToTwoTheta(b, x);
  });
}

// Converts one slot to the unit when its wavelength says it is not there yet.
template <class Header>
void ConvertSlot(int slot, Header& h, int unit) {
  const int f = M().FocusXrd;
  switch (unit) {
    case 0:
      if (h.Alpha1 != h.FirstAlpha1) ToFirstTwoTheta(slot, h);
      break;
    case 1:
      if (XrdSlotUsed(f) && h.Alpha1 != M().XrdSlots[f].FirstAlpha1) XToFocusedAnode(slot);
      break;
    case 2:
      if (h.Alpha1 != Tarvello.Values.ChosenWavelength) ToTwoThetaAt(slot, h, Tarvello.Values.ChosenWavelength);
      break;
    // Slots in d and in 1/d^2 both have Alpha1 0, so this test can't tell them apart and would
    // leave a d slot unchanged for unit 4. SetXUnit avoids that by passing through unit 0.
    case 3:
    case 4:
      if (h.Alpha1 != 0) ToDOrQ(slot, h, unit == 4);
      break;
  }
}

// The escaped bytes are the angstrom sign in UTF-8.
std::string LambdaTitle(double lambda) { return "2theta, Lam=" + GeneralText(lambda) + " \xc3\x85"; }

std::string AxisTitle(int unit) {
  switch (unit) {
    case 1: {
      int f = M().FocusXrd;
      if (!XrdSlotUsed(f)) return "2theta";
      const txdat& h = M().XrdSlots[f];
      if (TrimRightSpaces(h.Anode).empty()) return LambdaTitle(h.Alpha1);
      return "2theta(" + h.Anode + "Ka1)";
    }
    case 2: return LambdaTitle(Tarvello.Values.ChosenWavelength);
    case 3: return "d[A]";
    case 4: return "Q = 1/d[A]^2";
    default: return "2theta";
  }
}

}  // namespace

void UpdateSlotRange(int slot) {
  if (!IsXrdIndex(slot)) return;
  txdat& h = M().XrdSlots[slot];
  const TSeries& t = S(slot);
  h.First2Theta = t.MinX();
  h.Last2Theta = t.MaxX();
  // The first spacing is only a candidate: one later spacing off by more than the tolerance makes
  // Step 0, which stands for uneven points. For 10, 10.02, 10.04, 10.07 the last gap of 0.03 does
  // so.
  h.Step = t.Count() < 2 ? 0 : Round8(t.X(1) - t.X(0));
  if (h.Step > 0)
    for (int k = 0; k + 1 < t.Count(); ++k)
      if (std::fabs(t.X(k + 1) - t.X(k) - h.Step) > CommonPointTolerance) {
        h.Step = 0;
        break;
      }
}

// Fills the gaps of an uneven diffractogram, taking its first spacing as the step. Points 10,
// 10.02, 10.08 give g = 0.02; the gap of 0.06 is three steps, so 10.04 and 10.06 are added. Until
// all checks have passed, only the work copy is touched and the slot stays unchanged.
void FillStep(int slot) {
  if (!XrdSlotUsed(slot)) return;
  const txdat& h = M().XrdSlots[slot];
  if (h.Step != 0) return AddMessage(h.Name + ": 2Theta Step <> 0");
  if (S(slot).Count() < 3) return AddMessage(h.Name + ": Number of data < 3");
  CopyXrdToWork(slot);
  const int n = WorkXrd.H.N;
  const std::vector<double>& X = WorkXrd.X;
  const double g = Round8(X[2] - X[1]);
  // Two first points at practically the same x would otherwise make g a zero divisor below.
  if (g == 0) return;

  // Every x must lie on the grid of g within 2e-8.
  int misfits = 0;
  std::string list;
  for (int i = 1; i <= n; ++i) {
    // The grid is counted from 0, not from the first point. A fraction above 0.5 is measured to
    // the grid line above, then scaled back to x: 10.0199999999 / 0.02 = 500.999999995 is 5e-9
    // steps off, or 1e-10 in x, and fits.
    double q = X[static_cast<size_t>(i)] / g;
    double f = std::fabs(q - std::trunc(q));
    if (f > 0.5) f = 1 - f;
    if (f * g <= CommonPointTolerance) continue;
    ++misfits;
    if (misfits <= 9) list += GeneralText(X[static_cast<size_t>(i)]) + " ";
    else if (misfits == 10) list += "...";
  }
  if (misfits > 0) {
    AddMessage(FormatText("%d data do not fit 2Theta Step %4.3f", misfits, g));
    AddMessage(list);
    return;
  }

  // The count is summed in double and checked before anything is added.
  double total = n;
  for (int j = 2; j <= n; ++j) {
    double d = X[static_cast<size_t>(j)] - X[static_cast<size_t>(j - 1)];
    if (std::fabs(d - g) > CommonPointTolerance) total += RoundReal(d / g) - 1;
  }
  // The insertion below relies on this limit, both for its conversion to int and for its writes
  // beyond index n.
  if (total > MaxXrdPoints) return AddMessage(FormatText("Too many data, maximum is %d", MaxXrdPoints));

  int count = n;
  for (int j = 2; j <= n; ++j) {
    double x0 = X[static_cast<size_t>(j - 1)];
    double d = X[static_cast<size_t>(j)] - x0;
    if (std::fabs(d - g) <= CommonPointTolerance) continue;
    int extra = static_cast<int>(RoundReal(d / g)) - 1;
    // New points go behind the n old ones, out of x order, so the X values the outer loop still
    // reads are not overwritten.
    for (int m = 1; m <= extra; ++m) {
      ++count;
      WorkXrd.X[static_cast<size_t>(count)] = x0 + m * g;
      WorkXrd.Y[static_cast<size_t>(count)] = SeriesIntensityAt(slot, x0 + m * g);
    }
  }
  TSeries& t = S(slot);
  // Cleared only now, because SeriesIntensityAt was given this slot for the inserted points. The
  // work arrays count from 1, hence the subspan from index 1.
  t.Clear();
  t.AddMany(std::span<const double>(WorkXrd.X).subspan(1, static_cast<size_t>(count)),
            std::span<const double>(WorkXrd.Y).subspan(1, static_cast<size_t>(count)));
  WorkXrd.H.N = count;
  WorkXrd.H.Step = g;
  M().XrdSlots[slot] = WorkXrd.H;
  Call(Tarvello.Ops.HlavXrdLabel);
  Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
  TTarvelloForm::NastavFokusXrd(M().FocusXrd);
}

// Resamples the slot into a new diffractogram; step 0 asks the user. The ends are rounded to
// multiples of the step: with 0.02, a range of 10.013 to 10.071 becomes 10.02 to 10.08, which
// makes 4 points.
void ChangeStep(int slot, double step) {
  if (!XrdSlotUsed(slot)) return;
  CopyXrdToWork(slot);
  if (step == 0) {
    double value = 0.02;
    if (!InputReal(FormatText("New diffractogram based on %s", WorkXrd.H.Name), "With constant step 2theta", value,
                   0.001, 100))
      return;
    step = value;
  }
  const double s = std::fabs(RoundReal(step / 0.001) * 0.001);
  // A step given below half a thousandth (a macro's "changestep 0.0004")
  // rounds to no spacing at all: nothing is made, and the user is told.
  if (s == 0 || !std::isfinite(s))
    return AddMessage(FormatText("%s: step %g gives no point spacing (0.001 at least), no new diffractogram",
                                 WorkXrd.H.Name, step));
  const double first = RoundReal(WorkXrd.H.First2Theta / step) * step;
  const double last = RoundReal(WorkXrd.H.Last2Theta / step) * step;
  const double n = RoundReal((last - first) / s) + 1;
  // Written as a negated comparison so that a NaN count is refused too, before the conversion to
  // int.
  if (!(n <= MaxXrdPoints)) return AddMessage(OutOfRange);
  const int count = static_cast<int>(n);
  for (int i = 0; i < count; ++i) {
    double x = first + i * s;
    WorkXrd.X[static_cast<size_t>(i + 1)] = x;
    WorkXrd.Y[static_cast<size_t>(i + 1)] = XrdIntensityAt(slot, x);
  }
  WorkXrd.H.N = std::max(count, 0);
  WorkXrd.H.Zero = WorkXrd.H.Displacement = 0;
  WorkXrd.H.Group = 0;
  TTarvelloForm::NovaData(std::string());
  TTarvelloForm::NastavFokusXrd(slot);
}

void DoubleStep(int slot) {
  if (!XrdSlotUsed(slot) || M().XrdSlots[slot].Step == 0) return;
  CopyXrdToWork(slot);
  const int n = WorkXrd.H.N;
  int m = 0;
  // In place: pair (2m+1, 2m+2) is read before point m+1 <= 2m+1 is written.
  for (int j = 1; j + 1 <= n; j += 2) {
    ++m;
    double x = (WorkXrd.X[static_cast<size_t>(j)] + WorkXrd.X[static_cast<size_t>(j + 1)]) / 2;
    double y = WorkXrd.Y[static_cast<size_t>(j)] + WorkXrd.Y[static_cast<size_t>(j + 1)];
    WorkXrd.X[static_cast<size_t>(m)] = x;
    WorkXrd.Y[static_cast<size_t>(m)] = y;
  }
  txdat& h = WorkXrd.H;
  h.N = m;
  // Beyond index m the work arrays still hold points of the source, so X[1] and X[2] are read only
  // when that many pairs were made.
  h.First2Theta = m > 0 ? WorkXrd.X[1] : 0;
  h.Step = m > 1 ? WorkXrd.X[2] - WorkXrd.X[1] : 0;
  h.Last2Theta = m > 0 ? WorkXrd.X[static_cast<size_t>(m)] : 0;
  h.Name += "_2th";
  // Each new point holds the intensity of two old ones, so it stands for twice the time.
  h.StepTime *= 2;
  // A copy of a leader would make a second leader of the same group.
  if (h.Group < 0) h.Group = 0;
  TTarvelloForm::NovaData(std::string());
}

// Multiplies every d by the ratio at an unchanged wavelength: with 1.5406 and ratio 1.01, the
// angle 30 moves to about 29.70. The new positions are collected first, so one point out of range
// leaves the whole slot as it was.
bool ChangeDSpacing(int slot, double ratio) {
  if (!XrdSlotUsed(slot)) return false;
  txdat& h = M().XrdSlots[slot];
  TSeries& t = S(slot);
  std::vector<double> moved(static_cast<size_t>(t.Count()));
  for (int k = 0; k < t.Count(); ++k) {
    double d = ratio * TwoThetaToD(h.Alpha1, t.X(k));
    double x = DToTwoTheta(h.Alpha1, d);
    if (d * x == 0) {
      AddMessage(OutOfRange);
      return false;
    }
    moved[static_cast<size_t>(k)] = x;
  }
  for (int k = 0; k < t.Count(); ++k) t.SetX(k, moved[static_cast<size_t>(k)]);
  t.SortByX();
  h.First2Theta = t.MinX();
  h.Last2Theta = t.MaxX();
  // Points evenly spaced in angle are no longer so after d is scaled.
  h.Step = 0;
  return true;
}

void SetXUnit(int unit) {
  int& current = Tarvello.Values.XUnit;
  // Leaving 1/d^2, or going from d to it, passes through the first wavelength's angles. The inner
  // call has unit 0, which fails both conditions, so the recursion ends there.
  if ((current == 4 && unit != 0) || (current == 3 && unit == 4)) SetXUnit(0);
  for (int s : ListUsedXrd()) {
    ConvertSlot(s, M().XrdSlots[s], unit);
    UpdateSlotRange(s);
  }
  for (int r : ListUsedPnt()) ConvertSlot(r, M().PntSlots[r], unit);
  // Set even when the unit stays the same, since the focus or the chosen wavelength named in the
  // title may have changed.
  Tarvello.BottomAxisTitle = AxisTitle(unit);
  if (unit != current) {
    current = unit;
    Call(Tarvello.Ops.ZoomToAllXrd);
    Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
  }
}

// Like the other single-slot conversions below, this changes x and the wavelength fields only;
// First2Theta, Last2Theta and Step stay as they were until UpdateSlotRange runs.
void XToFirstTwoTheta(int slot) {
  WithHeader(slot, [&](auto& h) { ToFirstTwoTheta(slot, h); });
}

void XToFocusedAnode(int slot) {
  int f = M().FocusXrd;
  if (!XrdSlotUsed(f)) return;
  const txdat& d = M().XrdSlots[f];
  double lambda = d.FirstAlpha1;
  // A copy, not a reference: when slot is the focused one itself, ToTwoThetaAt clears this very
  // field before it is written back.
  std::string anode = d.Anode;
  WithHeader(slot, [&](auto& h) {
    ToTwoThetaAt(slot, h, lambda);
    h.Anode = anode;
  });
}

void XToTwoThetaAt(int slot, double lambda) {
  WithHeader(slot, [&](auto& h) { ToTwoThetaAt(slot, h, lambda); });
}

void XToD(int slot) {
  WithHeader(slot, [&](auto& h) { ToDOrQ(slot, h, false); });
}

void XToInverseD2(int slot) {
  WithHeader(slot, [&](auto& h) { ToDOrQ(slot, h, true); });
}

void LambdaRangeError() {
  AddMessage(FormatText("Lambda must be in the range: %3.2f - %3.2f A", MinWavelength, MaxWavelength));
}

void FillLibraryOps(TarvelloOps& ops) {
  ops.SetXUnit = SetXUnit;
  FillSettingsOps(ops);
  FillZoomOps(ops);
  FillGrafKeysOps(ops);
  FillIntensityOps(ops);
  FillRangesOps(ops);
  FillRefOps(ops);
  FillPdfOps(ops);
  // Assigned after the Fill calls, so these two handlers replace any set there. The grid asked for
  // is ignored: each request runs the same refresh.
  ops.RefreshListWindow = [](ListGrid) { NastrkejMaky(); };
  ops.LoadMacroFile = LoadMacroFile;
}

}  // namespace morvelan::tarvello
