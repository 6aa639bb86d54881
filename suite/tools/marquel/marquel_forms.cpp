// Marquel's main window (marquel_forms.h).
#include "suite/tools/marquel/marquel_forms.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>

#include "suite/common/messages.h"
#include "suite/tarvello/findpdf.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/forms/findpdfdlg.h"
#include "suite/tools/cardbuilder/sav_pdf_dlg.h"
#include "suite/tools/marquel/marquel.h"
#include "suite/ui/dialogs.h"
#include "suite/ui/qchartu.h"
#include "suite/ui/qt_text.h"

namespace marquel {

using namespace morvelan;

namespace {

// Shows the program state held in Marquel in a window and turns the user's actions into calls on
// the program logic. The handlers for the catalogue, card, anode and structure let the logic
// change Marquel first and then call Refresh, which copies that state into the widgets. The card
// builder works on the same state through pointers that Builder() renews. CreateMarquelForms must
// make the main form first, because its constructor runs InitProgram and the builder then takes
// its folder from the result. The start switches run at the first paint, not in the constructor.
TForm1* mainForm = nullptr;
TSavPdfDlg* builder = nullptr;

// Makes the builder at the first call and keeps it until DestroyMarquelForms. The folder is copied
// only then, but the catalogue and card pointers are set at every call, because Marquel.Card is a
// unique_ptr whose object can be replaced. Reach the builder through this function, not through
// the plain pointer.
TSavPdfDlg& Builder() {
  if (!builder) {
    builder = new TSavPdfDlg;
    builder->PdfFolder = Marquel.PdfFolder;
  }
  builder->Builder.OpenCatalogue = &Marquel.Catalogue;
  builder->Builder.WorkCard = Marquel.Card.get();
  return *builder;
}

ui::TMemo* Memo(QWidget* parent, const char* name, const char* font) {
  auto* m = new ui::TMemo(parent, name);
  m->SetReadOnly(true);
  if (font) m->setFont(QFont(font));
  return m;
}

// Each line gets a newline and the last newline is dropped, so {"a", "b"} becomes "a\nb" with no
// blank line at the end. No lines give an empty text, which lets Memo2 show its placeholder.
void SetLines(ui::TMemo* memo, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  if (!text.empty()) text.pop_back();
  memo->Lines.SetText(text);
}

}  // namespace

TForm1::TForm1(const std::vector<std::string>& args, QWidget* parent) : ui::TForm(parent, "Form1") {
  resize(992, 691);
  setMinimumSize(600, 350);
  setFont(QFont("Segoe UI"));
  auto* grid = new QGridLayout;
  auto* pattern = new QGroupBox(" Pattern ", this);
  pattern->setObjectName("GroupBox1");
  auto* pl = new QHBoxLayout(pattern);
  pl->addWidget(new QLabel("Index:", pattern));
  SpinEdit2 = new ui::TSpinEdit(pattern, "SpinEdit2");
  pl->addWidget(SpinEdit2);
  btnOpenStruct = new QPushButton("Open structure", pattern);
  btnOpenStruct->setObjectName("btnOpenStruct");
  pl->addWidget(btnOpenStruct);
  grid->addWidget(pattern, 0, 0);
  Memo2 = Memo(this, "Memo2", nullptr);
  grid->addWidget(Memo2, 1, 0);
  Memo1 = Memo(this, "Memo1", nullptr);
  grid->addWidget(Memo1, 2, 0);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setFont(QFont("Courier New"));
  grid->addWidget(ListBox1, 3, 0);
  Chart1 = new ui::TChart(this);
  Chart1->setObjectName("Chart1");
  // This is the chart's only series, and Refresh reaches it as Series(0). A series added before it
  // would take the bars' place there.
  const int bars = Chart1->AddSeries(ui::skBar, true);
  Chart1->Series(bars)->SetShowInLegend(false);
  Chart1->SetLegendVisible(false);
  // Every line of the card in view (the largest d and the 100 % line not on
  // the frame) with room above it for its mark, and marks that do not
  // cover one another at small d.
  Chart1->BottomAxis().SetAutoMargins(0.04, 0.04);
  Chart1->LeftAxis().SetAutoMargins(0, 0.12);
  Chart1->Series(bars)->Marks().AvoidOverlap = true;
  grid->addWidget(Chart1, 0, 1, 2, 1);
  auto* anode = new QHBoxLayout;
  ComboBoxAnoda = new QComboBox(this);
  ComboBoxAnoda->setObjectName("ComboBoxAnoda");
  LabelAnoda = new QLabel(this);
  LabelAnoda->setObjectName("LabelAnoda");
  anode->addWidget(ComboBoxAnoda);
  anode->addWidget(LabelAnoda);
  auto* right = new QVBoxLayout;
  right->addLayout(anode);
  Label4 = new QLabel(this);
  Label4->setObjectName("Label4");
  Label4->setFont(QFont("Consolas"));
  right->addWidget(Label4);
  Memo4 = Memo(this, "Memo4", "Consolas");
  right->addWidget(Memo4);
  grid->addLayout(right, 2, 1, 2, 1);
  Layout()->addLayout(grid);

  ui::BuildMenuBar(MenuBar(), {
      {0, "File1", "&File", nullptr},
      {1, "Open1", "&Open", [this] { OpenClick(); }},
      {1, "Exit1", "E&xit", [this] { close(); }},
      {0, "Find1", "Find", nullptr},
      {1, "CardNumber1", "Card number", [this] { CardNumberClick(); }},
      {1, "Elements1", "Elements && d(A)", [this] { ElementsClick(); }},
      {1, "OpenStructure1", "Open structure in Selvane", [this] { OpenStructureClick(); }},
      {0, "PDF1AT1", "PDF1AT", nullptr},
      {1, "Create1", "Create", [this] { CreateClick(); }},
      {0, "Help1", "&Help", nullptr},
      {1, "Contents1", "&Contents", nullptr},
      {1, "About1", "&About", [this] { AboutClick(); }},
  });
  // Looked up by the name given in the table above, so it must come after BuildMenuBar. Refresh
  // reads the pointer, so it must also be set before the first Refresh.
  OpenStructItem = ui::FindMenuItem(MenuBar(), "OpenStructure1");
  if (QAction* contents = ui::FindMenuItem(MenuBar(), "Contents1")) contents->setEnabled(false);

  // Runs at every change of the text, typed or set by code. refreshing_ keeps the values Refresh
  // writes from coming back as a user's choice, and a text that is not valid is passed over until
  // it is.
  connect(SpinEdit2->Edit(), &QLineEdit::textChanged, this, [this] {
    if (refreshing_ || !SpinEdit2->TextValid()) return;
    SpinChange(SpinEdit2->Value());
    Refresh();
  });
  connect(btnOpenStruct, &QPushButton::clicked, this, [this] { OpenStructureClick(); });
  connect(ComboBoxAnoda, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (refreshing_) return;
    AnodeChange(index);
    Refresh();
  });
  // The text is taken from the item before Refresh, which clears the list and so deletes the item.
  connect(ListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    ListBoxClick(ui::S(item->text()));
    Refresh();
  });
  connect(Chart1, &QCustomPlot::mouseDoubleClick, this, [](QMouseEvent* e) {
    ui::ChartPopup(static_cast<int>(e->globalPosition().x()), static_cast<int>(e->globalPosition().y()));
  });
  OnClose = [] { CloseProgram(); };
  // The switches reach the builder, and "-createpdf" ends by closing this form. In the constructor
  // that would come before the window is shown and before CreateMarquelForms has made the other
  // forms.
  OnFirstPaint = [this] {
    tarvello::FindPdfDlg.RefVisible = false;
    tarvello::forms::FindPDFDlg().FromLogic();
    ui::AboutUBox().InitU(Marquel.ProgramCaption, BuildDate);
    ProcessSwitches(Marquel.Args, BuilderSwitchHooks(this));
  };

  // The first item added to an empty combo box moves its index from -1 to 0, so the handler
  // connected above already runs AnodeChange(0) and a Refresh here, before InitProgram.
  for (const std::string& item : AnodeItems()) ComboBoxAnoda->addItem(ui::Q(item));
  InitProgram(args);
  Refresh();
}

// Goes one way, from Marquel to the widgets. Setting the edit and the combo box fires their change
// signals, so refreshing_ stays true until the end; without it their handlers would call Refresh
// again from within.
void TForm1::Refresh() {
  const MarquelState& m = Marquel;
  refreshing_ = true;
  SetCaption(m.Caption);
  SetLines(Memo1, m.Memo1);
  SetLines(Memo2, m.Memo2);
  SetLines(Memo4, m.Memo4);
  ListBox1->clear();
  for (const std::string& l : m.ListBox1) ListBox1->addItem(ui::Q(l));
  // The range is set before the value: on going from no card (1..0) to three cards (1..3), the
  // value 3 must meet the new range, not the old one.
  SpinEdit2->SetMinValue(m.SpinMin);
  SpinEdit2->SetMaxValue(m.SpinMax);
  // Without a card there is no position to choose: the edit is empty and
  // greyed (not a 0 marked as out of range), and the summary says why.
  const bool cards = m.SpinMax >= m.SpinMin;
  SpinEdit2->setEnabled(cards);
  if (cards) {
    SpinEdit2->SetValue(m.SpinValue);
  } else {
    SpinEdit2->Edit()->clear();
    SpinEdit2->SetWarning(false);
  }
  Memo2->setPlaceholderText(ui::Q(m.NoCardsNote));
  ComboBoxAnoda->setCurrentIndex(m.AnodeIndex);
  LabelAnoda->setText(ui::Q(m.LabelAnoda));
  Label4->setText(ui::Q(m.Label4));
  btnOpenStruct->setEnabled(m.OpenStructEnabled);
  if (OpenStructItem) OpenStructItem->setEnabled(m.OpenStructEnabled);
  ui::TChartSeries* s = Chart1->Series(0);
  s->Clear();
  for (const auto& [x, y] : m.Bars) s->AddXY(x, y);
  Chart1->replot();
  refreshing_ = false;
}

// A cancelled dialog leaves the catalogue as it is. Refresh comes before ShowMessages, so the
// window already shows the new state when the messages come up.
void TForm1::OpenClick() {
  FileDialogRequest r;
  r.filter = "Pdf cat files (*.cat)|*.cat";
  r.fileMustExist = true;
  FileDialogResult result;
  if (GetPrompter().OpenFileDialog(r, result) && !result.files.empty()) OpenPdf(result.files.front());
  Refresh();
  ShowMessages();
}

void TForm1::CardNumberClick() {
  FindCardByNumber();
  Refresh();
  ShowMessages();
}

void TForm1::ElementsClick() {
  FindElements();
  Refresh();
  ShowMessages();
}

void TForm1::OpenStructureClick() {
  OpenStructure();
  Refresh();
}

void TForm1::CreateClick() {
  Builder().Proved();
  ShowMessages();
}

void TForm1::AboutClick() { ui::AboutUBox().ShowModal(); }

// The hooks go through Builder() at each call, so the builder sees the current card and catalogue.
// CloseAll keeps the bare form pointer, so the hooks must not be used after the form is deleted.
SwitchHooks BuilderSwitchHooks(TForm1* form) {
  SwitchHooks hooks;
  hooks.ListPndDir = [](const std::string& folder) { Builder().ListPndDir(folder); };
  hooks.BuilderProved = [] { Builder().Proved(); };
  hooks.BuilderVisible = [] { return Builder().isVisible(); };
  hooks.SelectionPDFAT = [](const std::string& target) { Builder().SelectionPDFAT(target); };
  hooks.CloseAll = [form] {
    Builder().close();
    form->close();
  };
  hooks.MessageLines = [] { return ui::UnitPomDlg().Memo1->Lines.All(); };
  hooks.ClearMessageLines = [] { ui::UnitPomDlg().Memo1->Lines.Clear(); };
  return hooks;
}

TForm1* CreateMarquelForms(const std::vector<std::string>& args) {
  mainForm = new TForm1(args);
  tarvello::Tarvello.Ops.CopyToClipboard = [](const std::string& text) {
    QGuiApplication::clipboard()->setText(ui::Q(text));
  };
  // The calls below whose results are dropped are there to make each form now, in a fixed order,
  // instead of at its first use.
  mainForm->DoCreate();
  tarvello::forms::FindPDFDlg();
  Builder();
  ui::AboutUBox();
  ui::UnitPomDlg();
  ui::QChartuDlg();
  return mainForm;
}

// The forms go before CloseProgram closes the catalogue the builder points to. Both pointers are
// set back to null, so the forms can be created again in the same process, as the window tests do.
void DestroyMarquelForms() {
  delete builder;
  builder = nullptr;
  tarvello::forms::DestroyFindPDFDlg();
  delete mainForm;
  mainForm = nullptr;
  CloseProgram();
}

}  // namespace marquel
