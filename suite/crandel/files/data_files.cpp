// The results and raw files (data_files.h).
#include "suite/crandel/files/data_files.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/crandel_view.h"
#include "suite/crandel/control/reading_cycle.h"
#include "suite/crandel/control/reading_loop.h"
#include "suite/crandel/control/run_warnings.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/instruments/buffered_voltmeter.h"
#include "suite/crandel/instruments/k8055.h"
#include "suite/crandel/instruments/keithley2400.h"
#include "suite/crandel/instruments/lakeshore.h"
#include "suite/crandel/measurement/run.h"
#include "suite/crandel/instruments/odpor.h"
#include "suite/crandel/measurement/diffusivity.h"
#include "suite/crandel/measurement/diffusivity_run.h"
#include "suite/crandel/measurement/program.h"
#include "suite/crandel/measurement/seebeck.h"
#include "suite/crandel/measurement/thermocouple_tables.h"

namespace crandel {

namespace {

// The head and value builders branch on this same test, so a record keeps as many columns as its
// heads only while the cell type stays the same between the two calls.
bool ht() { return Program_State.CellType == Cell_HT_Bulk; }

// The search goes on behind the inserted text, so a replacement that contains the searched text
// cannot loop. It is one pass: "[[[" becomes "[[", not "[". The searched text must not be empty.
void replace_all(std::string& s, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
}

// S is in uV/K, rho in mOhm.cm and L in W/K/m; 1e-12 from the squared microvolts over 1e-5 from
// rho leaves the factor 1e-7. S = 200, T = 300, rho = 1 and L = 1.5 give 1.2 / 1.5 = 0.8. Without
// a positive rho and L the result is 0, which also avoids dividing by zero.
double zt() {
  const SeebeckResults& r = Seebeck.R;
  const double rho = ResistivityResult.ResistivityMOhmCm;
  return rho > 0 && r.L > 0 ? r.S * r.S * r.Tab_low * 1e-7 / (rho * r.L) : 0;
}

// The value a channel got in step 0 or 1 of the point. Neither index is checked, so callers pass
// the channel constants and a step that exists.
double slot(int channel, int step) { return Readings[static_cast<size_t>(channel)].Steps[static_cast<size_t>(step)]; }

// The data file with an extension; "" when no data file is chosen.
std::string target(const std::string& extension) {
  const CrandelState& st = Program_State;
  // An empty result makes the calling writers return false at once, without writing or holding a
  // record.
  if (st.Methods.DataFile.empty()) return "";
  return morvelan::ChangeFileExt(st.Methods.DataFile, extension);
}

// The data folder, created when missing; 0 when it is there, else the
// system's error number.
int data_folder_error() {
  const std::string& folder = Program_State.DataDirectory;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The folder's presence decides, not the result of create_directories, which is false also for a
  // folder that was already there.
  if (std::filesystem::is_directory(folder, ec)) return 0;
  // A plain file under the folder's name passes the check without an error code; ENOTDIR then
  // keeps the result from being 0, which would mean success.
  return ec.value() != 0 ? ec.value() : ENOTDIR;
}

// The file's held records and then `record`, each on its own line, the two
// head lines first when the file is new; 0 or the error number.
int append_lines(const std::string& path, const std::string& head1, const std::string& head2,
                 const std::vector<std::string>& held, const std::string* record) {
  std::error_code ec;
  // Has to be asked before the open, because opening for append creates the file and the head
  // lines would then be left out.
  const bool exists = std::filesystem::exists(path, ec);
  // Cleared so that a number left by an earlier call is not reported as the reason for this
  // failure.
  errno = 0;
  // Binary mode keeps the "\r\n" endings as written; text mode on Windows would add a second
  // carriage return.
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (out) {
    if (!exists) out << head1 << "\r\n" << head2 << "\r\n";
    for (const std::string& r : held) out << r << "\r\n";
    if (record) out << *record << "\r\n";
    // Pushes the buffered text out now, so that a failed write shows in the stream state tested
    // below and not only when the file closes.
    out.flush();
  }
  if (out) return 0;
  // The fallback number keeps a failure without an errno from coming back as 0, which the callers
  // take for success.
  return errno != 0 ? errno : 5;
}

// Finds the entry of a path or makes one, also for a file that has never failed. The head lines
// stored are those of the first call; WriteHeldRecords uses them if it has to start the file. The
// reference points into a vector, so a later call that adds an entry can make it invalid.
HeldRecords_Type::File& held_file(const std::string& path, const std::string& head1, const std::string& head2) {
  for (HeldRecords_Type::File& f : HeldRecords.Files)
    if (f.Path == path) return f;
  HeldRecords.Files.push_back({path, head1, head2, {}});
  return HeldRecords.Files.back();
}

// One record to its file after the records held for it. A record that
// cannot be written (the data folder cannot be made, the file cannot be
// opened) is held in memory and written ahead of the file's next record; the
// first failure of a file is a run warning (log, status text, the box at the
// run's end), so a run never goes on silently writing nothing.
bool append(const std::string& path, const std::string& head1, const std::string& head2, const std::string& record) {
  HeldRecords_Type::File& f = held_file(path, head1, head2);
  int error = data_folder_error();
  // Held records go in front of the new one, so the file keeps the order of measuring: if records
  // 1 and 2 failed, the call for record 3 writes 1, 2, 3.
  if (error == 0) error = append_lines(path, head1, head2, f.Records, &record);
  if (error == 0) {
    // Emptied only after a successful write; until then the list is the only copy of these
    // records.
    f.Records.clear();
    return true;
  }
  // An empty list means that no failure is pending for this file, so a series of failures warns
  // once. After a success has emptied the list, the next failure warns again.
  if (f.Records.empty()) QueueRunWarning(morvelan::FormatText("%s: File access error #%d", path, error));
  f.Records.push_back(record);
  return false;
}

}  // namespace

// Mode 1 adds the four sample sizes in the form ParseSampleHeader reads back, mode 2 adds only
// thickness and contact distance, and any other mode adds no sizes.
std::string SampleHeaderLine(int mode) {
  const CrandelState& st = Program_State;
  const tSample& s = st.Sample;
  std::string dims;
  if (mode == 1)
    dims = morvelan::FormatText("[Dimensions(mm)=%s]", morvelan::FormatText("%4.2f/(%4.2fx%8.6f) l=%4.2f", s.Contact_Dist_mm,
                                                                             s.Width_mm, s.Thickness_mm, s.Length_mm));
  else if (mode == 2)
    dims = morvelan::FormatText("[lxly=%5.3f/%5.3f]", s.Thickness_mm, s.Contact_Dist_mm);
  const std::string date = morvelan::FormatText("[Date=%s]", morvelan::FormatDateTime("dd.mm.yyyy hh:nn", morvelan::Now()));
  const std::string tag = morvelan::FormatText("[%s]", morvelan::CompactSpaces(st.WindowTitle));
  std::string line = morvelan::FormatText("[%s]%s %s%s%s", s.Sample_ID, s.Header, date, dims, tag);
  // A sample name or window title may bring its own brackets; an ID "[A1]" would give "[[A1]]" and
  // comes out as "[A1]". ParseSampleHeader ends the ID at the first closing bracket, so doubled
  // ones would be left over in the text.
  replace_all(line, "[[", "[");
  replace_all(line, "]]", "]");
  return line;
}

// Heads and values are matched by position, so a column added here needs its value at the same
// place in ResultLineText. ReadResultsFile finds its quantities by these names: a renamed head
// that is not in its table is skipped on reading.
std::string ResultHeaderText() {
  std::string t = morvelan::FormatText("%7s %8s %9s ", "Tabs", "Tres", "mOhm.cm");
  t += morvelan::FormatText("%8s %8s %9s ", "Tseb", "deltaT", "uV/K");
  if (ht()) t += morvelan::FormatText("%9s ", "uV/K_2p");
  else {
    t += morvelan::FormatText("%9s %9s %9s ", "Ptot_mW", "W/K/mRAW", "W/K/m");
    t += morvelan::FormatText("%9s %9s ", "mm2/s", "J/K/cm3");
    t += morvelan::FormatText("%9s ", "ZT");
  }
  t += morvelan::FormatText("%8s %8s ", "TEa", "Ea(meV)");
  if (!ht()) t += morvelan::FormatText("%8s ", "H(T)");
  return t;
}

// The head "Tabs" stands over Tab_low, while r.Tabs goes under "Tseb". ReadResultsFile follows the
// same reading of "Tabs".
std::string ResultLineText() {
  const SeebeckResults& r = Seebeck.R;
  const ResistivityResult_Type& o = ResistivityResult;
  std::string t = morvelan::FormatText("%7.2f %8.2f %9.5g ", r.Tab_low, o.Temperature, o.ResistivityMOhmCm);
  t += morvelan::FormatText("%8.2f %8.3f %9.5g ", r.Tabs, r.dT, r.S);
  if (ht()) t += morvelan::FormatText("%9.5g ", r.S2);
  else {
    // Pnet is multiplied by 1000 because its column is in mW; a Pnet of 0.0125 is written as 12.5.
    t += morvelan::FormatText("%9.5g %9.5g %9.5g ", r.Pnet * 1000, r.Lraw, r.L);
    t += morvelan::FormatText("%9.5g %9.5g ", Seebeck.Diffusivity, r.Cv);
    t += morvelan::FormatText("%9.6f ", zt());
  }
  // Without a valid activation energy the two columns get zeros and not blanks, because a reader
  // that splits at blanks would otherwise shift the columns behind them.
  if (o.ActivationValid) t += morvelan::FormatText("%8.3f %8.3f ", o.ActivationTemperature, o.ActivationEnergy);
  else t += morvelan::FormatText("%8s %8s ", "0000", "0000");
  if (!ht()) t += morvelan::FormatText("%8.4f ", r.Hmean);
  return t;
}

// The digit behind a name is the step, 0 or 1. A name of width 7 plus its digit fills the 8 places
// of its value, and a name of width 8 the 9 places, so heads and numbers line up.
std::string RawHeaderText() {
  std::string t = morvelan::FormatText("%8s ", "Tset");
  for (int i = 0; i < 2; ++i)
    t += morvelan::FormatText("%7s%d %7s%d %8s%d %8s%d %7s%d %7s%d %7s%d %7s%d ", "Treg", i, "Tabs", i, "deltV", i, "nanoV",
                              i, "Theat", i, "Tup", i, "Tdn", i, "Tsink", i);
  for (int i = 0; i < 2; ++i)
    t += ht() ? morvelan::FormatText("%8s%d %8s%d %8s%d %8s%d ", "V1_", i, "V2_", i, "V3_", i, "V4_", i)
              : morvelan::FormatText("%8s%d %8s%d %8s%d ", "Vheat", i, "Vup", i, "Vdn", i);
  t += morvelan::FormatText("%10s %8s %8s%d %8s%d %9s ", "Ohm", "Tau[s]", "Heat_mA", 0, "Heat_mA", 1, "Heat_Ohm");
  return t;
}

std::string RawLineText() {
  // The temperatures come from the evaluated steps, whereas the voltages and Tsink are taken
  // straight from the channel readings of the same step.
  const auto& steps = Seebeck.Steps;
  std::string t = morvelan::FormatText("%8.2f ", Program_State.CurrentSetpointT);
  for (int i = 0; i < 2; ++i) {
    const SeebeckStep& s = steps[static_cast<size_t>(i)];
    t += morvelan::FormatText("%8.3f %8.3f %9.5g %9.5g %8.3f %8.3f %8.3f %8.3f ", s.Treg, s.Tab, slot(Ch_DeltV, i),
                              slot(Ch_NanoV, i), s.Tht, s.Tup, s.Tdn, slot(Ch_Tsink, i));
  }
  // One cell type has four voltages per step and the others three, as in RawHeaderText. The V3_
  // column carries the Ch_DeltV reading.
  for (int i = 0; i < 2; ++i)
    t += ht() ? morvelan::FormatText("%9.5g %9.5g %9.5g %9.5g ", slot(Ch_V1, i), slot(Ch_V2, i), slot(Ch_DeltV, i),
                                     slot(Ch_V4, i))
              : morvelan::FormatText("%9.5g %9.5g %9.5g ", slot(Ch_Vheat, i), slot(Ch_Vup, i), slot(Ch_Vdown, i));
  t += morvelan::FormatText("%10.5g %8.3f %9.5g %9.5g %9.5g ", ResistivityResult.Resistance, Seebeck.Tau, steps[0].Current,
                            steps[1].Current, Heater.CorrResistance);
  return t;
}

// False means either that no data file is chosen or that the record is held in memory. A held
// record goes out with the file's next one, so writing it again after a false would double it.
bool WriteResultLine(const std::string& extension) {
  const std::string path = target(extension);
  if (path.empty()) return false;
  return append(path, SampleHeaderLine(1), ResultHeaderText(), ResultLineText());
}

namespace {

std::string raw_extra_heads() {
  std::string t = morvelan::FormatText("%8s %8s %8s %8s %8s %8s %10s ", "Res_mA", "Res_mV-", "Res_mV+", "SebCorr",
                                       "Sen_uV/K", "2pRes", "RanNtrNp");
  if (ht()) t += morvelan::FormatText("%8s %8s %8s ", "2pResV1", "2pResV2", "2pResV4");
  t += morvelan::FormatText("%8s %8s %8s %8s ", "W/K/mEle", "Psamp_mW", "Pheat_mW", "Ptc_mW");
  // The percent sign is part of an argument, not of the format text, so it is not read as a format
  // mark.
  t += morvelan::FormatText("%5s%1d %5s%1d %6s %4s ", "OP%", 0, "OP%", 1, "HRan", "Refr");
  t += morvelan::FormatText("%6s %6s %4s %4s %6s %6s ", "TypeSD", "Cyc0", "CycD", "CycH", "min1", "mintot");
  t += morvelan::FormatText("%8s %8s %12s ", "Date", "Time", "Days");
  t += morvelan::FormatText("%10s %6s %4s ", "mA/sqrt(K)", "Grad", "GCor");
  return t;
}

std::string raw_extra_values() {
  const CrandelState& st = Program_State;
  const ResistivityResult_Type& o = ResistivityResult;
  const SeebeckResults& r = Seebeck.R;
  // The 2001's range value at its current index (both meters share the index).
  const int index = std::clamp(MultKeit.RangeIndex, 0, 5);
  const std::string range = morvelan::GeneralText(MultKeit.F->Ranges[static_cast<size_t>(index)]);
  // Three fields without separators make one column: the range text cut or padded to 3 places,
  // then 3 and 2 digits with leading zeros. Range "200", SeebeckTrig 10 and SeebeckNplc 5 give
  // "20001005".
  const std::string code = morvelan::FormatText("%3.3s%3.3d%2.2d", range, CycleState.SeebeckTrig, CycleState.SeebeckNplc);
  std::string t = morvelan::FormatText("%8.3g %8.3f %8.3f %8.3f %8.3f %8.3g %10s ", o.SetCurrent, o.VoltageMinus * 1000,
                                       o.VoltagePlus * 1000, r.cor, TcSensitivity(r.Tab_low), CycleState.TwoPointResistance,
                                       code);
  if (ht())
    t += morvelan::FormatText("%8.3g %8.3g %8.3g ", CycleState.TwoPointV1, CycleState.TwoPointV2, CycleState.TwoPointV4);
  t += morvelan::FormatText("%8.5f %8.5f %8.5f %8.5f ", r.Le, r.PradSample * 1000, r.PradHeater * 1000, r.Pwire * 1000);
  // The first controller in use, in this order, decides the value; the Eurotherm is written as 1,
  // and with none of the three in use it is 0.
  const double range_used = st.DeviceUsed[Dev_Eurotherm]     ? 1
                            : st.DeviceUsed[Dev_LakeShore336] ? Lake336.LastRange
                            : st.DeviceUsed[Dev_LakeShore331] ? Lake331.LastRange
                                                              : 0;
  t += morvelan::FormatText("%6.2f %6.2f %6.2f %4d ", slot(Ch_OP, 0), slot(Ch_OP, 1), range_used,
                            Refrigerator.RefrCoolingOn ? 1 : 0);
  // Which diffusivity method ran on the point (0 none, 1 slow, 2 fast) and
  // the points of its series, so the record says how D was obtained.
  const std::string type = morvelan::FormatText("%2.2d%2.2d%2.2d", Seebeck.SecondWait ? 1 : 0, DiffusRun.Method,
                                                Settings.Diffusivity_Fast_Cumulation);
  // The durations are kept in days and written in minutes, 1440 to the day: 0.0125 becomes 18.0.
  t += morvelan::FormatText("%6s %6d %4d %4d %6.1f %6.1f ", type, Seebeck.Steps[0].Cycle, DiffusSeries.N,
                            Seebeck.Steps[1].Cycle, Run.PointDuration * 1440, Run.RunElapsed * 1440);
  // The clock is read once, so the written date and the number of days name the same moment.
  const double now = morvelan::Now();
  // The stamp has a blank inside and so fills two columns, Date and Time: 8 + 1 + 8 characters
  // make the 17 of the format.
  t += morvelan::FormatText("%17s %12.4f ", morvelan::FormatDateTime("dd.mm.yy hh:nn:ss", now), now);
  // -1 marks a first pass with the previous point's voltmeter ranges (the
  // point is measured again with the new ones), so readers leave it out.
  const int gradient_code = Run.RangeRepeatPending && Run.GradientRetries == 0 ? -1 : Run.GradientRetries;
  t += morvelan::FormatText("%10.2f %6.2f %4d ", std::sqrt(Run.HeaterCoefficient), Run.GradientRatio, gradient_code);
  return t;
}

}  // namespace

// A raw record is a result record with more columns behind it, so the heads and the values must be
// joined in the same order of three parts.
bool WriteRawLine() {
  const std::string path = target(".raw");
  if (path.empty()) return false;
  return append(path, SampleHeaderLine(0), ResultHeaderText() + RawHeaderText() + raw_extra_heads(),
                ResultLineText() + RawLineText() + raw_extra_values());
}

void WriteMeasurementInfo() {
  const CrandelState& st = Program_State;
  std::ofstream out(morvelan::JoinPath(morvelan::SysVar.TempDir, Measurement_Marker_Name), std::ios::binary | std::ios::trunc);
  // A marker that cannot be opened is passed over without a message, and the measurement goes on
  // without it.
  if (!out) return;
  const int sensor = st.Methods.CellSensor;
  std::string name;
  // Sensor numbers start at 1 and the tables at 0, so sensor 1 is DiodeTables[0]. A number outside
  // the tables leaves the name empty and only the number is written.
  if (sensor >= 1 && sensor <= static_cast<int>(Thermocouples.DiodeTables.size()))
    name = Thermocouples.DiodeTables[static_cast<size_t>(sensor - 1)].Name;
  out << morvelan::ChangeFileExt(st.Methods.DataFile, "") << "\r\n" << sensor << " " << name << "\r\n";
}

void DeleteMeasurementInfo() {
  std::error_code ec;
  // The overload with an error code does not throw, so a marker that is already gone is no problem
  // here.
  std::filesystem::remove(morvelan::JoinPath(morvelan::SysVar.TempDir, Measurement_Marker_Name), ec);
}

void SetMeasurementFlags() {
  CrandelState& st = Program_State;
  st.MeasurementOn = true;
  st.ReadingOn = true;
  View().SetIdleControls(false);
  ShowRunState(2);
  ShowReadStatus("READ ON");
}

void RecordEvaluatedPoint(int n) {
  const SeebeckResults& e = Seebeck.R;
  const ResistivityResult_Type& o = ResistivityResult;
  MeasuredRow r;
  r.Tab_low = e.Tab_low, r.dT = e.dT, r.L = e.L, r.S = e.S, r.dTabs = e.dTabs, r.Tres = o.Temperature;
  // Pnet is stored in mW, the unit in which ReadResultsFile takes it from a file, so measured and
  // loaded rows can stand in one table.
  r.Resistivity = o.ResistivityMOhmCm, r.Pnet = e.Pnet * 1000, r.Lraw = e.Lraw, r.Cv = e.Cv;
  r.D = Seebeck.Diffusivity, r.Hmean = e.Hmean, r.Tabs = e.Tabs, r.Le = e.Le;
  r.EaValid = o.ActivationValid, r.Ea = o.ActivationEnergy, r.TEa = o.ActivationTemperature;
  r.Tset = Program_State.CurrentSetpointT;
  r.Point = n;
  r.File = MeasuredData.FileCounter;
  auto& rows = MeasuredData.Rows;
  // A point evaluated again replaces its earlier row and moves to the end: rows 1, 2, 3 and a new
  // point 2 give 1, 3, 2. So the rows need not be in order of their numbers. The match is by point
  // number alone, whatever the row's file.
  rows.erase(std::remove_if(rows.begin(), rows.end(), [n](const MeasuredRow& old) { return old.Point == n; }),
             rows.end());
  rows.push_back(r);
  // Switched on by the first nonzero field and not switched off by later rows; ReadResultsFile
  // resets it when it clears.
  if (r.Hmean != 0) MeasuredData.FieldColumn = true;
  View().AddMeasuredPoint(n);
}

// PointsDone goes back to 0 together with the rows, so numbering starts at 1 again. FileCounter
// and FieldColumn are left alone; ReadResultsFile resets those itself.
void ClearMeasuredData() {
  MeasuredData.Rows.clear();
  View().ClearMeasuredData();
  ProgramModel.PointsDone = 0;
}

void ClearCurrentPoint() {
  CrandelState& st = Program_State;
  st.CurrentSetpointT = st.CurrentSetpointM = st.CurrentSetpointH = 0;
}

void ShowSegmentProgress(int n, int of) { View().SegmentProgress(n, of); }

// More than the screen is emptied: through ClearMeasuredData the rows in memory go as well and
// PointsDone returns to 0.
void ClearAllDisplays() {
  ClearMeasuredData();
  SeebeckClearStatus();
  View().DiffusChartClear(1, -1);
  View().DiffusChartClear(2, -1);
  Odpor.Memo.clear();
  View().ClearSampleMemo();
  View().SampleCaption(" Sample");
  ShowSampleLabels();
}

}  // namespace crandel

namespace crandel {

namespace {

// The text of the first "[<key>...]" group of a line (without the
// brackets), removed from the line; false when there is none.
bool take_group(std::string& line, const std::string& key, std::string& group) {
  // The key must follow the bracket directly. The group handed back still begins with its key, so
  // a caller that wants only the value has to cut it off.
  const size_t at = line.find("[" + key);
  if (at == std::string::npos) return false;
  const size_t end = line.find(']', at);
  // A group that is never closed leaves the line as it is, and its text ends up in the sample's
  // Header.
  if (end == std::string::npos) return false;
  group = line.substr(at + 1, end - at - 1);
  line.erase(at, end - at + 1);
  return true;
}

}  // namespace

// Takes the line apart piece by piece: the leading bracket is the ID, then the known groups are
// cut out wherever they stand, and what is left becomes the Header, the window title's tag
// included.
void ParseSampleHeader(const std::string& text) {
  tSample& s = Program_State.Sample;
  std::string line = text, group;
  if (!line.empty() && line[0] == '[' && line.find(']') != std::string::npos) {
    const size_t end = line.find(']');
    s.Sample_ID = line.substr(1, end - 1);
    line.erase(0, end + 1);
  }
  if (take_group(line, "Date=", group)) s.Date = group;
  if (take_group(line, "Dimensions(mm)=", group)) {
    // The part up to the first "=" goes first, as the key has brackets of its own. Then
    // "6.50/(2.00x1.500000) l=8.00" turns into "6.50 2.00 1.500000 8.00", read as contact
    // distance, width, thickness and length, the order in which SampleHeaderLine writes them.
    std::string numbers = group.substr(group.find('=') + 1);
    for (char& c : numbers)
      if (c == '=' || c == '/' || c == 'x' || c == '(' || c == ')' || c == 'l') c = ' ';
    numbers = morvelan::CompactSpaces(numbers);
    double* fields[4] = {&s.Contact_Dist_mm, &s.Width_mm, &s.Thickness_mm, &s.Length_mm};
    for (double* f : fields) {
      std::string item;
      morvelan::CutHead(numbers, item, ' ');
      double v = 0;
      // A missing or unreadable number leaves its field unchanged, while the others are still
      // taken.
      if (morvelan::StrToRealOk(item, v)) *f = v;
    }
    // Comes after the four sizes so that it works with the new ones.
    ComputeSizeFactor();
  }
  s.Header = line;
}

// With clear the file replaces the rows in memory; without it the rows are added under the next
// file number and the point numbers go on. False means only that the file could not be opened.
bool ReadResultsFile(const std::string& path, bool clear) {
  std::ifstream in(path, std::ios::binary);
  // Tested before anything is cleared, so a wrong path leaves the present data as they were.
  if (!in) {
    morvelan::AddMessage(morvelan::FormatText("%s: not found", path));
    return false;
  }
  if (clear) {
    ProgramModel.PointsDone = 0;
    MeasuredData.FileCounter = 0;
    ClearMeasuredData();
    // Done before the loop below hands the new points to OdporActivationEnergy.
    OdporResetHistory();
    MeasuredData.FieldColumn = false;
  }
  std::string header, heads;
  std::getline(in, header);
  std::getline(in, heads);
  // The file is read in binary mode, so getline leaves the carriage return on the line; it would
  // otherwise end up in the sample's Header.
  if (!header.empty() && header.back() == '\r') header.pop_back();
  // The quantity of each column by its head (older heads included).
  enum Q { None, TabLow, DT, Current, L, S, DTabs, Tres, Rho, Pnet, Lraw, Cv, D, H };
  std::vector<Q> columns;
  {
    std::string rest = morvelan::CompactSpaces(heads), head;
    // Several heads may name one quantity, such as "mW" and "Ptot_mW" or "mm2s-1" and "mm2/s", so
    // files with either head can be read.
    static const std::pair<const char*, Q> names[] = {
        {"Tabs", TabLow}, {"deltaT", DT}, {"Seb_mA", Current}, {"W/K/m", L}, {"uV/K", S}, {"dTther", DTabs},
        {"Tres", Tres}, {"mOhm.cm", Rho}, {"mW", Pnet}, {"Ptot_mW", Pnet}, {"W/K/mRAW", Lraw}, {"J/K/cm3", Cv},
        {"mm2s-1", D}, {"mm2/s", D}, {"H(T)", H}};
    // At most 20 columns are taken. That covers the results heads, and of a longer line such as a
    // raw record only the beginning is used.
    while (!rest.empty() && columns.size() < 20) {
      morvelan::CutHead(rest, head, ' ');
      Q q = None;
      for (const auto& [name, quantity] : names)
        if (head == name) q = quantity;
      // An unknown head is stored as None so that it keeps its place. With "Tabs Tres mOhm.cm Tseb
      // deltaT" the fourth item is dropped and the fifth still reaches dT.
      columns.push_back(q);
    }
  }
  ++MeasuredData.FileCounter;
  for (std::string line; std::getline(in, line);) {
    line = morvelan::PrepareNumberList(line);
    if (line.empty()) continue;
    MeasuredRow r;
    // Starts from the current setting, so a file without a "Seb_mA" column does not change it;
    // with one, the last row's value remains.
    double current = Program_State.Methods.GradientCurrent;
    std::string rest = line, item;
    // A row shorter than the heads leaves the remaining quantities at their defaults, and items
    // beyond the known columns are ignored.
    for (size_t k = 0; k < columns.size() && !rest.empty(); ++k) {
      morvelan::CutHead(rest, item, ' ');
      double v = 0;
      // An unreadable item counts as 0, which the steps below treat as missing for Cv, D, Tres and
      // the resistivity.
      if (!morvelan::StrToRealOk(item, v)) v = 0;
      switch (columns[k]) {
        case TabLow: r.Tab_low = v; break;
        case DT: r.dT = v; break;
        case Current: current = v; break;
        case L: r.L = v; break;
        case S: r.S = v; break;
        case DTabs: r.dTabs = v; break;
        case Tres: r.Tres = v; break;
        case Rho: r.Resistivity = v; break;
        case Pnet: r.Pnet = v; break;
        case Lraw: r.Lraw = v; break;
        case Cv: r.Cv = v; break;
        case D: r.D = v; break;
        case H: r.Hmean = v; break;
        default: break;
      }
    }
    Program_State.Methods.GradientCurrent = current;
    // No factor is needed: W/K/m divided by mm2/s is J/K/cm3. L = 1.5 and D = 0.75 give 2.
    if (r.Cv == 0 && r.D > 0) r.Cv = r.L / r.D;
    r.Tabs = r.Tab_low + r.dTabs;
    // Has to come before Le and the activation energy, which both use Tres.
    if (r.Tres == 0) r.Tres = r.Tab_low;
    // From mOhm.cm to Ohm.m: 1e-3 for the milliohm times 1e-2 for the centimetre.
    const double rho = r.Resistivity * 1e-5;
    // At 300 K, 1 mOhm.cm gives about 0.733. Without a positive resistivity Le keeps its default
    // and nothing is divided by zero.
    if (rho > 0) r.Le = r.Tres * 2.443004509073666e-8 / rho;
    // The file's "TEa" and "Ea(meV)" columns have no entry in the head table, so the energy is
    // worked out anew from the row's temperature and resistivity.
    r.EaValid = OdporActivationEnergy(r.Tres, rho, r.Hmean, r.Ea, r.TEa);
    if (r.Hmean != 0) MeasuredData.FieldColumn = true;
    r.Tset = Program_State.CurrentSetpointT;
    // Counted up before use, so the first row after a clear is point 1, and a file added to 12
    // points starts at 13.
    r.Point = ++ProgramModel.PointsDone;
    r.File = MeasuredData.FileCounter;
    MeasuredData.Rows.push_back(r);
    View().AddMeasuredPoint(r.Point);
  }
  ChosenMethods& c = Program_State.Methods;
  // Limited once, after the last row: a final "Seb_mA" of 0 gives 0.02 and one of 5 gives 4.0.
  c.GradientCurrent = std::clamp(c.GradientCurrent, 0.02, 4.0);
  // Comes before the new names and the header are stored, as clearing afterwards would take them
  // away again.
  ClearSample();
  // The file just read becomes the data file, so records written from now on go to files with its
  // name and their own extensions.
  c.DataFile = morvelan::ChangeFileExt(path, ".txt");
  Program_State.Sample.DataFile = c.DataFile;
  Program_State.Sample.DataName = morvelan::FileNameOnly(path);
  ParseSampleHeader(header);
  ShowSampleWindow(clear);
  return true;
}

}  // namespace crandel

namespace crandel {

namespace {

double avg(int c) { return Readings[static_cast<size_t>(c)].Average; }
double now_days() { return morvelan::Now(); }

}  // namespace

// Holds the channels' averages, not the values of steps 0 and 1 that the raw file has. The order
// must follow the heads in WriteMerstab.
std::string MerstabLineText() {
  const CrandelState& st = Program_State;
  return morvelan::FormatText("%8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f ", st.CurrentSetpointT, avg(Ch_Treg),
                              avg(Ch_Tabs), avg(Ch_Theat), avg(Ch_Tup), avg(Ch_Tdown), avg(Ch_NanoV), avg(Ch_DeltV)) +
         morvelan::FormatText("%8.3f %8.3f %8.4f ", avg(Ch_DeltaT), avg(Ch_Seb), avg(Ch_H)) +
         morvelan::FormatText("%8.5g %8.5g %14.6f ", Seebeck.R.HeaterCurrent, Heater.Power, now_days());
}

bool WriteMerstab() {
  const std::string path = target(".merstab");
  if (path.empty()) return false;
  const std::string heads =
      morvelan::FormatText("%8s %8s %8s %8s %8s %8s %8s %8s ", "Tset", "Treg", "Tabs", "Theat", "Tup", "Tdn", "nanoV",
                           "deltV") +
      morvelan::FormatText("%8s %8s %8s ", "deltT", "uV/K", "H(T)") +
      morvelan::FormatText("%8s %8s %14s ", "Heat_mA", "Heat_mW", "Date");
  return append(path, SampleHeaderLine(0), heads, MerstabLineText());
}

std::string SsedatLineText() {
  const CrandelState& st = Program_State;
  const double a = Readings[Ch_Tdown].Active ? 1 : 0, b = Readings[Ch_Theat].Active ? 1 : 0;
  // The mean of those of the two channels that are active: 300.2 and 300.6 give 300.4, a single
  // active one gives its own value, and with none the result is 0 without a division. The two
  // single values follow in TdnA and TdnB, active or not.
  const double tdn = a + b >= 1 ? (a * avg(Ch_Tdown) + b * avg(Ch_Theat)) / (a + b) : 0;
  return morvelan::FormatText("%8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.4f ", st.CurrentSetpointT,
                              avg(Ch_Treg), avg(Ch_Tabs), avg(Ch_Tup), tdn, avg(Ch_Tdown), avg(Ch_Theat), avg(Ch_NanoV),
                              avg(Ch_DeltV), avg(Ch_H)) +
         morvelan::FormatText("%8.5g %8.5g ", Seebeck.R.HeaterCurrent, Heater.Power) +
         morvelan::FormatText("%8.3g ", CycleState.TwoPointResistance) + morvelan::FormatText("%14.6f ", now_days());
}

bool WriteSsedat() {
  const std::string path = target(".ssedat");
  if (path.empty()) return false;
  const std::string heads =
      morvelan::FormatText("%8s %8s %8s %8s %8s %8s %8s %8s %8s %8s ", "Tset", "Treg", "Tabs", "Tup", "Tdn", "TdnA",
                           "TdnB", "nanoV", "deltV", "H(T)") +
      morvelan::FormatText("%8s %8s ", "Heat_mA", "Heat_mW") + morvelan::FormatText("%8s ", "2pRes") +
      morvelan::FormatText("%14s ", "Date");
  return append(path, SampleHeaderLine(2), heads, SsedatLineText());
}

std::string MertepLineText() {
  double sum = 0;
  int count = 0;
  // The mean reading time counts active channels only, so the old time of a channel switched off
  // does not pull it away.
  for (const ChannelReading& r : Readings)
    if (r.Active) sum += r.LastTime, ++count;
  std::string line = morvelan::FormatText("%15.8f %12.3f %12.3f", now_days(), count ? sum / count : 0.0, morvelan::TimeSec());
  // Inactive channels are written too, which keeps the number of columns equal to the heads
  // whatever channels are in use.
  for (const ChannelReading& r : Readings) line += morvelan::FormatText(" %10.3f", r.LastValue);
  // The current is written as 0 while the output is off; the voltage and resistance are written as
  // they stand.
  line += morvelan::FormatText(" %10.6f %10.6f %10.3f", Heater.OutputOn ? Heater.Current : 0.0, Heater.Voltage,
                               Heater.CorrResistance);
  line += morvelan::FormatText(" %10.3f %10.3f", CycleState.MagnetT2, CycleState.MagnetT1);
  line += morvelan::FormatText(" %12.5g", CycleState.Pressure);
  return line;
}

bool WriteMertep() {
  const CrandelState& st = Program_State;
  // With no channel active there is nothing to record, and the file is not even created.
  if (std::none_of(Readings.begin(), Readings.end(), [](const ChannelReading& r) { return r.Active; })) return false;
  std::string name = morvelan::ChangeFileExt(st.Methods.DataFile.empty() ? "test" : st.Methods.DataFile, ".mertep");
  // Only a bare name is put into the data folder; a data file with a folder in its name keeps that
  // folder.
  if (name.find('/') == std::string::npos) name = morvelan::JoinPath(st.DataDirectory, name);
  std::string heads = morvelan::FormatText("%15s %12s %12s", "Date(d)", "Timex(s)", "Timet(s)");
  // The heads reach the file only when it is new, so a channel renamed later keeps its old name at
  // the top of an existing file.
  for (int c = 0; c < Reading_Channels; ++c) heads += morvelan::FormatText(" %10s", ChannelDefs[static_cast<size_t>(c)].Name);
  heads += morvelan::FormatText(" %10s %10s %10s", "Heat_mA", "Heat_V", "Heat_Ohm");
  heads += morvelan::FormatText(" %10s %10s", "TM600_T2", "TM600_T1");
  heads += morvelan::FormatText(" %12s", "vac(mbar)");
  return append(name, SampleHeaderLine(0), heads, MertepLineText());
}

bool WriteLake336Log(std::string& text) {
  const CrandelState& st = Program_State;
  // The text tells the caller the outcome: this message without a connection, the file name alone
  // when the write fails, and the name with the record on success.
  text = "LakeShore336 - connection ERROR";
  if (Lake336.Handle <= 0) return false;
  std::string name = morvelan::ChangeFileExt(st.Methods.DataFile.empty() ? "Test" : st.Methods.DataFile, ".lake336");
  if (name.find('/') == std::string::npos) name = morvelan::JoinPath(st.DataDirectory, name);
  text = name;
  const char letters[4] = {'A', 'B', 'C', 'D'};
  for (size_t i = 0; i < 4; ++i) {
    std::string reply;
    int code = -1;
    // The tests run from left to right and stop at the first failure, so the code is looked at
    // only after a good reply. With any other status the input keeps its last value in Lake336Log,
    // and that value is written again.
    if (Lake336Send(morvelan::FormatText("RDGST? %s", std::string(1, letters[i]))) && Lake336Read(reply) &&
        morvelan::StrToIntOk(morvelan::DelBlanks(reply), code) && (code == 0 || code == 16 || code == 32)) {
      double sensor = 0, time = 0;
      LakeReadSensor(Lake336, letters[i], sensor, time);
      Lake336Log.Sensor[i] = sensor;
    }
  }
  const bool diode = st.DiodeCalibrationOn || Settings.DiodeVoltage;
  // Runs before the record is put together, since the record and the chart take the voltage from
  // ResistivityResult.
  if (diode) MeasureDiodeVoltage(17);
  std::error_code ec;
  std::string head;
  if (!std::filesystem::exists(name, ec)) {
    head = morvelan::FormatText("%10s ", "T[K]");
    for (char l : letters) head += morvelan::FormatText("%12s ", morvelan::FormatText("Sensor%s", std::string(1, l)));
    if (diode) head += morvelan::FormatText("%12s ", "Diode[V]");
    head += morvelan::FormatText("%12s %12s ", ChannelDefs[13].Name, ChannelDefs[14].Name);
    head += morvelan::FormatText("%12s ", "Date(days)");
    // The zero point of the "Date(days)" column, set when the file is started: a record 12 hours
    // later gets 0.5.
    Lake336Log.Created = morvelan::Now();
  }
  std::string record = morvelan::FormatText("%10.3f ", Readings[Ch_Treg].LastValue);
  for (double v : Lake336Log.Sensor) record += morvelan::FormatText("%12.6f ", v);
  if (diode) record += morvelan::FormatText("%12.6f ", ResistivityResult.Voltage);
  record += morvelan::FormatText("%12.6f %12.6f ", Readings[13].LastValue, Readings[14].LastValue);
  record += morvelan::FormatText("%12.6f ", morvelan::Now() - Lake336Log.Created);
  // Written directly and not through append: a record that fails here is not held, and each
  // failure queues its own warning.
  std::ofstream out(name, std::ios::binary | std::ios::app);
  if (out) {
    if (!head.empty()) out << head << "\r\n";
    out << record << "\r\n";
    out.flush();
  }
  if (!out) {
    QueueRunWarning(morvelan::FormatText("%s: File access error #%d", name, errno != 0 ? errno : 5));
    return false;
  }
  text = name + "\r\n" + record;
  // Reached only after a successful write, so the chart gets no point that the file lacks. Without
  // the diode its voltage is passed as 0.
  View().AddCalibrationPoint(Readings[Ch_Treg].LastValue, diode ? ResistivityResult.Voltage : 0.0, Lake336Log.Sensor);
  return true;
}

// True when nothing is held any more, also when nothing was held at the start. The entries stay in
// the list with empty records, ready for the next append.
bool WriteHeldRecords(bool lastChance) {
  bool all = true;
  for (HeldRecords_Type::File& f : HeldRecords.Files) {
    if (f.Records.empty()) continue;
    if (data_folder_error() == 0 && append_lines(f.Path, f.Head1, f.Head2, f.Records, nullptr) == 0) {
      f.Records.clear();
      continue;
    }
    if (lastChance) {
      // The data folder is still out of reach: the settings folder, where
      // the measurement log goes in that case, takes the records.
      const std::string alternate = morvelan::JoinPath(morvelan::SysVar.WinDir, std::filesystem::path(f.Path).filename().string());
      // The same file name in the other folder, with the stored head lines if the file is new
      // there.
      const int error = append_lines(alternate, f.Head1, f.Head2, f.Records, nullptr);
      if (error == 0) {
        // The message takes the number of records, so it has to be queued before the list is
        // cleared.
        QueueRunWarning(morvelan::FormatText("%s: %d records saved in %s", f.Path, static_cast<int>(f.Records.size()),
                                             alternate));
        f.Records.clear();
        continue;
      }
      QueueRunWarning(morvelan::FormatText("%s: File access error #%d", alternate, error));
    }
    // Reached when the data file failed and there was no last chance, or the alternate failed as
    // well. The records stay held, so a later call can try again.
    all = false;
  }
  return all;
}

// Drops the unwritten records for good along with the stored head lines. The path must match
// exactly, and an unknown one changes nothing. The next append makes a fresh entry, whose first
// failure warns again.
void ForgetHeldRecords(const std::string& path) {
  auto& files = HeldRecords.Files;
  files.erase(std::remove_if(files.begin(), files.end(), [&](const HeldRecords_Type::File& f) { return f.Path == path; }),
              files.end());
}

// The hooks capture nothing: they work on Program_State, not on the state passed in. Their results
// are dropped, so a failed write is known only through the run warnings.
void InstallDataFileHooks(CrandelState& state) {
  state.Hooks.WriteMertepLine = [] { WriteMertep(); };
  state.Hooks.WriteCalibrationLine = [] {
    std::string text;
    WriteLake336Log(text);
  };
}

}  // namespace crandel
