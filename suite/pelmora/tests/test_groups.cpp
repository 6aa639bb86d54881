// Group list, group editing and the results table.
#include <gtest/gtest.h>

#include "suite/common/messages.h"
#include "suite/pelmora/pelmora_model.h"

using namespace pelmora;

namespace {
// Fills the measurement table sg0 with made-up rows, lets BuildGroupList gather them into
// GroupList, and checks the list, its editing and the results rows in sgVysl. Rows and operator+
// compose blocks of equal rows, which FillRows writes in that order from row 1. The tests evaluate
// or edit groups after the list is built, because entries and results rows belong together by
// entry number. Entry 0 stands for all rows with heater current and is not counted in GroupCount.
struct Row { double tset, ma; };

// Fills sg0 with rows of the given set temperatures and heater currents; each
// row is a point of a square loop between -1000 and +1000 Oe.
void FillRows(PelmoraModel& m, const std::vector<Row>& rows) {
  morvelan::GridClear(m.sg0);
  int r = 0;
  for (const Row& row : rows) {
    ++r;
    // Integer division makes blocks of five: rows 1 to 4 get -1000, rows 5 to 9 get +1000, rows 10
    // to 14 get -1000 again. The first block is one row short because r starts at 1.
    const double h = (r / 5) % 2 == 0 ? 1000 : -1000;
    m.sg0(0, r) = std::to_string(r);
    m.sg0(colTset, r) = std::to_string(row.tset);
    m.sg0(colTreg, r) = "300.5";
    m.sg0(colTabs, r) = "301";
    m.sg0(colTheat, r) = "2.5";
    m.sg0(colTup, r) = "0.5";
    m.sg0(colTdn, r) = "0";
    m.sg0(colSignal, r) = h > 0 ? "13" : "7";
    m.sg0(colField, r) = h > 0 ? "1000" : "-1000";
    m.sg0(colHeatMA, r) = std::to_string(row.ma);
    m.sg0(colHeatMW, r) = "8.5";
    m.sg0(col2pRes, r) = "120";
    m.sg0(colDate, r) = "01.02.2026 10:00:00";
  }
  // Row 0 holds the heads, so the grid is one row longer than the data: 40 rows give 41.
  m.sg0.Resize(kTableColumns, r + 1);
}

std::vector<Row> Rows(int n, double tset, double ma) { return std::vector<Row>(static_cast<size_t>(n), Row{tset, ma}); }
std::vector<Row> operator+(std::vector<Row> a, const std::vector<Row>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
}  // namespace

// Of the 64 rows, 59 have heater current. The first two blocks differ by 0.15 in both values and
// join, with the means 300.175 and 5.075; the block at 300.5 K stays apart. The 19 rows at 310 K
// still count in entry 0 although their own group is dropped.
TEST(Groups, TolerancesJoinRowsAndTheMinimumRemovesSmallGroups) {
  PelmoraModel m;
  FillRows(m, Rows(10, 300.1, 5.00) + Rows(10, 300.25, 5.15) + Rows(20, 300.5, 5.0) + Rows(19, 310, 5.0) +
                  Rows(5, 320, 0));
  m.BuildGroupList();
  ASSERT_EQ(m.GroupCount, 2);
  EXPECT_EQ(m.GroupList[0].Rows, 59);
  EXPECT_NEAR(m.GroupList[1].Tset, 300.175, 1e-9);  // just below, so "300.17" below
  EXPECT_NEAR(m.GroupList[1].HeaterMA, 5.075, 1e-9);
  EXPECT_EQ(m.GroupList[1].Rows, 20);
  EXPECT_EQ(m.GroupList[2].Rows, 20);  // 300.5 K: exactly the minimum, kept
  EXPECT_EQ(m.GroupList[2].Last, 20);  // 310 K with 19 rows is gone
  EXPECT_EQ(m.ListBoxTH, (std::vector<std::string>{"All data heat>0 (59)", "300.17 K -   5.08 mA (20)",
                                                     "300.50 K -   5.00 mA (20)"}));
  EXPECT_EQ(m.ListIndex, 1);
}

// Thirty rows exceed the minimum of 20, so it is the zero current that keeps them out of a group.
TEST(Groups, NoHeaterCurrentGivesEntryZeroOnly) {
  PelmoraModel m;
  FillRows(m, Rows(30, 300, 0));
  m.BuildGroupList();
  EXPECT_EQ(m.GroupCount, 0);
  EXPECT_EQ(m.ListBoxTH, (std::vector<std::string>{"All data heat>0 (0)"}));
  EXPECT_EQ(m.ListIndex, 0);
  m.FilterGroupRows();
  EXPECT_EQ(m.sg1.RowCount, 1);
  m.RefreshGroup();  // nothing to evaluate
  EXPECT_EQ(m.WorkSeries.Count(), 0);
}

TEST(Groups, SplitDuplicateAndApplyToAll) {
  PelmoraModel m;
  FillRows(m, Rows(100, 300, 5) + Rows(40, 310, 5));
  m.BuildGroupList();
  m.EvaluateAll();
  m.sgVysl(0, 2) = "second";
  // The 100 rows split into 1..51 and 50..100, so the halves share rows 50 and 51. First and Last
  // count within the entry: the 310 K entry starts at 1 although its rows follow 100 others in
  // sg0.
  m.SplitGroup(1);
  ASSERT_EQ(m.GroupCount, 3);
  EXPECT_EQ(m.GroupList[1].First, 1);
  EXPECT_EQ(m.GroupList[1].Last, 51);
  EXPECT_EQ(m.GroupList[2].First, 50);
  EXPECT_EQ(m.GroupList[2].Last, 100);
  EXPECT_EQ(m.sgVysl.At(0, 3), "second");  // results rows moved down with their entries
  m.DuplicateGroup(3);
  ASSERT_EQ(m.GroupCount, 4);
  EXPECT_EQ(m.GroupList[4].Rows, 40);
  m.SplitGroup(0);  // entry 0 is never split
  EXPECT_EQ(m.GroupCount, 4);

  morvelan::ScriptedPrompter prompter;
  morvelan::PrompterScope scope(prompter);
  prompter.dialogAnswers = {morvelan::mrOk};
  m.Controls.SpinEdit1 = 60;
  m.ApplyFirstToAll();
  EXPECT_EQ(prompter.calls.at(0).text, "Start of data at 60.\r\nApply to all?");
  EXPECT_EQ(m.GroupList[1].First, 1);   // 60 lies beyond its last row 51
  EXPECT_EQ(m.GroupList[2].First, 60);
  EXPECT_EQ(m.GroupList[3].First, 1);   // only 40 rows
  prompter.dialogAnswers = {morvelan::mrCancel};
  m.Controls.SpinEdit2 = 30;
  m.ApplyLastToAll();
  EXPECT_EQ(m.GroupList[3].Last, 40);
  prompter.dialogAnswers = {morvelan::mrOk};
  m.ApplyLastToAll();
  EXPECT_EQ(m.GroupList[3].Last, 30);
  EXPECT_EQ(m.GroupList[2].Last, 100);  // its first row 60 lies after 30
}

TEST(Groups, DriftDigitsKeepTheDriftPerMinute) {
  PelmoraModel m;
  m.Controls.SpinEdit3 = 1500;  // 0.015 per minute at scale 100000
  m.Controls.sept = 3;
  // Scale and digits are tied by scale = 10^digits. Going from 5 to 3 digits turns 1500/100000
  // into 15/1000, the same drift.
  m.ChangeDriftDigits();
  EXPECT_EQ(m.DriftScale, 1000);
  EXPECT_EQ(m.Controls.SpinEdit3, 15);
  EXPECT_EQ(m.Label3.Caption, "0.015000");
  m.SetDriftScale(100000);
  EXPECT_EQ(m.Controls.sept, 5);
}

TEST(Results, GoldenRowOfASyntheticGroup) {
  PelmoraModel m;
  m.DataName = "run7";
  FillRows(m, Rows(40, 300, 5));
  m.BuildGroupList();
  m.Controls.cbSudaLicha = false;
  m.EvaluateAll();
  // Tup 0.5 K (Theat 2.5 minus Tup 0.5 gives deltaT 2.0 with the columns
  // of kinds 1-4), 8.5 mW at 5 mA: 340 Ohm; 13 and 7 uV at +-1000 Oe.
  const std::vector<std::string> want = {
      "run7",  "300.00", "300.50", "301.00", "  2.50", "  0.50", "  2.00", " 120.0", "  8.50", "  5.00",
      " 340.0", "1000",  " 3.000", " 1.200", "352.941", " 0.000", " 0.000", " 0.000"};
  // The amplitude is taken at this field: (13 - 7) / 2 = 3.
  m.Controls.seHavex = 1000;
  m.EvaluateCurrent();
  // Column 12 is the amplitude of 3 uV, column 13 the same divided by Theat, 3 / 2.5 = 1.200, and
  // column 14 divided by the power, 3 / 0.0085 W = 352.941.
  for (size_t c = 0; c < want.size(); ++c) EXPECT_EQ(m.sgVysl.At(static_cast<int>(c), 1), want[c]) << c;
  EXPECT_EQ(m.sgVysl.At(28, 1), "01.02.2026 10:00:00");
  EXPECT_EQ(m.lbTdelt.Caption, " dTup(K)=2.50 dTud(K)=2.00 P(W)=0.009 ");
  // Columns 20-25 keep their text for the normalisations "uV" and "uV/W".
  m.sgVysl(20, 1) = "earlier";
  for (int norm : {0, 3}) {
    m.Controls.Normalization = norm;
    m.EvaluateCurrent();
    EXPECT_EQ(m.sgVysl.At(20, 1), "earlier");
  }
  m.Controls.Normalization = 1;
  m.EvaluateCurrent();
  EXPECT_NE(m.sgVysl.At(20, 1), "earlier");
  m.ResultsX = 1;
  m.ResultsY = 12;
  m.ResultsGraph();
  EXPECT_EQ(m.ResultSeries.Count(), 1);
  EXPECT_EQ(m.ResultSeries.Title, "uV");
  m.CopyResults(false);
  EXPECT_EQ(m.StatusPanels[4], "Results-Open copied to Clipboard");
  EXPECT_EQ(m.Clipboard.substr(0, 22), "RESULTS_Open\tTset(K)\tT");
}

TEST(Results, ZeroRulesAndHallHeads) {
  PelmoraModel m;
  FillRows(m, Rows(40, 300, 5));
  for (int r = 1; r <= 40; ++r) {
    m.sg0(colHeatMA, r) = r % 2 ? "0.1" : "-0.1";  // averages to 0 over the view rows 1..20
    m.sg0(colHeatMW, r) = "0";
    m.sg0(colTheat, r) = "0";
  }
  m.CurrentTolerance = 1;  // both halves in one group
  m.BuildGroupList();
  m.Controls.cbSudaLicha = false;
  m.Controls.seHavex = 1000;
  m.EvaluateAll();
  // Columns 10, 13 and 14 are quotients whose divisors are zero here. They show 0 instead of inf
  // or nan, while the amplitude in column 12 needs no divisor and stays at 3.
  EXPECT_EQ(m.sgVysl.At(9, 1), "  0.00");
  EXPECT_EQ(m.sgVysl.At(10, 1), "   0.0");
  EXPECT_EQ(m.sgVysl.At(13, 1), " 0.000");
  EXPECT_EQ(m.sgVysl.At(14, 1), " 0.000");
  EXPECT_EQ(m.sgVysl.At(12, 1), " 3.000");
  m.DataKind = kKindHall;
  // Writes the heads that belong to DataKind; no new evaluation is needed for them.
  m.ResultsHeader();
  EXPECT_EQ(m.sgVysl.At(20, 0), "AHE(mOhmcm)");
  EXPECT_EQ(m.sgVysl.At(25, 0), "OHE2");
  EXPECT_EQ(m.sgAddVysl.At(21, 0), "OHE(mOhmcm/T)");
  EXPECT_EQ(m.sg1.At(colSignal, 0), "mOhmcm");
  EXPECT_EQ(m.sgVysl.At(15, 0), "uV(0)");
}
