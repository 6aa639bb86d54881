// Complex upper Hessenberg matrices: the shifted QR method (eigenvalues, and
// eigenvalues with eigenvectors), the modified LR method, and the two complex
// general drivers that run balancing, reduction and iteration in a chain.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "crystlib/eigen/eispack_internal.h"
#include "crystlib/eigen/zorl_eispack.h"

namespace zorl {

using eispack_detail::Mat;
using eispack_detail::Vec;

namespace {

// |x| of the routines' tests: |real part| + |imaginary part|.
double size_of(double re, double im) { return std::fabs(re) + std::fabs(im); }

// Sets z to the identity of order n.
void set_identity(int32_t n, const Mat<double>& zr, const Mat<double>& zi) {
  for (int32_t j = 1; j <= n; ++j) {
    for (int32_t i = 1; i <= n; ++i) {
      zr(i, j) = 0.0;
      zi(i, j) = 0.0;
    }
    zr(j, j) = 1.0;
  }
}

// Ordinary shift of the QR and LR methods: s = h(en,en) - x / (y + v) with
// x = h(en-1,en) h(en,en-1), y = (h(en-1,en-1) - h(en,en)) / 2 and v the square
// root of y^2 + x taken on the side of y.
void ordinary_shift(double hnn_r, double hnn_i, double hmm_r, double hmm_i, double xr, double xi,
                    double& sr, double& si) {
  sr = hnn_r;
  si = hnn_i;
  if (xr == 0.0 && xi == 0.0) return;
  const double yr = (hmm_r - sr) / 2.0;
  const double yi = (hmm_i - si) / 2.0;
  double vr, vi;
  COMPLEX_SQRT(yr * yr - yi * yi + xr, 2.0 * yr * yi + xi, vr, vi);
  if (yr * vr + yi * vi < 0.0) {
    vr = -vr;
    vi = -vi;
  }
  double qr, qi;
  CDIV(xr, xi, yr + vr, yi + vi, qr, qi);
  sr -= qr;
  si -= qi;
}

// The element (en-1, en-2) of the exceptional shift; at en = 2 it would lie
// outside the matrix and is taken as 0.
double before_block(const Mat<double>& h, int32_t en) { return en >= 3 ? h(en - 1, en - 2) : 0.0; }

// Back-substitution for the eigenvectors of the triangular form and the
// multiplication back by the accumulated transformations (shared by COMQR2
// and COMLR2). COMLR2 keeps the norm of the triangular form in hr(1, 1),
// which the steps after it never read.
void triangular_vectors(int32_t n, int32_t low, int32_t igh, const Mat<double>& hr,
                        const Mat<double>& hi, const Vec<double>& wr, const Vec<double>& wi,
                        const Mat<double>& zr, const Mat<double>& zi, bool store_norm) {
  double norm = 0.0;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = i; j <= n; ++j) norm = std::max(norm, size_of(hr(i, j), hi(i, j)));
  if (store_norm) hr(1, 1) = norm;
  if (n == 1 || norm == 0.0) return;
  for (int32_t en = n; en >= 2; --en) {
    const double xr = wr(en), xi = wi(en);
    hr(en, en) = 1.0;
    hi(en, en) = 0.0;
    for (int32_t i = en - 1; i >= 1; --i) {
      double zzr = 0.0, zzi = 0.0;
      for (int32_t j = i + 1; j <= en; ++j) {
        zzr = zzr + hr(i, j) * hr(j, en) - hi(i, j) * hi(j, en);
        zzi = zzi + hr(i, j) * hi(j, en) + hi(i, j) * hr(j, en);
      }
      double yr = xr - wr(i), yi = xi - wi(i);
      if (yr == 0.0 && yi == 0.0) {
        // Equal eigenvalues: the first power 0.01^k norm lost against norm.
        yr = norm;
        do {
          yr = 0.01 * yr;
        } while (norm + yr > norm);
      }
      CDIV(zzr, zzi, yr, yi, hr(i, en), hi(i, en));
      // Overflow control: tr + 1/tr == tr holds for tr >= 2^27.
      const double tr = size_of(hr(i, en), hi(i, en));
      if (tr == 0.0) continue;
      if (tr + 1.0 / tr > tr) continue;
      for (int32_t j = i; j <= en; ++j) {
        hr(j, en) /= tr;
        hi(j, en) /= tr;
      }
    }
  }
  // Vectors of the roots isolated by balancing. The published routines keep
  // the 1 of the identity on the diagonal of such a column even when the
  // overflow control above scaled the column (its diagonal element is then
  // 1/tr), which leaves a vector that is no eigenvector (equal eigenvalues of
  // a triangular matrix do this). The scaled diagonal element is carried
  // into z instead; h(1, 1) holds w(1), not a vector element, and stays out.
  for (int32_t i = 1; i <= n; ++i) {
    if (i >= low && i <= igh) continue;
    if (i >= 2) {
      zr(i, i) = hr(i, i);
      zi(i, i) = hi(i, i);
    }
    for (int32_t j = i + 1; j <= n; ++j) {
      zr(i, j) = hr(i, j);
      zi(i, j) = hi(i, j);
    }
  }
  // Column low is not transformed below; for low >= 2 its diagonal element
  // h(low, low) is 1 unless the overflow control scaled it.
  if (low >= 2) {
    const double dr = hr(low, low), di = hi(low, low);
    for (int32_t i = low; i <= igh; ++i) {
      const double tr = zr(i, low), ti = zi(i, low);
      zr(i, low) = tr * dr - ti * di;
      zi(i, low) = tr * di + ti * dr;
    }
  }
  // Multiply by the transformation matrix to give vectors of the original.
  for (int32_t j = n; j >= low + 1; --j) {
    const int32_t m = std::min(j, igh);
    for (int32_t i = low; i <= igh; ++i) {
      double zzr = 0.0, zzi = 0.0;
      for (int32_t k = low; k <= m; ++k) {
        zzr = zzr + zr(i, k) * hr(k, j) - zi(i, k) * hi(k, j);
        zzi = zzi + zr(i, k) * hi(k, j) + zi(i, k) * hr(k, j);
      }
      zr(i, j) = zzr;
      zi(i, j) = zzi;
    }
  }
}

// Eigenvalues isolated by balancing: the diagonal outside low..igh.
void store_isolated_roots(int32_t n, int32_t low, int32_t igh, const Mat<double>& hr,
                          const Mat<double>& hi, const Vec<double>& wr, const Vec<double>& wi) {
  for (int32_t i = 1; i <= n; ++i) {
    if (i >= low && i <= igh) continue;
    wr(i) = hr(i, i);
    wi(i) = hi(i, i);
  }
}

// A root found at en: the accumulated shift added back; with vectors the
// diagonal element keeps the eigenvalue for the back-substitution.
void store_root(int32_t en, double tr, double ti, bool vectors, const Mat<double>& hr,
                const Mat<double>& hi, const Vec<double>& wr, const Vec<double>& wi) {
  if (vectors) {
    hr(en, en) += tr;
    hi(en, en) += ti;
    wr(en) = hr(en, en);
    wi(en) = hi(en, en);
  } else {
    wr(en) = hr(en, en) + tr;
    wi(en) = hi(en, en) + ti;
  }
}

// The QR iteration shared by COMQR (vectors == false: work inside the active
// block only) and COMQR2 (vectors == true: whole rows and columns, rotations
// accumulated into z). Returns 0 or the index en whose budget ran out.
int32_t qr_iterate(int32_t n, int32_t low, int32_t igh, const Mat<double>& hr,
                   const Mat<double>& hi, const Vec<double>& wr, const Vec<double>& wi,
                   const Mat<double>* zr, const Mat<double>* zi) {
  const bool vectors = zr != nullptr;
  // Make the subdiagonal real.
  if (igh > low) {
    for (int32_t i = low + 1; i <= igh; ++i) {
      const int32_t ll = std::min(i + 1, igh);
      if (hi(i, i - 1) == 0.0) continue;
      const double norm = SAFE_HYPOT(hr(i, i - 1), hi(i, i - 1));
      const double yr = hr(i, i - 1) / norm;
      const double yi = hi(i, i - 1) / norm;
      hr(i, i - 1) = norm;
      hi(i, i - 1) = 0.0;
      const int32_t jend = vectors ? n : igh;
      for (int32_t j = i; j <= jend; ++j) {
        const double si = yr * hi(i, j) - yi * hr(i, j);
        hr(i, j) = yr * hr(i, j) + yi * hi(i, j);
        hi(i, j) = si;
      }
      for (int32_t j = vectors ? 1 : low; j <= ll; ++j) {
        const double si = yr * hi(j, i) + yi * hr(j, i);
        hr(j, i) = yr * hr(j, i) - yi * hi(j, i);
        hi(j, i) = si;
      }
      if (vectors) {
        for (int32_t j = low; j <= igh; ++j) {
          const double si = yr * (*zi)(j, i) + yi * (*zr)(j, i);
          (*zr)(j, i) = yr * (*zr)(j, i) - yi * (*zi)(j, i);
          (*zi)(j, i) = si;
        }
      }
    }
  }
  store_isolated_roots(n, low, igh, hr, hi, wr, wi);
  int32_t en = igh;
  double tr = 0.0, ti = 0.0;
  int32_t itn = eispack_detail::Iteration_Limit * n;
  while (en >= low) {
    int32_t its = 0;
    const int32_t enm1 = en - 1;
    for (;;) {
      // Look for a single small subdiagonal element.
      int32_t l = en;
      for (; l > low; --l) {
        const double tst1 = std::fabs(hr(l - 1, l - 1)) + std::fabs(hi(l - 1, l - 1)) +
                            std::fabs(hr(l, l)) + std::fabs(hi(l, l));
        const double tst2 = tst1 + std::fabs(hr(l, l - 1));
        if (tst2 == tst1) break;
      }
      if (l == en) break;  // a root found
      if (itn == 0) return en;
      double sr, si;
      if (its == 10 || its == 20) {
        sr = std::fabs(hr(en, enm1)) + std::fabs(before_block(hr, en));
        si = 0.0;
      } else {
        ordinary_shift(hr(en, en), hi(en, en), hr(enm1, enm1), hi(enm1, enm1),
                       hr(enm1, en) * hr(en, enm1), hi(enm1, en) * hr(en, enm1), sr, si);
      }
      for (int32_t i = low; i <= en; ++i) {
        hr(i, i) -= sr;
        hi(i, i) -= si;
      }
      tr += sr;
      ti += si;
      ++its;
      --itn;
      // Reduce to triangle (rows).
      const int32_t lp1 = l + 1;
      for (int32_t i = lp1; i <= en; ++i) {
        const double b = hr(i, i - 1);
        hr(i, i - 1) = 0.0;
        const double norm = SAFE_HYPOT(SAFE_HYPOT(hr(i - 1, i - 1), hi(i - 1, i - 1)), b);
        const double xr = hr(i - 1, i - 1) / norm;
        wr(i - 1) = xr;
        const double xi = hi(i - 1, i - 1) / norm;
        wi(i - 1) = xi;
        hr(i - 1, i - 1) = norm;
        hi(i - 1, i - 1) = 0.0;
        hi(i, i - 1) = b / norm;
        const double sn = hi(i, i - 1);
        const int32_t jend = vectors ? n : en;
        for (int32_t j = i; j <= jend; ++j) {
          const double yr = hr(i - 1, j), yi = hi(i - 1, j);
          const double zzr = hr(i, j), zzi = hi(i, j);
          hr(i - 1, j) = xr * yr + xi * yi + sn * zzr;
          hi(i - 1, j) = xr * yi - xi * yr + sn * zzi;
          hr(i, j) = xr * zzr - xi * zzi - sn * yr;
          hi(i, j) = xr * zzi + xi * zzr - sn * yi;
        }
      }
      double pr = 0.0;
      double pi = hi(en, en);
      if (pi != 0.0) {
        const double norm = SAFE_HYPOT(hr(en, en), pi);
        pr = hr(en, en) / norm;
        pi = pi / norm;
        hr(en, en) = norm;
        hi(en, en) = 0.0;
        if (vectors) {
          for (int32_t j = en + 1; j <= n; ++j) {
            const double yr = hr(en, j), yi = hi(en, j);
            hr(en, j) = pr * yr + pi * yi;
            hi(en, j) = pr * yi - pi * yr;
          }
        }
      }
      // Inverse operation (columns).
      for (int32_t j = lp1; j <= en; ++j) {
        const double xr = wr(j - 1), xi = wi(j - 1);
        const double sn = hi(j, j - 1);
        for (int32_t i = vectors ? 1 : l; i <= j; ++i) {
          const double yr = hr(i, j - 1);
          double yi = 0.0;
          const double zzr = hr(i, j), zzi = hi(i, j);
          if (i != j) {
            yi = hi(i, j - 1);
            hi(i, j - 1) = xr * yi + xi * yr + sn * zzi;
          }
          hr(i, j - 1) = xr * yr - xi * yi + sn * zzr;
          hr(i, j) = xr * zzr + xi * zzi - sn * yr;
          hi(i, j) = xr * zzi - xi * zzr - sn * yi;
        }
        if (vectors) {
          for (int32_t i = low; i <= igh; ++i) {
            const double yr = (*zr)(i, j - 1), yi = (*zi)(i, j - 1);
            const double zzr = (*zr)(i, j), zzi = (*zi)(i, j);
            (*zr)(i, j - 1) = xr * yr - xi * yi + sn * zzr;
            (*zi)(i, j - 1) = xr * yi + xi * yr + sn * zzi;
            (*zr)(i, j) = xr * zzr + xi * zzi - sn * yr;
            (*zi)(i, j) = xr * zzi - xi * zzr - sn * yi;
          }
        }
      }
      if (pi == 0.0) continue;
      for (int32_t i = vectors ? 1 : l; i <= en; ++i) {
        const double yr = hr(i, en), yi = hi(i, en);
        hr(i, en) = pr * yr - pi * yi;
        hi(i, en) = pr * yi + pi * yr;
      }
      if (vectors) {
        for (int32_t i = low; i <= igh; ++i) {
          const double yr = (*zr)(i, en), yi = (*zi)(i, en);
          (*zr)(i, en) = pr * yr - pi * yi;
          (*zi)(i, en) = pr * yi + pi * yr;
        }
      }
    }
    store_root(en, tr, ti, vectors, hr, hi, wr, wi);
    en = enm1;
  }
  return 0;
}

// The LR iteration shared by COMLR and COMLR2 (see qr_iterate).
int32_t lr_iterate(int32_t n, int32_t low, int32_t igh, const Mat<double>& hr,
                   const Mat<double>& hi, const Vec<double>& wr, const Vec<double>& wi,
                   const Mat<double>* zr, const Mat<double>* zi) {
  const bool vectors = zr != nullptr;
  store_isolated_roots(n, low, igh, hr, hi, wr, wi);
  int32_t en = igh;
  double tr = 0.0, ti = 0.0;
  int32_t itn = eispack_detail::Iteration_Limit * n;
  while (en >= low) {
    int32_t its = 0;
    const int32_t enm1 = en - 1;
    for (;;) {
      int32_t l = en;
      for (; l > low; --l) {
        const double tst1 = std::fabs(hr(l - 1, l - 1)) + std::fabs(hi(l - 1, l - 1)) +
                            std::fabs(hr(l, l)) + std::fabs(hi(l, l));
        const double tst2 = (std::fabs(hr(l, l - 1)) + std::fabs(hi(l, l - 1))) + tst1;
        if (tst2 == tst1) break;
      }
      if (l == en) break;
      if (itn == 0) return en;
      double sr, si;
      if (its == 10 || its == 20) {
        sr = std::fabs(hr(en, enm1)) + std::fabs(before_block(hr, en));
        si = std::fabs(hi(en, enm1)) + std::fabs(before_block(hi, en));
      } else {
        const double xr = hr(enm1, en) * hr(en, enm1) - hi(enm1, en) * hi(en, enm1);
        const double xi = hr(enm1, en) * hi(en, enm1) + hi(enm1, en) * hr(en, enm1);
        ordinary_shift(hr(en, en), hi(en, en), hr(enm1, enm1), hi(enm1, enm1), xr, xi, sr, si);
      }
      for (int32_t i = low; i <= en; ++i) {
        hr(i, i) -= sr;
        hi(i, i) -= si;
      }
      tr += sr;
      ti += si;
      ++its;
      --itn;
      // Look for two consecutive small subdiagonal elements.
      int32_t m = enm1;
      for (; m > l; --m) {
        const double hmm = size_of(hr(m, m), hi(m, m));
        const double tst1 = (size_of(hr(m - 1, m - 1), hi(m - 1, m - 1)) + hmm +
                             size_of(hr(m + 1, m + 1), hi(m + 1, m + 1))) *
                            (hmm / size_of(hr(m + 1, m), hi(m + 1, m)));
        const double tst2 = size_of(hr(m, m - 1), hi(m, m - 1)) + tst1;
        if (tst2 == tst1) break;
      }
      // Triangular decomposition h = l r.
      const int32_t rowend = vectors ? n : en;
      for (int32_t i = m + 1; i <= en; ++i) {
        const int32_t im1 = i - 1;
        const double xr = hr(im1, im1), xi = hi(im1, im1);
        const double yr = hr(i, im1), yi = hi(i, im1);
        double zzr, zzi;
        if (size_of(xr, xi) >= size_of(yr, yi)) {
          CDIV(yr, yi, xr, xi, zzr, zzi);
          wr(i) = -1.0;
        } else {
          for (int32_t j = im1; j <= rowend; ++j) {
            std::swap(hr(im1, j), hr(i, j));
            std::swap(hi(im1, j), hi(i, j));
          }
          CDIV(xr, xi, yr, yi, zzr, zzi);
          wr(i) = 1.0;
        }
        hr(i, im1) = zzr;
        hi(i, im1) = zzi;
        for (int32_t j = i; j <= rowend; ++j) {
          hr(i, j) = hr(i, j) - zzr * hr(im1, j) + zzi * hi(im1, j);
          hi(i, j) = hi(i, j) - zzr * hi(im1, j) - zzi * hr(im1, j);
        }
      }
      // Composition r l = h.
      for (int32_t j = m + 1; j <= en; ++j) {
        const double xr = hr(j, j - 1), xi = hi(j, j - 1);
        hr(j, j - 1) = 0.0;
        hi(j, j - 1) = 0.0;
        const int32_t ifirst = vectors ? 1 : l;
        if (wr(j) > 0.0) {
          for (int32_t i = ifirst; i <= j; ++i) {
            std::swap(hr(i, j - 1), hr(i, j));
            std::swap(hi(i, j - 1), hi(i, j));
          }
          if (vectors) {
            for (int32_t i = low; i <= igh; ++i) {
              std::swap((*zr)(i, j - 1), (*zr)(i, j));
              std::swap((*zi)(i, j - 1), (*zi)(i, j));
            }
          }
        }
        for (int32_t i = ifirst; i <= j; ++i) {
          hr(i, j - 1) = hr(i, j - 1) + xr * hr(i, j) - xi * hi(i, j);
          hi(i, j - 1) = hi(i, j - 1) + xr * hi(i, j) + xi * hr(i, j);
        }
        if (vectors) {
          for (int32_t i = low; i <= igh; ++i) {
            (*zr)(i, j - 1) = (*zr)(i, j - 1) + xr * (*zr)(i, j) - xi * (*zi)(i, j);
            (*zi)(i, j - 1) = (*zi)(i, j - 1) + xr * (*zi)(i, j) + xi * (*zr)(i, j);
          }
        }
      }
    }
    store_root(en, tr, ti, vectors, hr, hi, wr, wi);
    en = enm1;
  }
  return 0;
}

}  // namespace

void COMQR(int32_t n, int32_t low, int32_t igh, double* hr_, double* hi_, double* wr_,
           double* wi_, int32_t& ierr) {
  const Mat<double> hr{hr_, n, n}, hi{hi_, n, n};
  const Vec<double> wr{wr_, n}, wi{wi_, n};
  ierr = qr_iterate(n, low, igh, hr, hi, wr, wi, nullptr, nullptr);
}

void COMQR2(int32_t n, int32_t low, int32_t igh, double* ortr_, double* orti_, double* hr_,
            double* hi_, double* wr_, double* wi_, double* zr_, double* zi_, int32_t& ierr) {
  const Mat<double> hr{hr_, n, n}, hi{hi_, n, n}, zr{zr_, n, n}, zi{zi_, n, n};
  const Vec<double> wr{wr_, n}, wi{wi_, n}, ortr{ortr_, n}, orti{orti_, n};
  ierr = 0;
  set_identity(n, zr, zi);
  // Form the matrix of the accumulated Householder transformations.
  if (igh - low - 1 > 0) {
    for (int32_t i = igh - 1; i >= low + 1; --i) {
      if (ortr(i) == 0.0 && orti(i) == 0.0) continue;
      if (hr(i, i - 1) == 0.0 && hi(i, i - 1) == 0.0) continue;
      const double d = hr(i, i - 1) * ortr(i) + hi(i, i - 1) * orti(i);
      for (int32_t k = i + 1; k <= igh; ++k) {
        ortr(k) = hr(k, i - 1);
        orti(k) = hi(k, i - 1);
      }
      eispack_detail::reflect_columns(i, igh, ortr, orti, d, zr, zi, i, igh);
    }
  }
  ierr = qr_iterate(n, low, igh, hr, hi, wr, wi, &zr, &zi);
  if (ierr != 0) return;
  triangular_vectors(n, low, igh, hr, hi, wr, wi, zr, zi, false);
}

void COMLR(int32_t n, int32_t low, int32_t igh, double* hr_, double* hi_, double* wr_,
           double* wi_, int32_t& ierr) {
  const Mat<double> hr{hr_, n, n}, hi{hi_, n, n};
  const Vec<double> wr{wr_, n}, wi{wi_, n};
  ierr = lr_iterate(n, low, igh, hr, hi, wr, wi, nullptr, nullptr);
}

void COMLR2(int32_t n, int32_t low, int32_t igh, const int32_t* int_, double* hr_, double* hi_,
            double* wr_, double* wi_, double* zr_, double* zi_, int32_t& ierr) {
  const Mat<double> hr{hr_, n, n}, hi{hi_, n, n}, zr{zr_, n, n}, zi{zi_, n, n};
  const Vec<double> wr{wr_, n}, wi{wi_, n};
  const Vec<const int32_t> intv{int_, n};
  ierr = 0;
  set_identity(n, zr, zi);
  // Form the matrix of the accumulated elementary transformations.
  if (igh - low - 1 > 0) {
    for (int32_t i = igh - 1; i >= low + 1; --i) {
      for (int32_t k = i + 1; k <= igh; ++k) {
        zr(k, i) = hr(k, i - 1);
        zi(k, i) = hi(k, i - 1);
      }
      const int32_t j = intv(i);
      if (i == j) continue;
      for (int32_t k = i; k <= igh; ++k) {
        zr(i, k) = zr(j, k);
        zi(i, k) = zi(j, k);
        zr(j, k) = 0.0;
        zi(j, k) = 0.0;
      }
      zr(j, i) = 1.0;
    }
  }
  ierr = lr_iterate(n, low, igh, hr, hi, wr, wi, &zr, &zi);
  if (ierr != 0) return;
  triangular_vectors(n, low, igh, hr, hi, wr, wi, zr, zi, true);
}

void CG_QR(int32_t n, double* ar, double* ai, double* wr, double* wi, Eispack_Logical matz,
           double* zr, double* zi, int32_t& ierr) {
  ierr = 0;
  if (n <= 0) return;
  double largest = 0.0;
  const bool finite = eispack_detail::scan_finite(ar, n, n, eispack_detail::All_Rows{n}, largest) &&
      eispack_detail::scan_finite(ai, n, n, eispack_detail::All_Rows{n}, largest);
  if (eispack_detail::refuse_nonfinite(finite, " CG_QR - Fatal error!: NaN or infinite element in the matrix", ierr)) return;
  int32_t low = 0, igh = 0;
  std::vector<double> scale(n), ortr(n), orti(n);
  CBAL(n, ar, ai, low, igh, scale.data());
  if (low < igh - 1) CORTH(n, low, igh, ar, ai, ortr.data(), orti.data());
  if (eispack_detail::is_true(matz)) {
    COMQR2(n, low, igh, ortr.data(), orti.data(), ar, ai, wr, wi, zr, zi, ierr);
    if (ierr != 0) {
      eispack_detail::record_failure(" CG_QR - Fatal error!: Nonzero error return from COMQR2.");
      return;
    }
    CBABK2(n, low, igh, scale.data(), n, zr, zi);
  } else {
    COMQR(n, low, igh, ar, ai, wr, wi, ierr);
    if (ierr != 0)
      eispack_detail::record_failure(" CG_QR - Fatal error!: Nonzero error return from COMQR.");
  }
}

void CG_LR(int32_t n, double* ar, double* ai, double* wr, double* wi, Eispack_Logical matz,
           double* zr, double* zi, int32_t& ierr) {
  ierr = 0;
  if (n <= 0) return;
  double largest = 0.0;
  const bool finite = eispack_detail::scan_finite(ar, n, n, eispack_detail::All_Rows{n}, largest) &&
      eispack_detail::scan_finite(ai, n, n, eispack_detail::All_Rows{n}, largest);
  if (eispack_detail::refuse_nonfinite(finite, " CG_LR - Fatal error!: NaN or infinite element in the matrix", ierr)) return;
  int32_t low = 0, igh = 0;
  std::vector<double> scale(n);
  std::vector<int32_t> intv(n, 0);
  CBAL(n, ar, ai, low, igh, scale.data());
  if (low < igh - 1) COMHES(n, low, igh, ar, ai, intv.data());
  if (eispack_detail::is_true(matz)) {
    COMLR2(n, low, igh, intv.data(), ar, ai, wr, wi, zr, zi, ierr);
    if (ierr != 0) {
      eispack_detail::record_failure(" CG_LR - Fatal error!: Nonzero error return from COMLR2.");
      return;
    }
    CBABK2(n, low, igh, scale.data(), n, zr, zi);
  } else {
    COMLR(n, low, igh, ar, ai, wr, wi, ierr);
    if (ierr != 0)
      eispack_detail::record_failure(" CG_LR - Fatal error!: Nonzero error return from COMLR.");
  }
}

}  // namespace zorl
