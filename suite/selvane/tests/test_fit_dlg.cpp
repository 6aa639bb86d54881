// The fit window: closing restores or keeps the structure, block and tie
// edits in the parameter grid, the data grid's weighted count, About, the
// grid events and progress in the status bar, the screen-scaled layout.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTemporaryFile>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "suite/common/messages.h"
#include "suite/selvane/fit_dlg.h"
#include "suite/selvane/tests/listing_test_support.h"
#include "suite/ui/tests/ui_test_app.h"

using namespace morvelan;
using namespace morvelan::selvane;

namespace {

class FitDlg : public selvane::test::ListingTest {
protected:
  void SetUp() override {
    ui_test::App();
    ListingTest::SetUp();
    FitModel.reset();
    FitDialogState = FitDialogStateType();
    dlg = std::make_unique<TFitDlg1>();
    dlg->View = &view;
    dlg->SetMainFitMode = [this](bool on) { modes.push_back(on); };
    // A 10 A P1 cube: A1 at the origin, A2 at 2.4 A on x and A3 at 3 A on y;
    // the two x parameters are tied (A3,y follows A2,x).
    tvzd& v = Structure("P1", 10, 10, 10);
    Atom(v, "A1", {0, 0, 0}, 2);
    Atom(v, "A2", {0.24, 0, 0}, -2);
    Atom(v, "A3", {0, 0.3, 0}, -2);
    ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
    AddFitParam(2, 0, 1, 0.2, "A2,x", 1);
    AddFitParam(3, 1, 1, 0.4, "A3,y", 1);
    AddFitParam(1, 2, 3, 0.2, "A1,z", 0);
  }
  void TearDown() override {
    SetProcessMessagesHook(nullptr);
    dlg.reset();
    FitFinish(false);
    FitModel.reset();
    ListingTest::TearDown();
  }
  // Opens the window with one distance target A1-A2 of 2.5 A.
  void Open() {
    dlg->Proved("test");
    TFitData d;
    d.Central = 1;
    d.Atom1 = 2;
    d.Oper1 = 1;
    d.Obs = 2.5;
    d.Weight = 1;
    FitModel.FitData[++FitModel.FitDataCount] = d;
    dlg->FillDataGrid();
  }
  // Only the distance and A2,x take part.
  void DistanceOnly() {
    for (int r = 1; r <= 3; ++r) dlg->StringGrid2->SetCell(4, r, "0");
    for (int r = 2; r <= 3; ++r) dlg->StringGrid1->SetCell(7, r, "0");
  }
  // Types a text into a cell of the parameter grid with rows selected.
  void Type(int first, int last, int c, const std::string& text) {
    ui::TStringGrid* g = dlg->StringGrid1;
    g->clearSelection();
    g->SetRow(first);
    g->SetCol(c);
    for (int r = first; r <= last; ++r)
      g->selectionModel()->select(g->model()->index(r, c), QItemSelectionModel::Select);
    g->SetCell(c, first, text);
    g->OnSetEditText(c, first);
  }
  // Records every new text of a status panel as the window processes its
  // messages (each status write does).
  void Record(int panel) {
    seen.clear();
    SetProcessMessagesHook([this, panel] {
      const std::string t = dlg->StatusBar1->PanelText(panel);
      if (seen.empty() || seen.back() != t) seen.push_back(t);
    });
  }
  std::vector<std::string> seen;
  selvane::test::RecordingView view;
  std::unique_ptr<TFitDlg1> dlg;
  std::vector<bool> modes;
};

TEST_F(FitDlg, CloseBoxRestoresAndAcceptKeeps) {
  Open();
  EXPECT_EQ(modes, (std::vector<bool>{true}));
  DistanceOnly();
  dlg->Fit(99);
  EXPECT_NEAR(vzdp[0].Xyz[2][0], 0.25, 1e-6);
  dlg->close();  // the stored choice: Discard until Accept was used
  EXPECT_NEAR(vzdp[0].Xyz[2][0], 0.24, 1e-12);
  EXPECT_EQ(FitModel.BackupSlot, 0);
  EXPECT_EQ(modes, (std::vector<bool>{true, false}));
  EXPECT_GE(view.begins, 1);  // the bond-valence sums listed

  Open();
  DistanceOnly();
  dlg->Fit(99);
  dlg->Accept();
  EXPECT_NEAR(vzdp[0].Xyz[2][0], 0.25, 1e-6);
  EXPECT_FALSE(FitDialogState.FitDiscard);
  // Accept is kept as the choice of the next close box.
  Open();
  vzdp[0].Xyz[2][0] = 0.26;
  FitState.FitParams[1].Value = 0.26;
  dlg->close();
  EXPECT_NEAR(vzdp[0].Xyz[2][0], 0.26, 1e-12);
}

TEST_F(FitDlg, BlockEditAndTieGroups) {
  Open();
  ASSERT_EQ(dlg->StringGrid1->Cell(0, 1), "A2,x");
  EXPECT_EQ(dlg->StringGrid1->Cell(6, 1), "0.24000");
  // 0 typed into "Param" of rows 1..3 fixes them all.
  Type(1, 3, 7, "0");
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(dlg->StringGrid1->Cell(7, r), "0") << r;
  dlg->PrectiGrid1();
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(FitState.FitParams[j].Code, 0) << j;
  EXPECT_EQ(FitModel.FitVarCount, 0);

  // The master's Mult doubled: the member's Mult doubles too; its value then
  // follows the master's change in the ratio of their Mults.
  Type(1, 1, 7, "1");
  EXPECT_EQ(FitState.FitParams[2].Code, 1);
  Type(1, 1, 8, "0.4");
  EXPECT_NEAR(FitState.FitParams[2].Mult, 0.8, 1e-12);
  EXPECT_EQ(dlg->StringGrid1->Cell(8, 2), "0.800");
  Type(1, 1, 6, "0.25");
  EXPECT_NEAR(FitState.FitParams[2].Value, 0.3 + 0.01 * 2, 1e-12);
  EXPECT_EQ(FitState.FitParams[3].Code, 0);  // not in the group
}

TEST_F(FitDlg, DataGridCountsWeightedItemsAndAboutText) {
  Open();
  // Three bond-valence items and the distance.
  ASSERT_EQ(FitModel.FitDataCount, 4);
  EXPECT_EQ(dlg->StringGrid2->Cell(4, 0), "4");
  EXPECT_EQ(dlg->StringGrid2->Cell(0, 4), "A1-A2");
  dlg->StringGrid2->SetCell(4, 1, "0");
  dlg->StringGrid2->SetCell(4, 2, "-");  // unreadable: the weight stays
  dlg->ReadDataGrid();
  dlg->FillDataGrid();
  EXPECT_EQ(dlg->StringGrid2->Cell(4, 0), "3");
  EXPECT_EQ(FitModel.WeightedDataCount, 3);

  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  dlg->About();
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].text,
            "SelvaneFit V2.32\r\n===============\r\nMaximum: \r\nData: 500\r\nParameters: 500");
  // Save data: the dialog's filter, then the file and the status text.
  FileDialogResult chosen;
  chosen.files = {(root / "x.selvanefit2").string()};
  prompter.files.push_back({true, chosen});
  dlg->SaveData();
  EXPECT_EQ(prompter.calls.back().request.filter, "Selvane Fit data (*.selvanefit2)|*.selvanefit2|All files|*.*|");
  EXPECT_EQ(dlg->StatusBar1->PanelText(7), "Data saved in " + chosen.files[0]);
  EXPECT_TRUE(std::filesystem::exists(chosen.files[0]));
  dlg->SaveHessianFile();  // cancelled: nothing
  EXPECT_EQ(prompter.calls.back().request.filter, "Hessian matrix (*.hessian)|*.hessian|All files|*.*|");
  EXPECT_EQ(dlg->StatusBar1->PanelText(7), "Data saved in " + chosen.files[0]);
  // An empty Marquardt answer turns damping off.
  prompter.inputs.push_back({true, ""});
  dlg->Marquardt();
  EXPECT_FALSE(FitModel.MarquardtOn);
  EXPECT_EQ(dlg->TrackBar1->value(), -60);
}

// Selecting a cell, opening its editor and typing into it are reported in
// panel 6 of either grid; " %s " texts; the derivative work shows its item
// and the item count in panel 3, weightless items skipped.
TEST_F(FitDlg, GridEventsAndProgressInTheStatus) {
  Open();
  dlg->show();
  for (ui::TStringGrid* g : {dlg->StringGrid1, dlg->StringGrid2}) {
    Record(6);
    const int c = g == dlg->StringGrid1 ? 7 : 4;
    const std::string old = g->Cell(c, 2);
    g->setCurrentIndex(g->model()->index(2, c));
    QTest::keyClick(g, Qt::Key_F2);
    auto* editor = g->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("0");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (std::vector<std::string>{"SelectCell R:2 C:" + std::to_string(c),
                                                "GetEditText R:2 C:" + std::to_string(c) + " V:" + old,
                                                "SetEditText1 R:2 C:" + std::to_string(c) + " V:0",
                                                "SetEditText2 R:2 C:" + std::to_string(c) + " V:0"}))
        << g->objectName().toStdString();
  }
  dlg->FitStatusText(7, "Out");
  EXPECT_EQ(dlg->StatusBar1->PanelText(7), " Out ");

  EXPECT_EQ(dlg->StringGrid2->Cell(4, 2), "0");
  // Item 2 weightless (typed above), only A2,x free (the typed 0 went to its
  // tie master too).
  dlg->StringGrid1->SetCell(7, 1, "1");
  dlg->StringGrid1->SetCell(7, 3, "0");
  Record(3);
  dlg->Fit(1);
  std::vector<std::string> items;
  for (const std::string& t : seen)
    if (t.find('/') != std::string::npos && std::find(items.begin(), items.end(), t) == items.end()) items.push_back(t);
  EXPECT_EQ(items, (std::vector<std::string>{"1/4", "3/4", "4/4"}));
  EXPECT_EQ(dlg->StatusBar1->PanelText(3).rfind("NR:", 0), 0u);
}

// The offscreen screens the layout test sets, both of 96 pixels per inch: a
// wide one, on which the window fits at every scale, and a narrow one,
// narrower than the grids need at any scale and than the window's least
// width at 144.
struct Test_Screen {
  const char* name;
  int width, height;
};
constexpr Test_Screen Wide_Screen{"wide", 1600, 1000}, Narrow_Screen{"narrow", 700, 600};

// How the window stands on the screen it opens on: as wide as its grids
// need at the screen's top right; as wide as the screen (less the window's
// frame) at its top left; or, on a screen narrower than that, at its least
// width from the screen's left.
enum class Placed { As_Wanted, Screen_Wide, Least_Width };

// The window at 96 and 144 pixels per inch and at the screen's own (96),
// each on a screen the test sets
// (the test runs itself again on each, QT_QPA_PLATFORM naming the offscreen
// screen): minimum size, status panels and grid columns grow above 96; each
// grid is its columns plus 32 x scale wide, side by side from the left; the
// window stands at the top of the work area, placed as the case says;
// resizing gives the grids the height left above 30 x scale and the
// parameter grid the width left, and clears the saved normal matrix.
TEST_F(FitDlg, ScreenScaledLayoutAndResize) {
  const char* screen_name = std::getenv("SELVANE_FIT_TEST_SCREEN");
  if (screen_name == nullptr) {
    for (const Test_Screen& screen : {Wide_Screen, Narrow_Screen}) {
      SCOPED_TRACE(screen.name);
      QTemporaryFile config(QDir::tempPath() + "/selvane_fit_screen_XXXXXX.json");
      ASSERT_TRUE(config.open());
      config.write(QString(R"({"screens": [{"name": "%1", "x": 0, "y": 0, "width": %2, "height": %3, )"
                           R"("logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                       .arg(screen.name)
                       .arg(screen.width)
                       .arg(screen.height)
                       .toUtf8());
      config.close();
      QProcess self;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName());
      env.insert("SELVANE_FIT_TEST_SCREEN", screen.name);
      self.setProcessEnvironment(env);
      self.setProcessChannelMode(QProcess::MergedChannels);
      self.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=FitDlg.ScreenScaledLayoutAndResize"});
      ASSERT_TRUE(self.waitForFinished(300000));
      EXPECT_EQ(self.exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(self.exitCode(), 0) << self.readAll().toStdString();
    }
    return;
  }
  const Test_Screen& screen = std::string(screen_name) == Wide_Screen.name ? Wide_Screen : Narrow_Screen;
  ASSERT_EQ(QGuiApplication::screens().size(), 1);
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, screen.width, screen.height))
      << "the offscreen screen is not the one the test set";
  struct Case {
    double ppi;  // 0: the screen's own
    Placed placed;
  };
  const std::vector<Case> cases =
      &screen == &Wide_Screen
          ? std::vector<Case>{{96, Placed::As_Wanted}, {144, Placed::As_Wanted}, {0, Placed::As_Wanted}}
          : std::vector<Case>{{96, Placed::Screen_Wide}, {144, Placed::Least_Width}, {0, Placed::Screen_Wide}};
  const int panels[8] = {50, 100, 80, 50, 150, 100, 50, 50};
  const int cols1[9] = {48, 24, 68, 68, 68, 16, 68, 24, 40};
  const int cols2[5] = {80, 60, 60, 60, 60};
  // Rounded to whole pixels (the cases hold no halves).
  auto Px = [](double x) { return static_cast<int>(std::lround(x)); };
  dlg.reset();
  for (const Case& c : cases) {
    TFitDlg1 d(nullptr, c.ppi);
    const double s = (c.ppi > 0 ? c.ppi : 96) / 96;
    const double up = s > 1 ? s : 1;
    SCOPED_TRACE(s);
    EXPECT_DOUBLE_EQ(d.Scale(), s);
    EXPECT_EQ(d.minimumSize(), QSize(Px(600 * up), Px(300 * up)));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d.StatusBar1->PanelWidth(i), Px(panels[i] * up)) << i;
    // The grids are as wide as their columns are shown (a column whose
    // texts need more than the form's width is shown wider).
    auto gridWidth = [&](ui::TStringGrid* g, const int* design, int n) {
      int sum = 0;
      for (int col = 0; col < n; ++col) {
        EXPECT_EQ(g->ColWidth(col), Px(design[col] * up)) << col;
        EXPECT_GE(g->ShownColWidth(col), g->ColWidth(col)) << col;
        sum += g->ShownColWidth(col) + 1;
      }
      EXPECT_EQ(g->DefaultRowHeight(), Px(24 * up));
      return Px(32 * s) + sum + 4;
    };
    const int w2 = gridWidth(d.StringGrid2, cols2, 5), w1 = gridWidth(d.StringGrid1, cols1, 9);
    d.show();
    const int wanted = w2 + w1 + 12;
    const int frame = d.frameGeometry().width() - d.width();
    switch (c.placed) {
      case Placed::As_Wanted:
        EXPECT_LE(wanted + frame, screen.width);
        EXPECT_EQ(d.width(), wanted);
        EXPECT_EQ(d.frameGeometry().right(), screen.width - 1);
        break;
      case Placed::Screen_Wide:
        EXPECT_GT(wanted + frame, screen.width);
        EXPECT_EQ(d.width(), screen.width - frame);
        EXPECT_EQ(d.frameGeometry().left(), 0);
        break;
      case Placed::Least_Width:
        EXPECT_GT(d.minimumWidth() + frame, screen.width);
        EXPECT_EQ(d.width(), Px(600 * up));
        EXPECT_EQ(d.frameGeometry().left(), 0);
        break;
    }
    EXPECT_EQ(d.frameGeometry().top(), 0);
    auto check = [&] {
      const int top = d.ToolBar1->geometry().bottom() + 1;
      const int h = d.height() - d.ToolBar1->y() - Px(30 * s) - d.ToolBar1->height();
      EXPECT_EQ(d.StringGrid2->geometry(), QRect(4, top, w2, h));
      EXPECT_EQ(d.StringGrid1->geometry(), QRect(4 + w2 + 4, top, d.width() - (4 + w2 + 4) - 4, h));
    };
    check();
    // The parameter grid gives up what the window lacks of its wanted width.
    EXPECT_EQ(d.StringGrid1->width(), w1 - (wanted - d.width()));
    FitModel.HessianCopy(1, 1) = 5;
    d.resize(d.width() + 100, d.height() + 50);
    check();
    EXPECT_EQ(d.StringGrid1->width(), w1 - (wanted - d.width()));
    EXPECT_EQ(FitModel.HessianCopy(1, 1), 0);
  }
}

}  // namespace
