// The chart helper every suite program shares: series with the suite's
// defaults, the chart popup menu QChartMenu (on the hidden form TQChartuDlg),
// manual axis limits typed by the user, logarithmic axes, and the zoom-undo
// stack of ten views. Everything acts on ActiveChart, which the host points
// at the chart it shows. The stack holds only views set through the menu
// (AxisZoomOut, ManualAxis); the chart's own mouse zoom does not push.
// Also the variants some programs carry (line width and style, pointer
// style, hollow pointers, minimum with automatic maximum, colour table).
// Names the programs use for these: CurrentChart is ActiveChart; the popup's
// user item mpQChartUser1 is the item "UserItem" of QChartuDlg() with
// ChartUserFlag; AddLinePointSeries and AddPointerLineSeries are
// AddPointLineSeries; SetAxisMinMax takes the minimum first. The
// StatusPanelText that shows a text and lets the message loop run is
// StatusPanelFit followed by ProcessMessages() (widgets.h); the name
// StatusPanelText belongs to the routine that keeps the panel's width.
#pragma once
#include <array>
#include <string>

#include "suite/ui/chart.h"
#include "suite/ui/forms.h"

class QMenu;
class QAction;

namespace ui {

// The chart the menu and the zoom-undo stack act on.
inline TChart* ActiveChart = nullptr;

constexpr int MaxZoomUndo = 10;
struct ZoomUndoEntry {
  double LeftMin = 0, LeftMax = 0, BottomMin = 0, BottomMax = 0;
};
// entries[0] is the newest, the view now on screen.
struct ZoomUndoStackType {
  std::array<ZoomUndoEntry, MaxZoomUndo> entries{};
  int depth = 0;
  void reset() { *this = ZoomUndoStackType(); }
};
inline ZoomUndoStackType ZoomUndoStack;

// Set by the hidden menu item "User", cleared each time the menu opens.
inline bool ChartUserFlag = false;

// Choices of series-style dialogs.
inline constexpr std::array<const char*, 13> PointStyleNames = {
    "None", "Circle", "Triangle", "Down Triangle", "Diamond", "Rectangle", "Cross",
    "Diag.Cross", "Left Triangle", "Right Triangle", "Star", "Small Dot", "Nothing"};
inline constexpr std::array<const char*, 6> LineStyleNames = {"No line", "Solid", "Dash",
                                                             "Dot", "DashDot", "DashDotDot"};
// The suite's 20 built-in series colours (TColor 0xBBGGRR).
inline constexpr std::array<TColor, 20> SeriesColorTable = {
    0x000000, 0x0000FF, 0x008000, 0xFF0000, 0xFF00FF, 0x808000, 0x800000, 0xF0CAA6, 0x000080, 0x00FF00,
    0x008080, 0x800080, 0x0080FF, 0x400080, 0x004080, 0x808080, 0xDDBBFF, 0xC0DCC0, 0xDDDDFF, 0xFFFFFF};

// ---- series (each returns the new series' index)
int AddLineSeries(TChart* chart, TColor color);
int AddBarSeries(TChart* chart, TColor color);
int AddPointSeries(TChart* chart, TColor color);
// AddLineSeries with visible pointers of the style and size (both ways).
int AddPointLineSeries(TChart* chart, TColor color, TPointerStyle style, int size);
// Removes every series of the chart, the last first.
void ClearChartSeries(TChart* chart);
void SeriesColor(TChart* chart, int index, TColor color);
// Pen width of a line or fast-line series, bar width of a bar series.
void SeriesLineWidth(TChart* chart, int index, int width);
// Line style 0..5 of LineStyleNames for a line, fast-line or bar series.
void SeriesLineStyle(TChart* chart, int index, int style);
// Pointer style of a line or point series: 0 hides the pointers, 1..11 the
// styles of PointStyleNames; other numbers change nothing.
void SeriesPointerStyle(TChart* chart, int index, int style);
inline void SetSeriesPointerStyle(TChart* chart, int index, int style) { SeriesPointerStyle(chart, index, style); }
// A line series' pointers hollow (clear brush) or filled.
void SetPointerHollow(TChart* chart, int index, bool hollow);
// Pen style 0..5 of LineStyleNames: the same as SeriesLineStyle.
inline void SetSeriesPenStyle(TChart* chart, int index, int style) { SeriesLineStyle(chart, index, style); }
// An arrow series in the colour: arrows kept in the order added, not in the
// legend, marks hidden, heads of the default size.
int AddArrowSeries(TChart* chart, TColor color);
// Pointer size (both ways, pixels) of a line or point series; other kinds
// change nothing.
void SetPointerSize(TChart* chart, int index, int size);

// ---- axes
void SetAxisMinMax(TChartAxis& axis, double minimum, double maximum);
void ToggleLogAxis(TChartAxis& axis);
void AxisAutomatic(TChartAxis& axis);
void AxisAutoMax(TChartAxis& axis);
void AxisZoomOut(TChartAxis& axis);
void ResetAxes(TChart* chart);
// Range x .. max(x + 1, current maximum), then an automatic maximum.
void SetAxisMinimum(TChartAxis& axis, double x);
// Asks for "Minimum Maximum" (the current limits as "%g %g"): an empty
// answer makes the axis automatic; one number sets the minimum with the
// maximum at least minimum + 1 and then automatic; two set both when the
// maximum is larger. True when a range was set.
bool AskAxisMinMax(TChartAxis& axis);
// AskAxisMinMax, and PushZoom when a range was set.
void ManualAxis(TChartAxis& axis);
// The top axis takes the bottom axis's limits.
void SyncTopAxis(TChart* chart);
// A labelled-tick step of 2, 5 or 10 times a power of ten for a value span
// (below 0.0005 counted as 0.0005), chosen by the span's rounded mantissa:
// below 2 gives 2, below 5 gives 5, else 10; 1 minor tick for 2, else 4.
double NiceIncrement(double span, int& minorTicks);
// The bottom axis's increment and minor ticks from the value span of four
// label heights.
void AxisNiceIncrement(TChart* chart);

// ---- zoom-undo stack (on ActiveChart)
void PushZoom();
void UndoZoom();
void SetUndoCount(int n);
// Zooms ActiveChart's left and bottom axes about the middle of their present
// ranges: percent above 100 magnifies (each span becomes span x 100 /
// percent), below 100 shrinks. The view before (when the stack is empty) and
// the new view go on the zoom-undo stack, so UndoZoom brings the view back.
void ZoomPercent(double percent);

// ---- menu
void ChartPopup(int x, int y);

// The hidden form that carries the chart popup menu.
class TQChartuDlg : public TForm {
  Q_OBJECT
public:
  explicit TQChartuDlg(QWidget* parent = nullptr);
  QMenu* QChartMenu;
  // Items by object name: UserItem, UndoZoomItem, ResetAxesItem, ManualXItem,
  // ManualYItem, ManualY2Item, ManualX2Item; submenus BottomMenu, LeftMenu,
  // RightMenu, TopMenu with Reset<A>Item, Manual<A>SubItem, ResetMax<A>Item,
  // Double<A>Item, Log<A>Item for A = X, Y, Y2, X2.
  QAction* Item(const std::string& name) const;
  QMenu* SubMenu(const std::string& name) const;
};
TQChartuDlg& QChartuDlg();
void DestroyQChartuDlg();

}  // namespace ui
