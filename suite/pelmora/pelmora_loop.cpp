// Evaluation of one field loop: drift, offset at the field extremes,
// scaling, coercive fields, the even/odd separation of the branches,
// normalisation and the straight lines through the high-field ends.
#include <algorithm>
#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/pelmora/pelmora_model.h"

namespace pelmora {
using namespace morvelan;

bool PelmoraModel::LinRegXY(int n, double& a, double& b, double& r) const {
  a = b = r = 0;
  if (n < 2) return false;
  n = std::min({n, kRegressionCapacity, static_cast<int>(RegX.size()), static_cast<int>(RegY.size())});
  double sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
  for (int i = 0; i < n; ++i) {
    sx += RegX[i];
    sy += RegY[i];
    sxy += RegX[i] * RegY[i];
    sxx += RegX[i] * RegX[i];
    syy += RegY[i] * RegY[i];
  }
  const double dxy = n * sxy - sx * sy, dxx = n * sxx - sx * sx, dyy = n * syy - sy * sy;
  if (dxx * dyy > 0) {
    b = dxy / dxx;
    a = (sy - b * sx) / n;
    r = std::fabs(dxy / std::sqrt(dyy * dxx));
  }
  return true;
}

std::string PelmoraModel::RegressionText(double a, double b, double r) const {
  return FormatText(IsHall() ? " AHE:%9.6f OHE:%9.6f R:%3.0f%% " : " ANE:%9.6f ONE:%9.6f R:%3.0f%% ", a,
                    b * 10000, r * 100);
}

// Mean negative and positive zero crossings of WorkSeries; ZeroFieldStep
// from the values at |H| <= 1 Oe of the rising and falling sweeps.
void PelmoraModel::CoerciveFields(double& neg, double& pos, bool edges) {
  double sumNeg = 0, sumPos = 0, sumUp = 0, sumDn = 0;
  int nNeg = 0, nPos = 0, nUp = 0, nDn = 0;
  neg = pos = 0;
  if (edges) {
    const std::vector<double>& x = WorkSeries.X;
    const std::vector<double>& y = WorkSeries.Y;
    for (size_t i = 1; i < x.size(); ++i) {
      const double x0 = x[i - 1], y0 = y[i - 1], x1 = x[i], y1 = y[i];
      if (y0 * y1 <= 0) {
        double hc;
        if (y1 == 0) hc = x1;
        else if (y0 == 0) hc = x0;
        else hc = (std::fabs(y1) * x0 + std::fabs(y0) * x1) / (std::fabs(y0) + std::fabs(y1));
        if (hc < 0) { sumNeg += hc; ++nNeg; }
        if (hc > 0) { sumPos += hc; ++nPos; }
      }
      if (std::fabs(x1) <= 1) {
        if (x0 < x1) { sumUp += y1; ++nUp; }
        if (x0 > x1) { sumDn += y1; ++nDn; }
      }
    }
    if (nNeg > 0) sumNeg /= nNeg;
    if (nPos > 0) sumPos /= nPos;
    if (nUp > 0) sumUp /= nUp;
    if (nDn > 0) sumDn /= nDn;
    neg = sumNeg;
    pos = sumPos;
    EvalResults.ZeroFieldStep = (std::fabs(sumUp) + std::fabs(sumDn)) / 2;
  }
  lbHcoer.Caption = FormatText(" Hcoer: %6.2f [%d]  %6.2f [%d] ", sumNeg, nNeg, sumPos, nPos);
}

void PelmoraModel::EvaluateLoop(int drift, int first, int last) {
  EvalResults = TEvalResults{};
  WorkSeries.Clear();
  const int n = RawSeries.Count();
  last = std::min(last, n);
  first = std::max(first, 1);
  if (last - first <= 2) return;

  // Drift and the averages at the field extremes (or at zero field).
  double t0 = 0;
  DateTimeFromText(sg1.At(colDate, 1), t0);
  const std::vector<double>& rawX = RawSeries.X;
  double sumP = 0, sumN = 0;
  int nP = 0, nN = 0;
  for (int i = first; i <= last; ++i) {
    const double x = rawX[i - 1];
    double t = 0;
    DateTimeFromText(sg1.At(colDate, i), t);
    t = (t - t0) * 1440;
    const double y = static_cast<double>(drift) * t / DriftScale + RawSeries.Y[i - 1];
    WorkSeries.Add(x, y);
    const int havex = Controls.seHavex;
    if (havex > 0) {
      // Single precision, as the field values were compared in the loaded data.
      const float fx = static_cast<float>(x), fh = static_cast<float>(havex);
      const float tol = static_cast<float>(FieldTolerance);
      if (std::fabs(fx - fh) <= tol) { sumP += y; ++nP; }
      if (std::fabs(fx + fh) <= tol) { sumN += y; ++nN; }
    } else if (std::fabs(x) <= 1) {
      const bool rising = i > first ? rawX[i - 2] < x : rawX[i] > x;
      const bool falling = i > first ? rawX[i - 2] > x : rawX[i] < x;
      if (rising) { sumP += y; ++nP; }
      if (falling) { sumN += y; ++nN; }
    }
  }
  const bool edges = nP > 0 && nN > 0;
  double avgP = sumP, avgN = sumN;
  if (edges) {
    EvalResults.Offset = (sumP / nP + sumN / nN) / 2;
    avgP = sumP / nP - EvalResults.Offset;
    avgN = sumN / nN - EvalResults.Offset;
    EvalResults.Amplitude = (std::fabs(avgN) + std::fabs(avgP)) / 2;
  }
  lbuVR.Caption = FormatText(" %6.2f [%d]  %6.2f [%d] ", avgP, nP, avgN, nN);
  lbuVR.Color = edges ? clWindow : clLightRed;

  // Offset, polarity and geometry factor.
  std::vector<double>& X = WorkSeries.X;
  std::vector<double>& Y = WorkSeries.Y;
  const int m = WorkSeries.Count(), L = m - 1, half = m / 2;
  const double sign = Controls.cbMinus ? -1 : 1;
  const double off = Controls.cbHavex ? EvalResults.Offset : 0;
  const double f = Controls.cbLxLy && LxLy > 0 ? LxLy : 1;
  for (double& y : Y) y = (y - off) * sign * f;
  CoerciveFields(EvalResults.HcRaw1, EvalResults.HcRaw2, edges);

  Even1Series.Clear();
  Even2Series.Clear();
  OddSeries.Clear();
  std::vector<double> odd(Y);
  OddSeries.X = X;
  OddSeries.Y = Y;
  int ok = 0, failed = 0;
  const int s = SelectedEntry();
  std::string branchText;
  const bool symmetrise = Controls.cbSudaLicha && s > 0;
  if (symmetrise) {
    // Lists 1..4 (0 is scratch for exchanges).
    std::array<std::vector<int>, 5> list;
    bool overflow = false;
    for (int i = 0; i <= L; ++i) {
      const int j = std::max(i, 1);
      const double dx = X[j] - X[j - 1];
      const int b = X[i] >= 0 ? (dx < 0 ? 1 : 4) : (dx < 0 ? 2 : 3);
      if (static_cast<int>(list[b].size()) < kBranchCapacity) list[b].push_back(i);
      else overflow = true;
    }
    if (overflow)
      AddMessage(FormatText("A field branch holds more than %d points: only its first %d are symmetrised.",
                            kBranchCapacity, kBranchCapacity));
    auto c = [&](int b) { return static_cast<int>(list[b].size()); };
    branchText = FormatText("%d %d %d %d", c(1), c(2), c(3), c(4));
    StatusPanels[2] = branchText;
    auto swapBranches = [&](int a, int b) {
      if (a == b) return;
      list[0] = list[a];
      list[a] = list[b];
      list[b] = list[0];
    };
    const bool all4 = c(1) > 0 && c(2) > 0 && c(3) > 0 && c(4) > 0;
    if (c(1) * c(3) > 0 || c(2) * c(4) > 0) swapBranches(2, 3);
    const bool pair12 = c(1) > 0 && c(2) > 0, pair34 = c(3) > 0 && c(4) > 0;
    const int mode = Controls.EvenOddMode;
    if (mode == 4 && all4) {
      int best = 1;
      for (int b = 2; b <= 4; ++b)
        if (c(b) > c(best)) best = b;
      swapBranches(1, best);
    }
    if (mode == 2 && pair12 && c(2) > c(1)) swapBranches(1, 2);
    if (mode == 2 && pair34 && c(4) > c(3)) swapBranches(3, 4);
    auto closest = [&](int b, double h) {
      int best = -1;
      double dist = 1e11;
      for (int j : list[b]) {
        const double d = std::fabs(h - std::fabs(X[j]));
        if (d < dist) { dist = d; best = j; }
      }
      return best;
    };
    auto agree = [&](int p, int q) { return std::fabs(std::fabs(X[p]) - std::fabs(X[q])) <= FieldTolerance; };
    const int kEnd = std::max(c(1), c(3));
    for (int k = 0; k < kEnd; ++k) {
      bool use4 = mode == 4 && all4 && k < c(1);
      bool use12 = mode == 2 && pair12 && k < c(1);
      bool use34 = mode == 2 && pair34 && k < c(3);
      int p[5] = {-1, -1, -1, -1, -1};
      if (use4) {
        p[1] = list[1][k];
        for (int b = 2; b <= 4; ++b) p[b] = closest(b, std::fabs(X[p[1]]));
      }
      if (use12) {
        p[1] = list[1][k];
        p[2] = closest(2, std::fabs(X[p[1]]));
      }
      if (use34) {
        p[3] = list[3][k];
        p[4] = closest(4, std::fabs(X[p[3]]));
      }
      double yv[5] = {}, xv[5] = {};
      for (int b = 1; b <= 4; ++b)
        if (p[b] >= 0) { yv[b] = Y[p[b]]; xv[b] = X[p[b]]; }
      double evenA = 0, evenB = 0, hA = 0, hB = 0;
      if (use4) {
        evenA = evenB = (yv[1] + yv[2] + yv[3] + yv[4]) / 4;
        hA = hB = (std::fabs(xv[1]) + std::fabs(xv[2]) + std::fabs(xv[3]) + std::fabs(xv[4])) / 4;
      }
      if (use12) {
        evenA = (yv[1] + yv[2]) / 2;
        hA = (std::fabs(xv[1]) + std::fabs(xv[2])) / 2;
      }
      if (use34) {
        evenB = (yv[3] + yv[4]) / 2;
        hB = (std::fabs(xv[3]) + std::fabs(xv[4])) / 2;
      }
      if (use4) use4 = agree(p[1], p[2]) && agree(p[1], p[3]) && agree(p[1], p[4]);
      if (use12) use12 = agree(p[1], p[2]);
      if (use34) use34 = agree(p[3], p[4]);
      if (use4 || use12) { Even1Series.Add(hA, evenA); Even1Series.Add(-hA, evenA); }
      if (use34 && !use12) { Even1Series.Add(hB, evenB); Even1Series.Add(-hB, evenB); }
      if (use34 && use12) { Even2Series.Add(hB, evenB); Even2Series.Add(-hB, evenB); }
      if (p[1] >= 0) odd[p[1]] = Y[p[1]] - evenA;
      if (p[2] >= 0 && p[2] != p[1]) odd[p[2]] = Y[p[2]] - evenA;
      if (p[3] >= 0 && p[3] != p[2]) odd[p[3]] = Y[p[3]] - evenB;
      if (p[4] >= 0 && p[4] != p[3]) odd[p[4]] = Y[p[4]] - evenB;
      if (!use4 && !use12 && !use34) ++failed;
      else ++ok;
    }
  }
  // Points no pair reached take the mean correction of their neighbours.
  int unmatched = 0;
  for (int i = 0; i <= L; ++i) {
    if (odd[i] != Y[i]) continue;
    int j1 = i - 1;
    if (j1 < 0) j1 = i + 1;
    int j2 = i + 1;
    if (j2 > L) j2 = j1;
    odd[i] = Y[i] + ((odd[j1] - Y[j1]) + (odd[j2] - Y[j2])) / 2;
    ++unmatched;
  }
  StatusPanels[2] = FormatText("%s / %d", branchText, unmatched);
  Y = odd;
  lbEvenOdd.Caption = FormatText(" %d/%d %s ", ok, failed, symmetrise ? "P1" : "");
  lbEvenOdd.Color = failed > 0 ? clLightRed : (ok > 0 ? clMoneyGreen : clWindow);
  CoerciveFields(EvalResults.Hcoer1, EvalResults.Hcoer2, edges);

  double normaliser = 0;
  if (Controls.Normalization == 1) normaliser = dTup;
  if (Controls.Normalization == 2) normaliser = dTud;
  if (Controls.Normalization == 3) normaliser = PowerW;
  if (normaliser > 0)
    for (TSeriesData* sd : {&WorkSeries, &Even1Series, &Even2Series})
      for (double& y : sd->Y) y /= normaliser;

  // High-field lines.
  LinRegPlus.Clear();
  LinRegMinus.Clear();
  lbLinReg1.Caption = lbLinReg2.Caption = "  ";
  if (Controls.cbLinReg && s > 0) {
    const int nlr = static_cast<int>(ClampBetween(2, half, Controls.seLinReg));
    const bool events = EventsEnabled;
    EventsEnabled = false;
    Controls.seLinReg = nlr;
    EventsEnabled = events;
    const double hMax = *std::max_element(X.begin(), X.end());
    const double hMin = *std::min_element(X.begin(), X.end());
    int iMax = 0, iMin = 0;
    for (int i = 0; i <= L; ++i) {
      if (X[i] == hMax) iMax = i;
      if (X[i] == hMin) iMin = i;
    }
    double thrPos = hMax, thrNeg = hMin;
    for (int i = std::max(iMax - nlr, 0); i <= std::min(iMax + nlr, L); ++i) thrPos = std::min(thrPos, X[i]);
    for (int i = std::max(iMin - nlr, 0); i <= std::min(iMin + nlr, L); ++i) thrNeg = std::max(thrNeg, X[i]);
    auto passes = [&](int i, int choice) {
      if (choice == 0) return true;
      const bool rising = (i > 0 && X[i - 1] < X[i]) || (i < L && X[i + 1] > X[i]);
      const bool falling = (i > 0 && X[i - 1] > X[i]) || (i < L && X[i + 1] < X[i]);
      return (choice == 1 && rising) || (choice == 2 && falling);
    };
    auto collect = [&](bool positive, int choice) {
      RegX.clear();
      RegY.clear();
      for (int i = 0; i <= L; ++i) {
        if (positive ? X[i] < thrPos : X[i] > thrNeg) continue;
        if (!passes(i, choice)) continue;
        RegX.push_back(X[i]);
        RegY.push_back(Y[i]);
      }
      return static_cast<int>(RegX.size());
    };
    TEvalResults& e = EvalResults;
    const int nPos = collect(true, Controls.UDPlus);
    if (LinRegXY(nPos, e.A1, e.B1, e.R1)) {
      LinRegPlus.Add(hMax, e.B1 * hMax + e.A1);
      LinRegPlus.Add(thrPos, e.B1 * thrPos + e.A1);
      LinRegPlus.Add(0, e.A1);
      if (hMax < 0) e.A1 = -e.A1;
      lbLinReg1.Caption = RegressionText(e.A1, e.B1, e.R1);
    }
    const int nNeg = collect(false, Controls.UDMinus);
    if (LinRegXY(nNeg, e.A2, e.B2, e.R2)) {
      LinRegMinus.Add(0, e.A2);
      LinRegMinus.Add(thrNeg, e.B2 * thrNeg + e.A2);
      LinRegMinus.Add(hMin, e.B2 * hMin + e.A2);
      if (hMin < 0) e.A2 = -e.A2;
      lbLinReg2.Caption = RegressionText(e.A2, e.B2, e.R2);
    }
    lbLinReg.Caption = FormatText("%d %d %2.0f %2.0f", nNeg, nPos, thrNeg, thrPos);
  }
  WriteResultRow();
}

}  // namespace pelmora
