// Message collector, prompter, clock, settings files, processes and the suite root.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

#include "suite/common/file_io.h"
#include "suite/common/grid_cells.h"
#include "suite/common/ini_file.h"
#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "full_disk.h"
#include "test_helpers.h"

using namespace morvelan;

namespace {
using testfiles::ReadAll;
// Exercises the services that programs of the suite share, from message and prompt handling
// through settings and whole-file writing to program starts and grid editing. Many of them work
// through process-wide state: the message list, the current prompter and clock, the hooks,
// environment variables and the suite paths. Scripted prompters and a virtual clock stand in for
// the user and for real time, and scope objects install them. Tests that touch files work in
// temporary folders. A test that changes shared state has to undo it before it ends, or later
// tests see its values.
std::string TempFolder(const std::string& name) { return testfiles::Folder(name); }
// Binary mode keeps the "\r\n" of the settings texts byte for byte. An existing file is replaced,
// and the stream is flushed and closed when the function returns.
void WriteAll(const std::string& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}
}  // namespace

TEST(MessageCollector, CollectsAndShowsOnce) {
  ClearMessages();
  ScriptedPrompter p;
  // Makes p the prompter that ShowMessages reaches, so the dialog is recorded and no window or
  // user is needed.
  PrompterScope scope(p);
  AddMessage("first");
  AddMessage("second");
  EXPECT_TRUE(MessageCollector.pending);
  ShowMessages();
  // The first call has already shown and emptied the list, so this one must not open a second
  // dialog.
  ShowMessages();
  ASSERT_EQ(p.calls.size(), 1u);
  EXPECT_EQ(p.calls[0].text, "first\r\nsecond");
  EXPECT_EQ(p.calls[0].type, mtWarning);
  EXPECT_EQ(p.calls[0].buttons, static_cast<unsigned>(mbOK));
  EXPECT_FALSE(MessageCollector.pending);
  AddMessage("x");
  // Clearing discards the message unseen; the count of dialogs stays at 1.
  ClearMessages();
  ShowMessages();
  EXPECT_EQ(p.calls.size(), 1u);
}

TEST(Prompter, ScriptedPrintAnswers) {
  ScriptedPrompter p;
  // Answers are used up in order. The third PrintDialog call finds none left and counts as
  // cancelled, just like the scripted refusal.
  p.printers = {{true, "PDF"}, {false, ""}};
  std::string printer = "lab";
  int copies = 2;
  EXPECT_TRUE(p.PrintDialog(printer, copies));
  EXPECT_EQ(printer, "PDF");
  EXPECT_EQ(copies, 2);
  EXPECT_FALSE(p.PrintDialog(printer, copies));
  EXPECT_FALSE(p.PrintDialog(printer, copies));
  EXPECT_EQ(printer, "PDF");
  ASSERT_EQ(p.calls.size(), 3u);
  EXPECT_EQ(p.calls[0].kind, "Print");
  // The record holds the printer name as it was passed in, before the answer replaced it with
  // "PDF".
  EXPECT_EQ(p.calls[0].text, "lab");
}

TEST(Prompter, ScriptedAnswersAndInputReal) {
  ScriptedPrompter p;
  PrompterScope scope(p);
  // One answer for each way out of InputReal: an expression worked out to 6, a number above the
  // maximum of 10, a cancel, and text that is no number.
  p.inputs = {{true, "2*3"}, {true, "12"}, {false, ""}, {true, "abc"}};
  double v = 1;
  EXPECT_TRUE(InputReal("Cap", "Value", v, 0, 10));
  EXPECT_EQ(v, 6);
  EXPECT_EQ(p.calls[0].text, "Value [min=0 max=10]");
  EXPECT_FALSE(InputReal("Cap", "Value", v, 0, 10));
  EXPECT_EQ(v, 12);  // the parsed value is kept even out of range
  EXPECT_FALSE(InputReal("Cap", "Value", v, 0, 10));
  EXPECT_FALSE(InputReal("Cap", "Value", v, 0, 10));
  p.dialogAnswers = {mrYes};
  EXPECT_EQ(GetPrompter().MessageDlg("Sure?", mtConfirmation, mbYesNo), mrYes);
  // The single scripted answer is used up, and an unscripted dialog answers mrCancel.
  EXPECT_EQ(GetPrompter().MessageDlg("Again?", mtConfirmation, mbYesNo), mrCancel);
}

TEST(Hooks, ProcessMessagesAndLogLine) {
  int calls = 0;
  SetProcessMessagesHook([&] { ++calls; });
  ProcessMessages();
  // The hook refers to the local variable calls, so it must be removed before the test returns;
  // the call after it also shows that an empty hook is allowed.
  SetProcessMessagesHook(nullptr);
  ProcessMessages();
  EXPECT_EQ(calls, 1);
  ClearDiagnosticLines();
  LogLine("one");
  EXPECT_EQ(DiagnosticLines(), std::vector<std::string>{"one"});
}

TEST(Clock, VirtualClockEndsBusyWaits) {
  // Each reading of this clock moves it on by 5 ms, so a loop that waits for a time to pass ends
  // after enough readings. Peek looks at the time without moving it.
  VirtualClock vc(5);
  ClockScope scope(vc);
  int processed = 0;
  SetProcessMessagesHook([&] { ++processed; });
  int64_t t0 = vc.Peek();
  WaitMsProcess(3600 * 1000);  // an hour passes at once
  // Removed at once, because the hook refers to a local counter.
  SetProcessMessagesHook(nullptr);
  EXPECT_GT(vc.Peek() - t0, 3600 * 1000);
  EXPECT_GT(processed, 0);
  double s0 = TimeSec();
  WaitMs(0);
  EXPECT_NEAR(TimeSec() - s0, 0.005, 1e-9);  // only the reads advanced it
  double d0 = Now();
  // 86400000 ms is 24 hours, and Now counts in days, so it grows by 1.0.
  vc.Advance(86400000);
  EXPECT_NEAR(Now() - d0, 1.0, 1e-6);
}

TEST(Clock, RealClockIsMonotonicAndWaits) {
  int64_t a = TickCount();
  WaitMs(20);
  int64_t b = TickCount();
  // The wait must last longer than the 20 ms asked for, not merely reach them.
  EXPECT_GT(b - a, 20);
  EXPECT_GT(Now(), 45000.0);
}

TEST(IniFile, RoundTripKeepsOrderCaseAndText) {
  std::string path = TempFolder("ini") + "/Tarvello.ini";
  WriteAll(path, "; settings\r\n[Tools]\r\nRun1=%MORVELAN%\\exe\\job.bat\r\n\r\n[Other]\r\nList=1,2,3\r\nFlag=1\r\n");
  TIniFile ini(path);
  // Section and key names match in any case, and %MORVELAN% comes back as written, not expanded.
  EXPECT_EQ(ini.ReadString("tools", "RUN1", ""), "%MORVELAN%\\exe\\job.bat");
  EXPECT_EQ(ini.ReadString("OTHER", "list", ""), "1,2,3");
  EXPECT_TRUE(ini.ReadBool("Other", "Flag", false));
  EXPECT_EQ(ini.ReadInteger("Other", "Missing", 7), 7);
  // Finds the existing [Tools] section in spite of the case. The new key goes after Run1 and
  // before the blank line that ends the section.
  EXPECT_TRUE(ini.WriteString("TOOLS", "run2", "%MORVELAN%\\exe\\vexat.bat a,b"));
  EXPECT_TRUE(ini.WriteBool("New", "On", true));
  EXPECT_TRUE(ini.WriteFloat("New", "X", 0.1));
  // The spaces at both ends would be lost on reading, so the value is stored in double quotes,
  // which a later read takes off again.
  EXPECT_TRUE(ini.WriteString("Other", "List", "  padded  "));
  // No save call is needed: each write has already reached the disk. The remark, the order of the
  // sections and the line ends are kept, and the new section follows at the end after a blank
  // line.
  EXPECT_EQ(ReadAll(path),
            "; settings\r\n[Tools]\r\nRun1=%MORVELAN%\\exe\\job.bat\r\nrun2=%MORVELAN%\\exe\\vexat.bat a,b\r\n\r\n"
            "[Other]\r\nList=\"  padded  \"\r\nFlag=1\r\n\r\n[New]\r\nOn=1\r\nX=0.1\r\n");
  // A new object has to read the file, so these checks cover what was stored and not what the
  // first object remembers.
  TIniFile again(path);
  EXPECT_EQ(again.ReadString("Other", "List", ""), "  padded  ");
  EXPECT_EQ(again.ReadString("Tools", "Run2", ""), "%MORVELAN%\\exe\\vexat.bat a,b");
  EXPECT_DOUBLE_EQ(again.ReadFloat("new", "x", 0), 0.1);
  std::vector<std::string> keys;
  again.ReadSection("tools", keys);
  // The keys come back in file order and with the spelling they have in the file.
  EXPECT_EQ(keys, (std::vector<std::string>{"Run1", "run2"}));
  EXPECT_TRUE(again.DeleteKey("Tools", "Run1"));
  EXPECT_TRUE(again.EraseSection("other"));
  TIniFile third(path);
  EXPECT_FALSE(third.ValueExists("Tools", "Run1"));
  EXPECT_FALSE(third.SectionExists("Other"));
  EXPECT_TRUE(third.SectionExists("NEW"));
  // a quoted value keeps its quotes through a write and a read
  EXPECT_TRUE(third.WriteString("New", "Q", "'quoted'"));
  EXPECT_EQ(TIniFile(path).ReadString("New", "Q", ""), "'quoted'");
}

TEST(Files, OpenersReportFailures) {
  ClearMessages();
  std::string dir = TempFolder("open");
  TextFile t;
  // The last argument decides whether a failure is reported: with 1 the message is collected, with
  // 0 only the -1 tells of it.
  EXPECT_EQ(OpenTextFile(t, dir + "/none.txt", 1), -1);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{dir + "/none.txt: not found"});
  ClearMessages();
  EXPECT_EQ(OpenTextFile(t, dir + "/none.txt", 0), -1);
  EXPECT_TRUE(PendingMessages().empty());
  OutFile o;
  EXPECT_EQ(OpenTextFileOut(o, dir + "/new.txt", 2), 0);
  o.Write("abc");
  // The file takes its place only on Commit, so the size check below depends on it.
  EXPECT_TRUE(o.Commit());
  // The name may hold wildcards; a pattern that matches nothing gives 0 and no error.
  EXPECT_EQ(FileSizeBytes(dir + "/new.*"), 3);
  EXPECT_EQ(FileSizeBytes(dir + "/zzz*"), 0);
  BinFile b;
  EXPECT_EQ(OpenBinFile(b, dir), 5);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{dir + ": File access error #5"});
  ClearMessages();
  EXPECT_EQ(OpenBinFile(b, dir + "\\new.txt"), 0);  // a backslash separates too
  EXPECT_EQ(LongNameOf(dir + "/new.txt"), "new.txt");
  // The missing folders sub and deeper are created on the way, and doubled slashes do no harm.
  EXPECT_TRUE(CopyFileTo(dir + "//new.txt", dir + "/sub/deeper//copy.txt"));
  EXPECT_EQ(ReadAll(dir + "/sub/deeper/copy.txt"), "abc");
  EXPECT_FALSE(CheckDirectory(dir + "/nope"));
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Directory " + dir + "/nope not found"});
  ClearMessages();
}

// A file written whole replaces its old version only once every byte is
// written; the replacement keeps the old file's permissions and leaves no
// temporary file behind.
TEST(Files, WholeFileReplacedOnlyWhenComplete) {
  ClearMessages();
  std::string dir = TempFolder("whole");
  // Lists the folder with the path and its slash cut off, so that a leftover temporary file would
  // show up as an extra name.
  auto names = [&] {
    std::vector<std::string> n;
    for (const auto& p : FindFiles(dir + "/*")) n.push_back(p.substr(dir.size() + 1));
    return n;
  };
  std::string script = dir + "/vexat", secret = dir + "/private.ini";
  WriteAll(script, "old\n");
  WriteAll(secret, "old\n");
  // Two different modes are set, so neither can come from a fixed default: the script must stay
  // executable and the private file closed to others.
  chmod(script.c_str(), 0755);
  chmod(secret.c_str(), 0600);
  ASSERT_TRUE(SaveWholeFile(script, "new script\n"));
  ASSERT_TRUE(SaveWholeFile(secret, "new settings\n"));
  EXPECT_EQ(ReadAll(script), "new script\n");
  struct stat st;
  ASSERT_EQ(stat(script.c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type that st_mode also carries.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  ASSERT_EQ(stat(secret.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // a new file gets the ordinary permissions, not those of a temporary file
  mode_t um = umask(022);
  ASSERT_TRUE(SaveWholeFile(dir + "/fresh.txt", "x"));
  umask(um);
  ASSERT_EQ(stat((dir + "/fresh.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  // abandoned or never committed: the old text stays, no temporary remains
  {
    OutFile o;
    ASSERT_EQ(o.Open(script), 0);
    o.Write("half");
    o.Abandon();
  }
  {
    OutFile o;
    ASSERT_EQ(o.Open(script), 0);
    // No Commit follows, so the destructor at the end of the block has to discard the half-written
    // text.
    o.Write("half");
  }
  EXPECT_EQ(ReadAll(script), "new script\n");
  // a write that fails part way (the file size limited, as a full disk would)
  struct sigaction ignore{}, oldAction{};
  // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
  // write fail with an error that SaveWholeFile can report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &oldAction);
  rlimit oldLimit{};
  getrlimit(RLIMIT_FSIZE, &oldLimit);
  rlimit small = oldLimit;
  // Only the soft limit is lowered, because a process may raise that again up to its hard limit.
  // Of the 100000 bytes at most 4096 fit.
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  const bool saved = SaveWholeFile(script, std::string(100000, 'x'));
  // The limit holds for the whole process, so it is lifted before any check that may itself write
  // output.
  setrlimit(RLIMIT_FSIZE, &oldLimit);
  sigaction(SIGXFSZ, &oldAction, nullptr);
  EXPECT_FALSE(saved);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{script + ": File access error #5 (File too large)"});
  ClearMessages();
  EXPECT_EQ(ReadAll(script), "new script\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"fresh.txt", "private.ini", "vexat"}));
  // a folder that does not exist: reported, nothing written
  EXPECT_FALSE(SaveWholeFile(dir + "/none/x.txt", "x"));
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{dir + "/none/x.txt: File access error #2 (No such file or directory)"});
  ClearMessages();
}

// On a full disk neither whole-file writer touches the user's file, leaves
// no temporary file, and both give the system's reason.
TEST(Files, FullDiskKeepsTheUserFileAndSaysWhy) {
  // Gives both writers one signature, so the same steps can run on each although one reports
  // through the message list and the other through a string.
  struct Writer {
    const char* name;
    std::function<std::string(const std::string&, const std::string&)> write;  // the message, empty when written
  };
  const Writer writers[] = {
      {"SaveWholeFile",
       [](const std::string& p, const std::string& data) {
         ClearMessages();
         const bool ok = SaveWholeFile(p, data);
         const std::vector<std::string> m = PendingMessages();
         ClearMessages();
         // A failure without a message still returns text, so it cannot pass for success; the
         // check for the system's reason then fails on it.
         return ok ? std::string() : m.empty() ? std::string("no message") : m[0];
       }},
      {"WriteWholeChecked",
       [](const std::string& p, const std::string& data) {
         std::string why;
         return WriteWholeChecked(p, data, why) ? std::string() : why.empty() ? std::string("no reason") : why;
       }},
  };
  for (const Writer& w : writers) {
    // Each writer has its own folder, so leftovers of one cannot be blamed on the other.
    const std::string dir = TempFolder(std::string("full_") + w.name);
    const std::string user = dir + "/report.pdf", old(20000, 'o');
    std::string said;
    std::vector<std::string> left, expected = {"report.pdf"};
    {
      testfiles::FullDisk disk(dir);
      // The old file has to be written before Fill uses up the space, or there would be nothing to
      // protect.
      WriteAll(user, old);
      disk.Fill();
      said = w.write(user, std::string(200000, 'n'));
      // The expected reason comes from the disk object, so the check does not fix one particular
      // error text.
      EXPECT_NE(said.find(disk.Reason()), std::string::npos) << w.name << ": " << said;
      EXPECT_EQ(ReadAll(user), old) << w.name;
      // Collected while the disk object still exists, since its own filler file may be part of the
      // listing; the comparison comes after the block.
      for (const auto& p : FindFiles(dir + "/*")) left.push_back(p.substr(dir.size() + 1));
      // A mounted disk also holds the file that fills it. It goes to the front because "filler"
      // sorts before "report.pdf".
      if (disk.Mounted()) expected.insert(expected.begin(), "filler");
    }
    EXPECT_FALSE(said.empty()) << w.name;
    EXPECT_EQ(left, expected) << w.name << ": no temporary file is left";
    // once there is room the same write goes through
    WriteAll(user, old);
    EXPECT_EQ(w.write(user, "new"), "") << w.name;
    EXPECT_EQ(ReadAll(user), "new") << w.name;
  }
}

TEST(Processes, RunProgramStartsWithoutShellAndMapsFailures) {
  ClearMessages();
  std::string dir = TempFolder("run");
  // A shell would end the command at the semicolon and run the rest. Passed as one argument, the
  // whole text becomes the name of the file that touch creates.
  std::string marker = dir + "/marker; rm -rf x";
  // The argument reaches the program as one word, untouched by any shell.
  int code = -5;
  ASSERT_EQ(StartProgram("/usr/bin/touch", {marker}, true, &code), 0);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(FileExists(marker));
  // The return value 0 says that the program started; its own result, here 1, arrives separately
  // in code.
  EXPECT_EQ(StartProgram("false", {}, true, &code), 0);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(RunProgram("/bin/true", "x", 1));
  // A last argument of 2 is refused without a message, even though the same program ran with 1.
  EXPECT_FALSE(RunProgram("/bin/true", "x", 2));
  EXPECT_TRUE(PendingMessages().empty());
  // Three failures with a name for each: the file is missing in an existing folder, the folder
  // itself is missing, and the file exists but may not be executed.
  EXPECT_FALSE(RunProgram(dir + "/missing", "x", 1));
  EXPECT_FALSE(RunProgram(dir + "/nofolder/prog", "x", 0));
  WriteAll(dir + "/plain.txt", "text");
  chmod((dir + "/plain.txt").c_str(), 0644);
  EXPECT_FALSE(RunProgram(dir + "/plain.txt", "", 1));
  EXPECT_EQ(PendingMessages(),
            (std::vector<std::string>{"ERROR_FILE_NOT_FOUND", "ERROR_PATH_NOT_FOUND", "ERROR_BAD_FORMAT"}));
  ClearMessages();
}

TEST(SettingsStore, RegistryCaretAndAssociations) {
  std::string home = TempFolder("reghome");
  // Must come before InitSysVar, which derives the settings folder from it; the registry entries
  // then land in the temporary folder.
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  InitSysVar();
  EXPECT_EQ(SysVar.WinDir, home + "/morvelan");
  // The cut takes the character before the caret as well as everything after it, so "suite^x"
  // becomes "suit". A caret in first place has nothing before it, and the text stays whole.
  EXPECT_EQ(RegCutCaret("c:\\suite^x"), "c:\\suit");
  EXPECT_EQ(RegCutCaret("^abc"), "^abc");
  ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, "SOFTWARE\\Classes\\.vze", "", "Selvane.File"));
  // The same key under a second root, written later on purpose: the answer below is still
  // Selvane.File, so the order of the roots decides and not the order of writing.
  ASSERT_TRUE(RegWriteString(HKEY_CLASSES_ROOT, "SOFTWARE\\Classes\\.vze", "", "Old.File"));
  ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, "SOFTWARE\\Classes\\.vze", "Content type", "text/plain"));
  ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, "SOFTWARE\\Classes\\Selvane.File\\Shell\\Open\\Command", "",
                             "\"/opt/my suite/selvane\" \"%1\""));
  std::string cls, type, prog, cmd;
  // The extension is given without its dot. It leads to the class name, and the class's open
  // command then gives the program.
  AssocInfo("vze", cls, type, prog, cmd);
  EXPECT_EQ(cls, "Selvane.File");  // the last root in the order wins
  EXPECT_EQ(type, "text/plain");
  EXPECT_EQ(prog, "/opt/my suite/selvane");
  // An unknown extension empties cls, so the answer of the call before does not linger.
  AssocInfo("none", cls, type, prog, cmd);
  EXPECT_EQ(cls, "");
  // An unquoted command ends at the first blank, a quoted one at its closing quote. If that quote
  // is missing, the rest of the text is the program.
  EXPECT_EQ(ProgramOfCommand("C:\\viewer.exe %1"), "C:\\viewer.exe");
  EXPECT_EQ(ProgramOfCommand("C:\\viewer.exe"), "C:\\viewer.exe");
  EXPECT_EQ(ProgramOfCommand("\"C:\\a b\\v.exe"), "C:\\a b\\v.exe");
  // Deleting a value: gone from the store, a second delete and empty names fail.
  ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, "Environment", "MORVELAN", "/apps/Morvelan"));
  EXPECT_FALSE(RegDeleteValue(HKEY_CURRENT_USER, "", "MORVELAN"));
  EXPECT_FALSE(RegDeleteValue(HKEY_CURRENT_USER, "Environment", ""));
  EXPECT_TRUE(RegDeleteValue(HKEY_CURRENT_USER, "Environment", "MORVELAN"));
  // The store is a settings file whose section names are the root and the key path joined by a
  // backslash.
  EXPECT_FALSE(TIniFile(RegistryFileName()).ValueExists("HKEY_CURRENT_USER\\Environment", "MORVELAN"));
  EXPECT_FALSE(RegDeleteValue(HKEY_CURRENT_USER, "Environment", "MORVELAN"));
  unsetenv("XDG_CONFIG_HOME");
  // Run again after the variable is gone, so that SysVar no longer points into the temporary
  // folder.
  InitSysVar();
}

TEST(SuiteRoot, FromEnvironmentThenSettingsFile) {
  std::string home = TempFolder("roothome");
  std::string root = TempFolder("suite");
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  setenv("MORVELAN", root.c_str(), 1);
  // InitMorvIni does its work only while no root is known; the reset makes it look at the
  // environment again.
  ResetSuiteRoot();
  // Set after the reset, which would clear it, and before InitMorvIni, which fills this path only
  // when it is empty.
  SuitePaths.PdfDir = "/cards";
  InitMorvIni();
  EXPECT_EQ(SuitePaths.SuiteRoot, root);
  EXPECT_EQ(SuitePaths.IniDir, root + "/Ini");
  // The Ini folder is created during the start if it is missing.
  EXPECT_TRUE(DirectoryExists(root + "/Ini"));
  EXPECT_EQ(SuitePaths.PdfDir, "/cards");  // already set by the program's settings
  EXPECT_EQ(MorvIni.ExeDir, root + "/Exe");
  EXPECT_EQ(MorvIni.SelvanePath, root + "/Exe/selvane");
  setenv("MORVELAN", "/elsewhere", 1);
  InitMorvIni();
  EXPECT_EQ(SuitePaths.SuiteRoot, root);  // a second call changes nothing
  // without the environment value: the settings file in the settings folder
  unsetenv("MORVELAN");
  ResetSuiteRoot();
  // The folder must exist first, since WriteAll does not create folders.
  mkdir((home + "/morvelan").c_str(), 0777);
  WriteAll(home + "/morvelan/Morvelan.ini", "[Directory]\nMorvelan=" + root + "/other\n");
  mkdir((root + "/other").c_str(), 0777);
  InitMorvIni();
  EXPECT_EQ(SuitePaths.SuiteRoot, root + "/other");
  // The reset has also dropped "/cards", so this time the path is derived from the new root.
  EXPECT_EQ(SuitePaths.PdfDir, root + "/other/PDF");
  unsetenv("XDG_CONFIG_HOME");
  ResetSuiteRoot();
}

TEST(Console, EndMessagesWithoutWaiting) {
  testing::internal::CaptureStdout();
  int code = ConsoleEnd(3);
  // The capture is ended before the checks, so that their own output is not swallowed.
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 3);
  EXPECT_EQ(out, "!!! ERROR CODE: 3 !!!\nPress ENTER to close console\n");
}

TEST(GridCells, ClearDeleteAndSort) {
  TGridCells g;
  // Columns come first, in Resize as in the cell access: 2 columns and 5 rows, of which row 0 is
  // the fixed heading.
  g.Resize(2, 5);
  g.FixedRows = 1;
  const char* names[] = {"head", "b", "a", "c", "a"};
  for (int r = 0; r < 5; ++r) {
    g(0, r) = names[r];
    // Column 1 notes each row's starting place, which shows later where the row went.
    g(1, r) = std::to_string(r);
  }
  // The range 0 to 99 shrinks to the data rows 1 to 4, so "head" is not sorted in.
  GridSort(g, 0, 0, 99, true);  // rows outside the data rows are clamped
  EXPECT_EQ(g.At(0, 0), "head");
  EXPECT_EQ(g.At(0, 1) + g.At(0, 2) + g.At(0, 3) + g.At(0, 4), "aabc");
  // The two "a" rows started in places 2 and 4 and must come out in that order.
  EXPECT_EQ(g.At(1, 1), "2");  // every column moves with its row; equal texts keep their order
  EXPECT_EQ(g.At(1, 2), "4");
  GridSort(g, 0, 1, 4, false);
  EXPECT_EQ(g.At(0, 1), "c");
  // The current row is the last one; deleting it moves the selection up to 3, so that it never
  // points past the end.
  g.Row = 4;
  GridDeleteRow(g, 4);
  EXPECT_EQ(g.RowCount, 4);
  EXPECT_EQ(g.Row, 3);
  GridDeleteRow(g, 0);  // a fixed row is ignored
  EXPECT_EQ(g.RowCount, 4);
  // Leaves the fixed row with its text and one empty data row, which is why the count is 2 and not
  // 1.
  GridClear(g);
  EXPECT_EQ(g.RowCount, 2);
  EXPECT_EQ(g.Row, 1);
  EXPECT_EQ(g.At(0, 1), "");
  EXPECT_EQ(g.At(0, 0), "head");
  g(0, 1) = "x";
  GridDeleteRow(g, 1);  // the only data row is cleared
  EXPECT_EQ(g.RowCount, 2);
  EXPECT_EQ(g.At(0, 1), "");
}
