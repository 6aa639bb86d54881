// LAPACK, the independent reference of the decomposition tests (Fortran
// calling convention: every argument by address, hidden text lengths last).
#pragma once

#include <complex>
#include <cstddef>

extern "C" {
// Factorizes a in place; ipiv records the row exchanges and is needed together with a by the
// inversion routines.
void sgetrf_(const int* m, const int* n, float* a, const int* lda, int* ipiv, int* info);
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
// Expects a and ipiv as sgetrf_ left them, so the factorization must come first; the inverse then
// replaces the factors.
void sgetri_(const int* n, float* a, const int* lda, const int* ipiv, float* work, const int* lwork, int* info);
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work, const int* lwork, int* info);
// The two unnamed lengths belong to jobz and uplo; callers pass 1 for each.
void ssyev_(const char* jobz, const char* uplo, const int* n, float* a, const int* lda, float* w, float* work,
            const int* lwork, int* info, std::size_t, std::size_t);
// Eigenvalues are real even for complex input, hence the float w and the extra real workspace.
void cheev_(const char* jobz, const char* uplo, const int* n, std::complex<float>* a, const int* lda, float* w,
            std::complex<float>* work, const int* lwork, float* rwork, int* info, std::size_t, std::size_t);
// vt receives the transpose of V, so right singular vectors are its rows.
void sgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, float* a, const int* lda, float* s,
             float* u, const int* ldu, float* vt, const int* ldvt, float* work, const int* lwork, int* info,
             std::size_t, std::size_t);
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a, const int* lda, double* s,
             double* u, const int* ldu, double* vt, const int* ldvt, double* work, const int* lwork, int* info,
             std::size_t, std::size_t);
}
