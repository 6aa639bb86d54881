// The measurement run (run.h).
#include "suite/crandel/measurement/run.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/connection.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/instruments/buffered_voltmeter.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/crandel_view.h"
#include "suite/crandel/control/reading_cycle.h"
#include "suite/crandel/control/reading_loop.h"
#include "suite/crandel/control/run_warnings.h"
#include "suite/crandel/control/setpoints.h"
#include "suite/crandel/control/stab_limits.h"
#include "suite/crandel/control/timed_question.h"
#include "suite/crandel/files/data_files.h"
#include "suite/crandel/files/measurement_log.h"
#include "suite/crandel/instruments/cryomagnet.h"
#include "suite/crandel/instruments/k8055.h"
#include "suite/crandel/instruments/keithley2400.h"
#include "suite/crandel/instruments/odpor.h"
#include "suite/crandel/measurement/program.h"
#include "suite/crandel/measurement/program_info.h"
#include "suite/crandel/measurement/seebeck.h"

namespace crandel {

namespace {

// Carries out a measurement program point by point, from the start questions to the final
// clean-up. StartMeasurementAt checks the request and asks, StartMeasurement prepares devices and
// files, RunMeasurementPoints works through the points, and EndMeasurement follows even when the
// preparation failed. A point sets temperature, field and heater, waits for stability and
// measures; thermal and Seebeck points are repeated with a corrected heater current until
// GradientCheck accepts them. Progress is shared through Run, ProgramModel and Program_State, and
// clearing MeasurementOn makes the point loop stop at its next test.
void step_status(const std::string& text, int step) {
  if (Program_State.Hooks.ShowStepStatus) Program_State.Hooks.ShowStepStatus(text, step);
}

// `n` counts from 1 and is not checked, so it must lie in 1..PointCount(). The reference is valid
// only until the points are replaced.
const ProgramPoint& point(int n) { return ProgramModel.Points[static_cast<size_t>(n - 1)]; }

}  // namespace

// Takes the gradient to grow with the square of the current, so HeaterCoefficient is current
// squared over gradient. With 4 mA for 2 K it is 8; once corrected to 12, the next current for 2 K
// is sqrt(24), about 4.9 mA.
double GradientHeaterCurrent(double kelvin) {
  ChosenMethods& c = Program_State.Methods;
  Run.WantedGradient = DesiredGradient(kelvin);
  double max_current = Heater.MaxCurrent;
  // The limit rises linearly from 0.5 at 0 K to MaxCurrent at 300 K and stays there above. With
  // MaxCurrent 20 it is 10.25 at 150 K.
  if (Settings.Max_heating_current_depends_on_T)
    max_current = std::min<double>(Heater.MaxCurrent, (Heater.MaxCurrent - 0.5) * kelvin / 300 + 0.5);
  // StartMeasurement sets the coefficient to 0, which makes the first call use the entered current
  // as it is; later calls derive the current from the coefficient.
  if (Run.HeaterCoefficient == 0) Run.HeaterCoefficient = c.GradientCurrent * c.GradientCurrent / Run.WantedGradient;
  else c.GradientCurrent = std::sqrt(Run.WantedGradient * Run.HeaterCoefficient);
  Run.HeaterCurrentMax = max_current;
  if (c.GradientCurrent > max_current) {
    c.GradientCurrent = std::clamp(c.GradientCurrent, 0.02, max_current);
    // The coefficient is fitted to the limited current, so the next correction starts from the
    // current really used.
    Run.HeaterCoefficient = c.GradientCurrent * c.GradientCurrent / Run.WantedGradient;
  }
  View().LabelGradT(morvelan::FormatText(" Grad(K)=%4.2f mA=%5.2f f=%4.2f; %d/%d ", Run.WantedGradient, c.GradientCurrent,
                                         std::sqrt(Run.HeaterCoefficient), Run.GradientRetries + 1,
                                         Settings.Repeat_Gradient));
  return c.GradientCurrent;
}

// Besides judging the gradient it corrects HeaterCoefficient and counts the retry, so it must be
// called once per measured pass.
bool GradientCheck(double wanted, double measured) {
  // A gradient at or below the minimum counts as ratio 2, which avoids dividing by a value near
  // zero and asks for the largest correction.
  double ratio = measured > Settings.Minimal_Gradient ? wanted / measured : 2;
  // One step changes the coefficient at most twofold: wanted 2 K and measured 0.5 K give 4, cut to
  // 2, which raises the current by a factor of about 1.41.
  ratio = std::clamp(ratio, 0.5, 2.0);
  Run.GradientRatio = ratio;
  bool passed = ratio > 2.0 / 3 && ratio < 1.5;
  // An unfit gradient is accepted when the tries are used up or when more current is needed and
  // the heater is at its limit. With Repeat_Gradient 3 the third check passes in any case.
  if (!passed && (Run.GradientRetries + 1 >= Settings.Repeat_Gradient ||
                  (Heater.SetCurrent >= 0.999 * Run.HeaterCurrentMax && ratio > 1)))
    passed = true;
  // Applied to an accepted pass too, so the following point starts from the improved coefficient.
  Run.HeaterCoefficient *= ratio;
  Run.GradientRetries = passed ? 0 : Run.GradientRetries + 1;
  return passed;
}

// At least one cycle is read before stability is tested; clearing ReadingOn also ends the wait.
void WaitStabilityTup() {
  SelectSingleChannel(Ch_Tup);
  do ReadingCycle();
  while (!AllChannelsStable() && Program_State.ReadingOn);
}

void RefrigeratorRule(double t, double previous) {
  const CrandelState& st = Program_State;
  if (st.CellType == Cell_HT_Bulk || !Settings.Switch_OFF_during_measurement) return;
  // Cycles must be above 0 because the switch-on threshold below uses the duration of the last
  // finished cycle.
  if (std::fabs(Readings[Ch_H].Average) >= Settings.Critical_Magnetic_Field || Run.Cycles <= 0) return;
  const double op = Readings[Ch_OP].Average;
  if (Refrigerator.RefrCoolingOn) {
    double measured = 0, working = 0;
    ReadControllerTemperature(measured, working);
    // Cooling goes off only on the way up: a target above 100 K and above the previous one, not
    // yet exceeded by more than 0.05 K, with the OP average over 50.
    if (t > 100 && Run.CurrentPoint > 1 && t > previous && measured - 0.05 < t && op > 50) RefrSwitchOff();
    return;
  }
  const double minutes = Run.PointDuration * 1440;
  // The factor is 1 up to 15 minutes and reaches its cap of 2 at 30 minutes.
  const double c = std::min(minutes >= 15 ? minutes / 15 : 1.0, 2.0);
  const double factor = t > 0 ? std::cbrt(300 / t) : 1;
  // For 37.5 K the cube root gives 2; after a 20 minute cycle the threshold is 9 * 2 * 1.33 = 24.
  // The cap of 30 stays below the 50 needed for switching off, so the two rules do not undo each
  // other.
  const double threshold = std::min(9 * factor * c, 30.0);
  if (op < threshold) RefrSwitchOn();
}

void UpdateTimeEstimates() {
  const double now = morvelan::TimeSec();
  // Durations are kept in days, so the time left can be added straight to Now() below.
  // RefrigeratorRule reads this one as well.
  Run.PointDuration = (now - Run.PointStart) / 86400;
  Run.RunElapsed = (now - Run.RunStart) / 86400;
  // Gradient repeats count as cycles. Three cycles in three hours average one hour, so five points
  // left give five hours.
  const double average = Run.Cycles > 0 ? Run.RunElapsed / Run.Cycles : 0;
  const double left = Run.PointsLeft * average;
  View().LabelCasMer1(morvelan::FormatText(" Cycle(m:s) Last:%s Average:%s ", morvelan::DurationFormat("nn:ss", Run.PointDuration),
                                           morvelan::DurationFormat("nn:ss", average)));
  View().LabelCasMer2(morvelan::FormatText(" Elapsed(h:m):%s Left(h:m):%s ", morvelan::DurationTextHM(Run.RunElapsed),
                                           morvelan::DurationTextHM(left)));
  const std::string end = morvelan::FormatDateTime("d.m.yyyy hh:nn", morvelan::Now() + left);
  View().LabelEndMeas(morvelan::FormatText(" Expected End: %s ", end));
  View().LabelCurrentCycle(morvelan::FormatText(" End:%s ", end));
}

std::string StepStatusText(const std::string& text, int step) {
  const std::string& letters = Run.StepLetters;
  std::string marked;
  // Step 3 of "paTDS" gives "pa<T>DS"; step 0 or one past the end shows the text without letters.
  if (step > 0 && step <= static_cast<int>(letters.size())) {
    const size_t at = static_cast<size_t>(step - 1);
    marked = letters.substr(0, at) + "<" + letters[at] + ">" + letters.substr(at + 1);
  }
  return morvelan::FormatText("%s %s", marked, text);
}

void ShowStepStatus(const std::string& text, int step) {
  View().StatusPanel(5, StepStatusText(text, step));
  // Pending window events are handled here, so a user action can change the run's state before
  // this call returns.
  morvelan::ProcessMessages();
}

// The letters stand in the order in which the steps are done. Resistivity with Seebeck gives
// "paTRDS", or "paTDSR" with the heater first. GradientStepFactor must be set before the call.
void BuildStepLetters() {
  const ChosenMethods& c = Program_State.Methods;
  std::string s = "p";
  s += c.Measure_General ? "G" : "a";
  if (c.Measure_SSE_hyst) s += "E";
  if (c.Measure_Resistivity || c.Measure_Thermal || c.Measure_Seebeck) {
    const bool heater_first = Run.GradientStepFactor[0] > 0;
    if (!heater_first || c.Measure_Thermal || c.Measure_Seebeck) s += "T";
    if (!heater_first && c.Measure_Resistivity) s += "R";
    if (c.Measure_Thermal || c.Measure_Seebeck) s += "DS";
    if (heater_first && c.Measure_Resistivity) s += "R";
  }
  Run.StepLetters = s;
}

void StartMeasurementAt(int first, bool ask) {
  CrandelState& st = Program_State;
  if (st.ReadingOn || !st.ProgramReady) return;
  first = std::max(first, 1);
  const int count = ProgramModel.PointCount();
  if (first > count) {
    morvelan::AddMessage(morvelan::FormatText("Starting data point: %d > Number of data points in program: %d", first, count));
    return;
  }
  bool field = false;
  // Only the points still to be measured count: a field in an earlier point does not block a
  // continuation.
  for (int n = first; n <= count; ++n) field = field || point(n).M != 0;
  if (field && !st.MagnetAvailable) {
    morvelan::AddMessage("Magnetic field not available");
    return;
  }
  // The READ/STOP button is off while the questions are open.
  View().ToolBtnESC(" READ ", "Reading / Start", false);
  bool go = true;
  if (morvelan::FileExists(st.Methods.DataFile) &&
      morvelan::GetPrompter().MessageDlg(morvelan::FormatText("%s%s!! File EXISTS - APPEND data ??", st.Methods.DataFile,
                                                              morvelan::LineBreak),
                                         morvelan::mtConfirmation, morvelan::mbYesNo) != morvelan::mrYes)
    go = false;
  if (go && ask &&
      morvelan::GetPrompter().MessageDlg(first == 1 ? "Start Measurement?" : "Continue Measurement?",
                                         morvelan::mtConfirmation, morvelan::mbYesNo) != morvelan::mrYes)
    go = false;
  View().ToolBtnESC(" READ ", "Reading / Start", true);
  // A refusal leaves before any device is touched, so EndMeasurement is not needed.
  if (!go) return;
  // EndMeasurement follows in either case, so controls and heater are reset even when the start
  // failed.
  if (StartMeasurement(first) && st.ReadingOn) RunMeasurementPoints(first, count);
  EndMeasurement();
}

bool StartMeasurement(int first) {
  CrandelState& st = Program_State;
  View().ReadButtonEnabled(false);
  step_status("Starting Measurement", 0);
  if (Run.SkipDeviceInit) st.DevicesInitialized = true;
  else InitDevices();
  // The skip holds for one start only; the next one initialises the devices again unless the flag
  // is set anew.
  Run.SkipDeviceInit = false;
  if (!st.DevicesInitialized) {
    step_status("ERROR: CANNOT START MEASUREMENT", 0);
    morvelan::AddMessage("ERROR: CANNOT START MEASUREMENT");
    morvelan::AddMessage("Initialization of devices or determination of cell failed");
    morvelan::ShowMessages();
    View().ReadButtonEnabled(true);
    return false;
  }
  SetMeasurementFlags();
  SetLogRoutine("StartMeasurement");
  WriteLog("Measurement started; instruments: " + BackendText());
  Run.HeaterCoefficient = 0;
  Run.GradientRetries = 0;
  Run.GradientRatio = 1.0;
  bool all_warm = true;
  // One remaining point at 299 K is enough to leave the never-on box as it is.
  for (int n = first; n <= ProgramModel.PointCount(); ++n) all_warm = all_warm && point(n).T >= 300;
  if (all_warm) {
    Refrigerator.NeverOnBox = true;
    RefrApplyNeverOn();
  }
  if (st.CellType != Cell_HT_Bulk) RefrSwitchOn();
  // Outside general readings the channel boxes are cleared and locked for the run; EndMeasurement
  // enables them again.
  if (!st.Methods.Measure_General) {
    CheckAllChannels(false);
    EnableAllChannels(false);
  }
  // Only a start from point 1 drops the earlier data; a continuation adds to it.
  if (first == 1) {
    OdporResetHistory();
    ClearMeasuredData();
  }
  {
    std::vector<std::array<std::string, 3>> cells;
    for (int n = first; n <= ProgramModel.PointCount(); ++n)
      cells.push_back({morvelan::FormatText("%d", n), morvelan::FormatText("%3.2f", point(n).T),
                       morvelan::FormatText("%5.4f", point(n).M)});
    View().PrepareResultRows(first, ProgramModel.PointCount() + 1, cells);
  }
  WriteMeasurementInfo();
  std::string failure;
  if (!UlozInfo(failure)) {
    // The only record of sample and program beside the data: shown before
    // the first point, never in the middle of the run.
    QueueRunWarning(failure);
    ShowRunWarnings();
  }
  View().FitTVBox(false, false);
  View().GraphsPauseEnabled(false);
  View().ReadButtonEnabled(true);
  return true;
}

bool VoltmeterRangesForPoint(bool repeatAllowed) {
  // The repeat pass takes the ranges stored by the pass before it and clears the request, so it
  // cannot ask for another repeat.
  if (Run.RangeRepeatPending) {
    NanoKeit.RangeIndex = Run.RepeatNanoRange;
    MultKeit.RangeIndex = Run.RepeatMultRange;
    Run.RangeRepeatPending = false;
  } else {
    // The ranges are noted first, because MerOdpor2p may change them and the comparison below
    // needs the old ones.
    const int nano = NanoKeit.RangeIndex, mult = MultKeit.RangeIndex;
    const int ch = Program_State.Defaults.ResistivityChannel;
    // A channel outside 1..10 falls back to 6.
    MerOdpor2p(ch > 0 && ch <= 10 ? ch : 6);
    if (repeatAllowed && Settings.Repeat_point_if_Range_changes &&
        (NanoKeit.RangeIndex != nano || MultKeit.RangeIndex != mult)) {
      // The new ranges are kept for the repeat; this pass keeps the old ones.
      Run.RepeatNanoRange = NanoKeit.RangeIndex, Run.RepeatMultRange = MultKeit.RangeIndex;
      NanoKeit.RangeIndex = nano, MultKeit.RangeIndex = mult;
      Run.RangeRepeatPending = true;
    }
  }
  if (NanoKeit.Access.Handle > 0) VoltmeterShowSettings(NanoKeit);
  if (MultKeit.Access.Handle > 0) VoltmeterShowSettings(MultKeit);
  // True tells the caller to do the point again. With repeatAllowed false the ranges found are
  // used at once.
  return Run.RangeRepeatPending;
}

void RunMeasurementPoints(int first, int last) {
  CrandelState& st = Program_State;
  ChosenMethods& c = st.Methods;
  if (!st.MeasurementOn) return;
  // Both conditions count: a magnet the program never uses is not driven.
  st.MagnetInUse = st.MagnetAvailable && ProgramModel.FieldUsed;
  View().LayoutMeasuredWindow();
  {
    std::string kinds;
    if (c.Measure_SSE_hyst) kinds += "SSE ";
    if (c.Measure_Resistivity) kinds += "Res ";
    if (c.Measure_Seebeck) kinds += "Seb ";
    if (c.Measure_Thermal) kinds += "Thc Dif Cv ";
    if (c.Measure_General) kinds += "Gen ";
    if (st.MagnetInUse) kinds += "Mag ";
    View().LabelMeasType(" Meas.Type: " + kinds);
    View().LabelBeginMeas(morvelan::FormatText(" Started: %s ", morvelan::FormatDateTime("d.m.yyyy hh:nn", morvelan::Now())));
  }
  Seebeck.FastReading = false;
  View().FastReadingBox(false);
  // The instruments' front panels blanked for the run (low-temperature cells).
  if (st.CellType != Cell_HT_Bulk) SetDisplaysOff(true);
  Run.RunStart = morvelan::TimeSec();
  Run.Cycles = 0;
  Run.PointsLeft = last - first + 1;
  // Starting at point 4 sets 3 here, so the loop's first point is 4.
  ProgramModel.PointsDone = first - 1;
  Run.Completed = false;
  // An edit during a pause may leave fewer points: the run ends at the new last one.
  while (ProgramModel.PointsDone < std::min(last, ProgramModel.PointCount()) && st.MeasurementOn) {
    Run.PointStart = morvelan::TimeSec();
    Run.CurrentPoint = ProgramModel.PointsDone + 1;
    // Copies, taken now: an edit during a pause may replace the program's
    // points and free the storage they lived in.
    const ProgramPoint p = point(Run.CurrentPoint);
    std::optional<ProgramPoint> previous;
    if (Run.CurrentPoint > 1) previous = point(Run.CurrentPoint - 1);
    const std::string field_file = FieldTemperatureExtension(p);
    st.CurrentSetpointT = p.T, st.CurrentSetpointM = p.M, st.CurrentSetpointH = p.H;
    st.SPointActive = p.Letter == 'S';
    // A field step is a nonzero field at an unchanged temperature; it selects the magnet's
    // stability limits further down.
    Run.FieldStep = previous && previous->T == p.T && p.M != 0;
    Run.RampTarget = p.T;
    Run.GradientRetries = 0;
    // Element 0 belongs to the first pass and element 1 to the second, 1 meaning heated.
    // BuildStepLetters and the order of the resistivity measurement depend on element 0.
    Run.GradientStepFactor = Settings.Measure_with_heater_first ? std::array<double, 2>{1, 0}
                                                                 : std::array<double, 2>{0, 1};
    Seebeck.Factor = {Run.GradientStepFactor[0], Run.GradientStepFactor[1], 0, 0};
    BuildStepLetters();
    Run.StepIndex = 0;
    if (c.SebOrThc()) Seebeck.NominalCurrent = GradientHeaterCurrent(p.T);
    ShowSegmentProgress(Run.CurrentPoint, ProgramModel.PointCount());
    View().StatusPanel(3, morvelan::FormatText("Data: %d of %d", Run.CurrentPoint, ProgramModel.PointCount()));
    View().StatusPanel(4, SegmentStatusText(Run.CurrentPoint));
    View().StatusPanel(0, morvelan::FormatText("T(K)=%4.2f", p.T));
    View().StatusPanel(1, morvelan::FormatText("M(T)=%6.4f", p.M));
    View().StatusPanel(2, morvelan::FormatText("H(mA)=%4.2f", p.H));
    Run.DisplayText = " ";
    if (ReadingLoopState.DisplaysOff) DisplayMessageMode(Run.DisplayText);
    if (st.CellType != Cell_HT_Bulk) {
      RefrigeratorRule(p.T, previous ? previous->T : 0);
      RefrShowCoolingMode();
    }
    // The fast-diffusivity request of the last point is not carried over.
    Seebeck.FastReading = false;
    // StepIndex goes from 0 to 1 here and so marks the "p" of the step letters.
    ChannelStats.CurrentStep = ++Run.StepIndex;
    step_status(morvelan::FormatText("SetPoint(K): %4.2f", p.T), Run.StepIndex);
    SetTemperature(p.T, c.RampRate);
    if (st.MagnetInUse) CS4SetField(p.M);
    // Spin-Seebeck and general readings run at the point's own heater current.
    if (c.Measure_SSE_hyst || c.Measure_General) {
      // A point without its own current switches the heater off, so the previous point's current
      // does not stay on.
      if (p.H > 0) {
        HeaterSetCurrent(false, p.H);
        HeaterReadPower();
      } else {
        HeaterOff();
      }
    }
    // A sweep point comes before a field step, and temperature limits apply to the rest.
    Run.LimitSet = st.SPointActive ? Set_Sweep : st.MagnetInUse && Run.FieldStep ? Set_Magnet : Set_Temp;
    SelectStabilitySet(Run.LimitSet);
    // Heater first: the heater comes on once the block nears the point.
    ChannelStats.HeaterFirstArmed = Settings.Measure_with_heater_first && c.Measure_Seebeck;
    ChannelStats.HeaterFirstTarget = p.T;
    ChannelStats.HeaterFirstCurrent = Seebeck.NominalCurrent;
    WaitRampEnd();
    // The stop test is repeated after each long wait. Leaving here skips the count of PointsDone,
    // so an unfinished point is measured again on continuation.
    if (!st.MeasurementOn) break;
    // The range-change repeat is off for the run's points; the user's
    // setting stays as it is.
    if (c.Measure_Resistivity || c.Measure_Seebeck) VoltmeterRangesForPoint(false);
    if (c.Measure_SSE_hyst && (Run.CurrentPoint == 1 || !previous || previous->T != p.T))
      VoltmeterRangesForPoint(false);
    if (!c.Measure_General) {
      ChannelStats.CurrentStep = ++Run.StepIndex;
      // The waits depend on what changed from the previous point. The first point has no previous
      // one and waits for the temperature only.
      if (!previous || previous->T != p.T) WaitStabilityTabs();
      if (previous && previous->H != p.H) WaitStabilityTabs();
      if (previous && st.MagnetAvailable && previous->M != p.M) WaitStabilityField();
    }
    if (!st.MeasurementOn) break;
    if (Settings.Save_all_measuread_values) AppendMertepSeparator();
    if (c.Measure_General) {
      ChannelStats.CurrentStep = ++Run.StepIndex;
      step_status("Stability General", Run.StepIndex);
      // Old readings are dropped, so stability is judged from values taken at this point alone.
      ResetAllChannelStats();
      do ReadingCycle();
      while (!AllChannelsStable() && st.ReadingOn);
    }
    if (!st.MeasurementOn) break;
    if (c.Measure_SSE_hyst) {
      ChannelStats.CurrentStep = ++Run.StepIndex;
      step_status("SSE", Run.StepIndex);
      ResetAllChannelStats();
      PresetChannelsMeasure();
      do ReadingCycle();
      while (!AllChannelsStable() && st.ReadingOn);
    }
    if (!st.MeasurementOn) break;
    const bool thermal = c.Measure_Thermal;
    // The contact state is taken now, after the waits; bad contacts drop Seebeck and resistivity
    // but not the thermal measurement.
    const bool seebeck = c.Measure_Seebeck && CycleState.ContactsOk;
    const bool resist = c.Measure_Resistivity && CycleState.ContactsOk;
    if (thermal || seebeck || resist) {
      PrepareSeebeckPoint();
      OdporClearResults();
      const bool heater_first = Run.GradientStepFactor[0] > 0;
      // The first pass is left out only when the heater comes first and resistivity is the sole
      // quantity.
      if (!heater_first || thermal || seebeck) MereniSeebeckH(0, thermal, seebeck, true, false);
      if (!heater_first && resist && st.MeasurementOn) {
        MerOdpor(0);
        // The wait lets Ch_Tup settle after the resistivity measurement, before the heated pass
        // that follows it.
        if (c.SebOrThc()) WaitStabilityTup();
      }
      // Shared by the first pass and the repeats, so each repeat is evaluated in the same way and
      // gives GradientCheck a fresh dT.
      auto heated_steps = [&] {
        if (Seebeck.Diffusivity_Measurement) Seebeck.Diffusivity_Measurement();
        MereniSeebeckH(1, thermal, seebeck, true, false);
        EvaluatePoint(thermal, seebeck);
      };
      if ((thermal || seebeck) && st.MeasurementOn) heated_steps();
      if (heater_first && resist && st.MeasurementOn) MerOdpor(0);
      // The gradient control: the point again with a corrected current
      // until the measured gradient is near the wanted one.
      if ((thermal || seebeck) && st.MeasurementOn) {
        Run.GradientRetries = 0;
        // MeasurementOn is tested first, so a stopped pass does not alter the heater coefficient.
        while (st.MeasurementOn && !GradientCheck(Run.WantedGradient, Seebeck.R.dT)) {
          Run.StepLetters += "sds";
          ++Run.Cycles;
          UpdateTimeEstimates();
          // The rejected pass still gets its raw line; the results file gets one line per point,
          // after the loop.
          WriteRawLine();
          // Must follow GradientCheck, whose corrected coefficient gives the new current.
          Seebeck.NominalCurrent = GradientHeaterCurrent(p.T);
          MereniSeebeckH(0, thermal, seebeck, true, false);
          if (st.MeasurementOn) heated_steps();
        }
      }
    }
    if (!st.MeasurementOn) break;
    ++Run.Cycles;
    UpdateTimeEstimates();
    WriteRawLine();
    // Raised before the record is made, so the point is stored under its own number, counted from
    // 1.
    ++ProgramModel.PointsDone;
    RecordEvaluatedPoint(ProgramModel.PointsDone);
    if (c.SebOrThc() || c.Measure_Resistivity) {
      WriteResultLine(".txt");
      // In a field, one more results file per field value and per temperature.
      if (st.MagnetInUse && !field_file.empty()) WriteResultLine(field_file);
    }
    if (c.Measure_General) WriteMerstab();
    if (c.Measure_SSE_hyst) WriteSsedat();
    if (Settings.Save_all_measuread_values) AppendMertepSeparator();
    --Run.PointsLeft;
    Run.FieldStep = false;
    st.SPointActive = false;
  }
  // True only when the last point was done; a stop in between leaves it false, and EndMeasurement
  // then keeps set-point, cooling and field as they are.
  Run.Completed = ProgramModel.PointsDone >= std::min(last, ProgramModel.PointCount());
  st.MeasurementOn = false;
}

void EndMeasurement() {
  CrandelState& st = Program_State;
  HeaterOff();
  if (Run.Completed) {
    // The end of the program: the set-point to its minimum, cooling and field off.
    SetTemperature(0, 0);
    if (st.CellType != Cell_HT_Bulk) RefrSwitchOff();
    if (st.MagnetAvailable) CS4SweepZeroFast();
    // Cleared so that a later start that fails does not run this shutdown again.
    Run.Completed = false;
  }
  DeleteMeasurementInfo();
  Run.DisplayText = " ";
  SetDisplaysOff(false);
  for (int panel : {3, 4, 0, 1, 2}) View().StatusPanel(panel, " ");
  ShowSegmentProgress(0, 1);
  step_status("End of Measurement", 0);
  st.MeasurementOn = false;
  st.ReadingOn = false;
  ShowReadStatus("READ OFF");
  View().SetIdleControls(true);
  EnableAllChannels(true);
  Run.CurrentPoint = 0;
  ClearCurrentPoint();
  View().FitTVBox(false, true);
  View().GraphsPauseEnabled(true);
  // Held records are written before the warnings are shown, so a warning queued up to this point
  // still reaches the user.
  WriteHeldRecords(true);
  ShowRunWarnings();
}

}  // namespace crandel

namespace crandel {

void PauseMeasurement() {
  CrandelState& st = Program_State;
  if (!st.MeasurementOn) return;
  if (!Proved("Pause Measurement?")) return;
  // The result is not needed here: a cancelled editor clears ProgramReady, and the test below then
  // prevents the restart.
  OpenProgramEditor();
  RozdelAktivniSegment();
  // With five points done the measurement goes on at point 6.
  if (st.ProgramReady) StartMeasurementAt(ProgramModel.PointsDone + 1, true);
}

bool OpenProgramEditor() {
  CrandelState& st = Program_State;
  SetDataFileName(st.Methods.DataFile, st.CellType == Cell_LT_SSE ? "ssedat" : "txt");
  // Without an installed hook the program counts as not accepted, and no measurement can be
  // started.
  const bool accepted = st.Hooks.OpenProgramEditor && st.Hooks.OpenProgramEditor();
  SetProgramReady(accepted);
  return accepted;
}

std::string SegmentStatusText(int n) {
  const ProgramPoint& p = point(n);
  int upTo = 0, inSegment = 0;
  // Points are matched by segment number. The fourth of ten points in segment 2 of 3, letter T,
  // gives "Seg: T 2 of 3; 4/10".
  for (int k = 1; k <= ProgramModel.PointCount(); ++k)
    if (point(k).Segment == p.Segment) {
      ++inSegment;
      if (k <= n) ++upTo;
    }
  return morvelan::FormatText("Seg: %s %d of %d; %d/%d", std::string(1, p.Letter), p.Segment, ProgramModel.SegmentCount,
                              upTo, inSegment);
}

// A T or S point at 1.5 T gives ".txt_mT1500", an M point at 4.2 K gives ".txt_K004". Other
// letters give an empty text, and the caller then writes only the main results file.
std::string FieldTemperatureExtension(const ProgramPoint& p) {
  if (p.Letter == 'T' || p.Letter == 'S')
    return morvelan::FormatText(".txt_mT%4.4d", static_cast<int>(std::lround(1000 * p.M)));
  if (p.Letter == 'M') return morvelan::FormatText(".txt_K%3.3d", static_cast<int>(std::lround(p.T)));
  return "";
}

}  // namespace crandel
