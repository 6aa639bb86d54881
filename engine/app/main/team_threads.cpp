// The engine executables' thread start: every thread of the process is made
// here, before the C library's own start. A thread of a parallel team that
// the system refuses (a process limit that others filled after the start,
// a memory limit lowered) ends the run with the engine's own words and no
// file of the job changed, where the parallel run time would end the
// process with its own ("Thread creation failed") mid-write.
//
// The run time asks for a thread whenever a team is larger than the
// threads it keeps (a team smaller than the one before ends the rest), so
// no count at the start can promise every later team its threads.
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <time.h>

#include "engine/app/run_guard.h"
#include "engine/run/thread_supply.h"

namespace {

using Thread_Start = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

}  // namespace

// A sanitizer's own thread start (it follows every thread), where one is
// linked: clang links its sanitizers into the program, where this
// definition would take the place of theirs.
extern "C" int __interceptor_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
    __attribute__((weak));

namespace {

// The sanitizer's, else the next definition after the program's: the C
// library's, or a sanitizer's loaded as a library, which calls the C
// library's.
Thread_Start next_thread_start() {
  static const Thread_Start next = __interceptor_pthread_create != nullptr
                                       ? &__interceptor_pthread_create
                                       : reinterpret_cast<Thread_Start>(::dlsym(RTLD_NEXT, "pthread_create"));
  return next;
}

// A process limit that others filled may free again in a moment (a build's
// compiles ending): the team's thread is asked for again for a second.
constexpr int Refusal_Retries = 100;
constexpr long Retry_Pause_Nanoseconds = 10'000'000;

}  // namespace

extern "C" int pthread_create(pthread_t* __restrict thread, const pthread_attr_t* __restrict attributes,
                              void* (*start)(void*), void* __restrict argument) noexcept {
  const Thread_Start next = next_thread_start();
  if (next == nullptr) return EAGAIN;
  int error = next(thread, attributes, start, argument);
  // The engine's own threads (the probe's, the signal thread) take their
  // refusal themselves.
  if (error == 0 || brovenix::Own_Thread_Start::depth > 0) return error;
  for (int retry = 0; retry < Refusal_Retries && error == EAGAIN; ++retry) {
    const timespec pause{0, Retry_Pause_Nanoseconds};
    ::nanosleep(&pause, nullptr);
    error = next(thread, attributes, start, argument);
  }
  if (error != 0) brovenix::Stop_For_Refused_Thread(error);
  return 0;
}
