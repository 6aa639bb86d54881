// ZORL_EISPACK: the eigen-solver module of the crystallographic library, the
// published EISPACK algorithms for real and complex, general, symmetric,
// Hermitian, tridiagonal and band eigenproblems, with parallel loops inside
// and one module error state that the drivers set.
//
// Calling conventions shared by every routine:
// - Matrices are column-major arrays of double passed as a pointer to their
//   first element; the routines index them from 1. The leading dimension of a
//   matrix argument is the order n unless the routine takes a separate
//   leading dimension nm. A complex matrix or vector is two real arrays (real
//   parts, imaginary parts).
// - Integer inputs are passed by value, outputs (ierr, low, igh, m, ...) by
//   reference. A logical argument is a 32-bit integer that counts as true when
//   its lowest bit is set (1 and -1 are true, 0 and 2 false); the module
//   stores true as -1.
// - A computational routine reports failure only through ierr; a driver also
//   records it in Eispack_Error_State and returns at once.
// - Work arrays that the published routines keep as automatic arrays of the
//   call are heap vectors of the call here (C++ has no variable-length
//   arrays); nothing survives a call except the error state.
#pragma once

#include <cstdint>
#include <string>

namespace zorl {

// A logical argument or logical module value: true when its lowest bit is
// set; the module writes true as -1.
using Eispack_Logical = int32_t;
inline constexpr Eispack_Logical Eispack_True = -1;
inline constexpr Eispack_Logical Eispack_False = 0;

// Length of the module's error message.
inline constexpr int Eispack_Message_Length = 150;

// The module's one process-wide error record. It starts false and blank; a
// failing driver sets Flag to true and overwrites Message; nothing in the
// system clears it (reset exists for tests only).
struct Eispack_Error_State_Type {
  Eispack_Logical Flag = Eispack_False;
  std::string Message = std::string(Eispack_Message_Length, ' ');
  void reset();
};
inline Eispack_Error_State_Type Eispack_Error_State;

// ---------------------------------------------------------------------------
// Scalar kernels
// ---------------------------------------------------------------------------

// (cr + i ci) = (ar + i ai) / (br + i bi), the divisor scaled by |br| + |bi|.
// A zero divisor gives NaN.
void CDIV(double ar, double ai, double br, double bi, double& cr, double& ci);

// sqrt(a^2 + b^2) by the Moler-Morrison iteration, without overflow or
// destructive underflow. NaN in gives NaN, an infinite argument gives +inf.
double SAFE_HYPOT(double a, double b);

// Principal square root of xr + i xi: yr >= 0 and yi with the sign of xi
// (a negative zero counts as non-negative).
void COMPLEX_SQRT(double xr, double xi, double& yr, double& yi);

// ---------------------------------------------------------------------------
// Complex general matrices
// ---------------------------------------------------------------------------

void CBAL(int32_t n, double* ar, double* ai, int32_t& low, int32_t& igh, double* scale);
void CBABK2(int32_t n, int32_t low, int32_t igh, const double* scale, int32_t m, double* zr,
            double* zi);
void CORTH(int32_t n, int32_t low, int32_t igh, double* ar, double* ai, double* ortr,
           double* orti);
void CORTB(int32_t n, int32_t low, int32_t igh, const double* ar, const double* ai, double* ortr,
           double* orti, int32_t m, double* zr, double* zi);
void COMHES(int32_t n, int32_t low, int32_t igh, double* ar, double* ai, int32_t* int_);
void COMBAK(int32_t n, int32_t low, int32_t igh, const double* ar, const double* ai,
            const int32_t* int_, int32_t m, double* zr, double* zi);
void COMQR(int32_t n, int32_t low, int32_t igh, double* hr, double* hi, double* wr, double* wi,
           int32_t& ierr);
void COMQR2(int32_t n, int32_t low, int32_t igh, double* ortr, double* orti, double* hr,
            double* hi, double* wr, double* wi, double* zr, double* zi, int32_t& ierr);
void COMLR(int32_t n, int32_t low, int32_t igh, double* hr, double* hi, double* wr, double* wi,
           int32_t& ierr);
void COMLR2(int32_t n, int32_t low, int32_t igh, const int32_t* int_, double* hr, double* hi,
            double* wr, double* wi, double* zr, double* zi, int32_t& ierr);
void CG_QR(int32_t n, double* ar, double* ai, double* wr, double* wi, Eispack_Logical matz,
           double* zr, double* zi, int32_t& ierr);
void CG_LR(int32_t n, double* ar, double* ai, double* wr, double* wi, Eispack_Logical matz,
           double* zr, double* zi, int32_t& ierr);
void CINVIT(int32_t n, const double* ar, const double* ai, double* wr, const double* wi,
            const Eispack_Logical* select, int32_t mm, int32_t& m, double* zr, double* zi,
            int32_t& ierr);

// ---------------------------------------------------------------------------
// Complex Hermitian matrices
// ---------------------------------------------------------------------------

void HTRIDI(int32_t n, double* ar, double* ai, double* d, double* e, double* e2, double* tau);
void HTRID3(int32_t n, double* a, double* d, double* e, double* e2, double* tau);
void HTRIBK(int32_t n, const double* ar, const double* ai, const double* tau, int32_t m,
            double* zr, double* zi);
void HTRIB3(int32_t n, const double* a, const double* tau, int32_t m, double* zr, double* zi);
void CH(int32_t n, double* ar, double* ai, double* w, Eispack_Logical matz, double* zr,
        double* zi, int32_t& ierr);
void CH3(int32_t n, double* a, double* w, Eispack_Logical matz, double* zr, double* zi,
         int32_t& ierr);

// ---------------------------------------------------------------------------
// Real symmetric tridiagonal matrices
// ---------------------------------------------------------------------------

void TQL2(int32_t n, double* d, double* e, double* z, int32_t& ierr);
void TQLRAT(int32_t n, double* d, double* e2, int32_t& ierr);
void IMTQLV(int32_t n, const double* d, const double* e, double* e2, double* w, int32_t* ind,
            int32_t& ierr);
void BISECT(int32_t n, double& eps1, const double* d, const double* e, double* e2, double lb,
            double ub, int32_t mm, int32_t& m, double* w, int32_t* ind, int32_t& ierr);

// ---------------------------------------------------------------------------
// Back-transformations and symmetrisation
// ---------------------------------------------------------------------------

void BALBAK(int32_t n, int32_t low, int32_t igh, const double* scale, int32_t m, double* z);
void BAKVEC(int32_t n, const double* t, double* e, int32_t m, double* z, int32_t& ierr);
void FIGI(int32_t n, const double* t, double* d, double* e, double* e2, int32_t& ierr);
void FIGI2(int32_t n, const double* t, double* d, double* e, double* z, int32_t& ierr);

// ---------------------------------------------------------------------------
// Real symmetric band matrices (band storage: element (i, j), i - mb < j <= i,
// at a(i, mb - i + j); column mb is the diagonal)
// ---------------------------------------------------------------------------

void BANDR(int32_t n, int32_t mb, double* a, double* d, double* e, double* e2,
           Eispack_Logical matz, double* z);
void BQR(int32_t nm, int32_t n, int32_t mb, double* a, double& t, double& r, int32_t& ierr);
void BANDV(int32_t n, int32_t mbw, const double* a, double e21, int32_t m, const double* w,
           double* z, int32_t& ierr);

// ---------------------------------------------------------------------------
// Real general matrices
// ---------------------------------------------------------------------------

void BALANCE_MATRIX(int32_t n, double* a, int32_t& low, int32_t& igh, double* scale);
void BALANCE_BACKTRANSFORM(int32_t n, int32_t low, int32_t igh, const double* scale, int32_t m,
                           double* z);
void HQR(int32_t n, int32_t low, int32_t igh, double* h, double* wr, double* wi, int32_t& ierr);
void HQR2(int32_t n, int32_t low, int32_t igh, double* h, double* wr, double* wi, double* z,
          int32_t& ierr);
void ORTHES(int32_t n, int32_t low, int32_t igh, double* a, double* ort);
void ORTH_ACCUMULATE(int32_t n, int32_t low, int32_t igh, const double* a, double* ort, double* z);
void ORTH_BACKTRANSFORM(int32_t nm, int32_t low, int32_t igh, const double* a, double* ort,
                        int32_t m, double* z);
void RG_ORT(int32_t n, double* a, double* wr, double* wi, Eispack_Logical matz, double* z,
            int32_t& ierr);
void ELIM_HESSENBERG(int32_t n, int32_t low, int32_t igh, double* a, int32_t* int_);
void ELIM_ACCUMULATE(int32_t n, int32_t low, int32_t igh, const double* a, const int32_t* int_,
                     double* z);
void ELIM_BACKTRANSFORM(int32_t nm, int32_t low, int32_t igh, const double* a,
                        const int32_t* int_, int32_t m, double* z);
void RG_ELM(int32_t n, double* a, double* wr, double* wi, Eispack_Logical matz, double* z,
            int32_t& ierr);
void HESSENBERG_INVIT(int32_t n, const double* a, double* wr, const double* wi,
                      Eispack_Logical* select, int32_t mm, int32_t& m, double* z, int32_t& ierr);

// ---------------------------------------------------------------------------
// Real symmetric matrices (packed storage: the lower triangle by rows,
// element (i, j), j <= i, at position i(i-1)/2 + j)
// ---------------------------------------------------------------------------

void HOUSE_TRIDIAG(int32_t n, double* a, double* d, double* e, double* e2);
void HOUSE_TRIDIAG_ACCUM(int32_t n, const double* a, double* d, double* e, double* z);
void HOUSE_TRIDIAG_PACKED(int32_t n, int32_t nv, double* a, double* d, double* e, double* e2);
void TRIDIAG_BACKTRANSFORM(int32_t n, const double* a, const double* e, int32_t m, double* z);
void TRIDIAG_BACKTRANSFORM_PACKED(int32_t n, int32_t nv, const double* a, int32_t m, double* z);
void RS(int32_t n, double* a, double* w, Eispack_Logical matz, double* z, int32_t& ierr);
void RSP(int32_t n, int32_t nv, double* a, double* w, Eispack_Logical matz, double* z,
         int32_t& ierr);
void TQL_VALUES(int32_t n, double* d, double* e, int32_t& ierr);
void IMTQL1(int32_t n, double* d, double* e, int32_t& ierr);
void IMTQL2(int32_t n, double* d, double* e, double* z, int32_t& ierr);
void RST(int32_t n, double* w, double* e, Eispack_Logical matz, double* z, int32_t& ierr);
void RT(int32_t n, const double* a, double* w, Eispack_Logical matz, double* z, int32_t& ierr);
void RSB(int32_t n, int32_t mb, double* a, double* w, Eispack_Logical matz, double* z,
         int32_t& ierr);

// Partial spectra of symmetric tridiagonal and symmetric matrices.
int32_t STURM_COUNT(const double* d, const double* e, const double* e2, int32_t n, int32_t p,
                    int32_t q, double x1);
void BISECT_BY_INDEX(int32_t n, double& eps1, const double* d, const double* e, double* e2,
                     double& lb, double& ub, int32_t m11, int32_t m, double* w, int32_t* ind,
                     int32_t& ierr);
void BISECT_STURM_VECTORS(int32_t n, double& eps1, const double* d, const double* e, double* e2,
                          double lb, double ub, int32_t mm, int32_t& m, double* w, double* z,
                          int32_t& ierr);
void RATQR(int32_t n, double& eps1, const double* d, const double* e, double* e2, int32_t m,
           double* w, int32_t* ind, double* bd, Eispack_Logical type, int32_t idef,
           int32_t& ierr);
void TINVIT(int32_t n, const double* d, const double* e, const double* e2, int32_t m,
            const double* w, const int32_t* ind, double* z, int32_t& ierr);
void RSM(int32_t n, double* a, double* w, int32_t m, double* z, int32_t& ierr);
void RSPP(int32_t n, int32_t nv, double* a, double* w, Eispack_Logical matz, double* z,
          int32_t m, Eispack_Logical type, int32_t& ierr);

// ---------------------------------------------------------------------------
// Generalised problems
// ---------------------------------------------------------------------------

// REDUC and REDUC2 set the module error state themselves when B is not
// positive definite.
void REDUC(int32_t n, double* a, double* b, double* dl, int32_t& ierr);
void REDUC2(int32_t n, double* a, double* b, double* dl, int32_t& ierr);
void REBAK(int32_t n, const double* b, const double* dl, int32_t m, double* z);
void REBAKB(int32_t n, const double* b, const double* dl, int32_t m, double* z);
void RSG(int32_t n, double* a, double* b, double* w, Eispack_Logical matz, double* z,
         int32_t& ierr);
void RSGAB(int32_t n, double* a, double* b, double* w, Eispack_Logical matz, double* z,
           int32_t& ierr);
void RSGBA(int32_t n, double* a, double* b, double* w, Eispack_Logical matz, double* z,
           int32_t& ierr);
void QZHES(int32_t n, double* a, double* b, Eispack_Logical matz, double* z);
void QZIT(int32_t n, double* a, double* b, double eps1, Eispack_Logical matz, double* z,
          int32_t& ierr);
void QZ_VALUES(int32_t n, double* a, double* b, double* alfr, double* alfi, double* beta,
               Eispack_Logical matz, double* z);
void QZ_VECTORS(int32_t n, const double* a, double* b, const double* alfr, const double* alfi,
                const double* beta, double* z);
void RGG(int32_t n, double* a, double* b, double* alfr, double* alfi, double* beta,
         Eispack_Logical matz, double* z, int32_t& ierr);

// ---------------------------------------------------------------------------
// Singular value decomposition
// ---------------------------------------------------------------------------

// a is only read; u may be the same storage as a.
void SVD(int32_t m, int32_t n, const double* a, double* w, Eispack_Logical matu, double* u,
         Eispack_Logical matv, double* v, int32_t& ierr);
void MINFIT(int32_t nm, int32_t m, int32_t n, double* a, double* w, int32_t ip, double* b,
            int32_t& ierr);

// ---------------------------------------------------------------------------
// Printing, random-matrix and time-stamp utilities (printing goes to the
// run time's console output)
// ---------------------------------------------------------------------------

void IDENTITY_MATRIX(int32_t n, double* a);
void UNIFORM_MATRIX(int32_t m, int32_t n, int32_t& seed, double* r);
void PRINT_MATRIX(int32_t m, int32_t n, const double* a, const std::string& title);
void PRINT_MATRIX_PART(int32_t m, int32_t n, const double* a, int32_t ilo, int32_t jlo,
                       int32_t ihi, int32_t jhi, const std::string& title);
void PRINT_VECTOR(int32_t n, const double* a, const std::string& title);
void PRINT_TWO_VECTORS(int32_t n, const double* a1, const double* a2, const std::string& title);
void PRINT_INT_VECTOR(int32_t n, const int32_t* a, const std::string& title);
void PRINT_TIMESTAMP();

}  // namespace zorl
