// The sample and measured-data windows (measured_window.h).
#include "suite/crandel/windows/measured_window.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/reading_loop.h"
#include "suite/crandel/measurement/program.h"
#include "suite/crandel/control/options_dlg.h"
#include "suite/crandel/measurement/run.h"
#include "suite/crandel/windows/measured_points.h"
#include "suite/ui/qchartu.h"
#include "suite/ui/qt_text.h"

namespace crandel {

namespace {

// The client area of the measured-data window: its children are placed by
// LayoutMeasuredWindow whenever it changes size.
class MeasuredClient : public QWidget {
 public:
  explicit MeasuredClient(QWidget* parent) : QWidget(parent) {}
  // Empty until the form's constructor has built all the children; calling an empty std::function
  // throws, hence the test in resizeEvent.
  std::function<void()> OnResize;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (OnResize) OnResize();
  }
};

// The low byte is red and the high byte blue: 0xFF0000 becomes QColor(0, 0, 255), pure blue.
QColor qcolor(uint32_t bbggrr) { return QColor(bbggrr & 0xFF, (bbggrr >> 8) & 0xFF, (bbggrr >> 16) & 0xFF); }

}  // namespace

TFormSamp::TFormSamp(QWidget* parent) : ui::TForm(parent, "FormSamp") {
  SetCaption(" Sample");
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setFrameStyle(QFrame::NoFrame);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont font("Consolas");
  font.setStyleHint(QFont::Monospace);
  font.setPointSize(13);
  Memo1->setFont(font);
  Layout()->addWidget(Memo1);
  Layout()->setContentsMargins(0, 0, 0, 0);
  StopReadingOnEscape(this);
}

// Charts 1 (against temperature) and 2 (against field) are the ones the user sees; 3 and 4 stay
// hidden and hold the same points without the range filter, so that the first two can be rebuilt
// from them. The children are created first, then titled, then laid out, because ApplyTitles and
// LayoutMeasuredWindow use the grid, the groups and all four charts.
TFormKresd::TFormKresd(QWidget* parent) : ui::TForm(parent, "FormKresd") {
  SetCaption(" Measured data");
  resize(700, 520);
  Layout()->setContentsMargins(0, 0, 0, 0);
  auto* client = new MeasuredClient(this);
  client->setObjectName("Client");
  Client = client;
  Layout()->addWidget(Client, 1);

  Grid1 = new ui::TStringGrid(Client, "StringGrid1");
  Grid1->SetColCount(10);
  Grid1->SetRowCount(2);
  Grid1->SetFixedRows(1);
  Grid1->SetDefaultRowHeight(16);
  Grid1->SetColWidth(0, 32);
  for (int c = 1; c < 10; ++c) Grid1->SetColWidth(c, 50);
  Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  connect(Grid1, &QTableView::clicked, this, [this](const QModelIndex&) { TableClicked(); });

  GroupRange = new QGroupBox(" Range T(K) ", Client);
  GroupRange->setObjectName("GroupBox1");
  // The two spin boxes side by side above "Both" and "reset": stacked, the
  // four wanted more than the table's height and were squashed.
  auto* range = new QGridLayout(GroupRange);
  range->setContentsMargins(4, 2, 4, 2);
  range->setSpacing(1);
  const int lower = static_cast<int>(std::lround(Settings.Measurement_temperature_Minimum));
  const int upper = static_cast<int>(std::lround(Settings.Measurement_temperature_Maximum));
  auto spin = [&](const char* name, int value, int column) {
    auto* s = new ui::TSpinEdit(GroupRange, name);
    s->SetMinValue(lower);
    s->SetMaxValue(upper);
    s->SetIncrement(5);
    // The value is set before textChanged is connected below, so filling the boxes does not switch
    // the range filter on.
    s->SetValue(value);
    range->addWidget(s, 0, column);
    return s;
  };
  SpinFrom = spin("SpinEdit1", lower, 0);
  SpinTo = spin("SpinEdit2", upper, 1);
  // From and To start equal to the boxes, since range_changed works out how far a box moved from
  // the stored value.
  MeasuredTRange = {lower, upper, false};
  CheckBoth = new QCheckBox("Both", GroupRange);
  CheckBoth->setObjectName("CheckBox1");
  range->addWidget(CheckBoth, 1, 0);
  ButtonReset = new QPushButton("reset", GroupRange);
  ButtonReset->setObjectName("Button1");
  range->addWidget(ButtonReset, 1, 1);
  connect(SpinFrom->Edit(), &QLineEdit::textChanged, this, [this] { range_changed(true); });
  connect(SpinTo->Edit(), &QLineEdit::textChanged, this, [this] { range_changed(false); });
  // Reset switches the filter off but leaves the numbers in both boxes; the next edit of either
  // box switches it on again.
  connect(ButtonReset, &QPushButton::clicked, this, [this] {
    MeasuredTRange.On = false;
    RefilterMeasuredCharts();
  });

  RadioGroup1 = new QGroupBox(" G ", Client);
  RadioGroup1->setObjectName("RadioGroup1");
  auto* radio = new QVBoxLayout(RadioGroup1);
  radio->setContentsMargins(4, 2, 4, 2);
  RadioT = new QRadioButton("T", RadioGroup1);
  RadioM = new QRadioButton("M", RadioGroup1);
  radio->addWidget(RadioT);
  radio->addWidget(RadioM);
  RadioT->setChecked(true);

  for (int k = 1; k <= 4; ++k) {
    auto* chart = new ui::TChart(Client, morvelan::FormatText("Chart%d", k));
    charts_[static_cast<size_t>(k)] = chart;
    setup_chart(chart);
  }
  Chart(2)->hide();
  Chart(3)->hide();
  Chart(4)->hide();
  // T and M exclude each other, so the signal of T alone covers both directions. T was checked
  // before this connection existed, which is why chart 2 is hidden explicitly above.
  connect(RadioT, &QRadioButton::toggled, this, [this](bool t) {
    Chart(1)->setVisible(t);
    Chart(2)->setVisible(!t);
  });

  // Every quantity starts from default axis limits; quantities 0 and 5 scale themselves, the
  // others begin with a fixed axis until ShowMeasuredQuantity stores what the user has set.
  for (size_t q = 0; q < QuantityAxisState.size(); ++q) {
    AxisState& a = QuantityAxisState[q];
    a = AxisState{};
    a.Automatic = q == 0 || q == 5;
  }
  ApplyTitles();
  LayoutMeasuredWindow();
  // Connected last: an earlier resize would run the layout on children not yet created.
  client->OnResize = [this] { LayoutMeasuredWindow(); };
  StopReadingOnEscape(this);
}

// Gives all four charts the same series in the same order, so a series number means the same on a
// shown chart and on its hidden copy. HighlightPoint and RefilterMeasuredCharts depend on that.
void TFormKresd::setup_chart(ui::TChart* chart) {
  for (int s = 0; s < Measured_Series; ++s) {
    const int k = chart->AddSeries(s == Ms_ThcRaw ? ui::skLine : ui::skPoint, false);
    ui::TChartSeries* series = chart->Series(k);
    ui::TSeriesPointer& p = series->Pointer();
    p.Visible = s != Ms_ThcRaw;
    p.HorizSize = p.VertSize = 3;
    p.Style = s == Ms_ThcWF ? ui::psCross : s == Ms_Zvyrazni ? ui::psRectangle : ui::psCircle;
    if (s == Ms_Zvyrazni) {
      series->SetColor(ui::clBlack);
      p.PenColor = p.BrushColor = ui::clBlack;
      p.HorizSize = p.VertSize = 5;
    } else {
      series->SetColor(PointColors[0]);
      p.PenColor = PointColors[0];
      p.BrushColor = chart->Color();  // hollow
    }
    // The legend lists the quantities up to Ms_Ea; the highlight and the two additional Thc series
    // stay out of it.
    series->SetShowInLegend(s <= Ms_Ea);
    series->SetActive(s == Ms_Seb || s == Ms_Zvyrazni);
  }
  chart->SetLegendCheckBoxes(true);
  // The six entries in two columns of three: in one they are taller than
  // the chart of the window's place on a 1280 x 1024 screen, in columns of
  // four than the chart left below the table and the range controls on an
  // 800 x 600 screen.
  chart->legend->setFillOrder(QCPLayoutGrid::foRowsFirst);
  chart->legend->setWrap(3);
  // Each point in its own colour, drawn over the series' markers.
  chart->OnAfterDraw = [this, chart](QPainter& painter) {
    const int k = static_cast<int>(std::find(charts_.begin(), charts_.end(), chart) - charts_.begin());
    for (int s = 0; s < Measured_Series; ++s) {
      const ui::TChartSeries* series = chart->Series(s);
      if (s == Ms_Zvyrazni || s == Ms_ThcRaw || !series->Active()) continue;
      const std::vector<int>& colors = colors_[static_cast<size_t>(k)][static_cast<size_t>(s)];
      // Bounded by both lengths, so a point without a stored colour keeps its plain marker. Colour
      // numbers start at 1: number 16 reads entry 15.
      for (int i = 0; i < series->Count() && i < static_cast<int>(colors.size()); ++i) {
        painter.setPen(QPen(qcolor(PointColors[static_cast<size_t>(colors[static_cast<size_t>(i)] - 1)]), 1));
        painter.setBrush(Qt::NoBrush);
        const QPointF at = series->PointPos(i);
        if (s == Ms_ThcWF) {
          painter.drawLine(at + QPointF(-3, 0), at + QPointF(3, 0));
          painter.drawLine(at + QPointF(0, -3), at + QPointF(0, 3));
        } else {
          painter.drawEllipse(at, 3, 3);
        }
      }
    }
  };
  // The quantity is changed first, because TableClicked then redraws the highlight from the series
  // of the quantity in force.
  chart->OnClickLegend = [this, chart](int row, Qt::MouseButton, unsigned, int, int) {
    const int s = chart->LegendSeries(row);
    if (s >= 0 && s <= Ms_Ea) ChooseQuantity(s);
    TableClicked();
  };
  chart->OnClickSeries = [this, chart](int series, int index, Qt::MouseButton button, unsigned, int, int) {
    if (button == Qt::LeftButton) ClickChartPoint(chart, series, index);
    else TableClicked();
  };
  // A press left of the plot area, level with it, asks for the limits of the value axis; one
  // straight below it asks for those of the bottom axis. The corners and the plot itself are left
  // alone.
  chart->OnMouseDown = [chart](Qt::MouseButton, unsigned, int x, int y) {
    const QRect r = chart->ChartRect();
    ui::TChartAxis* axis = nullptr;
    if (x < r.left() && y >= r.top() && y <= r.bottom()) axis = &chart->LeftAxis();
    else if (y > r.bottom() && x >= r.left() && x <= r.right()) axis = &chart->BottomAxis();
    if (!axis) return;
    chart->CancelMouse();
    ui::AskAxisMinMax(*axis);
  };
  chart->OnDblClick = [this, chart](int x, int y) {
    // The popup works on ui::ActiveChart, so that is set first, and to a visible chart: a hidden
    // copy is replaced by the chart it belongs to.
    ui::ActiveChart = chart == Chart(1) || chart == Chart(3) ? Chart(1) : Chart(2);
    ui::ChartPopup(x, y);
  };
  chart->OnBeforeDrawSeries = [this, chart] { sync_axes(chart); };
}

// Carries the value axis of the chart being drawn over to the other shown chart, so that switching
// between T and M keeps the scale. The hidden copies are ignored.
void TFormKresd::sync_axes(ui::TChart* chart) {
  if (chart != Chart(1) && chart != Chart(2)) return;
  ui::AxisNiceIncrement(chart);
  // The flag flips at each call, so the axis is copied at every second one.
  sync_toggle_ = !sync_toggle_;
  if (!sync_toggle_) return;
  ui::TChart* other = chart == Chart(1) ? Chart(2) : Chart(1);
  ui::TChartAxis& from = chart->LeftAxis();
  ui::TChartAxis& to = other->LeftAxis();
  // Limits are copied for a fixed axis; an automatic one passes on just its automatic state, and
  // the other chart finds limits for its own points.
  if (!from.Automatic()) ui::SetAxisMinMax(to, from.Minimum(), from.Maximum());
  to.SetAutomatic(from.Automatic());
  if (!from.Automatic()) to.SetAutomaticMaximum(from.AutomaticMaximum());
  // Toggled only when the two differ, as a toggle on equal axes would drive them apart. The other
  // chart's bottom axis is switched along with its value axis.
  if (to.Logarithmic() != from.Logarithmic()) {
    ui::ToggleLogAxis(to);
    ui::ToggleLogAxis(other->BottomAxis());
  }
}

ui::TChart* TFormKresd::visible_chart() const { return RadioT->isChecked() ? Chart(1) : Chart(2); }

// To be called after a change of QuantityTitles or MeasuredQuantity: the chart headings are put
// together here, for example "Resistivity [mOhm cm] vs. Temp.(K)".
void TFormKresd::ApplyTitles() {
  for (int k = 1; k <= 4; ++k)
    for (int s = 0; s < Measured_Series; ++s) Chart(k)->Series(s)->SetTitle(QuantityTitles.Series[static_cast<size_t>(s)]);
  for (int c = 0; c < 10; ++c) Grid1->SetCell(c, 0, QuantityTitles.Table[static_cast<size_t>(c)]);
  const std::string& q = QuantityTitles.Quantity[static_cast<size_t>(MeasuredQuantity)];
  Chart(1)->SetTitleText(morvelan::FormatText("%s %s", q, "vs. Temp.(K)"));
  Chart(2)->SetTitleText(morvelan::FormatText("%s %s", q, "vs. Field(T)"));
}

int TFormKresd::PointColorOf(const ui::TChart* chart, int series, int i) const {
  const int k = static_cast<int>(std::find(charts_.begin(), charts_.end(), chart) - charts_.begin());
  // An unknown chart makes std::find return the end, hence a slot past 4. Returning 0 is
  // unambiguous, since real colour numbers run from 1 to 60.
  if (k < 1 || k > 4 || series < 0 || series >= Measured_Series) return 0;
  const std::vector<int>& c = colors_[static_cast<size_t>(k)][static_cast<size_t>(series)];
  return i >= 0 && i < static_cast<int>(c.size()) ? c[static_cast<size_t>(i)] : 0;
}

// A point and its colour are appended together, and clear_series empties both together. Adding to
// a quantity series directly would shift the colours against the points; the highlight series may
// do so because the painter skips it.
void TFormKresd::add_point(ui::TChart* chart, int series, double x, double value, int color, const std::string& label) {
  const int k = static_cast<int>(std::find(charts_.begin(), charts_.end(), chart) - charts_.begin());
  chart->Series(series)->AddXY(x, value, label);
  colors_[static_cast<size_t>(k)][static_cast<size_t>(series)].push_back(color);
}

void TFormKresd::clear_series(ui::TChart* chart, int series) {
  const int k = static_cast<int>(std::find(charts_.begin(), charts_.end(), chart) - charts_.begin());
  chart->Series(series)->Clear();
  colors_[static_cast<size_t>(k)][static_cast<size_t>(series)].clear();
}

void TFormKresd::AddMeasuredPoint(int n) {
  // While this is set RefilterMeasuredCharts returns at once, so the charts are not rebuilt from a
  // half-added point.
  adding_ = true;
  const MeasuredPointView p = MeasuredPointOf(n);
  // AddPointToCharts takes the number, colour and field from these members, so they must be set
  // before the loop.
  point_ = n;
  color_ = p.Color;
  field_ = p.Field;
  for (const MeasuredChartPoint& c : p.Charts) AddPointToCharts(c.Series, c.Value, c.Kelvin);
  // Row 0 holds the titles: a point numbered 0 gets no row.
  if (n >= 1) {
    // The row count includes the title row: point 12 needs 13 rows.
    if (n >= Grid1->RowCount()) Grid1->SetRowCount(n + 1);
    for (int c = 0; c < 10; ++c) Grid1->SetCell(c, n, p.Cells[static_cast<size_t>(c)]);
    Grid1->SetRow(n);
  }
  // Series indexes start at 0 and point numbers at 1, so point 12 is looked up at index 11.
  if (Program_State.MeasurementOn) HighlightPoint(n - 1);
  SetCaption(morvelan::FormatText(" Measured %d of %d", Run.CurrentPoint, ProgramModel.PointCount()));
  adding_ = false;
}

void TFormKresd::AddPointToCharts(int series, double value, double kelvin) {
  // An activation energy arrives as -5 and goes to series 5; a number beyond the last series is
  // dropped.
  const int s = std::abs(series);
  if (s >= Measured_Series) return;
  const TRange& w = MeasuredTRange;
  // The range, both ends included, limits the shown charts; the copies below take the point
  // regardless, so it can reappear when the range is widened or reset. A point without a positive
  // number is kept off the field charts.
  if (!w.On || (w.From <= kelvin && kelvin <= w.To)) {
    add_point(Chart(1), s, kelvin, value, color_, " ");
    if (point_ > 0) add_point(Chart(2), s, field_, value, color_, " ");
  }
  add_point(Chart(3), s, kelvin, value, color_, " ");
  if (point_ > 0) add_point(Chart(4), s, field_, value, color_, " ");
}

void TFormKresd::HighlightPoint(int i) {
  for (auto [shown, copy] : {std::pair{Chart(1), Chart(3)}, std::pair{Chart(2), Chart(4)}}) {
    shown->Series(Ms_Zvyrazni)->Clear();
    // Read from the unfiltered copy, so i counts all points and stays valid whatever range is set.
    // A negative or too large i just removes the old highlight.
    const ui::TChartSeries* from = copy->Series(MeasuredQuantity);
    if (i >= 0 && from->Count() > i) shown->Series(Ms_Zvyrazni)->AddXY(from->XValue(i), from->YValue(i));
  }
}

void TFormKresd::ChooseQuantity(int q) {
  if (q < 0 || q > Ms_Ea) return;
  // The legend's boxes act as radio buttons: the chosen quantity alone.
  ui::TChart* chart = visible_chart();
  // Sets the boxes of the visible chart alone; ShowMeasuredQuantity reads them back and brings the
  // other chart into line.
  for (int s = 0; s <= Ms_Ea; ++s) chart->Series(s)->SetActive(s == q);
  ShowMeasuredQuantity();
}

void TFormKresd::ShowMeasuredQuantity() {
  ui::TChart* shown = visible_chart();
  {
    ui::TChartAxis& a = shown->LeftAxis();
    // The axis is stored under the old quantity, so this has to come before MeasuredQuantity
    // changes. Coming back to that quantity later restores its limits and scale.
    QuantityAxisState[static_cast<size_t>(MeasuredQuantity)] = {a.Minimum(), a.Maximum(), a.Logarithmic(), a.Automatic(),
                                                                a.AutomaticMaximum()};
  }
  const int previous = MeasuredQuantity;
  // With several series active the highest number wins; with none the quantity stays as it was.
  for (int s = 0; s <= Ms_Ea; ++s)
    if (shown->Series(s)->Active()) MeasuredQuantity = s;
  const AxisState& st = QuantityAxisState[static_cast<size_t>(MeasuredQuantity)];
  for (ui::TChart* chart : {Chart(1), Chart(2)}) {
    ui::TChartAxis& a = chart->LeftAxis();
    // The limits are set on a linear axis, and the logarithmic scale comes back afterwards if the
    // stored minimum allows it.
    a.SetLogarithmic(false);
    // Off before on: when the quantity has not changed both lines meet the same series, which must
    // end up active.
    chart->Series(previous)->SetActive(false);
    chart->Series(MeasuredQuantity)->SetActive(true);
    ui::SetAxisMinMax(a, st.Minimum, st.Maximum);
    a.SetAutomatic(st.Automatic);
    if (!st.Automatic) a.SetAutomaticMaximum(st.AutomaticMaximum);
    if (st.Logarithmic && a.Minimum() >= 0) ui::ToggleLogAxis(a);
    chart->Series(Ms_ThcRaw)->SetActive(MeasuredQuantity == Ms_Thc);
    chart->Series(Ms_ThcWF)->SetActive(false);
  }
  ApplyTitles();
}

// Rebuilds the shown charts from their hidden copies under the range in force. The highlight
// series is left as it is.
void TFormKresd::RefilterMeasuredCharts() {
  if (adding_) return;
  for (auto [shown, copy] : {std::pair{Chart(1), Chart(3)}, std::pair{Chart(2), Chart(4)}}) {
    const int k = static_cast<int>(std::find(charts_.begin(), charts_.end(), copy) - charts_.begin());
    for (int q = 0; q < copy->SeriesCount() && q < Measured_Series; ++q) {
      if (q == Ms_Zvyrazni) continue;
      clear_series(shown, q);
      const ui::TChartSeries* from = copy->Series(q);
      for (int r = 0; r < from->Count(); ++r) {
        double tabs = 0;
        // The temperature tested is the text in column 2 of table row r + 1. An unreadable cell
        // counts as 0 K, which a range starting above 0 leaves out.
        if (!morvelan::StrToRealOk(Grid1->Cell(2, r + 1), tabs)) tabs = 0;
        if (MeasuredTRange.On && !(MeasuredTRange.From <= tabs && tabs <= MeasuredTRange.To)) continue;
        // The label keeps the index r from the copy. If points 0 to 4 are filtered out, the first
        // one shown has index 0 but label "5", from which ClickChartPoint finds table row 6.
        add_point(shown, q, from->XValue(r), from->YValue(r),
                  colors_[static_cast<size_t>(k)][static_cast<size_t>(q)][static_cast<size_t>(r)], std::to_string(r));
      }
    }
  }
}

void TFormKresd::range_changed(bool from) {
  TRange& w = MeasuredTRange;
  ui::TSpinEdit* box = from ? SpinFrom : SpinTo;
  ui::TSpinEdit* other = from ? SpinTo : SpinFrom;
  const int value = ui::SpinEditValue(box, from ? box->MinValue() : box->MaxValue());
  int& mine = from ? w.From : w.To;
  int& theirs = from ? w.To : w.From;
  // Any edit of a box turns the filter on, whether or not the value changed.
  w.On = true;
  const int delta = value - mine;
  mine = value;
  if (following_) return;  // moved by the other box: the window is rebuilt there
  if (delta != 0 && CheckBoth->isChecked()) {
    following_ = true;
    // With "Both" checked the window moves as a whole: From going from 100 to 105 with To at 200
    // sets the other box to 205. That re-enters range_changed, which stores 205 and returns at the
    // following_ test, so the charts are rebuilt once, below.
    other->SetValue(theirs + delta);
    following_ = false;
  }
  RefilterMeasuredCharts();
}

void TFormKresd::ClickChartPoint(ui::TChart* chart, int series, int index) {
  const ui::TChartSeries* s = chart->Series(series);
  int row = 0;
  // A label that is no number, such as the blank one of a freshly added point, falls back on the
  // index within the series.
  if (!morvelan::StrToIntOk(morvelan::DelBlanks(s->Label(index)), row)) row = index;
  Grid1->SetRow(row + 1);
  TableClicked();
}

// Table row 6 highlights index 5; the title row gives -1, which clears the highlight.
void TFormKresd::TableClicked() { HighlightPoint(Grid1->Row() - 1); }

void TFormKresd::LayoutMeasuredWindow() {
  const int w = Client->width(), h = Client->height();
  // The table gives up rows (down to two) to a short window's chart, whose
  // legend of every measured quantity needs about 190 px: in the 223 px the
  // start arrangement leaves, the legend's last rows were cut.
  const double row = Grid1->DefaultRowHeight() + Grid1->GridLineWidth();
  // The range and radio groups beside it, as high as the table, keep
  // their controls at their least heights.
  const int groups_h = std::max(GroupRange->minimumSizeHint().height(), RadioGroup1->minimumSizeHint().height());
  // Taking a row of 17 px, a height of 240 leaves 50 px for the table, and 400 reaches the upper
  // limit of 5.3 rows, 90 px. The groups' least height can raise either figure.
  const int table_h =
      std::max(groups_h, static_cast<int>(std::lround(std::clamp((h - 190) / row, 2.3, 5.3) * row)));
  const int range_w = std::max(GroupRange->sizeHint().width(), 70);
  const int radio_w = std::max(RadioGroup1->sizeHint().width(), 40);
  Grid1->setGeometry(0, 0, std::max(0, w - range_w - radio_w), table_h);
  GroupRange->setGeometry(Grid1->width(), 0, range_w, table_h);
  RadioGroup1->setGeometry(Grid1->width() + range_w, 0, radio_w, table_h);
  // All four charts share one rectangle below the table, so showing or hiding them needs no new
  // layout.
  for (int k = 1; k <= 4; ++k) Chart(k)->setGeometry(0, table_h + 2, w, std::max(0, h - table_h - 3));
}

// Empties the copies too, otherwise the next change of range would bring the old points back. The
// table keeps its title row and one blank row; range, quantity and axis settings stay.
void TFormKresd::ClearMeasuredData() {
  for (int k = 1; k <= 4; ++k)
    for (int s = 0; s < Measured_Series; ++s) clear_series(Chart(k), s);
  Grid1->SetRowCount(2);
  for (int c = 0; c < 10; ++c) Grid1->SetCell(c, 1, "");
  SetCaption(" Measured data ");
}

// Here rows counts the title row, and cells[k] belongs to table row first + k: with first = 3 the
// third entry fills row 5. Rows outside the table are skipped, as is row 0, so the titles survive.
// The three texts go to columns 0, 1 and 9, the rest being blanked.
void TFormKresd::PrepareResultRows(int first, int rows, const std::vector<std::array<std::string, 3>>& cells) {
  Grid1->SetRowCount(std::max(rows, 2));
  for (size_t k = 0; k < cells.size(); ++k) {
    const int row = first + static_cast<int>(k);
    if (row < 1 || row >= Grid1->RowCount()) continue;
    for (int c = 0; c < 10; ++c) Grid1->SetCell(c, row, "");
    Grid1->SetCell(0, row, cells[k][0]);
    Grid1->SetCell(1, row, cells[k][1]);
    Grid1->SetCell(9, row, cells[k][2]);
  }
  if (first >= 1 && first < Grid1->RowCount()) Grid1->SetRow(first);
}

// Uses the temperature chart with series 0 for the diode and 1 to 4 for the inputs.
void TFormKresd::AddCalibrationPoint(double kelvin, double diodeVolt, const std::array<double, 4>& inputs) {
  const int color = PointColorNumber(kelvin, Program_State.CellType);
  add_point(Chart(1), 0, kelvin, diodeVolt, color, " ");
  for (int i = 0; i < 4; ++i) add_point(Chart(1), i + 1, kelvin, inputs[static_cast<size_t>(i)], color, " ");
  // Counted after the point was added, so the first point lands in row 1, below the titles.
  const int row = Chart(1)->Series(0)->Count();
  if (Grid1->RowCount() < row + 1) Grid1->SetRowCount(row + 1);
  Grid1->SetCell(0, row, morvelan::FormatText("%d", row));
  Grid1->SetCell(1, row, morvelan::FormatText("%3.2f", kelvin));
  Grid1->SetCell(4, row, morvelan::FormatText("%5.3f", diodeVolt));
  for (int i = 0; i < 4; ++i) Grid1->SetCell(5 + i, row, morvelan::FormatText("%5.3f", inputs[static_cast<size_t>(i)]));
}

}  // namespace crandel
