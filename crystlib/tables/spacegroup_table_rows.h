// Layout of the constant rows from which the fill routines of the
// space-group tables module write their tables (rows in *_table_data.cpp,
// written by scripts/tables/make-spacegroup-tables). Internal to the module.
#pragma once

#include <cstdint>

#include "crystlib/tables/zorl_spacegroup_tables.h"

namespace zorl::table_rows {

struct Setting_Row {
  int32_t number;
  const char* hm_symbol;
  const char* hall_symbol;
  int32_t laue_index;
  int32_t point_group_index;
  int32_t limits[6];  // lower x, y, z, upper x, y, z in 24ths
  const char* setting_choice;
};

struct Wyckoff_Row {
  const char* symbol;
  int32_t num_orbits;
  const char* orbits[Max_Wyckoff_Orbits];
};

extern const Setting_Row setting_rows[Num_Setting_Records];
extern const char* const generator_rows[Num_Generator_Lines];
extern const char* const convention_rows[Num_Convention_Records];
extern const Wyckoff_Row wyckoff_rows[Num_Wyckoff_Records];

}  // namespace zorl::table_rows
