// The main window: start-up with and without the program's folders, the
// display of a structure in grids and status bars, the menu skeleton and a
// screenshot of rock salt.
#include <gtest/gtest.h>

#include <chrono>

#include <set>

#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QLabel>
#include <algorithm>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/morv_ini.h"
#include "suite/common/system_helpers.h"
#include "suite/selvane/main_form.h"
#include "suite/selvane/macro_commands.h"
#include "suite/selvane/rotokt_dlg.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/structure_transform.h"
#include <sstream>
#include "suite/selvane/picture_dlg.h"
#include "suite/selvane/atom_dialogs.h"
#include "suite/selvane/cellmat_dlg.h"
#include "suite/selvane/options_dlg.h"
#include "suite/selvane/open_save.h"
#include "suite/structure/dialogs/listdlg.h"
#include "suite/selvane/pattern_calc.h"
#include "suite/structure/dialogs/brovudlg.h"
#include "suite/structure/dialogs/faultsdlg.h"
#include "suite/ui/qt_services.h"
#include <QDesktopServices>
#include <QTextBrowser>
#include <map>
#include "suite/selvane/selvane_settings.h"
#include "suite/structure/vze_file.h"
#include "suite/structure/wien2k_struct.h"
#include "suite/structure/vzd_record.h"
#include "suite/structure/pcr_reader.h"
#include "suite/structure/tests/structure_test_support.h"
#include "suite/ui/tests/ui_test_app.h"

namespace fs = std::filesystem;
using namespace morvelan;
using namespace morvelan::selvane;

namespace {

// Strips blanks at both ends but leaves tabs and inner blanks alone. For "  5.64 " a is 2 and b is
// 5, so substr(2, 4) gives "5.64". A text of blanks or an empty one has no first non-blank, and
// the npos test returns an empty string before b - a + 1 could be used as a length. The grid and
// panel checks use it so that they compare the value and not its padding.
std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Gives a test its own suite root on disk and a program state put back to its start values. The
// program keeps its structures, options, hooks and messages in globals, so without the resets
// before and after, one test's structure or hook would be seen by the next test in the same
// process.
class MainFormTest : public ::testing::Test {
protected:
  // The order matters: the Qt application has to exist before a test body builds a widget, the
  // folders have to stand before MORVELAN points at them, and SysVar is copied before its WinDir
  // is redirected, so that TearDown has the earlier value to put back.
  void SetUp() override {
    ui_test::App();
    // Process id and test name together keep the folders apart when several test processes run at
    // the same time against the same temporary directory.
    root = fs::path(::testing::TempDir()) / ("selvane_root_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same process id may have left, so that leftovers can't
    // satisfy a test that checks for a written file.
    fs::remove_all(root);
    fs::create_directories(root / "config");
    const std::string data = std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/data/";
    // Links and not copies: the start-up tests take a folder away with fs::remove, which deletes
    // the link and leaves the source tree's data as it is. The remove_all in TearDown doesn't
    // follow links either.
    fs::create_directory_symlink(data + "spg", root / "spg");
    fs::create_directory_symlink(data + "selvane", root / "selvane");
    setenv("MORVELAN", root.c_str(), 1);
    savedSys = SysVar;
    // Has to come before the hook assignment below, because it resets SelvaneHooks and would drop
    // the reader again.
    ResetProgram();
    SysVar.WinDir = (root / "config").string();  // no user settings file is read
    // Until the open command exists, slot 0 is read by the .vze reader.
    SelvaneHooks.OpenStructureFile = [](std::string& name, tvzd& v) { return ReadVze(name, v); };
  }
  // Runs after the test body's forms and dialogs are destroyed, so no window is left that still
  // works on the state being reset. The prompter and its scope are fixture members and live on
  // until after this function.
  void TearDown() override {
    unsetenv("MORVELAN");
    ResetProgram();
    SysVar = savedSys;
    fs::remove_all(root);
  }
  // Puts the globals back to their start values without touching SysVar, the environment or the
  // disk. Tests that start a second form in the same body don't call this, since it would also
  // drop their hooks; they reset just ResetVzdp and SelvaneState.
  static void ResetProgram() {
    ResetSuiteRoot();
    ResetVzdp();
    ClearMessages();
    Options.reset();
    SettingsState.reset();
    SelvaneState.reset();
    SelvaneHooks.reset();
    OpenState.reset();
    SpgDir.clear();
    SelvaneDataDir.clear();
  }
  // Creates or overwrites a file below the test's root and returns its full path. The stream is a
  // temporary, so the text is flushed and closed at the end of the statement and a reader can open
  // the path at once. A name with a folder, such as "config/Selvane.ini", needs that folder to
  // exist already.
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(root / name) << text;
    return (root / name).string();
  }
  // The file name is fixed and many checks rest on it: the caption ends in nacl.vze and saved
  // files are called nacl.dst, nacl.pcr or nacl_P1.struct. Calling it again rewrites the same file
  // with the same text. Two listed atoms in Fm-3m with Z = 4 stand for eight atoms in the cell.
  std::string NaCl() {
    return Write("nacl.vze",
                 "Rock salt\n 5.6402 5.6402 5.6402 90 90 90\nFm-3m 4\n"
                 "Na1 0 0 0 1 1 0.5\nCl1 0.5 0.5 0.5 1 -1 0.5\n");
  }
  // Start-up of a form with the parameters and its first paint.
  void Start(TForm1& form, const std::vector<std::string>& params) {
    // FormCreate reads the parameters, while opening the first file and running the macros wait
    // for the first paint. Calling FormPaint directly gets that work done before Start returns,
    // without an event loop having to deliver a paint event.
    form.FormCreate(params);
    form.show();
    form.FormPaint();
  }
  fs::path root;
  TSysVar savedSys;
  // Declared before the scope that refers to it: members are built in this order and destroyed in
  // reverse, so the prompter outlives the scope that installs it. Tests fill its inputs,
  // dialogAnswers and files queues and read back calls and Messages().
  ScriptedPrompter prompter;
  PrompterScope scope{prompter};
};

}  // namespace

// Cells are addressed as column, then row, with row 0 holding the headings. A grid without atoms
// keeps one blank row below them, which is why the row count is 2 and not 1.
TEST_F(MainFormTest, WithoutParametersTheCaptionIsTheVersionLineAndTheGridsAreEmpty) {
  TForm1 form;
  Start(form, {});
  EXPECT_EQ(form.Caption(), "Selvane V260702");
  EXPECT_FALSE(SelvaneState.CannotStart);
  EXPECT_EQ(form.StringGridVzd->RowCount(), 2);
  EXPECT_EQ(form.StringGridVzd->Cell(1, 1), "");
  EXPECT_EQ(form.StringGridVzd->Cell(4, 0), "x");
  EXPECT_EQ(form.StringGridLatt->Cell(1, 0), "a,b,c[A]");
  EXPECT_EQ(form.StringGridLatt->Cell(1, 1), "");
  EXPECT_EQ(form.Memo1->Lines.Count(), 0);
  // The empty output pane is no blank box: it says what it shows (drawn only
  // while it holds nothing, so no line of its own).
  const auto inked = [&form] {
    // Counts the pixels that differ from the pane's background colour. The hint isn't part of
    // Lines, so the text of the pane can't show whether it is there; the rendered image can.
    const QImage image = form.Memo1->viewport()->grab().toImage();
    const QRgb base = form.Memo1->palette().color(QPalette::Base).rgb();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) != base;
    return n;
  };
  EXPECT_GT(inked(), 20);
  // Adds a line and clears it again, to show that the hint comes back after the pane was used and
  // isn't just drawn at start-up.
  form.Memo1->Lines.Add("x");
  form.Memo1->clear();
  EXPECT_GT(inked(), 20);
  EXPECT_TRUE(prompter.Messages().empty());
  EXPECT_EQ(form.Edit1->text().toStdString(), "3");
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(form.Item("miPolarisation1")->isVisible());
  EXPECT_TRUE(form.Item("miFit1")->isVisible());
  EXPECT_FALSE(form.Item("miSitesymmetry1")->isVisible());
  EXPECT_FALSE(form.Item("ToolButton22")->isVisible());
  // The expected scale is computed from the form's own resolution, since the display under the
  // test decides it; the fixed numbers are checked in the test of ScreenScaleOf.
  EXPECT_DOUBLE_EQ(SelvaneState.ScreenScale, ScreenScaleOf(form.logicalDpiX()));
}

// The failure shows in two steps. FormCreate raises CannotStart and asks one dialog that carries
// both texts, and the window closes later, in FormPaint, although show() was called in between.
TEST_F(MainFormTest, MissingSpaceGroupFolderShowsOneDialogAndClosesAtFirstPaint) {
  fs::remove(root / "spg");
  TForm1 form;
  form.FormCreate({});
  EXPECT_TRUE(SelvaneState.CannotStart);
  ASSERT_EQ(prompter.Messages().size(), 1u);
  std::string text = prompter.Messages()[0];
  EXPECT_NE(text.find("Directory " + (root / "spg").string() + " not found"), std::string::npos);
  EXPECT_NE(text.find("!! SELVANE CANNOT START !!"), std::string::npos);
  form.show();
  form.FormPaint();
  EXPECT_FALSE(form.isVisible());
}

// A missing data folder is milder than a missing space-group folder: CannotStart stays false and
// the window stays open after the paint.
TEST_F(MainFormTest, MissingDataFolderWarnsAtFirstPaintAndRuns) {
  fs::remove(root / "selvane");
  TForm1 form;
  form.FormCreate({});
  EXPECT_FALSE(SelvaneState.CannotStart);
  form.show();
  form.FormPaint();
  EXPECT_TRUE(form.isVisible());
  // The warning is searched among the messages shown and not expected at a fixed place, so another
  // message before or after it doesn't upset the test.
  bool warned = false;
  for (const std::string& m : prompter.Messages())
    warned |= m.find("Directory " + (root / "selvane").string() + " not found") != std::string::npos;
  EXPECT_TRUE(warned);
}

// "-LADICI" is passed where the switch is "-ladici", so Ladici has to stay false and the
// site-symmetry item hidden. The two switches spelled as expected do act: the first lists the
// parameters in their given order, itself included, and the second shows ToolButton22.
TEST_F(MainFormTest, SwitchesAreCaseSensitiveAndParamStrListsTheParameters) {
  TForm1 form;
  Start(form, {"-LADParamStr", "-LADPomToolb", "-LADICI", "x+y"});
  EXPECT_EQ(form.Memo1->Lines.All(), (std::vector<std::string>{"-LADParamStr", "-LADPomToolb", "-LADICI", "x+y"}));
  EXPECT_TRUE(form.Item("ToolButton22")->isVisible());
  EXPECT_FALSE(SelvaneState.Ladici);
  EXPECT_FALSE(form.Item("miSiteSymmetryAll")->isVisible());
}

// The first parameter without a leading dash is taken as the file, even when it follows "-macro".
// So "a+b" is opened once as a file and also split at the plus into the macros a and b; "x.vze"
// comes later and is neither opened nor run.
TEST_F(MainFormTest, FirstPaintOpensTheFirstFileThenRunsMacrosAndOnlyOnce) {
  std::vector<std::string> opened, ran;
  // Returns 2, a result the tests elsewhere count as a failed read, since they ask for less than
  // 2. The macros are expected to run all the same.
  SelvaneHooks.OpenStructureFile = [&opened](std::string& name, tvzd&) {
    opened.push_back(name);
    return 2;
  };
  SelvaneHooks.RunMacroCommand = [&ran](const std::string& c) { ran.push_back(c); };
  TForm1 form;
  Start(form, {"-macro", "a+b", "x.vze", "-macro", "exit"});
  // A second paint must not open or run anything again: the two lists below would then hold their
  // entries twice.
  form.FormPaint();
  EXPECT_EQ(opened, (std::vector<std::string>{"a+b"}));
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "exit"}));

  // The first form's start has marked its progress in this shared state, so it is reset before a
  // second form can go through its own start.
  SelvaneState.reset();
  ran.clear();
  int saved = 0;
  SelvaneHooks.SaveP1Struct = [&saved] { ++saved; };
  TForm1 second;
  // With -PomExeExit the P1 structure is saved once and the window closes. The macro after it must
  // not run, which the empty list shows.
  Start(second, {"x.vze", "-PomExeExit", "-macro", "savevze"});
  EXPECT_EQ(saved, 1);
  EXPECT_TRUE(ran.empty());
  EXPECT_FALSE(second.isVisible());
}

// The numbers follow from the cell. The primitive edge is 5.6402 / sqrt(2) = 3.9882 with an angle
// of 60 degrees. Of the 192 positions, 192 / 4 = 48 belong to one lattice point. Four Na and four
// Cl make eight atoms, and 8 / Z = 8 / 4 = 2 gives "At/Z=2(2.00)".
TEST_F(MainFormTest, RockSaltIsShownInGridsStatusBarsAndCaption) {
  TForm1 form;
  form.resize(1300, 500);
  Start(form, {NaCl()});
  const tvzd& v = vzdp[0];
  ASSERT_EQ(v.AtomCount, 2);
  EXPECT_EQ(Trimmed(form.StringGridVzd->Cell(4, 2)), "0.5000 (0)");
  EXPECT_EQ(Trimmed(form.StringGridVzd->Cell(1, 2)), "Cl1");
  EXPECT_EQ(form.StringGridLatt->Cell(9, 0), "a,Prim");
  EXPECT_EQ(form.StringGridLatt->Cell(10, 0), "alpha,Prim");
  EXPECT_EQ(Trimmed(form.StringGridLatt->Cell(9, 1)), "3.9882");
  EXPECT_EQ(Trimmed(form.StringGridLatt->Cell(10, 1)), "60.00");
  EXPECT_EQ(Trimmed(form.StringGridLatt->Cell(1, 1)), "5.6402 (0)");
  EXPECT_EQ(Trimmed(form.StatusBarVzd->PanelText(6)), "M=192 P:48");
  EXPECT_EQ(Trimmed(form.StatusBarVzd->PanelText(7)), "i");
  EXPECT_EQ(Trimmed(form.StatusBarVzd->PanelText(8)), "Z=4");
  EXPECT_EQ(Trimmed(form.StatusBarVzd->PanelText(9)), "At/Z=2(2.00)");
  EXPECT_EQ(Trimmed(form.StatusBarVzd->PanelText(10)), "NaCl");
  EXPECT_EQ(Trimmed(form.StatusBar1->PanelText(0)), "Pos: 2");
  EXPECT_EQ(form.Caption(), "Selvane V260702 - nacl.vze");
  EXPECT_EQ(form.SelectedAtom(), 1);

  // Atom arrays count from 1, so index 2 is Cl1 and matches grid row 2 below the headings. Writing
  // into the slot changes nothing on screen until ShowStructure copies it into the grids.
  vzdp[0].NuclearCharge[2] = 25.5;
  form.ShowStructure();
  EXPECT_EQ(form.StringGridVzd->Cell(2, 2), "25.50");
  // No bond-valence sum yet: the cell is empty, not a valence of 0.
  EXPECT_EQ(form.StringGridVzd->Cell(13, 1), "");
  vzdp[0].Bvs[1] = 1.04;
  form.ShowStructure();
  EXPECT_EQ(Trimmed(form.StringGridVzd->Cell(13, 1)), "1.04");

  // Saved once for a look at the window.
  QTest::qWait(50);
  QImage shot = form.grab().toImage();
  EXPECT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save("selvane_rocksalt.png"));  // in the build folder, where ctest runs
}

// The extra lattice columns change their meaning with the cell. Rhombohedral axes get the
// hexagonal setting. The Pbnm cell gets a, b and c / sqrt(2), where 7.7 / 1.41421 = 5.4447 lies
// close to the other two edges; it has no angle column, so that column is blank down from its
// heading.
TEST_F(MainFormTest, PrimitiveCellColumnsForRhombohedralAxesAndOrthorhombicPerovskite) {
  TForm1 form;
  Start(form, {Write("r.vze", "Rhombohedral\n 5.5 5.5 5.5 55 55 55\nR-3cR 2\nFe1 0 0 0.35 1 3 0.5\n")});
  EXPECT_EQ(form.StringGridLatt->Cell(9, 0), "a,Hex");
  EXPECT_EQ(form.StringGridLatt->Cell(10, 0), "alpha,Hex");

  // The slots and the start state are shared between forms. Without both resets the second form
  // would begin with the first one's structure and with its start already done.
  ResetVzdp();
  TForm1 second;
  SelvaneState.reset();
  Start(second, {Write("p.vze", "Perovskite\n 5.4 5.5 7.7 90 90 90\nPbnm 4\nCa1 0.99 0.05 0.25 1 2 0.5\n")});
  EXPECT_EQ(second.StringGridLatt->Cell(9, 0), "a,b,c/sqrt(2)");
  EXPECT_EQ(Trimmed(second.StringGridLatt->Cell(9, 1)), "5.4000");
  EXPECT_EQ(Trimmed(second.StringGridLatt->Cell(9, 2)), "5.5000");
  EXPECT_EQ(Trimmed(second.StringGridLatt->Cell(9, 3)), "5.4447");
  for (int r = 0; r <= 3; ++r) EXPECT_EQ(second.StringGridLatt->Cell(10, r), "");
}

// Reads the structure straight into slot 0 and not through Start, so that the report in the pane
// can come from the StructureChangedQuiet call alone. The cell 4 4 5 with right angles is
// tetragonal, while Pm-3m needs three equal edges.
TEST_F(MainFormTest, CubicGroupOverTetragonalCellGivesThreeLines) {
  TForm1 form;
  form.FormCreate({});
  std::string name = Write("t.vze", "Tetragonal\n 4 4 5 90 90 90\nPm-3m 1\nSr1 0 0 0 1 2 0.5\n");
  ASSERT_LT(ReadVze(name, vzdp[0]), 2);
  // Drops what the reader may have noted. The last check, that nothing is pending, then speaks
  // about the quiet update alone: its report goes to the pane and not into a dialog.
  ClearMessages();
  form.StructureChangedQuiet();
  std::vector<std::string> lines = form.Memo1->Lines.All();
  // Joined with line ends, so that the searches don't depend on which line holds which part, and
  // the whole pane can be printed when one of them fails.
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  EXPECT_NE(all.find("Space group Pm-3m: Cubic"), std::string::npos) << all;
  EXPECT_NE(all.find("does not match lattice: Tetragonal"), std::string::npos) << all;
  EXPECT_NE(all.find("(a=4.000000 b=4.000000 c=5.000000 alpha=90.00 beta=90.00 gamma=90.00)"), std::string::npos)
      << all;
  EXPECT_TRUE(PendingMessages().empty());
}

// Two things decide whether a command is enabled: the structure, as with Transform R for a group
// in R setting, and the mode, as with the switches for a running search or fit. The mode switches
// are tried in pairs, off and on again, because a window that stays disabled after a calculation
// would be unusable.
TEST_F(MainFormTest, MenuSkeletonSwitchesAndSymmetryMenu) {
  TForm1 form;
  Start(form, {Write("r.vze", "R\n 5.5 5.5 5.5 55 55 55\nR-3mR 1\nFe1 0 0 0 1 3 0.5\n")});
  EXPECT_TRUE(form.Item("miTransformR1")->isEnabled());
  form.EnableMainCommands(false);
  for (const char* m : {"miFile1", "miOneAtom1", "miAllAtoms1", "miOutput1", "miWien2k1", "miSymmetry1", "miEdit1",
                        "miTools1"})
    EXPECT_FALSE(form.MenuAction(m)->isEnabled()) << m;
  EXPECT_TRUE(form.MenuAction("miHelp1")->isEnabled());
  for (const char* t : {"ToolButton4", "ToolButton5", "ToolButton13", "ToolButton15"})
    EXPECT_FALSE(form.Item(t)->isEnabled()) << t;
  EXPECT_FALSE(form.Edit1->isEnabled());
  EXPECT_FALSE(form.SpinButton1->isEnabled());
  EXPECT_TRUE(form.Item("ToolButton20")->isEnabled()) << "ClO stays";
  form.EnableMainCommands(true);
  EXPECT_TRUE(form.MenuAction("miFile1")->isEnabled());
  // The fit keeps the distance lists, the picture, options and exit usable.
  form.SetMainFitMode(true);
  EXPECT_FALSE(form.MenuAction("miFile1")->isEnabled());
  for (const char* t : {"ToolButton4", "ToolButton15", "ToolButton3"}) EXPECT_FALSE(form.Item(t)->isEnabled()) << t;
  for (const char* t : {"ToolButton1", "ToolButton2", "ToolButton21", "ToolButton8", "ToolButton13", "ToolButton5"})
    EXPECT_TRUE(form.Item(t)->isEnabled()) << t;
  EXPECT_TRUE(form.Edit1->isEnabled());
  form.SetMainFitMode(false);
  EXPECT_TRUE(form.MenuAction("miFile1")->isEnabled());
  EXPECT_TRUE(form.Item("ToolButton4")->isEnabled());

  ResetVzdp();
  SelvaneState.reset();
  TForm1 second;
  // The group Fd-3mS enables the off-origin transformation, while the submenu for rotating and
  // swapping axes is off for this cubic cell.
  Start(second, {Write("s.vze", "Spinel\n 8.08 8.08 8.08 90 90 90\nFd-3mS 8\nMg1 0.125 0.125 0.125 1 2 0.5\n")});
  EXPECT_TRUE(second.Item("miTransformOffOrigin1")->isEnabled());
  EXPECT_FALSE(second.MenuAction("miRotateSwapAxes1")->isEnabled());
}

// With the button down, BeginOutput empties the pane, so of the two outputs just "two" is left,
// without a heading. With the button up, the old text stays and a heading is added instead: "===
// nacl ===" has 12 characters and 28 more fill it up to 40.
TEST_F(MainFormTest, ClearOutputButtonFollowsItsDownState) {
  TForm1 form;
  Start(form, {NaCl()});
  QAction* clo = form.Item("ToolButton20");
  clo->trigger();
  EXPECT_TRUE(SelvaneState.ClearOutput);
  form.BeginOutput();
  form.Memo1->Lines.Add("one");
  form.EndOutput();
  form.BeginOutput();
  form.Memo1->Lines.Add("two");
  form.EndOutput();
  EXPECT_EQ(form.Memo1->Lines.All(), (std::vector<std::string>{"two"}));
  clo->trigger();
  EXPECT_FALSE(SelvaneState.ClearOutput);
  form.BeginOutput();
  EXPECT_EQ(form.Memo1->Lines.All().back(), "=== nacl ===" + std::string(28, '='));
}

// The built program, offscreen, under the scripted prompter, at a root
// without space-group folder: it reports and ends by itself.
TEST_F(MainFormTest, ProgramWithoutSpaceGroupFolderEndsByItself) {
  // The child process reads its root from the environment, so taking the link away here is enough
  // to make it fail.
  fs::remove(root / "spg");
  std::string answers = Write("answers.txt", "");
  std::string log = (root / "prompter.log").string();
  QProcess p;
  // Starts from the system environment so that the program still finds its libraries, then
  // overrides what has to be fixed. HOME points into the test's root to keep the user's own files
  // out. Leak detection is off, because leaks reported at exit would change the exit code that is
  // checked.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("MORVELAN", QString::fromStdString(root.string()));
  env.insert("MORVELAN_SCRIPTED_PROMPTER", QString::fromStdString(answers));
  env.insert("MORVELAN_SCRIPTED_PROMPTER_LOG", QString::fromStdString(log));
  env.insert("HOME", QString::fromStdString(root.string()));
  env.insert("ASAN_OPTIONS", "detect_leaks=0");
  p.setProcessEnvironment(env);
  p.start(SELVANE_EXE, {});
  // The wait is the real test: a dialog that nobody answers or an event loop that goes on would
  // run into the 60 seconds. The log is read after it, when the process has finished writing.
  ASSERT_TRUE(p.waitForFinished(60000)) << "the program did not end by itself";
  EXPECT_NE(p.exitCode(), 0);
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Directory " + (root / "spg").string() + " not found"), std::string::npos) << text;
  EXPECT_NE(text.find("!! SELVANE CANNOT START !!"), std::string::npos) << text;
  EXPECT_NE(text.find("[-> Ok]"), std::string::npos) << text;
}

// The about box is attached before Start, and its label and memo are checked after it; they have
// to hold the version and the list of space-group files by then.
TEST_F(MainFormTest, AboutBoxLadiciWindowAndScreenScale) {
  TForm1 form;
  ui::TAboutUBox about;
  form.AboutBox = &about;
  Start(form, {"-ladici", "-LADVzdPom"});
  EXPECT_NE(about.Label2->text().toStdString().find("Selvane V260702"), std::string::npos);
  std::vector<std::string> memo = about.Memo2->Lines.All();
  EXPECT_NE(std::find(memo.begin(), memo.end(), "Space group SPG files:"), memo.end());
  EXPECT_TRUE(form.Item("miSitesymmetry1")->isVisible());
  EXPECT_TRUE(ui::UnitPomDlg().isVisible());
  EXPECT_TRUE(VzdTrace.On);
  VzdTraceLine(1, "slot trace");
  EXPECT_EQ(ui::UnitPomDlg().Memo1->Lines.All().back(), "slot trace");
  // The trace is switched off before its window goes, since VzdTraceLine writes into that window's
  // memo, as the check above shows.
  VzdTrace.reset();
  ui::DestroyUnitPomDlg();
  // The scale is the resolution divided by 96: 120 / 96 = 1.25 and 72 / 96 = 0.75. The value 96
  // itself is the exception, with 1.2 in place of 1.
  EXPECT_DOUBLE_EQ(ScreenScaleOf(96), 1.2);
  EXPECT_DOUBLE_EQ(ScreenScaleOf(120), 1.25);
  EXPECT_DOUBLE_EQ(ScreenScaleOf(72), 0.75);
  // The smallest window size follows the scale: 450 and 225 at 0.75 correspond to 600 and 300 at a
  // scale of 1.
  form.ApplyScreenScale(72);
  EXPECT_EQ(form.minimumWidth(), 450);
  EXPECT_EQ(form.minimumHeight(), 225);
}

// ShowStatus puts one blank before the text, which is why that comparison isn't trimmed.
// ShowPendingStatus takes the text from VzdpState.LastChange and empties it, so a change is
// reported once and not again at the next update.
TEST_F(MainFormTest, StatusPanelTexts) {
  TForm1 form;
  Start(form, {NaCl()});
  form.ShowStatus("Saved as x.dst");
  EXPECT_EQ(form.StatusBar1->PanelText(3), " Saved as x.dst");
  VzdpState.LastChange = "Fm-3m => Fm-3m";
  form.ShowPendingStatus();
  EXPECT_EQ(Trimmed(form.StatusBar1->PanelText(3)), "Fm-3m => Fm-3m");
  EXPECT_TRUE(VzdpState.LastChange.empty());
  form.ClearStatus();
  EXPECT_EQ(Trimmed(form.StatusBar1->PanelText(3)), "");
  EXPECT_EQ(Trimmed(form.StatusBarVzdHlav->PanelText(0)), "Rock salt");
}

TEST_F(MainFormTest, EditsThroughInputBoxesAndTheSpinButton) {
  TForm1 form;
  Start(form, {NaCl()});
  // The answers are used up in this order: one for Edit Z, then two for Change Volume. The third
  // carries a text but is marked as cancelled, so its "50" must have no effect.
  prompter.inputs = {{true, "-8"}, {true, "110%"}, {false, "50"}};
  // The sign is kept in the structure and left out of the display: -8 is stored, and the panel
  // shows Z=8.
  form.Item("miEditZ1")->trigger();
  EXPECT_EQ(vzdp[0].FormulaUnits, -8);
  EXPECT_EQ(Trimmed(form.StatusBarVzd->PanelText(8)), "Z=8");
  form.Item("miChangeVolume1")->trigger();
  // A volume of 110% stretches the three edges alike, so each grows by the cube root of 1.1, which
  // is 1.0322801: 5.6402 becomes about 5.8223.
  EXPECT_NEAR(vzdp[0].CellLen[0], 5.6402 * 1.0322801, 1e-5);
  form.Item("miChangeVolume1")->trigger();  // cancelled
  EXPECT_NEAR(vzdp[0].CellLen[0], 5.6402 * 1.0322801, 1e-5);
  // One step is 0.1, and the text is written without trailing zeros: 3.0 goes down to "2.9" and
  // back up to "3". LimitText has to follow the field, since the listings don't read the field
  // itself.
  form.Edit1->setText("3.0");
  form.SpinButton1->stepDown();
  EXPECT_EQ(form.Edit1->text().toStdString(), "2.9");
  EXPECT_EQ(SelvaneState.LimitText, "2.9");  // what the listings read
  form.SpinButton1->stepUp();
  EXPECT_EQ(form.Edit1->text().toStdString(), "3");
}

// The settings have to be on disk before FormCreate reads them from the config folder that WinDir
// points to. The list ";;;;70" has four empty entries, so 70 lands at index 4. The window size is
// taken as written, while a column width is stored unscaled and multiplied on use: at a scale of
// 1.2 it becomes 84.
TEST_F(MainFormTest, StoredWindowSizeFromTheSettingsFile) {
  Write("config/Selvane.ini", "[Form]\nWidth=900\nHeight=450\nOutputLeft=500\nColumnWidths_Atoms=;;;;70\n");
  TForm1 form;
  form.FormCreate({});
  EXPECT_EQ(form.width(), 900);
  EXPECT_EQ(form.height(), 450);
  EXPECT_EQ(SettingsState.AtomColumnWidths[4], 70);
  EXPECT_EQ(form.StringGridVzd->ColWidth(4), static_cast<int>(std::lround(70 * SelvaneState.ScreenScale)));
}

TEST_F(MainFormTest, ListingCommandsWriteToTheOutputPane) {
  TForm1 form;
  Start(form, {NaCl()});
  form.cbHadjust->setChecked(false);
  // The limit lies between the first two shells of the sodium atom: six chlorine atoms at 5.6402 /
  // 2 = 2.820, and the next sodium atoms at 3.988, which must stay out.
  form.Edit1->setText("3.0");
  form.StringGridVzd->SetRow(1);
  form.Item("ToolButton1")->trigger();
  const std::vector<std::string> lines = form.Memo1->Lines.All();
  EXPECT_NE(std::find(lines.begin(), lines.end(), " Na1 - Cl1   2.820(0) 6\u00D7"), lines.end());
  EXPECT_EQ(Trimmed(form.StatusBar1->PanelText(3)), "X:-1,1 Y:-1,1 Z:-1,1");
  // The edit commands refuse an empty structure without asking.
  ResetVzdp();
  form.Item("miRotatepolyedra1")->trigger();
  form.Item("miEditZ1")->trigger();
  EXPECT_TRUE(prompter.calls.empty());
}

// The commands are triggered through their menu actions, so the wiring of the menu is tested along
// with the output. The pane is cleared between the steps where a line left by an earlier command
// could satisfy a later check.
TEST_F(MainFormTest, SymmetryCommandsFromTheMenus) {
  TForm1 form;
  Start(form, {NaCl()});
  form.Item("miSpaceGroupInfo1")->trigger();
  std::vector<std::string> lines = form.Memo1->Lines.All();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), vzdp[0].CrystalSystemText.str());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Centrosymmetric"), lines.end());
  form.Item("miSymmetrypositions1")->trigger();
  lines = form.Memo1->Lines.All();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  1:  x          y          z         "), lines.end());
  form.Memo1->Lines.Clear();
  // The single-atom commands work on the selected grid row. Row 2 is Cl1, so lines beginning with
  // Cl1 are expected and lines beginning with Na1 must not appear.
  form.StringGridVzd->SetRow(2);
  form.Item("miOneRelativeCoord1")->trigger();
  lines = form.Memo1->Lines.All();
  EXPECT_NE(std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Cl1", 0) == 0; }),
            lines.end());
  EXPECT_EQ(std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Na1", 0) == 0; }),
            lines.end());
  form.Memo1->Lines.Clear();
  form.Item("PhaseInfo1")->trigger();
  lines = form.Memo1->Lines.All();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Rock salt"), lines.end());
  // Picture positions wait for a drawn picture.
  form.Memo1->Lines.Clear();
  form.Item("miOutputPictureRelCoor1")->trigger();
  EXPECT_TRUE(form.Memo1->Lines.All().empty());
  // Created after the first try on purpose: before it the position command stays silent, and the
  // same command writes its lines once miPicture1 has drawn the picture.
  TPictDlg picture;  // the program creates it at start-up
  form.Item("miPicture1")->trigger();
  form.Item("miOutputPictureRelCoor1")->trigger();
  lines = form.Memo1->Lines.All();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Na1,1\t0.00000\t0.00000\t0.00000"), lines.end());
  // In P1 the positions that symmetry generated become atoms of their own: four Na and four Cl,
  // with the identity as the one operator left.
  form.Item("miTransformtoP11")->trigger();
  EXPECT_EQ(vzdp[0].AtomCount, 8);
  EXPECT_EQ(vzdp[0].SymOpCount, 1);
  // The Cancel button shows only while a search runs.
  form.ShowCancelButton(true);
  EXPECT_TRUE(form.Item("btnCancel_Action")->isVisible());
  form.ShowCancelButton(false);
  EXPECT_FALSE(form.Item("btnCancel_Action")->isVisible());
}

TEST_F(MainFormTest, PictureSwitchShowsOnlyThePictureAndHardCopyGoesToTheClipboard) {
  // The picture's two state objects aren't part of ResetProgram, so this test resets them itself,
  // at its start and again at its end.
  PictState.reset();
  PictModel.reset();
  {
    // The inner block ends the first form and its picture before the second pair is created, so
    // the two starts don't meet.
    TForm1 form;
    TPictDlg pict;
    pict.MainForm = &form;
    pict.MainView = &form;
    Start(form, {NaCl(), "-picture"});
    EXPECT_TRUE(pict.isVisible());
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(pict.Item("HideSelvane1")->isChecked());
    // The switch is used up by the start: once the picture is shown and the main window hidden,
    // the flag is down again.
    EXPECT_FALSE(SelvaneState.PictureAtStart);
    EXPECT_TRUE(PictState.PictureDrawn);
    EXPECT_EQ(pict.Caption(), "Selvane Picture - nacl.vze");
    // "Hard Copy": the chart as PNG and SVG.
    QApplication::clipboard()->clear();
    pict.Item("HardCopy1")->trigger();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasImage() || data->hasFormat("image/png"));
    EXPECT_TRUE(data->hasFormat("image/svg+xml"));
    // Closing the picture shows the main window again.
    pict.Item("ClosePicture1")->trigger();
    EXPECT_FALSE(pict.isVisible());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(pict.Item("HideSelvane1")->isChecked());
    // Without the switch the picture stays closed.
    SelvaneState.reset();
  }
  TForm1 form;
  TPictDlg pict;
  pict.MainForm = &form;
  Start(form, {NaCl()});
  EXPECT_FALSE(pict.isVisible());
  EXPECT_TRUE(form.isVisible());
  PictState.reset();
  PictModel.reset();
}

// Runs the real macro interpreter through the hook. Command names are compared with their case, so
// ROTOKT3 and SaveVze are reported and skipped, and the two valid commands after them still run.
TEST_F(MainFormTest, MacroCommands) {
  SelvaneHooks.RunMacroCommand = nullptr;
  TForm1 form;
  TRotOktDlg rotOkt;
  rotOkt.View = &form;
  // Set after the form and the rotation dialog exist and before Start, since the hook keeps a
  // reference to the form and is called within the first paint.
  SelvaneHooks.RunMacroCommand = [&form](const std::string& c) { RunMacroCommand(form, c); };
  const std::string file = NaCl();
  Start(form, {file, "-macro", "ROTOKT3+SaveVze+rotokt0,abc+savememo"});
  const std::vector<std::string> shown = prompter.Messages();
  // The unknown commands are reported together, so the last message has to name both. The test for
  // an empty list avoids back() on it and lets the expectations below fail with a readable text.
  const std::string all = shown.empty() ? std::string() : shown.back();
  EXPECT_NE(all.find("Macro command not recognized: ROTOKT3"), std::string::npos) << all;
  EXPECT_NE(all.find("Macro command not recognized: SaveVze"), std::string::npos) << all;
  // rotokt0,abc: nothing rotated, two listings, the name changed.
  const std::vector<std::string> lines = form.Memo1->Lines.All();
  // The list "0,abc" has two items and gives two listings, although neither of them rotates an
  // atom. The structure's name gets "_rotokt" and loses its extension, and the savememo that
  // follows builds its file name from that.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "LOCAL ROTATION MATRICES"), 2);
  EXPECT_EQ(vzdp[0].FileName.str(), (root / "nacl_rotokt").string());
  // savememo: the pane with its own MAKRO line.
  std::ifstream dst(root / "nacl_rotokt.dst");
  std::stringstream text;
  text << dst.rdbuf();
  EXPECT_NE(text.str().find("MAKRO: savememo (nacl_rotokt)"), std::string::npos) << text.str();
  EXPECT_TRUE(SelvaneState.ClearOutput);
  EXPECT_TRUE(form.isVisible());
}

TEST_F(MainFormTest, LongAtomListOfAMacroRunsInLinearTime) {
  // A damaged command line: a rotokt list of 60,000 items, each one listing
  // of the rotation matrices. Cutting the items off the front of the text
  // and counting the pane's lines before each line added copied the whole
  // text each time: quadratic, most of an hour; now seconds.
  SelvaneHooks.RunMacroCommand = nullptr;
  TForm1 form;
  TRotOktDlg rotOkt;
  rotOkt.View = &form;
  Start(form, {NaCl()});
  std::string command = "rotokt";
  // Builds 60,000 items, "0," for even and "x," for odd numbers, so about 120,000 characters. The
  // comma after the last item must not count as one more item, which the exact number of listings
  // checks.
  for (int i = 0; i < 60000; ++i) command += i % 2 ? "x," : "0,";
  // The steady clock isn't moved by changes of the system time. Just the macro is measured,
  // without the start of the form or the building of the command.
  const auto begin = std::chrono::steady_clock::now();
  RunMacroCommand(form, command);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  const std::vector<std::string> lines = form.Memo1->Lines.All();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "LOCAL ROTATION MATRICES"), 60000);
  // A wide limit, meant to tell linear from quadratic growth and not to measure speed, so that
  // slow machines pass as well.
  EXPECT_LT(seconds, 60.0);
  // The suffix is there once, however many items the list has.
  EXPECT_EQ(vzdp[0].FileName.str(), (root / "nacl_rotokt").string());
}

TEST_F(MainFormTest, MacroSearchSaveAndExit) {
  // The P1 expansion of rock salt: the search finds the cubic group again.
  {
    // This part works without a form, so the settings and the space-group folder, which the
    // program's start would set up, have to be prepared by hand before the first structure is
    // read.
    InitMorvIni();
    SpgDirectory();  // as the program's start does
    std::string name = NaCl();
    ASSERT_LT(ReadVze(name, vzdp[0]), 2);
    ASSERT_TRUE(GenerateNeighbours(vzdp[0], vzdgen()));
    ASSERT_TRUE(ExpandToP1());
    ASSERT_TRUE(SaveVze((root / "x.vze").string(), vzdp[0], 1));
    ASSERT_EQ(vzdp[0].AtomCount, 8);
  }
  // Slot 0 still holds the expanded structure. Emptied here, so that what the form works on can
  // come from the file alone.
  ResetVzdp();
  TForm1 form;
  SelvaneHooks.RunMacroCommand = [&form](const std::string& c) { RunMacroCommand(form, c); };
  // The three macros depend on their order: the search replaces the structure in slot 0, savevze
  // writes it over x.vze, and exit closes the window.
  Start(form, {(root / "x.vze").string(), "-macro", "searchsg+savevze+exit"});
  EXPECT_FALSE(form.isVisible());
  std::string name = (root / "x.vze").string();
  // Read back into slot 1, apart from the structure the form holds in slot 0. Two atoms where the
  // file had eight show that the reduced structure was really saved.
  tvzd& w = vzdp[1];
  ASSERT_LT(ReadVze(name, w), 2);
  EXPECT_EQ(w.AtomCount, 2);
  EXPECT_NE(w.SpaceGroup.str().find("m-3m"), std::string::npos) << w.SpaceGroup.str();
}

// Walks through commands that end in a dialog or a file. They share one form and one prompter, so
// calls.back() refers to the command just run, and its answer has to be queued before the command
// starts.
TEST_F(MainFormTest, DimensionsSaveRmtHeaderAndOutputSave) {
  TForm1 form;
  Start(form, {NaCl()});
  const std::string ini = (root / "Ini").string();
  EXPECT_EQ(DimensionsText(), "Max. atoms*eq.positions: 38400\r\nat:200 at*ek:38400\r\n=== Distances ===\r\n"
                              "Max. bonds: 100\r\nMax. angles: 500\r\n\r\n" + MorvIni.MorvIniDir);
  // Compares the beginning of the settings folder with the test's root, to make sure that the
  // program doesn't work with a folder of the user.
  EXPECT_EQ(MorvIni.MorvIniDir.substr(0, root.string().size()), root.string());
  ASSERT_NE(form.Item("miHelp2"), nullptr);
  EXPECT_EQ(form.Item("miHelp2")->text().toStdString(), "Contents");
  EXPECT_EQ(form.Item("miHelp2")->shortcut().toString().toStdString(), "F1");
  // Without a manual the command says which file it looked for.
  SettingsState.HelpFile = (root / "no-such-manual.html").string();
  form.Item("miHelp2")->trigger();
  ASSERT_FALSE(prompter.calls.empty());
  EXPECT_EQ(prompter.calls.back().text, "Help file " + SettingsState.HelpFile + " not found");
  EXPECT_NE(form.Item("miAbout1"), nullptr);
  // Save RMT: No writes nothing, Yes the [RMT] section and the report.
  vzdp[0].Rmt[1] = 1.2;
  vzdp[0].Rmt[2] = 1.1;
  const fs::path lapw = root / "LapwPar.ini";
  // The refusal comes first, while the file doesn't exist yet; after a save, its absence could no
  // longer be checked.
  prompter.dialogAnswers.push_back(mrNo);
  form.SaveRmtCommand();
  EXPECT_FALSE(fs::exists(lapw));
  prompter.dialogAnswers.push_back(mrYes);
  form.SaveRmtCommand();
  EXPECT_EQ(prompter.calls.back().text, "Save RMT in " + lapw.string() + "?");
  ASSERT_TRUE(fs::exists(lapw));
  std::ifstream in(lapw);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("[RMT]"), std::string::npos) << text.str();
  // The report: one line per element, in Bohr.
  const std::vector<std::string> memo = form.Memo1->Lines.All();
  // The radii are set in Angstrom and reported in Bohr: 1.2 becomes about 2.27 and 1.1 about 2.08.
  // The expected line is built with the same format, so a change in the padding has to be made in
  // both places.
  const auto na = std::find(memo.begin(), memo.end(), FormatText("%s%4s %6.2f", "", "Na", 1.2 / AngstromPerBohr));
  // Both checks stop the test before na[1] is read, which would lie outside the list if the Na
  // line were missing or the last one.
  ASSERT_NE(na, memo.end());
  ASSERT_NE(na + 1, memo.end());
  EXPECT_EQ(na[1], FormatText("%s%4s %6.2f", "", "Cl", 1.1 / AngstromPerBohr));
  EXPECT_NE(form.StatusBar1->PanelText(3).find("RMT saved in " + lapw.string()), std::string::npos);
  // The header edit, at most 255 characters.
  prompter.inputs.push_back({true, std::string(300, 'h')});
  form.EditHeader();
  EXPECT_EQ(vzdp[0].Title.str(), std::string(255, 'h'));
  // Output > Save: the pane as <name>.dst.
  FileDialogResult chosen;
  chosen.files = {(root / "out.dst").string()};
  prompter.files.push_back({true, chosen});
  form.SaveOutputCommand();
  // The dialog is offered a name made from the structure's, nacl.dst, but the file written is the
  // one chosen there, out.dst.
  EXPECT_EQ(prompter.calls.back().request.fileName, (root / "nacl.dst").string());
  ASSERT_TRUE(fs::exists(root / "out.dst"));
  EXPECT_EQ(morvelan::test::ReadLines((root / "out.dst").string()), form.Memo1->Lines.All());
  EXPECT_EQ(form.StatusBar1->PanelText(3), " Saved as " + (root / "out.dst").string());
  // Into a folder that is gone: said at once with the file's name, no
  // "Saved as", nothing made.
  form.ShowStatus("");
  const std::string gone = (root / "gone" / "out.dst").string();
  chosen.files = {gone};
  prompter.files.push_back({true, chosen});
  ClearMessages();
  form.SaveOutputCommand();
  ASSERT_FALSE(prompter.Messages().empty());
  EXPECT_NE(prompter.Messages().back().find("Cannot write " + gone), std::string::npos) << prompter.Messages().back();
  EXPECT_EQ(form.StatusBar1->PanelText(3).find("Saved as"), std::string::npos) << form.StatusBar1->PanelText(3);
  EXPECT_FALSE(fs::exists(root / "gone"));
}

// The macros that save write files their readers take back, beside the
// structure; beside a structure whose folder is gone each names its file and
// makes nothing.
TEST_F(MainFormTest, MacroSavesReadBackOrNameTheirFile) {
  TForm1 form;
  Start(form, {NaCl()});
  const tvzd& v = vzdp[0];
  ASSERT_GT(v.AtomCount, 0);
  const std::string base = (root / "nacl").string();
  RunMacroCommand(form, "savevze");
  RunMacroCommand(form, "savepcr");
  RunMacroCommand(form, "savestruct");
  RunMacroCommand(form, "savememo");
  // (The struct save may note its sphere sizes; no write failed.)
  for (const std::string& m : PendingMessages()) {
    EXPECT_EQ(m.find("Cannot write"), std::string::npos) << m;
    EXPECT_EQ(m.find("File access error"), std::string::npos) << m;
  }
  // The tolerance for the edges is a parameter because the files don't carry the same number of
  // digits: 1e-5 is asked of the .vze and .struct files and 1e-4 of the .pcr file. The angles
  // share one limit of 1e-3.
  auto sameCell = [&v](const tvzd& w, double tolerance) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(w.CellLen[k], v.CellLen[k], tolerance) << k;
      EXPECT_NEAR(w.CellAng[k], v.CellAng[k], 1e-3) << k;
    }
  };
  {
    std::string name = base + ".vze";
    // Slot 1 is emptied before each of the three reads, so that values from the format read before
    // can't stand in for something the next reader left out.
    ClearVzd(vzdp[1]);
    ASSERT_LT(ReadVze(name, vzdp[1]), 2) << MessageCollector.text;
    sameCell(vzdp[1], 1e-5);
    ASSERT_EQ(vzdp[1].AtomCount, v.AtomCount);
    for (int i = 1; i <= v.AtomCount; ++i)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(vzdp[1].Xyz[i][k], v.Xyz[i][k], 1e-5) << i;
  }
  {
    tpcrhead header;
    TPcrJob job;
    int phase = 1;
    ClearVzd(vzdp[1]);
    ASSERT_LT(ReadPcrPhase(1, base + ".pcr", phase, vzdp[1], job, header), 2) << MessageCollector.text;
    EXPECT_EQ(vzdp[1].SpaceGroup.str(), v.SpaceGroup.str());
    sameCell(vzdp[1], 1e-4);
    ASSERT_EQ(vzdp[1].AtomCount, v.AtomCount);
    for (int i = 1; i <= v.AtomCount; ++i)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(vzdp[1].Xyz[i][k], v.Xyz[i][k], 1e-5) << i;
  }
  {
    std::string name = base + ".struct";
    // For this format just the cell is compared, not the atoms.
    ClearVzd(vzdp[1]);
    ASSERT_LT(ReadStruct(name, vzdp[1], Options), 2) << MessageCollector.text;
    sameCell(vzdp[1], 1e-5);
  }
  const std::vector<std::string> dst = morvelan::test::ReadLines(base + ".dst");
  ASSERT_FALSE(dst.empty());
  EXPECT_NE(std::find(dst.begin(), dst.end(), "MAKRO: savememo (nacl.vze)"), dst.end());
  // The macros build their file names from the structure's own name, so moving that name into a
  // folder that doesn't exist makes the four saves fail without touching the files made before.
  vzdp[0].FileName = (root / "gone" / "nacl.vze").string();
  for (const char* command : {"savevze", "savepcr", "savestruct", "savememo"}) {
    ClearMessages();
    RunMacroCommand(form, command);
    const std::string messages = MessageCollector.text;
    // Searches up to the dot after "nacl", so one text fits the four different extensions.
    EXPECT_NE(messages.find((root / "gone" / "nacl.").string()), std::string::npos) << command << ": " << messages;
    EXPECT_FALSE(fs::exists(root / "gone")) << command;
  }
  ClearMessages();
}

// The built program as a process: offscreen, the scripted prompter, the
// suite root of the test; it must end by itself through "exit" or -PomExeExit.
TEST_F(MainFormTest, MacrosAndPomExeExitAsProcesses) {
  const std::string log = (root / "prompter.log").string();
  // Starts the program with the given arguments, waits for its end and returns the exit code. The
  // working folder is the test's root as well, so that files named without a folder land there and
  // go away with it.
  auto run = [&](const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MORVELAN", QString::fromStdString(root.string()));
    env.insert("MORVELAN_SCRIPTED_PROMPTER", QString::fromStdString(Write("answers.txt", "")));
    env.insert("MORVELAN_SCRIPTED_PROMPTER_LOG", QString::fromStdString(log));
    env.insert("HOME", QString::fromStdString(root.string()));
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(root.string()));
    p.start(SELVANE_EXE, args);
    EXPECT_TRUE(p.waitForFinished(120000)) << "the program did not end by itself";
    return p.exitCode();
  };
  const QString x = QString::fromStdString(NaCl());
  // -PomExeExit with -macro: no macro runs, x_P1.struct is written.
  EXPECT_EQ(run({x, "-PomExeExit", "-macro", "savememo"}), 0);
  EXPECT_TRUE(fs::exists(root / "nacl_P1.struct"));
  EXPECT_FALSE(fs::exists(root / "nacl.dst"));
  // An unknown command is reported, the others run, exit ends the program.
  EXPECT_EQ(run({x, "-macro", "SaveVze+savememo+exit"}), 0);
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Macro command not recognized: SaveVze"), std::string::npos) << text;
  std::ifstream dst(root / "nacl.dst");
  std::string memo((std::istreambuf_iterator<char>(dst)), std::istreambuf_iterator<char>());
  EXPECT_NE(memo.find("MAKRO: savememo (nacl.vze)"), std::string::npos) << memo;
  // rotokt with an empty atom segment: nothing rotated, the file renamed; the
  // dialog it opens is closed again, so the run ends by itself.
  EXPECT_EQ(run({x, "-macro", "rotokt0,abc+savememo+exit"}), 0);
  std::ifstream rotDst(root / "nacl_rotokt.dst");
  std::string rotMemo((std::istreambuf_iterator<char>(rotDst)), std::istreambuf_iterator<char>());
  EXPECT_NE(rotMemo.find("MAKRO: rotokt0,abc (nacl.vze)"), std::string::npos) << rotMemo;
  EXPECT_NE(rotMemo.find("MAKRO: savememo (nacl_rotokt)"), std::string::npos) << rotMemo;
  // Commands are compared exactly: the upper-case forms are not recognized.
  EXPECT_EQ(run({x, "-macro", "ROTOKT3+exit"}), 0);
  std::ifstream again(log);
  text.assign((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Macro command not recognized: ROTOKT3"), std::string::npos) << text;

  // The P1 file of -PomExeExit as a second reader sees it: two atoms of
  // rock salt become eight.
  const std::string aseOut = (root / "ase.txt").string();
  int code = -1;
  // The conditions are evaluated from left to right: the script isn't started without an
  // interpreter, and its exit code is looked at only if the start succeeded. Any failure on the
  // way counts as the second reader not being available.
  const bool ase = access("/usr/bin/python3", X_OK) == 0 &&
                   StartProgram("/usr/bin/python3",
                                {std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/tests/fixtures/struct_with_ase.py",
                                 "read", (root / "nacl_P1.struct").string(), aseOut},
                                true, &code, nullptr) == 0 &&
                   code == 0;
  if (!ase) {
    // Without the second reader the check is skipped on a developer's machine but fails where the
    // variable CI is set, so that the automatic run can't pass without it unnoticed.
    EXPECT_EQ(std::getenv("CI"), nullptr) << "python3-ase is needed (scripts/deps/suite-structure.txt)";
  } else {
    std::ifstream in(aseOut);
    std::string line;
    int atoms = 0;
    while (std::getline(in, line)) atoms += line.rfind("atom ", 0) == 0;
    EXPECT_EQ(atoms, 8);
  }
}

// The search and save of the shifted P1 expansion of rock salt as a process:
// the group comes back with two atoms and the run ends by "exit". A first
// parameter that is no structure file is reported and nothing is opened; that
// run has no "exit" and is ended by the test once the report is logged.
TEST_F(MainFormTest, MacroSearchAndUnknownFileAsProcesses) {
  {
    InitMorvIni();
    SpgDirectory();
    std::string name = NaCl();
    ASSERT_LT(ReadVze(name, vzdp[0]), 2);
    ASSERT_TRUE(GenerateNeighbours(vzdp[0], vzdgen()));
    ASSERT_TRUE(ExpandToP1());
    // Moves the atoms together by 0.1 along x and 0.05 along z. The distances stay as they were,
    // but no atom is left at the usual origin, so the search has to find the origin shift as well
    // as the group.
    for (int i = 1; i <= vzdp[0].AtomCount; ++i) {
      vzdp[0].Xyz[i][0] += 0.1;
      vzdp[0].Xyz[i][2] += 0.05;
    }
    ASSERT_TRUE(SaveVze((root / "x.vze").string(), vzdp[0], 1));
    ResetVzdp();
  }
  const std::string log = (root / "prompter.log").string();
  // Takes the process from the caller and doesn't wait for it, because the second case below has
  // to watch a program that doesn't end.
  auto start = [&](QProcess& p, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MORVELAN", QString::fromStdString(root.string()));
    env.insert("MORVELAN_SCRIPTED_PROMPTER", QString::fromStdString(Write("answers.txt", "")));
    env.insert("MORVELAN_SCRIPTED_PROMPTER_LOG", QString::fromStdString(log));
    env.insert("HOME", QString::fromStdString(root.string()));
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(root.string()));
    p.start(SELVANE_EXE, args);
  };
  // Opens the log anew at each call, so that text written by the running process since the last
  // look is seen.
  auto logText = [&log] {
    std::ifstream in(log);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  {
    QProcess p;
    start(p, {QString::fromStdString((root / "x.vze").string()), "-macro", "searchsg+savevze+exit"});
    ASSERT_TRUE(p.waitForFinished(300000)) << "the program did not end by itself";
    // A crash is told apart from a normal end here, before the exit code is judged.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    std::string name = (root / "x.vze").string();
    ASSERT_LT(ReadVze(name, vzdp[1]), 2);
    EXPECT_EQ(vzdp[1].AtomCount, 2);
    EXPECT_NE(vzdp[1].SpaceGroup.str().find("Fm-3m"), std::string::npos) << vzdp[1].SpaceGroup.str();
  }
  {
    QProcess p;
    start(p, {"-macro", "a+b", QString::fromStdString((root / "x.vze").string())});
    ASSERT_TRUE(p.waitForStarted(60000));
    std::string text;
    // Looks for the report every 100 ms for up to about two minutes. waitForFinished serves as the
    // pause; it is expected to time out, since the program stays open.
    for (int waited = 0; waited < 120000 && text.find("Unknown file extension: a+b") == std::string::npos; waited += 100) {
      p.waitForFinished(100);
      text = logText();
    }
    EXPECT_NE(text.find("Unknown file extension: a+b"), std::string::npos) << text;
    EXPECT_EQ(text.find("x.vze"), std::string::npos) << text;  // x.vze is no macro and is not opened
    // Ended by force, and then waited for, so that the process is gone before TearDown removes the
    // folder it works in.
    p.kill();
    p.waitForFinished(60000);
  }
}

namespace {

// Every menu action below the main menu, submenus excluded, by object name.
std::vector<QAction*> LeafMenuActions(TForm1& form) {
  std::vector<QAction*> r;
  for (QMenu* menu : form.MenuBar()->findChildren<QMenu*>())
    for (QAction* a : menu->actions())
      if (!a->menu() && !a->isSeparator() && !a->objectName().isEmpty()) r.push_back(a);
  return r;
}

}  // namespace

// With no structure every guarded command fails silently: slot 0, the output
// pane and the prompter stay untouched. The rows that need no structure act.
TEST_F(MainFormTest, GuardedCommandsDoNothingWithoutAStructure) {
  TForm1 form;
  Start(form, {});
  // The command table says which rows need nothing (file commands, the output
  // pane's own commands, options, the lists for a typed group and the help
  // items); every other leaf must stay silent.
  std::set<std::string> unguarded;
  for (const SelvaneCommandRow& row : SelvaneCommandRows())
    if (row.guard == CommandGuard::None) unguarded.insert(row.name);
  // A sample of the expected exceptions, so that an empty or wrongly filled set is noticed before
  // the loop relies on it.
  for (const char* name : {"miOpen1", "miSaveMemo1", "miListSubGroupsForSG1", "miHelp2"})
    EXPECT_TRUE(unguarded.count(name)) << name;
  std::vector<std::string> acted;
  int checked = 0;
  for (QAction* a : LeafMenuActions(form)) {
    const std::string name = a->objectName().toStdString();
    EXPECT_NO_THROW(CommandGuardOf(name)) << name;  // every menu leaf is a table row
    // Disabled actions would ignore the trigger and prove nothing, and checkable ones change their
    // own mark even without a structure, so both are passed over.
    if (unguarded.count(name) || !a->isEnabled() || a->isCheckable()) continue;
    ResetVzdp();
    // The title serves as a marker: a command that loads, clears or replaces slot 0 loses it, even
    // if the number of atoms is still 0 afterwards.
    vzdp[0].Title = "empty";
    const size_t lines = form.Memo1->Lines.All().size();
    prompter.calls.clear();
    a->trigger();
    ++checked;
    if (vzdp[0].AtomCount != 0 || vzdp[0].Title.str() != "empty" || form.Memo1->Lines.All().size() != lines ||
        !prompter.calls.empty())
      acted.push_back(name);
  }
  // Keeps the test from passing just because the loop skipped nearly everything, for instance if
  // the menus were disabled.
  EXPECT_GT(checked, 90);
  EXPECT_EQ(acted, std::vector<std::string>{});

  // Atoms without operators: the symmetry files and the supergroups need
  // operators, the subgroup list only atoms.
  auto acts = [&](const char* name) {
    ResetVzdp();
    vzdp[0].Title = "no operators";
    vzdp[0].SpaceGroup = "P1";
    vzdp[0].CellLen = {5, 5, 5};
    vzdp[0].CellAng = {90, 90, 90};
    vzdp[0].AtomCount = 1;
    vzdp[0].Label[1] = "Fe1";
    vzdp[0].Occupancy[1] = 1;
    const size_t lines = form.Memo1->Lines.All().size();
    prompter.calls.clear();
    form.Item(name)->trigger();
    return form.Memo1->Lines.All().size() != lines || !prompter.calls.empty();
  };
  std::set<std::string> needOperators;
  for (const SelvaneCommandRow& row : SelvaneCommandRows())
    if (row.guard == CommandGuard::Operators) needOperators.insert(row.name);
  for (const char* name : {"miSymBrovenix1", "miSymWien2k1", "miListSuperGroups1"})
    EXPECT_TRUE(needOperators.count(name)) << name;
  for (const std::string& name : needOperators) EXPECT_FALSE(acts(name.c_str())) << name;
  EXPECT_TRUE(acts("miSubGroup1"));
}

namespace {

// What a command can change that a test can see: the output pane, the
// prompter's log, slot 0, the windows shown, the status line, the hooks.
struct VisibleState {
  size_t memoLines = 0;
  uintmax_t logSize = 0;
  size_t prompterCalls = 0;
  std::string slot;
  std::set<QWidget*> windows;
  bool formVisible = false;
  std::string status;
  bool clearOutput = false;
  int hooks = 0;
  QUrl viewed;
  bool operator==(const VisibleState&) const = default;
};

// Turns the parts of a structure that commands are expected to change into one text for
// comparison. Numbers are written with the stream's default of six significant digits, so smaller
// changes don't count, and neither do fields that aren't listed here, such as the occupancy.
std::string SlotText(const tvzd& v) {
  std::ostringstream s;
  s << v.Title.str() << '|' << v.FileName.str() << '|' << v.SpaceGroup.str() << '|' << v.SymOpCount << '|'
    << v.AtomCount << '|' << v.CellLen[0] << ' ' << v.CellLen[1] << ' ' << v.CellLen[2] << '|' << v.FormulaUnits;
  for (int i = 1; i <= v.AtomCount; ++i)
    s << '|' << v.Label[i].str() << ' ' << v.Xyz[i][0] << ' ' << v.Xyz[i][1] << ' ' << v.Xyz[i][2];
  return s.str();
}

}  // namespace

// The table gives every leaf its action, and each action reaches its handler:
// on a loaded structure, with every dialog cancelled by the script prompter,
// each menu row and tool button changes something a user would see.
TEST_F(MainFormTest, EveryRowOfTheCommandTableRunsItsHandler) {
  const std::vector<SelvaneCommandRow>& rows = SelvaneCommandRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    // The table is a tree written out row by row: a row followed by one of a deeper level opens a
    // submenu, and otherwise it is a leaf. The last row has no successor and so counts as a leaf.
    const bool opensItems = i + 1 < rows.size() && rows[i + 1].level > rows[i].level;
    EXPECT_NE(opensItems, rows[i].action != nullptr) << rows[i].name << ": a leaf needs an action, a menu none";
  }
  for (const SelvaneToolRow& t : SelvaneToolRows()) {
    if (t.kind == ToolKind::Widget) continue;
    // A button either names a menu row and uses that row's action, or brings its own; one of the
    // two has to be there.
    EXPECT_TRUE(t.row ? CommandRowOf(t.row).action != nullptr : t.action != nullptr) << t.name;
  }

  // Every dialog is answered from an empty script: cancelled, and logged.
  const std::string answers = Write("answers.txt", "");
  const std::string log = (root / "prompter.log").string();
  // The variables have to be set before the services are installed, since that is where the
  // scripted prompter is chosen.
  setenv("MORVELAN_SCRIPTED_PROMPTER", answers.c_str(), 1);
  setenv("MORVELAN_SCRIPTED_PROMPTER_LOG", log.c_str(), 1);
  ASSERT_TRUE(ui::InstallUiServices());
  ASSERT_NE(ui::ActiveScriptPrompter(), nullptr);
  // Undoes the installation at the end of the test, also when an ASSERT leaves it early. It is
  // declared before the form and the dialogs, so those are destroyed first.
  struct Uninstall {
    ~Uninstall() {
      ui::UninstallUiServices();
      unsetenv("MORVELAN_SCRIPTED_PROMPTER");
      unsetenv("MORVELAN_SCRIPTED_PROMPTER_LOG");
    }
  } uninstall;

  // Atoms out of order by label and by z, so both sorts move them.
  const std::string p1 = Write("p1.vze", "Rock salt in P1\n 5.6402 5.6402 5.6402 90 90 90\nP1 1\n"
                                         "Na1 0 0 0.5 1 1 0.5\nCl1 0 0 0 1 -1 0.5\n");
  // Commands that act only on their own kind of structure.
  const std::string spinel = Write("s.vze", "Spinel\n 8.08 8.08 8.08 90 90 90\nFd-3mS 8\nMg1 0.125 0.125 0.125 1 2 0.5\n");
  const std::map<std::string, std::string> special = {
      {"miTransformR1", Write("r.vze", "R\n 5.5 5.5 5.5 55 55 55\nR-3mR 1\nFe1 0 0 0 1 3 0.5\n")},
      {"miTransformOffOrigin1", spinel},
      {"ToolButton22", spinel},
      {"miEq1", NaCl()},
      {"miTransformtoP11", NaCl()},
  };
  TForm1 form;
  Start(form, {p1});
  ASSERT_EQ(vzdp[0].AtomCount, 2);
  ui::TAboutUBox about;
  form.AboutBox = &about;
  ui::TBrovUDlg brovU;
  form.BrovUDlg = &brovU;
  ui::TFaultsDlg faults;
  form.FaultsDlg = &faults;
  TEditAtomDlg editAtom;
  form.EditAtomDlg = &editAtom;
  TSuperCellDlg superCell;
  form.SuperCellDlg = &superCell;
  TAddCellDlg addCell;
  form.AddCellDlg = &addCell;
  TOptionsDlg options;
  form.OptionsDlg = &options;
  TRotOktDlg rotOkt;
  rotOkt.View = &form;
  TCellMatDlg cellMat;
  cellMat.View = &form;
  TPictDlg pict;
  pict.MainForm = &form;
  pict.MainView = &form;
  ui::TListDlg listDlg;
  // Two commands hand over to hooks that are replaced here by a counter, so calling the hook is
  // the visible change for them.
  int hooks = 0;
  SelvaneHooks.ShowHklDialog = [&hooks] { ++hooks; };
  SelvaneHooks.OpenFitDialog = [&hooks](const std::string&) { ++hooks; };
  // "Contents" goes to the desktop's viewer: here a browser that takes the URL.
  QTextBrowser viewer;
  // File addresses are passed to the viewer's setSource and not to a desktop program. The
  // registration refers to the local viewer, so it is taken back at the end of the test, before
  // the viewer is gone.
  QDesktopServices::setUrlHandler("file", &viewer, "setSource");
  SettingsState.HelpFile = Write("selvane.html", "<html><body>Selvane</body></html>");
  // A pattern calculation still running (its lock file in the working
  // folder, here the test's own): the command says so in a message.
  const fs::path previous = fs::current_path();
  fs::current_path(root);
  // Goes back to the earlier working folder even if an ASSERT ends the test; TearDown is about to
  // remove the folder that is the current one until then.
  struct Back {
    fs::path dir;
    ~Back() { fs::current_path(dir); }
  } back{previous};
  ASSERT_TRUE(SaveWholeFile(SelvaneLockFile, ""));
  // What some commands need beyond the structure.
  const std::map<std::string, std::function<void()>> prepare = {
      {"miRotatepolyedra1", [&form] { form.Item("miDistance1")->trigger(); }},  // the bonds it turns
      {"miOutputPictureRelCoor1", [&form] { form.Item("miPicture1")->trigger(); }},
      {"miOutputPictureAbsCoor1", [&form] { form.Item("miPicture1")->trigger(); }},
      {"Picturecoord1", [&form] { form.Item("miPicture1")->trigger(); }},
      {"miPictureBondsMaple1", [&form] { form.Item("miPicture1")->trigger(); }},
      {"miOutputMagneticmoments1", [] { vzdp[0].Magnetic = true; }},
      {"miFractMic1", [] { OpenState.OpenedFromPcr = true; }},
      {"miDemarkatomlabels1", [] { vzdp[0].Label[1] = vzdp[0].Label[2] = "X"; }},
  };

  // Takes a snapshot of what a user could see. The main window is kept apart from the set of other
  // windows, because commands such as Exit change just its visibility.
  auto state = [&] {
    VisibleState s;
    s.memoLines = form.Memo1->Lines.Count();
    std::error_code ec;
    s.logSize = fs::exists(log) ? fs::file_size(log, ec) : 0;
    s.prompterCalls = ui::ActiveScriptPrompter()->calls.size();
    s.slot = SlotText(vzdp[0]);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != &form && w->isVisible()) s.windows.insert(w);
    s.formVisible = form.isVisible();
    s.status = form.StatusBar1->PanelText(3);
    s.clearOutput = SelvaneState.ClearOutput;
    s.hooks = hooks;
    s.viewed = viewer.source();
    return s;
  };
  // Gives the next command the same starting point whatever the one before did: other windows
  // hidden, the main window shown, menus on and the structure read afresh. The title is changed
  // after the reading, so that a ReOpen, which brings back the title in the file, makes a
  // difference.
  auto load = [&](const std::string& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != &form) w->hide();
    form.show();
    form.EnableMainCommands(true);
    ResetVzdp();
    std::string file = special.count(name) ? special.at(name) : p1;
    ASSERT_LT(ReadVze(file, vzdp[0]), 2) << name;
    form.StructureChanged();
    vzdp[0].Title = "before " + name;  // what "ReOpen" reads back
    OpenState.OpenedFromPcr = false;
    if (prepare.count(name)) prepare.at(name)();
  };
  std::vector<std::string> silent;
  // Runs one command between two snapshots and notes its name if they are equal. The action is
  // enabled by force, since a disabled one would ignore the trigger. Pending messages are
  // processed before the second snapshot, so that a command which only reports something counts as
  // well.
  auto check = [&](const std::string& name) {
    load(name);
    QAction* a = form.Item(name);
    ASSERT_NE(a, nullptr) << name;
    a->setEnabled(true);
    const VisibleState before = state();
    a->trigger();
    ProcessMessages();
    if (state() == before) silent.push_back(name);
  };
  for (const SelvaneCommandRow& r : rows)
    if (r.action) check(r.name);
  for (const SelvaneToolRow& t : SelvaneToolRows())
    if (t.kind == ToolKind::Button) check(t.name);
  // Comparing with an empty list and not counting makes a failure print the names of the commands
  // that had no effect.
  EXPECT_EQ(silent, std::vector<std::string>{});
  EXPECT_EQ(viewer.source(), QUrl::fromLocalFile(QString::fromStdString(SettingsState.HelpFile)));
  QDesktopServices::unsetUrlHandler("file");

  // Then messages: the running calculation's message is shown once after it.
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Finish previous calculation or delete file"), std::string::npos) << text;
}

// The menu items and tool buttons as the window's documentation lists them:
// object name, caption, shortcut; each tool button with its caption, hint and
// the menu command it stands for. Nothing else is a leaf of the menus.
TEST_F(MainFormTest, MenuItemsAndToolButtonsAsDocumented) {
  TForm1 form;
  Start(form, {});
  // The captions are compared as Qt stores them, where "&&" stands for one visible ampersand; the
  // tool hints further down are plain text and have a single one.
  const std::vector<std::pair<std::string, std::string>> items = {
      {"miOpen1", "Open"},
      {"miSaveVZE1", "VZE"},
      {"miSaveBrovenixPCR1", "Brovenix PCR"},
      {"miSaveAsCif1", "CIF"},
      {"miSaveWien2kstruct1", "Wien2k struct"},
      {"miSaveVASP", "VASP"},
      {"miSaveVZDobsaz1", "VZD (occ)"},
      {"miSaveVZDocc1", "VZD (occ*mult/M,sg)"},
      {"miSymBrovenix1", "Brovenix"},
      {"miSymWien2k1", "Wien2k"},
      {"miReOpen1", "ReOpen"},
      {"miExit1", "Exit"},
      {"miDistance1", "Distances"},
      {"miDistancesAngles1", "Distances && Angles"},
      {"miBVS1", "BVS oxide"},
      {"miBVShydride1", "H"},
      {"miBVSnitride1", "N"},
      {"miBVSOneS1", "S"},
      {"miBVSOneF1", "F"},
      {"miBVSOneCl1", "Cl"},
      {"miBVSOneBr1", "Br"},
      {"miBVSOneI1", "I"},
      {"miOneRelativeCoord1", "Fractional positions"},
      {"miOneAbsoluteCoord1", "Absolute positions"},
      {"miSitesymmetry1", "Site symmetry"},
      {"miDistancesto1atom1", "Distances atom-atom"},
      {"miDistancesto1type1", "Distances atom-type"},
      {"miDistancestotype2type1", "Distances type-type"},
      {"miDistances2nd1", "Distances 2nd coord.sphere"},
      {"miEq1", "Exchange 1.Eq. position"},
      {"miDistanceAll", "Distances"},
      {"miDistancesAnglesAll", "Distances && Angles"},
      {"miBVSAll1", "BVS oxide"},
      {"miBVSAllhydride1", "H"},
      {"miBVSAllnitride1", "N"},
      {"miBVSAllS2", "S"},
      {"miBVSAllF2", "F"},
      {"miBVSAllCl2", "Cl"},
      {"miBVSAllBr2", "Br"},
      {"miBVSAllI2", "I"},
      {"miRelativecoordinations1", "Fractional positions"},
      {"miAbsolutecoordinations1", "Absolute positions"},
      {"miSiteSymmetryAll", "Site Symmetry"},
      {"miVASPAbscoordinations1", "VASP Abs. positions"},
      {"miWien2kAbscoordinations1", "Wien2k Abs. positions"},
      {"PhaseInfo1", "Phase Info"},
      {"miSaveMemo1", "Save"},
      {"miClear1", "Clear"},
      {"miSpaceGroupInfo1", "Space Group Info"},
      {"miSymmetrypositions1", "Symmetry positions"},
      {"withOriginshift1", "... with Origin shift"},
      {"miOutputSymmetrymatrix1", "Symmetry matrix"},
      {"miOutputPictureRelCoor1", "Fractional"},
      {"miOutputPictureAbsCoor1", "Absolute"},
      {"Picturecoord1", "Actual"},
      {"miPictureBondsMaple1", "For Maple"},
      {"miCopystructure1", "Structure"},
      {"miCopyStructurewithesdfix1", "Structure with esd fix"},
      {"miStructurewithesdauto1", "Structure with esd auto"},
      {"miCopystructureasP1Rel", "Structure as P1 Fract."},
      {"miCopystructureasP1Abs1", "Structure as P1 Abs."},
      {"miFaults1", "Faults"},
      {"miLatticematrix1", "Lattice vectors"},
      {"miAnisoADP1", "Aniso ADP"},
      {"miOutputMagneticmoments1", "Magnetic moments"},
      {"miFractMic1", "Fract Mic"},
      {"miRefinablecoord1", "Refinable coord."},
      {"mibyAtomPosition1", "by Atom Position"},
      {"mibyAtomtype1", "by Atom Type"},
      {"miRegardlessAtomorPosition1", "Regardless Atom&&Position"},
      {"miListSuperGroups1", "List SuperGroups"},
      {"miListSubGroupsForSG1", "List SubGroups for SG"},
      {"miListSuperGroupsForSG1", "List SuperGroups for SG"},
      {"mihkl1", "F(hkl)"},
      {"miPolarisation1", "Polarisation"},
      {"miDiffractogram1", "Diffractogram"},
      {"miPicture1", "Picture"},
      {"miOptions1", "Options"},
      {"miEditAtomXYZ1", "Edit Atoms"},
      {"miEditZ1", "Edit Z"},
      {"miChangeVolume1", "Change Volume"},
      {"miDemarkatomlabels1", "Demark atom labels"},
      {"miSortAtomsName", "Name"},
      {"miSortAtomsZ", "z"},
      {"miRotatepolyedra1", "Rotate polyedra"},
      {"miFit1", "Fit structure"},
      {"miFitz1", "Fit structure - z"},
      {"miSearchHigherSymmetry1", "Search Space group"},
      {"miHigherSymmetry1", "Change Space group"},
      {"miShiftabc1", "a -> b -> c"},
      {"miShiftacb1", "c -> b -> a"},
      {"miShiftbc1", "b <-> c"},
      {"miShiftab1", "a <-> b"},
      {"miShiftOrigin1", "Shift Origin"},
      {"miPrimToCentrA1", "P1 -> A1"},
      {"miPrimToCentrB1", "P1 -> B1"},
      {"miPrimToCentrC1", "P1 -> C1"},
      {"miPrimToCentrI1", "P1 -> I1"},
      {"miPrimToCentrF1", "P1 -> F1"},
      {"miReducecell1", "Reduce cell"},
      {"miTransformcell1", "Transform cell"},
      {"miTransformR1", "Transform R"},
      {"miTransformOffOrigin1", "Transform Off Origin"},
      {"miTransformtoP11", "Transform to P1"},
      {"miSubGroup1", "List SubGroups"},
      {"miLowerSymmetry1", "Lower Symmetry"},
      {"miSuperCell1", "Super Cell"},
      {"miAddEmptyCells1", "Add empty cells"},
      {"miCheckLapwRMT1", "Check RMT"},
      {"miEditRMT1", "Edit RMT"},
      {"miSaveLapwParini1", "Save RMT in LapwPar.ini"},
      {"miOctahedrarotationWien2k1", "Octahedra rotation"},
      {"miListrotationmatrices1", "List rotation matrices"},
      {"miHelp2", "Contents"},
      {"miHelpDimensions1", "Dimensions"},
      {"miAbout1", "About"},
  };
  std::set<std::string> documented;
  for (const auto& [name, caption] : items) {
    documented.insert(name);
    QAction* a = form.Item(name);
    ASSERT_NE(a, nullptr) << name;
    EXPECT_EQ(a->text().toStdString(), caption) << name;
    EXPECT_EQ(a->shortcut().toString().toStdString(), name == "miHelp2" ? "F1" : "") << name;
    EXPECT_NE(CommandRowOf(name).action, nullptr) << name;
  }
  // The opposite direction: the loop above finds documented items that are missing, this one finds
  // leaves of the table that the list doesn't mention.
  for (const SelvaneCommandRow& r : SelvaneCommandRows())
    if (r.action) { EXPECT_TRUE(documented.count(r.name)) << r.name << " is not a documented item"; }

  // A null command marks a button without a menu row, and an empty hint means that the tool tip
  // isn't compared.
  struct Tool {
    const char *name, *caption, *hint, *command;
  };
  const Tool tools[] = {
      {"ToolButton4", "OF", "File / Open", "miOpen1"},
      {"ToolButton18", "RO", "File / ReOpen", "miReOpen1"},
      {"ToolButton5", "Ex", "Exit", "miExit1"},
      {"ToolButton19", "SE", "File / Save As / VZE", "miSaveVZE1"},
      {"ToolButton9", "SF", "File / Save As / Brovenix PCR", "miSaveBrovenixPCR1"},
      {"ToolButton10", "SC", "File / Save As / CIF", "miSaveAsCif1"},
      {"ToolButton14", "SW", "File / Save As / Wien2k", "miSaveWien2kstruct1"},
      {"ToolButton1", "D", "One Atom / Distances", "miDistance1"},
      {"ToolButton2", "DA", "One Atom / Distances & Angles", "miDistancesAngles1"},
      {"ToolButton21", "Daa", "", "miDistancesto1atom1"},
      {"ToolButton23", "Dat", "", "miDistancesto1type1"},
      {"ToolButton24", "Dtt", "", "miDistancestotype2type1"},
      {"ToolButton3", "BVS", "One Atom / BVS oxide", "miBVS1"},
      {"ToolButton8", "Pic", "Tools / Picture", "miPicture1"},
      {"ToolButton7", "TC", "Symmetry / Transform cell", "miTransformcell1"},
      {"ToolButton15", "EZ", "Edit / Edit Z", "miEditZ1"},
      {"ToolButton13", "O", "Tools / Options", "miOptions1"},
      {"ToolButton20", "ClO", "Clear Output ON/OFF", nullptr},
      {"ToolButton22", "P", "", nullptr},
  };
  for (const Tool& t : tools) {
    QAction* a = form.Item(t.name);
    ASSERT_NE(a, nullptr) << t.name;
    EXPECT_EQ(a->text().toStdString(), t.caption) << t.name;
    if (*t.hint) { EXPECT_EQ(a->toolTip().toStdString(), t.hint) << t.name; }
    const auto row = std::find_if(SelvaneToolRows().begin(), SelvaneToolRows().end(),
                                  [&t](const SelvaneToolRow& r) { return std::string(r.name) == t.name; });
    ASSERT_NE(row, SelvaneToolRows().end()) << t.name;
    // Both sides may be null, and comparing the bare pointers would compare addresses, so they are
    // turned into strings first, with null as the empty one.
    EXPECT_EQ(row->row ? std::string(row->row) : std::string(), t.command ? std::string(t.command) : std::string())
        << t.name;
  }
  EXPECT_TRUE(form.Item("ToolButton20")->isCheckable());
  EXPECT_EQ(form.Edit1->toolTip().toStdString(), "Distance Limit [A]");
  EXPECT_EQ(form.cbHadjust->text().toStdString(), "adjust");
  EXPECT_TRUE(form.cbHadjust->isChecked());
  EXPECT_EQ(form.btnCancel->text().toStdString(), "Cancel");
  EXPECT_EQ(form.btnCancel->toolTip().toStdString(), "Stop calculation");
  EXPECT_TRUE(form.btnCancel->font().bold());
}

// A double click on the atom grid edits the atoms only while the menus are
// on: during a search it opens nothing.
TEST_F(MainFormTest, AtomGridDoubleClickWaitsForTheMenus) {
  TForm1 form;
  Start(form, {NaCl()});
  int opened = 0;
  TEditAtomDlg editor;
  form.EditAtomDlg = &editor;
  // The editor is modal: closed again at once, counting its showings.
  editor.OnShow = [&editor, &opened] {
    ++opened;
    QTimer::singleShot(0, &editor, [&editor] { editor.SetModalResult(mrCancel); });
  };
  const QModelIndex cell = form.StringGridVzd->model()->index(1, 1);
  form.EnableMainCommands(false);
  // The signal is sent directly, without a real mouse event, and the handler has run by the time
  // it returns, so the counter can be read at once.
  emit form.StringGridVzd->doubleClicked(cell);
  EXPECT_EQ(opened, 0);
  form.EnableMainCommands(true);
  emit form.StringGridVzd->doubleClicked(cell);
  EXPECT_EQ(opened, 1);
}

// The rows that switch the menus off around their work: while the second
// structure is asked for, the menus and the tool buttons are off; afterwards
// they are on again.
TEST_F(MainFormTest, MenusAreOffAroundTheComparisons) {
  TForm1 form;
  Start(form, {NaCl()});
  // Looks at the menus from inside the file dialog, which is the moment in question; before and
  // after the command they are on, so a check from outside would see nothing.
  struct MenuWatch : ScriptedPrompter {
    TForm1* form = nullptr;
    std::vector<bool> menusOn;
    bool OpenFileDialog(const FileDialogRequest& request, FileDialogResult& result) override {
      // True if the menu or the tool button is still on, so a recorded false means that both were
      // off.
      menusOn.push_back(form->MenuAction("miFile1")->isEnabled() || form->Item("ToolButton1")->isEnabled());
      return ScriptedPrompter::OpenFileDialog(request, result);
    }
  } watch;
  watch.form = &form;
  // Replaces the fixture's prompter for the rest of this test. It is declared after the watcher
  // and so ends before it.
  PrompterScope scope(watch);
  const std::vector<std::string> names = {"mibyAtomPosition1", "mibyAtomtype1", "miRegardlessAtomorPosition1"};
  for (const std::string& name : names) {
    watch.menusOn.clear();
    form.Item(name)->trigger();
    // One entry with false says two things: the file was asked for exactly once, and the menus
    // were off at that time.
    EXPECT_EQ(watch.menusOn, std::vector<bool>{false}) << name;
    EXPECT_TRUE(form.MenuAction("miFile1")->isEnabled()) << name;
    EXPECT_TRUE(form.Item("ToolButton1")->isEnabled()) << name;
  }
}

namespace {

TEST_F(MainFormTest, EveryGridColumnCanBeReachedAtTheDefaultSize) {
  // The grids fit their columns and the output pane takes the right: the
  // Wyckoff and BVS columns and the lattice grid's last ones lay under it,
  // with no scroll bar. The grids' panel scrolls instead.
  TForm1 form;
  Start(form, {NaCl()});
  form.show();
  // The sizes used below are set by the layout, which needs the event loop to run once after the
  // window is shown.
  QTest::qWait(50);
  auto* area = form.findChild<QScrollArea*>("ScrollBoxGrids");
  ASSERT_NE(area, nullptr);
  for (ui::TStringGrid* grid : {form.StringGridLatt, form.StringGridVzd}) {
    SCOPED_TRACE(grid->objectName().toStdString());
    const int last = grid->ColCount() - 1;
    // The last column ends inside the grid: the grid is as wide as its
    // columns, none of them left to a scroll bar of its own (the lattice
    // grid has none; the panel is what scrolls).
    const int end = grid->columnViewportPosition(last) + grid->columnWidth(last);
    EXPECT_LE(end, grid->viewport()->width());
    // A maximum of 0 means there is nothing to scroll, so the grid's columns fit into its own
    // width.
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
    // The grid ends inside its panel, and the panel scrolls to its end.
    EXPECT_LE(grid->mapTo(form.Panel1, QPoint(grid->width(), 0)).x(), form.Panel1->width());
  }
  // The range of a scroll bar is the content's width less the visible part, so the two added
  // together have to cover the panel. For example, a panel of 900 in a view of 600 needs a maximum
  // of at least 300.
  EXPECT_GE(area->horizontalScrollBar()->maximum() + area->viewport()->width(), form.Panel1->width());
  area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
  // With the panel scrolled to its right end, the grid's last pixel column, at width - 1, is
  // converted into the coordinates of the visible area and has to lie within it.
  const QPoint end = form.StringGridVzd->mapTo(area->viewport(), QPoint(form.StringGridVzd->width() - 1, 0));
  EXPECT_LE(end.x(), area->viewport()->width());
}

}  // namespace
