// The Eurotherm temperature controller (models 2216e, 2404, 3508, 3504) over
// Modbus RTU on the serial line: request frames and their CRC, the register
// map per model, reads and writes of 16-bit and float registers with their
// waits, scalings, the PID set for a temperature and the set point with its
// rate. A reply counts only when its slave address, function, byte count and
// CRC are right, and the receive buffer is emptied before each request, so a
// late reply never becomes the start of the next one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace crandel {

class TCommPortDriver;

constexpr int Euro_Slave = 3;
constexpr int Euro_Float_Above = 22000;  // register numbers above it hold floats
constexpr int64_t Euro_Wait_Ms = 450, Euro_Reply_Timeout_Ms = 5000;

struct EuroModel_Row {
  const char* Name;
  int Identity;
};
extern const std::array<EuroModel_Row, 5> EuroModels;

// Active register numbers of the roles.
struct EuroRegisters {
  int PV = 1, TSP = 2, OutputPower = 3, WSP = 5, RateLimit = 35, PropBand = 6, Integral = 8, Derivative = 9,
      OutputHigh = 30, SetpointLow = 112, SetpointHigh = 111, Unit = 516, Decimals = 525, Thermocouple = 12290,
      Identity = 122;
};

struct EuroPid_Type {
  double Band = 0;
  int Integral = 0, Derivative = 0;
  double OutputHigh = 0;
};

struct Eurotherm_Type {
  int EuroModel = 0;
  int32_t Handle = -1;  // the serial port's number (2) once identified
  EuroRegisters Reg;
  int UnitIndex = 0, DecimalIndex = 1, ThermocoupleIndex = 1;
  double MinSetpoint = 0, MaxSetpoint = 100;
  double EuroScale = 10, EuroPbScale = 10;
  EuroPid_Type EuroPid;
  // The serial receiver.
  std::string Received;
  size_t Expected = 0;
  bool Complete = false;
  // Dialog boxes (newest first for the traces) and whether it is visible.
  bool DialogVisible = false;
  std::vector<std::string> MemoCommW, MemoCommR, MemoR;
  void reset() { *this = Eurotherm_Type{}; }
};
inline Eurotherm_Type Eurotherm;

extern const std::array<std::string, 5> EuroUnitTexts;      // "C", "F", "K", "None", "?"
extern const std::array<std::string, 4> EuroDecimalTexts;   // " NNNN", "NNN.N", "NN.NN", "?"
extern const std::array<std::string, 9> EuroThermocoupleTexts;

// The dialog's serial-port component (made on first use).
TCommPortDriver& EuroPort();
void EuroClosePort();

// Frame of function 3 (read) or 16 (write) for a register; the decimal text
// of its bytes (each followed by a blank) for the traces.
std::string EuroBuildFrame(int function, int reg, int count, float floatValue, int intValue, std::string* text = nullptr);
bool EuroSend(const std::string& frame);
bool EuroRead(std::string& reply, int function, int count);

bool EuroReadRegister(int reg, int& intValue, double& floatValue, std::string& reply);
bool EuroWriteRegister(int reg, int intValue, double floatValue);
bool EuroReadRegisterRetry(int reg, int& intValue, double& floatValue, int& length, std::string& reply);
void EuroSetModelRegisters(int model);
void EuroSetDecimals(int index);
void EuroCelsiusKelvin(double& t, int sign);
void EuroPidForTemperature(double kelvin, double& band, int& integral, int& derivative, double& outputHigh);
void EuroReadPV(double& value);
void EuroReadOutputPower(double& value);
void EuroReadWorkingSetpointRate(double& setpoint, double& rate);
void EuroReadSetpoints(double& working, double& target);
void EuroReadPid();
void EuroReadOutputLimit();
void EuroReadPidLimit();
void EuroWritePid(int integral, int derivative, double band);
void EuroWriteOutputLimit(double percent);
void EuroApplyPid(int mode, double kelvin);
void EuroSetSetpointRate(double rate, double kelvin);
void EuroShowConfiguration();
// The dialog's role labels ("PV:%s", "TSP:%s", "WSP:%s", "Rate:%s",
// "Unit:%s", "Decimal:%s", "TC:%s"), filled by manual register reads.
struct EuroLabels_Type {
  std::string PV, TSP, WSP, Rate, Unit, Decimal, TC;
};
inline EuroLabels_Type EuroLabels;
bool EuroReadRegisterText(const std::string& number, std::string& reply, int& intValue, double& floatValue);
// A value for a register: an integer for one up to 22000, a number for a float one.
bool EuroWriteValueText(int reg, const std::string& value);
void EuroShowRegisterLabel(int reg, const std::string& value);
// The manual register lines from the caret on: "<register> [value]"; an empty
// line or one starting with "#" ends the run. Reads add "%s [%d,%8.3f]" to the reply box.
void EuroRunRegisterLines(std::vector<std::string>& lines, size_t caret);
// The register scan: "<register><tab><value>" per register (value -1 without
// a reply); lines with a value other than -1 and 32768 go to `found`, those
// with the searched value to `matches`, and every line to "data/Etherm.log"
// in the temporary folder (created with its folder). `stop` ends it early.
bool EuroScan(const std::string& first, const std::string& last, const std::string& searched,
              std::vector<std::string>& found, std::vector<std::string>& matches, const bool* stop = nullptr);
std::string EuroScanLogPath();

// The reply's bytes in decimal, each followed by a blank.
std::string EuroBytesText(const std::string& bytes);

}  // namespace crandel
