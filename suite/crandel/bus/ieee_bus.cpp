// The instrument bus layer (ieee_bus.h).
#include "suite/crandel/bus/ieee_bus.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/ini_file.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/crandel_state.h"

namespace crandel {

// Carries commands and replies between the instrument drivers and a GPIB backend, with one branch
// for SICL calls and one for NI-488.2 calls, chosen by IeeeBus.GpibProtocol. A driver opens a
// handle, sends and reads with it, and closes it; each transfer that reaches the backend is timed,
// counted in the handle's slot and passed to trace. NI failures go through NiErrorReport, which
// leaves a status for the calling transfer to pick up. All state sits in the global IeeeBus, and
// its MonitorChanged callback tells the bus monitor what to redraw.
const std::array<std::string_view, 12> DeviceNames = {
    "Keithley 2001 Multimeter", "Keithley 2400 Current Source", "Keithley 2182A NanoVoltmeter",
    "Agilent 34970A",           "LakeShore 336",                "LakeShore 331",
    "Eurotherm",                "BK8600",                       "K8055 USB interface",
    "Deditec RO-USB-DA4_ISO",   "HP 34401A Voltmeter",          "CryoMagnet CS-4"};

int32_t BusSlotOf(int32_t handle) {
  // SICL ids are shifted down by the base while NI descriptors are used as they are: 31256 and 1
  // both give slot 1, and 31355 gives slot 100.
  const int64_t slot = handle > Sicl_Id_Base ? static_cast<int64_t>(handle) - Sicl_Id_Base : handle;
  return slot >= 1 && slot <= Bus_Slots ? static_cast<int32_t>(slot) : 0;
}

namespace {

bool ni() { return IeeeBus.GpibProtocol == Gpib_NI; }
// Reads the status word of the latest NI call, so it must be asked before another call replaces
// it.
bool ni_failed() { return (IeeeBus.Backend->user_ibsta() & Ni_Err_Bit) != 0; }

// Counts a transfer in the handle's slot; the address for the trace (0 outside the slots).
int32_t count_transfer(int32_t handle, bool ok, bool write) {
  const int32_t slot = BusSlotOf(handle);
  // A handle outside the slots still transfers, but is not counted and shows address 0 in the
  // trace.
  if (slot == 0) return 0;
  BusSlot& s = IeeeBus.Slots[static_cast<size_t>(slot)];
  if (write) ++(ok ? s.WriteOk : s.WriteErr);
  else ++(ok ? s.ReadOk : s.ReadErr);
  return s.Address;
}

void trace(bool enabled, std::vector<std::string>& box, std::string& label, int32_t address, int32_t status,
           int32_t reason, int32_t actual, const std::string& text, int kind, int32_t handle) {
  if (!enabled) {
    // With tracing off the counters have still changed, so the monitor is told to refresh that
    // row.
    if (IeeeBus.MonitorChanged) IeeeBus.MonitorChanged(Monitor_Counts, BusSlotOf(handle));
    return;
  }
  // Newest first. Address 5 with status 0, reason 0 and actual 12 gives "[705 S: 0 R: 0 A:12]"
  // before the text.
  box.insert(box.begin(), morvelan::FormatText("[7%2.2d S:%2d R:%2d A:%2d] %s", address, status, reason, actual, text));
  label = morvelan::FormatText("[7%2.2d] STATUS=%d  REASON=%d  ACTUAL=%d", address, status, reason, actual);
  if (IeeeBus.MonitorChanged) IeeeBus.MonitorChanged(kind, BusSlotOf(handle));
}

}  // namespace

// Opens or reopens the instrument at address and stores the result in handle, which is also an
// input: its old value decides whether a SICL session is kept or an NI descriptor is replaced.
bool IeeeOpen(int32_t address, int32_t& handle) {
  if (Program_State.NoInstrumentMode) {
    // Without instruments the open counts as successful, but handle 0 makes later sends and reads
    // return false before any traffic.
    handle = 0;
    return true;
  }
  GpibBackend* b = IeeeBus.Backend;
  if (!b) return false;
  bool ok;
  if (!ni()) {
    // A SICL handle already open is kept as it is, without a new session or timeout.
    if (handle < 1) {
      handle = b->iopen(morvelan::FormatText("gpib0,%d", address));
      b->itimeout(handle, 2000);
    }
    ok = handle > 0;
  } else {
    // The old NI descriptor is released first; the new one takes the timeout code now in force,
    // which is how a changed timeout reaches an instrument.
    if (handle > 0) {
      b->ibonl(handle, 0);
      handle = 0;
    }
    handle = b->ibdev(0, address, 0, IeeeBus.NiTimeoutCode, 1, 0);
    if (ni_failed()) {
      NiErrorReport("Unable to open device");
      ok = false;
    } else {
      // A device clear follows each successful NI open; if it fails, the open returns false though
      // handle holds the new descriptor.
      b->ibclr(handle);
      ok = !ni_failed();
      if (!ok) NiErrorReport("Unable to clear device");
    }
  }
  if (const int32_t slot = BusSlotOf(handle)) {
    IeeeBus.Slots[static_cast<size_t>(slot)].Address = address;
    if (IeeeBus.MonitorChanged) IeeeBus.MonitorChanged(Monitor_Counts, slot);
  }
  return ok;
}

bool IeeeClose(int32_t& handle) {
  if (handle < 1 || !IeeeBus.Backend) return false;
  if (ni()) IeeeBus.Backend->ibonl(handle, 0);
  else IeeeBus.Backend->iclose(handle);
  if (const int32_t slot = BusSlotOf(handle)) {
    // Address and counters both go back to zero, so the next handle in this slot starts afresh.
    IeeeBus.Slots[static_cast<size_t>(slot)] = BusSlot{};
    if (IeeeBus.MonitorChanged) IeeeBus.MonitorChanged(Monitor_Counts, slot);
  }
  // Below 1, so a second close returns false and the next SICL open starts a new session.
  handle = -1;
  return true;
}

bool IeeeSend(int32_t handle, const std::string& text) {
  IeeeBus_Type& B = IeeeBus;
  // Zeroed before the checks, so a refused call leaves status 0; callers must go by the return
  // value.
  B.WriteStatus = B.WriteReason = B.WriteActual = 0;
  if (handle < 1 || !B.Backend) return false;
  const double start = morvelan::TimeSec();
  bool ok;
  const int32_t length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  if (!ni()) {
    B.WriteStatus = B.Backend->iwrite(handle, text.c_str(), length, 1, B.WriteActual);
    ok = B.WriteStatus == 0;
  } else if (text.size() >= static_cast<size_t>(Bus_Buffer_Size)) {
    // The write buffer holds 20000 characters and the closing NUL: a longer
    // command is refused instead of overrunning it.
    NiErrorReport("Unable to write to device");
    ok = false;
    B.WriteStatus = B.NiErrorStatus;
    B.NiErrorStatus = 0;
  } else {
    std::vector<char> buffer(Bus_Buffer_Size, '\0');
    // The buffer starts as zeros and the text is shorter than it, so a closing NUL always follows.
    std::memcpy(buffer.data(), text.data(), text.size());
    B.Backend->ibwrt(handle, buffer.data(), length);
    ok = !ni_failed();
    if (!ok) NiErrorReport("Unable to write to device");
    // NiErrorReport stores iberr + 100, so a failure is never 0 here. Clearing the field
    // afterwards keeps this error out of the next transfer's status.
    B.WriteStatus = B.NiErrorStatus;
    B.NiErrorStatus = 0;
  }
  B.BusTimeLast = morvelan::TimeSec() - start;
  B.BusTimeTotal += B.BusTimeLast;
  const int32_t address = count_transfer(handle, B.WriteStatus == 0, true);
  trace(B.TraceSend, B.SendTrace, B.SendLabel, address, B.WriteStatus, B.WriteReason, B.WriteActual, text, Monitor_Send, handle);
  return ok;
}

bool IeeeRead(int32_t handle, std::string& reply, int32_t mode) {
  IeeeBus_Type& B = IeeeBus;
  B.ReadStatus = B.ReadReason = B.ReadActual = 0;
  if (handle < 1 || !B.Backend) return false;
  std::vector<char> buffer(Bus_Buffer_Size + 1, '\0');  // one more: the NUL after a full buffer
  const double start = morvelan::TimeSec();
  bool ok;
  if (!ni()) {
    B.ReadStatus = B.Backend->iread(handle, buffer.data(), Bus_Buffer_Size, B.ReadReason, B.ReadActual);
    const int32_t n = std::clamp(B.ReadActual, 0, Bus_Buffer_Size - 2);  // 19999 at most
    buffer[static_cast<size_t>(n)] = '\0';
    // Strips up to two line-end characters by overwriting them with NUL: "1.5\r\n" has n = 5 and
    // becomes "1.5". A one-character reply is left alone.
    if (n > 1) {
      for (int32_t k : {n - 1, n - 2})
        if (buffer[static_cast<size_t>(k)] == '\r' || buffer[static_cast<size_t>(k)] == '\n') buffer[static_cast<size_t>(k)] = '\0';
    }
    // Built from a C string, so on this branch the reply ends at its first NUL whatever the mode.
    reply = std::string(buffer.data());
    ok = B.ReadStatus == 0;
  } else {
    B.Backend->ibrd(handle, buffer.data(), Ni_Read_Limit);
    const int32_t count = std::clamp(B.Backend->user_ibcnt(), 0, Ni_Read_Limit);
    // Takes the count reported by the library, so NUL bytes inside a binary reply survive here.
    reply.assign(buffer.data(), static_cast<size_t>(count));
    ok = !ni_failed();
    if (!ok) NiErrorReport("Unable to read from device");
    // Two rounds remove a CR LF pair or a trailing NUL, but at least one character always stays.
    for (int k = 0; k < 2; ++k)
      if (reply.size() > 1 && (reply.back() == '\n' || reply.back() == '\r' || reply.back() == '\0')) reply.pop_back();
    B.ReadStatus = B.NiErrorStatus;
    B.NiErrorStatus = 0;
  }
  B.BusTimeLast = morvelan::TimeSec() - start;
  B.BusTimeTotal += B.BusTimeLast;
  // Without a NUL, find gives npos and substr keeps the whole reply.
  if (mode == 1) reply = reply.substr(0, reply.find('\0'));
  const int32_t address = count_transfer(handle, B.ReadStatus == 0, false);
  trace(B.TraceRead, B.ReadTrace, B.ReadLabel, address, B.ReadStatus, B.ReadReason, B.ReadActual, reply, Monitor_Read, handle);
  return ok;
}

void IeeeSetTimeout(int32_t handle, int32_t& ms) {
  if (!ni()) {
    if (IeeeBus.Backend) IeeeBus.Backend->itimeout(handle, ms);
    return;
  }
  // Takes effect at the next IeeeOpen; an open descriptor keeps its timeout.
  const int32_t code = ms <= 1000 ? 11 : ms > 3000 ? 13 : 12;
  // The caller's value is replaced by the step chosen: 800 becomes 1000, 2000 becomes 3000 and
  // 5000 becomes 10000.
  ms = code == 11 ? 1000 : code == 12 ? 3000 : 10000;
  IeeeBus.NiTimeoutCode = code;
  IeeeBus.NiTimeoutMs = ms;
}

void IeeeCleanup() {
  if (!IeeeBus.Backend) return;
  if (ni()) IeeeBus.Backend->nifree();
  else IeeeBus.Backend->siclcleanup();
}

namespace {

constexpr const char* Qgpib_Ini = "QGPIB.ini";

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// The folder names are tested as well as the files, so an unset folder never supplies a path.
std::string QgpibIniPath() {
  const std::string ini = morvelan::JoinPath(morvelan::MorvIni.MorvIniDir, Qgpib_Ini);
  if (!morvelan::MorvIni.MorvIniDir.empty() && morvelan::FileExists(ini)) return ini;
  const std::string settings = morvelan::JoinPath(morvelan::SysVar.WinDir, Qgpib_Ini);
  if (!morvelan::SysVar.WinDir.empty() && morvelan::FileExists(settings)) return settings;
  return "";
}

void IeeeLoadSettings() {
  const std::string path = QgpibIniPath();
  if (path.empty()) return;
  const morvelan::TIniFile ini(path);
  // Case is folded before comparing; a missing or unknown protocol changes nothing, unlike the
  // backend below, which falls back to the simulator.
  const std::string protocol = lower(ini.ReadString("GPIB_card", "Protocol", ""));
  if (protocol == "agilent") IeeeBus.GpibProtocol = Gpib_Agilent;
  else if (protocol == "ni") IeeeBus.GpibProtocol = Gpib_NI;
  const std::string backend = lower(ini.ReadString("GPIB_card", "Backend", ""));
  // Only the name is stored; the Backend pointer is not touched here.
  IeeeBus.BackendName = backend == "hardware" ? "hardware" : "simulator";
}

void IeeeRegisterProgram(const std::string& name) {
  if (morvelan::MorvIni.MorvIniDir.empty()) return;
  const std::string path = morvelan::JoinPath(morvelan::MorvIni.MorvIniDir, Qgpib_Ini);
  // Registration never creates the settings file.
  if (!morvelan::FileExists(path)) return;
  morvelan::TIniFile ini(path);
  ini.WriteBool("Programs", name, true);
}

std::string NiErrorText(const std::string& message, int32_t ibsta, int32_t iberr, int32_t ibcnt) {
  static constexpr std::string_view bits[16] = {" ERR ",   " TMO ",  " END ",  " SRQI ", " RQS ",  " SPOLL ",
                                                " EVENT ", " CMPL ", " LOK ",  " REM ",  " CIC ",  " ATN ",
                                                " TACS ",  " LACS ", " DTAS ", " DCAS "};
  static constexpr std::pair<int32_t, std::string_view> errors[] = {
      {0, " EDVR "},  {1, " ECIC "},  {2, " ENOL "},  {3, " EADR "},  {4, " EARG "},  {5, " ESAC "},
      {6, " EABO "},  {7, " ENEB "},  {8, " EDMA "},  {10, " EOIP "}, {11, " ECAP "}, {12, " EFSO "},
      {14, " EBUS "}, {15, " ESTB "}, {16, " ESRQ "}, {20, " ETAB "}};
  std::string set;
  for (int bit = 15; bit >= 0; --bit)
    if (ibsta & (1 << bit)) set += bits[15 - bit];
  std::string name;
  // A code without an entry, such as 9, leaves the name empty while its number is still printed.
  for (const auto& [code, text] : errors)
    if (code == iberr) name = text;
  return message + "\r" + morvelan::FormatText("ibsta = $%.4x  <%s>", ibsta & 0xFFFF, set) + "\r" +
         morvelan::FormatText("iberr = %d  <%s>", iberr, name) + "\r" + morvelan::FormatText("ibcntl = %d", ibcnt);
}

void NiErrorReport(const std::string& message) {
  GpibBackend* b = IeeeBus.Backend;
  const int32_t iberr = b ? b->user_iberr() : 0;
  // The offset keeps iberr 0 (EDVR) apart from success: it is stored as 100.
  IeeeBus.NiErrorStatus = iberr + 100;
  // Appended, so the newest error is last, the reverse of the trace boxes; the monitor reads it
  // from the back.
  IeeeBus.ErrorBox.push_back(NiErrorText(message, b ? b->user_ibsta() : 0, iberr, b ? b->user_ibcnt() : 0));
  if (IeeeBus.MonitorChanged) IeeeBus.MonitorChanged(Monitor_Error, 0);
}

void IeeeMonitorAddReply(const std::string& text) {
  IeeeBus.ReadTrace.insert(IeeeBus.ReadTrace.begin(), text);
  // Slot 0 means no handle is involved, so only the read box changes and no counter row.
  if (IeeeBus.MonitorChanged) IeeeBus.MonitorChanged(Monitor_Read, 0);
}

}  // namespace crandel
