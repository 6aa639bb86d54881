// The builder dialog headless: the " PDF " group and the index spins from
// the open catalogue, "Save" with and without a file dialog, a build from
// card files chosen in the scripted prompter.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "suite/common/messages.h"
#include "suite/common/pdf_writer.h"
#include "suite/common/tests/card_catalogue_builder.h"
#include "suite/tools/cardbuilder/sav_pdf_dlg.h"
#include "suite/tools/tests/save_check.h"
#include "suite/ui/tests/qt_leak_suppressions.h"
#include "suite/ui/tests/ui_test_app.h"

namespace {

using namespace morvelan;
namespace fs = std::filesystem;

class SavPdfDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_test::App();
    ClearMessages();
    PdfWriterSwitches.reset();
    dir = fs::temp_directory_path() / ("sav_pdf_dlg_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    ClearMessages();
    PdfWriterSwitches.reset();
  }
  fs::path dir;
};

TEST_F(SavPdfDlgTest, WithoutOpenCatalogue) {
  TSavPdfDlg dlg;
  EXPECT_EQ(dlg.Caption(), "Create PDF1 - Diffrac AT");
  EXPECT_EQ(dlg.ComboBoxQuality->count(), 6);
  EXPECT_EQ(dlg.ComboBoxQuality->currentText().toStdString(), "Questionable");
  EXPECT_TRUE(dlg.rgSubFileItems[1]->isChecked());
  EXPECT_FALSE(dlg.SpinEdit1->isEnabled());
  dlg.Proved();
  EXPECT_FALSE(dlg.GroupBoxPDF->isEnabled());
  EXPECT_TRUE(dlg.rgSubFileItems[2]->isChecked());
  EXPECT_EQ(dlg.GroupBoxPnd->title().toStdString(), " PND Files (0) ");
  // "PND only" without card files: "Save" shows no file dialog.
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  dlg.OKBtn->click();
  EXPECT_TRUE(prompter.calls.empty());
  dlg.close();
}

TEST_F(SavPdfDlgTest, OpenCatalogueAndBuildFromCardFiles) {
  tPDFfile open;
  AssignPdf(cardbuilder::Build((dir / "open").string(), 3, {{10}, {20}, {30}, {40}}), open);
  ASSERT_TRUE(open.Ready);
  TSavPdfDlg dlg;
  dlg.Builder.OpenCatalogue = &open;
  dlg.Proved();
  EXPECT_TRUE(dlg.GroupBoxPDF->isEnabled());
  EXPECT_EQ(dlg.SpinEdit1->MaxValue(), 4);
  EXPECT_EQ(dlg.SpinEdit1->Value(), 1);
  EXPECT_EQ(dlg.SpinEdit2->MaxValue(), 4);
  EXPECT_EQ(dlg.SpinEdit2->Value(), 4);
  EXPECT_FALSE(dlg.SpinEdit1->isEnabled());
  dlg.CheckBox1->setChecked(true);
  EXPECT_TRUE(dlg.SpinEdit1->isEnabled() && dlg.SpinEdit2->isEnabled());

  std::ofstream(dir / "a.pnd") << "_PATTERN=00-0005\n_FORMULA=NaCl\n_QUALITY=0\n_DATA\n2.8 100\n";
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  prompter.files.push_back({true, FileDialogResult{{(dir / "a.pnd").string()}, 1}});
  dlg.btnPndFiles->click();
  EXPECT_EQ(dlg.GroupBoxPnd->title().toStdString(), " PND Files (1) ");
  EXPECT_EQ(dlg.StringGridPnd->Cell(1, 1), "00-0005");
  prompter.files.push_back({true, FileDialogResult{{(dir / "new.cat").string()}, 1}});
  dlg.rgSubFileItems[0]->setChecked(true);
  dlg.OKBtn->click();
  ASSERT_EQ(prompter.calls.size(), 2u);
  EXPECT_EQ(prompter.calls[1].kind, "Save");
  EXPECT_TRUE(dlg.OKBtn->isEnabled());
  ASSERT_GE(dlg.Memo1->Lines.Count(), 7);
  EXPECT_EQ(dlg.Memo1->Lines[0], std::string(41, '='));
  EXPECT_EQ(dlg.Memo1->Lines[6], "Cards saved: 4");
  EXPECT_EQ(dlg.Memo1->Lines[7], "PND saved: 1");
  tPDFfile back;
  AssignPdf((dir / "new.cat").string(), back);
  EXPECT_EQ(back.Count, 5);
  tpatt card;
  EXPECT_TRUE(ReadPatt(5, 0, card, back));
  ClosePdf(back);
  ClosePdf(open);
  dlg.close();
  EXPECT_EQ(dlg.Builder.PndCount, 0);  // closing clears the list
}

}  // namespace

namespace {

// A catalogue that cannot be written whole (the disk full part-way) is told
// in a message and leaves no index and no temporary beside the card files;
// the same build with room writes a catalogue that opens with its cards.
TEST_F(SavPdfDlgTest, ACatalogueThatCannotBeWrittenIsToldAndLeavesNoIndex) {
  tPDFfile open;
  AssignPdf(cardbuilder::Build((dir / "open").string(), 3, {{10}, {20}, {30}, {40}}), open);
  ASSERT_TRUE(open.Ready);
  const fs::path out = dir / "out";
  fs::create_directories(out);
  TSavPdfDlg dlg;
  dlg.Builder.OpenCatalogue = &open;
  dlg.Proved();
  dlg.rgSubFileItems[0]->setChecked(true);
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  prompter.files.push_back({true, FileDialogResult{{(out / "full.cat").string()}, 1}});
  save_check::WithFilesCutAt(64, [&] { dlg.OKBtn->click(); });
  ASSERT_FALSE(prompter.Messages().empty()) << "nothing said";
  EXPECT_NE(prompter.Messages().back().find("Error writing the card catalogue " + (out / "full.cat").string()),
            std::string::npos)
      << prompter.Messages().back();
  // No index (the catalogue is not there to open) and no temporary. (The
  // card data file is put in place before the names file is, so a disk that
  // fills between them leaves full.dat: the writer's, told in the notes.)
  for (const std::string& n : save_check::NamesIn(out)) {
    EXPECT_NE(n, "full.cat");
    EXPECT_EQ(n.find(".tmp"), std::string::npos) << n << " left";
  }

  prompter.files.push_back({true, FileDialogResult{{(out / "room.cat").string()}, 1}});
  dlg.OKBtn->click();
  tPDFfile back;
  AssignPdf((out / "room.cat").string(), back);
  ASSERT_TRUE(back.Ready);
  EXPECT_EQ(back.Count, 4);
  ClosePdf(back);
  ClosePdf(open);
  dlg.close();
}

}  // namespace
