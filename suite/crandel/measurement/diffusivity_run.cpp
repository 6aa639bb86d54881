// The diffusivity measurement of a point between the two heater steps: a
// first fast series decides the method; fast series are averaged point by
// point, the slow method follows the transient at the reading-cycle rate
// until it is complete. The evaluation is diffusivity.h's.
#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/crandel_view.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/reading_cycle.h"
#include "suite/crandel/control/run_warnings.h"
#include "suite/crandel/files/measurement_log.h"
#include "suite/crandel/instruments/buffered_voltmeter.h"
#include "suite/crandel/instruments/keithley2400.h"
#include "suite/crandel/instruments/lakeshore.h"
#include "suite/crandel/measurement/diffusivity.h"
#include "suite/crandel/measurement/diffusivity_run.h"
#include "suite/crandel/measurement/program.h"
#include "suite/crandel/measurement/run.h"
#include "suite/crandel/measurement/seebeck.h"
#include "suite/crandel/measurement/thermocouple_tables.h"

namespace crandel {

namespace {

// Cell types 1..3 read the thermocouple voltages through the multimeter.
bool thermocouple_path() { return Program_State.CellType >= Cell_LT_Bulk && Program_State.CellType <= Cell_LT_SSE; }

// The step number advances even when no ShowStepStatus hook is set, so the count does not depend
// on a display being attached.
void step_status(const std::string& text) {
  ++ChannelStats.CurrentStep;
  if (Program_State.Hooks.ShowStepStatus) Program_State.Hooks.ShowStepStatus(text, ChannelStats.CurrentStep);
}

// Tup of the newest reading: from the thermocouple voltage on cell types
// 1..3 (relative to the cold junction), else the channel itself.
double newest_tup(double vref) {
  if (!thermocouple_path()) return Readings[Ch_Tup].LastValue;
  double tcold = Readings[Ch_Tabs].LastValue;
  double v = Readings[static_cast<size_t>(VoltageChannelOf(Ch_Tup))].LastValue;
  return TcTemperatureFromVoltage(tcold, v - vref) - tcold;
}

// The thermocouple voltage of the previous heater state, subtracted later so that Tup shows only
// the change the heater causes. It is zero when the new current is zero or when Tup is read
// directly. It uses the channel average, so callers must take it before they reset the channel
// statistics.
double reference_voltage(double current) {
  return current > 0 && thermocouple_path() ? Readings[static_cast<size_t>(VoltageChannelOf(Ch_Tup))].Average : 0;
}

// Points are numbered from 1 while the vector starts at 0. A current point outside the program,
// such as 0, falls back to the measured average of Tabs.
double point_temperature() {
  int p = Run.CurrentPoint;
  if (p >= 1 && p <= ProgramModel.PointCount()) return ProgramModel.Points[static_cast<size_t>(p - 1)].T;
  return Readings[Ch_Tabs].Average;
}

}  // namespace

void SelectDiffusChannel(int n) {
  EnableAllChannels(false);
  CheckAllChannels(false);
  SetChannelBox(Ch_Tup, 1, -1);
  SelectStabChannel(Ch_Tup);
  // n shortens the limit only on the thermocouple path: n = 0 gives 2000 there, n = 50 gives 1950.
  // Without instruments the limit is 40 whatever n is.
  ChannelStats.CycleLimit = Program_State.NoInstrumentMode ? 40 : thermocouple_path() ? 2000 - n : 2000;
}

// Takes the reference voltage, switches the heater, collects (time, Tup) samples by one of two
// paths and merges them into DiffusSeries as a running mean. The series is not cleared here, so
// the caller clears it before the first burst and keeps it between bursts that belong together.
bool MereniDiffusFast(int burst, int step, const std::string& label, int nplc, int ntrig) {
  CrandelState& st = Program_State;
  DiffusSeries_Type& s = DiffusSeries;
  SetLogRoutine("MereniDiffusFast");
  DiffusRun.Method = 2;
  // Values below 1 select the settings; MeasureDiffusivity passes 0, 0 for its repeated bursts.
  if (ntrig < 1) ntrig = Settings.Diffusivity_Fast_NTRIG;
  if (nplc < 1) nplc = Settings.Diffusivity_Fast_NPLC;
  ntrig = ClampDiffusTrigger(ntrig);
  DiffusRun.LabelNTau = morvelan::FormatText("%s: Fast TRIG=%d NPLC=%d", morvelan::DelBlanks(ChannelDefs[Ch_Tup].Name),
                                             ntrig, nplc);
  if (s.Display) {
    View().Write("lbNTau", DiffusRun.LabelNTau);
    for (int k = 0; k < 6; ++k) View().DiffusChartTitle(2, k, morvelan::FormatText("T%d", k + 1));
  }
  // Factor is a fraction of the nominal current: 0.5 of 10 mA gives 5 mA. A product of zero
  // switches the heater off below.
  const double c = Seebeck.Factor[static_cast<size_t>(step)] * Seebeck.NominalCurrent;
  step_status(morvelan::FormatText("Diffus-Fast %d of %d: %4.2fmA", burst, Settings.Diffusivity_Fast_Cumulation, c));
  // Must come before the reading cycle and the heater switch, while the average still describes
  // the old heater state.
  const double vref = reference_voltage(c);
  ++s.bursts;
  SelectSingleChannel(Ch_Tup);
  ReadingCycle();
  const bool burst_path = thermocouple_path();
  const int vup = VoltageChannelOf(Ch_Tup);
  if (burst_path) {
    MultKeitClampDefaults(ntrig, nplc);
    const double waitMs = static_cast<double>(MultKeitReadingTime(ntrig, nplc));
    if (s.Display) {
      const std::string text = morvelan::FormatText(
          " %s: wait ~%1.0fs for %d points; %s NPLC=%d %s", morvelan::FormatDateTime("hh:nn:ss", morvelan::Now()),
          waitMs / 1000, ntrig, ChannelDefs[static_cast<size_t>(vup)].Name, nplc, label);
      Seebeck.Status[8] = " " + morvelan::CompactSpaces(text);
      Seebeck.StatusBackground[8] = Colour_Yellow;
      // Lets the window paint the yellow wait text before the burst is read.
      morvelan::ProcessMessages();
    }
  }
  if (c > 0) HeaterSetCurrent(true, c);
  else HeaterOff();
  // Each burst overwrites the start time. If the slow method follows, it continues the series from
  // this moment instead of starting a new time axis.
  s.startTime = morvelan::TimeSec();
  std::vector<std::pair<double, double>> samples;
  if (burst_path) {
    // One buffered burst of Vup on the multimeter (range search from the
    // reading cycle's first range); its readings and their times within the
    // acquisition are the samples. Overflowed readings are left out.
    double mean = 0, deviation = 0, time = 0;
    MultKeitReadAutoRange(1, ChannelDefs[static_cast<size_t>(vup)].Code, mean, deviation, time);
    // One cold-junction temperature serves the whole burst, since the buffer holds only Tup
    // voltages. The multimeter readings are multiplied by 1e6 to bring them to the scale of vref.
    const double tcold = Readings[Ch_Tabs].LastValue;
    for (int j = 1; j <= MultKeit.BufferCount; ++j)
      if (MultKeit.Valid[static_cast<size_t>(j)])
        samples.emplace_back(MultKeit.Time[static_cast<size_t>(j)],
                             TcTemperatureFromVoltage(tcold, MultKeit.Reading[static_cast<size_t>(j)] * 1e6 - vref) -
                                 tcold);
  } else {
    // The samples: ntrig reading cycles of Tup with the fast cycle, the
    // controller averaging no readings meanwhile so the cycles stay short;
    // its own count comes back afterwards.
    SelectDiffusChannel(ntrig);
    ResetAllChannelStats();
    const int avgCount = Lake336.AvgCount;
    Lake336.AvgCount = 1;
    st.DiffusFastCycle = true;
    // When reading stops, the loop ends instead of returning, so the cycle flag and the averaging
    // count are still restored below.
    for (int j = 0; j < ntrig && st.ReadingOn; ++j) {
      ReadingCycle();
      samples.emplace_back(Readings[Ch_Tup].LastTime, newest_tup(vref));
    }
    st.DiffusFastCycle = false;
    Lake336.AvgCount = avgCount;
  }
  if (s.Display) {
    Seebeck.Status[8].clear();
    Seebeck.StatusBackground[8] = 0;
  }
  int n = 0;
  for (const auto& [time, v] : samples) {
    if (n >= MaxDiffusSeriesPoints) break;
    auto k = static_cast<size_t>(++n);
    // Times count from the burst's own first sample, so each burst starts at 0 and point k of one
    // burst can be averaged with point k of another. With no samples the loop body never runs and
    // front() is not touched.
    double t = time - samples.front().first;
    // Running mean weighted by the bursts already in this point: with count 1 and value 2.0, a new
    // 4.0 gives (4.0 + 1 * 2.0) / 2 = 3.0. The count may be raised only after both time and value
    // are updated.
    s.time[k] = (t + s.count[k] * s.time[k]) / (s.count[k] + 1);
    s.value[k] = (v + s.count[k] * s.value[k]) / (s.count[k] + 1);
    ++s.count[k];
    // Each burst on its own in ChartSeb2 (as many bursts as it has series).
    if (s.Display && s.bursts <= 6) View().DiffusChartPoint(2, s.bursts - 1, t, v);
  }
  // A shorter burst does not cut the series: 50 points followed by 48 stay 50, the last two
  // averaged over fewer bursts.
  s.N = std::max(s.N, n);
  RedrawDiffusSeries(s);
  morvelan::ProcessMessages();
  if (burst_path) MultKeitSetDefaults();
  return st.ReadingOn;
}

// Appends one point per reading cycle to DiffusSeries and fits the whole series again after each.
// Points of a first fast series stay in front and are fitted together with the new ones.
bool MereniDiffusSlow(int step) {
  CrandelState& st = Program_State;
  DiffusSeries_Type& s = DiffusSeries;
  SetLogRoutine("MereniDiffusSlow");
  DiffusRun.Method = 1;
  DiffusRun.FastSuitable = true;
  DiffusRun.LabelNTau = "Diffus-Slow";
  if (s.Display) {
    View().Write("lbNTau", DiffusRun.LabelNTau);
    if (s.N == 0) View().DiffusChartClear(1, -1);
    View().DiffusChartClear(2, -1);
    for (int k = 0; k < 6; ++k) View().DiffusChartTitle(2, k, k == 0 ? "tau" : k == 1 ? "Tx" : " ");
  }
  double tauSim = 2.81;
  if (st.NoInstrumentMode) {
    std::string v = morvelan::InputBox("Diffusivity", "tau[s]", "2.81");
    if (!morvelan::StrToRealOk(morvelan::DelBlanks(v), tauSim)) tauSim = 2.81;
  }
  const double c = Seebeck.Factor[static_cast<size_t>(step)] * Seebeck.NominalCurrent;
  step_status(morvelan::FormatText("Diffus-Slow: %4.2fmA", c));
  const double vref = reference_voltage(c);
  SelectDiffusChannel(0);
  ResetAllChannelStats();
  // With points already present, time continues from the start of the fast burst. Otherwise -1
  // marks the origin as open and the first reading sets it, which puts the first point at 0.
  double t0 = s.N > 0 ? s.startTime : -1;
  if (c > 0) HeaterSetCurrent(false, c);
  else HeaterOff();
  double time0 = morvelan::TimeSec();
  if (s.startTime < 0) s.startTime = time0;
  double ratio = 0;
  bool fitted = false;
  // Tells the simulation the direction of the jump: true when the first heater step has the larger
  // factor.
  const bool heaterFirst = Seebeck.Factor[0] > Seebeck.Factor[1];
  do {
    ReadingCycle();
    // A full series ends the loop before the index can pass the arrays; a fit from an earlier
    // cycle still counts as success.
    if (s.N >= MaxDiffusSeriesPoints) break;
    ChannelReading& tup = Readings[Ch_Tup];
    if (t0 < 0) t0 = tup.LastTime;
    auto k = static_cast<size_t>(++s.N);
    s.time[k] = tup.LastTime - t0;
    s.value[k] = newest_tup(vref);
    if (st.NoInstrumentMode) {
      std::uniform_int_distribution<int> r(0, 99);
      // The simulated value also replaces the channel's own reading, so the stability test that
      // ends the loop sees the same transient as the series.
      s.value[k] = tup.LastValue = tup.Values[1] =
          SimulatedRise(s.time[k], tauSim, r(ChannelStats.Random), heaterFirst);
      UpdateChannelStats(Ch_Tup);
    }
    s.count[k] = 1;
    UpdateDiffusPoint(s, 1, s.N);
    if (DiffusEvaluate(s, FitData, true, Program_State.Sample.Length_mm, Settings.Tau_Limit_to_calculate) &&
        s.TauFit > 0) {
      fitted = true;
      // Elapsed time since the fitted start, in units of tau: at 12 s with start 2 s and tau 2.5 s
      // the ratio is 4. The loop ends once it exceeds Tau_Limit_to_calculate; the TauFit > 0 test
      // above keeps the division valid.
      ratio = (s.time[k] - s.Fitted[3]) / s.TauFit;
      if (s.Display) {
        // Index of the point four back, never below 1: N = 10 gives 6, N = 3 gives 1.
        const auto back = static_cast<size_t>(std::max(1, s.N - 4));
        View().DiffusChartPoint(1, 2, s.time[back], s.smooth[back]);
        View().DiffusChartPoint(2, 0, s.time[k], s.TauFit);
        View().DiffusChartPoint(2, 1, s.time[k], s.Fitted[2]);
      }
    }
  } while (st.ReadingOn && !AllChannelsStable() && ratio <= Settings.Tau_Limit_to_calculate);
  if (!st.ReadingOn) {
    if (c > 0) HeaterOff();
    return false;
  }
  if (!fitted) return false;
  DiffusRun.FastSuitable = s.Tau < Settings.DiffusSlow_Tau_Limit;
  return true;
}

// Besides the status line this hands D and Tau over to Seebeck, so it is also called after a
// failed evaluation to replace the values of the previous measurement.
void ShowDiffusResult() {
  const DiffusSeries_Type& s = DiffusSeries;
  Seebeck.Status[8] = morvelan::FormatText(" Diffus(mm2/s)=%8.5f tau(s)=%6.3f N=%d", s.D, s.Tau, s.N);
  Seebeck.Diffusivity = s.D;
  Seebeck.Tau = s.Tau;
}

bool SaveDiffusFile(int channel) {
  const CrandelState& st = Program_State;
  std::string path = DiffusFileName(st.DataDirectory, st.Sample.Sample_ID, Run.CurrentPoint, point_temperature(),
                                    ChannelDefs[static_cast<size_t>(channel)].Name);
  if (path.empty()) return false;
  // Earlier messages are set aside so that what is pending after the write belongs to the write
  // alone. They are put back before the failures go to the run warnings.
  std::vector<std::string> kept = morvelan::PendingMessages();
  morvelan::ClearMessages();
  bool ok = WriteDiffusFile(path, DiffusSeries, Run.CurrentPoint, point_temperature(),
                            morvelan::FormatDateTime("dd.mm.yyyy hh:nn:ss", morvelan::Now()));
  std::vector<std::string> failed = morvelan::PendingMessages();
  morvelan::ClearMessages();
  for (const std::string& m : kept) morvelan::AddMessage(m);
  // Never a box during a run: a lost series is a run warning.
  for (const std::string& m : failed) QueueRunWarning(m);
  if (ok) Seebeck.Memo.push_back(path);
  return ok;
}

// An optional first series gives a tau, and tau below DiffusSlow_Tau_Limit selects repeated fast
// bursts; otherwise the slow method runs. FastReading skips the first series and goes straight to
// the bursts. A first series that cannot be evaluated ends the measurement without a file.
void MeasureDiffusivity() {
  CrandelState& st = Program_State;
  DiffusSeries_Type& s = DiffusSeries;
  ClearDiffusSeries(s);
  DiffusRun.FastSuitable = false;
  DiffusRun.Method = 0;
  bool ok = true, heaterMoved = false;
  int j0 = 0;
  if (Settings.Diffusivity_First_Enabled && !Seebeck.FastReading) {
    MereniDiffusFast(1, 1, "D.FIRST", Settings.Diffusivity_First_NPLC, Settings.Diffusivity_First_NTRIG);
    heaterMoved = true;
    ok = DiffusEvaluate(s, FitData, true, st.Sample.Length_mm, Settings.Tau_Limit_to_calculate);
    // The first series counts as burst 1: with a cumulation of 5, four more follow, numbered 2 to
    // 5.
    j0 = 1;
    DiffusRun.FastSuitable = ok && s.Tau < Settings.DiffusSlow_Tau_Limit;
  }
  if (!ok) {
    Seebeck.Memo.push_back("!! DIFFUSIVITY CANNOT BE EVALUATED !!");
    ClearDiffusSeries(s);
    ShowDiffusResult();
    return;
  }
  if (Seebeck.FastReading || DiffusRun.FastSuitable) {
    for (int j = j0; j < Settings.Diffusivity_Fast_Cumulation && st.ReadingOn;) {
      ++j;
      // A burst needs a fresh jump, so after any earlier burst the heater goes back through step 0
      // first. Before the very first burst this is not needed.
      if (heaterMoved) MereniSeebeckH(0, false, false, false, true);
      if (!st.ReadingOn) break;
      MereniDiffusFast(j, 1, "D.FAST", 0, 0);
      heaterMoved = true;
      if (!st.ReadingOn) break;
      DiffusEvaluate(s, FitData, true, st.Sample.Length_mm, Settings.Tau_Limit_to_calculate);
    }
    // The result within the loop is not kept; this evaluation decides, and it also covers a loop
    // that ran no burst or was stopped midway.
    ok = DiffusEvaluate(s, FitData, true, st.Sample.Length_mm, Settings.Tau_Limit_to_calculate);
    if (!ok) ClearDiffusSeries(s);
  } else if (st.ReadingOn) {
    ok = MereniDiffusSlow(1);
    if (ok && st.ReadingOn) DiffusEvaluate(s, FitData, true, st.Sample.Length_mm, Settings.Tau_Limit_to_calculate);
  }
  ShowDiffusResult();
  if (Settings.Save_diffusivity) SaveDiffusFile(Ch_Tup);
}

void InstallDiffusivityMeasurement() { Seebeck.Diffusivity_Measurement = [] { MeasureDiffusivity(); }; }

}  // namespace crandel
