// Sequential mode: one problem run over a numbered series of data files
// (yy101.dat ... yy160.dat), keeping each run's control file, summary and
// chosen result files under numbered names, with a log <code>.log.
#pragma once

#include <cstdint>
#include <string>

namespace brovenix {

// Settings of a sequential series; set before the first run, read by the
// listing writer, the output driver and the control-file writer as well.
struct SEQUENTIAL_SETTINGS_Type {
  bool SAVE_PRF = false;         // keep the profile files
  bool SAVE_HKL = false;         // keep the reflection files of each phase
  bool SAVE_MIC = false;         // keep the microstructure, strain and size files
  bool SAVE_DIS = false;         // keep the distance files
  bool CALC_FILE = false;        // the output driver also writes .calc files
  bool WAIT_AT_END = true;       // wait for Enter at the end of the series
  int32_t N_PROCESSED = 0;       // runs made (from the start count)
  bool TEMP_FILE_GIVEN = false;  // "-temp" was given
  std::string TEMP_FILE = std::string(512, ' ');  // file of sample temperatures
  bool SEQ_ASCENDING = true;     // false when the last number is below the first

  void reset() { *this = SEQUENTIAL_SETTINGS_Type{}; }
};
inline SEQUENTIAL_SETTINGS_Type SEQUENTIAL_SETTINGS;

// How the series reached its end.
enum class Sequential_End { Normal, Naming_Failure };

// Runs the whole series. command: the words after "seq"/"cyc" (blank: the
// questions are asked at the console), held in a text of width characters
// (508 from the command line, 512 otherwise). Command words that cannot be
// read end the program (exit status 1); a fatal stop of a run ends it too.
Sequential_End SEQUENTIAL_RUN(const std::string& command, int width);

// The format that writes value with exactly as many characters as it has
// digits ("(I1)" ... "(I8)"); any other value (0, negative, 100,000,000 or
// more) gets "(I9)". digits receives the character count.
std::string SELECT_INT_FORMAT(int32_t value, int32_t* digits = nullptr);

}  // namespace brovenix
