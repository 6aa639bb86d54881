// Symmetry constraints of a modulated magnetic atom: its homogeneous moment
// and the Fourier coefficients of its moment modulation, from the external
// and internal parts of its site stabilizer in the superspace group.
#include <cmath>
#include <numeric>

#include "crystlib/formats/zorl_io_formats.h"
#include "crystlib/superspace/zorl_superspacegroups.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {

namespace {

// Averages the moment transformation over the operators that keep the atom in place, which makes
// it a projector onto the values symmetry allows, and hands that matrix with the projected values
// to Get_Symmetry_Constraints. Both public functions take the same path: return early when no code
// is set, bring the position into the cell, collect the stabilizer, then use either the
// general-position shortcut or the full average. The result is written back as codes that combine
// ten times a parameter number with a multiplier. The caller's counter holds the last number given
// out, so atoms treated in sequence with one counter get separate parameters.
constexpr std::string_view Letters = "abcdefghijklmnopqrstuvwxyz";

}  // namespace

namespace {

// The stabilizer handed in, or that of the reduced position.
void stabilizer_of(const RealVec3& x, const SUPERSPACEGROUP_TYPE& group, const SSG_Stabilizer* given,
                   std::vector<int32_t>& operators, const int32_t* unit) {
  // A given stabilizer replaces the search, and x and unit are then not used. Its count is held
  // between 0 and the length of its list; a negative count yields an empty list, which the callers
  // treat as a general position.
  if (given) {
    operators.assign(given->operators.begin(),
                     given->operators.begin() + std::min<size_t>(given->operators.size(), static_cast<size_t>(std::max(given->count, 0))));
    return;
  }
  std::vector<int32_t> ops(48);
  rt::Array<float, 2> tr(3, 48);
  int32_t count = 0;
  SSG_SITE_STABILIZER(x, group, count, ops, tr);
  operators.assign(ops.begin(), ops.begin() + count);
  if (unit) rt::write_line(*unit, rt::write_string("(a,i3)", " => Superspace stabilizer without identity, order:", count));
}

RealVec3 reduced(const RealVec3& x) {
  RealVec3 r = x;
  for (int32_t i = 1; i <= 3; ++i) {
    if (r(i) < 0.0f) r(i) += 1.0f;
    if (r(i) > 1.0f) r(i) -= 1.0f;
  }
  return r;
}

std::string value_list(const char* fmt, const std::vector<float>& values) {
  std::string s;
  for (float v : values) s += rt::write_string(fmt, v);
  return s;
}

std::string code_string(const std::vector<char>& codes) {
  std::string s = " String with free parameters: ( ";
  for (size_t i = 0; i < codes.size(); ++i) s += std::string(1, codes[i]) + (i + 1 < codes.size() ? ", " : " )");
  return s;
}

// Parameter numbers, constrained values and codes from the solver's answer;
// the counter grows by the number of free parameters.
void apply_constraints(int32_t f, const std::vector<float>& multipliers, const std::vector<char>& codes,
                       const std::vector<float>& w, std::vector<float>& values, std::vector<float>& out_codes,
                       int32_t& counter, const int32_t* unit, const char* values_label) {
  const size_t n = values.size();
  std::vector<float> numbers(n, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    if (codes[i] == '0') continue;
    // The place of the letter among the first f letters gives the parameter number, so values with
    // the same letter share one parameter. With counter 4, letter b is at place 1 and gets number
    // 6.
    const size_t m = Letters.substr(0, static_cast<size_t>(std::max(f, 0))).find(codes[i]);
    if (m != std::string_view::npos) numbers[i] = static_cast<float>(counter + static_cast<int32_t>(m) + 1);
  }
  for (size_t i = 0; i < n; ++i) {
    values[i] = w[i];
    out_codes[i] = 0.0f;
    // The sign of the multiplier moves to the whole code: number 6 with multiplier -0.5 gives -(60
    // + 0.5) = -60.5. A multiplier below the threshold leaves the code 0, so the value is fixed.
    if (std::fabs(multipliers[i]) > 1.0E-6f)
      out_codes[i] = (10.0f * std::fabs(numbers[i]) + std::fabs(multipliers[i])) * (multipliers[i] < 0.0f ? -1.0f : 1.0f);
  }
  counter += f;
  if (!unit) return;
  rt::write_line(*unit, rt::write_string("(a,i4)", " Number of free parameters: ", f));
  rt::write_line(*unit, " Multipliers: " + value_list("(f14.6)", multipliers));
  rt::write_line(*unit, code_string(codes));
  std::string ints = " Resulting integer codes: ";
  for (float x : numbers) ints += rt::write_string("(i6)", static_cast<int32_t>(std::lround(x)));
  rt::write_line(*unit, ints);
  rt::write_line(*unit, " Final codes: " + value_list("(f14.6)", out_codes));
  rt::write_line(*unit, std::string(values_label) + value_list("(f14.6)", values));
}

// Every value free: letters a, b, ..., codes 10 (counter + i) + 1.
void general_position(std::vector<float>& values, std::vector<float>& codes, int32_t& counter, const int32_t* unit,
                      const char* title, const char* values_label) {
  const size_t n = values.size();
  std::vector<char> letters(n, '0');
  std::string ints = " Resulting integer codes: ";
  // The values stay as they are; only their codes change. With counter 3 and three values the
  // codes are 41, 51 and 61, and the counter ends at 6.
  for (size_t i = 0; i < n; ++i) {
    if (i < Letters.size()) letters[i] = Letters[i];
    const int32_t number = counter + static_cast<int32_t>(i) + 1;
    codes[i] = 10.0f * static_cast<float>(number) + 1.0f;
    ints += rt::write_string("(i6)", number);
  }
  counter += static_cast<int32_t>(n);
  if (!unit) return;
  rt::write_line(*unit, title);
  rt::write_line(*unit, code_string(letters));
  rt::write_line(*unit, ints);
  rt::write_line(*unit, " Final codes: " + value_list("(f14.6)", codes));
  rt::write_line(*unit, std::string(values_label) + value_list("(f14.6)", values));
}

}  // namespace

void SSG_MOMENT_CONSTRAINTS(const RealVec3& x, std::vector<float>& moment, std::vector<float>& codes,
                            const SUPERSPACEGROUP_TYPE& group, int32_t& counter, const SSG_Stabilizer* stabilizer,
                            const int32_t* unit) {
  if (moment.size() < 3 || codes.size() < 3) return;
  // Codes that are all zero ask for nothing to be constrained, so the moment and the counter stay
  // untouched.
  if (std::fabs(codes[0]) + std::fabs(codes[1]) + std::fabs(codes[2]) < 1.0E-6f) return;
  if (unit) {
    rt::write_line(*unit, "");
    rt::write_line(*unit, " => Calculation of symmetry constraints for homogeneous magnetic moment in superspace ");
  }
  const RealVec3 xr = reduced(x);
  std::vector<int32_t> ops;
  stabilizer_of(xr, group, stabilizer, ops, unit);
  if (ops.size() <= 1) {
    general_position(moment, codes, counter, unit, " General position, no constraints in moment ", " Constrained moment: ");
    return;
  }
  // S is stored by columns, element (i, j) at (j - 1) * 3 + i - 1, and Get_Symmetry_Constraints
  // receives it in that layout.
  std::vector<double> S(9, 0.0);
  // A moment is an axial vector, so the rotation is multiplied by its determinant and by the
  // time-inversion sign. The identity averaged with a twofold axis along z, diag(-1, -1, 1), gives
  // diag(0, 0, 1): only the z component survives.
  for (int32_t op : ops) {
    const SYMM_OPER_TYPE& o = group.Op(op);
    for (int32_t i = 1; i <= 3; ++i)
      for (int32_t j = 1; j <= 3; ++j)
        S[static_cast<size_t>((j - 1) * 3 + i - 1)] += static_cast<double>(o.Time_Inv * o.Det * Rational_Nint(o.Mat(i, j)));
  }
  double magnitude = 0.0;
  for (double& s : S) {
    s /= static_cast<double>(ops.size());
    magnitude += std::fabs(s);
  }
  // An average that vanishes allows no moment. MagType 4, set by Set_SSG_From_Operators when there
  // are anti-translations, also goes to the zero-moment branch, whatever the average is.
  if (magnitude >= 1.0E-6 && group.MagType != 2 && group.MagType != 4) {
    // The input moment is projected first, so the solver starts from values that already obey the
    // symmetry.
    std::vector<float> m(3, 0.0f);
    for (int32_t i = 0; i < 3; ++i)
      for (int32_t j = 0; j < 3; ++j) m[static_cast<size_t>(i)] += static_cast<float>(S[static_cast<size_t>(j * 3 + i)]) * moment[static_cast<size_t>(j)];
    int32_t f = 0;
    std::vector<float> multipliers, w;
    std::vector<char> letters;
    Get_Symmetry_Constraints(3, m, S, f, multipliers, letters, w);
    apply_constraints(f, multipliers, letters, w, moment, codes, counter, unit, " Constrained Moment: ");
    return;
  }
  // No parameter is used up here: the codes become 0 and the counter keeps its value.
  for (int32_t i = 0; i < 3; ++i) moment[static_cast<size_t>(i)] = codes[static_cast<size_t>(i)] = 0.0f;
  if (unit) {
    rt::write_line(*unit, " Grey point group: the attached moment is zero ");
    rt::write_line(*unit, " Final codes: " + value_list("(f14.6)", {codes[0], codes[1], codes[2]}));
    rt::write_line(*unit, " Constrained moment: " + value_list("(f14.6)", {moment[0], moment[1], moment[2]}));
  }
}

void SSG_FOURIER_CONSTRAINTS(const RealVec3& x, const KVECT_INFO_TYPE& kinfo, std::vector<float>& coefficients,
                             std::vector<float>& codes, const SUPERSPACEGROUP_TYPE& group, int32_t& counter,
                             const SSG_Stabilizer* stabilizer, const int32_t* unit) {
  // Each order takes six consecutive values, three cosine components and then three sine
  // components, so order j starts at index 6 * (j - 1).
  const int32_t nq = kinfo.N_Qc, d = group.d, D = group.Op_Dimension, n6 = 6 * nq;
  if (nq < 1 || static_cast<int32_t>(coefficients.size()) < n6 || static_cast<int32_t>(codes.size()) < n6) return;
  float code_sum = 0.0f;
  for (int32_t i = 0; i < n6; ++i) code_sum += std::fabs(codes[static_cast<size_t>(i)]);
  if (code_sum < 0.001f) return;
  const RealVec3 xr = reduced(x);
  std::vector<int32_t> ops;
  stabilizer_of(xr, group, stabilizer, ops, unit);
  // The work is done on copies of the first n6 entries. The early return for orders that are not
  // closed therefore leaves the caller's vectors and counter unchanged.
  std::vector<float> values(coefficients.begin(), coefficients.begin() + n6), out_codes(codes.begin(), codes.begin() + n6);
  if (ops.size() <= 1) {
    general_position(values, out_codes, counter, unit, " General position, no constraints in Fourier Coefficients ",
                     " Constrained Fourier Coefficients: ");
    std::copy(values.begin(), values.end(), coefficients.begin());
    std::copy(out_codes.begin(), out_codes.end(), codes.begin());
    return;
  }
  auto q_of = [&](int32_t j) {
    std::vector<int32_t> q(static_cast<size_t>(d));
    for (int32_t m = 1; m <= d; ++m) q[static_cast<size_t>(m - 1)] = kinfo.Q_Coeff(m, j);
    return q;
  };
  std::vector<double> Tsum(static_cast<size_t>(n6 * n6), 0.0);
  std::vector<float> vsum(static_cast<size_t>(n6), 0.0f);
  for (int32_t op : ops) {
    const SYMM_OPER_TYPE& o = group.Op(op);
    double A[3][3];
    for (int32_t i = 0; i < 3; ++i)
      for (int32_t j = 0; j < 3; ++j) A[i][j] = static_cast<double>(o.Time_Inv * o.Det * Rational_Nint(o.Mat(i + 1, j + 1)));
    for (int32_t j = 1; j <= nq; ++j) {
      const std::vector<int32_t> qj = q_of(j);
      // The order is a row vector multiplied by the internal block of the operator. For d = 1, an
      // internal element -1 turns order 2 into -2.
      std::vector<int32_t> qp(static_cast<size_t>(d), 0);
      for (int32_t l = 1; l <= d; ++l)
        for (int32_t m = 1; m <= d; ++m) qp[static_cast<size_t>(l - 1)] += qj[static_cast<size_t>(m - 1)] * Rational_Nint(o.Mat(3 + m, 3 + l));
      int32_t k = 0, s = 1;
      for (int32_t c = 1; c <= nq && k == 0; ++c) {
        const std::vector<int32_t> qc = q_of(c);
        if (qc == qp) k = c;
        else {
          // Orders q and -q describe the same wave: the cosine part is unchanged and the sine part
          // changes sign, which s records. Order -2 is thus found as order 2 with s = -1.
          std::vector<int32_t> neg = qp;
          for (auto& v : neg) v = -v;
          if (qc == neg) {
            k = c;
            s = -1;
          }
        }
      }
      if (k == 0) {
        // The orders are not closed under the stabilizer: the atom stays unconstrained.
        if (unit) rt::write_line(*unit, " => The satellite orders are not closed under the site stabilizer: no constraints applied");
        return;
      }
      // The phase comes from the internal translation plus the mixed block applied to the
      // position. With d = 1, a translation of 1/2 and no mixed terms, order 1 gets phi = pi,
      // which reverses its coefficients, while order 2 gets 2 pi and is unchanged.
      double phi = 0.0;
      for (int32_t m = 1; m <= d; ++m) {
        double arg = Rational_To_Real(o.Mat(3 + m, D));
        for (int32_t i = 1; i <= 3; ++i) arg += Rational_Nint(o.Mat(3 + m, i)) * static_cast<double>(xr(i));
        phi += qj[static_cast<size_t>(m - 1)] * arg;
      }
      phi *= 2.0 * M_PI;
      const double c = std::cos(phi), sn = std::sin(phi);
      // Rows of order j take the cosine and sine parts of order k.
      const double blocks[2][2] = {{c, -s * sn}, {sn, s * c}};
      std::vector<float> transformed(6, 0.0f);
      for (int32_t br = 0; br < 2; ++br)
        for (int32_t bc = 0; bc < 2; ++bc)
          for (int32_t i = 0; i < 3; ++i)
            for (int32_t jj = 0; jj < 3; ++jj) {
              const double e = blocks[br][bc] * A[i][jj];
              const int32_t row = 6 * (j - 1) + 3 * br + i, col = 6 * (k - 1) + 3 * bc + jj;
              // Tsum is stored by columns like S above. Rows belong to order j and columns to
              // order k, so an operator that exchanges orders fills off-diagonal blocks.
              Tsum[static_cast<size_t>(col * n6 + row)] += e;
              transformed[static_cast<size_t>(3 * br + i)] += static_cast<float>(e) * values[static_cast<size_t>(col)];
            }
      for (int32_t i = 0; i < 6; ++i) vsum[static_cast<size_t>(6 * (j - 1) + i)] += transformed[static_cast<size_t>(i)];
      if (unit) {
        std::string line = "     Operator " + rt::write_string("(i2)", op) + ": ";
        line = rt::fit(line, 19) + rt::trim(group.Symb_Op(op));
        line = rt::fit(line, 54) + value_list("(f14.4)", transformed);
        for (int32_t m = 0; m < std::min(d, 4); ++m) line += rt::write_string("(i3)", qj[static_cast<size_t>(m)]);
        rt::write_line(*unit, line);
      }
    }
  }
  const double count = static_cast<double>(ops.size());
  // Dividing by the number of operators turns the sum into the projector; vsum needs the same
  // divisor to stay equal to Tsum times the input values.
  for (double& t : Tsum) t /= count;
  for (float& v : vsum) v = static_cast<float>(v / count);
  if (unit)
    for (int32_t j = 1; j <= nq; ++j)
      rt::write_line(*unit, "     Sum of TFour: " + value_list("(f14.4)", std::vector<float>(vsum.begin() + 6 * (j - 1), vsum.begin() + 6 * j)));
  int32_t f = 0;
  std::vector<float> multipliers, w;
  std::vector<char> letters;
  Get_Symmetry_Constraints(n6, vsum, Tsum, f, multipliers, letters, w);
  apply_constraints(f, multipliers, letters, w, values, out_codes, counter, unit, " Constrained Fourier Coefficients: ");
  // Only the first n6 entries are written back; longer vectors keep their tails.
  std::copy(values.begin(), values.end(), coefficients.begin());
  std::copy(out_codes.begin(), out_codes.end(), codes.begin());
}

}  // namespace zorl
