// File, process and settings services of the utility unit: opening files
// with reported failures, starting programs with an argument vector, the
// system folders, the settings store that stands where the Windows registry
// stood, and the small variants some programs carry. Every failure is
// collected with AddMessage (messages.h); nothing is shown here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace morvelan {

class BinFile;
class TextFile;
class OutFile;

// The system folders, filled once at start: the settings folder that stands
// for the Windows folder (~/.config/morvelan), the folder of system programs
// and the temporary folder ($TMPDIR or /tmp, without a trailing '/').
struct TSysVar {
  std::string WinDir, SysDir, TempDir;
};
inline TSysVar SysVar;

// Path texts of the constants unit.
struct SuitePathsType {
  std::string SuiteRoot;
  std::string PdfDir;
  std::string PdfBase;
  std::string PdfFileName = "QCOD18.cat";
  std::string WinDir;
  std::string IniDir;
  void reset() { *this = SuitePathsType(); }
};
inline SuitePathsType SuitePaths;

// Fills SysVar and sets WinDir and IniDir to the settings folder.
void InitSysVar();
// The start-up of the foundation units, called once by each program before
// anything else: the system folders, an empty message collector and the
// element-symbol index.
void StartSuiteUnits();

// ---- files
// 0 when opened; -1 and "%s: not found" when missing; otherwise the I/O
// error code after "%s: File access error #%d".
int OpenBinFile(BinFile& f, const std::string& name);
// Mode 0 (read). Missing: -1, reported ("%s: not found") when report is 1.
// A UTF-8 byte-order mark at the start of the file is skipped.
int OpenTextFile(TextFile& f, const std::string& name, int report = 1);
// Mode 1 appends (the file must exist), mode 2 creates or empties it.
int OpenTextFileOut(OutFile& f, const std::string& name, int mode, int report = 1);
// Writes a whole file through a temporary name; a failure is collected as
// "%s: File access error #%d" with the system's reason after it and gives
// false.
bool SaveWholeFile(const std::string& path, const std::string& data);
// "%s: File access error #%d" for a file that could not be written, followed
// by the system's reason in brackets when errno `err` is known (not 0): "#5"
// alone does not tell a full disk from a locked file.
std::string WriteErrorText(const std::string& name, int code, int err);
// Size in bytes of the first file matching the path (wildcards allowed); 0 when none.
double FileSizeBytes(const std::string& path);
// The last component's name when the path exists, else empty. File names
// have no short forms here, so LongPathOf returns the path unchanged.
std::string LongNameOf(const std::string& path);
std::string LongPathOf(const std::string& path);
// Files matching a pattern with wildcards, sorted.
std::vector<std::string> FindFiles(const std::string& pattern);

// ---- processes
// Starts `program` with one argument (none when the argument is empty),
// never through a shell. Mode 1 (shown) and 0 (minimised) both start it;
// any other mode starts nothing and fails silently. Start failures 2
// (no such file), 3 (no such folder) and 11 (not executable) are collected
// as "ERROR_FILE_NOT_FOUND", "ERROR_PATH_NOT_FOUND", "ERROR_BAD_FORMAT".
// The call does not wait for the program.
bool RunProgram(const std::string& program, const std::string& argument, int mode);
// Starts a program with an argument vector; result 0 or a start failure
// code as above (other failures give 31). `pid` receives the process id.
// With `wait` the call waits for the program and `exitCode` receives its
// exit status (-1 when it did not end normally).
int StartProgram(const std::string& program, const std::vector<std::string>& args, bool wait,
                 int* exitCode = nullptr, int64_t* pid = nullptr);

// ---- settings store (the registry of the Windows build)
enum RegRoot { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG };
// The file that holds the store: "registry.ini" in the settings folder.
std::string RegistryFileName();
// Reads a value: the key "Environment" under HKEY_CURRENT_USER is the
// process environment; any other key is the section "<ROOT>\<key>" of the
// store, an empty value name its "@" entry. A value holding '^' at position
// 2 or later is cut before it, together with the character in front of it.
void RegReadString(RegRoot root, const std::string& key, const std::string& valueName, std::string& text);
bool RegWriteString(RegRoot root, const std::string& key, const std::string& valueName, const std::string& text);
// Deletes a value of the store; false when the key or the name is empty or
// the value is not there (or the store could not be written).
bool RegDeleteValue(RegRoot root, const std::string& key, const std::string& valueName);
// The '^' rule of RegReadString.
std::string RegCutCaret(const std::string& value);
// File-type association of an extension (without dot). With `setupOrder`
// only HKEY_LOCAL_MACHINE and then HKEY_CURRENT_USER are searched and the
// first root that has a value wins (the setup program's variant).
void AssocInfo(const std::string& ext, std::string& cls, std::string& contentType, std::string& program,
               std::string& openCommand, bool setupOrder = false);
std::string AssocProgram(const std::string& ext);
// The program path at the head of an open command.
std::string ProgramOfCommand(const std::string& command);
// The environment value OS and the kernel's version numbers.
void WindowsVersion(std::string& os, int& major, int& minor, int& build);

// ---- variants of some programs
// False and "Directory %s not found" when the folder does not exist.
bool CheckDirectory(const std::string& dir);
// True and "%s is already running" when more than one process runs the
// program named (without folder; a trailing ".exe" is ignored).
bool IsAlreadyRunning(const std::string& programName);
// Copies a file: doubled separators made single, the target folder created
// when missing, an existing target replaced (through a temporary name).
bool CopyFileTo(const std::string& source, const std::string& target);
// The folder that holds a path (without trailing '/').
std::string ParentFolder(const std::string& path);
// The end of a console program: "!!! ERROR CODE: %d !!!" when the code is
// positive, then, unless `noPrompt`, "Press ENTER to close console" and a
// wait for Enter when the console has an input (a terminal). Returns the
// code for main to return.
int ConsoleEnd(int errorCode, bool noPrompt = false);
// The input box for a real: true only when confirmed, the text parses
// (StrToRealOk) and the value lies within minimum..maximum; the value
// receives the parsed number even when it is out of range.
bool InputReal(const std::string& caption, const std::string& prompt, double& value, double minimum,
               double maximum);

}  // namespace morvelan
