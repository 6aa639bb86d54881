// Pelmora's logic without widgets: the measurement table sg0 and the view
// table sg1, the group list of field loops, the loop evaluation, the results
// table and the readers of Crandel's measurement files and of PPMS Hall and
// Nernst files. The main window shows this state; tests drive it directly.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "suite/common/grid_cells.h"

namespace pelmora {

using morvelan::TGridCells;

// Colours as TColor values (blue-green-red byte order); clWindow stands for
// the window colour of the desktop theme.
constexpr unsigned clWindow = 0x80000005u;
constexpr unsigned clLightRed = 0xDDDDFFu;
constexpr unsigned clMoneyGreen = 0xC0DCC0u;

// Columns of the measurement table sg0 and the view table sg1.
enum Column {
  colRow = 0, colTset, colTreg, colTabs, colTheat, colTup, colTdn, colSignal, colField,
  colHeatMA, colHeatMW, col2pRes, colDate, kTableColumns
};

// The header kinds of measurement files: 1-7 the known head lines, 8 PPMS
// Nernst, 9 PPMS Hall, 10 the ".merstab" head line Crandel writes today.
constexpr int kKindNernst = 8;
constexpr int kKindHall = 9;
constexpr int kKindMerstab = 10;

constexpr int kMaxGroups = 1000;
// Each branch list of the symmetrisation keeps at most this many points.
constexpr int kBranchCapacity = 20000;
// A line fit uses at most this many of the points it collected.
constexpr int kRegressionCapacity = 10000;

struct TSeriesData {
  std::vector<double> X, Y;
  std::vector<std::string> Labels;  // label points only
  std::string Title;
  bool Visible = true;
  void Clear() { X.clear(); Y.clear(); Labels.clear(); }
  void Add(double x, double y, const std::string& label = std::string()) {
    X.push_back(x);
    Y.push_back(y);
    Labels.push_back(label);
  }
  int Count() const { return static_cast<int>(X.size()); }
};

struct TLabelData {
  std::string Caption;
  unsigned Color = clWindow;
};

// One entry of the group list (entry 0: all rows with heater current).
struct TGroupEntry {
  double Tset = 0, HeaterMA = 0;
  int Rows = 0, Drift = 0, First = 0, Last = 0;
  int LinRegPoints = 3, LinRegPoints2 = 3;  // stored twice, as the evaluation file keeps it
  int UDMinus = 0, UDPlus = 0;               // 0 "ud", 1 "up", 2 "dn"
};

struct TEvalResults {
  double Offset = 0, Amplitude = 0, ZeroFieldStep = 0;
  double HcRaw1 = 0, HcRaw2 = 0, Hcoer1 = 0, Hcoer2 = 0;
  double A1 = 0, B1 = 0, R1 = 0, A2 = 0, B2 = 0, R2 = 0;
};

// The evaluation controls of the control panel, as values.
struct TControls {
  int SpinEdit1 = 1, SpinEdit1Max = 1;  // first row
  int SpinEdit2 = 1, SpinEdit2Max = 1;  // last row
  int SpinEdit3 = 0;                    // drift (per minute x drift scale)
  int SpinEdit3Step = 1;
  int seHavex = 0, seHavexMax = 0;
  int seLinReg = 3, seLinRegMax = 99;
  int sept = 5;  // exponent of the drift scale
  bool cbMinus = false, cbHavex = true, cbSudaLicha = false, cbLinReg = true, cbLxLy = true;
  int EvenOddMode = 2;    // rgSudaLicha: 4 or 2
  int UDMinus = 0, UDPlus = 0;
  int Normalization = 2;  // 0 "uV", 1 "uV/K (dT=Tup)", 2 "uV/K (dT=Tup-Tdn)", 3 "uV/W"
  bool StopEnabled = false;
};

class PelmoraModel {
public:
  PelmoraModel();

  // ---- tables and group list
  TGridCells sg0, sg1, sgVysl, sgAddVysl;
  std::array<TGroupEntry, kMaxGroups + 1> GroupList{};
  int GroupCount = 0;
  std::vector<std::string> ListBoxTH;
  int ListIndex = -1;  // selected entry of ListBoxTH
  double TsetTolerance = 0.2, CurrentTolerance = 0.2;
  int MinRowsPerGroup = 20;
  int DriftScale = 100000;
  int StartRow = 1;
  bool EventsEnabled = true;
  int DeltaTColumns[2] = {colTheat, colTup};

  // ---- file state
  std::string DataPath, DataName, DataExt, EvalExt = ".pelmora", FirstLine;
  int DataKind = -1;
  int PpmsKind = 2;
  int HallChannel = 0;
  int Havex = 0;
  double FieldTolerance = 1.0;
  double LxLy = 1.0;
  std::string UnitSuffix;  // " cm" once a PPMS Hall file was loaded
  int MacroMark = 0;
  bool StopFlag = false;
  std::vector<std::string> MemoInfo, MemoMac;
  std::string Caption, ProgramTitle = "Pelmora", InitialDir;
  // Lines of the last read evaluation file that were neither key nor entry
  // lines; written back at the end of the file.
  std::vector<std::string> Remarks;

  // ---- controls, read-outs, curves
  TControls Controls;
  TLabelData lbuVR, lbHcoer, lbEvenOdd, lbLinReg, lbLinReg1, lbLinReg2, lbTdelt, lbLxLy;
  TLabelData Label1, Label2, Label3, LabelNd;
  std::array<std::string, 6> StatusPanels{};
  TSeriesData OddSeries, RawSeries, WorkSeries, LinRegPlus, LinRegMinus, Even2Series, Even1Series,
      EvenSeries, TupSeries, TdnSeries, PowerSeries, MarkerSeries;
  TSeriesData ResultSeries, SignalTimeSeries, TimeMarkerSeries, FieldTimeSeries;
  std::string Chart2Title;
  bool Chart3Visible = false;
  TEvalResults EvalResults;
  double dTup = 0, dTud = 0, PowerW = 0;
  int ResultsX = 1, ResultsY = 20;
  std::string Clipboard;
  bool AddedGridsVisible = false;
  int ChartMode = 1;  // 1 data, 2 results, 3 time

  // ---- added curves (the series of Chart1 after the base series)
  struct TAddedCurve {
    TSeriesData Series;
    int Entry = 0;  // the list entry it came from
    unsigned Color = 0;
  };
  std::vector<TAddedCurve> Added;
  TGridCells sgAddSer;
  bool ExportAddedEnabled = false;

  // ---- tables and groups
  void ClearGroupList();
  void CopyGroup(int to, int from) { GroupList[to] = GroupList[from]; }
  void BuildGroupList();
  void FillGroupList();
  void FilterGroupRows();
  void FillDataSeries();
  void EvaluateCurrent();
  void RefreshGroup();
  void EvaluateAll();
  void SplitGroup(int i);
  void DuplicateGroup(int i);
  void ApplyFirstToAll();
  void ApplyLastToAll();
  void SetDriftScale(int scale);
  void ChangeDriftDigits();
  void FillTimeChart();
  void TimeMarkers();
  // A click on row `row` of sg1 marks its point of WorkSeries.
  void SelectViewRow(int row);
  // A left click on point `index` of a series of Chart1: returns the row of
  // sg1 to select for WorkSeries (-1 otherwise, the point is labelled).
  int ClickChartPoint(const TSeriesData& series, int index, bool leftButton);

  // ---- loop evaluation
  void EvaluateLoop(int drift, int first, int last);
  // Straight-line fit through the first min(n, 10000) points of RegX, RegY.
  bool LinRegXY(int n, double& a, double& b, double& r) const;
  std::string RegressionText(double a, double b, double r) const;
  std::vector<double> RegX, RegY;

  // ---- results
  void ResultsHeader();
  void BlockAverages();
  void WriteResultRow();
  void ResultsGraph();
  void CopyResults(bool added);

  // ---- added curves, exports and macros
  void PlotAdd();
  void ClearAdded();
  void ShowAddedGrids(bool show) { AddedGridsVisible = show; }
  void ApplyNormToAdded();
  void UpdateAddedButtons() { ExportAddedEnabled = !Added.empty(); }
  bool ExportAdded(const std::string& path);
  // The name the save dialog proposes for ExportVisible.
  std::string ExportVisibleName() const;
  bool ExportVisible(const std::string& path);
  void RunMacro(const std::string& path);
  bool SaveMacro(const std::string& path);
  // The normalisation captions, and the same without blanks.
  static const char* const kNormCaptions[4];
  static std::string NormKey(int item);

  // ---- files
  void OpenDataFile(const std::string& path, int filterIndex);
  std::string ReadEvaluationHeader(const std::string& path);
  // The evaluation file beside the data file (extension EvalExt).
  bool SaveEvaluationFile();
  bool OpenEvaluationFile();
  bool ReadCrandelFile(const std::string& path);
  bool ReadPpmsHall(const std::string& path);
  bool ReadPpmsNernst(const std::string& path);
  void ResetColumnIndices() { ColumnIndex.fill(-1); }
  // 1-based column of each known name in the file, -1 when absent.
  std::array<int, 16> ColumnIndex{};

private:
  int SelectedEntry() const { return ListIndex; }
  bool IsHall() const { return DataKind == kKindHall; }
  void CoerciveFields(double& neg, double& pos, bool edges);
};

// A date-time text "dd.mm.yyyy hh:nn:ss" (seconds optional) as days since
// 30.12.1899; false and 0 when it does not parse.
bool DateTimeFromText(const std::string& s, double& days);
// The text parsed leniently, rounded to d decimals, as the shortest text.
std::string RoundedText(const std::string& text, int d);
// A header with the micro sign as the single ANSI byte B5 reads as UTF-8.
std::string MicroSignToUtf8(const std::string& s);

}  // namespace pelmora
