// Matrix files, grids and the residual check of the "Eigen Values" window.
#include "suite/zephrane/eigen_window.h"

#include <algorithm>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/q_numeri.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/zephrane/jacobi.h"

namespace zephrane {

using morvelan::FormatText;
using morvelan::TGridCells;

namespace {

// Moves matrices between files, grid cells and the shared solver state Jacobi. ReadMatrixFile is
// the way in: it fills the cells, completes them to the doubled matrix and loads HamReal from
// them. The other functions leave Jacobi unchanged and turn it, or the cells they are given, into
// grids, text lines or files. Cells are addressed column first and matrices row first, both from
// 1, with row and column 0 of a grid kept for heads.
const char* const kCrLf = "\r\n";
constexpr int kMaxRows = MaxHalf;  // rows of [A | B] a matrix file may hold

double CellValue(const TGridCells& g, int col, int row) {
  double v = 0;
  morvelan::StrToRealOk(g.At(col, row), v);
  return v;
}

// A grid of N + 1 rows and columns showing a matrix of order N.
template <class M>
void ShowMatrix(TGridCells& g, const M& m, int N) {
  g.Resize(N + 1, N + 1);
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j) g(j, i) = TrimmedNumber(m[i][j]);
}

}  // namespace

std::string TrimmedNumber(double x) {
  std::string s = FormatText("%*.*f", 8, 6, x) + "|";
  // The bar marks the end of the text, so only trailing zeros match: "1.500000|" becomes "1.50|",
  // then "1.5|". The bare point has to be tried last; cut earlier, "10.|" would turn into "10|"
  // and lose its own zero.
  for (const char* tail : {"0000|", "000|", "00|", "0|", ".|"}) {
    size_t p = s.find(tail);
    if (p != std::string::npos) s = s.substr(0, p) + "|" + s.substr(p + std::char_traits<char>::length(tail));
  }
  s.erase(std::remove(s.begin(), s.end(), '|'), s.end());
  return s;
}

int ReadMatrixFile(const std::string& path, TGridCells& g) {
  morvelan::TextFile f;
  int r = morvelan::OpenTextFile(f, path, 1);
  if (r != 0) return r;
  g = TGridCells();
  g.Resize(2, 2);
  f.ReadLine();
  int rows = 0;
  while (!f.Eof()) {
    std::string line = morvelan::CompactSpaces(f.ReadLine());
    // A blank line counts as a row too and ends up as zeros.
    ++rows;
    // Rows past the limit are counted, not kept, so a long file cannot fill
    // the memory; columns past 2 x 20 are never used.
    if (rows > kMaxRows) continue;
    if (rows >= g.RowCount) g.Resize(g.ColCount, rows + 1);
    int c = 0;
    while (!line.empty() && c < 2 * kMaxRows) {
      std::string word;
      morvelan::CutHead(line, word, ' ');
      double v = 0;
      // Skipped before c is raised, so a word that is no number leaves no gap: "1 x 2" fills
      // columns 1 and 2.
      if (!morvelan::StrToRealOk(word, v)) continue;
      ++c;
      if (c >= g.ColCount) g.Resize(c + 1, g.RowCount);
      g(c, rows) = word;
    }
  }
  // The number of lines, not of columns, sets L: three lines give order 6, with missing cells set
  // to 0 and extra columns cut by the Resize. A file without rows gives L = 1, all zeros.
  int L = std::max(rows, 1);
  if (L > kMaxRows) {
    morvelan::AddMessage(FormatText("Too big matrix (%d), maximum is %d - matrix is truncated", L, kMaxRows));
    L = kMaxRows;
  }
  g.Resize(2 * L + 1, 2 * L + 1);
  for (int i = 1; i <= L; ++i)
    for (int j = 1; j <= 2 * L; ++j)
      if (g.At(j, i).empty()) g(j, i) = "0";
  // Row i + L is built from row i: the negated B goes to the left, A to the right, so a single
  // line "1 2" gives 1, 2 over -2, 1. With A symmetric and B antisymmetric the whole is symmetric
  // and has each eigenvalue twice.
  for (int i = 1; i <= L; ++i)
    for (int j = 1; j <= L; ++j) {
      g(j, L + i) = morvelan::GeneralText(-CellValue(g, L + j, i));
      g(L + j, L + i) = g.At(j, i);
    }
  for (int i = 1; i <= L; ++i) {
    g(0, i) = FormatText("%d R/I", i);
    g(0, L + i) = FormatText("%d -I/R", i);
    g(i, 0) = FormatText("%d R/-I", i);
    g(L + i, 0) = FormatText("%d I/R", i);
  }
  JacobiStateType& J = Jacobi;
  J.JacobiOrder = 2 * L;
  // Taken from the finished cell texts, so the solver starts from what the grid shows.
  for (int i = 1; i <= 2 * L; ++i)
    for (int j = 1; j <= 2 * L; ++j) J.HamReal[i][j] = CellValue(g, j, i);
  JacobiReset();
  return 0;
}

bool WriteMatrixFile(const std::string& path, const TGridCells& g) {
  int N = Jacobi.JacobiOrder;
  std::string out = kCrLf;
  for (int r = 1; r <= N / 2; ++r) {
    for (int c = 1; c <= N; ++c) out += (c > 1 ? "\t" : "") + g.At(c, r);
    out += kCrLf;
  }
  return morvelan::SaveWholeFile(path, out);
}

bool WriteEigenvectorFile(const std::string& path) {
  const JacobiStateType& J = Jacobi;
  int half = J.JacobiOrder / 2;
  std::string out = kCrLf;
  for (int e = J.JacobiOrder; e >= 1; --e) {
    // Rows with a flag of 0 or less are left out of the export.
    if (J.EigenFlag[e] <= 0) continue;
    std::string re = FormatText("%8.6f", J.EigenValue[e]), im = "Im";
    for (int h = 1; h <= half; ++h) {
      re += FormatText("%1s%8.6f", "\t", J.EigenRe[e][h]);
      im += FormatText("%1s%8.6f", "\t", J.EigenIm[e][h]);
    }
    out += re + kCrLf + im + kCrLf;
  }
  return morvelan::SaveWholeFile(path, out);
}

void FillInputGrid(TGridCells& g) {
  int N = Jacobi.JacobiOrder, n = N / 2;
  ShowMatrix(g, Jacobi.HamReal, N);
  for (int i = 1; i <= n; ++i)
    for (int k : {i, n + i}) {
      g(0, k) = std::to_string(i);
      g(k, 0) = std::to_string(i);
    }
}

void RefreshGrids(const TGridCells& gridA, TGridCells& r1, TGridCells& r2) {
  const JacobiStateType& J = Jacobi;
  int N = J.JacobiOrder;
  ShowMatrix(r1, J.JacobiA, N);
  for (int k = 1; k <= N; ++k) {
    r1(0, k) = gridA.At(0, k);
    r1(k, 0) = gridA.At(k, 0);
  }
  ShowMatrix(r2, J.JacobiV, N);
  // EigenIndex serves as a column number here, so an entry outside 1..N is passed over instead of
  // landing outside the matrix columns.
  for (int i = 1; i <= N; ++i)
    if (J.EigenIndex[i] >= 1 && J.EigenIndex[i] <= N) r2(J.EigenIndex[i], 0) = std::to_string(J.EigenFlag[i]);
}

void ShowRotation(TGridCells& r1, TGridCells& r2) {
  ShowMatrix(r1, Jacobi.JacobiR, Jacobi.JacobiOrder);
  ShowMatrix(r2, Jacobi.JacobiRt, Jacobi.JacobiOrder);
}

void ResidualCheck(TGridCells& r1, TGridCells& r2) {
  const JacobiStateType& J = Jacobi;
  int N = J.JacobiOrder;
  if (N == 0) return;
  ShowMatrix(r2, J.JacobiV, N);
  r1.Resize(N + 1, N + 1);
  static morvelan::TAugMatrix B;  // 320 kB: not on the stack
  for (int k = 1; k <= N; ++k) {
    double lambda = J.JacobiA[k][k];
    B = morvelan::TAugMatrix();
    for (int i = 1; i <= N; ++i)
      for (int j = 1; j <= N; ++j) B(i, j) = J.HamReal[i][j] - (i == j ? lambda : 0.0);
    // y is the residual (HamReal - lambda I) v for column k of V, and for an exact eigenpair both
    // it and the determinant are 0. It is formed before B goes to GaussDeterminant, so it does not
    // depend on what that call does to B.
    double y[MaxJacobiOrder + 1] = {};
    for (int h = 1; h <= N; ++h)
      for (int j = 1; j <= N; ++j) y[h] += B(h, j) * J.JacobiV[j][k];
    uint8_t flag = 0;
    r2(k, 0) = FormatText("%8.6f", morvelan::GaussDeterminant(B, N, flag));
    r1(k, 0) = FormatText("%8.6f", lambda);
    for (int h = 1; h <= N; ++h) r1(k, h) = TrimmedNumber(y[h]);
  }
}

std::vector<std::string> MemoTable() {
  const JacobiStateType& J = Jacobi;
  int n = J.JacobiOrder / 2;
  std::vector<std::string> lines;
  std::string head = "i(s)\tEigVal";
  for (int h = 1; h <= n; ++h) head += FormatText("%s%s%d%s%s%d", "\t", "R", h, "\t", "I", h);
  lines.push_back(head);
  // Rows j and j + n stand together: with n = 2 the lines show rows 1, 3, 2, 4.
  for (int j = 1; j <= n; ++j)
    for (int row : {j, j + n}) {
      std::string s = FormatText("%d(%d)%s%8.6f", J.EigenIndex[row], J.EigenFlag[row], "\t", J.EigenValue[row]);
      for (int h = 1; h <= n; ++h) s += FormatText("%s%8.6f%s%8.6f", "\t", J.EigenRe[row][h], "\t", J.EigenIm[row][h]);
      lines.push_back(s);
    }
  return lines;
}

}  // namespace zephrane
