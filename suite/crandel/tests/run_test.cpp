// A measurement run on the bench without instruments (simulated readings,
// short stability waits): three points leave three records in the results
// file and the raw file, the marker file only while running, the log entry
// of the backends, and the start rules.
#include <functional>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "suite/common/messages.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/files/data_files.h"
#include "suite/crandel/measurement/program.h"
#include "suite/crandel/control/reading_loop.h"
#include "suite/crandel/control/timed_question.h"
#include "suite/crandel/measurement/run.h"
#include "suite/crandel/tests/bench.h"

namespace crandel {
namespace {

int lines_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

void prepare_program(CrandelBench& bench, const std::vector<std::string>& text) {
  CrandelState& st = bench.State();
  ApplyCellDefaults();
  InitProgramEditor();
  st.Sample.Sample_ID = "S12";
  st.Methods.Measure_Seebeck = st.Methods.Measure_Thermal = st.Methods.Measure_Resistivity = true;
  SetDataFileName((bench.Root / "data" / "run1.txt").string(), "txt");
  ApplyProgramText(text);
  ASSERT_TRUE(CheckStart());
  st.ProgramReady = true;
  ChannelStats.Maximum_Cycles = 2;
}

TEST(Measurement_Run, ThreePointsWithoutInstruments) {
  CrandelBench bench({}, 5);
  CrandelState& st = bench.State();
  st.NoInstrumentMode = true;
  SeedReadingRandom(11);
  prepare_program(bench, {"300 290 5 0 T"});
  ASSERT_EQ(ProgramModel.PointCount(), 3);
  bool marker_seen = false;
  st.Hooks.ShowStepStatus = [&](const std::string&, int) {
    marker_seen = marker_seen || std::filesystem::exists(bench.Root / "tmp" / Measurement_Marker_Name);
  };
  bench.Prompter.dialogAnswers = {morvelan::mrYes};
  Settings.Repeat_point_if_Range_changes = true;
  StartMeasurementAt(1, true);
  EXPECT_TRUE(Settings.Repeat_point_if_Range_changes);  // the user's setting stays
  EXPECT_EQ(ProgramModel.PointsDone, 3);
  EXPECT_EQ(lines_of(bench.Root / "data" / "run1.txt"), 5);
  EXPECT_GE(lines_of(bench.Root / "data" / "run1.raw"), 5);  // gradient repetitions add raw records
  EXPECT_TRUE(std::filesystem::exists(bench.Root / "data" / "run1.sebinf"));
  EXPECT_TRUE(marker_seen);
  EXPECT_FALSE(std::filesystem::exists(bench.Root / "tmp" / Measurement_Marker_Name));
  EXPECT_FALSE(st.ReadingOn || st.MeasurementOn);
  std::ifstream log(bench.Root / "data" / "Crandel.log");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Measurement started; instruments: GPIB: simulator"), std::string::npos) << text;
  std::ifstream results(bench.Root / "data" / "run1.txt");
  std::string header, heads;
  std::getline(results, header);
  std::getline(results, heads);
  EXPECT_EQ(header.rfind("[S12]", 0), 0u) << header;
  EXPECT_NE(header.find("[Dimensions(mm)="), std::string::npos);
  EXPECT_NE(heads.find("   Tabs     Tres   mOhm.cm "), std::string::npos) << heads;
  // Every point reaches the measured-data window.
  EXPECT_EQ(bench.View.Texts("AddMeasuredPoint"), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(MeasuredData.Rows.size(), 3u);
}

// The step line: the running step's letter marked, none for step 0 or a
// step beyond the letters.
TEST(Measurement_Run, StepStatusLine) {
  CrandelBench bench;
  crandel::Run.StepLetters = "paTDSR";
  const struct {
    int step;
    const char* want;
  } cases[] = {{1, "<p>aTDSR SetPoint(K): 300.00"}, {3, "pa<T>DSR SetPoint(K): 300.00"},
               {6, "paTDS<R> SetPoint(K): 300.00"}, {0, " SetPoint(K): 300.00"}, {7, " SetPoint(K): 300.00"}};
  for (const auto& c : cases) EXPECT_EQ(StepStatusText("SetPoint(K): 300.00", c.step), c.want) << c.step;
  // The program's hook shows it in panel 5.
  ASSERT_TRUE(bench.State().Hooks.ShowStepStatus);
  bench.State().Hooks.ShowStepStatus("Seebeck1-H=2.00mA", 4);
  EXPECT_EQ(bench.View.Texts("StatusPanel5"), std::vector<std::string>{"paT<D>SR Seebeck1-H=2.00mA"});
}

TEST(Measurement_Run, StartRules) {
  CrandelBench bench;
  CrandelState& st = bench.State();
  st.NoInstrumentMode = true;
  prepare_program(bench, {"300 290 5 0 T"});
  StartMeasurementAt(4, false);
  const auto pending = morvelan::PendingMessages();
  ASSERT_FALSE(pending.empty());
  EXPECT_EQ(pending.back(), "Starting data point: 4 > Number of data points in program: 3");
  EXPECT_FALSE(st.MeasurementOn);
  ApplyProgramText({"300 300 0 1 T", "0.5 0.5 0 1 M"});
  StartMeasurementAt(0, false);
  EXPECT_EQ(morvelan::PendingMessages().back(), "Magnetic field not available");
  // Results lines: 15 columns for the LT cells.
  std::string record = ResultLineText();
  EXPECT_EQ(morvelan::CompactSpaces(record).empty(), false);
  int columns = 0;
  for (std::string rest = morvelan::CompactSpaces(record), w; !rest.empty(); ++columns) morvelan::CutHead(rest, w, ' ');
  EXPECT_EQ(columns, 15);
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

TEST(Measurement_Run, GradientCheckTable) {
  CrandelBench bench;
  Settings.Repeat_Gradient = 3;
  crandel::Run.HeaterCurrentMax = 4;
  Heater.SetCurrent = 1;
  struct Case {
    double wanted, measured;
    int retriesBefore;
    bool passed;
    double ratio;
  };
  const Case cases[] = {
      {1.0, 1.0, 0, true, 1.0},   // inside the band
      {1.0, 0.3, 0, false, 2.0},  // far too small: ratio limited to 2
      {1.0, 0.3, 2, true, 2.0},   // the last repetition passes
      {1.0, 0.05, 0, false, 2.0}, // below the minimal gradient: ratio 2
      {1.0, 4.0, 0, false, 0.5},  // far too large
  };
  for (const Case& c : cases) {
    crandel::Run.GradientRetries = c.retriesBefore;
    crandel::Run.HeaterCoefficient = 1;
    EXPECT_EQ(GradientCheck(c.wanted, c.measured), c.passed) << c.measured << " " << c.retriesBefore;
    EXPECT_DOUBLE_EQ(crandel::Run.GradientRatio, c.ratio);
    EXPECT_DOUBLE_EQ(crandel::Run.HeaterCoefficient, c.ratio);
  }
  // No more current available and more wanted: passed.
  Heater.SetCurrent = 4;
  crandel::Run.GradientRetries = 0;
  EXPECT_TRUE(GradientCheck(1.0, 0.3));
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

TEST(Measurement_Run, StopAndContinue) {
  CrandelBench bench({}, 5);
  CrandelState& st = bench.State();
  st.NoInstrumentMode = true;
  SeedReadingRandom(12);
  prepare_program(bench, {"300 290 5 0 T"});
  // ESC at the set-point of point 2, answered Yes in the timed question.
  bool stopped = false;
  st.Hooks.ShowStepStatus = [&](const std::string& text, int) {
    if (!stopped && text.rfind("SetPoint(K): 295", 0) == 0) {
      stopped = true;
      morvelan::SetProcessMessagesHook([] { ButtonYesClick(); });
      StopReading();
      morvelan::SetProcessMessagesHook(nullptr);
    }
  };
  bench.Prompter.dialogAnswers = {morvelan::mrYes};
  StartMeasurementAt(1, true);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(ProgramModel.PointsDone, 1);
  EXPECT_EQ(lines_of(bench.Root / "data" / "run1.txt"), 3);
  EXPECT_FALSE(crandel::Run.Completed);
  // Continue from point 2: the file exists (append) and the question is "Continue".
  st.Hooks.ShowStepStatus = nullptr;
  bench.Prompter.calls.clear();
  bench.Prompter.dialogAnswers = {morvelan::mrYes, morvelan::mrYes};
  StartMeasurementAt(2, true);
  const auto asked = bench.Prompter.Messages();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_NE(asked[0].find("!! File EXISTS - APPEND data ??"), std::string::npos);
  EXPECT_EQ(asked[1], "Continue Measurement?");
  EXPECT_EQ(ProgramModel.PointsDone, 3);
  EXPECT_EQ(lines_of(bench.Root / "data" / "run1.txt"), 5);
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

TEST(Measurement_Run, RefrigeratorRule) {
  CrandelBench bench;
  K8055Connect(2);
  Settings.Switch_OFF_during_measurement = true;
  crandel::Run.Cycles = 1;
  crandel::Run.CurrentPoint = 2;
  // Cooling on, heating towards a higher point with the heater working hard: off.
  K8055SetChannel(1);
  K8055SetChannel(2);
  Refrigerator.RefrCoolingOn = true;
  Readings[Ch_OP].Average = 60;
  RefrigeratorRule(150, 140);
  EXPECT_EQ(bench.Sim->Board->Outputs & 3, 0);
  // Cooling off and little heater output: on (threshold 9 x (300/150)^(1/3)).
  Refrigerator.RefrCoolingOn = false;
  Readings[Ch_OP].Average = 11;
  RefrigeratorRule(150, 140);
  EXPECT_EQ(bench.Sim->Board->Outputs & 3, 3);
  // Above the field limit nothing changes.
  K8055ClearChannel(1);
  K8055ClearChannel(2);
  Readings[Ch_H].Average = 1.0;
  RefrigeratorRule(150, 140);
  EXPECT_EQ(bench.Sim->Board->Outputs & 3, 0);
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

// A four-point run paused at its second set-point, where the program editor
// replaces the program by `edited`; the run then goes on to its end and
// `check` looks at what it left while the bench's folder still exists.
void run_with_pause_edit(const std::string& edited, const std::function<void(CrandelBench&)>& check) {
  CrandelBench bench({}, 5);
  CrandelState& st = bench.State();
  st.NoInstrumentMode = true;
  SeedReadingRandom(13);
  prepare_program(bench, {"300 285 5 0 T"});  // four points
  bool paused = false;
  st.Hooks.OpenProgramEditor = [edited] {
    ApplyProgramText({edited});
    return true;
  };
  st.Hooks.ShowStepStatus = [&](const std::string& text, int) {
    if (!paused && text.rfind("SetPoint(K): 295", 0) == 0) {
      paused = true;
      morvelan::SetProcessMessagesHook([] { ButtonYesClick(); });
      PauseMeasurement();
      morvelan::SetProcessMessagesHook(nullptr);
    }
  };
  bench.Prompter.dialogAnswers = {morvelan::mrYes};
  StartMeasurementAt(1, true);
  ASSERT_TRUE(paused);
  check(bench);
}

TEST(Measurement_Run, PauseEditLeavingFewerPoints) {
  run_with_pause_edit("300 295 5 0 T", [](CrandelBench& bench) {  // two points left
    EXPECT_EQ(ProgramModel.PointCount(), 2);
    EXPECT_EQ(ProgramModel.PointsDone, 2);
    EXPECT_EQ(lines_of(bench.Root / "data" / "run1.txt"), 4);
  });
}

// An edit during a pause may grow the program and move its points: the run
// goes on with the point it had taken, never with freed memory.
TEST(Measurement_Run, PauseEditGrowingTheProgram) {
  run_with_pause_edit("300 250 5 0 T", [](CrandelBench& bench) {  // eleven points
    EXPECT_EQ(ProgramModel.PointCount(), 11);
    EXPECT_EQ(bench.State().CurrentSetpointT, 0);  // cleared at the end of the run
  });
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

TEST(Measurement_Run, VoltmeterRangeRepeat) {
  CrandelBench bench;
  bench.State().NoInstrumentMode = true;
  Settings.Repeat_point_if_Range_changes = true;
  // A pending repeat puts the kept ranges in force without measuring.
  crandel::Run.RangeRepeatPending = true;
  crandel::Run.RepeatNanoRange = 3, crandel::Run.RepeatMultRange = 4;
  NanoKeit.RangeIndex = 1, MultKeit.RangeIndex = 1;
  EXPECT_FALSE(VoltmeterRangesForPoint(true));
  EXPECT_EQ(NanoKeit.RangeIndex, 3);
  EXPECT_EQ(MultKeit.RangeIndex, 4);
  EXPECT_FALSE(crandel::Run.RangeRepeatPending);
  // A run's call never asks for a repeat and leaves the setting alone.
  EXPECT_FALSE(VoltmeterRangesForPoint(false));
  EXPECT_FALSE(crandel::Run.RangeRepeatPending);
  EXPECT_TRUE(Settings.Repeat_point_if_Range_changes);
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

// In a field, 'T' and 'S' points go to one results file per field value and
// 'M' points to one per temperature.
TEST(Measurement_Run, FieldAndTemperatureResultFiles) {
  struct Case {
    char letter;
    double T, M;
    const char* extension;
  } cases[] = {{'T', 300, 0.5, ".txt_mT0500"}, {'S', 300, 0.0004, ".txt_mT0000"}, {'T', 10, 12.3456, ".txt_mT12346"},
               {'M', 295.4, 1, ".txt_K295"},   {'M', 4.6, 0, ".txt_K005"},        {'M', 1200, 2, ".txt_K1200"}};
  for (const Case& c : cases) {
    ProgramPoint p;
    p.Letter = c.letter, p.T = c.T, p.M = c.M;
    EXPECT_EQ(FieldTemperatureExtension(p), c.extension) << c.letter << " " << c.T << " " << c.M;
  }
  CrandelBench bench;
  bench.State().Methods.DataFile = (bench.Root / "data" / "f.txt").string();
  ASSERT_TRUE(WriteResultLine(".txt_mT0500"));
  EXPECT_TRUE(std::filesystem::exists(bench.Root / "data" / "f.txt_mT0500"));
}

}  // namespace
}  // namespace crandel

#include "suite/crandel/control/connection.h"
#include "suite/crandel/instruments/odpor.h"

namespace crandel {
namespace {

// Three points over the simulated LT-BULK cell with every instrument: the
// Seebeck coefficient of each point as the cell holds it, the resistivity
// measured at the point, and the electronic conductivity made from it.
TEST(Measurement_Run, ThreePointsOnTheSimulatedCell) {
  CellModelParameters model;
  model.Seebeck = -85;
  model.HeaterConductance = 9.2e-3;
  CrandelBench bench({}, 50, model);
  CrandelState& st = bench.State();
  tSample& s = st.Sample;
  prepare_program(bench, {"300 290 5 0 T"});
  ChannelStats.Maximum_Cycles = 200;  // the stability test decides
  s.Width_mm = 1.5, s.Thickness_mm = 1, s.Length_mm = 5, s.Contact_Dist_mm = 2;
  s.Size_Factor = 2e-3 / 1.5e-3 / 1e-3;
  for (int device : {Dev_Keithley2001, Dev_Keithley2182A})
    static_cast<SimulatedBufferedVoltmeter&>(*bench.Sim->Instruments[static_cast<size_t>(device)])
        .Wiring.LeadSeebeck = {0.07528538, 0.1836105, -0.0005846952, 7.116645e-07};
  TcLoadTable();
  ConnectDevices(true);
  bench.Prompter.dialogAnswers = {morvelan::mrYes};
  StartMeasurementAt(1, true);
  EXPECT_EQ(ProgramModel.PointsDone, 3);
  ASSERT_EQ(MeasuredData.Rows.size(), 3u);
  for (const MeasuredRow& r : MeasuredData.Rows) {
    EXPECT_NEAR(r.S, model.Seebeck, 0.005 * std::fabs(model.Seebeck)) << r.Point;
    ASSERT_GT(r.Resistivity, 0) << r.Point;
    EXPECT_NEAR(r.Le, 2.443004509e-8 * r.Tabs / (r.Resistivity * 1e-5), 1e-9 * r.Le) << r.Point;
  }
  EXPECT_EQ(lines_of(bench.Root / "data" / "run1.txt"), 5);
  EXPECT_GE(lines_of(bench.Root / "data" / "run1.raw"), 5);
  // Every step's text reaches status panel 5 behind the step letters.
  const std::vector<std::string> steps = bench.View.Texts("StatusPanel5");
  for (const char* text : {"SetPoint(K): 300.00", "Stability Tabs", "Seebeck0-H=", "Seebeck1-H=",
                           "Resistivity ", "End of Measurement"}) {
    const auto found = std::find_if(steps.begin(), steps.end(),
                                    [&](const std::string& s) { return s.find(std::string(" ") + text) != std::string::npos; });
    ASSERT_NE(found, steps.end()) << text;
    EXPECT_EQ(found->find(' ') == 0 || found->find('<') != std::string::npos, true) << *found;
  }
  EXPECT_EQ(steps.front(), " Starting Measurement");
  // The end of the program: set point at its minimum, cooling off.
  EXPECT_DOUBLE_EQ(bench.Model().Setpoint(), 0);
  EXPECT_FALSE(Refrigerator.RefrCoolingOn);
  EXPECT_FALSE(std::filesystem::exists(bench.Root / "tmp" / Measurement_Marker_Name));
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

// Spin-Seebeck points: the heater at each point's own current (off at 0),
// the "SSE" stability step, the segment panel and gauge, the result rows
// prepared at the start, and the controls a run locks and gives back.
TEST(Measurement_Run, SpinSeebeckPointsAndTheirSetUp) {
  CrandelBench bench({}, 5);
  CrandelState& st = bench.State();
  st.NoInstrumentMode = true;
  SeedReadingRandom(13);
  prepare_program(bench, {"300 300 0 1 T", "1 2 1 0 H"});
  st.Methods.Measure_Seebeck = st.Methods.Measure_Thermal = st.Methods.Measure_Resistivity = false;
  st.Methods.Measure_SSE_hyst = true;
  ASSERT_EQ(ProgramModel.PointCount(), 3);
  std::vector<std::pair<bool, double>> heater_at_sse;
  st.Hooks.ShowStepStatus = [&](const std::string& text, int) {
    if (text == "SSE") heater_at_sse.emplace_back(Heater.OutputOn, Heater.SetCurrent);
  };
  bench.Prompter.dialogAnswers = {morvelan::mrYes};
  StartMeasurementAt(1, true);
  EXPECT_EQ(ProgramModel.PointsDone, 3);
  const std::vector<std::pair<bool, double>> want_heater = {{false, 0}, {true, 1}, {true, 2}};
  EXPECT_EQ(heater_at_sse, want_heater);
  EXPECT_EQ(bench.View.Texts("StatusPanel4"),
            (std::vector<std::string>{"Seg: T 1 of 2; 1/1", "Seg: H 2 of 2; 1/2", "Seg: H 2 of 2; 2/2", " "}));
  EXPECT_EQ(bench.View.Texts("GaugeSegDat"), (std::vector<std::string>{"1/3", "2/3", "3/3", "0/1"}));
  EXPECT_EQ(bench.View.Texts("PrepareResultRows"), std::vector<std::string>{"1/4/3"});
  EXPECT_EQ(bench.View.Texts("FitTV"), (std::vector<std::string>{"00", "01"}));
  EXPECT_EQ(bench.View.Texts("tbPaus"), (std::vector<std::string>{"0", "1"}));
  // The READ/STOP button is off only while the start question is open.
  const auto esc = bench.View.Texts("ToolBtnESC");
  ASSERT_GE(esc.size(), 2u);
  EXPECT_EQ(esc[0].back(), '0');
  EXPECT_EQ(esc[1].back(), '1');
  EXPECT_TRUE(std::filesystem::exists(bench.Root / "data" / "run1.ssedat") ||
              std::filesystem::exists(bench.Root / "data" / "run1.txt"));
  EXPECT_EQ(st.CurrentSetpointT, 0);
}

// The limit set of a point: 'S' points set 1, a field step (same T as the
// point before, M not 0) set 2 while the magnet is in use, else 0.
TEST(Measurement_Run, LimitSetOfFieldSteps) {
  CrandelBench bench({"-magnet"}, 5);
  CrandelState& st = bench.State();
  st.NoInstrumentMode = true;
  SeedReadingRandom(14);
  prepare_program(bench, {"300 300 0 1 T", "0.5 1 0.5 0 M"});
  st.MagnetAvailable = true;
  bench.Prompter.dialogAnswers = {morvelan::mrYes};
  std::vector<int> limit_sets;
  std::vector<bool> field_steps;
  morvelan::SetProcessMessagesHook([&] {
    if (st.MeasurementOn && crandel::Run.CurrentPoint > static_cast<int>(limit_sets.size()) &&
        crandel::Run.StepIndex >= 2) {
      limit_sets.push_back(crandel::Run.LimitSet);
      field_steps.push_back(crandel::Run.FieldStep);
    }
  });
  StartMeasurementAt(1, true);
  morvelan::SetProcessMessagesHook(nullptr);
  EXPECT_EQ(ProgramModel.PointsDone, 3);
  EXPECT_EQ(limit_sets, (std::vector<int>{0, 2, 2}));
  EXPECT_EQ(field_steps, (std::vector<bool>{false, true, true}));
  EXPECT_FALSE(crandel::Run.FieldStep);
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

// A run whose data folder does not exist: the info file's failure is shown
// before the first point, the lost records of the points only in the status
// area, and one box at the end holds every warning kept meanwhile.
TEST(Measurement_Run, WarningsOfARunWaitForItsEnd) {
  CrandelBench bench({}, 5);
  CrandelState& st = bench.State();
  st.NoInstrumentMode = true;
  SeedReadingRandom(15);
  prepare_program(bench, {"300 290 5 0 T"});
  SetDataFileName((bench.Root / "data" / "gone" / "run.txt").string(), "txt");
  std::vector<size_t> boxes_at_setpoint;
  st.Hooks.ShowStepStatus = [&](const std::string& text, int) {
    if (text.rfind("SetPoint(K)", 0) == 0) boxes_at_setpoint.push_back(bench.Prompter.Messages().size());
  };
  bench.Prompter.dialogAnswers = {morvelan::mrYes, morvelan::mrOk, morvelan::mrOk};
  StartMeasurementAt(1, true);
  EXPECT_EQ(ProgramModel.PointsDone, 3);  // the run goes on
  // The question and the info file's box before point 1; nothing more until the end.
  EXPECT_EQ(boxes_at_setpoint, (std::vector<size_t>{2, 2, 2}));
  const auto shown = bench.Prompter.Messages();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_NE(shown[1].find("run.sebinf: File access error #"), std::string::npos) << shown[1];
  EXPECT_NE(shown[2].find("run.txt"), std::string::npos) << shown[2];
  EXPECT_NE(shown[2].find("run.raw"), std::string::npos) << shown[2];
  EXPECT_FALSE(bench.View.Texts("RunWarning").empty());
  EXPECT_TRUE(st.RunWarnings.empty());
}

}  // namespace
}  // namespace crandel
