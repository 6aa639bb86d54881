// Diffractogram combination and ordering (combine.h).
#include "suite/tarvello/combine.h"

#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/intensity.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/styles.h"
#include "suite/tarvello/zoom.h"

namespace morvelan::tarvello {

namespace {

TSlotModel& M() { return Tarvello.Slots; }
TSeries& S(int s) { return Tarvello.Slots.Series[s]; }
// S and H give references tied to the slot number, not to the diffractogram: after SwapXrdSlots or
// DeleteSeriesXrd the same number can stand for other data, so they must be fetched again.
txdat& H(int s) { return Tarvello.Slots.XrdSlots[s]; }

void Status(const std::string& text) { Call(Tarvello.Ops.PomZpravaM, text); }

// Exchanges two diffractogram slots; slot numbers the caller follows move along.
void SwapFollow(int a, int b, std::initializer_list<int*> followed) {
  SwapXrdSlots(a, b);
  for (int* s : followed) {
    // The else matters: with two separate tests a number just changed from a to b would be changed
    // straight back to a.
    if (*s == a) *s = b;
    else if (*s == b) *s = a;
  }
}

// Moves slot `from` to `to` by exchanges with its neighbours (the slots in
// between move one place the other way).
void MoveSlot(int from, int to, std::initializer_list<int*> followed) {
  // At most one of the two loops runs, and none when from equals to. Moving 5 to 2 exchanges 5-4,
  // 4-3 and 3-2, which keeps the order of the slots passed; one direct exchange of 5 and 2 would
  // not.
  for (int s = from; s > to; --s) SwapFollow(s, s - 1, followed);
  for (int s = from; s < to; ++s) SwapFollow(s, s + 1, followed);
}

// HideAllXrd and ShowAllXrd bracket the long runs of exchanges; a return between them would leave
// the slots hidden.
void HideAllXrd() { HideSlotRange(FirstXrdSlot, LastXrdSlot); }
void ShowAllXrd() { RestoreSlotRange(FirstXrdSlot, LastXrdSlot); }

// Removes the last UTF-8 character of a text.
void DropLastCharacter(std::string& s) {
  if (s.empty()) return;
  // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte, so a two-byte character
  // goes as a whole: for the bytes 61 C3 A9, n goes from 2 to 1 and 61 remains.
  size_t n = s.size() - 1;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  s.erase(n);
}

int FreeXrdCount() { return MaxXrdSlots - M().XrdCount; }

}  // namespace

// Expects the points in X[1..n]; index 0 is not used. The ends are taken as minimum and maximum
// because MergeXrd appends points out of order. With n = 0 they stay as the copied header had
// them.
void SetWorkRange(int n) {
  txdat& h = WorkXrd.H;
  h.N = n;
  const std::vector<double>& x = WorkXrd.X;
  if (n >= 1) {
    h.First2Theta = h.Last2Theta = x[1];
    for (int i = 2; i <= n; ++i) {
      h.First2Theta = std::min(h.First2Theta, x[static_cast<size_t>(i)]);
      h.Last2Theta = std::max(h.Last2Theta, x[static_cast<size_t>(i)]);
    }
  }
  h.Step = 0;
  if (n >= 2) {
    h.Step = Round8(x[2] - x[1]);
    // The step survives only if every spacing agrees with the first: 10, 10.02, 10.04 gives 0.02,
    // while 10, 10.02, 10.05 gives 0 and ends the loop.
    for (int j = 3; j <= n && h.Step != 0; ++j)
      if (std::fabs(x[static_cast<size_t>(j)] - x[static_cast<size_t>(j - 1)] - h.Step) > CommonPointTolerance) h.Step = 0;
  }
  h.Group = 0;
  h.FileName.clear();
}

// Walks slot1 and looks up each x in slot2; a point without a partner is left out, not
// interpolated. The result is built in WorkXrd with slot1's header and handed to NovaData, so
// whatever WorkXrd held before is lost. The status shows the matched and unmatched points of
// slot1: five points with four partners give "4/1".
int LinearCombination(int slot1, int slot2, int titleMode, int newSlot, double k) {
  if (k == 0 || !XrdSlotUsed(slot1) || !XrdSlotUsed(slot2)) return -1;
  const std::string suffix = titleMode == 1 ? FormatText("; %s+%5.4f*%s", H(slot1).Name, k, H(slot2).Name) : "";
  const TSeries& a = S(slot1);
  const TSeries& b = S(slot2);
  int matched = 0, unmatched = 0, from = 0;
  for (int i = 0; i < a.Count(); ++i) {
    const double x = a.X(i);
    int found = -1;
    // Both series ascend: past x + 2e-8 no later point can match.
    for (int j = from; j < b.Count() && b.X(j) < x + CommonPointTolerance; ++j)
      if (std::fabs(x - b.X(j)) < CommonPointTolerance) {
        found = j;
        break;
      }
    if (found < 0) {
      ++unmatched;
      continue;
    }
    ++matched;
    WorkXrd.X[static_cast<size_t>(matched)] = x;
    WorkXrd.Y[static_cast<size_t>(matched)] = a.Y(i) + k * b.Y(found);
    // The next search starts behind the partner just used, so no point of slot2 is added twice.
    from = found + 1;
  }
  const double t1 = H(slot1).StepTime, t2 = H(slot2).StepTime;
  WorkXrd.H = H(slot1);
  // Counting times add up only for a positive k: times 2 and 3 with k = 1 give 5, while a
  // difference keeps slot1's 2.
  if (k > 0) WorkXrd.H.StepTime = k * t2 + t1;
  SetWorkRange(matched);
  WorkXrd.H.Title += suffix;
  // The reservation directs NovaData to slot1's place. It is withdrawn when NovaData fails, or a
  // later new diffractogram could land there.
  if (newSlot == 0) M().ReservedXrdSlot = slot1;
  const int slot = TTarvelloForm::NovaData("");
  if (slot < 0) {
    if (newSlot == 0) M().ReservedXrdSlot = -1;
    Status("Diffractogram was not created");
    return -1;
  }
  Status(FormatText("%d/%d", matched, unmatched));
  return slot;
}

// A negative Group marks the leader and the same number, positive, its members; hence a slot with
// Group >= 0 is refused and the absolute value serves as the group number.
int ObsMinusCalc(int leader) {
  if (!XrdSlotUsed(leader) || H(leader).Group >= 0) return -1;
  const int member = FirstGroupMember(leader);
  if (member < 0) return -1;
  const int group = std::abs(H(leader).Group);
  const size_t before = ListUsedXrd().size();
  int d = LinearCombination(leader, member, 1, 1, -1);
  if (d < 0) return -1;
  const TarvelloSettings& st = Tarvello.Settings;
  if (st.ObsCalcDivSqrtObs) {
    TSeries& t = S(d);
    const TSeries& o = S(leader);
    if (t.Count() == o.Count() && H(d).First2Theta == H(leader).First2Theta && H(d).Step == H(leader).Step)
      for (int k = 0; k < t.Count(); ++k) {
        if (std::fabs(t.X(k) - o.X(k)) > CommonPointTolerance) break;
        // Divides by the square root of the observed count; the later factor brings the curve back
        // to the size of counts. Observed 100, calculated 90 and maximum 400 give 10 / 10 * 20 =
        // 20. Counts of 0 or less divide by 1.
        const double y = o.Y(k);
        t.SetY(k, t.Y(k) / (y > 0 ? std::sqrt(y) : 1));
      }
    const double mx = o.MaxY();
    BasicMath(d, 0, 1, mx > 0 ? std::sqrt(mx) : mx, 0, 0);  // a factor 0 changes nothing
  }
  H(d).Name += "_s";
  S(d).Title = H(d).Name;
  if (ListUsedXrd().size() <= before) return -1;
  if (st.ObsCalcShift) BasicMath(d, 0, 1, 1, S(d).MaxY(), 0);
  S(d).ShowInLegend = false;
  HideAllXrd();
  int lead = leader;
  const int last = LastGroupMember(lead);
  // The target depends on the side d comes from. From 7 with the last member at 3, d goes to 4.
  // From 2 with the last member at 5, that member drops to 4, so d goes to 5. The leader's number
  // is followed because the move can change it.
  if (last >= 0) MoveSlot(d, d > last ? last + 1 : last, {&d, &lead});
  ShowAllXrd();
  // Joined after the move, since LastGroupMember would otherwise count the difference itself as a
  // member.
  H(d).Group = group;
  Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
  TTarvelloForm::NastavFokusXrd(lead);
  if (st.ObsCalcZoomAllInt) {
    ZoomIntensityAll(0.01);
    SetKeepIntensityMin(false);
  }
  return d;
}

void MergeXrd(int slot1, int slot2, bool zoomOnly) {
  for (int s : {slot1, slot2})
    if (!XrdSlotUsed(s)) {
      AddMessage(FormatText("Diffractogram %d out of range", s));
      return;
    }
  if (Tarvello.Values.IntensityUnit != 0) {
    AddMessage("Merge only allowed with absolute intensity scale");
    return;
  }
  CopyXrdToWork(slot1);
  const double t2 = H(slot2).StepTime;
  // Brings slot2 to slot1's counting time: with 2 s against 4 s, 1000 counts become 500. A time of
  // 0 in slot2 leaves its counts unscaled.
  const double f = t2 != 0 ? H(slot1).StepTime / t2 : 1;
  const TSeries& b = S(slot2);
  int first = 0, last = b.Count() - 1;
  // Without a visible point the range becomes empty (last = first - 1), and slot1 is rebuilt from
  // its own points.
  if (zoomOnly && !SeriesZoomRange(slot2, CurrentZoomRange(), first, last)) last = first - 1;
  const int own = WorkXrd.H.N;
  int n = own, common = 0, from = 1;
  for (int j = first; j <= last && n < MaxXrdPoints; ++j) {
    const double x = b.X(j);
    int found = -1;
    // Searches slot1's own points alone; those appended behind them are out of order and would
    // break the ascending scan.
    for (int i = from; i <= own && WorkXrd.X[static_cast<size_t>(i)] < x + CommonPointTolerance; ++i)
      if (std::fabs(WorkXrd.X[static_cast<size_t>(i)] - x) < CommonPointTolerance) {
        found = i;
        break;
      }
    if (found > 0) {
      WorkXrd.Y[static_cast<size_t>(found)] = f * b.Y(j);
      ++common;
      from = found + 1;
    } else {
      ++n;
      WorkXrd.X[static_cast<size_t>(n)] = x;
      WorkXrd.Y[static_cast<size_t>(n)] = f * b.Y(j);
    }
  }
  const int taken = std::max(0, last - first + 1);
  WorkXrd.H.Title += FormatText(" Merge %s", H(slot2).Name);
  SetWorkRange(n);
  M().ReservedXrdSlot = -1;
  int merged = TTarvelloForm::NovaData("");
  if (merged < 0) return;
  // Read before the exchange, because afterwards this number holds the old slot1 data, which is
  // then deleted. The merged diffractogram thus ends under slot1's number and with its style.
  const int points = S(merged).Count();
  CopySlotStyle(slot1, merged);
  SwapXrdSlots(merged, slot1);
  TTarvelloForm::DeleteSeriesXrd(merged);
  // Own points plus points taken minus common ones: 100 + 60 - 20 shows as "100+60-20=>140".
  Status(FormatText("%d+%d-%d=>%d", own, taken, common, points));
}

// Adds from lastPos down to firstPos. Each round stores a new sum before the previous one is
// closed, so two free slots are needed at once. Closing shifts the slots above it, so the numbers
// in list stay valid only while the sums lie above the listed slots.
int SumXrdList(int firstPos, int lastPos, const std::vector<int>& list) {
  if (lastPos <= firstPos || firstPos < 1 || lastPos > static_cast<int>(list.size())) return -1;
  auto at = [&](int p) { return list[static_cast<size_t>(p - 1)]; };
  int sum = LinearCombination(at(lastPos), at(lastPos - 1), 0, 1, 1);
  if (sum < 0) return -1;
  std::string text = "; " + H(at(lastPos)).Name + "+" + H(at(lastPos - 1)).Name;
  double time = H(at(lastPos)).StepTime + H(at(lastPos - 1)).StepTime;
  double psd = H(at(lastPos)).StepTimePsd + H(at(lastPos - 1)).StepTimePsd;
  for (int p = lastPos - 2; p >= firstPos; --p) {
    const int item = at(p);
    int next = LinearCombination(sum, item, 0, 1, 1);
    // A failed addition keeps the sum reached so far; name and times are added after success, so
    // they cover just the items really summed.
    if (next < 0) break;
    TTarvelloForm::DeleteSeriesXrd(sum);
    if (next > sum) --next;  // closing compacts the slots above
    sum = next;
    text += "+" + H(item).Name;
    time += H(item).StepTime;
    psd += H(item).StepTimePsd;
  }
  txdat& h = H(sum);
  h.Site = H(at(firstPos)).Site;
  h.Title += " " + text;
  h.StepTime = time;
  h.StepTimePsd = psd;
  // The channel number is the time-weighted mean: two scans of 2 s with StepTimePsd 256 each give
  // 512 / 4 = 128.
  if (time > 0) h.DetectorChannel = static_cast<int32_t>(std::lround(psd / time));
  DropLastCharacter(h.Name);
  S(sum).Title = h.Name;
  TTarvelloForm::NastavFokusXrd(sum);
  Call(Tarvello.Ops.HlavXrdLabel);
  Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
  return sum;
}

void SumXrdRange(int firstPos, int lastPos) {
  if (lastPos <= firstPos || FreeXrdCount() < 2) return;
  const std::vector<int> list = ListObsXrd();
  if (static_cast<int>(list.size()) >= lastPos) SumXrdList(firstPos, lastPos, list);
}

void SumAllXrd() {
  if (FreeXrdCount() < 2) return;
  const std::vector<int> list = ListObsXrd();
  if (list.size() > 1) SumXrdList(1, static_cast<int>(list.size()), list);
}

// Adds o to every count of s and of its group as a stacking offset, which
// the saves take off again.
static void AddStackOffset(int s, double o) {
  BasicMathGroup(s, 0, 1, 1, 0, o);
  const int g = std::abs(H(s).Group);
  // The absolute value catches leader and members alike; g != 0 keeps ungrouped slots, which all
  // carry 0, from counting as one group.
  for (int a : ListUsedXrd())
    if (a == s || (g != 0 && std::abs(H(a).Group) == g)) S(a).StackOffset += o;
}

// Works from the highest slot down. With step 100, slots 3, 2, 1 get 0, 100, 200. With step 0,
// slot 3 spanning 10..50 gets 0 - 10 + 1 = -9 and spans 1..41; slot 2 spanning 5..25 gets 40 - 5 +
// 1 = 36 and starts at 41. The offsets are all computed before any is applied, so the extremes
// read are the unshifted ones.
void SuccessiveAdd(double step) {
  std::array<double, LastXrdSlot + 1> offset{};
  double total = 0;
  for (int s = LastXrdSlot; s >= FirstXrdSlot; --s) {
    if (!XrdSlotObserved(s)) continue;
    if (step != 0) {
      offset[static_cast<size_t>(s)] = total;
      total += step;
    } else {
      const double mn = S(s).MinY(), mx = S(s).MaxY();
      offset[static_cast<size_t>(s)] = total - mn + 1;
      total += mx - mn;
    }
  }
  for (int s : ListUsedXrd())
    if (offset[static_cast<size_t>(s)] != 0) AddStackOffset(s, offset[static_cast<size_t>(s)]);
}

void AskSuccessiveAdd() {
  double step = 0;
  // Text that is no number selects step 0, the stacking by each one's own height.
  if (!StrToRealOk(InputBox("Absolute Intensity", "Successive Addition", ""), step)) step = 0;
  SuccessiveAdd(step);
}

void SuccessiveAddTemperature(double factor) {
  if (factor == 0) factor = 1;
  std::array<double, LastXrdSlot + 1> offset{};
  bool any = false;
  double smallest = 0;
  for (int s : ListObsXrd()) {
    const double t = H(s).Temperature;
    // A temperature of 0 or less counts as 300. With factor 2, temperatures 100, 300 and 0 give
    // 200, 600, 600, and after taking off the smallest 0, 400, 400.
    offset[static_cast<size_t>(s)] = (t > 0 ? t : 300) * factor;
    if (!any || offset[static_cast<size_t>(s)] < smallest) smallest = offset[static_cast<size_t>(s)];
    any = true;
  }
  for (int s : ListObsXrd()) {
    const double o = offset[static_cast<size_t>(s)] - smallest;
    if (o != 0) AddStackOffset(s, o);
  }
}

void AskSuccessiveAddTemperature() {
  double factor = 0;
  if (!StrToRealOk(InputBox("Intensity/Temperature", "Successive Addition", ""), factor)) factor = 0;
  SuccessiveAddTemperature(factor);
}

void NormShiftAll() {
  double p = 0;
  if (!StrToRealOk(InputBox("Norm, Relative Intensity", "Successive Addition in %:", "100"), p)) return;
  // Written as a negated range so that a NaN is refused too. The refusals all come before
  // HideAllXrd, so none leaves the slots hidden.
  if (!(p > 0 && p <= 200)) return;
  const int f = M().FocusXrd;
  if (!XrdSlotUsed(f)) return;
  HideAllXrd();
  BasicMathGroup(f, 0, 1, 1, S(f).MinY(), 0);
  NormXrd(f, 1, 0);
  double mn = 0, mx = 0;
  IntensityRange(f, 1, mn, mx);
  // p is a percentage of the focused slot's height after norming: a height of 1000 with 50 % steps
  // by 500. A flat pattern gives step 0 and so the other stacking mode.
  SuccessiveAdd((mx - mn) * p / 100);
  ShowAllXrd();
  Call(Tarvello.Ops.NormAllPnt);
  ZoomIntensityAll(0.01);
}

int NeighbourObsXrd(int slot, int direction) {
  if (direction > 0) {
    for (int s = slot - 1; s >= FirstXrdSlot; --s)
      if (XrdSlotObserved(s) && !XrdSharesGroup(s, slot)) return s;
  } else if (direction < 0) {
    for (int s = slot + 1; s <= LastXrdSlot; ++s)
      if (XrdSlotObserved(s) && !XrdSharesGroup(s, slot)) return s;
  }
  return -1;
}

// Both directions are carried out as one slot moving to a lower number: for "Down" the neighbour
// moves below the asked slot. The group of the slot that moved then follows by the same number of
// places. Slot 5 with members 6 and 7 passing neighbour 2 lands on 2, its members on 3 and 4, and
// the old 2 to 4 on 5 to 7.
int MoveXrdPosition(int slot, int direction) {
  if (!XrdSlotObserved(slot) || direction == 0) return -1;
  const int neighbour = NeighbourObsXrd(slot, direction);
  if (neighbour < 0) return -1;
  int asked = slot;
  int lower = 0;  // the slot that moved to the lower number
  int places = std::abs(slot - neighbour);
  if (direction > 0) {
    MoveSlot(slot, neighbour, {&asked});
    lower = asked;
  } else {
    int n = neighbour;
    MoveSlot(neighbour, slot, {&asked, &n});
    lower = n;
  }
  const int group = H(lower).Group;
  if (group != 0) {
    // The other members follow toward lower numbers by as many places.
    for (int s = FirstXrdSlot; s <= LastXrdSlot; ++s) {
      // Ascending order matters: a member moved down shifts just the slots it passes, so members
      // still waiting higher up keep their numbers.
      if (s == lower || !XrdSharesGroup(s, lower)) continue;
      const int to = std::max(FirstXrdSlot, s - places);
      int moved = s;
      MoveSlot(s, to, {&asked, &lower, &moved});
    }
  }
  return asked;
}

bool MoveXrdUpDown(int slot, int direction) {
  if (MoveXrdPosition(slot, direction) < 0) return false;
  Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
  TTarvelloForm::NastavFokusXrd(M().FocusXrd);
  return true;
}

void MoveXrdLast(int slot) {
  HideAllXrd();
  for (int s = slot, r = 0; (r = MoveXrdPosition(s, -1)) >= 0;) s = r;
  ShowAllXrd();
  Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
  TTarvelloForm::NastavFokusXrd(M().FocusXrd);
}

void ReverseXrdOrder() {
  std::vector<int> list = ListObsXrd();
  const int count = static_cast<int>(list.size());
  HideAllXrd();
  Call(Tarvello.Ops.ProgressStart, std::string("Sorting diffractograms ..."), count - 1);
  // For A B C, first B goes last (A C B), then A (C B A). The list is read again each round
  // because the moves change the slot numbers.
  for (int k = count - 1; k >= 1; --k) {
    for (int s = list[static_cast<size_t>(k - 1)], r = 0; (r = MoveXrdPosition(s, -1)) >= 0;) s = r;
    list = ListObsXrd();
    Call(Tarvello.Ops.ProgressStep);
  }
  Call(Tarvello.Ops.ProgressEnd);
  ShowAllXrd();
  Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
  TTarvelloForm::NastavFokusXrd(M().FocusXrd);
}

void SetXrdGroup(int slot, int other) {
  if (slot == other || !IsXrdIndex(slot)) return;
  if (other <= 0) {
    H(slot).Group = 0;
    return;
  }
  if (!IsXrdIndex(other)) return;
  // An ungrouped `other` becomes leader of a fresh group: with GroupCounter at 4 it gets -5 and
  // the slot 5. If it already belongs to a group, the slot joins that one.
  if (H(other).Group == 0) H(other).Group = -(++GroupCounter);
  H(slot).Group = std::abs(H(other).Group);
}

}  // namespace morvelan::tarvello
