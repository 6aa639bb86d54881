// The "Fermi surface" window.
#include "suite/zephrane/fermi_dlg.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/ui/qchartu.h"
#include "suite/zephrane/band_dlg.h"
#include "suite/zephrane/dos.h"
#include "suite/zephrane/form_parts.h"
#include "suite/zephrane/zephrane_state.h"

namespace zephrane {

using morvelan::FormatText;

namespace {

constexpr ui::TColor kCountOk = 0xddffdd;
// Indexed by plane number, and the order has to match the arrays of FermiCutsType and the chart
// series 0..2.
const char* const kPlaneTitles[3] = {"Fermi XY", "Fermi YZ", "Fermi ZX"};

// The range stays at Qt's default here and is set in FormCreate. Pass nullptr as label when the
// caption need not be recoloured later.
QDoubleSpinBox* RealSpin(QWidget* parent, QGridLayout* g, int row, const char* caption, const char* name,
                         QLabel** label) {
  auto* l = new QLabel(caption, parent);
  g->addWidget(l, row, 0);
  if (label) *label = l;
  auto* s = new QDoubleSpinBox(parent);
  s->setObjectName(name);
  // The C locale keeps the decimal sign a point whatever the system's language.
  s->setLocale(QLocale::c());
  s->setDecimals(3);
  g->addWidget(s, row, 1);
  return s;
}

ui::TSpinEdit* IntSpin(QWidget* parent, QGridLayout* g, int row, const char* caption, const char* name, int max) {
  g->addWidget(new QLabel(caption, parent), row, 0);
  auto* s = new ui::TSpinEdit(parent, name);
  s->SetMinValue(0);
  s->SetMaxValue(max);
  s->SetValue(0);
  g->addWidget(s, row, 1);
  return s;
}

// Colours either the background or the text. A QLabel paints its Window colour only with
// autoFillBackground on, so the flag is switched together with the palette role.
void ColorLabel(QLabel* l, ui::TColor c, bool background) {
  QPalette pal = l->palette();
  pal.setColor(background ? QPalette::Window : QPalette::WindowText, ui::ToQColor(c));
  l->setAutoFillBackground(background);
  l->setPalette(pal);
}

}  // namespace

TFermiDlg::TFermiDlg(QWidget* parent) : TForm(parent, "FermiDlg") {
  SetCaption("Fermi surface");
  auto* row = new QHBoxLayout;
  auto* g = new QGridLayout;
  seFerLevFloat = RealSpin(this, g, 0, "Energy", "seFerLevFloat", nullptr);
  seFerEpsEfloat = RealSpin(this, g, 1, "Epsilon e", "seFerEpsEfloat", &LabelEpsE);
  seFerEpsHfloat = RealSpin(this, g, 2, "Epsilon h", "seFerEpsHfloat", &LabelEpsH);
  sekfx = IntSpin(this, g, 3, "kx:", "sekfx", 50);
  sekfy = IntSpin(this, g, 4, "ky:", "sekfy", 50);
  sekfz = IntSpin(this, g, 5, "kz:", "sekfz", 50);
  SpinEdit1 = IntSpin(this, g, 6, "zone:", "SpinEdit1", 1);
  auto* counters = new QVBoxLayout;
  lbndos = AddLabel(this, counters, "lbndos");
  lbnban = AddLabel(this, counters, "lbnban");
  g->addLayout(counters, 7, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  Button1 = AddButton(this, buttons, "Button1", "Fermi");
  CancelBtn = AddButton(this, buttons, "CancelBtn", "Close");
  g->addLayout(buttons, 8, 0, 1, 2);
  g->setRowStretch(9, 1);
  row->addLayout(g);
  Chart4 = new ui::TChart(this, "Chart4");
  Chart4->setMinimumSize(400, 400);
  row->addWidget(Chart4, 1);
  Layout()->addLayout(row);

  // target is bound to a field of the global FermiState, so the reference kept in the connection
  // outlives this constructor. The edits write straight into that state, and Recompute reads it
  // from there.
  auto changed = [this](double& target, QDoubleSpinBox* s) {
    connect(s, &QDoubleSpinBox::valueChanged, this, [this, &target](double v) {
      // setRange and setValue emit valueChanged as well. Without this guard, setRange(0.01, 100)
      // in FormCreate would lift a new spin box from 0 to 0.01 and store that in FermiState.EpsE,
      // before the setValue that is meant to load the saved 0.2.
      if (creating_) return;
      target = v;
      Recompute();
    });
  };
  changed(FermiState.FermiLevel, seFerLevFloat);
  changed(FermiState.EpsE, seFerEpsEfloat);
  changed(FermiState.EpsH, seFerEpsHfloat);
  // The plane indices are not kept in FermiState; Recompute reads them from the edits each time.
  for (ui::TSpinEdit* s : {sekfx, sekfy, sekfz})
    connect(s->Edit(), &QLineEdit::textChanged, this, [this] {
      if (!creating_) Recompute();
    });
  // A new zone only rescales the axes. The points are mirrored for the new zone at the next
  // Recompute, for example through Button1.
  connect(SpinEdit1->Edit(), &QLineEdit::textChanged, this, [this] { SpinEdit1Change(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Recompute(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
  Chart4->OnClickLegend = [this](int r, Qt::MouseButton, unsigned, int, int) { Chart4ClickLegend(r); };
  Chart4->OnDblClick = [this](int x, int y) {
    // ChartPopup is given only a position, so the chart is made the active one first.
    ui::ActiveChart = Chart4;
    Chart4->CancelMouse();
    ui::ChartPopup(x, y);
  };
  OnCreate = [this] { FormCreate(); };
  // Hides the Fermi line in the band chart but keeps its points; the next Recompute refills it and
  // shows it again. A negative index means there is no such series.
  OnClose = [] {
    TBandDlg& band = BandDlg();
    int f = band.FermiSeriesIndex();
    if (f >= 0) band.Chart1->Series(f)->SetActive(false);
  };
}

// Loads the controls from FermiState and rebuilds the chart's series with creating_ set, so that
// no handler recomputes halfway. The series must be added in exactly this order, because the rest
// of the class finds them by index.
void TFermiDlg::FormCreate() {
  creating_ = true;
  seFerLevFloat->setRange(-1000, 1000);
  seFerLevFloat->setSingleStep(0.1);
  seFerLevFloat->setValue(FermiState.FermiLevel);
  for (QDoubleSpinBox* s : {seFerEpsEfloat, seFerEpsHfloat}) {
    s->setRange(0.01, 100);
    s->setSingleStep(0.01);
  }
  seFerEpsEfloat->setValue(FermiState.EpsE);
  seFerEpsHfloat->setValue(FermiState.EpsH);
  ColorLabel(LabelEpsH, ui::clRed, false);
  ColorLabel(LabelEpsE, ui::clBlack, false);
  ui::ClearChartSeries(Chart4);
  Chart4->SetLegendCheckBoxes(true);
  // Gives series 3 * side + plane: side 1 with plane 2 is series 5, which is what HoleSeries(2)
  // returns.
  for (int side = 0; side < 2; ++side)
    for (int plane = 0; plane < 3; ++plane) {
      int i = Chart4->AddSeries(ui::skPoint, false);
      ui::TChartSeries* s = Chart4->Series(i);
      ui::TColor color = side == 0 ? ui::clBlack : ui::clRed;
      s->SetColor(color);
      s->SetTitle(kPlaneTitles[plane]);
      // Only the electron series get a legend entry; the hole series of the same plane is switched
      // along with it in Chart4ClickLegend.
      s->SetShowInLegend(side == 0);
      ui::TSeriesPointer& p = s->Pointer();
      p.Visible = true;
      p.Style = ui::psDiagCross;
      p.HorizSize = p.VertSize = 2;
      p.PenColor = p.BrushColor = color;
      s->SetActive(plane == 0);
    }
  // The frame lines become series 6..8, behind the six that Recompute clears, so they stay when
  // the cuts are redrawn.
  auto frame = [this](std::initializer_list<std::pair<double, double>> points) {
    int i = Chart4->AddSeries(ui::skLine, false);
    ui::TChartSeries* s = Chart4->Series(i);
    s->SetColor(ui::clBlack);
    s->SetShowInLegend(false);
    for (const auto& [x, y] : points) s->AddXY(x, y);
  };
  // Five points, the first repeated at the end, close the square of the central zone.
  frame({{-1, -1}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}});
  frame({{0, -1}, {0, 1}});
  frame({{-1, 0}, {1, 0}});
  ui::SetAxisMinMax(Chart4->BottomAxis(), -1.1, 1.1);
  ui::SetAxisMinMax(Chart4->LeftAxis(), -1.1, 1.1);
  // The plane indices may not run past the upper k bound set for the DOS grid in the band window,
  // which is consulted only once it is ready.
  if (Zephrane.BandDlgReady) SetPlaneMaximum(ui::SpinEditValue(BandDlg().seDOSkbodu, 20));
  RefreshCounters();
  creating_ = false;
}

void TFermiDlg::SetPlaneMaximum(int n) {
  for (ui::TSpinEdit* s : {sekfx, sekfy, sekfz}) s->SetMaxValue(n);
}

// Recompute needs both counts above 0, so a red label shows which run has still to be made.
void TFermiDlg::RefreshCounters() {
  lbndos->setText(QString::fromStdString(FormatText(" k(dos)=%d ", Zephrane.DosPointCount)));
  lbnban->setText(QString::fromStdString(FormatText(" k(band)=%d ", Zephrane.BandPointCount)));
  ColorLabel(lbndos, Zephrane.DosPointCount > 0 ? kCountOk : ui::clRed, true);
  ColorLabel(lbnban, Zephrane.BandPointCount > 0 ? kCountOk : ui::clRed, true);
}

void TFermiDlg::SpinEdit1Change() {
  if (creating_) return;
  int z = ui::SpinEditValue(SpinEdit1, 0);
  if (z < 0) return;
  // Leaves a margin of 0.1 around the mirrored points, which reach 1 in zone 0 and 2 in zone 1.
  double r = z == 0 ? 1.1 : 2.1;
  ui::SetAxisMinMax(Chart4->BottomAxis(), -r, r);
  ui::SetAxisMinMax(Chart4->LeftAxis(), -r, r);
}

void TFermiDlg::Chart4ClickLegend(int row) {
  int clicked = Chart4->LegendSeries(row);
  if (clicked >= 0 && clicked < 3) {
    ShowPlane(clicked);
    return;
  }
  // Any other result leaves the electron series as they are and copies their state to the holes,
  // so several planes can be visible together.
  for (int p = 0; p < 3; ++p) HoleSeries(p)->SetActive(ElectronSeries(p)->Active());
}

void TFermiDlg::ShowPlane(int plane) {
  for (int p = 0; p < 3; ++p) {
    ElectronSeries(p)->SetActive(p == plane);
    HoleSeries(p)->SetActive(p == plane);
  }
}

void TFermiDlg::Recompute() {
  // Returning before the clearing keeps the cuts and the Fermi line already drawn.
  if (!(Zephrane.DosPointCount > 0 && Zephrane.BandPointCount > 0)) return;
  for (int i = 0; i < 6; ++i) Chart4->Series(i)->Clear();
  FermiSettings s;
  s.Level = FermiState.FermiLevel;
  s.EpsE = FermiState.EpsE;
  s.EpsH = FermiState.EpsH;
  s.Zone = ui::SpinEditValue(SpinEdit1, 0);
  s.Cx = ui::SpinEditValue(sekfx, 0);
  s.Cy = ui::SpinEditValue(sekfy, 0);
  s.Cz = ui::SpinEditValue(sekfz, 0);
  FermiCutsType cuts = ComputeFermiCuts(DosRun, s);
  for (int p = 0; p < 3; ++p) {
    for (const auto& [x, y] : cuts.Electron[static_cast<size_t>(p)]) ElectronSeries(p)->AddXY(x, y);
    for (const auto& [x, y] : cuts.Hole[static_cast<size_t>(p)]) HoleSeries(p)->AddXY(x, y);
  }
  TBandDlg& band = BandDlg();
  int f = band.FermiSeriesIndex();
  if (f >= 0) {
    ui::TChartSeries* line = band.Chart1->Series(f);
    line->Clear();
    // The line runs between the axis ends of this moment; if the band chart's axis changes later,
    // it keeps its old length until the next Recompute.
    line->AddXY(band.Chart1->BottomAxis().Minimum(), FermiState.FermiLevel);
    line->AddXY(band.Chart1->BottomAxis().Maximum(), FermiState.FermiLevel);
    line->SetActive(true);
  }
  // Comes last, so that an event handled here finds the cuts and the line complete.
  morvelan::ProcessMessages();
}

}  // namespace zephrane
