// The reading cycle and the channel readers (reading_cycle.h).
#include "suite/crandel/control/reading_cycle.h"

#include <algorithm>
#include <cmath>

#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/bus/ieee_bus.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/crandel_view.h"
#include "suite/crandel/files/measurement_log.h"
#include "suite/crandel/instruments/agilent34970a.h"
#include "suite/crandel/instruments/buffered_voltmeter.h"
#include "suite/crandel/instruments/cryomagnet.h"
#include "suite/crandel/instruments/eurotherm.h"
#include "suite/crandel/instruments/hp34401a.h"
#include "suite/crandel/instruments/k8055.h"
#include "suite/crandel/instruments/keithley2400.h"
#include "suite/crandel/instruments/lakeshore.h"
#include "suite/crandel/measurement/seebeck.h"
#include "suite/crandel/measurement/thermocouple_tables.h"

namespace crandel {

namespace {

ChannelReading& rec(int c) { return Readings[static_cast<size_t>(c)]; }
const ChannelDef& def(int c) { return ChannelDefs[static_cast<size_t>(c)]; }
bool active(int c) { return rec(c).Active; }
int decimals(int c) { return def(c).Decimals; }
bool reading_on() { return Program_State.ReadingOn; }
bool used(int device) { return Program_State.DeviceUsed[static_cast<size_t>(device)]; }
bool lt_cell() { return Program_State.CellType != Cell_HT_Bulk; }
bool sse_cell() { return Program_State.CellType == Cell_LT_SSE; }

// The controller in use: the 336, the 331 or (neither) the Eurotherm.
LakeShore_Type* lake_in_use() {
  // The 336 wins when both controllers are flagged as used. A null result tells the callers to try
  // the Eurotherm, so each of them has to test the pointer before use.
  if (used(Dev_LakeShore336)) return &Lake336;
  if (used(Dev_LakeShore331)) return &Lake331;
  return nullptr;
}

// Gives minutes:seconds.milliseconds, with negative times taken as 0. Rounding to whole
// milliseconds comes first, so no field can round up to 60 or 1000 on its own. Adding 1000 and
// dropping the first digit pads the fraction: 75.0426 s becomes 75043 ms and then "1:15.043".
std::string elapsed_text(double seconds) {
  const int64_t ms = std::llround(std::max(0.0, seconds) * 1000);
  std::string secs = std::to_string(ms % 60000 / 1000);
  if (secs.size() < 2) secs = "0" + secs;
  return std::to_string(ms / 60000) + ":" + secs + "." + std::to_string(1000 + ms % 1000).substr(1);
}

}  // namespace

// ---- the cycle

void ReadingCycle() {
  CrandelState& st = Program_State;
  // The start time is set once, by the first call, even if reading is switched off at that moment.
  if (ChannelStats.ReadingStartTime == 0) ChannelStats.ReadingStartTime = morvelan::TimeSec();
  // ReadingOn is tested again after the readings below, so that a stop takes effect between
  // channels. A cycle left early is not counted, and the channels after the exit keep their
  // earlier values.
  if (!st.ReadingOn) return;
  const double start = morvelan::TimeSec();
  IeeeBus.BusTimeTotal = 0;
  // The fast cycle leaves out the set point, heater, vacuum and water. The 336 heater range is
  // therefore not checked either while DiffusFastCycle is set.
  if (!st.DiffusFastCycle) {
    ReadControllerSetpoint();
    ReadControllerHeater(Ch_OP);
    if (lt_cell()) {
      ReadVacuum();
      ReadCoolingWater();
    }
    if (!reading_on()) return;
  }
  // Treg has to come before Tabs, because Tabs may take over Treg's fresh value. Both have to come
  // before the thermocouples, because reading Tabs sets the cold junction temperature used to
  // convert them.
  for (int c : {Ch_Treg, Ch_Tabs}) {
    ReadTemperatureChannel(c);
    if (!reading_on()) return;
  }
  ReadMagnetChannel(Ch_H);
  if (!reading_on()) return;
  std::vector<int> thermocouples;
  if (st.CellType == Cell_HT_Bulk) {
    // In this cell the four temperature channels go straight to the voltage reader, so no cold
    // junction conversion in ReadTemperatureChannel is applied to them.
    for (int c : {Ch_Theat, Ch_Tup, Ch_Tdown, Ch_Tsink}) {
      ReadVoltageChannel(c);
      if (!reading_on()) return;
    }
  } else {
    const std::vector<int> order =
        sse_cell() ? std::vector<int>{Ch_Tup, Ch_Tdown, Ch_Theat} : std::vector<int>{Ch_Theat, Ch_Tup, Ch_Tdown};
    for (int c : order) {
      ReadTemperatureChannel(c);
      if (!reading_on()) return;
    }
  }
  if (sse_cell()) {
    // Channel 8: the mean of TdnA and TdnB over the active ones.
    const double a5 = active(Ch_Tdown) ? 1 : 0, a7 = active(Ch_Theat) ? 1 : 0;
    // The 0 or 1 weights make one formula serve both cases: with 301 and 303 both active the mean
    // is 302, with only the 301 active it is 301. The Active test must enclose the divisions,
    // since with neither active the divisor is 0. The record is written directly, not through
    // AddChannelReading.
    ChannelReading& r8 = rec(Ch_Tsink);
    r8.Active = a5 + a7 > 0;
    if (r8.Active) {
      const ChannelReading &r5 = rec(Ch_Tdown), &r7 = rec(Ch_Theat);
      r8.LastValue = (a5 * r5.LastValue + a7 * r7.LastValue) / (a5 + a7);
      r8.LastSecond = (a5 * r5.LastSecond + a7 * r7.LastSecond) / (a5 + a7);
      r8.LastTime = (a5 * r5.LastTime + a7 * r7.LastTime) / (a5 + a7);
    }
  }
  ShowTemperatureProfile();
  // The computed channels follow here because they use the LastValue, LastSecond and LastTime that
  // the readers above have just stored.
  const int lower = LowerTemperatureChannel();
  DeriveDifference(Ch_DeltaT, Ch_Tup, lower);
  // In the SSE cell this channel holds the difference Tdown - Theat, not a mean sample
  // temperature, and Tabs only decides whether it is active.
  if (sse_cell()) DeriveDifferenceChecked(Ch_TSamp, Ch_Tdown, Ch_Theat, Ch_Tabs);
  else DeriveSampleTemperature(Ch_TSamp, Ch_Tup, lower, Ch_Tabs);
  if (st.CellType == Cell_HT_Bulk) {
    for (int c : {Ch_V1, Ch_V2, Ch_DeltV}) {
      ReadVoltageChannel(c);
      if (!reading_on()) return;
    }
    // Copies the whole record, statistics and Active flag included, so Ch_V3 mirrors Ch_DeltV and
    // is not read from an instrument. ShowTemperatureProfileHT takes its V3 from here, so the copy
    // must precede it.
    rec(Ch_V3) = rec(Ch_DeltV);
    ReadVoltageChannel(Ch_V4);
    if (!reading_on()) return;
    DeriveResidualSum(Ch_Vsum, Ch_V1, Ch_V2, Ch_V4, Ch_DeltV);
    DeriveSeebeck(Ch_Seb2, Ch_V1, Ch_Theat, Ch_Tabs, Ch_Tsink);
    if (!reading_on()) return;
    ShowTemperatureProfileHT();
  } else {
    for (int c : {Ch_DeltV, Ch_NanoV}) {
      ReadVoltageChannel(c);
      if (!reading_on()) return;
    }
  }
  // The SSE cell pairs the nanovoltmeter channel with Tdown - Theat. The other cells pair the
  // voltage channel chosen in the settings with Tup - Tdown.
  if (sse_cell()) DeriveSeebeck(Ch_Seb, Ch_NanoV, Ch_Tdown, Ch_Tabs, Ch_Theat);
  else DeriveSeebeck(Ch_Seb, Settings.SeebeckVoltageChannel, Ch_Tup, Ch_Tabs, Ch_Tdown);
  if (active(Ch_Theat) && Heater.OutputOn) HeaterReadPower();
  if (ReadingGraphs.Filled)
    for (int g = 1; g <= 6; ++g) AddSpecialGraphPoint(g);
  // Taken before the wait below, so the time shown is that of the work itself and not of the
  // padded cycle.
  const double elapsed = morvelan::TimeSec() - start;
  ++ChannelStats.CycleCount;
  CycleState.CycleText = morvelan::FormatText(" %s [ %d of %d ] ", elapsed_text(elapsed), ChannelStats.CycleCount,
                                              ChannelStats.CycleLimit);
  View().LabelR2(CycleState.CycleText);
  View().lbGPIBtimrw(morvelan::FormatText(" GPIB_R/W: %5.3fs ", IeeeBus.BusTimeTotal));
  if (Settings.Save_all_measuread_values && st.Hooks.WriteMertepLine) st.Hooks.WriteMertepLine();
  // Keeps a full cycle at no less than about half a second: after 0.2 s of work it waits another
  // 0.3 s.
  if (elapsed < 0.5) morvelan::WaitSec(0.5 - elapsed);
  if (st.DiodeCalibrationOn) {
    const double treg = rec(Ch_Treg).LastValue;
    // The spacing of calibration lines follows the present temperature: 2 K above 100 K, 1 K above
    // 20 K up to 100 K, 0.5 K from 20 K down. At 150 K, a previous line at 148.5 K is too near and
    // nothing is written; at 50 K the same 1.5 K would be enough.
    const double step = treg > 100 ? 2 : treg > 20 ? 1 : 0.5;
    if (std::fabs(treg - st.LastCalibrationTemperature) > step) {
      st.LastCalibrationTemperature = treg;
      if (st.Hooks.WriteCalibrationLine) st.Hooks.WriteCalibrationLine();
      View().LabelTSetSeb(morvelan::FormatText(" Last Calib[K]: %5.3f ", treg));
    }
  }
}

// ---- readers

void ReadTemperatureChannel(int a) {
  const int code = def(a).Code;
  const int v = LinkChannelActive(a);  // the voltage channel follows the temperature's flag
  char mark = ' ';
  if (active(a)) {
    // Codes 21 to 24 are the controller inputs and keep a blank mark; channels measured through a
    // voltmeter show '>' while they are being read.
    mark = code >= 21 && code <= 24 ? ' ' : '>';
    SetChannelMark(a, mark);
  }
  // The voltage must be read before the conversion below, which works on whatever rec(v) holds.
  // ReadVoltageChannel tests the active flag itself, so it may be called for an inactive channel
  // too.
  if (code == Code_Thermocouple) ReadVoltageChannel(v);
  if (active(a)) {
    const bool tabs_is_treg = a == Ch_Tabs && Settings.TabsEqualsTreg;
    double t = 0, deviation = 0, time = 0;
    if (code < 0 && !tabs_is_treg) {
      double volts = rec(v).LastValue;
      const double s = rec(v).LastSecond;
      time = rec(v).LastTime;
      const int vcode = def(v).Code;
      if (vcode == 91) {
        t = DiodeTemperature(Program_State.Methods.CellSensor, volts);
        // Scales the voltage scatter by the ratio t / volts, which keeps the relative deviation
        // the same for the temperature. A zero voltage gives deviation 0 instead of a division by
        // zero.
        deviation = volts != 0 ? s * t / volts : 0;
      } else if ((vcode >= 1 && vcode <= 10) || (vcode >= 51 && vcode <= 60)) {
        // In this cell variant the scanner channels 1 to 10 get their sign turned before
        // conversion; the stored voltage record keeps its own sign, since only the local copy
        // changes.
        if (sse_cell() && Program_State.SseCellVariant == 3 && vcode <= 10) volts = -volts;
        const double tcold = CycleState.Tcold;
        // Subtracting tcold stores the rise above the cold junction and not an absolute
        // temperature: a conversion result of 302.5 K with tcold 300 K is stored as 2.5. The
        // computed channels add Tabs back where they need the absolute value.
        t = TcTemperatureFromVoltage(tcold, volts) - tcold;
        // Sensitivity is in uV/K, so a scatter of 2 uV at 40 uV/K becomes 0.05 K. A sensitivity of
        // zero or less gives deviation 0.
        const double sens = TcSensitivity(tcold);
        deviation = sens > 0 ? s / sens : 0;
      }
    } else if (code >= 21 && code <= 24 && !tabs_is_treg) {
      // Maps code 21 to input 'A' and so on up to code 24, input 'D'.
      const char input = static_cast<char>('A' + code - 21);
      double sensor = 0;
      bool ok = false;
      if (LakeShore_Type* lake = lake_in_use()) {
        ok = LakeReadTemperatureAvg(*lake, input, t, deviation, time, sensor) == 0 && t > 0;
      } else if (used(Dev_Eurotherm)) {
        EuroReadPV(t);
        time = morvelan::TimeSec();
        deviation = 0;
        // The conversion has to come before the test for t > 0, so that the test is made on the
        // value that is stored.
        if (Eurotherm.UnitIndex == 0) EuroCelsiusKelvin(t, 1);
        ok = t > 0;
      }
      if (code >= 22) View().LabelV(4, morvelan::FormatText(" Tabs,sen[%d]=%8.6f ", code, sensor));
      // ReadControllerHeater relies on this flag when it decides whether a heater that has dropped
      // to range 0 may be switched on again.
      if (a == Ch_Treg) CycleState.TregValid = ok;
    }
    // Tabs falls back on Treg when the settings say so or when no branch above gave a temperature,
    // which leaves t at exactly 0. Value, deviation and time are taken together so the record
    // stays consistent, and the mark 'R' shows the substitution.
    if (a == Ch_Tabs && (t == 0 || tabs_is_treg)) {
      const ChannelReading& treg = rec(Ch_Treg);
      t = treg.LastValue, deviation = treg.LastSecond, time = treg.LastTime;
      mark = 'R';
    }
    AddChannelReading(a, time, deviation, t);
    if (a == Ch_Tabs) {
      // The thermocouple conversions use this value until Tabs is next read. While Tabs is
      // inactive, Tcold keeps its last value.
      CycleState.Tcold = rec(Ch_Tabs).LastValue;
      View().LabelSens1(morvelan::FormatText(" T,cold(K)=%4.2f Sens(uV/K)=%4.2f ", CycleState.Tcold,
                                             TcSensitivity(CycleState.Tcold)));
    }
    if (a >= Ch_Tdown && a <= Ch_Tsink && code < 0) {
      // Thermocouple voltage over temperature rise, for example 80 uV / 2 K = 40 uV/K. A zero rise
      // shows 0 and is not divided by.
      auto ratio = [](int tc) {
        const double tv = rec(tc).LastValue;
        return tv != 0 ? rec(VoltageChannelOf(tc)).LastValue / tv : 0.0;
      };
      View().LabelSens2(morvelan::FormatText(" Sens: Theat=%4.2f Tup=%4.2f Tdn=%4.2f (uV/K) ", ratio(Ch_Theat),
                                             ratio(Ch_Tup), ratio(Ch_Tdown)));
    }
  }
  ShowChannelLine(a, decimals(a), mark);
}

// Converts the driver's volts to microvolts, mean and deviation alike, so 2.5e-6 arrives as 2.5.
// The scaling is done whatever the driver returns, and the result of the reading is passed on
// unchanged.
bool MultKeitReadMicroVolts(double& mean, double& deviation, double& time, int startRange, int scannerChannel) {
  const bool ok = MultKeitReadAutoRange(startRange, scannerChannel, mean, deviation, time);
  mean *= 1e6;
  deviation *= 1e6;
  return ok;
}

bool NanoKeitReadMicroVolts(double& mean, double& deviation, double& time, int startRange) {
  const bool ok = NanoKeitReadAutoRange(startRange, mean, deviation, time);
  mean *= 1e6;
  deviation *= 1e6;
  return ok;
}

// The channel's code selects the instrument: 1 to 10 the scanner of the MultKeit meter, 41 the
// NanoKeit meter, 91 the HP34401A, 101 to 120 the HP34970A. Code 91 stores volts, while 1 to 10,
// 41 and 111 to 120 store microvolts. ReadTemperatureChannel depends on these units when it
// converts the voltage.
void ReadVoltageChannel(int a) {
  if (active(a)) {
    SetChannelMark(a, '>');
    const int code = def(a).Code;
    double value = 0, deviation = 0, time = 0;
    if (code >= 1 && code <= 10) {
      // Ch_DeltV starts at the range that MerOdpor2p chose from the contact resistance; the other
      // scanner channels start at range 1.
      MultKeitReadMicroVolts(value, deviation, time, a == Ch_DeltV ? MultKeit.DefaultRange : 1, code);
    } else if (code >= 101 && code <= 110) {
      HP34970AReadChannel(code, value, deviation, time);
    } else if (code >= 111 && code <= 120) {
      HP34970AReadChannelMicroVolts(code, value, deviation, time);
      // These three are stored with inverted sign while Ch_DeltV is not. DeriveResidualSum and the
      // HT profile combine the four, so a change of sign here changes both.
      if (a == Ch_V1 || a == Ch_V2 || a == Ch_V4) value = -value;
    } else if (code == 91) {
      HP34401AReadVolts(value, deviation, time);
      // The reading stays in volts while the bracket shows its deviation in microvolts. The labels
      // further down hold microvolts and multiply by 1e3, so their brackets are in nanovolts.
      View().LabelV(4, morvelan::FormatText(" Vabs=%8.6f(%1.0f)", value, deviation * 1e6));
    } else if (code == 41) {
      NanoKeitReadMicroVolts(value, deviation, time, NanoKeit.DefaultRange);
      View().LabelV(6, morvelan::FormatText(" uVna=%5.3f(%1.0f)", value, deviation * 1e3));
    }
    struct VoltLabel {
      int channel, label;
      const char* tag;
    };
    static const VoltLabel labels[] = {
        {Ch_DeltV, 5, "de"}, {Ch_Vup, 1, "up"}, {Ch_Vdown, 2, "dn"}, {Ch_Vheat, 3, "he"}, {Ch_Vsink, 4, "si"}};
    for (const VoltLabel& l : labels)
      if (l.channel == a)
        View().LabelV(l.label, morvelan::FormatText(" uV%s[%d]=%5.3f(%1.0f) ", l.tag, code, value, deviation * 1e3));
    AddChannelReading(a, time, deviation, value);
  }
  ShowChannelLine(a, decimals(a), ' ');
}

// Returns the field in every case. Without a magnet that is the stored value, with no bus traffic
// and no update of the line; an inactive channel also returns its stored value but has its line
// refreshed.
double ReadMagnetChannel(int a) {
  if (!Program_State.MagnetAvailable) return rec(a).LastValue;
  if (active(a)) {
    SetChannelMark(a, ' ');
    double field = 0;
    ReadMagnetCurrent(field);
    AddChannelReading(a, morvelan::TimeSec(), 0, field);
    // The cooling watch runs on every field reading, directly after the value has been recorded.
    CoolingByField(field);
  }
  ShowChannelLine(a, decimals(a), ' ');
  return rec(a).LastValue;
}

void ReadControllerHeater(int a) {
  // The heater channel has no switch of its own: it is active exactly when Treg is.
  rec(a).Active = rec(Ch_Treg).Active;
  if (active(a)) {
    double value = 0;
    // Only the 336 branch passes this variable on. With the other controllers it stays -1, and
    // neither of the range checks below applies.
    int range = -1;
    if (used(Dev_LakeShore331)) {
      double percent = 0;
      Lake331ReadAnalogOutput(percent);
      // Follows the square of the analog output while staying on a scale of 0 to 100: 100 % gives
      // 100, 50 % gives 25.
      value = (percent / 10) * (percent / 10);
    } else if (used(Dev_LakeShore336)) {
      LakeReadHeater(Lake336, Lake336.Loop, value, range);
    } else if (used(Dev_Eurotherm)) {
      EuroReadOutputPower(value);
    }
    AddChannelReading(a, morvelan::TimeSec(), 0, value);
    if (range == 0) {
      // The controller drops to range 0 on its own temperature limit and on
      // sensor faults: heating is switched back on only while Treg reads
      // validly below that limit, else left off and logged once. Treg is
      // read again here: its reading of the previous cycle may predate the
      // fault that switched the heater off.
      double treg = rec(Ch_Treg).LastValue;
      const int treg_code = def(Ch_Treg).Code;
      if (treg_code >= 21 && treg_code <= 24) {
        double deviation = 0, time = 0, sensor = 0;
        CycleState.TregValid = LakeReadTemperatureAvg(Lake336, static_cast<char>('A' + treg_code - 21), treg,
                                                      deviation, time, sensor) == 0 &&
                               treg > 0;
      }
      // Both conditions are needed, and the comparison is strict: at exactly 350 K the heater
      // stays off.
      const bool safe = CycleState.TregValid && treg < Lake336_Temperature_Limit;
      if (safe) {
        Lake336SetHeaterRange(Lake336.Loop, 3);
        ++CycleState.RangeCorrections;
      } else if (!CycleState.RangeOffLogged) {
        SetLogRoutine("ReadControllerHeater");
        WriteLog(CycleState.TregValid
                     ? morvelan::FormatText("LakeShore 336 heater range 0 at Treg %5.3f K: left off", treg)
                     : std::string("LakeShore 336 heater range 0 without a valid Treg reading: left off"));
        CycleState.RangeOffLogged = true;
      }
      View().LabelLakeRang(morvelan::FormatText(" OP,range:%d [n,cor:%d] ", range, CycleState.RangeCorrections));
    } else if (range > 0) {
      // Only a range above 0 read back from the controller ends the excursion and allows a new log
      // entry; sending the range above does not.
      CycleState.RangeOffLogged = false;
    }
  }
  ShowChannelLine(a, decimals(a), ' ');
}

void ReadControllerSetpoint() {
  if (!active(Ch_Treg)) return;
  double setpoint = 0, rate = 0, time = 0;
  // The Eurotherm call fills only set point and rate. Values not filled by either controller are
  // shown as 0.
  if (LakeShore_Type* lake = lake_in_use()) LakeReadSetpointRamp(*lake, lake->Loop, setpoint, rate, time);
  else if (used(Dev_Eurotherm)) EuroReadWorkingSetpointRate(setpoint, rate);
  View().LabelWSP(morvelan::FormatText("WSP(K)=%6.2f Ramp(K/min)=%3.1f", setpoint, rate));
}

// ---- computed channels

namespace {

bool all_active(std::initializer_list<int> channels) {
  return std::all_of(channels.begin(), channels.end(), [](int c) { return active(c); });
}

// Needs at least one channel, since an empty list would divide zero by zero.
double mean_time(std::initializer_list<int> channels) {
  double sum = 0;
  for (int c : channels) sum += rec(c).LastTime;
  return sum / static_cast<double>(channels.size());
}

// Common end of the computed channels. The callers work out value and deviation before knowing
// whether the inputs are active; with on false those numbers are dropped, no reading is added and
// the previous value stays in the record, shown as inactive.
void derived(int a, bool on, double time, double second, double value) {
  rec(a).Active = on;
  if (on) {
    SetChannelMark(a, ' ');
    AddChannelReading(a, time, second, value);
  }
  ShowChannelLine(a, decimals(a), ' ');
}

double sq(double x) { return x * x; }

}  // namespace

void DeriveDifference(int a, int b, int c) {
  derived(a, all_active({b, c}), mean_time({b, c}), std::sqrt(sq(rec(b).LastSecond) + sq(rec(c).LastSecond)),
          rec(b).LastValue - rec(c).LastValue);
}

// Like DeriveDifference, but d must be active as well. It only gates the result and enters neither
// value, deviation nor time.
void DeriveDifferenceChecked(int a, int b, int c, int d) {
  derived(a, all_active({b, c, d}), mean_time({b, c}), std::sqrt(sq(rec(b).LastSecond) + sq(rec(c).LastSecond)),
          rec(b).LastValue - rec(c).LastValue);
}

void DeriveSampleTemperature(int a, int b, int c, int d) {
  const bool lt = lt_cell();
  const double sd = lt ? rec(d).LastSecond : 0;
  const double value = (rec(b).LastValue + rec(c).LastValue) / 2 + (lt ? rec(d).LastValue : 0);
  derived(a, all_active({b, c, d}), mean_time({d, b, c}),
          std::sqrt(sq(sd) + sq(rec(b).LastSecond) + sq(rec(c).LastSecond)), value);
}

// Takes the three partial voltages from the total: b = 10 with c = 2, d = 3 and e = 4.5 leaves
// 0.5. One inactive input switches the result off.
void DeriveResidualSum(int a, int b, int c, int d, int e) {
  const double value = rec(b).LastValue - (rec(c).LastValue + rec(e).LastValue + rec(d).LastValue);
  const double second =
      std::sqrt(sq(rec(b).LastSecond) + sq(rec(c).LastSecond) + sq(rec(d).LastSecond) + sq(rec(e).LastSecond));
  derived(a, all_active({b, c, d, e}), mean_time({b, c, d, e}), second, value);
}

void DeriveSeebeck(int a, int voltage, int upper, int tabs, int lower) {
  // A channel with no row is skipped entirely, so its record and Active flag stay as they were.
  if (def(a).Row < 1) return;
  bool on = all_active({voltage, tabs, upper, lower});
  const double dt = rec(upper).LastValue - rec(lower).LastValue;
  // The limit applies to the absolute difference, so a reversed gradient is accepted too. A
  // difference equal to the limit is still rejected, which also rules out dt = 0 as long as the
  // limit is not negative.
  const double threshold = sse_cell() ? 0.01 : Settings.Minimal_Gradient;
  if (on && std::fabs(dt) > threshold) {
    // Mean absolute temperature of the pair: rises of 4 and 2 with Tabs 300 give 303. The SSE cell
    // passes 0 instead.
    double tmean = (rec(upper).LastValue + rec(lower).LastValue) / 2 + (lt_cell() ? rec(tabs).LastValue : 0);
    if (sse_cell()) tmean = 0;
    double cor = 0;
    const double s = SeebeckFromRatio(rec(voltage).LastValue, dt, tmean, cor);
    // The deviation is recorded as 0, and the time is the mean over the voltage and the two
    // temperatures, without Tabs.
    derived(a, true, mean_time({voltage, upper, lower}), 0, s);
    View().LabelTSetSeb(morvelan::FormatText(" Seb,corr(uV/K): %5.3f Tcorr(K):%4.2f ", cor, tmean));
    return;
  }
  // Too small a difference would give a huge value: the channel rests.
  derived(a, false, 0, 0, 0);
}

// ---- magnet and cooling watch

void ReadMagnetCurrent(double& field) {
  std::string reply, sweep;
  field = 0;
  if (CS4Send("IOUT?")) CS4Read(reply);
  // Only the part before the first blank is parsed as a number, so a unit after the value does not
  // disturb it.
  std::string current = morvelan::CompactSpaces(reply), head;
  morvelan::CutHead(current, head, ' ');
  if (!morvelan::StrToRealOk(head, field)) field = 0;
  if (CS4Send("SWEEP?")) CS4Read(sweep);
  View().LabelMagSweep(morvelan::FormatText(" %s %s ", morvelan::CompactSpaces(sweep), morvelan::CompactSpaces(reply)),
                       std::fabs(field) <= 1e-4 ? Colour_Face : Colour_LightGreen);
  // Must be stored before the temperatures are read: ReadMagnetTemperatures chooses its sweep
  // command from CycleState.Field.
  CycleState.Field = field;
  ReadMagnetTemperatures();
}

void ReadMagnetTemperatures() {
  const bool monitor_open = CryoMagnet.TM600.Handle > 0;
  // With the monitor closed both values stay at 300 K, which counts as over critical for any
  // Critical_Temperature below that.
  double t1 = 300, t2 = 300;
  if (monitor_open) t2 = TM600ReadBoth(t1);
  CycleState.MagnetT1 = t1;
  CycleState.MagnetT2 = t2;
  const double critical = Settings.Critical_Temperature;
  // A monitor that is open but gives no reading counts as too warm: a
  // failed read must not let a possibly warm magnet keep its current.
  const bool over = t2 > critical || (monitor_open && t2 < 0);
  std::string text;
  Colour colour = Colour_Face;
  if (over) {
    // The sweep command is sent once per excursion and not again in every cycle. The flag is
    // cleared when the temperature is back at or below the critical value, which arms it for the
    // next excursion.
    if (!CycleState.MagnetOverCritical) {
      if (std::fabs(CycleState.Field) <= 0.001) CS4SweepZeroFast();
      else CS4SweepZeroPause();
      CycleState.MagnetOverCritical = true;
    }
    text = morvelan::FormatText(" > %3.1f !!", critical);
    colour = Colour_Failed;
  } else {
    CycleState.MagnetOverCritical = false;
    // Yellow warns within the last 0.3 K: with a critical value of 5.0 K, 4.8 is yellow and 4.6
    // has the normal colour.
    colour = t2 <= critical - 0.3 ? Colour_Face : Colour_Yellow;
  }
  View().LabelMagTemp(morvelan::FormatText(" T(K): %4.2f %s [T1:%4.2f] ", t2, text, t1), colour);
}

// RefrBlockedByField remembers that the field is the reason for the stop, and the refrigerator is
// started here only while it is set. The flag is cleared before the start, so the start is sent
// once. A field exactly at the limit changes nothing.
void CoolingByField(double field) {
  const double limit = Settings.Critical_Magnetic_Field;
  if (std::fabs(field) > limit) {
    if (Refrigerator.RefrCoolingOn) RefrSwitchOff();
    Refrigerator.RefrBlockedByField = true;
    View().LabelCoolMag(morvelan::FormatText(" %s %4.2f T ", "STOP cooling - Mag.Field >", limit), Colour_Yellow);
  } else if (Refrigerator.RefrBlockedByField && std::fabs(field) < limit) {
    Refrigerator.RefrBlockedByField = false;
    RefrSwitchOn();
    View().LabelCoolMag(morvelan::FormatText(" %s %4.2f T ", "START cooling - Mag.Field <", limit), Colour_Face);
  }
}

void ReadVacuum() {
  const int a = K8055ReadAnalog(2);
  std::string text = " ---";
  // Set first, so that a count of 0 or less leaves -1, shown as " ---" in the normal colour.
  CycleState.Pressure = -1;
  if (a > 0) {
    // The gauge signal is logarithmic: each 17.05 counts are one decade. A count of 124 gives
    // about 8.8e-4 mbar and shows green, 125 gives about 1.003e-3 and shows yellow.
    CycleState.Pressure = std::pow(10.0, a / 17.05 - 10.33);
    text = morvelan::FormatText("%4.2e(%d)", CycleState.Pressure, a);
  }
  const double p = CycleState.Pressure;
  View().LabelVacuum(morvelan::FormatText(" p[mbar]=%s ", text),
                     p < 0 ? Colour_Face : p < 0.001 ? Colour_LightGreen : Colour_Yellow);
}

void ReadCoolingWater() {
  // The input reads false while the water is in order. A true input counts as an error only while
  // the refrigerator is cooling; otherwise the water is taken as simply turned off.
  if (!K8055ReadDigitalChannel(1)) View().LabelWater(" Cooling water OK", Colour_LightGreen);
  else if (Refrigerator.RefrCoolingOn) View().LabelWater(" Cooling water ERROR", Colour_Failed);
  else View().LabelWater(" Cooling water OFF", Colour_Yellow);
}

// ---- two-point resistance

double MerOdpor2p(int scannerChannel) {
  CrandelState& st = Program_State;
  SetLogRoutine("MerOdpor2p");
  double result = -1;
  // The flag is tested again after the hook, because the hook may be absent or the initialisation
  // may not succeed; then -1 is returned and nothing is measured.
  if (!st.DevicesInitialized && st.Hooks.InitDevices) st.Hooks.InitDevices();
  if (!st.DevicesInitialized) return -1;
  View().Label2pOdpor(" Measuring 2p resistance ", Colour_Yellow);
  CycleState.RangeIndex = 0;
  if (st.CellType == Cell_HT_Bulk) {
    CycleState.ContactsOk = true;
    const int channels[4] = {Ch_V1, Ch_V2, Ch_DeltV, Ch_V4};
    for (int k = 0; k < 4; ++k) {
      const int code = def(channels[k]).Code;
      const double r = HP34970AMeasureResistance(code);
      View().LabelV(k + 1, morvelan::FormatText(" [%d]: %3.1f Ohm", code, r));
      // All four contacts are measured and kept, but the resistance of the Ch_DeltV contact is the
      // one returned.
      if (channels[k] == Ch_DeltV) result = r;
      if (channels[k] == Ch_V1) CycleState.TwoPointV1 = r;
      if (channels[k] == Ch_V2) CycleState.TwoPointV2 = r;
      if (channels[k] == Ch_V4) CycleState.TwoPointV4 = r;
    }
  } else {
    result = MultKeitMeasureResistance(scannerChannel);
    // The SSE cell stops at the resistance: the ranges and burst settings of both voltmeters stay
    // as they are.
    if (st.CellType != Cell_LT_SSE) {
      int index = 5;
      int nplc = Settings.Multimeter_DefaultNPLC, trig = Settings.Multimeter_DefaultTRIG;
      CycleState.ContactsOk = false;
      // The bands of the settings file: the first whose upper bound is not
      // below the result gives both voltmeters its range.
      const auto& bands = Settings.ResBands;
      if (result >= 0 && result <= bands[4].UpperOhm) {
        // The search runs from band 1 to 4. With upper bounds of 10, 100, 1000 and 10000 Ohm, a
        // result of 250 passes the first two and stops at band 3. The test above ensures that band
        // 4 fits. A negative result, or one above the last bound, skips the search and keeps index
        // 5 with the default burst.
        size_t band = 1;
        while (band < 4 && result > bands[band].UpperOhm) ++band;
        index = Settings.TwoPointRanges[band];
        CycleState.ContactsOk = true;
        nplc = 2;
        trig = 10;
      }
      CycleState.RangeIndex = index;
      // Both meters get the range, which ReadVoltageChannel then uses as its starting range. The
      // burst settings below go only to the meter that measures the Seebeck voltage.
      NanoKeit.DefaultRange = MultKeit.DefaultRange = index;
      BufferedVoltmeter& seebeck_meter = Settings.SeebeckVoltageChannel == Ch_NanoV ? NanoKeit : MultKeit;
      seebeck_meter.DefaultNplc = nplc;
      seebeck_meter.DefaultTrig = trig;
      CycleState.SeebeckNplc = nplc;
      CycleState.SeebeckTrig = trig;
      if (used(Dev_Keithley2001)) VoltmeterShowSettings(MultKeit);
      if (used(Dev_Keithley2182A)) VoltmeterShowSettings(NanoKeit);
    }
  }
  CycleState.TwoPointResistance = result;
  const BufferedVoltmeter& meter = Settings.SeebeckVoltageChannel == Ch_NanoV ? NanoKeit : MultKeit;
  // The index can come from the settings, so it is clamped before it addresses the range table.
  const double range = meter.F->Ranges[static_cast<size_t>(std::clamp(CycleState.RangeIndex, 0, 5))];
  View().Label2pOdpor(morvelan::FormatText(" 2pRes(Ohm):%2.4g [R%d:%sV] %s ", result, CycleState.RangeIndex,
                                           morvelan::GeneralText(range), CycleState.ContactsOk ? "OK" : "OFF"),
                      Colour_Face);
  return result;
}

// ---- channel lines

std::string FormatFixedWidth(int width, int decimals, double value) {
  // The inner call builds the format itself: width 8 and decimals 3 give "%8.3f", which the outer
  // call applies to the value.
  std::string text = morvelan::FormatText(morvelan::FormatText("%%%d.%df", width, decimals), value);
  const int length = static_cast<int>(text.size());
  // Cuts characters off the right end without rounding again, at most the decimals and their
  // point. With width 5 and 3 decimals, 1234.5678 is printed as "1234.568" and cut to "1234.";
  // 123456.789 becomes "123456" and stays wider than asked, so the number keeps its magnitude.
  if (length > width) text.resize(static_cast<size_t>(length - std::min(decimals + 1, length - width)));
  return text;
}

std::string ChannelLineText(int a, int dec, char mark) {
  const ChannelReading& r = rec(a);
  const int code = def(a).Code;
  // 'C' stands for computed, 'M' for measured and '-' for inactive or without a code; a mark that
  // is not blank replaces them.
  char kind = r.Active && code != 0 ? (code == Code_Computed ? 'C' : 'M') : '-';
  if (mark != ' ') kind = mark;
  std::string state = r.Stable ? "=" : "X";
  // Until the number of readings reaches LimN the count is shown in place of "=" or "X": 3
  // readings of 10 show "3". LimN is compared by its absolute value, so a negative one works as
  // well.
  if (r.N > 0 && r.N < std::abs(def(a).LimN)) state = std::to_string(r.N);
  return morvelan::FormatText(" %1s %2s %s: %s %s (%s;%s;%s) %s", std::string(1, kind), state, def(a).Name,
                              FormatFixedWidth(8, dec, r.LastValue), FormatFixedWidth(8, dec, r.Average),
                              FormatFixedWidth(5, 3, r.Deviation), FormatFixedWidth(5, 3, r.Average2),
                              FormatFixedWidth(5, 2, r.Slope * 60), morvelan::FormatText("%2d", def(a).LimN));
}

void ShowChannelLine(int a, int dec, char mark) {
  if (a < 0 || a >= Reading_Channels) return;
  View().ShowChannelLine(a, ChannelLineText(a, dec, mark), rec(a).Active ? 0x000000u : 0x000099u);
}

void ClearChannelLine(int a, int dec) {
  if (a < 0 || a >= Reading_Channels) return;
  ChannelReading& r = rec(a);
  // Clears only the last reading. Active and the averages stay in the record, although the line
  // below shows zeros for them until it is next drawn.
  r.LastValue = r.LastSecond = r.LastTime = r.LastDateTime = 0;
  const std::string zero = FormatFixedWidth(8, dec, 0), small = FormatFixedWidth(5, 3, 0);
  // The layout must match that of ChannelLineText, or the columns jump when a channel is cleared.
  View().ShowChannelLine(a, morvelan::FormatText(" %1s %2s %s: %s %s (%s;%s;%s) %s", "-", "X", def(a).Name, zero, zero,
                                                 small, small, FormatFixedWidth(5, 2, 0),
                                                 morvelan::FormatText("%2d", def(a).LimN)),
                         r.Active ? 0x000000u : 0x000099u);
}

void SetChannelMark(int a, char mark) { View().SetChannelMark(a, mark); }

// ---- front panels

namespace {

// Switches the text on and sets it in one message: node ":DISP:TEXT" and text "abc" give
// :DISP:TEXT:STAT 1; :DISP:TEXT:DATA "abc".
std::string text_command(const std::string& node, const std::string& text) {
  return morvelan::FormatText("%s:STAT 1; %s:DATA ", node, node) + "\"" + text + "\"";
}

const char* const Nano_Text = ":DISP:TEXT";
const char* const Mult_Text = ":DISP:WIND1:TEXT";

}  // namespace

void DisplayEnable(bool on) {
  const std::string enab = on ? ":DISP:ENAB 1" : ":DISP:ENAB 0";
  if (used(Dev_Keithley2182A)) NanoKeitSend(enab);
  if (used(Dev_Keithley2001)) MultKeitSend(enab);
  if (used(Dev_Keithley2400)) SourKeitSend(enab);
  if (used(Dev_HP34401A)) HP34401ASend(on ? ":DISP ON" : ":DISP OFF");
}

void DisplayText(const std::string& text) {
  if (!text.empty()) {
    if (used(Dev_Keithley2182A)) NanoKeitSend(text_command(Nano_Text, text));
    if (used(Dev_Keithley2001)) MultKeitSend(text_command(Mult_Text, text));
    // The 2400 takes part only when the text is a single blank; other texts leave its display as
    // it is.
    if (used(Dev_Keithley2400) && text == " ") SourKeitSend(text_command(Mult_Text, text));
    if (used(Dev_HP34401A)) HP34401ASend(":DISP:TEXT \"" + text + "\"");
    return;
  }
  // An empty text ends the text mode. The 34401A has its own CLEAR command for this, where the
  // Keithley meters take STAT 0.
  if (used(Dev_Keithley2182A)) NanoKeitSend(morvelan::FormatText("%s:STAT 0", Nano_Text));
  if (used(Dev_Keithley2001)) MultKeitSend(morvelan::FormatText("%s:STAT 0", Mult_Text));
  if (used(Dev_Keithley2400)) SourKeitSend(morvelan::FormatText("%s:STAT 0", Mult_Text));
  if (used(Dev_HP34401A)) HP34401ASend(morvelan::FormatText("%s:CLEAR", Nano_Text));
}

// Unlike DisplayText, this shows the message only on the 2001 and the 2400; the other two displays
// are switched off while it stands. An empty text reverses both.
void DisplayMessageMode(const std::string& text) {
  const bool on = !text.empty();
  if (used(Dev_Keithley2182A)) NanoKeitSend(on ? ":DISP:ENAB 0" : ":DISP:ENAB 1");
  const std::string meter = on ? text_command(Mult_Text, text) : morvelan::FormatText("%s:STAT 0", Mult_Text);
  if (used(Dev_Keithley2001)) MultKeitSend(meter);
  if (used(Dev_Keithley2400)) SourKeitSend(meter);
  if (used(Dev_HP34401A)) HP34401ASend(on ? ":DISP OFF" : ":DISP ON");
}

// ---- temperature profile

namespace {

void profile(const std::vector<std::pair<double, double>>& points, double length, bool voltages) {
  CycleState.ProfilePoints = points;
  // Cleared first, so that with fewer than two points no line of an earlier cycle remains on the
  // chart.
  CycleState.ProfileLine.clear();
  if (points.size() >= 2) {
    std::vector<double> x, y;
    for (const auto& p : points) x.push_back(p.first), y.push_back(p.second);
    double r = 0, slope = 0, intercept = 0;
    LinearFit(x.data(), y.data(), static_cast<int>(x.size()), r, slope, intercept);
    // The fitted line is drawn over the full sample by its two ends: the points (0, 4) and (3, 1)
    // give slope -1 and intercept 4, hence a line from (0, 4) to (3, 1).
    CycleState.ProfileLine = {{0, intercept}, {length, intercept + slope * length}};
  }
  View().TemperatureProfile(voltages);
}

void sample_positions(double& d, double& length) {
  d = Program_State.Sample.Contact_Dist_mm;
  length = Program_State.Sample.Length_mm;
  // A dimension of 0 counts as not entered and is replaced for the chart only; the sample data are
  // not changed.
  if (d == 0) d = 1;
  if (length == 0) length = 3;
}

}  // namespace

void ShowTemperatureProfile() {
  if (!CycleState.ProfileVisible) return;
  double d = 0, length = 0;
  sample_positions(d, length);
  // The inner contacts lie symmetrically about the middle: length 3 and distance 1 give 0, 1, 2
  // and 3 mm.
  const double at[4] = {0, (length - d) / 2, (length + d) / 2, length};
  const int channels[4] = {Ch_Theat, Ch_Tup, Ch_Tdown, Ch_Tsink};
  std::vector<std::pair<double, double>> points;
  for (int k = 0; k < 4; ++k)
    if (active(channels[k])) points.emplace_back(at[k], rec(channels[k]).LastValue);
  profile(points, length, false);
}

void ShowTemperatureProfileHT() {
  if (!CycleState.ProfileVisible) return;
  double d = 0, length = 0;
  sample_positions(d, length);
  std::vector<std::pair<double, double>> points;
  if (active(Ch_V1)) points.emplace_back(0, rec(Ch_V1).LastValue);
  // Potentials are counted from the far end, which is 0, so this contact lies at the sum of V4 and
  // V3 and needs both active. The end point is always added, so one other active contact is enough
  // for a line.
  if (active(Ch_V4) && active(Ch_V3)) points.emplace_back((length - d) / 2, rec(Ch_V4).LastValue + rec(Ch_V3).LastValue);
  if (active(Ch_V4)) points.emplace_back((length + d) / 2, rec(Ch_V4).LastValue);
  points.emplace_back(length, 0);
  profile(points, length, true);
}

void AddSpecialGraphPoint(int graph) {
  // The graph number is clamped to 1 to 6 before it indexes the settings. Codes other than 25 to
  // 28 are not handled here.
  const int code = Settings.GraphSet[static_cast<size_t>(std::clamp(graph, 1, 6))];
  if (code < 25 || code > 28) return;
  const double x = ReadingGraphs.UseDateTime ? morvelan::Now() : morvelan::TimeSec() - ReadingGraphs.TimeOrigin;
  double value = 0;
  bool ok = false;
  if (code == 25 || code == 26) {
    std::string reply, first;
    // The reply is read only if the query was sent. Of a reply with several fields, the one before
    // the first comma is used.
    ok = code == 25 ? MultKeitSend("READ?") && MultKeitRead(reply) : NanoKeitSend("READ?") && NanoKeitRead(reply);
    morvelan::CutHead(reply, first, ',');
    ok = ok && morvelan::StrToRealOk(first, value);
  } else if (used(Dev_CS4) && CryoMagnet.TM600.Handle > 0) {
    // Code 27 takes channel 2 and code 28 channel 1. A negative value means no reading and draws
    // no point.
    value = code == 27 ? TM600ReadChannel2() : TM600ReadChannel1();
    ok = value >= 0;
  }
  if (ok) View().AddGraphPoint(graph, x, value);
}

void InstallReadingCycleHooks(CrandelState& state) {
  CrandelHooks& h = state.Hooks;
  h.ReadingCycle = ReadingCycle;
  // The lambda binds the field channel, so the caller of the hook needs no channel number.
  h.ReadMagnetChannel = [] { return ReadMagnetChannel(Ch_H); };
  h.ResetAllChannelStats = ResetAllChannelStats;
}

}  // namespace crandel
