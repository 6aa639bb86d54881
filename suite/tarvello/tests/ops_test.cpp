// The hand-offs of the store, focus and close operations to the operation
// table, recorded in order; and bulk storing under the sanitizers.
#include "tarvello_test_helpers.h"

namespace tarvello_test {
namespace {

using OpsTest = TarvelloTest;

// Returns a reference into the global store, so a test can write a field directly without passing
// through the operation table and without leaving an entry in the log.
TSeries& Ser(int s) { return Tarvello.Slots.Series[s]; }

// One log shared by all tests of the file. It outlives a single test, so a test has to run Record
// or clear it before it reads the log.
std::vector<std::string> Calls;

void Note(std::string s) { Calls.push_back(std::move(s)); }
std::string N(int v) { return std::to_string(v); }

// Fills every entry with a recorder of its calls; the style entries also
// keep the series' fields, as the series-style code does.
void Record() {
  Calls.clear();
  TarvelloOps& o = Tarvello.Ops;
  o.PomZpravaM = [](const std::string& t) { Note("PomZpravaM " + t); };
  o.HlavXrdLabel = [] { Note("HlavXrdLabel"); };
  o.HlavPntLabel = [] { Note("HlavPntLabel"); };
  o.XrdLegendText = [](int s) { Note("XrdLegendText " + N(s)); };
  o.PntLegendText = [](int s) { Note("PntLegendText " + N(s)); };
  o.PntStatusPanel = [](int p, const std::string& t) { Note("PntStatusPanel " + N(p) + " [" + t + "]"); };
  o.SetXUnit = [](int u) { Note("SetXUnit " + N(u)); };
  o.ConvertIntensityScale = [](int s, int u) { Note("ConvertIntensityScale " + N(s) + " " + N(u)); };
  o.SetPntBase = [](int r, int x) { Note("SetPntBase " + N(r) + " " + N(x)); };
  o.NormPntToXrd = [](int r) { Note("NormPntToXrd " + N(r)); };
  o.LabelPnt = [](int r, int m) { Note("LabelPnt " + N(r) + " " + N(m)); };
  o.RelabelPnt = [](int r, int i) { Note("RelabelPnt " + N(r) + " " + N(i)); };
  // The two getters note nothing, so reading a style does not disturb the expected sequences. The
  // setters write the field before they note the call: hiding and restoring read the styles back,
  // and would find stale values if the recorder only logged.
  o.GetLineStyle = [](int s) { return Ser(s).LineStyle; };
  o.SetLineStyle = [](int s, int v) {
    Ser(s).LineStyle = v;
    Note("SetLineStyle " + N(s) + " " + N(v));
  };
  o.GetMarkStyle = [](int s) { return Ser(s).MarkStyle; };
  o.SetMarkStyle = [](int s, int v) {
    Ser(s).MarkStyle = v;
    Note("SetMarkStyle " + N(s) + " " + N(v));
  };
  o.SetPntDrawKind = [](int r, int k) { Note("SetPntDrawKind " + N(r) + " " + N(k)); };
  o.SetSeriesWidth = [](int s, int w) {
    Ser(s).Width = w;
    Note("SetSeriesWidth " + N(s) + " " + N(w));
  };
  o.UpdateZoomStatus = [] { Note("UpdateZoomStatus"); };
  o.ResetKeyboardPeak = [] { Note("ResetKeyboardPeak"); };
  o.ResetKeyboardNavigation = [] { Note("ResetKeyboardNavigation"); };
  // The grid is logged as the number of its enumerator, which is what the 0 and 1 after
  // RefreshListWindow in the expected lists are.
  o.RefreshListWindow = [](ListGrid g) { Note("RefreshListWindow " + N(static_cast<int>(g))); };
}

// The recorded calls whose text starts with one of the heads.
std::vector<std::string> CallsOf(std::initializer_list<const char*> heads) {
  std::vector<std::string> r;
  // The outer loop runs over the log, so the result keeps the order of the calls whatever the
  // order of the heads. The comparison holds at the start of the text only: "LabelPnt" does not
  // pick up "RelabelPnt 101 5".
  for (const std::string& c : Calls)
    for (const char* h : heads)
      if (c.rfind(h, 0) == 0) r.push_back(c);
  return r;
}

using V = std::vector<std::string>;

TEST_F(OpsTest, StoringADiffractogramHandsOffInOrder) {
  Record();
  StoreRamp("first");
  // Here the whole log is compared, so an additional call fails the test as much as a missing or
  // misplaced one.
  EXPECT_EQ(Calls, (V{"HlavXrdLabel", "ResetKeyboardPeak", "XrdLegendText 1", "RefreshListWindow 1",
                      "UpdateZoomStatus", "RefreshListWindow 0"}));

  // The scale conversion only for a file-read, observed or ungrouped
  // diffractogram with scale 1 or 2; SetXUnit only for a unit other than 2theta.
  struct Case {
    int unit, group, xunit;
    bool fromFile;
    V expected;
  };
  std::vector<Case> cases = {
      {1, 0, 0, true, {"ConvertIntensityScale 2 1"}},
      {2, 0, 3, true, {"ConvertIntensityScale 2 2", "SetXUnit 3"}},
      {1, 0, 0, false, {}},
      {0, 0, 0, true, {}},
      {3, 0, 0, true, {}},
      {2, 5, 1, true, {"SetXUnit 1"}},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty store, so that "second" lands in slot 2 again, the slot named
    // in the expected texts. "first" is stored before the units are set, and its calls are dropped
    // by the clear below.
    Tarvello.reset();
    Record();
    StoreRamp("first");
    Tarvello.Values.IntensityUnit = c.unit;
    Tarvello.Values.XUnit = c.xunit;
    Calls.clear();
    std::vector<double> x{1, 2}, y{1, 1};
    StoreXrd("second", x, y, c.group, c.fromFile ? "second.xy" : "");
    EXPECT_EQ(CallsOf({"ConvertIntensityScale", "SetXUnit"}), c.expected)
        << "unit " << c.unit << " group " << c.group << " file " << c.fromFile;
  }
}

TEST_F(OpsTest, ALeaderIsDottedAndHighlightKeepsWidthThree) {
  Record();
  Tarvello.Values.HighlightFocused = true;
  ClearXdat();
  // A negative group marks the leader of a group, here of group 4; it gets line style 3 on being
  // stored.
  StoreXrd("obs", {1, 2}, {1, 1}, -4);
  EXPECT_EQ(Ser(1).LineStyle, 3);
  StoreRamp("other");
  // Storing "other" moved the focus to slot 2, so the width 3 went with it and slot 1 is back at
  // 1.
  EXPECT_EQ(Ser(1).Width, 1);
  EXPECT_EQ(Ser(2).Width, 3);
  TTarvelloForm::NastavFokusXrd(2);
  EXPECT_EQ(Ser(2).Width, 3) << "focusing the focused slot again keeps width 3";
  Tarvello.Values.HighlightFocused = false;
  // With the highlight off a focus change must not touch widths at all, so the log is emptied
  // first and then searched for any width call.
  Calls.clear();
  TTarvelloForm::NastavFokusXrd(1);
  EXPECT_TRUE(CallsOf({"SetSeriesWidth"}).empty());
}

TEST_F(OpsTest, StoringAReferenceHandsOffBySourceKind) {
  StoreRamp("d");
  struct Case {
    int sourceKind, labels;
    V expected;
  };
  // Source kind 0 is normalised and relabelled, kind 2 gets draw kind 2 instead, and kind 1 gets
  // neither. The label modes 3 and 0 are passed on as they are, while in the last case, with -1 as
  // the default, LabelPnt receives 1.
  std::vector<Case> cases = {
      {0, 3, {"SetPntBase 101 -1", "NormPntToXrd 101", "RelabelPnt 101 5", "LabelPnt 101 3"}},
      {2, 0, {"SetPntBase 101 -1", "SetPntDrawKind 101 2", "LabelPnt 101 0"}},
      {1, -1, {"SetPntBase 101 -1", "LabelPnt 101 1"}},
  };
  for (const Case& c : cases) {
    Record();
    Tarvello.Values.DefaultLabelMode = c.labels;
    ClearPdat();
    WorkPnt.H.N = 1;
    WorkPnt.Pos[1] = 20;
    WorkPnt.Int[1] = 10;
    WorkPnt.H.SourceKind = c.sourceKind;
    ASSERT_EQ(TTarvelloForm::NovePnt("ref.uxp"), 101);
    EXPECT_EQ(CallsOf({"SetPntBase", "NormPntToXrd", "RelabelPnt", "SetPntDrawKind", "LabelPnt"}), c.expected)
        << "source kind " << c.sourceKind;
    // The reference is closed again so that the next case is stored in slot 101 too, as its
    // expected texts require.
    TTarvelloForm::DeleteSeriesPnt(101);
  }
}

TEST_F(OpsTest, HideOthersSavesAndRestoresStyles) {
  Record();
  for (const char* n : {"a", "b", "c"}) StoreRamp(n);
  // The mark style is written straight into the series. Being different from the other values in
  // play, 4 shows later that the saved style is really the one that comes back.
  Ser(2).MarkStyle = 4;
  TTarvelloForm::NastavFokusXrd(1);
  ApplyHideOthers();
  EXPECT_TRUE(Tarvello.HideOthersOn);
  EXPECT_EQ(Ser(1).LineStyle, 1);
  EXPECT_EQ(Ser(2).LineStyle, 0);
  EXPECT_EQ(Ser(2).MarkStyle, 0);
  EXPECT_EQ(Tarvello.Slots.XrdSlots[2].SavedMarkStyle, 4);
  EXPECT_EQ(CallsOf({"PntStatusPanel"}), (V{"PntStatusPanel 4 [" + Golden("hide-others-on") + "]"}));
  // Hiding again keeps the first saved style; a focus change re-applies the mode.
  HideOtherSlot(2);
  // At the second hiding the line style is already 0. If that were saved over the 1, slot 2 would
  // stay invisible when its style is restored.
  EXPECT_EQ(Tarvello.Slots.XrdSlots[2].SavedLineStyle, 1);
  TTarvelloForm::NastavFokusXrd(2);
  EXPECT_EQ(Ser(2).LineStyle, 1);
  EXPECT_EQ(Ser(2).MarkStyle, 4);
  EXPECT_EQ(Ser(1).LineStyle, 0);
  ShowAllHidden();
  EXPECT_FALSE(Tarvello.HideOthersOn);
  // The value -1 means that no style is saved. It has to return once everything is shown, or the
  // next hiding would take the old style for a saved one and keep it.
  for (int s : {1, 2, 3}) {
    EXPECT_EQ(Ser(s).LineStyle, 1) << s;
    EXPECT_EQ(Tarvello.Slots.XrdSlots[s].SavedLineStyle, -1);
  }
  EXPECT_EQ(Calls.back(), "PntStatusPanel 4 [" + Golden("hide-others-off") + "]");
}

TEST_F(OpsTest, ClosingAReferenceRenumbersTheOthersLabels) {
  StoreRamp("d");
  for (const char* n : {"r1", "r2", "r3"}) StorePnt(n, {{10, 1, ""}});
  Record();
  TTarvelloForm::DeleteSeriesPnt(101);
  // After 101 is closed, r2 and r3 move down to 101 and 102, and both are relabelled with 2 as the
  // second argument. A rename passes 1 for the renamed reference alone.
  EXPECT_EQ(CallsOf({"RelabelPnt"}), (V{"RelabelPnt 101 2", "RelabelPnt 102 2"}));
  Calls.clear();
  SetPntName(101, "renamed");
  EXPECT_EQ(CallsOf({"RelabelPnt"}), (V{"RelabelPnt 101 1"}));
  EXPECT_EQ(Ser(101).Title, "renamed");
}

// With every entry empty the operations run all the same (the other tests
// of the folder run so too); here a whole cycle in one place.
TEST_F(OpsTest, EmptyEntriesAreSkipped) {
  Tarvello.Values.IntensityUnit = 1;
  Tarvello.Values.XUnit = 2;
  Tarvello.Values.HighlightFocused = true;
  EXPECT_EQ(StoreXrd("a", {1, 2}, {1, 2}, 0, "a.xy"), 1);
  EXPECT_EQ(StoreRamp("b"), 2);
  ApplyHideOthers();
  EXPECT_EQ(Tarvello.Slots.XrdSlots[1].SavedLineStyle, 1) << "read from the series' own field";
  ClearPdat();
  WorkPnt.H.N = 1;
  WorkPnt.Pos[1] = 1;
  WorkPnt.Int[1] = 1;
  EXPECT_EQ(TTarvelloForm::NovePnt("r.uxp"), 101);
  TTarvelloForm::DeleteSeriesXrd(1);
  TTarvelloForm::DeleteSeriesPnt(101);
  EXPECT_EQ(Tarvello.Slots.XrdCount, 1);
  EXPECT_EQ(Tarvello.Slots.PntCount, 0);
}

// 100 slots of 80001 points stored, closed and compacted; reset leaves
// nothing used and releases every point.
TEST_F(OpsTest, BulkStoreCloseAndCompact) {
  std::vector<double> x(MaxXrdPoints), y(MaxXrdPoints);
  for (int k = 0; k < MaxXrdPoints; ++k) {
    // The positions rise steadily from 5 in steps of 0.001, and the intensities below cycle
    // through 1 to 7.
    x[static_cast<size_t>(k)] = 5 + 0.001 * k;
    y[static_cast<size_t>(k)] = 1 + k % 7;
  }
  // The second round repeats the first on a store that has been reset; its slot numbers must start
  // at 1 again.
  for (int round = 0; round < 2; ++round) {
    for (int i = 1; i <= MaxXrdSlots; ++i)
      ASSERT_EQ(StoreXrd("p" + std::to_string(i), x, y), i) << "round " << round;
    // Closing a slot moves the higher ones down, so the odd slots are closed from the top: the
    // numbers still to come stay valid. Afterwards slot k holds "p" with twice its number, as in
    // p2 in slot 1 and p100 in slot 50.
    for (int s = 99; s >= 1; s -= 2) TTarvelloForm::DeleteSeriesXrd(s);
    ASSERT_EQ(Tarvello.Slots.XrdCount, 50);
    ASSERT_EQ(ListUsedXrd().back(), 50);
    EXPECT_EQ(Tarvello.Slots.XrdSlots[1].Name, "p2");
    EXPECT_EQ(Tarvello.Slots.XrdSlots[50].Name, "p100");
    EXPECT_EQ(Ser(50).Count(), MaxXrdPoints);
    EXPECT_EQ(Ser(51).Count(), 0);
    Tarvello.reset();
    EXPECT_TRUE(ListUsedXrd().empty());
    EXPECT_EQ(FreeXrdSlot(), 1);
    // The capacity is checked, not the count, because a vector that is merely cleared keeps its
    // memory.
    for (int s = 0; s < SeriesCount; ++s) ASSERT_EQ(Ser(s).XValues().capacity(), 0u) << s;
  }
}

}  // namespace
}  // namespace tarvello_test
