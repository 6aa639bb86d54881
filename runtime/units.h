// Files addressed by unit number, as the engine and library address them:
// 5 is console input, 6 console output, 0 the error console; any other number
// is connected to a file by open. Formatted records are text lines; an
// unformatted sequential record is framed by 4-byte length markers (gfortran's
// layout); stream access reads and writes bare bytes. Each unit has its own
// lock, so a line written from a parallel loop is written whole.
//
//   rt::open(7, {.file = code + ".out", .status = rt::Status::Replace});
//   rt::write(7, "(A,I5)", " => Cycle:", n);
//   std::string line;
//   while (rt::read_line(1, line) == 0) { ... }
//   rt::write_unformatted(9, cell.a, cell.lengths);   // one record
//   rt::close(7);
//
// Without an iostat form, a failing open, read or write throws rt::Stop
// (status 2) whose text names the file, as a Fortran run time ends the run.
// The *_ios forms return gfortran's iostat instead (errno for a failing open,
// -1 at the end of the file; rt::iomsg() holds the message).
#pragma once

#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/format.h"
#include "runtime/stop.h"

namespace rt {

constexpr int kErrorUnit = 0;
constexpr int kConsoleIn = 5;
constexpr int kConsoleOut = 6;

enum class Status { Unknown, Old, New, Replace, Scratch };
enum class Form { Formatted, Unformatted };
enum class Access { Sequential, Stream };
enum class Position { AsIs, Rewind, Append };
enum class Action { ReadWrite, Read, Write };

// The specifiers of an OPEN. With Action::ReadWrite an existing file that
// cannot be opened for writing is opened for reading only (as gfortran does).
struct Open {
  std::string file{};
  Status status = Status::Unknown;
  Form form = Form::Formatted;
  Access access = Access::Sequential;
  Position position = Position::AsIs;
  Action action = Action::ReadWrite;
  // A file written whole (the new control file, a structure file): the unit
  // writes under a temporary name in the folder of `file`, which is renamed
  // over `file` when the unit is closed (by close, by a new open of the unit
  // or at the normal end of the run). A close with delete_file, or a run that
  // ends with a failure, removes the temporary file and leaves `file` as it
  // was, so a failure never leaves a half-written file. For status new,
  // replace or unknown with write access; a replaced file keeps its
  // permissions.
  bool whole = false;
};

void open(int unit, const Open& how);
int open_ios(int unit, const Open& how);
// Closes (and flushes) the unit; closing a unit that is not open does
// nothing. A scratch file, or any file with delete_file, is removed.
void close(int unit, bool delete_file = false);
// Flushes and closes every open unit (rt::run_main calls this). Units
// written whole are put in place, or with keep_whole_files false (the run
// failed) their temporary files are removed.
void close_all_units(bool keep_whole_files = true) noexcept;
// The same for every open unit but those in kept (one step of a longer run
// that stopped: the step's files are closed, the run's log stays open).
void close_all_units_except(std::initializer_list<int> kept, bool keep_whole_files = true) noexcept;
void flush(int unit);
// Back to the first record; one record back (formatted and unformatted
// sequential files); the file ends at the current position.
void rewind(int unit);
void backspace(int unit);
void endfile(int unit);

// The folder of scratch files: $TMPDIR, else /tmp.
std::string temporary_folder();

// INQUIRE.
bool is_open(int unit);
bool file_exists(const std::string& path);
// The file a unit is connected to ("" when none).
std::string unit_file(int unit);
// The unit connected to a file (compared as the same file on disk), or -1.
int unit_of_file(const std::string& path);
// The first unit from first to last that is not connected, or -1 when all are.
int free_unit(int first = 7, int last = 499);

// A file written whole (a table, a cache, a new control file): opened as
// `how` says under a temporary name in the folder of `name`, filled by
// writes(unit), and renamed over `name` only when every write and the close
// succeeded, so a failure never leaves a cut file in place of the old one.
// A replaced file keeps its permissions. Returns 0, or a non-zero iostat
// with rt::iomsg() naming `name` (the temporary removed, `name` untouched).
// A write that fails inside writes() may throw rt::Stop as usual: it is
// caught here and becomes the returned iostat.
int write_file_whole(const std::string& name, Open how, const std::function<void(int unit)>& writes);

// One formatted record: read_line returns 0, -1 at the end of the file or a
// positive iostat; the line comes without its end ("\n" or "\r\n").
int read_line(int unit, std::string& line);
void write_line(int unit, std::string_view line);
// Records made by rt::append_records, written to the unit with one call:
// the same bytes as the writes that made them; a text not ended by '\n'
// leaves its last record open for the next write.
void write_records(int unit, std::string_view text);

// ---- unformatted records ----
//
// Items: numbers (any size), std::complex, texts (their bytes; a text being
// read is filled to its current size, so size it first), ranges of those
// (rt::Array, rt::FixedArray, std::vector, std::span) and trivially copyable
// records. A logical is not accepted: write the int32_t that the file's owner
// stores for true and false.

namespace detail {

struct ByteTarget {
  void* p;
  size_t n;
};

// A contiguous run of plain values, copied as one block.
template <class T>
concept PlainBlock = std::ranges::contiguous_range<T> && std::ranges::sized_range<T> &&
                     std::is_trivially_copyable_v<std::ranges::range_value_t<T>> &&
                     !std::is_same_v<std::remove_cv_t<std::ranges::range_value_t<T>>, bool>;

template <class T>
void add_bytes(std::vector<char>& b, const T& v) {
  static_assert(!std::is_same_v<T, bool>,
                "a logical has no single binary form: write the int32_t value the file uses for true/false");
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    std::string_view s(v);
    b.insert(b.end(), s.begin(), s.end());
  } else if constexpr (PlainBlock<const T>) {
    const char* p = reinterpret_cast<const char*>(std::ranges::data(v));
    b.insert(b.end(), p, p + std::ranges::size(v) * sizeof(std::ranges::range_value_t<const T>));
  } else if constexpr (std::ranges::input_range<const T>) {
    for (const auto& e : v) add_bytes(b, e);
  } else {
    static_assert(std::is_trivially_copyable_v<T>, "unsupported item type for unformatted output");
    const char* p = reinterpret_cast<const char*>(&v);
    b.insert(b.end(), p, p + sizeof(T));
  }
}

template <class T>
void add_targets(std::vector<ByteTarget>& t, T& v) {
  static_assert(!std::is_same_v<T, bool>,
                "a logical has no single binary form: read the int32_t value the file uses for true/false");
  static_assert(!std::is_const_v<T>, "an input item must be writable");
  if constexpr (std::is_same_v<T, std::string>) {
    t.push_back({v.data(), v.size()});
  } else if constexpr (PlainBlock<T>) {
    t.push_back({std::ranges::data(v), std::ranges::size(v) * sizeof(std::ranges::range_value_t<T>)});
  } else if constexpr (std::ranges::range<T>) {
    for (auto& e : v) add_targets(t, e);
  } else {
    static_assert(std::is_trivially_copyable_v<T>, "unsupported item type for unformatted input");
    t.push_back({&v, sizeof(T)});
  }
}

void write_bytes(int unit, const std::vector<char>& bytes);
int read_bytes(int unit, const std::vector<ByteTarget>& targets);

}  // namespace detail

// One record (sequential) or the bare bytes (stream access).
template <class... A>
void write_unformatted(int unit, const A&... items) {
  std::vector<char> b;
  (detail::add_bytes(b, items), ...);
  detail::write_bytes(unit, b);
}

// Reads one record into the items (the rest of a longer record is skipped;
// a record shorter than the items gives 5016). iostat form.
template <class... A>
int read_unformatted_ios(int unit, A&... items) {
  std::vector<detail::ByteTarget> t;
  (detail::add_targets(t, items), ...);
  return detail::read_bytes(unit, t);
}
template <class... A>
void read_unformatted(int unit, A&... items) {
  int ios = read_unformatted_ios(unit, items...);
  if (ios) detail::throw_unit_read_error(ios, unit);
}

}  // namespace rt
