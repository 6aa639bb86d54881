// The evaluation file: golden lines, a save-and-reopen cycle, remarks and
// the row minimum on reading.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "suite/pelmora/pelmora_model.h"
#include "suite/pelmora/tests/temp_folder.h"

using namespace pelmora;
namespace fs = std::filesystem;

namespace {
// Saves and reopens evaluation files for a data file that need not exist, since the model only
// gets its path and a few header values. The expected lines fix the text format, and reopening in
// a second model shows which settings survive. Hand-written files then test the reader on missing
// keys, short groups and an oversized line. The tests share the path run.pelmora, which the model
// derives from DataPath by changing the extension.
struct EvalFileTest : pelmora_test::TempFolderTest {
  PelmoraModel m;
  void SetUp() override {
    // The base class has to run first, as it creates the folder that the data path is built from.
    TempFolderTest::SetUp();
    m.DataPath = (dir / "run.ssedat").string();
    m.DataExt = ".ssedat";
    m.FirstLine = "first line [lxly=0.25]";
    m.DataKind = 7;
  }
  std::string Eval() const { return (dir / "run.pelmora").string(); }
  // Hides the static Lines of the base class, hence the qualified call.
  std::vector<std::string> Lines() const { return TempFolderTest::Lines(Eval()); }
  // Fills one entry, with the same value for both LinReg counts. It leaves GroupCount alone, so a
  // test has to set that itself.
  void Group(int j, int rows, int first, int last, int drift, double t, double ma, int lr, int udm, int udp) {
    TGroupEntry& e = m.GroupList[j];
    e.Rows = rows, e.First = first, e.Last = last, e.Drift = drift, e.Tset = t, e.HeaterMA = ma;
    e.LinRegPoints = e.LinRegPoints2 = lr, e.UDMinus = udm, e.UDPlus = udp;
  }
};
}  // namespace

TEST_F(EvalFileTest, GoldenLinesAndReopen) {
  m.GroupCount = 2;
  // Entry 0 spans the whole file and is not counted in GroupCount. It is saved as a short line
  // without temperature, current or fit settings.
  Group(0, 80, 1, 80, 0, 0, 0, 3, 0, 0);
  // Drift is kept as a whole number of 0.00001 units: 1234 is saved as 0.012340, and the -7 of the
  // next group as -0.000070.
  Group(1, 40, 3, 38, 1234, 300.0, 5.0, 5, 1, 2);
  Group(2, 40, 1, 40, -7, 310.25, 4.875, 3, 0, 0);
  m.LxLy = 0.25;
  m.Havex = 1000;
  // Saved as _polarity=-1.
  m.Controls.cbMinus = true;
  m.Controls.cbSudaLicha = true;
  m.Controls.EvenOddMode = 4;
  m.Controls.cbHavex = false;
  m.Remarks = {"a comment"};
  ASSERT_TRUE(m.SaveEvaluationFile());
  EXPECT_EQ(m.StatusPanels[4], "Saved Pelmora in " + Eval());
  const std::vector<std::string> golden = {
      "first line [lxly=0.25]\r",
      "_fileext=.ssedat\r",
      "_polarity=-1\r",
      "_lxly=0.250000000\r",
      "_evenodd=4\r",
      "_havuse=0\r",
      "_havex=1000\r",
      "_R Start  End        Drift      N     T(K)       mA      LinReg        ; (LxLy-Hall[cm=10e7nm])\r",
      "     1     80     0.000000     80\r",
      "     3     38     0.012340     40  300.000    5.000      5    5  1  2\r",
      "     1     40    -0.000070     40  310.250    4.875      3    3  0  0\r",
      "a comment\r"};
  EXPECT_EQ(Lines(), golden);

  // A fresh model that knows only the path, so the values checked below cannot be left over from
  // the one that saved.
  PelmoraModel r;
  r.DataPath = m.DataPath;
  ASSERT_TRUE(r.OpenEvaluationFile());
  EXPECT_EQ(r.GroupCount, 2);
  // Runs up to and including 2, because entry 0 comes on top of the two counted groups.
  for (int j = 0; j <= 2; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(r.GroupList[j].First, m.GroupList[j].First);
    EXPECT_EQ(r.GroupList[j].Last, m.GroupList[j].Last);
    EXPECT_EQ(r.GroupList[j].Drift, m.GroupList[j].Drift);
    EXPECT_EQ(r.GroupList[j].LinRegPoints, m.GroupList[j].LinRegPoints);
    EXPECT_EQ(r.GroupList[j].UDMinus, m.GroupList[j].UDMinus);
    EXPECT_EQ(r.GroupList[j].UDPlus, m.GroupList[j].UDPlus);
  }
  EXPECT_TRUE(r.Controls.cbMinus);
  // This switch has no key of its own in the golden lines. It comes back with _evenodd=4.
  EXPECT_TRUE(r.Controls.cbSudaLicha);
  EXPECT_EQ(r.Controls.EvenOddMode, 4);
  EXPECT_FALSE(r.Controls.cbHavex);
  EXPECT_EQ(r.Controls.seHavex, 1000);
  EXPECT_DOUBLE_EQ(r.LxLy, 0.25);
  EXPECT_EQ(r.lbLxLy.Caption, " LxLy=0.250000 ");
  EXPECT_EQ(r.Remarks, (std::vector<std::string>{"a comment"}));
  EXPECT_EQ(r.StatusPanels[4], "Open Pelmora from " + Eval() + ", 2 items, 1 rem");
}

// The geometry factor comes back as saved, a film's thickness in cm too.
TEST_F(EvalFileTest, GeometryFactorKeepsItsDigits) {
  // Nine decimals, as in the golden file, would turn 1.2345e-7 into 0.000000123. The comparison is
  // exact, so small factors must be written with more digits.
  for (const double lxly : {0.25, 1.2345e-7, 5.2751234e-6, 123.456789012}) {
    m.LxLy = lxly;
    ASSERT_TRUE(m.SaveEvaluationFile());
    PelmoraModel r;
    r.DataPath = m.DataPath;
    ASSERT_TRUE(r.OpenEvaluationFile());
    EXPECT_EQ(r.LxLy, lxly);
  }
}

// A damaged group line of a million items is split in one pass: its first
// items make the group, as on any line.
TEST_F(EvalFileTest, AGroupLineOfAMillionItemsIsReadLikeAnyOther) {
  // Seven proper items, the last being the LinReg count 7. The million extra items that follow
  // must not change it.
  std::string line = "     1     21     0.000000     21  303.000    5.000      7";
  line.reserve(line.size() + 3000000);
  for (int k = 0; k < 1000000; ++k) line += " 9";
  std::ofstream(Eval()) << "head\n     1    100     0.000000    100\n" << line << "\n";
  ASSERT_TRUE(m.OpenEvaluationFile());
  EXPECT_EQ(m.GroupCount, 1);
  EXPECT_EQ(m.GroupList[1].LinRegPoints, 7);
}

TEST_F(EvalFileTest, MinimumOnReadingAndMissingKeys) {
  std::ofstream(Eval()) << "head\n"
                           "     1    100     0.000000    100\n"
                           "  note without underscore\n"
                           "     1     10     0.000000     10  300.000    5.000\n"
                           "     1     11     0.000000     11  301.000    5.000\n"
                           "     1     20     0.000000     20  302.000    5.000\n"
                           "     1     21     0.000000     21  303.000    5.000      7\n";
  // The minimum itself is not enough: the groups of 10, 11 and 20 rows are dropped and only the
  // one of 21 stays.
  m.MinRowsPerGroup = 20;
  // Set to values other than the defaults, to show that a file without these keys resets them to
  // 1.0 and false and does not keep the old ones.
  m.LxLy = 0.5;
  m.Controls.cbMinus = true;
  ASSERT_TRUE(m.OpenEvaluationFile());
  EXPECT_EQ(m.GroupCount, 1);
  EXPECT_EQ(m.GroupList[1].Rows, 21);
  EXPECT_EQ(m.GroupList[1].LinRegPoints, 7);
  // The line ends after the first LinReg count, so the second one falls back to 3.
  EXPECT_EQ(m.GroupList[1].LinRegPoints2, 3);
  EXPECT_DOUBLE_EQ(m.LxLy, 1.0);
  EXPECT_FALSE(m.Controls.cbMinus);
  EXPECT_EQ(m.Remarks, (std::vector<std::string>{"  note without underscore"}));
  // The remark moves to the end of a saved file.
  ASSERT_TRUE(m.SaveEvaluationFile());
  EXPECT_EQ(Lines().back(), "  note without underscore\r");
}
