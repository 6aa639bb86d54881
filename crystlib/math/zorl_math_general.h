// ZORL_MATH_GENERAL: general numerical routines of the crystallographic
// library (tolerant comparisons, degree trigonometry, integer helpers, table
// lookup, sorting, splines, dense linear algebra).
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "crystlib/math/zorl_array_views.h"
#include "runtime/array.h"

namespace zorl {

// ===== Tolerances, error state and tolerant comparisons =====================
// (implementation: math_tolerance.cpp)

// The comparison tolerances shared by the module. The single tolerance is the
// float nearest to 1e-5 (9.999999747378752e-06); the double one has no reset.
struct Math_Tolerance_Type {
  float eps = 1.0E-5f;
  double eps_dp = 1.0E-12;
  void reset() { *this = Math_Tolerance_Type{}; }
};
inline Math_Tolerance_Type Math_Tolerance;

// The module's error flag and 150-character message (blank-padded when set).
struct Math_Error_State_Type {
  static constexpr int message_length = 150;
  bool error = false;
  std::string message;
  void reset() { *this = Math_Error_State_Type{}; }
  // Clearing: flag false, message all blanks.
  void clear();
  // Setting: flag true, text cut or blank-padded to 150 characters.
  void set(const std::string& text);
};
inline Math_Error_State_Type Math_Error_State;

float Get_Epsilon();
void Set_Epsilon(float value);
void Reset_Epsilon();
double Get_Epsilon_dp();
void Set_Epsilon_dp(double value);

// Nearest integer, halves away from zero, as a signed 32-bit integer. Values
// outside the 32-bit range saturate (and NaN gives the lowest value) instead
// of invoking undefined behaviour.
int32_t nint(float x);
int32_t nint(double x);
// The integer part (truncated toward zero) as a signed 32-bit integer,
// saturating like nint: a point index or count computed from a damaged value
// (a width of 1E28, a position of 1E9) gives the extreme instead of
// undefined behaviour.
int32_t int_part(double x);

// Predicates: a tolerant test fails only when abs(difference) > tolerance, so
// a NaN difference never fails one (the In_Limits forms excepted). None of
// them touches Math_Error_State. Counts larger than a vector or matrix passed
// give false instead of reading past it.
bool Is_Zero_Value(float x);
bool Is_Zero_Complex(std::complex<float> z);
bool Equal_Int_Vectors_N(Vector_View<const int32_t> a, Vector_View<const int32_t> b, int32_t n);
bool Equal_Int_Vectors(Vector_View<const int32_t> a, Vector_View<const int32_t> b);
bool Equal_Real_Vectors(Vector_View<const float> a, Vector_View<const float> b, int32_t n);
bool Equal_Real_Vectors_Full(Vector_View<const float> a, Vector_View<const float> b);
bool Equal_Int_Matrices(Matrix_View<const int32_t> a, Matrix_View<const int32_t> b, int32_t n);
bool Equal_Int_Matrices_Full(Matrix_View<const int32_t> a, Matrix_View<const int32_t> b);
bool Equal_Real_Matrices(Matrix_View<const float> a, Matrix_View<const float> b, int32_t n);
bool Equal_Real_Matrices_Full(Matrix_View<const float> a, Matrix_View<const float> b);
bool Is_Null_Int_Vector(Vector_View<const int32_t> v);
bool Is_Null_Vector(Vector_View<const float> v);      // fixed limit 1e-5, not the tolerance
bool Is_Null_Vector_dp(Vector_View<const double> v);  // fixed limit 1e-8
bool Is_Diagonal_Int_Matrix(Matrix_View<const int32_t> m);
bool Is_Diagonal_Matrix(Matrix_View<const float> m);      // fixed limit 1e-5
bool Is_Diagonal_Matrix_dp(Matrix_View<const double> m);  // fixed limit 1e-8
bool Is_Integral_Value(float x);
bool Is_Integral_Value_dp(double x);
bool Is_Integral_Vector(Vector_View<const float> v);
bool Is_Integral_Vector_dp(Vector_View<const double> v);
bool Is_Integral_Matrix(Matrix_View<const float> m);
bool Is_Integral_Matrix_dp(Matrix_View<const double> m);
// limits is 2 x n: row 1 the lower bounds, row 2 the upper ones (inclusive).
bool In_Limits_Int(int32_t n, Matrix_View<const int32_t> limits, Vector_View<const int32_t> v);
bool In_Limits(int32_t n, Matrix_View<const float> limits, Vector_View<const float> v);
bool In_Limits_dp(int32_t n, Matrix_View<const double> limits, Vector_View<const double> v);
// Proportionality over the first n elements; n <= 0 gives true (nothing
// contradicts it), as do two vectors with no element above the tolerance.
bool Int_Vectors_Collinear(Vector_View<const int32_t> a, Vector_View<const int32_t> b, int32_t n);
bool Real_Vectors_Collinear(Vector_View<const float> a, Vector_View<const float> b, int32_t n);
bool Complex_Vectors_Collinear(Vector_View<const std::complex<float>> a,
                               Vector_View<const std::complex<float>> b, int32_t n);

// ===== end of tolerances, error state and tolerant comparisons ==============

// ===== Degree trigonometry and special functions ===========================
// (implementation: math_higher_functions.cpp)

// Degree functions: the single forms widen the angle to double for the direct
// functions and take the inverse functions in single precision.
float Cos_Deg(float angle);
double Cos_Deg(double angle);
float Sin_Deg(float angle);
double Sin_Deg(double angle);
float Tan_Deg(float angle);
double Tan_Deg(double angle);
// abs(x) > 1 is clamped: 0 or 180 degrees (Acos_Deg), 90 or -90 (Asin_Deg).
float Acos_Deg(float x);
double Acos_Deg(double x);
float Asin_Deg(float x);
double Asin_Deg(double x);
float Atan_Deg(float x);
double Atan_Deg(double x);
float Atan2_Deg(float y, float x);
double Atan2_Deg(double y, double x);
// Angle of the point (x, y): in radians, or in degrees when the fourth
// argument is given (its value does not matter, only its presence).
void Polar_Angle(float y, float x, float& angle);
void Polar_Angle(float y, float x, float& angle, bool in_degrees);
void Polar_Angle(double y, double x, double& angle);
void Polar_Angle(double y, double x, double& angle, bool in_degrees);

float Bessel_J0(float x);
float Bessel_J1(float x);
float Bessel_Jn(int32_t n, float x);  // n >= 0; a negative order gives 0
// a(0)/2 + sum a(k) T_k(t), k = 1..n; a holds a(0..n) counted from 0.
double Chebyshev_Value(int32_t n, std::span<const double> a, double t);
// Debye functions D_m(x) = (m/x^m) int_0^x t^m/(e^t - 1) dt; a negative x
// sets Math_Error_State (without clearing it first) and gives 0.
double DEBYE1(double x);
double DEBYE2(double x);
double DEBYE3(double x);
double DEBYE4(double x);
double Debye_Series(int32_t n, double x);  // abs(x) <= 2 pi; clears the error state
float DEBYEN(int32_t n, float x);
double DEBYEN(int32_t n, double x);
float Error_Function(float x);

// ===== Integer helpers, norms, extrema and table lookup ====================
// (implementation: math_integer_helpers.cpp)

// The first 1000 primes, 2 .. 7919, counted from 1 (Prime_Table[0] unused).
extern const std::array<int32_t, 1001> Prime_Table;

int32_t Factorial(int32_t n);  // 0 for n > 12
float Factorial_sp(int32_t n);
double Factorial_dp(int32_t n);
int32_t Least_Common_Multiple(int32_t a, int32_t b);
int32_t Last_Euclid_Divisor(int32_t a, int32_t b);
bool Coprime(Vector_View<const int32_t> v);
bool Coprime(Vector_View<const int32_t> v, int32_t limit);
// w (same length as v) = v divided by the common prime factors found; g the factor.
void Reduce_By_Common_Factor(Vector_View<const int32_t> v, Vector_View<int32_t> w);
void Reduce_By_Common_Factor(Vector_View<const int32_t> v, Vector_View<int32_t> w, int32_t& g);
float Euclidean_Norm(int32_t n, Vector_View<const float> x);
int32_t Max_Location_Int(Vector_View<const int32_t> v);
int32_t Max_Location(Vector_View<const float> v);
int32_t Max_Location_dp(Vector_View<const double> v);
int32_t Min_Location_Int(Vector_View<const int32_t> v);
int32_t Min_Location(Vector_View<const float> v);
int32_t Min_Location_dp(Vector_View<const double> v);
// Position i in an ascending table with t(i) < x <= t(i+1); 1 at or below
// t(1), n at or above t(n). An empty table gives 0.
int32_t Locate_In_Table(Vector_View<const float> t, int32_t n, float x);
int32_t Locate_In_Array(Vector_View<const float> t, float x);
int32_t Locate_In_Int_Table(Vector_View<const int32_t> t, int32_t n, int32_t x);
int32_t Locate_In_Int_Array(Vector_View<const int32_t> t, int32_t x);
// Each element x + 10 minus its integer part: [0, 1) for x >= -10.
std::vector<float> Reduce_Into_Cell(Vector_View<const float> x);

// ===== LU decomposition, determinants and inverses =========================
// (implementation: math_lu.cpp)

// Factorises the square matrix a in place (scaled partial pivoting); d the
// parity of the interchanges, indx the interchange record. A row whose
// largest magnitude is at most 1.0e-7 (1.0e-35 in double precision) flags
// the matrix singular and leaves it as it was; a pivot that small is replaced
// by +1.0e-7 (+1.0e-35) and flagged. A matrix with fewer columns than rows,
// or an indx shorter than the order, is flagged singular and left unchanged.
void LU_Decompose(Matrix_View<float> a, float& d, bool& singular);
void LU_Decompose(Matrix_View<float> a, float& d, bool& singular, Vector_View<int32_t> indx);
void LU_Decompose_dp(Matrix_View<double> a, double& d, bool& singular);
void LU_Decompose_dp(Matrix_View<double> a, double& d, bool& singular, Vector_View<int32_t> indx);
// Determinant of a(1..n, 1..n) as sign * exp(sum of log |pivot|); 0 when
// singular or when a is smaller than n x n; 1 for n = 0.
void Matrix_Determinant(Matrix_View<const float> a, int32_t n, float& det);
void Matrix_Determinant_dp(Matrix_View<const double> a, int32_t n, double& det);
// The determinant of the real 2n x 2n form of a complex matrix (|det A|^2).
void Complex_Matrix_Determinant(Matrix_View<const std::complex<float>> a, int32_t n, float& det);
// b = the inverse of the square matrix a; singular also when |det| <= 1.0e-36
// (single-precision constant in both forms); then b holds the factors.
void Matrix_Inverse(Matrix_View<const float> a, Matrix_View<float> b, bool& singular);
void Matrix_Inverse(Matrix_View<const float> a, Matrix_View<float> b, bool& singular,
                    Vector_View<int32_t> perm);
void Matrix_Inverse_dp(Matrix_View<const double> a, Matrix_View<double> b, bool& singular);
void Matrix_Inverse_dp(Matrix_View<const double> a, Matrix_View<double> b, bool& singular,
                       Vector_View<int32_t> perm);

// ===== Back-substitution and full-pivot inverse ============================
// (implementation: math_lu.cpp)

// Solves A x = b from the factors and interchange record of LU_Decompose(_dp).
void LU_Back_Substitute(Matrix_View<const float> a, Vector_View<const int32_t> indx, Vector_View<float> b);
void LU_Back_Substitute_dp(Matrix_View<const double> a, Vector_View<const int32_t> indx,
                           Vector_View<double> b);
// Gauss-Jordan inverse of a(1..n, 1..n) in place; no singularity test.
void Matrix_Inverse_Full_Pivot(Matrix_View<float> a, int32_t n);

// ===== Sorting, selection and exchange =====================================
// (implementation: math_sort.cpp)

// index(1..n) such that a(index(1)) <= ... <= a(index(n)); a unchanged.
// Clears Math_Error_State; " NSTACK too small in SORT" when the pending
// ranges overflow. n larger than a or index is refused with an error.
void SORT(Vector_View<const float> a, int32_t n, Vector_View<int32_t> index);
void SORT_I(Vector_View<const int32_t> a, int32_t n, Vector_View<int32_t> index);
// Texts compare blank-padded, byte by byte as unsigned values.
void Sort_Strings(Vector_View<std::string> texts);
void Partition_Strings(Vector_View<std::string> a, int32_t& marker);
void Median_Of_Values(Vector_View<float> x, int32_t n, float& xmed);
void Counting_Sort_By_Key(Vector_View<const int32_t> key, int32_t n, Vector_View<const int32_t> src,
                          Vector_View<int32_t> dst);
void Swap_Values(int32_t& a, int32_t& b);
void Swap_Values(float& a, float& b);
void Swap_Values(int64_t& a, int64_t& b);
void Swap_Values(double& a, double& b);
void Swap_Values(Vector_View<int32_t> a, Vector_View<int32_t> b);
void Swap_Values(Vector_View<float> a, Vector_View<float> b);
void Swap_Values(Vector_View<int64_t> a, Vector_View<int64_t> b);
void Swap_Values(Vector_View<double> a, Vector_View<double> b);
void Swap_Values(Matrix_View<int32_t> a, Matrix_View<int32_t> b);
void Swap_Values(Matrix_View<float> a, Matrix_View<float> b);
void Swap_Values(Matrix_View<int64_t> a, Matrix_View<int64_t> b);
void Swap_Values(Matrix_View<double> a, Matrix_View<double> b);
void Masked_Swap_Values(int32_t& a, int32_t& b, bool mask);
void Masked_Swap_Values(Vector_View<float> a, Vector_View<float> b, Vector_View<const bool> mask);
void Masked_Swap_Values(Matrix_View<float> a, Matrix_View<float> b, Matrix_View<const bool> mask);

// ===== Cubic splines and curve helpers =====================================
// (implementation: math_splines.cpp)

// Second derivatives of the spline through x(1..n), y(1..n); an end slope
// above 1.0E30 asks for a natural end.
void Cubic_Spline(Vector_View<const float> x, Vector_View<const float> y, int32_t n, float yp1, float ypn,
                  Vector_View<float> y2);
float Spline_Value(Vector_View<const float> xa, Vector_View<const float> ya, Vector_View<const float> y2a,
                   int32_t n, float x, float& y);
void Cubic_Spline_Chord_Ends(Vector_View<const float> x, Vector_View<const float> y, int32_t n,
                             Vector_View<float> y2);
void Spline_Derivative(Vector_View<const float> x, Vector_View<const float> y, int32_t n,
                       Vector_View<const float> y2, Vector_View<float> dy);
// Beyond the last abscissa the last segment is extended, as the first is below x(1).
void Linear_Interpolate(Vector_View<const float> x, Vector_View<const float> y, float t, float& v);
// Fewer than 6 points are left unsmoothed.
void Neighbour_Smooth(Vector_View<float> y, int32_t n, int32_t passes);
void Neighbour_Smooth(Vector_View<float> y, int32_t n, int32_t passes, Vector_View<float> s);
// Point k in column k of p: p(1, k) = x, p(2, k) = y.
void Segment_Points(Vector_View<const float> a, Vector_View<const float> b, int32_t n, Matrix_View<float> p);

// ===== Matrix traces, triangular parts and metric products =================
// (implementation: math_matrix_parts.cpp)

int32_t Int_Matrix_Trace(Matrix_View<const int32_t> m);
float Real_Matrix_Trace(Matrix_View<const float> m);
std::complex<float> Complex_Matrix_Trace(Matrix_View<const std::complex<float>> m);
rt::Array<int32_t, 2> Lower_Triangle_Int(Matrix_View<const int32_t> a, int32_t n);
rt::Array<float, 2> Lower_Triangle(Matrix_View<const float> a, int32_t n);
rt::Array<int32_t, 2> Upper_Triangle_Int(Matrix_View<const int32_t> a, int32_t n);
rt::Array<float, 2> Upper_Triangle(Matrix_View<const float> a, int32_t n);
// Sizes that do not fit give the sentinel 2^-126 = 1.1754943508222875e-38.
float Metric_Product_Int(Vector_View<const int32_t> x, Vector_View<const int32_t> y, Matrix_View<const float> g);
float Metric_Product_Real(Vector_View<const float> x, Vector_View<const float> y, Matrix_View<const float> g);
float Metric_Norm_Int(Vector_View<const int32_t> v, Matrix_View<const float> g);
float Metric_Norm_Real(Vector_View<const float> v, Matrix_View<const float> g);

// ===== Symmetric and Hermitian eigenproblems ===============================
// (implementation: math_eigen.cpp)

// Householder reduction to tridiagonal form (d diagonal, e(2..n) sub-diagonal).
void TRIDIAG1(Matrix_View<float> a, int32_t n, Vector_View<float> d, Vector_View<float> e);
void TRIDIAG2(Matrix_View<float> a, int32_t n, Vector_View<float> d, Vector_View<float> e);
// QL with implicit shifts; at most 200 steps per eigenvalue.
void TQLI1(Vector_View<float> d, Vector_View<float> e, int32_t n);
void TQLI2(Vector_View<float> d, Vector_View<float> e, int32_t n, Matrix_View<float> z);
// Eigenvalues (decreasing unless keep_order is given; its value does not
// matter) and optionally eigenvectors as columns.
void Diagonalize_SYMM(Matrix_View<const float> a, int32_t n, Vector_View<float> eigenvalues);
void Diagonalize_SYMM(Matrix_View<const float> a, int32_t n, Vector_View<float> eigenvalues, bool keep_order);
void Diagonalize_SYMM(Matrix_View<const float> a, int32_t n, Vector_View<float> eigenvalues,
                      Matrix_View<float> eigenvectors);
void Diagonalize_SYMM(Matrix_View<const float> a, int32_t n, Vector_View<float> eigenvalues,
                      Matrix_View<float> eigenvectors, bool keep_order);
void Diagonalize_HERM(Matrix_View<const std::complex<float>> a, int32_t n, Vector_View<float> eigenvalues);
void Diagonalize_HERM(Matrix_View<const std::complex<float>> a, int32_t n, Vector_View<float> eigenvalues,
                      bool keep_order);
void Diagonalize_HERM(Matrix_View<const std::complex<float>> a, int32_t n, Vector_View<float> eigenvalues,
                      Matrix_View<std::complex<float>> eigenvectors);
void Diagonalize_HERM(Matrix_View<const std::complex<float>> a, int32_t n, Vector_View<float> eigenvalues,
                      Matrix_View<std::complex<float>> eigenvectors, bool keep_order);
void Sort_Eigenvalues(Vector_View<float> d, Matrix_View<float> v, int32_t n, int32_t mode);

// ===== Singular value decomposition ========================================
// (implementation: math_svd.cpp)

// a (m x n) = U diag(w) V^T: a becomes U, v holds V. Failure is told by
// Math_Error_State, which the call resets first.
void SVDcmp_dp(Matrix_View<double> a, Vector_View<double> w, Matrix_View<double> v);
void SVDcmp_sp(Matrix_View<float> a, Vector_View<float> w, Matrix_View<float> v);
void Matrix_Rank_dp(Matrix_View<const double> a, double tol, int32_t& r);
void Matrix_Rank_sp(Matrix_View<const float> a, float tol, int32_t& r);
void Reset_Math_Error();
double Hypotenuse_dp(double p, double q);
float Hypotenuse_sp(float p, float q);
rt::Array<double, 2> Outer_Product_dp(Vector_View<const double> x, Vector_View<const double> y);
rt::Array<float, 2> Outer_Product_sp(Vector_View<const float> x, Vector_View<const float> y);

// ===== Linear-dependence tests =============================================
// (implementation: math_svd.cpp)

// info false when a is independent of the n rows (or m columns) of b.
void Linear_DependentC(Vector_View<const std::complex<float>> a, int32_t na,
                       Matrix_View<const std::complex<float>> b, int32_t n, int32_t m, bool& info);
void Linear_DependentI(Vector_View<const int32_t> a, int32_t na, Matrix_View<const int32_t> b, int32_t n,
                       int32_t m, bool& info);
void Linear_DependentR(Vector_View<const float> a, int32_t na, Matrix_View<const float> b, int32_t n,
                       int32_t m, bool& info);

// ===== Integer echelon and diagonal forms ==================================
// (implementation: math_integer_echelon.cpp)

// 32-bit integer row operations only; overflow wraps (two's complement)
// instead of being undefined.
void Int_Echelon_Reduce(Matrix_View<int32_t> a);
void Int_Echelon_With_Transform(Matrix_View<int32_t> a, Matrix_View<int32_t> t);
// d = p a q diagonal, p and q unimodular. d, p and q must be m x n, m x m, n x n.
void Int_Diagonal_Form(Matrix_View<const int32_t> a, Matrix_View<int32_t> d, Matrix_View<int32_t> p,
                       Matrix_View<int32_t> q);

// ===== Polynomial least-squares fit ========================================
// (implementation: math_polynomial_fit.cpp)

// c(0..order), counted from 0: y ~ c(0) + c(1) x + ... + c(order) x^order.
std::vector<float> POLYNOMIAL_FIT(Vector_View<const float> x, Vector_View<const float> y, int32_t npoints,
                                  int32_t order);

}  // namespace zorl
