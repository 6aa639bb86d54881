// The chart of the desktop programs, over QCustomPlot: series of the kinds
// line, fast line, point, bar (stick) and arrow; four axes with automatic or
// manual limits and logarithmic scales switched at run time; marks (texts at
// points, with background, frame and callout arrows); a zoom rectangle drawn
// with the left button (down-right zooms, up-left undoes) and panning with
// the right button, each raising its event; mouse positions in axis units
// and the index of a clicked point; a legend with optional check boxes;
// printing to PDF, export to PNG and SVG, the clipboard as PNG and SVG.
//
// Series data live only in QCustomPlot's containers (16 bytes a point), so
// 100 series of 80001 points take about 130 MB; lines are drawn with
// QCustomPlot's adaptive sampling, which keeps redraws interactive.
// Changes through setters schedule one redraw on the event loop; Redraw()
// draws at once (tests, exports).
#pragma once
#include <qcustomplot.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "suite/ui/colors.h"

class QPrinter;

namespace ui {

class TChart;
class ChartMarksLayer;

enum TChartAxisKind { axLeft = 0, axBottom = 1, axRight = 2, axTop = 3 };
enum TSeriesKind { skLine, skFastLine, skPoint, skBar, skArrow };
enum THorizAxis { aBottomAxis, aTopAxis, aBothHorizAxis };
enum TVertAxis { aLeftAxis, aRightAxis };

// Pointer (symbol) styles in the order of PointStyleNames; psNone hides them.
enum TPointerStyle {
  psNone, psCircle, psTriangle, psDownTriangle, psDiamond, psRectangle, psCross, psDiagCross,
  psLeftTriangle, psRightTriangle, psStar, psSmallDot, psNothing
};
// Line styles in the order of LineStyleNames.
enum TLineStyle { lsNone, lsSolid, lsDash, lsDot, lsDashDot, lsDashDotDot };

struct TSeriesMarks {
  bool Visible = false;
  TColor FontColor = clBlack;
  std::string FontName;   // empty: the chart's font
  int FontSize = 8;
  bool Transparent = true;
  TColor BackColor = clWhite;
  bool FrameVisible = false;
  TColor FrameColor = clBlack;
  bool ArrowVisible = false;
  TColor ArrowColor = clBlack;
  TLineStyle ArrowStyle = lsSolid;
  int ArrowLength = 8;    // pixels from the point to the mark
  bool FontBold = false;
  // Marks that would overlap one already drawn (the highest points are
  // drawn first) go one row higher, or are left out when that row is
  // taken too: no mark covers another.
  bool AvoidOverlap = false;
};

struct TSeriesPointer {
  bool Visible = false;
  TPointerStyle Style = psRectangle;
  int HorizSize = 4, VertSize = 4;
  TColor PenColor = clBlack;
  TColor BrushColor = clWhite;
  bool InflateMargins = true;
};

class TChartSeries {
public:
  TChartSeries(TChart* chart, TSeriesKind kind, bool ascendingX);
  ~TChartSeries();
  TChartSeries(const TChartSeries&) = delete;
  TChartSeries& operator=(const TChartSeries&) = delete;

  TSeriesKind Kind() const { return kind_; }
  TChart* Chart() const { return chart_; }
  // X values kept in ascending order (else in the order added).
  bool AscendingX() const { return graph_ != nullptr; }

  // ---- data (indices count from 0 in the order of the X values)
  int Count() const;
  double XValue(int i) const;
  double YValue(int i) const;
  std::string Label(int i) const;
  // Adds a point (at its place in ascending X); returns its index.
  int AddXY(double x, double y, const std::string& label = std::string());
  int Add(double y, const std::string& label = std::string());  // x = the count
  // Replaces every point (sorted when X is ascending and they are not).
  void SetData(const std::vector<double>& x, const std::vector<double>& y);
  void SetData(const double* x, const double* y, int n);
  void SetXY(int i, double x, double y);
  void SetY(int i, double y);
  void SetLabel(int i, const std::string& label);
  void Delete(int i);
  void Clear();
  // Extremes of the X and Y values (0 when empty).
  double MinXValue() const;
  double MaxXValue() const;
  double MinYValue() const;
  double MaxYValue() const;
  // The first..last indices whose X lies in [x1, x2] (first > last when none).
  void IndexRange(double x1, double x2, int& first, int& last) const;

  // Arrow series: an arrow from (x0, y0) to (x1, y1).
  int AddArrow(double x0, double y0, double x1, double y1, const std::string& label = std::string());
  double EndXValue(int i) const;
  double EndYValue(int i) const;
  // Moves the end of arrow i (its start moves with SetXY).
  void SetArrowEnd(int i, double x1, double y1);

  // ---- appearance (setters schedule a redraw)
  std::string Title() const { return title_; }
  void SetTitle(const std::string& t);
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  bool Active() const { return active_; }
  void SetActive(bool on);
  int Tag = 0;
  bool ShowInLegend() const { return showInLegend_; }
  void SetShowInLegend(bool on);
  TVertAxis VertAxis() const { return vertAxis_; }
  void SetVertAxis(TVertAxis a);
  THorizAxis HorizAxis() const { return horizAxis_; }
  void SetHorizAxis(THorizAxis a);
  int LineWidth() const { return lineWidth_; }
  void SetLineWidth(int w);
  TLineStyle LineStyle() const { return lineStyle_; }
  void SetLineStyle(TLineStyle s);
  double YOrigin() const { return yOrigin_; }  // bars start here
  void SetYOrigin(double y);
  int BarWidth() const { return barWidth_; }
  void SetBarWidth(int px);
  // Arrow series: size of the arrow heads in pixels (0 or 1: plain lines).
  int ArrowHeadSize = 8;
  TColor BarPenColor = clBlack;  // bar outline (the stick) colour
  TColor BarBrushColor = clBlack;
  Qt::CursorShape Cursor = Qt::ArrowCursor;
  // Non-const access schedules a redraw.
  TSeriesMarks& Marks();
  const TSeriesMarks& Marks() const { return marks_; }
  TSeriesPointer& Pointer();
  const TSeriesPointer& Pointer() const { return pointer_; }

  // Index of the point (or stick, or line segment's nearer end) at the pixel
  // position of the chart widget, -1 when none lies within 3 pixels.
  int Clicked(int x, int y) const;
  // Pixel position of a point, and axis values of pixels through the
  // series' own axes.
  QPointF PointPos(int i) const;
  // A shift of the drawn series in pixels (a pseudo-3D stack of curves):
  // axes, axis values and PointPos keep the undrawn positions, a click on
  // the drawn line still finds its point.
  void SetPixelOffset(int dx, int dy);
  QPoint PixelOffset() const { return offset_; }
  void ClearPixelOffset() { SetPixelOffset(0, 0); }
  double XScreenToValue(double px) const;
  double YScreenToValue(double py) const;

  // The boxes (chart pixels) and texts of the marks the last drawing showed,
  // in drawing order: what a user sees of the labels.
  struct DrawnMark {
    QRectF Box;
    QString Text;
  };
  const std::vector<DrawnMark>& DrawnMarks() const { return drawnMarks_; }

  QCPAbstractPlottable* Plottable() const;
  QCPAxis* KeyAxis() const;
  QCPAxis* ValueAxis() const;

private:
  friend class TChart;
  friend class ChartMarksLayer;
  void ApplyStyle();
  void Changed(bool data);
  void CacheExtremes() const;
  int InsertIndex(double x) const;

  TChart* chart_;
  TSeriesKind kind_;
  QCPGraph* graph_ = nullptr;  // ascending X
  QCPCurve* curve_ = nullptr;  // X in the order added
  QPoint offset_;              // drawing shift in pixels
  std::vector<QString> labels_;  // empty while no point has a label
  mutable std::vector<DrawnMark> drawnMarks_;
  std::vector<double> endX_, endY_;  // arrow ends
  std::string title_;
  TColor color_ = clRed;
  bool active_ = true, showInLegend_ = true;
  TVertAxis vertAxis_ = aLeftAxis;
  THorizAxis horizAxis_ = aBottomAxis;
  int lineWidth_ = 1;
  TLineStyle lineStyle_ = lsSolid;
  double yOrigin_ = 0;
  int barWidth_ = 1;
  TSeriesMarks marks_;
  TSeriesPointer pointer_;
  mutable bool extremesValid_ = false;
  mutable double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
  mutable double minPosY_ = 0, minPosX_ = 0;  // smallest positive values (logarithmic axes)
};

class TChartAxis {
public:
  TChartAxis(TChart* chart, TChartAxisKind kind, QCPAxis* axis);
  TChartAxisKind Kind() const { return kind_; }
  bool Horizontal() const { return kind_ == axBottom || kind_ == axTop; }
  QCPAxis* Axis() const { return axis_; }

  // The limits now in force; automatic ends follow the data at once.
  double Minimum() const;
  double Maximum() const;
  // Manual limits: Automatic, AutomaticMinimum and AutomaticMaximum off.
  void SetMinMax(double minimum, double maximum);
  void SetMinimum(double v);
  void SetMaximum(double v);
  bool Automatic() const { return autoMin_ && autoMax_; }
  void SetAutomatic(bool on);
  bool AutomaticMinimum() const { return autoMin_; }
  bool AutomaticMaximum() const { return autoMax_; }
  void SetAutomaticMinimum(bool on);
  void SetAutomaticMaximum(bool on);
  bool Logarithmic() const { return log_; }
  void SetLogarithmic(bool on);
  bool Visible() const { return visible_; }
  void SetVisible(bool on);
  bool Inverted() const { return inverted_; }
  void SetInverted(bool on);
  std::string Title() const;
  void SetTitle(const std::string& t);
  // Room left by the automatic limits beyond the data, as fractions of the
  // data's span below and above (linear axes; 0 at start): headroom above
  // the highest peak.
  void SetAutoMargins(double below, double above);
  // Distance of the labelled ticks; 0 chooses them (linear axes only).
  double Increment() const { return increment_; }
  void SetIncrement(double step);
  // Minor ticks between two labelled ticks; -1 lets the chart choose
  // (linear axes only).
  int MinorTickCount() const { return minorTicks_; }
  void SetMinorTickCount(int n);
  // The height in pixels of one line of tick labels in the axis's font.
  int LabelHeight() const;
  // Values are dates (days since 30.12.1899) labelled with the suite's
  // date-time format, e.g. "hh:nn:ss" or "d.m.yyyy h:nn"; empty: numbers.
  std::string DateTimeFormat() const { return dateFormat_; }
  void SetDateTimeFormat(const std::string& format);
  // Grid lines at the ticks and between them.
  bool GridVisible() const;
  void SetGridVisible(bool on);
  void SetGridPen(TColor color, TLineStyle style);
  bool MinorGridVisible() const;
  void SetMinorGridVisible(bool on);
  void SetMinorGridPen(TColor color, TLineStyle style);
  // Pixel of a value and value of a pixel (widget coordinates).
  double CalcPosValue(double value) const;
  double CalcPosPoint(double pixel) const;
  // The pixel span of the axis: first and last pixel.
  int IStartPos() const;
  int IEndPos() const;

private:
  friend class TChart;
  void Apply();
  TChart* chart_;
  TChartAxisKind kind_;
  QCPAxis* axis_;
  double min_ = 0, max_ = 1;
  bool autoMin_ = true, autoMax_ = true;
  bool log_ = false, visible_ = true, inverted_ = false;
  double increment_ = 0;
  int minorTicks_ = -1;
  double marginBelow_ = 0, marginAbove_ = 0;
  std::string dateFormat_;
};

class TChart : public QCustomPlot {
  Q_OBJECT
public:
  explicit TChart(QWidget* parent = nullptr, const std::string& name = std::string());
  ~TChart() override;

  // ---- series
  int SeriesCount() const { return static_cast<int>(series_.size()); }
  TChartSeries* Series(int i) const;
  // Adds a series (X ascending unless told otherwise); returns its index.
  int AddSeries(TSeriesKind kind, bool ascendingX = true);
  void RemoveSeries(int i);
  void RemoveAllSeries();
  int IndexOfSeries(const TChartSeries* s) const;

  // ---- axes
  TChartAxis& Axis(TChartAxisKind k) { return *axes_[k]; }
  const TChartAxis& Axis(TChartAxisKind k) const { return *axes_[k]; }
  TChartAxis& LeftAxis() { return Axis(axLeft); }
  TChartAxis& BottomAxis() { return Axis(axBottom); }
  TChartAxis& RightAxis() { return Axis(axRight); }
  TChartAxis& TopAxis() { return Axis(axTop); }
  // True when some active series is drawn against the axis.
  bool AxisInUse(TChartAxisKind k) const;
  // Every axis automatic (the chart's own undo of a zoom).
  void UndoZoomAll();
  // Sets all four axes to the pixel rectangle and raises OnZoom.
  void ZoomRect(const QRect& pixels);

  // ---- look
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  std::string TitleText() const { return titleText_; }
  void SetTitleText(const std::string& t);
  bool TitleVisible() const { return titleVisible_; }
  void SetTitleVisible(bool on);
  // One line below the plot (printing and pictures carry it); hidden until
  // set visible.
  std::string FootText() const { return footText_; }
  void SetFootText(const std::string& t);
  bool FootVisible() const { return footVisible_; }
  void SetFootVisible(bool on);
  bool LegendVisible() const { return legendVisible_; }
  void SetLegendVisible(bool on);
  bool LegendCheckBoxes() const { return legendCheckBoxes_; }
  void SetLegendCheckBoxes(bool on);
  // The legend's font family and its text colour; with series colours on
  // every text takes its series' colour instead (a switched-off series is
  // always grey).
  std::string LegendFontName() const { return legendFontName_; }
  void SetLegendFontName(const std::string& name);
  TColor LegendTextColor() const { return legendTextColor_; }
  void SetLegendTextColor(TColor c);
  bool LegendSeriesColors() const { return legendSeriesColors_; }
  void SetLegendSeriesColors(bool on);
  // The legend row (from 0) at a widget position, -1 outside the legend.
  int LegendClicked(int x, int y) const;
  // The series shown in a legend row, or -1.
  int LegendSeries(int row) const;
  // The text of a legend row: its series' title, or in the last cell of a
  // legend with no room for every entry the count it leaves out.
  std::string LegendText(int row) const;
  // The entries a legend with no room for all of them leaves out.
  int LegendEntriesLeftOut() const;
  bool AllowZoom = true;
  bool AllowPanning = true;
  // Off: the right-button drag moves the horizontal axes only.
  bool AllowVerticalPanning = true;
  int ZoomMinimumPixels = 16;

  // Ranges of the bottom axis shaded over the plot's whole height, under
  // the series (excluded regions of a pattern); an empty list removes them.
  void SetXBands(const std::vector<std::pair<double, double>>& bands, TColor color);
  int XBandCount() const { return static_cast<int>(bands_.size()); }

  // The plot rectangle (inside the axes), widget coordinates.
  QRect ChartRect() const;

  // ---- drawing
  void Redraw();       // applies every change and draws now
  void Invalidate();   // one redraw on the event loop
  // Redraws only what OnAfterDraw paints (a cross hair following the mouse).
  void RedrawOverlay();
  // Stops the mouse action under way (a popup opened from the mouse).
  void CancelMouse() { mouseCancelled_ = true; }
  QImage Screenshot(int width = 0, int height = 0);

  // ---- output (false when the file could not be written)
  bool SaveToPng(const std::string& fileName, int width = 0, int height = 0);
  bool SaveToSvg(const std::string& fileName, int width = 0, int height = 0);
  bool PrintToPdf(const std::string& fileName, bool landscape = true);
  // resolution: 0 lays the chart out on the whole page at its true font and
  // line sizes; -100 lays it out at the window's size and enlarges that to
  // the page (fonts and lines grow with it); values between mix the two.
  // False when the printer could not be opened (nothing printed).
  bool Print(QPrinter& printer, int resolution = -100);
  // Size (in the chart's pixels) the chart is laid out at for printing on a
  // page of pageInches, from the window size and the screen's dots per inch.
  static QSizeF PrintLayoutSize(QSizeF pageInches, QSize window, double screenDpi, int resolution);
  void CopyToClipboard();
  QByteArray SvgBytes(int width = 0, int height = 0);

  // ---- events
  std::function<void()> OnZoom;
  std::function<void()> OnUndoZoom;
  std::function<void()> OnScroll;
  std::function<void()> OnBeforeDrawSeries;
  // Draws over everything else after each redraw (cross hair, markers);
  // the painter is clipped to the plot rectangle.
  std::function<void(QPainter& painter)> OnAfterDraw;
  std::function<void(Qt::MouseButton button, unsigned shift, int x, int y)> OnMouseDown;
  std::function<void(Qt::MouseButton button, unsigned shift, int x, int y)> OnMouseUp;
  std::function<void(unsigned shift, int x, int y)> OnMouseMove;
  std::function<void(int series, int valueIndex, Qt::MouseButton button, unsigned shift, int x, int y)> OnClickSeries;
  std::function<void(int row, Qt::MouseButton button, unsigned shift, int x, int y)> OnClickLegend;
  std::function<void(int x, int y)> OnDblClick;
  std::function<void()> OnResize;
  std::function<void(int delta, unsigned shift, int x, int y, bool& handled)> OnMouseWheel;

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  friend class TChartSeries;
  friend class TChartAxis;
  friend class ChartMarksLayer;
  void Sync();
  void UpdateAutoRanges();
  void RebuildLegend();
  void FitLegendToPlotArea();

  std::vector<std::unique_ptr<TChartSeries>> series_;
  std::vector<QCPItemRect*> bands_;
  std::unique_ptr<TChartAxis> axes_[4];
  ChartMarksLayer* marksLayer_ = nullptr;
  QCPLayerable* afterDrawLayer_ = nullptr;
  QRubberBand* band_ = nullptr;
  TColor color_ = clWhite;
  std::string titleText_;
  QCPTextElement* title_ = nullptr;
  bool titleVisible_ = true;
  std::string footText_;
  QCPTextElement* foot_ = nullptr;
  bool footVisible_ = false;
  bool legendVisible_ = true, legendCheckBoxes_ = false, legendDirty_ = true;
  std::vector<QCPAbstractLegendItem*> legendLeftOut_;  // entries taken out of a legend with no room for them
  std::string legendFontName_;
  TColor legendTextColor_ = clBlack;
  bool legendSeriesColors_ = false;
  bool redrawQueued_ = false;
  bool syncing_ = false;  // changes made while syncing queue no further redraw
  // mouse state
  enum class Drag { None, Zoom, Pan } drag_ = Drag::None;
  QPoint pressPos_, lastPos_;
  bool mouseCancelled_ = false;
  double panStart_[4][2] = {};
};

}  // namespace ui
