// Opening a data file: Crandel's measurement files (".ssedat", ".merstab")
// and PPMS Hall and Nernst ".dat" files, each mapped onto the fixed columns
// of the measurement table sg0.
#include <cmath>
#include <cstdio>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/pelmora/pelmora_model.h"

namespace pelmora {
using namespace morvelan;

namespace {
// DataKind is the position in this table plus one, so reordering entries renumbers the kinds.
// Kinds 1 to 4 later take Theat and Tup as the temperature pair, 5 to 7 take Tup and Tdn. A header
// must match a whole entry.
const char* const kKnownHeaders[] = {
    "Tset Treg Tabs Tup Tdn nanoV deltV H(T) Heat_mA Date Time",
    "Tset Treg Tabs Theat Tup Tdn nanoV deltV H(T) Heat_mA Date",
    "Tset Treg Tabs Theat Tup Tdn nanoV deltV H(T) Heat_mA Date Time",
    "Tset Treg Tabs Theat Tup Tdn nanoV deltV H(T) Heat_mA Heat_mW Date",
    "Tset Treg Tabs Tup Tdn TupA TupB nanoV deltV H(T) Heat_mA Heat_mW Date",
    "Tset Treg Tabs Tup Tdn TupA TupB nanoV deltV H(T) Heat_mA Heat_mW 2pRes Date",
    "Tset Treg Tabs Tup Tdn TdnA TdnB nanoV deltV H(T) Heat_mA Heat_mW 2pRes Date",
};
// The head line of the ".merstab" files Crandel writes.
const char* const kMerstabHeader =
    "Tset Treg Tabs Theat Tup Tdn nanoV deltV deltT uV/K H(T) Heat_mA Heat_mW Date";
// Only the start of the real header line: PpmsHeaderMatches ignores whatever follows, and the
// columns further right are looked up by name.
const char* const kHallHeader =
    "Comment,Time Stamp (s),Temperature (K),Field (Oe),Sample Position (deg),Chamber Pressure (Torr),"
    "Resistance Ch1 (Ohms)";
const char* const kNernstHeader =
    "Comment,Time Stamp (sec),Status (code),Error (code),Magnetic Field (Oe),Sample Temp. (K),"
    "Conductivity (W/K-m),Cond. Error,Seebeck Coef. (\xC2\xB5V/K),Seebeck Error,Resistivity (Ohm-m)";

// Names of the measurement-file columns, in ColumnIndex order, and the
// table column each copies into (-1: handled apart).
struct CrandelName { const char* name; int column; };
// Header names without an entry here, such as deltV or TupA, are never looked up, so their values
// are skipped.
const CrandelName kCrandelNames[] = {
    {"Tset", colTset},   {"Treg", colTreg},       {"Tabs", colTabs},       {"Theat", colTheat}, {"Tup", colTup},
    {"Tdn", colTdn},     {"nanoV", colSignal},    {"H(T)", -1},            {"Heat_mA", colHeatMA},
    {"Heat_mW", colHeatMW}, {"Date", -1},         {"Time", -1},            {"2pRes", col2pRes}};
// Must not exceed the 16 slots of ColumnIndex, which is filled by this count.
constexpr int kNameCount = sizeof(kCrandelNames) / sizeof(kCrandelNames[0]);
// Positions in kCrandelNames, kept in step by hand: a name inserted before "Time" shifts these
// numbers.
enum { nTheat = 3, nHT = 7, nHeatMA = 8, nHeatMW = 9, nDate = 10, nTime = 11 };

const char* const kDateFormat = "dd.mm.yyyy hh:nn:ss";

// Exact comparison, so "Tup" does not find "TupA". The result is 0-based; ReadCrandelFile adds 1
// before storing it, while the PPMS readers use it as it is.
int Find(const std::vector<std::string>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

// Text that does not parse counts as 0. A caller that must tell a missing value from a real zero
// has to test for the empty text itself, as ReadPpmsHall does for the resistance.
double Num(const std::string& s) {
  double v = 0;
  if (!StrToRealOk(s, v)) v = 0;
  return v;
}

// Reads up to "[Data]" after a "[Header]" first line; false when either is missing.
bool SkipPpmsHeader(TextFile& f, std::vector<std::string>* info, int& dataLine) {
  std::string first = f.ReadLine();
  DelBlanksInPlace(first);
  if (first != "[Header]") return false;
  // Gives up after 40 lines. On success the file stands just behind "[Data]", so the caller's next
  // ReadLine returns the column header line.
  for (int i = 0; i < 40 && !f.Eof(); ++i) {
    std::string line = f.ReadLine();
    if (info && (StartsWith(line, "INFO,") || StartsWith(line, "TITLE,"))) info->push_back(line);
    DelBlanksInPlace(line);
    if (line == "[Data]") {
      // The 1-based line number of "[Data]": i starts at 0 on the second line, so a "[Data]"
      // directly after "[Header]" gives 2.
      dataLine = i + 2;
      return true;
    }
  }
  return false;
}

// The column header line of a PPMS file against the expected one.
bool PpmsHeaderMatches(const std::string& line, const std::string& expected) {
  const std::string want = CompactSpaces(expected);
  std::string got = MicroSignToUtf8(CompactSpaces(line));
  // Cut only after the micro sign is converted, because the conversion can add a byte. A line
  // shorter than the expected header still fails the comparison.
  if (got.size() > want.size()) got.resize(want.size());
  return got == want;
}

std::string FromSeconds(double seconds) { return FormatDateTime(kDateFormat, seconds / 86400.0); }
}  // namespace

std::string MicroSignToUtf8(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // A B5 already preceded by C2 is left alone, so text that is UTF-8 here passes unchanged and
    // converting twice does no harm.
    if (c == 0xB5 && (i == 0 || static_cast<unsigned char>(s[i - 1]) != 0xC2)) r += "\xC2";
    r += s[i];
  }
  return r;
}

// An empty or unreadable text goes through Num and comes out as the text of 0, not as an empty
// cell.
std::string RoundedText(const std::string& text, int d) { return GeneralText(RoundDec(Num(text), d)); }

bool DateTimeFromText(const std::string& s, double& days) {
  days = 0;
  int d = 0, mo = 0, y = 0, h = 0, mi = 0, se = 0;
  // Fewer than three numbers means there is no full date. Missing time parts keep their 0, so a
  // bare date means midnight.
  const int got = std::sscanf(s.c_str(), "%d.%d.%d %d:%d:%d", &d, &mo, &y, &h, &mi, &se);
  if (got < 3 || mo < 1 || mo > 12 || d < 1 || d > 31 || y < 1 || y > 9999) return false;
  // Days from the civil date (proleptic Gregorian), then from 30.12.1899.
  const int yy = y - (mo <= 2);
  // The year is counted from March, which puts the leap day at its end; January and February
  // belong to the year before. An era is 400 years or 146097 days.
  const int era = yy / 400;
  const int yoe = yy - era * 400;
  // Days since 1 March: March counts as month 0, so 1 April gives (153 * 1 + 2) / 5 + 1 - 1 = 31.
  const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long civil = static_cast<long>(era) * 146097 + doe - 719468;  // days since 1.1.1970
  // 25569 days lie between 30.12.1899 and 1.1.1970. For 30.12.1899 18:00 civil is -25569, so the
  // result is 0.75.
  days = static_cast<double>(civil + 25569) + (h * 3600.0 + mi * 60.0 + se) / 86400.0;
  return true;
}

// Settles which data file is meant, lets the reader for its extension fill sg0, then builds the
// groups, reads the evaluation file and evaluates. Filter 3 selects Nernst and 4 Hall for ".dat"
// files; another index keeps the previous choice.
void PelmoraModel::OpenDataFile(const std::string& pathIn, int filterIndex) {
  std::string path = pathIn;
  if (filterIndex == 3) PpmsKind = 1;
  if (filterIndex == 4) PpmsKind = 2;
  std::string ext = ExtractFileExt(path);
  // Only the first 8 characters are compared, so numbered extensions such as ".pelmora2" also
  // count as evaluation files. For these, path and ext are replaced by those of the data file they
  // belong to.
  if (ext.compare(0, 8, ".pelmora") != 0) {
    EvalExt = ".pelmora";
    DataExt = ext;
  } else {
    EvalExt = ext;
    path = ReadEvaluationHeader(path);
    ext = DataExt;
  }
  StatusPanels[3] = EvalExt;
  if (ext != ".ssedat" && ext != ".merstab" && ext != ".dat") return;
  StatusPanels[5] = FormatText("OPENING: %s", path);
  ProcessMessages();
  InitialDir = ParentFolder(ExpandFileName(path));
  bool ok;
  if (ext == ".dat") ok = PpmsKind == 1 ? ReadPpmsNernst(path) : ReadPpmsHall(path);
  else ok = ReadCrandelFile(path);
  // Data path, macro line and caption change only after a successful read.
  if (!ok) return;
  DataPath = path;
  DataName = FileNameOnly(path);
  MemoMac.push_back(FormatText("open %s", ExpandFileName(path)));
  MacroMark = static_cast<int>(MemoMac.size());
  Caption = FormatText("%s - %s", ProgramTitle, path);
  // Havex is the largest absolute field the reader met; it becomes both the limit and the starting
  // value of the control.
  Controls.seHavexMax = Havex;
  Controls.seHavex = Havex;
  BuildGroupList();
  ProcessMessages();
  // Needs DataPath and EvalExt already set, since the evaluation file is sought beside the data
  // file.
  OpenEvaluationFile();
  ProcessMessages();
  EvaluateAll();
}

// Looks through at most 10 lines for the data extension and the Hall channel; a later match
// replaces an earlier one. Without an extension entry ".ssedat" is assumed. If the file does not
// open, DataExt keeps its former value.
std::string PelmoraModel::ReadEvaluationHeader(const std::string& path) {
  TextFile f;
  if (f.Open(path) == 0) {
    DataExt.clear();
    for (int i = 0; i < 10 && !f.Eof(); ++i) {
      const std::string line = CompactSpaces(f.ReadLine());
      const int eq = Pos("=", line);
      // Pos counts from 1, so eq is also the 0-based index just behind the "=": in
      // "a_fileext=.dat" it is 10, and the rest is ".dat".
      if (Contains(line, "_fileext=")) DataExt = line.substr(static_cast<size_t>(eq));
      if (Contains(line, "_hallchan=")) {
        int ch = 0;
        StrToIntOk(CompactSpaces(line.substr(static_cast<size_t>(eq))), ch);
        // Unreadable text leaves ch at 0, which becomes channel 1; a 3 becomes 2. With a channel
        // set, ReadPpmsHall does not ask for one.
        HallChannel = ClampIntBetween(1, 2, ch);
      }
    }
    if (DataExt.empty()) DataExt = ".ssedat";
  }
  return ChangeFileExt(path, DataExt);
}

// Expects a title line, a column line and then one table row per line. sg0 is cleared only once
// the column line is recognised, so an unknown header leaves the old table standing.
bool PelmoraModel::ReadCrandelFile(const std::string& path) {
  TextFile f;
  if (OpenTextFile(f, path) != 0) return false;
  MemoInfo.clear();
  MemoInfo.push_back(path);
  FirstLine = f.ReadLine();
  const std::string header = CompactSpaces(f.ReadLine());
  // "Show Data Info" shows what the file says of itself: its title line and
  // its column line (a PPMS file's INFO and TITLE lines stand there).
  MemoInfo.push_back(FirstLine);
  MemoInfo.push_back(header);
  const int at = Pos("[lxly=", FirstLine);
  if (at > 0) {
    // The mark has 6 characters and Pos counts from 1, hence + 5 to reach the number. Without a
    // closing bracket the whole rest is parsed; a value that is unreadable or not positive leaves
    // LxLy as it was.
    std::string rest = FirstLine.substr(static_cast<size_t>(at) + 5);
    const size_t close = rest.find(']');
    if (close != std::string::npos) rest.resize(close);
    double v = 0;
    if (StrToRealOk(rest, v) && v > 0) LxLy = v;
    lbLxLy.Caption = FormatText(" LxLy=%5.3f%s ", LxLy, UnitSuffix);
  }
  DataKind = -1;
  for (int k = 0; k < 7; ++k)
    if (header == kKnownHeaders[k]) DataKind = k + 1;
  if (header == kMerstabHeader) DataKind = kKindMerstab;
  if (DataKind < 0) {
    AddMessage(FormatText("Unknown data header:%s%s", LineBreak, header));
    return false;
  }
  StatusPanels[5] = FormatText("[%d] %s", DataKind, header);
  GridClear(sg0);
  int rows = 0;
  Havex = 0;
  ResetColumnIndices();
  const std::vector<std::string> names = SplitItems(header, ' ');
  for (int n = 0; n < kNameCount; ++n) {
    const int p = Find(names, kCrandelNames[n].name);
    ColumnIndex[n] = p < 0 ? -1 : p + 1;
  }
  if (DataKind <= 4 || DataKind == kKindMerstab) {
    DeltaTColumns[0] = colTheat;
    DeltaTColumns[1] = colTup;
  } else {
    DeltaTColumns[0] = colTup;
    DeltaTColumns[1] = colTdn;
  }
  StatusPanels[0] = FormatText("deltaT=%s-%s", sg0.At(DeltaTColumns[0], 0), sg0.At(DeltaTColumns[1], 0));
  while (!f.Eof()) {
    const std::vector<std::string> tokens = SplitItems(CompactSpaces(f.ReadLine()), ' ');
    ++rows;
    sg0(0, rows) = std::to_string(rows);
    for (int c = 1; c < kTableColumns; ++c) sg0(c, rows).clear();
    double current = 0;
    std::string dateToken, timeToken;
    for (int n = 0; n < kNameCount; ++n) {
      const int p = ColumnIndex[n];
      // Skips columns the header lacks and columns beyond the end of a short line; their cells
      // stay blank from the clearing above.
      if (p < 1 || p > static_cast<int>(tokens.size())) continue;
      const std::string& tok = tokens[static_cast<size_t>(p - 1)];
      if (kCrandelNames[n].column > 0) sg0(kCrandelNames[n].column, rows) = tok;
      if (n == nHeatMA) current = Num(tok) * 0.001;
      if (n == nHT) {
        // Rounded to 1e-6 Oe first, so binary representation error never
        // decides the 1-Oe shift of fields that are not even whole numbers.
        double h = std::round(Num(tok) * 10000 * 1e6) / 1e6;
        // Moves the field 1 Oe away from zero: 0.0123 T is 123 Oe and becomes 124, -123 becomes
        // -124, while 200 and 0 stay.
        if (h / 2 != std::trunc(h / 2)) h += h > 0 ? 1 : -1;
        sg0(colField, rows) = GeneralText(h);
        const int64_t a = PascalRound(std::fabs(h));
        if (a > Havex) Havex = static_cast<int>(std::min<int64_t>(a, INT32_MAX));
      }
      if (n == nDate) dateToken = tok;
      if (n == nTime) timeToken = tok;
    }
    // With a Date column alone, the token is a day number to be formatted. With a Time column too,
    // both are already text and are joined further down.
    if (ColumnIndex[nDate] > 0 && ColumnIndex[nTime] < 0 && !dateToken.empty())
      sg0(colDate, rows) = FormatDateTime(kDateFormat, Num(dateToken));
    if (ColumnIndex[nTheat] < 0) sg0(colTheat, rows) = "0";
    // Without a power column the power is worked out from the current, which is in amperes here:
    // 10 mA gives 0.01 * 0.01 * 340 * 1000, shown as "34.00".
    if (ColumnIndex[nHeatMW] < 0) sg0(colHeatMW, rows) = FormatText("%4.2f", current * current * 340 * 1000);
    if (ColumnIndex[nDate] > 0 && ColumnIndex[nTime] > 0) sg0(colDate, rows) = FormatText("%s %s", dateToken, timeToken);
  }
  // One more than the data rows, because row 0 holds the column captions.
  sg0.Resize(kTableColumns, rows + 1);
  // Set again for each file, since the PPMS readers leave 5000 here.
  FieldTolerance = 1.0;
  Controls.SpinEdit3Step = 1;
  return true;
}

// Fills sg0 from one resistance channel, keeping only rows that have a value for it. The user can
// stop the reading, which counts as a failed read, so OpenDataFile evaluates nothing.
bool PelmoraModel::ReadPpmsHall(const std::string& path) {
  TextFile f;
  if (OpenTextFile(f, path) != 0) return false;
  MemoInfo.clear();
  MemoInfo.push_back(path);
  if (HallChannel < 1) {
    int ch = 0;
    StrToIntOk(InputBox("Hall Channel", "1 OR 2", "1"), ch);
    HallChannel = ClampIntBetween(1, 2, ch);
    // The channel becomes part of the extension, so the two channels of one data file get separate
    // evaluation files.
    EvalExt = ".pelmora" + std::to_string(HallChannel);
    StatusPanels[3] = EvalExt;
  }
  Controls.cbMinus = false;
  Controls.StopEnabled = true;
  const double start = TimeSec();
  // Once StopEnabled is set, each return has to go through this, or the stop control would stay
  // enabled.
  auto finish = [&](bool result) {
    Controls.StopEnabled = false;
    return result;
  };
  int dataLine = 0;
  if (!SkipPpmsHeader(f, &MemoInfo, dataLine)) return finish(false);
  FirstLine = "[Header]";
  const std::string headerLine = CompactSpaces(f.ReadLine());
  if (!PpmsHeaderMatches(headerLine, kHallHeader)) {
    AddMessage(FormatText("Unknown data header:%s%s", LineBreak, headerLine));
    return finish(false);
  }
  DataKind = kKindHall;
  StatusPanels[5] = FormatText("[%d] %s", dataLine, CutUtf8(headerLine, 80));
  GridClear(sg0);
  int rows = 0;
  Havex = 0;
  ResetColumnIndices();
  const std::string ch = std::to_string(HallChannel);
  const std::vector<std::string> names = SplitItems(headerLine, ',');
  const int pT = Find(names, "Temperature (K)"), pH = Find(names, "Field (Oe)"), pTime = Find(names, "Time Stamp (s)");
  // Column names carry the channel number. A name that is absent gives -1; without the resistance
  // column every row is dropped below.
  const int pR = Find(names, "Resistance Ch" + ch + " (Ohms)"), pI = Find(names, "AC Current Ch" + ch + " (mA)");
  DeltaTColumns[0] = colTup;
  DeltaTColumns[1] = colTdn;
  while (!f.Eof()) {
    const std::vector<std::string> fields = SplitItems(CompactSpaces(f.ReadLine()), ',');
    ++rows;
    if (rows % 100 == 0) {
      StatusPanels[1] = FormatText("%4.2f/%d", (TimeSec() - start) * 1000 / rows, rows);
      // Lets the window react during a long read, which gives a stop request the chance to set
      // StopFlag.
      ProcessMessages();
    }
    if (StopFlag) {
      StopFlag = false;
      // The current row is already counted but not filled, so a size of rows keeps the captions
      // and the finished rows only. StopFlag is reset first so that the next file is not stopped
      // at once.
      sg0.Resize(kTableColumns, rows);
      return finish(false);
    }
    auto field = [&](int p) -> std::string {
      return p >= 0 && p < static_cast<int>(fields.size()) ? fields[static_cast<size_t>(p)] : std::string();
    };
    for (int c = 1; c < kTableColumns; ++c) sg0(c, rows).clear();
    sg0(0, rows) = std::to_string(rows);
    if (pT >= 0) {
      sg0(colTabs, rows) = sg0(colTreg, rows) = RoundedText(field(pT), 3);
      // The set temperature is the measured one rounded to whole kelvins: 299.96 gives 300.
      sg0(colTset, rows) = RoundedText(field(pT), 0);
    }
    if (pR >= 0 && !field(pR).empty()) sg0(colSignal, rows) = GeneralText(Num(field(pR)) * 1000);
    if (pH >= 0) {
      sg0(colField, rows) = RoundedText(field(pH), 0);
      const int64_t a = PascalRound(std::fabs(Num(field(pH))));
      if (a > Havex) Havex = static_cast<int>(std::min<int64_t>(a, INT32_MAX));
    }
    if (pI >= 0) sg0(colHeatMA, rows) = RoundedText(field(pI), 3);
    if (pTime >= 0) sg0(colDate, rows) = FromSeconds(Num(field(pTime)));
    // Fixed values that make Tup - Tdn equal to 1 and the heater power 1000 mW, or 1 W, so
    // dividing by either leaves the signal unchanged.
    sg0(colTheat, rows) = "1";
    sg0(colTup, rows) = "1";
    sg0(colTdn, rows) = "0";
    sg0(colHeatMW, rows) = "1000";
    if (sg0.At(colSignal, rows).empty()) {
      GridClearRow(sg0, rows);
      // Gives the number back, so the next line reuses this row and the kept rows stay numbered
      // without gaps.
      --rows;
    }
  }
  sg0.Resize(kTableColumns, rows + 1);
  StatusPanels[1] = FormatText("%3.1fs/%d ", TimeSec() - start, rows);
  FieldTolerance = 5000.0;
  TsetTolerance = 1.0;
  Controls.SpinEdit3Step = 1000;
  return finish(true);
}

// Turns Seebeck coefficients back into voltages and derives the base temperature from the maximum
// and the difference. Unlike ReadPpmsHall it keeps every line as a row and cannot be stopped.
bool PelmoraModel::ReadPpmsNernst(const std::string& path) {
  TextFile f;
  if (OpenTextFile(f, path) != 0) return false;
  MemoInfo.clear();
  MemoInfo.push_back(path);
  Controls.cbMinus = false;
  int dataLine = 0;
  if (!SkipPpmsHeader(f, nullptr, dataLine)) return false;
  FirstLine = "[Header]";
  const std::string headerLine = CompactSpaces(f.ReadLine());
  if (!PpmsHeaderMatches(headerLine, kNernstHeader)) {
    AddMessage(FormatText("Unknown data header:%s%s", LineBreak, headerLine));
    return false;
  }
  DataKind = kKindNernst;
  StatusPanels[5] = FormatText("[%d] %s", dataLine, headerLine);
  GridClear(sg0);
  int rows = 0;
  Havex = 0;
  ResetColumnIndices();
  // Converted the same way as for the header check, or the Seebeck column would not be found in a
  // file with the single-byte micro sign.
  const std::vector<std::string> names = SplitItems(MicroSignToUtf8(headerLine), ',');
  const int pT = Find(names, "Sample Temp. (K)"), pDT = Find(names, "Delta Temp. (K)");
  const int pTmax = Find(names, "Max. Temp. (K)"), pS = Find(names, "Seebeck Coef. (\xC2\xB5V/K)");
  const int pH = Find(names, "Magnetic Field (Oe)"), pI = Find(names, "Heater Current (mA)");
  const int pP = Find(names, "Heater Power (W)"), pTime = Find(names, "Time Stamp (sec)");
  DeltaTColumns[0] = colTup;
  DeltaTColumns[1] = colTdn;
  StatusPanels[0] = FormatText("deltaT=%s", sg0.At(colTup, 0));
  while (!f.Eof()) {
    const std::vector<std::string> fields = SplitItems(CompactSpaces(f.ReadLine()), ',');
    ++rows;
    for (int c = 1; c < kTableColumns; ++c) sg0(c, rows).clear();
    sg0(0, rows) = std::to_string(rows);
    auto field = [&](int p) -> std::string {
      return p >= 0 && p < static_cast<int>(fields.size()) ? fields[static_cast<size_t>(p)] : std::string();
    };
    double t = -1, tMax = -1, dT = -1;
    if (pS >= 0) sg0(colSignal, rows) = RoundedText(field(pS), 3);
    if (pH >= 0) {
      sg0(colField, rows) = RoundedText(field(pH), 0);
      const int64_t a = PascalRound(std::fabs(Num(field(pH))));
      if (a > Havex) Havex = static_cast<int>(std::min<int64_t>(a, INT32_MAX));
    }
    if (pI >= 0) sg0(colHeatMA, rows) = RoundedText(field(pI), 3);
    if (pP >= 0) sg0(colHeatMW, rows) = GeneralText(RoundDec(Num(field(pP)) * 1000, 3));
    if (pTime >= 0) sg0(colDate, rows) = FromSeconds(Num(field(pTime)));
    // A row too short to hold a temperature keeps its -1.
    const auto present = [&](int p) { return p >= 0 && p < static_cast<int>(fields.size()); };
    if (present(pT)) t = Num(field(pT));
    if (present(pTmax)) tMax = Num(field(pTmax));
    if (present(pDT)) dT = Num(field(pDT));
    // All three temperatures must be positive. An absent column or short row leaves -1 and
    // unreadable text gives 0, so both end up here with zeros in the temperature cells.
    if (!(t > 0) || !(tMax > 0) || !(dT > 0)) {
      for (int c : {colTabs, colTreg, colTset, colTup, colTdn}) sg0(c, rows) = "0";
    } else {
      // The cold-side temperature: a maximum of 310.5 K with a difference of 0.5 K gives 310. The
      // difference itself goes into Tup with Tdn at 0, so Tup - Tdn returns it.
      const double tabs = RoundDec(tMax - dT, 3);
      sg0(colTabs, rows) = GeneralText(tabs);
      sg0(colTset, rows) = GeneralText(RoundDec(tabs, 0));
      sg0(colTreg, rows) = GeneralText(RoundDec(t, 3));
      sg0(colTup, rows) = GeneralText(RoundDec(dT, 3));
      sg0(colTdn, rows) = "0";
    }
    // Until here the cell holds the coefficient in uV/K; times the difference in K it becomes uV.
    // A coefficient of 2.5 with 0.4 K gives 1. This must follow the reading of dT.
    sg0(colSignal, rows) = GeneralText(RoundDec(Num(sg0.At(colSignal, rows)) * dT, 3));
    sg0(colTheat, rows) = "0";
    if (pP < 0) sg0(colHeatMW, rows) = "0";
  }
  sg0.Resize(kTableColumns, rows + 1);
  FieldTolerance = 5000.0;
  TsetTolerance = 1.0;
  Controls.SpinEdit3Step = 1;
  return true;
}

}  // namespace pelmora
