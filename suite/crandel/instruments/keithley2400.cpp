// The Keithley 2400 source meter and the gradient heater (keithley2400.h).
#include "suite/crandel/instruments/keithley2400.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/bus/cell_model.h"

namespace crandel {

namespace {

// Drives the source meter by text commands and builds the gradient heater's control on top of
// them. Commands pass through SourKeitSend, which also records the terminals and the output state
// they select, so later decisions such as the heater limit rest on what was sent. The heater
// functions use the rear terminals and need the output set up before a current is set; their
// readings go to Heater and from there to the labels. The dialog functions work on the same
// instrument, and several of them refuse while a measurement runs. The simulated meter at the end
// answers the same commands from a cell model.
constexpr Colour Colour_Lime = 0x00FF00u;

// Splits at each comma and keeps empty fields, so positions stay fixed: "1,,2" gives three fields.
// The result has at least one field, even for an empty reply.
std::vector<std::string> fields_of(const std::string& reply) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = reply.find(',', start);
    fields.push_back(reply.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// The index is checked before the field is touched, so a short reply gives false and 0 rather than
// a read past the end.
bool field_value(const std::vector<std::string>& fields, size_t index, double& value) {
  value = 0;
  return index < fields.size() && morvelan::PlainTextToReal(fields[index], value);
}

void set_label(std::map<std::string, DialogLabel>& labels, const std::string& name, const std::string& text,
               Colour c = Colour_Keep) {
  labels[name] = DialogLabel{text, c};
}

// Keeps the instrument state that the commands sent select, whoever sends them.
void note_command(const std::string& command) {
  // Compared in upper case, so a command typed as ":outp on" counts too. Only these exact forms
  // are recognised; any other spelling or a query leaves the recorded state as it was.
  const std::string c = morvelan::CompactSpaces(morvelan::UpperCase(command));
  if (c == ":ROUT:TERM FRONT") SourKeit.Terminals = SourKeitTerminals::Front;
  else if (c == ":ROUT:TERM REAR") SourKeit.Terminals = SourKeitTerminals::Rear;
  else if (c == ":OUTP ON") SourKeit.OutputOn = true;
  else if (c == ":OUTP OFF") SourKeit.OutputOn = false;
}

// Only the exact text "ON" counts as on; it selects the colours. During a measurement the status
// panel is left alone, otherwise it shows the current, or 0 for a heater that is off.
void heater_show(const std::string& state) {
  const bool on = state == "ON";
  const Colour c = on ? Colour_LightGreen : Colour_Highlight;
  set_label(Heater.Labels, "Label1", morvelan::FormatText(" %2.6g mA %s ", Heater.Current, state), c);
  set_label(Heater.Labels, "GroupCurrentSource", " Current source ", on ? Colour_LightGreen : Colour_Face);
  View().InstrumentLabel("LabelHeater", morvelan::FormatText(" I,Heater(mA)=%2.6g %s ", Heater.Current, state), c);
  if (!Program_State.MeasurementOn)
    View().StatusPanel(2, morvelan::FormatText("H(mA)=%4.2f", on ? Heater.Current : 0.0));
}

void heater_show_values() {
  set_label(Heater.Labels, "Label3", morvelan::FormatText(" R,Heater,raw(Ohm)=%4.2f ", Heater.RawResistance));
  set_label(Heater.Labels, "Label5", morvelan::FormatText(" R,Heater,corr(Ohm)=%4.2f ", Heater.CorrResistance));
  set_label(Heater.Labels, "Label6", morvelan::FormatText(" P,Heater(mW)=%4.3f / %4.3f ", Heater.Power, Heater.PowerVI));
  set_label(Heater.Labels, "Label7", morvelan::FormatText(" U,Heater(V)=%4.3f ", Heater.Voltage));
  View().InstrumentLabel("LabelRHeater",
                         morvelan::FormatText(" R(Ohm)=%3.1f P(mW)=%4.3f", Heater.RawResistance, Heater.Power),
                         Colour_Keep);
}

}  // namespace

// The state is noted only after a successful send, so a command that never left does not change
// the recorded terminals or output.
bool SourKeitSend(const std::string& command) {
  if (!InstrumentSend(SourKeit.Access, command)) return false;
  note_command(command);
  return true;
}

bool SourKeitRead(std::string& reply) {
  // A handle below the threshold gives an empty reply and false without a read, so the caller does
  // not go on with text from an earlier command.
  if (SourKeit.Access.Handle < SourKeit.Access.Threshold) {
    reply.clear();
    return false;
  }
  return InstrumentRead(SourKeit.Access, reply);
}

bool SourKeitReadErrors() {
  // InstrumentErrorQueue's result is not used here; an error shows as growth of the pending
  // message list. The size must therefore be taken before the call.
  const size_t before = morvelan::PendingMessages().size();
  InstrumentErrorQueue(SourKeit.Access);
  return morvelan::PendingMessages().size() > before;
}

bool SourKeitShowOutput() {
  std::string reply;
  // Starts as off, so a query that cannot be sent or read is shown and returned as OUTPUT OFF.
  int on = 0;
  if (SourKeitSend(":OUTP?") && SourKeitRead(reply)) morvelan::StrToIntOk(morvelan::DelBlanks(reply), on);
  if (on != 0) set_label(SourKeit.Labels, "Label11", " OUTPUT ON  ", Colour_Lime);
  else set_label(SourKeit.Labels, "Label11", " OUTPUT OFF ", Colour_Highlight);
  return on != 0;
}

// Returns what the instrument answers to the query afterwards, not what was asked for, so a switch
// that failed can be noticed.
bool SourKeitSetOutput(bool on) {
  SourKeitSend(on ? ":OUTP ON" : ":OUTP OFF");
  return SourKeitShowOutput();
}

std::string SourKeitNumber(double value) { return morvelan::FormatText("%2.5g", value); }

void SourKeitSetCurrent(double milliamps) {
  const double requested = milliamps;
  double i = milliamps;
  const double sign = i < 0 ? -1.0 : 1.0;
  // All limits are in mA and keep the sign: 1200 becomes 900 and -1200 becomes -900. A non-zero
  // value below 5e-8 is raised to 5e-8, while an exact 0 passes unchanged.
  if (std::fabs(i) > 900) i = sign * 900;
  if (i != 0 && std::fabs(i) < 5e-8) i = sign * 5e-8;
  int e = 1;  // 0 gives 1
  double mantissa = 0;
  int rounded = 0;
  morvelan::SplitMantissa(i, e, mantissa, rounded);
  // The range is a power of ten in mA, held between 1e-6 and 1000. An exponent of 1 gives 10^3 =
  // 1000 mA, sent as 1 because the command takes amperes; an exponent of -9 gives 1e-7, raised to
  // 1e-6.
  double range = std::pow(10.0, e + 2);
  if (range > 1000) range = 1000;
  if (range < 1e-6) range = 1e-6;
  const std::string rangeCommand = ":SOUR:CURR:RANG " + SourKeitNumber(range / 1000);
  // The range goes out before the level, so that the level arrives on the range chosen for it.
  SourKeitSend(rangeCommand);
  set_label(SourKeit.Labels, "Label6", rangeCommand);
  const std::string levelCommand = ":SOUR:CURR:LEV " + SourKeitNumber(i / 1000);
  SourKeitSend(levelCommand);
  set_label(SourKeit.Labels, "Label7", levelCommand);
  // Shows the request beside the limited value and the range, which makes any limiting visible to
  // the user.
  set_label(SourKeit.Labels, "Label10", morvelan::FormatText("In:%2.5g Set:%2.5g Range:%2.5g mA", requested, i, range));
}

// Takes the second field of the reply, the current in amperes, and converts it to mA. On failure
// milliamps is 0, so the return value must be checked to tell this from a real zero.
bool SourKeitReadCurrent(double& milliamps) {
  milliamps = 0;
  std::string reply;
  if (!SourKeitSend("READ?") || !SourKeitRead(reply)) return false;
  double amps = 0;
  if (!field_value(fields_of(morvelan::DelBlanks(reply)), 1, amps)) return false;
  milliamps = amps * 1000;
  return true;
}

// Not a pure read: it selects voltage sensing and switches the output on first, and leaves both
// that way. Both values must parse and be below 100 in magnitude for true; after a false return
// amps and volts may still hold a refused reading.
bool SourKeitReadVoltCurrent(double& amps, double& volts) {
  amps = volts = 0;
  SourKeitSend(":SENS:FUNC \"VOLT\"");
  SourKeitSetOutput(true);
  std::string reply;
  if (!SourKeitSend("READ?") || !SourKeitRead(reply)) return false;
  const std::vector<std::string> f = fields_of(morvelan::DelBlanks(reply));
  if (!field_value(f, 0, volts) || !field_value(f, 1, amps)) return false;
  return std::fabs(volts) < 100 && std::fabs(amps) < 100;
}

// Terminals, sensing and the voltage limit are set before the output comes on, so it starts at the
// rear with the limit in place. Heater.OutputOn is the heater's own flag, by which
// HeaterSetCurrent decides whether this set-up is needed.
void HeaterOn() {
  SourKeitSend(":ROUT:TERM REAR");
  SourKeitSend(":SENS:FUNC \"VOLT:DC\"");
  SourKeitSend(morvelan::FormatText(":SENS:VOLT:PROT %d", Heater.Compliance));
  // The output must not come on at whatever level the source held last:
  // it starts at 0 and the caller then sets the wanted current.
  SourKeitSend(":SOUR:CURR:LEV " + SourKeitNumber(0));
  SourKeitSend(":OUTP ON");
  Heater.OutputOn = true;
}

void HeaterOff() {
  // Leave no level set behind the switched-off output.
  SourKeitSend(":SOUR:CURR:LEV " + SourKeitNumber(0));
  SourKeitSend(":OUTP OFF");
  Heater.OutputOn = false;
  // Power and voltage are cleared before the labels are written, so they show 0. The resistances
  // keep their last values.
  Heater.Power = Heater.Voltage = Heater.PowerVI = 0;
  heater_show("OFF");
  heater_show_values();
}

double HeaterSetCurrent(bool fast, double milliamps) {
  set_label(Heater.Labels, "seHeaterMax", std::to_string(Heater.MaxCurrent));
  const double sign = milliamps < 0 ? -1.0 : 1.0;
  // Limits the size and keeps the direction: with a maximum of 30, a request of -50 mA becomes
  // -30.
  const double c = sign * std::min(std::fabs(milliamps), static_cast<double>(Heater.MaxCurrent));
  // Must come before the current is set, because HeaterOn puts the level to 0 and would undo it.
  if (!Heater.OutputOn) HeaterOn();
  SourKeitSetCurrent(c);
  Heater.SetCurrent = c;
  // The fast way waits 100 ms and reads only the current; the other waits 500 ms and updates
  // resistance and power too. If the reading fails, Heater.Current keeps its earlier value, and
  // that is what is returned.
  if (fast) {
    morvelan::WaitMs(100);
    double measured = 0;
    if (SourKeitReadCurrent(measured)) Heater.Current = measured;
  } else {
    morvelan::WaitMs(500);
    HeaterReadPower();
  }
  heater_show("ON");
  return Heater.Current;
}

void HeaterReadPower() {
  double amps = 0, volts = 0;
  if (!SourKeitReadVoltCurrent(amps, volts)) return;
  Heater.Current = amps * 1000;
  Heater.Voltage = volts;
  // Below 0.001 mA no resistance is computed, which also avoids dividing by zero. The corrected
  // value becomes 0, so Power below becomes 0, while the raw resistance stays as last known.
  if (std::fabs(Heater.Current) < 0.001) {
    Heater.CorrResistance = 0;
  } else {
    heater_show("ON");
    Heater.RawResistance = std::fabs(volts / amps);
    Heater.CorrResistance = Heater.RawResistance - Heater.Correction;
  }
  // Both powers are in mW. For 2 V at 10 mA the raw resistance is 200 Ohm; with a correction of 20
  // it becomes 180, so Power is 4 / 180 * 1000 = 22.2, while PowerVI is 2 * 10 = 20. A correction
  // as large as the raw value gives Power 0 instead of a division by zero.
  Heater.Power = Heater.CorrResistance > 0 ? std::fabs(volts * volts / Heater.CorrResistance) * 1000 : 0;
  Heater.PowerVI = volts * Heater.Current;
  heater_show_values();
}

// The limit and compliance are rounded to whole numbers. The resistances serve as starting values
// until HeaterReadPower replaces them with measured ones.
void HeaterApplyCellDefaults(const CellDefaults& d) {
  Heater.MaxCurrent = static_cast<int>(std::lround(d.HeaterMax));
  Heater.Compliance = static_cast<int>(std::lround(d.Protection2400));
  Heater.Correction = d.HeaterCorrection;
  Heater.RawResistance = d.HeaterResistance;
  Heater.CorrResistance = d.HeaterResistance - d.HeaterCorrection;
}

void SourKeitDlgRead() {
  if (Program_State.MeasurementOn) return;
  // Reading from the dialog switches the output on and leaves it on.
  SourKeitSetOutput(true);
  std::string reply;
  SourKeitSend("READ?");
  SourKeitRead(reply);
  const std::vector<std::string> f = fields_of(morvelan::DelBlanks(reply));
  static const char* const names[5] = {"V=%s", "A=%s", "R=%s", "T=%s", "S=%s"};
  for (size_t k = 0; k < 5; ++k)
    set_label(SourKeit.Labels, "Label" + std::to_string(k + 1),
              morvelan::FormatText(names[k], k < f.size() ? f[k] : std::string()));
  double v = 0, a = 0;
  // Resistance and power are computed only from two plausible values and a non-zero current, since
  // the current is the divisor. Otherwise the labels fall back to the bare letters.
  if (field_value(f, 0, v) && field_value(f, 1, a) && std::fabs(v) < 100 && std::fabs(a) < 100 && a != 0) {
    set_label(SourKeit.Labels, "Label8", morvelan::FormatText("R=%2.8g", v / a));
    set_label(SourKeit.Labels, "Label9", morvelan::FormatText("W=%2.8g", v * a));
  } else {
    set_label(SourKeit.Labels, "Label8", "R");
    set_label(SourKeit.Labels, "Label9", "W");
  }
}

// False means refused because a measurement is running. With a heater maximum of 30, a request of
// 50 mA goes out as 30 at the rear terminals and as 50 at the front, where only the limits of
// SourKeitSetCurrent apply.
bool SourKeitDlgSourceCurrent(double milliamps) {
  if (Program_State.MeasurementOn) return false;
  // The rear terminals feed the heater: never more than its maximum there.
  if (SourKeit.Terminals == SourKeitTerminals::Rear) {
    const double sign = milliamps < 0 ? -1.0 : 1.0;
    milliamps = sign * std::min(std::fabs(milliamps), static_cast<double>(Heater.MaxCurrent));
  }
  SourKeitSetCurrent(milliamps);
  return true;
}

bool SourKeitDlgCompliance(double volts) {
  // Written as a negated range test so that a NaN is refused as well; every comparison with NaN is
  // false.
  if (Program_State.MeasurementOn || !(volts >= 0 && volts <= 21)) return false;
  SourKeitSend(morvelan::FormatText(":SENS:VOLT:PROT %8.6f", volts));
  std::string reply;
  // The label shows the limit read back from the instrument, not the one typed. Heater.Compliance
  // is not changed, so the next HeaterOn sends the heater's own limit again.
  if (SourKeitSend(":SENS:VOLT:PROT?")) SourKeitRead(reply);
  set_label(SourKeit.Labels, "Label12", morvelan::FormatText("Compliance(V): %s", reply));
  return true;
}

void SourKeitSelectTerminals(bool rear) {
  SourKeitSend(rear ? ":ROUT:TERM REAR" : ":ROUT:TERM FRONT");
  set_label(SourKeit.Labels, "GroupFrontRear", rear ? " REAR  " : " FRONT ");
}

void SourKeitDlgErrors(std::vector<std::string>& replyBox) {
  // Ten queries at most, so a reply that never matches the "No error" text cannot keep the loop
  // going. The matching entry is added to the box too, which shows that the queue was read to its
  // end.
  for (int k = 0; k < 10; ++k) {
    std::string reply;
    if (!SourKeitSend(":SYST:ERR?") || !SourKeitRead(reply)) break;
    replyBox.push_back(reply);
    if (reply == "0,\"No error\"") break;
  }
}

void SourKeitSenseFunction(bool volts) { SourKeitSend(volts ? ":SENS:FUNC \"VOLT\"" : ":SENS:FUNC \"CURR\""); }

bool SourKeitTerminal(std::vector<std::string>& commandBox, size_t caretRow, bool all, int pauseMs,
                      std::vector<std::string>& replyBox) {
  if (Program_State.MeasurementOn) return false;
  // The commands may change the set-up the measurement relies on.
  Program_State.DevicesInitialized = false;
  replyBox.clear();
  const int pause = std::clamp(pauseMs, 0, 2000);
  auto wait = [pause] {
    if (pause > 0) morvelan::WaitMsProcess(pause);
  };
  // Either everything from the caret row down or that row alone. With a caret past the last row
  // the loop does not run.
  const size_t last = all ? commandBox.size() : std::min(caretRow + 1, commandBox.size());
  for (size_t row = caretRow; row < last; ++row) {
    const std::string line = commandBox[row];
    // A row that starts with '#' ends the run, whereas an empty row is only skipped. A '#' further
    // along starts a remark: of "READ? # check" only the part before it is sent.
    if (!line.empty() && line[0] == '#') break;
    if (line.empty()) continue;
    const std::string command = morvelan::CompactSpaces(line.substr(0, line.find('#')));
    // The row is marked while its command runs and gets its text back from line afterwards, so the
    // box ends up as it was typed.
    commandBox[row] = morvelan::FormatText("=> %s", command);
    SourKeitSend(command);
    wait();
    // Only a command with a question mark is followed by a read; the others give no reply to wait
    // for.
    if (command.find('?') != std::string::npos) {
      const double r0 = morvelan::TimeSec();
      std::string reply;
      SourKeitRead(reply);
      const double readTime = morvelan::TimeSec() - r0;
      const size_t added = AddReplyLines(replyBox, reply);
      replyBox.push_back(morvelan::FormatText("= (%d) %ss =====", static_cast<int>(added),
                                              morvelan::FormatText("%4.3f", readTime)));
      wait();
    }
    commandBox[row] = line;
    morvelan::ProcessMessages();
  }
  return true;
}

std::optional<std::string> SimulatedKeithley2400::Respond(const std::string& command) {
  const std::string c = morvelan::CompactSpaces(morvelan::UpperCase(command));
  // The cell's heater gets current only with the rear terminals selected and the output on,
  // otherwise 0. Terminals, output and level all enter into this, so each command that changes one
  // of them calls drive. The level is in amperes, the cell takes mA.
  auto drive = [this] {
    if (Cell) Cell->SetHeaterCurrent(Rear && Output ? LevelAmps * 1000 : 0.0);
  };
  if (c == ":ROUT:TERM REAR" || c == ":ROUT:TERM FRONT") {
    Rear = c == ":ROUT:TERM REAR";
    drive();
    return std::nullopt;
  }
  if (c == ":OUTP ON" || c == ":OUTP OFF") {
    Output = c == ":OUTP ON";
    drive();
    return std::nullopt;
  }
  if (c == ":OUTP?") return std::string(Output ? "1" : "0");
  if (c.rfind(":SOUR:CURR:LEV ", 0) == 0) {
    double v = 0;
    // 15 is the length of the prefix with its space. A number that does not parse leaves the old
    // level in force.
    if (morvelan::PlainTextToReal(morvelan::DelBlanks(c.substr(15)), v)) LevelAmps = v;
    drive();
    return std::nullopt;
  }
  if (c.rfind(":SENS:VOLT:PROT ", 0) == 0) {
    double v = 0;
    if (morvelan::PlainTextToReal(morvelan::DelBlanks(c.substr(16)), v)) Protection = v;
    return std::nullopt;
  }
  if (c == ":SENS:VOLT:PROT?") {
    char text[32];
    std::snprintf(text, sizeof text, "%+.6E", Protection);
    return std::string(text);
  }
  if (c == "READ?") {
    // Queued replies go first, one per READ?, so a prepared reading takes the place of the
    // computed one.
    if (!Replies.empty()) {
      std::string r = Replies.front();
      Replies.pop_front();
      return r;
    }
    // The rear terminals see the heater and the front ones the sample; without a cell the load is
    // 1000 Ohm.
    const double ohms = Cell ? (Rear ? Cell->P.HeaterResistance : Cell->SampleResistance()) : 1000.0;
    const double amps = Output ? LevelAmps : 0.0;
    double volts = amps * ohms;
    // The voltage is cut at the protection limit with its sign kept, while the current is reported
    // unchanged: 0.05 A into 1000 Ohm would be 50 V and reads 21 V with a limit of 21.
    if (std::fabs(volts) > Protection) volts = volts < 0 ? -Protection : Protection;
    char text[160];
    // Voltage first and current second is the order that the reading functions above rely on.
    std::snprintf(text, sizeof text, "%+.6E,%+.6E,%+.6E,%+.6E,%+.6E", volts, amps, 9.91e37, 0.0, 0.0);
    return std::string(text);
  }
  return SimulatedInstrument::Respond(command);
}

}  // namespace crandel
