// Matrix files, the eigenvector export, trimmed numbers and the residual
// check of the "Eigen Values" window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/zephrane/eigen_window.h"
#include "suite/zephrane/jacobi.h"

using namespace zephrane;
using morvelan::TGridCells;

namespace {

std::string TempPath(const std::string& name) { return ::testing::TempDir() + "/" + name; }

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

// Binary mode keeps the carriage returns, so the comparisons below see the exact line ends.
std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The matrix, its order and the solution live in the global Jacobi, which the functions under test
// read and change. Resetting it keeps one test's order, such as 40, out of the next.
class EigenWindow : public ::testing::Test {
protected:
  void SetUp() override {
    Jacobi.reset();
    morvelan::ClearMessages();
  }
  void TearDown() override { morvelan::ClearMessages(); }
  TGridCells a, r1, r2;
};

}  // namespace

TEST(TrimmedNumber, TrailingZerosAndPointCut) {
  // Numbers are rounded to six decimals before the zeros go, so 0.0000004 becomes "0". Zeros
  // before the point stay, as in 10.
  const struct {
    double x;
    const char* text;
  } cases[] = {{1.5, "1.5"}, {2, "2"}, {0, "0"}, {-0.25, "-0.25"}, {1.234567, "1.234567"},
               {10, "10"},   {100.5, "100.5"}, {0.0000004, "0"}, {-3.1, "-3.1"}};
  for (const auto& c : cases) EXPECT_EQ(TrimmedNumber(c.x), c.text) << c.x;
}

TEST_F(EigenWindow, TwoByTwoFileGivesOrderFourAndItsLevels) {
  std::string path = TempPath("two.tbm");
  // The first line is a title and is skipped; blanks and tabs both separate cells. Two rows give n
  // = 2, and the matrix [[A, B], [-B, A]] has order 2n = 4, with B zero here.
  WriteText(path, "ignored\r\n1 0.5\r\n0.5\t2\r\n");
  ASSERT_EQ(ReadMatrixFile(path, a), 0);
  EXPECT_EQ(Jacobi.JacobiOrder, 4);
  EXPECT_EQ(a.RowCount, 5);
  EXPECT_EQ(a.ColCount, 5);
  // Grid cells are addressed by column and then row, with row and column 0 for headings, while
  // HamReal takes the row first.
  EXPECT_EQ(a.At(2, 1), "0.5");
  EXPECT_EQ(a.At(3, 1), "0");
  EXPECT_EQ(a.At(3, 3), "1");  // A again at the lower right
  EXPECT_EQ(a.At(0, 3), "1 -I/R");
  EXPECT_EQ(a.At(4, 0), "2 I/R");
  EXPECT_EQ(a.At(1, 0), "1 R/-I");
  EXPECT_EQ(Jacobi.HamReal[4][4], 2);
  EXPECT_EQ(Jacobi.HamReal[2][1], 0.5);
  Diagonalise();
  // The levels of [[1, 0.5], [0.5, 2]] are 1.5 +- sqrt(0.5). The doubled matrix has each of them
  // twice, but the first two entries list each once, the higher first.
  EXPECT_EQ(morvelan::FormatText("%8.6f", Jacobi.EigenValue[1]), "2.207107");
  EXPECT_EQ(morvelan::FormatText("%8.6f", Jacobi.EigenValue[2]), "0.792893");
  std::vector<std::string> memo = MemoTable();
  ASSERT_EQ(memo.size(), 5u);
  EXPECT_EQ(memo[0], "i(s)\tEigVal\tR1\tI1\tR2\tI2");
  EXPECT_EQ(memo[1].substr(memo[1].find('\t')), "\t2.207107" + memo[1].substr(memo[1].find('\t') + 9));

  // The residuals of converged pairs vanish; the determinant of the shifted
  // matrix is 0.
  ResidualCheck(r1, r2);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(r1.At(k, 0), morvelan::FormatText("%8.6f", Jacobi.JacobiA[k][k]));
    EXPECT_NEAR(std::fabs(std::stod(r2.At(k, 0))), 0, 1e-6);
    // A tiny negative residual rounds to "-0", so both spellings count as zero.
    for (int h = 1; h <= 4; ++h) EXPECT_TRUE(r1.At(k, h) == "0" || r1.At(k, h) == "-0") << r1.At(k, h);
  }

  // "Save" writes [A | B] of n rows, which "Open" reads back to the same matrix.
  ASSERT_TRUE(WriteMatrixFile(TempPath("back.tbm"), a));
  EXPECT_EQ(ReadText(TempPath("back.tbm")), "\r\n1\t0.5\t0\t0\r\n0.5\t2\t0\t0\r\n");
  TGridCells b;
  ASSERT_EQ(ReadMatrixFile(TempPath("back.tbm"), b), 0);
  EXPECT_EQ(Jacobi.JacobiOrder, 4);
  EXPECT_EQ(Jacobi.HamReal[1][2], 0.5);

  // The kept eigenvectors in ascending energy.
  Diagonalise();
  ASSERT_TRUE(WriteEigenvectorFile(TempPath("vec.txt")));
  std::string text = ReadText(TempPath("vec.txt"));
  EXPECT_EQ(text.substr(0, 10), "\r\n0.792893");
  EXPECT_NE(text.find("\r\n2.207107\t"), std::string::npos);
  // One empty line, then two lines for each of the two kept vectors.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
}

TEST_F(EigenWindow, WordsShortLinesAndTooManyRows) {
  std::string path = TempPath("words.tbm");
  // Words that are not numbers are passed over, so the rows read as "1 2" and "3", and n is 2.
  WriteText(path, "\r\na 1 b 2\r\n3\r\n");
  ASSERT_EQ(ReadMatrixFile(path, a), 0);
  EXPECT_EQ(Jacobi.JacobiOrder, 4);
  EXPECT_EQ(a.At(1, 1), "1");
  EXPECT_EQ(a.At(2, 1), "2");
  EXPECT_EQ(a.At(1, 2), "3");
  EXPECT_EQ(a.At(2, 2), "0") << "missing cells become 0";
  EXPECT_EQ(a.At(3, 4), "3") << "A again at the lower right";
  // One row "1 2": A = 1, B = 2, so the grid is [[1, 2], [-2, 1]].
  WriteText(path, "\r\n1 2\r\n");
  ASSERT_EQ(ReadMatrixFile(path, a), 0);
  EXPECT_EQ(Jacobi.JacobiOrder, 2);
  EXPECT_EQ(a.At(1, 2), "-2");
  EXPECT_EQ(a.At(2, 2), "1");
  EXPECT_EQ(Jacobi.HamReal[2][1], -2);

  std::string big = "\r\n";
  for (int r = 0; r < 25; ++r) big += "1 2 3\r\n";
  WriteText(path, big);
  ASSERT_EQ(ReadMatrixFile(path, a), 0);
  // Only 20 of the 25 rows are kept, and the order is twice that.
  EXPECT_EQ(Jacobi.JacobiOrder, 40);
  EXPECT_EQ(morvelan::PendingMessages(),
            std::vector<std::string>{"Too big matrix (25), maximum is 20 - matrix is truncated"});

  EXPECT_EQ(ReadMatrixFile(TempPath("none.tbm"), a), -1);
  EXPECT_EQ(Jacobi.JacobiOrder, 40) << "a missing file changes nothing";
}

TEST_F(EigenWindow, RotationOnADiagonalMatrixBuildsNothingNew) {
  Jacobi.JacobiOrder = 2;
  Jacobi.HamReal[1][1] = 1;
  Jacobi.HamReal[2][2] = 2;
  Jacobi.HamReal[1][2] = Jacobi.HamReal[2][1] = 0.5;
  // A 2 x 2 matrix has a single off-diagonal pair, so one rotation makes it diagonal. The next
  // step then finds no pivot and returns 0 with both pivot indices 0.
  JacobiReset();
  RotationStep();
  ApplyRotation();
  // Kept before the second step, to show that a step without a pivot leaves the earlier rotation
  // in place.
  double builtR = Jacobi.JacobiR[1][2];
  EXPECT_EQ(RotationStep(), 0.0);
  EXPECT_EQ(Jacobi.PivotP, 0);
  EXPECT_EQ(Jacobi.PivotQ, 0);
  ShowRotation(r1, r2);
  // Column 2, row 1 of the first grid is R[1][2]; the second grid shows the same value at the
  // transposed place.
  EXPECT_EQ(r1.At(2, 1), TrimmedNumber(builtR)) << "the previous rotation is listed";
  EXPECT_EQ(r2.At(1, 2), TrimmedNumber(builtR));
  FillInputGrid(a);
  EXPECT_EQ(a.At(0, 1), "1");
  RefreshGrids(a, r1, r2);
  EXPECT_EQ(r1.At(1, 2), "0");
}
