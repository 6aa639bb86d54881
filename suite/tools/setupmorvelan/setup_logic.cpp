// The installer's steps and writers.
#include "suite/tools/setupmorvelan/setup_logic.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <strings.h>

#include "suite/common/file_io.h"
#include "suite/common/ini_file.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"

namespace setupmorvelan {

using morvelan::FormatText;
namespace fs = std::filesystem;

namespace {

// Prefix of the MIME types this code defines. It also marks our lines in mimeapps.list:
// MimeAppsText recognises a default as ours by this start alone, so lines written under a
// different prefix would no longer be found and replaced.
const char* const kMimePrefix = "application/x-morvelan-";
// The section StoredEnvironment reads from the registry file. It has to name the same place that
// the Reg calls address as key Environment under HKEY_CURRENT_USER, or PATH would be read from one
// place and written to another.
const char* const kEnvironmentSection = "HKEY_CURRENT_USER\\Environment";

std::string Lower(std::string s) { return morvelan::LowerCase(s); }

// The error_code overload makes a missing or unreadable path give false instead of an exception;
// an empty path is false without asking the file system.
bool IsDir(const std::string& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

bool WriteText(const std::string& path, const std::string& text) {
  std::error_code ec;
  // The result is ignored on purpose of the check below: a folder that cannot be made shows up as
  // a failed save. A false return here would also mean only that the folder already existed.
  fs::create_directories(fs::path(path).parent_path(), ec);
  return morvelan::SaveWholeFile(path, text);
}

// Success means the file is gone afterwards, so removing a file that was never there is also true.
// AssociateExtensions relies on this when a program has no checked extension and no entry from an
// earlier run.
bool RemoveFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
  return !fs::exists(path, ec);
}

// The name serves twice: as the file under ApplicationsDir and as the value of our lines in
// mimeapps.list. Both must stay equal for a default to lead to its entry. Program 0 gives
// morvelan-tarvello.desktop.
std::string DesktopFileName(int program) {
  return std::string("morvelan-") + ProgramTable()[static_cast<size_t>(program)].TypeName + ".desktop";
}

// A desktop-entry Exec argument quoted, with the characters that must be
// escaped inside quotes escaped.
std::string QuoteExec(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // The backslash is in the set itself, since it would otherwise be taken as escaping the next
    // character. A path /opt/a$b comes out as "/opt/a\$b", quotes included.
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Works in one pass over the input, so the ampersands it inserts are not escaped again. The quote
// is covered because the text also goes into attribute values.
std::string XmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// Runs one of the desktop database tools on a folder; false when it is
// not installed or failed.
bool RunTool(const std::string& tool, const std::string& folder, std::vector<std::string>& log) {
  int exitCode = -1;
  // Two results are kept apart: rc tells whether the tool could be started at all, exitCode how it
  // ended. A nonzero rc is logged as not found, a nonzero exit code with its number.
  int rc = morvelan::StartProgram(tool, {folder}, true, &exitCode);
  if (rc != 0) {
    log.push_back(FormatText("=> %s not found", tool));
    return false;
  }
  if (exitCode != 0) log.push_back(FormatText("=> %s ended with %d", tool, exitCode));
  return exitCode == 0;
}

void AddLine(LogState& log, const std::string& line) { log.Lines.push_back(line); }
void AddError(LogState& log, const std::string& line) {
  log.Red = true;
  log.Lines.push_back(line);
}

}  // namespace

// The row index is the program number everywhere: in CheckLists, ExtTableType and DesktopFileName.
// The order of the extensions matters too, because the cif rules address cif by position, item 5
// of row 1 and item 1 of row 2. Inserting an extension before either means changing those rules.
const std::array<ProgramRow, 3>& ProgramTable() {
  static const std::array<ProgramRow, 3> table = {{
      {"tarvello", "Tarvello", "CheckListBoxTarvello",
       {"uxd", "raw", "xml", "xrdml", "ras", "prf", "xy", "sev", "hkl", "uxp"}},
      {"selvane", "Selvane", "CheckListBoxSelvane", {"vzd", "pcr", "sum", "struct", "vaspin", "cif", "m40", "vze", "rpa"}},
      {"ostrevan", "Ostrevan", "CheckListBoxOstrevan", {"cxt", "cif", "cry"}},
  }};
  return table;
}

CheckLists DefaultCheckLists() {
  CheckLists lists;
  for (size_t p = 0; p < 3; ++p)
    for (const char* e : ProgramTable()[p].Extensions) lists[p].push_back({e, Checked});
  return lists;
}

ExtTableType BuildExtensionTable(const CheckLists& lists) {
  ExtTableType t;
  for (size_t p = 0; p < 3; ++p)
    for (const CheckItem& item : lists[p]) {
      // Count is the last used index and starts at -1, so the first item goes to slot 0 and ten
      // items end with Count 9. Once it reaches 20 it stops, which keeps the write below inside
      // the array.
      if (t[p].Count < MaxExtSlots - 1) ++t[p].Count;
      t[p].Slot[static_cast<size_t>(t[p].Count)] = item.Text.substr(0, 20);
    }
  return t;
}

// Reads back the batch file that AssociateExtensions wrote. The lists must already hold their
// items, since only states are set here; slot k of the table corresponds to item k of the same
// list.
void LoadAssociationState(const std::string& batchFile, CheckLists& lists) {
  const bool exists = morvelan::FileExists(batchFile);
  const ExtTableType t = BuildExtensionTable(lists);
  for (auto& list : lists)
    for (CheckItem& item : list) item.State = exists ? Unchecked : Checked;
  if (exists) {
    morvelan::TextFile f;
    if (f.Open(batchFile) == 0)
      while (!f.Eof()) {
        const std::string line = f.ReadLine();
        for (size_t p = 0; p < 3; ++p)
          for (int k = 0; k <= t[p].Count; ++k) {
            // The leading dot and the equals sign bound the extension, so xy does not match a line
            // for a longer extension such as .xyz=.
            if (line.find("." + t[p].Slot[static_cast<size_t>(k)] + "=") == std::string::npos) continue;
            // Grayed stands for an extension the line gives to some other program. With "assoc
            // .cif=ostrevan", cif becomes Checked in list 2 and Grayed in list 1. The loop after
            // reading turns what is still Grayed into Unchecked, so this state does not leave the
            // function.
            CheckState s = Grayed;
            if (line.find('=') == line.size() - 1)
              s = Unchecked;
            else if (line.find(ProgramTable()[p].TypeName) != std::string::npos)
              s = Checked;
            if (static_cast<size_t>(k) < lists[p].size()) lists[p][static_cast<size_t>(k)].State = s;
          }
      }
    for (auto& list : lists)
      for (CheckItem& item : list)
        if (item.State == Grayed) item.State = Unchecked;
  }
  // Needed above all when there is no batch file: every item is then checked, cif in both lists,
  // and this leaves it with list 1.
  CifRuleSelvane(lists);
}

void CifRuleSelvane(CheckLists& lists) {
  // The size tests come first so that shorter lists are left alone instead of being indexed past
  // their end. The rule only ever unchecks: an unchecked cif in list 1 does not check the one in
  // list 2.
  if (lists[1].size() > 5 && lists[2].size() > 1 && lists[1][5].State == Checked) lists[2][1].State = Unchecked;
}

void CifRuleOstrevan(CheckLists& lists) {
  if (lists[1].size() > 5 && lists[2].size() > 1 && lists[2][1].State == Checked) lists[1][5].State = Unchecked;
}

HomeFolders SessionFolders() {
  HomeFolders h;
  const char* home = std::getenv("HOME");
  const std::string homeDir = home ? home : "";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* data = std::getenv("XDG_DATA_HOME");
  // A variable that is set but empty counts as unset, as the XDG base directory rules ask;
  // otherwise the files would land directly under the root folder.
  h.ConfigDir = config && *config ? config : homeDir + "/.config";
  h.DataDir = data && *data ? data : homeDir + "/.local/share";
  return h;
}

std::string NamedSuiteRoot() {
  std::string root;
  morvelan::RegReadString(morvelan::HKEY_CURRENT_USER, "Environment", "MORVELAN", root);
  // The settings file is consulted only when the stored variable gives nothing. The trailing
  // slashes are then cut, since DeriveSetupPaths compares the root as text; a lone "/" is kept.
  if (root.empty()) {
    const std::string ini = morvelan::JoinPath(morvelan::SysVar.WinDir, "Morvelan.ini");
    if (morvelan::FileExists(ini)) root = morvelan::TIniFile(ini).ReadString("Directory", "Morvelan", "");
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

void DeriveSetupPaths(SetupPaths& p) {
  const std::string& d = p.ProgDir;
  if (!p.NamedRoot.empty() && d == p.NamedRoot) {
    p.morvdir = d;
  } else if (d.size() > 9 && strcasecmp(d.substr(d.size() - 9).c_str(), "/Morvelan") == 0) {
    p.morvdir = d;
  } else {
    p.morvdir = morvelan::JoinPath(d, "Morvelan");
    // File names are case-sensitive here: a tree already in the program
    // folder as "morvelan" (any case) is the root, not a new sibling.
    std::error_code ec;
    if (!IsDir(p.morvdir))
      for (const auto& e : fs::directory_iterator(d, ec))
        if (e.is_directory(ec) && strcasecmp(e.path().filename().c_str(), "Morvelan") == 0) {
          p.morvdir = morvelan::JoinPath(d, e.path().filename().string());
          break;
        }
  }
  // An empty SourceMorv tells RunInstallation that there is nothing to copy, so it must stay empty
  // without a source instead of becoming a relative "morvelan".
  p.SourceMorv = p.SourceDir.empty() ? std::string() : morvelan::JoinPath(p.SourceDir, "morvelan");
  DeriveRootFiles(p);
}

// Split from DeriveSetupPaths so that LayPaths can set morvdir to a root of any name and still get
// the same files beneath it. Call it again after each change of morvdir.
void DeriveRootFiles(SetupPaths& p) {
  p.RegFile = morvelan::JoinPath(p.morvdir, "Morvelan.reg");
  p.fnameassocext = morvelan::JoinPath(p.morvdir, "MorvelanExt.bat");
  p.LogFile = morvelan::JoinPath(p.morvdir, "MorvelanSetup.log");
  p.TarvelloIni = morvelan::JoinPath(p.morvdir, "Ini/Tarvello.ini");
}

std::string EngineReport(const SetupPaths& p, const char* environment) {
  // A set value is returned as it stands, without a look at whether the file exists.
  if (environment && *environment) return environment;
  // The suite's program folder, as the lay step names it ("Exe"; "exe" in
  // a root laid by hand).
  for (const char* folder : {"Exe", "exe"}) {
    const std::string engine = morvelan::JoinPath(morvelan::JoinPath(p.morvdir, folder), "brovenix");
    if (morvelan::FileExists(engine)) return engine;
  }
  return "not found in " + morvelan::JoinPath(p.morvdir, "Exe");
}

std::string FileManagerReport(const char* searchPath) {
  const std::string path = searchPath ? searchPath : "";
  // The bound includes path.size() so that the part after a trailing colon is visited and skipped
  // as empty. For "/a:/b", from runs 0, 3, 6 and the loop ends, as the length is 5.
  for (size_t from = 0; from <= path.size();) {
    size_t to = path.find(':', from);
    if (to == std::string::npos) to = path.size();
    const std::string folder = path.substr(from, to - from);
    from = to + 1;
    if (folder.empty()) continue;
    // Its program as a native build or a Windows one run through a loader
    // names it.
    for (const char* program : {"totalcmd", "totalcmd64", "TOTALCMD.EXE", "TOTALCMD64.EXE"})
      if (morvelan::FileExists(morvelan::JoinPath(folder, program))) return folder;
  }
  return "not found on the search path";
}

SetupPaths StartPaths(const std::vector<std::string>& args, const std::string& workingDir,
                      const std::string& homeDir) {
  SetupPaths p;
  p.ProgDir = homeDir;
  if (args.empty()) {
    p.SourceDir = morvelan::ExpandFileName(morvelan::JoinPath(workingDir, ".."));
    p.ProgDir = p.SourceDir;
  } else {
    p.SourceDir = args[0];
  }
  // The program folder must exist, because DeriveSetupPaths lists it when looking for a root in
  // other letter case. The home folder is the fallback and "/" the last resort.
  if (!IsDir(p.ProgDir)) p.ProgDir = IsDir(homeDir) ? homeDir : "/";
  const std::string named = NamedSuiteRoot();
  // ProgDir and NamedRoot get the same text, which is what makes DeriveSetupPaths take the folder
  // as the root whatever its name. This has to come before that call.
  if (!named.empty() && IsDir(named)) p.ProgDir = p.NamedRoot = morvelan::ExpandFileName(named);
  DeriveSetupPaths(p);
  // The source tree is the folder "morvelan" (any letter case) in SourceDir.
  if (!p.SourceDir.empty()) {
    std::error_code ec;
    std::string found;
    for (const auto& e : fs::directory_iterator(p.SourceDir, ec))
      if (e.is_directory(ec) && strcasecmp(e.path().filename().c_str(), "morvelan") == 0) found = e.path().string();
    if (found.empty()) {
      p.SourceDir.clear();
      // Derived again because the first call built SourceMorv from a source that has now been
      // dropped; this run empties it.
      DeriveSetupPaths(p);
    } else {
      p.SourceMorv = found;
    }
  }
  p.SuiteIni = morvelan::JoinPath(morvelan::SysVar.WinDir, "Morvelan.ini");
  return p;
}

int WriteSuiteIni(const SetupPaths& p) {
  // Any failure to write is reported as 5; the underlying cause is not passed on. The file is
  // written whole, not merged with earlier contents.
  return WriteText(p.SuiteIni, "[Directory]\nMorvelan=" + p.morvdir + "\n") ? 0 : 5;
}

int WriteTarvelloIni(const SetupPaths& p) {
  // This test protects the user's own settings when setup is run again. The -1 lets
  // RunInstallation log "already exists" as an ordinary line and not as an error.
  if (morvelan::FileExists(p.TarvelloIni)) return -1;
  const std::string text = "[PDF]\nPDF_cat=" + p.PdfCatalogue +
                           "\n\n[Tools]\n"
                           "Run1=%MORVELAN%\\Exe\\vexat\n"
                           "Run2=%MORVELAN%\\Exe\\vexat_all\n"
                           "Run3=%MORVELAN%\\Exe\\vexat32\n\n";
  return WriteText(p.TarvelloIni, text) ? 0 : 5;
}

std::string AssociationBatchText(const SetupPaths& p, const CheckLists& lists, bool clearing) {
  std::string out;
  for (size_t k = 0; k < 3; ++k) {
    const char* n = ProgramTable()[k].TypeName;
    // The last part is joined on outside FormatText, so both percent signs reach the file. In a
    // batch file the doubled sign yields a single one, and ftype receives "%1".
    out += FormatText("ftype %s=%s/Exe/%s", n, p.morvdir, n) + " \"%%1\"\n";
    for (const CheckItem& item : lists[k]) {
      // A Grayed item gets no line in either mode. An unchecked one gets its empty assoc line only
      // when clearing, and LoadAssociationState reads that line, like a missing one, as Unchecked.
      if (item.State == Checked)
        out += FormatText("assoc .%s=%s\n", item.Text, n);
      else if (item.State == Unchecked && clearing)
        out += FormatText("assoc .%s=\n", item.Text);
    }
    out += "\n";
  }
  return out;
}

std::string DesktopEntryText(const SetupPaths& p, int program, const CheckLists& lists) {
  const ProgramRow& row = ProgramTable()[static_cast<size_t>(program)];
  std::string types;
  for (const CheckItem& item : lists[static_cast<size_t>(program)])
    if (item.State == Checked) types += kMimePrefix + Lower(item.Text) + ";";
  return std::string("[Desktop Entry]\nType=Application\nVersion=1.0\nName=") + row.Label +
         "\nComment=Morvelan " + row.Label + "\nExec=" + QuoteExec(p.morvdir + "/Exe/" + row.TypeName) +
         " %f\nTerminal=false\nCategories=Science;\nMimeType=" + types + "\n";
}

std::string MimePackageText(const CheckLists& lists) {
  std::string types;
  for (size_t k = 0; k < 3; ++k)
    for (const CheckItem& item : lists[k])
      if (item.State == Checked)
        types += FormatText("  <mime-type type=\"%s%s\">\n    <comment>%s file (%s)</comment>\n"
                            "    <glob pattern=\"*.%s\"/>\n  </mime-type>\n",
                            kMimePrefix, XmlEscape(Lower(item.Text)), ProgramTable()[k].Label,
                            XmlEscape(item.Text), XmlEscape(item.Text));
  // The empty text is a signal: AssociateExtensions removes the package file then instead of
  // writing one without types.
  if (types.empty()) return "";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
         types + "</mime-info>\n";
}

// Copies the old text line by line, drops our earlier defaults and puts the current ones directly
// under the first [Default Applications] heading. Because they go to the same place each time, a
// second run with the same lists returns the same text.
std::string MimeAppsText(const std::string& old, const CheckLists& lists) {
  std::vector<std::string> lines;
  {
    std::istringstream in(old);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  std::vector<std::string> ours;
  for (size_t k = 0; k < 3; ++k)
    for (const CheckItem& item : lists[k])
      if (item.State == Checked) ours.push_back(kMimePrefix + Lower(item.Text) + "=" + DesktopFileName(static_cast<int>(k)));
  std::vector<std::string> out;
  std::string section;
  bool inserted = false;
  for (const std::string& l : lines) {
    // Headings are handled before the filter so that section is current for the lines that follow.
    // Our prefix is filtered only under [Default Applications]; the same type under another
    // heading stays.
    if (!l.empty() && l[0] == '[') {
      section = l;
      out.push_back(l);
      if (l == "[Default Applications]" && !inserted) {
        out.insert(out.end(), ours.begin(), ours.end());
        inserted = true;
      }
      continue;
    }
    // Our defaults go away; everything else stays as it was.
    if (section == "[Default Applications]" && l.rfind(kMimePrefix, 0) == 0) continue;
    out.push_back(l);
  }
  // Reached when the old text had no such heading. With nothing checked no empty section is added,
  // so an empty old text stays empty.
  if (!inserted && !ours.empty()) {
    if (!out.empty() && !out.back().empty()) out.push_back("");
    out.push_back("[Default Applications]");
    out.insert(out.end(), ours.begin(), ours.end());
  }
  std::string text;
  for (const std::string& l : out) text += l + "\n";
  return text;
}

bool AssociateExtensions(const SetupPaths& p, const CheckLists& lists, bool clearing, const HomeFolders& h,
                         std::vector<std::string>& log) {
  bool ok = true;
  // The batch file is read back at the next start for the check states.
  if (IsDir(p.morvdir)) ok = WriteText(p.fnameassocext, AssociationBatchText(p, lists, clearing)) && ok;
  for (int k = 0; k < 3; ++k) {
    const std::string file = h.ApplicationsDir() + "/" + DesktopFileName(k);
    bool any = false;
    for (const CheckItem& item : lists[static_cast<size_t>(k)]) any = any || item.State == Checked;
    // The file operation stands before "&& ok" here and below, so it still runs after an earlier
    // failure. One bad write does not keep the other files from being brought up to date.
    ok = (any ? WriteText(file, DesktopEntryText(p, k, lists)) : RemoveFile(file)) && ok;
  }
  const std::string package = MimePackageText(lists);
  // The package and the entries must be on disk before the two database tools run at the end,
  // since those build their caches from the files they find.
  ok = (package.empty() ? RemoveFile(h.MimePackage()) : WriteText(h.MimePackage(), package)) && ok;
  std::string old;
  if (morvelan::FileExists(h.MimeAppsList())) {
    morvelan::TextFile f;
    if (f.Open(h.MimeAppsList()) == 0)
      while (!f.Eof()) old += f.ReadLine() + "\n";
  }
  const std::string apps = MimeAppsText(old, lists);
  // The old text was rebuilt with one newline per line, the form MimeAppsText returns, so equal
  // texts mean no change. The file is then left untouched, and not created when it was absent and
  // nothing is checked.
  if (apps != old) ok = WriteText(h.MimeAppsList(), apps) && ok;
  // The results of both tools are ignored: a missing tool adds a log line but does not make the
  // association count as failed.
  RunTool("update-mime-database", h.MimeDir(), log);
  RunTool("update-desktop-database", h.ApplicationsDir(), log);
  return ok;
}

// Works on text only and touches no store. Example: "/usr/bin:/opt/Morvelan/Exe" with newRoot
// "/srv/Morvelan" gives "/usr/bin:/srv/Morvelan/Exe", and found is 10 because the removed entry
// starts at offset 9.
std::string UpdateSearchPath(const std::string& path, const std::string& newRoot, int& found) {
  found = 0;
  std::vector<std::string> entries;
  std::vector<size_t> starts;
  size_t start = 0;
  for (;;) {
    size_t colon = path.find(':', start);
    entries.push_back(path.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    starts.push_back(start);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    // Only an entry whose last two folders are morvelan/exe is ours.
    std::string e = Lower(entries[i]);
    while (e.size() > 1 && e.back() == '/') e.pop_back();
    const std::string tail = "morvelan/exe";
    // The character before the tail must be a slash, so an entry like /opt/oldmorvelan/exe is not
    // mistaken for ours. Case and trailing slashes were levelled in the copy e; the entry itself
    // keeps its spelling.
    if (e == tail || (e.size() > tail.size() && e.compare(e.size() - tail.size(), tail.size(), tail) == 0 &&
                      e[e.size() - tail.size() - 1] == '/')) {
      found = static_cast<int>(starts[i]) + 1;
      entries.erase(entries.begin() + static_cast<long>(i));
      // Only the first match is taken out. Leaving at once also matters because the erase has
      // shifted the entries against starts.
      break;
    }
  }
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) out += (i ? ":" : "") + entries[i];
  if (found == 0) out = path;
  // Never an empty entry: in a search path it would stand for the current
  // folder.
  if (!newRoot.empty()) out += (out.empty() ? "" : ":") + newRoot + "/Exe";
  return out;
}

// Reads the registry file directly, so the value is the stored one and not what this process
// inherited at its start.
std::string StoredEnvironment(const std::string& name) {
  return morvelan::TIniFile(morvelan::RegistryFileName()).ReadString(kEnvironmentSection, name, "");
}

bool SetPathInRegistry(const std::string& newRoot, int& found) {
  const std::string path = UpdateSearchPath(StoredEnvironment("PATH"), newRoot, found);
  if (path.empty()) return false;  // an empty value is never written
  return morvelan::RegWriteString(morvelan::HKEY_CURRENT_USER, "Environment", "PATH", path);
}

std::string RegistryText(const std::string& root) {
  std::string doubled;
  // Strings in a .reg file use the backslash as escape character, so each one is doubled:
  // C:\Morvelan is written as C:\\Morvelan.
  for (char c : root) doubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Environment]\n\"MORVELAN\"=\"" + doubled + "\"\n";
}

std::string EnvironmentText(const std::string& root) {
  // ${PATH} is written literally, to be expanded when the environment.d file is read at login, so
  // the suite's folder comes after the existing search path.
  return "MORVELAN=" + root + "\nPATH=${PATH}:" + root + "/Exe\n";
}

bool SetSuiteVariable(const SetupPaths& p, const HomeFolders& h) {
  if (!IsDir(p.morvdir)) return false;
  bool ok = morvelan::RegWriteString(morvelan::HKEY_CURRENT_USER, "Environment", "MORVELAN", p.morvdir);
  ok = WriteText(p.RegFile, RegistryText(p.morvdir)) && ok;
  ok = WriteText(h.EnvironmentFile(), EnvironmentText(p.morvdir)) && ok;
  return ok;
}

bool WriteSetupLog(const SetupPaths& p, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return WriteText(p.LogFile, text);
}

CopyResult KopirujAdresar(const std::string& source, const std::string& target,
                          const std::function<void(const std::string&)>& progress) {
  CopyResult r;
  // A std::function and not a plain auto lambda, because the body calls alfa again for
  // sub-folders. rel is the path below source and is either empty or begins with a slash, so
  // target + relative needs no separator: "/Ini" and "a.ini" give "/Ini/a.ini".
  std::function<void(const fs::path&, const std::string&)> alfa = [&](const fs::path& dir, const std::string& rel) {
    std::vector<fs::path> files, folders;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      const std::string name = e.path().filename().string();
      if (name.empty() || name[0] == '.') continue;  // hidden
      if (e.is_directory(ec))
        folders.push_back(e.path());
      else
        files.push_back(e.path());
    }
    // Directory iteration has no defined order; sorting makes the progress calls and the copying
    // repeatable.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    r.Listed += static_cast<int>(files.size());
    for (const fs::path& f : files) {
      const std::string relative = rel + "/" + f.filename().string();
      if (progress) progress(relative);
      if (!morvelan::CopyFileTo(f.string(), target + relative)) {
        ++r.Failed;
        continue;
      }
      // The copy keeps the source's permissions: the programs and scripts of
      // the Exe folder stay executable.
      std::error_code pe;
      fs::permissions(target + relative, fs::status(f, pe).permissions(), fs::perm_options::replace, pe);
      // A file whose permissions could not be set counts as failed although its contents were
      // copied. The continue above keeps one file from being counted twice.
      if (pe) ++r.Failed;
    }
    for (const fs::path& d : folders) alfa(d, rel + "/" + d.filename().string());
  };
  if (IsDir(source)) alfa(source, "");
  return r;
}

void RunInstallation(const SetupPaths& p, const CheckLists& lists, const HomeFolders& h, LogState& log,
                     const std::function<void(const std::string&)>& progress) {
  log = LogState();
  AddLine(log, "=> Copy files ... please wait");
  int n = -1;
  CopyResult copied;
  // When source and program folder are the same, the tree already lies in place and would be
  // copied onto itself. This is the case at a start without arguments if no stored root changes
  // the program folder. n then stays -1.
  if (!p.SourceMorv.empty() && strcasecmp(p.SourceDir.c_str(), p.ProgDir.c_str()) != 0) {
    copied = KopirujAdresar(p.SourceMorv, p.morvdir, progress);
    n = copied.Listed;
    std::error_code ec;
    // KopirujAdresar makes no folder for a source folder without files, so these two are created
    // explicitly. An existing one is no error.
    for (const char* sub : {"Ini", "Update"}) fs::create_directory(morvelan::JoinPath(p.morvdir, sub), ec);
  }
  // Replaces the "please wait" line, so no line may be added between that one and this. Both -1,
  // copy skipped, and 0, nothing listed, read as no files.
  log.Lines.back() = n <= 0 ? "=> No files to copy" : FormatText("=> Copy files ... done (%d)", n);
  if (copied.Failed > 0) AddError(log, FormatText("## Error: %d files not copied", copied.Failed));
  bool iniOk = false, pathOk = false;
  // Tested after the copy, because the copy may be what creates the root. Without a root no
  // settings are written, so nothing gets registered that points to a missing folder.
  if (!IsDir(p.morvdir)) {
    log.Bold = true;
    AddError(log, FormatText("## Error: %s not exists", p.morvdir));
  } else {
    iniOk = WriteSuiteIni(p) == 0;
    if (iniOk)
      AddLine(log, FormatText("=> %s created", p.SuiteIni));
    else
      AddError(log, FormatText("## Error: %s not created", p.SuiteIni));
    const int t = WriteTarvelloIni(p);
    if (t == 0)
      AddLine(log, FormatText("=> %s created", p.TarvelloIni));
    else if (t == -1)
      AddLine(log, FormatText("=> %s already exists", p.TarvelloIni));
    else
      AddError(log, FormatText("## Error: %s not created", p.TarvelloIni));
    // The tools' messages are collected apart so that they follow the line with the overall result
    // instead of preceding it.
    std::vector<std::string> toolLines;
    if (AssociateExtensions(p, lists, false, h, toolLines))
      AddLine(log, "=> Extensions associated");
    else
      AddError(log, "## Error: Extensions association failed");
    log.Lines.insert(log.Lines.end(), toolLines.begin(), toolLines.end());
    int found = 0;
    pathOk = SetPathInRegistry(p.morvdir, found);
    if (pathOk)
      AddLine(log, "=> Path added to Registry");
    else
      AddError(log, "## Error: Path not added to Registry");
    if (SetSuiteVariable(p, h))
      AddLine(log, "=> Env.Variable MORVELAN added to Registry");
    else
      AddError(log, "## Error: Env.Variable MORVELAN not added to Registry");
  }
  AddLine(log, "========== SETUP FINISHED ==========");
  if (iniOk) {
    AddLine(log, "");
    AddLine(log, "The MORVELAN directory");
    AddLine(log, p.morvdir);
    AddLine(log, FormatText("is written to %s", p.SuiteIni));
  }
  if (pathOk) {
    AddLine(log, "");
    AddLine(log, "Restart system in order to set path to MORVELAN directory");
  }
  // Comes last so that the file holds the complete log. The error line added on failure can
  // therefore appear only in the caller's LogState.
  if (IsDir(p.morvdir) && !WriteSetupLog(p, log.Lines))
    AddError(log, FormatText("## Error: %s not created", p.LogFile));
}

void RunUninstallation(const SetupPaths& p, CheckLists& lists, const HomeFolders& h, LogState& log) {
  log = LogState();
  // A settings file that does not exist gives the "not deleted" line as well, since the existence
  // test comes first.
  const bool deleted = morvelan::FileExists(p.SuiteIni) && RemoveFile(p.SuiteIni);
  AddLine(log, FormatText(deleted ? "=> %s deleted" : "## Error: %s not deleted", p.SuiteIni));
  int found = 0;
  // The empty root means removal only, nothing is appended. The text is written back even when no
  // entry matched; found then selects the "not found" line.
  const std::string path = UpdateSearchPath(StoredEnvironment("PATH"), "", found);
  const bool written = !path.empty() && morvelan::RegWriteString(morvelan::HKEY_CURRENT_USER, "Environment", "PATH", path);
  if (!written)
    AddLine(log, "## Error: Path not deleted from Registry");
  else
    AddLine(log, found > 0 ? "=> Path deleted from Registry" : "=> Path not found in Registry");
  if (morvelan::RegDeleteValue(morvelan::HKEY_CURRENT_USER, "Environment", "MORVELAN"))
    AddLine(log, "=> Env.Variable MORVELAN deleted from Registry");
  else
    AddLine(log, "## Error: Env.Variable MORVELAN not deleted from Registry");
  RemoveFile(h.EnvironmentFile());
  // Must precede AssociateExtensions: with nothing checked it removes the desktop entries, the
  // package and our defaults, and with clearing set it writes an empty assoc line for each
  // extension.
  for (auto& list : lists)
    for (CheckItem& item : list) item.State = Unchecked;
  std::vector<std::string> toolLines;
  if (AssociateExtensions(p, lists, true, h, toolLines))
    AddLine(log, "=> Extensions association cleared");
  else
    AddLine(log, "## Error: Extensions association failed");
  log.Lines.insert(log.Lines.end(), toolLines.begin(), toolLines.end());
  AddLine(log, "Please, delete MORVELAN directory manually");
}

SetupPaths LayPaths(const std::string& source, const std::string& root) {
  SetupPaths p;
  p.SourceDir = source;
  p.SourceMorv = morvelan::JoinPath(source, "morvelan");
  p.morvdir = root;
  // RunInstallation compares ProgDir with the source to decide on copying. Laying /srv to
  // /srv/morvelan gives ProgDir "/srv" and the tree is used where it is.
  p.ProgDir = fs::path(root).parent_path().string();
  DeriveRootFiles(p);
  p.SuiteIni = morvelan::JoinPath(morvelan::SysVar.WinDir, "Morvelan.ini");
  const std::vector<std::string> cats = morvelan::FindFiles(morvelan::JoinPath(root, "PDF/*.cat"));
  p.PdfCatalogue = cats.empty() ? morvelan::JoinPath(root, "PDF") : cats.front();
  return p;
}

bool LaySuiteRoot(const SetupPaths& p, const HomeFolders& h, LogState& log) {
  RunInstallation(p, DefaultCheckLists(), h, log);
  // The verdict rests on the text of the log, so every message that should make the run fail has
  // to begin with "## Error".
  for (const std::string& line : log.Lines)
    if (line.rfind("## Error", 0) == 0) return false;
  return true;
}

void UnlaySuiteRoot(const SetupPaths& p, const HomeFolders& h, LogState& log) {
  CheckLists lists = DefaultCheckLists();
  RunUninstallation(p, lists, h, log);
  // The installer knows its search-path entry by the folder name Morvelan;
  // a root laid under another name has its own entry taken out here.
  const std::string stored = StoredEnvironment("PATH");
  std::string kept;
  bool removed = false;
  std::stringstream entries(stored);
  for (std::string e; std::getline(entries, e, ':');) {
    // Compared exactly, case included, against this root. For /srv/suite,
    // "/usr/bin:/srv/suite/Exe" leaves "/usr/bin". Empty entries are dropped along the way, but
    // only take effect if ours was found, as otherwise nothing is written.
    if (e == p.morvdir + "/Exe" || e == p.morvdir + "/Exe/") {
      removed = true;
    } else if (!e.empty()) {
      kept += (kept.empty() ? "" : ":") + e;
    }
  }
  if (!removed) return;
  // If ours was the only entry the value is deleted, so that no empty PATH is stored.
  if (kept.empty())
    morvelan::RegDeleteValue(morvelan::HKEY_CURRENT_USER, "Environment", "PATH");
  else
    morvelan::RegWriteString(morvelan::HKEY_CURRENT_USER, "Environment", "PATH", kept);
  AddLine(log, "=> Path deleted from Registry");
}

int RunCommandLine(const std::vector<std::string>& args) {
  // The arguments come without the program's name, so the option is args[0]. The -1 is returned
  // before anything is printed or set up, leaving the caller free to start the window.
  if (args.empty() || (args[0] != "--lay" && args[0] != "--unlay")) return -1;
  const bool lay = args[0] == "--lay";
  if (args.size() != (lay ? 3u : 2u)) {
    std::fprintf(stderr, "usage: setupmorvelan --lay <source folder> <suite root> | --unlay <suite root>\n");
    return 2;
  }
  // Has to run before LayPaths and the registry calls, as LayPaths takes the folder of the
  // settings file from SysVar.
  morvelan::InitSysVar();
  // The root is the last argument in both forms, so one line serves both. It is expanded because
  // it ends up in stored settings, where a relative path would depend on the folder of whoever
  // reads it.
  const std::string root = morvelan::ExpandFileName(args.back());
  const SetupPaths p = LayPaths(lay ? morvelan::ExpandFileName(args[1]) : std::string(), root);
  LogState log;
  bool ok = true;
  if (lay) {
    ok = LaySuiteRoot(p, SessionFolders(), log);
  } else {
    UnlaySuiteRoot(p, SessionFolders(), log);
  }
  for (const std::string& line : log.Lines) std::printf("%s\n", line.c_str());
  return ok ? 0 : 1;
}

}  // namespace setupmorvelan
