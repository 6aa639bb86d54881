// Status, list and legend texts of slots.
#include "suite/tarvello/statustexts.h"

#include <cmath>

#include "suite/common/konstant.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/slots.h"

namespace morvelan::tarvello {

namespace {

// Builds the status bar, list and legend texts from a slot's header and series. The slot model is
// read afresh on each call and nothing is cached, so a text must be asked for again after a change
// of focus, name or data. The focus and group marks come from one pair of functions and so agree
// in all places. Only the operations set by FillStatusOps write to the model: they put the legend
// text into the series title.
const TSlotModel& M() { return Tarvello.Slots; }

// Without an anode name the wavelength stands in for it, for example "lam=1.5406".
std::string AnodeText(const std::string& anode, double alpha1) {
  return anode.empty() ? FormatText("lam=%5.4f", alpha1) : anode;
}

std::string Mark(char c) { return std::string(1, c); }

}  // namespace

char XrdSlotMark(int s) {
  // Focus wins over group membership, so a focused group member shows '>' and not '-'.
  if (s == M().FocusXrd) return '>';
  return XrdSlotUsed(s) && M().XrdSlots[s].Group > 0 ? '-' : ' ';
}

char PntSlotMark(int r) { return r == M().FocusPnt ? '>' : ' '; }

std::string StepTimeText(double seconds) {
  std::string t = FormatText("%3.2fs", seconds);
  // Zeros go first and the point afterwards, in two loops: "10.00s" becomes "10.0s", "10.s" and
  // then "10s". The point protects the zeros before it; removed within the same loop, it would let
  // "10s" shrink to "1s".
  for (size_t at; (at = t.find("0s")) != std::string::npos;) t.replace(at, 2, "s");
  for (size_t at; (at = t.find(".s")) != std::string::npos;) t.replace(at, 2, "s");
  return t;
}

bool HoldsNoStepTime(int typeCode) {
  return typeCode == 2 || typeCode == 4 || typeCode == 9 || typeCode == 11 || typeCode == 12;
}

std::array<std::string, 8> XrdStatusTexts(int s) {
  std::array<std::string, 8> p;
  if (!XrdSlotUsed(s)) return p;
  const txdat& h = M().XrdSlots[s];
  const TSeries& t = M().Series[s];
  p[0] = FormatText("%sD%2.2d", Mark(XrdSlotMark(s)), s);
  p[1] = FormatText("2T: %4.3f - %4.3f; %s", h.First2Theta, h.Last2Theta, GeneralText(h.Step));
  // An empty series has no smallest or largest value, so it shows 0 for both.
  p[2] = FormatText("I: %1.0f - %1.0f", t.Count() ? t.MinY() : 0.0, t.Count() ? t.MaxY() : 0.0);
  // The engine's data and profile files and the Jana and D20 files hold no
  // counting time: the 1 s their readers put in is no measured value.
  if (!HoldsNoStepTime(h.TypeCode)) {
    std::string time = StepTimeText(h.StepTime);
    // The second time is added only when it is set and differs from the step time.
    if (h.StepTimePsd != 0 && h.StepTimePsd != h.StepTime) time = FormatText("%s(%2.1fs)", time, h.StepTimePsd);
    p[2] += "; " + time;
  }
  p[3] = FormatText("N:%d", t.Count());
  // A file without the tube's settings (the engine's .dat) shows none,
  // not "0kV 0mA".
  p[4] = AnodeText(h.Anode, h.Alpha1);
  if (h.KV != 0 || h.MA != 0) p[4] += FormatText(" %dkV %dmA", h.KV, h.MA);
  p[5] = h.Name;
  p[6] = h.Sample;
  // Empty header fields leave doubled spaces in the joined text, so CompactSpaces is applied last.
  p[7] = CompactSpaces(StripControlChars(FormatText("%s %s %s %s", h.Date, h.Time, h.Title, h.Site)));
  return p;
}

std::array<std::string, 8> PntStatusTexts(int r) {
  std::array<std::string, 8> p;
  if (M().PntCount == 0 || !PntSlotUsed(r)) {
    p[0] = "R";
    return p;
  }
  const tpdat& h = M().PntSlots[r];
  const TSeries& t = M().Series[r];
  const bool any = t.Count() > 0;
  // Reference slots are numbered from above 100 and shown without that offset: slot 103 appears as
  // R03.
  p[0] = FormatText("%sR%2.2d", Mark(PntSlotMark(r)), r - 100);
  p[1] = FormatText("2T: %3.2f - %3.2f", any ? t.MinX() : 0.0, any ? t.MaxX() : 0.0);
  p[2] = FormatText("I: %1.0f - %1.0f", any ? t.MinY() : 0.0, any ? t.MaxY() : 0.0);
  p[3] = FormatText("N:%d", t.Count());
  p[4] = AnodeText(h.Anode, h.Alpha1);
  p[5] = h.Name;
  p[6] = h.Header;
  return p;
}

std::string HlavXrd(int s) {
  if (!XrdSlotUsed(s)) return std::string();
  const txdat& h = M().XrdSlots[s];
  return FormatText(" %sD%2.2d:<%s> %s ", Mark(XrdSlotMark(s)), s, h.Name, h.Sample);
}

std::string HlavPnt(int r) {
  if (!PntSlotUsed(r)) return std::string();
  const tpdat& h = M().PntSlots[r];
  return FormatText(" %sR%2.2d:<%s> %s ", Mark(PntSlotMark(r)), r - 100, h.Name, h.Header);
}

std::string XrdLegendText(int s, bool inside) {
  if (!XrdSlotUsed(s)) return std::string();
  const txdat& h = M().XrdSlots[s];
  const std::string t = FormatText("%2d%s%s", s, Mark(XrdSlotMark(s)), h.Name);
  return inside ? t + ": " + h.Sample : t;
}

std::string PntLegendText(int r, bool inside) {
  if (!PntSlotUsed(r)) return std::string();
  const tpdat& h = M().PntSlots[r];
  const std::string t = FormatText("%2d%s%s", r - 100, Mark(PntSlotMark(r)), h.Name);
  return inside ? t + ": " + h.Header : t;
}

void FillStatusOps(TarvelloOps& ops) {
  ops.XrdLegendText = [](int s) {
    // LegendMode 0 means the legend is inside the chart. The mode is read at each call, so a
    // change shows once the titles are written again.
    if (XrdSlotUsed(s)) Tarvello.Slots.Series[s].Title = XrdLegendText(s, Tarvello.Settings.LegendMode == 0);
  };
  ops.PntLegendText = [](int r) {
    if (PntSlotUsed(r)) Tarvello.Slots.Series[r].Title = PntLegendText(r, Tarvello.Settings.LegendMode == 0);
  };
}

std::array<std::string, 4> MousePanelTexts(double x, double y) {
  const TSlotModel& m = M();
  double fmax = Tarvello.Zoom.FocusMaxIntensity;
  // Percent of the focused maximum: 500 at a maximum of 2000 gives 25.00. Without a positive
  // maximum it stays 0.
  double ir = fmax > 0 ? y / fmax * 100 : 0;
  int unit = Tarvello.Values.XUnit;
  double t = 0, d = 0;
  if (unit == 3) {
    d = x;
  } else if (unit == 4) {
    // In this unit x is 1/d², so 0.25 gives d = 2; zero or negative x gives 0 instead of a
    // division by zero or the root of a negative number.
    d = x > 0 ? std::sqrt(1 / x) : 0;
  } else {
    t = x;
    // The d-spacing depends on the wavelength of the focused diffractogram; with none focused, 0
    // is passed on.
    double lambda = XrdSlotUsed(m.FocusXrd) ? m.XrdSlots[m.FocusXrd].Alpha1 : 0;
    d = TwoThetaToD(lambda, t);
  }
  return {unit == 4 ? FormatText("Q:%7.5f", x) : FormatText("2T:%5.3f", t), FormatText("I:%2.0f", y),
          FormatText("Ir:%4.2f", ir), FormatText("d[A]:%7.5f", d)};
}

}  // namespace morvelan::tarvello
