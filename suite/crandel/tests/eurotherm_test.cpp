// The Eurotherm over the bench's simulated Modbus controller on the serial
// simulator (virtual clock): frame bytes, scaled and float registers, the set
// point with its unit, the PID set against a reference of the formulas, and
// the mended receiver (a late reply or one with a wrong CRC is no reply).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "suite/crandel/instruments/eurotherm.h"
#include "suite/crandel/tests/bench.h"

namespace crandel {
namespace {

std::vector<int> unsigned_bytes(const std::string& s) {
  std::vector<int> v;
  for (unsigned char c : s) v.push_back(c);
  return v;
}

class Eurotherm_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(sim, nullptr);
    sim->Cell = nullptr;  // registers as the test sets them
    EuroPort().SetComPort(Eurotherm_Port);
    ASSERT_TRUE(EuroPort().Connect());
  }
  CrandelBench bench{{"-MeasCell_HTSebBulk", "-regetherm"}};
  SimulatedModbusController* sim =
      dynamic_cast<SimulatedModbusController*>(SerialPorts.Simulated[Eurotherm_Port]);
};

TEST_F(Eurotherm_Test, FramesAndScaledRegisters) {
  EXPECT_EQ(unsigned_bytes(EuroBuildFrame(3, 1, 1, 0, 0)), (std::vector<int>{3, 3, 0, 1, 0, 1, 212, 40}));
  std::string text;
  EXPECT_EQ(unsigned_bytes(EuroBuildFrame(16, 22039, 2, 25.0f, 0, &text)),
            (std::vector<int>{3, 16, 86, 23, 0, 2, 4, 65, 200, 0, 0, 250, 156}));
  EXPECT_EQ(text, "3 16 86 23 0 2 4 65 200 0 0 250 156 ");
  // Register 1 holding 300 with the scale 10: 30.0.
  sim->SetRegister(1, 300);
  double pv = 0;
  EuroReadPV(pv);
  EXPECT_DOUBLE_EQ(pv, 30.0);
  EXPECT_EQ(unsigned_bytes(sim->Transcript.back()), (std::vector<int>{3, 3, 0, 1, 0, 1, 212, 40}));
  // A 3508: float registers.
  Eurotherm.EuroModel = 3;
  EuroSetModelRegisters(3);
  EuroSetDecimals(1);
  EXPECT_EQ(Eurotherm.EuroPbScale, 1);
  sim->SetFloat(22036, 25.0f);
  EuroReadPV(pv);
  EXPECT_DOUBLE_EQ(pv, 25.0);
  EXPECT_TRUE(EuroWriteRegister(22039, 0, 25.0));
  EXPECT_FLOAT_EQ(sim->FloatRegister(22039), 25.0f);
}

TEST_F(Eurotherm_Test, SetpointInTheControllersUnit) {
  struct Case {
    int unit;
    int target;
  };
  // 299.97 K: 26.82 C written as 268 tenths; a Kelvin controller gets 2999.7 as 3000.
  for (const Case& c : {Case{0, 268}, Case{2, 3000}}) {
    Eurotherm.UnitIndex = c.unit;
    EuroSetSetpointRate(2.5, 299.97);
    EXPECT_EQ(sim->Register(2), c.target) << c.unit;
    EXPECT_EQ(sim->Register(35), 25);
  }
  // The working set point in Kelvin: 273.15 added for a Celsius controller only.
  sim->SetRegister(5, 268);
  double wsp = 0, rate = 0;
  Eurotherm.UnitIndex = 0;
  EuroReadWorkingSetpointRate(wsp, rate);
  EXPECT_NEAR(wsp, 26.8 + 273.15, 1e-9);
  EXPECT_DOUBLE_EQ(rate, 2.5);
  Eurotherm.UnitIndex = 2;
  EuroReadWorkingSetpointRate(wsp, rate);
  EXPECT_NEAR(wsp, 26.8, 1e-9);
}

TEST_F(Eurotherm_Test, PidForTemperatureAgainstTheReference) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/eurotherm_pid.txt");
  double kelvin = 0, limit = 0, band = 0;
  int integral = 0, derivative = 0, rows = 0;
  while (in >> kelvin >> limit >> band >> integral >> derivative) {
    double b = 0, l = 0;
    int i = 0, d = 0;
    EuroPidForTemperature(kelvin, b, i, d, l);
    EXPECT_NEAR(l, limit, 1e-9) << kelvin;
    EXPECT_NEAR(b, band, 1e-9) << kelvin;
    EXPECT_EQ(i, integral) << kelvin;
    EXPECT_EQ(d, derivative) << kelvin;
    ++rows;
  }
  EXPECT_EQ(rows, 4);
  // Mode 2 writes the limit and the terms; the band with the band scale.
  EuroApplyPid(2, 300.0);
  EXPECT_EQ(sim->Register(30), 234);  // 23.3875 % in tenths
  EXPECT_EQ(sim->Register(6), 281);   // 28.077 x 10
  EXPECT_EQ(sim->Register(8), 553);
  EXPECT_EQ(sim->Register(9), 92);
  EXPECT_DOUBLE_EQ(Eurotherm.EuroPid.Band, 28.1);
}

TEST_F(Eurotherm_Test, LateAndCorruptedRepliesAreNoReplies) {
  int i = 0, length = 0;
  double f = 0;
  std::string reply;
  sim->SetRegister(1, 300);
  // A reply later than the time-out: the read gives nothing, and the late
  // bytes are not taken as the next request's reply.
  sim->LateDelayMs = 5700;  // after the 5000 ms wait, before the next request
  sim->FailNextAnswer = SimulatedSerialDevice::Failure::LateAnswer;
  EXPECT_TRUE(EuroReadRegister(122, i, f, reply));
  EXPECT_TRUE(reply.empty());
  EXPECT_TRUE(EuroReadRegisterRetry(1, i, f, length, reply));
  EXPECT_EQ(i, 300);
  EXPECT_EQ(length, 7);
  EXPECT_TRUE(Eurotherm.MemoCommR.empty());  // right at the first try
  // A wrong CRC fails the try; the retry counts it.
  Eurotherm.MemoCommR.clear();
  sim->FailNextAnswer = SimulatedSerialDevice::Failure::Garbled;
  EXPECT_TRUE(EuroReadRegisterRetry(122, i, f, length, reply));
  EXPECT_EQ(i, 8800);
  ASSERT_FALSE(Eurotherm.MemoCommR.empty());
  EXPECT_EQ(Eurotherm.MemoCommR.front(), "N,ERR=1");
  // A closed port fails at once.
  EuroPort().Disconnect();
  EXPECT_FALSE(EuroReadRegister(1, i, f, reply));
  EXPECT_EQ(i, 0);
}

TEST_F(Eurotherm_Test, ManualRegisterLinesAndScan) {
  sim->SetRegister(1, 300);
  std::vector<std::string> lines = {"1", "  2   250 ", "", "1"};
  EuroRunRegisterLines(lines, 0);
  ASSERT_EQ(Eurotherm.MemoR.size(), 1u);
  EXPECT_EQ(Eurotherm.MemoR[0].rfind("3 3 2 1 44 ", 0), 0u);
  EXPECT_EQ(Eurotherm.MemoR[0].substr(Eurotherm.MemoR[0].size() - 14), "[300,   0.000]");
  EXPECT_EQ(EuroLabels.PV, "PV:300");
  EXPECT_EQ(sim->Register(2), 250);
  EXPECT_EQ(sim->Transcript.size(), 2u);  // the empty line ended the run
  EXPECT_EQ(lines[1], "  2   250 ");
  // The scan: register 1 without an answer (-1, only logged), 2 holds 250, 3 holds 0.
  std::vector<std::string> found, matches;
  EXPECT_FALSE(EuroScan("1", "x", "250", found, matches));
  sim->FailNextAnswer = SimulatedSerialDevice::Failure::NoAnswer;
  ASSERT_TRUE(EuroScan("1", "3", "250", found, matches));
  EXPECT_EQ(found, (std::vector<std::string>{"2\t250", "3\t0"}));
  EXPECT_EQ(matches, std::vector<std::string>{"2\t250"});
  std::ifstream log(EuroScanLogPath(), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "1\t-1\r\n2\t250\r\n3\t0\r\n");
}

}  // namespace
}  // namespace crandel
