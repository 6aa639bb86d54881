// The peak fit's engine: profile, derivatives, the Marquardt schedule, the
// fit against scipy and fityk, limits, codes and uncertainties.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "suite/common/pascal_format.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/tarvellofit.h"
#include "tarvello_test_helpers.h"

namespace {

using namespace tarvello_test;

std::string Fixture(const std::string& name) { return std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/" + name; }

// Keeps the points from from to to, both ends included; the defaults let everything through.
// Reading stops at the first thing that is not a number, and a missing file gives an empty list,
// so callers check the size.
std::vector<std::pair<double, double>> ReadXY(const std::string& path, double from = -1e9, double to = 1e9) {
  std::vector<std::pair<double, double>> xy;
  std::ifstream in(path);
  double x = 0, y = 0;
  while (in >> x >> y)
    if (x >= from && x <= to) xy.emplace_back(x, y);
  return xy;
}

// Writes straight into the record without renumbering the codes or recalculating the curve.
void SetRecord(int kind, int k, int code, double value) {
  FitRecord(kind, k).Code = code;
  FitRecord(kind, k).Value = value;
}

// Start values of one peak. The intensity is the profile's factor and not its height, which is
// smaller by ShapeFactor(eta).
struct StartPeak {
  double I, T;
};

// A fit set up as the dialog sets one up: per peak an intensity and a
// position code, one shared code for FWHM, eta and asymmetry, then the
// background coefficients.
void SetUpFit(const std::vector<std::pair<double, double>>& xy, const std::vector<StartPeak>& peaks, double H,
              double eta, double A, int nb, double r2 = 0) {
  TFitWork& f = Tarvello.FitWork;
  f.nd = static_cast<int>(xy.size());
  // The work arrays count from 1, the list of points from 0.
  for (int i = 1; i <= f.nd; ++i) {
    f.X[i] = xy[i - 1].first;
    f.Yo[i] = xy[i - 1].second;
    f.W[i] = 1;
  }
  // The range comes from the first and last point, so xy has to be in ascending order and must not
  // be empty. It also bounds the peak positions, which is what makes a step past the data end
  // fail.
  f.x0 = f.X[1];
  f.xN = f.X[f.nd];
  f.Limits[fkPosition] = {f.x0, f.xN};
  f.R2 = r2;
  f.np = static_cast<int>(peaks.size());
  // Clears what an earlier fit left in the records, so it has to come before the values and codes
  // are filled in.
  ClearFitRecords();
  SetParamNames();
  // Codes count from 1 in the order they are given. With two peaks the first gets 1 to 5, the
  // second 6 and 7 plus the shared 3, 4 and 5, and the background goes on from 8.
  int code = 0;
  for (int k = 1; k <= f.np; ++k) {
    SetRecord(fkIntensity, k, ++code, peaks[k - 1].I);
    SetRecord(fkPosition, k, ++code, peaks[k - 1].T);
    FitRecord(fkPosition, k).RefLine = k;
    for (int kind : {fkFWHM, fkEta, fkAsymmetry}) {
      // The first peak draws a new code and the others copy it. Records with the same code are
      // refined as one parameter.
      FitRecord(kind, k).Code = k == 1 ? ++code : FitRecord(kind, 1).Code;
      FitRecord(kind, k).Value = kind == fkFWHM ? H : kind == fkEta ? eta : A;
    }
  }
  SetParamNames();
  f.nb = nb;
  // The mean of the first three points serves as the constant term, so at least three points are
  // needed and no peak should lie at the start of the range.
  FitRecord(fkBackground, 1).Value = (xy[0].second + xy[1].second + xy[2].second) / 3;
  for (int k = 1; k <= nb; ++k) FitRecord(fkBackground, k).Code = ++code;
  // The order matters: the codes are numbered first, the twins are then placed from the final
  // positions, and the curve is calculated last from all of it.
  CommitValues();
  Alpha2Positions();
  SetMarquardt(1);
  CalcFit(true);
}

// Relative deviation of a from b. The lower bound avoids a division by zero; with b = 0 any other
// a gives a huge number and so fails the comparison.
double Rel(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-300); }

// The tests work on the one fit state Tarvello.FitWork, which the base class resets before and
// after each of them. FitRecord gives a reference into that state, so a value set through it is
// seen by the next calculation.
class FitTest : public TarvelloTest {};

// ---------------------------------------------------------------- profile

TEST_F(FitTest, ProfileHeightHalfMaximumAndWindow) {
  // The height at the centre is the intensity times the shape factor: for eta 0.5 this is 100 x
  // (0.5 x 0.93944 + 0.5 x 0.63662) = 78.80.
  EXPECT_NEAR(PeakProfile(50, 100, 50, 0.2, 0.5, 1), 78.80, 0.005);
  EXPECT_NEAR(ShapeFactor(0.75), 0.25 * 0.93944 + 0.75 * 0.63662, 1e-5);
  const double H = 0.25;
  for (double eta : {0.0, 0.5, 1.0})
    for (double A : {0.5, 1.0, 2.0}) {
      SCOPED_TRACE(testing::Message() << "eta " << eta << " A " << A);
      const double top = PeakProfile(50, 100, 50, H, eta, A);
      EXPECT_NEAR(top, 100 * ShapeFactor(eta), 1e-12);
      // The asymmetry divides the full width H unevenly: H / (1 + A) lies to the right and A H /
      // (1 + A) to the left. With A 2 and H 0.25 that is 0.083 and 0.167, together again 0.25.
      EXPECT_NEAR(PeakProfile(50 + H / (1 + A), 100, 50, H, eta, A), top / 2, 1e-9);
      EXPECT_NEAR(PeakProfile(50 - A * H / (1 + A), 100, 50, H, eta, A), top / 2, 1e-9);
    }
  // W H = 15 x 0.25 = 3.75 exactly: the edge is inside, just beyond is out.
  EXPECT_GT(PeakProfile(53.75, 100, 50, H, 0.5, 1), 0);
  EXPECT_GT(PeakProfile(46.25, 100, 50, H, 0.5, 1), 0);
  EXPECT_EQ(PeakProfile(53.75 + 1e-9, 100, 50, H, 0.5, 1), 0);
  EXPECT_EQ(PeakProfile(46.25 - 1e-9, 100, 50, H, 0.5, 1), 0);
  EXPECT_EQ(ProfileInWindow(50.1, 100, 50, H, 0.75), PeakProfile(50.1, 100, 50, H, 0.75, 1));
}

// A fine Simpson sum on both sides of x_p against scipy's quad of the same
// windowed formula; for eta 0 also against I H.
TEST_F(FitTest, ProfileIntegralMatchesQuad) {
  std::ifstream in(Fixture("profile_integrals.txt"));
  int W = 0, rows = 0;
  double eta = 0, A = 0, ref = 0;
  while (in >> W >> eta >> A >> ref) {
    SCOPED_TRACE(testing::Message() << "W " << W << " eta " << eta << " A " << A);
    // The window is part of the reference formula, so it has to be set before the profile is
    // calculated. The sum below ends exactly at its edges.
    Tarvello.FitWork.Window = W;
    const double xp = 50, H = 0.2, I = 100;
    // Composite Simpson rule; the number of intervals has to be even for the weights 4 and 2 to
    // alternate correctly.
    auto simpson = [&](double a, double b) {
      const int n = 400000;
      const double h = (b - a) / n;
      double s = PeakProfile(a, I, xp, H, eta, A) + PeakProfile(b, I, xp, H, eta, A);
      for (int i = 1; i < n; ++i) s += (i % 2 ? 4 : 2) * PeakProfile(a + i * h, I, xp, H, eta, A);
      return s * h / 3;
    };
    // Split at the centre because the two halves have different widths for A other than 1. A sum
    // across the join would lose accuracy there.
    const double sum = simpson(xp - W * H, xp) + simpson(xp, xp + W * H);
    EXPECT_LT(Rel(sum, ref), 1e-6);
    if (eta == 0) {
      EXPECT_LT(Rel(sum, I * H), 1e-4);
    }
    ++rows;
  }
  // Guards against a missing or shortened file, with which the loop would check less or nothing.
  EXPECT_EQ(rows, 18);
}

// ---------------------------------------------------------------- derivatives

TEST_F(FitTest, DerivativesAgainstFiniteDifferences) {
  TFitWork& f = Tarvello.FitWork;
  f.np = 1;
  f.nb = 3;
  // The background polynomial is counted from here, so x0 enters its derivatives.
  f.x0 = 40;
  f.R2 = 0;
  const double I = 500, xp = 42, H = 0.3, eta = 0.6;
  FitRecord(fkBackground, 1).Value = 10;
  FitRecord(fkBackground, 2).Value = -2;
  FitRecord(fkBackground, 3).Value = 0.5;
  for (double A : {1.0, 1.7}) {
    FitRecord(fkIntensity, 1).Value = I;
    FitRecord(fkPosition, 1).Value = xp;
    FitRecord(fkFWHM, 1).Value = H;
    FitRecord(fkEta, 1).Value = eta;
    FitRecord(fkAsymmetry, 1).Value = A;
    // Points on both flanks, close to the centre and about one width away from it.
    for (double x : {41.7, 41.93, 42.03, 42.08, 42.4}) {
      SCOPED_TRACE(testing::Message() << "A " << A << " x " << x);
      for (int kind = fkIntensity; kind <= fkAsymmetry; ++kind) {
        FitParam& p = FitRecord(kind, 1);
        // The step is relative to the value, because an intensity of 500 and a width of 0.3 cannot
        // share one absolute step.
        const double v = p.Value, h = 1e-6 * v;
        p.Value = v + h;
        const double up = PeaksAt(x);
        p.Value = v - h;
        const double down = PeaksAt(x);
        // Put back before RecordDerivative is called, since it reads the same record.
        p.Value = v;
        const double fd = (up - down) / (2 * h);
        double d = RecordDerivative(kind, 1, x);
        if (kind == fkFWHM && A != 1) {
          // The FWHM derivative uses -t/w for -t/H: the finite difference times H/w.
          const double w = x >= xp ? 2 * H / (1 + A) : 2 * A * H / (1 + A);
          // With H 0.3 and A 1.7, w is 0.222 on the right and 0.378 on the left. The derivative is
          // thus 1.35 or 0.79 times the finite difference.
          EXPECT_NEAR(d, fd * H / w, 1e-6 * std::fabs(fd * H / w) + 1e-9) << FitKindLong(kind);
          // Makes sure the factor is really there. If the derivative became exact, this line would
          // fail and the convention above would have to be looked at again.
          EXPECT_GT(std::fabs(d - fd), 1e-4 * std::fabs(fd)) << "the FWHM convention is not exact for A != 1";
          continue;
        }
        EXPECT_NEAR(d, fd, 1e-6 * std::fabs(fd) + 1e-9) << FitKindLong(kind);
      }
      for (int k = 1; k <= 3; ++k) {
        FitParam& p = FitRecord(fkBackground, k);
        const double v = p.Value;
        // The background is linear in its coefficients, so the step can be coarse without an error
        // from curvature.
        p.Value = v + 1e-4;
        const double up = BackgroundAt(x);
        p.Value = v - 1e-4;
        const double down = BackgroundAt(x);
        p.Value = v;
        EXPECT_NEAR(RecordDerivative(fkBackground, k, x), (up - down) / 2e-4, 1e-6);
      }
    }
  }
  // Beyond the window every derivative is 0.
  for (int kind = fkIntensity; kind <= fkAsymmetry; ++kind) EXPECT_EQ(RecordDerivative(kind, 1, 42 + 15 * H + 1e-6), 0);
}

TEST_F(FitTest, TwinMovesOneToOneWithPosition) {
  TFitWork& f = Tarvello.FitWork;
  f.np = 1;
  f.R2 = 0.5;
  f.Q = 1.54439 / 1.54056;
  FitRecord(fkIntensity, 1).Value = 500;
  FitRecord(fkPosition, 1).Value = 60;
  FitRecord(fkFWHM, 1).Value = 0.3;
  FitRecord(fkEta, 1).Value = 0.5;
  FitRecord(fkAsymmetry, 1).Value = 1;
  Alpha2Positions();
  const double x2 = f.X2[1];
  // Position 60 has the half angle 30 degrees, which is M_PI / 6. The twin comes out near 60.165.
  EXPECT_NEAR(x2, 2 * std::asin(f.Q * std::sin(M_PI / 6)) * 180 / M_PI, 1e-12);
  const double x = x2 + 0.05;  // on the twin's flank
  const double h = 1e-6;
  FitRecord(fkPosition, 1).Value = 60 + h;
  // The twin is moved by hand by the same h. Alpha2Positions would move it by slightly more than
  // h, while the derivative under test takes the two shifts as equal.
  f.X2[1] = x2 + h;
  const double up = PeaksAt(x);
  FitRecord(fkPosition, 1).Value = 60 - h;
  f.X2[1] = x2 - h;
  const double down = PeaksAt(x);
  FitRecord(fkPosition, 1).Value = 60;
  f.X2[1] = x2;
  EXPECT_NEAR(RecordDerivative(fkPosition, 1, x), (up - down) / (2 * h), 1e-6 * std::fabs((up - down) / (2 * h)));
  // Without the ratio the twin is gone from model and derivatives.
  const double withTwin = RecordDerivative(fkIntensity, 1, x);
  f.R2 = 0;
  EXPECT_DOUBLE_EQ(PeaksAt(x), PeakProfile(x, 500, 60, 0.3, 0.5, 1));
  // The point lies on the twin's flank, so taking the twin away must lower the intensity
  // derivative clearly.
  EXPECT_LT(RecordDerivative(fkIntensity, 1, x), withTwin - 0.1);
}

// A twin with q sin(x_p/2) > 1 has no position: no term in model or derivatives.
TEST_F(FitTest, TwinBeyondOneHundredEightyIsLeftOut) {
  TFitWork& f = Tarvello.FitWork;
  f.np = 1;
  f.R2 = 0.5;
  // sin 85 degrees is 0.9962, and times 1.01 this gives 1.006. No angle has that sine, so the twin
  // is marked as not valid.
  f.Q = 1.01;
  FitRecord(fkIntensity, 1).Value = 100;
  FitRecord(fkPosition, 1).Value = 170;
  FitRecord(fkFWHM, 1).Value = 0.5;
  FitRecord(fkEta, 1).Value = 0.5;
  FitRecord(fkAsymmetry, 1).Value = 1;
  Alpha2Positions();
  EXPECT_FALSE(f.X2Valid[1]);
  for (double x : {169.9, 170.0, 170.2}) {
    EXPECT_DOUBLE_EQ(PeaksAt(x), PeakProfile(x, 100, 170, 0.5, 0.5, 1));
    // An arcsine of a number above 1 would give NaN. A finite result shows that it did not get
    // into the sum.
    EXPECT_TRUE(std::isfinite(RecordDerivative(fkPosition, 1, x)));
  }
}

// ---------------------------------------------------------------- the fit

std::map<std::string, std::pair<double, double>> ReadNamed(const std::string& path) {
  std::map<std::string, std::pair<double, double>> m;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string n;
    double v = 0, e = 0;
    s >> n >> v;
    // The uncertainty is optional: a line with a name and one number leaves e at 0.
    s >> e;
    m[n] = {v, e};
  }
  return m;
}

TEST_F(FitTest, DoubletFitEqualsScipyLeastSquares) {
  const auto xy = ReadXY(Fixture("fit_doublet.dat"));
  ASSERT_EQ(xy.size(), 400u);
  SetUpFit(xy, {{1000, 31.21}, {500, 32.49}}, 0.12, 0.6, 1.0, 2);
  // Code 0 fixes a record. Both peaks have to be changed because they shared the code.
  FitRecord(fkAsymmetry, 1).Code = FitRecord(fkAsymmetry, 2).Code = 0;  // asymmetry fixed at 1
  CommitValues();
  // Two intensities, two positions, one width, one eta and two background terms. CommitValues has
  // closed the gap that the asymmetry's code left.
  EXPECT_EQ(Tarvello.FitWork.nu, 8);
  RunFit(10);
  // From lambda 1 the schedule needs 17 accepted steps to reach 1e-5; the
  // fit has converged long before (its undamped step is within the esds),
  // and that is what NR counts.
  EXPECT_GT(Tarvello.FitWork.Marquardt, 1e-5);
  EXPECT_EQ(Tarvello.FitWork.NR, 0);
  EXPECT_EQ(Tarvello.FitWork.Status[0], "10 - 10");
  // Copies all records in the order of the loops. The comparison further down walks the same order
  // with a running index.
  std::vector<double> damped;
  for (const auto& kind : Tarvello.FitWork.Params)
    for (const FitParam& p : kind) damped.push_back(p.Value);
  // From here the steps are undamped, which shows whether the damped run had really arrived.
  SetMarquardt(0);
  RunFit(10);
  EXPECT_EQ(Tarvello.FitWork.NR, 0);
  EXPECT_EQ(Tarvello.FitWork.Status[2], "NR: 0");
  // Undamped cycles move nothing by as much as its esd.
  size_t i = 0;
  for (const auto& kind : Tarvello.FitWork.Params)
    for (const FitParam& p : kind) {
      if (p.Code > 0) {
        EXPECT_LT(std::fabs(p.Value - damped[i]), p.Esd) << p.Name;
      }
      // Advanced for fixed records too; otherwise the index would drift away from the copied
      // values.
      ++i;
    }
  const auto ref = ReadNamed(Fixture("fit_doublet_scipy.txt"));
  const std::map<std::string, std::pair<int, int>> records = {
      {"I1", {fkIntensity, 1}}, {"T1", {fkPosition, 1}}, {"I2", {fkIntensity, 2}}, {"T2", {fkPosition, 2}},
      {"H", {fkFWHM, 1}},       {"E", {fkEta, 1}},       {"B0", {fkBackground, 1}}, {"B1", {fkBackground, 2}}};
  // The fixture and the table of records must have the same number of names, so that a parameter
  // added to one of them is noticed.
  ASSERT_EQ(ref.size(), records.size());
  for (const auto& [name, rec] : records) {
    const FitParam& p = FitRecord(rec.first, rec.second);
    EXPECT_LT(Rel(p.Value, ref.at(name).first), 1e-6) << name << " " << p.Value;
    // The uncertainties are held to 1 per cent, much wider than the values, which have to agree
    // within 1e-6.
    EXPECT_LT(Rel(p.Esd, ref.at(name).second), 0.01) << name << " " << p.Esd;
  }
}

TEST_F(FitTest, TwinsWithRefinedAsymmetryRecoverTrueValues) {
  const auto xy = ReadXY(Fixture("fit_twins.dat"));
  ASSERT_EQ(xy.size(), 400u);
  SetUpFit(xy, {{1700, 39.02}, {900, 44.48}}, 0.1, 0.75, 1.0, 1, 0.5);
  // SetUpFit has already placed the twins with the former Q, so they have to be placed again after
  // the change.
  Tarvello.FitWork.Q = 1.54439 / 1.54056;
  Alpha2Positions();
  // Up to six runs of ten steps, ended early on convergence. The undamped run after it then
  // settles values and uncertainties.
  for (int i = 0; i < 6 && Tarvello.FitWork.NR != 0; ++i) RunFit(10);
  SetMarquardt(0);
  RunFit(10);
  EXPECT_EQ(Tarvello.FitWork.NR, 0);
  const auto truth = ReadNamed(Fixture("fit_twins_true.txt"));
  const std::map<std::string, std::pair<int, int>> records = {
      {"I1", {fkIntensity, 1}}, {"T1", {fkPosition, 1}}, {"I2", {fkIntensity, 2}}, {"T2", {fkPosition, 2}},
      {"H", {fkFWHM, 1}},       {"E", {fkEta, 1}},       {"A", {fkAsymmetry, 1}},  {"B0", {fkBackground, 1}}};
  for (const auto& [name, rec] : records) {
    const FitParam& p = FitRecord(rec.first, rec.second);
    // A zero uncertainty would mean that none was calculated, so it is ruled out before it serves
    // as the yardstick in the next line.
    EXPECT_GT(p.Esd, 0) << name;
    EXPECT_LE(std::fabs(p.Value - truth.at(name).first), 3 * p.Esd) << name << " " << p.Value << " +- " << p.Esd;
  }
}

// fityk's pseudo-Voigt is symmetric and has no twin: A 1, r_2 0, W 99.
void ExpectFitykPeer(const std::string& set, const std::vector<std::pair<double, double>>& xy,
                     const std::vector<StartPeak>& start) {
  // Set before the set-up because SetUpFit already calculates the curve with it, and set again
  // afterwards so that the fit has this window in any case.
  Tarvello.FitWork.Window = 99;
  SetUpFit(xy, start, 0.1, 0.5, 1.0, 2);
  Tarvello.FitWork.Window = 99;
  // Every peak its own width and shape, as in the peer's fit.
  int next = 100;
  // The new codes start at 101, clear of those given by SetUpFit. They need not be consecutive,
  // because CommitValues renumbers them.
  for (int k = 1; k <= Tarvello.FitWork.np; ++k) {
    FitRecord(fkFWHM, k).Code = ++next;
    FitRecord(fkEta, k).Code = ++next;
    FitRecord(fkAsymmetry, k).Code = 0;
  }
  CommitValues();
  for (int i = 0; i < 4; ++i) RunFit(10);
  SetMarquardt(0);
  RunFit(10);
  EXPECT_EQ(Tarvello.FitWork.NR, 0) << set;
  std::ifstream in(Fixture("fityk_peer.txt"));
  std::string name;
  double c = 0, fwhm = 0, area = 0;
  int k = 0;
  while (in >> name >> c >> fwhm >> area) {
    // The fixture holds several data sets. k counts the lines of this one only, so its peaks must
    // be listed in the order of the start values.
    if (name != set) continue;
    ++k;
    SCOPED_TRACE(set + " peak " + std::to_string(k));
    EXPECT_NEAR(FitRecord(fkPosition, k).Value, c, 1e-4);
    EXPECT_LT(Rel(FitRecord(fkFWHM, k).Value, fwhm), 0.005);
    // Intensity times width is the peak's area, since the profile is normalised that way. It is
    // therefore compared with the peer's area and not with its height.
    EXPECT_LT(Rel(FitRecord(fkIntensity, k).Value * FitRecord(fkFWHM, k).Value, area), 0.005);
  }
  // Fails when the fixture lacks a peak, and also when the file could not be read and k stayed at
  // 0.
  EXPECT_EQ(k, Tarvello.FitWork.np);
}

TEST_F(FitTest, FitykPeerOnDoublet) {
  ExpectFitykPeer("doublet", ReadXY(Fixture("fit_doublet.dat")), {{900, 31.2}, {450, 32.5}});
}

TEST_F(FitTest, FitykPeerOnItsSample) {
  const std::string sample = "/usr/share/fityk/samples/SiC_Zn.dat";
  if (!std::ifstream(sample)) {
    // On a build server the missing sample counts as a failure, so that the comparison cannot drop
    // out unnoticed. Elsewhere the test is skipped.
    if (std::getenv("CI")) FAIL() << "fityk's sample is missing: " << sample;
    GTEST_SKIP() << "SKIPPED: fityk not installed";
  }
  // A range with one peak is cut from the sample, because a single start peak is given.
  ExpectFitykPeer("SiC_Zn", ReadXY(sample, 42.4, 44.0), {{1500, 43.2}});
}

// ---------------------------------------------------------------- step control

TEST_F(FitTest, MarquardtFactorAndSlider) {
  TFitWork& f = Tarvello.FitWork;
  int slider = 99;
  f.Hooks.ShowSlider = [&](int p) { slider = p; };
  // Values above 500 are cut to 500. The slider counts tenths of a decade: 10 x log10(500) =
  // 26.99, shown as 27.
  SetMarquardt(600);
  EXPECT_EQ(f.Marquardt, 500);
  EXPECT_EQ(f.Status[3], "M:   500.00");
  EXPECT_EQ(slider, 27);
  // Too small a factor becomes 0 and switches the damping off, with the slider at its lower end.
  SetMarquardt(1e-6);
  EXPECT_EQ(f.Marquardt, 0);
  EXPECT_FALSE(f.MarquardtOn);
  EXPECT_EQ(f.SliderPosition, -60);
  SetMarquardt(1);
  // The sign is dropped and the damping is switched on. The value then snaps to the slider: 2 lies
  // at 3.01, the slider takes 3, and 10^0.3 = 1.995.
  SetMarquardt(-2);
  EXPECT_TRUE(f.MarquardtOn);
  EXPECT_NEAR(f.Marquardt, std::pow(10, 0.3), 1e-12);  // 2, then 1.995 from the slider
  EXPECT_EQ(f.Status[3], "M: 1.995262");
  SetMarquardt(20);
  EXPECT_EQ(f.Status[3], "M:  19.9526");
  SetMarquardt(1);
  // A step up is 0.7 of a decade (x 5.012), a step down 0.3 (x 0.501). One rejected step therefore
  // outweighs two accepted ones.
  MarquardtUp();
  EXPECT_NEAR(f.Marquardt, 5.012, 5e-4);
  SetMarquardt(1);
  MarquardtDown();
  EXPECT_NEAR(f.Marquardt, 0.501, 5e-4);
  SetMarquardt(1);
  // Sixteen steps down give 10^-4.8 = 1.6e-5, still above 1e-5. The seventeenth gives 10^-5.1 =
  // 7.9e-6 and passes it.
  for (int i = 0; i < 16; ++i) MarquardtDown();
  EXPECT_GT(f.Marquardt, 1e-5);
  MarquardtDown();
  EXPECT_LE(f.Marquardt, 1e-5);
  EXPECT_EQ(f.Status[3], FormatText("M: %8.6g", std::pow(10, -5.1)));
}

// Two peaks of 20 points each, every record fixed except what a test codes.
void SmallFit() {
  std::vector<std::pair<double, double>> xy;
  for (int i = 0; i < 60; ++i) {
    const double x = 20 + 0.02 * i;
    // The last term repeats -0.7, 0 and 0.7. It leaves a misfit, without which the uncertainties
    // would vanish, and it is the same in every run.
    xy.emplace_back(x, 10 + PeakProfile(x, 100, 20.4, 0.1, 0.5, 1) + PeakProfile(x, 60, 20.8, 0.1, 0.5, 1) +
                           (i % 3 - 1) * 0.7);
  }
  // Starts slightly away from the values used for the data, so that the first step has something
  // to correct.
  SetUpFit(xy, {{95, 20.41}, {65, 20.79}}, 0.11, 0.5, 1, 1);
}

TEST_F(FitTest, StepOutOfLimitsIsUndoneWhole) {
  SmallFit();
  TFitWork& f = Tarvello.FitWork;
  // Individual FWHM codes, so only peak 2's width is driven.
  FitRecord(fkFWHM, 2).Code = FitNewCode;
  // FitNewCode is a request for a new number. The real code exists after this call, so it is read
  // afterwards.
  CommitValues();
  const int c = FitRecord(fkFWHM, 2).Code;
  // The other parameters get small shifts that are allowed. This shows that the whole step is
  // taken back and not just the width that broke its limit.
  for (int q = 1; q <= f.nu; ++q) f.Solution(q) = 0.01;
  // Chosen so that the width would land on 0.0005: from 0.11 the shift is -0.1095.
  f.Solution(c) = 0.0005 - FitRecord(fkFWHM, 2).Value;
  std::vector<double> before;
  for (auto& kind : f.Params)
    for (FitParam& p : kind) before.push_back(p.Value);
  EXPECT_EQ(ApplyShifts(), 1);
  EXPECT_FALSE(f.EsdValid);
  size_t i = 0;
  for (auto& kind : f.Params)
    for (FitParam& p : kind) EXPECT_EQ(p.Value, before[i++]);
  // The message gives the value the record would have had, although the record itself is back at
  // its old one.
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"H2=0.0005"});
  // The same values typed in: CalcFit computes nothing and says why.
  ClearMessages();
  FitRecord(fkFWHM, 2).Value = 0.0005;
  FitRecord(fkEta, 1).Value = 1.5;
  // One calculated point serves as a witness: if it is the same afterwards, the curve was not
  // calculated again.
  const double yc = f.Yc[10];
  CalcFit(true);
  EXPECT_EQ(f.Status[5], "Out of range: E1=1.500  H2=0.0005");
  // Typed values are reported in the status text alone, unlike a rejected step, which leaves a
  // message.
  EXPECT_TRUE(PendingMessages().empty());
  EXPECT_EQ(f.Yc[10], yc);
}

TEST_F(FitTest, RejectedStepEndsTheRunWithoutFurtherIterations) {
  // The data's peak lies beyond the fitted range: the first step pushes the
  // position past x_N and is undone.
  std::vector<std::pair<double, double>> xy;
  // The points end at 20.78 while the peak sits at 20.9, so the best position lies outside the
  // allowed range.
  for (int i = 0; i < 40; ++i) {
    const double x = 20 + 0.02 * i;
    xy.emplace_back(x, 5 + PeakProfile(x, 100, 20.9, 0.2, 0.5, 1));
  }
  SetUpFit(xy, {{50, 20.76}}, 0.2, 0.5, 1, 1);
  SetMarquardt(0);
  RunFit(9);
  // The undone step does not count as an iteration, and eight more were asked for but not tried.
  EXPECT_EQ(Tarvello.FitWork.Status[0], "0 - 0");
  EXPECT_EQ(Tarvello.FitWork.TotalIterations, 0);
  ASSERT_EQ(PendingMessages().size(), 1u);
  EXPECT_EQ(PendingMessages()[0].substr(0, 3), "T1=");
  EXPECT_EQ(FitRecord(fkPosition, 1).Value, 20.76);
}

TEST_F(FitTest, EtaIsClampedNotRejected) {
  SmallFit();
  TFitWork& f = Tarvello.FitWork;
  // All other shifts are 0, so that any change below comes from eta.
  for (int q = 1; q <= f.nu; ++q) f.Solution(q) = 0;
  f.Solution(FitRecord(fkEta, 1).Code) = 0.7;  // 0.5 -> 1.2
  EXPECT_EQ(ApplyShifts(), 0);
  EXPECT_EQ(FitRecord(fkEta, 1).Value, 1);
  // Both peaks share the code, so one solution value moves and clamps both.
  EXPECT_EQ(FitRecord(fkEta, 2).Value, 1);
  EXPECT_TRUE(PendingMessages().empty());
  // The asymmetry moves by 0.3 of its shift.
  FitRecord(fkAsymmetry, 1).Code = FitNewCode;
  CommitValues();
  for (int q = 1; q <= f.nu; ++q) f.Solution(q) = 0;
  f.Solution(FitRecord(fkAsymmetry, 1).Code) = 1;
  EXPECT_EQ(ApplyShifts(), 0);
  // 1 + 0.3 x 1 = 1.3. The reduced step concerns the asymmetry; the other kinds take their shift
  // in full.
  EXPECT_DOUBLE_EQ(FitRecord(fkAsymmetry, 1).Value, 1.3);
}

TEST_F(FitTest, SharedCodeWithMultipliers) {
  SmallFit();
  TFitWork& f = Tarvello.FitWork;
  FitRecord(fkIntensity, 2).Code = FitRecord(fkIntensity, 1).Code;
  // A record moves by its multiplier times the shift of its code. With 0.5 the second intensity
  // takes half the step, and its uncertainty is half as well.
  FitRecord(fkIntensity, 2).Mult = 0.5;
  CommitValues();
  const double i1 = FitRecord(fkIntensity, 1).Value, i2 = FitRecord(fkIntensity, 2).Value;
  int rejected = -1;
  // Starting rejected at -1 shows that SolveStep really writes it; 0 means that the step was
  // accepted.
  ASSERT_TRUE(SolveStep(rejected));
  ASSERT_EQ(rejected, 0);
  const double s = f.Solution(FitRecord(fkIntensity, 1).Code);
  EXPECT_NE(s, 0);
  EXPECT_NEAR(FitRecord(fkIntensity, 1).Value - i1, s, 1e-9 * std::fabs(s));
  EXPECT_NEAR(FitRecord(fkIntensity, 2).Value - i2, s / 2, 1e-9 * std::fabs(s));
  CalcFit(false);
  EXPECT_GT(FitRecord(fkIntensity, 1).Esd, 0);
  EXPECT_DOUBLE_EQ(FitRecord(fkIntensity, 2).Esd, FitRecord(fkIntensity, 1).Esd / 2);
  SetMarquardt(0);
  // Makes the last shift of every record zero. With the damping off nothing can then count as
  // still moving.
  for (auto& kind : f.Params)
    for (FitParam& p : kind) p.PrevValue = p.Value;
  EXPECT_EQ(CountNotConverged(), 0);
}

// A large damping shrinks a step and its esd alike: a shift within 3 esd
// under lambda 100 is no convergence while the undamped step is not.
TEST_F(FitTest, DampingThatHoldsTheStepBackIsNotConvergence) {
  SmallFit();
  TFitWork& f = Tarvello.FitWork;
  FitRecord(fkPosition, 1).Value = 20.46;  // 0.06 degrees off, a FWHM of 0.1
  CommitValues();
  SetMarquardt(100);
  RunFit(1);
  ASSERT_TRUE(f.EsdValid);
  const FitParam& t1 = FitRecord(fkPosition, 1);
  // Looked at alone, this shift would pass for convergence. The next check shows that the undamped
  // one would not, and RecordConverged has to go by that.
  EXPECT_LE(std::fabs(t1.Value - t1.PrevValue), 3 * t1.Esd) << "the damped step looks converged";
  EXPECT_GT(std::fabs(t1.UndampedShift), 3 * t1.Esd);
  EXPECT_FALSE(RecordConverged(t1));
  EXPECT_GT(f.NR, 0);
  // Followed to its end the same fit converges with the damping still on.
  for (int i = 0; i < 6 && f.NR > 0; ++i) RunFit(9);
  EXPECT_EQ(f.NR, 0);
  EXPECT_GT(f.Marquardt, 1e-5);
  EXPECT_NEAR(FitRecord(fkPosition, 1).Value, 20.4, 3 * FitRecord(fkPosition, 1).Esd);
}

TEST_F(FitTest, SingularMatrixEndsWithoutRedisplay) {
  SmallFit();
  TFitWork& f = Tarvello.FitWork;
  // A position far from every point has a zero derivative row.
  FitRecord(fkPosition, 2).Value = 20.8;
  FitRecord(fkFWHM, 1).Code = 0;
  // The limits are widened first. Otherwise position 150 would be out of range, and the fit would
  // stop for that reason before it came to the matrix.
  f.Limits[fkPosition] = {-180, 180};
  FitRecord(fkPosition, 2).Value = 150;
  int redraws = 0;
  f.Hooks.Redraw = [&] { ++redraws; };
  RunFit(3);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Singular matrix"});
  // A failed run leaves the display alone, since there is no new curve to show.
  EXPECT_EQ(redraws, 0);
}

// ---------------------------------------------------------------- codes

TEST_F(FitTest, RenumberCodesAndNegativeCodes) {
  TFitWork& f = Tarvello.FitWork;
  f.np = 2;
  // Old codes are renumbered in ascending order without gaps: 7 becomes 1 and 40 becomes 2. Both
  // records with 40 stay tied together, even across kinds. A new code comes after the existing
  // ones.
  FitRecord(fkIntensity, 1).Code = 40;
  FitRecord(fkIntensity, 2).Code = 7;
  FitRecord(fkPosition, 1).Code = 40;
  FitRecord(fkPosition, 2).Code = -3;  // typed into the grid: counts as fixed
  FitRecord(fkBackground, 1).Code = FitNewCode;
  RenumberCodes();
  EXPECT_EQ(f.nu, 3);
  EXPECT_EQ(FitRecord(fkIntensity, 2).Code, 1);
  EXPECT_EQ(FitRecord(fkIntensity, 1).Code, 2);
  EXPECT_EQ(FitRecord(fkPosition, 1).Code, 2);
  EXPECT_EQ(FitRecord(fkPosition, 2).Code, 0);
  EXPECT_EQ(FitRecord(fkBackground, 1).Code, 3);
  EXPECT_EQ(FitRecord(fkEta, 2).Name, "E2");
  EXPECT_EQ(FitRecord(fkBackground, 1).Name, "B0");
}

// Without a degree of freedom no uncertainty is computed.
TEST_F(FitTest, NoUncertaintyWithoutFreeDegree) {
  // Three points and three background terms leave nothing over, and the parabola goes exactly
  // through the points. Its constant is the value at the first x, which is 1.
  std::vector<std::pair<double, double>> xy = {{10, 1}, {11, 3}, {12, 2}};
  SetUpFit(xy, {}, 0.1, 0.5, 1, 3);
  SetMarquardt(0);
  EXPECT_EQ(Tarvello.FitWork.nu, 3);
  int rejected = 0;
  ASSERT_TRUE(SolveStep(rejected));
  CalcFit(false);
  EXPECT_FALSE(Tarvello.FitWork.EsdValid);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(FitRecord(fkBackground, k).Esd, 0);
    // An uncertainty of 0 must not be taken as a perfect result, so such a record does not count
    // as converged.
    EXPECT_FALSE(RecordConverged(FitRecord(fkBackground, k)));
  }
  EXPECT_NEAR(FitRecord(fkBackground, 1).Value, 1, 1e-9);
}

TEST_F(FitTest, ProfileKindsAndWeights) {
  SmallFit();
  TFitWork& f = Tarvello.FitWork;
  int shown = -1;
  f.Hooks.ShowProfileKind = [&](int k) { shown = k; };
  f.Window = 40;
  // Kind 2 is the pure Gaussian: eta is set to 0 and fixed, and the window goes back to 15.
  SetProfileKind(2);
  EXPECT_EQ(FitRecord(fkEta, 1).Value, 0);
  EXPECT_EQ(FitRecord(fkEta, 2).Code, 0);
  EXPECT_EQ(f.Window, 15);
  EXPECT_EQ(shown, 2);
  Tarvello.Settings.DefaultEtaPseudoVoigt = 0.6;
  // Kind 0 takes eta from the settings and frees it under one code for both peaks. The number is
  // there once CommitValues has run.
  SetProfileKind(0);
  CommitValues();
  EXPECT_EQ(FitRecord(fkEta, 1).Value, 0.6);
  EXPECT_GT(FitRecord(fkEta, 1).Code, 0);
  EXPECT_EQ(FitRecord(fkEta, 1).Code, FitRecord(fkEta, 2).Code);
  SetProfileKind(7);  // any other kind leaves the etas
  EXPECT_EQ(FitRecord(fkEta, 2).Value, 0.6);
  SetWeights(0);
  EXPECT_EQ(f.Status[4], "w:1.000-1.000");
  // Zero counts keep the weight 1, and 999 gives 4, which is 1 + log10(999 + 1).
  f.Yo[1] = 0;
  f.Yo[2] = 999;
  SetWeights(1);
  EXPECT_EQ(f.W[1], 1);
  EXPECT_DOUBLE_EQ(f.W[2], 4);
  EXPECT_EQ(f.Status[4].substr(0, 8), "w:1.000-");
}

// ---------------------------------------------------------------- grid rows and results

TEST_F(FitTest, GridRowsShowHeightsAndReadBack) {
  SmallFit();
  FitRecord(fkEta, 2).Value = 0.75;
  // Five kinds for two peaks, one background row and the heading make 12. The rows are sorted by
  // kind, so row 2 is the second intensity and row 11 the background. Row 12 is past the end.
  EXPECT_EQ(FitGridRowCount(), 5 * 2 + 1 + 1);
  int kind = -1, k = -1;
  ASSERT_TRUE(FitGridRecord(2, kind, k));
  EXPECT_EQ(kind, fkIntensity);
  EXPECT_EQ(k, 2);
  ASSERT_TRUE(FitGridRecord(11, kind, k));
  EXPECT_EQ(kind, fkBackground);
  EXPECT_EQ(k, 1);
  EXPECT_FALSE(FitGridRecord(12, kind, k));
  FitGridRow cells = RecordGridCells(fkIntensity, 2);
  EXPECT_EQ(cells[1], "I2");
  // The grid shows the peak height and not the stored intensity: 65 x 0.7123 = 46.3. Reading back
  // has to divide by the same factor, which depends on the peak's own eta.
  EXPECT_EQ(cells[2], FormatText("%.1f", 65 * ShapeFactor(0.75)));
  EXPECT_EQ(cells[6], cells[2]);
  EXPECT_EQ(cells[5], "X");
  EXPECT_EQ(cells[8], "1.000");
  // Column 6 takes the height, 7 the code and 8 the multiplier. The x is no number, and the
  // multiplier is 1 after it.
  cells[6] = "1000";
  cells[7] = "-1";
  cells[8] = "x";
  ReadRecordGridCells(fkIntensity, 2, cells);
  EXPECT_NEAR(FitRecord(fkIntensity, 2).Value, 1403.86, 0.01);  // 1000 / h(0.75)
  EXPECT_EQ(FitRecord(fkIntensity, 2).Code, -1);
  EXPECT_EQ(FitRecord(fkIntensity, 2).Mult, 1);
  // A negative code from the grid is fixed after the read-back.
  int reads = 0;
  Tarvello.FitWork.Hooks.ReadGrid = [&] { ++reads; };
  // Reads the grid through the hook and then commits, and the commit turns the code -1 into 0.
  PrectiGrid();
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(FitRecord(fkIntensity, 2).Code, 0);
  EXPECT_EQ(RecordGridCells(fkBackground, 1)[6], FormatText("%12.6g", FitRecord(fkBackground, 1).Value));
}

TEST_F(FitTest, DerivedValues) {
  TFitWork& f = Tarvello.FitWork;
  f.np = 1;
  f.Lambda1 = 1.54056;
  f.R = 7.5;
  SetRecord(fkIntensity, 1, 1, 1000);
  SetRecord(fkPosition, 1, 2, 40);
  SetRecord(fkFWHM, 1, 3, 0.3);
  FitRecord(fkEta, 1).Value = 0.5;
  FitRecord(fkAsymmetry, 1).Value = 1.5;
  FitRecord(fkIntensity, 1).Esd = 10;
  FitRecord(fkPosition, 1).Esd = 0.001;
  FitRecord(fkFWHM, 1).Esd = 0.002;
  int tables = 0;
  f.Hooks.ResultTable = [&] { ++tables; };
  ComputeDerivedValues();
  const FitDerived& d = f.Derived[1];
  const double h = ShapeFactor(0.5);
  // The centre of gravity moves away from the position by the asymmetry: 40 + 0.3 x (-0.5) / 5 =
  // 39.97.
  EXPECT_DOUBLE_EQ(d.Grav, 40 + 0.3 * (1 - 1.5) / (2 * 2.5));
  EXPECT_DOUBLE_EQ(d.Height, 1000 * h);
  EXPECT_DOUBLE_EQ(d.Beta, 0.3 / h);
  // Height times integral breadth. The shape factor cancels, so this is 1000 x 0.3.
  EXPECT_DOUBLE_EQ(d.IInt, 300);
  // The errors of height and breadth are added as squares: 10 x 0.3 = 3 and 1000 x 0.002 = 2 give
  // 3.61.
  EXPECT_NEAR(d.IIntEsd, std::hypot(10 * h * 0.3 / h, 1000 * h * 0.002 / h), 1e-9);
  const double bl = 0.3 / h * (0.72928 * 0.5 + 0.19289 * 0.25 + 0.07783 * 0.125);
  EXPECT_NEAR(d.BetaL, bl, 1e-12);
  const double hl = 0.05239 - 0.0008671 * 40 + 2.057e-05 * 1600;
  // The Lorentzian breadths are subtracted directly, here 0.161 - 0.051. The Gaussian ones further
  // down are subtracted as squares.
  EXPECT_NEAR(d.bLf, bl - hl, 1e-12);
  // The size formula needs the half angle, 20 degrees for a position of 40, and the breadth in
  // radians.
  EXPECT_NEAR(d.Size, 1.54056 / (std::cos(20 * M_PI / 180) * (bl - hl) * M_PI / 180), 1e-9);
  const double bg = 0.3 / h * std::sqrt(1 - 0.7441 * 0.5 - 0.2478 * 0.25 - 0.0081 * 0.125);
  const double hg = 0.09239 - 0.0007794 * 40 + 4.351e-06 * 1600;
  EXPECT_NEAR(d.bGf, std::sqrt(bg * bg - hg * hg), 1e-12);
  EXPECT_NEAR(d.Strain, d.bGf * M_PI / 180 / (4 * std::tan(20 * M_PI / 180)), 1e-15);
  EXPECT_NEAR(d.D, 1.54056 / (2 * std::sin(20 * M_PI / 180)), 1e-12);
  // The position error is in degrees of 2-theta. Half of it in radians is 0.001 x M_PI / 360.
  EXPECT_NEAR(d.DEsd, d.D / std::tan(20 * M_PI / 180) * 0.001 * M_PI / 360, 1e-15);
  EXPECT_NEAR(d.IIntLpf, 300 / d.Lpf, 1e-9);
  EXPECT_EQ(d.Rf, 7.5);
  EXPECT_EQ(tables, 1);
  // A Gaussian breadth below the instrument's gives no strain; bLf 0 no size.
  FitRecord(fkFWHM, 1).Value = 0.01;
  ComputeDerivedValues();
  // The sample's breadth is cut off at 0 when the instrument's is larger. The size is then set to
  // 0 too, where the formula would divide by zero.
  EXPECT_EQ(f.Derived[1].bLf, 0);
  EXPECT_EQ(f.Derived[1].Size, 0);
  EXPECT_EQ(f.Derived[1].bGf, 0);
}

}  // namespace
