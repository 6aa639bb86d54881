// The simulator bus (simulator_bus.h).
#include "suite/crandel/bus/simulator_bus.h"

#include <algorithm>
#include <cstring>

#include "suite/common/suite_clock.h"

namespace crandel {

namespace {
constexpr int32_t Ibsta_Timeout = 0x4000, Ibsta_Complete = 0x0100;
constexpr int32_t Iberr_Aborted = 6, Iberr_No_Listener = 2;
constexpr int32_t Sicl_Timeout = 15, Sicl_No_Device = 4;
}  // namespace

std::optional<std::string> SimulatedInstrument::Respond(const std::string& command) {
  if (command == "*IDN?") return Identity;
  if (command == "SYST:ERR?" || command == ":SYST:ERR?") {  // the root colon is optional
    if (ErrorQueue.empty()) return std::string("+0,\"No error\"");
    std::string e = ErrorQueue.front();
    ErrorQueue.pop_front();
    return e;
  }
  return std::nullopt;
}

SimulatedInstrument* SimulatorBus::at(int32_t address) const {
  const auto it = instruments_.find(address);
  return it == instruments_.end() ? nullptr : it->second;
}

bool SimulatorBus::deliver(int32_t address, const std::string& command) {
  SimulatedInstrument* s = at(address);
  if (!s) return false;
  s->Transcript.push_back(command);
  if (std::optional<std::string> reply = s->Respond(command)) pending_[address] = *reply + "\n";
  else pending_.erase(address);
  return true;
}

bool SimulatorBus::collect(int32_t address, std::string& reply) {
  SimulatedInstrument* s = at(address);
  const auto it = pending_.find(address);
  if (!s || it == pending_.end()) return false;
  reply = it->second;
  pending_.erase(it);
  if (s->Silent) return false;
  const SimulatedInstrument::Failure f = s->FailNextRead;
  s->FailNextRead = SimulatedInstrument::Failure::None;
  if (f == SimulatedInstrument::Failure::NoAnswer) return false;
  if (f == SimulatedInstrument::Failure::LateAnswer) morvelan::GetClock().SleepMs(s->LateAnswerMs);
  if (f == SimulatedInstrument::Failure::Garbled)
    for (char& c : reply)
      if (c != '\n') c = static_cast<char>(c ^ 0x5A);
  return true;
}

int32_t SimulatorBus::set_status(bool ok, int32_t error, int32_t extra) {
  ibsta_ = ok ? Ibsta_Complete : (0x8000 | extra);
  iberr_ = ok ? 0 : error;
  return ibsta_;
}

int32_t SimulatorBus::iopen(const std::string& address) {
  const size_t comma = address.find(',');
  if (address.rfind("gpib0,", 0) != 0 || comma == std::string::npos) return 0;
  const int32_t a = std::atoi(address.c_str() + comma + 1);
  return at(a) ? Sicl_Id_Base + a : 0;
}

int32_t SimulatorBus::iwrite(int32_t id, const char* text, int32_t length, int32_t, int32_t& actual) {
  actual = 0;
  if (!deliver(id - Sicl_Id_Base, std::string(text, static_cast<size_t>(std::max(length, 0))))) return Sicl_No_Device;
  actual = length;
  return 0;
}

int32_t SimulatorBus::iread(int32_t id, char* buffer, int32_t size, int32_t& reason, int32_t& actual) {
  reason = 0;
  actual = 0;
  std::string reply;
  if (!collect(id - Sicl_Id_Base, reply)) return Sicl_Timeout;
  actual = static_cast<int32_t>(std::min<size_t>(reply.size(), static_cast<size_t>(std::max(size, 0))));
  std::memcpy(buffer, reply.data(), static_cast<size_t>(actual));
  reason = 4;  // END seen
  return 0;
}

int32_t SimulatorBus::ibdev(int32_t, int32_t pad, int32_t, int32_t, int32_t, int32_t) {
  if (!at(pad)) {
    set_status(false, Iberr_No_Listener);
    return -1;
  }
  const int32_t ud = static_cast<int32_t>(descriptors_.size()) + 1;
  descriptors_[ud] = pad;
  set_status(true);
  return ud;
}

int32_t SimulatorBus::ibclr(int32_t ud) { return set_status(descriptors_.count(ud) != 0, Iberr_No_Listener); }

int32_t SimulatorBus::ibwrt(int32_t ud, const char* buffer, int32_t count) {
  const auto it = descriptors_.find(ud);
  ibcnt_ = 0;
  if (it == descriptors_.end() || !deliver(it->second, std::string(buffer, static_cast<size_t>(std::max(count, 0)))))
    return set_status(false, Iberr_No_Listener);
  ibcnt_ = count;
  return set_status(true);
}

int32_t SimulatorBus::ibrd(int32_t ud, char* buffer, int32_t count) {
  const auto it = descriptors_.find(ud);
  std::string reply;
  ibcnt_ = 0;
  if (it == descriptors_.end() || !collect(it->second, reply)) return set_status(false, Iberr_Aborted, Ibsta_Timeout);
  ibcnt_ = static_cast<int32_t>(std::min<size_t>(reply.size(), static_cast<size_t>(std::max(count, 0))));
  std::memcpy(buffer, reply.data(), static_cast<size_t>(ibcnt_));
  return set_status(true);
}

}  // namespace crandel
