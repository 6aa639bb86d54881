// The structure program's main window TForm1: tool bar, title and symmetry
// status bars, the lattice and atom grids, the output pane and the bottom
// status bar; its start-up, the structure display and the menu skeleton.
// Steps that reach later windows and commands go through SelvaneHooks.
#pragma once
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "suite/selvane/output_pane.h"
#include "suite/selvane/selvane_state.h"
#include "suite/selvane/selvane_commands.h"
#include "suite/selvane/selvane_view.h"
#include "suite/ui/dialogs.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace morvelan { struct tvzd; }
namespace ui { class TBrovUDlg; class TFaultsDlg; }

namespace morvelan::selvane {

class TEditAtomDlg;
class TSuperCellDlg;
class TAddCellDlg;
class TOptionsDlg;

// What later windows and commands register; an empty hook is skipped.
struct TSelvaneHooks {
  std::function<int(std::string& fileName, tvzd& v)> OpenStructureFile;  // status, below 2 = read
  std::function<void()> RedrawPicture;            // while the picture window shows
  std::function<void()> CloseOctahedronDialog;    // when it is visible
  std::function<void(const std::vector<std::string>& params)> ObrazekHned;  // "-picture"
  std::function<void()> SaveP1Struct;             // "-PomExeShow" / "-PomExeExit"
  std::function<void(const std::string& command)> RunMacroCommand;
  std::function<void()> ReadCromerMann;
  // The structure fit dialog, opened with the structure's title once the
  // parameter table is built.
  std::function<void(const std::string& title)> OpenFitDialog;
  std::function<void()> ShowHklDialog;  // "F(hkl)"
  void reset() { *this = TSelvaneHooks(); }
};
inline TSelvaneHooks SelvaneHooks;

// The platform's sans font for "Segoe UI", a monospace font for "Consolas".
QFont SansFont(int pixelSize);
QFont MonospaceFont(int pixelSize);

class TForm1 : public ui::TForm, public TSelvaneView {
  Q_OBJECT
public:
  explicit TForm1(QWidget* parent = nullptr);

  QToolBar* ToolBar1;
  ui::TStatusBar* StatusBarVzdHlav;
  ui::TStatusBar* StatusBarVzd;
  QWidget* Panel1;
  ui::TStringGrid* StringGridLatt;
  ui::TStringGrid* StringGridVzd;
  QSplitter* Splitter1;
  ui::TMemo* Memo1;
  ui::TStatusBar* StatusBar1;
  QLineEdit* Edit1;
  QSpinBox* SpinButton1;
  QCheckBox* cbHadjust;
  QToolButton* btnCancel;
  std::unique_ptr<TOutputPane> Output;
  // The About box, filled at the first paint when the program made one.
  ui::TAboutUBox* AboutBox = nullptr;
  // The refinement-input dialog of "Brovenix PCR", when the program made one.
  ui::TBrovUDlg* BrovUDlg = nullptr;
  // The atom editor, supercell and empty-cell dialogs, when the program made them.
  TEditAtomDlg* EditAtomDlg = nullptr;
  TSuperCellDlg* SuperCellDlg = nullptr;
  TAddCellDlg* AddCellDlg = nullptr;
  // The stacking-fault dialog of "Faults", when the program made one.
  ui::TFaultsDlg* FaultsDlg = nullptr;
  // The options dialog of "Options", when the program made one.
  TOptionsDlg* OptionsDlg = nullptr;

  // Start-up: FormCreate runs the creation steps with the parameters;
  // FormPaint runs the first-paint steps once.
  void FormCreate(const std::vector<std::string>& params);
  void FormPaint();
  void FormResize();
  void ApplyScreenScale(double pixelsPerInch);
  void ApplyStoredFormSize();

  // Display of slot 0.
  void InitLatticeGrid();
  void InitAtomGrid();
  void ShowStructure() override;
  void ShowPrimitiveCell();
  void RefreshStructureViews() override;
  void StructureChanged() override;
  void StructureChangedQuiet() override;
  void CheckGroupLattice();
  void UpdateSymmetryMenu();
  void EnableMainCommands(bool on) override;
  // The fit window's mode: commands off but the distance listings.
  void SetMainFitMode(bool on);
  void ShowCancelButton(bool on) override;
  void TraceLine(const std::string& line) override;
  int SelectedAtom() const override;
  void SelectAtom(int atom) override;
  void ShowStatus(const std::string& text) override;
  void ClearStatus() override;
  void ShowPendingStatus() override;

  // The output pane conventions with the program state's ClearOutput.
  void BeginOutput() override;
  void AddOutputLine(const std::string& line) override;
  void EndOutput() override;

  QAction* Item(const std::string& name) const;
  QAction* MenuAction(const std::string& menuName) const;
  // Output > Save, Wien2k > Save RMT in LapwPar.ini, the header edit.
  void SaveOutputCommand();
  void SaveRmtCommand();
  void EditHeader();
  // "Edit Atoms" and "Edit RMT": the atom editor on that column.
  void EditAtoms(bool rmt);
  // A command of the table behind its guard: the menus off around it when the
  // row says so, then the collected messages when it says so.
  void RunCommand(CommandGuard guard, CommandAction action, bool thenMessages, bool menusOff);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

public:
  std::vector<std::string> Params() const { return params_; }

private:
  void BuildMenus();
  void BuildTools();
  // The tool-bar widget of a widget row of the tool table.
  void AddToolWidget(const SelvaneToolRow& row);
  // Every menu row and tool button gets its action from the command table.
  void ConnectCommands();
  // A tool entry on or off: its action, or the widget of a widget row.
  void SetToolEnabled(const SelvaneToolRow& row, bool on);
  void ApplyStoredColumnWidths();
  std::vector<std::string> params_;
};

// The capacities and the settings folder of "Help" > "Dimensions".
std::string DimensionsText();

// The three lines of a group that does not match the cell, empty when it does.
std::vector<std::string> GroupLatticeMismatchLines(tvzd& v);

// The program: the main form created first, its start-up, then the loop.
int RunSelvane(QApplication& app, const std::vector<std::string>& params);

}  // namespace morvelan::selvane
