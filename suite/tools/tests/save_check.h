// What the save tests of the tools share: a write made to fail part-way
// (no file may grow past a few bytes, as when the disk fills up) and the
// names a folder holds afterwards (a half-written file or temporary shows
// there).
#pragma once
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace save_check {

// Runs `write` while no file may grow past `bytes` bytes: a write past
// them fails (EFBIG) instead of ending the process.
inline void WithFilesCutAt(rlim_t bytes, const std::function<void()>& write) {
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  struct sigaction ignore {}, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit cut = before;
  cut.rlim_cur = std::min(bytes, before.rlim_max);
  setrlimit(RLIMIT_FSIZE, &cut);
  write();
  setrlimit(RLIMIT_FSIZE, &before);
  sigaction(SIGXFSZ, &old, nullptr);
}

// The names in the folder, sorted.
inline std::vector<std::string> NamesIn(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace save_check
