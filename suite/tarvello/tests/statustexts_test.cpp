// Status bar, list-of-files and legend texts of slots.
#include "suite/tarvello/statustexts.h"
#include "tarvello_test_helpers.h"

namespace {

using namespace tarvello_test;

// Compares whole texts built from slots that StoreXrd and StorePnt fill, so spacing, padding and
// the number of decimals are part of what is tested.
class StatusTextsTest : public TarvelloTest {};

TEST_F(StatusTextsTest, StepTimeTexts) {
  struct Case {
    double t;
    const char* text;
  };
  // Zeros at the end of the decimals are dropped, but not those of a whole number: 10 stays 10s.
  for (const Case& c : {Case{2.5, "2.5s"}, Case{1, "1s"}, Case{0.25, "0.25s"}, Case{10, "10s"}, Case{0, "0s"}, Case{12.05, "12.05s"}})
    EXPECT_EQ(StepTimeText(c.t), c.text) << c.t;
}

TEST_F(StatusTextsTest, DiffractogramPanels) {
  const int s = StoreXrd("quartz", {10, 10.02, 10.04}, {5, 120, 7});
  // A reference to the stored header, so the changes below take effect in the next call without
  // storing the curve again.
  txdat& h = Tarvello.Slots.XrdSlots[s];
  h.StepTime = 2.5;
  h.StepTimePsd = 0.5;
  h.KV = 40;
  h.MA = 30;
  h.Sample = "sample text";
  h.Date = "01.02.2026";
  h.Time = "10:00";
  // The tab here and the blanks around the site check the clean-up: the last panel shows a title
  // and lab, parted by single blanks.
  h.Title = "a\ttitle";
  h.Site = "  lab ";
  const std::array<std::string, 8> p = XrdStatusTexts(s);
  const std::array<std::string, 8> expected = {">D01",     "2T: 10.000 - 10.040; 0.02", "I: 5 - 120; 2.5s(0.5s)",
                                               "N:3",      "Cu 40kV 30mA",             "quartz",
                                               "sample text", "01.02.2026 10:00 a title lab"};
  EXPECT_EQ(p, expected);
  // Without an anode name the panel falls back to the wavelength.
  h.Anode.clear();
  h.Alpha1 = 0.7093;
  EXPECT_EQ(XrdStatusTexts(s)[4], "lam=0.7093 40kV 30mA");
  h.KV = h.MA = 0;  // a file that gives no tube settings
  EXPECT_EQ(XrdStatusTexts(s)[4], "lam=0.7093");
  h.KV = 40;
  h.MA = 30;
  // The step time is shown for the files that hold one, not for the engine's
  // .dat and .prf, the Jana profile and D20 data (their readers put in 1 s).
  struct Kind {
    int type;
    const char* intensity;
  };
  for (const Kind& k : {Kind{1, "I: 5 - 120; 2.5s(0.5s)"}, Kind{5, "I: 5 - 120; 2.5s(0.5s)"}, Kind{7, "I: 5 - 120; 2.5s(0.5s)"},
                        Kind{2, "I: 5 - 120"}, Kind{4, "I: 5 - 120"}, Kind{9, "I: 5 - 120"}, Kind{11, "I: 5 - 120"},
                        Kind{12, "I: 5 - 120"}}) {
    h.TypeCode = k.type;
    // The second time in brackets is the PSD step time. It disappears together with the step time
    // for the kinds that show none.
    EXPECT_EQ(XrdStatusTexts(s)[2], k.intensity) << k.type;
  }
  h.TypeCode = 0;
  EXPECT_EQ(HlavXrd(s), " >D01:<quartz> sample text ");
  EXPECT_EQ(XrdLegendText(s, false), " 1>quartz");
  EXPECT_EQ(XrdLegendText(s, true), " 1>quartz: sample text");
  // The group argument 1 makes the curve a calculated one, which is marked by a minus where a
  // measured one has the arrow.
  const int b = StoreXrd("calc", {10}, {1}, 1);  // a calculated member
  EXPECT_EQ(XrdSlotMark(b), '-');
  EXPECT_EQ(XrdSlotMark(s), '>');
}

TEST_F(StatusTextsTest, ReferencePanels) {
  // Nothing is stored in this slot yet. The first panel then holds the bare letter without mark
  // and number, and the second stays empty.
  EXPECT_EQ(PntStatusTexts(FirstPntSlot)[0], "R");
  EXPECT_EQ(PntStatusTexts(FirstPntSlot)[1], "");
  const int r = StorePnt("Si", {{28.44, 100, "111"}, {47.3, 55, "220"}}, "", 1.54051);
  Tarvello.Slots.PntSlots[r].Header = "Si Latt=C";
  Tarvello.Slots.PntSlots[r].Anode = "Cu";
  // The intensity range runs from the smallest to the largest value, although the stronger line
  // comes first. Positions have two decimals here, against three for diffractograms.
  const std::array<std::string, 8> expected = {">R01", "2T: 28.44 - 47.30", "I: 55 - 100", "N:2", "Cu", "Si", "Si Latt=C", ""};
  EXPECT_EQ(PntStatusTexts(r), expected);
  EXPECT_EQ(HlavPnt(r), " >R01:<Si> Si Latt=C ");
  EXPECT_EQ(PntLegendText(r, true), " 1>Si: Si Latt=C");
}

}  // namespace

namespace tarvello_test {
namespace {

// Mouse panels 5..8 by x unit; no focused maximum gives a relative 0.
class MousePanelsTest : public TarvelloTest {};

TEST_F(MousePanelsTest, ByXUnit) {
  int s = StoreXrd("a", {10, 30}, {100, 2000});
  Tarvello.Slots.XrdSlots[s].Alpha1 = 1.5406;
  struct Case {
    int unit;
    // x is given in the unit of its row and fmax is what the intensity is related to: 500 of 2000
    // gives 25.00. With fmax 0 the result is 0.00 and not a division by zero.
    double x, y, fmax;
    std::array<std::string, 4> texts;
  } cases[] = {
      // d = 1.5406 / (2 sin 15 degrees)
      {0, 30, 500, 2000, {"2T:30.000", "I:500", "Ir:25.00", "d[A]:2.97621"}},
      {3, 2.5, 7, 0, {"2T:0.000", "I: 7", "Ir:0.00", "d[A]:2.50000"}},
      {4, 0.25, 10, 20, {"Q:0.25000", "I:10", "Ir:50.00", "d[A]:2.00000"}},
      {4, -1, 10, 20, {"Q:-1.00000", "I:10", "Ir:50.00", "d[A]:0.00000"}},
  };
  for (const Case& c : cases) {
    // The same four panels are built from a different start: unit 0 takes x as 2-theta, unit 3 as
    // d, and unit 4 as 1 / (2 d), so 0.25 gives d = 1 / 0.5 = 2. A negative x in unit 4 has no
    // spacing and shows 0.
    Tarvello.Values.XUnit = c.unit;
    Tarvello.Zoom.FocusMaxIntensity = c.fmax;
    EXPECT_EQ(MousePanelTexts(c.x, c.y), c.texts) << c.unit << " " << c.x;
  }
}

}  // namespace
}  // namespace tarvello_test
