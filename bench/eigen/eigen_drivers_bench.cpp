// The eigen-solver drivers against LAPACK on the same random matrices. Each
// benchmark times both per iteration and reports
// ratio = (our time) / (LAPACK time); the iteration time is ours.
#include <benchmark/benchmark.h>

#include <chrono>
#include <complex>
#include <functional>
#include <random>
#include <vector>

#include "crystlib/eigen/tests/eispack_test_support.h"
#include "crystlib/eigen/zorl_eispack.h"

namespace {

using namespace eispack_test;

// The callable comes in as std::function, so both sides of a comparison pay the same small cost of
// an indirect call. steady_clock never runs backwards, so a change of the system time cannot
// distort a measurement.
double seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs ours and LAPACK's once per iteration and reports the ratio.
void compare(benchmark::State& state, const std::function<void()>& ours,
             const std::function<void()>& lapack) {
  // Both times are summed over all iterations, so the ratio is one of totals and long iterations
  // weigh more. With ours at 2 and 4 ms and LAPACK at 1 and 3 ms it is 6 / 4 = 1.5, not the mean
  // of 2 and 1.33.
  double t_ours = 0.0, t_lapack = 0.0;
  for (auto _ : state) {
    const double t = seconds(ours);
    // Only our time is handed to the library, which uses it because the benchmarks are registered
    // with UseManualTime. Without that registration the reported time would cover the LAPACK call
    // as well.
    state.SetIterationTime(t);
    t_ours += t;
    // LAPACK runs right after ours in the same iteration, so a slow drift in machine speed touches
    // both sums alike.
    t_lapack += seconds(lapack);
  }
  state.counters["ratio"] = t_ours / t_lapack;
}

void BM_RS_vs_dsyev(benchmark::State& state) {
  // LAPACK takes every argument by address, hence named variables even for constants. 64 * n
  // leaves room for blocked code: n = 100 gives 6400 doubles, well above the 3n - 1 = 299 that
  // dsyev demands.
  int n = int(state.range(0)), info = 0, lwork = 64 * n;
  // The fixed seed gives the same matrix on every run, so ratios of different runs can be
  // compared.
  std::mt19937_64 rng(1);
  const Real_Matrix a = random_symmetric(rng, n);
  std::vector<double> w(n), z(size_t(n) * n), work(lwork), copy;
  int32_t ierr = 0;
  // Both lambdas refill copy inside the timed call, because dsyev destroys its input and would
  // otherwise start from the previous result. With "V" it leaves the eigenvectors in copy itself,
  // so z serves our call only.
  compare(
      state, [&] { copy = a.v; zorl::RS(n, copy.data(), w.data(), 1, z.data(), ierr); },
      [&] { copy = a.v; dsyev_("V", "L", &n, copy.data(), &n, w.data(), work.data(), &lwork, &info); });
}

void BM_SVD_vs_dgesvd(benchmark::State& state) {
  int n = int(state.range(0)), info = 0, lwork = 64 * n;
  std::mt19937_64 rng(2);
  const Real_Matrix a = random_real(rng, n, n);
  std::vector<double> w(n), u(size_t(n) * n), v(size_t(n) * n), work(lwork), copy;
  int32_t ierr = 0;
  // Our call reads the const matrix directly, while dgesvd overwrites its input, so the refill of
  // copy counts in the LAPACK time only.
  compare(
      state, [&] { zorl::SVD(n, n, a.v.data(), w.data(), 1, u.data(), 1, v.data(), ierr); },
      [&] {
        copy = a.v;
        // "S" asks for the first min(rows, columns) singular vectors, which for a square matrix is
        // all n, so n * n elements suffice for u and v. dgesvd returns the transpose of V, not V.
        dgesvd_("S", "S", &n, &n, copy.data(), &n, w.data(), u.data(), &n, v.data(), &n, work.data(), &lwork, &info);
      });
}

void BM_RG_ORT_vs_dgeev(benchmark::State& state) {
  int n = int(state.range(0)), info = 0, one = 1, lwork = 64 * n;
  std::mt19937_64 rng(3);
  const Real_Matrix a = random_real(rng, n, n);
  // dummy stands for the left eigenvectors, which "N" leaves out; dgeev still requires a leading
  // dimension of at least 1, which is what one supplies.
  std::vector<double> wr(n), wi(n), z(size_t(n) * n), work(lwork), dummy(1), copy;
  int32_t ierr = 0;
  compare(
      state, [&] { copy = a.v; zorl::RG_ORT(n, copy.data(), wr.data(), wi.data(), 1, z.data(), ierr); },
      [&] {
        copy = a.v;
        // z can stay real although eigenvalues may be complex: dgeev stores a conjugate pair in
        // two neighbouring columns, the real part and then the imaginary part.
        dgeev_("N", "V", &n, copy.data(), &n, wr.data(), wi.data(), dummy.data(), &one, z.data(), &n,
               work.data(), &lwork, &info);
      });
}

void BM_CG_QR_vs_zgeev(benchmark::State& state) {
  int n = int(state.range(0)), info = 0, one = 1, lwork = 64 * n;
  std::mt19937_64 rng(4);
  const Complex_Matrix a = random_complex(rng, n);
  std::vector<cplx> m(size_t(n) * n), w(n), vr(size_t(n) * n), work(lwork), dummy(1);
  std::vector<double> rwork(2 * n), wr(n), wi(n), zr(size_t(n) * n), zi(size_t(n) * n);
  int32_t ierr = 0;
  // Built from a before the timing starts, so that the timed assignments refill a matrix that
  // already has its full size.
  Complex_Matrix copy = a;
  compare(
      state,
      [&] { copy = a; zorl::CG_QR(n, copy.re.data(), copy.im.data(), wr.data(), wi.data(), 1, zr.data(), zi.data(), ierr); },
      [&] {
        // Our driver takes separate real and imaginary arrays, zgeev interleaved numbers. This
        // packing is repeated each time because zgeev overwrites m, and it counts in the LAPACK
        // time as copy = a counts in ours.
        for (size_t k = 0; k < m.size(); ++k) m[k] = {a.re[k], a.im[k]};
        zgeev_("N", "V", &n, m.data(), &n, w.data(), dummy.data(), &one, vr.data(), &n, work.data(),
               &lwork, rwork.data(), &info);
      });
}

// Set up like the CG_QR comparison but with another seed, so the two benchmarks work on different
// matrices and their ratios do not come from identical input.
void BM_CG_LR_vs_zgeev(benchmark::State& state) {
  int n = int(state.range(0)), info = 0, one = 1, lwork = 64 * n;
  std::mt19937_64 rng(5);
  const Complex_Matrix a = random_complex(rng, n);
  std::vector<cplx> m(size_t(n) * n), w(n), vr(size_t(n) * n), work(lwork), dummy(1);
  std::vector<double> rwork(2 * n), wr(n), wi(n), zr(size_t(n) * n), zi(size_t(n) * n);
  int32_t ierr = 0;
  Complex_Matrix copy = a;
  compare(
      state,
      [&] { copy = a; zorl::CG_LR(n, copy.re.data(), copy.im.data(), wr.data(), wi.data(), 1, zr.data(), zi.data(), ierr); },
      [&] {
        for (size_t k = 0; k < m.size(); ++k) m[k] = {a.re[k], a.im[k]};
        zgeev_("N", "V", &n, m.data(), &n, w.data(), dummy.data(), &one, vr.data(), &n, work.data(),
               &lwork, rwork.data(), &info);
      });
}

void BM_CH_vs_zheev(benchmark::State& state) {
  int n = int(state.range(0)), info = 0, lwork = 64 * n;
  std::mt19937_64 rng(6);
  const Complex_Matrix a = random_hermitian(rng, n);
  std::vector<cplx> m(size_t(n) * n), work(lwork);
  // zheev needs 3n - 2 reals in rwork, 298 for n = 100, so 3n covers it. The eigenvalues of a
  // Hermitian matrix are real, hence a single real w shared by both calls.
  std::vector<double> rwork(3 * n), w(n), zr(size_t(n) * n), zi(size_t(n) * n);
  int32_t ierr = 0;
  Complex_Matrix copy = a;
  compare(
      state, [&] { copy = a; zorl::CH(n, copy.re.data(), copy.im.data(), w.data(), 1, zr.data(), zi.data(), ierr); },
      [&] {
        for (size_t k = 0; k < m.size(); ++k) m[k] = {a.re[k], a.im[k]};
        // zheev reads only the lower triangle of m and then replaces m with the eigenvectors; zr
        // and zi belong to our call alone.
        zheev_("V", "L", &n, m.data(), &n, w.data(), work.data(), &lwork, rwork.data(), &info);
      });
}

void BM_TQL2_vs_dstev(benchmark::State& state) {
  int n = int(state.range(0)), info = 0;
  std::mt19937_64 rng(7);
  const std::vector<double> d = random_vector(rng, n), e = random_vector(rng, n);
  std::vector<double> dd, ee, z(size_t(n) * n), work(2 * n);
  int32_t ierr = 0;
  compare(
      state,
      [&] {
        dd = d;
        ee = e;
        // z must be the identity on entry, since TQL2 multiplies the matrix it is given by its
        // rotations; the result is then the eigenvectors of the tridiagonal matrix itself. The
        // previous call left its vectors there, so the reset is needed each time and is part of
        // our time.
        std::fill(z.begin(), z.end(), 0.0);
        for (int i = 0; i < n; ++i) z[i + size_t(i) * n] = 1.0;
        zorl::TQL2(n, dd.data(), ee.data(), z.data(), ierr);
      },
      [&] {
        dd = d;
        // TQL2 expects the subdiagonal in elements 2 to n and ignores the first, whereas dstev
        // wants n - 1 elements from the start. For n = 3, e = {e1, e2, e3} becomes {e2, e3}.
        ee.assign(e.begin() + 1, e.end());
        dstev_("V", &n, dd.data(), ee.data(), z.data(), &n, work.data(), &info);
      });
}

void BM_RSB_vs_dsbev(benchmark::State& state) {
  // mb counts the diagonal and kd does not: a half width of 10 means 9 subdiagonals, and LAPACK's
  // band array needs kd + 1 = 10 rows.
  int n = int(state.range(0)), mb = 10, kd = mb - 1, ldab = mb, info = 0;
  std::mt19937_64 rng(8);
  // A(i, j) lies in row i - 1 and column mb - i + j - 1, which puts the diagonal in the last
  // column. For i = 5, j = 3 that is band[4 + 7 * n], which goes to ab[2 + 2 * 10] = ab[22]. The
  // unused leading corner of the first rows is filled too but never copied to ab.
  const std::vector<double> band = random_vector(rng, size_t(n) * mb);
  std::vector<double> a, w(n), z(size_t(n) * n), ab(size_t(ldab) * n), work(3 * n);
  int32_t ierr = 0;
  compare(
      state, [&] { a = band; zorl::RSB(n, mb, a.data(), w.data(), 1, z.data(), ierr); },
      [&] {
        // Lower band storage of LAPACK: ab(1 + i - j, j) = A(i, j).
        for (int i = 1; i <= n; ++i)
          for (int j = std::max(1, i - kd); j <= i; ++j)
            ab[size_t(i - j) + size_t(j - 1) * ldab] = band[size_t(i - 1) + size_t(mb - i + j - 1) * n];
        dsbev_("V", "L", &n, &kd, ab.data(), &ldab, w.data(), z.data(), &n, work.data(), &info);
      });
}

void BM_RGG_vs_dggev(benchmark::State& state) {
  int n = int(state.range(0)), info = 0, one = 1, lwork = 64 * n;
  std::mt19937_64 rng(9);
  const Real_Matrix a = random_real(rng, n, n), b = random_real(rng, n, n);
  // Eigenvalues come as fractions, (ar + i ai) / be, and be may be zero for a singular b. Nothing
  // here divides, so such a case cannot disturb the timing.
  std::vector<double> ac, bc, ar(n), ai(n), be(n), z(size_t(n) * n), work(lwork), dummy(1);
  int32_t ierr = 0;
  compare(
      state, [&] { ac = a.v; bc = b.v; zorl::RGG(n, ac.data(), bc.data(), ar.data(), ai.data(), be.data(), 1, z.data(), ierr); },
      [&] {
        // dggev overwrites both matrices, so both have to be restored before each call.
        ac = a.v;
        bc = b.v;
        dggev_("N", "V", &n, ac.data(), &n, bc.data(), &n, ar.data(), ai.data(), be.data(), dummy.data(),
               &one, z.data(), &n, work.data(), &lwork, &info);
      });
}

void BM_RSG_vs_dsygv(benchmark::State& state) {
  int n = int(state.range(0)), itype = 1, info = 0, lwork = 64 * n;
  std::mt19937_64 rng(10);
  const Real_Matrix a = random_symmetric(rng, n);
  Real_Matrix b = random_symmetric(rng, n);
  // dsygv starts with a Cholesky factorization of b and fails if b is not positive definite. For
  // entries of magnitude up to 1 and n = 100, the diagonal is at least 199 and the other entries
  // of a row sum to at most 99, so the diagonal dominates.
  for (int i = 1; i <= n; ++i) b(i, i) += 2.0 * n;  // positive definite
  std::vector<double> ac, bc, w(n), z(size_t(n) * n), work(lwork);
  int32_t ierr = 0;
  compare(
      state, [&] { ac = a.v; bc = b.v; zorl::RSG(n, ac.data(), bc.data(), w.data(), 1, z.data(), ierr); },
      [&] {
        ac = a.v;
        bc = b.v;
        // itype = 1 selects the problem A x = lambda B x. The eigenvectors replace ac, and bc
        // receives the Cholesky factor, hence the two refills above.
        dsygv_(&itype, "V", "U", &n, ac.data(), &n, bc.data(), &n, w.data(), work.data(), &lwork, &info);
      });
}

}  // namespace

// UseManualTime must stay on every registration here: it makes the library use the time given to
// SetIterationTime in compare.
BENCHMARK(BM_RS_vs_dsyev)->Arg(100)->Arg(300)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SVD_vs_dgesvd)->Arg(100)->Arg(300)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RG_ORT_vs_dgeev)->Arg(100)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CG_QR_vs_zgeev)->Arg(100)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CG_LR_vs_zgeev)->Arg(100)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CH_vs_zheev)->Arg(100)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TQL2_vs_dstev)->Arg(100)->Arg(300)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RSB_vs_dsbev)->Arg(100)->Arg(300)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RGG_vs_dggev)->Arg(100)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RSG_vs_dsygv)->Arg(100)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
