// Sequential mode over numbered series of small data files with a stand-in
// run: command words, console answers, naming of the data files, the kept
// copies, the log and the console report.
#include <algorithm>

#include "engine/app/main_program.h"
#include "engine/app/tests/driver_test_support.h"
#include "runtime/console.h"
#include "runtime/text.h"

namespace brovenix {
namespace {

using testing::Golden;
using testing::Lines_Of;
using testing::Driver_Folder_Test;
using testing::Stop_Status_Of;

class Sequential_Mode : public Driver_Folder_Test {
 protected:
  void SetUp() override {
    Driver_Folder_Test::SetUp();
    Install_Stand_In();
  }
  // A further case of a test: an empty folder, fresh stores, the stand-in
  // and the control file again (the folder and the way back to the first
  // folder stay those of the test).
  void Start_Case() {
    Clear_Folder();
    testing::Reset_Run_Setup();
    testing::Reset_Driver();
    names_.clear();
    write_summary_ = true;
    patterns_ = 1;
    Install_Stand_In();
  }
  void Install_Stand_In() {
    // Stands in for a run: writes the files a run leaves and the chi-square
    // that the report shows, and remembers the data file it was given.
    Problem_Run_Stand_In = [this](int32_t) {
      const std::string code = rt::trim(JOB_NAMES.CODFIL);
      const std::string data = rt::trim(JOB_NAMES.DATA_FILE(1));
      names_.push_back(data);
      Write_File(code + ".out", "listing of " + data + "\n");
      if (write_summary_) Write_File(code + ".sum", "summary of " + data + "\n");
      Write_File(code + ".prf", "profile of " + data + "\n");
      Write_File(code + "1.hkl", "reflections of " + data + "\n");
      Write_File(code + "1.mic", "microstructure\n");
      Write_File(code + "_size_1.siz", "size\n");
      Write_File(code + "_1.dis", "distances\n");
      RUN_ARRAYS.NPATT = patterns_;
      RUN_ARRAYS.Nph = 1;
      for (int32_t j = 1; j <= patterns_; ++j) {
        Write_File(code + "_" + std::to_string(j) + ".prf", "profile " + std::to_string(j) + "\n");
        if (Run_Mode.MULTI_PATTERN) JOB_NAMES.DATA_FILE(j) = rt::fit("data/p" + std::to_string(j) + "_" + std::to_string(names_.size()), Name_Length);
      }
      PATTERN_STATISTICS.Chi2(1) = 1.5f;
      WRITE_MESSAGE("run of " + data);
    };
    Write_File("job.pcr", "control file\n");
  }
  Sequential_End Run(const std::string& words) { return SEQUENTIAL_RUN(words, 508); }

  std::vector<std::string> names_;
  bool write_summary_ = true;
  int32_t patterns_ = 1;
};

// A single-pattern report line: columns 6 and 70 as the console shows them.
std::string Report_Line(const std::string& file, const std::string& chi2) {
  std::string line = std::string(5, ' ') + " ## Brovenix processing " + file;
  line.resize(69, ' ');
  return line + ": Chi2 = " + chi2;
}

TEST_F(Sequential_Mode, PaddedSeriesKeepsCopiesAndWritesLogAndReport) {
  for (const char* f : {"yy0008.dat", "yy0009.dat", "yy0010.dat", "yy0011.dat", "yy0012.dat"}) Write_File(f);
  rt::ConsoleCapture console;
  EXPECT_EQ(Run("job yy 8 12 y y y y n n"), Sequential_End::Normal);
  EXPECT_EQ(names_, (std::vector<std::string>{"yy0008", "yy0009", "yy0010", "yy0011", "yy0012"}));
  EXPECT_EQ(SEQUENTIAL_SETTINGS.N_PROCESSED, 5);
  EXPECT_FALSE(SEQUENTIAL_SETTINGS.WAIT_AT_END);
  EXPECT_EQ(Message_Unit, Log_Unit);

  std::string expected = Golden("sequential_console_start.txt");
  for (const char* f : {"yy0008.dat", "yy0009.dat", "yy0010.dat", "yy0011.dat", "yy0012.dat"})
    expected += Report_Line(f, "    1.50    ") + "\n";
  EXPECT_EQ(console.out(), expected + Golden("sequential_console_end.txt"));

  for (int n = 8; n <= 12; ++n) {
    const std::string k = std::to_string(n);
    const std::string data = n < 10 ? "yy000" + k : "yy00" + k;
    EXPECT_EQ(Read_File("job_" + k + ".pcr"), "control file\n");
    EXPECT_EQ(Read_File("job_" + k + ".sum"), "summary of " + data + "\n");
    EXPECT_EQ(Read_File(data + ".prf"), "profile of " + data + "\n");
    EXPECT_EQ(Read_File(data + "_1.hkl"), "reflections of " + data + "\n");
    for (const std::string& kept : {data + "_1.mic", data + "_size_1.siz", data + "_1.dis"}) EXPECT_TRUE(Exists(kept)) << kept;
    EXPECT_FALSE(Exists(data + "_strain_1.str"));  // no source, passed over
  }
  EXPECT_FALSE(Exists("job.out"));
  EXPECT_FALSE(Exists("job.sum"));

  rt::close_all_units();
  const auto log = Lines_Of(Read_File("job.log"));
  const auto header = Lines_Of(Golden("sequential_log_header.txt"));
  ASSERT_GE(log.size(), header.size() + 10);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + header.size()), header);
  EXPECT_EQ(log[header.size()], " => run of yy0008");
  EXPECT_EQ(log[header.size() + 1], std::string(80, '-'));
  EXPECT_EQ(log.back(), std::string(80, '-'));
}

// A run that ends abnormally (a diverged refinement) is reported as failed,
// never with the chi-square of the run before it; the end of the series
// says so in place of "Normal end", and the process fails.
TEST_F(Sequential_Mode, DivergedFileIsReportedFailed) {
  for (const char* f : {"yy1.dat", "yy2.dat", "yy3.dat"}) Write_File(f);
  const auto run_well = Problem_Run_Stand_In;
  int32_t runs = 0;
  Problem_Run_Stand_In = [&](int32_t choice) {
    run_well(choice);
    if (++runs == 2) {
      PATTERN_STATISTICS.Chi2(1) = 9.9e9f;  // not a result: the run diverged
      Run_Mode.ABNORMAL_END = true;
    } else {
      PATTERN_STATISTICS.Chi2(1) = runs == 1 ? 1.5f : 2.5f;
    }
  };
  rt::ConsoleCapture console;
  EXPECT_EQ(Run("job yy 1 3 n n n n n n"), Sequential_End::Normal);
  EXPECT_TRUE(Run_Mode.ABNORMAL_END);  // the exit status of the process
  const auto out = Lines_Of(console.out());
  auto has = [&](const std::string& line) { return std::find(out.begin(), out.end(), line) != out.end(); };
  EXPECT_TRUE(has(Report_Line("yy1.dat", "    1.50    "))) << console.out();
  EXPECT_TRUE(has(Report_Line("yy3.dat", "    2.50    "))) << console.out();
  EXPECT_TRUE(has("      ## Brovenix processing yy2.dat: FAILED (the refinement diverged), no refined results, details "
                  "in job.log"))
      << console.out();
  EXPECT_EQ(console.out().find("yy2.dat", console.out().find("yy2.dat") + 1), std::string::npos) << console.out();
  EXPECT_TRUE(has(" => Number of processed files:     2")) << console.out();
  EXPECT_TRUE(has(" => Number of failed files:        1")) << console.out();
  EXPECT_TRUE(has(" => Abnormal end: some files failed...Details in job.log file")) << console.out();
  EXPECT_EQ(console.out().find("Normal end"), std::string::npos) << console.out();
  rt::close_all_units();
  EXPECT_NE(Read_File("job.log").find(" => Sequential mode: the run on yy2.dat FAILED (the refinement diverged)"),
            std::string::npos);

}

// A run that stops (its data file refused when read) fails that file alone:
// the console, the log and the kept summary say why, the files the run had
// open are closed (a control file being written whole left as it was), and
// the next file of the series runs. Both ways a stop comes: a message
// written before it, or the stop's own text.
TEST_F(Sequential_Mode, StoppedRunFailsItsFileAndTheSeriesGoesOn) {
  const std::string refusal =
      "Error reading the data file yy2.dat, line 10: the line is not a line of numbers: value 1 (\"1E39\") is not a "
      "finite number";
  struct Case {
    bool message_before;  // STOP_MESSAGE, else a stop carrying its text
  };
  for (const Case c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.message_before ? "message, then a stop" : "a stop with its text");
    Start_Case();
    for (const char* f : {"yy1.dat", "yy2.dat", "yy3.dat"}) Write_File(f);
    const auto run_well = Problem_Run_Stand_In;
    int32_t runs = 0;
    Problem_Run_Stand_In = [&](int32_t choice) {
      if (++runs != 2) return run_well(choice);
      for (int32_t unit : {Listing_Unit, Summary_Unit})
        rt::open(unit, {.file = unit == Listing_Unit ? "job.out" : "job.sum", .status = rt::Status::Replace,
                        .action = rt::Action::Write});
      rt::open(1, {.file = "job.pcr", .status = rt::Status::Replace, .action = rt::Action::Write, .whole = true});
      rt::write_line(1, "half of a new control file");
      WRITE_MESSAGE(" => Reading intensity file of pattern  1  yy2.dat");
      if (!c.message_before) throw rt::Stop(Fatal_Stop_Status, refusal);
      STOP_MESSAGE(refusal, 1);
    };
    rt::ConsoleCapture console;
    EXPECT_EQ(Run("job yy 1 3 n n n n n n"), Sequential_End::Normal);
    EXPECT_TRUE(Run_Mode.ABNORMAL_END);
    EXPECT_EQ(names_, (std::vector<std::string>{"yy1", "yy3"}));
    const auto out = Lines_Of(console.out());
    auto has = [&](const std::string& line) { return std::find(out.begin(), out.end(), line) != out.end(); };
    EXPECT_TRUE(has("      ## Brovenix processing yy2.dat: FAILED (the run stopped: " + refusal +
                    "), no refined results, details in job.log"))
        << console.out();
    EXPECT_TRUE(has(Report_Line("yy3.dat", "    1.50    "))) << console.out();
    EXPECT_TRUE(has(" => Number of processed files:     2")) << console.out();
    EXPECT_TRUE(has(" => Number of failed files:        1")) << console.out();
    for (int32_t unit : {1, Listing_Unit, Summary_Unit}) EXPECT_FALSE(rt::is_open(unit)) << unit;
    EXPECT_EQ(Read_File("job_2.pcr"), "control file\n");
    EXPECT_EQ(Read_File("job_2.sum"), " => Sequential mode: the run stopped: " + refusal + "\n");
    EXPECT_EQ(Read_File("job_3.sum"), "summary of yy3\n");
    rt::close_all_units();
    EXPECT_NE(Read_File("job.log").find(" => Sequential mode: the run on yy2.dat FAILED (the run stopped: " + refusal +
                                        "); its control file was not rewritten"),
              std::string::npos)
        << Read_File("job.log");
  }
}

TEST_F(Sequential_Mode, NaturalNamesDescendingOrderAndExtensions) {
  struct Case {
    std::string words;
    std::vector<std::string> files;  // data files present
    std::vector<std::string> runs;   // data-file names of the runs made, in order
  };
  const std::vector<Case> cases = {
      {"job yy 98 101", {"yy98.dat", "yy99.dat", "yy100.dat", "yy101.dat"}, {"yy98", "yy99", "yy100", "yy101"}},
      {"job yy 5 3", {"yy3.dat", "yy4.dat", "yy5.dat"}, {"yy5", "yy4", "yy3"}},
      {"job yy 7 7", {"yy7.dat"}, {"yy7"}},
      {"job yy.xy 1 3", {"yy1.xy", "yy3.xy", "yy2.dat"}, {"yy1", "yy3"}},  // a missing number is skipped
      {"job yy 2 3", {"yy2.xy", "yy2.dat", "yy3.dat"}, {"yy2", "yy3"}},
  };
  for (const Case& c : cases) {
    Start_Case();
    for (const std::string& f : c.files) Write_File(f);
    rt::ConsoleCapture console;
    EXPECT_EQ(Run(c.words + " n n n n n n"), Sequential_End::Normal) << c.words;
    EXPECT_EQ(names_, c.runs) << c.words;
    EXPECT_EQ(SEQUENTIAL_SETTINGS.SEQ_ASCENDING, c.words != "job yy 5 3");
  }
}

TEST_F(Sequential_Mode, NamingFailureFromTheSmallerNumber) {
  Write_File("yy0009.dat");
  Write_File("yy0010.dat");
  rt::ConsoleCapture console;
  EXPECT_EQ(Run("job yy 10 8 n n n n n n"), Sequential_End::Naming_Failure);
  EXPECT_TRUE(names_.empty());
  EXPECT_EQ(console.out(), Golden("sequential_naming_failure.txt"));
  rt::close_all_units();
  const auto log = Lines_Of(Read_File("job.log"));
  EXPECT_EQ(log.back(), " => The code of the starting *.pcr file is:job");
  EXPECT_EQ(log.at(log.size() - 2), "    between  numbers   10 and    8");
}

TEST_F(Sequential_Mode, CommandWordsAndTheirSettings) {
  struct Case {
    std::string words;
    std::vector<bool> saves;  // SAVE_PRF, SAVE_HKL, SAVE_MIC, SAVE_DIS, CALC_FILE, WAIT_AT_END
    int32_t count;
    std::string temp_file;  // empty: none given
    std::string ext;
  };
  const std::vector<Case> cases = {
      {"job yy 1 3", {false, false, false, false, false, true}, 0, "", ".dat"},
      {"job ../yy 1 3", {false, false, false, false, false, true}, 0, "", ".dat"},  // folders keep their dots
      {"job dir.v2/yy.xy 1 3", {false, false, false, false, false, true}, 0, "", ".xy"},
      {"job yy 1 3 yyyyy", {true, true, true, true, true, true}, 0, "", ".dat"},
      {"job yy 1 3 Y y n y Y N 12", {true, true, false, true, true, false}, 12, "", ".dat"},
      {"job yy 1 3 y -temp t.txt", {true, false, false, false, false, true}, 0, "", ".dat"},
      {"job yy 1 3 n n n n n n 40", {false, false, false, false, false, false}, 40, "", ".dat"},
      {"job yy 1 3 n n n n n n multi_pattern", {false, false, false, false, false, false}, 0, "", ".dat"},
      {"job d/yy.xrdmlz 1 3 y y n n n n -temp  temps.txt", {true, true, false, false, false, false}, 0, "temps.txt", ".xrdml"},
      // "1,3" is read as both numbers but taken as one word: "y" then counts as the last number.
      {"job yy 1,3 y y n n n n -temp t", {true, false, false, false, false, true}, 0, "", ".dat"},
  };
  for (const Case& c : cases) {
    testing::Reset_Run_Setup();
    rt::ConsoleCapture console;
    Run(c.words);  // no data files: the naming failure ends each series
    const auto& S = SEQUENTIAL_SETTINGS;
    EXPECT_EQ((std::vector<bool>{S.SAVE_PRF, S.SAVE_HKL, S.SAVE_MIC, S.SAVE_DIS, S.CALC_FILE, S.WAIT_AT_END}), c.saves)
        << c.words;
    EXPECT_EQ(S.N_PROCESSED, c.count) << c.words;
    EXPECT_EQ(S.TEMP_FILE_GIVEN, !c.temp_file.empty()) << c.words;
    EXPECT_EQ(rt::trim(S.TEMP_FILE), c.temp_file) << c.words;
    EXPECT_EQ(rt::trim(JOB_NAMES.DATA_EXT(1)), c.ext) << c.words;
    EXPECT_EQ(rt::trim(JOB_NAMES.CODFIL), "job");
  }
}

// The older build's earlier sequential mode: no file of sample temperatures
// and its own banner line between two lines of 76 dashes.
TEST_F(Sequential_Mode, OlderBuildKnowsNoTemperatureFileAndHasItsBanner) {
  testing::Reset_Run_Setup();
  Run_Mode.BROVENIX32 = true;
  Run("job yy 1 3 y -temp t.txt");
  EXPECT_FALSE(SEQUENTIAL_SETTINGS.TEMP_FILE_GIVEN);
  EXPECT_EQ(rt::trim(SEQUENTIAL_SETTINGS.TEMP_FILE), "");

  for (const char* f : {"yy0008.dat", "yy0009.dat"}) Write_File(f);
  rt::ConsoleCapture console;
  testing::Reset_Run_Setup();
  Run_Mode.BROVENIX32 = true;
  EXPECT_EQ(Run("job yy 8 9 n n n n n n"), Sequential_End::Normal);
  const std::string dashes = "    " + std::string(76, '-') + "\n";
  EXPECT_NE(console.out().find(dashes + "    -- Running Brovenix (Version 0.80 - Dec2026-OXN QXV) in sequential mode ... \n" +
                               dashes),
            std::string::npos)
      << console.out();
  EXPECT_EQ(console.out().find("Brovenix.26 (Version 1.00"), std::string::npos);
  Run_Mode.reset();
}

TEST_F(Sequential_Mode, UnreadableCommandWordsEndTheProgramWithoutALog) {
  for (const std::string& words : {std::string("job yy x 3"), std::string("job yy 1"), std::string("job"),
                                   std::string(508, 'j')}) {
    testing::Reset_Run_Setup();
    rt::ConsoleCapture console;
    EXPECT_EQ(Stop_Status_Of([&] { Run(words); }), 1) << words;
    EXPECT_EQ(console.out().rfind("  ==> Error in command line! cmd_line=", 0), 0u) << words;
    EXPECT_FALSE(Exists("job.log"));
  }
}

TEST_F(Sequential_Mode, ConsoleDialogueCodeWithBlanksAndFailedCopiesLogged) {
  Write_File("my job.pcr", "control file\n");
  write_summary_ = false;
  rt::ConsoleCapture console("my job\n\n3\n3\ny\nn\nn\nn\n");
  // An empty data code takes the job code: "my job3" does not exist.
  EXPECT_EQ(Run(""), Sequential_End::Naming_Failure);
  Start_Case();
  Write_File("my job.pcr", "control file\n");
  Write_File("yy3.uxd");
  write_summary_ = false;
  rt::ConsoleCapture console2("my job\nyy\n3\n3\ny\nn\nn\nn\n");
  EXPECT_EQ(Run(""), Sequential_End::Normal);
  EXPECT_EQ(names_, (std::vector<std::string>{"yy3"}));
  EXPECT_EQ(rt::trim(JOB_NAMES.DATA_EXT(1)), "");
  EXPECT_TRUE(SEQUENTIAL_SETTINGS.SAVE_PRF);
  EXPECT_EQ(Read_File("myjob_3.pcr"), "control file\n");
  EXPECT_FALSE(Exists("myjob_3.sum"));
  EXPECT_TRUE(Exists("my job.out"));  // kept: its summary could not be copied
  EXPECT_EQ(Read_File("yy3.prf"), "profile of yy3\n");
  const auto out = Lines_Of(console2.out());
  EXPECT_EQ(out.at(0), "  ==> Code of the starting *.pcr file (xx for xx.pcr):   ==> Give the code of data files (yy for yynnn.dat,uxd,acq)  ");
  EXPECT_EQ(out.at(1), "                               (<cr> =my job           ):   ==> Number of the starting *.dat file:   ==> Number of the     last *.dat file:   ==> Do you want to save PRF files (<cr>=n)?:   ==> Do you want to save HKL files of each phase (<cr>=n)?:   ==> Do you want to save MIC/STR/SIZ files of each phase (<cr>=n)?:   ==> Do you want to save DIS files of each phase (<cr>=n)?:  ");
  EXPECT_EQ(out.back(), " => Press <Enter> to close this session ....");
  rt::close_all_units();
  const std::string log = Read_File("my job.log");
  EXPECT_NE(log.find(" => Sequential mode: the file my job.sum does not exist, no copy myjob_3.sum"), std::string::npos);
  EXPECT_NE(log.find(" => Sequential mode: my job.out and my job.sum are kept"), std::string::npos);
}

TEST_F(Sequential_Mode, MultiPatternSeriesRunsEveryNumberAndKeepsEachPatternsProfile) {
  Run_Mode.MULTI_PATTERN = true;
  patterns_ = 2;
  std::filesystem::create_directories("data");
  rt::ConsoleCapture console;
  EXPECT_EQ(Run("job yy 1 2 y n n n n n 40 multi_pattern"), Sequential_End::Normal);
  EXPECT_EQ(names_, (std::vector<std::string>{"yy1", "yy2"}));  // no data file needed
  EXPECT_EQ(SEQUENTIAL_SETTINGS.N_PROCESSED, 42);
  EXPECT_EQ(Read_File("p1_1.prf"), "profile 1\n");
  EXPECT_EQ(Read_File("p2_2.prf"), "profile 2\n");
  std::string report = std::string(5, ' ') + " ## Brovenix processing sequential multi_pattern file number:  41";
  report.resize(71, ' ');
  const auto out = Lines_Of(console.out());
  EXPECT_NE(std::find(out.begin(), out.end(), report + ": Chi2 = " + "    1.50    "), out.end());
  EXPECT_EQ(std::count(out.begin(), out.end(), " => No file processed! Check the input code for data files! "), 0);
}

TEST(Select_Int_Format, DigitCounts) {
  const std::vector<std::pair<int32_t, int32_t>> cases = {
      {1, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}, {9999, 4}, {10000, 5}, {999999, 6}, {1000000, 7},
      {99999999, 8}, {100000000, 9}, {0, 9}, {-5, 9}};
  for (auto [value, digits] : cases) {
    int32_t n = 0;
    EXPECT_EQ(SELECT_INT_FORMAT(value, &n), "(I" + std::to_string(digits) + ")") << value;
    EXPECT_EQ(n, digits) << value;
  }
}

}  // namespace
}  // namespace brovenix
