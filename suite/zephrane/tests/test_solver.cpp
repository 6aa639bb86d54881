// H(k) and the Jacobi solver: eigenvalues and orbital weights against
// numpy's LAPACK on random models, and the solver's own rules.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "suite/common/messages.h"
#include "suite/zephrane/hamiltonian.h"
#include "suite/zephrane/jacobi.h"
#include "suite/zephrane/tb_model.h"

using namespace zephrane;

namespace {

constexpr int kVectors[7][3] = {{0, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

struct ReferenceModel {
  int n = 0;
  double k[3] = {};
  std::vector<std::vector<double>> pairs;  // i, j, seven integrals
  std::vector<double> values;
  std::vector<std::pair<bool, std::vector<double>>> weights;
};

std::vector<ReferenceModel> ReadReference() {
  std::ifstream f(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/tight_binding_reference.txt");
  std::vector<ReferenceModel> out;
  std::string word;
  while (f >> word) {
    EXPECT_EQ(word, "model");
    ReferenceModel m;
    f >> m.n >> m.k[0] >> m.k[1] >> m.k[2];
    for (int p = 0; p < m.n * (m.n + 1) / 2; ++p) {
      std::vector<double> v(9);
      for (double& x : v) f >> x;
      m.pairs.push_back(v);
    }
    f >> word;
    EXPECT_EQ(word, "eigenvalues");
    m.values.resize(static_cast<size_t>(m.n));
    for (double& v : m.values) f >> v;
    for (int e = 0; e < m.n; ++e) {
      int isolated = 0;
      f >> word >> isolated;
      std::vector<double> w(static_cast<size_t>(m.n));
      for (double& x : w) f >> x;
      m.weights.emplace_back(isolated != 0, w);
    }
    out.push_back(m);
  }
  return out;
}

// The model as the editors build it: Beta[j][i][-R] mirrors Beta[i][j][R].
void LoadModel(const ReferenceModel& r) {
  Model.reset();
  Model.OrbitalCount = r.n;
  for (const auto& p : r.pairs) {
    int i = static_cast<int>(p[0]), j = static_cast<int>(p[1]);
    for (int v = 0; v < 7; ++v) {
      const int* R = kVectors[v];
      Model.Beta(i, j, R[0], R[1], R[2]) = p[static_cast<size_t>(2 + v)];
      Model.Beta(j, i, -R[0], -R[1], -R[2]) = p[static_cast<size_t>(2 + v)];
    }
  }
}

class Solver : public ::testing::Test {
protected:
  void SetUp() override {
    Jacobi.reset();
    Hamiltonian.reset();
    Model.reset();
    morvelan::ClearMessages();
  }
};

}  // namespace

TEST_F(Solver, EigenvaluesAndWeightsAgreeWithLapack) {
  std::vector<ReferenceModel> models = ReadReference();
  ASSERT_GE(models.size(), 30u);
  for (const ReferenceModel& r : models) {
    SCOPED_TRACE("model of " + std::to_string(r.n) + " orbitals");
    LoadModel(r);
    BuildHamiltonian(Model, r.k[0], r.k[1], r.k[2]);
    ASSERT_EQ(Jacobi.JacobiOrder, 2 * r.n);
    double u = Diagonalise();
    EXPECT_LE(u, 1e-20);
    EXPECT_LT(Jacobi.RotationCount, 100 * 4 * r.n * r.n) << "the cap was not reached";
    EXPECT_TRUE(morvelan::PendingMessages().empty());
    for (int e = 1; e <= r.n; ++e) {
      EXPECT_NEAR(Jacobi.EigenValue[e], r.values[static_cast<size_t>(e - 1)], 1e-8) << e;
      EXPECT_EQ(Jacobi.EigenFlag[e], 1);
      EXPECT_EQ(Jacobi.EigenFlag[r.n + e], 0);
      const auto& [isolated, w] = r.weights[static_cast<size_t>(e - 1)];
      double sum = 0;
      for (int h = 1; h <= r.n; ++h) {
        sum += Jacobi.EigenWeight[e][h];
        if (isolated) {
          EXPECT_NEAR(Jacobi.EigenWeight[e][h], w[static_cast<size_t>(h - 1)], 1e-6) << e << "," << h;
        }
        // The partner, turned by -i, is the kept vector itself.
        EXPECT_NEAR(Jacobi.EigenRe[r.n + e][h], Jacobi.EigenRe[e][h], 1e-9);
        EXPECT_NEAR(Jacobi.EigenIm[r.n + e][h], Jacobi.EigenIm[e][h], 1e-9);
      }
      EXPECT_NEAR(sum, 1.0, 1e-9);
    }
    // A converged solution shows sums of 1 and no warning mark.
    auto cells = EigenGridTexts(r.n, true);
    for (int x = 1; x <= r.n; ++x) {
      EXPECT_EQ(cells[static_cast<size_t>(x)][static_cast<size_t>(r.n + 1)], "SUM=1.000000");
      EXPECT_EQ(cells[static_cast<size_t>(r.n + 1)][static_cast<size_t>(x)], "SUM=1.000000");
    }
  }
}

TEST_F(Solver, HamiltonianOfSimpleModels) {
  // One orbital of energy a with integrals b towards +-x: a + 2b cos(pi kx).
  Model.OrbitalCount = 1;
  Model.Beta(1, 1, 0, 0, 0) = -1.5;
  Model.Beta(1, 1, 1, 0, 0) = Model.Beta(1, 1, -1, 0, 0) = 0.75;
  for (double kx : {0.0, 0.25, 0.5, 1.0}) {
    BuildHamiltonian(Model, kx, 0, 0);
    EXPECT_NEAR(Hamiltonian.HamPacked[1][1], -1.5 + 1.5 * std::cos(M_PI * kx), 1e-15) << kx;
  }
  BuildHamiltonian(Model, 0.5, 0, 0);
  EXPECT_NEAR(Hamiltonian.HamPacked[1][1], -1.5, 1e-15);
  // At k = 0 every element is the plain sum; the imaginary parts vanish.
  Model.OrbitalCount = 2;
  for (int v = 0; v < 7; ++v) Model.Beta(1, 2, kVectors[v][0], kVectors[v][1], kVectors[v][2]) = v + 1;
  BuildHamiltonian(Model, 0, 0, 0);
  EXPECT_EQ(Hamiltonian.HamPacked[1][2], 28);
  EXPECT_EQ(Hamiltonian.HamPacked[2][1], 0);
  EXPECT_EQ(HamCellText(2, 1), "   0.000");
  EXPECT_EQ(Jacobi.HamReal[1][2], 28);
  EXPECT_EQ(Jacobi.HamReal[3][4], 28);
  EXPECT_EQ(Jacobi.HamReal[1][4], 0);
  // Away from k = 0 the real form holds B and -B.
  BuildHamiltonian(Model, 0.5, 0, 0);
  double b = Hamiltonian.HamPacked[2][1];
  EXPECT_NEAR(b, 3 - 2, 1e-12);  // sin(pi/2) (+x) - sin(pi/2) (-x)
  EXPECT_EQ(Jacobi.HamReal[1][4], b);
  EXPECT_EQ(Jacobi.HamReal[2][3], -b);
  EXPECT_EQ(Jacobi.HamReal[3][2], -b);
  EXPECT_EQ(Jacobi.HamReal[4][1], b);
  double kx = 0, ky = 0, kz = 0;
  KVector(10, -4, 0, 20, kx, ky, kz);
  EXPECT_EQ(KLabelText("kx", kx), "kx=0.50");
  EXPECT_EQ(KLabelText("ky", ky), "ky=-0.20");
  KVector(5, 0, 0, 0, kx, ky, kz);  // a denominator below 1 counts as 10
  EXPECT_EQ(kx, 0.5);
  // No orbitals: nothing is built.
  Jacobi.reset();
  Model.OrbitalCount = 0;
  BuildHamiltonian(Model, 0, 0, 0);
  EXPECT_EQ(Jacobi.JacobiOrder, 0);
}

namespace {
void LoadRealForm(const std::vector<std::vector<double>>& a) {
  Jacobi.reset();
  int n = static_cast<int>(a.size());
  Jacobi.JacobiOrder = 2 * n;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      Jacobi.HamReal[i][j] = Jacobi.HamReal[n + i][n + j] = a[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)];
}
}  // namespace

TEST_F(Solver, DiagonalEqualEntriesAndTheTwoByTwoMatrix) {
  // Already diagonal: no rotation, the diagonal sorted.
  LoadRealForm({{1, 0}, {0, 3}});
  JacobiReset();
  EXPECT_EQ(JacobiRun(50), 0.0);
  EXPECT_EQ(Jacobi.RotationCount, 0);
  EXPECT_EQ(Jacobi.EigenValue[1], 3);
  EXPECT_EQ(Jacobi.EigenValue[2], 1);
  EXPECT_EQ(Jacobi.EigenValue[3], 3);
  EXPECT_EQ(Jacobi.PivotP, 0);

  // Equal diagonal entries rotate by pi/4 and annihilate the element.
  LoadRealForm({{1, 0.5}, {0.5, 1}});
  JacobiReset();
  double u = RotationStep();
  EXPECT_NEAR(u, M_PI / 4, 1e-15);
  EXPECT_EQ(Jacobi.PivotP, 1);
  EXPECT_EQ(Jacobi.PivotQ, 2);
  ApplyRotation();
  EXPECT_EQ(Jacobi.JacobiA[1][2], 0);
  EXPECT_EQ(Jacobi.JacobiA[2][1], 0);
  EXPECT_NEAR(Jacobi.JacobiA[1][1], 1.5, 1e-15);
  EXPECT_NEAR(Jacobi.JacobiA[2][2], 0.5, 1e-15);
  // The restricted update equals the full products R A R^T and V R^T.
  LoadRealForm({{1, 0.5, -0.25}, {0.5, 2, 0.125}, {-0.25, 0.125, -1}});
  JacobiReset();
  RotationStep();
  double full[7][7] = {};
  int N = Jacobi.JacobiOrder;
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j)
      for (int a = 1; a <= N; ++a)
        for (int b = 1; b <= N; ++b) full[i][j] += Jacobi.JacobiR[i][a] * Jacobi.JacobiA[a][b] * Jacobi.JacobiRt[b][j];
  ApplyRotation();
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j) {
      EXPECT_NEAR(Jacobi.JacobiA[i][j], full[i][j], 1e-15) << i << "," << j;
      EXPECT_NEAR(Jacobi.JacobiV[i][j], Jacobi.JacobiRt[i][j], 1e-15);
    }

  // [[1, 0.5], [0.5, 2]]: N = 4, the two levels (3 +- sqrt 2) / 2.
  LoadRealForm({{1, 0.5}, {0.5, 2}});
  Diagonalise();
  EXPECT_NEAR(Jacobi.EigenValue[1], 2.207107, 5e-7);
  EXPECT_NEAR(Jacobi.EigenValue[2], 0.792893, 5e-7);
  EXPECT_NEAR(Jacobi.EigenValue[3], 2.207107, 5e-7);
}

TEST_F(Solver, SortToleranceAndDegeneratePairing) {
  // 2.0000005 and 2.0 are equal within 1e-6: the sort keeps their order.
  Jacobi.JacobiOrder = 4;
  const double values[] = {2.0, 2.0000005, 1.0, 3.0};
  for (int e = 1; e <= 4; ++e) {
    Jacobi.EigenValue[e] = values[e - 1];
    Jacobi.EigenIndex[e] = e;
  }
  SortEigenpairs();
  EXPECT_EQ(Jacobi.EigenIndex[1], 4);
  EXPECT_EQ(Jacobi.EigenIndex[2], 1);
  EXPECT_EQ(Jacobi.EigenIndex[3], 2);
  EXPECT_EQ(Jacobi.EigenIndex[4], 3);

  // A threefold level of H (six equal values of M): each copy is paired
  // with the one holding the same components in the other half.
  LoadRealForm({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  JacobiReset();
  JacobiRun(50);
  for (int m = 1; m <= 3; ++m) {
    EXPECT_EQ(std::abs(Jacobi.EigenIndex[m] - Jacobi.EigenIndex[3 + m]), 3) << m;
    EXPECT_EQ(Jacobi.EigenFlag[m], 1);
    for (int h = 1; h <= 3; ++h) {
      EXPECT_EQ(Jacobi.EigenRe[3 + m][h], Jacobi.EigenRe[m][h]);
      EXPECT_EQ(Jacobi.EigenIm[3 + m][h], Jacobi.EigenIm[m][h]);
    }
  }
}
