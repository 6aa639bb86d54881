// The suite's own structure file .vze (title, comments, cell, space group
// and Z, one free-format line per atom, uncertainties in parentheses) and
// the number texts its writers share: values with uncertainties, trimmed
// decimals and simple fractions.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "suite/common/file_io.h"
#include "suite/structure/vzd_record.h"

namespace morvelan {

// Line end of the structure files the suite writes.
inline const char* const StructureFileEol = "\r\n";

// A structure file written whole: lines go to a temporary name that replaces
// the file at Finish; a failure at either end says "Cannot write %s".
class StructureFileOut {
public:
  bool Open(const std::string& path);
  void Line(const std::string& s) { f_.WriteLine(s, StructureFileEol); }
  bool Finish();

private:
  OutFile f_;
  std::string path_;
};

// The value (and uncertainty) text of decimals argument d: |d| decimals,
// |d| >= 100 drops the uncertainty (|d| - 100 decimals); d < 0 trims zeros
// and, without an uncertainty, writes simple fractions (mode 1) as such.
std::string FormatValueEsd(int decimals, int mode, double value, double esd);
// "%*.*f" of the value passed through FractionText in mode 1.
std::string FloatToStrTrim(int decimals, double value);
// Trailing zeros and a trailing point become blanks; in mode 1 a value
// within 1e-4 of one of the 17 simple fractions becomes " 1/3" or "-1/3".
// False (text unchanged) unless the text is a number with a decimal point.
bool FractionText(std::string& text, int mode);

// 0 read, 2 no such file (v untouched). A name without extension gets
// ".vze" (the caller's name changes). Derived data are left to UpdateVzd.
int ReadVze(std::string& fileName, tvzd& v);
// Comment lines (';' or '#') from the current line on, added to Comment
// joined by ";|"; returns the first other line (empty at the end).
std::string ReadVzeComments(TextFile& f, tvzd& v);
// Writes v (labels padded first) with decimals mode +1 fixed or -1
// automatic and the options VzeEsd and DecCharge. A name without extension
// gets ".vze". Written whole or not at all; false with a message on failure.
bool SaveVze(const std::string& fileName, tvzd& v, int decimalsMode);
// A Wyckoff text the structure files keep: longer than one character and
// without '-'. The generated texts of an unknown letter ("4-") are not kept:
// the readers refuse them, so the writers leave them out and a written file
// reads back as it was written (generation makes the text again).
bool IsStoredWyckoff(const std::string& text);


// The atom lines of a structure file read so far, blanks compacted: a line
// given again whole is the same atom twice (a line repeated), which the
// readers refuse naming both lines. Atoms of one label on other lines
// stay legal (sites of mixed occupancy).
class AtomLinesSeen {
public:
  // The line an earlier atom line of this text stood at, 0 for none; the
  // line is kept as seen at `number`.
  int64_t Earlier(const std::string& line, int64_t number);

private:
  std::unordered_map<std::string, int64_t> seen_;
};

// The extension added to a name that has none.
std::string WithDefaultExtension(const std::string& fileName, const std::string& ext);

}  // namespace morvelan
