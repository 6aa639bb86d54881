// Series creation and the mirror of the slot store in the chart.
#include "suite/tarvello/forms/chartview.h"

#include <algorithm>
#include <cmath>

#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/zoom.h"

namespace morvelan::tarvello::forms {

namespace {

// Settings every created series shares: inactive, tag 0, not listed.
ui::TChartSeries& NewSeries(ui::TChart& chart, ui::TSeriesKind kind, bool ascendingX = true) {
  // AddSeries returns the index of the new series. The functions below return SeriesCount() - 1
  // for it, which holds because a series is added at the end and nothing else is added in between.
  ui::TChartSeries& s = *chart.Series(chart.AddSeries(kind, ascendingX));
  s.SetActive(false);
  s.Tag = 0;
  s.SetShowInLegend(false);
  s.SetVertAxis(ui::aLeftAxis);
  return s;
}

// Mark texts drawn in the series colour on the chart colour, transparent,
// without frame or arrow.
void PlainMarks(ui::TChartSeries& s, ui::TColor color, bool visible, int arrowLength) {
  ui::TSeriesMarks& m = s.Marks();
  m.Visible = visible;
  m.FontColor = color;
  // The chart colour is copied here, so the chart must have its colour before its series are
  // created.
  m.BackColor = s.Chart()->Color();
  m.Transparent = true;
  m.FrameVisible = false;
  m.ArrowVisible = false;
  m.ArrowLength = arrowLength;
}

// Pen and brush share one colour, which gives filled marks. For line slots Sync later replaces the
// style, size and fill with the slot's own.
void LinePointers(ui::TChartSeries& s, ui::TColor color) {
  ui::TSeriesPointer& p = s.Pointer();
  p.Visible = true;
  p.Style = ui::psRectangle;
  p.HorizSize = p.VertSize = Tarvello.Values.PointSize;
  p.PenColor = color;
  p.BrushColor = color;
}

}  // namespace

int VytvorSeriesX(ui::TChart& chart, ui::TColor color) {
  ui::TChartSeries& s = NewSeries(chart, ui::skFastLine);
  s.SetColor(color);
  s.SetHorizAxis(ui::aBothHorizAxis);
  s.Cursor = Qt::PointingHandCursor;
  PlainMarks(s, color, false, 5);
  return chart.SeriesCount() - 1;
}

int VytvorSeriesP(ui::TChart& chart, ui::TColor color) {
  ui::TChartSeries& s = NewSeries(chart, ui::skBar);
  s.SetColor(color);
  // The bars start from 0 only until Sync sets the slot's BarBase.
  s.SetYOrigin(0);
  s.Cursor = Qt::PointingHandCursor;
  PlainMarks(s, color, true, 2);  // the marks carry the peak labels
  s.SetBarWidth(Tarvello.Values.ReferenceBarWidth);
  s.BarPenColor = color;
  s.BarBrushColor = color;
  s.SetLineWidth(1);
  return chart.SeriesCount() - 1;
}

int VytvorSeriesPoint(ui::TChart& chart, ui::TColor color) {
  ui::TChartSeries& s = NewSeries(chart, ui::skPoint);
  s.SetColor(color);
  ui::TSeriesMarks& m = s.Marks();
  m.Visible = true;
  m.FontColor = ui::clBlack;
  m.FontName = "Tahoma";
  m.BackColor = ui::clYellow;
  m.Transparent = false;
  m.FrameVisible = true;
  m.FrameColor = color;
  m.ArrowVisible = true;
  m.ArrowColor = color;
  m.ArrowStyle = ui::lsDot;
  m.ArrowLength = 20;
  ui::TSeriesPointer& p = s.Pointer();
  // The points themselves start hidden, so only the framed mark texts with their dotted arrows
  // show.
  p.Visible = false;
  p.Style = ui::psCircle;
  p.HorizSize = p.VertSize = Tarvello.Values.PointSize + 2;
  p.BrushColor = ui::clYellow;
  p.InflateMargins = false;
  return chart.SeriesCount() - 1;
}

int VytvorSeriesLine(ui::TChart& chart, ui::TColor color) {
  ui::TChartSeries& s = NewSeries(chart, ui::skLine);
  s.SetColor(color);
  s.SetHorizAxis(ui::aBothHorizAxis);
  s.Cursor = Qt::PointingHandCursor;
  LinePointers(s, color);
  PlainMarks(s, color, false, 8);
  return chart.SeriesCount() - 1;
}

int VytvorSeriesHistogram(ui::TChart& chart, ui::TColor color) {
  // The other creators keep the default of true for ascendingX; here the X values are not promised
  // to rise.
  ui::TChartSeries& s = NewSeries(chart, ui::skLine, false);
  s.SetColor(color);
  LinePointers(s, color);
  s.Marks().Visible = false;
  s.Marks().ArrowLength = 8;
  return chart.SeriesCount() - 1;
}

int VytvorSeriesPravaOsa(ui::TChart& chart) {
  ui::TChartSeries& s = NewSeries(chart, ui::skFastLine);
  // Drawn in the chart's own colour, this active series does not stand out from the background
  // while it gives the right axis a series to belong to.
  s.SetColor(chart.Color());
  s.SetActive(true);
  s.Marks().Visible = false;
  s.SetVertAxis(ui::aRightAxis);
  return chart.SeriesCount() - 1;
}

namespace {
// Sync compares this result with the kind a chart series really has, to notice a slot whose
// drawing kind changed.
ui::TSeriesKind UiKindOf(SeriesKind k) {
  switch (k) {
    case SeriesKind::Point: return ui::skPoint;
    case SeriesKind::Line: return ui::skLine;
    case SeriesKind::Bar: return ui::skBar;
    default: return ui::skFastLine;
  }
}
}  // namespace

// The order matters: the chart colour, slot colours and bar widths are set first because
// CreateSeries reads the colours while it builds the series. The focus and the counts are then
// reset to no slots.
void ChartView::InicGraf() {
  ui::TChart& c = *chart_;
  c.SetColor(Tarvello.Values.PaperColor);
  TSlotModel& m = Tarvello.Slots;
  for (int i = FirstXrdSlot; i <= LastPntSlot; ++i)
    m.Series[i].Color = Tarvello.Ops.SlotColor ? Tarvello.Ops.SlotColor(i) : DefaultSlotColor;
  for (int i = FirstPntSlot; i <= LastPntSlot; ++i) m.Series[i].Width = Tarvello.Values.ReferenceBarWidth;
  CreateSeries();
  m.FocusXrd = m.FocusPnt = -1;
  m.XrdCount = m.PntCount = 0;
}

// The order of creation fixes each series index: the label series at 0, the slots, the mark
// series, the histogram, the right-axis series and last the limit lines. Sync addresses series by
// these indexes, so a series added or moved here shifts the ones after it.
void ChartView::CreateSeries() {
  ui::TChart& c = *chart_;
  c.RemoveAllSeries();
  const TSlotModel& m = Tarvello.Slots;
  // Series 0: the label marks only.
  {
    ui::TChartSeries& s = *c.Series(VytvorSeriesPoint(c, ui::clWhite));
    s.Marks().Visible = false;
    s.Pointer().Visible = false;
  }
  // Slots in their drawing kinds and colours.
  for (int i = FirstXrdSlot; i <= LastPntSlot; ++i) {
    const TSeries& t = m.Series[i];
    if (t.Kind == SeriesKind::Line) {
      // A reference drawn as a line keeps its label marks.
      int k = VytvorSeriesLine(c, t.Color);
      if (i >= FirstPntSlot) c.Series(k)->Marks().Visible = true;
    }
    else if (t.Kind == SeriesKind::Bar) VytvorSeriesP(c, t.Color);
    else VytvorSeriesX(c, t.Color);
  }
  VytvorSeriesPoint(c, ui::clWhite);  // MarkSeries
  VytvorSeriesHistogram(c, HistogramColor);
  VytvorSeriesPravaOsa(c);
  for (ui::TColor color : HistogramLimitColors) {
    ui::TChartSeries& s = NewSeries(c, ui::skFastLine);
    s.SetColor(color);
    s.Marks().Visible = false;
  }
  // UINT64_MAX stands for "not yet copied", so the next Sync fills the new, empty series even if
  // the slot data did not change.
  revisions_.assign(ChartSeriesCount, UINT64_MAX);
}

void ChartView::Sync() {
  ui::TChart& c = *chart_;
  // A slot whose drawing kind changed gets a series of its new kind: the
  // series are made again in their order (a rare, whole-chart step).
  if (c.SeriesCount() == ChartSeriesCount)
    for (int i = FirstXrdSlot; i <= LastPntSlot; ++i)
      if (c.Series(i)->Kind() != UiKindOf(Tarvello.Slots.Series[i].Kind)) {
        // One rebuild gives all slots their current kinds, so the search stops at the first
        // difference.
        CreateSeries();
        break;
      }
  // The smaller count keeps the loop inside a chart that does not hold all its series yet.
  const int n = std::min(c.SeriesCount(), ChartSeriesCount);
  revisions_.resize(ChartSeriesCount, UINT64_MAX);
  for (int i = 0; i < n; ++i) {
    // Indexes below SeriesCount come from the slot store, and the rest are histogram limits, where
    // index FirstLimitSeries gives element 0.
    const TSeries& t = i < SeriesCount ? Tarvello.Slots.Series[i]
                                       : Tarvello.Slots.HistogramLimits[static_cast<size_t>(i - FirstLimitSeries)];
    ui::TChartSeries& s = *c.Series(i);
    // The old visibility is read before the lines below change it, because the data test needs to
    // know whether the marks have just been switched on.
    const bool marksShown = s.Marks().Visible;
    ui::TSeriesMarks& marks = s.Marks();
    if (IsXrdIndex(i)) {
      // A diffractogram's marks are its name mark ("XL").
      marks.Visible = t.MarksVisible;
      if (t.MarksVisible) marks.ArrowLength = t.MarkArrowLength;
    } else if (i == MarkSeries && t.Active) {
      // The peak mark: arrow length and colours of the marked pattern.
      marks.ArrowLength = t.MarkArrowLength;
      marks.ArrowColor = marks.FrameColor = t.Color;
    }
    // Points are copied only when the revision differs, which spares unchanged slots. Labels are
    // written only while marks are visible, so marks that have just appeared also force a copy;
    // otherwise they could show without their texts.
    if (t.Revision() != revisions_[static_cast<size_t>(i)] || (marks.Visible && !marksShown)) {
      s.SetData(t.XValues(), t.YValues());
      if (marks.Visible)
        for (int k = 0; k < t.Count() && k < s.Count(); ++k) s.SetLabel(k, t.Mark(k));
      revisions_[static_cast<size_t>(i)] = t.Revision();
    }
    s.SetActive(t.Active);
    s.Tag = t.Tag;
    // The helper series get only data, activity and tag here and keep the look they were created
    // with; the mark series has had its arrow and frame set above.
    if (i < FirstXrdSlot || i > LastPntSlot) continue;
    // Only shown slots are listed; an empty slot keeps its legend flag for later.
    s.SetShowInLegend(t.ShowInLegend && t.Active);
    s.SetTitle(t.Title);
    s.SetColor(t.Color);
    // The clamp keeps the cast within the line styles used: a stored 9 becomes 5 and a stored -1
    // becomes 0.
    s.SetLineStyle(static_cast<ui::TLineStyle>(std::clamp(t.LineStyle, 0, 5)));
    if (t.Kind == SeriesKind::Line) {
      ui::TSeriesPointer& p = s.Pointer();
      // Mark style 0 hides the points of the line, although the cast below would also accept it as
      // a style.
      p.Visible = t.MarkStyle > 0;
      p.Style = static_cast<ui::TPointerStyle>(std::clamp(t.MarkStyle, 0, 11));
      p.HorizSize = p.VertSize = t.MarkSize;
      p.PenColor = t.Color;
      // Open marks are filled with the chart colour, so the line does not show through them.
      p.BrushColor = t.MarksOpen ? c.Color() : t.Color;
    }
    if (t.Kind != SeriesKind::Bar) {
      s.SetLineWidth(t.Width);
    } else {
      // For a bar slot Width is the bar width and not a line width, so the two kinds take separate
      // branches.
      s.SetBarWidth(t.Width);
      s.SetYOrigin(t.BarBase);
      s.BarPenColor = s.BarBrushColor = t.Color;
      s.Marks().FontColor = t.Color;
    }
  }
  c.Invalidate();
}

void ChartView::ClearOverlay() {
  Overlay.clear();
  chart_->RedrawOverlay();
}

void ChartView::ApplyZoom() {
  const TZoomState& z = Tarvello.Zoom;
  ui::TChart& c = *chart_;
  auto range = [](ui::TChartAxis& a, double lo, double hi, bool log) {
    // Automatic scaling is switched off so that the limits from the zoom state hold, whatever data
    // the series contain.
    a.SetAutomatic(false);
    a.SetLogarithmic(log);
    a.SetMinMax(lo, hi);
  };
  range(c.Axis(ui::axBottom), z.BottomMin, z.BottomMax, false);
  range(c.Axis(ui::axTop), z.TopMin, z.TopMax, false);
  range(c.Axis(ui::axLeft), z.LeftMin, z.LeftMax, z.LeftLog);
  ui::TChartAxis& right = c.Axis(ui::axRight);
  // An empty or reversed right range is not applied and the axis keeps its former limits; its
  // visibility is still set below.
  if (z.RightVisible && z.RightMax > z.RightMin) range(right, z.RightMin, z.RightMax, z.RightLog);
  right.SetVisible(z.RightVisible);
  // The label span: four label heights, at most the plot width.
  ui::TChartAxis& bottom = c.Axis(ui::axBottom);
  // These conversions use the limits set above, so they must come after them. For a linear axis
  // from 10 to 70 on 600 pixels with a label height of 15, p is 60 pixels and the increment 6. On
  // a plot only 40 pixels wide p is 40, the whole range.
  double p0 = bottom.CalcPosValue(z.BottomMin), p1 = bottom.CalcPosValue(z.BottomMax);
  double width = std::max(1.0, std::abs(p1 - p0));
  double p = std::min(4.0 * bottom.LabelHeight(), width);
  SetBottomIncrement(std::abs(bottom.CalcPosPoint(p0 + p) - bottom.CalcPosPoint(p0)));
  for (ui::TChartAxisKind k : {ui::axBottom, ui::axTop}) {
    // The top axis takes the increment of the bottom axis and is not measured on its own.
    c.Axis(k).SetIncrement(z.BottomIncrement);
    c.Axis(k).SetMinorTickCount(z.BottomMinorTicks);
  }
  // Overlay items do not outlast a change of zoom; Invalidate then has the whole chart redrawn,
  // not just the overlay as in ClearOverlay.
  Overlay.clear();
  c.Invalidate();
}

}  // namespace morvelan::tarvello::forms
