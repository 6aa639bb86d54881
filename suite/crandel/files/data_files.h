// The results file (".txt") and the raw file (".raw") of a measurement, the
// sample header line both begin with, and the marker file of a running
// measurement ("Crandel_Measurement.txt" in the temporary folder).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace crandel {

inline const std::string Measurement_Marker_Name = "Crandel_Measurement.txt";

// Mode 0 raw (and .merstab, .mertep), 1 results, 2 .ssedat.
std::string SampleHeaderLine(int mode);
std::string ResultHeaderText();
std::string ResultLineText();
std::string RawHeaderText();
std::string RawLineText();
// Appends one record to DataFile with the extension (".txt" or derived),
// creating it with its two header lines. A record that cannot be written is
// kept as a run warning (log and status text, one box at the run's end).
bool WriteResultLine(const std::string& extension);
bool WriteRawLine();
// One row of the measured-data table read back from a results file.
struct MeasuredRow {
  double Tab_low = 0, dT = 0, L = 0, S = 0, dTabs = 0, Tres = 0, Resistivity = 0, Pnet = 0, Lraw = 0, Cv = 0, D = 0;
  double Hmean = 0, Tabs = 0, Le = 0, Ea = 0, TEa = 0;
  double Tset = 0;  // the set temperature when the row was added
  bool EaValid = false;
  int Point = 0, File = 0;
};
struct MeasuredData_Type {
  std::vector<MeasuredRow> Rows;
  int FileCounter = 0;
  bool FieldColumn = false;
  void reset() { *this = MeasuredData_Type{}; }
};
inline MeasuredData_Type MeasuredData;

// Point n of a run or a recalculation into the measured-data table (it
// replaces an older row of that number), from the evaluation results, and
// into the measured-data window.
void RecordEvaluatedPoint(int n);

// The sample header line back into the sample record.
void ParseSampleHeader(const std::string& line);
// A results file into the measured-data table; it becomes the data file.
// False (the message queued) when it cannot be read.
bool ReadResultsFile(const std::string& path, bool clear);
// The general-stability, spin-Seebeck and all-readings files.
bool WriteMerstab();
bool WriteSsedat();
bool WriteMertep();
// The diode-calibration log ".lake336": the 336's four raw sensor readings
// (an input that does not answer valid keeps its previous one), the diode
// voltage when measured, Vup and Vdown, and days since the file was made.
struct Lake336Log_Type {
  std::array<double, 4> Sensor{};
  double Created = 0;  // 0 when the file existed before: plain day numbers
  void reset() { *this = Lake336Log_Type{}; }
};
inline Lake336Log_Type Lake336Log;
// One record; `text` gets "LakeShore336 - connection ERROR" when the 336 is
// not open, else the path, CR LF and the record. False when nothing was written.
bool WriteLake336Log(std::string& text);
// Records that could not be written, per file in the order they came; they
// stay in memory and go ahead of the file's next record.
struct HeldRecords_Type {
  struct File {
    std::string Path, Head1, Head2;
    std::vector<std::string> Records;
  };
  std::vector<File> Files;
  void reset() { *this = HeldRecords_Type{}; }
};
inline HeldRecords_Type HeldRecords;
// The held records to their files; on the last chance (the run's end) those
// still unwritable go to a file of the same name in the settings folder,
// each outcome a run warning. True when nothing is held any more.
bool WriteHeldRecords(bool lastChance);
// A file's held records dropped (a recalculation's temporary file).
void ForgetHeldRecords(const std::string& path);
std::string MerstabLineText();
std::string SsedatLineText();
std::string MertepLineText();
void WriteMeasurementInfo();
struct CrandelState;
// The reading cycle's ".mertep" line hook.
void InstallDataFileHooks(CrandelState& state);
void DeleteMeasurementInfo();
void SetMeasurementFlags();
void ClearMeasuredData();
// The run's point (T, M, H) cleared.
void ClearCurrentPoint();
// The stability window's segment gauge: n of `of`.
void ShowSegmentProgress(int n, int of);
// The measured data, the evaluation dialog's status fields and graphs, the
// resistivity dialog's and the sample window's memos cleared; the sample
// window's caption " Sample" and the main window's sample labels refreshed.
void ClearAllDisplays();

}  // namespace crandel
