// The fixture both Fenwarl test files share: a scripted prompter that
// records every message, and a folder of the test's own for band files.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "suite/common/messages.h"

namespace fenwarl_test {

class FolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    morvelan::ClearMessages();
    morvelan::SetPrompter(&prompter);
    dir = std::filesystem::temp_directory_path() /
          ("fenwarl_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    morvelan::SetPrompter(nullptr);
    std::filesystem::remove_all(dir);
    morvelan::ClearMessages();
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::string p = (dir / name).string();
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  morvelan::ScriptedPrompter prompter;
  std::filesystem::path dir;
};

}  // namespace fenwarl_test
