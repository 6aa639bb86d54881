// The dimension file: where it is found, how each line's value is read and
// which defaults and warnings replace what cannot be used.
#include <sys/stat.h>

#include <limits>

#include "engine/run/dimension_file.h"
#include "engine/run/tests/run_test_support.h"
#include "runtime/console.h"

namespace brovenix {
namespace {

using testing::Lines_Of;
using testing::Run_Folder_Test;

class Dimension_File : public Run_Folder_Test {
 protected:
  // Returns the values in the order of the file's lines, so an expected vector can be read against
  // the file from top to bottom.
  std::vector<int32_t> Read() {
    READ_DIMENSIONS();
    return {RUN_ARRAYS.MaxPOINT, RUN_ARRAYS.MaxREFLX, RUN_ARRAYS.MaxPARAM, RUN_ARRAYS.MaxOVERL};
  }
};

// None of these values equals a default, so a fallback to the defaults cannot pass for a
// successful read.
const std::string Four_Lines =
    "MaxPOINT = 150000 ! points\n"
    "MaxREFLX =  40000 ! reflections\n"
    "MaxPARAM =   1200 ! parameters\n"
    "MaxOVERL =   4000 ! overlaps\n";

TEST_F(Dimension_File, FourValuesByPositionWithoutMessages) {
  rt::ConsoleCapture console;
  Write_File("brovenix.dim", Four_Lines);
  EXPECT_EQ(Read(), (std::vector<int32_t>{150000, 40000, 1200, 4000}));
  // Only the position of a line counts: the first one is named MaxOVERL but still sets MaxPOINT to
  // 150000. The name, the equals sign and the blanks before "!" can all be absent.
  Write_File("brovenix.dim",
             "MaxOVERL = 150000 ! swapped names\nMaxPARAM = 40000 !\nMaxREFLX=1200!\n4000 ! no name, no equals\n");
  EXPECT_EQ(Read(), (std::vector<int32_t>{150000, 40000, 1200, 4000}));
  EXPECT_EQ(console.out(), "");
}

TEST_F(Dimension_File, NoFileGivesTheNoFileDefaultsSilently) {
  rt::ConsoleCapture console;
  // MaxPARAM is 800 when there is no file, but 500 when a file exists and its third line cannot be
  // used. The two defaults must be kept apart.
  EXPECT_EQ(Read(), (std::vector<int32_t>{70000, 20000, 800, 2024}));
  EXPECT_EQ(console.out(), "");
  // The older build takes 500 parameters, as for an unreadable value.
  Run_Mode.BROVENIX32 = true;
  EXPECT_EQ(Read(), (std::vector<int32_t>{70000, 20000, 500, 2024}));
  EXPECT_EQ(console.out(), "");
}

TEST_F(Dimension_File, UnreadableValuesTakeTheirDefaultsWithTheirWarnings) {
  rt::ConsoleCapture console;
  // No "!", a decimal point, an exponent, and a value above 32 bits.
  Write_File("brovenix.dim", "MaxPOINT = 1000\nMaxREFLX = 1.5 !\nMaxPARAM = 1e3 !\nMaxOVERL = 99999999999 !\n");
  EXPECT_EQ(Read(), (std::vector<int32_t>{70000, 20000, 500, 2024}));
  // The complete console text is compared with a stored file, so a change to the wording or order
  // of the warnings needs that file changed too.
  EXPECT_EQ(console.out(), testing::Golden("dimension_all_unreadable.txt"));
}

TEST_F(Dimension_File, BadValuesAndShortFilesCountAsUnreadable) {
  struct Case {
    std::string file;
    std::vector<int32_t> values;
    std::vector<std::string> warned;  // dimensions named in warnings
  };
  // The accepted range is 1 to 50000000 with both ends included: 0, -5 and 50000001 fall back to
  // defaults, while 50000000 and 1 are kept. An empty file is not the same as no file, for it
  // gives four warnings and 500 parameters. In the last case "7 8 9" gives 7.
  const std::vector<Case> cases = {
      {"A = 0 !\nB = -5 !\nC = 50000001 !\nD = 3000 !\n", {70000, 20000, 500, 3000}, {"MaxPOINT", "MaxREFLX", "MaxPARAM"}},
      {"A = 50000000 !\nB = 1 !\nC = 1 !\nD = 1 !\n", {50000000, 1, 1, 1}, {}},
      {"A = 100 !\nB = 200 !\n", {100, 200, 500, 2024}, {"MaxPARAM", "MaxOVERL"}},
      {"", {70000, 20000, 500, 2024}, {"MaxPOINT", "MaxREFLX", "MaxPARAM", "MaxOVERL"}},
      {"A = / !\nB = ! nothing\n! C = 5\nD = 7 8 9 ! first item only\n", {70000, 20000, 500, 7}, {"MaxPOINT", "MaxREFLX", "MaxPARAM"}},
  };
  // Arrays for 50000000 points could exceed a real memory limit, and the run would then stop
  // instead of returning its values.
  RUN_ARRAYS.Byte_Cap = std::numeric_limits<int64_t>::max();  // values only: no memory limit
  for (const Case& c : cases) {
    // A fresh capture for each case keeps the warnings of one file out of the list of the next.
    rt::ConsoleCapture console;
    Write_File("brovenix.dim", c.file);
    EXPECT_EQ(Read(), c.values) << c.file;
    std::vector<std::string> warned;
    // Takes the dimension's name out of each warning: "reading " is 8 characters long, and so is
    // each name, such as MaxPOINT. The comparison that follows checks their order as well.
    for (const std::string& line : Lines_Of(console.out()))
      if (line.find("WARNING: error reading ") != std::string::npos) warned.push_back(line.substr(line.find("reading ") + 8, 8));
    EXPECT_EQ(warned, c.warned) << c.file;
  }
}

TEST_F(Dimension_File, ALineHoldingMoreThanItsValueKeepsTheValueWithAWarning) {
  struct Case {
    std::string line;  // the second line of the file
    int32_t value;     // MaxREFLX
    std::string warning;  // empty: none
  };
  // The tested line is always the second of the file, hence the fixed line number.
  const std::string prefix = "=>       WARNING: line 2 of file brovenix.dim: ";
  // The warning quotes what remains of the text before "!" once the value is taken out. In "2*9 5"
  // the 9 is adopted from the middle, and the pieces on both sides are joined to "2* 5". A repeat
  // count is thus reported but never taken as the value, while blanks and a plus sign cause no
  // warning.
  const std::vector<Case> cases = {
      {"MaxREFLX = 12 34 ! two numbers", 12, prefix + "\"34\" ignored, MaxREFLX = 12 adopted"},
      {"MaxREFLX = 3*7 ! a repeat count", 7, prefix + "\"3*\" ignored, MaxREFLX = 7 adopted"},
      {"MaxREFLX = 80000, junk ! a comma and text", 80000, prefix + "\", junk\" ignored, MaxREFLX = 80000 adopted"},
      {"MaxREFLX = 2*9 5 ! both", 9, prefix + "\"2* 5\" ignored, MaxREFLX = 9 adopted"},
      {"MaxREFLX = 40000 / ! a slash", 40000, prefix + "\"/\" ignored, MaxREFLX = 40000 adopted"},
      {"MaxREFLX =   +40000   ! blanks and a sign", 40000, ""},
  };
  for (const Case& c : cases) {
    rt::ConsoleCapture console;
    // The other three lines are valid, so a warning can come only from the second one.
    Write_File("brovenix.dim", "MaxPOINT = 1000 !\n" + c.line + "\nMaxPARAM = 10 !\nMaxOVERL = 10 !\n");
    EXPECT_EQ(Read(), (std::vector<int32_t>{1000, c.value, 10, 10})) << c.line;
    const std::vector<std::string> expected = c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning};
    EXPECT_EQ(Lines_Of(console.out()), expected) << c.line;
  }
}

TEST_F(Dimension_File, DimensionsTooLargeForTheArraysOrTheMemoryAreRefusedBeforeAllocation) {
  // One dimension file with the pattern count and memory limit it is read under. Both limits are
  // inputs, so the refusals do not depend on the machine that runs the test.
  struct Case {
    std::string file;
    int32_t npatt;
    int64_t byte_cap;
    std::string reason;  // the stop line; empty: accepted
  };
  const std::string lines = "MaxPOINT = 1000 !\nMaxREFLX = 1000 !\n";
  const int64_t unlimited = std::numeric_limits<int64_t>::max();
  // The first two cases enclose the index limit: 46341 squared is 2147488281, above 2147483647,
  // while 46340 squared is 2147395600 and passes. In the third, DERSTO would be too large as well
  // (50 x 50000000), but RJAC is the array reported. For the points, 30000000 x 80 patterns gives
  // 2400000000.
  const std::vector<Case> cases = {
      // RJAC is MaxPARAM x MaxPARAM: 46341^2 passes the 32-bit element range.
      {lines + "MaxPARAM = 46341 !\nMaxOVERL = 10 !\n", 1, unlimited,
       "=>       the array RJAC would hold 2147488281 elements, more than its indices reach (2147483647): the run "
       "stops. Lower the dimensions in brovenix.dim."},
      {lines + "MaxPARAM = 46340 !\nMaxOVERL = 10 !\n", 1, unlimited, ""},
      // DERSTO is MaxOVERL x MaxPARAM.
      {lines + "MaxPARAM = 50000000 !\nMaxOVERL = 50 !\n", 1, unlimited,
       "=>       the array RJAC would hold 2500000000000000 elements, more than its indices reach (2147483647): the "
       "run stops. Lower the dimensions in brovenix.dim."},
      // The points arrays grow with the pattern count.
      {"MaxPOINT = 30000000 !\nMaxREFLX = 10 !\nMaxPARAM = 10 !\nMaxOVERL = 10 !\n", 80, unlimited,
       "=>       the array TXV would hold 2400000000 elements, more than its indices reach (2147483647): the run "
       "stops. Lower the dimensions in brovenix.dim."},
      // 334428 bytes: 2400 for the parameter and overlap arrays (the ring with its slot 0), 288028 for the
      // reflection arrays, 44000 for the point arrays (the annealing scattering terms included).
      {lines + "MaxPARAM = 10 !\nMaxOVERL = 10 !\n", 1, 100000,
       "=>       the run-time arrays would take 334428 bytes, more than the 100000 bytes of the machine's memory: "
       "the run stops. Lower the dimensions in brovenix.dim."},
  };
  for (const Case& c : cases) {
    // The reset has to come before NPATT and Byte_Cap are set, so that each case starts from the
    // same state and keeps its own two values.
    testing::Reset_Run_Setup();
    RUN_ARRAYS.NPATT = c.npatt;
    RUN_ARRAYS.Byte_Cap = c.byte_cap;
    Write_File("brovenix.dim", c.file);
    rt::ConsoleCapture console;
    // READ_DIMENSIONS may end the program, so it runs inside a helper that returns the exit
    // status, or -1 when the call came back normally.
    const int status = testing::Stop_Status_Of([] { READ_DIMENSIONS(); });
    const auto out = Lines_Of(console.out());
    if (c.reason.empty()) {
      EXPECT_EQ(status, -1) << c.file;
      EXPECT_TRUE(out.empty()) << c.file;
      continue;
    }
    EXPECT_EQ(status, 1) << c.file;
    // Both lines are indexed below, so a wrong count must end the test here.
    ASSERT_EQ(out.size(), 2u) << c.file;
    // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
    // test.
    EXPECT_EQ(out[0].rfind("=>       Dimensions of file brovenix.dim: MaxPOINT = ", 0), 0u) << out[0];
    EXPECT_NE(out[0].find(", NPATT = " + std::to_string(c.npatt)), std::string::npos) << out[0];
    EXPECT_EQ(out[1], c.reason) << c.file;
    EXPECT_EQ(RUN_ARRAYS.Array_Bytes, 0) << c.file;  // nothing was allocated
  }
}

TEST_F(Dimension_File, HomeFolderWithOrWithoutSeparatorAndTheCurrentFolderWins) {
  std::filesystem::create_directories("home");
  Write_File("home/brovenix.dim", Four_Lines);
  const std::string home = (folder_ / "home").string();
  // The folder may be given with or without its final slash; both forms must lead to the same
  // file.
  for (const std::string& value : {home, home + "/"}) {
    ::setenv("BROVENIX", value.c_str(), 1);
    EXPECT_EQ(Read(), (std::vector<int32_t>{150000, 40000, 1200, 4000})) << value;
  }
  // BROVENIX still points to the home folder, whose file is still there, so these values show that
  // the current folder is searched first.
  Write_File("brovenix.dim", "A = 1 !\nB = 2 !\nC = 3 !\nD = 4 !\n");
  EXPECT_EQ(Read(), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(Dimension_File, AFileThatCannotBeOpenedGivesTheStandardDimensions) {
  rt::ConsoleCapture console;
  // A folder of that name makes the existence check succeed and the opening fail. The values are
  // those of a missing file, 800 parameters included, but this time with a warning.
  std::filesystem::create_directories("brovenix.dim");  // exists, but is no file
  EXPECT_EQ(Read(), (std::vector<int32_t>{70000, 20000, 800, 2024}));
  EXPECT_EQ(Lines_Of(console.out()), (std::vector<std::string>{"=>       WARNING: error opening file brovenix.dim",
                                                                " =>                   Standard dimensions are adopted"}));
}

}  // namespace
}  // namespace brovenix
