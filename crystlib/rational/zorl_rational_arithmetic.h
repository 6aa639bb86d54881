// ZORL_RATIONAL_ARITHMETIC: exact rational numbers, vectors and matrices on
// which the rational symmetry groups and superspace groups rest.
//
// A RATIONAL holds a signed 64-bit numerator and denominator. Arithmetic
// operators return normal form (positive denominator, coprime fields, zero as
// 0/1); constructors, integer conversions, Rational_Abs and
// Rational_Reciprocal store what they are given. Every operation is exact:
// fields are combined in 128 bits and the normal form is stored when it fits
// in 64 bits. A result that does not fit, a division by zero and a real that
// is not finite or beyond 64 bits set Rational_Error_State (the message names
// the routine) and give 0/1; comparisons are exact for all values and set
// nothing. Callers that may reach such values test the flag.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "crystlib/math/zorl_array_views.h"
#include "runtime/array.h"

namespace zorl {

struct RATIONAL {
  int64_t numerator = 0;
  int64_t denominator = 1;

  // Assignment of integers and reals (Rational_From_Int, Rational_From_Int64,
  // Rational_From_Real, Rational_From_Double).
  RATIONAL& operator=(int32_t n);
  RATIONAL& operator=(int64_t n);
  RATIONAL& operator=(float x);
  RATIONAL& operator=(double x);

  // Assignment to an integer rounds to the nearest integer (Rational_Nint,
  // Rational_Nint_Int64); to a real it divides (Rational_To_Real,
  // Rational_To_Double).
  explicit operator int32_t() const;
  explicit operator int64_t() const;
  explicit operator float() const;
  explicit operator double() const;
};

// Largest denominator a conversion from a real may produce; 999 for the whole run.
inline int64_t Max_Denominator = 999;

// Error flag and 132-character message of the module. Only a square
// Rational_Inverse_Matrix clears the flag; tests call reset(). The scalar
// operations write it only when they fail.
struct Rational_Error_State_Type {
  static constexpr int message_length = 132;
  bool error = false;
  std::string message;
  void reset() { *this = Rational_Error_State_Type{}; }
  // Setting: flag true, text cut or blank-padded to 132 characters.
  void set(const std::string& text);
};
inline Rational_Error_State_Type Rational_Error_State;

// ---- Normalisation -------------------------------------------------------
int64_t Rational_Gcd(int64_t a, int64_t b);
RATIONAL Rational_Simplify(const RATIONAL& r);

// ---- Construction --------------------------------------------------------
RATIONAL Rational_From_Int64_Pair(int64_t numerator, int64_t denominator);
RATIONAL Rational_From_Int_Pair(int32_t numerator, int32_t denominator);
RATIONAL Rational_From_Int64(int64_t n);
RATIONAL Rational_From_Int(int32_t n);
RATIONAL Rational_From_Real(float x);
RATIONAL Rational_From_Double(double x);
RATIONAL Rational_Limit_Denominator(const RATIONAL& r, int64_t bound);

// ---- Conversion out --------------------------------------------------------
int32_t Rational_Nint(const RATIONAL& r);
int64_t Rational_Nint_Int64(const RATIONAL& r);
int64_t Rational_Nearest_Int64(const RATIONAL& r);
int64_t Rational_Truncate(const RATIONAL& r);
float Rational_To_Real(const RATIONAL& r);
double Rational_To_Double(const RATIONAL& r);
double Rational_Real_Value(const RATIONAL& r);

// ---- Arithmetic (results in normal form) ---------------------------------
RATIONAL Rational_Add(const RATIONAL& a, const RATIONAL& b);
RATIONAL Int_Add_Rational(int64_t i, const RATIONAL& b);
RATIONAL Rational_Add_Int(const RATIONAL& a, int64_t i);
RATIONAL Rational_Subtract(const RATIONAL& a, const RATIONAL& b);
RATIONAL Int_Subtract_Rational(int64_t i, const RATIONAL& b);
RATIONAL Rational_Subtract_Int(const RATIONAL& a, int64_t i);
RATIONAL Rational_Negate(const RATIONAL& a);
RATIONAL Rational_Multiply(const RATIONAL& a, const RATIONAL& b);
RATIONAL Int_Times_Rational(int64_t i, const RATIONAL& b);
RATIONAL Rational_Times_Int(const RATIONAL& a, int64_t i);
RATIONAL Rational_Divide(const RATIONAL& a, const RATIONAL& b);
RATIONAL Rational_Divide_Int(const RATIONAL& a, int64_t i);
RATIONAL Int_Divide_Rational(int64_t i, const RATIONAL& b);

// ---- Comparisons ------------------------------------------------------------
bool Rational_Less(const RATIONAL& a, const RATIONAL& b);
bool Rational_Less_Int(const RATIONAL& a, int64_t i);
bool Int_Less_Rational(int64_t i, const RATIONAL& b);
bool Rational_Less_Equal(const RATIONAL& a, const RATIONAL& b);
bool Rational_Less_Equal_Int(const RATIONAL& a, int64_t i);
bool Int_Less_Equal_Rational(int64_t i, const RATIONAL& b);
bool Rational_Greater(const RATIONAL& a, const RATIONAL& b);
bool Rational_Greater_Int(const RATIONAL& a, int64_t i);
bool Int_Greater_Rational(int64_t i, const RATIONAL& b);
bool Rational_Greater_Equal(const RATIONAL& a, const RATIONAL& b);
bool Rational_Greater_Equal_Int(const RATIONAL& a, int64_t i);
bool Int_Greater_Equal_Rational(int64_t i, const RATIONAL& b);
bool Rational_Equal(const RATIONAL& a, const RATIONAL& b);
bool Rational_Equal_Int(const RATIONAL& a, int64_t i);
bool Int_Equal_Rational(int64_t i, const RATIONAL& a);
bool Rational_Not_Equal(const RATIONAL& a, const RATIONAL& b);
bool Rational_Not_Equal_Int(const RATIONAL& a, int64_t i);
bool Int_Not_Equal_Rational(int64_t i, const RATIONAL& a);

// ---- Other scalar operations ------------------------------------------------
RATIONAL Rational_Abs(const RATIONAL& r);
bool Rational_Is_Integer(const RATIONAL& r);
RATIONAL Rational_Reciprocal(const RATIONAL& r);
void Rational_Into_Unit_Interval(RATIONAL& r);
int64_t Rational_Num_Modulo(const RATIONAL& r);
int32_t Rational_Num_Mod(const RATIONAL& r);
RATIONAL Rational_Modulo_Int(const RATIONAL& r, int64_t k);
RATIONAL Rational_Mod_Int(const RATIONAL& r, int64_t k);
std::string Rational_To_Text(const RATIONAL& r);  // 81 characters, blank-padded
// The stored fields as n/d, for test and debug output.
std::ostream& operator<<(std::ostream& os, const RATIONAL& r);

// ---- Vectors and matrices (every element result in normal form) --------------
// Sizes are taken from the arguments; column-major rt::Array matrices,
// std::vector vectors and strided views all pass.

RATIONAL Rational_Dot_Product(Vector_View<const RATIONAL> a, Vector_View<const RATIONAL> b);
rt::Array<RATIONAL, 1> Rational_Matrix_Vector_Product(Matrix_View<const RATIONAL> m, Vector_View<const RATIONAL> v);
rt::Array<RATIONAL, 2> Rational_Matrix_Product(Matrix_View<const RATIONAL> a, Matrix_View<const RATIONAL> b);
RATIONAL Rational_Sum(Vector_View<const RATIONAL> v);
// A non-square matrix sets Rational_Error_State and gives 0/1.
RATIONAL Trace(Matrix_View<const RATIONAL> a);
RATIONAL Rational_Maxval_Vector(Vector_View<const RATIONAL> v);
RATIONAL Rational_Minval_Vector(Vector_View<const RATIONAL> v);
RATIONAL Rational_Maxval_Matrix(Matrix_View<const RATIONAL> a);
RATIONAL Rational_Minval_Matrix(Matrix_View<const RATIONAL> a);
int32_t Rational_Maxloc_Vector(Vector_View<const RATIONAL> v);
int32_t Rational_Minloc_Vector(Vector_View<const RATIONAL> v);
// Row and column; (0, 0) for an empty matrix.
std::array<int64_t, 2> Rational_Maxloc_Matrix(Matrix_View<const RATIONAL> a);
std::array<int64_t, 2> Rational_Minloc_Matrix(Matrix_View<const RATIONAL> a);
bool Rational_Equal_Vectors(Vector_View<const RATIONAL> a, Vector_View<const RATIONAL> b);
bool Rational_Equal_Matrices(Matrix_View<const RATIONAL> a, Matrix_View<const RATIONAL> b);
bool Rational_Is_Integer_Vector(Vector_View<const RATIONAL> v);
bool Rational_Is_Null_Vector(Vector_View<const RATIONAL> v);
bool Rational_Is_Integer_Matrix(Matrix_View<const RATIONAL> a);
bool Rational_Is_Diagonal_Matrix(Matrix_View<const RATIONAL> a);
// a = lambda b with lambda != 0 over the first n elements; n < 1 gives true.
bool Rational_Collinear(Vector_View<const RATIONAL> a, Vector_View<const RATIONAL> b, int32_t n);
void Rational_Identity(int32_t n, Matrix_View<RATIONAL> m);
// Expansion by the first row (cost grows with n!): for small operator matrices.
RATIONAL Rational_Determinant(Matrix_View<const RATIONAL> a);
// Inverse through double precision, elements back by continued fraction under
// Max_Denominator. Sets Rational_Error_State: "Error: the provided matrix is
// not square!" or "Singular Matrix!" (b unchanged); clears it otherwise.
void Rational_Inverse_Matrix(Matrix_View<const RATIONAL> a, Matrix_View<RATIONAL> b);
// Exact Gauss-Jordan inverse with full pivoting; a singular matrix is not detected.
void Rational_Inverse_Exact(Matrix_View<const RATIONAL> a, Matrix_View<RATIONAL> b);

// ---- Row echelon form, rank and diagonal form --------------------------------

void Rational_Echelon_Reduce(Matrix_View<RATIONAL> a);
void Rational_Matrix_Rank(Matrix_View<const RATIONAL> a, int32_t& rank);
// D = P M Q diagonal (m x n, m x m, n x n); at most 101 alternating passes,
// then "Error in Rational_SmithNormalForm. Unable to diagonalize matrix.".
void Rational_SmithNormalForm(Matrix_View<const RATIONAL> m_in, int32_t m, int32_t n, Matrix_View<RATIONAL> d,
                              Matrix_View<RATIONAL> p, Matrix_View<RATIONAL> q);

// ---- Operators (the generic names of the operations above) ---------------
inline RATIONAL operator+(const RATIONAL& a, const RATIONAL& b) { return Rational_Add(a, b); }
inline RATIONAL operator+(int64_t i, const RATIONAL& b) { return Int_Add_Rational(i, b); }
inline RATIONAL operator+(const RATIONAL& a, int64_t i) { return Rational_Add_Int(a, i); }
inline RATIONAL operator-(const RATIONAL& a, const RATIONAL& b) { return Rational_Subtract(a, b); }
inline RATIONAL operator-(int64_t i, const RATIONAL& b) { return Int_Subtract_Rational(i, b); }
inline RATIONAL operator-(const RATIONAL& a, int64_t i) { return Rational_Subtract_Int(a, i); }
inline RATIONAL operator-(const RATIONAL& a) { return Rational_Negate(a); }
inline RATIONAL operator*(const RATIONAL& a, const RATIONAL& b) { return Rational_Multiply(a, b); }
inline RATIONAL operator*(int64_t i, const RATIONAL& b) { return Int_Times_Rational(i, b); }
inline RATIONAL operator*(const RATIONAL& a, int64_t i) { return Rational_Times_Int(a, i); }
inline RATIONAL operator/(const RATIONAL& a, const RATIONAL& b) { return Rational_Divide(a, b); }
inline RATIONAL operator/(const RATIONAL& a, int64_t i) { return Rational_Divide_Int(a, i); }
inline RATIONAL operator/(int64_t i, const RATIONAL& b) { return Int_Divide_Rational(i, b); }

inline bool operator<(const RATIONAL& a, const RATIONAL& b) { return Rational_Less(a, b); }
inline bool operator<(const RATIONAL& a, int64_t i) { return Rational_Less_Int(a, i); }
inline bool operator<(int64_t i, const RATIONAL& b) { return Int_Less_Rational(i, b); }
inline bool operator<=(const RATIONAL& a, const RATIONAL& b) { return Rational_Less_Equal(a, b); }
inline bool operator<=(const RATIONAL& a, int64_t i) { return Rational_Less_Equal_Int(a, i); }
inline bool operator<=(int64_t i, const RATIONAL& b) { return Int_Less_Equal_Rational(i, b); }
inline bool operator>(const RATIONAL& a, const RATIONAL& b) { return Rational_Greater(a, b); }
inline bool operator>(const RATIONAL& a, int64_t i) { return Rational_Greater_Int(a, i); }
inline bool operator>(int64_t i, const RATIONAL& b) { return Int_Greater_Rational(i, b); }
inline bool operator>=(const RATIONAL& a, const RATIONAL& b) { return Rational_Greater_Equal(a, b); }
inline bool operator>=(const RATIONAL& a, int64_t i) { return Rational_Greater_Equal_Int(a, i); }
inline bool operator>=(int64_t i, const RATIONAL& b) { return Int_Greater_Equal_Rational(i, b); }
// Equality and inequality are declared for every argument order so that C++
// never rewrites one from the other: for an unnormalised value such as 2/2
// both "== 1" and "!= 1" are false.
inline bool operator==(const RATIONAL& a, const RATIONAL& b) { return Rational_Equal(a, b); }
inline bool operator==(const RATIONAL& a, int64_t i) { return Rational_Equal_Int(a, i); }
inline bool operator==(int64_t i, const RATIONAL& a) { return Int_Equal_Rational(i, a); }
inline bool operator!=(const RATIONAL& a, const RATIONAL& b) { return Rational_Not_Equal(a, b); }
inline bool operator!=(const RATIONAL& a, int64_t i) { return Rational_Not_Equal_Int(a, i); }
inline bool operator!=(int64_t i, const RATIONAL& a) { return Int_Not_Equal_Rational(i, a); }

}  // namespace zorl
