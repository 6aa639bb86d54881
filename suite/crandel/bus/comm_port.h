// The serial-port component (TCommPortDriver): opens a COM port with its line
// settings, writes bytes, and hands the bytes that have arrived to its
// ReceiveData event from a polling timer (suite_timers.h), so it polls only
// where window messages are processed. Two backends: termios on a device path
// (raw, 9600 8N1, no handshake; "COM2" maps to a device path from QGPIB.ini
// [Serial_ports]) and the simulator (an in-process byte pipe to a simulated
// device), chosen like the bus backend. A port whose far end has gone reports
// one failure and stops polling.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "suite/common/suite_timers.h"

namespace crandel {

// A device at the far end of a simulated serial line. It answers a request
// (the bytes of one write) with the bytes of its reply, which arrive at the
// port after the reply delay, in pieces of at most ChunkBytes.
class SimulatedSerialDevice {
 public:
  enum class Failure { None, NoAnswer, LateAnswer, Garbled };
  virtual ~SimulatedSerialDevice() = default;
  // The reply to the bytes of one write; empty for none.
  virtual std::string Answer(const std::string& request) = 0;

  std::vector<std::string> Transcript;  // the requests received, in order
  Failure FailNextAnswer = Failure::None;  // applies to the next request only
  int64_t ReplyDelayMs = 5;
  int64_t LateDelayMs = 2000;  // the delay of a late answer
  size_t ChunkBytes = 4;

  // The port's side of the pipe: a write delivers, a poll takes what is due.
  void Deliver(const std::string& bytes);
  std::string TakeDue();

 private:
  std::deque<std::pair<int64_t, std::string>> outgoing_;  // due tick, bytes
};

// One open line of a backend.
class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // Writes every byte; false when not all could be written.
  virtual bool Write(const std::string& bytes) = 0;
  // Appends the bytes that have arrived, without waiting; false when the far
  // end has gone (hang-up or a read error).
  virtual bool Poll(std::string& received) = 0;
};

struct SerialPorts_Type {
  bool Hardware = false;  // termios on device paths; else the simulator
  std::map<std::string, std::string> DevicePaths;  // "COM2" -> "/dev/ttyUSB0"
  std::map<std::string, SimulatedSerialDevice*> Simulated;  // not owned
  void reset() { *this = SerialPorts_Type{}; }
};
inline SerialPorts_Type SerialPorts;

// The device path of a port: the setting, else "COMn" -> "/dev/ttyS<n-1>",
// else the name itself when it is a path.
std::string SerialDevicePath(const std::string& port);
// Reads [Serial_ports] of QGPIB.ini (keys COM1, COM2, ...) into DevicePaths;
// the hardware flag follows the bus backend's name.
void SerialLoadSettings();
// Opens a device path raw at 9600 baud, 8 data bits, no parity, one stop bit,
// no software or hardware handshake; nullptr when it cannot be opened.
std::unique_ptr<SerialLine> OpenTermiosLine(const std::string& path);
std::unique_ptr<SerialLine> OpenSimulatedLine(SimulatedSerialDevice& device);

class TCommPortDriver {
 public:
  TCommPortDriver();
  ~TCommPortDriver();
  TCommPortDriver(const TCommPortDriver&) = delete;
  TCommPortDriver& operator=(const TCommPortDriver&) = delete;

  std::string ComPort() const { return port_; }
  // Changes the port only while it is closed.
  bool SetComPort(const std::string& port);
  bool Connected() const { return line_ != nullptr; }
  // Opens the port and starts the polling.
  bool Connect();
  // Closes the port and stops the polling.
  void Disconnect();
  // True when every byte was written.
  bool SendString(const std::string& bytes);
  // One polling round (the timer calls it).
  void PollOnce();

  std::function<void(const std::string&)> OnReceiveData;
  std::function<void()> OnFailure;  // the far end has gone (once; polling stops)
  int32_t PollingDelayMs = 1;
  int32_t Failures = 0;

 private:
  std::string port_ = "COM4";
  std::unique_ptr<SerialLine> line_;
  morvelan::TTimer timer_;
};

}  // namespace crandel
