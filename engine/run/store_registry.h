// The store registry: one entry for every field of the engine's problem data
// stores (RUN_ARRAYS and its groups, JOB_NAMES, PATTERN_SETTINGS,
// PHASE_SETTINGS, PHASE_PATTERN_PARAMETERS, ATOM_ARRAYS), with its element
// type, extents, initial value and the operations that the pattern and phase
// operations and the initial-value set-up apply to every array alike.
//
// Each store lists its fields once, in its visit(v) member; the registry, the
// in-place reset and the slice copies are all built from that one list, so a
// field added to a store and to its visit is never forgotten by any of them.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/run/job_names.h"
#include "runtime/array.h"
#include "runtime/text.h"
#include "runtime/pages.h"

namespace brovenix {

// Fixed capacities beside those of job_names.h: refinable slots per atom, per
// phase in each pattern and per pattern.
constexpr int32_t Max_Atom_Slots = 80;
constexpr int32_t Max_Phase_Slots = 1800;
constexpr int32_t Max_Pattern_Slots = 400;

// Bytes that one element takes in the engine's data model (the figure its
// memory count uses), for the records held in the stores.
template <class R>
struct Record_Traits;

// Memory count share (bytes per element) and text width of an allocatable
// array; share < 0 for an array that is not one of the 54 run-time arrays.
struct Alloc_Info {
  int64_t share = -1;
  int text = 0;
  // The last index is the pattern although its extent is the fixed 80
  // pattern slots rather than the pattern count (Code_ph).
  bool pattern_slots = false;
  // Texts that every reader trims (or cuts) before use: a clear leaves them
  // empty, which reads as the blank text of their width, instead of giving
  // each its own blank text (a heap block for a text past the string's own
  // few characters: 0.7 ms for the reflection info of a small job).
  bool blank_as_empty = false;
};

// A copy of an array taken by Store_Field::snapshot: compares the slice with
// index then (in dimension dim) of the copy with the slice with index now of
// the live array; false when either index lies outside its array or the two
// slices differ in shape. Dimension 0 compares the whole arrays (bounds too).
using Slice_Compare = std::function<bool(int dim, rt::index_t then, rt::index_t now)>;

// A new allocation of an array prepared by Store_Field::stage_resize: commit
// puts it in place of the array (empty when the storage could not be had, the
// array being unchanged); elements is its element count.
struct Staged_Resize {
  std::function<void()> commit;
  int64_t elements = 0;
};

enum class Field_Kind { Scalar, Fixed, Allocatable };

struct Store_Field {
  std::string group;
  std::string name;
  std::string element;   // "integer", "real", "text(6)", "record CELL_TYPE", ...
  std::string extents = "-";  // "-", "pattern", "1:400,pattern", "1:MaxREFLX,1:NPATT"
  std::string initial;   // "0", "1", "blank", "false", "default", "none", "unallocated"
  Field_Kind kind = Field_Kind::Scalar;
  bool zero_initial = false;  // a number or logical whose initial value is all zero bytes
  // A fixed array of records: its elements are value-initialised by the
  // array itself, which is what a reset gives them.
  bool constructed_initial = false;
  int64_t data_bytes = 0;   // per element, in the engine's data model
  int64_t count_share = -1; // per element, for the 54 run-time arrays; -1 otherwise
  int rank = 0;
  // 1-based positions of the pattern (1:80 slots, or 1:NPATT of an
  // allocatable array), phase (1:16) and atom (1:830) indices, 0 when none.
  int pattern_dim = 0;
  int phase_dim = 0;
  int atom_dim = 0;
  const void* address = nullptr;  // the member itself
  size_t object_bytes = 0;        // its C++ size
  // Fixed arrays: the first of their elements, which lie one after another
  // (an array whose storage comes on demand is given its storage first).
  std::function<const void*()> values;
  std::function<int64_t()> elements;  // current number of elements
  // Allocatable arrays: the elements that the memory count counts, those with
  // every index from 1 on (VALX and SVALX have an uncounted element 0).
  std::function<int64_t()> counted_elements;
  std::function<void()> reset;        // back to the initial value, in place
  // Zero, false, blank or a default record in every element, in place; an
  // allocatable array keeps its allocation (an unallocated one is skipped).
  // The initial-value set-up clears the stores this way before it sets the
  // defaults of a problem.
  std::function<void()> clear;
  std::function<bool()> at_initial;
  std::function<void()> scribble;     // a non-initial value into the first and last element
  // Fixed arrays: every element whose index in dimension dim is from is
  // copied to the element with index to there (all other indices alike).
  // Allocatable arrays do the same on their current bounds.
  std::function<void(int dim, rt::index_t from, rt::index_t to)> copy_slice;
  // Every element with index idx in dimension dim back to its initial value
  // (zero or blank in an allocatable array); an index outside does nothing.
  std::function<void(int dim, rt::index_t idx)> reset_slice;
  // A value told apart by seed into every element of a slice (tests mark
  // slices this way to follow them through the pattern and phase operations).
  std::function<void(int dim, rt::index_t idx, int32_t seed)> mark_slice;
  // A copy of the whole array as it is now, for comparing slices later.
  std::function<Slice_Compare()> snapshot;
  // Allocatable arrays: a new allocation whose last dimension is 1:extent
  // (the other bounds as now) and whose slice j holds slice source[j-1] of the
  // array (0, or an index outside the array: left zero). Nothing changes until
  // the commit runs; an unallocated array stays unallocated.
  std::function<Staged_Resize(rt::index_t extent, const std::vector<rt::index_t>& source)> stage_resize;

  bool per_pattern() const { return pattern_dim != 0 || extents.find("NPATT") != std::string::npos; }
  bool per_phase() const { return phase_dim != 0; }
  // An allocatable array whose last extent is the pattern count (VAR's is
  // max(2, NPATT), written NPATT2).
  bool sized_by_patterns() const {
    return kind == Field_Kind::Allocatable && (extents.ends_with("1:NPATT") || extents.ends_with("1:NPATT2"));
  }
};

namespace detail {

// Zero, false or 0.0 into n numbers or logicals. The large stores are cleared
// at start-up and for every problem while most of them are still zero: in a
// store made in zeroed pages the whole pages are handed back to the system
// (untouched ones cost nothing, neither read nor written); elsewhere a block
// whose bytes are all zero already is only read, as writing it again touched
// every page. Bytes, not values, are compared, so a -0.0 or a NaN is still
// overwritten.
template <class T>
  requires std::is_arithmetic_v<T>
void zero_numbers(T* p, size_t n) {
  rt::zero_fill(p, n * sizeof(T));
}

template <class T>
bool zero_bytes(const T& x) {
  T zero{};
  return std::memcmp(&x, &zero, sizeof x) == 0;
}

template <class T>
struct Element_Traits {
  static std::string name() { return "record " + std::string(Record_Traits<T>::name); }
  static int64_t bytes() { return Record_Traits<T>::data_bytes; }
};
template <>
struct Element_Traits<int32_t> {
  static std::string name() { return "integer"; }
  static int64_t bytes() { return 4; }
};
template <>
struct Element_Traits<float> {
  static std::string name() { return "real"; }
  static int64_t bytes() { return 4; }
};
template <>
struct Element_Traits<double> {
  static std::string name() { return "double"; }
  static int64_t bytes() { return 8; }
};
template <>
struct Element_Traits<bool> {  // a 4-byte logical in the data model
  static std::string name() { return "logical"; }
  static int64_t bytes() { return 4; }
};
template <>
struct Element_Traits<int8_t> {
  static std::string name() { return "byte"; }
  static int64_t bytes() { return 1; }
};
template <>
struct Element_Traits<int64_t> {
  static std::string name() { return "long"; }
  static int64_t bytes() { return 8; }
};

template <class D>
std::string dim_text() {
  if constexpr (std::is_same_v<D, Pattern_Dim>) return "pattern";
  else if constexpr (std::is_same_v<D, Phase_Dim>) return "phase";
  else if constexpr (std::is_same_v<D, Atom_Dim>) return "atom";
  else return std::to_string(D::lo) + ":" + std::to_string(D::hi);
}

template <class... D>
std::string dims_text() {
  std::string s;
  ((s += (s.empty() ? "" : ",") + dim_text<D>()), ...);
  return s;
}

template <class Want, class... D>
int dim_position() {
  int pos = 0, i = 0;
  ((++i, pos = (pos == 0 && std::is_same_v<D, Want>) ? i : pos), ...);
  return pos;
}

template <class T>
std::string value_text(const T& v) {
  if constexpr (std::is_same_v<T, bool>) return v ? "true" : "false";
  else if constexpr (std::is_floating_point_v<T>) {
    // Most initial values are zero: its text without the formatting, which
    // some hundreds of fields would take at every start.
    if (v == T{} && !std::signbit(v)) return "0";
    std::string s = std::to_string(v);  // trailing zeros dropped below
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  } else return std::to_string(v);
}

template <class T>
T scribbled(const T& v) {
  if constexpr (std::is_same_v<T, bool>) return !v;
  else if constexpr (std::is_floating_point_v<T>) return v + T(7.5);
  else return static_cast<T>(v + 7);
}

template <class R>
bool record_equal(const R& a, const R& b) {
  return Record_Traits<R>::equal(a, b);
}

// Copies, in a column-major block of count elements whose dimension dim has
// lower bound lo and extent ext (and inner elements before it), every element
// with index from in that dimension to index to.
template <class T>
void copy_slice_in(T* v, size_t count, size_t inner, rt::index_t lo, rt::index_t ext, rt::index_t from,
                   rt::index_t to) {
  if (from == to || from < lo || to < lo || from >= lo + ext || to >= lo + ext) return;
  const size_t block = inner * static_cast<size_t>(ext);
  const size_t f = static_cast<size_t>(from - lo) * inner, t = static_cast<size_t>(to - lo) * inner;
  for (size_t o = 0; o < count; o += block)
    for (size_t i = 0; i < inner; ++i) v[o + t + i] = v[o + f + i];
}

// The layout of one dimension of a column-major block: count elements in all,
// inner elements before the dimension, its lower bound and extent.
struct Slice_Shape {
  size_t count = 0;
  size_t inner = 1;
  rt::index_t lo = 1;
  rt::index_t ext = 0;
  bool holds(rt::index_t i) const { return i >= lo && i < lo + ext; }
  size_t blocks() const { return inner * static_cast<size_t>(ext) == 0 ? 0 : count / (inner * static_cast<size_t>(ext)); }
};

template <class A>
Slice_Shape fixed_shape(int dim) {
  Slice_Shape s;
  s.count = A::count;
  for (int d = 1; d < dim; ++d) s.inner *= static_cast<size_t>(A::size(d));
  s.lo = A::lbound(dim);
  s.ext = A::size(dim);
  return s;
}

template <class T, int R>
Slice_Shape array_shape(const rt::Array<T, R>& a, int dim) {
  Slice_Shape s;
  if (!a.allocated() || dim < 1 || dim > R) return s;
  s.count = static_cast<size_t>(a.size());
  for (int d = 1; d < dim; ++d) s.inner *= static_cast<size_t>(a.size(d));
  s.lo = a.lbound(dim);
  s.ext = a.size(dim);
  return s;
}

// Applies fn to every element of the slice with index idx.
template <class T, class F>
void for_slice(T* v, const Slice_Shape& s, rt::index_t idx, F&& fn) {
  if (!s.holds(idx)) return;
  const size_t block = s.inner * static_cast<size_t>(s.ext);
  const size_t off = static_cast<size_t>(idx - s.lo) * s.inner;
  for (size_t o = 0; o < s.count; o += block)
    for (size_t i = 0; i < s.inner; ++i) fn(v[o + off + i]);
}

template <class T>
bool element_equal(const T& a, const T& b) {
  if constexpr (std::is_arithmetic_v<T> || std::is_pointer_v<T> || std::is_same_v<T, std::string>) return a == b;
  else if constexpr (requires { Record_Traits<T>::equal(a, b); }) return Record_Traits<T>::equal(a, b);
  else if constexpr (std::equality_comparable<T>) return a == b;
  else {
    static_assert(std::is_trivially_copyable_v<T>, "a record compared by its bytes holds plain values only");
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
}

// Slice ia of block a against slice ib of block b (the same shape apart
// from the extent of the dimension).
template <class T>
bool slices_equal(const T* a, const Slice_Shape& sa, rt::index_t ia, const T* b, const Slice_Shape& sb, rt::index_t ib) {
  if (!sa.holds(ia) || !sb.holds(ib) || sa.inner != sb.inner || sa.blocks() != sb.blocks()) return false;
  const size_t ba = sa.inner * static_cast<size_t>(sa.ext), bb = sb.inner * static_cast<size_t>(sb.ext);
  const size_t fa = static_cast<size_t>(ia - sa.lo) * sa.inner, fb = static_cast<size_t>(ib - sb.lo) * sb.inner;
  for (size_t k = 0; k < sa.blocks(); ++k)
    for (size_t i = 0; i < sa.inner; ++i)
      if (!element_equal(a[k * ba + fa + i], b[k * bb + fb + i])) return false;
  return true;
}

// Same bounds (of an allocatable array) and equal elements.
template <class A>
bool arrays_equal(const A& x, const A& y) {
  if constexpr (requires { x.allocated(); }) {
    if (x.allocated() != y.allocated() || x.size() != y.size()) return false;
    for (int d = 1; d <= A::rank() && x.allocated(); ++d)
      if (x.lbound(d) != y.lbound(d) || x.size(d) != y.size(d)) return false;
  }
  for (rt::index_t i = 0; i < x.size(); ++i)
    if (!element_equal(x.data()[i], y.data()[i])) return false;
  return true;
}

// A value told apart by seed (texts keep their width).
template <class T>
void mark_value(T& e, int32_t seed, int width) {
  if constexpr (std::is_same_v<T, bool>) e = (seed % 2) != 0;
  else if constexpr (std::is_arithmetic_v<T>) e = static_cast<T>(seed);
  else if constexpr (std::is_pointer_v<T>) e = reinterpret_cast<T>(static_cast<uintptr_t>(seed) * 16);  // never followed
  else if constexpr (std::is_same_v<T, std::string>) e = rt::fit(std::to_string(seed), width);
  else if constexpr (requires { Record_Traits<T>::mark(e, seed); }) Record_Traits<T>::mark(e, seed);
  else Record_Traits<T>::scribble(e);
}

template <class T, int R>
std::array<rt::Bounds, R> bounds_with_last(const rt::Array<T, R>& a, rt::index_t extent) {
  return [&]<size_t... I>(std::index_sequence<I...>) {
    return std::array<rt::Bounds, R>{(I + 1 < R ? rt::Bounds(a.lbound(int(I) + 1), a.ubound(int(I) + 1))
                                                : rt::Bounds(1, extent))...};
  }(std::make_index_sequence<R>{});
}

}  // namespace detail

// Builds the entries of one store from its visit(v).
class Registry_Builder {
 public:
  // Room for the fields of the largest store from the start: each entry
  // holds some twenty operations, which a growing list would move again and
  // again.
  explicit Registry_Builder(std::string group) : group_(std::move(group)) { fields_.reserve(256); }
  std::vector<Store_Field>& fields() { return fields_; }

  // A single number or logical.
  template <class T>
    requires std::is_arithmetic_v<T>
  void field(const char* name, T& x, std::type_identity_t<T> init = T{}) {
    Store_Field& f = add(name, detail::Element_Traits<T>::name(), detail::value_text(init), &x, sizeof x);
    f.data_bytes = detail::Element_Traits<T>::bytes();
    f.zero_initial = detail::zero_bytes(init);
    f.elements = [] { return int64_t{1}; };
    f.reset = [&x, init] { x = init; };
    f.clear = [&x] { x = T{}; };
    f.at_initial = [&x, init] { return x == init; };
    f.scribble = [&x] { x = detail::scribbled(x); };
  }

  // A fixed array of numbers or logicals.
  template <class T, class... D>
  void field(const char* name, rt::FixedArray<T, D...>& a, std::type_identity_t<T> init = T{}) {
    Store_Field& f = add_fixed(name, detail::Element_Traits<T>::name(), detail::value_text(init), a);
    f.data_bytes = detail::Element_Traits<T>::bytes();
    f.zero_initial = detail::zero_bytes(init);
    f.reset = [&a, init] {
      if (detail::zero_bytes(init)) detail::zero_numbers(a.data(), a.count);
      else a.fill(init);
    };
    f.clear = [&a] { detail::zero_numbers(a.data(), a.count); };
    f.at_initial = [&a, init] {
      for (const T& e : a)
        if (!(e == init)) return false;
      return true;
    };
    f.scribble = [&a] {
      a.v.front() = detail::scribbled(a.v.front());
      a.v.back() = detail::scribbled(a.v.back());
    };
    f.reset_slice = [&a, init](int dim, rt::index_t idx) { for_fixed_slice(a, dim, idx, [init](T& e) { e = init; }); };
  }

  // A text of width characters (blank-padded), initially init.
  void text(const char* name, std::string& s, int width, std::string_view init = "") {
    const std::string first = rt::fit(init, width);
    Store_Field& f = add(name, text_element(width), initial_text(init), &s, sizeof s);
    f.data_bytes = width;
    f.elements = [] { return int64_t{1}; };
    f.reset = [&s, first] { s = first; };
    f.clear = [&s, width] { s.assign(static_cast<size_t>(width), ' '); };
    f.at_initial = [&s, first] { return s == first; };
    f.scribble = [&s, width] { s = rt::fit("scribbled", width); };
  }

  template <class... D>
  void text(const char* name, rt::FixedArray<std::string, D...>& a, int width, std::string_view init = "") {
    const std::string first = rt::fit(init, width);
    Store_Field& f = add_fixed(name, text_element(width), initial_text(init), a, width);
    f.data_bytes = width;
    f.reset = [&a, first] {
      for (std::string& e : a) e.assign(first);  // keeps each text's storage
    };
    f.clear = [&a, width] {
      for (std::string& e : a) e.assign(static_cast<size_t>(width), ' ');
    };
    f.at_initial = [&a, first] {
      for (const std::string& e : a)
        if (e != first) return false;
      return true;
    };
    f.scribble = [&a, width] { a.v.front() = a.v.back() = rt::fit("scribbled", width); };
    f.reset_slice = [&a, first](int dim, rt::index_t idx) {
      for_fixed_slice(a, dim, idx, [&first](std::string& e) { e.assign(first); });
    };
  }

  // Fixed arrays whose storage comes on demand: a reset or a clear frees it
  // (every element then reads as the initial value again), and an array that
  // has none is left alone by the slice operations, its slices being alike.
  // Numbers and logicals start at zero; texts at the blanks of their width
  // (text) or empty (lines), so that a clear, which gives those values, is a
  // reset.
  template <class T, class... D>
    requires std::is_arithmetic_v<T>
  void field(const char* name, rt::OnDemandArray<T, D...>& a) {
    if (!detail::zero_bytes(a.initial()))
      throw std::logic_error(std::string(name) + ": an array on demand of numbers starts at zero");
    Store_Field& f = add_fixed(name, detail::Element_Traits<T>::name(), detail::value_text(a.initial()), a);
    f.data_bytes = detail::Element_Traits<T>::bytes();
    f.zero_initial = true;
    add_on_demand_resets(f, a);
  }
  template <class... D>
  void text(const char* name, rt::OnDemandArray<std::string, D...>& a, int width) {
    if (a.initial() != std::string(static_cast<size_t>(width), ' '))
      throw std::logic_error(std::string(name) + ": a text array on demand starts at the blanks of its width");
    Store_Field& f = add_fixed(name, text_element(width), "blank", a, width);
    f.data_bytes = width;
    add_on_demand_resets(f, a, width);
  }
  // Lines of width characters that a reader stores one after another and
  // that are read only up to the count it keeps (a phase's symmetry lines:
  // 7680 of 256 characters for each of 16 phases). A line not yet written is
  // held empty, which every reader, cutting or trimming it, takes for a blank
  // line; the registry reports it as the blank text of its width.
  template <class... D>
  void lines(const char* name, rt::OnDemandArray<std::string, D...>& a, int width) {
    if (!a.initial().empty()) throw std::logic_error(std::string(name) + ": lines on demand start empty");
    Store_Field& f = add_fixed(name, text_element(width), "blank", a, width);
    f.data_bytes = width;
    add_on_demand_resets(f, a, width);
    f.at_initial = [&a] {
      const auto* s = a.stored();
      if (s == nullptr) return true;
      for (const std::string& e : *s)
        if (e.find_first_not_of(' ') != std::string::npos) return false;
      return true;
    };
  }

  // A record in its default state, or a fixed array of records.
  template <class R>
  void record(const char* name, R& r) {
    Store_Field& f = add(name, detail::Element_Traits<R>::name(), "default", &r, sizeof r);
    f.data_bytes = detail::Element_Traits<R>::bytes();
    f.elements = [] { return int64_t{1}; };
    f.reset = [&r] { r = R{}; };
    f.clear = f.reset;
    f.at_initial = [&r] { return detail::record_equal(r, R{}); };
    f.scribble = [&r] { Record_Traits<R>::scribble(r); };
  }

  template <class R, class... D>
  void record(const char* name, rt::FixedArray<R, D...>& a) {
    Store_Field& f = add_fixed(name, detail::Element_Traits<R>::name(), "default", a);
    f.data_bytes = detail::Element_Traits<R>::bytes();
    f.constructed_initial = true;
    f.reset = [&a] {
      for (R& e : a) e = R{};
    };
    f.clear = f.reset;
    f.at_initial = [&a] {
      const R fresh{};
      for (const R& e : a)
        if (!detail::record_equal(e, fresh)) return false;
      return true;
    };
    f.scribble = [&a] {
      Record_Traits<R>::scribble(a.v.front());
      Record_Traits<R>::scribble(a.v.back());
    };
    f.reset_slice = [&a](int dim, rt::index_t idx) { for_fixed_slice(a, dim, idx, [](R& e) { e = R{}; }); };
  }

  // A member whose type is not declared yet: a pointer the store does not own.
  template <class P, class... D>
  void opaque(const char* name, rt::FixedArray<const P*, D...>& a, const char* type_name) {
    Store_Field& f = add_fixed(name, "opaque " + std::string(type_name), "none", a);
    f.data_bytes = 8;
    f.reset = [&a] { a.fill(nullptr); };
    f.clear = f.reset;
    f.at_initial = [&a] {
      for (const P* e : a)
        if (e != nullptr) return false;
      return true;
    };
    f.scribble = [&a] { a.v.front() = a.v.back() = reinterpret_cast<const P*>(&a); };
    f.reset_slice = [&a](int dim, rt::index_t idx) { for_fixed_slice(a, dim, idx, [](const P*& e) { e = nullptr; }); };
  }

  // An array allocated per problem; extents as the run dimensions name them.
  template <class T, int R>
  void alloc(const char* name, rt::Array<T, R>& a, const char* extents, Alloc_Info info = {}) {
    std::string element;
    int64_t bytes;
    if constexpr (std::is_same_v<T, std::string>) {
      element = text_element(info.text);
      bytes = info.text;
    } else {
      element = detail::Element_Traits<T>::name();
      bytes = detail::Element_Traits<T>::bytes();
    }
    Store_Field& f = add(name, element, "unallocated", &a, sizeof a);
    f.kind = Field_Kind::Allocatable;
    f.extents = extents;
    f.rank = R;
    f.data_bytes = bytes;
    f.count_share = info.share;
    f.elements = [&a] { return a.allocated() ? static_cast<int64_t>(a.size()) : int64_t{0}; };
    f.counted_elements = [&a] {
      if (!a.allocated()) return int64_t{0};
      int64_t n = 1;
      for (int d = 1; d <= R; ++d) n *= std::max<int64_t>(0, a.ubound(d) - std::max<rt::index_t>(a.lbound(d), 1) + 1);
      return n;
    };
    f.reset = [&a] { a.deallocate(); };
    if constexpr (std::is_same_v<T, std::string>) {
      f.clear = [&a, width = info.text, empty = info.blank_as_empty] {
        if (!a.allocated()) return;
        if (empty) {
          for (std::string& e : a) e.clear();  // keeps each text's storage
        } else {
          for (std::string& e : a) e.assign(static_cast<size_t>(width), ' ');
        }
      };
    } else {
      f.clear = [&a] {
        if (!a.allocated()) return;
        if constexpr (std::is_arithmetic_v<T>) {
          detail::zero_numbers(a.data(), static_cast<size_t>(a.size()));
        } else {
          a.fill(T{});
        }
      };
    }
    f.at_initial = [&a] { return !a.allocated(); };
    f.scribble = [&a] {
      a.allocate([]<size_t... I>(std::index_sequence<I...>) {
        return std::array<rt::Bounds, R>{((void)I, rt::Bounds(1))...};
      }(std::make_index_sequence<R>{}));
    };
    add_alloc_slices(f, a, info);
  }

 private:
  static std::string text_element(int width) { return "text(" + std::to_string(width) + ")"; }
  static std::string initial_text(std::string_view init) {
    const std::string t = rt::trim(init);
    return t.empty() ? "blank" : t;
  }

  Store_Field& add(const char* name, std::string element, std::string initial, const void* address, size_t bytes) {
    Store_Field& f = fields_.emplace_back();
    f.group = group_;
    f.name = name;
    f.element = std::move(element);
    f.initial = std::move(initial);
    f.address = address;
    f.object_bytes = bytes;
    return f;
  }

  template <template <class, class...> class Arr, class T, class... D, class F>
  static void for_fixed_slice(Arr<T, D...>& a, int dim, rt::index_t idx, F&& fn) {
    using A = Arr<T, D...>;
    if (dim < 1 || dim > A::rank()) return;
    detail::for_slice(a.data(), detail::fixed_shape<A>(dim), idx, fn);
  }

  template <class T, class... D>
  static void add_on_demand_resets(Store_Field& f, rt::OnDemandArray<T, D...>& a, int width = 0) {
    f.reset = [&a] { a.release(); };
    f.clear = f.reset;
    f.at_initial = [&a] {
      const auto* s = a.stored();
      if (s == nullptr) return true;
      for (const T& e : *s)
        if (!(e == a.initial())) return false;
      return true;
    };
    if constexpr (std::is_same_v<T, std::string>) {
      f.scribble = [&a, width] {
        auto& s = a.storage();
        s.v.front() = s.v.back() = rt::fit("scribbled", width);
      };
    } else {
      f.scribble = [&a] {
        auto& s = a.storage();
        s.v.front() = detail::scribbled(s.v.front());
        s.v.back() = detail::scribbled(s.v.back());
      };
    }
    f.reset_slice = [&a](int dim, rt::index_t idx) {
      if (a.has_storage()) for_fixed_slice(a, dim, idx, [&a](T& e) { e = a.initial(); });
    };
  }

  // The slice operations of an allocatable array, on its current bounds; the
  // last index tells whether it is one of the pattern's or the phase's.
  template <class T, int R>
  static void add_alloc_slices(Store_Field& f, rt::Array<T, R>& a, Alloc_Info info) {
    const size_t comma = f.extents.rfind(',');
    const std::string last = comma == std::string::npos ? f.extents : f.extents.substr(comma + 1);
    if (last == "1:NPATT" || last == "1:NPATT2" || info.pattern_slots) f.pattern_dim = R;
    if (last == "phase") f.phase_dim = R;
    const int width = info.text;
    f.copy_slice = [&a](int dim, rt::index_t from, rt::index_t to) {
      const detail::Slice_Shape s = detail::array_shape(a, dim);
      detail::copy_slice_in(a.data(), s.count, s.inner, s.lo, s.ext, from, to);
    };
    if constexpr (std::is_same_v<T, std::string>) {
      f.reset_slice = [&a, width](int dim, rt::index_t idx) {
        detail::for_slice(a.data(), detail::array_shape(a, dim), idx,
                          [width](std::string& e) { e.assign(static_cast<size_t>(width), ' '); });
      };
    } else {
      f.reset_slice = [&a](int dim, rt::index_t idx) {
        detail::for_slice(a.data(), detail::array_shape(a, dim), idx, [](T& e) { e = T{}; });
      };
    }
    f.mark_slice = [&a, width](int dim, rt::index_t idx, int32_t seed) {
      detail::for_slice(a.data(), detail::array_shape(a, dim), idx, [seed, width](T& e) { detail::mark_value(e, seed, width); });
    };
    f.snapshot = [&a]() -> Slice_Compare {
      auto copy = std::make_shared<const rt::Array<T, R>>(a);
      return [&a, copy](int dim, rt::index_t then, rt::index_t now) {
        if (dim == 0) return detail::arrays_equal(*copy, a);
        return detail::slices_equal(copy->data(), detail::array_shape(*copy, dim), then, a.data(),
                                    detail::array_shape(a, dim), now);
      };
    };
    f.stage_resize = [&a](rt::index_t extent, const std::vector<rt::index_t>& source) {
      Staged_Resize out;
      if (!a.allocated()) {
        out.commit = [] {};
        return out;
      }
      auto fresh = std::make_shared<rt::Array<T, R>>();
      if (fresh->allocate_stat(detail::bounds_with_last(a, extent)) != 0) return out;
      const detail::Slice_Shape from = detail::array_shape(a, R);
      for (rt::index_t j = 1; j <= extent; ++j) {
        const rt::index_t s = static_cast<size_t>(j) <= source.size() ? source[static_cast<size_t>(j - 1)] : 0;
        if (!from.holds(s)) continue;
        const T* first = a.data() + static_cast<size_t>(s - from.lo) * from.inner;
        std::copy(first, first + from.inner, fresh->data() + static_cast<size_t>(j - 1) * from.inner);
      }
      out.elements = static_cast<int64_t>(fresh->size());
      out.commit = [&a, fresh] { a = std::move(*fresh); };
      return out;
    };
  }

  template <template <class, class...> class Arr, class T, class... D>
  Store_Field& add_fixed(const char* name, std::string element, std::string initial, Arr<T, D...>& a, int width = 0) {
    using A = Arr<T, D...>;
    Store_Field& f = add(name, std::move(element), std::move(initial), &a, sizeof a);
    f.values = [&a]() -> const void* { return a.data(); };
    f.kind = Field_Kind::Fixed;
    f.extents = detail::dims_text<D...>();
    f.rank = A::rank();
    f.pattern_dim = detail::dim_position<Pattern_Dim, D...>();
    f.phase_dim = detail::dim_position<Phase_Dim, D...>();
    f.atom_dim = detail::dim_position<Atom_Dim, D...>();
    f.elements = [] { return static_cast<int64_t>(A::count); };
    f.mark_slice = [&a, width](int dim, rt::index_t idx, int32_t seed) {
      for_fixed_slice(a, dim, idx, [seed, width](T& e) { detail::mark_value(e, seed, width); });
    };
    f.snapshot = [&a]() -> Slice_Compare {
      // The copy is of the storage itself (an array on demand is given its
      // storage first), on the heap: some stores run to megabytes.
      auto copy = std::make_shared<const rt::FixedArray<T, D...>>(fixed_storage(a));
      return [&a, copy](int dim, rt::index_t then, rt::index_t now) {
        if (dim == 0) return detail::arrays_equal(*copy, fixed_storage(a));
        if (dim < 1 || dim > A::rank()) return false;
        const detail::Slice_Shape s = detail::fixed_shape<A>(dim);
        return detail::slices_equal(copy->data(), s, then, a.data(), s, now);
      };
    };
    f.copy_slice = [&a](int dim, rt::index_t from, rt::index_t to) {
      if (dim < 1 || dim > A::rank() || !holds_values(a)) return;
      size_t inner = 1;
      for (int d = 1; d < dim; ++d) inner *= static_cast<size_t>(A::size(d));
      detail::copy_slice_in(a.data(), A::count, inner, A::lbound(dim), A::size(dim), from, to);
    };
    return f;
  }

  // The elements of a fixed array (an array on demand is given its storage
  // first), and whether it holds anything but its initial values (an array
  // on demand without storage does not).
  template <class T, class... D>
  static rt::FixedArray<T, D...>& fixed_storage(rt::FixedArray<T, D...>& a) {
    return a;
  }
  template <class T, class... D>
  static rt::FixedArray<T, D...>& fixed_storage(rt::OnDemandArray<T, D...>& a) {
    return a.storage();
  }
  template <class T, class... D>
  static bool holds_values(const rt::FixedArray<T, D...>&) {
    return true;
  }
  template <class T, class... D>
  static bool holds_values(const rt::OnDemandArray<T, D...>& a) {
    return a.has_storage();
  }

  std::string group_;
  std::vector<Store_Field> fields_;
};

// The entries of one store instance, in the order of its visit.
template <class S>
std::vector<Store_Field> Fields_Of(S& store, const char* group) {
  Registry_Builder b(group);
  store.visit(b);
  return std::move(b.fields());
}

// Every field resets to its initial value in place (no copy of the store is
// ever made, so a store of tens of megabytes never touches the stack).
template <class S>
void Reset_Store(S& store, const char* group) {
  for (Store_Field& f : Fields_Of(store, group)) f.reset();
}

// A store that its constructor writes whole (texts and records beside its
// numbers), made in large pages, right after the written store made before
// it: the constructor's writes of its megabytes then fault once for every
// large page, and the stores share them. Held for the whole program, never
// freed.
// The stores come to life before main, where nothing catches a failed
// allocation: without the memory the program says so in its own words
// and ends with status 1 before it opens any file.
[[noreturn]] void Stop_Without_Memory_For_Store(size_t bytes) noexcept;

template <class S>
S& New_Written_Store() {
  try {
    void* p = rt::allocate_lasting_large_pages(sizeof(S), std::max<size_t>(alignof(S), 64));
    if (p == nullptr) throw std::bad_alloc();
    return *::new (p) S();
  } catch (const std::bad_alloc&) {
    Stop_Without_Memory_For_Store(sizeof(S));
  }
}

// The entries of a store built as it came to life, kept for the registry,
// which takes them instead of building them a second time (some five hundred
// entries of a score of operations each). Only the first store of a group is
// kept, which is the program's own, made before main; the registry takes the
// entries only for the live store at that address.
void Keep_Fields_Of_New_Store(const char* group, const void* store, std::vector<Store_Field> fields);
// The entries kept for the store at that address, or none (given once).
std::vector<Store_Field> Take_Kept_Fields(const char* group, const void* store);

// The initial values of a new store, set as a reset sets them, except in the
// fields that hold them already: in a store in zeroed memory (all_zero) every
// field whose initial value is zero; in a store its constructor made, its
// fixed arrays of numbers and logicals and of records, whose elements the
// constructor value-initialised.
template <class S>
void Set_Initial_Values_Of_New_Store(S& store, const char* group, bool all_zero = false) {
  std::vector<Store_Field> fields = Fields_Of(store, group);
  for (Store_Field& f : fields) {
    const bool holds_initial = all_zero ? f.zero_initial
                                        : f.kind == Field_Kind::Fixed && (f.zero_initial || f.constructed_initial);
    if (!holds_initial) f.reset();
  }
  Keep_Fields_Of_New_Store(group, &store, std::move(fields));
}

// A store of numbers only, made in memory that the allocator hands out
// already zero (fresh pages, for a store of tens of megabytes) instead of by
// its constructor, whose zeroing writes every page: a job then touches only
// the pages of the slots it uses, and its whole pages are adopted as zero
// pages, so that a clear of the store hands back the pages of its fields
// instead of reading every one of them. The fields whose initial value is not
// zero are set as a reset sets them. Held for the whole program, never freed.
template <class S>
S& New_Zeroed_Store(const char* group) {
  static_assert(std::is_trivially_copyable_v<S> && std::is_trivially_destructible_v<S>,
                "only a store of plain numbers comes to life in zeroed memory");
  void* p = std::calloc(1, sizeof(S));
  if (p == nullptr) Stop_Without_Memory_For_Store(sizeof(S));
  rt::adopt_zero_pages(p, sizeof(S));
  S& store = *std::launder(static_cast<S*>(p));
  try {
    Set_Initial_Values_Of_New_Store(store, group, true);
  } catch (const std::bad_alloc&) {
    Stop_Without_Memory_For_Store(sizeof(S));
  }
  return store;
}

// The registry of every store of the problem (the live instances), built once.
const std::vector<Store_Field>& Store_Registry();

// The entries of one group, or the one entry of a field (nullptr when absent).
std::vector<const Store_Field*> Store_Group(std::string_view group);
const Store_Field* Find_Store_Field(std::string_view group, std::string_view name);

// Bytes of the fixed-capacity stores in the engine's data model (every fixed
// field, element count times element size).
int64_t Fixed_Store_Bytes();

// Resets every store of the problem data to its initial values and releases
// every allocated array of them.
void Reset_Problem_Stores();

}  // namespace brovenix
