// The measurement log (measurement_log.h).
#include "suite/crandel/files/measurement_log.h"

#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/crandel_state.h"

namespace crandel {

void SetLogRoutine(const std::string& name) { MeasurementLog.RoutineName = name; }

namespace {

bool append_entry(const std::string& folder, const std::string& entry) {
  if (folder.empty()) return false;
  morvelan::OutFile f;
  if (f.Open(morvelan::JoinPath(folder, Measurement_Log_Name), false, 'a') != 0) return false;
  f.WriteLine(entry, "\r\n");
  return f.Commit();
}

}  // namespace

bool WriteLog(const std::string& text) {
  const std::string entry = morvelan::FormatText("%s: %s [%s]", morvelan::DateTimeText(morvelan::Now()), text,
                                                 MeasurementLog.RoutineName);
  // An unwritable data folder would lose every warning of the run together
  // with the data: the settings folder's log takes the entry instead.
  return append_entry(Program_State.DataDirectory, entry) || append_entry(morvelan::SysVar.WinDir, entry);
}

void LogWarnings() {
  const std::vector<std::string> lines = morvelan::PendingMessages();
  if (lines.empty()) return;
  std::string text;
  for (size_t k = 0; k < lines.size(); ++k) text += (k ? "\r\n" : "") + lines[k];
  WriteLog(text);
  morvelan::ClearMessages();
}

}  // namespace crandel
