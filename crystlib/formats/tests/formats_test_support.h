// Shared by the structure-file tests (and, for the Python runner and the
// text change, by the engine's output and driver tests): text lines as a
// file list holds them.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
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

// The lines of a text, blank-padded to 256 characters.
inline std::vector<std::string> Text_Lines_Of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(rt::fit(l, 256));
  return v;
}

// The text with `from` replaced by `to` (once); a `from` not in the text fails the test.
inline std::string Changed(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Each part is in the message.
inline void Expect_Parts(const std::string& message, const std::vector<const char*>& parts, const std::string& what) {
  for (const char* part : parts) EXPECT_NE(message.find(part), std::string::npos) << what << ": " << message;
}

// What a second reader's script wrote: "cell a b c alpha beta gamma",
// "group <number> <order>" and per site "site <label> <n numbers> <element>".
struct Reference_Structure {
  std::vector<double> cell = std::vector<double>(6);
  int number = 0, order = 0;
  std::vector<std::string> labels;  // in the file's order
  std::map<std::string, std::vector<double>> sites;
  std::map<std::string, std::string> elements;
};
inline Reference_Structure Read_Reference(const std::string& path, size_t numbers) {
  Reference_Structure r;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream w(line);
    std::string key, label;
    w >> key;
    if (key == "cell") {
      for (double& v : r.cell) w >> v;
    } else if (key == "group") {
      w >> r.number >> r.order;
    } else if (key == "site") {
      w >> label;
      std::vector<double> v(numbers);
      for (double& x : v) w >> x;
      r.sites[label] = v;
      w >> r.elements[label];
      r.labels.push_back(label);
    }
  }
  return r;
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
