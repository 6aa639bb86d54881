// JOB_NAMES: the job code and, per pattern, the data-file name, its
// extension, the instrumental-resolution file and the integrated-intensity
// flag, with the work fields of the job-file opener. The base of every file
// name the engine opens or writes.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/array.h"

namespace brovenix {

// Fixed capacities of a problem.
constexpr int32_t Max_Patterns = 80;
constexpr int32_t Max_Phases = 16;
constexpr int32_t Max_Atoms = 830;

constexpr int Name_Length = 512;       // job code, data-file and resolution-file names
constexpr int Extension_Length = 6;    // data-file extension with its leading point

// Texts are held blank-padded to their width (rt::fit); every use takes
// them without trailing blanks (rt::trim); leading blanks stay.
struct JOB_NAMES_Type {
  std::string CODFIL = std::string(Name_Length, ' ');  // job code, without extension
  rt::FixedArray<std::string, rt::Dim<1, Max_Patterns>> DATA_FILE{};  // per pattern, without extension
  rt::FixedArray<std::string, rt::Dim<1, Max_Patterns>> DATA_EXT{};   // ".dat", ".xrdml"; blank when none
  rt::FixedArray<std::string, rt::Dim<1, Max_Patterns>> IRF_FILE{};   // resolution file, full name
  // Full name built by the latest OPEN_JOB_FILES call (after a failed
  // reflection-file search: the list of names its message reports).
  std::string OPEN_NAME = std::string(Name_Length, ' ');
  // How the latest reflection input file (action 6) was found: 0 under its
  // first name, 1 under a later one.
  int32_t HKL_NAME_KIND = 0;
  // Per pattern: the pattern's data are integrated intensities.
  rt::FixedArray<bool, rt::Dim<1, Max_Patterns>> INT_PATTERN{};

  JOB_NAMES_Type() { clear_names(); }
  void reset() { *this = JOB_NAMES_Type{}; }

 private:
  void clear_names() {
    for (int k = 1; k <= Max_Patterns; ++k) {
      DATA_FILE(k) = std::string(Name_Length, ' ');
      DATA_EXT(k) = std::string(Extension_Length, ' ');
      IRF_FILE(k) = std::string(Name_Length, ' ');
    }
  }
};
inline JOB_NAMES_Type JOB_NAMES;

}  // namespace brovenix
