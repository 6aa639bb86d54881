// The Ewald construction window.
#include "suite/selvane/ewald_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/form_helpers.h"
#include "suite/selvane/structure_factors.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/vzd_record.h"
#include "suite/ui/qchartu.h"

namespace morvelan::selvane {

namespace {

// A line series whose points keep the order they are added in.
int AddCurveSeries(ui::TChart* chart, ui::TColor colour) {
  // The circles need the points in drawing order: x runs back and forth along them, and sorting by
  // x would turn the curve into a zigzag. The index is returned, not the series, as the callers
  // look it up in the chart again.
  const int i = chart->AddSeries(ui::skLine, false);
  ui::SeriesColor(chart, i, colour);
  chart->Series(i)->SetShowInLegend(false);
  return i;
}

// Spots keep the order they are added in, so that a rotated spot stays at
// the index of its reference spot.
int AddSpotSeries(ui::TChart* chart, ui::TColor colour, int size) {
  const int i = chart->AddSeries(ui::skPoint, false);
  ui::TChartSeries* s = chart->Series(i);
  ui::SeriesColor(chart, i, colour);
  s->SetShowInLegend(false);
  ui::SeriesPointerStyle(chart, i, ui::psCircle);
  ui::SetPointerSize(chart, i, size);
  s->Pointer().BrushColor = s->Pointer().PenColor = colour;
  ui::TSeriesMarks& m = s->Marks();
  m.Visible = true;
  m.FontColor = colour;
  m.Transparent = true;
  return i;
}

}  // namespace

// The widgets come first, then the series, whose indices are kept for the drawing methods, and
// last the handlers of the spin edits. No spots are drawn here; EwaldProved fills the charts.
TEwaldDlg::TEwaldDlg(QWidget* parent) : ui::TForm(parent, "EwaldDlg") {
  SetCaption("Ewald construction");
  Chart1 = new ui::TChart(this, "Chart1");
  Chart1->setMinimumSize(656, 656);
  Chart1->SetLegendVisible(false);
  Chart1->SetTitleVisible(false);
  Chart2 = new ui::TChart(this, "Chart2");
  Chart2->setMinimumSize(656, 190);
  Chart2->SetLegendVisible(false);
  Chart2->SetTitleVisible(false);
  // One step is a fifth of a degree, so 1800 is a full turn. The range reaches one step below zero
  // and up to the full turn so that seUhelxChange can wrap at both ends.
  seUhelx = NewSpinEdit(this, "seUhelx", -1, 1800, 0);  // the design's maximum 360 is raised to 1800
  seRecipSize = NewSpinEdit(this, "seRecipSize", 1, 10, EwaldSpotSize);
  seOsy = NewSpinEdit(this, "seOsy", -10000, 10000, 20);
  Label1 = new QLabel(this);
  Label2 = new QLabel(this);
  Label3 = new QLabel(this);
  Label4 = new QLabel(this);
  Label5 = new QLabel(this);
  QFont bold = Label5->font();
  bold.setBold(true);
  Label5->setFont(bold);
  auto* label7 = new QLabel(QString::fromStdString(FormatText("Rotation(degx%d)", 5)), this);
  Memo1 = new ui::TMemo(this, "Memo1");
  auto* controls = new QGridLayout();
  controls->addWidget(label7, 0, 0);
  controls->addWidget(seUhelx, 0, 1);
  controls->addWidget(new QLabel("Rotation(deg)", this), 1, 0);
  controls->addWidget(Label4, 1, 1);
  controls->addWidget(Label5, 2, 0, 1, 2);
  controls->addWidget(Label1, 3, 0);
  controls->addWidget(Label2, 3, 1);
  controls->addWidget(Label3, 4, 0, 1, 2);
  controls->addWidget(new QLabel("hkl spot size: ", this), 5, 0);
  controls->addWidget(seRecipSize, 5, 1);
  controls->addWidget(seOsy, 6, 1);
  controls->addWidget(Memo1, 7, 0, 1, 2);
  btnAxes = new QPushButton("Axes", this);
  btnClear2 = new QPushButton("Clear", this);
  Button1 = new QPushButton("Volume", this);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setDefault(true);
  controls->addWidget(btnAxes, 8, 0);
  controls->addWidget(btnClear2, 8, 1);
  controls->addWidget(Button1, 9, 0);
  controls->addWidget(OKBtn, 9, 1);
  connect(btnAxes, &QPushButton::clicked, this, [this] { EwaldFitAxes(); });
  connect(btnClear2, &QPushButton::clicked, this, [this] { EwaldClearList(); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { hide(); });
  // The callback is optional; the redraw follows it in either case, so that spots and circles
  // match the cell it may have changed.
  connect(Button1, &QPushButton::clicked, this, [this] {
    if (ChangeVolume) ChangeVolume();
    EwaldProved();
  });
  auto* body = new QHBoxLayout();
  auto* charts = new QVBoxLayout();
  charts->addWidget(Chart1, 1);
  charts->addWidget(Chart2);
  body->addLayout(charts, 1);
  body->addLayout(controls);
  Layout()->addLayout(body);

  // The hidden series holds the spots as they lie at rotation 0. EwaldRotatePlane reads from it
  // and writes only to the visible series.
  SeriesRefSpots = AddSpotSeries(Chart1, 0x808080, EwaldSpotSize);
  Chart1->Series(SeriesRefSpots)->SetActive(false);
  SeriesSpots = AddSpotSeries(Chart1, ui::clBlack, EwaldSpotSize);
  SeriesCircle = AddCurveSeries(Chart1, ui::clBlue);
  SeriesLimit = AddCurveSeries(Chart1, 0x008000);
  SeriesBeams = ui::AddArrowSeries(Chart1, ui::clRed);
  SeriesCentre = AddCurveSeries(Chart1, ui::clBlack);
  ui::SeriesLineStyle(Chart1, SeriesCentre, 0);
  ui::TSeriesPointer& p = Chart1->Series(SeriesCentre)->Pointer();
  p.Visible = true;
  p.Style = ui::psDiamond;
  p.HorizSize = p.VertSize = 6;
  ui::SetPointerHollow(Chart1, SeriesCentre, true);
  for (ui::TChartAxisKind k : {ui::axBottom, ui::axLeft}) Chart1->Axis(k).SetVisible(false);
  // Matches the starting value of seOsy, so the chart and the edit agree from the beginning.
  EwaldAxesRange(20);
  SeriesBase2 = AddCurveSeries(Chart2, ui::clBlack);
  Chart2->Series(SeriesBase2)->AddXY(0, 0);
  Chart2->Series(SeriesBase2)->AddXY(180, 0);
  SeriesBars = ui::AddBarSeries(Chart2, ui::clRed);
  // The bars use the top axis and the base line the bottom one, so both axes must keep the same
  // range of 0 to 180, or the bars would no longer stand at the angles of the base line.
  Chart2->Series(SeriesBars)->SetHorizAxis(ui::aTopAxis);
  Chart2->Series(SeriesBars)->SetShowInLegend(false);
  Chart2->BottomAxis().SetMinMax(0, 180);
  Chart2->TopAxis().SetMinMax(0, 180);
  Chart2->LeftAxis().SetMinMax(0, 1.2);
  Chart1->OnDblClick = [this](int x, int y) {
    ui::ActiveChart = Chart1;
    ui::ChartPopup(x, y);
  };
  Chart2->OnDblClick = [this](int x, int y) {
    ui::ActiveChart = Chart2;
    ui::ChartPopup(x, y);
  };
  // Connected after the series exist, since these handlers write to them.
  connect(seUhelx, &ui::TSpinEdit::editingFinished, this, [this] { seUhelxChange(); });
  connect(seRecipSize, &ui::TSpinEdit::editingFinished, this, [this] { seRecipSizeChange(); });
  connect(seOsy, &ui::TSpinEdit::editingFinished, this, [this] { EwaldAxesRange(ui::SpinEditValue(seOsy, 20)); });
}

// A focused spin edit finishes editing while the children are destroyed:
// its handlers must not reach this half-destroyed window.
TEwaldDlg::~TEwaldDlg() {
  for (ui::TSpinEdit* s : {seUhelx, seRecipSize, seOsy}) s->disconnect(this);
}

// Radius of the Ewald circle in reciprocal units; the wavelength must not be zero. For 1.54 it is
// about 0.649.
double TEwaldDlg::Radius() const { return 1 / HklLambda(); }

// The spots must be loaded before the rotation is applied, and the list must be cleared before it,
// because the final call already collects the reflections met at angle 0. That call is made
// directly, so the drawing is refreshed even when the edit already stood at 0.
void TEwaldDlg::EwaldProved() {
  show();
  EwaldSpots();
  EwaldCircle();
  EwaldLimitCircle();
  EwaldBeam(0, 0);
  EwaldClearList();
  seUhelx->SetValue(0);
  seUhelxChange();
}

void TEwaldDlg::EwaldSpots() {
  const tvzd& v = vzdp[0];
  ui::TChartSeries *ref = Chart1->Series(SeriesRefSpots), *shown = Chart1->Series(SeriesSpots);
  // Point 0 of both series is the origin of the reciprocal lattice. It stays put in any rotation,
  // which is why the later loops over the spots begin at 1.
  for (ui::TChartSeries* s : {ref, shown}) {
    s->Clear();
    s->AddXY(0, 0, "000");
  }
  // Any text other than the two tested, leading blank included, selects the plane l = 0.
  const int plane = Plane == " h=0" ? 0 : Plane == " k=0" ? 1 : 2;
  const auto& grid = HklState.Grid;
  for (size_t r = 1; r < grid.size(); ++r) {
    const std::vector<std::string>& row = grid[r];
    // The indices are read from columns 1 to 3 and the intensity from column 6, so a row needs at
    // least seven cells. Row 0 is left out by the loop.
    if (row.size() < 7) continue;
    double intensity = 0;
    int hkl[3] = {};
    // Written as a negated comparison so that a value that is not a number is dropped along with
    // zero and negative intensities.
    if (!StrToRealOk(row[6], intensity) || !(intensity > 0)) continue;
    if (!StrToIntOk(DelBlanks(row[1]), hkl[0]) || !StrToIntOk(DelBlanks(row[2]), hkl[1]) ||
        !StrToIntOk(DelBlanks(row[3]), hkl[2]))
      continue;
    if (hkl[plane] != 0) continue;
    auto add = [&](int h, int k, int l) {
      const Vec3 g = MatVec3(v.FracMatrix, {double(h), double(k), double(l)});
      // The two components other than that of the chosen plane become the axes, in cyclic order: 1
      // and 2 for h = 0, 2 and 0 for k = 0, 0 and 1 for l = 0.
      const double x = plane == 0 ? g[1] : plane == 1 ? g[2] : g[0];
      const double y = plane == 0 ? g[2] : plane == 1 ? g[0] : g[1];
      const std::string text = FormatText("%d%d%d", h, k, l);
      // Both series get the same point in the same order, so that one index names the same
      // reflection in each.
      ref->AddXY(x, y, text);
      shown->AddXY(x, y, text);
    };
    add(hkl[0], hkl[1], hkl[2]);
    // Adds the spot with the opposite l, so 012 also gives 01-2. For l = 0 this would only put the
    // same spot down twice.
    if (plane != 2 && hkl[2] != 0) add(hkl[0], hkl[1], -hkl[2]);
  }
}

// The angle is absolute, in degrees from the reference position. Starting from the reference spots
// each time keeps rounding errors from building up over many steps.
void TEwaldDlg::EwaldRotatePlane(double angle) {
  ui::TChartSeries *ref = Chart1->Series(SeriesRefSpots), *shown = Chart1->Series(SeriesSpots);
  for (int i = 1; i < ref->Count(); ++i) {
    double r = 0, theta = 0, phi = 0;
    CartesianToSpherical(r, theta, phi, 0, ref->YValue(i), ref->XValue(i));
    const double a = (phi + angle) * M_PI / 180;
    shown->SetXY(i, r * std::cos(a), r * std::sin(a));
  }
}

// The circle is centred at (-r, 0), so that it passes through the origin: t = 0 gives (0, 0). The
// point at t = 360 closes the curve.
void TEwaldDlg::EwaldCircle() {
  const double r = Radius();
  ui::TChartSeries* c = Chart1->Series(SeriesCircle);
  c->Clear();
  for (int t = 0; t <= 360; ++t) c->AddXY(r * std::cos(t * M_PI / 180) - r, r * std::sin(t * M_PI / 180));
  ui::TChartSeries* centre = Chart1->Series(SeriesCentre);
  centre->Clear();
  centre->AddXY(-r, 0);
  Label5->setText(QString::fromStdString(FormatText("lambda = %6.5f", HklLambda())));
}

// A circle of twice the radius around the origin. No point of the Ewald circle lies farther from
// the origin than its diameter, so a spot outside this limit cannot be brought onto it by any
// rotation.
void TEwaldDlg::EwaldLimitCircle() {
  const double r = 2 * Radius();
  ui::TChartSeries* c = Chart1->Series(SeriesLimit);
  c->Clear();
  for (int t = 0; t <= 360; ++t) c->AddXY(r * std::cos(t * M_PI / 180), r * std::sin(t * M_PI / 180));
}

// The incident beam runs from the far side of the circle to its centre, the second arrow from the
// centre to the spot. With (0, 0) the second arrow is the undeflected beam.
void TEwaldDlg::EwaldBeam(double x, double y) {
  const double r = Radius();
  ui::TChartSeries* b = Chart1->Series(SeriesBeams);
  b->Clear();
  b->AddArrow(-2 * r, 0, -r, 0);
  b->AddArrow(-r, 0, x, y);
}

// Tests each rotated spot against the circle. The angle at the centre between the undeflected beam
// and the line to the spot is 2 theta: with r = 1 and a spot at (-1, 1), d is 1 and phi is 90.
// Only spots above the beam axis count.
void TEwaldDlg::EwaldFindMet() {
  const double r = Radius(), tol = Tolerance();
  EwaldBeam(0, 0);
  const ui::TChartSeries* shown = Chart1->Series(SeriesSpots);
  for (int i = 1; i < shown->Count(); ++i) {
    const double x = shown->XValue(i), y = shown->YValue(i);
    const double d = std::hypot(x + r, y);
    const double phi = std::atan2(y, x + r) * 180 / M_PI;
    if (!(std::fabs(d - r) <= tol && phi > 0)) continue;
    // Each spot met replaces the arrows and labels of the one before, so with several at one angle
    // the last remains shown, while all of them go on to EwaldAddMet.
    EwaldBeam(x, y);
    const std::string text = shown->Label(i);
    Label1->setText(QString::fromStdString(text));
    Label2->setText(QString::fromStdString(FormatText("2th:%5.2f", phi)));
    Label3->setText(QString::fromStdString(FormatText("x:%5.2f y:%5.2f", x, y)));
    EwaldAddMet(text, phi);
  }
}

// The memo names a reflection once, at the angle where it was first met, but a bar is added on
// every call. The bars all have height 1: they mark positions, not intensities.
void TEwaldDlg::EwaldAddMet(const std::string& text, double twoTheta) {
  bool known = false;
  for (const std::string& t : EwaldMetList) known = known || t == text;
  // Beyond 500 distinct reflections new texts are no longer listed; their
  // bars are still drawn.
  if (!known && static_cast<int>(EwaldMetList.size()) < MaxEwaldMet) {
    EwaldMetList.push_back(text);
    Memo1->Lines.Add(FormatText("%6s %6.1f", text, twoTheta));
  }
  Chart2->Series(SeriesBars)->AddXY(twoTheta, 1.0, text);
}

// The three are emptied together; if the names stayed in EwaldMetList, those reflections would not
// be written to the memo again.
void TEwaldDlg::EwaldClearList() {
  EwaldMetList.clear();
  Memo1->Lines.Clear();
  Chart2->Series(SeriesBars)->Clear();
}

// The value is in tenths: 20 gives axes from -2 to 2. Both axes get the same range.
void TEwaldDlg::EwaldAxesRange(int v) {
  Chart1->BottomAxis().SetMinMax(-v / 10.0, v / 10.0);
  Chart1->LeftAxis().SetMinMax(-v / 10.0, v / 10.0);
}

void TEwaldDlg::EwaldFitAxes() {
  // The limits are read back from the axes below, so automatic scaling has to be switched on and
  // the chart redrawn first.
  for (ui::TChartAxisKind k : {ui::axBottom, ui::axLeft, ui::axTop, ui::axRight}) Chart1->Axis(k).SetAutomatic(true);
  Chart1->Redraw();
  ProcessMessages();
  ui::TChartAxis &x = Chart1->BottomAxis(), &y = Chart1->LeftAxis();
  const double xr = x.Maximum() - x.Minimum(), yr = y.Maximum() - y.Minimum();
  // Both axes are widened about their middle to the same length, 10 percent above the longer
  // range. Ranges of 4 and 2 give w = 4.4, so x grows by 0.2 and y by 1.2 on each side. Equal
  // lengths keep the scales of x and y in step.
  const double w = 1.1 * std::max(xr, yr);
  x.SetMinMax(x.Minimum() - (w - xr) / 2, x.Maximum() + (w - xr) / 2);
  y.SetMinMax(y.Minimum() - (w - yr) / 2, y.Maximum() + (w - yr) / 2);
}

void TEwaldDlg::seUhelxChange() {
  // Setting the edit or processing messages below can bring in another change before this one is
  // done; such a nested call is dropped. The flag is cleared only at the end, so an early return
  // added in between would block the edit for good.
  if (busy_) return;
  busy_ = true;
  int v = ui::SpinEditValue(seUhelx, 0);
  const int typed = v;
  // Wraps the turn: 1800, that is 360 degrees, becomes 0, and -1 becomes 1799, that is 359.8
  // degrees. The edit is written back only when the value changed.
  if (v == 1800) v = 0;
  else if (v < 0) v += 1800;
  if (v != typed) seUhelx->SetValue(v);
  const double angle = v / 5.0;
  // The spots must be turned before the search, since EwaldFindMet reads their current places from
  // the visible series.
  EwaldRotatePlane(angle);
  EwaldFindMet();
  Label4->setText(QString::fromStdString(FormatText("%6.2f", angle)));
  ProcessMessages();
  busy_ = false;
}

void TEwaldDlg::seRecipSizeChange() {
  EwaldSpotSize = ui::SpinEditValue(seRecipSize, 2);
  // Only the visible spots are resized; the reference series is never drawn.
  ui::SetPointerSize(Chart1, SeriesSpots, EwaldSpotSize);
}

}  // namespace morvelan::selvane
