// The user's tool commands Run1..Run3: the command started with the focused
// diffractogram's name as its one argument, never through a shell, while the
// lock file "TarvelloRun.$$$" in the current folder exists; then every
// pattern is reloaded. A command read from a local settings file runs only
// after the user allowed it once in the session.
#pragma once
#include <string>

namespace morvelan::tarvello {

inline const std::string ToolLockFile = "TarvelloRun.$$$";

// ".sea" 1, ".lst" 2, ".lss" 3 (any case), else 0.
int ListFileKind(const std::string& fileName);
// The command text with its first "%MORVELAN%" (any case) replaced by the
// suite root and '\' read as '/'.
std::string ToolCommandText(const std::string& text);
// The argument of a tool: the name cut before its first '.' unless the dot
// comes first.
std::string ToolArgument(const std::string& name);
// "Reset Run" and the window's close: the lock file deleted.
void ResetRun();
// The window closes: a waiting run is given up, the catalogue closed, the
// manual's viewer told to quit.
void CloseQueryCleanup();

namespace TTarvelloForm {
// Runs RunN (1..3); false when nothing was started or the start failed.
bool ExternalRun(int n);
}  // namespace TTarvelloForm

}  // namespace morvelan::tarvello
