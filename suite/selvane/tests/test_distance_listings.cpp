// Distance and angle listings: golden lines of rock salt in every output
// mode, the limit box, the widening of the limit, type-type groups, the list
// choices and the second coordination sphere.
#include <gtest/gtest.h>

#include <cmath>

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/distance_listings.h"
#include "suite/selvane/structure_edits.h"
#include "suite/selvane/tests/listing_test_support.h"

using namespace morvelan;
using namespace morvelan::selvane;
using namespace morvelan::selvane::test;

namespace {

using Lines = std::vector<std::string>;

class DistanceListings : public ListingTest {
protected:
  // The listing of the selected atom at the fixed limit 3.0.
  Lines OneAtom(int atom, int mode, bool withAngles) {
    Options.ReducedOutput = mode;
    SelvaneState.AdjustLimit = false;
    RecordingView view;
    view.selected = atom;
    EXPECT_EQ(ListOneAtomDistances(view, withAngles), atom);
    EXPECT_EQ(view.begins, 1);
    status = view.status;
    return view.lines;
  }
  std::string status;
  // The head lines written by one adjusted listing of atom 1 at the limit.
  Lines AdjustedHeads(const std::string& limit, bool detailed) {
    Options.LimitAdjustDetailed = detailed;
    SelvaneState.LimitText = limit;
    SelvaneState.AdjustLimit = true;
    RecordingView view;
    view.selected = 1;
    ListOneAtomDistances(view, false);
    Lines heads;
    for (const std::string& l : view.lines)
      if (l.find("bonds, Limit:") != std::string::npos) heads.push_back(l);
    return heads;
  }
};

TEST_F(DistanceListings, RockSaltReducedAndFullModes) {
  RockSalt();
  EXPECT_EQ(OneAtom(1, 0, false), (Lines{"Na1 : 6(6.00) bonds, Limit: 3.00", " Na1 - Cl1   2.820(0) 6\u00D7",
                                         "Average:     2.820(0)"}));
  EXPECT_EQ(status, "X:-1,1 Y:-1,1 Z:-1,1 ");  // the cells the search covered
  // With angles: the twelve right angles and three straight ones merged.
  const Lines reduced = OneAtom(1, 0, true);
  ASSERT_EQ(reduced.size(), 5u);
  EXPECT_EQ(reduced[3], " Cl1 - Na1 - Cl1   90.0(0) 12\u00D7");
  EXPECT_EQ(reduced[4], " Cl1 - Na1 - Cl1  180.0(0) 3\u00D7");

  const Lines full = OneAtom(1, 1, false);
  ASSERT_EQ(full.size(), 8u);
  EXPECT_EQ(full[0], "Na1 : 6(6.00) bonds, Limit: 3.00");
  const DistanceStateType& s = DistanceState;
  ASSERT_EQ(s.DistCount, 6);
  for (int i = 1; i <= 6; ++i)
    EXPECT_EQ(full[i], FormatText(" Na1 - Cl1 ,%2d  2.820(0) %s ", s.DistList[i].Oper, s.DistList[i].CellText.str()));
  EXPECT_EQ(full[7], "Average:     2.820(0)");
  const Lines fullAngles = OneAtom(1, 1, true);
  ASSERT_EQ(fullAngles.size(), 8u + 15);  // every pair of the six bonds
  EXPECT_EQ(fullAngles[8].substr(0, 16), " Cl1 ,49- Na1 - ");
}

TEST_F(DistanceListings, RockSaltPositionsRelativeAndAbsolute) {
  RockSalt();
  // Around Cl at the cell centre: fractional positions, then relative to it.
  Lines rel = OneAtom(2, 2, true);
  ASSERT_GE(rel.size(), 8u);
  EXPECT_EQ(rel[0], "Cl1 : 6(6.00), Limit:3.00  0.5000  0.5000  0.5000");
  EXPECT_GT(rel.size(), 8u);  // angles follow in this mode
  Options.FullOutputXyzDiff = true;
  rel = OneAtom(2, 2, false);
  ASSERT_EQ(rel.size(), 8u);
  EXPECT_EQ(rel[0], "Cl1 : 6(6.00), Limit:3.00  0.0000  0.0000  0.0000");
  const DistanceStateType& s = DistanceState;
  for (int i = 1; i <= 6; ++i) {
    const std::string& l = rel[i];
    EXPECT_EQ(l.substr(0, 9), " Cl1 - Na");
    EXPECT_NE(l.find(FormatText(",%2d  2.820(0) ", s.DistList[i].Oper)), std::string::npos) << l;
    // One coordinate is +-0.5 and the others 0: the neighbours sit half a cell edge away.
    int half = 0, zero = 0;
    for (const char* t : {" -0.5000", "  0.5000"}) half += static_cast<int>(l.find(t) != std::string::npos);
    for (size_t p = l.find("0.0000"); p != std::string::npos; p = l.find("0.0000", p + 1)) ++zero;
    EXPECT_EQ(half, 1) << l;
    EXPECT_EQ(zero, 2) << l;
  }
  Options.FullOutputXyzDiff = false;
  // Absolute XYZ: Cartesian positions and no angle lines even when asked.
  const Lines abs = OneAtom(1, 3, true);
  ASSERT_EQ(abs.size(), 8u);
  EXPECT_EQ(abs[0], "Na1 : 6(6.00), Limit:3.00  0.0000  0.0000  0.0000");
  for (int i = 1; i <= 6; ++i) EXPECT_NE(abs[i].find("2.8201 "), std::string::npos) << abs[i];
  EXPECT_EQ(abs[7], "Average:     2.820(0)");
}

TEST_F(DistanceListings, SiteOccupancyNoteBelowAFullSite) {
  RockSalt(0.5);
  EXPECT_EQ(SiteOccupancyNote(2), "(0.50)");
  EXPECT_EQ(SiteOccupancyNote(1), "");
  EXPECT_EQ(OccupancyNote(2), "(0.50)");
  EXPECT_EQ(OneAtom(1, 0, false), (Lines{"Na1 : 6(3.00) bonds, Limit: 3.00",
                                         " Na1 - Cl1   2.820(0) 6\u00D7(0.50)", "Average:     2.820(0)"}));
}

TEST_F(DistanceListings, LimitBoxThroughTheProgramState) {
  SelvaneState.LimitText = "0";
  SelvaneState.AdjustLimit = false;
  double limit = 0;
  EXPECT_FALSE(ReadDistanceLimit(limit));
  EXPECT_DOUBLE_EQ(limit, 3.0);
  EXPECT_EQ(SelvaneState.LimitText, "0");  // the box keeps its text
  Options.LimitDistances = 2.5;
  SelvaneState.LimitText = "0.005";
  SelvaneState.AdjustLimit = true;
  EXPECT_TRUE(ReadDistanceLimit(limit));
  EXPECT_DOUBLE_EQ(limit, 2.5);
  Options.LimitDistances = 0.05;  // MinDistance + 0.1 is then the larger
  EXPECT_TRUE(ReadDistanceLimit(limit));
  EXPECT_DOUBLE_EQ(limit, 0.11);
}

TEST_F(DistanceListings, WideningRounds) {
  // Every widened limit (0.96 -> 1.06 -> 1.17 -> 1.29 -> 1.42 -> 1.56) adds a shell.
  Shells({0.95, 1.0, 1.1, 1.2, 1.35, 1.5});
  EXPECT_EQ(AdjustedHeads("0.97", false), (Lines{"Mg1 : 6(6.00) bonds, Limit: 1.56"}));
  // Detailed: the first pass and each of the five widenings; the final pass is silent.
  EXPECT_EQ(AdjustedHeads("0.97", true),
            (Lines{"Mg1 : 1(1.00) bonds, Limit: 0.97", "Mg1 : 2(2.00) bonds, Limit: 1.06",
                   "Mg1 : 3(3.00) bonds, Limit: 1.17", "Mg1 : 4(4.00) bonds, Limit: 1.29",
                   "Mg1 : 5(5.00) bonds, Limit: 1.42", "Mg1 : 6(6.00) bonds, Limit: 1.56"}));
  // The adjust box off: the limit as typed.
  SelvaneState.AdjustLimit = false;
  RecordingView view;
  view.selected = 1;
  ListOneAtomDistances(view, false);
  EXPECT_EQ(view.lines.front(), "Mg1 : 1(1.00) bonds, Limit: 0.97");
  // No rounds: LimitAdjustRepeat 0 lists at the limit typed.
  Options.LimitAdjustRepeat = 0;
  EXPECT_EQ(AdjustedHeads("0.97", false), (Lines{"Mg1 : 1(1.00) bonds, Limit: 0.97"}));
}

TEST_F(DistanceListings, WideningStartValue) {
  // Nothing within 0.9: the widening starts from 0.9 (0.99 finds 0.95, 1.09
  // nothing new), so the final limit is 0.99.
  Shells({0.95, 1.5});
  EXPECT_EQ(AdjustedHeads("0.9", false), (Lines{"Mg1 : 1(1.00) bonds, Limit: 0.99"}));
  // With 0.95 found it starts from 0.96: 1.06 finds 1.03, 1.17 nothing new.
  // (From the limit 0.97 it would have ended at 1.07.)
  Shells({0.95, 1.03, 1.5});
  EXPECT_EQ(AdjustedHeads("0.97", false), (Lines{"Mg1 : 2(2.00) bonds, Limit: 1.06"}));
  // The first widening finds nothing new: the limit as typed.
  EXPECT_EQ(AdjustedHeads("1.2", false), (Lines{"Mg1 : 2(2.00) bonds, Limit: 1.20"}));
}

TEST_F(DistanceListings, AllAtomsBySelection) {
  RockSalt();
  SelvaneState.AdjustLimit = false;
  const struct {
    int selection;
    Lines heads;
  } cases[] = {{0, {"Na1 : 6(6.00) bonds, Limit: 3.00", "Cl1 : 6(6.00) bonds, Limit: 3.00"}},
               {1, {"Na1 : 6(6.00) bonds, Limit: 3.00"}},
               {2, {"Cl1 : 6(6.00) bonds, Limit: 3.00"}}};
  for (const auto& c : cases) {
    Options.AtomsOutput = c.selection;
    RecordingView view;
    ListAllDistances(view, false);
    Lines heads;
    for (const std::string& l : view.lines)
      if (l.find("bonds") != std::string::npos) heads.push_back(l);
    EXPECT_EQ(heads, c.heads) << c.selection;
    EXPECT_EQ(view.begins, 1);
  }
}

TEST_F(DistanceListings, AtomAtomChoiceAndCancel) {
  RockSalt();
  SelvaneState.AdjustLimit = false;
  std::string caption;
  std::vector<std::string> items;
  int preselected = 0, answer = 2;
  ListChoice = [&](const std::string& c, const std::vector<std::string>& i, int s) {
    caption = c;
    items = i;
    preselected = s;
    return answer;
  };
  RecordingView view;
  view.selected = 1;
  EXPECT_EQ(ListAtomAtomDistances(view, false), 1);
  EXPECT_EQ(caption, "Choose atom");
  EXPECT_EQ(items, (std::vector<std::string>{"Na1 ", "Cl1 "}));
  EXPECT_EQ(preselected, 1);
  EXPECT_EQ(view.lines, (Lines{"Na1 : 6(6.00) bonds, Limit: 3.00", " Na1 - Cl1   2.820(0) 6\u00D7",
                               "Average:     2.820(0)"}));
  // Cancelled: nothing written, not even the output head.
  answer = 0;
  RecordingView cancelled;
  cancelled.selected = 1;
  EXPECT_EQ(ListAtomAtomDistances(cancelled, false), -1);
  EXPECT_TRUE(cancelled.lines.empty());
  EXPECT_EQ(cancelled.begins, 0);
  // No atom selected: no choice is offered.
  caption.clear();
  RecordingView none;
  EXPECT_EQ(ListAtomAtomDistances(none, false), -1);
  EXPECT_TRUE(caption.empty());
}

TEST_F(DistanceListings, TypeTypeGroupsInModeNine) {
  // Two Mg atoms 10 A apart; their O neighbours at 1.00 and 1.06 (Mg1) and
  // 1.12 (Mg2). With Step 0.1 each distance is compared with the group's
  // first: 1.00 and 1.06 form a group, 1.12 starts the next one (compared
  // with its predecessor 1.06 it would have joined).
  tvzd& v = Structure("P1", 20, 20, 20);
  Atom(v, "Mg1", {0.25, 0.5, 0.5}, 2);
  Atom(v, "Mg2", {0.75, 0.5, 0.5}, 2);
  Atom(v, "O1", {0.25 + 1.00 / 20, 0.5, 0.5}, -2);
  Atom(v, "O2", {0.25, 0.5 + 1.06 / 20, 0.5}, -2);
  Atom(v, "O3", {0.75, 0.5 + 1.12 / 20, 0.5}, -2);
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  SelvaneState.AdjustLimit = false;
  SelvaneState.LimitText = "1.5";
  std::vector<std::string> items;
  ListChoice = [&](const std::string& caption, const std::vector<std::string>& i, int s) {
    EXPECT_EQ(caption, "Choose type of atom");
    EXPECT_EQ(s, 1);
    items = i;
    for (size_t k = 0; k < i.size(); ++k)
      if (DelBlanks(i[k]) == "O") return static_cast<int>(k) + 1;
    return 0;
  };
  SelvaneState.OutputNdist = true;
  RecordingView view;
  view.selected = 1;
  EXPECT_EQ(ListTypeTypeDistances(view, false), 1);
  EXPECT_EQ(items.size(), 2u);
  EXPECT_EQ(view.lines, (Lines{"Mg1 -O 3 bonds, Limit:1.50 Step:0.1", " 1.030   2 ", " 1.120   1 "}));
  EXPECT_EQ(Options.ReducedOutput, 0);  // restored
  // Atom-type: the selected atom only.
  RecordingView one;
  one.selected = 1;
  EXPECT_EQ(ListAtomTypeDistances(one, false), 1);
  EXPECT_EQ(one.lines, (Lines{"Mg1 -O 2 bonds, Limit:1.50 Step:0.1", " 1.030   2 "}));
  // Without "Output X=n Y=d" the listing keeps the option's mode.
  SelvaneState.OutputNdist = false;
  RecordingView plain;
  plain.selected = 2;
  ListAtomTypeDistances(plain, false);
  ASSERT_FALSE(plain.lines.empty());
  EXPECT_EQ(plain.lines.front(), "Mg2 : 1(1.00) bonds, Limit: 1.50");
}

TEST_F(DistanceListings, SecondSphereRecords) {
  // O1 at the centre, Mg1 2 A along +x with O2 2 A beyond it along +y, and
  // Mg2 2 A along -x bonded to O1 alone (no angle, so no record).
  tvzd& v = Structure("P1", 20, 20, 20);
  Atom(v, "O1", {0.5, 0.5, 0.5}, -2);
  Atom(v, "Mg1", {0.6, 0.5, 0.5}, 2);
  Atom(v, "O2", {0.6, 0.6, 0.5}, -2);
  Atom(v, "Mg2", {0.4, 0.5, 0.5}, 2);
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  SelvaneState.AdjustLimit = false;
  SelvaneState.LimitText = "2.5";
  RecordingView view;
  view.selected = 1;
  EXPECT_EQ(ListSecondSphere(view), 1);
  EXPECT_EQ(view.begins, 1);
  EXPECT_EQ(view.lines, (Lines{"O1,1,000\tMg1,1,000\tO2,1,000\t90.0\t 2.000\t 2.000\t 2.828"}));
  RecordingView none;
  EXPECT_EQ(ListSecondSphere(none), -1);
  EXPECT_EQ(none.begins, 1);  // the output was started before the atom was asked for
  EXPECT_TRUE(none.lines.empty());
}

}  // namespace
