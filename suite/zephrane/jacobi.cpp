// Rotations, extraction, sorting, pairing and the choice of eigenvectors.
#include "suite/zephrane/jacobi.h"

#include <cmath>
#include <utility>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"

namespace zephrane {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kSameTolerance = 1e-6;

bool SameValue(double a, double b) { return std::fabs(a - b) <= kSameTolerance; }

// Swaps the extracted entries k and l (value, index and the half components).
void SwapEntries(JacobiStateType& J, int k, int l, int half) {
  std::swap(J.EigenValue[k], J.EigenValue[l]);
  std::swap(J.EigenIndex[k], J.EigenIndex[l]);
  for (int h = 1; h <= half; ++h) {
    std::swap(J.EigenRe[k][h], J.EigenRe[l][h]);
    std::swap(J.EigenIm[k][h], J.EigenIm[l][h]);
    std::swap(J.EigenWeight[k][h], J.EigenWeight[l][h]);
  }
}

void Extract(JacobiStateType& J) {
  int N = J.JacobiOrder, half = N / 2;
  for (int e = 1; e <= N; ++e) {
    J.EigenValue[e] = J.JacobiA[e][e];
    J.EigenIndex[e] = e;
    for (int h = 1; h <= half; ++h) {
      J.EigenRe[e][h] = J.JacobiV[h][e];
      J.EigenIm[e][h] = J.JacobiV[half + h][e];
      J.EigenWeight[e][h] = J.EigenRe[e][h] * J.EigenRe[e][h] + J.EigenIm[e][h] * J.EigenIm[e][h];
    }
  }
}

// Descending bubble sort; values within 1e-6 of each other keep their order.
void SortDescending(JacobiStateType& J) {
  int N = J.JacobiOrder, half = N / 2;
  int limit = N - 1;
  while (limit > 0) {
    int last = 0;
    for (int k = 1; k <= limit; ++k)
      if (!SameValue(J.EigenValue[k + 1], J.EigenValue[k]) && J.EigenValue[k + 1] > J.EigenValue[k]) {
        SwapEntries(J, k, k + 1, half);
        last = k - 1;
      }
    limit = last;
  }
}

// Puts the partner of each degenerate level's first copy next to it.
void PairDegenerate(JacobiStateType& J) {
  int N = J.JacobiOrder, half = N / 2;
  int g = 1;
  while (g <= N - 1) {
    int e = g;
    while (e + 1 <= N && SameValue(J.EigenValue[e + 1], J.EigenValue[g])) ++e;
    if (e - g + 1 >= 3) {
      int best = g + 1;
      double bestS = 0;
      for (int j = g + 1; j <= e; ++j) {
        double s = 0;
        for (int h = 1; h <= half; ++h)
          s += std::fabs(std::fabs(J.EigenRe[g][h]) - std::fabs(J.EigenIm[j][h])) +
               std::fabs(std::fabs(J.EigenIm[g][h]) - std::fabs(J.EigenRe[j][h]));
        if (j == g + 1 || s < bestS) {
          best = j;
          bestS = s;
        }
      }
      if (best != g + 1) SwapEntries(J, best, g + 1, half);
      g += 2;
    } else {
      g = e == g ? g + 1 : g + 2;
    }
  }
}

// Keeps one vector of each pair (2m-1, 2m); the kept ones go to rows
// 1..half in their order, the partners (times -i) to rows half+1..N.
void ChooseAndReorder(JacobiStateType& J) {
  int N = J.JacobiOrder, half = N / 2;
  int kept[MaxJacobiOrder + 1] = {}, partner[MaxJacobiOrder + 1] = {};
  for (int m = 1; m <= half; ++m) {
    int a = 2 * m - 1, b = 2 * m;
    double sA = 0, sB = 0;
    for (int h = 1; h <= half; ++h) {
      sA += std::fabs(J.EigenRe[a][h] - J.EigenIm[b][h]) + std::fabs(J.EigenIm[a][h] + J.EigenRe[b][h]);
      sB += std::fabs(J.EigenRe[b][h] - J.EigenIm[a][h]) + std::fabs(J.EigenIm[b][h] + J.EigenRe[a][h]);
    }
    bool keepA = sA < sB;  // a sum that is not a number keeps b
    kept[m] = keepA ? a : b;
    partner[m] = keepA ? b : a;
  }
  static JacobiStateType copy;  // 70 kB: not on the stack
  copy = J;
  auto put = [&](int row, int from, bool turn) {
    J.EigenValue[row] = copy.EigenValue[from];
    J.EigenIndex[row] = copy.EigenIndex[from];
    for (int h = 1; h <= half; ++h) {
      J.EigenRe[row][h] = turn ? copy.EigenIm[from][h] : copy.EigenRe[from][h];
      J.EigenIm[row][h] = turn ? -copy.EigenRe[from][h] : copy.EigenIm[from][h];
      J.EigenWeight[row][h] = copy.EigenWeight[from][h];
    }
  };
  for (int m = 1; m <= half; ++m) {
    put(m, kept[m], false);
    put(half + m, partner[m], true);
  }
  for (int e = 1; e <= N; ++e) J.EigenFlag[e] = e <= half ? 1 : 0;
}

}  // namespace

void JacobiReset() {
  JacobiStateType& J = Jacobi;
  int N = J.JacobiOrder;
  if (N == 0) return;
  for (int i = 1; i <= MaxJacobiOrder; ++i)
    for (int j = 1; j <= MaxJacobiOrder; ++j) {
      J.JacobiV[i][j] = (i == j && i <= N) ? 1.0 : 0.0;
      J.JacobiA[i][j] = J.HamReal[i][j];
    }
  J.RotationCount = 0;
}

double RotationStep() {
  JacobiStateType& J = Jacobi;
  int N = J.JacobiOrder;
  int bi = 0, bj = 0;
  double best = 0;
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j)
      if (j != i && std::fabs(J.JacobiA[i][j]) > best) {
        best = std::fabs(J.JacobiA[i][j]);
        bi = i;
        bj = j;
      }
  double u = 0;
  if (bi == 0) {
    J.PivotP = J.PivotQ = 0;
  } else {
    int p = std::min(bi, bj), q = std::max(bi, bj);
    double e = J.JacobiA[p][p] - J.JacobiA[q][q];
    // Equal diagonal entries: the angle that annihilates A[p][q], the limit
    // of the formula as e goes to 0 (e := 1 instead would barely rotate a
    // pivot of rounding size and choose it again and again).
    u = e == 0 ? std::copysign(kPi / 4, J.JacobiA[p][q]) : 0.5 * std::atan(2 * J.JacobiA[p][q] / e);
    J.PivotP = p;
    J.PivotQ = q;
    J.RotCos = std::cos(u);
    J.RotSin = std::sin(u);
    for (int i = 1; i <= N; ++i)
      for (int j = 1; j <= N; ++j) J.JacobiR[i][j] = i == j ? 1.0 : 0.0;
    J.JacobiR[p][p] = J.RotCos;
    J.JacobiR[p][q] = J.RotSin;
    J.JacobiR[q][p] = -J.RotSin;
    J.JacobiR[q][q] = J.RotCos;
    for (int i = 1; i <= N; ++i)
      for (int j = 1; j <= N; ++j) J.JacobiRt[i][j] = J.JacobiR[j][i];
  }
  if (OnRotationStep) OnRotationStep(u, J.PivotP, J.PivotQ);
  return u;
}

void ApplyRotation() {
  JacobiStateType& J = Jacobi;
  int N = J.JacobiOrder, p = J.PivotP, q = J.PivotQ;
  if (p == 0 || q == 0) return;
  double c = J.RotCos, s = J.RotSin;
  double app = J.JacobiA[p][p], aqq = J.JacobiA[q][q], apq = J.JacobiA[p][q];
  // A' = R A R^T with R[p][p] = c, R[p][q] = s, R[q][p] = -s, R[q][q] = c.
  for (int k = 1; k <= N; ++k) {
    if (k == p || k == q) continue;
    double akp = J.JacobiA[k][p], akq = J.JacobiA[k][q];
    J.JacobiA[k][p] = J.JacobiA[p][k] = c * akp + s * akq;
    J.JacobiA[k][q] = J.JacobiA[q][k] = -s * akp + c * akq;
  }
  J.JacobiA[p][p] = c * c * app + 2 * c * s * apq + s * s * aqq;
  J.JacobiA[q][q] = s * s * app - 2 * c * s * apq + c * c * aqq;
  J.JacobiA[p][q] = J.JacobiA[q][p] = 0;
  // V' = V R^T: columns p and q.
  for (int k = 1; k <= N; ++k) {
    double vkp = J.JacobiV[k][p], vkq = J.JacobiV[k][q];
    J.JacobiV[k][p] = c * vkp + s * vkq;
    J.JacobiV[k][q] = -s * vkp + c * vkq;
  }
}

double JacobiRun(int m, double stopBelow) {
  JacobiStateType& J = Jacobi;
  double u = 0;
  for (int s = 1; s <= std::max(m, 1); ++s) {
    u = RotationStep();
    if (std::fabs(u) <= stopBelow) break;
    ApplyRotation();
    ++J.RotationCount;
    morvelan::ProcessMessages();
  }
  ExtractEigenpairs();
  SortEigenpairs();
  PairDegenerateLevels();
  ChooseEigenvectors();
  return std::fabs(u);
}

void ExtractEigenpairs() { Extract(Jacobi); }
void SortEigenpairs() { SortDescending(Jacobi); }
void PairDegenerateLevels() { PairDegenerate(Jacobi); }
void ChooseEigenvectors() { ChooseAndReorder(Jacobi); }

double Diagonalise() {
  JacobiStateType& J = Jacobi;
  JacobiReset();
  int cap = 100 * J.JacobiOrder * J.JacobiOrder;
  double u = JacobiRun(cap, 1e-20);
  if (u > 1e-20 && J.RotationCount >= cap)
    morvelan::AddMessage(morvelan::FormatText("Jacobi: no convergence in %d rotations", cap));
  return u;
}

}  // namespace zephrane
