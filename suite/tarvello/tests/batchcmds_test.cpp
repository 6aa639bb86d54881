// Sum groups, the correction prompts, the fit-all launchers over the
// ranges, the element-search line fields and the VZE report.
#include <cmath>
#include <filesystem>

#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/tarvello/batchcmds.h"
#include "suite/tarvello/dispatch.h"
#include "suite/tarvello/findpdf.h"
#include "suite/tarvello/fitresults.h"
#include "suite/tarvello/ranges.h"
#include "suite/tarvello/refops.h"
#include "suite/tarvello/tests/tarvello_test_helpers.h"
#include "suite/tarvello/xaxis.h"
#include "suite/tarvello/zoom.h"

namespace tarvello_test {
namespace {

namespace fs = std::filesystem;

// Runs the batch commands on the global Tarvello state and checks what they leave in the slots,
// fields and messages. A typical test fills slots through StoreXrd or StorePnt, puts a lambda or a
// scripted prompter where a dialog would open, calls the command and reads the series back. Slots,
// settings and focus are shared globals, so the focus and wavelengths have to be set before the
// command that reads them. The fit-all test also moves the process to its own folder while it
// runs.
class BatchCommands : public TarvelloTest {};

std::vector<double> Ys(int s) { return Tarvello.Slots.Series[s].YValues(); }

TEST_F(BatchCommands, SumGroupsLastGroupFirstLeavesTheRest) {
  const std::vector<double> x{20, 20.02, 20.04};
  // Pattern k is flat at height k, so a sum tells its members: once 5 has stayed alone, 7 can only
  // be 3 + 4, and 3 is 1 + 2.
  for (int k = 1; k <= 5; ++k) StoreXrd("d" + std::to_string(k), x, {1.0 * k, 1.0 * k, 1.0 * k});
  SumGroups(2, 1000000);
  // Five patterns in pairs give two sums and one left over.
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
    // A single spike at i = 200, which is 2theta 24, on a flat level of 10.
    y.push_back(i == 200 ? 1000 : 10);
  }
  int a = StoreXrd("a", x, y);
  int b = StoreXrd("b", x, y);
  // Both patterns get the same anode and wavelength, so the loop at the end can expect a change in
  // both.
  for (int s : {a, b}) {
    Tarvello.Slots.XrdSlots[s].Anode = "Cu";
    Tarvello.Slots.XrdSlots[s].Alpha1 = 1.54056;
  }
  Tarvello.Settings.RemoveK = false;
  Tarvello.Settings.WLalphaReciprocalRatio = 10;
  Tarvello.Settings.KbetaReciprocalRatio = 5;
  // A group of one adds nothing up, so the count stays at 2. The Y values change although RemoveK
  // is off.
  SumGroups(1, 10);
  EXPECT_EQ(Tarvello.Slots.XrdCount, 2);
  for (int s : {a, b}) EXPECT_NE(Ys(s), y) << s;
}

TEST_F(BatchCommands, SearchLineFieldsTakeTheFourStrongestInPercent) {
  SearchRefLines = {};
  // The 9s are a marker: had the call cleared the fields, D would read 0.
  SearchRefLines[0] = {9, 9};
  FillSearchRefLines();  // no reference: the fields stay
  EXPECT_EQ(SearchRefLines[0].D, 9);
  // The strongest line is 100, so percent and raw intensity agree. The lines at 25 and 30 tie at
  // 80 and both stay, while the fifth, with 40, drops out.
  int r = StorePnt("ref", {{20, 100, "a"}, {25, 80, "b"}, {30, 80, "c"}, {35, 60, "d"}, {40, 40, "e"}}, "", 1.54056);
  Tarvello.Slots.FocusPnt = r;
  FillSearchRefLines();
  std::vector<double> got;
  for (const SearchRefLine& l : SearchRefLines) got.push_back(l.Intensity);
  EXPECT_EQ(got, (std::vector<double>{100, 80, 80, 60}));
  // Bragg's law with theta as half of 2theta: 1.54056 / (2 sin 10) is about 4.436.
  EXPECT_NEAR(SearchRefLines[0].D, 1.54056 / (2 * std::sin(10 * M_PI / 180)), 1e-9);
  SearchRefLines = {};
}

TEST_F(BatchCommands, VzeReportNamesFailures) {
  int r = StorePnt("ref", {{20, 1, "a"}});
  Tarvello.Slots.PntSlots[r].CardText = "99-9999";
  Tarvello.Slots.FocusPnt = r;
  // The only reference is also the focused one, so both values of the flag must give the same
  // text.
  EXPECT_EQ(VzeReport(false), "Saved as vze:\r\n - not saved\r\n");
  EXPECT_EQ(VzeReport(true), "Saved as vze:\r\n - not saved\r\n");
}

TEST_F(BatchCommands, ScalarMatchShowsBothMismatchesOfWidthOneTenth) {
  std::vector<double> x, y;
  for (int i = 0; i <= 500; ++i) {
    x.push_back(25 + 0.02 * i);
    // A Gaussian of height 1000 over a background of 10, centred at 30. At 30.1 it has fallen to
    // 10 + 1000/e, about 378.
    y.push_back(10 + 1000 * std::exp(-std::pow((x.back() - 30) / 0.1, 2)));
  }
  const int s = StoreXrd("obs", x, y);
  Tarvello.Slots.XrdSlots[s].Step = 0.02;
  Tarvello.Slots.XrdSlots[s].Alpha1 = 1.54056;
  const int on = StorePnt("on", {{30, 100, "a"}}, "", 1.54056);
  // 33 is inside the measured range but 30 widths from the peak, so this line meets bare
  // background.
  const int off = StorePnt("off", {{33, 100, "a"}}, "", 1.54056);
  std::string shown;
  Tarvello.Ops.PomZpravaM = [&](const std::string& t) { shown = t; };
  double m1 = 0, m2 = 0, far1 = 0, far2 = 0;
  // These direct calls supply the numbers expected below. The command has to use the same width of
  // 0.1, or its printed mismatches would differ.
  ScalarMismatch(s, on, 0.1, m1, m2);
  ScalarMismatch(s, off, 0.1, far1, far2);
  EXPECT_LT(m1, far1) << "the line on the peak matches better";
  // Changing the focus is enough to switch the command to another reference.
  Tarvello.Slots.FocusPnt = on;
  ScalarMatchCommand();
  EXPECT_EQ(shown, FormatText("obs on %5.3f/%5.3f", m1, m2));
  Tarvello.Slots.FocusPnt = off;
  ScalarMatchCommand();
  EXPECT_EQ(shown, FormatText("obs off %5.3f/%5.3f", far1, far2));
}

// A scripted prompter that also keeps the text each input box offered.
class OfferingPrompter : public ScriptedPrompter {
public:
  std::vector<std::string> offered;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
    // Record before calling the base: value is passed by reference and the scripted answer may
    // replace the offered text.
    offered.push_back(value);
    return ScriptedPrompter::InputQuery(caption, prompt, value);
  }
};

TEST_F(BatchCommands, CorrectionPromptsOfferTheirStartValuesAndCarryTheGroup) {
  // Groups -1 and 1 tie obs and calc together. The third pattern is stored without a group and
  // must not move.
  const int a = StoreXrd("obs", {20, 30}, {1, 2}, -1);
  const int b = StoreXrd("calc", {20, 30}, {1, 2}, 1);
  const int c = StoreXrd("other", {20, 30}, {1, 2});
  for (int s : {a, b, c}) Tarvello.Slots.XrdSlots[s].Alpha1 = 1.54056;
  TTarvelloForm::NastavFokusXrd(a);
  OfferingPrompter p;
  PrompterScope scope(p);
  // "Change d[A]": 1 changes nothing, 2.5 is refused, 1.01 moves the group.
  p.inputs = {{true, "1"}, {true, "2.5"}, {true, "1.01"}};
  ChangeDSpacingCommand();
  ChangeDSpacingCommand();
  for (int s : {a, b, c}) EXPECT_EQ(Tarvello.Slots.Series[s].XValues(), (std::vector<double>{20, 30})) << s;
  ChangeDSpacingCommand();
  // The factor acts on d, not on the angle: d grows by 1 percent, sin(theta) shrinks by the same
  // factor, and 2theta goes from 20 to about 19.80.
  const double moved = DToTwoTheta(1.54056, 1.01 * TwoThetaToD(1.54056, 20));
  for (int s : {a, b}) EXPECT_NEAR(Tarvello.Slots.Series[s].X(0), moved, 1e-12) << s;
  EXPECT_EQ(Tarvello.Slots.Series[c].XValues(), (std::vector<double>{20, 30}));
  // Three commands make three prompts, so the refused 2.5 was not asked for again.
  ASSERT_EQ(p.calls.size(), 3u);
  EXPECT_EQ(p.calls[0].text, "Ratio [min=0.5 max=2]");
  EXPECT_EQ(p.offered, (std::vector<std::string>{"1", "1", "1"}));
  // DISP always offers 0 while its prompt shows the present displacement;
  // ZERO offers the present zero.
  p.offered.clear();
  p.calls.clear();
  Tarvello.Slots.XrdSlots[a].Displacement = 0.25;
  Tarvello.Slots.XrdSlots[a].Zero = 0.05;
  // Both answers are cancels. What counts here is the text offered and shown.
  p.inputs = {{false, ""}, {false, ""}};
  DispCorrectionCommand();
  ZeroCorrectionCommand();
  EXPECT_EQ(p.offered, (std::vector<std::string>{"0", "0.05"}));
  ASSERT_EQ(p.calls.size(), 2u);
  EXPECT_EQ(p.calls[0].text, "Current DISP=0.2500 [min=-1 max=1]");
  EXPECT_EQ(p.calls[1].text, "Current ZERO=0.05 [min=-10 max=10]");
}

TEST_F(BatchCommands, SumGroupsAsksForTheGroupSize) {
  for (int k = 1; k <= 3; ++k) StoreXrd("d" + std::to_string(k), {20, 20.02}, {1, 1});
  std::vector<std::string> asked;
  // The lambda reads this by reference, so setting it to 0 later turns the same hook into a
  // cancelled dialog.
  int answer = 3;
  Tarvello.Ops.AskNumber = [&](const std::string& caption, const std::string& label, int value, int increment,
                               int lo, int hi, int& result) {
    asked.push_back(caption + "|" + label + "|" + std::to_string(value) + "|" + std::to_string(increment) + "|" +
                    std::to_string(lo) + "|" + std::to_string(hi));
    result = answer;
    return answer > 0;
  };
  SumGroupsCommand(1000000);
  // Start value 2, increment 1, limits 1 to 3, the upper one being the number of stored
  // diffractograms.
  EXPECT_EQ(asked, (std::vector<std::string>{"Sum groups|Diffractograms per group|2|1|1|3"}));
  ASSERT_EQ(Tarvello.Slots.XrdCount, 1);
  EXPECT_EQ(Tarvello.Slots.Series[1].YValues(), (std::vector<double>{3, 3}));
  answer = 0;  // cancelled: nothing
  SumGroupsCommand(1000000);
  EXPECT_EQ(Tarvello.Slots.XrdCount, 1);
}

// "Ranges, Diffractograms" over the numpy patterns of
// scripts/references/make-tarvello-fitrun-fixture: range by range, each shown
// diffractogram fitted; "Exit Macro" during a fit ends the run.
TEST_F(BatchCommands, FitAllRangesThenDiffractograms) {
  const fs::path dir = TestFolder("fitall_ranges");
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  VirtualClock clock;
  ClockScope clockScope(clock);
  ScriptedPrompter prompter;
  PrompterScope prompterScope(prompter);
  const fs::path fixtures = fs::path(MORVELAN_TEST_SOURCE_DIR) / "fixtures/fitrun";
  for (const char* name : {"s1", "s2", "s3"}) {
    const int s = OpenXrd(7, (fixtures / (std::string(name) + ".xy")).string());
    ASSERT_GT(s, 0) << name;
    txdat& h = Tarvello.Slots.XrdSlots[s];
    h.Alpha1 = 1.54056;
    h.Alpha2 = 1.54439;
    h.Ratio = 0.5;
  }
  // Both lines lie inside both ranges below, so no range is without a peak.
  StorePnt("ref", {{30.0, 3000, "a1"}, {30.6, 1500, "a2"}});
  Tarvello.Slots.FocusPnt = FirstPntSlot;
  Tarvello.Settings.FitAll.Background = 2;
  Tarvello.Settings.FitAll.Alpha2Text = "0.5";
  // The two ranges start at different values, which lets the recorded BottomMin tell them apart.
  RangesList.Rows = {{"", "29.5", "31.1", "", ""}, {"", "29.6", "31", "", ""}};
  // More grid rows than filled ranges: the six shows expected below mean that blank rows start no
  // fit.
  RangesList.GridRows = 4;
  TFitWork& f = Tarvello.FitWork;
  std::vector<std::string> shows;
  int stopAt = 0;  // the show that clears the macro flag (0: none)
  FitDialogPort port;
  port.Show = [&] {
    shows.push_back(FormatText("%s %g", Tarvello.Slots.XrdSlots[f.XrdSlot].Name, Tarvello.Zoom.BottomMin));
    if (static_cast<int>(shows.size()) == stopAt) f.MacroRun = false;
  };
  // Ends a modal fit at once by clearing the flag, so no fit waits for a user.
  port.ShowModal = [&] { f.MacroRun = false; };
  bool fitAllShown = false;
  FitPeaksAll(FitAllKind::RangesDiffractograms, [] { return true; }, port, [&] { fitAllShown = true; });
  // The range is the outer loop: s1 to s3 in the range from 29.5, then the same three from 29.6.
  EXPECT_EQ(shows, (std::vector<std::string>{"s1 29.5", "s2 29.5", "s3 29.5", "s1 29.6", "s2 29.6", "s3 29.6"}));
  EXPECT_TRUE(fitAllShown);
  // A flag left set would carry over into the next run.
  EXPECT_FALSE(f.MacroRun || f.PerPeakFiles || f.NoFiles);
  shows.clear();
  stopAt = 2;
  FitPeaksAll(FitAllKind::RangesDiffractograms, [] { return true; }, port, nullptr);
  // The flag is cleared during the second show, so neither s3 nor the second range is reached.
  EXPECT_EQ(shows, (std::vector<std::string>{"s1 29.5", "s2 29.5"}));
  EXPECT_FALSE(f.MacroRun || f.PerPeakFiles || f.NoFiles);
  // The options dialog cancelled: no fit, no flag left.
  shows.clear();
  FitPeaksAll(FitAllKind::RangesDiffractograms, [] { return false; }, port, nullptr);
  EXPECT_TRUE(shows.empty());
  EXPECT_FALSE(f.MacroRun);
  // The list is a global of its own and is emptied for the tests that follow.
  RangesList.reset();
  fs::current_path(old);
}

}  // namespace
}  // namespace tarvello_test
