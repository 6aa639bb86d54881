// Plovisk's windows over the program state: the frame with tool bar, menus
// and status panels, and the graph, text and file windows inside it.
#include "suite/tools/plovisk/plovisk_forms.h"

#include <QEvent>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "suite/common/file_io.h"
#include "suite/common/ini_file.h"
#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/ui/dialogs.h"
#include "suite/ui/qchartu.h"
#include "suite/ui/qt_services.h"
#include "suite/ui/qt_text.h"

namespace plovisk {

using morvelan::FormatText;
using ui::Q;
using ui::S;

namespace {
// The main form now alive, or null. The constructor sets it, the destructor clears it, and
// DestroyPloviskForms deletes through it.
TForm1* TheMainForm = nullptr;
const char* const ProgramDate = "26.02.2026";
// As many characters as " ADD ", which it replaces in panel 1 when add mode is off.
const char* const Blanks5 = "     ";
constexpr uint32_t LoadingColor = 0xDDDDFF;

// The colour holds red in its lowest byte while a style sheet wants red first, so the bytes are
// taken from low to high: 0xDDDDFF becomes #ffdddd. Each byte is padded to two digits.
QString ColorCss(uint32_t c) {
  return QString("background-color: #%1%2%3;")
      .arg(c & 0xFF, 2, 16, QChar('0'))
      .arg((c >> 8) & 0xFF, 2, 16, QChar('0'))
      .arg((c >> 16) & 0xFF, 2, 16, QChar('0'));
}
}  // namespace

// ================================================================ graph

TFormG::TFormG(TForm1* main) : ui::TForm(nullptr, "FormG"), main_(main) {
  SetCaption("Graph");
  setMinimumSize(500, Lower_Least_Height);
  Chart1 = new ui::TChart(this, "Chart1");
  Layout()->addWidget(Chart1);
  Chart1->SetTitleVisible(false);
  Chart1->SetLegendCheckBoxes(true);
  Chart1->SetLegendVisible(false);
  Chart1->TopAxis().SetVisible(false);
  Chart1->RightAxis().SetGridVisible(false);
  // Headroom above the highest point, so that no peak touches the frame.
  Chart1->LeftAxis().SetAutoMargins(0.02, 0.06);
  Chart1->RightAxis().SetAutoMargins(0.02, 0.06);
  Chart1->OnClickSeries = [this](int series, int index, Qt::MouseButton button, unsigned, int, int) {
    if (button != Qt::LeftButton) return;
    main_->SeriesClicked(series, index);
    Chart1->CancelMouse();  // the click does not start a zoom
  };
  // A legend check box changes only the chart's series, so the choice is copied back into the
  // state. Without this the next SyncChart would set the curve to its old visibility.
  Chart1->OnClickLegend = [this](int, Qt::MouseButton, unsigned, int, int) {
    Plovisk& st = main_->state;
    for (int i = 0; i < Chart1->SeriesCount() && i < static_cast<int>(st.series.size()); ++i)
      st.series[i].visible = Chart1->Series(i)->Active();
  };
  // The mouse position is converted with the axes of series 0, so without a series there is
  // nothing to show. The text goes into the state as well, since SyncPanels writes the panels from
  // there.
  Chart1->OnMouseMove = [this](unsigned, int x, int y) {
    if (Chart1->SeriesCount() == 0) return;
    ui::TChartSeries* s = Chart1->Series(0);
    main_->state.panels[6] = FormatText("X=%7.6g Y=%7.6g", s->XScreenToValue(x), s->YScreenToValue(y));
    ui::StatusPanelFit(main_->StatusBar1, 6, main_->state.panels[6]);
  };
  Chart1->OnDblClick = [this](int x, int y) {
    // ChartPopup gets only a screen position, so the chart it concerns is named beforehand.
    ui::ActiveChart = Chart1;
    QPoint g = Chart1->mapToGlobal(QPoint(x, y));
    ui::ChartPopup(g.x(), g.y());
  };
  // Zooming, undoing a zoom and resizing each change the value span a pixel covers, on which the
  // tick strokes and the left axis step depend.
  auto ranges = [this] { main_->AxesChanged(); };
  Chart1->OnZoom = ranges;
  Chart1->OnUndoZoom = ranges;
  Chart1->OnResize = ranges;
}

// ================================================================ text

TFormT::TFormT(TForm1* main) : ui::TForm(nullptr, "FormT"), main_(main) {
  SetCaption("Text");
  setMinimumSize(900, Text_Least_Height);
  GroupBox2 = new QGroupBox(" Data ", this);
  GroupBox2->setObjectName("GroupBox2");
  Layout()->addWidget(GroupBox2);
  auto* row = new QHBoxLayout(GroupBox2);
  Memo1 = new ui::TMemo(GroupBox2, "Memo1");
  Memo1->SetWordWrap(false);
  Memo1->setFont(QFont("Consolas"));
  Memo2 = new ui::TMemo(GroupBox2, "Memo2");
  Memo2->hide();
  Memo3 = new ui::TMemo(GroupBox2, "Memo3");
  Memo3->SetReadOnly(true);
  Memo3->hide();
  StringGrid1 = new ui::TStringGrid(GroupBox2, "StringGrid1");
  // Whole rows are selected because a row stands for a point, and SeriesClicked moves to the row
  // of the clicked one.
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid2 = new ui::TStringGrid(GroupBox2, "StringGrid2");
  ListBoxX = new QListWidget(GroupBox2);
  ListBoxX->setObjectName("ListBoxX");
  ListBoxY = new QListWidget(GroupBox2);
  ListBoxY->setObjectName("ListBoxY");
  ListBoxCesty = new QListWidget(GroupBox2);
  ListBoxCesty->setObjectName("ListBoxCesty");
  row->addWidget(Memo1, 3);
  auto* tables = new QVBoxLayout();
  tables->addWidget(StringGrid2, 1);
  tables->addWidget(StringGrid1, 3);
  row->addLayout(tables, 3);
  row->addWidget(ListBoxX, 1);
  row->addWidget(ListBoxY, 1);
  row->addWidget(ListBoxCesty, 2);
  connect(ListBoxX, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
    ColumnClicked(true, ListBoxX->row(it));
  });
  connect(ListBoxY, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
    ColumnClicked(false, ListBoxY->row(it));
  });
  connect(ListBoxCesty, &QListWidget::itemClicked, this, [this](QListWidgetItem*) {
    main_->state.panels[0] = std::to_string(ListBoxCesty->horizontalScrollBar()->maximum() + ListBoxCesty->width());
    main_->Refresh();
  });
  // The lists have the keyboard focus when they are used, so Shift has to be followed in them too.
  ListBoxX->installEventFilter(this);
  ListBoxY->installEventFilter(this);
}

// Plots another X or Y column of the file of series 0. With Shift held the curve is added,
// otherwise it replaces the present ones. A click on the row already chosen does nothing, so the
// same curve is not added twice by repeated clicks.
void TFormT::ColumnClicked(bool x, int row) {
  Plovisk& st = main_->state;
  int& selected = x ? st.text.selX : st.text.selY;
  if (row < 0 || row == selected) return;
  selected = row;
  st.SetAddMode(st.shiftState);
  // The current file may be a later one that was added, while the first path is the file of series
  // 0.
  if (!st.text.paths.empty()) st.currentFile = st.text.paths[0];
  (x ? st.xColumn : st.yColumn) = row + 1;
  // Offsets 0 and scales 1 plot the values as they were read.
  st.PlotColumns(0, 1, 0, 1);
  main_->Refresh();
}

// Only watches the keys and passes them on. Qt gives the modifiers as they stand after the event,
// so pressing Shift itself reports true and releasing it reports false.
bool TFormT::eventFilter(QObject* o, QEvent* e) {
  if ((o == ListBoxX || o == ListBoxY) && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease))
    main_->SetShiftState(static_cast<QKeyEvent*>(e)->modifiers() & Qt::ShiftModifier);
  return ui::TForm::eventFilter(o, e);
}

// ================================================================ files

TFormF::TFormF(TForm1* main) : ui::TForm(nullptr, "FormF"), main_(main) {
  SetCaption("Files");
  // Low enough for the main window on an 800 x 600 screen.
  setMinimumSize(318, Lower_Least_Height);
  // The group scrolls in a window shorter than its controls' least
  // heights (below the text window on an 800 x 600 screen: the frame hid
  // the lists' lower part and the count).
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("FileListScroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Layout()->addWidget(scroll);
  GroupBox1 = new QGroupBox(" File List  ");
  GroupBox1->setObjectName("GroupBox1");
  // The group box was made without a parent; the scroll area takes ownership of it here.
  scroll->setWidget(GroupBox1);
  auto* col = new QVBoxLayout(GroupBox1);
  DriveComboBox1 = new QComboBox(GroupBox1);
  DriveComboBox1->setObjectName("DriveComboBox1");
  DriveComboBox1->addItems({"/", QDir::homePath()});
  Label1 = new QLabel(GroupBox1);
  Label1->setObjectName("Label1");
  // The width of the path text is ignored by the layout, so a long folder name cannot widen the
  // window. ShowFolder fits the text to the label instead.
  Label1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  Label1->installEventFilter(this);
  // The label's width follows the window's, after the layout has run.
  OnResize = [this] { QTimer::singleShot(0, this, [this] { ShowFolder(); }); };
  DirectoryListBox1 = new QListWidget(GroupBox1);
  DirectoryListBox1->setObjectName("DirectoryListBox1");
  auto* maskRow = new QHBoxLayout();
  FilterComboBox1 = new QComboBox(GroupBox1);
  FilterComboBox1->setObjectName("FilterComboBox1");
  Button1 = new QPushButton("E", GroupBox1);
  Button1->setObjectName("Button1");
  maskRow->addWidget(FilterComboBox1, 1);
  maskRow->addWidget(Button1);
  FileListBox1 = new QListWidget(GroupBox1);
  FileListBox1->setObjectName("FileListBox1");
  ListView1 = new QTreeWidget(GroupBox1);
  ListView1->setObjectName("ListView1");
  ListView1->setHeaderLabels({"File", "Type", "Date"});
  ListView1->setRootIsDecorated(false);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lbN = new QLabel(GroupBox1);
  lbN->setObjectName("lbN");
  col->addWidget(DriveComboBox1);
  col->addWidget(Label1);
  col->addWidget(DirectoryListBox1, 1);
  col->addLayout(maskRow);
  col->addWidget(FileListBox1, 1);
  col->addWidget(ListView1, 2);
  col->addWidget(lbN);
  // No folder is set yet, so this only stores the mask. The lists are filled for the first time by
  // SetFolder at the end of the constructor.
  SetMask("*.*");
  FilterComboBox1->addItems({"*.*", "*.txt"});
  // The activated signal comes from the user's choice only, so filling the box or setting its
  // index in code does not read the folder again.
  connect(DriveComboBox1, &QComboBox::activated, this,
          [this](int i) { SetFolder(S(DriveComboBox1->itemText(i))); });
  connect(DirectoryListBox1, &QListWidget::itemActivated, this, [this](QListWidgetItem* it) {
    // Cleaning the path resolves the ".." entry: from /a/b it leads to /a.
    SetFolder(S(QDir::cleanPath(Q(folder_) + "/" + it->text())));
  });
  connect(FilterComboBox1, &QComboBox::activated, this,
          [this](int i) { SetMask(S(FilterComboBox1->itemText(i))); });
  connect(Button1, &QPushButton::clicked, this, [this] { AskFilter(); });
  connect(FileListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
    main_->OpenFile(S(QDir(Q(folder_)).filePath(it->text())), true);
  });
  connect(ListView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem*, int) { OpenSelectedFile(); });
  ListView1->header()->setSectionsClickable(true);
  connect(ListView1->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortByColumn(c); });
  ListView1->installEventFilter(this);
  // Mouse presses reach a list's viewport and not the list itself, while its keys reach the list,
  // so both need the filter.
  ListView1->viewport()->installEventFilter(this);
  FileListBox1->viewport()->installEventFilter(this);
  // The folder the program was started in: where its user's files are
  // (a file on the command line moves it to that file's folder).
  const std::string here = S(QDir::currentPath());
  SetFolder(morvelan::DirectoryExists(here) ? here : S(QDir::homePath()));
  // Its controls keep their least width beside the scroll bar.
  scroll->setMinimumWidth(GroupBox1->minimumSizeHint().width() +
                          scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll));
}

// A folder's path longer than its label is shortened in its middle, the
// whole path in the label's tip.
void TFormF::ShowFolder() {
  Label1->setToolTip(Q(folder_));
  // The text never gets less than 40 pixels, so something readable is left even while the label
  // has no proper width.
  Label1->setText(Label1->fontMetrics().elidedText(Q(folder_), Qt::ElideMiddle, std::max(Label1->contentsRect().width() - 2 * Label1->margin() - 6, 40)));
}

// A folder that does not exist is ignored, and the present one with its lists stays. Otherwise the
// path is made absolute, so that joining it with a file name does not depend on the working
// directory.
void TFormF::SetFolder(const std::string& folder) {
  if (!morvelan::DirectoryExists(folder)) return;
  folder_ = S(QDir(Q(folder)).absolutePath());
  ShowFolder();
  DirectoryListBox1->clear();
  DirectoryListBox1->addItem("..");
  for (const QString& d : QDir(Q(folder_)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
    DirectoryListBox1->addItem(d);
  FillLists();
}

// An empty mask stands for all files. The lists are filled only once a folder is known.
void TFormF::SetMask(const std::string& mask) {
  mask_ = mask.empty() ? "*.*" : mask;
  if (!folder_.empty()) FillLists();
}

// The filter text holds pairs of name and mask parted by "|". The third field is the user's mask,
// so two fields are cut off and dropped to reach it. After the answer *.dat the text is
// *.*|*.*|*.dat|*.dat, and the next question proposes *.dat.
void TFormF::AskFilter() {
  std::string parts = filter_, item, mask;
  morvelan::CutHead(parts, item, '|');
  morvelan::CutHead(parts, item, '|');
  morvelan::CutHead(parts, mask, '|');
  std::string answer = morvelan::InputBox("Filter", "*.ext1;*.ext2", mask);
  filter_ = FormatText("*.*|*.*|%s|%s", answer, answer);
  FilterComboBox1->clear();
  FilterComboBox1->addItems({"*.*", Q(answer)});
  FilterComboBox1->setCurrentIndex(1);
  // Setting the index in code does not send the activated signal, so the mask has to be applied
  // here.
  SetMask(answer);
}

// Fills both lists from the folder. The texts of the detailed list are also kept in rows_, so that
// a new sort order needs no second reading of the disk.
void TFormF::FillLists() {
  ListView1->clear();
  rows_.clear();
  QStringList masks;
  // As a Qt wildcard *.* needs a dot in the name, so it is turned into *, which also lists files
  // without an extension. Several masks are parted by semicolons.
  for (const QString& m : Q(mask_).split(';', Qt::SkipEmptyParts))
    masks << (m.trimmed() == "*.*" ? QString("*") : m.trimmed());
  QFileInfoList files = QDir(Q(folder_)).entryInfoList(masks, QDir::Files, QDir::Name);
  const int total = static_cast<int>(files.size());
  // With 1000 files or more the lists stay hidden while they fill, which spares their repainting.
  const bool many = total >= 1000;
  if (many) {
    ListView1->hide();
    FileListBox1->hide();
  }
  FileListBox1->clear();
  int done = 0;
  for (const QFileInfo& f : files) {
    FileListBox1->addItem(f.fileName());
    QDateTime t = f.lastModified();
    // Days since 30.12.1899 with the time as a fraction: 1 January 1900 at 06:00 is 2.25.
    double days = QDate(1899, 12, 30).daysTo(t.date()) + t.time().msecsSinceStartOfDay() / 86400000.0;
    rows_.push_back({S(f.fileName()), S(f.suffix()), morvelan::FormatDateTime("yyyy\"/\"mm\"/\"dd hh:nn:ss", days)});
    lbN->setText(Q(FormatText("%d of %d", ++done, total)));
    // Lets the counter be painted during a long listing; doing so for every file would slow it
    // down.
    if (done % 100 == 0) morvelan::ProcessMessages();
  }
  // A fresh listing starts with the name ascending, and the key must say so for the next header
  // click to reverse it.
  sortKey_ = 1;
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const auto& a, const auto& b) { return CompareListItems(a, b, 1) < 0; });
  for (const auto& r : rows_) ListView1->addTopLevelItem(new QTreeWidgetItem({Q(r[0]), Q(r[1]), Q(r[2])}));
  lbN->setText(QString::number(total));
  ListView1->show();
  FileListBox1->show();
}

// Columns 0 to 2 give the keys 1 to 3, and a second click on a column turns the sign: the date
// column gives 3, then -3, then 3 again. The sort is stable, so rows equal in this column keep the
// order of the previous sort.
void TFormF::SortByColumn(int column) {
  int key = column + 1;
  sortKey_ = key == sortKey_ ? -key : key;
  const int k = sortKey_;
  std::stable_sort(rows_.begin(), rows_.end(),
                   [k](const auto& a, const auto& b) { return CompareListItems(a, b, k) < 0; });
  ListView1->clear();
  for (const auto& r : rows_) ListView1->addTopLevelItem(new QTreeWidgetItem({Q(r[0]), Q(r[1]), Q(r[2])}));
}

// Used by mouse clicks and by the browsing keys. The flag drops a request that comes in while a
// file is still being opened. The file is looked up again because it may have gone since the
// folder was listed.
void TFormF::OpenSelectedFile() {
  if (opening_) return;
  QTreeWidgetItem* it = ListView1->currentItem();
  if (!it) return;
  std::string path = S(QDir(Q(folder_)).filePath(it->text(0)));
  if (!morvelan::FileExists(path)) return;
  opening_ = true;
  main_->OpenFile(path, true);
  opening_ = false;
}

// Follows Shift for the file lists and opens files while the user browses with the keys. No event
// is held back; each goes on to the base class.
bool TFormF::eventFilter(QObject* o, QEvent* e) {
  // Shortened again whenever its width or its font changes.
  if (o == Label1 && (e->type() == QEvent::Resize || e->type() == QEvent::FontChange)) ShowFolder();
  static const int browseKeys[] = {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home, Qt::Key_Up, Qt::Key_Down};
  // The press comes before the click signal, so the Shift state is already right when OpenFile
  // asks whether to add the curve.
  if (e->type() == QEvent::MouseButtonPress && (o == ListView1->viewport() || o == FileListBox1->viewport()))
    main_->SetShiftState(static_cast<QMouseEvent*>(e)->modifiers() & Qt::ShiftModifier);
  if (o == ListView1 && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
    auto* k = static_cast<QKeyEvent*>(e);
    main_->SetShiftState(k->modifiers() & Qt::ShiftModifier);
    bool browse = std::find(std::begin(browseKeys), std::end(browseKeys), k->key()) != std::end(browseKeys);
    if (browse) {
      QModelIndex cur = ListView1->currentIndex();
      if (e->type() == QEvent::KeyPress) {
        // The filter sees the key before the list does, so at the press this is still the row the
        // user is leaving.
        downIndex_ = cur.row();
        main_->state.panels[4] = FormatText("[DN] DN:%d UP:%d", downIndex_, upIndex_);
      } else {
        // At the release the list has moved its current row, and only now is that file opened.
        upIndex_ = cur.row();
        main_->state.panels[4] = FormatText("[UP] DN:%d UP:%d", downIndex_, upIndex_);
        OpenSelectedFile();
      }
      main_->Refresh();
    }
  }
  return ui::TForm::eventFilter(o, e);
}

// ================================================================ main

TForm1::TForm1(const std::vector<std::string>& args) : ui::TForm(nullptr, "Form1"), args_(args) {
  TheMainForm = this;
  resize(1021, 695);
  // Within an 800 x 600 screen's work area.
  setMinimumSize(640, 480);
  setFont(QFont("Segoe UI"));
  // The settings are set up before any menu, bar or window is built.
  morvelan::InitMorvIni();
  BuildMenus();
  // The tool bar comes before the child windows, which is why ReadOptions has to allow for a graph
  // window that does not exist yet.
  BuildToolBar();
  MdiArea = new QMdiArea(this);
  MdiArea->setObjectName("MdiArea");
  Layout()->addWidget(MdiArea, 1);
  StatusBar1 = new ui::TStatusBar(this, "StatusBar1");
  // One panel for each text of state.panels; SyncPanels goes through the same nine.
  for (int i = 0; i < 9; ++i) StatusBar1->AddPanel(50);
  Layout()->addWidget(StatusBar1);
  // The child windows reach the state through this form, so they come before the callbacks below,
  // whose Refresh uses all of them.
  FormG = new TFormG(this);
  FormT = new TFormT(this);
  FormF = new TFormF(this);
  SubG = MdiArea->addSubWindow(FormG);
  SubT = MdiArea->addSubWindow(FormT);
  SubF = MdiArea->addSubWindow(FormF);
  MdiArea->viewport()->installEventFilter(this);
  // A mouse press on a child window's frame or title is seen here, and it ends the automatic
  // arrangement.
  for (QMdiSubWindow* w : {SubG, SubT, SubF}) w->installEventFilter(this);
  SetCaption(state.caption);
  // From here on each change of the curves redraws the windows, and the state measures its
  // extremes in the ranges the chart really shows, a zoom included.
  state.onChanged = [this] { Refresh(); };
  state.axisRanges = [this] {
    ui::TChart* c = FormG->Chart1;
    return AxisRanges{c->BottomAxis().Minimum(), c->BottomAxis().Maximum(), c->LeftAxis().Minimum(),
                      c->LeftAxis().Maximum(),   c->RightAxis().Minimum(), c->RightAxis().Maximum()};
  };
  // Start-up waits for the first painting, when the form is on the screen and its sizes can be
  // relied on for arranging the windows.
  OnFirstPaint = [this] { StartUp(); };
  Refresh();
}

TForm1::~TForm1() {
  // Both callbacks point into this form, so they are taken away before its windows go.
  state.onChanged = nullptr;
  state.axisRanges = nullptr;
  // A newer form may already have registered itself, and its entry must stay.
  if (TheMainForm == this) TheMainForm = nullptr;
}

// Level 0 entries head a menu and level 1 entries belong to the heading above them. The handlers
// run long after this function has returned, so they hold the form's pointer and copies of local
// helpers.
void TForm1::BuildMenus() {
  using ui::MenuItemDef;
  // True when there are points to work on; the entries that rescale curves do nothing otherwise.
  auto visibleHoldPoints = [this] { return !state.NoActivePoints(); };
  std::vector<MenuItemDef> items = {
      {0, "File1", "File", nullptr},
      {1, "Open1", "Open...", [this] { MenuOpen(); }},
      {1, "Save1", "Save", [this] { MenuSave(); }},
      {1, "Print1", "Print", [this] { MenuPrint(); }},
      {1, "Clear1", "Clear", [this] { state.ClearCurves(); }},
      {1, "ReOpenAll1", "ReOpen All", [this] { state.ReopenFiles(false); }},
      {1, "AddAll1", "Add All", [this] { state.ReopenFiles(true); }},
      {1, "Exit1", "Exit", [this] { close(); }},
      {0, "Graph1", "Graph", nullptr},
      {1, "Yaxis1", "Y axis", [this] { state.ToggleYAxis(); }},
      {1, "Points1", "Points",
       [this] {
         // The entry has already changed its own check mark when this runs. With nothing to show,
         // the mark is put back to what the tool button says.
         if (state.NoActivePoints()) {
           ui::FindMenuItem(this, "Points1")->setChecked(ToolButton6->isChecked());
           return;
         }
         SetPointsShown(ui::FindMenuItem(this, "Points1")->isChecked());
       },
       "", ui::miCheckable | ui::miChecked},
      {1, "NormalizeX1", "Normalize X", [=, this] { if (visibleHoldPoints()) state.NormalizeSeries(true); }},
      {1, "NormalizeY1", "Normalize Y", [=, this] { if (visibleHoldPoints()) state.NormalizeSeries(false); }},
      {1, "Reset1", "Reset", [=, this] { if (visibleHoldPoints()) state.ResetNormalization(true, true); }},
      {1, "Printresolution1", "Print resolution", [this] { MenuPrintResolution(); }},
      {1, "HardCopy1", "Hard Copy", [this] { MenuHardCopy(); }},
      {1, "InvertActive1", "Invert Active", [this] { state.InvertActive(); }},
      {0, "Data1", "Data", nullptr},
      {1, "SaveXYXY1", "Save XY XY ...", [this] { MenuSaveColumns(LayoutXYXY); }},
      {1, "SaveXYYY1", "Save X YYY...", [this] { MenuSaveColumns(LayoutXYYY); }},
      {1, "JoinColors1", "Join Colors", [this] { state.JoinColors(); }},
      {1, "Multiplydata1", "Multiply data", [this] { state.AskMultiply(false); morvelan::ShowMessages(); }},
      {1, "Addtodata1", "Add to data", [this] { state.AskMultiply(true); morvelan::ShowMessages(); }},
      {1, "Interpolatedata1", "Interpolate data", [this] { state.AskInterpolation(Linear); }},
      {1, "Cubicspline1", "Cubic spline", [this] { state.AskInterpolation(Cubic); }},
      {1, "Derivation1", "Derivation", [this] { MenuDerivation(); }},
      {0, "Window1", "Window", nullptr},
      {1, "WGraph1", "Graph", [this] { MdiArea->setActiveSubWindow(SubG); FormG->setFocus(); }},
      {1, "WText1", "Text", [this] { MdiArea->setActiveSubWindow(SubT); FormT->setFocus(); }},
      {1, "WFiles1", "Files", [this] { MdiArea->setActiveSubWindow(SubF); FormF->setFocus(); }},
      {1, "WAll1", "All", [this] { ArrangeWindows(false); }},
      {0, "Help1", "Help", nullptr},
      {1, "About1", "About", [this] { MenuAbout(); }},
  };
  ui::BuildMenuBar(MenuBar(), items);
}

// Builds the buttons and the option boxes. Each box starts with its state set before its signal is
// connected, so building the bar does not read the options half-way; one call at the end reads
// them all.
void TForm1::BuildToolBar() {
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  Layout()->addWidget(ToolBar1);
  auto button = [this](const char* name, const char* caption, const char* hint, bool checkable) {
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setCheckable(checkable);
    ToolBar1->addWidget(b);
    return b;
  };
  auto box = [this](const char* name, const char* caption, const char* hint, bool checked) {
    auto* c = new QCheckBox(caption, ToolBar1);
    c->setObjectName(name);
    c->setToolTip(hint);
    c->setChecked(checked);
    ToolBar1->addWidget(c);
    // Any option box reads the whole set again, so a new one needs only its line in ReadOptions.
    connect(c, &QCheckBox::toggled, this, [this] { ReadOptions(); });
    return c;
  };
  ToolButton2 = button("ToolButton2", " Exit ", "", false);
  ToolButton1 = button("ToolButton1", " Clear ", "", false);
  CheckBox1 = box("CheckBox1", ";", "separator", true);
  CheckBox2 = box("CheckBox2", ",", "separator", true);
  CheckBox3 = box("CheckBox3", "|", "separator", false);
  cbTestDate = box("cbTestDate", "T", "Try data/time conversion", false);
  ToolButton4 = button("ToolButton4", " Y axis ", "Switch between left and right axis", false);
  ToolButton6 = button("ToolButton6", " Points ", "", true);
  ToolButton6->setChecked(true);
  ToolButton9 = button("ToolButton9", "Legend", "", true);
  CheckBox4 = box("CheckBox4", "Adjust header", "", true);
  CheckBox5 = box("CheckBox5", "X=Time", "", false);
  ToolButton11 = button("ToolButton11", " ReOpen ", "", false);
  ToolButton12 = button("ToolButton12", "HoldCol", "", true);
  ToolButton12->setEnabled(false);
  connect(ToolButton2, &QToolButton::clicked, this, [this] { close(); });
  connect(ToolButton1, &QToolButton::clicked, this, [this] { state.ClearCurves(); });
  connect(ToolButton4, &QToolButton::clicked, this, [this] { state.ToggleYAxis(); });
  connect(ToolButton6, &QToolButton::clicked, this, [this](bool on) {
    if (state.NoActivePoints()) {
      // The button has already toggled when the click arrives, so the opposite of its new state
      // restores it.
      ToolButton6->setChecked(!on);
      return;
    }
    SetPointsShown(on);
  });
  // A click comes only from the user, while toggled also follows setChecked in code. SyncChart can
  // thus show the legend for a fit without this counting as the user's choice, and after a click
  // it no longer interferes.
  connect(ToolButton9, &QToolButton::clicked, this, [this] { legendChosen_ = true; });
  connect(ToolButton9, &QToolButton::toggled, this, [this](bool on) {
    FormG->Chart1->SetLegendVisible(on);
    FormG->Chart1->Redraw();
  });
  connect(ToolButton11, &QToolButton::clicked, this, [this] { state.ReopenFiles(false); });
  ReadOptions();
}

// Copies the check boxes into the reader's options. Nothing is read again here, so new separators
// or header settings count from the next file on.
void TForm1::ReadOptions() {
  // This box is the last one made, so once it is there the others are too.
  if (!CheckBox5) return;
  std::array<QCheckBox*, 3> seps{CheckBox1, CheckBox2, CheckBox3};
  for (int k = 0; k < 3; ++k) {
    // The separator is the first character of the box's caption, and an empty caption means a
    // blank. Changing a caption therefore changes what the reader splits at.
    state.options.separators[k] = seps[k]->text().isEmpty() ? ' ' : seps[k]->text().at(0).toLatin1();
    state.options.separatorChecked[k] = seps[k]->isChecked();
  }
  state.options.adjustHeader = CheckBox4->isChecked();
  state.options.tryDateTime = cbTestDate->isChecked();
  bool xTime = CheckBox5->isChecked();
  // The time format touches only the axis labels, and the chart is redrawn just when the box
  // really changed.
  if (xTime != state.xTime) {
    state.xTime = xTime;
    if (FormG) {
      FormG->Chart1->BottomAxis().SetDateTimeFormat(xTime ? "d.m.yyyy hh:nn:ss" : "");
      FormG->Chart1->Redraw();
    }
  }
}

// Keeps the button and the menu entry in step. Setting them in code sends no click, so neither
// handler runs again, and SyncChart then reads the button.
void TForm1::SetPointsShown(bool on) {
  ToolButton6->setChecked(on);
  ui::FindMenuItem(this, "Points1")->setChecked(on);
  SyncChart();
}

void TForm1::SetShiftState(bool shift) {
  state.SetShiftState(shift);
  SyncPanels();
}

// Brings the chart in line with the state. Chart series i shows state series i, and this equality
// of indexes is what the click and legend handlers rely on. Values, colours, axes and looks are
// all set anew each time, so nothing on the chart has to be kept between calls except the zoom.
void TForm1::SyncChart() {
  ui::TChart* c = FormG->Chart1;
  while (c->SeriesCount() > static_cast<int>(state.series.size())) c->RemoveSeries(c->SeriesCount() - 1);
  while (c->SeriesCount() < static_cast<int>(state.series.size())) {
    int i = c->AddSeries(ui::skLine, false);
    c->Series(i)->SetHorizAxis(ui::aBothHorizAxis);
  }
  const bool points = ToolButton6->isChecked();
  bool profile = false;
  for (int i = 0; i < c->SeriesCount(); ++i) {
    const PlotSeries& m = state.series[i];
    ui::TChartSeries* s = c->Series(i);
    std::vector<double> x(m.points.size()), y(m.points.size());
    for (size_t k = 0; k < m.points.size(); ++k) {
      x[k] = m.points[k].x;
      // A value that is not a number makes the chart break the line at this point.
      y[k] = m.points[k].null ? std::numeric_limits<double>::quiet_NaN() : m.points[k].y;
    }
    s->SetData(x, y);
    s->SetTitle(m.title);
    s->SetColor(m.color);
    s->SetActive(m.visible);
    s->SetVertAxis(m.axis == RightAxis ? ui::aRightAxis : ui::aLeftAxis);
    ui::TSeriesPointer& p = s->Pointer();
    p.PenColor = p.BrushColor = m.color;
    if (m.look == CurveLook::Column) {
      s->SetLineStyle(ui::lsSolid);
      s->SetLineWidth(1);
      p.Visible = points && m.markers;
      p.Style = ui::psDiagCross;
      p.HorizSize = p.VertSize = 2;
      // A column curve is complete here; the rest of the loop is for the curves of a fit.
      continue;
    }
    // A fit's curves: the observed as open circles (a thin line when
    // " Points " is up), the calculated and the difference as lines, the
    // reflections as strokes.
    profile = true;
    // Only the observed curve follows the Points button. It loses its line when it is drawn as
    // circles, and gets it back when the button is up so that it does not vanish.
    const bool observedPoints = m.look == CurveLook::Observed && points;
    s->SetLineStyle(observedPoints ? ui::lsNone : ui::lsSolid);
    s->SetLineWidth(m.look == CurveLook::Calculated || m.look == CurveLook::Ticks ? 2 : 1);
    p.Visible = observedPoints;
    p.Style = ui::psCircle;
    p.HorizSize = p.VertSize = 2;
    // A white filling inside the coloured outline makes the circles look open.
    p.BrushColor = ui::clWhite;
  }
  // Excluded regions in a light grey under the curves.
  c->SetXBands(state.ShadedRegions(), 0xE8E8E8);
  // A fit names its curves and phases: the legend shows when one is drawn
  // (the " Legend " button stays the user's once pressed).
  if (profile && !legendChosen_ && !ToolButton9->isChecked()) ToolButton9->setChecked(true);
  // The names of series 0's columns (the file's last header line) title the axes.
  c->BottomAxis().SetTitle(state.scales[0].xName);
  c->LeftAxis().SetTitle(state.scales[0].yName);
  // The axes work out their ranges while drawing, so the span and the step below are taken after
  // it.
  c->Redraw();
  // The full span is noted only while the axis scales itself. During a zoom the old value stays,
  // and SetTickHeights compares the zoomed span with it.
  if (c->LeftAxis().Automatic()) fullLeftSpan_ = c->LeftAxis().Maximum() - c->LeftAxis().Minimum();
  // The loop above gave the reflection ticks their full height again, so a zoom still in force has
  // to be applied to them once more.
  SetTickHeights();
  UpdateLeftIncrement();
  ShowAxisRanges();
}

void TForm1::SetTickHeights() {
  ui::TChart* c = FormG->Chart1;
  ui::TChartAxis& left = c->LeftAxis();
  const double span = left.Maximum() - left.Minimum();
  // An axis that scales itself, or a span that is zero or not a number, leaves the strokes as they
  // are.
  const double shrink = left.Automatic() || !(fullLeftSpan_ > 0) || !(span > 0) ? 1 : span / fullLeftSpan_;
  for (int i = 0; i < c->SeriesCount() && i < static_cast<int>(state.series.size()); ++i) {
    const PlotSeries& m = state.series[static_cast<size_t>(i)];
    if (m.look != CurveLook::Ticks) continue;
    // Each tick is a stroke of two points about its row, then a gap.
    std::vector<double> x(m.points.size()), y(m.points.size());
    for (size_t k = 0; k < m.points.size(); ++k) {
      x[k] = m.points[k].x;
      y[k] = m.points[k].null ? std::numeric_limits<double>::quiet_NaN() : m.points[k].y;
      // Points come in threes: index 0 is one end, 1 the other and 2 the gap. Both ends are set
      // when the second is reached, overwriting what was copied for the first. A new layout of the
      // tick points must keep this pattern.
      if (k % 3 == 1 && !m.points[k].null && !m.points[k - 1].null) {
        const double row = (m.points[k - 1].y + m.points[k].y) / 2, half = (m.points[k - 1].y - m.points[k].y) / 2;
        y[k - 1] = row + half * shrink;
        y[k] = row - half * shrink;
      }
    }
    c->Series(i)->SetData(x, y);
  }
}

// The strokes and the step are set before the redraw that shows them; the ranges are read after
// it, since ShowAxisRanges may take the step from the ticks drawn.
void TForm1::AxesChanged() {
  SetTickHeights();
  UpdateLeftIncrement();
  FormG->Chart1->Redraw();
  ShowAxisRanges();
}

// Chooses a left axis step that leaves room for the labels. A span of 1000 on 400 pixels with
// labels 15 pixels high gives 1000 x 60 / 400 = 150, which RoundAxisIncrement turns into a round
// step with its minor ticks.
void TForm1::UpdateLeftIncrement() {
  ui::TChart* c = FormG->Chart1;
  ui::TChartAxis& left = c->LeftAxis();
  double span = left.Maximum() - left.Minimum();
  // Screen positions grow downwards, so the difference may be negative.
  int pixels = std::abs(left.IEndPos() - left.IStartPos());
  int fontHeight = QFontMetrics(c->font()).height();
  // The span that 4 label heights cover, or the whole axis when shorter.
  double v = pixels > 4 * fontHeight ? span * 4 * fontHeight / pixels : span;
  int minor = 0;
  left.SetIncrement(RoundAxisIncrement(v, minor));
  left.SetMinorTickCount(minor);
}

// The axes share panel 7, each text replacing the one before. The bottom axis comes last, and its
// range is the one that stays.
void TForm1::ShowAxisRanges() {
  ui::TChart* c = FormG->Chart1;
  for (ui::TChartAxisKind k : {ui::axLeft, ui::axRight, ui::axBottom}) {
    ui::TChartAxis& a = c->Axis(k);
    double inc = a.Increment();
    // An axis that picks its own step reports 0, so the step is taken from the distance of its
    // first two ticks.
    if (inc == 0 && a.Axis()->tickVector().size() >= 2) inc = a.Axis()->tickVector()[1] - a.Axis()->tickVector()[0];
    state.panels[7] = AxisRangeText(a.Minimum(), a.Maximum(), inc);
  }
  ui::StatusPanelFit(StatusBar1, 7, state.panels[7]);
}

// Copies the text model into the text window. The flag makes Refresh return at once if filling the
// lists sets off a signal that leads back to it.
void TForm1::SyncText() {
  syncing_ = true;
  const TextWindowModel& t = state.text;
  // The memo and the tables can be large, so they are copied only when their version has moved on.
  // Code that changes them must raise the version, or the window keeps the old content.
  if (t.version != textVersion_) {
    textVersion_ = t.version;
    FormT->Memo1->setPlainText(Q(t.memo));
    FormT->GroupBox2->setTitle(Q(t.groupCaption));
    auto fill = [&](ui::TStringGrid* g, const std::vector<std::vector<std::string>>& rows) {
      g->BeginUpdate();
      // A grid keeps at least one row and one column, also for an empty table, and its old cells
      // are then cleared.
      g->SetColCount(std::max(t.columns, 1));
      g->SetRowCount(std::max<int>(static_cast<int>(rows.size()), 1));
      for (size_t r = 0; r < rows.size(); ++r) g->SetRowTexts(static_cast<int>(r), rows[r]);
      if (rows.empty()) ui::GridClear(g);
      g->EndUpdate();
      g->SetColWidth(0, 48);
      g->setVisible(t.tablesVisible);
    };
    fill(FormT->StringGrid1, t.data);
    fill(FormT->StringGrid2, t.header);
  }
  const auto list = ui::ShowListItems;
  // The lists are set each time, as a selection can change without a new version of the tables.
  list(FormT->ListBoxX, t.listX, t.selX);
  list(FormT->ListBoxY, t.listY, t.selY);
  list(FormT->ListBoxCesty, t.paths, -1);
  syncing_ = false;
}

// Panel 1 is left out of the loop because it shows the add mode and not a text of the state.
void TForm1::SyncPanels() {
  for (int i = 0; i < 9; ++i) {
    if (i == 1) continue;
    // A panel's text has a blank on either side, which the comparison has to include. Panels
    // already right are not fitted again.
    if (StatusBar1->PanelText(i) != " " + state.panels[i] + " ") ui::StatusPanelFit(StatusBar1, i, state.panels[i]);
  }
  StatusBar1->SetPanelText(1, state.addMode ? " ADD " : Blanks5);
}

// Brings the whole form in line with the state. The chart goes first, because it writes the axis
// range into the panel texts that SyncPanels shows last.
void TForm1::Refresh() {
  if (syncing_) return;
  SetCaption(state.caption);
  SyncChart();
  SyncText();
  SyncPanels();
}

bool TForm1::ZobrazSouborF(bool shiftAdds, double yOffset, double yScale, double xOffset, double xScale) {
  // The first argument selects the flag that decides between adding and replacing: Shift for files
  // picked in a list, the add mode otherwise. It is read before the file is, so a mode changed by
  // the reading does not count.
  const bool adds = shiftAdds ? state.shiftState : state.addMode;
  const bool shown = state.ZobrazSoubor(shiftAdds, yOffset, yScale, xOffset, xScale);
  // A file that replaces the curves is shown whole: a zoom into the last
  // one's range (which squashed the new pattern) is undone.
  if (shown && !adds) {
    FormG->Chart1->UndoZoomAll();
    AxesChanged();
  }
  return shown;
}

// The common way for the file lists to open a file, with the values as read. The current file has
// to be set first, since ZobrazSouborF is given no path.
void TForm1::OpenFile(const std::string& path, bool shiftAdds) {
  state.currentFile = path;
  ZobrazSouborF(shiftAdds, 0, 1, 0, 1);
  Refresh();
}

// Marks the clicked curve and shows the point in the panel and in the graph's caption. The old
// mark is cleared first, even when the click meets no valid curve or point, so at most one mark is
// set at a time.
void TForm1::SeriesClicked(int series, int index) {
  state.ClearSeriesMark();
  if (series < 0 || series >= static_cast<int>(state.series.size())) return;
  PlotSeries& s = state.series[series];
  if (index < 0 || index >= static_cast<int>(s.points.size())) return;
  s.title = "> " + s.title;
  // The tables belong to the file of series 0, so only its points have a row. Row 0 holds the
  // column numbers, hence point 0 is in row 1.
  if (series == 0 && index + 1 < static_cast<int>(state.text.data.size())) FormT->StringGrid1->SetRow(index + 1);
  std::string text = FormatText("%s [%d]: X=%7.6g Y=%7.6g", s.title, index, s.points[index].x, s.points[index].y);
  state.panels[8] = text;
  FormG->SetCaption(text);
  FormG->ClickedText = text;
  FormG->Chart1->Series(series)->SetTitle(s.title);
  SyncPanels();
}

// Enlarges the form with the screen's resolution: at 144 dots per inch the factor is 1.5, and the
// least size of 640 x 480 becomes 960 x 720. The size is then cut to the area the desktop leaves
// free.
void TForm1::ScaleToScreen() {
  ScreenScale = logicalDpiX() / 96.0;
  if (ScreenScale > 1) {
    setMinimumSize(static_cast<int>(std::lround(minimumWidth() * ScreenScale)),
                   static_cast<int>(std::lround(minimumHeight() * ScreenScale)));
    resize(static_cast<int>(std::lround(width() * ScreenScale)), static_cast<int>(std::lround(height() * ScreenScale)));
  }
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    resize(std::min(width(), area.width()), std::min(height(), area.height()));
  }
}

// The windows follow the size of the frame until the user takes one of them with the mouse. The
// arranging flag keeps ArrangeWindows from being started again by a resize it causes itself.
bool TForm1::eventFilter(QObject* o, QEvent* e) {
  if (o == MdiArea->viewport() && e->type() == QEvent::Resize && arrangeFollows_ && !arranging_)
    ArrangeWindows(false);
  else if (o != MdiArea->viewport() && e->type() == QEvent::MouseButtonPress)
    arrangeFollows_ = false;  // a child window taken by its frame or title
  return ui::TForm::eventFilter(o, e);
}

// Shares the height between the text window and the two below it. If the usual least heights fit,
// they are used; otherwise the room is split in their proportion, but neither part goes below what
// its content needs. When the lower part needs more than its share the text gives way: with room
// 300 and a lower least of 220, the text gets at most 80 unless its own least is larger. If both
// leasts together exceed the room, so does the result.
TextLowerHeights ShareWindowHeights(int room, int textLeast, int lowerLeast) {
  TextLowerHeights h{Text_Least_Height, Lower_Least_Height};
  if (h.Text + h.Lower <= room) return h;
  h.Text = std::max(textLeast, room * Text_Least_Height / (Text_Least_Height + Lower_Least_Height));
  h.Lower = std::max(lowerLeast, room - h.Text);
  if (h.Text + h.Lower > room) h.Text = std::max(textLeast, room - h.Lower);
  return h;
}

// Puts the text window across the top, with files and graph side by side below it. It also turns
// the following of the frame's size on again, so choosing All in the menu undoes the effect of an
// earlier grab with the mouse.
void TForm1::ArrangeWindows(bool maximise) {
  arranging_ = true;
  if (maximise) showMaximized();
  arrangeFollows_ = true;
  const int cw = MdiArea->viewport()->width(), ch = MdiArea->viewport()->height();
  // Every window inside the frame, also on an 800-px screen, and none
  // narrower than its content (the frame would cut the content's right
  // part): the text and graph windows give up width on a small screen, the
  // file window keeps its least and gives up the rest first.
  const int room = std::max(cw - 12, 300);
  // What a child window's border adds to its content; the least sizes are set on the contents,
  // while the geometry is that of the whole windows.
  const auto frame = [](QMdiSubWindow* w) { return std::max(0, w->width() - w->contentsRect().width()); };
  const auto frameHeight = [](QMdiSubWindow* w) { return std::max(0, w->height() - w->contentsRect().height()); };
  const TextLowerHeights heights =
      ShareWindowHeights(std::max(ch - 12, 0) - frameHeight(SubT) - std::max(frameHeight(SubF), frameHeight(SubG)),
                         FormT->minimumSizeHint().height(),
                         std::max(FormF->minimumSizeHint().height(), FormG->minimumSizeHint().height()));
  // The least heights are set before the text window is placed, because its size hint below is
  // made from them.
  FormT->setMinimumHeight(heights.Text);
  FormF->setMinimumHeight(heights.Lower);
  FormG->setMinimumHeight(heights.Lower);
  FormT->setMinimumWidth(std::min(900, room - frame(SubT)));
  SubT->setGeometry(0, 0, room, SubT->minimumSizeHint().height());
  // The height is read back, as the window may not have taken exactly the one asked for.
  const int top = SubT->height();
  const int filesLeast = std::max(FormF->minimumWidth(), FormF->minimumSizeHint().width()) + frame(SubF);
  // With a room of 1000, a file window of at least 330 and a border of 10, the graph could have
  // 660 and gets its limit of 500 as least width. With a room of 788 it gets 448.
  FormG->setMinimumWidth(std::clamp(room - filesLeast - frame(SubG), 300, 500));
  const int graphLeast = FormG->minimumWidth() + frame(SubG);
  // In the same two cases the file window becomes 400 and 330 wide, and the graph takes the
  // remaining 600 and 458. The upper limit is never below the lower one, which std::clamp
  // requires.
  const int files = std::clamp(room - graphLeast, filesLeast, std::max(filesLeast, 400));
  // The frame's client area already excludes the status and tool bars.
  SubF->setGeometry(0, top, files, std::max(ch - top - 12, 100));
  SubG->setGeometry(files, top, std::max(room - files, 100), std::max(ch - top - 12, 100));
  arranging_ = false;
}

// Runs once the form is painted: the size is fitted to the screen and the windows are arranged
// before the command line's files are read, so the user sees the frame while they load.
void TForm1::StartUp() {
  ui::AboutUBox().InitU(state.caption, ProgramDate);
  ScaleToScreen();
  ArrangeWindows(true);
  std::vector<std::string> files;
  // Arguments with a leading minus are not files. The list only decides whether to tint the two
  // windows while loading; ProcessCommandLine gets all the arguments.
  for (const std::string& a : args_)
    if (!a.empty() && a[0] != '-') files.push_back(a);
  if (!files.empty()) {
    FormT->GroupBox2->setStyleSheet(ColorCss(LoadingColor));
    FormF->GroupBox1->setStyleSheet(ColorCss(LoadingColor));
  }
  state.ProcessCommandLine(args_);
  // A file read makes the text window's content taller (its tables' rows):
  // on a short frame the heights are shared again.
  if (arrangeFollows_) ArrangeWindows(false);
  // An empty style sheet gives the group boxes their normal look back.
  FormT->GroupBox2->setStyleSheet(QString());
  FormF->GroupBox1->setStyleSheet(QString());
  // Reading the command line may have set a folder, and the file window then moves there.
  if (!state.fileWindowFolder.empty()) FormF->SetFolder(state.fileWindowFolder);
  Refresh();
}

// The chart on the whole page in landscape, as the window shows it; the
// empty text or why nothing was printed.
std::string TForm1::PrintChart(const std::string& choice, int copies) {
  return ui::PrintToChoice(
      choice, copies,
      [](QPrinter& printer) {
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
      },
      [this](QPrinter& printer) {
        return WithoutSelectionMark([&] { return FormG->Chart1->Print(printer, -PrintResolution); });
      });
}

// The mark of a clicked curve ("> ") points at it on the screen and is no
// part of its name: a picture or a print shows the names without it, and
// the screen keeps it.
bool TForm1::WithoutSelectionMark(const std::function<bool()>& draw) {
  ui::TChart* c = FormG->Chart1;
  std::vector<std::pair<int, std::string>> marked;
  // Only the chart's titles are changed and put back, the state's keep their mark. The full titles
  // are stored with their indexes, so the drawing step must not add or remove series.
  for (int i = 0; i < c->SeriesCount(); ++i) {
    const std::string title = c->Series(i)->Title();
    if (title.rfind("> ", 0) != 0) continue;
    marked.push_back({i, title});
    c->Series(i)->SetTitle(title.substr(2));
  }
  const bool done = draw();
  for (const auto& [i, title] : marked) c->Series(i)->SetTitle(title);
  if (!marked.empty()) c->Redraw();
  return done;
}

// A file name serves as the print choice, and an empty text from PrintChart means success.
bool TForm1::PrintToPdf(const std::string& fileName) { return PrintChart(fileName, 1).empty(); }

void TForm1::MenuPrint() {
  std::string printerName;
  int copies = 1;
  if (!morvelan::GetPrompter().PrintDialog(printerName, copies)) return;
  const std::string failure = PrintChart(printerName, copies);
  if (!failure.empty()) {
    morvelan::AddMessage(failure);
    morvelan::ShowMessages();
  }
}

void TForm1::MenuOpen() {
  morvelan::FileDialogRequest rq;
  rq.defaultExt = "plovisk";
  rq.filter = "Plovisk list files (*.plovisk)|*.plovisk|All files (*.*)|*.*";
  // Filters count from 1, so this selects all files, and data files are visible at once.
  rq.filterIndex = 2;
  rq.initialDir = state.dialogFolder.empty() ? FormF->Folder() : state.dialogFolder;
  morvelan::FileDialogResult res;
  if (morvelan::GetPrompter().OpenFileDialog(rq, res) && !res.files.empty()) {
    const std::string& file = res.files[0];
    // The extension decides, in capitals or small letters, whether the file is a list file or
    // data.
    if (morvelan::SameText(morvelan::ExtractFileExt(file), ".plovisk")) {
      state.ReadListFile(file, "");
    } else {
      // Any other file is a data file, read as the file window reads it.
      state.currentFile = file;
      if (!ZobrazSouborF(false, 0, 1, 0, 1))
        morvelan::AddMessage(FormatText("%s cannot be plotted: %s.", file, state.lastFailure));
    }
    std::string dir, name, ext;
    morvelan::SplitFilePath(file, dir, name, ext);
    // The folder is remembered even if the file could not be plotted, so the next dialog opens
    // where the user was.
    if (!dir.empty()) state.dialogFolder = dir;
  }
  // Messages collected while reading are shown together, after the curves have been dealt with.
  morvelan::ShowMessages();
  Refresh();
}

void TForm1::MenuSave() {
  morvelan::FileDialogRequest rq;
  rq.filter = "Plovisk list files (*.plovisk)|*.plovisk|All files (*.*)|*.*";
  rq.initialDir = state.dialogFolder;
  morvelan::FileDialogResult res;
  if (morvelan::GetPrompter().SaveFileDialog(rq, res) && !res.files.empty()) state.WriteListFile(res.files[0]);
  morvelan::ShowMessages();
  Refresh();
}

void TForm1::MenuSaveColumns(ExportLayout layout) {
  // Without visible points there is nothing to export, so no file name is asked for.
  if (state.NoActivePoints()) return;
  morvelan::FileDialogRequest rq;
  rq.filter = "Data (*.dat)|*.dat|All files (*.*)|*.*";
  rq.fileName = state.defaultDataFile;
  rq.initialDir = state.dialogFolder;
  morvelan::FileDialogResult res;
  if (morvelan::GetPrompter().SaveFileDialog(rq, res) && !res.files.empty()) state.SaveColumns(res.files[0], layout);
  morvelan::ShowMessages();
  Refresh();
}

// Asks for the curve by number, in a dialog that other commands use as well. Everything set here
// is therefore either set again by the other users or undone after the dialog closes.
void TForm1::MenuDerivation() {
  ui::TInCisloDlg& d = ui::InCisloDlg();
  const int last = static_cast<int>(state.series.size()) - 1;
  d.SpinEdit1->SetMinValue(0);
  d.SpinEdit1->SetMaxValue(last);
  d.SpinEdit1->SetIncrement(1);
  d.SpinEdit1->SetValue(0);
  d.LabelMinMax->setText(Q(FormatText("Min:%d Max:%d", 0, last)));
  // The number alone does not say which curve it is: the label names the
  // chosen series, and is wide enough for every name so the dialog keeps
  // its size while the number changes.
  auto name = [this](int i) {
    return i >= 0 && i < static_cast<int>(state.series.size())
               ? FormatText("Series %d: %s", i, state.series[static_cast<size_t>(i)].title)
               : std::string("Series");
  };
  int widest = 0;
  // The least label width is that of the longest name, measured before the dialog opens.
  for (int i = 0; i <= last; ++i) widest = std::max(widest, d.Label1->fontMetrics().horizontalAdvance(Q(name(i))));
  d.Label1->setMinimumWidth(widest + 4);
  d.Label1->setText(Q(name(0)));
  const QMetaObject::Connection naming = connect(d.SpinEdit1->Edit(), &QLineEdit::textChanged, &d, [&d, name] {
    // While the box holds no valid number, -1 selects the plain text without a name.
    d.Label1->setText(Q(name(d.SpinEdit1->TextValid() ? d.SpinEdit1->Value() : -1)));
  });
  const int result = d.ShowModal();
  // The dialog is shared with the other number questions.
  disconnect(naming);
  d.Label1->setMinimumWidth(0);
  // OK derives; Cancel leaves the curves (and the axes) as they are.
  if (result != morvelan::mrOk) return;
  // DeriveSeries checks the index itself and ignores one outside the curves.
  state.DeriveSeries(ui::SpinEditValue(d.SpinEdit1, 0));
}

void TForm1::MenuPrintResolution() {
  ui::TInCisloDlg& d = ui::InCisloDlg();
  d.SpinEdit1->SetMinValue(0);
  d.SpinEdit1->SetMaxValue(100);
  d.SpinEdit1->SetIncrement(5);
  // The present value is proposed, and it is also kept if the dialog is cancelled.
  d.SpinEdit1->SetValue(PrintResolution);
  d.Label1->setText("Print resolution");
  d.LabelMinMax->setText(Q(FormatText("Min:%d Max:%d", 0, 100)));
  if (d.ShowModal() == morvelan::mrOk) PrintResolution = ui::SpinEditValue(d.SpinEdit1, PrintResolution);
}

void TForm1::MenuHardCopy() {
  // The copy is taken while the titles are without their mark; the helper wants a result, and true
  // is all there is to report here.
  WithoutSelectionMark([this] {
    FormG->Chart1->CopyToClipboard();
    return true;
  });
}

void TForm1::MenuAbout() { ui::AboutUBox().ShowModal(); }

// Only one main form exists at a time, so an earlier one is deleted first. The new form registers
// itself in its constructor and lives until DestroyPloviskForms or the next call.
TForm1* CreatePloviskForms(const std::vector<std::string>& args) {
  DestroyPloviskForms();
  auto* f = new TForm1(args);
  return f;
}

void DestroyPloviskForms() {
  // Deleting a null pointer does nothing, so this may be called without a form and more than once.
  delete TheMainForm;
  TheMainForm = nullptr;
}

}  // namespace plovisk
