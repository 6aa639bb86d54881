// Lines of numbers read from outside files, one line at a time.
//
// The list-directed read takes the values it is asked for from as many
// records as it needs and ignores the rest of the last one, so a damaged line
// of a data file never shows: a number written with a decimal comma ("12,5")
// reads as two numbers and every value after it shifts by one, a line that
// lost a number takes the first number of the next line, a "/" leaves the
// values as they were. The readers of the engine's outside files read each
// record as one line and check it whole with read_line_values: the count of
// numbers (too few and too many are both faults; words after the numbers only
// where the layout allows them), every number a number of its kind, every real
// finite, no comma between two digits (the files separate numbers by blanks,
// and "1,5" would read as two numbers without a word where the count of the
// numbers cannot tell), no control character but tabs and a carriage return
// (a damaged byte is not a separator). A line that is blank once tabs and control characters are taken out
// holds no record (blank_line), where the layout skips blank lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/format.h"

namespace rt {

// True when the text holds a value after its first n, the values separated as
// read_list separates them (blanks, commas, r*value counting r). A slash, a
// null value or the end of the text after the n-th value is no further value.
bool list_has_more_values(std::string_view text, size_t n);

// The line with every tab and other control character (and DEL) made a blank,
// so that they separate values as blanks do and never join two numbers.
std::string clean_line(std::string_view line);
// Whether nothing but blanks, tabs and control characters is on the line.
bool blank_line(std::string_view line);

enum class Line_Fault : uint8_t {
  None,
  Too_Few,          // the line ends before the numbers its layout holds
  Too_Many,         // a number after the last one the layout holds (a decimal comma?)
  Not_A_Number,     // a value that is no number of its kind (a word, 1.5 for an integer)
  Not_Finite,       // NaN, an infinity, or a real beyond the reals of its item (1E39)
  Beyond_Integers,  // an integer beyond the 32 or 64 bits of its item
  Slash,            // a "/" among the numbers (it would leave the values after it unread)
  Null,             // an empty value between two commas
  Decimal_Comma,    // a comma between two digits: the outside files separate numbers by blanks
  File_Ends,        // read_numbers_over_lines: the file ends before the list
  Control,          // a control character besides tab and carriage return on a line of numbers
};

struct Line_Read {
  Line_Fault fault = Line_Fault::None;
  size_t item = 0;    // the 1-based number of the value at fault (Too_Few: the first missing one)
  size_t count = 0;   // the numbers the line holds (Too_Many: at least layout + 1)
  size_t wanted = 0;  // the numbers the layout holds
  std::string value;  // the text of the value at fault
  int64_t line = 0;   // read_numbers_over_lines: the number of the line at fault
  bool ok() const { return fault == Line_Fault::None; }
  // What is wrong, as an error message continues after "line N: ".
  std::string what() const;
};

struct Line_Layout {
  // How many of the last items may be missing from the line: they keep the
  // values they had.
  size_t optional = 0;
  // Whether words may follow the numbers (a label, a comment): the first value
  // after the required numbers that is no number starts them (a number after
  // the last item is still one too many).
  bool words_after = false;
  // Whether the rest of the line after the items is not the reader's at all
  // (further columns that the file's writer adds and no reader takes).
  bool anything_after = false;
};

// The items of the layout from one line: integers (32 and 64 bits), reals
// (float, double) and ranges of them, as read_list takes them. Items after a
// fault keep the values they had; the items before it may have changed.
Line_Read read_line_items(std::string_view line, const Line_Layout& layout, const InList& items);
template <class... A>
Line_Read read_line_values(std::string_view line, const Line_Layout& layout, A&&... items) {
  return read_line_items(line, layout, detail::in_list(items...));
}
template <class First, class... A>
  requires(!std::is_same_v<std::remove_cvref_t<First>, Line_Layout>)
Line_Read read_line_values(std::string_view line, First&& first, A&&... items) {
  return read_line_items(line, Line_Layout{}, detail::in_list(first, items...));
}

// Every number of a line of a list whose count is not the line's (a
// background profile of ten values a line, the last line shorter), appended
// to values.
Line_Read read_line_all(std::string_view line, std::vector<float>& values);

// The lines of a file open on a unit, counted, so that a refusal names its
// line.
class Unit_Lines {
 public:
  // read_before: the lines of the file already read from the unit.
  explicit Unit_Lines(int unit, int64_t read_before = 0) : unit_(unit), number_(read_before) {}
  // The next line; false at the end of the file (or when it cannot be read).
  bool next(std::string& line);
  // The next line that is not blank (blank_line); false at the end.
  bool next_data(std::string& line);
  int64_t number() const { return number_; }

 private:
  int unit_;
  int64_t number_;
};

// n numbers of a list that runs over the next lines of the file (a count of
// values written ten a line), appended to values. Each line is read whole and
// holds as many numbers as the first (the last line: the rest, at most as
// many), so that a number lost or split by a decimal comma is found on its
// own line; the list's last line holds no number beyond the n-th. A file that
// ends first is Too_Few with count the numbers found. Blank lines hold no
// numbers. The result names the line at fault.
Line_Read read_numbers_over_lines(Unit_Lines& lines, size_t n, std::vector<float>& values);

// "Error reading the file <file>, line <n>: <what>", the form the engine's
// readers of outside files give their refusals in.
std::string line_error(std::string_view file, int64_t line_number, std::string_view what);

}  // namespace rt
