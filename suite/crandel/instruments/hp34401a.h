// The HP 34401A voltmeter (GPIB 14): sends and reads with their waits, the
// error queue, and the averaged reading of one "READ?" reply (fields of the
// instrument's 15-character form only); and its simulator, which reads the
// cell's sample voltage.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "suite/crandel/bus/instrument_access.h"
#include "suite/crandel/bus/simulator_bus.h"

namespace crandel {

struct HP34401A_Type {
  InstrumentAccess Access = make();
  bool DialogVisible = false;
  std::vector<std::string> ReplyBox;  // the dialog's MemoR after a reading
  void reset() { *this = HP34401A_Type{}; }

 private:
  static InstrumentAccess make() {
    InstrumentAccess d;
    d.Address = 14;
    d.Threshold = 0;
    d.TimeoutMs = 2000;
    d.SendWaitMs = 100;
    d.ReadWaitMs = 0;
    d.ErrorPrefix = "HP34401A: ";
    d.ReadErrorText = "HP34401A: GPIB Read Error";
    return d;
  }
};
inline HP34401A_Type HP34401A;

bool HP34401ASend(const std::string& command);
bool HP34401ARead(std::string& reply);
// True when anything was added to the pending warnings.
bool HP34401AReadErrors();
bool HP34401AReadVolts(double& mean, double& deviation, double& time);
// A reading in the instrument's form, "+1.23456789E-03" (15 characters).
std::string HP34401AReadingText(double volts);

class SimulatedHP34401A : public SimulatedInstrument {
 public:
  SimulatedHP34401A() : SimulatedInstrument("HEWLETT-PACKARD,34401A,SIM0001,SIMULATOR") {}
  std::optional<std::string> Respond(const std::string& command) override;
  int Readings = 3;                  // per "READ?"
  std::deque<std::string> Replies;   // canned "READ?" replies, used first
};

}  // namespace crandel
