// Window placement with the window manager's frame counted, the message box
// of a huge text, and the findings of the every-window check (placement,
// start windows over one another or over the main window's bars, legend
// entries without a name).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "suite/ui/chart.h"
#include "suite/ui/forms.h"
#include "suite/ui/qt_services.h"
#include "suite/ui/window_check.h"
#include "ui_test_app.h"

namespace {

QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

bool Has(const std::vector<ui::TextFinding>& found, const std::string& kind) {
  for (const ui::TextFinding& f : found)
    if (f.kind == kind) return true;
  return false;
}

// A window not framed yet is placed with the frame the framed windows have:
// a form as tall as the screen and placed at its bottom ends above the
// bottom by its title bar and borders, not below it.
TEST(WindowPlacement, AWindowNotFramedYetIsPlacedWithTheFrameSeenLast) {
  ui_test::App();
  ui::TForm framed;
  framed.resize(300, 200);
  framed.show();
  QCoreApplication::processEvents();
  const QMargins seen(framed.geometry().left() - framed.frameGeometry().left(),
                      framed.geometry().top() - framed.frameGeometry().top(),
                      framed.frameGeometry().right() - framed.geometry().right(),
                      framed.frameGeometry().bottom() - framed.geometry().bottom());
  ASSERT_FALSE(seen.isNull()) << "the platform draws no frame";
  ui::NoteWindowFrame(&framed);

  ui::TForm later;
  const QRect area = Area();
  later.resize(400, area.height());
  later.move(area.right() - 100, area.bottom() - 50);
  EXPECT_EQ(ui::ExpectedFrame(&later), seen);
  ui::KeepOnScreen(&later);
  const QRect frame = ui::ExpectedFrameGeometry(&later);
  EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  EXPECT_EQ(frame.height(), area.height());  // shrunk by the frame, no more
  later.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(area.contains(later.frameGeometry()));
}

// Every window the program shows, not forms alone, is kept on the work area.
TEST(WindowPlacement, DialogsOfEveryKindAreKeptOnTheScreen) {
  ui_test::App();
  ui::InstallWindowPlacer();
  QDialog dialog;
  dialog.resize(300, 200);
  const QRect area = Area();
  dialog.move(area.right() - 50, area.bottom() - 20);
  dialog.show();
  // The placement after the show's own handling is still to run: a check
  // waits for it.
  EXPECT_FALSE(ui::PlacementSettled(&dialog));
  QCoreApplication::processEvents();
  EXPECT_TRUE(ui::PlacementSettled(&dialog));
  EXPECT_TRUE(area.contains(dialog.frameGeometry()));
}

// A message of a thousand lines scrolls in a box that fits the screen, with
// the whole text and the buttons asked for; a short one stays a message box.
TEST(WindowPlacement, AHugeMessageScrollsInABoxThatFitsTheScreen) {
  ui_test::App();
  std::string text = "Atoms removed:\n";
  for (int i = 1; i <= 1000; ++i) text += "Si" + std::to_string(i) + "  0.125 0.125 0.125\n";
  std::unique_ptr<QDialog> box = ui::MakeMessageBox(text, morvelan::mtWarning, morvelan::mbOKCancel, "", nullptr);
  ASSERT_EQ(qobject_cast<QMessageBox*>(box.get()), nullptr);
  auto* view = box->findChild<QPlainTextEdit*>("MessageText");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->toPlainText().count('\n'), 1001);  // the head line and the thousand
  box->show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(Area().contains(box->frameGeometry()));
  auto* buttons = box->findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->buttons().size(), 2);
  // Pressing OK ends the box with OK's result.
  QTimer::singleShot(0, [&] { buttons->button(QDialogButtonBox::Ok)->click(); });
  EXPECT_EQ(ui::MessageResult(box->exec(), morvelan::mbOKCancel), morvelan::mrOk);
  // Closing it without a button gives the escape result.
  QTimer::singleShot(0, [&] { box->reject(); });
  EXPECT_EQ(ui::MessageResult(box->exec(), morvelan::mbOKCancel), morvelan::mrCancel);

  std::unique_ptr<QDialog> shortBox = ui::MakeMessageBox("Clear?", morvelan::mtConfirmation, morvelan::mbYesNo, "",
                                                         nullptr);
  EXPECT_NE(qobject_cast<QMessageBox*>(shortBox.get()), nullptr);
}

// A message box widened for its title keeps the width when it lays itself
// out again (it sets its own fixed size from its layout each time), and
// so does a box shown after it was widened; a window of its own is widened
// up to its maximum width.
TEST(WindowPlacement, AWidenedMessageBoxKeepsItsWidth) {
  ui_test::App();
  std::unique_ptr<QDialog> box = ui::MakeMessageBox("Short.", morvelan::mtWarning, morvelan::mbOK, "", nullptr);
  box->show();
  QCoreApplication::processEvents();
  const int own = box->width(), want = own + 80;
  ui::WidenWindow(box.get(), want);
  EXPECT_EQ(box->width(), want);
  static_cast<QMessageBox*>(box.get())->setText("Still short.");  // lays the box out again
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::processEvents();
  EXPECT_GE(box->width(), want);
  box->hide();
  box->show();  // the box sizes itself in its show handling
  QCoreApplication::processEvents();
  EXPECT_GE(box->width(), want);

  QWidget plain;
  plain.resize(200, 100);
  plain.setMaximumWidth(260);
  ui::WidenWindow(&plain, 240);
  EXPECT_EQ(plain.width(), 240);
  ui::WidenWindow(&plain, 300);  // past its maximum: left as it is
  EXPECT_EQ(plain.width(), 240);
}

// The check's findings: a window beyond the work area, start windows over
// one another or over the main window's menu and tool bar; apart, none.
TEST(WindowPlacement, TheCheckFindsWindowsOffTheScreenAndOverEachOther) {
  ui_test::App();
  const QRect area = Area();
  ui::TForm main;
  main.setObjectName("Main");
  QMenuBar* menu = main.MenuBar();
  menu->addMenu("File");
  auto* tools = new QToolBar(&main);
  tools->addAction("Open");
  main.Layout()->addWidget(tools);
  main.Layout()->addStretch();
  main.resize(500, 300);
  main.move(area.topLeft());
  main.show();
  QCoreApplication::processEvents();
  const int below = ui::BarsBottom(&main) + 1;
  EXPECT_GE(below, main.geometry().top() + tools->y() + tools->height());

  ui::TForm a, b;
  a.setObjectName("A");
  b.setObjectName("B");
  a.resize(200, 150);
  b.resize(200, 150);
  a.show();
  b.show();
  QCoreApplication::processEvents();
  const int right = area.right() - 260;  // beside the main window
  ui::MoveFrameTo(&a, QPoint(right, area.top()));
  ui::MoveFrameTo(&b, QPoint(right, area.top() + 300));
  QCoreApplication::processEvents();
  EXPECT_TRUE(ui::FindStartOverlaps(&main, {&a, &b}).empty());
  EXPECT_TRUE(ui::FindPlacementFaults(&a).empty());

  ui::MoveFrameTo(&b, QPoint(right + 50, area.top() + 50));  // over A
  QCoreApplication::processEvents();
  EXPECT_TRUE(Has(ui::FindStartOverlaps(&main, {&a, &b}), "overlaps"));
  ui::MoveFrameTo(&b, QPoint(area.left() + 100, below - 5));  // over the tool bar
  QCoreApplication::processEvents();
  EXPECT_TRUE(Has(ui::FindStartOverlaps(&main, {&a, &b}), "overlaps"));
  ui::MoveFrameTo(&b, QPoint(area.left() + 100, below));  // just below it
  QCoreApplication::processEvents();
  EXPECT_TRUE(ui::FindStartOverlaps(&main, {&a, &b}).empty());

  ui::TForm c;  // past the right edge
  c.setGeometry(area.right() - 100, area.top() + 100, 200, 150);
  EXPECT_TRUE(Has(ui::FindPlacementFaults(&c), "off-screen"));
}

// A window shown while the main window's maximise is still to arrive is
// judged by the bars of the maximised main window, not by those at its old
// place: one over the old bars stays where it is, one over the new bars
// goes just below them.
TEST(WindowPlacement, WindowsAreKeptOffTheBarsOfTheMaximisedMainWindow) {
  ui_test::App();
  ui::InstallWindowPlacer();
  const QRect area = Area();
  ui::TForm main;
  main.MenuBar()->addMenu("File");
  auto* tools = new QToolBar(&main);
  tools->addAction("Open");
  main.Layout()->addWidget(tools);
  main.Layout()->addStretch();
  main.setGeometry(area.left() + 100, area.top() + 300, 500, 300);
  main.show();
  QCoreApplication::processEvents();
  const int oldBars = ui::BarsBottom(&main);
  main.showMaximized();
  QCoreApplication::processEvents();
  const QRect maximised = main.geometry();

  struct Case {
    const char* where;
    QPoint corner;
    bool moves;
  };
  const Case cases[] = {{"over the old bars", QPoint(area.left() + 150, area.top() + 310), false},
                        {"over the new bars", QPoint(area.left() + 150, area.top()), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    main.showNormal();
    main.setGeometry(area.left() + 100, area.top() + 300, 500, 300);
    QCoreApplication::processEvents();
    ASSERT_EQ(ui::BarsBottom(&main), oldBars);
    ui::TForm other;
    other.resize(200, 150);
    ui::MoveFrameTo(&other, c.corner);
    // The window manager's answer to the maximise comes a moment later: the
    // main window is maximised in its state, still at its old geometry.
    main.overrideWindowState(Qt::WindowMaximized);
    QTimer::singleShot(300, &main, [&main, maximised] {
      main.setGeometry(maximised);
      main.overrideWindowState(Qt::WindowMaximized);
    });
    other.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui::PlacementSettled(&other) && main.geometry().top() < area.top() + 100; }, 5000));
    const int newBars = ui::BarsBottom(&main);
    ASSERT_LT(newBars, oldBars);
    const QRect f = ui::ExpectedFrameGeometry(&other);
    EXPECT_NEAR(f.left(), c.corner.x(), 4);  // the side is kept (up to the frame's border)
    EXPECT_EQ(f.top(), c.moves ? newBars + 1 : c.corner.y());
  }
}

// An inner window of a main window's frame area is found when it runs past
// the area or when it is smaller than its content's least size, which it
// then clips (a chart whose lower half, axis and ticks, is hidden).
TEST(WindowPlacement, AnInnerWindowClippingItsContentIsFound) {
  ui_test::App();
  ui::TForm main;
  auto* area = new QMdiArea(&main);
  main.Layout()->addWidget(area);
  auto* content = new QWidget;
  content->setMinimumSize(200, 300);
  QMdiSubWindow* sub = area->addSubWindow(content);
  main.resize(700, 600);
  main.show();
  QCoreApplication::processEvents();
  const int frameH = sub->height() - sub->contentsRect().height();
  struct Case {
    QRect place;
    bool inside, whole;
  } cases[] = {
      {{0, 0, 260, 300 + frameH}, true, true},   // room for the content's least size
      {{0, 0, 260, 150}, true, false},            // the content clipped at its bottom
      {{0, 300, 260, 300 + frameH}, false, true}, // past the area's bottom
  };
  for (const Case& c : cases) {
    sub->setGeometry(c.place);
    QCoreApplication::processEvents();
    ASSERT_EQ(sub->geometry(), c.place) << "the inner window was not put where asked";
    bool past = false, clipped = false;
    for (const ui::TextFinding& f : ui::FindInnerWindowsOutside(&main)) {
      EXPECT_EQ(f.kind, "cut");
      (f.widget.find(" content") != std::string::npos ? clipped : past) = true;
    }
    EXPECT_EQ(past, !c.inside) << c.place.y() << " " << c.place.height();
    EXPECT_EQ(clipped, !c.whole) << c.place.y() << " " << c.place.height();
  }
}

// A legend entry without a name is a finding of the text check.
TEST(WindowPlacement, ALegendEntryWithoutANameIsFound) {
  ui_test::App();
  ui::TForm form;
  auto* chart = new ui::TChart(&form, "Chart");
  form.Layout()->addWidget(chart);
  chart->SetLegendVisible(true);
  const int named = chart->AddSeries(ui::skLine, false);
  chart->Series(named)->SetTitle("counts");
  chart->Series(named)->AddXY(1, 2);
  form.resize(500, 400);
  form.show();
  chart->Redraw();
  QCoreApplication::processEvents();
  EXPECT_FALSE(Has(ui::FindCutTexts(&form), "empty"));
  const int blank = chart->AddSeries(ui::skLine, false);
  chart->Series(blank)->SetTitle(" ");
  chart->Redraw();
  QCoreApplication::processEvents();
  EXPECT_TRUE(Has(ui::FindCutTexts(&form), "empty"));
  chart->Series(blank)->SetShowInLegend(false);
  chart->Redraw();
  QCoreApplication::processEvents();
  EXPECT_FALSE(Has(ui::FindCutTexts(&form), "empty"));
}

// A legend with more entries than the plot area's height holds is laid in
// columns, every entry inside the chart, and in one column again when the
// chart is tall enough.
TEST(WindowPlacement, ALegendTallerThanItsChartIsLaidInColumns) {
  ui_test::App();
  ui::TForm form;
  auto* chart = new ui::TChart(&form, "Chart");
  form.Layout()->addWidget(chart);
  chart->SetLegendVisible(true);
  for (int i = 0; i < 12; ++i) {
    const int s = chart->AddSeries(ui::skLine, false);
    chart->Series(s)->SetTitle("series " + std::to_string(i + 1));
    chart->Series(s)->AddXY(1, i);
  }
  auto legendCut = [&] {
    for (const ui::TextFinding& f : ui::FindCutTexts(&form))
      if (f.widget.find("legend") != std::string::npos) return true;
    return false;
  };
  form.resize(700, 180);
  form.show();
  for (int pass = 0; pass < 3; ++pass) {
    chart->Redraw();
    QCoreApplication::processEvents();
  }
  EXPECT_GT(chart->legend->wrap(), 0);
  EXPECT_FALSE(legendCut());
  form.resize(700, 700);
  for (int pass = 0; pass < 3; ++pass) {
    chart->Redraw();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(chart->legend->wrap(), 0);
  EXPECT_FALSE(legendCut());
}

}  // namespace

namespace {

// A row of controls too wide for the width is laid out in rows that each
// fit, the controls in their order; a row that fits stays one row.
TEST(WindowPlacement, ARowTooWideIsWrappedIntoRowsThatFit) {
  ui_test::App();
  QWidget panel;
  auto* row = new QHBoxLayout(&panel);
  std::vector<QWidget*> made;
  for (const char* caption : {"Exit", "READ", "Clear m*", "Band Cross", "Save Bands", "Derivation", "Sort"}) {
    made.push_back(new QPushButton(caption, &panel));
    row->addWidget(made.back());
  }
  row->addStretch(1);
  const int whole = row->sizeHint().width();
  EXPECT_EQ(ui::WrapRowToWidth(&panel, whole), 1);
  EXPECT_EQ(panel.layout(), row);

  const int width = whole / 2;
  const int rows = ui::WrapRowToWidth(&panel, width);
  EXPECT_GE(rows, 2);
  auto* column = qobject_cast<QVBoxLayout*>(panel.layout());
  ASSERT_NE(column, nullptr);
  ASSERT_EQ(column->count(), rows);
  std::vector<QWidget*> order;
  for (int r = 0; r < column->count(); ++r) {
    QLayout* line = column->itemAt(r)->layout();
    ASSERT_NE(line, nullptr);
    EXPECT_LE(line->sizeHint().width() + panel.layout()->contentsMargins().left() +
                  panel.layout()->contentsMargins().right(),
              width)
        << "row " << r;
    for (int i = 0; i < line->count(); ++i)
      if (QWidget* w = line->itemAt(i)->widget()) order.push_back(w);
  }
  EXPECT_EQ(order, made);
  panel.show();
  QCoreApplication::processEvents();
  EXPECT_LE(panel.minimumSizeHint().width(), width);
}

}  // namespace
