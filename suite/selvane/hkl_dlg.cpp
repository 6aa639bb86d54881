// The structure-factor window.
#include "suite/selvane/hkl_dlg.h"

#include <QFontDatabase>
#include <QTextDocument>
#include <QFontMetrics>

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <algorithm>
#include <cmath>

#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/pnt_unit.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/structure_factors.h"
#include "suite/structure/vzd_record.h"
#include "suite/ui/forms.h"

namespace morvelan::selvane {

namespace {

// Shows structure factors in a window with two alternating views: a text listing for five chosen
// index triples and a grid for the full reflection table. The controls supply the index limits and
// the kind of scattering; FhklCalc computes the table, FhklRed reduces it stage by stage, and
// ShowTable copies HklState.Grid to the screen after each of them or after a sort. HklState is
// shared with the calculation, and its ReflStage decides whether reducing and sorting are
// possible. Long calculations report through ShowProgress, which handles window events, so the
// controls that could interfere are disabled around them.
QString Q(const std::string& s) { return QString::fromStdString(s); }

ui::TSpinEdit* IndexSpin(QWidget* parent, const char* name) {
  auto* s = new ui::TSpinEdit(parent, name);
  s->SetMinValue(1);
  s->SetMaxValue(99);
  s->SetValue(6);
  return s;
}

// The save dialog for the structure's file name with the extension; empty
// when cancelled.
std::string AskSaveName(const std::string& ext, const std::string& filter) {
  FileDialogRequest request;
  request.fileName = ChangeFileExt(vzdp[0].FileName.str(), "." + ext);
  request.defaultExt = ext;
  request.filter = filter;
  FileDialogResult result;
  if (!GetPrompter().SaveFileDialog(request, result) || result.files.empty()) return {};
  return result.files.front();
}

}  // namespace

// Controls are created first, then laid out, then connected, so setting their start values does
// not run the handlers.
THklDlg::THklDlg(QWidget* parent) : ui::TForm(parent, "HklDlg") {
  SetCaption("F(hkl)");
  StringGridhkl = new ui::TStringGrid(this, "StringGridhkl");
  StringGridhkl->SetColCount(4);
  StringGridhkl->SetRowCount(6);
  StringGridhkl->SetFixedRows(1);
  StringGridhkl->SetFixedCols(1);
  const char* heads[4] = {"", "h", "k", "l"};
  for (int c = 0; c < 4; ++c) StringGridhkl->Cells[c][0] = heads[c];
  const char* names[5] = {"hkl0", "hkl1", "a*", "b*", "c*"};
  // Rows are r and columns c here, whereas Cells takes the column first; the + 1 skips the heading
  // row and the name column.
  const int start[5][3] = {{1, 1, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int r = 0; r < 5; ++r) {
    StringGridhkl->Cells[0][r + 1] = names[r];
    for (int c = 0; c < 3; ++c) StringGridhkl->Cells[c + 1][r + 1] = std::to_string(start[r][c]);
  }
  const char* kinds[4] = {"X-ray", "Neutron", "Z", "1"};
  auto* kindsBox = new QVBoxLayout();
  // The position of a button is the number that Kind returns and the calculations receive, so the
  // order of the captions must not change on its own.
  for (int k = 0; k < 4; ++k) {
    FormFactor[static_cast<size_t>(k)] = new QRadioButton(kinds[k], this);
    kindsBox->addWidget(FormFactor[static_cast<size_t>(k)]);
  }
  FormFactor[0]->setChecked(true);
  SpinEdith = IndexSpin(this, "SpinEdith");
  SpinEditk = IndexSpin(this, "SpinEditk");
  SpinEditl = IndexSpin(this, "SpinEditl");
  btnCalc1hkl = new QPushButton("Calc hkl", this);
  btnFhkl = new QPushButton("F(hkl)", this);
  btnFhklcalc = new QPushButton("Fhkl-calc", this);
  btnFhklred = new QPushButton("Fhkl-red", this);
  btnSaveUxp = new QPushButton("Save Uxp", this);
  btnSaveTab = new QPushButton("Save Tab", this);
  btnEwald = new QPushButton("Ewald", this);
  btnCancel = new QPushButton("Cancel", this);
  Label1 = new QLabel("nfhkl", this);
  lbProgress = new QLabel(this);
  lbLamAn = new QLabel(this);
  Memo1 = new ui::TMemo(this, "Memo1");
  Memo1->SetReadOnly(true);
  // The listing's columns line up and its lines stay whole (no wrapping).
  Memo1->SetWordWrap(false);
  Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  sgFhkl = new ui::TStringGrid(this, "sgFhkl");
  sgFhkl->setSelectionBehavior(QAbstractItemView::SelectRows);
  ComboBoxAnoda = new QComboBox(this);
  for (const AnodeRow& a : AnodeWavelengths.Rows) ComboBoxAnoda->addItem(Q(FormatText("%sKa1", a.Symbol)));
  ComboBox1 = new QComboBox(this);
  for (const char* p : {" h=0", " k=0", "  l=0"}) ComboBox1->addItem(p);
  auto* controls = new QGridLayout();
  controls->addWidget(StringGridhkl, 0, 0, 1, 4);
  controls->addWidget(btnCalc1hkl, 1, 0);
  controls->addLayout(kindsBox, 1, 1);
  controls->addWidget(SpinEdith, 2, 0);
  controls->addWidget(SpinEditk, 2, 1);
  controls->addWidget(SpinEditl, 2, 2);
  controls->addWidget(btnFhkl, 3, 0);
  controls->addWidget(btnFhklcalc, 3, 1);
  controls->addWidget(btnFhklred, 3, 2);
  controls->addWidget(Label1, 4, 0);
  controls->addWidget(lbProgress, 4, 1, 1, 2);
  controls->addWidget(btnSaveUxp, 5, 0);
  controls->addWidget(btnSaveTab, 5, 1);
  controls->addWidget(ComboBoxAnoda, 6, 0);
  controls->addWidget(lbLamAn, 6, 1);
  controls->addWidget(btnEwald, 7, 0);
  controls->addWidget(ComboBox1, 7, 1);
  controls->addWidget(btnCancel, 8, 0);
  // The index grid shows its four columns (name, h, k and l) and six rows
  // whole, not cut at the column of l.
  const QFontMetrics metrics(StringGridhkl->font());
  // The widths come from sample texts in the current font, so they follow the font size; "-999"
  // leaves room for a sign and three digits.
  StringGridhkl->SetColWidth(0, metrics.horizontalAdvance("hkl00") + 12);
  for (int c = 1; c < 4; ++c) StringGridhkl->SetColWidth(c, metrics.horizontalAdvance("-999") + 12);
  // The minimum size is the frame on both sides plus each column and row with one pixel for its
  // grid line.
  int gridWidth = 2 * StringGridhkl->frameWidth(), gridHeight = 2 * StringGridhkl->frameWidth();
  for (int c = 0; c < 4; ++c) gridWidth += StringGridhkl->ColWidth(c) + 1;
  gridHeight += 6 * (StringGridhkl->DefaultRowHeight() + 1);
  StringGridhkl->setMinimumSize(gridWidth, gridHeight);
  StringGridhkl->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QHBoxLayout();
  body->addLayout(controls);
  body->addWidget(Memo1, 1);
  body->addWidget(sgFhkl, 1);
  Layout()->addLayout(body);

  auto anode = [this](int index) {
    // The list counts from 0 and HklAnodeIndex from 1, so the entries must stay in the order of
    // AnodeWavelengths.Rows.
    HklState.HklAnodeIndex = index + 1;
    lbLamAn->setText(Q(FormatText("lambda = %6.5f", HklLambda())));
  };
  connect(ComboBoxAnoda, &QComboBox::currentIndexChanged, this, anode);
  ComboBoxAnoda->setCurrentIndex(3);  // CuKa1
  // The direct call sets the wavelength and its label even if the selection raised no signal.
  anode(3);
  connect(btnCalc1hkl, &QPushButton::clicked, this, [this] { Calc1hkl(); });
  connect(btnFhkl, &QPushButton::clicked, this, [this] { Fhkl(); });
  connect(btnFhklcalc, &QPushButton::clicked, this, [this] { FhklCalc(); });
  connect(btnFhklred, &QPushButton::clicked, this, [this] { FhklRed(); });
  connect(btnSaveUxp, &QPushButton::clicked, this, [this] { SaveUxp(); });
  connect(btnSaveTab, &QPushButton::clicked, this, [this] { SaveTab(); });
  for (ui::TSpinEdit* s : {SpinEdith, SpinEditk, SpinEditl})
    connect(s, &ui::TSpinEdit::editingFinished, this, [this] { UpdateEstimate(); });
  connect(btnEwald, &QPushButton::clicked, this, [this] {
    if (!Ewald) return;
    // A hidden grid means that the listing is on screen, so the table is computed before the Ewald
    // window draws from it.
    if (!sgFhkl->isVisible()) FhklCalc();
    // The text is passed on unchanged, including its leading blanks.
    Ewald->Plane = ComboBox1->currentText().toStdString();
    Ewald->EwaldProved();
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    // The Ewald window is closed along with this one, and before it.
    if (Ewald) Ewald->close();
    close();
  });
  connect(sgFhkl, &QTableView::clicked, this, [this](const QModelIndex& index) {
    // The headings are ordinary grid rows, so a click on them arrives as a cell click and is told
    // apart by its row number.
    if (index.row() < sgFhkl->FixedRows()) HeadingClick(index.column());
  });
  HklState.SortAscending.fill(false);
  SetListingMode(true);
}

// A focused spin edit finishes editing while the children are destroyed:
// its handler must not reach this half-destroyed window.
THklDlg::~THklDlg() {
  for (ui::TSpinEdit* s : {SpinEdith, SpinEditk, SpinEditl}) s->disconnect(this);
}

// Falls back to 0, the X-ray kind, if no button is checked.
int THklDlg::Kind() const {
  for (int k = 0; k < 4; ++k)
    if (FormFactor[static_cast<size_t>(k)]->isChecked()) return k;
  return 0;
}

// The two views exclude each other, and saving is offered with the grid alone. The Ewald button
// relies on this when it tests whether the grid is visible.
void THklDlg::SetListingMode(bool on) {
  Memo1->setVisible(on);
  sgFhkl->setVisible(!on);
  btnSaveUxp->setVisible(!on);
  btnSaveTab->setVisible(!on);
}

void THklDlg::ShowProgress(const std::string& text) {
  // A text equal to the finished text is drawn plain, any other one on green between arrows. This
  // is why ShowFinished stores the text before it calls here.
  if (text != finishedText_) {
    lbProgress->setText(Q(FormatText("  => %s <=  ", text)));
    lbProgress->setStyleSheet("background-color: #C0DCC0");  // money green
  } else {
    lbProgress->setText(Q(FormatText("  %s  ", text)));
    lbProgress->setStyleSheet("");
  }
  // Lets the label repaint in the middle of a calculation. Clicks are delivered as well, which is
  // why SetHklButtons(false) has to come first.
  QCoreApplication::processEvents();
}

void THklDlg::ShowFinished(const std::string& text) {
  finishedText_ = text;
  ShowProgress(text);
}

// Switching on enables the reduction button whatever the stage is, so callers set it again from
// ReflStage afterwards.
void THklDlg::SetHklButtons(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{btnFhklcalc, btnFhklred, btnFhkl, btnCancel, StringGridhkl,
                                                    btnSaveUxp, btnSaveTab})
    w->setEnabled(on);
  for (QRadioButton* r : FormFactor) r->setEnabled(on);
}

void THklDlg::HeadingClick(int c) {
  // Sorting is refused while another sort runs and in reduction stages 1 and 2.
  if (sorting_ || HklState.ReflStage == 1 || HklState.ReflStage == 2) return;
  sorting_ = true;
  SetHklButtons(false);
  sgFhkl->setEnabled(false);
  // The pair -1, -1 stands for no chosen range. With several rows selected the range runs from the
  // lowest to the highest, so rows 4 and 9 give 4 to 9 including the rows between them.
  int first = -1, last = -1;
  const QModelIndexList rows = sgFhkl->selectionModel()->selectedRows();
  if (rows.size() > 1) {
    // Starting from the far ends lets the first selected row replace both bounds.
    first = HklState.ReflCount;
    last = 1;
    for (const QModelIndex& i : rows) {
      first = std::min(first, i.row());
      last = std::max(last, i.row());
    }
  }
  if (HeadingSort(c, first, last)) ShowTable();
  sgFhkl->setEnabled(true);
  SetHklButtons(true);
  // SetHklButtons has just enabled this button, so its state is derived from the stage once more.
  btnFhklred->setEnabled(HklState.ReflStage != 0);
  sorting_ = false;
}

// The listing has to be filled before FitListingWidth, which measures its lines. Reduction stays
// off because no table has been computed from this window yet.
void THklDlg::FormShow() {
  Calc1hkl();
  UpdateEstimate();
  btnFhklred->setEnabled(false);
  FitListingWidth();
}

// Returns the missing width in pixels, or 0 when the text fits: a widest line of 600 with a margin
// of 4 needs 600 + 8 + 2 = 610, so a view of 560 lacks 50.
int THklDlg::ListingWidthLacking() const {
  const QFontMetrics metrics(Memo1->font());
  int widest = 0;
  for (const std::string& line : Memo1->Lines.All()) widest = std::max(widest, metrics.horizontalAdvance(Q(line)));
  // The text starts and ends a document margin inside the view, and the
  // cursor takes a pixel after the last character.
  const int needed = widest + 2 * static_cast<int>(std::ceil(Memo1->document()->documentMargin())) + 2;
  return std::max(0, needed - Memo1->viewport()->width());
}

// The window is widened but not narrowed again, and its height stays. In grid mode the listing is
// hidden and nothing is done.
void THklDlg::FitListingWidth() {
  // Shown at its opening size the listing's last columns (Intensity, Freal,
  // Fimag) lay right of the pane's edge: a shown window grows by what the
  // pane lacks, as far as the screen's work area lets it.
  if (!isVisible() || !Memo1->isVisible()) return;
  const int lack = ListingWidthLacking();
  if (lack == 0) return;
  resize(width() + lack, height());
  ui::KeepOnScreen(this);
}

// Goes back to the listing view. If no lines come back, the present view and its contents stay as
// they are.
void THklDlg::Calc1hkl() {
  std::array<Vec3, 5> triples{};
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 3; ++c) {
      int x = 0;
      // A cell that holds no whole number counts as 0; the cell's own text is not corrected.
      if (!StrToIntOk(StringGridhkl->Cells[c + 1][r + 1], x)) x = 0;
      triples[static_cast<size_t>(r)][static_cast<size_t>(c)] = x;
    }
  const std::vector<std::string> lines = SingleReflectionListing(triples, Kind());
  if (lines.empty()) return;
  SetListingMode(true);
  btnFhklred->setEnabled(false);
  Memo1->Lines.Clear();
  for (const std::string& l : lines) Memo1->Lines.Add(l);
}

// Red marks a size above MaxRefl, the same limit at which FhklCalc refuses to build the table.
void THklDlg::UpdateEstimate() {
  const int n = HklTableSize(ui::SpinEditValue(SpinEdith, 9), ui::SpinEditValue(SpinEditk, 9),
                             ui::SpinEditValue(SpinEditl, 9));
  Label1->setText(Q(FormatText(" n(hkl): %d ", n)));
  Label1->setStyleSheet(n > MaxRefl ? "color: red" : "");
}

void THklDlg::ShowTable() {
  const auto& grid = HklState.Grid;
  const int cols = grid.empty() ? 1 : static_cast<int>(grid[0].size());
  sgFhkl->SetColCount(cols);
  // At least two rows are kept, so the fixed heading has a row below it even when the table is
  // empty.
  sgFhkl->SetRowCount(std::max(2, static_cast<int>(grid.size())));
  sgFhkl->SetFixedRows(1);
  for (size_t r = 0; r < grid.size(); ++r) sgFhkl->SetRowTexts(static_cast<int>(r), grid[r]);
  // The real number of reflections now takes the place of the estimate from the index limits.
  Label1->setText(Q(FormatText(" n(hkl): %d ", HklState.ReflCount)));
  btnFhklred->setText(Q(FormatText("Fhkl-red(%d)", HklState.ReflStage)));
  btnFhklred->setEnabled(HklState.ReflStage != 0);
}

// The size is tested before the view changes, so a refused table leaves the listing on screen. The
// call without a progress function serves to produce the message.
void THklDlg::FhklCalc() {
  const int H = ui::SpinEditValue(SpinEdith, 9), K = ui::SpinEditValue(SpinEditk, 9), L = ui::SpinEditValue(SpinEditl, 9);
  if (HklTableSize(H, K, L) > MaxRefl) {
    CalcHklTable(H, K, L, Kind());  // reports the size
    ShowMessages();
    return;
  }
  SetHklButtons(false);
  Memo1->Lines.Clear();
  // The grid is shown before the calculation starts; if that fails, the message appears over the
  // grid with its former rows.
  SetListingMode(false);
  const bool done = CalcHklTable(H, K, L, Kind(), [this](const std::string& text) { ShowProgress(text); });
  SetHklButtons(true);
  if (!done) {
    ShowMessages();
    return;
  }
  ShowTable();
  sgFhkl->setFocus();
  ShowFinished("FINI.calc.");
}

// Carries out one reduction stage per call. If nothing was done, the table on screen stays and
// only the button state is renewed.
void THklDlg::FhklRed() {
  SetHklButtons(false);
  const bool done = ReduceReflTable();
  SetHklButtons(true);
  if (!done) {
    btnFhklred->setEnabled(HklState.ReflStage != 0);
    return;
  }
  ShowTable();
  sgFhkl->setFocus();
  // Stage 0 after a successful reduction means that the last stage is done. Otherwise the stage
  // less one is shown, so stage 3 reads "2 of 4".
  if (HklState.ReflStage == 0)
    ShowFinished("FINI.red.");
  else
    ShowProgress(FormatText("%d of %d", HklState.ReflStage - 1, 4));
}

// Runs the calculation and three reduction stages in one go. FhklRed shows no messages itself, so
// those left by the stages appear together at the end.
void THklDlg::Fhkl() {
  FhklCalc();
  for (int k = 0; k < 3; ++k) FhklRed();
  ShowMessages();
}

void THklDlg::SaveUxp() {
  if (HklState.ReflCount <= 0) return;
  const std::string name = AskSaveName("uxp", "UXP files|*.uxp|All files|*.*|");
  if (name.empty()) return;
  // The work pattern is filled after the name is known, so cancelling the dialog leaves it
  // untouched.
  FillWorkPntFromTable();
  // "Saved as" only for a file written; a failure is named at once (its
  // message waited for a later command).
  if (!SaveUxpPattern(name, HklLambda())) {
    ShowMessages();
    return;
  }
  lbProgress->setText(Q(FormatText("Saved as %s", name)));
  lbProgress->setStyleSheet("");
}

// Does nothing without reflections or when the dialog is cancelled. The text is assembled whole,
// with a carriage return and line feed after each line, and written in one call.
void THklDlg::SaveTab() {
  if (HklState.ReflCount <= 0) return;
  const std::string name = AskSaveName("txt", "TXT files|*.txt|All files|*.*|");
  if (name.empty()) return;
  std::string text;
  for (const std::string& line : ReflTabLines()) text += line + "\r\n";
  if (!SaveWholeFile(name, text)) ShowMessages();
}

}  // namespace morvelan::selvane
