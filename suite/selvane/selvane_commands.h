#pragma once
// The main window's command table: every menu row and tool button with its
// caption, object name, shortcut, flags, the guard that keeps it from acting
// on a structure it cannot use, its action, whether the collected messages
// are shown after it and whether the menus are switched off around it. The
// menus and the tool bar are built from it and every action is attached
// from it.
#include <string>
#include <vector>

namespace morvelan { struct tvzd; }

namespace morvelan::selvane {

class TForm1;

// What a command needs before it acts; a blocked command fails silently.
enum class CommandGuard { None, Structure, Operators };

// A row's handler: a plain function of the main window.
using CommandAction = void (*)(TForm1& form);

struct SelvaneCommandRow {
  int level;
  const char* name;
  const char* caption;
  CommandGuard guard = CommandGuard::None;
  // Empty for a menu that only opens its items.
  CommandAction action = nullptr;
  // The collected message lines are shown once after the action.
  bool thenMessages = false;
  // The menus and tool buttons are off while the action runs (long searches).
  bool menusOff = false;
  const char* shortcut = "";
  unsigned flags = 0;
  // A top menu switched off while a long command or the fit runs.
  bool offWithMenus = false;
};

// A tool-bar entry. A button stands for its menu row (sharing its guard,
// action and messages) or has an action of its own; a widget entry (the
// distance-limit box, its spin button, the "adjust" box and Cancel) is made
// by the window at that place. offWithMenus: switched off with the menus;
// onInFitMode: back on for the fit, whose distance lists become fit targets.
enum class ToolKind { Button, Widget };

struct SelvaneToolRow {
  const char* name;
  const char* caption;
  const char* hint;
  const char* row;
  bool offWithMenus;
  bool onInFitMode;
  ToolKind kind = ToolKind::Button;
  unsigned flags = 0;
  CommandAction action = nullptr;
  bool thenMessages = false;
};

const std::vector<SelvaneCommandRow>& SelvaneCommandRows();
const std::vector<SelvaneToolRow>& SelvaneToolRows();

// The menu row of that object name; an unknown name throws std::logic_error.
const SelvaneCommandRow& CommandRowOf(const std::string& name);

// The guard of a menu row or of a tool button (which shares its menu row's
// guard). An unknown name throws std::logic_error so a missing row shows at once.
CommandGuard CommandGuardOf(const std::string& name);

bool IsEmptyStructure(const tvzd& v);
bool HasNoOperators(const tvzd& v);
// True when the guard keeps the command from acting on this structure.
bool GuardBlocks(CommandGuard guard, const tvzd& v);

}  // namespace morvelan::selvane
