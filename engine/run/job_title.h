// The job title as the written files carry it.
#pragma once

#include <string>

namespace brovenix {

// A title starting with "COMM" loses those four characters (the blank after
// the word stays); trailing blanks removed.
std::string Job_Title_Text();

}  // namespace brovenix
