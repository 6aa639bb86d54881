// Tab-separated outputs against lines written from their formats, the P1
// lists of a group of eight operators and the P1 WIEN2k file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/selvane/tab_outputs.h"
#include "suite/selvane/tests/listing_test_support.h"
#include "suite/structure/wien2k_struct.h"

namespace morvelan::selvane {
namespace {

class TabOutputs : public test::ListingTest {
protected:
  test::RecordingView view;
};

TEST_F(TabOutputs, CellAndAtomsWithTabs) {
  tvzd& v = Structure("P1", 5.1234567, 6, 7, 90, 101.25, 90);
  v.FileName = "/some/where/x.vze";
  v.Title = "Tabbed";
  const int a = Atom(v, "Fe 1", {0.1, 0.2, 0.3}, 2);
  v.XyzEsd[a] = {0.0012, 0, 0};
  v.Biso[a] = 0.5;
  v.Wyckoff[a] = "1a";
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  TabCopyStructure(view);
  EXPECT_EQ(view.lines, (std::vector<std::string>{"x.vze", "Tabbed", "5.12346\t6.00000\t7.00000",
                                                  "90.000\t101.250\t90.000", "Fe1\t0.100000\t0.200000\t0.300000"}));
  view.lines.clear();
  TabCopyStructureEsd(view, -1);
  ASSERT_EQ(view.lines.size(), 7u);
  EXPECT_EQ(view.lines[2], v.GroupShortName.str());
  EXPECT_EQ(view.lines[3], "a \tb \tc \talpha \tbeta \tgamma");
  EXPECT_EQ(view.lines[5], "x\t y\t z\t occ.\t Biso\t charge\t Wyckoff");
  // Automatic decimals: x with its uncertainty, y without (uncertainty 0) has no parentheses.
  EXPECT_EQ(view.lines[6], "Fe1\t 0.1000(12)\t 0.2\t 0.3\t 1\t 0.5\t 2\t 1a");
  EXPECT_EQ(view.lines[4], "5.1235 \t6 \t7 \t90 \t101.25 \t90 \t");  // each value, a blank and a tab
  // Nothing for an empty structure.
  view.lines.clear();
  Structure("P1", 5, 5, 5);
  TabCopyStructure(view);
  TabCopyP1Fractional(view);
  EXPECT_TRUE(view.lines.empty());
}

TEST_F(TabOutputs, P1ListsOfAGroupOfEight) {
  tvzd& v = Structure("C2/m", 10, 6, 7, 90, 110, 90);
  Atom(v, "O1", {0.1, 0.2, 0.3});
  Atom(v, "Fe1", {0, 0, 0});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  ASSERT_EQ(v.SymOpCount, 8);
  TabCopyP1Fractional(view);
  int o = 0, fe = 0;
  for (size_t k = 4; k < view.lines.size(); ++k) {
    o += view.lines[k].rfind("O1,", 0) == 0;
    fe += view.lines[k].rfind("Fe1,", 0) == 0;
  }
  EXPECT_EQ(o, 8);
  EXPECT_EQ(fe, 2);
  EXPECT_EQ(view.lines[4], "O1,1\t0.100000\t0.200000\t0.300000");
  view.lines.clear();
  TabCopyP1Absolute(view);
  ASSERT_EQ(view.lines.size(), 4u + 10);
  const Vec3& c = vzdgen().GenCart[PairIndex(8, 1, 1)];
  EXPECT_EQ(view.lines[4], FormatText("O1,1\t%8.6f\t%8.6f\t%8.6f", c[0], c[1], c[2]));
}

TEST_F(TabOutputs, P1StructFileReadsBack) {
  tvzd& v = RockSalt();
  v.FileName = (root / "x.vze").string();
  SaveP1Struct(view);
  const std::string name = (root / "x_P1.struct").string();
  ASSERT_EQ(view.lines.back(), name);
  ASSERT_TRUE(std::filesystem::exists(name));
  std::string read = name;
  tvzd& w = vzdp[1];
  ASSERT_LT(ReadStruct(read, w, Options), 2);
  EXPECT_EQ(vzdp[0].SymOpCount, 1);
  // Beside a structure whose folder is gone: the pane does not list the
  // file, the message names it, nothing is made.
  view.lines.clear();
  ClearMessages();
  vzdp[0].FileName = (root / "gone" / "x.vze").string();
  SaveP1Struct(view);
  const std::string gone = (root / "gone" / "x_P1.struct").string();
  EXPECT_EQ(std::find(view.lines.begin(), view.lines.end(), gone), view.lines.end());
  EXPECT_NE(MessageCollector.text.find(gone), std::string::npos) << MessageCollector.text;
  EXPECT_FALSE(std::filesystem::exists(root / "gone"));
  ClearMessages();
}

}  // namespace
}  // namespace morvelan::selvane
