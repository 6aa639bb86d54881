// The simulator bus: a backend of the bus layer whose GPIB addresses lead to
// simulated instruments. A simulated instrument answers text commands, keeps
// a transcript of what it was sent, and fails on request (no answer, garbled
// bytes, a late answer, entries in its error queue). SICL ids are 31255 + address, NI
// descriptors count from 1 in the order of opening.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "suite/crandel/bus/ieee_bus.h"

namespace crandel {

class CellModel;

class SimulatedInstrument {
 public:
  enum class Failure { None, NoAnswer, LateAnswer, Garbled };
  explicit SimulatedInstrument(std::string identity) : Identity(std::move(identity)) {}
  virtual ~SimulatedInstrument() = default;
  // The reply to a command, or nothing for a command without one. Handles
  // "*IDN?" and "SYST:ERR?" (the error queue, then "+0,\"No error\"").
  virtual std::optional<std::string> Respond(const std::string& command);

  std::string Identity;
  int32_t Address = 0;  // its GPIB address on the simulator bus
  std::vector<std::string> Transcript;  // the commands received, in order
  std::deque<std::string> ErrorQueue;
  Failure FailNextRead = Failure::None;  // applies to the next read only
  bool Silent = false;                   // no read is answered until cleared
  int64_t LateAnswerMs = 2500;  // clock time a late answer takes
  CellModel* Cell = nullptr;  // the simulated cell it measures or drives (not owned)
};

class SimulatorBus : public GpibBackend {
 public:
  void Attach(int32_t address, SimulatedInstrument* instrument) { instruments_[address] = instrument; }

  int32_t iopen(const std::string& address) override;
  int32_t itimeout(int32_t, int32_t) override { return 0; }
  int32_t iwrite(int32_t id, const char* text, int32_t length, int32_t end, int32_t& actual) override;
  int32_t iread(int32_t id, char* buffer, int32_t size, int32_t& reason, int32_t& actual) override;
  int32_t iclose(int32_t) override { return 0; }
  void siclcleanup() override {}
  int32_t ibdev(int32_t board, int32_t pad, int32_t sad, int32_t tmo, int32_t eot, int32_t eos) override;
  int32_t ibclr(int32_t ud) override;
  int32_t ibwrt(int32_t ud, const char* buffer, int32_t count) override;
  int32_t ibrd(int32_t ud, char* buffer, int32_t count) override;
  int32_t ibonl(int32_t, int32_t) override { return set_status(true); }
  int32_t user_ibsta() override { return ibsta_; }
  int32_t user_iberr() override { return iberr_; }
  int32_t user_ibcnt() override { return ibcnt_; }
  void nifree() override {}

 private:
  SimulatedInstrument* at(int32_t address) const;
  // Sends a command; false when nobody listens.
  bool deliver(int32_t address, const std::string& command);
  // The pending reply of an address; false when there is none (a time-out).
  bool collect(int32_t address, std::string& reply);
  int32_t set_status(bool ok, int32_t error = 0, int32_t extra = 0);

  std::map<int32_t, SimulatedInstrument*> instruments_;
  std::map<int32_t, std::string> pending_;       // reply waiting per address
  std::map<int32_t, int32_t> descriptors_;        // NI descriptor -> address
  int32_t ibsta_ = 0, iberr_ = 0, ibcnt_ = 0;
};

}  // namespace crandel
