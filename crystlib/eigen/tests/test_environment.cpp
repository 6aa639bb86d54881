// The eigen-solver tests run beside many other test programs: a team of four
// threads still exercises every parallel loop without crowding the machine.
#include <omp.h>

namespace {
const int configured = [] {
  omp_set_num_threads(4);
  return 0;
}();
}  // namespace
