// Test-only: a run in small, under the engine executables' thread start.
// It takes the stop signals as the engine does, writes the file it is given
// ("new") under the run's hold, then runs a parallel team of four threads,
// and says so ("a team of 4 ran") if the team ran.
#include <omp.h>

#include <atomic>
#include <cstdio>

#include "engine/app/run_guard.h"
#include "runtime/held_files.h"
#include "runtime/units.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  brovenix::Install_Stop_Signal_Handling();
  rt::hold_written_files(brovenix::Temporary_Marker("team"));
  brovenix::Set_Run_In_Progress(true);
  constexpr int Unit = 20;
  rt::open(Unit, {.file = argv[1], .status = rt::Status::Replace, .action = rt::Action::Write});
  rt::write_line(Unit, "new");
  rt::close(Unit);
  std::atomic<int> members{0};
#pragma omp parallel num_threads(4)
  members.fetch_add(1);
  if (rt::put_held_file(argv[1]) != 0) return 3;
  rt::end_hold();
  std::printf("a team of %d ran\n", members.load());
  return 0;
}
