/*
 * Corrects the 2theta scale of stored diffractograms in place, overwrites intensities inside a
 * visible range, and builds a reference whose crowded labels are spread apart. The corrections
 * keep their present values in the slot header, so a new value replaces the old one instead of
 * adding to it; the group forms pass them from a leader to its members. Displacement and label
 * spreading go through the shared work buffers WorkXrd and WorkPnt, which count from 1 while the
 * series count from 0, and overwrite what those held.
 */
#include "suite/tarvello/corrections.h"

#include <algorithm>
#include <cmath>

#include "suite/common/konstant.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/xaxis.h"

namespace morvelan::tarvello {

namespace {
TSlotModel& M() { return Tarvello.Slots; }

// Takes the first and last point as the ends, which relies on ascending x; an empty series keeps
// its old ends.
void SetEnds(int slot) {
  txdat& h = M().XrdSlots[slot];
  const TSeries& t = M().Series[slot];
  if (t.Count() == 0) return;
  h.First2Theta = t.X(0);
  h.Last2Theta = t.X(t.Count() - 1);
}

// The slot and, when it leads a group, the group's other used diffractograms.
template <class F>
void ForGroup(int slot, F f) {
  if (!XrdSlotUsed(slot)) return;
  f(slot);
  // A negative Group marks a leader; a member or an ungrouped slot is corrected alone.
  if (M().XrdSlots[slot].Group >= 0) return;
  for (int t : ListUsedXrd())
    if (XrdSharesGroup(slot, t)) f(t);
}
}  // namespace

void ApplyZero(int slot, double z) {
  if (!XrdSlotUsed(slot)) return;
  txdat& h = M().XrdSlots[slot];
  TSeries& t = M().Series[slot];
  // Just the change is applied: going from zero 0.02 to 0.05 lowers each x by 0.03, and giving
  // 0.05 again changes nothing.
  const double shift = z - h.Zero;
  if (shift != 0)
    for (int k = 0; k < t.Count(); ++k) t.SetX(k, t.X(k) - shift);
  h.Zero = z;
  SetEnds(slot);
}

void ApplyZeroGroup(int slot, double z) {
  ForGroup(slot, [z](int s) { ApplyZero(s, z); });
}

void ApplyDisplacement(int slot, double d) {
  if (!XrdSlotUsed(slot)) return;
  CopyXrdToWork(slot);
  txdat& h = M().XrdSlots[slot];
  const int n = WorkXrd.H.N;
  // Must run before the header takes the new displacement, because the old one is needed to
  // recover the raw angles.
  ZeroDispShift(n, h.Zero, h.Displacement);  // WorkXrd.X now holds the raw angles
  h.Displacement = d;
  TSeries& t = M().Series[slot];
  for (int k = 0; k < std::min(n, t.Count()); ++k) {
    double raw = WorkXrd.X[static_cast<size_t>(k + 1)];
    // The cosine takes half the angle in radians: raw 60, d 0.1 and zero 0.02 give 60 - 0.0866 -
    // 0.02 = 59.8934.
    t.SetX(k, Round8(raw - d * std::cos(raw / 2 * M_PI / 180) - h.Zero));
  }
  SetEnds(slot);
  // The shift depends on the angle (all of d near 0 degrees, half of it at 120), so an even
  // spacing is lost.
  h.Step = 0;
  UpdateSlotRange(slot);
}

void ApplyDisplacementGroup(int slot, double d) {
  ForGroup(slot, [d](int s) { ApplyDisplacement(s, d); });
}

// ------------------------------------------------------ change intensity

std::string ChangeIntPreset(int slot, const ZoomRange& zoom) {
  int first = 0, last = -1;
  if (!SlotUsed(slot) || !SeriesZoomRange(slot, zoom, first, last) || last < first) return "";
  const TSeries& t = M().Series[slot];
  return FormatText("%4.2f", (t.Y(first) + t.Y(last)) / 2);
}

namespace {
// Average and Linear keep the two end points and change what lies between, so two visible points
// stay as they are; Constant overwrites the ends too. With ends 10 and 20, Average sets 15
// throughout, while Linear rises from 10 to 20. Each slot uses its own ends.
void ChangeOne(int s, ChangeIntMethod method, bool haveValue, double value, const ZoomRange& zoom) {
  int first = 0, last = -1;
  if (!SeriesZoomRange(s, zoom, first, last) || last < first) return;
  TSeries& t = M().Series[s];
  const double x1 = t.X(first), y1 = t.Y(first), x2 = t.X(last), y2 = t.Y(last);
  switch (method) {
    case ChangeIntMethod::Average:
      for (int k = first + 1; k < last; ++k) t.SetY(k, (y1 + y2) / 2);
      break;
    case ChangeIntMethod::Linear:
      for (int k = first + 1; k < last; ++k) t.SetY(k, LinInterp(x1, y1, x2, y2, t.X(k)));
      break;
    case ChangeIntMethod::Constant:
      if (haveValue)
        for (int k = first; k <= last; ++k) t.SetY(k, value);
      break;
  }
}
}  // namespace

bool ChangeIntensityInZoom(int slot, ChangeIntMethod method, bool applyToAll, const std::string& value,
                           const ZoomRange& zoom) {
  int first = 0, last = -1;
  if (!SlotUsed(slot) || !SeriesZoomRange(slot, zoom, first, last) || last < first) return false;
  double v = 0;
  const bool haveValue = StrToRealOk(value, v);
  if (applyToAll) {
    for (int s : ListUsedXrd()) ChangeOne(s, method, haveValue, v, zoom);
  } else {
    ChangeOne(slot, method, haveValue, v, zoom);
  }
  return true;
}

// ------------------------------------------------------ labels for plotting

int SpreadLabelPeaks(int r, double shift2Theta, double shiftIntensity, double width) {
  if (!PntSlotUsed(r)) return -1;
  const tpdat& src = M().PntSlots[r];
  const TSeries& t = M().Series[r];
  struct L {
    double x, y;
    std::string label;
  };
  std::vector<L> lines;
  for (int k = 0; k < t.Count(); ++k) {
    std::string label = M().PntLabels.Get(r, k);
    // Lines without a visible label are left out of the new reference.
    if (label.empty() || label == " ") continue;
    lines.push_back({t.X(k), t.Y(k), label});
  }
  if (lines.empty()) return -1;
  std::string status;
  // Distance is measured from the cluster's first line, not from the previous one: with width 0.5,
  // lines at 20.0, 20.3 and 20.6 form a cluster of two and a single.
  for (size_t a = 0; a < lines.size();) {
    size_t b = a + 1;
    while (b < lines.size() && lines[b].x - lines[a].x <= width) ++b;
    const size_t n = b - a;
    if (n > 1) {
      double mean = 0, top = lines[a].y;
      for (size_t k = a; k < b; ++k) {
        mean += lines[k].x;
        top = std::max(top, lines[k].y);
      }
      mean /= static_cast<double>(n);
      for (size_t k = a; k < b; ++k) {
        // The first label sits at the cluster's mean and the others follow: 20.0 and 20.3 with
        // shift 0.2 become 20.15 and 20.35, starting from the tallest line's height. Single lines
        // stay in place.
        lines[k].x = mean + static_cast<double>(k - a) * shift2Theta;
        lines[k].y = top + static_cast<double>(k - a) * shiftIntensity;
      }
    }
    status = FormatText("%s %d", status, static_cast<int>(n));
    a = b;
  }
  ClearPdat();
  tpdat& h = WorkPnt.H;
  h = src;
  h.N = static_cast<int>(lines.size());
  h.IntMax = 0;
  h.Group = 0;
  h.IntShift = 0;
  h.SourceKind = 1;
  h.Description.clear();
  h.Comment.clear();
  h.FileName.clear();
  for (size_t k = 0; k < lines.size(); ++k) {
    WorkPnt.Pos[k + 1] = lines[k].x;
    WorkPnt.Int[k + 1] = lines[k].y;
    WorkPnt.Label[k + 1] = lines[k].label;
  }
  int slot = TTarvelloForm::NovePnt("");
  Call(Tarvello.Ops.PomZpravaM, status);
  Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
  return slot;
}

int LabelsForOpj(const std::string& width, const std::string& shiftIntensity, const std::string& shift2Theta) {
  if (M().PntCount >= MaxPntSlots) return -1;
  double w = 0, si = 0, s2 = 0;
  // One unreadable text stops the whole command; none is replaced by a default.
  if (!StrToRealOk(width, w) || !StrToRealOk(shiftIntensity, si) || !StrToRealOk(shift2Theta, s2)) return -1;
  return SpreadLabelPeaks(M().FocusPnt, s2, si, w);
}

}  // namespace morvelan::tarvello
