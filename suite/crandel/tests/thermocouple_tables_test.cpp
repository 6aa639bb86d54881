// Thermocouple and diode tables: loading (sensitivities from neighbours, the
// 2000-point limit, a missing table), windows and interpolation against
// functions they must reproduce, the range limits of each conversion, the
// standard diode curve against numpy's Chebyshev evaluation, and the
// synthetic tables of the simulated cell.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/measurement/thermocouple_tables.h"
#include "suite/crandel/tests/bench.h"

namespace crandel {
namespace {

// Writes the type E table of the bench's cell: header, then "t U [S]" lines.
void write_table(CrandelBench& bench, int n, const std::function<std::string(int)>& line) {
  std::ofstream f(morvelan::JoinPath(bench.State().ParametersFolder, "Etermajz.tcd"), std::ios::binary);
  f << "test table\r\n";
  for (int i = 1; i <= n; ++i) f << line(i) << "\r\n";
  f << "\r\n  \r\n";  // trailing blank lines are no points
}

TEST(Thermocouple_Tables, LoadingFillsSensitivitiesAndKeeps2000Points) {
  CrandelBench bench;
  // U = 10 t + t^2 (t in degC), sensitivities left empty, one line with a decimal comma.
  write_table(bench, 5, [](int i) {
    const double t = i - 1;
    return i == 3 ? std::string("2,0 24") : morvelan::FormatText("%g %g", t, 10 * t + t * t);
  });
  TcLoadTable();
  const TcTableType& t = Thermocouples.TcTable;
  ASSERT_EQ(t.Count, 5);
  EXPECT_DOUBLE_EQ(t.T[1], 273.15);
  EXPECT_DOUBLE_EQ(t.U[3], 24);
  EXPECT_DOUBLE_EQ(t.S[1], (11 - 0) / 1.0);      // points 1 and 2
  EXPECT_DOUBLE_EQ(t.S[3], (39 - 11) / 2.0);     // neighbours
  EXPECT_DOUBLE_EQ(t.S[5], (56 - 39) / 1.0);     // the last two
  // 2100 lines: 2000 points, the last holding the 2100th line.
  write_table(bench, 2100, [](int i) { return morvelan::FormatText("%d %d 7", i, 5 * i); });
  TcLoadTable();
  EXPECT_EQ(t.Count, 2000);
  EXPECT_DOUBLE_EQ(t.U[2000], 10500);
  EXPECT_DOUBLE_EQ(t.U[1999], 9995);
  EXPECT_DOUBLE_EQ(t.S[2000], 7);
  // A missing table: an empty table, the message queued, conversions 0.
  std::filesystem::remove(morvelan::JoinPath(bench.State().ParametersFolder, "Etermajz.tcd"));
  TcLoadTable();
  EXPECT_EQ(t.Count, 0);
  EXPECT_EQ(TcVoltage(300), 0);
  const std::vector<std::string> pending = morvelan::PendingMessages();
  ASSERT_FALSE(pending.empty());
  EXPECT_EQ(pending.back(), "Thermocouple table " + t.FileName + " not found");
}

// A damaged line of a calibration table (no number, a missing voltage, a
// blank line, a temperature below absolute zero) is no point at 0: it is
// skipped, and one warning names how many and the first. An empty
// sensitivity is still taken from the neighbours.
TEST(Thermocouple_Tables, DamagedLinesAreSkippedWithAWarning) {
  CrandelBench bench;
  const std::string file = morvelan::JoinPath(bench.State().ParametersFolder, "Etermajz.tcd");
  const struct {
    const char* line;
    int skipped;
  } cases[] = {{"x7#", 1}, {"5", 1}, {"", 1}, {"-300 5", 1}, {"6 66 abc", 1}, {"6 66", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    morvelan::ClearMessages();
    write_table(bench, 8, [&](int i) { return i == 6 ? std::string(c.line) : morvelan::FormatText("%d %d", i, 11 * i); });
    TcLoadTable();
    const TcTableType& t = Thermocouples.TcTable;
    ASSERT_EQ(t.Count, 8 - c.skipped);
    EXPECT_DOUBLE_EQ(t.U[5], 55);
    EXPECT_DOUBLE_EQ(t.U[6], c.skipped ? 77 : 66);
    EXPECT_DOUBLE_EQ(t.S[3], 11);
    if (c.skipped)
      EXPECT_EQ(morvelan::PendingMessages(),
                std::vector<std::string>{file + ": Warning: 1 line(s) without a table point skipped, the first: line 7"});
    else
      EXPECT_TRUE(morvelan::PendingMessages().empty());
  }
  // The diode tables skip theirs alike.
  const std::string diode = morvelan::JoinPath(bench.State().ParametersFolder, "Dioda0.tkv");
  std::ofstream(diode, std::ios::binary) << "test diode\r\n10 1.5\r\n20 1,4\r\nV\r\n30\r\n40 1.2\r\n";
  morvelan::ClearMessages();
  DiodeLoadTables();
  ASSERT_EQ(Thermocouples.DiodeTables.size(), 1u);
  EXPECT_EQ(Thermocouples.DiodeTables[0].Count, 3);
  EXPECT_DOUBLE_EQ(Thermocouples.DiodeTables[0].T[3], 40);
  EXPECT_EQ(morvelan::PendingMessages(),
            std::vector<std::string>{diode + ": Warning: 2 line(s) without a table point skipped, the first: line 4"});
}

TEST(Thermocouple_Tables, InterpolationReproducesItsFunctions) {
  CrandelBench bench;
  // Linear, N = 2 and P = 2: halfway in voltage is halfway in temperature.
  write_table(bench, 40, [](int i) { return morvelan::FormatText("%d %g", i, 3.0 * i + 0.05 * i * i); });
  TcLoadTable();
  const double u10 = 30 + 5, u11 = 33 + 6.05;
  EXPECT_NEAR(TcTemperature(0.5 * (u10 + u11)), 273.15 + 10.5, 1e-12);
  // T a quadratic of U: 3 points and 3 coefficients give it back.
  auto t_of_u = [](double u) { return 273.65 + 0.3 * u + 0.002 * u * u; };
  write_table(bench, 50, [&](int i) { return morvelan::FormatText("%.15g %d", t_of_u(i) - 273.15, i); });
  TcLoadTable();
  Thermocouples.TcPoints = 3;
  Thermocouples.TcOrder = 3;
  for (double u : {1.3, 10.37, 25.5, 49.9}) EXPECT_NEAR(TcTemperature(u), t_of_u(u), 1e-9) << u;
  // U a quadratic of T (a low-temperature table, t below 0 degC).
  auto u_of_t = [](double k) { return 3 + 0.5 * k + 0.01 * k * k; };
  write_table(bench, 51, [&](int i) { return morvelan::FormatText("%.15g %.15g", 9.0 + i - 273.15, u_of_t(9.0 + i)); });
  TcLoadTable();
  for (double k : {10.2, 23.4, 59.9}) EXPECT_NEAR(TcVoltage(k), u_of_t(k), 1e-9) << k;
  // 4 K below the first point still interpolates, 6 K below gives 0; above the last, 0.
  EXPECT_NEAR(TcVoltage(6.0), u_of_t(6.0), 1e-9);
  EXPECT_EQ(TcVoltage(4.0), 0);
  EXPECT_EQ(TcVoltage(60.5), 0);
  EXPECT_EQ(TcSensitivity(9.5), 0);  // the sensitivity has no 5 K margin
  // A reference of 0 or below is ignored; above 0 its voltage is added.
  const double u = u_of_t(30);
  EXPECT_DOUBLE_EQ(TcTemperatureFromVoltage(0, u), TcTemperature(u));
  EXPECT_DOUBLE_EQ(TcTemperatureFromVoltage(-5, u), TcTemperature(u));
  EXPECT_NEAR(TcTemperatureFromVoltage(20, u - u_of_t(20)), 30, 1e-9);
}

TEST(Thermocouple_Tables, DiodeStandardCurveAgainstChebval) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/diode_standard_curve.txt");
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    double v = 0, want = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf", &v, &want), 2);
    EXPECT_NEAR(DiodeStandardCurve(v), want, 1e-9) << v;
    ++n;
  }
  EXPECT_EQ(n, 261);
  EXPECT_EQ(DiodeStandardCurve(0.39), -1);
  EXPECT_EQ(DiodeStandardCurve(1.70), -1);
  EXPECT_EQ(DiodeTemperature(0, 1.0), DiodeStandardCurve(1.0));
}

TEST(Thermocouple_Tables, SyntheticTablesOfTheSimulatedCell) {
  CrandelBench bench({"-MeasCell_HTSebBulk"});  // type S
  TepVoltLoadAll();
  EXPECT_EQ(Thermocouples.TcTable.FileName, morvelan::JoinPath(bench.State().ParametersFolder, "Stermajz.tcd"));
  for (double k : {300.0, 555.5, 990.0}) {
    EXPECT_NEAR(TcVoltage(k), SyntheticThermocoupleVoltage(0, k), 0.01) << k;
    EXPECT_NEAR(TcTemperature(SyntheticThermocoupleVoltage(0, k)), k, 0.01) << k;
  }
  ASSERT_EQ(Thermocouples.DiodeTables.size(), 1u);
  EXPECT_EQ(Thermocouples.DiodeTables[0].Name, "Dioda0");
  EXPECT_NEAR(DiodeTemperature(1, SyntheticDiodeVoltage(77.3)), 77.3, 1e-3);
  EXPECT_EQ(DiodeTemperature(1, 2.0), 0);  // above the first voltage
  EXPECT_EQ(DiodeTemperature(2, 1.0), 0);  // no second table
  // Wire corrections of the type in use.
  EXPECT_DOUBLE_EQ(TcWireSeebeck(26.85), 5.0 - 0.0125 * 300.0);
  EXPECT_EQ(TcWireSeebeckE(300), 0);
}

}  // namespace
}  // namespace crandel
