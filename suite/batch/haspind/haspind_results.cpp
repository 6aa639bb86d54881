// Haspind's result tables read from other files of each run: R-factors and
// phase fractions from the summary (.sum), profile parameters from the
// control file (.pcr), size and strain from the microstructure file (.mic)
// and one line describing the measured data file (.dat or .uxd).
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>

#include "suite/batch/haspind/haspind.h"
#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_files.h"
#include "suite/structure/pcr_reader.h"
#include "suite/structure/vzd_record.h"

namespace haspind {

using namespace morvelan;

namespace {

const std::string Tab = "\t";

std::string Fixed(double x, int w, int d) { return FixedText(x, w, d); }

void SayNotFound(int count) {
  if (count > 0) Say(FormatText("### Not Found: %d", count));
}

// The table name without the phase number for phase 1 ("<stem><n>.lot").
std::string PathWithoutExt(const std::string& path) { return ChangeFileExt(path, ""); }

// What one list entry gives a row table.
struct EntryRow {
  enum Kind { Row, NotFound, NoRow } kind = NotFound;
  std::string cells;  // the row after its name (Row)
};

// The common pattern of the row tables: the console title, the table file
// with its two header lines before the first row, one row per entry that
// has one, the blank-line flag once the header exists, the file name in
// SavedList and the "### Not Found: " count. `noRows` counts the NoRow
// entries.
bool BuildRowTable(const std::string& title, const std::string& fileName, const std::string& tableTitle,
                   const std::string& columns, const std::function<EntryRow(int)>& rowOf, int* noRows = nullptr) {
  HaspindStateType& h = Haspind;
  Say(title);
  TableFile t;
  if (!t.Open(fileName)) return false;
  bool header = false;
  int notFound = 0;
  const int count = static_cast<int>(h.ListEntries.size());
  for (int i = 1; i <= count; ++i) {
    const EntryRow r = rowOf(i);
    if (r.kind == EntryRow::Row) {
      if (!header) {
        t.Line(tableTitle + " " + TableDateTime());
        t.Line(columns);
        header = true;
      }
      t.Line(RowName(i) + r.cells);
    } else if (r.kind == EntryRow::NotFound) {
      ++notFound;
    } else if (noRows) {
      ++*noRows;
    }
    if (header && h.ListEntries[static_cast<size_t>(i - 1)].BlankLine == 1) t.Line("");
  }
  if (!t.Close()) return false;
  h.SavedList += t.Name() + " ";
  SayNotFound(notFound);
  return true;
}

}  // namespace

// ------------------------------------------------------------ R-factors

// The engine's reals as written, exponent included ("0.257E-01").
bool EngineReal(const std::string& word, double& v) {
  v = 0;
  if (!ControlByteIn(word).empty() || !PlainTextToReal(word, v) || !std::isfinite(v)) {
    v = 0;
    return false;
  }
  return true;
}

// The word after `key` in a line, past the ":" or "=" and blanks that
// follow it; empty when the line does not hold the key.
std::string WordAfter(const std::string& line, const std::string& key) {
  const size_t at = line.find(key);
  if (at == std::string::npos) return std::string();
  size_t b = line.find_first_not_of(" :=", at + key.size());
  if (b == std::string::npos) return std::string();
  const size_t e = line.find_first_of(" \t", b);
  return line.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// The engine's real after `key` (the word WordAfter gives), refused when
// it is no number or a number follows it: a value split in two would pass
// for its first half.
bool RealAfter(const std::string& line, const std::string& key, double& v) {
  const std::string word = WordAfter(line, key);
  if (!EngineReal(word, v)) return false;
  const size_t at = line.find(word, line.find(key) + key.size());
  std::string rest = CompactSpaces(line.substr(at + word.size())), next;
  CutHead(rest, next, ' ');
  double x = 0;
  if (!next.empty() && EngineReal(next, x)) {
    v = 0;
    return false;
  }
  return true;
}

// The phase number after a marker ("=> Phase:  2", "=> Phase No.  2"); 0
// when none stands there.
int PhaseNumberAfter(const std::string& line, const std::string& marker) {
  const size_t at = line.find(marker);
  if (at == std::string::npos) return 0;
  std::string rest = CompactSpaces(line.substr(at + marker.size())), word;
  CutHead(rest, word, ' ');
  int n = 0;
  return StrToIntOk(word, n) ? n : 0;
}

RFactorRecord ReadRFactors(const std::string& file, int requestedPhase) {
  RFactorRecord r;
  TextFile f;
  if (f.Open(file) != 0) {
    r.Problem = file + ": Error: the file cannot be read";
    return r;
  }
  f.SkipByteOrderMark();
  auto refuse = [&](const std::string& line, const std::string& why) {
    if (r.Problem.empty()) r.Problem = XyLineError(file, f.LinesRead(), CompactSpaces(line), why);
  };
  int phase = 0;
  bool all = false, bragg = false, ended = false, found = false;
  // The engine's summary (its banner) gives each block's R-factors right
  // after the line "R-factors (not corrected for background)", then the
  // conventional ones; its powder phases list Bragg R and Rf.
  bool engine = false, powder = false;
  std::vector<int> listed;  // the phases the results list ("=> Phase No.")
  int64_t listedLine = 0;   // the line listing the phase asked for
  auto readRexp = [&](double& rp, double& rwp, double& chi) {
    std::string before;
    while (!f.Eof()) {
      std::string line = f.ReadLine();
      const bool first = !engine || before.find("not corrected for background") != std::string::npos;
      before = line;
      if (line.find("Rexp") == std::string::npos) continue;
      if (!first) {
        refuse(line, "the R-factors stand without their head (not corrected for background)");
        return false;
      }
      std::string items = CompactSpaces(line);
      ReplaceAllText(items, ": ", ":");
      // Items "name:value": the name runs to the colon (" => Rp" too),
      // the value to the next blank.
      static const char* const names[] = {"Rp", "Rwp", "Rexp", "Chi2"};
      std::string name, value;
      for (int k = 1; k <= 4; ++k) {
        CutHead(items, name, ':');
        CutHead(items, value, ' ');
        name = CompactSpaces(name);
        if (name.size() >= 2 && name.compare(0, 2, "=>") == 0) name = CompactSpaces(name.substr(2));
        double v = 0;
        if (name != names[k - 1]) {
          refuse(line, FormatText("\"%s\" where %s stands", name, std::string(names[k - 1])));
          return false;
        }
        std::string rest = items, next;
        CutHead(rest, next, ' ');
        double after = 0;
        // a number right after the value is the value split in two
        if (!EngineReal(value, v) || (!next.empty() && next.find(':') == std::string::npos && EngineReal(next, after))) {
          refuse(line, "the value of " + name + " (\"" + value + "\") is no number");
          return false;
        }
        if (k == 1) rp = v;
        if (k == 2) rwp = v;
        if (k == 4) chi = v;
      }
      return true;
    }
    refuse(std::string(), "the file ends before the R-factors of the block");
    return false;
  };
  while (!f.Eof() && r.Problem.empty()) {
    std::string line = f.ReadLine();
    if (line.find("** PROGRAM") != std::string::npos) engine = true;
    if (line.find("BRAGG R-Factors") != std::string::npos) powder = true;
    if (const int n = PhaseNumberAfter(line, "=> Phase No."); n > 0 && std::find(listed.begin(), listed.end(), n) == listed.end()) {
      listed.push_back(n);
      if (n == requestedPhase) listedLine = f.LinesRead();
    }
    if (line.find("==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS") != std::string::npos)
      all = readRexp(r.RpAll, r.RwpAll, r.ChiAll) || all;
    else if (line.find("==> RELIABILITY FACTORS FOR POINTS WITH BRAGG") != std::string::npos)
      bragg = readRexp(r.RpBrag, r.RwpBrag, r.ChiBrag) || bragg;
    if (line.find("CPU Time") != std::string::npos) ended = true;
    // A phase is the number its line names: a phase line written twice
    // (once a pattern) is one phase.
    if (line.find("=> Phase:") == std::string::npos) continue;
    phase = PhaseNumberAfter(line, "=> Phase:");
    // a phase line whose number is damaged would hide its phase's R-factors
    if (phase <= 0) {
      refuse(line, "the phase's number is no number");
      break;
    }
    if (phase != requestedPhase) continue;
    found = true;
    // The two lines right after the phase's own line.
    std::string first = f.Eof() ? std::string() : f.ReadLine();
    const std::string word = WordAfter(first, "Bragg R-factor");
    // a magnetic phase has its magnetic R-factor in place of the two
    const bool braggLine = first.find("Bragg R-factor") != std::string::npos;
    const bool magnetic = first.find("Magnetic R-factor") != std::string::npos;
    if (braggLine ? !RealAfter(first, "Bragg R-factor", r.RBrag) : engine && powder && !magnetic)
      refuse(first, "the Bragg R-factor (\"" + word + "\") of phase " + std::to_string(phase) + " is no number");
    std::string second = f.Eof() || magnetic ? std::string() : f.ReadLine();
    const std::string rf = WordAfter(second, "Rf-factor");
    if (second.find("Rf-factor") != std::string::npos ? !RealAfter(second, "Rf-factor", r.Rf) : engine && powder && braggLine)
      refuse(second, "the Rf-factor (\"" + rf + "\") of phase " + std::to_string(phase) + " is no number");
    if (first.find("CPU Time") != std::string::npos || second.find("CPU Time") != std::string::npos) ended = true;
  }
  if (!r.Problem.empty()) return r;
  // A summary cut short gives no R-factors rather than zeros.
  if (!all || !bragg || !ended)
    r.Problem = FormatText("%s: Error: line %d: the summary ends before its %s", file, f.LinesRead(),
                           !all    ? std::string("R-factors of all non-excluded points")
                           : !bragg ? std::string("R-factors of the points with Bragg contributions")
                                    : std::string("end (its CPU time)"));
  // a phase the results list has its R-factors: without them a line is lost
  else if (!found && powder && std::find(listed.begin(), listed.end(), requestedPhase) != listed.end())
    r.Problem = FormatText("%s: Error: line %d: the summary lists phase %d without its R-factors", file, listedLine,
                           requestedPhase);
  return r;
}

bool BuildRFactorTable() {
  const int phase = Haspind.RequestedPhase;
  const bool ok = BuildRowTable(
      "=====> RFLOT - R-factors", PhaseTableName("rflot"), "RfLot",
      FormatText("file\tRpAll\tRwpAll\tChiAll\tRpBrag\tRwpBrag\tChiBrag\tP%d_RBrag\tP%d_Rf", phase, phase),
      [phase](int i) {
        EntryRow row;
        const std::string sum = ChangeFileExt(Haspind.ListEntries[static_cast<size_t>(i - 1)].Path, ".sum");
        if (!FileExists(sum)) return row;
        const RFactorRecord r = ReadRFactors(sum, phase);
        Say(FormatText("%2d %s", i, sum));
        if (!r.Problem.empty()) {
          Say(r.Problem);
          row.kind = EntryRow::NoRow;
          return row;
        }
        row.kind = EntryRow::Row;
        for (double v : {r.RpAll, r.RwpAll, r.ChiAll, r.RpBrag, r.RwpBrag, r.ChiBrag, r.RBrag, r.Rf})
          row.cells += Tab + Fixed(v, 3, 2);
        return row;
      });
  if (ok) Say("");
  return ok;
}

// ------------------------------------------------------- phase fractions

bool ReadPhaseFractions(const std::string& file, PhaseFractionRecord& r) {
  r = PhaseFractionRecord();
  TextFile f;
  if (!FileExists(file) || f.Open(file) != 0) {
    Say("File " + file + " not found");
    return false;
  }
  f.SkipByteOrderMark();
  auto keep = [](int& counter) { return ++counter <= MaxSummaryPhases; };
  std::vector<int> phases;  // the numbers of the phase lines read
  bool engine = false, ended = false;  // the engine's banner; the run's CPU time, which ends its summary
  int lastPhase = 0;                   // the number of the last "=> Phase:" line
  bool afterPhase = false;             // the line before was a phase's line
  int64_t unnamedLine = 0;             // the first R-factor or fraction beyond the phases named
  std::map<int, int64_t> blockPhases;  // the phases of the pattern's block read, and their lines
  while (!f.Eof()) {
    const std::string line = f.ReadLine();
    engine = engine || line.find("** PROGRAM") != std::string::npos;
    ended = ended || line.find("CPU Time") != std::string::npos;
    auto refuse = [&](const std::string& why) {
      Say(XyLineError(file, f.LinesRead(), CompactSpaces(line), why));
      return false;
    };
    // A phase is the number its line names: its line written twice is one phase.
    const int number = PhaseNumberAfter(line, "=> Phase No.");
    // (a number damaged would move the name, which stands in columns after it)
    if (line.find("=> Phase No.") != std::string::npos && number <= 0) return refuse("the phase's number is no number");
    const bool again = number > 0 && std::find(phases.begin(), phases.end(), number) != phases.end();
    if (line.find("=> Phase No.") != std::string::npos && !again && keep(r.NameCount)) {
      if (number > 0) phases.push_back(number);
      // The name field, without its padding; a name with blanks ("Fe2 O3")
      // stays whole, so two phases sharing a first word keep their columns.
      std::string name = Copy(line, 18, 32);
      name = name.substr(0, name.find(';'));
      size_t first = name.find_first_not_of(' ');
      name = first == std::string::npos ? std::string() : TrimRightSpaces(name.substr(first));
      r.Name[static_cast<size_t>(r.NameCount - 1)] = name;
    }
    // the line after a phase's line is its R-factor (Bragg, magnetic or of
    // integrated intensities): another line there is one lost
    if (afterPhase && line.find("Bragg R-factor") == std::string::npos &&
        line.find("Magnetic R-factor") == std::string::npos && line.find("RF2 -factor") == std::string::npos)
      return refuse(FormatText("the line after that of phase %d holds none of its R-factors", lastPhase));
    // a pattern's block lists each phase once, the engine's each R-factor
    // after its phase's line: a line or block given again would count a
    // phase twice
    if (line.find("BRAGG R-Factors") != std::string::npos) blockPhases.clear();
    const bool braggLine = line.find("=> Bragg R-factor:") != std::string::npos;
    if (engine && braggLine && !afterPhase) return refuse("a Bragg R-factor after no phase's line");
    afterPhase = line.find("=> Phase:") != std::string::npos;
    if (afterPhase) {
      lastPhase = PhaseNumberAfter(line, "=> Phase:");
      const auto [at, added] = blockPhases.emplace(lastPhase, f.LinesRead());
      if (!added)
        return refuse(FormatText("phase %d is given twice in its pattern's block (lines %d and %d)", lastPhase,
                                 at->second, f.LinesRead()));
    }
    if (const size_t at = line.find("=> Bragg R-factor:"); at != std::string::npos && keep(r.RCount)) {
      // the engine's real with its exponent, up to the next blank
      double v = 0;
      const std::string word = WordAfter(line.substr(at), "Bragg R-factor");
      if (!RealAfter(line.substr(at), "Bragg R-factor", v))
        return refuse("the Bragg R-factor (\"" + word + "\") is no number");
      r.RBragg[static_cast<size_t>(r.RCount - 1)] = static_cast<float>(v);
      if (r.RCount > r.NameCount && unnamedLine == 0) unnamedLine = f.LinesRead();
    }
    if (int p = Pos("Fract(%):", line); p > 0 && keep(r.FractionCount)) {
      std::string value = Copy(line, p + 9, static_cast<int>(line.size()));
      value = DelBlanks(value.substr(0, value.find('(')));
      double v = 0;
      if (!EngineReal(value, v)) return refuse("the fraction (\"" + value + "\") is no number");
      r.Fraction[static_cast<size_t>(r.FractionCount - 1)] = static_cast<float>(v);
      if (r.FractionCount > r.NameCount && unnamedLine == 0) unnamedLine = f.LinesRead();
    }
  }
  r.TooMany = r.NameCount > MaxSummaryPhases || r.RCount > MaxSummaryPhases || r.FractionCount > MaxSummaryPhases;
  const bool consistent = r.NameCount >= r.RCount && r.NameCount >= r.FractionCount;
  if (engine && !ended) {
    Say(FormatText("%s: Error: line %d: the summary ends before its end (its CPU time)", file, f.LinesRead()));
    return false;
  }
  if (!consistent)
    Say(FormatText("%s: Error: line %d: the summary names %d phases for %d R-factors and %d fractions", file,
                   unnamedLine, r.NameCount, r.RCount, r.FractionCount));
  else if (r.NameCount == 0)
    Say(file + ": Error: no phase in the summary");
  r.NameCount = std::min(r.NameCount, MaxSummaryPhases);
  r.RCount = std::min(r.RCount, MaxSummaryPhases);
  r.FractionCount = std::min(r.FractionCount, MaxSummaryPhases);
  return consistent && r.NameCount > 0;
}

void PhaseTableOverflow(const std::vector<std::string>& columns) {
  Say(FormatText("Too many phases, maximum is %d", MaxPhaseColumns));
  std::string line;
  for (size_t c = 0; c < columns.size(); ++c) line += FormatText("(%d)%s; ", static_cast<int>(c + 1), columns[c]);
  Say(line);
  // The run ends here; a non-zero code tells callers it did not succeed.
  Haspind.ErrorCode = 1;
}

bool BuildPhaseFractionTable() {
  HaspindStateType& h = Haspind;
  Say("=====> FAQLOT - phase composition");
  const std::string fileName = "faqlot.lot";
  std::vector<std::string> columns;
  const int count = static_cast<int>(h.ListEntries.size());
  std::vector<std::vector<float>> cells(static_cast<size_t>(count));
  std::vector<int> fractions(static_cast<size_t>(count), 0);
  int notFound = 0;
  for (int i = 1; i <= count; ++i) {
    const ListEntry& e = h.ListEntries[static_cast<size_t>(i - 1)];
    const std::string sum = ChangeFileExt(e.Path, ".sum");
    std::vector<float>& row = cells[static_cast<size_t>(i - 1)];
    row.assign(MaxPhaseColumns, 0.0f);
    if (!FileExists(sum)) {
      ++notFound;
    } else {
      PhaseFractionRecord r;
      if (ReadPhaseFractions(sum, r)) {
        if (r.TooMany)
          Say(FormatText("%s: more than %d phases, the first %d are used", sum, MaxSummaryPhases, MaxSummaryPhases));
        fractions[static_cast<size_t>(i - 1)] = r.FractionCount;
        for (int j = 0; j < r.FractionCount; ++j) {
          const float q = r.Fraction[static_cast<size_t>(j)];
          if (!(q > 0)) continue;
          const std::string key = Copy(DelBlanks(r.Name[static_cast<size_t>(j)]), 1, MaxPhaseKey);
          size_t c = 0;
          while (c < columns.size() && columns[c] != key) ++c;
          if (c == columns.size()) {
            if (static_cast<int>(columns.size()) >= MaxPhaseColumns) {
              columns.push_back(key);
              PhaseTableOverflow(columns);
              return false;
            }
            columns.push_back(key);
          }
          row[c] = q;
        }
      }
    }
    Say(FormatText("%2d %s%5d", i, e.Path, fractions[static_cast<size_t>(i - 1)]));
  }
  TableFile t;
  if (!t.Open(fileName)) return false;
  t.Line("FaqLot " + TableDateTime());
  std::string head = "file";
  for (const std::string& key : columns) head += Tab + "Q," + key;
  t.Line(head);
  for (int i = 1; i <= count; ++i) {
    if (fractions[static_cast<size_t>(i - 1)] <= 0) continue;
    const ListEntry& e = h.ListEntries[static_cast<size_t>(i - 1)];
    std::string line = e.Name;
    for (size_t c = 0; c < columns.size(); ++c) line += Tab + Fixed(cells[static_cast<size_t>(i - 1)][c], 2, 1);
    t.Line(line);
    if (e.BlankLine == 1) t.Line("");
  }
  if (!t.Close()) return false;
  h.SavedList += fileName + " ";
  SayNotFound(notFound);
  Say("");
  return true;
}

// ---------------------------------------------------- profile parameters

bool BuildProfileTable() {
  HaspindStateType& h = Haspind;
  int missingPhase = 0;
  const bool ok = BuildRowTable(
      "=====> PCRLOT - profile parameters", PhaseTableName("pcrlot"), "PcrLot",
      "file\tnprof\tasym1\tasym2\teta\tU\tV\tW\tX\tY\tStr1\tIStr\tPref1\tPref2\tDISP\tZERO",
      [&h](int i) {
        EntryRow row;
        std::string path = h.ListEntries[static_cast<size_t>(i - 1)].Path;
        if (ExtractFileExt(path).empty()) path += ".pcr";
        if (ExtractFileExt(path) != ".pcr" || !FileExists(path)) return row;
        tvzd& v = vzdp[0];
        ClearVzd(v);
        InitPcrJob(h.PcrJob);
        h.PcrHeader = tpcrhead();
        int phase = h.RequestedPhase;
        const int result = ReadPcrPhase(1, path, phase, v, h.PcrJob, h.PcrHeader);
        Say(FormatText("%2d %s", i, path));
        row.kind = EntryRow::NoRow;
        // a refused control file says why (its line), as a damaged .mic does
        if (result >= 2) {
          for (const std::string& m : PendingMessages()) Say(m);
          ClearMessages();
          return row;
        }
        if (phase != h.RequestedPhase) return row;
        row.kind = EntryRow::Row;
        const TPcrJob& j = h.PcrJob;
        row.cells = Tab + FormatText("%5d", h.PcrHeader.Npr);
        for (double x : {j.Asy1, j.Asy2, j.Shape1, j.U, j.V, j.W, j.X, j.Y, j.Str1}) row.cells += Tab + Fixed(x, 5, 4);
        row.cells += Tab + std::to_string(j.StrainModel);
        for (double x : {j.Pref1, j.Pref2, h.PcrHeader.Sycos, h.PcrHeader.Zero}) row.cells += Tab + Fixed(x, 5, 4);
        return row;
      },
      &missingPhase);
  if (!ok) return false;
  if (missingPhase > 0) Say(FormatText("%s%d: %d", "### Not Found Phase", h.RequestedPhase, missingPhase));
  Say("");
  return true;
}

// ------------------------------------------------------- size and strain

bool BuildSizeStrainTable() {
  const int phase = Haspind.RequestedPhase;
  const std::string suffix = (phase != 1 ? std::to_string(phase) : std::string()) + ".mic";
  const bool ok = BuildRowTable("=====> MICLOT - grain size", PhaseTableName("miclot"), "MicLot",
                                "file\tSize(nm)\tStrain", [&suffix](int i) {
                                  EntryRow row;
                                  const std::string mic =
                                      PathWithoutExt(Haspind.ListEntries[static_cast<size_t>(i - 1)].Path) + suffix;
                                  if (!FileExists(mic)) return row;
                                  double size = 0, strain = 0;
                                  const bool read = ReadMicSizeStrain(mic, size, strain);
                                  Say(FormatText("%2d %s", i, mic));
                                  if (!read) {
                                    // a damaged value is not a missing one: no row of zeros
                                    for (const std::string& m : PendingMessages()) Say(m);
                                    ClearMessages();
                                    row.kind = EntryRow::NoRow;
                                    return row;
                                  }
                                  row.kind = EntryRow::Row;
                                  row.cells = Tab + Fixed(size, 3, 1) + Tab + Fixed(strain, 3, 1);
                                  return row;
                                });
  if (ok) Say("");
  return ok;
}

// ---------------------------------------------------------- data headers

bool DataHeaderText(const std::string& file, std::string& text) {
  const std::string ext = LowerCase(ExtractFileExt(file));
  int result = 2;
  if (ext == ".dat") {
    int kind = 0;
    result = OpenDatByKind(file, kind);
  } else if (ext == ".uxd") {
    result = ReadUxd(file);
  } else {
    AddMessage(FormatText("Cannot use file type: %s", ExtractFileExt(file)));
  }
  if (result >= 2) {
    // This program's console version of ShowMessages.
    for (const std::string& line : PendingMessages()) Say(line);
    ClearMessages();
    return false;
  }
  const txdat& x = WorkXrd.H;
  std::string sample = x.Sample;
  for (char& c : sample)
    if (c == ';') c = ',';
  // The whole seconds as a real number: a step time of 3E9 (a damaged
  // header) does not wrap round into a negative int.
  const double seconds = std::isfinite(x.StepTime) ? std::nearbyint(x.StepTime) : 0.0;
  text = CompactSpaces(
      FormatText("%3.1f %3.1f %4.2f %.0fs %s", x.First2Theta, x.Last2Theta, x.Step, seconds + 0.0, sample));
  return true;
}

bool BuildDataHeaderTable() {
  const bool ok = BuildRowTable("=====> DATLOT - data headers", "datlot.lot", "DatLot", "file\tExp", [](int i) {
    EntryRow row;
    const std::string& path = Haspind.ListEntries[static_cast<size_t>(i - 1)].Path;
    std::string file = ChangeFileExt(path, ".dat");
    if (!FileExists(file)) file = ChangeFileExt(path, ".uxd");
    if (!FileExists(file)) return row;
    // A file that cannot be read gets an empty cell: another run's text
    // must not stand under this run's name.
    std::string text;
    DataHeaderText(file, text);
    Say(Copy(FormatText("%2d %s %s", i, file, text), 1, 79));
    row.kind = EntryRow::Row;
    row.cells = Tab + text;
    return row;
  });
  if (ok) Say("");
  return ok;
}

}  // namespace haspind
