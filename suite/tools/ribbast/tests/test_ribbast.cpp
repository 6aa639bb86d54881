// The DOS converter: merging, names, sums against numpy, the copy, errors.
#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "suite/common/tests/test_helpers.h"
#include "suite/tools/ribbast/ribbast.h"
#include "suite/tools/tests/save_check.h"

using namespace ribbast;
namespace fs = std::filesystem;

namespace {

// Emptied first, because RunRibbast picks its inputs and earlier tables by pattern; files of a
// previous test run would be taken in as well.
std::string Folder(const std::string& name) {
  std::string d = ::testing::TempDir() + "/ribbast_" + name;
  fs::remove_all(d);
  fs::create_directory(d);
  return d;
}

// Binary mode, so the text lands on disk exactly as given.
void Write(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

// Takes off the CR of the tables' line ends, so expectations can be written without it. The text
// after the last line end gives no extra entry; an empty string in the result is a real blank
// line.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

// Leading blanks of a field are kept, so the padded widths can be checked. An empty field after a
// final tab would not show up.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> f;
  std::stringstream s(line);
  for (std::string x; std::getline(s, x, '\t');) f.push_back(x);
  return f;
}

const std::string kFixtures = std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures";

}  // namespace

TEST(Ribbast, NamesAndSumDefinitions) {
  EXPECT_EQ(MakeOutputName({"case.dos1evup", "case.dos2evup"}), "UPcase.dosevup");
  // No position has the same character in both names, so the fallback name is used.
  EXPECT_EQ(MakeOutputName({"abc", "xyz"}), "fileout.dos");
  // A single name agrees with itself everywhere and is kept whole, digit included.
  EXPECT_EQ(MakeOutputName({"x.dos1evdn"}), "DNx.dos1evdn");
  // The control character in front counts as a blank and goes with the leading ones.
  EXPECT_EQ(CompactToTabs("\x01 a  b\tc "), "a\tb\tc");
  // Each row pins one rule: a divisor after a name, a divisor replacing a factor, a quotient as
  // factor, a negative factor ignored, a name cut to ten characters, and a line without an equals
  // sign.
  const struct {
    const char* line;
    const char* name;
    size_t components;
    double factor;
  } cases[] = {{"d-Fe=d-eg+d-t2g*0.5", "d-Fe", 2, 0.5},
               {"p=px+py+pz/3", "p", 3, 1.0 / 3},
               {"x=a+b/2*4", "x", 2, 0.5},
               {"y = a * 3/2", "y", 1, 1.5},
               {"z=a*-2", "z", 1, 1},
               {"averyveryverylongname=componentnumberone", "averyveryv", 1, 1},
               {"nothing", "nothing", 0, 1}};
  for (const auto& c : cases) {
    SumDef s = ParseSumLine(c.line);
    EXPECT_EQ(s.name, c.name) << c.line;
    EXPECT_EQ(s.components.size(), c.components) << c.line;
    EXPECT_DOUBLE_EQ(s.factor, c.factor) << c.line;
  }
  // Components are cut to the same ten characters as the name.
  EXPECT_EQ(ParseSumLine("averyveryverylongname=componentnumberone").components[0], "componentn");
}

TEST(Ribbast, ThreeSpinUpFilesMergedAndSummedAsNumpySums) {
  std::string d = Folder("up");
  for (const char* f : {"case.dos1evup", "case.dos2evup", "case.dos3evup", "Ribbast.in"})
    fs::copy_file(kFixtures + "/" + f, d + "/" + f);
  std::ostringstream out;
  EXPECT_EQ(RunRibbast({}, d, out), 0);
  std::string console = out.str();
  // No arguments are given, so the three files are found by pattern, and the counts show that
  // "evup" names are not counted under "*.dos?ev" too.
  EXPECT_NE(console.find("*.dos?evup=3  *.dos?evdn=0  *.dos?ev=0\n"), std::string::npos) << console;
  EXPECT_NE(console.find("Output file: ===== UPcase.dosevup.dos =====\n"), std::string::npos);
  EXPECT_NE(console.find("Data lines: 101\n"), std::string::npos);
  // The file's last row has 3 values, and its energies run from -10 to 5.
  EXPECT_NE(console.find("case.dos1evup     3   -10.00000  5.00000\n"), std::string::npos) << console;
  EXPECT_NE(console.find("UPcase.dosevup.dos => UPcase.dosevup.dat\n"), std::string::npos);
  // One line for each sum definition. The last holds a 0, a component without a column, so that
  // sum has to be absent from the ".dat" header below.
  EXPECT_NE(console.find("\n  2  3\n  4  5  6\n  8  9\n  4  0\n"), std::string::npos) << "column indices";

  std::vector<std::string> dos = Lines(d + "/UPcase.dosevup.dos");
  // One header, 100 rows and the blank row of the closing pass.
  ASSERT_EQ(dos.size(), 102u);
  EXPECT_EQ(dos[0], "ENERGY\ttotal-DOS\td-eg\td-t2g\tpx\tpy\tpz\ts\ta\tb");
  EXPECT_EQ(dos[101], "");
  std::vector<std::string> first = Lines(kFixtures + "/case.dos1evup");
  std::vector<std::string> f1 = Fields(dos[1]);
  ASSERT_EQ(f1.size(), 10u);
  EXPECT_EQ(f1[0], " -10.00000");
  // Index 3 is the first data row, behind the three heading lines.
  std::istringstream row(first[3]);
  double e = 0, v = 0;
  row >> e >> v;
  EXPECT_DOUBLE_EQ(std::stod(f1[1]), v) << "the merged values are the inputs";

  std::vector<std::string> dat = Lines(d + "/UPcase.dosevup.dat");
  // One line fewer than the ".dos" table, because the blank row at its end is not carried over.
  ASSERT_EQ(dat.size(), 101u) << "header and 100 rows";
  EXPECT_EQ(dat[0], dos[0] + "\td-Fe\tp\tx");
  std::ifstream ref(kFixtures + "/sums_reference.txt");
  for (int r = 1; r <= 100; ++r) {
    std::vector<std::string> f = Fields(dat[static_cast<size_t>(r)]);
    ASSERT_EQ(f.size(), 13u) << r;
    // The ".dat" row must begin with the unchanged ".dos" row; the sums are only added behind it.
    EXPECT_EQ(dat[static_cast<size_t>(r)].substr(0, dos[static_cast<size_t>(r)].size()), dos[static_cast<size_t>(r)]);
    for (int s = 0; s < 3; ++s) {
      double expect = 0;
      ref >> expect;
      EXPECT_EQ(f[static_cast<size_t>(10 + s)].size(), 13u);
      // Fields 10 to 12 follow the ten merged ones. Printing with 8 decimals can be off by 5e-9,
      // so the tolerance lies just above that.
      EXPECT_NEAR(std::stod(f[static_cast<size_t>(10 + s)]), expect, 6e-9) << r << "," << s;
    }
  }
}

// A damaged row of 300,000 values (a line without its ends) is split in one
// pass and merged like any row: taking the values off the front one by
// one copied the rest of the line each time and ran for hours.
TEST(Ribbast, ARowOfManyValuesIsMergedLikeAnyOther) {
  std::string d = Folder("long");
  // The energy, followed by 300,000 values, each of which must bring one tab into the merged line.
  std::string row = "1.0";
  for (int k = 0; k < 300000; ++k) row += " 2.5";
  Write(d + "/a.dos1ev", "#\n#\n#E v\n" + row + "\n2.0 3.0\n");
  Write(d + "/Ribbast.in", "t=v*2\n");  // the sums read the merged table back
  std::ostringstream out;
  // The log is cut to 2000 characters so that a failure message stays readable.
  EXPECT_EQ(RunRibbast({}, d, out), 0) << out.str().substr(0, 2000);
  std::vector<std::string> dos = Lines(d + "/a.dos1ev.dos");
  ASSERT_GE(dos.size(), 3u);
  EXPECT_EQ(std::count(dos[1].begin(), dos[1].end(), '\t'), 300000);
  EXPECT_EQ(dos[2], "   2.00000\t   3.00000000");
  std::vector<std::string> sums = Lines(d + "/a.dos1ev.dat");
  ASSERT_GE(sums.size(), 3u);
  EXPECT_EQ(sums[2].substr(0, sums[2].find('\t')), "   2.00000");
  // The header names one column, "v"; in the second row it is 3.0, and the factor 2 makes the sum
  // 6.0.
  EXPECT_NE(sums[2].find("6.0"), std::string::npos) << sums[2];
}

TEST(Ribbast, ShorterFilesSpinDownOnlyAndPlainCopy) {
  std::string d = Folder("mixed");
  const std::string head = "#\n#\n#E v\n";
  // Both lists fill in one run: two rows in the spin-down file, one in the file without spin.
  // There is no "Ribbast.in", so the tables are copied instead of summed.
  Write(d + "/a.dos1evdn", head + "1.0 2.0\n2.0 3.0\n");
  Write(d + "/a.dos1ev", head + "1.0 5.0\n");
  std::ostringstream out;
  EXPECT_EQ(RunRibbast({}, d, out), 0);
  std::vector<std::string> dn = Lines(d + "/DNa.dos1evdn.dos");
  // Header, two rows and the blank closing row.
  ASSERT_EQ(dn.size(), 4u);
  EXPECT_EQ(dn[1], "   1.00000\t  -2.00000000");
  std::vector<std::string> ev = Lines(d + "/a.dos1ev.dos");
  EXPECT_EQ(ev[1], "   1.00000\t   5.00000000") << "only the spin-down table is negated";
  EXPECT_NE(out.str().find("DNa.dos1evdn.dos => DNa.dos1evdn.dat\n"), std::string::npos) << out.str();
  EXPECT_TRUE(fs::exists(d + "/a.dos1ev.dat"));

  // Different lengths: after the first file ends, the second gives the energy.
  std::string e = Folder("lengths");
  Write(e + "/x1", head + "1.0 10\n");
  Write(e + "/y2", head + "1.5 20\n2.5 30\n");
  Write(e + "/empty", "");
  std::ostringstream out2;
  // The empty file and the missing one are reported but do not change the exit code. "x1" and "y2"
  // share no character at any position, hence the table name "fileout.dos.dos" below.
  EXPECT_EQ(RunRibbast({"x1", "y2", "empty", "missing"}, e, out2), 0);
  EXPECT_NE(out2.str().find("empty: FALSE\nmissing: FALSE\n"), std::string::npos);
  std::vector<std::string> t = Lines(e + "/fileout.dos.dos");
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0], "E\tv\tv");
  // The energies differ, 1.0 and 1.5, and the first file's is the one written.
  EXPECT_EQ(t[1], "   1.00000\t  10.00000000\t  20.00000000");
  EXPECT_EQ(t[2], "   2.50000\t  30.00000000");
  EXPECT_FALSE(fs::exists(e + "/fileout.dos.dat")) << "with arguments nothing is copied";

  // A value that is no number ends the run with code 1.
  Write(e + "/bad1", head + "1.0 2.0\n2.0 x3\n");
  std::ostringstream out3;
  EXPECT_EQ(RunRibbast({"bad1"}, e, out3), 1);
  EXPECT_NE(out3.str().find("ERROR fvald: x3 (file:1; row:5)\n"), std::string::npos) << out3.str();
}

namespace {

// The merged table and its sums: a run whose writes fail (the disk full
// part-way) ends with code 5 naming the file and leaves no half table, and
// the files written before whole; the run after it writes both again.
TEST(Ribbast, AFailedWriteIsNamedAndLeavesNoHalfFile) {
  std::string d = Folder("full");
  for (const char* f : {"case.dos1evup", "case.dos2evup", "case.dos3evup", "Ribbast.in"})
    fs::copy_file(kFixtures + "/" + f, d + "/" + f);
  std::ostringstream first;
  // A complete run first: its two tables are the content that the failing runs must leave
  // untouched.
  ASSERT_EQ(RunRibbast({}, d, first), 0) << first.str();
  const std::string dos = testfiles::ReadAll(d + "/UPcase.dosevup.dos"), dat = testfiles::ReadAll(d + "/UPcase.dosevup.dat");
  // The list of names is compared later, so a temporary file left behind would be noticed.
  const std::vector<std::string> before = save_check::NamesIn(d);
  struct Case {
    const char* what;
    rlim_t cut;
    std::string named;
  };
  // The table is some 9 kB, the sums more: cut inside the first, then inside the second.
  const Case cases[] = {{"table cut", 2000, "UPcase.dosevup.dos: File access error #5"},
                        {"sums cut", static_cast<rlim_t>(dos.size()) + 100, "/UPcase.dosevup.dat: File access error #5"}};
  // The cases run one after the other in the same folder, so each also depends on the one before
  // having left the files as they were.
  for (const Case& c : cases) {
    std::ostringstream out;
    int code = 0;
    // Only the run itself is under the limit; the checks read the files afterwards.
    save_check::WithFilesCutAt(c.cut, [&] { code = RunRibbast({}, d, out); });
    EXPECT_EQ(code, 5) << c.what << "\n" << out.str();
    EXPECT_NE(out.str().find(c.named), std::string::npos) << c.what << "\n" << out.str();
    EXPECT_EQ(save_check::NamesIn(d), before) << c.what << ": a file left";
    EXPECT_EQ(testfiles::ReadAll(d + "/UPcase.dosevup.dos"), dos) << c.what;
    EXPECT_EQ(testfiles::ReadAll(d + "/UPcase.dosevup.dat"), dat) << c.what;
  }
}

}  // namespace
