// H(k), its real form and the eigen grid texts.
#include "suite/zephrane/hamiltonian.h"

#include <cmath>

#include "suite/common/pascal_format.h"
#include "suite/zephrane/jacobi.h"

namespace zephrane {

using morvelan::FormatText;

namespace {
constexpr double kPi = 3.141592653589793;
// The seven vectors that enter H(k), in the order of the sums.
constexpr int kVectors[7][3] = {{0, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
}  // namespace

// The denominator is turned into a double first, so the divisions are not integer ones: 5 over 20
// gives 0.25, and 5 over 0 counts as 5 over 10, that is 0.5.
void KVector(int kxNum, int kyNum, int kzNum, int denominator, double& kx, double& ky, double& kz) {
  double d = denominator < 1 ? 10 : denominator;
  kx = kxNum / d;
  ky = kyNum / d;
  kz = kzNum / d;
}

std::string KLabelText(const char* name, double k) { return FormatText(std::string(name) + "=%4.2f", k); }

// Works in two stages: the lattice sums go into HamPacked, then the real matrix is built from it.
// Only HamReal and JacobiOrder of the solver change; JacobiReset copies HamReal into its working
// matrix, so a diagonalisation has to follow before the eigenpairs belong to this k. Indices are
// 1-based, and 2n must fit MaxJacobiOrder.
void BuildHamiltonian(const TbModelType& m, double kx, double ky, double kz) {
  int n = m.OrbitalCount;
  if (n <= 0) return;
  HamiltonianType& H = Hamiltonian;
  H.kx = kx;
  H.ky = ky;
  H.kz = kz;
  auto element = [&](int i, int j, double& re, double& im) {
    re = 0;
    im = 0;
    for (const int* R : kVectors) {
      // With kx = 1 the neighbours at -x and +x get the phases -pi and pi, so both enter with the
      // factor -1. Where their Beta are equal, the sines cancel.
      double phase = kPi * (kx * R[0] + ky * R[1] + kz * R[2]);
      double b = m.Beta(i, j, R[0], R[1], R[2]);
      re += b * std::cos(phase);
      im += b * std::sin(phase);
    }
  };
  double re = 0, im = 0;
  for (int i = 1; i <= n; ++i) {
    element(i, i, re, im);
    // The diagonal of a Hermitian matrix is real, and the packed square has no place for an
    // imaginary part there.
    H.HamPacked[i][i] = re;
  }
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j) {
      element(i, j, re, im);
      H.HamPacked[i][j] = re;
      H.HamPacked[j][i] = im;
    }
  JacobiStateType& J = Jacobi;
  J.JacobiOrder = 2 * n;
  for (int i = 1; i <= n; ++i) {
    J.HamReal[i][i] = H.HamPacked[i][i];
    J.HamReal[i][n + i] = 0;
    for (int j = i + 1; j <= n; ++j) {
      double a = H.HamPacked[i][j], b = H.HamPacked[j][i];
      J.HamReal[i][j] = J.HamReal[j][i] = a;
      J.HamReal[i][n + j] = b;
      // The imaginary part changes sign when i and j are exchanged. For n = 2 and H_12 = a + ib,
      // M[1][4] is b and M[2][3] is -b.
      J.HamReal[j][n + i] = -b;
    }
  }
  // Needs the upper blocks complete, since it copies from them. The minus sign makes M symmetric:
  // for n = 2, M[4][1] = -M[2][3] = b = M[1][4].
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      J.HamReal[n + i][n + j] = J.HamReal[i][j];
      J.HamReal[n + i][j] = -J.HamReal[i][n + j];
    }
}

std::string HamCellText(int i, int j) { return FormatText("%8.3f", Hamiltonian.HamPacked[i][j]); }

// Reads only rows 1..n of the solver's results, which hold the kept vectors once
// ChooseEigenvectors has run.
std::vector<std::vector<std::string>> EigenGridTexts(int n, bool square) {
  std::vector<std::vector<std::string>> cells(static_cast<size_t>(n + 2), std::vector<std::string>(static_cast<size_t>(n + 2)));
  if (n <= 0) return cells;
  const JacobiStateType& J = Jacobi;
  auto sumText = [square](double w, double re, double im) {
    // The weights of a normalised vector add up to 1; a sum of 0.99985 is off by more than 1e-4
    // and gets the mark.
    if (square) return FormatText("SUM=%8.6f%s", w, std::fabs(w - 1) > 1e-4 ? " !!!" : "");
    return FormatText("SR=%8.6f SI=%8.6f", re, im);
  };
  std::vector<double> colW(static_cast<size_t>(n + 1)), colRe(colW), colIm(colW);
  for (int r = 1; r <= n; ++r) {
    auto& row = cells[static_cast<size_t>(r)];
    row[0] = FormatText("%9.6f", J.EigenValue[r]);
    double w = 0, re = 0, im = 0;
    for (int c = 1; c <= n; ++c) {
      double cw = J.EigenWeight[r][c], cre = J.EigenRe[r][c], cim = J.EigenIm[r][c];
      if (square) {
        row[static_cast<size_t>(c)] = FormatText("%10.6f", cw);
      } else {
        std::string t = FormatText("%10.6f +%8.6f*I", cre, cim);
        // A negative imaginary part prints as "+-0.250000*I"; the pair of signs is reduced to "-".
        size_t p = t.find("+-");
        if (p != std::string::npos) t = t.substr(0, p) + "-" + t.substr(p + 2);
        row[static_cast<size_t>(c)] = t;
      }
      w += cw;
      re += cre;
      im += cim;
      colW[static_cast<size_t>(c)] += cw;
      colRe[static_cast<size_t>(c)] += cre;
      colIm[static_cast<size_t>(c)] += cim;
    }
    row[static_cast<size_t>(n + 1)] = sumText(w, re, im);
  }
  for (int c = 1; c <= n; ++c)
    cells[static_cast<size_t>(n + 1)][static_cast<size_t>(c)] =
        sumText(colW[static_cast<size_t>(c)], colRe[static_cast<size_t>(c)], colIm[static_cast<size_t>(c)]);
  return cells;
}

}  // namespace zephrane
