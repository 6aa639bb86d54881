// Reference peak labels (modes, limits, mask, relabelling) and series
// styles and colours (palettes, paper and text colours, drawing kinds,
// slot styles, the style dialog's spin edits).
#include <fstream>

#include "suite/common/pascal_format.h"
#include "suite/tarvello/labels.h"
#include "suite/tarvello/settings.h"
#include "suite/tarvello/styles.h"
#include "tarvello_test_helpers.h"

namespace {

using namespace tarvello_test;

// Collects the labels of a slot's points in order. A suppressed label is a single space, not an
// empty string, so the expected lists hold " " in those places.
std::vector<std::string> Marks(int s) {
  std::vector<std::string> m;
  const TSeries& t = Tarvello.Slots.Series[s];
  for (int k = 0; k < t.Count(); ++k) m.push_back(t.Mark(k));
  return m;
}

class LabelsTest : public TarvelloTest {};

TEST_F(LabelsTest, LimitKinds) {
  // One reference with its highest line at 1000 and lines at 9.4 % and 9.6 %;
  // a second whose highest line reaches 20 % of the first.
  const int a = StorePnt("a", {{10, 1000, "100"}, {20, 94, "094"}, {30, 96, "096"}, {40, 995, "995"}});
  // This second reference matters for the absolute limit, which measures against the highest line
  // of all references and not against the slot's own.
  const int b = StorePnt("b", {{15, 200, "200"}, {25, 150, "150"}});
  struct Case {
    int kind, limit, slot;
    std::vector<std::string> marks;
  };
  // With an individual limit of 10, the line at 94 is 9.4 %, rounds to 9 and is blanked, while 96
  // is 9.6 %, rounds to 10 and stays. With the absolute limit, b's lines are 20 % and 15 % of
  // 1000: a limit of 25 blanks both and 20 keeps the first. LimitNone ignores the 50.
  const Case cases[] = {
      {LimitIndividual, 10, a, {"100", " ", "096", "995"}},
      {LimitMaximumOnly, 0, a, {"100", " ", " ", "995"}},  // 99.5 % rounds to 100
      {LimitMaximumOnly, 0, b, {"200", " "}},
      {LimitAbsolute, 25, b, {" ", " "}},
      {LimitAbsolute, 20, b, {"200", " "}},
      {LimitNone, 50, b, {"200", "150"}},
  };
  for (const Case& c : cases) {
    Tarvello.Settings.LabelLimitIndex = c.kind;
    Tarvello.Settings.LabelLimit = c.limit;
    LabelPnt(c.slot, LabelProper);
    EXPECT_EQ(Marks(c.slot), c.marks) << "kind " << c.kind << " limit " << c.limit;
  }
}

TEST_F(LabelsTest, ModeTexts) {
  Tarvello.Settings.LabelLimitIndex = LimitNone;
  const int s = StorePnt("Quartz", {{20, 350, "101"}, {123456.78901, 1234567, "x"}}, "", 1.54051);
  // Shown intensities have the shift taken off: 350 - 100 gives "250", and 1234567 - 100 gives
  // 1234467, printed with six significant digits as "1.23447E+006".
  Tarvello.Slots.PntSlots[s].IntShift = 100;
  struct Case {
    int mode, line;
    std::string text;
  };
  // Peak numbers count from 0 and reference numbers from 1. Angles have three decimals but no more
  // than eight significant digits, so 123456.78901 becomes 123456.79 and is padded to
  // "123456.790".
  const Case cases[] = {
      {LabelNone, 0, " "},          {LabelProper, 0, "101"},          {LabelRefName, 1, "Quartz"},
      {LabelRefNumber, 0, "1"},     {LabelPeakNumber, 0, "0"},        {LabelPeakNumber, 1, "1"},
      {LabelTwoTheta, 0, "20.000"}, {LabelTwoTheta, 1, "123456.790"}, {LabelIntensity, 0, "250"},
      {LabelIntensity, 1, "1.23447E+006"}, {LabelTwoThetaIntensity, 0, "20.000, 250"},
  };
  for (const Case& c : cases) EXPECT_EQ(PntLabelText(s, c.mode, c.line), c.text) << c.mode;
  EXPECT_EQ(FixedSignificantText(123456789.0, 8, 3), "1.2345679E+008");
  LabelPnt(s, LabelIntensity);
  // LabelPnt also stores the mode in the slot; relabelling relies on it later.
  EXPECT_EQ(Tarvello.Slots.PntSlots[s].LabelMode, LabelIntensity);
  EXPECT_EQ(Marks(s)[0], "250");
}

TEST_F(LabelsTest, DSpacingMatchesTheReference) {
  std::ifstream f(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/xaxis_reference.txt");
  std::vector<Line> lines;
  std::vector<double> d;
  double tt, dd, q, chosen;
  // Each record has four numbers, of which this test uses the first two, the angle and the
  // d-spacing.
  while (f >> tt >> dd >> q >> chosen) {
    lines.push_back({tt, 100, "x"});
    d.push_back(dd);
  }
  // A fixture that cannot be opened leaves the lists empty, and the loop below would then pass
  // without checking anything.
  ASSERT_GE(lines.size(), 5u);
  // The d-spacing depends on the wavelength, so the reference must carry the same one as the
  // fixture values.
  const int s = StorePnt("r", lines, "", 1.54051);
  for (size_t k = 0; k < d.size(); ++k)
    EXPECT_EQ(PntLabelText(s, LabelD, static_cast<int>(k)), FixedText(d[k], 0, 5)) << lines[k].x;
}

TEST_F(LabelsTest, RelabelFollowsSlotNumbersAndTheMaskLastsOneRun) {
  Tarvello.Settings.LabelLimitIndex = LimitNone;
  const int a = StorePnt("a", {{10, 100, "1"}});
  const int b = StorePnt("b", {{10, 100, "2"}});
  LabelPnt(a, LabelRefNumber);
  LabelPnt(b, LabelPeakNumber);
  EXPECT_EQ(Marks(a), (std::vector<std::string>{"1"}));
  // The exchange moves the labels with the data, so slot b shows the outdated number "1" until it
  // is relabelled. The label mode moves too, which is why slot a then shows the peak number "0".
  ExchangePntSlots(a, b);
  EXPECT_EQ(Marks(b), (std::vector<std::string>{"1"}));
  for (int r : ListUsedPnt()) RelabelPnt(r, RelabelSlotNumbers);
  EXPECT_EQ(Marks(b), (std::vector<std::string>{"2"}));
  EXPECT_EQ(Marks(a), (std::vector<std::string>{"0"}));
  // An artificial text shows whether a relabelling touches the slot: RelabelSlotNumbers passes it
  // by, RelabelLineNumbers overwrites it.
  Tarvello.Slots.Series[a].SetMark(0, "stale");
  RelabelPnt(a, RelabelSlotNumbers);  // mode 4 does not show slot numbers
  EXPECT_EQ(Marks(a), (std::vector<std::string>{"stale"}));
  RelabelPnt(a, RelabelLineNumbers);
  EXPECT_EQ(Marks(a), (std::vector<std::string>{"0"}));

  const int c = StorePnt("c", {{10, 100, "1 0 1"}, {20, 90, "2 0 0"}, {30, 80, "11A"}, {40, 70, "a[1]"}});
  Tarvello.Slots.FocusPnt = c;
  // The mask keeps labels starting with "1", so "1 0 1" and "11A" stay and the other two turn
  // blank.
  Tarvello.Settings.LabelMask = "1*";
  Tarvello.Settings.UseFilterMask = true;
  int refreshed = 0;
  Tarvello.Ops.RefreshListWindow = [&](ListGrid) { ++refreshed; };
  ApplyPntLabelChoice(LabelProper, 0, LimitNone, false);
  EXPECT_EQ(Marks(c), (std::vector<std::string>{"1 0 1", " ", "11A", " "}));
  // The run with the mask switches it off again, so the same choice made a second time labels all
  // four lines.
  EXPECT_FALSE(Tarvello.Settings.UseFilterMask);
  EXPECT_EQ(Tarvello.Values.DefaultLabelMode, -1);
  // The last argument makes the mode the default for later references; with false above, the
  // default stayed at -1.
  ApplyPntLabelChoice(LabelProper, 0, LimitNone, true);
  EXPECT_EQ(Marks(c), (std::vector<std::string>{"1 0 1", "2 0 0", "11A", "a[1]"}));
  EXPECT_EQ(Tarvello.Values.DefaultLabelMode, LabelProper);
  EXPECT_EQ(refreshed, 2);
  // Mask matching: case-insensitive, sets, no special meaning for '/' or shell characters.
  EXPECT_TRUE(MatchesLabelMask("Quartz", "q*Z"));
  EXPECT_TRUE(MatchesLabelMask("a1", "[abc]?"));
  EXPECT_TRUE(MatchesLabelMask("x/y", "x?y"));
  // The "$" is outside the set a to z, so the match fails on the first character.
  EXPECT_FALSE(MatchesLabelMask("$(ls)", "[a-z]*"));
}

class StylesTest : public TarvelloTest {};

TEST_F(StylesTest, PalettesAgainstThePaper) {
  EXPECT_FALSE(ColorsClose(RGBColor(255, 187, 221), RGBColor(255, 255, 255), 32, 100));  // 68, sum 102
  // The differences are 34 and 34. Each is above 32, but their sum of 68 stays under 100, and the
  // colour still counts as close.
  EXPECT_TRUE(ColorsClose(RGBColor(255, 221, 221), RGBColor(255, 255, 255), 32, 100));
  BuildSeriesColors();
  const auto& xrd = Tarvello.Settings.XrdPalette;
  ASSERT_EQ(xrd.size(), 18u);
  auto has = [&](uint32_t c) { return std::find(xrd.begin(), xrd.end(), c) != xrd.end(); };
  EXPECT_FALSE(has(RGBColor(255, 255, 255)));
  EXPECT_FALSE(has(RGBColor(255, 221, 221)));
  EXPECT_TRUE(has(RGBColor(255, 187, 221)));
  // References start one colour further on than diffractograms. Both wrap after 18 entries, so
  // slot 19 and the eighteenth reference slot are back at the first colour.
  EXPECT_EQ(PaletteSlotColor(FirstPntSlot), xrd[1]);
  EXPECT_EQ(PaletteSlotColor(1), xrd[0]);
  EXPECT_EQ(PaletteSlotColor(19), xrd[0]);
  EXPECT_EQ(PaletteSlotColor(FirstPntSlot + 17), xrd[0]);
  // Black paper leaves black out.
  Tarvello.Values.PaperColor = 0;
  // The palette changes when it is rebuilt, not when the paper colour is assigned.
  BuildSeriesColors();
  EXPECT_EQ(Tarvello.Settings.XrdPalette.front(), RGBColor(255, 0, 0));
}

TEST_F(StylesTest, TextColourContrastsWithThePaper) {
  int applied = 0;
  Tarvello.Ops.ApplyChartSettings = [&] { ++applied; };
  // Dark paper gives white axis text and light paper black; each call applies the chart settings
  // once.
  SetChartColor(RGBColor(40, 40, 40));
  EXPECT_EQ(Tarvello.Settings.AxisTextColor, RGBColor(255, 255, 255));
  SetChartColor(RGBColor(200, 200, 200));
  EXPECT_EQ(Tarvello.Settings.AxisTextColor, 0u);
  EXPECT_EQ(Tarvello.Values.PaperColor, RGBColor(200, 200, 200));
  EXPECT_EQ(applied, 2);
}

TEST_F(StylesTest, PointThenLineKeepsPointsMarksAndLegend) {
  const int s = StoreRamp("a", 4);
  TSeries& t = Tarvello.Slots.Series[s];
  t.SetMark(1, "peak");
  t.ShowInLegend = false;
  t.Tag = 1;
  // A copy taken before the changes of kind, for comparison with the points at the end.
  const std::vector<double> xs = t.XValues();
  ASSERT_EQ(t.Kind, SeriesKind::FastLine);
  EXPECT_EQ(GetMarkStyle(s), -1);
  // Kind 1 is points alone, so the line style reads 0; kind 2 adds the line to the points, and
  // kind 0 is a fast line, whose mark style reads -1.
  SetXrdDrawKind(s, 1);
  EXPECT_EQ(t.Kind, SeriesKind::Line);
  EXPECT_EQ(GetLineStyle(s), 0);
  EXPECT_GT(GetMarkStyle(s), 0);
  EXPECT_EQ(GetSlotStyle(s).Kind, 1);
  SetXrdDrawKind(s, 2);  // only the line switched on
  EXPECT_EQ(GetLineStyle(s), 1);
  EXPECT_EQ(GetSlotStyle(s).Kind, 2);
  SetXrdDrawKind(s, 0);
  EXPECT_EQ(t.Kind, SeriesKind::FastLine);
  EXPECT_EQ(GetLineStyle(s), 1);
  EXPECT_EQ(GetMarkStyle(s), -1);
  EXPECT_EQ(GetMarkSize(s), 2);
  EXPECT_EQ(t.XValues(), xs);
  EXPECT_EQ(t.Mark(1), "peak");
  EXPECT_FALSE(t.ShowInLegend);
  EXPECT_TRUE(t.Active);
  EXPECT_EQ(t.Tag, 1);
}

TEST_F(StylesTest, ReferenceDrawKindKeepsBarBaseAndLabels) {
  Tarvello.Settings.LabelLimitIndex = LimitNone;
  const int r = StorePnt("r", {{10, 300, "a"}, {20, 200, "b"}});
  // The shift serves as the base of the bars and is taken off the labels: 300 and 200 become "250"
  // and "150".
  Tarvello.Slots.PntSlots[r].IntShift = 50;
  LabelPnt(r, LabelIntensity);
  SetPntDrawKind(r, 2);
  EXPECT_EQ(Tarvello.Slots.Series[r].Kind, SeriesKind::Line);
  // The foreign text proves that going back to bars writes the labels anew from the stored mode
  // instead of carrying them over.
  Tarvello.Slots.Series[r].SetMark(0, "x");
  SetPntDrawKind(r, 0);
  EXPECT_EQ(Tarvello.Slots.Series[r].Kind, SeriesKind::Bar);
  EXPECT_EQ(Tarvello.Slots.Series[r].BarBase, 50);
  EXPECT_EQ(Marks(r), (std::vector<std::string>{"250", "150"}));
}

TEST_F(StylesTest, SlotStylesCopyAndSettersIgnoreWhatDoesNotApply) {
  const int a = StoreRamp("a"), b = StoreRamp("b");
  // The values are in the order kind, colour, line style, width, mark index and mark size.
  SlotStyle st{2, RGBColor(1, 2, 3), 4, 3, 6, 5};
  SetSlotStyle(a, st);
  CopySlotStyle(a, b);
  SlotStyle got = GetSlotStyle(b);
  EXPECT_EQ(got.Kind, 2);
  EXPECT_EQ(got.Color, RGBColor(1, 2, 3));
  EXPECT_EQ(got.LineStyle, 4);
  EXPECT_EQ(got.Width, 3);
  EXPECT_EQ(got.MarkIndex, 6);
  EXPECT_EQ(got.MarkSize, 5);
  // 12 and 6 lie outside the styles on offer, so both setters leave the 6 and 4 copied from a.
  SetMarkStyle(b, 12);
  SetLineStyle(b, 6);
  EXPECT_EQ(GetMarkStyle(b), 6);
  EXPECT_EQ(GetLineStyle(b), 4);
  SetMarkOpen(b, true);
  EXPECT_TRUE(GetMarkOpen(b));
  // Kind 1: the line and width stay untouched, the marks are set.
  SetSlotStyle(a, {1, 0, 2, 7, 3, 4});
  EXPECT_EQ(GetLineStyle(a), 0);
  // The width is still the 3 from st, not the 7 passed with kind 1.
  EXPECT_EQ(GetSeriesWidth(a), 3);
  EXPECT_EQ(GetMarkStyle(a), 3);
  // A bar reference has no marks to set.
  const int r = StorePnt("r", {{10, 1, "x"}});
  SetMarkStyle(r, 4);
  EXPECT_EQ(GetMarkStyle(r), -1);
  EXPECT_EQ(GetMarkSize(r), 2);
}

TEST_F(StylesTest, SpinDigitAndLegend) {
  struct Case {
    const char* text;
    int value;
  };
  // Only the first character counts: "12" gives 1 and "95" gives 9. An empty text, a letter or a
  // digit below the range gives the lower bound.
  for (const Case& c : {Case{"12", 1}, Case{"", 1}, Case{"7", 7}, Case{"0", 1}, Case{"x9", 1}, Case{"95", 9}})
    EXPECT_EQ(ClampSpinDigit(c.text, 1, 9), c.value) << c.text;
  std::vector<std::string> panel;
  Tarvello.Ops.PomZpravaM = [&](const std::string& t) { panel.push_back(t); };
  Tarvello.Settings.LegendMode = 0;
  // 100 * 41 / 400 is 10.25 and the expected place is 11, so the fraction is not simply cut off.
  EXPECT_EQ(PlaceLegendTop(41, 400, false), 11);
  Tarvello.Settings.LegendMode = 1;
  EXPECT_EQ(PlaceLegendTop(41, 400, false), 1);
  EXPECT_EQ(PlaceLegendTop(41, 400, true), 11);
  EXPECT_EQ(panel.front(), "11=100*41/400");
  // Legend mode 1 switches the right axis series on, and mode 0 switches it off again.
  SetLegendMode(1);
  EXPECT_TRUE(Tarvello.Slots.Series[RightAxisSeries].Active);
  SetLegendMode(0);
  EXPECT_FALSE(Tarvello.Slots.Series[RightAxisSeries].Active);
  EXPECT_EQ(LegendFontName(true), "Arial");
  EXPECT_EQ(LegendFontName(false), "Courier New");
}

}  // namespace
