// ZORL_MATH_GENERAL: general numerical routines of the crystallographic
// library (tolerant comparisons, degree trigonometry, integer helpers, table
// lookup, sorting, splines, dense linear algebra).
#pragma once

#include <complex>
#include <cstdint>
#include <string>

#include "crystlib/math/zorl_array_views.h"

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

}  // namespace zorl
