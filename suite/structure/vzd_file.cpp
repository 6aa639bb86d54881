// The .vzd structure file.
#include "suite/structure/vzd_file.h"

#include <cmath>
#include <unordered_map>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/structure_chemistry.h"
#include "suite/structure/vze_file.h"

namespace morvelan {

namespace {

// The next blank-separated number of a list into x: false (x untouched)
// when the list has ended; a field that is no number sets `bad`.
bool NextReal(std::string& rest, double& x, std::string& bad) {
  // Once `bad` is set, each later call returns false without cutting anything. A caller can
  // therefore read a whole row of fields and test `bad` once at the end, and it still names the
  // first faulty field.
  if (rest.empty() || !bad.empty()) return false;
  std::string field;
  CutHead(rest, field, ' ');
  if (!StrToRealPlain(field, x)) {
    bad = field;
    return false;
  }
  return true;
}

}  // namespace

int ReadVzd(std::string& fileName, tvzd& v) {
  // The caller's string is changed too, so afterwards it holds the name with its extension.
  fileName = WithDefaultExtension(fileName, ".vzd");
  TextFile f;
  // A file that is absent or won't open returns before ClearVzd, so the record in `v` keeps what
  // it held. Every later failure clears it or at least leaves it without atoms.
  if (!FileExists(fileName) || f.Open(fileName) != 0) return 2;
  f.SkipByteOrderMark();
  // Clearing comes before FileName is set, since it would wipe the name. It also supplies the
  // defaults for values that a short line leaves out.
  ClearVzd(v);
  v.FileName = fileName;
  // The head lines (title, three cell lines, group, count) are all there,
  // and every number the file gives is one: a file cut before its count
  // would read as no atoms, a letter in a number as 0.
  auto refuse = [&](const std::string& text, const std::string& why) {
    // For lines that were read but can't be used. The text is squeezed and cut to 80 so that a
    // long line doesn't flood the message, and the result is the 2 that ReadVzd returns.
    AddMessage(FormatText("%s: ERROR line %d: %s: %s", fileName, static_cast<int64_t>(f.LinesRead()),
                          CutUtf8(CompactSpaces(text), 80), why));
    ClearVzd(v);
    return 2;
  };
  auto next = [&](const char* what, std::string& line) {
    if (f.Eof()) {
      AddMessage(FormatText("%s: ERROR line %d: the file ends before %s", fileName,
                            static_cast<int64_t>(f.LinesRead() + 1), what));
      ClearVzd(v);
      return false;
    }
    line = f.ReadLine();
    return true;
  };
  std::string raw, bad;
  if (!next("its title", raw)) return 2;
  v.Title = CompactSpaces(raw);
  std::string field;
  for (size_t i = 0; i < 3; ++i) {
    if (!next("its cell", raw)) return 2;
    std::string line = CompactSpaces(PrepareNumberList(raw));
    // The angle is preset because the fields after the length may be missing: a line with only
    // "5.43" gives that length and 90 degrees.
    v.CellAng[i] = 90;
    // The chain stops at the first missing or faulty field. Its own result is dropped, as `bad`
    // and what remains in `line` tell the cases apart.
    NextReal(line, v.CellLen[i], bad) && NextReal(line, v.CellLenEsd[i], bad) && NextReal(line, v.CellAng[i], bad) &&
        NextReal(line, v.CellAngEsd[i], bad);
    if (!bad.empty()) return refuse(raw, bad + " is no number");
    if (!line.empty()) return refuse(raw, "more than the four numbers of a cell line");
    // Written as negated comparisons so that a NaN, which fails every comparison, would be refused
    // as well.
    if (!(v.CellLen[i] > 0) || !(v.CellAng[i] > 0 && v.CellAng[i] < 180)) return refuse(raw, "no cell length and angle");
  }
  if (!next("its space group", raw)) return 2;
  // a number where the symbol stands is a cell line repeated or moved
  const std::string symbol = CompactSpaces(raw);
  if (!symbol.empty() && std::string("0123456789+-.").find(symbol[0]) != std::string::npos)
    return refuse(raw, "a number where the space-group symbol stands");
  v.SpaceGroup = CutUtf8(CompactSpaces(raw), 100);  // blanks after the symbol are none of it
  if (!next("its count of atoms", raw)) return 2;
  std::string line = CompactSpaces(PrepareNumberList(raw));
  // The count comes first, then the formula units, and what is left are column names. "8 -4 x y z
  // Biso occup charge" gives count 8, z -4 and six declared columns.
  CutHead(line, field, ' ');
  int count = 0;
  if (!StrToIntOk(field, count)) return refuse(raw, "no count of atoms");
  CutHead(line, field, ' ');
  double z = 0;
  if (!field.empty() && !StrToRealPlain(field, z)) return refuse(raw, field + " is no number of formula units");
  // The count line names the atom lines' columns ("x y z Biso occup
  // charge"): each atom line then holds all of them, as a value lost or
  // doubled would move the rest (z taking Biso).
  size_t declared = 0;
  for (const std::string& w : SplitItems(LowerCase(line), ' '))
    if (w == "x" || w == "y" || w == "z" || w == "biso" || w == "occup" || w == "charge") ++declared;
  // The sign chooses where the occupancy column goes: SiteOcc when positive, Occupancy otherwise.
  // A missing or zero number becomes -1 and so selects Occupancy.
  v.FormulaUnits = z != 0 ? z : -1;
  if (count < 0) return refuse(raw, "no count of atoms");
  // Checked before any atom is stored, because the atom number indexes the record's arrays
  // directly. Unlike `refuse`, this keeps the title, cell and group already read.
  if (count > MaxAtoms) {
    AddMessage(FormatText("Too many atoms, maximum is %d", MaxAtoms));
    v.AtomCount = 0;
    return 2;
  }
  int read = 0;
  AtomLinesSeen seen;
  while (read < count) {
    if (f.Eof()) {
      AddMessage(FormatText("%s: ERROR line %d: the file ends after %d of its %d atoms", fileName,
                            static_cast<int64_t>(f.LinesRead()), read, count));
      ClearVzd(v);
      return 2;
    }
    line = f.ReadLine();
    // Lines are compared after their blanks are squeezed, so a repeated atom is found even when
    // its spacing differs.
    if (const int64_t earlier = seen.Earlier(CompactSpaces(StripControlChars(line)), f.LinesRead()))
      return refuse(line, FormatText("the atom line of line %d given again (lines %d and %d)", earlier, earlier,
                                     static_cast<int64_t>(f.LinesRead())));
    // Atoms are numbered from 1.
    const int i = ++read;
    std::string rest = CompactSpaces(StripControlChars(line));
    CutHead(rest, field, ' ');
    v.Label[i] = field.substr(0, 4);
    rest = CleanNumberText(rest);
    size_t numbers = 0;
    // The three coordinates are required. "Fe 0.25 0.5" has no z, so `bad` becomes "(none)", which
    // stops the reads below and selects its own message instead of "is no number".
    for (size_t k = 0; k < 3; ++k)
      if (NextReal(rest, v.Xyz[i][k], bad)) ++numbers;
      else if (bad.empty()) bad = "(none)";
    if (NextReal(rest, v.Biso[i], bad)) ++numbers;
    // The column fills just one of the two occupancy fields. If the line ends before it, Occupancy
    // is set to 1, whichever field was selected.
    if (NextReal(rest, v.FormulaUnits > 0 ? v.SiteOcc[i] : v.Occupancy[i], bad)) ++numbers;
    else if (bad.empty()) v.Occupancy[i] = 1;
    if (NextReal(rest, v.Charge[i], bad)) ++numbers;
    if (bad == "(none)") return refuse(line, "no position x y z");
    if (!bad.empty()) return refuse(line, bad + " is no number");
    // A count line without column names leaves `declared` at 0, and then atom lines may stop after
    // z.
    if (declared > 0 && numbers < declared)
      return refuse(line, FormatText("%d numbers, the count line names %d", static_cast<int64_t>(numbers),
                                     static_cast<int64_t>(declared)));
    // After the six numbers one word may follow, the Wyckoff letter. A further number or a second
    // word is refused, while a single word that IsStoredWyckoff rejects is passed over without a
    // message.
    if (!rest.empty()) {
      CutHead(rest, field, ' ');
      double x = 0;
      if (StrToRealPlain(field, x) || !rest.empty()) return refuse(line, "more values than an atom line holds");
      if (IsStoredWyckoff(field)) v.Wyckoff[i] = field.substr(0, 4);
    }
  }
  v.AtomCount = read;
  std::unordered_map<std::string, int> atomOfLabel;  // the last atom of a label wins
  for (int i = 1; i <= v.AtomCount; ++i) atomOfLabel[v.Label[i].str()] = i;
  // The uncertainty lines are found by label, not by position, so atoms may lack one. Blank lines
  // and lines with an unknown label are skipped, and a short line leaves its missing values as
  // cleared.
  while (!f.Eof()) {
    raw = f.ReadLine();
    line = CompactSpaces(StripControlChars(raw));
    if (line.empty()) continue;
    CutHead(line, field, ' ');
    auto found = atomOfLabel.find(field);
    if (found == atomOfLabel.end()) continue;
    const int atom = found->second;
    line = CompactSpaces(PrepareNumberList(line));
    for (size_t k = 0; k < 3; ++k) NextReal(line, v.XyzEsd[atom][k], bad);
    NextReal(line, v.BisoEsd[atom], bad);
    // Follows the same sign rule as the atom lines, so a value and its uncertainty land in
    // matching fields.
    NextReal(line, v.FormulaUnits > 0 ? v.SiteOccEsd[atom] : v.OccupancyEsd[atom], bad);
    if (!bad.empty()) return refuse(raw, bad + " is no number");
    if (!line.empty()) return refuse(raw, "more values than an uncertainty line holds");
  }
  return 0;
}

bool SaveVzd(const std::string& fileNameText, tvzd& v, bool occupancyColumn) {
  const std::string fileName = WithDefaultExtension(fileNameText, ".vzd");
  // Pads the labels in the caller's record itself. The atom lines and the uncertainty lines below
  // then print the same label, by which ReadVzd joins them.
  PadLabels(v);
  StructureFileOut f;
  if (!f.Open(fileName)) return false;
  auto line = [&f](const std::string& s) { f.Line(s); };
  line(v.Title.str());
  for (size_t i = 0; i < 3; ++i)
    line(FormatText("%11.6f %9.6f %9.4f %7.4f", v.CellLen[i], v.CellLenEsd[i], v.CellAng[i], v.CellAngEsd[i]));
  line(v.SpaceGroup.str());
  // The sign is dropped here and set again from occupancyColumn, so the file's Z always agrees
  // with the column written, whatever sign the record had.
  const int64_t z = PascalRound(std::fabs(v.FormulaUnits));
  const std::string t = FormatText("%d %4d", v.AtomCount, occupancyColumn ? -z : z);
  const int width = occupancyColumn ? 7 : 9;
  // The padding puts the heading "x" over its column. With 8 atoms and Z -4, `t` is "8   -4", six
  // characters, so "x" is padded to 8 and ends at column 15, just where a four-character label and
  // a %10.6f number end.
  line(FormatText("%s %*s %10s %10s %7s %*s %6s", t, 14 - static_cast<int>(t.size()), "x", "y", "z", "Biso", width,
                  "occup", "charge"));
  const char* occFormat = occupancyColumn ? "%s %7.4f" : "%s %9.6f";
  for (int i = 1; i <= v.AtomCount; ++i) {
    std::string s = v.Label[i].str();
    for (size_t k = 0; k < 3; ++k) s = FormatText("%s %10.6f", s, v.Xyz[i][k]);
    s = FormatText("%s %7.3f", s, v.Biso[i]);
    s = FormatText(occFormat, s, occupancyColumn ? v.Occupancy[i] : v.SiteOcc[i]);
    s = FormatText("%s %6.2f", s, v.Charge[i]);
    // Written last on the line, as the reader takes a word only after all six numbers.
    if (IsStoredWyckoff(v.Wyckoff[i].str())) s = FormatText("%s %5s", s, v.Wyckoff[i].str());
    line(s);
  }
  line("");
  for (int i = 1; i <= v.AtomCount; ++i) {
    const Vec3& e = v.XyzEsd[i];
    // An atom without uncertainties gets no line, and on reading its fields stay as cleared.
    if (e[0] + e[1] + e[2] + v.BisoEsd[i] + v.SiteOccEsd[i] + v.OccupancyEsd[i] <= 0) continue;
    std::string s = v.Label[i].str();
    for (size_t k = 0; k < 3; ++k) s = FormatText("%s %10.6f", s, e[k]);
    s = FormatText("%s %7.3f", s, v.BisoEsd[i]);
    s = FormatText(occFormat, s, occupancyColumn ? v.OccupancyEsd[i] : v.SiteOccEsd[i]);
    line(s);
  }
  return f.Finish();
}

}  // namespace morvelan
