// INI files: parsed line by line, written back line by line.
#include "suite/common/ini_file.h"

#include <cstdlib>

#include "suite/common/file_io.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"

namespace morvelan {

bool SameText(const std::string& a, const std::string& b) { return LowerCase(a) == LowerCase(b); }

namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// A value enclosed in a matching pair of quotes reads without them.
std::string StripQuotes(const std::string& v) {
  // Only the outer pair goes, and a single quote character alone is kept because the length must
  // be at least 2.
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

// The text to write for a value so that reading gives it back.
std::string ValueText(const std::string& value) {
  // ParseLine trims a value and StripQuotes takes off one pair of quotes, so a value that either
  // would alter gets an extra pair. 'x' is written as "'x'" and reads back as 'x'. Line breaks are
  // replaced before the edge test, so a value ending in one also ends in a blank and is quoted.
  std::string v = value;
  for (char& c : v)
    if (c == '\r' || c == '\n') c = ' ';
  bool quoteLike = v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0];
  bool edgeBlank = !v.empty() && (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t');
  return (quoteLike || edgeBlank) ? "\"" + v + "\"" : v;
}

}  // namespace

// Splits a line into its parts but keeps raw unchanged, which is what Text writes. Blank lines,
// comments and lines without '=' stay kind 0, so lookups pass over them.
TIniFile::Line TIniFile::ParseLine(const std::string& raw) {
  Line l;
  l.raw = raw;
  std::string t = Trim(raw);
  // A comment mark counts only at the start of a line: "a=1 ;x" has the value "1 ;x".
  if (t.empty() || t[0] == ';' || t[0] == '#') return l;
  if (t[0] == '[') {
    size_t e = t.find(']');
    l.kind = 1;
    // Without a closing bracket the rest of the line is the name. In "[Main]" the bracket is at 5,
    // so 4 characters are taken.
    l.name = Trim(t.substr(1, e == std::string::npos ? std::string::npos : e - 1));
    return l;
  }
  // The first '=' divides the line, so "a=b=c" is key "a" with value "b=c".
  size_t eq = t.find('=');
  if (eq == std::string::npos) return l;
  l.kind = 2;
  l.name = Trim(t.substr(0, eq));
  l.value = Trim(t.substr(eq + 1));
  return l;
}

TIniFile::TIniFile(const std::string& fileName) : fileName_(fileName) {
  TextFile f;
  // The object stays usable with no lines: reads give their defaults, and a later write goes to
  // this file name.
  if (f.Open(fileName) != 0) return;
  bool first = true;
  bool sawCr = false;
  while (!f.Eof()) {
    std::string s = f.ReadLine();
    // The mark must go before ParseLine sees the line, or a section header on the first line would
    // not begin with '['. Text puts it back.
    if (first && StartsWith(s, "\xEF\xBB\xBF")) {
      bom_ = true;
      s.erase(0, 3);
    }
    first = false;
    lines_.push_back(ParseLine(s));
  }
  // Keep the file's own line ends when rewriting it.
  FILE* p = std::fopen(fileName.c_str(), "rb");
  // ReadLine does not tell which line end it met, so the bytes up to the first LF are read again.
  // A CR among them selects CR LF for every line written, even when the file mixes both kinds.
  if (p) {
    int c;
    while ((c = std::fgetc(p)) != EOF && c != '\n')
      if (c == '\r') sawCr = true;
    std::fclose(p);
  }
  if (sawCr) eol_ = "\r\n";
}

// The first header of that name wins; keys under a later duplicate are not found by the lookups.
int TIniFile::FindSection(const std::string& section) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == 1 && SameText(lines_[i].name, section)) return static_cast<int>(i);
  return -1;
}

// The result is exclusive: the index of the next header, or lines_.size() for the last section.
int TIniFile::SectionEnd(int header) const {
  size_t i = static_cast<size_t>(header) + 1;
  while (i < lines_.size() && lines_[i].kind != 1) ++i;
  return static_cast<int>(i);
}

int TIniFile::FindKey(const std::string& section, const std::string& ident) const {
  int h = FindSection(section);
  if (h < 0) return -1;
  int e = SectionEnd(h);
  for (int i = h + 1; i < e; ++i)
    if (lines_[i].kind == 2 && SameText(lines_[i].name, ident)) return i;
  return -1;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident, const std::string& def) const {
  int k = FindKey(section, ident);
  // A key with an empty value gives an empty string, not def; only a missing key gives def.
  return k < 0 ? def : StripQuotes(lines_[k].value);
}

// Unlike ReadString, an empty value gives def here, as does text that is no number.
int TIniFile::ReadInteger(const std::string& section, const std::string& ident, int def) const {
  std::string s = Trim(ReadString(section, ident, std::string()));
  if (s.empty()) return def;
  int v = 0;
  if (StrToIntOk(s, v)) return v;
  // hexadecimal as "$1F" or "0x1F"
  std::string h;
  if (s[0] == '$') h = s.substr(1);
  else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) h = s.substr(2);
  // Eight digits are the most that fit 32 bits. The digits "1F" give 31, while "FFFFFFFF" wraps to
  // -1.
  if (!h.empty() && h.size() <= 8 && h.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos)
    return static_cast<int>(std::strtoul(h.c_str(), nullptr, 16));
  return def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool def) const {
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const std::string& section, const std::string& ident, double def) const {
  std::string s = ReadString(section, ident, std::string());
  double v = 0;
  return StrToRealPlain(s, v) ? v : def;
}

// With AutoSave off this reports success without touching the disk, so the caller must call
// UpdateFile to keep the changes.
bool TIniFile::Changed() { return autoSave_ ? UpdateFile() : true; }

bool TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  std::string text = Trim(ident) + "=" + ValueText(value);
  int k = FindKey(section, ident);
  if (k >= 0) {
    // The whole line is rebuilt, so spacing around '=' is lost: "Width = 5" becomes "Width=7". Its
    // place in the file stays.
    lines_[k] = ParseLine(text);
    return Changed();
  }
  int h = FindSection(section);
  if (h < 0) {
    // A blank line sets the new section apart, unless the file is empty or already ends with one.
    if (!lines_.empty() && !Trim(lines_.back().raw).empty()) lines_.push_back(ParseLine(""));
    lines_.push_back(ParseLine("[" + section + "]"));
    lines_.push_back(ParseLine(text));
    return Changed();
  }
  // after the section's last non-blank line
  int e = SectionEnd(h);
  // Blank lines before the next header stay behind the new key. With the header at 3, keys at 4
  // and 5, a blank at 6 and the next header at 7, the key goes in at 6. The bound h + 1 keeps it
  // below its header.
  int at = e;
  while (at > h + 1 && Trim(lines_[at - 1].raw).empty()) --at;
  lines_.insert(lines_.begin() + at, ParseLine(text));
  return Changed();
}

bool TIniFile::WriteInteger(const std::string& s, const std::string& i, int v) {
  return WriteString(s, i, std::to_string(v));
}
bool TIniFile::WriteBool(const std::string& s, const std::string& i, bool v) {
  return WriteString(s, i, BoolToText(v));
}
bool TIniFile::WriteFloat(const std::string& s, const std::string& i, double v) {
  return WriteString(s, i, GeneralText(v));
}

void TIniFile::ReadSection(const std::string& section, std::vector<std::string>& idents) const {
  idents.clear();
  int h = FindSection(section);
  if (h < 0) return;
  int e = SectionEnd(h);
  for (int i = h + 1; i < e; ++i)
    if (lines_[i].kind == 2) idents.push_back(lines_[i].name);
}

void TIniFile::ReadSections(std::vector<std::string>& sections) const {
  sections.clear();
  for (const auto& l : lines_)
    if (l.kind == 1) sections.push_back(l.name);
}

// Lists duplicate keys too, whereas ReadString sees only the first.
void TIniFile::ReadSectionValues(const std::string& section, std::vector<std::string>& out) const {
  out.clear();
  int h = FindSection(section);
  if (h < 0) return;
  int e = SectionEnd(h);
  for (int i = h + 1; i < e; ++i)
    if (lines_[i].kind == 2) out.push_back(lines_[i].name + "=" + StripQuotes(lines_[i].value));
}

bool TIniFile::SectionExists(const std::string& section) const { return FindSection(section) >= 0; }

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) const {
  return FindKey(section, ident) >= 0;
}

bool TIniFile::EraseSection(const std::string& section) {
  int h = FindSection(section);
  // Nothing to remove counts as success, and the file is not rewritten.
  if (h < 0) return true;
  int e = SectionEnd(h);
  // Comments and blank lines up to the next header go with the section.
  lines_.erase(lines_.begin() + h, lines_.begin() + e);
  return Changed();
}

bool TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  int k = FindKey(section, ident);
  if (k < 0) return true;
  lines_.erase(lines_.begin() + k);
  return Changed();
}

std::string TIniFile::Text() const {
  std::string s = bom_ ? "\xEF\xBB\xBF" : "";
  // Every line gets a line end, including a last line that had none in the file.
  for (const auto& l : lines_) s += l.raw + eol_;
  return s;
}

bool TIniFile::UpdateFile() {
  OutFile f;
  if (f.Open(fileName_) != 0) return false;
  f.Write(Text());
  // Write returns nothing, so a failed write shows only in Commit's result. The lines in memory
  // keep the change either way, and UpdateFile can be called again.
  return f.Commit();
}

}  // namespace morvelan
