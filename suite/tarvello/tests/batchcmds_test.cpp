// Sum groups, the element-search line fields and the VZE report.
#include <cmath>

#include "suite/tarvello/batchcmds.h"
#include "suite/tarvello/findpdf.h"
#include "suite/tarvello/tests/tarvello_test_helpers.h"

namespace tarvello_test {
namespace {

class BatchCommands : public TarvelloTest {};

std::vector<double> Ys(int s) { return Tarvello.Slots.Series[s].YValues(); }

TEST_F(BatchCommands, SumGroupsLastGroupFirstLeavesTheRest) {
  const std::vector<double> x{20, 20.02, 20.04};
  for (int k = 1; k <= 5; ++k) StoreXrd("d" + std::to_string(k), x, {1.0 * k, 1.0 * k, 1.0 * k});
  SumGroups(2, 1000000);
  ASSERT_EQ(Tarvello.Slots.XrdCount, 3);
  EXPECT_EQ(Ys(1), (std::vector<double>{5, 5, 5})) << "the fifth stays";
  EXPECT_EQ(Ys(2), (std::vector<double>{7, 7, 7})) << "(3, 4) summed first";
  EXPECT_EQ(Ys(3), (std::vector<double>{3, 3, 3})) << "then (1, 2)";
  // Fewer observed than the group size: nothing, no message.
  SumGroups(4, 1000000);
  EXPECT_EQ(Tarvello.Slots.XrdCount, 3);
  EXPECT_TRUE(PendingMessages().empty());
}

TEST_F(BatchCommands, GroupSizeOneRemovesTubeLinesFromEachObserved) {
  std::vector<double> x, y;
  for (int i = 0; i < 400; ++i) {
    x.push_back(20 + 0.02 * i);
    y.push_back(i == 200 ? 1000 : 10);
  }
  int a = StoreXrd("a", x, y);
  int b = StoreXrd("b", x, y);
  for (int s : {a, b}) {
    Tarvello.Slots.XrdSlots[s].Anode = "Cu";
    Tarvello.Slots.XrdSlots[s].Alpha1 = 1.54056;
  }
  Tarvello.Settings.RemoveK = false;
  Tarvello.Settings.WLalphaReciprocalRatio = 10;
  Tarvello.Settings.KbetaReciprocalRatio = 5;
  SumGroups(1, 10);
  EXPECT_EQ(Tarvello.Slots.XrdCount, 2);
  for (int s : {a, b}) EXPECT_NE(Ys(s), y) << s;
}

TEST_F(BatchCommands, SearchLineFieldsTakeTheFourStrongestInPercent) {
  SearchRefLines = {};
  SearchRefLines[0] = {9, 9};
  FillSearchRefLines();  // no reference: the fields stay
  EXPECT_EQ(SearchRefLines[0].D, 9);
  int r = StorePnt("ref", {{20, 100, "a"}, {25, 80, "b"}, {30, 80, "c"}, {35, 60, "d"}, {40, 40, "e"}}, "", 1.54056);
  Tarvello.Slots.FocusPnt = r;
  FillSearchRefLines();
  std::vector<double> got;
  for (const SearchRefLine& l : SearchRefLines) got.push_back(l.Intensity);
  EXPECT_EQ(got, (std::vector<double>{100, 80, 80, 60}));
  EXPECT_NEAR(SearchRefLines[0].D, 1.54056 / (2 * std::sin(10 * M_PI / 180)), 1e-9);
  SearchRefLines = {};
}

TEST_F(BatchCommands, VzeReportNamesFailures) {
  int r = StorePnt("ref", {{20, 1, "a"}});
  Tarvello.Slots.PntSlots[r].CardText = "99-9999";
  Tarvello.Slots.FocusPnt = r;
  EXPECT_EQ(VzeReport(false), "Saved as vze:\r\n - not saved\r\n");
  EXPECT_EQ(VzeReport(true), "Saved as vze:\r\n - not saved\r\n");
}

}  // namespace
}  // namespace tarvello_test
