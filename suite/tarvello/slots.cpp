// The slot model: series points, header tables, labels and slot queries.
#include "suite/tarvello/slots.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "suite/common/unit_pom.h"
#include "suite/common/xrd_file_types.h"
#include "suite/tarvello/styles.h"
#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

namespace {

TSlotModel& M() { return Tarvello.Slots; }
TSeries& S(int s) { return Tarvello.Slots.Series[s]; }

// Stands for "no text" on a point. While every mark equals it, marks_ may stay empty and take no
// memory.
const std::string BlankMark = " ";

// Characters of a UTF-8 text (column widths count characters, not bytes).
int Utf8Length(const std::string& s) {
  // Counts the bytes that are not continuation bytes (binary 10xxxxxx). A two-byte letter such as
  // C3 A9 therefore adds one, not two.
  int n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

// ------------------------------------------------------------------ TSeries

void TSeries::Touch() {
  // One counter serves all series, so changes to two different series never receive the same
  // number in practice.
  static uint64_t counter = 0;  // unsigned: wraps, never overflows
  revision_ = ++counter;
}

// An empty marks_ means that each point has the blank mark, so the range check has to use Count()
// and not the size of marks_.
std::string TSeries::Mark(int k) const {
  if (k < 0 || k >= Count()) throw std::out_of_range("point " + std::to_string(k));
  return marks_.empty() ? BlankMark : marks_[k];
}

// After this marks_ runs parallel to x_, one entry a point. Call it before writing a single mark.
void TSeries::MaterialiseMarks() {
  if (marks_.empty()) marks_.assign(x_.size(), BlankMark);
}

void TSeries::SetMark(int k, const std::string& text) {
  // The revision moves even when nothing is stored afterwards, so a new revision means "may have
  // changed", not "has changed".
  Touch();
  if (k < 0 || k >= Count()) throw std::out_of_range("point " + std::to_string(k));
  // Writing a blank into a series without marks changes nothing and must not allocate a text for
  // each point.
  if (marks_.empty() && text == BlankMark) return;
  MaterialiseMarks();
  marks_[k] = text;
}

// Inserts at the place that keeps x ascending and returns the index of the new point. The binary
// search needs x_ to be ascending already. A point with an equal x goes behind the existing ones:
// adding 2 to {1, 2, 2, 3} returns 3.
int TSeries::Add(double x, double y, const std::string& mark) {
  Touch();
  auto pos = std::upper_bound(x_.begin(), x_.end(), x);
  size_t k = static_cast<size_t>(pos - x_.begin());
  x_.insert(pos, x);
  y_.insert(y_.begin() + static_cast<std::ptrdiff_t>(k), y);
  if (!marks_.empty() || mark != BlankMark) {
    // The new point is already in x_, so materialising gives it a mark too.
    if (marks_.empty()) {
      // Here the size already includes the new point, so the mark is assigned; in the other branch
      // marks_ is still one short and the mark has to be inserted.
      marks_.assign(x_.size(), BlankMark);
      marks_[k] = mark;
    } else {
      marks_.insert(marks_.begin() + static_cast<std::ptrdiff_t>(k), mark);
    }
  }
  return static_cast<int>(k);
}

void TSeries::AddMany(std::span<const double> xs, std::span<const double> ys) {
  Touch();
  // Surplus values of the longer span are dropped, which keeps x_ and y_ the same length.
  size_t n = std::min(xs.size(), ys.size());
  size_t start = x_.size();
  x_.insert(x_.end(), xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(n));
  y_.insert(y_.end(), ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(n));
  if (!marks_.empty()) marks_.resize(x_.size(), BlankMark);
  // Without AscendingX the points stay in the order in which they were given.
  if (!AscendingX) return;
  // The check starts at the last old point, so the seam is tested too: old points ending at 5
  // followed by 4 and 6 lead to a sort, although the new part is ascending by itself. The old part
  // is taken to be sorted already.
  if (std::is_sorted(x_.begin() + static_cast<std::ptrdiff_t>(start ? start - 1 : 0), x_.end())) return;
  SortByX();
}

// Sorts a list of indexes instead of the values, so that x, y and marks can all be rearranged by
// the same order. For x {3, 1, 2} the order is {1, 2, 0}. The stable sort leaves points with equal
// x in their former sequence.
void TSeries::SortByX() {
  Touch();
  if (std::is_sorted(x_.begin(), x_.end())) return;
  std::vector<size_t> order(x_.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return x_[a] < x_[b]; });
  std::vector<double> nx(x_.size()), ny(y_.size());
  for (size_t i = 0; i < order.size(); ++i) {
    nx[i] = x_[order[i]];
    ny[i] = y_[order[i]];
  }
  if (!marks_.empty()) {
    std::vector<std::string> nm(marks_.size());
    // Moving the text out is possible because each index occurs exactly once in order.
    for (size_t i = 0; i < order.size(); ++i) nm[i] = std::move(marks_[order[i]]);
    marks_.swap(nm);
  }
  x_.swap(nx);
  y_.swap(ny);
}

// An index outside the series is ignored here, whereas Mark and SetMark throw for it.
void TSeries::Delete(int k) {
  Touch();
  if (k < 0 || k >= Count()) return;
  x_.erase(x_.begin() + k);
  y_.erase(y_.begin() + k);
  if (!marks_.empty()) marks_.erase(marks_.begin() + k);
}

void TSeries::KeepPoints(const std::vector<bool>& keep) {
  Touch();
  size_t j = 0;
  for (size_t i = 0; i < x_.size(); ++i) {
    // Points beyond the end of keep count as kept, so a short list removes nothing that it does
    // not mention.
    if (i < keep.size() && !keep[i]) continue;
    x_[j] = x_[i];
    y_[j] = y_[i];
    if (!marks_.empty()) marks_[j] = std::move(marks_[i]);
    ++j;
  }
  x_.resize(j);
  y_.resize(j);
  if (!marks_.empty()) marks_.resize(j);
}

void TSeries::Clear() {
  Touch();
  x_.clear();
  y_.clear();
  marks_.clear();
}

// Swapping with empty temporaries gives the memory back; Clear only drops the elements, and the
// vectors may hold on to their capacity for refilling.
void TSeries::Release() {
  Touch();
  std::vector<double>().swap(x_);
  std::vector<double>().swap(y_);
  std::vector<std::string>().swap(marks_);
}

// The first and last points are the extremes only while x is ascending. An empty series answers 0,
// which a caller cannot tell from a real 0 without asking Count().
double TSeries::MinX() const { return x_.empty() ? 0 : x_.front(); }
double TSeries::MaxX() const { return x_.empty() ? 0 : x_.back(); }
double TSeries::MinY() const { return y_.empty() ? 0 : *std::min_element(y_.begin(), y_.end()); }
double TSeries::MaxY() const { return y_.empty() ? 0 : *std::max_element(y_.begin(), y_.end()); }

void SlotStore::reset() {
  for (int s = 0; s < SeriesCount; ++s) {
    TSeries& t = series_[s];
    t.Release();
    t = TSeries();
    if (s == LabelSeries || s == MarkSeries) t.Kind = SeriesKind::Point;
    else if (s == HistogramSeries) {
      t.Kind = SeriesKind::Line;
      // The histogram series keeps its points in drawing order, so AddMany must not sort them.
      t.AscendingX = false;
    }
    else if (s >= FirstPntSlot && s <= LastPntSlot) t.Kind = SeriesKind::Bar;
    else t.Kind = SeriesKind::FastLine;
  }
  series_[RightAxisSeries].Active = true;
}

// ------------------------------------------------------------ PntLabelStore

PntLabelStore::PntLabelStore() : labels_(new Label[static_cast<size_t>(Slots) * MaxPntLines]()) {}

// The labels lie in one flat array, MaxPntLines entries for each s, so entry 2 of s = 1 is at
// MaxPntLines + 2. Callers in this code pass the slot number itself, not one counted from the
// first reference slot. A bad index throws before memory is touched.
size_t PntLabelStore::Offset(int s, int k) const {
  if (s < 0 || s >= Slots || k < 0 || k >= MaxPntLines)
    throw std::out_of_range("label " + std::to_string(s) + ":" + std::to_string(k));
  return static_cast<size_t>(s) * MaxPntLines + static_cast<size_t>(k);
}

std::string PntLabelStore::Get(int s, int k) const {
  const Label& l = labels_[Offset(s, k)];
  return std::string(l.Text, l.Len);
}

// The text is cut to MaxLabelLength first, because Text has a fixed size and Len is a single byte.
// Bytes behind Len may remain from an earlier, longer label, so a reader must go by Len and not
// look for a terminator.
void PntLabelStore::Set(int s, int k, const std::string& text) {
  Label& l = labels_[Offset(s, k)];
  std::string t = CutUtf8(text, MaxLabelLength);
  l.Len = static_cast<uint8_t>(t.size());
  std::memcpy(l.Text, t.data(), t.size());
}

// Exchanges the complete blocks, unused entries included, so the peak counts of the two slots need
// not be known.
void PntLabelStore::SwapBlocks(int a, int b) {
  Label* pa = &labels_[Offset(a, 0)];
  Label* pb = &labels_[Offset(b, 0)];
  std::swap_ranges(pa, pa + MaxPntLines, pb);
}

// With Len at zero each label reads as an empty text, which is not the same as BlankMark.
void PntLabelStore::reset() {
  std::memset(labels_.get(), 0, sizeof(Label) * static_cast<size_t>(Slots) * MaxPntLines);
}

void TSlotModel::reset() {
  Series.reset();
  for (TSeries& t : HistogramLimits) {
    t.Release();
    t = TSeries();
    t.Kind = SeriesKind::FastLine;
  }
  XrdSlots.reset();
  PntSlots.reset();
  PntLabels.reset();
  XrdCount = PntCount = 0;
  // -1 means "no slot" for the focus and the reservations, since 0 is a valid series index.
  FocusXrd = FocusPnt = -1;
  ReservedXrdSlot = ReservedCalcSlot = ReservedPntSlot = -1;
  // A slot counts as used only while it is selected, so all of them start selected; otherwise
  // newly filled slots would look empty.
  SlotSelected.fill(true);
  Kept = KeptSlotNumbers();
}

// Fills the operation table and derives the palettes from the default paper colour and colour
// shift, so that a new state object starts with both in place.
TarvelloStateType::TarvelloStateType() {
  FillLibraryOps(Ops);
  MakeSeriesPalettes(Values.PaperColor, Settings.ColorShiftDifRef, Settings.XrdPalette, Settings.PntPalette);
}

void TarvelloStateType::reset() {
  Slots.reset();
  Zoom = TZoomState();
  Nav = TPeakNavigation();
  Ops = TarvelloOps();
  // The assignment before this emptied the table, so the library operations have to be entered
  // again after it.
  FillLibraryOps(Ops);
  Commands = CommandStates();
  Values = TarvelloValues();
  Startup = StartupValues();
  Settings = TarvelloSettings();
  // Must come after Values and Settings are replaced, since the palettes are computed from their
  // paper colour and colour shift and stored in Settings.
  MakeSeriesPalettes(Values.PaperColor, Settings.ColorShiftDifRef, Settings.XrdPalette, Settings.PntPalette);
  ResetAnodeWaves();
  RangesSetting.reset();
  RangesTable.reset();
  CanOpenXrd = CanOpenPnt = true;
  HideOthersOn = false;
  BottomAxisTitle = "2theta";
  LeftAxisTitle = "Intensity";
  ChartTitle.clear();
  ChartTitleVisible = false;
  FitWork.reset();
  FitAllTables.reset();
  SavGol = TSavGolTable();
  Histogram = THistogram();
  Background = TBackground();
  GroupCounter = 0;
  ClearXdat();
  ClearPdat();
}

// ------------------------------------------------------------ format tables

int XrdFormatCount() { return 12; }
// Both counts must agree with the layout of FileTypeDescriptions: the twelve diffractogram formats
// come first, then these five.
int PntFormatCount() { return 5; }

// Formats are numbered from 1, the array from 0: format 1 is entry 0 and format 12 is entry 11.
const FileTypeDescription& XrdFormatTable(int i) {
  if (i < 1 || i > XrdFormatCount()) throw std::out_of_range("diffractogram format " + std::to_string(i));
  return FileTypeDescriptions[static_cast<size_t>(i - 1)];
}

const FileTypeDescription& PntFormatTable(int i) {
  if (i < 1 || i > PntFormatCount()) throw std::out_of_range("reference format " + std::to_string(i));
  // Reference formats follow the diffractogram formats in the shared array, so reference format 1
  // is entry 12 and format 5 is entry 16.
  return FileTypeDescriptions[static_cast<size_t>(XrdFormatCount() + i - 1)];
}

namespace {
// Builds a file dialog filter in which each format gives two fields, the shown text and the
// pattern. The extension "xy" ends its entry with "(xy)|*.xy|". The closing bar lets a further
// entry follow directly.
std::string FormatFilter(const FileTypeDescription& (*table)(int), int count) {
  std::string f;
  for (int i = 1; i <= count; ++i) {
    const FileTypeDescription& d = table(i);
    f += std::string(d.Description) + " (" + d.Extension + ")|*." + d.Extension + "|";
  }
  return f;
}
}  // namespace

std::string XrdFormatFilter() { return FormatFilter(XrdFormatTable, XrdFormatCount()); }
std::string PntFormatFilter(int entries) {
  return FormatFilter(PntFormatTable, std::clamp(entries, 0, PntFormatCount()));
}

// --------------------------------------------------------------- slot tests

bool IsXrdIndex(int i) { return i >= FirstXrdSlot && i <= LastXrdSlot; }
bool IsPntIndex(int i) { return i >= FirstPntSlot && i <= LastPntSlot; }

namespace {
// Tag 1 marks a series that HideSlotRange switched off, so a hidden slot still counts as used. A
// deselected slot does not, whatever its Active and Tag say.
bool SeriesUsed(int i) {
  const TSeries& t = S(i);
  return (t.Active || t.Tag == 1) && M().SlotSelected[static_cast<size_t>(i)];
}
}  // namespace

bool XrdSlotUsed(int i) { return IsXrdIndex(i) && SeriesUsed(i); }
bool PntSlotUsed(int i) { return IsPntIndex(i) && SeriesUsed(i); }
bool SlotUsed(int i) { return XrdSlotUsed(i) || PntSlotUsed(i); }
bool XrdSlotShown(int i) { return XrdSlotUsed(i) && S(i).ShowInLegend; }
bool PntSlotShown(int i) { return PntSlotUsed(i) && S(i).ShowInLegend; }
// Group is 0 for a diffractogram on its own, negative for the leader of a group and positive for
// its members. Only members are left out here.
bool XrdSlotObserved(int i) { return XrdSlotUsed(i) && M().XrdSlots[i].Group < 1; }
// Goes by the line count in the header and not by Active or the selection, so it can be true for a
// slot that PntSlotUsed refuses.
bool PntSlotHasLines(int i) { return M().PntCount > 0 && IsPntIndex(i) && M().PntSlots[i].N > 0; }

// ------------------------------------------------------------------- groups

namespace {
// Puts b into the group of a. If a is on its own and NewGroup returns 7, a becomes the leader with
// -7 and b a member with 7. If a already has 7 or -7, it stays as it is and b gets 7. Any earlier
// group number of b is overwritten.
void PairInto(int a, txdat& b) {
  txdat& ha = M().XrdSlots[a];
  if (ha.Group == 0) {
    int32_t g = NewGroup();
    ha.Group = -g;
    b.Group = g;
  } else {
    b.Group = std::abs(ha.Group);
  }
}
}  // namespace

void GroupXrdPair(int a, int b) {
  if (!IsXrdIndex(a) || !IsXrdIndex(b) || a == b) return;
  PairInto(a, M().XrdSlots[b]);
}

// The header of the working record joins the group before it has a slot. Slot a itself changes too
// when it was ungrouped, as it then becomes the leader.
void JoinWorkToGroup(int a) {
  if (!IsXrdIndex(a)) return;
  PairInto(a, WorkXrd.H);
}

// True only when a is the leader; the sign of the reference's group number does not matter.
// PntSharesGroup is the looser test that also accepts a member as a.
bool PntInXrdGroup(int a, int b) {
  if (a == b || !XrdSlotUsed(a) || !PntSlotUsed(b)) return false;
  int32_t ga = M().XrdSlots[a].Group;
  return ga < 0 && -ga == std::abs(M().PntSlots[b].Group);
}

int XrdOfPntGroup(int r) {
  for (int a = LastXrdSlot; a >= FirstXrdSlot; --a)
    if (PntInXrdGroup(a, r)) return a;
  return -1;
}

bool PntSharesGroup(int a, int b) {
  if (a == b || !XrdSlotUsed(a) || !PntSlotUsed(b)) return false;
  int32_t ga = M().XrdSlots[a].Group;
  // Group 0 has to be excluded, or all ungrouped slots would seem to belong together.
  return ga != 0 && std::abs(ga) == std::abs(M().PntSlots[b].Group);
}

bool XrdSharesGroup(int a, int b) {
  if (a == b || !XrdSlotUsed(a) || !XrdSlotUsed(b)) return false;
  int32_t ga = M().XrdSlots[a].Group;
  return ga != 0 && std::abs(ga) == std::abs(M().XrdSlots[b].Group);
}

// Answers only for a member: a leader or an ungrouped slot gives -1, and so does a member whose
// leader is no longer used.
int GroupLeaderOf(int a) {
  if (!IsXrdIndex(a) || M().XrdSlots[a].Group < 1) return -1;
  for (int i = LastXrdSlot; i >= FirstXrdSlot; --i)
    if (XrdSharesGroup(i, a) && M().XrdSlots[i].Group < 0) return i;
  return -1;
}

// Takes a leader and returns the lowest slot among its members, or -1 when it has none or a is not
// a leader. LastGroupMember does the same from the top.
int FirstGroupMember(int a) {
  if (!IsXrdIndex(a) || M().XrdSlots[a].Group >= 0) return -1;
  for (int i = FirstXrdSlot; i <= LastXrdSlot; ++i)
    if (XrdSharesGroup(i, a) && M().XrdSlots[i].Group > 0) return i;
  return -1;
}

int LastGroupMember(int a) {
  if (!IsXrdIndex(a) || M().XrdSlots[a].Group >= 0) return -1;
  for (int i = LastXrdSlot; i >= FirstXrdSlot; --i)
    if (XrdSharesGroup(i, a) && M().XrdSlots[i].Group > 0) return i;
  return -1;
}

// -------------------------------------------------------------- slot lists

namespace {
// Both ends are included and the result is in ascending slot order.
template <class Pred>
std::vector<int> ListSlots(int from, int to, Pred keep) {
  std::vector<int> l;
  for (int i = from; i <= to; ++i)
    if (keep(i)) l.push_back(i);
  return l;
}
}  // namespace

std::vector<int> ListUsedXrd() { return ListSlots(FirstXrdSlot, LastXrdSlot, XrdSlotUsed); }
std::vector<int> ListObsXrd() { return ListSlots(FirstXrdSlot, LastXrdSlot, XrdSlotObserved); }
std::vector<int> ListOtherXrd() {
  // Without a focus FocusXrd is -1, which equals no slot, so the list then holds every used
  // diffractogram.
  return ListSlots(FirstXrdSlot, LastXrdSlot, [](int i) { return XrdSlotUsed(i) && i != M().FocusXrd; });
}
std::vector<int> ListOtherObsXrd() {
  return ListSlots(FirstXrdSlot, LastXrdSlot, [](int i) { return XrdSlotObserved(i) && i != M().FocusXrd; });
}
std::vector<int> ListUsedPnt() { return ListSlots(FirstPntSlot, LastPntSlot, PntSlotUsed); }

// A slot hidden by HideSlotRange is still used and is not handed out. The result -1 means that
// there is no room.
int FreeXrdSlot() {
  for (int i = FirstXrdSlot; i <= LastXrdSlot; ++i)
    if (!XrdSlotUsed(i)) return i;
  return -1;
}

int FreePntSlot() {
  for (int i = FirstPntSlot; i <= LastPntSlot; ++i)
    if (!PntSlotUsed(i)) return i;
  return -1;
}

// ------------------------------------------------------- points of a series

bool SeriesRangeIndexes(int s, int& first, int& last, double xmin, double xmax) {
  // Both limits are included, and x must be ascending for the binary searches. For x {10, 20, 30,
  // 40} the range 15..30 gives first 1 and last 2. The range 21..29 gives first 2 and last 1,
  // which is the empty case and returns false.
  const std::vector<double>& x = S(s).XValues();
  first = static_cast<int>(std::lower_bound(x.begin(), x.end(), xmin) - x.begin());
  last = static_cast<int>(std::upper_bound(x.begin(), x.end(), xmax) - x.begin()) - 1;
  return last >= first;
}

bool SeriesZoomRange(int s, const ZoomRange& zoom, int& first, int& last) {
  return SeriesRangeIndexes(s, first, last, zoom.Min, zoom.Max);
}

bool SeriesRangeWithin(int a, int b, int& first, int& last) {
  // Preset to an empty range, so that a caller looping from first to last does nothing after a
  // refusal.
  first = 0;
  last = -1;
  if (a < 1 || b < 1) return false;
  return SeriesRangeIndexes(a, first, last, S(b).MinX(), S(b).MaxX());
}

namespace {
// The candidate indexes of a scope: all points, or the zoom range.
bool Candidates(int s, int scope, const ZoomRange& zoom, int& first, int& last) {
  // Scope 1 is the zoom range; any other value takes all points.
  if (scope == 1) return SeriesZoomRange(s, zoom, first, last);
  first = 0;
  last = S(s).Count() - 1;
  return last >= first;
}
}  // namespace

int NearestPoint(int s, int scope, int rule, double x, const ZoomRange& zoom) {
  int first, last;
  if (!Candidates(s, scope, zoom, first, last)) return -1;
  const TSeries& t = S(s);
  int kept = -1;
  double keptD = 0;
  for (int k = first; k <= last; ++k) {
    double d = t.X(k) - x;
    // Rule 0 admits any point, 1 those at or below x, 2 those at or above it, 3 and 4 the same
    // without equality. The named functions that follow pass these numbers.
    bool ok = rule == 0 || (rule == 1 && d <= 0) || (rule == 2 && d >= 0) || (rule == 3 && d < 0) ||
              (rule == 4 && d > 0);
    if (!ok) continue;
    // The strict comparison keeps the earlier point on a tie: for x = 2 between points at 1 and 3
    // the one at 1 wins.
    if (kept < 0 || std::fabs(d) < std::fabs(keptD)) {
      kept = k;
      keptD = d;
    }
  }
  return kept;
}

int NearestPointAny(int s, int scope, double x, const ZoomRange& z) { return NearestPoint(s, scope, 0, x, z); }
int NearestPointBelow(int s, int scope, double x, const ZoomRange& z) { return NearestPoint(s, scope, 1, x, z); }
int NearestPointAbove(int s, int scope, double x, const ZoomRange& z) { return NearestPoint(s, scope, 2, x, z); }
int NearestPointStrictBelow(int s, int scope, double x, const ZoomRange& z) {
  return NearestPoint(s, scope, 3, x, z);
}
int NearestPointStrictAbove(int s, int scope, double x, const ZoomRange& z) {
  return NearestPoint(s, scope, 4, x, z);
}

int PointWindowStart(int s, int width, int scope, double x, const ZoomRange& zoom) {
  int first, last;
  if (width <= 0) return -1;
  // The window is never shortened: with fewer candidate points than width there is no result.
  if (!Candidates(s, scope, zoom, first, last) || last - first + 1 < width) return -1;
  if (width == 1) return NearestPointAny(s, scope, x, zoom);
  int c = NearestPointBelow(s, scope, x, zoom);
  if (c < 0) c = 0;
  // Over all points, with last = 20 and width 5, c = 10 gives end 12 and start 8. At c = 19 the
  // end is held at 20 and the start becomes 16, so the window moves back instead of shrinking. At
  // c = 0 the end is 2 and the start would be -2, so it is raised to 0.
  int end = std::min(c + width / 2, last);
  return std::max(end - width + 1, 0);
}

namespace {
// Limits outside the series are pulled in, and an empty range gives -1. Of several equal extremes
// the first one is returned.
int IndexOfExtremeY(int s, int first, int last, bool max) {
  const TSeries& t = S(s);
  first = std::max(first, 0);
  last = std::min(last, t.Count() - 1);
  if (last < first) return -1;
  int best = first;
  for (int k = first + 1; k <= last; ++k)
    if (max ? t.Y(k) > t.Y(best) : t.Y(k) < t.Y(best)) best = k;
  return best;
}
}  // namespace

int IndexOfMaxY(int s, int first, int last) { return IndexOfExtremeY(s, first, last, true); }
int IndexOfMinY(int s, int first, int last) { return IndexOfExtremeY(s, first, last, false); }
int IndexOfMaxYAll(int s) { return IndexOfMaxY(s, 0, S(s).Count() - 1); }

int IndexOfMaxYWithin(int a, int b) {
  int first, last;
  if (!SeriesRangeWithin(a, b, first, last)) return -1;
  return IndexOfMaxY(a, first, last);
}

bool ZoomMinMaxY(int s, const ZoomRange& zoom, double& ymin, double& ymax) {
  // The outputs are set before the range is looked up, so they hold 0 and not stale values when no
  // point lies inside.
  ymin = ymax = 0;
  int first, last;
  if (!SeriesZoomRange(s, zoom, first, last)) return false;
  const TSeries& t = S(s);
  ymin = ymax = t.Y(first);
  for (int k = first + 1; k <= last; ++k) {
    ymin = std::min(ymin, t.Y(k));
    ymax = std::max(ymax, t.Y(k));
  }
  return true;
}

// ----------------------------------------------------------- working records

void CopyXrdToWork(int s) {
  const TSeries& t = S(s);
  WorkXrd.H = M().XrdSlots[s];
  int n = std::min(t.Count(), MaxXrdPoints);
  for (int k = 0; k < n; ++k) {
    // The working arrays are filled from index 1 while the series counts from 0.
    WorkXrd.X[static_cast<size_t>(k + 1)] = t.X(k);
    WorkXrd.Y[static_cast<size_t>(k + 1)] = t.Y(k);
  }
  // The copied header brought its own N, which can differ from the points really copied, above all
  // when MaxXrdPoints cut them off. It therefore has to be set after the header copy.
  WorkXrd.H.N = n;
}

void CopyPntToWork(int s) {
  WorkPnt.H = M().PntSlots[s];
  // For a reference without lines only the header is copied. The arrays keep what they held
  // before, so readers must respect N.
  if (WorkPnt.H.N <= 0) return;
  const TSeries& t = S(s);
  int n = std::min(t.Count(), MaxPntLines);
  for (int k = 0; k < n; ++k) {
    size_t w = static_cast<size_t>(k + 1);
    WorkPnt.Pos[w] = t.X(k);
    WorkPnt.Int[w] = t.Y(k);
    WorkPnt.Label[w] = M().PntLabels.Get(s, k);
  }
  WorkPnt.H.N = n;
}

// Carries over header values only, no points. The record is cleared first, so fields not set here
// do not keep values from an earlier diffractogram.
void WorkXrdFromWorkPnt() {
  const tpdat& p = WorkPnt.H;
  ClearXdat();
  txdat& h = WorkXrd.H;
  h.Name = p.Name;
  h.Sample = p.Header;
  h.Anode = p.Anode;
  h.Alpha1 = p.Alpha1;
  h.Alpha2 = p.Alpha2;
  h.Ratio = p.Ratio;
  h.StepTime = 1.0;
  h.Site = "Transformed from PNT";
  h.Group = 0;
}

void CopySeriesPoints(int a, int b) {
  // Copying a series onto itself would clear the source before it is read.
  if (a == b) return;
  const TSeries& from = S(a);
  TSeries& to = S(b);
  to.Clear();
  for (int k = 0; k < from.Count(); ++k) {
    // Compares with the last point kept, not the last one read. In a dense run the first point
    // stays, and the next is taken only when it is at least CommonPointTolerance away.
    if (to.Count() > 0 && std::fabs(from.X(k) - to.MaxX()) < CommonPointTolerance) continue;
    to.Add(from.X(k), from.Y(k), from.Mark(k));
  }
}

// ------------------------------------------------------------ reference peaks

int AddPntPeak(int s, const std::string& label, double x, double y) {
  if (!IsPntIndex(s)) return -1;
  TSeries& t = S(s);
  int n = t.Count();
  // Refusing a full slot also keeps the label shift below within the MaxPntLines entries.
  if (n >= MaxPntLines) return -1;
  // A missing label is stored as BlankMark, the text by which DeleteUnlabelledPeaks recognises it.
  std::string text = label.empty() ? BlankMark : label;
  int k = t.Add(x, y, text);
  // Runs from the end down, so that no label is overwritten before it has been copied. With n = 4
  // and k = 1 the labels move 3 to 4, 2 to 3 and 1 to 2, and then entry 1 is free for the new
  // text.
  for (int i = n - 1; i >= k; --i) M().PntLabels.Set(s, i + 1, M().PntLabels.Get(s, i));
  M().PntSlots[s].N = n + 1;
  M().PntLabels.Set(s, k, text);
  return k;
}

void DeletePntPeak(int s, int k) {
  if (!IsPntIndex(s)) return;
  TSeries& t = S(s);
  int n = t.Count();
  if (k < 0 || k >= n) return;
  t.Delete(k);
  // Runs upwards for the same reason: with n = 4 and k = 1 the labels move 2 to 1 and 3 to 2.
  // Entry 3 keeps its old text, but lies beyond the new N.
  for (int i = k + 1; i < n; ++i) M().PntLabels.Set(s, i - 1, M().PntLabels.Get(s, i));
  M().PntSlots[s].N = t.Count();
}

void DeleteUnlabelledPeaks(int s) {
  if (!IsPntIndex(s)) return;
  TSeries& t = S(s);
  int n = t.Count();
  std::vector<bool> keep(static_cast<size_t>(n));
  int j = 0;
  for (int k = 0; k < n; ++k) {
    std::string l = M().PntLabels.Get(s, k);
    keep[static_cast<size_t>(k)] = l != BlankMark;
    // j never passes k, so closing the gaps cannot overwrite a label that is still to be read.
    // From "a", " ", "b" the label "b" moves to entry 1 and N becomes 2.
    if (keep[static_cast<size_t>(k)]) M().PntLabels.Set(s, j++, l);
  }
  t.KeepPoints(keep);
  M().PntSlots[s].N = t.Count();
}

// The series' mark texts are the labels as written in the slot's label mode.
int FindPntPeakByLabel(int s, const std::string& text) {
  if (!IsPntIndex(s)) return -1;
  const TSeries& t = S(s);
  // Searching from the end returns the last peak when several have the same text.
  for (int k = t.Count() - 1; k >= 0; --k)
    if (t.Mark(k) == text) return k;
  return -1;
}

// ------------------------------------------------------------- other queries

namespace {
template <class Headers>
int MaxNameLen(const std::vector<int>& used, const Headers& headers) {
  int m = 0;
  for (int i : used) m = std::max(m, Utf8Length(headers[i].Name));
  // Adds ten columns to the longest name; without used slots the result is 10.
  return m + 10;
}
}  // namespace

int MaxXrdNameLen() { return MaxNameLen(ListUsedXrd(), M().XrdSlots); }
int MaxPntNameLen() { return MaxNameLen(ListUsedPnt(), M().PntSlots); }

void HideSlotRange(int a, int b) {
  for (int s = std::max(a, 0); s <= std::min(b, SeriesCount - 1); ++s) {
    TSeries& t = S(s);
    // The tag must be taken before Active is cleared. A series that is already hidden keeps its
    // tag, so hiding twice loses nothing.
    t.Tag = (t.Active || t.Tag == 1) ? 1 : 0;
    t.Active = false;
  }
}

void RestoreSlotRange(int a, int b) {
  for (int s = std::max(a, 0); s <= std::min(b, SeriesCount - 1); ++s) {
    TSeries& t = S(s);
    // Hiding is not counted: one restore brings a series back however often it was hidden. Series
    // switched on in the meantime stay on.
    t.Active = t.Active || t.Tag == 1;
    t.Tag = 0;
  }
}

void SetAllSlotsSelected(bool v) {
  for (int i = 1; i <= LastPntSlot; ++i) M().SlotSelected[static_cast<size_t>(i)] = v;
}

// ---------------------------------------------------------- exchanging slots

namespace {
void FollowSwap(int& kept, int a, int b) {
  // The else is needed: with two separate tests an index equal to a would become b and at once a
  // again.
  if (kept == a) kept = b;
  else if (kept == b) kept = a;
}
}  // namespace

// Exchanges points and headers, then corrects the remembered slot numbers so that they still refer
// to the same data. The group numbers travel in the headers, so groups need no repair.
void SwapXrdSlots(int a, int b) {
  if (!IsXrdIndex(a) || !IsXrdIndex(b) || a == b) return;
  TSlotModel& m = M();
  m.Series.Exchange(a, b);
  std::swap(m.XrdSlots[a], m.XrdSlots[b]);
  FollowSwap(m.FocusXrd, a, b);
  FollowSwap(m.Kept.BackgroundSource, a, b);
  FollowSwap(m.Kept.BackgroundResult, a, b);
  FollowSwap(m.Kept.SmoothSource, a, b);
  FollowSwap(m.Kept.CombinationResult1, a, b);
  FollowSwap(m.Kept.CombinationResult2, a, b);
}

void ExchangePntSlots(int a, int b) {
  if (!IsPntIndex(a) || !IsPntIndex(b) || a == b) return;
  TSlotModel& m = M();
  m.Series.Exchange(a, b);
  std::swap(m.PntSlots[a], m.PntSlots[b]);
  // The labels are stored apart from headers and points and would otherwise stay with the wrong
  // reference.
  m.PntLabels.SwapBlocks(a, b);
  FollowSwap(m.FocusPnt, a, b);
  FollowSwap(m.Kept.SearchShownCard, a, b);
}

}  // namespace morvelan::tarvello
