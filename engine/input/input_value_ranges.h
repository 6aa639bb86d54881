// The ranges of the values the engine reads from a control file, a data file
// or a resolution file: one entry per value, named as the control file's
// comment heads name it, with its limits and the reason for them. The
// readers refuse a value outside its range with its line; the run checks the
// values it refined against the same entries before it writes them back, so
// a value written is always one the reader takes. The table itself is in
// input_value_ranges.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace brovenix {

struct Input_Value_Range {
  std::string_view name;    // "R_at", "Zero", "a", "Nvk", "Count", ...
  std::string_view source;  // "control file", "data file", "resolution file", "control file and resolution file"
  bool integer;             // a 32-bit integer item (else a real)
  double lower, upper;      // both limits belong to the range
  std::string_view reason;  // why the limits lie there
};

// The values of a powder block's profile that carry a range, with their phase
// slots (PHASE_PAR): the scale line's terms and the half-width line. The
// reader's limits hold for them, and the run checks them as refined and again
// before they are written back; a single-crystal block keeps other values in
// these slots.
inline constexpr std::pair<std::string_view, int32_t> Ranged_Profile_Slots[] = {
    {"Shape1", 17}, {"Bov", 2}, {"Str1", 18}, {"Str2", 19},     {"Str3", 20},
    {"V", 4},       {"W", 5},   {"X", 15},    {"Y", 16},        {"GauSiz", 34}, {"LorSiz", 51}};

// The values of a single-crystal block that carry a range, with their phase
// slots (PHASE_PAR) and the entry whose limits hold for them: the scale
// factors Sc2 to Sc24 (Sc1 is the block's Scale, slot 1) and the extinction
// line. A powder block keeps other values in these slots.
struct Ranged_Slot {
  std::string_view item, range;
  int32_t slot;
};
inline constexpr Ranged_Slot Ranged_Crystal_Slots[] = {
    {"Sc2", "Scale", 2},   {"Sc3", "Scale", 3},   {"Sc4", "Scale", 4},   {"Sc5", "Scale", 5},   {"Sc6", "Scale", 12},
    {"Sc7", "Scale", 20},  {"Sc8", "Scale", 21},  {"Sc9", "Scale", 22},  {"Sc10", "Scale", 23}, {"Sc11", "Scale", 24},
    {"Sc12", "Scale", 25}, {"Sc13", "Scale", 26}, {"Sc14", "Scale", 27}, {"Sc15", "Scale", 28}, {"Sc16", "Scale", 29},
    {"Sc17", "Scale", 30}, {"Sc18", "Scale", 31}, {"Sc19", "Scale", 32}, {"Sc20", "Scale", 33}, {"Sc21", "Scale", 34},
    {"Sc22", "Scale", 36}, {"Sc23", "Scale", 37}, {"Sc24", "Scale", 38}, {"Ext1", "Ext1", 13}, {"Ext2", "Ext2", 14},
    {"Ext3", "Ext3", 15},  {"Ext4", "Ext4", 16},  {"Ext5", "Ext5", 17},  {"Ext6", "Ext6", 18}, {"Ext7", "Ext7", 19}};

// The entries of the three components of a propagation vector.
inline constexpr std::string_view Propagation_Vector_Components[] = {"Kx", "Ky", "Kz"};

// Every entry, in the order of the files' lines.
std::span<const Input_Value_Range> Input_Value_Ranges();

// The entry of that name (compared exactly), or nullptr.
const Input_Value_Range* Find_Input_Value_Range(std::string_view name);

// The entry of a name the table holds; a name it does not hold is a fault of
// the caller's code (it throws std::logic_error).
const Input_Value_Range& Input_Value_Range_Of(std::string_view name);

// True when v is a number (not NaN) from lower to upper, both included.
bool In_Input_Range(const Input_Value_Range& range, double v);
bool In_Input_Range(std::string_view name, double v);

// The limits as a message gives them: "0 to 2", "-1E+06 to 1E+06".
std::string Input_Range_Text(const Input_Value_Range& range);

// The first message line of a value outside its range: " The <name>
// <value> <where> lies outside <lower> to <upper>:", to be followed by the
// reason (every reason fits a message line of 132 characters after two
// blanks). `where` names the line, pattern or phase ("in line    42").
// `item` names the value where the entry stands for several ("Jbt" of the
// entry "Switch"); empty, the entry's name.
std::string Out_Of_Range_Message(const Input_Value_Range& range, double v, std::string_view where,
                                 std::string_view item = {});

}  // namespace brovenix
