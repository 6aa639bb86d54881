// Deleting, copying and re-sizing patterns of a problem in memory. Every
// array is found through the store registry: a field whose pattern index is
// not last, or that a later store adds, moves with its pattern unnoticed.
#include "engine/run/pattern_operations.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_mode.h"
#include "engine/run/store_registry.h"

namespace brovenix {

namespace {

// The arrays that follow the pattern count, and every other store that keeps
// one slot per pattern (the 80-slot tables, the job's file names, the
// per-phase values in each pattern, Code_ph's 80 columns).
std::vector<const Store_Field*> sized_by_patterns() {
  std::vector<const Store_Field*> out;
  for (const Store_Field& f : Store_Registry())
    if (f.sized_by_patterns()) out.push_back(&f);
  return out;
}

std::vector<const Store_Field*> pattern_slot_fields() {
  std::vector<const Store_Field*> out;
  for (const Store_Field& f : Store_Registry())
    if (f.pattern_dim != 0 && !f.sized_by_patterns()) out.push_back(&f);
  return out;
}

int32_t pattern_count() { return RUN_ARRAYS.NPATT; }

// The older build holds at most 50 patterns.
constexpr int32_t Max_Patterns_Brovenix32 = 50;
int32_t pattern_limit() { return Run_Mode.BROVENIX32 ? Max_Patterns_Brovenix32 : Max_Patterns; }

bool is_pattern(int32_t n) { return n >= 1 && n <= std::min(pattern_count(), Max_Patterns); }

// Re-allocates the arrays sized by the pattern count with m patterns; slice j
// of the new array takes slice source_of(j) of the old one. Every new array is
// obtained before any old one is given up, so a failure leaves every array
// with its data (two copies at the peak, as with temporaries).
bool resize_pattern_arrays(int32_t m, const std::function<rt::index_t(rt::index_t)>& source_of) {
  std::vector<std::pair<const Store_Field*, Staged_Resize>> staged;
  int64_t new_bytes = 0, old_bytes = 0;
  for (const Store_Field* f : sized_by_patterns()) {
    const rt::index_t extent = f->extents.ends_with("NPATT2") ? std::max(2, m) : std::max(0, m);
    std::vector<rt::index_t> source(static_cast<size_t>(extent));
    for (rt::index_t j = 1; j <= extent; ++j) source[static_cast<size_t>(j - 1)] = source_of(j);
    Staged_Resize s = f->stage_resize(extent, source);
    if (!s.commit) {
      WRITE_MESSAGE(" => Error allocating Temporal Arrays");
      return false;
    }
    if (f->count_share >= 0) {  // one of the run-time arrays under the byte cap
      new_bytes += s.elements * f->data_bytes;
      old_bytes += f->elements() * f->data_bytes;
    }
    staged.emplace_back(f, std::move(s));
  }
  if (new_bytes > RUN_ARRAYS.Byte_Cap - RUN_ARRAYS.Array_Bytes) {
    WRITE_MESSAGE(" => Error allocating Temporal Arrays");
    return false;
  }
  for (auto& [f, s] : staged) s.commit();
  RUN_ARRAYS.Array_Bytes += new_bytes - old_bytes;
  return true;
}

// The fixed figures by which a resize changes the count of allocated memory:
// 121 bytes per reflection and 24 per point, and 4 per point more when VAR
// gains or loses a column.
int64_t resize_share(bool var_column) {
  const int64_t r = std::max(0, RUN_ARRAYS.MaxREFLX), p = std::max(0, RUN_ARRAYS.MaxPOINT);
  return 121 * r + 24 * p + (var_column ? 4 * p : 0);
}

}  // namespace

bool DECREASE_PATTERNS(int32_t n) {
  const int32_t N = pattern_count();
  if (N <= 1) {
    WRITE_MESSAGE(" => Error decreasing the number of Patterns. You have 0 Patterns to delete!");
    return false;
  }
  if (!is_pattern(n)) {
    WRITE_MESSAGE(" => Error decreasing the number of Patterns. There is no Pattern number " + std::to_string(n));
    return false;
  }
  const int32_t m = N - 1;
  // Slices before n keep their numbers, later ones move down; VAR's second
  // column, kept for a single pattern, stays where it was.
  const bool ok = resize_pattern_arrays(m, [n, m](rt::index_t j) { return j > m ? j : (j < n ? j : j + 1); });
  if (ok) Add_Allocated_Memory(-resize_share(N > 2));
  return ok;
}

bool INCREASE_PATTERNS() {
  const int32_t N = pattern_count();
  if (N >= pattern_limit()) {
    WRITE_MESSAGE(" => Error increasing the number of Patterns. You have the maximum possible!");
    return false;
  }
  const bool ok = resize_pattern_arrays(N + 1, [](rt::index_t j) { return j; });
  if (ok) Add_Allocated_Memory(resize_share(N > 1));
  return ok;
}

bool DELETE_PATTERN(int32_t n) {
  const int32_t N = pattern_count();
  if (N > 1 && !is_pattern(n)) {
    WRITE_MESSAGE(" => Error deleting the Pattern. There is no Pattern number " + std::to_string(n));
    return false;
  }
  // The arrays first: when they cannot shrink nothing has moved yet.
  if (!DECREASE_PATTERNS(n)) return false;
  for (const Store_Field* f : pattern_slot_fields()) {
    // Slot N is not written: it keeps its old contents (now equal to slot
    // N-1's) and lies beyond the count once the caller lowers NPATT.
    for (int32_t j = n; j < N; ++j) f->copy_slice(f->pattern_dim, j + 1, j);
  }
  return true;
}

bool COPY_PATTERN(int32_t ipat) {
  const int32_t N = pattern_count();
  if (N > pattern_limit() - 1) {
    WRITE_MESSAGE(" => Error copying the Pattern. You already have the maximum number of patterns allowed!");
    return false;
  }
  if (!is_pattern(ipat)) {
    WRITE_MESSAGE(" => Error copying the Pattern. There is no Pattern number " + std::to_string(ipat));
    return false;
  }
  // The arrays first: when they cannot grow no store has been written.
  if (!INCREASE_PATTERNS()) return false;
  for (const Store_Field* f : pattern_slot_fields()) f->copy_slice(f->pattern_dim, ipat, N + 1);
  for (const Store_Field* f : sized_by_patterns()) f->copy_slice(f->pattern_dim, ipat, N + 1);
  return true;
}

}  // namespace brovenix
