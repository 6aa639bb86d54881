// Structure comparison: a structure with itself, an atom across the cell
// edge, different groups, another element's pairing and the aligned copy.
#include <gtest/gtest.h>

#include <fstream>

#include "suite/common/pascal_format.h"
#include "suite/selvane/compare_structures.h"
#include "suite/selvane/tests/listing_test_support.h"

namespace morvelan::selvane {
namespace {

class Compare : public test::ListingTest {
protected:
  void SetUp() override {
    ListingTest::SetUp();
    ASSERT_EQ(AllocVzdp(), 1);  // the second structure's slot
  }
  // The second structure in slot 1 (generated with its own record).
  tvzd& Second(const std::string& group, const std::vector<std::pair<std::string, Vec3>>& atoms) {
    tvzd& v = vzdp[1];
    ClearVzd(v);
    v.Title = "second";
    v.FileName = "/data/s2.vze";
    v.SpaceGroup = group;
    v.CellLen = {10, 10, 10};
    v.CellAng = {90, 90, 90};
    for (const auto& [label, xyz] : atoms) Atom(v, label, xyz);
    EXPECT_TRUE(GenerateNeighbours(v, VzdGen(1)));
    return v;
  }
  tvzd& First(const std::string& group, const std::vector<std::pair<std::string, Vec3>>& atoms) {
    tvzd& v = Structure(group, 10, 10, 10);
    v.FileName = "/data/s1.vze";
    for (const auto& [label, xyz] : atoms) Atom(v, label, xyz);
    EXPECT_TRUE(GenerateNeighbours(v, vzdgen()));
    return v;
  }
  test::RecordingView view;
};

TEST_F(Compare, ItselfByPositionAndAcrossTheCellEdge) {
  First("P-1", {{"Fe1", {0.99, 0.2, 0.3}}, {"O1", {0.1, 0.4, 0.2}}});
  tvzd& s2 = Second("P-1", {{"Fe1", {0.99, 0.2, 0.3}}, {"O1", {0.1, 0.4, 0.2}}});
  CompareWith(view, s2, VzdGen(1), 2);
  ASSERT_GE(view.lines.size(), 4u);
  EXPECT_EQ(view.lines[0], "s1.vze,eq - s2.vze");
  EXPECT_EQ(view.lines[1], FormatText("%2d:%s,%d - %2d:%s: Diff=%9.5f A  [%2d%2d%2d]", 1, "Fe1 ", 1, 1, "Fe1 ", 0.0, 0, 0, 0));
  EXPECT_EQ(view.lines[3], "Average Diff=  0.00000 A");
  // x 0.99 against 0.01: a translation of one cell, 0.02 a.
  view.lines.clear();
  First("P-1", {{"Fe1", {0.99, 0.2, 0.3}}});
  tvzd& moved = Second("P-1", {{"Fe1", {0.01, 0.2, 0.3}}});
  CompareWith(view, moved, VzdGen(1), 1);
  EXPECT_EQ(view.lines[1], FormatText("%2d:%s,%d - %2d:%s: Diff=%9.5f A  [%2d%2d%2d]", 1, "Fe1 ", 1, 1, "Fe1 ", 0.2, -1, 0, 0));
  EXPECT_EQ(view.lines[2], "Average Diff=  0.20000 A");
  EXPECT_EQ(view.lines[3], "Absolute   diff,x     diff,y     diff,z");
  EXPECT_EQ(view.lines[4], FormatText("%2d:%s  %9.5f  %9.5f  %9.5f A", 1, "Fe1 ", -0.2, 0.0, 0.0));
  EXPECT_EQ(view.lines[6], FormatText("%2d:%s  %9.5f  %9.5f  %9.5f", 1, "Fe1 ", -0.02, 0.0, 0.0));
  // The aligned copy in the .vze body layout.
  const size_t copy = view.lines.size() - 5;
  EXPECT_EQ(view.lines[copy], "");
  EXPECT_EQ(view.lines[copy + 1], "test");
  EXPECT_EQ(view.lines[copy + 2], "10.000000 10.000000 10.000000 90.000 90.000 90.000");
  EXPECT_EQ(view.lines[copy + 3], FormatText("P-1     %5.3f", -vzdp[0].FormulaUnits));
  EXPECT_EQ(view.lines[copy + 4], "Fe1  0.990000 0.200000 0.300000 1.000");
}

TEST_F(Compare, DifferentGroupsAndOtherElements) {
  First("P21/c", {{"Fe1", {0.1, 0.2, 0.3}}});
  tvzd& n = Second("P121/n1", {{"Fe1", {0.1, 0.2, 0.3}}});
  CompareWith(view, n, VzdGen(1), 1);
  EXPECT_TRUE(view.lines.empty());
  EXPECT_TRUE(morvelan::test::HasMessage("Different space group: P21/c <> P121/n1"));
  EXPECT_TRUE(morvelan::test::HasMessage("Cannot compare"));
  ClearMessages();
  // Regardless of element: Fe1 may pair with Co1; by type it finds nothing.
  First("P1", {{"Fe1", {0.1, 0.2, 0.3}}});
  tvzd& co = Second("P1", {{"Co1", {0.1, 0.2, 0.31}}, {"O1", {0.5, 0.5, 0.5}}});
  CompareWith(view, co, VzdGen(1), 3);
  EXPECT_NE(view.lines[1].find(" 1:Co1 : Diff="), std::string::npos) << view.lines[1];
  view.lines.clear();
  CompareWith(view, co, VzdGen(1), 1);
  EXPECT_EQ(view.lines[1], " 1:Fe1 ,x - xxxx: not found ");
}

TEST_F(Compare, AMatchBeyondTheCopysAtomsIsSkipped) {
  First("P1", {{"O1", {0.5, 0.5, 0.5}}});
  tvzd& s2 = Second("P1", {{"Fe1", {0.1, 0.2, 0.3}}, {"O1", {0.5, 0.5, 0.51}}});
  CompareWith(view, s2, VzdGen(1), 1);
  EXPECT_NE(view.lines[1].find(" 2:O1  : Diff="), std::string::npos) << view.lines[1];
  // The copy keeps its one atom as it was.
  EXPECT_EQ(view.lines.back(), "O1   0.500000 0.500000 0.500000 1.000");
}

// The second structure comes through the open dialog into a work slot of
// its own; slot 0 is left as it was.
TEST_F(Compare, SecondFileThroughTheOpenDialog) {
  tvzd& s1 = Structure("Pm-3m", 4, 4, 4);
  s1.FileName = (root / "s1.vze").string();
  Atom(s1, "Sr1", {0, 0, 0});
  ASSERT_TRUE(GenerateNeighbours(s1, vzdgen()));
  const std::string second = (root / "s2.vze").string();
  std::ofstream(second) << "Second\n 4 4 4 90 90 90\nPm-3m 1\nSr1 0.01 0 0 1 2 0.5\n";
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  FileDialogResult chosen;
  chosen.files = {second};
  prompter.files.push_back({true, chosen});
  CompareStructures(view, 2);
  ASSERT_GE(view.lines.size(), 3u);
  EXPECT_EQ(view.lines[0], "s1.vze,eq - s2.vze");
  EXPECT_EQ(view.lines[2], FormatText("Average Diff=%9.5f A", 0.04));
  EXPECT_EQ(vzdp[0].Title.str(), "test");
  EXPECT_EQ(vzdp[0].Xyz[1][0], 0);
  EXPECT_TRUE(PendingMessages().empty());
  // Cancelled: nothing written.
  view.lines.clear();
  CompareStructures(view, 2);
  EXPECT_TRUE(view.lines.empty());
}

}  // namespace
}  // namespace morvelan::selvane
