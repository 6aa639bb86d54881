// The Lake Shore controllers (lakeshore.h).
#include "suite/crandel/instruments/lakeshore.h"

#include <algorithm>
#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/bus/cell_model.h"
#include "suite/crandel/bus/ieee_bus.h"
#include "suite/crandel/bus/instrument_access.h"
#include "suite/crandel/control/crandel_state.h"

namespace crandel {

void ResetLakeShores() {
  Lake336 = LakeShore_Type{false, 13, -1, 5, 1, 'A', 2, true, 20, 0, 0, 0};
  Lake331 = LakeShore_Type{true, 12, -1, 5, 2, 'A', 2, false, 100, 100, 0, 0};
}

namespace {

bool loop_ok(int loop) { return loop == 1 || loop == 2; }

double real_of(const std::string& s) {
  double v = 0;
  return morvelan::StrToRealOk(s, v) ? v : 0;
}

int int_of(const std::string& s) {
  int v = 0;
  return morvelan::StrToIntOk(s, v) ? v : 0;
}

std::string query(LakeShore_Type& c, const std::string& command) {
  std::string reply;
  LakeSend(c, command);
  LakeRead(c, reply);
  return reply;
}

}  // namespace

bool LakeSend(LakeShore_Type& c, const std::string& command) {
  if (c.Handle < 0) return false;
  const bool ok = IeeeSend(c.Handle, command);
  morvelan::WaitMs(c.SendWait);
  return ok;
}

bool LakeRead(LakeShore_Type& c, std::string& reply) {
  if (c.Handle < 0) {
    reply.clear();
    return false;
  }
  const bool ok = IeeeRead(c.Handle, reply, 1);
  c.ReplyTime = morvelan::TimeSec();
  morvelan::WaitMs(c.ReadWait);
  return ok;
}

void LakeSetSetpoint(LakeShore_Type& c, int loop, double kelvin) {
  if (loop_ok(loop)) LakeSend(c, morvelan::FormatText("SETP %d,%3.2f", loop, kelvin));
}

void LakeSetRamp(LakeShore_Type& c, int loop, double rate) {
  if (!loop_ok(loop)) return;
  double r = std::fabs(rate);
  if (r > 10) {
    if (c.Is331) return;  // the 331 keeps its previous ramp
    r = 10;
  }
  std::string flag = "1";
  if (r < 0.1) {
    flag = "0";
    r = 0;
  }
  LakeSend(c, morvelan::FormatText("RAMP %d,%s,%2.1f", loop, flag, r));
}

void LakeSetRampSetpoint(LakeShore_Type& c, int loop, double rate, double kelvin) {
  LakeSetRamp(c, loop, rate);
  morvelan::WaitMs(c.SendWait);
  LakeSetSetpoint(c, loop, kelvin);
  morvelan::WaitMs(1000);
  morvelan::ProcessMessages();
}

int LakeReadSensor(LakeShore_Type& c, char input, double& sensor, double& time) {
  const std::string letter(1, input);
  const int status = int_of(query(c, morvelan::FormatText("RDGST? %s", letter)));
  sensor = 0;
  if (status != 1 || c.Is331) sensor = real_of(query(c, morvelan::FormatText("SRDG? %s", letter)));
  time = c.ReplyTime;
  return status;
}

int LakeReadTemperatureAvg(LakeShore_Type& c, char input, double& mean, double& deviation, double& time, double& sensor) {
  mean = deviation = time = sensor = 0;
  double discarded = 0;
  const int status = LakeReadSensor(c, input, sensor, discarded);
  if (status != 0) return status;
  double sum = 0, squares = 0, times = 0;
  int count = 0;
  for (int k = 0; k < c.AvgCount; ++k) {
    const std::string reply = query(c, morvelan::FormatText("KRDG? %s", std::string(1, input)));
    time = c.ReplyTime;
    double v = 0;
    if (!morvelan::StrToRealOk(reply, v)) continue;
    sum += v;
    squares += v * v;
    times += c.ReplyTime;
    ++count;
  }
  if (count == 0) return 0;
  mean = sum / count;
  time = times / count;
  if (count >= 2) deviation = std::sqrt(std::fabs(squares / count - mean * mean));
  return 0;
}

void LakeReadKelvin(LakeShore_Type& c, char input, double& kelvin, double& time) {
  kelvin = real_of(query(c, morvelan::FormatText("KRDG? %s", std::string(1, input))));
  time = c.ReplyTime;
}

void LakeReadSetpointRamp(LakeShore_Type& c, int loop, double& setpoint, double& rate, double& time) {
  setpoint = -1;
  rate = -1;
  time = 0;
  if (!loop_ok(loop)) return;
  setpoint = real_of(query(c, morvelan::FormatText("SETP? %d", loop)));
  std::string ramp = query(c, morvelan::FormatText("RAMP? %d", loop)), on;
  morvelan::CutHead(ramp, on, ',');
  rate = real_of(ramp) * int_of(on);
  if (!c.Is331) rate *= int_of(query(c, morvelan::FormatText("RAMPST? %d", loop)));
  time = c.ReplyTime;
}

void LakeReadHeater(LakeShore_Type& c, int loop, double& heater, int& range) {
  heater = 0;
  range = 0;
  if (!c.Is331 && !loop_ok(loop)) return;
  range = int_of(query(c, c.Is331 ? std::string("RANGE?") : morvelan::FormatText("RANGE? %d", loop)));
  const double percent = real_of(query(c, c.Is331 ? std::string("HTR?") : morvelan::FormatText("HTR? %d", loop)));
  c.LastRange = range;
  heater = range >= 0 && range <= 3 ? percent * Lake_Range_Factor[range] : 0;
}

void LakeSetPid(LakeShore_Type& c, int loop, double& p, double& i, double& d) {
  if (!loop_ok(loop)) return;
  p = morvelan::ClampBetween(0.1, 1000, p);
  i = morvelan::ClampBetween(0, 1000, i);
  d = morvelan::ClampBetween(0, 200, d);
  LakeSend(c, morvelan::FormatText("PID %d,%3.1f,%3.1f,%3.1f", loop, p, i, d));
}

void LakeReadPid(LakeShore_Type& c, int loop, double& p, double& i, double& d) {
  p = i = d = 0;
  if (!loop_ok(loop)) return;
  std::string reply = morvelan::DelBlanks(query(c, morvelan::FormatText("PID? %d", loop))), item;
  for (double* v : {&p, &i, &d}) {
    morvelan::CutHead(reply, item, ',');
    *v = real_of(item);
  }
}

void Lake336SetDisplay(bool tabs, bool sensor) {
  const int in = Lake336.DisplayInput;
  Lake336Send(morvelan::FormatText("DISPFLD 2,%d,1", tabs ? in : 0));
  Lake336Send(morvelan::FormatText("DISPFLD 3,%d,3", sensor ? 1 : 0));
  Lake336Send(morvelan::FormatText("DISPFLD 4,%d,3", tabs && sensor ? in : 0));
  Lake336Send(morvelan::FormatText("DISPLAY 4,%d,%d", sensor ? 2 : 1, Lake336.Loop));
  if (sensor) {
    Lake336Send(morvelan::FormatText("DISPFLD 5,%d,2", 1));
    Lake336Send(morvelan::FormatText("DISPFLD 6,%d,2", tabs ? in : 0));
  }
}

void Lake336SetHeaterRange(int loop, int range) { Lake336Send(morvelan::FormatText("RANGE %d,%d", loop, range)); }

void Lake336SetSensorType(char input, int position) {
  const std::string letter(1, input);
  Lake336.SendWait = 100;
  if (position == 0) {
    Lake336Send(morvelan::FormatText("INTYPE %s,1,0,0,0,1", letter));
    Lake336Send(morvelan::FormatText("INCRV %s,2", letter));
  } else if (position >= 1 && position <= 5) {
    // "Cernox [25]" sends curve 25 like the other Cernox entries.
    Lake336Send(morvelan::FormatText("INTYPE %s,3,1,0,0,1", letter));
    Lake336Send(morvelan::FormatText("INCRV %s,%d", letter, 20 + position));
  }
  Lake336.SendWait = 20;
}

void Lake331ReadAnalogOutput(double& percent) { percent = real_of(query(Lake331, "AOUT?")); }

void Lake331SetHeaterRange(int range) { Lake331Send(morvelan::FormatText("RANGE %d", range)); }

// ---------------------------------------------------------------- simulator

namespace {

// The controller's signed replies ("+300.000").
std::string signed_text(const char* format, double v) { return (v >= 0 ? "+" : "") + morvelan::FormatText(format, v); }

}  // namespace

std::optional<std::string> SimulatedLakeShore::Respond(const std::string& command) {
  std::string c = morvelan::CompactSpaces(command), head, rest = c;
  morvelan::CutHead(rest, head, ' ');
  auto number = [](std::string& list) {
    std::string item;
    morvelan::CutHead(list, item, ',');
    double v = 0;
    morvelan::StrToRealOk(item, v);
    return v;
  };
  std::string args = rest;
  const int first = static_cast<int>(number(args));
  const int l = first == 1 || first == 2 ? first : ControlLoop;
  const int input = rest.empty() ? 0 : std::clamp(rest[0] - 'A', 0, 3);
  const double block = Cell ? Cell->BlockTemperature() : 300.0;
  if (head == "KRDG?") {
    if (!KelvinReplies.empty()) {
      std::string r = KelvinReplies.front();
      KelvinReplies.pop_front();
      return r;
    }
    return signed_text("%.4f", block);
  }
  if (head == "SRDG?") return signed_text("%.5f", Cell ? Cell->DiodeVoltage(block) : 0.5);
  if (head == "RDGST?") return std::to_string(Status[input]);
  if (head == "SETP?") return signed_text("%.3f", Setpoint[l]);
  if (head == "RAMP?") return std::to_string(RampOn[l] ? 1 : 0) + "," + signed_text("%.2f", Rate[l]);
  if (head == "RAMPST?") return std::string(Cell && l == ControlLoop && Cell->Ramping() ? "1" : "0");
  if (head == "RANGE?") return std::to_string(Range[l]);
  if (head == "HTR?" || head == "AOUT?") return signed_text("%.2f", HeaterPercent);
  if (head == "PID?") return signed_text("%.1f", Pid[l][0]) + "," + signed_text("%.1f", Pid[l][1]) + "," + signed_text("%.1f", Pid[l][2]);
  if (head == "OUTMODE?") return OutMode[l];
  std::string tail = args;                           // after loop or curve: the zone or point,
  const int index = static_cast<int>(number(tail));  // then what follows it
  if (head == "ZONE?" || head == "ZONE") {
    if ((first != 1 && first != 2) || index < 1 || index > 10) return head == "ZONE?" ? std::optional<std::string>("") : std::nullopt;
    if (head == "ZONE?") return Zone[first][index];
    Zone[first][index] = tail;
    return std::nullopt;
  }
  const bool curve_ok = first >= 1 && first <= 59;
  if (head == "CRVHDR?") return curve_ok ? CurveHeader[first] : std::string();
  if (head == "CRVHDR") {
    if (curve_ok) CurveHeader[first] = rest.substr(std::min(rest.size(), rest.find(',') + 1));
    return std::nullopt;
  }
  if (head == "CRVPT?" || head == "CRVPT") {
    if (!curve_ok || index < 1 || index > 200) return head == "CRVPT?" ? std::optional<std::string>("") : std::nullopt;
    auto& point = Curve[first][index];
    if (head == "CRVPT?") return signed_text("%.5f", point.first) + "," + signed_text("%.4f", point.second);
    point.first = number(tail);
    point.second = number(tail);
    return std::nullopt;
  }
  if (head == "INCRV?") return std::to_string(InputCurve[input]);
  if (head == "INCRV") {
    std::string after = rest, letter;
    morvelan::CutHead(after, letter, ',');
    InputCurve[input] = static_cast<int>(number(after));
    return std::nullopt;
  }
  if (head == "INTYPE?") return InputType[input];
  if (head == "INTYPE") {
    InputType[input] = rest.substr(std::min(rest.size(), rest.find(',') + 1));
    return std::nullopt;
  }
  if (head == "INNAME?") return std::string("Input ") + static_cast<char>('A' + input);
  if (head == "TUNEST?") return morvelan::FormatText("%d,%d,0,0", TuneLoop > 0 ? 1 : 0, TuneLoop);
  if (head == "OUTMODE") {
    OutMode[l] = args;
  } else if (head == "ATUNE") {
    TuneLoop = l;
    TuneMode = static_cast<int>(number(args));
  } else if (head == "SETP") {
    Setpoint[l] = number(args);
    if (Cell && l == ControlLoop) Cell->SetSetpoint(Setpoint[l], RampOn[l] ? Rate[l] : 0);
  } else if (head == "RAMP") {
    RampOn[l] = number(args) != 0;
    Rate[l] = number(args);
  } else if (head == "RANGE") {
    if (args.empty()) Range[ControlLoop] = first;
    else Range[l] = static_cast<int>(number(args));
  } else if (head == "PID") {
    for (double& v : Pid[l]) v = number(args);
  } else {
    return SimulatedInstrument::Respond(command);
  }
  return std::nullopt;
}

}  // namespace crandel

namespace crandel {

bool Lake336AutoTune(int mode, std::string& tuneState) {
  if (Program_State.ReadingOn) return false;
  if (morvelan::GetPrompter().MessageDlg("AUTOTUNE?", morvelan::mtConfirmation, morvelan::mbYesNo) != morvelan::mrYes)
    return false;
  Lake336Send(morvelan::FormatText("OUTMODE %d,1,%d,1", Lake336.Loop, 1));
  Lake336Send(morvelan::FormatText("ATUNE %d,%d", Lake336.Loop, mode));
  morvelan::WaitMsProcess(1000);
  tuneState = query(Lake336, "TUNEST?");
  return true;
}

void Lake336ReadTemperatureTexts(char input, std::string& labelT, std::string& labelS) {
  const std::string letter(1, input);
  double sensor = 0, time = 0, kelvin = 0;
  const int status = LakeReadSensor(Lake336, input, sensor, time);
  if (status == 0) LakeReadKelvin(Lake336, input, kelvin, time);
  const char* remark = status == 16 ? ": Temp. underrange" : status == 32 ? ": Temp. overrange" : "";
  labelT = morvelan::FormatText("T%s=%3.2f", letter, kelvin);
  labelS = morvelan::FormatText("S%s=%6.5f  [%d%s]", letter, sensor, status, std::string(remark));
}

bool LakeRunCommands(LakeShore_Type& c, std::vector<std::string>& commandBox, size_t caretLine, bool rowOnly,
                     int64_t pauseMs, std::vector<std::string>& replyBox) {
  if (Program_State.MeasurementOn) return false;
  // Hand-sent commands may change any setting: the next reading sets them again.
  Program_State.DevicesInitialized = false;
  RunCommandList(commandBox, caretLine, rowOnly, pauseMs, replyBox,
                 [&c](const std::string& command) { return LakeSend(c, command); },
                 [&c](std::string& reply) { return LakeRead(c, reply); });
  return true;
}

}  // namespace crandel
