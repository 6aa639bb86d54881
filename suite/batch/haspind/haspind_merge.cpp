// Haspind's table merge: the tables written in one run joined side by side,
// rows matched by their first cell against the first kept table, written as
// "MerLot<n>.asc" (TAB) and "MerLot<n>.csv" (";").
#include <algorithm>
#include <sstream>

#include "suite/batch/haspind/haspind.h"
#include "suite/common/file_io.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"

namespace haspind {

using namespace morvelan;

namespace {

// A line without a TAB is its own key, since find gives npos and substr then takes the whole line.
std::string KeyOf(const std::string& line) { return line.substr(0, line.find('\t')); }

int CountTabs(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\t')); }

// The table files this run has written (SavedList's names).
bool WrittenThisRun(const std::string& name) {
  // Names are compared as whole blank-separated words, so a longer name that merely contains this
  // one does not count.
  std::istringstream in(Haspind.SavedList);
  for (std::string w; in >> w;)
    if (w == name) return true;
  return false;
}

}  // namespace

// The first table kept becomes the master: its lines fix the row order and the row count. Later
// tables are fitted to it, and their rows whose key the master lacks are dropped. False means that
// the table was not added.
bool AddTableToMerge(MergeState& m, const std::string& file) {
  if (file.empty() || !FileExists(file)) return false;
  TextFile f;
  if (f.Open(file) != 0) return false;
  std::vector<std::string> lines;
  int nonEmpty = 0;
  while (!f.Eof()) {
    std::string line = f.ReadLine();
    if (!line.empty()) {
      // The closing TAB ends the last cell, so lines can be joined by plain concatenation and the
      // TABs counted as columns: "file\tSize(nm)\tStrain" gives 3.
      line += "\t";
      ++nonEmpty;
    }
    // A table longer than the buffer keeps overwriting its last line.
    if (static_cast<int>(lines.size()) < MaxMergeLines)
      lines.push_back(line);
    else
      lines.back() = line;
  }
  // The eleventh slot is reused when all are taken, and lost also when the
  // new table has no data rows.
  if (static_cast<int>(m.Slots.size()) >= MaxMergeSlots) m.Slots.pop_back();
  // The title and the column heads are not data, and blank separator lines were not counted: 5
  // non-empty lines give 3 rows.
  const int rows = nonEmpty - 2;
  if (rows <= 0) return false;
  MergeSlot slot;
  slot.FileName = file;
  slot.LineCount = static_cast<int>(lines.size());
  slot.RowCount = rows;
  slot.ColumnCount = lines.size() >= 2 ? CountTabs(lines[1]) : 0;
  if (m.Slots.empty()) {
    slot.Lines = lines;
    // Keys share their index with the master's lines. The two header lines and blank lines keep an
    // empty key, which the matching below skips.
    m.MasterKeys.assign(lines.size(), std::string());
    for (size_t l = 2; l < lines.size(); ++l) m.MasterKeys[l] = KeyOf(lines[l]);
  } else {
    slot.Lines.assign(m.MasterKeys.size(), std::string());
    for (size_t l = 0; l < 2 && l < lines.size() && l < slot.Lines.size(); ++l) slot.Lines[l] = lines[l];
    for (size_t l = 2; l < m.MasterKeys.size(); ++l) {
      if (m.MasterKeys[l].empty()) continue;
      std::string found;
      bool any = false;
      for (size_t k = 2; k < lines.size(); ++k)
        if (!lines[k].empty() && KeyOf(lines[k]) == m.MasterKeys[l]) {
          // The search runs on after a match, so the last of several rows with the same key is
          // used.
          found = lines[k];
          any = true;
        }
      // The filler has as many cells as the table's head, key column included, so the tables to
      // its right stay in their columns.
      if (!any)
        for (int c = 0; c < slot.ColumnCount; ++c) found += "---\t";
      slot.Lines[l] = found;
    }
  }
  m.Slots.push_back(std::move(slot));
  return true;
}

std::vector<std::string> MergedLines(const MergeState& m, bool csv) {
  std::vector<std::string> out;
  if (m.Slots.empty()) return out;
  const std::vector<std::string>& master = m.Slots.front().Lines;
  for (size_t l = 0; l < master.size(); ++l) {
    std::string line;
    for (const MergeSlot& s : m.Slots) {
      std::string piece = l < s.Lines.size() ? s.Lines[l] : std::string();
      if (csv) std::replace(piece.begin(), piece.end(), '\t', ';');
      line += piece;
    }
    // The mark follows the last TAB of a filled row; rows blank in the master stay blank.
    if (!master[l].empty()) line += "XXX";
    out.push_back(line);
  }
  return out;
}

bool MergeTables() {
  const HaspindStateType& h = Haspind;
  const OptionFlagsType& o = h.OptionFlags;
  Say("=====> MERLOT - merge outputs");
  MergeState m;
  // Files left by an earlier run are kept out, as their names are not in SavedList. A table that
  // cannot be added is just left out.
  auto add = [&m](const std::string& name, bool condition) {
    if (condition && WrittenThisRun(name)) AddTableToMerge(m, name);
  };
  // The order of these calls is the order of the columns, and the first table kept supplies the
  // row keys.
  add(PhaseTableName("Haspinda"), true);
  add("datlot.lot", o.MergeDataHeader);
  for (const char* stem : {"Haspindx", "Haspindo", "Haspindb", "Haspindbvs"}) add(PhaseTableName(stem), true);
  add(PhaseTableName("dstlot"), o.MergeDistance);
  add(PhaseTableName("pcrlot"), o.MergeProfile);
  add("faqlot.lot", o.MergePhaseFraction);
  add(PhaseTableName("miclot"), o.MergeSizeStrain);
  add(PhaseTableName("maglot"), true);
  add(PhaseTableName("rflot"), o.MergeRFactor);
  if (m.Slots.empty()) return true;
  for (const MergeSlot& s : m.Slots)
    Say(FormatText("%s: %3d %3d %2d", PadRight(Copy(s.FileName, 1, 12), 12), s.LineCount, s.RowCount, s.ColumnCount));
  // Phase 1 gives "MerLot.asc", phase 2 "MerLot2.asc".
  const std::string stem = "MerLot" + (h.RequestedPhase != 1 ? std::to_string(h.RequestedPhase) : std::string());
  TableFile asc;
  if (!asc.Open(stem + ".asc")) return false;
  for (const std::string& line : MergedLines(m, false)) asc.Line(line);
  if (!asc.Close()) return false;
  Say("Merge files saved in " + asc.Name());
  OutFile csv;
  const std::string csvName = stem + ".csv";
  // From here a failure is only reported: the .asc file is already complete, so the result stays
  // true.
  if (csv.Open(csvName, true, 'w') != 0) {
    Say(FormatText("ERROR access file %s", csvName));
    return true;
  }
  for (const std::string& line : MergedLines(m, true)) csv.WriteLine(line);
  if (!csv.Commit()) {
    Say(FormatText("ERROR access file %s", csvName));
    return true;
  }
  Say("Merge files saved in " + csvName);
  return true;
}

}  // namespace haspind
