// Set-up of the test executable: the leak checker's suppressions, and the
// shared dialogs destroyed when the tests end, while Qt is still whole (the
// QApplication of the tests is never destroyed, so its clean-up routines do
// not run).
#include <gtest/gtest.h>

#include "qt_leak_suppressions.h"
#include "suite/ui/dialogs.h"

namespace {
class SharedDialogsEnvironment : public ::testing::Environment {
public:
  void TearDown() override { ui::DestroySharedDialogs(); }
};
[[maybe_unused]] ::testing::Environment* const sharedDialogs =
    ::testing::AddGlobalTestEnvironment(new SharedDialogsEnvironment);
}  // namespace
