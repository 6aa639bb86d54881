// Ostrevan's window headless: sorting, the command line, grid scale, the
// collection-code search, a failed start and the settings with their dialog.
#include <gtest/gtest.h>
#include <set>
#include <functional>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "suite/structure/pcr_reader.h"
#include "suite/structure/vasp_box_jana.h"
#include "suite/structure/wien2k_struct.h"
#include "suite/structure/vzd_file.h"
#include "suite/structure/cif_reader.h"
#include "suite/batch/ostrevan/ostrevan_form.h"
#include "suite/batch/ostrevan/tests/test_support.h"
#include "suite/common/ini_file.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/dialogs/brovudlg.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vze_file.h"
#include "suite/tools/cardbuilder/sav_pdf_dlg.h"
#include "suite/ui/qt_services.h"
#include "suite/ui/tests/qt_leak_suppressions.h"
#include "suite/ui/tests/ui_test_app.h"

namespace ostrevan {
namespace {

using namespace morvelan;
using ostrevan_test::CifBlock;
namespace fs = std::filesystem;

class Window : public ostrevan_test::OstrevanTest {
 protected:
  void SetUp() override {
    OstrevanTest::SetUp();
    ui_test::App();
    fs::create_directories(Path("root/selvane"));
    fs::create_directories(Path("win"));
    fs::create_directories(Path("tmp"));
    fs::create_directory_symlink(std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/data/spg", Path("root/spg"));
    ::setenv("MORVELAN", Path("root").c_str(), 1);
    MorvIni.reset();
    ResetSuiteRoot();
    previousSys = SysVar;
    SysVar.WinDir = Path("win");
    SysVar.TempDir = Path("tmp");
    previousDir = fs::current_path();
    prompter = std::make_unique<ScriptedPrompter>();
    scope = std::make_unique<PrompterScope>(*prompter);
  }
  void TearDown() override {
    form.reset();
    scope.reset();
    fs::current_path(previousDir);
    SysVar = previousSys;
    ::unsetenv("MORVELAN");
    MorvIni.reset();
    ResetSuiteRoot();
    Options.reset();
    morvelan::LoadLimits.reset();
    ClearDiagnosticLines();
    OstrevanTest::TearDown();
  }
  TForm1& Create() {
    form = std::make_unique<TForm1>();
    form->DoCreate();
    return *form;
  }
  // Phases 1..n with the collection codes 100 - k.
  std::string List(int n) {
    std::string text;
    for (int k = 1; k <= n; ++k)
      text += CifBlock(100 - k, "Na Cl", "F m -3 m", 5.6402, "Na1 Na 0 0 0\nCl1 Cl 0.5 0.5 0.5\n");
    return Write("list.cif", text);
  }
  std::vector<std::string> Column(int c) const {
    std::vector<std::string> out;
    for (int r = 1; r < form->StringGridCry->RowCount(); ++r) out.push_back(form->StringGridCry->Cell(c, r));
    return out;
  }
  std::unique_ptr<ScriptedPrompter> prompter;
  std::unique_ptr<PrompterScope> scope;
  std::unique_ptr<TForm1> form;
  TSysVar previousSys;
  fs::path previousDir;
};

TEST_F(Window, HeaderPressSortsByText) {
  TForm1& f = Create();
  f.LoadPhaseFile(List(10));
  ASSERT_EQ(f.State.PhaseCount, 10);
  EXPECT_EQ(f.State.ShownPhase, 1);
  EXPECT_EQ(f.StringGridCry->Cell(19, 1), "     99");
  f.show();
  auto press = [&f](int col) {
    const QRect cell = f.StringGridCry->visualRect(f.StringGridCry->model()->index(0, col));
    QTest::mousePress(f.StringGridCry->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseRelease(f.StringGridCry->viewport(), Qt::LeftButton, {}, cell.center());
  };
  f.StringGridCry->scrollTo(f.StringGridCry->model()->index(0, 19));
  press(19);  // Col.Code: phase 10 (code 90) first
  EXPECT_EQ(Column(0).front(), " 10");
  EXPECT_EQ(f.StatusBar1->PanelText(3), " Sorted: Col.Code ");
  f.StringGridCry->scrollTo(f.StringGridCry->model()->index(0, 0));
  press(0);
  const std::vector<std::string> numbers = Column(0);
  ASSERT_EQ(numbers.size(), 10u);
  EXPECT_EQ(numbers[8], "  9");
  EXPECT_EQ(numbers[9], " 10");
  EXPECT_EQ(f.StringGridCry->Cell(19, 10), "     90");  // rows keep their phase
}

TEST_F(Window, CommandLineCodesAndBatchOrder) {
  TForm1& f = Create();
  const std::string list = List(4);
  f.HandleCommandLine({"-colcode", "0", list});
  EXPECT_EQ(f.State.ShownPhase, 1);
  f.HandleCommandLine({"-colcode", "97", list});
  EXPECT_EQ(f.State.ShownPhase, 3);
  EXPECT_EQ(f.State.ColCode, 0);  // dropped after the arguments
  f.HandleCommandLine({"-colcode", "abc", list});
  EXPECT_EQ(f.State.ShownPhase, 1);
  EXPECT_EQ(fs::current_path(), fs::path(dir));

  std::vector<std::string> order;
  for (const char* item : {"miSaveAllVze1", "miCreatePNDAll1", "miCreatePND2All1"})
    QObject::connect(ui::FindMenuItem(&f, item), &QAction::triggered, [&order, item] { order.push_back(item); });
  f.show();
  QTest::qWait(1);
  f.HandleCommandLine({"-pnd2all", "-unknown", "-vzeall"});
  EXPECT_EQ(order, (std::vector<std::string>{"miSaveAllVze1", "miCreatePND2All1"}));
  EXPECT_FALSE(f.isVisible());
}

TEST_F(Window, GridsScaleWithTheScreen) {
  TForm1& f = Create();
  EXPECT_EQ(ScreenScaleOf(72), 1.0);
  f.InitGrids(ScreenScaleOf(144));
  const int base[] = {24, 120, 48, 12, 40, 60, 20, 32, 32, 32, 20, 60, 60, 60, 32, 32, 32, 40, 12, 48, 80, 80, 80};
  ASSERT_EQ(f.StringGridCry->ColCount(), 23);
  for (int c = 0; c < 23; ++c) EXPECT_EQ(f.StringGridCry->ColWidth(c), base[c] * 3 / 2) << c;
  EXPECT_EQ(f.StringGridVzd->ColWidth(1), 72);
  EXPECT_EQ(f.StringGridCry->Cell(2, 0), "Space group");
  EXPECT_EQ(f.StringGridVzd->Cell(6, 1), "occ*mult/M");
}

TEST_F(Window, FindCollectionCode) {
  TForm1& f = Create();
  f.LoadPhaseFile(List(3));
  prompter->inputs.push_back({true, "98"});
  prompter->inputs.push_back({true, "12"});
  f.miFindColCode1Click();
  EXPECT_EQ(f.State.ShownPhase, 2);
  f.miFindColCode1Click();
  ASSERT_FALSE(prompter->calls.empty());
  EXPECT_EQ(prompter->calls.back().text, "Collection Code 12 not found");
  EXPECT_EQ(f.State.ShownPhase, 2);
}

TEST_F(Window, ShownPhaseFillsGridsAndNotes) {
  TForm1& f = Create();
  f.LoadPhaseFile(List(2));
  ASSERT_EQ(f.State.ShownPhase, 1);
  EXPECT_EQ(f.StringGridVzd->Cell(2, 0), "  5.640 (0)");
  // The file gives no Z: the cell content does (4 NaCl in the cell).
  EXPECT_EQ(f.StringGridVzd->Cell(8, 0), " Z=4");
  EXPECT_EQ(f.StringGridVzd->Cell(1, 2), "Na1 ");
  EXPECT_EQ(f.StringGridVzd->Cell(2, 3), "  0.5000 (0)");
  EXPECT_EQ(f.Memo1->Lines.Get(0), "=> T=297") << f.Memo1->Lines.Text();
  EXPECT_EQ(f.StringGridCry->Cell(7, 1), " 297");
  EXPECT_TRUE(ui::FindMenuItem(&f, "miDistances1")->isEnabled());
  EXPECT_TRUE(ui::FindMenuItem(&f, "miOpen1")->isEnabled());
  EXPECT_FALSE(ui::FindMenuItem(&f, "miPolarisation1")->isVisible());
  f.EditD->setText("0.15");
  f.SpinButton1Click(true);
  EXPECT_EQ(f.EditD->text().toStdString(), "0.2");
  f.SpinButton1Click(false);
  f.SpinButton1Click(false);
  EXPECT_EQ(f.EditD->text().toStdString(), "0.1");
}

TEST_F(Window, MissingSymmetryFolderEndsTheStart) {
  fs::remove(Path("root/spg"));
  TForm1& f = Create();
  EXPECT_TRUE(f.State.StartFailed);
  ASSERT_FALSE(prompter->calls.empty());
  EXPECT_NE(prompter->calls.back().text.find("!! OSTREVAN CANNOT START !!"), std::string::npos);
  f.show();
  for (int i = 0; i < 12000 && !f.FirstPaintDone(); ++i) QTest::qWait(5);  // a loaded machine paints late
  EXPECT_FALSE(f.isVisible());
}

TEST_F(Window, SettingsFilesAndSave) {
  TForm1& f = Create();
  EXPECT_FALSE(f.Settings.Limits.Use);
  EXPECT_EQ(f.Settings.Limits.TMax, 300);
  EXPECT_TRUE(f.Settings.Limits.Inorganic);
  EXPECT_EQ(SettingsReadPath(), "");
  f.OptionsDlg->FormShow(f.Settings);
  f.OptionsDlg->cbLoadLimit->setChecked(true);
  f.OptionsDlg->Button1->click();
  const std::string iniFile = Path("root/Ini/Ostrevan.ini");
  ASSERT_TRUE(fs::is_regular_file(iniFile));
  EXPECT_TRUE(TIniFile(iniFile).ReadBool("Load_Limits", "Use_Load_limits", false));
  EXPECT_EQ(f.StatusBar1->PanelText(3), " Ini file saved in " + iniFile + " ");
  f.miSaveFormsize1Click();
  EXPECT_EQ(TIniFile(iniFile).ReadInteger("Form", "Width", 0), f.width());
  EXPECT_EQ(f.StatusBar1->PanelText(3), " Form size saved in " + iniFile + " ");

  // A settings file that cannot be written (a folder has its name): each
  // save says so at once with the file's name, no status says saved, and
  // nothing is left beside it.
  fs::remove(iniFile);
  fs::create_directories(iniFile);
  for (const bool formSize : {true, false}) {
    ClearMessages();
    const size_t shown = prompter->Messages().size();
    if (formSize) f.miSaveFormsize1Click();
    else f.OptionsDlg->Button1->click();
    ASSERT_EQ(prompter->Messages().size(), shown + 1) << formSize;
    EXPECT_NE(prompter->Messages().back().find("Cannot write " + iniFile), std::string::npos)
        << prompter->Messages().back();
    EXPECT_EQ(f.StatusBar1->PanelText(3).find("saved"), std::string::npos) << f.StatusBar1->PanelText(3);
    EXPECT_TRUE(fs::is_directory(iniFile));
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("root/Ini")), {}), 1) << "nothing beside it";
  }
  fs::remove(iniFile);

  // A file only in the settings folder is read; saving writes the Ini folder's.
  fs::remove(iniFile);
  std::ofstream(Path("win/Ostrevan.ini")) << "[Load_Limits]\nLoad_Temperature_Max=350\nInorganic=0\n";
  OstrevanSettings s;
  LoadSettings(s);
  EXPECT_EQ(s.Limits.TMax, 350);
  EXPECT_FALSE(s.Limits.Inorganic);
  ASSERT_TRUE(SaveOptions(s));
  EXPECT_EQ(SettingsReadPath(), iniFile);
  EXPECT_EQ(TIniFile(iniFile).ReadFloat("Load_Limits", "Load_Temperature_Max", 0), 350);
}

// Every field with a value other than its default comes back as written,
// also when the first file of the Ini folder is written after one read from
// the settings folder (whose other keys it keeps).
TEST_F(Window, SettingsFieldsRoundTrip) {
  Create();
  OstrevanSettings all;
  all.Width = 1234;
  all.Height = 567;
  all.DelPcr = all.DelHkl = all.DelPrf = true;
  all.Limits.Use = true;
  all.Limits.TMin = 4.2;
  all.Limits.TMax = 1234.5678;
  all.Limits.PMin = -0.25;
  all.Limits.PMax = 12.5;
  all.Limits.Inorganic = false;
  auto same = [](const OstrevanSettings& a, const OstrevanSettings& b, const std::string& how) {
    EXPECT_EQ(a.Width, b.Width) << how;
    EXPECT_EQ(a.Height, b.Height) << how;
    EXPECT_EQ(a.DelPcr, b.DelPcr) << how;
    EXPECT_EQ(a.DelHkl, b.DelHkl) << how;
    EXPECT_EQ(a.DelPrf, b.DelPrf) << how;
    EXPECT_EQ(a.Limits.Use, b.Limits.Use) << how;
    EXPECT_EQ(a.Limits.TMin, b.Limits.TMin) << how;
    EXPECT_EQ(a.Limits.TMax, b.Limits.TMax) << how;
    EXPECT_EQ(a.Limits.PMin, b.Limits.PMin) << how;
    EXPECT_EQ(a.Limits.PMax, b.Limits.PMax) << how;
    EXPECT_EQ(a.Limits.Inorganic, b.Limits.Inorganic) << how;
  };
  ASSERT_TRUE(SaveOptions(all));
  ASSERT_TRUE(SaveFormSize(all.Width, all.Height));
  OstrevanSettings back;
  LoadSettings(back);
  same(back, all, "Ini folder");

  // Only the settings folder has the file: after either save the Ini
  // folder's new file is the one read, and it still has every field.
  const std::string full = Path("full.ini");
  fs::copy_file(SettingsSavePath(), full);
  for (const bool formSize : {false, true}) {
    fs::remove(SettingsSavePath());
    fs::copy_file(full, Path("win/Ostrevan.ini"), fs::copy_options::overwrite_existing);
    OstrevanSettings read;
    LoadSettings(read);
    ASSERT_TRUE(formSize ? SaveFormSize(read.Width, read.Height) : SaveOptions(read));
    ASSERT_EQ(SettingsReadPath(), SettingsSavePath());
    OstrevanSettings again;
    LoadSettings(again);
    same(again, all, formSize ? "form size saved" : "options saved");
  }
}

// The card-database builder inside Ostrevan filters card files by the load
// limits of the settings, as read at start and as applied in the options.
TEST_F(Window, BuilderTakesTheLoadLimits) {
  const std::string card = Write("hot.pnd", "_PATTERN=00-0005\n_FORMULA=NaCl\n_TEMP(K)=310\n_DATA\n2.8 100\n");
  struct Case {
    std::string ini;
    int code;
  };
  for (const Case& c : {Case{"", PndOutsideTemp}, Case{"[Load_Limits]\nLoad_Temperature_Max=350\n", PndUsable},
                        Case{"[Load_Limits]\nLoad_Temperature_Min=311\nLoad_Temperature_Max=350\n", PndOutsideTemp}}) {
    fs::remove(Path("root/Ini/Ostrevan.ini"));
    if (!c.ini.empty()) {
      fs::create_directories(Path("root/Ini"));
      std::ofstream(Path("root/Ini/Ostrevan.ini")) << c.ini;
    }
    morvelan::LoadLimits.reset();
    form.reset();
    TForm1& f = Create();
    f.SavPdfDlg->Builder.LimitTemperature = true;
    tpatt pnd;
    EXPECT_EQ(f.SavPdfDlg->Builder.LoadPndCard(card, pnd), c.code) << c.ini;
  }
  // Limits applied in the options dialog reach the builder without a restart.
  TForm1& f = *form;
  f.OptionsDlg->FormShow(f.Settings);
  f.OptionsDlg->Edit1->setText("300");
  f.OptionsDlg->Button1->click();
  tpatt pnd;
  EXPECT_EQ(f.SavPdfDlg->Builder.LoadPndCard(card, pnd), PndUsable);
}

// The dialog through a headless modal run: "abc" becomes 0 with OK, and
// Cancel keeps every setting.
TEST_F(Window, OptionsDialogOkAndCancel) {
  TForm1& f = Create();
  const std::string answers = Write("answers.txt",
                                    "field OptionsDlg.Edit2 abc\nfield OptionsDlg.cbDelPcr 1\nmodal OptionsDlg Ok\n"
                                    "field OptionsDlg.Edit1 5\nmodal OptionsDlg Cancel\n");
  ::setenv("MORVELAN_SCRIPTED_PROMPTER", answers.c_str(), 1);
  ASSERT_TRUE(ui::InstallUiServices());
  f.miOptions1Click();
  EXPECT_EQ(f.Settings.Limits.TMax, 0);
  EXPECT_EQ(morvelan::LoadLimits.TempMax, 0);  // the card builder's limit too
  EXPECT_TRUE(f.Settings.DelPcr);
  const OstrevanSettings before = f.Settings;
  f.miOptions1Click();
  EXPECT_EQ(f.Settings.Limits.TMin, before.Limits.TMin);
  EXPECT_EQ(f.Settings.Limits.TMax, 0);
  ui::UninstallUiServices();
  ::unsetenv("MORVELAN_SCRIPTED_PROMPTER");
  EXPECT_FALSE(fs::exists(SettingsSavePath()));  // OK does not save
}

TEST_F(Window, SaveVzeProposesNameAndReports) {
  TForm1& f = Create();
  std::string text;
  for (int k = 1; k <= 7; ++k)
    text += CifBlock(k == 7 ? 1234 : k, "Na Cl", "F m -3 m", 5.6402, "Na1 Na 0 0 0\nCl1 Cl 0.5 0.5 0.5\n");
  f.LoadPhaseFile(Write("seven.cif", text));
  f.SelectRow(7);
  ASSERT_EQ(f.State.ShownPhase, 7);
  FileDialogResult chosen;
  chosen.files = {Path("NaCl_001234.vze")};
  prompter->files.push_back({true, chosen});
  f.SaveCurrent(0);
  ASSERT_FALSE(prompter->calls.empty());
  EXPECT_EQ(prompter->calls.front().request.fileName, "NaCl_001234");
  EXPECT_EQ(prompter->calls.front().request.defaultExt, "vze");
  EXPECT_TRUE(fs::is_regular_file(Path("NaCl_001234.vze")));
  EXPECT_EQ(f.StatusBar1->PanelText(3), " 7.phase saved as " + Path("NaCl_001234.vze") + " ");
}

// Every "Save As" kind of the shown phase writes a file that its reader
// reads back with the phase's atoms; into a folder that is gone, or onto a
// name a folder has, the failure is named in a box, the status does not
// say saved and nothing is left. "All VZE" says which files it could not
// write instead of "saved".
TEST_F(Window, EverySaveReadsBackOrNamesItsFailure) {
  TForm1& f = Create();
  f.LoadPhaseFile(Write("one.cif", CifBlock(1234, "Na Cl", "F m -3 m", 5.6402, "Na1 Na 0 0 0\nCl1 Cl 0.5 0.5 0.5\n")));
  f.SelectRow(1);
  ASSERT_EQ(f.State.ShownPhase, 1);
  struct Kind {
    int kind;
    const char* file;
    std::function<int(std::string&, tvzd&)> read;
  };
  const std::vector<Kind> kinds = {
      {0, "s.vze", [](std::string& n, tvzd& v) { return ReadVze(n, v); }},
      {1, "s.cif", [](std::string& n, tvzd& v) { return ReadCifFile(n, v); }},
      {2, "s2.vzd", [](std::string& n, tvzd& v) { return ReadVzd(n, v); }},
      {3, "s3.vzd", [](std::string& n, tvzd& v) { return ReadVzd(n, v); }},
      {4, "s.struct", [](std::string& n, tvzd& v) { return ReadStruct(n, v, Options); }},
      {5, "s.vaspin", [](std::string& n, tvzd& v) { return ReadVasp(n, v); }},
  };
  fs::create_directories(Path("taken"));
  auto entries = [this] {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(Path(""))) names.insert(e.path().string());
    return names;
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.file);
    fs::create_directories(Path(std::string("taken/") + k.file));
    for (const std::string& target : {Path(k.file), Path(std::string("gone/") + k.file), Path(std::string("taken/") + k.file)}) {
      prompter->calls.clear();
      FileDialogResult chosen;
      chosen.files = {target};
      prompter->files.push_back({true, chosen});
      ui::StatusPanelFit(f.StatusBar1, 3, "");
      const std::set<std::string> before = entries();
      f.SaveCurrent(k.kind);
      const std::vector<std::string> shown = prompter->Messages();
      if (target == Path(k.file)) {
        EXPECT_TRUE(shown.empty()) << ::testing::PrintToString(shown);
        std::string name = target;
        ClearVzd(vzdp[1]);
        EXPECT_LT(k.read(name, vzdp[1]), 2);
        EXPECT_GE(vzdp[1].AtomCount, 2) << "Na and Cl";
        EXPECT_NE(f.StatusBar1->PanelText(3).find("saved as " + target), std::string::npos);
      } else {
        ASSERT_FALSE(shown.empty()) << target;
        EXPECT_NE(shown.back().find(target), std::string::npos) << shown.back();
        EXPECT_EQ(f.StatusBar1->PanelText(3).find("saved"), std::string::npos) << f.StatusBar1->PanelText(3);
        EXPECT_EQ(entries(), before);
      }
      ClearMessages();
    }
  }
  // "All VZE" into the current folder, where a folder has the first name.
  fs::current_path(dir);
  fs::create_directory(Path("001234.vze"));
  f.SaveVzeRows(1, 1, true);
  EXPECT_EQ(f.StatusBar1->PanelText(3), " VZE of 1 of the phases 1. - 1. not saved ");
  bool named = false;
  for (const std::string& line : f.Memo1->Lines.All()) named |= line.find("001234.vze") != std::string::npos;
  EXPECT_TRUE(named);
  EXPECT_TRUE(fs::is_directory(Path("001234.vze")));
}

// "Brovenix PCR": the dialog gets the shown phase under the proposed name and
// the status names the file it wrote; rhombohedral axes are offered in the
// hexagonal setting while the shown phase keeps its own.
TEST_F(Window, BrovenixPcrThroughTheDialog) {
  TForm1& f = Create();
  std::string text = CifBlock(1234, "Na Cl", "F m -3 m", 5.6402, "Na1 Na 0 0 0\nCl1 Cl 0.5 0.5 0.5\n");
  std::string rh = CifBlock(12345, "Bi2 Te3", "R -3 m :R", 10.473, "Bi1 Bi 0.40046 0.40046 0.40046\nTe1 Te 0 0 0\n");
  for (const char* angle : {"alpha", "beta", "gamma"})
    rh.replace(rh.find(std::string("_cell_angle_") + angle + " 90"), 12 + std::strlen(angle) + 3,
               std::string("_cell_angle_") + angle + " 24.17");
  f.LoadPhaseFile(Write("two.cif", text + rh));
  ASSERT_EQ(f.State.PhaseCount, 2);
  f.SelectRow(1);
  ASSERT_EQ(f.State.ShownPhase, 1);
  FileDialogResult chosen;
  chosen.files = {Path("nacl.pcr")};
  prompter->files.push_back({true, chosen});
  QAction* item = ui::FindMenuItem(&f, "miSaveBrovenixPCR1");
  ASSERT_NE(item, nullptr);
  QTimer::singleShot(50, &f, [&f] {
    if (f.BrovUDlg) f.BrovUDlg->BtnSave->click();
  });
  item->trigger();
  ASSERT_TRUE(f.BrovUDlg);
  EXPECT_EQ(f.BrovUDlg->BrovUFileName, Path("nacl.pcr"));
  ASSERT_FALSE(prompter->calls.empty());
  EXPECT_EQ(prompter->calls.back().request.fileName, "NaCl_001234");
  EXPECT_TRUE(fs::is_regular_file(Path("nacl.pcr")));
  EXPECT_EQ(f.StatusBar1->PanelText(3), " 1.phase saved as " + Path("nacl.pcr") + " ");
  {
    // The control file reads back as the phase it was made from.
    tvzd& back = vzdp[1];
    ClearVzd(back);
    tpcrhead header;
    TPcrJob job;
    int phase = 1;
    ASSERT_LT(ReadPcrPhase(1, Path("nacl.pcr"), phase, back, job, header), 2) << MessageCollector.text;
    EXPECT_EQ(back.SpaceGroup.str(), "Fm-3m");
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back.CellLen[k], 5.6402, 1e-4) << k;
    ASSERT_EQ(back.AtomCount, 2);
    EXPECT_EQ(DelBlanks(back.Label[2].str()), "Cl1");
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back.Xyz[2][k], 0.5, 1e-6) << k;
  }
  // Into a folder that is gone: the messages name the file, no status
  // says saved, nothing is made.
  {
    const std::string gone = Path("gone/nacl.pcr");
    chosen.files = {gone};
    prompter->files.push_back({true, chosen});
    ClearMessages();
    const size_t shown = prompter->Messages().size();
    QTimer::singleShot(50, &f, [&f] { f.BrovUDlg->BtnSave->click(); });
    item->trigger();
    ASSERT_EQ(prompter->Messages().size(), shown + 1);
    EXPECT_NE(prompter->Messages().back().find(gone), std::string::npos) << prompter->Messages().back();
    EXPECT_EQ(f.StatusBar1->PanelText(3).find("saved"), std::string::npos) << f.StatusBar1->PanelText(3);
    EXPECT_FALSE(fs::exists(Path("gone")));
  }

  int row = 1;
  while (row < f.StringGridCry->RowCount() && DelBlanks(f.StringGridCry->Cell(0, row)) != "2") ++row;
  f.SelectRow(row);
  ASSERT_EQ(f.State.ShownPhase, 2);
  const size_t calls = prompter->calls.size();
  QTimer::singleShot(50, &f, [&f] { f.BrovUDlg->CancelBtn->click(); });
  item->trigger();
  EXPECT_EQ(prompter->calls.size(), calls);  // cancelled: no chooser
  const std::string status = f.StatusBar1->PanelText(3);
  EXPECT_NE(status.find("Transform rhombohedral lattice for BROVENIX: "), std::string::npos) << status;
  EXPECT_NE(status.find(" => "), std::string::npos) << status;
  EXPECT_NEAR(f.BrovUDlg->BrovUVzd->CellAng[2], 120, 1e-6);
  EXPECT_NEAR(vzdp[0].CellAng[2], 24.17, 1e-6);
}

// The control-file dialog lists the presets of the PcrPar.ini the suite
// ships in its selvane folder.
TEST_F(Window, ControlFileDialogListsTheShippedPresets) {
  fs::copy_file(std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/data/selvane/PcrPar.ini",
                Path("root/selvane/PcrPar.ini"));
  std::vector<std::string> sections;
  TIniFile(Path("root/selvane/PcrPar.ini")).ReadSections(sections);
  ASSERT_FALSE(sections.empty());
  TForm1& f = Create();
  f.LoadPhaseFile(List(1));
  f.SelectRow(1);
  int listed = -1;
  std::string memo;
  QTimer::singleShot(50, &f, [&] {
    if (!f.BrovUDlg) return;
    listed = f.BrovUDlg->ListBox1->count();
    memo = f.BrovUDlg->Memo1->toPlainText().toStdString();
    f.BrovUDlg->CancelBtn->click();
  });
  ui::FindMenuItem(&f, "miSaveBrovenixPCR1")->trigger();
  EXPECT_EQ(listed, static_cast<int>(sections.size()));
  EXPECT_EQ(memo.find("No parameter file"), std::string::npos) << memo;
}

TEST_F(Window, SiliconsGroupIsShownWithItsOrigin) {
  // The real file writes the group bar-less ('F d 3 m') with the operators
  // of origin choice 1: the group name was shown as "F d 3 ms".
  const std::string file = std::string(MORVELAN_TESTDATA_DIR) + "/real/Silicon.cif";
  if (!fs::is_regular_file(file)) {
    if (std::getenv("CI")) FAIL() << "no test data: " << file;
    GTEST_SKIP() << "no test data: " << file;
  }
  TForm1& f = Create();
  f.LoadPhaseFile(file);
  ASSERT_EQ(f.State.PhaseCount, 1);
  EXPECT_EQ(vzdp[0].SpaceGroup.str(), "Fd-3mS");
  // Every panel of the group with the setting mark (two showed "Fd-3mS").
  EXPECT_EQ(f.StatusBarVzd->PanelText(1), " Fd-3m :1 ");
  EXPECT_EQ(f.StatusBarVzd->PanelText(2), " F d 3 m :1 ");
  EXPECT_EQ(f.StatusBarVzd->PanelText(3), " Fd-3m :1 ");
  // The file gives no type symbols; the grid shows those of the structure.
  EXPECT_EQ(f.StringGridCry->Cell(4, 1), " cF8");
  EXPECT_EQ(f.StringGridCry->Cell(5, 1), "N");
  EXPECT_EQ(vzdp[0].Wyckoff[1].str(), "8a");
}

TEST_F(Window, AllVzeFromTheCommandLine) {
  TForm1& f = Create();
  f.show();
  const std::string list = List(3);
  // a phase whose symmetry file is missing, loaded after the switch
  const std::string odd = Write("odd.cif", CifBlock(4321, "Na Cl", "X x 9 9", 5.6402, "Na1 Na 0 0 0\n"));
  ClearDiagnosticLines();
  f.HandleCommandLine({"-vzeall", odd});
  const std::vector<std::string> logged = DiagnosticLines();
  ASSERT_FALSE(logged.empty());  // the load and the save each look for it
  for (const std::string& line : logged)
    EXPECT_NE(line.find(": " + SpgDir + "/Xx99.spg not found"), std::string::npos) << line;
  ClearDiagnosticLines();
  f.HandleCommandLine({list, "-vzeall"});
  for (int code : {99, 98, 97}) EXPECT_TRUE(fs::is_regular_file(Path(FormatText("%6.6d.vze", code)))) << code;
  EXPECT_EQ(f.StatusBar1->PanelText(3), " VZE saved for phases 1. - 3. ");
  EXPECT_FALSE(f.isVisible());
  // compact lines without the column head, and they read back
  std::ifstream in(Path("000099.vze"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find('\r')));
  const auto group = std::find(lines.begin(), lines.end(), "Fm-3m 4.000");
  ASSERT_TRUE(group != lines.end() && lines.end() - group == 3) << ::testing::PrintToString(lines);
  // The atom's Wyckoff letter from the table is written, and the file reads back.
  EXPECT_EQ(group[1], "Na1 0 0 0 1 0.00 0.8 4a");
  for (auto l = group - 1; l != lines.end(); ++l) EXPECT_EQ(l->find("  "), std::string::npos) << *l;
  std::string name = Path("000099.vze");
  ASSERT_EQ(ReadVze(name, vzdp[1]), 0);
  EXPECT_EQ(vzdp[1].AtomCount, 2);
  EXPECT_EQ(vzdp[1].Xyz[2], (Vec3{0.5, 0.5, 0.5}));
}

TEST_F(Window, AboutBoxesGetTheProgramLines) {
  TForm1& f = Create();
  f.FormPaint();
  const std::vector<std::string> lines{"Max.Phases: 1000", "at:100 at*ek:19200"};
  for (ui::TAboutUBox* box : {static_cast<ui::TAboutUBox*>(f.AboutBox), &ui::AboutUBox()}) {
    const int n = box->Memo2->Lines.Count();
    ASSERT_GE(n, 2);
    EXPECT_EQ(box->Memo2->Lines[n - 2], lines[0]);
    EXPECT_EQ(box->Memo2->Lines[n - 1], lines[1]);
  }
  EXPECT_FALSE(f.AboutBox->isVisible());  // created, shown by no command
}

TEST_F(Window, SelvaneGetsTheFileAsOneArgument) {
  TForm1& f = Create();
  f.LoadPhaseFile(List(1));
  fs::create_directories(Path("root/Exe"));
  std::ofstream(MorvIni.SelvanePath) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" << Path("args.txt")
                                     << ".tmp\"\nmv \"" << Path("args.txt") << ".tmp\" \"" << Path("args.txt")
                                     << "\"\n";
  fs::permissions(MorvIni.SelvanePath, fs::perms::owner_all);
  f.RunSelvane(true);
  for (int i = 0; i < 12000 && !fs::exists(Path("args.txt")); ++i) QTest::qWait(5);
  std::ifstream in(Path("args.txt"));
  std::string a1, a2;
  std::getline(in, a1);
  std::getline(in, a2);
  EXPECT_EQ(a1, "-picture");
  EXPECT_EQ(a2, f.State.TempVze);
  EXPECT_EQ(fs::path(a2).parent_path(), fs::path(f.Store.TempFolder()));
  EXPECT_TRUE(fs::is_regular_file(f.State.TempVze));
  EXPECT_EQ(f.StatusBar1->PanelText(3),
            " Executed: " + MorvIni.SelvanePath + " -picture " + f.State.TempVze + ", result: OK (0) ");
  const std::string folder = f.Store.TempFolder();
  form.reset();  // closing removes the run's folder
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(Window, CardsGoToTheBuilder) {
  TForm1& f = Create();
  const std::string list = List(2);
  fs::create_directories(Path("root/Exe"));
  fs::copy_file(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/vexat_writes_list", Path("root/Exe/vexat_all"));
  ::setenv("OSTREVAN_TEST_HKL", (std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/nacl_gemmi.hkl").c_str(), 1);
  f.HandleCommandLine({list});
  QAction* cards = ui::FindMenuItem(&f, "miCreatePND2All1");
  ASSERT_NE(cards, nullptr);
  cards->trigger();
  ::unsetenv("OSTREVAN_TEST_HKL");
  EXPECT_EQ(f.SavPdfDlg->Builder.PndCount, 2);
  EXPECT_EQ(f.StatusBar1->PanelText(3), " Difractograms calculated for phases 1. - 2. (2,2) ");
  EXPECT_TRUE(fs::is_regular_file(Path("000099_NaCl.pnd")));
  // The notes of the shown phase, then a summary line per phase.
  const int n = f.Memo1->Lines.Count();
  ASSERT_GE(n, 2);
  EXPECT_EQ(f.Memo1->Lines.Get(n - 2).substr(0, 12), "000099_NaCl\t");
  EXPECT_EQ(f.Memo1->Lines.Get(n - 1).substr(0, 12), "000098_NaCl\t");
}

// "Create PDF All" shows the builder with its catalogue and card-file
// choosers starting in the folder the cards were written to.
TEST_F(Window, CatalogueBuilderStartsInTheCardFolder) {
  TForm1& f = Create();
  const std::string list = List(1);
  fs::create_directories(Path("root/Exe"));
  fs::copy_file(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/vexat_writes_list", Path("root/Exe/vexat_all"));
  ::setenv("OSTREVAN_TEST_HKL", (std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/nacl_gemmi.hkl").c_str(), 1);
  fs::create_directories(Path("cards"));
  fs::current_path(Path("cards"));
  f.HandleCommandLine({list});
  QAction* catalogue = ui::FindMenuItem(&f, "miCreatePDFAll1");
  ASSERT_NE(catalogue, nullptr);
  catalogue->trigger();
  ::unsetenv("OSTREVAN_TEST_HKL");
  const std::string here = fs::current_path().string();
  EXPECT_EQ(f.SavPdfDlg->PdfFolder, here);
  EXPECT_EQ(f.SavPdfDlg->PndFolder, here);
  prompter->calls.clear();
  f.SavPdfDlg->btnPndFiles->click();
  ASSERT_FALSE(prompter->calls.empty());
  EXPECT_EQ(prompter->calls.back().request.initialDir, here);
  f.SavPdfDlg->hide();
}

TEST_F(Window, DiffractogramAllFollowsTheSortedGrid) {
  TForm1& f = Create();
  f.HandleCommandLine({List(3)});
  fs::create_directories(Path("root/Exe"));
  std::ofstream(Path("root/Exe/vexat_all")) << "#!/bin/sh\nrm -f 'OstrevanRun.$$$'\n";
  fs::permissions(Path("root/Exe/vexat_all"), fs::perms::owner_all);
  f.SelectRow(1);
  f.StringGridCry->SetRow(1);
  f.SortByColumn(19);  // by Col.Code: 97, 98, 99
  ui::FindMenuItem(&f, "miDiffractogramAll1")->trigger();
  std::vector<std::string> jobs;
  for (int i = 0; i < f.Memo1->Lines.Count(); ++i) {
    const std::string line = f.Memo1->Lines.Get(i);
    if (line.find('\t') != std::string::npos) jobs.push_back(line.substr(0, line.find('\t')));
  }
  EXPECT_EQ(jobs, (std::vector<std::string>{"000097_NaCl", "000098_NaCl", "000099_NaCl"}));
}

}  // namespace
}  // namespace ostrevan
