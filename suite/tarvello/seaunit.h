// The search-match results window without widgets: the results grid (seven
// columns, one header row), the readers of search-result files (".sea"),
// card lists (".lst") and saved matches (".lss"), the writer of ".lss", the
// completion of the rows from the catalogue, showing a row's card as a
// temporary reference, the match run, and the list of files (".sev") that
// opens many files at once through the start-up argument processing.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "suite/common/grid_cells.h"

namespace morvelan::tarvello {

constexpr int MaxSevDepth = 10;       // lists of files being read at once
constexpr int MaxSevGroups = 100;     // pending "setgroup" commands
constexpr int SeaColumns = 7;
constexpr int SeaHeaderSearchLines = 5;

struct SevGroupCommand {
  std::string Name;  // the diffractogram's file name without extension
  std::string Item;  // the item (file path or card number)
};

struct SeaWindowType {
  TGridCells Grid;
  int Count = 0;                     // data rows (the grid keeps one empty row when 0)
  std::string Caption = "PDF List";
  bool Visible = false;
  bool ShowGuard = false;            // ShowSeaCard is running
  bool MatchRunning = false, MatchStop = false;
  bool PanelsEnabled = true;         // every control but the match button
  bool MatchEnabled = true;
  std::string MatchCaption = "Match";
  bool ChartHidden = false;          // "Hide" during a match run
  // The match group.
  bool ShiftChecked = false;
  std::string ShiftText = "0.20";
  bool ProfileChecked = false;
  std::string WidthText;             // preset "%4.2f" of Default_FWHM
  bool HideChecked = false;
  // The lists of files being read and the pending group commands.
  std::vector<std::string> SevStack;
  std::vector<SevGroupCommand> SevGroups;
  void reset();
};
inline SeaWindowType SeaWindow;

// Window hooks: shown, refreshed from the model, focused on the grid.
struct SeaHooksType {
  std::function<void()> Show;
  std::function<void()> Refresh;
};
inline SeaHooksType SeaHooks;

// ---- grid
void ResetSeaGrid();  // the header row and one empty data row
// Appends a data row with its card column set.
void AddSeaCardRow(const std::string& card);
// The card column of a data row (1..Count).
std::string SeaCardOf(int row);

// ---- list files
int ReadSeaFile(const std::string& path);
bool ReadLstFile(const std::string& path);
// A row of fewer than seven cells is named in a message; it is kept while
// its card cell is whole (ended by a tab), else left out.
int ReadLssFile(const std::string& path);
bool SaveMatchFile(const std::string& path);
// A message of the list readers ("<path>" and the text behind it).
void ReportSeaListError(const std::string& path, const std::string& text);

namespace TSeaDlg {
// Completes the rows from the catalogue; the rows left.
int DoplnSeaDlg();
void ListMatch();
// The window shown or closed (card shown last closed, legend styles).
void FormShow();
void FormClose();
}  // namespace TSeaDlg

// Shows the selected row's card (mode 0 whole card, 1 lines only).
void ShowSeaCard(int mode);
void SeaRowClick(int row);
void SeaAcceptClick();
void SeaHeaderClick(int column);
void SeaSaveClick();
void SeaOpenClick();
void SeaBgClick();
void SeaOpenStructClick();
void EnableSeaPanels(bool flag);
void EnableMatchControls(bool running);

// ---- lists of files
int ReadSevFile(const std::string& path);
bool PushSevFile(const std::string& fullPath);
void PopSevFile();
void ParseSevOptions(const std::string& options, const std::string& item);
// Carries out the pending group commands from `first` on and drops them; a
// list opened by another list carries out only its own, so the outer
// list's commands wait until the outer list's items are all open.
void ApplySevGroups(size_t first = 0);
// The argument list of one list of files (exposed for tests).
std::vector<std::string> SevArguments(const std::string& fullPath);

}  // namespace morvelan::tarvello
