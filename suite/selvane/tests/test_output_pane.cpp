// The output pane's head lines, clearing and saving, and the grid value texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "suite/common/messages.h"
#include "suite/selvane/output_pane.h"
#include "suite/ui/tests/qt_leak_suppressions.h"
#include "suite/ui/tests/ui_test_app.h"
#include "suite/ui/widgets.h"

using namespace morvelan;
using namespace morvelan::selvane;

TEST(SelvaneGridText, ValueWithUncertaintyInUnitsOfTheLastDecimal) {
  // The uncertainty is divided by the last decimal's unit and rounded: 0.0012 / 0.0001 = 12, 0.02
  // / 0.001 = 20, and 0.105 / 0.01 = 10.5 becomes 11. Zero still prints its bracket.
  EXPECT_EQ(GridValueEsd(4, 0.5, 0), " 0.5000 (0)");
  EXPECT_EQ(GridValueEsd(4, 0.25, 0.0012), " 0.2500 (12)");
  EXPECT_EQ(GridValueEsd(3, 165.35, 0.02), "165.350 (20)");
  EXPECT_EQ(GridValueEsd(2, -1.5, 0.105), "-1.50 (11)");
}

TEST(SelvaneOutputPane, HeadLineIsFilledToFortyCharacters) {
  EXPECT_EQ(OutputHead("nacl"), "=== nacl ===" + std::string(28, '='));
  EXPECT_EQ(OutputHead("nacl").size(), 40u);
  // The name adds eight characters of frame: 32 + 8 is exactly 40, so nothing is filled in, and 40
  // + 8 = 48 is left uncut.
  std::string longName(32, 'n');
  EXPECT_EQ(OutputHead(longName), "=== " + longName + " ===");
  EXPECT_EQ(OutputHead(std::string(40, 'x')).size(), 48u);
}

TEST(SelvaneOutputPane, ClearOutputKeepsOnlyTheLastOutput) {
  ui_test::App();
  ui::TMemo memo;
  TOutputPane pane(memo);
  for (bool clear : {true, false}) {
    memo.Lines.Clear();
    for (const char* line : {"first", "second"}) {
      // With clear set, the second output removes the first and no head line is written. Without
      // it, each output is appended below a head naming the file without folder and extension.
      pane.BeginOutput(clear, "/data/rock/nacl.vze");
      memo.Lines.Add(line);
      pane.EndOutput(clear);
    }
    if (clear) {
      EXPECT_EQ(memo.Lines.All(), (std::vector<std::string>{"second"}));
    } else {
      std::string head = "=== nacl ===" + std::string(28, '=');
      EXPECT_EQ(memo.Lines.All(), (std::vector<std::string>{head, "first", head, "second"}));
    }
  }
}

TEST(SelvaneOutputPane, ConfirmClearAndSave) {
  ui_test::App();
  ui::TMemo memo;
  TOutputPane pane(memo);
  memo.Lines.Add("a line");
  memo.Lines.Add("another");
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  // The answers are used in order: No keeps both lines, so the save in between still has text to
  // write; Yes then empties the memo.
  prompter.dialogAnswers = {mrNo, mrYes};
  pane.ConfirmClearOutput();
  EXPECT_EQ(memo.Lines.Count(), 2);
  auto file = std::filesystem::temp_directory_path() / ("selvane_out_" + std::to_string(::getpid()) + ".dst");
  ASSERT_TRUE(pane.SaveOutputText(file.string()));
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str().substr(0, 6), "a line");
  EXPECT_NE(s.str().find("another"), std::string::npos);
  std::filesystem::remove(file);
  pane.ConfirmClearOutput();
  EXPECT_EQ(memo.Lines.Count(), 0);
  ASSERT_EQ(prompter.Messages().size(), 2u);
  EXPECT_EQ(prompter.Messages()[0], "Clear output?");
}
