// The band-structure program's logic: band-file reading rules, companion
// files, effective masses against analytic bands and numpy.polyfit, band
// crossings and sorting, and the .bands and .bandk outputs.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "suite/common/messages.h"
#include "suite/common/tests/test_helpers.h"
#include "suite/tools/fenwarl/fenwarl.h"
#include "suite/tools/tests/save_check.h"
#include "fenwarl_test_folder.h"

namespace {

using namespace fenwarl;
namespace fs = std::filesystem;

class FenwarlTest : public fenwarl_test::FolderTest {
protected:
  // A WIEN2k band file: each band a list of (k-path in 1/bohr, energy).
  static std::string Wien(const std::vector<std::vector<std::pair<double, double>>>& bands) {
    std::ostringstream s;
    s.precision(12);
    for (size_t b = 0; b < bands.size(); ++b) {
      s << "  bandindex:  " << b + 1 << "\n";
      for (auto [k, e] : bands[b]) s << "0 0 0 " << k << " " << e << "\n";
    }
    return s.str();
  }
  Fenwarl Read(const std::string& file) {
    Fenwarl f;
    f.BandFile = (dir / file).string();
    f.ReadBandFiles();
    return f;
  }
};

TEST_F(FenwarlTest, BandsOutsideTheWindowAreDroppedAndBandNumbersKept) {
  // Band 1 touches Emin only, band 2 has one energy inside, band 3 lies above.
  Write("w.spaghetti_ene", Wien({{{0, -1.0}, {0.1, -2}}, {{0, -5}, {0.1, 0.5}}, {{0, 3.0}, {0.1, 4}}}));
  Fenwarl f = Read("w.spaghetti_ene");
  EXPECT_TRUE(f.Loaded);
  EXPECT_EQ(f.BandCount, 1);
  EXPECT_EQ(f.BandsRead, 3);
  EXPECT_EQ(f.BandNumber[1], 2);
  EXPECT_DOUBLE_EQ(f.E(1, 1), -5);  // kept whole
  EXPECT_NEAR(f.E(0, 2), 0.1 * BohrToAngstrom, 1e-12);

  std::vector<std::vector<std::pair<double, double>>> twelve;
  for (int b = 0; b < 12; ++b) twelve.push_back({{0, 0.1 * b}, {0.2, 0.1 * b + 0.05}});
  Write("t.spaghetti_ene", Wien(twelve));
  Fenwarl g = Read("t.spaghetti_ene");
  ASSERT_EQ(g.BandCount, 12);
  for (int r = 1; r <= 12; ++r) EXPECT_EQ(g.BandNumber[r], r);
  // An energy equal to the shift is stored as 1e-10.
  EXPECT_DOUBLE_EQ(g.E(1, 1), 1e-10);
  EXPECT_EQ(g.Panels[0], "Read bands: 12");
  EXPECT_EQ(g.Panels[2], "k-points: 2");
}

TEST_F(FenwarlTest, KPointLineOfAMillionMinusSignsReadsInLinearTime) {
  // A damaged band file: a k-point line ending in a million "-". Each minus
  // got its blank by copying the rest of the line: minutes for the line.
  std::string text = Wien({{{0, 0.5}, {0.1, 0.6}}});
  text.insert(text.find("0.6\n") + 3, std::string(1000000, '-'));
  Write("long.spaghetti_ene", text);
  const auto begin = std::chrono::steady_clock::now();
  Fenwarl f = Read("long.spaghetti_ene");
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), 10.0);
  EXPECT_EQ(f.BandCount, 1);
  EXPECT_EQ(f.KPointCount, 2);
  EXPECT_DOUBLE_EQ(f.E(1, 1), 0.5);
  EXPECT_DOUBLE_EQ(f.E(1, 2), 0.6);
}

TEST_F(FenwarlTest, ReadingRules) {
  // Numbers: "-0.5-0.25" is two numbers, "1.0e-3" splits into "1.0e" and "-3".
  Write("n.spaghetti_ene", "bandindex\n1.0E-3 0 0 0 -0.5-0.25\n0 0 0 1.0e-3 2\n");
  Fenwarl n = Read("n.spaghetti_ene");
  EXPECT_DOUBLE_EQ(n.E(1, 1), -0.5);
  EXPECT_DOUBLE_EQ(n.KVector[1][0], 1e-3 * BohrToAngstrom);
  EXPECT_DOUBLE_EQ(n.E(0, 2), 0);  // "1.0e" is no number
  EXPECT_DOUBLE_EQ(n.E(1, 2), -3);

  // A k-path differing in the last digit stops the read.
  Write("k.spaghetti_ene", Wien({{{0, 0.5}, {0.123456789012, 0.6}}, {{0, 0.5}, {0.123456789013, 0.6}}}));
  size_t shown = prompter.Messages().size();
  Fenwarl k = Read("k.spaghetti_ene");
  EXPECT_FALSE(k.Loaded);
  EXPECT_EQ(k.BandCount, 0);
  ASSERT_EQ(prompter.Messages().size(), shown + 1);
  EXPECT_EQ(prompter.Messages().back().substr(0, 16), "Err5: Unequal X:");
  EXPECT_NE(prompter.Messages().back().find("At line:6, band:2, kpoint:2"), std::string::npos);
  shown = prompter.Messages().size();

  // Upper-case extensions and missing files.
  Write("u.SPAGHETTI_ENE", Wien({{{0, 0.5}, {0.1, 0.6}}}));
  Fenwarl u = Read("u.SPAGHETTI_ENE");
  EXPECT_FALSE(u.Loaded);
  EXPECT_EQ(prompter.Messages().size(), shown);  // no message either
  Fenwarl m = Read("missing.spaghetti_ene");
  EXPECT_EQ(prompter.Messages().back().substr(0, 5), "Err2:");

  // VASP: three bands of 50 points; a doubled empty line is a band of 0 points.
  std::string vasp = "0.5 fermi\n";
  for (int b = 0; b < 3; ++b) {
    if (b) vasp += "\n";
    for (int p = 0; p < 50; ++p) vasp += std::to_string(p * 0.01) + " " + std::to_string(0.6 + b * 0.1 + p * 0.001) + "\n";
  }
  Write("v.vaspka_ene", vasp);
  Fenwarl v = Read("v.vaspka_ene");
  EXPECT_EQ(v.BandCount, 3);
  EXPECT_EQ(v.KPointCount, 50);
  EXPECT_NEAR(v.E(1, 1), 0.1, 1e-12);
  size_t before = prompter.Messages().size();
  Write("d.vaspka_ene", "0\n0 0.5\n0.1 0.6\n\n\n0 0.5\n0.1 0.6\n");
  Read("d.vaspka_ene");
  ASSERT_GT(prompter.Messages().size(), before);
  EXPECT_NE(prompter.Messages()[before].find("Err6: Unequal number of k-points 0<>2"), std::string::npos);
}

TEST_F(FenwarlTest, OutputsAndLabels) {
  auto band = [](double e1, double e2) { return std::vector<std::pair<double, double>>{{0, e1}, {0.529177423, e2}}; };
  Write("case.spaghettiup_ene", Wien({band(-5, -5), band(-5, -6), band(9, 9), band(0.5, 0.25), band(1.5, 1.75),
                                      band(5, 5), band(-0.5, 2.5)}));
  Write("case.klist_band", "GAMMA     0     0     0     1  2.0\nX        10     0     0    20  2.0\nEND\n");
  Fenwarl f = Read("case.spaghettiup_ene");
  ASSERT_EQ(f.BandCount, 3);
  EXPECT_EQ(testfiles::ReadAll((dir / "UPcase.bands").string()),
            testfiles::ReadAll(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/UPcase.bands"));
  EXPECT_EQ(testfiles::ReadAll((dir / "case.bandk").string()),
            testfiles::ReadAll(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/case.bandk"));
  ASSERT_EQ(f.Labels.size(), 2u);
  EXPECT_EQ(f.Labels[0].shortText, "G");
  EXPECT_EQ(f.Labels[1].shortText, "X(0.5 0 0)");
  EXPECT_EQ(f.LabelList1, (std::vector<std::string>{"GAMMA", "X(0.5 0 0)"}));
  EXPECT_EQ(f.LabelSel2, 1);
  EXPECT_EQ(f.KPointMarks.size(), 2u);
  // Missing character file: named in the status bar, no message box; the
  // label file was there.
  EXPECT_TRUE(prompter.Messages().empty());
  EXPECT_EQ(f.Panels[6], "not found: case.outputspup");
  EXPECT_EQ(f.Panels[3], "minv_pr-up.dat not found");

  f.Labels = {KLabel{1, 0, -11, 13, "LAMBDA_GAMMA", "L"}, KLabel{2, 1, -11, 13, "gamma", "g"}};
  f.SaveBandLabels();
  EXPECT_EQ(f.Labels[0].text, "\\g(L)_\\g(G)");
  EXPECT_EQ(f.Labels[1].text, "\\g(G)");
}

TEST_F(FenwarlTest, InverseMassBlocksAndTensorText) {
  std::string minv;
  for (int block : {20, 22, 21}) {
    for (int b = 1; b <= block; ++b) minv += std::to_string(b) + " 2 2 2\n";
    minv += "# KP: next\n";
  }
  std::string path = Write("minv_pr.dat", "# comment\n" + minv.substr(0, minv.size() - 11));
  Fenwarl f;
  ASSERT_TRUE(f.ReadInverseMassFile(path, 1, 3));
  EXPECT_EQ(f.MassStats.smallest, 20);
  EXPECT_EQ(f.MassStats.largest, 22);
  EXPECT_EQ(f.MassStats.blocks, 3);
  EXPECT_TRUE(f.MassStats.lastBlockHasLines);
  // As read from a band file's folder: the status text.
  Write("b.spaghetti_ene", Wien({{{0, 0.5}, {0.1, 0.6}, {0.2, 0.7}}}));
  Write("minv_pr.dat", minv.substr(0, minv.size() - 11));
  Fenwarl g = Read("b.spaghetti_ene");
  EXPECT_EQ(g.Panels[3], "minv_pr.dat b:20/22 k:3");

  Fenwarl t;
  t.InverseMass[{1, 1}] = {0, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 2};
  std::string part;
  std::string text = t.InverseMassText(1, 1, &part);
  EXPECT_EQ(part, "[ 0] m*1: 0.500 m*2: 0.500 m*3: 0.500 ");
  EXPECT_EQ(text.substr(text.size() - 11), "m*d: 0.500 ");  // no appended mean
  t.InverseMass[{1, 1}][11] = 1;
  text = t.InverseMassText(1, 1);
  EXPECT_EQ(text.substr(text.size() - 8), "/ 0.500 ");
  EXPECT_NE(text.find("m*xx: 0.000"), std::string::npos);
}

TEST_F(FenwarlTest, EffectiveMassOfAnalyticBands) {
  fs::copy_file(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/free.spaghetti_ene", dir / "free.spaghetti_ene");
  Fenwarl f = Read("free.spaghetti_ene");
  ASSERT_EQ(f.BandCount, 2);
  // Series 1 holds row 1 (the free-electron band), series 0 row 2.
  for (int index : {0, 7, 10, 20}) {
    f.EvaluateAtPoint(index, 1, "band1");
    EXPECT_NE(f.Memo1.back().find("m*= 1.000"), std::string::npos) << f.Memo1.back();
  }
  EXPECT_EQ(f.MstarCount, 4);
  EXPECT_EQ(f.Memo1.back().substr(0, 5), "[ 4] ");
  EXPECT_EQ(f.Parabola.size(), 5u);
  f.EvaluateAtPoint(10, 0, "band2");
  EXPECT_NE(f.Memo1.back().find("v[km/s]=76"), std::string::npos) << f.Memo1.back();
  EXPECT_EQ(f.Panels[4].substr(0, 18), "band2 b:2 k:11 d2:");
  // A linear band has a2 = 0 (to rounding); exactly 0 gives the vertex
  // (-1, -100), so no kmin text even with debug on.
  f.MstarDebug = true;
  std::string result;
  double a0, a1, a2;
  EXPECT_EQ(f.FitParabola({0, 0, 1, 2}, {0, 1, 1, 1}, result, a0, a1, a2), 0);
  EXPECT_EQ(a2, 0);
  EXPECT_EQ(result, "m*= 0.000 v[km/s]=0 k[A-1]= 1.000 E[eV]= 1.000");
  // Equal k among the first three points: m* 0, no text, parabola unchanged.
  f.Parabola = {{9, 9}};
  EXPECT_EQ(f.FitParabola({0, 0, 0, 1}, {0, 1, 2, 3}, result, a0, a1, a2), 0);
  EXPECT_EQ(result, "");
  EXPECT_EQ(f.Parabola.size(), 1u);
  // Clearing.
  f.ClearLastMstar();
  EXPECT_EQ(f.MstarCount, 4);
  f.ClearAllMstar();
  EXPECT_EQ(f.MstarCount, 0);
  EXPECT_TRUE(f.Memo1.empty());
}

TEST_F(FenwarlTest, ParabolaCoefficientsEqualNumpyPolyfit) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/polyfit_reference.txt");
  std::string line;
  std::getline(in, line);
  int cases = 0;
  int n = 0;
  while (in >> n) {
    std::vector<double> x(n + 1), y(n + 1);
    for (int i = 1; i <= n; ++i) in >> x[i];
    for (int i = 1; i <= n; ++i) in >> y[i];
    double c2, c1, c0;
    in >> c2 >> c1 >> c0;
    Fenwarl f;
    std::string result;
    double a0, a1, a2;
    f.FitParabola(x, y, result, a0, a1, a2);
    EXPECT_NEAR(a2, c2, 1e-9) << n;
    EXPECT_NEAR(a1, c1, 1e-9) << n;
    EXPECT_NEAR(a0, c0, 1e-9) << n;
    ++cases;
  }
  EXPECT_EQ(cases, 4);
}

// Two bands crossing near k-point 11 of 20.
class FenwarlCrossTest : public FenwarlTest {
protected:
  Fenwarl TwoBands(bool labelNear) {
    const double diff[5] = {0.30, 0.12, 0.04, 0.11, 0.28};
    std::vector<std::pair<double, double>> lower, upper;
    for (int k = 1; k <= 20; ++k) {
      double d = k >= 9 && k <= 13 ? diff[k - 9] : 0.5;
      lower.push_back({0.01 * k, 0.1 + 0.001 * k});
      upper.push_back({0.01 * k, 0.1 + 0.001 * k + d});
    }
    Write("x.spaghetti_ene", Wien({lower, upper}));
    Fenwarl f = Read("x.spaghetti_ene");
    if (labelNear) f.Labels = {KLabel{13, 0.13, -11, 13, "X", "X"}};
    return f;
  }
};

TEST_F(FenwarlCrossTest, OneCrossingExchangesTheCurvesUpToIt) {
  Fenwarl f = TwoBands(false);
  ASSERT_EQ(f.BandCount, 2);
  const auto before = f.SeriesY;
  ASSERT_TRUE(f.DetectBandCrossings());
  // series 0 holds row 2 (upper), series 1 row 1 (lower)
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(f.SeriesY[0][i], before[1][i]);
    EXPECT_EQ(f.SeriesY[1][i], before[0][i]);
  }
  EXPECT_DOUBLE_EQ(f.SeriesY[0][10], (before[1][9] + before[0][11]) / 2);
  EXPECT_DOUBLE_EQ(f.SeriesY[1][10], (before[0][9] + before[1][11]) / 2);
  for (int i = 11; i < 20; ++i) EXPECT_EQ(f.SeriesY[0][i], before[0][i]);
  // Discard restores the plot exactly; Accept commits it.
  f.BandsToSeries();
  EXPECT_EQ(f.SeriesY, before);
  f.DetectBandCrossings();
  auto crossed = f.SeriesY;
  f.SeriesToBands();
  f.BandsToSeries();
  EXPECT_EQ(f.SeriesY, crossed);

  Fenwarl g = TwoBands(false);
  g.CrossGapText = "0.01";
  g.DetectBandCrossings();
  EXPECT_EQ(g.SeriesY, before);
  g.CrossGapText = "0.001";  // raised to 0.01: nothing either
  g.DetectBandCrossings();
  EXPECT_EQ(g.SeriesY, before);
  g.CrossGapText = "abc";
  EXPECT_FALSE(g.DetectBandCrossings());
  EXPECT_EQ(prompter.Messages().back(), "'abc' is not a valid floating point value");
}

TEST_F(FenwarlCrossTest, LabelNearRejectsAndDebugMarksIt) {
  Fenwarl f = TwoBands(true);
  const auto before = f.SeriesY;
  f.DebugCross = 3;
  f.DetectBandCrossings();
  EXPECT_EQ(f.SeriesY, before);
  ASSERT_EQ(f.MstarMarks.size(), 1u);
  EXPECT_EQ(f.MstarMarks[0].text.substr(0, 9), "11:[1200]");
  // With the derivative check the slopes must exchange across the window:
  // they do over k-points 9..13 (points gap 2), not over 6..16 (gap 5,
  // a window of 11 values) where both ends lie on the parallel stretches.
  Fenwarl g = TwoBands(false);
  g.CheckDerivation = true;
  g.DetectBandCrossings();
  EXPECT_EQ(g.SeriesY[0][0], before[1][0]);
  Fenwarl h = TwoBands(false);
  h.CheckDerivation = true;
  h.PointsGap = 5;
  h.DetectBandCrossings();
  EXPECT_EQ(h.SeriesY, before);
}

TEST_F(FenwarlTest, SortKeepsEqualRowsInOrder) {
  Write("s.spaghetti_ene", Wien({{{0, 0.5}, {0.1, 1}}, {{0, 0.2}, {0.1, 2}}, {{0, 0.2}, {0.1, 3}}}));
  Fenwarl f = Read("s.spaghetti_ene");
  f.SortBands(1);
  EXPECT_EQ(f.E(1, 1), 0.2);
  EXPECT_EQ(f.E(1, 2), 2);
  EXPECT_EQ(f.E(2, 2), 3);
  EXPECT_EQ(f.E(3, 1), 0.5);
  EXPECT_EQ(f.BandNumber[1], 1);  // numbers stay with the row positions
}

TEST_F(FenwarlTest, CommandLinePositionsAndOptions) {
  struct Case {
    std::vector<std::string> args;
    double emin, emax, shift, qtl;
    bool run, check;
    int gap;
  };
  const std::vector<Case> cases = {
      {{"case.spaghetti_ene", "-2", "3"}, -2, 3, 0, 1, false, false, 2},
      {{"case.spaghetti_ene", "-bandcrossrun", "-2", "3"}, -1, -2, 3, 1, true, false, 2},
      {{"case.spaghetti_ene", "-RQTL", "0"}, -1, 3, 0, 1, false, false, 2},
      {{"case.spaghetti_ene", "-rqtl", "2.5"}, -1, 3, 0, 2.5, false, false, 2},
      {{"case.spaghetti_ene", "-bandcrosscheckderiv", "7"}, -1, 3, 0, 1, false, true, 2},
      {{"case.spaghetti_ene", "-bandcrosscheckderiv", "4"}, -1, 3, 0, 1, false, true, 4},
  };
  for (const Case& c : cases) {
    Fenwarl f;
    CommandLineActions a = f.ParseCommandLine(c.args);
    EXPECT_TRUE(a.file);
    EXPECT_EQ(f.Emin, c.emin) << c.args[1];
    EXPECT_EQ(f.Emax, c.emax) << c.args[1];
    EXPECT_EQ(f.EfShift, c.shift) << c.args[1];
    EXPECT_EQ(f.QtlFactor, c.qtl) << c.args[1];
    EXPECT_EQ(a.run, c.run) << c.args[1];
    EXPECT_EQ(f.CheckDerivation, c.check) << c.args[1];
    EXPECT_EQ(f.PointsGap, c.gap) << c.args[1];
  }
  Fenwarl none;
  EXPECT_FALSE(none.ParseCommandLine({}).file);
  EXPECT_EQ(none.Emin, -1);
  EXPECT_EQ(none.Emax, 3);
}

}  // namespace

namespace {

// Every file the program writes (the bands table, the k-point labels)
// reads back with the values it holds; a write that fails, because the
// folder is gone or the disk fills part-way, is named with the reason and
// leaves no file, half or whole, and the file written before intact.
TEST_F(FenwarlTest, BandFilesReadBackAndAFailedWriteIsNamedAndLeavesNoFile) {
  auto band = [](double e1, double e2) { return std::vector<std::pair<double, double>>{{0, e1}, {0.529177423, e2}}; };
  Write("case.spaghettiup_ene", Wien({band(0.5, 0.25), band(1.5, 1.75), band(-0.5, 2.5)}));
  Write("case.klist_band", "GAMMA     0     0     0     1  2.0\nX        10     0     0    20  2.0\nEND\n");
  Fenwarl f = Read("case.spaghettiup_ene");
  ASSERT_EQ(f.BandCount, 3);
  ASSERT_TRUE(prompter.Messages().empty());
  // The table: a head and one row per k-point, k then each band's energy.
  std::ifstream bands(f.BandsFileName());
  std::string head;
  std::getline(bands, head);
  EXPECT_EQ(head.substr(0, 10), std::string(9, ' ') + "k");
  for (int k = 1; k <= f.KPointCount; ++k) {
    double value = 0;
    for (int r = 0; r <= f.BandCount; ++r) {
      ASSERT_TRUE(bands >> value) << "row " << k << " column " << r;
      EXPECT_NEAR(value, f.E(r, k), 5e-6) << "row " << k << " column " << r;
    }
  }
  std::string rest;
  EXPECT_FALSE(bands >> rest) << "more than the k-points: " << rest;
  // The labels: three lines for each.
  std::ifstream labels((dir / "case.bandk").string());
  int lines = 0;
  for (std::string line; std::getline(labels, line);) ++lines;
  EXPECT_EQ(lines, 1 + 3 * static_cast<int>(f.Labels.size()));

  const std::string written = testfiles::ReadAll(f.BandsFileName());
  const std::vector<std::string> before = save_check::NamesIn(dir);
  struct Case {
    const char* what;
    std::function<void()> save;
    std::string file;
  };
  const Case cases[] = {
      {"bands, disk full", [&] { EXPECT_FALSE(f.SaveBands()); }, f.BandsFileName()},
      {"labels, disk full", [&] { f.SaveBandLabels(); }, (dir / "case.bandk").string()},
  };
  for (const Case& c : cases) {
    const size_t said = prompter.Messages().size();
    save_check::WithFilesCutAt(16, c.save);
    ASSERT_GT(prompter.Messages().size(), said) << c.what << ": nothing said";
    EXPECT_NE(prompter.Messages().back().find("Cannot write " + c.file + ": "), std::string::npos)
        << c.what << ": " << prompter.Messages().back();
    EXPECT_EQ(save_check::NamesIn(dir), before) << c.what << ": a file left";
  }
  EXPECT_EQ(f.Panels[1], "Error saving bands");
  EXPECT_EQ(testfiles::ReadAll(f.BandsFileName()), written);

  // A folder that is gone.
  f.Directory = (dir / "gone").string();
  const size_t said = prompter.Messages().size();
  EXPECT_FALSE(f.SaveBands());
  ASSERT_GT(prompter.Messages().size(), said);
  EXPECT_NE(prompter.Messages().back().find("Cannot write " + f.BandsFileName() + ": No such file or directory"),
            std::string::npos)
      << prompter.Messages().back();
  EXPECT_FALSE(fs::exists(dir / "gone"));
}

}  // namespace
