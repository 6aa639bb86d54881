// Compiles and runs a small Fortran program with gfortran (found on PATH) in
// a scratch folder, for tests that compare the runtime with gfortran's own
// run time.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace rt_test {

struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/rt_gfortran_XXXXXX";
    char* made = ::mkdtemp(templ.data());
    path = made ? made : "";
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

// Runs argv with stdout to out_file (when given) in folder dir; returns the exit status.
inline int run(const std::vector<std::string>& argv, const std::filesystem::path& dir, const std::string& out_file,
               const std::string& err_file = "") {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (!out_file.empty())
    posix_spawn_file_actions_addopen(&fa, 1, (dir / out_file).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!err_file.empty())
    posix_spawn_file_actions_addopen(&fa, 2, (dir / err_file).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(dir);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  std::filesystem::current_path(cwd);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Compiles source in dir and runs it there; returns its standard output,
// or sets error.
inline std::string run_fortran(const ScratchDir& dir, const std::string& source, std::string& error) {
  {
    std::ofstream(dir.path / "prog.f90") << source;
  }
  // The sanitizer runtime of the test would be inherited by the compiler.
  unsetenv("LD_PRELOAD");
  int rc = run({"gfortran", "-O0", "-ffree-line-length-none", "-o", "prog", "prog.f90"}, dir.path, "compile.txt");
  if (rc != 0) {
    error = "gfortran failed (status " + std::to_string(rc) + "); is gfortran installed?\n" + slurp(dir.path / "compile.txt");
    return {};
  }
  rc = run({"./prog"}, dir.path, "out.txt", "err.txt");
  if (rc != 0) {
    std::string out = slurp(dir.path / "out.txt");
    size_t cut = out.size() > 400 ? out.size() - 400 : 0;
    error = "the Fortran program failed with status " + std::to_string(rc) + ": " + slurp(dir.path / "err.txt") +
            "\nits output ends with:\n" + out.substr(cut);
    return {};
  }
  return slurp(dir.path / "out.txt");
}

// Splits text into lines (without the line ends).
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      v.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) v.push_back(cur);
  return v;
}

// A Fortran character literal for any text.
inline std::string fortran_literal(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    r += c;
    if (c == '\'') r += '\'';
  }
  return r + "'";
}

}  // namespace rt_test

namespace rt_test {

// The output of a program that writes "@@<k>" before the lines of case k and
// "@@end" last: the lines of each case, in order.
inline std::vector<std::vector<std::string>> case_blocks(const std::string& out) {
  std::vector<std::vector<std::string>> blocks;
  for (const auto& line : lines_of(out)) {
    if (line.rfind("@@", 0) == 0) {
      if (line != "@@end") blocks.emplace_back();
    } else if (!blocks.empty()) {
      blocks.back().push_back(line);
    }
  }
  return blocks;
}

}  // namespace rt_test
