// Scratch folders and file lines of the geometry-calculation tests.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "runtime/units.h"

namespace zorl::geometry_test {

inline std::vector<std::string> File_Lines(const std::string& name) {
  std::vector<std::string> lines;
  std::ifstream in(name);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// A fresh error state and scratch folder per test; units, the table and the
// folder released after it.
class Scratch_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Geom_Error();
    dir_ = std::filesystem::temp_directory_path() /
           ("zorl_geometry_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    rt::close_all_units();
    Deallocate_Coordination_Table();
    std::filesystem::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

}  // namespace zorl::geometry_test
