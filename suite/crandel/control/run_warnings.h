// Warnings of a measurement run: each goes to the measurement log and the
// main window's status area at once and is kept in the program state; the
// run shows the kept texts in one warning box when it ends. They never use
// the pending message text, which a nested command's ShowMessages would
// show in a modal box in the middle of the run.
#pragma once

#include <string>

namespace crandel {

void QueueRunWarning(const std::string& text);
// The kept warnings in one warning box, then forgotten; nothing when none.
void ShowRunWarnings();

}  // namespace crandel
