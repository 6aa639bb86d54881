// The RMT check of a WIEN2k save and the LDA+U input files.
#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>
#include <sstream>

#include "suite/common/pascal_format.h"
#include "suite/selvane/tests/listing_test_support.h"
#include "suite/selvane/wien2k_save.h"
#include "suite/structure/wien2k_struct.h"

namespace morvelan::selvane {
namespace {

class Wien2kSave : public test::ListingTest {
protected:
  void SetUp() override {
    ListingTest::SetUp();
    LapwParPath.clear();
    RmtReportLimit = 0.95;
  }
  void TearDown() override {
    LapwParPath.clear();
    RmtReportLimit = 0.95;
    ListingTest::TearDown();
  }
  std::string Path(const std::string& name) const { return (root / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Two atoms 4.0 A apart in a large P1 cell, with the radii given.
  tvzd& Pair(double r1, double r2) {
    tvzd& v = Structure("P1", 20, 20, 20);
    Atom(v, "Fe1", {0, 0, 0});
    Atom(v, "O1", {0.2, 0, 0});
    EXPECT_TRUE(GenerateNeighbours(v, vzdgen()));
    v.Rmt[1] = r1;
    v.Rmt[2] = r2;
    return v;
  }
  test::RecordingView view;
};

TEST_F(Wien2kSave, OverlappingSpheres) {
  Pair(2.0, 2.2);
  EXPECT_FALSE(CheckRmt(view));
  EXPECT_EQ(view.status, "Maximum sum of spheres 105%");
  EXPECT_NE(MessageCollector.text.find("Overlapping spheres!"), std::string::npos);
  ASSERT_GE(view.lines.size(), 5u);
  EXPECT_EQ(view.lines[1], "Fe1  RMT=2.00 A (3.78)  struct");
  EXPECT_EQ(view.lines[3], "--------- dist - RMT - R/d --");
  EXPECT_EQ(view.lines[4], "Fe1 -O1   4.000 4.20  1.05 !!!");
  EXPECT_EQ(view.lines.back(), "-----------------------------");
}

// The options' percentage sets the listing limit when it is a number below
// 100; other texts keep the last limit.
TEST_F(Wien2kSave, ReportLimitFromTheOptions) {
  const struct {
    const char* text;
    double limit;
  } cases[] = {{"90", 0.90}, {"100", 0.90}, {"x", 0.90}, {"50", 0.50}};
  for (const auto& c : cases) {
    SelvaneState.RmtLimitText = c.text;
    Pair(1.8, 1.8);  // ratio 0.90: listed only from a limit below it
    view = test::RecordingView();
    ClearMessages();
    EXPECT_TRUE(CheckRmt(view));
    EXPECT_DOUBLE_EQ(RmtReportLimit, c.limit) << c.text;
    EXPECT_EQ(view.status, "Maximum sum of spheres 90%");
    EXPECT_NE(MessageCollector.text.find("Maximum sum of spheres 90%, consider enlargement of spheres "),
              std::string::npos);
  }
  SelvaneState.RmtLimitText = "89";
  Pair(1.8, 1.8);
  view = test::RecordingView();
  CheckRmt(view);
  EXPECT_NE(std::find(view.lines.begin(), view.lines.end(), "--------- dist - RMT - R/d --"), view.lines.end());
}

TEST_F(Wien2kSave, InorbEntriesAndLdaUFiles) {
  std::ofstream(root / "LapwPar.ini") << "[INORB]\nFe=2,0.5,0.05\nO=0,1,1\nMn=5,1,1\n";
  LapwParPath = Path("LapwPar.ini");
  std::string uj, atom;
  ASSERT_TRUE(ReadInorbEntry(LapwParPath, 3, "Fe", uj, atom));
  EXPECT_EQ(atom, "  3 1 2     Fe,d");
  EXPECT_EQ(uj, "   0.5   0.05    U J (Ry)");
  for (const char* element : {"O", "Mn", "Cu"}) {
    EXPECT_FALSE(ReadInorbEntry(LapwParPath, 1, element, uj, atom)) << element;
    EXPECT_EQ(uj + atom, "");
  }
  // An entry the LDA+U files cannot take is named, never copied into them:
  // a U or J that is no number, one missing, a field too many, no orbital.
  ClearMessages();
  const std::string bad = Path("bad.ini");
  std::ofstream(bad) << "[INORB]\nCa=2, nan, 0.0\nTi=2,abc,0\nNi=2,0.5\nCo=3,1e999,0\nZn=2,0.5,0.1,7\nMn=5,1,1\n";
  for (const char* element : {"Ca", "Ti", "Ni", "Co", "Zn", "Mn"}) {
    EXPECT_FALSE(ReadInorbEntry(bad, 1, element, uj, atom)) << element;
    EXPECT_EQ(uj + atom, "") << element;
  }
  const std::vector<std::string> named = PendingMessages();
  ASSERT_EQ(named.size(), 6u);
  EXPECT_EQ(named[0], bad + ": [INORB] Ca=2, nan, 0.0 is not used: the orbital l (1 to 4), U and J (Ry) are expected");
  ClearMessages();
  tvzd& v = Structure("P1", 10, 10, 10);
  Atom(v, "O1", {0, 0, 0});
  Atom(v, "O2", {0.5, 0, 0});
  Atom(v, "Fe1", {0, 0.5, 0});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  SaveLdaUInputs(view, Path("x.struct"), v);
  EXPECT_EQ(Read(Path("x.inorb")),
            "  1  1  0        nmod(1=LDA+U;2=OP;3=Bext), natorb, ipr\n"
            "BROYD  0.2       BROYD/PRATT, mixing\n"
            "  3 1 2     Fe,d\n"
            "  1              nsic (0=AFM;1=SIC;2=HFM - use 1=SIC)\n"
            "   0.5   0.05    U J (Ry)\n");
  EXPECT_EQ(Read(Path("x.indm")),
            "-9.         Emin cutoff energy\n"
            " 1          number of atoms\n"
            "  3 1 2     Fe,d\n"
            "  0 0");
  EXPECT_EQ(view.lines.front(), FormatText("===== %s =====", Path("x.inorb")));
  EXPECT_EQ(view.lines.back(), FormatText("===== %s =====", Path("x.indm")));
  // Beside a struct in a folder that is gone: both files named, none left.
  ClearMessages();
  SaveLdaUInputs(view, Path("gone/x.struct"), v);
  EXPECT_NE(MessageCollector.text.find(Path("gone/x.inorb")), std::string::npos) << MessageCollector.text;
  EXPECT_NE(MessageCollector.text.find(Path("gone/x.indm")), std::string::npos) << MessageCollector.text;
  EXPECT_FALSE(std::filesystem::exists(root / "gone"));
  ClearMessages();
}

}  // namespace
}  // namespace morvelan::selvane
