// Mixed-radix transform of one dimension of an array of any extents. Each
// line of the dimension is gathered into contiguous storage, transformed by
// the self-sorting line transform (radix 4, 2, 3, 5 and odd factors, twiddle
// factors evaluated in double precision; lengths with a prime factor above
// 61 by the chirp convolution in double precision) and scattered back, a
// few neighbouring lines at a time so that the gathers read whole cache
// lines. The result is the transform of the published mixed-radix
// algorithm, to rounding.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "crystlib/numerics/fft_line_engine.h"
#include "crystlib/numerics/zorl_fft.h"
#include "crystlib/numerics/zorl_fft_internal.h"
#include "runtime/teams.h"

namespace zorl {

namespace {

// Lines gathered together: neighbouring lines of an inner dimension lie next
// to each other, so a group of them fills the cache lines each gather reads.
constexpr int32_t Line_Group = 8;

// Values per thread below which sharing the lines does not pay: a team
// costs at least tens of microseconds to start and, on a loaded machine,
// as long as its slowest thread waits for a processor, so each thread is
// given at least this much work (about half a millisecond), and a call with
// less than two such shares stays on one thread.
constexpr int64_t Values_Per_Thread = int64_t{1} << 16;

// Values of gathered lines (over all threads) up to which a caller's work
// arrays are kept between calls (a megabyte). The line transform's own work
// is kept whatever its length, as its plan is (the plan of a long
// convolution holds as much): obtaining the work of a million-point line
// afresh costs a quarter of its transform in page faults.
constexpr std::size_t Kept_Work_Values = std::size_t{1} << 17;

// Work storage of one thread: the gathered lines and the line transform's.
struct Group_Work {
  std::vector<Complex_Sp> lines;
  fft_internal::Line_Work line;
};

bool acquire_group(const fft_internal::Line_Plan& plan, int32_t n, int32_t group, bool gather, Group_Work& w) {
  const std::size_t values = gather ? static_cast<std::size_t>(n) * group : 0;
  if (values * sizeof(Complex_Sp) > fft_internal::Work_Cap_Bytes) return false;
  try {
    w.lines.resize(values);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return fft_internal::acquire_line_work(plan, w.line, fft_internal::Work_Cap_Bytes);
}

// Transforms the lines first .. first + count - 1 (0-based offsets of the
// inner positions) of the block that starts at block (0-based). A line of
// contiguous values is transformed where it lies.
void transform_group(Complex_View a, const fft_internal::Line_Plan& plan, int32_t n, int64_t jc, int64_t block,
                     int64_t first, int32_t count, Group_Work& w) {
  if (jc == 1 && a.stride == 1) {
    fft_internal::transform_line(plan, a.base + block, w.line);
    return;
  }
  Complex_Sp* lines = w.lines.data();
  for (int32_t k = 0; k < n; ++k) {
    const int64_t at = block + first + k * jc;
    for (int32_t t = 0; t < count; ++t) lines[t * static_cast<int64_t>(n) + k] = a.base[(at + t) * a.stride];
  }
  for (int32_t t = 0; t < count; ++t) fft_internal::transform_line(plan, lines + t * static_cast<int64_t>(n), w.line);
  for (int32_t k = 0; k < n; ++k) {
    const int64_t at = block + first + k * jc;
    for (int32_t t = 0; t < count; ++t) a.base[(at + t) * a.stride] = lines[t * static_cast<int64_t>(n) + k];
  }
}

}  // namespace

void Fft_Mixed_Radix(Complex_View array, int32_t ntot, int32_t n, int32_t nspan, bool inverse, int32_t* status) {
  if (n < 2 || nspan < n) return;
  // Lines of n values spaced jc apart; nspan values per block of them.
  const int64_t jc = nspan / n;
  const auto group = static_cast<int32_t>(std::clamp<int64_t>(jc, 1, Line_Group));
  const bool gather = !(jc == 1 && array.stride == 1);
  const int64_t blocks = ntot / nspan;
  const int64_t groups_per_block = (jc + group - 1) / group;
  const int64_t groups = blocks * groups_per_block;
  const int threads = rt::Region_Team(static_cast<double>(ntot / Values_Per_Thread), 1.0, groups);
  const bool parallel = threads > 1;

  // Every work array is obtained before any value is touched. Work arrays
  // are kept by the calling thread from call to call (see Kept_Work_Values):
  // a transform of a few thousand values would otherwise spend a tenth of
  // its time obtaining and clearing them.
  std::shared_ptr<const fft_internal::Line_Plan> plan;
  thread_local std::vector<Group_Work> kept;
  std::vector<Group_Work> fresh;
  const bool keep =
      !gather || static_cast<std::size_t>(n) * static_cast<std::size_t>(group) * threads <= Kept_Work_Values;
  std::vector<Group_Work>& work = keep ? kept : fresh;
  bool acquired = true;
  try {
    plan = fft_internal::line_plan(n, inverse);
    if (work.size() < static_cast<std::size_t>(threads)) work.resize(threads);
    for (auto& w : work) acquired = acquired && acquire_group(*plan, n, group, gather, w);
  } catch (const std::bad_alloc&) {
    acquired = false;
  }
  if (!acquired) {
    if (status == nullptr) throw std::bad_alloc();
    *status = 1;
    return;
  }
  if (status != nullptr) *status = 0;
  // Each member takes a place as it arrives, the work arrays of that place
  // and a run of the groups as the team's count shares them: no two members
  // share a work array whatever numbers the run time gives them, and one
  // beyond the count (or the arrays made) does nothing.
  std::atomic<int> places{0};
#pragma omp parallel num_threads(threads) if (parallel)
  if (const int64_t members = std::min(omp_get_num_threads(), threads),
      me = places.fetch_add(1, std::memory_order_relaxed);
      me < members)
    for (int64_t g = groups * me / members; g < groups * (me + 1) / members; ++g) {
      const int64_t block = (g / groups_per_block) * nspan;
      const int64_t first = (g % groups_per_block) * group;
      transform_group(array, *plan, n, jc, block, first, static_cast<int32_t>(std::min<int64_t>(group, jc - first)),
                      work[static_cast<std::size_t>(me)]);
    }
}

}  // namespace zorl
