// Shared by the structure-file tests: text lines as a file list holds them.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/text.h"

namespace zorl::testing {

// The lines blank-padded to the file list's 256 characters.
inline std::vector<std::string> Lines(std::initializer_list<const char*> l) {
  std::vector<std::string> v;
  for (const char* s : l) v.push_back(rt::fit(s, 256));
  return v;
}

}  // namespace zorl::testing
