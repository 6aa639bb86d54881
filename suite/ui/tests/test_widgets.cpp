// Forms, menus from tables, status bars, grids and their helpers, spin
// edit, check list box, memo lines.
#include <gtest/gtest.h>


#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QApplication>
#include <QVBoxLayout>
#include <set>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "suite/common/ini_file.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"
#include "ui_test_app.h"

using namespace ui;

namespace {

TStringGrid* MakeGrid(int cols, int rows) {
  auto* g = new TStringGrid(nullptr, "Grid");
  g->SetColCount(cols);
  g->SetRowCount(rows);
  g->SetFixedRows(1);
  g->SetFixedCols(1);
  return g;
}

TEST(StringGrid, CellsByColumnThenRow) {
  ui_test::App();
  std::unique_ptr<TStringGrid> g(MakeGrid(3, 4));
  g->Cells[2][1] = "x";
  EXPECT_EQ(std::string(g->Cells[2][1]), "x");
  EXPECT_EQ(g->Cell(1, 2), "");
  EXPECT_EQ(g->model()->data(g->model()->index(1, 2)).toString().toStdString(), "x");
  g->Cells[5][1] = "outside";  // ignored
  EXPECT_EQ(std::string(g->Cells[5][1]), "");
  EXPECT_FALSE(g->model()->flags(g->model()->index(0, 1)) & Qt::ItemIsEditable) << "fixed row";
  EXPECT_FALSE(g->model()->flags(g->model()->index(1, 1)) & Qt::ItemIsEditable);
  g->SetEditable(true);
  EXPECT_TRUE(g->model()->flags(g->model()->index(1, 1)) & Qt::ItemIsEditable);
  EXPECT_FALSE(g->model()->flags(g->model()->index(1, 0)) & Qt::ItemIsEditable) << "fixed column";
  int editedC = -1, editedR = -1;
  g->OnSetEditText = [&](int c, int r) { editedC = c; editedR = r; };
  g->model()->setData(g->model()->index(2, 1), "typed", Qt::EditRole);
  EXPECT_EQ(g->Cell(1, 2), "typed");
  EXPECT_EQ(editedC, 1);
  EXPECT_EQ(editedR, 2);
}

// Dragging the fixed cell of a data row onto another data row moves the
// whole row (the rows between shift); elsewhere a drag does nothing. The
// editor's opening is reported with its cell.
TEST(StringGrid, RowsMovedByDraggingAndEditorOpening) {
  ui_test::App();
  std::unique_ptr<TStringGrid> g(MakeGrid(2, 5));
  g->resize(300, 300);
  g->show();
  auto fill = [&] {
    for (int r = 1; r <= 4; ++r) g->SetRowTexts(r, {std::to_string(r), "v" + std::to_string(r)});
  };
  auto column = [&](int c) {
    std::string s;
    for (int r = 1; r <= 4; ++r) s += g->Cell(c, r);
    return s;
  };
  auto drag = [&](int c1, int r1, int c2, int r2) {
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(r1, c1)).center());
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(r2, c2)).center());
  };
  std::vector<std::pair<int, int>> moved;
  g->OnRowMoved = [&](int from, int to) { moved.push_back({from, to}); };
  fill();
  drag(0, 1, 0, 3);  // row moving is off
  EXPECT_EQ(column(0), "1234");
  g->SetRowMoving(true);
  struct Case { int c1, r1, c2, r2; const char* order; };
  const Case cases[] = {
      {0, 1, 0, 3, "2314"},  // down: the rows between move up
      {0, 4, 1, 1, "4123"},  // up, dropped on a data cell of the target row
      {1, 1, 1, 3, "1234"},  // a data cell pressed: selection, no move
      {0, 2, 1, 0, "1234"},  // dropped on the fixed row
      {0, 2, 0, 2, "1234"},  // dropped where it was
  };
  for (const Case& k : cases) {
    fill();
    moved.clear();
    drag(k.c1, k.r1, k.c2, k.r2);
    EXPECT_EQ(column(0), k.order) << k.r1 << "->" << k.r2;
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(g->Cell(1, r), "v" + g->Cell(0, r)) << "the row moves whole";
    const bool move = std::string(k.order) != "1234";
    using Moves = std::vector<std::pair<int, int>>;
    EXPECT_EQ(moved, (move ? Moves{{k.r1, k.r2}} : Moves{}));
    if (move) { EXPECT_EQ(g->Row(), k.r2); }
  }
  fill();
  g->MoveRow(0, 2);  // a fixed row
  g->MoveRow(1, 5);  // outside
  EXPECT_EQ(column(0), "1234");

  g->SetEditable(true);
  std::vector<std::pair<int, int>> opened;
  g->OnGetEditText = [&](int c, int r) { opened.push_back({c, r}); };
  g->setFocus();
  g->setCurrentIndex(g->model()->index(2, 1));
  QTest::keyClick(g.get(), Qt::Key_F2);
  EXPECT_EQ(opened, (std::vector<std::pair<int, int>>{{1, 2}}));
  // Moving on stores the open editor's text first, then announces the new
  // cell, then the editor that opens there.
  std::vector<std::string> events;
  auto at = [](const char* what, int c, int r) { return std::string(what) + std::to_string(c) + std::to_string(r); };
  g->OnSetEditText = [&](int c, int r) { events.push_back(at("set", c, r) + g->Cell(c, r)); };
  g->OnSelectCell = [&](int c, int r) { events.push_back(at("select", c, r)); };
  g->OnGetEditText = [&](int c, int r) { events.push_back(at("open", c, r)); };
  auto* editor = g->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("typed");
  g->setCurrentIndex(g->model()->index(3, 1));
  EXPECT_EQ(events, (std::vector<std::string>{"set12typed", "select13", "open13"}));
}

TEST(GridHelpers, DeleteClearAndSort) {
  ui_test::App();
  std::unique_ptr<TStringGrid> g(MakeGrid(2, 2));
  g->Cells[1][1] = "only";
  GridDeleteRow(g.get(), 1);  // the only data row is cleared, the count stays
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_EQ(g->Cell(1, 1), "");
  GridDeleteRow(g.get(), 0);  // a fixed row: ignored
  g->Cells[1][0] = "head";
  GridDeleteRow(g.get(), 0);
  EXPECT_EQ(g->Cell(1, 0), "head");

  g->SetRowCount(5);
  const char* texts[] = {"head", "d", "b", "c", "a"};
  for (int r = 0; r < 5; ++r) {
    g->Cells[1][r] = texts[r];
    g->Cells[0][r] = std::to_string(r);
  }
  GridSort(g.get(), 1, 0, 99, true);  // limits pulled to the data rows
  std::vector<std::string> col1, col0;
  for (int r = 0; r < 5; ++r) {
    col1.push_back(g->Cell(1, r));
    col0.push_back(g->Cell(0, r));
  }
  EXPECT_EQ(col1, (std::vector<std::string>{"head", "a", "b", "c", "d"}));
  EXPECT_EQ(col0, (std::vector<std::string>{"0", "4", "2", "3", "1"})) << "whole rows move";
  GridSort(g.get(), 1, 1, 4, false);
  EXPECT_EQ(g->Cell(1, 1), "d");
  EXPECT_EQ(g->Cell(1, 4), "a");
  // Bytes compare unsigned: a UTF-8 letter sorts after ASCII.
  g->Cells[1][2] = "\xc3\xa9t\xc3\xa9";
  GridSort(g.get(), 1, 1, 4, true);
  EXPECT_EQ(g->Cell(1, 4), "\xc3\xa9t\xc3\xa9");

  g->SetRow(4);
  GridDeleteRow(g.get(), 2);
  EXPECT_EQ(g->RowCount(), 4);
  EXPECT_EQ(g->Row(), 3) << "the current last row moves up";
  GridClearRow(g.get(), 1);
  EXPECT_EQ(g->Cell(0, 1), "");
  GridClear(g.get());
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_EQ(g->Cell(1, 1), "");
  EXPECT_EQ(g->Cell(1, 0), "head");
  EXPECT_EQ(g->Row(), 1);
}

TEST(GridHelpers, ScaleColumns) {
  ui_test::App();
  std::unique_ptr<TStringGrid> g(MakeGrid(3, 3));
  for (int c = 0; c < 3; ++c) g->SetColWidth(c, 50);
  g->SetDefaultRowHeight(20);
  GridScale(g.get(), 0, 1.5);
  EXPECT_EQ(g->ColWidth(1), 75);
  EXPECT_EQ(g->DefaultRowHeight(), 30);
  GridScale(g.get(), 10, 1.0);
  EXPECT_EQ(g->width(), 10 + 3 * 76 + 4);
  g->setFixedWidth(343);
  GridScale(g.get(), -3, 1.0);  // sum of widths plus lines = 343 - 20 - 3
  int sum = 0;
  for (int c = 0; c < 3; ++c) sum += g->ColWidth(c) + 1;
  EXPECT_NEAR(sum, 320, 2);
}

// The forms' widths were laid out for a narrower font: a column too narrow
// for a text it holds widens to it (the view would show "4.99..."), also in
// the fixed row, while a hidden column stays hidden and a grid whose width
// follows its columns grows with them. The check the screenshot test runs
// finds a cut cell when a column is narrowed behind the grid's back.
// The forms' widths were laid out for a narrower font: a column too narrow
// for a text it holds is shown as wide as the text (the view would show
// "4.99..."), also in the fixed row, while the form's width stays what the
// form gave; a hidden column stays hidden and a grid whose width follows its
// columns grows with them. The check the screenshot test runs finds a cut
// cell when a column is narrowed behind the grid's back.
TEST(StringGrid, ColumnsWidenToTheirTexts) {
  ui_test::App();
  std::unique_ptr<TStringGrid> g(MakeGrid(4, 3));
  for (int c = 0; c < 4; ++c) g->SetColWidth(c, 30);
  g->SetColWidth(3, 0);
  g->Cells[1][0] = "a,b";
  g->Cells[1][1] = "4.990000000";
  g->Cells[2][2] = "0.2578";
  g->Cells[3][1] = "hidden text";
  g->show();
  const int longest = g->ContentWidth(1);
  EXPECT_GT(longest, 30);
  EXPECT_EQ(g->ShownColWidth(1), longest);
  EXPECT_EQ(g->ColWidth(1), 30) << "the form's width";
  EXPECT_GT(g->ShownColWidth(2), 30);
  EXPECT_EQ(g->ShownColWidth(0), 30) << "an empty column keeps the form's width";
  EXPECT_EQ(g->ShownColWidth(3), 0) << "a hidden column stays hidden";
  EXPECT_TRUE(g->ElidedCells().empty());

  // A wider form width is kept; a shorter text narrows the column only when
  // the form sets its width again.
  g->SetColWidth(2, 200);
  EXPECT_EQ(g->ShownColWidth(2), 200);
  g->Cells[1][1] = "4.99";
  EXPECT_EQ(g->ShownColWidth(1), longest);
  g->SetColWidth(1, 30);
  EXPECT_EQ(g->ShownColWidth(1), g->ContentWidth(1));
  EXPECT_LT(g->ShownColWidth(1), longest);
  EXPECT_GT(g->ShownColWidth(1), 30);

  // The grid's width follows its shown columns.
  GridScale(g.get(), 10, 1.0);
  const int before = g->width();
  g->Cells[0][2] = "a much longer row name";
  int sum = 0;
  for (int c = 0; c < 4; ++c) sum += g->ShownColWidth(c) + 1;
  EXPECT_EQ(g->width(), 10 + sum + 4);
  EXPECT_GT(g->width(), before);

  g->setColumnWidth(2, 12);
  const std::vector<TStringGrid::ElidedCell> cut = g->ElidedCells();
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].col, 2);
  EXPECT_EQ(cut[0].row, 2);
  EXPECT_EQ(cut[0].text, "0.2578");
  EXPECT_GT(cut[0].textWidth, cut[0].room);
}

TEST(SpinEdit, KeepsOutOfRangeTextMarked) {
  ui_test::App();
  TSpinEdit e;
  e.SetMinValue(0);
  e.SetMaxValue(10);
  e.SetValue(5);
  EXPECT_FALSE(e.Warning());
  e.SetText("12");
  EXPECT_EQ(e.Text(), "12") << "the typed text stays";
  EXPECT_TRUE(e.Warning());
  EXPECT_EQ(e.Value(), 10);
  EXPECT_EQ(SpinEditValue(&e, 3), 3);
  EXPECT_EQ(e.Edit()->palette().color(QPalette::Base), QColor(255, 204, 204));
  e.SetText("x");
  EXPECT_EQ(e.Value(), 0);
  e.SetText("9");
  EXPECT_EQ(SpinEditValue(&e, 3), 9);
  EXPECT_FALSE(e.Warning());
  e.stepBy(3);
  EXPECT_EQ(e.Text(), "10") << "steps stay within the limits";
}

TEST(CheckListBox, GrayedState) {
  ui_test::App();
  TCheckListBox b;
  b.SetAllowGrayed(true);
  b.AddItem("one");
  b.AddItem("two", cbChecked);
  b.AddItem("three", cbGrayed);
  EXPECT_EQ(b.Count(), 3);
  EXPECT_FALSE(b.Checked(0));
  EXPECT_TRUE(b.Checked(1));
  EXPECT_EQ(b.State(2), cbGrayed);
  EXPECT_FALSE(b.Checked(2));
  int clicked = -1;
  b.OnClickCheck = [&](int i) { clicked = i; };
  // A user's click changes the check state through the model.
  auto click = [&](int i) {
    QModelIndex idx = b.model()->index(i, 0);
    b.model()->setData(idx, b.item(i)->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  };
  click(0);
  EXPECT_EQ(clicked, 0);
  EXPECT_EQ(b.State(0), cbChecked);
  click(0);
  EXPECT_EQ(b.State(0), cbGrayed);
  click(0);
  EXPECT_EQ(b.State(0), cbUnchecked);
  b.SetAllowGrayed(false);
  click(2);  // without the grayed state a click only toggles
  EXPECT_NE(b.State(2), cbGrayed);
  click(2);
  click(2);
  EXPECT_NE(b.State(2), cbGrayed);
  b.SetAllowGrayed(true);
  clicked = -1;
  b.SetState(1, cbGrayed);  // set by the program: no click event
  EXPECT_EQ(clicked, -1);
  EXPECT_EQ(b.ItemText(2), "three");
}

TEST(MemoLines, AddDeleteAndFiles) {
  ui_test::App();
  TMemo m;
  EXPECT_EQ(m.Lines.Count(), 0);
  m.Lines.Add("first");
  m.Lines.Add("");
  m.Lines.Add("third");
  EXPECT_EQ(m.Lines.Count(), 3);
  EXPECT_EQ(m.Lines[2], "third");
  m.Lines.Set(1, "second");
  m.Lines.Insert(0, "zero");
  m.Lines.Delete(3);
  EXPECT_EQ(m.Lines.All(), (std::vector<std::string>{"zero", "first", "second"}));
  QTemporaryDir dir;
  std::string f = dir.filePath("memo.txt").toStdString();
  ASSERT_TRUE(m.Lines.SaveToFile(f));
  TMemo n;
  ASSERT_TRUE(n.Lines.LoadFromFile(f));
  EXPECT_EQ(n.Lines.All(), m.Lines.All());
  EXPECT_FALSE(n.Lines.LoadFromFile(dir.filePath("none.txt").toStdString()));
  // a device never ends and a folder holds no text: both refused, the lines kept
  const auto kept = n.Lines.All();
  EXPECT_FALSE(n.Lines.LoadFromFile("/dev/zero"));
  EXPECT_FALSE(n.Lines.LoadFromFile(dir.path().toStdString()));
  EXPECT_EQ(n.Lines.All(), kept);
  EXPECT_EQ(n.Lines.Count(), 3) << "a failed load keeps the lines";
}

TEST(MemoLines, LongListingsAddAndCount) {
  ui_test::App();
  TMemo m;
  // each line added once asked for the memo's whole text to count its lines,
  // so 100,000 lines took most of an hour and this test ran into its time
  // limit; how the time grows with the count is measured in bench/suite_ui
  for (int i = 0; i < 100000; ++i) m.Lines.Add(std::to_string(i));
  EXPECT_EQ(m.Lines.Count(), 100000);
  EXPECT_EQ(m.Lines[99999], "99999");
  // an empty memo, and one holding only an empty line, still count as before
  TMemo e;
  e.Lines.Add("");
  EXPECT_EQ(e.Lines.Count(), 0);
  e.Lines.Add("");
  EXPECT_EQ(e.Lines.Count(), 0);
  e.Lines.SetText("\n\n");  // two empty lines
  EXPECT_EQ(e.Lines.Count(), 2);
}

TEST(StatusBar, PanelsFitAndGrow) {
  ui_test::App();
  TStatusBar bar(nullptr, "StatusBarX");
  bar.AddPanel(30);
  bar.AddPanel(40);
  bar.AddPanel(50);
  int w = StatusPanelFit(&bar, 0, "2T:12.345");
  EXPECT_EQ(bar.PanelText(0), " 2T:12.345 ");
  EXPECT_GT(w, 30);
  EXPECT_EQ(bar.PanelWidth(0), w);
  EXPECT_EQ(StatusPanelFit(&bar, 0, "2T:12.345"), 0) << "already fitting";
  SetMeasureFont(bar.font());
  EXPECT_EQ(w, TextWidthPx(" 2T:12.345 ") + 8);
  // '&' is measured as 'O'.
  int amp = StatusPanelFit(&bar, 1, "A&B");
  EXPECT_EQ(amp, TextWidthPx(" AOB ") + 8);
  int g = StatusPanelGrow(&bar, 2, "a rather long panel text");
  EXPECT_GT(g, 50);
  EXPECT_EQ(StatusPanelGrow(&bar, 2, "short"), 0) << "never narrowed";
  EXPECT_EQ(bar.PanelWidth(2), g);
  EXPECT_EQ(StatusPanelFit(&bar, 7, "x"), 0);
  StatusBarScale(&bar, 0, 2.0);
  EXPECT_EQ(bar.PanelWidth(2), 2 * g);
  int clicked = -1;
  bar.OnPanelClick = [&](int i) { clicked = i; };
  bar.resize(2000, 24);
  bar.show();
  QApplication::processEvents();
  QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, bar.PanelLabel(1)->geometry().center());
  EXPECT_EQ(clicked, 1);
}

TEST(Form, ModalResultCloseQueryKeysAndPlacement) {
  ui_test::App();
  TForm f(nullptr, "TestForm");
  f.SetCaption("Test form");
  int created = 0, shown = 0;
  f.OnCreate = [&] { ++created; };
  f.OnShow = [&] { ++shown; };
  bool allowClose = false;
  f.OnCloseQuery = [&](bool& can) { can = allowClose; };
  auto* ok = new QPushButton("OK", &f);
  f.Layout()->addWidget(ok);
  f.BindModalButton(ok, morvelan::mrOk);
  QTimer::singleShot(0, [&] {
    f.close();  // refused by the close query
    EXPECT_TRUE(f.isVisible());
    allowClose = true;
    ok->click();
  });
  EXPECT_EQ(f.ShowModal(), morvelan::mrOk);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(created, 1);
  EXPECT_EQ(shown, 1);
  QTimer::singleShot(0, [&] { f.close(); });
  EXPECT_EQ(f.ShowModal(), morvelan::mrCancel);
  EXPECT_EQ(created, 1);

  std::vector<int> keys;
  std::string typed;
  f.OnKeyDown = [&](int& k, unsigned) { keys.push_back(k); if (k == Qt::Key_F5) k = 0; };
  f.OnKeyPress = [&](char& c) { typed += c; };
  f.show();
  QTest::keyClick(&f, Qt::Key_F5);
  QTest::keyClick(&f, Qt::Key_A);
  EXPECT_EQ(keys, (std::vector<int>{Qt::Key_F5, Qt::Key_A}));
  EXPECT_EQ(typed, "a");

  f.SetStayOnTop(true);
  EXPECT_TRUE(f.StayOnTop());
  QTemporaryDir dir;
  morvelan::TIniFile ini(dir.filePath("Prog.ini").toStdString());
  f.resize(333, 222);
  ASSERT_TRUE(f.SavePlacement(ini, "Window"));
  EXPECT_EQ(ini.ReadInteger("Window", "Width", 0), 333);
  EXPECT_EQ(ini.ReadInteger("Window", "Height", 0), 222);
  EXPECT_TRUE(ini.ValueExists("window", "left"));
  TForm g;
  morvelan::TIniFile again(dir.filePath("Prog.ini").toStdString());
  g.LoadPlacement(again, "Window");
  EXPECT_EQ(g.width(), 333);
  EXPECT_EQ(g.height(), 222);
}

TEST(Menus, BuiltFromTables) {
  ui_test::App();
  TForm f;
  int opened = 0;
  std::vector<MenuItemDef> items = {
      {0, "FileM", "&File", nullptr, "", 0},
      {1, "OpenM", "&Open...", [&] { ++opened; }, "Ctrl+O", 0},
      {1, "N1", "-", nullptr, "", 0},
      {1, "RecentM", "Recent", nullptr, "", 0},
      {2, "Recent1M", "one", nullptr, "", miCheckable | miChecked},
      {1, "HiddenM", "Hidden", nullptr, "", miHidden},
      {0, "HelpM", "&Help", nullptr, "", 0},
      {1, "AboutM", "&About", nullptr, "", miDisabled},
  };
  BuildMenuBar(f.MenuBar(), items);
  ASSERT_EQ(f.MenuBar()->actions().size(), 2);
  QMenu* file = FindSubMenu(&f, "FileM");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->actions().size(), 4);
  EXPECT_TRUE(file->actions()[1]->isSeparator());
  EXPECT_EQ(file->actions()[2]->menu(), FindSubMenu(&f, "RecentM"));
  EXPECT_TRUE(FindMenuItem(&f, "Recent1M")->isChecked());
  EXPECT_FALSE(FindMenuItem(&f, "HiddenM")->isVisible());
  EXPECT_FALSE(FindMenuItem(&f, "AboutM")->isEnabled());
  QAction* open = FindMenuItem(&f, "OpenM");
  EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+O"));
  open->trigger();
  EXPECT_EQ(opened, 1);
  QToolBar bar;
  int own = 0;
  BuildToolBar(&bar, {{"OpenB", "Open", "Open a file", "OpenM", nullptr, 0},
                      {"Sep", "-", "", "", nullptr, 0},
                      {"MRB", "MR", "Mouse read", "", [&] { ++own; }, miCheckable}},
               &f);
  ASSERT_EQ(bar.actions().size(), 3);
  EXPECT_EQ(bar.actions()[0], open) << "the tool button shares the menu action";
  bar.actions()[2]->trigger();
  EXPECT_EQ(own, 1);
  EXPECT_TRUE(bar.actions()[2]->isChecked());
}

}  // namespace

TEST(GridHelpers, TwoKeySortAndRowRange) {
  ui_test::App();
  auto g = std::make_unique<TStringGrid>(nullptr, "g");
  g->SetColCount(3);
  g->SetRowCount(6);
  g->SetFixedRows(1);
  // name, class, volume text
  const char* rows[][3] = {{"h1", "h2", "h3"}, {"x", "1", " 2"}, {"y", "0", " 9"}, {"z", "1", " 1"},
                           {"w", "0", "10"},   {"v", "1", " 2"}};
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 3; ++c) g->Cells[c][r] = rows[r][c];
  auto names = [&g] {
    std::vector<std::string> r;
    for (int k = 1; k < 6; ++k) r.push_back(g->Cell(0, k));
    return r;
  };
  // The class, then the volume text; equal keys keep their order.
  GridSort2(g.get(), 1, 2, -1, -1);
  EXPECT_EQ(names(), (std::vector<std::string>{"y", "w", "z", "x", "v"}));
  EXPECT_EQ(g->Cell(0, 0), "h1");
  // Descending class, ascending volume, over rows 1..3 only.
  GridSort2(g.get(), -1, 2, 3, 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"z", "y", "w", "x", "v"}));
  EXPECT_TRUE(GridRowRange(g.get(), 1, 5));
  EXPECT_TRUE(GridRowRange(g.get(), 2, 2));
  EXPECT_FALSE(GridRowRange(g.get(), 0, 3));  // the heading row
  EXPECT_FALSE(GridRowRange(g.get(), 3, 2));
  EXPECT_FALSE(GridRowRange(g.get(), 1, 6));
}

// A row of buttons wider than the room wraps into rows no wider than it,
// the buttons in their order; a row that fits keeps its one line.
TEST(Widgets, WrapRowKeepsOrderWithinTheWidth) {
  ui_test::App();
  for (const int width : {2000, 450}) {
    QWidget row;
    auto* line = new QHBoxLayout(&row);
    line->setContentsMargins(0, 0, 0, 0);
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < 10; ++i) {
      auto* b = new QPushButton(QString("button %1").arg(i), &row);
      b->setFixedWidth(100);
      line->addWidget(b);
      buttons.push_back(b);
    }
    line->addStretch(1);
    ui::WrapRowToWidth(&row, width, ui::RowFit::Least);
    row.resize(row.minimumSizeHint().expandedTo(QSize(width, 0)).width(), row.minimumSizeHint().height());
    row.show();
    QApplication::processEvents();
    EXPECT_LE(row.minimumSizeHint().width(), width);
    std::set<int> tops;
    for (size_t i = 0; i < buttons.size(); ++i) {
      const QRect r = buttons[i]->geometry();
      EXPECT_LE(r.right(), width) << i;
      EXPECT_EQ(r.width(), 100) << i;
      tops.insert(r.top());
      if (i > 0) {
        const QRect before = buttons[i - 1]->geometry();
        EXPECT_TRUE(r.top() > before.top() || (r.top() == before.top() && r.left() > before.right())) << i;
      }
    }
    EXPECT_EQ(tops.size(), width == 2000 ? 1u : 3u) << width;
  }
}
