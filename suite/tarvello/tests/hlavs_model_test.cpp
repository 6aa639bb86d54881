// The list-of-files window without widgets: row maps, taking a page's
// selection, the selection commands and the mask they leave, and the grid
// texts.
#include <filesystem>

#include "suite/common/unit_pom.h"
#include "suite/tarvello/hlavs_model.h"
#include "suite/tarvello/tests/tarvello_test_helpers.h"

namespace tarvello_test {
namespace {

namespace fs = std::filesystem;
using V = std::vector<std::string>;

// Commands are refused while the window is hidden, so each test starts from a reset Hlavs marked
// as shown. Dialogs are answered by the scripted prompter, which also records the questions asked.
class Hlavs_ : public TarvelloTest {
protected:
  void SetUp() override {
    TarvelloTest::SetUp();
    Hlavs.reset();
    Hlavs.Shown = true;
    SetPrompter(&p_);
  }
  void TearDown() override {
    // The prompter is detached while p_ still exists; the global pointer would otherwise outlive
    // the fixture member it points to.
    SetPrompter(nullptr);
    Hlavs.reset();
    TarvelloTest::TearDown();
  }
  // True when every slot from 1 to LastPntSlot is selected, diffractograms and references alike.
  // This is the resting state of the mask, which a command has to restore whether it ran, was
  // cancelled or was refused.
  static bool AllSelected() {
    for (int s = 1; s <= LastPntSlot; ++s)
      if (!Tarvello.Slots.SlotSelected[static_cast<size_t>(s)]) return false;
    return true;
  }
  // Builds a grid selection of the rows top to bottom, both included, with the current row on the
  // first. Data rows count from 1; a current row of 0 means that there is none.
  static HlavsSelection Rows(int page, int top, int bottom) {
    HlavsSelection s;
    s.Page = page;
    s.Top = top;
    s.Bottom = bottom;
    s.CurrentRow = top;
    return s;
  }
  // Diffractograms in slots 1..9 of which 3, 7 and 9 stay (the others closed).
  void SlotsThreeSevenNine() {
    // The steps are 0.02 and then 0.04, so each diffractogram lacks a point at 10.04 that "Fill
    // Step" can add.
    for (int k = 1; k <= 9; ++k) StoreXrd("d" + std::to_string(k), {10, 10.02, 10.06}, {1, 2, 3});
    for (int k : {8, 6, 5, 4, 2, 1}) {
      Tarvello.Slots.Series[k].Clear();
      Tarvello.Slots.Series[k].Active = false;
    }
    // The series were emptied directly and not through the close command, so the count is
    // corrected by hand before the row maps are rebuilt.
    Tarvello.Slots.XrdCount = 3;
    NastrkejMaky();
  }
  ScriptedPrompter p_;
};

TEST_F(Hlavs_, GridRowsMarkTheSlotSpanAndCommandsActOnUsedOnes) {
  SlotsThreeSevenNine();
  // Element 0 belongs to grid row 1, so rows 1, 2 and 3 stand for slots 3, 7 and 9.
  ASSERT_EQ(Hlavs.XrdRowSlot, (std::vector<int>{3, 7, 9}));
  int current = 0, count = 0;
  // For grid rows the count is the span of slot numbers, 9 - 3 + 1 = 7, although only three of
  // them hold data. ListUsedXrd leaves out the empty slots 4, 5, 6 and 8.
  EXPECT_EQ(XPSel(Rows(PageDif1, 1, 3), current, count), 0);
  EXPECT_EQ(current, 3);
  EXPECT_EQ(count, 7);  // slot numbers 3..9
  EXPECT_EQ(ListUsedXrd(), (std::vector<int>{3, 7, 9}));
  {
    // The scope takes its slots from the selection when it is built, here rows 2 and 3. The mask
    // is whole again once the block is left.
    HlavsScope scope(Rows(PageDif1, 2, 3));
    EXPECT_EQ(scope.Slots(), (std::vector<int>{7, 9}));
    NastrkejMaky();  // a refill inside the command resets the mask ...
    EXPECT_EQ(scope.Slots(), (std::vector<int>{7, 9}));  // ... the command keeps its slots
  }
  EXPECT_TRUE(AllSelected());
  // "Fill Step" over the three fills exactly those three.
  HlavsFillStep(Rows(PageDif2, 1, 3));
  // Four points each: 10, 10.02, the added 10.04 and 10.06.
  for (int s : {3, 7, 9}) EXPECT_EQ(Tarvello.Slots.Series[s].Count(), 4) << s;
  EXPECT_TRUE(AllSelected());
  // List box: item by item.
  HlavsSelection items;
  items.Page = PageDif;
  // Items 0 and 2 are slots 3 and 9. ItemIndex 2 makes 9 the current slot, and the count is now
  // the number of chosen items, 2, not a span.
  items.Items = {true, false, true};
  items.ItemIndex = 2;
  EXPECT_EQ(XPSel(items, current, count), 0);
  EXPECT_EQ(current, 9);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ListUsedXrd(), (std::vector<int>{3, 9}));
  // Hidden window, no current row, no selection: -1.
  Hlavs.Shown = false;
  EXPECT_EQ(XPSel(Rows(PageDif1, 1, 3), current, count), -1);
  Hlavs.Shown = true;
  // The page and the rows are valid here; the missing current row alone makes XPSel refuse.
  HlavsSelection none = Rows(PageDif1, 1, 1);
  none.CurrentRow = 0;
  EXPECT_EQ(XPSel(none, current, count), -1);
  EXPECT_EQ(XPSel(Rows(PageRef1, 1, 1), current, count), -1);  // no reference open
  // XPSel was called directly, without a scope that restores the mask, so the test puts it back
  // itself.
  SetAllSlotsSelected(true);
}

TEST_F(Hlavs_, CloseAsksOnlyForSeveralAndMaskIsRestoredOnEveryWayOut) {
  for (int k = 1; k <= 4; ++k) StoreRamp("d" + std::to_string(k));
  NastrkejMaky();
  HlavsCloseFile(Rows(PageDif1, 4, 4));  // one: no question
  EXPECT_TRUE(p_.calls.empty());
  EXPECT_EQ(XrdNames(), (V{"d1", "d2", "d3"}));
  EXPECT_TRUE(AllSelected());
  // The row maps are rebuilt after d4 has gone, so that rows 1 and 2 of the next selection name d1
  // and d2.
  NastrkejMaky();
  p_.dialogAnswers = {mrCancel};
  HlavsCloseFile(Rows(PageDif1, 1, 2));  // cancelled
  ASSERT_EQ(p_.calls.size(), 1u);
  EXPECT_EQ(p_.calls[0].text, "Close selected Diffractograms?");
  EXPECT_EQ(XrdNames(), (V{"d1", "d2", "d3"}));
  EXPECT_TRUE(AllSelected());
  p_.dialogAnswers = {mrOk};
  HlavsCloseFile(Rows(PageDif1, 1, 2));
  EXPECT_EQ(XrdNames(), (V{"d3"}));
  EXPECT_TRUE(AllSelected());
  // Refused (the window hidden) and a reference command on a diffractogram page.
  Hlavs.Shown = false;
  HlavsCloseFile(Rows(PageDif1, 1, 1));
  EXPECT_TRUE(AllSelected());
  Hlavs.Shown = true;
  NastrkejMaky();
  // The selection comes from a diffractogram page, so the reference command clones nothing and
  // still leaves the mask whole.
  HlavsPntClone(Rows(PageDif1, 1, 1));
  EXPECT_EQ(Tarvello.Slots.PntCount, 0);
  EXPECT_TRUE(AllSelected());
}

TEST_F(Hlavs_, SaveAsSavesExactlyTheSelectedReferencesUnderSafeNames) {
  const fs::path dir = TestFolder("hlavs");
  const fs::path old = fs::current_path();
  // The files are written under bare names into the current folder, so the test moves into its own
  // folder and returns at the end.
  fs::current_path(dir);
  StoreRamp("d1");
  // Used as it stands, the slash would make "SiO2" a folder; the file name has an underscore in
  // its place.
  StorePnt("SiO2/quartz", {{20, 100, "a"}});
  StorePnt("r2", {{21, 100, "a"}});
  StorePnt("r3", {{22, 100, "a"}});
  StorePnt("r4", {{23, 100, "a"}});
  NastrkejMaky();
  int refills = 0;
  Hlavs.ViewRefill = [&] { ++refills; };
  // Index 1 holds the choice for references, index 0 being the diffractograms' list; the value is
  // the position in the format list, not the format's code.
  Hlavs.FormatEntry[1] = 1;  // "QEV PDF file"
  p_.dialogAnswers = {mrOk};
  HlavsSaveFile(Rows(PageRef1, 1, 3), false);
  ASSERT_EQ(p_.calls.size(), 1u);
  EXPECT_EQ(p_.calls[0].text, "Save 3 selected References in FORMAT QEV PDF file?");
  EXPECT_TRUE(fs::exists(dir / "SiO2_quartz.pnd"));
  EXPECT_TRUE(fs::exists(dir / "r2.pnd"));
  EXPECT_TRUE(fs::exists(dir / "r3.pnd"));
  EXPECT_FALSE(fs::exists(dir / "r4.pnd"));
  EXPECT_FALSE(fs::exists(dir / "SiO2"));
  EXPECT_GE(refills, 1);
  EXPECT_TRUE(AllSelected());
  // Cancelled: nothing written.
  p_.dialogAnswers = {mrCancel};
  HlavsSaveFile(Rows(PageRef1, 4, 4), false);
  EXPECT_FALSE(fs::exists(dir / "r4.pnd"));
  EXPECT_TRUE(AllSelected());
  fs::current_path(old);
}

TEST_F(Hlavs_, LegendGroupsCloneAndSelectDif) {
  int a = StoreRamp("obs");
  int b = StoreRamp("calc");
  int c = StoreRamp("third");
  // The focus is set before grouping because the focused diffractogram becomes the leader: it gets
  // a negative Group, and the members from rows 2 and 3 get positive ones.
  TTarvelloForm::NastavFokusXrd(a);
  NastrkejMaky();
  HlavsXrdGroup(Rows(PageDif1, 2, 3), true);
  EXPECT_LT(Tarvello.Slots.XrdSlots[a].Group, 0);
  EXPECT_GT(Tarvello.Slots.XrdSlots[b].Group, 0);
  EXPECT_GT(Tarvello.Slots.XrdSlots[c].Group, 0);
  EXPECT_EQ(Tarvello.Slots.FocusXrd, a);
  ShowLeg(Rows(PageDif1, 1, 3), 0);
  EXPECT_FALSE(Tarvello.Slots.Series[b].ShowInLegend);
  // Mode 0 took the legend entries away; mode 2 brings back the leader's and leaves the calculated
  // member b without one.
  ShowLeg(Rows(PageDif1, 1, 3), 2);
  EXPECT_TRUE(Tarvello.Slots.Series[a].ShowInLegend);
  EXPECT_FALSE(Tarvello.Slots.Series[b].ShowInLegend);
  std::vector<bool> items(3, false);
  // Calculated picks the members with a positive Group, b and c; Invert then turns the same vector
  // round in place.
  SelectDifItems(SelectDif::Calculated, items);
  EXPECT_EQ(items, (std::vector<bool>{false, true, true}));
  SelectDifItems(SelectDif::Invert, items);
  EXPECT_EQ(items, (std::vector<bool>{true, false, false}));
  SelectDifItems(SelectDif::Reset, items);
  EXPECT_EQ(items, (std::vector<bool>{false, false, false}));
  HlavsXrdGroup(Rows(PageDif1, 3, 3), false);
  EXPECT_EQ(Tarvello.Slots.XrdSlots[c].Group, 0);

  int r = StorePnt("ref", {{10.02, 5, "a"}});
  Tarvello.Slots.Series[r].Color = 0x123456;
  NastrkejMaky();
  HlavsPntClone(Rows(PageRef1, 1, 1));
  ASSERT_EQ(Tarvello.Slots.PntCount, 2);
  EXPECT_EQ(Tarvello.Slots.Series[r + 1].Color, 0x123456u);
  EXPECT_TRUE(AllSelected());

  int x = 10, w = 500, saved = 0, savedW = 0;
  // The first call saves 10 and 500 and widens the span to 0 and 1200. The second finds the span
  // already wide and puts the saved values back.
  ToggleSpan(saved, savedW, x, w, 0, 1200);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(w, 1200);
  ToggleSpan(saved, savedW, x, w, 0, 1200);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(w, 500);
}

TEST_F(Hlavs_, GridTextsOfAFixtureHeader) {
  ClearXdat();
  txdat& h = WorkXrd.H;
  h.Name = "s1";
  h.Sample = "quartz powder";
  h.N = 3;
  h.StepTime = 1200;  // 3 x 1200 s = 1 hour
  h.Anode = "Cu";
  h.Alpha1 = 1.540562;
  h.Alpha2 = 1.544390;
  h.Ratio = 0.5;
  h.Site = "lab";
  h.Title = "calc";
  h.Date = "18.12.2026";
  h.Time = "10:00:00";
  h.Noise = 12.345678;
  h.KV = 40;
  h.MA = 30;
  h.DivSlit = 0.5f;
  h.Phi = 123456.789;
  h.Temperature = 300.4f;
  h.TempRate = 2.25f;
  h.TempDelay = 150;
  h.TypeCode = 5;
  // Points count from 1. They run from 10.02 to 10.06 with intensities 100 to 300, which gives the
  // first and last angle, the step and the two intensity columns of the row.
  for (int i = 1; i <= 3; ++i) {
    WorkXrd.X[i] = 10 + 0.02 * i;
    WorkXrd.Y[i] = 100 * i;
  }
  // NovaData stores the working record in a slot, so the header and points must be complete before
  // the call. The path given here returns in the last checked detail column.
  int s = TTarvelloForm::NovaData("/data/s1.ras");
  Tarvello.Slots.XrdSlots[s].Zero = 0.0125;
  EXPECT_EQ(XrdGridRow(1, s), (V{"1", "s1", "quartz powder", "3", "10.020", "10.060", "0.02", "1200.0", "Cu", "0",
                                  "1.54056", "1.54439", "0.500", "lab", "calc", "18.12.2026 10:00:00", "1:00:00",
                                  "100", "300", "12.3"}));
  const V d = XrdDetailRow(1, s);
  ASSERT_EQ(d.size(), XrdDetailColumns().size());
  EXPECT_EQ(d[3], "0.013");
  EXPECT_EQ(d[6], "0.50");
  EXPECT_EQ(d[18], "123457.0");  // six significant digits
  EXPECT_EQ(d[19], "300");
  EXPECT_EQ(d[20], "2.3");
  EXPECT_EQ(d[21], "3");  // 150 s / 60
  EXPECT_EQ(d[22], "5");  // type code
  EXPECT_EQ(d[23], "/data/s1.ras");
  EXPECT_EQ(XrdGridRow(1, s).size(), XrdGridColumns().size());
  EXPECT_EQ(std::string(XrdGridColumns()[16].Heading), "Meas.Time");
  EXPECT_EQ(XrdGridColumns()[16].Width, 64);

  // A reference without K-alpha1 takes the focused diffractogram's wavelengths.
  int r = StorePnt("ref", {{20, 100, "a"}});
  Tarvello.Slots.XrdSlots[s].Anode = "CuKa";
  tpdat& rh = Tarvello.Slots.PntSlots[r];
  // With both wavelengths at zero the row borrows those of the focused diffractogram, and its
  // anode "CuKa" is shown as "Cu".
  rh.Alpha1 = rh.Alpha2 = 0;
  rh.Anode.clear();
  NastrkejMaky();
  const V p = PntGridRow(1, r);
  ASSERT_EQ(p.size(), PntGridColumns().size());
  EXPECT_EQ(p[5], "Cu");
  EXPECT_EQ(p[6], "1.54056");
  EXPECT_EQ(p[7], "1.54439");

  // The value is first rounded to eight significant digits, 12345.679, and then padded with zeros
  // to the five decimals asked for.
  EXPECT_EQ(FixedSignificant(12345.6789123, 5), "12345.67900");
  EXPECT_EQ(FixedSignificant(0.25, 0), "0");
  EXPECT_EQ(HlavsFormats(0)[2].Text, "2column");
  EXPECT_EQ(HlavsFormats(0)[2].Code, 7);
  EXPECT_EQ(HlavsFormats(1)[1].Code, 3);
}

}  // namespace
}  // namespace tarvello_test
