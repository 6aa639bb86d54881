// The Eurotherm controller (eurotherm.h). Roundings are to the nearest
// integer with halves to even, as the controller's program rounds.
#include "suite/crandel/instruments/eurotherm.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/file_io.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/bus/comm_port.h"
#include "suite/crandel/bus/simulators.h"

namespace crandel {

// Reads and writes the temperature controller's registers in Modbus frames over a serial port, and
// builds the setpoint, PID, configuration and scan functions on top. A request is built by
// EuroBuildFrame, sent by EuroSend and answered through the port's receive handler, which collects
// bytes in the shared Eurotherm record until Expected of them have come; EuroRead waits for that
// and checks the reply. Expected therefore has to be set before the send. Integer registers carry
// scaled values and float registers plain ones, so the decimals and the model must be known before
// values are converted.
const std::array<EuroModel_Row, 5> EuroModels = {
    {{"Unknown", -1}, {"2216e", 8800}, {"2404", 9280}, {"3508", 58496}, {"3504", 58432}}};
const std::array<std::string, 5> EuroUnitTexts = {"C", "F", "K", "None", "?"};
// The order matches Euro_Decimal_Scale: "NNN.N" at index 1 goes with 10 and "NN.NN" at index 2
// with 100. The two tables must change together.
const std::array<std::string, 4> EuroDecimalTexts = {" NNNN", "NNN.N", "NN.NN", "?"};
const std::array<std::string, 9> EuroThermocoupleTexts = {"J", "K", "L", "R", "B", "N", "T", "S", "?"};

namespace {

constexpr double Euro_Decimal_Scale[4] = {1, 10, 100, 10};

// 2.5 gives 2 and 3.5 gives 4, as long as the thread's rounding mode is left at its default.
int round_even(double v) { return static_cast<int>(std::nearbyint(v)); }  // FE_TONEAREST: halves to even

std::unique_ptr<TCommPortDriver>& port_holder() {
  static std::unique_ptr<TCommPortDriver> port;
  return port;
}

// High byte first, as Modbus sends its words: 22727 goes out as 88, 199. The masks also let a
// negative value through as two's complement, so -5 becomes 255, 251.
void put_word(std::string& f, int v) {
  f += static_cast<char>((v >> 8) & 0xFF);
  f += static_cast<char>(v & 0xFF);
}

std::string with_crc(std::string f) {
  const uint16_t crc = ModbusCrc(f);
  // The CRC goes low byte first, the reverse of put_word(), so that function cannot be used here.
  f += static_cast<char>(crc & 0xFF);
  f += static_cast<char>(crc >> 8);
  return f;
}

// Where char is signed, a byte of 200 would otherwise read as -56 and spoil every sum and shift
// built from it.
unsigned byte_at(const std::string& s, size_t k) { return static_cast<unsigned char>(s[k]); }

// Four bytes, highest first: 65, 32, 0, 0 give 10.0. The caller must make sure that at + 3 lies
// within the string.
float float_of(const std::string& s, size_t at) {
  const uint32_t bits = (byte_at(s, at) << 24) | (byte_at(s, at + 1) << 16) | (byte_at(s, at + 2) << 8) | byte_at(s, at + 3);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void trace_request(const std::string& frame, const std::string& text, int reg, int count) {
  if (!Eurotherm.DialogVisible) return;
  // New entries go to the front, so the newest exchange stands at the top.
  Eurotherm.MemoCommW.insert(Eurotherm.MemoCommW.begin(),
                             morvelan::FormatText("R:[%d] %s [%d %d]", static_cast<int>(frame.size()), text, reg, count));
}

void trace_reply(const std::string& r) {
  if (!Eurotherm.DialogVisible) return;
  if (r.size() < 7) {
    Eurotherm.MemoCommR.insert(Eurotherm.MemoCommR.begin(), "");
    return;
  }
  // The length alone tells the kind of reply: 8 bytes answer a write, 7 carry one word and 9 a
  // float. For a write the register count is doubled, so that the trace gives bytes in both cases.
  const bool echo = r.size() == 8;
  const int reg = echo ? static_cast<int>(byte_at(r, 2) * 256 + byte_at(r, 3)) : 0;
  const int count = echo ? static_cast<int>(2 * byte_at(r, 5)) : static_cast<int>(byte_at(r, 2));
  const int value = r.size() == 7 ? static_cast<int>(byte_at(r, 3) * 256 + byte_at(r, 4)) : 0;
  const double f = r.size() == 9 ? std::nearbyint(float_of(r, 3) * 1000.0) / 1000.0 : 0.0;
  Eurotherm.MemoCommR.insert(Eurotherm.MemoCommR.begin(),
                             morvelan::FormatText("[%d] %s [%d %d %d %5.3f]", static_cast<int>(r.size()),
                                                  EuroBytesText(r), reg, count, value, f));
}

// A reply of this request's kind: slave, function, byte count (reads) and CRC.
bool reply_valid(const std::string& r, int function, int count) {
  // Five bytes are the least that hold slave, function, one byte and the CRC. A Modbus refusal
  // sets the high bit of the function code and so fails the comparison here.
  if (r.size() < 5 || byte_at(r, 0) != Euro_Slave || static_cast<int>(byte_at(r, 1)) != function) return false;
  if (function == 3 && static_cast<int>(byte_at(r, 2)) != 2 * count) return false;
  // Rebuilds the CRC over everything but the last two bytes and compares the whole string.
  return with_crc(r.substr(0, r.size() - 2)) == r;
}

}  // namespace

TCommPortDriver& EuroPort() {
  std::unique_ptr<TCommPortDriver>& p = port_holder();
  if (!p) {
    p = std::make_unique<TCommPortDriver>();
    // The handler is set once, when the port is created. It may get a reply in several pieces, so
    // it appends them and raises Complete only when the expected length is reached.
    p->OnReceiveData = [](const std::string& bytes) {
      for (char c : bytes) {
        Eurotherm.Received += c;
        if (Eurotherm.Received.size() >= Eurotherm.Expected) Eurotherm.Complete = true;
      }
    };
  }
  return *p;
}

// The next EuroPort() call creates a new driver with its handler. A reference obtained earlier is
// invalid after this and must not be kept across it.
void EuroClosePort() { port_holder().reset(); }

std::string EuroBytesText(const std::string& bytes) {
  std::string text;
  for (unsigned char b : bytes) text += std::to_string(b) + " ";
  return text;
}

// A read request has 8 bytes, a write of one word 11 and a write of a float 13. With count 2 only
// floatValue is used, with count 1 only intValue, so callers can pass both.
std::string EuroBuildFrame(int function, int reg, int count, float floatValue, int intValue, std::string* text) {
  std::string f;
  f += static_cast<char>(Euro_Slave);
  f += static_cast<char>(function);
  put_word(f, reg);
  put_word(f, count);
  if (function == 16) {
    f += static_cast<char>(2 * count);
    if (count == 2) {
      uint32_t bits;
      std::memcpy(&bits, &floatValue, sizeof bits);
      // High word first, the order in which float_of() puts a float together again.
      put_word(f, static_cast<int>(bits >> 16));
      put_word(f, static_cast<int>(bits & 0xFFFF));
    } else {
      put_word(f, intValue);
    }
  }
  f = with_crc(f);
  if (text) *text = EuroBytesText(f);
  return f;
}

bool EuroSend(const std::string& frame) {
  TCommPortDriver& port = EuroPort();
  bool ok = false;
  if (port.Connected()) {
    // Bytes of an earlier, late reply (also those just arriving) are no part of this one.
    port.PollOnce();
    Eurotherm.Received.clear();
    Eurotherm.Complete = false;
    ok = port.SendString(frame);
  }
  morvelan::WaitMs(Euro_Wait_Ms);
  return ok;
}

// False means a closed port or an invalid reply, and reply is then empty. A time-out returns true
// with an empty reply, so callers that need data must also check the length. A Modbus refusal has
// only five bytes, never reaches the expected length and ends as a time-out too.
bool EuroRead(std::string& reply, int function, int count) {
  reply.clear();
  if (!EuroPort().Connected()) return false;
  const int64_t start = morvelan::TickCount();
  while (!Eurotherm.Complete && morvelan::TickCount() - start <= Euro_Reply_Timeout_Ms) morvelan::ProcessMessages();
  const bool complete = Eurotherm.Complete;
  // Copied before the wait and the clearing below, since the receive handler goes on writing to
  // the shared buffer.
  if (complete) reply = Eurotherm.Received;
  morvelan::WaitMs(Euro_Wait_Ms);
  trace_reply(reply);
  if (!complete) return true;  // a time-out leaves an empty reply
  Eurotherm.Received.clear();
  Eurotherm.Complete = false;
  if (reply_valid(reply, function, count)) return true;
  reply.clear();
  return false;
}

bool EuroReadRegister(int reg, int& intValue, double& floatValue, std::string& reply) {
  intValue = 0;
  floatValue = 0;
  reply.clear();
  const int count = reg > Euro_Float_Above ? 2 : 1;
  std::string text;
  const std::string frame = EuroBuildFrame(3, reg, count, 0, 0, &text);
  // Slave, function, byte count and CRC take five bytes, and each register adds two: 7 for a word,
  // 9 for a float. EuroReadRegister later picks the value to decode by these same lengths.
  Eurotherm.Expected = count == 1 ? 7 : 9;
  const bool ok = EuroSend(frame) && EuroRead(reply, 3, count);
  Eurotherm.Expected = 0;
  if (reply.size() == 7) intValue = static_cast<int>(byte_at(reply, 3) * 256 + byte_at(reply, 4));
  if (reply.size() == 9) floatValue = std::nearbyint(float_of(reply, 3) * 1000.0) / 1000.0;
  trace_request(frame, text, reg, count);
  return ok;
}

bool EuroWriteRegister(int reg, int intValue, double floatValue) {
  const int count = reg > Euro_Float_Above ? 2 : 1;
  std::string text, reply;
  const std::string frame = EuroBuildFrame(16, reg, count, static_cast<float>(floatValue), intValue, &text);
  Eurotherm.Expected = 8;
  const bool ok = EuroSend(frame) && EuroRead(reply, 16, count);
  Eurotherm.Expected = 0;
  trace_request(frame, text, reg, count);
  return ok;
}

bool EuroReadRegisterRetry(int reg, int& intValue, double& floatValue, int& length, std::string& reply) {
  int failed = 0;
  bool ok = false;
  for (int k = 0; k < 3; ++k) {
    // The length test is needed because a time-out also returns true. "N,ERR=2" in the trace means
    // that the third try succeeded, "N,ERR=3" that none did.
    ok = EuroReadRegister(reg, intValue, floatValue, reply) && (reply.size() == 7 || reply.size() == 9);
    if (ok) break;
    ++failed;
  }
  if (failed > 0) Eurotherm.MemoCommR.insert(Eurotherm.MemoCommR.begin(), morvelan::FormatText("N,ERR=%d", failed));
  length = static_cast<int>(reply.size());
  return ok;
}

void EuroSetModelRegisters(int model) {
  if (model < 0 || model >= static_cast<int>(EuroModels.size())) return;
  // The models are matched by name, so reordering EuroModels does not break this choice. A model
  // without a branch here leaves the registers as they are.
  const std::string name = EuroModels[static_cast<size_t>(model)].Name;
  EuroRegisters& r = Eurotherm.Reg;
  if (name == "3504") {
    r.PV = 22727, r.TSP = 22730, r.WSP = 22732, r.RateLimit = 22867, r.PropBand = 22791, r.Integral = 22793,
    r.Derivative = 22795, r.OutputHigh = 22895, r.SetpointLow = 22862, r.SetpointHigh = 22860, r.Unit = 21257,
    r.Decimals = 21258, r.Thermocouple = 21256;
  } else if (name == "3508") {
    r.PV = 22036, r.TSP = 22039, r.WSP = 22041, r.RateLimit = 22150, r.PropBand = 22791, r.Integral = 22793,
    r.Derivative = 22795, r.OutputHigh = 22895, r.SetpointLow = 22145, r.SetpointHigh = 22143, r.Unit = 21129,
    r.Decimals = 21130, r.Thermocouple = 21128;
  }
}

void EuroSetDecimals(int index) {
  Eurotherm.DecimalIndex = index;
  // An index outside the table falls back to one decimal.
  Eurotherm.EuroScale = index >= 0 && index <= 3 ? Euro_Decimal_Scale[index] : 10;
  // The proportional band of model index 3 is not scaled. EuroModel must therefore be set before
  // this call, or the band gets the scale of the former model.
  Eurotherm.EuroPbScale = Eurotherm.EuroModel == 3 ? 1 : Eurotherm.EuroScale;
}

void EuroCelsiusKelvin(double& t, int sign) {
  t += sign * 273.15;
  // Only the way to Celsius is rounded, to the controller's resolution: with a scale of 10, 300.22
  // K is 27.07 and becomes 27.1.
  if (sign < 0) t = std::nearbyint(t * Eurotherm.EuroScale) / Eurotherm.EuroScale;
}

void EuroPidForTemperature(double kelvin, double& band, int& integral, int& derivative, double& outputHigh) {
  double t = kelvin - 273.15;
  // The powers below need a positive base: 0 would give infinity and a negative value NaN. Up to
  // 323.15 K the settings are therefore constant: output limit 23.3875 %, band about 28.1,
  // integral 553, derivative 92.
  if (t < 50) t = 50;
  outputHigh = 20 + 0.069 * t - 2.5e-5 * t * t;
  band = 157 * std::pow(t, -0.44);
  integral = round_even(7600 * std::pow(t, -0.67));
  // Taken from the already rounded integral, so the two written values keep their 6 to 1 ratio:
  // 553 / 6 gives 92.
  derivative = round_even(integral / 6.0);
}

namespace {

// One value read with retries: the int scaled, or the float.
bool read_scaled(int reg, double scale, double& value) {
  int i = 0, length = 0;
  double f = 0;
  std::string reply;
  // Cleared first, so a failed read leaves 0 and not the caller's former value.
  value = 0;
  if (!EuroReadRegisterRetry(reg, i, f, length, reply)) return false;
  // Only words are scaled: 235 with a scale of 10 is 23.5. A float comes in its real unit, and
  // dividing it would be wrong.
  value = length == 7 ? i / scale : f;
  return true;
}

bool unit_is_celsius() { return EuroUnitTexts[static_cast<size_t>(std::clamp(Eurotherm.UnitIndex, 0, 4))] == "C"; }

}  // namespace

void EuroReadPV(double& value) { read_scaled(Eurotherm.Reg.PV, Eurotherm.EuroScale, value); }

void EuroReadOutputPower(double& value) { read_scaled(Eurotherm.Reg.OutputPower, 10, value); }

void EuroReadWorkingSetpointRate(double& setpoint, double& rate) {
  // Kelvin from a Celsius controller only; a Kelvin controller's value stays.
  if (read_scaled(Eurotherm.Reg.WSP, Eurotherm.EuroScale, setpoint) && unit_is_celsius()) setpoint += 273.15;
  read_scaled(Eurotherm.Reg.RateLimit, 10, rate);
}

// Both values stay in the controller's own unit, unlike the setpoint of
// EuroReadWorkingSetpointRate, which turns Celsius into kelvin.
void EuroReadSetpoints(double& working, double& target) {
  read_scaled(Eurotherm.Reg.WSP, Eurotherm.EuroScale, working);
  read_scaled(Eurotherm.Reg.TSP, Eurotherm.EuroScale, target);
}

void EuroReadPid() {
  EuroPid_Type& p = Eurotherm.EuroPid;
  double v = 0;
  read_scaled(Eurotherm.Reg.PropBand, Eurotherm.EuroPbScale, p.Band);
  // Goes through v so that a failed read keeps the stored integral and derivative; the band is
  // read straight into its field and becomes 0 then.
  if (read_scaled(Eurotherm.Reg.Integral, 1, v)) p.Integral = round_even(v);
  if (read_scaled(Eurotherm.Reg.Derivative, 1, v)) p.Derivative = round_even(v);
}

void EuroReadOutputLimit() { read_scaled(Eurotherm.Reg.OutputHigh, 10, Eurotherm.EuroPid.OutputHigh); }

void EuroReadPidLimit() {
  EuroReadPid();
  EuroReadOutputLimit();
}

void EuroWritePid(int integral, int derivative, double band) {
  // The same band goes along as a scaled word and as a float, and EuroWriteRegister picks one by
  // the register number.
  const int c = round_even(Eurotherm.EuroPbScale * band);
  EuroWriteRegister(Eurotherm.Reg.PropBand, c, band);
  EuroWriteRegister(Eurotherm.Reg.Integral, integral, integral);
  EuroWriteRegister(Eurotherm.Reg.Derivative, derivative, derivative);
  // Keeps the band as the word carries it: 28.077 with a scale of 10 is sent as 281 and stored as
  // 28.1.
  Eurotherm.EuroPid.Band = c / Eurotherm.EuroPbScale;
  Eurotherm.EuroPid.Integral = integral;
  Eurotherm.EuroPid.Derivative = derivative;
}

void EuroWriteOutputLimit(double percent) {
  // The limit is sent in tenths of a percent: 23.3875 becomes 234 and is stored as 23.4.
  const int a = round_even(percent * 10);
  EuroWriteRegister(Eurotherm.Reg.OutputHigh, a, percent);
  Eurotherm.EuroPid.OutputHigh = a / 10.0;
}

void EuroApplyPid(int mode, double kelvin) {
  if (mode < 0 || mode > 3) return;
  double band = 0, limit = 0;
  int integral = 0, derivative = 0;
  EuroPidForTemperature(kelvin, band, integral, derivative, limit);
  // Mode 0 writes nothing, 1 the output limit, 2 both and 3 only the PID values. Whatever is not
  // written is read instead, so EuroPid is brought up to date in each mode.
  if (mode == 1 || mode == 2) EuroWriteOutputLimit(limit);
  else EuroReadOutputLimit();
  if (mode == 2 || mode == 3) EuroWritePid(integral, derivative, band);
  else EuroReadPid();
}

void EuroSetSetpointRate(double rate, double kelvin) {
  double t = kelvin;
  // The target arrives in kelvin and is converted only for a Celsius controller. It is rounded to
  // the controller's resolution there, so the word and the float written below stand for the same
  // temperature.
  if (unit_is_celsius()) EuroCelsiusKelvin(t, -1);
  EuroWriteRegister(Eurotherm.Reg.TSP, round_even(Eurotherm.EuroScale * t), t);
  EuroWriteRegister(Eurotherm.Reg.RateLimit, round_even(rate * 10), rate);
}

void EuroShowConfiguration() {
  const Eurotherm_Type& e = Eurotherm;
  std::vector<std::string>& box = Eurotherm.MemoR;
  // The clamps keep an unexpected index inside the text tables; one past the end shows as "?".
  box.push_back(morvelan::FormatText("Temperature Unit: %s", EuroUnitTexts[static_cast<size_t>(std::clamp(e.UnitIndex, 0, 4))]));
  box.push_back(morvelan::FormatText("Decimal places:  %s", EuroDecimalTexts[static_cast<size_t>(std::clamp(e.DecimalIndex, 0, 3))]));
  box.push_back(morvelan::FormatText("Thermocouple: %s", EuroThermocoupleTexts[static_cast<size_t>(std::clamp(e.ThermocoupleIndex, 0, 8))]));
  box.push_back(morvelan::FormatText("Minimum SetPoint: %4.2f", e.MinSetpoint));
  box.push_back(morvelan::FormatText("Maximum SetPoint: %4.2f", e.MaxSetpoint));
}

bool EuroReadRegisterText(const std::string& number, std::string& reply, int& intValue, double& floatValue) {
  int reg = 0;
  reply.clear();
  intValue = 0;
  floatValue = 0;
  if (!morvelan::StrToIntOk(number, reg)) return false;
  return EuroReadRegister(reg, intValue, floatValue, reply);
}

bool EuroWriteValueText(int reg, const std::string& value) {
  int i = 0;
  double f = 0;
  // The text must fit the register's kind: "25.5" for an integer register returns false and
  // nothing is sent.
  if (reg <= Euro_Float_Above && morvelan::StrToIntOk(value, i)) return EuroWriteRegister(reg, i, i);
  if (reg > Euro_Float_Above && morvelan::StrToRealOk(value, f)) return EuroWriteRegister(reg, 0, f);
  return false;
}

void EuroShowRegisterLabel(int reg, const std::string& value) {
  const EuroRegisters& r = Eurotherm.Reg;
  EuroLabels_Type& l = EuroLabels;
  if (reg == r.PV) l.PV = "PV:" + value;
  else if (reg == r.TSP) l.TSP = "TSP:" + value;
  else if (reg == r.WSP) l.WSP = "WSP:" + value;
  else if (reg == r.RateLimit) l.Rate = "Rate:" + value;
  else if (reg == r.Unit) l.Unit = "Unit:" + value;
  else if (reg == r.Decimals) l.Decimal = "Decimal:" + value;
  else if (reg == r.Thermocouple) l.TC = "TC:" + value;
}

void EuroRunRegisterLines(std::vector<std::string>& lines, size_t caret) {
  Eurotherm.MemoR.clear();
  for (size_t k = caret; k < lines.size(); ++k) {
    const std::string original = lines[k];
    std::string rest = morvelan::CompactSpaces(original), reg_text, value;
    // An empty line or one starting with '#' ends the run, so a block of commands is run from the
    // caret to the next gap. A line whose first word is no number is only passed over.
    if (rest.empty() || rest[0] == '#') break;
    morvelan::CutHead(rest, reg_text, ' ');
    morvelan::CutHead(rest, value, ' ');
    int reg = 0;
    if (morvelan::StrToIntOk(reg_text, reg)) {
      lines[k] = morvelan::FormatText("=> %s %s <=", reg_text, value);
      // "5 23" writes 23 to register 5, while "5" or "5 #note" reads it, since a second word with
      // '#' counts as a remark.
      if (!value.empty() && value.find('#') == std::string::npos) {
        EuroWriteValueText(reg, value);
      } else {
        std::string reply;
        int i = 0;
        double f = 0;
        // The result can be ignored: a failed read has cleared its outputs and shows as an empty
        // reply with zeros.
        EuroReadRegisterText(reg_text, reply, i, f);
        Eurotherm.MemoR.push_back(morvelan::FormatText("%s [%d,%8.3f]", EuroBytesText(reply), i, f));
        EuroShowRegisterLabel(reg, f != 0 ? morvelan::GeneralText(f) : std::to_string(i));
      }
    }
    // Puts back the line that was marked with arrows during the access, so the list ends up as it
    // was given.
    lines[k] = original;
    morvelan::ProcessMessages();
  }
}

std::string EuroScanLogPath() { return morvelan::JoinPath(morvelan::JoinPath(morvelan::SysVar.TempDir, "data"), "Etherm.log"); }

// Scans first to last inclusive. False means only that one of the three numbers did not parse, and
// the lists are then untouched; a stopped scan returns true. found starts empty on each scan,
// while matches is added to.
bool EuroScan(const std::string& first, const std::string& last, const std::string& searched,
              std::vector<std::string>& found, std::vector<std::string>& matches, const bool* stop) {
  int a = 0, b = 0, wanted = 0;
  if (!morvelan::StrToIntOk(first, a) || !morvelan::StrToIntOk(last, b) || !morvelan::StrToIntOk(searched, wanted))
    return false;
  found.clear();
  const std::string log = EuroScanLogPath();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(log).parent_path(), ec);
  for (int reg = a; reg <= b; ++reg) {
    if (stop && *stop) break;
    std::string reply;
    int i = 0;
    double f = 0;
    EuroReadRegisterText(std::to_string(reg), reply, i, f);
    // -1 marks a register without a usable reply. It is still logged but left out of found.
    int64_t value = -1;
    if (reply.size() == 7 || reply.size() == 9) {
      value = 0;
      // Joins the data bytes between the three-byte head and the CRC, high byte first: 1, 44 gives
      // 300. For a float register this is the raw bit pattern, so 10.0 appears as 1092616192 and
      // has to be searched for in that form.
      for (size_t k = 3; k < reply.size() - 2; ++k) value = value * 256 + byte_at(reply, k);
    }
    const std::string line = morvelan::FormatText("%d\t%s", reg, std::to_string(value));
    if (value != -1 && value != 32768) found.push_back(line);
    morvelan::OutFile out;
    // Opened and committed for each register, so the lines written so far are in the log if the
    // scan is stopped. When the file cannot be opened, the scan goes on without it.
    if (out.Open(log, false, 'a') == 0) {
      out.WriteLine(line, "\r\n");
      out.Commit();
    }
    if (value == wanted) matches.push_back(line);
    // Lets other handlers run between two registers, which gives them a chance to set the stop
    // flag tested at the top of the loop.
    morvelan::ProcessMessages();
  }
  return true;
}

}  // namespace crandel
