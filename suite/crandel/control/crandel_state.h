// The central program state of Crandel (one object per run): the measuring
// cell and its options, the instruments it uses, the run flags and titles;
// the cell-type defaults that the owners of the other settings apply; and
// ConfigureCell, the cell set-up from the command line.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace crandel {

// Cell types (CellType).
constexpr int Cell_LT_Bulk = 1, Cell_LT_Film = 2, Cell_LT_SSE = 3, Cell_HT_Bulk = 4;
// Instrument indices of DeviceUsed (as DeviceNames of the bus layer).
enum DeviceIndex {
  Dev_Keithley2001 = 0, Dev_Keithley2400 = 1, Dev_Keithley2182A = 2, Dev_Agilent34970A = 3,
  Dev_LakeShore336 = 4, Dev_LakeShore331 = 5, Dev_Eurotherm = 6, Dev_BK8600 = 7, Dev_K8055 = 8,
  Dev_Deditec = 9, Dev_HP34401A = 10, Dev_CS4 = 11
};
constexpr int Device_Slots = 12;

// The voltage channel of the Seebeck measurement by cell.
enum class SeebeckChannelChoice { NanoVWhen2182A, NanoV, DeltV };

// Defaults that the cell type gives the settings of other parts of the
// program (the settings file may replace them later).
struct CellDefaults {
  int ThermocoupleType = 2;                  // 0 S, 1 K, 2 E
  double GradientRefLow = 3, GradientRefHigh = 300;  // K
  double TMin = 0, TMax = 350;               // measurement temperature range, K
  double GradientLow = 0.5, GradientHigh = 2.0;  // desired gradients at the references, K
  double GradientFactor = 0.5;               // mA/sqrt(K)
  double Ramp = 1;                           // K/min
  double HeaterMax = 4, HeaterMin = 0.02;    // gradient-heater current, mA (the maximum is also the initial current)
  double HeaterResistance = 8170, HeaterCorrection = 100;  // Ohm
  double Protection2400 = 20;                // V
  int ResistivityChannel = 6;                // 0: not set
  SeebeckChannelChoice SeebeckChannel = SeebeckChannelChoice::NanoVWhen2182A;
  std::optional<bool> DiffusivityFirstEnabled;  // empty: left as it is
  bool LowTemperatureCell = true;
};
CellDefaults CellTypeDefaults(int cellType);

// The current sample (filled by the program editor, read by the measurement
// and file parts while the editor is built).
struct tSample {
  std::string Sample_ID;
  std::string DataFile;    // full path of the measurement's data file
  std::string Header;      // free header line
  std::string DataName;    // DataFile without folder and extension
  std::string Date;        // taken from a results-file header
  double Width_mm = 0, Thickness_mm = 0, Contact_Dist_mm = 0, Length_mm = 0;
  double Weight_g = 0;
  double Size_Factor = 0;  // contact distance / (width x thickness), 1/m
};

// The chosen measurement methods and the gradient settings of the program
// editor, defaults as at start.
struct ChosenMethods {
  bool Measure_SSE_hyst = false, Measure_Resistivity = false, Measure_Seebeck = false;
  bool Measure_Thermal = false, Measure_General = false;
  double Desired_Gradient_at_003K = 0.5, Desired_Gradient_at_300K = 2.0;  // K
  bool Desired_Gradient_Log = false;
  double GradientCurrent = 0.5;  // mA
  double RampRate = 1;           // K/min
  int CellSensor = 2;
  bool CalibrationMode = false;
  std::string DataFile;
  std::string DataExtension = "txt";
  bool DataFileExists = false;
  bool SebOrThc() const { return Measure_Seebeck || Measure_Thermal; }
};

// Calls from the instrument drivers into later parts of the program (the
// reading cycle, re-initialisation, the magnet channel, the reading status),
// set by the part that owns each; unset, a call does nothing.
struct CrandelHooks {
  std::function<void()> ReadingCycle;
  std::function<void()> StopReading;
  std::function<bool()> InitDevices;
  std::function<bool(bool)> InitVoltsNanoKeit;  // show
  std::function<bool(bool)> InitVoltsMultKeit;
  std::function<bool(bool)> InitEurotherm;
  std::function<void()> ResetDevices;
  std::function<void()> ResetAllChannelStats;
  std::function<double()> ReadMagnetChannel;  // the field, T
  std::function<double()> MerOdpor2p;         // two-point resistance, Ohm
  std::function<void(const std::string&)> ShowReadStatus;
  std::function<void(int)> ShowRunState;
  std::function<void(const std::string&, int)> ShowStepStatus;
  // The voltmeters' defaults applied after the settings file gave them, and
  // whether the nanovoltmeter is open on the bus.
  std::function<void()> NanoKeitSetDefaults;
  std::function<void()> MultKeitSetDefaults;
  std::function<bool()> NanoVoltmeterOpen;
  // The 2001's burst duration in ms for a trigger count and NPLC.
  std::function<double(int, int)> MultKeitReadingTime;
  // The files part's lines of the reading cycle: one ".mertep" line, one
  // diode-calibration line.
  std::function<void()> WriteMertepLine;
  std::function<void()> WriteCalibrationLine;
  // The program editor shown modally; true when accepted with OK.
  std::function<bool()> OpenProgramEditor;
};

struct CrandelState {
  int CellType = Cell_LT_Bulk;
  int SseCellVariant = 3;
  bool MagnetOption = false;
  bool EurothermOption = false;
  std::array<bool, Device_Slots> DeviceUsed{};
  int DeviceCount = 8;
  int ThermocoupleType = 2;
  bool NoInstrumentMode = false;
  bool DevicesConnected = true;
  bool DevicesInitialized = false;
  bool ReadingOn = false;
  bool MeasurementOn = false;
  bool ProgramReady = false;
  bool ShutdownOnExit = false;
  int StabChannel = 3;
  bool FirstPaintDone = false;
  bool StartupBusy = false;
  std::string ProgramTitle;
  std::string WindowTitle;
  std::string CellLabel;
  std::string ManualViewer;
  // The program name of the single-instance test (tests give one that no
  // process has, so a copy of the program started by another test does not
  // count as a second instance).
  std::string InstanceName = "crandel";
  int RunStatePanel = 0;
  double ScreenScale = 1;
  std::string DataDirectory = "d:/SebData";
  // Values that later parts own, kept here so that every part reads one object.
  bool MagnetAvailable = false;  // magnet supply and monitor connected
  bool MagnetInUse = false;      // the run measures in a field ("Mag" among its types)
  double CurrentSetpointT = 0, CurrentSetpointM = 0, CurrentSetpointH = 0;  // the run's point
  bool SPointActive = false;     // the run's point is a temperature sweep
  bool DiffusFastCycle = false;  // the diffusivity measurement's fast reading cycle
  // A diode calibration runs: the reading cycle writes a calibration line
  // whenever Treg has moved far enough from the last one.
  bool DiodeCalibrationOn = false;
  double LastCalibrationTemperature = 0;
  std::string ParametersFolder;  // Device.ini of the Eurotherm and CS-4; the Ini folder at start
  std::string IniFolder;         // the suite's Ini folder
  tSample Sample;
  // The program's text listing and its range text "T=%1.0f,%1.0fK M=..."
  // (the program editor fills them).
  std::vector<std::string> ProgramListing;
  std::string ProgramRangesText;
  ChosenMethods Methods;
  // Warnings of a run, kept for the one box at its end (never modal mid-run).
  std::vector<std::string> RunWarnings;
  CrandelHooks Hooks;
  CellDefaults Defaults;  // the cell type's defaults, for the owners to apply
  void reset() { *this = CrandelState{}; }
};
// The program's one state object.
inline CrandelState Program_State;

// Program name and build date of the title.
inline const std::string Program_Name = "Crandel";
inline const std::string Build_Date = "17.01.2025";

// The cell set-up of the start: the phase-1 switches of the arguments (case
// ignored, later ones win), cell label, thermocouple type, titles, the
// instruments in use and their count, and the cell type's defaults.
void ConfigureCell(CrandelState& state, const std::vector<std::string>& arguments);

}  // namespace crandel
