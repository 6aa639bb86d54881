// Eigenvalues and eigenvectors of real symmetric and complex Hermitian
// matrices in single precision: Householder reduction to tridiagonal form,
// QL iteration with implicit shifts, and sorting by decreasing eigenvalue.
// Every negligibility test uses the double tolerance of Math_Tolerance.
#include <algorithm>
#include <cmath>
#include <vector>

#include "crystlib/math/zorl_math_general.h"

namespace zorl {

namespace {

// Diagonalizes real symmetric and complex Hermitian matrices through one shared real solver. The
// drivers copy the input to a work array, householder reduces it to a diagonal d and couplings e,
// ql_implicit turns d into the eigenvalues, and sort_decreasing orders them unless the caller
// asked otherwise. A Hermitian problem of order n runs as a real symmetric one of order 2n.
// Failures are reported only through the shared Math_Error_State, which ql_implicit clears on
// entry, so a message from an earlier step must be read before it runs.
bool negligible(float x) { return static_cast<double>(std::fabs(x)) <= Math_Tolerance.eps_dp; }

// Storage the caller must give for order n; anything smaller is refused with
// a message instead of being written past.
bool fits(int32_t n, std::initializer_list<int32_t> sizes) {
  // Extra storage is accepted, and for n = 0 every size passes.
  for (int32_t s : sizes)
    if (s < n) return false;
  return true;
}

// Works from the last row upwards and reads only the diagonal and the lower triangle of a. On
// return e(i) couples rows i - 1 and i, with e(1) = 0. With vectors, a ends as the accumulated
// orthogonal transformation that ql_implicit needs as its starting z; without them its contents
// are used up.
void householder(Matrix_View<float> a, int32_t n, Vector_View<float> d, Vector_View<float> e, bool vectors) {
  for (int32_t i = n; i >= 2; --i) {
    const int32_t l = i - 1;
    float h = 0.0f, scale = 0.0f;
    if (l > 1) {
      for (int32_t k = 1; k <= l; ++k) scale += std::fabs(a(i, k));
      // The row already has nothing to eliminate. Skipping it avoids dividing by a vanishing scale
      // and leaves h = 0, which tells the second pass that there is no reflection for this row.
      if (negligible(scale)) {
        e(i) = a(i, l);
      } else {
        for (int32_t k = 1; k <= l; ++k) {
          // Scaling keeps the squares in range. The reflection does not depend on the scale, so
          // only e(i) is multiplied back.
          a(i, k) /= scale;
          h += a(i, k) * a(i, k);
        }
        float f = a(i, l);
        // The sign is opposite to that of f, so f - g adds magnitudes and loses no digits. For the
        // row (3, 4) the scale is 7, h = 25/49, f = 4/7 and g = -5/7, giving e(i) = -5, then h =
        // 45/49 and a last element of 9/7.
        float g = f >= 0.0f ? -std::sqrt(h) : std::sqrt(h);
        e(i) = scale * g;
        h -= f * g;
        a(i, l) = f - g;
        f = 0.0f;
        for (int32_t j = 1; j <= l; ++j) {
          // The upper triangle is free, so column i keeps the reflection vector divided by h for
          // the second pass.
          if (vectors) a(j, i) = a(i, j) / h;
          g = 0.0f;
          // The product of the symmetric block with row i takes elements up to the diagonal from
          // row j and the rest from column j, so the upper triangle is never read.
          for (int32_t k = 1; k <= j; ++k) g += a(j, k) * a(i, k);
          for (int32_t k = j + 1; k <= l; ++k) g += a(k, j) * a(i, k);
          e(j) = g / h;
          f += e(j) * a(i, j);
        }
        const float hh = f / (h + h);
        for (int32_t j = 1; j <= l; ++j) {
          f = a(i, j);
          g = e(j) - hh * f;
          // e(j) is replaced in place, and the update below uses only e(1) to e(j). The rows must
          // therefore be taken in increasing j.
          e(j) = g;
          for (int32_t k = 1; k <= j; ++k) a(j, k) -= (f * e(k) + g * a(i, k));
        }
      }
    } else {
      e(i) = a(i, l);
    }
    // For now d(i) is only a marker for the second pass; the true diagonal replaces it later.
    d(i) = h;
  }
  if (!vectors) {
    if (n >= 1) e(1) = 0.0f;
    for (int32_t i = 1; i <= n; ++i) d(i) = a(i, i);
    return;
  }
  if (n >= 1) {
    d(1) = 0.0f;
    e(1) = 0.0f;
  }
  // Builds the transformation outwards from the top left corner: before step i the leading block
  // of order i - 1 holds the product of the reflections handled so far.
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t l = i - 1;
    // A row that was reflected has h of at least 1/l, because its scaled magnitudes sum to 1, so
    // the tolerance separates it clearly from a skipped row with h = 0.
    if (!negligible(d(i))) {
      for (int32_t j = 1; j <= l; ++j) {
        float g = 0.0f;
        for (int32_t k = 1; k <= l; ++k) g += a(i, k) * a(k, j);
        for (int32_t k = 1; k <= l; ++k) a(k, j) -= g * a(k, i);
      }
    }
    // The diagonal must be saved before the 1 overwrites it. Row and column i then become those of
    // the identity, ready for the next larger block.
    d(i) = a(i, i);
    a(i, i) = 1.0f;
    for (int32_t j = 1; j <= l; ++j) {
      a(j, i) = 0.0f;
      a(i, j) = 0.0f;
    }
  }
}

// Overwrites d with the eigenvalues, in no particular order, and destroys e. The rotations
// multiply z from the right, so z must arrive holding the matrix that led to the tridiagonal form,
// or the identity for the vectors of the tridiagonal matrix itself.
void ql_implicit(Vector_View<float> d, Vector_View<float> e, int32_t n, Matrix_View<float>* z, const char* name) {
  Math_Error_State.clear();
  if (n < 1) return;
  // Moves the couplings down by one, so that e(i) now links i and i + 1; the zero in e(n) closes
  // the last block.
  for (int32_t i = 1; i <= n - 1; ++i) e(i) = e(i + 1);
  e(n) = 0.0f;
  for (int32_t l = 1; l <= n; ++l) {
    int32_t iter = 0;
    for (;;) {
      int32_t m = l;
      for (; m <= n - 1; ++m) {
        // dd is formed first, so that delta is exactly 0 when adding |e(m)|
        // does not change |d(m)| + |d(m+1)| in single precision (a relative
        // test) and about |e(m)| for tiny values (an absolute one). Summing
        // left to right instead leaves a rounding residue of the sum that
        // no tolerance of 1.0E-12 accepts, and ordinary matrices then never
        // converge.
        volatile float dd = std::fabs(d(m)) + std::fabs(d(m + 1));
        // The volatile variables force both sums to be stored as float; otherwise the subtraction
        // could be simplified to |e(m)|.
        volatile float sum = std::fabs(e(m)) + dd;
        const float delta = sum - dd;
        if (negligible(delta)) break;
      }
      // The coupling below l is gone, so d(l) is an eigenvalue and the next l can start.
      if (m == l) break;
      // The limit counts for each l separately. After a failure the loop still goes on to the next
      // l, so d is filled but not fully converged, and only the message shows it.
      if (iter == 200) {
        Math_Error_State.set(std::string(" Too many iterations in ") + name);
        break;
      }
      ++iter;
      // The shift comes from the 2 x 2 block at l. Dividing by e(l) is possible because m would
      // equal l if it were zero.
      float g = (d(l + 1) - d(l)) / (2.0f * e(l));
      float r = std::sqrt(g * g + 1.0f);
      g = d(m) - d(l) + e(l) / (g + (g < 0.0f ? -r : r));
      float s = 1.0f, c = 1.0f, p = 0.0f;
      bool underflow = false;
      for (int32_t i = m - 1; i >= l; --i) {
        float f = s * e(i);
        const float b = c * e(i);
        r = std::sqrt(f * f + g * g);
        e(i + 1) = r;
        // The rotation cannot be formed from a vanishing r. The pending p is taken off d(i + 1),
        // the matrix is split at m, and the search for a small coupling starts again.
        if (negligible(r)) {
          d(i + 1) -= p;
          e(m) = 0.0f;
          underflow = true;
          break;
        }
        s = f / r;
        c = g / r;
        g = d(i + 1) - p;
        r = (d(i) - g) * s + 2.0f * c * b;
        p = s * r;
        d(i + 1) = g + p;
        g = c * r - b;
        if (z) {
          for (int32_t k = 1; k <= n; ++k) {
            f = (*z)(k, i + 1);
            (*z)(k, i + 1) = s * (*z)(k, i) + c * f;
            (*z)(k, i) = c * (*z)(k, i) - s * f;
          }
        }
      }
      if (underflow) continue;
      // For d = (2, 2) and e(l) = 1 the shift is 1, the single rotation gives d(l + 1) = 3 and p =
      // 1, and this line leaves d(l) = 1. e(m) is cleared last because the first rotation wrote r
      // into it.
      d(l) -= p;
      e(l) = g;
      e(m) = 0.0f;
    }
  }
}

// Decreasing order; among equal largest values the last one is taken.
void sort_decreasing(Vector_View<float> d, int32_t n, Matrix_View<float>* v, int32_t rows) {
  for (int32_t i = 1; i <= n - 1; ++i) {
    float p = d(i);
    int32_t k = i;
    for (int32_t j = i + 1; j <= n; ++j)
      if (d(j) >= p) {
        p = d(j);
        k = j;
      }
    if (k != i) {
      // Each position is settled with at most one exchange, so a vector column moves together with
      // its value.
      d(k) = d(i);
      d(i) = p;
      if (v)
        for (int32_t r = 1; r <= rows; ++r) std::swap((*v)(r, i), (*v)(r, k));
    }
  }
}

// Solves the real symmetric problem held in w (order n) into d; with
// vectors, w ends holding the eigenvectors as columns.
void solve_symmetric(Matrix_View<float> w, int32_t n, Vector_View<float> d, bool vectors, bool keep_order) {
  std::vector<float> e(static_cast<size_t>(n));
  const Vector_View<float> ev(e.data(), n);
  if (vectors) {
    householder(w, n, d, ev, true);
    ql_implicit(d, ev, n, &w, "TQLI2");
  } else {
    householder(w, n, d, ev, false);
    ql_implicit(d, ev, n, nullptr, "TQLI1");
  }
  if (!keep_order) sort_decreasing(d, n, vectors ? &w : nullptr, n);
}

void diagonalize_symm(Matrix_View<const float> a, int32_t n, Vector_View<float> eigenvalues,
                      Matrix_View<float>* eigenvectors, bool keep_order) {
  // Clears the whole output, also beyond n, before any check, so a refused call returns zeros with
  // its message.
  for (int32_t i = 1; i <= eigenvalues.size(); ++i) eigenvalues(i) = 0.0f;
  Math_Error_State.clear();
  if (a.rows() < n || a.cols() < n) {
    Math_Error_State.set(" Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with m < n ");
    return;
  }
  if (n < 1) return;
  if (!fits(n, {eigenvalues.size()}) || (eigenvectors && !fits(n, {eigenvectors->rows(), eigenvectors->cols()}))) {
    Math_Error_State.set(" Diagonalize_SYMM: Error in dimension of output arguments: smaller than n ");
    return;
  }
  // The input may be larger than n and stays unchanged; the reduction destroys only this copy.
  std::vector<float> work(static_cast<size_t>(n) * static_cast<size_t>(n));
  const auto w = Matrix_View<float>::column_major(work.data(), n, n);
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t i = 1; i <= n; ++i) w(i, j) = a(i, j);
  solve_symmetric(w, n, eigenvalues, eigenvectors != nullptr, keep_order);
  if (eigenvectors)
    for (int32_t j = 1; j <= n; ++j)
      for (int32_t i = 1; i <= n; ++i) (*eigenvectors)(i, j) = w(i, j);
}

void diagonalize_herm(Matrix_View<const std::complex<float>> a, int32_t n, Vector_View<float> eigenvalues,
                      Matrix_View<std::complex<float>>* eigenvectors, bool keep_order) {
  for (int32_t i = 1; i <= eigenvalues.size(); ++i) eigenvalues(i) = 0.0f;
  Math_Error_State.clear();
  if (a.rows() < n || a.cols() < n) {
    Math_Error_State.set(" Diagonalize_HERM: Error in dimension of input matrix: A(m,m) with m < n ");
    return;
  }
  if (n < 1) return;
  if (!fits(n, {eigenvalues.size()}) || (eigenvectors && !fits(n, {eigenvectors->rows(), eigenvectors->cols()}))) {
    Math_Error_State.set(" Diagonalize_HERM: Error in dimension of output arguments: smaller than n ");
    return;
  }
  const int32_t n2 = 2 * n;
  std::vector<float> work(static_cast<size_t>(n2) * static_cast<size_t>(n2)), dd(static_cast<size_t>(n2));
  const auto w = Matrix_View<float>::column_major(work.data(), n2, n2);
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t i = 1; i <= n; ++i) {
      // With a = X + iY the work matrix is [X, -Y; Y, X], which is symmetric when a is Hermitian.
      // An eigenvector (u, v) of it stands for u + iv. The whole Y block lies in the lower
      // triangle, so imaginary parts from both triangles of a are used.
      const float x = a(i, j).real(), y = a(i, j).imag();
      w(i, j) = x;
      w(n + i, n + j) = x;
      w(n + i, j) = y;
      w(i, n + j) = -y;
    }
  const Vector_View<float> d(dd.data(), n2);
  solve_symmetric(w, n2, d, eigenvectors != nullptr, keep_order);
  // Every eigenvalue occurs twice in the doubled problem. Sorted values 3 and 1 appear as 3, 3, 1,
  // 1, and entries 1 and 3 are taken.
  for (int32_t k = 1; k <= n; ++k) eigenvalues(k) = d(2 * k - 1);
  if (eigenvectors)
    for (int32_t k = 1; k <= n; ++k)
      for (int32_t i = 1; i <= n; ++i) (*eigenvectors)(i, k) = {w(i, 2 * k - 1), w(n + i, 2 * k - 1)};
}

}  // namespace

// ---- Reductions and QL iterations ---------------------------------------------------

// The building blocks refuse storage smaller than the order with a message
// rather than write past it (the system leaves that to the caller).
void TRIDIAG1(Matrix_View<float> a, int32_t n, Vector_View<float> d, Vector_View<float> e) {
  if (!fits(n, {a.rows(), a.cols(), d.size(), e.size()})) {
    Math_Error_State.set(" TRIDIAG1: arguments smaller than the order n ");
    return;
  }
  // The result is meant for TQLI1; TRIDIAG2 pairs with TQLI2 and passes its a on as z.
  householder(a, n, d, e, false);
}
void TRIDIAG2(Matrix_View<float> a, int32_t n, Vector_View<float> d, Vector_View<float> e) {
  if (!fits(n, {a.rows(), a.cols(), d.size(), e.size()})) {
    Math_Error_State.set(" TRIDIAG2: arguments smaller than the order n ");
    return;
  }
  householder(a, n, d, e, true);
}
void TQLI1(Vector_View<float> d, Vector_View<float> e, int32_t n) {
  if (!fits(n, {d.size(), e.size()})) {
    Math_Error_State.set(" TQLI1: arguments smaller than the order n ");
    return;
  }
  ql_implicit(d, e, n, nullptr, "TQLI1");
}
void TQLI2(Vector_View<float> d, Vector_View<float> e, int32_t n, Matrix_View<float> z) {
  if (!fits(n, {d.size(), e.size(), z.rows(), z.cols()})) {
    Math_Error_State.set(" TQLI2: arguments smaller than the order n ");
    return;
  }
  ql_implicit(d, e, n, &z, "TQLI2");
}

// ---- Drivers ------------------------------------------------------------------------------

void Diagonalize_SYMM(Matrix_View<const float> a, int32_t n, Vector_View<float> eigenvalues) {
  diagonalize_symm(a, n, eigenvalues, nullptr, false);
}
// Only the presence of the last argument counts: false also leaves the values unsorted.
void Diagonalize_SYMM(Matrix_View<const float> a, int32_t n, Vector_View<float> eigenvalues, bool) {
  diagonalize_symm(a, n, eigenvalues, nullptr, true);
}
void Diagonalize_SYMM(Matrix_View<const float> a, int32_t n, Vector_View<float> eigenvalues,
                      Matrix_View<float> eigenvectors) {
  diagonalize_symm(a, n, eigenvalues, &eigenvectors, false);
}
void Diagonalize_SYMM(Matrix_View<const float> a, int32_t n, Vector_View<float> eigenvalues,
                      Matrix_View<float> eigenvectors, bool) {
  diagonalize_symm(a, n, eigenvalues, &eigenvectors, true);
}
void Diagonalize_HERM(Matrix_View<const std::complex<float>> a, int32_t n, Vector_View<float> eigenvalues) {
  diagonalize_herm(a, n, eigenvalues, nullptr, false);
}
void Diagonalize_HERM(Matrix_View<const std::complex<float>> a, int32_t n, Vector_View<float> eigenvalues, bool) {
  diagonalize_herm(a, n, eigenvalues, nullptr, true);
}
void Diagonalize_HERM(Matrix_View<const std::complex<float>> a, int32_t n, Vector_View<float> eigenvalues,
                      Matrix_View<std::complex<float>> eigenvectors) {
  diagonalize_herm(a, n, eigenvalues, &eigenvectors, false);
}
void Diagonalize_HERM(Matrix_View<const std::complex<float>> a, int32_t n, Vector_View<float> eigenvalues,
                      Matrix_View<std::complex<float>> eigenvectors, bool) {
  diagonalize_herm(a, n, eigenvalues, &eigenvectors, true);
}

// Without mode 1, or when v is smaller than n, only the values are sorted and no message is set.
void Sort_Eigenvalues(Vector_View<float> d, Matrix_View<float> v, int32_t n, int32_t mode) {
  n = std::min(n, d.size());
  const bool move = (mode == 1) && v.rows() >= n && v.cols() >= n;
  sort_decreasing(d, n, move ? &v : nullptr, n);
}

}  // namespace zorl
