// Channel statistics, the stability test, the channel presets and the
// stability waits of a measurement (channels.h).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/connection.h"
#include "suite/crandel/control/reading_loop.h"
#include "suite/crandel/control/setpoints.h"
#include "suite/crandel/instruments/odpor.h"
#include "suite/crandel/measurement/program.h"
#include "suite/crandel/measurement/run.h"
#include "suite/crandel/measurement/seebeck.h"
#include "suite/crandel/files/data_files.h"
#include "suite/crandel/windows/measured_points.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/crandel_view.h"
#include "suite/crandel/control/reading_cycle.h"
#include "suite/crandel/control/stab_limits.h"
#include "suite/crandel/instruments/eurotherm.h"
#include "suite/crandel/instruments/keithley2400.h"
#include "suite/crandel/instruments/lakeshore.h"
#include "suite/crandel/measurement/thermocouple_tables.h"

namespace crandel {

namespace {

// Stores the readings of each channel newest first, computes trimmed statistics from them and
// decides when a measurement may go on. AddChannelReading is the way in: it shifts the history,
// has UpdateChannelStats refresh the averages and the fit, derives the Ratio and lets
// StabilityTest set the Stable flag. The waits reset the records, apply a preset of ticked
// channels with a cycle limit, then repeat ReadingCycle until RampFinished or AllChannelsStable
// ends them. All of this works on the shared globals Readings, ChannelDefs, ChannelStats and
// Program_State, so reset, preset and loop must keep that order.
ChannelReading& rec(int c) { return Readings[static_cast<size_t>(c)]; }
const ChannelDef& def(int c) { return ChannelDefs[static_cast<size_t>(c)]; }
// The sign of LimN is ignored here; its magnitude is both the window length and the number of
// readings a full stability test needs.
int lim_n(int c) { return std::abs(def(c).LimN); }
bool valid_channel(int c) { return c >= 0 && c < Reading_Channels; }

}  // namespace

// The generator lives in ChannelStats, so ChannelStats.reset(), which ConfigureChannels also
// calls, puts it back to seed 0. Seed after configuring.
void SeedReadingRandom(uint32_t seed) { ChannelStats.Random.seed(seed); }

void AddChannelReading(int a, double t, double s, double v) {
  if (!valid_channel(a)) return;
  ChannelReading& r = rec(a);
  if (Program_State.NoInstrumentMode) {
    // The caller's values are replaced by random tenths: s from 0.0 to 9.9 and v from 0.0 to 99.9.
    std::uniform_int_distribution<int> tenths(0, 99), values(0, 999);
    s = tenths(ChannelStats.Random) / 10.0;
    v = values(ChannelStats.Random) / 10.0;
    // No instrument gave a time either: the simulated reading is taken now.
    t = morvelan::TimeSec();
  }
  // The Last fields are set before the spacing check, so they follow a reading that is not stored;
  // WaitRampEnd compares such a LastValue with its target.
  r.LastValue = v;
  r.LastSecond = s;
  r.LastTime = t;
  r.LastDateTime = morvelan::Now();
  // Readings closer than the minimum spacing are shown but not stored.
  if (r.N > 0 && t - r.Times[1] < Settings.Minimum_time_between) return;
  if (r.Count < Reading_History) ++r.Count;
  // N is the window the statistics use, Count the whole stored history. With LimN 10 and 35 stored
  // readings N is 10.
  r.N = std::min(lim_n(a), r.Count);
  // Runs from the oldest slot down so that no entry is overwritten before it has been copied; slot
  // 1 is then free for the new reading, and a full history loses its oldest one.
  for (size_t i = Reading_History; i >= 2; --i) {
    r.Values[i] = r.Values[i - 1];
    r.Seconds[i] = r.Seconds[i - 1];
    r.Times[i] = r.Times[i - 1];
    r.DateTimes[i] = r.DateTimes[i - 1];
    r.Used[i] = r.Used[i - 1];
  }
  r.Values[1] = v;
  r.Seconds[1] = s;
  r.Times[1] = t;
  r.DateTimes[1] = r.LastDateTime;
  r.Used[1] = 1;
  if (r.N > 0) UpdateChannelStats(a);
  // 9.9 stands for "no ratio yet": with a single reading or a zero limit it stays, and a flagged
  // channel fails the test against 1.
  r.Ratio = 9.9;
  // The limit depends on the averages, so it is taken after UpdateChannelStats. Example with
  // weights 1.0 and 0.35: deviation 0.03, Average2 0.01 and slope 0.001 per second give 0.03 -
  // 0.01 + 0.021 = 0.041; against a limit of 0.05 the Ratio is 0.82, which is stable.
  const double limit = r.N > 1 ? ChannelLimit(a) : 0;
  if (r.N > 1 && limit > 0)
    r.Ratio = std::max(0.0, r.Deviation - ChannelStats.StdActual_weight * r.Average2 + SlopeTerm(a)) / limit;
  StabilityTest(a, 1);
  if (a == Program_State.StabChannel) ShowStabilityWindow();
  if (ReadingGraphs.Filled) {
    const double x = ReadingGraphs.UseDateTime ? r.LastDateTime : t - ReadingGraphs.TimeOrigin;
    for (int g = 1; g <= 6; ++g)
      if (Settings.GraphSet[static_cast<size_t>(g)] == a) View().AddGraphPoint(g, x, v);
  }
}

// Wipes the history, the statistics, TimeFit and the heater Steps, but keeps the active flag and
// the last reading. As N becomes 0, the next reading is stored whatever its spacing.
void ClearChannelStats(int a) {
  if (!valid_channel(a)) return;
  ChannelReading& r = rec(a);
  const bool active = r.Active;
  const double lv = r.LastValue, ls = r.LastSecond, lt = r.LastTime, ld = r.LastDateTime;
  r = ChannelReading{};
  r.Active = active;
  r.LastValue = lv, r.LastSecond = ls, r.LastTime = lt, r.LastDateTime = ld;
}

// Also puts CycleLimit back to Maximum_Cycles, so a preset that sets its own limit has to follow
// this call.
void ResetAllChannelStats() {
  for (int c = 0; c < Reading_Channels; ++c) ClearChannelStats(c);
  ChannelStats.CycleCount = 0;
  ChannelStats.CycleLimit = ChannelStats.Maximum_Cycles;
}

// Marks the extreme readings of the window as unused instead of deleting them, so the chart can
// still show them and the next call starts afresh from the full window.
void TrimOutliers(int a) {
  ChannelReading& r = rec(a);
  const size_t n = static_cast<size_t>(std::clamp(r.N, 0, Reading_History));
  for (size_t i = 1; i <= n; ++i) r.Used[i] = 1;
  // Each round drops the lowest and the highest reading left. Up to 6 readings nothing is dropped;
  // N = 10 gives 11 / 8 = 1 round and keeps 8, N = 15 gives 2 rounds and keeps 11.
  const int rounds = (r.N + 1) / 8;
  for (int k = 0; k < rounds; ++k) {
    size_t lo = 0, hi = 0;
    for (size_t i = 1; i <= n; ++i) {
      if (!r.Used[i]) continue;
      if (lo == 0 || r.Values[i] < r.Values[lo]) lo = i;
      if (hi == 0 || r.Values[i] > r.Values[hi]) hi = i;
    }
    if (lo == 0) break;
    // When all remaining values are equal, lo and hi are the same index and the round drops one
    // reading only; hence UsedCount is counted afterwards and not derived from the rounds.
    r.Used[lo] = 0;
    r.Used[hi] = 0;
  }
  r.UsedCount = 0;
  for (size_t i = 1; i <= n; ++i) r.UsedCount += r.Used[i];
}

// Works on the window of N readings, with the Used flags from TrimOutliers as weights 0 or 1.
// Average2 is the mean of the second values, not of the readings.
void UpdateChannelStats(int a) {
  ChannelReading& r = rec(a);
  r.Average = r.Average2 = r.Deviation = r.Intercept = r.Slope = r.R = 0;
  TrimOutliers(a);
  double ss = 0, sy = 0, syy = 0, sx = 0, sxx = 0, sxy = 0;
  const size_t n_window = static_cast<size_t>(std::clamp(r.N, 0, Reading_History));
  for (size_t i = 1; i <= n_window; ++i) {
    const double u = r.Used[i];
    // Times count from the newest reading, so older ones are negative and the intercept is the
    // fitted value now. Values 5, 4, 3 at 0, -10, -20 s give slope 0.1 per second and intercept 5.
    const double x = r.Times[i] - r.Times[1], y = r.Values[i];
    ss += u * r.Seconds[i];
    sy += u * y;
    syy += u * y * y;
    sx += u * x;
    sxx += u * x * x;
    sxy += u * x * y;
  }
  const double n = r.UsedCount;
  if (r.UsedCount > 0) {
    r.Average = sy / n;
    r.Average2 = ss / n;
    // The absolute value keeps rounding from putting a tiny negative number under the root when
    // the readings are nearly equal.
    r.Deviation = std::sqrt(std::fabs(syy / n - r.Average * r.Average));
  }
  if (r.UsedCount > 1) {
    const double d = n * sxx - sx * sx;
    const double q = d * (n * syy - sy * sy);
    // q is 0 when all times or all values coincide; slope, intercept and R then stay 0, which
    // avoids a division by zero.
    if (q > 0) {
      r.Slope = (n * sxy - sx * sy) / d;
      r.Intercept = (sy - r.Slope * sx) / n;
      r.R = (n * sxy - sx * sy) / std::sqrt(q);
    } else {
      r.R = 0;
    }
  }
  r.FitNewest = r.FitOldest = r.TimeNewest = r.TimeOldest = 0;
  // Without a usable fit the four end-point fields stay 0, and ShowStabilityWindow then draws no
  // line.
  if (std::fabs(r.R) > 0 && r.N >= 2) {
    const size_t last = n_window;
    r.TimeNewest = r.Times[1];
    r.TimeOldest = r.Times[last];
    r.FitNewest = r.Intercept;
    r.FitOldest = r.Intercept + r.Slope * (r.Times[last] - r.Times[1]);
  }
}

// Sum of an absolute part, a part relative to the channel's own average and one relative to Tabs,
// never below 0. LimAbs 0.01 and LimRel 0.001 at an average of 20 give 0.03.
double ChannelLimitDefine(int a, double tabsAverage, double average) {
  const ChannelDef& d = def(a);
  return std::max(0.0, d.LimAbs + d.LimRel * std::fabs(average) + d.LimTabs * std::fabs(tabsAverage));
}

// Takes the averages as they stand: before Tabs has readings its average is 0 and the LimTabs part
// vanishes.
double ChannelLimit(int a) { return ChannelLimitDefine(a, rec(Ch_Tabs).Average, rec(a).Average); }

// Converts the slope from per second to per minute and weights it, so a steady drift counts
// against stability even when the scatter is small.
double SlopeTerm(int a) { return std::fabs(rec(a).Slope) * 60 * ChannelStats.Slope_weight; }

bool StabilityTest(int a, double q) {
  ChannelReading& r = rec(a);
  // A threshold of exactly 1 demands the full window; any other threshold is content with at most
  // 3 readings. An unflagged channel counts as stable once it has that many.
  const int need = q == 1 ? lim_n(a) : std::min(lim_n(a), 3);
  if (r.N < need) r.Stable = false;
  else if (!def(a).Stab) r.Stable = true;
  else r.Stable = r.Ratio < q;
  return r.Stable;
}

// Only channels that are both flagged and active can hold the wait up; with none of them the
// answer is true at once. The label receives the active flags as 0 and 1 in groups.
bool AllChannelsStable() {
  std::string flags;
  bool all = true;
  for (int c = 0; c < Reading_Channels; ++c) {
    flags += rec(c).Active ? '1' : '0';
    if (c == 6 || c == 9 || c == 13 || c == 18) flags += ' ';
    if (def(c).Stab && rec(c).Active && !rec(c).Stable) all = false;
  }
  View().LabelChannel(morvelan::FormatText(" %s ", flags));
  // Once the cycle count exceeds the limit the answer is true even with unstable channels, which
  // bounds the waits.
  return all || ChannelStats.CycleLimit < ChannelStats.CycleCount;
}

void ShowStabilityWindow() {
  const int c = Program_State.StabChannel;
  if (!valid_channel(c)) return;
  const ChannelReading& r = rec(c);
  StabilityChart_Type& chart = StabilityChart;
  // Uses the whole stored history, not the window, so it can be true while N is still below
  // Fit_Count.
  chart.FitStabEnabled = r.Count >= Fit_Count;
  chart.Smer.clear(), chart.Save12.clear(), chart.Savexm.clear(), chart.Sslim.clear(), chart.Sdave.clear(),
      chart.Swei.clear();
  const std::string name = morvelan::CompactSpaces(def(c).Name);
  chart.AxisTitle = morvelan::FormatText("%s / sec (%d,%d,%d)", name, r.UsedCount, r.N, r.Count);
  if (r.N > 1) {
    const size_t shown = static_cast<size_t>(chart.BoxA ? r.Count : r.N);
    for (size_t i = 1; i <= shown; ++i) chart.Smer.emplace_back(r.Times[i] - r.Times[1], r.Values[i]);
    for (size_t i = 1; i <= static_cast<size_t>(r.N); ++i)
      if (!r.Used[i]) chart.Swei.emplace_back(r.Times[i] - r.Times[1], r.Values[i]);
  }
  // Both times are 0 when there was no fit; this check then leaves out the regression line and its
  // labels.
  const bool same_sign = (r.TimeNewest > 0 && r.TimeOldest > 0) || (r.TimeNewest < 0 && r.TimeOldest < 0);
  if (r.N > 1 && same_sign) {
    chart.Save12 = {{0, r.FitNewest}, {r.TimeOldest - r.TimeNewest, r.FitOldest}};
    View().LabelLinReg(morvelan::FormatText(
        " %s ", morvelan::CompactSpaces(morvelan::FormatText("%s: Slope/min=%5.3f R=%5.3f", name, r.Slope * 60,
                                                             std::fabs(r.R)))));
    const double slope_term = SlopeTerm(c);
    const double spread = r.Deviation - ChannelStats.StdActual_weight * r.Average2 + slope_term;
    View().LabelStab(morvelan::FormatText(" Stab: %6.4f > %6.4f=%5.3f-%5.3f+%5.3f ", ChannelLimit(c), spread,
                                          r.Deviation, r.Average2, slope_term));
  }
  if (r.N > 2 && def(c).LimAbs > 0) {
    // The full height of the box is the largest deviation that still gives a Ratio of 1, so it is
    // the stability condition solved for Deviation. A steeper slope makes the box lower.
    const double h = (ChannelLimit(c) + ChannelStats.StdActual_weight * r.Average2 - SlopeTerm(c)) / 2;
    const double end = r.Times[static_cast<size_t>(r.N)] - r.Times[1];
    chart.Sdave = {{0, r.Average + h}, {end, r.Average + h}, {end, r.Average - h}, {0, r.Average - h}};
  }
  View().ShowStabilityWindow();
}

void SetChannelBox(int channel, int checked, int enabled) {
  // A channel without a box or a row is left alone, its active flag included; LinkChannelActive
  // sets the flags of the voltage channels and of OP from their partners.
  if (!ChannelHasBox(channel) || def(channel).Row < 1) return;
  const size_t k = static_cast<size_t>(channel);
  if (checked >= 0) ChannelBoxes.Checked[k] = checked == 1;
  if (enabled >= 0) ChannelBoxes.Enabled[k] = enabled == 1;
  View().SetChannelBox(channel, ChannelBoxes.Checked[k], ChannelBoxes.Enabled[k]);
  rec(channel).Active = ChannelBoxes.Checked[k];
}

void CheckAllChannels(bool on) {
  for (int c = 0; c < Reading_Channels; ++c) SetChannelBox(c, on ? 1 : 0, -1);
}

void EnableAllChannels(bool on) {
  for (int c = 0; c < Reading_Channels; ++c) SetChannelBox(c, -1, on ? 1 : 0);
}

void SelectStabChannel(int channel) {
  // Stored even when the channel has no row; the window's choice and chart are then left as they
  // were.
  Program_State.StabChannel = channel;
  if (!valid_channel(channel) || def(channel).Row < 1) return;
  View().SelectStabChannel(channel);
  ShowStabilityWindow();
}

void SelectSingleChannel(int channel) {
  CheckAllChannels(false);
  EnableAllChannels(false);
  // Tabs stays active beside the chosen channel because ChannelLimit needs its average.
  SetChannelBox(Ch_Tabs, 1, -1);
  SetChannelBox(channel, 1, -1);
  ClearChannelStats(channel);
  SelectStabChannel(channel);
}

namespace {

// The presets start from every box unticked and disabled.
void preset_start(int cycleLimit) {
  CheckAllChannels(false);
  EnableAllChannels(false);
  ChannelStats.CycleLimit = cycleLimit;
}

void check(int channel) { SetChannelBox(channel, 1, -1); }

void check_field_when_used() {
  if (Program_State.MagnetInUse) check(Ch_H);
}

}  // namespace

// In Measure_General the ticked channels are kept and only the limit changes. A limit of 0 lets
// AllChannelsStable answer true as soon as one cycle is counted.
void PresetChannelsRamp() {
  if (Program_State.Methods.Measure_General) {
    ChannelStats.CycleLimit = 0;
    return;
  }
  preset_start(0);
  SelectStabChannel(Ch_Tabs);
  check(Ch_Tabs);
  check(Ch_Treg);
  check_field_when_used();
}

void PresetChannelsMeasure() {
  preset_start(ChannelStats.Maximum_Cycles);
  for (int c : {Ch_Tabs, Ch_Treg, Ch_Tdown, Ch_Theat, Ch_Tup, Ch_NanoV}) check(c);
  check_field_when_used();
}

namespace {

// The presets of the stability waits: the chosen channel shown, it and
// Tabs and Treg checked, the field too when asked.
void preset_wait(int shown, bool withField) {
  if (Program_State.Methods.Measure_General) {
    // With the default Maximum_Cycles of 200 a stability wait may take 10000 cycles before it
    // gives up.
    ChannelStats.CycleLimit = 50 * ChannelStats.Maximum_Cycles;
    return;
  }
  preset_start(50 * ChannelStats.Maximum_Cycles);
  SelectStabChannel(shown);
  for (int c : {shown, static_cast<int>(Ch_Tabs), static_cast<int>(Ch_Treg)}) check(c);
  if (withField) check_field_when_used();
}

}  // namespace

void PresetChannelsTabs() { preset_wait(Ch_Tabs, true); }

// The field is the shown channel here and is ticked whether or not the magnet is in use, so
// withField is not needed.
void PresetChannelsField() { preset_wait(Ch_H, false); }

// Status 0 means no ramp is running. With no controller in use, or when the query brings no
// number, it stays 0 and the ramp counts as finished.
bool RampFinished() {
  const CrandelState& st = Program_State;
  int status = 0;
  std::string reply;
  if (st.DeviceUsed[Dev_LakeShore331] || st.DeviceUsed[Dev_LakeShore336]) {
    LakeShore_Type& c = st.DeviceUsed[Dev_LakeShore331] ? Lake331 : Lake336;
    if (LakeSend(c, morvelan::FormatText("RAMPST? %d", c.Loop)) && LakeRead(c, reply) &&
        !morvelan::StrToIntOk(morvelan::DelBlanks(reply), status))
      status = 0;
  } else if (st.DeviceUsed[Dev_Eurotherm]) {
    double working = 0, target = 0;
    EuroReadSetpoints(working, target);
    // The Eurotherm ramp is over when the working setpoint has arrived exactly at the target.
    status = working != target ? 1 : 0;
  }
  View().lbRS(morvelan::FormatText("T%d M%d", status, 0));
  return st.NoInstrumentMode || status == 0;
}

void WaitRampEnd() {
  ResetAllChannelStats();
  PresetChannelsRamp();
  const int saved = ChannelStats.CycleLimit;
  ChannelStats.CycleLimit = 0;
  ChannelStats.ReadingStartTime = morvelan::TimeSec();
  // The cycle runs before the tests, so at least one reading is taken even when the ramp is
  // already over.
  do {
    ReadingCycle();
    // The heater is switched on once, when Tabs comes within 5 K of the target while the ramp may
    // still run; disarming prevents a repeat in later cycles.
    if (ChannelStats.HeaterFirstArmed && Settings.Measure_with_heater_first && Program_State.Methods.Measure_Seebeck &&
        std::fabs(rec(Ch_Tabs).LastValue - ChannelStats.HeaterFirstTarget) <= 5) {
      HeaterSetCurrent(false, ChannelStats.HeaterFirstCurrent);
      ChannelStats.HeaterFirstArmed = false;
    }
  } while (!RampFinished() && Program_State.ReadingOn && !Program_State.SPointActive);
  ChannelStats.CycleLimit = saved;
}

namespace {

void wait_stable() {
  ChannelStats.ReadingStartTime = morvelan::TimeSec();
  // Ends on stability, on the exceeded cycle limit or when ReadingOn is cleared, so callers can't
  // take the return as proof of stability.
  do ReadingCycle();
  while (!AllChannelsStable() && Program_State.ReadingOn);
}

void step_text(const std::string& text) {
  if (Program_State.Hooks.ShowStepStatus) Program_State.Hooks.ShowStepStatus(text, ChannelStats.CurrentStep);
}

}  // namespace

void WaitStabilityTabs() {
  step_text("Stability Tabs");
  ResetAllChannelStats();
  PresetChannelsTabs();
  wait_stable();
}

void WaitStabilityField() {
  step_text("Stability Mag.Field");
  ResetAllChannelStats();
  PresetChannelsField();
  wait_stable();
  // Goes back to the Tabs preset, so the field does not stay the shown channel; the records are
  // not cleared again.
  PresetChannelsTabs();
}

double ThermocoupleReferenceAt(double kelvin) {
  // This table takes degrees Celsius, the other one kelvin: 300 K is passed as 26.85.
  if (Program_State.CellType == Cell_HT_Bulk) return TcWireSeebeck(kelvin - 273.15);
  return TcWireSeebeckE(kelvin);
}

void LinearFit(const double* x, const double* y, int n, double& R, double& slope, double& intercept) {
  R = slope = intercept = 0;
  if (n < 2) return;
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (int i = 0; i < n; ++i) {
    sx += x[i];
    sy += y[i];
    sxx += x[i] * x[i];
    syy += y[i] * y[i];
    sxy += x[i] * y[i];
  }
  const double d = n * sxx - sx * sx;
  const double q = d * (n * syy - sy * sy);
  // Also true for a horizontal line, where all three results stay 0, the intercept included.
  if (q <= 0) return;
  slope = (n * sxy - sx * sy) / d;
  intercept = (sy - slope * sx) / n;
  R = (n * sxy - sx * sy) / std::sqrt(q);
}

double LinearFitRange(const std::vector<double>& x, const std::vector<double>& y, int after, int before, int centre,
                      int upper, int lower) {
  // The upper bound is cut to the shorter vector. With 20 points, centre 5, before 2, after 3,
  // lower 0 and upper 6 the fit covers indices 3 to 6, four points.
  const int last = std::min(static_cast<int>(std::min(x.size(), y.size())) - 1, upper);
  const int from = std::max(centre - before, lower), to = std::min(centre + after, last);
  if (from < 0 || to - from + 1 < 2) return 0;
  double r = 0, slope = 0, intercept = 0;
  LinearFit(x.data() + from, y.data() + from, to - from + 1, r, slope, intercept);
  return slope;
}

void ResetChannelModules() {
  ChannelDefs = DefaultChannelTable();
  // Fills Code and Row from the table assigned just above, so it has to come after it.
  InstallCellChannels(Cell_LT_Bulk);
  for (ChannelReading& r : Readings) r = ChannelReading{};
  ChannelStats.reset();
  ReadingGraphs.reset();
  StabilityChart.reset();
  ChannelBoxes.reset();
  Odpor.reset();
  ResistivityResult = ResistivityResult_Type{};
  ActivationHistory = ActivationHistory_Type{};
  Seebeck.reset();
  ProgramModel.reset();
  Run.reset();
  MeasuredData.reset();
  QuantityTitles.reset();
  CycleState.reset();
  StabLimits.reset();
  Connection.reset();
  ReadingLoopState.reset();
  Setpoints.reset();
}

}  // namespace crandel
