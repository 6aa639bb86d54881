// Console streams (see console.h).
#include "runtime/console.h"

#include <atomic>
#include <iostream>

namespace rt {
namespace {
std::atomic<std::istream*> g_in{nullptr};
std::atomic<std::ostream*> g_out{nullptr};
std::atomic<std::ostream*> g_err{nullptr};
}  // namespace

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

ConsoleCapture::~ConsoleCapture() { set_console(prev_in_, prev_out_, prev_err_); }

void ConsoleCapture::add_input(const std::string& text) {
  std::string rest;
  if (in_.good()) rest.assign(std::istreambuf_iterator<char>(in_), std::istreambuf_iterator<char>());
  in_.clear();
  in_.str(rest + text);
}

}  // namespace rt
