// Helpers of the magnetic-database tests: the engine home holding the
// generated database, scratch homes with synthetic or cut databases, and a
// fingerprint of the whole data block.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "crystlib/groups/zorl_magnetic_database.h"

namespace magdb_test {

namespace fs = std::filesystem;

inline std::string generated_home() { return MAGNETIC_DATABASE_HOME; }
inline std::string generated_file() { return generated_home() + "/Databases/magnetic_data.txt"; }

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh folder under the test temp folder, also made the current folder
// (the binary cache is written there).
inline std::string scratch_folder(const std::string& name) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("magdb_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "Databases");
  fs::current_path(dir);
  return dir.string();
}

// A home whose database is the given text.
inline std::string home_with(const std::string& name, const std::string& database) {
  const std::string home = scratch_folder(name);
  std::ofstream(home + "/Databases/magnetic_data.txt", std::ios::binary) << database;
  return home;
}

// The two point-operator tables of a synthetic database (identity matrices);
// first_number replaces the number of the first record of the table named.
inline std::string point_tables(int nonhex_first = 1, int hex_first = 1) {
  std::ostringstream s;
  for (int n = 1; n <= 48; ++n)
    s << (n == 1 ? nonhex_first : n) << " \"op" << n << "\" \"x,y,z\" 1 0 0 0 1 0 0 0 1\n";
  for (int n = 1; n <= 24; ++n) s << (n == 1 ? hex_first : n) << " \"h" << n << "\" \"x,y,z\" 1 0 0 0 1 0 0 0 1\n";
  return s.str();
}

// A type-1 group with one operator (identity), three lattice translations and
// one site of one position.
inline std::string small_group(int number) {
  std::ostringstream s;
  s << "1 " << number << " \"1." << number << "\" \"P1\" 1 " << number << " " << number << " \"1.1." << number
    << "\" \"P1\"\n1\n1\n1 0 0 0 1 1\n3\n1 0 0 1 0 1 0 1 0 0 1 1\n1\n1 1 \"a\"\n"
    << "0 0 0 1 1 0 0 0 1 0 0 0 1 1 0 0 0 1 0 0 0 1\n";
  return s.str();
}

// The point tables, first_group as group 1 and 1650 small groups after it.
inline std::string database_with_first_group(const std::string& first_group) {
  std::string s = point_tables() + first_group;
  for (int g = 2; g <= zorl::Magnetic_Db_Groups; ++g) s += small_group(g);
  return s;
}

// Points BROVENIX at home for the life of the object.
class HomeVariable {
 public:
  explicit HomeVariable(const std::string& value) {
    const char* old = std::getenv("BROVENIX");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("BROVENIX", value.c_str(), 1);
  }
  HomeVariable(const HomeVariable&) = delete;
  HomeVariable& operator=(const HomeVariable&) = delete;
  ~HomeVariable() {
    if (had_)
      ::setenv("BROVENIX", old_.c_str(), 1);
    else
      ::unsetenv("BROVENIX");
  }

 private:
  bool had_ = false;
  std::string old_;
};

// Loads the generated database; the test fails with a clear message when
// the generator has not been run.
inline ::testing::AssertionResult load_generated_database() {
  if (!fs::exists(generated_file()))
    return ::testing::AssertionFailure()
           << "the magnetic database " << generated_file()
           << " is missing: run scripts/generate.d/magnetic-database <build folder> (scripts/test does)";
  HomeVariable home(generated_home());
  zorl::Read_Magnetic_Database();
  if (zorl::Magnetic_Db_Error)
    return ::testing::AssertionFailure() << "reading the database failed: " << zorl::Magnetic_Db_Error_Message;
  return ::testing::AssertionSuccess();
}

// FNV-1a over every array of the data block (bounds, elements, texts padded
// to their field widths are compared as held).
class Fingerprint {
 public:
  void bytes(const void* p, size_t n) {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h_ = (h_ ^ c[i]) * 1099511628211ULL;
  }
  template <int R>
  void add(const rt::Array<int32_t, R>& a) {
    const int64_t n = a.size();
    bytes(&n, sizeof n);
    bytes(a.data(), static_cast<size_t>(n) * sizeof(int32_t));
  }
  template <int R>
  void add(const rt::Array<std::string, R>& a) {
    for (const std::string& s : a) {
      bytes(s.data(), s.size());
      bytes("|", 1);
    }
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 1469598103934665603ULL;
};

inline uint64_t fingerprint_of_data_block() {
  const auto& d = zorl::MAGNETIC_DATABASE;
  Fingerprint f;
  f.add(d.Db_Nonhex_Op_Name);       f.add(d.Db_Nonhex_Op_Xyz);        f.add(d.Db_Nonhex_Op_Matrix);
  f.add(d.Db_Hex_Op_Name);          f.add(d.Db_Hex_Op_Xyz);           f.add(d.Db_Hex_Op_Matrix);
  f.add(d.Bns_Number_Text);         f.add(d.Bns_Number);              f.add(d.Bns_Symbol);
  f.add(d.Og_Number_Text);          f.add(d.Og_Number);               f.add(d.Og_Symbol);
  f.add(d.Mag_Type);                f.add(d.Og_Bns_Matrix);           f.add(d.Og_Bns_Origin);
  f.add(d.Og_Bns_Denominator);      f.add(d.Ops_Count);               f.add(d.Wyckoff_Count);
  f.add(d.Wyckoff_Pos_Count);       f.add(d.Wyckoff_Multiplicity);    f.add(d.Wyckoff_Letter);
  f.add(d.Og_Wyckoff_Count);        f.add(d.Og_Wyckoff_Pos_Count);    f.add(d.Og_Wyckoff_Multiplicity);
  f.add(d.Og_Wyckoff_Letter);
  f.add(d.Bns_Lattice_Count);       f.add(d.Bns_Lattice_Vector);      f.add(d.Bns_Lattice_Denominator);
  f.add(d.Bns_Op_Point);            f.add(d.Bns_Op_Translation);      f.add(d.Bns_Op_Denominator);
  f.add(d.Bns_Op_Time_Reversal);    f.add(d.Bns_Wyckoff_Translation); f.add(d.Bns_Wyckoff_Denominator);
  f.add(d.Bns_Wyckoff_Xyz);         f.add(d.Bns_Wyckoff_Moment);      f.add(d.Og_Lattice_Count);
  f.add(d.Og_Lattice_Vector);       f.add(d.Og_Lattice_Denominator);  f.add(d.Og_Op_Point);
  f.add(d.Og_Op_Translation);       f.add(d.Og_Op_Denominator);       f.add(d.Og_Op_Time_Reversal);
  f.add(d.Og_Wyckoff_Translation);  f.add(d.Og_Wyckoff_Denominator);  f.add(d.Og_Wyckoff_Xyz);
  f.add(d.Og_Wyckoff_Moment);
  return f.value();
}

}  // namespace magdb_test
