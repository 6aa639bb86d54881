#include "suite/tarvello/sevwriter.h"

#include <filesystem>

#include "suite/common/messages.h"
#include "suite/common/pdf_unit.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

namespace fs = std::filesystem;

namespace {
TSlotModel& M() { return Tarvello.Slots; }

// In double quotes when it holds a blank, and when its first character
// would make the list reader take the line for a comment or a switch
// ("#scan.xy", "-1.xy"): unquoted, such a file would be left out when the
// list is read. "$MORVELAN\" stands unquoted for the reference folder.
std::string Quoted(const std::string& s) {
  const bool skipped = !s.empty() && std::string("#$%*-:;<>?|").find(s[0]) != std::string::npos &&
                       LowerCase(s.substr(0, 10)) != "$morvelan\\";
  return (s.find(' ') != std::string::npos || skipped) && !IsCardNumber(s) ? "\"" + s + "\"" : s;
}

std::string WithLeader(const std::string& line, int leader) {
  if (leader < 0) return line;
  return line + "  setgroup " + FileNameOnly(M().XrdSlots[leader].FileName);
}

// RefDir followed by a separator becomes "$MORVELAN\" (first occurrence,
// any case).
std::string MorvelanPath(const std::string& path) {
  const std::string& dir = Tarvello.Values.RefDir;
  if (dir.empty()) return path;
  const std::string low = LowerCase(path), key = LowerCase(dir);
  for (size_t at = low.find(key); at != std::string::npos; at = low.find(key, at + 1)) {
    const size_t end = at + key.size();
    if (end < path.size() && (path[end] == '/' || path[end] == '\\'))
      return path.substr(0, at) + "$MORVELAN\\" + path.substr(end + 1);
  }
  return path;
}

std::string ConvertPath(const std::string& path, SevPathMode mode) {
  switch (mode) {
    case SevPathMode::None: return fs::path(path).filename().string();
    case SevPathMode::Relative: {
      std::error_code ec;
      fs::path full = fs::path(ExpandFileName(path));
      fs::path rel = full.lexically_relative(fs::current_path(ec));
      return rel.empty() ? full.string() : rel.string();
    }
    case SevPathMode::Absolute: return ExpandFileName(path);
  }
  return path;
}
}  // namespace

std::vector<std::string> NactiCesty(bool diffractograms, bool references) {
  std::vector<std::string> lines;
  if (diffractograms) {
    for (int s = FirstXrdSlot; s <= LastXrdSlot; ++s) {
      if (!XrdSlotShown(s)) continue;
      const txdat& h = M().XrdSlots[s];
      if (h.FileName.empty()) continue;
      std::string line = Quoted(h.FileName);
      if (h.Group > 0) line = WithLeader(line, GroupLeaderOf(s));
      if (h.TypeCode == 9) line = "-j " + line;
      lines.push_back(line);
    }
  }
  if (references) {
    bool first = true;
    for (int r = FirstPntSlot; r <= LastPntSlot; ++r) {
      if (!PntSlotUsed(r)) continue;
      const tpdat& p = M().PntSlots[r];
      // The full path is kept in the description; the further phases of a
      // reflection file and the catalogue's cards have none of their own.
      if (p.FileName.empty() || p.Description.empty() || FileNameOnly(p.Description) + ExtractFileExt(p.Description) != p.FileName)
        continue;
      if (first && !lines.empty()) lines.push_back("");
      first = false;
      std::string line = Quoted(MorvelanPath(p.Description));
      if (p.Group != 0) line = WithLeader(line, XrdOfPntGroup(r));
      lines.push_back(line);
    }
  }
  return lines;
}

void UpravCesty(std::vector<std::string>& lines, SevPathMode mode) {
  for (std::string& line : lines) {
    if (line.empty() || line.find("$MORVELAN") != std::string::npos || IsCardNumber(line)) continue;
    std::string item, rest;
    size_t after = 0;  // where the first item ends in the line
    if (line[0] == '"') {
      const size_t close = line.find('"', 1);
      item = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      after = close == std::string::npos ? line.size() : close + 1;
      rest = line.substr(after);
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    } else {
      const size_t blank = line.find(' ');
      item = line.substr(0, blank);
      after = item.size();
      rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    }
    std::string kept, path, tail;
    if (rest.empty()) {
      path = item;
    } else if (LowerCase(rest).find("setgroup") != std::string::npos) {
      // The path is the first item; the group part stays as written.
      path = item;
      tail = line.substr(after);
    } else {
      kept = item + " ";
      path = UnquoteDouble(rest);
    }
    line = kept + Quoted(ConvertPath(path, mode)) + tail;
  }
}

bool Uloz(const std::string& fileName, const std::vector<std::string>& lines) {
  const std::string full = ExpandFileName(fileName);
  std::string data;
  for (const std::string& l : lines) data += l + "\n";
  if (!SaveWholeFile(full, data)) return false;  // written whole through a temporary file
  Call(Tarvello.Ops.PomZpravaM, "List of files saved to " + full);
  return true;
}

}  // namespace morvelan::tarvello
