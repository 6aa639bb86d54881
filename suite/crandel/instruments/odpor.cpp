// The resistivity measurement (odpor.h).
#include "suite/crandel/instruments/odpor.h"

#include <algorithm>
#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/crandel_view.h"
#include "suite/crandel/control/reading_cycle.h"
#include "suite/crandel/files/measurement_log.h"
#include "suite/crandel/instruments/agilent34970a.h"
#include "suite/crandel/instruments/buffered_voltmeter.h"
#include "suite/crandel/instruments/keithley2400.h"
#include "suite/crandel/measurement/seebeck.h"

namespace crandel {

// Finds a sample's resistance by sending a table current through it in both directions and halving
// the difference of the two voltages, which cancels a constant offset. MerOdpor runs a whole
// point: open the source, let OdporMeasurePoint settle the current and measure between two
// temperature readings, close the source, then convert and show. The steps share
// ResistivityResult, rewritten by each step, and Odpor, whose CurrentIndex outlives the point, so
// the next one starts from the last current. Clearing ReadingOn ends the work between steps, and
// MerOdpor still closes the source.
const std::array<double, Odpor_Max_Index + 1> OdporCurrents = {
    0, 1e-6, 2e-6, 5e-6, 1e-5, 2e-5, 5e-5, 1e-4, 2e-4, 5e-4, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10};

namespace {

bool reading_on() { return Program_State.ReadingOn; }
bool uses_2001() { return Program_State.DeviceUsed[Dev_Keithley2001]; }

void step_status(const std::string& text, int step) {
  if (Program_State.Hooks.ShowStepStatus) Program_State.Hooks.ShowStepStatus(text, step);
}

}  // namespace

// Also sets both bracketing temperatures back to 0, which OdporShowResults takes to mean that no
// sample temperature was read.
void OdporClearResults() { ResistivityResult = ResistivityResult_Type{}; }

// With Count back at 0, three new points are needed before an activation energy can be given
// again.
void OdporResetHistory() { ActivationHistory = ActivationHistory_Type{}; }

void OdporOpen(int compliance) {
  SourKeitSend(":ROUT:TERM FRONT");
  SourKeit.Terminals = SourKeitTerminals::Front;
  SourKeitSend(":SENS:FUNC \"CURR:DC\"");
  SourKeitSend(morvelan::FormatText(":SENS:VOLT:PROT %d", compliance));
  // Whatever level the gradient heater left must not flow through the
  // sample's leads when the output comes on.
  SourKeitSetCurrent(0);
  SourKeitSend(":OUTP ON");
  // The front terminals disconnect the heater: switching it on again must
  // select the rear output anew.
  Heater.OutputOn = false;
  Odpor.SourceOpen = true;
  View().OdporSource(true);
}

void OdporEnableControls(bool on) {
  View().OdporControls(on);
  morvelan::ProcessMessages();
}

// The level goes to zero and the output off before the terminals change, so the sample's current
// is never switched over to the rear side. Heater.OutputOn stays false from OdporOpen, so the
// heater has to be switched on anew.
void OdporClose() {
  SourKeitSetCurrent(0);
  SourKeitSend(":OUTP OFF");
  SourKeitSend(":ROUT:TERM REAR");
  SourKeit.Terminals = SourKeitTerminals::Rear;
  Odpor.SourceOpen = false;
  View().OdporSource(false);
}

// The sign gives the direction and the magnitude the table entry: -10 sets -0.001 mA. Magnitudes
// above 22 are held at 22, which is 10 mA.
void OdporApplyCurrent(int signedIndex, double& readBack) {
  const int n = std::clamp(std::abs(signedIndex), 0, Odpor_Max_Index);
  const double set = (signedIndex < 0 ? -1 : 1) * OdporCurrents[static_cast<size_t>(n)];
  ResistivityResult.SetCurrent = set;
  SourKeitSetCurrent(set);
  morvelan::WaitMs(500);
  readBack = 0;
  SourKeitReadCurrent(readBack);
}

// The cell type decides which instrument reads the contacts; with a type not named here both
// results stay 0.
void OdporReadVoltage(double& volts, double& deviation) {
  volts = deviation = 0;
  double time = 0;
  const int cell = Program_State.CellType;
  if (cell == Cell_LT_Bulk || cell == Cell_LT_Film)
    MultKeitReadAutoRange(MultKeit.DefaultRange, Odpor.VoltageChannel, volts, deviation, time);
  else if (cell == Cell_HT_Bulk)
    HP34970AReadChannel(Odpor.VoltageChannel, volts, deviation, time);
}

// Measures minus first and plus second, so SetCurrent ends up positive and the plus current is
// still flowing on return. It also records n as the current index, from which later decisions
// start.
void OdporMeasureStep(int n) {
  n = std::clamp(n, 1, Odpor_Max_Index);
  Odpor.CurrentIndex = n;
  const double table = OdporCurrents[static_cast<size_t>(n)];
  Odpor.CurrentLabel = morvelan::FormatText(" %d: %1.3gmA ", n, table);
  View().lbProudMer(Odpor.CurrentLabel);
  step_status(morvelan::FormatText("Resistivity %1.3gmA", table), Odpor.CallCounter);
  ResistivityResult_Type& r = ResistivityResult;
  double i_minus = 0, i_plus = 0, d_minus = 0, d_plus = 0;
  OdporApplyCurrent(-n, i_minus);
  OdporReadVoltage(r.VoltageMinus, d_minus);
  OdporApplyCurrent(n, i_plus);
  OdporReadVoltage(r.VoltagePlus, d_plus);
  r.Current = (i_plus - i_minus) / 2;
  // An offset drops out here: 10 uV of signal on 3 uV of offset reads +13 and -7, and half the
  // difference is 10 uV.
  r.Voltage = (r.VoltagePlus - r.VoltageMinus) / 2;
  r.Deviation = (d_plus + d_minus) / 2;
  // Volts over milliamperes need the factor 1000 for ohms: 0.001 V at 0.01 mA gives 100 Ohm. A
  // zero read-back gives 0 instead of a division by zero.
  r.Resistance = r.Current != 0 ? std::fabs(r.Voltage / r.Current) * 1000 : 0;
  r.Power = r.Voltage * r.Current;
  Odpor.Memo.push_back(morvelan::FormatText(
      "%s %s", morvelan::FormatText("%2d:%1.3gmA; uV=%3.1f(%3.1f)", n, r.SetCurrent, r.Voltage * 1e6, r.Deviation * 1e6),
      morvelan::FormatText("[N:%3.1f P:%3.1f] Ohm=%2.5g", r.VoltageMinus * 1e6, r.VoltagePlus * 1e6, r.Resistance)));
  if (Odpor.SearchOn) {
    // A step back down replaces later points: with five held and n = 4 the list is cut to three
    // and the new point becomes the fourth. With fewer than n held, as after skipped indices, it
    // is just appended.
    if (static_cast<int>(Odpor.SearchPoints.size()) >= n) Odpor.SearchPoints.resize(static_cast<size_t>(n - 1));
    Odpor.SearchPoints.emplace_back(r.Current * 1e6, r.Voltage * 1e6);
    // The evaluation dialog's chart shows the search's points in place of
    // its first series.
    View().DiffusChartClear(1, 0);
    if (n == 1) View().DiffusChartTitle(1, 0, "nA/uV");
    for (const auto& [na, uv] : Odpor.SearchPoints) View().DiffusChartPoint(1, 0, na, uv);
  }
}

// The difference of the readings is twice the signal and their sum twice the offset. A signal
// under the window or smaller than the offset asks for more current; the second test can overrule
// that when either reading passes 2 V. With the default window, +1.6 mV and -1.4 mV give 1.5 mV,
// above Upper, and 3 mV exceeds 5 x 0.2 mV, so the answer is -1.
int OdporCurrentDecision() {
  const ResistivityResult_Type& r = ResistivityResult;
  const double v = r.Voltage, vp = r.VoltagePlus, vm = r.VoltageMinus;
  int decision = 0;
  if (Odpor.CurrentIndex < Odpor_Max_Index &&
      (std::fabs(v) < Odpor.Lower || std::fabs(vp - vm) < std::fabs(vp + vm)))
    decision = 1;
  if (Odpor.CurrentIndex > 0) {
    if (std::max(std::fabs(vp), std::fabs(vm)) > 2.0) decision = -1;
    else if (std::fabs(v) > Odpor.Upper && std::fabs(vp - vm) > 5 * std::fabs(vp + vm)) decision = -1;
  }
  return decision;
}

void OdporFindCurrent() {
  Odpor.SearchOn = true;
  Odpor.CurrentIndex = 0;
  Odpor.SearchPoints.clear();
  int decision = 0;
  do {
    ++Odpor.CurrentIndex;
    OdporMeasureStep(Odpor.CurrentIndex);
    if (!reading_on()) {
      Odpor.SearchOn = false;
      return;
    }
    // Together with the increment at the loop's top this moves three entries, one decade: after
    // index 1 (1e-6 mA) comes index 4 (1e-5 mA). From index 15 on the climb goes entry by entry.
    if (std::fabs(ResistivityResult.Voltage) < 5e-6 && Odpor.CurrentIndex < 15) Odpor.CurrentIndex += 2;
    decision = OdporCurrentDecision();
  } while (decision == 1 && Odpor.CurrentIndex < Odpor_Max_Index);
  while (decision == -1 && Odpor.CurrentIndex > 1) {
    OdporMeasureStep(--Odpor.CurrentIndex);
    if (!reading_on()) break;
    decision = OdporCurrentDecision();
  }
  Odpor.SearchOn = false;
}

// Returns 0 without reading while a field is on, and OdporShowResults then falls back to another
// temperature. Otherwise it changes which channels are enabled, and only a negative `a` enables
// them all again.
double OdporReadSampleTemperature(int a) {
  if (Program_State.MagnetInUse && std::fabs(Readings[Ch_H].Average) > 1e-4) return 0;
  CheckAllChannels(false);
  EnableAllChannels(false);
  for (int c : {Ch_Tabs, Ch_Treg, Ch_Tup, Ch_Tdown}) SetChannelBox(c, 1, -1);
  SelectStabChannel(Ch_Tup);
  ResetAllChannelStats();
  const int cycles = std::min(Readings[Ch_Tabs].N, 3);
  for (int k = 0; k < cycles && reading_on(); ++k) ReadingCycle();
  const double t = Readings[Ch_TSamp].Average;
  if (a < 0) EnableAllChannels(true);
  return t;
}

void OdporMeasurePoint(int a) {
  if (uses_2001()) VoltmeterSetDefaults(MultKeit);
  if (Odpor.CurrentIndex == 0) OdporFindCurrent();
  else OdporMeasureStep(Odpor.CurrentIndex);
  Odpor.SearchOn = false;
  if (!reading_on() || Odpor.CurrentIndex == 0) return;
  // The upward loop stops at index 21 and is not entered again after the downward one, so the two
  // cannot swing back and forth between neighbouring currents.
  while (OdporCurrentDecision() == 1 && Odpor.CurrentIndex < 21) {
    OdporMeasureStep(++Odpor.CurrentIndex);
    if (!reading_on()) return;
  }
  while (OdporCurrentDecision() == -1 && Odpor.CurrentIndex > 1) {
    OdporMeasureStep(--Odpor.CurrentIndex);
    if (!reading_on()) return;
  }
  Odpor.Memo.push_back(std::string(40, '='));
  ResistivityResult.TemperatureBefore = OdporReadSampleTemperature(a);
  if (uses_2001()) {
    // The measurement that counts uses twice the default trigger count and integration, within the
    // meter's limits; the defaults return right after it. Temperatures are read on both sides of
    // it so that their mean belongs to the same moment.
    int trig = 2 * MultKeit.DefaultTrig, nplc = 2 * MultKeit.DefaultNplc;
    VoltmeterClampDefaults(MultKeit, trig, nplc);
    MultKeit.BurstTrig = trig;
    MultKeit.BurstNplc = nplc;
  }
  OdporMeasureStep(Odpor.CurrentIndex);
  if (uses_2001()) VoltmeterSetDefaults(MultKeit);
  ResistivityResult.TemperatureAfter = OdporReadSampleTemperature(a);
}

void MerOdpor(int a) {
  SetLogRoutine("MerOdpor");
  ++Odpor.CallCounter;
  OdporClearResults();
  Odpor.Memo.clear();
  OdporOpen(Odpor.Compliance);
  OdporMeasurePoint(a);
  OdporClose();
  if (reading_on()) OdporShowResults(a);
}

// Takes the slope of ln(rho) against 1/T between the newest and the oldest of three points, in
// meV. With T = 100, 102, 104 K from newest to oldest and a logarithm difference of 0.1, the
// energy is about 22.4 at 102 K.
bool OdporActivationEnergy(double t, double rho, double field, double& energy, double& mid) {
  energy = mid = 0;
  // Refused before the history moves, so a bad value neither pushes out a good point nor reaches
  // the logarithm.
  if (!(rho > 0 && t > 0)) return false;
  ActivationHistory_Type& h = ActivationHistory;
  // Copies from the old end; the other direction would overwrite entry 2 before it had moved to 3.
  for (size_t k = 3; k >= 2; --k) {
    h.Rho[k] = h.Rho[k - 1];
    h.T[k] = h.T[k - 1];
    h.H[k] = h.H[k - 1];
  }
  h.Rho[1] = rho, h.T[1] = t, h.H[1] = field;
  h.Count = std::min(h.Count + 1, 3);
  if (h.Count < 3) return false;
  const double d1 = h.T[1] - h.T[2], d2 = h.T[2] - h.T[3];
  // Both steps must go the same way: 100, 102, 101 K gives -2 and +1, a negative product, and is
  // refused. A refused point stays in the history and can serve the next call.
  const bool steps = d1 * d2 > 0 && std::fabs(d1) > 0.1 && std::fabs(d1) < 26 && std::fabs(d2) > 0.1 && std::fabs(d2) < 26;
  const bool field_same = std::fabs(h.H[1] - h.H[2]) < 2e-4 && std::fabs(h.H[2] - h.H[3]) < 2e-4;
  if (!steps || !field_same) return false;
  energy = 0.08617333262145177 * (std::log(h.Rho[1]) - std::log(h.Rho[3])) / (1 / h.T[1] - 1 / h.T[3]);
  mid = (h.T[1] + h.T[3]) / 2;
  return true;
}

void OdporShowResults(int a) {
  ResistivityResult_Type& r = ResistivityResult;
  const double sf = Program_State.Sample.Size_Factor;
  r.Resistivity = sf != 0 ? r.Resistance / sf : r.Resistance;
  r.ResistivityMOhmCm = r.Resistivity * 1e5;
  r.Temperature = a < 0 ? Readings[Ch_Tabs].Average : Seebeck.Steps[static_cast<size_t>(std::clamp(a, 0, 3))].Tab;
  if (r.TemperatureBefore > 0 && r.TemperatureAfter > 0) r.Temperature = (r.TemperatureBefore + r.TemperatureAfter) / 2;
  // Each call enters a point, so showing one result twice makes a zero temperature step, which the
  // step test refuses.
  r.ActivationValid =
      OdporActivationEnergy(r.Temperature, r.Resistivity, Readings[Ch_H].Average, r.ActivationEnergy, r.ActivationTemperature);
  auto memo = [](const std::string& s) { Odpor.Memo.push_back(s); };
  memo(morvelan::FormatText("T(K)=%4.2f [%4.2f,%4.2f]", r.Temperature, r.TemperatureBefore, r.TemperatureAfter));
  memo(morvelan::FormatText("P(mW)=%8.6f", r.Power));
  memo(morvelan::FormatText("Resistivity(mOhm.cm)=%2.5g", r.ResistivityMOhmCm));
  memo(morvelan::FormatText("Resistivity(Ohm.m)=%2.5g", r.Resistivity));
  if (r.Resistivity > 0) memo(morvelan::FormatText("Conductivity(S.m-1)=%2.5g", 1 / r.Resistivity));
  memo(morvelan::FormatText("Resistance(Ohm)=%2.5g", r.Resistance));
  memo(morvelan::FormatText("Voltage(mV)=%5.3f(%5.3f)", r.Voltage * 1e3, r.Deviation * 1e3));
  memo(morvelan::FormatText("Current(mA)=%1.6g", r.Current));
  SeebeckShowText(7, morvelan::FormatText(" R(mOhm.cm): %2.5g = %2.5g(Ohm)/%1.0f(m-1)x10^5", r.ResistivityMOhmCm,
                                          r.Resistance, sf));
  std::string t = morvelan::FormatText("%6.2fK", r.Temperature);
  if (Program_State.MagnetInUse) t = morvelan::FormatText("%s (%5.3fT)", t, Seebeck.Steps[0].H);
  // The literal is split after \xB7 because the "c" of "cm" is a hex digit and would be read as
  // part of the escape.
  View().LabelMerRes(morvelan::FormatText(" %s: %2.5g mOhm\xC2\xB7" "cm (%1.3gmA) ", t, r.ResistivityMOhmCm, r.Current));
}

// One direction only, so an offset stays in the result. Both limits apply: by default index 17
// passes the first but its 0.2 mA exceeds 0.1 mA, leaving 16 as the highest. The index test comes
// first and guards the table access.
void MeasureDiodeVoltage(int n) {
  if (n < 1 || n > Odpor.DiodeMaxIndex || OdporCurrents[static_cast<size_t>(n)] > Odpor.DiodeMaxCurrent) return;
  ResistivityResult_Type& r = ResistivityResult;
  OdporClearResults();
  OdporOpen(Odpor.DiodeCompliance);
  Odpor.CurrentIndex = n;
  step_status(morvelan::FormatText("Diode Voltage %1.3gmA", OdporCurrents[static_cast<size_t>(n)]), 4);
  double read_back = 0, deviation = 0, time = 0;
  OdporApplyCurrent(n, read_back);
  MultKeitReadAutoRange(3, Odpor.VoltageChannel, r.VoltagePlus, deviation, time);
  r.Current = read_back;
  r.Voltage = r.VoltagePlus;
  r.Deviation = deviation;
  // For a diode the resistance fields carry the voltage in volts.
  r.Resistance = r.ResistivityMOhmCm = r.Voltage;
  Odpor.Memo.push_back(morvelan::FormatText("%s; mV=%6.4f(%6.4f)", morvelan::FormatText("%2d: %1.3gmA", n, r.SetCurrent),
                                            r.Voltage * 1e3, r.Deviation * 1e3));
}

}  // namespace crandel
