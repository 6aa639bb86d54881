// Drossel's window headless: the Add rules and saving two structures.
#include <gtest/gtest.h>

#include <set>

#include <QListWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "suite/batch/drossel/drossel_form.h"
#include "suite/common/ini_file.h"
#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/system_helpers.h"
#include "suite/structure/pcr_reader.h"
#include "suite/structure/vzd_record.h"
#include "suite/ui/tests/qt_leak_suppressions.h"
#include "suite/ui/tests/ui_test_app.h"

namespace drossel {
namespace {

using namespace morvelan;
namespace fs = std::filesystem;

class Drossel : public ::testing::Test {
protected:
  void SetUp() override {
    ui_test::App();
    ResetVzdp();
    ClearMessages();
    dir = ::testing::TempDir() + "/drossel_form_" + std::to_string(::getpid());
    fs::remove_all(dir);
    fs::create_directories(dir + "/root/selvane");
    fs::create_directories(dir + "/files");
    fs::create_directory_symlink(std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/data/spg", dir + "/root/spg");
    std::ofstream(dir + "/root/selvane/PcrPar.ini") << "[Cu]\nLambda1=1.54056\n[Neutrons]\nJob=1\n";
    ::setenv("MORVELAN", (dir + "/root").c_str(), 1);
    MorvIni.reset();
    ResetSuiteRoot();
    previous = fs::current_path();
    fs::current_path(dir + "/files");
    prompter = std::make_unique<ScriptedPrompter>();
    scope = std::make_unique<PrompterScope>(*prompter);
  }
  void TearDown() override {
    form.reset();
    scope.reset();
    fs::current_path(previous);
    fs::remove_all(dir);
    ::unsetenv("MORVELAN");
    MorvIni.reset();
    ResetSuiteRoot();
    ResetVzdp();
    ClearMessages();
    PcrState.ParametersCode = true;
    PcrState.PatternCalculation = false;
  }
  void Cif(const std::string& name, double a, const std::string& group, const std::string& atoms) {
    std::ofstream(dir + "/files/" + name)
        << "data_x\n_cell_length_a " << a << "\n_cell_length_b " << a << "\n_cell_length_c " << a
        << "\n_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M '"
        << group
        << "'\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
           "_atom_site_fract_z\n"
        << atoms;
  }
  void Create() {
    form = std::make_unique<TForm1>();
    form->DoCreate();
  }
  // Puts the cursor of the file list on a file.
  void Pick(const std::string& name) {
    const auto items = form->FileListBox1->findItems(QString::fromStdString(name), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << name;
    form->FileListBox1->setCurrentItem(items.front());
  }
  std::string dir;
  fs::path previous;
  std::unique_ptr<ScriptedPrompter> prompter;
  std::unique_ptr<PrompterScope> scope;
  std::unique_ptr<TForm1> form;
};

TEST_F(Drossel, AddIsDisabledAtEightItemsAndForListedFiles) {
  for (int i = 1; i <= 9; ++i) Cif("p" + std::to_string(i) + ".cif", 5.6402, "F m -3 m", "Na1 Na1+ 0 0 0\n");
  std::ofstream(dir + "/files/notes.txt") << "x\n";
  Create();
  EXPECT_FALSE(form->StartFailed);
  EXPECT_EQ(form->ListBox2->count(), 2);
  EXPECT_EQ(form->FileListBox1->count(), 9);  // the mask hides notes.txt
  EXPECT_FALSE(form->btnSave->isEnabled());
  Pick("p1.cif");
  EXPECT_TRUE(form->btnAdd->isEnabled());
  form->btnAdd->click();
  EXPECT_FALSE(form->btnAdd->isEnabled());  // already listed
  form->btnAdd->click();
  EXPECT_EQ(form->ListBox1->count(), 1);
  for (int i = 2; i <= 8; ++i) {
    Pick("p" + std::to_string(i) + ".cif");
    form->btnAddClick();
  }
  EXPECT_EQ(form->ListBox1->count(), 8);
  Pick("p9.cif");
  EXPECT_FALSE(form->btnAdd->isEnabled());
  form->ListBox1->setCurrentRow(0);
  form->btnRemove->click();
  EXPECT_EQ(form->ListBox1->count(), 7);
  Pick("p9.cif");
  EXPECT_TRUE(form->btnAdd->isEnabled());
}

// A file that cannot go into the control file is named with its reason
// when it is added, and is not listed (it was accepted and failed only at
// Save).
TEST_F(Drossel, AddNamesAFileThatCannotBeRead) {
  std::ofstream(dir + "/files/broken.cif") << "data_broken\n";
  std::ofstream(dir + "/files/empty.vze") << "x\n";
  Create();
  for (const char* name : {"broken.cif", "empty.vze"}) {
    SCOPED_TRACE(name);
    prompter->calls.clear();
    Pick(name);
    ASSERT_TRUE(form->btnAdd->isEnabled());
    form->btnAddClick();
    EXPECT_EQ(form->ListBox1->count(), 0);
    ASSERT_FALSE(prompter->calls.empty());
    EXPECT_NE(prompter->calls.back().text.find("/files/" + std::string(name) + ": "), std::string::npos)
        << prompter->calls.back().text;
  }
}

TEST_F(Drossel, SaveWritesOnePhasePerReadableStructure) {
  Cif("a.cif", 5.6402, "F m -3 m", "Na1 Na1+ 0 0 0\nCl1 Cl1- 0.5 0.5 0.5\n");
  Cif("b.cif", 2.8665, "I m -3 m", "Fe1 Fe 0 0 0\n");
  Cif("c.cif", 5.6402, "F m -3 m", "Na1 Na1+ 0 0 0\n");
  Create();
  for (const char* name : {"a.cif", "c.cif", "b.cif"}) {
    Pick(name);
    form->btnAddClick();
  }
  ASSERT_EQ(form->ListBox1->count(), 3);
  // Broken after it was listed: the save leaves it out and says so.
  std::ofstream(dir + "/files/c.cif") << "data_broken\n";
  const std::string out = dir + "/files/new.pcr";
  prompter->files.push_back({true, FileDialogResult{{out}, 1}});
  prompter->dialogAnswers.push_back(mrYes);  // write the two without the broken one
  EXPECT_EQ(form->Uloz(), 2);
  ASSERT_FALSE(prompter->calls.empty());
  EXPECT_NE(prompter->calls.back().text.find("c.cif: it could not be read as a structure"), std::string::npos)
      << prompter->calls.back().text;
  auto slot = std::make_unique<VzdSlot>();
  tpcrhead header;
  TPcrJob job;
  int phase = 2;
  ASSERT_LT(ReadPcrPhase(1, out, phase, slot->Record(), job, header), 2);
  EXPECT_EQ(phase, 2);
  EXPECT_EQ(header.Nph, 2);
  EXPECT_EQ(slot->Record().AtomCount, 1);  // the iron of b.cif is phase 2
  EXPECT_DOUBLE_EQ(header.Lambda1, 1.54056);  // the first type's preset

  // A cancelled file dialog writes nothing.
  fs::remove(out);
  EXPECT_EQ(form->Uloz(), 0);
  EXPECT_FALSE(fs::exists(out));
}

// Save into a folder that is gone, or onto a name a folder has: the box
// after the save names the file, and nothing is left there, whole or half.
TEST_F(Drossel, SaveThatCannotWriteNamesTheFileAndLeavesNothing) {
  Cif("a.cif", 5.6402, "F m -3 m", "Na1 Na1+ 0 0 0\nCl1 Cl1- 0.5 0.5 0.5\n");
  Create();
  Pick("a.cif");
  form->btnAddClick();
  fs::create_directory(dir + "/files/taken.pcr");
  for (const std::string& out : {dir + "/files/gone/new.pcr", dir + "/files/taken.pcr"}) {
    SCOPED_TRACE(out);
    std::set<std::string> before;
    for (const auto& e : fs::directory_iterator(dir + "/files")) before.insert(e.path().filename().string());
    prompter->calls.clear();
    prompter->files.push_back({true, FileDialogResult{{out}, 1}});
    form->btnSaveClick();
    const std::vector<std::string> shown = prompter->Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Cannot write " + out), std::string::npos) << shown[0];
    EXPECT_FALSE(fs::exists(dir + "/files/gone"));
    EXPECT_TRUE(fs::is_directory(dir + "/files/taken.pcr"));
    std::set<std::string> after;
    for (const auto& e : fs::directory_iterator(dir + "/files")) after.insert(e.path().filename().string());
    EXPECT_EQ(after, before);
  }
}

// "pcr params." shows the parameters dialog without its space group and
// "Save"; what is set there goes into every later save.
TEST_F(Drossel, ParametersDialogSettingsGoIntoTheSavedFile) {
  Cif("a.cif", 5.6402, "F m -3 m", "Na1 Na1+ 0 0 0\nCl1 Cl1- 0.5 0.5 0.5\n");
  Create();
  ASSERT_TRUE(form->BrovUDlg);
  EXPECT_TRUE(form->btnParam->isEnabled());
  Pick("a.cif");
  form->btnAddClick();
  const std::string plain = dir + "/files/plain.pcr", pattern = dir + "/files/pattern.pcr";
  auto header_of = [](const std::string& path) {
    auto slot = std::make_unique<VzdSlot>();
    auto header = std::make_unique<tpcrhead>();
    TPcrJob job;
    int phase = 1;
    EXPECT_LT(ReadPcrPhase(1, path, phase, slot->Record(), job, *header), 2) << path;
    return header;
  };
  // The data format is the 11th number of the line under "!Ipr Ppl ...".
  auto format_of = [](const std::string& path) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("!Ipr", 0) == 0 && std::getline(in, line)) {
        std::istringstream numbers(line);
        int x = -1;
        for (int k = 0; k < 11; ++k) numbers >> x;
        return x;
      }
    return -1;
  };
  // Untouched, the dialog's defaults apply: data format 9, no pattern job.
  prompter->files.push_back({true, FileDialogResult{{plain}, 1}});
  ASSERT_EQ(form->Uloz(), 1);
  const auto before = header_of(plain);
  EXPECT_EQ(format_of(plain), 9);
  EXPECT_EQ(before->Job, 0);

  bool hidden = false, closeCaption = false;
  QTimer::singleShot(50, form.get(), [&] {
    ui::TBrovUDlg& d = *form->BrovUDlg;
    hidden = d.Editsg->isHidden() && d.LabelSg->isHidden() && d.BtnSave->isHidden();
    closeCaption = d.CancelBtn->text() == "Close";
    d.ComboBox1->setCurrentIndex(0);  // "1 Old D1A (DAT)"
    d.cbPattern->setChecked(true);
    d.CancelBtn->click();
  });
  form->btnParam->click();
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(closeCaption);
  prompter->files.push_back({true, FileDialogResult{{pattern}, 1}});
  ASSERT_EQ(form->Uloz(), 1);
  const auto after = header_of(pattern);
  EXPECT_EQ(format_of(pattern), 1);
  EXPECT_EQ(after->Job, 2);  // pattern calculation: the preset's job + 2
  EXPECT_EQ(after->Comm, before->Comm);
  EXPECT_DOUBLE_EQ(after->Lambda1, 1.54056);  // the window's type still chooses the preset
}

TEST_F(Drossel, MissingSpaceGroupFolderStopsTheStart) {
  fs::remove(dir + "/root/spg");
  Create();
  EXPECT_TRUE(form->StartFailed);
  bool cannot = false;
  for (const std::string& m : prompter->Messages()) cannot = cannot || m.find("!! DROSSEL CANNOT START !!") != std::string::npos;
  EXPECT_TRUE(cannot);
}

// The presets the suite ships are the instruments of its example jobs: each
// section gives the wavelengths and the peak-shape start of the example's
// control file, so the diffractometer list is never empty.
TEST(ShippedPresets, AreTheInstrumentsOfTheExampleJobs) {
  const std::string src = MORVELAN_SOURCE_DIR;
  const std::string ini = src + "/suite/structure/data/selvane/PcrPar.ini";
  std::vector<std::string> sections;
  TIniFile(ini).ReadSections(sections);
  EXPECT_GE(sections.size(), 3u);
  struct Case {
    const char* section;
    const char* example;
  };
  for (const Case& c : {Case{"Cu Ka1 Ka2", "/examples/nacl/nacl.pcr"}, Case{"Cu Ka1", "/examples/oracle-si/oracle_si.pcr"},
                        Case{"Neutrons 2.4 A", "/examples/mn-af/mn_af.pcr"}}) {
    SCOPED_TRACE(c.section);
    tpcrhead preset, example;
    TPcrJob presetJob, exampleJob;
    LoadPcrDefaults(ini, preset, presetJob, c.section);
    auto slot = std::make_unique<VzdSlot>();
    int phase = 1;
    ASSERT_LT(ReadPcrPhase(1, src + c.example, phase, slot->Record(), exampleJob, example), 2);
    EXPECT_EQ(preset.Job, example.Job);
    for (auto [a, b] : {std::pair{preset.Lambda1, example.Lambda1}, {preset.Lambda2, example.Lambda2},
                        {preset.Ratio, example.Ratio}, {presetJob.U, exampleJob.U}, {presetJob.V, exampleJob.V},
                        {presetJob.W, exampleJob.W}})
      EXPECT_NEAR(a, b, 1e-9);
  }
}

}  // namespace
}  // namespace drossel
