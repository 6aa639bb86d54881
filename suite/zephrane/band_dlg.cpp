// The "Bands&DOS" window: k-path, band run, DOS run and orbital pictures.
#include "suite/zephrane/band_dlg.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"
#include "suite/ui/qchartu.h"
#include "suite/zephrane/brantel_form.h"
#include "suite/zephrane/dos.h"
#include "suite/zephrane/fermi_dlg.h"
#include "suite/zephrane/form_parts.h"
#include "suite/zephrane/jacobi.h"
#include "suite/zephrane/kpath.h"
#include "suite/zephrane/orbital_picture.h"
#include "suite/zephrane/tb_model.h"
#include "suite/zephrane/zephrane_state.h"

namespace zephrane {

using morvelan::FormatText;

namespace {

constexpr ui::TColor kRunningColor = 0xddffdd;
constexpr ui::TColor kButtonFace = 0xF0F0F0;
// The colours of the one-orbital and the two-orbital editor panels.
constexpr ui::TColor kSkyBlue = 0xF0CAA6, kMoneyGreen = 0xC0DCC0;
// Tag of the series that belong to no single orbital: frames, labels, energies, titles and
// highlights. Orbital series carry the orbital number, from 1 up, so a negative tag cannot match
// one, and ShowOnlyOrbitals can tell the two kinds apart.
constexpr int kLabelTag = -9;
// The order of the entries matters: OpenKpoints takes filter index 2 to mean a klist_band import
// and reads the file as tbk for any other index, "All Files" included. Entries added here must
// keep klist_band second.
const char* const kKpointFilter =
    "Zephrane kpoints (*.%s)|*.%s|Wien2k klist_band(*.%s)|*.%s|All Files (*.*)|*.*";
const char* const kKpointSaveFilter = "Zephrane kpoints (*.%s)|*.%s|All Files (*.*)|*.*";

// A series of the picture: points only (circles of one pixel), no marks,
// no lines, the order of the points kept.
ui::TChartSeries* PicturePointSeries(ui::TChart* chart, ui::TColor color, int tag) {
  int i = chart->AddSeries(ui::skPoint, false);
  ui::TChartSeries* s = chart->Series(i);
  s->SetColor(color);
  s->Tag = tag;
  s->SetShowInLegend(false);
  ui::TSeriesPointer& p = s->Pointer();
  p.Visible = true;
  p.Style = ui::psCircle;
  p.HorizSize = p.VertSize = 1;
  p.PenColor = color;
  p.BrushColor = color;
  return s;
}

// The DOS chart is narrow: its value axis labels every step that leaves a
// label and a label's width free between labels (1, 2 or 5 times a power
// of ten), so that the numbers stand apart instead of running together.
void FitBottomLabels(ui::TChart* chart) {
  ui::TChartAxis& axis = chart->BottomAxis();
  const double span = axis.Maximum() - axis.Minimum();
  const int pixels = std::abs(axis.IEndPos() - axis.IStartPos());
  // The test is written as a negation so that a NaN span is rejected along with zero and negative
  // ones. Past this point the logarithm and the division by pixels are well defined.
  if (!(span > 0) || pixels <= 0) return;
  const QFontMetrics metrics(axis.Axis()->tickLabelFont());
  const double widest = std::max({std::fabs(axis.Minimum()), std::fabs(axis.Maximum()), 1.0});
  const int label = metrics.horizontalAdvance(QString::number(widest, 'g', 6)) + metrics.horizontalAdvance("0");
  // The step in axis units that covers two label widths. With a span of 10 over 300 pixels and a
  // label 30 pixels wide it is 10 * 2 * 30 / 300 = 2, so decade is 1 and the loop below stops at f
  // = 2.
  const double wanted = span * 2.0 * label / pixels;
  const double decade = std::pow(10.0, std::floor(std::log10(wanted)));
  double step = decade;
  // The 10.0 entry covers a wanted step between 5 and 10 times the decade; without it the step
  // would stay at decade, and the labels would run together.
  for (double f : {1.0, 2.0, 5.0, 10.0})
    if (f * decade >= wanted) {
      step = f * decade;
      break;
    }
  axis.SetIncrement(step);
}

}  // namespace

ui::TColor BandColor(int index) {
  // Both ends are checked before the cast to size_t, because a negative index would turn into a
  // huge unsigned one. Callers can therefore pass an orbital number without testing it against the
  // table size.
  if (index < 0 || index >= static_cast<int>(ui::SeriesColorTable.size())) return ui::SeriesColorTable[0];
  return ui::SeriesColorTable[static_cast<size_t>(index)];
}

// Builds the three rows of controls and charts, fills the memo with the default path and wires the
// events. Chart3 is hidden and the ready flag set later, in FormCreate, which runs through the
// OnCreate hook assigned near the end.
TBandDlg::TBandDlg(QWidget* parent) : TForm(parent, "BandDlg") {
  SetCaption("Bands&DOS");
  setMinimumSize(751, 417);
  auto* top = new QHBoxLayout;

  auto* gbBands = new QGroupBox(" Bands ", this);
  gbBands->setObjectName("gbBands");
  auto* lb = new QHBoxLayout(gbBands);
  btnBand = AddButton(gbBands, lb, "btnBand", "BANDS");
  SpinEdit2 = AddSpin(gbBands, lb, "SpinEdit2", 1, 100, 10, "Size of the partial DOS markers");
  CheckBox1 = new QCheckBox(gbBands);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setChecked(true);
  lb->addWidget(CheckBox1);
  Label1 = AddLabel(gbBands, lb, "Label1");
  // Room for the energy range of any model's bands.
  Label1->setMinimumWidth(QFontMetrics(Label1->font()).horizontalAdvance("M:-999.999 X:-999.999") + 4);
  top->addWidget(gbBands);

  auto* gbDos = new QGroupBox(" DOS ", this);
  gbDos->setObjectName("gbDOS");
  auto* ld = new QHBoxLayout(gbDos);
  btnDOS = AddButton(gbDos, ld, "btnDOS", "DOS");
  seDOSkbodu = AddSpin(gbDos, ld, "seDOSkbodu", 5, 50, 20, "Number of k-points in each axis");
  SpinEdit4 = AddSpin(gbDos, ld, "SpinEdit4", 10, 1000, 100, "Number of energy intervals");
  SpinEdit5 = AddSpin(gbDos, ld, "SpinEdit5", 0, 5, 0, "Gauss smoothing");
  Label2 = AddLabel(gbDos, ld, "Label2");
  // Room for the longest progress text, 51^3 points of the finest grid.
  Label2->setMinimumWidth(QFontMetrics(Label2->font()).horizontalAdvance("132651 of 132651 (100%)") + 4);
  top->addWidget(gbDos);

  auto* gbRun = new QGroupBox(this);
  gbRun->setObjectName("gbRun");
  auto* lr = new QHBoxLayout(gbRun);
  btnPause = AddButton(gbRun, lr, "btnPause", "Pause");
  btnStop = AddButton(gbRun, lr, "btnStop", "STOP");
  SpinEdit1 = AddSpin(gbRun, lr, "SpinEdit1", 0, 1000, 0, "Delay between k=points calculations");
  btnPause->setEnabled(false);
  btnStop->setEnabled(false);

  auto* gbOrb = new QGroupBox(" Orbitals ", this);
  gbOrb->setObjectName("gbOrbitals");
  auto* lo = new QHBoxLayout(gbOrb);
  cbCells = new QCheckBox("Orbitals", gbOrb);
  cbCells->setObjectName("cbCells");
  lo->addWidget(cbCells);
  cbCellsLabels = new QCheckBox("Labels", gbOrb);
  cbCellsLabels->setObjectName("cbCellsLabels");
  lo->addWidget(cbCellsLabels);
  TrackBar1 = new QSlider(Qt::Horizontal, gbOrb);
  TrackBar1->setObjectName("TrackBar1");
  lo->addWidget(TrackBar1);
  btnPlotGamma4 = AddButton(gbOrb, lo, "btnPlotGamma4", "G(000) 3x3");
  // The controls take two rows (the run's buttons on the second): in one
  // they need more than the window's width, and the layout cut their
  // captions and numbers.
  top->addStretch(1);
  Layout()->addLayout(top);
  auto* second = new QHBoxLayout;
  second->addWidget(gbRun);
  second->addWidget(gbOrb);
  btnOpenKpoints = AddButton(this, second, "btnOpenKpoints", "Open k-points");
  btnResizeOrb = AddButton(this, second, "btnResizeOrb", "Resize");
  CancelBtn = AddButton(this, second, "CancelBtn", "Close");
  second->addStretch(1);
  Layout()->addLayout(second);

  auto* body = new QHBoxLayout;
  Chart1 = new ui::TChart(this, "Chart1");
  Chart2 = new ui::TChart(this, "Chart2");
  Chart3 = new ui::TChart(this, "Chart3");
  Memo1 = new ui::TMemo(this, "Memo1");
  Memo1->setFont(QFont("Monospace"));
  Memo1->SetWordWrap(false);
  body->addWidget(Chart1, 3);
  body->addWidget(Chart2, 1);
  body->addWidget(Chart3, 4);
  body->addWidget(Memo1, 1);
  Layout()->addLayout(body, 1);
  StatusBar1 = new ui::TStatusBar(this, "StatusBar1");
  // The runs and clicks write to the first three panels: 0 takes the clicked point, 1 the orbital
  // weights or the current DOS grid point, 2 the point counts of the band run.
  for (int i = 0; i < 6; ++i) StatusBar1->AddPanel(i < 5 ? 100 : 0);
  Layout()->addWidget(StatusBar1);

  // Never narrower than the rows of controls need (a smaller minimum of its
  // own would let a placement squeeze them).
  setMinimumSize(std::max(751, Layout()->minimumSize().width()), 417);

  Memo1->Lines.BeginUpdate();
  for (const std::string& line : DefaultKPathLines()) Memo1->Lines.Add(line);
  Memo1->Lines.EndUpdate();

  connect(btnBand, &QPushButton::clicked, this, [this] { btnBandClick(); });
  connect(btnDOS, &QPushButton::clicked, this, [this] { btnDOSClick(); });
  connect(btnPause, &QPushButton::clicked, this, [this] { btnPauseClick(); });
  connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
  connect(btnOpenKpoints, &QPushButton::clicked, this, [this] { btnOpenKpointsClick(); });
  connect(btnResizeOrb, &QPushButton::clicked, this, [this] { btnResizeOrbClick(); });
  connect(btnPlotGamma4, &QPushButton::clicked, this, [this] { PlotGamma33(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
  connect(cbCells, &QCheckBox::toggled, this, [this] { cbCellsClick(); });
  connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
  // Keeps the Fermi dialog's plane limit in step with the DOS grid size while the user types. The
  // dialog is asked for only after FermiDlgExists says it is there.
  connect(seDOSkbodu->Edit(), &QLineEdit::textChanged, this, [] {
    if (FermiDlgExists()) FermiDlg().SetPlaneMaximum(ui::SpinEditValue(BandDlg().seDOSkbodu, 20));
  });
  Chart1->OnClickSeries = [this](int series, int index, Qt::MouseButton button, unsigned, int, int) {
    if (button == Qt::LeftButton) Chart1ClickSeries(series, index);
  };
  // The symmetry-point letters of the path above the band chart, each over
  // a dotted line through the bands (inside the plot they lay on a band).
  Chart1->axisRect()->setMinimumMargins(QMargins(0, QFontMetrics(Chart1->font()).height() + 4, 0, 0));
  // Letters and hint are painted over the finished chart instead of being series, so they add no
  // points or legend entries. Their positions are worked out again at each drawing and so follow
  // zooming and resizing.
  Chart1->OnAfterDraw = [this](QPainter& painter) {
    const QRect r = Chart1->ChartRect();
    painter.setFont(Chart1->font());
    // The overlay is clipped to the plot; the letters stand above it.
    painter.setClipping(false);
    for (const auto& [box, letter] : SymmetryLetterBoxes()) {
      const double x = box.center().x();
      painter.setPen(QPen(Qt::gray, 1, Qt::DotLine));
      painter.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
      painter.setPen(Qt::black);
      painter.drawText(box, Qt::AlignHCenter | Qt::AlignBottom, QString::fromStdString(letter));
    }
    const std::string hint = BandChartHint();
    if (!hint.empty()) {
      painter.setPen(Qt::darkGray);
      painter.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(hint));
    }
  };
  // The energy limits are read whenever the series are about to be drawn, so Label1 follows
  // automatic scaling and limits set by other methods without an explicit update from them.
  Chart1->OnBeforeDrawSeries = [this] {
    Label1->setText(QString::fromStdString(
        FormatText("M:%6.3f X:%6.3f", Chart1->LeftAxis().Minimum(), Chart1->LeftAxis().Maximum())));
  };
  for (ui::TChart* c : {Chart1, Chart2, Chart3}) {
    // The lambda copies c, since the loop variable is gone by the time the event arrives.
    // ActiveChart is set on any button, so code that reads it finds the chart last pressed.
    c->OnMouseDown = [c](Qt::MouseButton button, unsigned, int, int) {
      ui::ActiveChart = c;
      if (button == Qt::RightButton) c->CancelMouse();
    };
    c->OnDblClick = [c](int x, int y) {
      ui::ActiveChart = c;
      c->CancelMouse();
      ui::ChartPopup(x, y);
    };
  }
  OnCreate = [this] { FormCreate(); };
  // The label step depends on the pixel width of the axis, so it has to be worked out again when
  // the width changes, even though the data are the same.
  Chart2->OnResize = [this] {
    FitBottomLabels(Chart2);
    Chart2->Invalidate();
  };
  // Nothing is fitted here. The flag and the automatic axes make the next FitPicture compute new
  // limits for the new size, instead of keeping those made for the old one.
  OnResize = [this] {
    refit_ = true;
    Chart3->LeftAxis().SetAutomatic(true);
    Chart3->BottomAxis().SetAutomatic(true);
  };
}

void TBandDlg::FormCreate() {
  // PlotGamma33 and ShowOnlyOrbitals return at once until this flag is set, so a model read
  // earlier does not draw into a window that is still being set up.
  Zephrane.BandDlgReady = true;
  Chart1->BottomAxis().SetTitle("k-points");
  Chart1->LeftAxis().SetTitle("Energy");
  Chart2->BottomAxis().SetTitle("DOS");
  // Matches the unticked "Orbitals" box: cbCellsClick runs only when the box changes, so the
  // starting state has to be set by hand.
  Chart3->hide();
  seDOSkbodu->SetMinValue(5);
  seDOSkbodu->SetMaxValue(50);
  SpinEdit4->SetMinValue(10);
  SpinEdit4->SetMaxValue(1000);
}

// ------------------------------------------------------------- k-path

bool TBandDlg::OpenKpoints(const std::string& path, int filterIndex) {
  // The file goes into a local list first, so a failed read leaves the memo and the caption as
  // they were. The memo is replaced only after success.
  std::vector<std::string> lines;
  int r = filterIndex == 2 ? ImportKlistBand(path, lines) : ReadTbkFile(path, lines);
  if (r != 0) return false;
  if (filterIndex == 2) SetCaption(FormatText("Bands&DOS [%s]", path));
  Memo1->Lines.BeginUpdate();
  Memo1->Lines.Clear();
  for (const std::string& line : lines) Memo1->Lines.Add(line);
  Memo1->Lines.EndUpdate();
  return true;
}

void TBandDlg::btnOpenKpointsClick() {
  morvelan::FileDialogRequest rq;
  rq.filter = FormatText(kKpointFilter, "tbk", "tbk", "klist_band", "klist_band");
  rq.defaultExt = "tbk";
  morvelan::FileDialogResult res;
  if (!morvelan::GetPrompter().OpenFileDialog(rq, res) || res.files.empty()) return;
  // The result can be ignored here: on failure the list is unchanged and the message is pending,
  // and ShowMessages on the next line brings it up.
  OpenKpoints(res.files[0], res.filterIndex);
  morvelan::ShowMessages();
}

// --------------------------------------------------------------- runs

void TBandDlg::SetRunning(bool running, bool dos) {
  // The runs process messages between points, so the window stays live and a second click could
  // start a run inside the first. These controls are locked for that reason, and each run must end
  // with SetRunning(false, ...) to free them.
  for (QWidget* w : std::initializer_list<QWidget*>{btnBand, btnDOS, btnOpenKpoints, SpinEdit2, seDOSkbodu,
                                                     SpinEdit4, CancelBtn})
    w->setEnabled(!running);
  // Pause is offered for the band run alone, because the loop in btnDOSClick does not look at
  // Zephrane.Paused.
  btnPause->setEnabled(running && !dos);
  btnStop->setEnabled(running);
  StatusBar1->SetColor(running ? kRunningColor : kButtonFace);
  FormBrantel().SetRunning(running, dos);
}

void TBandDlg::btnPauseClick() {
  // Only the flag and the caption change here. The waiting itself is done in btnBandClick, which
  // polls the flag every 20 ms after a k-point is finished.
  Zephrane.Paused = !Zephrane.Paused;
  btnPause->setText(Zephrane.Paused ? "Continue" : "Pause");
}

void TBandDlg::btnStopClick() {
  Zephrane.StopRequested = true;
  // A paused band run sits in a loop that tests Paused and not StopRequested. Without clearing
  // Paused, Stop would have no effect until the user pressed "Continue".
  Zephrane.Paused = false;
  btnPause->setText("Pause");
  btnStop->setEnabled(false);
}

void TBandDlg::RebuildBandSeries(int n) {
  // The order in which series are added is a contract with btnBandClick and Chart1ClickSeries: 0
  // is an empty line, 1 to n are the bands, n + 1 to 2n the weight markers of orbitals 1 to n, and
  // 2n + 1 the Fermi level. For n = 4 that gives bands 1-4, markers 5-8 and the Fermi line at 9.
  ui::ClearChartSeries(Chart1);
  auto line = [this](ui::TColor color, bool legend, const std::string& title) {
    int i = Chart1->AddSeries(ui::skLine, true);
    ui::TChartSeries* s = Chart1->Series(i);
    s->SetColor(color);
    s->SetShowInLegend(legend);
    s->SetTitle(title);
    s->Tag = i;
    return s;
  };
  line(ui::clBlack, false, "");
  for (int i = 1; i <= n; ++i) line(ui::clBlack, true, FormatText("E%2.2d", i));
  for (int j = 1; j <= n; ++j) {
    int i = Chart1->AddSeries(ui::skArrow, false);
    ui::TChartSeries* s = Chart1->Series(i);
    s->SetColor(BandColor(j));
    s->SetTitle(Model.OrbitalLabel[static_cast<size_t>(j)]);
    s->ArrowHeadSize = 1;
    s->SetLineWidth(3);
    s->Tag = i;
  }
  ui::TChartSeries* fermi = line(ui::clRed, false, "Fermi level");
  // The Fermi line starts hidden and empty. Its index is kept so that FermiSeriesIndex can hand it
  // out to code that fills and shows it.
  fermi->SetActive(false);
  fermiSeries_ = Chart1->IndexOfSeries(fermi);
}

std::vector<std::pair<QRectF, std::string>> TBandDlg::SymmetryLetterBoxes() const {
  std::vector<std::pair<QRectF, std::string>> boxes;
  // The letters are read from series 1, the first band, because btnBandClick attaches the k-point
  // label to that band alone. Before a run there is no such series and the result is empty.
  ui::TChartSeries* first = Chart1->SeriesCount() > 1 ? Chart1->Series(1) : nullptr;
  if (!first) return boxes;
  const QRect r = Chart1->ChartRect();
  const QFontMetrics metrics(Chart1->font());
  for (int i = 0; i < first->Count(); ++i) {
    const std::string label = first->Label(i);
    if (label.empty()) continue;
    const double x = Chart1->BottomAxis().CalcPosValue(first->XValue(i));
    const double w = metrics.horizontalAdvance(QString::fromStdString(label)) + 2;
    // The box ends 2 pixels above the plot. With the plot top at 40 and a text height of 15 it
    // spans 23 to 38, which fits the margin of text height plus 4 reserved in the constructor.
    boxes.emplace_back(QRectF(x - w / 2, r.top() - 2 - metrics.height(), w, metrics.height()), label);
  }
  return boxes;
}

std::string TBandDlg::BandChartHint() const {
  // Points are what counts, not series: just after RebuildBandSeries the chart has all its series
  // but no points, and the hint still shows until the first k-point arrives.
  for (int i = 0; i < Chart1->SeriesCount(); ++i)
    if (Chart1->Series(i)->Count() > 0) return std::string();
  return "No bands yet: BANDS computes them along the k-path";
}

// The stored index is checked against the current series count, so an index left over from a chart
// that has since been cleared gives -1 and not a series that is gone.
int TBandDlg::FermiSeriesIndex() const { return fermiSeries_ < Chart1->SeriesCount() ? fermiSeries_ : -1; }

std::string TBandDlg::BandPointLine(int index) const {
  // Point numbers and memo rows differ, since row 0 and rows without a positive divisor give no
  // point. If rows 1, 2 and 4 were computed, index 2 leads to row 4. The text is taken from the
  // memo as it stands now, not as it was during the run.
  if (index < 0 || index >= static_cast<int>(bandLines_.size())) return "";
  return Memo1->Lines.Get(bandLines_[static_cast<size_t>(index)]);
}

// After a run the k-point controls show its last point; with "Auto
// Calculation" on, the eigenvalue table and the Eigen Values window show
// that point's values too (the DOS run leaves the table as it was).
void TBandDlg::ShowControlsKpoint(TFormBrantel& main) {
  if (main.cbAutoCalc->isChecked()) main.btnCalcKpointClick();
}

// Walks the memo row by row, has the main form solve each k-point, and copies the eigenvalues and
// weights from the shared Jacobi into the series. The points appear while the run goes on, and
// Pause and Stop act between rows.
void TBandDlg::btnBandClick() {
  TFormBrantel& main = FormBrantel();
  SetRunning(true, false);
  // Both flags outlive a run, so a Stop from the previous one would end this run before its first
  // point.
  Zephrane.StopRequested = false;
  Zephrane.Paused = false;
  int n = Model.OrbitalCount;
  RebuildBandSeries(n);
  markerF_ = ui::SpinEditValue(SpinEdit2, 10);
  // markerF_ must not be zero: Chart1ClickSeries divides by it to turn a marker's length back into
  // a weight.
  if (markerF_ < 1) markerF_ = 10;
  // Hidden markers are still filled below, so a click on a band can report the orbital weights
  // even when the markers are not shown.
  if (!CheckBox1->isChecked())
    for (int j = 1; j <= n; ++j) Chart1->Series(n + j)->SetActive(false);
  std::vector<std::string> lines = Memo1->Lines.All();
  ui::SetAxisMinMax(Chart1->BottomAxis(), 0, static_cast<double>(lines.size()) - 1);
  bandLines_.clear();
  int x = 0;
  // Row 0 of the memo is not read as a k-point, so a list must keep its first row for something
  // else.
  for (size_t li = 1; li < lines.size() && !Zephrane.StopRequested; ++li) {
    KPathPoint p = ParseKPathLine(lines[li]);
    int kx = morvelan::RoundInt(p.kx), ky = morvelan::RoundInt(p.ky), kz = morvelan::RoundInt(p.kz);
    int d = morvelan::RoundInt(p.d);
    main.SetKpointControls(kx, ky, kz, d);
    // A row without a positive divisor gives no point and does not advance x, so the bands close
    // up over it. The messages and the delay further down still apply to it.
    if (p.d > 0 && n > 0) {
      std::string label = p.label.empty() ? SymmetryPointLabel(p.kx, p.ky, p.kz, p.d) : p.label;
      // CalculateAt has to come before the loop, which reads its results from Jacobi. Band and
      // orbital indices there start at 1, like the series numbers.
      main.CalculateAt(kx, ky, kz, d);
      for (int i = 1; i <= n; ++i) {
        double e = Jacobi.EigenValue[i];
        Chart1->Series(i)->AddXY(x, e, i == 1 ? label : std::string());
        for (int j = 1; j <= n; ++j) {
          // Half the marker's height. With a marker size of 10 and a weight of 0.5 it is 0.05, so
          // the arrow runs from e - 0.05 to e + 0.05. Chart1ClickSeries inverts this formula, so
          // the two must change together.
          double w = markerF_ * Jacobi.EigenWeight[i][j] / 100;
          Chart1->Series(n + j)->AddArrow(x, e - w, x, e + w);
        }
      }
      // The row is stored in step with x, which makes the position in bandLines_ equal to the
      // point's index in each band series.
      bandLines_.push_back(static_cast<int>(li));
      ++x;
    }
    // Clicks on Pause and Stop are delivered here and in the waits below. The delay is counted in
    // units of 100 ms, so a setting of 5 waits half a second after each row.
    morvelan::ProcessMessages();
    morvelan::WaitMsProcess(static_cast<int64_t>(ui::SpinEditValue(SpinEdit1, 1)) * 100);
    while (Zephrane.Paused) morvelan::WaitMsProcess(20);
  }
  // With no orbitals series 1 is the Fermi line and not a band, so its count would mean nothing.
  Zephrane.BandPointCount = n > 0 ? Chart1->Series(1)->Count() : 0;
  if (FermiDlgExists()) FermiDlg().RefreshCounters();
  std::string counts;
  // A band holds one point per k-point, a marker series n of them. For 4 orbitals and 50 k-points
  // the panel shows 50 four times and then 200 four times.
  for (int i = 1; i <= 2 * n; ++i) counts += FormatText("%d ", Chart1->Series(i)->Count());
  ui::StatusPanelFit(StatusBar1, 2, counts);
  SetRunning(false, false);
  btnPause->setText("Pause");
  ShowControlsKpoint(main);
  morvelan::ProcessMessages();
  Chart2->Redraw();
  // The DOS chart takes over the energy limits of the bands, so the same energies are in view in
  // both charts. btnDOSClick copies the limits the other way, so the run made last decides the
  // range.
  if (Chart2->SeriesCount() > 0)
    ui::SetAxisMinMax(Chart2->LeftAxis(), Chart1->LeftAxis().Minimum(), Chart1->LeftAxis().Maximum());
}

void TBandDlg::Chart1ClickSeries(int series, int index) {
  ui::TChartSeries* s = Chart1->Series(series);
  if (!s) return;
  int n = Model.OrbitalCount;
  // Relies on the series order of RebuildBandSeries. Clicks on markers or the Fermi line fill the
  // first panel with the tag and the index only.
  bool band = series >= 1 && series <= n;
  std::string text = FormatText("[%d,%d] ", s->Tag, index);
  std::string line;
  if (band) {
    line = morvelan::CompactSpaces(BandPointLine(index));
    text += FormatText("%s: k=%s Y=%6.3f", s->Title(), line, s->YValue(index));
  }
  ui::StatusPanelFit(StatusBar1, 0, text);
  std::string weights;
  if (band)
    for (int j = 1; j <= n; ++j) {
      ui::TChartSeries* m = Chart1->Series(n + j);
      // Markers are appended band by band within each k-point, so the item is the point index
      // times n plus the band's offset. For n = 4, point 5 and band 3 this is 5 * 4 + 2 = 22.
      int item = index * n + (series - 1);
      if (!m || item >= m->Count()) continue;
      // Undoes the scaling of the band run: a marker 0.1 high with a marker size of 10 gives 0.1 *
      // 50 / 10 = 0.5. The stored markerF_ is used because SpinEdit2 may have been changed since
      // the run.
      double w = (m->EndYValue(item) - m->YValue(item)) * 50 / markerF_;
      weights += FormatText("%s=%3.2f ", Model.OrbitalLabel[static_cast<size_t>(j)], w);
    }
  ui::StatusPanelFit(StatusBar1, 1, weights);
  int k[4] = {0, 0, 0, 0};
  std::string rest = line, word;
  // The first four words of the row are taken as kx, ky, kz and the divisor; a label after them
  // stays in rest, unread. CompactSpaces has already reduced the row's spacing so that it can be
  // cut at single blanks.
  for (int& v : k) {
    morvelan::CutHead(rest, word, ' ');
    morvelan::StrToIntOk(word, v);
  }
  FormBrantel().SetKpointControls(k[0], k[1], k[2], k[3]);
  FormBrantel().btnCalcKpointClick();
}

void TBandDlg::btnDOSClick() {
  // Solves every point of a cubic grid through the main form, collects eigenvalues and weights in
  // DosRun, and turns them into one total and one partial curve per orbital. A stopped run goes
  // through the same closing steps with the points it has so far.
  TFormBrantel& main = FormBrantel();
  SetRunning(true, true);
  Zephrane.StopRequested = false;
  Zephrane.Paused = false;
  // Switched off for the length of the run and on again after it, so this method must not return
  // early in between.
  Zephrane.ShowSteps = false;
  // Brings the charts back in front through cbCellsClick if the orbital picture was covering them.
  cbCells->setChecked(false);
  int n = static_cast<int>(morvelan::ClampBetween(5, 50, ui::SpinEditValue(seDOSkbodu, 10)));
  int nOrb = Model.OrbitalCount;
  Zephrane.DosGridSize = n;
  main.SetKpointControls(0, 0, 0, n);
  ui::ClearChartSeries(Chart2);
  // Series o belongs to orbital o and series 0 to the total, which is the order the SetData calls
  // below depend on.
  for (int o = 0; o <= nOrb; ++o) {
    int i = Chart2->AddSeries(ui::skLine, false);
    ui::TChartSeries* s = Chart2->Series(i);
    s->SetColor(BandColor(o));
    s->SetTitle(o == 0 ? std::string("total") : Model.OrbitalLabel[static_cast<size_t>(o)]);
    ui::TSeriesPointer& p = s->Pointer();
    p.Visible = true;
    p.Style = ui::psRectangle;
    p.HorizSize = p.VertSize = 2;
    p.PenColor = p.BrushColor = s->Color();
  }
  ui::StatusPanelFit(StatusBar1, 1, FormatText("%2.2d %2.2d %2.2d", 0, 0, 0));
  // Both ends of each axis are included, hence n + 1 points per axis: 9261 for n = 20. The clamp
  // of n to 50 keeps the product at 132651 or less, well within an int.
  int total = (n + 1) * (n + 1) * (n + 1), count = 0;
  // If there are no orbitals or the start fails, ok skips the loops but not the code after them,
  // which is needed to unlock the controls.
  bool ok = nOrb > 0 && DosRun.Start(n, nOrb);
  // The buffers are allocated once and refilled for each grid point. They count from 0 while
  // Jacobi counts from 1, hence the - 1 in the copying loop.
  std::vector<double> values(static_cast<size_t>(nOrb));
  std::vector<std::vector<double>> weights(static_cast<size_t>(nOrb), std::vector<double>(static_cast<size_t>(nOrb)));
  for (int iz = 0; ok && iz <= n && !Zephrane.StopRequested; ++iz)
    for (int iy = 0; iy <= n && !Zephrane.StopRequested; ++iy)
      for (int ix = 0; ix <= n && !Zephrane.StopRequested; ++ix) {
        ++count;
        main.SetKpointControls(ix, iy, iz, n);
        // Progress is written once per row of ix, so for n = 20 the labels change every 21 points
        // and not at each one.
        if (ix == n) {
          ui::StatusPanelText(StatusBar1, 1, FormatText("%2d %2d %2d", ix, iy, iz));
          Label2->setText(QString::fromStdString(FormatText(
              "%d of %d (%d%%)", count, total, morvelan::RoundInt(100.0 * count / total))));
        }
        // Messages are handled before CalculateAt and not between it and the copying below. A
        // chart click handled here runs a calculation of its own for another k-point, whose
        // results must not end up in this grid point. A Stop handled here still lets the current
        // point be added, so count agrees with what was collected.
        morvelan::ProcessMessages();
        main.CalculateAt(ix, iy, iz, n);
        for (int b = 1; b <= nOrb; ++b) {
          values[static_cast<size_t>(b - 1)] = Jacobi.EigenValue[b];
          for (int o = 1; o <= nOrb; ++o)
            weights[static_cast<size_t>(b - 1)][static_cast<size_t>(o - 1)] = Jacobi.EigenWeight[b][o];
        }
        DosRun.AddPoint(values, weights);
      }
  int m = static_cast<int>(morvelan::ClampBetween(10, 1000, ui::SpinEditValue(SpinEdit4, 100)));
  DosHistogram h = BuildDosHistogram(DosRun, m);
  int D = ui::SpinEditValue(SpinEdit5, 0);
  // Zero leaves the histogram unsmoothed. The total and the partial curves get the same width, so
  // they stay comparable.
  if (D > 0) {
    GaussSmooth(h.Total, D);
    for (std::vector<double>& p : h.Partial) GaussSmooth(p, D);
  }
  if (!h.Energy.empty()) {
    // The density goes along the bottom axis and the energy up the left one, so the curve stands
    // beside the bands with a matching energy axis.
    Chart2->Series(0)->SetData(h.Total, h.Energy);
    for (int o = 1; o <= nOrb; ++o) Chart2->Series(o)->SetData(h.Partial[static_cast<size_t>(o - 1)], h.Energy);
  }
  SetRunning(false, true);
  Zephrane.ShowSteps = true;
  ShowControlsKpoint(main);
  Zephrane.DosPointCount = DosRun.Count > 0 ? count : 0;
  if (FermiDlgExists()) FermiDlg().RefreshCounters();
  morvelan::ProcessMessages();
  // The first redraw brings the axis limits up to date with the new data, FitBottomLabels derives
  // the step from them, and the second redraw shows it.
  Chart2->Redraw();
  FitBottomLabels(Chart2);
  Chart2->Redraw();
  if (Chart1->SeriesCount() > 0)
    ui::SetAxisMinMax(Chart1->LeftAxis(), Chart2->LeftAxis().Minimum(), Chart2->LeftAxis().Maximum());
  morvelan::ShowMessages();
}

// ------------------------------------------------------------ pictures

void TBandDlg::ClearPicture() {
  ui::ClearChartSeries(Chart3);
  // The three indices refer to series that have just been removed. Setting them to -1 makes
  // DrawCell create new ones and keeps BondHighlight away until it has.
  labelSeries_ = highlightOne_ = highlightPair_ = -1;
}

void TBandDlg::DrawOrbital(int i, double px, double py, double c) {
  int kind = Model.OrbitalKind[static_cast<size_t>(i)];
  int m = std::abs(kind);
  std::pair<ui::TColor, ui::TColor> colors = LobeColors(c, kind);
  // Both lobes carry the orbital number as their tag, so ShowOnlyOrbitals switches them together.
  // They are added before the kind is checked, so an orbital without an outline leaves two empty
  // series.
  ui::TChartSeries* pos = PicturePointSeries(Chart3, colors.first, i);
  ui::TChartSeries* neg = PicturePointSeries(Chart3, colors.second, i);
  if (m < 1 || m > 11) return;
  const OrbitalOutline& o = OrbitalOutlines()[static_cast<size_t>(m)];
  // Only the size of the amplitude scales the outline; its sign has gone into LobeColors above.
  // For c = -0.5 an outline point at u = 0.4 lies 0.2 to the right of the orbital's centre.
  double a = std::fabs(c);
  for (const auto& [u, v] : o.Positive) pos->AddXY(px + a * u, py + a * v);
  for (const auto& [u, v] : o.Negative) neg->AddXY(px + a * u, py + a * v);
}

void TBandDlg::DrawCell(int x, int y, int a, bool keep) {
  bool labels = cbCellsLabels->isChecked();
  // Callers that build a picture from several cells pass keep = false for the first cell alone,
  // otherwise each cell would wipe out the one before.
  if (!keep) ClearPicture();
  double s = Zephrane.CellSize;
  int fi = Chart3->AddSeries(ui::skLine, false);
  ui::TChartSeries* frame = Chart3->Series(fi);
  frame->SetColor(ui::clBlack);
  frame->Tag = kLabelTag;
  frame->SetShowInLegend(false);
  for (const auto& [u, v] : CellFrame(x, y, s)) frame->AddXY(u, v);
  // One label series serves all cells of a picture. It is made with the first cell that needs it
  // and lasts until ClearPicture.
  if (labels && labelSeries_ < 0) {
    labelSeries_ = ui::AddPointSeries(Chart3, ui::clBlack);
    Chart3->Series(labelSeries_)->SetHorizAxis(ui::aBottomAxis);
    Chart3->Series(labelSeries_)->SetShowInLegend(false);
    Chart3->Series(labelSeries_)->Tag = kLabelTag;
  }
  int n = Model.OrbitalCount;
  // Row y shows state n - y + 1, so the last state is at the bottom row: for n = 4, row 1 shows
  // state 4 and row 4 shows state 1. The value is used only in eigenstate mode, where a is 0.
  int l = n - y + 1;
  for (int i = 1; i <= n; ++i) {
    size_t u = static_cast<size_t>(i);
    double c = a;
    if (a == 0) {
      if (l < 1 || l > MaxHalf) continue;
      c = EigenAmplitude(Jacobi.EigenWeight[l][i], Jacobi.EigenRe[l][i], Jacobi.EigenIm[l][i]);
    }
    // Cells count from 1, so cell 1 starts at the origin. An orbital at 0.5 in cell 2 with a cell
    // size of 100 is drawn at (2 - 1 + 0.5) * 100 = 150.
    double px = (x - 1 + Model.OrbitalX[u]) * s, py = (y - 1 + Model.OrbitalY[u]) * s;
    DrawOrbital(i, px, py, c);
    // Eigenstate mode writes each orbital's weight next to it. Uniform mode writes names, and only
    // in cell (2, 2), so that the repeated cells around it stay free of text.
    if (labels && labelSeries_ >= 0) {
      if (a == 0)
        Chart3->Series(labelSeries_)->AddXY(px, py, FormatText("%4.2f", Jacobi.EigenWeight[l][i]));
      else if (x == 2 && y == 2)
        Chart3->Series(labelSeries_)->AddXY(px, py, Model.OrbitalLabel[u]);
    }
  }
  // The state's energy stands just right of its cell at half height: for x = 1 and a cell size of
  // 100 at 110.
  if (a == 0 && l >= 1 && l <= MaxJacobiOrder) {
    int ei = ui::AddPointSeries(Chart3, ui::clBlack);
    ui::TChartSeries* es = Chart3->Series(ei);
    es->SetHorizAxis(ui::aBottomAxis);
    es->SetShowInLegend(false);
    es->Tag = kLabelTag;
    es->Marks().BackColor = ui::clWhite;
    es->AddXY((x - 1 + 1.1) * s, (y - 1 + 0.5) * s, FormatText("%4.2f", Jacobi.EigenValue[l]));
  }
  // Made once per picture, both together and hidden. BondHighlight therefore needs to test only
  // one of the two indices.
  if (highlightOne_ < 0) {
    auto highlight = [this](ui::TColor color) {
      int hi = Chart3->AddSeries(ui::skPoint, false);
      ui::TChartSeries* h = Chart3->Series(hi);
      h->SetColor(color);
      h->SetShowInLegend(false);
      h->SetLineWidth(2);
      h->Tag = kLabelTag;
      ui::TSeriesPointer& p = h->Pointer();
      p.Visible = true;
      p.Style = ui::psDiamond;
      p.HorizSize = p.VertSize = 5;
      p.PenColor = p.BrushColor = color;
      h->SetActive(false);
      return hi;
    };
    highlightOne_ = highlight(kSkyBlue);
    highlightPair_ = highlight(kMoneyGreen);
  }
}

void TBandDlg::EigenvectorPicture() {
  // Stacks one cell per eigenstate in a single column, from whatever results Jacobi holds now; it
  // starts no calculation itself.
  for (int y = 1; y <= Model.OrbitalCount; ++y) DrawCell(1, y, 0, y > 1);
  FitPicture();
}

void TBandDlg::PlotGamma33(bool show) {
  if (!Zephrane.BandDlgReady) return;
  if (show) cbCells->setChecked(true);
  bool first = true;
  for (int x = 1; x <= 3; ++x)
    for (int y = 1; y <= 3; ++y) {
      // The same amplitude 1 in all nine cells is the pattern of a state at k = 0, where the phase
      // does not change from cell to cell.
      DrawCell(x, y, 1, !first);
      first = false;
    }
}

void TBandDlg::Plot2x2(int which) {
  // Signs of the four cells in the order of kCells below, (1,1), (1,2), (2,1), (2,2). "X" changes
  // sign from one column to the next, "Y" from one row to the next, and "M" with both, like a
  // chessboard. Reordering one table means reordering the other.
  static const int kAmp[4][4] = {{1, 1, 1, 1}, {1, 1, -1, -1}, {1, -1, 1, -1}, {1, -1, -1, 1}};
  static const char* const kTitle[4] = {"G", "X", "Y", "M"};
  if (which < 0 || which > 3) return;
  cbCells->setChecked(true);
  static const int kCells[4][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};
  for (int c = 0; c < 4; ++c) DrawCell(kCells[c][0], kCells[c][1], kAmp[which][c], c > 0);
  FitPicture();
  int li = ui::AddPointSeries(Chart3, ui::clBlack);
  ui::TChartSeries* s = Chart3->Series(li);
  s->SetHorizAxis(ui::aBottomAxis);
  s->SetShowInLegend(false);
  s->Tag = kLabelTag;
  s->SetTitle(kTitle[which]);
  // One cell size along both axes is the corner where the four cells meet, so the title sits in
  // the middle of the picture.
  s->AddXY(Zephrane.CellSize, Zephrane.CellSize, kTitle[which]);
}

void TBandDlg::PlotCell(const std::string& amplitudeText, int x, int y, bool keep) {
  cbCells->setChecked(true);
  int a = 0;
  morvelan::StrToIntOk(amplitudeText, a);
  // Zero would switch DrawCell to its eigenstate mode, so it is turned away here; the picture
  // already shown then stays, even with keep false.
  if (a == 0) return;
  DrawCell(x, y, a, keep);
}

void TBandDlg::FitPicture() {
  // Pending layout and visibility changes are let through first, since the chart's width and
  // height are read below.
  morvelan::ProcessMessages();
  // Limits already fixed are kept unless refit_ asks for new ones, so drawing another picture does
  // not undo the current view.
  if (!(Chart3->LeftAxis().Automatic() || refit_)) return;
  refit_ = false;
  // The redraw makes the automatic limits reflect the series just added; the next lines read them
  // as the starting range.
  Chart3->Redraw();
  double x0 = Chart3->BottomAxis().Minimum(), x1 = Chart3->BottomAxis().Maximum();
  double y0 = Chart3->LeftAxis().Minimum(), y1 = Chart3->LeftAxis().Maximum();
  int h = Chart3->height() > 0 ? Chart3->height() : 1, w = Chart3->width() > 0 ? Chart3->width() : 1;
  // Adjusts the four limits in place so that both axes have the same scale and the orbitals are
  // not stretched. If it declines, the axes stay as they are.
  if (!FitEqualScales(x0, x1, y0, y1, h, w)) return;
  Chart3->BottomAxis().SetMinMax(x0, x1);
  Chart3->LeftAxis().SetMinMax(y0, y1);
}

void TBandDlg::TrackBar1Change() {
  // The slider holds whole numbers, and the divisor turns them into finer sizes. Series already
  // drawn keep their old coordinates; the new size counts from the next drawing.
  Zephrane.CellSize = static_cast<double>(TrackBar1->value()) / Zephrane.CellSizeDivisor;
  refit_ = true;
}

void TBandDlg::btnResizeOrbClick() {
  if (Model.OrbitalCount == 0) return;
  Chart3->LeftAxis().SetAutomatic(true);
  Chart3->BottomAxis().SetAutomatic(true);
  refit_ = true;
  FitPicture();
}

void TBandDlg::cbCellsClick() {
  bool on = cbCells->isChecked();
  // The picture and the two charts share the same row and replace each other. Code elsewhere
  // switches the view by setting the check box and leaves the rest to this handler.
  Chart3->setVisible(on);
  Chart1->setVisible(!on);
  Chart2->setVisible(!on);
}

void TBandDlg::BondHighlight(int i, int j, int dx, int dy) {
  if (highlightOne_ < 0 || !FormBrantel().cbShowPlotOrb->isChecked()) return;
  int n = Model.OrbitalCount;
  if (i < 1 || i > n || j < 1 || j > n) return;
  // Only the chosen highlight is filled and shown; the other keeps its state until RemoveHighlight
  // hides both.
  ui::TChartSeries* h = Chart3->Series(i == j ? highlightOne_ : highlightPair_);
  double s = Zephrane.CellSize;
  size_t a = static_cast<size_t>(i), b = static_cast<size_t>(j);
  h->Clear();
  // Positions are counted from the middle cell of the 3 x 3 picture, hence the + 1. A single
  // orbital also gets its image on the opposite side: at X = 0 with dx = 1 and a cell size of 100
  // the three marks are at 0, 100 and 200.
  if (i == j) h->AddXY((Model.OrbitalX[a] + 1 - dx) * s, (Model.OrbitalY[a] + 1 - dy) * s);
  h->AddXY((Model.OrbitalX[a] + 1) * s, (Model.OrbitalY[a] + 1) * s);
  h->AddXY((Model.OrbitalX[b] + 1 + dx) * s, (Model.OrbitalY[b] + 1 + dy) * s);
  h->SetActive(true);
}

void TBandDlg::RemoveHighlight() {
  // The series are hidden, not deleted, so their indices stay valid for the next BondHighlight.
  // The range test covers indices that no longer fit the chart.
  for (int i : {highlightOne_, highlightPair_})
    if (i >= 0 && i < Chart3->SeriesCount()) Chart3->Series(i)->SetActive(false);
}

void TBandDlg::ShowAllPictureSeries() {
  for (int i = 0; i < Chart3->SeriesCount(); ++i)
    if (i != highlightOne_ && i != highlightPair_) Chart3->Series(i)->SetActive(true);
}

void TBandDlg::ShowOnlyOrbitals(int a, int b) {
  if (!Zephrane.BandDlgReady) return;
  // The picture is redrawn in full first, which restores labels deleted and series hidden by an
  // earlier selection. It also ticks "Orbitals" and so brings the picture to the front.
  PlotGamma33();
  if (a <= 0) {
    ShowAllPictureSeries();
    return;
  }
  if (labelSeries_ >= 0) {
    ui::TChartSeries* labels = Chart3->Series(labelSeries_);
    for (int o = Model.OrbitalCount; o >= 1; --o) {
      if (o == a || o == b) continue;
      const std::string& text = Model.OrbitalLabel[static_cast<size_t>(o)];
      // Runs backwards because Delete moves the later points down by one; going forwards would
      // skip the point after each deleted one.
      for (int p = labels->Count() - 1; p >= 0; --p)
        if (labels->Label(p) == text) labels->Delete(p);
    }
  }
  for (int i = 0; i < Chart3->SeriesCount(); ++i) {
    if (i == highlightOne_ || i == highlightPair_) continue;
    int tag = Chart3->Series(i)->Tag;
    // Lobes are chosen by orbital number, while frames and labels stay through kLabelTag. The
    // highlights share that tag, so they are skipped above; otherwise this line would switch them
    // on.
    Chart3->Series(i)->SetActive(tag == a || tag == b || tag == kLabelTag);
  }
}

}  // namespace zephrane
