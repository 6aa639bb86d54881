// Fixed, exponent and integer output fields used by the number and fraction
// writers of ZORL_TEXT_UTILITIES, written through the run time's FORMAT
// interpreter so that they match the Fortran run time character for character.
#include <string>

#include "crystlib/math/zorl_math_general.h"
#include "crystlib/text/text_internal.h"
#include "runtime/format.h"

namespace zorl::text_detail {

namespace {

std::string descriptor(char letter, int w, int d) {
  return "(" + std::string(1, letter) + std::to_string(w) + "." + std::to_string(d) + ")";
}

}  // namespace

std::string fixed_field(float x, int w, int d) { return rt::write_string(descriptor('F', w, d), x); }

std::string exponent_field(float x, int w, int d) {
  return rt::write_string(descriptor('E', w, d), x);
}

std::string integer_field(int64_t n, int w) {
  return rt::write_string("(I" + std::to_string(w) + ")", n);
}

}  // namespace zorl::text_detail
