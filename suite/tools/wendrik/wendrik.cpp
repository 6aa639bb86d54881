// The line lister's arguments, file scan, sort and list file.
#include "suite/tools/wendrik/wendrik.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"

namespace wendrik {

using morvelan::FormatText;

namespace {

// Turns the command arguments into a request, gathers one line from every matching file of a
// folder and writes them as a sorted, column-aligned list. ListLines drives the run: it parses,
// scans the folder, reads the files one after another, sorts, builds the whole text in memory and
// saves it in one call. Each stage that fails prints its reason and returns a nonzero code at
// once, so the list is written after every input file has been read.
const char* const kCrLf = "\r\n";

// The matching names of the folder in directory order: "*.<ext>" with the
// extension compared without regard to case, as the Windows build matched.
std::vector<std::string> MatchingNames(const std::string& folder, const std::string& ext) {
  std::vector<std::string> names;
  // A folder that cannot be opened gives no names, just as a folder without a match does.
  DIR* d = opendir(folder.c_str());
  if (!d) return names;
  std::string tail = "." + morvelan::LowerCase(ext);
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (n.size() >= tail.size() && morvelan::LowerCase(n.substr(n.size() - tail.size())) == tail) names.push_back(n);
  }
  closedir(d);
  return names;
}

// The listed text of one file; false with the I/O error when it cannot be read.
bool ListedText(const std::string& path, const Request& r, std::string& text, int& error) {
  text.clear();
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = morvelan::IoErrorCode(EISDIR);
    return false;
  }
  morvelan::TextFile f;
  error = f.Open(path);
  if (error != 0) return false;
  std::string wanted = morvelan::LowerCase(r.search);
  for (int n = 1; !f.Eof(); ++n) {
    std::string line = f.ReadLine();
    // In text mode an empty search matches no line. Without that check find would succeed at once,
    // and every file would list its first line.
    if (r.textMode ? (!wanted.empty() && morvelan::LowerCase(line).find(wanted) != std::string::npos) : n == r.line) {
      text = line;
      break;
    }
  }
  return true;
}

}  // namespace

Request ParseArguments(const std::vector<std::string>& args) {
  Request r;
  if (args.empty()) return r;
  r.extension = args[0];
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    int v = 0;
    if (a == "-noenteratend") r.waitAtEnd = false;
    else if (morvelan::StrToIntOk(a, v)) r.line = std::min(v, MaxLine);
    else r.search = a;
  }
  // A search text wins over a line number, and a number of zero or less also leads to text mode.
  // The line is then set to -1, whatever number was given.
  r.textMode = !r.search.empty() || r.line <= 0;
  if (r.textMode) r.line = -1;
  return r;
}

std::string ListFileName(const Request& r) {
  std::string tag = r.textMode ? r.search : std::to_string(r.line);
  std::string name = FormatText("%s%s%s.%s", "List", tag, r.extension, "asc");
  std::string out;
  for (unsigned char c : name) {
    if (std::string("*?/\\:<>|;#$%'@\"").find(static_cast<char>(c)) != std::string::npos) continue;
    if (c == 0x84 || c == 0x93 || c == 0x94) continue;
    out.push_back(c == ' ' ? '_' : static_cast<char>(c));
  }
  // The same quotation marks as UTF-8 („ “ ”).
  for (const char* q : {"\xE2\x80\x9E", "\xE2\x80\x9C", "\xE2\x80\x9D"})
    for (size_t p; (p = out.find(q)) != std::string::npos;) out.erase(p, 3);
  return out;
}

int ListLines(const std::vector<std::string>& args, const std::string& folder, std::ostream& out, Request& r) {
  out << morvelan::VersionText("Wendrik", "05.06.2022", "") << "\n";
  out << "Use: Wendrik FileExtension [Line(def=1,max=" << MaxLine << ") | String]\n";
  out << std::string(54, '=') << "\n";
  // The request is filled before the first early return, so the caller can read its wait flag even
  // when the run fails.
  r = ParseArguments(args);
  if (args.empty()) {
    out << "Error #1: Extension not specified\n";
    return 1;
  }
  std::string pattern = "*." + r.extension;
  out << pattern << ":   Line=" << r.line << "  String=\"" << r.search << "\"\n";
  std::vector<std::string> names = MatchingNames(folder, r.extension);
  if (static_cast<int>(names.size()) > MaxFiles) {
    out << "Error #2: Too many files, maximum is " << MaxFiles << "\n";
    return 2;
  }
  std::vector<Entry> entries;
  for (const std::string& file : names) {
    Entry e;
    // The extension and its dot are cut off by length, so the case in the file name does not
    // matter: "Beta.SUM" with "sum" keeps 8 - 3 - 1 = 4 letters, "Beta".
    e.name = file.substr(0, file.size() - r.extension.size() - 1);
    e.key = morvelan::LowerCase(e.name);
    int error = 0;
    if (!ListedText(folder + "/" + file, r, e.text, error)) {
      out << FormatText("%s: File access error #%d", file, error) << "\n";
      return error;
    }
    entries.push_back(e);
  }
  // Names that differ only in letter case have equal keys, and the stable sort leaves them in
  // directory order.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  size_t width = 0;
  for (const Entry& e : entries) width = std::max(width, e.name.size());
  std::string text = morvelan::ExpandFileName(folder) + kCrLf;
  for (Entry& e : entries) {
    e.fill = static_cast<int>(width - e.name.size());
    text += e.name + std::string(static_cast<size_t>(e.fill), ' ') + "\t" + e.text + kCrLf;
  }
  std::string listName = ListFileName(r);
  if (!morvelan::SaveWholeFile(folder + "/" + listName, text)) {
    // The save reports its reason through the pending messages. They are printed here and then
    // cleared, so that they do not turn up a second time.
    for (const std::string& m : morvelan::PendingMessages()) out << m << "\n";
    morvelan::ClearMessages();
    return 5;
  }
  out << entries.size() << " files\n";
  out << "List saved into file: " << listName << "\n";
  return 0;
}

}  // namespace wendrik
