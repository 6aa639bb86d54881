// The main window's command table: every command of the menus with its
// keys and tool-bar caption against a list written from the command
// tables, the popups, the messages each command shows, and the short
// commands of the window itself.
#include <gtest/gtest.h>

#include <QAction>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "suite/common/messages.h"
#include "suite/common/xrd_files.h"
#include "suite/tarvello/forms/tarvello_forms.h"
#include "suite/tarvello/forms/tarvellocommands.h"
#include "suite/tarvello/forms/tarvelloform.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/settings.h"
#include "suite/tarvello/styles.h"
#include "suite/tarvello/dispatch.h"
#include "suite/tarvello/forms/macrodlg.h"
#include "suite/tarvello/forms/seadlg.h"
#include "suite/tarvello/forms/smalltools.h"
#include "suite/tarvello/macrou.h"
#include "suite/tarvello/refops.h"
#include "suite/ui/forms.h"
#include "suite/ui/qt_services.h"
#include "suite/ui/qt_text.h"
#include "../../tests/tarvello_test_helpers.h"
#include "forms_fixture.h"

namespace {

using namespace morvelan;
using namespace morvelan::tarvello;
using forms::TTarvelloForm;
using forms::TarvelloCommand;
using forms::TarvelloPopup;
using forms::TarvelloCommands;
using forms::CreateTarvelloForms;
using forms::FillPopup;
using forms::ChartPopupTexts;
using forms::RunCommand;
using forms::DimensionsText;
using forms::PrfStyle;
using forms::ShowLegendAll;
using forms::ClonePnt;

// Checks the command table against a golden list and then runs its commands through the real main
// window, looking at menu items, tool-bar buttons, popups, messages and the slot model. Tests
// build the window with CreateTarvelloForms and store small made-up scans and references, mostly
// without files. Menu items and buttons are found by object name, commands by their path in the
// table. Dialogs are answered by a scripted prompter, whose answers have to be queued before the
// command that asks for them. Slots, settings, zoom and pending messages are global, so the order
// of steps within a test matters.
class CommandsTest : public tarvello_forms_test::FormsFixture {};

// The table is flattened to text lines and compared as a whole, so a command that is missing,
// added, renamed or moved makes the test fail. The second half checks that the window built from
// the table agrees with it.
TEST_F(CommandsTest, TableMatchesTheMenusOfTheProgram) {
  std::ifstream in(std::string(MORVELAN_SOURCE_DIR) + "/suite/tarvello/forms/tests/fixtures/commands.txt");
  std::vector<std::string> golden;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') golden.push_back(line);
  // Without this an unreadable list would show up only as a long difference against the whole
  // table.
  ASSERT_FALSE(golden.empty());
  // One line is "Path|Keys|Button|hidden". Empty parts keep their bars, so a visible command
  // without keys and button reads "Path|||".
  std::vector<std::string> table;
  for (const TarvelloCommand& c : TarvelloCommands())
    table.push_back(c.Path + "|" + c.Keys + "|" + c.Button + "|" + (c.Hidden ? "hidden" : ""));
  EXPECT_EQ(table, golden);
  // Every item has its handler but the hidden, disabled help search; the
  // items marked "no message display" are exactly these.
  std::vector<std::string> withoutHandler, noMessages;
  for (const TarvelloCommand& c : TarvelloCommands()) {
    // An empty Run means that the command has no handler.
    if (!c.Run) withoutHandler.push_back(c.Path);
    if (c.NoMessages) noMessages.push_back(c.Path);
  }
  EXPECT_EQ(withoutHandler, std::vector<std::string>{"Help / Search for Help On..."});
  EXPECT_EQ(noMessages, (std::vector<std::string>{"File / Exit", "File / Exit All", "Zoom / Full / All I",
                                                  "Reference / Clone", "Calculation / Show Fit All", "Tools / Macro",
                                                  "Tools / Reset Run"}));

  // The menus and the tool bar as built in the window.
  TTarvelloForm* f = CreateTarvelloForms({});
  QAction* focusI = ui::FindMenuItem(f->MainMenu1, "ZoomFullFocusI");
  ASSERT_NE(focusI, nullptr);
  EXPECT_EQ(focusI->shortcut().toString().toStdString(), "End");
  EXPECT_EQ(ui::FindMenuItem(f->MainMenu1, "Run1")->text().toStdString(), "Run&1");
  // The object name is the path without spaces, slashes and dots: "Help / Search for Help On..."
  // is found as HelpSearchforHelpOn.
  for (const char* hidden : {"FilePrintSetup", "FileExitAll", "ReferenceSaveRefasCIF", "ReferenceSaveAsPnl",
                             "ReferenceSaveAsDif", "HelpSearchforHelpOn"})
    EXPECT_FALSE(ui::FindMenuItem(f->MainMenu1, hidden)->isVisible()) << hidden;
  // A button that stands for a menu command is named "Button" plus the name of the menu item, and
  // its hint shows the path.
  QAction* od = f->ToolBar1->findChild<QAction*>("ButtonFileOpenDiffractogram");
  ASSERT_NE(od, nullptr);
  EXPECT_EQ(od->toolTip().toStdString(), "File / Open Diffractogram");
  EXPECT_FALSE(f->ToolBar1->findChild<QAction*>("ButtonP")->isVisible());
  EXPECT_EQ(f->ToolBar1->findChild<QAction*>("ButtonToolsMacro")->toolTip().toStdString(), "Ma")
      << "no hint of its own: Qt shows the caption";
  EXPECT_EQ(f->ToolBar1->findChild<QAction*>("ToggleCross")->toolTip().toStdString(),
            "Tools / Options / Show Cross Hair");
  // A setter called from elsewhere moves its button; the Run items take
  // their commands' captions.
  SetCrossHair(true);
  EXPECT_TRUE(f->ToolBar1->findChild<QAction*>("ToggleCross")->isChecked());
  // Switched off again so that the check of "#" below starts with "+" not pressed.
  SetCrossHair(false);
  EXPECT_FALSE(f->ToolBar1->findChild<QAction*>("ToggleCross")->isChecked());
  Tarvello.Ops.ToolMenuCaption(2, "Run&2   job.sh");
  EXPECT_EQ(ui::FindMenuItem(f->MainMenu1, "Run2")->text().toStdString(), "Run&2   job.sh");
  // "#" presses "+" as well.
  f->ToolBar1->findChild<QAction*>("Toggle#")->trigger();
  EXPECT_TRUE(f->ToolBar1->findChild<QAction*>("ToggleCross")->isChecked());
  // The buttons alone would not prove it: both settings must be on as well.
  EXPECT_TRUE(Tarvello.Settings.CrossHair && Tarvello.Settings.CrossHairKAlpha2);
}

// One QMenu is filled again and again, so the test also shows that FillPopup drops the items of
// the previous call.
TEST_F(CommandsTest, PopupsListTheirItemsInOrder) {
  TTarvelloForm* f = CreateTarvelloForms({});
  tarvello_test::StoreRamp("a", 20);
  QMenu menu;
  // The last argument becomes the caption of the first item, the title of the popup.
  FillPopup(*f, menu, TarvelloPopup::Diffractogram, " 1>a");
  std::vector<std::string> captions;
  for (QAction* a : menu.actions()) captions.push_back(a->text().toStdString());
  EXPECT_EQ(captions,
            (std::vector<std::string>{" 1>a", "Close", "Save As", "Basic Math", "Style", "Edit", "Hide/Show",
                                      "Save Zoom As", "Reload", "Merge", "Norm. Intensity", "Successive Addition",
                                      "Linear Combination", "Observed - Calculated", "Sum All", "Spikes",
                                      "Change Intensity", "Focus", "Position in List", "Group with Reference",
                                      "ZERO correction", "DISP correction", "Change d[A]", "Change Step", "Fill Step",
                                      "Double Step"}));
  EXPECT_TRUE(menu.actions()[0]->isChecked());
  // Item 2 is "Save As", counted with the title as item 0.
  QMenu* saveAs = menu.actions()[2]->menu();
  ASSERT_NE(saveAs, nullptr);
  EXPECT_EQ(saveAs->actions().back()->text().toStdString(), "Raw AT V1");
  EXPECT_FALSE(saveAs->actions().back()->isEnabled()) << "the popup's Raw AT V1 has no handler";

  FillPopup(*f, menu, TarvelloPopup::Calculated, " 2-b");
  captions.clear();
  for (QAction* a : menu.actions()) captions.push_back(a->text().toStdString());
  EXPECT_EQ(captions, (std::vector<std::string>{" 2-b", "Close", "Style", "Reset group"}));
  // The title of a calculated member cannot be chosen, whereas the one of a diffractogram above is
  // a checked item.
  EXPECT_FALSE(menu.actions()[0]->isEnabled());

  // The chart popup without a reference: the title without colon, the four
  // reference items disabled, "Insert &Peak" enabled.
  FillPopup(*f, menu, TarvelloPopup::Chart, "");
  const QList<QAction*> items = menu.actions();
  // Asserted, not just expected, because the items are then read by position.
  ASSERT_EQ(items.size(), 10);
  EXPECT_EQ(items[1]->text().toStdString(), "=== REF === ===");
  EXPECT_EQ(items[7]->text().toStdString(), "=== DIF: a ===");
  for (int i : {2, 3, 4, 5}) EXPECT_FALSE(items[i]->isEnabled()) << i;
  EXPECT_TRUE(items[6]->isEnabled());
  EXPECT_EQ(items[6]->text().toStdString(), "Insert &Peak");
  // One stored reference is enough to fill in the title and to enable items 2 to 5.
  tarvello_test::StorePnt("Quartz", {{10.1, 100, "a"}});
  EXPECT_EQ(ChartPopupTexts().Reference, "=== REF: Quartz ===");
  EXPECT_TRUE(ChartPopupTexts().ReferenceItems);
  // The popup does not follow the model while it exists, so it is filled again and its actions are
  // read anew.
  FillPopup(*f, menu, TarvelloPopup::Chart, "");
  for (int i : {2, 3, 4, 5}) EXPECT_TRUE(menu.actions()[i]->isEnabled()) << i;

  // The reference and legend popups.
  auto texts = [&menu] {
    std::vector<std::string> v;
    for (QAction* a : menu.actions())
      if (a->isVisible()) v.push_back(a->text().toStdString());
    return v;
  };
  FillPopup(*f, menu, TarvelloPopup::Reference, "");
  EXPECT_EQ(texts(), (std::vector<std::string>{"Close", "Save As", "Basic Math", "Style", "Edit", "Save Ref as VZE",
                                               "Open Structure of Ref", "Norm. to Diffractogram", "Reset Intensity",
                                               "To Diffractogram max.", "Labels", "Delete points", "Labels for OPJ", "Find",
                                               "Convert to Diffractogram", "Group with Diffractogram", "Clone"}));
  std::vector<std::string> saveAsItems;
  for (QAction* a : menu.actions()[1]->menu()->actions())
    saveAsItems.push_back(a->text().toStdString() + (a->isVisible() ? "" : " (hidden)"));
  EXPECT_EQ(saveAsItems,
            (std::vector<std::string>{"uxp Reference", "uxb Background", "pnd Reference for PDF", "Dif (hidden)"}));
  FillPopup(*f, menu, TarvelloPopup::Legend, "");
  EXPECT_EQ(texts(), (std::vector<std::string>{"Show List of files", "Show legend all", "Reset legend all", "Options"}));
  // The eight entries are there even though no zoom has been saved.
  FillPopup(*f, menu, TarvelloPopup::SavedZooms, "");
  EXPECT_EQ(texts(), (std::vector<std::string>{"w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8"}));
}

// Each case leaves one message pending, runs a command and looks whether the prompter was called.
// A command marked "no message display" must leave the message pending for a later one.
TEST_F(CommandsTest, CommandsShowTheCollectedMessagesUnlessMarked) {
  TTarvelloForm* f = CreateTarvelloForms({});
  tarvello_test::StoreRamp("a", 20);
  tarvello_test::StorePnt("r", {{10.1, 100, "a"}});
  ScriptedPrompter p;
  PrompterScope scope(p);
  struct Case {
    const char* path;
    bool shows;
  } cases[] = {{"Zoom / Full / Focus T, I", true}, {"Zoom / Full / All I", false}, {"Tools / Reset Run", false},
               {"Reference / Clone", false},      {"Tools / Prf style", true},   {"Calculation / Show Fit All", false}};
  for (const Case& c : cases) {
    ClearMessages();
    AddMessage("pending");
    // The calls of all cases collect in the same prompter, so only the growth since this point
    // belongs to the command.
    const size_t before = p.calls.size();
    ASSERT_TRUE(RunCommand(*f, c.path)) << c.path;
    EXPECT_EQ(p.calls.size() > before, c.shows) << c.path;
    // The second half of the rule: a message that was shown is no longer pending, one that was not
    // shown is kept.
    EXPECT_EQ(MessageCollector.pending, !c.shows) << c.path;
  }
  // The last case shows nothing, so its message would otherwise still be pending afterwards.
  ClearMessages();
  // Commands whose parts were built later have their handlers now.
  for (const char* built : {"ToolsMacro", "ToolsShowListoffiles", "DiffractogramChangeIntensity",
                            "DiffractogramDISPZEROcorrection", "DiffractogramDISPcorrection",
                            "DiffractogramZEROcorrection", "ReferenceLabelsforOPJ", "FileSaveListofFilessev", "DiffractogramEdit", "ReferenceEdit",
                            "ReferenceSaveRefasVZEFocus", "ReferenceSaveRefasVZEAll", "ReferenceOpenStructureofRef",
                            "CalculationRemoveWSpikeSum"})
    EXPECT_TRUE(ui::FindMenuItem(f->MainMenu1, built)->isEnabled()) << built;
}

// Every command run from the menu under an answers file that answers
// nothing (every dialog cancelled, every form ended with Cancel): a message
// collected before it is shown exactly once, unless the row says "no message
// display"; the toggles show none but "3D".
TEST_F(CommandsTest, EveryCommandShowsTheCollectedMessagesOnceUnlessMarked) {
  namespace fs = std::filesystem;
  const fs::path dir = tarvello_test::TestFolder("tarvello_every_command");
  const fs::path old = fs::current_path();
  // Commands that write to a relative path then write into the test's own folder. The old folder
  // is set again at the end.
  fs::current_path(dir);
  std::ofstream(dir / "answers.txt") << "";
  std::ofstream(dir / "scan.xy") << "10 100\n10.02 120\n10.04 300\n10.06 120\n10.08 100\n";
  TTarvelloForm* f = CreateTarvelloForms({});
  f->resize(900, 600);
  // The chart has to be set up before a scan is opened and SyncChart draws it.
  f->InicGraf();
  ASSERT_GT(Tarvello.Ops.OpenXrd(7, (dir / "scan.xy").string()), 0);
  tarvello_test::StorePnt("ref", {{10.04, 100, "a"}});
  Tarvello.Settings.HelpFile.clear();
  f->SyncChart();
  // Set before InstallUiServices so that the scripted prompter is installed; the null check below
  // proves that it is active.
  setenv("MORVELAN_SCRIPTED_PROMPTER", (dir / "answers.txt").c_str(), 1);
  ASSERT_TRUE(ui::InstallUiServices());
  ui::ScriptFilePrompter* p = ui::ActiveScriptPrompter();
  ASSERT_NE(p, nullptr);
  // Counts the calls whose text contains the marker, so a message shown in two dialogs gives 2 and
  // fails.
  auto shown = [p](const std::string& marker) {
    int n = 0;
    for (const auto& c : p->calls) n += c.text.find(marker) != std::string::npos;
    return n;
  };
  int k = 0;
  for (const TarvelloCommand& c : TarvelloCommands()) {
    // The two exit commands would end the window in the middle of the loop, and a command without
    // a handler has nothing to run.
    if (!c.Run || c.Path == "File / Exit" || c.Path == "File / Exit All") continue;
    // Each command has its own number, so a late display of an earlier message is not counted for
    // it. The count must be read straight after the command: "command 1" is also the beginning of
    // "command 10".
    const std::string marker = "collected before command " + std::to_string(++k);
    ClearMessages();
    AddMessage(marker);
    ASSERT_TRUE(RunCommand(*f, c.Path)) << c.Path;
    EXPECT_EQ(shown(marker), c.NoMessages ? 0 : 1) << c.Path;
  }
  // The toggles are not run through the table but triggered as buttons, so they need a loop of
  // their own.
  for (const char* name : {"ToggleMR", "ToggleCross", "Toggle#", "ToggleI0", "ToggleTFix", "ToggleIFix", "ToggleHF",
                           "ToggleXL", "Toggle3D"}) {
    const std::string marker = std::string("collected before ") + name;
    ClearMessages();
    AddMessage(marker);
    QAction* a = f->ToolBar1->findChild<QAction*>(name);
    ASSERT_NE(a, nullptr) << name;
    a->trigger();
    EXPECT_EQ(shown(marker), std::string(name) == "Toggle3D" ? 1 : 0) << name;
  }
  // The last toggle may leave messages behind, and the variable, the services and the current
  // folder are process-wide, so all of them are put back for the tests that follow.
  ClearMessages();
  unsetenv("MORVELAN_SCRIPTED_PROMPTER");
  ui::UninstallUiServices();
  fs::current_path(old);
}

// A list written by "Save List of Files (sev)" and opened by "Open List of
// Files (sev)" restores the diffractograms, the references and the groups.
TEST_F(CommandsTest, ListOfFilesRoundTripThroughTheMenu) {
  namespace fs = std::filesystem;
  const fs::path dir = tarvello_test::TestFolder("tarvello_sev_round_trip");
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  const std::string xy = "sample text\n10 1\n10.02 2\n10.04 3\n10.06 2\n10.08 1\n";  // the first line is the sample text
  // The three scans have five points each; the name with a space checks that the list keeps such a
  // path whole.
  for (const char* n : {"obs.xy", "calc.xy", "other data.xy"}) std::ofstream(dir / n) << xy;
  std::ofstream(dir / "quartz.uxp") << "Quartz\n_WL1=1.54051\n\n10.02 100 (1 0 0)\n10.06 50\n";
  TTarvelloForm* f = CreateTarvelloForms({});
  for (const char* n : {"obs.xy", "calc.xy", "other data.xy"})
    ASSERT_GT(Tarvello.Ops.OpenXrd(7, (dir / n).string()), 0) << n;
  // Slot 1 becomes the leader and slot 2 its member; slot 3 stays alone. The reference is then
  // tied to slot 1.
  GroupXrdPair(1, 2);
  const int r = Tarvello.Ops.OpenPnt(13, (dir / "quartz.uxp").string());
  ASSERT_EQ(r, FirstPntSlot);
  SetPntBase(r, 1);
  // Describes the model in text, slot by slot. The sign of Group decides: negative is a leader,
  // positive a member, zero neither. The member "calc" with five points gives "calc member of obs
  // 5".
  auto snapshot = [] {
    const TSlotModel& m = Tarvello.Slots;
    std::vector<std::string> v;
    for (int s : ListUsedXrd()) {
      const bool leader = m.XrdSlots[s].Group < 0, member = m.XrdSlots[s].Group > 0;
      v.push_back(m.XrdSlots[s].Name + (leader ? " leader" : member ? " member of " : "") +
                  (member ? m.XrdSlots[GroupLeaderOf(s)].Name : "") + " " + std::to_string(m.Series[s].Count()));
    }
    for (int p : ListUsedPnt())
      v.push_back(m.PntSlots[p].Name + (m.PntSlots[p].Group != 0 ? " with " + m.XrdSlots[XrdOfPntGroup(p)].Name : "") +
                  " " + std::to_string(m.Series[p].Count()));
    return v;
  };
  const std::vector<std::string> before = snapshot();
  // The text is checked before saving too; otherwise two equally empty models would pass the
  // comparison at the end.
  EXPECT_EQ(before, (std::vector<std::string>{"obs leader 5", "calc member of obs 5", "other data 5",
                                              "quartz with obs 2"}));

  ScriptedPrompter p;
  PrompterScope scope(p);
  FileDialogResult saved;
  saved.files = {(dir / "list.sev").string()};
  p.files.push_back({true, saved});
  forms::TSavSevDlg& d = forms::SavSevDlg();
  // The dialog is modal, so OK is queued when it is shown and takes effect once its event loop
  // runs.
  d.OnShow = [&d] { QTimer::singleShot(0, &d, [&d] { d.SetModalResult(mrOk); }); };
  ASSERT_TRUE(RunCommand(*f, "File / Save List of Files (sev)"));
  ASSERT_TRUE(fs::exists(dir / "list.sev"));

  // Window and model are thrown away, so whatever the second snapshot finds can only come from the
  // list file.
  forms::DestroyTarvelloForms();
  Tarvello.reset();
  f = CreateTarvelloForms({});
  FileDialogResult opened;
  opened.files = {(dir / "list.sev").string()};
  p.files.push_back({true, opened});
  // Opening runs without further questions: the file dialog is the one answer queued for it.
  ASSERT_TRUE(RunCommand(*f, "File / Open List of Files (sev)"));
  EXPECT_EQ(p.calls.back().request.filter, "List of Files (sev)|*.sev");
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(p.Messages().empty()) << testing::PrintToString(p.Messages());
  fs::current_path(old);
}

// The undo count and the saved zooms reach the "Undo" item, the "UZ" and
// "SZ" buttons and the drop-down of "SZ".
TEST_F(CommandsTest, ZoomItemsShowTheUndoCountAndTheSavedZooms) {
  TTarvelloForm* f = CreateTarvelloForms({});
  tarvello_test::StoreRamp("a", 50);
  QAction* undo = ui::FindMenuItem(f->MainMenu1, "ZoomUndo");
  QAction* uz = f->ToolBar1->findChild<QAction*>("ButtonZoomUndo");
  QAction* sz = f->ToolBar1->findChild<QAction*>("ButtonSZ");
  // All four pointers are used without a further check, so the test stops here if one is missing.
  ASSERT_TRUE(undo && uz && sz && sz->menu());
  EXPECT_EQ(uz->text().toStdString(), "UZ") << "before the start-up zoom";
  // The first zoom stored is the state to return to and not a step to undo, so the count stays at
  // 0.
  Tarvello.Ops.ZoomAllAndPush();
  f->SyncChart();
  EXPECT_EQ(undo->text().toStdString(), "&Undo  (0)");
  EXPECT_FALSE(undo->isEnabled() || uz->isEnabled());
  ASSERT_TRUE(RunCommand(*f, "Zoom / Full / Focus T"));
  EXPECT_EQ(undo->text().toStdString(), "&Undo  (1)");
  EXPECT_EQ(uz->text().toStdString(), "U1");
  EXPECT_TRUE(undo->isEnabled() && uz->isEnabled());
  // The menu keeps its unused entries hidden, so only the visible ones stand for saved zooms.
  auto visible = [sz] {
    std::vector<std::string> v;
    for (QAction* a : sz->menu()->actions())
      if (a->isVisible()) v.push_back(a->text().toStdString());
    return v;
  };
  EXPECT_TRUE(visible().empty()) << "nothing saved yet";
  ASSERT_TRUE(RunCommand(*f, "Zoom / Save"));
  // Kept from the full range, before the zoom is halved, to recognise this state when it is loaded
  // again.
  const double savedMax = Tarvello.Zoom.BottomMax;
  ASSERT_TRUE(RunCommand(*f, "Zoom / Change / 2theta Half "));
  sz->trigger();  // the button itself saves
  EXPECT_EQ(sz->text().toStdString(), "S2");
  const std::vector<std::string> items = visible();
  ASSERT_EQ(items.size(), 2u);
  // rfind with position 0 tests the beginning only, which leaves the intensity range open. Half of
  // the width 0.98 around the middle 10.49 gives 10.245 to 10.735, shown as 10.25-10.73.
  EXPECT_EQ(items[0].rfind("1: T=10.25-10.73 I=", 0), 0u) << "the newest first: " << items[0];
  EXPECT_EQ(items[1].rfind("2: T=10.00-10.98 I=", 0), 0u) << items[1];
  // The second entry is the older zoom, the full range saved first.
  sz->menu()->actions()[1]->trigger();
  EXPECT_DOUBLE_EQ(Tarvello.Zoom.BottomMax, savedMax);
  EXPECT_EQ(undo->text().toStdString(), "&Undo  (1)") << "a saved zoom loads without an undo entry";
}

// The states are worked out when the focus is set or CheckOpenEnable is called, so each part
// changes the model first, then makes one of these calls, and only then looks at the items.
TEST_F(CommandsTest, EnabledStatesFollowTheSlotModel) {
  TTarvelloForm* f = CreateTarvelloForms({});
  auto enabled = [f](const char* name) { return ui::FindMenuItem(f->MainMenu1, name)->isEnabled(); };
  // A focused diffractogram without a constant step.
  const int uneven = tarvello_test::StoreXrd("uneven", {10, 10.5, 12}, {1, 2, 3});
  morvelan::tarvello::TTarvelloForm::NastavFokusXrd(uneven);
  EXPECT_FALSE(enabled("DiffractogramSaveAsBrovenixDat"));
  EXPECT_FALSE(enabled("DiffractogramSaveZoomAsRawATV1"));
  EXPECT_TRUE(enabled("DiffractogramFillStep"));
  QMenu popup;
  FillPopup(*f, popup, TarvelloPopup::Diffractogram, "");
  EXPECT_FALSE(popup.findChild<QAction*>("DiffractogramSaveAsBrovenixDat")->isEnabled());
  const int even = tarvello_test::StoreRamp("even", 10);
  morvelan::tarvello::TTarvelloForm::NastavFokusXrd(even);
  EXPECT_TRUE(enabled("DiffractogramSaveAsBrovenixDat"));
  EXPECT_FALSE(enabled("DiffractogramFillStep"));
  // "Observed - Calculated" only on a group leader while a slot is free.
  EXPECT_FALSE(enabled("DiffractogramObservedCalculated"));
  // The group -1 makes this diffractogram a leader.
  const int leader = tarvello_test::StoreRamp("leader", 10, -1);
  morvelan::tarvello::TTarvelloForm::NastavFokusXrd(leader);
  EXPECT_TRUE(enabled("DiffractogramObservedCalculated"));
  // All 100 slots used: no more opening.
  while (Tarvello.Slots.XrdCount < 100) tarvello_test::StoreRamp("x", 3);
  // Opening depends on the number of used slots, not on the focus, so it has its own check; the
  // items of the focused diffractogram are renewed by the next call.
  morvelan::tarvello::TTarvelloForm::CheckOpenEnable();
  morvelan::tarvello::TTarvelloForm::NastavFokusXrd(leader);
  EXPECT_FALSE(enabled("FileOpenDiffractogram"));
  EXPECT_FALSE(f->ToolBar1->findChild<QAction*>("ButtonFileOpenDiffractogram")->isEnabled());
  EXPECT_FALSE(enabled("DiffractogramObservedCalculated")) << "no free slot";

  // "Accept" of the search-results window follows the free reference slots.
  QPushButton* accept = forms::SeaDlg().findChild<QPushButton*>("AcceptBtn");
  ASSERT_NE(accept, nullptr);
  while (Tarvello.Slots.PntCount < 50) tarvello_test::StorePnt("r", {{10.1, 1, "a"}});
  morvelan::tarvello::TTarvelloForm::NastavFokusXrd(leader);
  EXPECT_FALSE(accept->isEnabled());
  // With one of the 50 references deleted a slot is free again, and setting the focus once more
  // enables the button.
  morvelan::tarvello::TTarvelloForm::DeleteSeriesPnt(FirstPntSlot);
  morvelan::tarvello::TTarvelloForm::NastavFokusXrd(leader);
  EXPECT_TRUE(accept->isEnabled());
}

TEST_F(CommandsTest, ThreeDimensionalView) {
  TTarvelloForm* f = CreateTarvelloForms({});
  f->resize(800, 600);
  f->InicGraf();
  tarvello_test::StoreRamp("a", 10);
  tarvello_test::StoreRamp("b", 10);
  f->SyncChart();
  f->show();
  // The offsets belong to a drawn chart, so the window must be on screen and painted before the
  // view is switched.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  f->DBChart1->Redraw();
  ScriptedPrompter p;
  PrompterScope scope(p);
  QAction* d3 = f->ToolBar1->findChild<QAction*>("Toggle3D");
  d3->trigger();
  EXPECT_TRUE(f->View3D);
  // The series are moved to the right and up, since y grows downwards on the screen. The shift
  // grows with the slot number: slot 2 moves twice as far as slot 1, give or take a pixel of
  // rounding.
  const QPoint one = f->DBChart1->Series(1)->PixelOffset(), two = f->DBChart1->Series(2)->PixelOffset();
  EXPECT_GT(one.x(), 0);
  EXPECT_LT(one.y(), 0);
  EXPECT_NEAR(two.x(), 2 * one.x(), 1);
  // The series of the right axis is switched off while the view is on and comes back when it ends.
  EXPECT_FALSE(f->DBChart1->Series(RightAxisSeries)->Active());
  // Pressed while on: 250 is no percentage, the view stays on unchanged.
  p.inputs.push_back({true, "250"});
  d3->trigger();
  EXPECT_TRUE(f->View3D && d3->isChecked());
  EXPECT_EQ(f->Percent3D, 15);
  EXPECT_EQ(p.calls.back().text, "3D Percent");
  p.inputs.push_back({true, "30"});
  d3->trigger();
  EXPECT_EQ(f->Percent3D, 30);
  // Cancelled: the view goes off and every offset with it.
  d3->trigger();
  EXPECT_FALSE(f->View3D || d3->isChecked());
  EXPECT_TRUE(f->DBChart1->Series(1)->PixelOffset().isNull());
  EXPECT_TRUE(f->DBChart1->Series(RightAxisSeries)->Active());
}

TEST_F(CommandsTest, ShortCommands) {
  // Help contents without the manual in place: said so.
  ClearMessages();
  Tarvello.Settings.HelpFile = "/no/such/Tarvello.html";
  forms::ShowHelpContents();
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Help file /no/such/Tarvello.html not found"});
  ClearMessages();

  // Dimensions: the rule as wide as the widest line in "=" characters.
  const std::string text = DimensionsText([](const std::string& s) { return static_cast<int>(s.size()) * 7; });
  EXPECT_EQ(text, "Max.Diffractograms: 100\r\nMax.References: 50\r\n" + std::string(38, '=') +
                      "\r\nNumber of data in Diffractogram: 80001\r\nNumber of data in Reference: 10001");

  // Prf style: later calculated members take the first member's colour,
  // references the colour of the first of their name.
  TTarvelloForm* form = CreateTarvelloForms({});
  // Spikes with one measurement open says why it does nothing.
  {
    tarvello_test::StoreRamp("only", 10);
    ScriptedPrompter p;
    PrompterScope scope(p);
    ASSERT_TRUE(RunCommand(*form, "Diffractogram / Spikes"));
    ASSERT_EQ(p.Messages().size(), 1u);
    EXPECT_EQ(p.Messages()[0].rfind("Spikes compares two measurements of one sample", 0), 0u) << p.Messages()[0];
    // Frees slot 1 again, so the group below starts from an empty model.
    morvelan::tarvello::TTarvelloForm::DeleteSeriesXrd(1);
  }
  // The negative group makes obs the leader; c1 and c2 are its first and second calculated
  // members.
  const int obs = tarvello_test::StoreRamp("obs", 10, -1);
  const int c1 = tarvello_test::StoreRamp("c1", 10, 1);
  const int c2 = tarvello_test::StoreRamp("c2", 10, 2);
  const int r1 = tarvello_test::StorePnt("Quartz", {{10.1, 1, "a"}});
  // Differs from the first name in case only, yet must take its colour: names are compared without
  // regard to case. Calcite has no earlier namesake and keeps its own.
  const int r2 = tarvello_test::StorePnt("QUARTZ", {{10.1, 1, "a"}});
  const int r3 = tarvello_test::StorePnt("Calcite", {{10.1, 1, "a"}});
  SetSlotColor(c1, 0x123456);
  SetSlotColor(c2, 0x654321);
  SetSlotColor(r1, 0x111111);
  SetSlotColor(r2, 0x222222);
  SetSlotColor(r3, 0x333333);
  PrfStyle();
  TSlotModel& m = Tarvello.Slots;
  EXPECT_EQ(m.Series[c2].Color, 0x123456u);
  EXPECT_EQ(m.Series[r2].Color, 0x111111u);
  EXPECT_EQ(m.Series[r3].Color, 0x333333u);
  EXPECT_EQ(m.Series[obs].LineStyle, 1);

  // Legend: members listed only with "Show legend all".
  ShowLegendAll(false);
  EXPECT_FALSE(m.Series[c1].ShowInLegend);
  ShowLegendAll(true);
  EXPECT_TRUE(m.Series[c1].ShowInLegend);

  // Clone: a new reference of the same lines, style and no group.
  m.FocusPnt = r1;
  ClonePnt();
  EXPECT_EQ(m.PntCount, 4);
  // Three references are in use, so the copy goes into the fourth slot.
  EXPECT_EQ(m.PntSlots[FirstPntSlot + 3].Name, "Quartz");
  EXPECT_EQ(m.Series[FirstPntSlot + 3].Color, 0x111111u);
}

// The main window started with the real RAS and XRDML measurements and a
// macro file; the macro run from its dialog doubles the XRDML scan, then
// "Save Data Table / X YYY ..." with a scripted save dialog writes the
// points the readers gave (the XRDML column doubled).
TEST_F(CommandsTest, DataTableOfRealMeasurementsFromTheMenu) {
  const std::string real = std::string(MORVELAN_TESTDATA_DIR) + "/real/";
  const std::string ras = real + "inas_layer_radial_002_004.ras", xrdml = real + "simpack_xrd_AlGaAs.xrdml";
  if (!std::ifstream(ras).good() || !std::ifstream(xrdml).good()) GTEST_SKIP() << "real instrument files not present";
  const std::filesystem::path dir = tarvello_test::TestFolder("tarvello_datatable");
  const std::string macro = (dir / "double.tarvellomac").string();
  // The line means slot 3 times 2; the slot is the XRDML scan because the two RAS scans come
  // first.
  std::ofstream(macro) << "times 3 2\n";
  TTarvelloForm* f = CreateTarvelloForms({ras, xrdml, macro});
  // The files handed over above are open only after both calls, and FormCreate has to come before
  // Inic.
  f->FormCreate();
  f->Inic();
  // A message left from the start would be shown by the first command and would then be call 0,
  // where the save dialog is expected.
  ClearMessages();
  ASSERT_EQ(Tarvello.Slots.XrdCount, 3) << "two RAS scans and the XRDML scan";
  ScriptedPrompter p;
  PrompterScope scope(p);
  forms::TMacroDlg& macroDlg = forms::MacroDlg();
  EXPECT_EQ(macroDlg.Memo1->toPlainText().toStdString(), "times 3 2");
  macroDlg.RunBtn->click();
  EXPECT_EQ(macroDlg.MemoLog->toPlainText().toStdString(), "[3]simpack_xrd_AlGaAs x 2");
  Macro.reset();
  FileDialogResult res;
  res.files = {(dir / "table_DIF.txt").string()};
  p.files.push_back({true, res});
  ASSERT_TRUE(RunCommand(*f, "Tools / Save Data Table / X YYY ..."));
  EXPECT_EQ(p.calls[0].request.title, "Save Data Table");
  // The suggested name is built from the focused diffractogram, not from the first column.
  EXPECT_EQ(p.calls[0].request.fileName, Tarvello.Slots.XrdSlots[Tarvello.Slots.FocusXrd].Name + "_DIF.txt");
  std::ifstream in(dir / "table_DIF.txt");
  std::string line;
  std::getline(in, line);
  // getline removes only the line feed, so the carriage return stays, after the tab that also
  // follows the last column.
  EXPECT_EQ(line, "2t\tinas_layer_radial_002_004_R1\tinas_layer_radial_002_004_R2\tsimpack_xrd_AlGaAs\t\r");
  // The XRDML reader's own points against the third column.
  ASSERT_EQ(ReadXrdml(xrdml), 0);
  const int n = WorkXrd.H.N;
  const TSeries& r1 = Tarvello.Slots.Series[1];
  int rows = 0;
  for (int i = 0; std::getline(in, line) && i < n; ++i, ++rows) {
    std::vector<std::string> cells;
    std::stringstream ss(line);
    for (std::string c; std::getline(ss, c, '\t');) cells.push_back(c);
    ASSERT_GE(cells.size(), 4u);
    // The first column is compared with the first scan only as far as that scan has points, as the
    // scans may differ in length.
    if (i < r1.Count()) { EXPECT_NEAR(std::stod(cells[0]), r1.X(i), 5e-4) << i; }
    // WorkXrd.Y is counted from 1, hence i + 1, while rows and series are counted from 0. The
    // factor 2 is the macro's.
    EXPECT_NEAR(std::stod(cells[3]), 2 * WorkXrd.Y[static_cast<size_t>(i + 1)], 5e-3) << i;
  }
  // The loop also ends when the table runs out of lines, so a table that is too short is noticed
  // only here.
  EXPECT_EQ(rows, n);
}

}  // namespace
