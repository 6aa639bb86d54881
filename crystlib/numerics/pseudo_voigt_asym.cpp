// Pseudo-Voigt with axial-divergence asymmetry: set-up per reflection (cached
// in Asym_Setup), Gauss-Legendre quadrature of the weighted pseudo-Voigt over
// the asymmetric range, and the component shapes.
#include <algorithm>
#include <cmath>

#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/numerics/zorl_pseudo_voigt_asym.h"

namespace zorl {

namespace {

constexpr float Pi_F = 3.14159265f;
constexpr float Half_Pi_F = 1.5707964f;

struct Shape {
  float g = 0, dg_dx0 = 0, dg_dh = 0;
  float l = 0, dl_dx0 = 0, dl_dh = 0;
};

Shape component_shapes(float x, float x0, float h) {
  Shape s;
  const float delta = x - x0;
  if (std::abs(delta) / h <= 6.0f) {
    const float t = 1.6651093f * delta / h;
    const float u = t * t;
    s.g = 0.93943727f * std::exp(-u) / h;
    s.dg_dx0 = 5.545178f * delta * s.g / (h * h);
    s.dg_dh = (2.0f * u - 1.0f) * s.g / h;
  }
  const float e = h * h + 4.0f * delta * delta;
  s.l = 0.63661975f * h / e;
  s.dl_dx0 = 5.092958f * h * delta / (e * e);
  s.dl_dh = 0.63661975f * (4.0f * delta * delta - h * h) / (e * e);
  return s;
}

// P_n(x) and P_n'(x) by the three-term recurrence.
void legendre(int n, long double x, long double& p, long double& dp) {
  long double p0 = 1, p1 = x;
  for (int k = 2; k <= n; ++k) {
    const long double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
    p0 = p1;
    p1 = p2;
  }
  p = p1;
  dp = n * (x * p1 - p0) / (x * x - 1);
}

// Positive half of the n-point Gauss-Legendre rule, nodes ascending, by
// Newton iteration on P_n in long double.
void legendre_half_rule(int n, float* nodes, float* weights) {
  const int half = n / 2;
  for (int i = 1; i <= half; ++i) {
    long double x = std::cos(3.14159265358979323846L * (i - 0.25L) / (n + 0.5L));
    long double p = 0, dp = 0;
    for (int iter = 0; iter < 100; ++iter) {
      legendre(n, x, p, dp);
      const long double dx = p / dp;
      x -= dx;
      if (std::abs(dx) < 1e-19L) break;
    }
    legendre(n, x, p, dp);
    // i = 1 is the largest node; store ascending.
    nodes[half - i] = static_cast<float>(x);
    weights[half - i] = static_cast<float>(2.0L / ((1 - x * x) * dp * dp));
  }
}

// The older engine build converts angles by dividing and multiplying by
// 57.29578, drops the plateau only for exact zeros or |S_e - D_e| < 1e-5,
// chooses the half-sum form by the switch alone and replaces a non-positive
// normalisation by 1.
struct Variant {
  bool older = false;
  float to_rad(float deg) const { return older ? deg / Degrees_Per_Radian_F : deg * Radians_Per_Degree_F; }
};

void asym_setup(float two_theta_b, float r, float s, int32_t sum_diff_switch, Variant var = {}) {
  Asym_Setup_Type& a = Asym_Setup;
  a.Key_TwoTheta = two_theta_b;
  a.Key_R = r;
  a.Key_S = s;

  const float tth = var.older ? two_theta_b / Degrees_Per_Radian_F : two_theta_b * Radians_Per_Degree_F;
  const float c2 = std::cos(tth);
  a.Cos_TwoTheta = c2;

  if ((sum_diff_switch & 1) != 0 || (!var.older && s < 2.0e-4f)) {
    a.Se = (r - s) / 2.0f;
    a.De = (r + s) / 2.0f;
  } else {
    a.Se = r;
    a.De = s;
  }
  const float se = a.Se, de = a.De;
  a.Sum = se + de;

  // Inflection angle computed from the effective parameters.
  const float q = c2 * std::sqrt((se - de) * (se - de) + 1.0f);
  float phi_i_rad;
  float phi_i_deg;
  if (std::abs(q) <= 1.0f && std::abs(c2) < std::abs(q)) {
    phi_i_rad = std::acos(q);
    phi_i_deg = phi_i_rad * Degrees_Per_Radian_F;
  } else {
    phi_i_rad = var.to_rad(two_theta_b);
    phi_i_deg = two_theta_b;
  }
  a.Cos_Inflection = std::cos(phi_i_rad);
  float s_i = std::sin(phi_i_rad);

  const bool equal_parameters = var.older ? std::abs(se - de) < 1.0e-5f : std::abs(se - de) <= 2.0e-4f;
  const bool no_plateau = var.older ? (se == 0.0f || de == 0.0f || equal_parameters)
                                    : (std::abs(se) <= 1.0e-6f || std::abs(de) <= 1.0e-6f || equal_parameters);
  if (no_plateau) {
    a.TwoPhi_I = two_theta_b;
    phi_i_rad = var.to_rad(two_theta_b);
    s_i = std::sin(phi_i_rad);
  } else {
    a.TwoPhi_I = phi_i_deg;
  }

  const float m = c2 * std::sqrt(a.Sum * a.Sum + 1.0f);
  float phi_m_rad;
  if (std::abs(m) <= 1.0f)
    phi_m_rad = std::acos(m);
  else if (m > 1.0f)
    phi_m_rad = 0.0f;
  else
    phi_m_rad = Pi_F;
  a.TwoPhi_M = (m > 1.0f) ? 0.0f : (m < -1.0f ? 180.0f : phi_m_rad * Degrees_Per_Radian_F);

  const float big_phi_m = Axial_Weight_Integral(phi_m_rad, tth);
  const float s_m = std::sin(phi_m_rad);
  const float j = 0.5f / de;
  const float z = 2.0f * j;
  auto psi = [](float sn) { return 0.25f * (std::log(std::abs(1.0f + sn)) - std::log(std::abs(sn - 1.0f))); };
  const float psi_i = psi(s_i), psi_m = psi(s_m);

  if (equal_parameters) {
    a.Norm = (Half_Pi_F - big_phi_m) - z * (psi_i - psi_m);
    a.dNorm_dSe = j * (Half_Pi_F - big_phi_m);
    a.dNorm_dDe = j * (Half_Pi_F - big_phi_m) - z * a.Norm;
  } else {
    const float big_phi_i = no_plateau ? Half_Pi_F : Axial_Weight_Integral(phi_i_rad, tth);
    a.Norm =
        a.Sum * j * (big_phi_i - big_phi_m) - z * (psi_i - psi_m) + (std::min(se, de) / de) * (Half_Pi_F - big_phi_i);
    const float a1 = j * (big_phi_i - big_phi_m);
    const float a2 = static_cast<float>(double(j) * (3.141592653589793 - double(big_phi_m) - double(big_phi_i)));
    if (se > de) {
      a.dNorm_dSe = a1;
      a.dNorm_dDe = a2 - z * a.Norm;
    } else {
      a.dNorm_dSe = a2;
      a.dNorm_dDe = a1 - z * a.Norm;
    }
  }

  if (var.older && a.Norm <= 0.0f) a.Norm = 1.0f;

  // Rule size: about one node per millidegree of asymmetric range.
  const int k = static_cast<int>(1000.0f * (two_theta_b - a.TwoPhi_M));
  int rule = 13;
  for (int i = 0; i < 13; ++i) {
    if (k <= Rule_Sizes[i]) {
      rule = i;
      break;
    }
  }
  a.N_Rule = Rule_Sizes[rule];
  a.Half_Rule = a.N_Rule / 2;
  a.Offset = Rule_Starts[rule] - a.Half_Rule;
}

bool setup_is_stale(float two_theta_b, float r, float s) {
  return std::abs(two_theta_b - Asym_Setup.Key_TwoTheta) > 1.0e-6f || std::abs(r - Asym_Setup.Key_R) > 1.0e-6f ||
         std::abs(s - Asym_Setup.Key_S) > 1.0e-6f;
}

// Where a node of the cached rule lies: the rule spans [2phi_m, 2theta_B],
// the weight is cut to 0 where cos^2(2phi) - cos^2(2theta_B) is too small
// (next to 2theta_B), and a node below the plateau edge takes the plateau's
// form of the weight.
struct Node_Frame {
  float mid = 0, half = 0, plateau = 0;
};
Node_Frame node_frame(const Asym_Setup_Type& a) {
  return {(a.Key_TwoTheta + a.TwoPhi_M) / 2.0f, (a.Key_TwoTheta - a.TwoPhi_M) / 2.0f, std::abs(a.TwoPhi_I - a.TwoPhi_M)};
}
struct Node {
  float two_phi = 0, c = 0, diff = 0, rho = 0;
  bool below_plateau = false;
};
Node node_at(const Asym_Setup_Type& a, const Node_Frame& fr, float xi, int side, Variant var) {
  Node nd;
  nd.two_phi = side == 0 ? fr.mid + xi * fr.half : fr.mid - xi * fr.half;
  float c = var.older ? static_cast<float>(std::cos(double(nd.two_phi / Degrees_Per_Radian_F)))
                      : static_cast<float>(std::cos(double(nd.two_phi) * Radians_Per_Degree));
  if (std::abs(c) < 1.0e-15f) c = 1.0e-15f;
  nd.c = c;
  const float c2 = a.Cos_TwoTheta;
  nd.diff = c * c - c2 * c2;
  nd.rho = nd.diff > 1.0e-5f ? std::abs(c2) / std::sqrt(nd.diff) : 0.0f;
  nd.below_plateau = std::abs(nd.two_phi - a.TwoPhi_M) <= fr.plateau;
  return nd;
}

// Quadrature sums of one point over the cached set-up.
// With derivatives: the sums of the weight's derivatives with respect to
// S_e and D_e (w_s, w_d) and of the weight times the profile (a_s, a_d), and
// the same for the motion of the nodes when the lowest angle moves (m_w, m_v:
// per degree of 2phi_m).
struct Quadrature_Sums {
  float w = 0, v = 0, v_pos = 0, v_h = 0, v_eta = 0, a_s = 0, a_d = 0;
  double w_s = 0, w_d = 0, m_w = 0, m_v = 0;
};

Quadrature_Sums integrate(float x, float eta, float fwhm, bool with_derivatives, Variant var = {}) {
  const Asym_Setup_Type& a = Asym_Setup;
  Quadrature_Sums q;
  const Node_Frame fr = node_frame(a);
  const float min_sd = (double(a.Se) > double(a.De)) ? a.De : a.Se;
  const bool d_larger = double(a.De) > double(a.Se);
  const int first = a.Offset + a.Half_Rule + 1;  // entries Rule_Starts+1 .. Rule_Starts+n/2
  for (int idx = first; idx < first + a.Half_Rule; ++idx) {
    const float xi = Gauss_Legendre_Nodes[idx];
    const float wt = Gauss_Legendre_Weights[idx];
    for (int side = 0; side < 2; ++side) {
      const Node nd = node_at(a, fr, xi, side, var);
      const float two_phi = nd.two_phi, c = nd.c, diff = nd.diff, rho = nd.rho;
      const bool below_plateau = nd.below_plateau;
      // The weight is positive on both sides of 90 degrees (c < 0 beyond):
      // a plateau weighted with the sign of c against the rest weighted by
      // a magnitude would let the two cancel in the normalising sum.
      const float g = !below_plateau ? 2.0f * min_sd * rho / std::abs(c) : std::abs((a.Sum * rho - 1.0f) / c);
      const Shape sh = component_shapes(x, two_phi, fwhm);
      const float p = (1.0f - eta) * sh.g + eta * sh.l;
      const float gw = g * wt;
      q.w += gw;
      q.v += p * gw;
      if (!with_derivatives) continue;
      q.v_pos += ((1.0f - eta) * sh.dg_dx0 + eta * sh.dl_dx0) * gw;
      q.v_h += ((1.0f - eta) * sh.dg_dh + eta * sh.dl_dh) * gw;
      q.v_eta += (sh.l - sh.g) * gw;
      // Weight derivatives: rho/c for both parameters below the plateau,
      // 2 rho/c for the smaller one on it (the same split as the weight),
      // with the sign of what is inside the magnitude.
      const float sign = (below_plateau ? (a.Sum * rho - 1.0f) / c : c) < 0.0f ? -1.0f : 1.0f;
      const float t = sign * wt * rho * p / c;
      const double dw = sign * double(wt) * rho / c;
      if (below_plateau) {
        q.a_s += t;
        q.a_d += t;
        q.w_s += dw;
        q.w_d += dw;
      } else if (d_larger) {
        q.a_s += 2.0f * t;
        q.w_s += 2.0 * dw;
      } else {
        q.a_d += 2.0f * t;
        q.w_d += 2.0 * dw;
      }
      // The nodes sit at fixed fractions of [2phi_m, 2theta_B]: moving 2phi_m
      // by one degree moves this node by (1 -+ xi)/2 degrees.
      if (rho > 0.0f) {
        const double cd = c, rd = rho;
        // dc/d(2phi), per degree
        const double dc = -std::sin(double(two_phi) * Radians_Per_Degree) * Radians_Per_Degree;
        const double drho = -rd * cd * dc / double(diff);
        double dg;
        if (below_plateau) {
          dg = double(sign) * (double(a.Sum) * drho / cd - (double(a.Sum) * rd - 1.0) * dc / (cd * cd));
        } else {
          dg = double(sign) * 2.0 * double(min_sd) * (drho / cd - rd * dc / (cd * cd));
        }
        const double dp_dphi = (1.0f - eta) * sh.dg_dx0 + eta * sh.dl_dx0;
        const double move = side == 0 ? (1.0 - xi) / 2.0 : (1.0 + xi) / 2.0;
        q.m_w += double(wt) * dg * move;
        q.m_v += double(wt) * (dg * p + double(g) * dp_dphi) * move;
      }
    }
  }
  return q;
}

}  // namespace

void Gaussian_With_Derivatives(float x, float x0, float fwhm, float& dg_dx0, float& dg_dfwhm, float& g) {
  const Shape s = component_shapes(x, x0, fwhm);
  dg_dx0 = s.dg_dx0;
  dg_dfwhm = s.dg_dh;
  g = s.g;
}

void Lorentzian_With_Derivatives(float x, float x0, float fwhm, float& dl_dx0, float& dl_dfwhm, float& l) {
  const Shape s = component_shapes(x, x0, fwhm);
  dl_dx0 = s.dl_dx0;
  dl_dfwhm = s.dl_dh;
  l = s.l;
}

void Pseudo_Voigt_With_Derivatives(float x, float x0, float eta, float fwhm, float& dp_dx0, float& dp_dfwhm,
                                   float& dp_deta, float& p) {
  const Shape s = component_shapes(x, x0, fwhm);
  p = eta * s.l + (1.0f - eta) * s.g;
  dp_dx0 = eta * s.dl_dx0 + (1.0f - eta) * s.dg_dx0;
  dp_dfwhm = eta * s.dl_dh + (1.0f - eta) * s.dg_dh;
  dp_deta = s.l - s.g;
}

float Axial_Weight_Integral(float y, float t) {
  if (std::abs(y - t) < 1.0e-5f) return Half_Pi_F;
  const float s = std::sin(y);
  const float st = std::sin(t);
  const float a = (s - st * st) / std::abs(st * (s - 1.0f));
  const float b = -(st * st + s) / std::abs(st * (s + 1.0f));
  return 0.5f * (std::asin(std::min(1.0f, a)) - std::asin(std::max(-1.0f, b)));
}

float Half_Secant_Integral(float y) {
  const float s = std::sin(y);
  return 0.25f * (std::log(std::abs(1.0f + s)) - std::log(std::abs(s - 1.0f)));
}

void Init_Asym_Quadrature() {
  Gauss_Legendre_Nodes[0] = 0.0f;
  Gauss_Legendre_Weights[0] = 0.0f;
  for (int i = 0; i < 14; ++i)
    legendre_half_rule(Rule_Sizes[i], &Gauss_Legendre_Nodes[Rule_Starts[i] + 1],
                       &Gauss_Legendre_Weights[Rule_Starts[i] + 1]);
  Quadrature_Ready = true;
}

void Pseudo_Voigt_Asym(float eta, float fwhm, float r, float s, float x, float two_theta_b, float& dp_dpos,
                       float& dp_dfwhm, float& dp_deta, float& dp_dr, float& dp_ds, float& p, int32_t asym_on,
                       int32_t sum_diff_switch) {
  if ((asym_on & 1) == 0 || std::abs(two_theta_b - 90.0f) < 0.4f) {
    Pseudo_Voigt_With_Derivatives(x, two_theta_b, eta, fwhm, dp_dpos, dp_dfwhm, dp_deta, p);
    dp_dr = 0.0f;
    dp_ds = 0.0f;
    return;
  }
  if (setup_is_stale(two_theta_b, r, s)) asym_setup(two_theta_b, r, s, sum_diff_switch);
  const Asym_Setup_Type& a = Asym_Setup;
  const Quadrature_Sums q = integrate(x, eta, fwhm, true);

  if (std::abs(q.w) <= 1.0e-6f) {
    p = dp_dpos = dp_dfwhm = dp_deta = 0.0f;
  } else {
    p = q.v / q.w;
    dp_dpos = q.v_pos / q.w;
    dp_dfwhm = q.v_h / q.w;
    dp_deta = q.v_eta / q.w;
  }
  float dp_dse = 0.0f, dp_dde = 0.0f;
  // P is the ratio of two quadrature sums, V / W, so its derivatives are
  // those of the same sums: (dV - P dW) / W for the weight's own dependence
  // on S_e and D_e, plus the motion of the nodes with 2phi_m, which depends
  // on S_e + D_e. The analytic normalisation would not do: the quadrature
  // of the singular weight misses part of its integral, and the ratio of the
  // analytic derivative to it differs most for the larger parameter. With no
  // weight at all there is nothing to differentiate.
  if (std::abs(q.w) > 1.0e-6f) {
    const double w = q.w, pd = p;
    double nodes = 0.0;
    const double m = double(a.Cos_TwoTheta) * std::sqrt(double(a.Sum) * a.Sum + 1.0);
    if (std::abs(m) < 1.0) {
      // cos(2phi_m) = cos(2theta_B) sqrt(Sum^2 + 1); degrees of 2phi_m per unit
      // of Sum.
      const double dphim_dsum = -double(a.Cos_TwoTheta) * a.Sum / std::sqrt(double(a.Sum) * a.Sum + 1.0) /
                                std::sqrt(1.0 - m * m) / Radians_Per_Degree;
      nodes = (q.m_v - pd * q.m_w) / w * dphim_dsum;
    }
    dp_dse = static_cast<float>((q.a_s - pd * q.w_s) / w + nodes);
    dp_dde = static_cast<float>((q.a_d - pd * q.w_d) / w + nodes);
  }
  // The half-sum form was chosen in the set-up by the same rule.
  if ((sum_diff_switch & 1) != 0 || s < 2.0e-4f) {
    dp_dr = (dp_dse + dp_dde) / 2.0f;
    dp_ds = (dp_dde - dp_dse) / 2.0f;
  } else {
    dp_dr = dp_dse;
    dp_ds = dp_dde;
  }
}

Asym_Layout Asym_Node_Layout(float two_theta_b, float r, float s, int32_t sum_diff_switch) {
  if (!Quadrature_Ready) Init_Asym_Quadrature();
  if (setup_is_stale(two_theta_b, r, s)) asym_setup(two_theta_b, r, s, sum_diff_switch);
  const Asym_Setup_Type& a = Asym_Setup;
  const Node_Frame fr = node_frame(a);
  Asym_Layout out;
  out.rule = a.N_Rule;
  const int first = a.Offset + a.Half_Rule + 1;
  for (int idx = first; idx < first + a.Half_Rule; ++idx)
    for (int side = 0; side < 2; ++side) {
      const Node nd = node_at(a, fr, Gauss_Legendre_Nodes[idx], side, Variant{});
      out.nodes.push_back(nd.rho == 0.0f ? Asym_Node::Cut : nd.below_plateau ? Asym_Node::Plateau : Asym_Node::Beyond);
    }
  return out;
}

void Pseudo_Voigt_Asym_Array(const float* x, std::ptrdiff_t x_stride, float* p, std::ptrdiff_t p_stride, int32_t n,
                             float two_theta_b, float eta, float fwhm, float s_l, float d_l) {
  const bool asymmetric = std::abs(s_l) + std::abs(d_l) >= 1.0e-5f && std::abs(two_theta_b - 90.0f) >= 0.4f;
  if (!asymmetric) {
    for (int32_t i = 0; i < n; ++i) {
      float d1, d2, d3;
      Pseudo_Voigt_With_Derivatives(x[i * x_stride], two_theta_b, eta, fwhm, d1, d2, d3, p[i * p_stride]);
    }
    return;
  }
  // The half-sum form applies exactly when D_L < 2e-4, as with switch 0.
  if (setup_is_stale(two_theta_b, s_l, d_l)) asym_setup(two_theta_b, s_l, d_l, 0);
  for (int32_t i = 0; i < n; ++i) {
    const Quadrature_Sums q = integrate(x[i * x_stride], eta, fwhm, false);
    p[i * p_stride] = std::abs(q.w) <= 1.0e-6f ? 0.0f : q.v / q.w;
  }
}

void Pseudo_Voigt_Asym_Array(std::span<const float> x, std::span<float> p, float two_theta_b, float eta, float fwhm,
                             float s_l, float d_l) {
  const auto n = static_cast<int32_t>(std::min(x.size(), p.size()));
  Pseudo_Voigt_Asym_Array(x.data(), 1, p.data(), 1, n, two_theta_b, eta, fwhm, s_l, d_l);
}

void Pseudo_Voigt_Asym_Older_Build(float eta, float fwhm, float r, float s, float x, float two_theta_b, float& dp_dpos,
                                   float& dp_dfwhm, float& dp_deta, float& dp_dr, float& dp_ds, float& p,
                                   int32_t asym_on, int32_t sum_diff_switch) {
  if ((asym_on & 1) == 0) {
    Pseudo_Voigt_With_Derivatives(x, two_theta_b, eta, fwhm, dp_dpos, dp_dfwhm, dp_deta, p);
    dp_dr = 0.0f;
    dp_ds = 0.0f;
    return;
  }
  const Variant older{true};
  if (setup_is_stale(two_theta_b, r, s)) asym_setup(two_theta_b, r, s, sum_diff_switch, older);
  const Asym_Setup_Type& a = Asym_Setup;
  const Quadrature_Sums q = integrate(x, eta, fwhm, true, older);
  const float w = q.w == 0.0f ? 1.0f : q.w;  // no guard: a zero weight sum becomes 1
  const float norm = a.Norm <= 0.0f ? 1.0f : a.Norm;
  p = q.v / w;
  dp_dpos = q.v_pos / w;
  dp_dfwhm = q.v_h / w;
  dp_deta = q.v_eta / w;
  const float dp_dse = q.a_s / w - a.dNorm_dSe * p / norm;
  const float dp_dde = q.a_d / w - a.dNorm_dDe * p / norm - p / a.De;
  if ((sum_diff_switch & 1) != 0) {
    dp_dr = (dp_dse + dp_dde) / 2.0f;
    dp_ds = (dp_dde - dp_dse) / 2.0f;
  } else {
    dp_dr = dp_dse;
    dp_ds = dp_dde;
  }
}

}  // namespace zorl
