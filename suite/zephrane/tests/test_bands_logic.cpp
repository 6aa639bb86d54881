// The plain parts of the bands, DOS, Fermi and picture windows: the k-path
// and its files, the histogram and its smoothing against numpy, the Fermi
// cuts and the orbital outlines.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "suite/common/messages.h"
#include "suite/zephrane/dos.h"
#include "suite/zephrane/fermi_cuts.h"
#include "suite/zephrane/kpath.h"
#include "suite/zephrane/orbital_picture.h"

using namespace zephrane;

namespace {

// The temporary stream is destroyed at the end of its statement, so the text is flushed and the
// file closed before the path is returned. Binary mode keeps "\r\n" as written, which the reader
// tests depend on.
std::string WriteFile(const std::string& name, const std::string& text) {
  std::string path = ::testing::TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// One reference run: the band's alpha and beta, the grid number n, the m histogram intervals and
// the smoothing width D. Both curves hold m + 1 values, one for each end of an interval.
struct DosReference {
  double alpha = 0, beta = 0, emin = 0, emax = 0;
  int n = 0, m = 0, D = 0;
  std::vector<double> total, smoothed;
};

DosReference ReadDosReference() {
  std::ifstream f(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/dos_reference.txt");
  DosReference r;
  std::string word, line;
  // Each word read here is a heading that is thrown away. The numbers must come first because m
  // sets how many values the loop below takes for each curve.
  f >> word >> r.alpha >> r.beta >> r.n >> r.m >> r.D >> word >> r.emin >> r.emax;
  for (std::vector<double>* v : {&r.total, &r.smoothed}) {
    f >> word;
    for (int j = 0; j <= r.m; ++j) {
      double x = 0;
      f >> x;
      v->push_back(x);
    }
  }
  // A failed extraction leaves the stream failed, so this single check covers every read above it.
  EXPECT_TRUE(f) << "dos_reference.txt unreadable";
  return r;
}

}  // namespace

TEST(KPath, DefaultPathAndSymmetryLetters) {
  std::vector<std::string> lines = DefaultKPathLines();
  // One title line and 141 points: seven segments of 20 steps share their ends, 7 * 20 + 1.
  ASSERT_EQ(lines.size(), 142u);
  EXPECT_EQ(lines[0], "Y G X M G Z R; G=000 X=100 Y=010 Z=001 M=110 R=111");
  const std::pair<int, const char*> letters[] = {{0, "Y"},   {20, "G"},  {40, "X"},  {60, "M"},
                                                 {80, "G"},  {100, "Z"}, {120, "R"}, {140, "G"}};
  for (const auto& [x, letter] : letters) {
    KPathPoint p = ParseKPathLine(lines[static_cast<size_t>(x + 1)]);
    EXPECT_EQ(p.label, "") << x;
    EXPECT_EQ(SymmetryPointLabel(p.kx, p.ky, p.kz, p.d), letter) << x;
  }
  int labelled = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    KPathPoint p = ParseKPathLine(lines[i]);
    EXPECT_EQ(p.d, 20);
    if (!SymmetryPointLabel(p.kx, p.ky, p.kz, p.d).empty()) ++labelled;
  }
  EXPECT_EQ(labelled, 8) << "only the symmetry points are whole";

  // The label depends on k / d. 10/20 is not whole and gives none, 40/20 = 2 gives the digits
  // "200", and -20/20 = -1 gives "-X". A negative zero must still count as G, and a zero or
  // negative d never gets a label.
  struct Case {
    double kx, ky, kz, d;
    const char* label;
  } cases[] = {{10, 0, 0, 20, ""},      {0, 20, 20, 20, "T"},   {20, 0, 20, 20, "U"},  {40, 0, 0, 20, "200"},
               {-20, 0, 0, 20, "-X"},   {-0.0, 0, 0, 20, "G"},  {1, 1, 1, 0, ""},      {20, 20, 20, -20, ""}};
  for (const Case& c : cases) EXPECT_EQ(SymmetryPointLabel(c.kx, c.ky, c.kz, c.d), c.label) << c.kx << " " << c.d;

  // Runs of blanks and tabs shrink to one blank in the cleaned line. Only the first word after the
  // denominator becomes the label, though the cleaned line keeps the rest.
  KPathPoint own = ParseKPathLine("  1\t 2   3  20   Sigma extra");
  EXPECT_EQ(own.kx, 1);
  EXPECT_EQ(own.kz, 3);
  EXPECT_EQ(own.label, "Sigma");
  EXPECT_EQ(own.cleaned, "1 2 3 20 Sigma extra");
  KPathPoint bad = ParseKPathLine("a b");
  EXPECT_EQ(bad.kx, 0);
  EXPECT_EQ(bad.d, 0) << "a line without a denominator is not computed";
}

TEST(KPath, TbkAndKlistFiles) {
  morvelan::ClearMessages();
  std::vector<std::string> lines{"kept"};
  EXPECT_NE(ReadTbkFile(::testing::TempDir() + "/none.tbk", lines), 0);
  EXPECT_EQ(lines, std::vector<std::string>{"kept"}) << "a missing file changes nothing";
  ASSERT_EQ(morvelan::PendingMessages().size(), 1u);
  EXPECT_NE(morvelan::PendingMessages()[0].find(": not found"), std::string::npos);
  morvelan::ClearMessages();

  // Reading replaces the old list, drops the blank line and the carriage returns, and keeps the
  // leading blanks of each point.
  std::string tbk = WriteFile("path.tbk", "my path\r\n\r\n 0 0 0 10 G\r\n 5 0 0 10\r\n");
  ASSERT_EQ(ReadTbkFile(tbk, lines), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"my path", " 0 0 0 10 G", " 5 0 0 10"}));

  // The import moves the name from the front of the line to its end and leaves out what follows
  // the fourth number. The unnamed point therefore ends in a blank, and the W line after END is
  // not read.
  std::string klist = WriteFile("case.klist_band",
                                "GAMMA       0    0    0   20  2.0-8.00 8.00\n"
                                "            5    0    0   20  2.0\n"
                                "X          20    0    0   20  2.0\n"
                                "END\n"
                                "W          20   10    0   20  2.0\n");
  ASSERT_EQ(ImportKlistBand(klist, lines), 0);
  ASSERT_EQ(lines.size(), 4u) << "a title, then every point before END";
  EXPECT_EQ(lines[1], " 0 0 0 20 GAMMA");
  EXPECT_EQ(lines[2], " 5 0 0 20 ");
  EXPECT_EQ(lines[3], " 20 0 0 20 X");
  KPathPoint first = ParseKPathLine(lines[1]);
  EXPECT_EQ(first.label, "GAMMA");
  EXPECT_EQ(first.d, 20);
}

TEST(Dos, HistogramAgainstNumpyAndSmoothing) {
  DosReference ref = ReadDosReference();
  ASSERT_EQ(ref.total.size(), static_cast<size_t>(ref.m + 1));
  // The analytic band of the model; the run stores what the solver gives.
  DosRunData run;
  ASSERT_TRUE(run.Start(ref.n, 1));
  for (int iz = 0; iz <= ref.n; ++iz)
    for (int iy = 0; iy <= ref.n; ++iy)
      for (int ix = 0; ix <= ref.n; ++ix) {
        // Both ends of each axis are included, so the cosine sum runs from 3 to -3 and the
        // energies span alpha + 6 beta to alpha - 6 beta.
        double e = ref.alpha + 2 * ref.beta *
                                   (std::cos(M_PI * ix / ref.n) + std::cos(M_PI * iy / ref.n) +
                                    std::cos(M_PI * iz / ref.n));
        run.AddPoint({e}, {{1.0}});
      }
  DosHistogram h = BuildDosHistogram(run, ref.m);
  EXPECT_NEAR(h.Emin, ref.emin, 1e-12);
  EXPECT_NEAR(h.Emax, ref.emax, 1e-12);
  ASSERT_EQ(h.Total.size(), ref.total.size());
  // Counts are whole numbers, so they are compared exactly. The only orbital has weight 1 at every
  // point, which makes its partial density equal to the total.
  for (size_t j = 0; j < h.Total.size(); ++j) {
    EXPECT_EQ(h.Total[j], ref.total[j]) << j;
    EXPECT_EQ(h.Partial[0][j], h.Total[j]) << j;
  }
  // The smoothing overwrites Total, so the raw counts have to be compared before this call.
  GaussSmooth(h.Total, ref.D);
  for (size_t j = 0; j < h.Total.size(); ++j) EXPECT_NEAR(h.Total[j], ref.smoothed[j], 1e-12) << j;

  // With D = 2 the weight falls to half its peak at k = 2 and to a sixteenth at k = 4, the same on
  // both sides.
  for (int k = -6; k <= 6; ++k)
    EXPECT_NEAR(GaussWeight(k, 2), 0.9394372786996513 * std::pow(2.0, -k * k / 4.0), 1e-15) << k;
  // Clipping: a single count at the first point spreads only upwards.
  std::vector<double> spike(20, 0.0);
  // With D = 2 the spread reaches six points and stops before the seventh. The share that would
  // fall below index 0 is lost, not given back to the others: spike[0] keeps the plain centre
  // weight.
  spike[0] = 1;
  GaussSmooth(spike, 2);
  EXPECT_NEAR(spike[0], GaussWeight(0, 2), 1e-15);
  EXPECT_NEAR(spike[6], GaussWeight(6, 2), 1e-15);
  EXPECT_EQ(spike[7], 0);
  std::vector<double> same = {1, 2, 3};
  GaussSmooth(same, 0);
  EXPECT_EQ(same, (std::vector<double>{1, 2, 3}));
}

TEST(Dos, PartialsAddUpAndEqualValues) {
  // Two orbitals, grid 2: 27 points of two values each with weights that
  // sum to 1 per value.
  DosRunData run;
  ASSERT_TRUE(run.Start(2, 2));
  int p = 0;
  for (int iz = 0; iz <= 2; ++iz)
    for (int iy = 0; iy <= 2; ++iy)
      for (int ix = 0; ix <= 2; ++ix, ++p) {
        // The weight steps through 0, 0.25, 0.5, 0.75 and 1, so the two orbitals get unequal
        // shares that differ from point to point.
        double w = (p % 5) / 4.0;
        run.AddPoint({1.0 + 0.1 * p, -0.5 * p}, {{w, 1 - w}, {1 - w, w}});
      }
  // Count is the number of values, not of points: 27 points with two values each.
  EXPECT_EQ(run.Count, 54);
  // Point p = 1 is ix = 1, so ix runs fastest, and the last argument picks the value counting from
  // 1. The far corner (2, 2, 2) is p = 26.
  EXPECT_EQ(run.EnergyGrid(1, 0, 0, 2), -0.5);
  EXPECT_EQ(run.EnergyGrid(2, 2, 2, 1), 1.0 + 0.1 * 26);
  DosHistogram h = BuildDosHistogram(run, 10);
  double total = 0, w1 = 0, w2 = 0;
  for (size_t j = 0; j < h.Total.size(); ++j) {
    EXPECT_NEAR(h.Partial[0][j] + h.Partial[1][j], h.Total[j], 1e-12) << j;
    total += h.Total[j];
    w1 += h.Partial[0][j];
    w2 += h.Partial[1][j];
  }
  EXPECT_EQ(total, 2 * 27) << "n_orb (n + 1)^3";
  double weight1 = 0;
  // Weights lie in one flat array, two for each value, so index 2q is the first orbital's weight
  // in value q.
  for (int q = 0; q < run.Count; ++q) weight1 += run.Weight[static_cast<size_t>(q) * 2];
  EXPECT_NEAR(w1, weight1, 1e-12) << "each partial density sums to its orbital's weight";
  EXPECT_NEAR(w1 + w2, total, 1e-12);

  DosRunData flat;  // one orbital without hopping: every value equal
  ASSERT_TRUE(flat.Start(5, 1));
  for (int q = 0; q < 216; ++q) flat.AddPoint({-1.25}, {{1.0}});
  // Equal values would leave a range of no width, so it is opened by 0.5 on each side. Ten
  // intervals of 0.1 from -1.75 put -1.25 at index 5.
  DosHistogram f = BuildDosHistogram(flat, 10);
  EXPECT_EQ(f.Emin, -1.75);
  EXPECT_EQ(f.Emax, -0.75);
  EXPECT_EQ(f.Total[5], 216) << "the middle point of value +- 0.5";

  DosRunData stopped;  // a run stopped before its first point
  ASSERT_TRUE(stopped.Start(5, 1));
  EXPECT_TRUE(BuildDosHistogram(stopped, 10).Energy.empty());
  EXPECT_TRUE(std::isnan(stopped.EnergyGrid(0, 0, 0, 1)));
}

TEST(FermiCuts, MirrorsZonesAndShells) {
  CutPoints pts;
  AddMirroredPoint(pts, 1, 0.5, 0);
  EXPECT_EQ(pts, (CutPoints{{1, 0.5}, {1, -0.5}, {-1, 0.5}, {-1, -0.5}}));
  pts.clear();
  // Zone 1 adds the images shifted by 2. Each coordinate then takes four values, here 0.3, -0.3,
  // 1.7 and -1.7 for the first, giving 4 * 4 = 16 points, none beyond 2 in size.
  AddMirroredPoint(pts, 0.3, 0.7, 1);
  ASSERT_EQ(pts.size(), 16u);
  EXPECT_EQ(pts[4], (std::pair<double, double>{0.3 - 2, 0.7}));
  EXPECT_EQ(pts[15], (std::pair<double, double>{2 - 0.3, 2 - 0.7}));
  for (const auto& [a, b] : pts) {
    EXPECT_LE(std::fabs(a), 2.0);
    EXPECT_LE(std::fabs(b), 2.0);
  }

  // Grid 10, one band: 0 at (10, 5, 0), far away elsewhere.
  DosRunData run;
  ASSERT_TRUE(run.Start(10, 1));
  for (int iz = 0; iz <= 10; ++iz)
    for (int iy = 0; iy <= 10; ++iy)
      for (int ix = 0; ix <= 10; ++ix) run.AddPoint({ix == 10 && iy == 5 && iz == 0 ? 0.0 : 5.0}, {{1.0}});
  FermiSettings s;
  // The hit lies in the plane iz = 0, but the planes ix = 3 and iy = 3 miss it, so only cut 0 gets
  // points. Its grid place (10, 5) becomes (1, 0.5) after division by 10.
  s.Cz = 0;
  s.Cx = 3;
  s.Cy = 3;
  FermiCutsType cuts = ComputeFermiCuts(run, s);
  EXPECT_EQ(cuts.Electron[0], (CutPoints{{1, 0.5}, {1, -0.5}, {-1, 0.5}, {-1, -0.5}}));
  EXPECT_EQ(cuts.Hole[0], cuts.Electron[0]) << "a value at the level is on both sides";
  EXPECT_TRUE(cuts.Electron[1].empty());
  EXPECT_TRUE(cuts.Electron[2].empty());
  s.Level = -0.2;  // 0 lies above the electron shell [-0.6, -0.2], inside the hole shell [-0.2, 0.2]
  cuts = ComputeFermiCuts(run, s);
  EXPECT_TRUE(cuts.Electron[0].empty());
  EXPECT_EQ(cuts.Hole[0].size(), 4u);
  // The level must return to 0 first, since at -0.2 the electron side is empty.
  s.Level = 0;
  s.Zone = 1;
  s.Cx = 10;
  cuts = ComputeFermiCuts(run, s);
  EXPECT_EQ(cuts.Electron[0].size(), 16u);
  ASSERT_EQ(cuts.Electron[1].size(), 16u) << "the plane ix = 10 holds the hit too";
  // Cut 1 lists (iy, iz) / 10. Mirror images that coincide, such as those of the coordinate 0, are
  // all kept, so the count is still 16.
  EXPECT_EQ(cuts.Electron[1][0], (std::pair<double, double>{0.5, 0.0}));
}

TEST(OrbitalPicture, OutlinesColoursAndFit) {
  const auto& t = OrbitalOutlines();
  EXPECT_EQ(t[1].Positive.size(), 100u);
  EXPECT_TRUE(t[1].Negative.empty());
  for (const auto& [u, v] : t[1].Positive) EXPECT_NEAR(std::hypot(u, v), OrbitalC0 * OrbitalC0, 1e-15);
  EXPECT_NEAR(OrbitalC0 * OrbitalC0, 0.0796, 5e-5);
  EXPECT_EQ(t[2].Positive.size() + t[2].Negative.size(), 200u);
  EXPECT_EQ(t[11].Positive.size() + t[11].Negative.size(), 300u);
  // px: the positive lobe lies at x > 0, the negative at x < 0, radius C1^2 cos^2 phi.
  for (const auto& [u, v] : t[2].Negative) EXPECT_LE(u, 0);
  // The outline starts at phi = 0, where cos^2 is 1 and the radius is greatest.
  EXPECT_NEAR(t[2].Positive[0].first, OrbitalC1 * OrbitalC1, 1e-15);
  // dx2 and dy2 are the same outline turned by 90 degrees.
  EXPECT_NEAR(OrbitalAngular(6, M_PI / 2, 0), OrbitalAngular(7, M_PI / 2, M_PI / 2), 1e-15);

  // The signs of amplitude and kind together choose the colour: equal signs give the positive lobe
  // 0xff0000, unlike signs 0x0000ff. The size of either does not matter in these cases.
  struct ColourCase {
    double amp;
    int kind;
    ui::TColor positive;
  } colours[] = {{1, 2, 0xff0000}, {1, -2, 0x0000ff}, {-1, -2, 0xff0000}, {-0.3, 1, 0x0000ff}};
  for (const ColourCase& c : colours) {
    auto [pos, neg] = LobeColors(c.amp, c.kind);
    EXPECT_EQ(pos, c.positive) << c.amp << " " << c.kind;
    EXPECT_NE(pos, neg);
  }
  // The first argument gives the size and the second the sign; the third decides only when the
  // second is 0. Here -0.1 wins over 0.5.
  EXPECT_EQ(EigenAmplitude(0.4, -0.1, 0.5), -0.4);
  EXPECT_EQ(EigenAmplitude(0.4, 0, -0.5), -0.4);
  EXPECT_EQ(EigenAmplitude(0.4, 0, 0.5), 0.4);
  // Cells count from 1, so cell (2, 1) of side 2 spans x from 2 to 4 and y from 0 to 2. The first
  // corner is repeated to close the outline.
  EXPECT_EQ(CellFrame(2, 1, 2.0), (OutlinePoints{{4, 2}, {2, 2}, {2, 0}, {4, 0}, {4, 2}}));

  double x0 = 0, x1 = 6, y0 = 0, y1 = 6;
  // The height comes before the width. The y range grows by 2 % to 6.12, and x is stretched to
  // 12.24 so that a unit has the same length on both axes.
  ASSERT_TRUE(FitEqualScales(x0, x1, y0, y1, 300, 600));  // a wide chart: y stays, x grows
  EXPECT_NEAR(y1 - y0, 6.12, 1e-12);
  EXPECT_NEAR((y1 - y0) / (x1 - x0), 0.5, 1e-12) << "equal scales";
  // The ranges are changed in place, so they are set again before the next fit.
  x0 = 0, x1 = 6, y0 = 0, y1 = 6;
  ASSERT_TRUE(FitEqualScales(x0, x1, y0, y1, 620, 600));  // nearly square: only widened
  EXPECT_NEAR(x1 - x0, 6.12, 1e-12);
  EXPECT_NEAR(y1 - y0, 6.12, 1e-12);
  double z = 1;
  // A range of no length has no scale, so the fit is refused.
  EXPECT_FALSE(FitEqualScales(z, z, x0, x1, 100, 100));
}
