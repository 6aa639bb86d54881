// Spike detection (spikes.h).
#include "suite/tarvello/spikes.h"

#include <cmath>
#include <string>

#include "suite/common/pascal_format.h"
#include "suite/tarvello/slotstore.h"

namespace morvelan::tarvello {

namespace {

// The last UTF-8 character of a text.
std::string LastCharacter(const std::string& s) {
  if (s.empty()) return s;
  // UTF-8 continuation bytes have the top bits 10, so stepping back over them finds the lead byte
  // and keeps a multi-byte character whole.
  size_t n = s.size() - 1;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(n);
}

}  // namespace

std::string SpikesWhyNot() {
  const TSlotModel& m = Tarvello.Slots;
  // The focus is tested first because the header read next, and the texts built from it, need a
  // used slot.
  if (!XrdSlotUsed(m.FocusXrd)) return "Spikes: no diffractogram is focused";
  const std::string& name = m.XrdSlots[m.FocusXrd].Name;
  if (m.XrdCount < 2)
    return "Spikes compares two measurements of one sample point by point: open a second measurement of " + name +
           " to compare it with";
  if (m.PntCount >= MaxPntSlots)
    return FormatText("Spikes marks the spikes as a new reference: close one of the %d references first", MaxPntSlots);
  if (ListOtherObsXrd().empty())
    return "Spikes: no other measured diffractogram to compare " + name +
           " with (a calculated one is no second measurement)";
  return "";
}

int SpikesCompare(int a, int b, int sensitivity) {
  TSlotModel& m = Tarvello.Slots;
  if (m.PntCount >= MaxPntSlots || !XrdSlotUsed(a) || !XrdSlotUsed(b)) return -1;
  // The slot number is taken before NewPnt runs; the check after it confirms that this slot is now
  // in use before anything is written to it.
  const int r = FreePntSlot();
  TTarvelloForm::NewPnt();
  if (r < 0 || !PntSlotUsed(r)) return -1;
  const txdat& ha = m.XrdSlots[a];
  const txdat& hb = m.XrdSlots[b];
  m.PntSlots[r].Header = FormatText("%s / %s", ha.Name, hb.Name);
  m.PntSlots[r].Name = "Spike_" + ha.Name + LastCharacter(hb.Name);
  m.Series[r].Title = m.PntSlots[r].Name;
  const TSeries& s1 = m.Series[a];
  const TSeries& s2 = m.Series[b];
  const double t1 = ha.StepTime, t2 = hb.StepTime;
  int spikes = 0, matched = 0, unmatched = 0, from = 0;
  for (int i = 0; i < s1.Count(); ++i) {
    const double x = s1.X(i);
    int j = -1;
    // Relies on x ascending in both series: the search starts behind the last match and stops once
    // x is passed, so a point of b is matched at most once.
    for (int k = from; k < s2.Count() && s2.X(k) < x + CommonPointTolerance; ++k)
      if (std::fabs(s2.X(k) - x) < CommonPointTolerance) {
        j = k;
        break;
      }
    if (j < 0) {
      ++unmatched;
      continue;
    }
    ++matched;
    from = j + 1;
    double i1 = s1.Y(i), i2 = s2.Y(j);
    // Both refer to the shorter counting time.
    if (t1 > 0 && t2 > 0) {
      // Scales the longer measurement down: 400 counts in 4 s against a 1 s partner become 100.
      if (t1 > t2) i1 /= t1 / t2;
      else if (t2 > t1) i2 /= t2 / t1;
    }
    double value = 0;
    bool spike = true;
    if (i1 > 0 && i2 > 0) {
      // The difference is measured against the sum of both square roots, the counting errors: 100
      // and 196 give 96 / (10 + 14) = 4, a spike at sensitivity 3 but not at 4.
      value = std::fabs(i1 - i2) / (std::sqrt(i1) + std::sqrt(i2));
      spike = value > sensitivity;
    }
    if (!spike) continue;
    ++spikes;
    // The peak's label is the rounded deviation, its height the larger of the two scaled
    // intensities.
    AddPntPeak(r, std::to_string(std::lround(value)), x, static_cast<double>(std::lround(std::max(i1, i2))));
  }
  Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
  Call(Tarvello.Ops.HlavPntLabel);
  Call(Tarvello.Ops.PomZpravaM, FormatText("Spikes: %d/%d/%d", spikes, matched, unmatched));
  // The status has already been sent, so the counts are reported even when the empty reference is
  // removed again.
  if (spikes == 0) {
    TTarvelloForm::DeleteSeriesPnt(r);
    return -1;
  }
  return r;
}

}  // namespace morvelan::tarvello
