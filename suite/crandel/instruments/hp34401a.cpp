// The HP 34401A voltmeter (hp34401a.h).
#include "suite/crandel/instruments/hp34401a.h"

#include <charconv>
#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/bus/cell_model.h"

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
  double sum = 0, squares = 0;
  int n = 0;
  const bool read = HP34401ARead(reply);
  if (read) {
    std::string rest = morvelan::DelBlanks(reply), field;
    while (!rest.empty()) {
      morvelan::CutHead(rest, field, ',');
      double v = 0;
      // Only whole readings: a shortened field is no reading.
      if (field.size() == 15 && morvelan::StrToRealOk(field, v)) {
        sum += v;
        squares += v * v;
        ++n;
      }
    }
  }
  time = HP34401A.Access.ReplyTime;
  const bool ok = n > 0 && n * 100.0 > std::fabs(sum);
  double m = n > 0 ? sum / n : sum, d = 0;
  if (n >= 2) d = std::sqrt(std::fabs(squares / n - m * m));
  if (!ok) m = sum, d = squares;  // the box shows the plain sums after a failed average
  if (ok) mean = m, deviation = d;
  if (HP34401A.DialogVisible) {
    std::vector<std::string>& box = HP34401A.ReplyBox;
    box.clear();
    std::string copy = reply;
    for (size_t at = 0;;) {
      const size_t comma = copy.find(',', at);
      box.push_back(copy.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    box.push_back(morvelan::FormatText("n=%d", n));
    box.push_back(morvelan::FormatText("uV=%4.3f (%4.3f)", m * 1e6, d * 1e6));
    if (m != 0) box.push_back(morvelan::FormatText("%1.0f%% ", std::fabs(d / m) * 100));
  }
  morvelan::ProcessMessages();
  return ok;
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
