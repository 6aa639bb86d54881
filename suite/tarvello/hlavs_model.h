// The list-of-files window without widgets: the row maps from grid rows to
// slots, the texts of the three grids, taking the selection of a page into
// the selection mask, and the commands that act on the selection. Each
// command runs inside one HlavsScope, which fixes the selected slots at its
// start and sets the mask back to all true on every way out.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace morvelan::tarvello {

// Pages of the window.
enum HlavsPage : int { PageDif1 = 0, PageRef1 = 1, PageDif2 = 2, PageDif = 3, PageRef = 4 };
constexpr int HlavsPageCount = 5;
// 0 diffractogram pages, 1 reference pages.
int HlavsPageKind(int page);

struct HlavsColumn {
  const char* Heading;
  int Width;
};
// Columns 0.. of the three grids (column 0 is the row number).
const std::vector<HlavsColumn>& XrdGridColumns();     // page "Dif1", 20 columns
const std::vector<HlavsColumn>& XrdDetailColumns();   // page "Dif2", 24 columns
const std::vector<HlavsColumn>& PntGridColumns();     // page "Ref1", 12 columns
// The cells of one row (column 0 = the row number).
std::vector<std::string> XrdGridRow(int row, int slot);
std::vector<std::string> XrdDetailRow(int row, int slot);
std::vector<std::string> PntGridRow(int row, int slot);
// Fixed-point text with `decimals` decimals of a value first rounded to
// `precision` significant digits; general format when the whole part has
// more digits than that.
std::string FixedSignificant(double x, int decimals, int precision = 8);

// The selection of a page as the window shows it.
struct HlavsSelection {
  int Page = PageDif1;
  int Top = 0, Bottom = 0;    // selected block of grid rows (1-based; 0 none)
  int CurrentRow = 0;         // grid's current row (0: none)
  std::vector<bool> Items;    // list-box pages: selected state per item
  int ItemIndex = -1;         // list box's item index (-1: none)
};

// Format box entries of a kind: texts and save codes.
struct HlavsFormat {
  std::string Text;
  int Code;
};
std::vector<HlavsFormat> HlavsFormats(int kind);

// The window's state.
struct THlavsModel {
  std::vector<int> XrdRowSlot, PntRowSlot;  // entry r-1 is the slot of row r
  bool Shown = false;                       // the main window's "H" button is down
  int FormatEntry[2] = {0, 0};              // chosen entry per kind
  int FormatKind = -1;                      // kind the box shows now
  // Saved geometry of the " LR" and " UD" toggles (0: none saved).
  int SavedLeft = 0, SavedWidth = 0, SavedTop = 0, SavedHeight = 0;
  // The widgets: the refilled grids and boxes are shown again.
  std::function<void()> ViewRefill;
  // The selection the widgets show now.
  std::function<HlavsSelection()> ViewSelection;
  // Dialogs the commands run: basic math of a kind with "Apply To All"
  // ticked; style of a slot; options in fit-all mode (true: OK); the
  // linear-combination question (selected slots, y2, k; true: OK).
  std::function<void(int)> BasicMathDialog;
  std::function<void(int)> StyleDialog;
  std::function<bool()> FitAllOptions;
  std::function<bool(const std::vector<int>&, int&, double&)> AskLinearCombination;
  std::function<void(int)> FitMacro;  // the non-interactive fit of a slot
  void reset();
};
inline THlavsModel Hlavs;

// Refill: row maps, the K-alpha fill of references without one, the mask
// all true, then the widgets.
void NastrkejMaky();

// Takes a page's selection into SlotSelected: the kind (0 / 1), or -1 when
// the window is hidden, nothing is selected or there is no current slot.
int XPSel(const HlavsSelection& sel, int& current, int& count);

// One selection command: takes the selection at its start and keeps the
// selected slots; SlotSelected is all true again when it ends.
class HlavsScope {
public:
  explicit HlavsScope(const HlavsSelection& sel);
  ~HlavsScope();
  HlavsScope(const HlavsScope&) = delete;
  HlavsScope& operator=(const HlavsScope&) = delete;
  bool Ok() const { return kind_ >= 0; }
  int Kind() const { return kind_; }
  int Current() const { return current_; }
  int Count() const { return count_; }
  const std::vector<int>& Slots() const { return slots_; }  // selected used slots of the kind, ascending

private:
  int kind_ = -1, current_ = -1, count_ = 0;
  std::vector<int> slots_;
};

// The selection commands, on a page's selection; the window passes the
// selection its widgets show (HlavsCurrentSelection).
HlavsSelection HlavsCurrentSelection();
void HlavsCloseFile(const HlavsSelection& sel);
void HlavsSaveFile(const HlavsSelection& sel, bool zoom);
void HlavsPocty(const HlavsSelection& sel);
void HlavsStyle(const HlavsSelection& sel);
void HlavsSetFocus(const HlavsSelection& sel);
void ShowLeg(const HlavsSelection& sel, int mode);  // 0 hide, 1 show, 2 reset
void HlavsFillStep(const HlavsSelection& sel);
void HlavsFitAllD(const HlavsSelection& sel);
void HlavsLinearCombination(const HlavsSelection& sel);
void HlavsXrdGroup(const HlavsSelection& sel, bool set);  // "Group with Focused Diff." Set / Reset
void HlavsPntNorm(const HlavsSelection& sel);
void HlavsPntToMax(const HlavsSelection& sel);
void HlavsPntGroup(const HlavsSelection& sel, bool set);
void HlavsPntClone(const HlavsSelection& sel);

// "Select Dif": 0 measured, 1 observed, 2 calculated, 3 invert, 4 reset;
// the items of page "Dif" (one per row of XrdRowSlot).
enum class SelectDif { Measured, Observed, Calculated, Invert, Reset };
void SelectDifItems(SelectDif what, std::vector<bool>& items);

// " LR" / " UD": the saved pair given back, or the present pair saved and
// the main window's taken.
void ToggleSpan(int& savedPos, int& savedSize, int& pos, int& size, int mainPos, int mainSize);

}  // namespace morvelan::tarvello
