// The manual-zoom dialog over the zoom state, and the "y2:"/"k:" dialog's
// controls.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include "forms_fixture.h"
#include "suite/tarvello/forms/manzoomdlg.h"
#include "suite/tarvello/forms/subsxrddlg.h"
#include "suite/tarvello/zoom.h"

namespace tarvello_forms_test {
namespace {

using namespace morvelan;
using namespace morvelan::tarvello;

class ZoomDialogTest : public FormsFixture {};

TEST_F(ZoomDialogTest, ManualZoomFillsAndApplies) {
  SetXYRange(10, 20, 0, 1000);
  forms::TManZoomDlg& d = forms::ManZoomDlg();
  EXPECT_EQ(d.Caption(), "Manual Zoom");
  d.OnShow = [&] {
    // The zero delay puts this callback on the event queue, so it runs inside the modal loop that
    // ManZoom1 starts, when the edits are already filled.
    QTimer::singleShot(0, &d, [&] {
      EXPECT_EQ(d.Edit1->text().toStdString(), "10.00");
      EXPECT_EQ(d.Edit4->text().toStdString(), "1000");
      d.Edit1->setText("12.5");
      d.Edit3->setText("");  // one empty edit: nothing happens
      d.SetModalResult(mrOk);
    });
  };
  EXPECT_EQ(d.ManZoom1(), mrOk);
  // The dialog still returns mrOk, but the blank edit blocks the whole zoom: the lower limit stays
  // 10 and the undo count stays at -1.
  EXPECT_EQ(Tarvello.Zoom.BottomMin, 10);
  EXPECT_EQ(Tarvello.Zoom.ZoomUndoCount, -1);
  d.OnShow = [&] {
    QTimer::singleShot(0, &d, [&] {
      // Edit3 isn't set again here although the first run left it blank, so this run also shows
      // that ManZoom1 refills the edits each time.
      d.Edit1->setText("12.5");
      d.CheckBoxImin0->setChecked(true);
      d.SetModalResult(mrOk);
    });
  };
  EXPECT_EQ(d.ManZoom1(), mrOk);
  EXPECT_EQ(Tarvello.Zoom.BottomMin, 12.5);
  EXPECT_TRUE(Tarvello.Zoom.KeepIntensityMin);
  EXPECT_EQ(Tarvello.Zoom.ZoomUndoCount, 0);
}

TEST_F(ZoomDialogTest, SubsXrdDialogControls) {
  forms::TSubsXrdDlg& d = forms::SubsXrdDlg();
  EXPECT_EQ(d.Caption(), "Dialog");
  EXPECT_TRUE(d.CheckBox1->isHidden());
  // findChild searches by Qt object name, so this checks that each member's widget carries its own
  // name.
  EXPECT_EQ(d.findChild<QComboBox*>("ComboBox1"), d.ComboBox1);
  EXPECT_EQ(d.findChild<QLineEdit*>("Edit1"), d.Edit1);
}

}  // namespace
}  // namespace tarvello_forms_test
