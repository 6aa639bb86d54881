// The Seebeck and thermal-conductivity measurement (seebeck.h).
#include "suite/crandel/measurement/seebeck.h"

#include <algorithm>
#include <cmath>

#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/instruments/odpor.h"
#include "suite/crandel/control/crandel_view.h"
#include "suite/crandel/control/reading_cycle.h"
#include "suite/crandel/files/measurement_log.h"
#include "suite/crandel/instruments/keithley2400.h"
#include "suite/crandel/measurement/diffusivity.h"
#include "suite/crandel/measurement/diffusivity_run.h"

namespace crandel {

namespace {

const ChannelReading& rec(int c) { return Readings[static_cast<size_t>(c)]; }
bool ht_cell() { return Program_State.CellType == Cell_HT_Bulk; }

// Repeats the reading cycle until the flagged channels are stable.
void wait_stable() {
  do ReadingCycle();
  while (Program_State.ReadingOn && !AllChannelsStable());
}

void step_status(const std::string& text) {
  ++ChannelStats.CurrentStep;
  if (Program_State.Hooks.ShowStepStatus) Program_State.Hooks.ShowStepStatus(text, ChannelStats.CurrentStep);
}

}  // namespace

double SeebeckFromRatio(double deltaV, double deltaT, double kelvin, double& cor) {
  cor = kelvin > 0 ? ThermocoupleReferenceAt(kelvin) : 0;
  if (deltaT == 0) return 0;
  return -deltaV / deltaT + cor;
}

int ThermovoltageChannel() { return ht_cell() ? Ch_DeltV : Settings.SeebeckVoltageChannel; }

void SeebeckShowText(int field, const std::string& text) {
  if (field >= 1 && field <= 8) Seebeck.Status[static_cast<size_t>(field)] = text;
  else if (field == 9) Seebeck.Memo.push_back(text);
}

void ClearSeebeckSteps() {
  Seebeck.Steps = {};
  for (ChannelReading& r : Readings) r.Steps = {};
  Seebeck.R = SeebeckResults{};
  ClearDiffusSeries(DiffusSeries);
  DiffusRun.Method = 0;  // a new point has made no diffusivity measurement yet
}

void SeebeckClearStatus() {
  Seebeck.Status = {};
  Seebeck.Memo.clear();
  for (const char* label : {"lbProg", "lbTau", "lbNTau"}) View().Write(label, "0");
}

void PrepareSeebeckPoint() {
  ClearSeebeckSteps();
  SeebeckClearStatus();
  View().DiffusChartClear(1, -1);
  View().DiffusChartClear(2, -1);
  View().SeebeckParameters(morvelan::FormatText("%4.3f", Seebeck.NominalCurrent), std::to_string(Seebeck.FastTrig));
}

void SeebeckEnableControls(bool on) {
  View().SeebeckControls(on);
  EnableAllChannels(on);
  DiffusRun.FastSuitable = false;
}

void SelectSeebeckChannels(bool seeb, bool cond) {
  ChannelStats.CycleLimit = ChannelStats.Maximum_Cycles;
  const CrandelState& st = Program_State;
  if (st.MeasurementOn && st.Methods.Measure_General) return;
  CheckAllChannels(false);
  EnableAllChannels(false);
  auto check = [](int c) { SetChannelBox(c, 1, -1); };
  check(Ch_Treg);
  check(Ch_Tabs);
  if (st.MagnetOption) check(Ch_H);
  check(Ch_Tup);
  check(Ch_Tdown);
  if (cond) check(Ch_Theat);
  if (seeb) {
    check(ThermovoltageChannel());
    if (st.DeviceUsed[Dev_Keithley2182A]) check(Ch_NanoV);
    if (st.DeviceUsed[Dev_Keithley2001] || st.DeviceUsed[Dev_Agilent34970A]) check(Ch_DeltV);
    if (ht_cell())
      for (int c : {Ch_Theat, Ch_Tsink, Ch_V1, Ch_V2, Ch_V4}) check(c);
  }
}

void ZapisSeb(int i) {
  if (i < 0 || i > 3) return;
  const size_t k = static_cast<size_t>(i);
  for (ChannelReading& r : Readings) r.Steps[k] = r.Average;
  SeebeckStep& s = Seebeck.Steps[k];
  auto take = [](double& field, int channel) {
    if (rec(channel).Active) field = rec(channel).Average;
  };
  take(s.Treg, Ch_Treg);
  take(s.Tab, Ch_Tabs);
  take(s.Tup, Ch_Tup);
  take(s.Tdn, Ch_Tdown);
  take(s.Tht, Ch_Theat);
  take(s.Tsink, Ch_Tsink);
  take(s.Vup, Ch_Vup);
  take(s.Vdown, Ch_Vdown);
  take(s.Vheat, Ch_Vheat);
  take(s.dV, ThermovoltageChannel());
  take(s.dV2, Ch_V1);
  take(s.H, Ch_H);
  s.Current = Seebeck.HeaterReturned * Seebeck.Factor[k];
  s.dT = s.Tup - s.Tdn;
  s.Cycle = ChannelStats.CycleCount;
  s.Done = true;
  if (Seebeck.Factor[k] == 0) {
    Seebeck.R.Tab_low = s.Tab;
    Seebeck.R.Hmean = s.H;
  }
}

void ShowStepLine(int i) {
  const SeebeckStep& s = Seebeck.Steps[static_cast<size_t>(i)];
  SeebeckShowText(2, morvelan::FormatText(" %6s %6s %8s %6s %6s %6s %6s", "(mA)", "Tab(K)", "dV(uV)", "dT(K)", "Tht(K)",
                                          "Tup(K)", "Tdn(K)"));
  const double base = ht_cell() ? s.Tsink : 0;
  SeebeckShowText(3 + i, morvelan::FormatText(" %6.2f %6.2f %8.3f %6.3f", Seebeck.NominalCurrent * Seebeck.Factor[static_cast<size_t>(i)],
                                              s.Tab, s.dV, s.dT) +
                             morvelan::FormatText(" %6.3f %6.3f %6.3f", s.Tht - base, s.Tup - base, s.Tdn - base));
}

void MereniSeebeckH(int i, bool cond, bool seeb, bool store, bool tupOnly) {
  CrandelState& st = Program_State;
  SetLogRoutine("MereniSeebeckH");
  View().SeebeckBusy(true);
  Seebeck.SecondWait = false;
  const double c = Seebeck.Factor[static_cast<size_t>(i)] * Seebeck.NominalCurrent;
  SelectSeebeckChannels(seeb, cond);
  ResetAllChannelStats();
  step_status(morvelan::FormatText("Seebeck%d-H=%4.2fmA", i, c));
  if (c > 0) Seebeck.HeaterReturned = HeaterSetCurrent(false, c);
  else HeaterOff();
  ChannelStats.ReadingStartTime = morvelan::TimeSec();
  if (tupOnly) {
    SelectSingleChannel(Ch_Tup);
    wait_stable();
  }
  if (st.ReadingOn && !tupOnly) {
    Seebeck.SecondWait = true;
    SelectSeebeckChannels(seeb, cond);
    ResetAllChannelStats();
    wait_stable();
  }
  if (cond && c > 0) HeaterReadPower();
  if (i > 0 && c > 0) HeaterOff();
  if (st.ReadingOn) {
    if (store) ZapisSeb(i);
    if (cond || seeb) ShowStepLine(i);
  } else {
    HeaterOff();
  }
  View().SeebeckBusy(false);
}

void HeatLossCorrections() {
  SeebeckResults& r = Seebeck.R;
  const tSample& s = Program_State.Sample;
  const SeebeckStep& q = Seebeck.Steps[Seebeck.Steps[1].Current > Seebeck.Steps[0].Current ? 1 : 0];
  const double w = s.Width_mm, t = s.Thickness_mm, l = s.Length_mm, T = r.Tab_low;
  const double area = 2 * (w * t + w * l + t * l) * 1e-6;
  const double t3 = T * T * T;
  r.PradSample = t3 * q.Tup * 5.67e-8 * area;
  const double ratio = q.Tup != 0 ? q.Tht / q.Tup : 1;
  r.PradHeater = q.Tht * t3 * 5.67e-8 * 3.9e-5 * ratio;
  r.Pwire = (22 - 22 * std::pow(0.992, T)) * 1e-6 * q.Tht;
  r.Pcor = r.PradSample + r.PradHeater + r.Pwire;
}

void ThermalConductivity() {
  SeebeckResults& r = Seebeck.R;
  HeatLossCorrections();
  const double ih = Heater.Current;
  r.Praw = Heater.CorrResistance * ih * ih / 1e6;
  r.Pnet = r.Praw - r.Pcor;
  if (r.dT != 0) {
    r.PrawPerK = r.Praw / r.dT;
    r.PnetPerK = r.Pnet / r.dT;
  }
  const double sf = Program_State.Sample.Size_Factor;
  r.Lraw = sf * r.PrawPerK;
  r.L = sf * r.PnetPerK;
  // The resistivity of the point's own resistivity measurement (Ohm m, 0
  // when it was not measured or comes after the heated steps).
  const double rho = ResistivityResult.Resistivity;
  if (rho > 0) r.Le = 2.443004509e-8 * r.Tabs / rho;
  if (Seebeck.Diffusivity > 0) r.Cv = r.Lraw / Seebeck.Diffusivity;
}

void EvaluatePoint(bool cond, bool seeb) {
  auto& steps = Seebeck.Steps;
  if (!steps[0].Done || !steps[1].Done) return;
  SeebeckResults& r = Seebeck.R;
  const int qi = steps[1].Current > steps[0].Current ? 1 : 0;
  SeebeckStep &q = steps[static_cast<size_t>(qi)], &p = steps[static_cast<size_t>(1 - qi)];
  r.HeaterCurrent = q.Current;
  q.dT = q.Tup - q.Tdn;
  p.dT = p.Tup - p.Tdn;
  r.dV = q.dV - p.dV;
  r.dT = q.dT - p.dT;
  r.Tab_low = p.Tab;
  r.Tabs = ht_cell() ? (q.Tup + q.Tdn) / 2 : (q.Tup + q.Tdn) / 2 + q.Tab - (p.Tup + p.Tdn) / 2;
  r.dTabs = r.Tabs - r.Tab_low;
  r.Hmean = (p.H + q.H) / 2;
  r.S = r.S2 = r.cor = 0;
  if (seeb) {
    r.S = SeebeckFromRatio(r.dV, r.dT, r.Tabs, r.cor);
    if (ht_cell()) {
      double cor2 = 0;
      r.S2 = SeebeckFromRatio(q.dV2 - p.dV2, (q.Tht - q.Tsink) - (p.Tht - p.Tsink), r.Tabs, cor2);
    }
  }
  if (cond) ThermalConductivity();
  SeebeckShowText(1, morvelan::FormatText(" Tabs(K)=%4.2f = %4.2f+%4.2f", r.Tabs, r.Tab_low, r.dTabs));
  if (seeb)
    SeebeckShowText(5, morvelan::FormatText(" S(uV/K): %4.2f = -[%4.2f/%4.2f]+%4.2f(cor)", r.S, r.dV, r.dT, r.cor));
  if (cond) {
    SeebeckShowText(6, morvelan::FormatText(" L(W/K/m): %5.3f =%5.3f(mW)/%5.3f(K)x%1.0f(m-1)/10^3", r.L, r.Pnet * 1000,
                                            r.dT, Program_State.Sample.Size_Factor));
    SeebeckShowText(9, morvelan::FormatText(" Praw(mW)=%5.3f Pcor(mW)=%5.3f(S:%5.3f H:%5.3f TC:%5.3f)", r.Praw * 1000,
                                            r.Pcor * 1000, r.PradSample * 1000, r.PradHeater * 1000, r.Pwire * 1000));
  }
  std::string t = morvelan::FormatText("%6.2fK", r.Tabs);
  if (Program_State.MagnetInUse) t = morvelan::FormatText("%s (%5.3fT)", t, r.Hmean);
  Seebeck.LabelT = t;
  View().LabelMerSeb(morvelan::FormatText(" %s: %8.3f uV/K ", t, r.S));
  View().LabelMerThc(morvelan::FormatText(" %s: %8.3f W/K/m ", t, r.L));
  View().LabelMerDif(morvelan::FormatText(" %s: %8.4f mm2/s (%4.2f s) ", t, Seebeck.Diffusivity, Seebeck.Tau));
  View().LabelMerCp(morvelan::FormatText(" %s: %8.3f J/K/cm3 ", t, r.Cv));
}

}  // namespace crandel

namespace crandel {

bool SwitchReadingOn() {
  CrandelState& st = Program_State;
  if (st.ReadingOn) return true;
  if (!st.DevicesInitialized && st.Hooks.InitDevices) st.Hooks.InitDevices();
  if (!st.DevicesInitialized) {
    if (st.Hooks.ShowReadStatus) st.Hooks.ShowReadStatus("READ OFF");
    return false;
  }
  st.ReadingOn = true;
  if (st.Hooks.ShowReadStatus) st.Hooks.ShowReadStatus("READ ON");
  return true;
}

bool SeebeckManualStart(const std::string& current, std::string& fastCount, bool fastBox, int method) {
  CrandelState& st = Program_State;
  if (st.ReadingOn) return false;
  double i = 0;
  if (!morvelan::StrToRealOk(current, i) || i == 0) return false;
  int count = 0;
  if (!morvelan::StrToIntOk(morvelan::DelBlanks(fastCount), count)) count = 0;
  count = std::clamp(count, 0, 800);
  fastCount = std::to_string(count);
  Seebeck.FastTrig = count;
  Seebeck.FastReading = fastBox && count > 0;
  Seebeck.NominalCurrent = i;
  SeebeckEnableControls(false);
  const bool saved_first = Settings.Diffusivity_First_Enabled;
  Settings.Diffusivity_First_Enabled = false;
  if (st.Hooks.ShowRunState) st.Hooks.ShowRunState(1);
  if (SwitchReadingOn()) {
    const bool seeb = method == 0, cond = method == 0 || method == 1;
    if (method <= 1) {
      if (seeb) MerOdpor2p(6);
      PrepareSeebeckPoint();
      if (st.ReadingOn) MereniSeebeckH(0, cond, seeb, true, false);
      if (st.ReadingOn && Seebeck.Diffusivity_Measurement) Seebeck.Diffusivity_Measurement();
      if (st.ReadingOn) MereniSeebeckH(1, cond, seeb, true, false);
      if (st.ReadingOn) EvaluatePoint(cond, seeb);
    } else {
      PrepareSeebeckPoint();
      SelectSeebeckChannels(false, false);
      ReadingCycle();
      if (Seebeck.Diffusivity_Measurement) Seebeck.Diffusivity_Measurement();
      SelectSeebeckChannels(true, true);
    }
  }
  HeaterOff();
  Settings.Diffusivity_First_Enabled = saved_first;
  SeebeckEnableControls(true);
  st.ReadingOn = false;
  if (st.Hooks.ShowReadStatus) st.Hooks.ShowReadStatus("READ OFF");
  return true;
}

}  // namespace crandel
