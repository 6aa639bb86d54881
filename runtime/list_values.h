// Whether a list-directed line holds more values than a layout reads. The
// list-directed read takes the values it is asked for and ignores the rest of
// the line, so a number written with a decimal comma ("12,5") reads as two
// numbers and every value after it shifts by one without an error; a reader
// whose layout has a fixed number of columns asks this after its read and
// refuses the line.
#pragma once

#include <cstddef>
#include <string_view>

namespace rt {

// True when the text holds a value after its first n, the values separated as
// read_list separates them (blanks, commas, r*value counting r). A slash, a
// null value or the end of the text after the n-th value is no further value.
bool list_has_more_values(std::string_view text, size_t n);

}  // namespace rt
