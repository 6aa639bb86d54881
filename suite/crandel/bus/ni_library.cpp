// The NI-488.2-compatible library and the choice of backend (ni_library.h).
#include "suite/crandel/bus/ni_library.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdint>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/crandel_state.h"

namespace crandel {

namespace {

// The library's calls as it exports them; the three status values are
// exported 32-bit variables.
struct NiEntryPoints {
  int32_t* ibsta = nullptr;
  int32_t* iberr = nullptr;
  int32_t* ibcnt = nullptr;
  int32_t (*ibclr)(int32_t) = nullptr;
  int32_t (*ibdev)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) = nullptr;
  int32_t (*ibonl)(int32_t, int32_t) = nullptr;
  int32_t (*ibrd)(int32_t, void*, int32_t) = nullptr;
  int32_t (*ibwrt)(int32_t, const void*, int32_t) = nullptr;
};

class NiLibraryBackend : public GpibBackend {
 public:
  void* handle = nullptr;
  NiEntryPoints ni;

  // The SICL calls have no library here; they fail as an absent device does.
  int32_t iopen(const std::string&) override { return 0; }
  int32_t itimeout(int32_t, int32_t) override { return 1; }
  int32_t iwrite(int32_t, const char*, int32_t, int32_t, int32_t& actual) override { return actual = 0, 1; }
  int32_t iread(int32_t, char*, int32_t, int32_t& reason, int32_t& actual) override {
    reason = actual = 0;
    return 1;
  }
  int32_t iclose(int32_t) override { return 1; }
  void siclcleanup() override {}

  int32_t ibdev(int32_t board, int32_t pad, int32_t sad, int32_t tmo, int32_t eot, int32_t eos) override {
    return ni.ibdev(board, pad, sad, tmo, eot, eos);
  }
  int32_t ibclr(int32_t ud) override { return ni.ibclr(ud); }
  int32_t ibwrt(int32_t ud, const char* buffer, int32_t count) override { return ni.ibwrt(ud, buffer, count); }
  int32_t ibrd(int32_t ud, char* buffer, int32_t count) override { return ni.ibrd(ud, buffer, count); }
  int32_t ibonl(int32_t ud, int32_t v) override { return ni.ibonl(ud, v); }
  int32_t user_ibsta() override { return *ni.ibsta; }
  int32_t user_iberr() override { return *ni.iberr; }
  int32_t user_ibcnt() override { return *ni.ibcnt; }
  void nifree() override { NiUnload(); }
};

NiLibraryBackend& hardware() {
  static NiLibraryBackend backend;
  return backend;
}

template <typename T>
bool bind(void* library, const char* name, T& target) {
  target = reinterpret_cast<T>(dlsym(library, name));
  return target != nullptr;
}

void error_box(const std::string& text) { morvelan::GetPrompter().MessageDlg(text, morvelan::mtError, morvelan::mbOK); }

}  // namespace

bool NiLoaded() { return hardware().handle != nullptr; }

void NiUnload() {
  NiLibraryBackend& b = hardware();
  if (b.handle) dlclose(b.handle);
  b.handle = nullptr;
  b.ni = NiEntryPoints{};
  if (IeeeBus.Backend == &b) IeeeBus.Backend = nullptr;
}

bool NiLoad() {
  NiLibraryBackend& b = hardware();
  if (b.handle) {
    IeeeBus.Backend = &b;
    return true;
  }
  const std::string path = morvelan::JoinPath(morvelan::MorvIni.ExeDir, Ni_Library_Name);
  IeeeBus.NiLibraryPath = path;
  const bool exists = morvelan::FileExists(path);
  if (!exists) error_box(morvelan::FormatText("%s not found", path));
  // Only this path: a library of the same name elsewhere is never taken.
  errno = 0;
  void* library = path.find('/') != std::string::npos ? dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (!library) {
    // dlopen sets no error code of its own: a missing file gives ENOENT, a
    // file that is no loadable library ENOEXEC unless the system said more.
    const int code = !exists ? ENOENT : errno != 0 ? errno : ENOEXEC;
    error_box(morvelan::FormatText("LoadLibrary [%s] FAILED! [%d]", path, code));
    return false;
  }
  NiEntryPoints ni;
  const bool bound = bind(library, "user_ibsta", ni.ibsta) && bind(library, "user_iberr", ni.iberr) &&
                     bind(library, "user_ibcnt", ni.ibcnt) && bind(library, "ibclr", ni.ibclr) &&
                     bind(library, "ibdev", ni.ibdev) && bind(library, "ibonl", ni.ibonl) &&
                     bind(library, "ibrd", ni.ibrd) && bind(library, "ibwrt", ni.ibwrt);
  if (!bound) {
    error_box("GetProcAddress FAILED!");
    dlclose(library);
    return false;
  }
  b.handle = library;
  b.ni = ni;
  IeeeBus.Backend = &b;
  return true;
}

bool IeeeStartup(GpibBackend* simulator) {
  IeeeBus.WriteStatus = IeeeBus.WriteReason = IeeeBus.WriteActual = 0;
  IeeeBus.ReadStatus = IeeeBus.ReadReason = IeeeBus.ReadActual = 0;
  IeeeBus.Slots.fill(BusSlot{});
  morvelan::InitMorvIni();
  IeeeLoadSettings();
  Program_State.ParametersFolder = Program_State.IniFolder = morvelan::MorvIni.MorvIniDir;
  if (IeeeBus.BackendName != "hardware") {
    IeeeBus.Backend = simulator;
    return true;
  }
  if (IeeeBus.GpibProtocol == Gpib_Agilent) {
    IeeeBus.Backend = nullptr;
    error_box("The Agilent (SICL) library does not exist on this system: set Protocol=NI in QGPIB.ini");
    return false;
  }
  return NiLoad();
}

}  // namespace crandel
