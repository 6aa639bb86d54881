// The Qt forms of the bus layer and the timed question, headless: the bus
// monitor traces only while shown, counts slots 1..5 with " !!!" after
// errors, shows the NI error report and clears; the question form shows the
// question, counts down in its caption and takes its answer from its buttons.
#include <gtest/gtest.h>

#include <QApplication>

#include "suite/crandel/bus/ieee_com_dlg.h"
#include "suite/crandel/control/timed_question_form.h"
#include "suite/crandel/tests/bench.h"
#include "suite/ui/tests/qt_leak_suppressions.h"
#include "suite/ui/tests/ui_test_app.h"

namespace crandel {
namespace {

TEST(Crandel_Forms, BusMonitorTracesWhileShownAndClears) {
  ui_test::App();
  CrandelBench bench;
  TIEEEComDlg dlg;
  EXPECT_EQ(dlg.Caption(), "IEEEcom");
  dlg.show();
  QApplication::processEvents();
  EXPECT_TRUE(dlg.CheckBoxW->isChecked());
  EXPECT_TRUE(IeeeBus.TraceSend && IeeeBus.TraceRead);
  int32_t h = -1;
  ASSERT_TRUE(IeeeOpen(16, h));  // the 2001, first descriptor: slot 1
  ASSERT_EQ(h, 1);
  std::string reply;
  ASSERT_TRUE(IeeeSend(h, "*IDN?"));
  ASSERT_TRUE(IeeeRead(h, reply, 1));
  EXPECT_FALSE(IeeeRead(h, reply, 1));  // nothing pending: a time-out
  EXPECT_EQ(dlg.MemoW->Lines[0], "[716 S: 0 R: 0 A: 0] *IDN?");
  EXPECT_EQ(dlg.MemoR->Lines.Count(), 2);
  EXPECT_EQ(dlg.MemoR->Lines[1].substr(0, 20), "[716 S: 0 R: 0 A: 0]");
  EXPECT_EQ(dlg.LabelR->text().toStdString(), "[716] STATUS=106  REASON=0  ACTUAL=0");
  EXPECT_EQ(dlg.MemoErr->Lines[0], "Unable to read from device");
  const std::vector<std::string> row = {"716", "1", "1", "0", "1 !!!"};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(std::string(dlg.StringGrid1->Cells[c][1]), row[static_cast<size_t>(c)]);
  EXPECT_EQ(std::string(dlg.StringGrid1->Cells[0][0]), "ADR");
  dlg.Button1->click();
  EXPECT_EQ(std::string(dlg.StringGrid1->Cells[0][1]), "716");  // the address stays
  EXPECT_EQ(std::string(dlg.StringGrid1->Cells[4][1]), "0");
  EXPECT_EQ(dlg.MemoW->Lines.Count(), 0);
  EXPECT_EQ(dlg.MemoErr->Lines.Count(), 0);
  dlg.hide();
  QApplication::processEvents();
  EXPECT_FALSE(dlg.CheckBoxR->isChecked());
  EXPECT_FALSE(IeeeBus.TraceRead);
  ASSERT_TRUE(IeeeSend(h, "*CLS"));
  EXPECT_EQ(dlg.MemoW->Lines.Count(), 0);  // hidden: not traced
}

TEST(Crandel_Forms, QuestionFormCountsDownAndTakesItsButtons) {
  ui_test::App();
  CrandelBench bench;
  TOtazkaDlgForm form;
  EXPECT_EQ(form.Caption(), "Otazka");
  std::vector<std::string> captions;
  bool visible_while_asking = false;
  morvelan::SetProcessMessagesHook([&] {
    QApplication::processEvents();
    visible_while_asking = visible_while_asking || form.isVisible();
    if (captions.empty() || captions.back() != form.Caption()) captions.push_back(form.Caption());
    if (bench.Clock.Peek() >= 10000 && form.isVisible()) form.ButtonYes->click();
  });
  const bool yes = Proved("Pause Measurement?");
  morvelan::SetProcessMessagesHook(nullptr);
  EXPECT_TRUE(yes);
  EXPECT_TRUE(visible_while_asking);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.Memo1->Lines[1], "Pause Measurement?");
  ASSERT_FALSE(captions.empty());
  EXPECT_EQ(captions.front(), "      Left 60 s to answer");
  EXPECT_EQ(captions.back(), "      Left 50 s to answer");
  EXPECT_NEAR(bench.Clock.Peek(), 10000, 20);
}

}  // namespace
}  // namespace crandel
