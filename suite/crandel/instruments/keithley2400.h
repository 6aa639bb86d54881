// The Keithley 2400 source meter (GPIB 24) as a current source with voltage
// read-back, and the gradient heater it feeds through its rear terminals.
// The driver remembers which terminals it last selected and whether it
// switched the output on, so that the heater limit and the dialog's manual
// current follow the instrument's real state rather than a caption.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "suite/crandel/bus/instrument_access.h"
#include "suite/crandel/bus/simulator_bus.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/crandel_view.h"

namespace crandel {

enum class SourKeitTerminals { Unknown, Front, Rear };

// A label of one of the two dialogs: text and colour (Colour_Keep: unchanged).
struct DialogLabel {
  std::string Text;
  Colour Background = Colour_Keep;
};

struct SourKeit_Type {
  InstrumentAccess Access = make();
  SourKeitTerminals Terminals = SourKeitTerminals::Unknown;  // set by every ":ROUT:TERM" sent
  bool OutputOn = false;                                     // set by every ":OUTP ON/OFF" sent
  std::map<std::string, DialogLabel> Labels;                 // TSourKeitDlg's labels and group captions
  void reset() { *this = SourKeit_Type{}; }

 private:
  static InstrumentAccess make() {
    InstrumentAccess d;
    d.Address = 24;
    d.Threshold = 0;
    d.TimeoutMs = 2000;
    d.ErrorPrefix = "SourKeit2400: ";
    d.ReadErrorText = "SourKeit2400: GPIB Read Error";
    return d;
  }
};
inline SourKeit_Type SourKeit;

struct Heater_Type {
  bool OutputOn = false;        // switched on by this unit
  int MaxCurrent = 4;           // mA, magnitude limit
  int Compliance = 20;          // V, sent when the heater is switched on
  double Correction = 100;      // Ohm of the leads
  double RawResistance = 8170;  // Ohm, |V/I|
  double CorrResistance = 8170;
  double SetCurrent = 0, Current = 0;  // mA
  double Voltage = 0;                  // V
  double Power = 0, PowerVI = 0;       // mW
  std::map<std::string, DialogLabel> Labels;  // THeaterDlg's labels
  void reset() { *this = Heater_Type{}; }
};
inline Heater_Type Heater;

bool SourKeitSend(const std::string& command);
bool SourKeitRead(std::string& reply);
// True when anything was added to the pending warnings.
bool SourKeitReadErrors();
bool SourKeitShowOutput();
bool SourKeitSetOutput(bool on);
void SourKeitSetCurrent(double milliamps);
bool SourKeitReadCurrent(double& milliamps);
bool SourKeitReadVoltCurrent(double& amps, double& volts);
// The number written into a command ("%2.5g", always with a point).
std::string SourKeitNumber(double value);

void HeaterOn();
void HeaterOff();
double HeaterSetCurrent(bool fast, double milliamps);
void HeaterReadPower();
// The cell type's heater values (maximum, compliance, correction, resistances).
void HeaterApplyCellDefaults(const CellDefaults& defaults);

// TSourKeitDlg's actions without the form (the form calls these).
// " READ? " Send: the five fields, R and W.
void SourKeitDlgRead();
// " Source Current " Send: with the rear (heater) terminals selected the
// value is held within the heater maximum; false while a measurement runs.
bool SourKeitDlgSourceCurrent(double milliamps);
// "Compliance": 0..21 V only.
bool SourKeitDlgCompliance(double volts);
// "FRONT(Res)" / "REAR(Heat)".
void SourKeitSelectTerminals(bool rear);
// "Errors": up to 10 ":SYST:ERR?" rounds into the reply box.
void SourKeitDlgErrors(std::vector<std::string>& replyBox);
// "MV" / "MA": the measured function, volts or amperes.
void SourKeitSenseFunction(bool volts);
// The command terminal: "Send" (all = true, the caret row to the end) or
// "Curr Row" (the caret row only). A row starting with "#" ends the pass, text
// behind "#" is ignored; each command is followed by a pause of pauseMs
// (0..2000) with window messages, a query by its reply, "= (%d) %ss ====="
// and the pause again. False (nothing sent) while a measurement runs.
bool SourKeitTerminal(std::vector<std::string>& commandBox, size_t caretRow, bool all, int pauseMs,
                      std::vector<std::string>& replyBox);

// The simulated source meter: terminals, output, level and compliance as
// sent; "READ?" gives voltage, current, resistance, time and status from
// the cell's heater (rear) or sample (front) resistance, and drives the
// cell's heater while the rear output is on.
class SimulatedKeithley2400 : public SimulatedInstrument {
 public:
  SimulatedKeithley2400() : SimulatedInstrument("KEITHLEY INSTRUMENTS INC.,MODEL 2400,SIM0001,SIMULATOR") {}
  std::optional<std::string> Respond(const std::string& command) override;
  bool Rear = false, Output = false;
  double LevelAmps = 0, Protection = 21;
  std::deque<std::string> Replies;  // canned "READ?" replies, used first
};

}  // namespace crandel
