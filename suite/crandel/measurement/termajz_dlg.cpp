// The tables dialog (termajz_dlg.h).
#include "suite/crandel/measurement/termajz_dlg.h"

#include <QGridLayout>
#include <QGroupBox>

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/options_dlg.h"
#include "suite/ui/qchartu.h"
#include "suite/ui/qt_text.h"

namespace crandel {

namespace {

// Lets the user try the temperature conversions and see which table points they use. A button
// first copies the typed order and point count into the shared Thermocouples record, then asks the
// table functions for a list or a graph and draws the result, so the settings typed here also
// apply to conversions made elsewhere. The range fields travel as text and are parsed by those
// functions. The diode box must list the tables in the order of Thermocouples.DiodeTables, because
// its index selects the table.
QLineEdit* edit(QWidget* parent, const char* name, const char* text) {
  auto* e = new QLineEdit(ui::Q(text), parent);
  e->setObjectName(name);
  return e;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(ui::Q(caption), parent);
  b->setObjectName(name);
  return b;
}

QLabel* label(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  return l;
}

// A value that does not parse leaves the setting as it is.
void take_int(QLineEdit* e, int& setting) {
  // A separate variable receives the number, so a failed parse cannot touch the setting. No range
  // is checked here: a typed point count of 12 is stored as 12, and TcWindowStart cuts it to 8
  // when it is used.
  int v = 0;
  if (morvelan::StrToIntOk(ui::S(e->text()), v)) setting = v;
}

}  // namespace

TTermajzDlg::TTermajzDlg(QWidget* parent) : ui::TForm(parent, "TermajzDlg") {
  SetCaption("Temperature - Volts");
  auto* grid = new QGridLayout;
  Layout()->addLayout(grid);
  // These four stay empty until OnShow fills them from the current settings.
  EditTCP = edit(this, "EditTCP", "");
  EditTCN = edit(this, "EditTCN", "");
  EditDiP = edit(this, "EditDiP", "");
  EditDiN = edit(this, "EditDiN", "");
  LabelTCP = label(this, "LabelTCP");
  LabelTCN = label(this, "LabelTCN");
  LabelDiP = label(this, "LabelDiP");
  LabelDiN = label(this, "LabelDiN");
  Label2 = label(this, "Label2");
  Label3 = label(this, "Label3");
  Label4 = label(this, "Label4");
  // Titles and rows are lined up with padded spaces, so the label and the memo need the same
  // fixed-width font for the headings to stand above their columns.
  QFont fixed("DejaVu Sans Mono");
  Label2->setFont(fixed);
  Memo1 = new ui::TMemo(this, "Memo1");
  Memo1->setFont(fixed);
  Memo1->SetReadOnly(true);
  Memo1->SetWordWrap(false);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  Edit1 = edit(this, "Edit1", "0");
  Edit2 = edit(this, "Edit2", "350");
  Edit3 = edit(this, "Edit3", "1.125");
  Edit4 = edit(this, "Edit4", "1.135");
  Edit5 = edit(this, "Edit5", "0.0001");
  Edit7 = edit(this, "Edit7", "-9840");
  Edit8 = edit(this, "Edit8", "-9800");
  Edit9 = edit(this, "Edit9", "0.2");
  // Start, end and step of the temperature graph: 0 to 10 in steps of 0.2 gives 51 points, both
  // ends included.
  Edit10 = edit(this, "Edit10", "0");
  Edit11 = edit(this, "Edit11", "10");
  Edit12 = edit(this, "Edit12", "0.2");
  Button1 = button(this, "Button1", "TC: uV -> T");
  Button3 = button(this, "Button3", "TC: T -> uV ");
  Button2 = button(this, "Button2", "CY7P10uA");
  Button4 = button(this, "Button4", "TC: uV -> T");
  Button5 = button(this, "Button5", "TC: T -> uV ");
  Button6 = button(this, "Button6", "CY7P10uA");
  CancelBtn = button(this, "CancelBtn", "Cancel");
  Chart2 = new ui::TChart(this, "Chart2");
  Chart2->setMinimumSize(360, 240);

  int row = 0;
  grid->addWidget(LabelTCP, row, 0);
  grid->addWidget(EditTCP, row, 1);
  grid->addWidget(LabelTCN, row, 2);
  grid->addWidget(EditTCN, row, 3);
  grid->addWidget(LabelDiP, ++row, 0);
  grid->addWidget(EditDiP, row, 1);
  grid->addWidget(LabelDiN, row, 2);
  grid->addWidget(EditDiN, row, 3);
  grid->addWidget(Label3, ++row, 0, 1, 4);
  auto* test = new QGroupBox(" Test ", this);
  auto* tg = new QGridLayout(test);
  tg->addWidget(Edit1, 0, 0);
  tg->addWidget(Edit2, 0, 1);
  tg->addWidget(Button1, 1, 0);
  tg->addWidget(Button3, 1, 1);
  tg->addWidget(ComboBox1, 2, 0);
  tg->addWidget(Button2, 2, 1);
  tg->addWidget(Label2, 3, 0, 1, 2);
  tg->addWidget(Memo1, 4, 0, 1, 2);
  tg->addWidget(Label4, 5, 0, 1, 2);
  grid->addWidget(test, ++row, 0, 1, 4);
  auto* graph = new QGroupBox(" Graph ", this);
  auto* gg = new QGridLayout(graph);
  gg->addWidget(Edit7, 0, 0);
  gg->addWidget(Edit8, 0, 1);
  gg->addWidget(Edit9, 0, 2);
  gg->addWidget(Button4, 0, 3);
  gg->addWidget(Edit10, 1, 0);
  gg->addWidget(Edit11, 1, 1);
  gg->addWidget(Edit12, 1, 2);
  gg->addWidget(Button5, 1, 3);
  gg->addWidget(Edit3, 2, 0);
  gg->addWidget(Edit4, 2, 1);
  gg->addWidget(Edit5, 2, 2);
  gg->addWidget(Button6, 2, 3);
  gg->addWidget(Chart2, 3, 0, 1, 4);
  grid->addWidget(graph, ++row, 0, 1, 4);
  grid->addWidget(CancelBtn, ++row, 3);

  // Runs at each showing, so text typed earlier but never taken by a button is replaced by the
  // settings in force. The limits 3 and 8 in the captions are the ones that TcInterpolate and
  // TcWindowStart apply; a change there has to be repeated here.
  OnShow = [this] {
    const Thermocouples_Type& t = Thermocouples;
    EditTCP->setText(QString::number(t.TcOrder));
    EditTCN->setText(QString::number(t.TcPoints));
    EditDiP->setText(QString::number(t.DiodeOrder));
    EditDiN->setText(QString::number(t.DiodePoints));
    for (QLabel* l : {LabelTCP, LabelDiP}) l->setText(ui::Q(morvelan::FormatText("P(%d):", 3)));
    for (QLabel* l : {LabelTCN, LabelDiN}) l->setText(ui::Q(morvelan::FormatText("N(%d):", 8)));
    Label3->setText(ui::Q(t.TcTable.FileName));
  };
  connect(Button1, &QPushButton::clicked, this, [this] {
    // Must come before the list is made, as the conversion reads order and point count from
    // Thermocouples and not from the edits.
    takeTcSettings();
    const TableTestList list = TcTestVoltageToTemperature(ui::S(Edit1->text()), ui::S(Edit2->text()));
    showList(list);
    // The summary is empty when the range does not parse; the label then keeps its previous text.
    if (!list.Summary.empty()) Label4->setText(ui::Q(list.Summary));
  });
  connect(Button3, &QPushButton::clicked, this, [this] {
    takeTcSettings();
    showList(TcTestTemperatureToVoltage(ui::S(Edit1->text()), ui::S(Edit2->text())));
  });
  connect(Button2, &QPushButton::clicked, this, [this] {
    takeDiodeSettings();
    // Tables are numbered from 1 and 0 means the standard curve. With an empty box currentIndex()
    // is -1, so the call gets 0 and both temperature columns show the standard curve.
    showList(DiodeTestList(ComboBox1->currentIndex() + 1));
  });
  connect(Button4, &QPushButton::clicked, this, [this] {
    takeTcSettings();
    showGraph(TcGraphVoltageToTemperature(ui::S(Edit7->text()), ui::S(Edit8->text()), ui::S(Edit9->text())));
  });
  connect(Button5, &QPushButton::clicked, this, [this] {
    takeTcSettings();
    showGraph(TcGraphTemperatureToVoltage(ui::S(Edit10->text()), ui::S(Edit11->text()), ui::S(Edit12->text())));
  });
  connect(Button6, &QPushButton::clicked, this, [this] {
    takeDiodeSettings();
    showGraph(DiodeGraph(ComboBox1->currentIndex() + 1, ui::S(Edit3->text()), ui::S(Edit4->text()), ui::S(Edit5->text())));
  });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
  AttachChartPopup(Chart2);
  // Takes the tables loaded so far; after a later load FillDiodeList has to be called again, or
  // the box and the table numbers no longer agree.
  FillDiodeList();
}

void TTermajzDlg::FillDiodeList() {
  // Without the clear a second call would append the names again and shift the index against the
  // table number.
  ComboBox1->clear();
  for (const DiodeTableType& d : Thermocouples.DiodeTables) ComboBox1->addItem(ui::Q(d.Name));
  if (ComboBox1->count() > 0) ComboBox1->setCurrentIndex(0);
}

void TTermajzDlg::takeTcSettings() {
  take_int(EditTCP, Thermocouples.TcOrder);
  take_int(EditTCN, Thermocouples.TcPoints);
}

void TTermajzDlg::takeDiodeSettings() {
  take_int(EditDiP, Thermocouples.DiodeOrder);
  take_int(EditDiN, Thermocouples.DiodePoints);
}

void TTermajzDlg::showList(const TableTestList& list) {
  Label2->setText(ui::Q(list.Titles));
  Memo1->hide();  // hidden while it fills
  // The bracket groups the changes, so the memo need not refresh for each of the rows, of which a
  // diode list has over a thousand.
  Memo1->Lines.BeginUpdate();
  Memo1->Lines.Clear();
  for (const std::string& row : list.Rows) Memo1->Lines.Add(row);
  Memo1->Lines.EndUpdate();
  Memo1->show();
}

void TTermajzDlg::showGraph(const TableGraph& graph) {
  // Each graph starts from an empty chart, so the curve and the window points of an earlier
  // conversion cannot mix with the new ones.
  Chart2->RemoveAllSeries();
  const int s1 = ui::AddLineSeries(Chart2, 0xFF0000);
  const int s2 = ui::AddPointSeries(Chart2, 0x0000FF);
  Chart2->Series(s1)->SetTitle("S1");
  Chart2->Series(s2)->SetTitle("S2");
  Chart2->Series(s1)->SetData(graph.X, graph.Y);
  // The window points have their own length: there are none for the standard diode curve, and
  // neighbouring x values often share a window, so the same point may be drawn several times.
  for (size_t k = 0; k < graph.WindowX.size(); ++k) Chart2->Series(s2)->AddXY(graph.WindowX[k], graph.WindowY[k]);
}

}  // namespace crandel
