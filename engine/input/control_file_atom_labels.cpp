// The digits of an atom label: a label without a digit 1 to 9 marks a plain
// atom, a label numbered 1 the head of a rigid group (rigid-body phases; the
// writers of control files, listings and annealing solutions decide the same).
#include <algorithm>
#include <string>
#include <string_view>

#include "engine/input/control_file_phase.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix {

namespace {

// The digit 0 never counts.
bool counted_digit(char c) { return c >= '1' && c <= '9'; }

}  // namespace

bool UNNUMBERED_LABEL(std::string_view label) {
  const int32_t n = rt::len_trim(label);
  for (int32_t i = 0; i < n; ++i)
    if (counted_digit(label[static_cast<size_t>(i)])) return false;
  return true;
}

bool FIRST_NUMBERED_LABEL(std::string_view label) {
  const std::string text = rt::fit(label, std::max<int>(3, static_cast<int>(label.size())));
  const int32_t n = rt::len_trim(text);
  int32_t start = 0;
  if (counted_digit(text[1])) start = 2;
  else if (counted_digit(text[2])) start = 3;
  else return false;
  if (start > n) return false;
  int32_t number = 0;
  if (rt::read_list_ios(rt::sub(text, start, n), number) != 0) return false;
  return number == 1;
}

}  // namespace brovenix
