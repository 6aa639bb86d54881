// Engine_Error_State: the engine's error flag and 512-character message. The
// job-file opener and the control-file reader leave their errors here instead
// of stopping; the caller tests the flag right after the call and ends the run
// with the message through STOP_MESSAGE.
#pragma once

#include <string>
#include <string_view>

#include "runtime/text.h"

namespace brovenix {

struct Engine_Error_State_Type {
  static constexpr int message_length = 512;
  bool flag = false;
  std::string message = std::string(message_length, ' ');

  void reset() { *this = Engine_Error_State_Type{}; }
  // Flag off, message all blanks (the initial-value set-up of a problem).
  void clear() { reset(); }
  // Flag on; the text without its trailing blanks, blank-padded to 512.
  void set(std::string_view text) {
    flag = true;
    message = rt::fit(rt::trim(text), message_length);
  }
};
inline Engine_Error_State_Type Engine_Error_State;

}  // namespace brovenix
