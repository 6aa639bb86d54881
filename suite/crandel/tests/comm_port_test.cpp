// The serial port over a pseudo-terminal on the real clock: the termios
// backend opens the slave side raw at 9600 8N1 without handshake, a frame of
// control bytes crosses unchanged both ways, closing the port hangs up the
// test's end, and the test's end going away makes the port report one
// failure and stop polling. Also the simulated line with its failures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "suite/common/messages.h"
#include "suite/common/suite_clock.h"
#include "suite/crandel/bus/comm_port.h"

namespace crandel {
namespace {

const std::string Frame("\x01\x00\x0A\x0D\x11\x13\x7F\x80\xFF\x03\x0D\x0A\x00", 13);

// Pumps the message loop (which fires the polling timer) until done() or a
// minute: a limit for a hang, which a loaded machine never comes near.
template <typename Done>
bool pump(Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    morvelan::ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class Comm_Port_Pty_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    SerialPorts.reset();
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    slave = ::ptsname(master);
    SerialPorts.Hardware = true;
    SerialPorts.DevicePaths["COM2"] = slave;
  }
  void TearDown() override {
    if (master >= 0) ::close(master);
    SerialPorts.reset();
  }
  // Reads from the master until n bytes came, with a time-out.
  std::string read_master(size_t n) {
    std::string got;
    while (got.size() < n) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) break;
      char buffer[64];
      const ssize_t k = ::read(master, buffer, sizeof buffer);
      if (k <= 0) break;
      got.append(buffer, static_cast<size_t>(k));
    }
    return got;
  }
  int master = -1;
  std::string slave;
};

TEST_F(Comm_Port_Pty_Test, RawLineCarriesBytesAndHangsUp) {
  TCommPortDriver port;
  ASSERT_TRUE(port.SetComPort("COM2"));
  std::vector<std::string> pieces;
  port.OnReceiveData = [&](const std::string& bytes) { pieces.push_back(bytes); };
  ASSERT_TRUE(port.Connect());
  EXPECT_FALSE(port.SetComPort("COM3"));  // not while open
  EXPECT_EQ(port.ComPort(), "COM2");

  // The slave's settings, seen from a second descriptor.
  const int probe = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(probe, 0);
  termios t{};
  ASSERT_EQ(::tcgetattr(probe, &t), 0);
  ::close(probe);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | IXANY), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(::cfgetispeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B9600));

  // Test to port: pieces whose concatenation is the frame.
  ASSERT_EQ(::write(master, Frame.data(), Frame.size()), static_cast<ssize_t>(Frame.size()));
  std::string joined;
  ASSERT_TRUE(pump([&] {
    joined.clear();
    for (const std::string& p : pieces) joined += p;
    return joined.size() >= Frame.size();
  }));
  EXPECT_EQ(joined, Frame);
  // Port to test.
  ASSERT_TRUE(port.SendString(Frame));
  EXPECT_EQ(read_master(Frame.size()), Frame);

  // The port closing: the test's read of the master ends with EIO.
  port.Disconnect();
  EXPECT_FALSE(port.Connected());
  char c;
  errno = 0;
  EXPECT_EQ(::read(master, &c, 1), -1);
  EXPECT_EQ(errno, EIO);
}

TEST_F(Comm_Port_Pty_Test, FarEndGoneReportsOnceAndStopsPolling) {
  TCommPortDriver port;
  port.SetComPort("com2");  // port names without regard to case
  int failures = 0;
  port.OnFailure = [&] { ++failures; };
  ASSERT_TRUE(port.Connect());
  ::close(master);
  master = -1;
  ASSERT_TRUE(pump([&] { return failures > 0; }));
  EXPECT_FALSE(port.Connected());
  for (int k = 0; k < 20; ++k) {
    morvelan::ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(port.Failures, 1);
  EXPECT_FALSE(port.SendString("x"));
}

TEST(Comm_Port_Settings, DevicePaths) {
  SerialPorts.reset();
  EXPECT_EQ(SerialDevicePath("COM2"), "/dev/ttyS1");
  EXPECT_EQ(SerialDevicePath("/dev/ttyUSB0"), "/dev/ttyUSB0");
  EXPECT_EQ(SerialDevicePath("COMX"), "");
  SerialPorts.DevicePaths["COM2"] = "/dev/ttyUSB3";
  EXPECT_EQ(SerialDevicePath("com2"), "/dev/ttyUSB3");
  TCommPortDriver port;
  port.SetComPort("/nonexistent/tty");
  SerialPorts.Hardware = true;
  EXPECT_FALSE(port.Connect());
  SerialPorts.reset();
}

// An echoing device: the answer is the request reversed.
class Echo_Device : public SimulatedSerialDevice {
 public:
  std::string Answer(const std::string& request) override { return std::string(request.rbegin(), request.rend()); }
};

TEST(Comm_Port_Simulated, AnswersArriveInClockTimeAndFailOnRequest) {
  morvelan::VirtualClock clock{1};
  morvelan::ClockScope scope{clock};
  SerialPorts.reset();
  Echo_Device device;
  SerialPorts.Simulated["COM2"] = &device;
  TCommPortDriver port;
  port.SetComPort("COM2");
  std::string received;
  port.OnReceiveData = [&](const std::string& bytes) { received += bytes; };
  ASSERT_TRUE(port.Connect());
  struct Case {
    SimulatedSerialDevice::Failure failure;
    int64_t wait_ms;
    std::string want;
  };
  for (const Case& c : {Case{SimulatedSerialDevice::Failure::None, 50, "fedcba"},
                        Case{SimulatedSerialDevice::Failure::NoAnswer, 3000, ""},
                        Case{SimulatedSerialDevice::Failure::Garbled, 50, std::string("\x3c\x3f\x3e\x39\x38\x3b", 6)},
                        Case{SimulatedSerialDevice::Failure::LateAnswer, 1000, ""}}) {
    received.clear();
    device.FailNextAnswer = c.failure;
    ASSERT_TRUE(port.SendString("abcdef"));
    morvelan::WaitMsProcess(c.wait_ms);
    EXPECT_EQ(received, c.want);
  }
  // The late answer of the last case arrives after its delay.
  morvelan::WaitMsProcess(1100);
  EXPECT_EQ(received.substr(received.size() - 6), "fedcba");
  EXPECT_EQ(device.Transcript.size(), 4u);
  port.Disconnect();
  SerialPorts.reset();
}

}  // namespace
}  // namespace crandel
