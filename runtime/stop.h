// STOP and every "the process ends" of the engine and library: a thrown
// rt::Stop{status, text}. Library code never calls exit; only main catches
// the stop (through rt::run_main), after every open unit has been flushed
// and closed, so a listing keeps what was written before a fatal stop.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace rt {

// status 0 is a normal end; any other status is a fatal stop and the
// process exits non-zero. text (may be empty) is shown on the error console.
struct Stop : std::exception {
  int status = 0;
  std::string text;

  Stop() = default;
  Stop(int status_, std::string text_ = {}) : status(status_), text(std::move(text_)) {}
  const char* what() const noexcept override { return text.c_str(); }
};

// Throws rt::Stop{status, text}.
[[noreturn]] void stop(int status = 0, std::string_view text = {});

// Runs the program body and turns its end into an exit status: flushes and
// closes every unit, shows a stop's text on the error console, and returns the
// stop's status (0 for a normal end; a fatal status whose low byte is zero
// becomes 1 so the shell still sees a failure). A failed allocation says
// there is not enough memory for the run; any other exception is shown;
// both give 1. Use as: int main(int c, char** v) { return rt::run_main([&]{ ... }); }
int run_main(const std::function<void()>& body);

// Exit code that a stop's status becomes (see run_main).
int exit_code(int status);

// A stop (or any exception) may not leave an OpenMP region. Every iteration
// runs its body through run(); the first exception is kept, later iterations
// are skipped, and rethrow() after the region throws it:
//   rt::ParallelStop guard;
//   #pragma omp parallel for schedule(static)
//   for (int i = 1; i <= n; ++i) guard.run([&] { work(i); });
//   guard.rethrow();
class ParallelStop {
 public:
  template <class F>
  void run(F&& body) noexcept {
    if (stopped_.load(std::memory_order_relaxed)) return;
    try {
      body();
    } catch (...) {
      record(std::current_exception());
    }
  }
  // True once any iteration has stopped.
  bool stopped() const noexcept { return stopped_.load(std::memory_order_relaxed); }
  // Throws the first recorded exception (and forgets it); no-op otherwise.
  void rethrow();

 private:
  void record(std::exception_ptr e) noexcept;
  std::mutex mutex_;
  std::exception_ptr first_;
  std::atomic<bool> stopped_{false};
};

}  // namespace rt
