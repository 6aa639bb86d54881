// The instrument bus layer: the one path by which the GPIB instrument
// drivers talk to their instruments, over either instrument library's calls
// (SICL "Agilent" or NI-488.2), with per-handle transfer counters, the time
// spent on the bus, the bus monitor's trace and the table of instrument names.
// The library calls go to a backend (the simulator bus, the NI library, or a
// test's fake); the layer itself never ends the program.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace crandel {

enum GpibLibrary { Gpib_Agilent = 0, Gpib_NI = 1 };
// Monitor_Counts: a slot's address or counters changed (an open, a close or
// an untraced transfer), so the monitor's grid row is shown again.
enum MonitorChange { Monitor_Send = 0, Monitor_Read = 1, Monitor_Error = 2, Monitor_Counts = 3 };

// The calls of the two libraries, as the layer makes them.
class GpibBackend {
 public:
  virtual ~GpibBackend() = default;
  // SICL: an id above 0 (0 on failure); return codes 0 on success.
  virtual int32_t iopen(const std::string& address) = 0;
  virtual int32_t itimeout(int32_t id, int32_t ms) = 0;
  virtual int32_t iwrite(int32_t id, const char* text, int32_t length, int32_t end, int32_t& actual) = 0;
  virtual int32_t iread(int32_t id, char* buffer, int32_t size, int32_t& reason, int32_t& actual) = 0;
  virtual int32_t iclose(int32_t id) = 0;
  virtual void siclcleanup() = 0;
  // NI-488.2: the status word, error and count of the last call follow it.
  virtual int32_t ibdev(int32_t board, int32_t pad, int32_t sad, int32_t tmo, int32_t eot, int32_t eos) = 0;
  virtual int32_t ibclr(int32_t ud) = 0;
  virtual int32_t ibwrt(int32_t ud, const char* buffer, int32_t count) = 0;
  virtual int32_t ibrd(int32_t ud, char* buffer, int32_t count) = 0;
  virtual int32_t ibonl(int32_t ud, int32_t v) = 0;
  virtual int32_t user_ibsta() = 0;
  virtual int32_t user_iberr() = 0;
  virtual int32_t user_ibcnt() = 0;
  virtual void nifree() = 0;
};

// Statistics of one handle slot (the monitor's W-OK, W-ERR, R-OK, R-ERR).
struct BusSlot {
  int32_t Address = 0;
  int32_t WriteOk = 0, WriteErr = 0, ReadOk = 0, ReadErr = 0;
};

constexpr int32_t Bus_Slots = 100;
constexpr int32_t Sicl_Id_Base = 31255;    // SICL ids lie above it
constexpr int32_t Bus_Buffer_Size = 20001;  // read buffer and NI write buffer
constexpr int32_t Ni_Read_Limit = 19995;
constexpr int32_t Ni_Err_Bit = 0x8000;

struct IeeeBus_Type {
  int32_t GpibProtocol = Gpib_NI;
  GpibBackend* Backend = nullptr;  // not owned; nullptr: every call fails without traffic
  std::array<BusSlot, Bus_Slots + 1> Slots{};  // 1..100
  int32_t WriteStatus = 0, WriteReason = 0, WriteActual = 0;
  int32_t ReadStatus = 0, ReadReason = 0, ReadActual = 0;
  int32_t NiErrorStatus = 0;
  double BusTimeLast = 0, BusTimeTotal = 0;
  int32_t NiTimeoutCode = 12, NiTimeoutMs = 3000;
  std::string NiLibraryPath;
  // The backend kind named by QGPIB.ini ([GPIB_card] Backend): "simulator"
  // (also when the file or key is missing) or "hardware"; shown in the
  // caption and the measurement log.
  std::string BackendName = "simulator";
  // The bus monitor: tracing only while its boxes are checked; newest line first.
  bool TraceSend = false, TraceRead = false;
  std::vector<std::string> SendTrace, ReadTrace, ErrorBox;
  std::string SendLabel, ReadLabel;
  // Told after each traced transfer (Monitor_Send, Monitor_Read: the slot,
  // 0 outside 1..100), each error report (Monitor_Error) and each open,
  // close and untraced transfer (Monitor_Counts); the bus monitor sets it to
  // show the newest line and the slots' counters.
  std::function<void(int kind, int32_t slot)> MonitorChanged;
  void reset() { *this = IeeeBus_Type{}; }
};
inline IeeeBus_Type IeeeBus;

// The instrument names, indexed as DeviceUsed.
extern const std::array<std::string_view, 12> DeviceNames;

// Slot of a handle (0 when it lies outside 1..100).
int32_t BusSlotOf(int32_t handle);

bool IeeeOpen(int32_t address, int32_t& handle);
bool IeeeClose(int32_t& handle);
bool IeeeSend(int32_t handle, const std::string& text);
// mode 1 (text) cuts the reply at its first NUL.
bool IeeeRead(int32_t handle, std::string& reply, int32_t mode);
void IeeeSetTimeout(int32_t handle, int32_t& ms);
void IeeeCleanup();

// The bus settings file "QGPIB.ini": the Ini folder's, else the settings
// folder's; empty when neither exists. Writers use only the Ini folder's.
std::string QgpibIniPath();
// [GPIB_card] Protocol ("Agilent" or "NI", case ignored; anything else keeps
// the library in use) and Backend from the settings file.
void IeeeLoadSettings();
// [Programs] name=1 in the Ini folder's settings file, when it exists.
void IeeeRegisterProgram(const std::string& name);

// A line of the monitor's reply box (the read box), newest first, traced or not.
void IeeeMonitorAddReply(const std::string& text);

// The NI error report's text (lines separated by CR) and the report itself
// (status iberr + 100, the text appended to the monitor's error box).
std::string NiErrorText(const std::string& message, int32_t ibsta, int32_t iberr, int32_t ibcnt);
void NiErrorReport(const std::string& message);

}  // namespace crandel
