// Products, 3x3 determinants, the 3x3 inverse, 3x3 integer systems and the
// small vector helpers of ZORL_GEOMETRY_3D.
#include <cmath>
#include <cstdlib>

#include "crystlib/geometry/zorl_geometry_3d.h"

namespace zorl {

namespace {

// Integer 3x3 arithmetic is done in 128 bits: products of three 32-bit
// elements are exact there, so no intermediate can overflow.
using wide = __int128;

// 32-bit result of an exact determinant: wraps like two's complement, as the
// system's 32-bit arithmetic does.
int32_t wrap_int32(wide v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned __int128>(v))); }

wide abs_wide(wide v) { return v < 0 ? -v : v; }

// Cofactor of element (i, j) of a 3x3 matrix. The rows and columns other
// than i and j taken in cyclic order carry the sign (-1)^(i+j) by themselves.
template <class R, class M>
R cofactor(const M& a, int i, int j) {
  const int i1 = i % 3 + 1, i2 = (i + 1) % 3 + 1;
  const int j1 = j % 3 + 1, j2 = (j + 1) % 3 + 1;
  return static_cast<R>(a(i1, j1)) * static_cast<R>(a(i2, j2)) - static_cast<R>(a(i1, j2)) * static_cast<R>(a(i2, j1));
}

// Expansion along the first column.
template <class R, class M>
R determinant(const M& a) {
  R d = 0;
  for (int i = 1; i <= 3; ++i) d += static_cast<R>(a(i, 1)) * cofactor<R>(a, i, 1);
  return d;
}

struct Vec3d {
  double v[3];
};

// Cross product of rows r1 and r2 of an integer matrix.
void cross_rows(const IntMat3& a, int r1, int r2, wide n[3]) {
  for (int k = 1; k <= 3; ++k) {
    const int k1 = k % 3 + 1, k2 = (k + 1) % 3 + 1;
    n[k - 1] = static_cast<wide>(a(r1, k1)) * a(r2, k2) - static_cast<wide>(a(r1, k2)) * a(r2, k1);
  }
}

bool consistent(const IntMat3& a, const RealVec3& b, const Vec3d& x) {
  for (int i = 1; i <= 3; ++i) {
    double s = 0.0;
    for (int j = 1; j <= 3; ++j) s += static_cast<double>(a(i, j)) * x.v[j - 1];
    // "Below the tolerance"; a NaN residual is not.
    if (!(std::fabs(s - static_cast<double>(b(i))) < static_cast<double>(Math_Tolerance.eps))) return false;
  }
  return true;
}

const char* const inconsistent_message = "Inconsistent system (3 x 3)";

}  // namespace

void Reset_Geometry_3D_Error() { Geometry_3D_Error_State.clear(); }

RealVec3 Cross_Product_Real3(const RealVec3& p, const RealVec3& q) {
  RealVec3 r{};
  r(1) = p(2) * q(3) - p(3) * q(2);
  r(2) = p(3) * q(1) - p(1) * q(3);
  r(3) = p(1) * q(2) - p(2) * q(1);
  return r;
}

int32_t Triple_Product_Int3(const IntVec3& u, const IntVec3& v, const IntVec3& w) {
  IntMat3 m{};
  for (int i = 1; i <= 3; ++i) {
    m(1, i) = u(i);
    m(2, i) = v(i);
    m(3, i) = w(i);
  }
  return wrap_int32(determinant<wide>(m));
}

float Triple_Product_Real3(const RealVec3& u, const RealVec3& v, const RealVec3& w) {
  const RealVec3 c = Cross_Product_Real3(v, w);
  return u(1) * c(1) + u(2) * c(2) + u(3) * c(3);
}

int32_t Determinant_Int3(const IntMat3& a) { return wrap_int32(determinant<wide>(a)); }

float Determinant_Real3(const RealMat3& a) {
  return static_cast<float>(determinant<double>(a));
}

namespace {

// The adjugate of a into b and the determinant; true when |det| is below the
// singularity limit (then b keeps the undivided adjugate).
bool invert3(const RealMat3& a, RealMat3& b, double& det) {
  double adj[3][3];
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) adj[j - 1][i - 1] = cofactor<double>(a, i, j);  // transposed
  det = 0.0;
  for (int i = 1; i <= 3; ++i) det += static_cast<double>(a(i, 1)) * adj[0][i - 1];
  Reset_Geometry_3D_Error();
  // NaN elements fail the test below too, and are reported as singular.
  const bool singular = !(std::fabs(det) >= static_cast<double>(Invert_Real_Matrix3_Singular_Limit));
  const double scale = singular ? 1.0 : 1.0 / det;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) b(i, j) = static_cast<float>(adj[i - 1][j - 1] * scale);
  if (singular) Geometry_3D_Error_State.set("Singular Matrix: inversion imposible");
  return singular;
}

}  // namespace

void Invert_Real_Matrix3(const RealMat3& a, RealMat3& b, int32_t& ifail) {
  double det = 0.0;
  ifail = invert3(a, b, det) ? 1 : 0;
}

void Invert_Real_Matrix3(const RealMat3& a, RealMat3& b, float& det) {
  double d = 0.0;
  // 1.0E-45 is below the smallest normal float: it is stored as the
  // smallest denormal (1.4E-45), a marker rather than a value to divide by.
  det = invert3(a, b, d) ? 1.0E-45f : static_cast<float>(d);
}

void Solve_System3(const IntMat3& a, const RealVec3& b, RealVec3& x, RealVec3& ts, IntVec3& free) {
  Reset_Geometry_3D_Error();
  x.fill(0.0f);
  ts.fill(1.0f);
  free.fill(0);
  const float tol = Math_Tolerance.eps;

  const wide det = determinant<wide>(a);
  if (det != 0) {
    // Cramer's rule: column k replaced by b.
    for (int k = 1; k <= 3; ++k) {
      double m[3][3];
      for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) m[r - 1][c - 1] = c == k ? static_cast<double>(b(r)) : a(r, c);
      auto el = [&m](int r, int c) { return m[r - 1][c - 1]; };
      x(k) = static_cast<float>(determinant<double>(el) / static_cast<double>(det));
    }
    ts.fill(0.0f);
    return;
  }

  bool zero = true;
  for (int32_t v : a) zero = zero && v == 0;
  if (zero) {
    for (int i = 1; i <= 3; ++i)
      if (!(std::fabs(b(i)) < tol)) {
        Geometry_3D_Error_State.set(inconsistent_message);
        return;
      }
    free = IntVec3{{1, 2, 3}};
    return;
  }

  Vec3d xs{{0.0, 0.0, 0.0}};
  double t[3] = {0.0, 0.0, 0.0};
  int32_t f[3] = {0, 0, 0};

  // Rank 2 when two rows are independent: the solutions form a line along
  // their cross product n.
  wide n[3] = {0, 0, 0};
  int r1 = 0, r2 = 0;
  for (int i = 1; i <= 2 && r1 == 0; ++i)
    for (int j = i + 1; j <= 3 && r1 == 0; ++j) {
      cross_rows(a, i, j, n);
      if (n[0] != 0 || n[1] != 0 || n[2] != 0) r1 = i, r2 = j;
    }

  if (r1 != 0) {
    // The free parameter is the component of n smallest in size (the first
    // of equal ones), so that the other components are integer multiples of
    // it whenever they can be: (x, 2x, z) rather than (y/2, y, z).
    int pf = 0;
    for (int k = 1; k <= 3; ++k)
      if (n[k - 1] != 0 && (pf == 0 || abs_wide(n[k - 1]) < abs_wide(n[pf - 1]))) pf = k;
    const int c1 = pf % 3 + 1, c2 = (pf + 1) % 3 + 1;
    // x(pf) = 0 and rows r1, r2 solved for the other two; their determinant
    // is n(pf) (cyclic order of c1, c2), which is not 0.
    const double d = static_cast<double>(n[pf - 1]);
    xs.v[c1 - 1] = (static_cast<double>(b(r1)) * a(r2, c2) - static_cast<double>(b(r2)) * a(r1, c2)) / d;
    xs.v[c2 - 1] = (static_cast<double>(a(r1, c1)) * b(r2) - static_cast<double>(a(r2, c1)) * b(r1)) / d;
    for (int k = 1; k <= 3; ++k)
      if (n[k - 1] != 0) {
        t[k - 1] = static_cast<double>(n[k - 1]) / d;
        f[k - 1] = pf;
      }
  } else {
    // Rank 1: every row is a multiple of the first non-zero one, r.x = c.
    int row = 1;
    while (a(row, 1) == 0 && a(row, 2) == 0 && a(row, 3) == 0) ++row;
    int count = 0;
    for (int k = 1; k <= 3; ++k) count += a(row, k) != 0;
    if (count == 3) {
      Geometry_3D_Error_State.set("Solutions of the system (3 x 3) need two parameters in one component");
      return;
    }
    // The pivot is the coefficient smallest in size (the last of equal ones):
    // the parameter it depends on then has an integer coefficient whenever it
    // can, and is the earlier component (x, x, z) for x - y = 0.
    int pivot = 0;
    for (int k = 1; k <= 3; ++k)
      if (a(row, k) != 0 && (pivot == 0 || std::abs(a(row, k)) <= std::abs(a(row, pivot)))) pivot = k;
    for (int k = 1; k <= 3; ++k) {
      if (k == pivot) continue;
      t[k - 1] = 1.0;
      f[k - 1] = k;
    }
    const double rp = a(row, pivot);
    xs.v[pivot - 1] = static_cast<double>(b(row)) / rp;
    for (int k = 1; k <= 3; ++k)
      if (k != pivot && a(row, k) != 0) {
        t[pivot - 1] = -static_cast<double>(a(row, k)) / rp;
        f[pivot - 1] = k;
      }
  }

  if (!consistent(a, b, xs)) {
    Geometry_3D_Error_State.set(inconsistent_message);
    return;
  }
  for (int k = 1; k <= 3; ++k) {
    x(k) = static_cast<float>(xs.v[k - 1]);
    ts(k) = static_cast<float>(t[k - 1]);
    free(k) = f[k - 1];
  }
}

bool Same_Real3(const RealVec3& a, const RealVec3& b) {
  for (int i = 1; i <= 3; ++i)
    if (!(std::fabs(a(i) - b(i)) <= 0.0002f)) return false;  // NaN differs
  return true;
}

RealVec3 Int_Matrix_Times_Real3(const RealVec3& v, const IntMat3& r) {
  RealVec3 w{};
  for (int j = 1; j <= 3; ++j)
    w(j) = v(1) * static_cast<float>(r(1, j)) + v(2) * static_cast<float>(r(2, j)) +
           v(3) * static_cast<float>(r(3, j));
  return w;
}

float Matrix_Vector_Work(const RealMat3& m, const RealVec3& v) {
  RealVec3& w = Geometry_3D_Work.vector;
  for (int i = 1; i <= 3; ++i) w(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return std::sqrt(w(1) * w(1) + w(2) * w(2) + w(3) * w(3));
}

}  // namespace zorl
