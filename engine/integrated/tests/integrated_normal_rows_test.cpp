// The integrated intensities' normal equations added a block at a time and
// their reflections computed on a team: the same sums, bit for bit, as one
// observation at a time on one thread, whatever the block and the team.
#include "engine/integrated/integrated_normal_rows.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/integrated/integrated_intensities.h"
#include "engine/integrated/tests/nacl_crystal_test_support.h"
#include "engine/input/data_input.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"

namespace brovenix::testing {
namespace {

bool Same_Bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Rows of values over many orders of magnitude, both signs and some exact
// zeros (a parameter without a derivative), so that the single-precision
// roundings of the terms differ with the order they are added in.
std::vector<double> Random_Rows(int32_t rows, int32_t npar, int32_t stride, std::mt19937& gen) {
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-12, 12), zero(0, 9);
  std::vector<double> a(static_cast<size_t>(rows) * static_cast<size_t>(stride), 0.0);
  for (int32_t k = 0; k < rows; ++k)
    for (int32_t i = 0; i < npar; ++i)
      a[static_cast<size_t>(k * stride + i)] = zero(gen) == 0 ? 0.0 : std::ldexp(mantissa(gen), exponent(gen));
  return a;
}

TEST(Integrated_Normal_Rows, BlockSumsAreThoseOfOneObservationAtATime) {
  std::mt19937 gen(165);
  const int32_t threads = omp_get_max_threads();
  for (const int32_t npar : {1, 15, 16, 17, 149})
    for (const int32_t rows : {1, 7, 128}) {
      SCOPED_TRACE(std::to_string(npar) + " parameters, " + std::to_string(rows) + " rows");
      const int32_t stride = (npar + Integrated_Normal_Rows::Tile - 1) / Integrated_Normal_Rows::Tile *
                             Integrated_Normal_Rows::Tile;
      const std::vector<double> a = Random_Rows(rows, npar, stride, gen);
      std::vector<double> w(static_cast<size_t>(rows)), d(static_cast<size_t>(rows));
      for (int32_t k = 0; k < rows; ++k)
        w[static_cast<size_t>(k)] = std::ldexp(1.0 + k % 5, k % 7 - 3), d[static_cast<size_t>(k)] = 0.5 - k % 3;
      // a matrix of leading dimension npar + 3 that already holds sums,
      // the lower triangle and the rows past npar holding marks
      const int64_t ld = npar + 3;
      std::vector<float> m0(static_cast<size_t>(ld * npar)), v0(static_cast<size_t>(npar));
      for (size_t e = 0; e < m0.size(); ++e) m0[e] = static_cast<float>(e % 11) - 5.0f;
      for (size_t e = 0; e < v0.size(); ++e) v0[e] = static_cast<float>(e % 7);
      // each order of the products as its pattern kind's loop took them
      for (const Normal_Term_Order order : {Normal_Term_Order::Rows_First, Normal_Term_Order::Weight_First}) {
        const bool weight_first = order == Normal_Term_Order::Weight_First;
        std::vector<float> m = m0, v = v0;
        for (int32_t k = 0; k < rows; ++k) {
          const double* r = &a[static_cast<size_t>(k * stride)];
          const double wk = w[static_cast<size_t>(k)], dk = d[static_cast<size_t>(k)];
          for (int32_t i = 0; i < npar; ++i) {
            v[static_cast<size_t>(i)] += static_cast<float>(weight_first ? wk * dk * r[i] : dk * r[i] * wk);
            for (int32_t j = i; j < npar; ++j)
              m[static_cast<size_t>(i + j * ld)] += static_cast<float>(weight_first ? wk * r[i] * r[j] : r[i] * r[j] * wk);
          }
        }
        for (const int32_t t : {1, 3, 8, 31}) {
          omp_set_num_threads(t);
          std::vector<float> mb = m0, vb = v0;
          Add_Normal_Rows(a.data(), w.data(), d.data(), rows, npar, stride, mb.data(), ld, vb.data(), order);
          EXPECT_TRUE(Same_Bits(mb, m)) << "matrix on " << t << " threads, weight first " << weight_first;
          EXPECT_TRUE(Same_Bits(vb, v)) << "vector on " << t << " threads, weight first " << weight_first;
        }
        // rows held in single precision: the sums of the doubles they equal
        const std::vector<float> narrow(a.begin(), a.end());
        const std::vector<double> widened(narrow.begin(), narrow.end());
        std::vector<float> mw = m0, vw = v0;
        Add_Normal_Rows(widened.data(), w.data(), d.data(), rows, npar, stride, mw.data(), ld, vw.data(), order);
        for (const int32_t t : {1, 3, 8, 31}) {
          omp_set_num_threads(t);
          std::vector<float> mb = m0, vb = v0;
          Add_Normal_Rows(narrow.data(), w.data(), d.data(), rows, npar, stride, mb.data(), ld, vb.data(), order);
          EXPECT_TRUE(Same_Bits(mb, mw) && Same_Bits(vb, vw))
              << "single-precision rows on " << t << " threads, weight first " << weight_first;
        }
      }
      omp_set_num_threads(threads);
    }
}

// The two orders of a term's products told apart by values that one order
// takes out of range and the other keeps: a weight whose product with a_0
// overflows where the product of a_0 and a_1 first brings it back, and a
// difference whose product with a_0 underflows where its product with the
// weight first keeps it.
TEST(Integrated_Normal_Rows, EachOrderKeepsItsOwnProducts) {
  struct Case {
    double a0, a1, d;
  };
  const double w = std::ldexp(1.0, 1000);
  for (const Normal_Term_Order order : {Normal_Term_Order::Rows_First, Normal_Term_Order::Weight_First}) {
    const bool weight_first = order == Normal_Term_Order::Weight_First;
    std::vector<float> m(4, 0.0f), v(2, 0.0f);
    const auto add = [&](const Case& c) {
      std::vector<double> row(Integrated_Normal_Rows::Tile, 0.0);
      row[0] = c.a0, row[1] = c.a1;
      std::fill(m.begin(), m.end(), 0.0f), std::fill(v.begin(), v.end(), 0.0f);
      Add_Normal_Rows(row.data(), &w, &c.d, 1, 2, Integrated_Normal_Rows::Tile, m.data(), 2, v.data(), order);
    };
    add({std::ldexp(1.0, 100), std::ldexp(1.0, -1050), 0.0});
    // element (1, 2): (a_0 a_1) w = 2^50, (w a_0) a_1 infinite
    if (weight_first) EXPECT_TRUE(std::isinf(m[2]));
    else EXPECT_EQ(m[2], std::ldexp(1.0f, 50));
    add({std::ldexp(1.0, -1050), std::ldexp(1.0, -900), std::ldexp(1.0, -90)});
    // element 1 of the vector: (d a_0) w = 0, (w d) a_0 = 2^-140
    EXPECT_EQ(v[0], weight_first ? std::ldexp(1.0f, -140) : 0.0f);
    EXPECT_EQ(v[1], std::ldexp(1.0f, 10));
  }
}

// Rows kept as they come, their room growing by doubling and by a room made
// for more at once, add the sums of all of them added at once: given rows
// (the rows made before each growth carried into the larger room) and rows
// filled when the block is added (single precision), into RJAC and VX; on
// a team of four, rows enough for it (40 parameters) filled and added in
// one region.
TEST(Integrated_Normal_Rows, RowsKeptAsTheirRoomGrowsAddTheirOwnSums) {
  auto& R = REFINED_PARAMETER_ARRAYS;
  std::mt19937 gen(1650);
  const int max_threads = omp_get_max_threads();
  omp_set_num_threads(4);
  // the stores' own arrays back as they were when the test ends
  rt::Array<float, 2> matrix_before = std::move(R.RJAC);
  rt::Array<float> vector_before = std::move(R.VX);
  for (const int32_t npar : {17, 40}) {
  SCOPED_TRACE(std::to_string(npar) + " parameters");
  const int32_t rows = 700;
  const int32_t stride = (npar + Integrated_Normal_Rows::Tile - 1) / Integrated_Normal_Rows::Tile *
                         Integrated_Normal_Rows::Tile;
  const std::vector<double> a = Random_Rows(rows, npar, stride, gen);
  const std::vector<float> narrow(a.begin(), a.end());
  const std::vector<double> widened(narrow.begin(), narrow.end());
  std::vector<double> w(static_cast<size_t>(rows)), d(static_cast<size_t>(rows));
  for (int32_t k = 0; k < rows; ++k)
    w[static_cast<size_t>(k)] = std::ldexp(1.0 + k % 5, k % 7 - 3), d[static_cast<size_t>(k)] = 0.5 - k % 3;
  R.RJAC.allocate({1, npar}, {1, npar});
  R.VX.allocate({1, npar});
  for (const bool filled : {false, true}) {
    SCOPED_TRACE(filled ? "rows filled when added" : "rows given");
    const std::vector<double>& rows_added = filled ? widened : a;
    std::vector<float> m(static_cast<size_t>(npar * npar), 0.0f), v(static_cast<size_t>(npar), 0.0f);
    Add_Normal_Rows(rows_added.data(), w.data(), d.data(), rows, npar, stride, m.data(), npar, v.data(),
                    Normal_Term_Order::Rows_First);
    R.RJAC.fill(0.0f), R.VX.fill(0.0f);
    {
      Integrated_Normal_Rows kept(npar);
      ASSERT_GE(kept.Capacity(), rows);
      kept.Fill_With([&](int32_t tag, float* row) {
        std::copy_n(&narrow[static_cast<size_t>(tag) * static_cast<size_t>(stride)], npar, row);
      });
      for (int32_t k = 0; k < rows; ++k) {
        if (k == 300) kept.Reserve(600);  // a room made at once, past the doublings
        const size_t at = static_cast<size_t>(k);
        if (filled) kept.Add_Filled_Later(k, w[at], d[at]);
        else kept.Add(&a[at * static_cast<size_t>(stride)], w[at], d[at]);
      }
    }  // added as it ends
    for (int32_t j = 1; j <= npar; ++j) {
      for (int32_t i = 1; i <= j; ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(R.RJAC(i, j)),
                  std::bit_cast<uint32_t>(m[static_cast<size_t>(i - 1 + (j - 1) * npar)]))
            << "RJAC(" << i << ", " << j << ")";
      EXPECT_EQ(std::bit_cast<uint32_t>(R.VX(j)), std::bit_cast<uint32_t>(v[static_cast<size_t>(j - 1)]))
          << "VX(" << j << ")";
    }
  }
  }
  omp_set_num_threads(max_threads);
  R.RJAC = std::move(matrix_before);
  R.VX = std::move(vector_before);
}

// Twenty NaCl reflections with the scale, both displacement factors and an
// occupancy refined, no harmonics: computed on a team of 1, 2, 5 and 8
// threads, in one stretch and in stretches of three (the walk taking one
// while the team computes the next, the rows of each added before its
// buffer takes another), the normal equations, the reflections' values and
// corrections and the derivatives left in DERIV are the same bits.
class Integrated_Team : public Nacl_Crystal_Test {};

TEST_F(Integrated_Team, TheTeamChangesNothing) {
  std::vector<Sa_Reflection> list;
  for (int32_t h = 0; h <= 6; ++h)
    for (int32_t k = 0; k <= h; ++k)
      for (int32_t l = 0; l <= k; ++l)
        if ((h + k) % 2 == 0 && (h + l) % 2 == 0 && h + k + l > 0 && list.size() < 20)
          list.push_back({h, k, l, 10.0f + static_cast<float>(list.size()), 1.0f + 0.1f * h});
  ASSERT_EQ(list.size(), 20u);
  Reflections(list);
  auto& pp = PHASE_PATTERN_PARAMETERS;
  pp.PHASE_PAR_NUM(1, 1, 1) = 1, pp.PHASE_PAR_MULT(1, 1, 1) = 1.0f;
  ATOM_ARRAYS.ATOM_NUM(1, 4) = 2, ATOM_ARRAYS.ATOM_PAR_MULT(1, 4) = 1.0f;
  ATOM_ARRAYS.ATOM_NUM(2, 4) = 3, ATOM_ARRAYS.ATOM_PAR_MULT(2, 4) = 1.0f;
  ATOM_ARRAYS.ATOM_NUM(2, 5) = 4, ATOM_ARRAYS.ATOM_PAR_MULT(2, 5) = 1.0f;
  RUN_ARRAYS.N_Refined = 4;
  const int32_t threads = omp_get_max_threads();
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = false;
  std::vector<float> first;
  for (const int32_t stretch : {0, 3})
    for (const int32_t t : {1, 2, 5, 8}) {
      omp_set_num_threads(t);
      INTEGRATED_STRETCH = stretch;
      auto& rp = REFINED_PARAMETER_ARRAYS;
      for (int32_t j = 1; j <= 4; ++j) {
        rp.VX(j) = 0.0f, rp.DERIV(j) = 0.0f;
        for (int32_t i = 1; i <= 4; ++i) rp.RJAC(i, j) = 0.0f;
      }
      CALC_INTEGRATED_INT(1, 4);
      INTEGRATED_STRETCH = 0;
      std::vector<float> got;
      for (int32_t j = 1; j <= 4; ++j) {
        got.push_back(rp.VX(j)), got.push_back(rp.DERIV(j));
        for (int32_t i = 1; i <= j; ++i) got.push_back(rp.RJAC(i, j));
      }
      const auto& R = REFLECTION_ARRAYS;
      for (int32_t r = First(); r <= MaxR; ++r)
        got.insert(got.end(), {R.FF(r, 1), R.CORR(r, 1), R.ASFA(r, 1), R.BSFA(r, 1)});
      EXPECT_GT(rp.RJAC(2, 2), 0.0f);
      if (first.empty()) first = got;
      else EXPECT_TRUE(Same_Bits(got, first)) << "on " << t << " threads, stretch " << stretch;
    }
  omp_set_num_threads(threads);
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = true;
}

// The walk over reflections computed on the team gives what the walk that
// computes each reflection itself gives, bit for bit, in a cycle and in the
// trial calculation: the same NaCl job as
// a phase of atoms (Jbt 0, on the team) and as a nuclear-and-magnetic phase
// without magnetic atoms (Jbt 10, whose value is the same nuclear
// structure factor, computed in the walk), with the extinction refined and
// overlap groups of negative observations; on the team also in stretches
// of two and three, so that groups span the stretches. The team computes
// each reflection's extinction with it: the Becker-Coppens models too, the
// warning of reflections beyond sin(theta) = 1 is the last one the walk
// meets, and a negative isotropic parameter, which the extinction moves to
// 1.0E-5 as it meets it, is moved as the walk moves it.
TEST_F(Integrated_Team, TheTeamGivesTheWalksOwnSums) {
  struct Case {
    const char* what;
    int32_t ext_model, ipow;
    float ext = 0.4f, lambda = 1.0f;
  };
  const Case cases[] = {{"no extinction, no groups", 0, 0},
                        {"isotropic extinction refined", 1, 0},
                        {"extinction refined, overlap groups", 1, 1},
                        {"anisotropic extinction refined, overlap groups", 4, 1, 40.0f},
                        {"Gaussian Becker-Coppens extinction refined", 2, 0},
                        {"Lorentzian Becker-Coppens extinction refined, overlap groups", 3, 1},
                        {"isotropic extinction refined, reflections beyond sin(theta) = 1", 1, 0, 0.4f, 2.5f},
                        {"negative isotropic extinction refined", 1, 0, -0.4f}};
  std::vector<Sa_Reflection> list;
  for (int32_t h = 0; h <= 6; ++h)
    for (int32_t k = 0; k <= h; ++k)
      for (int32_t l = 0; l <= k; ++l)
        if ((h + k) % 2 == 0 && (h + l) % 2 == 0 && h + k + l > 0 && list.size() < 20) {
          // every fifth observation negative: a member of the next one's group
          const float fobs = list.size() % 5 == 3 ? -2.0f : 10.0f + static_cast<float>(list.size());
          list.push_back({h, k, l, fobs, 1.0f + 0.1f * h});
        }
  const int32_t threads = omp_get_max_threads(), npar = 5;
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> walk;
    std::string walk_warning;
    struct Run {
      int32_t jbt, threads, stretch;
    };
    for (const Run run : {Run{10, 1, 0}, Run{10, 4, 0}, Run{0, 1, 0}, Run{0, 4, 0}, Run{0, 1, 2}, Run{0, 5, 3}}) {
      const int32_t jbt = run.jbt, t = run.threads;
      SetUp();
      Reflections(list);
      auto& pp = PHASE_PATTERN_PARAMETERS;
      auto& ps = PHASE_SETTINGS;
      ps.Jbt(1) = jbt, ps.ipow(1, 1) = c.ipow, ps.Ext_Model(1) = c.ext_model;
      // a scale other than 1, so that every step's rounding shows
      pp.PHASE_PAR(1, 1, 1) = 1.37f, pp.PHASE_PAR_NUM(1, 1, 1) = 1, pp.PHASE_PAR_MULT(1, 1, 1) = 1.0f;
      ATOM_ARRAYS.ATOM_NUM(1, 4) = 2, ATOM_ARRAYS.ATOM_PAR_MULT(1, 4) = 1.0f;
      ATOM_ARRAYS.ATOM_NUM(2, 4) = 3, ATOM_ARRAYS.ATOM_PAR_MULT(2, 4) = 0.9f;
      ATOM_ARRAYS.ATOM_NUM(2, 5) = 4, ATOM_ARRAYS.ATOM_PAR_MULT(2, 5) = 1.0f;
      pp.PHASE_PAR(1, 13, 1) = c.ext;
      pp.PHASE_PAR_NUM(1, 13, 1) = 5, pp.PHASE_PAR_MULT(1, 13, 1) = 1.0f;
      if (c.ext_model == 2 || c.ext_model == 3) pp.PHASE_PAR(1, 14, 1) = 0.3f;  // the models' second parameter
      ps.Phase_Lambda(1, 1) = c.lambda;
      EXTINCTION_WARNING.reset();
      for (int32_t r = First(); r <= MaxR; ++r) {  // the Becker-Coppens models' path length and coefficients
        auto& R = REFLECTION_ARRAYS;
        R.REFS(r, 1, 1) = 0.05f, R.REFS(r, 2, 1) = 0.2f, R.REFS(r, 3, 1) = 0.1f;
      }
      RUN_ARRAYS.N_Refined = npar;
      omp_set_num_threads(t);
      INTEGRATED_STRETCH = run.stretch;
      CALC_INTEGRATED_INT(1, npar);
      auto& rp = REFINED_PARAMETER_ARRAYS;
      std::vector<float> got;
      for (int32_t j = 1; j <= npar; ++j) {
        got.push_back(rp.VX(j)), got.push_back(rp.DERIV(j));
        for (int32_t i = 1; i <= j; ++i) got.push_back(rp.RJAC(i, j));
      }
      const auto& R = REFLECTION_ARRAYS;
      for (int32_t r = First(); r <= MaxR; ++r) got.insert(got.end(), {R.FF(r, 1), R.CORR(r, 1)});
      got.push_back(pp.PHASE_PAR(1, 13, 1));
      const std::string warning = EXTINCTION_WARNING.flag ? EXTINCTION_WARNING.text : "";
      if (c.lambda > 1.0f) {
        EXPECT_NE(warning.find("Extinction correction fixed to 1.0"), std::string::npos);
      }
      if (c.ext < 0.0f) {
        EXPECT_EQ(pp.PHASE_PAR(1, 13, 1), 1.0e-5f);
      }
      // the trial calculation before the first cycle (values alone) too
      std::array<float, 16> ratio{};
      SIMUL_FLIPPING_RATIOS(1, ratio);
      INTEGRATED_STRETCH = 0;
      EXPECT_GT(ratio[0], 0.0f);
      got.push_back(ratio[0]);
      for (int32_t r = First(); r <= MaxR; ++r) got.insert(got.end(), {R.FF(r, 1), R.CORR(r, 1)});
      if (c.ext_model != 0) {
        EXPECT_GT(rp.RJAC(5, 5), 0.0f) << "the extinction's derivatives";
      }
      if (walk.empty()) {
        walk = got, walk_warning = warning;
      } else {
        EXPECT_TRUE(Same_Bits(got, walk)) << "Jbt " << jbt << " on " << t << " threads, stretch " << run.stretch;
        EXPECT_EQ(warning, walk_warning) << "Jbt " << jbt << " on " << t << " threads, stretch " << run.stretch;
      }
    }
  }
  omp_set_num_threads(threads);
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = true;
}

}  // namespace
}  // namespace brovenix::testing
