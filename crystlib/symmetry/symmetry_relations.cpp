// Relations that a symmetry operator imposes on the anisotropic displacement
// parameters B11, B22, B33, B12, B13, B23; the common subgroup of groups in
// one setting and the multiplication table of a group's operators.
#include <array>
#include <cmath>

#include "crystlib/symmetry/symmetry_internal.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"

namespace zorl {

using namespace symmetry_detail;

namespace {

using Tensor = std::array<double, 6>;  // B11, B22, B33, B12, B13, B23

// The displacement tensor carried by the operator: B' = R B R^T.
Tensor rotated(const IntMat3& r, const Tensor& b) {
  const double m[3][3] = {{b[0], b[3], b[4]}, {b[3], b[1], b[5]}, {b[4], b[5], b[2]}};
  double out[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) out[i][j] += r(i + 1, k + 1) * m[k][l] * r(j + 1, l + 1);
  return {out[0][0], out[1][1], out[2][2], out[0][1], out[0][2], out[1][2]};
}

// The tensor that the codes and multipliers describe for given free values.
Tensor from_relations(const B_Codes_Type& codes, const B_Multipliers_Type& mult, const Tensor& free) {
  Tensor b{};
  for (int j = 1; j <= 6; ++j) {
    int k = j, steps = 0;
    double f = 1.0;
    // Follow chains of ties to a component that stands for itself.
    while (codes(k) != k && codes(k) >= 1 && codes(k) <= 6 && steps++ < 6) {
      f *= mult(k);
      k = codes(k);
    }
    b[static_cast<size_t>(j - 1)] = f * mult(k) * free[static_cast<size_t>(k - 1)];
  }
  return b;
}

// Invariance equations: row k is component k of R B R^T - B.
std::array<std::array<double, 6>, 6> invariance_rows(const IntMat3& r) {
  std::array<std::array<double, 6>, 6> a{};
  for (int j = 0; j < 6; ++j) {
    Tensor unit{};
    unit[static_cast<size_t>(j)] = 1.0;
    const Tensor image = rotated(r, unit);
    for (int k = 0; k < 6; ++k) a[static_cast<size_t>(k)][static_cast<size_t>(j)] = image[static_cast<size_t>(k)] - unit[static_cast<size_t>(k)];
  }
  return a;
}

// True when the relations describe exactly the tensors the rotation leaves
// unchanged: every described tensor is invariant and as many components are
// free as the invariance equations leave free.
bool relations_are_exact(const IntMat3& r, const B_Codes_Type& codes, const B_Multipliers_Type& mult,
                         int free_dimension) {
  int free = 0;
  for (int j = 1; j <= 6; ++j) {
    if (codes(j) < 1) return false;
    if (codes(j) == j && mult(j) != 0.0f) ++free;
  }
  if (free != free_dimension) return false;
  const Tensor trial = {1.3, 0.7, 2.9, 0.31, -0.23, 0.17};
  const Tensor b = from_relations(codes, mult, trial);
  const Tensor image = rotated(r, b);
  for (size_t k = 0; k < 6; ++k)
    if (std::fabs(image[k] - b[k]) > 1.0e-6) return false;
  return true;
}

// Solves the invariance equations exactly. Later components are eliminated
// in favour of earlier ones (B22 = B11 rather than B11 = B22). Returns the
// number of free components; a component tied to a combination of two free
// ones cannot be expressed as a code and keeps code -1.
int exact_relations(const IntMat3& r, B_Codes_Type& codes, B_Multipliers_Type& mult) {
  auto a = invariance_rows(r);
  int pivot_of_column[6] = {-1, -1, -1, -1, -1, -1};
  int row = 0;
  for (int c = 5; c >= 0 && row < 6; --c) {
    int best = -1;
    for (int i = row; i < 6; ++i)
      if (std::fabs(a[static_cast<size_t>(i)][static_cast<size_t>(c)]) > 1.0e-9 &&
          (best < 0 || std::fabs(a[static_cast<size_t>(i)][static_cast<size_t>(c)]) >
                           std::fabs(a[static_cast<size_t>(best)][static_cast<size_t>(c)])))
        best = i;
    if (best < 0) continue;
    std::swap(a[static_cast<size_t>(row)], a[static_cast<size_t>(best)]);
    const double p = a[static_cast<size_t>(row)][static_cast<size_t>(c)];
    for (double& v : a[static_cast<size_t>(row)]) v /= p;
    for (int i = 0; i < 6; ++i) {
      if (i == row) continue;
      const double f = a[static_cast<size_t>(i)][static_cast<size_t>(c)];
      if (f == 0.0) continue;
      for (int j = 0; j < 6; ++j) a[static_cast<size_t>(i)][static_cast<size_t>(j)] -= f * a[static_cast<size_t>(row)][static_cast<size_t>(j)];
    }
    pivot_of_column[c] = row++;
  }
  int free = 0;
  for (int c = 0; c < 6; ++c) {
    const int j = c + 1;
    if (pivot_of_column[c] < 0) {
      codes(j) = j;
      mult(j) = 1.0f;
      ++free;
      continue;
    }
    // x_c + sum over free columns f of a(row, f) x_f = 0.
    const auto& eq = a[static_cast<size_t>(pivot_of_column[c])];
    int terms = 0, k = 0;
    for (int f = 0; f < 6; ++f)
      if (pivot_of_column[f] < 0 && std::fabs(eq[static_cast<size_t>(f)]) > 1.0e-9) {
        ++terms;
        k = f;
      }
    if (terms == 0) {
      codes(j) = j;
      mult(j) = 0.0f;
    } else if (terms == 1) {
      codes(j) = k + 1;
      mult(j) = static_cast<float>(-eq[static_cast<size_t>(k)]);
    } else {
      codes(j) = -1;
      mult(j) = 0.0f;
    }
  }
  return free;
}

// The relations read off the equations one at a time, as the listing's
// tables show them (rows of R^T B R - B, rows of one or two coefficients).
void tabulated_relations(const IntMat3& r, B_Codes_Type& codes, B_Multipliers_Type& mult) {
  auto R = [&](int i, int j) { return r(i, j); };
  int m[7][7] = {};
  m[1][1] = R(1, 1) * R(1, 1) - 1; m[1][2] = R(2, 1) * R(2, 1); m[1][3] = R(3, 1) * R(3, 1);
  m[1][4] = 2 * R(1, 1) * R(2, 1); m[1][5] = 2 * R(1, 1) * R(3, 1); m[1][6] = 2 * R(2, 1) * R(3, 1);
  m[2][1] = R(1, 2) * R(1, 2); m[2][2] = R(2, 2) * R(2, 2) - 1; m[2][3] = R(3, 2) * R(3, 2);
  m[2][4] = 2 * R(1, 2) * R(2, 2); m[2][5] = 2 * R(1, 2) * R(3, 2); m[2][6] = 2 * R(2, 2) * R(3, 2);
  m[3][1] = R(1, 3) * R(1, 3); m[3][2] = R(2, 3) * R(2, 3); m[3][3] = R(3, 3) * R(3, 3) - 1;
  m[3][4] = 2 * R(1, 3) * R(2, 3); m[3][5] = 2 * R(1, 3) * R(3, 3); m[3][6] = 2 * R(2, 3) * R(3, 3);
  m[4][1] = R(1, 1) * R(1, 2); m[4][2] = R(2, 1) * R(2, 2); m[4][3] = R(3, 1) * R(3, 2);
  m[4][4] = R(1, 1) * R(2, 2) + R(2, 1) * R(1, 2) - 1; m[4][5] = R(1, 1) * R(3, 2) + R(3, 1) * R(1, 2);
  m[4][6] = R(2, 1) * R(3, 2) + R(3, 1) * R(2, 2);
  m[5][1] = R(1, 1) * R(1, 3); m[5][2] = R(2, 1) * R(2, 3); m[5][3] = R(3, 1) * R(3, 3);
  m[5][4] = R(1, 1) * R(2, 3) + R(2, 1) * R(1, 3); m[5][5] = R(1, 1) * R(3, 3) + R(3, 1) * R(1, 3) - 1;
  m[5][6] = R(2, 1) * R(3, 3) + R(3, 1) * R(2, 3);
  m[6][1] = R(1, 2) * R(1, 3); m[6][2] = R(2, 2) * R(2, 3); m[6][3] = R(3, 2) * R(3, 3);
  m[6][4] = R(1, 2) * R(2, 3) + R(2, 2) * R(1, 3); m[6][5] = R(1, 2) * R(3, 3) + R(3, 2) * R(1, 3);
  m[6][6] = R(2, 2) * R(3, 3) + R(3, 2) * R(2, 3) - 1;
  for (int j = 1; j <= 6; ++j) {
    codes(j) = -1;
    mult(j) = 0.0f;
  }
  int n = 0;
  for (int k = 1; k <= 6; ++k) {
    bool empty = true;
    for (int j = 1; j <= 6; ++j) empty = empty && m[k][j] == 0;
    if (empty) {
      codes(k) = k;
      mult(k) = 1.0f;
      ++n;
    }
  }
  for (int k = 1; k <= 6; ++k) {
    bool empty = true;
    for (int i = 1; i <= 6; ++i) empty = empty && m[i][k] == 0;
    if (empty && codes(k) == -1) {
      codes(k) = k;
      mult(k) = 1.0f;
      ++n;
    }
  }
  if (n == 6) return;
  for (int i = 1; i <= 6; ++i) {
    int count = 0, col = 0;
    for (int j = 1; j <= 6; ++j)
      if (m[i][j] != 0) {
        ++count;
        col = j;
      }
    if (count == 1 && codes(col) == -1) {
      codes(col) = col;
      ++n;
    }
  }
  if (n == 6) return;
  for (int i = 1; i <= 6; ++i) {
    int cols[6], count = 0;
    for (int j = 1; j <= 6; ++j)
      if (m[i][j] != 0 && count < 6) cols[count++] = j;
    if (count != 2) continue;
    const int j1 = cols[0], j2 = cols[1];
    const float a = static_cast<float>(m[i][j1]), b = static_cast<float>(m[i][j2]);
    if (codes(j1) == -1 && codes(j2) == -1) {
      codes(j1) = j1;
      codes(j2) = j1;
      mult(j1) = 1.0f;
      mult(j2) = -a / b;
    } else if (codes(j1) == -1) {
      codes(j1) = j2;
      mult(j1) = -b / a;
    } else {
      codes(j2) = j1;
      mult(j2) = -a / b;
    }
  }
}

}  // namespace

void Get_B_Relations_From_Matrix(const IntMat3& rotation, B_Codes_Type& codes,
                                 B_Multipliers_Type& multipliers) {
  Reset_Symmetry_Error();
  tabulated_relations(rotation, codes, multipliers);
  // The one-equation-at-a-time reading is right for most rotations on
  // standard axes but not for all: for the three- and six-fold axes on
  // hexagonal axes it ties B12 to B11 with the wrong sign and leaves B13
  // free, and for four-fold axes it leaves B13 free. Where its relations do
  // not describe exactly the tensors the operator leaves unchanged, they
  // are replaced by the solution of the invariance equations R B R^T = B.
  B_Codes_Type exact_codes{};
  B_Multipliers_Type exact_mult{};
  const int free = exact_relations(rotation, exact_codes, exact_mult);
  if (!relations_are_exact(rotation, codes, multipliers, free)) {
    codes = exact_codes;
    multipliers = exact_mult;
  }
  for (int j = 1; j <= 6; ++j)
    if (codes(j) == -1) {
      Set_Symmetry_Error("Symmetry relations in B Factors are wrong! ");
      break;
    }
}

void Get_B_Relations_From_Symbol(std::string_view symbol, B_Codes_Type& codes,
                                 B_Multipliers_Type& multipliers) {
  IntMat3 r{};
  RealVec3 t{};
  Read_Symmetry_Op(symbol, 1, r, &t, false);
  Get_B_Relations_From_Matrix(r, codes, multipliers);
}

void Get_Intersection_SpaceGroup(const std::vector<SPACE_GROUP_TYPE>& groups, SPACE_GROUP_TYPE& result) {
  result = SPACE_GROUP_TYPE{};
  Reset_Symmetry_Error();
  if (groups.empty()) {
    // Nothing to intersect: the result is the group of the identity.
    const std::vector<std::string> identity_only = {"x,y,z"};
    Set_SpaceGroup(" ", result, &identity_only, 1, "GEN");
    return;
  }
  size_t c = 0;
  for (size_t k = 1; k < groups.size(); ++k)
    if (groups[k].Multiplicity < groups[c].Multiplicity) c = k;
  std::vector<std::string> generators = {"x,y,z"};
  const SPACE_GROUP_TYPE& smallest = groups[c];
  for (int32_t k = 2; k <= smallest.Multiplicity; ++k) {
    const std::string candidate = rt::trim(rt::fit(smallest.Op_Texts(k), 40));
    bool everywhere = true;
    for (size_t j = 0; j < groups.size() && everywhere; ++j) {
      if (j == c) continue;
      bool found = false;
      for (int32_t i = 2; i <= groups[j].Multiplicity && !found; ++i)
        found = rt::trim(groups[j].Op_Texts(i)) == candidate;
      everywhere = found;
    }
    if (everywhere) generators.push_back(rt::fit(candidate, 40));
  }
  Set_SpaceGroup(" ", result, &generators, static_cast<int32_t>(generators.size()), "GEN");
}

void Group_Multiplication_Table(const SPACE_GROUP_TYPE& g, rt::Array<int32_t, 2>& table,
                                std::optional<bool> full) {
  const bool all = full.value_or(false);
  const int32_t n = all ? g.Multiplicity : (g.Centre_Code == 1 ? g.Num_Reduced_Ops : 2 * g.Num_Reduced_Ops);
  std::string letter = all ? std::string("P") : rt::fit(g.Lattice_Letter, 1);
  if (!table.allocated() || table.size(1) < n || table.size(2) < n) table.allocate(std::max(n, 1), std::max(n, 1));
  table = 0;
  std::vector<RealVec3> centring;
  auto add = [&](float x, float y, float z) {
    RealVec3 v{};
    v(1) = x;
    v(2) = y;
    v(3) = z;
    centring.push_back(v);
  };
  const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
  if (up == 'A' || up == 'F') add(0, 0.5f, 0.5f);
  if (up == 'B' || up == 'F') add(0.5f, 0, 0.5f);
  if (up == 'C' || up == 'F') add(0.5f, 0.5f, 0);
  if (up == 'I') add(0.5f, 0.5f, 0.5f);
  if (up == 'R') {
    add(2.0f / 3, 1.0f / 3, 1.0f / 3);
    add(1.0f / 3, 2.0f / 3, 2.0f / 3);
  }
  if (letter == "Z")
    for (int32_t k = 2; k <= Current_Lattice.Num_Vectors; ++k)
      add(Current_Lattice.Vectors(1, k), Current_Lattice.Vectors(2, k), Current_Lattice.Vectors(3, k));
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) {
      const IntMat3 r = product(g.Ops(i).Rotation, g.Ops(j).Rotation);
      RealVec3 t = times(g.Ops(i).Rotation, g.Ops(j).Translation);
      for (int c = 1; c <= 3; ++c) t(c) += g.Ops(i).Translation(c);
      int32_t match = 0;
      for (int32_t k = 1; k <= n && match == 0; ++k) {
        RealVec3 d{};
        for (int c = 1; c <= 3; ++c) d(c) = t(c) - g.Ops(k).Translation(c);
        bool lattice = Is_Integral_Vector(Vector_View<const float>(d.data(), 3));
        for (size_t v = 0; v < centring.size() && !lattice; ++v) {
          RealVec3 e{};
          for (int c = 1; c <= 3; ++c) e(c) = centring[v](c) - d(c);
          lattice = Is_Integral_Vector(Vector_View<const float>(e.data(), 3));
        }
        if (lattice && g.Ops(k).Rotation == r) match = k;
      }
      if (match == 0) {
        Set_Symmetry_Error(" Problems constructing the multiplication Table of the space group: " +
                           rt::trim(g.HM_Symbol));
        return;
      }
      table(i, j) = match;
    }
  }
}

}  // namespace zorl
