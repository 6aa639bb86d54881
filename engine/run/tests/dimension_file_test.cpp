// The dimension file: where it is found, how each line's value is read and
// which defaults and warnings replace what cannot be used.
#include <sys/stat.h>

#include "engine/run/dimension_file.h"
#include "engine/run/tests/run_test_support.h"
#include "runtime/console.h"

namespace brovenix {
namespace {

using testing::Lines_Of;
using testing::Run_Folder_Test;

class Dimension_File : public Run_Folder_Test {
 protected:
  std::vector<int32_t> Read() {
    READ_DIMENSIONS();
    return {RUN_ARRAYS.MaxPOINT, RUN_ARRAYS.MaxREFLX, RUN_ARRAYS.MaxPARAM, RUN_ARRAYS.MaxOVERL};
  }
};

const std::string Four_Lines =
    "MaxPOINT = 150000 ! points\n"
    "MaxREFLX =  40000 ! reflections\n"
    "MaxPARAM =   1200 ! parameters\n"
    "MaxOVERL =   4000 ! overlaps\n";

TEST_F(Dimension_File, FourValuesByPositionWithoutMessages) {
  rt::ConsoleCapture console;
  Write_File("brovenix.dim", Four_Lines);
  EXPECT_EQ(Read(), (std::vector<int32_t>{150000, 40000, 1200, 4000}));
  Write_File("brovenix.dim",
             "MaxOVERL = 150000 ! swapped names\nMaxPARAM = 40000 !\nMaxREFLX=1200!\n4000 ! no name, no equals\n");
  EXPECT_EQ(Read(), (std::vector<int32_t>{150000, 40000, 1200, 4000}));
  EXPECT_EQ(console.out(), "");
}

TEST_F(Dimension_File, NoFileGivesTheNoFileDefaultsSilently) {
  rt::ConsoleCapture console;
  EXPECT_EQ(Read(), (std::vector<int32_t>{70000, 20000, 800, 2024}));
  EXPECT_EQ(console.out(), "");
}

TEST_F(Dimension_File, UnreadableValuesTakeTheirDefaultsWithTheirWarnings) {
  rt::ConsoleCapture console;
  // No "!", a decimal point, an exponent, and a value above 32 bits.
  Write_File("brovenix.dim", "MaxPOINT = 1000\nMaxREFLX = 1.5 !\nMaxPARAM = 1e3 !\nMaxOVERL = 99999999999 !\n");
  EXPECT_EQ(Read(), (std::vector<int32_t>{70000, 20000, 500, 2024}));
  EXPECT_EQ(console.out(), testing::Golden("dimension_all_unreadable.txt"));
}

TEST_F(Dimension_File, BadValuesAndShortFilesCountAsUnreadable) {
  struct Case {
    std::string file;
    std::vector<int32_t> values;
    std::vector<std::string> warned;  // dimensions named in warnings
  };
  const std::vector<Case> cases = {
      {"A = 0 !\nB = -5 !\nC = 50000001 !\nD = 50000000 !\n", {70000, 20000, 500, 50000000}, {"MaxPOINT", "MaxREFLX", "MaxPARAM"}},
      {"A = 100 !\nB = 200 !\n", {100, 200, 500, 2024}, {"MaxPARAM", "MaxOVERL"}},
      {"", {70000, 20000, 500, 2024}, {"MaxPOINT", "MaxREFLX", "MaxPARAM", "MaxOVERL"}},
      {"A = / !\nB = ! nothing\n! C = 5\nD = 7 8 9 ! first item only\n", {70000, 20000, 500, 7}, {"MaxPOINT", "MaxREFLX", "MaxPARAM"}},
  };
  for (const Case& c : cases) {
    rt::ConsoleCapture console;
    Write_File("brovenix.dim", c.file);
    EXPECT_EQ(Read(), c.values) << c.file;
    std::vector<std::string> warned;
    for (const std::string& line : Lines_Of(console.out()))
      if (line.find("WARNING: error reading ") != std::string::npos) warned.push_back(line.substr(line.find("reading ") + 8, 8));
    EXPECT_EQ(warned, c.warned) << c.file;
  }
}

TEST_F(Dimension_File, HomeFolderWithOrWithoutSeparatorAndTheCurrentFolderWins) {
  std::filesystem::create_directories("home");
  Write_File("home/brovenix.dim", Four_Lines);
  const std::string home = (folder_ / "home").string();
  for (const std::string& value : {home, home + "/"}) {
    ::setenv("BROVENIX", value.c_str(), 1);
    EXPECT_EQ(Read(), (std::vector<int32_t>{150000, 40000, 1200, 4000})) << value;
  }
  Write_File("brovenix.dim", "A = 1 !\nB = 2 !\nC = 3 !\nD = 4 !\n");
  EXPECT_EQ(Read(), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(Dimension_File, AFileThatCannotBeOpenedGivesTheStandardDimensions) {
  rt::ConsoleCapture console;
  std::filesystem::create_directories("brovenix.dim");  // exists, but is no file
  EXPECT_EQ(Read(), (std::vector<int32_t>{70000, 20000, 800, 2024}));
  EXPECT_EQ(Lines_Of(console.out()), (std::vector<std::string>{"=>       WARNING: error opening file brovenix.dim",
                                                                " =>                   Standard dimensions are adopted"}));
}

}  // namespace
}  // namespace brovenix
