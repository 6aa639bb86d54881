// Series style and colours; the built-in colour table is at the top.
#include "suite/tarvello/styles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "suite/common/pascal_format.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

// Holds the colours and drawing styles of the series in the slot store. The palettes are this
// table without the colours too close to the paper, and slots take their colours from them by
// position. StyleInic reads a slot's style into a choice, and StyleProvedXrd or StyleProvedPnt
// writes the choice back to that slot or to all used ones of its kind. The drawing kind has to be
// set before width and marks, because a change of series type resets those.
const std::array<uint32_t, 20> BuiltInColors = {
    RGBColor(0, 0, 0),       RGBColor(255, 0, 0),     RGBColor(0, 128, 0),     RGBColor(0, 0, 255),
    RGBColor(255, 0, 255),   RGBColor(0, 128, 128),   RGBColor(0, 0, 128),     RGBColor(166, 202, 240),
    RGBColor(128, 0, 0),     RGBColor(0, 255, 0),     RGBColor(128, 128, 0),   RGBColor(128, 0, 128),
    RGBColor(255, 128, 0),   RGBColor(128, 0, 64),    RGBColor(128, 64, 0),    RGBColor(128, 128, 128),
    RGBColor(255, 187, 221), RGBColor(192, 220, 192), RGBColor(255, 221, 221), RGBColor(255, 255, 255)};

const std::array<const char*, 5> LineStyleNames = {"Solid", "Dash", "Dot", "DashDot", "DashDotDot"};
// The position in this list is the mark index 0 to 11 that GetMarkStyle and SetMarkStyle use, so
// the order must not change.
const std::array<const char*, 12> MarkStyleNames = {"None",    "Circle",        "Triangle",       "Down Triangle",
                                                    "Diamond", "Rectangle",     "Cross",          "Diag.Cross",
                                                    "Left Triangle", "Right Triangle", "Star", "Small Dot"};

namespace {

TSeries& S(int slot) { return Tarvello.Slots.Series[slot]; }
bool IsLineSeries(const TSeries& s) { return s.Kind == SeriesKind::Line || s.Kind == SeriesKind::Point; }

// Replaces the slot's series by a new one of `kind` in the slot's colour:
// points, mark texts, legend state, active state and tag stay (they live in
// the store); the style takes the new series' defaults.
void ReplaceSeries(int slot, SeriesKind kind) {
  TSeries& s = S(slot);
  s.Kind = kind;
  s.Width = kind == SeriesKind::Bar ? Tarvello.Values.ReferenceBarWidth : 1;
  s.MarksOpen = false;
  // A new line series shows square marks of the point size; the others none.
  s.MarkStyle = kind == SeriesKind::Line ? 5 : 0;
  s.MarkSize = Tarvello.Values.PointSize;
}

// Kind 0 is the slot's own series type kind0, 1 a solid line and 2 a patterned line. A series that
// is already a Line moves between 1 and 2 by its line style alone and keeps width and marks; other
// changes go through ReplaceSeries and lose them.
void SetDrawKind(int slot, int kind, SeriesKind kind0) {
  if (kind < 0 || kind > 2) return;
  TSeries& s = S(slot);
  // A series already of its own type is left alone, which keeps its width and marks from being
  // reset.
  if (kind == 0 && s.Kind == kind0) return;
  if (s.Kind == SeriesKind::Line && kind != 0) {
    if (kind == 1 && s.LineStyle != 0) s.LineStyle = 0;
    // An existing pattern is kept: style 3 stays 3, and only a solid line is given style 1.
    if (kind == 2 && s.LineStyle == 0) s.LineStyle = 1;
  } else {
    ReplaceSeries(slot, kind == 0 ? kind0 : SeriesKind::Line);
    s.LineStyle = kind == 1 ? 0 : 1;
  }
  s.DrawKind = kind;
}

}  // namespace

bool ColorsClose(uint32_t a, uint32_t b, int maxLimit, int sumLimit) {
  int largest = 0, sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    largest = std::max(largest, d);
    sum += d;
  }
  // One limit is enough. With 32 and 100, channel differences of 0, 34 and 34 exceed the first
  // limit, but their sum of 68 still makes the colours close.
  return largest <= maxLimit || sum <= sumLimit;
}

void MakeSeriesPalettes(uint32_t paper, int shift, std::vector<uint32_t>& xrd, std::vector<uint32_t>& pnt) {
  xrd.clear();
  // On white paper this drops white and RGB(255, 221, 221), while RGB(255, 187, 221) stays with a
  // sum of 102, leaving 18 colours.
  for (uint32_t c : BuiltInColors)
    if (!ColorsClose(c, paper, 32, 100)) xrd.push_back(c);
  pnt.assign(xrd.size(), 0);
  const int n = static_cast<int>(xrd.size());
  // Adding n and taking the remainder again keeps the index valid for a negative shift: with n =
  // 18 and shift -1, entry 0 takes colour 17.
  for (int j = 0; j < n; ++j) pnt[static_cast<size_t>(j)] = xrd[static_cast<size_t>(((j + shift) % n + n) % n)];
}

void BuildSeriesColors() {
  TarvelloSettings& st = Tarvello.Settings;
  MakeSeriesPalettes(Tarvello.Values.PaperColor, st.ColorShiftDifRef, st.XrdPalette, st.PntPalette);
}

uint32_t PaletteSlotColor(int slot) {
  const TarvelloSettings& st = Tarvello.Settings;
  const std::vector<uint32_t>& p = IsPntIndex(slot) ? st.PntPalette : st.XrdPalette;
  // An empty palette gives black and avoids a remainder by zero below.
  if (p.empty()) return 0;
  int i = IsPntIndex(slot) ? slot - FirstPntSlot : slot - FirstXrdSlot;
  // Slots beyond the palette's length start again at its first colour.
  return p[static_cast<size_t>(std::max(i, 0)) % p.size()];
}

// The colour of slot `except` itself does not count as taken. When the whole diffractogram palette
// is in use, the slot gets its regular palette colour, which another slot may share.
uint32_t FreeSeriesColor(int except) {
  std::vector<uint32_t> used;
  for (int s : ListUsedXrd())
    if (s != except) used.push_back(S(s).Color);
  for (int s : ListUsedPnt())
    if (s != except) used.push_back(S(s).Color);
  for (uint32_t c : Tarvello.Settings.XrdPalette)
    if (std::find(used.begin(), used.end(), c) == used.end()) return c;
  return PaletteSlotColor(except);
}

void SetChartColor(uint32_t color) {
  Tarvello.Values.PaperColor = color;
  // Dark paper gets white axis text, other paper black. Pure blue counts as dark, since its
  // channel sum of 255 is within 300.
  Tarvello.Settings.AxisTextColor = ColorsClose(color, 0, 100, 300) ? RGBColor(255, 255, 255) : 0;
  Call(Tarvello.Ops.ApplyChartSettings);
}

int PlaceLegendTop(int topAxisPosition, int chartHeight, bool titleVisible) {
  const bool inside = Tarvello.Settings.LegendMode == 0;
  int top = 1;
  // The position is a percentage of the chart height, rounded up: 45 of 600 is 7.5 and gives 8. A
  // height of 0 keeps the default of 1 and avoids the division.
  if ((inside || titleVisible) && chartHeight > 0)
    top = static_cast<int>(std::ceil(100.0 * topAxisPosition / chartHeight));
  Call(Tarvello.Ops.PomZpravaM, FormatText("%d=100*%d/%d", top, topAxisPosition, chartHeight));
  return top;
}

std::string LegendFontName(bool inside) { return inside ? "Arial" : "Courier New"; }

void LegendInChart(bool inside) {
  S(RightAxisSeries).Active = !inside;
  Call(Tarvello.Ops.ApplyChartSettings);
  TSlotModel& m = Tarvello.Slots;
  if (IsXrdIndex(m.FocusXrd)) TTarvelloForm::NastavFokusXrd(m.FocusXrd);
  if (IsPntIndex(m.FocusPnt)) TTarvelloForm::NastavFokusPnt(m.FocusPnt);
  Call(Tarvello.Ops.PlaceLegend);
}

int GetMarkStyle(int slot) {
  const TSeries& s = S(slot);
  if (!IsLineSeries(s)) return -1;
  // -1 stands for "no usable mark". SetMarkStyle ignores it, so copying such a style leaves the
  // target's mark as it was.
  return s.MarkStyle >= 0 && s.MarkStyle <= 11 ? s.MarkStyle : -1;
}

void SetMarkStyle(int slot, int index) {
  if (index < 0 || index > 11 || !IsLineSeries(S(slot))) return;
  S(slot).MarkStyle = index;
}

int GetMarkSize(int slot) { return IsLineSeries(S(slot)) ? S(slot).MarkSize : 2; }

void SetMarkSize(int slot, int width, int height) {
  (void)height;  // marks are square here: one size serves both
  if (IsLineSeries(S(slot))) S(slot).MarkSize = width;
}

bool GetMarkOpen(int slot) { return IsLineSeries(S(slot)) && S(slot).MarksOpen; }

void SetMarkOpen(int slot, bool open) {
  if (IsLineSeries(S(slot))) S(slot).MarksOpen = open;
}

int GetLineStyle(int slot) { return S(slot).LineStyle; }

void SetLineStyle(int slot, int index) {
  if (index >= 0 && index <= 5) S(slot).LineStyle = index;
}

int GetSeriesWidth(int slot) { return S(slot).Width; }
void SetSeriesWidth(int slot, int width) { S(slot).Width = width; }
void SetSlotColor(int slot, uint32_t color) { S(slot).Color = color; }

void SetXrdDrawKind(int slot, int kind) {
  if (IsXrdIndex(slot)) SetDrawKind(slot, kind, SeriesKind::FastLine);
}

void SetPntDrawKind(int slot, int kind) {
  if (!IsPntIndex(slot)) return;
  SetDrawKind(slot, kind, SeriesKind::Bar);
  // Bars stand on the reference's intensity shift, so the base is set again whenever the series is
  // a bar after the change.
  if (S(slot).Kind == SeriesKind::Bar) S(slot).BarBase = Tarvello.Slots.PntSlots[slot].IntShift;
  Call(Tarvello.Ops.LabelPnt, slot, Tarvello.Slots.PntSlots[slot].LabelMode);
}

SlotStyle GetSlotStyle(int slot) {
  const TSeries& s = S(slot);
  SlotStyle st;
  // The kind is derived from the series type and line style, not from the stored DrawKind.
  st.Kind = s.Kind == SeriesKind::Line ? (s.LineStyle != 0 ? 2 : 1) : 0;
  st.Color = s.Color;
  st.LineStyle = GetLineStyle(slot);
  st.Width = GetSeriesWidth(slot);
  st.MarkIndex = GetMarkStyle(slot);
  st.MarkSize = GetMarkSize(slot);
  return st;
}

void SetSlotStyle(int slot, const SlotStyle& st) {
  const bool xrd = IsXrdIndex(slot);
  // The kind goes first, as ReplaceSeries would overwrite a width or mark set before it.
  if (xrd) SetXrdDrawKind(slot, st.Kind);
  else SetPntDrawKind(slot, st.Kind);
  // Line style and width are carried over for a diffractogram of kind 0 or 2, but for a reference
  // only of kind 2. A solid line therefore keeps the width it has.
  if ((xrd && st.Kind != 1) || (!xrd && st.Kind == 2)) {
    SetLineStyle(slot, st.LineStyle);
    SetSeriesWidth(slot, st.Width);
  }
  SetSlotColor(slot, st.Color);
  if (st.Kind == 1 || st.Kind == 2) {
    SetMarkStyle(slot, st.MarkIndex);
    SetMarkSize(slot, st.MarkSize, st.MarkSize);
  }
}

void CopySlotStyle(int from, int to) { SetSlotStyle(to, GetSlotStyle(from)); }

StyleChoice StyleInic(int slot) {
  StyleChoice c;
  const SlotStyle st = GetSlotStyle(slot);
  c.Kind = st.Kind;
  c.Color = st.Color;
  // The choice counts patterned styles from 0 and leaves out solid: style 1 becomes index 0, and
  // solid also shows index 0. StyleProved adds the 1 again.
  c.LineIndex = st.LineStyle > 0 ? st.LineStyle - 1 : 0;
  c.Width = st.Width;
  // A series without a usable mark offers index 1, "Circle", as the starting choice.
  c.MarkIndex = st.MarkIndex < 0 ? 1 : st.MarkIndex;
  c.MarkSize = st.MarkSize;
  c.Open = GetMarkOpen(slot);
  return c;
}

namespace {

// Each item to the slot, or with its "Apply to all" to every used slot of the kind.
void StyleProved(int slot, const StyleChoice& c) {
  const std::vector<int> all = IsXrdIndex(slot) ? ListUsedXrd() : ListUsedPnt();
  // Runs one setter on the slot alone or on all used slots of its kind, so each item of the choice
  // can have its own reach.
  auto each = [&](bool toAll, const auto& f) {
    if (toAll) {
      for (int s : all) f(s);
    } else {
      f(slot);
    }
  };
  each(c.ColorAll, [&](int s) { SetSlotColor(s, c.Color); });
  each(c.LineAll, [&](int s) { SetLineStyle(s, c.Kind == 1 ? 0 : c.LineIndex + 1); });
  // Width is not applied for the solid kind, matching SetSlotStyle.
  if (c.Kind == 0 || c.Kind == 2) each(c.WidthAll, [&](int s) { SetSeriesWidth(s, c.Width); });
  if (c.Kind == 1 || c.Kind == 2) {
    each(c.MarkAll, [&](int s) { SetMarkStyle(s, c.MarkIndex); });
    each(c.MarkSizeAll, [&](int s) { SetMarkSize(s, c.MarkSize, c.MarkSize); });
    each(c.OpenAll, [&](int s) { SetMarkOpen(s, c.Open); });
  }
}

void StyleProvedKind(int slot, const StyleChoice& c, bool xrd) {
  const int first = xrd ? FirstXrdSlot : FirstPntSlot, last = xrd ? LastXrdSlot : LastPntSlot;
  // The range stays hidden while the series change and is restored afterwards. The two calls
  // belong together, so no return may be placed between them.
  HideSlotRange(first, last);
  const std::vector<int> targets = c.KindAll ? (xrd ? ListUsedXrd() : ListUsedPnt()) : std::vector<int>{slot};
  for (int s : targets) {
    if (xrd) SetXrdDrawKind(s, c.Kind);
    else SetPntDrawKind(s, c.Kind);
  }
  // Has to follow the kind changes above, which reset width and marks to defaults.
  StyleProved(slot, c);
  RestoreSlotRange(first, last);
  TSlotModel& m = Tarvello.Slots;
  if (xrd) {
    Call(Tarvello.Ops.HlavXrdLabel);
    if (XrdSlotUsed(m.FocusXrd)) TTarvelloForm::NastavFokusXrd(m.FocusXrd);
  } else {
    Call(Tarvello.Ops.HlavPntLabel);
    if (PntSlotUsed(m.FocusPnt)) TTarvelloForm::NastavFokusPnt(m.FocusPnt);
  }
}

}  // namespace

void StyleProvedXrd(int slot, const StyleChoice& c) {
  if (XrdSlotUsed(slot)) StyleProvedKind(slot, c, true);
}

void StyleProvedPnt(int slot, const StyleChoice& c) {
  if (PntSlotUsed(slot)) StyleProvedKind(slot, c, false);
}

// Only the first character counts: "12" with limits 1 to 9 gives 1, and "x" gives lo. An empty
// text gives 1 whatever the limits are. lo must not exceed hi, as std::clamp requires.
int ClampSpinDigit(const std::string& text, int lo, int hi) {
  if (text.empty()) return 1;
  const char c = text[0];
  const int v = c >= '0' && c <= '9' ? c - '0' : lo;
  return std::clamp(v, lo, hi);
}

}  // namespace morvelan::tarvello
