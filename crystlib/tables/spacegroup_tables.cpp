// Fill, remove and look-up routines of the space-group tables module. The
// constants they write are in the generated *_table_data.cpp files.
#include <cctype>
#include <charconv>
#include <cstring>

#include "crystlib/tables/spacegroup_table_rows.h"
#include "crystlib/tables/zorl_spacegroup_tables.h"
#include "runtime/text.h"

namespace zorl {

namespace {

// Writes a constant into a fixed-width field in place: once the field has
// been sized by the first fill, a refill reuses its storage.
void put_text(std::string& field, const char* text, int width) {
  field.assign(text, std::min(std::strlen(text), static_cast<size_t>(width)));
  field.resize(static_cast<size_t>(width), ' ');
}

// First item of a free-format read as an integer: leading blanks skipped,
// the item ends at a blank, comma or slash; an optional "r*" repeat count is
// allowed before the value. False when the first item is not an integer
// (then the caller treats the text as a symbol).
bool read_leading_integer(std::string_view text, int& value) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  size_t j = text.find_first_of(" ,/", i);
  std::string_view item = text.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
  if (size_t star = item.find('*'); star != std::string_view::npos) {
    std::string_view count = item.substr(0, star);
    if (count.empty() || count.find_first_not_of("0123456789") != std::string_view::npos) return false;
    item = item.substr(star + 1);
  }
  if (!item.empty() && item.front() == '+') item.remove_prefix(1);
  if (item.empty()) return false;
  int v = 0;
  auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
  if (ec != std::errc() || end != item.data() + item.size()) return false;
  value = v;
  return true;
}

// Columns 12..120 of a generator line, cut or blank-padded to the caller's
// field length (the whole 109 characters for a field of length 0).
void give_generators(int line, std::string& generators) {
  std::string text = Generator_Table(line).substr(11);
  if (generators.empty()) {
    generators = text;
  } else {
    generators = rt::fit(text, static_cast<int>(generators.size()));
  }
}

void set_tables_error() {
  Tables_Error_State.error = true;
  Tables_Error_State.message =
      rt::fit(" Error in the symbol or number of the space group", Tables_Error_State_Type::message_length);
}

}  // namespace

void Fill_Setting_Table() {
  if (!Setting_Table.allocated()) Setting_Table.allocate(Num_Setting_Records);
  for (int i = 1; i <= Num_Setting_Records; ++i) {
    const table_rows::Setting_Row& row = table_rows::setting_rows[i - 1];
    SETTING_RECORD_TYPE& rec = Setting_Table(i);
    rec.Number = row.number;
    put_text(rec.HM_Symbol, row.hm_symbol, HM_Symbol_Length);
    put_text(rec.Hall_Symbol, row.hall_symbol, Hall_Symbol_Length);
    rec.Laue_Index = row.laue_index;
    rec.Point_Group_Index = row.point_group_index;
    for (int k = 1; k <= 3; ++k) {
      rec.Asym_Limits(k, 1) = row.limits[k - 1];
      rec.Asym_Limits(k, 2) = row.limits[k + 2];
    }
    put_text(rec.Setting_Choice, row.setting_choice, Setting_Choice_Length);
  }
}

void Fill_Convention_Table() {
  if (!Convention_Table.allocated()) Convention_Table.allocate(Num_Convention_Records);
  for (int n = 1; n <= Num_Convention_Records; ++n)
    put_text(Convention_Table(n), table_rows::convention_rows[n - 1], Convention_Record_Length);
}

void Fill_Wyckoff_Table() {
  if (!Wyckoff_Table.allocated()) Wyckoff_Table.allocate(Num_Wyckoff_Records);
  for (int k = 1; k <= Num_Wyckoff_Records; ++k) {
    const table_rows::Wyckoff_Row& row = table_rows::wyckoff_rows[k - 1];
    WYCKOFF_TABLE_TYPE& rec = Wyckoff_Table(k);
    put_text(rec.Symbol, row.symbol, Wyckoff_Symbol_Length);
    rec.Num_Orbits = row.num_orbits;
    for (int j = 1; j <= Max_Wyckoff_Orbits; ++j)
      put_text(rec.Orbits(j), j <= row.num_orbits ? row.orbits[j - 1] : "", Wyckoff_Orbit_Length);
  }
}

void Fill_Generator_Table() {
  for (int n = 1; n <= Num_Generator_Lines; ++n)
    put_text(Generator_Table(n), table_rows::generator_rows[n - 1], Generator_Line_Length);
  Generator_Table_Loaded = true;
}

void Remove_Setting_Table() {
  if (Setting_Table.allocated()) Setting_Table.deallocate();
}

void Remove_Convention_Table() {
  if (Convention_Table.allocated()) Convention_Table.deallocate();
}

void Remove_Wyckoff_Table() {
  if (Wyckoff_Table.allocated()) Wyckoff_Table.deallocate();
}

void Table_Generators(std::string_view Symbol, std::string& Generators) {
  Tables_Error_State.error = false;
  if (!Generator_Table_Loaded) Fill_Generator_Table();

  int number = 0;
  if (read_leading_integer(Symbol, number)) {
    if (number >= 1 && number <= Num_Generator_Lines) {
      give_generators(number, Generators);
    } else {
      give_generators(1, Generators);
      set_tables_error();
    }
    return;
  }

  // A symbol of no characters would match every line's first zero
  // characters; it names no group.
  if (!Symbol.empty()) {
    const int length = static_cast<int>(Symbol.size());
    const std::string wanted = rt::upper(Symbol);
    for (int n = 1; n <= Num_Generator_Lines; ++n) {
      if (rt::fit(rt::upper(Generator_Table(n).substr(0, 10)), length) == wanted) {
        give_generators(n, Generators);
        return;
      }
    }
  }
  set_tables_error();
}

void reset_spacegroup_tables() {
  Setting_Table.deallocate();
  Convention_Table.deallocate();
  Wyckoff_Table.deallocate();
  for (std::string& line : Generator_Table.v) line.clear();
  Generator_Table_Loaded = false;
  Tables_Error_State.reset();
}

}  // namespace zorl
