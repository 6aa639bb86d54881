// The installer on a scratch home: paths, search path, the files it writes
// against the texts they must hold, the associations with the desktop
// tools (stubs record their arguments), the environment file, the copy,
// and the window headless.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QXmlStreamReader>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "suite/common/file_io.h"
#include "suite/common/ini_file.h"
#include "suite/common/messages.h"
#include "suite/common/system_helpers.h"
#include "suite/tools/setupmorvelan/setup_form.h"
#include "suite/tools/setupmorvelan/setup_logic.h"
#include "suite/tools/tests/save_check.h"
#include "suite/ui/tests/qt_leak_suppressions.h"
#include "suite/ui/tests/ui_test_app.h"

using namespace setupmorvelan;
namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives the same empty string as an empty file, so the tests that need
// a file to be gone ask fs::exists instead.
std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}
// Missing parent folders are made first, and an existing file is replaced. The stream is a
// temporary, so the text is flushed and the file closed when the statement ends, before the next
// call reads it.
void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}
// Opens the settings store afresh at each call and reads the key itself, so it shows what reached
// the file. A missing PATH and an empty one both come back as "".
std::string StoredPath() {
  return morvelan::TIniFile(morvelan::RegistryFileName()).ReadString("HKEY_CURRENT_USER\\Environment", "PATH", "");
}

// Gives each test its own home, search path and stub tools under `root`, then removes them. The
// tests change the environment of the whole process, so two of them can't run at once as threads
// of one process; separate processes are kept apart by the folder name.
class Setup : public ::testing::Test {
protected:
  void SetUp() override {
    // The test name and process id in the folder name keep parallel test processes out of each
    // other's way.
    root = (fs::path(::testing::TempDir()) /
            ("setup_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
             std::to_string(::getpid())))
               .string();
    // Clears what a run that ended before TearDown may have left under the same name.
    fs::remove_all(root);
    fs::create_directories(root + "/home/.config");
    fs::create_directories(root + "/bin");
    // getenv may return null, which a std::string must not be built from. The value is copied
    // because the setenv below may invalidate the pointer.
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/home/.local/share").c_str(), 1);
    // A MORVELAN inherited from the shell that starts the tests would be proposed as the program
    // folder if it named a real one.
    unsetenv("MORVELAN");
    // The desktop tools are stubs that record their arguments.
    for (const char* tool : {"update-mime-database", "update-desktop-database"}) {
      std::string stub = root + "/bin/" + tool;
      // $0 is the stub's full path, so a log line reads "<root>/bin/update-mime-database
      // <arguments>". A search for the tool name followed by its argument therefore matches, and
      // the quotes around the log path allow for spaces in it.
      Write(stub, "#!/bin/sh\necho \"$0 $*\" >> \"" + root + "/tools.log\"\n");
      // A file made through a stream has no execute bit, and without one the stub could not be
      // started by name.
      fs::permissions(stub, fs::perms::owner_all);
    }
    // The stubs stand in front, so they hide installed tools of the same name, while other
    // programs such as desktop-file-validate are still found in the old path.
    setenv("PATH", (root + "/bin:" + oldPath).c_str(), 1);
    // Runs after the variables above are in place, and TearDown calls it again once it has changed
    // them back, so the next test doesn't start from this one's folders.
    morvelan::InitSysVar();
    morvelan::ClearMessages();
    home = SessionFolders();
  }
  void TearDown() override {
    setenv("PATH", oldPath.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    morvelan::InitSysVar();
    fs::remove_all(root);
  }
  // A source tree <root>/dist/morvelan with a few files.
  std::string SourceTree() {
    // Two ordinary files, a hidden file, a file in a hidden folder and an empty folder. CopyTree
    // counts on exactly these: two files are listed and the other three leave no trace in the
    // target.
    const std::string src = root + "/dist/morvelan";
    Write(src + "/Exe/tarvello", "bin");
    Write(src + "/Ini/readme.txt", "ini");
    Write(src + "/.hidden", "x");
    Write(src + "/.git/config", "x");
    fs::create_directories(src + "/Empty");
    return src;
  }
  // Paths for an installation with nothing to copy: the argument names a folder without a morvelan
  // folder in it, which leaves the source empty. ProgDir is then set by hand and the dependent
  // paths derived again. The root is created here because the tests write files straight into it.
  SetupPaths Installed(const std::string& progDir) {
    SetupPaths p = StartPaths({root + "/nothing"}, root, progDir);
    p.ProgDir = progDir;
    DeriveSetupPaths(p);
    fs::create_directories(p.morvdir);
    return p;
  }
  std::string root, oldPath;
  HomeFolders home;
};

}  // namespace

TEST_F(Setup, PathsFromProgramFolder) {
  // The table holds the rule for the root. A last part equal to "morvelan" in any case is taken as
  // the root with its spelling kept; otherwise "/Morvelan" is added. A trailing slash makes the
  // last part empty, so "/apps/Morvelan/" gets the name a second time, and so does "/Morvelan"
  // directly under the file system root.
  struct Case {
    const char* prog;
    const char* root;
  } cases[] = {{"/apps/Morvelan", "/apps/Morvelan"},
               {"/apps/mORVELAN", "/apps/mORVELAN"},
               {"/apps", "/apps/Morvelan"},
               {"/apps/Morvelan/", "/apps/Morvelan/Morvelan"},
               {"/Morvelan", "/Morvelan/Morvelan"}};
  for (const Case& c : cases) {
    SetupPaths p;
    p.ProgDir = c.prog;
    DeriveSetupPaths(p);
    EXPECT_EQ(p.morvdir, c.root) << c.prog;
    EXPECT_EQ(p.fnameassocext, std::string(c.root) + "/MorvelanExt.bat");
    EXPECT_EQ(p.TarvelloIni, std::string(c.root) + "/Ini/Tarvello.ini");
  }
  // Started without an argument inside dist/morvelan: the tree registers in place.
  const std::string src = SourceTree();
  // The existing lower-case folder must be kept as the root. Plain derivation from <root>/dist
  // would give <root>/dist/Morvelan, a different folder on a case-sensitive file system.
  SetupPaths p = StartPaths({}, src, root + "/home");
  EXPECT_EQ(p.SourceDir, root + "/dist");
  EXPECT_EQ(p.ProgDir, root + "/dist");
  EXPECT_EQ(p.morvdir, src);
  EXPECT_EQ(p.SuiteIni, root + "/home/.config/morvelan/Morvelan.ini");
  LogState log;
  // Source and target are the same tree here, so no copy is made. The run also writes the suite
  // settings, which the second start below relies on.
  RunInstallation(p, DefaultCheckLists(), home, log);
  EXPECT_EQ(log.Lines.front(), "=> No files to copy");
  EXPECT_FALSE(log.Red);
  // The settings name the registered root now: a second start proposes it.
  EXPECT_EQ(StartPaths({root + "/dist"}, "/", root + "/home").morvdir, src);
  // The settings would otherwise go on naming the registered root, and that takes precedence over
  // the home folder expected next.
  fs::remove(p.SuiteIni);
  // One argument: the source; the program folder is the user's home.
  SetupPaths r = StartPaths({root + "/dist"}, "/", root + "/home");
  EXPECT_EQ(r.ProgDir, root + "/home");
  EXPECT_EQ(r.SourceMorv, src);
  EXPECT_EQ(r.morvdir, root + "/home/Morvelan");
  // An argument without a morvelan folder: no source.
  SetupPaths q = StartPaths({root + "/home"}, src, root + "/home");
  // The start folder is a valid source tree here, yet it isn't used: an argument that was given
  // decides alone.
  EXPECT_EQ(q.SourceDir, "");
  EXPECT_EQ(q.SourceMorv, "");
}

// A suite root the settings name is the program folder proposed, whatever
// folder the installer was started from and whatever the root is called:
// MORVELAN first, then the suite settings file.
TEST_F(Setup, ProposesTheRootTheSettingsName) {
  const std::string src = SourceTree();
  // "Suite" is chosen because it doesn't end in the usual name. Were the root derived from it by
  // the ordinary rule, it would become <root>/laid/Suite/Morvelan.
  const std::string laid = root + "/laid/Suite", other = root + "/other/Morvelan";
  fs::create_directories(laid);
  fs::create_directories(other);
  // The value is stored with a trailing slash, while the expected root has none, so the slash has
  // to be dropped on reading.
  Write(root + "/home/.config/morvelan/Morvelan.ini", "[Directory]\nMorvelan=" + other + "/\n");
  struct Case {
    // Serves as a flag only: non-null sets MORVELAN to `laid`, null unsets it. The text itself is
    // not used as a path.
    const char* environment;
    std::string root;
  };
  for (const Case& c : {Case{"laid", laid}, Case{nullptr, other}}) {
    if (c.environment) setenv("MORVELAN", laid.c_str(), 1);
    else unsetenv("MORVELAN");
    // Without an argument the source comes from the start folder, with one from the argument.
    // Neither may change the proposed root, and both find the same source.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {root + "/dist"}}) {
      SetupPaths p = StartPaths(args, src, root + "/home");
      EXPECT_EQ(p.ProgDir, c.root);
      EXPECT_EQ(p.morvdir, c.root);
      EXPECT_EQ(p.LogFile, c.root + "/MorvelanSetup.log");
      DeriveSetupPaths(p);  // the window derives again: the same root
      EXPECT_EQ(p.morvdir, c.root);
      EXPECT_EQ(p.SourceMorv, src);
    }
  }
  // A named root that is no folder is not proposed.
  setenv("MORVELAN", (root + "/gone").c_str(), 1);
  // The settings file still names `other`, which exists, but it isn't proposed either. Once
  // MORVELAN is set, even to a missing folder, the proposal falls back to the folder of the source
  // tree.
  EXPECT_EQ(StartPaths({}, src, root + "/home").ProgDir, root + "/dist");
  unsetenv("MORVELAN");
}

TEST_F(Setup, SearchPathRule) {
  // An entry is dropped when it ends in morvelan/exe in any case, with or without a trailing
  // slash, and <root>/Exe is then added at the end unless the root is empty. The whole last part
  // must match, so exe_old and exe2 stay. For example, "A:/x/Morvelan/Exe/:B" with /new/Morvelan
  // loses its middle entry and becomes "A:B:/new/Morvelan/Exe".
  struct Case {
    const char* before;
    const char* root;
    const char* after;
    bool found;
  } cases[] = {{"A:/x/Morvelan/exe:B", "", "A:B", true},
               {"/x/morvelan/exe:B", "", "B", true},
               {"A:/x/morvelan/exe", "", "A", true},
               {"/x/morvelan/exe", "", "", true},
               {"/opt/x/morvelan/exe_old:/data/morvelan/exe2", "", "/opt/x/morvelan/exe_old:/data/morvelan/exe2", false},
               {"A:/x/Morvelan/Exe/:B", "/new/Morvelan", "A:B:/new/Morvelan/Exe", true},
               {"A", "/new/Morvelan", "A:/new/Morvelan/Exe", false},
               {"", "/new/Morvelan", "/new/Morvelan/Exe", false},  // no empty entry
               {"/x/morvelan/exe", "/new/Morvelan", "/new/Morvelan/Exe", true}};
  for (const Case& c : cases) {
    // Starting at -1 shows that the function sets the value itself: if it merely added one for a
    // match, the result would be 0 and the "found" cases would fail.
    int found = -1;
    EXPECT_EQ(UpdateSearchPath(c.before, c.root, found), c.after) << c.before;
    EXPECT_EQ(found > 0, c.found) << c.before;
  }
  // On the store: the process's PATH plays no part; twice leaves one entry.
  ASSERT_TRUE(morvelan::RegWriteString(morvelan::HKEY_CURRENT_USER, "Environment", "PATH", "/usr/bin"));
  int found = 0;
  ASSERT_TRUE(SetPathInRegistry("/apps/Morvelan", found));
  // The second call first removes the entry that the first one added, then appends it again. That
  // is why `found` is positive and the stored path still holds a single entry.
  ASSERT_TRUE(SetPathInRegistry("/apps/Morvelan", found));
  EXPECT_GT(found, 0);
  EXPECT_EQ(StoredPath(), "/usr/bin:/apps/Morvelan/Exe");
  // With this as the sole entry and no new root, the updated path would be empty. The call then
  // returns false and the old value stays in the store.
  ASSERT_TRUE(morvelan::RegWriteString(morvelan::HKEY_CURRENT_USER, "Environment", "PATH", "/x/morvelan/exe"));
  EXPECT_FALSE(SetPathInRegistry("", found)) << "an empty value is not written";
  EXPECT_EQ(StoredPath(), "/x/morvelan/exe");
}

TEST_F(Setup, SettingsFilesBatchFileAndCheckStates) {
  SetupPaths p = Installed(root + "/apps");
  p.PdfCatalogue = "/cards/QCOD18.cat";
  ASSERT_EQ(WriteSuiteIni(p), 0);
  EXPECT_EQ(ReadText(p.SuiteIni), "[Directory]\nMorvelan=" + p.morvdir + "\n");
  ASSERT_EQ(WriteTarvelloIni(p), 0);
  // %MORVELAN% is written literally, not replaced by the root, so these entries don't depend on
  // where the suite lies.
  EXPECT_EQ(ReadText(p.TarvelloIni),
            "[PDF]\nPDF_cat=/cards/QCOD18.cat\n\n[Tools]\nRun1=%MORVELAN%\\Exe\\vexat\n"
            "Run2=%MORVELAN%\\Exe\\vexat_all\nRun3=%MORVELAN%\\Exe\\vexat32\n\n");
  // An existing program settings file may hold the user's own changes. The writer returns -1 for
  // it, a value distinct from success (0), and leaves it alone.
  Write(p.TarvelloIni, "mine");
  EXPECT_EQ(WriteTarvelloIni(p), -1);
  EXPECT_EQ(ReadText(p.TarvelloIni), "mine") << "never overwritten";
  // Backslashes are escaped in the registry text: c:\x\Morvelan is written as c:\\x\\Morvelan.
  EXPECT_EQ(RegistryText("c:\\x\\Morvelan"),
            "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Environment]\n"
            "\"MORVELAN\"=\"c:\\\\x\\\\Morvelan\"\n");

  CheckLists lists = DefaultCheckLists();
  for (auto& l : lists)
    for (CheckItem& i : l) i.State = Unchecked;
  lists[0][0].State = Checked;  // uxd
  std::string bat = AssociationBatchText(p, lists, true);
  std::istringstream in(bat);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 3u + 10 + 9 + 3 + 3);
  // The percent sign is doubled because a batch file turns "%%1" into "%1", the placeholder for
  // the opened file.
  EXPECT_EQ(lines[0], "ftype tarvello=" + p.morvdir + "/Exe/tarvello \"%%1\"");
  EXPECT_EQ(lines[1], "assoc .uxd=tarvello");
  EXPECT_EQ(lines[2], "assoc .raw=");
  EXPECT_EQ(lines[11], "");
  // The last argument decides about unchecked extensions: true writes "assoc .raw=", which clears
  // the association, and false leaves the line out.
  EXPECT_EQ(AssociationBatchText(p, lists, false).find("assoc .raw"), std::string::npos);

  // Read back: the last matching line wins, "=" at the end unchecks.
  const std::string file = root + "/Ext.bat";
  CheckLists fresh = DefaultCheckLists();
  LoadAssociationState(file, fresh);
  EXPECT_EQ(fresh[1][5].State, Checked) << "no file: cif belongs to the structure program";
  EXPECT_EQ(fresh[2][1].State, Unchecked);
  EXPECT_EQ(fresh[0][3].State, Checked);
  // Once the file exists it decides every state checked here. The first uxd line checks the item
  // and the last one, with nothing after "=", unchecks it; cif goes to the program named behind
  // "="; an extension without a line ends up unchecked.
  Write(file, "ftype selvane=x\nassoc .uxd=tarvello\nassoc .cif=selvane\nassoc .uxd=\n");
  LoadAssociationState(file, fresh);
  EXPECT_EQ(fresh[1][5].State, Checked);
  EXPECT_EQ(fresh[2][1].State, Unchecked);
  EXPECT_EQ(fresh[0][0].State, Unchecked) << "assoc .uxd= unchecks";
  EXPECT_EQ(fresh[0][1].State, Unchecked) << "not mentioned";
  fresh[2][1].State = Checked;
  // The extension cif stands in two lists but may belong to one program only. When the third list
  // claims it, this rule takes it from the second.
  CifRuleOstrevan(fresh);
  EXPECT_EQ(fresh[1][5].State, Unchecked);
  ExtTableType t = BuildExtensionTable(fresh);
  EXPECT_EQ(t[0].Count, 9);
  EXPECT_EQ(t[2].Slot[2], "cry");
}

TEST_F(Setup, AssociationsDesktopEntriesMimeAndDefaults) {
  // The space in the folder name makes the desktop entries carry a program path with a space in
  // it, which the validator below then has to accept.
  SetupPaths p = Installed(root + "/my apps");
  // Entries of other programs, a comment and a second section, so that both the merge and the
  // later removal can be compared with what was there before.
  Write(home.MimeAppsList(),
        "# my defaults\n[Default Applications]\ntext/plain=editor.desktop\n\n[Added Associations]\n"
        "image/png=viewer.desktop;\n");
  CheckLists lists = DefaultCheckLists();
  LoadAssociationState(p.fnameassocext, lists);  // cif to the structure program
  std::vector<std::string> log;
  ASSERT_TRUE(AssociateExtensions(p, lists, false, home, log));
  EXPECT_TRUE(log.empty());
  for (const char* n : {"tarvello", "selvane", "ostrevan"}) {
    const std::string desktop = home.ApplicationsDir() + "/morvelan-" + n + ".desktop";
    ASSERT_TRUE(fs::exists(desktop)) << n;
    int exitCode = -1;
    // The return value tells whether the program could be started, and exitCode what it found.
    // Starting exitCode at -1 keeps a value that was never set from passing as success.
    ASSERT_EQ(morvelan::StartProgram("desktop-file-validate", {desktop}, true, &exitCode), 0)
        << "desktop-file-validate (Debian desktop-file-utils) is needed";
    EXPECT_EQ(exitCode, 0) << ReadText(desktop);
  }
  EXPECT_NE(ReadText(home.ApplicationsDir() + "/morvelan-selvane.desktop").find("application/x-morvelan-cif;"),
            std::string::npos);
  EXPECT_EQ(ReadText(home.ApplicationsDir() + "/morvelan-ostrevan.desktop").find("cif"), std::string::npos);
  // The MIME package: XML with one glob per checked extension.
  QXmlStreamReader xml(QByteArray::fromStdString(ReadText(home.MimePackage())));
  int globs = 0;
  while (!xml.atEnd())
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("glob")) ++globs;
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  // The third list has three extensions, but its cif is unchecked because the second list owns it,
  // which leaves 10 + 9 + 2 = 21.
  EXPECT_EQ(globs, 10 + 9 + 2);
  const std::string apps = ReadText(home.MimeAppsList());
  // rfind with position 0 tests for a prefix. The user's comment and section header must still
  // open the file, with the new defaults placed in that section and not in a second one of the
  // same name.
  EXPECT_EQ(apps.rfind("# my defaults\n[Default Applications]\n", 0), 0u);
  EXPECT_NE(apps.find("application/x-morvelan-uxd=morvelan-tarvello.desktop\n"), std::string::npos);
  EXPECT_NE(apps.find("text/plain=editor.desktop\n"), std::string::npos);
  EXPECT_NE(apps.find("[Added Associations]\nimage/png=viewer.desktop;\n"), std::string::npos);
  // Both tools ran on the user's folders.
  const std::string tools = ReadText(root + "/tools.log");
  EXPECT_NE(tools.find("update-mime-database " + home.MimeDir()), std::string::npos);
  EXPECT_NE(tools.find("update-desktop-database " + home.ApplicationsDir()), std::string::npos);

  // Cleared: our files and defaults go, the rest stays.
  for (auto& l : lists)
    for (CheckItem& i : l) i.State = Unchecked;
  // Clearing uses the same call as associating, with all items unchecked and the flag set that
  // writes out the empty associations.
  ASSERT_TRUE(AssociateExtensions(p, lists, true, home, log));
  EXPECT_FALSE(fs::exists(home.MimePackage()));
  EXPECT_FALSE(fs::exists(home.ApplicationsDir() + "/morvelan-tarvello.desktop"));
  EXPECT_EQ(ReadText(home.MimeAppsList()),
            "# my defaults\n[Default Applications]\ntext/plain=editor.desktop\n\n[Added Associations]\n"
            "image/png=viewer.desktop;\n");
  // Without the tools the run is still a success, with a log line.
  setenv("PATH", "/nonexistent", 1);
  // Emptied so that the two lines expected next, one for each tool that can't be found, come from
  // this run alone.
  log.clear();
  EXPECT_TRUE(AssociateExtensions(p, lists, true, home, log));
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(Setup, InstallTwiceThenUninstall) {
  ASSERT_TRUE(morvelan::RegWriteString(morvelan::HKEY_CURRENT_USER, "Environment", "PATH", "/usr/bin"));
  SetupPaths p = Installed(root + "/apps");
  CheckLists lists = DefaultCheckLists();
  LogState log;
  RunInstallation(p, lists, home, log);
  RunInstallation(p, lists, home, log);
  // ${PATH} stays as text in the environment file and is left for its reader to expand; the path
  // value of the test process must not get in.
  EXPECT_EQ(ReadText(home.EnvironmentFile()), "MORVELAN=" + p.morvdir + "\nPATH=${PATH}:" + p.morvdir + "/Exe\n");
  EXPECT_EQ(StoredPath(), "/usr/bin:" + p.morvdir + "/Exe");
  EXPECT_EQ(StoredEnvironment("MORVELAN"), p.morvdir);
  EXPECT_TRUE(fs::exists(p.LogFile));
  // These are the messages of the second run. They stand at the front of the log, so each run
  // starts the log afresh; otherwise the first run's line for the program settings would be found
  // there. The suite settings are written again each time, whereas the program settings are kept.
  const std::vector<std::string> expect = {"=> No files to copy",
                                           "=> " + p.SuiteIni + " created",
                                           "=> " + p.TarvelloIni + " already exists",
                                           "=> Extensions associated",
                                           "=> Path added to Registry",
                                           "=> Env.Variable MORVELAN added to Registry",
                                           "========== SETUP FINISHED =========="};
  ASSERT_GE(log.Lines.size(), expect.size());
  EXPECT_EQ(std::vector<std::string>(log.Lines.begin(), log.Lines.begin() + 7), expect);
  EXPECT_EQ(ReadText(p.LogFile).rfind("=> No files to copy\n", 0), 0u);

  RunUninstallation(p, lists, home, log);
  EXPECT_EQ(log.Lines[0], "=> " + p.SuiteIni + " deleted");
  EXPECT_EQ(log.Lines[1], "=> Path deleted from Registry");
  EXPECT_EQ(log.Lines[2], "=> Env.Variable MORVELAN deleted from Registry");
  EXPECT_EQ(log.Lines[3], "=> Extensions association cleared");
  EXPECT_EQ(log.Lines.back(), "Please, delete MORVELAN directory manually");
  EXPECT_EQ(StoredPath(), "/usr/bin");
  EXPECT_FALSE(fs::exists(home.EnvironmentFile()));
  // The caller's lists are changed by the uninstallation, so what they show afterwards agrees with
  // the cleared associations.
  EXPECT_EQ(lists[0][0].State, Unchecked);
  // The batch file is kept and now holds an empty association, which LoadAssociationState reads
  // back as unchecked.
  EXPECT_NE(ReadText(p.fnameassocext).find("assoc .uxd=\n"), std::string::npos);
  // Again: nothing left to delete; a path of only our entry cannot be emptied.
  ASSERT_TRUE(morvelan::RegWriteString(morvelan::HKEY_CURRENT_USER, "Environment", "PATH", p.morvdir + "/Exe"));
  RunUninstallation(p, lists, home, log);
  // Uninstalling a second time isn't silent: each item that is no longer there is reported as an
  // error. The path fails for another reason, since removing its sole entry would leave an empty
  // value, which isn't written.
  EXPECT_EQ(log.Lines[0], "## Error: " + p.SuiteIni + " not deleted");
  EXPECT_EQ(log.Lines[1], "## Error: Path not deleted from Registry");
  EXPECT_EQ(log.Lines[2], "## Error: Env.Variable MORVELAN not deleted from Registry");
}

TEST_F(Setup, CopyTree) {
  const std::string src = SourceTree();
  const std::string dst = root + "/apps/Morvelan";
  // Already present with other content, so the copy has to replace it.
  Write(dst + "/Exe/tarvello", "old");
  fs::permissions(src + "/Exe/tarvello", fs::perms::owner_exec | fs::perms::group_exec, fs::perm_options::add);
  std::vector<std::string> seen;
  // The callback receives each listed file as a path relative to the source, with a leading slash.
  // The comparison below also fixes the order.
  CopyResult r = KopirujAdresar(src, dst, [&seen](const std::string& rel) { seen.push_back(rel); });
  EXPECT_EQ(r.Listed, 2);
  EXPECT_EQ(r.Failed, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"/Exe/tarvello", "/Ini/readme.txt"}));
  EXPECT_EQ(ReadText(dst + "/Exe/tarvello"), "bin") << "overwritten";
  // The programs stay executable; a plain file stays plain.
  EXPECT_EQ(fs::status(dst + "/Exe/tarvello").permissions(), fs::status(src + "/Exe/tarvello").permissions());
  EXPECT_EQ(fs::status(dst + "/Ini/readme.txt").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_FALSE(fs::exists(dst + "/.hidden"));
  EXPECT_FALSE(fs::exists(dst + "/.git"));
  EXPECT_FALSE(fs::exists(dst + "/Empty")) << "an empty folder creates nothing";
  // A file that cannot be read is counted and reported.
  fs::create_symlink(root + "/gone", src + "/broken");
  SetupPaths p;
  p.SourceDir = root + "/dist";
  p.ProgDir = root + "/apps";
  DeriveSetupPaths(p);
  // These paths are built without StartPaths, so the settings file has to be named here.
  p.SuiteIni = root + "/home/.config/morvelan/Morvelan.ini";
  LogState log;
  RunInstallation(p, DefaultCheckLists(), home, log);
  EXPECT_EQ(log.Lines[0], "=> Copy files ... done (3)");
  EXPECT_EQ(log.Lines[1], "## Error: 1 files not copied");
  EXPECT_TRUE(log.Red);
  EXPECT_TRUE(fs::is_directory(dst + "/Update"));
}

// The engine the window names: BROVENIX when set, else the engine laid
// into the root's Exe folder, else where it was looked for (never "???").
TEST_F(Setup, EngineReportedFromTheLaidFolder) {
  SetupPaths p;
  p.morvdir = root + "/suite";
  std::filesystem::create_directories(p.morvdir + "/Exe");
  EXPECT_EQ(EngineReport(p, nullptr), "not found in " + p.morvdir + "/Exe");
  // Written without an execute bit and still reported, so the file's presence in the folder is
  // enough.
  std::ofstream(p.morvdir + "/Exe/brovenix") << "#!/bin/sh\n";
  EXPECT_EQ(EngineReport(p, nullptr), p.morvdir + "/Exe/brovenix");
  // An empty setting counts as unset, just like null. A non-empty one is returned as given,
  // although this test creates no such file.
  EXPECT_EQ(EngineReport(p, ""), p.morvdir + "/Exe/brovenix");
  EXPECT_EQ(EngineReport(p, "/opt/brovenix"), "/opt/brovenix");
}

// The outside file manager: the folder of the search path that holds its
// program, else said in words (it showed "???").
TEST_F(Setup, FileManagerLookedForOnTheSearchPath) {
  const std::string a = root + "/bin-a", b = root + "/bin-b";
  std::filesystem::create_directories(a);
  std::filesystem::create_directories(b);
  for (const char* path : std::initializer_list<const char*>{"", ":", nullptr})
    EXPECT_EQ(FileManagerReport(path), "not found on the search path") << (path ? path : "null");
  // The empty entry between the two colons is skipped, and the search goes on to `b`.
  const std::string search = a + "::" + b;
  EXPECT_EQ(FileManagerReport(search.c_str()), "not found on the search path");
  std::ofstream(b + "/TOTALCMD64.EXE") << "MZ";
  EXPECT_EQ(FileManagerReport(search.c_str()), b);
  // Both folders now hold a matching program, under different names. The earlier folder in the
  // search path wins, not the one found before.
  std::ofstream(a + "/totalcmd") << "#!/bin/sh\n";
  EXPECT_EQ(FileManagerReport(search.c_str()), a);
}

TEST_F(Setup, WindowRunsSetupAndAsksBeforeUninstalling) {
  // Qt needs its application object before a widget is created. The prompter goes in before the
  // form too, so that its dialogs are answered by script and don't wait for a user.
  ui_test::App();
  morvelan::ScriptedPrompter prompter;
  morvelan::PrompterScope scope(prompter);
  const std::string src = SourceTree();
  {
    TForm1 form;
    form.FormCreate({}, src, root + "/home");
    EXPECT_EQ(form.Caption(), "Morvelan Setup V2.5 ");
    EXPECT_EQ(form.Paths.morvdir, src);
    const std::vector<std::string> intro = form.LogLines();
    ASSERT_GE(intro.size(), 5u);
    EXPECT_EQ(intro[0], "=============== SETUP ===============");
    EXPECT_EQ(intro[1], "1. Choose program folder.");
    EXPECT_EQ(intro[3], "3. Set path and filename of PDF.");
    EXPECT_EQ(intro.back().rfind("TOTALCMD: ", 0), 0u) << intro.back();
    EXPECT_EQ(intro.back().find("???"), std::string::npos) << intro.back();
    EXPECT_FALSE(form.CheckLists[2]->Checked(1)) << "cif belongs to the structure program";
    // The answer must be queued before the click, because the dialog asks for it while click() is
    // still running.
    prompter.dialogAnswers.push_back(morvelan::mrCancel);
    form.Button3->click();
    EXPECT_EQ(form.LogLines(), intro) << "Cancel changes nothing";
    // A click on a disabled button does nothing in Qt, so the installation below depends on Cancel
    // having left this one enabled.
    EXPECT_TRUE(form.Button1->isEnabled());
    form.Button1->click();
    std::vector<std::string> log = form.LogLines();
    ASSERT_GE(log.size(), 7u);
    EXPECT_EQ(log[0], "=> No files to copy");
    EXPECT_EQ(log[3], "=> Extensions associated");
    EXPECT_EQ(log[6], "========== SETUP FINISHED ==========");
    for (QWidget* w : std::initializer_list<QWidget*>{form.Button1, form.Button3, form.Button7, form.GroupBox1,
                                                       form.GroupBox2})
      EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(form.Button4->isEnabled());
    EXPECT_TRUE(form.Button6->isEnabled());
    // isHidden is used because the form isn't shown here: isVisible would be false for every
    // control on it, whether or not it had been hidden.
    EXPECT_TRUE(form.Memo1->isHidden());
  }
  // The next start reads the batch file back and hides nothing it should not.
  TForm1 again;
  // A second form on the same home has only the files written by the first one to go by.
  again.FormCreate({}, src, root + "/home");
  EXPECT_TRUE(again.CheckLists[0]->Checked(0));
  EXPECT_TRUE(again.GroupBox3->isHidden()) << "the diffractogram settings exist now";
  again.cbPDF->click();
  EXPECT_FALSE(again.Button7->isEnabled());
  EXPECT_EQ(again.Paths.PdfCatalogue, src + "/PDF");
}

namespace {

// Every file the installer writes (the suite and program settings, the
// registry and environment files, the log) reads back as written; one that
// cannot be written (the disk full part-way) fails, is named with the
// error, and leaves no file, half or temporary, in its folder.
TEST_F(Setup, EveryFileWrittenReadsBackOrIsNamedAndLeavesNothing) {
  SetupPaths p = Installed(root + "/apps");
  p.PdfCatalogue = "/cards/QCOD18.cat";
  struct Writer {
    const char* what;
    // Returns true on success, so that writers with different result types can go through the same
    // loop.
    std::function<bool()> write;
    std::vector<std::string> files;
  };
  const std::vector<Writer> writers = {
      {"suite settings", [&] { return WriteSuiteIni(p) == 0; }, {p.SuiteIni}},
      {"program settings", [&] { return WriteTarvelloIni(p) == 0; }, {p.TarvelloIni}},
      {"suite variable", [&] { return SetSuiteVariable(p, home); }, {p.RegFile, home.EnvironmentFile()}},
      {"log", [&] { return WriteSetupLog(p, {"Setup of " + p.morvdir, "done"}); }, {p.LogFile}},
  };
  for (const Writer& w : writers) {
    morvelan::ClearMessages();
    bool ok = true;
    // Every text written here is longer than 8 bytes, so each write breaks off part-way. The
    // checks stay outside the call because the limit holds for the whole process, including test
    // output sent to a file.
    save_check::WithFilesCutAt(8, [&] { ok = w.write(); });
    EXPECT_FALSE(ok) << w.what;
    const std::string said = morvelan::MessageCollector.text;
    for (const std::string& f : w.files) {
      EXPECT_FALSE(fs::exists(f)) << w.what << ": " << f << " left";
      EXPECT_NE(said.find(f + ": File access error #"), std::string::npos) << w.what << ": " << said;
      for (const std::string& n : save_check::NamesIn(fs::path(f).parent_path()))
        EXPECT_EQ(n.find(".tmp"), std::string::npos) << w.what << ": " << n << " left";
    }
  }
  morvelan::ClearMessages();
  // The same writers run again without the limit. WriteTarvelloIni refuses an existing file, so a
  // remainder of the failed attempt would make it fail here.
  for (const Writer& w : writers) EXPECT_TRUE(w.write()) << w.what << ": " << morvelan::MessageCollector.text;
  EXPECT_EQ(ReadText(p.SuiteIni), "[Directory]\nMorvelan=" + p.morvdir + "\n");
  EXPECT_EQ(ReadText(home.EnvironmentFile()), EnvironmentText(p.morvdir));
  EXPECT_EQ(ReadText(p.RegFile), RegistryText(p.morvdir));
  EXPECT_EQ(ReadText(p.LogFile), "Setup of " + p.morvdir + "\ndone\n");
  EXPECT_NE(ReadText(p.TarvelloIni).find("PDF_cat=/cards/QCOD18.cat\n"), std::string::npos);
}

}  // namespace
