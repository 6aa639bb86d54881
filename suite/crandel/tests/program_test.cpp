// The measurement program: rows, parameters and procedures expanded into
// points (logarithmic rows against numpy.logspace values), the estimated
// time and size factor, the program-and-info file written and read back,
// and its failure returned instead of lost.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "suite/common/pascal_format.h"
#include "suite/crandel/measurement/program.h"
#include "suite/crandel/measurement/program_info.h"
#include "suite/crandel/tests/bench.h"

namespace crandel {
namespace {

using V = std::vector<std::string>;

const std::vector<ProgramPoint>& points() { return ProgramModel.Points; }

TEST(Program, RowsAsTable) {
  CrandelBench bench;
  ApplyCellDefaults();
  InitProgramEditor();
  struct Case {
    V text;
    int points;
    double first, last;
    std::string label;
  };
  std::string longRow = "300 10 5 0 T";
  for (int k = 0; k < 1000000; ++k) longRow += " 9";
  const std::vector<Case> cases = {
      {{"300 10 5 0 T"}, 59, 300, 10, "1 T_LinDn"},
      {{"300 10 7 0 T"}, 42, 300, 13, "1 T_LinDn"},
      {{"300 10"}, 1, 300, 300, "1 T_EQ"},
      {{"300 10 0 0 T"}, 146, 300, 10, "1 T_LinDn"},
      {{"10 300 -1 5 T"}, 5, 10, 300, "1 T_LogUp"},
      {{"Parameter Tlow 10", "300 Tlow 10 0 T"}, 30, 300, 10, "1 T_LinDn"},
      // a damaged row of a million words, split in one pass: its first words make the row
      {{longRow}, 59, 300, 10, "1 T_LinDn"},
  };
  for (const Case& c : cases) {
    ProgramModel.reset();
    ApplyProgramText(c.text);
    SCOPED_TRACE(c.text.back());
    ASSERT_EQ(ProgramModel.PointCount(), c.points);
    EXPECT_DOUBLE_EQ(points().front().T, c.first);
    EXPECT_DOUBLE_EQ(points().back().T, c.last);
    EXPECT_EQ(ProgramModel.Rows[0].Cells[0], c.label);
  }
  // numpy.logspace(1, log10(300), 5) rounded to 4 decimals.
  ProgramModel.reset();
  ApplyProgramText({"10 300 -1 5 T"});
  const double logspace[5] = {10.0, 23.4035, 54.7723, 128.1861, 300.0};
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(points()[static_cast<size_t>(k)].T, logspace[k], 1e-9) << k;
  // The parameter stays a word in the text; "-Tlow" is -10 (a temperature: 10).
  ProgramModel.reset();
  ApplyProgramText({"Parameter Tlow 10", "300 Tlow 10 0 T"});
  EXPECT_NE(ProgramModel.ProgramText[1].find("Tlow"), std::string::npos);
  double v = 0;
  bool name = false;
  ASSERT_TRUE(ParseValueOrName("-Tlow", v, name));
  EXPECT_EQ(v, -10);
  EXPECT_TRUE(name);
}

TEST(Program, SegmentsProceduresAndMarks) {
  CrandelBench bench({"-magnet"});
  ApplyCellDefaults();
  InitProgramEditor();
  // A row starting at the last point does not repeat it; a field row after
  // a temperature row and a temperature row after a field point.
  ApplyProgramText({"300 290 5 0 T", "290 280 5 0 T", "0 1 0.5 0 M", "280 270 5 0 T"});
  EXPECT_EQ(ProgramModel.PointCount(), 3 + 2 + 2 + 2);
  EXPECT_EQ(ProgramModel.Rows[2].Cells[0], "3 M@280.0K_LinUp");
  EXPECT_EQ(ProgramModel.Rows[3].Cells[0], "4 T@M_LinDn");
  EXPECT_TRUE(ProgramModel.FieldUsed);
  // Procedures: a call is replaced by the body; a procedure calling itself
  // leaves an invalid row after 20 expansions.
  ApplyProgramText({"Cool", "Procedure Cool", "300 200 50 0 T"});
  EXPECT_EQ(ProgramModel.PointCount(), 3);
  ApplyProgramText({"Loop", "Procedure Loop", "Loop"});
  EXPECT_EQ(ProgramModel.PointCount(), 0);
  ASSERT_EQ(ProgramModel.Rows.size(), 1u);
  EXPECT_EQ(ProgramModel.Rows[0].Cells[0], "XXXX");
  // A first point that is no temperature disables OK.
  ApplyProgramText({"0 1 0.5 0 M"});
  EXPECT_TRUE(ProgramModel.FirstPointNotTemperature);
  std::string missing;
  EXPECT_FALSE(CheckStart(&missing));
  EXPECT_NE(missing.find("first point"), std::string::npos);
  // A heater row with a negative step is invalid.
  ApplyProgramText({"300 300 0 1 T", "1 2 -1 3 H"});
  EXPECT_EQ(ProgramModel.Rows[1].Cells[0], "XXXX");
  // Dividing the active segment keeps the points.
  ApplyProgramText({"300 10 5 0 T"});
  const std::vector<ProgramPoint> before = ProgramModel.Points;
  ProgramModel.PointsDone = 20;
  RozdelAktivniSegment();
  ASSERT_EQ(ProgramModel.Rows.size(), 2u);
  ASSERT_EQ(ProgramModel.PointCount(), 59);
  for (int k = 0; k < 59; ++k) EXPECT_DOUBLE_EQ(ProgramModel.Points[static_cast<size_t>(k)].T, before[static_cast<size_t>(k)].T);
  EXPECT_EQ(ProgramModel.Rows[0].Cells[1], "F");
}

TEST(Program, TimeSizeFactorAndMethods) {
  CrandelBench bench;
  ApplyCellDefaults();
  InitProgramEditor();
  ChosenMethods& c = bench.State().Methods;
  c.Measure_Seebeck = c.Measure_Resistivity = true;
  c.Measure_Thermal = false;
  ApplyProgramText({"300 10 5 0 T"});
  EXPECT_EQ(ProgramModel.EstimatedTime, morvelan::FormatText("Estimated time: %3.1f hours", 59 * 20 / 60.0));
  tSample& s = bench.State().Sample;
  s.Contact_Dist_mm = 2, s.Width_mm = 1.5, s.Thickness_mm = 1;
  ComputeSizeFactor();
  EXPECT_NEAR(s.Size_Factor, 1333.333, 1e-3);
  EXPECT_EQ(s.Length_mm, 10);
  s.Width_mm = 0;
  ComputeSizeFactor();
  EXPECT_EQ(s.Size_Factor, 1000);
  SetMethodBox(Box_General, true);
  EXPECT_FALSE(c.Measure_Seebeck || c.Measure_Resistivity);
  SetMethodBox(Box_Seebeck, true);
  EXPECT_FALSE(c.Measure_General);
  SetCalibrationMode(false);
  SetCalibrationMode(true);
  EXPECT_TRUE(c.Measure_General);
  EXPECT_FALSE(c.Measure_Seebeck || c.Measure_Thermal || c.Measure_Resistivity);
}

TEST(Program, InfoFileWrittenReadAndFailing) {
  CrandelBench bench;
  ApplyCellDefaults();
  InitProgramEditor();
  CrandelState& st = bench.State();
  st.Sample.Sample_ID = "BiTe 7";
  st.Sample.Header = "test header";
  st.Sample.Width_mm = 1.5, st.Sample.Thickness_mm = 1, st.Sample.Contact_Dist_mm = 2, st.Sample.Length_mm = 5;
  st.Methods.Desired_Gradient_at_003K = 0.755;
  ApplyProgramText({"300 10 5 0 T", "# not read"});
  const std::string data = (bench.Root / "data" / "s1.txt").string();
  SetDataFileName(data, "txt");
  std::string failure;
  ASSERT_TRUE(UlozInfo(failure)) << failure;
  std::ifstream in((bench.Root / "data" / "s1.sebinf").string(), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("1.500000       Width[mm]\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("BiTe 7  Sample_ID\r\n"), std::string::npos);
  EXPECT_NE(text.find("  0.76      Desired_Gradient_at_003K\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Segments " + std::string(30, '=') + "\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // Read back: the identification's first word, the values to their format.
  const V program = ProgramModel.ProgramText;
  ProgramModel.reset();
  st.Sample = tSample{};
  ASSERT_TRUE(OpenInfoFile((bench.Root / "data" / "s1.sebinf").string(), 0));
  EXPECT_EQ(st.Sample.Sample_ID, "BiTe");
  EXPECT_EQ(st.Sample.Header, "test header");
  EXPECT_EQ(st.Sample.Width_mm, 1.5);
  EXPECT_DOUBLE_EQ(st.Methods.Desired_Gradient_at_003K, 0.76);
  EXPECT_EQ(ProgramModel.PointCount(), 59);
  // Opening only the sample part leaves the program.
  ApplyProgramText({"300 200 50 0 T"});
  ASSERT_TRUE(OpenInfoFile((bench.Root / "data" / "s1.sebinf").string(), 1));
  EXPECT_EQ(ProgramModel.PointCount(), 3);
  // An unwritable folder: the failure comes back, nothing is shown.
  SetDataFileName((bench.Root / "missing" / "s2.txt").string(), "txt");
  EXPECT_FALSE(UlozInfo(failure));
  EXPECT_EQ(failure.find((bench.Root / "missing" / "s2.sebinf").string() + ": File access error #"), 0u) << failure;
  EXPECT_TRUE(bench.Prompter.calls.empty());
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

// The file's lines against a golden text written from the line formats.
TEST(Program, InfoFileGolden) {
  CrandelBench bench;
  ApplyCellDefaults();
  InitProgramEditor();
  CrandelState& st = bench.State();
  st.Sample.Header = "test header";
  st.Sample.Sample_ID = "BiTe";
  st.Sample.Width_mm = 1.5, st.Sample.Thickness_mm = 1, st.Sample.Contact_Dist_mm = 2, st.Sample.Length_mm = 5;
  st.Sample.Weight_g = 0.25;
  st.Methods.Measure_Thermal = false;
  ApplyProgramText({"300 10 5 0 T"});
  SetDataFileName((bench.Root / "data" / "g.txt").string(), "txt");
  std::string failure;
  ASSERT_TRUE(UlozInfo(failure)) << failure;
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(read((bench.Root / "data" / "g.sebinf").string()),
            read(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/sebinf_ltbulk.txt"));
}

}  // namespace
}  // namespace crandel

namespace crandel {
namespace {

// The readers' rules: a method line the cell does not offer is ignored, a
// "#" line ends the program text, a Number_of_Segments line ends the keys,
// and the measurement part alone leaves the sample as it was.
TEST(Program, InfoFileReaderRules) {
  CrandelBench bench;
  ApplyCellDefaults();
  InitProgramEditor();
  CrandelState& st = bench.State();
  const std::string path = (bench.Root / "data" / "sse.sebinf").string();
  std::ofstream(path, std::ios::binary) << "sse header\r\n"
                                        << "F7  Sample_ID\r\n"
                                        << "1.000000       Width[mm]\r\n"
                                        << "1           Measure_SSE_hyst\r\n"
                                        << "0           Measure_General\r\n"
                                        << "  1.25      Desired_Gradient_at_003K\r\n"
                                        << "3 Number_of_Segments\r\n"
                                        << "     300      290      5      0   T\r\n"
                                        << "# the rest is not read\r\n"
                                        << "     280      270      5      0   T\r\n";
  // An LT-BULK editor offers no SSE box: the line is ignored.
  st.Methods.Measure_SSE_hyst = false;
  st.Sample.Sample_ID = "kept";
  ASSERT_TRUE(OpenInfoFile(path, 2));
  EXPECT_FALSE(st.Methods.Measure_SSE_hyst);
  EXPECT_FALSE(st.Methods.Measure_General);
  EXPECT_DOUBLE_EQ(st.Methods.Desired_Gradient_at_003K, 1.25);
  EXPECT_EQ(ProgramModel.PointCount(), 3);  // 300, 295, 290: the row after "#" is not read
  EXPECT_EQ(st.Sample.Sample_ID, "kept");   // the measurement part leaves the sample
  ASSERT_TRUE(OpenInfoFile(path, 1));
  EXPECT_EQ(st.Sample.Sample_ID, "F7");
  EXPECT_EQ(st.Sample.Header, "sse header");
  EXPECT_EQ(st.Sample.Width_mm, 1.0);
}

}  // namespace
}  // namespace crandel
