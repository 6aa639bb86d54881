// The chart helper: series defaults, axis routines, zoom-undo stack, menu.
#include "suite/ui/qchartu.h"

#include <QAction>
#include <QMenu>
#include <cmath>
#include <memory>
#include <sstream>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/ui/dialogs.h"
#include "suite/ui/qt_text.h"

namespace ui {

using namespace morvelan;

namespace {
// Creates chart series with shared defaults, sets axis limits and keeps a stack of views that can
// be undone, much of it reachable from one popup menu. The menu sits on a form made at first use,
// and its handlers look up ActiveChart when they run, so one menu serves whichever chart is
// current. Limits go through SetAxisMinMax in most routines, which drops unusable ranges without a
// word. A view is pushed after the axes have changed, because PushZoom records what they hold at
// that moment. Every change of the stack's depth ends in SetUndoCount, which keeps the menu's undo
// item in step.
constexpr TColor kMarkBackColor = 0xBBFFFF;  // light yellow
}

// -------------------------------------------------------------- series

void SeriesColor(TChart* chart, int index, TColor color) {
  // A null chart or a null series ends the call with nothing changed; the other routines that take
  // a series index do the same.
  TChartSeries* s = chart ? chart->Series(index) : nullptr;
  if (!s) return;
  s->SetColor(color);
  s->Marks().FontColor = color;
  if (s->Kind() == skLine || s->Kind() == skFastLine || s->Kind() == skPoint) {
    s->Pointer().PenColor = color;
    s->Pointer().BrushColor = color;
  } else if (s->Kind() == skBar) {
    s->BarPenColor = color;
    s->BarBrushColor = color;
  }
}

namespace {

// A new series of the kind with the defaults every kind shares: the colour,
// active, tag 0, the legend flag, the left axis; marks in the series colour
// with frame and arrow hidden and the given arrow length.
TChartSeries* NewSeries(TChart* chart, TSeriesKind kind, TColor color, bool inLegend, bool marks, int arrowLength,
                        int& index) {
  // The chart is used without a null test, so the Add routines need a real chart. The caller gets
  // its series number through `index`.
  index = chart->AddSeries(kind);
  TChartSeries* s = chart->Series(index);
  SeriesColor(chart, index, color);
  s->SetActive(true);
  s->Tag = 0;
  s->SetShowInLegend(inLegend);
  s->SetVertAxis(aLeftAxis);
  s->Cursor = Qt::UpArrowCursor;
  TSeriesMarks& m = s->Marks();
  m.Visible = marks;
  m.FontColor = color;
  m.Transparent = true;
  m.FrameVisible = false;
  m.ArrowVisible = false;
  m.ArrowLength = arrowLength;
  return s;
}

}  // namespace

int AddLineSeries(TChart* chart, TColor color) {
  int i = 0;
  TChartSeries* s = NewSeries(chart, skLine, color, true, false, 5, i);
  // Set after NewSeries, which picks only the vertical axis; each kind chooses its horizontal axis
  // itself.
  s->SetHorizAxis(aBothHorizAxis);
  s->Marks().BackColor = chart->Color();
  return i;
}

int AddBarSeries(TChart* chart, TColor color) {
  int i = 0;
  TChartSeries* s = NewSeries(chart, skBar, color, true, true, 2, i);
  s->SetYOrigin(0);
  s->SetBarWidth(1);
  s->BarPenColor = color;
  s->BarBrushColor = color;
  return i;
}

int AddPointSeries(TChart* chart, TColor color) {
  int i = 0;
  TChartSeries* s = NewSeries(chart, skPoint, color, false, true, 20, i);
  s->SetHorizAxis(aTopAxis);
  s->Cursor = Qt::ArrowCursor;
  // From here on the shared mark defaults are reversed: NewSeries made the marks transparent,
  // without frame or arrow.
  TSeriesMarks& m = s->Marks();
  m.BackColor = kMarkBackColor;
  m.Transparent = false;
  m.FrameVisible = true;
  m.FrameColor = color;
  m.FontName = "Segoe UI";
  m.ArrowVisible = true;
  m.ArrowStyle = lsDot;
  m.ArrowColor = color;
  TSeriesPointer& p = s->Pointer();
  p.Visible = false;
  p.Style = psCircle;
  p.HorizSize = p.VertSize = 4;
  // Must follow NewSeries, whose SeriesColor call fills a point series' pointers with the series
  // colour. A later SeriesColor on this series replaces the yellow again.
  p.BrushColor = clYellow;
  p.InflateMargins = false;
  return i;
}

int AddPointLineSeries(TChart* chart, TColor color, TPointerStyle style, int size) {
  // The result is an ordinary skLine series, so SeriesPointerStyle, SetPointerSize and
  // SetPointerHollow all work on it.
  int i = AddLineSeries(chart, color);
  TSeriesPointer& p = chart->Series(i)->Pointer();
  p.Visible = true;
  p.Style = style;
  p.HorizSize = p.VertSize = size;
  return i;
}

void ClearChartSeries(TChart* chart) {
  if (!chart) return;
  // Going down keeps the indexes still to be visited valid; going up, each removal would shift the
  // rest and skip some.
  for (int i = chart->SeriesCount() - 1; i >= 0; --i) chart->RemoveSeries(i);
}

void SeriesLineWidth(TChart* chart, int index, int width) {
  TChartSeries* s = chart ? chart->Series(index) : nullptr;
  if (!s) return;
  if (s->Kind() == skLine || s->Kind() == skFastLine) s->SetLineWidth(width);
  else if (s->Kind() == skBar) s->SetBarWidth(width);
}

void SeriesLineStyle(TChart* chart, int index, int style) {
  TChartSeries* s = chart ? chart->Series(index) : nullptr;
  if (!s || style < 0 || style >= static_cast<int>(LineStyleNames.size())) return;
  if (s->Kind() == skLine || s->Kind() == skFastLine || s->Kind() == skBar)
    s->SetLineStyle(static_cast<TLineStyle>(style));
}

void SeriesPointerStyle(TChart* chart, int index, int style) {
  TChartSeries* s = chart ? chart->Series(index) : nullptr;
  // The last entry of PointStyleNames, index 12, is outside the accepted range and changes
  // nothing.
  if (!s || style < 0 || style > 11) return;
  if (s->Kind() != skLine && s->Kind() != skPoint) return;
  TSeriesPointer& p = s->Pointer();
  // Style 0 only hides the pointers; the style they had stays stored.
  p.Visible = style != 0;
  if (style != 0) p.Style = static_cast<TPointerStyle>(style);
}

int AddArrowSeries(TChart* chart, TColor color) {
  const int index = chart->AddSeries(skArrow, false);
  TChartSeries* s = chart->Series(index);
  // For an arrow series this sets just the series and mark font colours, since neither the pointer
  // nor the bar branch of SeriesColor applies.
  SeriesColor(chart, index, color);
  s->SetActive(true);
  s->Tag = 0;
  s->SetShowInLegend(false);
  s->SetVertAxis(aLeftAxis);
  s->SetHorizAxis(aBottomAxis);
  s->Marks().Visible = false;
  return index;
}

void SetPointerSize(TChart* chart, int index, int size) {
  TChartSeries* s = chart ? chart->Series(index) : nullptr;
  if (!s || (s->Kind() != skLine && s->Kind() != skPoint)) return;
  s->Pointer().HorizSize = s->Pointer().VertSize = size;
}

// Filling again takes the series colour, not whatever brush was there before. SeriesColor also
// sets the brush, so call this after a colour change to keep the pointers hollow.
void SetPointerHollow(TChart* chart, int index, bool hollow) {
  TChartSeries* s = chart ? chart->Series(index) : nullptr;
  if (!s || s->Kind() != skLine) return;
  // A hollow pointer is filled with the chart's colour.
  s->Pointer().BrushColor = hollow ? chart->Color() : s->Color();
}

// ---------------------------------------------------------------- axes

void SetAxisMinMax(TChartAxis& axis, double minimum, double maximum) {
  // Written as a negation so that NaN limits are turned away along with equal or reversed ones.
  if (!(maximum > minimum)) return;
  // A logarithmic axis cannot show zero or below. Doubling a logarithmic 1..100, for example, asks
  // for -48.5..149.5 and leaves the axis as it was.
  if (axis.Logarithmic() && !(minimum > 0 && maximum > 0)) return;
  axis.SetMinMax(minimum, maximum);
}

void ToggleLogAxis(TChartAxis& axis) {
  // An axis whose minimum is zero or negative stays linear, so callers must read Logarithmic()
  // afterwards to learn the outcome.
  if (axis.Logarithmic()) axis.SetLogarithmic(false);
  else if (axis.Minimum() > 0) axis.SetLogarithmic(true);
}

void AxisAutomatic(TChartAxis& axis) { axis.SetAutomatic(true); }

void AxisAutoMax(TChartAxis& axis) {
  // Automatic scaling goes off first and the maximum alone is then made automatic, leaving the
  // minimum fixed.
  axis.SetAutomatic(false);
  axis.SetAutomaticMaximum(true);
}

void AxisZoomOut(TChartAxis& axis) {
  // Half the span is added at each end, which doubles the range about its middle: 0..10 becomes
  // -5..15.
  double half = (axis.Maximum() - axis.Minimum()) / 2;
  SetAxisMinMax(axis, axis.Minimum() - half, axis.Maximum() + half);
  PushZoom();
}

void ResetAxes(TChart* chart) {
  if (chart)
    for (TChartAxisKind k : {axLeft, axBottom, axRight, axTop}) chart->Axis(k).SetAutomatic(true);
  // The stack is emptied even when `chart` is null; SetUndoCount then brings the menu item to the
  // same state.
  ZoomUndoStack.reset();
  SetUndoCount(0);
}

void SetAxisMinimum(TChartAxis& axis, double x) {
  // With a maximum of 20, x = 5 gives 5..20 and x = 50 gives 50..51, so the range is never empty
  // when the maximum takes over.
  SetAxisMinMax(axis, x, std::max(x + 1, axis.Maximum()));
  AxisAutoMax(axis);
}

bool AskAxisMinMax(TChartAxis& axis) {
  std::string answer = FormatText("%g %g", axis.Minimum(), axis.Maximum());
  // A cancelled box changes nothing (the form library's InputBox would hand
  // back the shown limits, which re-applies them and pushes a copy).
  if (!GetPrompter().InputQuery("Set axis minimum and maximum", "Minimum Maximum", answer)) return false;
  std::istringstream words(answer);
  std::string first, second;
  // Words are split at white space and anything after the second is ignored.
  words >> first >> second;
  // Answers false although the axis changed, so ManualAxis pushes no view for it.
  if (first.empty()) {
    AxisAutomatic(axis);
    return false;
  }
  double minimum = 0, maximum = 0;
  if (!StrToRealOk(first, minimum)) return false;
  // A second word that is no number counts as missing: "5 abc" with a current maximum of 3 gives
  // 5..6 and an automatic maximum.
  bool autoMax = second.empty() || !StrToRealOk(second, maximum);
  if (autoMax) maximum = std::max(minimum + 1, axis.Maximum());
  // Tested here as well because SetAxisMinMax returns nothing, and the caller must know that a
  // reversed pair was not applied.
  if (!(maximum > minimum)) return false;
  SetAxisMinMax(axis, minimum, maximum);
  if (autoMax) AxisAutoMax(axis);
  return true;
}

void ManualAxis(TChartAxis& axis) {
  if (AskAxisMinMax(axis)) PushZoom();
}

void SyncTopAxis(TChart* chart) {
  if (!chart) return;
  chart->TopAxis().SetMinMax(chart->BottomAxis().Minimum(), chart->BottomAxis().Maximum());
}

double NiceIncrement(double span, int& minorTicks) {
  int exponent = 0, rounded = 0;
  double mantissa = 0;
  // The lower bound keeps a zero span from reaching SplitMantissa. With exponent 1 and a rounded
  // mantissa of 3, the factor is 5 and the step 50, with 4 minor ticks.
  SplitMantissa(std::max(std::fabs(span), 0.0005), exponent, mantissa, rounded);
  double factor = rounded < 2 ? 2 : (rounded < 5 ? 5 : 10);
  minorTicks = factor == 2 ? 1 : 4;
  return factor * std::pow(10.0, exponent);
}

void AxisNiceIncrement(TChart* chart) {
  if (!chart) return;
  TChartAxis& axis = chart->BottomAxis();
  int pixels = axis.IEndPos() - axis.IStartPos();
  // An axis without length on screen keeps its old increment, and the division below never meets
  // zero.
  if (pixels <= 0) return;
  // Converts four label heights from pixels to axis values: labels 15 high on a 600 pixel axis
  // showing 0..100 give 4 x 15 x 100 / 600 = 10.
  double span = 4.0 * axis.LabelHeight() * (axis.Maximum() - axis.Minimum()) / pixels;
  int minorTicks = 0;
  double step = NiceIncrement(span, minorTicks);
  axis.SetIncrement(step);
  axis.SetMinorTickCount(minorTicks);
}

// --------------------------------------------------------- undo stack

void PushZoom() {
  if (!ActiveChart) return;
  auto& st = ZoomUndoStack;
  // Copies from the old end towards the new so no view is overwritten before it has moved. When
  // ten are held, the oldest drops out.
  for (int k = MaxZoomUndo - 1; k > 0; --k) st.entries[static_cast<size_t>(k)] = st.entries[static_cast<size_t>(k - 1)];
  TChartAxis& left = ActiveChart->LeftAxis();
  TChartAxis& bottom = ActiveChart->BottomAxis();
  st.entries[0] = {left.Minimum(), left.Maximum(), bottom.Minimum(), bottom.Maximum()};
  SetUndoCount(std::min(st.depth + 1, MaxZoomUndo));
}

void UndoZoom() {
  auto& st = ZoomUndoStack;
  if (st.depth <= 0) return;
  // A single entry is the view on screen with nothing older beneath it, so undo goes back to
  // automatic axes.
  if (st.depth == 1) {
    ResetAxes(ActiveChart);
  } else {
    // Drops the present view and moves the one before it to entries[0], which is then applied.
    // With C, B, A stored newest first, B is shown and the depth goes from 3 to 2. Nothing is
    // pushed, as B is already on the stack.
    for (int k = 0; k + 1 < MaxZoomUndo; ++k) st.entries[static_cast<size_t>(k)] = st.entries[static_cast<size_t>(k + 1)];
    st.entries[MaxZoomUndo - 1] = ZoomUndoEntry();
    if (ActiveChart) {
      const ZoomUndoEntry& e = st.entries[0];
      SetAxisMinMax(ActiveChart->LeftAxis(), e.LeftMin, e.LeftMax);
      SetAxisMinMax(ActiveChart->BottomAxis(), e.BottomMin, e.BottomMax);
    }
    SetUndoCount(st.depth - 1);
  }
  ProcessMessages();
}

void ZoomPercent(double percent) {
  if (!ActiveChart || !(percent > 0)) return;
  // Without the starting view on the stack, the first undo would have only the zoomed view and
  // would reset the axes instead of returning.
  if (ZoomUndoStack.depth == 0) PushZoom();
  for (TChartAxis* axis : {&ActiveChart->LeftAxis(), &ActiveChart->BottomAxis()}) {
    const double mid = (axis->Minimum() + axis->Maximum()) / 2;
    // At 200 percent the range 0..100 has middle 50 and half 50 x 100 / 200 = 25, giving 25..75.
    const double half = (axis->Maximum() - axis->Minimum()) / 2 * 100 / percent;
    SetAxisMinMax(*axis, mid - half, mid + half);
  }
  PushZoom();
  // Called last, so the handler finds both the axes and the stack already updated.
  if (ActiveChart->OnZoom) ActiveChart->OnZoom();
}

void SetUndoCount(int n) {
  ZoomUndoStack.depth = std::clamp(n, 0, MaxZoomUndo);
  // This creates the form if it does not exist yet, so even a PushZoom before the first popup
  // needs Qt's application object running.
  QAction* item = QChartuDlg().Item("UndoZoomItem");
  item->setText(Q(FormatText("%s (%d)", "Undo Zoom", ZoomUndoStack.depth)));
  item->setEnabled(ZoomUndoStack.depth > 0);
}

// ---------------------------------------------------------------- menu

namespace {

// Runs an action on the axis of ActiveChart.
std::function<void()> OnAxis(TChartAxisKind k, void (*f)(TChartAxis&)) {
  // The axis kind and function are captured by value, but ActiveChart is read at each click, so
  // the menu need not be rebuilt when the host changes charts.
  return [k, f] {
    if (ActiveChart) f(ActiveChart->Axis(k));
  };
}

std::function<void()> ToggleLog(TChartAxisKind k, const std::string& itemName) {
  // The name is copied into the handler because AxisSubmenu passes a temporary string.
  return [k, itemName] {
    if (!ActiveChart) return;
    ToggleLogAxis(ActiveChart->Axis(k));
    // Qt flips a checkable item on every click, so the mark is set from the axis itself in case
    // ToggleLogAxis refused.
    QChartuDlg().Item(itemName)->setChecked(ActiveChart->Axis(k).Logarithmic());
  };
}

// Item names are built from `a`, and ChartPopup looks some up as fixed strings such as "LogXItem",
// so both must change together. Without `full`, the Manual and Double items are left out.
std::vector<MenuItemDef> AxisSubmenu(int level, TChartAxisKind k, const std::string& a, bool full) {
  std::vector<MenuItemDef> v;
  v.push_back({level + 1, "Reset" + a + "Item", "Reset " + a, OnAxis(k, AxisAutomatic), "", 0});
  if (full) v.push_back({level + 1, "Manual" + a + "SubItem", "Manual " + a, OnAxis(k, ManualAxis), "", 0});
  v.push_back({level + 1, "ResetMax" + a + "Item", "Reset Maximum " + a, OnAxis(k, AxisAutoMax), "", 0});
  if (full) v.push_back({level + 1, "Double" + a + "Item", "Double " + a, OnAxis(k, AxisZoomOut), "", 0});
  // The top axis item is captioned with two blanks, as the menu always had it.
  std::string logCaption = full ? "Logarithmic " + a : "Logarithmic  " + a;
  v.push_back({level + 1, "Log" + a + "Item", logCaption, ToggleLog(k, "Log" + a + "Item"), "", miCheckable});
  return v;
}

std::unique_ptr<TQChartuDlg> qchartuDlg;

}  // namespace

TQChartuDlg::TQChartuDlg(QWidget* parent) : TForm(parent, "QChartuDlg") {
  SetCaption("QChartuDlg");
  QChartMenu = new QMenu(this);
  QChartMenu->setObjectName("QChartMenu");
  std::vector<MenuItemDef> items = {
      {0, "UserItem", "User", [] { ChartUserFlag = true; }, "", miHidden},
      {0, "UndoZoomItem", "Undo Zoom", [] { UndoZoom(); }, "", miDisabled},
      {0, "ResetAxesItem", "Reset axes", [] { ResetAxes(ActiveChart); }, "", 0},
      {0, "ManualXItem", "Manual X", OnAxis(axBottom, ManualAxis), "", 0},
      {0, "ManualYItem", "Manual Y", OnAxis(axLeft, ManualAxis), "", 0},
      {0, "ManualY2Item", "Manual Y2", OnAxis(axRight, ManualAxis), "", 0},
      {0, "ManualX2Item", "Manual X2", OnAxis(axTop, ManualAxis), "", 0},
  };
  // The entry without an action heads the submenu, and its level 1 items must follow it directly
  // in the list.
  auto addSub = [&items](const std::string& name, const std::string& caption, TChartAxisKind k,
                         const std::string& a, bool full) {
    items.push_back({0, name, caption, nullptr, "", 0});
    for (auto& d : AxisSubmenu(0, k, a, full)) items.push_back(d);
  };
  addSub("BottomMenu", "Bottom - X", axBottom, "X", true);
  addSub("LeftMenu", "Left - Y", axLeft, "Y", true);
  addSub("RightMenu", "Right - Y2", axRight, "Y2", true);
  addSub("TopMenu", "Top - X2", axTop, "X2", false);
  BuildMenu(QChartMenu, items);
}

QAction* TQChartuDlg::Item(const std::string& name) const { return FindMenuItem(QChartMenu, name); }
QMenu* TQChartuDlg::SubMenu(const std::string& name) const { return FindSubMenu(QChartMenu, name); }

TQChartuDlg& QChartuDlg() {
  RegisterSharedDialogCleanup();
  // Made again on the next call after DestroyQChartuDlg, so references and item pointers from
  // before must not be kept.
  if (!qchartuDlg) qchartuDlg = std::make_unique<TQChartuDlg>();
  return *qchartuDlg;
}

void DestroyQChartuDlg() { qchartuDlg.reset(); }

void ChartPopup(int x, int y) {
  ChartUserFlag = false;
  TQChartuDlg& dlg = QChartuDlg();
  // The right axis submenu is offered only when at least one series is drawn against that axis.
  bool right = false;
  if (ActiveChart)
    for (int i = 0; i < ActiveChart->SeriesCount(); ++i)
      if (ActiveChart->Series(i)->VertAxis() == aRightAxis) right = true;
  dlg.SubMenu("RightMenu")->menuAction()->setVisible(right);
  if (ActiveChart) {
    // Marks are refreshed at each opening because the axes can also be switched by code outside
    // the menu.
    dlg.Item("LogXItem")->setChecked(ActiveChart->BottomAxis().Logarithmic());
    dlg.Item("LogYItem")->setChecked(ActiveChart->LeftAxis().Logarithmic());
    if (right) dlg.Item("LogY2Item")->setChecked(ActiveChart->RightAxis().Logarithmic());
  }
  // QMenu::popup returns at once, so the lines below run while the menu is still open and no
  // choice can be read here.
  dlg.QChartMenu->popup(QPoint(x, y));
  ProcessMessages();
  // Tested anew because handlers run by ProcessMessages may have changed ActiveChart.
  if (ActiveChart) ActiveChart->CancelMouse();
}

}  // namespace ui
