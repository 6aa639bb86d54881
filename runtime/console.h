// The console streams behind units 5 (input) and 6 (output) and behind the
// messages of a stop. Tests replace them with string streams (ConsoleCapture)
// to drive console dialogues and read what a routine printed.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <sstream>
#include <string>

namespace rt {

std::istream& console_in();
std::ostream& console_out();
std::ostream& console_err();

// Replaces the streams (nullptr restores the process's own stdin/stdout/stderr).
// The caller keeps the streams alive while they are in use.
void set_console(std::istream* in, std::ostream* out, std::ostream* err);

// A console whose reader went away (a pipe closed early, a pager quit; the
// program ignores SIGPIPE): the first failed write to the console output or
// error is passed once to the hook with its reason ("Broken pipe"), and the
// program goes on without that stream. The hook runs on the writing thread
// and must not throw.
void set_console_lost_hook(std::function<void(const std::string& reason)> hook);
// Called by the writers after each console write: notes a failed stream.
void check_console_write(std::ostream& stream) noexcept;
// The reason of the first failed console write ("" while none failed).
std::string console_lost_reason();
void reset_console_lost();

// For the lifetime of the object, console input reads from the given text and
// console output and error go to strings; the previous streams come back after.
class ConsoleCapture {
 public:
  explicit ConsoleCapture(std::string input = {});
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::string out() const { return out_.str(); }
  std::string err() const { return err_.str(); }
  // Feeds more input after what is left.
  void add_input(const std::string& text);

 private:
  std::istringstream in_;
  std::ostringstream out_, err_;
  std::istream* prev_in_;
  std::ostream* prev_out_;
  std::ostream* prev_err_;
};

}  // namespace rt
