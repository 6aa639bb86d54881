// The routines that reach files through unit numbers: the line reader on an
// open file (comments, blank lines, echo, end of file), free units, and the
// loading of a file into an array of lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

namespace fs = std::filesystem;

class TextFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    Str_Error_State.reset();
    Line_Reader_State.reset();
    dir_ = fs::temp_directory_path() / ("zorl_text_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    rt::close_all_units();
    fs::remove_all(dir_);
  }
  std::string file(const std::string& name, const std::string& content) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  void open_read(int unit, const std::string& path) {
    rt::Open spec;
    spec.file = path;
    spec.status = rt::Status::Old;
    spec.action = rt::Action::Read;
    rt::open(unit, spec);
  }
  std::string read_items(int unit, const char* codes, bool strip = false, std::optional<int32_t> echo = {}) {
    line_ = std::string(120, ' ');
    std::string fmt(60, ' ');
    Read_Line_Items(unit, line_, codes, fmt, echo, strip);
    return rt::trim(fmt);
  }
  fs::path dir_;
  std::string line_;
};

TEST_F(TextFiles, ReaderSkipsCommentsAndBlankLinesAndCountsThem) {
  open_read(10, file("a.pcr", "! title\n\n   # note\n  12  3.5 abc\n\t7\n1 2\n"));
  Init_Line_Reader();
  EXPECT_EQ(read_items(10, "IF3"), "(i2,f5.0,tr1,a3)");
  EXPECT_EQ(Line_Reader_State.status, 0);
  EXPECT_EQ(Line_Reader_State.line_count, 4);  // the number of the returned line
  EXPECT_EQ(rt::trim(line_), "12  3.5 abc");   // left-adjusted
  EXPECT_EQ(line_.size(), 120u);
  // A line beginning with a tab, scanned for a number: silent status 8.
  read_items(10, "I");
  EXPECT_EQ(Line_Reader_State.status, 8);
  EXPECT_EQ(Line_Reader_State.line_count, 5);
  // The next failure names its line.
  read_items(10, "IX");
  EXPECT_EQ(Line_Reader_State.status, 6);
  EXPECT_EQ(rt::trim(Line_Reader_State.message_lines(4)),
            " => Please check your input file at line:      6 !");
  // End of file: one line added after those already there.
  read_items(10, "I");
  EXPECT_EQ(Line_Reader_State.status, -1);
  EXPECT_EQ(Line_Reader_State.message_count, 5);
  EXPECT_EQ(rt::trim(Line_Reader_State.message_lines(5)),
            " => Non FATAL End of file !,  logical unit:   10");
}

TEST_F(TextFiles, RecordsAreCutToTheLineVariable) {
  open_read(15, file("long.dat", "1 " + std::string(300, '2') + "\n7 8\n"));
  Init_Line_Reader();
  std::string line(132, ' '), fmt(60, ' ');
  Read_Line_Items(15, line, "II", fmt);
  EXPECT_EQ(line.size(), 132u);
  EXPECT_EQ(line, rt::fit("1 " + std::string(300, '2'), 132));
  // The cut record's second item, 130 digits, fits no integer.
  EXPECT_EQ(Line_Reader_State.status, 2);
  std::string unsized, fmt2;  // a line and a format text of length 0 take everything
  Read_Line_Items(15, unsized, "II", fmt2);
  EXPECT_EQ(unsized, "7 8");
  EXPECT_EQ(fmt2, "(i1,i2)");
}

TEST_F(TextFiles, EndOfFileRightAfterInit) {
  open_read(11, file("empty.dat", "! only a comment\n"));
  Init_Line_Reader();
  read_items(11, "I");
  EXPECT_EQ(Line_Reader_State.status, -1);
  ASSERT_EQ(Line_Reader_State.message_count, 1);
  EXPECT_EQ(rt::trim(Line_Reader_State.message_lines(1)),
            " => Non FATAL End of file !,  logical unit:   11");
}

TEST_F(TextFiles, UnconnectedUnitIsAReadError) {
  Init_Line_Reader();
  read_items(77, "I");
  EXPECT_LT(Line_Reader_State.status, -100);
  EXPECT_EQ(Line_Reader_State.message_count, 3);  // read error, the line, "Please check"
  EXPECT_EQ(rt::trim(Line_Reader_State.message_lines(1)).substr(0, 44),
            " FindFMT: data line VELDORM read error nber:");
}

TEST_F(TextFiles, StripCommentsAndEcho) {
  open_read(12, file("c.dat", "  1 2 ! two numbers\n5 # x\n"));
  rt::Open out;
  const std::string echo_path = (dir_ / "echo.txt").string();
  out.file = echo_path;
  out.status = rt::Status::Replace;
  rt::open(13, out);
  Init_Line_Reader();
  EXPECT_EQ(read_items(12, "II", true, 13), "(i1,i2)");
  EXPECT_EQ(rt::trim(line_), "1 2");
  // Without the optional argument the comment stays and is ignored after the items.
  EXPECT_EQ(read_items(12, "I", false, 13), "(i1)");
  EXPECT_EQ(rt::trim(line_), "5 # x");
  rt::close(13);
  std::ifstream in(echo_path);
  std::string l1, l2;
  std::getline(in, l1);
  std::getline(in, l2);
  EXPECT_EQ(l1, "1 2");
  EXPECT_EQ(l2, "5 # x");
}

TEST_F(TextFiles, HostileFilesNeverBreakTheReader) {
  std::string content;
  for (int i = 0; i < 3000; ++i) content.push_back(static_cast<char>((i * 37 + 11) % 256));
  content += "\n" + std::string(10000, '7') + "\n\n\n";
  open_read(14, file("junk.dat", content));
  Init_Line_Reader();
  int calls = 0;
  do {
    read_items(14, "FFIIA");
    ++calls;
  } while (Line_Reader_State.status != -1 && calls < 10000);
  EXPECT_EQ(Line_Reader_State.status, -1);
}

TEST_F(TextFiles, FreeUnits) {
  int32_t unit = 0;
  Get_Free_Unit(unit);
  EXPECT_EQ(unit, 7);
  open_read(7, file("u.dat", "x\n"));
  open_read(8, file("v.dat", "x\n"));
  Get_Free_Unit(unit);
  EXPECT_EQ(unit, 9);
}

TEST_F(TextFiles, CountFileLines) {
  const std::string path = file("five.txt", "a\nb\n  #End of data\nd\ne\n");
  int32_t n = -1;
  Count_File_Lines(path, n, "#end");
  EXPECT_EQ(n, 2);
  Count_File_Lines(path + "  ", n);  // the name's trailing blanks are not part of it
  EXPECT_EQ(n, 5);
  Count_File_Lines((dir_ / "missing.txt").string(), n);
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(Str_Error_State.error);
  EXPECT_EQ(rt::free_unit(), 7);  // closed again
  // A file held open elsewhere is rewound before and after counting.
  open_read(20, path);
  std::string line;
  rt::read_line(20, line);
  Count_File_Lines(path, n);
  EXPECT_EQ(n, 5);
  rt::read_line(20, line);
  EXPECT_EQ(line, "a");
}

TEST_F(TextFiles, ReadFileLines) {
  const std::string path = file("lines.txt", "first line\n  second\n" + std::string(300, 'z') + "\n");
  int32_t n = 0;
  Count_File_Lines(path, n);
  ASSERT_EQ(n, 3);
  std::vector<std::string> lines(n, std::string(80, ' '));
  Read_File_Lines(path, n, lines);
  EXPECT_FALSE(Str_Error_State.error);
  EXPECT_EQ(lines[0], rt::fit("first line", 80));
  EXPECT_EQ(lines[1], rt::fit("  second", 80));  // kept as written
  EXPECT_EQ(lines[2], std::string(80, 'z'));     // cut to the element length

  Read_File_Lines((dir_ / "nope").string(), 1, lines);
  EXPECT_TRUE(Str_Error_State.error);
  EXPECT_EQ(rt::trim(Str_Error_State.message), "The file" + (dir_ / "nope").string() + " does not exist");

  // Asking for more lines than the file or the array holds.
  std::vector<std::string> many(5, std::string(10, '?'));
  Read_File_Lines(path, 9, many);
  EXPECT_TRUE(Str_Error_State.error);
  EXPECT_EQ(many[3], std::string(10, ' '));

  // A file already connected: rewound first, left after the lines read.
  open_read(21, path);
  std::string line;
  rt::read_line(21, line);
  rt::read_line(21, line);
  std::vector<std::string> one(1, std::string(20, ' '));
  Read_File_Lines(path, 1, one);
  EXPECT_EQ(rt::trim(one[0]), "first line");
  rt::read_line(21, line);
  EXPECT_EQ(line, "  second");
}

TEST_F(TextFiles, KeywordsOverALoadedFile) {
  const std::string path = file("s.cfl", "Title test\nCell 5.4307(2) 5.4307(2) 5.4307(2) 90 90 90\nSpgr F d -3 m\n");
  int32_t n = 0;
  Count_File_Lines(path, n);
  rt::Array<std::string, 1> lines(n);
  for (int i = 1; i <= n; ++i) lines(i) = std::string(80, ' ');
  Read_File_Lines(path, n, lines);
  std::vector<float> v(6), s(6);
  int32_t nv = 0, first = 1;
  Read_Key_Values_Sigma(lines, first, n, "cell", v, s, nv);
  EXPECT_EQ(nv, 6);
  EXPECT_EQ(first, 2);
  EXPECT_FLOAT_EQ(s[2], 0.0002f);
  std::string spg(20, ' ');
  first = 1;
  Read_Key_Text(lines, first, n, "SPGR", spg);
  EXPECT_EQ(rt::trim(spg), "F d -3 m");
}

}  // namespace
}  // namespace zorl
