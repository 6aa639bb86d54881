// The measurement program of Crandel: the program text (rows, named
// parameters, procedures and their calls), its normalised rows ("segments")
// and their expansion into measurement points, the sample's size factor,
// the data-file name, the start checks and the estimated time. Plain data
// and functions; the program editor TZadejDlg shows them.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace crandel {

constexpr int Max_Program_Points = 10000;
constexpr int Max_Parameters = 100;
constexpr int Max_Procedures = 50;
constexpr int Max_Call_Expansions = 20;

// One grid row: label, run mark, Start, End, Step, Data, TMH (cells 0..6).
struct ProgramRow {
  std::array<std::string, 7> Cells;
};

struct ProgramPoint {
  double T = 0, M = 0, H = 0;  // K, T, mA
  char Letter = 'T';
  int Segment = 0;
};

struct ProgramParameter {
  std::string Name;
  double Value = 0;
};

struct ProgramProcedure {
  std::string Name;
  std::vector<std::string> Body;
};

struct ProgramModel_Type {
  std::vector<std::string> ProgramText;  // the editor's text box
  std::vector<ProgramRow> Rows;          // grid rows 1..n as [0..n-1]
  std::vector<ProgramParameter> Parameters;
  std::vector<ProgramProcedure> Procedures;
  std::array<double, 4> RememberedStep{0, 2, 0.1, 1};  // by quantity 1 T, 2 M, 3 H
  std::vector<ProgramPoint> Points;                    // points 1..PointCount as [0..]
  int SegmentCount = 0;
  bool FieldUsed = false;
  int PointsDone = 0;  // the run's measured points
  bool Dirty = false;  // the program changed since the last SET
  std::string SegmentsLabel, EstimatedTime;
  std::vector<std::string> PointList;
  std::string InfoText;
  bool FirstPointNotTemperature = false;
  void reset() { *this = ProgramModel_Type{}; }
  int PointCount() const { return static_cast<int>(Points.size()); }
};
inline ProgramModel_Type ProgramModel;

// A word as a value: a real, or a parameter name as "<name>", "-<name>" or
// "+<name>"; false when it is neither.
bool ParseValueOrName(const std::string& word, double& value, bool& isName);
// A program row from a line: the five cells (names kept, or replaced by
// their values when `replaceNames`); false when the line is no row.
bool ParseProgramRow(const std::string& line, bool replaceNames, ProgramRow& row);
// Normalises the values of a segment of quantity q (1 T, 2 M, 3 H); the
// count of points, 0 for an invalid row.
int NormalizeSegment(int q, double& start, double& end, double& step, int count);
// Parses and normalises one row, rewrites its cells; the count (0: invalid).
int UpravRadkuTe(ProgramRow& row, double& start, double& end, double& step, char& letter, int& quantity);
// The text into rows and points.
void ApplyProgramText(const std::vector<std::string>& lines);
// The rows into the point table, labels, marks, point list and time.
void SestavTpg();
void ComputeSizeFactor();
double MinutesPerPoint();
// Sets the data file from a path ("" for none) with the data extension.
bool SetDataFileName(const std::string& path, const std::string& extension);
// Whether the editor's OK may be pressed; `missing` lists what is missing.
bool CheckStart(std::string* missing = nullptr);
void ClearSample();
void SetCalibrationMode(bool measurement);
// The editor's method boxes: the click rule of one box.
enum MethodBox { Box_SSE, Box_Resistivity, Box_Seebeck, Box_Thermal, Box_General };
void SetMethodBox(MethodBox box, bool checked);
bool MethodBoxShown(MethodBox box);
void RozdelAktivniSegment();
void NewProgram();
// The defaults of the methods for the cell (every shown box but General checked).
void InitProgramEditor();

}  // namespace crandel
