// The observed/calculated pair set-up after opening a profile file.
#include <algorithm>
#include <fstream>

#include "suite/common/unit_pom.h"
#include "suite/tarvello/dispatch.h"
#include "suite/tarvello/obscalc.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/styles.h"
#include "suite/tarvello/tarvello_state.h"
#include "tarvello_test_helpers.h"

namespace {

using namespace tarvello_test;

// The fixture writes a small profile file and a reflection file beside it, and replaces two
// entries of the operation table with collectors: panel gets the status texts, summaryAsked the
// paths for which a phase summary was requested.
class ObsCalcTest : public TarvelloTest {
protected:
  std::vector<std::string> panel;
  std::filesystem::path dir_;
  std::string prf;
  std::vector<std::string> summaryAsked;
  void SetUp() override {
    TarvelloTest::SetUp();
    Tarvello.Ops.PomZpravaM = [this](const std::string& s) { panel.push_back(s); };
    dir_ = TestFolder("obscalc");
    prf = (dir_ / "b.prf").string();
    // The temporary stream is destroyed at the end of the statement, so the file is closed and
    // complete before a test opens it.
    std::ofstream(prf) << "T\n1 x 0 0 0.0 0.0 q\nph 2 1\nr1\nr2\nm1\n T.O.F.\tYobs\tYcal\n"
                          "9385.98\t5\t6\n18771.96\t7\t8\t(1)\nend\n";
    std::ofstream((dir_ / "b.hkl").string()) << "Phase no.: 1 Silicon; x\nC\n1 1 1 1 8 3.1355 28.442 0.1 x 50\n"
                                                ">second\nh\n1 0-2 9 40 9 30 2.9\n";
    // Four different colours show which entry was taken: the difference in slot 3 is expected to
    // have 0x30, the third.
    Tarvello.Settings.XrdPalette = {0x10, 0x20, 0x30, 0x40};
    Tarvello.Values.PointSize = 4;
    Tarvello.Ops.PhaseSummary = [this](const std::string& pcr) {
      summaryAsked.push_back(pcr);
      return std::string("50.0mol% NaCl |a=5.640;\r\n\n49.0mol% KCl| Grain size(nm): 12\r\n");
    };
  }
};

TEST_F(ObsCalcTest, PairStyledDifferenceAddedReflectionsOpenedOnce) {
  ASSERT_EQ(OpenXrd(4, prf), 1);
  const TSlotModel& m = Tarvello.Slots;
  // The leader of a group carries the negated group number and its members the positive one, so
  // the sign is turned before comparing slot 3 and the references.
  const int group = -m.XrdSlots[1].Group;
  InicObsCalc();
  const TSeries& s1 = m.Series[1];
  EXPECT_EQ(s1.DrawKind, 2);
  EXPECT_EQ(s1.LineStyle, 3);
  EXPECT_EQ(s1.MarkStyle, 6);
  EXPECT_EQ(s1.MarkSize, 4);
  ASSERT_EQ(m.XrdCount, 3);
  EXPECT_EQ(m.XrdSlots[3].Group, group);  // right after the member
  EXPECT_EQ(m.Series[3].DrawKind, 0);
  EXPECT_EQ(m.Series[3].LineStyle, 1);
  EXPECT_EQ(m.Series[3].Color, 0x30u);
  EXPECT_EQ(m.XrdSlots[3].Name, m.XrdSlots[1].Name + "_s");
  const std::string hkl = ChangeFileExt(prf, ".hkl");
  ASSERT_EQ(m.PntCount, 2);
  EXPECT_EQ(m.PntSlots[FirstPntSlot].Group, group);
  EXPECT_EQ(m.PntSlots[FirstPntSlot + 1].Group, group);
  EXPECT_NE(std::find(panel.begin(), panel.end(), "Loaded " + hkl), panel.end());
  // The title is the phase summary of the control file beside the profile.
  EXPECT_EQ(summaryAsked, std::vector<std::string>{ChangeFileExt(prf, ".pcr")});
  EXPECT_EQ(Tarvello.ChartTitle, (std::vector<std::string>{"50.0mol% NaCl ;a=5.640;", "49.0mol% KCl; Grain size(nm): 12"}));
  EXPECT_TRUE(Tarvello.ChartTitleVisible);

  // With the difference closed again, a second run (as after "Reload All")
  // does not open the reflections a second time.
  TTarvelloForm::DeleteSeriesXrd(3);
  // The count has to be back at two, because InicObsCalc leaves a store of three diffractograms
  // alone, as the last block shows.
  ASSERT_EQ(m.XrdCount, 2);
  panel.clear();
  InicObsCalc();
  EXPECT_EQ(m.XrdCount, 3);
  EXPECT_EQ(m.PntCount, 2);
  EXPECT_TRUE(std::none_of(panel.begin(), panel.end(), [](const std::string& s) { return s.rfind("Loaded", 0) == 0; }));

  // Three diffractograms: nothing happens.
  SetLineStyle(1, 1);
  // The first run turned line style 1 into 3, so a style still at 1 afterwards proves that this
  // run stopped before styling.
  InicObsCalc();
  EXPECT_EQ(m.XrdCount, 3);
  EXPECT_EQ(m.Series[1].LineStyle, 1);
}

TEST_F(ObsCalcTest, TitleLinesFromSummary) {
  // Just the bars turn into semicolons; the colon and the parentheses stay, and the final line end
  // adds no empty title line.
  EXPECT_EQ(ObsCalcTitleLines("50.0mol% NaCl | Grain size(nm): 12 (Z:4)\r\n49.0mol% x|y\r\n"),
            (std::vector<std::string>{"50.0mol% NaCl ; Grain size(nm): 12 (Z:4)", "49.0mol% x;y"}));
  EXPECT_TRUE(ObsCalcTitleLines("").empty());
}

}  // namespace
