// How the control-file reader takes its lines from unit 1: item lines through
// the free-format line reader (counted, echoed to the debug listing), free
// text lines read directly (counted and echoed too), a line given back to the
// file, and the reader's own error messages (status 100).
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "crystlib/text/zorl_text_utilities.h"
#include "engine/input/input_value_ranges.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix::pcr {

constexpr int32_t Control_Unit = 1;
constexpr int32_t Debug_Unit = 111;

struct Control_Reader_State_Type {
  int32_t debug_unit = 0;  // 111 while the debug listing "debug_PCR.lst" is written
  void reset() { *this = Control_Reader_State_Type{}; }
};
inline Control_Reader_State_Type Control_Reader_State;

inline bool failed() { return zorl::Line_Reader_State.status != 0; }

// Status 100 and the message lines given (at most five of 132 characters).
void Fail(std::initializer_list<std::string> lines);

// The pattern number as the messages give it: right-aligned in three columns.
inline std::string Pattern_Tag(int32_t n) { return rt::write_string("(I3)", n); }

// The next item line with the mask; its items read into the variables. False
// (the status and messages set) on a format error or the end of the file.
// The format that the line reader wrote for the last item line.
inline std::string Last_Item_Format;
// The last item line as read, for the messages of the checks after it.
inline std::string Last_Item_Line;
bool Read_Items_Line(std::string_view mask, std::string& line);
// A number beyond the reals of its item (1E40 in a single-precision item)
// reads as an infinity, and NaN reads as itself: either would end the run in
// NaN results, so the line is refused where it is read.
bool Refuse_Not_Finite(const std::string& line);
template <class... A>
bool Finite_Items(const std::string& line, const A&... items) {
  const auto finite = [](const auto& v) {
    using T = std::decay_t<decltype(v)>;
    if constexpr (std::is_floating_point_v<T>) {
      return std::isfinite(v);
    } else if constexpr (std::is_same_v<T, std::vector<float>> || std::is_same_v<T, std::vector<double>>) {
      for (const auto x : v)
        if (!std::isfinite(x)) return false;
      return true;
    } else {
      return true;
    }
  };
  return (finite(items) && ...) || Refuse_Not_Finite(line);
}

// The items a line must hold: every item read, up to the last number
// (words after the numbers may be left out: they move no number). A line that
// lost a number would be read with the later values moved left and a 0 at the
// end.
size_t Required_Items(std::string_view mask, size_t items);
// Fails when the line just scanned holds fewer items than required.
bool Items_Present(std::string_view mask, size_t items, const std::string& line);

// A value of the last item line against its entry of the range table
// (input_value_ranges.h): false, with the status set and a message naming the
// value, the line and the reason of its limits, when it lies outside.
bool In_Range(std::string_view name, double v);
// The same for a line read whole (line, the text shown); `what` tells which
// of its values it is ("of pattern 2").
bool In_Range_Of_Line(std::string_view name, double v, const std::string& line, std::string_view what = {});

// A line that a user may end early holds one of the item counts given
// (its mandatory items alone, or the forms the writer writes, the longest
// last) or more: a line between them has lost a value in the middle, and the
// values after it would be read moved left.
bool Items_Count_Allowed(const std::vector<size_t>& counts, const std::string& line);

// The items of the last item line named in `items` (blank-separated, "-"
// for an item the entry does not cover) against the entry `name`, in order,
// each message naming its item.
bool In_Range_As(std::string_view name, std::string_view item, double v);
template <class... V>
bool Items_In_Range(std::string_view name, std::string_view items, const V&... values) {
  size_t at = 0;
  const auto next = [&]() {
    while (at < items.size() && items[at] == ' ') ++at;
    const size_t end = std::min(items.find(' ', at), items.size());
    const std::string_view word = items.substr(at, end - at);
    at = end;
    return word;
  };
  const auto check = [&](double v) {
    const std::string_view item = next();
    return item == "-" || In_Range_As(name, item, v);
  };
  return (check(static_cast<double>(values)) && ...);
}

// The lines whose trailing items a user may leave out (they keep 0 or
// blank): Read_Items_Short reads them as given.
template <class... A>
bool Read_Items_Short(std::string_view mask, A&&... items);

// The items of the line just scanned: the line reader checked them; what it
// passed is read by the format it wrote.
template <class... A>
bool Read_Scanned_Items(const std::string& line, A&&... items) {
  if (rt::read_ios(line, Last_Item_Format, items...) != 0) {
    Fail({" Error reading the items of line " + rt::write_string("(I6)", zorl::Line_Reader_State.line_count) + ":",
          " " + rt::trim(line)});
    return false;
  }
  return Finite_Items(line, items...);
}

// A line that holds its first `required` items and maybe more (the items
// after them are the writer's further columns, or left out).
template <class... A>
bool Read_Items_Needing(size_t required, std::string_view mask, A&&... items) {
  std::string line;
  if (!Read_Items_Line(mask, line)) return false;
  if (!Items_Present(mask, required, line)) return false;
  return Read_Scanned_Items(line, items...);
}

template <class... A>
bool Read_Items(std::string_view mask, A&&... items) {
  return Read_Items_Needing(sizeof...(items), mask, items...);
}

template <class... A>
bool Read_Items_Short(std::string_view mask, A&&... items) {
  return Read_Items_Needing(0, mask, items...);
}

template <class... A>
bool Read_Items_Counts(const std::vector<size_t>& counts, std::string_view mask, A&&... items) {
  std::string line;
  if (!Read_Items_Line(mask, line)) return false;
  if (!Items_Count_Allowed(counts, line)) return false;
  return Read_Scanned_Items(line, items...);
}

// The next line of the file read whole (counted and echoed); false at the end
// of the file or on a read error.
bool Next_Line(std::string& line);
// The next line that does not begin with "!" once shifted left, shifted left;
// false when the file ends first.
bool Next_Text_Line(std::string& line);
// The last line read goes back to the file (and out of the line count).
void Give_Back();

}  // namespace brovenix::pcr
