// Anisotropic strain broadening: the quartic Laue-class forms, the harmonic
// family, the special models and the distributions of the cell parameters.
#include <cmath>
#include <initializer_list>

#include "crystlib/math/zorl_angle_constants.h"
#include "engine/profiles/broadening_harmonics.h"
#include "engine/profiles/microstructure_broadening.h"
#include "engine/profiles/profiles_internal.h"
#include "engine/profiles/tch_widths.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"

namespace brovenix {

namespace {

// Computes the strain term T of one reflection and, on request, its derivatives by the strain
// parameters. STRAIN clears the outputs, sets the factor D0 from the pattern's unit, loads the 15
// parameters into a 1-based array and picks one form by the phase's family: quartic terms,
// harmonics, a special model or the spread of the cell parameters. The special models are lists of
// terms that Polynomial_Strain sums and differentiates. Both it and Cell_Parameter_Strain add into
// the derivative array, so they rely on STRAIN having zeroed it.
constexpr float Deg = zorl::Radians_Per_Degree_F;

// One term c * E_i * E_j * ... of a model that is a polynomial in its
// parameters E_1 .. E_8 (indices 1-based, 0 ends the list).
struct Strain_Term {
  float c;
  // A repeated index makes a power: {1, 1, 0} is E_1 squared, {3, 1, 2} is E_3 E_1 E_2.
  std::array<int32_t, 3> e;
};

// T = sum of the terms and dT/dE_j by the product rule.
float Polynomial_Strain(std::initializer_list<Strain_Term> terms, const std::array<float, 16>& e,
                        Broadening_Derivs* deriv) {
  float t = 0.0f;
  for (const Strain_Term& term : terms) {
    float prod = term.c;
    for (int32_t j : term.e)
      if (j > 0) prod *= e[static_cast<size_t>(j)];
    t += prod;
    if (!deriv) continue;
    for (size_t a = 0; a < 3; ++a) {
      if (term.e[a] <= 0) continue;
      // The partial product is rebuilt without factor a instead of dividing the term by E_j, so a
      // parameter that is 0 still gets its derivative. A square is met twice: c = 3, E_1 = 2 with
      // {1, 1, 0} gives T = 12 and adds 6 + 6 = 12 = 2 c E_1.
      float part = term.c;
      for (size_t b = 0; b < 3; ++b)
        if (b != a && term.e[b] > 0) part *= e[static_cast<size_t>(term.e[b])];
      (*deriv)[static_cast<size_t>(term.e[a] - 1)] += part;
    }
  }
  return t;
}

// Models 1 to 6 use the cell directly, 3 and 4 also its gamma, and 7 the reciprocal metric. Apart
// from model 9 the terms carry D0 and do not change when h, k and l are scaled together, because
// Q^2 divides fourth powers of the indices.
float Special_Strain(int32_t model, float h, float k, float l, float q, float d0, const std::array<float, 16>& e,
                     int32_t n, int32_t ph, const Reciprocal_Metric& g, Broadening_Derivs* deriv) {
  const auto& cell = PHASE_PATTERN_PARAMETERS.CELL_PAR;
  const float a = cell(ph, 1, n), b = cell(ph, 2, n), c = cell(ph, 3, n), gamma = cell(ph, 6, n);
  const float q2 = q * q;
  const float h2 = h * h, k2 = k * k, l2 = l * l;
  switch (model) {
    case 1: {
      // With Q = h^2/a^2 an h00 reflection gives s = 2 in every order, so T = 4 D0 E_1^2; hh0
      // gives s = 0 and no broadening.
      const float s = 2.0f * std::fabs(h2 - k2) / (a * a * q);
      return Polynomial_Strain({{d0 * s * s, {1, 1, 0}}}, e, deriv);
    }
    case 2: {
      const float s = 2.0f * h2 / (a * a * q);
      return Polynomial_Strain({{d0 * s * s, {1, 1, 0}}}, e, deriv);
    }
    case 3: {
      // The half angle turns the a and b axes into their diagonals. For a = b, gamma = 90 and hh0,
      // w^2 = 8 h^2/a^2 and Q = 2 h^2/a^2, so s = 2, the same scale as in model 1.
      const float w = std::fabs(h + k) / (a * std::cos(0.5f * gamma * Deg));
      const float s = w * w / (2.0f * q);
      return Polynomial_Strain({{d0 * s * s, {1, 1, 0}}}, e, deriv);
    }
    case 4: {
      const float w = std::fabs(h + k) / (a * std::cos(0.5f * gamma * Deg));
      const float v = std::fabs(h - k) / (b * std::sin(0.5f * gamma * Deg));
      // The divisor 16 makes the first coefficient D0 itself for hh0 in the cell of the model 3
      // example: w^4/(16 Q^2) = 64/64.
      const float f = d0 / (16.0f * q2);
      return Polynomial_Strain({{f * w * w * w * w, {1, 1, 0}}, {f * v * v * v * v, {2, 2, 0}}}, e, deriv);
    }
    case 5: {
      const float x2 = h2 / (a * a), y2 = k2 / (b * b), f = 4.0f * d0 / q2;
      // E_3 couples the two axes like a correlation: at 0 the two squares simply add, at 1 the sum
      // is the perfect square f (x2 E_1 + y2 E_2)^2.
      return Polynomial_Strain({{f * x2 * x2, {1, 1, 0}}, {f * y2 * y2, {2, 2, 0}}, {2.0f * f * x2 * y2, {3, 1, 2}}},
                               e, deriv);
    }
    case 6: {
      const float x2 = h2 / (a * a), y2 = k2 / (b * b), z2 = l2 / (c * c), f = 4.0f * d0 / q2;
      return Polynomial_Strain({{f * x2 * x2, {1, 1, 0}},
                                {f * y2 * y2, {2, 2, 0}},
                                {f * z2 * z2, {3, 3, 0}},
                                {-2.0f * f * x2 * y2, {1, 2, 0}},
                                {2.0f * f * x2 * z2, {1, 3, 0}}},
                               e, deriv);
    }
    case 7: {
      const auto& sd = PHASE_SETTINGS.STRAIN_DIR;
      const float cosphi = detail_profiles::Direction_Cosine(h, k, l, q, g, sd(1, ph), sd(2, ph), sd(3, ph), sd(4, ph));
      // The fourth power drops the sign of the cosine, so a direction and its opposite broaden
      // alike, and a direction with cosphi = 0 gets none.
      const float cos2 = cosphi * cosphi;
      return Polynomial_Strain({{d0 * cos2 * cos2, {1, 1, 0}}}, e, deriv);
    }
    case 8: {
      const float m = h2 + h * k + k2, f = d0 / q2;
      // The same pattern as model 5, with m for the basal plane and l^2 for the axis; E_3 is again
      // the coupling.
      return Polynomial_Strain({{f * m * m, {1, 1, 0}}, {2.0f * f * m * l2, {1, 2, 3}}, {f * l2 * l2, {2, 2, 0}}}, e,
                               deriv);
    }
    case 9: {
      const float r = h2 + k2 + l2;
      const float r2 = r > 0.0f ? r * r : 1.0f;  // the origin has no direction
      // These terms are linear in the parameters and carry no D0, so T here does not depend on the
      // pattern's unit. An h00 reflection gives E_1, a 00l reflection E_1 + E_2.
      return Polynomial_Strain({{1.0f, {1, 0, 0}},
                                {l2 * l2 / r2, {2, 0, 0}},
                                {(h2 * k2 + k2 * l2) / r2, {3, 0, 0}},
                                {h2 * k2 / r2, {4, 0, 0}}},
                               e, deriv);
    }
    case 10: {
      const float f = d0 / q2;
      // E_1 to E_3 belong to h^2, k^2 and l^2; E_4 to E_6 weight the pairs 12, 13 and 23.
      return Polynomial_Strain({{f * h2 * h2, {1, 1, 0}},
                                {f * k2 * k2, {2, 2, 0}},
                                {f * l2 * l2, {3, 3, 0}},
                                {2.0f * f * h2 * k2, {4, 1, 2}},
                                {2.0f * f * h2 * l2, {5, 1, 3}},
                                {2.0f * f * k2 * l2, {6, 2, 3}}},
                               e, deriv);
    }
    case 11: {
      const float f = d0 / q2;
      // Model 10 with a fourth quantity, h k, whose parameter is E_4; this moves the pair weights
      // up to E_5 to E_8. The last term keeps the sign of h k, so hkl and h-kl can differ.
      return Polynomial_Strain({{f * h2 * h2, {1, 1, 0}},
                                {f * k2 * k2, {2, 2, 0}},
                                {f * l2 * l2, {3, 3, 0}},
                                {f * h2 * k2, {4, 4, 0}},
                                {2.0f * f * h2 * k2, {5, 1, 2}},
                                {2.0f * f * h2 * l2, {6, 1, 3}},
                                {2.0f * f * k2 * l2, {7, 2, 3}},
                                {2.0f * f * h * k * l2, {8, 3, 4}}},
                               e, deriv);
    }
    default:
      // The derivatives stay at the zeros that STRAIN wrote.
      return 0.0f;
  }
}

// Variance of Q propagated from the standard deviations and correlations of
// the cell parameters; T = D0 V / Q^2.
float Cell_Parameter_Strain(float h, float k, float l, float q, float d0, const std::array<float, 16>& e, int32_t n,
                            int32_t ph, Broadening_Derivs* deriv) {
  const auto& cell = PHASE_PATTERN_PARAMETERS.CELL_PAR;
  const float a = cell(ph, 1, n), b = cell(ph, 2, n), c = cell(ph, 3, n), beta = cell(ph, 5, n);
  const int32_t laue = PHASE_SETTINGS.Laue(ph);
  // g holds dQ/dp for the cell parameters in the order of sigma: a, c in the hexagonal branch, a,
  // b, c, beta in the other.
  std::array<float, 4> g{}, sigma{};
  int32_t np;
  // Pairs (i, j) of the correlations in parameter order.
  std::array<std::array<int32_t, 2>, 6> pairs{};
  int32_t npairs;
  if (laue >= 6 && laue <= 12) {
    np = 2;
    // Derivative of Q = 4 (h^2 + hk + k^2)/(3 a^2) + l^2/c^2; a and b vary together, so they count
    // as one parameter.
    g[0] = -8.0f * (h * h + h * k + k * k) / (3.0f * a * a * a);
    g[1] = -2.0f * l * l / (c * c * c);
    pairs[0] = {0, 1};
    npairs = 1;
  } else {
    np = 4;
    const float sb = std::sin(beta * Deg), cb = std::cos(beta * Deg);
    const float s2 = sb * sb;
    // Q = (h^2/a^2 + l^2/c^2 - 2 hl cos(beta)/(ac))/sin^2(beta) + k^2/b^2; at beta = 90 the mixed
    // terms vanish.
    g[0] = (-2.0f * h * h / (a * a * a) + 2.0f * h * l * cb / (a * a * c)) / s2;
    g[1] = -2.0f * k * k / (b * b * b);
    g[2] = (-2.0f * l * l / (c * c * c) + 2.0f * h * l * cb / (a * c * c)) / s2;
    // dQ/d(beta) per degree. The hl term of Q depends on beta through
    // cos(beta)/sin^2(beta), the others through 1/sin^2(beta):
    // dQ/d(beta) = 2 (hl/(ac) + (k^2/b^2 - Q) cos(beta)) / sin(beta).
    g[3] = 2.0f * (h * l / (a * c) + (k * k / (b * b) - q) * cb) / sb * Deg;
    pairs = {{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}};
    npairs = 6;
  }
  for (int32_t i = 0; i < np; ++i) sigma[static_cast<size_t>(i)] = e[static_cast<size_t>(i + 1)];
  const float f = d0 / (q * q);
  float v = 0.0f;
  for (int32_t i = 0; i < np; ++i) {
    const float sg = sigma[static_cast<size_t>(i)] * g[static_cast<size_t>(i)];
    // Squares first, cross terms below. With sigma g of 3 and 4 and rho = 0.5, V = 9 + 16 + 12 =
    // 37; rho = 1 gives 49 = (3 + 4)^2.
    v += sg * sg;
    if (deriv) (*deriv)[static_cast<size_t>(i)] += f * 2.0f * sg * g[static_cast<size_t>(i)];
  }
  for (int32_t m = 0; m < npairs; ++m) {
    const auto [i, j] = pairs[static_cast<size_t>(m)];
    // The correlations follow the np deviations: e[3] for two parameters, e[5] to e[10] for four.
    const float angle = e[static_cast<size_t>(np + m + 1)];
    // The parameter is an angle in degrees, not the correlation: its sine cannot leave -1 to 1
    // whatever value a refinement reaches. 30 stands for 0.5; at 90 the derivative by the angle is
    // 0.
    const float rho = std::sin(angle * Deg);
    const float gg = g[static_cast<size_t>(i)] * g[static_cast<size_t>(j)];
    const float si = sigma[static_cast<size_t>(i)], sj = sigma[static_cast<size_t>(j)];
    v += 2.0f * rho * si * sj * gg;
    if (deriv) {
      (*deriv)[static_cast<size_t>(i)] += f * 2.0f * rho * sj * gg;
      (*deriv)[static_cast<size_t>(j)] += f * 2.0f * rho * si * gg;
      (*deriv)[static_cast<size_t>(np + m)] += f * 2.0f * std::cos(angle * Deg) * Deg * si * sj * gg;
    }
  }
  return f * v;
}

}  // namespace

// Fills m in the order of the strain parameters, m[j] going with Strain_(j+1), and returns how
// many terms count. Reordering a list would give refined values to other terms.
int32_t Quartic_Terms(int32_t laue, float h, float k, float l, bool r3m_form, std::array<float, 15>& m) {
  const float h2 = h * h, k2 = k * k, l2 = l * l;
  const float hk = h2 + h * k + k2;
  // An unknown class then returns 0 with m cleared; the shorter lists below zero their unused tail
  // themselves.
  m.fill(0.0f);
  switch (laue) {
    case 1:
      m = {h2 * h2,     k2 * k2,     l2 * l2,     h2 * k2,     h2 * l2,     k2 * l2,     h2 * k * l,  h * k2 * l,
           h * k * l2, h2 * h * k, h2 * h * l, h * k2 * k, h * l2 * l, k * l2 * l, k2 * k * l};
      return 15;
    case 2:
      m = {h2 * h2, k2 * k2, l2 * l2, h2 * k2, h2 * l2, k2 * l2, h * k2 * l, h2 * h * l, h * l2 * l};
      return 9;
    // Class 2 with the other unique axis: the odd powers pair h with k instead of h with l.
    case -2:
      m = {h2 * h2, k2 * k2, l2 * l2, h2 * k2, h2 * l2, k2 * l2, h * k * l2, h2 * h * k, h * k2 * k};
      return 9;
    case 3:
      m = {h2 * h2, k2 * k2, l2 * l2, h2 * k2, h2 * l2, k2 * l2};
      return 6;
    case 4:
    case 5:
      m = {h2 * h2 + k2 * k2, l2 * l2, h2 * k2, (h2 + k2) * l2};
      return 4;
    case 6:
    case 7: {
      // The general form changes sign when h and k are swapped, the r3m form does not: for 111 the
      // general one gives 0, the r3m one 1/1.5 = 0.667.
      const float fourth = laue == 7 && r3m_form ? h2 * k * l - h * k2 * l + h2 * h * l / 1.5f
                                                 : h2 * k * l - h * k2 * l + (h2 * h * l - k2 * k * l) / 1.5f;
      m = {hk * hk, l2 * l2, hk * l2, fourth};
      return 4;
    }
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
      m = {hk * hk, l2 * l2, hk * l2};
      return 3;
    case 13:
    case 14:
      m = {h2 * h2 + k2 * k2 + l2 * l2, h2 * k2 + h2 * l2 + k2 * l2};
      return 2;
    default:
      return 0;
  }
}

// q divides by its square in most forms, so it must not be 0. deriv may be null, which skips the
// derivatives.
void STRAIN(int32_t n, int32_t reflection, float h, float k, float l, int32_t ph, float& t, float q,
            const Reciprocal_Metric& metric, Broadening_Derivs* deriv) {
  if (deriv) deriv->fill(0.0f);
  t = 0.0f;
  // Checked after the outputs are cleared, so the caller gets T = 0 if the message returns.
  if (reflection > RUN_ARRAYS.MaxREFLX) {
    STOP_MESSAGE("  Too many reflections passed to STRAIN!", 1);
    return;
  }
  float d0 = 0.0f;
  switch (PATTERN_SETTINGS.Uni(n)) {
    case 0: d0 = 1.8203743e-4f; break;  // 8 ln2 (180/pi)^2 1e-8
    case 1: {
      // With dtt1 = 1000, D0 = 2.5e-9 * 1e6 = 2.5e-3; the next case is linear in dtt1 and gives
      // 1e-5.
      const float dtt1 = PATTERN_SETTINGS.EFFECTIVE_DTT(1, n);
      d0 = 2.5e-9f * dtt1 * dtt1;
      break;
    }
    case 2: d0 = 1e-8f * PATTERN_SETTINGS.EFFECTIVE_DTT(1, n); break;
    // D0 stays 0, which makes T vanish in every form but special model 9.
    default: break;
  }
  std::array<float, 16> e{};  // e[j] = Strain_j
  for (int32_t j = 1; j <= 15; ++j)
    e[static_cast<size_t>(j)] = PHASE_PATTERN_PARAMETERS.PHASE_PAR(ph, profile_slot::Strain1 + j - 1, n);
  const int32_t family = PHASE_SETTINGS.Str(ph);
  const int32_t model = PHASE_SETTINGS.Strain_Model(ph);

  // Family 1 with a model outside these values does not stop here; it runs on to the
  // cell-parameter form at the end.
  if (family == 1 && (model == -2 || (model >= 1 && model <= 14))) {
    std::array<float, 15> m{};
    const int32_t nt = Quartic_Terms(model == 7 ? 6 : model, h, k, l, false, m);
    const float dq = d0 / (q * q);
    for (int32_t j = 0; j < nt; ++j) {
      // T is linear in the quartic parameters, so each derivative is just the term's coefficient
      // and does not depend on the current value.
      t += dq * e[static_cast<size_t>(j + 1)] * m[static_cast<size_t>(j)];
      if (deriv) (*deriv)[static_cast<size_t>(j)] = dq * m[static_cast<size_t>(j)];
    }
    return;
  }
  if (family == 4) {
    const Harmonic_Set set = Strain_Harmonic_Set(model);
    Harmonic_Values f{};
    const int32_t nf = Harmonic_Functions(set, Broadening_Direction(h, k, l, q, PHASE_SETTINGS.PHASE_CELL(ph)), f);
    // The sum is squared, so its sign does not matter to T, and at sum = 0 the derivatives vanish
    // as well.
    float sum = 0.0f;
    for (int32_t j = 0; j < nf; ++j) sum += e[static_cast<size_t>(j + 1)] * f[static_cast<size_t>(j)];
    t = d0 * sum * sum;
    // dT/dp_j of T = D0 sum^2 (no further factor of Q^2).
    if (deriv)
      for (int32_t j = 0; j < nf; ++j) (*deriv)[static_cast<size_t>(j)] = 2.0f * d0 * sum * f[static_cast<size_t>(j)];
    return;
  }
  if (family == 0) {
    t = Special_Strain(model, h, k, l, q, d0, e, n, ph, metric, deriv);
    return;
  }
  // Reached by families other than 0 and 4, and by family 1 when its model has no quartic form.
  t = Cell_Parameter_Strain(h, k, l, q, d0, e, n, ph, deriv);
}

}  // namespace brovenix
