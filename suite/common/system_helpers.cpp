// File, process and settings services (see system_helpers.h).
#include "suite/common/system_helpers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <glob.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "suite/common/file_io.h"
#include "suite/common/ini_file.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"

// Declared outside the namespace so that it names the C library's variable; StartProgram hands it
// to the child as its environment.
extern char** environ;

namespace morvelan {

// An empty variable counts as unset. Without XDG_CONFIG_HOME and HOME the settings folder becomes
// /tmp/.config/morvelan. Only path texts are set here; RegWriteString creates the folder when it
// first needs it.
void InitSysVar() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::string config = (xdg && *xdg) ? std::string(xdg) : JoinPath(home && *home ? home : "/tmp", ".config");
  SysVar.WinDir = JoinPath(config, "morvelan");
  SysVar.SysDir = "/usr/bin";
  const char* tmp = std::getenv("TMPDIR");
  // The loop below turns "/var/tmp/" into "/var/tmp" but leaves a lone "/" intact.
  std::string t = (tmp && *tmp) ? tmp : "/tmp";
  while (t.size() > 1 && t.back() == '/') t.pop_back();
  SysVar.TempDir = t;
  SuitePaths.WinDir = SysVar.WinDir;
  SuitePaths.IniDir = SysVar.WinDir;
}

void StartSuiteUnits() {
  InitSysVar();
  ClearMessages();
  BuildElementIndex();
}

// ------------------------------------------------------------------- files

int OpenBinFile(BinFile& f, const std::string& nameText) {
  std::string name = NativePath(nameText);
  // A folder passes this test on purpose of the message: it exists, so the attempt to open it
  // decides the outcome, not "not found".
  if (!FileExists(name) && !DirectoryExists(name)) {
    AddMessage(FormatText("%s: not found", name));
    return -1;
  }
  int r = f.Open(name);
  if (r != 0) AddMessage(FormatText("%s: File access error #%d", name, r));
  return r;
}

int OpenTextFile(TextFile& f, const std::string& nameText, int report) {
  std::string name = NativePath(nameText);
  if (!FileExists(name) && !DirectoryExists(name)) {
    if (report == 1) AddMessage(FormatText("%s: not found", name));
    return -1;
  }
  int r = f.Open(name);
  if (r != 0 && report == 1) AddMessage(FormatText("%s: File access error #%d", name, r));
  // Editors on other systems start UTF-8 texts with a byte-order mark; no
  // reader's first line or key may see it.
  if (r == 0) f.SkipByteOrderMark();
  return r;
}

int OpenTextFileOut(OutFile& f, const std::string& nameText, int mode, int report) {
  std::string name = NativePath(nameText);
  // Appending is checked before the file is opened, so a missing file is reported as such. Any
  // mode other than 1 opens with 'w'.
  if (mode == 1 && !FileExists(name)) {
    if (report == 1) AddMessage(FormatText("%s: not found", name));
    return -1;
  }
  int r = f.Open(name, false, mode == 1 ? 'a' : 'w');
  if (r != 0 && report == 1) AddMessage(WriteErrorText(name, r, f.SystemError()));
  return r;
}

std::string WriteErrorText(const std::string& name, int code, int err) {
  std::string t = FormatText("%s: File access error #%d", name, code);
  // With code 5 and err ENOSPC the text reads like "a.txt: File access error #5 (No space left on
  // device)".
  if (err != 0) t += FormatText(" (%s)", std::strerror(err));
  return t;
}

bool SaveWholeFile(const std::string& path, const std::string& data) {
  OutFile f;
  int e = f.Open(NativePath(path));
  if (e == 0) {
    f.Write(data);
    if (f.Commit()) return true;
    // The open succeeded but the commit did not, so e is still 0 here and needs a code of its own
    // for the message.
    e = 5;
  }
  AddMessage(WriteErrorText(path, e, f.SystemError()));
  return false;
}

std::vector<std::string> FindFiles(const std::string& pattern) {
  std::vector<std::string> r;
  glob_t g{};
  // Flags 0 leave glob's default sorting on. A pattern without a match makes glob return non-zero,
  // and the list stays empty.
  if (glob(NativePath(pattern).c_str(), 0, nullptr, &g) == 0)
    for (size_t i = 0; i < g.gl_pathc; ++i) r.emplace_back(g.gl_pathv[i]);
  globfree(&g);
  return r;
}

double FileSizeBytes(const std::string& path) {
  // The path is always treated as a pattern, so '*', '?' and '[' in a real file name act as
  // wildcards. A match that stat cannot read is passed over for the next one.
  for (const auto& p : FindFiles(path)) {
    struct stat st;
    if (stat(p.c_str(), &st) == 0) return static_cast<double>(st.st_size);
  }
  return 0;
}

std::string LongNameOf(const std::string& path) {
  std::string p = NativePath(path);
  struct stat st;
  // Folders count as existing too: "/data/run/" gives "run" once the trailing separator is
  // dropped, while "/" gives an empty text.
  if (p.empty() || stat(p.c_str(), &st) != 0) return std::string();
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t s = p.rfind('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

std::string LongPathOf(const std::string& path) { return path; }

// --------------------------------------------------------------- processes

int StartProgram(const std::string& programText, const std::vector<std::string>& args, bool wait, int* exitCode,
                 int64_t* pid) {
  // Set before any return, so a failed start or a call without `wait` leaves -1 rather than an old
  // value.
  if (exitCode) *exitCode = -1;
  std::string program = NativePath(programText);
  if (program.empty()) return 2;
  // A name with a '/' is a path and is checked here; a bare name is looked up in PATH by
  // posix_spawnp. The checks come first because ENOENT alone could not tell a missing folder (3)
  // from a missing file (2).
  bool hasFolder = program.find('/') != std::string::npos;
  if (hasFolder) {
    std::string folder = program.substr(0, program.rfind('/'));
    // For "/prog" the folder text is empty, and the check is skipped.
    if (!folder.empty() && !DirectoryExists(folder)) return 3;
    if (!FileExists(program)) return 2;
    if (access(program.c_str(), X_OK) != 0) return 11;
  }
  // The vector only borrows the characters of `program` and `args`, which must stay unchanged
  // until the spawn call returns. The null entry at the end is required by posix_spawn.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  int e = hasFolder ? posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ)
                    : posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (e != 0) {
    if (e == ENOENT) return 2;
    if (e == ENOTDIR) return 3;
    if (e == EACCES || e == ENOEXEC || e == EPERM) return 11;
    return 31;
  }
  if (pid) *pid = child;
  if (wait) {
    int status = 0;
    // A signal handled by this process can interrupt waitpid; the wait is then repeated.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit status and gives -1.
    if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  } else {
    // Reap the child when it ends, so no zombie stays behind.
    std::thread([child] {
      // The thread holds its own copy of the process id, so it can outlive this call. Once it has
      // reaped the child, the system may give the id in `pid` to another process.
      int status = 0;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  return 0;
}

bool RunProgram(const std::string& program, const std::string& argument, int mode) {
  if (mode != 0 && mode != 1) return false;
  std::vector<std::string> args;
  // The argument stays one entry of the vector even when it contains spaces; nothing splits it or
  // interprets quotes.
  if (!argument.empty()) args.push_back(argument);
  int r = StartProgram(program, args, false);
  if (r == 0) return true;
  // The remaining start failure, 31, gives false without a message.
  if (r == 11) AddMessage("ERROR_BAD_FORMAT");
  else if (r == 2) AddMessage("ERROR_FILE_NOT_FOUND");
  else if (r == 3) AddMessage("ERROR_PATH_NOT_FOUND");
  return false;
}

// ------------------------------------------------------------ settings store

namespace {
const char* RootName(RegRoot r) {
  switch (r) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    case HKEY_CURRENT_CONFIG: return "HKEY_CURRENT_CONFIG";
  }
  // Reached only for a value outside the enumeration.
  return "";
}
// Both separators lead to the same section: "Software/Abc" under HKEY_CURRENT_USER becomes
// "HKEY_CURRENT_USER\Software\Abc". Reading, writing and deleting all build their section here, so
// they agree on it.
std::string RegSection(RegRoot root, const std::string& key) {
  std::string k = key;
  for (char& c : k)
    if (c == '/') c = '\\';
  return std::string(RootName(root)) + "\\" + k;
}
}  // namespace

std::string RegistryFileName() {
  // Lets the store be used before StartSuiteUnits has run; the call also sets the folders in
  // SuitePaths.
  if (SysVar.WinDir.empty()) InitSysVar();
  return JoinPath(SysVar.WinDir, "registry.ini");
}

std::string RegCutCaret(const std::string& value) {
  size_t p = value.find('^');
  // "abc;^rest" has p = 4 and gives "abc"; "a^b" gives an empty text. A leading '^' has no
  // character in front of it, and the value is returned whole.
  if (p == std::string::npos || p == 0) return value;
  return value.substr(0, p - 1);  // the character in front of '^' goes too
}

void RegReadString(RegRoot root, const std::string& key, const std::string& valueName, std::string& text) {
  text.clear();
  std::string raw;
  if (root == HKEY_CURRENT_USER && SameText(key, "Environment")) {
    // getenv returns null for an unset variable, which must not reach std::string; the next line
    // turns it into an empty text. Callers therefore cannot tell an unset variable from an empty
    // one.
    const char* v = valueName.empty() ? nullptr : std::getenv(valueName.c_str());
    raw = v ? v : "";
  } else {
    TIniFile ini(RegistryFileName());
    raw = ini.ReadString(RegSection(root, key), valueName.empty() ? "@" : valueName, "");
  }
  text = RegCutCaret(raw);
}

bool RegWriteString(RegRoot root, const std::string& key, const std::string& valueName, const std::string& text) {
  std::string file = RegistryFileName();
  std::string dir = ParentFolder(file);
  // mkdir makes only the last level, so the parent of the settings folder must exist already.
  if (!DirectoryExists(dir)) mkdir(dir.c_str(), 0777);
  TIniFile ini(file);
  return ini.WriteString(RegSection(root, key), valueName.empty() ? "@" : valueName, text);
}

bool RegDeleteValue(RegRoot root, const std::string& key, const std::string& valueName) {
  // An empty name is refused here, not mapped to "@" as in reading and writing, so an empty name
  // never removes a key's default entry.
  if (key.empty() || valueName.empty()) return false;
  TIniFile ini(RegistryFileName());
  const std::string section = RegSection(root, key);
  if (!ini.ValueExists(section, valueName)) return false;
  return ini.DeleteKey(section, valueName);
}

std::string ProgramOfCommand(const std::string& command) {
  // A quoted path may hold blanks: "/opt/my app/run" followed by arguments gives /opt/my app/run.
  // If the closing quote is missing, everything after the first one is taken. An unquoted command
  // ends at its first blank.
  if (!command.empty() && command[0] == '"') {
    std::string rest = command.substr(1);
    size_t q = rest.find('"');
    return q == std::string::npos ? rest : rest.substr(0, q);
  }
  size_t b = command.find(' ');
  return b == std::string::npos ? command : command.substr(0, b);
}

void AssocInfo(const std::string& ext, std::string& cls, std::string& contentType, std::string& program,
               std::string& openCommand, bool setupOrder) {
  cls.clear();
  contentType.clear();
  program.clear();
  openCommand.clear();
  // The order matters in both variants. Without setupOrder each non-empty value replaces the one
  // before, so the last root in the list wins; with it the first non-empty value is kept.
  std::vector<RegRoot> roots = setupOrder
      ? std::vector<RegRoot>{HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}
      : std::vector<RegRoot>{HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                             HKEY_CURRENT_CONFIG};
  // For the extension "cat" the key is "SOFTWARE\Classes\.cat"; its unnamed value holds the class.
  std::string key = FormatText("%s.%s", "SOFTWARE\\Classes\\", ext);
  RegRoot found = HKEY_CLASSES_ROOT;
  for (RegRoot r : roots) {
    std::string v;
    RegReadString(r, key, "", v);
    if (!v.empty() && !(setupOrder && !cls.empty())) {
      cls = v;
      // Remembers the root that supplied the class, because the open command is read from that
      // root alone.
      found = r;
    }
  }
  // Without a class there is no command to look up, and all four outputs stay empty.
  if (cls.empty()) return;
  // The content type is searched separately and can come from a different root than the class.
  for (RegRoot r : roots) {
    std::string v;
    RegReadString(r, key, "Content type", v);
    if (!v.empty() && !(setupOrder && !contentType.empty())) contentType = v;
  }
  RegReadString(found, FormatText("SOFTWARE\\Classes\\%s\\Shell\\Open\\Command", cls), "", openCommand);
  program = LongPathOf(ProgramOfCommand(openCommand));
}

std::string AssocProgram(const std::string& ext) {
  std::string c, t, p, o;
  AssocInfo(ext, c, t, p, o);
  return p;
}

void WindowsVersion(std::string& os, int& major, int& minor, int& build) {
  const char* v = std::getenv("OS");
  os = v ? v : "";
  major = minor = build = 0;
  struct utsname u;
  // A release such as "6.8.0-45-generic" gives 6, 8 and 0; parts that cannot be read keep the 0
  // set above.
  if (uname(&u) == 0) std::sscanf(u.release, "%d.%d.%d", &major, &minor, &build);
}

// ---------------------------------------------------------------- variants

bool CheckDirectory(const std::string& dir) {
  if (DirectoryExists(NativePath(dir))) return true;
  AddMessage(FormatText("Directory %s not found", dir));
  return false;
}

bool IsAlreadyRunning(const std::string& programName) {
  std::string name = programName;
  size_t s = name.find_last_of("/\\");
  if (s != std::string::npos) name = name.substr(s + 1);
  // The length test keeps a name that is just ".exe" from becoming empty.
  if (name.size() > 4 && SameText(name.substr(name.size() - 4), ".exe")) name.resize(name.size() - 4);
  int count = 0;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      // Process folders in /proc are named by number; the other entries are skipped.
      if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
      std::string comm = std::string("/proc/") + e->d_name + "/comm";
      // A process can end between the listing and this open; it is then simply not counted.
      if (FILE* f = std::fopen(comm.c_str(), "r")) {
        char buf[64] = {};
        if (std::fgets(buf, sizeof buf, f)) {
          std::string c = buf;
          while (!c.empty() && (c.back() == '\n' || c.back() == '\r')) c.pop_back();
          // the kernel keeps the first 15 characters of a program name
          if (c == name.substr(0, 15)) ++count;
        }
        std::fclose(f);
      }
    }
    closedir(d);
  }
  // A program asking about itself finds its own process as one match, so it takes a second to
  // report.
  if (count > 1) {
    AddMessage(FormatText("%s is already running", programName));
    return true;
  }
  return false;
}

namespace {
// Makes "a//b///c" into "a/b/c", which lets CopyFileTo walk the target folder level by level.
std::string SingleSeparators(const std::string& path) {
  std::string p = NativePath(path), r;
  for (char c : p) {
    if (c == '/' && !r.empty() && r.back() == '/') continue;
    r.push_back(c);
  }
  return r;
}
}  // namespace

// "/a/b/" gives "/a" and "/a" gives "/", the one result that ends in a separator. A bare name
// gives an empty text, which callers must read as no folder named.
std::string ParentFolder(const std::string& path) {
  std::string p = NativePath(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t s = p.rfind('/');
  if (s == std::string::npos) return std::string();
  if (s == 0) return "/";
  return p.substr(0, s);
}

bool CopyFileTo(const std::string& sourceText, const std::string& targetText) {
  std::string source = SingleSeparators(sourceText), target = SingleSeparators(targetText);
  std::string folder = ParentFolder(target);
  if (!folder.empty() && !DirectoryExists(folder)) {
    // create every missing level
    std::string acc;
    size_t i = 0;
    // For "/a/b" the rounds see "", "/a" and "/a/b"; the empty start is skipped. Running up to i
    // == folder.size() still handles a last level of any length.
    while (i <= folder.size()) {
      size_t j = folder.find('/', i);
      if (j == std::string::npos) j = folder.size();
      acc = folder.substr(0, j);
      if (!acc.empty() && !DirectoryExists(acc)) mkdir(acc.c_str(), 0777);
      i = j + 1;
    }
    // The mkdir results are not looked at; this final test decides, so a level created meanwhile
    // by another process does no harm.
    if (!DirectoryExists(folder)) return false;
  }
  BinFile in;
  // The source is opened before the target, so an unreadable source leaves an existing target as
  // it was. Folders created above remain.
  if (in.Open(source) != 0) return false;
  OutFile out;
  if (out.Open(target) != 0) return false;
  std::vector<char> buf(1 << 16);
  for (int64_t off = 0; off < in.Size();) {
    // The last block is shorter: 70000 bytes are copied as 65536 and then 4464.
    int64_t n = std::min<int64_t>(static_cast<int64_t>(buf.size()), in.Size() - off);
    if (!in.ReadAt(off, buf.data(), n)) {
      // Drops the partial output instead of committing it.
      out.Abandon();
      return false;
    }
    out.WriteBytes(buf.data(), static_cast<size_t>(n));
    off += n;
  }
  return out.Commit();
}

int ConsoleEnd(int errorCode, bool noPrompt) {
  if (errorCode > 0) std::printf("%s\n", FormatText("!!! ERROR CODE: %d !!!", errorCode).c_str());
  if (!noPrompt) {
    std::printf("Press ENTER to close console\n");
    std::fflush(stdout);
    // With redirected input nobody can press Enter, so the wait is skipped and scripts do not
    // hang.
    if (isatty(0)) {
      int c;
      // Reads to the end of the line, so other keys typed before Enter are consumed too; EOF also
      // ends the wait.
      while ((c = std::getchar()) != EOF && c != '\n') {
      }
    }
  }
  std::fflush(stdout);
  return errorCode;
}

bool InputReal(const std::string& caption, const std::string& prompt, double& value, double minimum,
               double maximum) {
  // The box opens with the current value as its text.
  std::string text = GeneralText(value);
  if (!GetPrompter().InputQuery(caption, FormatText("%s [min=%g max=%g]", prompt, minimum, maximum), text))
    return false;
  // Cancelled, empty or unreadable input returns before the assignment and leaves `value`
  // untouched.
  if (text.empty()) return false;
  double v = 0;
  if (!StrToRealOk(text, v)) return false;
  value = v;
  // With limits 1 and 10, the input 12 stores 12 and returns false, so a caller must test the
  // result before using the value.
  return v >= minimum && v <= maximum;
}

}  // namespace morvelan
