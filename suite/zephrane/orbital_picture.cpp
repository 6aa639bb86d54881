// Orbital outlines and the picture geometry.
#include "suite/zephrane/orbital_picture.h"

#include <cmath>

namespace zephrane {

namespace {
constexpr double kPi = 3.141592653589793;
}

// Kinds 6 and 7 read phi alone, so they hold only for the xy plane that OrbitalOutlines samples.
// There, at theta = 90 degrees, kinds 8 to 10 are zero up to rounding and their outlines shrink to
// the origin, while kind 11 is a circle in the negative lobe.
double OrbitalAngular(int m, double theta, double phi) {
  double st = std::sin(theta), ct = std::cos(theta);
  switch (m) {
    case 1: return OrbitalC0;
    case 2: return OrbitalC1 * st * std::cos(phi);
    case 3: return OrbitalC1 * st * std::sin(phi);
    case 4: return OrbitalC3 * st * st * std::sin(2 * phi);
    case 5: return OrbitalC3 * st * st * std::cos(2 * phi);
    case 6: return OrbitalC2 * (3 * std::cos(phi) * std::cos(phi) - 1);
    case 7: {
      double c = std::cos(phi + kPi / 2);
      return OrbitalC2 * (3 * c * c - 1);
    }
    case 8: return OrbitalC1 * ct;
    case 9: return OrbitalC3 * std::sin(2 * theta) * std::cos(phi);
    case 10: return OrbitalC3 * std::sin(2 * theta) * std::sin(phi);
    case 11: return OrbitalC2 * (3 * ct * ct - 1);
    default: return 0;
  }
}

const std::array<OrbitalOutline, 12>& OrbitalOutlines() {
  static const std::array<OrbitalOutline, 12> table = [] {
    std::array<OrbitalOutline, 12> t;
    static const int kPoints[12] = {0, 100, 200, 200, 300, 300, 300, 300, 200, 300, 300, 300};
    const double theta = 90.0 * kPi / 180.0;
    for (int m = 1; m <= 11; ++m) {
      int P = kPoints[m];
      for (int k = 0; k < P; ++k) {
        // Dividing by P - 1 puts the last point at 360 degrees, on top of the first, so the
        // outline closes.
        double phi = k * (360.0 / (P - 1)) * kPi / 180.0;
        double v = OrbitalAngular(m, theta, phi);
        // Squaring v loses its sign, so the sign picks the lobe; a zero v counts as positive.
        std::pair<double, double> pt{std::cos(phi) * std::sin(theta) * v * v, std::sin(phi) * std::sin(theta) * v * v};
        (v < 0 ? t[static_cast<size_t>(m)].Negative : t[static_cast<size_t>(m)].Positive).push_back(pt);
      }
    }
    return t;
  }();
  return table;
}

// Two negatives cancel: amplitude -1 with kind -2 gives blue first again.
std::pair<ui::TColor, ui::TColor> LobeColors(double amplitude, int kind) {
  ui::TColor pos = 0xff0000, neg = 0x0000ff;  // blue, red
  if (amplitude < 0) std::swap(pos, neg);
  if (kind < 0) std::swap(pos, neg);
  return {pos, neg};
}

double EigenAmplitude(double weight, double re, double im) {
  bool negative = re < 0 || (re == 0 && im < 0);
  return negative ? -weight : weight;
}

// The fifth point repeats the first to close the frame: cell (2, 1) with s = 2 spans x 2..4 and y
// 0..2.
OutlinePoints CellFrame(int x, int y, double s) {
  return {{x * s, y * s}, {(x - 1) * s, y * s}, {(x - 1) * s, (y - 1) * s}, {x * s, (y - 1) * s}, {x * s, y * s}};
}

// Only the upper ends are stretched. With x 0..1, y 0..2 and a square chart, e = 2 and f = 1: x
// becomes -0.01..1.01, then x1 moves to 2.03, and both ranges are 2.04 long.
bool FitEqualScales(double& x0, double& x1, double& y0, double& y1, double height, double width) {
  double wx = x1 - x0, wy = y1 - y0;
  if (wx == 0 || wy == 0 || height <= 0 || width <= 0) return false;
  double e = wy / wx, f = height / width;
  x0 -= 0.01 * wx;
  x1 += 0.01 * wx;
  y0 -= 0.01 * wy;
  y1 += 0.01 * wy;
  if (std::fabs(e - f) > 0.1) {
    if (e > f)
      x1 = x0 + (x1 - x0) * e / f;
    else
      y1 = y0 + (y1 - y0) * f / e;
  }
  return true;
}

}  // namespace zephrane
