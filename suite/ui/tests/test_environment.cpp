// Qt's font and platform libraries keep allocations for the life of the
// process (the font configuration cache, the offscreen platform); the leak
// checker would report them at exit of every GUI test. Leaks in our own
// code are still reported.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
;
}

// The shared dialogs are destroyed when the tests end, while Qt is still
// whole (the QApplication of the tests is never destroyed, so its clean-up
// routines do not run).
#include <gtest/gtest.h>

#include "suite/ui/dialogs.h"

namespace {
class SharedDialogsEnvironment : public ::testing::Environment {
public:
  void TearDown() override { ui::DestroySharedDialogs(); }
};
[[maybe_unused]] ::testing::Environment* const sharedDialogs =
    ::testing::AddGlobalTestEnvironment(new SharedDialogsEnvironment);
}  // namespace
