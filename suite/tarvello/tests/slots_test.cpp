// The slot model: used and free slots, groups, points of a series, reference
// peaks with their labels, copying and exchanging slots.
#include "tarvello_test_helpers.h"

namespace tarvello_test {
namespace {

using SlotModelTest = TarvelloTest;

// Checks the slot model on state set directly in the global Tarvello.Slots, mostly without the
// store operations. Diffractograms use slots 1 to 100 and references 101 to 150; one number
// indexes the series as well as the header, and the labels of references lie in a separate table
// keyed by slot and point. Operations that insert, delete or swap must therefore keep series,
// header, labels and remembered slot numbers in step, which is what most checks compare.
TSeries& Ser(int s) { return Tarvello.Slots.Series[s]; }

// Marks slot s used without the store operations.
void Use(int s, std::vector<double> x = {}) {
  Ser(s).Active = true;
  // Each y is ten times its x, so expected intensities below can be read off the positions: x 3
  // gives 30.
  for (double v : x) Ser(s).Add(v, v * 10);
}

TEST_F(SlotModelTest, UsedMeansActiveOrTaggedAndSelected) {
  EXPECT_EQ(FreeXrdSlot(), 1);
  Use(1);
  Use(3);
  EXPECT_EQ(FreeXrdSlot(), 2) << "a hole is filled first";
  Ser(2).Tag = 1;  // hidden for a moment: still used
  EXPECT_TRUE(XrdSlotUsed(2));
  EXPECT_EQ(FreeXrdSlot(), 4);
  Tarvello.Slots.SlotSelected[2] = false;
  EXPECT_FALSE(XrdSlotUsed(2)) << "a deselected slot counts as unused";
  EXPECT_EQ(FreeXrdSlot(), 2);
  // Slot 2 has to be selected again before the filling; deselected, it would still count as free
  // and the search would return 2 instead of -1.
  SetAllSlotsSelected(true);
  for (int s = 1; s <= 100; ++s) Use(s);
  EXPECT_EQ(FreeXrdSlot(), -1);
  EXPECT_EQ(FreePntSlot(), 101);
  // Numbers outside a kind's own range answer false, including 101 for diffractograms and 100 for
  // references.
  for (int s : {0, -1, 101, 151, 1000}) EXPECT_FALSE(XrdSlotUsed(s)) << s;
  for (int s : {0, 100, 151}) EXPECT_FALSE(PntSlotUsed(s)) << s;
  // Listed: used and shown in the legend; observed: group below 1.
  Ser(5).ShowInLegend = false;
  Tarvello.Slots.XrdSlots[6].Group = 4;
  EXPECT_FALSE(XrdSlotShown(5));
  EXPECT_TRUE(XrdSlotShown(6));
  EXPECT_FALSE(XrdSlotObserved(6));
  // All 100 slots are used and slot 6 alone has a group above 0. Slot 5 is missing from the legend
  // but still counts as observed.
  EXPECT_EQ(ListObsXrd().size(), 99u);
}

TEST_F(SlotModelTest, GroupsTieLeaderMembersAndReferences) {
  for (int s : {1, 2, 3, 4, 5}) Use(s);
  Use(101);
  // The next number handed out is 7: the leader gets -7 and the members 7.
  GroupCounter = 6;
  auto group = [](int s) { return Tarvello.Slots.XrdSlots[s].Group; };
  GroupXrdPair(1, 2);
  EXPECT_EQ(group(1), -7);
  EXPECT_EQ(group(2), 7);
  GroupXrdPair(1, 3);
  EXPECT_EQ(group(3), 7);
  EXPECT_EQ(GroupCounter, 7) << "pairing with a leader hands out no new number";
  // Starting from member 2, slot 4 joins the existing group 7; slot 2 does not turn into a leader.
  GroupXrdPair(2, 4);  // from a member
  EXPECT_EQ(group(4), 7);
  EXPECT_EQ(group(2), 7);

  EXPECT_EQ(GroupLeaderOf(3), 1);
  EXPECT_EQ(GroupLeaderOf(1), -1) << "a leader has no leader";
  EXPECT_EQ(GroupLeaderOf(5), -1) << "ungrouped";
  EXPECT_EQ(FirstGroupMember(1), 2);
  EXPECT_EQ(LastGroupMember(1), 4);
  EXPECT_EQ(FirstGroupMember(3), -1) << "a member has no members";

  // A reference belongs to a group by holding the positive number, as a member does.
  Tarvello.Slots.PntSlots[101].Group = 7;
  EXPECT_TRUE(PntInXrdGroup(1, 101));
  EXPECT_FALSE(PntInXrdGroup(2, 101)) << "only a leader owns references";
  EXPECT_TRUE(PntSharesGroup(2, 101));
  EXPECT_EQ(XrdOfPntGroup(101), 1);

  ClearXdat();
  // Slot 5 is ungrouped, so it becomes leader of a new group 8, and the working record receives
  // the member number 8 for the next store.
  JoinWorkToGroup(5);
  EXPECT_EQ(group(5), -8);
  EXPECT_EQ(WorkXrd.H.Group, 8);
}

TEST_F(SlotModelTest, NearestPointRulesAndWindows) {
  // Seven points at indexes 0 to 6, so the index is x minus 1.
  Use(1, {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0});
  struct Case {
    int rule;
    double x;
    int expected;
  };
  // Rule 0 takes the nearest point, rule 1 the last one at or below x, rule 2 the next one above a
  // value between points. Rules 3 and 4 look strictly below and strictly above: at 3.0 rule 3
  // gives index 1 where rule 1 gives 2. Without a fitting point the result is -1.
  for (const Case& c : std::vector<Case>{{0, 2.5, 1},   // equal distances: the lower index
                                         {1, 2.5, 1}, {2, 2.5, 2}, {3, 1.0, -1}, {3, 0.5, -1},
                                         {3, 3.0, 1}, {1, 3.0, 2}, {4, 7.0, -1}, {4, 6.5, 6},
                                         {0, 100, 6}, {2, 100, -1}})
    EXPECT_EQ(NearestPoint(1, 0, c.rule, c.x), c.expected) << "rule " << c.rule << " x " << c.x;

  // The zoom covers x 3, 4 and 5, indexes 2 to 4.
  ZoomRange zoom{2.5, 5.5};
  EXPECT_EQ(NearestPointAny(1, 1, 1.0, zoom), 2) << "scope 1 looks inside the zoom only";
  EXPECT_EQ(NearestPointBelow(1, 1, 2.0, zoom), -1);
  EXPECT_EQ(NearestPointAny(1, 1, 3.0, ZoomRange{8, 9}), -1);

  const int last = 6;
  // The nearest point has index 5. A window of five centred there would run from 3 to 7, past the
  // last index 6, so it is moved back to start at 2.
  EXPECT_EQ(PointWindowStart(1, 5, 0, 6.0), last - 4) << "x nearest the second-to-last point";
  EXPECT_EQ(PointWindowStart(1, 3, 0, 4.0), 2);
  // At the lower end the start is held at 0 in the same way.
  EXPECT_EQ(PointWindowStart(1, 5, 0, 0.0), 0);
  EXPECT_EQ(PointWindowStart(1, 1, 0, 4.4), 3);
  EXPECT_EQ(PointWindowStart(1, 0, 0, 4.0), -1);
  EXPECT_EQ(PointWindowStart(1, 8, 0, 4.0), -1) << "fewer points than the width";
  EXPECT_EQ(PointWindowStart(1, 4, 1, 4.0, zoom), -1) << "the zoom holds 3 points";

  int first, lastIndex;
  // The lower bound itself is included: x 2, 3 and 4 fall in the range, indexes 1 to 3.
  EXPECT_TRUE(SeriesRangeIndexes(1, first, lastIndex, 2.0, 4.5));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(lastIndex, 3);
  EXPECT_FALSE(SeriesRangeIndexes(1, first, lastIndex, 4.2, 4.8));
  double ymin, ymax;
  EXPECT_TRUE(ZoomMinMaxY(1, zoom, ymin, ymax));
  EXPECT_DOUBLE_EQ(ymin, 30);
  EXPECT_DOUBLE_EQ(ymax, 50);
  EXPECT_FALSE(ZoomMinMaxY(1, ZoomRange{8, 9}, ymin, ymax));
  // A failed call overwrites the result of the previous one with 0.
  EXPECT_EQ(ymin, 0);

  Use(2, {3.0, 4.0});
  Ser(1).SetY(2, 99);
  Ser(1).SetY(5, 99);
  EXPECT_EQ(IndexOfMaxYAll(1), 2) << "the first one on ties";
  // Slot 2 spans x 3 to 4, so slot 1 is searched at indexes 2 and 3, and the result is an index of
  // slot 1. The equal maximum at index 5 lies outside.
  EXPECT_EQ(IndexOfMaxYWithin(1, 2), 2);
  EXPECT_EQ(IndexOfMinY(1, 3, 6), 3);
  // Bounds in reversed order give -1.
  EXPECT_EQ(IndexOfMaxY(1, 4, 3), -1);
  EXPECT_FALSE(SeriesRangeWithin(1, 0, first, lastIndex));
}

TEST_F(SlotModelTest, CopySeriesPointsKeepsFirstOfRuns) {
  Use(1, {1.0, 1.0 + 1e-8, 1.0 + 1.5e-8, 2.0, 2.0 + 3e-8, 3.0});
  // The mark sits at index 3 of the source and must arrive at index 1 of the copy, since the two
  // points before it in the first run are dropped.
  Ser(1).SetMark(3, "b");
  CopySeriesPoints(1, 2);
  const TSeries& b = Ser(2);
  ASSERT_EQ(b.Count(), 4);
  EXPECT_EQ(b.X(0), 1.0);
  EXPECT_EQ(b.X(1), 2.0);
  EXPECT_EQ(b.Mark(1), "b");
  EXPECT_DOUBLE_EQ(b.X(2), 2.0 + 3e-8) << "3e-8 apart is a point of its own";
}

// Fills reference slot s through AddPntPeak, so series, label table and line count grow together.
// The position also serves as the intensity.
int PntWithLabels(int s, const std::vector<std::pair<double, std::string>>& lines) {
  Use(s);
  for (const auto& [x, l] : lines) AddPntPeak(s, l, x, x);
  return s;
}

std::vector<std::string> LabelsOf(int s) {
  std::vector<std::string> l;
  for (int k = 0; k < Ser(s).Count(); ++k) l.push_back(Tarvello.Slots.PntLabels.Get(s, k));
  return l;
}

TEST_F(SlotModelTest, PeakLabelsFollowTheirPoints) {
  int s = PntWithLabels(101, {{10, "a"}, {30, "c"}, {40, ""}});
  // Position 20 belongs between 10 and 30. The new peak takes index 1 and the labels from there on
  // move up by one; the empty label has been stored as a blank.
  EXPECT_EQ(AddPntPeak(s, "b", 20, 1), 1);
  EXPECT_EQ(LabelsOf(s), (std::vector<std::string>{"a", "b", "c", " "}));
  EXPECT_EQ(Tarvello.Slots.PntSlots[s].N, 4);
  EXPECT_EQ(AddPntPeak(s, "equal", 20, 2), 2) << "after points of equal x";
  // Labels are cut to 20 characters, which here drops " twenty".
  EXPECT_EQ(AddPntPeak(s, "a label of more than twenty", 50, 1), 5);
  EXPECT_EQ(Tarvello.Slots.PntLabels.Get(s, 5), "a label of more than");
  EXPECT_EQ(AddPntPeak(7, "x", 1, 1), -1) << "not a reference slot";

  // Deleting index 1 removes "b" and pulls the later labels down.
  DeletePntPeak(s, 1);
  EXPECT_EQ(LabelsOf(s), (std::vector<std::string>{"a", "equal", "c", " ", "a label of more than"}));
  // The peak at 40 goes because its label is the stored blank, so the peak at 50 moves from index
  // 4 to 3.
  DeleteUnlabelledPeaks(s);
  EXPECT_EQ(LabelsOf(s), (std::vector<std::string>{"a", "equal", "c", "a label of more than"}));
  EXPECT_EQ(Ser(s).X(3), 50);
  EXPECT_EQ(Tarvello.Slots.PntSlots[s].N, 4);

  Ser(s).SetMark(0, "c");
  Ser(s).SetMark(2, "c");
  EXPECT_EQ(FindPntPeakByLabel(s, "c"), 2) << "the highest index";
  EXPECT_EQ(FindPntPeakByLabel(s, "zz"), -1);
}

TEST_F(SlotModelTest, AFullReferenceTakesNoPeak) {
  Use(102);
  std::vector<double> x(MaxPntLines), y(MaxPntLines, 1.0);
  for (int k = 0; k < MaxPntLines; ++k) x[static_cast<size_t>(k)] = k;
  Ser(102).AddMany(x, y);
  // A peak at 0.5 would be inserted near the front and push this last label out of the full table.
  // The refusal must leave it and the count untouched.
  Tarvello.Slots.PntLabels.Set(102, MaxPntLines - 1, "last");
  EXPECT_EQ(AddPntPeak(102, "more", 0.5, 1), -1);
  EXPECT_EQ(Ser(102).Count(), MaxPntLines);
  EXPECT_EQ(Tarvello.Slots.PntLabels.Get(102, MaxPntLines - 1), "last");
}

TEST_F(SlotModelTest, SwapsMoveSlotsAndTheNumbersThatFollowThem) {
  Use(1, {1.0});
  Use(2, {2.0, 3.0});
  Tarvello.Slots.XrdSlots[1].Name = "one";
  Tarvello.Slots.XrdSlots[2].Name = "two";
  Ser(2).Color = 0xFF0000;
  TSlotModel& m = Tarvello.Slots;
  m.FocusXrd = 2;
  m.Kept.BackgroundSource = 1;
  // Slot 7 takes no part in the swap, so this number must stay as it is.
  m.Kept.SmoothSource = 7;
  m.Kept.CombinationResult2 = 2;

  // Equal slots, numbers out of range and a pair mixing the two kinds are ignored.
  for (auto [a, b] : std::vector<std::pair<int, int>>{{1, 1}, {0, 1}, {1, 101}, {-1, 2}}) {
    SwapXrdSlots(a, b);
    EXPECT_EQ(m.XrdSlots[1].Name, "one") << a << "," << b;
    EXPECT_EQ(m.FocusXrd, 2);
  }
  SwapXrdSlots(1, 2);
  EXPECT_EQ(m.XrdSlots[1].Name, "two");
  EXPECT_EQ(Ser(1).Count(), 2);
  EXPECT_EQ(Ser(1).Color, 0xFF0000u) << "style goes with the series";
  // Focus and remembered numbers follow the contents: what was called 2 is now 1, and the reverse.
  EXPECT_EQ(m.FocusXrd, 1);
  EXPECT_EQ(m.Kept.BackgroundSource, 2);
  EXPECT_EQ(m.Kept.SmoothSource, 7);
  EXPECT_EQ(m.Kept.CombinationResult2, 1);

  PntWithLabels(101, {{5, "p"}});
  PntWithLabels(103, {{6, "q"}, {7, "r"}});
  m.FocusPnt = 103;
  m.Kept.SearchShownCard = 101;
  // The two references have one and two lines, so the exchange must cover the labels of the longer
  // one.
  ExchangePntSlots(101, 103);
  EXPECT_EQ(LabelsOf(101), (std::vector<std::string>{"q", "r"}));
  EXPECT_EQ(LabelsOf(103), (std::vector<std::string>{"p"}));
  EXPECT_EQ(m.FocusPnt, 101);
  EXPECT_EQ(m.Kept.SearchShownCard, 103);
}

TEST_F(SlotModelTest, WorkingRecordsCopyHeadersPointsAndLabels) {
  int s = StoreRamp("ramp", 4);
  ClearXdat();
  CopyXrdToWork(s);
  EXPECT_EQ(WorkXrd.H.Name, "ramp");
  EXPECT_EQ(WorkXrd.H.N, 4);
  // The working arrays count from 1, the series from 0: X[4] is series index 3, at 10 + 3 * 0.02.
  EXPECT_DOUBLE_EQ(WorkXrd.X[4], 10.06);
  EXPECT_DOUBLE_EQ(WorkXrd.Y[4], 103);

  int r = StorePnt("card", {{30, 5, "x"}, {20, 7, "y"}});
  ClearPdat();
  CopyPntToWork(r);
  EXPECT_EQ(WorkPnt.H.N, 2);
  // The lines were given as 30, 20 but are stored sorted, and each label moves with its line.
  EXPECT_EQ(WorkPnt.Pos[1], 20);
  EXPECT_EQ(WorkPnt.Label[1], "y");
  EXPECT_EQ(WorkPnt.Label[2], "x");

  WorkPnt.H.Header = "head";
  WorkPnt.H.Anode = "Mo";
  WorkPnt.H.Alpha1 = 0.70926;
  // A leftover value, set to show that the conversion clears fields the reference does not supply.
  WorkXrd.H.KV = 40;
  WorkXrdFromWorkPnt();
  EXPECT_EQ(WorkXrd.H.Sample, "head");
  EXPECT_EQ(WorkXrd.H.Anode, "Mo");
  EXPECT_EQ(WorkXrd.H.Site, Golden("transformed"));
  EXPECT_EQ(WorkXrd.H.StepTime, 1.0);
  EXPECT_EQ(WorkXrd.H.KV, 0);
}

TEST_F(SlotModelTest, FormatTablesAndHideRestore) {
  EXPECT_STREQ(XrdFormatTable(1).Description, "Diffrac exchange");
  EXPECT_STREQ(XrdFormatTable(12).Extension, "sev");
  EXPECT_STREQ(PntFormatTable(1).Description, "QEV uxp file");
  EXPECT_STREQ(PntFormatTable(5).Extension, "dif");
  EXPECT_EQ(PntFormatFilter().substr(0, 30), "QEV uxp file (uxp)|*.uxp|QEV b");
  EXPECT_THROW(XrdFormatTable(13), std::out_of_range);

  Use(1);
  Use(3);
  // Hiding switches Active off and keeps the earlier state in Tag, so slot 1 still counts as used.
  HideSlotRange(1, 100);
  EXPECT_FALSE(Ser(1).Active);
  EXPECT_TRUE(XrdSlotUsed(1)) << "a hidden slot stays used";
  EXPECT_FALSE(XrdSlotUsed(2));
  HideSlotRange(1, 100);  // nested: the tag keeps the state
  // One restore undoes both hides, and slot 2, which was not active before, is not switched on.
  RestoreSlotRange(1, 100);
  EXPECT_TRUE(Ser(1).Active);
  EXPECT_FALSE(Ser(2).Active);
  EXPECT_EQ(Ser(3).Tag, 0);
}

TEST_F(SlotModelTest, NameLengthsCountCharacters) {
  StoreRamp("Fe\xe2\x82\x82O\xe2\x82\x83");  // Fe₂O₃: 5 characters
  StoreRamp("ab");
  // The formula takes 9 bytes for its 5 characters. The result 15 is 10 plus those 5, and 10 is
  // also the result when no reference is open.
  EXPECT_EQ(MaxXrdNameLen(), 15);
  EXPECT_EQ(MaxPntNameLen(), 10);
}

}  // namespace
}  // namespace tarvello_test
