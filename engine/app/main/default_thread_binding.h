// The engine executables' default placement of their threads.
#pragma once

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <initializer_list>

namespace brovenix::app {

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
  static char* env[Most + 2];
  size_t n = 0;
  for (; envp[n] != nullptr; ++n) {
    for (const char* name : {"OMP_PROC_BIND=", "OMP_PLACES=", "GOMP_CPU_AFFINITY="})
      if (strncmp(envp[n], name, strlen(name)) == 0) return;
    if (n == Most) return;
    env[n] = envp[n];
  }
  env[n] = setting;
  env[n + 1] = nullptr;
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
