// The distance-limit box and spin button, label numbering, volume and Z edits.
#include <gtest/gtest.h>

#include <cmath>

#include "suite/selvane/structure_edits.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vzd_record.h"

using namespace morvelan;
using namespace morvelan::selvane;

// Covers how the limit box reads its text and how the spin button steps it. Zero and unreadable
// text give the default of 3.0, and a minus sign is dropped.
TEST(SelvaneLimitBox, ReadAndSpinTable) {
  Options.reset();
  EXPECT_DOUBLE_EQ(ReadDistanceLimit("0"), 3.0);
  EXPECT_DOUBLE_EQ(ReadDistanceLimit("-2.5"), 2.5);
  EXPECT_DOUBLE_EQ(ReadDistanceLimit("abc"), 3.0);
  struct Case { const char* text; bool up; const char* result; };
  // A step is 0.1, but downwards the value stops at 0.15. Upwards from there it goes to 0.2 and
  // not to 0.25, and unreadable text gives 0.2 too. Whole numbers lose their decimals, so 2.9
  // becomes "3".
  const Case cases[] = {{"0.25", false, "0.15"}, {"0.15", false, "0.15"}, {"0.15", true, "0.2"},
                        {"abc", true, "0.2"},    {"3.0", false, "2.9"},   {"2.9", true, "3"}};
  for (const Case& c : cases)
    EXPECT_EQ(c.up ? SpinLimitUp(c.text) : SpinLimitDown(c.text), c.result) << c.text << (c.up ? " up" : " down");
}

TEST(SelvaneLabels, NumberLabelAndRuns) {
  EXPECT_EQ(NumberLabel("Sr", 12), "Sr12");
  // Labels have four characters: "Sr100" is cut to "Sr10", and a short label loses its leading
  // blank and is padded at the end.
  EXPECT_EQ(NumberLabel("Sr", 100), "Sr10");
  EXPECT_EQ(NumberLabel(" O", 3), "O3  ");
  ResetVzdp();
  tvzd& v = vzdp[0];
  // Atoms count from 1, hence the increment before the index is used.
  for (const char* l : {"Ca", "Ca", "O", "O", "O", "Ca", "Ti12", "Ti12"}) v.Label[++v.AtomCount] = l;
  DemarkAtomLabels(v);
  std::vector<std::string> got;
  for (int i = 1; i <= v.AtomCount; ++i) got.push_back(v.Label[i].str());
  // Numbers restart with each run. The lone Ca after the oxygens and the labels that already have
  // a number stay as they were.
  EXPECT_EQ(got, (std::vector<std::string>{"Ca1 ", "Ca2 ", "O1  ", "O2  ", "O3  ", "Ca", "Ti12", "Ti12"}));
  ResetVzdp();
}

TEST(SelvaneCellEdits, VolumeScalesLengthsAndZIsStoredNegative) {
  ResetVzdp();
  tvzd& v = vzdp[0];
  v.CellLen = {4, 5, 6};
  v.CellAng = {90, 100, 90};
  CalcCell(v);
  double volume = v.Volume;
  EXPECT_FALSE(ScaleCellVolume(v, "0"));
  EXPECT_DOUBLE_EQ(v.CellLen[0], 4);
  // The percentage applies to the volume, so each length grows by the cube root of 1.1, which is
  // 1.0322801, and the angles stay. Without the percent sign the number is the new volume itself.
  ASSERT_TRUE(ScaleCellVolume(v, "110%"));
  EXPECT_NEAR(v.CellLen[0], 4 * 1.0322801, 1e-6);
  EXPECT_NEAR(v.CellLen[2], 6 * 1.0322801, 1e-6);
  EXPECT_NEAR(v.CellAng[1], 100, 1e-9);
  EXPECT_NEAR(v.Volume, 1.1 * volume, 1e-6);
  ASSERT_TRUE(ScaleCellVolume(v, "100"));
  EXPECT_NEAR(v.Volume, 100, 1e-6);
  // A value of 0.5 is stored as -1, and a number already negative keeps its sign. Unreadable text
  // is refused and leaves the stored value alone.
  EXPECT_TRUE(SetFormulaUnitsText(v, "0.5"));
  EXPECT_EQ(v.FormulaUnits, -1);
  EXPECT_TRUE(SetFormulaUnitsText(v, "-4"));
  EXPECT_EQ(v.FormulaUnits, -4);
  EXPECT_FALSE(SetFormulaUnitsText(v, "x"));
  EXPECT_EQ(v.FormulaUnits, -4);
  ResetVzdp();
}
