// The normal equations of integrated intensities added block by block: the
// weighted rows of the observations a pattern uses, held until a block is
// full and then added into RJAC and VX on the cycle's team.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace brovenix {

struct Tile_Groups;

// The order of a term's two products, each pattern kind keeping its own:
// Rows_First (a_i a_j) w and (d a_j) w, as the integrated intensities take
// them; Weight_First (w a_i) a_j and (w d) a_j, as the Laue patterns take
// them. (The roundings differ, so each keeps its own bits.)
enum class Normal_Term_Order { Rows_First, Weight_First };

// Rows of npar derivatives (double, parameter i at i - 1) with their weight
// and difference. Every element of the upper triangle of RJAC and every
// element of VX takes the terms of its observations one after another in the
// order they were added, each term rounded to single precision as it is
// added: (a_i a_j) w into RJAC(i, j), j >= i, and (d a_i) w into VX(i), or
// the products in the other order (Normal_Term_Order), as an observation
// added alone adds them. The sums are therefore the same, bit
// for bit, with any block size and any number of threads; a block only puts
// the observations' rows side by side so that each element of the matrix
// stays in a register over the whole block.
class Integrated_Normal_Rows {
 public:
  // Observations added at once: as many as some two million derivatives
  // make (16 MB; at least 128, at most 16,384), so that a pattern of a few
  // thousand reflections takes one team for all of them.
  static constexpr int32_t Block_Doubles = 1 << 21;
  static constexpr int32_t Tile = 16;  // elements of a column a register tile holds

  // store (0 or 1): which of the two kept row stores it fills, so that two
  // may be alive at once, one filling while the other is added.
  explicit Integrated_Normal_Rows(int32_t npar, Normal_Term_Order order = Normal_Term_Order::Rows_First,
                                  int32_t store = 0);
  ~Integrated_Normal_Rows();
  Integrated_Normal_Rows(const Integrated_Normal_Rows&) = delete;
  Integrated_Normal_Rows& operator=(const Integrated_Normal_Rows&) = delete;

  // One observation: a(0 .. npar - 1), its weight and its difference
  // (observed less calculated). Adds the block when it is full. One
  // Integrated_Normal_Rows a store at a time, from one thread: the rows' storage is
  // kept for the next.
  void Add(const double* a, double weight, double difference);
  // One observation whose derivatives the filler set by Fill_With writes
  // when the block is added (fill(tag, a) writes a(0 .. npar - 1), values of
  // single precision), on the team, each row by one thread: what the caller
  // holds for the tag must stay as it is until the next Flush. A block of
  // such rows alone, added by more than one thread, is kept in single
  // precision: the same values in half the bytes, which the groups read from
  // the caches of the threads that filled them.
  void Add_Filled_Later(int32_t tag, double weight, double difference);
  using Row_Filler = std::function<void(int32_t tag, float* a)>;
  void Fill_With(Row_Filler fill) { fill_ = std::move(fill); }
  // Adds the rows held into REFINED_PARAMETER_ARRAYS.RJAC and VX.
  void Flush();
  // Observations held at most: the next Add of a full block adds it.
  int32_t Capacity() const { return capacity_; }
  // Room for `rows` observations (at most a block) made at once, where the
  // rows would otherwise grow by doubling as they come: a caller that knows
  // how many a block will hold spares the copies and the pages beyond them.
  void Reserve(int32_t rows);
  // Flush shared by some threads of a region: Begin_Shared (serial code,
  // before the region; false when there is nothing to add, or the row watch
  // must see the rows in order, and then Flush instead) deals the tiles
  // into groups for `threads` threads; every thread that calls Share in
  // the region fills rows until all are filled, then adds tile groups
  // until none is left (the sums as Flush makes them); End_Shared after
  // the region. Nothing may be added meanwhile.
  bool Begin_Shared(int32_t threads);
  void Share();
  void End_Shared();

 private:
  double* Next_Row(double weight, double difference, int32_t tag);
  void Grow_Rows(size_t rows);
  // Chooses the block's layout (single precision when every row is filled
  // later, by more than one thread, and no watch looks at them) before its
  // rows are filled. On one thread the widening costs more than the bytes.
  void Choose_Layout(int32_t threads);
  void Fill_Row(int32_t k);
  float* Single_Row(int32_t k) const {
    return reinterpret_cast<float*>(a_) + static_cast<size_t>(k) * static_cast<size_t>(stride_);
  }
  // add(rows, m, ld, v): the rows in the block's layout (double or float)
  // and RJAC's upper triangle and VX to add them into.
  template <class Adder>
  void Into_Matrix(Adder&& add) const;
  void Add_Tiles(const Tile_Groups& plan, int32_t g) const;

  int32_t npar_ = 0, stride_ = 0, capacity_ = 0, rows_ = 0;
  Normal_Term_Order order_ = Normal_Term_Order::Rows_First;
  double* a_ = nullptr;  // rows of stride_ (up to capacity_), kept from pattern to pattern
  // Each row's weight, difference and the filler's tag of a row still to
  // fill (else -1), up to capacity_: written as each row comes, so never
  // cleared (a block's room, thousands of rows, made afresh for every
  // pattern of every cycle).
  std::unique_ptr<double[]> w_, d_;
  std::unique_ptr<int32_t[]> tags_;
  bool to_fill_ = false;
  int32_t given_rows_ = 0;  // rows of the block added by Add, in double precision
  bool single_ = false;     // the block's rows are held in single precision
  Row_Filler fill_;
  int32_t store_ = 0;
  std::unique_ptr<Tile_Groups> shared_plan_;
  std::atomic<int32_t> fill_next_{0}, fill_done_{0}, group_next_{0};
};

// When set, every observation added to an Integrated_Normal_Rows passes
// through it, in the order they were added, as their block is added (its
// derivatives a(0 .. npar - 1) and its weight: it adds weight * a_i * a_j to
// element (i, j)). Benchmarks copy out the derivative block through it; a
// run leaves it null, which costs one test per block.
using Integrated_Row_Watch = void (*)(const double* a, double weight, int32_t npar);
inline Integrated_Row_Watch INTEGRATED_ROW_WATCH = nullptr;

// The kernel (exposed for its test): the rows of a block (row k at
// a + k * stride, stride a multiple of Integrated_Normal_Rows::Tile, the
// elements from npar to stride zero) into the upper triangle of the
// column-major matrix m (column j at m + j * ld) and into v.
void Add_Normal_Rows(const double* a, const double* w, const double* d, int32_t rows, int32_t npar, int32_t stride,
                     float* m, int64_t ld, float* v, Normal_Term_Order order = Normal_Term_Order::Rows_First);
// The same of rows held in single precision: each element taken as the
// double it equals, so the sums are those of the rows in double precision.
void Add_Normal_Rows(const float* a, const double* w, const double* d, int32_t rows, int32_t npar, int32_t stride,
                     float* m, int64_t ld, float* v, Normal_Term_Order order = Normal_Term_Order::Rows_First);

}  // namespace brovenix
