// Shared set-up of the structure dialogs' tests: the Qt test application, a
// cleared pool and a suite root whose spg folder is the committed listings.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "suite/common/morv_ini.h"
#include "suite/structure/pcr_records.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/tests/structure_test_support.h"
#include "suite/ui/tests/ui_test_app.h"

namespace morvelan::test {

class DialogTest : public StructurePoolTest {
protected:
  void SetUp() override {
    ui_test::App();
    StructurePoolTest::SetUp();
    root = std::filesystem::path(dir) / "root";
    std::filesystem::create_directories(root);
    std::filesystem::create_directory_symlink(std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/data/spg",
                                              root / "spg");
    setenv("MORVELAN", root.c_str(), 1);
    ResetSuiteRoot();
    InitMorvIni();
    SpgDirectory();
    PcrState.reset();
  }
  void TearDown() override {
    PcrState.reset();
    unsetenv("MORVELAN");
    ResetSuiteRoot();
    SpgDir.clear();
    StructurePoolTest::TearDown();
  }
  std::filesystem::path root;
};

}  // namespace morvelan::test
