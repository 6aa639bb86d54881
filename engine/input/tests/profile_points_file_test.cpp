// The profile-points file of an annealing run: counts and calibration of line
// 2, point entries over several lines, coefficient lines of fixed fields, the
// end of the list, and the file that cannot be opened.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/input/profile_points_file.h"
#include "engine/input/tests/control_file_test_support.h"
#include "engine/input/tests/input_test_support.h"
#include "engine/run/job_names.h"
#include "engine/run/point_arrays.h"
#include "runtime/console.h"

namespace brovenix::testing {
namespace {

class Profile_Points_Test : public Codes_Folder_Test {
 protected:
  void SetUp() override {
    Codes_Folder_Test::SetUp();
    POINT_ARRAYS.reset();
    PROFILE_POINTS_SET.reset();
    JOB_NAMES.PRF_FILE(1) = rt::fit("job", Name_Length);
    RUN_ARRAYS.MaxREFLX = 10;
    RUN_ARRAYS.MaxPOINT = 100;
    PATTERN_SETTINGS.Ipr(1) = -1;
  }
  void TearDown() override {
    POINT_ARRAYS.reset();
    PROFILE_POINTS_SET.reset();
    Codes_Folder_Test::TearDown();
  }
  std::string read(const std::string& file, const std::vector<std::string>& lines) {
    std::ofstream out(file);
    for (const std::string& l : lines) out << l << "\n";
    out.close();
    rt::ConsoleCapture console;
    zorl::Line_Reader_State.reset();
    READ_PROFILE_POINTS(1);
    return console.out();
  }
  static std::string coefficients(const std::string& fields) { return std::string(24, ' ') + fields; }
  const PROFILE_POINT_TYPE& point(int i) { return POINT_ARRAYS.PROFILE_POINTS(i); }
};

TEST_F(Profile_Points_Test, PointsAndCoefficients) {
  // Point 1: reflections 1 to 9 (two coefficient lines, the values running
  // over two lines); point 2: none; point 3: 11 and 12, beyond MaxREFLX.
  const std::string eight = coefficients("      0.1000      0.2000      0.3000      0.4000      0.5000      0.6000"
                                         "      0.7000       12345");
  const std::string output = read("job.spr", {"title", " 3 12 0.05 0.01 0.02", "head", "head", "1 1 1 9 100.0",
                                              "4.0 90.0 10.0 20.5", eight, coefficients("      0.9000"),
                                              "2 2 5 4 50.0 2.0 40.0 10.0 21.0", "3 3 11 12 70.0 6.0 60.0 10.0 22.0",
                                              coefficients("      1.0000      2.0000")});
  EXPECT_EQ(zorl::Line_Reader_State.status, 0);
  EXPECT_EQ(output, "");
  ASSERT_EQ(POINT_ARRAYS.NPROFILE_POINTS, 3);
  EXPECT_EQ(PATTERN_SETTINGS.Num_Ref, 12);  // Num_Ref 0 takes the announced reflections
  EXPECT_FLOAT_EQ(PATTERN_SETTINGS.PATTERN_PARAMS(3, 1), 0.02f);
  EXPECT_EQ(point(1).N_contrib, 9);
  EXPECT_FLOAT_EQ(point(1).Coef[7], 1.2345f);  // four implied decimals
  EXPECT_FLOAT_EQ(point(1).Coef[8], 0.9f);
  EXPECT_FLOAT_EQ(point(1).Var, 4.0f);
  EXPECT_FLOAT_EQ(point(1).Pos, 20.5f);
  EXPECT_EQ(point(1).Slot_first, 10);
  EXPECT_EQ(point(1).Slot_last, 2);
  EXPECT_EQ(point(2).N_contrib, 0);
  EXPECT_EQ(point(3).Slot_last, 1);  // never below 1
  EXPECT_FLOAT_EQ(point(3).Coef[1], 2.0f);
  EXPECT_FLOAT_EQ(PROFILE_POINTS_SET.Sum_Yobs, 220.0f);
  EXPECT_FLOAT_EQ(PROFILE_POINTS_SET.Mean_Var, 4.0f);
  EXPECT_EQ(PROFILE_POINTS_SET.Refl_Values.size(), 12u);
}

TEST_F(Profile_Points_Test, EndOfTheList) {
  // A file shorter than it announces keeps what it holds and says so once.
  const std::string output =
      read("job.spr", {"title", " 100 4", "head", "head", "1 1 1 1 10.0 2.0 0 0 10", coefficients("      1.0000"),
                       "1 1 1 1 11.0 2.0 0 0 11", coefficients("      1.0000")});
  EXPECT_EQ(zorl::Line_Reader_State.status, 0);
  EXPECT_EQ(POINT_ARRAYS.NPROFILE_POINTS, 2);
  EXPECT_NE(output.find("announces     100 points and holds       2"), std::string::npos) << output;
  // Cut after its first point, or one point in all: no pattern (its results were NaN).
  for (const std::string announced : {"100", "1"}) {
    SCOPED_TRACE(announced);
    read("job.spr", {"title", " " + announced + " 4", "head", "head", "1 1 1 1 10.0 2.0 0 0 10", coefficients("      1.0000")});
    EXPECT_EQ(zorl::Line_Reader_State.status, 100);
    EXPECT_EQ(Reader_Messages(), " Error reading the profile intensity file job.spr, line 6:\n the file holds 1 of the " +
                                     announced + " points it announces: a pattern of profile points needs two at least\n");
  }
  // A point beyond Num_Ref ends the list unless Ipr is -2.
  PATTERN_SETTINGS.Num_Ref = 1;
  const std::vector<std::string> two = {"title", " 2 4", "head", "head", "1 1 1 1 10.0 2.0 0 0 10",
                                        coefficients("      1.0000"), "1 1 2 2 10.0 6.0 0 0 11",
                                        coefficients("      1.0000")};
  EXPECT_EQ(read("job.spr", two), "");
  EXPECT_EQ(POINT_ARRAYS.NPROFILE_POINTS, 1);
  EXPECT_FLOAT_EQ(PROFILE_POINTS_SET.Mean_Var, 2.0f);
  EXPECT_NE(Reader_Messages().find("the file holds 1 of the 2 points it announces"), std::string::npos);  // one point: no pattern
  PATTERN_SETTINGS.Ipr(1) = -2;
  read("job.spr", two);
  EXPECT_EQ(POINT_ARRAYS.NPROFILE_POINTS, 2);
  // No point held: the mean variance is 0, never a division by zero.
  read("job.spr", {"title", " 0 4", "head", "head"});
  EXPECT_EQ(POINT_ARRAYS.NPROFILE_POINTS, 0);
  EXPECT_FLOAT_EQ(PROFILE_POINTS_SET.Mean_Var, 0.0f);
}

// A count beyond the points a pattern may hold is refused before anything is
// sized by it, with the file, the count and the limit named; the points of an
// earlier reading stay as they were.
TEST_F(Profile_Points_Test, CountBeyondTheLimit) {
  read("job.spr", {"title", " 1 4", "head", "head", "1 1 1 1 10.0 2.0 0 0 10", coefficients("      1.0000")});
  ASSERT_EQ(POINT_ARRAYS.NPROFILE_POINTS, 1);
  for (const char* count : {"101", "2147483647"}) {
    SCOPED_TRACE(count);
    zorl::Line_Reader_State.reset();
    read("job.spr", {"title", std::string(" ") + count + " 4", "head", "head", "1 1 1 1 10.0 2.0 0 0 10",
                     coefficients("      1.0000")});
    EXPECT_EQ(zorl::Line_Reader_State.status, 100);
    EXPECT_EQ(Reader_Messages(), " Too many profile points in the profile intensity file: job.spr\n Points announced:" +
                                     rt::write_string("(I11)", std::stoi(count)) +
                                     "\n Maximum (MaxPOINT):        100\n");
    EXPECT_EQ(POINT_ARRAYS.NPROFILE_POINTS, 1);
    EXPECT_EQ(POINT_ARRAYS.PROFILE_POINTS.ubound(1), 1);
  }
}

// Only the end of the file ends the points early: a line that is there but
// cannot be read stops the run with the file and its line named (before, it
// ended the list and the points after it were lost).
TEST_F(Profile_Points_Test, UnreadableLinesAreRefusedWithTheirLine) {
  const std::string one = coefficients("      1.0000");
  const struct {
    std::vector<std::string> file;
    const char* message;
  } refused[] = {
      {{"title", " x 4"}, "line 2:\n the line does not begin with the counts of points and reflections"},
      {{"title", " 1 4 nan 0 0"}, "line 2:\n a calibration value that is not a finite number"},
      {{"title", " 3 4", "head", "head", "1 1 1 1 10.0 2.0 0 0 10", one, "2 2 2 2 1O.0 2.0 0 0 11", one},
       "line 7:\n point 2 is not two integers, its first and last reflection and five finite numbers"},
      // the entry runs over two lines: both are named
      {{"title", " 1 4", "head", "head", "1 1 1 1 10.0", "2.0 0 inf 10", one},
       "line 5 to 6:\n point 1 is not two integers"},
      {{"title", " 1 4", "head", "head", "1 1 1.5 2 10.0 2.0 0 0 10", one}, "line 5:\n point 1 is not two integers"},
      // before, a decimal comma made two values of one and shifted the rest
      {{"title", " 1 4", "head", "head", "1 1 1 1 10,5 2.0 0 0 10", one}, "line 5:\n point 1 is not two integers"},
      {{"title", " 1 4", "head", "head", "1 1 1 1 10.5 / 2.0 0 0 10", one}, "line 5:\n point 1 is not two integers"},
      {{"title", " 1 4", "head", "head", "1 1 3 1 10.0 2.0 0 0 10"},
       "line 5:\n point 1 ends its reflections before it begins them (last 1, first 3)"},
      {{"title", " 1 9", "head", "head", "1 1 1 9 10.0 2.0 0 0 10", coefficients(std::string(96, '1')),
        coefficients("      abcdef")},
       "line 7:\n a coefficient of point 1 is not a finite number in its field of 12"},
      {{"title", " 1 4", "head", "head", "1 1 1 1 10.0 2.0 0 0 10", coefficients("         NaN")},
       "line 6:\n a coefficient of point 1 is not a finite number"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.message);
    PATTERN_SETTINGS.PATTERN_PARAMS(1, 1) = 0.0f;  // the refused NaN stays where it was read
    PATTERN_SETTINGS.Num_Ref = 0;
    read("job.spr", c.file);
    EXPECT_EQ(zorl::Line_Reader_State.status, 100);
    const std::string messages = Reader_Messages();
    EXPECT_EQ(messages.rfind(" Error reading the profile intensity file job.spr, ", 0), 0u) << messages;
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
  }
}

// Counts and reflection numbers near the integer limit size nothing by
// themselves: the reflection values are bounded by the file's characters, a
// run of reflections by the coefficient lines the file holds, and the slots
// stay in the integer range.
TEST_F(Profile_Points_Test, DamagedCountsSizeNothing) {
  PATTERN_SETTINGS.Ipr(1) = -2;
  const std::string file = "job.spr";
  const std::string output = read(file, {"title", " 3 2147483647", "head", "head",
                                         "1 1 -2147483647 -2147483648 10.0 2.0 0 0 10",
                                         "1 1 1 1 10.0 4.0 0 0 11", coefficients("      1.0000"),
                                         "1 1 1 2147483647 10.0 2.0 0 0 12", coefficients("      1.0000")});
  EXPECT_EQ(zorl::Line_Reader_State.status, 0) << Reader_Messages();
  EXPECT_EQ(PROFILE_POINTS_SET.N_spr_refl, 2147483647);
  EXPECT_EQ(PATTERN_SETTINGS.Num_Ref, 2147483647);
  EXPECT_LE(PROFILE_POINTS_SET.Refl_Values.size(), std::filesystem::file_size(file));
  // the third point lacks nearly all its coefficient lines: the file is short
  ASSERT_EQ(POINT_ARRAYS.NPROFILE_POINTS, 2);
  EXPECT_NE(output.find("announces       3 points and holds       2"), std::string::npos) << output;
  EXPECT_EQ(point(1).N_contrib, 0);
  EXPECT_EQ(point(1).Slot_last, 2147483647);
  EXPECT_EQ(point(2).Slot_first, 10);
  EXPECT_FLOAT_EQ(PROFILE_POINTS_SET.Mean_Var, 3.0f);
}

TEST_F(Profile_Points_Test, FileNames) {
  // A name with a point anywhere is opened as given; the message always adds ".spr".
  JOB_NAMES.PRF_FILE(1) = rt::fit("points.dat", Name_Length);
  read("points.dat", {"title", " 0 4 0.5", "head", "head"});
  EXPECT_EQ(zorl::Line_Reader_State.status, 0);
  EXPECT_FLOAT_EQ(PATTERN_SETTINGS.PATTERN_PARAMS(1, 1), 0.5f);
  JOB_NAMES.PRF_FILE(1) = rt::fit("missing", Name_Length);
  read("other.spr", {});
  EXPECT_EQ(zorl::Line_Reader_State.status, 100);
  EXPECT_EQ(Reader_Messages(), Golden_Line("profile_messages.txt", 6));
}

// Line 2 sets Zero, SyCos and SySin of a constant-wavelength pattern, Zero and
// the effective Dtt1 and Dtt2 of any other; with the counts alone the
// calibration keeps its values.
TEST_F(Profile_Points_Test, CalibrationOfLineTwo) {
  PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  s.PATTERN_PARAMS(2, 1) = 7.0f;
  s.Uni(1) = 1;
  read("job.spr", {"title", " 0 4 0.5 6000.0 -1.5", "head", "head"});
  EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(s.EFFECTIVE_DTT(1, 1), 6000.0f);
  EXPECT_FLOAT_EQ(s.EFFECTIVE_DTT(2, 1), -1.5f);
  EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(2, 1), 7.0f);
  read("job.spr", {"title", " 0 4", "head", "head"});
  EXPECT_EQ(zorl::Line_Reader_State.status, 0);
  EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(s.EFFECTIVE_DTT(1, 1), 6000.0f);
  EXPECT_EQ(PROFILE_POINTS_SET.N_spr_refl, 4);
  // The line as this engine writes it: the x-unit between the counts and the
  // calibration (before, Zero took the x-unit and every value after it its
  // neighbour's place).
  read("job.spr", {"! Npoi  Neff x-unit        zero      Dtt1      Dtt2    dtt_1overd",
                   "     0     4     1     0.25000  5000.00000    -2.50000     0.00000", "head", "head"});
  EXPECT_EQ(zorl::Line_Reader_State.status, 0);
  EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(1, 1), 0.25f);
  EXPECT_FLOAT_EQ(s.EFFECTIVE_DTT(1, 1), 5000.0f);
  EXPECT_FLOAT_EQ(s.EFFECTIVE_DTT(2, 1), -2.5f);
  s.Uni(1) = 0;
  read("job.spr", {"! Npoi  Neff x-unit        zero     SyCos     SySin", "     0     4     0     0.05000     0.01000     0.02000",
                   "head", "head"});
  EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(1, 1), 0.05f);
  EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(2, 1), 0.01f);
  EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(3, 1), 0.02f);
}

}  // namespace
}  // namespace brovenix::testing
