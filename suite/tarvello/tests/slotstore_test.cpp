// Storing diffractograms and references, focusing, closing with compaction,
// groups and "Hide Others".
#include <fstream>

#include "suite/common/unit_pom.h"

#include "tarvello_test_helpers.h"

namespace tarvello_test {
namespace {

using StoreTest = TarvelloTest;

// Stores, focuses and closes diffractograms and references, then checks the global slot state that
// these operations share. The Store helpers cover ordinary data; where a test needs its own header
// it clears WorkXrd or WorkPnt, fills it and calls NovaData or NovePnt, which return the slot
// taken. Closing moves later slots down, so a number kept from before a close may name another
// record afterwards. Several tests call Tarvello.reset() midway to begin again with empty slots
// and group numbers.
txdat& XH(int s) { return Tarvello.Slots.XrdSlots[s]; }
tpdat& PH(int s) { return Tarvello.Slots.PntSlots[s]; }
TSeries& Ser(int s) { return Tarvello.Slots.Series[s]; }

TEST_F(StoreTest, StoringADiffractogramCompletesItsHeader) {
  // Unsorted input with a run of x values closer than 2e-8.
  int s = StoreXrd("dup", {10.0, 10.04, 10.02, 10.02 + 1e-9, 10.02 + 1.5e-8, 10.06},
                   {1, 3, 2, 9, 9, 4});
  ASSERT_EQ(s, 1);
  const TSeries& t = Ser(s);
  // After sorting, the three points at 10.02 lie within 2e-8 and count as one, so six inputs leave
  // four.
  ASSERT_EQ(t.Count(), 4);
  EXPECT_EQ(t.Y(1), 2) << "the first point of the run stays";
  EXPECT_EQ(XH(s).N, 4);
  // (10.06 - 10.0) / 3 gives 0.02. Counting the dropped points would give a different step.
  EXPECT_DOUBLE_EQ(XH(s).Step, 0.02) << "step recomputed over the kept points";
  EXPECT_EQ(XH(s).FirstStep, XH(s).Step);
  EXPECT_DOUBLE_EQ(XH(s).First2Theta, 10.0);
  EXPECT_DOUBLE_EQ(XH(s).Last2Theta, 10.06);
  EXPECT_EQ(XH(s).IntMin, 1);
  EXPECT_EQ(XH(s).IntMax, 4);
  EXPECT_EQ(XH(s).StepTime, 1.0) << "a step time of 0 is stored as 1";
  EXPECT_EQ(t.Title, " 1>dup: ") << "the legend entry, focused, legend inside the chart";
  EXPECT_TRUE(t.Active);
  EXPECT_TRUE(t.ShowInLegend);
  EXPECT_EQ(Tarvello.Slots.XrdCount, 1);
  EXPECT_EQ(Tarvello.Slots.FocusXrd, 1);
  EXPECT_EQ(XH(s).Anode, "Cu") << "nothing open: Cu";
  EXPECT_DOUBLE_EQ(XH(s).Alpha1, 1.54051);
  EXPECT_EQ(XH(s).FirstAnode, "Cu");

  int u = StoreXrd("uneven", {1, 2, 4}, {1, 1, 1});
  // Gaps of 1 and 2 are uneven, which is stored as a step of 0. A single point, having no gap,
  // gets 0 as well.
  EXPECT_EQ(XH(u).Step, 0);
  EXPECT_EQ(StoreXrd("one", {5}, {1}), 3);
  EXPECT_EQ(XH(3).Step, 0);
}

TEST_F(StoreTest, AnodeComesFromTheFocusedDiffractogram) {
  ClearXdat();
  WorkXrd.H.Name = "co";
  WorkXrd.H.Anode = "Co";
  // N must match the filled points, and the arrays begin at index 1.
  WorkXrd.H.N = 2;
  WorkXrd.X[1] = 1;
  WorkXrd.X[2] = 2;
  WorkXrd.Y[1] = WorkXrd.Y[2] = 1;
  // The record has an anode but no wavelength, so the wavelength is filled in from the anode name.
  int co = TTarvelloForm::NovaData("");
  EXPECT_DOUBLE_EQ(XH(co).Alpha1, 1.78892);
  // The Co pattern holds the focus now, so data without an anode of its own takes Co instead of
  // the Cu used when nothing is open.
  int plain = StoreRamp("plain");
  EXPECT_EQ(XH(plain).Anode, "Co");
  EXPECT_DOUBLE_EQ(XH(plain).Alpha2, 1.79278);

  // Only a wavelength: the anode found from it; a negative ratio becomes 0.5.
  ClearXdat();
  WorkXrd.H.N = 1;
  // One non-zero intensity is needed, as a pattern of zeros would be refused.
  WorkXrd.Y[1] = 5;
  WorkXrd.H.Alpha1 = 0.7093;
  WorkXrd.H.Ratio = -1;
  // The wavelength in the record wins over the focused Co pattern: 0.7093 leads to Mo.
  int mo = TTarvelloForm::NovaData("");
  EXPECT_EQ(XH(mo).Anode, "Mo");
  EXPECT_EQ(XH(mo).Ratio, 0.5);
  EXPECT_EQ(XH(mo).FirstAlpha1, 0.7093);
}

TEST_F(StoreTest, AllZeroPatternsAreRefused) {
  std::vector<std::string> panel;
  Tarvello.Ops.PomZpravaM = [&](const std::string& t) { panel.push_back(t); };
  EXPECT_EQ(StoreXrd("flat", {1, 2, 3}, {0, 0, 0}), -1);
  // No points at all are treated like points that are all zero: a message, -1 and no slot taken.
  EXPECT_EQ(StoreXrd("empty", {}, {}), -1);
  EXPECT_EQ(panel, (std::vector<std::string>{"flat" + Golden("all-data-zero-xrd"), "empty" + Golden("all-data-zero-xrd")}));
  EXPECT_EQ(Tarvello.Slots.XrdCount, 0);

  EXPECT_EQ(StorePnt("zero", {{10, 0, "a"}}, "/data/zero.uxp"), -1);
  // Here the message begins with the file path and waits in the pending list, while the
  // diffractograms without a file above reported to the panel at once.
  EXPECT_EQ(PendingMessages(), (std::vector<std::string>{"/data/zero.uxp" + Golden("all-data-zero-pnt")}));
  EXPECT_EQ(Tarvello.Slots.PntCount, 0);
  EXPECT_EQ(StorePnt("no lines", {}), 101) << "a reference without lines is accepted";
}

// Reads pairs of positions: the line as given, and where it must be after the move to the focused
// wavelength.
std::vector<std::pair<double, double>> ReadMoveReference() {
  std::ifstream f(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/reference_move.txt");
  std::vector<std::pair<double, double>> rows;
  double a, b;
  while (f >> a >> b) rows.push_back({a, b});
  return rows;
}

TEST_F(StoreTest, AReferenceMovesToTheFocusedWavelength) {
  ClearXdat();
  WorkXrd.H.Name = "at 1.7890";
  // This differs slightly from the 1.78892 filled in for Co, yet the anode is still recognised as
  // Co and the given value is kept.
  WorkXrd.H.Alpha1 = 1.7890;
  WorkXrd.H.Alpha2 = 1.7929;
  WorkXrd.H.N = 1;
  WorkXrd.Y[1] = 1;
  int d = TTarvelloForm::NovaData("");
  ASSERT_EQ(XH(d).Anode, "Co");

  auto rows = ReadMoveReference();
  ASSERT_EQ(rows.size(), 11u);
  std::vector<Line> lines;
  for (auto [a, b] : rows) lines.push_back({a, 100, "hkl"});
  // The last argument is the wavelength the lines were given for. By Bragg's law a longer
  // wavelength moves a line up: 30.0 at 1.5406 goes to about 34.98 at 1.7890.
  int r = StorePnt("Cu card", lines, "", 1.5406);
  ASSERT_EQ(r, 101);
  for (size_t k = 0; k < rows.size(); ++k)
    EXPECT_NEAR(Ser(r).X(static_cast<int>(k)), rows[k].second, 1e-9) << rows[k].first;
  EXPECT_EQ(PH(r).Alpha1, 1.7890);
  EXPECT_EQ(PH(r).Alpha2, 1.7929);
  EXPECT_EQ(PH(r).Anode, "Co");
  // The wavelength remembered as the first one is the new one too, so the moved reference counts
  // as having begun there.
  EXPECT_EQ(PH(r).FirstAlpha1, 1.7890);

  // Within 0.001 nothing moves and the reference keeps its wavelength.
  Tarvello.reset();
  ClearXdat();
  WorkXrd.H.Alpha1 = 1.5406;
  WorkXrd.H.N = 1;
  WorkXrd.Y[1] = 1;
  TTarvelloForm::NovaData("");
  // The difference is 0.0003, below the limit, so the reference keeps 1.5409 and does not take
  // over 1.5406.
  r = StorePnt("close", {{30.0, 5, ""}}, "", 1.5409);
  EXPECT_EQ(Ser(r).X(0), 30.0);
  EXPECT_EQ(PH(r).Alpha1, 1.5409);
}

// A focused diffractogram without a known wavelength moves no line (its
// K-alpha1 of 0 would put every line at 0).
TEST_F(StoreTest, NoMoveToAnUnknownWavelength) {
  ClearXdat();
  WorkXrd.H.Anode = "W";
  WorkXrd.H.N = 1;
  WorkXrd.Y[1] = 1;
  int d = TTarvelloForm::NovaData("");
  // The anode name W brings no wavelength, which leaves 0. The move must then be skipped.
  ASSERT_EQ(XH(d).Alpha1, 0);
  int r = StorePnt("card", {{30.0, 5, ""}, {40.0, 5, ""}}, "", 1.5406);
  EXPECT_EQ(Ser(r).X(0), 30.0);
  EXPECT_EQ(Ser(r).X(1), 40.0);
  EXPECT_EQ(PH(r).Alpha1, 1.5406);
}

TEST_F(StoreTest, StoringAReferenceSortsLinesWithTheirLabels) {
  // The lines end up in the order 10, 20, 30, and the labels must follow them.
  int r = StorePnt("ref", {{30, 5, "c"}, {10, 7, ""}, {20, 2, "a label longer than twenty"}},
                   "sub/../ref.uxp");
  ASSERT_EQ(r, 101);
  EXPECT_EQ(Tarvello.Slots.PntLabels.Get(r, 0), " ") << "an empty label becomes a blank";
  // Cut at 20 characters, the label keeps its trailing blank; it is not trimmed.
  EXPECT_EQ(Tarvello.Slots.PntLabels.Get(r, 1), "a label longer than ");
  EXPECT_EQ(Tarvello.Slots.PntLabels.Get(r, 2), "c");
  EXPECT_EQ(PH(r).IntMax, 7);
  // The folder steps cancel out in the stored name, and the description becomes the full path.
  EXPECT_EQ(PH(r).FileName, "ref.uxp");
  EXPECT_EQ(PH(r).Description, ExpandFileName("ref.uxp"));
  EXPECT_EQ(Tarvello.Slots.FocusPnt, 101);

  ClearPdat();
  WorkPnt.H.Name = "card";
  WorkPnt.H.Header = "  Fe2O3   Latt=P  ";
  WorkPnt.H.Description = "00-001 - Fe2O3";
  WorkPnt.H.N = 1;
  WorkPnt.Pos[1] = 33;
  WorkPnt.Int[1] = 100;
  WorkPnt.Label[1] = "104";
  // The leading "*" marks a card: the folder part is dropped and the description already in the
  // record is kept. The header loses its outer blanks, and inner runs shrink to one.
  int c = TTarvelloForm::NovePnt("*/cards/00-001.pnd");
  EXPECT_EQ(PH(c).FileName, "00-001.pnd") << "a card keeps no path";
  EXPECT_EQ(PH(c).Description, "00-001 - Fe2O3");
  EXPECT_EQ(PH(c).Header, "Fe2O3 Latt=P");
}

TEST_F(StoreTest, ReservedSlotsAreRefilledInPlace) {
  StoreRamp("a");
  StoreRamp("b");
  // The reserved slot is in use, so the next store replaces its contents without raising the
  // count. The reservation is then used up and goes back to -1.
  Tarvello.Slots.ReservedXrdSlot = 1;
  EXPECT_EQ(StoreRamp("a again"), 1);
  EXPECT_EQ(Tarvello.Slots.XrdCount, 2);
  EXPECT_EQ(Tarvello.Slots.ReservedXrdSlot, -1);
  Tarvello.Slots.ReservedXrdSlot = 5;  // not used: the lowest free slot
  EXPECT_EQ(StoreRamp("c"), 3);
  // This reservation applies to a store that joins a group: "calc" comes in with group 1, the
  // number of leader slot 1, and replaces "b" in slot 2.
  Tarvello.Slots.ReservedCalcSlot = 2;
  XH(1).Group = -1;
  EXPECT_EQ(StoreRamp("calc", 5, 1), 2);
  EXPECT_EQ(XH(2).Name, "calc");
  EXPECT_FALSE(Ser(2).ShowInLegend) << "a member is not listed";
}

TEST_F(StoreTest, ClosingCompactsAndKeepsOrderAndFocus) {
  for (const char* n : {"one", "two", "three", "four"}) StoreRamp(n);
  // These remembered numbers must be updated on a close: the one naming the closed slot becomes
  // -1, and 4 becomes 3.
  Tarvello.Slots.Kept.SmoothSource = 2;
  Tarvello.Slots.Kept.BackgroundResult = 4;
  TTarvelloForm::NastavFokusXrd(4);
  TTarvelloForm::DeleteSeriesXrd(2);
  EXPECT_EQ(XrdNames(), (std::vector<std::string>{"one", "three", "four"}));
  EXPECT_EQ(ListUsedXrd(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Tarvello.Slots.FocusXrd, 3) << "the focus follows the former slot 4";
  EXPECT_EQ(Tarvello.Slots.XrdCount, 3);
  EXPECT_EQ(Tarvello.Slots.Kept.SmoothSource, -1);
  EXPECT_EQ(Tarvello.Slots.Kept.BackgroundResult, 3);
  // Slot 4 was vacated by the shift and must be left empty and inactive.
  EXPECT_EQ(Ser(4).Count(), 0);
  EXPECT_FALSE(Ser(4).Active);

  // Closing the focused last slot moves the focus to the last listed one.
  TTarvelloForm::DeleteSeriesXrd(3);
  EXPECT_EQ(Tarvello.Slots.FocusXrd, 2);
  TTarvelloForm::DeleteSeriesXrd(1);
  // Of "one" and "three" the first was closed, so "three" has moved into slot 1.
  EXPECT_EQ(XrdNames(), (std::vector<std::string>{"three"}));
  EXPECT_FALSE(TTarvelloForm::DeleteXrd1(1)) << "the last diffractogram stays";
  StoreRamp("five");
  EXPECT_FALSE(TTarvelloForm::DeleteXrd1(7)) << "a free slot is not closed";
  EXPECT_FALSE(TTarvelloForm::DeleteXrd1(0));
  EXPECT_EQ(Tarvello.Slots.XrdCount, 2);
}

TEST_F(StoreTest, ClosingGroupsDissolvesThem) {
  int leader = StoreRamp("obs");
  // Makes the stored pattern the leader with -g and leaves g in the working record. Patterns
  // stored with g become members.
  JoinWorkToGroup(leader);
  int g = WorkXrd.H.Group;
  StoreRamp("calc", 5, g);
  StoreRamp("diff", 5, g);
  int r = StorePnt("hkl", {{10, 5, "1"}});
  PH(r).Group = g;
  PH(r).IntShift = -50;
  EXPECT_EQ(XH(leader).Group, -g);
  EXPECT_EQ(Tarvello.Slots.FocusXrd, leader) << "a member's store focuses the last listed slot";

  // Losing the leader frees the rest: both members get group 0 and are listed again, in slots 1
  // and 2 after the shift. The reference also loses its intensity shift.
  TTarvelloForm::DeleteSeriesXrd(leader);
  EXPECT_EQ(XrdNames(), (std::vector<std::string>{"calc", "diff"}));
  for (int s : {1, 2}) {
    EXPECT_EQ(XH(s).Group, 0);
    EXPECT_TRUE(XrdSlotShown(s));
  }
  EXPECT_EQ(PH(r).Group, 0);
  EXPECT_EQ(PH(r).IntShift, 0);

  // A group of two: closing the member ungroups the leader.
  Tarvello.reset();
  leader = StoreRamp("obs");
  JoinWorkToGroup(leader);
  StoreRamp("calc", 5, WorkXrd.H.Group);
  // A leader without members or references is not kept as a group.
  TTarvelloForm::DeleteSeriesXrd(2);
  EXPECT_EQ(XH(1).Group, 0);

  // A reference's close dissolves a group it shares with one diffractogram.
  Tarvello.reset();
  StoreRamp("x");
  StoreRamp("y");
  // Slot 2 is the leader here. After the reset the first group number is 1, so the reference below
  // can be tied with a plain 1.
  GroupXrdPair(2, 1);
  r = StorePnt("hkl", {{10, 5, "1"}});
  PH(r).Group = 1;
  ResetXrdGroup(1);  // the member leaves; the reference still shares the leader's group
  EXPECT_EQ(XH(2).Group, -1) << "leader and reference still form a group";
  // With the reference gone the leader stands alone, and its -1 returns to 0.
  TTarvelloForm::DeleteSeriesPnt(r);
  EXPECT_EQ(XH(2).Group, 0);
  EXPECT_EQ(Tarvello.Slots.PntCount, 0);
}

TEST_F(StoreTest, FocusSteps) {
  for (const char* n : {"a", "b", "c", "d"}) StoreRamp(n);
  // Steps of the focus must pass over this slot.
  Ser(3).ShowInLegend = false;
  TTarvelloForm::FokusXrdPrvni();
  EXPECT_EQ(Tarvello.Slots.FocusXrd, 1);
  TTarvelloForm::FokusXrdUp();
  EXPECT_EQ(Tarvello.Slots.FocusXrd, 1) << "nothing above the lowest listed slot";
  TTarvelloForm::FokusXrdDn();
  TTarvelloForm::FokusXrdDn();
  EXPECT_EQ(Tarvello.Slots.FocusXrd, 4) << "slot 3 is not listed";
  TTarvelloForm::FokusXrdDn();
  EXPECT_EQ(Tarvello.Slots.FocusXrd, 4);
  TTarvelloForm::FokusXrdUp();
  // Going up from 4 skips slot 3 again. Focusing also loads the record into WorkXrd, as the next
  // check shows.
  EXPECT_EQ(Tarvello.Slots.FocusXrd, 2);
  EXPECT_EQ(WorkXrd.H.Name, "b");
  TTarvelloForm::NastavFokusXrd(3);
  EXPECT_EQ(Tarvello.Slots.FocusXrd, 2) << "an unlisted slot takes no focus";

  // A member's focus moves to its leader.
  XH(3).Group = 1;
  XH(1).Group = -1;
  // Slot 3 is still unlisted, but as a member of group 1 it now hands the focus to its leader
  // instead of being refused.
  TTarvelloForm::NastavFokusXrd(3);
  EXPECT_EQ(Tarvello.Slots.FocusXrd, 1);
  // The commands follow the focused slot, which is now a group leader.
  EXPECT_TRUE(Tarvello.Commands.ObservedMinusCalculated);
  EXPECT_TRUE(Tarvello.Commands.SaveBrovenixDat);
  EXPECT_FALSE(Tarvello.Commands.FillStep);

  for (const char* n : {"r1", "r2", "r3"}) StorePnt(n, {{10, 1, ""}});
  TTarvelloForm::FokusPntPrvni();
  EXPECT_EQ(Tarvello.Slots.FocusPnt, 101);
  TTarvelloForm::FokusPntPosledni();
  EXPECT_EQ(Tarvello.Slots.FocusPnt, 103);
  EXPECT_EQ(WorkPnt.H.Name, "r3");
  // A linked reference focuses its diffractogram.
  PH(102).Group = 1;
  // Focus is put on slot 4 first, so that the change to 1 can be traced to the linked reference.
  TTarvelloForm::NastavFokusXrd(4);
  TTarvelloForm::NastavFokusPnt(102);
  EXPECT_EQ(Tarvello.Slots.FocusXrd, 1);
}

TEST_F(StoreTest, NewPntNamesAfterItsSlotAndTakesTheFocusedAnode) {
  ClearXdat();
  WorkXrd.H.Anode = "Fe";
  WorkXrd.H.N = 1;
  WorkXrd.Y[1] = 1;
  TTarvelloForm::NovaData("");
  for (const char* n : {"a", "b", "c"}) StorePnt(n, {{10, 1, ""}});
  // With no usable default here, the new reference gets label mode 1.
  Tarvello.Values.DefaultLabelMode = -1;
  TTarvelloForm::NewPnt();
  ASSERT_EQ(Tarvello.Slots.PntCount, 4);
  // The name counts references from 1, so slot 104 gives 4. The reference starts without lines.
  EXPECT_EQ(PH(104).Name, Golden("new-reference-name") + "4");
  EXPECT_EQ(PH(104).Anode, "Fe");
  EXPECT_DOUBLE_EQ(PH(104).Alpha1, 1.93597);
  EXPECT_EQ(PH(104).LabelMode, 1);
  EXPECT_EQ(PH(104).N, 0);
}

TEST_F(StoreTest, ClosingAReferenceCompactsLabelsAndFocus) {
  StoreRamp("d");
  StorePnt("r1", {{10, 1, "one"}});
  StorePnt("r2", {{11, 1, "two"}});
  StorePnt("r3", {{12, 1, "three"}});
  // Slot 102 is about to be closed. The number must become -1 even though r3 then moves into that
  // slot.
  Tarvello.Slots.Kept.SearchShownCard = 102;
  TTarvelloForm::NastavFokusPnt(103);
  TTarvelloForm::DeleteSeriesPnt(102);
  EXPECT_EQ(ListUsedPnt(), (std::vector<int>{101, 102}));
  EXPECT_EQ(PH(102).Name, "r3");
  // Labels are kept apart from the series, so this shows that they were moved down with it.
  EXPECT_EQ(Tarvello.Slots.PntLabels.Get(102, 0), "three");
  EXPECT_EQ(Tarvello.Slots.FocusPnt, 102);
  EXPECT_EQ(Tarvello.Slots.Kept.SearchShownCard, -1);
  TTarvelloForm::DeleteSeriesPnt(102);
  TTarvelloForm::DeleteSeriesPnt(101);
  EXPECT_EQ(Tarvello.Slots.PntCount, 0) << "the last reference can be closed";
  // Closing a slot that is already free changes nothing, and the count stays at 0.
  TTarvelloForm::DeleteSeriesPnt(101);
  EXPECT_EQ(Tarvello.Slots.PntCount, 0);
  EXPECT_FALSE(Tarvello.Commands.ReferenceMenu);
}

TEST_F(StoreTest, OpenCommandStatesFollowTheCounts) {
  StoreRamp("a");
  // The last diffractogram cannot be closed, so the command is off until a second one is open.
  EXPECT_FALSE(Tarvello.Commands.CloseXrd);
  EXPECT_FALSE(Tarvello.Commands.LinearCombination);
  StoreRamp("b");
  EXPECT_TRUE(Tarvello.Commands.CloseXrd);
  EXPECT_TRUE(Tarvello.Commands.LinearCombination);
  // With the two above this fills all 100 slots. The list of files can still be opened because
  // reference slots are free.
  for (int i = 0; i < 98; ++i) StoreRamp("more");
  EXPECT_FALSE(Tarvello.CanOpenXrd);
  EXPECT_FALSE(Tarvello.Commands.OpenDiffractogram);
  EXPECT_TRUE(Tarvello.Commands.OpenListOfFiles);
  EXPECT_FALSE(Tarvello.Commands.ObservedMinusCalculated);
  EXPECT_EQ(StoreRamp("one too many"), -1);
  EXPECT_EQ(Tarvello.Slots.XrdCount, 100);
  // Fifty references fill slots 101 to 150; with both kinds full the list command goes off too.
  for (int i = 0; i < 50; ++i) StorePnt("r", {{1, 1, ""}});
  EXPECT_FALSE(Tarvello.Commands.OpenListOfFiles);
  EXPECT_FALSE(Tarvello.Commands.SearchAccept);
  EXPECT_EQ(StorePnt("r", {{1, 1, ""}}), -1);
  // With no free slot the call leaves the count at 50.
  TTarvelloForm::NewPnt();
  EXPECT_EQ(Tarvello.Slots.PntCount, 50);
}

}  // namespace
}  // namespace tarvello_test
