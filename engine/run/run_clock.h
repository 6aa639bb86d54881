// The run clock and the date and time texts that result files are stamped
// with, and the seeding of the random-number generator: services of every
// stage of a run (the problem driver starts and stops the clock).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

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

// 1: start the run clock; 2: stop it and report the elapsed time to the
// message unit, the listing and the summary; other values: nothing.
void CPU_TIMER(int32_t mode);

// Current local date ("ccyymmdd") and time ("hhmmss.sss"); also fills
// DATE_TIME_VALUES and DATE_TIME_TEXT.
void GET_DATE_TIME(std::string& date, std::string& time);

// "dd/mm/yyyy" and "hh:mm:ss.sss" from the date and time texts of GET_DATE_TIME.
std::string Day_Month_Year(const std::string& date);
std::string Hours_Minutes_Seconds(const std::string& time);

// seed[0] not 0: the first two elements seed the generator; 0: seeded from
// the clock (a different sequence in every run).
void INIT_RANDOM_SEED(std::span<const int32_t> seed);

// Operations that do nothing (the refinement cycle and the searches call them).
inline void EMPTY_HOOK_1(int32_t) {}
inline void EMPTY_HOOK_2(int32_t) {}

}  // namespace brovenix
