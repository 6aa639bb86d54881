// A whole run of the built engine where it meets the system: a console whose
// reader goes away, a signal while it works, names given from another
// folder, files it may not replace, a rename that fails.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/tests/driver_test_support.h"

namespace brovenix {
namespace {

namespace fs = std::filesystem;
using testing::Driver_Folder_Test;

class Run_Against_System : public Driver_Folder_Test {
 protected:
  void SetUp() override {
    Driver_Folder_Test::SetUp();
    home_ = (testing::Executable.parent_path().parent_path() / "brovenix-home").string();
  }

  // The nacl example copied into the folder (below the test's folder).
  void Copy_Nacl(const fs::path& folder = ".") {
    const fs::path examples = fs::path(MORVELAN_EXAMPLES_DIR) / "nacl";
    fs::create_directories(folder);
    for (const char* file : {"nacl.pcr", "nacl.dat"})
      fs::copy_file(examples / file, folder / file, fs::copy_options::overwrite_existing);
  }

  // Starts the engine with the words, stdin from /dev/null, stdout to
  // stdout_fd (-1: out.txt), stderr to err.txt; its process id.
  pid_t Start(const std::vector<std::string>& arguments, int stdout_fd = -1) {
    std::vector<std::string> words{testing::Executable.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string env_home = "BROVENIX=" + home_;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
      if (std::string_view(*e).substr(0, 9) != "BROVENIX=") env.push_back(*e);
    env.push_back(const_cast<char*>(env_home.c_str()));
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdout_fd >= 0)
      posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
    else
      posix_spawn_file_actions_addopen(&actions, 1, "out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? pid : -1;
  }

  // The wait status of a started run.
  static int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }

  int Run(const std::vector<std::string>& arguments) {
    const int status = Wait(Start(arguments));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

  static std::map<std::string, std::string> Files_Of(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file()) files[e.path().filename().string()] = Read_File(e.path().string());
    return files;
  }

  std::string home_;
};

// A console whose reader has gone (a pipe closed before the run writes its
// first line) ends nothing: the run goes to its end with the status of a
// run without the pipe, puts its files in place, and its listing says once
// that the console went away.
TEST_F(Run_Against_System, AConsoleThatGoesAwayEndsNothing) {
  Copy_Nacl();
  const std::string before = Read_File("nacl.pcr");
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ::close(pipe_fds[0]);  // the reader is gone before the run starts
  const pid_t pid = Start({"nacl"}, pipe_fds[1]);
  ::close(pipe_fds[1]);
  const int status = Wait(pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << Read_File("err.txt");
  EXPECT_NE(Read_File("nacl.pcr"), before);
  for (const char* file : {"nacl.prf", "nacl1.zuv"}) EXPECT_TRUE(fs::exists(file)) << file;
  const std::string listing = Read_File("nacl.out");
  const std::string note = " => The console went away (Broken pipe): the run goes on to its end";
  const size_t at = listing.find(note);
  EXPECT_NE(at, std::string::npos) << listing.substr(0, 2000);
  EXPECT_EQ(listing.find(note, at + 1), std::string::npos);
  // A run whose console stays says nothing of it.
  ASSERT_EQ(Run({"nacl"}), 0) << Read_File("out.txt");
  EXPECT_EQ(Read_File("nacl.out").find("console went away"), std::string::npos);
}

// Waits (at most a minute) until the file exists or the run has ended.
bool Wait_For_File(pid_t pid, const std::string& file) {
  for (int k = 0; k < 600000; ++k) {
    if (fs::exists(file)) return true;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return false;
}

bool Has_Temporaries(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(".brovenix-") != std::string::npos) return true;
  return false;
}

// A stop signal sent while the run works ends it by that signal, with its
// message, every file as it was and no temporary left.
TEST_F(Run_Against_System, AStopSignalEndsTheRunAndKeepsEveryFile) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    const std::string name = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
    SCOPED_TRACE(name);
    fs::remove_all("job");
    Copy_Nacl("job");
    fs::current_path(folder_ / "job");
    const auto before = Files_Of(".");
    const pid_t pid = Start({"nacl"});
    ASSERT_TRUE(Wait_For_File(pid, "nacl.out"));  // the run holds its job
    ::kill(pid, sig);
    const int status = Wait(pid);
    fs::current_path(folder_);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), sig);
    const std::string out = Read_File("job/out.txt");
    EXPECT_NE(out.find(" => The run was stopped by " + name + "."), std::string::npos) << out;
    EXPECT_NE(out.find(" => No file of the run was put in place"), std::string::npos) << out;
    auto after = Files_Of("job");
    for (const char* written : {"nacl.out", "nacl.sum", "out.txt", "err.txt"}) after.erase(written);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(Has_Temporaries("job"));
  }
}

// A signal the moment the first file is put in place waits for the end of
// that step: every file is then new, and the message (when the run was
// still putting them in place) says so.
TEST_F(Run_Against_System, AStopSignalWhileTheFilesArePutInPlaceFindsThemAllNew) {
  for (int k = 0; k < 3; ++k) {
    fs::remove_all("job");
    Copy_Nacl("job");
    const std::string before = Read_File("job/nacl.pcr");
    fs::current_path(folder_ / "job");
    const pid_t pid = Start({"nacl"});
    ASSERT_TRUE(Wait_For_File(pid, "nacl1.zuv"));
    ::kill(pid, SIGINT);
    Wait(pid);
    fs::current_path(folder_);
    const std::string out = Read_File("job/out.txt");
    EXPECT_EQ(out.find("No file of the run was put in place"), std::string::npos) << out;
    EXPECT_EQ(out.find("kept as they were"), std::string::npos) << out;
    EXPECT_NE(Read_File("job/nacl.pcr"), before);
    EXPECT_TRUE(fs::exists("job/nacl.prf"));
    EXPECT_FALSE(Has_Temporaries("job"));
  }
}

}  // namespace
}  // namespace brovenix
