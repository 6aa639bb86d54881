#pragma once
// The main window's command table: every menu row with its caption, object
// name, shortcut, flags and the guard that keeps it from acting on a structure
// it cannot use. The menus are built from it and the guard is applied from it;
// the window attaches each row's action by object name.
#include <string>
#include <vector>

namespace morvelan { struct tvzd; }

namespace morvelan::selvane {

// What a command needs before it acts; a blocked command fails silently.
enum class CommandGuard { None, Structure, Operators };

struct SelvaneCommandRow {
  int level;
  const char* name;
  const char* caption;
  CommandGuard guard;
  const char* shortcut;
  unsigned flags;
  // A top menu switched off while a long command or the fit runs.
  bool offWithMenus = false;
};

// A tool button: the menu row it stands for (nullptr when it has none), and
// whether it is switched off with the menus and back on for the fit, whose
// distance lists become fit targets.
struct SelvaneToolRow {
  const char* name;
  const char* row;
  bool offWithMenus;
  bool onInFitMode;
};

const std::vector<SelvaneToolRow>& SelvaneToolRows();

const std::vector<SelvaneCommandRow>& SelvaneCommandRows();

// The guard of a menu row or of a tool button (which shares its menu row's
// guard). An unknown name throws std::logic_error so a missing row shows at once.
CommandGuard CommandGuardOf(const std::string& name);

bool IsEmptyStructure(const tvzd& v);
bool HasNoOperators(const tvzd& v);
// True when the guard keeps the command from acting on this structure.
bool GuardBlocks(CommandGuard guard, const tvzd& v);

}  // namespace morvelan::selvane
