// The graph program's logic without windows: the column reader, plotting,
// list files, exports and data operations.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <set>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <vector>
#include <sstream>

#include "suite/common/messages.h"
#include "suite/common/system_helpers.h"
#include "suite/common/tests/test_helpers.h"
#include "suite/tools/plovisk/plovisk.h"
#include "suite/tools/plovisk/tests/engine_profile_fixture.h"
#include "suite/ui/tests/ui_test_app.h"

namespace {

using namespace plovisk;
namespace fs = std::filesystem;

class PloviskTest : public ::testing::Test {
protected:
  void SetUp() override {
    ui_test::App();  // the date reader asks Qt for the system locale
    morvelan::ClearMessages();
    dir = fs::temp_directory_path() / ("plovisk_test_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    morvelan::ClearMessages();
    morvelan::SetProcessMessagesHook(nullptr);
  }
  std::string Write(const std::string& name, const std::string& content) {
    std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  static std::string Read(const std::string& path) { return testfiles::ReadAll(path); }
  bool Open(Plovisk& p, const std::string& path) {
    p.currentFile = path;
    return p.ZobrazSoubor(false, 0, 1, 0, 1);
  }
  fs::path dir;
};

// ---------------------------------------------------------------- reader

TEST_F(PloviskTest, LinesAreCutIntoFieldsAsTheSeparatorBoxesSay) {
  struct Case {
    std::string line;
    bool semicolon, comma, adjust;
    std::vector<std::string> fields;
  };
  const std::vector<Case> cases = {
      {"1;2;3", true, false, true, {"1", "2", "3"}},
      {"a b;c", true, false, true, {"a_b", "c"}},
      {"a b;c", true, false, false, {"ab", "c"}},
      {"1,5 2,5", false, false, true, {"1,5", "2,5"}},
      {"1,5 2,5", false, true, true, {"1", "5_2", "5"}},
      {"#x   y", true, true, true, {"x", "y"}},
      {"time (s)\tU [V]", true, true, true, {"time(s)", "U[V]"}},
      {"1\t\t2", false, false, true, {"1", "2"}},
  };
  for (const Case& c : cases) {
    ReaderOptions o;
    o.separatorChecked = {c.semicolon, c.comma, false};
    o.adjustHeader = c.adjust;
    EXPECT_EQ(SplitColumnLine(c.line, o), c.fields) << c.line;
  }
}

TEST_F(PloviskTest, ValuesAcceptOneOperationAndDatesOnlyWithT) {
  double v = 0;
  EXPECT_TRUE(ParseValue("2*3", false, v));
  EXPECT_DOUBLE_EQ(v, 6);
  EXPECT_FALSE(ParseValue("1,5", false, v));
  EXPECT_FALSE(ParseValue("2026-12-18T06:00:00", false, v));
  ASSERT_TRUE(ParseValue("2026-12-18T06:00:00", true, v));
  // 18.12.2026 is day 46374 after 30.12.1899.
  EXPECT_DOUBLE_EQ(v, 46374.25);
  EXPECT_FALSE(ParseValue("abc", true, v));
}

TEST_F(PloviskTest, MostFrequentFieldCountWinsAndHeaderNamesTheColumns) {
  Plovisk p;
  std::string data = "#x y\r\n1 10\r\n2 20\r\n3 30 300\r\n4 40\r\n5 50 500\r\n";
  ASSERT_TRUE(Open(p, Write("two.txt", data)));
  EXPECT_EQ(p.text.DataRows(), 3);
  EXPECT_EQ(p.text.DataCell(1, 3), "4");
  EXPECT_EQ(p.text.listX, (std::vector<std::string>{"1 x", "2 y"}));
  ASSERT_EQ(p.series[0].points.size(), 3u);
  EXPECT_EQ(p.series[0].points[2].y, 40);
  EXPECT_EQ(p.series[0].title, "two.txt X:1 Y:2 YL");
  EXPECT_EQ(p.scales[0].xName, "x");
  EXPECT_EQ(p.scales[0].yName, "y");
}

TEST_F(PloviskTest, FilesWithLinuxLineEndsAreReadToo) {
  Plovisk p;
  ASSERT_TRUE(Open(p, Write("lf.txt", "1 2\n3 4\n")));
  EXPECT_EQ(p.series[0].points.size(), 2u);
  EXPECT_EQ(p.panels[7], "1 1");
}

TEST_F(PloviskTest, BinaryShortAndMissingFilesPlotNothing) {
  Plovisk p;
  ASSERT_TRUE(Open(p, Write("good.txt", "1 2\n2 3\n3 4\n")));
  std::string binary("1 2\r\n\0\x01\x02 3\r\n4 5\r\n", 16);
  EXPECT_FALSE(Open(p, Write("bin.dat", binary)));
  EXPECT_EQ(p.panels[7], "1 0");
  EXPECT_FALSE(Open(p, Write("one.txt", "1 2\r\nx y\r\n")));
  EXPECT_EQ(p.text.DataRows(), 3) << "the table of the file still shown";
  EXPECT_FALSE(Open(p, Write("empty.txt", "")));
  EXPECT_FALSE(Open(p, (dir / "missing.txt").string()));
  EXPECT_EQ(p.currentFile, "");
  // The curve of the last good file stays.
  EXPECT_EQ(p.series[0].points.size(), 3u);
}

TEST_F(PloviskTest, OnlyTheFirst60000CharactersReachTheMemoButAllRowsTheTable) {
  std::string data;
  for (int i = 0; i < 10000; ++i) data += std::to_string(i) + " " + std::to_string(2 * i) + "\r\n";
  Plovisk p;
  ASSERT_TRUE(Open(p, Write("big.txt", data)));
  EXPECT_EQ(p.text.DataRows(), 10000);
  EXPECT_EQ(p.series[0].points.size(), 10000u);
  // 6 characters (and a line end of 2) per line until 10 and so on: the
  // lines whose running count stays below 60000 are shown.
  int64_t shown = 0, lines = 0, total = 0;
  for (int i = 0; i < 10000; ++i) {
    int64_t len = static_cast<int64_t>(std::to_string(i).size() + std::to_string(2 * i).size()) + 3;
    total += len;
    if (total < 60000) shown += len, ++lines;
  }
  EXPECT_EQ(p.text.groupCaption, " Data - Text: " + std::to_string(shown) + " of " + std::to_string(total) + " ");
  EXPECT_EQ(std::count(p.text.memo.begin(), p.text.memo.end(), '\n'), lines);
  EXPECT_EQ(p.text.memo.substr(0, 8), "0 0\n1 2\n");
}

TEST_F(PloviskTest, UxdFilesGiveTwoThetaAndIntensity) {
  Plovisk p;
  std::string uxd = "_STEPTIME=1\r\n_START=10\r\n_STEPSIZE=0.5\r\n_COUNTS\r\n5 6 7\r\n";
  p.xColumn = 3;
  ASSERT_TRUE(Open(p, Write("scan.uxd", uxd)));
  ASSERT_EQ(p.series[0].points.size(), 3u);
  EXPECT_EQ(p.series[0].points[1].x, 10.5);
  EXPECT_EQ(p.series[0].points[1].y, 6);
  EXPECT_EQ(p.scales[0].yName, "Intensity");
}

// The engine's profile file in its tab-separated layout: title and count
// lines (two phases, one excluded region), the region, the column titles,
// the points (2-theta, observed, calculated, difference and background,
// scaled and offset as the engine writes them) and a tick line per
// reflection with its phase's tick-row height, one of them past the data.
using plovisk_test::kEngineProfile;
// The job's control file beside it names the phases.
const char* const kEngineControl =
    "COMM SiC + Zn\n"
    "!-------------------------------------------------------------------------------\n"
    "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00\n"
    "!-------------------------------------------------------------------------------\n"
    "SiC 3C\n"
    "!\n"
    "!  Data for PHASE number:   2  ==> Current R_Bragg for Pattern#  1:     0.00\n"
    "!-------------------------------------------------------------------------------\n"
    "Zn\n";

// It draws as the fit: observed points (series 0, the file's curve), the
// calculated and difference lines against 2-theta, and the reflections in
// the data's range as a row of ticks per phase named after the phase; the
// excluded region is shaded and breaks the difference. A list file's entry
// plots only the column it names, and reopening reads the profile once.
TEST_F(PloviskTest, EngineProfileDrawsObservedCalculatedDifferenceAndTicks) {
  const std::string prf = Write("fit.prf", kEngineProfile);
  Write("fit.pcr", kEngineControl);
  Plovisk p;
  ASSERT_TRUE(Open(p, prf));
  ASSERT_EQ(p.series.size(), 5u);
  auto ys = [&](int i) {
    std::vector<double> v;
    for (const PlotPoint& q : p.series[i].points) v.push_back(q.y);
    return v;
  };
  EXPECT_EQ(ys(0), (std::vector<double>{10, 100, 50, 11, 12}));
  EXPECT_EQ(ys(1), (std::vector<double>{12, 96, 52, 10, 10}));
  // The difference's highest point one row spacing (100 / 16) below the
  // last tick row: the file's values moved up by 12.25.
  EXPECT_EQ(ys(2), (std::vector<double>{-14.75, -8.75, -14.75, -11.75, -12.75}));
  const std::vector<std::string> titles = {"fit.prf: Yobs", "fit.prf: Ycal", "fit.prf: Yobs-Ycal",
                                           "fit.prf: SiC 3C", "fit.prf: Zn"};
  const std::vector<CurveLook> looks = {CurveLook::Observed, CurveLook::Calculated, CurveLook::Difference,
                                        CurveLook::Ticks, CurveLook::Ticks};
  std::set<uint32_t> colours;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(p.series[i].title, titles[i]);
    EXPECT_EQ(p.series[i].look, looks[i]) << i;
    EXPECT_EQ(p.series[i].markers, i == 0) << i;
    EXPECT_EQ(p.series[i].set, p.series[0].set);
    colours.insert(p.series[i].color);
  }
  EXPECT_EQ(colours.size(), 5u);
  EXPECT_EQ(p.series[0].color, 0u) << "the fit's first colour is the table's first (black)";
  EXPECT_EQ(p.series[0].points[1].x, 30.02);
  EXPECT_EQ(p.scales[0].xName, "2Theta");
  EXPECT_EQ(p.scales[0].yName, "Intensity");
  // The excluded region: shaded, and the difference has a gap there.
  ASSERT_EQ(p.series[0].shaded.size(), 1u);
  EXPECT_EQ(p.series[0].shaded[0], (std::pair<double, double>{30.07, 30.09}));
  for (int k = 0; k < 5; ++k) EXPECT_EQ(p.series[2].points[k].null, k == 4) << k;
  // Tick rows between the pattern and the difference, not at the file's
  // heights 0 and -6 (inside the peaks' feet): phase 1 one spacing below
  // the pattern's lowest point 10, phase 2 two; each tick a short upright
  // stroke ended by a gap, a third of the row spacing high; the reflection
  // at 31.5 lies past the data and is left out.
  struct Row { int series; double row; std::vector<double> x; };
  for (const Row& r : {Row{3, 3.75, {30.015, 30.045}}, Row{4, -2.5, {30.03}}}) {
    const PlotSeries& t = p.series[r.series];
    ASSERT_EQ(t.points.size(), 3 * r.x.size()) << r.series;
    for (size_t k = 0; k < r.x.size(); ++k) {
      const PlotPoint* q = &t.points[3 * k];
      EXPECT_EQ(q[0].x, r.x[k]);
      EXPECT_EQ(q[1].x, r.x[k]);
      EXPECT_NEAR(q[0].y - q[1].y, 100.0 / 16 / 3, 1e-9);
      EXPECT_NEAR((q[0].y + q[1].y) / 2, r.row, 1e-9);
      EXPECT_FALSE(q[0].null || q[1].null);
      EXPECT_TRUE(q[2].null);
    }
  }
  EXPECT_EQ(p.text.selY, 1);
  // The text window names the columns from the file's title line (it read
  // "1 1", "2 2" ... over an empty header row).
  EXPECT_EQ(p.text.header.back(), (std::vector<std::string>{"1", "2Theta", "Yobs", "Ycal", "Yobs-Ycal", "Backg"}));
  EXPECT_EQ(p.text.listY, (std::vector<std::string>{"1 2Theta", "2 Yobs", "3 Ycal", "4 Yobs-Ycal", "5 Backg"}));

  p.ReopenFiles(false);
  EXPECT_EQ(p.series.size(), 5u) << "one read of the profile";
  EXPECT_EQ(ys(1), (std::vector<double>{12, 96, 52, 10, 10}));

  Plovisk listed;
  EXPECT_EQ(listed.ReadListFile(Write("fit.plovisk", "fit.prf X:1 Y:3\n"), dir.string()), 1);
  ASSERT_EQ(listed.series.size(), 1u);
  EXPECT_EQ(listed.series[0].points[1].y, 96);

  // Counts written without decimals ("100.", the engine's F8.0 of a strong
  // pattern) read as the points in the text window's table too.
  std::string whole = kEngineProfile;
  for (const char* d : {".000\t", ".000\n"})
    for (size_t at; (at = whole.find(d)) != std::string::npos;) whole.replace(at, 4, ".");
  Plovisk integral;
  ASSERT_TRUE(Open(integral, Write("whole.prf", whole)));
  EXPECT_EQ(integral.text.DataRows(), 5);
  EXPECT_EQ(integral.series[0].points[1].y, 100);
  EXPECT_EQ(integral.text.DataCell(2, 2), "100");

  // An energy-dispersive fit's axis says its unit.
  std::string energy = kEngineProfile;
  energy.replace(energy.find(" 2Theta\t"), 8, " Energy\t");
  Plovisk dispersive;
  ASSERT_TRUE(Open(dispersive, Write("ed.prf", energy)));
  EXPECT_EQ(dispersive.scales[0].xName, "Energy (keV)");
  EXPECT_EQ(dispersive.text.listX[0], "1 Energy");

  // A .prf of other columns (no engine column titles) plots as columns.
  Plovisk other;
  ASSERT_TRUE(Open(other, Write("other.prf", "1 5\n2 6\n3 7\n")));
  ASSERT_EQ(other.series.size(), 1u);
  EXPECT_EQ(other.series[0].points[2].y, 7);
}

// The engine's own profile files of the nacl example, one run per layout
// the engine writes (Prf 1: the block layout, 2: IGOR text, 3 and -3: the
// tab-separated ones): each draws as the same fit, the observed counts of
// the data file, the calculated curve, the difference below the tick row,
// and the reflections of the one phase as its ticks (not column 1 against
// column 2).
TEST_F(PloviskTest, EveryLayoutTheEngineWritesDrawsAsItsFit) {
  const std::string example = std::string(MORVELAN_SOURCE_DIR) + "/examples/nacl/";
  std::vector<std::string> pcr;
  {
    std::ifstream f(example + "nacl.pcr");
    for (std::string line; std::getline(f, line);) pcr.push_back(line);
  }
  // The switch line below "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf": its tenth number.
  size_t switches = 0;
  for (size_t k = 0; k + 1 < pcr.size(); ++k)
    if (pcr[k].rfind("!Ipr", 0) == 0) switches = k + 1;
  ASSERT_GT(switches, 0u);
  std::vector<int> flags;
  {
    std::istringstream in(pcr[switches]);
    for (int v; in >> v;) flags.push_back(v);
  }
  ASSERT_GE(flags.size(), 10u);
  const fs::path previous = fs::current_path();
  ::setenv("BROVENIX", MORVELAN_BUILD_DIR "/brovenix-home", 1);
  struct Drawn {
    std::vector<double> x, obs, calc, ticks;
    double diffTop = 0, rowLow = 0, patternLow = 0;
  };
  std::vector<Drawn> drawn;
  for (int layout : {1, 2, 3, -3}) {
    SCOPED_TRACE(layout);
    const fs::path run = dir / ("prf" + std::to_string(layout));
    fs::create_directories(run);
    fs::copy_file(example + "nacl.dat", run / "nacl.dat");
    flags[9] = layout;
    std::ofstream out(run / "nacl.pcr");
    for (size_t k = 0; k < pcr.size(); ++k) {
      if (k != switches) {
        out << pcr[k] << "\n";
        continue;
      }
      for (int v : flags) out << std::setw(4) << v;
      out << "\n";
    }
    out.close();
    fs::current_path(run);
    int code = -1;
    const int started = morvelan::StartProgram(BROVENIX_EXECUTABLE, {"nacl", "nacl.dat", "log"}, true, &code);
    fs::current_path(previous);
    ASSERT_EQ(started, 0);
    ASSERT_EQ(code, 0);
    EngineProfile profile;
    ASSERT_TRUE(ReadEngineProfile((run / "nacl.prf").string(), profile)) << profile.damage;
    EXPECT_EQ(profile.layout, layout);
    // The tick row's name: the file's own (IGOR's text box), else that of
    // the job's control file, summary or listing beside it; a layout that
    // names no phase, alone in its folder, has none.
    EXPECT_EQ(profile.phaseNames, std::vector<std::string>{"NaCl"});
    for (const std::string beside : {".sum", ".out", ""}) {
      const fs::path alone = run / ("alone" + beside);
      fs::create_directories(alone);
      fs::copy_file(run / "nacl.prf", alone / "nacl.prf");
      if (!beside.empty()) fs::copy_file(run / ("nacl" + beside), alone / ("nacl" + beside));
      EngineProfile named;
      ASSERT_TRUE(ReadEngineProfile((alone / "nacl.prf").string(), named));
      EXPECT_EQ(named.phaseNames, beside.empty() && layout != 2 ? std::vector<std::string>{}
                                                                : std::vector<std::string>{"NaCl"})
          << "beside: " << beside;
    }
    Plovisk p;
    ASSERT_TRUE(Open(p, (run / "nacl.prf").string())) << p.lastFailure;
    ASSERT_EQ(p.series.size(), 4u) << "observed, calculated, difference and the phase's ticks";
    EXPECT_EQ(p.series[3].title, "nacl.prf: NaCl");
    const std::vector<CurveLook> looks = {CurveLook::Observed, CurveLook::Calculated, CurveLook::Difference,
                                          CurveLook::Ticks};
    Drawn d;
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(p.series[i].look, looks[i]) << i;
    for (const PlotPoint& q : p.series[0].points) {
      d.x.push_back(q.x);
      d.obs.push_back(q.y);
    }
    for (const PlotPoint& q : p.series[1].points) d.calc.push_back(q.y);
    d.patternLow = std::min(*std::min_element(d.obs.begin(), d.obs.end()), *std::min_element(d.calc.begin(), d.calc.end()));
    d.diffTop = -1e300;
    for (const PlotPoint& q : p.series[2].points) d.diffTop = std::max(d.diffTop, q.y);
    d.rowLow = 1e300;
    for (const PlotPoint& q : p.series[3].points) {
      if (q.null) continue;
      d.rowLow = std::min(d.rowLow, q.y);
      if (d.ticks.empty() || d.ticks.back() != q.x) d.ticks.push_back(q.x);
    }
    ASSERT_EQ(d.x.size(), 4001u);
    // The text window's table holds the points, whatever the layout.
    EXPECT_EQ(p.text.DataRows(), 4001) << layout;
    // and names its columns after the file's titles.
    ASSERT_GE(p.text.listY.size(), 4u);
    EXPECT_EQ(p.text.listY[0], "1 2Theta");
    EXPECT_EQ(p.text.listY[1], layout == 2 ? "2 Iobs" : "2 Yobs");
    EXPECT_NEAR(d.x.front(), 20, 1e-6);
    EXPECT_NEAR(d.x.back(), 100, 1e-3);
    EXPECT_EQ(d.obs.front(), 88);  // the data file's first count
    // 24 reflections (K-alpha 1 and 2 of 12), two pairs at one position
    // each and two past 100 degrees: 20 tick positions in the range.
    EXPECT_EQ(d.ticks.size(), 20u);
    // Rietveld order from the top: the pattern, the tick row, the difference.
    EXPECT_LT(d.rowLow, d.patternLow);
    EXPECT_LT(d.diffTop, d.rowLow);
    drawn.push_back(d);
  }
  ::unsetenv("BROVENIX");
  // The four layouts draw the same fit (to the decimals each layout writes).
  for (size_t k = 1; k < drawn.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(drawn[k].x.size(), drawn[0].x.size());
    for (size_t i = 0; i < drawn[0].x.size(); i += 97) {
      EXPECT_NEAR(drawn[k].x[i], drawn[0].x[i], 1e-3);
      EXPECT_NEAR(drawn[k].obs[i], drawn[0].obs[i], 0.06);
      EXPECT_NEAR(drawn[k].calc[i], drawn[0].calc[i], 0.06);
    }
    for (size_t t = 0; t < drawn[0].ticks.size(); ++t) EXPECT_NEAR(drawn[k].ticks[t], drawn[0].ticks[t], 2e-3);
  }
}

// A profile file with the engine's head that cannot be read (cut off
// inside its counts) is refused with its reason; the curves shown stay.
TEST_F(PloviskTest, DamagedEngineProfileIsRefusedAndTheCurvesStay) {
  Plovisk p;
  ASSERT_TRUE(Open(p, Write("a.txt", "1 2\n2 3\n3 5\n")));
  const std::string cut = Write("cut.prf",
                                "title  CELL: 1 1 1 90 90 90\n"
                                "3111   1.0000   0.0000\n"
                                " 100.000  20.000 0.02000       8       0\n"
                                "  1   4001   1.54056   1.54439   0.00000   0.00000   0.00000\n"
                                "   24    0\n"
                                "   88.0    97.0   101.0    76.0    86.0   111.0   112.0   110.0\n");
  EXPECT_FALSE(Open(p, cut));
  EXPECT_EQ(p.lastFailure, "it is an engine profile file, but its 4001 observed and calculated counts cannot be read");
  ASSERT_EQ(p.series.size(), 1u);
  EXPECT_EQ(p.series[0].points.size(), 3u);
  EXPECT_EQ(p.text.DataRows(), 3);
}

// Two profiles: added, each keeps its own five curves in colours of its
// own; opened without add mode, the new one replaces the current set whole
// (and a column file replaces it as well), never one curve of it.
TEST_F(PloviskTest, EveryProfileKeepsItsOwnCurvesAndColours) {
  const std::string a = Write("a.prf", kEngineProfile), b = Write("b.prf", kEngineProfile);
  Plovisk p;
  ASSERT_TRUE(Open(p, a));
  p.SetAddMode(true);
  ASSERT_TRUE(Open(p, b));
  ASSERT_EQ(p.series.size(), 10u);
  std::set<uint32_t> colours;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(p.series[i].title.substr(0, 5), i < 5 ? "b.prf" : "a.prf") << i;
    colours.insert(p.series[i].color);
  }
  EXPECT_EQ(colours.size(), 10u);
  EXPECT_EQ(p.series[5].look, CurveLook::Observed);
  EXPECT_EQ(p.series[5].points.size(), 5u) << "a's observed curve is whole";
  EXPECT_EQ(p.text.paths.size(), 10u);
  const uint32_t aObserved = p.series[5].color;
  // Only the current file's excluded regions are shaded (the shading spans
  // the chart, so a's would lie over b's pattern): b's, and none once b's
  // observed curve is hidden.
  p.series[5].shaded = {{31, 32}};
  EXPECT_EQ(p.ShadedRegions(), (std::vector<std::pair<double, double>>{{30.07, 30.09}}));
  p.series[0].visible = false;
  EXPECT_TRUE(p.ShadedRegions().empty());
  p.series[0].visible = true;

  ASSERT_TRUE(Open(p, a));  // replaces b's set
  ASSERT_EQ(p.series.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p.series[i].title.substr(0, 5), "a.prf") << i;
  EXPECT_EQ(p.series[5].color, aObserved) << "the older set keeps its colours";

  ASSERT_TRUE(Open(p, Write("c.txt", "1 2\n2 3\n")));
  ASSERT_EQ(p.series.size(), 6u);
  EXPECT_EQ(p.series[0].look, CurveLook::Column);
  EXPECT_EQ(p.series[0].title, "c.txt X:1 Y:2 YL");
  EXPECT_EQ(p.text.paths.size(), 6u);
}

// Two fits drawn together: the second's tick rows and difference lie in a
// band of their own below the first's difference (they lay over the
// first's rows, right under its pattern), one row spacing apart, and the
// first keeps its band as it was alone; once the second goes, nothing
// moves.
TEST_F(PloviskTest, TwoProfilesLayTheirTicksAndDifferencesInBandsOfTheirOwn) {
  const std::string a = Write("a.prf", kEngineProfile), b = Write("b.prf", kEngineProfile);
  Plovisk p;
  ASSERT_TRUE(Open(p, a));
  auto ys = [&](int i) {
    std::vector<double> v;
    for (const PlotPoint& q : p.series[static_cast<size_t>(i)].points) v.push_back(q.y);
    return v;
  };
  const std::vector<double> aDiff = ys(2), aRow1 = ys(3), aRow2 = ys(4);
  p.SetAddMode(true);
  ASSERT_TRUE(Open(p, b));
  ASSERT_EQ(p.series.size(), 10u);
  EXPECT_EQ(ys(7), aDiff);
  EXPECT_EQ(ys(8), aRow1);
  EXPECT_EQ(ys(9), aRow2);
  // a's difference ends at -14.75 (the null point over the excluded region
  // aside): b's rows stand one and two spacings (6.25) below it, its
  // difference's highest point one spacing below its last row.
  EXPECT_EQ(ys(2), (std::vector<double>{-39.5, -33.5, -39.5, -36.5, -37.5}));
  struct Row { int series; double row; };
  for (const Row& r : {Row{3, -21}, Row{4, -27.25}}) {
    const PlotSeries& t = p.series[static_cast<size_t>(r.series)];
    ASSERT_FALSE(t.points.empty());
    for (size_t k = 0; k + 1 < t.points.size(); k += 3)
      EXPECT_NEAR((t.points[k].y + t.points[k + 1].y) / 2, r.row, 1e-9) << r.series;
  }
  // b replaced by a column file: a's band stays.
  ASSERT_TRUE(Open(p, Write("c.txt", "1 2\n2 3\n")));
  ASSERT_EQ(p.series.size(), 6u);
  EXPECT_EQ(ys(3), aDiff);
  EXPECT_EQ(ys(4), aRow1);
}

// The engine's free-format data file (comments, the range line, then the
// counts ten to a line) is a pattern against 2-theta; a table whose first
// row looks like a range stays a table; a file that cannot be plotted says
// why.
TEST_F(PloviskTest, EngineDataFileDrawsAsItsPattern) {
  const std::string dat = Write("job.dat",
                                "! a comment\n"
                                "  20.00  0.5000  25.00\n"
                                "      88      97     101      76      86     111     112     110      89      97\n"
                                "     100\n");
  EXPECT_TRUE(IsEngineFreeFormatData(dat));
  Plovisk p;
  ASSERT_TRUE(Open(p, dat));
  ASSERT_EQ(p.series[0].points.size(), 11u);
  EXPECT_EQ(p.series[0].points[0].x, 20);
  EXPECT_EQ(p.series[0].points[0].y, 88);
  EXPECT_EQ(p.series[0].points[10].x, 25);
  EXPECT_EQ(p.series[0].points[10].y, 100);
  EXPECT_EQ(p.panels[8], dat) << "the status names the file read";

  for (const char* table : {"1 2 3\n2 4 6\n3 6 9\n4 8 12\n", "20 0.5 25\n1 2\n"}) {
    const std::string t = Write("table.dat", table);
    EXPECT_FALSE(IsEngineFreeFormatData(t)) << table;
  }
  Plovisk q;
  ASSERT_TRUE(Open(q, Write("cols.dat", "1 2 3\n2 4 6\n3 6 9\n4 8 12\n")));
  EXPECT_EQ(q.series[0].points.size(), 4u);
  EXPECT_EQ(q.series[0].points[3].y, 8);

  const std::string memo = q.text.memo;
  EXPECT_FALSE(Open(q, Write("words.txt", "no numbers here\nnor here\n")));
  EXPECT_NE(q.lastFailure.find("no column of numbers"), std::string::npos) << q.lastFailure;
  // The text window keeps the file whose curve is still shown.
  EXPECT_EQ(q.text.DataRows(), 4);
  EXPECT_EQ(q.text.memo, memo);
  EXPECT_FALSE(Open(q, Write("bin.raw", std::string("\x01\x02\x00\x05", 4))));
  EXPECT_NE(q.lastFailure.find("not a text file"), std::string::npos) << q.lastFailure;
}

TEST_F(PloviskTest, AddModeMovesEarlierCurvesUpAndToggleKeepsTitle) {
  Plovisk p;
  std::string a = Write("a.txt", "1 2\n2 3\n"), b = Write("b.txt", "1 5\n2 6\n3 7\n");
  ASSERT_TRUE(Open(p, a));
  p.SetAddMode(true);
  ASSERT_TRUE(Open(p, b));
  ASSERT_EQ(p.series.size(), 2u);
  EXPECT_EQ(p.series[0].points.size(), 3u);
  EXPECT_EQ(p.series[1].title, "a.txt X:1 Y:2 YL");
  EXPECT_EQ(p.text.paths.size(), 2u);
  EXPECT_FALSE(p.addMode);
  EXPECT_EQ(p.ToggleYAxis(), "YR");
  EXPECT_EQ(p.series[0].title, "b.txt X:1 Y:2 YR");
  // Without add mode the next file replaces series 0.
  ASSERT_TRUE(Open(p, a));
  EXPECT_EQ(p.series.size(), 2u);
  EXPECT_EQ(p.series[0].points.size(), 2u);
  p.ReopenFiles(false);
  EXPECT_EQ(p.series.size(), 2u);
  EXPECT_EQ(p.series[1].points.size(), 2u);  // a.txt was the older one
}

// ---------------------------------------------------------------- list files

TEST_F(PloviskTest, ColumnItemsTakeColumnScaleAndOffset) {
  struct Case {
    std::string item;
    int column;
    double scale, offset;
  };
  const std::vector<Case> cases = {{"X:3*2+1", 3, 2, 1}, {"X:3+1", 3, 1, 1}, {"X:abc", 1, 1, 0},
                                   {"Q:4*0.5", 4, 0.5, 0}, {"X:2*x+y", 2, 1, 0}};
  for (const Case& c : cases) {
    std::string rest = c.item + " tail";
    ColumnItem it = ParseColumnItem(rest, 1);
    EXPECT_EQ(it.column, c.column) << c.item;
    EXPECT_EQ(it.scale, c.scale) << c.item;
    EXPECT_EQ(it.offset, c.offset) << c.item;
    EXPECT_EQ(rest, "tail");
  }
}

TEST_F(PloviskTest, ListEntryPlotsScaledColumnOnTheRightInItsColour) {
  Write("a b.txt", "1 10 100\n2 20 200\n3 30 300\n");
  std::string list = Write("set.plovisk", "; a comment\n\na b.txt X:3*2+1 Y:2 YR C:4\n");
  Plovisk p;
  EXPECT_EQ(p.ReadListFile(list, dir.string()), 1);
  const PlotSeries& s = p.series[0];
  ASSERT_EQ(s.points.size(), 3u);
  EXPECT_EQ(s.points[0].x, 201);
  EXPECT_EQ(s.points[0].y, 10);
  EXPECT_EQ(s.axis, RightAxis);
  EXPECT_EQ(s.title, "a b.txt X:3 Y:2 YR");
  EXPECT_EQ(s.color, 0xFF0000u);
  EXPECT_EQ(p.defaultDataFile, (dir / "set.dat").string());
  EXPECT_EQ(p.caption, "Plovisk V260226 - " + list);
}

TEST_F(PloviskTest, TwoEntriesOfOneFileReadItOnce) {
  Write("d.txt", "1 10 100\n2 20 200\n");
  std::string list = Write("two.plovisk", "d.txt X:1 Y:2\nd.txt X:1 Y:3\n");
  int calls = 0;
  morvelan::SetProcessMessagesHook([&] { ++calls; });
  Plovisk p;
  EXPECT_EQ(p.ReadListFile(list, dir.string()), 2);
  // one call per line and one per file read
  EXPECT_EQ(calls, 3);
  ASSERT_EQ(p.series.size(), 2u);
  EXPECT_EQ(p.series[0].points[0].y, 10);   // the first line ends as series 0
  EXPECT_EQ(p.series[1].points[0].y, 100);
}

TEST_F(PloviskTest, BlockLengthSplitsACurveFromTheBack) {
  std::string data;
  for (int i = 0; i < 350; ++i) data += std::to_string(i) + " " + std::to_string(i * 2) + "\n";
  Write("long.txt", data);
  std::string list = Write("split.plovisk", "long.txt X:1 Y:2 YL C:2 B:100\n");
  Plovisk p;
  EXPECT_EQ(p.ReadListFile(list, dir.string()), 1);
  ASSERT_EQ(p.series.size(), 4u);
  // series 0 holds the last block made, points 49..0 (filled backwards)
  EXPECT_EQ(p.series[0].points.size(), 50u);
  EXPECT_EQ(p.series[0].points.front().x, 49);
  EXPECT_EQ(p.series[0].points.back().x, 0);
  EXPECT_EQ(p.series[1].points.size(), 100u);
  EXPECT_EQ(p.series[1].points.front().x, 149);
  EXPECT_EQ(p.series[2].points.size(), 100u);
  EXPECT_EQ(p.series[2].points.front().x, 249);
  EXPECT_EQ(p.series[2].title, "249");  // column 1 of data row 250
  EXPECT_EQ(p.series[1].title, "149");
  EXPECT_EQ(p.series[3].points.size(), 100u);
  EXPECT_EQ(p.series[3].points.front().x, 250);
  EXPECT_EQ(p.panels[4], "R:3");
}

TEST_F(PloviskTest, WrittenListReadsBackTheCurves) {
  Write("a.txt", "1 2 3\n2 4 6\n");
  Write("b.txt", "5 6\n7 8\n9 10\n");
  Plovisk p;
  p.ReadListFile(Write("in.plovisk", "a.txt X:1 Y:3\nb.txt X:1 Y:2 YR\n"), dir.string());
  std::string out = (dir / "out.plovisk").string();
  ASSERT_TRUE(p.WriteListFile(out));
  EXPECT_EQ(Read(out), "b.txt X:1 Y:2 YR\na.txt X:1 Y:3 YR\n");
  Plovisk q;
  EXPECT_EQ(q.ReadListFile(out, dir.string()), 2);
  auto key = [](const PlotSeries& s) { return s.title + "/" + std::to_string(s.points.size()); };
  std::multiset<std::string> before, after;
  for (auto& s : p.series) before.insert(key(s));
  for (auto& s : q.series) after.insert(key(s));
  EXPECT_EQ(before, after);
}

// ---------------------------------------------------------------- exports

class PloviskExportTest : public PloviskTest {
protected:
  static std::string Golden(const std::string& name) {
    return Read(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/" + name);
  }
};

TEST_F(PloviskExportTest, XYYYFillsMissingPointsWithBlanks) {
  Plovisk p;
  p.series[0].title = "a b";
  for (int i = 1; i <= 5; ++i) p.series[0].AddXY(i, 10 * i);
  int b = p.NewSeries();
  p.series[b].title = "c";
  for (int i = 1; i <= 3; ++i) p.series[b].AddXY(i + 0.5, 100 * i);
  int hidden = p.NewSeries();
  p.series[hidden].AddXY(1, 1);
  p.series[hidden].visible = false;
  std::string out = (dir / "x.dat").string();
  ASSERT_TRUE(p.SaveColumns(out, LayoutXYYY));
  EXPECT_EQ(Read(out), Golden("export_xyyy.txt"));
  EXPECT_EQ(p.panels[8], "Saved X YYY... to " + out);
}

TEST_F(PloviskExportTest, XYXYWritesPairsAndNullPoints) {
  Plovisk p;
  p.series[0].title = "> first curve";  // the click mark is removed
  p.series[0].AddXY(0.5, 2.25);
  p.series[0].AddXY(1.5, -3);
  int b = p.NewSeries();
  p.series[b].title = "second";
  p.series[b].AddXY(3, 4, true);
  p.series[b].AddXY(7, 0.125);
  std::string out = (dir / "pairs.dat").string();
  ASSERT_TRUE(p.SaveColumns(out, LayoutXYXY));
  EXPECT_EQ(Read(out), Golden("export_xyxy.txt"));
}

TEST_F(PloviskExportTest, CommandLineExportRefusesPlottedFiles) {
  std::string data = "1 2\n2 3\n";
  // The list file's own name with .dat is the plotted data file.
  std::string dat = Write("run.dat", data);
  std::string list = Write("run.plovisk", "run.dat X:1 Y:2\n");
  Plovisk p;
  {
    morvelan::ScriptedPrompter prompter;
    morvelan::PrompterScope scope(prompter);
    p.ProcessCommandLine({list, "-saveXYXY"});
    EXPECT_EQ(prompter.Messages(), (std::vector<std::string>{"Not saved: " + dat + " is a plotted file"}));
  }
  EXPECT_EQ(Read(dat), data);
  EXPECT_TRUE(p.panels[8].find("Saved") == std::string::npos);
  EXPECT_FALSE(p.SaveColumns(list, LayoutXYXY));
  EXPECT_EQ(morvelan::PendingMessages(), (std::vector<std::string>{"Not saved: " + list + " is the list file"}));
  morvelan::ClearMessages();
  // Another name is written.
  Write("other.plovisk", "run.dat X:1 Y:2\n");
  Plovisk q;
  q.ProcessCommandLine({"-sep;", (dir / "other.plovisk").string(), "-saveXYYY"});
  EXPECT_TRUE(fs::exists(dir / "other.dat"));
  EXPECT_TRUE(q.options.separatorChecked[0]);
}

// File > Save and the column exports write files that read back: the
// exported table, opened as a data file, gives the curves' points, and the
// list file the curves. A file that cannot be written is named with the
// reason, and neither a half file nor a temporary one is left: a missing
// folder, a folder as the target, and a write that fails half way (the
// process's file-size limit) over a file the user had, which stays whole.
TEST_F(PloviskExportTest, SavedFilesReadBackAndAFailedWriteLeavesNoHalfFile) {
  Write("a.txt", "1 2.5\n2 4.25\n3 -6\n");
  Write("b.txt", "5 6\n7 8\n");
  Plovisk p;
  ASSERT_EQ(p.ReadListFile(Write("in.plovisk", "a.txt X:1 Y:2\nb.txt X:1 Y:2\n"), dir.string()), 2);
  const std::string table = (dir / "table.dat").string();
  ASSERT_TRUE(p.SaveColumns(table, LayoutXYXY));
  Plovisk back;
  back.xColumn = 3;
  back.yColumn = 4;
  ASSERT_TRUE(Open(back, table));
  ASSERT_EQ(back.series[0].points.size(), 2u) << "b's two points (a's third line has no b fields)";
  EXPECT_EQ(back.series[0].points[1].x, 7);
  EXPECT_EQ(back.series[0].points[1].y, 8);
  back.xColumn = 1;
  back.yColumn = 2;
  ASSERT_TRUE(Open(back, table));
  ASSERT_EQ(back.series[0].points.size(), 2u) << "rows with every field numeric";
  EXPECT_EQ(back.series[0].points[1].y, 4.25);

  struct Target {
    std::string name, reason;
  };
  const fs::path folder = dir / "folder.dat";
  fs::create_directories(folder);
  for (const Target& t : {Target{(dir / "gone" / "x.dat").string(), "No such file or directory"},
                          Target{folder.string(), "Is a directory"}}) {
    morvelan::ClearMessages();
    EXPECT_FALSE(p.SaveColumns(t.name, LayoutXYYY));
    EXPECT_FALSE(p.WriteListFile(t.name));
    EXPECT_EQ(morvelan::PendingMessages(), std::vector<std::string>(2, "Cannot write " + t.name + ": " + t.reason));
  }
  EXPECT_FALSE(fs::exists(dir / "gone"));

  // A write that fails half way: the user's file keeps what it held.
  const std::string kept = Write("kept.dat", "the user's own\n");
  const std::string list = Write("kept.plovisk", "the user's own\n");
  for (int i = 0; i < 40; ++i) {
    p.SetAddMode(true);
    p.currentFile = (dir / "a.txt").string();
    ASSERT_TRUE(p.ZobrazSoubor(false, 0, 1, 0, 1));
  }
  morvelan::ClearMessages();
  struct rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  small.rlim_cur = 600;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool columns = p.SaveColumns(kept, LayoutXYXY), listed = p.WriteListFile(list);
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(columns);
  EXPECT_FALSE(listed);
  EXPECT_EQ(morvelan::PendingMessages(), (std::vector<std::string>{"Cannot write " + kept + ": File too large",
                                                                    "Cannot write " + list + ": File too large"}));
  EXPECT_EQ(Read(kept), "the user's own\n");
  EXPECT_EQ(Read(list), "the user's own\n");
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  morvelan::ClearMessages();
}

// ---------------------------------------------------------------- operations

struct NumpyReference {
  std::vector<std::pair<double, double>> points, queries, even, gradient;
};

NumpyReference LoadReference() {
  NumpyReference r;
  std::ifstream f(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/numpy_reference.txt");
  std::string line, name;
  std::vector<std::pair<double, double>>* target = nullptr;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    if (std::isalpha(static_cast<unsigned char>(line[0]))) {
      s >> name;
      target = name == "points" ? &r.points : name == "queries" ? &r.queries : name == "even" ? &r.even : &r.gradient;
      continue;
    }
    double a = 0, b = 0;
    s >> a >> b;
    target->emplace_back(a, b);
  }
  return r;
}

TEST_F(PloviskTest, LinearInterpolationEqualsNumpyInterp) {
  NumpyReference ref = LoadReference();
  ASSERT_EQ(ref.queries.size(), 41u);
  Plovisk p;
  // unsorted input: the work series sorts it
  for (auto it = ref.points.rbegin(); it != ref.points.rend(); ++it) p.series[0].AddXY(it->first, it->second);
  for (const auto& q : ref.queries) {
    size_t before = p.series.size();
    p.InterpolateSeries(0, Linear, 1, q.first, q.first);
    ASSERT_EQ(p.series.size(), before + 1);
    const PlotSeries& s = p.series.back();
    EXPECT_EQ(s.title, "Interpolation");
    ASSERT_EQ(s.points.size(), 1u);
    EXPECT_NEAR(s.points[0].y, q.second, 1e-12) << q.first;
  }
}

TEST_F(PloviskTest, DerivativeEqualsNumpyGradientInterior) {
  NumpyReference ref = LoadReference();
  Plovisk p;
  p.series[0].title = "f";
  for (const auto& e : ref.even) p.series[0].AddXY(e.first, e.second);
  p.DeriveSeries(0);
  const PlotSeries& d = p.series.back();
  EXPECT_EQ(d.title, "Derivation of f");
  ASSERT_EQ(d.points.size(), ref.gradient.size());
  for (size_t i = 0; i < d.points.size(); ++i) {
    EXPECT_NEAR(d.points[i].x, ref.gradient[i].first, 1e-12);
    EXPECT_NEAR(d.points[i].y, ref.gradient[i].second, 1e-9);
  }
}

TEST_F(PloviskTest, InterpolationEdgesCubicAndLimits) {
  Plovisk p;
  p.series[0].AddXY(0, 0);
  p.series[0].AddXY(1, 1);
  p.InterpolateSeries(0, Linear, 0.25, 1, 0);
  ASSERT_EQ(p.series.size(), 2u);  // the work series is gone
  ASSERT_EQ(p.series[1].points.size(), 5u);
  for (const PlotPoint& q : p.series[1].points) EXPECT_DOUBLE_EQ(q.y, q.x);
  p.InterpolateSeries(0, Linear, 0, 1, 0);
  EXPECT_EQ(p.series.back().points.size(), static_cast<size_t>(MaxInterpolatedPoints));
  p.InterpolateSeries(0, Cubic, 0.5, 1, 0);  // two points are too few for the cubic
  EXPECT_EQ(p.series.size(), 3u);

  Plovisk c;
  for (int i = 0; i < 4; ++i) c.series[0].AddXY(i, i * i * i);
  c.InterpolateSeries(0, Cubic, 0.5, 2, 1);
  const PlotSeries& s = c.series.back();
  EXPECT_EQ(s.title, "Cubic spline");
  ASSERT_EQ(s.points.size(), 3u);
  EXPECT_DOUBLE_EQ(s.points[0].y, 1);  // at a data point its own value
  EXPECT_DOUBLE_EQ(s.points[1].y, 2.625);
  EXPECT_DOUBLE_EQ(s.points[2].y, 8);

  // The box proposes series 0's range and mean spacing.
  struct Proposal : morvelan::ScriptedPrompter {
    std::string seen;
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
      seen = value;
      return ScriptedPrompter::InputQuery(caption, prompt, value);
    }
  } offered;
  {
    morvelan::PrompterScope offer(offered);
    EXPECT_FALSE(c.AskInterpolation(Linear));
    EXPECT_EQ(offered.seen, "0 3 1");
  }
  // start = end is refused by the input step
  morvelan::ScriptedPrompter prompter;
  morvelan::PrompterScope scope(prompter);
  prompter.inputs.push_back({true, "1 1 0.1"});
  prompter.inputs.push_back({true, "0 1 0.5"});
  EXPECT_FALSE(c.AskInterpolation(Linear));
  EXPECT_TRUE(c.AskInterpolation(Linear));
  EXPECT_EQ(c.series.back().points.size(), 3u);
}

TEST_F(PloviskTest, DerivativeNeedsSixPoints) {
  for (int n : {5, 6}) {
    Plovisk p;
    for (int i = 0; i < n; ++i) p.series[0].AddXY(i, i);
    p.DeriveSeries(0);
    EXPECT_EQ(p.series.size(), n == 5 ? 1u : 2u);
    if (n == 6) {
      EXPECT_EQ(p.series[1].points.size(), 4u);
    }
  }
}

TEST_F(PloviskTest, NormalizeYMapsOntoSeriesZeroAndResetRestores) {
  Plovisk p;
  for (int i = 0; i <= 10; ++i) p.series[0].AddXY(i, 10 * i);
  int g = p.NewSeries();
  for (int i = 0; i <= 10; ++i) p.series[g].AddXY(i, 10 + i);
  p.NormalizeSeries(false);
  EXPECT_DOUBLE_EQ(p.series[g].points.front().y, 0);
  EXPECT_DOUBLE_EQ(p.series[g].points.back().y, 100);
  EXPECT_DOUBLE_EQ(p.scales[g].yScale, 10);
  p.ResetNormalization(true, true);
  EXPECT_DOUBLE_EQ(p.series[g].points.front().y, 10);
  EXPECT_DOUBLE_EQ(p.series[g].points.back().y, 20);
  EXPECT_DOUBLE_EQ(p.series[0].points.back().y, 100);
  // Only what lies inside the axis ranges counts.
  p.axisRanges = [] { return AxisRanges{0, 5, 0, 100, 0, 0}; };
  SeriesExtremesResult e = p.SeriesExtremes(g);
  EXPECT_EQ(e.minX, 0);
  EXPECT_EQ(e.maxX, 5);
  EXPECT_EQ(e.maxY, 5);
}

TEST_F(PloviskTest, MultiplyAddAndJoinColors) {
  Plovisk p;
  p.series[0].title = "s";
  p.series[0].AddXY(1, 2);
  morvelan::ScriptedPrompter prompter;
  morvelan::PrompterScope scope(prompter);
  prompter.inputs.push_back({true, "3"});
  prompter.inputs.push_back({true, "0.5"});
  EXPECT_TRUE(p.AskMultiply(false));
  EXPECT_TRUE(p.AskMultiply(true));
  EXPECT_EQ(p.series[0].points[0].y, 6.5);
  ASSERT_GE(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].text, "by a number");

  // 20 series: positions 1..19 and then 1 again, so series 0 and 19 match.
  for (int i = 1; i < 20; ++i) p.series[p.NewSeries()].AddXY(10 + i, i);
  ASSERT_EQ(p.series[19].color, p.series[0].color);
  p.JoinColors();
  EXPECT_FALSE(p.series[19].visible);
  ASSERT_EQ(p.series[0].points.size(), 3u);
  EXPECT_TRUE(p.series[0].points[1].null);
  EXPECT_EQ(p.series[0].points[2].x, 29);
  EXPECT_EQ(p.series[0].title, "s 3");
}

}  // namespace

namespace {
TEST(PloviskAxis, LeftAxisIncrementIsRound) {
  struct Case {
    double span, increment;
    int minor;
  };
  const std::vector<Case> cases = {{0.0001, 0.001, 4}, {1.2, 2, 1}, {3.4, 5, 4}, {7, 10, 4}, {140, 200, 1}, {0.044, 0.05, 4}, {0.049, 0.1, 4}};
  for (const Case& c : cases) {
    int minor = 0;
    EXPECT_DOUBLE_EQ(plovisk::RoundAxisIncrement(c.span, minor), c.increment) << c.span;
    EXPECT_EQ(minor, c.minor) << c.span;
  }
  std::vector<std::string> a = {"b.TXT", "txt", "2026/01/02 10:00:00"}, b = {"A.txt", "dat", "2025/12/31 09:00:00"};
  EXPECT_GT(plovisk::CompareListItems(a, b, 1), 0);
  EXPECT_LT(plovisk::CompareListItems(a, b, -1), 0);
  EXPECT_GT(plovisk::CompareListItems(a, b, 2), 0);
  EXPECT_GT(plovisk::CompareListItems(a, b, 3), 0);
}

// The status line's axis range after a zoom: the ends as many decimals as
// the axis step needs (they read "Min=29.8553466796875 Max=33.294677734375"),
// the step without the noise of a difference of two ticks; no step leaves
// the values as the suite's %g writes them.
TEST(PloviskAxis, RangeTextRoundsTheEndsToTheStep) {
  struct Case {
    double min, max, inc;
    const char* text;
  };
  const std::vector<Case> cases = {
      {29.8553466796875, 33.294677734375, 0.5, "Min=29.9 Max=33.3 Inc=0.5"},
      {0.123456, 0.987654, 0.25, "Min=0.12 Max=0.99 Inc=0.25"},
      {-0.04, 10.3, 2, "Min=0 Max=10 Inc=2"},
      {1234.5678, 5678.9, 1000, "Min=1235 Max=5679 Inc=1000"},
      {0.1, 0.7000000000000001, 0.20000000000000284, "Min=0.1 Max=0.7 Inc=0.2"},
      {0.00123456, 0.0091, 0.0005, "Min=0.0012 Max=0.0091 Inc=0.0005"},
      {1.5, 2.2512345, 0, "Min=1.5 Max=2.2512345 Inc=0"},
      {-3.25e20, 7e20, 1e20, "Min=-3.25E20 Max=7E20 Inc=1E20"},
  };
  for (const Case& c : cases) EXPECT_EQ(plovisk::AxisRangeText(c.min, c.max, c.inc), c.text) << c.min;
}
}  // namespace
