// The options dialog: filling, taking back with the ranges of each control,
// the widened limit label, the anode rule and "Save".
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <filesystem>
#include <vector>

#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/morv_ini.h"
#include "suite/selvane/options_dlg.h"
#include "suite/selvane/selvane_settings.h"
#include "suite/structure/structure_options.h"
#include "suite/ui/colors.h"
#include "suite/ui/tests/ui_test_app.h"

using namespace morvelan;
using namespace morvelan::selvane;

namespace {

// Options and the message list are global, so both are reset before and after each test; a value
// stored by Proved in one test would otherwise show up in the next one.
class OptionsDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The application object must exist before a test body creates its TOptionsDlg, because Qt
    // cannot build widgets without one.
    ui_test::App();
    Options.reset();
    ClearMessages();
  }
  void TearDown() override {
    Options.reset();
    ClearMessages();
  }
  ScriptedPrompter prompter;
  // Declared after the prompter it refers to: members are destroyed in reverse order, so the scope
  // ends while the prompter still exists.
  PrompterScope scope{prompter};
};

}  // namespace

TEST_F(OptionsDlgTest, EditsAreTakenInsideTheirRanges) {
  TOptionsDlg dlg;
  dlg.Fill();
  EXPECT_EQ(dlg.Edit1->text().toStdString(), "3.00");
  EXPECT_EQ(dlg.EditMinDist->text().toStdString(), "0.01");
  dlg.Edit1->setText("12");  // the file would refuse it; the dialog takes it
  dlg.EditMinDist->setText("");
  // The typed 12, 5 and 0.25 arrive in Options as they are, but 120 and 180 do not: the values
  // expected below are 3.5 and 100.
  dlg.Edit2->setText("120");
  dlg.EditThe->setText("180");
  dlg.EditThs->setText("5");
  dlg.EditLimEqDist->setText("0.25");
  dlg.cbSingleCell->setChecked(true);
  dlg.cbSortDist->setChecked(false);
  dlg.Proved();
  EXPECT_DOUBLE_EQ(Options.LimitDistances, 12);
  EXPECT_DOUBLE_EQ(Options.MinDistance, 0.01);
  EXPECT_DOUBLE_EQ(Options.LimitBvs, 3.5);
  EXPECT_DOUBLE_EQ(Options.Dif2ThetaEnd, 100);
  EXPECT_DOUBLE_EQ(Options.Dif2ThetaStart, 5);
  EXPECT_DOUBLE_EQ(Options.StepYdist, 0.25);
  // The check box and the option have opposite senses: a checked cbSingleCell stores AllCells as
  // false. cbSortDist maps to a number, and unchecked is 2.
  EXPECT_FALSE(Options.AllCells);
  EXPECT_EQ(Options.SortDistances, 2);

  // The empty field above gave 0.01, which was also the value shown before, so it could not tell
  // "kept" from "replaced". Starting from 0.5 shows that text without a number overwrites the old
  // value.
  Options.MinDistance = 0.5;
  dlg.EditMinDist->setText("abc");
  dlg.Proved();
  EXPECT_DOUBLE_EQ(Options.MinDistance, 0.01) << "no number gives the smallest minimum";
}

TEST_F(OptionsDlgTest, OutOfRangeSpinIsColouredAndIgnored) {
  TOptionsDlg dlg;
  dlg.Fill();
  // SetText puts the raw text into the spin edits, so 7 and 0 reach Proved although they are out
  // of range. Those two options keep 3 and 2, while the valid 6 is stored.
  dlg.seDecimalDis->SetText("7");
  dlg.ssDecimalFormula->SetText("0");
  dlg.seDec_as->SetText("6");
  dlg.Proved();
  EXPECT_EQ(Options.DecimalsDistances, 3);
  EXPECT_EQ(Options.DecFormula, 2);
  EXPECT_EQ(Options.DecLattParameters, 6);
  EXPECT_TRUE(dlg.seDecimalDis->Warning());
  EXPECT_TRUE(dlg.ssDecimalFormula->Warning());
  EXPECT_FALSE(dlg.seDec_as->Warning());
  // Pascal colours are written blue, green, red, so $CCCCFF is red FF, green CC, blue CC, a light
  // red.
  EXPECT_EQ(dlg.seDecimalDis->Edit()->palette().color(QPalette::Base),
            QColor(0xFF, 0xCC, 0xCC));  // $CCCCFF
}

TEST_F(OptionsDlgTest, FinalLimitLabelAndLimitAdjustSpin) {
  TOptionsDlg dlg;
  dlg.Fill();
  dlg.Edit1->setText("3.00");
  // Ten percent applied twice widens the limit to 3.00 * 1.1 * 1.1 = 3.63. The label follows the
  // spin edits at once, before Proved stores the factor 1.1 and the count 2.
  dlg.seHLimAdj->SetValue(10);
  dlg.seNLimAdj->SetValue(2);
  EXPECT_EQ(dlg.Label22->text().toStdString(), "3.63(A)");
  EXPECT_EQ(dlg.seHLimAdj->Increment(), 2);
  dlg.Proved();
  EXPECT_DOUBLE_EQ(Options.LimitAdjust, 1.1);
  EXPECT_EQ(Options.LimitAdjustRepeat, 2);
  // The distance field follows the check box directly; no Proved is needed in between.
  dlg.cbVypisNdist->setChecked(false);
  EXPECT_FALSE(dlg.EditLimEqDist->isEnabled());
  dlg.cbVypisNdist->setChecked(true);
  EXPECT_TRUE(dlg.EditLimEqDist->isEnabled());
}

TEST_F(OptionsDlgTest, AnodeRuleAndWavelengthError) {
  // Fill is not called here: the anode list, the selected "Cu" and the greyed wavelength field are
  // already in place after construction.
  TOptionsDlg dlg;
  EXPECT_EQ(dlg.cbDifAnode->count(), 8);
  EXPECT_EQ(dlg.cbDifAnode->currentText().toStdString(), "Cu");
  EXPECT_FALSE(dlg.EditLam->isEnabled());
  // The greyed field shows the anode's own wavelength; the one typed for
  // "N" or "X" comes back with them.
  EXPECT_EQ(dlg.EditLam->text().toStdString(), FormatText("%g", AnodeWavelengths.Rows[3].Alpha1));
  // Guards the index used above: if the table were reordered, row 3 would no longer be the anode
  // that the combo box shows.
  EXPECT_STREQ(AnodeWavelengths.Rows[3].Symbol, "Cu");
  dlg.cbDifAnode->setCurrentText("N");
  EXPECT_TRUE(dlg.EditLam->isEnabled());
  EXPECT_EQ(dlg.EditLam->text().toStdString(), "2.0");
  // The typed 1.2 has to survive the change to Mo, which shows its own wavelength in the same
  // field, and return under X, since N and X share one typed value.
  dlg.EditLam->setText("1.2");
  dlg.cbDifAnode->setCurrentText("Mo");
  EXPECT_NE(dlg.EditLam->text().toStdString(), "1.2");
  dlg.cbDifAnode->setCurrentText("X");
  EXPECT_EQ(dlg.EditLam->text().toStdString(), "1.2");
  dlg.EditLam->setText("1.54x");
  dlg.cbDifAnode->setCurrentText("N");
  double lambda = 0;
  std::string text;
  // The trailing x makes the whole text invalid; 1.54 is not taken from its start. The list
  // comparison also requires that this is the only message.
  EXPECT_FALSE(dlg.AnodeLambda(lambda, text));
  EXPECT_EQ(PendingMessages(), (std::vector<std::string>{"Lambda error: -1.54x"}));
}

TEST_F(OptionsDlgTest, SaveAsksAndWritesTheIniFolder) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  auto dir = std::filesystem::path(::testing::TempDir()) / ("selvane_opt_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  // MorvIni is global, so it is copied here and put back at the end; in between, saving goes to
  // the temporary folder.
  MorvIniType saved = MorvIni;
  MorvIni.MorvIniDir = (dir / "Ini").string();
  TOptionsDlg dlg;
  dlg.Fill();
  dlg.seDecimalAng->SetValue(2);
  // The answers are used up in order: the first SaveClick gets No and must leave no file, the
  // second gets Yes. The test never creates the Ini folder, so saving has to do it.
  prompter.dialogAnswers = {mrNo, mrYes};
  dlg.SaveClick();
  EXPECT_FALSE(std::filesystem::exists(dir / "Ini" / "Selvane.ini"));
  dlg.SaveClick();
  EXPECT_TRUE(std::filesystem::exists(dir / "Ini" / "Selvane.ini"));
  EXPECT_EQ(Options.DecimalsAngles, 2);
  ASSERT_EQ(prompter.Messages().size(), 2u);
  EXPECT_EQ(prompter.Messages()[0], "Accept and save in " + (dir / "Ini" / "Selvane.ini").string() + "?");
  MorvIni = saved;
  std::filesystem::remove_all(dir);
}

// Every page shows its controls whole at the dialog's fixed size: no
// control overlaps another, none is squashed below the height it needs or
// reaches out of its page, and every radio button stands inside its group
// (the three radio groups of "Distances" were drawn over each other). The
// two "with Symmetry matrices" boxes are told apart by their groups.
TEST_F(OptionsDlgTest, EveryPageShowsItsControlsWholeAndApart) {
  TOptionsDlg dlg;
  dlg.Fill();
  // Without show the children would not count as visible, and the loop below would skip them all.
  dlg.show();
  for (int p = 0; p < dlg.PageControl1->count(); ++p) {
    // Only the current tab page is visible, so each page is brought to the front and pending
    // events are processed before its geometry is read.
    dlg.PageControl1->setCurrentIndex(p);
    QApplication::processEvents();
    QWidget* page = dlg.PageControl1->widget(p);
    SCOPED_TRACE(dlg.PageControl1->tabText(p).toStdString());
    std::vector<QWidget*> leaves;
    for (QWidget* w : page->findChildren<QWidget*>()) {
      // Group boxes are left out because they rightly overlap the controls inside them; they are
      // compared with each other further down.
      if (!w->isVisible() || qobject_cast<QGroupBox*>(w) || w->parentWidget() == nullptr) continue;
      // The controls themselves (a spin edit's inner line edit is part of it).
      if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget())) continue;
      if (!(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
            qobject_cast<QComboBox*>(w) || qobject_cast<QLabel*>(w)))
        continue;
      leaves.push_back(w);
    }
    ASSERT_FALSE(leaves.empty());
    // Positions are relative to the direct parent, so they are mapped to the page before controls
    // from different groups can be compared.
    auto rectOf = [page](QWidget* w) { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); };
    for (QWidget* w : leaves) {
      const std::string name = w->objectName().toStdString() + " " +
                               (qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text().toStdString()
                                                                  : std::string());
      EXPECT_TRUE(page->rect().contains(rectOf(w))) << name;
      EXPECT_GE(w->height(), std::min(w->minimumSizeHint().height(), w->sizeHint().height())) << name;
      if (auto* g = qobject_cast<QGroupBox*>(w->parentWidget())) {
        EXPECT_TRUE(QRect(QPoint(0, 0), g->size()).contains(QRect(w->pos(), w->size()))) << name;
      }
    }
    // Starting b at a + 1 checks each pair once and no control against itself. Controls that
    // merely touch do not intersect.
    for (size_t a = 0; a < leaves.size(); ++a)
      for (size_t b = a + 1; b < leaves.size(); ++b)
        EXPECT_FALSE(rectOf(leaves[a]).intersects(rectOf(leaves[b])))
            << leaves[a]->objectName().toStdString() << " / " << leaves[b]->objectName().toStdString();
    // The search also finds nested groups, so a group inside another would fail here: groups must
    // stand side by side.
    const auto groups = page->findChildren<QGroupBox*>();
    for (int a = 0; a < groups.size(); ++a)
      for (int b = a + 1; b < groups.size(); ++b)
        EXPECT_FALSE(rectOf(groups[a]).intersects(rectOf(groups[b])))
            << groups[a]->title().toStdString() << " / " << groups[b]->title().toStdString();
  }
  // Works only for a control whose direct parent is a group box; for others the cast gives null.
  // The blanks around the titles belong to the expected text.
  auto groupOf = [](QWidget* w) { return qobject_cast<QGroupBox*>(w->parentWidget())->title().toStdString(); };
  EXPECT_EQ(groupOf(dlg.cbOpenWienSym), " Open Wien2k ");
  EXPECT_EQ(groupOf(dlg.cbSaveWienSym), " Save Wien2k ");
}
