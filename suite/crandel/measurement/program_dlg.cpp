// The program editor (program_dlg.h).
#include "suite/crandel/measurement/program_dlg.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/connection.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/instruments/keithley2400.h"
#include "suite/crandel/measurement/program.h"
#include "suite/crandel/measurement/program_info.h"
#include "suite/ui/qt_text.h"

namespace crandel {

namespace {

double real_of(const QLineEdit* e) {
  double v = 0;
  return morvelan::StrToRealOk(ui::S(e->text()), v) ? v : 0;
}

QString shortest(double v) { return ui::Q(morvelan::GeneralText(v)); }

const char* const Method_Captions[5] = {"SSE", "Resistivity", "Seebeck", "Thermal conductivity", "General"};

}  // namespace

TZadejDlg::TZadejDlg(QWidget* parent) : ui::TForm(parent, "ZadejDlg") {
  SetCaption("Program Input");
  auto* grid = new QGridLayout;
  Layout()->addLayout(grid);
  auto* sample = new QFormLayout;
  grid->addLayout(sample, 0, 0);
  auto edit = [this, sample](const char* name, const char* caption) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    sample->addRow(caption, e);
    return e;
  };
  EditID = edit("EditID", "Identification:");
  EditHeader = edit("EditHeader", "Header:");
  ButtonFileName = new QPushButton(" CLICK HERE TO ENTER DATA FILE NAME ", this);
  ButtonFileName->setObjectName("ButtonFileName");
  sample->addRow("File Name:", ButtonFileName);
  LabelExists = new QLabel("---------", this);
  LabelExists->setObjectName("LabelExists");
  sample->addRow(LabelExists);
  EditContacts = edit("EditContacts", "Contacts (mm)");
  EditWidth = edit("EditWidth", "Width (mm)");
  EditThickness = edit("EditThickness", "Thickness (mm)");
  EditLength = edit("EditLength", "Length (mm)");
  EditWeight = edit("EditWeight", "weight (g)");
  LabelSizeFactor = new QLabel(this);
  sample->addRow(LabelSizeFactor);
  auto* methods = new QVBoxLayout;
  grid->addLayout(methods, 0, 1);
  for (int k = 0; k < 5; ++k) {
    auto* box = new QCheckBox(Method_Captions[k], this);
    box->setObjectName(QString("Method%1").arg(k));
    box->setVisible(MethodBoxShown(static_cast<MethodBox>(k)));
    methods->addWidget(box);
    Methods[static_cast<size_t>(k)] = box;
    connect(box, &QCheckBox::clicked, this, [this, k](bool on) {
      SetMethodBox(static_cast<MethodBox>(k), on);
      ShowProgramInEditor();
    });
  }
  auto* gradient = new QFormLayout;
  methods->addLayout(gradient);
  EditGrad3 = new QLineEdit(this), EditGrad300 = new QLineEdit(this), EditInitialmA = new QLineEdit(this);
  EditRamp = new QLineEdit(this);
  Logarithmic = new QCheckBox(this);
  gradient->addRow(ui::Q(morvelan::FormatText("At %1.0f K", 3.0)), EditGrad3);
  gradient->addRow(ui::Q(morvelan::FormatText("At %1.0f K", 300.0)), EditGrad300);
  gradient->addRow("Initial mA: ", EditInitialmA);
  gradient->addRow("Logarithmic:", Logarithmic);
  gradient->addRow("Ramp Rate (K/min):", EditRamp);
  auto* program = new QVBoxLayout;
  grid->addLayout(program, 1, 0, 1, 2);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  ButtonSet = new QPushButton("SET", this);
  ButtonSet->setObjectName("ButtonSet");
  LabelEstimated = new QLabel(this);
  LabelSegments = new QLabel(this);
  ListBox1 = new QListWidget(this);
  for (QWidget* w : std::initializer_list<QWidget*>{ButtonSet, LabelSegments, LabelEstimated, Memo1, ListBox1})
    program->addWidget(w);
  auto* buttons = new QHBoxLayout;
  Layout()->addLayout(buttons);
  ButtonOK = new QPushButton("OK", this);
  ButtonOK->setObjectName("ButtonOK");
  ButtonOK->setToolTip("Ready for measurement");
  ButtonCancel = new QPushButton("Cancel", this);
  ButtonCancel->setObjectName("ButtonCancel");
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  BindModalButton(ButtonCancel, morvelan::mrCancel);
  connect(ButtonOK, &QPushButton::clicked, this, [this] {
    if (OkClick()) SetModalResult(morvelan::mrOk);
    if (!Failure.empty()) {
      morvelan::AddMessage(Failure);
      Failure.clear();
    }
    morvelan::ShowMessages();
  });
  connect(ButtonSet, &QPushButton::clicked, this, [this] { SetClick(); });
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
    if (filling_) return;
    ProgramModel.Dirty = true;
    RefreshChecks();
  });
  connect(EditID, &QLineEdit::textEdited, this, [this] {
    Program_State.Sample.Sample_ID = ui::S(EditID->text());
    RefreshChecks();
  });
  OnShow = [this] {
    ShowProgramInEditor();
    // A point asked for by the command that opens the editor, once.
    if (SelectedPoint >= 1 && SelectedPoint <= ListBox1->count()) ListBox1->setCurrentRow(SelectedPoint - 1);
    SelectedPoint = 0;
  };
}

void TZadejDlg::ShowProgramInEditor() {
  filling_ = true;
  const CrandelState& st = Program_State;
  const tSample& s = st.Sample;
  const ChosenMethods& c = st.Methods;
  EditID->setText(ui::Q(s.Sample_ID));
  EditHeader->setText(ui::Q(s.Header));
  EditContacts->setText(shortest(s.Contact_Dist_mm));
  EditWidth->setText(shortest(s.Width_mm));
  EditThickness->setText(shortest(s.Thickness_mm));
  EditLength->setText(shortest(s.Length_mm));
  EditWeight->setText(shortest(s.Weight_g));
  const bool flags[5] = {c.Measure_SSE_hyst, c.Measure_Resistivity, c.Measure_Seebeck, c.Measure_Thermal, c.Measure_General};
  for (int k = 0; k < 5; ++k) Methods[static_cast<size_t>(k)]->setChecked(flags[k]);
  EditGrad3->setText(shortest(c.Desired_Gradient_at_003K));
  EditGrad300->setText(shortest(c.Desired_Gradient_at_300K));
  EditInitialmA->setText(shortest(c.GradientCurrent));
  EditRamp->setText(shortest(c.RampRate));
  Logarithmic->setChecked(c.Desired_Gradient_Log);
  QStringList text;
  for (const std::string& line : ProgramModel.ProgramText) text << ui::Q(line);
  Memo1->setPlainText(text.join("\n"));
  filling_ = false;
  PrectiZadani();
}

void TZadejDlg::PrectiZadani() {
  CrandelState& st = Program_State;
  tSample& s = st.Sample;
  ChosenMethods& c = st.Methods;
  SestavTpg();
  s.Sample_ID = ui::S(EditID->text());
  s.Header = ui::S(EditHeader->text());
  s.Contact_Dist_mm = real_of(EditContacts);
  s.Width_mm = real_of(EditWidth);
  s.Thickness_mm = real_of(EditThickness);
  s.Length_mm = real_of(EditLength);
  s.Weight_g = real_of(EditWeight);
  ComputeSizeFactor();
  LabelSizeFactor->setText(ui::Q(morvelan::FormatText("SizeFactor[m-1]: %6.3f", s.Size_Factor)));
  c.Desired_Gradient_at_003K = real_of(EditGrad3);
  c.Desired_Gradient_at_300K = real_of(EditGrad300);
  c.GradientCurrent = std::clamp(real_of(EditInitialmA), 0.02, static_cast<double>(Heater.MaxCurrent));
  c.Desired_Gradient_Log = Logarithmic->isChecked();
  Connection.GradientLawLog = c.Desired_Gradient_Log;
  Connection.GradientLow = c.Desired_Gradient_at_003K;
  Connection.GradientHigh = c.Desired_Gradient_at_300K;
  GradientLawSetup();
  c.RampRate = real_of(EditRamp);
  if (c.RampRate < 0.1) c.RampRate = 1;
  RefreshChecks();
}

void TZadejDlg::SetClick() {
  std::vector<std::string> lines;
  for (const QString& line : Memo1->toPlainText().split('\n')) lines.push_back(ui::S(line));
  while (!lines.empty() && morvelan::CompactSpaces(lines.back()).empty()) lines.pop_back();
  ApplyProgramText(lines);
  filling_ = true;
  QStringList text;
  for (const std::string& line : ProgramModel.ProgramText) text << ui::Q(line);
  Memo1->setPlainText(text.join("\n"));
  filling_ = false;
  ProgramModel.Dirty = false;
  RefreshChecks();
}

void TZadejDlg::RefreshChecks() {
  const ProgramModel_Type& m = ProgramModel;
  ListBox1->clear();
  for (const std::string& line : m.PointList) ListBox1->addItem(ui::Q(line));
  LabelSegments->setText(ui::Q(m.SegmentsLabel));
  LabelEstimated->setText(ui::Q(m.FirstPointNotTemperature ? "!!! SEGMENT 1 must be TEMPERATURE !!!" : m.EstimatedTime));
  const ChosenMethods& c = Program_State.Methods;
  ButtonFileName->setText(ui::Q(c.DataFile.empty() ? " CLICK HERE TO ENTER DATA FILE NAME " : c.DataFile));
  LabelExists->setText(c.DataFileExists ? "  > > > F I L E   E X I S T S < < <  " : "---------");
  ButtonOK->setEnabled(CheckStart());
}

void TZadejDlg::EnableProgramEditorParts(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{Memo1, ButtonSet, ButtonFileName, ListBox1, EditGrad3, EditGrad300,
                                                     EditInitialmA, EditRamp, Logarithmic})
    w->setEnabled(enabled);
  for (QCheckBox* box : Methods) box->setEnabled(enabled);
}

bool TZadejDlg::OkClick() {
  PrectiZadani();
  if (!CheckStart()) {
    morvelan::GetPrompter().MessageDlg("Input not complete", morvelan::mtWarning, morvelan::mbOK);
    return false;
  }
  if (!UlozInfo(Failure)) return true;  // the failure is shown at the command's end
  return true;
}

}  // namespace crandel
