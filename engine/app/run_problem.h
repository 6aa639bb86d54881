// The problem run driver RUN_PROBLEM: one problem from its control file
// through the refinement or search to its result files, calling every stage
// of the engine in turn.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brovenix {

// Runs one problem: control choice 1 reads <code>.new, any other value
// <code>.pcr. Errors end the program through STOP_MESSAGE.
void RUN_PROBLEM(int32_t control_choice);

// The problem run that the main program and sequential mode make: RUN_PROBLEM,
// or the stand-in that a test has installed.
inline std::function<void(int32_t)> Problem_Run_Stand_In;
void Run_One_Problem(int32_t control_choice);

// After the control-file reader or the listing writer: ends the run through
// STOP_MESSAGE with the message of Engine_Error_State when its flag is on, or
// with the heading, the line reader's collected messages and " Program
// interrupted" when the line reader's status counts as an error (any status
// other than 0 after the reader; only a positive one after the listing writer).
void Stop_On_Input_Errors(std::string_view heading, bool positive_status_only);

// The new control file, held by the run and not yet in place, read back as
// the next run will read it: the control-file reader with its ranges, on the
// file as written. The refusal, one line each; empty when it reads (or when
// the file is not held). The reader's messages go to a scratch unit; the
// problem's names and counts, which the main program and sequential mode
// report after the run, are kept.
std::vector<std::string> Read_Back_Control_File(const std::string& file);

// After the results are judged: a new control file (CONTROL_FILE_WRITER's
// Written_File) that the next run would refuse is never put in place: the
// console and the listing get the reader's message and the run ends
// abnormally (Run_Mode.ABNORMAL_END), the old file kept. control: the
// control file the run read, named as kept.
void Judge_New_Control_File(const std::string& control);

}  // namespace brovenix
