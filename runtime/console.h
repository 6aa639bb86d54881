// The console streams behind units 5 (input) and 6 (output) and behind the
// messages of a stop. Tests replace them with string streams (ConsoleCapture)
// to drive console dialogues and read what a routine printed.
#pragma once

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
