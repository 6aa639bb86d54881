// The space-group tables module of the crystallographic library: the setting
// table (612 tabulated settings of the 230 space groups), the generator table
// (230 lines of generators of the standard settings), the setting-convention
// table (230 records) and the Wyckoff table (273 rows of special positions).
// Every table is built from constants compiled into the program; the
// constants live in setting_table_data.cpp, generator_table_data.cpp,
// convention_table_data.cpp and wyckoff_table_data.cpp, written by
// scripts/tables/make-spacegroup-tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/array.h"

namespace zorl {

inline constexpr int Num_Setting_Records = 612;
inline constexpr int Num_Generator_Lines = 230;
inline constexpr int Num_Convention_Records = 230;
inline constexpr int Num_Wyckoff_Records = 273;
inline constexpr int Max_Wyckoff_Orbits = 26;

// Field widths of the fixed texts.
inline constexpr int HM_Symbol_Length = 12;
inline constexpr int Hall_Symbol_Length = 16;
inline constexpr int Setting_Choice_Length = 5;
inline constexpr int Generator_Line_Length = 120;
inline constexpr int Convention_Record_Length = 91;
inline constexpr int Wyckoff_Symbol_Length = 12;
inline constexpr int Wyckoff_Orbit_Length = 15;

// One tabulated setting. Texts are blank-padded to their widths.
struct SETTING_RECORD_TYPE {
  int32_t Number = 0;              // space-group number 1..230
  std::string HM_Symbol;           // 12 characters, upper case ("P 1 21/C 1", "R 3:R")
  std::string Hall_Symbol;         // 16 characters ("-P 2ybc", "P 31 2c (0 0 1)")
  int32_t Laue_Index = 0;          // 1..14 into the symmetry module's Laue classes
  int32_t Point_Group_Index = 0;   // 1..39 into its point groups
  // Box holding an asymmetric unit, in 24ths of the cell edges:
  // Asym_Limits(i, 1) lower and Asym_Limits(i, 2) upper limit of coordinate i.
  rt::FArray<int32_t, 3, 2> Asym_Limits{};
  std::string Setting_Choice;      // 5 characters: "b1", "2", "R", "cab", blank...
  bool operator==(const SETTING_RECORD_TYPE&) const = default;
};

// One record of the convention table: 91 characters, Schoenflies symbol in
// 1-6, the transformations of the conventions ML in 7-23, KO in 24-41,
// BC in 42-73 and ZA in 74-91 (x,y,z of the standard setting "IT").
using CONVENTION_RECORD_TYPE = std::string;

// Field positions (first character, width) of the convention record.
struct Convention_Field {
  int first;
  int width;
};
inline constexpr Convention_Field Convention_Schoenflies{1, 6};
inline constexpr Convention_Field Convention_ML{7, 17};
inline constexpr Convention_Field Convention_KO{24, 18};
inline constexpr Convention_Field Convention_BC{42, 32};
inline constexpr Convention_Field Convention_ZA{74, 18};

// One row of the Wyckoff table: the setting's symbol (as the setting table
// writes it), the number of special positions and one representative triplet
// per position in Wyckoff-letter order (Orbits(1) is letter a); the texts
// after the last position are blank. The general position is not stored.
struct WYCKOFF_TABLE_TYPE {
  std::string Symbol;              // 12 characters
  int32_t Num_Orbits = 0;          // 0..26
  rt::FArray<std::string, Max_Wyckoff_Orbits> Orbits{};  // 15 characters each
  bool operator==(const WYCKOFF_TABLE_TYPE&) const = default;
};

// The tables module's error flag and 150-character message; only
// Table_Generators sets them.
struct Tables_Error_State_Type {
  static constexpr int message_length = 150;
  bool error = false;
  std::string message;
  void reset() { *this = Tables_Error_State_Type{}; }
};
inline Tables_Error_State_Type Tables_Error_State;

// The tables. Each allocatable table counts as loaded while it is allocated.
inline rt::Array<SETTING_RECORD_TYPE, 1> Setting_Table;
inline rt::Array<CONVENTION_RECORD_TYPE, 1> Convention_Table;
inline rt::Array<WYCKOFF_TABLE_TYPE, 1> Wyckoff_Table;
// Line n (1..230) of space group n, 120 characters; filled by the first
// look-up and never freed.
inline rt::FArray<std::string, Num_Generator_Lines> Generator_Table{};
inline bool Generator_Table_Loaded = false;

// Allocates Setting_Table(1:612) when not allocated, then writes all seven
// fields of every record (a later fill allocates nothing).
void Fill_Setting_Table();
// Allocates Convention_Table(1:230) when not allocated, then writes every record.
void Fill_Convention_Table();
// Allocates Wyckoff_Table(1:273) when not allocated, then writes every record.
void Fill_Wyckoff_Table();
// Writes the 230 generator lines and sets Generator_Table_Loaded.
void Fill_Generator_Table();

// Free a table when it is allocated; nothing otherwise.
void Remove_Setting_Table();
void Remove_Convention_Table();
void Remove_Wyckoff_Table();

// Generators of a space group in its standard setting, found by number
// (1..230) or by short Hermann-Mauguin symbol (any letter case). On success
// Generators gets columns 12..120 of the line, cut or blank-padded to its
// length; on failure Tables_Error_State is set to
// " Error in the symbol or number of the space group" and Generators holds
// line 1's text (number out of range) or is left as it was (no symbol match).
// The length of Generators is the caller's field width, as for a Fortran
// character argument.
void Table_Generators(std::string_view Symbol, std::string& Generators);

// Puts every table and flag of the module back to its state at program start
// (for tests).
void reset_spacegroup_tables();

}  // namespace zorl
