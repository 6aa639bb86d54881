// Files held for a run: nothing replaces a file before it is put in place,
// a held name reads back its new text, and what a run leaves is removed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "runtime/held_files.h"
#include "runtime/stop.h"
#include "runtime/tests/gfortran_runner.h"
#include "runtime/units.h"

namespace {

namespace fs = std::filesystem;

class Held_Files : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::clear_write_failure();
    rt::hold_written_files(".brovenix-job.");
  }
  void TearDown() override {
    rt::end_hold();
    rt::close_all_units();
  }
  std::string path(const std::string& name) const { return (dir_.path / name).string(); }
  void write(const std::string& name, const std::string& text) const { std::ofstream(path(name)) << text; }
  std::string read(const std::string& name) const { return rt_test::slurp(path(name)); }
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path)) names.insert(e.path().filename().string());
    return names;
  }
  rt_test::ScratchDir dir_;
};

// Every way of opening a file to write it: the old content stays under the
// name until the file is put in place; reading the name back gives the new.
TEST_F(Held_Files, EveryWriteWaitsUntilItsFileIsPutInPlace) {
  struct Case {
    const char* what;
    rt::Open how;
    std::string before, after;  // "" before: no such file
  };
  const std::vector<Case> cases = {
      {"replaced", {.status = rt::Status::Replace, .action = rt::Action::Write}, "old\n", "new\n"},
      {"new", {.status = rt::Status::New, .action = rt::Action::Write}, "", "new\n"},
      {"written whole", {.status = rt::Status::Replace, .action = rt::Action::Write, .whole = true}, "old\n", "new\n"},
      {"unknown, read and written", {.status = rt::Status::Unknown, .position = rt::Position::Rewind}, "old\n", "new\n"},
      {"old, written from its start", {.status = rt::Status::Old, .action = rt::Action::Write}, "old\nsecond\n",
       "new\n"},
      {"appended to", {.status = rt::Status::Unknown, .position = rt::Position::Append, .action = rt::Action::Write},
       "old\n", "old\nnew\n"},
      {"appended to, missing", {.position = rt::Position::Append, .action = rt::Action::Write}, "", "new\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path("job.prf"));
    if (!c.before.empty()) write("job.prf", c.before);
    rt::Open how = c.how;
    how.file = path("job.prf");
    ASSERT_EQ(rt::open_ios(17, how), 0) << rt::iomsg();
    rt::write_line(17, "new");
    rt::close(17);
    EXPECT_EQ(fs::exists(path("job.prf")) ? read("job.prf") : "", c.before);
    EXPECT_TRUE(rt::file_exists(path("job.prf")));
    ASSERT_EQ(rt::held_files(), std::vector<std::string>{path("job.prf")});
    // Read back under its own name: the new text.
    rt::open(18, {.file = path("job.prf"), .status = rt::Status::Old, .action = rt::Action::Read});
    std::string text, line;
    while (rt::read_line(18, line) == 0) text += line + "\n";
    rt::close(18);
    EXPECT_EQ(text, c.after);
    ASSERT_EQ(rt::put_held_file(path("job.prf")), 0) << rt::iomsg();
    EXPECT_EQ(read("job.prf"), c.after);
    EXPECT_EQ(files(), std::set<std::string>{"job.prf"});
    EXPECT_TRUE(rt::held_files().empty());
  }
}

// A file only read is never copied or held; an old file opened for reading
// and writing becomes held at its first write, not before.
TEST_F(Held_Files, AFileOnlyReadIsNeverHeld) {
  write("job.pcr", "control\n");
  rt::open(1, {.file = path("job.pcr"), .status = rt::Status::Old});
  std::string line;
  EXPECT_EQ(rt::read_line(1, line), 0);
  rt::close(1);
  EXPECT_TRUE(rt::held_files().empty());
  EXPECT_EQ(files(), std::set<std::string>{"job.pcr"});
}

// The end of the hold (a failed run), or a stop by a signal, removes every
// temporary file, open or closed, and changes nothing; what the signal finds
// put in place is counted.
TEST_F(Held_Files, AFailedOrStoppedRunLeavesEveryFileAsItWas) {
  write("job.pcr", "old control\n");
  write("job.bac", "old background\n");
  rt::open(12, {.file = path("job.bac"), .status = rt::Status::Unknown, .position = rt::Position::Rewind});
  rt::write_line(12, "new background");
  rt::close(12);
  rt::open(17, {.file = path("job.prf"), .status = rt::Status::Replace, .action = rt::Action::Write});
  rt::write_line(17, "half a profile");
  EXPECT_EQ(files().size(), 4u);  // two files and two temporaries
  rt::end_hold();
  EXPECT_EQ(files(), (std::set<std::string>{"job.pcr", "job.bac"}));
  EXPECT_EQ(read("job.bac"), "old background\n");
  EXPECT_FALSE(rt::is_open(17));

  rt::hold_written_files(".brovenix-job.");
  rt::open(17, {.file = path("job.prf"), .status = rt::Status::Replace, .action = rt::Action::Write});
  rt::close(17);
  ASSERT_EQ(rt::put_held_file(path("job.prf")), 0);
  EXPECT_EQ(rt::write_file_whole(path("job.pcr"), {}, [](int u) { rt::write_line(u, "new control"); }), 0);
  EXPECT_EQ(rt::remove_held_temporaries(), 1);
  EXPECT_EQ(files(), (std::set<std::string>{"job.pcr", "job.bac", "job.prf"}));
  EXPECT_EQ(read("job.pcr"), "old control\n");
}

// The files of a run go in place all or none: a rename that fails (here the
// last file's temporary is gone) puts back every file replaced before it
// and removes the one that was new; each file put in place keeps its
// owner and mode, and a name as long as the folder allows gets its
// temporary.
TEST_F(Held_Files, FilesArePutInPlaceAllOrNone) {
  const std::string longest(240, 'n');  // with the marker, past 255 characters
  write("job.bac", "old background\n");
  write("job.pcr", "old control\n");
  write(longest, "old\n");
  ::chmod(path("job.bac").c_str(), 0640);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path("job.bac").c_str(), 65534, 65534), 0);
  }
  const std::vector<std::string> names = {path("job.bac"), path("job.prf"), path(longest), path("job.pcr")};
  const auto write_run = [&] {
    for (const std::string& name : names)
      ASSERT_EQ(rt::write_file_whole(name, {}, [](int u) { rt::write_line(u, "new"); }), 0) << rt::iomsg();
    ASSERT_EQ(rt::close_held_units(), 0);
  };
  write_run();
  ASSERT_EQ(::unlink(rt::held_temporary(path("job.pcr")).c_str()), 0);
  std::vector<std::string> left_new = {"x"};
  EXPECT_EQ(rt::put_held_files(names, left_new), ENOENT);
  EXPECT_TRUE(left_new.empty());
  ASSERT_TRUE(rt::last_write_failure().has_value());
  EXPECT_EQ(rt::last_write_failure()->file, path("job.pcr"));
  EXPECT_EQ(files(), (std::set<std::string>{"job.bac", "job.pcr", longest}));
  EXPECT_EQ(read("job.bac"), "old background\n");
  EXPECT_EQ(read(longest), "old\n");
  EXPECT_EQ(rt::remove_held_temporaries(), 0);

  rt::hold_written_files(".brovenix-job.");
  write_run();
  ASSERT_EQ(rt::put_held_files(names, left_new), 0) << rt::iomsg();
  EXPECT_EQ(files(), (std::set<std::string>{"job.bac", "job.pcr", "job.prf", longest}));
  for (const std::string& name : names) EXPECT_EQ(rt_test::slurp(name), "new\n") << name;
  struct stat st {};
  ASSERT_EQ(::stat(path("job.bac").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
  }
  // A signal after the step finds every file in place.
  EXPECT_EQ(rt::remove_held_temporaries(), 4);
}

// A name taken by a folder fails at its opening; a file that is a symbolic
// link is put in place of the link's target, the link kept.
TEST_F(Held_Files, FolderNamesFailAndLinksKeepTheirTarget) {
  fs::create_directory(path("job.new"));
  EXPECT_EQ(rt::open_ios(19, {.file = path("job.new"), .status = rt::Status::Replace, .action = rt::Action::Write}),
            EISDIR);
  EXPECT_NE(rt::iomsg().find("job.new"), std::string::npos) << rt::iomsg();

  fs::create_directory(path("real"));
  write("real/job.pcr", "old\n");
  fs::create_symlink("real/job.pcr", path("job.pcr"));
  ASSERT_EQ(rt::write_file_whole(path("job.pcr"), {}, [](int u) { rt::write_line(u, "new"); }), 0);
  EXPECT_EQ(read("real/job.pcr"), "old\n");
  ASSERT_EQ(rt::put_held_file(path("job.pcr")), 0) << rt::iomsg();
  EXPECT_TRUE(fs::is_symlink(path("job.pcr")));
  EXPECT_EQ(fs::read_symlink(path("job.pcr")), "real/job.pcr");
  EXPECT_EQ(read("real/job.pcr"), "new\n");
}

// A write that fails (here: a full device) is recorded with the file and
// the reason, and the stop's text is the one recorded.
TEST_F(Held_Files, AFailedWriteIsRecordedWithItsFileAndReason) {
  rt::end_hold();
  ASSERT_EQ(rt::open_ios(20, {.file = "/dev/full", .status = rt::Status::Old, .action = rt::Action::Write}), 0);
  std::string stopped;
  try {
    for (int i = 0; i < 100000; ++i) rt::write_line(20, std::string(100, 'x'));
    rt::close(20);
  } catch (const rt::Stop& s) {
    stopped = s.text;
  }
  const auto failure = rt::last_write_failure();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->file, "/dev/full");
  EXPECT_EQ(failure->reason, std::strerror(ENOSPC));
  EXPECT_EQ(failure->message, stopped);
  rt::clear_write_failure();
  EXPECT_FALSE(rt::last_write_failure().has_value());
}

}  // namespace
