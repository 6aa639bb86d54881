// The reference operations' number questions run headless through the
// scripted prompter's answers file.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>

#include "forms_fixture.h"
#include "suite/tarvello/refops.h"
#include "suite/ui/qt_services.h"

namespace tarvello_forms_test {
namespace {

using namespace morvelan;
using namespace morvelan::tarvello;

// Feeds the shift limit question from an answers file named in the environment and checks the
// result for an out-of-range number, a good one and a cancelled dialog. The variables are set
// before InstallUiServices and removed at the end, so that later tests in the process do not
// inherit them.
class RefOpsDialogTest : public FormsFixture {};

TEST_F(RefOpsDialogTest, ShiftLimitFromNumberDialog) {
  QTemporaryDir dir;
  const std::string answers = dir.filePath("answers.txt").toStdString();
  // Answers are used in order, one "modal" line per call: 30 gives 3, 7 gives 7, Cancel gives -1.
  // The temporary stream closes the file at the end of this statement.
  std::ofstream(answers) << "field InCisloDlg.SpinEdit1 30\nmodal InCisloDlg Ok\n"
                         << "field InCisloDlg.SpinEdit1 7\nmodal InCisloDlg Ok\n"
                         << "modal InCisloDlg Cancel\n";
  setenv("MORVELAN_SCRIPTED_PROMPTER", answers.c_str(), 1);
  setenv("MORVELAN_SCRIPTED_PROMPTER_LOG", dir.filePath("shown.log").toStdString().c_str(), 1);
  ASSERT_TRUE(ui::InstallUiServices());
  forms::CreateTarvelloForms({});
  EXPECT_EQ(AskShiftLimit(), 3);  // outside 1..25
  EXPECT_EQ(AskShiftLimit(), 7);
  EXPECT_EQ(AskShiftLimit(), -1);
  ui::UninstallUiServices();
  unsetenv("MORVELAN_SCRIPTED_PROMPTER");
  unsetenv("MORVELAN_SCRIPTED_PROMPTER_LOG");
}

}  // namespace
}  // namespace tarvello_forms_test
