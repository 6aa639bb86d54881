// The installer's work without widgets: the setup paths, the extension
// check states and their batch file, the files and values that register a
// suite tree (suite settings file, diffractogram settings file, search
// path, MORVELAN, the login environment file, the file associations as
// .desktop entries, a MIME package and mimeapps.list defaults), the tree
// copy and the log. Every path is passed in, so tests run on a scratch home.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace setupmorvelan {

inline const char* const SetupCaption = "Morvelan Setup V2.5 ";
inline const char* const SetupBuildDate = "18.07.2022";

// The three programs whose file types the setup associates, in the order
// of every loop.
struct ProgramRow {
  const char* TypeName;  // also the executable's name in the Exe folder
  const char* Label;
  const char* ListName;
  std::vector<const char*> Extensions;
};
const std::array<ProgramRow, 3>& ProgramTable();

enum CheckState { Unchecked = 0, Checked = 1, Grayed = 2 };
struct CheckItem {
  std::string Text;
  CheckState State = Checked;
};
using CheckLists = std::array<std::vector<CheckItem>, 3>;
// The three lists with the program table's items, all checked.
CheckLists DefaultCheckLists();

constexpr int MaxExtSlots = 21;
struct ExtTableRow {
  std::array<std::string, MaxExtSlots> Slot;
  int Count = -1;  // index of the last used slot
};
using ExtTableType = std::array<ExtTableRow, 3>;
// Slots 0..20 from the lists (texts cut to 20 characters; a 22nd item and
// later ones overwrite slot 20).
ExtTableType BuildExtensionTable(const CheckLists& lists);
// The check states from the batch file: every item checked when it does
// not exist, else unchecked and set by each line ".<ext>=" (checked when
// the line names the program, unchecked when "=" ends it; the last line
// wins). Then the cif rule for the structure program.
void LoadAssociationState(const std::string& batchFile, CheckLists& lists);
// "cif" belongs to one program: after a change of the structure program's
// list its checked cif unchecks the batch program's, and the other way.
void CifRuleSelvane(CheckLists& lists);
void CifRuleOstrevan(CheckLists& lists);

// The folders of the user's session that the setup writes into.
struct HomeFolders {
  std::string ConfigDir;  // $XDG_CONFIG_HOME or ~/.config
  std::string DataDir;    // $XDG_DATA_HOME or ~/.local/share
  std::string EnvironmentFile() const { return ConfigDir + "/environment.d/60-morvelan.conf"; }
  std::string MimeAppsList() const { return ConfigDir + "/mimeapps.list"; }
  std::string ApplicationsDir() const { return DataDir + "/applications"; }
  std::string MimeDir() const { return DataDir + "/mime"; }
  std::string MimePackage() const { return DataDir + "/mime/packages/morvelan.xml"; }
};
HomeFolders SessionFolders();

struct SetupPaths {
  std::string SourceDir, ProgDir;
  std::string morvdir, SourceMorv;
  std::string fnameassocext, RegFile, LogFile;
  std::string SuiteIni;     // <settings folder>/Morvelan.ini
  std::string TarvelloIni;  // <suite root>/Ini/Tarvello.ini
  std::string PdfCatalogue;
  // The suite root the settings name (NamedSuiteRoot) when it is a folder:
  // as the program folder it is the root itself, whatever its name.
  std::string NamedRoot;
};
// The suite root the settings name: MORVELAN, else the [Directory]
// Morvelan value of the suite settings file; empty when neither does.
std::string NamedSuiteRoot();
// The suite root from the program folder ("<ProgDir>" when it ends in
// "/Morvelan" and is longer than 9 characters, else "<ProgDir>/Morvelan"),
// the source tree and the files under the root.
void DeriveSetupPaths(SetupPaths& p);
// The files under the root (RegFile, fnameassocext, LogFile, TarvelloIni)
// from morvdir.
void DeriveRootFiles(SetupPaths& p);
// The start: no argument takes the parent of the working folder as source
// and program folder; one argument is the source (the program folder stays
// the user's home). A source without a "morvelan" folder is dropped. When
// the settings already name a suite root that exists, that root is the
// program folder proposed (a second setup of a laid suite registers it
// where it is, not in a new folder beside wherever it was started).
// The engine the window reports: the environment's BROVENIX when set,
// else the engine laid into the suite's Exe folder (what the programs'
// batch scripts run), else "not found in <that folder>".
std::string EngineReport(const SetupPaths& p, const char* environment);
// The outside file manager the window reports: the folder of its program
// when one of the search path's folders (searchPath, ':'-separated, as PATH)
// holds it, else "not found on the search path".
std::string FileManagerReport(const char* searchPath);

SetupPaths StartPaths(const std::vector<std::string>& args, const std::string& workingDir,
                      const std::string& homeDir);

// ---- writers (results as the window reports them)
// 0 or the I/O error of writing "[Directory]" and "Morvelan=<root>".
int WriteSuiteIni(const SetupPaths& p);
// -1 when the file exists (it is never overwritten), else 0 or the error.
int WriteTarvelloIni(const SetupPaths& p);
// The batch file's text: per program its ftype line, the assoc lines of
// checked extensions ("assoc .%s=" for unchecked ones when clearing) and an
// empty line.
std::string AssociationBatchText(const SetupPaths& p, const CheckLists& lists, bool clearing);
// The desktop entry of one program and the MIME package of the checked
// extensions (empty when none is checked).
std::string DesktopEntryText(const SetupPaths& p, int program, const CheckLists& lists);
std::string MimePackageText(const CheckLists& lists);
// mimeapps.list with our defaults replaced: every line of other programs,
// comments and sections kept.
std::string MimeAppsText(const std::string& old, const CheckLists& lists);
// Writes the batch file (when the root exists), the desktop entries, the
// MIME package and the defaults (removing ours for unchecked lists), then
// runs update-mime-database and update-desktop-database on the user's
// folders; a missing tool is logged. False when a file could not be
// written completely.
bool AssociateExtensions(const SetupPaths& p, const CheckLists& lists, bool clearing, const HomeFolders& h,
                         std::vector<std::string>& log);
// The stored search path (the settings store's value, not this process's
// PATH) without its first entry ending in "morvelan/exe" (case ignored),
// with "<newRoot>/Exe" appended when newRoot is not empty. `found` is the
// 1-based position of the removed entry's text, 0 when none. False when
// the result is empty or could not be written.
bool SetPathInRegistry(const std::string& newRoot, int& found);
// The search-path rule on a text (for the store and for tests).
std::string UpdateSearchPath(const std::string& path, const std::string& newRoot, int& found);
// The stored value of the user's environment key.
std::string StoredEnvironment(const std::string& name);
// MORVELAN in the store, "Morvelan.reg" and the login environment file;
// false when the root does not exist or a write failed.
bool SetSuiteVariable(const SetupPaths& p, const HomeFolders& h);
std::string RegistryText(const std::string& root);
std::string EnvironmentText(const std::string& root);
bool WriteSetupLog(const SetupPaths& p, const std::vector<std::string>& lines);

// ---- tree copy
struct CopyResult {
  int Listed = 0;  // files listed (not hidden), the count the log shows
  int Failed = 0;  // of those, not copied
};
// Copies the tree below `source` into `target`: a folder's files (sorted)
// before its sub-folders, hidden files and folders skipped, targets
// overwritten, folders created as files arrive. `progress` gets each
// relative path.
CopyResult KopirujAdresar(const std::string& source, const std::string& target,
                          const std::function<void(const std::string&)>& progress = nullptr);

// ---- the two operations' sequences
struct LogState {
  std::vector<std::string> Lines;
  bool Red = false, Bold = false;
};
// The installation after the controls were disabled: copy, the writers and
// the closing lines (the log file written last).
void RunInstallation(const SetupPaths& p, const CheckLists& lists, const HomeFolders& h, LogState& log,
                     const std::function<void(const std::string&)>& progress = nullptr);
// The uninstallation after the confirmation: the lists come back unchecked.
void RunUninstallation(const SetupPaths& p, CheckLists& lists, const HomeFolders& h, LogState& log);

// ---- without the window (scripts/lay-suite-root)
// The paths of a suite root laid at `root` itself from the tree
// "<source>/morvelan", the card catalogue the first "<root>/PDF/*.cat" or
// else the PDF folder.
SetupPaths LayPaths(const std::string& source, const std::string& root);
// RunInstallation with every extension associated; false when the log has
// an error line.
bool LaySuiteRoot(const SetupPaths& p, const HomeFolders& h, LogState& log);
// RunUninstallation; the root's files are the script's to remove.
void UnlaySuiteRoot(const SetupPaths& p, const HomeFolders& h, LogState& log);
// "setupmorvelan --lay <source> <root>" and "setupmorvelan --unlay <root>":
// the log on standard output; the exit status (0 done, 1 an error, 2 usage).
// -1 when the arguments are not one of these (the window starts).
int RunCommandLine(const std::vector<std::string>& args);

}  // namespace setupmorvelan
