// Small helpers shared by the reader tests: temporary files and messages.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "suite/common/messages.h"

namespace testfiles {

// The temporary folder of this test process, removed when the process ends.
// One per process: CTest runs the whole executable beside its single tests,
// and two processes writing the same files would see each other's.
inline const std::string& ProcessFolder() {
  struct Owned {
    std::string path = ::testing::TempDir() + "/suite_common_tests." + std::to_string(getpid());
    Owned() { mkdir(path.c_str(), 0777); }
    ~Owned() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Owned folder;
  return folder.path;
}

inline std::string Folder(const std::string& name) {
  std::string d = ProcessFolder() + "/" + name;
  mkdir(d.c_str(), 0777);
  return d;
}

inline std::string Write(const std::string& folder, const std::string& name, const std::string& text) {
  std::string p = Folder(folder) + "/" + name;
  std::ofstream f(p, std::ios::binary);
  f << text;
  return p;
}

inline std::string ReadAll(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The text with its first `from` replaced by `to` (unchanged when absent).
inline std::string Replace(std::string s, const std::string& from, const std::string& to) {
  const size_t p = s.find(from);
  if (p != std::string::npos) s.replace(p, from.size(), to);
  return s;
}

// The pending messages, the collector then cleared.
inline std::vector<std::string> TakeMessages() {
  auto m = morvelan::PendingMessages();
  morvelan::ClearMessages();
  return m;
}

inline std::string RealFile(const std::string& name) { return std::string(MORVELAN_TESTDATA_DIR) + "/real/" + name; }

// The real instrument files live outside the repository (MORVELAN_TESTDATA_DIR).
inline bool HaveRealFile(const std::string& name) {
  std::ifstream f(RealFile(name));
  return f.good();
}

}  // namespace testfiles

// In a test body: a missing real file fails the test under CI (CI set in the
// environment) and skips it with the folder named on a user's machine.
#define REQUIRE_REAL_FILE(name)                                                                      \
  do {                                                                                               \
    if (!testfiles::HaveRealFile(name)) {                                                            \
      if (std::getenv("CI")) FAIL() << "real test file " << (name) << " missing under CI in "       \
                                    << MORVELAN_TESTDATA_DIR << "/real";                             \
      GTEST_SKIP() << "real test file " << (name) << " not found in " << MORVELAN_TESTDATA_DIR << "/real"; \
    }                                                                                                \
  } while (0)
