// The per-kind densities of the magnetization-density map: p, d and f
// orbitals and s-p hybrids (squared modulus of R(r) sum c e^(i phi) Y(u)) and
// multipole expansions (a density itself, not squared, possibly negative).
// Each walks the grid of the atom's nearest images; phases and radial
// constants are computed once per atom, before the walk.
#include <array>
#include <cmath>
#include <string>

#include "crystlib/geometry/zorl_spherical_harmonics.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/scattering/zorl_console_messages.h"
#include "engine/density/mag_density.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/phase_settings.h"
#include "runtime/text.h"

namespace brovenix {

namespace {

// The k-th orbital parameter of the atom (k from 1, control-file order): the
// orbital lines fill the atom's slots from 19 on.
float orbital_parameter(int32_t atom, int32_t k) { return ATOM_ARRAYS.ATOM_PAR(atom, 18 + k); }

void warn(const std::string& text) { zorl::Write_Error_Message(text); }

void warn_not_evaluated(int32_t atom) {
  warn("    Non-positive effective charge or exponent for atom " + rt::trim(ATOM_ARRAYS.ATOM_LABEL(atom)) +
       ": it adds nothing to the density");
}

// The atom's orbital record, or nullptr (with a warning) when it has none.
const Orbital_Record* orbital_record(int32_t atom) {
  const int32_t k = ATOM_ARRAYS.ORBITAL_INDEX(atom);
  if (k < 1 || k > ATOM_ARRAYS.N_ORBITAL_RECORD || k > ATOM_ARRAYS.ORBITAL_RECORD.ubound(1)) {
    warn("    No orbital record for atom " + rt::trim(ATOM_ARRAYS.ATOM_LABEL(atom)) +
         ": it adds nothing to the density");
    return nullptr;
  }
  return &ATOM_ARRAYS.ORBITAL_RECORD(k);
}

// The grid walk shared by every kind: for each visited point (the last point
// of every axis is not visited) the atom-to-point vector, brought to the
// nearest image by one step per axis, in Cartesian angstrom through the
// phase's cell (Cartesian_Vector: Cartesian_Vector_Cell would return the
// unit vector, and the radial part needs the distance) and then in the atom's
// local frame; value(u, r) is added at
// the point, u the local vector and r its length.
template <class F>
void walk_atom_grid(int32_t phase, int32_t atom, const Orbital_Record& record, const Density_Box& box,
                    const Density_Sizes& sizes, rt::Array<float, 3>& atom_grid, F&& value) {
  const zorl::CELL_TYPE& cell = PHASE_SETTINGS.PHASE_CELL(phase);
  const float x[3] = {ATOM_ARRAYS.ATOM_PAR(atom, 1), ATOM_ARRAYS.ATOM_PAR(atom, 2), ATOM_ARRAYS.ATOM_PAR(atom, 3)};
  auto difference = [&](int32_t q, int32_t index) {
    const float lo = box[q][0], hi = box[q][1];
    float d = lo + (hi - lo) * static_cast<float>(index) / static_cast<float>(sizes[q] - 1) - x[q];
    if (d >= 0.5f)
      d -= 1.0f;
    else if (d < -0.5f)
      d += 1.0f;
    return d;
  };
  const auto& M = record.Rotation;
  for (int32_t k = 0; k <= sizes[2] - 2; ++k) {
    const float dz = difference(2, k);
    for (int32_t j = 0; j <= sizes[1] - 2; ++j) {
      const float dy = difference(1, j);
      for (int32_t i = 0; i <= sizes[0] - 2; ++i) {
        zorl::RealVec3 d{};
        d(1) = difference(0, i);
        d(2) = dy;
        d(3) = dz;
        const zorl::RealVec3 c = zorl::Cartesian_Vector("D", d, cell);
        zorl::RealVec3 u{};
        for (int p = 1; p <= 3; ++p) u(p) = M(p, 1) * c(1) + M(p, 2) * c(2) + M(p, 3) * c(3);
        const double r = std::sqrt(static_cast<double>(u(1)) * u(1) + static_cast<double>(u(2)) * u(2) +
                                   static_cast<double>(u(3)) * u(3));
        atom_grid(i + 1, j + 1, k + 1) += static_cast<float>(value(u, r));
      }
    }
  }
}

// One angular component of an orbital: the harmonic Y(l, m, parity) with its
// normalised coefficient and the cosine and sine of its phase.
struct Component {
  int32_t l = 0, m = 0, parity = 1;
  double c = 0.0, cos_phi = 1.0, sin_phi = 0.0;
};

// Re and Im of sum c e^(i phi) Y(u); Y00 and 0 within the small distance.
void angular_sums(const std::vector<Component>& components, const zorl::RealVec3& u, double r, double& re,
                  double& im) {
  re = 0.0;
  im = 0.0;
  if (r <= Density_Small_Distance) {
    re = Density_Y00;
    return;
  }
  for (const Component& p : components) {
    const double y = p.c * zorl::Real_Harmonic_Vector(p.l, p.m, p.parity, u);
    re += p.cos_phi * y;
    im += p.sin_phi * y;
  }
}

// Normalises the coefficients together; false when their norm is below the
// cut (the atom then adds nothing, silently).
bool normalise(std::vector<Component>& components) {
  double sum = 0.0;
  for (const Component& p : components) sum += p.c * p.c;
  const double norm = std::sqrt(sum);
  if (!(norm >= Density_Small_Norm)) return false;
  for (Component& p : components) p.c /= norm;
  return true;
}

Component component(int32_t l, int32_t m, int32_t parity, float a, float phi_degrees) {
  const double phi = phi_degrees * Density_Deg_To_Rad;
  return {l, m, parity, a, std::cos(phi), std::sin(phi)};
}

// p, d and f orbitals: parameters Occ, A(ll+), then (A, Phi) for Y(l,l,-),
// Y(l,l-1,+), Y(l,l-1,-) ... Y(l,0,+), then Zeff; integers exponent n and
// radial model m.
void orbital_density(int32_t l, int32_t phase, int32_t atom, const Density_Box& box, const Density_Sizes& sizes,
                     rt::Array<float, 3>& atom_grid) {
  const Orbital_Record* record = orbital_record(atom);
  if (!record) return;
  const float occ = orbital_parameter(atom, 1);
  std::vector<Component> components{component(l, l, 1, orbital_parameter(atom, 2), 0.0f)};
  int32_t k = 3;
  for (int32_t m = l; m >= 0; --m)
    for (int32_t parity : {1, -1}) {
      if (m == l && parity == 1) continue;  // the first component, above
      if (m == 0 && parity == -1) continue;
      components.push_back(component(l, m, parity, orbital_parameter(atom, k), orbital_parameter(atom, k + 1)));
      k += 2;
    }
  const float zeff = orbital_parameter(atom, k);
  if (l == 1 && std::fabs(occ) <= 1e-15f) warn("    P-orbital without occupacy");
  if (!normalise(components)) return;
  const Radial_Function radial = Orbital_Radial_Model(l, record->Integers(2), zeff);
  if (radial.kind == Radial_Function::Kind::None) return;
  if (!radial.valid) {
    warn_not_evaluated(atom);
    return;
  }
  const double weight = static_cast<double>(ATOM_ARRAYS.ATOM_PAR(atom, 5)) * occ;
  walk_atom_grid(phase, atom, *record, box, sizes, atom_grid, [&](const zorl::RealVec3& u, double r) {
    double re, im;
    angular_sums(components, u, r, re, im);
    const double R = radial(r);
    return weight * R * R * (re * re + im * im);
  });
}

}  // namespace

void P_ORBITAL_DENSITY(int32_t phase, int32_t atom, const Density_Box& box, const Density_Sizes& sizes,
                       rt::Array<float, 3>& atom_grid) {
  orbital_density(1, phase, atom, box, sizes, atom_grid);
}

void D_ORBITAL_DENSITY(int32_t phase, int32_t atom, const Density_Box& box, const Density_Sizes& sizes,
                       rt::Array<float, 3>& atom_grid) {
  orbital_density(2, phase, atom, box, sizes, atom_grid);
}

void F_ORBITAL_DENSITY(int32_t phase, int32_t atom, const Density_Box& box, const Density_Sizes& sizes,
                       rt::Array<float, 3>& atom_grid) {
  orbital_density(3, phase, atom, box, sizes, atom_grid);
}

// Parameters Occ, A(11+), A(11-), Phi(11-), A(10+), Phi(10+), A(00+),
// Phi(00+), Zeff(p), Zeff(s); integers np, ns and the radial model m.
void SP_HYBRID_DENSITY(int32_t phase, int32_t atom, const Density_Box& box, const Density_Sizes& sizes,
                       rt::Array<float, 3>& atom_grid) {
  const Orbital_Record* record = orbital_record(atom);
  if (!record) return;
  const float occ = orbital_parameter(atom, 1);
  const int32_t np = record->Integers(1), ns = record->Integers(2), m = record->Integers(3);
  if (std::fabs(occ) <= 1e-15f) warn("    S-P hybrid without occupacy");
  if (m >= 0 && m <= 1) warn("    Radial part taken from ITB not accounted in the density");
  std::vector<Component> p{component(1, 1, 1, orbital_parameter(atom, 2), 0.0f),
                           component(1, 1, -1, orbital_parameter(atom, 3), orbital_parameter(atom, 4)),
                           component(1, 0, 1, orbital_parameter(atom, 5), orbital_parameter(atom, 6)),
                           component(0, 0, 1, orbital_parameter(atom, 7), orbital_parameter(atom, 8))};
  if (!normalise(p)) return;
  const Component s = p.back();
  p.pop_back();
  if (m >= 0 && m <= 1) return;  // adds zeros
  const float zeff_p = orbital_parameter(atom, 9), zeff_s = orbital_parameter(atom, 10);
  auto absolute = [](int32_t v) { return v == INT32_MIN ? -1 : std::abs(v); };
  const Radial_Function radial_p =
      m < 0 ? Radial_Function::Slater(absolute(np), zeff_p) : Radial_Function::Hydrogen(m, 1, zeff_p);
  const Radial_Function radial_s =
      m < 0 ? Radial_Function::Slater(absolute(ns), zeff_s) : Radial_Function::Hydrogen(m, 1, zeff_s);
  // A function only matters where its coefficients are not all zero.
  const bool p_used = p[0].c != 0.0 || p[1].c != 0.0 || p[2].c != 0.0;
  if ((p_used && !radial_p.valid) || (s.c != 0.0 && !radial_s.valid)) {
    warn_not_evaluated(atom);
    return;
  }
  const double weight = static_cast<double>(ATOM_ARRAYS.ATOM_PAR(atom, 5)) * occ;
  walk_atom_grid(phase, atom, *record, box, sizes, atom_grid, [&](const zorl::RealVec3& u, double r) {
    double re_p, im_p;
    angular_sums(p, u, r, re_p, im_p);
    const double R_p = radial_p(r);
    const double sigma_s = s.c * radial_s(r) / Density_Sqrt_4Pi;
    const double re = s.cos_phi * sigma_s + R_p * re_p;
    const double im = s.sin_phi * sigma_s + R_p * im_p;
    return weight * (re * re + im * im);
  });
}

// Parameters A(00+), Zed(s1), B(00+), Zed(s2), then per order l = 1 .. 4 the
// coefficients of Y(l,l,-) .. Y(l,1,-), Y(l,0,+), Y(l,1,+) .. Y(l,l,+) and
// Zed(l); integers the powers ns1, ns2, n1, n2, n3, n4.
void MULTIPOLE_DENSITY(int32_t phase, int32_t atom, const Density_Box& box, const Density_Sizes& sizes,
                       rt::Array<float, 3>& atom_grid) {
  const Orbital_Record* record = orbital_record(atom);
  if (!record) return;
  // Six terms: the two monopoles and the orders 1 to 4.
  struct Term {
    Radial_Function radial;
    std::vector<Component> components;
  };
  std::array<Term, 6> terms;
  std::array<float, 6> zeta{};
  terms[0].components = {component(0, 0, 1, orbital_parameter(atom, 1), 0.0f)};
  zeta[0] = orbital_parameter(atom, 2);
  terms[1].components = {component(0, 0, 1, orbital_parameter(atom, 3), 0.0f)};
  zeta[1] = orbital_parameter(atom, 4);
  int32_t k = 5;
  for (int32_t l = 1; l <= 4; ++l) {
    Term& t = terms[static_cast<size_t>(l + 1)];
    for (int32_t m = l; m >= 1; --m) t.components.push_back(component(l, m, -1, orbital_parameter(atom, k++), 0.0f));
    for (int32_t m = 0; m <= l; ++m) t.components.push_back(component(l, m, 1, orbital_parameter(atom, k++), 0.0f));
    zeta[static_cast<size_t>(l + 1)] = orbital_parameter(atom, k++);
  }
  for (size_t q = 0; q < terms.size(); ++q) {
    Term& t = terms[q];
    t.radial = Radial_Function::Density(record->Integers(static_cast<int>(q) + 1), zeta[q]);
    if (t.radial.valid) continue;
    bool used = false;
    for (const Component& c : t.components) used = used || c.c != 0.0;
    // An exponent only matters for a term whose coefficients are not all zero.
    if (used) {
      warn_not_evaluated(atom);
      return;
    }
    t.radial = Radial_Function{};
  }
  const double weight = ATOM_ARRAYS.ATOM_PAR(atom, 5);
  walk_atom_grid(phase, atom, *record, box, sizes, atom_grid, [&](const zorl::RealVec3& u, double r) {
    double sum = 0.0;
    for (const Term& t : terms) {
      if (t.radial.kind == Radial_Function::Kind::None) continue;
      const double D = t.radial(r);
      double angular = 0.0;
      if (r <= Density_Small_Distance) {
        angular = Density_Y00;
      } else {
        for (const Component& c : t.components)
          if (c.c != 0.0) angular += c.c * zorl::Real_Harmonic_Vector(c.l, c.m, c.parity, u);
      }
      sum += D * angular;
    }
    return weight * sum;
  });
}

}  // namespace brovenix
