// Symmetry constraints on refinable values: a vector invariant under an
// averaged set of matrices, and the magnetic moment of an atom at its site in
// a magnetic space group, whose refinement codes are rewritten so that
// components tied by symmetry share one refined parameter.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/eigen/zorl_eispack.h"
#include "crystlib/formats/zorl_io_formats.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {

namespace {

// The k-th free parameter is named by the k-th letter: 26 at most.
constexpr std::string_view Letters = "abcdefghijklmnopqrstuvwxyz";

}  // namespace

// Finds the part of a vector that an averaged symmetry matrix leaves unchanged, then turns that
// result into refinement codes for a magnetic moment. The moment routine averages the operators
// that hold the atom's site, projects the moment with that average, and hands both to the
// eigenvector routine, which returns letters, multipliers and a vector obeying them. Letters then
// become parameter numbers counted on from the caller's counter, so the same counter has to be
// passed from atom to atom for their numbers to stay distinct. Matrices travel between the two
// routines as flat arrays stored column by column.
void Get_Symmetry_Constraints(int32_t n, const std::vector<float>& v, const std::vector<double>& M, int32_t& f,
                              std::vector<float>& multipliers, std::vector<char>& codes, std::vector<float>& w) {
  // Outputs are cleared before the solve, so a nonzero ierr leaves no free parameter, zero values
  // and '0' codes.
  f = 0;
  multipliers.assign(static_cast<size_t>(n), 0.0f);
  codes.assign(static_cast<size_t>(n), '0');
  w.assign(static_cast<size_t>(n), 0.0f);
  if (n < 1) return;
  // The solver is given a writable copy, which keeps the caller's M intact.
  std::vector<double> a = M, wr(static_cast<size_t>(n)), wi(static_cast<size_t>(n)), z(static_cast<size_t>(n * n));
  int32_t ierr = 0;
  RG_ELM(n, a.data(), wr.data(), wi.data(), Eispack_True, z.data(), ierr);
  if (ierr != 0) return;
  std::vector<std::vector<double>> unit_vectors;
  for (int32_t j = 0; j < n; ++j) {
    // An eigenvector with the real eigenvalue 1 satisfies M e = e, so it is a direction the
    // symmetry leaves free; both parts are tested because the solver returns complex eigenvalues
    // too.
    if (std::fabs(wr[static_cast<size_t>(j)] - 1.0) >= 1.0E-6 || std::fabs(wi[static_cast<size_t>(j)]) >= 1.0E-6) continue;
    std::vector<double> e(z.begin() + j * n, z.begin() + (j + 1) * n);
    // Scaled so that its smallest significant component becomes +1.
    double smallest = 0.0;
    // Division by the signed value also fixes the direction: (-0.5, 1, 0) becomes (1, -2, 0).
    for (double c : e)
      if (std::fabs(c) >= 1.0E-6 && (smallest == 0.0 || std::fabs(c) < std::fabs(smallest))) smallest = c;
    if (smallest != 0.0)
      for (double& c : e) c /= smallest;
    unit_vectors.push_back(std::move(e));
  }
  f = static_cast<int32_t>(unit_vectors.size());
  if (f == 1) {
    const std::vector<double>& e = unit_vectors.front();
    // With one free direction, only the component of v at h, the first whose multiplier is 1, is
    // used; the others are rebuilt from it. For e = (1, 2, 0) and v = (3, 6, 0), h is 0 and w is 3
    // times e, with codes a, a, 0.
    size_t h = 0;
    for (size_t i = 0; i < e.size(); ++i)
      if (std::fabs(e[i] - 1.0) < 1.0E-6) {
        h = i;
        break;
      }
    for (int32_t i = 0; i < n; ++i) {
      multipliers[static_cast<size_t>(i)] = static_cast<float>(e[static_cast<size_t>(i)]);
      w[static_cast<size_t>(i)] = v[h] * multipliers[static_cast<size_t>(i)];
      if (std::fabs(w[static_cast<size_t>(i)]) > 1.0E-6f) codes[static_cast<size_t>(i)] = 'a';
    }
  } else if (f >= 2) {
    std::vector<bool> assigned(static_cast<size_t>(n), false);
    size_t letter = 0;
    // With two or more free directions the ties are read from the values of v, not from the
    // eigenvectors: v = (2, -2, 5) gives codes a, a, b and multipliers 1, -1, 1. Components near
    // zero keep code '0' and multiplier 0.
    for (int32_t i = 0; i < n; ++i) {
      const float vi = v[static_cast<size_t>(i)];
      if (std::fabs(vi) < 1.0E-6f || assigned[static_cast<size_t>(i)]) continue;
      if (letter >= Letters.size()) break;  // letters exist for 26 free parameters
      const char c = Letters[letter++];
      assigned[static_cast<size_t>(i)] = true;
      codes[static_cast<size_t>(i)] = c;
      multipliers[static_cast<size_t>(i)] = 1.0f;
      w[static_cast<size_t>(i)] = vi;
      for (int32_t k = i + 1; k < n; ++k) {
        const float vk = v[static_cast<size_t>(k)];
        if (assigned[static_cast<size_t>(k)] || std::fabs(vk) < 1.0E-6f) continue;
        if (std::fabs(vk - vi) < 1.0E-6f || std::fabs(vk + vi) < 1.0E-6f) {
          assigned[static_cast<size_t>(k)] = true;
          codes[static_cast<size_t>(k)] = c;
          multipliers[static_cast<size_t>(k)] = std::fabs(vk - vi) < 1.0E-6f ? 1.0f : -1.0f;
          w[static_cast<size_t>(k)] = vk;
        }
      }
    }
  }
}

namespace {

std::string letters_line(const std::vector<char>& letters) {
  std::string s = " String with free parameters: ( ";
  for (size_t i = 0; i < letters.size(); ++i) s += std::string(1, letters[i]) + (i + 1 < letters.size() ? ", " : " )");
  return s;
}

std::string reals(const char* fmt, const RealVec3& v) {
  return rt::write_string(fmt, v(1), v(2), v(3));
}

// The label is a parameter because the constrained branch writes "Moment" with a capital and the
// other two do not.
void final_lines(int32_t unit, const RealVec3& codes, const RealVec3& moment, const char* moment_label) {
  rt::write_line(unit, " Final codes: " + reals("(3f14.6)", codes));
  rt::write_line(unit, std::string(moment_label) + reals("(3f14.6)", moment));
}

}  // namespace

// On entry codes only tell whether the moment is refined; on return each holds ten times a
// parameter number plus the multiplier, with the multiplier's sign on the whole. The unit affects
// the listing alone, not the results.
void Get_Moment_Constraints(const RealVec3& position, RealVec3& moment, const MAGNETIC_SPACE_GROUP_TYPE& group,
                            int32_t& counter, RealVec3& codes, const Moment_Stabilizer* stabilizer,
                            std::optional<int32_t> unit) {
  // All codes zero means nothing is refined, so moment and counter stay as they are.
  if (std::fabs(codes(1)) + std::fabs(codes(2)) + std::fabs(codes(3)) < 1.0e-6f) return;
  if (unit) rt::write(*unit, "(/,a)", std::string(" => Calculation of symmetry constraints for magnetic moments "));

  int32_t order = 0;
  std::vector<int32_t> ops;
  if (stabilizer) {
    order = stabilizer->order;
    // The copy stops at the shorter of the stated order and the list itself, and a negative order
    // copies nothing.
    ops.assign(stabilizer->ops.begin(),
               stabilizer->ops.begin() + std::min<size_t>(stabilizer->ops.size(), static_cast<size_t>(std::max(order, 0))));
  } else {
    std::vector<RealVec3> shifts;
    Site_Stabilizer_Mag(position, group, order, ops, shifts);
    if (unit) rt::write(*unit, "(a,i3)", std::string(" => Stabilizer without identity, order:"), order);
  }
  const int32_t nops = group.MOps.allocated() ? static_cast<int32_t>(group.MOps.ubound(1)) : 0;
  // Only the operators of the group's list can act on the moment.
  order = 0;
  // Kept operators are packed to the front in place; the write position never passes the one being
  // read. With four operators in the group, {1, 9, 3} becomes {1, 3} after the resize. Without an
  // operator list everything is dropped and the general-position branch follows.
  for (int32_t op : ops)
    if (op >= 1 && op <= nops) ops[static_cast<size_t>(order++)] = op;
  ops.resize(static_cast<size_t>(order));

  if (order <= 1) {
    // Each component gets its own number with multiplier 1: a counter of 4 gives codes 51, 61 and
    // 71 and ends at 7.
    for (int i = 1; i <= 3; ++i) codes(i) = static_cast<float>(10 * (counter + i) + 1);
    counter += 3;
    if (unit) {
      rt::write_line(*unit, " General position, no constraints in moment ");
      rt::write_line(*unit, letters_line({'a', 'b', 'c'}));
      rt::write_line(*unit, " Resulting integer codes: " + rt::write_string("(3i6)", static_cast<int32_t>(codes(1) / 10),
                                                                                static_cast<int32_t>(codes(2) / 10),
                                                                                static_cast<int32_t>(codes(3) / 10)));
      final_lines(*unit, codes, moment, " Constrained moment: ");
    }
    return;
  }

  // The average of the moment parts of the stabilizer, column by column.
  std::vector<double> A(9, 0.0);
  for (int32_t k = 1; k <= order; ++k) {
    const int32_t op = ops[static_cast<size_t>(k - 1)];
    const IntMat3& m = group.MOps(op).Rotation;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) A[static_cast<size_t>((j - 1) * 3 + i - 1)] += static_cast<double>(m(i, j));
    if (unit) {
      std::string line = rt::write_string("(a,i2,a)", "     Operator ", k, ": ");
      line = rt::fit(line, 19) + rt::trim(group.Op_Symbols.allocated() ? group.Op_Symbols(op) : std::string());
      line = rt::fit(line, 54) + rt::trim(group.MOp_Symbols.allocated() ? group.MOp_Symbols(op) : std::string());
      line = rt::fit(line, 74);
      // The matrix listed here is the running sum up to this operator, since the division by the
      // order comes after the loop.
      for (double a : A) line += rt::write_string("(f8.4)", a);
      rt::write_line(*unit, line);
    }
  }
  float magnitude = 0.0f;
  // Absolute values are summed so that entries of opposite sign cannot cancel and make a nonzero
  // average look like zero.
  for (double& a : A) {
    a /= order;
    magnitude += static_cast<float>(std::fabs(a));
  }

  if (magnitude < 1.0e-6f || group.MagType == 2) {
    // Clearing the codes along with the moment takes it out of the refinement; the counter does
    // not advance.
    for (int i = 1; i <= 3; ++i) moment(i) = codes(i) = 0.0f;
    if (unit) {
      rt::write_line(*unit, " Grey point group or symmetry paramagnetic site: the attached moment is zero ");
      final_lines(*unit, codes, moment, " Constrained moment: ");
    }
    return;
  }

  // Averaging over a group of operators removes whatever they do not preserve. For the identity
  // and diag(-1, -1, 1), A is diag(0, 0, 1) and the moment (1, 2, 3) becomes (0, 0, 3).
  std::vector<float> projected(3, 0.0f);
  for (int i = 0; i < 3; ++i) {
    double s = 0.0;
    for (int j = 0; j < 3; ++j) s += A[static_cast<size_t>(j * 3 + i)] * moment(j + 1);
    projected[static_cast<size_t>(i)] = static_cast<float>(s);
  }
  int32_t f = 0;
  std::vector<float> multipliers, w;
  std::vector<char> letters;
  Get_Symmetry_Constraints(3, projected, A, f, multipliers, letters, w);
  RealVec3 numbers{};
  for (int i = 0; i < 3; ++i) {
    if (letters[static_cast<size_t>(i)] == '0') continue;
    const size_t k = Letters.substr(0, static_cast<size_t>(std::max(f, 0))).find(letters[static_cast<size_t>(i)]);
    if (k != std::string_view::npos) numbers(i + 1) = static_cast<float>(counter + static_cast<int32_t>(k) + 1);
  }
  for (int i = 1; i <= 3; ++i) {
    // The caller's moment is replaced by the constrained one, so the starting values already obey
    // the codes returned with them.
    moment(i) = w[static_cast<size_t>(i - 1)];
    const float m = multipliers[static_cast<size_t>(i - 1)];
    // Parameter 5 with multiplier 1 gives 51, with 2 gives 52 and with -1 gives -51; a zero
    // multiplier gives code 0, a fixed component.
    codes(i) = std::fabs(m) > 1.0e-6f ? (10.0f * std::fabs(numbers(i)) + std::fabs(m)) * (m < 0.0f ? -1.0f : 1.0f) : 0.0f;
  }
  counter += f;
  if (unit) {
    rt::write(*unit, "(a,i4)", std::string(" Number of free parameters: "), f);
    rt::write_line(*unit, " Multipliers: " + rt::write_string("(3f14.6)", multipliers[0], multipliers[1], multipliers[2]));
    rt::write_line(*unit, letters_line(letters));
    rt::write_line(*unit, " Resulting integer codes: " +
                              rt::write_string("(3i6)", static_cast<int32_t>(std::lround(numbers(1))),
                                               static_cast<int32_t>(std::lround(numbers(2))),
                                               static_cast<int32_t>(std::lround(numbers(3)))));
    final_lines(*unit, codes, moment, " Constrained Moment: ");
  }
}

}  // namespace zorl
