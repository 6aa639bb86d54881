// The unit table: open statuses, positions, records, end of file, errors that
// end the run, the per-unit lock, and console units.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "runtime/console.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/tests/gfortran_runner.h"
#include "runtime/units.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) { return rt_test::slurp(p); }

class Units : public ::testing::Test {
 protected:
  void TearDown() override { rt::close_all_units(); }
  std::string path(const std::string& name) const { return (dir_.path / name).string(); }
  rt_test::ScratchDir dir_;
};

TEST_F(Units, OpenStatusesFollowTheRules) {
  std::string f = path("a.dat");
  EXPECT_EQ(rt::open_ios(7, {.file = f, .status = rt::Status::Old}), ENOENT);
  EXPECT_NE(rt::iomsg().find("Cannot open file '" + f + "'"), std::string::npos) << rt::iomsg();
  ASSERT_EQ(rt::open_ios(7, {.file = f, .status = rt::Status::New}), 0);
  rt::write_line(7, "first");
  rt::close(7);
  EXPECT_EQ(rt::open_ios(7, {.file = f, .status = rt::Status::New}), EEXIST);
  // Replace empties the file; unknown keeps it.
  rt::open(7, {.file = f, .status = rt::Status::Unknown});
  std::string line;
  EXPECT_EQ(rt::read_line(7, line), 0);
  EXPECT_EQ(line, "first");
  rt::close(7);
  rt::open(7, {.file = f, .status = rt::Status::Replace});
  rt::close(7);
  EXPECT_EQ(read_file(f), "");
  // A directory is not a file.
  EXPECT_EQ(rt::open_ios(8, {.file = dir_.path.string()}), EISDIR);
  // The same file may not be connected twice.
  rt::open(7, {.file = f});
  EXPECT_EQ(rt::open_ios(9, {.file = f}), rt::kIoAlreadyOpen);
  EXPECT_EQ(rt::unit_of_file(f), 7);
  EXPECT_EQ(rt::unit_file(7), f);
}

TEST_F(Units, AppendAndSequentialWriteTruncation) {
  std::string f = path("log.txt");
  rt::open(12, {.file = f, .status = rt::Status::Replace});
  rt::write(12, "(A,I3)", "line", 1);
  rt::write(12, "(A,I3)", "line", 2);
  rt::close(12);
  rt::open(12, {.file = f, .position = rt::Position::Append});
  rt::write(12, "(A,I3)", "line", 3);
  rt::close(12);
  EXPECT_EQ(read_file(f), "line  1\nline  2\nline  3\n");
  // A sequential write after reading the first record makes it the last.
  rt::open(12, {.file = f, .status = rt::Status::Old});
  std::string l;
  ASSERT_EQ(rt::read_line(12, l), 0);
  rt::write_line(12, "new 2");
  rt::close(12);
  EXPECT_EQ(read_file(f), "line  1\nnew 2\n");
}

// Backspace steps back one record at a time over records longer than the
// blocks it searches, over empty records, and stops at the first record.
TEST_F(Units, BackspaceOverLongAndEmptyRecords) {
  std::string f = path("long.txt");
  const std::string wide(9000, 'w');
  std::ofstream(f) << "first\n" << wide << "\n\nlast\n";
  rt::open(4, {.file = f, .status = rt::Status::Old});
  std::string l;
  for (int k = 0; k < 4; ++k) ASSERT_EQ(rt::read_line(4, l), 0);
  EXPECT_EQ(l, "last");
  const std::vector<std::string> back = {"last", "", wide, "first", "first"};
  for (const std::string& expected : back) {
    rt::backspace(4);
    ASSERT_EQ(rt::read_line(4, l), 0);
    EXPECT_EQ(l, expected);
    rt::backspace(4);
  }
  rt::close(4);
}

TEST_F(Units, EndOfFileRewindBackspaceAndCrLf) {
  std::string f = path("in.txt");
  std::ofstream(f) << "one\r\ntwo\nthree";
  rt::open(3, {.file = f, .status = rt::Status::Old, .action = rt::Action::Read});
  std::string l;
  std::vector<std::string> got;
  while (rt::read_line(3, l) == 0) got.push_back(l);
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(rt::read_line(3, l), rt::kIoAfterEnd);  // gfortran: no read after the end
  rt::backspace(3);                                 // back over the end only
  EXPECT_EQ(rt::read_line(3, l), rt::kIoEnd);
  rt::backspace(3);
  rt::backspace(3);
  ASSERT_EQ(rt::read_line(3, l), 0);
  EXPECT_EQ(l, "three");
  rt::rewind(3);
  int n = 0;
  EXPECT_EQ(rt::read_ios(3, "(A)", l), 0);
  EXPECT_EQ(l, "one");
  EXPECT_EQ(rt::read_list_ios(3, n), rt::kIoBadValue);  // "two" is not an integer
  EXPECT_EQ(rt::read_list_ios(3, n), rt::kIoBadValue);  // "three" neither
  EXPECT_EQ(rt::read_list_ios(3, n), rt::kIoEnd);
  // A read-only unit refuses writes with a stop naming the file.
  try {
    rt::write_line(3, "x");
    FAIL();
  } catch (const rt::Stop& s) {
    EXPECT_EQ(s.status, 2);
    EXPECT_NE(s.text.find(f), std::string::npos) << s.text;
  }
}

TEST_F(Units, FailuresWithoutIostatStopTheRunNamingTheFile) {
  std::string missing = path("missing.pcr");
  try {
    rt::open(1, {.file = missing, .status = rt::Status::Old});
    FAIL();
  } catch (const rt::Stop& s) {
    EXPECT_NE(s.status, 0);
    EXPECT_NE(s.text.find("Cannot open file '" + missing + "': No such file or directory"), std::string::npos) << s.text;
  }
  std::string f = path("short.dat");
  std::ofstream(f) << "  12\n";
  rt::open(1, {.file = f, .status = rt::Status::Old});
  int a = 0, b = 0;
  try {
    rt::read(1, "(I4/I4)", a, b);
    FAIL();
  } catch (const rt::Stop& s) {
    EXPECT_EQ(a, 12);
    EXPECT_NE(s.text.find("End of file"), std::string::npos) << s.text;
    EXPECT_NE(s.text.find(f), std::string::npos) << s.text;
  }
  EXPECT_THROW(rt::write(44, "(I3)", 1), rt::Stop);  // not connected
  EXPECT_EQ(rt::read_list_ios(44, a), rt::kIoBadUnit);
  EXPECT_THROW(rt::read_list("x", a), rt::Stop);
}

TEST_F(Units, RunMainClosesUnitsSoTheListingKeepsItsLines) {
  std::string f = path("job.out");
  rt::ConsoleCapture cap;
  int code = rt::run_main([&] {
    rt::open(7, {.file = f, .status = rt::Status::Replace});
    rt::write(7, "(A)", " => written before the stop");
    rt::stop(1, " => Fatal");
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(cap.err(), " => Fatal\n");
  EXPECT_FALSE(rt::is_open(7));
  EXPECT_EQ(read_file(f), " => written before the stop\n");
}

TEST_F(Units, FileWrittenWholeReplacesTheOldOneOnlyWhenEveryWriteSucceeded) {
  const std::string f = path("table.dat");
  { std::ofstream(f) << "old table\n"; }
  fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  auto files = [&] {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path)) names.insert(e.path().filename().string());
    return names;
  };

  // A write that fails half way (here: a formatted write on the unformatted
  // unit, which ends the run) leaves the old file and no temporary file.
  const int ios = rt::write_file_whole(f, {.form = rt::Form::Unformatted, .access = rt::Access::Stream}, [](int unit) {
    rt::write_unformatted(unit, std::string("half a new table"));
    rt::write_line(unit, "refused");
  });
  EXPECT_NE(ios, 0);
  EXPECT_NE(rt::iomsg().find(f), std::string::npos) << rt::iomsg();
  EXPECT_EQ(read_file(f), "old table\n");
  EXPECT_EQ(files(), std::set<std::string>{"table.dat"});

  // Written whole: the new content under the old name, with its permissions.
  int used = -1;
  ASSERT_EQ(rt::write_file_whole(f, {.status = rt::Status::Old, .action = rt::Action::Read}, [&](int unit) {
    used = unit;
    rt::write_line(unit, "new table");
  }), 0);
  EXPECT_EQ(read_file(f), "new table\n");
  EXPECT_EQ(fs::status(f).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_FALSE(rt::is_open(used));
  EXPECT_EQ(files(), std::set<std::string>{"table.dat"});

  // A folder that does not exist: an error, nothing written anywhere.
  EXPECT_EQ(rt::write_file_whole(path("missing/table.dat"), {}, [](int unit) { rt::write_line(unit, "x"); }), ENOENT);
  EXPECT_EQ(files(), std::set<std::string>{"table.dat"});
}

// A unit written whole: the old file stays as it was until the close puts
// the new one in place; a close that deletes, or a run that fails, leaves the
// old file and no temporary file behind.
TEST_F(Units, UnitWrittenWholeReplacesItsFileOnlyAtTheCloseOrTheNormalEnd) {
  const std::string f = path("job.new");
  auto reset = [&] {
    std::ofstream(f) << "old control file\n";
    fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  };
  auto files = [&] {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path)) names.insert(e.path().filename().string());
    return names;
  };
  const std::set<std::string> only_target{"job.new"};
  reset();

  rt::open(19, {.file = f, .status = rt::Status::Replace, .action = rt::Action::Write, .whole = true});
  rt::write_line(19, "new control file");
  rt::flush(19);
  EXPECT_EQ(read_file(f), "old control file\n") << "written in place before the close";
  EXPECT_EQ(rt::unit_of_file(f), 19);
  EXPECT_EQ(rt::open_ios(20, {.file = f, .status = rt::Status::Old}), rt::kIoAlreadyOpen);
  rt::close(19);
  EXPECT_EQ(read_file(f), "new control file\n");
  EXPECT_EQ(fs::status(f).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  EXPECT_EQ(files(), only_target);

  // Closed with delete: the old file stays.
  reset();
  rt::open(19, {.file = f, .status = rt::Status::Replace, .whole = true});
  rt::write_line(19, "cut");
  rt::close(19, true);
  EXPECT_EQ(read_file(f), "old control file\n");
  EXPECT_EQ(files(), only_target);

  // A run that stops with a failure while the unit is open: the old file stays.
  EXPECT_EQ(rt::run_main([&] {
              rt::open(19, {.file = f, .status = rt::Status::Replace, .whole = true});
              rt::write_line(19, "half of a new control file");
              rt::stop(2, " => Fatal error while writing");
            }),
            2);
  EXPECT_EQ(read_file(f), "old control file\n");
  EXPECT_EQ(files(), only_target);

  // The normal end puts a unit still open in place.
  EXPECT_EQ(rt::run_main([&] {
              rt::open(19, {.file = f, .status = rt::Status::Unknown, .whole = true});
              rt::write_line(19, "complete");
            }),
            0);
  EXPECT_EQ(read_file(f), "complete\n");
  EXPECT_EQ(files(), only_target);

  // Only a new file open for writing can be written whole.
  EXPECT_EQ(rt::open_ios(19, {.file = f, .status = rt::Status::Old, .whole = true}), rt::kIoBadOption);
  EXPECT_EQ(rt::open_ios(19, {.file = f, .status = rt::Status::New, .whole = true}), EEXIST);
  EXPECT_EQ(files(), only_target);
}

// A failed step of a longer run closes its files and keeps the run's log
// open: a unit written whole keeps the old file, plain files keep what was
// written, and the kept unit goes on writing.
TEST_F(Units, ClosingAllButSomeUnitsKeepsThoseOpen) {
  const std::string log = path("run.log"), listing = path("job.out"), pcr = path("job.pcr");
  std::ofstream(pcr) << "old control file\n";
  rt::open(34, {.file = log, .status = rt::Status::Replace, .action = rt::Action::Write});
  rt::open(7, {.file = listing, .status = rt::Status::Replace, .action = rt::Action::Write});
  rt::open(19, {.file = pcr, .status = rt::Status::Replace, .action = rt::Action::Write, .whole = true});
  rt::write_line(34, "step 1");
  rt::write_line(7, "listing of step 1");
  rt::write_line(19, "half of a new control file");
  rt::close_all_units_except({34}, false);
  EXPECT_TRUE(rt::is_open(34));
  EXPECT_FALSE(rt::is_open(7));
  EXPECT_FALSE(rt::is_open(19));
  EXPECT_EQ(read_file(listing), "listing of step 1\n");
  EXPECT_EQ(read_file(pcr), "old control file\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path), fs::directory_iterator()), 3) << "a temporary file left";
  rt::write_line(34, "step 2");
  rt::open(7, {.file = listing, .status = rt::Status::Replace, .action = rt::Action::Write});  // the unit is free again
  rt::close_all_units();
  EXPECT_EQ(read_file(log), "step 1\nstep 2\n");
}

TEST_F(Units, FreeUnitsAndScratchFiles) {
  EXPECT_EQ(rt::free_unit(), 7);
  rt::open(7, {.status = rt::Status::Scratch});
  EXPECT_EQ(rt::free_unit(), 8);
  EXPECT_EQ(rt::free_unit(7, 7), -1);
  EXPECT_FALSE(rt::file_exists(rt::unit_file(7)));  // removed from the folder at once
  rt::write(7, "(2I4)", 1, 2);
  rt::rewind(7);
  int a = 0, b = 0;
  rt::read(7, "(2I4)", a, b);
  EXPECT_EQ(a + b, 3);
  EXPECT_TRUE(rt::is_open(7));
  rt::close(7);
  EXPECT_FALSE(rt::is_open(7));
  EXPECT_TRUE(rt::is_open(6));  // console units are always connected
}

TEST_F(Units, ParallelWritersNeverSplitALine) {
  std::string f = path("par.txt");
  rt::open(20, {.file = f, .status = rt::Status::Replace});
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 300; ++i) rt::write(20, "(A,I2,A,I4,A,F12.5)", "thread", t, " line", i, " value", i * 0.5);
    });
  for (auto& th : threads) th.join();
  rt::close(20);
  auto lines = rt_test::lines_of(read_file(f));
  ASSERT_EQ(lines.size(), 2400u);
  std::set<std::string> unique(lines.begin(), lines.end());
  EXPECT_EQ(unique.size(), 2400u);
  for (const auto& l : lines) {
    int t = -1, i = -1;
    double v = -1;
    std::string w1, w2, w3;
    ASSERT_EQ(rt::read_ios(l, "(A6,I2,A5,I4,A6,F12.5)", w1, t, w2, i, w3, v), 0) << l;
    EXPECT_EQ(v, i * 0.5) << l;
  }
}

TEST_F(Units, ConsoleUnitsUseTheReplaceableStreams) {
  rt::ConsoleCapture cap("3 4.5\nname\n");
  int n = 0;
  double x = 0;
  rt::read_list(5, n, x);
  std::string name;
  rt::read(5, "(A)", name);
  rt::write(6, "(A,I2,F5.1,1X,A)", "got", n, x, name);
  rt::write_noadvance(6, "(A)", " Enter seeds: ");
  rt::write(6, "(A$)", "more");
  rt::write(0, "(A)", "to the error console");
  rt::write_list(6, "", "n=", 3, 0.5);
  EXPECT_EQ(cap.out(), "got 3  4.5 name\n Enter seeds: more n=           3  0.50000000000000000     \n");
  EXPECT_EQ(cap.err(), "to the error console\n");
  EXPECT_EQ(rt::read_list_ios(5, n), rt::kIoEnd);
}

TEST(FormatErrors, BadFormatsGiveClearErrorsNotCrashes) {
  EXPECT_EQ(rt::check_format("(A,I5,2(A,F10.5),A)"), "");
  struct Bad {
    const char* fmt;
    const char* message;
  } bad[] = {
      {"(A,I5", "Unexpected end of format string"},
      {"(A,(I5)", "Unexpected end of format string"},
      {"A,I5)", "Missing initial left parenthesis"},
      {"(A,Q5)", "Unexpected element 'Q'"},
      {"(F10)", "Period required"},
      {"(I)", "Nonnegative width required"},
      {"(L0)", "Positive width required"},
      {"('abc)", "Unterminated character constant"},
      {"(3)", "Unexpected element ')'"},
      {"(0I3)", "Zero repeat count"},
      {"(-2I3)", "Expected P edit descriptor"},
      {"(T0,A)", "Positive width required with T"},
      {"(I3.5)", "Minimum digits exceeds field width"},
      {"(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((A)))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))",
       "Format nesting too deep"},
  };
  for (const auto& b : bad) {
    std::string err = rt::check_format(b.fmt);
    EXPECT_NE(err.find(b.message), std::string::npos) << b.fmt << " -> " << err;
    EXPECT_NE(err.find(b.fmt), std::string::npos) << "message names the format: " << err;
    EXPECT_THROW(rt::write_string(b.fmt, 1), rt::Stop) << b.fmt;
    int n = 0;
    EXPECT_EQ(rt::read_ios("12", b.fmt, n), rt::kIoFormat) << b.fmt;
  }
  // Items that do not fit the descriptor, and formats that could not end.
  try {
    rt::write_string("(F10.3)", 3);
    FAIL();
  } catch (const rt::Stop& s) {
    EXPECT_NE(s.text.find("Expected REAL for item 1 in formatted transfer, got INTEGER"), std::string::npos) << s.text;
  }
  EXPECT_THROW(rt::write_string("('x')", 1), rt::Stop);
  EXPECT_THROW(rt::write_string("(I3,('x'))", 1, 2), rt::Stop);
  EXPECT_THROW(rt::write_string("(5PE10.3)", 1.0), rt::Stop);  // scale factor beyond d+1
  double x = 0;
  EXPECT_EQ(rt::read_ios("12", "('x',F5.1)", x), rt::kIoFormat);
}

// A write's records are built in one text: the records must still split
// where the format ends them (not at a text's own line feed), a long list of
// items must keep every item, and a unit must get the same bytes whatever the
// records, position edits and advancing.
TEST_F(Units, RecordsOfOneWriteKeepTheirBoundsAndBytes) {
  EXPECT_EQ(rt::write_lines("(A,/,A,I2)", std::string("a\nb"), "c", 7),
            (std::vector<std::string>{"a\nb", "c 7"}));
  EXPECT_EQ(rt::write_lines("(A,/)", "x"), (std::vector<std::string>{"x", ""}));
  std::vector<int> many(61);
  for (size_t k = 0; k < many.size(); ++k) many[k] = static_cast<int>(k);
  const std::string joined = rt::write_string("(20I3)", many);
  ASSERT_EQ(joined.size(), 3u * 61u + 3u);
  EXPECT_EQ(joined.substr(joined.size() - 4), "\n 60");
  rt::OutList copied = rt::detail::out_list(many, "end");
  const rt::OutList copy = copied;
  ASSERT_EQ(copy.items().size(), 62u);
  EXPECT_EQ(copy.items()[61].s, "end");
  EXPECT_EQ(copy.items()[30].i, 30);

  const std::string f = path("records.txt");
  rt::open(31, rt::Open{.file = f, .status = rt::Status::Replace});
  rt::write(31, "(A,T2,A,/,'two',/)", "abc", "Z");
  rt::write_noadvance(31, "(A)", "open");
  rt::write(31, "(A,I3)", " then", 5);
  rt::write(31, "(A)", std::string("x\ny"));
  rt::close(31);
  EXPECT_EQ(read_file(f), "aZc\ntwo\n\nopen then  5\nx\ny\n");
}

// Records built apart into one text (a T edit counts from its own record,
// not from the text's start) are written with the bytes of the writes.
TEST_F(Units, RecordsBuiltApartWriteTheBytesOfTheWrites) {
  std::string text = "held\n";
  rt::append_records(text, "(A,T2,A,/,'two')", "abc", "Z");
  rt::append_records(text, "(F8.3,A)", 1.5f, "$");
  rt::append_records(text, "(A,$)", "open");
  EXPECT_EQ(text, "held\naZc\ntwo\n   1.500$\nopen");
  const std::string f = path("built.txt");
  rt::open(32, rt::Open{.file = f, .status = rt::Status::Replace});
  rt::write_records(32, text);
  rt::write_records(32, "");
  rt::write(32, "(A)", " closed");
  rt::close(32);
  EXPECT_EQ(read_file(f), "held\naZc\ntwo\n   1.500$\nopen closed\n");
}

TEST(FormatApi, ItemsFlattenRangesAndInternalWritesGiveLines) {
  std::vector<double> v{1.5, -2.25};
  int h[3] = {1, 0, -1};
  EXPECT_EQ(rt::write_string("(3I3,2F7.2)", h, v), "  1  0 -1   1.50  -2.25");
  EXPECT_EQ(rt::write_lines("(4I2)", std::vector<int>{1, 2, 3, 4, 5, 6}), (std::vector<std::string>{" 1 2 3 4", " 5 6"}));
  EXPECT_EQ(rt::write_string("(A,L2,A)", std::string("ok"), true, 'c'), "ok Tc");
  EXPECT_EQ(rt::write_string("(2I3)", int64_t{5}, short{-3}), "  5 -3");
  std::vector<int> back(3);
  EXPECT_EQ(rt::read_list_ios("7 8 9", back), 0);
  EXPECT_EQ(back, (std::vector<int>{7, 8, 9}));
  std::string code;
  rt::read("ABC123", "(A3)", rt::chars(code, 5));
  EXPECT_EQ(code, "ABC  ");
}

}  // namespace
