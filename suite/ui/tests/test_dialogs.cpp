// The shared dialogs: progress window, number input, About box.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "suite/common/messages.h"
#include "suite/ui/dialogs.h"
#include "suite/ui/qt_services.h"
#include "ui_test_app.h"

using namespace ui;

namespace {

TEST(ProgresDlg, StepsStopAtTheMaximumAndCaptionsFollowTexts) {
  ui_test::App();
  int processed = 0;
  morvelan::SetProcessMessagesHook([&] { ++processed; ProcessQtEvents(); });
  TProgresDlg& p = ProgresDlg();
  p.Zacni("Reading", 3);
  EXPECT_TRUE(p.isVisible());
  EXPECT_EQ(p.Caption(), " Reading ");
  EXPECT_EQ(p.Position(), 0);
  EXPECT_EQ(p.Maximum(), 3);
  EXPECT_TRUE(p.StayOnTop());
  for (int i = 0; i < 5; ++i) p.Postup();
  EXPECT_EQ(p.Position(), 3) << "past the maximum the bar stays at the maximum";
  p.Zacni("Fitting", 4);
  EXPECT_EQ(p.Position(), 0);
  p.PostupStr("peak 1");
  EXPECT_EQ(p.Caption(), " peak 1 ");
  p.PostupStr("");
  EXPECT_EQ(p.Caption(), " peak 1 ") << "an empty text keeps the caption";
  EXPECT_EQ(p.Position(), 2);
  EXPECT_GE(processed, 9) << "every call lets the window repaint";
  p.Skonci();
  EXPECT_FALSE(p.isVisible());
  morvelan::SetProcessMessagesHook(nullptr);
}

TEST(InCisloDlg, ShowsLimitsAndReturnsTheButtonsResult) {
  ui_test::App();
  TInCisloDlg& d = InCisloDlg();
  d.SpinEdit1->SetMinValue(0);
  d.SpinEdit1->SetMaxValue(10);
  d.SpinEdit1->SetValue(4);
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(d.LabelMinMax->text().toStdString(), "Min:0  Max:10");
    d.SpinEdit1->SetText("7");
    d.OKButton->click();
  });
  EXPECT_EQ(d.ShowModal(), morvelan::mrOk);
  EXPECT_EQ(SpinEditValue(d.SpinEdit1, -1), 7);
  EXPECT_EQ(d.Caption(), "Input Number");

  QTimer::singleShot(0, [&] {
    d.SpinEdit1->SetText("12");
    d.CancelButton->click();
  });
  EXPECT_EQ(d.ShowModal(), morvelan::mrCancel);
  EXPECT_EQ(SpinEditValue(d.SpinEdit1, -1), -1);
  EXPECT_TRUE(d.SpinEdit1->Warning());
}

TEST(AboutUBox, MemosAndAButtonWithoutAssociation) {
  ui_test::App();
  TAboutUBox& a = AboutUBox();
  a.InitU("Tarvello 4.2", "2026-12-17");
  EXPECT_EQ(a.Caption(), "About");
  EXPECT_EQ(a.Label2->text().toStdString(), "Tarvello 4.2");
  EXPECT_EQ(a.Label1->text().toStdString(), "Morvelan Software");
  std::vector<std::string> m2 = a.Memo2->Lines.All();
  ASSERT_EQ(m2.size(), 8u);
  EXPECT_EQ(m2[0], "Program Info:");
  EXPECT_EQ(m2[2], "Tarvello 4.2");
  EXPECT_EQ(m2[3], "Build 2026-12-17");
  EXPECT_EQ(m2[4], "For Windows 7-10");
  EXPECT_EQ(m2[1], m2[5]);
  EXPECT_EQ(m2[6].rfind("Windows ", 0), 0u);
  // The rule is (memo width / dash width) - 2 dashes.
  std::string rule = a.RuleFor(a.Memo2, false);
  EXPECT_EQ(m2[1], rule);
  EXPECT_GT(rule.size(), 10u);
  EXPECT_EQ(a.Memo1->Lines[0], "Author Info:");

  a.InitU("SetupMorvelan", "2026-12-17", avSetup);
  EXPECT_EQ(a.Memo2->Lines[4], "For Windows XP-7-10");
  EXPECT_EQ(a.Memo2->Lines[1].find_first_not_of('='), std::string::npos);

  a.InitU("Pelmora 2.0", "2026-12-17", avDesktopX64, {"Built with GCC", "Qt 6"});
  std::vector<std::string> x64 = a.Memo2->Lines.All();
  ASSERT_EQ(x64.size(), 10u);
  EXPECT_EQ(x64[4], "For Windows V7-V10");
  EXPECT_EQ(x64[5], "Built with GCC");
  EXPECT_EQ(x64[7], rule);
  EXPECT_EQ(std::count(x64[8].begin(), x64[8].end(), '.'), 3) << x64[8];

  // No html or htm association: nothing starts and nothing is shown.
  setenv("HOME", "/nonexistent-home-for-test", 1);
  morvelan::ScriptedPrompter prompter;
  morvelan::PrompterScope scope(prompter);
  morvelan::ClearMessages();
  a.Button1->click();
  EXPECT_TRUE(prompter.calls.empty());
  EXPECT_TRUE(morvelan::PendingMessages().empty());
}

}  // namespace

namespace {

// The file dialog shows a long file name and a long filter whole: the name
// column as wide as the name, the filter list as wide as the filter (Qt's
// own widths cut both in their middle, "557...tes", "Ostr...cif)").
TEST(FileDialog, LongNamesAndFiltersShowWhole) {
  ui_test::App();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString longName = "5577_inas_layer_radial_002_004_second_scan_of_the_day_with_the_operators_own_notes.xy";
  for (const QString& n : {longName, QString("a.xy")}) {
    QFile f(dir.filePath(n));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  morvelan::FileDialogRequest rq;
  rq.title = "Open a pattern";
  rq.initialDir = dir.path().toStdString();
  rq.filter = "Ostrevan export files of a structure database, cards and patterns (*.cif;*.vze;*.xy)|*.cif;*.vze;*.xy|All files (*.*)|*.*";
  std::unique_ptr<QFileDialog> dlg = ui::MakeFileDialog(rq, false, nullptr);
  dlg->setViewMode(QFileDialog::Detail);
  auto* names = dlg->findChild<QTreeView*>("treeView");
  auto* types = dlg->findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(names, nullptr) << "not Qt's own file dialog";
  ASSERT_NE(types, nullptr);
  dlg->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return names->model()->rowCount(names->rootIndex()) >= 2; }, 5000));
  QTest::qWait(50);
  const int nameWidth = names->fontMetrics().horizontalAdvance(longName);
  EXPECT_GT(names->columnWidth(0), nameWidth) << "the name column cuts the name";
  // On a narrow screen the later columns may run past the view; the name
  // column does not.
  EXPECT_LE(names->columnWidth(0), names->viewport()->width()) << "the name column runs past the view";
  const int filterWidth = types->fontMetrics().horizontalAdvance(types->currentText());
  EXPECT_GT(types->width(), filterWidth) << "the filter list cuts " << types->currentText().toStdString();
  EXPECT_LE(dlg->width(), QGuiApplication::primaryScreen()->availableGeometry().width());
  // Qt's own widths (26 w's for the names) would cut both.
  ASSERT_GT(nameWidth, names->fontMetrics().horizontalAdvance(QString(26, 'w')));
}

}  // namespace
