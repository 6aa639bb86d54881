// The resistivity measurement (unit Odpor): the Keithley 2400 drives a
// current from a fixed 1-2-5 table through the sample's front leads in both
// directions, a voltmeter reads the inner contacts, the current is chosen so
// that the voltage lies in a window, and resistance, resistivity, power and
// (from the last three points) an activation energy follow.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace crandel {

constexpr int Odpor_Max_Index = 22;
// mA, index 0..22 (index 0: no current chosen yet).
extern const std::array<double, Odpor_Max_Index + 1> OdporCurrents;

struct ResistivityResult_Type {
  double SetCurrent = 0, Current = 0, Voltage = 0, Deviation = 0, Resistance = 0, Temperature = 0;
  double VoltagePlus = 0, VoltageMinus = 0, Resistivity = 0, ResistivityMOhmCm = 0;
  double ActivationEnergy = 0, ActivationTemperature = 0, TemperatureBefore = 0, TemperatureAfter = 0, Power = 0;
  bool ActivationValid = false;
};
inline ResistivityResult_Type ResistivityResult;

struct ActivationHistory_Type {
  int Count = 0;
  std::array<double, 4> Rho{}, T{}, H{};  // entries 1..3, 1 the newest
};
inline ActivationHistory_Type ActivationHistory;

struct Odpor_Type {
  int CurrentIndex = 0;
  double Lower = 0.0002, Upper = 0.001;  // V
  int Compliance = 3, DiodeCompliance = 3;
  int DiodeMaxIndex = 17;
  double DiodeMaxCurrent = 0.1;  // mA
  int VoltageChannel = 6;
  bool SearchOn = false;
  int CallCounter = 0;
  bool SourceOpen = false;
  std::vector<std::string> Memo;
  std::string CurrentLabel;
  // The search's points (nA, uV) for the evaluation dialog's chart.
  std::vector<std::pair<double, double>> SearchPoints;
  void reset() { *this = Odpor_Type{}; }
};
inline Odpor_Type Odpor;

void OdporClearResults();
void OdporResetHistory();
// The dialog's Start, Ohm and Volt and its Panel2 on or off; messages processed.
void OdporEnableControls(bool on);
void OdporOpen(int compliance);
void OdporClose();
void OdporApplyCurrent(int signedIndex, double& readBack);
void OdporReadVoltage(double& volts, double& deviation);
void OdporMeasureStep(int n);
// 0 keep, +1 a higher current, -1 a lower one.
int OdporCurrentDecision();
void OdporFindCurrent();
void OdporMeasurePoint(int a);
double OdporReadSampleTemperature(int a);
void MerOdpor(int a);
void OdporShowResults(int a);
bool OdporActivationEnergy(double kelvin, double rho, double field, double& energy, double& mid);
void MeasureDiodeVoltage(int n);

}  // namespace crandel
