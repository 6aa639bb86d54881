// Lines of a file formatted on the cycle's team and written in their order.
#pragma once

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/profiles/cw_pattern_profile.h"
#include "runtime/units.h"

namespace brovenix {

// Lines 0 .. count - 1 of unit's file, each appended to a text by
// line(text, i) (as rt::append_records makes them), formatted on the team in
// blocks of `block` lines and written in their order: the same bytes as
// their writes one after the other. A line that fails stops the run as its
// write would: the lines before it are written first. The team is sized to
// the lines as every region's team is to its work (Region_Team; line_work: a
// line's formatting in the point loop's units of work), at most the
// processors free now: a small file's lines start only a few of the threads, where a team of
// every thread would start all the others (one after the other, in this
// thread) to format a few blocks each, cold, and end them at the exit; and a
// team smaller than the last one ends the threads it leaves out, whose ends
// slow the team down (thpp's list on 13 of 32 threads took three times as
// long as on all of them).
template <class Line>
void Write_Lines_On_Team(int unit, int32_t count, int32_t block, double line_work, const Line& line) {
  if (count <= 0) return;
  block = std::max(block, 1);
  const int32_t blocks = (count + block - 1) / block;
  std::vector<std::string> texts(static_cast<size_t>(blocks));
  std::vector<std::exception_ptr> errors(static_cast<size_t>(blocks));
  const int32_t team = Region_Team(line_work * static_cast<double>(count), blocks);
#pragma omp parallel for schedule(dynamic, 1) num_threads(team) if (blocks > 1 && team > 1)
  for (int32_t b = 0; b < blocks; ++b) {
    try {
      for (int32_t i = b * block; i < std::min(count, (b + 1) * block); ++i) line(texts[static_cast<size_t>(b)], i);
    } catch (...) {
      errors[static_cast<size_t>(b)] = std::current_exception();
    }
  }
  // Written a few hundred kilobytes at a time: block by block, each write
  // was a call to the system or two (thpp's list of 3,089 lines, 49 blocks,
  // took 0.6 ms to write on a machine whose calls cost some 5 us).
  constexpr size_t Write_Bytes = size_t{256} << 10;
  std::string joined;
  for (size_t b = 0; b < texts.size(); ++b) {
    if (joined.empty()) joined.swap(texts[b]);
    else joined += texts[b];
    std::string().swap(texts[b]);
    if (errors[b] || joined.size() >= Write_Bytes || b + 1 == texts.size()) {
      rt::write_records(unit, joined);
      joined.clear();
    }
    if (errors[b]) std::rethrow_exception(errors[b]);
  }
}

}  // namespace brovenix
