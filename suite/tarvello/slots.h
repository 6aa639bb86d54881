// Tarvello's slot model: the 154 chart series with their points held in the
// model (the chart view only mirrors them), the header tables of the
// diffractogram slots 1..100 and reference slots 101..150, the peak-label
// store, and the small queries on slots that every operation uses.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "suite/common/konstant.h"
#include "suite/common/xrd_file_types.h"

namespace morvelan::tarvello {

// Series indexes; the index of a series is its slot number and never changes.
constexpr int SeriesCount = 154;  // 0..153
constexpr int LabelSeries = 0;        // text marks placed on the chart
constexpr int MarkSeries = 151;       // marks of the peak and keyboard tools
constexpr int HistogramSeries = 152;  // the intensity histogram
constexpr int RightAxisSeries = 153;  // keeps the right (percent) axis alive
// The histogram's limit lines: M, M + 1.9 d, M - 1.9 d, M + d, M - d, each a
// series of its own (the lines differ in colour), held beside the slots.
constexpr int HistogramLimitCount = 5;
constexpr int FirstXrdSlot = 1, LastXrdSlot = 100;
constexpr int FirstPntSlot = 101, LastPntSlot = 150;
constexpr int MaxXrdSlots = 100, MaxPntSlots = 50;
// Two x values closer than this are one point.
constexpr double CommonPointTolerance = 2e-8;

enum class SeriesKind { Point, FastLine, Line, Bar };

// One chart series: points kept in ascending x with a mark text each, the
// flags the slot tests read and the style fields the series-style rules set.
class TSeries {
public:
  int Count() const { return static_cast<int>(x_.size()); }
  double X(int k) const { return x_.at(k); }
  double Y(int k) const { return y_.at(k); }
  // The mark text of point k; a point added without one has " ".
  std::string Mark(int k) const;
  void SetY(int k, double y) {
    y_.at(k) = y;
    Touch();
  }
  // Changes an x in place; the caller restores the order with SortByX
  // where the series must stay ascending.
  void SetX(int k, double x) {
    x_.at(k) = x;
    Touch();
  }
  // Ascending x again, equal x values in their present order.
  void SortByX();
  void SetMark(int k, const std::string& text);
  // Adds a point in its place in x order, after points of equal x, and
  // returns the index where it landed.
  int Add(double x, double y, const std::string& mark = " ");
  // Appends many points at once (marks " "), then restores x order keeping
  // the order of equal x values: the same result as adding them one by one
  // (a series not AscendingX keeps the order given).
  void AddMany(std::span<const double> xs, std::span<const double> ys);
  void Delete(int k);
  // Keeps the points whose flag is set, in order.
  void KeepPoints(const std::vector<bool>& keep);
  void Clear();    // no points (the memory stays for the next fill)
  void Release();  // no points and the memory given back
  double MinX() const;
  double MaxX() const;
  double MinY() const;
  double MaxY() const;
  const std::vector<double>& XValues() const { return x_; }
  const std::vector<double>& YValues() const { return y_; }
  // Changes with every change of the points or marks; unique across all
  // series, so a view can tell a changed or exchanged series from its copy.
  uint64_t Revision() const { return revision_; }

  SeriesKind Kind = SeriesKind::FastLine;
  bool Active = false;
  int Tag = 0;                // 1: hidden for a moment by HideSlotRange
  bool ShowInLegend = true;   // listed in the legend
  std::string Title;
  // Style (the series-style rules decide how these change).
  int DrawKind = 0;           // 0 line (bar for references), 1 point, 2 line+point
  uint32_t Color = 0;         // TColor 0x00BBGGRR
  int LineStyle = 1;          // 0 none, 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot
  int Width = 1;
  int MarkStyle = 0;          // 0 no marks, 1..11 the mark shapes
  int MarkSize = 2;
  bool MarksOpen = false;
  bool MarksVisible = false;  // point mark texts shown (name marks, peak mark)
  int MarkArrowLength = 0;    // pixels
  double BarBase = 0;         // y origin of bars
  // What the successive additions (the stacked view) added to every count
  // of a diffractogram, scaled by the intensity arithmetic since; a save
  // takes it off, so the file holds the counts as read.
  double StackOffset = 0;
  // False for a chain of points drawn in the order added (the histogram's
  // lines run from the first to the last 2theta and back): AddMany keeps it.
  bool AscendingX = true;

private:
  void MaterialiseMarks();
  void Touch();
  uint64_t revision_ = 0;
  std::vector<double> x_, y_;
  std::vector<std::string> marks_;  // empty while every mark is " "
};

// The 154 series, indexed by slot number.
class SlotStore {
public:
  TSeries& operator[](int s) { return series_.at(Check(s)); }
  const TSeries& operator[](int s) const { return series_.at(Check(s)); }
  // Exchanges two series with their points, flags and style.
  void Exchange(int a, int b) { std::swap(series_.at(Check(a)), series_.at(Check(b))); }
  // Every series empty and inactive, except RightAxisSeries (active); memory released.
  void reset();

private:
  static int Check(int s) {
    if (s < 0 || s >= SeriesCount) throw std::out_of_range("series index " + std::to_string(s));
    return s;
  }
  std::array<TSeries, SeriesCount> series_;
};

// A header table indexed by slot numbers Lo..Hi.
template <class T, int Lo, int Hi>
class SlotTable {
public:
  T& operator[](int i) { return v_.at(Check(i) - Lo); }
  const T& operator[](int i) const { return v_.at(Check(i) - Lo); }
  void reset() { v_.fill(T()); }

private:
  static int Check(int i) {
    if (i < Lo || i > Hi) throw std::out_of_range("slot " + std::to_string(i));
    return i;
  }
  std::array<T, Hi - Lo + 1> v_{};
};

// Peak labels of series 0..150: 10001 labels of at most 20 bytes each,
// stored with their length (21 bytes a label, 31.7 MB in all), on the heap
// and cleared in place. Label k of slot s belongs to point k (0-based).
class PntLabelStore {
public:
  PntLabelStore();
  std::string Get(int s, int k) const;
  void Set(int s, int k, const std::string& text);  // cut to 20 bytes, whole characters
  void SwapBlocks(int a, int b);
  void reset();

private:
  struct Label {
    uint8_t Len;
    char Text[MaxLabelLength];
  };
  static constexpr int Slots = 151;
  size_t Offset(int s, int k) const;
  std::unique_ptr<Label[]> labels_;
};

// The slot numbers a dialog or operation keeps between user actions; they
// follow slot exchanges and become -1 when their slot closes.
struct KeptSlotNumbers {
  int BackgroundSource = -1;   // background dialog's source diffractogram
  int BackgroundResult = -1;   // background dialog's result diffractogram
  int SmoothSource = -1;       // smoothing dialog's source diffractogram
  int CombinationResult1 = -1; // the two result slots of the pattern operations
  int CombinationResult2 = -1;
  int SearchShownCard = -1;    // reference slot of the card the search window showed last
};

// Slot model data, a member of the program state (tarvello_state.h).
struct TSlotModel {
  SlotStore Series;
  SlotTable<txdat, FirstXrdSlot, LastXrdSlot> XrdSlots;
  SlotTable<tpdat, FirstPntSlot, LastPntSlot> PntSlots;
  PntLabelStore PntLabels;
  int XrdCount = 0;
  int PntCount = 0;
  int FocusXrd = -1;
  int FocusPnt = -1;
  int ReservedXrdSlot = -1;
  int ReservedCalcSlot = -1;
  int ReservedPntSlot = -1;
  std::array<bool, LastPntSlot + 1> SlotSelected{};  // 1..150 used
  KeptSlotNumbers Kept;
  std::array<TSeries, HistogramLimitCount> HistogramLimits;
  TSlotModel() { reset(); }
  void reset();
};

// ---- format tables of the file dialogs (entries 1..12 and 1..5)
int XrdFormatCount();
int PntFormatCount();
const FileTypeDescription& XrdFormatTable(int i);
const FileTypeDescription& PntFormatTable(int i);
// The dialog filter of a table: "%s (%s)|*.%s|" per entry.
std::string XrdFormatFilter();
std::string PntFormatFilter(int entries = 5);  // entries 1..entries

// ---- slot tests (a number outside the range gives false)
bool IsXrdIndex(int i);
bool IsPntIndex(int i);
bool XrdSlotUsed(int i);
bool PntSlotUsed(int i);
bool SlotUsed(int i);
bool XrdSlotShown(int i);
bool PntSlotShown(int i);
bool XrdSlotObserved(int i);
bool PntSlotHasLines(int i);

// ---- groups
void GroupXrdPair(int a, int b);
void JoinWorkToGroup(int a);
bool PntInXrdGroup(int a, int b);
int XrdOfPntGroup(int r);
bool PntSharesGroup(int a, int b);
bool XrdSharesGroup(int a, int b);
int GroupLeaderOf(int a);
int FirstGroupMember(int a);
int LastGroupMember(int a);

// ---- slot lists, ascending
std::vector<int> ListUsedXrd();
std::vector<int> ListObsXrd();
std::vector<int> ListOtherXrd();
std::vector<int> ListOtherObsXrd();
std::vector<int> ListUsedPnt();
int FreeXrdSlot();
int FreePntSlot();

// ---- points of a series; the zoom range is the bottom axis' minimum..maximum
struct ZoomRange {
  double Min = 0, Max = 0;
};
bool SeriesRangeIndexes(int s, int& first, int& last, double xmin, double xmax);
bool SeriesZoomRange(int s, const ZoomRange& zoom, int& first, int& last);
bool SeriesRangeWithin(int a, int b, int& first, int& last);
// rule: 0 any, 1 x(k) <= x, 2 x(k) >= x, 3 x(k) < x, 4 x(k) > x;
// scope: 0 all points, 1 only those inside the zoom range.
int NearestPoint(int s, int scope, int rule, double x, const ZoomRange& zoom = {});
int NearestPointAny(int s, int scope, double x, const ZoomRange& zoom = {});
int NearestPointBelow(int s, int scope, double x, const ZoomRange& zoom = {});
int NearestPointAbove(int s, int scope, double x, const ZoomRange& zoom = {});
int NearestPointStrictBelow(int s, int scope, double x, const ZoomRange& zoom = {});
int NearestPointStrictAbove(int s, int scope, double x, const ZoomRange& zoom = {});
int PointWindowStart(int s, int width, int scope, double x, const ZoomRange& zoom = {});
int IndexOfMaxY(int s, int first, int last);
int IndexOfMinY(int s, int first, int last);
int IndexOfMaxYAll(int s);
int IndexOfMaxYWithin(int a, int b);
bool ZoomMinMaxY(int s, const ZoomRange& zoom, double& ymin, double& ymax);

// ---- working records
void CopyXrdToWork(int s);
void CopyPntToWork(int s);
void WorkXrdFromWorkPnt();
void CopySeriesPoints(int a, int b);

// ---- reference peaks
int AddPntPeak(int s, const std::string& label, double x, double y);  // index, or -1 refused
void DeletePntPeak(int s, int k);
void DeleteUnlabelledPeaks(int s);
int FindPntPeakByLabel(int s, const std::string& text);

int MaxXrdNameLen();
int MaxPntNameLen();

// ---- visibility around bulk work, selection
void HideSlotRange(int a, int b);
void RestoreSlotRange(int a, int b);
void SetAllSlotsSelected(bool v);

// ---- exchanging slots (the kept slot numbers follow)
void SwapXrdSlots(int a, int b);
void ExchangePntSlots(int a, int b);

}  // namespace morvelan::tarvello
