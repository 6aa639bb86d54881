// The library's random-deviate module: deviates of continuous and discrete
// distributions drawn from the run time's one uniform generator, the
// module's error state, and the console dialogue that seeds the generator.
// Single precision and 32-bit integers throughout (Log_Gamma and the
// log-gamma sums in double). A routine that takes `first` recomputes its
// saved set-up only when first is true. A routine that rejects its
// parameters sets Random_Error and Random_Error_Message and writes no result
// (the out-argument keeps its value).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace zorl {

inline bool Random_Error = false;
inline std::string Random_Error_Message(150, ' ');  // blank-padded, 150 characters

// Clears Random_Error and blanks Random_Error_Message.
void Reset_Random_Error();

// Forgets every saved set-up (as at program start) and clears the error
// state; for tests.
void Reset_Random_Saved_State();

// ---------------------------------------------------------------- discrete
int32_t Random_Poisson(float mean);
int32_t Random_Poisson_Product(float mean);
// method 2 (Box-Muller) or 3 (ratio of uniforms), any other draws nothing
// (z = 0); approximation <= 0 direct, 1 (or above) square-root form.
int32_t Random_Poisson_Normal_Approx(float mean, int32_t method, int32_t approximation);
// Writes z only for methods 2 and 3.
void Random_Normal_By_Method(int32_t method, float& z);
int32_t Random_Binomial(int32_t n, float p, bool first);
int32_t Random_Binomial_Mode_Search(int32_t n, float p, bool first);
float Binomial_Probability(int32_t n, float p, int32_t r);
double Log_Gamma(double x);
// Failures before the sk-th success (success probability 1 - p).
void Random_Negative_Binomial(float sk, float p, int32_t& count);
// order (n values) receives a random permutation of 1..n; n < 1 leaves it.
void Random_Permutation(std::span<int32_t> order, int32_t n);
// " Enter  k integers for random no. seeds: " on the console, k integers
// read free-format from input_unit, echoed on output_unit, then put as the
// generator's seed.
void Read_Random_Seeds(int input_unit = 5, int output_unit = 6);

// ---------------------------------------------------------------- continuous
float Random_Normal();
float Random_Exponential();
float Random_Weibull(float a);
void Random_Gamma(float s, bool first, float& fn_val);
void Random_Gamma_Large_Shape(float s, bool first, float& fn_val);
void Random_Gamma_Small_Shape(float s, bool first, float& fn_val);
void Random_Chi_Square(int32_t ndf, bool first, float& fn_val);
void Random_Beta(float aa, float bb, bool first, float& fn_val);
void Random_Student_T(int32_t m, float& fn_val);
// d: packed covariance (upper triangle by columns, n(n+1)/2 values); f:
// packed lower Cholesky factor (output when first, input otherwise); x: n
// deviates; ier = 1 when the covariance is not positive definite.
void Random_Multivariate_Normal(int32_t n, std::span<const float> h, std::span<const float> d, std::span<float> f,
                                bool first, std::span<float> x, int32_t& ier);
void Random_Gen_Inverse_Gaussian(float h, float b, bool first, float& fn_val);
float Random_Cauchy();
void random_von_Mises(float k, bool first, float& fn_val);
float Integral_Exp_Cos(float a, float b, double k);

namespace random_internal {
// Source of the uniform draws; empty means the run time's generator. Tests
// put a scripted sequence here.
inline std::function<float()> Uniform_Source;
}  // namespace random_internal

}  // namespace zorl
