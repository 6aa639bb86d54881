// Rotation matrix and angles of the structure picture and the view coordinates.
#include "suite/selvane/picture_rotation.h"

#include <cmath>

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/cell_metric.h"

namespace morvelan::selvane {

namespace {
// Keeps the picture's orientation as three angles in degrees and turns it into view coordinates. A
// screen turn is multiplied into the current matrix and split back into angles, which
// RotatePicture then applies to CartCentred, so the model must be centred first. Changing the
// angles alone moves nothing until RotatePicture runs.
constexpr double kDeg = M_PI / 180;
bool Equal(double a, double b) { return std::fabs(a - b) <= 1e-5; }
double Sign(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }
}  // namespace

// The product Rz(g) * Ry(b) * Rx(a): a point turns about x first, then y, then z. EulerFromMatrix
// relies on this exact order.
Mat3 RotationMatrix(const Vec3& angles) {
  const double a = angles[0] * kDeg, b = angles[1] * kDeg, g = angles[2] * kDeg;
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cg = std::cos(g),
               sg = std::sin(g);
  return {{{cb * cg, sa * sb * cg - ca * sg, ca * sb * cg + sa * sg},
           {cb * sg, sa * sb * sg + ca * cg, ca * sb * sg - sa * cg},
           {-sb, sa * cb, ca * cb}}};
}

Vec3 EulerFromMatrix(const Mat3& R) {
  const double r11 = R[0][0], r12 = R[0][1], r13 = R[0][2], r21 = R[1][0], r22 = R[1][1], r23 = R[1][2],
               r31 = R[2][0], r32 = R[2][1], r33 = R[2][2];
  double sb = -r31, sa = 0, ca = 1, sg = 0, cg = 1, cb = 0;
  int caseNumber = -1;
  // At b = ±90 only a combination of a and g is fixed, so a is set to 0 and g takes the whole
  // turn: (30, 90, 0) comes back as (0, 90, -30), the same matrix.
  if (Equal(std::fabs(sb), 1)) {
    sa = 0, ca = 1, sg = -r12, cg = r22, cb = 0;
  } else {
    double cb2 = 1;
    caseNumber = 0;
    // Each numerator equals cos²b times the entry it is divided by, so the first entry not near
    // zero gives cos²b.
    if (!Equal(r12, 0)) caseNumber = 1, cb2 = (-r32 * r31 * r11 - r33 * r21) / r12;
    else if (!Equal(r13, 0)) caseNumber = 2, cb2 = (r32 * r21 - r33 * r31 * r11) / r13;
    else if (!Equal(r22, 0)) caseNumber = 3, cb2 = (r33 * r11 - r32 * r31 * r21) / r22;
    else if (!Equal(r23, 0)) caseNumber = 4, cb2 = (-r33 * r31 * r21 - r32 * r11) / r23;
    // Taking the positive root keeps b within -90 to 90, so (10, 120, 20) returns as the equal
    // rotation (-170, 60, -160).
    cb = std::sqrt(std::fabs(cb2));
    if (cb < 1e-5) cb = 1e-5;
    sa = r32 / cb, ca = r33 / cb, sg = r21 / cb, cg = r11 / cb;
  }
  double s[3] = {sa, sb, sg}, c[3] = {ca, cb, cg};
  Vec3 angles{};
  double a1s[3], a2s[3], b1s[3], b2s[3];
  for (int k = 0; k < 3; ++k) {
    // Snapping sine and cosine together makes asin and acos agree at multiples of 90, where a tiny
    // error would shift the angle noticeably.
    if (Equal(std::fabs(s[k]), 1)) {
      s[k] = Sign(s[k]);
      c[k] = 0;
    } else if (Equal(std::fabs(s[k]), 0)) {
      s[k] = 0;
      c[k] = Sign(c[k]);
    }
    double a1 = std::asin(std::clamp(s[k], -1.0, 1.0)) / kDeg, a2 = 180 - a1;
    double b1 = std::acos(std::clamp(c[k], -1.0, 1.0)) / kDeg, b2 = -b1;
    for (double* x : {&a1, &a2, &b1, &b2}) WrapAngle(*x, 180, -180);
    // The sine allows a1 or a2, the cosine b1 or b2; the shared one is right. Sine 0.5 with cosine
    // -0.866 gives 30 or 150 against ±150, so 150.
    angles[k] = Equal(b1, a1) || Equal(b2, a1) ? a1 : a2;
    a1s[k] = a1, a2s[k] = a2, b1s[k] = b1, b2s[k] = b2;
  }
  if (PictRotation.ShowRotationDiagnostics) {
    std::vector<std::string>& d = PictRotation.DiagnosticLines;
    d.clear();
    d.push_back(std::to_string(caseNumber));
    for (const auto& row : R) d.push_back(FormatText("%10.7f %10.7f %10.7f", row[0], row[1], row[2]));
    for (int k = 0; k < 3; ++k) d.push_back(FormatText("%8.5f %8.5f", s[k], c[k]));
    for (int k = 0; k < 3; ++k) d.push_back(FormatText("%8.2f %8.2f %8.2f %8.2f", a1s[k], a2s[k], b1s[k], b2s[k]));
  }
  return angles;
}

void RotatePicture(const Vec3& angles, TPictModel& m, const ChartLimits& limits) {
  const Mat3 R = RotationMatrix(angles);
  for (int i = 1; i <= m.ItemCount; ++i) {
    const Vec3 p = MatVec3(R, m.CartCentred[i]);
    m.ViewX[i] = p[0];
    m.ViewY[i] = p[1];
    m.ViewZ[i] = p[2];
  }
  const int centre = PictState.CentreItem;
  if (centre < 0 || centre > m.ItemCount) {
    if (m.ItemCount >= 2) {
      // Moves both axis groups by one shift so that item 2 sits at 90% of the width and 15% of the
      // height: limits -10 to 10 put it at (8, -7).
      const double dx = 0.9 * limits.Xmax + 0.1 * limits.Xmin - m.ViewX[2];
      const double dy = 0.15 * limits.Ymax + 0.85 * limits.Ymin - m.ViewY[2];
      for (int i = 1; i < m.CellStart && i <= m.ItemCount; ++i) {
        m.ViewX[i] += dx;
        m.ViewY[i] += dy;
      }
    }
  } else {
    const double cx = m.ViewX[centre], cy = m.ViewY[centre];
    for (int i = 1; i <= m.ItemCount; ++i) {
      m.ViewX[i] -= cx;
      m.ViewY[i] -= cy;
    }
  }
  PictRotation.MatrixLines.clear();
  for (const auto& row : R) PictRotation.MatrixLines.push_back(FormatText("%10.7f %10.7f %10.7f", row[0], row[1], row[2]));
}

// The increment stands on the left, so it turns about the fixed screen axes; the reverse order
// would turn about the picture's own axes.
void ApplyScreenRotation(const Vec3& increment) {
  PictRotation.RotAngles = EulerFromMatrix(MatMul3(RotationMatrix(increment), RotationMatrix(PictRotation.RotAngles)));
}

// Rounding follows the wrap and takes halves away from zero.
double TypedAngle(double value) {
  WrapAngle(value, 180, -180);
  return std::round(value);
}

}  // namespace morvelan::selvane
