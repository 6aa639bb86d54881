// The probe of the threads the system gives: threads started one by one and
// held until the last is refused or the count is reached.
#include "engine/run/thread_supply.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace brovenix {

Thread_Supply Threads_The_System_Gives(int32_t asked) {
  Thread_Supply supply;
  std::mutex m;
  std::condition_variable released;
  bool release = false;
  std::vector<std::thread> held;
  try {
    held.reserve(static_cast<size_t>(asked > 1 ? asked - 1 : 0));
  } catch (const std::bad_alloc&) {
    supply.reason = "not enough memory";
    return supply;
  }
  // Each waits until all are made: a process limit counts those alive.
  for (int32_t k = 1; k < asked; ++k) {
    try {
      held.emplace_back([&] {
        std::unique_lock<std::mutex> lock(m);
        released.wait(lock, [&] { return release; });
      });
    } catch (const std::system_error& refused) {
      supply.reason = refused.code().message();
      break;
    }
  }
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  released.notify_all();
  for (std::thread& t : held) t.join();
  supply.given = static_cast<int32_t>(held.size()) + 1;
  return supply;
}

}  // namespace brovenix
