// The main window's command table: every item of the eight menus with its
// path, keys, tool-bar caption and hint, handler and whether it shows the
// collected messages afterwards; the tool-bar toggles; the popups built
// from the same rows. A row without a handler belongs to a part of the
// program not built yet: its item is shown disabled.
#pragma once
#include <functional>
#include <string>
#include <vector>

class QMenu;

namespace morvelan::tarvello::forms {

class TTarvelloForm;
enum class TarvelloPopup;

struct TarvelloCommand {
  std::string Path;    // captions from the menu bar down, joined by " / "
  std::string Keys;    // "Ctrl+A", "End", "F1", ...
  std::string Button;  // tool-bar caption; its hint is the path
  std::function<void(TTarvelloForm&)> Run;
  bool NoMessages = false;  // the collected messages are not shown
  bool Hidden = false;
};

const std::vector<TarvelloCommand>& TarvelloCommands();
const TarvelloCommand* FindCommand(const std::string& path);
// The handler, then the collected messages unless the row says otherwise.
void RunCommand(TTarvelloForm& form, const TarvelloCommand& c);
bool RunCommand(TTarvelloForm& form, const std::string& path);

// A tool-bar toggle: caption, hint, the state it shows and its setter.
struct TarvelloToggle {
  std::string Button, Hint;
  std::function<bool(TTarvelloForm&)> State;
  std::function<void(TTarvelloForm&, bool)> Set;
};
const std::vector<TarvelloToggle>& TarvelloToggles();

// The items of a popup: command paths (a path ending in " / *" stands for
// the whole submenu), "" for the title item.
std::vector<std::string> PopupPaths(TarvelloPopup kind);
// Builds the main menu, the tool bar and the popups of the window.
void BuildTarvelloCommands(TTarvelloForm& form);
// The enabled states of the menu items, tool buttons and popup items that
// follow the slot model's command flags.
void UpdateCommandStates(TTarvelloForm& form);
// The "Undo" item and the "UZ" button with the undo count, the "SZ" button
// with the count of saved zooms and its drop-down items "w1".."w8" (only
// the saved ones shown, captioned by their ranges).
void UpdateZoomCommands(TTarvelloForm& form);
// Fills a popup menu from PopupPaths with its title item.
void FillPopup(TTarvelloForm& form, QMenu& menu, TarvelloPopup kind, const std::string& title);

// Help "Contents": the HTML manual of the settings in the desktop's
// browser; a manual that is missing or cannot be opened is reported.
void ShowHelpContents();

// The short commands of the main window itself.
void PrfStyle();
void ShowLegendAll(bool all);
void ClonePnt();
std::string DimensionsText(const std::function<int(const std::string&)>& widthPx);
// The chart popup's reference and diffractogram title items and whether
// the four reference items are enabled.
struct ChartPopupTitles {
  std::string Reference, Diffractogram;
  bool ReferenceItems = false;
};
ChartPopupTitles ChartPopupTexts();

}  // namespace morvelan::tarvello::forms
