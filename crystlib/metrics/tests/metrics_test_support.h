// Shared helpers of the crystal-metrics tests: the cctbx reference fixture
// and small matrix checks.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/metrics/zorl_crystal_metrics.h"

namespace metrics_test {

using namespace zorl;

// The members stand in the order of the values on a "cell" line, which the reader relies on.
// Angles are in degrees.
struct Reference_Cell {
  std::string name;
  double p[6];       // a b c alpha beta gamma
  double g[6];       // G11 G22 G33 G12 G13 G23
  double recip[6];   // a* b* c* alpha* beta* gamma*
  double volume;
};

// Both arrays hold a, b, c in elements 0 to 2 and the angles in 3 to 5, counted from 0, unlike the
// library's arrays, which count from 1.
struct Reference_Niggli {
  std::string name;
  double p[6];
  double reduced[6];
};

// Reads crystlib/metrics/tests/fixtures/metrics_reference.txt, written once
// from python3-cctbx by scripts/references/make-metrics-reference.
inline void read_reference(std::vector<Reference_Cell>& cells, std::vector<Reference_Niggli>& niggli) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/metrics_reference.txt");
  // Not fatal: without the fixture both vectors stay empty, so a test should also check how many
  // entries it got.
  EXPECT_TRUE(in.good()) << "reference fixture missing";
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    // Lines starting with any other word, and blank lines, are skipped without a message.
    if (kind == "cell") {
      Reference_Cell c;
      s >> c.name;
      for (double& v : c.p) s >> v;
      for (double& v : c.g) s >> v;
      for (double& v : c.recip) s >> v;
      s >> c.volume;
      // A missing or unreadable number fails the test and shows the line, but the entry is still
      // added.
      EXPECT_FALSE(s.fail()) << line;
      cells.push_back(c);
    } else if (kind == "niggli") {
      Reference_Niggli n;
      s >> n.name;
      for (double& v : n.p) s >> v;
      for (double& v : n.reduced) s >> v;
      EXPECT_FALSE(s.fail()) << line;
      niggli.push_back(n);
    }
  }
}

inline RealVec3 vec3(double x, double y, double z) {
  return RealVec3{{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}};
}

// Without a frame the setup is called with its own default code. The error state is not checked
// here, so a caller passing doubtful parameters has to look at it.
inline CELL_TYPE make_cell(double a, double b, double c, double al, double be, double ga, const char* frame = nullptr) {
  CELL_TYPE cell;
  if (frame)
    Cell_Metrics_Setup(vec3(a, b, c), vec3(al, be, ga), cell, frame);
  else
    Cell_Metrics_Setup(vec3(a, b, c), vec3(al, be, ga), cell);
  return cell;
}

// Products are summed in double and rounded once per element, which keeps the helper's own error
// small beside the tolerances.
inline RealMat3 mul(const RealMat3& a, const RealMat3& b) {
  RealMat3 c{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double s = 0;
      for (int k = 1; k <= 3; ++k) s += static_cast<double>(a(i, k)) * b(k, j);
      c(i, j) = static_cast<float>(s);
    }
  return c;
}

inline RealMat3 tr(const RealMat3& a) {
  RealMat3 t{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t(i, j) = a(j, i);
  return t;
}

// Element-wise agreement within tol times the largest element of b (at least 1).
inline ::testing::AssertionResult mat_near(const RealMat3& a, const RealMat3& b, double tol) {
  double scale = 1;
  for (float v : b) scale = std::fmax(scale, std::fabs(v));
  // The test is written as !(difference <= limit) so that a NaN element counts as a mismatch. With
  // a largest element of 100 and tol 1e-5 the limit is 1e-3 for every element, small ones
  // included.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (!(std::fabs(a(i, j) - b(i, j)) <= tol * scale))
        return ::testing::AssertionFailure() << "(" << i << "," << j << "): " << a(i, j) << " vs " << b(i, j);
  return ::testing::AssertionSuccess();
}

inline RealMat3 identity3() {
  RealMat3 m{};
  m(1, 1) = m(2, 2) = m(3, 3) = 1;
  return m;
}

inline bool all_finite(const CELL_TYPE& c) {
  // Generic, so that one loop serves both the triples and the 3x3 matrices; it stops at the first
  // infinity or NaN.
  auto fin = [](const auto& arr) {
    for (auto v : arr)
      if (!std::isfinite(static_cast<double>(v))) return false;
    return true;
  };
  return fin(c.Lengths) && fin(c.Angles) && fin(c.Length_Sigmas) && fin(c.Angle_Sigmas) && fin(c.Recip_Lengths) &&
         fin(c.Recip_Angles) && fin(c.GD) && fin(c.GR) && fin(c.Cr_Orth_cel) && fin(c.Orth_Cr_cel) && fin(c.BL_M) &&
         fin(c.BL_Minv) && std::isfinite(c.Volume) && std::isfinite(c.Volume_Sigma) && std::isfinite(c.Recip_Volume);
}

}  // namespace metrics_test
