// The suite's settings files: our own INI parser. Section and key names
// compare without regard to ASCII case, values are taken as written (no
// escapes: "%MORVELAN%\exe\job.bat" stays as it is), every line of the file
// keeps its place (comments and unknown lines too), booleans are 1 and 0.
#pragma once
#include <string>
#include <vector>

namespace morvelan {

class TIniFile {
public:
  // Loads the file; a missing or unreadable file reads as empty.
  explicit TIniFile(const std::string& fileName);
  const std::string& FileName() const { return fileName_; }

  std::string ReadString(const std::string& section, const std::string& ident, const std::string& def) const;
  int ReadInteger(const std::string& section, const std::string& ident, int def) const;
  bool ReadBool(const std::string& section, const std::string& ident, bool def) const;
  double ReadFloat(const std::string& section, const std::string& ident, double def) const;

  // Writes change the text and, while AutoSave is on (the default), the
  // file at once (through a temporary file); false when the file could not
  // be written. Line breaks inside a value become blanks.
  bool WriteString(const std::string& section, const std::string& ident, const std::string& value);
  bool WriteInteger(const std::string& section, const std::string& ident, int value);
  bool WriteBool(const std::string& section, const std::string& ident, bool value);
  bool WriteFloat(const std::string& section, const std::string& ident, double value);

  void ReadSection(const std::string& section, std::vector<std::string>& idents) const;
  void ReadSections(std::vector<std::string>& sections) const;
  void ReadSectionValues(const std::string& section, std::vector<std::string>& lines) const;
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& ident) const;
  bool EraseSection(const std::string& section);
  bool DeleteKey(const std::string& section, const std::string& ident);

  void SetAutoSave(bool on) { autoSave_ = on; }
  bool UpdateFile();  // writes the file now
  // The whole text as it would be written.
  std::string Text() const;

private:
  struct Line {
    std::string raw;
    int kind = 0;  // 0 other, 1 section header, 2 key line
    std::string name;   // section or key name
    std::string value;  // key value (raw text after '=', trimmed)
  };
  int FindSection(const std::string& section) const;   // index of the header, -1
  int SectionEnd(int header) const;                     // index after the section's last line
  int FindKey(const std::string& section, const std::string& ident) const;
  bool Changed();
  static Line ParseLine(const std::string& raw);

  std::string fileName_;
  std::vector<Line> lines_;
  std::string eol_ = "\n";
  bool bom_ = false;
  bool autoSave_ = true;
};

// Case-insensitive comparison of ASCII names.
bool SameText(const std::string& a, const std::string& b);

}  // namespace morvelan
