// The measurement log "Crandel.log" in the data folder: warnings raised while
// a measurement routine talks to the voltmeters are written there, with the
// time and the routine's name, instead of being shown in a dialog.
#pragma once

#include <string>

namespace crandel {

struct MeasurementLog_Type {
  std::string RoutineName;  // the current log routine name, empty at start
  void reset() { *this = MeasurementLog_Type{}; }
};
inline MeasurementLog_Type MeasurementLog;

inline const std::string Measurement_Log_Name = "Crandel.log";

void SetLogRoutine(const std::string& name);
// Appends one entry "%s: %s [%s]" (time, text, routine name) to the log in
// the data folder; when that log cannot be opened, to the one in the
// settings folder (SysVar.WinDir); false when neither could be written.
bool WriteLog(const std::string& text);
// The pending warnings (one entry, lines joined by CR LF) to the log, then
// the warnings cleared, whether the entry was written or not.
void LogWarnings();

}  // namespace crandel
