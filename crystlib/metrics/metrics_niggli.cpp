// Niggli reduction (Krivy-Gruber with a tolerance) and its entry points, the
// two-fold axes of a lattice, and new cells from transformation matrices.
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "crystlib/metrics/metrics_internal.h"
#include "runtime/text.h"

namespace zorl {

using namespace metrics_detail;

namespace {

constexpr int max_niggli_passes = 100;

// Integer matrices with entries -2..2 tried by the transformation searches,
// columns (m1, m2, m3), (m4, m5, m6), (m7, m8, m9), m1 outermost; only those
// of determinant 1 are passed to f, which returns true to stop.
template <class F>
void for_each_unimodular_matrix(F f) {
  int m[9];
  for (m[0] = -2; m[0] <= 2; ++m[0])
    for (m[1] = -2; m[1] <= 2; ++m[1])
      for (m[2] = -2; m[2] <= 2; ++m[2])
        for (m[3] = -2; m[3] <= 2; ++m[3])
          for (m[4] = -2; m[4] <= 2; ++m[4])
            for (m[5] = -2; m[5] <= 2; ++m[5])
              for (m[6] = -2; m[6] <= 2; ++m[6])
                for (m[7] = -2; m[7] <= 2; ++m[7])
                  for (m[8] = -2; m[8] <= 2; ++m[8]) {
                    IntMat3 mi{};
                    for (int k = 0; k < 9; ++k) mi(k % 3 + 1, k / 3 + 1) = m[k];
                    if (Determinant_Int3(mi) != 1) continue;
                    RealMat3 mr{};
                    for (int k = 0; k < 9; ++k) mr(k % 3 + 1, k / 3 + 1) = static_cast<float>(m[k]);
                    if (f(mr)) return;
                  }
}

// Six cell parameters of the metric M G M^T. They are the lengths and angles
// that Transform_Cell_By_Rows stores in its new cell (the set-up keeps them
// as given), so the searches compare them without setting up every cell.
RealVec6 transformed_parameters(const RealMat3& M, const RealMat3& G) {
  RealVec6 p{};
  Cell_From_Metric(rows_metric(M, G), p);
  return p;
}

float parameter_distance(const RealVec6& p, const RealVec3& lengths, const RealVec3& angles) {
  float s = 0.0f;
  for (int i = 1; i <= 3; ++i) s += std::fabs(p(i) - lengths(i)) + std::fabs(p(i + 3) - angles(i));
  return s;
}

// A cell from the six values of a Niggli matrix: a = sqrt(A), ..., alpha =
// acos(xi / (2 b c)), ...
void cell_from_niggli_values(float A, float B, float C, float xi, float eta, float zeta, CELL_TYPE& cell) {
  const float a = std::sqrt(A), b = std::sqrt(B), c = std::sqrt(C);
  Cell_Metrics_Setup(RealVec3{{a, b, c}},
                     RealVec3{{Acos_Deg(xi / (2.0f * b * c)), Acos_Deg(eta / (2.0f * a * c)),
                               Acos_Deg(zeta / (2.0f * a * b))}},
                     cell);
}

NiggliMat niggli_from_metric(const RealMat3& G) {
  NiggliMat N{};
  N(1, 1) = G(1, 1);
  N(1, 2) = G(2, 2);
  N(1, 3) = G(3, 3);
  N(2, 1) = G(2, 3);
  N(2, 2) = G(1, 3);
  N(2, 3) = G(1, 2);
  return N;
}

// The six numbers must be the metric of a cell (positive definite and finite)
// before the reduction starts: otherwise its tolerance is NaN and the loop
// would report a reduced cell of nonsense.
bool is_cell_metric(const NiggliMat& N) {
  for (float v : N)
    if (!std::isfinite(v)) return false;
  const double A = N(1, 1), B = N(1, 2), C = N(1, 3), D = N(2, 1), E = N(2, 2), F = N(2, 3);
  const double det = A * (B * C - D * D) - F * (F * C - D * E) + E * (F * D - B * E);
  return A > 0.0 && B > 0.0 && C > 0.0 && A * B - F * F > 0.0 && det > 0.0;
}

float sign_of(float x, float eps) { return x < -eps ? -1.0f : 1.0f; }

// The basis change of the reduction so far: row i holds the integer
// components of reduced axis i in the given basis. Every step of the
// reduction is a change of basis, so the product of the steps is the true
// transformation whatever the size of its entries.
struct Basis_Change {
  int64_t m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  void swap_rows(int i, int j) {
    for (int k = 0; k < 3; ++k) std::swap(m[i][k], m[j][k]);
  }
  // row i += f * row j
  void add_row(int i, int j, int64_t f) {
    for (int k = 0; k < 3; ++k) m[i][k] += f * m[j][k];
  }
  void scale_rows(const int f[3]) {
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) m[i][k] *= f[i];
  }
  // -I changes no metric: it turns a basis of the other hand (after an odd
  // number of swaps) into one of determinant +1.
  RealMat3 matrix() const {
    const int64_t det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                        m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                        m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    const int64_t s = det < 0 ? -1 : 1;
    RealMat3 r{};
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) r(i + 1, k + 1) = static_cast<float>(s * m[i][k]);
    return r;
  }
};

}  // namespace

void Niggli_Cell_NiggliMat(NiggliMat& N, NiggliPoint* point, CELL_TYPE* cell, RealMat3* trans) {
  if (!is_cell_metric(N)) {
    Metrics_Error_State.set(std::string(Bad_Cell_Message));
    return;
  }
  float A = N(1, 1), B = N(1, 2), C = N(1, 3);
  float xi = 2.0f * N(2, 1), eta = 2.0f * N(2, 2), zeta = 2.0f * N(2, 3);
  const float eps = 1.0E-4f * std::pow(A * B * C, 1.0f / 6.0f);

  Basis_Change T;
  bool reduced = false;
  for (int pass = 1; pass <= max_niggli_passes && !reduced; ++pass) {
    // A1
    if (B < A - eps || (B - eps <= A && A - eps <= B && std::fabs(eta) < std::fabs(xi) - eps)) {
      std::swap(A, B);
      std::swap(xi, eta);
      T.swap_rows(0, 1);
    }
    // A2
    if (C < B - eps || (B - eps <= C && C - eps <= B && std::fabs(zeta) < std::fabs(eta) - eps)) {
      std::swap(B, C);
      std::swap(eta, zeta);
      T.swap_rows(1, 2);
      continue;
    }
    // A3 / A4
    // Axis i is reversed by f[i]; the pair products f[1] f[2], f[0] f[2],
    // f[0] f[1] are the factors of xi, eta and zeta, so f = (s_xi, s_eta,
    // s_zeta) with product +1 gives them the signs wanted. A value within the
    // tolerance of zero takes either sign: its factor makes the product +1.
    auto sgn = [eps](float x) { return std::fabs(x) < eps ? 0 : (x < -eps ? -1 : 1); };
    const int s3[3] = {sgn(xi), sgn(eta), sgn(zeta)};
    int f[3];
    if (s3[0] * s3[1] * s3[2] == 1) {
      for (int k = 0; k < 3; ++k) f[k] = s3[k];
      xi = std::fabs(xi);
      eta = std::fabs(eta);
      zeta = std::fabs(zeta);
    } else {
      int product = 1, free_axis = -1;
      for (int k = 0; k < 3; ++k) {
        f[k] = s3[k] == 0 ? 1 : -s3[k];
        if (s3[k] == 0 && free_axis < 0) free_axis = k;
        product *= f[k];
      }
      if (product < 0 && free_axis >= 0) f[free_axis] = -1;
      xi = -std::fabs(xi);
      eta = -std::fabs(eta);
      zeta = -std::fabs(zeta);
    }
    T.scale_rows(f);
    // A5
    if (B < std::fabs(xi) - eps || (B - eps <= xi && xi - eps <= B && 2.0f * eta < zeta - eps) ||
        (-(B + eps) <= xi && xi - eps <= -B && zeta < -eps)) {
      const float s = sign_of(xi, eps);
      C = C + B - xi * s;
      eta = eta - zeta * s;
      xi = xi - 2.0f * B * s;
      T.add_row(2, 1, -static_cast<int64_t>(s));  // c - s b
      continue;
    }
    // A6
    if (A < std::fabs(eta) - eps || (A - eps <= eta && eta - eps <= A && 2.0f * xi < zeta - eps) ||
        (-(A + eps) <= eta && eta - eps <= -A && zeta < -eps)) {
      const float s = sign_of(eta, eps);
      xi = xi - zeta * s;
      C = C + A - eta * s;
      eta = eta - 2.0f * A * s;
      T.add_row(2, 0, -static_cast<int64_t>(s));  // c - s a
      continue;
    }
    // A7
    if (A < std::fabs(zeta) - eps || (A - eps <= zeta && zeta - eps <= A && 2.0f * xi < eta - eps) ||
        (-(A + eps) <= zeta && zeta - eps <= -A && eta < -eps)) {
      const float s = sign_of(zeta, eps);
      xi = xi - eta * s;
      B = B + A - zeta * s;
      zeta = zeta - 2.0f * A * s;
      T.add_row(1, 0, -static_cast<int64_t>(s));  // b - s a
      continue;
    }
    // A8
    const float t = A + B + xi + eta + zeta;
    if (t < -eps || (std::fabs(t) < eps && 2.0f * (A + eta) + zeta > eps)) {
      C = A + B + C + xi + eta + zeta;
      xi = 2.0f * B + xi + zeta;
      eta = 2.0f * A + eta + zeta;
      T.add_row(2, 0, 1);  // a + b + c
      T.add_row(2, 1, 1);
      continue;
    }
    reduced = true;
  }

  N(1, 1) = A;
  N(1, 2) = B;
  N(1, 3) = C;
  N(2, 1) = xi / 2.0f;
  N(2, 2) = eta / 2.0f;
  N(2, 3) = zeta / 2.0f;
  if (!reduced) {
    Metrics_Error_State.set(" The limit of iterations in Niggli_Cell_NiggliMat has been reached!");
    return;
  }
  if (point) *point = NiggliPoint{{A / C, B / C, xi / C, eta / C, zeta / C}};
  if (!cell) return;
  cell_from_niggli_values(A, B, C, xi, eta, zeta, *cell);
  if (trans) *trans = T.matrix();
}

void Niggli_Cell_Of_Parameters(RealVec6& cellpar, NiggliPoint* point, CELL_TYPE* cell, RealMat3* trans) {
  Init_Metrics_Error();
  // The parameters must form a cell as the set-up takes them: a negative
  // length or an angle of 190 would otherwise reduce |a| or the 170 cell.
  {
    CELL_TYPE check;
    Cell_Metrics_Setup(RealVec3{{cellpar(1), cellpar(2), cellpar(3)}},
                       RealVec3{{cellpar(4), cellpar(5), cellpar(6)}}, check);
    if (Metrics_Error_State.error) return;
  }
  NiggliMat N{};
  N(1, 1) = cellpar(1) * cellpar(1);
  N(1, 2) = cellpar(2) * cellpar(2);
  N(1, 3) = cellpar(3) * cellpar(3);
  N(2, 1) = cellpar(2) * cellpar(3) * Cos_Deg(cellpar(4));
  N(2, 2) = cellpar(3) * cellpar(1) * Cos_Deg(cellpar(5));
  N(2, 3) = cellpar(1) * cellpar(2) * Cos_Deg(cellpar(6));
  CELL_TYPE w;
  Niggli_Cell_NiggliMat(N, point, &w, trans);
  if (Metrics_Error_State.error) return;
  if (cell) *cell = w;
  const float a = std::sqrt(N(1, 1)), b = std::sqrt(N(1, 2)), c = std::sqrt(N(1, 3));
  cellpar = RealVec6{{a, b, c, Acos_Deg(N(2, 1) / (b * c)), Acos_Deg(N(2, 2) / (c * a)), Acos_Deg(N(2, 3) / (a * b))}};
}

void Niggli_Cell_Of_Scalars(float& a, float& b, float& c, float& alpha, float& beta, float& gamma,
                            NiggliPoint* point, CELL_TYPE* cell, RealMat3* trans) {
  Init_Metrics_Error();
  if (1.0f + gamma > alpha + beta || 1.0f + beta > alpha + gamma || 1.0f + alpha > beta + gamma) {
    Metrics_Error_State.set(" The provided angles cannot set a unit cell!");
    return;
  }
  CELL_TYPE w;
  Cell_Metrics_Setup(RealVec3{{a, b, c}}, RealVec3{{alpha, beta, gamma}}, w);
  if (Metrics_Error_State.error) return;
  NiggliMat N = niggli_from_metric(w.GD);
  Niggli_Cell_NiggliMat(N, point, &w, trans);
  if (Metrics_Error_State.error) return;
  if (cell) {
    *cell = w;
    return;
  }
  a = w.Lengths(1);
  b = w.Lengths(2);
  c = w.Lengths(3);
  alpha = w.Angles(1);
  beta = w.Angles(2);
  gamma = w.Angles(3);
}

void Niggli_Cell_Of_Cell(CELL_TYPE& cell, NiggliPoint* point, CELL_TYPE* newcell, RealMat3* trans) {
  Init_Metrics_Error();
  CELL_TYPE w = cell;
  NiggliMat N = niggli_from_metric(w.GD);
  Niggli_Cell_NiggliMat(N, point, &w, trans);
  if (Metrics_Error_State.error) return;
  if (newcell)
    *newcell = w;
  else
    cell = w;
}

void Niggli_Cell_Of_Vectors(const RealVec3& va, const RealVec3& vb, const RealVec3& vc, NiggliPoint* point,
                            CELL_TYPE* cell, RealMat3* trans) {
  Init_Metrics_Error();
  if (!(std::fabs(Triple_Product_Real3(va, vb, vc)) >= 1.0E-4f)) {
    Metrics_Error_State.set(" The three input vectors are nor linearly independent!");
    return;
  }
  NiggliMat N{};
  N(1, 1) = dot(va, va);
  N(1, 2) = dot(vb, vb);
  N(1, 3) = dot(vc, vc);
  N(2, 1) = dot(vb, vc);
  N(2, 2) = dot(vc, va);
  N(2, 3) = dot(va, vb);
  CELL_TYPE w;
  Niggli_Cell_NiggliMat(N, point, &w, trans);
  if (Metrics_Error_State.error) return;
  if (cell) *cell = w;
}

void Find_Two_Fold_Axes(const CELL_TYPE& cell, float tol, DIAD_AXES_TYPE& axes) {
  axes = DIAD_AXES_TYPE{};
  const RealVec3 a = column(cell.Cr_Orth_cel, 1), b = column(cell.Cr_Orth_cel, 2), c = column(cell.Cr_Orth_cel, 3);
  RealVec3 as = Cross_Product_Real3(b, c), bs = Cross_Product_Real3(c, a), cs = Cross_Product_Real3(a, b);
  for (int i = 1; i <= 3; ++i) {
    as(i) /= cell.Volume;
    bs(i) /= cell.Volume;
    cs(i) /= cell.Volume;
  }
  struct Kept {
    RealVec3 t;
    IntVec3 uvw, hkl;
    float length, obliquity;
    int32_t dot;
  };
  std::vector<Kept> kept;
  const IntVec3 probe{{17, 41, 71}};
  bool full = false;
  for (int u = 2; u >= 0 && !full; --u)
    for (int v = 2; v >= -2 && !full; --v)
      for (int w = 2; w >= -2 && !full; --w) {
        const IntVec3 uvw{{u, v, w}};
        if (!Coprime(uvw, 2)) continue;
        for (int h = 2; h >= 0 && !full; --h)
          for (int k = 2; k >= -2 && !full; --k)
            for (int l = 2; l >= -2 && !full; --l) {
              const IntVec3 hkl{{h, k, l}};
              if (!Coprime(hkl, 2)) continue;
              const int32_t d = std::abs(u * h + v * k + w * l);
              if (d != 1 && d != 2) continue;
              RealVec3 t{}, g{};
              for (int i = 1; i <= 3; ++i) {
                t(i) = u * a(i) + v * b(i) + w * c(i);
                g(i) = h * as(i) + k * bs(i) + l * cs(i);
              }
              const float obliquity = Atan_Deg(norm(Cross_Product_Real3(t, g)) / static_cast<float>(d));
              if (!(std::fabs(obliquity) <= tol)) continue;
              bool collinear = false;
              for (const Kept& q : kept)
                if (Triple_Product_Int3(probe, uvw, q.uvw) == 0) collinear = true;
              if (collinear) continue;
              kept.push_back({t, uvw, hkl, norm(t), obliquity, d});
              if (kept.size() == 12) full = true;
            }
      }
  const int32_t n = static_cast<int32_t>(kept.size());
  std::vector<float> lengths(kept.size());
  for (size_t i = 0; i < kept.size(); ++i) lengths[i] = kept[i].length;
  std::vector<int32_t> order(kept.size());
  if (n > 0) SORT(lengths, n, order);
  for (int32_t j = 1; j <= n; ++j) {
    const Kept& q = kept[static_cast<size_t>(order[static_cast<size_t>(j - 1)] - 1)];
    for (int i = 1; i <= 3; ++i) {
      axes.Cart_Axes(i, j) = q.t(i);
      axes.Direct_Axes(i, j) = q.uvw(i);
      axes.Recip_Axes(i, j) = q.hkl(i);
    }
    axes.Axis_Lengths(j) = q.length;
    axes.Axis_Dots(j) = q.dot;
    axes.Axis_Obliquity(j) = q.obliquity;
  }
  axes.Num_Axes = n;
  axes.Angle_Tol = tol;
  axes.Orth_Matrix = cell.Cr_Orth_cel;
}

void Transform_Cell_By_Rows(const CELL_TYPE& cell, const RealMat3& M, CELL_TYPE& newcell) {
  cell_from_metric_setup(rows_metric(M, cell.GD), newcell);
}

void Transform_Cell(const CELL_TYPE& cell, const RealMat3& M, CELL_TYPE& newcell, std::optional<std::string_view> kind) {
  const bool by_columns = kind && (rt::sub(*kind, 1, 2) == "it" || rt::sub(*kind, 1, 2) == "IT");
  cell_from_metric_setup(by_columns ? columns_metric(M, cell.GD) : rows_metric(M, cell.GD), newcell);
}

void Primitive_From_Centred_Cell(std::string_view letter, const CELL_TYPE& cell, CELL_TYPE& primitive,
                                 RealMat3& trans) {
  const char L = rt::char_at(rt::upper(rt::adjustl(letter)), 1);
  const float h = 0.5f, t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
  float rows[3][3];
  switch (L) {
    case 'A': rows[0][0] = 1, rows[0][1] = 0, rows[0][2] = 0, rows[1][0] = 0, rows[1][1] = h, rows[1][2] = h,
              rows[2][0] = 0, rows[2][1] = -h, rows[2][2] = h; break;
    case 'B': rows[0][0] = h, rows[0][1] = 0, rows[0][2] = h, rows[1][0] = 0, rows[1][1] = 1, rows[1][2] = 0,
              rows[2][0] = -h, rows[2][1] = 0, rows[2][2] = h; break;
    case 'C': rows[0][0] = h, rows[0][1] = h, rows[0][2] = 0, rows[1][0] = -h, rows[1][1] = h, rows[1][2] = 0,
              rows[2][0] = 0, rows[2][1] = 0, rows[2][2] = 1; break;
    case 'F': rows[0][0] = h, rows[0][1] = 0, rows[0][2] = h, rows[1][0] = h, rows[1][1] = h, rows[1][2] = 0,
              rows[2][0] = 0, rows[2][1] = h, rows[2][2] = h; break;
    case 'I': rows[0][0] = 1, rows[0][1] = 0, rows[0][2] = 0, rows[1][0] = 0, rows[1][1] = 1, rows[1][2] = 0,
              rows[2][0] = h, rows[2][1] = h, rows[2][2] = h; break;
    case 'R': rows[0][0] = t2, rows[0][1] = t1, rows[0][2] = t1, rows[1][0] = -t1, rows[1][1] = t1, rows[1][2] = t1,
              rows[2][0] = -t1, rows[2][1] = -t2, rows[2][2] = t1; break;
    default:
      primitive = cell;
      trans = RealMat3{};
      trans(1, 1) = trans(2, 2) = trans(3, 3) = 1.0f;
      return;
  }
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) trans(i, j) = rows[i - 1][j - 1];
  Transform_Cell_By_Rows(cell, trans, primitive);
}

void Find_Cell_Transformation(const CELL_TYPE& cell, const RealVec6& target, RealMat3& trans, bool& found, float tol) {
  found = false;
  const RealVec3 tl{{target(1), target(2), target(3)}}, ta{{target(4), target(5), target(6)}};
  for_each_unimodular_matrix([&](const RealMat3& M) {
    if (parameter_distance(transformed_parameters(M, cell.GD), tl, ta) < tol) {
      trans = M;
      found = true;
    }
    return found;
  });
}

}  // namespace zorl
