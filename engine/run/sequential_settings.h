// SEQUENTIAL_SETTINGS: the settings of a sequential series (one problem run
// over a numbered series of data files), set by sequential mode before the
// first run and read by the listing writer, the output driver and the
// control-file writer.
#pragma once

#include <cstdint>
#include <string>

namespace brovenix {

// Settings of a sequential series; set before the first run, read by the
// listing writer, the output driver and the control-file writer as well.
struct SEQUENTIAL_SETTINGS_Type {
  static constexpr size_t Temp_File_Length = 512;
  bool SAVE_PRF = false;         // keep the profile files
  bool SAVE_HKL = false;         // keep the reflection files of each phase
  bool SAVE_MIC = false;         // keep the microstructure, strain and size files
  bool SAVE_DIS = false;         // keep the distance files
  bool CALC_FILE = false;        // the output driver also writes .calc files
  bool WAIT_AT_END = true;       // wait for Enter at the end of the series
  int32_t N_PROCESSED = 0;       // runs made (from the start count)
  bool TEMP_FILE_GIVEN = false;  // "-temp" was given
  std::string TEMP_FILE = std::string(Temp_File_Length, ' ');  // file of sample temperatures
  bool SEQ_ASCENDING = true;     // false when the last number is below the first
  int32_t SEQ_LAST = -1;         // the series' last file number (-1: no series)

  void reset() { *this = SEQUENTIAL_SETTINGS_Type{}; }
};
inline SEQUENTIAL_SETTINGS_Type SEQUENTIAL_SETTINGS;

}  // namespace brovenix
