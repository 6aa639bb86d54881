// The serial-port component and its backends (comm_port.h).
#include "suite/crandel/bus/comm_port.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>

#include "suite/common/ini_file.h"
#include "suite/common/suite_clock.h"
#include "suite/crandel/bus/ieee_bus.h"

namespace crandel {

// Drives a serial port either through termios on a device path or through an in-process simulated
// device. Connect picks the backend from the shared SerialPorts settings, and a timer then calls
// PollOnce, which drains the open line and passes the bytes to OnReceiveData. On the simulated
// side a write lands in Deliver, which queues the reply in timed pieces that TakeDue releases once
// their tick has come. SerialLoadSettings takes its hardware flag from IeeeBus.BackendName, so the
// bus settings must be loaded before it runs.
void SimulatedSerialDevice::Deliver(const std::string& bytes) {
  Transcript.push_back(bytes);
  std::string reply = Answer(bytes);
  const Failure f = FailNextAnswer;
  // Reset before the early return, so a request without a reply uses up the planned failure too.
  FailNextAnswer = Failure::None;
  if (reply.empty() || f == Failure::NoAnswer) return;
  if (f == Failure::Garbled)
    for (char& c : reply) c = static_cast<char>(c ^ 0x5A);
  int64_t due = morvelan::TickCount() + (f == Failure::LateAnswer ? LateDelayMs : ReplyDelayMs);
  // A ChunkBytes of 0 sends the reply whole; it also must not become the loop step, which would
  // then never advance.
  const size_t chunk = ChunkBytes ? ChunkBytes : reply.size();
  // Each piece falls due one tick after the previous one: a 10-byte reply at tick 1000 with the
  // default delay and chunk size arrives as 4, 4 and 2 bytes at 1005, 1006 and 1007.
  for (size_t at = 0; at < reply.size(); at += chunk) outgoing_.emplace_back(due++, reply.substr(at, chunk));
}

std::string SimulatedSerialDevice::TakeDue() {
  std::string bytes;
  if (outgoing_.empty()) return bytes;
  const int64_t now = morvelan::TickCount();
  // Stops at the first piece not yet due, so replies keep their order: a late answer holds back
  // whatever was queued after it.
  while (!outgoing_.empty() && outgoing_.front().first <= now) {
    bytes += outgoing_.front().second;
    outgoing_.pop_front();
  }
  return bytes;
}

namespace {

class SimulatedLine : public SerialLine {
 public:
  explicit SimulatedLine(SimulatedSerialDevice& d) : device_(d) {}
  bool Write(const std::string& bytes) override {
    device_.Deliver(bytes);
    return true;
  }
  bool Poll(std::string& received) override {
    received += device_.TakeDue();
    return true;
  }

 private:
  // Not owned: the device must outlive the open line.
  SimulatedSerialDevice& device_;
};

// Owns the descriptor from construction on and closes it when destroyed. Write and Poll rely on it
// being non-blocking.
class TermiosLine : public SerialLine {
 public:
  explicit TermiosLine(int fd) : fd_(fd) {}
  ~TermiosLine() override { ::close(fd_); }
  bool Write(const std::string& bytes) override {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        // A write may take only part of the bytes; the loop goes on from the first unsent one.
        done += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        // The output buffer is full: wait up to a second for room.
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, 1000) > 0 && (p.revents & POLLOUT)) continue;
      }
      return false;
    }
    return true;
  }
  bool Poll(std::string& received) override {
    char buffer[2048];
    // Reads until nothing is left, so a burst longer than the buffer arrives in one round. Bytes
    // read before an error stay in received even when the result is false.
    while (true) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        received.append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || errno == EAGAIN) {
        // Nothing waiting (a raw line without a minimum count reads 0 then):
        // only a hang-up seen by poll means the far end has gone.
        pollfd p{fd_, POLLIN, 0};
        return !(::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)));
      }
      return false;  // a read error such as EIO after a hang-up
    }
  }

 private:
  int fd_;
};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string SerialDevicePath(const std::string& port) {
  // Settings are looked up in upper case, so "com2" finds "COM2"; a name that is itself a path is
  // returned below with its case unchanged.
  const std::string name = upper(port);
  if (const auto it = SerialPorts.DevicePaths.find(name); it != SerialPorts.DevicePaths.end()) return it->second;
  if (name.size() > 3 && name.compare(0, 3, "COM") == 0 &&
      name.find_first_not_of("0123456789", 3) == std::string::npos) {
    const int n = std::stoi(name.substr(3));
    // Windows counts from 1 and ttyS from 0, so COM1 becomes /dev/ttyS0. Numbers outside 1..256
    // fall through.
    if (n >= 1 && n <= 256) return "/dev/ttyS" + std::to_string(n - 1);
  }
  return port.find('/') != std::string::npos ? port : "";
}

void SerialLoadSettings() {
  SerialPorts.Hardware = IeeeBus.BackendName == "hardware";
  const std::string path = QgpibIniPath();
  if (path.empty()) return;
  const morvelan::TIniFile ini(path);
  for (int n = 1; n <= 16; ++n) {
    const std::string key = "COM" + std::to_string(n);
    const std::string device = ini.ReadString("Serial_ports", key, "");
    // A missing or blank key leaves an earlier entry for that port in place.
    if (!device.empty()) SerialPorts.DevicePaths[key] = device;
  }
}

std::unique_ptr<SerialLine> OpenTermiosLine(const std::string& path) {
  if (path.empty()) return nullptr;
  // O_NOCTTY keeps the port from becoming the controlling terminal, and O_NONBLOCK keeps open from
  // waiting for a carrier and later reads from stalling the timer.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  termios t{};
  if (::tcgetattr(fd, &t) != 0) {
    ::close(fd);
    return nullptr;
  }
  ::cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  // CLOCAL ignores the modem control lines, so a cable without carrier detect still works; CREAD
  // enables the receiver.
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // With both at 0 a read returns at once with whatever is there, possibly nothing.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, B9600);
  ::cfsetospeed(&t, B9600);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<TermiosLine>(fd);
}

std::unique_ptr<SerialLine> OpenSimulatedLine(SimulatedSerialDevice& device) {
  return std::make_unique<SimulatedLine>(device);
}

TCommPortDriver::TCommPortDriver() { timer_.OnTimer = [this] { PollOnce(); }; }

TCommPortDriver::~TCommPortDriver() { Disconnect(); }

bool TCommPortDriver::SetComPort(const std::string& port) {
  // An open line stays bound to its device, so a new name is refused until Disconnect.
  if (Connected()) return false;
  port_ = port;
  return true;
}

bool TCommPortDriver::Connect() {
  if (Connected()) return true;
  if (SerialPorts.Hardware) {
    line_ = OpenTermiosLine(SerialDevicePath(port_));
  } else {
    // The name is upper-cased for the lookup, so keys in Simulated must be upper case to be found.
    const auto it = SerialPorts.Simulated.find(upper(port_));
    if (it != SerialPorts.Simulated.end() && it->second) line_ = OpenSimulatedLine(*it->second);
  }
  if (!line_) return false;
  timer_.SetInterval(PollingDelayMs > 0 ? PollingDelayMs : 1);
  timer_.SetEnabled(true);
  return true;
}

// Harmless on a closed port, so the destructor and PollOnce can call it without checking.
void TCommPortDriver::Disconnect() {
  timer_.SetEnabled(false);
  line_.reset();
}

bool TCommPortDriver::SendString(const std::string& bytes) { return line_ && line_->Write(bytes); }

void TCommPortDriver::PollOnce() {
  if (!line_) return;
  std::string received;
  const bool alive = line_->Poll(received);
  // Handed over before the failure is handled, so the last bytes sent ahead of a hang-up are not
  // lost.
  if (!received.empty() && OnReceiveData) OnReceiveData(received);
  // The handler may itself have called Disconnect; line_ is then null and no failure is reported.
  if (alive || !line_) return;
  // The far end has gone: one report, and no more polling of a dead line.
  Disconnect();
  ++Failures;
  // Called last, with the port already closed, so the handler sees Connected() as false and can
  // call Connect again.
  if (OnFailure) OnFailure();
}

}  // namespace crandel
