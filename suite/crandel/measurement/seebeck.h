// The Seebeck and thermal-conductivity measurement of Crandel: two heater
// steps of a point (each waited into stability and stored), and their
// evaluation into the Seebeck coefficient, the heat-loss corrected thermal
// conductivity, the electronic conductivity and the heat capacity.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace crandel {

struct SeebeckStep {
  double Treg = 0, Tab = 0, Tup = 0, Tdn = 0, Tht = 0, Tsink = 0;  // K
  double Vup = 0, Vdown = 0, Vheat = 0, dV = 0, dV2 = 0;           // uV
  double H = 0;                                                    // T
  double dT = 0;                                                   // K
  double Current = 0;                                              // mA
  int Cycle = 0;
  bool Done = false;
};

struct SeebeckResults {
  double Tab_low = 0, Tabs = 0, dTabs = 0, dV = 0, dT = 0, cor = 0, S = 0, S2 = 0, Hmean = 0;
  double Praw = 0, PradSample = 0, PradHeater = 0, Pwire = 0, Pcor = 0, Pnet = 0;
  double PrawPerK = 0, PnetPerK = 0, Lraw = 0, L = 0, Le = 0, Cv = 0;
  double HeaterCurrent = 0;  // mA, of the high step
};

struct Seebeck_Type {
  std::array<SeebeckStep, 4> Steps;
  std::array<double, 4> Factor{0, 1, 0, 0};
  int MaxDiffusPoints = 2000;
  double NominalCurrent = 0.5;  // I, mA
  double HeaterReturned = 0;    // the heater driver's current of the last step, mA
  bool SecondWait = false;      // the step waited a second time
  SeebeckResults R;
  double Diffusivity = 0, Tau = 0;  // mm2/s, s
  std::array<std::string, 9> Status;  // fields 1..8
  std::array<uint32_t, 9> StatusBackground{};  // 0xRRGGBB of a field, 0: the dialog's own
  std::vector<std::string> Memo;      // field 9
  std::string LabelT;
  int FastTrig = 250;
  bool FastReading = false;
  // The diffusivity measurement between the steps (set by its part).
  std::function<void()> Diffusivity_Measurement;
  void reset() { *this = Seebeck_Type{}; }
};
inline Seebeck_Type Seebeck;

// S (uV/K) = -dV/dT + cor, cor = ThermocoupleReferenceAt(T) when T > 0,
// else 0; S = 0 when dT = 0 (cor is still returned).
double SeebeckFromRatio(double deltaV, double deltaT, double kelvin, double& cor);

void SeebeckShowText(int field, const std::string& text);
// START, "Save As", the Parameters and Method groups and every channel's
// box enabled or disabled together; the fast method's flag cleared.
void SeebeckEnableControls(bool on);
void ClearSeebeckSteps();
void SeebeckClearStatus();
void PrepareSeebeckPoint();
void SelectSeebeckChannels(bool seeb, bool cond);
void ZapisSeb(int i);
void ShowStepLine(int i);
void MereniSeebeckH(int i, bool cond, bool seeb, bool store, bool tupOnly);
void HeatLossCorrections();
void ThermalConductivity();
void EvaluatePoint(bool cond, bool seeb);
// The channel of the thermovoltage: nanoV or deltV (always deltV for HT-BULK).
int ThermovoltageChannel();
// Reading on for a manual measurement (instruments initialised first);
// false when it stays off.
bool SwitchReadingOn();
// The dialog's START: the heater current and fast-reading count as typed
// (the count written back limited to 0..800), method 0 Seebeck and
// conductivity, 1 conductivity, 2 diffusivity only. False when nothing ran.
bool SeebeckManualStart(const std::string& current, std::string& fastCount, bool fastBox, int method);

}  // namespace crandel
