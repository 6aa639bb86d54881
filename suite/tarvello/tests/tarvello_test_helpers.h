// Shared set-up of the Tarvello tests: a fresh program state per test and
// short ways to store diffractograms and references through the store
// operations.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "suite/common/messages.h"
#include "suite/tarvello/slotstore.h"

namespace tarvello_test {

using namespace morvelan;
using namespace morvelan::tarvello;

class TarvelloTest : public ::testing::Test {
protected:
  void SetUp() override {
    Tarvello.reset();
    ClearMessages();
  }
  void TearDown() override {
    Tarvello.reset();
    ClearMessages();
  }
};

// An empty folder for one test, named after the test and the process (the
// whole-executable run goes on beside the single ones).
inline std::filesystem::path TestFolder(const std::string& prefix) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(::testing::TempDir()) /
                 (prefix + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                  std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Fills WorkXrd and stores it; returns the slot.
inline int StoreXrd(const std::string& name, const std::vector<double>& x, const std::vector<double>& y,
                    int group = 0, const std::string& file = "") {
  ClearXdat();
  WorkXrd.H.Name = name;
  WorkXrd.H.N = static_cast<int>(x.size());
  WorkXrd.H.Group = group;
  for (size_t i = 0; i < x.size(); ++i) {
    WorkXrd.X[i + 1] = x[i];
    WorkXrd.Y[i + 1] = y[i];
  }
  return TTarvelloForm::NovaData(file);
}

// A diffractogram of n points from 10 degrees in steps of 0.02.
inline int StoreRamp(const std::string& name, int n = 5, int group = 0) {
  std::vector<double> x, y;
  for (int i = 0; i < n; ++i) {
    x.push_back(10 + 0.02 * i);
    y.push_back(100 + i);
  }
  return StoreXrd(name, x, y, group);
}

struct Line {
  double x, y;
  std::string label;
};

// Fills WorkPnt and stores it; returns the slot.
inline int StorePnt(const std::string& name, const std::vector<Line>& lines, const std::string& file = "",
                    double alpha1 = 0) {
  ClearPdat();
  WorkPnt.H.Name = name;
  WorkPnt.H.N = static_cast<int>(lines.size());
  WorkPnt.H.Alpha1 = alpha1;
  WorkPnt.H.SourceKind = 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    WorkPnt.Pos[i + 1] = lines[i].x;
    WorkPnt.Int[i + 1] = lines[i].y;
    WorkPnt.Label[i + 1] = lines[i].label;
  }
  return TTarvelloForm::NovePnt(file);
}

// A text of fixtures/texts.txt by its key.
inline std::string Golden(const std::string& key) {
  static const std::map<std::string, std::string> texts = [] {
    std::map<std::string, std::string> m;
    std::ifstream f(std::string(MORVELAN_SOURCE_DIR) + "/suite/tarvello/tests/fixtures/texts.txt");
    std::string line;
    while (std::getline(f, line)) {
      size_t eq = line.find("=["), end = line.rfind(']');
      if (line.empty() || line[0] == '#' || eq == std::string::npos || end == std::string::npos) continue;
      m[line.substr(0, eq)] = line.substr(eq + 2, end - eq - 2);
    }
    return m;
  }();
  auto it = texts.find(key);
  if (it == texts.end()) ADD_FAILURE() << "no golden text " << key;
  return it == texts.end() ? std::string() : it->second;
}

inline std::vector<std::string> XrdNames() {
  std::vector<std::string> n;
  for (int s : ListUsedXrd()) n.push_back(Tarvello.Slots.XrdSlots[s].Name);
  return n;
}

}  // namespace tarvello_test
