// The engine executables' default placement of their threads.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <initializer_list>

namespace brovenix::app {

// The places of the bound threads where every processor is a core of its
// own (the system reports no simultaneous multithreading active): one place
// for each processor the program may run on, "{0},{1},...", which are the
// places the run time would make of the cores. Given no places it finds the
// cores itself by reading two files for every processor, some 0.4 ms of the
// start on 32 processors (a small job runs in 17 ms). "OMP_PLACES=" and the
// list in `setting` (of `size` bytes), true when written; false where the
// system has hardware threads, does not say, or the list does not fit, and
// the run time then finds the places as before.
inline bool Single_Thread_Core_Places(char* setting, size_t size) {
  const int fd = open("/sys/devices/system/cpu/smt/active", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char active = 0;
  const ssize_t got = read(fd, &active, 1);
  close(fd);
  if (got != 1 || active != '0') return false;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  size_t used = static_cast<size_t>(snprintf(setting, size, "OMP_PLACES="));
  bool any = false;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    const int wrote = snprintf(setting + used, size - used, any ? ",{%d}" : "{%d}", cpu);
    if (wrote < 0 || static_cast<size_t>(wrote) >= size - used) return false;
    used += static_cast<size_t>(wrote);
    any = true;
  }
  return any;
}
// Room for the places of every processor a process can be given.
inline constexpr size_t Places_Setting_Bytes = 16 + static_cast<size_t>(CPU_SETSIZE) * 7;

// Unless the user places the threads (OMP_PROC_BIND, OMP_PLACES or
// GOMP_CPU_AFFINITY; OMP_PROC_BIND=false leaves them free), the parallel run
// time binds each of its threads to a processor (OMP_PROC_BIND=true). Left
// free, the threads that wait spinning after a parallel loop were seen to
// share processors with the thread at work in the serial parts between the
// loops: a 5,451-point refinement took 0.054 s on all threads and 0.047 s on
// one, bound 0.034 s and 0.040 s (medians of 21 runs).
#if defined(BROVENIX_STATIC_OPENMP)
// The parallel run time is linked into the executable, and it reads its
// settings in its own initialisation, which runs after the program's
// initialisations of the first priority: the setting is added to the
// environment in one of those.
inline void Default_Thread_Binding() {
  for (const char* name : {"OMP_PROC_BIND", "OMP_PLACES", "GOMP_CPU_AFFINITY"})
    if (getenv(name) != nullptr) return;
  setenv("OMP_PROC_BIND", "true", 0);
  static char places[Places_Setting_Bytes];
  if (Single_Thread_Core_Places(places, sizeof places)) putenv(places);
}
#else
// The run time reads its settings as it loads, before the program's own
// start, and the C library sets up the environment only after that: so the
// program starts itself again at once (nothing of it has run yet but the
// loader) with the setting added to the environment it was given. If that
// fails it runs on with its threads free.
inline void Default_Thread_Binding(int, char** argv, char** envp) {
  if (argv == nullptr || envp == nullptr) return;
  constexpr size_t Most = 4096;
  static char setting[] = "OMP_PROC_BIND=true";
  static char places[Places_Setting_Bytes];
  static char* env[Most + 3];
  size_t n = 0;
  for (; envp[n] != nullptr; ++n) {
    for (const char* name : {"OMP_PROC_BIND=", "OMP_PLACES=", "GOMP_CPU_AFFINITY="})
      if (strncmp(envp[n], name, strlen(name)) == 0) return;
    if (n == Most) return;
    env[n] = envp[n];
  }
  env[n++] = setting;
  if (Single_Thread_Core_Places(places, sizeof places)) env[n++] = places;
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

// In the file of an executable's main: runs Default_Thread_Binding before
// the parallel run time reads its settings.
#if defined(BROVENIX_STATIC_OPENMP)
#define BROVENIX_DEFAULT_THREAD_BINDING \
  __attribute__((constructor(101))) static void brovenix_thread_binding() { brovenix::app::Default_Thread_Binding(); }
#else
#define BROVENIX_DEFAULT_THREAD_BINDING                                                          \
  __attribute__((section(".preinit_array"), used)) static void (*const brovenix_thread_binding)( \
      int, char**, char**) = brovenix::app::Default_Thread_Binding
#endif
