// The job's lock, the temporary files a stopped run left, and the read-back
// of a new control file before it is put in place.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/app/run_guard.h"
#include "engine/input/control_file_writer.h"
#include "engine/run/run_mode.h"
#include "engine/app/tests/driver_test_support.h"
#include "engine/run/job_names.h"
#include "engine/run/run_arrays.h"
#include "runtime/console.h"
#include "runtime/held_files.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

namespace fs = std::filesystem;
using testing::Driver_Folder_Test;

class Run_Guard : public Driver_Folder_Test {};

// Whether another holder (a second open of the file, as a second run would
// take) can lock the file now.
bool lockable_by_another(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

// The lock is refused while another holds the control file, taken when it
// is free, kept by the new control file renamed over the old one, and given
// up for the control file of another job.
TEST_F(Run_Guard, OneRunOfAJobHoldsItsControlFile) {
  Write_File("abc.pcr", "old\n");
  Write_File("other.pcr", "other\n");
  {
    const int other_run = ::open("abc.pcr", O_RDONLY);
    ASSERT_EQ(::flock(other_run, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(Lock_Job("abc.pcr"));
    ::close(other_run);
  }
  EXPECT_TRUE(Lock_Job("abc.pcr"));
  EXPECT_TRUE(Lock_Job("abc.pcr"));  // held already
  EXPECT_FALSE(lockable_by_another("abc.pcr"));

  // The new control file takes the lock before it replaces the old one:
  // the file under the name is locked at every moment.
  Write_File("abc.pcr.brovenix-abc.Xy12Zq", "new\n");
  Move_Job_Lock_To("abc.pcr.brovenix-abc.Xy12Zq");
  fs::rename("abc.pcr.brovenix-abc.Xy12Zq", "abc.pcr");
  EXPECT_FALSE(lockable_by_another("abc.pcr"));
  EXPECT_TRUE(Lock_Job("abc.pcr"));

  EXPECT_TRUE(Lock_Job("other.pcr"));
  EXPECT_TRUE(lockable_by_another("abc.pcr"));
  EXPECT_FALSE(lockable_by_another("other.pcr"));
  // No control file, nothing to lock: its opening reports it.
  EXPECT_TRUE(Lock_Job("missing.pcr"));
}

// Only the engine's temporary names of this job are removed, each said: not
// those of a job of another code, nor of a job of the same code in another
// folder, nor names that only look alike.
TEST_F(Run_Guard, StaleTemporariesOfTheJobAreRemoved) {
  fs::create_directory("jobs");
  const std::string m = Temporary_Marker("jobs/abc");
  EXPECT_EQ(m, Temporary_Marker("./jobs/../jobs/abc"));  // one job however it is named
  EXPECT_NE(m, Temporary_Marker("other/abc"));
  const std::vector<std::string> stale = {"jobs/abc.pcr" + m + "Xy12Zq", "jobs/abc.prf" + m + "000000"};
  const std::vector<std::string> kept = {"jobs/abc.pcr",
                                         "jobs/abc.pcr" + Temporary_Marker("jobs/abcd") + "Xy12Zq",
                                         "jobs/abc.pcr" + Temporary_Marker("other/abc") + "Xy12Zq",
                                         "jobs/abc.pcr.Xy12Zq",
                                         "jobs/abc.prf" + m + "Xy12",
                                         "jobs/abc.prf" + m + "Xy1-2Z"};
  for (const auto& f : stale) Write_File(f);
  for (const auto& f : kept) Write_File(f);
  rt::ConsoleCapture console;
  Remove_Stale_Temporaries("jobs/abc");
  for (const auto& f : stale) {
    EXPECT_FALSE(fs::exists(f)) << f;
    EXPECT_NE(console.out().find(" => Removed " + f + ": the temporary file"), std::string::npos) << console.out();
  }
  for (const auto& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
}

// A file named after a data file of another folder is written there: a
// killed run's temporary beside it is removed when the next run's hold ends
// (its own temporaries gone first), a temporary of another job there kept;
// whether the run put the file in place or not.
TEST_F(Run_Guard, StaleTemporariesBesideTheFilesOfARunAreRemovedAtItsEnd) {
  fs::create_directory("jobs");
  fs::create_directory("data");
  const std::string m = Temporary_Marker("jobs/abc");
  const std::string stale = "data/x.bac" + m + "AbC123";
  const std::vector<std::string> kept = {"data/x.bac" + Temporary_Marker("other/abc") + "AbC123",
                                         "data/x.dat" + Temporary_Marker("jobs/abcd") + "AbC123", "data/x.dat"};
  Write_File(stale, "half a background");
  for (const auto& f : kept) Write_File(f);
  rt::hold_written_files(m);
  for (const char* file : {"data/x.bac", "jobs/abc.prf"})
    ASSERT_EQ(rt::write_file_whole(file, {}, [](int u) { rt::write_line(u, "new"); }), 0);
  rt::ConsoleCapture console;
  End_Run_Hold("jobs/abc", {});
  EXPECT_FALSE(rt::holding_written_files());
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_NE(console.out().find(" => Removed " + stale + ": the temporary file of a run of the job that was stopped"),
            std::string::npos)
      << console.out();
  for (const auto& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
  // Nothing of the run was put in place, and none of its temporaries is left.
  EXPECT_FALSE(fs::exists("data/x.bac"));
  EXPECT_FALSE(fs::exists("jobs/abc.prf"));
  for (const char* folder : {"data", "jobs"})
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_EQ(e.path().filename().string().find(m), std::string::npos) << e.path();

  // The same once the run put the file in place (it is held no more).
  Write_File(stale, "half a background");
  rt::hold_written_files(m);
  ASSERT_EQ(rt::write_file_whole("data/x.bac", {}, [](int u) { rt::write_line(u, "new"); }), 0);
  ASSERT_EQ(rt::put_held_file("data/x.bac"), 0);
  End_Run_Hold("jobs/abc", {"data/x.bac"});
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_EQ(Read_File("data/x.bac"), "new\n");
  for (const auto& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
}

// A whole run whose background file is named after its data file in another
// folder (the job's own name for it leads nowhere): the run reads and
// rewrites data/nacl.bac, and a killed run's temporary beside it goes, that
// of a job of the same code in another folder stays.
TEST_F(Run_Guard, ARunRemovesAKilledRunsTemporaryBesideItsDataFile) {
  const fs::path examples = fs::path(MORVELAN_EXAMPLES_DIR) / "nacl";
  std::string pcr = Read_File((examples / "nacl.pcr").string());
  const auto replace = [&pcr](const std::string& from, const std::string& to) {
    const size_t at = pcr.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    pcr.replace(at, from.size(), to);
  };
  // The background from a file, Fourier-filtered (Nba -2, the window after the zero line).
  replace("   0   5   1   3   0   0", "   0   5   1  -2   0   0");
  replace("   20.0000   100.0     0.00\n   60.0000   100.0     0.00\n  100.0000   100.0     0.00\n", "");
  const std::string zero = "  0.00000   11.0 0.00000    0.0 0.00000    0.0 0.000000    0.00   0\n";
  replace(zero, zero + "!  Window for the Fourier filtering of the background\n   0.0000\n");
  fs::create_directory("jobs");
  fs::create_directory("data");
  Write_File("jobs/nacl.pcr", pcr);
  fs::copy_file(examples / "nacl.dat", "data/nacl.dat");
  // A height for each of the 4001 points (20 to 100 degrees in steps of 0.02), ten a line.
  std::string bac = "NaCl background\n";
  for (int point = 1; point <= 4001; ++point) bac += point % 10 == 0 || point == 4001 ? " 100.0\n" : " 100.0";
  Write_File("data/nacl.bac", bac);
  fs::create_symlink("../missing/nacl.bac", "jobs/nacl.bac");
  const std::string stale = "data/nacl.bac" + Temporary_Marker("jobs/nacl") + "AbC123";
  const std::string other = "data/nacl.bac" + Temporary_Marker("other/nacl") + "AbC123";
  Write_File(stale, "half a background");
  Write_File(other, "another job's background");
  const char* home = std::getenv("BROVENIX");
  const std::string before = home ? home : "";
  ::setenv("BROVENIX", (testing::Executable.parent_path().parent_path() / "brovenix-home").c_str(), 1);
  const int status = testing::Run_Brovenix({"jobs/nacl", "data/nacl"});
  if (home) ::setenv("BROVENIX", before.c_str(), 1);
  else ::unsetenv("BROVENIX");
  ASSERT_EQ(status, 0) << Read_File("out.txt");
  EXPECT_NE(Read_File("data/nacl.bac"), bac);  // the run's background
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_NE(Read_File("out.txt").find(" => Removed " + stale + ": the temporary file"), std::string::npos)
      << Read_File("out.txt");
}

// The new control file is read by the reader with its ranges before it is
// put in place: a text the next run would refuse is named with the
// reader's message; one it reads gives none. The old file stays, and the
// names the main program reports after the run are those of the run.
TEST_F(Run_Guard, NewControlFileIsReadBackAsTheNextRunReadsIt) {
  const fs::path example = fs::path(MORVELAN_EXAMPLES_DIR) / "nacl" / "nacl.pcr";
  std::ifstream in(example);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GT(lines.size(), 30u);
  Write_File("nacl.pcr", "the old control file\n");
  JOB_NAMES.CODFIL = rt::fit("nacl", Name_Length);
  JOB_NAMES.DATA_FILE(1) = rt::fit("nacl", Name_Length);
  RUN_ARRAYS.NPATT = 1;
  const auto write_held = [&](size_t count) {
    rt::hold_written_files(Temporary_Marker("nacl"));
    ASSERT_EQ(rt::write_file_whole("nacl.pcr", {}, [&](int u) {
      for (size_t k = 0; k < count; ++k) rt::write_line(u, lines[k]);
    }), 0);
  };
  write_held(lines.size());
  EXPECT_EQ(Read_Back_Control_File("nacl.pcr"), std::vector<std::string>{});
  rt::end_hold();

  write_held(lines.size() / 2);  // a text cut half way
  const std::vector<std::string> refusal = Read_Back_Control_File("nacl.pcr");
  ASSERT_FALSE(refusal.empty());
  EXPECT_EQ(refusal.front(), "Error reading the PCR file: nacl.pcr");
  // The run's judgement of it: the reader's message, an abnormal end.
  CONTROL_FILE_WRITER.Written_File = "nacl.pcr";
  Run_Mode.ABNORMAL_END = false;
  {
    rt::ConsoleCapture console;
    Judge_New_Control_File("nacl.pcr");
    EXPECT_TRUE(Run_Mode.ABNORMAL_END);
    EXPECT_NE(console.out().find(" => The new control file nacl.pcr would be refused by the next run:\n"
                                 " => Error reading the PCR file: nacl.pcr\n"),
              std::string::npos)
        << console.out();
    EXPECT_NE(console.out().find("Abnormal end: the new values are not written to nacl.pcr"), std::string::npos);
  }
  Run_Mode.ABNORMAL_END = false;
  CONTROL_FILE_WRITER.Written_File.clear();
  rt::end_hold();
  EXPECT_EQ(Read_File("nacl.pcr"), "the old control file\n");
  // A .new the writer sent on purpose, with values it named as ones the
  // reader refuses: read back all the same, the refusal is said with the
  // file and the run ends normally, the .new kept for the user to mend.
  rt::hold_written_files(Temporary_Marker("nacl"));
  ASSERT_EQ(rt::write_file_whole("nacl.new", {}, [&](int u) {
    for (size_t k = 0; k < lines.size() / 2; ++k) rt::write_line(u, lines[k]);
  }), 0);
  CONTROL_FILE_WRITER.Written_File = "nacl.new";
  CONTROL_FILE_WRITER.Unfit_Values = {" => The Kz 0.51 of propagation vector 1 ... the reader refuses it"};
  {
    rt::ConsoleCapture console;
    Judge_New_Control_File("nacl.pcr");
    EXPECT_FALSE(Run_Mode.ABNORMAL_END);
    EXPECT_NE(console.out().find(" => The next run refuses nacl.new as it stands (the values named above):\n"
                                 " => Error reading the PCR file: nacl.new\n"),
              std::string::npos)
        << console.out();
  }
  CONTROL_FILE_WRITER.Written_File.clear();
  CONTROL_FILE_WRITER.Unfit_Values.clear();
  rt::end_hold();
  EXPECT_EQ(rt::trim(JOB_NAMES.DATA_FILE(1)), "nacl");
  EXPECT_EQ(RUN_ARRAYS.NPATT, 1);
  EXPECT_FALSE(Engine_Error_State.flag);
  // A file not held is not read back.
  EXPECT_EQ(Read_Back_Control_File("nacl.pcr"), std::vector<std::string>{});
}

}  // namespace
}  // namespace brovenix
