// The haspind program's exit codes: 0 for the normal end and the usage text,
// not 0 (with the error-code line) for the ends on a failure.
#include <sys/wait.h>

#include <fstream>

#include "suite/batch/haspind/tests/haspind_test_support.h"

namespace haspind::test {
namespace {

struct Ended {
  int code = -1;
  std::string output;
};

// Runs the program in the working directory with the given option text,
// standard input closed so that nothing waits for Enter.
Ended RunExe(const std::string& options) {
  const std::string root = std::filesystem::current_path().string() + "/root";
  std::filesystem::create_directories(root);
  const std::string data = std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/data";
  std::error_code ec;
  std::filesystem::create_directory_symlink(data + "/spg", root + "/spg", ec);
  std::filesystem::create_directory_symlink(data + "/selvane", root + "/selvane", ec);
  const std::string cmd = "MORVELAN='" + root + "' '" + HASPIND_EXE + "' " + options + " < /dev/null > out.txt 2>&1";
  const int status = std::system(cmd.c_str());
  Ended e;
  e.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  e.output = ReadText("out.txt");
  return e;
}

TEST_F(HaspindTest, ExitCodesOfTheProgram) {
  const std::string nacl = CifText(CubicCell("5.6402"), "F m -3 m", 4, "Na1 Na1+ 0 0 0 1\nCl1 Cl1- 0.5 0.5 0.5 1\n");
  Write("nacl.cif", nacl);
  Write("Haspind.in", "nacl.cif\n");
  Write("notes.lot", "mine");
  Write("rflot.lot", "old");

  Ended e = RunExe("-vdM");
  EXPECT_EQ(e.code, 0) << e.output;
  EXPECT_EQ(e.output.find("ERROR CODE"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists("notes.lot"));
  EXPECT_FALSE(std::filesystem::exists("rflot.lot"));
  EXPECT_TRUE(std::filesystem::exists("dstlot.lot"));

  e = RunExe("-n");  // the usage text
  EXPECT_EQ(e.code, 0);
  EXPECT_NE(e.output.find(" -E: no enter at end"), std::string::npos);

  // A 19201st selector line.
  {
    std::ofstream f("Haspindo.in");
    for (int i = 0; i <= MaxSelectorEntries; ++i) f << "O" << i % 10 << "\n";
  }
  e = RunExe("-v");
  EXPECT_NE(e.code, 0);
  EXPECT_NE(e.output.find("Error #2: O: Maximum is 19200"), std::string::npos);
  EXPECT_NE(e.output.find("!!! ERROR CODE: 2 !!!"), std::string::npos);
  std::filesystem::remove("Haspindo.in");

  // A table that cannot be written: its name is taken by a folder.
  std::filesystem::remove("dstlot.lot");
  std::filesystem::create_directory("dstlot.lot");
  e = RunExe("-d");
  EXPECT_NE(e.code, 0);
  EXPECT_NE(e.output.find("!!! ERROR CODE: "), std::string::npos);
  std::filesystem::remove("dstlot.lot");

  {
    std::ofstream f("Haspind.in");
    for (int i = 0; i <= MaxListEntries; ++i) f << "f" << i << ".cif\n";
  }
  e = RunExe("-v");
  EXPECT_EQ(e.code, 1);
  EXPECT_NE(e.output.find("Too many filenames, maximum is 500"), std::string::npos);
  EXPECT_NE(e.output.find("!!! ERROR CODE: 1 !!!"), std::string::npos);
}

}  // namespace
}  // namespace haspind::test
