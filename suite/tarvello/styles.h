// Series style and colours of Tarvello: the two colour palettes built from
// the twenty built-in colours against the paper colour, the chart's paper and
// text colours, the legend's place, and each slot's drawing kind, line,
// width, marks and colour on the slot store's style fields.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace morvelan::tarvello {

// TColor 0x00BBGGRR from red, green and blue.
constexpr uint32_t RGBColor(int r, int g, int b) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}
// The twenty built-in colours in palette order.
extern const std::array<uint32_t, 20> BuiltInColors;

// True when the largest channel difference is at most maxLimit or the sum of
// the three differences at most sumLimit.
bool ColorsClose(uint32_t a, uint32_t b, int maxLimit, int sumLimit);
// The diffractogram palette (every built-in colour not close to the paper)
// and the reference palette (shifted by `shift` in it).
void MakeSeriesPalettes(uint32_t paper, int shift, std::vector<uint32_t>& xrd, std::vector<uint32_t>& pnt);
// Both palettes of the settings from the paper colour and Color_Shift_DifRef.
void BuildSeriesColors();
// The palette colour of a slot: diffractogram i entry (i-1) mod count,
// reference i entry (i-101) mod count (TarvelloOps.SlotColor).
uint32_t PaletteSlotColor(int slot);

// The first colour of the diffractogram palette that no used slot but
// `except` is drawn in (the palette colour of `except` when every one is).
uint32_t FreeSeriesColor(int except);

// Paper colour with its contrasting text colour (white on dark paper).
void SetChartColor(uint32_t color);
// The legend's top in percent of the chart height; the text "%d=100*%d/%d"
// goes to the message panel.
int PlaceLegendTop(int topAxisPosition, int chartHeight, bool titleVisible);
// Legend inside the chart (true) or beside it; the percent axis series is
// shown only beside; the focused slots are focused again.
void LegendInChart(bool inside);
// The legend's font for the legend place.
std::string LegendFontName(bool inside);

// ---- one slot's style; a slot's kind is its series kind
int GetMarkStyle(int slot);  // 0 hidden, -1 fast-line and bar series
void SetMarkStyle(int slot, int index);  // 0..11, line series only
int GetMarkSize(int slot);
void SetMarkSize(int slot, int width, int height);
bool GetMarkOpen(int slot);
void SetMarkOpen(int slot, bool open);
int GetLineStyle(int slot);
void SetLineStyle(int slot, int index);  // 0..5
int GetSeriesWidth(int slot);
void SetSeriesWidth(int slot, int width);
void SetSlotColor(int slot, uint32_t color);
// Drawing kinds: diffractogram 0 line, 1 point, 2 line+point; reference 0
// bar, 1 point, 2 line+point.
void SetXrdDrawKind(int slot, int kind);
void SetPntDrawKind(int slot, int kind);

struct SlotStyle {
  int Kind = 0;
  uint32_t Color = 0;
  int LineStyle = 1;
  int Width = 1;
  int MarkIndex = 0;
  int MarkSize = 2;
};
SlotStyle GetSlotStyle(int slot);
void SetSlotStyle(int slot, const SlotStyle& style);
void CopySlotStyle(int from, int to);

// What the "Styles Series" dialog chose; each item with its "Apply to all".
struct StyleChoice {
  int Kind = 0;
  bool KindAll = false;
  uint32_t Color = 0;
  bool ColorAll = false;
  int LineIndex = 0;  // combo index: line style - 1
  bool LineAll = false;
  int Width = 1;
  bool WidthAll = false;
  int MarkIndex = 1;
  bool MarkAll = false;
  int MarkSize = 2;
  bool MarkSizeAll = false;
  bool Open = false;
  bool OpenAll = false;
};
// The dialog's controls for a slot (StyleInic).
StyleChoice StyleInic(int slot);
// The choice applied to the slot or, item by item, to every used slot of
// its kind; drawing kinds are changed with the kind's series hidden.
void StyleProvedXrd(int slot, const StyleChoice& c);
void StyleProvedPnt(int slot, const StyleChoice& c);

// Names of the style dialog's combo boxes: line styles 1..5 and marks 0..11.
extern const std::array<const char*, 5> LineStyleNames;
extern const std::array<const char*, 12> MarkStyleNames;
// The style dialog's spin edits on every change: an empty text becomes 1, a
// longer text keeps only its first character, read and clamped to lo..hi.
int ClampSpinDigit(const std::string& text, int lo, int hi);

}  // namespace morvelan::tarvello
