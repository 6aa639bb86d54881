// The macro language of Tarvello: one command per line on numbered
// diffractogram slots or the focused one, each naming line logged; macro
// files (.tarvellomac) loaded into the editor.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace morvelan::tarvello {

struct TMacroState {
  std::vector<std::string> Editor;  // the macro text, one entry a line
  std::vector<std::string> Log;     // the log lines
  // Pending window messages run between lines; the widgets shown again.
  std::function<void()> ProcessMessages;
  std::function<void()> Changed;
  void reset() { *this = TMacroState(); }
};
inline TMacroState Macro;

// The command templates of the dialog's " Commands " buttons.
extern const char* const MacroTemplateMerge;
extern const char* const MacroTemplateTimes;
extern const char* const MacroTemplateRemoveKbWa;
extern const char* const MacroTemplateChangeStep;
extern const char* const MacroTemplateNameExtend;

void MacroLog(const std::string& text);
// Executes one line, logs it, then shows the collected messages.
void MacroCommand(const std::string& line);
// Appends the command lines of a macro file to the editor (blank lines and
// leading blanks skipped, Ctrl+Z ends the file); an unreadable file is ignored.
void LoadMacroFile(const std::string& path);
// Every editor line in order; the line `index` (0-based) alone.
void MacroRun();
void MacroStep(int index);

}  // namespace morvelan::tarvello
