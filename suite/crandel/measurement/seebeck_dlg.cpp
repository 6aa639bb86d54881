// The evaluation dialog (seebeck_dlg.h).
#include "suite/crandel/measurement/seebeck_dlg.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/measurement/seebeck.h"
#include "suite/crandel/control/options_dlg.h"
#include "suite/ui/qchartu.h"
#include "suite/ui/qt_text.h"

namespace crandel {

// Builds the evaluation window and carries text between its widgets and the shared Seebeck record.
// START passes the typed values and the chosen method to SeebeckManualStart with the controls
// locked, then ShowStatus copies the status fields and memo back from the record. The two charts
// receive their series here, and other code reaches these through ChartSeries by chart number and
// creation index. Four of the buttons only call std::function members, which may be set after
// construction.
TSeebeckDlg::TSeebeckDlg(QWidget* parent) : ui::TForm(parent, "SeebeckDlg") {
  SetCaption("Seebeck & Thermal conductivity & Diffusivity");
  GroupBox1 = new QGroupBox(" Parameters ", this);
  GroupBox1->setObjectName("GroupBox1");
  Layout()->addWidget(GroupBox1);
  auto* params = new QFormLayout(GroupBox1);
  EditH = new QLineEdit("0.5", this);
  EditH->setObjectName("EditH");
  params->addRow("Gradient Heater (mA):", EditH);
  cbSebUFast = new QCheckBox("Fast Reading", this);
  cbSebUFast->setObjectName("cbSebUFast");
  EditFastR = new QLineEdit(QString::number(Settings.Diffusivity_Fast_NTRIG), this);
  EditFastR->setObjectName("EditFastR");
  EditFastR->setToolTip(QString("Maximum %1").arg(800));
  params->addRow(cbSebUFast, EditFastR);
  auto* progress = new QHBoxLayout;
  params->addRow(progress);
  // The list holds the addresses of the label members, so the loop assigns the members themselves;
  // their object names can only follow after it.
  for (QLabel** l : {&lbProg, &lbTau, &lbNTau}) {
    *l = new QLabel("0", this);
    progress->addWidget(*l);
  }
  lbProg->setObjectName("lbProg");
  lbTau->setObjectName("lbTau");
  lbNTau->setObjectName("lbNTau");
  RadioGroup1 = new QGroupBox(" Method ", this);
  RadioGroup1->setObjectName("RadioGroup1");
  Layout()->addWidget(RadioGroup1);
  auto* methods = new QHBoxLayout(RadioGroup1);
  // The position in this list is the method number that btnStartSeb1Click hands to
  // SeebeckManualStart, so captions and numbers must keep the same order.
  const char* names[3] = {"Dif+Thc+Seb", "Dif+Thc", "Dif only"};
  for (int k = 0; k < 3; ++k) {
    Method[static_cast<size_t>(k)] = new QRadioButton(names[k], this);
    methods->addWidget(Method[static_cast<size_t>(k)]);
  }
  Method[0]->setChecked(true);
  // The step table in a fixed font, the result lines bold.
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPointSize(8);
  // Labels are numbered from 1 to match Seebeck.Status; StaticText[0] stays nullptr, and a loop
  // over the array has to start at 1.
  for (int k = 1; k <= 8; ++k) {
    auto* l = new QLabel(this);
    l->setObjectName(QString("StaticText%1").arg(k));
    if (k >= 2 && k <= 4) l->setFont(fixed);
    if (k == 1 || (k >= 5 && k <= 7)) {
      QFont bold = l->font();
      bold.setBold(true);
      l->setFont(bold);
    }
    StaticText[static_cast<size_t>(k)] = l;
    Layout()->addWidget(l);
  }
  Memo2 = new QPlainTextEdit(this);
  Memo2->setObjectName("Memo2");
  Memo2->setReadOnly(true);
  Layout()->addWidget(Memo2);
  // The diffusivity signal with its slope, smoothing and the two tau
  // constructions; below it tau and Tx along the series and the fast bursts.
  ChartSeb = new ui::TChart(this, "ChartSeb");
  ChartSeb2 = new ui::TChart(this, "ChartSeb2");
  for (ui::TChart* c : {ChartSeb, ChartSeb2}) {
    c->setMinimumSize(300, 160);
    c->SetLegendVisible(true);
    Layout()->addWidget(c, 1);
    AttachChartPopup(c);
  }
  const char* first[5] = {"Tup", "slope", "smooth", "TauSmo", "TauFit"};
  const ui::TColor colours[6] = {0xFF0000, 0x008000, 0x000000, 0x0000FF, 0x800080, 0x808000};
  // Creation order fixes the series numbers 0 to 4 that the lines below and callers of ChartSeries
  // rely on, so a new series belongs at the end.
  for (int k = 0; k < 5; ++k) {
    const int i = k == 3 || k == 4 ? ChartSeb->AddSeries(ui::skLine, false) : ui::AddLineSeries(ChartSeb, colours[k]);
    ChartSeb->Series(i)->SetColor(colours[k]);
    ChartSeb->Series(i)->SetTitle(first[k]);
  }
  const std::string tup = morvelan::DelBlanks(ChannelDefs[Ch_Tup].Name);
  // Replaces the title "Tup" by the first three characters of the channel's own name plus "/sec":
  // a channel named "Tup" gives "Tup/sec" and is cut back to "Tup".
  ChartSeb->Series(0)->SetTitle(morvelan::FormatText("%s/sec", tup).substr(0, 3));
  // The slope has its own axis because its size differs from that of the signal; on a shared axis
  // one of the two could look flat.
  ChartSeb->Series(1)->SetVertAxis(ui::aRightAxis);
  ChartSeb->Series(2)->SetTitle("smoo");
  ChartSeb->Series(3)->SetShowInLegend(false);
  ChartSeb->Series(4)->SetShowInLegend(false);
  const char* second[6] = {"Tau", "Tx", "T3", "T4", "T5", "T6"};
  for (int k = 0; k < 6; ++k) {
    const int i = ui::AddLineSeries(ChartSeb2, colours[k]);
    ChartSeb2->Series(i)->SetTitle(second[k]);
  }
  ChartSeb2->Series(1)->SetVertAxis(ui::aRightAxis);
  auto* buttons = new QHBoxLayout;
  Layout()->addLayout(buttons);
  auto button = [&](const char* name, const char* caption) { return AddNamedButton(this, buttons, name, caption); };
  btnStartSeb1 = button("btnStartSeb1", "START");
  btnShowFit = button("btnShowFit", "Show Fit");
  btnFitStab = button("btnFitStab", "Fit Stab");
  btnOpen = button("btnOpen", "Open");
  ButtonSave = button("ButtonSave", "Save As");
  CancelBtn = button("CancelBtn", "Cancel");
  btnFitStab->hide();
  btnOpen->hide();
  connect(btnStartSeb1, &QPushButton::clicked, this, [this] { btnStartSeb1Click(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
  // The hook is tested at each click, not here, so it may be set or replaced after the dialog
  // exists; while it is empty the button does nothing.
  connect(btnShowFit, &QPushButton::clicked, this, [this] { if (ShowFit) ShowFit(); });
  connect(btnFitStab, &QPushButton::clicked, this, [this] { if (FitStab) FitStab(); });
  connect(btnOpen, &QPushButton::clicked, this, [this] { if (Open) Open(); });
  connect(ButtonSave, &QPushButton::clicked, this, [this] { if (Save) Save(); });
  // ESC stops the reading; any key while nothing reads gives the controls back.
  OnKeyDown = [this](int& key, unsigned) {
    // While a reading runs, keys other than ESC fall through both branches and the controls stay
    // as they are. ESC with no reading running counts as any other key.
    CrandelState& st = Program_State;
    if (key == Qt::Key_Escape && st.ReadingOn) {
      if (st.Hooks.StopReading) st.Hooks.StopReading();
    } else if (!st.ReadingOn) {
      EnableControls(true);
    }
  };
}

void TSeebeckDlg::PlaceSeebeckDialog(int stabWidth) { move(stabWidth, 0); }

void TSeebeckDlg::VymazGraf1() { ClearChartSeries(1, -1); }
void TSeebeckDlg::VymazGraf2() { ClearChartSeries(2, -1); }
void TSeebeckDlg::VymazGrafy() {
  VymazGraf1();
  VymazGraf2();
}

// A chart number other than 1 or 2 and a series index outside 0..SeriesCount()-1 both give
// nullptr, so callers test the result instead of the range.
ui::TChartSeries* TSeebeckDlg::ChartSeries(int chart, int series) const {
  const ui::TChart* c = chart == 1 ? ChartSeb : chart == 2 ? ChartSeb2 : nullptr;
  return c && series >= 0 && series < c->SeriesCount() ? c->Series(series) : nullptr;
}

// Any negative series number clears the whole chart, not only -1. An index past the last series
// matches nothing and leaves the chart unchanged. The series themselves stay, only their points
// go.
void TSeebeckDlg::ClearChartSeries(int chart, int series) {
  const ui::TChart* c = chart == 1 ? ChartSeb : chart == 2 ? ChartSeb2 : nullptr;
  if (!c) return;
  for (int k = 0; k < c->SeriesCount(); ++k)
    if (series < 0 || k == series) c->Series(k)->Clear();
}

// Disabling a group box also disables the widgets inside it, so the edits and radio buttons need
// no entry here. Cancel and Show Fit are left out and stay usable during a measurement.
void TSeebeckDlg::EnableControls(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{btnStartSeb1, ButtonSave, GroupBox1, RadioGroup1}) w->setEnabled(on);
}

// The controls are locked before the call so that START cannot be clicked again while the
// measurement runs. They are released and the status is redrawn whether or not anything ran, since
// the result of SeebeckManualStart is not used.
void TSeebeckDlg::btnStartSeb1Click() {
  int method = 0;
  for (int k = 0; k < 3; ++k)
    if (Method[static_cast<size_t>(k)]->isChecked()) method = k;
  // Passed by reference: SeebeckManualStart may limit the count, and the text written back to the
  // edit shows the value in use.
  std::string fast = ui::S(EditFastR->text());
  EnableControls(false);
  SeebeckManualStart(ui::S(EditH->text()), fast, cbSebUFast->isChecked(), method);
  EditFastR->setText(ui::Q(fast));
  EnableControls(true);
  ShowStatus();
}

void TSeebeckDlg::ShowStatus() {
  for (size_t k = 1; k <= 8; ++k) {
    StaticText[k]->setText(ui::Q(Seebeck.Status[k]));
    const uint32_t bg = Seebeck.StatusBackground[k];
    // The colour is padded to six hex digits, so 0x00FF00 becomes "#00ff00" and not "#ff00". An
    // empty style sheet removes the colour of an earlier call, which is why 0 cannot stand for
    // black.
    StaticText[k]->setStyleSheet(bg ? QString("background-color: #%1").arg(bg, 6, 16, QChar('0')) : QString());
  }
  QStringList memo;
  for (const std::string& line : Seebeck.Memo) memo << ui::Q(line);
  Memo2->setPlainText(memo.join("\n"));
}

}  // namespace crandel
