// A test library exporting the NI-488.2 entry points the bus layer binds:
// one device at primary address 5 that answers "*IDN?" with "FAKE NI,5" and
// echoes any other query. Built a second time without ibrd, to show the
// missing entry point refused.
#include <cstdint>
#include <cstring>
#include <string>

extern "C" {

int32_t user_ibsta = 0, user_iberr = 0, user_ibcnt = 0;

namespace {
std::string pending;
int32_t status(bool ok, int32_t err = 0) {
  user_ibsta = ok ? 0x0100 : 0x8000;
  user_iberr = ok ? 0 : err;
  return user_ibsta;
}
}  // namespace

int32_t ibdev(int32_t, int32_t pad, int32_t, int32_t, int32_t, int32_t) {
  if (pad != 5) {
    status(false, 2);
    return -1;
  }
  status(true);
  return 1;
}
int32_t ibclr(int32_t ud) { return status(ud == 1, 2); }
int32_t ibonl(int32_t ud, int32_t) { return status(ud == 1, 2); }
int32_t ibwrt(int32_t ud, const void* buffer, int32_t count) {
  if (ud != 1) return status(false, 2);
  const std::string command(static_cast<const char*>(buffer), static_cast<size_t>(count));
  pending = (command == "*IDN?" ? std::string("FAKE NI,5") : command) + "\n";
  user_ibcnt = count;
  return status(true);
}
#ifndef FAKE_NI_WITHOUT_IBRD
int32_t ibrd(int32_t ud, void* buffer, int32_t count) {
  if (ud != 1 || pending.empty()) {
    user_ibcnt = 0;
    return status(false, 6);
  }
  user_ibcnt = static_cast<int32_t>(pending.size() < static_cast<size_t>(count) ? pending.size() : static_cast<size_t>(count));
  std::memcpy(buffer, pending.data(), static_cast<size_t>(user_ibcnt));
  pending.clear();
  return status(true);
}
#endif
}
