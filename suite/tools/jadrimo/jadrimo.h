// Jadrimo, the transport program: the column sets of BoltzTrap's .trace,
// .condtens, .halltens and .invmass files, the transport table read from
// one of them (with the .intrans Fermi energy and the .outputtrans cell
// volume), the derived trace columns, and the doping level found by
// interpolation at a carrier number N0, as a plain state object. The table
// grows with the file, up to 180 temperatures of 5000 rows each.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace jadrimo {

constexpr int MaxColumns = 30;
constexpr int MaxTemperatures = 180;
constexpr int MaxRows = 5000;
constexpr double LorenzNumber = 2.443004509073666e-08;  // W Ohm / K^2
constexpr double Bohr3ToCm3 = 1e-24 * 0.1481848896518616;
constexpr uint32_t LightRed = 0xDDDDFF;

struct ColumnSet {
  int F = 0, C = 0;
  std::array<std::string, MaxColumns + 1> title{};
  std::array<double, MaxColumns + 1> scale{};
  std::vector<int> leftDefaults, rightDefaults;
};

// The four kinds, built once by InitColumnTables: "trace", "condtens",
// "halltens", "invmass".
const ColumnSet* FindColumnSet(const std::string& kind);

// One temperature's rows; index 0 holds the values at the doping level.
struct TemperatureRows {
  double T = 0;  // negative: no doping level found at this temperature
  std::vector<double> EF, N;
  std::vector<uint8_t> EFok, Nok;
  std::array<std::vector<double>, MaxColumns + 1> value;  // columns 4..30
  std::array<std::vector<uint8_t>, MaxColumns + 1> ok;
  int Rows() const { return static_cast<int>(EF.size()) - 1; }
};

// A mantissa followed directly by a signed exponent without its "E", as
// these codes write exponents of three digits ("1.25-105"): an "E" goes
// before the first "-" and the first "+" after the first character.
bool ParseExponentReal(const std::string& text, double& value);
// A field of a transport file: such exponent forms first, then StrToRealOk,
// then the exponent retry.
bool ParseTransportField(const std::string& text, double& value);

// A chart series of the plots: points, title, axis, visibility, colour.
struct PlotSeriesData {
  std::string title;
  std::vector<std::pair<double, double>> points;
  bool visible = true, right = false, hollow = true;
  uint32_t color = 0;
};

// Removes every " [YR]" and " [YL]" (letters compared without case).
std::string StripAxisTags(const std::string& text);

class Jadrimo {
public:
  // ---- active column set
  std::string kind;
  int F = 0, C = 0;
  std::array<std::string, MaxColumns + 1> title{};
  std::array<double, MaxColumns + 1> scale{};
  std::array<bool, MaxColumns + 1> selected{}, rightAxis{}, savedSelected{}, previous{};
  std::array<int, MaxColumns + 1> seriesIndex{};
  std::string defaultZtHeader;

  // ---- the transport table
  std::vector<TemperatureRows> temps;  // temperature i is temps[i - 1]
  int nT() const { return static_cast<int>(temps.size()); }
  double FermiEnergy = 0, Volume = 1e-22, N0 = 0, NeMin = 0, NeMax = 0;
  double ComparedEF = 0;
  int NT = 0;
  bool DerivedTracePresent = false;
  bool Fatal = false;
  std::string FileName;
  std::string ChartTitle;
  std::array<std::string, 8> Panels{};
  uint32_t StatusColor = 0;  // 0: the button face; LightRed when E_F is off
  int SelectedTemperature = 1;  // seTK
  bool UpDnEnabled = false;

  Jadrimo();
  void TakeExtension(const std::string& fileName);
  bool SetupColumns(const std::string& fileName);
  bool ReadTransportFile(const std::string& fileName);
  // Error #4, #5 and #6: the message and the fatal flag.
  void ReportError(int code);
  // 0 neither, 1 "_up", 2 "_dn"; the names with "_up", "_dn", "_up&dn".
  int SpinPartnerNames(std::string& up, std::string& dn, std::string& both) const;
  bool PartnerAvailable() const;
  void ComputeDopingLevel();
  // The doping-level E_F at the selected temperature, and the status text.
  std::string ComparedText;

  // ---- plots: series 0 "E_F", 1 "OBS", then the column series
  std::vector<PlotSeriesData> series;
  int PlotMode = 2;
  bool YRDown = false, ENDown = false;
  std::vector<std::pair<double, double>> observed;  // at most 1000
  int DopingSpin = 0;  // seNe: N0 = value / 100
  void BuildSeries();
  void PlotAgainstEnergy(int i);
  void PlotAgainstTemperature(int r);
  void ApplyLegendChecks();  // after the legend changed series visibility
  std::string SeriesBaseTitle(int k) const;

  // ---- exports and observed data
  std::string ZtFileName(const std::string& transportFile) const;
  bool SaveTable(const std::string& chosenName);  // empty: the ZT name
  std::string LastSaved;
  void SelectZtColumns();
  void RestoreChecked();
  bool ReadObserved(const std::string& fileName);

  // ---- start-up: the command line in two passes, the read and the doping
  // level; true when the program is to close (a fatal error or "ex").
  static const std::string VersionLine;  // "Jadrimo V250515lamlor"
  bool StartUp(const std::vector<std::string>& args);
  bool OpenTransportFile(const std::string& fileName);  // File > Open; false: fatal

  // ---- spin channels
  bool SpinZtNames(std::string& up, std::string& dn, std::string& both) const;
  bool SpinZtFilesExist() const;
  bool CombineSpinChannels();

private:
  void ClearTable();
  bool StoreRow(double ef, double t, double n, const std::array<double, MaxColumns + 1>& col, int& index);
};

}  // namespace jadrimo
