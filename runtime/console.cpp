// Console streams (see console.h).
#include "runtime/console.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>

namespace rt {
namespace {
// Keeps the current console streams, where null stands for the process's own, and remembers the
// first failed write. ConsoleCapture saves the three pointers, installs its string streams and
// puts the saved ones back when destroyed. The failure record is separate, so swapping streams
// does not clear it; reset_console_lost does.
std::atomic<std::istream*> g_in{nullptr};
std::atomic<std::ostream*> g_out{nullptr};
std::atomic<std::ostream*> g_err{nullptr};

std::mutex g_lost_mutex;
std::function<void(const std::string&)> g_lost_hook;
std::string g_lost_reason;
}  // namespace

void set_console_lost_hook(std::function<void(const std::string& reason)> hook) {
  std::lock_guard<std::mutex> lock(g_lost_mutex);
  g_lost_hook = std::move(hook);
}

void check_console_write(std::ostream& stream) noexcept {
  if (stream.good()) return;
  // Saved before the calls below can change errno.
  const int e = errno;
  std::function<void(const std::string&)> hook;
  std::string reason;
  {
    std::lock_guard<std::mutex> lock(g_lost_mutex);
    if (!g_lost_reason.empty()) return;
    // The stream's state says a write failed; errno says why where the
    // library left it (a pipe without its reader: EPIPE).
    g_lost_reason = std::strerror(e != 0 ? e : EPIPE);
    reason = g_lost_reason;
    // Copied so that the hook runs after the lock is released and can call console_lost_reason
    // without deadlock.
    hook = g_lost_hook;
  }
  try {
    if (hook) hook(reason);
  } catch (...) {
    // the note is lost with the console; the run goes on
  }
}

std::string console_lost_reason() {
  std::lock_guard<std::mutex> lock(g_lost_mutex);
  return g_lost_reason;
}

void reset_console_lost() {
  std::lock_guard<std::mutex> lock(g_lost_mutex);
  g_lost_reason.clear();
}

std::istream& console_in() {
  std::istream* s = g_in.load();
  return s ? *s : std::cin;
}
std::ostream& console_out() {
  std::ostream* s = g_out.load();
  return s ? *s : std::cout;
}
std::ostream& console_err() {
  std::ostream* s = g_err.load();
  return s ? *s : std::cerr;
}

void set_console(std::istream* in, std::ostream* out, std::ostream* err) {
  g_in.store(in);
  g_out.store(out);
  g_err.store(err);
}

ConsoleCapture::ConsoleCapture(std::string input)
    : in_(std::move(input)), prev_in_(g_in.load()), prev_out_(g_out.load()), prev_err_(g_err.load()) {
  set_console(&in_, &out_, &err_);
}

// Nested captures must end in reverse order, or a pointer to a destroyed capture's stream could
// come back.
ConsoleCapture::~ConsoleCapture() { set_console(prev_in_, prev_out_, prev_err_); }

void ConsoleCapture::add_input(const std::string& text) {
  std::string rest;
  if (in_.good()) rest.assign(std::istreambuf_iterator<char>(in_), std::istreambuf_iterator<char>());
  // Reading to the end sets eofbit, which would make later reads fail. str then replaces the
  // buffer and restarts at its beginning: "b" left plus "c" reads as "bc".
  in_.clear();
  in_.str(rest + text);
}

}  // namespace rt
