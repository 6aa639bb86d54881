// The CS-4 magnet supply and the TM-600 monitor (cryomagnet.h).
#include "suite/crandel/instruments/cryomagnet.h"

#include <algorithm>
#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/bus/cell_model.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/control/crandel_state.h"

namespace crandel {

namespace {

// Drives the magnet supply and its temperature monitor through the shared CryoMagnet record, and
// simulates both instruments. A command goes out through InstrumentSend and its reply comes back
// through read(); the helpers then turn it into a number or a label text that the dialog shows
// later. CS4SetField consults the monitor first, then moves the supply's limits around the wanted
// field and starts a sweep towards it. The simulators answer the same command strings, and the
// simulated supply works out its output from the clock when asked, so it needs no timer.
bool read(InstrumentAccess& d, std::string& reply) {
  if (d.Handle < d.Threshold) {
    reply.clear();
    return false;
  }
  return InstrumentRead(d, reply);
}

// When the send fails, read() is not reached and reply keeps its old content. A label passed in
// directly therefore goes on showing its last text, while a fresh local string stays empty.
bool query(InstrumentAccess& d, const std::string& command, std::string& reply) {
  return InstrumentSend(d, command) && read(d, reply);
}

// The first number of a reply ("  4.235 K" reads 4.235).
bool first_number(const std::string& reply, double& v) {
  std::string s = morvelan::CompactSpaces(reply), rest;
  morvelan::CutTail(s, rest, ' ');
  return morvelan::StrToRealOk(s, v);
}

// -1 stands for "no reading", so callers can tell a failed query from a real temperature in
// kelvin, which cannot be negative.
double tm600_channel(const char* command) {
  std::string reply;
  double v = 0;
  if (!query(CryoMagnet.TM600, command, reply) || !first_number(reply, v)) return -1;
  return v;
}

// A queried limit or output: 0 when the query or its number fails.
double cs4_value(const char* command, std::string* label) {
  std::string reply;
  query(CryoMagnet.CS4, command, reply);
  if (label) *label = reply;
  std::string s = morvelan::CompactSpaces(reply);
  double v = 0;
  return morvelan::CutReal(s, v, ' ') ? v : 0;
}

}  // namespace

bool TM600Send(const std::string& command) { return InstrumentSend(CryoMagnet.TM600, command); }
bool TM600Read(std::string& reply) { return read(CryoMagnet.TM600, reply); }
bool CS4Send(const std::string& command) { return InstrumentSend(CryoMagnet.CS4, command); }
bool CS4Read(std::string& reply) { return read(CryoMagnet.CS4, reply); }

double TM600ReadChannel1() { return tm600_channel("MEAS? 1"); }
double TM600ReadChannel2() { return tm600_channel("MEAS? 2"); }
double TM600ReadBoth(double& channel1) {
  // Channel 1 goes out by reference and channel 2 is the result; each is -1 on its own failure.
  channel1 = TM600ReadChannel1();
  return TM600ReadChannel2();
}

bool CS4SweepZeroFast() { return CS4Send("SWEEP ZERO FAST"); }
bool CS4SweepZeroPause() { return CS4Send("SWEEP ZERO PAUSE"); }

void CS4SetField(double b) {
  // Limits the size and keeps the sign: 5 becomes 4.6 and -6 becomes -4.6.
  if (std::fabs(b) > CS4_Field_Limit) b = std::copysign(CS4_Field_Limit, b);
  double* t = CryoMagnet.TM600Temperatures;
  const bool monitor_open = CryoMagnet.TM600.Handle > 0;
  if (!monitor_open) {
    // Without an open monitor both temperatures count as 0, and the test for a failed reading
    // below is switched off by monitor_open.
    t[1] = t[2] = 0;
  } else {
    t[2] = TM600ReadBoth(t[1]);
  }
  // Channel 2 alone decides. The check comes before any limit is sent, so a refused call leaves
  // the supply's limits as they were and only pauses the sweep.
  if (t[2] > Settings.Critical_Temperature || (monitor_open && t[2] < 0)) {
    if (monitor_open && t[2] < 0) morvelan::AddMessage("TM-600: no magnet temperature, the field is not changed");
    CS4SweepZeroPause();
    return;
  }
  double ulim = cs4_value("ULIM?", &CryoMagnet.lbULIM);
  double llim = cs4_value("LLIM?", &CryoMagnet.lbLLIM);
  const double iout = cs4_value("IOUT?", nullptr);
  std::string direction;
  // The limits are first widened to contain b; the one on the side of travel is then set to b
  // exactly, because the sweep stops there. With an output of 1 T and limits 0 and 1.5, b = 2
  // gives ULIM 2 and UP, while b = 0.5 gives LLIM 0.5 and DOWN. When b equals the output,
  // direction stays empty and no sweep is started.
  if (b < llim) llim = b;
  if (b > ulim) ulim = b;
  if (b < iout) {
    llim = b;
    direction = "DOWN";
  }
  if (b > iout) {
    ulim = b;
    direction = "UP";
  }
  CS4Send(morvelan::FormatText("ULIM %6.4f", ulim));
  CS4Send(morvelan::FormatText("LLIM %6.4f", llim));
  if (!direction.empty()) {
    CS4Send(morvelan::FormatText("SWEEP %s FAST", direction));
    morvelan::WaitMs(1000);
  }
  query(CryoMagnet.CS4, "ULIM?", CryoMagnet.lbULIM);
  query(CryoMagnet.CS4, "LLIM?", CryoMagnet.lbLLIM);
}

void CS4ReadRates() {
  std::string low, high;
  for (int range = 0; range <= 3; ++range) {
    std::string reply;
    query(CryoMagnet.CS4, morvelan::FormatText("RATE? %d", range), reply);
    // Reset for each range so that a failed query cannot show the previous range's rate. A reply
    // of 0.2 A/s shows as 0.2 * 0.0612 = 0.01224 T/s.
    double amps = 0;
    first_number(reply, amps);
    (range < 2 ? low : high) += morvelan::FormatText("[%d]%6.5f ", range, amps * CS4_Tesla_Per_Ampere);
  }
  CryoMagnet.lbRates1 = low + "T/s";
  CryoMagnet.lbRates2 = high + "T/s";
}

std::string CS4SendRateFast(const std::string& typed) {
  double v = 0;
  std::string shown = typed;
  if (morvelan::StrToRealOk(typed, v)) {
    // The lower bound comes to 0.0001 A/s, the smallest rate that the four decimals of the command
    // can carry, and the upper to 0.2 A/s. A typed -0.005 is taken as 0.005 T/s and sent as
    // 0.0817.
    const double r = std::clamp(std::fabs(v), CS4_Rate_Fast_Min, CS4_Rate_Fast_Max);
    shown = morvelan::GeneralText(r);
    CS4Send(morvelan::FormatText("RATE 3 %6.4f", r / CS4_Tesla_Per_Ampere));
  }
  std::string reply;
  query(CryoMagnet.CS4, "RATE? 3", reply);
  CryoMagnet.lbRateA = morvelan::FormatText("%s A/s", reply);
  CS4ReadRates();
  return shown;
}

void CS4SendLimits(const std::string& ulim, const std::string& llim) {
  double u = 0, l = 0;
  // Wrong input is refused as a whole, not clamped: either both limits are sent or neither. The
  // labels are read back in both cases.
  if (morvelan::StrToRealOk(ulim, u) && morvelan::StrToRealOk(llim, l) && std::fabs(u) <= CS4_Field_Limit &&
      std::fabs(l) <= CS4_Field_Limit && l <= u) {
    CS4Send(morvelan::FormatText("ULIM %6.4f", u));
    CS4Send(morvelan::FormatText("LLIM %6.4f", l));
  }
  query(CryoMagnet.CS4, "ULIM?", CryoMagnet.lbULIM);
  query(CryoMagnet.CS4, "LLIM?", CryoMagnet.lbLLIM);
}

void CS4Sweep(const std::string& button) {
  // Any text other than the three named ones pauses the supply, which is how the "Pause" button
  // gets its command.
  const std::string command = button == "UP"     ? "SWEEP UP FAST"
                              : button == "DOWN" ? "SWEEP DOWN FAST"
                              : button == "ZERO" ? "SWEEP ZERO FAST"
                                                 : "SWEEP PAUSE";
  CS4Send(command);
  query(CryoMagnet.CS4, "SWEEP?", CryoMagnet.lbSweep);
}

bool CS4CommandMemoAllowed() {
  if (Program_State.ReadingOn) return false;
  Program_State.DevicesInitialized = false;
  return true;
}

// --------------------------------------------------------------- simulators

void SimulatedCS4::advance() {
  const int64_t now = morvelan::TickCount();
  // The first call only starts the clock. last_ms_ also moves on while paused, so the time of a
  // pause is not swept later in one jump.
  if (last_ms_ < 0) last_ms_ = now;
  const double dt = static_cast<double>(now - last_ms_) / 1000.0;
  last_ms_ = now;
  if (SweepMode == "PAUSE" || dt <= 0) return;
  const double target = SweepMode == "UP FAST" ? UpperLimit : SweepMode == "DOWN FAST" ? LowerLimit : 0.0;
  // At the default fast rate, 10 s give 0.2 * 0.0612 * 10 = 0.1224 T. The min and max on the next
  // line stop the output at the target.
  const double step = Rates[3] * CS4_Tesla_Per_Ampere * dt;
  output_ = output_ < target ? std::min(target, output_ + step) : std::max(target, output_ - step);
  if (Cell) Cell->ForceField(output_);
}

double SimulatedCS4::Output() {
  advance();
  return output_;
}

std::optional<std::string> SimulatedCS4::Respond(const std::string& command) {
  // The time up to now is swept under the old mode, limits and rate before the command can change
  // them.
  advance();
  const std::string c = morvelan::CompactSpaces(command);
  auto value = [&](size_t at) {
    double v = 0;
    morvelan::StrToRealOk(c.substr(at), v);
    return v;
  };
  if (c == "IOUT?") return morvelan::FormatText("%.4f T", output_);
  if (c == "VOUT?") return morvelan::FormatText("%.3f V", SweepMode == "PAUSE" ? 0.0 : 1.5);
  if (c == "ULIM?") return morvelan::FormatText("%.4f T", UpperLimit);
  if (c == "LLIM?") return morvelan::FormatText("%.4f T", LowerLimit);
  if (c == "SWEEP?") return SweepMode;
  if (c.rfind("RATE? ", 0) == 0) {
    const int range = static_cast<int>(value(6));
    return range >= 0 && range <= 3 ? std::optional<std::string>(morvelan::FormatText("%.4f", Rates[range])) : std::nullopt;
  }
  // Setting commands change the state and give no reply. A sweep command loses its first six
  // characters, which leaves "UP FAST" and the like, the spellings that advance() compares.
  if (c.rfind("ULIM ", 0) == 0) UpperLimit = value(5);
  else if (c.rfind("LLIM ", 0) == 0) LowerLimit = value(5);
  else if (c.rfind("RATE 3 ", 0) == 0) Rates[3] = value(7);
  else if (c == "SWEEP UP FAST" || c == "SWEEP DOWN FAST" || c == "SWEEP ZERO FAST") SweepMode = c.substr(6);
  else if (c == "SWEEP PAUSE" || c == "SWEEP ZERO PAUSE") SweepMode = "PAUSE";
  else return SimulatedInstrument::Respond(command);
  return std::nullopt;
}

std::optional<std::string> SimulatedTM600::Respond(const std::string& command) {
  // Without a cell the magnet sits at 4.2 K. The warming is added before the channel offset, so it
  // raises both channels alike.
  const double magnet = (Cell ? Cell->MagnetTemperature() : 4.2) + warming_;
  if (command == "MEAS? 1") return morvelan::FormatText("%7.3f K", magnet);
  if (command == "MEAS? 2") return morvelan::FormatText("%7.3f K", magnet + ChannelOffset);
  return SimulatedInstrument::Respond(command);
}

}  // namespace crandel
