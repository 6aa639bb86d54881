// The buffered voltmeters (buffered_voltmeter.h).
#include "suite/crandel/instruments/buffered_voltmeter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string_view>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/bus/cell_model.h"
#include "suite/crandel/bus/ieee_bus.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/crandel_view.h"
#include "suite/crandel/files/measurement_log.h"

namespace crandel {

namespace {

// Measures voltages in bursts on two buffered meters that share one implementation. A
// VoltmeterFamily holds what differs between them (commands, ranges, limits, timing), and a
// BufferedVoltmeter holds the connection, the settings last sent and the latest burst. A
// measurement sets channel, trigger count and NPLC, arms the buffer, polls the status byte until
// it is full, then fetches and averages the data; autoranging repeats this on less sensitive
// ranges. The remembered settings let unchanged commands be skipped, so whatever changes the meter
// by another path has to invalidate them. A command terminal and a simulator answering the same
// commands complete it.
constexpr double Overflow_Limit = 1e20;  // the instrument's overflow reading is 9.9E37

// The shortest decimal text of a range value, always with a point.
std::string range_text(double v) { return morvelan::FormatText("%g", v); }

}  // namespace

// Built once on first use and kept for the program's life, so meters may hold a pointer to it.
// Slot 0 of the tables means autorange. A limit is the largest mean accepted on its range when
// autoranging, well below full scale: 0.002 V on the 0.01 V range.
const VoltmeterFamily& Family2182A() {
  static const VoltmeterFamily f = [] {
    VoltmeterFamily f;
    f.Unit = "NanoKeit";
    f.Address = 7;
    f.ErrorPrefix = "Keithley2182A";
    f.Ranges = {0, 0.01, 0.1, 1.0, 10.0, 100.0};
    f.Limits = {0, 0.002, 0.02, 0.2, 2.0, 20.0};
    f.AutoRangeCommand = ":SENS:VOLT:CHAN1:RANG:AUTO ON";
    f.RangeCommand = ":SENS:VOLT:CHAN1:RANG %s";
    f.NplcCommand = ":SENS:VOLT:NPLC %d";
    f.NplcMax = 50;
    f.DefaultNplc = 2;
    f.StatusPreset = ":stat:pres; *cls;";
    f.ClearOnStopAtFull = true;
    f.FailureFormat = "MeasNanoKeitBufferRead: %s";
    f.SettingsLabelFormat = " Nano  T:%d N:%d R:%d/%d";
    // Milliseconds for a burst of count readings at NPLC n, by steps up to 3 and linear from 4 on:
    // ten readings at NPLC 5 take 10 * (350 + 83) = 4330 ms.
    f.ReadingTimeMs = [](int count, int n) -> int64_t {
      if (n <= 1) return 65LL * count;
      if (n == 2) return 110LL * count;
      if (n == 3) return 267LL * count;
      return static_cast<int64_t>(count) * (350 + 83 * (n - 4));
    };
    return f;
  }();
  return f;
}

// Slots 1 and 2 carry the same 0.2 V range and limit, which keeps five range indices in both
// families. HasScanner is the switch for channel selection, readings with time and the second set
// of labels elsewhere in the code.
const VoltmeterFamily& Family2001() {
  static const VoltmeterFamily f = [] {
    VoltmeterFamily f;
    f.Unit = "MultKeit";
    f.Address = 16;
    f.ErrorPrefix = "Keithley2001";
    f.Ranges = {0, 0.2, 0.2, 2.0, 20.0, 200.0};
    f.Limits = {0, 0.05, 0.05, 0.5, 5.0, 10.0};
    f.AutoRangeCommand = "VOLT:RANG:AUTO 1";
    f.RangeCommand = "VOLT:RANG:UPP %s";
    f.NplcCommand = ":VOLT:DC:NPLC %d";
    f.NplcMax = 10;
    f.DefaultNplc = 1;
    f.StatusPreset = ":stat:pres; *cls";
    f.ClearOnStopAtFull = false;
    f.FailureFormat = "MeasMultKeitBufferRead: %s";
    f.SettingsLabelFormat = " Multim T:%d N:%d R:%d/%d";
    f.HasScanner = true;
    // From NPLC 2 on each reading costs 62 * n + 18 ms, so five readings at NPLC 2 take 5 * 142 =
    // 710 ms.
    f.ReadingTimeMs = [](int count, int n) -> int64_t {
      if (n <= 1) return 35LL * count;
      return static_cast<int64_t>(count) * (62 * n + 18);
    };
    return f;
  }();
  return f;
}

// The family is kept and everything else returns to its constructed state, including the
// remembered settings.
void BufferedVoltmeter::reset() { *this = BufferedVoltmeter(*F); }

// The range commands are formatted once here, and the index into RangeCommands is the same as into
// the family's Ranges and Limits.
BufferedVoltmeter::BufferedVoltmeter(const VoltmeterFamily& family) : F(&family) {
  Access.Address = family.Address;
  Access.Threshold = 0;
  Access.TimeoutMs = family.HasScanner ? 2000 : 3000;
  Access.SendWaitMs = Access.ReadWaitMs = 50;
  Access.ErrorPrefix = family.ErrorPrefix + ": ";
  Access.ReadErrorText = family.ErrorPrefix + ": GPIB Read Error";
  RangeCommands[0] = family.AutoRangeCommand;
  for (size_t k = 1; k <= 5; ++k)
    RangeCommands[k] = morvelan::FormatText(family.RangeCommand, range_text(family.Ranges[k]));
  DefaultNplc = BurstNplc = family.DefaultNplc;
}

bool VoltmeterSend(BufferedVoltmeter& m, const std::string& command) { return InstrumentSend(m.Access, command); }

// A handle below the threshold means no connection; the reply is emptied so that the caller does
// not take older text for an answer.
bool VoltmeterRead(BufferedVoltmeter& m, std::string& reply) {
  if (m.Access.Handle < m.Access.Threshold) {
    reply.clear();
    return false;
  }
  return InstrumentRead(m.Access, reply);
}

// The error queue routine reports through the message list, so growth of that list is the sign
// that the meter had errors.
bool VoltmeterReadErrors(BufferedVoltmeter& m) {
  const size_t before = morvelan::PendingMessages().size();
  InstrumentErrorQueue(m.Access);
  return morvelan::PendingMessages().size() > before;
}

// Corrects the caller's variables in place and makes them the burst settings too: on the 2182A a
// trigger count of 1 becomes 2 and an NPLC of 80 becomes 50.
void VoltmeterClampDefaults(BufferedVoltmeter& m, int& trig, int& nplc) {
  trig = std::clamp(trig, 2, Voltmeter_Buffer_Size);
  nplc = std::clamp(nplc, 1, m.F->NplcMax);
  m.BurstTrig = trig;
  m.BurstNplc = nplc;
}

void VoltmeterSetDefaults(BufferedVoltmeter& m) {
  VoltmeterClampDefaults(m, m.DefaultTrig, m.DefaultNplc);
  VoltmeterShowSettings(m);
}

namespace {

// Passes the stored settings through the clamp and writes the accepted values back, so the
// settings record and the meter agree afterwards.
void apply_settings_defaults(BufferedVoltmeter& m, int& trig, int& nplc) {
  m.DefaultTrig = trig;
  m.DefaultNplc = nplc;
  VoltmeterSetDefaults(m);
  trig = m.DefaultTrig;
  nplc = m.DefaultNplc;
}

}  // namespace

// The control code reaches the meters through these hooks. The lambdas capture nothing and work on
// the global meters, so they stay valid as long as the program runs.
void InstallVoltmeterHooks(CrandelState& state) {
  state.Hooks.NanoKeitSetDefaults = [] {
    apply_settings_defaults(NanoKeit, Settings.Nanovoltmeter_DefaultTRIG, Settings.Nanovoltmeter_DefaultNPLC);
  };
  state.Hooks.MultKeitSetDefaults = [] {
    apply_settings_defaults(MultKeit, Settings.Multimeter_DefaultTRIG, Settings.Multimeter_DefaultNPLC);
  };
  state.Hooks.MultKeitReadingTime = [](int count, int nplc) {
    return static_cast<double>(MultKeitReadingTime(count, nplc));
  };
}

void VoltmeterShowSettings(BufferedVoltmeter& m) {
  const std::string text =
      morvelan::FormatText(m.F->SettingsLabelFormat, m.DefaultTrig, m.DefaultNplc, m.RangeIndex, m.DefaultRange);
  if (m.F->HasScanner) View().LabelMultTrigNplc(text);
  else View().LabelNanoTrigNplc(text);
}

// Index 0 selects autorange, 1 to 5 the fixed ranges; others are ignored. VoltmeterMeasureAtRange
// compares with RangeIndex to skip a needless command, so range changes should come through here.
void VoltmeterSetRange(BufferedVoltmeter& m, int index) {
  if (index < 0 || index > 5) return;
  VoltmeterSend(m, m.RangeCommands[static_cast<size_t>(index)]);
  m.RangeIndex = index;
  m.Label("Label11", m.RangeCommands[static_cast<size_t>(index)]);
  VoltmeterShowSettings(m);
}

void VoltmeterSetTrigCount(BufferedVoltmeter& m, int count) {
  if (count == m.SentTrig) return;
  count = std::clamp(count, 2, Voltmeter_Buffer_Size);
  // Trigger count and buffer size are sent as one pair, because the buffer must become full
  // exactly with the last trigger; a larger buffer would never report full and the burst would end
  // by timeout.
  VoltmeterSend(m, morvelan::FormatText(":trig:coun %d; :data:poin %d", count, count));
  m.SentTrig = count;
  m.Label("Label9", morvelan::FormatText("TRIG:%d", count));
}

void VoltmeterSetNplc(BufferedVoltmeter& m, int nplc) {
  if (nplc == m.SentNplc) return;
  nplc = std::clamp(nplc, 1, m.F->NplcMax);
  VoltmeterSend(m, morvelan::FormatText(m.F->NplcCommand, nplc));
  m.SentNplc = nplc;
  m.Label("Label10", morvelan::FormatText("NPLC:%d", nplc));
}

int64_t VoltmeterReadingTime(const BufferedVoltmeter& m, int count, int nplc) { return m.F->ReadingTimeMs(count, nplc); }

// Twice the expected time in seconds, but at least 50: 100 readings at NPLC 5 on the 2182A take
// 43.3 s and get 87 s, while ten at NPLC 2 take 1.1 s and get 50 s.
int VoltmeterBurstTimeout(const BufferedVoltmeter& m, int count, int nplc) {
  return std::max(morvelan::RoundInt(2 * static_cast<double>(VoltmeterReadingTime(m, count, nplc)) / 1000), 50);
}

namespace {

// One reading (and with the read-with-time format its time) cut from the
// front of the reply.
bool parse_reading(std::string& text, int fields, double& value, double& time) {
  std::string item;
  morvelan::CutHead(text, item, ',');
  value = time = 0;
  if (!morvelan::StrToRealOk(item, value)) return false;
  if (fields == 2) {
    morvelan::CutHead(text, item, ',');
    if (!morvelan::StrToRealOk(item, time)) return false;
  }
  return true;
}

// Called once a burst has lasted over two seconds, so that short bursts do not make the main
// labels flicker.
void poll_display(BufferedVoltmeter& m, const std::string& text) {
  View().LabelChannel(text);
  if (m.F->HasScanner) {
    View().LabelExp1(text, Colour_Yellow);
    View().Write("lbProg", text, Colour_Yellow);  // the evaluation dialog's progress label
  }
  if (m.DialogVisible) m.Label(m.F->HasScanner ? "lbMultN" : "lbNanoN", text);
}

}  // namespace

// Runs one burst and returns -10 when at least one reading was valid, -1 when it was stopped or
// had no valid reading, and otherwise the unexpected status byte, 0 if that was empty or
// unreadable. The three outputs are 0 unless the result is -10. Callers test for a positive code
// to decide on a retry.
int VoltmeterReadBuffer(BufferedVoltmeter& m, double& mean, double& deviation, double& time) {
  mean = deviation = time = 0;
  m.Stop = false;
  const double t0 = morvelan::TimeSec();
  const bool withTime = m.F->HasScanner && m.ReadWithTime;
  VoltmeterSend(m, m.F->StatusPreset);
  // Routes the buffer-full event into the status byte, so that *STB? changes from 0 to 65 once the
  // buffer has filled. The preset before it clears old events that would end the polling at once.
  VoltmeterSend(m, ":stat:meas:enab 512; *sre 1");
  // The buffer is emptied, fed from the sensor and armed to fill once. This must precede init, or
  // the first readings would not be stored.
  VoltmeterSend(m, ":data:clear; :data:feed sens; :data:feed:cont next");
  VoltmeterSend(m, withTime ? ":form:elem read,time" : ":form:elem read");
  const int pause = m.DialogVisible ? std::clamp(m.PollPauseMs, 0, 2000) : 0;
  if (m.DialogVisible) m.ReplyBox.clear();
  m.BurstBusy = true;
  VoltmeterSend(m, "init");
  const double tInit = morvelan::TimeSec();
  m.BurstStart = morvelan::Now();
  std::string reply;
  bool longBurst = false;
  // Polls until the status is anything but "0". An empty reply from a failed send or read also
  // ends the loop, and is reported as a failure below. OnPoll and the processed messages can set
  // Stop, which is how a user ends a burst.
  do {
    if (pause > 0) morvelan::WaitMsProcess(pause);
    reply.clear();
    if (VoltmeterSend(m, "*STB?")) VoltmeterRead(m, reply);
    m.PollReply = reply;
    const double elapsed = morvelan::TimeSec() - tInit;
    const std::string text = morvelan::FormatText(" %3.1f %s ", elapsed, reply);
    if (elapsed > 2.0) {
      poll_display(m, text);
      longBurst = true;
    } else if (m.DialogVisible) {
      m.Label(m.F->HasScanner ? "lbMultN" : "lbNanoN", text);
    }
    morvelan::ProcessMessages();
    if (m.OnPoll) m.OnPoll();
    // The timeout uses the same flag as a user's stop, so a meter that never fills its buffer
    // leaves the loop with reply "0" and status 0.
    if (elapsed > m.BurstTimeoutSec) m.Stop = true;
  } while (!m.Stop && reply == "0");
  if (longBurst && m.F->HasScanner) {
    View().LabelExp1("", Colour_Highlight);
    View().Write("lbProg", "", Colour_Face);
  }
  const double tEnd = morvelan::TimeSec();
  int status = 0;
  if (!morvelan::StrToIntOk(morvelan::DelBlanks(reply), status)) status = 0;
  auto finish = [&m](int code) {
    m.BurstBusy = false;
    return code;
  };
  // Other than a full buffer is a failure: the reply and the meter's own errors are queued and
  // then moved to the measurement log, so no dialog interrupts the run.
  if (status != 65) {
    morvelan::AddMessage(morvelan::FormatText(m.F->FailureFormat, reply));
    VoltmeterReadErrors(m);
    LogWarnings();
    return finish(status);
  }
  if (m.DialogVisible)
    for (const std::string& line : VoltmeterStatusRegisters(m)) m.ReplyBox.push_back(line);
  // The buffer filled in the same pass in which a stop came; its data are given up and not
  // averaged.
  if (m.Stop) {
    if (m.F->ClearOnStopAtFull) VoltmeterSend(m, "data:clear");
    return finish(-1);
  }
  const double tD0 = morvelan::TimeSec();
  std::string data;
  if (VoltmeterSend(m, ":data:data?")) VoltmeterRead(m, data);
  const double tD1 = morvelan::TimeSec();
  // Fields beyond the buffer are never expected (the trigger count bounds
  // the reply); any that come are ignored rather than written past it.
  std::string rest = data;
  int e = 0, d = 0;
  double sum = 0, sum2 = 0, lo = 0, hi = 0;
  // e counts the fields and d the valid ones. The arrays are filled from index 1, so slot 0 stays
  // unused and the bound on e allows index Voltmeter_Buffer_Size itself.
  while (!rest.empty() && e < Voltmeter_Buffer_Size) {
    ++e;
    double v = 0, t = 0;
    const bool ok = parse_reading(rest, withTime ? 2 : 1, v, t) && std::fabs(v) < Overflow_Limit;
    const size_t k = static_cast<size_t>(e);
    // An overflow or unreadable field keeps its place with value 0 and Valid 0, so that the
    // positions, and the times made from them, stay right for the others.
    m.Valid[k] = ok ? 1 : 0;
    m.Reading[k] = ok ? v : 0.0;
    m.Time[k] = ok && withTime ? t : 0.0;
    if (ok) {
      lo = d == 0 ? v : std::min(lo, v);
      hi = d == 0 ? v : std::max(hi, v);
      sum += v;
      sum2 += v * v;
      ++d;
    }
  }
  m.BufferCount = e;
  // The last poll sees the full buffer somewhat late, so 0.05 s is taken off; bursts of 0.1 s or
  // less are left alone, which keeps the duration positive.
  const double tAcq = tEnd - tInit > 0.1 ? tEnd - 0.05 : tEnd;
  // Without times from the meter the readings are spread evenly from the start: five in 2.0 s get
  // 0, 0.4, 0.8, 1.2 and 1.6 s. With e at 0 the loop does not run, so nothing is divided by zero.
  if (!withTime)
    for (int k = 1; k <= e; ++k) m.Time[static_cast<size_t>(k)] = (tAcq - tInit) * (k - 1) / e;
  m.ChartTitle = "uV / sec";
  m.ChartPoints.clear();
  for (int k = 1; k <= e; ++k)
    if (m.Valid[static_cast<size_t>(k)])
      m.ChartPoints.emplace_back(m.Time[static_cast<size_t>(k)], m.Reading[static_cast<size_t>(k)] * 1e6);
  int code = -1;
  if (d >= 1) {
    mean = sum / d;
    // For nearly equal readings rounding can make this difference slightly negative, hence the
    // test before the square root. It is the spread over d readings, not d - 1.
    const double variance = sum2 / d - mean * mean;
    deviation = variance > 0 ? std::sqrt(variance) : 0.0;
    // The mean belongs to the middle of the burst, on the same clock as TimeSec, so that it can be
    // related to readings of other instruments.
    time = (tInit + tAcq) / 2;
    code = -10;
  }
  if (m.DialogVisible) {
    m.Label("Label1", morvelan::FormatText(" V = %11.9f (%11.9f)", mean, deviation));
    if (m.F->HasScanner && std::fabs(mean) > 1)
      m.Label("Label2", " --- ");
    else
      m.Label("Label2", morvelan::FormatText(m.F->HasScanner ? "uV = %5.3f (%4.3f) [D:%5.3f=X:%5.3f-M:%5.3f]"
                                                             : "uV = %5.3f (%4.3f)  [D:%5.3f=X:%5.3f-M:%5.3f]",
                                             mean * 1e6, deviation * 1e6, (hi - lo) * 1e6, hi * 1e6, lo * 1e6));
    m.Label("Label4", morvelan::FormatText("%d/%d %5.3fs %5.3fs", e, d, tD1 - t0, tEnd - tInit));
    std::string box = data;
    std::replace(box.begin(), box.end(), ',', '\n');
    std::string line;
    while (!box.empty()) {
      morvelan::CutHead(box, line, '\n');
      m.ReplyBox.push_back(line);
    }
    // Characters per reading with its comma. The last reading has none, hence the + 1 below: 69
    // characters at 14 each give 70 / 14 = 5.00 readings.
    const double per = m.F->HasScanner ? (withTime ? 24.0 : 14.0) : 16.0;
    m.ReplyBox.push_back(morvelan::FormatText("Buffer length: %d %4.2f", static_cast<int>(data.size()),
                                              (static_cast<double>(data.size()) + 1) / per));
    m.ReplyBox.push_back(morvelan::FormatText("Init:%5.3fs Volt:%5.3fs %5.3fs Data:%5.3fs Tot:%5.3fs", tInit - t0,
                                              tEnd - tInit, tD0 - tEnd, tD1 - tD0, tD1 - t0));
  }
  return finish(code);
}

// Reads the three event registers, which also clears them in the meter, and shows each as two
// bytes. A value of 513 becomes "0000 0010 0000 0001". A register that does not answer shows as 0.
std::vector<std::string> VoltmeterStatusRegisters(BufferedVoltmeter& m) {
  std::vector<std::string> lines;
  auto bits = [](int byte) {
    std::string s;
    for (int b = 7; b >= 0; --b) {
      s.push_back((byte >> b) & 1 ? '1' : '0');
      if (b == 4) s.push_back(' ');
    }
    return s;
  };
  for (const char* reg : {"MEAS", "OPER", "QUES"}) {
    std::string reply;
    int value = 0;
    if (VoltmeterSend(m, morvelan::FormatText(":STAT:%s:EVEN?", std::string(reg))) && VoltmeterRead(m, reply))
      morvelan::StrToIntOk(morvelan::DelBlanks(reply), value);
    lines.push_back(std::string(reg) + ":" +
                    morvelan::FormatText(" %s %s", bits((value >> 8) & 0xFF), bits(value & 0xFF)));
    // Bit 0 of the measurement register flags a reading overflow, so the 513 above sets
    // ReadingOverflow.
    if (std::string_view(reg) == "MEAS") m.ReadingOverflow = (value & 1) != 0;
  }
  return lines;
}

// The value left in effective after the call is stored and shown, not the requested one.
void VoltmeterSetTimeout(BufferedVoltmeter& m, int ms) {
  int32_t effective = ms;
  IeeeSetTimeout(m.Access.Handle, effective);
  m.Access.TimeoutMs = effective;
  m.Label("lbTimeOut", morvelan::FormatText("%d ms", effective));
}

// A single measurement for the meter's dialog, refused with -1 while a run is using the meters;
// otherwise 1 for a valid mean and 0 for none. Afterwards the settings are read back from the
// meter, so the labels show what it really uses.
int VoltmeterMeasureVolt(BufferedVoltmeter& m, int channel) {
  if (Program_State.MeasurementOn) return -1;
  double mean = 0, deviation = 0, time = 0;
  const bool ok = VoltmeterMeasureBuffer(m, channel, m.BurstNplc, m.BurstTrig, mean, deviation, time);
  const bool scanner = m.F->HasScanner;
  const std::pair<const char*, const char*> queries[] = {
      {scanner ? ":VOLT:DC:NPLC?" : ":SENS:VOLT:NPLC?", "Label10"},
      {":TRIG:COUN?", "Label9"},
      {scanner ? ":VOLT:RANG:UPP?" : ":SENS:VOLT:CHAN1:RANG?", "Label11"},
      {":SYST:ERR?", "Label6"}};
  // Matched by position with the queries above, so both lists must keep the same order.
  const char* formats[] = {"NPLC:%s", "TRIG:%s", "RANGE:%s", "%s"};
  for (size_t k = 0; k < 4; ++k) {
    std::string reply;
    if (VoltmeterSend(m, queries[k].first)) VoltmeterRead(m, reply);
    m.Label(queries[k].second, morvelan::FormatText(formats[k], reply));
  }
  return ok ? 1 : 0;
}

// Channel, trigger count and NPLC have to be set before the burst, and the timeout is derived from
// the same count and NPLC. For a meter without a scanner the channel is ignored.
bool VoltmeterMeasureBuffer(BufferedVoltmeter& m, int channel, int nplc, int count, double& mean,
                            double& deviation, double& time) {
  if (m.F->HasScanner) MultKeitSelectChannel(channel);
  VoltmeterSetTrigCount(m, count);
  VoltmeterSetNplc(m, nplc);
  const double x = static_cast<double>(VoltmeterReadingTime(m, count, nplc)) / 1000;
  m.BurstTimeoutSec = VoltmeterBurstTimeout(m, count, nplc);
  m.Label("Label17", morvelan::FormatText("Exp.time:%3.1fs (%ds)", x, m.BurstTimeoutSec));
  int code = VoltmeterReadBuffer(m, mean, deviation, time);
  // A positive code is an unexpected status byte, so the meter is set up anew through its hook and
  // the burst repeated once. A stop, a timeout or a burst without valid readings is not repeated.
  if (code > 0) {
    const auto& reinit = m.F->HasScanner ? Program_State.Hooks.InitVoltsMultKeit : Program_State.Hooks.InitVoltsNanoKeit;
    if (reinit) reinit(false);
    code = VoltmeterReadBuffer(m, mean, deviation, time);
  }
  return code == -10;
}

bool VoltmeterMeasureAtRange(BufferedVoltmeter& m, int index, int channel, double& mean, double& deviation,
                             double& time) {
  if (index != m.RangeIndex) VoltmeterSetRange(m, index);
  return VoltmeterMeasureBuffer(m, channel, m.BurstNplc, m.BurstTrig, mean, deviation, time);
}

// Starts at the given range, else the default, else 1, and moves to less sensitive ranges until
// the mean lies below the limit. On the 2182A 0.015 V fails the 0.002 limit of range 1 and passes
// the 0.02 limit of range 2. When range 5 is exceeded too, the outputs are 0 and the result false.
// The meter stays on the last range tried.
bool VoltmeterReadAutoRange(BufferedVoltmeter& m, int start, int channel, double& mean, double& deviation,
                            double& time) {
  if (start <= 0) start = m.DefaultRange;
  if (start <= 0) start = 1;
  for (int i = start; i <= 5; ++i) {
    // A burst without a single valid reading (all overflow) is treated as a
    // reading above this range's limit: the search moves on to a less
    // sensitive range instead of returning a zero mean from this one.
    const bool ok = VoltmeterMeasureAtRange(m, i, channel, mean, deviation, time);
    if (!ok && m.BufferCount > 0) continue;
    if (std::fabs(mean) < m.F->Limits[static_cast<size_t>(i)]) return ok;
  }
  mean = deviation = time = 0;
  return false;
}

bool NanoKeitMeasureBuffer(int nplc, int count, double& mean, double& deviation, double& time) {
  return VoltmeterMeasureBuffer(NanoKeit, 0, nplc, count, mean, deviation, time);
}

bool NanoKeitReadAutoRange(int start, double& mean, double& deviation, double& time) {
  return VoltmeterReadAutoRange(NanoKeit, start, 0, mean, deviation, time);
}

// Returns -1 for a channel outside 1 to 10, 0 when it is closed already, and the channel number
// after switching. The wait gives the relay and the signal time to settle; it is saved when the
// channel does not change.
int MultKeitSelectChannel(int channel) {
  if (channel < 1 || channel > 10) return -1;
  if (channel == MultKeit.ClosedChannel) return 0;
  MultKeitSend(morvelan::FormatText("ROUT:CLOS (@%d)", channel));
  MultKeit.ClosedChannel = channel;
  MultKeit.Label("Label5", morvelan::FormatText("Chan:%d", channel));
  morvelan::WaitMs(200);
  return channel;
}

bool MultKeitMeasureBuffer(int channel, int nplc, int count, double& mean, double& deviation, double& time) {
  return VoltmeterMeasureBuffer(MultKeit, channel, nplc, count, mean, deviation, time);
}

bool MultKeitReadAutoRange(int start, int channel, double& mean, double& deviation, double& time) {
  return VoltmeterReadAutoRange(MultKeit, start, channel, mean, deviation, time);
}

// Takes three readings at NPLC 1 in the resistance function; the burst code does not care about
// the unit, so the mean is in ohms. The function must be set back to DC volts, since the voltage
// bursts do not select it themselves.
double MultKeitMeasureResistance(int channel) {
  MultKeitSend(":SENS:FUNC \"RES\"");
  double mean = 0, deviation = 0, time = 0;
  MultKeitMeasureBuffer(channel, 1, 3, mean, deviation, time);
  double ohms = mean;
  if (Program_State.NoInstrumentMode) {
    static std::mt19937 random(20261218);
    ohms = std::pow(10.0, std::uniform_int_distribution<int>(0, 9)(random));
  }
  morvelan::WaitMs(1000);
  MultKeitSend(":SENS:FUNC \"VOLT:DC\"");
  return ohms;
}

// Runs the lines of the command box from the caret row: mode 1 just that line, the others to the
// end, and mode 2 over and over with a plot until LoopCount numeric replies are in. It is refused
// during a measurement.
bool VoltmeterTerminal(BufferedVoltmeter& m, int mode, std::vector<std::string>& commandBox, size_t caretRow) {
  if (Program_State.MeasurementOn) return false;
  // The commands may change the set-up the measurement relies on.
  if (m.F->HasScanner) m.ClosedChannel = -1;
  else Program_State.DevicesInitialized = false;
  const double t0 = morvelan::TimeSec();
  m.BurstStart = morvelan::Now();
  m.Stop = false;
  m.ReplyBox.clear();
  morvelan::ProcessMessages();
  if (caretRow >= commandBox.size()) caretRow = commandBox.size();
  // With the caret at row 3 of ten, mode 1 gets 4 here and runs row 3 alone. A caret past the end
  // gives an empty span.
  const size_t last = mode == 1 ? std::min(caretRow + 1, commandBox.size()) : commandBox.size();
  if (mode == 2) {
    m.ChartPoints.clear();
    m.ChartTitle = m.PlotFactor == 1.0 ? "deg / sec" : " uV / sec";
  }
  const int loops = mode == 2 ? m.LoopCount : 0;
  int queries = 0;
  do {
    for (size_t row = caretRow; row < last && !m.Stop; ++row) {
      const std::string line = commandBox[row];
      // A "#" in the first column ends the pass, so lines below it can be kept without being sent.
      // Further along a line it starts a remark that is cut off before sending.
      if (!line.empty() && line[0] == '#') break;
      if (line.empty()) continue;
      const std::string command = morvelan::CompactSpaces(line.substr(0, line.find('#')));
      // Marks the line being run in the box; the original text, remark included, is put back after
      // the command so that the next pass sends the same line.
      commandBox[row] = morvelan::FormatText("=> %s", command);
      VoltmeterSend(m, command);
      if (m.TerminalPauseMs > 0) morvelan::WaitMsProcess(std::min(m.TerminalPauseMs, 2000));
      const std::string upper = morvelan::UpperCase(command);
      // The factor is kept in the meter, so a query without either word is plotted in the unit of
      // the last command that had one. If a command holds both, VOLT wins.
      if (upper.find("TEMP") != std::string::npos) m.PlotFactor = 1.0;
      if (upper.find("VOLT") != std::string::npos) m.PlotFactor = 1e6;
      if (command.find('?') != std::string::npos) {
        const double r0 = morvelan::TimeSec();
        std::string reply;
        VoltmeterRead(m, reply);
        const double readTime = morvelan::TimeSec() - r0;
        std::string rest = reply, item;
        int added = 0;
        do {
          morvelan::CutHead(rest, item, ',');
          m.ReplyBox.push_back(item);
          ++added;
        } while (!rest.empty());
        m.ReplyBox.push_back(
            morvelan::FormatText("= (%d) %ss =====", added, morvelan::FormatText("%5.3f", readTime)));
        double value = 0;
        // The whole reply has to be one number, so a list of readings is shown in the box but
        // neither plotted nor counted as a loop.
        if (mode == 2 && morvelan::StrToRealOk(morvelan::DelBlanks(reply), value)) {
          m.ChartPoints.emplace_back(morvelan::TimeSec() - t0, value * m.PlotFactor);
          ++queries;
          if (queries % 10 == 0) m.LoopCaption = std::to_string(queries);
        }
        if (mode == 2 && m.F->HasScanner && Program_State.Hooks.ReadingCycle) {
          // ReadingOn is raised just around the cycle, which lets the other channels be read while
          // the terminal loop runs.
          Program_State.ReadingOn = true;
          Program_State.Hooks.ReadingCycle();
          Program_State.ReadingOn = false;
        }
      }
      commandBox[row] = line;
      morvelan::ProcessMessages();
    }
  } while (mode == 2 && queries < loops && !m.Stop);
  m.ReplyBox.push_back(morvelan::FormatText("Total time: %5.3f", morvelan::TimeSec() - t0));
  m.LoopCaption = "Loop";
  m.Stop = false;
  return true;
}

// Writes the plotted points, not the raw buffer, as two columns separated by a tab. Returns false
// when the dialog is cancelled.
bool VoltmeterSave(BufferedVoltmeter& m, const std::string& title) {
  morvelan::FileDialogRequest request;
  request.defaultExt = "dat";
  request.filter = morvelan::FormatText("%s (*.%s)|*.%s|All files (*.*)|*.*", std::string("data"), std::string("dat"),
                                        std::string("dat"));
  request.initialDir = Program_State.DataDirectory;
  request.overwritePrompt = true;
  morvelan::FileDialogResult result;
  if (!morvelan::GetPrompter().SaveFileDialog(request, result) || result.files.empty()) return false;
  std::string text = m.F->HasScanner
                         ? title
                         : morvelan::FormatText("%s [%s]", title, morvelan::FormatDateTime("d.m.yyyy h:nn:ss", m.BurstStart));
  text += "\n" + morvelan::FormatText("%10s%s%10s", std::string("time[s]"), std::string("\t"), std::string("Voltage[uV]"));
  for (const auto& [x, y] : m.ChartPoints) text += "\n" + morvelan::FormatText("%10.3f%s%10.3f", x, std::string("\t"), y);
  return morvelan::SaveWholeFile(result.files[0], text + "\n");
}

// A query that fails leaves its part of the label empty.
void NanoKeitAcalTemp() {
  std::string rtem, acal;
  if (NanoKeitSend(":SENS:TEMP:RTEM?")) NanoKeitRead(rtem);
  if (NanoKeitSend(":CAL:UNPR:ACAL:TEMP?")) NanoKeitRead(acal);
  NanoKeit.Label("Label3", morvelan::FormatText("RTEM:%s ACAL:%s", rtem, acal));
}

// Starts the calibration after a confirmation. The second step may be sent only after the first,
// with a second between them; NanoKeitAcalDone ends the procedure.
bool NanoKeitAcalStart() {
  if (morvelan::GetPrompter().MessageDlg("Start ACAL?", morvelan::mtConfirmation, morvelan::mbYesNo, "") !=
      morvelan::mrYes)
    return false;
  NanoKeitSend(":CAL:UNPR:ACAL:INIT");
  morvelan::WaitMs(1000);
  NanoKeitSend(":CAL:UNPR:ACAL:STEP2");
  return true;
}

void NanoKeitAcalDone() { NanoKeitSend(":CAL:UNPR:ACAL:DONE"); }

// The voltage a channel of the simulated scanner shows, in volts. The thermocouple channels give
// the voltage difference between a point at some fraction of the temperature difference and the
// block; unwired channels give 0.
double SimulatedBufferedVoltmeter::ScannerVolts(int channel) {
  if (!Cell) return 0;
  const SimulatedCellWiring& w = Wiring;
  const double block = Cell->BlockTemperature(), delta = Cell->TemperatureDifference();
  auto junction = [&](double fraction) {
    return Cell->AbsoluteThermocoupleVoltage(block + fraction * delta) - Cell->AbsoluteThermocoupleVoltage(block);
  };
  if (channel == w.HeatChannel) return junction(1) * 1e-6;
  if (channel == w.UpChannel) return junction(w.UpFraction) * 1e-6;
  if (channel == w.DownChannel) return junction(w.DownFraction) * 1e-6;
  if (channel != w.SampleChannel) return 0;
  // With the block at 300 K, a difference of 10 K and an upper fraction of 0.75, the upper contact
  // is at 307.5 K.
  const double up = block + w.UpFraction * delta, down = block + w.DownFraction * delta;
  // The lead's thermopower integrated from the lower to the upper contact.
  double lead = 0;
  // LeadSeebeck holds polynomial coefficients from the constant term up, each integrated as T^n /
  // n. For 2 and 0.01 between 300 and 310 K that is 20 + 30.5 = 50.5.
  for (size_t k = 0; k < w.LeadSeebeck.size(); ++k) {
    const double n = static_cast<double>(k + 1);
    lead += w.LeadSeebeck[k] * (std::pow(up, n) - std::pow(down, n)) / n;
  }
  // A normal distribution needs a positive width, so zero noise is handled apart.
  const double noise = Cell->P.SampleNoise > 0 ? std::normal_distribution<double>(0, Cell->P.SampleNoise)(noise_) : 0;
  return (lead - Cell->P.Seebeck * (up - down) + Cell->P.SampleOffset + noise) * 1e-6;
}

// Commands in one line are handled in turn, as in ":trig:coun 5; :data:poin 5"; if several of them
// answer, the last answer is returned.
std::optional<std::string> SimulatedBufferedVoltmeter::Respond(const std::string& command) {
  // A line may hold several commands separated by ";".
  std::string rest = command, part;
  std::optional<std::string> answer;
  while (!rest.empty()) {
    morvelan::CutHead(rest, part, ';');
    const std::string c = morvelan::CompactSpaces(morvelan::UpperCase(part));
    // The blank after a ";" is dropped and the text is in capitals, so the comparisons below need
    // capitals and a fixed prefix length.
    const std::string t = c.size() && c[0] == ' ' ? c.substr(1) : c;
    int n = 0;
    if (t.rfind(":TRIG:COUN ", 0) == 0 && morvelan::StrToIntOk(t.substr(11), n)) Trig = n;
    else if ((t.rfind(":SENS:VOLT:NPLC ", 0) == 0 && morvelan::StrToIntOk(t.substr(16), n)) ||
             (t.rfind(":VOLT:DC:NPLC ", 0) == 0 && morvelan::StrToIntOk(t.substr(14), n)))
      Nplc = n;
    else if (t == ":FORM:ELEM READ,TIME") WithTime = true;
    else if (t == ":FORM:ELEM READ") WithTime = false;
    else if (t.rfind("ROUT:CLOS (@", 0) == 0) morvelan::StrToIntOk(t.substr(12, t.size() - 13), Channel);
    else if (t == "INIT") InitTime = morvelan::TimeSec();
    else if (t == "*STB?") {
      // The buffer counts as full once the family's own reading time has passed since INIT: five
      // readings at NPLC 2 on the 2182A need 0.55 s. Before INIT, or after a clear, InitTime is
      // negative and the answer stays "0".
      const bool full = InitTime >= 0 && !NeverFull &&
                        morvelan::TimeSec() - InitTime >= static_cast<double>(F->ReadingTimeMs(Trig, Nplc)) / 1000;
      answer = full ? "65" : "0";
    } else if (t == ":DATA:DATA?") {
      // Prepared replies are used up first, in order; after that the readings are made from Volts
      // if it is set, else from the cell.
      if (!Buffers.empty()) {
        answer = Buffers.front();
        Buffers.pop_front();
      } else {
        std::string r;
        for (int k = 0; k < Trig; ++k) {
          const double v = Volts ? Volts() : ScannerVolts(F->HasScanner ? Channel : Wiring.SampleChannel);
          char text[64];
          if (F->HasScanner) std::snprintf(text, sizeof text, "%+.6E", v);
          else std::snprintf(text, sizeof text, "%+.7E", v);
          r += (k ? "," : "") + std::string(text);
          if (WithTime) {
            // The time of reading k is k times that of a single reading: 0, 0.035 and 0.070 s at
            // NPLC 1 on the 2001.
            std::snprintf(text, sizeof text, ",%+09.3f", k * static_cast<double>(F->ReadingTimeMs(1, Nplc)) / 1000);
            r += text;
          }
        }
        answer = r;
      }
    } else if (t.rfind(":STAT:", 0) == 0 && t.size() > 5 && t.substr(t.size() - 5) == "EVEN?") {
      answer = t == ":STAT:MEAS:EVEN?" ? std::to_string(MeasEvent) : std::string("0");
    } else if (t == ":SENS:VOLT:NPLC?" || t == ":VOLT:DC:NPLC?") {
      answer = std::to_string(Nplc);
    } else if (t == ":TRIG:COUN?") {
      answer = std::to_string(Trig);
    } else if (t == ":SENS:VOLT:CHAN1:RANG?" || t == ":VOLT:RANG:UPP?") {
      answer = morvelan::FormatText("%g", Range);
    } else if (t.rfind(":SENS:VOLT:CHAN1:RANG ", 0) == 0 || t.rfind("VOLT:RANG:UPP ", 0) == 0) {
      morvelan::StrToRealOk(t.substr(t.rfind(' ') + 1), Range);
    } else if (t == ":DATA:CLEAR" || t == "DATA:CLEAR") {
      // Clearing the buffer also disarms the simulated burst, so the status reads "0" until the
      // next INIT.
      InitTime = -1;
    } else if (auto a = SimulatedInstrument::Respond(t.empty() ? part : t)) {
      answer = a;
    }
  }
  return answer;
}

}  // namespace crandel
