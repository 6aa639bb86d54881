// The check that every text a window shows is whole, and the form layer's
// parts that keep texts whole: spin boxes as wide as their numbers, status
// bars that grow a row (or shorten a long message), caption-wide tool
// buttons and windows kept on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <algorithm>

#include "suite/ui/forms.h"
#include "suite/ui/tests/ui_test_app.h"
#include "suite/ui/text_check.h"
#include "suite/ui/widgets.h"

namespace {

using namespace ui;

std::vector<std::string> Texts(const std::vector<TextFinding>& found, const std::string& kind) {
  std::vector<std::string> out;
  for (const TextFinding& f : found)
    if (f.kind == kind) out.push_back(f.text);
  return out;
}

void Show(QWidget& w) {
  w.show();
  QApplication::processEvents();
}

// A caption, a label and a spin box's number cut by their widths are
// found; the same at their own sizes are not; a label under a later
// sibling that paints is found covered.
TEST(TextCheck, FindsCutAndCoveredTexts) {
  ui_test::App();
  QWidget w;
  w.setObjectName("W");
  w.resize(600, 200);
  auto* narrow = new QPushButton("Apply to Added", &w);
  narrow->setGeometry(0, 0, 40, 30);
  auto* wide = new QPushButton("Open", &w);
  wide->setGeometry(100, 0, 120, 30);
  auto* label = new QLabel("a label of some length", &w);
  label->setGeometry(0, 40, 30, 20);
  auto* whole = new QLabel("whole", &w);
  whole->setGeometry(0, 70, 200, 20);
  auto* spin = new TSpinEdit(&w, "Spin");
  spin->SetMaxValue(100000);
  spin->SetValue(12345);
  spin->setGeometry(0, 100, 30, spin->sizeHint().height());
  auto* fits = new TSpinEdit(&w, "Fits");
  fits->SetMaxValue(100000);
  fits->SetValue(12345);
  fits->setGeometry(300, 100, fits->sizeHint().width(), fits->sizeHint().height());
  auto* under = new QLabel("under a panel", &w);
  under->setGeometry(300, 40, 150, 20);
  auto* panel = new QLabel(&w);  // stacked above it, painting its background
  panel->setAutoFillBackground(true);
  panel->setGeometry(320, 35, 100, 30);
  Show(w);
  const std::vector<TextFinding> found = FindCutTexts(&w);
  const std::vector<std::string> cut = Texts(found, "cut");
  EXPECT_EQ(cut, (std::vector<std::string>{"Apply to Added", "a label of some length", "12345"}));
  EXPECT_EQ(Texts(found, "covered"), std::vector<std::string>{"under a panel"});
  for (const TextFinding& f : found) {
    if (f.kind == "cut") {
      EXPECT_GT(f.need, f.room) << f.text;
    }
  }
}

// A scroll area's view hides what it scrolls to: a text below its edge in
// a view that scrolls down is neither cut nor covered by what lies below
// the area; where the view cannot scroll across (a text wider than the
// view) it is cut.
TEST(TextCheck, ScrolledTextsAreNotCut) {
  ui_test::App();
  QWidget w;
  w.setObjectName("W");
  w.resize(300, 200);
  auto* area = new QScrollArea(&w);
  area->setGeometry(0, 0, 300, 100);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  content->resize(260, 400);
  auto* half = new QLabel("half in the view", content);
  half->setGeometry(0, 80, 200, 30);
  auto* below = new QLabel("below the view", content);
  below->setGeometry(0, 300, 200, 20);
  auto* across = new QLabel("a label as wide as the view and more", content);
  across->setGeometry(150, 10, 250, 20);
  area->setWidget(content);
  auto* after = new QLabel(&w);  // below the area, painting its background
  after->setAutoFillBackground(true);
  after->setGeometry(0, 100, 300, 100);
  Show(w);
  const std::vector<TextFinding> found = FindCutTexts(&w);
  EXPECT_EQ(Texts(found, "cut"), std::vector<std::string>{"a label as wide as the view and more"});
  EXPECT_TRUE(Texts(found, "covered").empty());
}

// The plain spin box leaves room for no number: the suite's is as wide as
// its limits' numbers and its text.
TEST(TextCheck, SpinEditIsAsWideAsItsNumbers) {
  ui_test::App();
  TSpinEdit small(nullptr, "Small"), large(nullptr, "Large");
  small.SetMaxValue(9);
  large.SetMaxValue(1000000);
  EXPECT_GT(large.sizeHint().width(), small.sizeHint().width());
  EXPECT_GE(large.sizeHint().width(), QFontMetrics(large.font()).horizontalAdvance("1000000"));
  large.SetText("123456789012");  // a typed text out of range is shown too
  EXPECT_GE(large.sizeHint().width(), QFontMetrics(large.font()).horizontalAdvance("123456789012"));
}

// A status bar too narrow for its panels puts the panel that does not fit
// on a second row, and goes back to one row (at the height it was given)
// when wide enough. (The last panel, empty here, takes the rest.)
TEST(TextCheck, StatusBarGrowsARowInsteadOfCutting) {
  ui_test::App();
  QWidget w;
  auto* col = new QVBoxLayout(&w);
  auto* bar = new TStatusBar(&w, "Bar");
  col->addStretch(1);
  col->addWidget(bar);
  bar->setFixedHeight(21);
  bar->AddPanel(100, "first");
  bar->AddPanel(100, "second");
  bar->AddPanel(50, " Cannot open doping.intrans; use EF=0 ");
  bar->AddPanel(0);
  w.resize(300, 200);
  Show(w);
  EXPECT_EQ(bar->RowCount(), 2);
  EXPECT_EQ(bar->height(), 42);
  for (const TextFinding& f : FindCutTexts(&w)) ADD_FAILURE() << f.kind << " " << f.widget << " " << f.text;
  w.resize(700, 200);
  QApplication::processEvents();
  EXPECT_EQ(bar->RowCount(), 1);
  EXPECT_EQ(bar->height(), 21);
  for (const TextFinding& f : FindCutTexts(&w)) ADD_FAILURE() << f.kind << " " << f.widget << " " << f.text;
}

// The last panel holds a program's messages: one longer than the rest of
// its row is shortened in its middle (its start and end kept, the whole
// text in the tip) and never wraps the bar, so the bar keeps the height it
// was given and asks for it, and what lies below it stays below it. The
// text is shortened again to each width and shown whole where it fits; a
// tip of the program's own comes back with a text that fits.
TEST(TextCheck, StatusBarShortensALongLastPanelInsteadOfWrapping) {
  ui_test::App();
  QWidget w;
  auto* col = new QVBoxLayout(&w);
  auto* bar = new TStatusBar(&w, "Bar");
  auto* below = new QLabel("chart", &w);
  col->addWidget(bar);
  col->addWidget(below, 1);
  bar->setFixedHeight(21);
  bar->AddPanel(100, "first");
  bar->AddPanel(100, "second");
  const int last = bar->AddPanel(80, " --- ");
  QLabel* message = bar->PanelLabel(last);
  message->setToolTip("own tip");
  w.resize(400, 200);
  Show(w);
  const std::string path = " /tmp/" + std::string(150, 'p') + "/inas_layer_radial_002_004.ras reloaded ";
  auto kept = [&](const std::string& when) {
    QApplication::processEvents();
    EXPECT_EQ(bar->RowCount(), 1) << when;
    EXPECT_EQ(bar->height(), 21) << when;
    EXPECT_EQ(bar->sizeHint().height(), 21) << when;
    EXPECT_EQ(bar->minimumSizeHint().height(), 21) << when;
    EXPECT_LE(bar->geometry().bottom(), below->geometry().top() - 1) << when;
    for (int i = 0; i < bar->PanelCount(); ++i)
      EXPECT_TRUE(bar->rect().contains(bar->PanelLabel(i)->geometry())) << when << ": panel " << i;
    for (const TextFinding& f : FindCutTexts(&w)) ADD_FAILURE() << when << ": " << f.kind << " " << f.widget << " " << f.text;
  };
  for (int width : {400, 900}) {
    const std::string when = "at " + std::to_string(width);
    w.resize(width, 200);
    bar->SetPanelText(last, path);
    kept(when);
    const std::string shown = message->text().toStdString();
    EXPECT_LT(shown.size(), path.size()) << when;
    EXPECT_EQ(shown.substr(0, 6), " /tmp/") << when;
    EXPECT_EQ(shown.substr(shown.size() - 10), " reloaded ") << when;
    EXPECT_EQ(bar->PanelText(last), path) << when;
    EXPECT_EQ(message->toolTip().toStdString(), path) << when;
  }
  // Wide enough for the whole text: shown whole, the program's tip back.
  w.resize(3000, 200);
  kept("wide");
  EXPECT_EQ(message->text().toStdString(), path);
  EXPECT_EQ(message->toolTip(), "own tip");
  w.resize(400, 200);
  bar->SetPanelText(last, " Reload All D:1/1 R:0/1 ");
  kept("a short message");
  EXPECT_EQ(message->text(), " Reload All D:1/1 R:0/1 ");
  EXPECT_EQ(message->toolTip(), "own tip");
}

// A row of tool buttons in a window narrower than the style's buttons
// (a form of its design size: the row does not set the window's least width)
// keeps every caption whole once its buttons keep them; a form placed off
// the screen is moved onto it.
TEST(TextCheck, CaptionWideButtonsAndFormsOnTheScreen) {
  ui_test::App();
  const char* captions[] = {" START MEAS ", " Open Pg&&Inf ", "Temp", "Cool", "Heat", "Stab"};
  QWidget w;
  auto* row = new QHBoxLayout(&w);
  row->setSizeConstraint(QLayout::SetNoConstraint);
  // The row of the style's own buttons: their widths and the spacing.
  int plain = row->contentsMargins().left() + row->contentsMargins().right() - row->spacing();
  for (const char* c : captions) plain += QPushButton(c).sizeHint().width() + row->spacing();
  for (const char* c : captions) {
    auto* b = new QPushButton(c, &w);
    KeepCaptionWhole(b, true);
    row->addWidget(b);
  }
  // A window of four fifths of that: the caption-wide buttons fit, the
  // style's would be squeezed.
  const int width = plain * 4 / 5;
  EXPECT_LE(row->minimumSize().width(), width);
  w.resize(width, 60);
  Show(w);
  for (const TextFinding& f : FindCutTexts(&w)) ADD_FAILURE() << f.kind << " " << f.widget << " " << f.text;

  TForm f(nullptr, "Away");
  f.resize(300, 200);
  f.move(5000, 5000);
  Show(f);
  const QRect area = f.screen()->availableGeometry();
  EXPECT_TRUE(area.contains(f.frameGeometry())) << f.frameGeometry().x() << "," << f.frameGeometry().y();
  TForm big(nullptr, "Big");
  big.resize(area.width() + 500, 200);
  Show(big);
  EXPECT_TRUE(area.contains(big.frameGeometry()));
}

}  // namespace
