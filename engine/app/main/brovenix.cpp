// The brovenix executable: the refinement engine's main program with the
// run time's handling of its end (units flushed and closed, exit status 0
// for the normal end and 1 for every other stop).
#include <string>
#include <vector>

#include "engine/app/main/default_heap.h"
#include "engine/app/main/default_thread_waits.h"
#include "engine/app/main_program.h"
#include "runtime/stop.h"

BROVENIX_DEFAULT_THREAD_WAITS;
BROVENIX_DEFAULT_HEAP_USE;

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return rt::run_main([&] { brovenix::MAIN__(arguments); });
}
