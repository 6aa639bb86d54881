// The results file written and read back, older heads, the sample header
// line and its parser, and a lost record kept as a run warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "suite/common/unit_pom.h"
#include "suite/crandel/control/reading_cycle.h"
#include "suite/crandel/files/data_files.h"
#include "suite/crandel/instruments/odpor.h"
#include "suite/crandel/measurement/program.h"
#include "suite/crandel/measurement/run.h"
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

// Lines of a file (CR LF cut), none when it is absent.
std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A data folder that cannot be made (its path runs through a regular file):
// every writer warns once per file, keeps its records and writes them ahead
// of the next record once the folder can be made; the run's end puts what
// is still held into the settings folder.
TEST(Data_Files, UnmakeableDataFolderKeepsEveryRecord) {
  namespace fs = std::filesystem;
  CrandelBench bench;
  CrandelState& st = bench.State();
  const fs::path blocker = bench.Root / "blocked";
  std::ofstream(blocker) << "a file, not a folder\n";
  st.DataDirectory = (blocker / "data").string();
  st.Methods.DataFile = (blocker / "data" / "m.txt").string();
  Readings[Ch_Tabs].Active = true;
  const struct {
    const char* ext;
    bool (*write)();
  } writers[] = {{".txt", [] { return WriteResultLine(".txt"); }},
                 {".raw", WriteRawLine},
                 {".merstab", WriteMerstab},
                 {".ssedat", WriteSsedat},
                 {".mertep", WriteMertep}};
  for (int round = 0; round < 2; ++round)
    for (const auto& w : writers) EXPECT_FALSE(w.write()) << w.ext;
  // One warning per file, naming it, in the status area and the settings
  // folder's log; no box during the run.
  ASSERT_EQ(st.RunWarnings.size(), std::size(writers));
  for (size_t k = 0; k < std::size(writers); ++k)
    EXPECT_NE(st.RunWarnings[k].find(std::string("m") + writers[k].ext + ": File access error #"), std::string::npos)
        << st.RunWarnings[k];
  EXPECT_EQ(bench.View.Texts("RunWarning").size(), std::size(writers));
  EXPECT_EQ(lines_of(bench.Root / "settings" / Measurement_Log_Name).size(), std::size(writers));
  EXPECT_TRUE(bench.Prompter.calls.empty());

  // The folder can be made again: the two held records go ahead of the third.
  fs::remove(blocker);
  for (const auto& w : writers) {
    EXPECT_TRUE(w.write()) << w.ext;
    const std::vector<std::string> lines = lines_of(blocker / "data" / (std::string("m") + w.ext));
    ASSERT_EQ(lines.size(), 5u) << w.ext;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), lines[1]), 1) << w.ext;
  }
  EXPECT_EQ(st.RunWarnings.size(), std::size(writers));

  // Blocked again until the run's end: the settings folder takes the
  // records, with a warning naming where they are.
  fs::remove_all(blocker);
  std::ofstream(blocker) << "a file again\n";
  st.RunWarnings.clear();
  EXPECT_FALSE(WriteMerstab());
  EXPECT_FALSE(WriteMerstab());
  EXPECT_FALSE(WriteHeldRecords(false));
  EXPECT_TRUE(WriteHeldRecords(true));
  const std::vector<std::string> saved = lines_of(bench.Root / "settings" / "m.merstab");
  EXPECT_EQ(saved.size(), 4u);
  ASSERT_EQ(st.RunWarnings.size(), 2u);
  EXPECT_NE(st.RunWarnings[1].find("2 records saved in " + (bench.Root / "settings" / "m.merstab").string()),
            std::string::npos)
      << st.RunWarnings[1];
  EXPECT_TRUE(WriteHeldRecords(true));
  EXPECT_EQ(st.RunWarnings.size(), 2u);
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

// The raw record's last number, the gradient-correction code: the retries of
// the point, but -1 on a first pass whose voltmeter-range repeat is pending
// and that had no gradient correction.
TEST(Data_Files, GradientCorrectionCodeMarksAPendingRangeRepeat) {
  struct Case {
    bool pending;
    int retries;
    int code;
  };
  for (const Case& c : {Case{false, 0, 0}, Case{false, 2, 2}, Case{true, 0, -1}, Case{true, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << "pending " << c.pending << " retries " << c.retries);
    CrandelBench bench;
    bench.State().Methods.DataFile = (bench.Root / "data" / "g.txt").string();
    crandel::Run.RangeRepeatPending = c.pending;
    crandel::Run.GradientRetries = c.retries;
    ASSERT_TRUE(WriteRawLine());
    std::ifstream in(bench.Root / "data" / "g.raw");
    std::string line, record;
    while (std::getline(in, line)) record = line;
    std::istringstream words(record);
    std::string word, last;
    while (words >> word) last = word;
    EXPECT_EQ(last, std::to_string(c.code)) << record;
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
// since 30.12.1899 (scripts/references/make-crandel-day-numbers-reference).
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
