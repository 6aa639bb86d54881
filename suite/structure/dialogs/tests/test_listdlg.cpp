// The list-selection dialog, headless: its components, the list choice it
// installs (a double click is OK, Cancel reads nothing), and its answer from
// a script in a headless program run.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <string>

#include "suite/common/messages.h"
#include "suite/structure/dialogs/listdlg.h"
#include "suite/structure/list_choice.h"
#include "suite/structure/pcr_records.h"
#include "suite/structure/rpa_file.h"
#include "suite/ui/qt_services.h"
#include "suite/ui/tests/qt_leak_suppressions.h"
#include "suite/ui/tests/ui_test_app.h"

using namespace morvelan;

namespace {

const char* const TwoPhases =
    "PHAS first\nNATM 1\nATOM A1 0.1 0.1 0.1 1 1\nSIGM 0 0 0 0 0\n"
    "PHAS second\nNATM 1\nATOM B1 0.2 0.2 0.2 1 1\nSIGM 0 0 0 0 0\n";

class ListDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    ui_test::App();
    PcrState.reset();
    ListChoice = nullptr;
    ResetVzdp();
    ASSERT_TRUE(dir.isValid());
    rpa = dir.filePath("x.rpa").toStdString();
    std::ofstream(rpa, std::ios::binary) << TwoPhases;
  }
  void TearDown() override {
    ResetVzdp();
    PcrState.reset();
    ClearMessages();
  }
  // Runs `action` once the modal run has started; a second timer ends a run
  // that the action did not end, so a failing test cannot hang.
  void WhileModal(ui::TListDlg& dlg, std::function<void()> action) {
    QTimer::singleShot(50, &dlg, [&dlg, action] { action(); });
    QTimer::singleShot(5000, &dlg, [&dlg] {
      if (dlg.IsModalRunning()) dlg.CancelBtn->click();
    });
  }
  QTemporaryDir dir;
  std::string rpa;
};

TEST_F(ListDlgTest, ComponentsAndTheInstalledChoice) {
  {
    ui::TListDlg dlg;
    EXPECT_EQ(dlg.objectName(), "ListDlg");
    EXPECT_EQ(dlg.Caption(), "Dialog");
    EXPECT_EQ(dlg.ListBox1->size(), QSize(415, 159));
    EXPECT_EQ(dlg.OKBtn->text(), "OK");
    EXPECT_EQ(dlg.CancelBtn->text(), "Cancel");
    EXPECT_TRUE(PcrState.ListDlgReady);
    EXPECT_TRUE(ListChoiceReady());
  }
  // The choice does not outlive the dialog.
  EXPECT_FALSE(PcrState.ListDlgReady);
  EXPECT_FALSE(static_cast<bool>(ListChoice));
}

TEST_F(ListDlgTest, DoubleClickIsOk) {
  ui::TListDlg dlg;
  WhileModal(dlg, [&dlg] {
    EXPECT_EQ(dlg.ListBox1->currentRow(), 0);  // the first entry preselected
    QListWidgetItem* item = dlg.ListBox1->item(1);
    // As the window system sends it: a press and release, then the double click.
    const QPoint at = dlg.ListBox1->visualItemRect(item).center();
    QTest::mouseClick(dlg.ListBox1->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(dlg.ListBox1->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  });
  std::string name = rpa;
  int phase = 0;
  ASSERT_EQ(ReadRpa(name, vzdp[0], phase), 0);
  EXPECT_EQ(phase, 2);
  EXPECT_EQ(vzdp[0].Title.str(), "second");
  EXPECT_EQ(dlg.Caption(), rpa);
  EXPECT_EQ(dlg.ListBox1->count(), 2);
  EXPECT_EQ(dlg.ListBox1->item(0)->text(), "001:  PHAS first");
}

TEST_F(ListDlgTest, CancelReadsNothing) {
  ui::TListDlg dlg;
  WhileModal(dlg, [&dlg] {
    dlg.ListBox1->setCurrentRow(1);
    dlg.CancelBtn->click();
  });
  std::string name = rpa;
  int phase = 0;
  EXPECT_EQ(ReadRpa(name, vzdp[0], phase), 2);
  EXPECT_EQ(vzdp[0].AtomCount, 0);
  EXPECT_TRUE(vzdp[0].Title.empty());
}

// A headless program run: "modal ListDlg <result>" answers the dialog with
// its preselected entry.
TEST_F(ListDlgTest, ScriptedRun) {
  std::string answers = dir.filePath("answers.txt").toStdString();
  std::ofstream(answers) << "modal ListDlg Ok\nmodal ListDlg Cancel\n";
  setenv("MORVELAN_SCRIPTED_PROMPTER", answers.c_str(), 1);
  setenv("MORVELAN_SCRIPTED_PROMPTER_LOG", dir.filePath("shown.log").toStdString().c_str(), 1);
  ASSERT_TRUE(ui::InstallUiServices());
  {
    ui::TListDlg dlg;
    std::string name = rpa;
    int phase = 0;
    EXPECT_EQ(ReadRpa(name, vzdp[0], phase), 0);
    EXPECT_EQ(phase, 1);
    EXPECT_EQ(vzdp[0].Title.str(), "first");
    phase = 0;
    EXPECT_EQ(ReadRpa(name, vzdp[0], phase), 2);
  }
  unsetenv("MORVELAN_SCRIPTED_PROMPTER");
  unsetenv("MORVELAN_SCRIPTED_PROMPTER_LOG");
  ui::UninstallUiServices();
}

}  // namespace
