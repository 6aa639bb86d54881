// Linked into every test executable. ctest runs the tests of one executable
// side by side, one process each; a test that writes a fixed name under the
// temporary folder would race with its neighbours. So each test process gets
// a scratch folder of its own under TMPDIR, made before any test starts and
// removed when the process ends. A run that was already given a folder of
// its own (TEST_TMPDIR set, as the whole-executable runs are) keeps it.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class ScratchDir {
 public:
  ScratchDir() {
    const char* given = std::getenv("TEST_TMPDIR");
    if (given && *given) return;
    const char* base = std::getenv("TMPDIR");
    std::string name = std::string(base && *base ? base : "/tmp") + "/mtXXXXXX";
    if (!::mkdtemp(name.data())) return;  // no folder: the tests use TMPDIR as before
    dir_ = name;
    ::setenv("TMPDIR", dir_.c_str(), 1);
    ::setenv("TEST_TMPDIR", dir_.c_str(), 1);
  }
  ~ScratchDir() {
    if (dir_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

 private:
  std::string dir_;
};

const ScratchDir scratch;

}  // namespace
