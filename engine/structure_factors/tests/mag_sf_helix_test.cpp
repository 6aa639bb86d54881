// The multi-helical magnetic structure factor against calculations that do
// not go through its formula: a commensurate helix whose moments are laid out
// cell by cell over the whole supercell and summed as a Fourier series, and an
// incommensurate single helix against its closed form. Both in a monoclinic
// cell, so that the metric and the cell-axis components matter.
#include <cmath>
#include <complex>
#include <vector>

#include "engine/run/atom_arrays.h"
#include "engine/structure_factors/magnetic_structure_factors.h"
#include "engine/structure_factors/tests/mag_sf_test_support.h"

namespace brovenix::testing {
namespace {

using Cx = std::complex<double>;
using V3 = std::array<double, 3>;
using CV3 = std::array<Cx, 3>;
using M3 = std::array<V3, 3>;
constexpr double Pi = 3.141592653589793;
constexpr double Deg = Pi / 180.0;

M3 Mul(const M3& a, const M3& b) {
  M3 m{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j)
      for (size_t l = 0; l < 3; ++l) m[i][j] += a[i][l] * b[l][j];
  return m;
}
M3 Rz(double t) { return {{{std::cos(t), -std::sin(t), 0}, {std::sin(t), std::cos(t), 0}, {0, 0, 1}}}; }
M3 Ry(double t) { return {{{std::cos(t), 0, std::sin(t)}, {0, 1, 0}, {-std::sin(t), 0, std::cos(t)}}}; }
M3 Inverse(const M3& m) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  M3 inv{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) {
      const size_t r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      inv[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
    }
  return inv;
}
V3 Column(const M3& m, size_t c) { return {m[0][c], m[1][c], m[2][c]}; }

// One magnetic atom of the test: position, amplitudes, Euler angles (deg), MagPh.
struct Spin {
  V3 x;
  double mr, mi, chi, phi, theta, magph;
};

// The helix frame's first two axes, Cartesian: columns of Rz(Phi) Ry(Theta) Rz(Chi).
std::pair<V3, V3> Frame(const Spin& s) {
  const M3 r = Mul(Mul(Rz(s.phi * Deg), Ry(s.theta * Deg)), Rz(s.chi * Deg));
  return {Column(r, 0), Column(r, 1)};
}

class Mag_SF_Helix_Absolute : public Mag_SF_Test {
 protected:
  void SetUp() override {
    Mag_SF_Test::SetUp();
    problem.phase(Ph, {5.1f, 5.9f, 7.3f, 90, 103.5f, 90}, 3);
    Operators({{1, 0, 0, 0, 1, 0, 0, 0, 1}}, {{0, 0, 0}}, {1});
    PHASE_SETTINGS.Hel(Ph) = 2;
    // +k and -k as propagation vectors of their own: the second one's
    // satellites take the conjugate coefficient.
    PHASE_SETTINGS.Nvk(Ph) = 2;
    PHASE_SETTINGS.K_Equiv_Minus_K(1, Ph) = 0;
    PHASE_SETTINGS.K_Equiv_Minus_K(2, Ph) = 0;
    const auto& c = PHASE_SETTINGS.PHASE_CELL(Ph).Cr_Orth_cel;
    for (size_t i = 0; i < 3; ++i)
      for (size_t j = 0; j < 3; ++j) cr_orth[i][j] = c(static_cast<int32_t>(i + 1), static_cast<int32_t>(j + 1));
  }

  void Place(const std::vector<Spin>& spins) {
    Atoms(static_cast<int32_t>(spins.size()));
    for (size_t j = 0; j < spins.size(); ++j) {
      const int32_t a = static_cast<int32_t>(j + 1);
      const Spin& s = spins[j];
      for (int32_t c = 1; c <= 3; ++c) ATOM_ARRAYS.ATOM_PAR(a, c) = static_cast<float>(s.x[static_cast<size_t>(c - 1)]);
      const double v[5] = {s.mr, s.mi, s.chi, s.phi, s.theta};
      for (int32_t k = 0; k < 5; ++k) ATOM_ARRAYS.ATOM_PAR(a, 6 + k) = static_cast<float>(v[k]);
      ATOM_ARRAYS.ATOM_PAR(a, 12) = static_cast<float>(s.magph);
    }
  }

  // What the routine gives for H as a satellite of propagation vector kref.
  struct Engine {
    float result;
    CV3 mhv;                // N MagSF along unit vectors of a, b, c
    std::array<float, 6> miv;
  };
  Engine Run(const V3& h, int32_t kref, bool chirality = false) const {
    const std::array<float, 3> hf{static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])};
    Engine e{};
    PHASE_SETTINGS.MomentsReady(Ph) = 0;
    Mag_SF_Options o{.chirality = chirality, .kref = kref, .interaction_vector = &e.miv};
    MAG_SF_HELIX(Pat, Refl, Ph, PHASE_SETTINGS.Nsym(Ph), PHASE_SETTINGS.Nat(Ph), 0, 1, hf, S2(hf), e.result, o);
    for (int32_t c = 1; c <= 3; ++c) {
      const auto m = mag_sf::Mhv_Component(Refl, Pat, c);
      e.mhv[static_cast<size_t>(c - 1)] = {m.real(), m.imag()};
    }
    return e;
  }

  // Cartesian scattering direction of H (components on the reciprocal basis).
  V3 Unit_Q(const V3& h) const {
    const M3 b = Inverse(cr_orth);  // rows: the reciprocal basis vectors
    V3 q{};
    for (size_t i = 0; i < 3; ++i)
      for (size_t j = 0; j < 3; ++j) q[i] += h[j] * b[j][i];
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    for (double& v : q) v /= n;
    return q;
  }
  // A Cartesian vector in components along unit vectors parallel to a, b, c.
  CV3 Cell_Axes(const CV3& v) const {
    const M3 inv = Inverse(cr_orth);
    CV3 out{};
    for (size_t i = 0; i < 3; ++i) {
      const V3 a = Column(cr_orth, i);
      const double len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
      for (size_t j = 0; j < 3; ++j) out[i] += len * inv[i][j] * v[j];
    }
    return out;
  }
  CV3 Perpendicular(const CV3& f, const V3& e) const {
    const Cx along = f[0] * e[0] + f[1] * e[1] + f[2] * e[2];
    CV3 p{};
    for (size_t i = 0; i < 3; ++i) p[i] = f[i] - along * e[i];
    return p;
  }

  // The routine against a Cartesian structure-factor vector F (per cell, in
  // units of Bohr magnetons times the scattering constant): result, Mhv and
  // the interaction vector, each to 1e-6.
  void Expect_Matches(const Engine& e, const CV3& f, const V3& h, const std::string& what) const {
    SCOPED_TRACE(what + " at H = (" + std::to_string(h[0]) + ", " + std::to_string(h[1]) + ", " +
                 std::to_string(h[2]) + ")");
    const double n = PHASE_SETTINGS.SF_FACTOR(Ph);
    const CV3 perp = Perpendicular(f, Unit_Q(h));
    const double square = std::norm(perp[0]) + std::norm(perp[1]) + std::norm(perp[2]);
    const double want = n * n * square;
    ASSERT_GT(want, 1e-3) << "a reflection that scatters";
    EXPECT_NEAR(e.result, want, 1e-6 * std::max(1.0, want));
    const CV3 mhv = Cell_Axes(f), miv = Cell_Axes(perp);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(e.mhv[i].real(), n * mhv[i].real(), 1e-6) << "Mhv " << i + 1;
      EXPECT_NEAR(e.mhv[i].imag(), n * mhv[i].imag(), 1e-6) << "Mhv " << i + 1;
      EXPECT_NEAR(e.miv[2 * i], n * miv[i].real(), 1e-6) << "interaction vector " << i + 1;
      EXPECT_NEAR(e.miv[2 * i + 1], n * miv[i].imag(), 1e-6) << "interaction vector " << i + 1;
    }
  }

  M3 cr_orth{};
};

// k = (0, 0, 1/4): the moments of all four cells of the supercell written out
// one by one, m_j(L) = Mr u cos 2 pi (k.L + MagPh) + Mi v sin 2 pi (k.L + MagPh)
// (the moments whose Fourier coefficient at k is 1/2 (Mr u + i Mi v)
// exp(-2 pi i MagPh)), and F(H) the sum of m_j(L) exp(2 pi i H.(L + x_j)) over
// the supercell divided by its four cells. Two elliptical helices of other
// axes and phases; satellites of +k (kref 1) and of -k (kref 2); the
// chirality switch turns the sense of rotation (Mi to -Mi).
TEST_F(Mag_SF_Helix_Absolute, CommensurateHelixAgainstTheSupercellSum) {
  const std::vector<Spin> spins = {{{0.11, 0.23, 0.05}, 1.8, 1.1, 25.0, 40.0, 70.0, 0.07},
                                   {{0.37, 0.61, 0.29}, 2.2, 0.6, -50.0, 130.0, 110.0, 0.31}};
  Place(spins);
  const V3 k{0, 0, 0.25};
  constexpr int32_t cells = 4;
  auto supercell_sum = [&](const V3& h, double sense) {
    CV3 f{};
    for (int32_t n = 0; n < cells; ++n) {
      const V3 l{0, 0, static_cast<double>(n)};
      for (size_t j = 0; j < spins.size(); ++j) {
        const Spin& s = spins[j];
        const auto [u, v] = Frame(s);
        const double turn = 2 * Pi * (k[0] * l[0] + k[1] * l[1] + k[2] * l[2] + s.magph);
        double hr = 0;
        for (size_t i = 0; i < 3; ++i) hr += h[i] * (l[i] + s.x[i]);
        const Cx wave = std::polar(1.0, 2 * Pi * hr);
        for (size_t i = 0; i < 3; ++i)
          f[i] += C * (s.mr * u[i] * std::cos(turn) + sense * s.mi * v[i] * std::sin(turn)) * wave;
      }
    }
    for (Cx& c : f) c /= cells;
    return f;
  };
  struct Satellite {
    V3 h;
    int32_t kref;
  };
  const Satellite reflections[] = {{{0, 0, 0.25}, 1},  {{1, 0, 1.25}, 1},  {{-1, 1, 0.25}, 1}, {{2, -1, -0.75}, 1},
                                   {{0, 0, 0.75}, 2},  {{1, 1, -0.25}, 2}, {{-1, 0, 1.75}, 2}, {{0, 2, 0.75}, 2}};
  for (const Satellite& s : reflections) {
    Expect_Matches(Run(s.h, s.kref), supercell_sum(s.h, 1.0), s.h, "kref " + std::to_string(s.kref));
    Expect_Matches(Run(s.h, s.kref, true), supercell_sum(s.h, -1.0), s.h, "chirality, kref " + std::to_string(s.kref));
  }
  // The supercell holds nothing at a position no satellite takes.
  const CV3 none = supercell_sum({1, 0, 0.5}, 1.0);
  for (const Cx& c : none) EXPECT_LT(std::abs(c), 1e-12);
}

// An incommensurate single helix, moments m cos(2 pi k.r + phi) u +
// m sin(2 pi k.r + phi) v at r = L + x, whose satellites have the closed form
// F(G +- k) = m/2 (u +- i v) exp(-+ i phi) exp(2 pi i G.x) and the squared
// interaction vector m^2/4 (1 + (e.w)^2), w = u x v the helix axis and e the
// scattering direction. In the routine's terms the phase phi at the atom is
// MagPh = k.x + phi / 2 pi.
TEST_F(Mag_SF_Helix_Absolute, IncommensurateHelixAgainstItsClosedForm) {
  const V3 k{0.1234, 0.0, 0.3817};
  const V3 x{0.17, 0.29, 0.41};
  const double m = 2.7, phi = 0.9;
  Spin s{x, m, m, 35.0, 20.0, 65.0, 0.0};
  s.magph = k[0] * x[0] + k[1] * x[1] + k[2] * x[2] + phi / (2 * Pi);
  Place({s});
  const auto [u, v] = Frame(s);
  const V3 w{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const V3 gs[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, -1}, {-1, 2, 1}, {2, 0, -1}};
  for (const V3& g : gs) {
    for (const int32_t kref : {1, 2}) {
      const double pm = kref == 1 ? 1.0 : -1.0;
      V3 h{};
      for (size_t i = 0; i < 3; ++i) h[i] = static_cast<double>(static_cast<float>(g[i] + pm * k[i]));
      const Cx wave = std::polar(1.0, 2 * Pi * (g[0] * x[0] + g[1] * x[1] + g[2] * x[2]) - pm * phi);
      CV3 f{};
      for (size_t i = 0; i < 3; ++i) f[i] = C * m / 2 * Cx(u[i], pm * v[i]) * wave;
      const Engine e = Run(h, kref);
      Expect_Matches(e, f, h, "closed form, kref " + std::to_string(kref));
      const V3 q = Unit_Q(h);
      const double ew = q[0] * w[0] + q[1] * w[1] + q[2] * w[2];
      const double n = PHASE_SETTINGS.SF_FACTOR(Ph);
      const double want = n * n * C * C * m * m / 4 * (1 + ew * ew);
      EXPECT_NEAR(e.result, want, 1e-6 * std::max(1.0, want)) << "(1 + (e.w)^2) at kref " << kref;
    }
  }
}

}  // namespace
}  // namespace brovenix::testing
