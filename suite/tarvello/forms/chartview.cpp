// Series creation and the mirror of the slot store in the chart.
#include "suite/tarvello/forms/chartview.h"

#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello::forms {

namespace {

// Settings every created series shares: inactive, tag 0, not listed.
ui::TChartSeries& NewSeries(ui::TChart& chart, ui::TSeriesKind kind, bool ascendingX = true) {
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
  m.BackColor = s.Chart()->Color();
  m.Transparent = true;
  m.FrameVisible = false;
  m.ArrowVisible = false;
  m.ArrowLength = arrowLength;
}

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
  ui::TChartSeries& s = NewSeries(chart, ui::skLine, false);
  s.SetColor(color);
  LinePointers(s, color);
  s.Marks().Visible = false;
  s.Marks().ArrowLength = 8;
  return chart.SeriesCount() - 1;
}

int VytvorSeriesPravaOsa(ui::TChart& chart) {
  ui::TChartSeries& s = NewSeries(chart, ui::skFastLine);
  s.SetColor(chart.Color());
  s.SetActive(true);
  s.Marks().Visible = false;
  s.SetVertAxis(ui::aRightAxis);
  return chart.SeriesCount() - 1;
}

void ChartView::InicGraf() {
  ui::TChart& c = *chart_;
  c.SetColor(Tarvello.Values.PaperColor);
  TSlotModel& m = Tarvello.Slots;
  auto colorOf = [](int slot) {
    return Tarvello.Ops.SlotColor ? Tarvello.Ops.SlotColor(slot) : DefaultSlotColor;
  };
  // Series 0: the label marks only.
  {
    ui::TChartSeries& s = *c.Series(VytvorSeriesPoint(c, ui::clWhite));
    s.Marks().Visible = false;
    s.Pointer().Visible = false;
  }
  for (int i = FirstXrdSlot; i <= LastXrdSlot; ++i) {
    ui::TColor color = colorOf(i);
    VytvorSeriesX(c, color);
    m.Series[i].Color = color;
  }
  for (int i = FirstPntSlot; i <= LastPntSlot; ++i) {
    ui::TColor color = colorOf(i);
    VytvorSeriesP(c, color);
    m.Series[i].Color = color;
    m.Series[i].Width = Tarvello.Values.ReferenceBarWidth;
  }
  VytvorSeriesPoint(c, ui::clWhite);  // MarkSeries
  VytvorSeriesHistogram(c, ui::clRed);
  VytvorSeriesPravaOsa(c);
  m.FocusXrd = m.FocusPnt = -1;
  m.XrdCount = m.PntCount = 0;
  revisions_.assign(SeriesCount, UINT64_MAX);
}

void ChartView::Sync() {
  ui::TChart& c = *chart_;
  const int n = std::min(c.SeriesCount(), SeriesCount);
  revisions_.resize(SeriesCount, UINT64_MAX);
  for (int i = 0; i < n; ++i) {
    const TSeries& t = Tarvello.Slots.Series[i];
    ui::TChartSeries& s = *c.Series(i);
    if (t.Revision() != revisions_[static_cast<size_t>(i)]) {
      s.SetData(t.XValues(), t.YValues());
      if (s.Marks().Visible)
        for (int k = 0; k < t.Count() && k < s.Count(); ++k) s.SetLabel(k, t.Mark(k));
      revisions_[static_cast<size_t>(i)] = t.Revision();
    }
    s.SetActive(t.Active);
    s.Tag = t.Tag;
    if (i < FirstXrdSlot || i > LastPntSlot) continue;
    s.SetShowInLegend(t.ShowInLegend);
    s.SetTitle(t.Title);
    s.SetColor(t.Color);
    s.SetLineStyle(static_cast<ui::TLineStyle>(std::clamp(t.LineStyle, 0, 5)));
    if (i <= LastXrdSlot) {
      s.SetLineWidth(t.Width);
    } else {
      s.SetBarWidth(t.Width);
      s.SetYOrigin(t.BarBase);
      s.BarPenColor = s.BarBrushColor = t.Color;
      s.Marks().FontColor = t.Color;
    }
  }
  c.Invalidate();
}

}  // namespace morvelan::tarvello::forms
