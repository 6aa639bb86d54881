// The Basic Math and Norm dialogs and the merge use of the y2 dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

#include <deque>
#include <functional>

#include "forms_fixture.h"
#include "suite/tarvello/forms/normxdlg.h"
#include "suite/tarvello/forms/poctydlg1.h"
#include "suite/tarvello/forms/smoothdlg.h"
#include "suite/tarvello/forms/tarvelloform.h"
#include "suite/tarvello/forms/spikesdlg.h"
#include "suite/tarvello/forms/tarvellocommands.h"
#include "suite/tarvello/forms/tarvello_forms.h"
#include "suite/tarvello/smooth.h"
#include "suite/tarvello/forms/subsxrddlg.h"
#include "suite/tarvello/intensity.h"
#include "suite/ui/text_check.h"
#include "../../tests/tarvello_test_helpers.h"

namespace tarvello_forms_test {
namespace {

using namespace morvelan;
using namespace morvelan::tarvello;

// Drives the modal arithmetic, merge, normalising, smoothing and spike dialogs without a user and
// checks what they leave in the global `Tarvello` slots, settings and values. A test stores small
// patterns, binds an `Answers` script to the dialog and then runs it. At every show the script
// first lets the test look at the open dialog, then ends that run from the event loop. State seen
// while the dialog is open therefore has to be copied into locals, which are checked once the call
// returns.
class IntensityDialogTest : public FormsFixture {};

// Answers the modal runs of a form in turn: each run's edit is set, then
// the run ends with its result; `seen` records something at every show.
struct Answers {
  struct One {
    // May be null: the run then ends with its result and `text` is not used.
    QLineEdit* edit;
    std::string text;
    int result;
  };
  std::deque<One> runs;
  // Runs before the answer is typed in, so it sees the dialog as the command opened it. It may be
  // empty.
  std::function<void()> seen;
  // The handler keeps the addresses of this object and of the form, so both must stay in place for
  // as long as the form can be shown.
  void Bind(ui::TForm& form) {
    form.OnShow = [this, &form] {
      if (seen) seen();
      // The answer waits for the event loop, so the show handler has returned before the result is
      // set. With the form as context, the call is dropped if the form is destroyed first.
      QTimer::singleShot(0, &form, [this, &form] {
        // A run the script did not foresee is cancelled, so the test goes on to its checks instead
        // of waiting in an open dialog.
        if (runs.empty()) return form.SetModalResult(mrCancel);
        // Copied because `pop_front` destroys the element.
        One a = runs.front();
        runs.pop_front();
        if (a.edit) a.edit->setText(QString::fromStdString(a.text));
        form.SetModalResult(a.result);
      });
    };
  }
};

TEST_F(IntensityDialogTest, BasicMathApplyRepeatsAndDisablesOk) {
  const int s = tarvello_test::StoreXrd("m", {1, 2}, {10, 20});
  forms::TPoctyDlg1& d = forms::PoctyDlg1();
  Answers answers;
  answers.Bind(d);
  // mrRetry is the Apply answer: it applies the factor and shows the dialog again. Three runs of
  // times 2 take the first point from 10 through 20 and 40 to 80.
  answers.runs = {{d.EditTimes, "2", mrRetry}, {d.EditTimes, "2", mrRetry}, {d.EditTimes, "2", mrOk}};
  std::vector<bool> okEnabled;
  answers.seen = [&] { okEnabled.push_back(d.OKBtn->isEnabled()); };
  d.BasicMathXrdDialog(s);
  EXPECT_EQ(d.Caption(), "Basic Math: m");
  EXPECT_DOUBLE_EQ(Tarvello.Slots.Series[s].Y(0), 80);
  // OK is enabled at the first show only; after an Apply it is disabled.
  EXPECT_EQ(okEnabled, (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(answers.runs.empty());
  // Cancel changes nothing and enables OK again.
  answers.runs = {{d.EditPlus, "5", mrCancel}};
  d.BasicMathXrdDialog(s);
  EXPECT_DOUBLE_EQ(Tarvello.Slots.Series[s].Y(0), 80);
  EXPECT_TRUE(d.OKBtn->isEnabled());
}

TEST_F(IntensityDialogTest, MergeDialogShowsZoomAndIsRestored) {
  const int a = tarvello_test::StoreXrd("one", {1, 2, 3}, {10, 10, 10});
  // The long name gives the check for cut texts something wide to measure.
  tarvello_test::StoreXrd("inas_layer_radial_002_004_R1", {3, 4}, {5, 5});
  TTarvelloForm::NastavFokusXrd(a);
  forms::TSubsXrdDlg& d = forms::SubsXrdDlg();
  Answers answers;
  answers.Bind(d);
  answers.runs = {{nullptr, "", mrOk}};
  bool zoomShown = false, kHidden = false;
  std::string zoomText;
  answers.seen = [&] {
    // The pattern to merge with is shown whole.
    for (const ui::TextFinding& f : ui::FindCutTexts(&d))
      if (f.kind == "cut") ADD_FAILURE() << f.widget << " \"" << f.text << "\" needs " << f.need << ", has " << f.room;
    // Read while the dialog is open, since a child of a closed window is never visible.
    zoomShown = d.CheckBox1->isVisible();
    zoomText = d.CheckBox1->text().toStdString();
    kHidden = !d.Edit1->isVisible() && !d.LabelK->isVisible();
  };
  forms::MergeXrdDialog();
  EXPECT_TRUE(zoomShown);
  EXPECT_EQ(zoomText, "Zoom");
  EXPECT_TRUE(kHidden);
  EXPECT_EQ(d.Caption(), "one: merge with y2");
  // The merge goes into the focused slot itself: 1, 2, 3 and 3, 4 share one position, which leaves
  // four points.
  EXPECT_EQ(Tarvello.Slots.Series[a].Count(), 4);
  // `isHidden` tells the widget's own flag even with the dialog closed, so it shows that the
  // merge's changes were undone.
  EXPECT_FALSE(d.Edit1->isHidden());
  EXPECT_FALSE(d.LabelK->isHidden());
  EXPECT_TRUE(d.CheckBox1->isHidden());
  // The linear combination, "+1" proposed.
  std::string proposed;
  answers.seen = [&] { proposed = d.Edit1->text().toStdString(); };
  answers.runs = {{d.Edit1, "2", mrOk}};
  forms::LinearCombinationDialog();
  EXPECT_EQ(proposed, "+1");
  EXPECT_EQ(d.Caption(), "y = one + k * y2");
  // The two stored patterns and the combination; the merge before it took no new slot.
  EXPECT_EQ(Tarvello.Slots.XrdCount, 3);
}

TEST_F(IntensityDialogTest, NormDialogGroups) {
  const int ref = tarvello_test::StoreXrd("ref", {1, 2}, {100, 500});
  const int other = tarvello_test::StoreXrd("other", {1, 2}, {0, 1000});
  TTarvelloForm::NastavFokusXrd(ref);
  forms::TNormXDlg& d = forms::NormXDlg();
  EXPECT_TRUE(d.MinMaxButtons[1]->isChecked());
  EXPECT_TRUE(d.IntensityButtons[1]->isChecked());
  d.OKNormBtn->click();
  // The focused pattern sets the scale: its maximum is 500 and the other's 1000, so 1000 becomes
  // 500.
  EXPECT_DOUBLE_EQ(Tarvello.Slots.Series[other].Y(1), 500);
  d.MinOneClick();
  EXPECT_DOUBLE_EQ(Tarvello.Slots.Series[other].MinY(), 1);
  EXPECT_DOUBLE_EQ(Tarvello.Slots.Series[ref].MinY(), 1);
  // Two seconds a step make the per-second value half of the counts.
  Tarvello.Slots.XrdSlots[ref].StepTime = 2;
  d.IntensityButtons[1]->setChecked(true);
  d.OKResetBtn->click();
  EXPECT_EQ(Tarvello.Values.IntensityUnit, 1);
  EXPECT_DOUBLE_EQ(Tarvello.Slots.Series[ref].Y(1), 250);  // back to 100..500, then per second
}

TEST_F(IntensityDialogTest, SmoothDialog) {
  forms::TSmoothDlg& d = forms::SmoothDlg();
  // The number in brackets is the whole window, 2 * 4 + 1 = 9; below, 2 gives 5.
  EXPECT_EQ(d.EditData->text().toStdString(), "4 (9)");
  EXPECT_EQ(d.Memo1->Lines.All(), SavGolMemoLines(5, 2));
  d.SpinEditPolynom->SetText("2");
  d.SpinEditSmooth->SetText("1");
  EXPECT_EQ(d.EditData->text().toStdString(), "2 (5)");
  EXPECT_EQ(d.Memo1->Lines.Get(1), "Polynom=2 Smooth=1 Data=2");
  std::vector<double> x, y;
  for (int i = 0; i < 20; ++i) {
    x.push_back(10 + 0.02 * i);
    // Even points are 100 and odd ones 110, so a smoothed value is easy to work out by hand.
    y.push_back(100 + (i % 2) * 10);
  }
  // The main window's chart, so that "Calc" is seen to draw.
  forms::TTarvelloForm* main = forms::CreateTarvelloForms({});
  main->InicGraf();
  const int s = tarvello_test::StoreXrd("noisy", x, y);
  main->SyncChart();
  Answers answers;
  answers.Bind(d);
  // "Calc" draws the smoothed pattern in the chart while the dialog is
  // still open (not only when the command ends).
  int shownAtCalc = -1;
  bool activeAtCalc = false;
  answers.seen = [&] {
    d.CalcClick();
    shownAtCalc = main->DBChart1->Series(2)->Count();
    activeAtCalc = main->DBChart1->Series(2)->Active();
    // Queued before the script's own timer, so the dialog is ended through its Cancel button.
    QTimer::singleShot(0, &d, [&] { d.CancelBtn->click(); });
  };
  d.Proved(s);
  EXPECT_EQ(shownAtCalc, 20);
  EXPECT_TRUE(activeAtCalc);
  EXPECT_EQ(d.Caption(), "Smooth noisy");
  // The pattern made by Calc stays in its slot after Cancel.
  EXPECT_EQ(Tarvello.Slots.XrdCount, 2);
  EXPECT_EQ(Tarvello.Slots.XrdSlots[2].Name, "noisy_sm201");
  // Points 3 to 7 are 110, 100, 110, 100, 110, which add up to 530.
  EXPECT_NEAR(Tarvello.Slots.Series[2].Y(5), 106, 1e-9);  // the five-point mean
  EXPECT_EQ(Tarvello.Slots.FocusXrd, s);
  EXPECT_EQ(Tarvello.Slots.Kept.SmoothSource, -1);  // Cancel forgets the slot
  // A diffractogram without a constant step is refused before the dialog opens.
  const int uneven = tarvello_test::StoreXrd("uneven", {1, 2, 4, 5, 7, 9}, {1, 2, 3, 4, 5, 6});
  // The earlier callback would press Calc if the dialog did open.
  answers.seen = nullptr;
  d.Proved(uneven);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Smooth is only possible for constant 2theta step (Ts>0)"});
}

TEST_F(IntensityDialogTest, SpikesDialog) {
  const int a = tarvello_test::StoreXrd("run1", {10, 11}, {100, 100});
  tarvello_test::StoreXrd("run2", {10, 11}, {144, 100});
  TTarvelloForm::NastavFokusXrd(a);
  forms::TSpikesDlg& d = forms::SpikesDlg();
  Answers answers;
  answers.Bind(d);
  answers.runs = {{nullptr, "", mrOk}};
  answers.seen = [&] { d.SpinEditSensitivity->SetValue(1); };
  d.Spikes();
  EXPECT_EQ(d.LabelName->text().toStdString(), "run1");
  EXPECT_EQ(Tarvello.Settings.Sensitivity, 1);
  // The patterns differ only at 10, by 100 against 144. The count must hold before the slot is
  // read.
  ASSERT_EQ(Tarvello.Slots.PntCount, 1);
  EXPECT_EQ(Tarvello.Slots.PntSlots[101].Name, "Spike_run12");
}

// The menu command opens the dialog filled: the focused diffractogram's name
// and the others to compare it with, the first chosen.
TEST_F(IntensityDialogTest, SpikesCommandOpensTheDialogFilled) {
  forms::TTarvelloForm* f = forms::CreateTarvelloForms({});
  // The names a RAS file's two ranges get.
  const int a = tarvello_test::StoreXrd("run1", {10, 11}, {100, 100});
  tarvello_test::StoreXrd("inas_layer_radial_002_004_R1", {10, 11}, {144, 100});
  tarvello_test::StoreXrd("inas_layer_radial_002_004_R2", {10, 11}, {100, 100});
  TTarvelloForm::NastavFokusXrd(a);
  forms::TSpikesDlg& d = forms::SpikesDlg();
  // No runs are scripted, so the dialog is cancelled once its contents are noted.
  Answers answers;
  answers.Bind(d);
  std::string name, chosen;
  std::vector<std::string> offered;
  answers.seen = [&] {
    // Each name offered is shown whole.
    for (const ui::TextFinding& f : ui::FindCutTexts(&d))
      if (f.kind == "cut") ADD_FAILURE() << f.widget << " \"" << f.text << "\" needs " << f.need << ", has " << f.room;
    name = d.LabelName->text().toStdString();
    chosen = d.ComboBox1->currentText().toStdString();
    // Appends at every show, so a second opening would double the list and fail the comparison.
    for (int i = 0; i < d.ComboBox1->count(); ++i) offered.push_back(d.ComboBox1->itemText(i).toStdString());
  };
  ASSERT_TRUE(forms::RunCommand(*f, "Diffractogram / Spikes"));
  EXPECT_EQ(name, "run1");
  EXPECT_EQ(offered, (std::vector<std::string>{"inas_layer_radial_002_004_R1", "inas_layer_radial_002_004_R2"}));
  EXPECT_EQ(chosen, "inas_layer_radial_002_004_R1");
  EXPECT_EQ(Tarvello.Slots.PntCount, 0);  // cancelled
}

}  // namespace
}  // namespace tarvello_forms_test
