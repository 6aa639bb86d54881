// Storing, focusing, grouping and closing slots.
#include "suite/tarvello/slotstore.h"

#include <algorithm>
#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/unit_pom.h"

namespace morvelan::tarvello {

namespace {

TSlotModel& M() { return Tarvello.Slots; }
TSeries& S(int s) { return Tarvello.Slots.Series[s]; }
TarvelloOps& Ops() { return Tarvello.Ops; }

// Calls an operation-table entry when it is filled.
void RefreshList(ListGrid g) { Call(Ops().RefreshListWindow, g); }

// Asks the operation table when its entry is filled, else reads the field of the series itself, so
// the Hide Others functions get a style to save in both cases.
int LineStyleOf(int s) { return Ops().GetLineStyle ? Ops().GetLineStyle(s) : S(s).LineStyle; }
int MarkStyleOf(int s) { return Ops().GetMarkStyle ? Ops().GetMarkStyle(s) : S(s).MarkStyle; }

// The label mode a stored reference starts with: the "Labels" option, mode
// 1 when the option leaves each reference its own (negative).
int StoreLabelMode() { return Tarvello.Values.DefaultLabelMode < 0 ? 1 : Tarvello.Values.DefaultLabelMode; }

// Name and extension of a path.
std::string NamePart(const std::string& path) {
  std::string dir, name, ext;
  SplitFilePath(path, dir, name, ext);
  return name + ext;
}

// The first-stored copy of the anode and wavelengths (either header kind).
template <class Header>
void KeepFirstWaves(Header& h) {
  h.FirstAnode = h.Anode;
  h.FirstAlpha1 = h.Alpha1;
  h.FirstAlpha2 = h.Alpha2;
  h.FirstRatio = h.Ratio;
}

// The slot a store fills: the reservation when it names a used slot (the
// reservation is then cleared), else the lowest free slot, counted; -1 when
// the table is full.
int TakeSlot(int& reserved, bool (*used)(int), int (*freeSlot)(), int& count, int max) {
  // A slot number of -1 counts as unused, so an empty reservation falls through to the free slot.
  // A reserved slot that is in use was counted when it was first filled, so count stays as it is;
  // adding one here would put it above the number of open slots.
  if (used(reserved)) {
    int s = reserved;
    reserved = -1;
    return s;
  }
  if (count >= max) return -1;
  int s = freeSlot();
  if (s < 0) return -1;
  ++count;
  return s;
}

void UngroupXrd(int i) {
  // Clears the group number and lists the slot in the legend again, because NovaData takes group
  // members (Group above 0) out of the legend. Other slots of the group are untouched.
  M().XrdSlots[i].Group = 0;
  S(i).ShowInLegend = true;
}

void UngroupPnt(int r) {
  M().PntSlots[r].Group = 0;
  // The intensity shift lives twice, in the header and as the bar origin of the series (NovePnt
  // copies one to the other), so both return to 0 together.
  M().PntSlots[r].IntShift = 0;
  S(r).BarBase = 0;
}

}  // namespace

// ------------------------------------------------------------- wavelengths

void DefaultWavelength(int s) {
  if (!IsXrdIndex(s)) return;
  txdat& h = M().XrdSlots[s];
  double beta = 0;
  bool noAnode = TrimRightSpaces(h.Anode).empty();
  // Neither wavelength nor anode known: the focused diffractogram lends its set, with copper as
  // the last resort. The test f != s matters when a store refills the focused slot, which would
  // otherwise borrow from itself.
  if (h.Alpha1 == 0 && noAnode) {
    int f = M().FocusXrd;
    if (f != s && XrdSlotUsed(f)) {
      const txdat& d = M().XrdSlots[f];
      h.Alpha1 = d.Alpha1;
      h.Alpha2 = d.Alpha2;
      h.Ratio = d.Ratio;
      h.Anode = d.Anode;
    } else {
      h.Anode = "Cu";
      AnodeWaves(h.Anode, h.Alpha1, h.Alpha2, beta, h.Ratio);
    }
  }
  // Tested again because the block above may have filled the anode. From here a header with just
  // an anode gets its wavelengths, and one with just a wavelength gets its anode.
  noAnode = TrimRightSpaces(h.Anode).empty();
  if (h.Alpha1 == 0 && !noAnode) AnodeWaves(h.Anode, h.Alpha1, h.Alpha2, beta, h.Ratio);
  if (noAnode && h.Alpha1 != 0) WaveToAnode(h.Anode, h.Ratio, h.Alpha1, h.Alpha2);
  // Still no wavelength: the first-stored copy is left as it was. Otherwise a negative ratio is
  // taken as not given and becomes 0.5 before the copy is made.
  if (h.Alpha1 == 0) return;
  if (h.Ratio < 0) h.Ratio = 0.5;
  KeepFirstWaves(h);
}

// ------------------------------------------------------------------ storing

int TTarvelloForm::NovaData(const std::string& fileName) {
  TSlotModel& m = M();
  txdat& w = WorkXrd.H;
  // The work record counts its points from 1. With n = 0 the zero test below never runs and
  // allZero stays true, so an empty pattern is refused as well.
  int n = std::clamp(w.N, 0, MaxXrdPoints);
  bool allZero = true;
  for (int i = 1; i <= n && allZero; ++i) allZero = WorkXrd.Y[static_cast<size_t>(i)] == 0;
  if (allZero) {
    Call(Ops().PomZpravaM, w.Name + ": all data=0");
    return -1;
  }

  // Group members (Group 1 and up) have a reservation of their own. A slot is taken after the data
  // test, so a refused pattern uses up neither reservation nor count.
  int& reserved = w.Group < 1 ? m.ReservedXrdSlot : m.ReservedCalcSlot;
  int slot = TakeSlot(reserved, XrdSlotUsed, FreeXrdSlot, m.XrdCount, MaxXrdSlots);
  if (slot < 0) return -1;

  txdat& h = m.XrdSlots[slot];
  h = w;
  TSeries& t = S(slot);
  t.Clear();
  std::vector<double> xs(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) xs[static_cast<size_t>(i - 1)] = Round8(WorkXrd.X[static_cast<size_t>(i)]);
  t.AddMany(xs, std::span<const double>(WorkXrd.Y).subspan(1, static_cast<size_t>(n)));

  // Of a run of x values closer than 2e-8 the first point stays.
  const std::vector<double>& x = t.XValues();
  // Each x is compared with its neighbour, not with the last point kept. For 10.00000000,
  // 10.00000001, 10.00000002 and 10.00000003 only the first stays, though the last lies 3e-8 from
  // it. The flags are complete before KeepPoints changes the vector that x refers to.
  std::vector<bool> keep(x.size(), true);
  for (size_t k = 1; k < x.size(); ++k) keep[k] = std::fabs(x[k] - x[k - 1]) >= CommonPointTolerance;
  t.KeepPoints(keep);
  h.N = t.Count();

  h.First2Theta = t.MinX();
  h.Last2Theta = t.MaxX();
  // A step other than 0 means an even grid: every interval must match the first within 2e-8.
  // Points 10, 10.02, 10.04 give 0.02; 10, 10.02, 10.05 give 0, which also ends the loop.
  // NastavFokusXrd enables the save and fill-step commands by this value.
  h.Step = t.Count() >= 2 ? Round8(t.X(1) - t.X(0)) : 0;
  for (int k = 0; k + 1 < t.Count() && h.Step != 0; ++k)
    if (std::fabs(t.X(k + 1) - t.X(k) - h.Step) > CommonPointTolerance) h.Step = 0;

  t.Title = h.Name;
  t.StackOffset = 0;
  h.IntMin = t.MinY();
  h.IntMax = t.MaxY();
  h.FileName = fileName.empty() ? std::string() : ExpandFileName(fileName);

  // Runs before the focus moves below, so a pattern without wavelengths borrows from the
  // diffractogram focused until now.
  DefaultWavelength(slot);
  h.FirstStep = h.Step;
  if (h.StepTime == 0) h.StepTime = 1.0;
  h.Sample = TrimRightSpaces(h.Sample);

  t.Active = true;
  // Members of a group carry no file name and stay out of the legend; a negative group number, the
  // leader's, gets the dotted line style.
  if (h.Group > 0) h.FileName.clear();
  if (h.Group < 0) Call(Ops().SetLineStyle, slot, 3);
  t.ShowInLegend = h.Group < 1;

  int unit = Tarvello.Values.IntensityUnit;
  // Converts only patterns stored with a file name and outside a group or leading one; others keep
  // the intensities they were handed over with.
  if (!fileName.empty() && h.Group < 1 && (unit == 1 || unit == 2)) Call(Ops().ConvertIntensityScale, slot, unit);
  if (Tarvello.Values.XUnit != 0) Call(Ops().SetXUnit, Tarvello.Values.XUnit);

  // A stored member does not take the focus itself: the highest listed slot is focused instead.
  if (h.Group > 0) FokusXrdPosledni();
  else NastavFokusXrd(slot);
  CheckOpenEnable();
  RefreshList(ListGrid::All);
  return slot;
}

int TTarvelloForm::NovePnt(const std::string& fileName) {
  TSlotModel& m = M();
  tpdat& w = WorkPnt.H;
  int n = std::clamp(w.N, 0, MaxPntLines);
  w.N = n;
  // No lines at all is accepted, since NewPnt stores an empty reference this way; lines that are
  // all zero are refused before a slot is taken.
  if (n > 0) {
    bool allZero = true;
    for (int i = 1; i <= n && allZero; ++i) allZero = WorkPnt.Int[static_cast<size_t>(i)] == 0;
    if (allZero) {
      AddMessage(fileName + " all data=0");
      return -1;
    }
  }

  int slot = TakeSlot(m.ReservedPntSlot, PntSlotUsed, FreePntSlot, m.PntCount, MaxPntSlots);
  if (slot < 0) return -1;

  for (int i = 1; i <= n; ++i)
    if (WorkPnt.Label[static_cast<size_t>(i)].empty()) WorkPnt.Label[static_cast<size_t>(i)] = " ";

  // Lines measured with another wavelength move to the 2theta of the same d
  // at the focused diffractogram's wavelength (a wavelength of 0 there would
  // put every line at 0, so then nothing moves).
  int f = m.FocusXrd;
  if (XrdSlotUsed(f)) {
    const txdat& d = m.XrdSlots[f];
    // Wavelengths within 0.001 of each other count as equal and the lines stay. Otherwise d is
    // kept: a line at 20 degrees with 0.7093 has d = 2.042 and moves to about 44.32 degrees at
    // 1.5406.
    if (w.Alpha1 != 0 && d.Alpha1 > 0 && std::fabs(w.Alpha1 - d.Alpha1) > 0.001) {
      for (int i = 1; i <= n; ++i) {
        double& p = WorkPnt.Pos[static_cast<size_t>(i)];
        p = DToTwoTheta(d.Alpha1, TwoThetaToD(w.Alpha1, p));
      }
      // Zero makes the next test copy the whole wavelength set of the focused diffractogram, the
      // same way as for a reference that came without a wavelength.
      w.Alpha1 = 0;
    }
    if (w.Alpha1 == 0) {
      w.Alpha1 = d.Alpha1;
      w.Alpha2 = d.Alpha2;
      w.Ratio = d.Ratio;
      w.Anode = d.Anode;
    }
  }

  TSeries& t = S(slot);
  t.Clear();
  Call(Ops().SetPntBase, slot, -1);
  for (int i = 1; i <= n; ++i) {
    size_t k = static_cast<size_t>(i);
    t.Add(WorkPnt.Pos[k], WorkPnt.Int[k], WorkPnt.Label[k]);
  }
  // Add puts each line in its place by x, so the labels are read back from the series in that
  // order; label k then belongs to point k. The loop below writes all label places of the slot, so
  // none from an earlier reference remains past the new lines.
  for (int k = 0; k < t.Count(); ++k) WorkPnt.Label[static_cast<size_t>(k + 1)] = CutUtf8(t.Mark(k), MaxLabelLength);
  for (int k = 0; k < MaxPntLines; ++k) m.PntLabels.Set(slot, k, WorkPnt.Label[static_cast<size_t>(k + 1)]);

  t.Title = w.Name;
  w.IntMax = t.MaxY();
  if (w.Alpha1 != 0) KeepFirstWaves(w);
  w.Header = CompactSpaces(w.Header);
  t.BarBase = w.IntShift;
  t.Active = true;
  t.ShowInLegend = true;

  // A leading star marks a name that is not a path to expand: the star is dropped and Description
  // stays as the work record has it.
  if (!fileName.empty() && fileName[0] == '*') {
    w.FileName = NamePart(fileName.substr(1));
  } else {
    w.Description = ExpandFileName(fileName);
    w.FileName = NamePart(w.Description);
  }

  // The header is stored once it is complete and before the focus call, which copies the slot's
  // header back into the work record.
  m.PntSlots[slot] = w;
  if (Tarvello.Values.XUnit != 0) Call(Ops().SetXUnit, Tarvello.Values.XUnit);
  NastavFokusPnt(slot);

  if (m.PntSlots[slot].SourceKind == 0) {
    Call(Ops().NormPntToXrd, slot);
    Call(Ops().RelabelPnt, slot, static_cast<int>(RelabelIntensities));
  } else if (m.PntSlots[slot].SourceKind == 2) {
    Call(Ops().SetPntDrawKind, slot, 2);
  }
  Call(Ops().LabelPnt, slot, StoreLabelMode());
  CheckOpenEnable();
  RefreshList(ListGrid::All);
  return slot;
}

void TTarvelloForm::NewPnt() {
  TSlotModel& m = M();
  if (m.PntCount >= MaxPntSlots) return;
  int s = FreePntSlot();
  if (s < 0) return;
  ClearPdat();
  tpdat& w = WorkPnt.H;
  // The number in the name counts from the first reference slot: slot 101 gives Tarvello1.
  w.Name = "Tarvello" + std::to_string(s - 100);
  w.LabelMode = StoreLabelMode();
  if (XrdSlotUsed(m.FocusXrd)) w.Anode = m.XrdSlots[m.FocusXrd].Anode;
  double beta = 0;
  AnodeWaves(w.Anode, w.Alpha1, w.Alpha2, beta, w.Ratio);
  NovePnt(std::string());
}

// ----------------------------------------------------------------- focusing

void TTarvelloForm::NastavFokusXrd(int a) {
  if (!IsXrdIndex(a)) return;
  TSlotModel& m = M();
  // A group member passes the focus to its leader. If the resulting slot is not shown, the focus
  // stays where it was.
  if (m.XrdSlots[a].Group >= 1) a = GroupLeaderOf(a);
  if (!XrdSlotShown(a)) return;
  int previous = m.FocusXrd;
  m.FocusXrd = a;
  // The work header is overwritten on each call, even when a is focused already. Callers use that
  // to refresh it, the legend texts and the commands after changing headers.
  WorkXrd.H = m.XrdSlots[a];
  Call(Ops().HlavXrdLabel);
  Call(Ops().ResetKeyboardPeak);
  for (int i : ListUsedXrd()) Call(Ops().XrdLegendText, i);

  const txdat& h = m.XrdSlots[a];
  CommandStates& c = Tarvello.Commands;
  c.SaveBrovenixDat = c.SaveRawATV1 = h.Step != 0;
  c.FillStep = h.Step == 0;
  c.ObservedMinusCalculated = h.Group < 0 && Tarvello.CanOpenXrd;

  if (Tarvello.Values.HighlightFocused) {
    // The old line is thinned before the new one is thickened, so refocusing the same slot ends at
    // width 3.
    if (IsXrdIndex(previous)) Call(Ops().SetSeriesWidth, previous, 1);
    Call(Ops().SetSeriesWidth, a, 3);
  }
  RefreshList(ListGrid::Xrd);
  Call(Ops().UpdateZoomStatus);
  if (Tarvello.HideOthersOn) ApplyHideOthers();
}

void TTarvelloForm::NastavFokusPnt(int a) {
  if (!IsPntIndex(a)) return;
  TSlotModel& m = M();
  m.FocusPnt = a;
  WorkPnt.H = m.PntSlots[a];
  Call(Ops().HlavPntLabel);
  Call(Ops().ResetKeyboardNavigation);
  for (int i : ListUsedPnt()) Call(Ops().PntLegendText, i);
  RefreshList(ListGrid::Pnt);
  // With the option on, focusing a linked reference also moves the diffractogram focus to the one
  // of its group.
  if (m.PntSlots[a].Group != 0 && Tarvello.Values.SetFocusForLinkedDif) NastavFokusXrd(XrdOfPntGroup(a));
}

namespace {
// The lowest (or highest) listed diffractogram, else the lowest (highest) used one.
int EndXrdSlot(bool highest) {
  std::vector<int> listed;
  for (int i : ListUsedXrd())
    if (XrdSlotShown(i)) listed.push_back(i);
  const std::vector<int> used = listed.empty() ? ListUsedXrd() : listed;
  // The -1 for an empty table is harmless to pass on: the focus functions return at their index
  // test.
  if (used.empty()) return -1;
  return highest ? used.back() : used.front();
}
int EndPntSlot(bool highest) {
  std::vector<int> used = ListUsedPnt();
  if (used.empty()) return -1;
  return highest ? used.back() : used.front();
}
}  // namespace

void TTarvelloForm::FokusXrdPrvni() { NastavFokusXrd(EndXrdSlot(false)); }
void TTarvelloForm::FokusXrdPosledni() { NastavFokusXrd(EndXrdSlot(true)); }
void TTarvelloForm::FokusPntPrvni() { NastavFokusPnt(EndPntSlot(false)); }
void TTarvelloForm::FokusPntPosledni() { NastavFokusPnt(EndPntSlot(true)); }

void TTarvelloForm::FokusXrdUp() {
  // Stops at the first slot without wrapping round; with no focus (-1) the loop does not run,
  // while FokusXrdDn then starts at slot 1.
  for (int i = M().FocusXrd - 1; i >= FirstXrdSlot; --i)
    if (XrdSlotShown(i)) return NastavFokusXrd(i);
}

void TTarvelloForm::FokusXrdDn() {
  for (int i = std::max(M().FocusXrd + 1, FirstXrdSlot); i <= LastXrdSlot; ++i)
    if (XrdSlotShown(i)) return NastavFokusXrd(i);
}

void TTarvelloForm::CheckOpenEnable() {
  const TSlotModel& m = M();
  Tarvello.CanOpenXrd = m.XrdCount < MaxXrdSlots;
  Tarvello.CanOpenPnt = m.PntCount < MaxPntSlots;
  bool x = Tarvello.CanOpenXrd, p = Tarvello.CanOpenPnt;
  CommandStates& c = Tarvello.Commands;
  c.OpenDiffractogram = x;
  c.OpenReference = p;
  c.OpenListOfFiles = x || p;
  c.ReferenceMenu = m.PntCount > 0;
  c.ConvertToDiffractogram = x;
  c.LinearCombination = x && m.XrdCount > 1;
  // Matches DeleteXrd1, which refuses to close the last diffractogram.
  c.CloseXrd = m.XrdCount > 1;
  c.SearchAccept = p;
}

// ------------------------------------------------------------------ closing

bool TTarvelloForm::DeleteXrd1(int k) {
  TSlotModel& m = M();
  // A slot that is not open is refused too: counting it as closed would
  // leave the count one below the open slots.
  if (!IsXrdIndex(k) || m.XrdCount < 2 || !XrdSlotUsed(k)) return false;
  // Closing a leader frees its members and references. Closing a member goes through
  // DissolveMemberGroup, which does nothing for a leader.
  if (m.XrdSlots[k].Group < 0) {
    for (int i : ListUsedXrd())
      if (XrdSharesGroup(i, k) && m.XrdSlots[i].Group > 0) UngroupXrd(i);
    for (int r : ListUsedPnt())
      if (PntSharesGroup(k, r)) UngroupPnt(r);
  }
  DissolveMemberGroup(k);
  --m.XrdCount;
  TSeries& t = S(k);
  t.Clear();
  t.Active = false;
  t.Tag = 0;
  // Kept numbers naming the closed slot are cleared here, before compaction can move another
  // diffractogram into it.
  for (int* kept : {&m.Kept.BackgroundSource, &m.Kept.BackgroundResult, &m.Kept.SmoothSource,
                    &m.Kept.CombinationResult1, &m.Kept.CombinationResult2})
    if (*kept == k) *kept = -1;
  return true;
}

void TTarvelloForm::AfterDeleteXrd() {
  // DeleteXrd1 leaves a gap and moves nothing, so slot numbers hold until this call. The focus is
  // checked afterwards, because compaction refocuses by number and does nothing for a slot not
  // shown.
  CompactXrdSlots();
  if (!XrdSlotShown(M().FocusXrd)) FokusXrdPosledni();
  CheckOpenEnable();
  RefreshList(ListGrid::All);
}

void TTarvelloForm::DeleteSeriesXrd(int k) {
  if (DeleteXrd1(k)) AfterDeleteXrd();
}

void TTarvelloForm::DeleteSeriesPnt(int r) {
  TSlotModel& m = M();
  // Only an open reference: closing a free slot would miscount.
  if (!IsPntIndex(r) || m.PntCount <= 0 || !PntSlotUsed(r)) return;
  DissolvePntGroup(r);
  TSeries& t = S(r);
  t.Clear();
  t.Active = false;
  t.Tag = 0;
  if (m.Kept.SearchShownCard == r) m.Kept.SearchShownCard = -1;
  --m.PntCount;
  CompactPntSlots();
  if (!PntSlotUsed(m.FocusPnt)) FokusPntPrvni();
  // Compaction may have given the remaining references new slot numbers, so labels that show them
  // are renewed.
  for (int i : ListUsedPnt()) Call(Ops().RelabelPnt, i, static_cast<int>(RelabelSlotNumbers));
  CheckOpenEnable();
  RefreshList(ListGrid::All);
}

namespace {
// Moves the used slots of from..to down over the gaps, keeping their order.
template <class Used, class Exchange>
void CompactSlots(int from, int to, Used used, Exchange exchange) {
  HideSlotRange(from, to);
  // With slots 1, 3 and 6 used, gap 2 takes slot 3, gap 3 takes slot 6, and at 4 nothing is left.
  // The loop leaves by break, not return, so that the hidden range is restored.
  for (int i = from; i <= to; ++i) {
    if (used(i)) continue;
    int j = i + 1;
    while (j <= to && !used(j)) ++j;
    if (j > to) break;
    exchange(i, j);
  }
  RestoreSlotRange(from, to);
}
}  // namespace

void CompactXrdSlots() {
  CompactSlots(FirstXrdSlot, LastXrdSlot, XrdSlotUsed, SwapXrdSlots);
  TTarvelloForm::NastavFokusXrd(M().FocusXrd);
}

void CompactPntSlots() {
  CompactSlots(FirstPntSlot, LastPntSlot, PntSlotUsed, ExchangePntSlots);
  TTarvelloForm::NastavFokusPnt(M().FocusPnt);
}

// ------------------------------------------------------------------- groups

void DissolvePntGroup(int r) {
  if (!IsPntIndex(r) || M().PntSlots[r].Group == 0) return;
  std::vector<int> sharing;
  for (int i : ListUsedXrd())
    if (PntSharesGroup(i, r)) sharing.push_back(i);
  // Reads the headers but leaves r's own group number alone. A single diffractogram sharing the
  // group would be left linked to a closing reference, so it is ungrouped.
  if (sharing.size() == 1) UngroupXrd(sharing.front());
}

void DissolveMemberGroup(int a) {
  if (!IsXrdIndex(a) || M().XrdSlots[a].Group < 1) return;
  std::vector<int> xrd, pnt;
  for (int i : ListUsedXrd())
    if (XrdSharesGroup(i, a)) xrd.push_back(i);
  for (int r : ListUsedPnt())
    if (PntSharesGroup(a, r)) pnt.push_back(r);
  // If just one slot is found sharing the group, it would remain alone and is ungrouped. With slot
  // 3 alone found, 3 is freed; with 3 and 105, nothing changes.
  if (xrd.size() + pnt.size() != 1) return;
  if (!xrd.empty()) UngroupXrd(xrd.front());
  else UngroupPnt(pnt.front());
}

void ResetXrdGroup(int a) {
  if (!XrdSlotUsed(a)) return;
  // Must come before UngroupXrd, which sets the group number to 0; the partners could not be found
  // after that.
  DissolveMemberGroup(a);
  UngroupXrd(a);
  RefreshList(ListGrid::All);
  TTarvelloForm::NastavFokusXrd(M().FocusXrd);
}

// -------------------------------------------------------------- Hide Others

void HideOtherSlot(int s) {
  if (!IsXrdIndex(s)) return;
  txdat& h = M().XrdSlots[s];
  // Saved styles of -1 mean not hidden. Without this test a second call would save the hidden
  // style 0 over the real one, and the curve could not come back.
  if (h.SavedLineStyle != -1 || h.SavedMarkStyle != -1) return;
  h.SavedLineStyle = LineStyleOf(s);
  Call(Ops().SetLineStyle, s, 0);
  h.SavedMarkStyle = MarkStyleOf(s);
  Call(Ops().SetMarkStyle, s, 0);
}

void ShowHiddenSlot(int s) {
  if (!IsXrdIndex(s)) return;
  txdat& h = M().XrdSlots[s];
  if (h.SavedLineStyle == -1 && h.SavedMarkStyle == -1) return;
  // A style read as -1 (no mark index for a fast-line series) was not changed.
  if (h.SavedLineStyle >= 0) Call(Ops().SetLineStyle, s, h.SavedLineStyle);
  if (h.SavedMarkStyle >= 0) Call(Ops().SetMarkStyle, s, h.SavedMarkStyle);
  // Back to -1, so that the next HideOtherSlot saves the styles afresh.
  h.SavedLineStyle = h.SavedMarkStyle = -1;
}

void SetHideOthers(bool v) {
  // Sets just the flag and the status text; the callers change the styles.
  Tarvello.HideOthersOn = v;
  Call(Ops().PntStatusPanel, 4, std::string(v ? " Hide Others ON " : "  "));
}

void ApplyHideOthers() {
  int f = M().FocusXrd;
  // The newly focused slot may have been hidden under the previous focus, so its styles return
  // first. Slots already hidden are skipped by HideOtherSlot, which makes repeated calls at each
  // focus change harmless.
  ShowHiddenSlot(f);
  for (int i : ListUsedXrd())
    if (i != f) HideOtherSlot(i);
  SetHideOthers(true);
}

void ShowAllHidden() {
  for (int i : ListUsedXrd()) ShowHiddenSlot(i);
  SetHideOthers(false);
}

void SetPntName(int s, const std::string& text) {
  if (!IsPntIndex(s)) return;
  M().PntSlots[s].Name = text;
  S(s).Title = text;
  Call(Ops().RelabelPnt, s, static_cast<int>(RelabelName));
  // Refocusing the current reference reloads the work header and the legend texts, which would
  // otherwise keep the old name.
  TTarvelloForm::NastavFokusPnt(M().FocusPnt);
  RefreshList(ListGrid::All);
}

}  // namespace morvelan::tarvello
