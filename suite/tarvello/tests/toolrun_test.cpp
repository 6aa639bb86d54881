// Reload and the tool commands: reloading from files, keeping computed
// patterns, the lock-file protocol with a real child process and the virtual
// clock, the refusals, and the question before a command from a local
// settings file runs.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/tarvello/reload.h"
#include "suite/tarvello/toolrun.h"
#include "tarvello_test_helpers.h"

namespace {

using namespace tarvello_test;
namespace fs = std::filesystem;

// Runs the tests inside a scratch folder that is the current directory and also holds the suite
// root. The tool scripts write args.txt and delete the lock by relative path, so the checks on
// dir_ need the current directory to stay there.
class ToolRunTest : public TarvelloTest {
protected:
  void SetUp() override {
    TarvelloTest::SetUp();
    // The old directory, and below it the old suite root, are saved before they are replaced,
    // because TearDown puts these values back.
    old_ = fs::current_path();
    dir_ = TestFolder("tarvello_toolrun");
    fs::create_directories(dir_ / "root" / "exe");
    fs::current_path(dir_);
    oldRoot_ = SuitePaths.SuiteRoot;
    SuitePaths.SuiteRoot = (dir_ / "root").string();
    // A plain reader of "x y" lines stands in for the file openers.
    Tarvello.Ops.OpenXrd = [this](int code, const std::string& file) {
      ++opened;
      std::ifstream f(file);
      // WorkXrd is one shared record, so it is emptied before the new points go in.
      ClearXdat();
      WorkXrd.H.Name = fs::path(file).stem().string();
      WorkXrd.H.TypeCode = code;
      double x, y;
      int n = 0;
      while (f >> x >> y) {
        // The count grows before the store, so points start at index 1: the lines "10 1" and
        // "10.02 2" give X[1] = 10, X[2] = 10.02 and N = 2. A missing file gives N = 0.
        ++n;
        WorkXrd.X[static_cast<size_t>(n)] = x;
        WorkXrd.Y[static_cast<size_t>(n)] = y;
      }
      WorkXrd.H.N = n;
      return TTarvelloForm::NovaData(file);
    };
    Tarvello.Ops.PomZpravaM = [this](const std::string& t) { panel.push_back(t); };
  }
  void TearDown() override {
    // The process leaves the folder before it is deleted, so later tests do not start in a
    // directory that is gone.
    fs::current_path(old_);
    fs::remove_all(dir_);
    SuitePaths.SuiteRoot = oldRoot_;
    TarvelloTest::TearDown();
  }
  // The temporary stream closes at the end of the statement, so the text is on disk when this
  // returns. An existing file is replaced.
  static void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  // A missing file reads as an empty string, so a tool that did not run shows up as a failed
  // comparison.
  static std::string Read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // A tool script in <root>/exe: records its arguments, runs `body`, deletes the lock.
  void Tool(const std::string& body) {
    const fs::path p = dir_ / "root" / "exe" / "job.sh";
    // args.txt gets the argument count and then one argument per line, so a single argument
    // "sample" reads back as "1", "sample". The lock name is in single quotes because the shell
    // would otherwise expand $$ to its process id. The lock goes last, so the output of `body` is
    // complete when the wait ends.
    Write(p, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > args.txt\n" + body + "\nrm -f 'TarvelloRun.$$$'\n");
    chmod(p.c_str(), 0755);
  }
  // Returns the slot number of the stored pattern, which the tests use as an index into
  // Slots.Series.
  int StoreFile(const std::string& name, const std::string& text) {
    Write(dir_ / name, text);
    return Tarvello.Ops.OpenXrd(1, (dir_ / name).string());
  }
  fs::path dir_, old_;
  std::string oldRoot_;
  std::vector<std::string> panel;
  int opened = 0;
};

TEST_F(ToolRunTest, TextsOfCommandsArgumentsAndListFiles) {
  SuitePaths.SuiteRoot = "/suite";
  // The leading %morvelan% becomes the suite root and the backslashes become slashes, while the
  // upper-case one after the space stays as written.
  EXPECT_EQ(ToolCommandText("%morvelan%\\Exe\\job.bat %MORVELAN%"), "/suite/Exe/job.bat %MORVELAN%");
  // The argument is the name up to its first dot, so "a.b.c" gives "a". A name that starts with a
  // dot is kept whole, since the cut would leave nothing.
  EXPECT_EQ(ToolArgument("sample.2"), "sample");
  EXPECT_EQ(ToolArgument(".hidden"), ".hidden");
  EXPECT_EQ(ToolArgument("a.b.c"), "a");
  EXPECT_EQ(ListFileKind("x.SEA"), 1);
  EXPECT_EQ(ListFileKind("x.lst"), 2);
  EXPECT_EQ(ListFileKind("x.Lss"), 3);
  EXPECT_EQ(ListFileKind("x.sev"), 0);
}

TEST_F(ToolRunTest, ReloadAllReloadsFilesAndKeepsComputedPatterns) {
  const int a = StoreFile("sample.uxd", "10 1\n10.02 2\n");
  StoreRamp("sum");  // computed: no file
  ASSERT_EQ(Tarvello.Slots.XrdCount, 2);
  // The new text has a third point and another first intensity, so both the count and Y(0) prove
  // that the file was read again into the same slot.
  Write(dir_ / "sample.uxd", "10 5\n10.02 6\n10.04 7\n");
  TTarvelloForm::ReloadAll();
  EXPECT_EQ(Tarvello.Slots.XrdCount, 2);
  EXPECT_EQ(Tarvello.Slots.Series[a].Count(), 3);
  EXPECT_EQ(Tarvello.Slots.Series[a].Y(0), 5);
  EXPECT_EQ(XrdNames(), (std::vector<std::string>{"sample", "sum"}));
  // The first number counts the pattern read from its file, the second the computed one that was
  // kept. Tests with just one file pattern expect D:1/0.
  EXPECT_EQ(panel.back(), "Reload All D:1/1 R:0/0");
  fs::remove(dir_ / "sample.uxd");
  panel.clear();
  EXPECT_FALSE(TTarvelloForm::Reload1X(a));
  EXPECT_EQ(panel, (std::vector<std::string>{"Reload sample: Path " + (dir_ / "sample.uxd").string() + " not found"}));
}

TEST_F(ToolRunTest, ToolRunsWithOneArgumentThenReloads) {
  VirtualClock virtualClock;  // the wait for the lock file runs on the virtual clock
  ClockScope clock(virtualClock);
  StoreFile("sample.2.uxd", "10 1\n10.02 2\n");
  Tarvello.Slots.XrdSlots[Tarvello.Slots.FocusXrd].Name = "sample.2";
  // The tool overwrites the data file itself, so the value 9 checked below can only come from a
  // reload made after the tool has written.
  Tool("printf '10 9\\n10.02 8\\n' > sample.2.uxd");
  Tarvello.Settings.Run[0].Text = "%morvelan%\\exe\\job.sh";
  Tarvello.Settings.Run[0].Source = SettingsSource::Global;
  // Tools are numbered from 1 while Settings.Run starts at 0, so tool 1 takes its text from
  // Run[0].
  ASSERT_TRUE(TTarvelloForm::ExternalRun(1));
  EXPECT_EQ(Read(dir_ / "args.txt"), "1\nsample\n");
  EXPECT_FALSE(fs::exists(dir_ / ToolLockFile));
  EXPECT_EQ(Tarvello.Slots.Series[1].Y(0), 9);
  EXPECT_EQ(panel.back(), "Reload All D:1/0 R:0/0");
  EXPECT_TRUE(PendingMessages().empty());
}

TEST_F(ToolRunTest, NamesWithShellCharactersNeverReachAShell) {
  VirtualClock virtualClock;
  ClockScope clock(virtualClock);
  StoreFile("x.uxd", "10 1\n10.02 2\n");
  Tool("");
  Tarvello.Settings.Run[0].Text = (dir_ / "root" / "exe" / "job.sh").string();
  struct Case {
    std::string name;
    bool runs;
    std::string argument;
  };
  // None of these names has a dot, so ToolArgument leaves them whole. A semicolon or $( ) arrives
  // as plain text in one argument; a name with &, % or a double quote is refused with one message.
  const Case cases[] = {{"a;touch pwned", true, "a;touch pwned"}, {"$(touch pwned)", true, "$(touch pwned)"},
                        {"a&b", false, ""}, {"50%", false, ""}, {"q\"x", false, ""}};
  for (const Case& c : cases) {
    ClearMessages();
    // The record of the previous case is removed, so a match below must come from this run.
    fs::remove(dir_ / "args.txt");
    Tarvello.Slots.XrdSlots[Tarvello.Slots.FocusXrd].Name = c.name;
    EXPECT_EQ(TTarvelloForm::ExternalRun(1), c.runs) << c.name;
    if (c.runs) EXPECT_EQ(Read(dir_ / "args.txt"), "1\n" + c.argument + "\n");
    else EXPECT_EQ(PendingMessages().size(), 1u) << c.name;
    // A shell that interpreted the name would have run touch and left this file in the current
    // directory.
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
    EXPECT_FALSE(fs::exists(dir_ / ToolLockFile));
  }
}

TEST_F(ToolRunTest, RefusalsAndStartFailure) {
  StoreFile("x.uxd", "10 1\n10.02 2\n");
  Write(dir_ / ToolLockFile, "old");
  // The command text is empty as well, yet only the lock message is expected: the lock is checked
  // before the text. After ResetRun the same call gets as far as the missing definition.
  Tarvello.Settings.Run[1].Text = "";
  EXPECT_FALSE(TTarvelloForm::ExternalRun(2));
  EXPECT_EQ(PendingMessages(), (std::vector<std::string>{Golden("tool-lock-found")}));
  ClearMessages();
  ResetRun();
  EXPECT_FALSE(TTarvelloForm::ExternalRun(2));
  EXPECT_EQ(PendingMessages(),
            (std::vector<std::string>{Golden("tool-not-defined"), Golden("tool-edit-ini-run2")}));
  ClearMessages();
  Tarvello.Settings.Run[1].Text = "/no/such/tool";
  EXPECT_FALSE(TTarvelloForm::ExternalRun(2));
  EXPECT_EQ(PendingMessages(), (std::vector<std::string>{"/no/such/tool not found"}));
  ClearMessages();
  // A file that cannot be executed: the start fails and the lock goes.
  Write(dir_ / "plain.txt", "text");
  Tarvello.Settings.Run[1].Text = (dir_ / "plain.txt").string();
  EXPECT_FALSE(TTarvelloForm::ExternalRun(2));
  ASSERT_EQ(PendingMessages().size(), 1u);
  // rfind with position 0 tests only the start of the text. The part between "Error " and " while
  // executing" is left open.
  EXPECT_EQ(PendingMessages()[0].rfind("Error ", 0), 0u);
  EXPECT_NE(PendingMessages()[0].find(" while executing \"" + (dir_ / "plain.txt").string() + "\" x"),
            std::string::npos);
  // The script never ran, so the lock must have been removed by the program.
  EXPECT_FALSE(fs::exists(dir_ / ToolLockFile));
}

// A tool that never deletes the lock file keeps the program waiting, with
// the window's messages running, until the window is closed: the close
// query deletes the lock, closes the catalogue and quits the help.
TEST_F(ToolRunTest, ClosingTheWindowEndsTheWaitForATool) {
  VirtualClock virtualClock;
  ClockScope clock(virtualClock);
  StoreFile("x.uxd", "10 1\n10.02 2\n");
  const fs::path tool = dir_ / "root" / "exe" / "stays.sh";
  Write(tool, "#!/bin/sh\nexit 0\n");
  chmod(tool.c_str(), 0755);
  Tarvello.Settings.Run[2].Text = tool.string();
  std::vector<std::string> closed;
  Tarvello.Ops.ClosePdfCatalogue = [&] { closed.push_back("catalogue"); };
  Tarvello.Ops.QuitHelp = [&] { closed.push_back("help"); };
  int rounds = 0;
  SetProcessMessagesHook([&] {
    // The user closes the window after a while.
    if (++rounds == 20) {
      EXPECT_TRUE(fs::exists(dir_ / ToolLockFile)) << "still waiting for the tool";
      CloseQueryCleanup();
    }
  });
  const bool ran = TTarvelloForm::ExternalRun(3);
  // The hook refers to local variables of this test, so it is taken out before they go out of
  // scope.
  SetProcessMessagesHook(nullptr);
  // A wait ended by closing the window still counts as a completed run, and the reload follows as
  // usual.
  EXPECT_TRUE(ran);
  EXPECT_GE(rounds, 20);
  EXPECT_FALSE(fs::exists(dir_ / ToolLockFile));
  EXPECT_EQ(closed, (std::vector<std::string>{"catalogue", "help"}));
  EXPECT_EQ(panel.back(), "Reload All D:1/0 R:0/0");
}

TEST_F(ToolRunTest, LocalCommandsAskOnce) {
  VirtualClock virtualClock;
  ClockScope clock(virtualClock);
  StoreFile("x.uxd", "10 1\n10.02 2\n");
  Tool("");
  const std::string job = (dir_ / "root" / "exe" / "job.sh").string();
  for (int i = 0; i < 2; ++i) Tarvello.Settings.Run[static_cast<size_t>(i)].Text = job;
  Tarvello.Settings.Run[0].Source = SettingsSource::Local;
  Tarvello.Settings.Run[0].FromFile = (dir_ / "Tarvello.ini").string();
  Tarvello.Settings.Run[1].Source = SettingsSource::Global;
  ScriptedPrompter p;
  PrompterScope scope(p);
  // The first call gets No and the second Yes. A refusal is not remembered, so the second call
  // asks again.
  p.dialogAnswers = {mrNo, mrYes};
  EXPECT_FALSE(TTarvelloForm::ExternalRun(1));
  EXPECT_FALSE(fs::exists(dir_ / "args.txt"));
  EXPECT_FALSE(fs::exists(dir_ / ToolLockFile));
  ASSERT_EQ(p.calls.size(), 1u);
  EXPECT_NE(p.calls[0].text.find((dir_ / "Tarvello.ini").string()), std::string::npos);
  EXPECT_TRUE(TTarvelloForm::ExternalRun(1));
  EXPECT_TRUE(fs::exists(dir_ / "args.txt"));
  EXPECT_TRUE(TTarvelloForm::ExternalRun(1));  // allowed for the rest of the session
  EXPECT_TRUE(TTarvelloForm::ExternalRun(2));  // global: never asked
  EXPECT_EQ(p.calls.size(), 2u);
  // A changed text asks again.
  Tarvello.Settings.Run[0].Text = "%morvelan%/exe/job.sh";
  EXPECT_FALSE(TTarvelloForm::ExternalRun(1));
  EXPECT_EQ(p.calls.size(), 3u);
}

}  // namespace
