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
    lines_.Clear();
    return;
  }
  lines_.Add(OutputHead(FileNameOnly(structureFileName)));
}

void TOutputPane::EndOutput(bool clearOutput) {
  if (!clearOutput) return;
  // Inserting and deleting a first line brings the view back to the top.
  lines_.Insert(0, "");
  lines_.Delete(0);
}

void TOutputPane::ConfirmClearOutput() {
  if (GetPrompter().MessageDlg("Clear output?", mtConfirmation, mbYesNo) == mrYes) lines_.Clear();
}

bool TOutputPane::SaveOutputText(const std::string& fileName) const { return lines_.SaveToFile(fileName); }

}  // namespace morvelan::selvane
