// The FORMAT interpreter: formatted output and input with format strings taken
// exactly as the engine writes them, and list-directed input. Output matches
// gfortran byte for byte (field widths, rounding of the exact binary value,
// "0." versus ".", exponents, asterisks on overflow, G switching, kP,
// reversion, / and :). A format string is parsed once and cached.
//
//   rt::write(7, "(' -> For ',A,' Dfp=',F10.6)", sym, dfp);   // to a unit
//   std::string s = rt::write_string("(3I4,5F14.6)", h, k, l, v); // internal write
//   rt::read(line, "(I5,F10.4)", n, x);            // internal read, throws rt::Stop
//   int ios = rt::read_list_ios(line, n, x, name); // list-directed, iostat
//
// Items: integers (32/64-bit), float, double, bool, char, texts (std::string,
// string_view, const char*), and ranges of them (rt::Array, rt::FixedArray,
// std::vector, std::span, std::array) in storage order, like an implied-do.
// Float items are formatted from their single-precision value (as a real(4)).
//
// Input items are references of the same types. A std::string read with A
// takes the whole field (A without a width: the rest of the record); wrap it
// as rt::chars(s, n) to give it a declared length n as a CHARACTER(len=n)
// variable has. A read without an iostat that fails throws rt::Stop; the
// *_ios forms return gfortran's iostat values instead (0 ok, -1 end of file,
// 5010 bad value, 5006 bad format, ...; rt::iomsg() holds the message).
#pragma once

#include <cstdint>
#include <new>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/stop.h"

namespace rt {

// gfortran's iostat values.
enum IoStat : int {
  kIoEnd = -1,
  kIoEndOfRecord = -2,
  kIoOk = 0,
  kIoAfterEnd = 5001,  // a read after the end of the file was met
  kIoBadOption = 5002,
  kIoAlreadyOpen = 5004,
  kIoBadUnit = 5005,
  kIoFormat = 5006,
  kIoBadAction = 5007,
  kIoBadValue = 5010,
  kIoOverflow = 5011,
  kIoShortRecord = 5016,
  kIoCorruptFile = 5017,
};

// Message of the last failed I/O statement of this thread.
const std::string& iomsg();

// ---- I/O list items (built by the templates below) ----

struct OutItem {
  enum class Kind : uint8_t { Int32, Int64, Real32, Real64, Logical, Char };
  Kind kind;
  int64_t i = 0;
  double r = 0;
  std::string_view s;
};

struct InItem {
  enum class Kind : uint8_t { Int32, Int64, Real32, Real64, Logical, Text, FixedText };
  Kind kind;
  void* p;
  int len = 0;  // declared length of a FixedText
};

// A CHARACTER(len=n) input target: what is read is cut or blank-padded to n.
struct CharsRef {
  std::string* s;
  int len;
};
inline CharsRef chars(std::string& s, int len) { return {&s, len}; }

// The items of one write or the targets of one read: most have a few, held
// in the list itself (left uninitialised until pushed, so a list costs
// neither an allocation nor a clear); a longer list moves to the heap. A
// read of a few numbers (a line of a reflection file, thousands of them)
// then costs no allocation either.
template <class Item, size_t Inline>
class Item_List {
 public:
  Item_List() {}
  Item_List(const Item_List& o) { append(o); }
  Item_List& operator=(const Item_List& o) {
    if (this != &o) {
      n_ = 0;
      heap_.clear();
      append(o);
    }
    return *this;
  }

  [[gnu::always_inline]] void push(const Item& it) {
    if (n_ < Inline) [[likely]] {
      ::new (static_cast<void*>(&near_.items[n_])) Item(it);
      ++n_;
    } else {
      push_far(it);
    }
  }
  std::span<const Item> items() const {
    if (n_ <= Inline) return {near_.items, n_};
    return {heap_.data(), heap_.size()};
  }

 private:
  [[gnu::noinline]] void push_far(const Item& it) {
    if (n_ == Inline) heap_.assign(near_.items, near_.items + Inline);
    heap_.push_back(it);
    ++n_;
  }
  void append(const Item_List& o) {
    for (const Item& it : o.items()) push(it);
  }
  union Near {
    Near() {}
    Item items[Inline];
  } near_;
  size_t n_ = 0;  // items pushed; beyond Inline they are all in heap_
  std::vector<Item> heap_;
};
using OutList = Item_List<OutItem, 24>;
using InList = Item_List<InItem, 16>;

namespace detail {

template <class T>
concept TextLike = std::is_convertible_v<const T&, std::string_view>;

template <class T>
concept ItemRange = std::ranges::input_range<const T> && !TextLike<T>;

template <class T>
void add_out(OutList& l, const T& v) {
  using K = OutItem::Kind;
  if constexpr (std::is_same_v<T, bool>) {
    l.push({K::Logical, v ? 1 : 0, 0, {}});
  } else if constexpr (std::is_same_v<T, char>) {
    l.push({K::Char, 0, 0, std::string_view(&v, 1)});
  } else if constexpr (std::is_integral_v<T>) {
    static_assert(sizeof(T) <= 8, "integer items are at most 64 bits");
    if constexpr (sizeof(T) <= 4)
      l.push({K::Int32, static_cast<int64_t>(v), 0, {}});
    else
      l.push({K::Int64, static_cast<int64_t>(v), 0, {}});
  } else if constexpr (std::is_same_v<T, float>) {
    l.push({K::Real32, 0, static_cast<double>(v), {}});
  } else if constexpr (std::is_same_v<T, double>) {
    l.push({K::Real64, 0, v, {}});
  } else if constexpr (TextLike<T>) {
    l.push({K::Char, 0, 0, std::string_view(v)});
  } else if constexpr (ItemRange<T>) {
    for (const auto& e : v) add_out(l, e);
  } else {
    static_assert(sizeof(T) == 0, "unsupported item type for formatted output");
  }
}

template <class T>
void add_in(InList& l, T& v) {
  using K = InItem::Kind;
  if constexpr (std::is_same_v<T, CharsRef>) {
    l.push({K::FixedText, v.s, v.len});
  } else if constexpr (std::is_same_v<T, bool>) {
    l.push({K::Logical, &v});
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) == 4) {
    l.push({K::Int32, &v});
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) == 8) {
    l.push({K::Int64, &v});
  } else if constexpr (std::is_same_v<T, float>) {
    l.push({K::Real32, &v});
  } else if constexpr (std::is_same_v<T, double>) {
    l.push({K::Real64, &v});
  } else if constexpr (std::is_same_v<T, std::string>) {
    l.push({K::Text, &v});
  } else if constexpr (std::ranges::range<T>) {
    for (auto& e : v) add_in(l, e);
  } else {
    static_assert(sizeof(T) == 0, "unsupported item type for input (use int32_t, int64_t, float, double, bool, std::string)");
  }
}

// An rvalue chars(s, n) binds here.
inline void add_in(InList& l, CharsRef&& v) { add_in(l, v); }

template <class... A>
OutList out_list(const A&... a) {
  OutList l;
  (add_out(l, a), ...);
  return l;
}

template <class... A>
InList in_list(A&&... a) {
  InList l;
  (add_in(l, a), ...);
  return l;
}

// Engines (format.cpp, list_input.cpp). Output produces whole records; with
// advance false the last record stays open (non-advancing output, or a
// format ending in $).
struct Records {
  std::vector<std::string> lines;
  bool advance = true;
};
Records format_output(std::string_view fmt, const OutList& items);
// The records of a formatted write appended to text, each ended by '\n' (a
// record's own text may hold one too) but the last when the write does not
// advance (advance false, or a format ending in $); whether it advances. For
// a unit's write: no record is a string of its own.
bool format_into(std::string& text, std::string_view fmt, const OutList& items, bool advance);
Records list_output(const OutList& items);

// Supplies input records: returns 0 with the next record, -1 at the end of
// the input, or a positive iostat with iomsg set.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  virtual int next(std::string& record) = 0;
  // The end of the input was met but the read succeeded (a quoted text
  // left open at the end of the file): the next read meets the end again.
  virtual void keep_end_for_next_read() {}
};
int format_input(std::string_view fmt, RecordSource& src, const InList& items);
int list_input(RecordSource& src, const InList& items);

// Unit I/O (units.cpp); throw rt::Stop on failure.
void write_unit(int unit, std::string_view fmt, const OutList& items, bool advance);
void write_list_unit(int unit, const OutList& items);
int read_unit(int unit, std::string_view fmt, const InList& items, bool list_directed);
int read_text(std::string_view text, std::string_view fmt, const InList& items, bool list_directed);
[[noreturn]] void throw_unit_read_error(int ios, int unit);
[[noreturn]] void throw_text_read_error(int ios, std::string_view text);
// Sets the message iomsg() returns and gives back ios (format_input.cpp).
int set_iomsg(int ios, std::string msg);

}  // namespace detail

// Parses a format and returns "" when it is well formed, else the message
// (for example "Unexpected end of format string").
std::string check_format(std::string_view fmt);

// ---- output ----

// The records a formatted write produces (internal write to a text array).
template <class... A>
std::vector<std::string> write_lines(std::string_view fmt, const A&... a) {
  return detail::format_output(fmt, detail::out_list(a...)).lines;
}

// The records joined by '\n' (one record: just that line).
template <class... A>
std::string write_string(std::string_view fmt, const A&... a) {
  auto lines = write_lines(fmt, a...);
  std::string s;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (k) s += '\n';
    s += lines[k];
  }
  return s;
}

// Formatted write to a unit; the records are written whole under the unit's lock.
template <class... A>
void write(int unit, std::string_view fmt, const A&... a) {
  detail::write_unit(unit, fmt, detail::out_list(a...), true);
}

// The records of a formatted write appended to text, each ended by '\n' (the
// last left open when the format ends in $), as a unit's write would make
// them: for lines made apart, on several threads at once, and written to the
// unit in their order by write_records.
template <class... A>
void append_records(std::string& text, std::string_view fmt, const A&... a) {
  detail::format_into(text, fmt, detail::out_list(a...), true);
}

// Non-advancing write (advance='no'): the next write continues the record.
template <class... A>
void write_noadvance(int unit, std::string_view fmt, const A&... a) {
  detail::write_unit(unit, fmt, detail::out_list(a...), false);
}

// List-directed output (WRITE(unit, *)), as gfortran lays it out: a blank
// before every item (none between two texts), integers in 11 or 20 columns,
// reals with 9 (float) or 17 (double) significant digits.
template <class... A>
void write_list(int unit, const A&... a) {
  detail::write_list_unit(unit, detail::out_list(a...));
}
template <class... A>
std::string write_list_string(const A&... a) {
  return detail::list_output(detail::out_list(a...)).lines[0];
}

// ---- input ----

template <class... A>
int read_ios(int unit, std::string_view fmt, A&&... a) {
  return detail::read_unit(unit, fmt, detail::in_list(a...), false);
}
template <class... A>
void read(int unit, std::string_view fmt, A&&... a) {
  int ios = read_ios(unit, fmt, a...);
  if (ios != 0) detail::throw_unit_read_error(ios, unit);
}
template <class... A>
int read_ios(std::string_view text, std::string_view fmt, A&&... a) {
  return detail::read_text(text, fmt, detail::in_list(a...), false);
}
template <class... A>
void read(std::string_view text, std::string_view fmt, A&&... a) {
  int ios = read_ios(text, fmt, a...);
  if (ios != 0) detail::throw_text_read_error(ios, text);
}

template <class... A>
int read_list_ios(int unit, A&&... a) {
  return detail::read_unit(unit, {}, detail::in_list(a...), true);
}
template <class... A>
void read_list(int unit, A&&... a) {
  int ios = read_list_ios(unit, a...);
  if (ios != 0) detail::throw_unit_read_error(ios, unit);
}
template <class... A>
int read_list_ios(std::string_view text, A&&... a) {
  return detail::read_text(text, {}, detail::in_list(a...), true);
}
template <class... A>
void read_list(std::string_view text, A&&... a) {
  int ios = read_list_ios(text, a...);
  if (ios != 0) detail::throw_text_read_error(ios, text);
}

}  // namespace rt
