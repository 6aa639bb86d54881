// The program editor headless: OK with missing input, a program starting
// with a field row, the method rule, an existing data file, and the info
// file's failure shown once at the end of OK.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <filesystem>
#include <fstream>

#include "suite/common/unit_pom.h"
#include "suite/crandel/measurement/program.h"
#include "suite/crandel/measurement/program_dlg.h"
#include "suite/crandel/windows/qt_view.h"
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
  // The gradient group's labels.
  auto* gradient = static_cast<QFormLayout*>(dlg.GroupGradient->layout());
  std::vector<std::string> labels;
  for (QWidget* field : std::initializer_list<QWidget*>{dlg.EditGrad3, dlg.EditGrad300, dlg.EditInitialmA})
    labels.push_back(static_cast<QLabel*>(gradient->labelForField(field))->text().toStdString());
  EXPECT_EQ(labels, (std::vector<std::string>{"At 3 K:", "At 300 K:", "Initial mA: "}));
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

// The text and grid views, a row dragged in the grid (the points follow,
// the text does not), Chart1 of the points, and the &File menu with the
// status panel.
TEST(Program_Editor, GridChartAndFileMenu) {
  ui_test::App();
  CrandelBench bench;
  ApplyCellDefaults();
  InitProgramEditor();
  TZadejDlg dlg;
  QtCrandelView view;
  view.Roots.push_back(&dlg);
  SetView(&view);
  dlg.ShowProgramInEditor();
  EXPECT_TRUE(dlg.TextView);
  EXPECT_EQ(dlg.ButtonView->text().toStdString(), "Show Grid");
  EXPECT_FALSE(dlg.Memo1->isHidden());
  EXPECT_TRUE(dlg.StringGrid1->isHidden());
  dlg.EditID->setText("S7");
  dlg.Memo1->setPlainText("300 290 5 0 T\n200 100 50 0 T");
  EXPECT_TRUE(dlg.ButtonSet->isEnabled());  // the text changed
  EXPECT_FALSE(dlg.ButtonOK->isEnabled());
  dlg.ButtonView->click();  // to the grid: the text is applied
  EXPECT_EQ(dlg.ButtonView->text().toStdString(), "Edit Text");
  EXPECT_TRUE(dlg.Memo1->isHidden());
  ASSERT_EQ(dlg.StringGrid1->RowCount(), 3);
  EXPECT_EQ(dlg.StringGrid1->Cell(3, 0), "End");
  EXPECT_NE(dlg.StringGrid1->Cell(0, 1).find("_LinDn"), std::string::npos);
  ASSERT_EQ(ProgramModel.PointCount(), 6);
  EXPECT_DOUBLE_EQ(ProgramModel.Points[0].T, 300);

  // Chart1: the points by number, T on the left, M and H on the right.
  ASSERT_EQ(dlg.Chart1->SeriesCount(), 4);
  EXPECT_EQ(dlg.Chart1->Series(0)->Title(), "Temp(K)");
  EXPECT_EQ(dlg.Chart1->Series(1)->VertAxis(), ui::aRightAxis);
  ASSERT_EQ(dlg.Chart1->Series(0)->Count(), 6);
  EXPECT_DOUBLE_EQ(dlg.Chart1->Series(0)->XValue(3), 4);
  EXPECT_DOUBLE_EQ(dlg.Chart1->Series(0)->YValue(3), 200);

  // The second row dragged above the first: changed until SET, then the
  // points start at 200 K while the text keeps its order.
  dlg.StringGrid1->verticalHeader()->moveSection(2, 1);
  EXPECT_TRUE(ProgramModel.Dirty);
  EXPECT_TRUE(dlg.ButtonSet->isEnabled());
  EXPECT_FALSE(dlg.ButtonOK->isEnabled());
  EXPECT_NE(dlg.StringGrid1->Cell(2, 1).find("200"), std::string::npos);
  dlg.ButtonSet->click();
  EXPECT_FALSE(ProgramModel.Dirty);
  EXPECT_DOUBLE_EQ(ProgramModel.Points[0].T, 200);
  EXPECT_NE(ProgramModel.ProgramText[0].find("300"), std::string::npos);
  EXPECT_DOUBLE_EQ(dlg.Chart1->Series(0)->YValue(0), 200);
  dlg.ButtonView->click();  // back to the text, unchanged
  EXPECT_TRUE(dlg.TextView);
  EXPECT_NE(dlg.Memo1->toPlainText().toStdString().find("300"), std::string::npos);

  // "Save Info" only for a data file that does not exist yet.
  QAction* save = ui::FindMenuItem(&dlg, "SaveInfo1");
  ASSERT_NE(save, nullptr);
  EXPECT_FALSE(save->isEnabled());
  SetDataFileName((bench.Root / "data" / "s7.txt").string(), "txt");
  dlg.RefreshChecks();
  EXPECT_TRUE(save->isEnabled());
  save->trigger();
  EXPECT_TRUE(std::filesystem::exists(bench.Root / "data" / "s7.sebinf"));
  const std::string status = dlg.StatusBar1->PanelText(0);
  EXPECT_NE(status.find(": Info saved in " + (bench.Root / "data" / "s7.sebinf").string()), std::string::npos) << status;

  // "Save Info As...": the chosen path.
  const std::string other = (bench.Root / "data" / "copy.sebinf").string();
  bench.Prompter.files.push_back({true, morvelan::FileDialogResult{{other}, 1}});
  ui::FindMenuItem(&dlg, "SaveInfoAs1")->trigger();
  EXPECT_TRUE(std::filesystem::exists(other));

  // "New": Cancel keeps everything, OK clears the input.
  bench.Prompter.dialogAnswers = {morvelan::mrCancel};
  ui::FindMenuItem(&dlg, "New1")->trigger();
  EXPECT_EQ(bench.Prompter.Messages().back(), "Clear Input?");
  EXPECT_EQ(ProgramModel.PointCount(), 6);
  bench.Prompter.dialogAnswers = {morvelan::mrOk};
  ui::FindMenuItem(&dlg, "New1")->trigger();
  EXPECT_EQ(ProgramModel.PointCount(), 0);
  EXPECT_TRUE(dlg.EditID->text().isEmpty());

  // "Open Info - Measurement (green)": the program comes back, the sample
  // stays cleared; the status panel names the file.
  bench.Prompter.files.push_back({true, morvelan::FileDialogResult{{other}, 1}});
  ui::FindMenuItem(&dlg, "OpenInfoMeasurement")->trigger();
  EXPECT_EQ(ProgramModel.PointCount(), 6);
  EXPECT_TRUE(dlg.EditID->text().isEmpty());
  EXPECT_NE(dlg.StatusBar1->PanelText(0).find(": Info opened from " + other), std::string::npos);
  bench.Prompter.files.push_back({true, morvelan::FileDialogResult{{other}, 1}});
  ui::FindMenuItem(&dlg, "OpenInfoSample")->trigger();
  EXPECT_EQ(dlg.EditID->text().toStdString(), "S7");
  SetView(&bench.View);
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

// The data file chosen with "File Name:" (".sebinf" dropped, the caption
// names it), the size factor while a dimension is typed, the overwrite
// question of OK, the measured-point count, and the groups a diode
// calibration hides.
TEST(Program_Editor, FileNameSizeFactorOverwriteAndCalibration) {
  ui_test::App();
  CrandelBench bench;
  ApplyCellDefaults();
  InitProgramEditor();
  TZadejDlg dlg;
  dlg.ShowProgramInEditor();
  const std::string chosen = (bench.Root / "data" / "S12.sebinf").string();
  morvelan::FileDialogResult res;
  res.files = {chosen};
  bench.Prompter.files = {{true, res}};
  dlg.ButtonFileName->click();
  ASSERT_FALSE(bench.Prompter.calls.empty());
  EXPECT_EQ(bench.Prompter.calls.back().kind, "Save");
  EXPECT_EQ(bench.Prompter.calls.back().request.filter, "Crandel data (*.txt)|*.txt");
  EXPECT_EQ(bench.State().Methods.DataFile, (bench.Root / "data" / "S12.txt").string());
  EXPECT_EQ(dlg.Caption(), "Program Input - S12");
  EXPECT_EQ(dlg.ButtonFileName->text().toStdString(), bench.State().Methods.DataFile);

  dlg.EditContacts->setText("2");
  dlg.EditWidth->setText("1.5");
  dlg.EditThickness->setText("1");
  emit dlg.EditThickness->textEdited("1");
  EXPECT_EQ(dlg.LabelSizeFactor->text().toStdString(), "SizeFactor[m-1]: 1333.333");

  // OK over an existing data file and its info file asks first; Cancel keeps the editor.
  dlg.EditID->setText("S12");
  dlg.Memo1->setPlainText("300 290 5 0 T");
  dlg.SetClick();
  std::ofstream(bench.State().Methods.DataFile) << "x\n";
  std::ofstream(morvelan::ChangeFileExt(bench.State().Methods.DataFile, ".sebinf")) << "x\n";
  SetDataFileName(bench.State().Methods.DataFile, "txt");
  bench.Prompter.calls.clear();
  bench.Prompter.dialogAnswers = {morvelan::mrCancel};
  EXPECT_FALSE(dlg.OkClick());
  ASSERT_EQ(bench.Prompter.Messages().size(), 1u);
  EXPECT_EQ(bench.Prompter.Messages()[0],
            "Overwrite " + morvelan::ChangeFileExt(bench.State().Methods.DataFile, ".sebinf") + "?");
  bench.Prompter.dialogAnswers = {morvelan::mrOk};
  EXPECT_TRUE(dlg.OkClick());

  ProgramModel.PointsDone = 2;
  dlg.ShowProgramInEditor();
  EXPECT_EQ(dlg.LabelMeasured->text().toStdString(), "Measured Data=2");
  ProgramModel.PointsDone = 0;
  dlg.ShowProgramInEditor();
  EXPECT_TRUE(dlg.LabelMeasured->text().isEmpty());

  SetCalibrationMode(false);
  dlg.ShowProgramInEditor();
  EXPECT_TRUE(dlg.GroupMethods->isHidden() && dlg.GroupGradient->isHidden() && dlg.GroupDimensions->isHidden());
  SetCalibrationMode(true);
  dlg.ShowProgramInEditor();
  EXPECT_FALSE(dlg.GroupMethods->isHidden() || dlg.GroupGradient->isHidden() || dlg.GroupDimensions->isHidden());
}

}  // namespace
}  // namespace crandel
