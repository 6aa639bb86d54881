// The measurement channels of Crandel: the channel table (25 reading
// channels and the names of the graph-only quantities, with the instrument
// channel codes and reading-window rows per cell type; the table itself sits
// in channel_table.cpp), the per-channel reading records with their
// statistics and stability test, the cycle bookkeeping, the channel presets
// and stability waits of a measurement, and the stability chart's data.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace crandel {

struct CrandelState;

constexpr int Channel_Rows = 30;      // rows 0..29 of the table
constexpr int Reading_Channels = 25;  // rows 0..24 are read
constexpr int Reading_History = 200;  // stored readings per channel
constexpr int Fit_Count = 20;         // stored readings the time fit of the window needs

// Channel numbers used by name.
enum ChannelNumber {
  Ch_Treg = 0, Ch_Treg2 = 1, Ch_OP = 2, Ch_Tabs = 3, Ch_H = 4, Ch_Tdown = 5, Ch_Tup = 6, Ch_Theat = 7,
  Ch_Tsink = 8, Ch_NanoV = 9, Ch_DeltV = 10, Ch_DeltaT = 11, Ch_Seb = 12, Ch_Vup = 13, Ch_Vdown = 14,
  Ch_Vheat = 15, Ch_Vsink = 16, Ch_Vabs = 17, Ch_V1 = 18, Ch_V2 = 19, Ch_V3 = 20, Ch_V4 = 21, Ch_Seb2 = 22,
  Ch_Vsum = 23, Ch_TSamp = 24
};

// Instrument channel codes: 0 not read, -1 computed, -2 thermocouple
// temperature from its voltage channel, 1..10 2001 scanner, 21..24 controller
// input A..D, 25 controller heater, 31 CS-4 current, 41 2182A, 91 34401A,
// 101..120 34970A.
constexpr int Code_None = 0, Code_Computed = -1, Code_Thermocouple = -2;

struct ChannelDef {
  std::string Name;  // at most 10 characters, padded on the left, unit in brackets
  double LimAbs = 1, LimRel = 0, LimTabs = 0;
  int32_t LimN = 10;
  bool Stab = false;  // the channel takes part in the stability test
  double Min = 0, Max = 0;
  int Decimals = 3;
  // Per cell type 1..4 (index 0 unused): code and 1-based row (-1: not used).
  std::array<int, 5> CellCodes{}, CellRows{-1, -1, -1, -1, -1};
  // Installed for the cell in use.
  int Code = 0;
  int Row = -1;
};

// The active channel table.
inline std::array<ChannelDef, Channel_Rows> ChannelDefs;

// The table as built (before any cell adjustment).
std::array<ChannelDef, Channel_Rows> DefaultChannelTable();
// The stored LT-SSE variant rows ("-ssecell2", "-ssecell3") of codes 0..24.
std::array<int, Reading_Channels> SseVariantCodes(int variant);

// The channel table for the state's cell: the built table, the LT-SSE
// renames and flags and its variant row, nanoV unflagged for LT-BULK and
// LT-FILM, the HT-BULK +100 rule, the cell's codes and rows installed, and
// the rows copied into every stability set in use. Also clears the reading
// records and the cycle bookkeeping.
void ConfigureChannels(const CrandelState& state);
// Installs the codes and rows of a cell type into Code and Row.
void InstallCellChannels(int cellType);
// Takes a channel's row away in a cell type and moves the rows below up.
void RemoveStabLine(int cellType, int channel);
// Channels with a check box in the reading window (computed ones have none);
// the box shows when the channel has a row.
bool ChannelHasBox(int channel);

// The channel of the upper and lower temperature of deltaT and TSamp.
int LowerTemperatureChannel();

// The partner voltage channel of a thermocouple temperature channel
// (6 -> 13, 5 -> 14, 7 -> 15, 8 -> 16), any other channel itself.
int VoltageChannelOf(int channel);
// The partner after copying the active flag (see channels.cpp).
int LinkChannelActive(int channel);

// ---- reading records and statistics

struct ChannelReading {
  double Average = 0, Average2 = 0, Deviation = 0;
  double FitNewest = 0, FitOldest = 0, TimeNewest = 0, TimeOldest = 0;
  // 1-based, newest first.
  std::array<double, Reading_History + 1> Values{}, Seconds{}, Times{}, DateTimes{};
  std::array<int, Reading_History + 1> Used{};
  double LastValue = 0, LastSecond = 0, LastTime = 0, LastDateTime = 0;
  int N = 0;
  double Ratio = 9.9;
  int Count = 0, UsedCount = 0;
  bool Stable = false, Active = false;
  double Intercept = 0, Slope = 0, R = 0;
  double TimeFit = 0;  // the evaluation's time-fit result of the channel
  std::array<double, 4> Steps{};  // the averaged value stored at each heater step
};
inline std::array<ChannelReading, Reading_Channels> Readings;

// Cycle bookkeeping and the global stability parameters.
struct ChannelStats_Type {
  int CycleCount = 0;
  int CycleLimit = 200;
  int Maximum_Cycles = 200;
  double StdActual_weight = 1.0;
  double Slope_weight = 0.35;
  double ReadingStartTime = 0;  // s; 0: set by the next cycle
  int CurrentStep = 0;          // the run's step number for the step texts
  bool HeaterFirstArmed = false;  // the wait's heater-first target
  double HeaterFirstTarget = 0, HeaterFirstCurrent = 0;
  // NoInstrumentMode readings: the program's own generator.
  std::mt19937 Random{0u};
  void reset() { *this = ChannelStats_Type{}; }
};
inline ChannelStats_Type ChannelStats;

// The reading graphs as the statistics feed them.
struct ReadingGraphs_Type {
  bool Filled = false;       // points are added while reading
  bool UseDateTime = false;  // x is the date-time, else seconds since TimeOrigin
  double TimeOrigin = 0;
  void reset() { *this = ReadingGraphs_Type{}; }
};
inline ReadingGraphs_Type ReadingGraphs;

// The stability window's chart of StabChannel, filled by ShowStabilityWindow.
struct StabilityChart_Type {
  std::string AxisTitle;
  std::vector<std::pair<double, double>> Smer, Save12, Savexm, Sslim, Sdave, Swei;
  bool BoxA = false;   // all stored readings instead of the N of the window
  bool FitTV = false;  // the channel lines show the evaluation's time fit
  bool FitStabEnabled = false;  // the evaluation dialog's "Fit Stab"
  void reset() { *this = StabilityChart_Type{}; }
};
inline StabilityChart_Type StabilityChart;

// Seeds the generator of NoInstrumentMode readings.
void SeedReadingRandom(uint32_t seed);

void AddChannelReading(int channel, double time, double second, double value);
void ClearChannelStats(int channel);
void ResetAllChannelStats();
void TrimOutliers(int channel);
void UpdateChannelStats(int channel);
double ChannelLimitDefine(int channel, double tabsAverage, double average);
double ChannelLimit(int channel);
double SlopeTerm(int channel);
bool StabilityTest(int channel, double threshold);
bool AllChannelsStable();
void ShowStabilityWindow();

// The channel check boxes of the reading window: a box exists for a channel
// with a row; checked and enabled are 1, 0 or -1 (unchanged); afterwards the
// channel's active flag is the box's checked state.
struct ChannelBoxes_Type {
  std::array<bool, Reading_Channels> Checked{}, Enabled{};
  void reset() { Checked.fill(false); Enabled.fill(true); }
  ChannelBoxes_Type() { reset(); }
};
inline ChannelBoxes_Type ChannelBoxes;
void SetChannelBox(int channel, int checked, int enabled);
void CheckAllChannels(bool on);
void EnableAllChannels(bool on);
// StabChannel := channel; the window's choice and chart follow when the
// channel has a row.
void SelectStabChannel(int channel);
void SelectSingleChannel(int channel);

void PresetChannelsRamp();
void PresetChannelsMeasure();
void PresetChannelsTabs();
void PresetChannelsField();

bool RampFinished();
void WaitRampEnd();
void WaitStabilityTabs();
void WaitStabilityField();

// The thermocouple wires' correction in uV/K at T in K.
double ThermocoupleReferenceAt(double kelvin);
// Least-squares line of y on x over n points: R, slope and intercept (all 0
// for fewer than 2 points or a degenerate set).
void LinearFit(const double* x, const double* y, int n, double& R, double& slope, double& intercept);
// Slope of y on x over indices max(centre - before, lower)..min(centre +
// after, upper, last index); 0 with fewer than 2 points.
double LinearFitRange(const std::vector<double>& x, const std::vector<double>& y, int after, int before,
                      int centre, int upper, int lower);

// Resets every module of this header (tests).
void ResetChannelModules();

}  // namespace crandel
