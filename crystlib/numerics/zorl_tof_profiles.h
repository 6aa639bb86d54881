// Time-of-flight peak shapes: back-to-back exponentials and the
// Ikeda-Carpenter moderator function, each convolved with a pseudo-Voigt, and
// a Gaussian-only back-to-back form, with their derivatives. Inputs and
// outputs are single precision; the arithmetic is double precision.
#pragma once

namespace zorl {

// True: pseudo-Voigt mixture of Gaussian and Lorentzian parts; false: the
// Gaussian part alone (eta ignored). The time-of-flight profile code sets it
// per reflection.
inline bool Lorentzian_Part_On = false;

// Derivative slots (when deriv is not null): 1 d/d alpha, 2 d/d beta,
// 3 d/d delta, 4 d/d sigma^2 (slot 5 divided by H/(4 ln 2)), 5 d/d H,
// 6 d/d eta (Lorentzian minus Gaussian part, 0 when the Lorentzian part is
// off), 7 d/d kappa (Ikeda-Carpenter only). deriv[0] is slot 1.
void Back_To_Back_Pseudo_Voigt(float delta, float alpha, float beta, float fwhm, float eta, float& omega,
                               float* deriv = nullptr);

// lambda = lambda1 * lambda2 is the neutron wavelength in angstrom; kappa
// sets the mixing ratio R = exp(-81.799/(kappa lambda^2)).
void Ikeda_Carpenter_Pseudo_Voigt(float delta, float lambda1, float alpha, float beta, float fwhm, float eta,
                                  float kappa, float lambda2, float& omega, float* deriv = nullptr);

// Gaussian-only back-to-back shape with the variance given; five slots
// (1..4 as above, 5 d/d H for H = sqrt(8 ln 2 sigma^2)).
void Back_To_Back_Gauss(float delta, float alpha, float beta, float sigma2, float& omega, float* deriv = nullptr);

// exp(u) erfc(y) and exp(u) erfc'(y) without overflow of exp(u): exp(u) is
// applied as n = max(1, nint(u/400)) factors exp(u/n). Exposed for tests.
int Exp_Split_Count(double u);

}  // namespace zorl
