// The peak fit's set-up, edits, result panes, fit files, transfers and the
// non-interactive run, without widgets.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "suite/common/suite_clock.h"
#include "suite/tarvello/dispatch.h"
#include "suite/tarvello/fitdialog.h"
#include "suite/tarvello/fitresults.h"
#include "suite/tarvello/ranges.h"
#include "suite/tarvello/slotfilename.h"
#include "suite/tarvello/zoom.h"
#include "tarvello_test_helpers.h"

namespace {

using namespace tarvello_test;
namespace fs = std::filesystem;

// Binary mode keeps "\r\n" pairs as they are in the file, so byte comparisons against fixtures
// also cover the line ends. A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Fixture(const std::string& name) { return ReadAll(fs::path(MORVELAN_TEST_SOURCE_DIR) / "fixtures/fit" / name); }

// Cuts at '\n' and drops the '\r' that ReadAll leaves in place. A final line end adds no extra
// entry, so the size equals the number of written lines, which the tests use to count headers and
// saved peaks.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l.back() == '\r' ? l.substr(0, l.size() - 1) : l);
  return v;
}

class FitResultsTest : public TarvelloTest {
protected:
  fs::path dir, old;
  // Declared ahead of clockScope, as prompter is ahead of prompterScope: members are destroyed in
  // reverse order, so a scope never outlives the object it refers to.
  VirtualClock clock{1, 45000.0};  // 15.3.2023
  // Held by pointer so that the scope can begin in SetUp, after the base class has set up, and end
  // in TearDown before the base class cleans up.
  std::unique_ptr<ClockScope> clockScope;
  ScriptedPrompter prompter;
  std::unique_ptr<PrompterScope> prompterScope;

  void SetUp() override {
    TarvelloTest::SetUp();
    dir = TestFolder("tarvello_fit");
    old = fs::current_path();
    // The fit and per-peak files are written under bare names, so the current folder decides where
    // they land. The former folder is kept in `old` for TearDown to restore.
    fs::current_path(dir);
    clockScope = std::make_unique<ClockScope>(clock);
    prompterScope = std::make_unique<PrompterScope>(prompter);
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp, with the base class last.
    prompterScope.reset();
    clockScope.reset();
    fs::current_path(old);
    TarvelloTest::TearDown();
  }
  // Two pseudo-Voigt peaks (with K-alpha-2 twins at ratio `r2`) on a flat
  // background of 100, 10..11 degrees in 0.02 steps.
  int StoreTwoPeaks(const std::string& name, double r2 = 0, double scale = 1) {
    std::vector<double> x, y;
    // Ratio of the two wavelengths, about 1.002486. By Bragg's law the sine of half the angle
    // grows by this factor for the same lattice spacing.
    const double q = 1.54439 / 1.54056;
    // Takes and returns 2theta in degrees: halve, convert to radians, scale the sine, and go back.
    // The peak at 10.3 gets its twin near 10.326 and the one at 10.7 near 10.727, little more than
    // one 0.02 step away.
    auto twin = [&](double t) { return 2 * std::asin(q * std::sin(t / 2 * M_PI / 180)) * 180 / M_PI; };
    // Both ends are included, which gives 51 points; i = 50 lands on 11.
    for (int i = 0; i <= 50; ++i) {
      const double t = 10 + 0.02 * i;
      double v = 100;
      // `scale` multiplies the peak heights but not the background of 100. With `r2` at 0 the
      // twins add nothing.
      for (auto [I, p] : {std::pair{1000.0 * scale, 10.3}, std::pair{600.0 * scale, 10.7}})
        v += PeakProfile(t, I, p, 0.08, 0.5, 1) + r2 * PeakProfile(t, I, twin(p), 0.08, 0.5, 1);
      x.push_back(t);
      y.push_back(v);
    }
    int s = StoreXrd(name, x, y);
    txdat& h = Tarvello.Slots.XrdSlots[s];
    // The set-up refuses a slot whose Alpha1 is 0, so the wavelengths are stored with the data.
    h.Alpha1 = 1.54056;
    h.Alpha2 = 1.54439;
    h.Ratio = r2;
    return s;
  }
  // Fits slot s over the current zoom until a step refines nothing more.
  static void FitUntilConverged(int s) {
    std::string caption;
    // A fatal assertion leaves only this helper, not the calling test. Callers therefore wrap the
    // call in ASSERT_NO_FATAL_FAILURE, or they would go on with a fit that was never set up.
    ASSERT_TRUE(FitProvedInic(s, caption));
    TFitWork& f = Tarvello.FitWork;
    // The `i > 0` part forces at least one RunFit, whatever NR holds after the set-up. After six
    // rounds without NR reaching 0 the assertion below fails.
    for (int i = 0; i < 6 && !(i > 0 && f.NR == 0); ++i) RunFit(10);
    ASSERT_EQ(f.NR, 0);
  }
  void StoreReference() {
    // Both lines lie 0.01 beside the true peaks at 10.3 and 10.7, so the fit has to move them. The
    // second label is blanks only, which exercises the "X" shown in the panes and the missing
    // per-peak file.
    StorePnt("ref", {{10.31, 500, "p110"}, {10.69, 300, "   "}});
    Tarvello.Slots.FocusPnt = FirstPntSlot;
  }
};

TEST_F(FitResultsTest, SetUpChecksWithTheirMessages) {
  // `arrange` stores the reference, while the loop below builds the data from the name in `what`,
  // so renaming a case changes its data. A null message stands for "D1: No data in Zoom".
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* message;
  } cases[] = {
      {"no reference", [] {}, "No Reference\r\nThe fit starts from the lines of a reference pattern inside the zoom: "
                                "open one with File > Open Reference (tool button OR), or make one with File > New "
                                "Reference (NR)."},
      {"no line in zoom", [] { StorePnt("R1", {{20, 100, "a"}}); }, "No peak of R1 in Zoom"},
      {"33 lines",
       [] {
         std::vector<Line> l;
         // Runs from 10.01 to 10.33, so all 33 lines lie inside the zoom 10 to 11 and exceed the
         // limit by one.
         for (int i = 0; i < 33; ++i) l.push_back({10.01 + 0.01 * i, 100, "x"});
         StorePnt("R1", l);
       },
       "Too many peaks: 33; Maximum is: 32"},
      {"no point", [] { StorePnt("R1", {{10.5, 100, "a"}}); }, nullptr},
      {"four points for one line", [] { StorePnt("R1", {{10.5, 100, "a"}}); }, "Too little data: 4; to fit 1 peaks"},
      {"4002 points", [] { StorePnt("R1", {{10.5, 100, "a"}}); }, "Too many data: 4002; Maximum is: 4001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs before `arrange`, so no reference from the previous case is left to hide the refusal
    // under test.
    Tarvello.reset();
    ClearMessages();
    c.arrange();
    Tarvello.Slots.FocusPnt = FirstPntSlot;
    std::vector<double> x, y;
    const std::string what = c.what;
    // One point too few or too many for the named cases, 51 otherwise. The 4 points end at 10.06,
    // inside the zoom.
    const int n = what == "four points for one line" ? 4 : what == "4002 points" ? 4002 : 51;
    // Starting at 50 puts the whole diffractogram outside the zoom while the reference line at
    // 10.5 stays inside, so the data check is reached.
    const double from = what == "no point" ? 50 : 10;
    for (int i = 0; i < n; ++i) {
      // The finer step keeps all 4002 points in the zoom: the last is 10 + 0.0002 * 4001 =
      // 10.8002. With 0.02 most would fall outside and the limit would not be reached.
      x.push_back(from + (what == "4002 points" ? 0.0002 : 0.02) * i);
      y.push_back(100);
    }
    const int s = StoreXrd("D1", x, y);
    Tarvello.Slots.XrdSlots[s].Alpha1 = 1.54056;
    SetXRange(10, 11);
    std::string caption;
    EXPECT_FALSE(FitProvedInic(s, caption));
    // The whole collected text is compared, so a second message would fail the case as well.
    EXPECT_EQ(MessageCollector.text, std::string(c.message ? c.message : "D1: No data in Zoom"));
  }
  // The wavelength comes first.
  Tarvello.reset();
  ClearMessages();
  StoreReference();
  const int s = StoreTwoPeaks("obs");
  // Reference, data and zoom are all usable here, which leaves the zero wavelength as the sole
  // reason to refuse.
  Tarvello.Slots.XrdSlots[s].Alpha1 = 0;
  SetXRange(10, 11);
  std::string caption;
  EXPECT_FALSE(FitProvedInic(s, caption));
  EXPECT_EQ(MessageCollector.text, "Lambda=0.00000 - cannot fit");
}

TEST_F(FitResultsTest, SetUpCodesGridAndEdits) {
  StorePnt("ref", {{10.2, 500, "a"}, {10.5, 300, "b"}, {10.8, 200, "c"}});
  Tarvello.Slots.FocusPnt = FirstPntSlot;
  const int s = StoreTwoPeaks("obs");
  SetXRange(10, 11);
  std::string caption;
  ASSERT_TRUE(FitProvedInic(s, caption));
  EXPECT_EQ(caption, "TarvelloFit 260519  D:obs R:ref  2T:10.00 - 11.00");
  TFitWork& f = Tarvello.FitWork;
  // 5 n_p + n_b + 1 rows (three peaks, two coefficients, the header row).
  EXPECT_EQ(FitGridRowCount(), 18);
  // Rows are the parameter kinds, columns the peaks. The first peak takes codes 1 to 5; later
  // peaks get new codes for the first two kinds only and repeat 3, 4 and 5, so those parameters
  // are shared by all peaks. The background continues the count with 10 and 11.
  const int codes[5][3] = {{1, 6, 8}, {2, 7, 9}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}};
  for (int kind = 0; kind < 5; ++kind)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(FitRecord(kind, k).Code, codes[kind][k - 1]) << kind << " " << k;
  EXPECT_EQ(FitRecord(fkBackground, 1).Code, 10);
  EXPECT_EQ(FitRecord(fkBackground, 2).Code, 11);
  EXPECT_EQ(FitRecord(fkPosition, 2).RefLine, 1);
  EXPECT_EQ(FitRecord(fkIntensity, 1).Label, "a");
  // The starting value is the reference intensity divided by the shape factor at 0.75, not the 500
  // itself.
  EXPECT_NEAR(FitRecord(fkIntensity, 1).Value, 500 / ShapeFactor(0.75), 1e-9);
  EXPECT_EQ(f.FitFileName, "obs.tarvelloit");

  // Add outside the range or with a negative intensity, remove with one peak: nothing.
  EXPECT_FALSE(AddPeak(100, 11.5));
  EXPECT_FALSE(AddPeak(-1, 10.4));
  EXPECT_EQ(f.np, 3);
  ASSERT_TRUE(AddPeak(150, 10.4));
  EXPECT_EQ(f.np, 4);
  EXPECT_EQ(FitRecord(fkPosition, 4).RefLine, -1);
  // The added peak joins the shared width code, but its intensity gets a code that is not 0, so it
  // is refined.
  EXPECT_EQ(FitRecord(fkFWHM, 4).Code, FitRecord(fkFWHM, 1).Code);
  EXPECT_NE(FitRecord(fkIntensity, 4).Code, 0);
  // Peak 1 is removed three times, which takes away 10.2, 10.5 and 10.8 in turn and leaves the
  // added peak at 10.4. The last peak cannot be removed.
  for (int k = 4; k >= 2; --k) EXPECT_TRUE(RemovePeak(1));
  EXPECT_EQ(f.np, 1);
  EXPECT_FALSE(RemovePeak(1));
  EXPECT_DOUBLE_EQ(FitRecord(fkPosition, 1).Value, 10.4) << "the later peaks moved down";

  // Input boxes.
  EXPECT_TRUE(SetFwhmRange("200"));
  EXPECT_EQ(f.Window, 99);
  EXPECT_TRUE(SetFwhmRange("1"));
  EXPECT_EQ(f.Window, 3);
  EXPECT_FALSE(SetFwhmRange("x"));
  EXPECT_TRUE(SetAlpha2Ratio("1.7"));
  EXPECT_EQ(f.R2, 1.0);
  EXPECT_EQ(Alpha2LabelText(), "Alpha2/1:1 FWHMr:3");
  // Unlike the boxes above, this one returns a value for any of these texts: too small gives 1, no
  // number gives 4.
  EXPECT_EQ(FineStepFromText("-2"), 1);
  EXPECT_EQ(FineStepFromText("x"), 4);
  EXPECT_EQ(FineStepFromText("6"), 6);
  EXPECT_EQ(FitAboutText(), Fixture("about.txt"));
  EXPECT_EQ(AddPeakQuestion(10.4567, 1234.4), "Add Peak?\r\n2theta: 10.457  Intensity: 1234");

  // Background order: codes of their own after the peaks', values kept.
  const double c1 = FitRecord(fkBackground, 1).Value;
  // Raises the order from two coefficients to three. The first must keep its value, and the new
  // one gets a code above that of its neighbour.
  PoEditBg(3);
  EXPECT_EQ(f.nb, 3);
  EXPECT_EQ(FitRecord(fkBackground, 1).Value, c1);
  EXPECT_GT(FitRecord(fkBackground, 3).Code, FitRecord(fkBackground, 2).Code);
  EXPECT_EQ(GridRowPeak(1), 1);
  EXPECT_EQ(GridRowPeak(FitGridRowCount() - 1), 0) << "a background row is no peak";
}

TEST_F(FitResultsTest, FitFilesAndPerPeakFiles) {
  StoreReference();
  const int a = StoreTwoPeaks("obs");
  // Same positions with peaks 1.5 times as high, so both diffractograms can be fitted from one
  // reference.
  const int b = StoreTwoPeaks("second", 0, 1.5);
  SetXRange(10, 11);
  ASSERT_NO_FATAL_FAILURE(FitUntilConverged(a));
  TFitWork& f = Tarvello.FitWork;
  EXPECT_NEAR(FitRecord(fkPosition, 1).Value, 10.3, 1e-4);

  // Panes: the header lines of the Part's tables, one line per peak.
  EXPECT_EQ(f.Memo[0].size(), 3u);
  EXPECT_EQ(f.Memo[0][0] + "\n" + f.Memo[1][0] + "\n", Fixture("pane_headers.txt"));
  // The label is right-aligned in ten characters and followed by a tab; with "10.30" that makes 16
  // characters.
  EXPECT_EQ(f.Memo[0][1].substr(0, 16), "      p110\t10.30");
  EXPECT_EQ(f.Memo[0][2].substr(0, 11), "         X\t") << "a label of blanks shows X";

  // Refined: the save asks nothing and marks nothing.
  const size_t asked = prompter.calls.size();
  f.PerPeakFiles = true;
  SaveFit();
  SaveFit();  // saved already: nothing written
  EXPECT_EQ(prompter.calls.size(), asked);
  const std::string fit = ReadAll(dir / "obs.tarvelloit");
  std::vector<std::string> lines = Lines(fit);
  // Two header lines and two peaks. Had the second SaveFit written again, there would be six.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[2].substr(0, 4), "!NR!");
  EXPECT_EQ(fit.substr(0, Fixture("fit_file_header.txt").size()), Fixture("fit_file_header.txt"));
  EXPECT_EQ(lines[2], f.Memo[2][1]);
  EXPECT_EQ(f.Status[6], "Saved in p110.tarvelloip") << "the last file written";
  EXPECT_FALSE(fs::exists(dir / ".tarvelloip")) << "a label of blanks has no per-peak file";

  // Not refined, saved anyway: "!NR!" lines. Then a second diffractogram
  // with the same reference adds its line to the per-peak file.
  CalcFit(true);
  // Setting NR by hand makes the converged fit count as not refined, so SaveFit asks; the scripted
  // answer lets it go on.
  f.NR = 3;
  prompter.dialogAnswers = {mrYes};
  SaveFit();
  lines = Lines(ReadAll(dir / "obs.tarvelloit"));
  // The file is appended to without a new header: the four lines from before plus two marked ones.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[4].substr(0, 4), "!NR!");
  EXPECT_EQ(prompter.calls.back().text, "Not refined, Save anyway?");

  ASSERT_NO_FATAL_FAILURE(FitUntilConverged(b));
  SaveFit();
  const std::string peak = ReadAll(dir / "p110.tarvelloip");
  lines = Lines(peak);
  EXPECT_EQ(peak.substr(0, Fixture("peak_file_header.txt").size()), Fixture("peak_file_header.txt"));
  // The file is named after the peak's label, so it gathers fits of different diffractograms: two
  // header lines, the refined "obs", the marked "obs", then "second".
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2].substr(0, 5), "obs\t ");
  EXPECT_EQ(lines[3].substr(0, 9), "!NR!obs\t ");
  EXPECT_EQ(lines[4].substr(0, 8), "second\t ");
}

// A fit or per-peak file that cannot be written collects a message naming
// it and ends that save; what was written before stays.
TEST_F(FitResultsTest, UnwritableFitFilesEndTheSaveWithTheirMessage) {
  // Both labels hold text here, so two per-peak files are due, p110 before p200. That order lets
  // the later failure show that the first file survives.
  StorePnt("ref", {{10.31, 500, "p110"}, {10.69, 300, "p200"}});
  Tarvello.Slots.FocusPnt = FirstPntSlot;
  const int s = StoreTwoPeaks("obs");
  SetXRange(10, 11);
  ASSERT_NO_FATAL_FAILURE(FitUntilConverged(s));
  TFitWork& f = Tarvello.FitWork;
  f.PerPeakFiles = true;
  fs::create_directories(dir / "obs.tarvelloit");  // a folder in the fit file's place
  ClearMessages();
  SaveFit();
  EXPECT_NE(MessageCollector.text.find("obs.tarvelloit"), std::string::npos) << MessageCollector.text;
  // Saved has to stay false after the failure, because SaveFit writes nothing for a fit already
  // saved and the second attempt below would do nothing.
  EXPECT_FALSE(f.Saved);
  EXPECT_FALSE(fs::exists(dir / "p110.tarvelloip")) << "the save ended at the fit file";
  fs::remove(dir / "obs.tarvelloit");
  // Now the second per-peak file is blocked, so the fit file and p110 are written before the save
  // ends.
  fs::create_directories(dir / "p200.tarvelloip");
  ClearMessages();
  SaveFit();
  EXPECT_NE(MessageCollector.text.find("p200.tarvelloip"), std::string::npos) << MessageCollector.text;
  // Two headers and two peaks, so the failed first attempt left no lines behind.
  EXPECT_EQ(Lines(ReadAll(dir / "obs.tarvelloit")).size(), 4u) << "the fit file is kept";
  EXPECT_EQ(Lines(ReadAll(dir / "p110.tarvelloip")).size(), 3u) << "the first per-peak file is kept";
}

TEST_F(FitResultsTest, SlotNamesAsFileNames) {
  struct Case {
    std::string name, file;
  } cases[] = {{"Fe+2 (10K)", "Fe+2 (10K)"}, {"SiO2/quartz", "SiO2_quartz"}, {"..\\up", ".._up"},
               {"", ""}, {".", ""}, {"..", ""}};
  for (const Case& c : cases) {
    ClearMessages();
    // Starts with some text to prove that a refusal also empties the result and leaves no earlier
    // name in it.
    std::string file = "old";
    EXPECT_EQ(NameAsFileName(c.name, "D01", file), !c.file.empty()) << c.name;
    EXPECT_EQ(file, c.file);
    EXPECT_EQ(MessageCollector.pending, c.file.empty()) << c.name;
  }
  // A fit saved for a name with '/' lands in the current folder.
  StoreReference();
  const int s = StoreTwoPeaks("SiO2/quartz");
  SetXRange(10, 11);
  std::string caption;
  ASSERT_TRUE(FitProvedInic(s, caption));
  ASSERT_TRUE(SaveFitFiles(0));
  EXPECT_TRUE(fs::exists(dir / "SiO2_quartz.tarvelloit"));
  // Renamed after the set-up: the save still refuses, so the slot's present name counts. The
  // message identifies the slot as D01, since the name itself says little.
  Tarvello.Slots.XrdSlots[s].Name = "..";
  ClearMessages();
  EXPECT_FALSE(SaveFitFiles(0));
  EXPECT_NE(MessageCollector.text.find("D01"), std::string::npos);
}

TEST_F(FitResultsTest, NonInteractiveRunAndTransfers) {
  StoreReference();
  const int a = StoreTwoPeaks("obs", 0.5);
  SetXRange(10, 11);
  TFitWork& f = Tarvello.FitWork;
  TarvelloSettings::FitAllOptions& o = Tarvello.Settings.FitAll;
  std::vector<std::string> calls;
  // The port stands in for the dialog: the run calls these functions and the test records their
  // order, without a window.
  FitDialogPort port;
  port.SetCaption = [&](const std::string& c) { calls.push_back("caption " + c); };
  port.Show = [&] { calls.push_back("show"); };
  port.ShowModal = [&] { calls.push_back("modal"); };
  port.Close = [&] { calls.push_back("close"); };
  f.MacroRun = true;
  // Matches the ratio 0.5 used for the twins in the stored data, so the model can describe the
  // pattern and converge.
  o.Alpha2Text = "0.5";
  o.Background = 2;
  EXPECT_TRUE(ProvedMacro(a, 10, port));
  EXPECT_EQ(calls.back(), "close") << "converged: saved and closed; NR " << f.NR << " R " << f.R << " " << f.Status[5] << " " << f.Status[3];
  EXPECT_TRUE(fs::exists(dir / "obs.tarvelloit"));
  EXPECT_NEAR(FitRecord(fkPosition, 2).Value, 10.7, 1e-3);

  // Fix Eta 0 and 1.5; Background 0: one coefficient fixed at 0.
  for (auto [text, eta] : {std::pair{"0", 0.0}, std::pair{"1.5", 1.0}}) {
    o.FixEta = true;
    o.EtaText = text;
    o.Background = 0;
    o.Pause = true;
    calls.clear();
    ProvedMacro(a, 10, port);
    EXPECT_EQ(calls.back(), "modal") << "Pause leaves the dialog to the user";
    for (int k = 1; k <= f.np; ++k) {
      EXPECT_EQ(FitRecord(fkEta, k).Value, eta);
      EXPECT_EQ(FitRecord(fkEta, k).Code, 0);
    }
    // Order 0 still leaves one coefficient in place, held at 0.
    EXPECT_EQ(f.nb, 1);
    EXPECT_EQ(FitRecord(fkBackground, 1).Value, 0);
    EXPECT_EQ(FitRecord(fkBackground, 1).Code, 0);
  }

  // A diffractogram without lines in the zoom is skipped with its message.
  SetXRange(10.4, 10.6);
  ClearMessages();
  calls.clear();
  EXPECT_TRUE(ProvedMacro(a, 10, port));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(MessageCollector.text, "No peak of ref in Zoom");

  // Fine peak curves become diffractograms named after peak and line.
  SetXRange(10, 11);
  // Drops the fixed eta and the pause set in the loop above, so that an ordinary fit runs before
  // the curves are taken.
  o = {};
  o.Alpha2Text = "0.5";
  o.Background = 2;
  ProvedMacro(a, 10, port);
  ASSERT_EQ(f.R2, 0.5);
  FitCurvesToDiffractograms(1);
  std::vector<std::string> names = XrdNames();
  // The four newest slots: two peaks with an alpha-1 and an alpha-2 curve each. The focus stays on
  // the observed diffractogram.
  EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
            (std::vector<std::string>{"obs_pk1a1", "obs_pk1a2", "obs_pk2a1", "obs_pk2a2"}));
  EXPECT_EQ(Tarvello.Slots.FocusXrd, a);
  const txdat& pk = Tarvello.Slots.XrdSlots[Tarvello.Slots.XrdCount];
  EXPECT_EQ(pk.Site, "TarvelloFit 260519");
  // The 51 observed points at four fine steps each, plus one: 205.
  EXPECT_EQ(pk.N, 51 * 4 + 1);
  EXPECT_TRUE(pk.FileName.empty());
  CalcCurveToDiffractogram();
  EXPECT_EQ(XrdNames().back(), "obs_fit");

  // Fitted peaks back into the reference: lines moved to the fitted places.
  PeaksToReference();
  // The reference started at 10.31 and 10.69, so values within 0.001 of the true peaks show that
  // its lines were moved.
  EXPECT_NEAR(Tarvello.Slots.Series[FirstPntSlot].X(0), 10.3, 1e-3);
  EXPECT_NEAR(Tarvello.Slots.Series[FirstPntSlot].X(1), 10.7, 1e-3);
}

// The fit-all run over the numpy patterns of scripts/references/make-tarvello-fitrun-fixture.
TEST_F(FitResultsTest, FitAllRunOverSyntheticDiffractograms) {
  const fs::path fixtures = fs::path(MORVELAN_TEST_SOURCE_DIR) / "fixtures/fitrun";
  auto open = [&](const std::string& name) {
    const int s = OpenXrd(7, (fixtures / (name + ".xy")).string());
    EXPECT_GT(s, 0) << name;
    txdat& h = Tarvello.Slots.XrdSlots[s];
    h.Alpha1 = 1.54056;
    h.Alpha2 = 1.54439;
    h.Ratio = 0.5;
    return s;
  };
  // Lies at 50 and above, outside the zoom of 29.6 to 31. It comes first in the run, yet no dialog
  // call is expected for it.
  const int far = StoreXrd("far", {50, 50.1, 50.2}, {1, 2, 3});
  Tarvello.Slots.XrdSlots[far].Alpha1 = 1.54056;
  open("s1");
  // Opened between s1 and s2 so that the run meets it after one good fit; the slot is kept to
  // delete it later.
  const int flat = open("flat");
  open("s2");
  open("s3");
  StorePnt("ref", {{30.0, 3000, "a1"}, {30.6, 1500, "a2"}});
  Tarvello.Slots.FocusPnt = FirstPntSlot;
  SetXRange(29.6, 31.0);
  TarvelloSettings::FitAllOptions& o = Tarvello.Settings.FitAll;
  o.Background = 2;
  o.Alpha2Text = "0.5";
  TFitWork& f = Tarvello.FitWork;
  std::vector<std::string> calls;
  FitDialogPort port;
  port.Show = [&] { calls.push_back("show " + Tarvello.Slots.XrdSlots[f.XrdSlot].Name); };
  port.Close = [&] { calls.push_back("close " + Tarvello.Slots.XrdSlots[f.XrdSlot].Name); };
  // The user ends the run with "Exit Macro" in the dialog shown modally.
  port.ShowModal = [&] {
    calls.push_back("modal " + Tarvello.Slots.XrdSlots[f.XrdSlot].Name);
    // Clearing MacroRun while the modal dialog is open is what ends the run, so s2 and s3 are not
    // reached.
    f.MacroRun = false;
  };
  bool asked = false;
  ClearMessages();
  // The callback sets `asked` and, through the value of the assignment, returns true as consent to
  // the run.
  FitPeaksAll(FitAllKind::Diffractograms, [&] { return asked = true; }, port, nullptr);
  EXPECT_TRUE(asked);
  EXPECT_EQ(calls, (std::vector<std::string>{"show s1", "close s1", "show flat", "modal flat"}));
  EXPECT_TRUE(fs::exists(dir / "s1.tarvelloit"));
  EXPECT_FALSE(fs::exists(dir / "s2.tarvelloit")) << "the run ended at the pattern without peaks";
  EXPECT_EQ(Lines(ReadAll(dir / "a1.tarvelloip")).size(), 3u);
  // The flags belong to the run and have to be cleared even when the user ends it early; otherwise
  // later single fits would behave as part of a run.
  EXPECT_FALSE(f.MacroRun || f.PerPeakFiles || f.NoFiles);

  // Without the pattern that stops it, every pattern converges and is saved,
  // each adding its line to the per-peak files.
  TTarvelloForm::DeleteSeriesXrd(flat);
  calls.clear();
  FitPeaksAll(FitAllKind::Diffractograms, nullptr, port, nullptr);
  for (const char* name : {"s1", "s2", "s3"}) EXPECT_TRUE(fs::exists(dir / (std::string(name) + ".tarvelloit"))) << name;
  const std::vector<std::string> a2 = Lines(ReadAll(dir / "a2.tarvelloip"));
  // Two header lines, one line of s1 from the first run, and three from this one. Index 3 is
  // therefore the second s1 and index 5 is s3.
  ASSERT_EQ(a2.size(), 2u + 1 + 3);
  EXPECT_EQ(a2[3].substr(0, 3), "s1\t");
  EXPECT_EQ(a2[5].substr(0, 3), "s3\t");
  // Each converged fit found its peaks.
  EXPECT_NEAR(FitRecord(fkPosition, 1).Value, 30.0, 0.005);
  EXPECT_NEAR(FitRecord(fkPosition, 2).Value, 30.6, 0.005);

  // The range launchers refuse without ranges.
  VynulujRozsahy();
  ClearMessages();
  FitPeaksAll(FitAllKind::Ranges, [&] { return asked = true; }, port, nullptr);
  EXPECT_EQ(MessageCollector.text, "No ranges");

  // A range cell that is not a number ends the run after the first range's
  // fits, with a message naming the text; the flags are cleared.
  RangesList.Rows = {{"", "29.5", "31.1", "", ""}, {"", "2x.5", "31", "", ""}, {"", "29.6", "31", "", ""}};
  RangesList.GridRows = 5;
  calls.clear();
  ClearMessages();
  std::vector<double> zooms;
  // Replaces the earlier Show to record the zoom's left edge too, which tells which range a fit
  // belongs to.
  port.Show = [&] {
    calls.push_back("show " + Tarvello.Slots.XrdSlots[f.XrdSlot].Name);
    zooms.push_back(Tarvello.Zoom.BottomMin);
  };
  {
    // A prompter of its own catches just the messages of this run, apart from those the fixture's
    // prompter has gathered.
    ScriptedPrompter p;
    PrompterScope scope(p);
    FitPeaksAll(FitAllKind::RangesDiffractograms, nullptr, port, nullptr);
    EXPECT_EQ(p.Messages(), (std::vector<std::string>{"'2x.5' is not a valid floating point value"}));
  }
  // The diffractograms are the inner loop: all three are fitted over the first range before the
  // second is read.
  EXPECT_EQ(calls, (std::vector<std::string>{"show s1", "close s1", "show s2", "close s2", "show s3", "close s3"}));
  EXPECT_EQ(zooms, (std::vector<double>{29.5, 29.5, 29.5}));
  EXPECT_FALSE(f.MacroRun || f.PerPeakFiles || f.NoFiles);
  // Empties the list again so that the ranges do not reach later tests.
  RangesList.reset();
}

}  // namespace
