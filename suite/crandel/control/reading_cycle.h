// The reading cycle of Crandel: one pass over every active channel in the
// cell type's order (controller set point and heater, temperatures,
// thermocouples, voltages, the computed channels, the magnet and cooling
// watch, vacuum and cooling water), the channel lines of the reading window,
// the two-point contact resistance, the front-panel texts of the meters and
// the temperature profile. Every wait of the program repeats the cycle.
#pragma once

#include <string>
#include <vector>

namespace crandel {

struct CrandelState;

// State of the cycle that lives for the program run.
struct ReadingCycle_Type {
  double Tcold = 0;              // K, the cold junction: Tabs's last value
  bool MagnetOverCritical = false;  // the sweep to zero was sent for this excursion
  int RangeCorrections = 0;      // heater ranges set back to 3 (High)
  bool RangeOffLogged = false;   // one log entry per excursion of range 0
  bool TregValid = false;        // Treg's last reading came from the controller
  double Pressure = -1;          // mbar, -1: no reading
  bool ContactsOk = false;
  int RangeIndex = 0;            // of the two-point measurement, 0: none chosen
  double TwoPointResistance = 0; // Ohm, the last two-point result
  double TwoPointV1 = 0, TwoPointV2 = 0, TwoPointV4 = 0;  // Ohm, HT-BULK contacts
  int SeebeckTrig = 10, SeebeckNplc = 2;  // burst chosen for the Seebeck voltage
  double MagnetT1 = 0, MagnetT2 = 0;
  double Field = 0;              // T, the last field read
  std::string CycleText;         // the last text of LabelR2
  // The profile charts: positions (mm) and values, with the fitted line.
  std::vector<std::pair<double, double>> ProfilePoints, ProfileLine;
  bool ProfileVisible = false;
  void reset() { *this = ReadingCycle_Type{}; }
};
inline ReadingCycle_Type CycleState;

// The temperature limit that the initialisation gives the Lake Shore 336
// ("TLIMIT"); its heater drops to range 0 above it.
constexpr double Lake336_Temperature_Limit = 350.0;

void ReadingCycle();
void ReadTemperatureChannel(int channel);
void ReadVoltageChannel(int channel);
double ReadMagnetChannel(int channel);
void ReadControllerHeater(int channel);
void ReadControllerSetpoint();

void DeriveDifference(int a, int b, int c);
void DeriveDifferenceChecked(int a, int b, int c, int d);
void DeriveSampleTemperature(int a, int b, int c, int tabs);
void DeriveResidualSum(int a, int b, int c, int d, int e);
void DeriveSeebeck(int a, int voltage, int upper, int tabs, int lower);

void ReadMagnetCurrent(double& field);
void ReadMagnetTemperatures();
void CoolingByField(double field);
void ReadVacuum();
void ReadCoolingWater();

double MerOdpor2p(int scannerChannel);

std::string FormatFixedWidth(int width, int decimals, double value);
// The line text of a channel (also what ShowChannelLine shows).
std::string ChannelLineText(int channel, int decimals, char mark);
void ShowChannelLine(int channel, int decimals, char mark);
void ClearChannelLine(int channel, int decimals);
void SetChannelMark(int channel, char mark);

void DisplayEnable(bool on);
void DisplayText(const std::string& text);
void DisplayMessageMode(const std::string& text);

void ShowTemperatureProfile();
void ShowTemperatureProfileHT();
void AddSpecialGraphPoint(int graph);

bool MultKeitReadMicroVolts(double& mean, double& deviation, double& time, int startRange, int scannerChannel);
bool NanoKeitReadMicroVolts(double& mean, double& deviation, double& time, int startRange);

// Sets the drivers' hooks that this part answers: the 2001 terminal's
// "Loop" reading cycle and the refrigerator's magnet channel.
void InstallReadingCycleHooks(CrandelState& state);

}  // namespace crandel
