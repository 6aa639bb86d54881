// The program editor headless: OK with missing input, a program starting
// with a field row, the method rule, an existing data file, and the info
// file's failure shown once at the end of OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <fstream>

#include "suite/crandel/measurement/program.h"
#include "suite/crandel/measurement/program_dlg.h"
#include "suite/crandel/tests/bench.h"
#include "suite/ui/tests/ui_test_app.h"

namespace crandel {
namespace {

TEST(Program_Editor, ChecksMethodsAndFailure) {
  ui_test::App();
  CrandelBench bench;
  ApplyCellDefaults();
  InitProgramEditor();
  TZadejDlg dlg;
  dlg.ShowProgramInEditor();
  // OK with an empty identification.
  bench.Prompter.dialogAnswers = {morvelan::mrOk};
  EXPECT_FALSE(dlg.OkClick());
  ASSERT_FALSE(bench.Prompter.Messages().empty());
  EXPECT_EQ(bench.Prompter.Messages().back(), "Input not complete");
  // A program starting with a field row.
  dlg.Memo1->setPlainText("0 1 0.5 0 M");
  dlg.SetClick();
  EXPECT_EQ(dlg.LabelEstimated->text().toStdString(), "!!! SEGMENT 1 must be TEMPERATURE !!!");
  // "General" unticks the others, another box unticks "General".
  dlg.Methods[Box_General]->click();
  EXPECT_FALSE(dlg.Methods[Box_Seebeck]->isChecked());
  EXPECT_TRUE(dlg.Methods[Box_General]->isChecked());
  dlg.Methods[Box_Seebeck]->click();
  EXPECT_FALSE(dlg.Methods[Box_General]->isChecked());
  // An existing data file.
  const std::string data = (bench.Root / "data" / "old.txt").string();
  std::ofstream(data) << "x\n";
  SetDataFileName(data, "txt");
  dlg.RefreshChecks();
  EXPECT_EQ(dlg.LabelExists->text().toStdString(), "  > > > F I L E   E X I S T S < < <  ");
  // A complete program whose info file cannot be written: OK closes and the
  // failure is shown once, at the end of the command.
  dlg.EditID->setText("S1");
  dlg.Memo1->setPlainText("300 290 5 0 T");
  dlg.SetClick();
  SetDataFileName((bench.Root / "missing" / "new.txt").string(), "txt");
  bench.Prompter.calls.clear();
  bench.Prompter.dialogAnswers = {morvelan::mrOk};
  dlg.ButtonOK->setEnabled(true);
  dlg.ButtonOK->click();
  const auto shown = bench.Prompter.Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("new.sebinf: File access error #"), std::string::npos) << shown[0];
  EXPECT_EQ(dlg.ModalResult(), morvelan::mrOk);
}

}  // namespace
}  // namespace crandel
