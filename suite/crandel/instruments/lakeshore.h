// The Lake Shore 336 (GPIB 13, loop 1) and 331 (GPIB 12, loop 2) temperature
// controllers: one driver over the bus layer for both, the 331 differing
// where its own values say (ramps above 10 K/min dropped, the sensor units
// always asked, no ramp status, its waits), and a simulator of each that
// drives the cell model's set point and ramp and reads its temperatures.
#pragma once

#include <deque>
#include <utility>
#include <string>
#include <vector>

#include "suite/crandel/bus/simulator_bus.h"

namespace crandel {

struct LakeShore_Type {
  bool Is331 = false;
  int32_t Address = 13;
  int32_t Handle = -1;
  int AvgCount = 5;
  int Loop = 1;
  char Input = 'A';
  int DisplayInput = 2;   // 336 only
  bool AutoTuneAllowed = true;
  int64_t SendWait = 20, ReadWait = 0;
  double ReplyTime = 0;
  double LastRange = 0;
};
inline LakeShore_Type Lake336{false, 13, -1, 5, 1, 'A', 2, true, 20, 0, 0, 0};
inline LakeShore_Type Lake331{true, 12, -1, 5, 2, 'A', 2, false, 100, 100, 0, 0};
void ResetLakeShores();

constexpr double Lake_Range_Factor[4] = {0.0, 0.01, 0.1, 1.0};

bool LakeSend(LakeShore_Type& c, const std::string& command);
bool LakeRead(LakeShore_Type& c, std::string& reply);
void LakeSetSetpoint(LakeShore_Type& c, int loop, double kelvin);
void LakeSetRamp(LakeShore_Type& c, int loop, double rate);
void LakeSetRampSetpoint(LakeShore_Type& c, int loop, double rate, double kelvin);
int LakeReadSensor(LakeShore_Type& c, char input, double& sensor, double& time);
int LakeReadTemperatureAvg(LakeShore_Type& c, char input, double& mean, double& deviation, double& time, double& sensor);
void LakeReadKelvin(LakeShore_Type& c, char input, double& kelvin, double& time);
void LakeReadSetpointRamp(LakeShore_Type& c, int loop, double& setpoint, double& rate, double& time);
void LakeReadHeater(LakeShore_Type& c, int loop, double& heater, int& range);
void LakeSetPid(LakeShore_Type& c, int loop, double& p, double& i, double& d);
void LakeReadPid(LakeShore_Type& c, int loop, double& p, double& i, double& d);

// The 336's own operations.
inline bool Lake336Send(const std::string& command) { return LakeSend(Lake336, command); }
inline bool Lake336Read(std::string& reply) { return LakeRead(Lake336, reply); }
void Lake336SetDisplay(bool tabs, bool sensor);
void Lake336SetHeaterRange(int loop, int range);
// "DT-670 [02]" (0) or "Cernox [21]".. "Cernox [25]" (1..5) on an input.
void Lake336SetSensorType(char input, int position);
inline void Lake336SetRampSetpoint(int loop, double rate, double kelvin) { LakeSetRampSetpoint(Lake336, loop, rate, kelvin); }
inline int Lake336ReadTemperatureAvg(char input, double& mean, double& dev, double& time, double& sensor) {
  return LakeReadTemperatureAvg(Lake336, input, mean, dev, time, sensor);
}
// The 331's own operations.
inline bool Lake331Send(const std::string& command) { return LakeSend(Lake331, command); }
inline bool Lake331Read(std::string& reply) { return LakeRead(Lake331, reply); }
inline void Lake331SetRampSetpoint(int loop, double rate, double kelvin) { LakeSetRampSetpoint(Lake331, loop, rate, kelvin); }
inline int Lake331ReadTemperatureAvg(char input, double& mean, double& dev, double& time, double& sensor) {
  return LakeReadTemperatureAvg(Lake331, input, mean, dev, time, sensor);
}
void Lake331ReadAnalogOutput(double& percent);

// The 336's autotune (mode 2 PID, 1 PI, 0 P): refused while a reading runs,
// and sent only after the user answers Yes to "AUTOTUNE?". The "TUNEST?"
// reply goes to `tuneState`; false when nothing was sent.
bool Lake336AutoTune(int mode, std::string& tuneState);
// The read-temperature texts of the 336 dialog: "T%s=%3.2f" and
// "S%s=%6.5f  [%d%s]" with the under- and over-range remarks.
void Lake336ReadTemperatureTexts(char input, std::string& labelT, std::string& labelS);
// The command list of both dialogs: from the caret's line to the end (or the
// caret's line alone). Nothing while a measurement runs; otherwise the
// instruments are marked for initialisation again. A line starting with "#"
// ends the run, elsewhere "#" starts a comment; each command shows as
// "=> %s" in its place while it is handled; `pause` (ms, window messages
// flowing) follows each send and each reply. False when it did not run.
bool LakeRunCommands(LakeShore_Type& c, std::vector<std::string>& commandBox, size_t caretLine, bool rowOnly,
                     int64_t pauseMs, std::vector<std::string>& replyBox);
void Lake331SetHeaterRange(int range);

// The simulated controller: set points, ramps and ramp status, heater range
// and output, PID per loop; inputs read the cell (input A the block, the
// others the block too); the control loop drives the cell's set point.
class SimulatedLakeShore : public SimulatedInstrument {
 public:
  SimulatedLakeShore(std::string identity, int controlLoop) : SimulatedInstrument(std::move(identity)), ControlLoop(controlLoop) {}
  std::optional<std::string> Respond(const std::string& command) override;
  int ControlLoop;
  double Setpoint[3] = {0, 300, 300};
  bool RampOn[3] = {false, false, false};
  double Rate[3] = {0, 0, 0};
  int Range[3] = {0, 0, 0};
  double HeaterPercent = 0;
  double Pid[3][3] = {{0, 0, 0}, {50, 20, 0}, {50, 20, 0}};
  int Status[4] = {0, 0, 0, 0};             // RDGST? of inputs A..D
  std::string OutMode[3] = {"1,1,0", "1,1,0", "1,1,0"};  // OUTMODE after the loop
  int TuneLoop = 0, TuneMode = -1;          // the last ATUNE; "TUNEST?" reports it
  // Zones of loops 1..2 (the fields after loop and zone, as sent), the user
  // curves 1..59 with their headers and 200 points, and each input's curve
  // and type.
  std::string Zone[3][11];
  std::string CurveHeader[60];
  std::pair<double, double> Curve[60][201] = {};
  int InputCurve[4] = {2, 2, 2, 2};
  std::string InputType[4] = {"1,0,0,0,1", "1,0,0,0,1", "1,0,0,0,1", "1,0,0,0,1"};
  std::deque<std::string> KelvinReplies;    // canned "KRDG?" replies, used first
};

}  // namespace crandel
