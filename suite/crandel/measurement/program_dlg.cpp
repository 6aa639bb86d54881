// The program editor (program_dlg.h).
#include "suite/crandel/measurement/program_dlg.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QSignalBlocker>
#include <cmath>
#include <QGridLayout>
#include <QHBoxLayout>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/options_dlg.h"
#include "suite/crandel/control/connection.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/instruments/keithley2400.h"
#include "suite/crandel/measurement/program.h"
#include "suite/crandel/measurement/program_info.h"
#include "suite/common/file_io.h"
#include "suite/ui/qchartu.h"
#include "suite/ui/qt_text.h"

namespace crandel {

namespace {

// An empty or unreadable field counts as 0; the readers below then apply their own substitutes,
// such as ramp rate 1 or length 10.
double real_of(const QLineEdit* e) {
  double v = 0;
  return morvelan::StrToRealOk(ui::S(e->text()), v) ? v : 0;
}

QString shortest(double v) { return ui::Q(morvelan::GeneralText(v)); }

// Indexed by MethodBox, so the order must follow that enum.
const char* const Method_Captions[5] = {"SSE", "Resistivity", "Seebeck", "Thermal conductivity", "General"};

}  // namespace

// Builds and connects the widgets; OnShow fills in the program each time the window is shown. From
// then on data goes in a circle: ShowProgramInEditor writes Program_State and ProgramModel into
// the widgets, PrectiZadani reads the edit fields back, and RefreshChecks updates labels, colours
// and buttons from the model.
TZadejDlg::TZadejDlg(QWidget* parent) : ui::TForm(parent, "ZadejDlg") {
  SetCaption("Program Input");
  auto* grid = new QGridLayout;
  Layout()->addLayout(grid);
  auto group = [this](const char* name, const char* caption) {
    auto* g = new QGroupBox(caption, this);
    g->setObjectName(name);
    return g;
  };
  GroupSample = group("GroupSample", " Sample ");
  grid->addWidget(GroupSample, 0, 0);
  auto* sample_box = new QVBoxLayout(GroupSample);
  auto* sample = new QFormLayout;
  sample_box->addLayout(sample);
  auto edit = [this](QFormLayout* form, const char* name, const char* caption) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    auto* l = new QLabel(caption, this);
    // The label's name is derived from the field's, which is how LabelID is found just below:
    // "EditID" gives "EditIDLabel".
    l->setObjectName(QString(name) + "Label");
    form->addRow(l, e);
    return e;
  };
  EditID = edit(sample, "EditID", "Identification:");
  LabelID = findChild<QLabel*>("EditIDLabel");
  // RefreshChecks colours this label through its palette, and the Window colour shows only when
  // the widget fills its own background. The same holds for LabelExists, GroupMethods and
  // GroupProgram.
  LabelID->setAutoFillBackground(true);
  EditHeader = edit(sample, "EditHeader", "Header:");
  ButtonFileName = new QPushButton(" CLICK HERE TO ENTER DATA FILE NAME ", this);
  ButtonFileName->setObjectName("ButtonFileName");
  sample->addRow("File Name:", ButtonFileName);
  LabelExists = new QLabel("---------", this);
  LabelExists->setObjectName("LabelExists");
  LabelExists->setAutoFillBackground(true);
  sample->addRow(LabelExists);
  // The dimensions (hidden for a diode calibration).
  GroupDimensions = group("GroupDimensions", "");
  GroupDimensions->setFlat(true);
  sample_box->addWidget(GroupDimensions);
  auto* dims = new QFormLayout(GroupDimensions);
  EditContacts = edit(dims, "EditContacts", "Contacts (mm)");
  EditWidth = edit(dims, "EditWidth", "Width (mm)");
  EditThickness = edit(dims, "EditThickness", "Thickness (mm)");
  EditLength = edit(dims, "EditLength", "Length (mm)");
  EditWeight = edit(dims, "EditWeight", "weight (g)");
  LabelSizeFactor = new QLabel(this);
  LabelSizeFactor->setObjectName("LabelSizeFactor");
  dims->addRow(LabelSizeFactor);
  auto* right = new QVBoxLayout;
  grid->addLayout(right, 0, 1);
  GroupMethods = group("GroupMethods", " Measurement Methods ");
  GroupMethods->setAutoFillBackground(true);
  right->addWidget(GroupMethods);
  auto* methods = new QVBoxLayout(GroupMethods);
  for (int k = 0; k < 5; ++k) {
    auto* box = new QCheckBox(Method_Captions[k], this);
    box->setObjectName(QString("Method%1").arg(k));
    box->setVisible(MethodBoxShown(static_cast<MethodBox>(k)));
    methods->addWidget(box);
    Methods[static_cast<size_t>(k)] = box;
    // clicked comes from the user, not from setChecked, so refilling the boxes in
    // ShowProgramInEditor does not lead back here. The refill is needed because SetMethodBox can
    // clear other boxes than the one clicked.
    connect(box, &QCheckBox::clicked, this, [this, k](bool on) {
      SetMethodBox(static_cast<MethodBox>(k), on);
      ShowProgramInEditor();
    });
  }
  GroupGradient = group("GroupGradient", " Seebeck gradient (K) ");
  right->addWidget(GroupGradient);
  // Only where the cell measures the Seebeck coefficient or the conductivity.
  GroupGradient->setVisible(MethodBoxShown(Box_Seebeck) || MethodBoxShown(Box_Thermal));
  auto* gradient = new QFormLayout(GroupGradient);
  EditGrad3 = new QLineEdit(this), EditGrad300 = new QLineEdit(this), EditInitialmA = new QLineEdit(this);
  EditRamp = new QLineEdit(this);
  Logarithmic = new QCheckBox(this);
  gradient->addRow(ui::Q(morvelan::FormatText("At %1.0f K", 3.0) + ":"), EditGrad3);
  gradient->addRow(ui::Q(morvelan::FormatText("At %1.0f K", 300.0) + ":"), EditGrad300);
  gradient->addRow("Initial mA: ", EditInitialmA);
  gradient->addRow("Logarithmic:", Logarithmic);
  GroupRamp = group("GroupRamp", " Temperature Ramp ");
  right->addWidget(GroupRamp);
  auto* ramp = new QFormLayout(GroupRamp);
  ramp->addRow("Ramp Rate (K/min):", EditRamp);
  GroupProgram = group("GroupProgram", " Temperature program ");
  GroupProgram->setAutoFillBackground(true);
  grid->addWidget(GroupProgram, 1, 0, 1, 2);
  auto* program = new QVBoxLayout(GroupProgram);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  ButtonSet = new QPushButton("SET", this);
  ButtonSet->setObjectName("ButtonSet");
  ButtonView = new QPushButton("Show Grid", this);
  ButtonView->setObjectName("ButtonView");
  ButtonView->setCheckable(true);
  ButtonView->setChecked(true);
  LabelEstimated = new QLabel(this);
  LabelSegments = new QLabel(this);
  LabelHeading = new QLabel(ui::Q(morvelan::FormatText(" %8s %8s %6s %6s %3s", "Start", "End", "Step", "Data", "TMH")), this);
  LabelHeading->setObjectName("LabelHeading");
  StringGrid1 = new ui::TStringGrid(this, "StringGrid1");
  StringGrid1->SetColCount(9);
  StringGrid1->SetFixedCols(2);
  StringGrid1->SetFixedRows(1);
  const int widths[7] = {90, 16, 48, 48, 48, 48, 32};
  for (int c = 0; c < 7; ++c) StringGrid1->SetColWidth(c, widths[c]);
  // Rows are dragged by their header; the model takes the move and the
  // grid is refilled in the new order.
  StringGrid1->verticalHeader()->setSectionsMovable(true);
  // from and to are visual positions. The header is moved back first, with its signals blocked so
  // that this does not call the handler again, and the model takes the move instead; otherwise the
  // refilled grid would show the row shifted twice.
  connect(StringGrid1->verticalHeader(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
    QHeaderView* h = StringGrid1->verticalHeader();
    const QSignalBlocker block(h);
    h->moveSection(to, from);
    MoveGridRow(from, to);
  });
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  LabelListHead = new QLabel("Sg-Dat:  Temp(K)  Mag(T) Heat(mA)", this);
  LabelListHead->setObjectName("LabelListHead");
  LabelMeasured = new QLabel(this);
  LabelMeasured->setObjectName("LabelMeasured");
  Chart1 = new ui::TChart(this, "Chart1");
  Chart1->setMinimumSize(240, 160);
  const struct {
    const char* title;
    ui::TColor colour;
    bool right;
  } series[4] = {{"Temp(K)", 0x000000, false}, {"Mag(H)", 0xFF0000, true}, {"Heat(mA)", 0x0000FF, true},
                 {"Heat(mA)", 0x0000FF, false}};
  // Series numbers follow the table's order, and DrawChart relies on it: 0 temperature, 1 field, 2
  // and 3 the heater current, once for each vertical axis.
  for (const auto& s : series) {
    ui::TChartSeries* line = Chart1->Series(ui::AddLineSeries(Chart1, s.colour));
    line->SetTitle(s.title);
    if (s.right) line->SetVertAxis(ui::aRightAxis);
  }
  Chart1->OnClickSeries = [this](int series, int index, Qt::MouseButton, unsigned, int, int) {
    // x is the point number counted from 1, as DrawChart sets it, so point 7 selects list row 6.
    const int point = static_cast<int>(std::lround(Chart1->Series(series)->XValue(index)));
    if (point >= 1 && point <= ListBox1->count()) ListBox1->setCurrentRow(point - 1);
  };
  AttachChartPopup(Chart1);
  auto* view_row = new QHBoxLayout;
  program->addLayout(view_row);
  for (QWidget* w : std::initializer_list<QWidget*>{ButtonSet, ButtonView, LabelSegments, LabelEstimated, LabelMeasured})
    view_row->addWidget(w);
  auto* lists = new QHBoxLayout;
  program->addLayout(lists, 1);
  auto* text_column = new QVBoxLayout;
  lists->addLayout(text_column, 1);
  for (QWidget* w : std::initializer_list<QWidget*>{LabelHeading, Memo1, StringGrid1}) text_column->addWidget(w);
  auto* list_column = new QVBoxLayout;
  lists->addLayout(list_column);
  list_column->addWidget(LabelListHead);
  list_column->addWidget(ListBox1);
  lists->addWidget(Chart1, 1);
  StringGrid1->hide();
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
  // OkClick returns true even when saving the info failed, leaving the reason in Failure; the
  // modal result is set and the message follows. Clearing Failure keeps a later press from
  // reporting it again.
  connect(ButtonOK, &QPushButton::clicked, this, [this] {
    if (OkClick()) SetModalResult(morvelan::mrOk);
    if (!Failure.empty()) {
      morvelan::AddMessage(Failure);
      Failure.clear();
    }
    morvelan::ShowMessages();
  });
  connect(ButtonSet, &QPushButton::clicked, this, [this] { SetClick(); });
  // Pressed means the text view and released the grid; the caption names the view the next click
  // brings.
  connect(ButtonView, &QPushButton::clicked, this, [this](bool down) { ShowTextView(down); });
  StatusBar1 = new ui::TStatusBar(this, "StatusBar1");
  StatusBar1->AddPanel(400);
  StatusBar1->AddPanel(100);
  StatusBar1->PanelLabel(0)->setObjectName(ui::Q(Editor_Status_Item));
  Layout()->addWidget(StatusBar1);
  ui::BuildMenuBar(MenuBar(), {
      {0, "File1", "&File", nullptr},
      {1, "OpenInfoBoth", "&Open Info - Both Sample&&Measurement", [this] { OpenInfo(0); }},
      {1, "OpenInfoSample", "Open Info - Sample (blue)", [this] { OpenInfo(1); }},
      {1, "OpenInfoMeasurement", "Open Info - Measurement (green)", [this] { OpenInfo(2); }},
      {1, "SaveInfo1", "&Save Info", [this] { SaveInfo(); }},
      {1, "SaveInfoAs1", "Save Info &As...", [this] { SaveInfoAs(); }},
      {1, "New1", "New", [this] { NewClick(); }},
      {1, "Exit1", "Exit", [this] { SetModalResult(morvelan::mrCancel); close(); }},
  });
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
    // setPlainText fires textChanged too; without this guard, filling the box would mark the
    // program as changed.
    if (filling_) return;
    ProgramModel.Dirty = true;
    RefreshChecks();
  });
  // textEdited is not sent for setText, so filling in the form does not come through here. The
  // identification is stored at each keystroke because the OK button depends on it.
  connect(EditID, &QLineEdit::textEdited, this, [this] {
    Program_State.Sample.Sample_ID = ui::S(EditID->text());
    RefreshChecks();
  });
  // Typing a dimension shows the size factor it makes.
  for (QLineEdit* e : {EditContacts, EditWidth, EditThickness, EditLength, EditWeight})
    connect(e, &QLineEdit::textEdited, this, [this] { ShowSizeFactor(); });
  connect(ButtonFileName, &QPushButton::clicked, this, [this] { FileNameClick(); });
  // The point is selected after the refill because RefreshChecks clears and rebuilds ListBox1.
  // SelectedPoint counts from 1, and 0 means none.
  OnShow = [this] {
    ShowProgramInEditor();
    // A point asked for by the command that opens the editor, once.
    if (SelectedPoint >= 1 && SelectedPoint <= ListBox1->count()) ListBox1->setCurrentRow(SelectedPoint - 1);
    SelectedPoint = 0;
  };
}

// The edit fields must all be filled before PrectiZadani at the end, which reads them back into
// Program_State: a field left out here would overwrite the state with its old content. Text typed
// in Memo1 but not yet applied is replaced by ProgramText.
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
  LabelMeasured->setText(ProgramModel.PointsDone > 0
                             ? ui::Q(morvelan::FormatText("Measured Data=%d", ProgramModel.PointsDone))
                             : QString());
  // A diode calibration has no methods, gradient or dimensions to choose.
  const bool measurement = !c.CalibrationMode;
  GroupMethods->setVisible(measurement);
  GroupGradient->setVisible(measurement && (MethodBoxShown(Box_Seebeck) || MethodBoxShown(Box_Thermal)));
  GroupDimensions->setVisible(measurement);
  PrectiZadani();
}

// Stores the dimensions as well as showing the factor. A zero among contacts, width and thickness
// shows 1000.000, and an empty length is stored as 10 while its field stays empty.
void TZadejDlg::ShowSizeFactor() {
  tSample& s = Program_State.Sample;
  s.Contact_Dist_mm = real_of(EditContacts);
  s.Width_mm = real_of(EditWidth);
  s.Thickness_mm = real_of(EditThickness);
  s.Length_mm = real_of(EditLength);
  s.Weight_g = real_of(EditWeight);
  ComputeSizeFactor();
  LabelSizeFactor->setText(ui::Q(morvelan::FormatText("SizeFactor[m-1]: %6.3f", s.Size_Factor)));
}

void TZadejDlg::FileNameClick() {
  const ChosenMethods& c = Program_State.Methods;
  const std::string ext = "." + c.DataExtension;
  morvelan::FileDialogRequest req;
  req.filter = morvelan::FormatText("%s data (*%s)|*%s", Program_Name, ext, ext);
  req.defaultExt = c.DataExtension;
  req.fileName = c.DataFile;
  req.initialDir = Program_State.DataDirectory;
  morvelan::FileDialogResult res;
  if (!morvelan::GetPrompter().SaveFileDialog(req, res) || res.files.empty()) return;
  std::string name = res.files.front();
  // A chosen name may carry the info extension; it is cut out before SetDataFileName puts on the
  // data extension, so picking an info file names the data file that belongs to it.
  if (const size_t at = name.find(Info_Extension); at != std::string::npos) name.erase(at, Info_Extension.size());
  SetDataFileName(name, c.DataExtension);
  RefreshChecks();
}

// Takes the edit fields into Program_State and Connection. The program itself is rebuilt from
// ProgramModel.Rows, not from the text box, whose content gets into the rows through SetClick.
// OpenInfo, SaveInfo, SaveInfoAs and OkClick call this before they use the state.
void TZadejDlg::PrectiZadani() {
  CrandelState& st = Program_State;
  tSample& s = st.Sample;
  ChosenMethods& c = st.Methods;
  SestavTpg();
  s.Sample_ID = ui::S(EditID->text());
  s.Header = ui::S(EditHeader->text());
  ShowSizeFactor();
  c.Desired_Gradient_at_003K = real_of(EditGrad3);
  c.Desired_Gradient_at_300K = real_of(EditGrad300);
  // An empty field reads as 0 and becomes 0.02 mA; a value above the heater's maximum is cut to
  // it. The field keeps what was typed until the next refill.
  c.GradientCurrent = std::clamp(real_of(EditInitialmA), 0.02, static_cast<double>(Heater.MaxCurrent));
  c.Desired_Gradient_Log = Logarithmic->isChecked();
  Connection.GradientLawLog = c.Desired_Gradient_Log;
  Connection.GradientLow = c.Desired_Gradient_at_003K;
  Connection.GradientHigh = c.Desired_Gradient_at_300K;
  GradientLawSetup();
  c.RampRate = real_of(EditRamp);
  // Anything below 0.1 K/min, an empty field included, becomes 1 and not the limit: 0.05 gives 1.
  if (c.RampRate < 0.1) c.RampRate = 1;
  RefreshChecks();
}

// In the text view the lines become the program and the box is refilled with the normalised text.
// In the grid view the box is not read, because applying it would undo a row order made by
// dragging.
void TZadejDlg::SetClick() {
  // In the grid view the rows (perhaps moved) stand as they are.
  if (TextView) {
    std::vector<std::string> lines;
    // Blank lines at the end are removed next, because ApplyProgramText would turn those of the
    // main program into empty, invalid rows; blank lines in between stay.
    for (const QString& line : Memo1->toPlainText().split('\n')) lines.push_back(ui::S(line));
    while (!lines.empty() && morvelan::CompactSpaces(lines.back()).empty()) lines.pop_back();
    ApplyProgramText(lines);
    filling_ = true;
    QStringList text;
    for (const std::string& line : ProgramModel.ProgramText) text << ui::Q(line);
    Memo1->setPlainText(text.join("\n"));
    filling_ = false;
  }
  SestavTpg();
  ProgramModel.Dirty = false;
  RefreshChecks();
}

// Shows the model without reading the input fields, so it can run after any change. The text from
// CheckStart serves twice: when empty it enables OK, otherwise its words choose what is painted
// red.
void TZadejDlg::RefreshChecks() {
  const ProgramModel_Type& m = ProgramModel;
  ListBox1->clear();
  for (const std::string& line : m.PointList) ListBox1->addItem(ui::Q(line));
  LabelSegments->setText(ui::Q(m.SegmentsLabel));
  LabelEstimated->setText(ui::Q(m.FirstPointNotTemperature ? "!!! SEGMENT 1 must be TEMPERATURE !!!" : m.EstimatedTime));
  const ChosenMethods& c = Program_State.Methods;
  ButtonFileName->setText(ui::Q(c.DataFile.empty() ? " CLICK HERE TO ENTER DATA FILE NAME " : c.DataFile));
  LabelExists->setText(c.DataFileExists ? "  > > > F I L E   E X I S T S < < <  " : "---------");
  std::string missing;
  ButtonOK->setEnabled(CheckStart(&missing));
  // What is missing shows red: the methods, the identification, the program.
  auto paint = [](QWidget* w, bool red) {
    // The palette is copied, changed and set again, because palette() returns a constant
    // reference. What is no longer missing gets the application's own colour back.
    QPalette p = w->palette();
    p.setColor(QPalette::Window, red ? QColor(Qt::red) : QApplication::palette().color(QPalette::Window));
    w->setPalette(p);
  };
  paint(GroupMethods, missing.find("method") != std::string::npos);
  paint(LabelID, missing.find("identification") != std::string::npos);
  paint(GroupProgram, missing.find("program") != std::string::npos);
  {
    QPalette p = LabelExists->palette();
    // 56831 is 0x00DDFF in the BGR order of colour values: a yellow-orange.
    p.setColor(QPalette::Window, c.DataFileExists ? QColor(0xFF, 0xDD, 0x00) : QApplication::palette().color(QPalette::Window));
    LabelExists->setPalette(p);
  }
  SetCaption(Program_State.Sample.DataName.empty() || c.DataFile.empty()
                 ? std::string("Program Input")
                 : morvelan::FormatText("%s - %s", "Program Input", Program_State.Sample.DataName));
  ButtonSet->setEnabled(m.Dirty);
  // Save Info is offered only for a named data file that did not exist when SetDataFileName last
  // looked.
  if (QAction* save = ui::FindMenuItem(this, "SaveInfo1")) save->setEnabled(!c.DataFile.empty() && !c.DataFileExists);
  if (!TextView) FillGrid();
  DrawChart();
}

void TZadejDlg::ShowTextView(bool text) {
  if (!text && TextView) SetClick();  // leaving the text applies it
  if (text && !TextView) SestavTpg();   // leaving the grid
  // Set after the two lines above, which depend on the former view: SetClick reads the text box
  // only while TextView is true.
  TextView = text;
  ButtonView->setChecked(text);
  ButtonView->setText(text ? "Show Grid" : "Edit Text");
  Memo1->setVisible(text);
  LabelHeading->setVisible(text);
  StringGrid1->setVisible(!text);
  // SetClick ran while TextView was still true, so its RefreshChecks did not fill the grid.
  if (!text) FillGrid();
}

void TZadejDlg::FillGrid() {
  const std::vector<ProgramRow>& rows = ProgramModel.Rows;
  StringGrid1->BeginUpdate();
  // One heading row and at least one row below it, so an empty program shows a blank row.
  StringGrid1->SetRowCount(std::max<int>(2, static_cast<int>(rows.size()) + 1));
  const char* heads[7] = {"", " ", "Start", "End", "Step", "Data", "TMH"};
  for (int c = 0; c < 9; ++c) StringGrid1->Cells[c][0] = std::string(c < 7 ? heads[c] : "");
  // Columns 7 and 8 and rows without a program row are written as blanks, which wipes what earlier
  // content left there.
  for (int r = 1; r < StringGrid1->RowCount(); ++r)
    for (int c = 0; c < 9; ++c)
      StringGrid1->Cells[c][r] = r <= static_cast<int>(rows.size()) && c < 7
                                     ? rows[static_cast<size_t>(r - 1)].Cells[static_cast<size_t>(c)]
                                     : std::string();
  StringGrid1->EndUpdate();
}

// from and to are grid rows, so 1 is Rows[0] and the heading 0 is refused. Inserting at to - 1
// after the erase puts the row at position to in both directions: A B C D with 1 to 3 becomes B C
// A D. The points stay as they were until SET; Dirty enables that button and blocks OK.
void TZadejDlg::MoveGridRow(int from, int to) {
  std::vector<ProgramRow>& rows = ProgramModel.Rows;
  const int n = static_cast<int>(rows.size());
  if (from < 1 || to < 1 || from > n || to > n || from == to) return;
  ProgramRow moved = rows[static_cast<size_t>(from - 1)];
  rows.erase(rows.begin() + (from - 1));
  rows.insert(rows.begin() + (to - 1), moved);
  ProgramModel.Dirty = true;
  FillGrid();
  RefreshChecks();
}

void TZadejDlg::DrawChart() {
  std::vector<double> x, t, m, h;
  int k = 0;
  for (const ProgramPoint& p : ProgramModel.Points) {
    x.push_back(++k);
    t.push_back(p.T), m.push_back(p.M), h.push_back(p.H);
  }
  Chart1->Series(0)->SetData(x, t);
  Chart1->Series(1)->SetData(x, m);
  Chart1->Series(2)->SetData(x, h);
  Chart1->Series(3)->SetData(x, h);
}

// Typed entries are stored before the file is read, because the refill afterwards shows the state
// and would otherwise drop those the file does not replace, for example the sample's header when
// only the measurement part is opened.
void TZadejDlg::OpenInfo(int part) {
  morvelan::FileDialogRequest req;
  req.filter = morvelan::FormatText("Info file (*%s)|*%s", Info_Extension, Info_Extension);
  req.defaultExt = "sebinf";
  req.initialDir = Program_State.DataDirectory;
  req.fileMustExist = true;
  morvelan::FileDialogResult res;
  if (!morvelan::GetPrompter().OpenFileDialog(req, res) || res.files.empty()) return;
  PrectiZadani();
  if (OpenInfoFile(res.files[0], part)) ShowProgramInEditor();
  morvelan::ShowMessages();
}

void TZadejDlg::SaveInfo() {
  const ChosenMethods& c = Program_State.Methods;
  // Nothing is written without a data file name or when the data file exists. The disk is asked
  // again because the file may have appeared since DataFileExists was set.
  if (c.DataFile.empty() || morvelan::FileExists(c.DataFile)) return;
  PrectiZadani();
  std::string failure;
  if (!UlozInfo(failure)) morvelan::AddMessage(failure);
  morvelan::ShowMessages();
}

// Unlike SaveInfo this writes to a freely chosen path, so it works without a data file name and
// also when the data file exists; the dialog is asked for an overwrite prompt.
void TZadejDlg::SaveInfoAs() {
  morvelan::FileDialogRequest req;
  req.filter = morvelan::FormatText("Info file (*%s)|*%s", Info_Extension, Info_Extension);
  req.defaultExt = "sebinf";
  req.fileName = Program_State.Sample.DataName;
  req.initialDir = Program_State.DataDirectory;
  req.overwritePrompt = true;
  morvelan::FileDialogResult res;
  if (!morvelan::GetPrompter().SaveFileDialog(req, res) || res.files.empty()) return;
  PrectiZadani();
  std::string failure;
  if (!WriteProgramInfo(res.files[0], true, failure)) morvelan::AddMessage(failure);
  morvelan::ShowMessages();
}

// NewProgram also forgets the measured-point count and the data file name, while the method boxes
// remain. Any answer but OK leaves everything untouched.
void TZadejDlg::NewClick() {
  if (morvelan::GetPrompter().MessageDlg("Clear Input?", morvelan::mtConfirmation, morvelan::mbOKCancel) !=
      morvelan::mrOk)
    return;
  NewProgram();
  ShowProgramInEditor();
}

// The sample fields are not in this list: identification, header and dimensions stay editable
// while the program parts are locked.
void TZadejDlg::EnableProgramEditorParts(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{Memo1, ButtonSet, ButtonFileName, ListBox1, EditGrad3, EditGrad300,
                                                     EditInitialmA, EditRamp, Logarithmic})
    w->setEnabled(enabled);
  for (QCheckBox* box : Methods) box->setEnabled(enabled);
}

// The fields are stored before CheckStart so that it judges what is on the screen. The overwrite
// question appears when both the data file and its info file exist; declining it keeps the editor
// open.
bool TZadejDlg::OkClick() {
  PrectiZadani();
  if (!CheckStart()) {
    morvelan::GetPrompter().MessageDlg("Input not complete", morvelan::mtWarning, morvelan::mbOK);
    return false;
  }
  const std::string& data = Program_State.Methods.DataFile;
  const std::string info = morvelan::ChangeFileExt(data, Info_Extension);
  if (morvelan::FileExists(data) && morvelan::FileExists(info) &&
      morvelan::GetPrompter().MessageDlg(morvelan::FormatText("Overwrite %s?", info), morvelan::mtConfirmation,
                                         morvelan::mbOKCancel) != morvelan::mrOk)
    return false;
  if (!UlozInfo(Failure)) return true;  // the failure is shown at the command's end
  return true;
}

}  // namespace crandel
