// The fixture of the tests that read magnetic groups through the formats
// module: both modules emptied before and after each test, the units closed,
// and the current folder (which the database scratch homes move) restored.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "crystlib/formats/zorl_io_formats.h"
#include "crystlib/groups/zorl_magnetic_database.h"
#include "runtime/units.h"

namespace magdb_test {

class Magnetic_Formats_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = std::filesystem::current_path();
    zorl::Reset_Magnetic_Database_Module();
    zorl::Reset_IO_Formats_Module();
  }
  void TearDown() override {
    zorl::Reset_Magnetic_Database_Module();
    zorl::Reset_IO_Formats_Module();
    rt::close_all_units();
    std::filesystem::current_path(start_);
  }
  std::filesystem::path start_;
};

}  // namespace magdb_test
