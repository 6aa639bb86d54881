// Solution of the normal equations (see normal_equations.h).
#include "engine/refinement/normal_equations.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <thread>
#include <string>
#include <vector>

#include <omp.h>

#include "engine/listing/pattern_statistics.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/profiles/team_places.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/refined_parameter_arrays.h"
#include "runtime/format.h"
#include "runtime/spin.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// The pivots are taken a block of Block at a time. The block's own columns
// (its panel) take its pivots one after another as whole rows would: each
// pivot is chosen there, and each row's multiplier f at each pivot noted.
// The other columns then take the block's pivots Block columns at a time,
// held in registers: first the pivot rows in the block's order (each taking
// the pivots before its own, then its own scaling), then every row, each
// pivot's update in turn, so that a row is read and written once a block
// where whole rows passed through the caches once a pivot. Every element
// takes every pivot in the same order by the same product and difference
// (an element's update needs only its own column's pivot element and its
// row's f), so the inverse is the same bits as pivot after pivot over whole
// rows, and the same whichever thread updates which group of columns.
constexpr size_t Block = 8;
// a group of Block columns side by side: the compiler's vector of eight
// doubles, one register or a few
typedef double Eight __attribute__((vector_size(Block * sizeof(double))));

// Work storage in double precision, 0-based, row after row: the
// elimination walks along rows, so each row update is one contiguous pass.
// Rows are padded with zero columns to whole groups of Block (never read),
// so that the groups of columns have no tails. What a block's panel notes
// for its groups' updates is kept twice over (by the block's parity), so
// that on a team the next block's panel is taken while the other groups of
// columns still take this block's pivots.
struct Elimination {
  explicit Elimination(int32_t n)
      : N(static_cast<size_t>(n)), R((N + Block - 1) / Block * Block), store(new double[N * R + Block]), v(N), s(N),
        p(N) {
    // each group of a row on a cache line of its own: on a team, threads
    // side by side update groups side by side (the rows are written whole
    // as they are loaded: the store is not cleared first)
    w = store.get() + (Block - reinterpret_cast<uintptr_t>(store.get()) / sizeof(double) % Block) % Block;
    for (int k = 0; k < 2; ++k) {
      of[k].f.resize(N * Block);
      of[k].pivot_row.assign(N, 0);
    }
    f_taken.resize(N * Block);
  }
  size_t N, R;
  std::unique_ptr<double[]> store;
  std::vector<double> v, s;
  double* w;  // the rows, in store
  std::vector<size_t> p;
  struct Noted {
    std::vector<double> f;                   // row q's f at the block's pivot i: f[q * Block + i]
    std::vector<unsigned char> pivot_row;    // the block's pivot rows marked
    size_t rows[Block] = {}, pivots = 0;     // the pivot rows in the block's order
    double pivot[Block] = {};                // their reciprocal pivots
  } of[2];
  // The panel's f as it takes them, copied whole into its Noted at its end:
  // on a team every other member has read the Noted lines of the block two
  // before, and the panel's scattered writes into them waited on those
  // lines pivot after pivot (thpp's 149 parameters on 32 threads: member
  // 0's part of a block, the next panel with its group, some 12 us, and 7.5
  // with one copy of this store, which only the panel's member touches).
  // Entries the panel does not write (a pivot row at its own pivot, the
  // pivots a last block lacks) are never read.
  std::vector<double> f_taken;
  double& W(size_t i, size_t j) { return w[i * R + j]; }
  size_t blocks() const { return (N + Block - 1) / Block; }
};

// Rows [i0, i1) of the equations into e, each scaled by its largest
// element; returns the largest of their sums of magnitudes (the infinity
// norm's share of these rows).
[[gnu::always_inline, gnu::optimize("fp-contract=off")]] inline double Load_Rows_Body(Elimination& e,
                                                                                     const rt::Array<float, 2>& a,
                                                                                     const rt::Array<float>& b,
                                                                                     size_t i0, size_t i1) {
  double norm = 0.0;
  for (size_t i = i0; i < i1; ++i) {
    double* const row = &e.W(i, 0);
    for (size_t j = 0; j < e.N; ++j) row[j] = a(static_cast<int32_t>(i + 1), static_cast<int32_t>(j + 1));
    std::fill(row + e.N, row + e.R, 0.0);  // the padding
    e.v[i] = b(static_cast<int32_t>(i + 1));
    double big = 0.0, sum = 0.0;
    for (size_t j = 0; j < e.N; ++j) {
      big = std::max(big, std::fabs(row[j]));
      sum += std::fabs(row[j]);
    }
    norm = std::max(norm, sum);
    e.s[i] = big;  // the diagonal test has made it positive
    e.v[i] /= big;
    for (size_t j = 0; j < e.N; ++j) row[j] /= big;
    e.p[i] = i;
  }
  return norm;
}

// The panel of the block at column k0: its pivots chosen and taken by its
// own columns and by v, noted in e.of[parity]. False at a pivot below
// 1.0e-40 (e is then left part way).
[[gnu::always_inline, gnu::optimize("fp-contract=off")]] inline bool Panel_Body(Elimination& e, size_t k0,
                                                                               int parity) {
  Elimination::Noted& o = e.of[parity];
  for (size_t i = 0; i < o.pivots; ++i) o.pivot_row[o.rows[i]] = 0;  // the marks of the block two before
  const size_t N = e.N, k1 = std::min(N, k0 + Block);
  o.pivots = k1 - k0;
  std::vector<size_t>& p = e.p;
  for (size_t k = k0; k < k1; ++k) {
    if (k + 1 < N) {
      size_t best = k;
      double big = std::fabs(e.W(p[k], k));
      for (size_t m = k + 1; m < N; ++m)
        if (std::fabs(e.W(p[m], k)) > big) {  // strictly larger: the earliest wins a tie
          big = std::fabs(e.W(p[m], k));
          best = m;
        }
      std::swap(p[k], p[best]);
    }
    const size_t r = p[k];
    const double x = e.W(r, k);
    if (std::fabs(x) < 1.0e-40) return false;
    e.W(r, k) = 1.0 / x;
    e.v[r] *= e.W(r, k);
    // the panel's Block columns side by side (its padding past n stays
    // zero and is never read)
    double* const row_r = &e.W(r, k0);
    const double pivot = row_r[k - k0];
    Eight from;
    std::memcpy(&from, row_r, sizeof from);
    from *= pivot;
    std::memcpy(row_r, &from, sizeof from);
    row_r[k - k0] = pivot;
    from[k - k0] = pivot;
    for (size_t q = 0; q < N; ++q) {
      if (q == r) continue;
      double* const row_q = &e.W(q, k0);
      const double f = row_q[k - k0];
      e.f_taken[q * Block + (k - k0)] = f;
      e.v[q] -= e.v[r] * f;
      Eight y;
      std::memcpy(&y, row_q, sizeof y);
      y -= from * f;
      std::memcpy(row_q, &y, sizeof y);
      row_q[k - k0] = -(pivot * f);
    }
    o.rows[k - k0] = r;
    o.pivot[k - k0] = pivot;
    o.pivot_row[r] = 1;
  }
  std::memcpy(o.f.data(), e.f_taken.data(), e.f_taken.size() * sizeof(double));
  return true;
}

// The group of columns at j0 (not the panel's) takes the pivots noted in
// e.of[parity].
[[gnu::always_inline, gnu::optimize("fp-contract=off")]] inline void Group_Body(Elimination& e, int parity,
                                                                               size_t j0) {
  const Elimination::Noted& o = e.of[parity];
  Eight tile[Block];  // the pivot rows' elements as their pivots take them
  for (size_t i = 0; i < o.pivots; ++i) {
    const size_t r = o.rows[i];
    Eight x;
    std::memcpy(&x, &e.W(r, j0), sizeof x);
    for (size_t k = 0; k < i; ++k) x -= tile[k] * o.f[r * Block + k];
    tile[i] = x * o.pivot[i];
  }
  for (size_t i = 0; i < o.pivots; ++i) {
    const size_t r = o.rows[i];
    Eight x = tile[i];
    for (size_t k = i + 1; k < o.pivots; ++k) x -= tile[k] * o.f[r * Block + k];
    std::memcpy(&e.W(r, j0), &x, sizeof x);
  }
  for (size_t q = 0; q < e.N; ++q) {
    if (o.pivot_row[q]) continue;
    Eight x;
    std::memcpy(&x, &e.W(q, j0), sizeof x);
    const double* const f = &o.f[q * Block];
    for (size_t k = 0; k < o.pivots; ++k) x -= tile[k] * f[k];
    std::memcpy(&e.W(q, j0), &x, sizeof x);
  }
}

// Rows [i0, i1) of the inverse and the solution from e into a and b;
// returns the largest of those rows' sums of magnitudes (each in single
// precision, as the rows are stored).
[[gnu::always_inline, gnu::optimize("fp-contract=off")]] inline double Unload_Rows_Body(Elimination& e,
                                                                                       rt::Array<float, 2>& a,
                                                                                       rt::Array<float>& b,
                                                                                       size_t i0, size_t i1) {
  const std::vector<size_t>& p = e.p;
  double norm = 0.0;
  for (size_t i = i0; i < i1; ++i) {
    const auto row = static_cast<int32_t>(i + 1);
    b(row) = static_cast<float>(e.v[p[i]]);
    for (size_t m = 0; m < e.N; ++m)
      a(row, static_cast<int32_t>(p[m] + 1)) = static_cast<float>(e.W(p[i], m) / e.s[p[m]]);
    float sum = 0.0f;
    for (int32_t j = 1; j <= static_cast<int32_t>(e.N); ++j) sum += std::fabs(a(row, j));
    norm = std::max(norm, static_cast<double>(sum));
  }
  return norm;
}

// The columns [m0, m1) of the elimination (those of one group) into their
// columns of the inverse, a's columns p[m] + 1.
[[gnu::always_inline, gnu::optimize("fp-contract=off")]] inline void Unload_Columns_Body(Elimination& e,
                                                                                        rt::Array<float, 2>& a,
                                                                                        size_t m0, size_t m1) {
  const std::vector<size_t>& p = e.p;
  for (size_t m = m0; m < std::min(m1, e.N); ++m) {
    float* const column = &a(1, static_cast<int32_t>(p[m] + 1));
    const double scale = e.s[p[m]];
    for (size_t i = 0; i < e.N; ++i) column[i] = static_cast<float>(e.W(p[i], m) / scale);
  }
}

// The largest sum of magnitudes of rows [i0, i1) of the n x n inverse in a
// (each in single precision, as the rows are stored).
double Row_Norm(const rt::Array<float, 2>& a, int32_t n, size_t i0, size_t i1) {
  double norm = 0.0;
  for (size_t i = i0; i < i1; ++i) {
    float sum = 0.0f;
    for (int32_t j = 1; j <= n; ++j) sum += std::fabs(a(static_cast<int32_t>(i + 1), j));
    norm = std::max(norm, static_cast<double>(sum));
  }
  return norm;
}

// The infinity-norm condition number from the two norms. A condition beyond
// the largest single-precision number (a background height of -1E30 that no
// shift can move) is listed as that number, the bound it exceeds, instead of
// as an infinity.
float Condition_Of(double norm_a, double norm_inverse) {
  const double most = std::numeric_limits<float>::max(), product = norm_a * norm_inverse;
  return static_cast<float>(product < most ? product : most);
}

// Each part compiled for processors with 512- and 256-bit vectors and for
// the baseline instruction set, the processor's chosen once at load time.
// The row updates are element by element with no fused multiply-add in any
// of them (the 512-bit instruction set has one, which contraction would
// use: it is off), so all give the same bits.
// Under ThreadSanitizer one version alone: the sanitizer instruments the
// clones' chooser, which the loader runs before the sanitizer is set up.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BROVENIX_ELIMINATION_ONE_VERSION 1
#endif
#endif
#if defined(BROVENIX_ELIMINATION_ONE_VERSION)
#define BROVENIX_ELIMINATION_CLONES
#else
#define BROVENIX_ELIMINATION_CLONES \
  [[gnu::target_clones("avx512f", "avx2", "default"), gnu::optimize("fp-contract=off")]]
#endif

BROVENIX_ELIMINATION_CLONES double Load_Rows(Elimination& e, const rt::Array<float, 2>& a,
                                             const rt::Array<float>& b, size_t i0, size_t i1) {
  return Load_Rows_Body(e, a, b, i0, i1);
}
BROVENIX_ELIMINATION_CLONES bool Panel(Elimination& e, size_t k0, int parity) { return Panel_Body(e, k0, parity); }
BROVENIX_ELIMINATION_CLONES void Group(Elimination& e, int parity, size_t j0) { Group_Body(e, parity, j0); }
BROVENIX_ELIMINATION_CLONES void Unload_Columns(Elimination& e, rt::Array<float, 2>& a, size_t m0, size_t m1) {
  Unload_Columns_Body(e, a, m0, m1);
}

// The whole elimination on the calling thread, in one clone.
BROVENIX_ELIMINATION_CLONES bool Invert_Alone(rt::Array<float, 2>& a, rt::Array<float>& b, int32_t n,
                                              float& condition) {
  Elimination e(n);
  const double norm_a = Load_Rows_Body(e, a, b, 0, e.N);
  for (size_t k = 0; k < e.blocks(); ++k) {
    const size_t k0 = k * Block;
    if (!Panel_Body(e, k0, 0)) return false;
    for (size_t j0 = 0; j0 < e.R; j0 += Block)
      if (j0 != k0) Group_Body(e, 0, j0);  // the panel's own group holds only it and zero padding
  }
  condition = Condition_Of(norm_a, Unload_Rows_Body(e, a, b, 0, e.N));
  return true;
}

#undef BROVENIX_ELIMINATION_CLONES

// Smallest matrix worth a team: below it the waits of its blocks (and a
// region's start and end) cost more than the team saves (on 32 threads, 96
// parameters took 0.08 ms on the team against 0.07 on one thread, 128 took
// 0.13 against 0.14, 149 0.16 against 0.21).
constexpr int32_t Team_Inversion_Min = 128;

// A wait of the members of a team for one another: every member but the
// first marks its arrival in a line of its own and spins on the phase,
// which the first member moves on once it has seen every arrival (the
// number of members is given at every wait, the same by all of them). One
// count that every member added to took its line from processor to
// processor once for each of them, some 1.8 us a wait on 31 threads
// against 1.0 for the marks, 23 waits an elimination of 149 parameters.
// A member that has spun long sleeps in short naps (rt::Spin_Wait), in
// case the team has more threads than the machine has free processors.
class Spin_Barrier {
 public:
  explicit Spin_Barrier(size_t most) : arrivals_(std::max<size_t>(most, 1)) {}
  void wait(size_t me, size_t members) {
    const unsigned phase = phase_.load(std::memory_order_relaxed), next = phase + 1;
    if (me == 0) {
      for (size_t m = 1; m < members; ++m)
        Spin_While([&] { return arrivals_[m].phase.load(std::memory_order_acquire) != next; });
      phase_.store(next, std::memory_order_release);
      return;
    }
    arrivals_[me].phase.store(next, std::memory_order_release);
    Spin_While([&] { return phase_.load(std::memory_order_acquire) == phase; });
  }

 private:
  template <class Waiting>
  static void Spin_While(Waiting&& waiting) {
    for (rt::Spin_Wait wait; waiting();) wait.pause();
  }
  struct alignas(64) Arrival {
    std::atomic<unsigned> phase{0};
  };
  std::vector<Arrival> arrivals_;  // member m's at m (the first member's unused)
  alignas(64) std::atomic<unsigned> phase_{0};
};

// The elimination on a team whose members each call run() once, block after
// block with one wait a block: member 0 first brings the next block's own
// group of columns up to this block's pivots and takes the next panel, while
// the other members bring every other group up to this block's pivots, each
// group on the same member block after block (its rows stay in that
// processor's caches). Rows are loaded in shares of whole rows; each group's
// columns of the inverse are unloaded by the member that holds them, and the
// rows' sums taken in shares of whole rows. All allocation is done when it
// is made, for teams of up to `most` members.
class Team_Elimination {
 public:
  Team_Elimination(rt::Array<float, 2>& a, rt::Array<float>& b, int32_t n, size_t most)
      : a_(a), b_(b), n_(n), e_(n), norm_a_(most, 0.0), norm_inverse_(most, 0.0), barrier_(most) {}
  void run(size_t me, size_t members) {
    Elimination& e = e_;
    const size_t blocks = e.blocks(), groups = e.R / Block;
    const size_t i0 = e.N * me / members, i1 = e.N * (me + 1) / members;
    // the groups' members: every member but 0, or 0 alone
    const size_t first = members > 1 ? 1 : 0, dealt = members - first;
    norm_a_[me] = Load_Rows(e, a_, b_, i0, i1);
    barrier_.wait(me, members);
    if (me == 0 && !Panel(e, 0, 0)) failed(0);
    barrier_.wait(me, members);
    // A block's panel is taken during the block before it and its failure
    // read after the wait between them (under its own parity: member 0 may
    // already be taking the next panel while another member reads it).
    for (size_t k = 0; k < blocks && !failed_[k & 1]; ++k) {
      const int parity = static_cast<int>(k & 1);
      const size_t k0 = k * Block, next = (k + 1) * Block;
      const bool ahead = k + 1 < blocks;
      auto take_next = [&] {
        Group(e, parity, next);
        if (!Panel(e, next, 1 - parity)) failed(1 - parity);
      };
      if (ahead && members > 1 && me == 0) take_next();
      if (me >= first)
        for (size_t g = me - first; g < groups; g += dealt) {
          const size_t j0 = g * Block;
          if (j0 != k0 && !(ahead && j0 == next)) Group(e, parity, j0);
        }
      if (ahead && members == 1) take_next();
      barrier_.wait(me, members);
    }
    if (singular_) return;
    if (me >= first)
      for (size_t g = me - first; g < groups; g += dealt) Unload_Columns(e, a_, g * Block, (g + 1) * Block);
    if (me == 0)
      for (size_t i = 0; i < e.N; ++i) b_(static_cast<int32_t>(i + 1)) = static_cast<float>(e.v[e.p[i]]);
    barrier_.wait(me, members);
    norm_inverse_[me] = Row_Norm(a_, n_, i0, i1);
    barrier_.wait(me, members);
    if (me == 0)
      condition_ = Condition_Of(*std::max_element(norm_a_.begin(), norm_a_.begin() + static_cast<ptrdiff_t>(members)),
                                *std::max_element(norm_inverse_.begin(),
                                                  norm_inverse_.begin() + static_cast<ptrdiff_t>(members)));
  }
  // Once every member's run() has returned: false at a singular pivot (a
  // and b then as they were), else the condition number.
  bool inverted() const { return !singular_; }
  float condition() const { return condition_; }
  // Every member waits for the others: for work of the team's own before run().
  void wait(size_t me, size_t members) { barrier_.wait(me, members); }

 private:
  void failed(int parity) {
    failed_[parity] = true;
    singular_ = true;
  }
  rt::Array<float, 2>& a_;
  rt::Array<float>& b_;
  int32_t n_;
  Elimination e_;
  std::vector<double> norm_a_, norm_inverse_;  // each member's share of the two norms
  std::atomic<bool> failed_[2] = {false, false}, singular_{false};
  float condition_ = 0.0f;
  Spin_Barrier barrier_;
};

}  // namespace

bool Invert_Normal_Matrix_On_Team(rt::Array<float, 2>& a, rt::Array<float>& b, int32_t n, float& condition,
                                  int32_t threads) {
  if (n == 1) {
    const float r = 1.0f / a(1, 1);
    a(1, 1) = r;
    b(1) = b(1) * r;
    condition = 1.0f;
    return true;
  }
  if (threads < 2) return Invert_Alone(a, b, n, condition);
  Team_Elimination team(a, b, n, static_cast<size_t>(threads));
  // The team the run time gives (it may be smaller than asked), each member
  // in a place of its own below that count; any other does nothing.
  Team_Places places;
#pragma omp parallel num_threads(threads)
  if (const size_t members = static_cast<size_t>(std::min(omp_get_num_threads(), threads)),
      me = static_cast<size_t>(places.Take());
      me < members)
    team.run(me, members);
  if (!team.inverted()) return false;
  condition = team.condition();
  return true;
}

int32_t Inversion_Team(int32_t n) {
  if (n < Team_Inversion_Min || omp_in_parallel()) return 1;
  // some n^3 multiply-adds, in n columns
  return Region_Team(static_cast<double>(n) * n * n, n);
}

bool Invert_Normal_Matrix(rt::Array<float, 2>& a, rt::Array<float>& b, int32_t n, float& condition) {
  return Invert_Normal_Matrix_On_Team(a, b, n, condition, Inversion_Team(n));
}

namespace {

// Member m's share of n columns among `members`: c0..c1 (none when c0 > c1,
// as for a member at or beyond the count).
void Column_Share(int64_t n, int64_t m, int64_t members, int32_t& c0, int32_t& c1) {
  if (m >= members) {
    c0 = 1, c1 = 0;
    return;
  }
  c0 = static_cast<int32_t>(n * m / members) + 1;
  c1 = static_cast<int32_t>(n * (m + 1) / members);
}

// body(c0, c1) on every member of a region of `threads`, with its share of
// the n columns by its place (empty for some when there are fewer columns
// than members: every member calls it, so that body may wait for the
// others).
template <class Body>
void On_Column_Shares(int32_t n, int32_t threads, const Body& body) {
  Team_Places places;
#pragma omp parallel num_threads(threads)
  {
    int32_t c0 = 0, c1 = 0;
    Column_Share(n, places.Take(), omp_get_num_threads(), c0, c1);
    body(c0, c1);
  }
}

}  // namespace

void For_Solution_Columns(int32_t n, const std::function<void(int32_t c0, int32_t c1)>& work) {
  const int32_t threads = Inversion_Team(n);
  if (threads < 2) {
    if (n >= 1) work(1, n);
    return;
  }
  On_Column_Shares(n, threads, [&](int32_t c0, int32_t c1) {
    if (c0 <= c1) work(c0, c1);
  });
}

namespace {

// The inversion worked out ahead: the equations it took (the n x n block
// column after column, then b) and what inverting them gave.
struct Inversion_Ahead {
  bool held = false, inverted = false;
  int32_t n = 0;
  float condition = 0.0f;
  std::vector<float> taken;
  rt::Array<float, 2> a;
  rt::Array<float> b;
  std::unique_ptr<Team_Elimination> team;  // prepared for a team (Prepare_Team_Inversion_Ahead)
  // the equations the team takes as it starts
  const rt::Array<float, 2>* from_a = nullptr;
  const rt::Array<float>* from_b = nullptr;
};
Inversion_Ahead& Ahead() {
  static Inversion_Ahead h;
  return h;
}

// a allocated as (1:n, 1:n), and b as (1:n), keeping the storage they have at
// that size: each cycle's copies are of one size, written whole.
void Size_Copies(rt::Array<float, 2>& a, rt::Array<float>& b, int32_t n) {
  if (!a.allocated() || a.lbound(1) != 1 || a.ubound(1) != n || a.lbound(2) != 1 || a.ubound(2) != n)
    a.allocate({1, n}, {1, n});
  if (!b.allocated() || b.lbound(1) != 1 || b.ubound(1) != n) b.allocate({1, n});
}

// True when columns c0..c1 of the n equations (b with the last column) are
// those the held inversion took: the same bits (a NaN matches only itself,
// as the inversion is a function of the bits), compared in place.
bool Columns_Match(const rt::Array<float, 2>& a, const rt::Array<float>& b, int32_t n, int32_t c0, int32_t c1) {
  const Inversion_Ahead& h = Ahead();
  const size_t column = static_cast<size_t>(n);
  const float* taken = h.taken.data() + static_cast<size_t>(c0 - 1) * column;
  for (int32_t c = c0; c <= c1; ++c, taken += column)
    if (std::memcmp(&a(1, c), taken, column * sizeof(float)) != 0) return false;
  return c1 != n || std::memcmp(&b(1), h.taken.data() + column * column, column * sizeof(float)) == 0;
}

// True when the held inversion was worked out from these equations.
bool Ahead_Matches(const rt::Array<float, 2>& a, const rt::Array<float>& b, int32_t n) {
  const Inversion_Ahead& h = Ahead();
  return h.held && h.n == n && Columns_Match(a, b, n, 1, n);
}

// Columns c0..c1 of the held inverse into a (b with the last column).
void Copy_Inverse_Columns(rt::Array<float, 2>& a, rt::Array<float>& b, int32_t n, int32_t c0, int32_t c1) {
  const Inversion_Ahead& h = Ahead();
  for (int32_t c = c0; c <= c1; ++c) std::copy_n(&h.a(1, c), n, &a(1, c));
  if (c1 == n) std::copy_n(&h.b(1), n, &b(1));
}

// A diagonal the inversion can take: one that is not a finite number is a
// divergence of the cycle, treated as a failed diagonal so that the
// parameter is named.
bool Usable_Diagonal(float d) { return d >= 1.0e-30f && std::isfinite(d); }

// The lower triangle of columns c0..c1 of the leading n x n block made the
// mirror of the upper: each column writes only its own lower part and reads
// only the upper triangle, so the members of a team mirror their columns at
// the same time.
void Mirror_Upper(rt::Array<float, 2>& a, int32_t n, int32_t c0, int32_t c1) {
  for (int32_t c = c0; c <= c1; ++c)
    for (int32_t r = c; r <= n; ++r) a(r, c) = a(c, r);
}
void Mirror_Upper(rt::Array<float, 2>& a, int32_t n) { Mirror_Upper(a, n, 1, n); }

}  // namespace

namespace {

// The stores of an inversion ahead of n equations: the equations taken (the
// n x n block column after column, then b(1..n)) and the copies inverted;
// false (nothing held) when there are none or memory runs out.
bool Size_Ahead(int32_t n) {
  Inversion_Ahead& h = Ahead();
  h.held = false;
  if (n < 1) return false;
  try {
    const size_t column = static_cast<size_t>(n);
    h.taken.resize(column * (column + 1));  // the size it had in the cycle before, but for the first
    Size_Copies(h.a, h.b, n);
    h.n = n;
    return true;
  } catch (const std::bad_alloc&) {
    return false;  // inverted in its turn
  }
}

// Columns c0..c1 of the equations taken and copied (b with the last
// column); the copies' lower triangle is mirrored once every column is in.
void Take_Columns(const rt::Array<float, 2>& a, const rt::Array<float>& b, int32_t c0, int32_t c1) {
  Inversion_Ahead& h = Ahead();
  const int32_t n = h.n;
  const size_t column = static_cast<size_t>(n);
  for (int32_t c = c0; c <= c1; ++c) {
    float* const to = h.taken.data() + static_cast<size_t>(c - 1) * column;
    std::memcpy(to, &a(1, c), column * sizeof(float));
    std::copy_n(to, column, &h.a(1, c));
  }
  if (c1 == n) {
    float* const to = h.taken.data() + column * column;
    std::memcpy(to, &b(1), column * sizeof(float));
    std::copy_n(to, column, &h.b(1));
  }
}

// The equations taken and the copies made, on this thread alone.
bool Take_Ahead(const rt::Array<float, 2>& a, const rt::Array<float>& b, int32_t n) {
  if (!Size_Ahead(n)) return false;
  Take_Columns(a, b, 1, n);
  Mirror_Upper(Ahead().a, n);
  return true;
}

}  // namespace

void Invert_Ahead(const rt::Array<float, 2>& a, const rt::Array<float>& b, int32_t n) {
  if (!Take_Ahead(a, b, n)) return;
  Inversion_Ahead& h = Ahead();
  try {
    h.inverted = Invert_Normal_Matrix(h.a, h.b, n, h.condition);
    h.held = true;
  } catch (const std::bad_alloc&) {
    h.held = false;  // inverted in its turn
  }
}

bool Prepare_Team_Inversion_Ahead(const rt::Array<float, 2>& a, const rt::Array<float>& b, int32_t n,
                                  int32_t most) {
  if (n < 2 || most < 1 || !Size_Ahead(n)) return false;
  Inversion_Ahead& h = Ahead();
  try {
    h.team = std::make_unique<Team_Elimination>(h.a, h.b, n, static_cast<size_t>(most));
    h.from_a = &a, h.from_b = &b;
    return true;
  } catch (const std::bad_alloc&) {
    h.team.reset();
    return false;
  }
}

void Team_Inversion_Ahead(int32_t member, int32_t members) {
  Inversion_Ahead& h = Ahead();
  const size_t me = static_cast<size_t>(member), all = static_cast<size_t>(members);
  // The members take the equations a share of columns each, then mirror
  // them, before the elimination reads its rows: the equations' lines were
  // written by the team that added them up, and one thread taking them all
  // waited on those lines one after another.
  int32_t c0 = 0, c1 = 0;
  Column_Share(h.n, member, members, c0, c1);
  if (c0 <= c1) Take_Columns(*h.from_a, *h.from_b, c0, c1);
  h.team->wait(me, all);
  if (c0 <= c1) Mirror_Upper(h.a, h.n, c0, c1);
  h.team->wait(me, all);
  h.team->run(me, all);
  // Member 0 is the last to touch the elimination's results (after the
  // team's last wait); the elimination itself stays until the next one is
  // prepared, as other members may still be on their way out of it.
  if (member != 0) return;
  h.inverted = h.team->inverted();
  h.condition = h.team->condition();
  h.held = true;
}

namespace {

// What the steps of the solution before its inversion found.
// usable is known only to the team's steps, which then also copied the held
// inverse into a and b when it was worked out from these equations and
// succeeded.
struct Solution_Steps {
  bool ahead = false;   // the held inversion was worked out from these equations
  bool usable = false;  // every diagonal is usable (false: not known)
};

// The steps on a team, the held inversion being one of np equations: every
// member compares a share of columns with the equations the inversion
// took, mirrors them and checks their diagonals; after a wait, when every
// column matched, every diagonal is usable and the inversion succeeded,
// each copies its columns of the inverse into a (b with the last column).
// One thread took all of them reading the lines that the other processors
// had just written, the matrix and the inversion's copies: some 50 us more
// a cycle on 32 threads than on one, for 149 parameters. Before the wait a
// member writes only the lower part of its own columns and reads only its
// own columns and the upper triangle.
Solution_Steps Team_Solution_Steps(rt::Array<float, 2>& a, rt::Array<float>& b, int32_t np, int32_t threads) {
  const bool inverted = Ahead().inverted;
  std::atomic<bool> differs{false}, unusable{false};
  On_Column_Shares(np, threads, [&](int32_t c0, int32_t c1) {
    if (c0 <= c1) {
      if (!Columns_Match(a, b, np, c0, c1)) differs.store(true, std::memory_order_relaxed);
      Mirror_Upper(a, np, c0, c1);
      for (int32_t c = c0; c <= c1; ++c)
        if (!Usable_Diagonal(a(c, c))) unusable.store(true, std::memory_order_relaxed);
    }
#pragma omp barrier
    if (c0 <= c1 && inverted && !differs.load(std::memory_order_relaxed) &&
        !unusable.load(std::memory_order_relaxed))
      Copy_Inverse_Columns(a, b, np, c0, c1);
  });
  Solution_Steps steps;
  steps.ahead = !differs.load(std::memory_order_relaxed);
  steps.usable = !unusable.load(std::memory_order_relaxed);
  return steps;
}

}  // namespace

void SOLVE_NORMAL_EQUATIONS(rt::Array<float, 2>& a, rt::Array<float>& b, int32_t np, int32_t& stopped) {
  const Inversion_Ahead& h = Ahead();
  const int32_t team = h.held && h.n == np ? Inversion_Team(np) : 1;
  Solution_Steps steps;
  if (team > 1) {
    steps = Team_Solution_Steps(a, b, np, team);
  } else {
    steps.ahead = Ahead_Matches(a, b, np);
    Mirror_Upper(a, np);
  }
  Ahead().held = false;
  for (int32_t i = 1; i <= np && !steps.usable; ++i) {
    if (Usable_Diagonal(a(i, i))) continue;
    const std::string name = rt::trim(REFINED_PARAMETER_ARRAYS.NAMPAR(i));
    rt::write(Listing_Unit, "(A,I5,A,A)", " ==> Singular matrix!!, problem with parameter no.:", i, " ->", name);
    WRITE_MESSAGE_VALUES(" ==> Singular matrix!!, problem with " + name + " no.:", i, 0.0f, 1);
    STOP_MESSAGE(" Singular Matrix!! ", 0);
    if (rt::is_open(Control_File_Unit)) rt::close(Control_File_Unit);
    stopped = 1;
    return;
  }
  float condition = 0.0f;
  bool inverted;
  if (steps.ahead) {
    // Inverting fails before it writes anything: a and b then stay as they
    // are here, as when they are inverted now.
    inverted = h.inverted;
    if (inverted) {
      if (!steps.usable) Copy_Inverse_Columns(a, b, np, 1, np);  // not copied by the team's steps
      condition = h.condition;
    }
  } else {
    inverted = Invert_Normal_Matrix(a, b, np, condition);
  }
  if (!inverted) {
    rt::write(Listing_Unit, "(A)", " ==> Singular matrix!!, fix some parameters!");
    WRITE_MESSAGE(" Singular matrix!!, fix some parameters!");
    STOP_MESSAGE(" Singular Matrix!! ", 1);
    return;
  }
  REFINEMENT_CYCLE_STATE.CONDITION_NUMBER = condition;
  PATTERN_STATISTICS.Condition = condition;  // printed with the R-factors
}

}  // namespace brovenix
