// Shared set-up of the structure library's tests: a cleared pool with the
// first work slots taken for the test (the routines under test take the
// next ones), empty messages and start options, and a scratch folder.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "suite/common/messages.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::test {

class StructurePoolTest : public ::testing::Test {
protected:
  // Work slots 1..TestSlots belong to the test.
  static constexpr int TestSlots = 3;
  void SetUp() override {
    ResetVzdp();
    for (int s = 1; s <= TestSlots; ++s) ASSERT_EQ(AllocVzdp(), s);
    ClearMessages();
    Options.reset();
    dir = (std::filesystem::path(::testing::TempDir()) /
           (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid())))
              .string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    ResetVzdp();
    ClearMessages();
    Options.reset();
    std::filesystem::remove_all(dir);
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  std::string dir;
};

// Appends an atom with its label, position, occupancy and charge.
inline int AddAtom(tvzd& v, const std::string& label, const Vec3& xyz, double occ = 1, double charge = 0) {
  int i = ++v.AtomCount;
  v.Label[i] = label;
  v.Xyz[i] = xyz;
  v.Occupancy[i] = occ;
  v.Charge[i] = charge;
  return i;
}

// The message is among the pending ones.
inline bool HasMessage(const std::string& text) {
  for (const std::string& m : PendingMessages())
    if (m == text) return true;
  return false;
}

// The lines of a text file without their line ends (LF or CR LF).
inline std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<std::string> r;
  for (std::string l; std::getline(f, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    r.push_back(l);
  }
  return r;
}

}  // namespace morvelan::test
