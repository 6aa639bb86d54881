// Small builders of rotations and vectors, capture of what a routine writes
// on a unit, and comparison with golden files, for the tests of the
// reports, setting changes and records.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/symmetry/symmetry_internal.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace symmetry2_test {

using namespace zorl;

using symmetry_detail::rows;
inline RealMat3 real_rows(std::initializer_list<float> v) {
  RealMat3 m{};
  auto it = v.begin();
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m(i, j) = *it++;
  return m;
}
inline IntMat3 identity() { return symmetry_detail::identity3(); }
inline IntMat3 minus(const IntMat3& a) { return symmetry_detail::negated(a); }
inline RealVec3 vec(float x, float y, float z) {
  RealVec3 v{};
  v(1) = x;
  v(2) = y;
  v(3) = z;
  return v;
}

inline std::string temp_path(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("symmetry2_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

inline std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Runs `write(unit)` on a fresh formatted file and returns its lines.
template <class Write>
std::vector<std::string> captured_lines(Write write) {
  const std::string path = temp_path("capture.txt");
  const int unit = 71;
  rt::open(unit, {.file = path, .status = rt::Status::Replace});
  write(unit);
  rt::close(unit);
  std::vector<std::string> lines = read_lines(path);
  std::remove(path.c_str());
  return lines;
}

// Golden files hold the expected lines; a "|" closes every line so that
// trailing blanks stay visible and exact.
inline std::vector<std::string> golden_lines(const std::string& name) {
  const std::string path = std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/" + name;
  std::vector<std::string> lines = read_lines(path);
  EXPECT_FALSE(lines.empty()) << "golden file missing: " << path;
  for (std::string& line : lines) {
    EXPECT_TRUE(!line.empty() && line.back() == '|') << name << ": line without its closing bar";
    if (!line.empty() && line.back() == '|') line.pop_back();
  }
  return lines;
}

inline void expect_lines(const std::vector<std::string>& got, const std::vector<std::string>& want,
                         const std::string& what) {
  const size_t n = std::max(got.size(), want.size());
  for (size_t k = 0; k < n; ++k) {
    const std::string g = k < got.size() ? got[k] : "<missing>";
    const std::string w = k < want.size() ? want[k] : "<missing>";
    EXPECT_EQ(g, w) << what << " line " << k + 1;
  }
}

}  // namespace symmetry2_test
