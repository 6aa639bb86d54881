// The plot files of other plotting programs for the small problem (one
// pseudo-Voigt reflection (2 0 0) at 30 degrees, peak 394.01 on a background
// of 10): the two-file layouts .pl1/.pl2 and the IGOR text file, line by
// line as their layouts give them.
#include <filesystem>

#include "engine/output/tests/output_test_support.h"

namespace brovenix::testing {
namespace {

using Plot_Files = Output_Test;

TEST_F(Plot_Files, TwoFileLayoutsFiveAndSix) {
  // Y_MAX = 404.01, Y_MIN = 10: the difference goes down by int(101.0) and
  // the background by int(2.5).
  PATTERN_SETTINGS.Prf(1) = 5;
  EXPUT(16);
  auto pl1 = Lines("job.pl1"), pl2 = Lines("job.pl2");
  ASSERT_EQ(pl1.size(), static_cast<size_t>(Points));
  EXPECT_EQ(pl1[0], "       20.0000       10       10     -101        8");
  EXPECT_EQ(pl1[1000], "       30.0000      404      404     -101        8");
  EXPECT_EQ(pl2, (std::vector<std::string>{"       30.0000       0 (  2  0  0)   0"}));
  TearDown();
  SetUp();
  PATTERN_SETTINGS.Prf(1) = 6;
  EXPUT(16);
  pl1 = Lines("job.pl1");
  ASSERT_EQ(pl1.size(), static_cast<size_t>(Points));
  EXPECT_EQ(pl1[0].substr(0, 42), "       20.0000       10.0000       10.0000");
  EXPECT_EQ(pl1[0].substr(56), "        7.5000");
  EXPECT_EQ(Lines("job.pl2"), (std::vector<std::string>{"       30.0000       0 (  2  0  0)   0"}));
}

TEST_F(Plot_Files, LayoutFourZeroesExcludedPointsAndKeepsNoFileWithoutRange) {
  auto& s = PATTERN_SETTINGS;
  // No intensity range: no file at all.
  WRITE_PL_4(1, 1, 10.0f, 5.0f);
  EXPECT_FALSE(std::filesystem::exists("job.pl1"));
  EXPECT_FALSE(std::filesystem::exists("job.pl2"));
  // One excluded region 29.5 .. 30.5 around the reflection: points 951 to
  // 1051 zeroed, and the reflection strictly inside it left out of .pl2.
  s.Nex(1) = 1;
  s.LowT(1, 1) = 29.5f;
  s.HighT(1, 1) = 30.5f;
  WRITE_PL_4(1, 1, 10.0f, 404.0f);
  EXPECT_EQ(POINT_ARRAYS.Y(1000, 1), 0.0f);
  EXPECT_EQ(POINT_ARRAYS.YC(1051, 1), 0.0f);
  EXPECT_NE(POINT_ARRAYS.Y(950, 1), 0.0f);
  EXPECT_TRUE(Lines("job.pl2").empty());
  // Edge lines follow the points whose abscissa times 10 truncates as the
  // region's limits do: ten points before the region, ten at its end.
  EXPECT_EQ(Lines("job.pl1").size(), static_cast<size_t>(Points) + 20u);
}

TEST_F(Plot_Files, IgorTextFile) {
  PATTERN_SETTINGS.Prf(1) = 2;
  JOB_NAMES.JOB_TITLE = rt::fit("COMM Small test", Title_Length);
  EXPUT(16);
  const auto lines = Lines("job.prf");
  ASSERT_GE(lines.size(), 3u + Points);
  EXPECT_EQ(lines[0], "IGOR");
  EXPECT_EQ(lines[1], "WAVES     TwoTheta,       Iobs,   Icalc,  Diff");
  EXPECT_EQ(lines[2], "BEGIN");
  EXPECT_EQ(lines[3].substr(0, 36), "      20.000       10.00       10.00");
  EXPECT_EQ(lines[3 + Points], "END");
  // F = int(404.01 / 30) = 13, q = 3: ticks at -13, the difference 16 below.
  const std::vector<std::string> ticks{"WAVES     Phase1, tik1", "BEGIN", "      30.000        -13", "END",
                                       "X Silent 1", "X DefaultFont Times", "X Display Iobs, Icalc, Diff vs TwoTheta"};
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 4 + Points, lines.begin() + 11 + Points), ticks);
  for (const char* l : {"X SetAxis bottom    20.00,    40.00", "X Modify offset(Diff)={0,    -16}",
                        "X Append tik1 vs Phase1", "X Modify mode(tik1)=1", "X Label left \"\\Z14Intensity\"",
                        "X Label bottom \"\\Z142-Theta (in degrees)\"", "X | Title of data set:  Small test"})
    EXPECT_TRUE(Has_Line(lines, l)) << l;
  bool box = false;
  for (const auto& l : lines)
    box = box || (l.rfind("X TextBox /F=2/S=3/A=RT \"Files: job\\rDate of fit: \\Z09 ", 0) == 0 &&
                  l.find("\\Z12\\rTest phase\\rChi2 =    0.00\"") != std::string::npos);
  EXPECT_TRUE(box);
  EXPECT_EQ(lines.back(), "X Beep");
}

TEST_F(Plot_Files, GraceProjectFile) {
  PATTERN_SETTINGS.Prf(1) = 7;
  JOB_NAMES.JOB_TITLE = rt::fit("COMM Small", Title_Length);
  EXPUT(16);
  const auto lines = Lines("job.agr");
  // Header (448 fixed and computed lines), three point blocks, the tick block.
  ASSERT_EQ(lines.size(), 448u + 3u * (2u + Points) + 3u);
  EXPECT_EQ(lines[0], "# Grace project file");
  EXPECT_EQ(lines[6], "@link page off ");
  EXPECT_EQ(lines[7], "@map font 0 to \"Times-Roman\", \"Times-Roman\"  ");
  EXPECT_EQ(lines[56].substr(0, 17), "@timestamp def  \"");
  // The difference floor: a quarter of 404.01 below zero.
  for (const char* l : {"@    world xmin       20.00000", "@    world xmax       40.00000", "@    world ymin        -101.00",
                        "@    world ymax         404.01", "@    title \"  Small \" ",
                        "@    xaxis  label \"2Theta (degrees)\"", "@    xaxis  tick major      10",
                        "@    yaxis  tick major     100", "@    s3 legend  \"Bragg Pos.\"", "@target G0.S0"})
    EXPECT_TRUE(Has_Line(lines, l)) << l;
  EXPECT_EQ(lines[449], "@type xy");
  EXPECT_EQ(lines[450], "    20.00000     10.0000");
  EXPECT_EQ(lines[450 + 1000], "    30.00000" + rt::write_string("(F12.4)", POINT_ARRAYS.Y(1001, 1)));
  EXPECT_EQ(lines[lines.size() - 3], "@target G0.S3");
  EXPECT_EQ(lines.back(), "    30.00000         0");
}

}  // namespace
}  // namespace brovenix::testing
