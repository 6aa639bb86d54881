// JOB_NAMES: the job code and title and, per pattern, the data-file name, its
// extension, the instrumental-resolution and profile-points files and the
// integrated-intensity flag, with the work fields of the job-file opener. The
// base of every file name the engine opens or writes. Filled by the main
// program, sequential mode and the control-file reader; read by every file
// opener and writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/array.h"

namespace brovenix {

// Fixed capacities of a problem.
constexpr int32_t Max_Patterns = 80;
constexpr int32_t Max_Phases = 16;
constexpr int32_t Max_Atoms = 830;

// The pattern, phase and atom indices of the fixed stores have dimension
// types of their own, so the store registry knows which dimension of an array
// is the pattern (1:80), the phase (1:16) or the atom (1:830).
struct Pattern_Dim : rt::Dim<1, Max_Patterns> {};
struct Phase_Dim : rt::Dim<1, Max_Phases> {};
struct Atom_Dim : rt::Dim<1, Max_Atoms> {};

constexpr int Name_Length = 512;       // job code, data-file and resolution-file names
constexpr int Extension_Length = 6;    // data-file extension with its leading point
constexpr int Title_Length = 150;      // the job title (first line of the control file)

// Texts are held blank-padded to their width (rt::fit); every use takes
// them without trailing blanks (rt::trim); leading blanks stay.
struct JOB_NAMES_Type {
  std::string CODFIL = std::string(Name_Length, ' ');  // job code, without extension
  rt::FixedArray<std::string, Pattern_Dim> DATA_FILE{};  // per pattern, without extension
  rt::FixedArray<std::string, Pattern_Dim> DATA_EXT{};   // ".dat", ".xrdml"; blank when none
  rt::FixedArray<std::string, Pattern_Dim> IRF_FILE{};   // resolution file, full name
  rt::FixedArray<std::string, Pattern_Dim> PRF_FILE{};   // profile-points file, full name
  std::string JOB_TITLE = std::string(Title_Length, ' ');            // the control file's title line
  // Full name built by the latest OPEN_JOB_FILES call (after a failed
  // reflection-file search: the list of names its message reports).
  std::string OPEN_NAME = std::string(Name_Length, ' ');
  // How the latest reflection input file (action 6) was found: 0 under its
  // first name, 1 under a later one.
  int32_t HKL_NAME_KIND = 0;
  // Per pattern: the pattern's data are integrated intensities.
  rt::FixedArray<bool, Pattern_Dim> INT_PATTERN{};

  JOB_NAMES_Type() { clear_names(); }
  void reset() { *this = JOB_NAMES_Type{}; }

 private:
  void clear_names() {
    for (int k = 1; k <= Max_Patterns; ++k) {
      DATA_FILE(k) = std::string(Name_Length, ' ');
      DATA_EXT(k) = std::string(Extension_Length, ' ');
      IRF_FILE(k) = std::string(Name_Length, ' ');
      PRF_FILE(k) = std::string(Name_Length, ' ');
    }
  }
};
inline JOB_NAMES_Type JOB_NAMES;

// Position (counted from 1) of the dot that starts the extension of a file
// name: the last dot of its last path component, so that folders keep their
// dots ("dir.v2/job", "../job" have none); 0 when that component has none.
inline int Extension_Dot(std::string_view name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return 0;
  const size_t slash = name.find_last_of('/');
  if (slash != std::string_view::npos && slash > dot) return 0;
  return static_cast<int>(dot) + 1;
}

// The name without its last path component's extension.
inline std::string Without_Extension(std::string_view name) {
  const int dot = Extension_Dot(name);
  return std::string(dot > 0 ? name.substr(0, static_cast<size_t>(dot - 1)) : name);
}

// True when the last path component of a name is empty (a blank name, or
// one that ends with a folder separator): no file can be named by it.
inline bool No_File_Name(std::string_view name) {
  const size_t end = name.find_last_not_of(' ');
  return end == std::string_view::npos || name[end] == '/';
}

}  // namespace brovenix
