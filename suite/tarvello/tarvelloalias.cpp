// Card aliases: the alias file and the lookups.
#include "suite/tarvello/tarvelloalias.h"

#include <algorithm>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pdf_unit.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

namespace {

// The next word: a run of characters from '!' up; blanks and control
// characters separate words.
std::string NextWord(const std::string& s, size_t& at) {
  auto isWord = [](char c) { return static_cast<unsigned char>(c) > ' '; };
  while (at < s.size() && !isWord(s[at])) ++at;
  const size_t start = at;
  while (at < s.size() && isWord(s[at])) ++at;
  return s.substr(start, at - start);
}

}  // namespace

void AliasListType::Add(const std::string& line) {
  Lines.insert(std::upper_bound(Lines.begin(), Lines.end(), line), line);
}

void LoadAliases(double fontSize) {
  AliasList.Lines.clear();
  AliasList.TabStop = static_cast<int>(fontSize * MaxAliasLength) / 2 | 1;
  const std::string path = JoinPath(Tarvello.Settings.ProgramDir, "Tarvello.ali");
  if (!FileExists(path)) return;
  TextFile f;
  if (OpenTextFile(f, path, 0) != 0) return;
  std::vector<std::string> lines;
  while (!f.Eof()) {
    const std::string line = f.ReadLine();
    size_t at = 0;
    std::string alias = NextWord(line, at);
    if (alias.empty()) continue;
    const std::string card = NextWord(line, at);
    alias = LowerCase(CutUtf8(alias, MaxAliasLength));
    lines.push_back(alias + "\t" + CardText(card));
  }
  // Sorted once, equal lines in the file's order as Add keeps them: adding
  // the lines one by one moves the sorted list each time, for minutes on a
  // list of a few hundred thousand aliases.
  std::stable_sort(lines.begin(), lines.end());
  AliasList.Lines = std::move(lines);
}

std::string AliasOfLine(const std::string& line) {
  const size_t tab = line.find('\t');
  return tab == std::string::npos ? line : line.substr(0, tab);
}

std::string AliasCardOfLine(const std::string& line) {
  const size_t tab = line.find('\t');
  return tab == std::string::npos ? std::string() : line.substr(tab + 1);
}

std::string FindAliasCard(const std::string& alias) {
  const std::string key = LowerCase(alias);
  const std::string* hit = nullptr;
  for (const std::string& line : AliasList.Lines)
    if (AliasOfLine(line) == key) hit = &line;
  if (!hit) {
    AddMessage("Alias " + key + " not found");
    return std::string();
  }
  return CardDigits(AliasCardOfLine(*hit));
}

bool IsAliasText(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return !(c == '-' || (c >= '0' && c <= '9')); });
}

}  // namespace morvelan::tarvello
