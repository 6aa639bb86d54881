// The output pane's head line and the grid value texts.
#include "suite/selvane/output_pane.h"

#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/ui/widgets.h"

namespace morvelan::selvane {

std::string OutputHead(const std::string& name) {
  std::string head = "=== " + name + " ===";
  if (head.size() < 40) head.append(40 - head.size(), '=');
  return head;
}

std::string GridValueEsd(int decimals, double value, double esd) {
  double units = std::round(esd * std::pow(10.0, decimals));
  // An uncertainty too large for an integer is shown as 0 rather than
  // overflowing the conversion.
  long long u = std::isfinite(units) && std::fabs(units) < 9e18 ? static_cast<long long>(units) : 0;
  return FormatText("%*.*f (%d)", decimals + 3, decimals, value, u);
}

void TOutputPane::BeginOutput(bool clearOutput, const std::string& structureFileName) {
  if (clearOutput) {
    memo_.Lines.Clear();
    return;
  }
  memo_.Lines.Add(OutputHead(FileNameOnly(structureFileName)));
}

void TOutputPane::EndOutput(bool clearOutput) {
  if (!clearOutput) return;
  // The view goes back to the first line (the pane's lines stay as they are).
  memo_.moveCursor(QTextCursor::Start);
  memo_.ensureCursorVisible();
}

void TOutputPane::ConfirmClearOutput() {
  if (GetPrompter().MessageDlg("Clear output?", mtConfirmation, mbYesNo) == mrYes) memo_.Lines.Clear();
}

bool TOutputPane::SaveOutputText(const std::string& fileName) const { return memo_.Lines.SaveToFile(fileName); }

}  // namespace morvelan::selvane
