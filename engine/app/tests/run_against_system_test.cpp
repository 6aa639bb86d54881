// A whole run of the built engine where it meets the system: a console whose
// reader goes away, a signal while it works, names given from another
// folder, files it may not replace, a rename that fails.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/tests/driver_test_support.h"

namespace brovenix {
namespace {

namespace fs = std::filesystem;
using testing::Driver_Folder_Test;
using testing::Changed;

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
  pid_t Start(const std::vector<std::string>& arguments, int stdout_fd = -1, const std::string& more_env = {},
              int stdin_fd = -1) {
    std::vector<std::string> words{testing::Executable.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string env_home = "BROVENIX=" + home_;
    std::vector<char*> env;
    const std::string more_name = more_env.substr(0, more_env.find('=') + 1);
    for (char** e = environ; *e; ++e) {
      const std::string_view entry(*e);
      if (entry.substr(0, 9) != "BROVENIX=" && (more_name.empty() || !entry.starts_with(more_name)))
        env.push_back(*e);
    }
    env.push_back(const_cast<char*>(env_home.c_str()));
    if (!more_env.empty()) env.push_back(const_cast<char*>(more_env.c_str()));
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_fd >= 0)
      posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
    else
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

  int Run(const std::vector<std::string>& arguments, const std::string& more_env = {}) {
    const int status = Wait(Start(arguments, -1, more_env));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

  static std::map<std::string, std::string> Files_Of(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file()) files[e.path().filename().string()] = Read_File(e.path().string());
    return files;
  }

  // As root, a user of its own for each test process (no other process
  // counts against its process limit); else the test's own user.
  static uid_t Limited_User() {
    return ::geteuid() == 0 ? static_cast<uid_t>(1900000000u + static_cast<unsigned>(::getpid()) % 100000u) : ::getuid();
  }

  // Runs `program` with `words` in the folder job/ (its files given to
  // `uid` first) as `uid`, under a limit of `processes` for that user, its
  // output in job/out.txt: four threads asked, its scratch files in its own
  // folder (the user may not reach the test's), no leak check (it needs a
  // thread of its own at the end). The wait status and the output.
  static std::pair<int, std::string> Run_As_Limited_User(const std::string& program, std::vector<std::string> words,
                                                         const std::string& home, uid_t uid, rlim_t processes) {
    const bool root = ::geteuid() == 0;
    std::vector<std::string> env{"BROVENIX=" + home, "OMP_NUM_THREADS=4", "TMPDIR=."};
    for (char** e = environ; *e; ++e) {
      const std::string_view entry(*e);
      if (!entry.starts_with("BROVENIX=") && !entry.starts_with("OMP_NUM_THREADS=") && !entry.starts_with("ASAN_OPTIONS=") &&
          !entry.starts_with("TMPDIR="))
        env.emplace_back(entry);
    }
    env.push_back("ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (const auto& e : fs::directory_iterator("job")) EXPECT_EQ(::chown(e.path().c_str(), uid, uid), 0);
    EXPECT_EQ(::chown("job", uid, uid), 0);
    // The child reaches its folder and its program by what it holds open
    // (the folder as its working folder, the program by descriptor), so
    // the user needs no way through the folders above them.
    const int executable = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open("job/out.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(executable, 0);
    EXPECT_EQ(::fchown(out, uid, uid), 0);
    words.insert(words.begin(), program);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const rlimit limit{processes, processes};
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Only calls safe after a fork of a process with threads.
      if (::chdir("job") != 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(120);
      if (root && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0)) ::_exit(121);
      if (::setrlimit(RLIMIT_NPROC, &limit) != 0) ::_exit(122);
      if (root && ::setuid(uid) != 0) ::_exit(123);
      ::fexecve(executable, argv.data(), envp.data());
      ::_exit(124);
    }
    ::close(executable);
    ::close(out);
    ::close(in);
    EXPECT_GT(pid, 0);
    const int status = pid > 0 ? Wait(pid) : 0;
    return {status, Read_File("job/out.txt")};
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

// The new control file holds the job's lock from before it replaces the old
// one to the end of the run: a run of the job started once the files are in
// place (the first waiting at its end for Enter) is refused.
TEST_F(Run_Against_System, TheNewControlFileHoldsTheJobsLock) {
  Copy_Nacl();
  const std::string before = Read_File("nacl.pcr");
  int enter[2];
  ASSERT_EQ(::pipe(enter), 0);
  const int first_out = ::open("first.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const pid_t first = Start({"nacl", "nacl.dat", "lprompt"}, first_out, {}, enter[0]);
  ::close(first_out);
  ::close(enter[0]);
  bool waiting = false;
  for (int k = 0; k < 600000 && !waiting; ++k) {
    waiting = Read_File("first.txt").find("Please press <Enter> to finish") != std::string::npos;
    if (!waiting) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  ASSERT_TRUE(waiting) << Read_File("first.txt");
  EXPECT_NE(Read_File("nacl.pcr"), before);
  EXPECT_EQ(Run({"nacl"}), 1);
  EXPECT_NE(Read_File("out.txt").find(" => The job nacl is running in this folder (nacl.pcr is locked by that run)"),
            std::string::npos)
      << Read_File("out.txt");
  ASSERT_EQ(::write(enter[1], "\n", 1), 1);
  ::close(enter[1]);
  const int status = Wait(first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Read_File("first.txt");
}

// A job run by a path from another folder (relative or absolute) reads and
// writes its files beside its control file, and the control file it leaves
// names them as a run inside that folder reads them: a joint job (its data
// files named in the control file), a Laue job (its intensity files named in
// its pattern block), and a job whose profile-points file is named after
// its output switches the same.
TEST_F(Run_Against_System, AJobRunFromAnotherFolderWritesNamesItsFolderReads) {
  const fs::path joint = fs::path(MORVELAN_TESTDATA_DIR) / "engine-hostile-6" /
                         "13-stop-signal-after-the-last-rename-says-the-control-file-was-kept";
  const fs::path examples = fs::path(MORVELAN_EXAMPLES_DIR);
  struct Job {
    std::string folder, code;
    std::function<void(const std::string&)> fill;
    std::string written;  // a file the run must write beside the control file
  };
  std::vector<Job> jobs = {
      {"single", "nacl", [this](const std::string& f) { Copy_Nacl(f); }, ""},
      {"laue", "laue_rutile",
       [&](const std::string& f) {
         fs::create_directory(f);
         for (const char* file : {"laue_rutile.pcr", "laue_rutile.int"})
           fs::copy_file(examples / "laue-rutile" / file, f + "/" + file);
       },
       ""},
      {"points", "nacl",
       [this](const std::string& f) {
         Copy_Nacl(f);
         const std::string pcr = Read_File(f + "/nacl.pcr");
         Write_File(f + "/nacl.pcr",
                    Changed(pcr, "\n   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0\n",
                            "\n  -2   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0\nnacl_points\n"));
       },
       "nacl_points.spr"},
  };
  if (fs::is_directory(joint)) {
    jobs.push_back({"joint", "pbso4nx",
                    [&](const std::string& f) {
                      fs::create_directory(f);
                      for (const char* file : {"pbso4nx.pcr", "pbso4n.dat", "pbso4x.dat"})
                        fs::copy_file(joint / file, f + "/" + file);
                    },
                    ""});
  } else if (std::getenv("CI")) {
    FAIL() << "no folder " << joint;
  }
  for (const Job& job : jobs) {
    for (const bool absolute : {false, true}) {
      SCOPED_TRACE(job.folder + (absolute ? ", absolute" : ", relative"));
      fs::remove_all(job.folder);
      job.fill(job.folder);
      const std::string path = absolute ? (folder_ / job.folder / job.code).string() : job.folder + "/" + job.code;
      ASSERT_EQ(Run({path}), 0) << Read_File("out.txt");
      const std::string pcr = Read_File(job.folder + "/" + job.code + ".pcr");
      EXPECT_EQ(pcr.find(job.folder + "/"), std::string::npos) << pcr.substr(0, 800);
      if (!job.written.empty()) {
        EXPECT_TRUE(fs::exists(job.folder + "/" + job.written));
        EXPECT_FALSE(fs::exists(job.written));
      }
      fs::current_path(folder_ / job.folder);
      const int again = Run({job.code});
      fs::current_path(folder_);
      EXPECT_EQ(again, 0) << Read_File(job.folder + "/out.txt");
    }
  }
}

// The files a job names by a fixed name or by its switches are found beside
// its control file when it is run by a path from another folder: the
// variance corrections (corr_var.wgt, Iwg 3) and the tables it writes from
// them (test_var.xy, test_var2.xy), the intensity corrections (cor.cor, Cor
// 1). A damaged file of the same name in the working folder, which would
// stop the run or leave the corrections unused, must not be read, and no
// file may be written there.
TEST_F(Run_Against_System, FilesTheJobNamesAreFoundBesideItsControlFile) {
  const std::string job_line = "\n   0   5   1   3   0   0   0   0   0   0   0   0   0   0   0   0   0   0   1\n";
  std::string table;
  for (const char* x : {"10", "30", "50", "70", "90", "110", "130"}) table += " " + std::string(x) + ".0  1.0\n";
  struct Case {
    std::string what, switches;
    std::vector<std::pair<std::string, std::string>> beside;
    std::string listed;
    std::vector<std::string> written;
  };
  const std::vector<Case> cases = {
      {"variance corrections",
       "\n   0   5   1   3   0   0   0   0   3   0   0   0   0   0   0   0   0   0   1\n",
       {{"corr_var.wgt", "variance corrections\n 0  0.01\n" + table}},
       " => File for modifying variances => job/corr_var.wgt",
       {"test_var.xy", "test_var2.xy"}},
      {"intensity corrections",
       "\n   0   5   1   3   0   0   0   0   0   0   0   0   0   0   0   0   1   0   1\n",
       {{"cor.cor", "intensity corrections\n" + table}},
       " => Intensities corrections in file *.cor",
       {}},
  };
  // The working folder's files but the console's.
  const auto working_files = [this] {
    auto files = Files_Of(".");
    for (const char* console : {"out.txt", "err.txt"}) files.erase(console);
    return files;
  };
  for (const Case& c : cases) {
    for (const bool absolute : {false, true}) {
      SCOPED_TRACE(c.what + (absolute ? ", absolute" : ", relative"));
      fs::remove_all("job");
      Copy_Nacl("job");
      Write_File("job/nacl.pcr", Changed(Read_File("job/nacl.pcr"), job_line, c.switches));
      for (const auto& [name, text] : c.beside) {
        Write_File("job/" + name, text);
        Write_File(name, "a damaged file of the working folder\n1 2 3\n");
      }
      const auto working = working_files();
      const std::string path = absolute ? (folder_ / "job" / "nacl").string() : "job/nacl";
      ASSERT_EQ(Run({path}), 0) << Read_File("out.txt");
      const std::string listing = Read_File("job/nacl.out");
      // A name in the listing as the run was given it.
      std::string listed = c.listed;
      if (const size_t at = listed.find("job/"); absolute && at != std::string::npos)
        listed.replace(at, 4, (folder_ / "job").string() + "/");
      EXPECT_NE(listing.find(listed + "\n"), std::string::npos) << listing.substr(0, 3000);
      for (const std::string& name : c.written) EXPECT_TRUE(fs::is_regular_file("job/" + name)) << name;
      EXPECT_EQ(working_files(), working);
    }
  }
}

// A file the run cannot make, in the engine's own words with exit 1 and
// every file as it was; a job code so long that its temporaries' names
// would pass the file system's limit runs.
TEST_F(Run_Against_System, AFileThatCannotBeWrittenIsNamedWithItsReason) {
  struct Case {
    const char* what;
    std::string code, env, message;
    std::function<void()> prepare;
  };
  const std::string long_code(113, 'c');
  const std::vector<Case> cases = {
      {"a folder in a result file's place", "nacl", "", " => Error writing the file nacl1.zuv: Is a directory",
       [] { fs::create_directory("job/nacl1.zuv"); }},
      {"a job code of 113 characters", long_code, "", "", [&] {
         for (const char* ext : {".pcr", ".dat"}) fs::rename("job/nacl" + std::string(ext), "job/" + long_code + ext);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("job");
    Copy_Nacl("job");
    c.prepare();
    const auto before = Files_Of("job");
    fs::current_path(folder_ / "job");
    const int status = Run({c.code}, c.env);
    fs::current_path(folder_);
    const std::string out = Read_File("job/out.txt") + Read_File("job/err.txt");
    if (c.message.empty()) {
      EXPECT_EQ(status, 0) << out;
      EXPECT_NE(Read_File("job/" + c.code + ".pcr"), before.at(c.code + ".pcr"));
      continue;
    }
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(out.find("Fortran runtime error"), std::string::npos) << out;
    auto after = Files_Of("job");
    for (const char* written : {"nacl.out", "nacl.sum", "out.txt", "err.txt"}) after.erase(written);
    EXPECT_EQ(after, before);
  }
}

// The control file as its user sees it: one with a second name (a hard
// link) is not replaced, which would leave that name with the old values:
// the new values go to <code>.new and the run says why; a file the run may
// not write (as a user: mode 0444) the same; a file of another user that
// the run may replace (as root) keeps its owner.
TEST_F(Run_Against_System, TheControlFileKeepsItsLinksItsOwnerAndItsMode) {
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string kept_because;  // "" when the control file is replaced
  };
  const std::vector<Case> cases = {
      {"a second name", [] { fs::create_hard_link("nacl.pcr", "other.pcr"); },
       "(it has 2 names (hard links): a new file in its place would leave the others with the old values)"},
      {root ? "another user's file" : "a file of mode 0444",
       [root] {
         if (root) {
           ASSERT_EQ(::chown("nacl.pcr", 65534, 65534), 0);
         } else {
           ::chmod("nacl.pcr", 0444);
         }
       },
       root ? "" : "(this run may not write it)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("job");
    Copy_Nacl("job");
    fs::current_path(folder_ / "job");
    c.prepare();
    const std::string before = Read_File("nacl.pcr");
    struct stat old_st {};
    ::stat("nacl.pcr", &old_st);
    const int status = Run({"nacl"});
    const std::string out = Read_File("out.txt");
    struct stat st {};
    ::stat("nacl.pcr", &st);
    const std::string after = Read_File("nacl.pcr"), written = fs::exists("nacl.new") ? Read_File("nacl.new") : "";
    fs::current_path(folder_);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(st.st_uid, old_st.st_uid);
    EXPECT_EQ(st.st_mode, old_st.st_mode);
    if (c.kept_because.empty()) {
      EXPECT_NE(after, before);
      continue;
    }
    EXPECT_NE(out.find(" => The control file nacl.pcr is kept as it was " + c.kept_because +
                       ": the new values are in nacl.new"),
              std::string::npos)
        << out;
    EXPECT_EQ(after, before);
    EXPECT_NE(written, before);
    EXPECT_NE(written.find("NPATT"), std::string::npos) << written;
  }
}

// A temporary folder the run cannot use (not there, a file in its place,
// full) is named with its reason as the run starts, before its first cycle,
// never taken for a failed write of the control file: exit 1, no file of
// the job written (the listing and the summary neither).
TEST_F(Run_Against_System, ATemporaryFolderThatCannotBeUsedIsNamed) {
  const std::string missing = (folder_ / "no-such-folder").string(), file = (folder_ / "a-file").string(),
                    full = (folder_ / "full").string();
  Write_File("a-file", "not a folder\n");
  // A small file system filled to its last byte, where the test may mount
  // one (as root); the scratch file of the new control text cannot grow.
  fs::create_directory(full);
  const bool mounted = ::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") == 0;
  if (mounted) {
    std::ofstream fill(full + "/fill", std::ios::binary);
    const std::string block(4096, 'f');
    for (int k = 0; k < 64 && fill.write(block.data(), block.size()).flush(); ++k) {
    }
  } else {
    std::printf("not root or no mount allowed: the full temporary folder is not tried\n");
  }
  struct Case {
    std::string folder, reason;
  };
  std::vector<Case> cases = {{missing, std::strerror(ENOENT)}, {file, std::strerror(ENOTDIR)}};
  if (mounted) cases.push_back({full, std::strerror(ENOSPC)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    fs::remove_all("job");
    Copy_Nacl("job");
    const auto before = Files_Of("job");
    fs::current_path(folder_ / "job");
    const int status = Run({"nacl"}, "TMPDIR=" + c.folder);
    fs::current_path(folder_);
    const std::string out = Read_File("job/out.txt") + Read_File("job/err.txt");
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find(" => The temporary folder " + c.folder + " (TMPDIR) cannot be used: " + c.reason + "\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Error writing the file"), std::string::npos) << out;
    EXPECT_EQ(out.find("Fortran runtime error"), std::string::npos) << out;
    EXPECT_EQ(out.find("CYCLE:"), std::string::npos) << out;
    auto after = Files_Of("job");
    for (const char* written : {"out.txt", "err.txt"}) after.erase(written);
    EXPECT_EQ(after, before);
  }
  if (mounted) ::umount2(full.c_str(), MNT_DETACH);
}

// A process limit that refuses threads: the run gets the team the system
// gives (the limit counts the main and the signal threads), says so, and
// ends as without it; with no thread at all beside the main one it stops
// before it opens any file. Root's processes pass any such limit, so as root
// the run is given a user of its own (no other process counts against it);
// another user's count is unknown, and only the last case is sure.
TEST_F(Run_Against_System, AThreadLimitGivesTheRunTheThreadsItCanHave) {
  const bool root = ::geteuid() == 0;
  const uid_t uid = Limited_User();
  struct Case {
    rlim_t processes;
    int status;
    std::string message;
  };
  std::vector<Case> cases;
  if (root) {
    cases.push_back({3, 0, " => The system gives the engine 2 of the 4 threads asked (" + std::string(std::strerror(EAGAIN)) +
                               "): the run goes on with 2\n"});
    cases.push_back({2, 0, " => The system gives the engine 1 of the 4 threads asked (" + std::string(std::strerror(EAGAIN)) +
                               "): the run goes on with one thread\n"});
  }
  cases.push_back({1, 1, " => There is not enough memory or no process left for the engine's threads (" +
                             std::string(std::strerror(EAGAIN)) + "): the run stops before it opens any file\n"});
  for (const Case& c : cases) {
    SCOPED_TRACE("at most " + std::to_string(c.processes) + " processes");
    fs::remove_all("job");
    fs::create_directory("job");
    for (const char* file : {"mn_sdw.pcr", "mn_sdw.dat", "mn_sdw_satellites.ref"})
      fs::copy_file(fs::path(MORVELAN_EXAMPLES_DIR) / "mn-sdw" / file, fs::path("job") / file);
    const auto before = Files_Of("job");
    const auto [status, text] = Run_As_Limited_User(testing::Executable.string(), {"mn_sdw"}, home_, uid, c.processes);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << text;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    EXPECT_EQ(text.find("libgomp"), std::string::npos) << text;
    auto after = Files_Of("job");
    after.erase("out.txt");
    if (c.status != 0) {
      EXPECT_EQ(after, before);
      continue;
    }
    EXPECT_NE(after.at("mn_sdw.pcr"), before.at("mn_sdw.pcr"));
    EXPECT_TRUE(after.count("mn_sdw.prf")) << text;
    EXPECT_NE(text.find("Normal end"), std::string::npos) << text;
  }
}

// A limit that tightens after the start: the run's team cannot have the
// threads the start found (here the user may have two processes, the main
// and the signal threads, and a team of four asks for three more). The run
// stops in the engine's words, the parallel run time's never reached, and
// the file it wrote under its hold is not put in place. Only root can give
// the run a user whose process count is known.
TEST_F(Run_Against_System, ATeamThreadRefusedDuringTheRunStopsItInTheEnginesWords) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the team as a user of its own";
  fs::remove_all("job");
  fs::create_directory("job");
  std::ofstream("job/result.txt") << "old\n";
  const auto before = Files_Of("job");
  const auto [status, text] = Run_As_Limited_User(TEAM_REFUSAL_RUN, {"result.txt"}, home_, Limited_User(), 2);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << text;
  EXPECT_EQ(WEXITSTATUS(status), 1) << text;
  EXPECT_NE(text.find(" => The system refused a thread of the engine's team during the run (" +
                      std::string(std::strerror(EAGAIN)) +
                      "): a process or memory limit tightened after the start; the run stops\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" => No file of the run was put in place: the control file and the job's other files are "
                      "kept as they were\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("a team of"), std::string::npos) << text;
  EXPECT_EQ(text.find("Thread creation failed"), std::string::npos) << text;
  auto after = Files_Of("job");
  after.erase("out.txt");
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace brovenix
