// The results file written and read back, older heads, the sample header
// line and its parser, and a lost record kept as a run warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <fstream>
#include <sstream>

#include "suite/common/unit_pom.h"
#include "suite/crandel/control/reading_cycle.h"
#include "suite/crandel/files/data_files.h"
#include "suite/crandel/instruments/odpor.h"
#include "suite/crandel/measurement/program.h"
#include "suite/crandel/measurement/seebeck.h"
#include "suite/crandel/tests/bench.h"

namespace crandel {
namespace {

TEST(Data_Files, ResultsRoundTripAndOlderHeads) {
  CrandelBench bench;
  CrandelState& st = bench.State();
  st.Sample.Sample_ID = "[S12]";
  st.Sample.Header = "Bi2Te3 bar";
  st.Sample.Contact_Dist_mm = 2, st.Sample.Width_mm = 1.5, st.Sample.Thickness_mm = 1, st.Sample.Length_mm = 6;
  st.Methods.DataFile = (bench.Root / "data" / "r.txt").string();
  const double temps[5] = {300, 290, 280, 270, 260};
  for (int k = 0; k < 5; ++k) {
    Seebeck.R.Tab_low = temps[k];
    Seebeck.R.Tabs = temps[k] + 0.5;
    Seebeck.R.dT = 1.0;
    Seebeck.R.S = -85 + k;
    Seebeck.R.L = 1.5;
    ResistivityResult.Temperature = temps[k];
    ResistivityResult.ResistivityMOhmCm = 200 * std::exp(0.01 * k);
    double ea = 0, mid = 0;
    ResistivityResult.ActivationValid =
        OdporActivationEnergy(temps[k], ResistivityResult.ResistivityMOhmCm * 1e-5, 0, ea, mid);
    ResistivityResult.ActivationEnergy = ea;
    ResistivityResult.ActivationTemperature = mid;
    ASSERT_TRUE(WriteResultLine(".txt"));
  }
  const std::vector<MeasuredRow> none;
  OdporResetHistory();
  ASSERT_TRUE(ReadResultsFile(st.Methods.DataFile, true));
  ASSERT_EQ(MeasuredData.Rows.size(), 5u);
  for (int k = 0; k < 5; ++k) {
    const MeasuredRow& r = MeasuredData.Rows[static_cast<size_t>(k)];
    EXPECT_DOUBLE_EQ(r.Tab_low, temps[k]);
    EXPECT_NEAR(r.S, -85 + k, 1e-3);
    EXPECT_EQ(r.EaValid, k >= 2);
  }
  EXPECT_FALSE(MeasuredData.FieldColumn);
  // The header line: one pair of brackets around the ID, dimensions read back.
  EXPECT_EQ(st.Sample.Sample_ID, "S12");
  EXPECT_NEAR(st.Sample.Width_mm, 1.5, 1e-9);
  EXPECT_NEAR(st.Sample.Length_mm, 6, 1e-9);
  EXPECT_EQ(st.Sample.Date.rfind("Date=", 0), 0u);
  // Older heads keep their meanings.
  const std::string old = (bench.Root / "data" / "old.txt").string();
  std::ofstream(old) << "[X]\r\n   Tabs   Seb_mA   dTther     mW   mm2s-1\r\n 100.00    0.75    0.40    1.25    2.50\r\n";
  ASSERT_TRUE(ReadResultsFile(old, true));
  ASSERT_EQ(MeasuredData.Rows.size(), 1u);
  EXPECT_DOUBLE_EQ(MeasuredData.Rows[0].Tabs, 100.4);
  EXPECT_DOUBLE_EQ(MeasuredData.Rows[0].Pnet, 1.25);
  EXPECT_DOUBLE_EQ(MeasuredData.Rows[0].D, 2.5);
  EXPECT_DOUBLE_EQ(st.Methods.GradientCurrent, 0.75);
}

TEST(Data_Files, LostRecordIsAWarningNotABox) {
  CrandelBench bench;
  CrandelState& st = bench.State();
  st.Methods.DataFile = (bench.Root / "data" / "gone" / "r.txt").string();
  EXPECT_FALSE(WriteResultLine(".txt"));
  ASSERT_EQ(st.RunWarnings.size(), 1u);
  EXPECT_NE(st.RunWarnings[0].find("r.txt: File access error #"), std::string::npos);
  EXPECT_TRUE(bench.Prompter.calls.empty());
  EXPECT_FALSE(bench.View.Texts("RunWarning").empty());
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

int numbers_in(const std::string& line) {
  int n = 0;
  for (std::string rest = morvelan::CompactSpaces(line), w; !rest.empty(); ++n) morvelan::CutHead(rest, w, ' ');
  return n;
}

TEST(Data_Files, StabilitySpinSeebeckAndAllReadings) {
  CrandelBench bench;
  CrandelState& st = bench.State();
  st.Methods.DataFile = (bench.Root / "data" / "m.txt").string();
  Readings[Ch_H].Average = 0.12345;
  const std::string merstab = MerstabLineText();
  EXPECT_EQ(numbers_in(merstab), 14);
  EXPECT_NE(merstab.find("  0.1235 "), std::string::npos) << merstab;
  // Tdn of the spin-Seebeck file: 0 with both down-stream channels off,
  // TdnB with only channel 7 on.
  Readings[Ch_Tdown].Average = 5, Readings[Ch_Theat].Average = 7;
  Readings[Ch_Tdown].Active = Readings[Ch_Theat].Active = false;
  auto tdn = [] {
    std::string rest = morvelan::CompactSpaces(SsedatLineText()), w;
    for (int k = 0; k < 5; ++k) morvelan::CutHead(rest, w, ' ');
    return w;
  };
  EXPECT_EQ(tdn(), "0.000");
  Readings[Ch_Theat].Active = true;
  EXPECT_EQ(tdn(), "7.000");
  // Every ".mertep" line has 34 columns; nothing without an active channel.
  Readings[Ch_Theat].Active = false;
  EXPECT_FALSE(WriteMertep());
  Readings[Ch_Tabs].Active = true;
  ASSERT_TRUE(WriteMertep());
  std::ifstream in(bench.Root / "data" / "m.mertep");
  std::string header, heads, record;
  std::getline(in, header);
  std::getline(in, heads);
  std::getline(in, record);
  EXPECT_EQ(numbers_in(record), 34);
  EXPECT_EQ(morvelan::CompactSpaces(heads).find("Date(d) Timex(s) Timet(s) Treg[K]"), 0u) << heads;
  ASSERT_TRUE(WriteMerstab());
  ASSERT_TRUE(WriteSsedat());
  std::ifstream ssedat(bench.Root / "data" / "m.ssedat");
  std::string first;
  std::getline(ssedat, first);
  EXPECT_NE(first.find("[lxly="), std::string::npos);
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

TEST(Data_Files, RawRecordMatchesItsHeads) {
  for (const std::vector<std::string>& cell : {std::vector<std::string>{}, std::vector<std::string>{"-MeasCell_HTSebBulk"}}) {
    CrandelBench bench(cell);
    CrandelState& st = bench.State();
    st.Methods.DataFile = (bench.Root / "data" / "w.txt").string();
    MultKeit.RangeIndex = 2;
    CycleState.SeebeckTrig = 10;
    CycleState.SeebeckNplc = 2;
    ASSERT_TRUE(WriteRawLine());
    std::ifstream in(bench.Root / "data" / "w.raw");
    std::string header, heads, record;
    std::getline(in, header);
    std::getline(in, heads);
    std::getline(in, record);
    EXPECT_EQ(numbers_in(heads), numbers_in(record)) << heads << "\n" << record;
    EXPECT_NE(record.find(" 0.201002 "), std::string::npos) << record;
    EXPECT_EQ(header.find("[Dimensions"), std::string::npos);  // mode 0: no dimensions
  }
}

}  // namespace
}  // namespace crandel

#include "suite/crandel/bus/ieee_bus.h"

namespace crandel {
namespace {

TEST(Data_Files, Lake336CalibrationLog) {
  CrandelBench bench;
  CrandelState& st = bench.State();
  std::string text;
  EXPECT_FALSE(WriteLake336Log(text));
  EXPECT_EQ(text, "LakeShore336 - connection ERROR");
  ASSERT_TRUE(IeeeOpen(13, Lake336.Handle));
  st.Methods.DataFile.clear();
  Readings[Ch_Treg].LastValue = 77.25;
  ASSERT_TRUE(WriteLake336Log(text));
  ASSERT_TRUE(WriteLake336Log(text));
  std::string path = morvelan::JoinPath(st.DataDirectory, "Test.lake336");
  EXPECT_EQ(text.substr(0, path.size() + 2), path + "\r\n");
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 3u);  // one head, two records
  EXPECT_EQ(lines[0].substr(0, 24), "      T[K]      SensorA ");
  EXPECT_EQ(lines[1].substr(0, 11), "    77.250 ");
  EXPECT_EQ(lines[1].back(), '\r');
  // T, four sensors, Vup, Vdown and the day count (no diode voltage).
  std::istringstream fields(lines[2]);
  int n = 0;
  for (std::string f; fields >> f;) ++n;
  EXPECT_EQ(n, 8);
  IeeeClose(Lake336.Handle);
}

}  // namespace
}  // namespace crandel

#include <ctime>

#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"

namespace crandel {
namespace {

// The raw record's date, time and day number against Python's count of days
// since 30.12.1899 (scripts/make-crandel-day-numbers-reference).
TEST(Data_Files, DayNumbersMatchAnIndependentCount) {
  std::ifstream golden(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/day_numbers.txt");
  std::string date, time;
  double days = 0;
  int rows = 0;
  while (golden >> date >> time >> days) {
    ++rows;
    CrandelBench bench;
    morvelan::VirtualClock clock(0, days);
    morvelan::ClockScope scope(clock);
    bench.State().Methods.DataFile = (bench.Root / "data" / "d.txt").string();
    ASSERT_TRUE(WriteRawLine());
    std::ifstream in(bench.Root / "data" / "d.raw");
    std::string line, record;
    while (std::getline(in, line)) record = line;
    const std::string expected = date + " " + time + " " + morvelan::FormatText("%12.4f", days);
    EXPECT_NE(record.find(expected), std::string::npos) << expected << "\n" << record;
    EXPECT_NEAR(morvelan::Now(), days, 1e-9);
  }
  EXPECT_EQ(rows, 6);
  // The real clock counts local time from the same day: 1.1.1970 is day 25569.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const double real = morvelan::RealClock().NowDateTime();
  EXPECT_NEAR(real, 25569 + static_cast<double>(now + local.tm_gmtoff) / 86400, 2.0 / 1440);
}

}  // namespace
}  // namespace crandel
