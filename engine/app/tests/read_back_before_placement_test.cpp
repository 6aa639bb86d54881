// Every example run by the built engine reads its new control file back, as
// the next run will read it, before it puts any file of the run in place:
// seen from outside, in the order the system reports the events of the
// job's folder (the new control file written, opened and closed for reading
// again, then the renames).
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/tests/driver_test_support.h"

namespace brovenix {
namespace {

namespace fs = std::filesystem;
using testing::Driver_Folder_Test;

class Read_Back_Before_Placement : public Driver_Folder_Test {};

struct Folder_Event {
  uint32_t mask = 0, cookie = 0;
  std::string name;
};

// The events queued so far on the watch (the run has ended: all are there).
std::vector<Folder_Event> Queued_Events(int fd) {
  std::vector<Folder_Event> events;
  alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      events.push_back({e->mask, e->cookie, e->len > 0 ? std::string(e->name) : std::string()});
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  return events;
}

// The blank-separated words of a line.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The Pcr switch of a control file: the value under "Pcr" in the comment
// head above the output switches (either layout).
int Pcr_Switch(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind('!', 0) != 0) continue;
    const std::vector<std::string> head = Words(lines[i].substr(1));
    const auto at = std::find(head.begin(), head.end(), "Pcr");
    if (at == head.end()) continue;
    for (size_t j = i + 1; j < lines.size(); ++j) {
      const std::vector<std::string> values = Words(lines[j]);
      if (values.empty() || values[0][0] == '!') continue;
      const size_t column = static_cast<size_t>(at - head.begin());
      return column < values.size() ? std::stoi(values[column]) : -1;
    }
  }
  return -1;
}

// What the events say of the run's new control file: it was written, read
// again after its last write and before the first file went in place.
std::string Read_Back_Order(const std::vector<Folder_Event>& events, const std::string& code) {
  // The temporary renamed over the control file (or <code>.new).
  std::map<uint32_t, std::string> moved_from;
  std::string control_temporary;
  size_t first_placement = events.size();
  for (size_t k = 0; k < events.size(); ++k) {
    const Folder_Event& e = events[k];
    if (e.mask & IN_Q_OVERFLOW) return "the folder's events overflowed their queue";
    if (e.mask & IN_MOVED_FROM) moved_from[e.cookie] = e.name;
    if (!(e.mask & IN_MOVED_TO) || e.name.find(".brovenix-") != std::string::npos) continue;
    first_placement = std::min(first_placement, k);
    if (e.name == code + ".pcr" || e.name == code + ".new") control_temporary = moved_from[e.cookie];
  }
  if (control_temporary.empty()) return "no new control file was put in place";
  size_t written = events.size(), read_back = events.size();
  for (size_t k = 0; k < first_placement; ++k) {
    if (events[k].name != control_temporary) continue;
    if (events[k].mask & IN_CLOSE_WRITE) written = k, read_back = events.size();
    if ((events[k].mask & IN_CLOSE_NOWRITE) && written < k && read_back == events.size()) read_back = k;
  }
  if (written == events.size()) return "the new control file " + control_temporary + " was not written before the renames";
  if (read_back == events.size())
    return "the new control file " + control_temporary + " was not read back before the first file went in place";
  return "";
}

// The jobs of each example folder run in one scratch folder: a job whose
// data another job of its folder makes (a simulation's intensities) takes
// them from it.
TEST_F(Read_Back_Before_Placement, EveryExampleReadsItsNewControlFileBackFirst) {
  const fs::path examples = MORVELAN_EXAMPLES_DIR;
  const fs::path generated = testing::Executable.parent_path().parent_path() / "examples";
  std::map<std::string, std::vector<std::string>> folders;  // the job codes of each folder, in order
  for (const auto& folder : fs::directory_iterator(examples))
    if (folder.is_directory())
      for (const auto& f : fs::directory_iterator(folder.path()))
        if (f.path().extension() == ".pcr") folders[folder.path().filename().string()].push_back(f.path().stem().string());
  for (auto& [folder, codes] : folders) std::sort(codes.begin(), codes.end());
  ASSERT_FALSE(folders.empty());
  for (auto& [folder, codes] : folders) {
    const fs::path run = folder_ / folder;
    fs::create_directories(run);
    for (const fs::path& from : {examples / folder, generated / folder}) {
      std::error_code none;
      for (const auto& f : fs::directory_iterator(from, none))
        if (f.is_regular_file() && !fs::exists(run / f.path().filename()))
          fs::copy_file(f.path(), run / f.path().filename());
    }
    const auto has_data = [&](const std::string& code) {
      return fs::exists(run / (code + ".dat")) || fs::exists(run / (code + ".int"));
    };
    // Jobs with their data first, then those that write no control file
    // (a simulation, making the intensities another job refines).
    const auto order = [&](const std::string& code) {
      return (has_data(code) ? 0 : 2) + (Pcr_Switch(Read_File((run / (code + ".pcr")).string())) == 0 ? 0 : 1);
    };
    std::stable_sort(codes.begin(), codes.end(),
                     [&](const std::string& a, const std::string& b) { return order(a) < order(b); });
    for (const std::string& code : codes) {
      SCOPED_TRACE(folder + "/" + code);
      if (!has_data(code))
        for (const auto& f : fs::directory_iterator(run))
          if (f.path().extension() == ".int") {
            fs::copy_file(f.path(), run / (code + ".int"));
            break;
          }
      const int pcr = Pcr_Switch(Read_File((run / (code + ".pcr")).string()));
      // A refining job without data: its points are generated into the
      // build (scripts/generate.d), which the test command does first.
      if (!has_data(code) && pcr != 0) {
        if (std::getenv("CI")) ADD_FAILURE() << "no data for " << code << ": scripts/generate.d was not run";
        std::printf("no data for %s (scripts/generate.d not run): left out\n", code.c_str());
        continue;
      }
      // Watches are counted per user across the machine: a loaded one's
      // other tests may hold them all for a while.
      int watch = -1;
      for (int k = 0; k < 600 && watch < 0; ++k) {
        watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch < 0 && errno != EMFILE && errno != ENFILE) break;
        if (watch < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      ASSERT_GE(watch, 0) << std::strerror(errno);
      ASSERT_GE(::inotify_add_watch(watch, run.c_str(),
                                    IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MOVED_FROM | IN_MOVED_TO),
                0)
          << std::strerror(errno);
      fs::current_path(run);
      const int status = testing::Run_Brovenix({code});
      fs::current_path(folder_);
      const std::vector<Folder_Event> events = Queued_Events(watch);
      ::close(watch);
      const std::string out = Read_File((run / "out.txt").string());
      ASSERT_EQ(status, 0) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
      EXPECT_EQ(out.find("would be refused by the next run"), std::string::npos) << out;
      if (pcr == 0) continue;  // no new control file: nothing to read back
      EXPECT_EQ(Read_Back_Order(events, code), "");
    }
  }
}

}  // namespace
}  // namespace brovenix
