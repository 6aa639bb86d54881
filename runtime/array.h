// Arrays indexed the way the engine and library count: lower bounds per
// dimension (1 unless given), column-major storage (the first index varies
// fastest, so a(:, j) is contiguous and binary records keep their layout).
//
//   rt::Array<double, 2> a;           // unallocated
//   a.allocate(n, {0, 3});            // a(1:n, 0:3), zero-filled
//   a(i, 0) = 1.0;  a = 0.0;          // element; whole-array assignment
//   a.lbound(2), a.ubound(2), a.size(1), a.size(), a.allocated()
//   a.column(j) -> std::span over a(:, j)
//   int st = a.allocate_stat({rt::Bounds(n), rt::Bounds(0, 3)});  // STAT=
//   (an allocate without STAT= that fails stops the run: rt::Stop status 1)
//   rt::FArray<int, 3, 3> m{};        // fixed 3x3 record member, 1-based
//   rt::FixedArray<float, rt::Dim<0, 10>> w{};   // fixed w(0:10)
//
// Copies are deep (an assigned record owns its own copy). Index checks are on
// when RT_BOUNDS_CHECK is defined (the sanitizer test build): an index outside
// its bounds, or use of an unallocated array, throws std::out_of_range.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <concepts>
#include <cstdint>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "runtime/pages.h"

namespace rt {

using index_t = std::ptrdiff_t;

// Bounds of one dimension: n means 1:n; {lo, hi} means lo:hi. hi < lo gives
// an empty dimension.
struct Bounds {
  index_t lo = 1;
  index_t hi = 0;
  template <std::integral I>
  constexpr Bounds(I upper) : lo(1), hi(static_cast<index_t>(upper)) {}
  template <std::integral I, std::integral J>
  constexpr Bounds(I lower, J upper) : lo(static_cast<index_t>(lower)), hi(static_cast<index_t>(upper)) {}
};

// The largest single allocation that rt::Array makes, in bytes (no limit by
// default). Tests lower it to drive allocation-failure paths without
// exhausting memory; an allocation above it fails as the system's would.
void set_allocation_cap(size_t bytes);
size_t allocation_cap();

// gfortran's STAT= value of a failed ALLOCATE.
constexpr int kAllocationFailed = 5014;

namespace detail {
[[noreturn]] void array_index_error(int dim, index_t index, index_t lo, index_t hi);
[[noreturn]] void array_unallocated_error();
// The run time's out-of-memory stop (status 1).
[[noreturn]] void allocation_failed(size_t count, size_t element_size);

// Elements whose zero value is all bits zero and that need no constructor or
// destructor: their storage comes zeroed from calloc, so a large array costs
// no writes until it is used (the system hands out zero pages as they are
// touched) instead of a pass over every byte at allocation.
template <class T>
inline constexpr bool kCallocStorage = std::is_trivially_default_constructible_v<T> &&
                                       std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T> &&
                                       alignof(T) <= alignof(std::max_align_t);

template <class T>
struct ArrayStorageDelete {
  bool zero_pages = false;  // its whole pages were adopted as zero pages
  void operator()(T* p) const noexcept {
    if (zero_pages) forget_zero_pages(p);
    if constexpr (kCallocStorage<T>) std::free(p);
    else delete[] p;
  }
};
template <class T>
using ArrayStorage = std::unique_ptr<T[], ArrayStorageDelete<T>>;

// Storage for `count` elements, value-initialised (zero for the calloc kind;
// with unset, the calloc kind is left unset, for the caller to zero); an
// empty pointer when the system has no memory for it.
template <class T>
ArrayStorage<T> new_array_storage(size_t count, bool unset = false) {
  if constexpr (kCallocStorage<T>) {
    if (unset) return ArrayStorage<T>(static_cast<T*>(std::malloc((count == 0 ? 1 : count) * sizeof(T))));
    return ArrayStorage<T>(static_cast<T*>(std::calloc(count == 0 ? 1 : count, sizeof(T))));
  } else {
    try {
      return ArrayStorage<T>(new T[count]());
    } catch (const std::bad_alloc&) {
      return ArrayStorage<T>();
    }
  }
}
}  // namespace detail

template <class T, int Rank = 1>
class Array {
  static_assert(Rank >= 1 && Rank <= 7, "rank 1 to 7");

 public:
  using value_type = T;
  using B = Bounds;

  Array() = default;
  explicit Array(B b1) requires(Rank == 1) { allocate_dims({b1}); }
  Array(B b1, B b2) requires(Rank == 2) { allocate_dims({b1, b2}); }
  Array(B b1, B b2, B b3) requires(Rank == 3) { allocate_dims({b1, b2, b3}); }
  Array(B b1, B b2, B b3, B b4) requires(Rank == 4) { allocate_dims({b1, b2, b3, b4}); }
  Array(B b1, B b2, B b3, B b4, B b5) requires(Rank == 5) { allocate_dims({b1, b2, b3, b4, b5}); }
  Array(B b1, B b2, B b3, B b4, B b5, B b6) requires(Rank == 6) { allocate_dims({b1, b2, b3, b4, b5, b6}); }
  Array(B b1, B b2, B b3, B b4, B b5, B b6, B b7) requires(Rank == 7) {
    allocate_dims({b1, b2, b3, b4, b5, b6, b7});
  }

  Array(const Array& o) { copy_from(o); }
  Array(Array&& o) noexcept { take(o); }
  Array& operator=(const Array& o) {
    if (this != &o) copy_from(o);
    return *this;
  }
  Array& operator=(Array&& o) noexcept {
    if (this != &o) take(o);
    return *this;
  }
  // Whole-array assignment of one value (a = 0).
  Array& operator=(const T& value) {
    fill(value);
    return *this;
  }

  // (Re)allocates with the given bounds; every element is value-initialised
  // (zero for numbers). An allocated array is replaced.
  void allocate(B b1) requires(Rank == 1) { allocate_dims({b1}); }
  void allocate(B b1, B b2) requires(Rank == 2) { allocate_dims({b1, b2}); }
  void allocate(B b1, B b2, B b3) requires(Rank == 3) { allocate_dims({b1, b2, b3}); }
  void allocate(B b1, B b2, B b3, B b4) requires(Rank == 4) { allocate_dims({b1, b2, b3, b4}); }
  void allocate(B b1, B b2, B b3, B b4, B b5) requires(Rank == 5) { allocate_dims({b1, b2, b3, b4, b5}); }
  void allocate(B b1, B b2, B b3, B b4, B b5, B b6) requires(Rank == 6) {
    allocate_dims({b1, b2, b3, b4, b5, b6});
  }
  void allocate(B b1, B b2, B b3, B b4, B b5, B b6, B b7) requires(Rank == 7) {
    allocate_dims({b1, b2, b3, b4, b5, b6, b7});
  }
  void allocate(const std::array<B, Rank>& dims) { allocate_dims(dims); }
  // An allocate for a large array that a job may use only in part and that
  // is cleared whole (the run arrays sized by the dimension file): the whole
  // pages of its zeroed storage are adopted as zero pages (runtime/pages.h),
  // so that a clear hands them back instead of reading every one of them.
  // The storage is zeroed by that adoption itself (only the partial pages at
  // its ends are written), not first by the allocator: a zeroing allocator
  // writes every page of a block it reuses, which the adoption then throws
  // away.
  void allocate_zero_pages(const std::array<B, Rank>& dims) {
    allocate_dims(dims, detail::kCallocStorage<T>);
    if constexpr (detail::kCallocStorage<T>)
      data_.get_deleter().zero_pages = zero_into_fresh_pages(data_.get(), count_ * sizeof(T));
  }

  // ALLOCATE with STAT=: 0, or kAllocationFailed with the array left as it
  // was, when the storage cannot be had (an allocate without it ends the run
  // with the run time's out-of-memory stop).
  int allocate_stat(const std::array<B, Rank>& dims) noexcept {
    try {
      allocate_dims(dims);
      return 0;
    } catch (...) {
      return kAllocationFailed;
    }
  }

  void deallocate() noexcept {
    data_.reset();
    count_ = 0;
    allocated_ = false;
    lo_.fill(1);
    ext_.fill(0);
    stride_.fill(0);
    base_ = 0;
  }
  bool allocated() const noexcept { return allocated_; }

  // Element access, inlined at every call (as offset below): left to the
  // compiler's judgement it is called out of line in the largest routines,
  // where most elements are taken.
  template <std::integral... I>
    requires(sizeof...(I) == Rank)
  [[gnu::always_inline]] T& operator()(I... i) {
    return data_[offset(static_cast<index_t>(i)...)];
  }
  template <std::integral... I>
    requires(sizeof...(I) == Rank)
  [[gnu::always_inline]] const T& operator()(I... i) const {
    return data_[offset(static_cast<index_t>(i)...)];
  }

  // Bounds and sizes; dimensions count from 1 as in lbound(a, 1).
  index_t lbound(int dim = 1) const { return lo_[check_dim(dim)]; }
  index_t ubound(int dim = 1) const { return lo_[check_dim(dim)] + ext_[check_dim(dim)] - 1; }
  index_t size(int dim) const { return ext_[check_dim(dim)]; }
  index_t size() const noexcept { return static_cast<index_t>(count_); }
  bool empty() const noexcept { return count_ == 0; }
  static constexpr int rank() { return Rank; }

  // The elements in storage (column-major) order.
  T* data() noexcept { return data_.get(); }
  const T* data() const noexcept { return data_.get(); }
  T* begin() noexcept { return data_.get(); }
  T* end() noexcept { return data_.get() + count_; }
  const T* begin() const noexcept { return data_.get(); }
  const T* end() const noexcept { return data_.get() + count_; }
  std::span<T> span() noexcept { return {data_.get(), count_}; }
  std::span<const T> span() const noexcept { return {data_.get(), count_}; }

  // a(:, j, k, ...): the contiguous run over the first dimension.
  template <std::integral... I>
    requires(sizeof...(I) == Rank - 1 && Rank >= 2)
  std::span<T> column(I... trailing) {
    return {data_.get() + offset(lo_[0], static_cast<index_t>(trailing)...), static_cast<size_t>(ext_[0])};
  }
  template <std::integral... I>
    requires(sizeof...(I) == Rank - 1 && Rank >= 2)
  std::span<const T> column(I... trailing) const {
    return {data_.get() + offset(lo_[0], static_cast<index_t>(trailing)...), static_cast<size_t>(ext_[0])};
  }

  void fill(const T& value) { std::fill(begin(), end(), value); }

  // Same allocation state, bounds and elements.
  friend bool operator==(const Array& a, const Array& b) {
    return a.allocated_ == b.allocated_ && a.lo_ == b.lo_ && a.ext_ == b.ext_ &&
           std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  // unset: storage of the calloc kind is left unset (allocate_zero_pages zeroes it).
  void allocate_dims(const std::array<B, Rank>& dims, bool unset = false) {
    std::array<index_t, Rank> lo{}, ext{};
    size_t count = 1;
    bool overflow = false;
    for (int d = 0; d < Rank; ++d) {
      lo[d] = dims[d].lo;
      ext[d] = dims[d].hi >= dims[d].lo ? dims[d].hi - dims[d].lo + 1 : 0;
      // A size beyond the address space is a failed allocation, not a wrap.
      if (ext[d] < 0 || (ext[d] != 0 && count > SIZE_MAX / sizeof(T) / static_cast<size_t>(ext[d])))
        overflow = true;
      else
        count *= static_cast<size_t>(ext[d]);
    }
    if (overflow || count * sizeof(T) > allocation_cap()) detail::allocation_failed(count, sizeof(T));
    detail::ArrayStorage<T> fresh = detail::new_array_storage<T>(count, unset);
    if (!fresh) detail::allocation_failed(count, sizeof(T));
    data_ = std::move(fresh);
    count_ = count;
    allocated_ = true;
    lo_ = lo;
    ext_ = ext;
    index_t s = 1;
    base_ = 0;
    for (int d = 0; d < Rank; ++d) {
      stride_[d] = s;
      base_ -= lo_[d] * s;
      s *= ext_[d];
    }
  }

  // Inlined wherever an element is taken: the point loops take several per
  // point and reflection.
  template <class... I>
  [[gnu::always_inline]] index_t offset(I... i) const {
    const index_t idx[] = {i...};
#ifdef RT_BOUNDS_CHECK
    if (!allocated_) detail::array_unallocated_error();
    for (int d = 0; d < Rank; ++d)
      if (idx[d] < lo_[d] || idx[d] >= lo_[d] + ext_[d]) detail::array_index_error(d + 1, idx[d], lo_[d], lo_[d] + ext_[d] - 1);
#endif
    index_t off = base_;
    // Unrolled: left to itself the compiler keeps the loop over the
    // dimensions, with the indices on the stack, at most calls.
#pragma GCC unroll 8
    for (int d = 0; d < Rank; ++d) off += idx[d] * stride_[d];
    return off;
  }

  static int check_dim(int dim) {
    if (dim < 1 || dim > Rank) throw std::out_of_range("rt::Array: dimension " + std::to_string(dim) + " of a rank " + std::to_string(Rank) + " array");
    return dim - 1;
  }

  void copy_from(const Array& o) {
    if (!o.allocated_) {
      deallocate();
      return;
    }
    detail::ArrayStorage<T> fresh = detail::new_array_storage<T>(o.count_);
    if (!fresh) detail::allocation_failed(o.count_, sizeof(T));
    std::copy(o.begin(), o.end(), fresh.get());
    data_ = std::move(fresh);
    count_ = o.count_;
    allocated_ = true;
    lo_ = o.lo_;
    ext_ = o.ext_;
    stride_ = o.stride_;
    base_ = o.base_;
  }

  void take(Array& o) noexcept {
    data_ = std::move(o.data_);
    count_ = o.count_;
    allocated_ = o.allocated_;
    lo_ = o.lo_;
    ext_ = o.ext_;
    stride_ = o.stride_;
    base_ = o.base_;
    o.deallocate();
  }

  detail::ArrayStorage<T> data_;
  size_t count_ = 0;
  bool allocated_ = false;
  std::array<index_t, Rank> lo_ = filled(1);
  std::array<index_t, Rank> ext_{};
  std::array<index_t, Rank> stride_{};
  index_t base_ = 0;

  static constexpr std::array<index_t, Rank> filled(index_t v) {
    std::array<index_t, Rank> a{};
    a.fill(v);
    return a;
  }
};

// One dimension lo:hi of a fixed-size array.
template <index_t Lo, index_t Hi>
struct Dim {
  static_assert(Hi >= Lo, "a fixed dimension holds at least one element");
  static constexpr index_t lo = Lo;
  static constexpr index_t hi = Hi;
  static constexpr index_t extent = Hi - Lo + 1;
};

template <class T, class... D>
class OnDemandArray;

// A fixed-size array member of a record: plain storage (trivially copyable
// when T is, so it can be written to a binary file as is), column-major,
// with the bounds of each Dim. Aggregate: FixedArray<...> a{{1, 2, 3}}
// or a{} for zeros.
template <class T, class... D>
struct FixedArray {
  static constexpr int rank_ = static_cast<int>(sizeof...(D));
  static constexpr size_t count = static_cast<size_t>((D::extent * ...));

  std::array<T, count> v{};

  // Inlined at every call, as the allocatable array's.
  template <std::integral... I>
    requires(sizeof...(I) == sizeof...(D))
  [[gnu::always_inline]] constexpr T& operator()(I... i) {
    return v[offset(static_cast<index_t>(i)...)];
  }
  template <std::integral... I>
    requires(sizeof...(I) == sizeof...(D))
  [[gnu::always_inline]] constexpr const T& operator()(I... i) const {
    return v[offset(static_cast<index_t>(i)...)];
  }

  static constexpr int rank() { return rank_; }
  static constexpr index_t lbound(int dim = 1) { return los()[check_dim(dim)]; }
  static constexpr index_t ubound(int dim = 1) { return los()[check_dim(dim)] + exts()[check_dim(dim)] - 1; }
  static constexpr index_t size(int dim) { return exts()[check_dim(dim)]; }
  static constexpr index_t size() { return static_cast<index_t>(count); }

  constexpr T* data() noexcept { return v.data(); }
  constexpr const T* data() const noexcept { return v.data(); }
  constexpr T* begin() noexcept { return v.data(); }
  constexpr T* end() noexcept { return v.data() + count; }
  constexpr const T* begin() const noexcept { return v.data(); }
  constexpr const T* end() const noexcept { return v.data() + count; }
  constexpr std::span<T> span() noexcept { return {v.data(), count}; }
  constexpr std::span<const T> span() const noexcept { return {v.data(), count}; }
  constexpr void fill(const T& value) { v.fill(value); }

  friend constexpr bool operator==(const FixedArray& a, const FixedArray& b) { return a.v == b.v; }

 private:
  friend class OnDemandArray<T, D...>;
  static constexpr std::array<index_t, sizeof...(D)> los() { return {D::lo...}; }
  static constexpr std::array<index_t, sizeof...(D)> exts() { return {D::extent...}; }
  static constexpr int check_dim(int dim) {
    if (dim < 1 || dim > rank_) throw std::out_of_range("rt::FixedArray: dimension out of range");
    return dim - 1;
  }
  template <class... I>
  [[gnu::always_inline]] static constexpr size_t offset(I... i) {
    const index_t idx[] = {i...};
    constexpr auto lo = los();
    constexpr auto ext = exts();
    index_t off = 0, stride = 1;
    // Unrolled, the bounds fold into the code: one multiply-add an index.
#pragma GCC unroll 8
    for (int d = 0; d < rank_; ++d) {
#ifdef RT_BOUNDS_CHECK
      if (idx[d] < lo[d] || idx[d] >= lo[d] + ext[d]) detail::array_index_error(d + 1, idx[d], lo[d], lo[d] + ext[d] - 1);
#endif
      off += (idx[d] - lo[d]) * stride;
      stride *= ext[d];
    }
    return static_cast<size_t>(off);
  }
};

// A fixed array of a store that most jobs never use (a resolution look-up
// list, stored symmetry lines, restraint labels): the same bounds and
// elements as FixedArray<T, D...>, but its storage comes to life only when an
// element is first taken for writing (through a non-const access). Until then
// every element reads as the initial value given at construction (zero, or a
// text's blanks), and release() brings the array back to that state by
// freeing its storage. A job that never touches it pays neither for writing
// its megabytes at start nor for clearing them for every problem.
//
// Numbers and logicals are stored in memory that the allocator hands out
// zeroed (fresh pages for a large array), so only the pages a job writes are
// ever touched; when the initial value is not zero, or the elements are not
// plain numbers, the storage is constructed and set to the initial value.
//
// Storage comes to life safely when several threads take an element at
// once (one allocation wins, the others are freed); release() and copies are
// for the single-threaded set-up and tests.
template <class T, class... D>
class OnDemandArray {
 public:
  using Storage = FixedArray<T, D...>;
  static constexpr int rank_ = Storage::rank_;
  static constexpr size_t count = Storage::count;

  OnDemandArray() = default;
  explicit OnDemandArray(T initial) : initial_(std::move(initial)) {}
  OnDemandArray(const OnDemandArray& o) : initial_(o.initial_) {
    if (const Storage* s = o.stored()) p_.store(copy_of(*s), std::memory_order_release);
  }
  OnDemandArray& operator=(const OnDemandArray& o) {
    if (this == &o) return *this;
    Storage* fresh = o.stored() ? copy_of(*o.stored()) : nullptr;
    release();
    initial_ = o.initial_;
    p_.store(fresh, std::memory_order_release);
    return *this;
  }
  ~OnDemandArray() { release(); }

  template <std::integral... I>
    requires(sizeof...(I) == sizeof...(D))
  T& operator()(I... i) {
    return storage()(i...);
  }
  template <std::integral... I>
    requires(sizeof...(I) == sizeof...(D))
  const T& operator()(I... i) const {
    const size_t at = Storage::offset(static_cast<index_t>(i)...);  // checks the bounds too
    const Storage* s = stored();
    return s ? s->v[at] : initial_;
  }

  static constexpr int rank() { return rank_; }
  static constexpr index_t lbound(int dim = 1) { return Storage::lbound(dim); }
  static constexpr index_t ubound(int dim = 1) { return Storage::ubound(dim); }
  static constexpr index_t size(int dim) { return Storage::size(dim); }
  static constexpr index_t size() { return Storage::size(); }

  // The storage, brought to life first when it has none.
  Storage& storage() {
    if (Storage* s = p_.load(std::memory_order_acquire)) return *s;
    Storage* fresh = new_storage();
    Storage* none = nullptr;
    if (p_.compare_exchange_strong(none, fresh, std::memory_order_acq_rel, std::memory_order_acquire)) return *fresh;
    free_storage(fresh);  // another thread's storage came first
    return *none;
  }
  // The storage, or nullptr while every element still holds the initial value.
  const Storage* stored() const { return p_.load(std::memory_order_acquire); }
  bool has_storage() const { return stored() != nullptr; }
  const T& initial() const { return initial_; }

  // Every element back to the initial value; the storage is freed.
  void release() {
    if (Storage* s = p_.exchange(nullptr, std::memory_order_acq_rel)) free_storage(s);
  }

  T* data() { return storage().data(); }

 private:
  static constexpr bool plain = std::is_arithmetic_v<T>;

  Storage* new_storage() const {
    Storage* s = nullptr;
    if constexpr (plain) {
      void* m = std::calloc(1, sizeof(Storage));
      if (m == nullptr) throw std::bad_alloc();
      s = std::launder(static_cast<Storage*>(m));  // an aggregate of numbers: zero bytes are zeros
      if (!(initial_ == T{})) s->fill(initial_);
    } else {
      s = new Storage();
      if (!(initial_ == T{})) s->fill(initial_);
    }
    return s;
  }
  static Storage* copy_of(const Storage& from) {
    if constexpr (plain) {
      void* m = std::malloc(sizeof(Storage));
      if (m == nullptr) throw std::bad_alloc();
      return ::new (m) Storage(from);
    } else {
      return new Storage(from);
    }
  }
  static void free_storage(Storage* s) {
    if constexpr (plain) {
      std::free(s);
    } else {
      delete s;
    }
  }

  std::atomic<Storage*> p_{nullptr};
  T initial_{};
};

// Fixed-size array with every dimension 1:N: FArray<int, 3, 3> is a 3x3 integer matrix.
template <class T, index_t... N>
using FArray = FixedArray<T, Dim<1, N>...>;

}  // namespace rt
