// The chart over QCustomPlot: series, axes, marks, legend, mouse, output.
#include "suite/ui/chart.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMimeData>
#include <QPrinter>
#include <QRubberBand>
#include <QSvgGenerator>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <unistd.h>

#include "suite/common/file_io.h"
#include "suite/common/unit_pom.h"
#include "suite/ui/forms.h"
#include "suite/ui/pdf_output.h"
#include "suite/ui/qt_text.h"

namespace ui {

namespace {

// Draws series, axes, marks, legend and overlay on a QCustomPlot widget and handles its mouse
// input, image files and printing. Series, axis and chart setters mostly store a value and call
// Invalidate, which gathers any number of changes into one redraw from the event loop. Redraw runs
// Sync, which brings the stored looks, automatic ranges and legend into the QCustomPlot objects,
// and then replots. The output methods call Sync themselves, so they show changes that are still
// waiting for a redraw. The legend is fitted to the plot area after each layout, and mouse
// handlers call the host's hooks before they zoom or pan.
constexpr int kClickTolerance = 3;     // pixels
// The limit counts the points considered, before those outside the plot area are skipped.
constexpr int kMaxMarksPerSeries = 20000;  // marks drawn per series and redraw

Qt::PenStyle PenStyleOf(TLineStyle s) {
  switch (s) {
    case lsNone: return Qt::NoPen;
    case lsDash: return Qt::DashLine;
    case lsDot: return Qt::DotLine;
    case lsDashDot: return Qt::DashDotLine;
    case lsDashDotDot: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
  }
}

QPainterPath SidewaysTriangle(bool left) {
  QPainterPath p;
  const double s = 0.5;
  if (left) {
    p.moveTo(-s, 0); p.lineTo(s, -s); p.lineTo(s, s);
  } else {
    p.moveTo(s, 0); p.lineTo(-s, -s); p.lineTo(-s, s);
  }
  p.closeSubpath();
  return p;
}

// The pointer sizes are half extents, and the larger one sets the symbol: 4 across and 3 up give a
// size of 8. The small dot keeps its fixed size of 3, and a style without a case here draws
// nothing.
QCPScatterStyle ScatterOf(const TSeriesPointer& ptr) {
  QPen pen(ToQColor(ptr.PenColor));
  QBrush brush(ToQColor(ptr.BrushColor));
  double size = std::max(ptr.HorizSize, ptr.VertSize) * 2;
  switch (ptr.Style) {
    case psCircle: return QCPScatterStyle(QCPScatterStyle::ssCircle, pen, brush, size);
    case psTriangle: return QCPScatterStyle(QCPScatterStyle::ssTriangle, pen, brush, size);
    case psDownTriangle: return QCPScatterStyle(QCPScatterStyle::ssTriangleInverted, pen, brush, size);
    case psDiamond: return QCPScatterStyle(QCPScatterStyle::ssDiamond, pen, brush, size);
    case psRectangle: return QCPScatterStyle(QCPScatterStyle::ssSquare, pen, brush, size);
    case psCross: return QCPScatterStyle(QCPScatterStyle::ssPlus, pen, brush, size);
    case psDiagCross: return QCPScatterStyle(QCPScatterStyle::ssCross, pen, brush, size);
    case psStar: return QCPScatterStyle(QCPScatterStyle::ssStar, pen, brush, size);
    case psSmallDot: return QCPScatterStyle(QCPScatterStyle::ssDisc, pen, brush, 3);
    case psLeftTriangle: return QCPScatterStyle(SidewaysTriangle(true), pen, brush, size);
    case psRightTriangle: return QCPScatterStyle(SidewaysTriangle(false), pen, brush, size);
    default: return QCPScatterStyle(QCPScatterStyle::ssNone);
  }
}

}  // namespace

// Ticks of a linear axis: a fixed increment when one is set, and labels as
// dates when the axis holds dates.
class SuiteTicker : public QCPAxisTicker {
public:
  // Zero means no fixed step, and the tick step is then left to QCustomPlot.
  double increment = 0;
  // -1 leaves the number of minor ticks to QCustomPlot, while 0 really means none.
  int minorTicks = -1;
  // When this is empty, the labels are plain numbers.
  std::string dateFormat;

protected:
  int getSubTickCount(double tickStep) override {
    return minorTicks >= 0 ? minorTicks : QCPAxisTicker::getSubTickCount(tickStep);
  }
  double getTickStep(const QCPRange& range) override {
    // A fixed step that would give thousands of ticks is not used.
    if (increment > 0 && range.size() / increment <= 1000) return increment;
    return QCPAxisTicker::getTickStep(range);
  }
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override {
    if (!dateFormat.empty()) return Q(morvelan::FormatDateTime(dateFormat, tick));
    return QCPAxisTicker::getTickLabel(tick, locale, formatChar, precision);
  }
};

// ---------------------------------------------------- marks and arrows

// Draws the marks of every series that shows them and the arrows of arrow
// series, above the series.
class ChartMarksLayer : public QCPLayerable {
public:
  explicit ChartMarksLayer(TChart* chart) : QCPLayerable(chart, "marks"), chart_(chart) {}

protected:
  void applyDefaultAntialiasingHint(QCPPainter* painter) const override { painter->setAntialiasing(false); }
  // Marks of points near the top may rise into the margin above the plot.
  QRect clipRect() const override {
    QRect r = chart_->axisRect()->rect();
    // QRect's bottom is top + height - 1, so the 1 is added back: a plot from row 20 with height
    // 100 ends at row 119, and the clip covers rows 0 to 119.
    return QRect(r.left(), 0, r.width(), r.bottom() + 1);
  }
  void draw(QCPPainter* painter) override {
    for (const auto& s : chart_->series_) {
      // The recorded boxes are emptied before the test for an active series, so a series that has
      // been hidden keeps no boxes from an earlier drawing.
      s->drawnMarks_.clear();
      if (!s->active_) continue;
      // Each series is drawn between save and restore, otherwise its shift would add to that of
      // the next one.
      painter->save();
      painter->translate(s->offset_);  // marks follow their shifted series
      if (s->kind_ == skArrow) DrawArrows(painter, *s);
      if (s->marks_.Visible) DrawMarks(painter, *s);
      painter->restore();
    }
  }

private:
  static void DrawArrowHead(QCPPainter* p, QPointF from, QPointF to, const QColor& c, int size) {
    // The line runs from the tip back towards the start, so both wings are made by turning it 25
    // degrees either way and cutting it to the head size. A shaft under one pixel has no usable
    // direction and gets no head.
    QLineF line(to, from);
    if (line.length() < 1 || size <= 1) return;
    QLineF a = line;
    a.setLength(size);
    QLineF b = a;
    a.setAngle(line.angle() + 25);
    b.setAngle(line.angle() - 25);
    QPolygonF head;
    head << to << a.p2() << b.p2();
    p->setBrush(c);
    p->drawPolygon(head);
  }

  void DrawArrows(QCPPainter* p, const TChartSeries& s) {
    QColor c = ToQColor(s.color_);
    // A line style of none would leave the arrows without a shaft, so it is drawn solid here.
    p->setPen(QPen(c, s.lineWidth_, PenStyleOf(s.lineStyle_ == lsNone ? lsSolid : s.lineStyle_)));
    for (int i = 0; i < s.Count(); ++i) {
      QPointF a = s.PointPos(i);
      // The end arrays run parallel to the points. This holds because arrow series use a curve,
      // which keeps the points in the order they were added.
      QPointF b(s.KeyAxis()->coordToPixel(s.endX_[static_cast<size_t>(i)]),
                s.ValueAxis()->coordToPixel(s.endY_[static_cast<size_t>(i)]));
      p->drawLine(a, b);
      DrawArrowHead(p, a, b, c, s.ArrowHeadSize);
    }
  }

  void DrawMarks(QCPPainter* p, const TChartSeries& s) {
    const TSeriesMarks& m = s.marks_;
    QFont f = m.FontName.empty() ? chart_->font() : QFont(Q(m.FontName));
    f.setPointSize(m.FontSize > 0 ? m.FontSize : 8);
    f.setBold(m.FontBold);
    p->setFont(f);
    QFontMetrics fm(f);
    int first = 0, last = s.Count() - 1;
    // A graph is sorted by x, so the points in the visible key range are found by search. The
    // points of a curve are looked at from the first one on.
    if (s.graph_) {
      QCPRange r = s.KeyAxis()->range();
      s.IndexRange(r.lower, r.upper, first, last);
    }
    std::vector<int> order;
    for (int i = first; i <= last && static_cast<int>(order.size()) < kMaxMarksPerSeries; ++i) order.push_back(i);
    // With overlap avoided, places are given out from the highest point down, so where marks
    // collide the higher point keeps its mark. Points of equal height stay in index order.
    if (m.AvoidOverlap)
      std::stable_sort(order.begin(), order.end(), [&s](int a, int b) { return s.YValue(a) > s.YValue(b); });
    std::vector<QRectF> taken;
    for (int i : order) {
      // A point without a label shows its y value with six significant digits, such as 1234.57 for
      // 1234.5678.
      QString text = i < static_cast<int>(s.labels_.size()) && !s.labels_[static_cast<size_t>(i)].isEmpty()
                         ? s.labels_[static_cast<size_t>(i)]
                         : QString::number(s.YValue(i), 'g', 6);
      QPointF pt = s.PointPos(i);
      // The one pixel of slack keeps marks of points that lie right on the border of the plot.
      if (!QRectF(chart_->axisRect()->rect()).adjusted(-1, -1, 1, 1).contains(pt)) continue;  // not in view
      QPointF anchor(pt.x(), pt.y() - m.ArrowLength);
      QRect tr = fm.boundingRect(text);
      // The box is centred over the anchor with 2 pixels to spare on each side. For a text of 30 x
      // 12 at point (100, 200) with an arrow length of 10, the anchor is (100, 190) and the box
      // starts at (83, 176), is 34 x 14 and ends at 190.
      QRectF box(anchor.x() - tr.width() / 2.0 - 2, anchor.y() - tr.height() - 2, tr.width() + 4, tr.height() + 2);
      if (m.AvoidOverlap) {
        auto free = [&taken](const QRectF& b) {
          return std::none_of(taken.begin(), taken.end(), [&b](const QRectF& t) { return t.intersects(b); });
        };
        // A mark that meets an earlier one gets a single second try, raised by its own height. If
        // that place is taken too, the mark is left out.
        if (!free(box)) {
          const QRectF higher = box.translated(0, -box.height());
          if (!free(higher)) continue;
          box = higher;
        }
        taken.push_back(box);
      }
      if (m.ArrowVisible && m.ArrowLength > 0) {
        p->setPen(QPen(ToQColor(m.ArrowColor), 1, PenStyleOf(m.ArrowStyle)));
        // The line ends at the box and not at the anchor, so it also reaches a box that was
        // raised.
        p->drawLine(pt, QPointF(anchor.x(), box.bottom()));
      }
      if (!m.Transparent) p->fillRect(box, ToQColor(m.BackColor));
      if (m.FrameVisible) {
        p->setPen(QPen(ToQColor(m.FrameColor)));
        p->setBrush(Qt::NoBrush);
        p->drawRect(box);
      }
      p->setPen(QPen(ToQColor(m.FontColor)));
      p->drawText(box, Qt::AlignCenter, text);
      // The painter is shifted by the series' offset while it draws, so the offset is added to
      // store the box in widget pixels.
      s.drawnMarks_.push_back({box.translated(s.offset_), text});
    }
  }

  TChart* chart_;
};

// Calls the chart's OnAfterDraw above the series and marks.
class AfterDrawLayer : public QCPLayerable {
public:
  explicit AfterDrawLayer(TChart* chart) : QCPLayerable(chart, "overlay"), chart_(chart) {}

protected:
  void applyDefaultAntialiasingHint(QCPPainter* painter) const override { painter->setAntialiasing(false); }
  QRect clipRect() const override { return chart_->axisRect()->rect(); }
  void draw(QCPPainter* painter) override {
    if (chart_->OnAfterDraw) {
      // The host gets the painter itself. Save and restore keep its pens, fonts and transforms
      // from reaching whatever is drawn next.
      painter->save();
      chart_->OnAfterDraw(*painter);
      painter->restore();
    }
  }

private:
  TChart* chart_;
};

// Legend entry of one series: an optional check box, a line in the
// series colour and the title.
class SeriesLegendItem : public QCPAbstractLegendItem {
public:
  // The entry keeps the series' index and not a pointer. Adding or removing a series therefore has
  // to mark the legend dirty, so that the entries are made anew with the right indexes.
  SeriesLegendItem(QCPLegend* legend, TChart* chart, int series)
      : QCPAbstractLegendItem(legend), chart_(chart), series_(series) {}
  int SeriesIndex() const { return series_; }

protected:
  void draw(QCPPainter* p) override {
    TChartSeries* s = chart_->Series(series_);
    // The series may be gone by the time the entry is drawn, and then nothing is painted.
    if (!s) return;
    QRect r = mRect;
    int x = r.left();
    int h = r.height();
    if (chart_->LegendCheckBoxes()) {
      QRect box(x, r.top() + (h - 10) / 2, 10, 10);
      p->setPen(QPen(Qt::black));
      p->setBrush(Qt::white);
      p->drawRect(box);
      if (s->Active()) {
        p->drawLine(QLineF(box.left() + 2, box.center().y(), box.center().x(), box.bottom() - 2));
        p->drawLine(QLineF(box.center().x(), box.bottom() - 2, box.right() - 2, box.top() + 2));
      }
      x += 14;
    }
    p->setPen(QPen(ToQColor(s->Color()), 2));
    p->drawLine(QLineF(x, r.top() + h / 2, x + 16, r.top() + h / 2));
    x += 20;
    p->setFont(mFont);
    const TColor text = chart_->LegendSeriesColors() ? s->Color() : chart_->LegendTextColor();
    p->setPen(s->Active() ? QPen(ToQColor(text)) : QPen(Qt::gray));
    // Not clipped to the row: an underscore lies below the font's descent
    // in some fonts, and a clipped one reads as a blank ("E_F" as "E F").
    p->drawText(QRect(x, r.top(), r.right() - x, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                Q(s->Title()));
  }
  QSize minimumOuterSizeHint() const override {
    TChartSeries* s = chart_->Series(series_);
    QFontMetrics fm(mFont);
    // These widths have to match those in draw: 14 pixels for the check box when shown and 20 for
    // the line with its gap. FitLegendToPlotArea relies on this size to decide how many entries
    // fit.
    int w = (chart_->LegendCheckBoxes() ? 14 : 0) + 20 + (s ? fm.horizontalAdvance(Q(s->Title())) : 0);
    return QSize(w + mMargins.left() + mMargins.right(), fm.height() + 2 + mMargins.top() + mMargins.bottom());
  }

private:
  TChart* chart_;
  int series_;
};

// The last cell of a legend that has no room for all its entries: how many
// it leaves out ("+3 more"); the chart grown, they come back.
class MoreLegendItem : public QCPAbstractLegendItem {
public:
  MoreLegendItem(QCPLegend* legend, int more) : QCPAbstractLegendItem(legend), more_(more) {}
  static QString Text(int more) { return QString("+%1 more").arg(more); }
  // The size can be asked for without making an item, which lets FitLegendToPlotArea try several
  // counts. A larger count can be wider, as "+10 more" is against "+9 more".
  static QSize Hint(const QFont& font, const QMargins& margins, int more) {
    const QFontMetrics fm(font);
    return QSize(fm.horizontalAdvance(Text(more)) + margins.left() + margins.right(),
                 fm.height() + 2 + margins.top() + margins.bottom());
  }
  int More() const { return more_; }

protected:
  void draw(QCPPainter* p) override {
    p->setFont(mFont);
    p->setPen(QPen(mTextColor));
    p->drawText(mRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, Text(more_));
  }
  QSize minimumOuterSizeHint() const override { return Hint(mFont, mMargins, more_); }

private:
  int more_;
};

// ------------------------------------------------------------- series

namespace {

// Plottables drawn shifted by their series' pixel offset.
template <class Base>
class Shifted : public Base {
public:
  // The pointer leads to the offset inside the series, so a new offset shows at the next drawing
  // without being passed on. The series has to outlive the plottable, and its destructor sees to
  // that by removing the plottable first.
  Shifted(QCPAxis* key, QCPAxis* value, const QPoint* offset) : Base(key, value), offset_(offset) {}

protected:
  void draw(QCPPainter* painter) override {
    if (offset_->isNull()) return Base::draw(painter);
    painter->save();
    painter->translate(*offset_);
    Base::draw(painter);
    painter->restore();
  }

private:
  const QPoint* offset_;
};

}  // namespace

TChartSeries::TChartSeries(TChart* chart, TSeriesKind kind, bool ascendingX) : chart_(chart), kind_(kind) {
  // Arrows need a curve: a graph would sort the points by x, and their ends, stored in the order
  // added, would no longer belong to them.
  if (kind == skArrow) ascendingX = false;
  if (ascendingX) {
    // The new plottable registers itself with the chart, which owns it from then on. Exactly one
    // of graph_ and curve_ is set, and many methods here choose their path by testing graph_.
    graph_ = new Shifted<QCPGraph>(chart->xAxis, chart->yAxis, &offset_);
    graph_->setAdaptiveSampling(true);
  } else {
    curve_ = new Shifted<QCPCurve>(chart->xAxis, chart->yAxis, &offset_);
  }
  // QCustomPlot enters a new plottable in its own legend. It is taken out because RebuildLegend
  // fills the legend with this chart's own entries.
  Plottable()->removeFromLegend();
  Plottable()->setSelectable(QCP::stNone);
  Plottable()->setAntialiased(false);
  if (kind == skBar) Marks().Visible = true;
}

TChartSeries::~TChartSeries() {
  // removePlottable also deletes the object, so no separate delete follows. The chart must still
  // be whole at this point.
  if (QCPAbstractPlottable* p = Plottable()) chart_->removePlottable(p);
}

QCPAbstractPlottable* TChartSeries::Plottable() const {
  return graph_ ? static_cast<QCPAbstractPlottable*>(graph_) : static_cast<QCPAbstractPlottable*>(curve_);
}
QCPAxis* TChartSeries::KeyAxis() const { return Plottable()->keyAxis(); }
QCPAxis* TChartSeries::ValueAxis() const { return Plottable()->valueAxis(); }

int TChartSeries::Count() const { return graph_ ? graph_->data()->size() : curve_->data()->size(); }

double TChartSeries::XValue(int i) const {
  if (i < 0 || i >= Count()) return 0;
  return graph_ ? (graph_->data()->constBegin() + i)->key : (curve_->data()->constBegin() + i)->key;
}

double TChartSeries::YValue(int i) const {
  if (i < 0 || i >= Count()) return 0;
  return graph_ ? (graph_->data()->constBegin() + i)->value : (curve_->data()->constBegin() + i)->value;
}

std::string TChartSeries::Label(int i) const {
  if (i < 0 || i >= static_cast<int>(labels_.size())) return std::string();
  return S(labels_[static_cast<size_t>(i)]);
}

// Gives the place a new x takes among a graph's sorted points. A curve appends, so there it is the
// present count.
int TChartSeries::InsertIndex(double x) const {
  if (!graph_) return Count();
  auto d = graph_->data();
  return static_cast<int>(d->findEnd(x, false) - d->constBegin());
}

int TChartSeries::AddXY(double x, double y, const std::string& label) {
  // The index has to be found before the point is added, since the search runs over the points as
  // they are now.
  int idx = InsertIndex(x);
  if (graph_) graph_->data()->add(QCPGraphData(x, y));
  else curve_->data()->add(QCPCurveData(Count(), x, y));
  // Labels are kept from the first label given onwards. The list is first brought to the old point
  // count and the new label then goes in at the point's index: with 3 points, no labels so far and
  // a label for index 1, it grows to 3 empty entries and then to 4.
  if (!label.empty() || !labels_.empty()) {
    labels_.resize(static_cast<size_t>(Count() - 1));
    labels_.insert(labels_.begin() + idx, Q(label));
  }
  if (kind_ == skArrow) {  // an arrow added as a point ends where it starts
    endX_.push_back(x);
    endY_.push_back(y);
  }
  Changed(true);
  return idx;
}

// The present count serves as x, so successive calls on an empty series give x = 0, 1, 2 and so
// on.
int TChartSeries::Add(double y, const std::string& label) { return AddXY(Count(), y, label); }

int TChartSeries::AddArrow(double x0, double y0, double x1, double y1, const std::string& label) {
  int idx = AddXY(x0, y0, label);
  if (kind_ == skArrow) {
    // AddXY has just pushed the start as a stand-by end, and arrows are appended, so the last
    // element belongs to this arrow. For any other kind the end point is ignored.
    endX_.back() = x1;
    endY_.back() = y1;
  }
  return idx;
}

double TChartSeries::EndXValue(int i) const {
  return i >= 0 && i < static_cast<int>(endX_.size()) ? endX_[static_cast<size_t>(i)] : 0;
}
double TChartSeries::EndYValue(int i) const {
  return i >= 0 && i < static_cast<int>(endY_.size()) ? endY_[static_cast<size_t>(i)] : 0;
}

void TChartSeries::SetArrowEnd(int i, double x1, double y1) {
  if (i < 0 || i >= static_cast<int>(endX_.size())) return;
  endX_[static_cast<size_t>(i)] = x1;
  endY_[static_cast<size_t>(i)] = y1;
  Changed(true);
}

// Replaces all points and drops the labels. For arrows each end is set to its own start, so the
// real ends have to be given afterwards with SetArrowEnd.
void TChartSeries::SetData(const double* x, const double* y, int n) {
  labels_.clear();
  endX_.clear();
  endY_.clear();
  if (graph_) {
    QVector<QCPGraphData> v(n);
    // The order is checked while copying, so data already ascending in x is not sorted again,
    // while any other data is sorted by the container.
    bool sorted = true;
    for (int i = 0; i < n; ++i) {
      v[i] = QCPGraphData(x[i], y[i]);
      if (i > 0 && x[i] < x[i - 1]) sorted = false;
    }
    graph_->data()->set(v, sorted);
  } else {
    QVector<QCPCurveData> v(n);
    for (int i = 0; i < n; ++i) v[i] = QCPCurveData(i, x[i], y[i]);
    curve_->data()->set(v, true);
    if (kind_ == skArrow) {
      endX_.assign(x, x + n);
      endY_.assign(y, y + n);
    }
  }
  Changed(true);
}

void TChartSeries::SetData(const std::vector<double>& x, const std::vector<double>& y) {
  // When the two lists differ in length, the surplus of the longer one is ignored.
  SetData(x.data(), y.data(), static_cast<int>(std::min(x.size(), y.size())));
}

void TChartSeries::SetY(int i, double y) {
  if (i < 0 || i >= Count()) return;
  if (graph_) (graph_->data()->begin() + i)->value = y;
  else (curve_->data()->begin() + i)->value = y;
  Changed(true);
}

// On a curve the point is changed in place. On a graph a new x may belong elsewhere in the sorted
// data, so the point is taken out and added again together with its label, and its index can
// change.
void TChartSeries::SetXY(int i, double x, double y) {
  if (i < 0 || i >= Count()) return;
  if (curve_) {
    (curve_->data()->begin() + i)->key = x;
    (curve_->data()->begin() + i)->value = y;
    Changed(true);
    return;
  }
  std::string label = Label(i);
  bool hadLabels = !labels_.empty();
  Delete(i);
  AddXY(x, y, hadLabels ? label : std::string());
}

void TChartSeries::SetLabel(int i, const std::string& label) {
  if (i < 0 || i >= Count()) return;
  // The list may be missing or shorter than the points. It is filled with empty labels first so
  // that index i exists.
  if (labels_.size() < static_cast<size_t>(Count())) labels_.resize(static_cast<size_t>(Count()));
  labels_[static_cast<size_t>(i)] = Q(label);
  Changed(false);
}

void TChartSeries::Delete(int i) {
  if (i < 0 || i >= Count()) return;
  if (graph_) {
    auto d = graph_->data();
    // The points are copied out, shortened and set again as already sorted, so one removal costs
    // time in proportion to the whole series.
    QVector<QCPGraphData> v(d->constBegin(), d->constEnd());
    v.remove(i);
    d->set(v, true);
  } else {
    auto d = curve_->data();
    QVector<QCPCurveData> v(d->constBegin(), d->constEnd());
    v.remove(i);
    // The parameters are numbered anew without a gap. AddXY uses the count as the next parameter,
    // and after a removal that number could otherwise already be taken.
    for (int k = 0; k < v.size(); ++k) v[k].t = k;
    d->set(v, true);
  }
  if (i < static_cast<int>(labels_.size())) labels_.erase(labels_.begin() + i);
  if (i < static_cast<int>(endX_.size())) {
    endX_.erase(endX_.begin() + i);
    endY_.erase(endY_.begin() + i);
  }
  Changed(true);
}

void TChartSeries::Clear() {
  if (graph_) graph_->data()->clear();
  else curve_->data()->clear();
  labels_.clear();
  endX_.clear();
  endY_.clear();
  Changed(true);
}

// The extremes are worked out on first use and kept until Changed(true) drops them. Values that
// are not finite are skipped, and the smallest positive values are kept apart for logarithmic
// axes. Without usable data the members stay infinite, which UpdateAutoRanges tests for, while the
// public getters turn that into 0.
void TChartSeries::CacheExtremes() const {
  if (extremesValid_) return;
  extremesValid_ = true;
  minX_ = minY_ = minPosX_ = minPosY_ = std::numeric_limits<double>::infinity();
  maxX_ = maxY_ = -std::numeric_limits<double>::infinity();
  auto scan = [&](double x, double y) {
    if (std::isfinite(x)) {
      minX_ = std::min(minX_, x);
      maxX_ = std::max(maxX_, x);
      if (x > 0) minPosX_ = std::min(minPosX_, x);
    }
    if (std::isfinite(y)) {
      minY_ = std::min(minY_, y);
      maxY_ = std::max(maxY_, y);
      if (y > 0) minPosY_ = std::min(minPosY_, y);
    }
  };
  if (graph_) for (const auto& d : *graph_->data()) scan(d.key, d.value);
  else for (const auto& d : *curve_->data()) scan(d.key, d.value);
  // Arrow ends count as well, so an automatic range takes in the whole arrow and not just its
  // start.
  for (size_t i = 0; i < endX_.size(); ++i) scan(endX_[i], endY_[i]);
}

double TChartSeries::MinXValue() const { CacheExtremes(); return std::isfinite(minX_) ? minX_ : 0; }
double TChartSeries::MaxXValue() const { CacheExtremes(); return std::isfinite(maxX_) ? maxX_ : 0; }
double TChartSeries::MinYValue() const { CacheExtremes(); return std::isfinite(minY_) ? minY_ : 0; }
double TChartSeries::MaxYValue() const { CacheExtremes(); return std::isfinite(maxY_) ? maxY_ : 0; }

// Gives the first and last index with x from x1 to x2, both included and in either order. For a
// graph with x values 1, 2, 3, 5 and limits 2 to 4 the result is 1 and 2. When nothing lies
// inside, last is less than first. For a curve the span runs from the first match to the last and
// may hold points outside the limits.
void TChartSeries::IndexRange(double x1, double x2, int& first, int& last) const {
  if (x2 < x1) std::swap(x1, x2);
  if (graph_) {
    auto d = graph_->data();
    first = static_cast<int>(d->findBegin(x1, false) - d->constBegin());
    last = static_cast<int>(d->findEnd(x2, false) - d->constBegin()) - 1;
    return;
  }
  first = 0;
  last = -1;
  int n = Count();
  for (int i = 0; i < n; ++i) {
    double x = XValue(i);
    if (x >= x1 && x <= x2) {
      if (last < first) first = i;
      last = i;
    }
  }
}

// Pass true when points have changed, so that the extremes are worked out again. Passing false for
// a change of looks spares that scan.
void TChartSeries::Changed(bool data) {
  if (data) extremesValid_ = false;
  chart_->Invalidate();
}

// A title changes the width of the legend entry, so the legend is built again. A colour needs no
// rebuilding because the entry reads it while drawing.
void TChartSeries::SetTitle(const std::string& t) { title_ = t; chart_->legendDirty_ = true; Changed(false); }
void TChartSeries::SetColor(TColor c) { color_ = c; Changed(false); }
void TChartSeries::SetActive(bool on) { active_ = on; Changed(false); }
void TChartSeries::SetShowInLegend(bool on) { showInLegend_ = on; chart_->legendDirty_ = true; Changed(false); }
void TChartSeries::SetVertAxis(TVertAxis a) { vertAxis_ = a; Changed(false); }
void TChartSeries::SetHorizAxis(THorizAxis a) { horizAxis_ = a; Changed(false); }
void TChartSeries::SetLineWidth(int w) { lineWidth_ = std::max(0, w); Changed(false); }
void TChartSeries::SetLineStyle(TLineStyle s) { lineStyle_ = s; Changed(false); }
void TChartSeries::SetYOrigin(double y) { yOrigin_ = y; Changed(false); }
void TChartSeries::SetBarWidth(int px) { barWidth_ = std::max(1, px); Changed(false); }
// The redraw is queued before the caller changes anything through the reference, which works
// because it runs later from the event loop. A reference kept for longer has to be asked for
// again, or a later change queues no redraw.
TSeriesMarks& TChartSeries::Marks() { chart_->Invalidate(); return marks_; }
TSeriesPointer& TChartSeries::Pointer() { chart_->Invalidate(); return pointer_; }

// Brings the stored looks into the plottable. Sync calls it for every series before the ranges are
// set, and again after the host's hook.
void TChartSeries::ApplyStyle() {
  QCPAbstractPlottable* p = Plottable();
  p->setVisible(active_);
  QCPAxis* key = horizAxis_ == aTopAxis ? chart_->xAxis2 : chart_->xAxis;
  QCPAxis* value = vertAxis_ == aRightAxis ? chart_->yAxis2 : chart_->yAxis;
  if (p->keyAxis() != key) p->setKeyAxis(key);
  if (p->valueAxis() != value) p->setValueAxis(value);
  QColor c = ToQColor(color_);
  QPen pen(c, lineWidth_, PenStyleOf(lineStyle_));
  bool pointerShown = pointer_.Visible && pointer_.Style != psNone && pointer_.Style != psNothing;
  QCPScatterStyle scatter = pointerShown ? ScatterOf(pointer_) : QCPScatterStyle(QCPScatterStyle::ssNone);
  if (graph_) {
    QCPGraph::LineStyle ls = QCPGraph::lsLine;
    if (kind_ == skPoint || lineStyle_ == lsNone) ls = QCPGraph::lsNone;
    if (kind_ == skBar) {
      ls = QCPGraph::lsImpulse;
      // A bar is a vertical line as thick as the bar is wide. The flat cap ends it exactly at the
      // value, while a square or round cap would run past it by half the width.
      pen = QPen(ToQColor(BarPenColor), barWidth_, Qt::SolidLine, Qt::FlatCap);
    }
    graph_->setLineStyle(ls);
    graph_->setScatterStyle(kind_ == skBar || kind_ == skFastLine ? QCPScatterStyle(QCPScatterStyle::ssNone) : scatter);
  } else {
    bool line = kind_ != skPoint && kind_ != skArrow && lineStyle_ != lsNone;
    curve_->setLineStyle(line ? QCPCurve::lsLine : QCPCurve::lsNone);
    curve_->setScatterStyle(kind_ == skArrow ? QCPScatterStyle(QCPScatterStyle::ssNone) : scatter);
  }
  p->setPen(pen);
}

QPointF TChartSeries::PointPos(int i) const {
  return QPointF(KeyAxis()->coordToPixel(XValue(i)), ValueAxis()->coordToPixel(YValue(i)));
}

double TChartSeries::XScreenToValue(double px) const { return KeyAxis()->pixelToCoord(px); }
double TChartSeries::YScreenToValue(double py) const { return ValueAxis()->pixelToCoord(py); }

void TChartSeries::SetPixelOffset(int dx, int dy) {
  offset_ = QPoint(dx, dy);
  chart_->Invalidate();
}

// Gives the index of the point nearest to a click, or -1 when nothing lies within reach or the
// series is hidden. For a line, a hit between two points counts for the nearer end.
int TChartSeries::Clicked(int x, int y) const {
  // A click on the drawn (shifted) line is a click on the undrawn one.
  x -= offset_.x();
  y -= offset_.y();
  int n = Count();
  if (n == 0 || !active_) return -1;
  QPointF click(x, y);
  // A hit has to be strictly nearer than 3.5 pixels, and at equal distance the earlier point
  // stays.
  double best = kClickTolerance + 0.5;
  int bestIndex = -1;
  auto consider = [&](int i, double dist) {
    if (dist < best) {
      best = dist;
      bestIndex = i;
    }
  };
  int first = 0, last = n - 1;
  if (graph_) {
    // Only points whose pixel column lies near the click can be hit; lines
    // also need the neighbours on either side.
    double a = KeyAxis()->pixelToCoord(x - kClickTolerance - std::max(pointer_.HorizSize, 1));
    double b = KeyAxis()->pixelToCoord(x + kClickTolerance + std::max(pointer_.HorizSize, 1));
    // On an inverted axis the left pixel has the greater value, so the two limits are put in order
    // first.
    IndexRange(std::min(a, b), std::max(a, b), first, last);
    // A click between points 4 and 5 with neither near gives first 5 and last 4. Widening by one
    // on each side makes it 4 to 5, so the segment joining them is tested.
    first = std::max(0, first - 1);
    last = std::min(n - 1, last + 1);
  }
  bool lines = (kind_ == skLine || kind_ == skFastLine) && lineStyle_ != lsNone;
  bool pointer = pointer_.Visible && pointer_.Style != psNone;
  for (int i = first; i <= last; ++i) {
    QPointF p = PointPos(i);
    if (kind_ == skBar) {
      double origin = ValueAxis()->coordToPixel(yOrigin_);
      double lo = std::min(origin, p.y()), hi = std::max(origin, p.y());
      double dx = std::abs(p.x() - x);
      if (dx <= kClickTolerance + barWidth_ / 2.0 && y >= lo - kClickTolerance && y <= hi + kClickTolerance) consider(i, dx);
      continue;
    }
    double d = QLineF(p, click).length();
    // The distance is held to 3 at most, so a click in the corner of a large symbol still passes
    // the limit of 3.5.
    if (pointer && std::abs(p.x() - x) <= pointer_.HorizSize + 1 && std::abs(p.y() - y) <= pointer_.VertSize + 1)
      consider(i, std::min(d, 0.0 + kClickTolerance));
    else if (d <= kClickTolerance) consider(i, d);
    if (lines && i < last) {
      QPointF q = PointPos(i + 1);
      QLineF seg(p, q);
      double len2 = seg.dx() * seg.dx() + seg.dy() * seg.dy();
      // Two points on the same pixel position have no segment between them, and the division below
      // would be by zero.
      if (len2 > 0) {
        // t is where the click falls along the segment, 0 at p and 1 at q. Clamping keeps the foot
        // on the segment, so a click beyond an end is measured to that end.
        double t = ((x - p.x()) * seg.dx() + (y - p.y()) * seg.dy()) / len2;
        t = std::clamp(t, 0.0, 1.0);
        QPointF foot(p.x() + t * seg.dx(), p.y() + t * seg.dy());
        double ds = QLineF(foot, click).length();
        // The extra 0.01 lets a point win over the segment through it when both are equally far. A
        // click 2 pixels off the line at t = 0.7 counts for point i + 1 with 2.01.
        if (ds <= kClickTolerance) consider(t < 0.5 ? i : i + 1, ds + 0.01);
      }
    }
  }
  return bestIndex;
}

// --------------------------------------------------------------- axes

TChartAxis::TChartAxis(TChart* chart, TChartAxisKind kind, QCPAxis* axis) : chart_(chart), kind_(kind), axis_(axis) {}

double TChartAxis::Minimum() const {
  // An automatic end is worked out on reading, so the caller gets the value for the present data
  // even while a redraw is still waiting.
  if (autoMin_) chart_->UpdateAutoRanges();
  return min_;
}

double TChartAxis::Maximum() const {
  if (autoMax_) chart_->UpdateAutoRanges();
  return max_;
}

void TChartAxis::SetMinMax(double minimum, double maximum) {
  min_ = minimum;
  max_ = maximum;
  autoMin_ = autoMax_ = false;
  // The range goes to the axis at once and not at the next redraw, so conversions between values
  // and pixels use it straight away.
  Apply();
  chart_->Invalidate();
}
void TChartAxis::SetMinimum(double v) { min_ = v; autoMin_ = false; Apply(); chart_->Invalidate(); }
void TChartAxis::SetMaximum(double v) { max_ = v; autoMax_ = false; Apply(); chart_->Invalidate(); }
// The limits stay as they are until the ranges are next updated, which Sync does before a drawing.
void TChartAxis::SetAutomatic(bool on) { autoMin_ = autoMax_ = on; chart_->Invalidate(); }
void TChartAxis::SetAutomaticMinimum(bool on) { autoMin_ = on; chart_->Invalidate(); }
void TChartAxis::SetAutomaticMaximum(bool on) { autoMax_ = on; chart_->Invalidate(); }
void TChartAxis::SetLogarithmic(bool on) { log_ = on; Apply(); chart_->Invalidate(); }
void TChartAxis::SetVisible(bool on) { visible_ = on; chart_->Invalidate(); }
void TChartAxis::SetInverted(bool on) { inverted_ = on; Apply(); chart_->Invalidate(); }
std::string TChartAxis::Title() const { return S(axis_->label()); }
void TChartAxis::SetTitle(const std::string& t) { axis_->setLabel(Q(t)); chart_->Invalidate(); }

// Passes the stored settings on to the QCustomPlot axis. The ticker is replaced when the scale
// changes between linear and logarithmic, and the fixed step, minor ticks and date format go to
// the linear ticker alone.
void TChartAxis::Apply() {
  axis_->setScaleType(log_ ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
  if (log_) {
    if (!axis_->ticker().dynamicCast<QCPAxisTickerLog>()) axis_->setTicker(QSharedPointer<QCPAxisTickerLog>::create());
  } else {
    QSharedPointer<SuiteTicker> t = axis_->ticker().dynamicCast<SuiteTicker>();
    if (!t) {
      t = QSharedPointer<SuiteTicker>::create();
      axis_->setTicker(t);
    }
    t->increment = increment_;
    t->minorTicks = minorTicks_;
    t->dateFormat = dateFormat_;
  }
  axis_->setRangeReversed(inverted_);
  // An empty or reversed range, or one reaching zero or below on a logarithmic scale, is not
  // passed on. The stored limits then differ from what the axis shows.
  if (max_ > min_ && (!log_ || (min_ > 0 && max_ > 0))) axis_->setRange(min_, max_);
}

// The margins are fractions of the data's span. On a linear axis with data from 0 to 100, a margin
// of 0.05 below moves an automatic minimum to -5, and negative margins count as 0.
void TChartAxis::SetAutoMargins(double below, double above) {
  marginBelow_ = std::max(below, 0.0);
  marginAbove_ = std::max(above, 0.0);
  chart_->UpdateAutoRanges();
  chart_->Invalidate();
}

void TChartAxis::SetIncrement(double step) { increment_ = step > 0 ? step : 0; Apply(); chart_->Invalidate(); }
void TChartAxis::SetMinorTickCount(int n) { minorTicks_ = std::max(n, -1); Apply(); chart_->Invalidate(); }
int TChartAxis::LabelHeight() const { return QFontMetrics(axis_->tickLabelFont()).height(); }
void TChartAxis::SetDateTimeFormat(const std::string& format) { dateFormat_ = format; Apply(); chart_->Invalidate(); }
bool TChartAxis::GridVisible() const { return axis_->grid()->visible(); }
void TChartAxis::SetGridVisible(bool on) { axis_->grid()->setVisible(on); chart_->Invalidate(); }
void TChartAxis::SetGridPen(TColor color, TLineStyle style) {
  axis_->grid()->setPen(QPen(ToQColor(color), 0, PenStyleOf(style)));
  chart_->Invalidate();
}
bool TChartAxis::MinorGridVisible() const { return axis_->grid()->subGridVisible(); }
void TChartAxis::SetMinorGridVisible(bool on) { axis_->grid()->setSubGridVisible(on); chart_->Invalidate(); }
void TChartAxis::SetMinorGridPen(TColor color, TLineStyle style) {
  axis_->grid()->setSubGridPen(QPen(ToQColor(color), 0, PenStyleOf(style)));
  chart_->Invalidate();
}

double TChartAxis::CalcPosValue(double value) const { return axis_->coordToPixel(value); }
double TChartAxis::CalcPosPoint(double pixel) const { return axis_->pixelToCoord(pixel); }

int TChartAxis::IStartPos() const {
  QRect r = chart_->axisRect()->rect();
  return Horizontal() ? r.left() : r.top();
}
int TChartAxis::IEndPos() const {
  QRect r = chart_->axisRect()->rect();
  return Horizontal() ? r.right() : r.bottom();
}

// -------------------------------------------------------------- chart

TChart::TChart(QWidget* parent, const std::string& name) : QCustomPlot(parent) {
  if (!name.empty()) setObjectName(Q(name));
  setNotAntialiasedElements(QCP::aeAll);
  setPlottingHint(QCP::phFastPolylines, true);
  axes_[axLeft] = std::make_unique<TChartAxis>(this, axLeft, yAxis);
  axes_[axBottom] = std::make_unique<TChartAxis>(this, axBottom, xAxis);
  axes_[axRight] = std::make_unique<TChartAxis>(this, axRight, yAxis2);
  axes_[axTop] = std::make_unique<TChartAxis>(this, axTop, xAxis2);
  // The layer has to exist before ChartMarksLayer is made, since that object asks for it by name.
  // It lies just above the layer of the series.
  addLayer("marks", layer("main"), QCustomPlot::limAbove);
  marksLayer_ = new ChartMarksLayer(this);
  afterDrawLayer_ = new AfterDrawLayer(this);
  legend->setVisible(false);
  legend->setBrush(QColor(255, 255, 255, 230));
  axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
  band_ = new QRubberBand(QRubberBand::Rectangle, this);
  // The signal comes within a replot, after the sizes are known, so the legend is measured against
  // the real plot area.
  connect(this, &QCustomPlot::afterLayout, this, [this] { FitLegendToPlotArea(); });
  SetColor(clWhite);
  setMouseTracking(true);
}

TChart::~TChart() {
  series_.clear();  // the plottables go before QCustomPlot tears down
}

TChartSeries* TChart::Series(int i) const {
  return i >= 0 && i < SeriesCount() ? series_[static_cast<size_t>(i)].get() : nullptr;
}

int TChart::AddSeries(TSeriesKind kind, bool ascendingX) {
  series_.push_back(std::make_unique<TChartSeries>(this, kind, ascendingX));
  legendDirty_ = true;
  Invalidate();
  // The index returned is a position in the list. Removing a series moves each later one down by
  // one.
  return SeriesCount() - 1;
}

void TChart::RemoveSeries(int i) {
  if (i < 0 || i >= SeriesCount()) return;
  series_.erase(series_.begin() + i);
  legendDirty_ = true;
  Invalidate();
}

void TChart::RemoveAllSeries() {
  series_.clear();
  legendDirty_ = true;
  Invalidate();
}

int TChart::IndexOfSeries(const TChartSeries* s) const {
  for (int i = 0; i < SeriesCount(); ++i)
    if (series_[static_cast<size_t>(i)].get() == s) return i;
  return -1;
}

bool TChart::AxisInUse(TChartAxisKind k) const {
  for (const auto& s : series_) {
    if (!s->active_) continue;
    switch (k) {
      case axLeft: if (s->vertAxis_ == aLeftAxis) return true; break;
      case axRight: if (s->vertAxis_ == aRightAxis) return true; break;
      // A horizontal setting that names neither the top nor the bottom axis counts for both.
      case axBottom: if (s->horizAxis_ != aTopAxis) return true; break;
      case axTop: if (s->horizAxis_ != aBottomAxis) return true; break;
    }
  }
  return false;
}

// Works out the automatic limits of all four axes from the active series and passes every axis on.
// A fixed end keeps its value while the other end of the same axis follows the data.
void TChart::UpdateAutoRanges() {
  for (int k = 0; k < 4; ++k) {
    TChartAxis& a = *axes_[k];
    if (!a.autoMin_ && !a.autoMax_) continue;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const auto& s : series_) {
      if (!s->active_ || s->Count() == 0) continue;
      bool uses = false;
      switch (k) {
        case axLeft: uses = s->vertAxis_ == aLeftAxis; break;
        case axRight: uses = s->vertAxis_ == aRightAxis; break;
        case axBottom: uses = s->horizAxis_ != aTopAxis; break;
        case axTop: uses = s->horizAxis_ != aBottomAxis; break;
      }
      if (!uses) continue;
      s->CacheExtremes();
      if (a.Horizontal()) {
        // A logarithmic axis cannot start at zero or below, so the smallest positive value is
        // taken: 0, 0.01 and 5 give a minimum of 0.01.
        lo = std::min(lo, a.log_ ? s->minPosX_ : s->minX_);
        hi = std::max(hi, s->maxX_);
      } else {
        lo = std::min(lo, a.log_ ? s->minPosY_ : s->minY_);
        hi = std::max(hi, s->maxY_);
        // Bars reach to their origin, so it has to lie in the range too. On a logarithmic axis it
        // counts when it is positive.
        if (s->kind_ == skBar && (!a.log_ || s->yOrigin_ > 0)) {
          lo = std::min(lo, s->yOrigin_);
          hi = std::max(hi, s->yOrigin_);
        }
      }
    }
    // Without a usable value, as with no data or no positive one on a logarithmic axis, the axis
    // keeps the limits it had.
    if (!std::isfinite(lo) || !std::isfinite(hi)) continue;
    // A single value of 7 gives 6 to 8, and 100 on a logarithmic axis gives 10 to 1000.
    if (hi <= lo) {  // one value: a range around it
      if (a.log_) { lo /= 10; hi *= 10; }
      else { lo -= 1; hi += 1; }
    }
    if (!a.log_) {
      const double span = hi - lo;
      if (a.autoMin_) lo -= span * a.marginBelow_;
      if (a.autoMax_) hi += span * a.marginAbove_;
    }
    if (a.autoMin_) a.min_ = lo;
    if (a.autoMax_) a.max_ = hi;
  }
  // An axis that no series uses follows its opposite one.
  if (!AxisInUse(axTop) && axes_[axTop]->Automatic()) {
    axes_[axTop]->min_ = axes_[axBottom]->min_;
    axes_[axTop]->max_ = axes_[axBottom]->max_;
  }
  if (!AxisInUse(axRight) && axes_[axRight]->Automatic()) {
    axes_[axRight]->min_ = axes_[axLeft]->min_;
    axes_[axRight]->max_ = axes_[axLeft]->max_;
  }
  for (auto& a : axes_) a->Apply();
}

void TChart::SetXBands(const std::vector<std::pair<double, double>>& bands, TColor color) {
  // removeItem deletes the rectangle as well, so the old pointers are dropped right after.
  for (QCPItemRect* r : bands_) removeItem(r);
  bands_.clear();
  QColor fill = ToQColor(color);
  for (const auto& b : bands) {
    auto* r = new QCPItemRect(this);
    // Under the grid and the series; X in axis units, Y the whole plot.
    r->setLayer("background");
    r->setClipToAxisRect(true);
    for (QCPItemPosition* p : {r->topLeft, r->bottomRight}) {
      p->setTypeX(QCPItemPosition::ptPlotCoords);
      p->setTypeY(QCPItemPosition::ptAxisRectRatio);
      p->setAxes(xAxis, yAxis);
    }
    r->topLeft->setCoords(b.first, 0);
    r->bottomRight->setCoords(b.second, 1);
    r->setPen(Qt::NoPen);
    r->setBrush(QBrush(fill));
    r->setSelectable(false);
    bands_.push_back(r);
  }
  Invalidate();
}

void TChart::RebuildLegend() {
  legend->clearItems();
  // Entries left out were taken from the legend's layout, so clearItems does not reach them and
  // they are deleted here.
  for (QCPAbstractLegendItem* item : legendLeftOut_) delete item;
  legendLeftOut_.clear();
  for (int i = 0; i < SeriesCount(); ++i)
    if (series_[static_cast<size_t>(i)]->showInLegend_) legend->addItem(new SeriesLegendItem(legend, this, i));
  legend->setVisible(legendVisible_ && legend->itemCount() > 0);
  legendDirty_ = false;
}

// A legend taller than the plot area ran past the chart's bottom, its last
// entries hidden (crandel's measured data on an 800 x 600 screen, tarvello's
// main window at its design size): it is laid in as many columns as the
// plot area's height asks for, and in one again when the room comes back.
// Columns wider together than the plot area ran past the chart's left edge
// (tarvello's 290 px high window with every diffractogram in the legend):
// the legend then keeps the entries that fit, in their order, and its last
// cell tells how many it leaves out; they come back when the room does.
// Run once the chart is laid out; a change is laid out at the next replot.
void TChart::FitLegendToPlotArea() {
  if (!legend->visible()) return;
  // Every entry in its order, those left out the last time included.
  std::vector<QCPAbstractLegendItem*> entries;
  for (int i = 0; i < legend->itemCount(); ++i)
    if (QCPAbstractLegendItem* item = legend->item(i); item && !dynamic_cast<MoreLegendItem*>(item))
      entries.push_back(item);
  // The entries left out are the tail of the order, so appending them to those still laid restores
  // the full order.
  entries.insert(entries.end(), legendLeftOut_.begin(), legendLeftOut_.end());
  const int n = static_cast<int>(entries.size());
  if (n == 0) return;
  int entryHeight = 0;
  for (const QCPAbstractLegendItem* e : entries) entryHeight = std::max(entryHeight, e->minimumOuterSizeHint().height());
  if (entryHeight == 0) return;
  // The legend lies inside the plot area less the inset layout's margins.
  const QMargins inset = legend->margins() + axisRect()->insetLayout()->margins();
  const int border = 2 * legend->borderPen().width();
  const QRect plot = axisRect()->rect();
  const int roomHeight = plot.height() - inset.top() - inset.bottom() - border;
  const int roomWidth = plot.width() - inset.left() - inset.right() - border;
  const int spacing = legend->rowSpacing();
  // A number r of rows needs r heights and r - 1 spacings, hence the spacing added to the room.
  // With room for 100 pixels, entries of 18 and a spacing of 3 this gives 103 / 21 = 4 rows, which
  // need 81 pixels; five would need 102. At least one row is used.
  const int rows = std::min(n, std::max(1, (roomHeight + spacing) / (entryHeight + spacing)));
  // The width of the first `shown` entries laid down columns of `rows`, with
  // a last cell of `lastWidth` pixels when some are left out.
  auto width = [&](int shown, int lastWidth) {
    // The cell with the count takes a place of its own: 7 entries shown out of 10 make 8 cells,
    // which is two columns of 4 rows.
    const int cells = shown + (shown < n ? 1 : 0);
    int total = 0;
    for (int c = 0; c * rows < cells; ++c) {
      int column = 0;
      for (int k = c * rows; k < std::min(cells, (c + 1) * rows); ++k)
        column = std::max(column, k < shown ? entries[static_cast<size_t>(k)]->minimumOuterSizeHint().width() : lastWidth);
      total += column + (c > 0 ? legend->columnSpacing() : 0);
    }
    return total;
  };
  int shown = n;
  if (width(n, 0) > roomWidth) {
    auto more = [&](int left) { return MoreLegendItem::Hint(entries[0]->font(), entries[0]->margins(), left).width(); };
    // The search starts at one less than all, as some entry has to go, and drops entries from the
    // end until the columns fit.
    shown = n - 1;
    while (shown > 1 && width(shown, more(n - shown)) > roomWidth) --shown;
  }
  const int cells = shown + (shown < n ? 1 : 0);
  const int wrap = rows >= cells ? 0 : rows;
  // Nothing is touched when the count shown and the wrapping are as before. This also ends the
  // cycle: the replot asked for below lays the chart out again and leads back here.
  if (shown == n - static_cast<int>(legendLeftOut_.size()) && wrap == legend->wrap()) return;
  // Laid again: every entry taken out, the ones shown put back in order.
  for (int i = legend->itemCount() - 1; i >= 0; --i)
    if (auto* more = dynamic_cast<MoreLegendItem*>(legend->item(i))) legend->removeItem(more);
  // take removes an entry from the layout without deleting it, so the pointers in the list stay
  // good. Those already left out have no layout and are passed over.
  for (QCPAbstractLegendItem* e : entries)
    if (e->layout()) legend->take(e);
  legend->simplify();
  legendLeftOut_.clear();
  legend->setWrap(wrap);
  // Each column is filled downwards before the next one starts, which is the arrangement the width
  // was worked out for.
  legend->setFillOrder(QCPLayoutGrid::foRowsFirst, false);
  for (int k = 0; k < n; ++k) {
    QCPAbstractLegendItem* e = entries[static_cast<size_t>(k)];
    // An entry outside the layout still belongs to its drawing layer, so it has to be hidden or it
    // would be painted at its old place.
    e->setVisible(k < shown);
    if (k < shown) legend->addItem(e);
    else legendLeftOut_.push_back(e);
  }
  if (shown < n) legend->addItem(new MoreLegendItem(legend, n - shown));
  // This runs inside a replot, so the next one is put off to the event loop. A plain replot will
  // do, because neither series nor axes have changed.
  QTimer::singleShot(0, this, [this] { replot(); });
}

void TChart::Sync() {
  // While this is set, Invalidate does nothing. Setters called by the host's hook would otherwise
  // queue a new redraw from within each redraw, without end.
  syncing_ = true;
  for (auto& s : series_) s->ApplyStyle();
  UpdateAutoRanges();
  xAxis->setVisible(axes_[axBottom]->visible_);
  yAxis->setVisible(axes_[axLeft]->visible_);
  // The top and right axes need both their own flag and an active series that uses them, while the
  // bottom and left ones go by the flag alone.
  xAxis2->setVisible(axes_[axTop]->visible_ && AxisInUse(axTop));
  yAxis2->setVisible(axes_[axRight]->visible_ && AxisInUse(axRight));
  if (legendDirty_) RebuildLegend();
  if (OnBeforeDrawSeries) {
    // The host may still change the series; their looks are applied again.
    OnBeforeDrawSeries();
    for (auto& s : series_) s->ApplyStyle();
  }
  syncing_ = false;
}

void TChart::Redraw() {
  // Clearing the flag first makes a timer that is still waiting do nothing when it fires, so a
  // direct call does not lead to a second drawing.
  redrawQueued_ = false;
  Sync();
  replot(QCustomPlot::rpImmediateRefresh);
}

// The first change starts a timer of zero length and later ones find the flag set, so a run of
// setters costs one redraw once control returns to the event loop. The timer is tied to the chart
// and does not fire after the chart is destroyed.
void TChart::Invalidate() {
  if (redrawQueued_ || syncing_) return;
  redrawQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    if (redrawQueued_) Redraw();
  });
}

void TChart::RedrawOverlay() {
  // Replots the top layer without Sync, so what OnAfterDraw paints can change, such as a cursor,
  // without drawing the series again.
  if (QCPLayer* l = layer("overlay")) l->replot();
}

void TChart::SetColor(TColor c) {
  color_ = c;
  axisRect()->setBackground(QBrush(ToQColor(c)));
  setBackground(QBrush(ToQColor(c)));
  Invalidate();
}

// A title or foot row exists in the layout only while it is shown, so a
// hidden one takes no room from the plot.
static void PlaceTextRow(QCustomPlot* plot, QCPTextElement* e, bool on, bool top) {
  QCPLayoutGrid* grid = plot->plotLayout();
  bool placed = false;
  // The layout itself is searched, so calling this twice with the same state neither adds the row
  // again nor takes it out twice.
  for (int i = 0; i < grid->elementCount(); ++i) placed = placed || grid->elementAt(i) == e;
  e->setVisible(on);
  if (on && !placed) {
    if (top) {
      grid->insertRow(0);
      grid->addElement(0, 0, e);
    } else {
      grid->addElement(grid->rowCount(), 0, e);
    }
  } else if (!on && placed) {
    // take leaves the element alive for a later showing but also leaves an empty cell, and
    // simplify removes that row.
    grid->take(e);
    grid->simplify();
  }
}

void TChart::SetTitleText(const std::string& t) {
  titleText_ = t;
  // No element is made for an empty title as long as there has been none. Once made, it is kept
  // and given the new text.
  if (!title_ && t.empty()) return Invalidate();
  if (!title_) title_ = new QCPTextElement(this, Q(t));
  title_->setText(Q(t));
  PlaceTextRow(this, title_, titleVisible_, true);
  Invalidate();
}

void TChart::SetTitleVisible(bool on) {
  titleVisible_ = on;
  if (title_) PlaceTextRow(this, title_, on, true);
  Invalidate();
}

void TChart::SetFootText(const std::string& t) {
  footText_ = t;
  if (!foot_) foot_ = new QCPTextElement(this, Q(t));
  foot_->setText(Q(t));
  PlaceTextRow(this, foot_, footVisible_, false);
  Invalidate();
}

void TChart::SetFootVisible(bool on) {
  footVisible_ = on;
  if (foot_) PlaceTextRow(this, foot_, on, false);
  Invalidate();
}

void TChart::SetLegendVisible(bool on) {
  legendVisible_ = on;
  legendDirty_ = true;
  Invalidate();
}

void TChart::SetLegendFontName(const std::string& name) {
  legendFontName_ = name;
  QFont f = legend->font();
  f.setFamily(Q(name));
  legend->setFont(f);
  for (int i = 0; i < legend->itemCount(); ++i)
    if (QCPAbstractLegendItem* item = legend->item(i)) item->setFont(f);
  // The entries left out are not in the legend, so its own font change does not reach them. Their
  // size counts when the legend is fitted again.
  for (QCPAbstractLegendItem* item : legendLeftOut_) item->setFont(f);
  legendDirty_ = true;
  Invalidate();
}

void TChart::SetLegendTextColor(TColor c) {
  legendTextColor_ = c;
  Invalidate();
}

void TChart::SetLegendSeriesColors(bool on) {
  legendSeriesColors_ = on;
  Invalidate();
}

void TChart::SetLegendCheckBoxes(bool on) {
  legendCheckBoxes_ = on;
  legendDirty_ = true;
  Invalidate();
}

// The result is a cell of the legend and not a series index, since series can be kept out of the
// legend. LegendSeries turns it into one: with series 1 of 0 to 2 kept out, row 1 stands for
// series 2.
int TChart::LegendClicked(int x, int y) const {
  if (!legend->visible()) return -1;
  // A legend laid in columns may have empty cells.
  for (int i = 0; i < legend->itemCount(); ++i)
    if (const QCPAbstractLegendItem* item = legend->item(i); item && item->outerRect().contains(x, y)) return i;
  return -1;
}

int TChart::LegendSeries(int row) const {
  if (row < 0 || row >= legend->itemCount()) return -1;
  auto* item = dynamic_cast<SeriesLegendItem*>(legend->item(row));
  return item ? item->SeriesIndex() : -1;
}

std::string TChart::LegendText(int row) const {
  if (row < 0 || row >= legend->itemCount()) return std::string();
  if (const auto* more = dynamic_cast<const MoreLegendItem*>(legend->item(row)))
    return MoreLegendItem::Text(more->More()).toStdString();
  const TChartSeries* s = Series(LegendSeries(row));
  return s ? s->Title() : std::string();
}

int TChart::LegendEntriesLeftOut() const { return static_cast<int>(legendLeftOut_.size()); }

QRect TChart::ChartRect() const { return axisRect()->rect(); }

void TChart::UndoZoomAll() {
  // Every axis returns to automatic limits, including one the host had given fixed limits before
  // the zoom.
  for (auto& a : axes_) a->SetAutomatic(true);
  Redraw();
}

void TChart::ZoomRect(const QRect& pixels) {
  for (auto& a : axes_) {
    // All four axes take the same rectangle through their own scales. The two values are put in
    // order afterwards, because an inverted axis gives them the other way round.
    double v1 = a->Horizontal() ? a->CalcPosPoint(pixels.left()) : a->CalcPosPoint(pixels.bottom());
    double v2 = a->Horizontal() ? a->CalcPosPoint(pixels.right()) : a->CalcPosPoint(pixels.top());
    a->SetMinMax(std::min(v1, v2), std::max(v1, v2));
  }
  Redraw();
  if (OnZoom) OnZoom();
}

// ------------------------------------------------------------- mouse

void TChart::mousePressEvent(QMouseEvent* e) {
  QPoint pos = e->position().toPoint();
  unsigned shift = ShiftStateOf(e->modifiers(), e->buttons());
  mouseCancelled_ = false;
  pressPos_ = lastPos_ = pos;
  drag_ = Drag::None;
  if (OnMouseDown) OnMouseDown(e->button(), shift, pos.x(), pos.y());
  if (mouseCancelled_) return;
  int row = LegendClicked(pos.x(), pos.y());
  // The cell that counts the entries left out names no entry.
  if (row >= 0 && dynamic_cast<MoreLegendItem*>(legend->item(row))) return;
  if (row >= 0) {
    int si = LegendSeries(row);
    if (legendCheckBoxes_ && e->button() == Qt::LeftButton && si >= 0) {
      Series(si)->SetActive(!Series(si)->Active());
      Redraw();
    }
    if (OnClickLegend) OnClickLegend(row, e->button(), shift, pos.x(), pos.y());
    return;
  }
  if (!ChartRect().contains(pos)) return;
  // Later series lie on top, so they are tried first, and the first one hit is the one reported.
  for (int i = SeriesCount() - 1; i >= 0; --i) {
    int idx = series_[static_cast<size_t>(i)]->Clicked(pos.x(), pos.y());
    if (idx >= 0) {
      if (OnClickSeries) OnClickSeries(i, idx, e->button(), shift, pos.x(), pos.y());
      break;
    }
  }
  if (mouseCancelled_) return;
  if (e->button() == Qt::LeftButton && AllowZoom) {
    drag_ = Drag::Zoom;
  } else if (e->button() == Qt::RightButton && AllowPanning) {
    drag_ = Drag::Pan;
    // The limits at the press are kept because each move is worked out from them and not from the
    // previous move, so no rounding adds up.
    for (int k = 0; k < 4; ++k) {
      panStart_[k][0] = axes_[k]->min_;
      panStart_[k][1] = axes_[k]->max_;
    }
  }
}

void TChart::mouseMoveEvent(QMouseEvent* e) {
  QPoint pos = e->position().toPoint();
  if (OnMouseMove) OnMouseMove(ShiftStateOf(e->modifiers(), e->buttons()), pos.x(), pos.y());
  if (mouseCancelled_) {
    drag_ = Drag::None;
    band_->hide();
  }
  if (drag_ == Drag::Zoom) {
    band_->setGeometry(QRect(pressPos_, pos).normalized());
    band_->show();
  } else if (drag_ == Drag::Pan && pos != pressPos_) {
    for (int k = 0; k < 4; ++k) {
      TChartAxis& a = *axes_[k];
      if (!a.Horizontal() && !AllowVerticalPanning) continue;
      // The axis is put back to its limits at the press, so that both pixels are converted on the
      // same scale.
      a.axis_->setRange(panStart_[k][0], panStart_[k][1]);
      double v0 = a.Horizontal() ? a.CalcPosPoint(pressPos_.x()) : a.CalcPosPoint(pressPos_.y());
      double v1 = a.Horizontal() ? a.CalcPosPoint(pos.x()) : a.CalcPosPoint(pos.y());
      // On a logarithmic axis the shift is a factor and on a linear one a difference. From 1 to
      // 100, dragging the value 10 to where 20 was gives 0.5 to 50. From 0 to 100 on a linear
      // axis, dragging 40 to where 50 was gives -10 to 90.
      if (a.log_ && v0 > 0 && v1 > 0) a.SetMinMax(panStart_[k][0] * v0 / v1, panStart_[k][1] * v0 / v1);
      else if (!a.log_) a.SetMinMax(panStart_[k][0] + (v0 - v1), panStart_[k][1] + (v0 - v1));
    }
    Redraw();
  }
  lastPos_ = pos;
}

void TChart::mouseReleaseEvent(QMouseEvent* e) {
  QPoint pos = e->position().toPoint();
  unsigned shift = ShiftStateOf(e->modifiers(), e->buttons());
  // The drag is noted and cleared before the hook runs, so OnMouseUp already sees the chart at
  // rest, and a cancel made inside it does not stop this zoom.
  Drag drag = mouseCancelled_ ? Drag::None : drag_;
  drag_ = Drag::None;
  band_->hide();
  if (OnMouseUp) OnMouseUp(e->button(), shift, pos.x(), pos.y());
  int dx = pos.x() - pressPos_.x(), dy = pos.y() - pressPos_.y();
  if (drag == Drag::Zoom) {
    // Dragging right and down by at least the minimum both ways zooms in. Dragging left or up,
    // with either distance large enough, returns to the full view, and anything smaller counts as
    // a plain click.
    if (dx >= ZoomMinimumPixels && dy >= ZoomMinimumPixels) {
      ZoomRect(QRect(pressPos_, pos));
    } else if ((dx < 0 || dy < 0) && (std::abs(dx) >= ZoomMinimumPixels || std::abs(dy) >= ZoomMinimumPixels)) {
      UndoZoomAll();
      if (OnUndoZoom) OnUndoZoom();
    }
  } else if (drag == Drag::Pan && (dx != 0 || dy != 0)) {
    if (OnScroll) OnScroll();
  }
}

void TChart::mouseDoubleClickEvent(QMouseEvent* e) {
  QPoint pos = e->position().toPoint();
  if (OnDblClick) OnDblClick(pos.x(), pos.y());
}

void TChart::wheelEvent(QWheelEvent* e) {
  bool handled = false;
  QPoint pos = e->position().toPoint();
  if (OnMouseWheel) OnMouseWheel(e->angleDelta().y(), ShiftStateOf(e->modifiers()), pos.x(), pos.y(), handled);
  if (handled) e->accept();
  else e->ignore();
}

void TChart::resizeEvent(QResizeEvent* e) {
  QCustomPlot::resizeEvent(e);
  if (OnResize) OnResize();
}

// ------------------------------------------------------------- output

QImage TChart::Screenshot(int width, int height) {
  // Changes still waiting for the queued redraw are brought in first, or the picture would show
  // the earlier state.
  Sync();
  return toPixmap(width, height).toImage();
}

namespace {
bool WriteWhole(const std::string& fileName, const QByteArray& bytes) {
  std::string why;
  return morvelan::WriteWholeChecked(fileName, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                                     why);
}
}  // namespace

bool TChart::SaveToPng(const std::string& fileName, int width, int height) {
  QImage img = Screenshot(width, height);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  // The picture is encoded in memory first, so a failed encoding returns before the file is
  // touched.
  if (!img.save(&buf, "PNG")) return false;
  return WriteWhole(fileName, bytes);
}

QByteArray TChart::SvgBytes(int width, int height) {
  Sync();
  // A size of zero or less stands for the widget's own size, separately for width and height.
  int w = width > 0 ? width : this->width();
  int h = height > 0 ? height : this->height();
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  QSvgGenerator gen;
  gen.setOutputDevice(&buf);
  gen.setSize(QSize(w, h));
  gen.setViewBox(QRect(0, 0, w, h));
  gen.setTitle(Q(titleText_));
  QCPPainter painter;
  painter.begin(&gen);
  toPainter(&painter, w, h);
  // The generator completes the document when the painter ends, so this has to come before the
  // bytes are returned.
  painter.end();
  return bytes;
}

bool TChart::SaveToSvg(const std::string& fileName, int width, int height) {
  return WriteWhole(fileName, SvgBytes(width, height));
}

bool TChart::PrintToPdf(const std::string& fileName, bool landscape) {
  Sync();
  // Painted in memory, checked and written whole: a failure leaves the file
  // as it was and touches no other file of the user's.
  int w = width(), h = height();
  // The sides are swapped when the widget's shape does not match the wanted one: 800 x 600 printed
  // upright is laid out as 600 x 800. A square counts as landscape.
  if (landscape != (w >= h)) std::swap(w, h);
  return WritePdfWhole(fileName, [&](const QString& file) { return savePdf(file, w, h); }).empty();
}

// Blends between the page's size in screen pixels at resolution 0 and the window's size at -100;
// values beyond are cut to these ends. A page of 8 x 10 inches at 96 dpi is 768 x 960, so with a
// window of 1000 x 600 and resolution -50 the layout is 884 x 780. The larger the layout, the
// smaller texts and lines come out on paper.
QSizeF TChart::PrintLayoutSize(QSizeF pageInches, QSize window, double screenDpi, int resolution) {
  double f = std::clamp(-resolution, 0, 100) / 100.0;
  QSizeF page(pageInches.width() * screenDpi, pageInches.height() * screenDpi);
  QSizeF win(std::max(1, window.width()), std::max(1, window.height()));
  return QSizeF(std::max(1.0, page.width() + (win.width() - page.width()) * f),
                std::max(1.0, page.height() + (win.height() - page.height()) * f));
}

bool TChart::Print(QPrinter& printer, int resolution) {
  Sync();
  // Fonts are sized in points: on a device of the printer's own resolution
  // they would come out that many times larger than the layout made for the
  // screen. The drawing is vector output, so the screen's resolution loses
  // nothing.
  printer.setResolution(std::max(1, logicalDpiX()));
  QCPPainter painter;
  if (!painter.begin(&printer)) return false;
  QRectF page = printer.pageRect(QPrinter::DevicePixel);
  QSizeF inches(page.width() / std::max(1, printer.resolution()), page.height() / std::max(1, printer.resolution()));
  QSizeF layout = PrintLayoutSize(inches, size(), std::max(1, logicalDpiX()), resolution);
  int w = std::max(1, int(std::lround(layout.width())));
  int h = std::max(1, int(std::lround(layout.height())));
  // The smaller of the two ratios is used for both directions, so the drawing fits the page and
  // keeps its proportions.
  double scale = std::min(page.width() / w, page.height() / h);
  painter.setMode(QCPPainter::pmVectorized);
  painter.setMode(QCPPainter::pmNoCaching);
  painter.scale(scale, scale);
  toPainter(&painter, w, h);
  return painter.end();
}

void TChart::CopyToClipboard() {
  // The clipboard takes ownership of this object, so it is not deleted here. It offers the chart
  // as PNG, as SVG and as a plain image, and the program pasting it takes the form it knows.
  auto* mime = new QMimeData;
  QImage img = Screenshot();
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  mime->setData("image/png", png);
  mime->setData("image/svg+xml", SvgBytes());
  mime->setImageData(img);
  QApplication::clipboard()->setMimeData(mime);
}

}  // namespace ui
