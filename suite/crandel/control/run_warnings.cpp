// Warnings of a measurement run (run_warnings.h).
#include "suite/crandel/control/run_warnings.h"

#include "suite/common/messages.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/crandel_view.h"
#include "suite/crandel/files/measurement_log.h"

namespace crandel {

// Sends each run warning to the log and the view at once, and keeps its text in
// Program_State.RunWarnings until ShowRunWarnings joins the kept texts into one box.
void QueueRunWarning(const std::string& text) {
  WriteLog(text);
  View().RunWarning(text);
  Program_State.RunWarnings.push_back(text);
}

void ShowRunWarnings() {
  std::vector<std::string>& kept = Program_State.RunWarnings;
  if (kept.empty()) return;
  std::string text;
  for (size_t k = 0; k < kept.size(); ++k) text += (k ? morvelan::LineBreak : "") + kept[k];
  // Cleared before the box opens, so a warning queued meanwhile is kept.
  kept.clear();
  morvelan::GetPrompter().MessageDlg(text, morvelan::mtWarning, morvelan::mbOK);
}

}  // namespace crandel
