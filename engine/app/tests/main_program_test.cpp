// The main program: joining and parsing the command line, the console
// dialogue, log redirection and the problem loop (with a stand-in run).
#include "engine/app/main_program.h"

#include <filesystem>
#include <fstream>

#include "engine/app/run_problem.h"
#include "engine/app/tests/driver_test_support.h"
#include "runtime/console.h"
#include "runtime/text.h"

namespace brovenix {
namespace {

using testing::Golden;
using testing::Lines_Of;
using testing::Driver_Folder_Test;
using testing::Stop_Status_Of;

// An argument is quoted only if a blank remains in it once its trailing blanks are dropped: "x  "
// is joined bare as x, while the leading blanks of "  lead" stay and bring the quotes.
TEST(Command_Line, JoiningQuotesArgumentsWithBlanks) {
  EXPECT_EQ(Join_Arguments({}), "");
  EXPECT_EQ(Join_Arguments({"abc"}), "abc");
  EXPECT_EQ(Join_Arguments({"my job", "d.xy", "lprompt"}), "\"my job\" d.xy lprompt");
  EXPECT_EQ(Join_Arguments({"  lead", "x  "}), "\"  lead\" x");
  // A line of any length is kept whole: no word is dropped.
  const std::string joined = Join_Arguments({std::string(300, 'a'), std::string(300, 'b'), "d.dat"});
  // The joined line has 607 characters (300 + 1 + 300 + 6), more than a 512-character name field
  // would hold.
  EXPECT_EQ(joined, std::string(300, 'a') + " " + std::string(300, 'b') + " d.dat");
}

TEST(Command_Line, ParsingTable) {
  struct Case {
    std::string line, code, data_file, data_ext, rest;
  };
  // A line without a second word uses the code as its data file too. The extension is exactly six
  // characters, padded or cut: .xy gets three blanks and .xrdmlxy becomes .xrdml. A quoted code
  // starts at the first quote wherever it stands, and an abc before it is dropped. If no second
  // quote closes it, the code is empty and the words after the quote become the data file and the
  // rest.
  const std::vector<Case> cases = {
      {"abc", "abc", "abc", "      ", ""},
      {"abc.pcr d.xy", "abc", "d", ".xy   ", ""},
      {"\"my job\" d.xy", "my job", "d", ".xy   ", ""},
      {"abc d.xrdmlxy", "abc", "d", ".xrdml", ""},
      {"a.b.pcr d", "a.b", "d", "      ", ""},
      {"abc d.dat lprompt", "abc", "d", ".dat  ", "lprompt"},
      {"abc d.dat to the log", "abc", "d", ".dat  ", "to the log"},
      {"abc \"my data.dat\" x", "my data", "x", "      ", ""},  // the first quote opens the code
      {"job \"my data.dat\"", "my data", "my data", "      ", ""},
      {"\"abc d.dat", "", "abc", "      ", "d.dat"},
      // Extensions are cut only inside the last path component.
      {"../runs/abc.pcr ../data/v1.2/d", "../runs/abc", "../data/v1.2/d", "      ", ""},
      {"../job", "../job", "../job", "      ", ""},
      {"./job", "./job", "./job", "      ", ""},
      {"dir.v2/job", "dir.v2/job", "dir.v2/job", "      ", ""},
      {"dir.v2/job.pcr dir.v2/d.xy", "dir.v2/job", "dir.v2/d", ".xy   ", ""},
      {"job ../mydata", "job", "../mydata", "      ", ""},
      {"job ../mydata.dat", "job", "../mydata", ".dat  ", ""},
      {".pcr", "", "", "      ", ""},
      {"dir/.pcr d", "dir/", "d", "      ", ""},
      {std::string(600, 'c') + " d.dat x", std::string(600, 'c'), "d", ".dat  ", "x"},
  };
  for (const Case& c : cases) {
    const Command_Line_Words w = Parse_Command_Line(c.line);
    EXPECT_EQ(w.code, c.code) << c.line;
    EXPECT_EQ(w.data_file, c.data_file) << c.line;
    EXPECT_EQ(w.data_ext, c.data_ext) << c.line;
    EXPECT_EQ(w.rest, c.rest) << c.line;
  }
}

class Main_Program : public Driver_Folder_Test {
 protected:
  void SetUp() override {
    Driver_Folder_Test::SetUp();
    // The stand-in does what the control-file reader leaves for the report.
    stand_in_ = [this](int32_t choice) {
      EXPECT_EQ(choice, 0);
      ++runs_;
      const std::string code = rt::trim(JOB_NAMES.CODFIL);
      // A blank first data-file name takes the code and .dat, so the report after the run has a
      // name to list.
      if (rt::len_trim(JOB_NAMES.DATA_FILE(1)) == 0) {
        JOB_NAMES.DATA_FILE(1) = rt::fit(code, Name_Length);
        JOB_NAMES.DATA_EXT(1) = rt::fit(".dat", Extension_Length);
      }
      RUN_ARRAYS.NPATT = 1;
      WRITE_MESSAGE("stand-in run " + std::to_string(runs_) + " of " + code);
    };
    Problem_Run_Stand_In = stand_in_;
  }
  // MAIN__ ends by throwing rt::Stop, which is turned here into a status to compare: 0 after a
  // normal end, 1 when the input is refused.
  int Run_Main(std::vector<std::string> arguments) {
    return Stop_Status_Of([&] { MAIN__(arguments); });
  }
  int runs_ = 0;
  std::function<void(int32_t)> stand_in_;
};

TEST_F(Main_Program, EmptyCodeAtTheConsoleEndsWithNoInputFile) {
  rt::ConsoleCapture console("\n");
  EXPECT_EQ(Run_Main({}), 1);
  EXPECT_EQ(console.out(), Golden("banner.txt") + Golden("console_no_input.txt"));
  EXPECT_EQ(runs_, 0);
}

TEST_F(Main_Program, SameAnotherAndEndAtTheContinueQuestion) {
  // The answers give three runs: job is run 1, S repeats it as run 2, a asks for another code and
  // job2 is run 3. The empty line then ends the loop, and the letters count in either case.
  rt::ConsoleCapture console("job\nS\na\njob2\n\n");
  EXPECT_EQ(Run_Main({}), 0);
  EXPECT_EQ(console.out(), Golden("banner.txt") + Golden("console_same_another.txt"));
  EXPECT_EQ(runs_, 3);
  EXPECT_EQ(Run_Mode.SEQ_MODE, 0);
}

TEST_F(Main_Program, CommandLineRunAsksNoQuestion) {
  // The waiting s is a trap: if the continue question were asked, it would be read as "same" and
  // start a second run.
  rt::ConsoleCapture console("s\n");
  EXPECT_EQ(Run_Main({"abc"}), 0);
  EXPECT_EQ(console.out(), Golden("banner.txt") +
                               " => stand-in run 1 of abc\n  \n => Data Files :\n =>             - abc\n"
                               " => PCR  File  : abc\n => END\n");
  EXPECT_EQ(runs_, 1);
}

TEST_F(Main_Program, LpromptWaitsForEnterAtTheEnd) {
  rt::ConsoleCapture console("\n");
  EXPECT_EQ(Run_Main({"abc.pcr", "d.xy", "lprompt"}), 0);
  EXPECT_TRUE(Run_Mode.END_PROMPT);
  EXPECT_EQ(rt::trim(JOB_NAMES.CODFIL), "abc");
  EXPECT_EQ(JOB_NAMES.DATA_EXT(1), ".xy   ");
  const auto lines = Lines_Of(console.out());
  EXPECT_EQ(lines.at(lines.size() - 2), " => PCR  File  : abc");
  // The prompt ends without a line break and the typed Enter is not part of the captured output,
  // so END stands on the same line.
  EXPECT_EQ(lines.back(), "  ==> Please press <Enter> to finish ...   => END");
  EXPECT_FALSE(Exists("abc.log"));
}

TEST_F(Main_Program, OtherThirdWordsSendEveryMessageToTheLog) {
  Write_File("a.log", "old log\n");
  rt::ConsoleCapture console;
  EXPECT_EQ(Run_Main({"a.b.pcr", "d.dat", "to", "log"}), 0);
  // The log's name replaces the code's own last extension, so code a.b logs to a.log. The console
  // keeps only the banner and these three lines.
  EXPECT_EQ(console.out(), Golden("banner.txt") +
                               " =>                        PCR file: a.b.pcr\n"
                               " =>                        DAT file: d.dat\n"
                               " =>     Brovenix log-output in file: a.log\n");
  // The log is closed first so that all its text is in the file when it is read. The comparison is
  // with the whole file, so it also shows that "old log" was overwritten.
  rt::close_all_units();
  EXPECT_EQ(Read_File("a.log"), Golden("banner.txt") +
                                    " => stand-in run 1 of a.b\n  \n => Data Files :\n =>             - d.dat\n"
                                    " => PCR  File  : a.b\n => END\n");
  EXPECT_EQ(Message_Unit, Log_Unit);
}

// A log that cannot be made (a folder in its place) ends the program with the
// file and the system's reason, a sequential series' log as well.
TEST_F(Main_Program, LogThatCannotBeOpenedIsRefusedWithTheReason) {
  // Calls MAIN__ directly because the stop's text is wanted, not its status. A run that does not
  // stop returns "no stop" and so fails the comparison.
  const auto stop_text = [](const std::vector<std::string>& arguments) {
    try {
      MAIN__(arguments);
    } catch (const rt::Stop& stop) {
      return stop.text;
    }
    return std::string("no stop");
  };
  std::filesystem::create_directory("a.log");
  {
    rt::ConsoleCapture console;
    EXPECT_EQ(stop_text({"a.pcr", "d.dat", "to", "log"}), " => Error opening the log file a.log: Is a directory");
  }
  EXPECT_EQ(runs_, 0);
  testing::Reset_Run_Setup();
  Problem_Run_Stand_In = stand_in_;
  Write_File("yy1.dat");
  std::filesystem::create_directory("seqjob.log");
  rt::ConsoleCapture console("seqjob\nseqjob\nyy\n1\n2\nn\nn\nn\nn\n\n");
  EXPECT_EQ(stop_text({}), " => Error opening the log file seqjob.log: Is a directory");
  EXPECT_EQ(runs_, 0);
}

TEST_F(Main_Program, CodesThatNameNoFileAreRefusedAsNoInputFile) {
  // Each code is empty or ends at its folder once .pcr is cut. The last pair joins to a line whose
  // quote is never closed, which leaves the code empty as well.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{".pcr"}, {"dir/", "d.dat"}, {"runs/.pcr"}, {"\"abc", "d"}}) {
    rt::ConsoleCapture console;
    EXPECT_EQ(Run_Main(arguments), 1) << arguments[0];
    EXPECT_EQ(console.out(), Golden("banner.txt") + " =>   No input file has been provided!\n") << arguments[0];
    EXPECT_EQ(runs_, 0);
  }
}

TEST_F(Main_Program, NamesLongerThanTheirFieldsAreRefusedWithAMessage) {
  // One character more than the 512 that a name may have. The data file's .dat is cut off before
  // the length is checked, so both cases measure 513.
  const std::string long_name(513, 'n');
  for (const auto& [arguments, what] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{long_name, "d.dat"}, "job code"}, {{"job", long_name + ".dat"}, "data-file name"}}) {
    rt::ConsoleCapture console;
    EXPECT_EQ(Run_Main(arguments), 1) << what;
    EXPECT_EQ(console.out(), Golden("banner.txt") + " =>   The " + what + " is longer than 512 characters: " +
                                 std::string(40, 'n') + "...\n");
    EXPECT_EQ(runs_, 0);
  }
}

TEST_F(Main_Program, SequentialLineLongerThan512CharactersKeepsItsLastWords) {
  // The temperature file comes after more than 508 characters of words.
  std::vector<std::string> arguments = {"seq", "job", "yy", "1", "3", "n", "n", "n", "n", "n", "n", "0", "-temp"};
  // The name has 500 characters and fits its field, but the words and blanks before it take 35,
  // which makes a line of 535.
  const std::string temp_file = "temps/" + std::string(490, 't') + ".txt";
  arguments.push_back(temp_file);
  rt::ConsoleCapture console;
  EXPECT_EQ(Run_Main(arguments), 1);  // no data files: the naming failure
  // Status 1 is expected in any case here, so these two checks are what shows that the name was
  // read whole.
  EXPECT_TRUE(SEQUENTIAL_SETTINGS.TEMP_FILE_GIVEN);
  EXPECT_EQ(rt::trim(SEQUENTIAL_SETTINGS.TEMP_FILE), temp_file);
  // A temperature-file name its field cannot hold is refused, not cut.
  testing::Reset_Run_Setup();
  arguments.back() = std::string(513, 't');
  rt::ConsoleCapture console2;
  EXPECT_EQ(Run_Main(arguments), 1);
  EXPECT_EQ(console2.out().rfind("  ==> Error in command line! cmd_line=", 0), 0u);
  EXPECT_FALSE(SEQUENTIAL_SETTINGS.TEMP_FILE_GIVEN);
}

TEST_F(Main_Program, LogThatCannotBeCreatedEndsTheProgram) {
  rt::ConsoleCapture console;
  // The third word asks for a log beside the control file, and its folder does not exist, so the
  // stop comes before any run.
  EXPECT_EQ(Run_Main({"no_such_folder/abc", "d", "log"}), 1);
  EXPECT_EQ(runs_, 0);
}

TEST_F(Main_Program, SequentialWordsInAnyCaseAndCycle) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error_text;  // what sequential mode received, as its error shows it
  };
  // Numbers that cannot be read make sequential mode show what it received.
  const std::vector<Case> cases = {
      {{"SEQ", "job", "yy", "x"}, "x"},
      {{"cyc", "job", "yy"}, ""},
      {{"cycle", "job", "yy", "1", "3"}, "yy 1 3"},  // "cycle": the text from its fifth character is "e job yy 1 3"
  };
  // Sequential mode gets the line from its fifth character, takes two words as code and data name,
  // and shows what is left. "SEQ job yy x" leaves x. "cycle job yy 1 3" gives e as the code and
  // job as the name, leaving "yy 1 3".
  for (const Case& c : cases) {
    testing::Reset_Run_Setup();
    Problem_Run_Stand_In = stand_in_;
    rt::ConsoleCapture console;
    EXPECT_EQ(Run_Main(c.arguments), 1);
    EXPECT_EQ(console.out(), "  ==> Error in command line! cmd_line=" + c.error_text + "\n");
    EXPECT_EQ(Run_Mode.SEQ_MODE, 1);
    EXPECT_EQ(runs_, 0);
  }
}

TEST_F(Main_Program, CodeTypedAtThePromptEntersSequentialMode) {
  Write_File("yy1.dat");
  Write_File("yy2.dat");
  // Console: the code, then sequential mode's own questions.
  rt::ConsoleCapture console("seqjob\nseqjob\nyy\n1\n2\nn\nn\nn\nn\n\n");
  // The typed code starts with seq, which is enough to enter the mode. The answers yy, 1 and 2
  // select yy1.dat and yy2.dat, hence two runs.
  EXPECT_EQ(Run_Main({}), 0);
  EXPECT_EQ(Run_Mode.SEQ_MODE, 1);
  EXPECT_EQ(runs_, 2);
  EXPECT_EQ(SEQUENTIAL_SETTINGS.N_PROCESSED, 2);
  EXPECT_TRUE(Exists("seqjob.log"));
}

TEST_F(Main_Program, ControlFileThatDoesNotExistGivesTheJobFileError) {
  Problem_Run_Stand_In = nullptr;
  rt::ConsoleCapture console;
  EXPECT_EQ(Run_Main({"nojob"}), 1);
  EXPECT_EQ(console.out(), Golden("banner.txt") + " => Error opening file: nojob.pcr Unit: 1\n");
  EXPECT_FALSE(Exists("nojob.out"));
}

}  // namespace
}  // namespace brovenix
