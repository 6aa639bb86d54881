// The brovenix32 executable: the older build of the engine. The same driver
// and libraries as brovenix; the older build's flag is set before anything
// else runs, and every difference of that build tests it.
#include <string>
#include <vector>

#include "engine/app/main/default_heap.h"
#include "engine/app/main/default_thread_waits.h"
#include "engine/app/main_program.h"
#include "engine/run/run_mode.h"
#include "runtime/stop.h"

BROVENIX_DEFAULT_THREAD_WAITS;
BROVENIX_DEFAULT_HEAP_USE;

int main(int argc, char** argv) {
  brovenix::Run_Mode.BROVENIX32 = true;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return rt::run_main([&] { brovenix::MAIN__(arguments); });
}
