// The HP 34401A voltmeter (hp34401a.h).
#include "suite/crandel/instruments/hp34401a.h"

#include <charconv>
#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/bus/cell_model.h"
#include "suite/crandel/instruments/reading_average.h"

namespace crandel {

bool HP34401ASend(const std::string& command) { return InstrumentSend(HP34401A.Access, command); }

bool HP34401ARead(std::string& reply) {
  if (HP34401A.Access.Handle < HP34401A.Access.Threshold) {
    reply.clear();
    return false;
  }
  return InstrumentRead(HP34401A.Access, reply);
}

bool HP34401AReadErrors() {
  const size_t before = morvelan::PendingMessages().size();
  InstrumentErrorQueue(HP34401A.Access);
  return morvelan::PendingMessages().size() > before;
}

bool HP34401AReadVolts(double& mean, double& deviation, double& time) {
  HP34401ASend("TRIG:SOUR IMM");
  HP34401ASend("READ?");
  mean = deviation = 0;
  std::string reply;
  const bool read = HP34401ARead(reply);
  // Only whole readings (15 characters): a shortened field is no reading.
  const ReadingAverage a = AverageReply(read ? morvelan::DelBlanks(reply) : std::string(), 100,
                                        [](const std::string& field) { return field.size() == 15; });
  time = HP34401A.Access.ReplyTime;
  if (a.Ok) mean = a.Mean, deviation = a.Deviation;
  if (HP34401A.DialogVisible) HP34401A.ReplyBox = AverageBoxLines(reply, a);
  morvelan::ProcessMessages();
  return a.Ok;
}

std::string HP34401AReadingText(double volts) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(volts), std::chars_format::scientific, 8);
  std::string text(buffer, r.ptr);
  for (char& c : text)
    if (c == 'e') c = 'E';
  return (volts < 0 ? "-" : "+") + text;
}

std::optional<std::string> SimulatedHP34401A::Respond(const std::string& command) {
  if (command == "READ?") {
    if (!Replies.empty()) {
      std::string r = Replies.front();
      Replies.pop_front();
      return r;
    }
    std::string r;
    for (int k = 0; k < Readings; ++k)
      r += (k ? "," : "") + HP34401AReadingText(Cell ? Cell->SampleVoltage() * 1e-6 : 0.0);
    return r;
  }
  return SimulatedInstrument::Respond(command);
}

}  // namespace crandel
