// Reference peak labels.
#include "suite/tarvello/labels.h"

#include <fnmatch.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "suite/common/konstant.h"
#include "suite/common/pascal_format.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

namespace {

// The highest line of a reference above its base.
double PntHeight(int slot) {
  // An empty reference counts as height 0, which LabelPnt takes as "no limit to apply".
  const TSeries& s = Tarvello.Slots.Series[slot];
  return s.Count() > 0 ? s.MaxY() - Tarvello.Slots.PntSlots[slot].IntShift : 0;
}

}  // namespace

std::string FixedSignificantText(double x, int precision, int digits) {
  if (!std::isfinite(x)) return GeneralText(x);
  // Zero has no logarithm, so it must leave before the digits are counted.
  if (x == 0) return FixedText(0, 0, digits);
  const int integerDigits = static_cast<int>(std::floor(std::log10(std::fabs(x)))) + 1;
  if (integerDigits > precision) return ExponentText(x, precision);
  // One rounding, to the decimals that the digit limit leaves, then zeros
  // up to `digits` decimals.
  const int decimals = std::max(0, std::min(digits, precision - integerDigits));
  // The value is rounded through text so that the digit limit holds exactly. With precision 8 and
  // digits 3, 1234567.891 has 7 whole digits, leaving one decimal: it is rounded to 1234567.9 and
  // shown as 1234567.900.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  double rounded = x;
  std::from_chars(buf, r.ptr, rounded);
  return FixedText(rounded, 0, digits);
}

std::string PntLabelText(int slot, int mode, int k) {
  const TSlotModel& m = Tarvello.Slots;
  const TSeries& s = m.Series[slot];
  const tpdat& h = m.PntSlots[slot];
  switch (mode) {
    case LabelProper: return m.PntLabels.Get(slot, k);
    case LabelRefName: return h.Name;
    case LabelRefNumber: return std::to_string(slot - 100);
    case LabelPeakNumber: return std::to_string(k);
    case LabelTwoTheta: return FixedSignificantText(s.X(k), 8, 3);
    case LabelD: return FixedSignificantText(TwoThetaToD(h.Alpha1, s.X(k)), 8, 5);
    // Labels give the height above the base: a line at 150 on base 100 reads 50.
    case LabelIntensity: return FixedSignificantText(s.Y(k) - h.IntShift, 6, 0);
    case LabelTwoThetaIntensity: return FormatText("%5.3f, %1.0f", s.X(k), s.Y(k) - h.IntShift);
    default: return " ";
  }
}

// The mask must cover the whole text, so "*11*" is needed to find 11 anywhere in it. Case is
// ignored, and a failing match call counts as no match.
bool MatchesLabelMask(const std::string& text, const std::string& mask) {
  // Matched here, never handed to a shell; '/' and a leading '.' are plain characters.
  return fnmatch(mask.c_str(), text.c_str(), FNM_CASEFOLD) == 0;
}

void LabelPnt(int slot, int mode) {
  if (!IsPntIndex(slot)) return;
  TSlotModel& m = Tarvello.Slots;
  const TarvelloSettings& st = Tarvello.Settings;
  // The limit is a percentage of a height: the tallest line of all used references for
  // LimitAbsolute, otherwise this reference's own. A limit of 0 labels every line.
  int limit = 0;
  if (st.LabelLimitIndex == LimitMaximumOnly) limit = 100;
  else if (st.LabelLimitIndex == LimitAbsolute || st.LabelLimitIndex == LimitIndividual) limit = st.LabelLimit;
  double height = 0;
  if (limit != 0) {
    if (st.LabelLimitIndex == LimitAbsolute) {
      bool first = true;
      for (int r : ListUsedPnt()) {
        double hr = PntHeight(r);
        if (first || hr > height) height = hr;
        first = false;
      }
    } else {
      height = PntHeight(slot);
    }
  }
  TSeries& s = m.Series[slot];
  const double base = m.PntSlots[slot].IntShift;
  for (int k = 0; k < s.Count(); ++k) {
    // With base 100, height 200 and limit 10, a line at 120 reaches 10 percent and is labelled,
    // while one at 118 reaches 9 and stays blank. The test for 0 comes first and also guards the
    // division.
    std::string text = " ";
    // Rounded half to even, as the percentages were always rounded.
    if (limit * height == 0 || std::nearbyint((s.Y(k) - base) / height * 100) >= limit)
      text = PntLabelText(slot, mode, k);
    if (st.UseFilterMask && !MatchesLabelMask(text, st.LabelMask)) text = " ";
    // Set for blank texts too, so that a label from an earlier call does not remain.
    s.SetMark(k, text);
  }
  // Remembered so that RelabelPnt can tell which changes affect the labels shown.
  m.PntSlots[slot].LabelMode = mode;
}

void RelabelPnt(int slot, int item) {
  if (!PntSlotUsed(slot)) return;
  const int mode = Tarvello.Slots.PntSlots[slot].LabelMode;
  bool shows = false;
  switch (item) {
    case RelabelName: shows = mode == LabelRefName; break;
    case RelabelSlotNumbers: shows = mode == LabelRefNumber; break;
    case RelabelLineNumbers: shows = mode == LabelPeakNumber; break;
    case RelabelPositions: shows = mode == LabelTwoTheta || mode == LabelD || mode == LabelTwoThetaIntensity; break;
    case RelabelIntensities: shows = mode == LabelIntensity || mode == LabelTwoThetaIntensity; break;
    // Relies on the order of the label modes: whatever lies between these two is relabelled.
    case RelabelPositionsAndIntensities: shows = mode >= LabelTwoTheta && mode <= LabelTwoThetaIntensity; break;
    default: break;
  }
  if (shows) LabelPnt(slot, mode);
}

void ApplyPntLabelChoice(int mode, int limit, int limitIndex, bool applyToAll) {
  TarvelloSettings& st = Tarvello.Settings;
  // The limits must be stored before LabelPnt runs, because it reads them from the settings.
  st.LabelLimit = limit;
  st.LabelLimitIndex = limitIndex;
  if (applyToAll) {
    Tarvello.Values.DefaultLabelMode = mode;
    for (int r : ListUsedPnt()) LabelPnt(r, mode);
  } else {
    Tarvello.Values.DefaultLabelMode = -1;
    LabelPnt(Tarvello.Slots.FocusPnt, mode);
  }
  Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
  // Switched off only after labelling, so the mask serves this one choice and later relabelling
  // ignores it.
  st.UseFilterMask = false;
}

}  // namespace morvelan::tarvello
