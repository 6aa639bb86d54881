// The line lister: arguments, names, the list file and the console texts,
// and the program's exit codes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/tools/tests/save_check.h"
#include "suite/tools/wendrik/wendrik.h"

using namespace wendrik;

namespace {

// Runs the line lister against small folders made under the test temp directory and checks its
// return codes, console text and the exact bytes of the list file. Each test that touches the disk
// first gets an emptied folder of its own, writes its input files there and passes the folder to
// ListLines. One test also starts the built program through the shell, which covers the exit code
// and the closing console lines that ListLines does not produce.
std::string Folder(const std::string& name) {
  std::string d = ::testing::TempDir() + "/wendrik_" + name;
  std::filesystem::remove_all(d);
  std::filesystem::create_directory(d);
  return d;
}

// Binary mode on both sides keeps CR and LF as they are, so the tests can compare line ends byte
// by byte.
void Write(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

std::string Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

// Each row gives the arguments, the request they must yield and the list name made from it. A
// number above the maximum is cut to it (5000 gives 1000), a text beats a number in either order,
// and "0" ends in text mode with nothing to search for. The first argument is taken as the
// extension even when it looks like the switch, so the wait flag stays on in that row.
TEST(Wendrik, ArgumentsTable) {
  const struct {
    std::vector<std::string> args;
    int line;
    bool textMode;
    const char* search;
    bool wait;
    const char* listName;
  } cases[] = {
      {{"sum"}, 1, false, "", true, "List1sum.asc"},
      {{"sum", "5000"}, 1000, false, "", true, "List1000sum.asc"},
      {{"sum", "5", "abc"}, -1, true, "abc", true, "Listabcsum.asc"},
      {{"sum", "abc", "5"}, -1, true, "abc", true, "Listabcsum.asc"},
      {{"sum", "-noenteratend", "3"}, 3, false, "", false, "List3sum.asc"},
      {{"sum", "3", "-noenteratend"}, 3, false, "", false, "List3sum.asc"},
      {{"-noenteratend"}, 1, false, "", true, "List1-noenteratend.asc"},
      {{"sum", "0"}, -1, true, "", true, "Listsum.asc"},
      {{"sum", "a b?:"}, -1, true, "a b?:", true, "Lista_bsum.asc"},
      {{"sum", "x\"y*<>|;#$%'@\xE2\x80\x9Ez"}, -1, true, "x\"y*<>|;#$%'@\xE2\x80\x9Ez", true, "Listxyzsum.asc"},
  };
  for (const auto& c : cases) {
    Request r = ParseArguments(c.args);
    std::string trace;
    for (const auto& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(r.line, c.line);
    EXPECT_EQ(r.textMode, c.textMode);
    EXPECT_EQ(r.search, c.search);
    EXPECT_EQ(r.waitAtEnd, c.wait);
    EXPECT_EQ(ListFileName(r), c.listName);
  }
}

// The names have 5, 4 and 7 letters, so the blanks before the tab bring each up to the 7 of
// "Gamma12". The input mixes CRLF, LF and a last line without an end, and the list has to come out
// with CRLF throughout.
TEST(Wendrik, ListSortedWithFillAndConsoleTexts) {
  std::string d = Folder("list");
  Write(d + "/Beta.sum", "b1\r\nb2\r\nb3 third\r\n");
  Write(d + "/alpha.sum", "a1\na2\n");  // too short: empty text
  Write(d + "/Gamma12.sum", "g1\ng2\ng3");  // the last line is the third
  Write(d + "/other.txt", "x\n");
  Request r;
  std::ostringstream out;
  ASSERT_EQ(ListLines({"sum", "3"}, d, out, r), 0);
  EXPECT_EQ(out.str(), Read(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/console_line3.txt"));
  std::string list = Read(d + "/List3sum.asc");
  EXPECT_EQ(list, morvelan::ExpandFileName(d) + "\r\nalpha  \t\r\nBeta   \tb3 third\r\nGamma12\tg3\r\n");

  // Text mode: the first line holding the text, case ignored, also the last.
  ASSERT_EQ(ListLines({"sum", "G3", "-noenteratend"}, d, out, r), 0);
  EXPECT_FALSE(r.waitAtEnd);
  EXPECT_EQ(Read(d + "/ListG3sum.asc"), morvelan::ExpandFileName(d) + "\r\nalpha  \t\r\nBeta   \t\r\nGamma12\tg3\r\n");

  // No match: only the folder line and 0 files.
  std::ostringstream none;
  ASSERT_EQ(ListLines({"dat"}, d, none, r), 0);
  EXPECT_NE(none.str().find("\n0 files\n"), std::string::npos);
  EXPECT_EQ(Read(d + "/List1dat.asc"), morvelan::ExpandFileName(d) + "\r\n");
}

TEST(Wendrik, FailuresEndWithAnErrorCode) {
  std::string d = Folder("errors");
  Request r;
  std::ostringstream out;
  EXPECT_EQ(ListLines({}, d, out, r), 1);
  EXPECT_NE(out.str().find("Error #1: Extension not specified\n"), std::string::npos);
  // The loop includes MaxFiles itself, so it makes 10001 files, one more than the limit allows.
  for (int i = 0; i <= MaxFiles; ++i) Write(d + "/f" + std::to_string(i) + ".big", "");
  std::ostringstream many;
  EXPECT_EQ(ListLines({"big"}, d, many, r), 2);
  EXPECT_NE(many.str().find("Error #2: Too many files, maximum is 10000\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(d + "/List1big.asc"));
  mkdir((d + "/folder.sum").c_str(), 0777);  // a folder matching the pattern
  std::ostringstream out2;
  EXPECT_GT(ListLines({"sum"}, d, out2, r), 0);
  EXPECT_NE(out2.str().find("folder.sum: File access error #"), std::string::npos);

  // The program: exit codes and the console end's error line.
  std::string cmd = "cd '" + d + "' && '" + WENDRIK_EXE + "' < /dev/null > out.txt 2>&1";
  int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_NE(Read(d + "/out.txt").find("!!! ERROR CODE: 1 !!!"), std::string::npos);
  // The folder matches "*.sum" and would end the next run with an access error, so it goes before
  // the successful run is tried.
  rmdir((d + "/folder.sum").c_str());
  Write(d + "/x.sum", "one\n");
  status = std::system(("cd '" + d + "' && '" + WENDRIK_EXE + "' sum -noenteratend < /dev/null > out.txt 2>&1").c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Read(d + "/out.txt").find("Press ENTER"), std::string::npos);
}

namespace {

// The list file: written whole and read back line by line; a list that
// cannot be written (the disk full part-way, a folder of its name) ends
// with error code 5, names the file, and leaves no file and the list
// written before whole.
TEST(Wendrik, AListThatCannotBeWrittenIsNamedAndLeavesNoFile) {
  std::string d = Folder("save");
  Write(d + "/b.sum", "first b\nsecond b\n");
  Write(d + "/a.sum", "first a\n");
  Request r;
  std::ostringstream out;
  ASSERT_EQ(ListLines({"sum"}, d, out, r), 0) << out.str();
  const std::string list = Read(d + "/List1sum.asc");
  EXPECT_EQ(list, morvelan::ExpandFileName(d) + "\r\na\tfirst a\r\nb\tfirst b\r\n");
  // The names are taken after the good run, so the later comparison shows both that the first list
  // is still there and that no further file was added.
  const std::vector<std::string> before = save_check::NamesIn(d);
  std::ostringstream full;
  int code = 0;
  save_check::WithFilesCutAt(8, [&] { code = ListLines({"sum"}, d, full, r); });
  EXPECT_EQ(code, 5);
  EXPECT_NE(full.str().find(d + "/List1sum.asc: File access error #"), std::string::npos) << full.str();
  EXPECT_EQ(save_check::NamesIn(d), before) << "a file left";
  EXPECT_EQ(Read(d + "/List1sum.asc"), list);

  // A folder already holding the list's name makes the save fail although the input files can be
  // read.
  std::filesystem::create_directory(d + "/List2sum.asc");
  std::ostringstream folder;
  EXPECT_EQ(ListLines({"sum", "2"}, d, folder, r), 5);
  EXPECT_NE(folder.str().find(d + "/List2sum.asc: File access error #5"), std::string::npos) << folder.str();
}

}  // namespace
