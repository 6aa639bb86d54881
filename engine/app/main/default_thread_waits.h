// The engine executables' default for how long the parallel run time's
// threads spin while they wait.
#pragma once

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <initializer_list>

namespace brovenix::app {

// The threads are placed nowhere of the program's own: each goes where the
// system puts it, within the processors the run was given (taskset, a
// cgroup's processor set, a batch scheduler's allocation), unless the user
// places them (OMP_PROC_BIND, OMP_PLACES, GOMP_CPU_AFFINITY, which the run
// time reads itself). Bound by the program, every engine process put its
// first thread on the first processor: eight one-thread copies of a job at
// once took eight times as long each as one alone.
//
// A thread that waits (for the next region, or for the others at the end of
// one) spins GOMP_SPINCOUNT pauses before it sleeps, unless the user sets
// OMP_WAIT_POLICY or GOMP_SPINCOUNT. The run time's own default spins some
// hundred times longer, and a team member that got no processor held the
// whole team while the others spun on theirs: beside 32 busy processes on 32
// processors the thpp single-crystal job took 0.97 s on all threads and 0.25
// s on one; with this count 0.26 s, and eight copies of it at once 0.25 s
// each against 0.54 s (see docs/thread-scaling.md for the measurements).
inline constexpr char Default_Spin_Setting[] = "GOMP_SPINCOUNT=3000";

// True when the user chose how threads wait.
inline bool Waits_Chosen(char** envp) {
  for (size_t n = 0; envp[n] != nullptr; ++n)
    for (const char* name : {"OMP_WAIT_POLICY=", "GOMP_SPINCOUNT="})
      if (strncmp(envp[n], name, strlen(name)) == 0) return true;
  return false;
}

#if defined(BROVENIX_STATIC_OPENMP)
// The parallel run time is linked into the executable, and it reads its
// settings in its own initialisation, which runs after the program's
// initialisations of the first priority: the setting is added to the
// environment in one of those.
inline void Default_Thread_Waits() {
  if (::environ == nullptr || Waits_Chosen(::environ)) return;
  static char setting[sizeof Default_Spin_Setting];
  memcpy(setting, Default_Spin_Setting, sizeof setting);
  putenv(setting);
}
#else
// The run time reads its settings as it loads, before the program's own
// start, and the C library sets up the environment only after that: so the
// program starts itself again at once (nothing of it has run yet but the
// loader) with the setting added to the environment it was given. If that
// fails it runs on with the run time's own waits.
inline void Default_Thread_Waits(int, char** argv, char** envp) {
  if (argv == nullptr || envp == nullptr || Waits_Chosen(envp)) return;
  constexpr size_t Most = 4096;
  static char setting[sizeof Default_Spin_Setting];
  memcpy(setting, Default_Spin_Setting, sizeof setting);
  static char* env[Most + 2];
  size_t n = 0;
  for (; envp[n] != nullptr; ++n) {
    if (n == Most) return;
    env[n] = envp[n];
  }
  env[n++] = setting;
  env[n] = nullptr;
  // The program's own file by its name (a tool that runs the program, a
  // debugger or a checker, gives its name here rather than its own).
  static char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof self - 1) return;
  self[length] = '\0';
  execve(self, argv, env);
}
#endif

}  // namespace brovenix::app

// In the file of an executable's main: runs Default_Thread_Waits before the
// parallel run time reads its settings.
#if defined(BROVENIX_STATIC_OPENMP)
#define BROVENIX_DEFAULT_THREAD_WAITS \
  __attribute__((constructor(101))) static void brovenix_thread_waits() { brovenix::app::Default_Thread_Waits(); }
#else
#define BROVENIX_DEFAULT_THREAD_WAITS                                                          \
  __attribute__((section(".preinit_array"), used)) static void (*const brovenix_thread_waits)( \
      int, char**, char**) = brovenix::app::Default_Thread_Waits
#endif
