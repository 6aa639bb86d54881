// The ranges list: adding from the zoom, areas against numpy, range files.
#include <cmath>
#include <fstream>
#include <sstream>

#include "suite/tarvello/dispatch.h"
#include "suite/tarvello/ranges.h"
#include "suite/tarvello/startup.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/zoom.h"
#include "tarvello_test_helpers.h"

namespace {

using namespace tarvello_test;
namespace fs = std::filesystem;

// The ranges list is a global with its own reset, so the fixture empties it both before and after
// a test; otherwise rows would leak into the next one. Its cells are text, and Column collects one
// cell from each row: 1 is the lower limit and 2 the upper one, while the areas and centres are
// read from cells 3 and 4 directly.
class RangesTest : public TarvelloTest {
protected:
  void SetUp() override {
    TarvelloTest::SetUp();
    RangesList.reset();
  }
  void TearDown() override {
    RangesList.reset();
    TarvelloTest::TearDown();
  }
  std::vector<std::string> Column(int c) {
    std::vector<std::string> v;
    for (const auto& r : RangesList.Rows) v.push_back(r[static_cast<size_t>(c)]);
    return v;
  }
};

TEST_F(RangesTest, AddReplaceDeleteFromTheZoom) {
  EXPECT_TRUE(NoRanges());
  SetXRange(20, 30);
  // The new row takes the current zoom limits, written with three decimals: 20 and 30 become
  // "20.000" and "30.000".
  AddRange();
  SetXRange(40, 50);
  AddRange();
  EXPECT_EQ(Column(1), (std::vector<std::string>{"20.000", "40.000"}));
  EXPECT_EQ(Column(2), (std::vector<std::string>{"30.000", "50.000"}));
  EXPECT_EQ(RangesList.GridRows, 4);
  SetXRange(41.5, 42.25);
  // The commands count rows from 1 while Rows starts at 0, so this overwrites Rows[0] and leaves
  // the range from 40 to 50 as it is.
  ReplaceRange(1);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"41.500", "40.000"}));
  EXPECT_EQ(DeleteRange(2), 1);
  EXPECT_EQ(Column(2), (std::vector<std::string>{"42.250"}));
  ASSERT_TRUE(RangeZoom(1));
  EXPECT_DOUBLE_EQ(Tarvello.Zoom.BottomMin, 41.5);
  VynulujRozsahy();
  EXPECT_TRUE(NoRanges());
}

TEST_F(RangesTest, AreasEqualNumpy) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/ranges_reference.txt");
  std::vector<double> x, y;
  struct Ref {
    // The limits stay text, since they are put into the cells exactly as the reference file spells
    // them.
    std::string low, high;
    int n;
    double area, centre;
  };
  std::vector<Ref> refs;
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "data") {
      double a = 0, b = 0;
      s >> a >> b;
      x.push_back(a);
      y.push_back(b);
    } else {
      Ref r;
      s >> r.low >> r.high >> r.n >> r.area >> r.centre;
      refs.push_back(r);
    }
  }
  const int slot = StoreXrd("sample", x, y);
  // This also catches a reference file that could not be opened: the read loop would then end at
  // once, and the comparisons below would pass without comparing anything.
  ASSERT_EQ(refs.size(), 6u);
  for (const Ref& r : refs) {
    SCOPED_TRACE(r.low + " " + std::to_string(r.n));
    RangesList.Rows = {{"", r.low, r.high, "", ""}};
    // The count is taken anew for each case, because the background diffractograms of earlier
    // cases stay in the store.
    const int count = Tarvello.Slots.XrdCount;
    ASSERT_TRUE(RangeAreas(r.n));
    // The tolerances are what rounding can change: 0.5 for a whole number, 0.0005 for three
    // decimals.
    EXPECT_LE(std::fabs(std::stod(RangesList.Rows[0][3]) - r.area), 0.5) << RangesList.Rows[0][3];
    EXPECT_LE(std::fabs(std::stod(RangesList.Rows[0][4]) - r.centre), 0.0005) << RangesList.Rows[0][4];
    // The background lines become a diffractogram, except with n = 0.
    EXPECT_EQ(Tarvello.Slots.XrdCount, count + (r.n > 0 ? 1 : 0));
    if (r.n > 0) {
      const txdat& h = Tarvello.Slots.XrdSlots[Tarvello.Slots.XrdCount];
      // The number in the name is that of the new slot: with just the sample stored, the first
      // background is "bg2".
      EXPECT_EQ(h.Name, "bg" + std::to_string(count + 1));
      EXPECT_EQ(h.Sample, "NB1=" + std::to_string(r.n));
      EXPECT_EQ(h.Site, "Range BackGround of sample");
      EXPECT_EQ(Tarvello.Slots.Series[Tarvello.Slots.XrdCount].Count(), 6);
    }
    // The focus has to be on the sample after each case, even though a background may have been
    // stored after it.
    EXPECT_EQ(Tarvello.Slots.FocusXrd, slot);
  }
  // 11 points with n = 5 are skipped; a cell that is no number ends the command.
  RangesList.Rows = {{"", "23.000", "23.500", "", ""}, {"", "2x.5", "25", "", ""}, {"", "26.2", "28.8", "", ""}};
  EXPECT_FALSE(RangeAreas(5));
  EXPECT_EQ(RangesList.Rows[0][3], "");
  // The third row is a proper range, yet its area stays empty because the command ended at the bad
  // cell in the second row.
  EXPECT_EQ(RangesList.Rows[2][3], "");
  ASSERT_EQ(PendingMessages().size(), 1u);
  EXPECT_NE(PendingMessages()[0].find("2x.5"), std::string::npos);
}

TEST_F(RangesTest, RangeFilesReadAndWrite) {
  const auto dir = TestFolder("ranges");
  const std::string file = (dir / "peaks.ran").string();
  {
    std::ofstream f(file);
    // The first line is skipped as a header, and numbers after the second in a line are ignored.
    // The limits come back with four significant digits: 28.44 stays "28.440", but 123.456 becomes
    // "123.500".
    f << "header\n28.44 31.20 1234 29\n123.456\t130\nno numbers\n";
  }
  ASSERT_TRUE(ReadRanFile(file));
  EXPECT_EQ(RangesList.FileName, "peaks");
  EXPECT_EQ(Column(1), (std::vector<std::string>{"28.440", "123.500"}));
  EXPECT_EQ(Column(2), (std::vector<std::string>{"31.200", "130.000"}));
  RangesList.Rows[0][3] = "1234";
  RangesList.Rows[0][4] = "29.5";
  std::string shown;
  Tarvello.Ops.PomZpravaM = [&](const std::string& s) { shown = s; };
  const std::string out = (dir / "out.ran").string();
  ASSERT_TRUE(WriteRanFile(out));
  EXPECT_EQ(shown, "Saved in " + out);
  std::ifstream f(out, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  // The file starts with an empty header line, which the reader skips again. Numbers are
  // right-aligned to seven characters and separated by tabs, the centre 29.5 is rounded to 30, and
  // a row without an area ends after the tab behind its upper limit.
  EXPECT_EQ(s.str(), "\r\n  28.44\t  31.20\t   1234\t     30\r\n 123.50\t 130.00\t\r\n");
  const auto rows = RangesList.Rows;
  ASSERT_TRUE(ReadRanFile(out));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"28.440", "123.500"}));
  // The main window's opening of a .ran file (type code 20) fills the list.
  RangesList.reset();
  TTarvelloForm::Ct1(20, file);
  EXPECT_EQ(RangesList.Rows.size(), 2u);
  EXPECT_FALSE(ReadRanFile((dir / "missing.ran").string()));
  EXPECT_FALSE(PendingMessages().empty());
}

// A damaged range file: the lines that give a range are read, the others
// are counted in one message naming the first; a file that gives no range
// at all (empty, cut after its header, binary, another kind of file) says
// so and leaves the list the user had.
TEST_F(RangesTest, DamagedRangeFilesKeepWhatTheyHoldOrTheOldList) {
  const auto dir = TestFolder("ranges_damaged");
  struct Case {
    std::string name, text;
    bool read;
    std::vector<std::string> lows, messages;
  } cases[] = {
      {"cut.ran", "\r\n  20.00\t  30.00\t\r\n  40.0", true, {"20.000"}, {"cut.ran: line 3 gives no range"}},
      {"mixed.ran", "\r\n 20 30\r\n\r\nxx\n 40 50\n7\n\t \n",
       true, {"20.000", "40.000"}, {"mixed.ran: 2 lines give no range, the first is line 4"}},
      {"empty.ran", "", false, {"1.000"}, {"empty.ran: no ranges found"}},
      {"header.ran", "\r\n", false, {"1.000"}, {"header.ran: no ranges found"}},
      {"binary.ran", std::string("\x7f\x45\x4c\x46\x02\x01\x00\x00\n\xff\xfe 12 x\n", 17), false, {"1.000"},
       {"binary.ran: line 2 gives no range", "binary.ran: no ranges found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A recognisable row and file name are set beforehand, so that a failed read can be seen to
    // have left both untouched.
    RangesList.Rows = {{"", "1.000", "2.000", "", ""}};
    RangesList.FileName = "before";
    ClearMessages();
    {
      std::ofstream f(dir / c.name, std::ios::binary);
      // The text is written with its full length, zero bytes included; that is why the binary case
      // states the length of its string.
      f << c.text;
    }
    EXPECT_EQ(ReadRanFile((dir / c.name).string()), c.read);
    EXPECT_EQ(Column(1), c.lows);
    EXPECT_EQ(RangesList.FileName, c.read ? fs::path(c.name).stem().string() : "before");
    std::vector<std::string> shown;
    // A message begins with the full path of the file. Taking the file name part cuts off the test
    // folder and leaves the name with the rest of the text.
    for (const std::string& m : PendingMessages()) shown.push_back(fs::path(m).filename().string());
    EXPECT_EQ(shown, c.messages);
  }
}

}  // namespace
