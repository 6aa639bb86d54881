// Fenwarl's work on the band table: the .bands and .bandk outputs, the
// effective mass and group velocity of parabola fits with the inverse-mass
// tensor, and band crossings, sorting and the L-G-L symmetry on the
// plotted curves with the derivative curves beside them.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <memory>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/q_numeri.h"
#include "suite/common/unit_pom.h"
#include "suite/tools/fenwarl/fenwarl.h"

namespace fenwarl {

using namespace morvelan;

namespace {
// Indexed by the slot numbers of InverseMass, which start at 1, so entry 0 is an empty filler.
// InverseMassText relies on this order for its column names.
const char* const SlotLabels[12] = {"", "1", "2", "3", "xx", "yy", "zz", "yz", "xz", "xy", "c", "d"};

// The search runs on an upper-cased copy of s, so `what` must be given in capitals or it is not
// found. The first match is replaced and later ones stay.
void ReplaceFirstNoCase(std::string& s, const std::string& what, const std::string& by) {
  std::string up = UpperCase(s);
  size_t p = up.find(what);
  if (p != std::string::npos) s.replace(p, what.size(), by);
}
}  // namespace

// ================================================================ outputs

std::string Fenwarl::BandsFileName() const {
  // Spin channel 1 gives the prefix UP and -1 gives DN; other values give none. With BaseName "fe"
  // and channel 1 the name is "UPfe.bands".
  std::string prefix = SpinChannel == 1 ? "UP" : SpinChannel == -1 ? "DN" : "";
  std::string name = prefix + BaseName + ".bands";
  return Directory.empty() ? name : JoinPath(Directory, name);
}

namespace {

// A band file that could not be written is named with the reason (the
// status line says only that saving failed); nothing of it is left.
void SaveFailed(const std::string& file) {
  // The reason is whatever errno holds at this point, so work put between the failed call and this
  // one can change the text.
  AddMessage(FormatText("Cannot write %s: %s", file, std::strerror(errno)));
  ShowMessages();
}

}  // namespace

// Writes the energy table, not the plotted curves; SaveBandsCommand copies the curves into the
// table first. Results of the single WriteLine calls are not looked at here: success is decided by
// Open and Commit.
bool Fenwarl::SaveBands() {
  OutFile out;
  if (out.Open(BandsFileName()) != 0) {
    Panels[1] = "Error saving bands";
    SaveFailed(BandsFileName());
    return false;
  }
  // Headings are padded to 10 characters plus a space to stand over the 10-wide numbers below.
  // They carry BandNumber, which need not equal the row number.
  std::string line = PadLeft("k", 10) + " ";
  for (int r = 1; r <= BandCount; ++r) line += PadLeft(FormatText("eV%d", BandNumber[r]), 10) + " ";
  out.WriteLine(line);
  for (int k = 1; k <= KPointCount; ++k) {
    line = FixedText(E(0, k), 10, 5) + " ";
    for (int r = 1; r <= BandCount; ++r) line += FixedText(E(r, k), 10, 5) + " ";
    out.WriteLine(line);
  }
  if (!out.Commit()) {
    Panels[1] = "Error saving bands";
    SaveFailed(BandsFileName());
    return false;
  }
  return true;
}

// Writes the label lines and also refreshes KPointMarks and FermiLine for the chart. Without
// labels it returns at once, leaving the old marks and file alone.
void Fenwarl::SaveBandLabels() {
  if (Labels.empty()) return;
  KPointMarks.clear();
  double maxX = 0;
  if (!SeriesY.empty())
    for (int k = 1; k <= KPointCount; ++k) maxX = k == 1 ? E(0, k) : std::max(maxX, E(0, k));
  FermiLine = {{0, 0}, {maxX, 0}};
  std::string name = BaseName + ".bandk";
  const std::string path = Directory.empty() ? name : JoinPath(Directory, name);
  OutFile out;
  if (out.Open(path) != 0) {
    SaveFailed(path);
    return;
  }
  out.WriteLine(PadLeft("k_lines", 10) + " " + PadLeft("eV_lines", 8) + " " + PadLeft("k_label", 10) + " " +
                PadLeft("eV_label", 8) + "   Label");
  // The loop takes labels by reference, so the Greek codes stay in Labels after the save. A second
  // save finds no spelled-out name in a replaced text and leaves it as it is.
  for (KLabel& l : Labels) {
    ReplaceFirstNoCase(l.text, "LAMBDA", "\\g(L)");
    ReplaceFirstNoCase(l.text, "GAMMA", "\\g(G)");
    ReplaceFirstNoCase(l.text, "DELTA", "\\g(D)");
    ReplaceFirstNoCase(l.text, "SIGMA", "\\g(S)");
    // Three points per label draw the vertical line up and back down: with the default limits the
    // energies are -11, 13, -11. Ending at the bottom keeps the stroke to the next label along the
    // lower edge.
    for (double e : {l.lineBottom, l.lineTop, l.lineBottom}) out.WriteLine(FormatText("%10.5f  %8.2f    %s", l.k, e, l.text));
    KPointMarks.push_back({l.k, 0, l.shortText});
  }
  ProcessMessages();
  if (!out.Commit()) SaveFailed(path);
}

// ================================================================ m*

double Fenwarl::FitParabola(const std::vector<double>& x, const std::vector<double>& y, std::string& result,
                            double& a0, double& a1, double& a2) {
  // Element 0 of x and y is a filler, so five points arrive as vectors of size 6 and n is 5.
  const int n = static_cast<int>(x.size()) - 1;  // 1-based
  result.clear();
  a0 = a1 = a2 = 0;
  // This test must come before the one on x[3]. Both early returns give mass 0, an empty result
  // and zero coefficients, and leave the previous Parabola in place.
  if (n < 3) return 0;
  const int mid = n / 2 + 1;
  if (std::fabs(x[2] - x[1]) < 1e-5 || std::fabs(x[3] - x[2]) < 1e-5) return 0;
  auto aug = std::make_unique<TAugMatrix>();
  std::vector<double> w(x.size(), 1.0);
  // Three coefficients with unit weights over points 1 to n; the solution comes back as constant,
  // linear and quadratic term, in that order.
  PolyNormalEq(*aug, 3, x.data(), y.data(), w.data(), 1, n);
  TVector c;
  TFlagVector flags;
  uint8_t failed = 0;
  SolveLinearSystem(*aug, c, 3, flags, failed);
  a0 = c(1), a1 = c(2), a2 = c(3);
  // The velocity is the slope at the middle point of the window, and the mass comes from the
  // second derivative 2*a2. For a2 = 3.81, t is 7.62, and 1/7.62/0.13123 gives a mass of about
  // 1.000. Zero curvature is reported as mass 0 instead of dividing by zero.
  const double slope = 2 * a2 * x[mid] + a1;
  const double v = slope * VelocityFactor;
  const double t = 2 * a2;
  const double mstar = (t != 0 ? 1 / t : 0) / MassFactor;
  Parabola.clear();
  for (int i = 1; i <= n; ++i) Parabola.emplace_back(x[i], a2 * x[i] * x[i] + a1 * x[i] + a0);
  double kmin = -1.0, emin = -100.0;
  if (a2 != 0) {
    kmin = -a1 / (2 * a2);
    emin = a0 - a1 * a1 / (4 * a2);
  }
  result = FormatText("m*=%6.3f v[km/s]=%1.0f", mstar, v);
  if (MstarDebug) {
    result += " " + FormatText("k[A-1]=%6.3f E[eV]=%6.3f", x[mid], y[mid]);
    // The vertex of the parabola is reported when it lies strictly inside the fitted window;
    // outside it would be an extrapolation. The "; " put in here is what EvaluateMstar later turns
    // into a line break in the mark.
    if (x[1] < kmin && kmin < x[n]) result = FormatText("%s%skmin[A-1]=%6.3f Emin[eV]=%6.3f", result, "; ", kmin, emin);
  }
  return mstar;
}

// A band and k-point without an entry give zeros throughout, not an error. Slots 1 to 6, 10 and 11
// are printed as reciprocals, that is as masses, while the off-diagonal slots 7 to 9 are printed
// as stored. markPart receives the text up to slot 3, short enough for a chart mark.
std::string Fenwarl::InverseMassText(int band, int k, std::string* markPart) const {
  std::array<double, 12> v{};
  auto it = InverseMass.find({band, k});
  if (it != InverseMass.end()) v = it->second;
  auto inv = [](double x) { return x != 0 ? 1 / x : 0.0; };
  std::string text = FormatText("[%2d] ", MstarCount);
  for (int s = 1; s <= 6; ++s) {
    text += FormatText("m*%s:%6.3f ", SlotLabels[s], inv(v[s]));
    if (s == 3) {
      if (markPart) *markPart = text;
      text += "| ";
    }
  }
  for (int s = 7; s <= 9; ++s) text += FormatText("1/m*%s:%6.3f ", SlotLabels[s], v[s]);
  text += "| ";
  for (int s = 10; s <= 11; ++s) text += FormatText("m*%s:%6.3f ", SlotLabels[s], inv(v[s]));
  // Cross-check of slot 11 against the geometric mean of the three principal values, keeping the
  // sign of their product. Values 2, 4 and 1 give the product 8, cube root 2 and mass 0.5; with 2
  // in slot 11 the two agree and nothing is added. A difference above 0.002 appends the computed
  // mass after a slash.
  const double g = v[1] * v[2] * v[3];
  double r = (g < 0 ? -1 : 1) * std::cbrt(std::fabs(g));
  r = std::fabs(r) <= 1e-8 ? 0 : 1 / r;
  if (std::fabs(inv(v[11]) - r) > 0.002) text += FormatText("/%6.3f ", r);
  return text;
}

// Fits a window of points around k and records the outcome in Memo1, MstarMarks and, with tensor
// data, Memo2. A point count that is even or outside 3 to 9 falls back to 3.
double Fenwarl::EvaluateMstar(int k, int band, int row, int series) {
  int n = MstarPoints;
  if (n < 3 || n > 9 || n % 2 == 0) n = 3;
  int first = k - n / 2, last = first + n - 1;
  // Near the ends the window is shifted, not shortened. With 10 k-points and n = 5, k = 1 uses 1-5
  // and k = 10 uses 6-10, so the velocity then belongs to the window's middle and not to k.
  if (first < 1) first = 1, last = n;
  if (last > KPointCount) last = KPointCount, first = KPointCount - n + 1;
  const std::string title = FormatText("band%d", row >= 0 && row < static_cast<int>(BandNumber.size()) ? BandNumber[row] : 0);
  std::string head = FormatText("%s s:%d k:%d(%6.4f) %d-%d", title, row, k, E(0, k), first, last);
  std::vector<double> x(1, 0.0), y(1, 0.0);
  std::string xs, ys;
  for (int j = first; j <= last; ++j) {
    x.push_back(E(0, j));
    y.push_back(E(row, j));
    xs += FormatText("%11.9f", x.back()) + "\t";
    ys += FormatText("%11.9f", y.back()) + "\t";
  }
  const std::string fit = FormatText("k[A-1]=%s%s E[eV]=%s%s", "\t", xs, "\t", ys);
  std::string result;
  double a0 = 0, a1 = 0, a2 = 0;
  const double m = FitParabola(x, y, result, a0, a1, a2);
  head = result + "; " + head;
  if (ParabolaDebug) head += LineBreak + fit;
  std::string mark = FormatText("%s, %s", result, title);
  ReplaceAllText(mark, "; ", "\n");
  // Counted up before the texts are built, because InverseMassText reads MstarCount too: memo
  // lines and chart mark then share one number.
  ++MstarCount;
  Memo1.push_back(FormatText("[%2d] %s", MstarCount, head));
  if (ShowTensor && MassStats.lastBlockHasLines) {
    std::string part;
    std::string tensor = InverseMassText(band, k, &part);
    mark += "\n" + part;
    // Finds the path segment holding this point: the last label at or before it and the first at
    // or after it, which needs Labels in ascending k. Rounding to 3 decimals lets a point on a
    // label match it. Between G and X the prefix is "G-X "; exactly on X both searches give X and
    // the prefix is "X   ", equally wide.
    const double here = RoundDec(E(0, k), 3);
    std::string t1, t2;
    for (const KLabel& l : Labels)
      if (RoundDec(l.k, 3) <= here) t1 = l.shortText.substr(0, 1);
    for (const KLabel& l : Labels)
      if (RoundDec(l.k, 3) >= here) {
        t2 = l.shortText.substr(0, 1);
        break;
      }
    std::string seg = t1 == t2 ? FormatText("%s   ", t1) : FormatText("%s-%s ", t1, t2);
    Memo2.push_back(seg + FormatText("E=%6.3f ", E(row, k)) + tensor);
  }
  MstarMarks.push_back({E(0, k), E(row, k), FormatText("[%2d] %s", MstarCount, mark)});
  (void)series;
  ProcessMessages();
  return m;
}

// Translates a chart point into table terms: index counts from 0 and k from 1, and series 0 is the
// highest row. The band number is read from the title after its first four characters, so "band12"
// gives 12. Points outside the table are ignored, leaving LastK and LastSeries unchanged.
void Fenwarl::EvaluateAtPoint(int index, int series, const std::string& title) {
  const int k = index + 1;
  if (k < 1 || k > KPointCount || series < 0 || series > LastBandSeries()) return;
  const int row = BandCount - series;
  int band = 0;
  StrToIntOk(title.size() > 4 ? title.substr(4) : std::string(), band);
  const std::string text = FormatText("%s b:%d k:%d", title, band, k);
  Panels[4] = text;
  const double m = EvaluateMstar(k, band, row, series);
  LastK = k;
  LastSeries = series;
  Panels[4] = FormatText("%s d2:%6.3f", text, m);
}

// Lowering the count lets the next evaluation reuse the number. The lines already in Memo1 and
// Memo2 stay.
void Fenwarl::ClearLastMstar() {
  if (!MstarMarks.empty()) {
    MstarMarks.pop_back();
    --MstarCount;
  }
  Parabola.clear();
}

void Fenwarl::ClearAllMstar() {
  MstarMarks.clear();
  MstarCount = 0;
  Parabola.clear();
  Memo1.clear();
  Memo2.clear();
}

// Repeats the evaluation at every k-point of the band last evaluated, so it does nothing until a
// point has been chosen. ClearAllMstar leaves LastK and LastSeries alone, and numbering restarts
// at 1.
void Fenwarl::MstarWholeBand() {
  if (LastK <= 0) return;
  const int series = LastSeries;
  ClearAllMstar();
  if (series < 0 || series > LastBandSeries()) return;
  const std::string title = FormatText("band%d", BandNumber[BandCount - series]);
  for (int i = 0; i < KPointCount; ++i) EvaluateAtPoint(i, series, title);
}

void Fenwarl::Mstar5x(bool right) {
  if (LastK <= 0 || LastSeries < 0 || LastSeries > LastBandSeries()) return;
  // EvaluateAtPoint moves LastK, so the start is copied first. From 10 to the right this visits 11
  // to 15; adding d to the moving LastK would give 11, 13, 16 and so on. Another call continues
  // from 15.
  const int k0 = LastK, series = LastSeries;
  const std::string title = FormatText("band%d", BandNumber[BandCount - series]);
  for (int d = 1; d <= 5; ++d) {
    int k = right ? k0 + d : k0 - d;
    if (k >= 1) EvaluateAtPoint(k - 1, series, title);
  }
}

// ================================================================ crossings

void Fenwarl::BandsToSeries() {
  // The curves run opposite to the table: with 8 bands, series 0 shows row 8 and series 7 shows
  // row 1. The active flags are reset when the band count changes, and otherwise survive a
  // refresh.
  SeriesY.assign(BandCount, std::vector<double>());
  if (static_cast<int>(SeriesActive.size()) != BandCount) SeriesActive.assign(BandCount, true);
  for (int s = 0; s < BandCount; ++s) {
    SeriesY[s].resize(KPointCount);
    for (int k = 1; k <= KPointCount; ++k) SeriesY[s][k - 1] = E(BandCount - s, k);
  }
}

// The inverse of BandsToSeries. Row 0, the k-path, is not touched, and energies without a matching
// curve point keep their values.
void Fenwarl::SeriesToBands() {
  for (int row = 1; row <= BandCount; ++row) {
    const int s = BandCount - row;
    if (s < 0 || s >= static_cast<int>(SeriesY.size())) continue;
    for (int k = 1; k <= KPointCount && k <= static_cast<int>(SeriesY[s].size()); ++k) SetE(row, k, SeriesY[s][k - 1]);
  }
}

// Slopes come from the energy table, so curve changes must be copied there before they show up.
// Inner points use both neighbours; the ends borrow a three-point span, with 10 k-points 1-3 at
// the start and 8-10 at the end. Equal k values give slope 0.
void Fenwarl::BuildDerivativeChart() {
  DerivY.assign(BandCount, std::vector<double>());
  for (int i = 0; i < BandCount; ++i) {
    const int row = BandCount - i;
    for (int k = 1; k <= KPointCount; ++k) {
      int lo = k - 1, hi = k + 1;
      if (lo < 1) lo = 1, hi = 3;
      if (hi > KPointCount) hi = KPointCount, lo = KPointCount - 2;
      lo = std::max(lo, 1);
      hi = std::min(hi, KPointCount);
      const double dx = E(0, hi) - E(0, lo);
      DerivY[i].push_back(dx == 0 ? 0 : (E(row, hi) - E(row, lo)) / dx);
    }
  }
}

// Tests neighbouring bands in the energy table but applies the exchanges to SeriesY and DerivY, so
// the table stays intact until AcceptCommand. SeriesY must already be filled, as BandsToSeries
// does.
bool Fenwarl::DetectBandCrossings() {
  double gap = 0;
  if (!PlainTextToReal(CrossGapText, gap)) {
    AddMessage(FormatText("'%s' is not a valid floating point value", CrossGapText));
    ShowMessages();
    return false;
  }
  if (gap < 0.01) gap = 0.01;
  const int pg = PointsGap >= 1 && PointsGap <= 5 ? PointsGap : 2;
  const int w = 2 * pg + 1;
  MstarMarks.clear();
  BuildDerivativeChart();
  // Leaving pg points free at both ends keeps the derivative window and the neighbours used for
  // interpolation inside the curves.
  for (int k = pg + 1; k <= KPointCount - pg; ++k) {
    for (int s = LastBandSeries() - 1; s >= 0; --s) {
      if (!SeriesActive[s] || !SeriesActive[s + 1]) continue;
      const int r1 = BandCount - s, r2 = r1 - 1;
      int f1 = 0, f2 = 0, f3 = 0, f4 = 0;
      const double d0 = E(r1, k) - E(r2, k);
      const double dp = k < KPointCount ? E(r1, k + 1) - E(r2, k + 1) : 0;
      const double dm = k > 1 ? E(r1, k - 1) - E(r2, k - 1) : 0;
      // A crossing needs a gap below the threshold that is not larger than the gap at either
      // neighbour. Gaps of 0.08, 0.03 and 0.06 with threshold 0.05 qualify at the middle point.
      bool cross = std::fabs(d0) < gap;
      if (cross) f1 = 1;
      if (cross) {
        if (k < KPointCount && std::fabs(dp) < std::fabs(d0)) cross = false;
        if (k > 1 && std::fabs(dm) < std::fabs(d0)) cross = false;
        if (cross) f2 = 2;
      }
      if (NoCrossAtBzEnd) {
        for (const KLabel& l : Labels)
          if (std::abs(l.index - k) <= 2) cross = false;
        if (cross) f3 = 3;
      }
      if (cross && CheckDerivation) {
        // Windows of w derivative values centred on k-point k (point index k - 1).
        std::vector<double> D1(w + 1), D2(w + 1);
        for (int i = 1; i <= w; ++i) {
          D1[i] = DerivY[s][k - 1 - pg + i - 1];
          D2[i] = DerivY[s + 1][k - 1 - pg + i - 1];
        }
        // Accepts the crossing if either band's slope at the left end of the window fits the other
        // band's right end better than its own. Left slopes 2 and -2 with right slopes -2 and 2
        // compare 4 against 0, so the bands cross.
        cross = std::fabs(D1[1] - D1[w]) > std::fabs(D1[1] - D2[w]) || std::fabs(D2[1] - D2[w]) > std::fabs(D2[1] - D1[w]);
        if (cross) f4 = 4;
      }
      if (cross) {
        // Everything left of and including k changes places, while the right parts stay on their
        // rows. As k ascends, earlier exchanges travel along with the left parts.
        for (int i = 0; i <= k - 1; ++i) std::swap(SeriesY[s][i], SeriesY[s + 1][i]);
        ProcessMessages();
        // Must follow the swap: the points on both sides of k then belong to the same continued
        // curve, and their mean smooths the joint.
        if (InterpolateAtCross)
          for (int t : {s, s + 1}) SeriesY[t][k - 1] = (SeriesY[t][k - 2] + SeriesY[t][k]) / 2;
        for (int i = 0; i <= k - 1; ++i) std::swap(DerivY[s][i], DerivY[s + 1][i]);
        ProcessMessages();
      }
      const int level = DebugCross >= 0 && DebugCross <= 4 ? DebugCross : 0;
      // Level 4 marks points that passed the gap test, 3 the local minimum, 2 the label distance
      // and 1 the derivative test. A mark can therefore show a rejected candidate: [1200] passed
      // the first two stages and no later one.
      const int decide[5] = {0, f4, f3, f2, f1};
      if (level > 0 && decide[level] != 0)
        MstarMarks.push_back({E(0, k), E(r1, k), FormatText("%d:[%d%d%d%d] %d/%d %4.3f", k, f1, f2, f3, f4, s, s + 1, d0)});
    }
  }
  return true;
}

// Bubble sort of whole rows by their energy at k-point kk, lowest in row 1. BandNumber is not
// moved, so numbers stay with the row position. Energies 3, 1, 2 become 1, 2, 3 in the first pass;
// rows beyond the last exchange are already in order, which shortens the next pass.
void Fenwarl::SortBands(int kk) {
  if (kk < 1 || kk > KPointCount) return;
  if (static_cast<int>(energy_.size()) <= BandCount) energy_.resize(BandCount + 1);
  int limit = BandCount - 1;
  while (limit >= 1) {
    int lastExchange = 0;
    for (int d = 1; d <= limit; ++d)
      if (E(d, kk) > E(d + 1, kk)) {
        std::swap(energy_[d], energy_[d + 1]);
        lastExchange = d;
      }
    if (lastExchange <= 1) break;
    limit = lastExchange - 1;
  }
}

// Treats the first and third label as equivalent points, where a band should have the same energy.
// For a row that differs by more than 0.01, it looks for a row that matches at the third label and
// meets it at the second, then exchanges the two between the first and second labels. Meeting at
// the second label keeps the joint within the tolerance. Labels with index 0 cannot be used, as
// k-points count from 1.
void Fenwarl::CheckLGL() {
  if (Labels.size() < 3 || Labels[0].index < 1 || Labels[1].index < 1 || Labels[2].index < 1) return;
  const int L1 = Labels[0].index, L2 = Labels[1].index, L3 = Labels[2].index;
  const double tol = 0.01;
  for (int a = BandCount; a >= 2; --a) {
    if (std::fabs(E(a, L1) - E(a, L3)) <= tol) continue;
    int c = a;
    for (int i = BandCount; i >= 1; --i)
      if (i != a && std::fabs(E(a, L1) - E(i, L3)) < tol && std::fabs(E(a, L2) - E(i, L2)) < tol) c = i;
    if (c != a)
      for (int j = std::min(L1, L2); j <= std::max(L1, L2); ++j) {
        double t = E(a, j);
        SetE(a, j, E(c, j));
        SetE(c, j, t);
      }
  }
}

void Fenwarl::FillLabelTable(std::vector<std::string>& memo) const {
  memo.clear();
  if (Labels.size() < 3) return;
  const int L1 = Labels[0].index, L2 = Labels[1].index, L3 = Labels[2].index;
  for (int row = BandCount; row >= 1; --row)
    memo.push_back(FormatText("%2d%1s%5.3f%1s%5.3f%1s%5.3f", BandNumber[row], "\t", E(row, L1), "\t", E(row, L2), "\t",
                              E(row, L3)));
}

// Keeps the first selection off the last label so that the second can lie after it. With four
// labels, a first selection of 3 becomes 2 and the second becomes 3. A single label leaves
// everything unchanged.
void Fenwarl::SyncLabelSelection() {
  const int n = static_cast<int>(LabelList1.size());
  if (n == 0) return;
  int i1 = std::clamp(LabelSel1, 0, n - 1);
  if (i1 == n - 1) i1 = i1 - 1;
  if (i1 < 0) return;
  LabelSel1 = i1;
  LabelSel2 = LabelSel2 > i1 ? LabelSel2 : i1 + 1;
  if (i1 < static_cast<int>(Labels.size())) BandSortK = Labels[i1].index;
}

bool Fenwarl::BandCrossCommand() {
  FillLabelTable(Memo3);
  Memo4.clear();
  bool ok = DetectBandCrossings();
  AcceptEnabled = ok;
  return ok;
}

// The copy into the table comes first because both the derivatives and the label table are
// computed from it.
void Fenwarl::AcceptCommand() {
  AcceptEnabled = false;
  SeriesToBands();
  BuildDerivativeChart();
  FillLabelTable(Memo4);
}

// Detection left the table alone, so refilling the curves from it undoes exchanges that were not
// accepted.
void Fenwarl::DiscardCommand() {
  AcceptEnabled = false;
  BandsToSeries();
  BuildDerivativeChart();
}

// Sorting works on the table and then refills the curves, so crossings not yet accepted are lost.
// Memo3 shows the label energies before and Memo4 after.
void Fenwarl::SortCommand(bool lgl) {
  FillLabelTable(Memo3);
  if (lgl)
    CheckLGL();
  else
    SortBands(BandSortK >= 1 ? BandSortK : 1);
  BandsToSeries();
  BuildDerivativeChart();
  FillLabelTable(Memo4);
}

bool Fenwarl::SaveBandsCommand() {
  AcceptCommand();
  if (!SaveBands()) return false;
  Panels[1] = FormatText("Saved bands-cross: %d", BandCount);
  return true;
}

// Crossings must be accepted before sorting, which reads the table. The last sort restores the
// energy order at BandSortK, which the L-G-L exchange may have disturbed.
void Fenwarl::RunCrossSequence() {
  BandCrossCommand();
  AcceptCommand();
  SortCommand(false);
  SortCommand(true);
  SortCommand(false);
  SaveBandsCommand();
  ProcessMessages();
}

std::string Fenwarl::InfoText() const {
  const std::vector<std::string> lines = {
      "Reads files of Wien2k spaghetti",
      "and converts them into XYYY... type",
      "Command line: Filename [Emin Emax Efshift -options]",
      "Options: -bandcrossrun -bandcrossexit",
      "Options: -bandcrosscheckderiv value",
      "Options: -bandcrossgap value",
      "Options: -rqtl value ",
      "Emin,Emax [eV]: Select bands within energy window",
      "Ef,shift [eV]: Shift of Fermi level",
      "rqtl: Multiply qtl character",
      "Example: Fenwarl file.spaghettidn_ene -2 3 -bandcrossrun",
      "Input files:       => Output file",
      "file" + BandExt + " => file" + ".bands" + ":   xEEE...",
      "file" + CharExt + "      => file" + ".bandq" + ":   xEQEQEQ...",
      "file" + std::string(".klist_band") + "    => file" + ".bandk" + ":   k-points",
      "If present, reads output files of mstar:",
      "minv_pr.dat, minv_ij.dat",
      "Reads also files of VASP band structures",
      "Extensions of input files must be changed to:",
      ".vaspka_ene and .vaspka_klist"};
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i + 1 < lines.size() ? LineBreak : std::string());
  return text;
}

}  // namespace fenwarl
