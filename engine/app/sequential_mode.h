// Sequential mode: one problem run over a numbered series of data files
// (yy101.dat ... yy160.dat), keeping each run's control file, summary and
// chosen result files under numbered names, with a log <code>.log.
#pragma once

#include <cstdint>
#include <string>

#include "engine/run/sequential_settings.h"

namespace brovenix {

// How the series reached its end.
enum class Sequential_End { Normal, Naming_Failure };

// Runs the whole series. command: the words after "seq"/"cyc" (blank: the
// questions are asked at the console), held in a text of width characters
// (508 from the command line, 512 otherwise). Command words that cannot be
// read end the program (exit status 1). A fatal stop of one file's run (its
// data refused when read) fails that file alone: the series goes on.
Sequential_End SEQUENTIAL_RUN(const std::string& command, int width);

// The format that writes value with exactly as many characters as it has
// digits ("(I1)" ... "(I8)"); any other value (0, negative, 100,000,000 or
// more) gets "(I9)". digits receives the character count.
std::string SELECT_INT_FORMAT(int32_t value, int32_t* digits = nullptr);

}  // namespace brovenix
