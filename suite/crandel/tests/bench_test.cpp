// The bench leaves nothing behind and installs each cell's simulators; the
// cell model's block follows its set point with the first-order lag and the
// sample voltage follows the chosen Seebeck coefficient; run warnings go to
// the log and the status area and are shown once, at the run's end.
#include "suite/crandel/tests/bench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "suite/common/file_io.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/run_warnings.h"

namespace crandel {
namespace {

TEST(Crandel_Bench, TwoBenchesInARowLeaveNoStateBehind) {
  morvelan::SuiteClock* clock_before = &morvelan::GetClock();
  morvelan::Prompter* prompter_before = &morvelan::GetPrompter();
  const morvelan::MorvIniType ini_before = morvelan::MorvIni;
  const morvelan::TSysVar sys_before = morvelan::SysVar;
  std::filesystem::path first_root;
  for (int round = 0; round < 2; ++round) {
    CrandelBench bench(round == 0 ? std::vector<std::string>{"-MeasCell_HTSebBulk", "-regetherm"}
                                  : std::vector<std::string>{});
    EXPECT_EQ(&morvelan::GetClock(), &bench.Clock);
    EXPECT_EQ(&morvelan::GetPrompter(), &bench.Prompter);
    EXPECT_EQ(&View(), &bench.View);
    // A fresh state each time: the second bench sees none of the first's changes.
    EXPECT_EQ(bench.State().CellType, round == 0 ? Cell_HT_Bulk : Cell_LT_Bulk);
    EXPECT_EQ(SerialPorts.Simulated.count(Eurotherm_Port), round == 0 ? 1u : 0u);
    EXPECT_EQ(IeeeBus.Slots[1].Address, 0);
    EXPECT_TRUE(MeasurementLog.RoutineName.empty());
    EXPECT_TRUE(morvelan::PendingMessages().empty());
    EXPECT_NE(bench.Root, first_root);
    first_root = bench.Root;
    // Changes a test makes to module state.
    int32_t h = -1;
    IeeeOpen(Default_Gpib_Address[Dev_Keithley2400], h);
    SetLogRoutine("MereniSeebeckH");
    morvelan::AddMessage("left over");
    bench.State().ReadingOn = true;
    bench.State().RunWarnings.push_back("left over");
    EXPECT_TRUE(morvelan::FileExists(morvelan::JoinPath(bench.State().ParametersFolder, "Etermajz.tcd")));
  }
  EXPECT_EQ(&morvelan::GetClock(), clock_before);
  EXPECT_EQ(&morvelan::GetPrompter(), prompter_before);
  EXPECT_EQ(morvelan::MorvIni.MorvIniDir, ini_before.MorvIniDir);
  EXPECT_EQ(morvelan::SysVar.WinDir, sys_before.WinDir);
  EXPECT_FALSE(Program_State.ReadingOn);
  EXPECT_TRUE(Program_State.RunWarnings.empty());
  EXPECT_EQ(IeeeBus.Backend, nullptr);
  EXPECT_EQ(IeeeBus.Slots[1].Address, 0);
  EXPECT_TRUE(SerialPorts.Simulated.empty());
  EXPECT_TRUE(MeasurementLog.RoutineName.empty());
  EXPECT_TRUE(morvelan::PendingMessages().empty());
  EXPECT_FALSE(std::filesystem::exists(first_root));
}

TEST(Crandel_Bench, EveryInstrumentInUseAnswersItsIdentity) {
  struct Case {
    std::vector<std::string> switches;
    int gpib_instruments;
  };
  // LT-BULK: 2001, 2400, 2182A, 336; LT-FILM with the magnet: 2001, 2400, 336,
  // CS-4; HT-BULK: 2400, 34970A, 331.
  for (const Case& c : {Case{{}, 4}, Case{{"-MeasCell_LTSebFilm", "-magnet"}, 4}, Case{{"-MeasCell_HTSebBulk"}, 3}}) {
    CrandelBench bench(c.switches);
    int answered = 0;
    for (int device = 0; device < Device_Slots; ++device) {
      const int32_t address = Default_Gpib_Address[static_cast<size_t>(device)];
      if (!bench.State().DeviceUsed[static_cast<size_t>(device)] || address == 0) continue;
      int32_t h = -1;
      std::string reply;
      ASSERT_TRUE(IeeeOpen(address, h)) << DeviceNames[static_cast<size_t>(device)];
      ASSERT_TRUE(IeeeSend(h, "*IDN?"));
      ASSERT_TRUE(IeeeRead(h, reply, 1));
      EXPECT_EQ(reply, bench.Sim->At(address)->Identity);
      EXPECT_FALSE(reply.empty());
      ++answered;
    }
    EXPECT_EQ(answered, c.gpib_instruments);
    if (bench.State().MagnetOption) { EXPECT_NE(bench.Sim->At(TM600_Address), nullptr); }
  }
}

TEST(Crandel_Bench, HtBulkWithEurothermHasItOnTheSerialSimulator) {
  CrandelBench bench({"-MeasCell_HTSebBulk", "-regetherm"});
  EXPECT_FALSE(bench.State().DeviceUsed[Dev_LakeShore331]);
  ASSERT_EQ(SerialPorts.Simulated.count(Eurotherm_Port), 1u);
  TCommPortDriver port;
  port.SetComPort(Eurotherm_Port);
  std::string received;
  port.OnReceiveData = [&](const std::string& bytes) { received += bytes; };
  ASSERT_TRUE(port.Connect());
  // Read holding register 122 (the identity) of slave 3, CRC worked out by hand.
  ASSERT_TRUE(port.SendString(std::string("\x03\x03\x00\x7A\x00\x01\xA4\x31", 8)));
  morvelan::WaitMsProcess(100);
  EXPECT_EQ(received, std::string("\x03\x03\x02\x22\x60\xD9\x0C", 7));  // 8800
  // A frame with a wrong CRC gets no answer.
  received.clear();
  ASSERT_TRUE(port.SendString(std::string("\x03\x03\x00\x7A\x00\x01\xA4\x32", 8)));
  morvelan::WaitMsProcess(100);
  EXPECT_TRUE(received.empty());
}

TEST(Cell_Model, BlockFollowsTheSetPointWithItsLag) {
  CellModelParameters p;
  p.BlockTimeConstantSec = 50;
  CrandelBench bench({}, 10, p);
  CellModel& cell = bench.Model();
  EXPECT_NEAR(cell.BlockTemperature(), 300.0, 1e-9);
  cell.SetSetpoint(310, 0);
  const int64_t start = bench.Clock.Peek();
  for (double tau_multiple : {0.5, 1.0, 2.0, 5.0}) {
    bench.Clock.Advance(static_cast<int64_t>(tau_multiple * 50000) - (bench.Clock.Peek() - start));
    const double elapsed = static_cast<double>(bench.Clock.Peek() - start) / 1000.0;
    // A read advances the clock one step (10 ms): the bound allows a few.
    const double want = 310 - 10 * std::exp(-elapsed / 50);
    EXPECT_NEAR(cell.BlockTemperature(), want, 10 * 0.05 / 50 * 3) << tau_multiple;
  }
  // A ramp moves the working set point at its rate.
  cell.SetSetpoint(320, 2.0);
  bench.Clock.Advance(60000);
  EXPECT_NEAR(cell.WorkingSetpoint(), 312, 0.01);
  EXPECT_TRUE(cell.Ramping());
}

TEST(Cell_Model, SampleVoltageIsSeebeckTimesDifferencePlusOffset) {
  CellModelParameters p;
  p.Seebeck = -12.5;
  p.SampleOffset = 0.8;
  p.SampleNoise = 0.01;
  p.HeaterResistance = 1000;
  p.HeaterConductance = 1e-3;
  CrandelBench bench({}, 100, p);
  CellModel& cell = bench.Model();
  cell.SetHeaterCurrent(2.0);  // 4 mW over 1 mW/K: 4 K once settled
  EXPECT_DOUBLE_EQ(cell.SteadyTemperatureDifference(), 4.0);
  bench.Clock.Advance(20 * 60 * 1000);
  const double dt = cell.TemperatureDifference();
  EXPECT_NEAR(dt, 4.0, 1e-6);
  double sum = 0;
  for (int k = 0; k < 100; ++k) {
    const double v = cell.SampleVoltage();
    EXPECT_NEAR(v, -12.5 * dt + 0.8, 5 * 0.01);
    sum += v;
  }
  EXPECT_NEAR(sum / 100, -12.5 * dt + 0.8, 0.005);
  // The thermocouple across the settled difference gives the table function's difference.
  const double block = cell.BlockTemperature();
  EXPECT_NEAR(cell.DifferentialThermocoupleVoltage(),
              SyntheticThermocoupleVoltage(2, block + 4.0) - SyntheticThermocoupleVoltage(2, block), 1e-3);
  // Twice the current, four times the difference.
  cell.SetHeaterCurrent(4.0);
  EXPECT_DOUBLE_EQ(cell.SteadyTemperatureDifference(), 16.0);
}

TEST(Cell_Model, SyntheticTablesAreMarkedAndFollowTheFunctions) {
  CrandelBench bench;
  std::ifstream in(morvelan::JoinPath(bench.State().ParametersFolder, "Etermajz.tcd"));
  std::string header, line;
  std::getline(in, header);
  EXPECT_EQ(header.rfind("SYNTHETIC", 0), 0u);
  int lines = 0;
  while (std::getline(in, line)) {
    double t = 0, u = 0, s = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf", &t, &u, &s), 3) << line;
    EXPECT_NEAR(u, SyntheticThermocoupleVoltage(2, t + 273.15), 1e-3);
    ++lines;
  }
  EXPECT_GT(lines, 900);
  EXPECT_LE(lines, 2000);  // the tables hold at most 2000 points
  std::ifstream diode(morvelan::JoinPath(bench.State().ParametersFolder, "Dioda0.tkv"));
  std::getline(diode, header);
  EXPECT_EQ(header.rfind("SYNTHETIC", 0), 0u);
  // Diode voltage falls as the temperature rises.
  EXPECT_GT(SyntheticDiodeVoltage(4), SyntheticDiodeVoltage(300));
}

TEST(Run_Warnings, LoggedShownInTheStatusAreaAndBoxedAtTheEnd) {
  CrandelBench bench;
  bench.State().MeasurementOn = true;
  QueueRunWarning("Heater current limited");
  QueueRunWarning("Program file not written");
  EXPECT_EQ(bench.View.Texts("RunWarning"),
            (std::vector<std::string>{"Heater current limited", "Program file not written"}));
  // A nested command's ShowMessages does not show the run's warnings.
  morvelan::AddMessage("nested");
  morvelan::ShowMessages();
  ASSERT_EQ(bench.Prompter.Messages().size(), 1u);
  EXPECT_EQ(bench.Prompter.Messages()[0], "nested");
  std::ifstream log(morvelan::JoinPath(bench.State().DataDirectory, Measurement_Log_Name));
  std::string line;
  int entries = 0;
  while (std::getline(log, line)) entries += line.find(": Heater current limited []") != std::string::npos ||
                                            line.find(": Program file not written []") != std::string::npos;
  EXPECT_EQ(entries, 2);
  ShowRunWarnings();
  ASSERT_EQ(bench.Prompter.Messages().size(), 2u);
  EXPECT_EQ(bench.Prompter.Messages()[1], "Heater current limited\r\nProgram file not written");
  EXPECT_TRUE(bench.State().RunWarnings.empty());
  ShowRunWarnings();  // nothing kept: no box
  EXPECT_EQ(bench.Prompter.Messages().size(), 2u);
}

}  // namespace
}  // namespace crandel
