// The parallel loops of the drivers, forced on for small matrices, give the
// results of one thread: every loop writes only its own rows or columns.
#include <gtest/gtest.h>
#include <omp.h>

#include <functional>
#include <string>
#include <vector>

#include "eispack_test_support.h"

namespace {

using namespace eispack_test;
using zorl::Eispack_True;

// Outputs of one driver call, concatenated.
using Outputs = std::vector<double>;

// Runs a driver call under a chosen thread count and returns its outputs as one flat vector. A
// case's closure copies or reads the shared matrices, calls the driver and passes the output
// arrays to join, which puts ierr last; the test runs the closure on one thread, then on four with
// Parallel_Everywhere alive, and compares the two vectors. The call sits inside the block of the
// Parallel_Everywhere object so that it runs within that object's lifetime. The previous thread
// count is put back afterwards, or it would carry over into later tests.
Outputs run_with(int threads, bool forced, const std::function<Outputs()>& call) {
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  Outputs out;
  if (forced) {
    Parallel_Everywhere parallel;
    out = call();
  } else {
    out = call();
  }
  omp_set_num_threads(saved);
  return out;
}

// Takes pointers so that the arrays are copied once, into the result. The order of parts matters
// only in being the same for both runs; ierr becomes a double in the last place, where the test
// reads it.
Outputs join(std::initializer_list<const std::vector<double>*> parts, int32_t ierr) {
  Outputs out;
  for (const auto* p : parts) out.insert(out.end(), p->begin(), p->end());
  out.push_back(ierr);
  return out;
}

struct Driver_Case {
  std::string name;
  std::function<Outputs()> call;
  bool bitwise;  // false where a parallel sum is added in thread order
};

TEST(ParallelLoops, ForcedParallelGivesTheSerialResults) {
  // 37 is not a multiple of the four threads, so the rows or columns cannot be shared out equally.
  const int n = 37;
  std::mt19937_64 rng(41);
  const Real_Matrix a = random_real(rng, n, n), b = random_real(rng, n, n);
  const Real_Matrix s = random_symmetric(rng, n);
  Real_Matrix spd = random_symmetric(rng, n);
  for (int i = 1; i <= n; ++i) spd(i, i) += 2.0 * n;
  const Complex_Matrix c = random_complex(rng, n), h = random_hermitian(rng, n);
  const size_t nn = size_t(n) * n;

  // The closures refer to the matrices above by reference and so must not outlive this test.
  // Arrays a driver may overwrite are copied inside the closure, which gives the second run the
  // same input as the first.
  const std::vector<Driver_Case> cases = {
      {"RG_ORT",
       [&] {
         std::vector<double> ac = a.v, wr(n), wi(n), z(nn);
         int32_t ierr = -1;
         zorl::RG_ORT(n, ac.data(), wr.data(), wi.data(), Eispack_True, z.data(), ierr);
         return join({&wr, &wi, &z}, ierr);
       },
       true},
      {"CG_QR",
       [&] {
         std::vector<double> ar = c.re, ai = c.im, wr(n), wi(n), zr(nn), zi(nn);
         int32_t ierr = -1;
         zorl::CG_QR(n, ar.data(), ai.data(), wr.data(), wi.data(), Eispack_True, zr.data(),
                     zi.data(), ierr);
         return join({&wr, &wi, &zr, &zi}, ierr);
       },
       true},
      {"CH",
       [&] {
         std::vector<double> ar = h.re, ai = h.im, w(n), zr(nn), zi(nn);
         int32_t ierr = -1;
         zorl::CH(n, ar.data(), ai.data(), w.data(), Eispack_True, zr.data(), zi.data(), ierr);
         return join({&w, &zr, &zi}, ierr);
       },
       false},
      {"RGG",
       [&] {
         std::vector<double> ac = a.v, bc = b.v, alfr(n), alfi(n), beta(n), z(nn);
         int32_t ierr = -1;
         zorl::RGG(n, ac.data(), bc.data(), alfr.data(), alfi.data(), beta.data(), Eispack_True,
                   z.data(), ierr);
         return join({&alfr, &alfi, &beta, &z}, ierr);
       },
       true},
      {"SVD",
       [&] {
         std::vector<double> w(n), u(nn), v(nn);
         int32_t ierr = -1;
         zorl::SVD(n, n, a.v.data(), w.data(), Eispack_True, u.data(), Eispack_True, v.data(),
                   ierr);
         return join({&w, &u, &v}, ierr);
       },
       true},
      {"RSG",
       [&] {
         std::vector<double> ac = s.v, bc = spd.v, w(n), z(nn);
         int32_t ierr = -1;
         zorl::RSG(n, ac.data(), bc.data(), w.data(), Eispack_True, z.data(), ierr);
         return join({&w, &z}, ierr);
       },
       true},
      {"RSGBA",
       [&] {
         std::vector<double> ac = s.v, bc = spd.v, w(n), z(nn);
         int32_t ierr = -1;
         zorl::RSGBA(n, ac.data(), bc.data(), w.data(), Eispack_True, z.data(), ierr);
         return join({&w, &z}, ierr);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outputs serial = run_with(1, false, c.call);
    const Outputs parallel = run_with(4, true, c.call);
    // Must stop the test on a mismatch, because the loop below indexes both vectors with the
    // length of the first.
    ASSERT_EQ(serial.size(), parallel.size());
    EXPECT_EQ(serial.back(), 0.0);  // ierr
    if (c.bitwise) {
      EXPECT_EQ(serial, parallel);
    } else {
      // Floating-point addition depends on order, so a sum collected from several threads can
      // differ in its last bits. The tolerance still forces equal ierr values, since two different
      // whole numbers are at least 1 apart.
      double worst = 0.0;
      for (size_t k = 0; k < serial.size(); ++k)
        worst = std::max(worst, std::fabs(serial[k] - parallel[k]));
      EXPECT_LT(worst, 1e-10);
    }
  }
}

}  // namespace
