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

#include "engine/run/background_slots.h"

namespace brovenix {

struct Input_Value_Range {
  std::string_view name;    // "R_at", "Zero", "a", "Nvk", "Count", ...
  std::string_view source;  // "control file", "data file", "resolution file", "control file and resolution file"
  bool integer;             // a 32-bit integer item (else a real)
  double lower, upper;      // both limits belong to the range
  std::string_view reason;  // why the limits lie there
};

// The peak-shift term of a phase slot from 64 to 84, as the refined
// parameters name it: of a Laue-class model D2_Shf1 to D2_Shf6 in slots 64
// to 69 and D4_Shf1 to D4_Shf15 in slots 70 to 84; else the shift of
// condition n, Shf<n> in slot 63 + n.
inline constexpr int32_t First_Shift_Slot = 64, Last_Shift_Slot = 84;
std::string_view Shift_Term_Name(int32_t slot, bool laue);

// A value of a block of a phase in a pattern that carries a range: its
// name, the entry whose limits hold for it, its phase slot (PHASE_PAR).
struct Ranged_Slot {
  std::string_view item, range;
  int32_t slot;
};

// The values of a powder block's profile that carry a range: the scale
// line's terms, the half-width line, the preferred orientation (with the
// multi-axial axes), the asymmetry terms and the additional pair, and the
// coefficients of the size and strain models, named as a constant-wavelength
// block heads them (Ranged_Block_Slots names them by the block's layout).
// The reader's limits hold for them, and the run checks them as refined and
// again before they are written back. Slots 38 and 39 (alphQ, betaQ of time
// of flight) are left out: they hold the peak shifts where the phase has a
// shift model. A single-crystal block keeps other values in these slots.
inline constexpr Ranged_Slot Ranged_Profile_Slots[] = {
    {"Shape1", "Shape1", 17},
    {"Bov", "Bov", 2},
    {"Str1", "Str1", 18},
    {"Str2", "Str2", 19},
    {"Str3", "Str3", 20},
    {"U", "U", 3},
    {"V", "V", 4},
    {"W", "W", 5},
    {"X", "X", 15},
    {"Y", "Y", 16},
    {"GauSiz", "GauSiz", 34},
    {"LorSiz", "LorSiz", 51},
    {"Pref1", "Pref1", 12},
    {"Pref2", "Pref2", 13},
    {"Asy1", "Asymmetry", 14},
    {"Asy2", "Asymmetry", 35},
    {"Asy3", "Asymmetry", 36},
    {"Asy4", "Asymmetry", 37},
    {"alph0t", "Asymmetry", 60},
    {"beta0t", "Asymmetry", 61},
    {"alph1t", "Asymmetry", 62},
    {"beta1t", "Asymmetry", 63},
    {"S_L", "Additional pair", 41},
    {"D_L", "Additional pair", 42},
    {"MD-r of axis 1", "MD-r", 85},
    {"Fraction of axis 1", "Fraction", 86},
    {"MD-r of axis 2", "MD-r", 87},
    {"Fraction of axis 2", "Fraction", 88},
    {"MD-r of axis 3", "MD-r", 89},
    {"Fraction of axis 3", "Fraction", 90},
    {"MD-r of axis 4", "MD-r", 91},
    {"Fraction of axis 4", "Fraction", 92},
    {"MD-r of axis 5", "MD-r", 93},
    {"Fraction of axis 5", "Fraction", 94},
    {"strain term 4", "Strain", 21},
    {"strain term 5", "Strain", 22},
    {"strain term 6", "Strain", 23},
    {"strain term 7", "Strain", 24},
    {"strain term 8", "Strain", 25},
    {"strain term 9", "Strain", 26},
    {"strain term 10", "Strain", 27},
    {"strain term 11", "Strain", 28},
    {"strain term 12", "Strain", 29},
    {"strain term 13", "Strain", 30},
    {"strain term 14", "Strain", 31},
    {"strain term 15", "Strain", 32},
    {"Lorentzian strain", "Strain", 33},
    {"size term 2", "Size", 52},
    {"size term 3", "Size", 53},
    {"size term 4", "Size", 54},
    {"size term 5", "Size", 55},
    {"size term 6", "Size", 56},
    {"size term 7", "Size", 57},
    {"size term 8", "Size", 58},
    {"size term 9", "Size", 59}};

// The heads a time-of-flight block gives the values of its half-width,
// extinction and asymmetry lines, by slot (Npr 10 heads some by its own
// names); "" for a slot without one. The reader names a refused value and
// the run and the writer a refined one by them.
std::string_view Time_Of_Flight_Head(int32_t slot, int32_t npr);
// The second half-width line (slots 46 to 50): the right-hand side of a
// split profile, or the Lorentzian widths of time of flight.
inline constexpr std::string_view Split_Width_Heads[] = {"Ur", "Vr", "Wr", "Etar0", "Xr"};
inline constexpr std::string_view Lorentzian_Width_Heads[] = {"Gam-2", "Gam-1", "Gam-0", "LStr", "LSiz"};
inline constexpr int32_t First_Second_Width_Slot = 46;

// The values of a single-crystal block that carry a range: the scale
// factors Sc2 to Sc24 (Sc1 is the block's Scale, slot 1) and the extinction
// line. A powder block keeps other values in these slots.
inline constexpr Ranged_Slot Ranged_Crystal_Slots[] = {
    {"Sc2", "Scale", 2},   {"Sc3", "Scale", 3},   {"Sc4", "Scale", 4},   {"Sc5", "Scale", 5},   {"Sc6", "Scale", 12},
    {"Sc7", "Scale", 20},  {"Sc8", "Scale", 21},  {"Sc9", "Scale", 22},  {"Sc10", "Scale", 23}, {"Sc11", "Scale", 24},
    {"Sc12", "Scale", 25}, {"Sc13", "Scale", 26}, {"Sc14", "Scale", 27}, {"Sc15", "Scale", 28}, {"Sc16", "Scale", 29},
    {"Sc17", "Scale", 30}, {"Sc18", "Scale", 31}, {"Sc19", "Scale", 32}, {"Sc20", "Scale", 33}, {"Sc21", "Scale", 34},
    {"Sc22", "Scale", 36}, {"Sc23", "Scale", 37}, {"Sc24", "Scale", 38}, {"Ext1", "Ext1", 13}, {"Ext2", "Ext2", 14},
    {"Ext3", "Ext3", 15},  {"Ext4", "Ext4", 16},  {"Ext5", "Ext5", 17},  {"Ext6", "Ext6", 18}, {"Ext7", "Ext7", 19}};

// The x-Lambda/2 line of a single-crystal block (slots 35 to 39): the part
// of lambda/2 in the beam, then four values kept as read, named by their
// place on the line. Slots 36 to 38 hold Sc22 to Sc24 too in a block of 19
// scale factors or more.
inline constexpr int32_t Lambda_Half_Slot = 35;
inline constexpr std::string_view X_Lambda_Half_Items[] = {"x-Lambda/2", "item 2 of the x-Lambda/2 line",
                                                           "item 3 of the x-Lambda/2 line",
                                                           "item 4 of the x-Lambda/2 line",
                                                           "item 5 of the x-Lambda/2 line"};

// The chiral fraction of a magnetic phase in a pattern, kept in slot 39 of
// every block variant.
inline constexpr int32_t Chiral_Fraction_Slot = 39;

// The anisotropic displacement values of an atom (betas or Uij) in slots
// 13 to 18 of ATOM_PAR, as the atom lines head them. A rigid-body phase
// (Jbt 4 or -4) keeps group values of its heads in these slots; every other
// phase holds its atoms' anisotropic values there (or zeros never refined).
inline constexpr int32_t First_Beta_Slot = 13;
inline constexpr std::string_view Beta_Names[] = {"beta11", "beta22", "beta33", "beta12", "beta13", "beta23"};
inline constexpr bool Atom_Slots_Hold_Betas(int32_t jbt) { return jbt != 4 && jbt != -4; }

// The internal coordinates of a rigid-group atom (slots 9 to 11 of
// ATOM_PAR) that are angles, by the system KIND holds them in: spherical
// (0, and 3 read alike) theta and phi, cylindrical (2) phi; a KIND -(10a + b)
// that the reader converts counts as its system b (-20 and -10 spherical,
// -12 and -2 cylindrical). Cartesian values (1) and KINDs of their own hold
// no angle. Each with its name.
std::span<const std::pair<int32_t, std::string_view>> Internal_Angle_Slots(int32_t kind);
// The internal coordinates that are lengths in A, by the system KIND says
// they are written in: spherical r (0, -1, -2), Cartesian x, y, z (1, -10,
// -12), cylindrical rho and z (2, -20, -21); none for a KIND of its own.
// No bond or group reaches 1000 A: a length beyond it (1E15 typed for 1.5)
// would place the atom billions of cells away, where its coordinate has no
// fractional part left.
inline constexpr float Max_Internal_Length = 1000.0f;
std::span<const int32_t> Internal_Length_Slots(int32_t kind);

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

// The numbers of the size models (Size-Model of a phase's half-width line)
// that the engine knows, a set rather than a range: 0; 1 and -1 (platelets,
// needles: an axis line); 2 to 14 and -14 (classes of reflections); -2 to -9
// (that many condition lines); 15 to 22 and -15 to -22 (harmonics: one or two
// lines of coefficients); 30 (the quadratic form: its line). The reader
// refuses any other, as it would read lines for some of them that the writer,
// knowing no lines for them, never writes back.
bool Size_Model_Known(int32_t model);
inline constexpr std::string_view Size_Model_Reason =
    "the known size models are 0, 1 and -1, 2 to 14 and -14, -2 to -9, 15 to 22 and -15 to -22, and 30";

}  // namespace brovenix
