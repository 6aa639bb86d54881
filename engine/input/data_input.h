// State that the data input (data files, reflections, extinction) leaves for
// the run driver.
#pragma once

#include <string>

namespace brovenix {

// The last extinction warning of the run: switched on, with its 120-character
// text, when an extinction correction had to be fixed to 1.0; the run driver
// repeats the text at the end of the run.
struct EXTINCTION_WARNING_Type {
  bool flag = false;
  std::string text = std::string(120, ' ');

  void reset() { *this = EXTINCTION_WARNING_Type{}; }
};
inline EXTINCTION_WARNING_Type EXTINCTION_WARNING;

}  // namespace brovenix
