// Constant-wavelength peak shape: a normalised pseudo-Voigt convolved with the
// axial-divergence asymmetry (weight function of Finger, Cox and Jephcoat),
// integrated with Gauss-Legendre rules of 6 to 1000 points, with derivatives
// with respect to the peak position, FWHM, eta and the two asymmetry
// parameters. Angles in degrees of 2theta unless a name says radians.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zorl {

// Positive halves of the Gauss-Legendre rules of 6, 10, 20, 40, 60, 80, 100,
// 150, 200, 300, 400, 600, 800 and 1000 points, one after another: the rule
// of the i-th size occupies entries Rule_Starts[i]+1 .. Rule_Starts[i]+n/2.
// Entry 0 is 0. Filled by Init_Asym_Quadrature.
inline float Gauss_Legendre_Nodes[1884] = {};
inline float Gauss_Legendre_Weights[1884] = {};
inline constexpr int32_t Rule_Sizes[14] = {6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000};
inline constexpr int32_t Rule_Starts[14] = {0, 3, 8, 18, 38, 68, 108, 158, 233, 333, 483, 683, 983, 1383};
inline bool Quadrature_Ready = false;

// Everything that depends only on the peak position and the asymmetry
// inputs, cached between calls for the same reflection; one per thread, as
// profile points are evaluated on several threads at once.
struct Asym_Setup_Type {
  float Key_TwoTheta = 0, Key_R = 0, Key_S = 0;  // the inputs as last given
  float Cos_TwoTheta = 0;
  float Se = 0, De = 0, Sum = 0;  // effective parameters and their sum
  float TwoPhi_I = 0;             // inflection angle of the weight (degrees)
  float Cos_Inflection = 0;       // cosine of the computed inflection angle
  float TwoPhi_M = 0;             // lowest angle (degrees)
  int32_t N_Rule = 0, Half_Rule = 0, Offset = 0;
  float Norm = 0, dNorm_dSe = 0, dNorm_dDe = 0;
};
inline thread_local Asym_Setup_Type Asym_Setup{};

// Fills the quadrature arrays (computed once to double precision and
// rounded to single) and sets Quadrature_Ready.
void Init_Asym_Quadrature();

// Profile value P (unit area over x in degrees) and its derivatives. asym_on:
// low bit set = apply the asymmetry; sum_diff_switch odd = r and s are the
// half-sum/half-difference form. Outputs in the order of the arguments.
void Pseudo_Voigt_Asym(float eta, float fwhm, float r, float s, float x, float two_theta_b, float& dp_dpos,
                       float& dp_dfwhm, float& dp_deta, float& dp_dr, float& dp_ds, float& p, int32_t asym_on,
                       int32_t sum_diff_switch);

// The same shape as the older engine build computes it: no plain shortcut
// near 90 degrees, the half-sum form chosen by the switch alone, the plateau
// dropped only for exact zeros or |S_e - D_e| < 1e-5, a zero weight sum or a
// non-positive normalisation replaced by 1, angles converted with 57.29578.
// It shares Asym_Setup with the routine above (one build uses one of them).
void Pseudo_Voigt_Asym_Older_Build(float eta, float fwhm, float r, float s, float x, float two_theta_b,
                                    float& dp_dpos, float& dp_dfwhm, float& dp_deta, float& dp_dr, float& dp_ds,
                                    float& p, int32_t asym_on, int32_t sum_diff_switch);

// How the rule lies for one reflection (the set-up of Pseudo_Voigt_Asym for
// these inputs): its size and, node by node in the order of the sums, whether
// the weight is cut next to 2theta_B, takes the plateau's form or the form
// beyond the plateau edge. The value is smooth in the asymmetry parameters
// only while this layout stays the same.
enum class Asym_Node : uint8_t { Cut, Plateau, Beyond };
struct Asym_Layout {
  int32_t rule = 0;
  std::vector<Asym_Node> nodes;
  bool operator==(const Asym_Layout&) const = default;
};
Asym_Layout Asym_Node_Layout(float two_theta_b, float r, float s, int32_t sum_diff_switch);

// Value only, for every x (both spans of the same length; the strided form
// reads x[i * x_stride] and writes p[i * p_stride], i = 0..n-1).
void Pseudo_Voigt_Asym_Array(std::span<const float> x, std::span<float> p, float two_theta_b, float eta, float fwhm,
                             float s_l, float d_l);
void Pseudo_Voigt_Asym_Array(const float* x, std::ptrdiff_t x_stride, float* p, std::ptrdiff_t p_stride, int32_t n,
                             float two_theta_b, float eta, float fwhm, float s_l, float d_l);

// Component shapes centred at x0 with their derivatives.
void Gaussian_With_Derivatives(float x, float x0, float fwhm, float& dg_dx0, float& dg_dfwhm, float& g);
void Lorentzian_With_Derivatives(float x, float x0, float fwhm, float& dl_dx0, float& dl_dfwhm, float& l);
void Pseudo_Voigt_With_Derivatives(float x, float x0, float eta, float fwhm, float& dp_dx0, float& dp_dfwhm,
                                   float& dp_deta, float& p);

// Antiderivative of the axial weight (radians), pi/2 at y = t, and
// 1/4 (ln|1 + sin y| - ln|sin y - 1|).
float Axial_Weight_Integral(float y, float t);
float Half_Secant_Integral(float y);

}  // namespace zorl
