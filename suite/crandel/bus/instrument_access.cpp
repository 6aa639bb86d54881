// The instrument access pattern (instrument_access.h).
#include "suite/crandel/bus/instrument_access.h"

#include <algorithm>
#include <fstream>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/bus/ieee_bus.h"

namespace crandel {

namespace {

void driver_wait(const InstrumentAccess& d, int64_t ms) {
  if (d.ProcessWhileWaiting) morvelan::WaitMsProcess(ms);
  else morvelan::WaitMs(ms);
}

}  // namespace

bool InstrumentSend(InstrumentAccess& d, const std::string& command) {
  if (d.Handle < d.Threshold) {
    d.SendFailed = true;
    return false;
  }
  d.SendFailed = !IeeeSend(d.Handle, command);
  driver_wait(d, d.SendWaitMs);
  return !d.SendFailed;
}

bool InstrumentRead(InstrumentAccess& d, std::string& reply) {
  if (d.Handle < d.Threshold) return false;
  const bool ok = IeeeRead(d.Handle, reply, 1);
  d.ReplyTime = morvelan::TimeSec();
  driver_wait(d, d.ReadWaitMs);
  return ok;
}

bool InstrumentQuery(InstrumentAccess& d, const std::string& command, std::string& reply) {
  return InstrumentSend(d, command) && InstrumentRead(d, reply);
}

bool InstrumentConnect(InstrumentAccess& d, std::vector<std::string>& replyBox) {
  if (d.Handle < 1) {
    IeeeOpen(d.Address, d.Handle);
    int32_t ms = d.TimeoutMs;
    IeeeSetTimeout(d.Handle, ms);
  }
  std::string reply;
  if (InstrumentQuery(d, "*IDN?", reply)) {
    replyBox.push_back(reply);
    replyBox.push_back(morvelan::FormatText("7%2.2d: %d", d.Address, d.Handle));
    return true;
  }
  IeeeClose(d.Handle);
  replyBox.push_back(morvelan::FormatText("7%2.2d: %d Not Connected", d.Address, d.Handle));
  return false;
}

void InstrumentErrorQueue(InstrumentAccess& d) {
  for (int k = 1; k <= 9; ++k) {
    std::string reply;
    if (!InstrumentQuery(d, "SYST:ERR?", reply)) {
      morvelan::AddMessage(d.ReadErrorText);
      return;
    }
    if (reply.find("No error") != std::string::npos) return;
    morvelan::AddMessage(d.ErrorPrefix + reply);
  }
  morvelan::AddMessage("Errors more than 9");
}

size_t AddReplyLines(std::vector<std::string>& replyBox, const std::string& reply) {
  // The reply box is a memo: a reply with line breaks takes several lines.
  size_t taken = 0;
  for (size_t from = 0;;) {
    size_t end = reply.find_first_of("\r\n", from);
    replyBox.push_back(reply.substr(from, end == std::string::npos ? std::string::npos : end - from));
    ++taken;
    if (end == std::string::npos) break;
    if (reply[end] == '\r' && end + 1 < reply.size() && reply[end + 1] == '\n') ++end;
    from = end + 1;
  }
  return taken;
}

void RunManualCommands(InstrumentAccess& d, std::vector<std::string>& commandBox, size_t caretLine,
                       std::vector<std::string>& replyBox, const std::function<void(bool)>& EnableButtons) {
  if (EnableButtons) EnableButtons(false);
  replyBox.clear();
  for (size_t k = caretLine; k < commandBox.size(); ++k) {
    const std::string line = commandBox[k];
    if (line.find('#') != std::string::npos) break;
    if (line.empty()) continue;
    commandBox[k] = morvelan::FormatText("=> %s <=", line);
    InstrumentSend(d, line);
    if (line.find('?') != std::string::npos) {
      std::string reply;
      const double start = morvelan::TimeSec();
      InstrumentRead(d, reply);
      const double seconds = morvelan::TimeSec() - start;
      const size_t taken = AddReplyLines(replyBox, reply);
      replyBox.push_back(morvelan::FormatText("= (%d) %ss =====", static_cast<int>(taken),
                                              morvelan::FormatText("%4.3f", seconds)));
    }
    commandBox[k] = line;
    morvelan::ProcessMessages();
  }
  if (EnableButtons) EnableButtons(true);
}

void RunCommandList(std::vector<std::string>& commandBox, size_t caretLine, bool rowOnly, int64_t pauseMs,
                    std::vector<std::string>& replyBox, const std::function<bool(const std::string&)>& send,
                    const std::function<bool(std::string&)>& read) {
  replyBox.clear();
  const size_t last = rowOnly ? std::min(caretLine + 1, commandBox.size()) : commandBox.size();
  for (size_t k = caretLine; k < last; ++k) {
    const std::string original = commandBox[k];
    if (!original.empty() && original[0] == '#') break;
    const std::string command = morvelan::CompactSpaces(original.substr(0, original.find('#')));
    if (command.empty()) continue;
    commandBox[k] = morvelan::FormatText("=> %s", command);
    send(command);
    morvelan::WaitMsProcess(pauseMs);
    if (command.find('?') != std::string::npos) {
      std::string reply;
      const double start = morvelan::TimeSec();
      read(reply);
      const double seconds = morvelan::TimeSec() - start;
      const int taken = static_cast<int>(AddReplyLines(replyBox, reply));
      replyBox.push_back(morvelan::FormatText("= (%d) %ss =====", taken, morvelan::FormatText("%4.3f", seconds)));
      morvelan::WaitMsProcess(pauseMs);
    }
    commandBox[k] = original;
  }
}

std::vector<std::string> DeviceCommandNotes(const std::string& deviceIniPath, std::string_view deviceName) {
  std::vector<std::string> notes;
  std::ifstream in(deviceIniPath);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!inside) {
      inside = line.find(deviceName) != std::string::npos;
      continue;
    }
    if (line.find('[') != std::string::npos) break;
    notes.push_back(line);
  }
  return notes;
}

}  // namespace crandel
