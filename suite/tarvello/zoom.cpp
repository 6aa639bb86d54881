// Ranges, undo stack, saved zooms, shifts, full ranges, kept intensity
// minimum, label increment, cross hair wavelength marks and name marks.
#include "suite/tarvello/zoom.h"

#include <algorithm>
#include <cmath>

#include "suite/common/konstant.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/slots.h"
#include "suite/tarvello/xaxis.h"

namespace morvelan::tarvello {

namespace {

// Holds the chart's axis ranges in Tarvello.Zoom and changes them for zooming, shifting, undo and
// typed input. Range requests end in SetXRange or SetYRange, which store a valid range and run
// AfterZoom; that corrects the intensity minimum, copies the top axis, recounts points, rescales
// the percent axis, moves the name marks and reports through Ops.ZoomChanged. Undo is separate: a
// view is recorded when PushMainZoom runs after the range change, so the stack's entry 1 is the
// view just set. Full views take their limits from the series in Tarvello.Slots.
TZoomState& Z() { return Tarvello.Zoom; }
TSlotModel& M() { return Tarvello.Slots; }

ZoomEntry CurrentEntry() { return {Z().BottomMin, Z().BottomMax, Z().LeftMin, Z().LeftMax}; }

void Changed() { Call(Tarvello.Ops.ZoomChanged); }

void Message(const std::string& text) { Call(Tarvello.Ops.PomZpravaM, text); }

// The focused diffractogram's series when it has points.
const TSeries* FocusedSeries() {
  int f = M().FocusXrd;
  if (!XrdSlotUsed(f)) return nullptr;
  const TSeries& t = M().Series[f];
  return t.Count() > 0 ? &t : nullptr;
}

}  // namespace

ZoomRange CurrentZoomRange() { return {Z().BottomMin, Z().BottomMax}; }

// ------------------------------------------------------------ ranges

void SetXRange(double min, double max) {
  // The negated test refuses NaN limits as well as empty and reversed ranges; the old range then
  // stays and AfterZoom does not run. SetYRange works the same way.
  if (!(max > min)) return;
  Z().BottomMin = min;
  Z().BottomMax = max;
  AfterZoom();
}

void SetYRange(double min, double max) {
  if (!(max > min)) return;
  Z().LeftMin = min;
  Z().LeftMax = max;
  AfterZoom();
}

void SetXYRange(double xmin, double xmax, double ymin, double ymax) {
  // Each half is checked by itself, so a refused x range still lets the intensity range through.
  // AfterZoom runs once per accepted half, the first time with the old intensities.
  SetXRange(xmin, xmax);
  SetYRange(ymin, ymax);
}

void AfterZoom() {
  TZoomState& z = Z();
  // A range change made below (the kept minimum) updates nothing twice.
  if (z.InAfterZoom) return;
  z.InAfterZoom = true;
  // Both corrections go through SetYRange and so re-enter AfterZoom, where the guard stops them.
  // They come first because the panels and the percent axis below read the corrected LeftMin and
  // LeftMax.
  if (z.KeepIntensityMin) ApplyKeepMin();
  else if (z.LeftLog) FixLogMin();
  z.TopMin = z.BottomMin;
  z.TopMax = z.BottomMax;
  CountZoomPoints();
  // The cross hair is stored in pixels, which stand for other axis values once the range has
  // changed.
  ForgetCrossHair();
  UpdatePercentAxis();
  if (z.NameMarksOn) ShowXrdNameMarks();
  z.InAfterZoom = false;
  Changed();
}

void CountZoomPoints() {
  int first, last;
  int f = M().FocusXrd;
  // Both end points count: first 11 and last 30 give 20 points. An unused focus slot or a range
  // without points gives 0.
  Z().ZoomPointCount = XrdSlotUsed(f) && SeriesZoomRange(f, CurrentZoomRange(), first, last) ? last - first + 1 : 0;
  ShowZoomPanels();
}

void ShowZoomPanels() {
  TZoomState& z = Z();
  z.ZoomPanels[0] = FormatText("T:%4.2f - %4.2f", z.BottomMin, z.BottomMax);
  z.ZoomPanels[1] = FormatText("I:%2.0f - %2.0f", z.LeftMin, z.LeftMax);
  z.ZoomPanels[2] = FormatText("N:%d", z.ZoomPointCount);
}

void UpdatePercentAxis() {
  TZoomState& z = Z();
  const TSeries* t = FocusedSeries();
  z.FocusMaxIntensity = t ? t->MaxY() : 0;
  if (z.FocusMaxIntensity > 0) {
    // With a strongest point of 2000, a view of 0..500 reads 0..25 percent. Without a positive
    // maximum there is nothing to divide by, so the axis is hidden and keeps its old limits.
    z.RightMin = z.LeftMin / z.FocusMaxIntensity * 100;
    z.RightMax = z.LeftMax / z.FocusMaxIntensity * 100;
    z.RightVisible = true;
  } else {
    z.RightVisible = false;
  }
  z.RightLog = z.LeftLog;
}

void BottomIncrementFor(double s, double& increment, int& minorTicks) {
  // Below half a thousandth of a degree the labels would repeat.
  if (!(s >= 0.0005)) s = 0.0005;
  int e, r;
  double m;
  SplitMantissa(s, e, m, r);
  // The label step is 2, 5 or 10 units of the decade e: with e = -1, r = 1 gives 0.2, r = 3 gives
  // 0.5 and r = 7 gives 1. A step of 2 gets one minor tick, the others four.
  int factor = r < 2 ? 2 : (r < 5 ? 5 : 10);
  increment = factor * std::pow(10.0, e);
  minorTicks = factor == 2 ? 1 : 4;
}

void SetBottomIncrement(double span) {
  BottomIncrementFor(span, Z().BottomIncrement, Z().BottomMinorTicks);
}

// ------------------------------------------------------------ undo and saved zooms

void PushMainZoom() {
  TZoomState& z = Z();
  // The count starts at -1, so the first push only fills entry 1 and leaves 0 steps to undo; the
  // second makes it 1.
  z.ZoomUndoCount = std::min(z.ZoomUndoCount + 1, MaxZoomUndo);
  // Runs from the top down so that no entry is overwritten before it is copied. At the full count
  // of 8 the last copy goes to index 9, the end of the array, and the oldest view drops out.
  for (int k = z.ZoomUndoCount; k >= 1; --k) z.ZoomUndo[k + 1] = z.ZoomUndo[k];
  z.ZoomUndo[1] = CurrentEntry();
  UpdateUndoCaption();
}

void UndoMainZoom() {
  TZoomState& z = Z();
  if (z.ZoomUndoCount < 1) return;
  // Copied by value before the shift, because the loop overwrites entry 2 when more than one step
  // is left. The target itself moves to entry 1 as the new current view and is not pushed again.
  ZoomEntry target = z.ZoomUndo[2];
  for (int k = 2; k <= z.ZoomUndoCount + 1; ++k) z.ZoomUndo[k - 1] = z.ZoomUndo[k];
  --z.ZoomUndoCount;
  SetXYRange(target.XMin, target.XMax, target.YMin, target.YMax);
  UpdateUndoCaption();
}

void UpdateUndoCaption() {
  TZoomState& z = Z();
  z.UndoCaption = "&Undo  (" + std::to_string(z.ZoomUndoCount) + ")";
  z.UndoButton = "U" + std::to_string(z.ZoomUndoCount);
  z.UndoEnabled = z.ZoomUndoCount > 0;
  Changed();
}

void SaveZoom() {
  TZoomState& z = Z();
  z.SavedZoomCount = std::min(z.SavedZoomCount + 1, MaxSavedZooms);
  // Moves the saved zooms one place down to free entry 1 for the newest; with 8 already saved, the
  // oldest is lost.
  for (int k = z.SavedZoomCount; k >= 2; --k) z.SavedZooms[k] = z.SavedZooms[k - 1];
  z.SavedZooms[1] = CurrentEntry();
  for (auto& c : z.SavedZoomCaptions) c.clear();
  for (int k = 1; k <= z.SavedZoomCount; ++k) {
    const ZoomEntry& e = z.SavedZooms[k];
    z.SavedZoomCaptions[k - 1] = FormatText("%d: T=%5.2f-%5.2f I=%2.0f", k, e.XMin, e.XMax, e.YMax);
  }
  z.SavedZoomButton = FormatText("S%d", z.SavedZoomCount);
  Changed();
}

void LoadZoom(int k) {
  TZoomState& z = Z();
  // The range check keeps unfilled entries from being loaded. Loading does not push onto the undo
  // stack.
  if (k < 1 || k > z.SavedZoomCount) return;
  const ZoomEntry& e = z.SavedZooms[k];
  SetXYRange(e.XMin, e.XMax, e.YMin, e.YMax);
}

// ------------------------------------------------------------ moving and scaling

void ShiftXRange(double f) {
  TZoomState& z = Z();
  // Clears the message an earlier shift may have left at an edge of the data.
  Message("");
  double w = z.BottomMax - z.BottomMin;
  double s = f * w;
  double lo = z.BottomMin + s, hi = z.BottomMax + s;
  if (const TSeries* t = FocusedSeries()) {
    double a = t->MinX(), b = t->MaxX();
    // A view wider than the data shrinks to the data's width. With data 10..90 and a view of
    // 0..100, f = 0.1 asks for 10..110, and the end check below turns that into 10..90.
    double w2 = std::min(w, b - a);
    // At an edge the view stops but keeps its width: data from 10, view 20..40 and f = -1 ask for
    // 0..20 and get 10..30.
    if (a > lo) {
      Message("Start of Focused Diffractogram");
      lo = a;
      hi = a + w2;
    }
    if (b < hi) {
      Message("End of Focused Diffractogram");
      lo = b - w2;
      hi = b;
    }
  }
  SetXRange(lo, hi);
}

void ShiftYRange(double f) {
  double s = f * (Z().LeftMax - Z().LeftMin);
  // With the kept minimum on, AfterZoom puts the lower limit back, so in effect only the top
  // moves.
  SetYRange(Z().LeftMin + s, Z().LeftMax + s);
}

void DoubleXRange() {
  double w = Z().BottomMax - Z().BottomMin;
  // Grows by half the width on both sides, so the centre stays: 20..40 becomes 10..50. HalveXRange
  // takes a quarter off each side, giving 25..35.
  SetXRange(Z().BottomMin - w / 2, Z().BottomMax + w / 2);
}

void HalveXRange() {
  double w = Z().BottomMax - Z().BottomMin;
  SetXRange(Z().BottomMin + w / 4, Z().BottomMax - w / 4);
}

void DoubleYRange() {
  double h = Z().LeftMax - Z().LeftMin;
  SetYRange(Z().LeftMin - h / 2, Z().LeftMax + h / 2);
}

void HalveYRange() {
  double h = Z().LeftMax - Z().LeftMin;
  SetYRange(Z().LeftMin + h / 4, Z().LeftMax - h / 4);
}

void CenterOnMouse(double mouseX) {
  double w = Z().BottomMax - Z().BottomMin;
  // The distance from the view's centre to the mouse: for 20..40 and the mouse at 35 it is 5, and
  // the view becomes 25..45.
  double s = mouseX - Z().BottomMin - w / 2;
  SetXRange(Z().BottomMin + s, Z().BottomMax + s);
}

void ZoomStart(int slot) {
  if (!XrdSlotUsed(slot) || M().Series[slot].Count() == 0) return;
  double z = Tarvello.Settings.ZoomStart;
  if (Tarvello.Values.XUnit >= 3) z /= 20;  // d and Q span far less than degrees
  double x0 = M().Series[slot].X(0);
  SetXRange(x0, x0 + z);
}

// ------------------------------------------------------------ full ranges

// The whole view of a pattern leaves room above its strongest point: a peak
// drawn up to the frame looks cut off. On a logarithmic axis the room is the
// same share of the decades shown.
constexpr double FullViewHeadroom = 0.05;
double AboveTheTop(double lo, double hi) {
  if (Tarvello.Zoom.LeftLog && hi > 0) {
    // The logarithmic axis starts at 1 or above, so decades are counted from there: lo 0 and hi
    // 10000 give 10000 * 10000^0.05, about 15850. When hi does not exceed that base there are no
    // decades to share out, and the top is simply doubled.
    const double base = std::max(lo, 1.0);
    return hi > base ? hi * std::pow(hi / base, FullViewHeadroom) : hi * 2;
  }
  return hi + (hi - lo) * FullViewHeadroom;
}

void ZoomFocusTI() {
  if (const TSeries* t = FocusedSeries()) SetXYRange(t->MinX(), t->MaxX(), t->MinY(), AboveTheTop(t->MinY(), t->MaxY()));
  PushMainZoom();
}

void ZoomFocusT() {
  if (const TSeries* t = FocusedSeries()) SetXRange(t->MinX(), t->MaxX());
  PushMainZoom();
}

void ZoomFocusI(double f) {
  double ymin, ymax;
  int s = M().FocusXrd;
  // f is the share of the visible height left free on top: intensities 100..1100 with f = 0.05
  // give 100..1150. The x range is not touched.
  if (XrdSlotUsed(s) && ZoomMinMaxY(s, CurrentZoomRange(), ymin, ymax)) SetYRange(ymin, ymax + (ymax - ymin) * f);
  PushMainZoom();
}

namespace {

// Joint ranges of the active diffractogram series with points.
bool AllXrdRanges(double& xmin, double& xmax, double& ymin, double& ymax) {
  // The four results are written only when a series with points is found, so callers must test the
  // return value before using them.
  bool found = false;
  for (int s = FirstXrdSlot; s <= LastXrdSlot; ++s) {
    const TSeries& t = M().Series[s];
    if (!t.Active || t.Count() == 0) continue;
    if (!found) {
      xmin = t.MinX(), xmax = t.MaxX(), ymin = t.MinY(), ymax = t.MaxY();
      found = true;
    } else {
      xmin = std::min(xmin, t.MinX()), xmax = std::max(xmax, t.MaxX());
      ymin = std::min(ymin, t.MinY()), ymax = std::max(ymax, t.MaxY());
    }
  }
  return found;
}

}  // namespace

void ZoomAllT() {
  double xmin, xmax, ymin, ymax;
  if (AllXrdRanges(xmin, xmax, ymin, ymax)) SetXRange(xmin, xmax);
}

void ZoomAllTI() {
  double xmin, xmax, ymin, ymax;
  if (AllXrdRanges(xmin, xmax, ymin, ymax)) SetXYRange(xmin, xmax, ymin, AboveTheTop(ymin, ymax));
}

void ZoomOutToRanges(double xmin, double xmax, double ymin, double ymax) {
  SetXYRange(xmin, xmax, ymin, AboveTheTop(ymin, ymax));
}

void ZoomIntensityAll(double f) {
  bool found = false;
  double lo = 0, hi = 0;
  for (int s : ListUsedXrd()) {
    double a, b;
    if (!ZoomMinMaxY(s, CurrentZoomRange(), a, b)) continue;
    // The first slot with points in view sets both limits; starting from the initial 0 would pull
    // the minimum down to zero.
    lo = found ? std::min(lo, a) : a;
    hi = found ? std::max(hi, b) : b;
    found = true;
  }
  if (found) SetYRange(lo, hi + (hi - lo) * f);
  PushMainZoom();
}

int ZoomAroundMousePoint(int k, double mouseX) {
  int s = M().FocusXrd;
  if (!XrdSlotUsed(s)) return -1;
  int d = NearestPointAny(s, 1, mouseX, CurrentZoomRange());
  if (d < 0) return -1;
  const TSeries& t = M().Series[s];
  int n = t.Count();
  // Clips k points on either side of d to the series; g and h are the next points outside that
  // window.
  int e = std::max(0, d - k), f = std::min(n - 1, d + k);
  int g = std::max(0, d - k - 1), h = std::min(n - 1, d + k + 1);
  // The limits lie halfway to the neighbours outside, so for d = 100 and k = 2 points 98 to 102
  // are in view and 97 and 103 are not. At an end of the series both indices are equal and the
  // limit is the end point itself.
  SetXRange((t.X(g) + t.X(e)) / 2, (t.X(h) + t.X(f)) / 2);
  PushMainZoom();
  return d;
}

// ------------------------------------------------------------ intensity minimum

void SetKeepIntensityMin(bool on) {
  Z().KeepIntensityMin = on;
  Call(Tarvello.Ops.ToolButtonDown, std::string("I0"), on);
  // The minimum to keep is the one on screen at the moment of switching on, so the range must be
  // set before this call.
  if (on) Z().KeptIntensityMin = Z().LeftMin;
}

void ApplyKeepMin() {
  TZoomState& z = Z();
  // A logarithmic axis cannot start at zero.
  if (z.LeftLog && z.KeptIntensityMin < 1) z.KeptIntensityMin = 1;
  // The upper limit is held at least 1 above the minimum, otherwise SetYRange would refuse the
  // range. The inequality test ends the recursion when this is called outside AfterZoom.
  if (z.LeftMin != z.KeptIntensityMin) SetYRange(z.KeptIntensityMin, std::max(z.LeftMax, z.KeptIntensityMin + 1));
}

void FixLogMin() {
  if (Z().LeftMin < 1) SetYRange(1, std::max(Z().LeftMax, 2.0));
}

// ------------------------------------------------------------ manual zoom

ManZoomValues ManZoomInic() {
  const TZoomState& z = Z();
  ManZoomValues v;
  v.XMin = FixedText(z.BottomMin, 0, 2);
  v.XMax = FixedText(z.BottomMax, 0, 2);
  v.YMin = FixedText(z.LeftMin, 0, 0);
  v.YMax = FixedText(z.LeftMax, 0, 0);
  v.Logarithmic = z.LeftLog;
  v.FixMinimum = z.KeepIntensityMin;
  return v;
}

bool ManZoomProved(const ManZoomValues& v) {
  double a, b, c, d;
  if (!StrToRealOk(v.XMin, a) || !StrToRealOk(v.XMax, b) || !StrToRealOk(v.YMin, c) || !StrToRealOk(v.YMax, d))
    return false;
  // Both options go off first so that AfterZoom cannot replace the typed minimum with 1 or with
  // the previously kept one. Parsing is complete by now, so a bad text has changed nothing.
  Z().LeftLog = false;
  SetKeepIntensityMin(false);
  SetXYRange(a, b, c, d);
  // Follows the range change because it records the current LeftMin, now the typed one, as the
  // minimum to keep.
  SetKeepIntensityMin(v.FixMinimum);
  Z().LeftLog = v.Logarithmic;
  PushMainZoom();
  return true;
}

// ------------------------------------------------------------ cross hair

double WaveMarkPosition(double lambda, double d) {
  if (!(lambda >= MinWavelength && lambda <= MaxWavelength) || !(d > 0)) return -1;
  double t = DToTwoTheta(lambda, d);
  // Exactly 180 is treated as no reflection at this wavelength, so no mark is drawn there.
  return t == 180 ? -1 : t;
}

std::vector<double> CrossHairWaveMarks(double t) {
  std::vector<double> marks;
  int unit = Tarvello.Values.XUnit;
  int f = M().FocusXrd;
  if (unit == 1 || unit == 4 || !XrdSlotUsed(f) || !(t > 0 && t < 180)) return marks;
  const txdat& h = M().XrdSlots[f];
  // The position is read as 2theta at the slot's Alpha1 and turned into d, which is then placed at
  // the other wavelengths. With Alpha1 = 1.5406 and t = 60, d is 1.5406 and the W L-alpha mark
  // falls near 57.25.
  double d = TwoThetaToD(h.Alpha1, t);
  const TarvelloSettings& st = Tarvello.Settings;
  auto add = [&](double lambda) {
    double p = WaveMarkPosition(lambda, d);
    if (p >= 0) marks.push_back(p);
  };
  double a1, a2, beta, ratio;
  if (st.CrossHairKBeta && AnodeWaves(h.Anode, a1, a2, beta, ratio)) add(beta);
  if (st.CrossHairKAlpha2) add(h.Alpha2);
  if (st.CrossHairWLalpha) add(WLalphaWavelength);
  if (st.CrossHairLambda) add(st.LambdaImpurity);
  return marks;
}

void ForgetCrossHair() {
  Z().CrossHairX = -1;
  Z().CrossHairY = -1;
}

// ------------------------------------------------------------ name marks

void ClearSlotMarks(int slot) {
  TSeries& t = M().Series[slot];
  for (int k = 0; k < t.Count(); ++k)
    if (t.Mark(k) != " ") t.SetMark(k, " ");
  t.MarksVisible = false;
  // NameMarkIndex has places for diffractogram slots only, so other slots must not index it.
  if (IsXrdIndex(slot)) Z().NameMarkIndex[slot] = -1;
}

void ClearXrdMarks() {
  for (int s : ListUsedXrd()) ClearSlotMarks(s);
}

void ShowXrdNameMarks() {
  TZoomState& z = Z();
  // DifLabelPosX is a percentage of the visible width: 25 in a view of 20..40 puts the names near
  // x = 25.
  double xp = z.BottomMin + (z.BottomMax - z.BottomMin) * Tarvello.Settings.DifLabelPosX / 100.0;
  for (int s : ListUsedXrd()) {
    TSeries& t = M().Series[s];
    int b = NearestPointBelow(s, 1, xp, CurrentZoomRange());
    int& old = z.NameMarkIndex[s];
    // Removes the name from its previous point before placing it anew. The bound check covers a
    // series that has become shorter since then.
    if (old >= 0 && old < t.Count()) t.SetMark(old, " ");
    old = -1;
    // Only the diffractograms listed in the legend carry their names.
    if (b >= 0 && XrdSlotShown(s)) {
      t.SetMark(b, M().XrdSlots[s].Name);
      old = b;
      t.MarksVisible = true;
      t.MarkArrowLength = Tarvello.Settings.DifLabelPosY;
    }
  }
}

// ------------------------------------------------------------ operation table

namespace {

// True when the active diffractograms' intensities span four decades or
// more (strongest over weakest positive count): a high-resolution scan of a
// layer, whose fringes and substrate peak a linear axis flattens to a line.
bool SpansManyDecades() {
  double lowest = 0, highest = 0;
  for (int s = FirstXrdSlot; s <= LastXrdSlot; ++s) {
    const TSeries& t = M().Series[s];
    if (!t.Active) continue;
    for (int i = 0; i < t.Count(); ++i) {
      const double y = t.Y(i);
      if (y > 0 && (lowest == 0 || y < lowest)) lowest = y;
      highest = std::max(highest, y);
    }
  }
  // Zero and negative values never become the lowest, so the quotient is defined; intensities from
  // 2 to 20000 just reach the limit.
  return lowest > 0 && highest / lowest >= 1e4;
}

}  // namespace

void FillZoomOps(TarvelloOps& ops) {
  ops.ZoomToAllXrd = ZoomAllT;
  // The first view: patterns spanning many decades open on a logarithmic
  // intensity axis.
  ops.ZoomAllAndPush = [] {
    // Must precede ZoomAllTI, since AboveTheTop and the minimum correction in AfterZoom both
    // depend on LeftLog.
    if (SpansManyDecades()) Z().LeftLog = true;
    ZoomAllTI();
    PushMainZoom();
  };
  ops.SetKeepIntensityMin = SetKeepIntensityMin;
  ops.RedrawNameMarks = [] {
    // Clears the marks of all used slots first, so names also vanish when NameMarksOn has been
    // switched off.
    ClearXrdMarks();
    if (Tarvello.Zoom.NameMarksOn) ShowXrdNameMarks();
    Call(Tarvello.Ops.ZoomChanged);
  };
  ops.UpdateZoomStatus = [] {
    CountZoomPoints();
    UpdatePercentAxis();
    Call(Tarvello.Ops.ZoomChanged);
  };
}

}  // namespace morvelan::tarvello
