// rt::Stop, the program's end and the OpenMP stop guard (see stop.h).
#include "runtime/stop.h"

#include "runtime/console.h"

#include <new>
#include <ostream>

namespace rt {

// Defined by the unit table: flushes and closes every open unit; files
// written whole are put in place only at the normal end.
void close_all_units(bool keep_whole_files) noexcept;

void stop(int status, std::string_view text) { throw Stop(status, std::string(text)); }

int exit_code(int status) {
  if (status == 0) return 0;
  return (status & 0xff) == 0 ? 1 : (status & 0xff);
}

int run_main(const std::function<void()>& body) {
  int code = 0;
  std::string shown;
  try {
    body();
  } catch (const Stop& s) {
    code = exit_code(s.status);
    shown = s.text;
  } catch (const std::bad_alloc&) {
    // Whatever the run held goes (close_all_units below): nothing is lost.
    code = 1;
    shown = " => There is not enough memory for the run: it stops, and its files are kept as they were";
  } catch (const std::exception& e) {
    code = 1;
    shown = std::string("Error: ") + e.what();
  } catch (...) {
    code = 1;
    shown = "Error: unknown exception";
  }
  close_all_units(code == 0);
  if (!shown.empty()) {
    console_out().flush();
    console_err() << shown << '\n';
    console_err().flush();
  }
  return code;
}

void ParallelStop::record(std::exception_ptr e) noexcept {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!first_) first_ = e;
  stopped_.store(true, std::memory_order_relaxed);
}

void ParallelStop::rethrow() {
  std::exception_ptr e;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    e = first_;
    first_ = nullptr;
    stopped_.store(false, std::memory_order_relaxed);
  }
  if (e) std::rethrow_exception(e);
}

}  // namespace rt
