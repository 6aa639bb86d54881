// The block-by-block normal equations of integrated intensities (see
// integrated_normal_rows.h).
#include "engine/integrated/integrated_normal_rows.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include <omp.h>

#include "engine/run/refined_parameter_arrays.h"

namespace brovenix {

namespace {

constexpr int32_t Tile = Integrated_Normal_Rows::Tile;

// Tile i0 .. i0 + Tile - 1 of column j (0-based, i0 <= j) of the upper
// triangle: its elements up to j in registers over all the rows (a tile's
// elements past j take the rows' zero padding or elements below the
// diagonal, and are not stored), then element j of v when v is given. The
// terms of a tile side by side in vectors of the compiler's own of W doubles
// (products) and W floats (sums), compiled below for 512- and 256-bit
// vectors and for the baseline instruction set; each term is two products in
// double precision (in the order Weight_First names) rounded to single and
// one single-precision sum, with nothing fused, so every version gives the
// same bits.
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

// W elements of a row from p into x as doubles (single-precision rows
// widened: each element the double it equals). Given back through x: a
// vector returned by value is another calling convention where the caller's
// instruction set lacks it.
template <int W, typename T>
[[gnu::always_inline]] inline void Widen(const T* p, typename Vectors<W>::Doubles& x) {
  if constexpr (std::is_same_v<T, float>) {
    typename Vectors<W>::Floats narrow;
    std::memcpy(&narrow, p, sizeof narrow);
    x = __builtin_convertvector(narrow, typename Vectors<W>::Doubles);
  } else {
    std::memcpy(&x, p, sizeof x);
  }
}

// Rows of T (double, or float: each element widened to the double it
// equals, so both give the same terms). C columns j .. j + C - 1 at once:
// each row's tile is read once for them all, and the C x Tile / W sums side
// by side keep the processor's adders busy where one column's few sums wait
// on each other's latency row after row; every element still takes its
// rows' terms one after another, in their order.
template <int W, int C, bool Weight_First, typename T>
[[gnu::always_inline]] inline void Tile_Columns(const T* a, const double* w, int32_t rows, int32_t stride,
                                                int32_t i0, int32_t j, float* const* col) {
  using Doubles = typename Vectors<W>::Doubles;
  using Floats = typename Vectors<W>::Floats;
  static_assert(Tile % W == 0);
  constexpr int32_t Lanes = Tile / W;
  Floats t[C][Lanes];
  for (int c = 0; c < C; ++c) {
    const int32_t m = std::min(Tile, j + c + 1 - i0);
    // A whole tile is one fixed-size copy, which the compiler makes vector
    // moves; a copy of m elements would be a call to the library's memmove,
    // for every tile of every block of rows.
    float start[Tile] = {};
    if (m == Tile) std::memcpy(start, col[c] + i0, sizeof start);
    else std::copy(col[c] + i0, col[c] + i0 + m, start);
    std::memcpy(t[c], start, sizeof t[c]);
  }
  const T* row = a + i0;
  const T* at_j = a + j;
  for (int32_t k = 0; k < rows; ++k, row += stride, at_j += stride) {
    Doubles x[Lanes], wk;
    for (int e = 0; e < W; ++e) wk[e] = w[k];
#pragma GCC unroll 8
    for (int32_t l = 0; l < Lanes; ++l) {
      Widen<W>(row + W * l, x[l]);
    }
#pragma GCC unroll 4
    for (int c = 0; c < C; ++c) {
      Doubles aj;
      for (int e = 0; e < W; ++e) aj[e] = static_cast<double>(at_j[c]);
#pragma GCC unroll 8
      for (int32_t l = 0; l < Lanes; ++l)
        t[c][l] += __builtin_convertvector(Weight_First ? x[l] * wk * aj : x[l] * aj * wk, Floats);
    }
  }
  for (int c = 0; c < C; ++c) {
    const int32_t m = std::min(Tile, j + c + 1 - i0);
    float start[Tile];
    std::memcpy(start, t[c], sizeof t[c]);
    if (m == Tile) std::memcpy(col[c] + i0, start, sizeof start);
    else std::copy(start, start + m, col[c] + i0);
  }
}

// Elements v_first .. v_last of v (within the tile i0 .. i0 + Tile - 1):
// each its own sum over the rows, in their order, of the same terms as the
// matrix's, (d a_j) w or (w d) a_j rounded to single precision. The tile's
// columns side by side in vectors, so that the sums run together: one
// column at a time, each row's term waited on the adder's latency of the
// row before (some 7 % of the matrix's time, and all of it on the groups
// that hold a diagonal tile). Lanes outside the range take the rows'
// elements (a row is whole over its tiles) and are not stored.
template <int W, bool Weight_First, typename T>
[[gnu::always_inline]] inline void Tile_V(const T* a, const double* w, const double* d, int32_t rows,
                                          int32_t stride, int32_t i0, int32_t v_first, int32_t v_last,
                                          float* v) {
  using Doubles = typename Vectors<W>::Doubles;
  using Floats = typename Vectors<W>::Floats;
  constexpr int32_t Lanes = Tile / W;
  float start[Tile] = {};
  for (int32_t e = v_first - i0; e <= v_last - i0; ++e) start[e] = v[i0 + e];
  Floats t[Lanes];
  std::memcpy(t, start, sizeof t);
  const T* row = a + i0;
  for (int32_t k = 0; k < rows; ++k, row += stride) {
    Doubles dk, wk;
    for (int e = 0; e < W; ++e) dk[e] = d[k], wk[e] = w[k];
    const Doubles dw = dk * wk;
#pragma GCC unroll 8
    for (int32_t l = 0; l < Lanes; ++l) {
      Doubles x;
      Widen<W>(row + W * l, x);
      t[l] += __builtin_convertvector(Weight_First ? dw * x : dk * x * wk, Floats);
    }
  }
  std::memcpy(start, t, sizeof t);
  for (int32_t e = v_first - i0; e <= v_last - i0; ++e) v[i0 + e] = start[e];
}

// The tiles at rows i0 .. of columns j_first .. j_last (column j at
// m + j * ld), each column's element of v with its diagonal tile: one call
// for a run of tiles, so that the call and the choice of the routine are
// paid once a run and not once a tile. Columns go four at a time: with one
// column a pass, a tile's two sums waited on the adder's latency every row
// (thpp's matrix on one thread 2.21 ms a cycle, 1.82 four at a time, 2.01
// two at a time).
template <int W, bool Weight_First, typename T>
[[gnu::always_inline]] inline void Tile_Run(const T* a, const double* w, const double* d, int32_t rows,
                                            int32_t stride, int32_t i0, int32_t j_first, int32_t j_last, float* m,
                                            int64_t ld, float* v) {
  constexpr int Together = 4;
  for (int32_t j = j_first; j <= j_last;) {
    if (j + Together - 1 <= j_last) {
      float* col[Together];
      for (int c = 0; c < Together; ++c) col[c] = m + static_cast<int64_t>(j + c) * ld;
      Tile_Columns<W, Together, Weight_First>(a, w, rows, stride, i0, j, col);
      j += Together;
    } else {
      // the last columns of the run
      float* const col = m + static_cast<int64_t>(j) * ld;
      Tile_Columns<W, 1, Weight_First>(a, w, rows, stride, i0, j, &col);
      ++j;
    }
  }
  // the run's columns in the diagonal tile (every column is at i0 or past it)
  const int32_t v_last = std::min(j_last, i0 + Tile - 1);
  if (v && j_first <= v_last) Tile_V<W, Weight_First>(a, w, d, rows, stride, i0, j_first, v_last, v);
}

template <typename T>
using Tile_Routine = void (*)(const T*, const double*, const double*, int32_t, int32_t, int32_t, int32_t, int32_t,
                              float*, int64_t, float*);
// Each starts on a cache line (as Nuclear_Sum does), so that where its loops
// fall does not move with the code before it from build to build.
template <bool Weight_First, typename T>
[[gnu::target("avx512f"), gnu::aligned(64)]]
void Add_Tile_512(const T* a, const double* w, const double* d, int32_t rows, int32_t stride, int32_t i0,
                  int32_t j_first, int32_t j_last, float* m, int64_t ld, float* v) {
  Tile_Run<8, Weight_First>(a, w, d, rows, stride, i0, j_first, j_last, m, ld, v);
}
template <bool Weight_First, typename T>
[[gnu::target("avx2"), gnu::aligned(64)]]
void Add_Tile_256(const T* a, const double* w, const double* d, int32_t rows, int32_t stride, int32_t i0,
                  int32_t j_first, int32_t j_last, float* m, int64_t ld, float* v) {
  Tile_Run<4, Weight_First>(a, w, d, rows, stride, i0, j_first, j_last, m, ld, v);
}
template <bool Weight_First, typename T>
[[gnu::aligned(64)]]
void Add_Tile_128(const T* a, const double* w, const double* d, int32_t rows, int32_t stride, int32_t i0,
                  int32_t j_first, int32_t j_last, float* m, int64_t ld, float* v) {
  Tile_Run<2, Weight_First>(a, w, d, rows, stride, i0, j_first, j_last, m, ld, v);
}
// The processor's version of the order's routine, chosen once.
template <bool Weight_First, typename T>
Tile_Routine<T> Chosen_Tile() {
  static const Tile_Routine<T> chosen = __builtin_cpu_supports("avx512f") ? Add_Tile_512<Weight_First, T>
                                          : __builtin_cpu_supports("avx2")  ? Add_Tile_256<Weight_First, T>
                                                                            : Add_Tile_128<Weight_First, T>;
  return chosen;
}
template <typename T>
Tile_Routine<T> Add_Tile(Normal_Term_Order order) {
  return order == Normal_Term_Order::Weight_First ? Chosen_Tile<true, T>() : Chosen_Tile<false, T>();
}

}  // namespace

// The tiles of the upper triangle (Tile elements of a column, Tile_Columns)
// dealt into groups of equal work, one a thread. The tiles are taken tile
// row after tile row, each row's columns in order, and cut into runs of
// equal length: every tile costs the same (a whole vector of each row), and
// a group reads of each row only its tile rows' elements and its columns',
// where a group of whole columns reads each row up to its last column (with
// 31 groups of thpp's 149 columns, the rows went through the caches some
// four times over). Every element of the matrix and of v is one group's
// whole (an element of v goes with its column's diagonal tile), so the
// groups change nothing in the sums.
struct Tile_Groups {
  Tile_Groups(int32_t npar, int32_t threads);
  int32_t Groups() const { return static_cast<int32_t>(first_.size()) - 1; }
  template <typename T>
  void Add(int32_t g, Normal_Term_Order order, const T* a, const double* w, const double* d, int32_t rows,
           int32_t stride, float* m, int64_t ld, float* v) const;
  struct Piece {
    int32_t i0, j_first, j_last;  // the tiles at rows i0 .. of columns j_first .. j_last
  };
  std::vector<int32_t> first_;  // group g: pieces_[first_[g] .. first_[g + 1] - 1]
  std::vector<Piece> pieces_;
};

Tile_Groups::Tile_Groups(int32_t npar, int32_t threads) {
  int64_t tiles = 0;
  for (int32_t i0 = 0; i0 < npar; i0 += Tile) tiles += npar - i0;
  const int64_t groups = std::clamp<int64_t>(threads, 1, std::max<int64_t>(tiles, 1));
  first_.assign(static_cast<size_t>(groups) + 1, 0);
  // group g takes tiles [g * tiles / groups, (g + 1) * tiles / groups) of the
  // sequence: a piece for each stretch of a tile row within one group, made
  // a stretch at a time (a tile at a time, with a division each, the plan
  // of 149 parameters took some 4 us, made before every stretch of
  // reflections in the cycle's serial code)
  const auto group_end = [&](int32_t g) { return (g + 1) * tiles / groups; };  // the last group's: tiles
  int64_t at = 0;
  int32_t g = 0;
  for (int32_t i0 = 0; i0 < npar; i0 += Tile) {
    const int64_t row_first = at, row_end = at + (npar - i0);
    while (at < row_end) {
      while (g + 1 < groups && at >= group_end(g))
        first_[static_cast<size_t>(++g)] = static_cast<int32_t>(pieces_.size());
      const int64_t end = std::min(row_end, group_end(g));
      pieces_.push_back({i0, static_cast<int32_t>(i0 + (at - row_first)),
                         static_cast<int32_t>(i0 + (end - 1 - row_first))});
      at = end;
    }
  }
  while (g + 1 < groups) first_[static_cast<size_t>(++g)] = static_cast<int32_t>(pieces_.size());
  first_.back() = static_cast<int32_t>(pieces_.size());
}

template <typename T>
void Tile_Groups::Add(int32_t g, Normal_Term_Order order, const T* a, const double* w, const double* d,
                      int32_t rows, int32_t stride, float* m, int64_t ld, float* v) const {
  const Tile_Routine<T> tile = Add_Tile<T>(order);
  constexpr int32_t Sub_Rows = 128;
  for (int32_t k0 = 0; k0 < rows; k0 += Sub_Rows) {
    const int32_t count = std::min(Sub_Rows, rows - k0);
    const T* const block = a + static_cast<size_t>(k0) * static_cast<size_t>(stride);
    for (int32_t c = first_[static_cast<size_t>(g)]; c < first_[static_cast<size_t>(g) + 1]; ++c) {
      const Piece& p = pieces_[static_cast<size_t>(c)];
      tile(block, w + k0, d + k0, count, stride, p.i0, p.j_first, p.j_last, m, ld, v);
    }
  }
}

namespace {

// A team pays for itself from some hundred thousand terms on (a few tens of
// microseconds).
bool Team_Pays(int32_t rows, int32_t npar) {
  return 0.5 * static_cast<double>(rows) * static_cast<double>(npar) * static_cast<double>(npar + 1) > 2.0e5;
}

template <typename T>
void Add_Rows(const T* a, const double* w, const double* d, int32_t rows, int32_t npar, int32_t stride, float* m,
              int64_t ld, float* v, Normal_Term_Order order) {
  if (rows < 1 || npar < 1) return;
  // A group takes the rows Sub_Rows at a time, which stay in its
  // processor's own cache while its tiles take them.
  const bool team = Team_Pays(rows, npar);
  const Tile_Groups plan(npar, team ? omp_get_max_threads() : 1);
#pragma omp parallel for schedule(dynamic, 1) if (team)
  for (int32_t g = 0; g < plan.Groups(); ++g) plan.Add(g, order, a, w, d, rows, stride, m, ld, v);
}

}  // namespace

void Add_Normal_Rows(const double* a, const double* w, const double* d, int32_t rows, int32_t npar, int32_t stride,
                     float* m, int64_t ld, float* v, Normal_Term_Order order) {
  Add_Rows(a, w, d, rows, npar, stride, m, ld, v, order);
}

void Add_Normal_Rows(const float* a, const double* w, const double* d, int32_t rows, int32_t npar, int32_t stride,
                     float* m, int64_t ld, float* v, Normal_Term_Order order) {
  Add_Rows(a, w, d, rows, npar, stride, m, ld, v, order);
}

namespace {

// The rows of the observations waiting to be added, kept from pattern to
// pattern (the cycle's serial code alone makes them); one block at most in
// each of two stores. Their room is not cleared: every row is written whole,
// its padding too, before it is read, and rows of single precision fill only
// the first half of the store. Cleared by the walk's thread, whose walk
// the team waits for, the rooms of a first cycle took thpp's refinement on
// 32 threads some 200 page faults more and its first cycle some 0.5 ms
// longer; the threads that fill the rows now touch only what they fill.
struct Kept_Store {
  std::unique_ptr<double[]> rows;
  size_t size = 0;  // in doubles
};
Kept_Store& Kept_Rows(int32_t store) {
  static Kept_Store* kept = new Kept_Store[2];
  return kept[store & 1];
}

}  // namespace

Integrated_Normal_Rows::Integrated_Normal_Rows(int32_t npar, Normal_Term_Order order, int32_t store)
    : npar_(std::max(npar, 0)),
      stride_((std::max(npar, 0) + Tile - 1) / Tile * Tile),
      capacity_(std::clamp((Block_Doubles / std::max(stride_, 1)) / 128 * 128, 128, 16384)),
      order_(order),
      store_(store & 1) {
  if (npar_ < 1) return;
  a_ = Kept_Rows(store_).rows.get();
  w_.reset(new double[static_cast<size_t>(capacity_)]);
  d_.reset(new double[static_cast<size_t>(capacity_)]);
  tags_.reset(new int32_t[static_cast<size_t>(capacity_)]);
}

double* Integrated_Normal_Rows::Next_Row(double weight, double difference, int32_t tag) {
  // The kept rows grow as observations come, by doubling up to a block: a
  // block of 16 MB allocated and cleared whole cost a small job (thpp's
  // 3,089 rows fill 4 MB of it) some 9 ms of page faults in every process.
  const size_t need = static_cast<size_t>(rows_ + 1) * static_cast<size_t>(stride_);
  if (Kept_Rows(store_).size < need)
    Grow_Rows(std::min<size_t>(static_cast<size_t>(capacity_), std::max<size_t>(2 * static_cast<size_t>(rows_), 128)));
  // its padding is cleared where it is filled
  double* const row = a_ + static_cast<size_t>(rows_) * static_cast<size_t>(stride_);
  w_[static_cast<size_t>(rows_)] = weight;
  d_[static_cast<size_t>(rows_)] = difference;
  tags_[static_cast<size_t>(rows_)] = tag;
  ++rows_;
  return row;
}

void Integrated_Normal_Rows::Grow_Rows(size_t rows) {
  Kept_Store& kept = Kept_Rows(store_);
  const size_t need = std::max<size_t>(rows, static_cast<size_t>(rows_) + 1) * static_cast<size_t>(stride_);
  if (kept.size >= need) return;
  std::unique_ptr<double[]> grown(new double[need]);
  // the rows made so far (their room in either layout)
  if (rows_ > 0) std::copy_n(kept.rows.get(), static_cast<size_t>(rows_) * static_cast<size_t>(stride_), grown.get());
  kept.rows = std::move(grown), kept.size = need;
  a_ = kept.rows.get();
}

void Integrated_Normal_Rows::Reserve(int32_t rows) {
  if (npar_ < 1 || rows < 1) return;
  Grow_Rows(static_cast<size_t>(std::min(rows, capacity_)));
}

void Integrated_Normal_Rows::Add(const double* a, double weight, double difference) {
  if (npar_ < 1) return;
  double* const row = Next_Row(weight, difference, -1);
  ++given_rows_;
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

void Integrated_Normal_Rows::Choose_Layout(int32_t threads) {
  single_ = threads > 1 && to_fill_ && given_rows_ == 0 && !INTEGRATED_ROW_WATCH;
}

// Starts on a cache line, as the structure factor's sum does, so that its
// copy loops fall on the lines the same way in every build: moved by 48
// bytes by a change elsewhere in its library, thpp's refinement on one
// thread took some 1 % longer (the row's share of the run 2.0 against 1.3 %).
[[gnu::aligned(64)]]
void Integrated_Normal_Rows::Fill_Row(int32_t k) {
  const int32_t tag = tags_[static_cast<size_t>(k)];
  if (tag < 0) return;
  if (single_) {
    float* const row = Single_Row(k);
    fill_(tag, row);
    std::fill(row + npar_, row + stride_, 0.0f);
    return;
  }
  // beside rows of double precision: widened into its own place
  thread_local std::vector<float> values;
  values.resize(static_cast<size_t>(npar_));
  fill_(tag, values.data());
  double* const row = a_ + static_cast<size_t>(k) * static_cast<size_t>(stride_);
  std::copy(values.begin(), values.end(), row);
  std::fill(row + npar_, row + stride_, 0.0);
}

template <class Adder>
void Integrated_Normal_Rows::Into_Matrix(Adder&& add) const {
  auto& R = REFINED_PARAMETER_ARRAYS;
  const int64_t ld = npar_ > 1 ? &R.RJAC(1, 2) - &R.RJAC(1, 1) : 0;
  if (single_) add(Single_Row(0), &R.RJAC(1, 1), ld, &R.VX(1));
  else add(static_cast<const double*>(a_), &R.RJAC(1, 1), ld, &R.VX(1));
}

void Integrated_Normal_Rows::Add_Tiles(const Tile_Groups& plan, int32_t g) const {
  Into_Matrix([&](const auto* a, float* m, int64_t ld, float* v) {
    plan.Add(g, order_, a, w_.get(), d_.get(), rows_, stride_, m, ld, v);
  });
}

bool Integrated_Normal_Rows::Begin_Shared(int32_t threads) {
  if (rows_ == 0 || INTEGRATED_ROW_WATCH) return false;
  shared_plan_ = std::make_unique<Tile_Groups>(npar_, Team_Pays(rows_, npar_) ? threads : 1);
  fill_next_ = 0, fill_done_ = 0, group_next_ = 0;
  Choose_Layout(threads);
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
  // every row filled before any tile takes them; the rows still to fill
  // are in the hands of threads at work
  while (fill_done_.load(std::memory_order_acquire) < rows_) std::this_thread::yield();
  for (int32_t g = group_next_.fetch_add(1, std::memory_order_relaxed); g < shared_plan_->Groups();
       g = group_next_.fetch_add(1, std::memory_order_relaxed))
    Add_Tiles(*shared_plan_, g);
}

void Integrated_Normal_Rows::End_Shared() {
  if (!shared_plan_) return;
  shared_plan_.reset();
  to_fill_ = false, single_ = false, rows_ = 0, given_rows_ = 0;
}

// Rows to fill from which a team fills them: a few microseconds a row, the
// team pays for itself from some hundred rows.
constexpr int32_t Rows_Filled_On_Team = 128;

void Integrated_Normal_Rows::Flush() {
  if (rows_ == 0) return;
  // Rows still to fill on a team: filled and added in one region (the
  // rows all filled before any group takes them, as Share does), where a
  // region for each cost its start and its slowest thread twice.
  const int32_t threads = omp_get_max_threads();
  if (to_fill_ && threads > 1 && rows_ > Rows_Filled_On_Team && Team_Pays(rows_, npar_) && !omp_in_parallel() &&
      Begin_Shared(threads)) {
#pragma omp parallel num_threads(threads)
    Share();
    End_Shared();
    return;
  }
  Choose_Layout(Team_Pays(rows_, npar_) ? threads : 1);
  if (to_fill_) {
#pragma omp parallel for schedule(dynamic, 16) if (rows_ > Rows_Filled_On_Team)
    for (int32_t k = 0; k < rows_; ++k) Fill_Row(k);
    to_fill_ = false;
  }
  if (INTEGRATED_ROW_WATCH)
    for (int32_t k = 0; k < rows_; ++k)
      INTEGRATED_ROW_WATCH(a_ + static_cast<size_t>(k) * static_cast<size_t>(stride_), w_[static_cast<size_t>(k)], npar_);
  Into_Matrix([&](const auto* a, float* m, int64_t ld, float* v) {
    Add_Normal_Rows(a, w_.get(), d_.get(), rows_, npar_, stride_, m, ld, v, order_);
  });
  single_ = false, rows_ = 0, given_rows_ = 0;
}

}  // namespace brovenix
