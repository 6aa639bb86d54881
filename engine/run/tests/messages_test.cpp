// The message unit operations: prefix rule, composed value lines, stops and
// keyboard answers.
#include "engine/run/tests/run_test_support.h"
#include "runtime/console.h"

namespace brovenix {
namespace {

using testing::Lines_Of;
using testing::Run_Folder_Test;
using testing::Stop_Status_Of;

// Each test sends text through the message routines and compares the exact lines that come out, so
// blanks, prefixes and number widths all count. A ConsoleCapture stands in for the console, and in
// the keyboard test it also supplies the typed lines. Routines that may end the run are called
// inside Stop_Status_Of, which hands back the stop status, or -1 when the call returns normally.
// Message_Unit decides where the lines go, and one test points it at a log file.
class Messages : public Run_Folder_Test {};

TEST_F(Messages, PrefixRuleAsTheEngineWritesItsLines) {
  rt::ConsoleCapture console;
  WRITE_MESSAGE(" ");
  WRITE_MESSAGE("");
  // Text that already carries an arrow gets no second one, while "END " gains " => " in front and
  // loses its trailing blank. Leading blanks of the text stay behind the prefix.
  WRITE_MESSAGE(" => Data Files : ");
  WRITE_MESSAGE("==> Give the name of data file (yy for yy.dat)  ");
  WRITE_MESSAGE("END ");
  WRITE_MESSAGE("                       PCR file: abc.pcr");
  WRITE_MESSAGE("x=1");
  EXPECT_EQ(Lines_Of(console.out()), (std::vector<std::string>{
                                         "  ",
                                         "  ",
                                         " => Data Files :",
                                         "==> Give the name of data file (yy for yy.dat)",
                                         " => END",
                                         " =>                        PCR file: abc.pcr",
                                         "x=1",
                                     }));
}

TEST_F(Messages, ValueLinesByKind) {
  rt::ConsoleCapture console;
  // The last number picks the values shown: 1 the integer, 2 the real, 3 both, and 7 leaves the
  // text alone.
  WRITE_MESSAGE_VALUES(" Calculation for pattern:", 12, 0.0f, 1);
  WRITE_MESSAGE_VALUES(" Calculation for pattern:", 12, 2.5f, 3);
  WRITE_MESSAGE_VALUES(" Calculation for pattern:", 12, 2.5f, 3, std::string_view("done"));
  WRITE_MESSAGE_VALUES("=> Chi2", 0, 12346.0f, 2);
  WRITE_MESSAGE_VALUES(" Nothing", 1, 1.0f, 7);
  // The integer field is eight characters wide, so nine digits print as eight asterisks.
  WRITE_MESSAGE_VALUES(" Big", 123456789, 0.0f, 1);
  EXPECT_EQ(Lines_Of(console.out()), (std::vector<std::string>{
                                         " => Calculation for pattern:      12",
                                         " => Calculation for pattern:      12 and    2.500",
                                         " => Calculation for pattern:      12 and    2.500     done",
                                         "   => Chi2  0.1235E+05",
                                         " => Nothing",
                                         " => Big********",
                                     }));
}

TEST_F(Messages, StopMessageWritesAndStopsOnlyWhenAsked) {
  rt::ConsoleCapture console;
  EXPECT_EQ(Stop_Status_Of([] { STOP_MESSAGE(" only written", 0); }), -1);
  EXPECT_EQ(Stop_Status_Of([] { STOP_MESSAGE(" STOP because of divergence", 1); }), 1);
  EXPECT_EQ(Stop_Status_Of([] { STOP_MESSAGE("END ", 1, Normal_End_Status); }), 0);
  EXPECT_EQ(Lines_Of(console.out()),
            (std::vector<std::string>{" =>  only written", " =>  STOP because of divergence", " => END"}));
}

TEST_F(Messages, RedirectedMessagesReachOnlyTheLog) {
  rt::ConsoleCapture console;
  rt::open(Log_Unit, {.file = "abc.log", .status = rt::Status::Replace});
  Message_Unit = Log_Unit;
  WRITE_MESSAGE("to the log");
  WRITE_MESSAGE_VALUES(" value", 3, 0.0f, 1);
  // The log is closed before it is read back, so the comparison sees all that was written.
  rt::close(Log_Unit);
  EXPECT_EQ(console.out(), "");
  EXPECT_EQ(Read_File("abc.log"), " => to the log\n => value       3\n");
}

TEST_F(Messages, KeyboardLineIsBlankFilledCutAndBlankAtTheEnd) {
  rt::ConsoleCapture console("ab\nlonger than eight\n");
  std::string text(8, 'x');
  READ_KEYBOARD_LINE(text);
  EXPECT_EQ(text, "ab      ");
  // The variable's length sets the cut: 17 typed characters leave "longer t", and the rest of that
  // line is dropped, so the next read meets the end of input.
  READ_KEYBOARD_LINE(text);
  EXPECT_EQ(text, "longer t");
  READ_KEYBOARD_LINE(text);
  EXPECT_EQ(text, "        ");
}

TEST_F(Messages, StepNotYetAvailableStopsWithItsMessage) {
  rt::ConsoleCapture console;
  EXPECT_EQ(Stop_Status_Of([] { Stop_Step_Not_Available("The least-squares refinement (ITER)"); }), 1);
  EXPECT_EQ(console.out(),
            " => The least-squares refinement (ITER) is not yet available in this build of Brovenix: the run stops "
            "here.\n");
}

}  // namespace
}  // namespace brovenix
