// The block-by-block normal equations of integrated intensities (see
// integrated_normal_rows.h).
#include "engine/integrated/integrated_normal_rows.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include <omp.h>

#include "engine/run/refined_parameter_arrays.h"

namespace brovenix {

namespace {

constexpr int32_t Tile = Integrated_Normal_Rows::Tile;

// Column j (0-based) of the block's terms: its elements 0 .. j of the upper
// triangle a register tile of Tile elements at a time over all the rows (a
// tile's elements past j take the rows' zero padding or elements below the
// diagonal, and are not stored), then element j of v. The terms of a tile
// side by side in vectors of the compiler's own of W doubles (products) and
// W floats (sums), compiled below for 512- and 256-bit vectors and for the
// baseline instruction set; each term is two products in double precision
// (in the order Weight_First names) rounded to single and one
// single-precision sum, with nothing fused, so every version gives the same
// bits.
template <int W>
struct Vectors;
template <>
struct Vectors<8> {
  typedef double Doubles __attribute__((vector_size(64)));
  typedef float Floats __attribute__((vector_size(32)));
};
template <>
struct Vectors<4> {
  typedef double Doubles __attribute__((vector_size(32)));
  typedef float Floats __attribute__((vector_size(16)));
};
template <>
struct Vectors<2> {
  typedef double Doubles __attribute__((vector_size(16)));
  typedef float Floats __attribute__((vector_size(8)));
};

template <int W, bool Weight_First>
[[gnu::always_inline]] inline void Column_Body(const double* a, const double* w, const double* d, int32_t rows,
                                               int32_t stride, int32_t j, float* col, float* v) {
  using Doubles = typename Vectors<W>::Doubles;
  using Floats = typename Vectors<W>::Floats;
  static_assert(Tile % W == 0);
  constexpr int32_t Lanes = Tile / W;
  const int32_t count = j + 1;
  for (int32_t i0 = 0; i0 < count; i0 += Tile) {
    const int32_t m = std::min(Tile, count - i0);
    float start[Tile] = {};
    std::copy(col + i0, col + i0 + m, start);
    Floats t[Lanes];
    std::memcpy(t, start, sizeof t);
    const double* row = a + i0;
    const double* at_j = a + j;
    for (int32_t k = 0; k < rows; ++k, row += stride, at_j += stride) {
      Doubles aj, wk;
      for (int e = 0; e < W; ++e) aj[e] = *at_j, wk[e] = w[k];
#pragma GCC unroll 8
      for (int32_t l = 0; l < Lanes; ++l) {
        Doubles x;
        std::memcpy(&x, row + W * l, sizeof x);
        t[l] += __builtin_convertvector(Weight_First ? x * wk * aj : x * aj * wk, Floats);
      }
    }
    std::memcpy(start, t, sizeof t);
    std::copy(start, start + m, col + i0);
  }
  float vj = v[j];
  const double* at_j = a + j;
  for (int32_t k = 0; k < rows; ++k, at_j += stride)
    vj += static_cast<float>(Weight_First ? d[k] * w[k] * *at_j : d[k] * *at_j * w[k]);
  v[j] = vj;
}

using Column_Routine = void (*)(const double*, const double*, const double*, int32_t, int32_t, int32_t, float*,
                                float*);
template <bool Weight_First>
[[gnu::target("avx512f")]] void Add_Column_512(const double* a, const double* w, const double* d, int32_t rows,
                                               int32_t stride, int32_t j, float* col, float* v) {
  Column_Body<8, Weight_First>(a, w, d, rows, stride, j, col, v);
}
template <bool Weight_First>
[[gnu::target("avx2")]] void Add_Column_256(const double* a, const double* w, const double* d, int32_t rows,
                                            int32_t stride, int32_t j, float* col, float* v) {
  Column_Body<4, Weight_First>(a, w, d, rows, stride, j, col, v);
}
template <bool Weight_First>
void Add_Column_128(const double* a, const double* w, const double* d, int32_t rows, int32_t stride, int32_t j,
                    float* col, float* v) {
  Column_Body<2, Weight_First>(a, w, d, rows, stride, j, col, v);
}
// The processor's version of the order's routine, chosen once.
template <bool Weight_First>
Column_Routine Chosen_Column() {
  static const Column_Routine chosen = __builtin_cpu_supports("avx512f") ? Add_Column_512<Weight_First>
                                       : __builtin_cpu_supports("avx2")  ? Add_Column_256<Weight_First>
                                                                         : Add_Column_128<Weight_First>;
  return chosen;
}
Column_Routine Add_Column(Normal_Term_Order order) {
  return order == Normal_Term_Order::Weight_First ? Chosen_Column<true>() : Chosen_Column<false>();
}

}  // namespace

// The columns of a block dealt into groups of about equal work, one a
// thread (see Add_Normal_Rows); group g adds its columns' terms of the rows.
struct Column_Groups {
  Column_Groups(int32_t npar, int32_t threads);
  int32_t Groups() const { return static_cast<int32_t>(first_.size()) - 1; }
  void Add(int32_t g, Normal_Term_Order order, const double* a, const double* w, const double* d, int32_t rows,
           int32_t stride, float* m, int64_t ld, float* v) const;
  std::vector<int32_t> first_, columns_;  // group g: columns_[first_[g] .. first_[g + 1] - 1]
};

Column_Groups::Column_Groups(int32_t npar, int32_t threads)
    : first_(static_cast<size_t>(std::clamp(threads, 1, std::max(npar, 1))) + 1, 0),
      columns_(static_cast<size_t>(std::max(npar, 0))) {
  const int32_t groups = Groups();
  std::vector<int64_t> load(static_cast<size_t>(groups), 0);
  std::vector<int32_t> owner(static_cast<size_t>(std::max(npar, 0)));
  for (int32_t j = npar - 1; j >= 0; --j) {
    const auto g = static_cast<size_t>(std::min_element(load.begin(), load.end()) - load.begin());
    load[g] += (j / Tile + 1) * Tile + 1;  // the tiles of the column and its element of v
    owner[static_cast<size_t>(j)] = static_cast<int32_t>(g);
    ++first_[g + 1];
  }
  for (int32_t g = 0; g < groups; ++g) first_[static_cast<size_t>(g) + 1] += first_[static_cast<size_t>(g)];
  std::vector<int32_t> next(first_.begin(), first_.end() - 1);
  for (int32_t j = 0; j < npar; ++j)
    columns_[static_cast<size_t>(next[static_cast<size_t>(owner[static_cast<size_t>(j)])]++)] = j;
}

void Column_Groups::Add(int32_t g, Normal_Term_Order order, const double* a, const double* w, const double* d,
                        int32_t rows, int32_t stride, float* m, int64_t ld, float* v) const {
  const Column_Routine column = Add_Column(order);
  constexpr int32_t Sub_Rows = 128;
  for (int32_t k0 = 0; k0 < rows; k0 += Sub_Rows) {
    const int32_t count = std::min(Sub_Rows, rows - k0);
    const double* const block = a + static_cast<size_t>(k0) * static_cast<size_t>(stride);
    for (int32_t c = first_[static_cast<size_t>(g)]; c < first_[static_cast<size_t>(g) + 1]; ++c) {
      const int32_t j = columns_[static_cast<size_t>(c)];
      column(block, w + k0, d + k0, count, stride, j, m + static_cast<int64_t>(j) * ld, v);
    }
  }
}

void Add_Normal_Rows(const double* a, const double* w, const double* d, int32_t rows, int32_t npar, int32_t stride,
                     float* m, int64_t ld, float* v, Normal_Term_Order order) {
  if (rows < 1 || npar < 1) return;
  // A team pays for itself from some hundred thousand terms on (a few tens
  // of microseconds). The columns are dealt into one group per thread of
  // about equal work (a column's grows with j): the largest first, each to
  // the group with the least so far, so that no thread waits at the end for
  // one that drew a group of long columns (dealt in turn into twice as many
  // groups as threads, a group of 298 columns had up to half again the work
  // of another). Every column is one thread's whole, so the team changes
  // nothing in the sums. A group takes the rows Sub_Rows at a time, which
  // stay in its processor's own cache while its columns take them: the fewer
  // groups, the more columns share each load of them.
  const double terms = 0.5 * static_cast<double>(rows) * static_cast<double>(npar) * static_cast<double>(npar + 1);
  const bool team = terms > 2.0e5;
  const Column_Groups plan(npar, team ? omp_get_max_threads() : 1);
#pragma omp parallel for schedule(dynamic, 1) if (team)
  for (int32_t g = 0; g < plan.Groups(); ++g) plan.Add(g, order, a, w, d, rows, stride, m, ld, v);
}

namespace {

// The rows of the observations waiting to be added, kept from pattern to
// pattern (the cycle's serial code alone fills them); one block at most in
// each of two stores.
std::vector<double>& Kept_Rows(int32_t store) {
  static std::vector<double>* rows = new std::vector<double>[2];
  return rows[store & 1];
}

}  // namespace

Integrated_Normal_Rows::Integrated_Normal_Rows(int32_t npar, Normal_Term_Order order, int32_t store)
    : npar_(std::max(npar, 0)),
      stride_((std::max(npar, 0) + Tile - 1) / Tile * Tile),
      capacity_(std::clamp((Block_Doubles / std::max(stride_, 1)) / 128 * 128, 128, 16384)),
      order_(order),
      store_(store & 1) {
  if (npar_ < 1) return;
  a_ = Kept_Rows(store_).data();
  w_.resize(static_cast<size_t>(capacity_));
  d_.resize(static_cast<size_t>(capacity_));
  tags_.resize(static_cast<size_t>(capacity_));
}

double* Integrated_Normal_Rows::Next_Row(double weight, double difference, int32_t tag) {
  // The kept rows grow as observations come, by doubling up to a block: a
  // block of 16 MB allocated and cleared whole cost a small job (thpp's
  // 3,089 rows fill 4 MB of it) some 9 ms of page faults in every process.
  std::vector<double>& kept = Kept_Rows(store_);
  const size_t need = static_cast<size_t>(rows_ + 1) * static_cast<size_t>(stride_);
  if (kept.size() < need) {
    const size_t rows = std::min<size_t>(static_cast<size_t>(capacity_),
                                         std::max<size_t>(2 * static_cast<size_t>(rows_), 128));
    kept.resize(std::max(need, rows * static_cast<size_t>(stride_)));
    a_ = kept.data();
  }
  // its padding is cleared where it is filled
  double* const row = a_ + static_cast<size_t>(rows_) * static_cast<size_t>(stride_);
  w_[static_cast<size_t>(rows_)] = weight;
  d_[static_cast<size_t>(rows_)] = difference;
  tags_[static_cast<size_t>(rows_)] = tag;
  ++rows_;
  return row;
}

void Integrated_Normal_Rows::Add(const double* a, double weight, double difference) {
  if (npar_ < 1) return;
  double* const row = Next_Row(weight, difference, -1);
  std::copy(a, a + npar_, row);
  std::fill(row + npar_, row + stride_, 0.0);
  if (rows_ == capacity_) Flush();
}

void Integrated_Normal_Rows::Add_Filled_Later(int32_t tag, double weight, double difference) {
  if (npar_ < 1) return;
  Next_Row(weight, difference, tag);
  to_fill_ = true;
  if (rows_ == capacity_) Flush();
}

Integrated_Normal_Rows::~Integrated_Normal_Rows() { Flush(); }

void Integrated_Normal_Rows::Fill_Row(int32_t k) {
  if (const int32_t tag = tags_[static_cast<size_t>(k)]; tag >= 0) {
    double* const row = a_ + static_cast<size_t>(k) * static_cast<size_t>(stride_);
    fill_(tag, row);
    std::fill(row + npar_, row + stride_, 0.0);
  }
}

bool Integrated_Normal_Rows::Begin_Shared(int32_t threads) {
  if (rows_ == 0 || INTEGRATED_ROW_WATCH) return false;
  const double terms = 0.5 * static_cast<double>(rows_) * static_cast<double>(npar_) * static_cast<double>(npar_ + 1);
  shared_plan_ = std::make_unique<Column_Groups>(npar_, terms > 2.0e5 ? threads : 1);
  fill_next_ = 0, fill_done_ = 0, group_next_ = 0;
  return true;
}

void Integrated_Normal_Rows::Share() {
  if (!shared_plan_) return;
  constexpr int32_t Chunk = 16;
  for (int32_t k0 = fill_next_.fetch_add(Chunk, std::memory_order_relaxed); k0 < rows_;
       k0 = fill_next_.fetch_add(Chunk, std::memory_order_relaxed)) {
    const int32_t end = std::min(k0 + Chunk, rows_);
    if (to_fill_)
      for (int32_t k = k0; k < end; ++k) Fill_Row(k);
    fill_done_.fetch_add(end - k0, std::memory_order_acq_rel);
  }
  // every row filled before any column takes them; the rows still to fill
  // are in the hands of threads at work
  while (fill_done_.load(std::memory_order_acquire) < rows_) std::this_thread::yield();
  auto& R = REFINED_PARAMETER_ARRAYS;
  const int64_t ld = npar_ > 1 ? &R.RJAC(1, 2) - &R.RJAC(1, 1) : 0;
  for (int32_t g = group_next_.fetch_add(1, std::memory_order_relaxed); g < shared_plan_->Groups();
       g = group_next_.fetch_add(1, std::memory_order_relaxed))
    shared_plan_->Add(g, order_, a_, w_.data(), d_.data(), rows_, stride_, &R.RJAC(1, 1), ld, &R.VX(1));
}

void Integrated_Normal_Rows::End_Shared() {
  if (!shared_plan_) return;
  shared_plan_.reset();
  to_fill_ = false, rows_ = 0;
}

void Integrated_Normal_Rows::Flush() {
  if (rows_ == 0) return;
  if (to_fill_) {
    // a few microseconds a row: the team pays for itself from some hundred rows
#pragma omp parallel for schedule(dynamic, 16) if (rows_ > 128)
    for (int32_t k = 0; k < rows_; ++k) Fill_Row(k);
    to_fill_ = false;
  }
  if (INTEGRATED_ROW_WATCH)
    for (int32_t k = 0; k < rows_; ++k)
      INTEGRATED_ROW_WATCH(a_ + static_cast<size_t>(k) * static_cast<size_t>(stride_), w_[static_cast<size_t>(k)], npar_);
  auto& R = REFINED_PARAMETER_ARRAYS;
  const int64_t ld = npar_ > 1 ? &R.RJAC(1, 2) - &R.RJAC(1, 1) : 0;
  Add_Normal_Rows(a_, w_.data(), d_.data(), rows_, npar_, stride_, &R.RJAC(1, 1), ld, &R.VX(1), order_);
  rows_ = 0;
}

}  // namespace brovenix
