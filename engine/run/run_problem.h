// The problem run driver RUN_PROBLEM and the small services of a run: the run
// clock, the date and time texts that result files are stamped with, and the
// seeding of the random-number generator.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace brovenix {

struct Run_Clock_Type {
  // Year, month, day, minutes from universal time, hour, minute, second and
  // millisecond of the last clock reading.
  std::array<int32_t, 8> DATE_TIME_VALUES{};
  // "    Date: dd/mm/yyyy  Time: hh:mm:ss.sss", blank-padded to 70 characters.
  std::string DATE_TIME_TEXT = std::string(70, ' ');
  // Clock count at the start, counts per second, count at the end.
  std::array<int32_t, 3> RUN_CLOCK{};

  void reset() { *this = Run_Clock_Type{}; }
};
inline Run_Clock_Type Run_Clock;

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

// 1: start the run clock; 2: stop it and report the elapsed time to the
// message unit, the listing and the summary; other values: nothing.
void CPU_TIMER(int32_t mode);

// Current local date ("ccyymmdd") and time ("hhmmss.sss"); also fills
// DATE_TIME_VALUES and DATE_TIME_TEXT.
void GET_DATE_TIME(std::string& date, std::string& time);

// seed[0] not 0: the first two elements seed the generator; 0: seeded from
// the clock (a different sequence in every run).
void INIT_RANDOM_SEED(std::span<const int32_t> seed);

// Operations that do nothing (the refinement cycle and the searches call them).
inline void EMPTY_HOOK_1(int32_t) {}
inline void EMPTY_HOOK_2(int32_t) {}

}  // namespace brovenix
