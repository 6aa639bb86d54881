// The Agilent 34970A (agilent34970a.h).
#include "suite/crandel/instruments/agilent34970a.h"

#include <cmath>
#include <random>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/bus/cell_model.h"
#include "suite/crandel/bus/ieee_bus.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/instruments/hp34401a.h"
#include "suite/crandel/instruments/reading_average.h"

namespace crandel {

// Drives the data-acquisition unit over GPIB and simulates it for runs without the hardware.
// Commands go out through HP34970ASend and replies come back through HP34970ARead, with a fixed
// wait after each that is kept even when the transfer fails. A reading needs the channel
// configured first and then selected as the scan list, after which the averaging functions trigger
// a series and reduce the comma-separated reply. Settings and the handle are shared in HP34970A,
// and unit 1 is the one accepted number. With busy set the wait is the plain one, otherwise the
// variant that processes messages.
bool HP34970ASend(int unit, const std::string& command, bool busy) {
  if (unit != 1) return false;
  const bool ok = HP34970A.Handle >= 1 && IeeeSend(HP34970A.Handle, command);
  if (busy) morvelan::WaitMs(HP34970A.SendWait);
  else morvelan::WaitMsProcess(HP34970A.SendWait);
  return ok;
}

// The reply is emptied before the handle is tested, so a closed connection cannot leave an older
// answer in the caller's string.
bool HP34970ARead(int unit, std::string& reply) {
  if (unit != 1) return false;
  reply.clear();
  const bool ok = HP34970A.Handle > 0 && IeeeRead(HP34970A.Handle, reply, 1);
  morvelan::WaitMsProcess(HP34970A.ReadWait);
  return ok;
}

// The read is attempted only after a successful send; reading without a query pending would just
// run into the bus timeout.
bool HP34970AQuery(int unit, const std::string& command, std::string& reply) {
  return HP34970ASend(unit, command, true) && HP34970ARead(unit, reply);
}

// Each query takes one entry off the instrument's queue, so the loop goes on until "No error". The
// limit of nine keeps a queue that refills from holding the caller. The texts are queued as
// messages and the count is returned.
int HP34970AReadErrors(int unit) {
  int errors = 0;
  for (int k = 1; k <= 9; ++k) {
    std::string reply;
    if (!HP34970AQuery(unit, "SYST:ERR?", reply)) {
      morvelan::AddMessage(morvelan::FormatText("HP34970A(%d): %s", unit, "GPIB connection error"));
      return errors;
    }
    if (reply.find("No error") != std::string::npos) return errors;
    morvelan::AddMessage(morvelan::FormatText("HP34970A(%d): %s", unit, reply));
    ++errors;
  }
  morvelan::AddMessage("Errors more than 9");
  return errors;
}

// The integration time has to follow CONF, because CONF sets the channel's measurement parameters
// back to their presets.
void HP34970AConfigureVolts(int unit, int channel) {
  HP34970ASend(unit, morvelan::FormatText("CONF:VOLT:DC AUTO,MAX,(@%d)", channel), false);
  HP34970ASend(unit, morvelan::FormatText("SENS:VOLT:NPLC %d,(@%d)", HP34970A.Nplc, channel), false);
}

void HP34970AConfigureThermocouple(int unit, int channel) {
  HP34970ASend(unit, morvelan::FormatText("CONF:TEMP TC,%s,1,MAX,(@%d)", "K", channel), false);
  HP34970ASend(unit, morvelan::FormatText("SENS:TEMP:NPLC %d,(@%d)", HP34970A.Nplc, channel), false);
  HP34970ASend(unit, morvelan::FormatText("UNIT:TEMP C,(@%d)", channel), false);
}

// READ? works on the scan list, so it is narrowed to this one channel: channel 103 gives "(@103)".
// The monitor is set to the same channel, and the closing wait lets the relay and input settle.
void HP34970ASelectChannel(int unit, int channel) {
  const std::string list = morvelan::FormatText("(@%d)", channel);
  HP34970ASend(unit, "ROUT:SCAN " + list, false);
  HP34970ASend(unit, "ROUT:MON " + list, false);
  HP34970ASend(unit, "ROUT:MON:STAT ON", false);
  morvelan::WaitMsProcess(300);
}

// Asks for ReadingsPerAverage triggers in one READ?, so with 6 and a single scanned channel the
// reply holds six readings. The time is taken after the reply has arrived. On failure mean,
// deviation and ReadingsUsed stay 0.
bool HP34970AReadAverage(int unit, double& mean, double& deviation, double& time) {
  mean = deviation = 0;
  HP34970A.ReadingsUsed = 0;
  HP34970ASend(unit, morvelan::FormatText("TRIG:COUN %d", HP34970A.ReadingsPerAverage), false);
  std::string reply;
  HP34970AQuery(unit, "READ?", reply);
  time = morvelan::TimeSec();
  const ReadingAverage a = AverageReply(reply, 200000, [](const std::string&) { return true; });
  if (a.Ok) {
    mean = a.Mean;
    deviation = a.Deviation;
    HP34970A.ReadingsUsed = a.N;
  }
  if (HP34970A.DialogVisible) HP34970A.ReplyBox = AverageBoxLines(reply, a);
  morvelan::ProcessMessages();
  return a.Ok;
}

// Scales volts to microvolts, so 0.000123 V becomes 123; a failed reading stays 0.
bool HP34970AReadAverageMicroVolts(int unit, double& mean, double& deviation, double& time) {
  const bool ok = HP34970AReadAverage(unit, mean, deviation, time);
  mean *= 1e6;
  deviation *= 1e6;
  return ok;
}

bool HP34970AReadChannel(int channel, double& mean, double& deviation, double& time) {
  HP34970ASelectChannel(1, channel);
  return HP34970AReadAverage(1, mean, deviation, time);
}

bool HP34970AReadChannelMicroVolts(int channel, double& mean, double& deviation, double& time) {
  HP34970ASelectChannel(1, channel);
  return HP34970AReadAverageMicroVolts(1, mean, deviation, time);
}

// Turns the channel into a resistance channel for one average and back again, since later voltage
// readings select it without configuring it. A failed reading returns 0.
double HP34970AMeasureResistance(int channel) {
  morvelan::WaitMsProcess(300);
  HP34970ASend(1, morvelan::FormatText("CONF:RES AUTO,MAX,(@%d)", channel), true);
  morvelan::WaitMsProcess(300);
  double ohms = 0, deviation = 0, time = 0;
  HP34970AReadChannel(channel, ohms, deviation, time);
  if (Program_State.NoInstrumentMode) {
    static std::mt19937 random(static_cast<uint32_t>(morvelan::TickCount()));
    // Without instruments the result is a random power of ten from 1 to 1e9 ohms, which exercises
    // the whole span of magnitudes.
    ohms = std::pow(10.0, std::uniform_int_distribution<int>(0, 9)(random));
  }
  // The channel is a DC voltage channel again.
  HP34970ASend(1, morvelan::FormatText("CONF:VOLT:DC AUTO,MAX,(@%d)", channel), true);
  HP34970ASend(1, morvelan::FormatText("SENS:VOLT:NPLC 2,(@%d)", channel), true);
  morvelan::WaitMsProcess(300);
  return ohms;
}

std::optional<std::string> SimulatedAgilent34970A::Respond(const std::string& command) {
  // Configuration commands just change the state and give no answer. Mode belongs to the whole
  // simulated unit, not to a channel, so the last CONF decides what READ? returns. A trigger count
  // below 1 is raised to 1.
  if (command.rfind("CONF:VOLT", 0) == 0) Mode = "VOLT";
  else if (command.rfind("CONF:TEMP", 0) == 0) Mode = "TEMP";
  else if (command.rfind("CONF:RES", 0) == 0) Mode = "RES";
  else if (command.rfind("TRIG:COUN ", 0) == 0) Count = std::max(1, std::atoi(command.c_str() + 10));
  else if (command == "READ?") {
    if (!Replies.empty()) {
      std::string r = Replies.front();
      Replies.pop_front();
      return r;
    }
    std::string r;
    for (int k = 0; k < Count; ++k) {
      // The cell model works in kelvin and microvolts, the instrument in degC and volts: a block
      // at 300 K reads 26.85. Without a cell each reading is 0.
      const double v = !Cell ? 0.0
                       : Mode == "TEMP" ? Cell->BlockTemperature() - 273.15
                       : Mode == "RES"  ? Cell->SampleResistance()
                                        : Cell->SampleVoltage() * 1e-6;
      r += (k ? "," : "") + HP34401AReadingText(v);
    }
    return r;
  } else {
    return SimulatedInstrument::Respond(command);
  }
  return std::nullopt;
}

}  // namespace crandel
