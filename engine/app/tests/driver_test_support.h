// Shared set-up of the driver's tests: the run set-up's fresh folder and
// reset stores, plus the stage stores the driver reads and no installed
// stand-in for a problem run.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/formats/tests/formats_test_support.h"
#include "engine/app/run_problem.h"
#include "engine/app/sequential_mode.h"
#include "engine/input/data_input.h"
#include "engine/listing/pattern_statistics.h"
#include "engine/run/tests/run_test_support.h"

extern char** environ;

namespace brovenix::testing {

// The test program is in the build folder's tests folder, the executable in
// its bin folder (found from the test program, wherever the test is started).
inline const std::filesystem::path Executable =
    std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "brovenix";
inline const std::filesystem::path Executable32 = Executable.parent_path() / "brovenix32";

// Runs the executable with the arguments (stdin from /dev/null, stdout to
// out.txt) and returns its exit status.
inline int Run_Brovenix(const std::vector<std::string>& arguments, const std::filesystem::path& program = Executable) {
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}


struct Refined {
  double value = 0.0, sigma = 0.0;
};

// The final table of the refined parameters of a listing, by name: lines
// "->  Parameter number  n :  name  value  ( +/-  sigma )".
inline std::map<std::string, Refined> Final_Parameters(const std::string& listing) {
  std::map<std::string, Refined> out;
  const size_t start = listing.find("SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS");
  if (start == std::string::npos) return out;
  std::istringstream lines(listing.substr(start));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream w(line);
    std::string arrow, parameter, number, n, colon, name, open, plus_minus;
    Refined r;
    if (w >> arrow >> parameter >> number >> n >> colon >> name >> r.value >> open >> plus_minus >> r.sigma &&
        arrow == "->" && parameter == "Parameter" && colon == ":" && plus_minus == "+/-")
      out[name] = r;
  }
  return out;
}

// The text with the first occurrence of from replaced by to (a test failure
// where the text does not hold it).
using zorl::testing::Changed;

inline void Reset_Driver() {
  PATTERN_STATISTICS.reset();
  EXTINCTION_WARNING.reset();
  Problem_Run_Stand_In = nullptr;
}

class Driver_Folder_Test : public Run_Folder_Test {
 protected:
  void SetUp() override {
    Run_Folder_Test::SetUp();
    Reset_Driver();
  }
  void TearDown() override {
    Reset_Driver();
    Run_Folder_Test::TearDown();
  }
};

}  // namespace brovenix::testing
