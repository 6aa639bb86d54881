// Shared by the structure-file tests (and, for the Python runner, by the
// engine's output tests): text lines as a file list holds them.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/text.h"

extern char** environ;

namespace zorl::testing {

// The lines blank-padded to the file list's 256 characters.
inline std::vector<std::string> Lines(std::initializer_list<const char*> l) {
  std::vector<std::string> v;
  for (const char* s : l) v.push_back(rt::fit(s, 256));
  return v;
}

// Runs /usr/bin/python3 with the arguments (an argument vector, no shell);
// true when it exits with 0.
inline bool Python(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/python3");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace zorl::testing
