// The list-of-files window and the small tool dialogs as windows: the
// correction dialog's spin edits and Apply, change intensity, the list
// window's grid selection and menus, and saving a list of files.
#include <gtest/gtest.h>
#include <algorithm>
#include <sstream>
#include <regex>

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "forms_fixture.h"
#include "suite/tarvello/forms/hlavs.h"
#include "suite/tarvello/forms/editxpdlg.h"
#include <QComboBox>
#include "suite/tarvello/forms/macrodlg.h"
#include "suite/tarvello/macrou.h"
#include "suite/tarvello/dispatch.h"
#include <QGroupBox>
#include <QTextCursor>
#include "suite/tarvello/forms/smalltools.h"
#include "suite/tarvello/forms/tarvellocommands.h"
#include "suite/tarvello/forms/tarvelloform.h"
#include "suite/ui/text_check.h"
#include "suite/ui/widgets.h"
#include "../../tests/tarvello_test_helpers.h"

namespace tarvello_forms_test {
namespace {

using namespace morvelan;
using namespace morvelan::tarvello;
namespace fs = std::filesystem;

// Runs the small tool windows against slots filled by StoreXrd or StoreRamp and checks what they
// write back to the shared Tarvello state, to the menus or to disk. Modal dialogs are prepared
// with AnswerNext before the call that shows them, while modeless ones are shown and clicked
// directly. Menu commands go through RunCommand with their menu path, and questions and file
// choices come from a ScriptedPrompter. Hlavs, Macro and WorkXrd are globals beside Tarvello, so a
// test that changes them can affect the next one unless they are reset.
class SmallToolsTest : public FormsFixture {
protected:
  void TearDown() override {
    // The list window's state is global and would otherwise reach the next test. It is cleared
    // before the base class takes down its own part.
    Hlavs.reset();
    FormsFixture::TearDown();
  }
};

// Ends the next modal run of a form with a result after `before` ran.
void AnswerNext(ui::TForm& form, int result, std::function<void()> before = {}) {
  // Assigning replaces any handler the form already had. The callback is captured by value because
  // it runs long after this function has returned; the form is held by reference and must outlive
  // the run.
  form.OnShow = [&form, result, before] {
    // The zero timer fires from the modal loop, once the form is up. Having the form as its
    // context, it is dropped if the form is destroyed first.
    QTimer::singleShot(0, &form, [&form, result, before] {
      // Runs while the dialog is still open, so it can check and change live widgets before the
      // result closes it.
      if (before) before();
      form.SetModalResult(result);
    });
  };
}

TEST_F(SmallToolsTest, CorrectionDialogShowsThousandthsAndApplies) {
  const int s = tarvello_test::StoreXrd("a", {20, 30}, {1, 2});
  Tarvello.Slots.XrdSlots[s].Zero = 0.05;
  forms::TDispZeroDlg& d = forms::DispZeroDlg();
  d.show();
  EXPECT_EQ(d.Caption(), "Displacement, Zero");
  // The spin edit counts in thousandths: a zero of 0.05 appears as 50, and its label turns that
  // back into 0.050.
  EXPECT_EQ(d.seZero->Value(), 50);
  EXPECT_EQ(d.lbZero->text().toStdString(), "0.050");
  d.seDisp->SetText("100");
  EXPECT_EQ(d.lbDisp->text().toStdString(), "0.100");
  // Typing changes only the label; the slot takes 100 / 1000 = 0.1 when Apply is clicked.
  d.btnApplDisp->click();
  EXPECT_DOUBLE_EQ(Tarvello.Slots.XrdSlots[s].Displacement, 0.1);
  d.seDisp->SetText("5000");  // outside -2000..2000: counts as 0
  EXPECT_EQ(d.lbDisp->text().toStdString(), "0.000");
  // Applying after an out-of-range entry writes 0, so the earlier 0.1 does not linger in the slot.
  d.btnApplDisp->click();
  EXPECT_DOUBLE_EQ(Tarvello.Slots.XrdSlots[s].Displacement, 0);
  EXPECT_NEAR(Tarvello.Slots.Series[s].X(0), 20, 1e-8);  // raw 20.05 less the zero
  EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
}

TEST_F(SmallToolsTest, ChangeIntensityDialogAppliesTheChosenMethod) {
  forms::TTarvelloForm* f = forms::CreateTarvelloForms({});
  ASSERT_NE(f, nullptr);
  const int s = tarvello_test::StoreXrd("a", {10, 11, 12, 13}, {2, 50, 60, 8});
  // The zoom from 9.5 to 13.5 takes in all four points, and the dialog works on the points inside
  // it.
  Tarvello.Zoom.BottomMin = 9.5;
  Tarvello.Zoom.BottomMax = 13.5;
  forms::TChangeIntDlg& d = forms::ChangeIntDlg();
  AnswerNext(d, mrOk, [&d] {
    // The proposed value agrees with the mean of the two end intensities, (2 + 8) / 2.
    EXPECT_EQ(d.Edit1->text().toStdString(), "5.00");
    d.MethodButtons[1]->setChecked(true);
  });
  d.Ukaz(s);
  EXPECT_EQ(d.Caption(), "Change Intensity in Zoom");
  // The chosen method draws a straight line between the end points: from 2 to 8 in three steps is
  // 2 per step, so 50 becomes 4 and 60 becomes 6. The ends keep their values.
  EXPECT_EQ(Tarvello.Slots.Series[s].YValues(), (std::vector<double>{2, 4, 6, 8}));
}

TEST_F(SmallToolsTest, ListWindowSelectionMenusAndCaptions) {
  forms::TTarvelloForm* f = forms::CreateTarvelloForms({});
  ASSERT_NE(f, nullptr);
  for (const char* n : {"d1", "d2", "d3"}) tarvello_test::StoreRamp(n);
  ScriptedPrompter p;
  PrompterScope scope(p);
  ASSERT_TRUE(forms::RunCommand(*f, "Tools / Show List of files"));
  forms::THlavsDlg& w = forms::HlavsDlg();
  EXPECT_TRUE(Hlavs.Shown);
  EXPECT_EQ(w.Caption(), "List of Files");
  // Every file format shown whole in the format box.
  for (int i = 0; i < w.FormatBox->count(); ++i) {
    // The text check looks at the window as it stands, so each entry has to be made current before
    // its width can be judged.
    w.FormatBox->setCurrentIndex(i);
    // Inside this loop f is a finding and hides the main form of the same name. Findings on other
    // widgets are passed over.
    for (const ui::TextFinding& f : ui::FindCutTexts(&w))
      if ((f.kind == "cut" || f.kind == "covered") && f.widget.find("FormatBox") != std::string::npos)
        ADD_FAILURE() << f.widget << " \"" << f.text << "\" needs " << f.need << ", has " << f.room;
  }
  // The item is still looked up by its first name, although its visible text has changed to
  // "Hide".
  EXPECT_EQ(ui::FindMenuItem(f->MainMenu1, "ToolsShowListoffiles")->text().toStdString(), "Hide List of files");
  // Row 0 is the heading, so three diffractograms make four rows. Cell takes the column first: (1,
  // 2) is column 1 of the second diffractogram.
  EXPECT_EQ(w.GridXrd->RowCount(), 4);
  EXPECT_EQ(w.GridXrd->Cell(1, 2), "d2");
  EXPECT_EQ(w.GridXrd->Cell(16, 0), "Meas.Time");
  EXPECT_EQ(w.ListXrd->count(), 3);

  // Rows 1..2 selected, "Close" asks and closes them.
  w.GridXrd->SetRow(1);
  QItemSelectionModel* sel = w.GridXrd->selectionModel();
  // The model's index takes the row first, the reverse of Cell. The Rows flag widens the one cell
  // to its whole row, and Select adds to the selection without clearing it.
  sel->select(w.GridXrd->model()->index(1, 2),
              QItemSelectionModel::Select | QItemSelectionModel::Rows);
  sel->select(w.GridXrd->model()->index(2, 2),
              QItemSelectionModel::Select | QItemSelectionModel::Rows);
  p.dialogAnswers = {mrOk};
  w.findChild<QAction*>("ItemClose")->trigger();
  ASSERT_EQ(p.calls.size(), 1u);
  EXPECT_EQ(p.calls[0].text, "Close selected Diffractograms?");
  EXPECT_EQ(tarvello_test::XrdNames(), (std::vector<std::string>{"d3"}));
  EXPECT_EQ(w.GridXrd->RowCount(), 2) << "refilled";
  // Closing by selection leaves the selection flags set for all slots from 1 to LastPntSlot,
  // including those just emptied.
  for (int s = 1; s <= LastPntSlot; ++s) EXPECT_TRUE(Tarvello.Slots.SlotSelected[static_cast<size_t>(s)]);

  // "Select Dif" / "Reset" shows page "Dif" with nothing selected.
  w.ListXrd->item(0)->setSelected(true);
  w.findChild<QAction*>("ItemSelectReset")->trigger();
  EXPECT_EQ(w.PageControl->currentIndex(), static_cast<int>(PageDif));
  EXPECT_FALSE(w.ListXrd->item(0)->isSelected());
  // The reference menu depends on the page: disabled on "Dif", enabled as soon as a reference page
  // is current.
  EXPECT_FALSE(w.MenuRef->isEnabled());
  w.PageControl->setCurrentIndex(PageRef1);
  EXPECT_TRUE(w.MenuRef->isEnabled());
  EXPECT_EQ(w.FormatBox->itemText(1).toStdString(), "QEV PDF file");

  // " LR" twice gives the former left edge and width back.
  const QRect before = w.geometry();
  w.LRBtn->click();
  w.LRBtn->click();
  EXPECT_EQ(w.geometry().x(), before.x());
  EXPECT_EQ(w.geometry().width(), before.width());

  w.close();
  // Closing the window has to reset both the shared flag and the menu text, or the next use of the
  // command would start from the wrong state.
  EXPECT_FALSE(Hlavs.Shown);
  EXPECT_EQ(ui::FindMenuItem(f->MainMenu1, "ToolsShowListoffiles")->text().toStdString(), "Show List of files");
}

TEST_F(SmallToolsTest, SaveListOfFilesWritesTheMemo) {
  forms::TTarvelloForm* f = forms::CreateTarvelloForms({});
  ASSERT_NE(f, nullptr);
  const fs::path dir = tarvello_test::TestFolder("savsev");
  // The name holds a blank, and the line expected in the list has the whole path in quotes.
  tarvello_test::StoreXrd("a", {10, 11}, {1, 2}, 0, (dir / "a b.xy").string());
  ScriptedPrompter p;
  PrompterScope scope(p);
  FileDialogResult res;
  res.files = {(dir / "list.sev").string()};
  // Only one file answer is queued. The first command uses it up, so the second one gets no file
  // and FileName ends empty.
  p.files.push_back({true, res});
  forms::TSavSevDlg& d = forms::SavSevDlg();
  AnswerNext(d, mrOk, [&d] {
    // The click has to happen inside the modal run, because the path form is read when the dialog
    // is accepted.
    d.PathButtons[2]->click();  // "Absolute"
  });
  ASSERT_TRUE(forms::RunCommand(*f, "File / Save List of Files (sev)"));
  std::ifstream in(dir / "list.sev");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "\"" + (dir / "a b.xy").string() + "\"");
  // No file chosen: nothing shown, nothing written.
  ASSERT_TRUE(forms::RunCommand(*f, "File / Save List of Files (sev)"));
  EXPECT_EQ(d.FileName, "");
}

}  // namespace
}  // namespace tarvello_forms_test

namespace tarvello_forms_test {
namespace {

TEST_F(SmallToolsTest, MacroDialogRunsAndStepsWithControlsDisabled) {
  forms::TTarvelloForm* f = forms::CreateTarvelloForms({});
  ASSERT_NE(f, nullptr);
  tarvello_test::StoreXrd("s1", {10, 11}, {1, 2});
  ScriptedPrompter p;
  PrompterScope scope(p);
  forms::TMacroDlg& d = forms::MacroDlg();
  EXPECT_EQ(d.Caption(), "Tarvello Macro");
  d.MergeBtn->click();
  EXPECT_EQ(d.Memo1->toPlainText().toStdString(), MacroTemplateMerge);
  // The unknown word stands between two good commands: it causes one message and no log line, and
  // the run still goes on to the third line.
  d.Memo1->setPlainText("times 1 2\nabc\nsetfocus 1");
  bool disabledDuringRun = true;
  // The flag starts true and is and-ed at each call, so a single moment with the buttons enabled
  // is enough to fail the test. The hook refers to locals here and must not outlive them.
  Macro.ProcessMessages = [&] { disabledDuringRun = disabledDuringRun && !d.RunBtn->isEnabled() && !d.GroupCommands->isEnabled(); };
  d.RunClick();
  EXPECT_TRUE(disabledDuringRun);
  EXPECT_TRUE(d.RunBtn->isEnabled());
  EXPECT_EQ(d.MemoLog->toPlainText().toStdString(), "[1]s1 x 2\n[1]s1 set focus");
  EXPECT_EQ(p.Messages(), (std::vector<std::string>{"Unknown command \"abc\""}));
  QTextCursor c = d.Memo1->textCursor();
  c.movePosition(QTextCursor::Start);
  // textCursor returns a copy, so moving it does nothing until it is set back. The step then
  // starts at the first line.
  d.Memo1->setTextCursor(c);
  d.StepClick();
  // The run has doubled {1, 2} to {2, 4}; the step runs "times 1 2" once more and gives {4, 8}.
  EXPECT_EQ(Tarvello.Slots.Series[1].YValues(), (std::vector<double>{4, 8}));
  Macro.reset();
}

}  // namespace
}  // namespace tarvello_forms_test

namespace tarvello_forms_test {
namespace {

// Every entry of the operation table is filled once the windows exist.
TEST_F(SmallToolsTest, NoEmptyOperationEntry) {
  forms::TTarvelloForm* f = forms::CreateTarvelloForms({});
  ASSERT_NE(f, nullptr);
  const TarvelloOps& o = Tarvello.Ops;
  std::vector<std::string> empty, checked;
// Each use records the name as text and tests the member itself, so a failure lists the empty
// entries by name.
#define ENTRY(n)            \
  checked.push_back(#n);    \
  if (!o.n) empty.push_back(#n);
      // A new std::function member of TarvelloOps needs its own ENTRY here, or the comparison with
      // the header below fails.
      ENTRY(PomZpravaM) ENTRY(HlavXrdLabel) ENTRY(HlavPntLabel) ENTRY(XrdLegendText) ENTRY(PntLegendText) ENTRY(PntStatusPanel)
      ENTRY(SetXUnit) ENTRY(ConvertIntensityScale) ENTRY(SetPntBase) ENTRY(NormPntToXrd) ENTRY(LabelPnt) ENTRY(RelabelPnt)
      ENTRY(GetLineStyle) ENTRY(SetLineStyle) ENTRY(GetMarkStyle) ENTRY(SetMarkStyle) ENTRY(SetPntDrawKind) ENTRY(SetSeriesWidth)
      ENTRY(UpdateZoomStatus) ENTRY(ResetKeyboardPeak) ENTRY(ResetKeyboardNavigation) ENTRY(RefreshListWindow) ENTRY(ZoomToAllXrd) ENTRY(OpenXrdLab)
      ENTRY(OpenXrd) ENTRY(OpenPnt) ENTRY(OpenSev) ENTRY(ReadSeaFile) ENTRY(OpenSeaList) ENTRY(ReadRanFile)
      ENTRY(OpenPdfCard) ENTRY(OpenPdfCatalogue) ENTRY(ReadLssFile) ENTRY(LoadMacroFile) ENTRY(SetLegendMode) ENTRY(ReadSettings)
      ENTRY(OpenDefaultCatalogue) ENTRY(ApplyIntensityScale) ENTRY(LoadCardAliases) ENTRY(OpenXrdDialog) ENTRY(ZoomAllAndPush) ENTRY(RefreshReferenceLabels)
      ENTRY(InicObsCalc) ENTRY(SlotColor) ENTRY(ToolButtonDown) ENTRY(ApplyChartSettings) ENTRY(SetKeepIntensityMin) ENTRY(PlaceLegend)
      ENTRY(RedrawNameMarks) ENTRY(ToolMenuCaption) ENTRY(ShowPaletteCharts) ENTRY(OptionDlgPrecti) ENTRY(ClosePdfCatalogue) ENTRY(IsPdfReady)
      ENTRY(ReadSearchList) ENTRY(RefillSearchWindow) ENTRY(ReadSevFile) ENTRY(QuitHelp) ENTRY(ZoomChanged) ENTRY(LeftAxisPixel)
      ENTRY(SnapMouseLineToMax) ENTRY(SnapMouseLineToCursor) ENTRY(ZoomChangeIntensity) ENTRY(NormAllPnt) ENTRY(ProgressStart) ENTRY(ProgressStep)
      ENTRY(ProgressEnd) ENTRY(RangesChanged) ENTRY(BackgroundAndSubtract) ENTRY(AskNumber) ENTRY(PhaseSummary) ENTRY(ChartTitleChanged)
      ENTRY(CopyToClipboard)
#undef ENTRY
  EXPECT_EQ(empty, std::vector<std::string>{});
  // Every entry the table declares is among those checked: the names of
  // its std::function members, read from the header.
  std::ifstream header(std::string(MORVELAN_SOURCE_DIR) + "/suite/tarvello/tarvello_state.h");
  std::stringstream text;
  text << header.rdbuf();
  const std::string all = text.str();
  // The struct is taken to end at the first closing brace at the start of a line; indented braces
  // inside it do not count.
  const size_t from = all.find("struct TarvelloOps {"), to = all.find("\n};", from);
  // This must stop the test before substr, which throws when given npos as its start.
  ASSERT_NE(from, std::string::npos);
  std::vector<std::string> declared;
  // A member such as std::function<void(int)> Name; yields Name. The match cannot run past a
  // semicolon, so one declaration never swallows the next.
  const std::regex member(R"(std::function<[^;]*>\s+(\w+)\s*;)");
  const std::string body = all.substr(from, to - from);
  for (std::sregex_iterator it(body.begin(), body.end(), member), end; it != end; ++it) declared.push_back((*it)[1]);
  // A low count points to a header that was not read or no longer fits the pattern, rather than to
  // one forgotten name.
  EXPECT_GT(declared.size(), 60u);
  // The two lists are in different orders, so both are sorted. They stay vectors, so a name
  // entered twice is noticed too.
  std::sort(declared.begin(), declared.end());
  std::sort(checked.begin(), checked.end());
  EXPECT_EQ(declared, checked);
}

}  // namespace
}  // namespace tarvello_forms_test

namespace tarvello_forms_test {
namespace {

// The main window started with a diffractogram and a macro file holds the
// macro in the dialog without running it; "Run" then runs it.
TEST_F(SmallToolsTest, MacroFileFromTheCommandLineEndToEnd) {
  const fs::path dir = tarvello_test::TestFolder("macro_e2e");
  const int s = tarvello_test::StoreXrd("data", {10, 10.02, 10.04}, {5, 6, 7});
  ASSERT_TRUE(SaveXrd(s, 1, (dir / "data.uxd").string()));
  // Empties the slots after saving, so that the values checked later can only have come from the
  // file.
  Tarvello.reset();
  std::ofstream(dir / "job.tarvellomac") << "  times 1 2  ; double it\n\nsetfocus 1\n";
  ScriptedPrompter p;
  PrompterScope scope(p);
  forms::TTarvelloForm* f =
      forms::CreateTarvelloForms({(dir / "data.uxd").string(), (dir / "job.tarvellomac").string()});
  ASSERT_NE(f, nullptr);
  // The window is not shown in this test, so its start-up steps are called by hand, in this order.
  f->FormCreate();
  f->Inic();
  ASSERT_EQ(Tarvello.Slots.XrdCount, 1);
  forms::TMacroDlg& d = forms::MacroDlg();
  // Loading trims the leading blanks and drops the empty line but keeps the note after the
  // semicolon, which the run then ignores.
  EXPECT_EQ(d.Memo1->toPlainText().toStdString(), "times 1 2  ; double it\nsetfocus 1");
  EXPECT_EQ(Tarvello.Slots.Series[1].YValues(), (std::vector<double>{5, 6, 7})) << "loaded, not run";
  d.RunBtn->click();
  EXPECT_EQ(Tarvello.Slots.Series[1].YValues(), (std::vector<double>{10, 12, 14}));
  EXPECT_EQ(d.MemoLog->toPlainText().toStdString(), "[1]data x 2\n[1]data set focus");
  Macro.reset();
}

}  // namespace
}  // namespace tarvello_forms_test

namespace tarvello_forms_test {
namespace {

TEST_F(SmallToolsTest, HeaderEditorChoosesAnAnodeFromTheList) {
  forms::TTarvelloForm* f = forms::CreateTarvelloForms({});
  ASSERT_NE(f, nullptr);
  const int s = tarvello_test::StoreXrd("a", {10, 11}, {1, 2});
  Tarvello.Slots.XrdSlots[s].Ratio = 0.5;
  WorkXrd.H.Anode = "cu";
  forms::TEditXPDlg& d = forms::EditXPDlg();
  AnswerNext(d, mrOk, [&d] {
    // Although WorkXrd holds "cu", the dialog opens on entry 0, and Edit4 stays hidden until an
    // anode is chosen.
    EXPECT_EQ(d.ComboBox1->currentIndex(), 0);
    EXPECT_EQ(d.ComboBox1->currentText().toStdString(), "Xx");
    EXPECT_FALSE(d.Edit4->isVisible());
    d.ComboBox1->setCurrentIndex(3);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand to run the dialog's handler.
    emit d.ComboBox1->activated(3);
    EXPECT_TRUE(d.Edit4->isVisible());
  });
  d.Zobraz(s);
  EXPECT_EQ(d.Caption(), "Edit");
  const txdat& h = Tarvello.Slots.XrdSlots[s];
  // Entry 3 brings both the name Co and its wavelength into the slot when the dialog ends with OK.
  // The ratio of 0.5 set beforehand must come through unchanged.
  EXPECT_DOUBLE_EQ(h.Alpha1, 1.78892);
  EXPECT_EQ(h.Anode, "Co");
  EXPECT_DOUBLE_EQ(h.Ratio, 0.5);
}

}  // namespace
}  // namespace tarvello_forms_test
