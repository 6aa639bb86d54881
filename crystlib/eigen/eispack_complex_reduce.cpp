// Complex general matrices: balancing and its back-transformation, the
// unitary (Householder) and the stabilised elementary reductions to upper
// Hessenberg form and their back-transformations.
#include <cmath>
#include <utility>

#include "crystlib/eigen/eispack_internal.h"
#include "crystlib/eigen/zorl_eispack.h"

namespace zorl {

using eispack_detail::Mat;
using eispack_detail::Vec;

namespace eispack_detail {

// Balancing of a real (one part) or complex (two parts: real and imaginary)
// general matrix: rows and columns that isolate an eigenvalue are moved to
// the ends, the rest is scaled by powers of 16 until no sweep gains 5 %. The
// size of an element is the sum of the absolute values of its parts.
void balance_parts(int32_t n, const Mat<double>* parts, int32_t count, int32_t& low,
                   int32_t& igh, const Vec<double>& scale) {
  // Powers of 16 are also powers of two, so scaling changes exponents and leaves the digits exact,
  // barring overflow or underflow.
  constexpr double radix = 16.0;
  constexpr double b2 = radix * radix;
  int32_t k = 1;
  int32_t l = n;
  auto nonzero = [&](int32_t i, int32_t j) {
    for (int32_t p = 0; p < count; ++p)
      if (parts[p](i, j) != 0.0) return true;
    return false;
  };
  auto size = [&](int32_t i, int32_t j) {
    double s = 0.0;
    for (int32_t p = 0; p < count; ++p) s += std::fabs(parts[p](i, j));
    return s;
  };
  // Exchange of row and column j with row and column p.
  auto exchange = [&](int32_t j, int32_t p) {
    // The partner index is stored at the position leaving the active block, even when j equals p,
    // because the back-transformation reads it there.
    scale(p) = j;
    if (j == p) return;
    for (int32_t q = 0; q < count; ++q) {
      const Mat<double>& a = parts[q];
      // Rows below l are zero in columns j and p, and columns left of k are zero in rows j and p,
      // so both swaps can stop short of the full matrix.
      for (int32_t i = 1; i <= l; ++i) std::swap(a(i, j), a(i, p));
      for (int32_t i = k; i <= n; ++i) std::swap(a(j, i), a(p, i));
    }
  };

  // Rows isolating an eigenvalue go to the bottom.
  for (bool found = true; found;) {
    found = false;
    // The search restarts after each exchange because dropping column l can leave another row
    // isolated. An upper triangular matrix of order 3 shrinks l from 3 to 2 to 1 this way.
    for (int32_t j = l; j >= 1; --j) {
      bool zero_row = true;
      for (int32_t i = 1; i <= l && zero_row; ++i)
        if (i != j && nonzero(j, i)) zero_row = false;
      if (!zero_row) continue;
      exchange(j, l);
      // The exchanges alone have made the matrix triangular, so low = igh = 1 is returned and
      // there is nothing to scale.
      if (l == 1) {
        low = k;
        igh = l;
        return;
      }
      --l;
      found = true;
      break;
    }
  }
  // Columns isolating an eigenvalue go to the left.
  for (bool found = true; found;) {
    found = false;
    // Every active row still has an off-diagonal nonzero here, so the nonzero pattern contains a
    // cycle whose columns cannot be isolated. The search therefore ends with k < l.
    for (int32_t j = k; j <= l; ++j) {
      bool zero_column = true;
      for (int32_t i = k; i <= l && zero_column; ++i)
        if (i != j && nonzero(i, j)) zero_column = false;
      if (!zero_column) continue;
      exchange(j, k);
      ++k;
      found = true;
      break;
    }
  }
  // From here scale has two meanings: a factor inside k..l, an exchange index outside it.
  for (int32_t i = k; i <= l; ++i) scale(i) = 1.0;

  // Norm balancing by powers of the radix until a sweep changes nothing.
  for (bool noconv = true; noconv;) {
    noconv = false;
    for (int32_t i = k; i <= l; ++i) {
      double c = 0.0, r = 0.0;
      for (int32_t j = k; j <= l; ++j) {
        if (j == i) continue;
        c += size(j, i);
        r += size(i, j);
      }
      // A zero sum would keep one of the loops below running forever, since multiplying or
      // dividing zero by b2 leaves it zero.
      if (c == 0.0 || r == 0.0) continue;
      // The loops below only end for finite sums.
      if (!std::isfinite(c) || !std::isfinite(r)) continue;
      double g = r / radix;
      double f = 1.0;
      const double s = c + r;
      // Here c becomes the column sum times f squared. With c = 1 and r = 4096, g is 256, so one
      // pass gives f = 16 and c = 256.
      while (c < g) {
        f *= radix;
        c *= b2;
      }
      g = r * radix;
      while (c >= g) {
        f /= radix;
        c /= b2;
      }
      // (c + r) / f is the sum of the two norms after scaling. In the example it is (256 + 4096) /
      // 16 = 272 against 4097 before, so the step is accepted.
      if ((c + r) / f >= 0.95 * s) continue;
      g = 1.0 / f;
      scale(i) = scale(i) * f;
      // A changed row and column alter the sums of indices already visited, so another sweep is
      // needed.
      noconv = true;
      for (int32_t q = 0; q < count; ++q) {
        const Mat<double>& a = parts[q];
        // Dividing the row and multiplying the column by f is a similarity transformation; the
        // diagonal element gets both factors and keeps its value.
        for (int32_t j = k; j <= n; ++j) a(i, j) *= g;
        for (int32_t j = 1; j <= l; ++j) a(j, i) *= f;
      }
    }
  }
  low = k;
  igh = l;
}

}  // namespace eispack_detail

void CBAL(int32_t n, double* ar_, double* ai_, int32_t& low, int32_t& igh, double* scale_) {
  const Mat<double> parts[2] = {{ar_, n, n}, {ai_, n, n}};
  eispack_detail::balance_parts(n, parts, 2, low, igh, Vec<double>{scale_, n});
}

void CBABK2(int32_t n, int32_t low, int32_t igh, const double* scale_, int32_t m, double* zr_,
            double* zi_) {
  if (m <= 0) return;
  const Vec<const double> scale{scale_, n};
  const Mat<double> zr{zr_, n, m}, zi{zi_, n, m};
  if (igh != low) {
    // Scaling is undone before the exchanges, the reverse of the order in which CBAL applied them.
    for (int32_t i = low; i <= igh; ++i) {
      const double s = scale(i);
      for (int32_t j = 1; j <= m; ++j) {
        zr(i, j) *= s;
        zi(i, j) *= s;
      }
    }
  }
  eispack_detail::undo_balance_exchanges(n, low, igh, scale, [&](int32_t i, int32_t k) {
    for (int32_t j = 1; j <= m; ++j) {
      std::swap(zr(i, j), zr(k, j));
      std::swap(zi(i, j), zi(k, j));
    }
  });
}

void CORTH(int32_t n, int32_t low, int32_t igh, double* ar_, double* ai_, double* ortr_,
           double* orti_) {
  // An active block of order 2 or less is already in Hessenberg form.
  if (igh - 1 < low + 1) return;
  const Mat<double> ar{ar_, n, n}, ai{ai_, n, n};
  const Vec<double> ortr{ortr_, n}, orti{orti_, n};
  for (int32_t m = low + 1; m <= igh - 1; ++m) {
    double h = 0.0;
    orti(m) = 0.0;
    double scale = 0.0;
    for (int32_t i = m; i <= igh; ++i) scale += std::fabs(ar(i, m - 1)) + std::fabs(ai(i, m - 1));
    // Both parts of element m are zero and the column stays zero, which CORTB takes as a step
    // without a reflection.
    if (scale == 0.0) {
      ortr(m) = 0.0;
      continue;
    }
    for (int32_t i = m; i <= igh; ++i) {
      ortr(i) = ar(i, m - 1) / scale;
      orti(i) = ai(i, m - 1) / scale;
      h += ortr(i) * ortr(i) + orti(i) * orti(i);
    }
    double g = std::sqrt(h);
    const double f = SAFE_HYPOT(ortr(m), orti(m));
    // A zero leading element has no phase to preserve. Storing scale here lets the final
    // multiplication by -g produce the subdiagonal element.
    if (f == 0.0) {
      ortr(m) = g;
      ar(m, m - 1) = scale;
    } else {
      // h becomes half the squared length of u. For a real column (3, 4), scale = 7, h = 25/49 +
      // 15/49 = 40/49, g = 5/3, and the new subdiagonal element is -5.
      h += f * g;
      g /= f;
      ortr(m) = (1.0 + g) * ortr(m);
      orti(m) = (1.0 + g) * orti(m);
    }
    // (I - u u^H / h) A over the columns m..n: each column on its own.
#pragma omp parallel for schedule(static) num_threads(eispack_detail::loop_threads(n - m + 1, 4.0 * (igh - m + 1)))
    for (int32_t j = m; j <= n; ++j) {
      double fr = 0.0, fi = 0.0;
      for (int32_t i = igh; i >= m; --i) {
        fr += ortr(i) * ar(i, j) + orti(i) * ai(i, j);
        fi += ortr(i) * ai(i, j) - orti(i) * ar(i, j);
      }
      fr /= h;
      fi /= h;
      for (int32_t i = m; i <= igh; ++i) {
        ar(i, j) = ar(i, j) - fr * ortr(i) + fi * orti(i);
        ai(i, j) = ai(i, j) - fr * orti(i) - fi * ortr(i);
      }
    }
    // A (I - u u^H / h) over the rows 1..igh: each row on its own.
#pragma omp parallel for schedule(static) num_threads(eispack_detail::loop_threads(igh, 4.0 * (igh - m + 1)))
    for (int32_t i = 1; i <= igh; ++i) {
      double fr = 0.0, fi = 0.0;
      for (int32_t j = igh; j >= m; --j) {
        fr += ortr(j) * ar(i, j) - orti(j) * ai(i, j);
        fi += ortr(j) * ai(i, j) + orti(j) * ar(i, j);
      }
      fr /= h;
      fi /= h;
      for (int32_t j = m; j <= igh; ++j) {
        ar(i, j) = ar(i, j) - fr * ortr(j) - fi * orti(j);
        ai(i, j) = ai(i, j) + fr * orti(j) - fi * ortr(j);
      }
    }
    // Column m-1 keeps its unscaled elements below row m as the rest of u, so the leading element
    // must return to the same scale.
    ortr(m) *= scale;
    orti(m) *= scale;
    ar(m, m - 1) = -g * ar(m, m - 1);
    ai(m, m - 1) = -g * ai(m, m - 1);
  }
}

void CORTB(int32_t n, int32_t low, int32_t igh, const double* ar_, const double* ai_,
           double* ortr_, double* orti_, int32_t m, double* zr_, double* zi_) {
  if (m <= 0) return;
  if (igh - 1 < low + 1) return;
  const Mat<const double> ar{ar_, n, n}, ai{ai_, n, n};
  const Vec<double> ortr{ortr_, n}, orti{orti_, n};
  const Mat<double> zr{zr_, n, m}, zi{zi_, n, m};
  // The reflections are applied last first, so vectors of the Hessenberg matrix become vectors of
  // the matrix given to CORTH.
  for (int32_t mp = igh - 1; mp >= low + 1; --mp) {
    if (ar(mp, mp - 1) == 0.0 && ai(mp, mp - 1) == 0.0) continue;
    // The negative of the h of the reduction step, the scaling undone.
    const double h = ar(mp, mp - 1) * ortr(mp) + ai(mp, mp - 1) * orti(mp);
    for (int32_t i = mp + 1; i <= igh; ++i) {
      // Later steps of CORTH overwrote these entries, so u is rebuilt from column mp-1. This
      // destroys leading elements already used, and another call needs fresh output from CORTH.
      ortr(i) = ar(i, mp - 1);
      orti(i) = ai(i, mp - 1);
    }
    eispack_detail::reflect_columns(mp, igh, ortr, orti, h, zr, zi, 1, m);
  }
}

namespace eispack_detail {
// Applies I + u u^H / d to columns j0..j1. The plus sign expects d to be minus half the squared
// length of u, and d must not be zero.
void reflect_columns(int32_t k0, int32_t k1, const Vec<double>& ortr, const Vec<double>& orti,
                     double d, const Mat<double>& zr, const Mat<double>& zi, int32_t j0,
                     int32_t j1) {
#pragma omp parallel for schedule(static) num_threads(loop_threads(j1 - j0 + 1, 4.0 * (k1 - k0 + 1)))
  for (int32_t j = j0; j <= j1; ++j) {
    double gr = 0.0, gi = 0.0;
    for (int32_t k = k0; k <= k1; ++k) {
      gr += ortr(k) * zr(k, j) + orti(k) * zi(k, j);
      gi += ortr(k) * zi(k, j) - orti(k) * zr(k, j);
    }
    gr /= d;
    gi /= d;
    for (int32_t k = k0; k <= k1; ++k) {
      zr(k, j) = zr(k, j) + gr * ortr(k) - gi * orti(k);
      zi(k, j) = zi(k, j) + gr * orti(k) + gi * ortr(k);
    }
  }
}
}  // namespace eispack_detail

void COMHES(int32_t n, int32_t low, int32_t igh, double* ar_, double* ai_, int32_t* int_) {
  if (igh - 1 < low + 1) return;
  const Mat<double> ar{ar_, n, n}, ai{ai_, n, n};
  const Vec<int32_t> intv{int_, n};
  for (int32_t m = low + 1; m <= igh - 1; ++m) {
    const int32_t mm1 = m - 1;
    double xr = 0.0, xi = 0.0;
    int32_t i = m;
    for (int32_t j = m; j <= igh; ++j) {
      // Ties keep the earlier row, and a zero column leaves i = m, so no exchange follows.
      if (std::fabs(ar(j, mm1)) + std::fabs(ai(j, mm1)) <= std::fabs(xr) + std::fabs(xi)) continue;
      xr = ar(j, mm1);
      xi = ai(j, mm1);
      i = j;
    }
    intv(m) = i;
    if (i != m) {
      // Columns left of m-1 hold multipliers of earlier steps, which stay where they were stored;
      // COMBAK relies on this by interleaving its exchanges.
      for (int32_t j = mm1; j <= n; ++j) {
        std::swap(ar(i, j), ar(m, j));
        std::swap(ai(i, j), ai(m, j));
      }
      for (int32_t j = 1; j <= igh; ++j) {
        std::swap(ar(j, i), ar(j, m));
        std::swap(ai(j, i), ai(j, m));
      }
    }
    if (xr == 0.0 && xi == 0.0) continue;
    for (i = m + 1; i <= igh; ++i) {
      double yr = ar(i, mm1), yi = ai(i, mm1);
      if (yr == 0.0 && yi == 0.0) continue;
      // CDIV takes its operands by value, so yr and yi can also receive the quotient. Pivoting
      // keeps its modulus within the square root of 2.
      CDIV(yr, yi, xr, xi, yr, yi);
      // The multiplier occupies the element just eliminated, where COMBAK reads it.
      ar(i, mm1) = yr;
      ai(i, mm1) = yi;
      for (int32_t j = m; j <= n; ++j) {
        ar(i, j) = ar(i, j) - yr * ar(m, j) + yi * ai(m, j);
        ai(i, j) = ai(i, j) - yr * ai(m, j) - yi * ar(m, j);
      }
      // Adding y times column i to column m is the inverse of the row operation and completes the
      // similarity.
      for (int32_t j = 1; j <= igh; ++j) {
        ar(j, m) = ar(j, m) + yr * ar(j, i) - yi * ai(j, i);
        ai(j, m) = ai(j, m) + yr * ai(j, i) + yi * ar(j, i);
      }
    }
  }
}

void COMBAK(int32_t n, int32_t low, int32_t igh, const double* ar_, const double* ai_,
            const int32_t* int_, int32_t m, double* zr_, double* zi_) {
  if (m <= 0) return;
  if (igh - 1 < low + 1) return;
  const Mat<const double> ar{ar_, n, n}, ai{ai_, n, n};
  const Vec<const int32_t> intv{int_, n};
  const Mat<double> zr{zr_, n, m}, zi{zi_, n, m};
  for (int32_t mp = igh - 1; mp >= low + 1; --mp) {
    // COMHES exchanged before eliminating, so the multipliers are applied here before the exchange
    // is undone.
    for (int32_t i = mp + 1; i <= igh; ++i) {
      const double xr = ar(i, mp - 1), xi = ai(i, mp - 1);
      if (xr == 0.0 && xi == 0.0) continue;
      for (int32_t j = 1; j <= m; ++j) {
        zr(i, j) = zr(i, j) + xr * zr(mp, j) - xi * zi(mp, j);
        zi(i, j) = zi(i, j) + xr * zi(mp, j) + xi * zr(mp, j);
      }
    }
    const int32_t i = intv(mp);
    if (i == mp) continue;
    for (int32_t j = 1; j <= m; ++j) {
      std::swap(zr(i, j), zr(mp, j));
      std::swap(zi(i, j), zi(mp, j));
    }
  }
}

}  // namespace zorl
