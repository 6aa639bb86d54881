// Tool commands and their lock file.
#include "suite/tarvello/toolrun.h"

#include <cstdio>

#include "suite/common/file_io.h"
#include "suite/common/ini_file.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/reload.h"
#include "suite/tarvello/slotstore.h"

namespace morvelan::tarvello {

namespace {

// Characters a tool's argument may not hold (the Windows build handed the
// command line to its command interpreter).
const std::string RefusedArgumentChars = "&|<>^%\"";

// Asks before a command from a local settings file runs the first time.
bool AllowedToRun(ToolCommand& cmd, const std::string& commandLine) {
  if (cmd.Source != SettingsSource::Local || cmd.Confirmed == cmd.Text) return true;
  const std::string question = "Run the tool command" + LineBreak + commandLine + LineBreak +
                               "read from the settings file of the current folder" + LineBreak + cmd.FromFile + "?";
  if (GetPrompter().MessageDlg(question, mtConfirmation, mbYesNo) != mrYes) return false;
  cmd.Confirmed = cmd.Text;
  return true;
}

}  // namespace

int ListFileKind(const std::string& fileName) {
  const std::string ext = LowerCase(ExtractFileExt(fileName));
  if (ext == ".sea") return 1;
  if (ext == ".lst") return 2;
  if (ext == ".lss") return 3;
  return 0;
}

std::string ToolCommandText(const std::string& text) {
  std::string command = text;
  const size_t at = LowerCase(command).find("%morvelan%");
  if (at != std::string::npos) command.replace(at, 10, SuitePaths.SuiteRoot);
  return NativePath(command);
}

std::string ToolArgument(const std::string& name) {
  const size_t dot = name.find('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

void ResetRun() { std::remove(ToolLockFile.c_str()); }

void CloseQueryCleanup() {
  ResetRun();
  Call(Tarvello.Ops.ClosePdfCatalogue);
  Call(Tarvello.Ops.QuitHelp);
}

bool TTarvelloForm::ExternalRun(int n) {
  if (n < 1 || n > 3) return false;
  ToolCommand& cmd = Tarvello.Settings.Run[static_cast<size_t>(n - 1)];
  const std::string command = ToolCommandText(cmd.Text);
  if (FileExists(ToolLockFile)) {
    AddMessage(FormatText("%s found: Finish previous Run or do Reset Run", ToolLockFile));
    return false;
  }
  if (command.empty()) {
    AddMessage("External command not defined");
    AddMessage(FormatText("Edit Tarvello.ini, section [Tools], key Run%d=", n));
    return false;
  }
  if (!FileExists(command)) {
    AddMessage(FormatText("%s not found", command));
    return false;
  }
  const TSlotModel& m = Tarvello.Slots;
  const std::string argument = XrdSlotUsed(m.FocusXrd) ? ToolArgument(m.XrdSlots[m.FocusXrd].Name) : std::string();
  if (argument.find_first_of(RefusedArgumentChars) != std::string::npos) {
    AddMessage(FormatText("%s: a tool command is not started for a name holding & | < > ^ %% or \"", argument));
    return false;
  }
  const std::string commandLine = "\"" + command + "\" " + argument;
  Call(Tarvello.Ops.PomZpravaM, commandLine);
  if (!AllowedToRun(cmd, commandLine)) return false;

  const double now = Now();
  const std::string lock = FormatText("%s:%s%s", FormatDateTime("dd.mm.yyyy", now), FormatDateTime("hh:nn:ss", now),
                                      LineBreak) + commandLine + LineBreak;
  if (!SaveWholeFile(ToolLockFile, lock)) return false;
  // One argument, as the name stands: no shell ever reads it.
  const int result = StartProgram(command, argument.empty() ? std::vector<std::string>{} : std::vector<std::string>{argument},
                                  false);
  if (result != 0) {
    AddMessage(FormatText("Error %d while executing %s", result, commandLine));
    ResetRun();
    return false;
  }
  // The window stays usable while the tool works; "Reset Run" or closing
  // the window ends the wait by deleting the lock file.
  while (FileExists(ToolLockFile)) WaitMsProcess(50);
  ReloadAll();
  return true;
}

}  // namespace morvelan::tarvello
