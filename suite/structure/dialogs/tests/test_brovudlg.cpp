// The refinement-input dialog, headless: the parameter file's sections and
// their inheritance chains, the engine symbol offered for a cubic group, the
// switches and the control file written through the save chooser.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstdio>
#include <memory>
#include <tuple>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "suite/common/file_io.h"
#include "suite/common/ini_file.h"
#include "suite/structure/dialogs/brovudlg.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/pcr_reader.h"
#include "suite/common/morv_ini.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/dialogs/tests/dialog_test_support.h"
#include "suite/structure/tests/structure_test_support.h"
#include "suite/ui/tests/ui_test_app.h"
#include "suite/ui/text_check.h"

using namespace morvelan;

namespace {

class BrovUDlgTest : public test::DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    Write("PcrPar.ini",
          "[A]\nDefault=B\nJob=0\n[B]\nIns=10\n[C]\nDefault=C\nJob=1\n");
    PcrState.PcrParFile = Path("PcrPar.ini");
  }
  tvzd& Copper() {
    tvzd& v = vzdp[0];
    ClearVzd(v);
    v.Title = "Cu metal";
    v.SpaceGroup = "Fm-3m";
    v.CellLen = {3.615, 3.615, 3.615};
    v.CellAng = {90, 90, 90};
    test::AddAtom(v, "Cu1", {0, 0, 0});
    EXPECT_TRUE(GenerateNeighbours(v, vzdgen()));
    return v;
  }
  std::vector<std::string> MemoLines(ui::TBrovUDlg& dlg) {
    std::vector<std::string> lines;
    for (const QString& l : dlg.Memo1->toPlainText().split('\n')) lines.push_back(l.toStdString());
    return lines;
  }
  // Presses a button once the modal run has started; a second timer ends a
  // run the first did not end.
  void PressWhileModal(ui::TBrovUDlg& dlg, QPushButton* button) {
    QTimer::singleShot(50, &dlg, [button] { button->click(); });
    QTimer::singleShot(5000, &dlg, [&dlg] {
      if (dlg.IsModalRunning()) dlg.CancelBtn->click();
    });
  }
};

// Each data format is shown whole in its box, whichever is chosen.
TEST_F(BrovUDlgTest, TheDataFormatBoxShowsEveryFormatWhole) {
  ui::TBrovUDlg dlg;
  dlg.show();
  QApplication::processEvents();
  ASSERT_EQ(dlg.ComboBox1->count(), 2);
  for (int i = 0; i < dlg.ComboBox1->count(); ++i) {
    dlg.ComboBox1->setCurrentIndex(i);
    for (const ui::TextFinding& f : ui::FindCutTexts(&dlg))
      if (f.kind == "cut") ADD_FAILURE() << f.widget << " \"" << f.text << "\" needs " << f.need << ", has " << f.room;
  }
}

TEST_F(BrovUDlgTest, SectionsAndInheritanceChains) {
  ui::TBrovUDlg dlg;
  ASSERT_EQ(dlg.ListBox1->count(), 3);
  EXPECT_EQ(dlg.ListBox1->item(0)->text().toStdString(), "A");
  EXPECT_EQ(dlg.ListBox1->item(2)->text().toStdString(), "C");
  EXPECT_EQ(dlg.ComboBox1->currentText().toStdString(), "9 Socabim-Bruker (UXD)");
  EXPECT_EQ(dlg.ComboBox1->itemText(0).toStdString(), "1 Old D1A (DAT)");
  // The first section is selected: A, then B which it inherits from.
  EXPECT_EQ(MemoLines(dlg), (std::vector<std::string>{"+++++ [A] +++++", "Default=B", "Job=0", "+++++ [B] +++++",
                                                       "Ins=10"}));
  // A section that inherits from itself stops at nine blocks.
  dlg.ListBox1->setCurrentRow(2);
  dlg.ShowPcrParSection(PcrState.PcrParFile);
  std::vector<std::string> lines = MemoLines(dlg);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "+++++ [C] +++++"), 9);
}

// Without a parameter file (or with one of no sections) the panes say so and
// show the built-in values as the keys of a section: a section of exactly
// these lines gives the header and job values the control file gets.
TEST_F(BrovUDlgTest, WithoutPresetsTheBuiltInValuesAreShown) {
  for (const std::string& text : {std::string(), std::string("; no sections\n")}) {
    const std::string file = Path("Presets.ini");
    std::remove(file.c_str());
    if (!text.empty()) Write("Presets.ini", text);
    PcrState.PcrParFile = file;
    ui::TBrovUDlg dlg;
    EXPECT_EQ(dlg.ListBox1->count(), 0);
    std::vector<std::string> lines = MemoLines(dlg);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], (text.empty() ? "No parameter file " : "No sections in ") + file);
    EXPECT_EQ(lines[1], "The control file gets the built-in values:");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Lambda2=1.54433"), lines.end());
    std::string section = "[Shown]\n";
    for (size_t i = 2; i < lines.size(); ++i) section += lines[i] + "\n";
    Write("Shown.ini", section);
    auto builtIn = std::make_unique<tpcrhead>(), read = std::make_unique<tpcrhead>();
    auto builtInJob = std::make_unique<TPcrJob>(), readJob = std::make_unique<TPcrJob>();
    LoadPcrPar(file, *builtIn, *builtInJob, "");
    // Every shown value moved off, so that only the section's lines bring it back.
    read->Lambda1 = read->Lambda2 = read->Ratio = read->Bkpos = read->Wdt = read->Cthm = read->AsyLim = -7;
    read->Rpolarz = read->PSD = read->Sent0 = readJob->U = readJob->V = readJob->W = -7;
    readJob->Asy1 = readJob->Asy2 = readJob->Asy3 = readJob->Asy4 = -7;
    read->Job = read->Npr = read->Nba = read->Nor = read->Ilo = read->Ias = read->Res = -7;
    read->ResolutionFile = "none";
    TIniFile ini(Path("Shown.ini"));
    int depth = 0;
    ReadPcrParSection(ini, "Shown", *read, *readJob, depth);
    for (const auto& [name, a, b] : std::vector<std::tuple<std::string, double, double>>{
             {"Lambda1", builtIn->Lambda1, read->Lambda1}, {"Lambda2", builtIn->Lambda2, read->Lambda2},
             {"Ratio", builtIn->Ratio, read->Ratio},       {"Bkpos", builtIn->Bkpos, read->Bkpos},
             {"Wdt", builtIn->Wdt, read->Wdt},             {"Cthm", builtIn->Cthm, read->Cthm},
             {"AsyLim", builtIn->AsyLim, read->AsyLim},    {"Rpolarz", builtIn->Rpolarz, read->Rpolarz},
             {"PSD", builtIn->PSD, read->PSD},             {"Sent0", builtIn->Sent0, read->Sent0},
             {"U", builtInJob->U, readJob->U},             {"V", builtInJob->V, readJob->V},
             {"W", builtInJob->W, readJob->W},             {"Asy1", builtInJob->Asy1, readJob->Asy1},
             {"Asy2", builtInJob->Asy2, readJob->Asy2},    {"Asy3", builtInJob->Asy3, readJob->Asy3},
             {"Asy4", builtInJob->Asy4, readJob->Asy4},    {"Job", builtIn->Job, read->Job},
             {"Npr", builtIn->Npr, read->Npr},             {"Nba", builtIn->Nba, read->Nba},
             {"Nor", builtIn->Nor, read->Nor},             {"Ilo", builtIn->Ilo, read->Ilo},
             {"Ias", builtIn->Ias, read->Ias},             {"Res", builtIn->Res, read->Res}})
      EXPECT_EQ(a, b) << name;
    EXPECT_EQ(read->ResolutionFile, builtIn->ResolutionFile);
  }
}

TEST_F(BrovUDlgTest, CubicSymbolPatternJobAndCancel) {
  tvzd& v = Copper();
  ASSERT_EQ(v.CrystalSystem, 'C');
  // The engine's symbol as a listing in the newer notation gives it.
  v.GroupName = "F m -3 m";
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  ui::TBrovUDlg dlg;
  PcrState.ParametersCode = false;

  // Cancelled chooser: nothing written, false.
  prompter.files.push_back({false, {}});
  PressWhileModal(dlg, dlg.BtnSave);
  EXPECT_FALSE(dlg.Proved(v, Path("cu.pcr")));
  EXPECT_FALSE(FileExists(Path("cu.pcr")));
  EXPECT_EQ(dlg.Editsg->text().toStdString(), "F m 3 m");
  EXPECT_EQ(dlg.Caption(), "Cu metal");
  EXPECT_FALSE(dlg.cbCodes->isChecked());  // the program's flag at the first showing
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].request.fileName, Path("cu.pcr"));
  EXPECT_EQ(prompter.calls[0].request.filter, "pcr file (*.pcr)|*.pcr");

  // Pattern calculation checked: the section's job plus 2, and the flag stays.
  FileDialogResult chosen;
  chosen.files = {Path("out.pcr")};
  prompter.files.push_back({true, chosen});
  dlg.cbPattern->setChecked(true);
  dlg.cbCodes->setChecked(true);
  PressWhileModal(dlg, dlg.BtnSave);
  EXPECT_TRUE(dlg.Proved(v, Path("cu.pcr")));
  EXPECT_TRUE(dlg.cbPattern->isChecked());  // later showings keep the switches
  EXPECT_TRUE(PcrState.PatternCalculation);
  EXPECT_TRUE(PcrState.ParametersCode);
  tvzd& back = vzdp[1];
  tpcrhead header;
  TPcrJob job;
  int phase = 1;
  ASSERT_LT(ReadPcrPhase(1, Path("out.pcr"), phase, back, job, header), 2) << MessageCollector.text;
  EXPECT_EQ(header.Job, 2);
  EXPECT_EQ(PcrState.PcrHeader.Ins, 9);  // the chosen data format
  // The reader leaves Ins alone; the file itself carries it, the eleventh
  // output switch.
  std::ifstream in(Path("out.pcr"));
  std::string line;
  while (std::getline(in, line) && line.rfind("!Ipr", 0) != 0) {
  }
  ASSERT_TRUE(std::getline(in, line));
  std::istringstream switches(line);
  std::vector<int> s(17);
  for (int& x : s) switches >> x;
  EXPECT_EQ(s[10], 9) << line;
  // The phase reads back as the structure it was made from.
  EXPECT_EQ(back.SpaceGroup.str(), v.SpaceGroup.str());
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(back.CellLen[k], v.CellLen[k], 1e-4) << k;
    EXPECT_NEAR(back.CellAng[k], v.CellAng[k], 1e-3) << k;
  }
  ASSERT_EQ(back.AtomCount, v.AtomCount);
  for (int i = 1; i <= v.AtomCount; ++i) {
    EXPECT_EQ(CompactSpaces(back.Label[i].str()), CompactSpaces(v.Label[i].str())) << i;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back.Xyz[i][k], v.Xyz[i][k], 1e-5) << i << " " << k;
  }
}

// A control file chosen in a folder that is gone: the dialog says it was not
// saved, the message names the file, and nothing is left behind; a file of
// that name already there stays as it was.
TEST_F(BrovUDlgTest, AFailedSaveNamesTheFileAndLeavesNothing) {
  tvzd& v = Copper();
  v.GroupName = "F m -3 m";
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  ui::TBrovUDlg dlg;
  Write("kept.pcr", "the file before\n");
  const std::string kept = Path("kept.pcr");
  const std::filesystem::path taken = Path("taken.pcr");
  std::filesystem::create_directories(taken);
  auto names = [this] {
    std::vector<std::string> r;
    for (const auto& e : std::filesystem::directory_iterator(Path(""))) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
  };
  const std::vector<std::string> before = names();
  for (const std::string& target : {Path("gone/out.pcr"), taken.string()}) {
    ClearMessages();
    FileDialogResult chosen;
    chosen.files = {target};
    prompter.files.push_back({true, chosen});
    PressWhileModal(dlg, dlg.BtnSave);
    EXPECT_FALSE(dlg.Proved(v, kept)) << target;
    EXPECT_NE(MessageCollector.text.find(target), std::string::npos) << MessageCollector.text;
    EXPECT_FALSE(std::filesystem::exists(Path("gone")));
    EXPECT_TRUE(std::filesystem::is_directory(taken));
  }
  EXPECT_EQ(morvelan::test::ReadLines(kept), std::vector<std::string>{"the file before"});
  EXPECT_EQ(names(), before) << "nothing beside them";
  ClearMessages();
}

}  // namespace
