// Bond-valence listings of MgO from a test table (Mg R0 1.693, B 0.37):
// the one-atom listing with its heads, bond line, sum and valence table, the
// all-atoms table, and the valence marker with every valence tried.
#include <gtest/gtest.h>

#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/selvane/bvs_listings.h"
#include "suite/selvane/tests/listing_test_support.h"

using namespace morvelan;
using namespace morvelan::selvane;
using namespace morvelan::selvane::test;

namespace {

using Lines = std::vector<std::string>;

class BvsListings : public ListingTest {
protected:
  void SetUp() override {
    ListingTest::SetUp();
    WriteData("BVS08.tab", "oxygen test table\r\nB= 0 0.37\r\nC= 3.2 3.2 3.2\r\n\r\nMg 0 1.693\r\n");
    LoadBvsTables();
    ASSERT_EQ(BvsCount(1), 1);
  }
  tvzd& MgO() {
    tvzd& v = Structure("Fm-3m", 4.212, 4.212, 4.212);
    Atom(v, "Mg1", {0, 0, 0}, 2);
    Atom(v, "O1", {0.5, 0.5, 0.5}, -2);
    EXPECT_TRUE(GenerateNeighbours(v, vzdgen()));
    return v;
  }
};

TEST_F(BvsListings, OneAtomOfMagnesiumOxide) {
  tvzd& v = MgO();
  RecordingView view;
  view.selected = 1;
  ListBvsOneAtom(view, 1);
  // 6 exp((1.693 - 2.106) / 0.37) = 1.9651; each bond 0.3275.
  EXPECT_NEAR(v.Bvs[1], 1.9651, 1e-4);
  EXPECT_EQ(view.shows, 1);
  EXPECT_EQ(view.selected, 1);
  EXPECT_EQ(view.lines, (Lines{" Mg1 : 6(6.00) bonds", "Atom   BVS(O)  dist   ro     B     ch   dlim",
                               " O1    0.33    2.106  1.693  0.370  2  3.200 6\u00D7", "BVS:   1.97",
                               "=>2: 1.97 (0.03) 1.693 0.370 3.200"}));
  // The anion itself: its bonds and sum, no valence table.
  RecordingView oxygen;
  oxygen.selected = 2;
  ListBvsOneAtom(oxygen, 1);
  ASSERT_EQ(oxygen.lines.size(), 4u);
  EXPECT_EQ(oxygen.lines[3], "BVS:  -1.97");
  // No atom selected: nothing.
  RecordingView none;
  ListBvsOneAtom(none, 1);
  EXPECT_TRUE(none.lines.empty());
  EXPECT_EQ(none.begins, 0);
}

TEST_F(BvsListings, AllAtomsTableWithAnAtomWithoutBonds) {
  // Mg2 lies 5 A from every oxygen, beyond the 3.2 A cut-off.
  tvzd& v = Structure("P1", 20, 20, 20);
  Atom(v, "Mg1", {0.5, 0.5, 0.5}, 2);
  Atom(v, "O1", {0.5 + 2.106 / 20, 0.5, 0.5}, -2);
  Atom(v, "Mg2", {0.25, 0.5, 0.5}, 2);
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  RecordingView view;
  ListBvsAllAtoms(view, true, 1);
  const double one = std::exp((1.693 - 2.106) / 0.37);
  EXPECT_NEAR(v.Bvs[1], one, 1e-9);
  EXPECT_EQ(v.Bvs[3], 0);
  EXPECT_EQ(view.lines, (Lines{"Atom   BVS(O)  ( ro     B     ch   dlim)",
                               FormatText("Mg1    %4.2f    ( 1.693  0.370  2  3.200)", one),
                               FormatText("O1    %5.2f", -one), "Mg2"}));
  // The atom left without a sum is shown as the grid shows it (no 0.00) and
  // named with the cause that holds, listed or not.
  EXPECT_EQ(PendingMessages(),
            (Lines{"No bond-valence sum against O for Mg2: no O lies within the cut-off of 3.20 A of Mg's rows in BVS08.tab"}));
  // Not listed: the sums only.
  ClearMessages();
  RecordingView quiet;
  v.Bvs[1] = 0;
  ListBvsAllAtoms(quiet, false, 1);
  EXPECT_NEAR(v.Bvs[1], one, 1e-9);
  EXPECT_TRUE(quiet.lines.empty());
  EXPECT_EQ(quiet.shows, 1);
  EXPECT_EQ(PendingMessages().size(), 1u);
}

TEST_F(BvsListings, AnElementWithoutParametersHasNoBondsAndIsNamed) {
  // Calcium has no row in the table: no bond lines, a sum of 0 and a message
  // (the oxygens within the search limit were listed as bonds of 0 before).
  tvzd& v = Structure("Fm-3m", 4.81, 4.81, 4.81);
  Atom(v, "Ca1", {0, 0, 0}, 0);
  Atom(v, "O1", {0.5, 0.5, 0.5}, 0);
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  ClearMessages();
  RecordingView view;
  view.selected = 1;
  ListBvsOneAtom(view, 1);
  EXPECT_EQ(v.Bvs[1], 0);
  EXPECT_EQ(view.lines, (Lines{" Ca1 : 0(0.00) bonds", "Atom   BVS(O)  dist   ro     B     ch   dlim", "BVS:"}));
  EXPECT_EQ(PendingMessages(), (Lines{"No bond-valence sum against O for Ca1: BVS08.tab has no row for Ca"}));
  // The oxygen then has no cation with a row: its own cause.
  ClearMessages();
  view.selected = 2;
  ListBvsOneAtom(view, 1);
  EXPECT_EQ(v.Bvs[2], 0);
  EXPECT_EQ(PendingMessages(),
            (Lines{"No bond-valence sum against O for O1: no cation within the search limit of 3.50 A has a row in "
                   "BVS08.tab"}));
  ClearMessages();
}

TEST_F(BvsListings, MarkerFollowsTheChosenValence) {
  // Rows at valence 2 and 3 chosen so the sums are 2.2 and 2.9: every valence
  // tried picks 3; the charge alone picks 2.
  const double d = 2.106;
  BvsState.Table[1].clear();
  for (const auto& [valence, sum] : {std::pair<int, double>{2, 2.2}, {3, 2.9}}) {
    TBvsParam r;
    r.Symbol = "Mg";
    r.Valence = valence;
    r.R0 = d + 0.37 * std::log(sum / 6);
    r.B = 0.37;
    r.Dlim = 3.5;
    BvsState.Table[1].push_back(r);
  }
  MgO();
  for (bool all : {true, false}) {
    Options.TestAllValencies = all;
    vzdp[0].Charge[1] = 2;
    RecordingView view;
    view.selected = 1;
    ListBvsOneAtom(view, 1);
    Lines table;
    for (const std::string& l : view.lines)
      if (l.size() > 2 && l[2] >= '1' && l[2] <= '8' && l[3] == ':') table.push_back(l.substr(0, 4));
    EXPECT_EQ(table, all ? (Lines{"  2:", "=>3:"}) : (Lines{"=>2:", "  3:"})) << all;
  }
}

}  // namespace
