// Index sorts of reals and integers, sorting of texts, the median by
// partitioning, a stable counting sort by key and the exchange family of
// ZORL_MATH_GENERAL.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "crystlib/math/zorl_math_general.h"

namespace zorl {

namespace {

// Quicksort of the index with insertion below 8 elements and a stack of 50
// entries (25 pending ranges), the larger part always waiting on the stack.
template <class T>
void index_sort(Vector_View<const T> a, int32_t n, Vector_View<int32_t> index) {
  Math_Error_State.clear();
  if (n > a.size() || n > index.size()) {
    Math_Error_State.set(" SORT: the count exceeds the length of the arrays");
    return;
  }
  constexpr int32_t nstack = 50;
  constexpr int32_t m = 7;
  int32_t istack[nstack];
  int32_t jstack = 0;
  for (int32_t j = 1; j <= n; ++j) index(j) = j;
  if (n < 1) return;
  int32_t l = 1, ir = n;
  for (;;) {
    if (ir - l < m) {
      for (int32_t j = l + 1; j <= ir; ++j) {
        const int32_t t = index(j);
        const T v = a(t);
        int32_t i = j - 1;
        for (; i >= l; --i) {
          if (!(a(index(i)) > v)) break;
          index(i + 1) = index(i);
        }
        index(i + 1) = t;
      }
      if (jstack == 0) return;
      ir = istack[--jstack];
      l = istack[--jstack];
    } else {
      const int32_t k = (l + ir) / 2;
      std::swap(index(k), index(l + 1));
      if (a(index(l + 1)) > a(index(ir))) std::swap(index(l + 1), index(ir));
      if (a(index(l)) > a(index(ir))) std::swap(index(l), index(ir));
      if (a(index(l + 1)) > a(index(l))) std::swap(index(l + 1), index(l));
      int32_t i = l + 1, j = ir;
      const int32_t t = index(l);
      const T v = a(t);
      for (;;) {
        do ++i; while (a(index(i)) < v);
        do --j; while (a(index(j)) > v);
        if (j < i) break;
        std::swap(index(i), index(j));
      }
      index(l) = index(j);
      index(j) = t;
      if (jstack + 2 > nstack) {
        Math_Error_State.set(" NSTACK too small in SORT");
        return;
      }
      if (ir - i + 1 >= j - l) {
        istack[jstack++] = i;
        istack[jstack++] = ir;
        ir = j - 1;
      } else {
        istack[jstack++] = l;
        istack[jstack++] = j - 1;
        l = i;
      }
    }
  }
}

// Texts compare as if the shorter were padded with blanks, byte by byte as
// unsigned values.
int compare_texts(const std::string& a, const std::string& b) {
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
    const unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

// Partition of a(lo..hi) around a copy of a(lo); returns the first position
// of the upper part.
int32_t partition_texts(Vector_View<std::string> a, int32_t lo, int32_t hi) {
  const std::string x = a(lo);
  int32_t i = lo - 1, j = hi + 1;
  for (;;) {
    do --j; while (compare_texts(a(j), x) > 0);
    do ++i; while (compare_texts(a(i), x) < 0);
    if (i < j) {
      std::swap(a(i), a(j));
    } else {
      return i == j ? i + 1 : i;
    }
  }
}

void sort_texts(Vector_View<std::string> a, int32_t lo, int32_t hi) {
  while (hi - lo + 1 >= 2) {
    const int32_t m = partition_texts(a, lo, hi);
    // Recurse into the smaller part and loop over the larger one, so that
    // the depth stays logarithmic; the order of the result is the same as
    // sorting the lower part first.
    if (m - lo < hi - m + 1) {
      sort_texts(a, lo, m - 1);
      lo = m;
    } else {
      sort_texts(a, m, hi);
      hi = m - 1;
    }
  }
}

}  // namespace

void SORT(Vector_View<const float> a, int32_t n, Vector_View<int32_t> index) { index_sort(a, n, index); }
void SORT_I(Vector_View<const int32_t> a, int32_t n, Vector_View<int32_t> index) { index_sort(a, n, index); }

void Sort_Strings(Vector_View<std::string> texts) { sort_texts(texts, 1, texts.size()); }

// An empty array has nothing to partition: the marker is 1.
void Partition_Strings(Vector_View<std::string> a, int32_t& marker) {
  if (a.size() < 1) {
    marker = 1;
    return;
  }
  marker = partition_texts(a, 1, a.size());
}

// ---- Median ------------------------------------------------------------------------

// Values that are not numbers have no median and would leave the
// partitioning without a decided comparison: NaN is returned and x is left
// as it was.
void Median_Of_Values(Vector_View<float> x, int32_t n, float& xmed) {
  n = std::min(n, x.size());
  for (int32_t i = 1; i <= n; ++i)
    if (std::isnan(x(i))) {
      xmed = x(i);
      return;
    }
  if (n < 3) {
    xmed = n < 1 ? 0.0f : (n == 1 ? x(1) : 0.5f * (x(1) + x(2)));
    return;
  }
  const int32_t h = n / 2, h1 = h + 1;
  const bool even = (n == 2 * h);
  int32_t lo = 1, hi = n, i = 0, j = 0;
  for (;;) {
    const int32_t m = (lo + hi) / 2;
    const float xl = x(lo), xh = x(hi), xm = x(m);
    const float v = (xm > std::max(xl, xh)) ? std::max(xl, xh) : std::max(std::min(xl, xh), xm);
    i = lo;
    j = hi;
    for (;;) {
      while (x(i) < v) ++i;
      while (v < x(j)) --j;
      if (i >= j) break;
      std::swap(x(i), x(j));
      ++i;
      --j;
      if (i > j) break;
    }
    if (!even) {
      if (j < h1) lo = i;
      if (i > h1) hi = j;
      if (i == j && i == h1) {
        xmed = v;
        return;
      }
    } else {
      if (j == h && i == h1) {
        // The split falls between positions h and h1.
        float p = x(1), q = x(n);
        for (int32_t k = lo; k <= j; ++k) p = std::max(p, x(k));
        for (int32_t k = i; k <= hi; ++k) q = std::min(q, x(k));
        xmed = 0.5f * (p + q);
        return;
      }
      if (j < h) lo = i;
      if (i > h1) hi = j;
      if (i == j) {
        if (i == h) lo = h;
        if (j == h1) hi = h1;
      }
    }
    if (!(lo < hi - 1)) break;
  }
  if (!even) {
    if (x(lo) > x(hi)) std::swap(x(lo), x(hi));
    xmed = x(h1);
  } else {
    xmed = 0.5f * (x(h) + x(h1));
  }
}

// ---- Counting sort by key ------------------------------------------------------------

// Positions in src outside key are skipped (they would index past it).
void Counting_Sort_By_Key(Vector_View<const int32_t> key, int32_t n, Vector_View<const int32_t> src,
                          Vector_View<int32_t> dst) {
  n = std::min({n, src.size(), dst.size()});
  if (n < 1 || key.size() < 1) return;
  int32_t kmin = key(1), kmax = key(1);
  for (int32_t i = 2; i <= key.size(); ++i) {
    kmin = std::min(kmin, key(i));
    kmax = std::max(kmax, key(i));
  }
  const int64_t range = static_cast<int64_t>(kmax) - kmin + 1;
  if (range > (int64_t{1} << 24)) {
    // Keys too far apart for a table of counters: a stable sort of the
    // positions by key gives the same order.
    std::vector<int32_t> p;
    for (int32_t i = 1; i <= n; ++i)
      if (src(i) >= 1 && src(i) <= key.size()) p.push_back(src(i));
    std::stable_sort(p.begin(), p.end(), [&](int32_t a, int32_t b) { return key(a) < key(b); });
    for (size_t i = 0; i < p.size(); ++i) dst(static_cast<int32_t>(i) + 1) = p[i];
    return;
  }
  std::vector<int64_t> c(static_cast<size_t>(range), 0);
  auto slot = [&](int32_t p) -> int64_t& { return c[static_cast<size_t>(static_cast<int64_t>(key(p)) - kmin)]; };
  auto valid = [&](int32_t p) { return p >= 1 && p <= key.size(); };
  for (int32_t i = 1; i <= n; ++i)
    if (valid(src(i))) ++slot(src(i));
  int64_t running = 0;
  for (auto& count : c) {
    const int64_t here = count;
    count = running;
    running += here;
  }
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t p = src(i);
    if (!valid(p)) continue;
    const int64_t place = ++slot(p);
    dst(static_cast<int32_t>(place)) = p;
  }
}

// ---- Exchange ---------------------------------------------------------------------------

namespace {

template <class T>
void swap_vectors(Vector_View<T> a, Vector_View<T> b) {
  const int32_t n = std::min(a.size(), b.size());
  for (int32_t i = 1; i <= n; ++i) std::swap(a(i), b(i));
}
template <class T>
void swap_matrices(Matrix_View<T> a, Matrix_View<T> b) {
  const int32_t r = std::min(a.rows(), b.rows()), c = std::min(a.cols(), b.cols());
  for (int32_t j = 1; j <= c; ++j)
    for (int32_t i = 1; i <= r; ++i) std::swap(a(i, j), b(i, j));
}

}  // namespace

void Swap_Values(int32_t& a, int32_t& b) { std::swap(a, b); }
void Swap_Values(float& a, float& b) { std::swap(a, b); }
void Swap_Values(int64_t& a, int64_t& b) { std::swap(a, b); }
void Swap_Values(double& a, double& b) { std::swap(a, b); }
void Swap_Values(Vector_View<int32_t> a, Vector_View<int32_t> b) { swap_vectors(a, b); }
void Swap_Values(Vector_View<float> a, Vector_View<float> b) { swap_vectors(a, b); }
void Swap_Values(Vector_View<int64_t> a, Vector_View<int64_t> b) { swap_vectors(a, b); }
void Swap_Values(Vector_View<double> a, Vector_View<double> b) { swap_vectors(a, b); }
void Swap_Values(Matrix_View<int32_t> a, Matrix_View<int32_t> b) { swap_matrices(a, b); }
void Swap_Values(Matrix_View<float> a, Matrix_View<float> b) { swap_matrices(a, b); }
void Swap_Values(Matrix_View<int64_t> a, Matrix_View<int64_t> b) { swap_matrices(a, b); }
void Swap_Values(Matrix_View<double> a, Matrix_View<double> b) { swap_matrices(a, b); }

void Masked_Swap_Values(int32_t& a, int32_t& b, bool mask) {
  if (mask) std::swap(a, b);
}
void Masked_Swap_Values(Vector_View<float> a, Vector_View<float> b, Vector_View<const bool> mask) {
  const int32_t n = std::min({a.size(), b.size(), mask.size()});
  for (int32_t i = 1; i <= n; ++i)
    if (mask(i)) std::swap(a(i), b(i));
}
void Masked_Swap_Values(Matrix_View<float> a, Matrix_View<float> b, Matrix_View<const bool> mask) {
  const int32_t r = std::min({a.rows(), b.rows(), mask.rows()}), c = std::min({a.cols(), b.cols(), mask.cols()});
  for (int32_t j = 1; j <= c; ++j)
    for (int32_t i = 1; i <= r; ++i)
      if (mask(i, j)) std::swap(a(i, j), b(i, j));
}

}  // namespace zorl
