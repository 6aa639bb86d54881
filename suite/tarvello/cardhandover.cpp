// The structure hand-over through a private folder of the run.
#include "suite/tarvello/cardhandover.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/pdf_unit.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"

namespace morvelan::tarvello {

namespace {

// Removes the folder when the process ends normally, whichever window
// closes last.
struct PrivateFolder {
  std::string path;
  ~PrivateFolder() { Remove(); }
  void Remove() {
    if (path.empty()) return;
    std::error_code ignored;
    // The error_code form is used because the destructor runs this too, and an exception leaving a
    // destructor would end the process.
    std::filesystem::remove_all(path, ignored);
    // An empty path means there is no folder: a second Remove does nothing, and the next
    // HandoverFolder makes a new one.
    path.clear();
  }
};
PrivateFolder& Folder() {
  static PrivateFolder f;
  return f;
}

}  // namespace

std::string HandoverFolder() {
  PrivateFolder& f = Folder();
  // The disk is asked as well, so a folder deleted during the run is replaced instead of handed
  // out.
  if (!f.path.empty() && std::filesystem::is_directory(f.path)) return f.path;
  const std::string base = SysVar.TempDir.empty() ? "/tmp" : SysVar.TempDir;
  std::vector<char> name(base.begin(), base.end());
  const std::string tail = "/morvelan-vze-XXXXXX";
  name.insert(name.end(), tail.begin(), tail.end());
  // mkdtemp needs a writable, zero-terminated buffer, because it replaces the six X in place.
  name.push_back('\0');
  // mkdtemp makes the folder with mode 0700 under a name nobody else holds.
  if (!mkdtemp(name.data())) {
    f.path.clear();
    return std::string();
  }
  f.path = name.data();
  return f.path;
}

void RemoveHandoverFolder() { Folder().Remove(); }

bool OpenCardStructure(const std::string& cardText, std::string* fileName, const std::string& program) {
  std::string text, file;
  const std::string folder = HandoverFolder();
  // The folder is tested first so that CardToVze does not run with an empty folder name; both
  // failures end in the same message.
  if (folder.empty() || !CardToVze(cardText, text, file, false, folder)) {
    GetPrompter().ShowMessage(FormatText("Error saving %s", cardText));
    return false;
  }
  if (fileName) *fileName = file;
  std::string exe = program;
  if (exe.empty()) {
    if (MorvIni.SelvanePath.empty()) InitMorvIni();
    exe = MorvIni.SelvanePath;
  }
  RunProgram(exe, file, 1);
  WaitMsProcess(5000);
  return true;
}

}  // namespace morvelan::tarvello
