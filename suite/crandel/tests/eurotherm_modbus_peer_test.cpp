// The Eurotherm driver against an independent Modbus RTU server (libmodbus)
// on the real clock: the server holds the registers in a thread on one end
// of a pseudo-terminal pair joined by socat, the driver's termios port opens
// the other. Only answered requests; no virtual time stamps.
#ifdef CRANDEL_HAVE_LIBMODBUS
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "suite/crandel/bus/comm_port.h"
#include "suite/crandel/instruments/eurotherm.h"

extern char** environ;

namespace crandel {
namespace {

namespace fs = std::filesystem;

class Modbus_Peer_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "crandel_modbus_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    server_path = (dir / "server").string();
    client_path = (dir / "client").string();
    const std::string a = "pty,raw,echo=0,link=" + server_path, b = "pty,raw,echo=0,link=" + client_path;
    char* argv[] = {const_cast<char*>("socat"), const_cast<char*>(a.c_str()),
                    const_cast<char*>(b.c_str()), nullptr};
    ASSERT_EQ(::posix_spawnp(&socat, "socat", nullptr, nullptr, argv, environ), 0) << "socat (Debian socat) is needed";
    for (int k = 0; k < 6000 && !(fs::exists(server_path) && fs::exists(client_path)); ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(client_path));
    ctx = modbus_new_rtu(server_path.c_str(), 9600, 'N', 8, 1);
    ASSERT_NE(ctx, nullptr);
    modbus_set_slave(ctx, Euro_Slave);
    ASSERT_EQ(modbus_connect(ctx), 0);
    modbus_set_indication_timeout(ctx, 0, 200000);
    map = modbus_mapping_new(0, 0, 30000, 0);
    ASSERT_NE(map, nullptr);
    map->tab_registers[1] = 300;
    set_float(25.0f, 22036);
    server = std::thread([this] {
      uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
      while (!stop) {
        const int n = modbus_receive(ctx, query);
        if (n > 0) modbus_reply(ctx, query, n, map);
      }
    });
    Eurotherm.reset();
    SerialPorts.reset();
    SerialPorts.Hardware = true;
    SerialPorts.DevicePaths["COM2"] = client_path;
    EuroPort().SetComPort("COM2");
    ASSERT_TRUE(EuroPort().Connect());
  }
  void TearDown() override {
    EuroClosePort();
    SerialPorts.reset();
    Eurotherm.reset();
    stop = true;
    if (server.joinable()) server.join();
    if (map) modbus_mapping_free(map);
    if (ctx) {
      modbus_close(ctx);
      modbus_free(ctx);
    }
    if (socat > 0) {
      ::kill(socat, SIGTERM);
      ::waitpid(socat, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // A float in two registers, most significant half first (as the controller
  // and the driver hold it; this libmodbus's own "abcd" helpers swap the bytes
  // within each register, so the test sets and reads the halves itself).
  void set_float(float f, int reg) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    map->tab_registers[reg] = static_cast<uint16_t>(bits >> 16);
    map->tab_registers[reg + 1] = static_cast<uint16_t>(bits & 0xFFFF);
  }
  float get_float(int reg) const {
    const uint32_t bits = (static_cast<uint32_t>(map->tab_registers[reg]) << 16) | map->tab_registers[reg + 1];
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  fs::path dir;
  std::string server_path, client_path;
  pid_t socat = 0;
  modbus_t* ctx = nullptr;
  modbus_mapping_t* map = nullptr;
  std::thread server;
  std::atomic<bool> stop{false};
};

TEST_F(Modbus_Peer_Test, RegistersAndFloatsAgainstLibmodbus) {
  double pv = 0;
  EuroReadPV(pv);  // register 1 holding 300, scale 10
  EXPECT_DOUBLE_EQ(pv, 30.0);
  Eurotherm.EuroModel = 3;  // a 3508: float registers
  EuroSetModelRegisters(3);
  EuroSetDecimals(1);
  EuroReadPV(pv);
  EXPECT_DOUBLE_EQ(pv, 25.0);
  ASSERT_TRUE(EuroWriteRegister(22039, 0, 25.0));
  EXPECT_FLOAT_EQ(get_float(22039), 25.0f);
  // The set point of a Celsius controller: 299.97 K is 26.82 C, 26.8 at one decimal.
  Eurotherm.UnitIndex = 0;
  EuroSetSetpointRate(2.5, 299.97);
  EXPECT_FLOAT_EQ(get_float(22039), 26.8f);
  EXPECT_FLOAT_EQ(get_float(22150), 2.5f);
}

}  // namespace
}  // namespace crandel
#endif
