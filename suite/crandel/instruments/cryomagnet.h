// The CS-4 magnet supply (GPIB 4) and the TM-600 magnet temperature monitor
// (GPIB 1): their sends and reads, the monitor's temperatures, the field
// routine that refuses to ramp a warm magnet, the actions of their dialogs,
// and their simulators (a supply that sweeps its output at its fast rate
// towards the limit in the sweep direction; a monitor of the cell's magnet).
#pragma once

#include <string>

#include "suite/crandel/bus/instrument_access.h"
#include "suite/crandel/bus/simulator_bus.h"

namespace crandel {

constexpr double CS4_Field_Limit = 4.6;        // T, either direction
constexpr double CS4_Tesla_Per_Ampere = 0.0612;
constexpr double CS4_Rate_Fast_Min = 6.12e-06, CS4_Rate_Fast_Max = 0.01224;  // T/s

struct CryoMagnet_Type {
  InstrumentAccess TM600 = make(1, 20, 20);
  InstrumentAccess CS4 = make(4, 20, 0);
  double TM600Temperatures[3] = {0, 0, 0};  // channels 1 and 2, K
  // Dialog labels.
  std::string lbULIM, lbLLIM, lbSweep, lbRates1, lbRates2, lbRateA, FieldLabel, TempLabel1, TempLabel2;
  void reset() { *this = CryoMagnet_Type{}; }

 private:
  static InstrumentAccess make(int32_t address, int64_t sendWait, int64_t readWait) {
    InstrumentAccess d;
    d.Address = address;
    d.Threshold = 0;  // they refuse to talk only below 0
    d.TimeoutMs = 2000;
    d.SendWaitMs = sendWait;
    d.ReadWaitMs = readWait;
    return d;
  }
};
inline CryoMagnet_Type CryoMagnet;

bool TM600Send(const std::string& command);
bool TM600Read(std::string& reply);
bool CS4Send(const std::string& command);
bool CS4Read(std::string& reply);
// "MEAS? 1" / "MEAS? 2": the first number of the reply in K, -1 on failure.
double TM600ReadChannel1();
double TM600ReadChannel2();
double TM600ReadBoth(double& channel1);
bool CS4SweepZeroFast();
bool CS4SweepZeroPause();
// Sweeps the supply to B (limited to 4.6 T) unless the magnet is above the
// critical temperature. A monitor that is open but gives no reading counts
// as too warm (the sweep pauses and a warning is queued): a failed reading
// must not let a possibly warm magnet ramp.
void CS4SetField(double tesla);

// Dialog actions of TMagnetDlg.
// " Rates ": "RATE? %d" for ranges 0..3 into lbRates1 (0, 1) and lbRates2 (2, 3) in T/s.
void CS4ReadRates();
// " Rate Fast (T/s) ": the typed rate as taken (|value| within the limits;
// the edit shows it), "RATE 3 %6.4f" in A/s, then "RATE? 3" and the rates.
std::string CS4SendRateFast(const std::string& typed);
// " Field Limits ": both limits sent when they parse, lie within 4.6 T and LLIM <= ULIM.
void CS4SendLimits(const std::string& ulim, const std::string& llim);
// " SWEEP ": "UP", "DOWN", "ZERO" or "Pause", then "SWEEP?" into lbSweep.
void CS4Sweep(const std::string& button);
// " Meas ": refused while reading; otherwise the instruments need initialising again.
bool CS4CommandMemoAllowed();

// The simulated supply (in tesla, as after "UNITS T").
class SimulatedCS4 : public SimulatedInstrument {
 public:
  SimulatedCS4() : SimulatedInstrument("CRYOMAGNET CS-4,SIM0001,SIMULATOR") {}
  std::optional<std::string> Respond(const std::string& command) override;
  double Output();  // T, advanced to the clock's time
  void SetOutput(double tesla) { output_ = tesla; }
  double UpperLimit = 0, LowerLimit = 0;
  double Rates[4] = {0.05, 0.1, 0.15, 0.2};  // A/s of ranges 0..3 (3 the fast one)
  std::string SweepMode = "PAUSE";           // "UP FAST", "DOWN FAST", "ZERO FAST", "PAUSE"

 private:
  void advance();
  double output_ = 0;
  int64_t last_ms_ = -1;
};

// The simulated monitor: channel 1 the magnet's temperature, channel 2 the
// same plus ChannelOffset; WarmUp raises both.
class SimulatedTM600 : public SimulatedInstrument {
 public:
  SimulatedTM600() : SimulatedInstrument("TM-600 TEMPERATURE MONITOR,SIM0001,SIMULATOR") {}
  std::optional<std::string> Respond(const std::string& command) override;
  void WarmUp(double kelvin) { warming_ = kelvin; }
  double ChannelOffset = 0.05;

 private:
  double warming_ = 0;
};

}  // namespace crandel
