// Test-only: the jobs of examples/ and a run of the built engine on one of
// them in a scratch folder, for the tests that read back what the engine
// lists and writes (the library's control-file reader, the suite's readers
// of every file the engine writes). The including test target defines
// MORVELAN_SOURCE_DIR, MORVELAN_BUILD_DIR and BROVENIX_EXECUTABLE.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace rt::examples {

namespace fs = std::filesystem;

// One job: examples/<folder>/<code>.pcr.
struct Example {
  std::string folder, code;
};

inline void PrintTo(const Example& e, std::ostream* os) { *os << e.folder << "/" << e.code << ".pcr"; }

// Every control file of examples/, by job code.
inline std::vector<Example> Control_Files() {
  std::vector<Example> list;
  for (const auto& dir : fs::directory_iterator(fs::path(MORVELAN_SOURCE_DIR) / "examples")) {
    if (!dir.is_directory()) continue;
    for (const auto& f : fs::directory_iterator(dir.path()))
      if (f.path().extension() == ".pcr") list.push_back({dir.path().filename().string(), f.path().stem().string()});
  }
  std::sort(list.begin(), list.end(), [](const Example& a, const Example& b) { return a.code < b.code; });
  return list;
}

// The blank-separated words of a line.
inline std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// A scratch folder <TMPDIR>/<prefix><code>, emptied, holding the job's
// control file and its pattern or intensities (committed, or generated into
// the build); returns the first data file copied (empty for none).
inline fs::path Stage(const Example& ex, const fs::path& run) {
  const fs::path source = fs::path(MORVELAN_SOURCE_DIR) / "examples" / ex.folder;
  fs::remove_all(run);
  fs::create_directories(run);
  fs::copy_file(source / (ex.code + ".pcr"), run / (ex.code + ".pcr"));
  fs::path data;
  for (const fs::path& d : {source / (ex.code + ".dat"), source / (ex.code + ".int"),
                            fs::path(MORVELAN_BUILD_DIR) / "examples" / ex.folder / (ex.code + ".dat")})
    if (fs::exists(d) && !fs::exists(run / d.filename())) {
      fs::copy_file(d, run / d.filename());
      if (data.empty()) data = run / d.filename();
    }
  return data;
}

inline fs::path Scratch(const std::string& prefix, const Example& ex) {
  const char* tmp = std::getenv("TMPDIR");
  return fs::path(tmp && *tmp ? tmp : "/tmp") / (prefix + ex.code);
}

// Runs the engine on the job in folder (an argument vector, no shell; the
// console to run.log there). The exit status, -1 when it did not start or
// ended by a signal.
inline int Run_Engine(const fs::path& folder, const std::string& code) {
  std::vector<std::string> env{"BROVENIX=" + std::string(MORVELAN_BUILD_DIR) + "/brovenix-home"};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("BROVENIX=", 0) != 0) env.push_back(*e);
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string exe = BROVENIX_EXECUTABLE, arg = code;
  char* argv[] = {exe.data(), arg.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string log = (folder / "run.log").string();
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int started = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace rt::examples
