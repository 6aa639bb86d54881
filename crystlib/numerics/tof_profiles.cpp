// Back-to-back exponential and Ikeda-Carpenter time-of-flight peak shapes
// convolved with a pseudo-Voigt. The Gaussian parts are sums of products
// exp(u) erfc(y), the Lorentzian parts of -(2/pi) Im[exp(p) E1(p)].
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

#include "crystlib/numerics/zorl_error_functions.h"
#include "crystlib/numerics/zorl_tof_profiles.h"

namespace zorl {

namespace {

constexpr double Inv_8_Ln2 = 0.18033688011112042;   // sigma^2 = H^2 / (8 ln 2)
constexpr double Inv_4_Ln2 = 0.36067376022224085;   // d sigma^2 / dH = H / (4 ln 2)
constexpr double Two_Over_Pi = 0.6366197723675814;
constexpr double Sqrt_Pi = 1.7724538509055159;

// exp(u) erfc(y) and exp(u) erfc'(y) and the partial derivatives of the first
// with respect to the rate g, the offset delta and the variance, for the
// decay form u = (g/2)(g sigma^2 - 2 delta), y = (g sigma^2 - delta)/s.
struct Gauss_Term {
  double value = 0, d_rate = 0, d_delta = 0, d_sig2 = 0;
};

Gauss_Term decay_term(double g, double delta, double sig2, double s, bool single_exponent, bool asymptotic) {
  double u = 0.5 * g * (g * sig2 - 2.0 * delta);
  if (single_exponent) {
    const float gf = static_cast<float>(g);
    u = 0.5f * gf * (gf * static_cast<float>(sig2) - 2.0f * static_cast<float>(delta));
  }
  const double y = (g * sig2 - delta) / s;
  const int n = Exp_Split_Count(u);
  const double factor = std::exp(u / n);
  double p = Erfc_Approx_Dp(y);
  double e = Erfc_Derivative_Dp(y);
  for (int i = 0; i < n; ++i) {
    p *= factor;
    e *= factor;
  }
  if (asymptotic && y >= 27.0) {
    // erfc(y) has underflowed here; its asymptotic series keeps the product.
    const double m = 2.0 * y * y;
    p = std::exp(u - y * y) / (Sqrt_Pi * y) * (1.0 - 1.0 / m + 3.0 / (m * m) - 15.0 / (m * m * m));
  }
  Gauss_Term t;
  t.value = p;
  t.d_rate = p * (g * sig2 - delta) + e * sig2 / s;
  t.d_delta = -g * p - e / s;
  t.d_sig2 = 0.5 * p * g * g + e * (g / s - y / (2.0 * sig2));
  return t;
}

// The rise form (u = (g/2)(g sigma^2 + 2 delta)) is the decay form at -delta.
Gauss_Term rise_term(double g, double delta, double sig2, double s, bool single_exponent) {
  Gauss_Term t = decay_term(g, -delta, sig2, s, single_exponent, false);
  t.d_delta = -t.d_delta;
  return t;
}

// -(2/pi) Im[exp(p) E1(p)] for p = g (-delta + i H/2) and its partial
// derivatives. d(exp(p)E1(p))/dp = exp(p)E1(p) - 1/p; the 1/p parts of the
// delta and H derivatives are kept apart (inv_*) because they cancel between
// the two terms of a back-to-back shape; the one of the rate derivative is
// real and drops out.
struct Lorentz_Term {
  double value = 0, d_rate = 0, d_delta = 0, d_fwhm = 0, inv_delta = 0, inv_fwhm = 0;
};

Lorentz_Term decay_lorentz(double g, double delta, double fwhm) {
  const std::complex<double> w(-delta, 0.5 * fwhm);
  const std::complex<double> p = g * w;
  const std::complex<double> f = Scaled_E1_Complex(p);
  Lorentz_Term t;
  t.value = -Two_Over_Pi * f.imag();
  t.d_rate = -Two_Over_Pi * (f * w).imag();
  t.d_delta = Two_Over_Pi * g * f.imag();
  t.d_fwhm = -0.5 * Two_Over_Pi * g * f.real();
  const std::complex<double> inv = 1.0 / w;
  t.inv_delta = -Two_Over_Pi * inv.imag();
  t.inv_fwhm = 0.5 * Two_Over_Pi * inv.real();
  return t;
}

Lorentz_Term rise_lorentz(double g, double delta, double fwhm) {
  Lorentz_Term t = decay_lorentz(g, -delta, fwhm);
  t.d_delta = -t.d_delta;
  t.inv_delta = -t.inv_delta;
  return t;
}

}  // namespace

int Exp_Split_Count(double u) {
  const double q = u / 400.0;
  if (!(q >= 1.5)) return 1;  // negative, small, rounding to 1, or NaN
  // Halves away from zero; capped far beyond any finite product.
  return static_cast<int>(std::min(std::round(q), 1.0e6));
}

void Back_To_Back_Pseudo_Voigt(float delta, float alpha, float beta, float fwhm, float eta, float& omega,
                               float* deriv) {
  const double d = delta, a = alpha, b = beta, h = fwhm, et = eta;
  const double sig2 = h * h * Inv_8_Ln2;
  const double s = std::sqrt(2.0 * sig2);
  const double norm = a * b / (2.0 * (a + b));
  const Gauss_Term rise = rise_term(a, d, sig2, s, false);
  const Gauss_Term decay = decay_term(b, d, sig2, s, false, false);
  const double omega_g = norm * (rise.value + decay.value);

  double omega_l = 0.0;
  Lorentz_Term lr, ld;
  if (Lorentzian_Part_On) {
    lr = rise_lorentz(a, d, h);
    ld = decay_lorentz(b, d, h);
    omega_l = norm * (lr.value + ld.value);
  }
  const double value = Lorentzian_Part_On ? (1.0 - et) * omega_g + et * omega_l : omega_g;
  omega = static_cast<float>(value);
  if (deriv == nullptr) return;

  const double sum2 = 2.0 * (a + b) * (a + b);
  const double dn_da = b * b / sum2;
  const double dn_db = a * a / sum2;
  const double wg = Lorentzian_Part_On ? 1.0 - et : 1.0;
  double d_a = 0, d_b = 0, d_d = 0, d_h = 0;
  if (omega_g > 1.0e-30) {
    const double dsig2_dh = Inv_4_Ln2 * h;
    d_a += wg * (dn_da * (rise.value + decay.value) + norm * rise.d_rate);
    d_b += wg * (dn_db * (rise.value + decay.value) + norm * decay.d_rate);
    d_d += wg * norm * (rise.d_delta + decay.d_delta);
    d_h += wg * norm * (rise.d_sig2 + decay.d_sig2) * dsig2_dh;
  }
  if (Lorentzian_Part_On) {
    d_a += et * (dn_da * (lr.value + ld.value) + norm * lr.d_rate);
    d_b += et * (dn_db * (lr.value + ld.value) + norm * ld.d_rate);
    d_d += et * norm * (lr.d_delta + ld.d_delta);
    d_h += et * norm * (lr.d_fwhm + ld.d_fwhm);
  }
  deriv[0] = static_cast<float>(d_a);
  deriv[1] = static_cast<float>(d_b);
  deriv[2] = static_cast<float>(d_d);
  deriv[3] = static_cast<float>(d_h / (Inv_4_Ln2 * h));
  deriv[4] = static_cast<float>(d_h);
  deriv[5] = Lorentzian_Part_On ? static_cast<float>(omega_l - omega_g) : 0.0f;
}

void Ikeda_Carpenter_Pseudo_Voigt(float delta, float lambda1, float alpha, float beta, float fwhm, float eta,
                                  float kappa, float lambda2, float& omega, float* deriv) {
  const float lambda_f = lambda1 * lambda2;  // single-precision product
  const double lam2 = double(lambda_f) * double(lambda_f);
  const double d = delta, a = alpha, b = beta, h = fwhm, et = eta, kap = kappa;
  const double r = std::exp(-81.799 / (kap * lam2));
  const double k = 0.05;
  const double g[4] = {0.95 * a, 1.05 * a, a, b};
  const double g1b = g[0] - b, g2b = g[1] - b, ab = a - b;
  // Coefficients and their partial derivatives with respect to R.
  const double c_r[4] = {-g[0] / g1b, -g[1] / g2b, 2.0 * a / ab, 2.0 * a * a * b * k * k / (g1b * ab * g2b)};
  const double c[4] = {1.0 + r * c_r[0], 1.0 + r * c_r[1], -2.0 + r * c_r[2], r * c_r[3]};
  const double norm = 0.25 * a * 0.9975 / 0.05 / 0.05;
  const double sig2 = h * h * Inv_8_Ln2;
  const double s = std::sqrt(2.0 * sig2);

  Gauss_Term gt[4];
  Lorentz_Term lt[4];
  double s_g = 0.0, s_l = 0.0;
  for (int i = 0; i < 4; ++i) {
    gt[i] = decay_term(g[i], d, sig2, s, false, true);
    s_g += c[i] * gt[i].value;
    if (Lorentzian_Part_On) {
      lt[i] = decay_lorentz(g[i], d, h);
      s_l += c[i] * lt[i].value;
    }
  }
  const double mix = Lorentzian_Part_On ? (1.0 - et) * s_g + et * s_l : s_g;
  const double value = norm * mix;
  omega = static_cast<float>(value);
  if (deriv == nullptr) return;

  // Partial derivatives of the coefficients with respect to alpha and beta.
  const double dc_da[4] = {r * 0.95 * b / (g1b * g1b), r * 1.05 * b / (g2b * g2b), -2.0 * r * b / (ab * ab),
                           c[3] * (2.0 / a - 0.95 / g1b - 1.0 / ab - 1.05 / g2b)};
  const double dc_db[4] = {-r * g[0] / (g1b * g1b), -r * g[1] / (g2b * g2b), 2.0 * r * a / (ab * ab),
                           c[3] * (1.0 / b + 1.0 / g1b + 1.0 / ab + 1.0 / g2b)};
  const double dg_da[4] = {0.95, 1.05, 1.0, 0.0};
  const double dg_db[4] = {0.0, 0.0, 0.0, 1.0};
  const double dr_dk = r * 81.799 / (kap * kap * lam2);

  auto sums = [&](auto term, double& sa, double& sb, double& sd, double& ss, double& sk) {
    sa = sb = sd = ss = sk = 0.0;
    for (int i = 0; i < 4; ++i) {
      const auto [v, dr, dd, dx] = term(i);
      sa += dc_da[i] * v + c[i] * dr * dg_da[i];
      sb += dc_db[i] * v + c[i] * dr * dg_db[i];
      sd += c[i] * dd;
      ss += c[i] * dx;
      sk += c_r[i] * v;
    }
  };

  const double wg = Lorentzian_Part_On ? 1.0 - et : 1.0;
  double d_a = value / a, d_b = 0, d_d = 0, d_h = 0, d_k = 0;
  if (s_g > 1.0e-35) {
    double sa, sb, sd, ss, sk;
    sums([&](int i) { return std::array<double, 4>{gt[i].value, gt[i].d_rate, gt[i].d_delta, gt[i].d_sig2}; },
         sa, sb, sd, ss, sk);
    d_a += norm * wg * sa;
    d_b += norm * wg * sb;
    d_d += norm * wg * sd;
    d_h += norm * wg * ss * Inv_4_Ln2 * h;
    d_k += norm * wg * sk * dr_dk;
  }
  if (Lorentzian_Part_On) {
    double sa, sb, sd, sh, sk;
    sums([&](int i) { return std::array<double, 4>{lt[i].value, lt[i].d_rate, lt[i].d_delta, lt[i].d_fwhm}; },
         sa, sb, sd, sh, sk);
    const double csum = c[0] + c[1] + c[2] + c[3];
    sd += lt[0].inv_delta * csum;  // the 1/p parts are the same for every rate
    sh += lt[0].inv_fwhm * csum;
    d_a += norm * et * sa;
    d_b += norm * et * sb;
    d_d += norm * et * sd;
    d_h += norm * et * sh;
    d_k += norm * et * sk * dr_dk;
  }
  deriv[0] = static_cast<float>(d_a);
  deriv[1] = static_cast<float>(d_b);
  deriv[2] = static_cast<float>(d_d);
  deriv[3] = static_cast<float>(d_h / (Inv_4_Ln2 * h));
  deriv[4] = static_cast<float>(d_h);
  deriv[5] = Lorentzian_Part_On ? static_cast<float>(norm * (s_l - s_g)) : 0.0f;
  deriv[6] = static_cast<float>(d_k);
}

void Back_To_Back_Gauss(float delta, float alpha, float beta, float sigma2, float& omega, float* deriv) {
  const double d = delta, a = alpha, b = beta, sig2 = sigma2;
  const double s = std::sqrt(2.0 * sig2);
  const double norm = a * b / (2.0 * (a + b));
  const Gauss_Term rise = rise_term(a, d, sig2, s, true);
  const Gauss_Term decay = decay_term(b, d, sig2, s, true, false);
  const double value = norm * (rise.value + decay.value);
  omega = static_cast<float>(value);
  if (deriv == nullptr) return;
  if (value <= 1.0e-30) {
    for (int i = 0; i < 4; ++i) deriv[i] = 0.0f;
    return;
  }
  const double sum2 = 2.0 * (a + b) * (a + b);
  deriv[0] = static_cast<float>(b * b / sum2 * (rise.value + decay.value) + norm * rise.d_rate);
  deriv[1] = static_cast<float>(a * a / sum2 * (rise.value + decay.value) + norm * decay.d_rate);
  deriv[2] = static_cast<float>(norm * (rise.d_delta + decay.d_delta));
  deriv[3] = static_cast<float>(norm * (rise.d_sig2 + decay.d_sig2));
  deriv[4] = static_cast<float>(2.0 * deriv[3] * std::sqrt(sig2 * Inv_8_Ln2));
}

}  // namespace zorl
