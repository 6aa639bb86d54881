// Peak mark, stepping through points, lines and ranks, and the line edits.
#include "suite/tarvello/grafkeys.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/labels.h"
#include "suite/tarvello/slots.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/zoom.h"

namespace morvelan::tarvello {

namespace {

TSlotModel& M() { return Tarvello.Slots; }
TPeakNavigation& N() { return Tarvello.Nav; }
void Message(const std::string& text) { Call(Tarvello.Ops.PomZpravaM, text); }

// The focused reference when it has at least one line, else -1.
int FocusedPntWithLines() {
  // The slot check comes first, so an unused or negative focus is never used as an index into
  // Series.
  int r = M().FocusPnt;
  return PntSlotUsed(r) && M().Series[r].Count() > 0 ? r : -1;
}

int FocusedXrdWithPoints() {
  int s = M().FocusXrd;
  return XrdSlotUsed(s) && M().Series[s].Count() > 0 ? s : -1;
}

// Line labels hold at most 20 characters.
std::string FirstChars(const std::string& s, size_t n = 20) {
  size_t count = 0, i = 0;
  // Cut on whole UTF-8 characters.
  while (i < s.size() && count < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length of the character: 0xC3 shifted right by 5 is 6, so it takes
    // two bytes. Text that ends inside a character can push i past the end, which the min below
    // catches.
    i += c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    ++count;
  }
  return s.substr(0, std::min(i, s.size()));
}

// Called after a line was added or removed, since every line number behind it may have changed.
void RefreshLineLabels(int r) {
  RelabelPnt(r, RelabelLineNumbers);
  Call(Tarvello.Ops.HlavPntLabel);
}

}  // namespace

double PntLineIntensity(int r, int k) { return M().Series[r].Y(k) - M().PntSlots[r].IntShift; }

// Builds two lines split by a carriage return: the name, then position, intensity and d. In unit 3
// x is already d, so no position is printed. In unit 4 x is 1/d squared, so x = 0.25 gives d = 2,
// and an x of zero or less gives d = 0 rather than a division by zero. Other units treat x as
// 2theta and need the slot's own Alpha1. A reference also shows its line label in brackets and its
// intensity without the bar base.
std::string PeakMarkText(int s, int k) {
  const TSeries& t = M().Series[s];
  double x = t.X(k);
  double lambda, shown;
  std::string name;
  if (IsXrdIndex(s)) {
    const txdat& h = M().XrdSlots[s];
    lambda = h.Alpha1;
    name = h.Name;
    shown = t.Y(k);
  } else {
    const tpdat& h = M().PntSlots[s];
    lambda = h.Alpha1;
    name = FormatText("%s [%s]", h.Name, PntLabelText(s, h.LabelMode, k));
    shown = PntLineIntensity(s, k);
  }
  double d = 0;
  std::string position;
  switch (Tarvello.Values.XUnit) {
    case 3: d = x; break;
    case 4:
      d = x > 0 ? std::sqrt(1 / x) : 0;
      position = FormatText("Q=%7.5f", x);
      break;
    default:
      d = TwoThetaToD(lambda, x);
      position = FormatText("2T=%5.3f", x);
  }
  return FormatText("%s%s%s I=%1.0f d[A]=%7.5f", name, std::string("\r"), position, shown, d);
}

// Puts the callout on one point and moves the zoom if the point is out of view. An index outside
// the series returns before anything changes, so an earlier mark stays.
void ShowPeakMark(int s, int k) {
  const TSeries& t = M().Series[s];
  if (k < 0 || k >= t.Count()) return;
  N().MarkerSlot = s;
  double x = t.X(k), y = t.Y(k);
  std::string text = PeakMarkText(s, k);
  TZoomState& z = Tarvello.Zoom;
  const TarvelloSettings& st = Tarvello.Settings;

  bool newRange = false;
  double lo = 0, hi = 0;
  double w = z.BottomMax - z.BottomMin;
  if ((x < z.BottomMin || x > z.BottomMax) && !st.ThetaFixedWhenJump) {
    newRange = true;
    // The new range keeps its width and centres on the point: with 10..20 in view, a point at 25
    // gives 20..30.
    lo = x - w / 2;
    hi = lo + w;
  }
  // The top 5 % of the intensity range counts as outside: the mark would hide.
  double top = z.LeftMax - 0.05 * (z.LeftMax - z.LeftMin);
  bool rescale = false;
  if (y < z.LeftMin || y > top) {
    // With a fixed intensity range only the mark's height is pulled into view. The text was built
    // earlier and still shows the true intensity.
    if (st.IntensityFixedWhenJump) y = std::clamp(y, z.LeftMin, top);
    else rescale = true;
  }

  TSeries& mark = M().Series[MarkSeries];
  mark.Clear();
  // The arrow length is a third of the pixel position of y, or 0 when no chart has supplied the
  // callback.
  int pixel = Tarvello.Ops.LeftAxisPixel ? Tarvello.Ops.LeftAxisPixel(y) : 0;
  mark.MarkArrowLength = pixel / 3;
  mark.Color = t.Color;
  mark.Add(x, y, text);
  mark.MarksVisible = true;
  mark.Active = true;

  // Keeps the jump inside the focused diffractogram's data. With data 15..28 and a wanted range
  // 20..30, the width stays 10, hi drops to 28 and lo becomes 18. A range wider than the data
  // shrinks to the data's width.
  if (newRange && st.LimitPeakJumpToFocus) {
    if (int f = FocusedXrdWithPoints(); f >= 0) {
      double fmin = M().Series[f].MinX(), fmax = M().Series[f].MaxX();
      double width = std::min(hi - lo, fmax - fmin);
      hi = lo + width;
      if (lo < fmin) lo = fmin, hi = fmin + width;
      if (hi > fmax) hi = fmax, lo = fmax - width;
    }
  }
  // The x range must be set before the rescale below, which looks for the lowest and highest
  // intensity within the current zoom range.
  if (newRange) SetXRange(lo, hi);
  if (rescale) {
    double ymin, ymax;
    int f = M().FocusXrd;
    // One percent of the span is added on top, so 0..1000 becomes 0..1010.
    if (XrdSlotUsed(f) && ZoomMinMaxY(f, CurrentZoomRange(), ymin, ymax)) SetYRange(ymin, ymax + (ymax - ymin) * 0.01);
  }
  Call(Tarvello.Ops.ZoomChanged);
}

void HidePeakMark() {
  N().MarkerSlot = -1;
  TSeries& mark = M().Series[MarkSeries];
  mark.Clear();
  mark.Active = false;
}

// Offers the mouse height, not the point's stored intensity, as the starting text. Cancelling or
// entering text that isn't a number leaves the point as it was.
void EditPointIntensity() {
  int s = FocusedXrdWithPoints();
  if (s < 0) return;
  int k = NearestPointAny(s, 1, N().MouseX, CurrentZoomRange());
  if (k < 0) return;
  std::string text = FixedText(N().MouseY, 0, 0);
  if (!GetPrompter().InputQuery(M().XrdSlots[s].Name, "Intensity", text)) return;
  double v;
  if (StrToRealOk(text, v)) M().Series[s].SetY(k, v);
}

void EditPeakLabel() {
  int r = FocusedPntWithLines();
  if (r < 0) return;
  int k = NearestPointAny(r, 1, N().MouseX, CurrentZoomRange());
  if (k < 0) return;
  std::string text = M().PntLabels.Get(r, k);
  if (!GetPrompter().InputQuery(M().PntSlots[r].Name, "Label", text)) return;
  // An empty label is one blank: the line then counts as unlabelled.
  if (text.empty()) text = " ";
  M().PntLabels.Set(r, k, text);  // keeps the first 20 characters
  // Redraws the labels in the slot's present label mode, so the new text shows only if that mode
  // uses it.
  LabelPnt(r, M().PntSlots[r].LabelMode);
}

void DeletePeakAtMouse() {
  int r = FocusedPntWithLines();
  if (r < 0) return;
  int k = NearestPointAny(r, 1, N().MouseX, CurrentZoomRange());
  if (k < 0) return;
  DeletePntPeak(r, k);
  RefreshLineLabels(r);
}

// With no reference open, a new one is created and takes the line, and the r passed in is replaced
// by the new focus. Callers may therefore pass a focus that isn't valid yet, but should use the
// returned slot afterwards.
int AddPeakToPnt(int r, const std::string& label, double x, double y) {
  if (M().PntCount == 0) {
    TTarvelloForm::NewPnt();
    r = M().FocusPnt;
  }
  if (!PntSlotUsed(r)) return -1;
  if (AddPntPeak(r, label, x, y) < 0) return -1;  // at its line capacity: says nothing
  RefreshLineLabels(r);
  return r;
}

namespace {

// The shared question of the two insert commands; false when refused or cancelled.
bool AskNewLabel(std::string& label) {
  int r = M().FocusPnt;
  bool open = M().PntCount > 0 && PntSlotUsed(r);
  // A full reference is turned down before the question, so the user isn't asked for a label that
  // can't be stored.
  if (open && M().Series[r].Count() > MaxPntLines - 1) return false;
  label.clear();
  return GetPrompter().InputQuery(open ? M().PntSlots[r].Name : std::string(), "Label", label);
}

}  // namespace

void InsertPeakAtMouse() {
  std::string label;
  if (AskNewLabel(label)) AddPeakToPnt(M().FocusPnt, label, N().MouseX, N().MouseY);
}

void InsertPeakAtMark() {
  // Works only while the mark sits on a diffractogram point; a mark on a reference line would just
  // duplicate that line.
  if (!IsXrdIndex(N().MarkerSlot)) return;
  const TSeries& mark = M().Series[MarkSeries];
  if (mark.Count() == 0) return;
  double x = mark.X(0), y = mark.Y(0);
  std::string label;
  if (AskNewLabel(label)) AddPeakToPnt(M().FocusPnt, label, x, y);
}

void ShowStrongestPeak() {
  int r = FocusedPntWithLines();
  if (r >= 0) ShowPeakMark(r, IndexOfMaxYAll(r));
}

void FindPeakLabel() {
  int r = FocusedPntWithLines();
  if (r < 0) return;
  std::string text;
  if (!GetPrompter().InputQuery("Find Label", "", text)) return;
  // Stored labels are cut to 20 characters, so the search text is cut the same way before the
  // comparison.
  text = FirstChars(text);
  int k = FindPntPeakByLabel(r, text);
  if (k < 0) Message(FormatText("%s not found", text));
  else ShowPeakMark(r, k);
}

// Stores each line's index as X and its rank as Y, 0 being the strongest. Equal intensities are
// ranked by position, so every rank from 0 to n-1 occurs once: intensities 50, 90, 90 get ranks 2,
// 0, 1. StepRankedPeak relies on this to find exactly one line per step.
void RankPeaks(int r) {
  TSeries& ranks = M().Series[LabelSeries];
  ranks.Clear();
  const TSeries& t = M().Series[r];
  int n = t.Count();
  for (int i = 0; i < n; ++i) {
    int rank = 0;
    for (int j = 0; j < n; ++j)
      if (j != i && (t.Y(j) > t.Y(i) || (t.Y(j) == t.Y(i) && j < i))) ++rank;
    ranks.Add(i, rank);
  }
}

// Each call marks the next weaker line. The ranks are computed only when the counter is 0 and then
// reused, so whatever changes the lines or the focus must reset the counter. Once the counter
// passes the last rank, no line matches: a message appears and the next call starts again at the
// strongest.
void StepRankedPeak() {
  int r = FocusedPntWithLines();
  if (r < 0) return;
  TPeakNavigation& nav = N();
  if (nav.RankCounter == 0) RankPeaks(r);
  const TSeries& ranks = M().Series[LabelSeries];
  int line = -1, strongest = -1;
  for (int i = 0; i < ranks.Count(); ++i) {
    if (ranks.Y(i) == nav.RankCounter) line = static_cast<int>(ranks.X(i));
    if (ranks.Y(i) == 0) strongest = static_cast<int>(ranks.X(i));
  }
  const tpdat& h = M().PntSlots[r];
  if (line < 0) {
    GetPrompter().ShowMessage(h.Name + ": Min. peak");
    nav.RankCounter = 0;
    return;
  }
  const TSeries& t = M().Series[r];
  double io = strongest >= 0 ? t.Y(strongest) : 0;
  // The ratio is relative to the strongest line and falls back to 0 when that line isn't above
  // zero.
  double ratio = io > 0 ? t.Y(line) / io : 0;
  Message(FormatText("%d of %d; %4.3f; I/Io=%4.3f", nav.RankCounter + 1, t.Count(), t.X(line), ratio));
  ShowPeakMark(r, line);
  ++nav.RankCounter;
}

namespace {

// Moves a step index by the direction within 0..n-1; starts from the
// nearest point beyond the mouse. False when it stayed at an end.
bool StepIndex(int s, int& index, int direction) {
  int n = M().Series[s].Count();
  // An index of -1 means that stepping hasn't started. If no point lies on the wanted side of the
  // mouse, the index stays negative and the result is false.
  if (index == -1) {
    index = direction < 0 ? NearestPointStrictBelow(s, 0, N().MouseX) : NearestPointStrictAbove(s, 0, N().MouseX);
    return index >= 0;
  }
  int next = index + direction;
  if (next < 0 || next > n - 1) return false;
  index = next;
  return true;
}

}  // namespace

void StepXrdPoint(int direction) {
  int s = FocusedXrdWithPoints();
  if (s < 0) return;
  // The result is ignored: at either end the index stays put and the same point is marked again.
  StepIndex(s, N().XrdStepIndex, direction);
  if (N().XrdStepIndex >= 0) ShowPeakMark(s, N().XrdStepIndex);
}

void StepPntPeak(int direction) {
  int r = FocusedPntWithLines();
  if (r < 0) return;
  // The result is kept until after the mark is drawn, because the message that an end was reached
  // must replace any earlier text.
  bool moved = StepIndex(r, N().PntStepIndex, direction);
  if (N().PntStepIndex >= 0) ShowPeakMark(r, N().PntStepIndex);
  if (!moved) Message(M().PntSlots[r].Name + (direction < 0 ? ": First peak" : ": Last peak"));
  else Message("");
}

void ChartKeyDown(ChartKey key, bool ctrl, bool shift) {
  Message("");
  // A step index survives only the two keys that use it. After any other key, the next step starts
  // from the mouse again.
  if (key != ChartKey::Insert && key != ChartKey::PageUp) N().XrdStepIndex = -1;
  if (key != ChartKey::Delete && key != ChartKey::PageDown) N().PntStepIndex = -1;
  switch (key) {
    case ChartKey::Left:
      if (ctrl) DoubleXRange();
      else ShiftXRange(shift ? -0.1 : -0.5);
      break;
    case ChartKey::Right:
      if (ctrl) HalveXRange();
      else ShiftXRange(shift ? 0.1 : 0.5);
      break;
    case ChartKey::Up:
      if (ctrl) HalveYRange();
      else ShiftYRange(shift ? -0.05 : -0.2);
      break;
    case ChartKey::Down:
      if (ctrl) DoubleYRange();
      else ShiftYRange(shift ? 0.05 : 0.2);
      break;
    case ChartKey::Delete: StepPntPeak(-1); break;
    case ChartKey::PageDown: StepPntPeak(+1); break;
    case ChartKey::Insert: StepXrdPoint(-1); break;
    case ChartKey::PageUp: StepXrdPoint(+1); break;
    case ChartKey::Home: ZoomIntensityAll(0.01); break;
    case ChartKey::End: ZoomFocusI(0.01); break;
    case ChartKey::Backspace: DeletePeakAtMouse(); break;
    case ChartKey::Enter: InsertPeakAtMouse(); break;
    case ChartKey::Other: break;
  }
}

void ChartKeyPress(char c) {
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, which a plain char can hold.
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The label is asked while the mark it is placed at still shows.
  if (c == 'a') InsertPeakAtMark();
  HidePeakMark();
  Message("");
  // Only repeated presses of m continue the walk by rank; any other character makes the next m
  // start at the strongest line.
  if (c != 'm') N().RankCounter = 0;
  const TarvelloOps& o = Tarvello.Ops;
  switch (c) {
    case 'c': CenterOnMouse(N().MouseX); break;
    case 'd': Call(o.SnapMouseLineToMax); break;
    case 's': Call(o.SnapMouseLineToCursor); break;
    case 'e': EditPeakLabel(); break;
    case 'i': EditPointIntensity(); break;
    case 'm': StepRankedPeak(); break;
    case 'k': Call(o.ZoomChangeIntensity); break;
    default: break;
  }
  ShowMessages();
}

// The first reset forgets only the place among diffractogram points. The second forgets the place
// among reference lines and the rank walk, which also forces a new ranking. The lambdas capture
// nothing and act on the global state, so copies of the table stay valid.
void FillGrafKeysOps(TarvelloOps& ops) {
  ops.ResetKeyboardPeak = [] { Tarvello.Nav.XrdStepIndex = -1; };
  ops.ResetKeyboardNavigation = [] {
    Tarvello.Nav.PntStepIndex = -1;
    Tarvello.Nav.RankCounter = 0;
  };
}

}  // namespace morvelan::tarvello
