// Ostrevan's main window TForm1 (phase grid, atom grid, notes memo, status
// bars, tool bar and menu) and its options dialog TOptionsDlg. The phase
// list itself lives in the phase store (phase_store.h).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "suite/batch/ostrevan/ostrevan_pattern.h"
#include "suite/batch/ostrevan/ostrevan_settings.h"
#include "suite/batch/ostrevan/phase_store.h"
#include "suite/ui/dialogs.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace ui { class TBrovUDlg; }

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class QSplitter;

namespace morvelan {
class TSavPdfDlg;
}

namespace ostrevan {

// Grid widths are multiplied by pixels per inch / 96, at least 1.
double ScreenScaleOf(int dpi);

// The program-wide state of the window (Data model of the main window).
struct OstrevanState {
  int PhaseCount = 0;
  int ShownPhase = 0;  // 0: none
  int NotesView = 1;   // 0 reference, 1 remarks and experiment
  double DistLimit = 3.0;
  int DistDecimals = 3, AngleDecimals = 1;
  std::string ProgramTitle;
  std::string SpgPath, SelvanePath, PcrParPath, HelpFile, LapwParPath, TempVze;
  double CardWave = 1.54051;
  std::string CardAnode = "Cu";
  int DesignWidth = 0, DesignHeight = 0;
  bool StartFailed = false;
  bool ListingMode = false;
  int ColCode = 0;  // collection code of the command line, 0 none
};

class TOptionsDlg : public ui::TForm {
  Q_OBJECT
 public:
  explicit TOptionsDlg(QWidget* parent = nullptr);
  QCheckBox *cbDelPcr, *cbDelPrf, *cbDelHkl, *cbLoadLimit, *cbInorg;
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4;
  QPushButton *OKBtn, *CancelBtn, *Button1;
  // Shows the settings (FormShow) and takes them back (Proved).
  void FormShow(const OstrevanSettings& s);
  void Proved(OstrevanSettings& s) const;
  // Called by "Save" after the settings were applied.
  std::function<void()> OnSave;
};

// "List Lattice": the atom table over the phase list.
class TCryLotDlg : public ui::TForm {
  Q_OBJECT
 public:
  explicit TCryLotDlg(QWidget* parent = nullptr);
  QLineEdit* Edit1;
  QLabel* Label1;
  ui::TMemo* Memo1;
  QPushButton *btnCheck, *btnApply, *btnClose;
  ElementList Elements;
  PhaseStore* Store = nullptr;
  std::string LoadedFile;  // the structure file last loaded
  void FormShow();
  void btnCheckClick();
  void btnApplyClick();
};

// The two program lines of the about boxes: phases in the list, and phases
// in memory with atoms per structure.
std::vector<std::string> AboutLines();

// The program's own about box, created with the window but shown by no
// command (About shows the shared one); Init adds the program lines.
class TAboutBox : public ui::TAboutUBox {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);
  void Init();
};

class TForm1 : public ui::TForm {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  QToolBar* ToolBar1;
  QLineEdit* EditD;
  QToolButton *SpinButton1Up, *SpinButton1Down;
  QCheckBox* CheckBox1;
  ui::TStringGrid* StringGridCry;
  ui::TStringGrid* StringGridVzd;
  ui::TMemo* Memo1;
  ui::TStatusBar* StatusBarRef;
  ui::TStatusBar* StatusBarVzd;
  ui::TStatusBar* StatusBar1;
  QSplitter *Splitter1, *Splitter2;
  TOptionsDlg* OptionsDlg;
  TCryLotDlg* CryLotDlg;
  TAboutBox* AboutBox;
  morvelan::TSavPdfDlg* SavPdfDlg;
  bool CatalogueMode = false;  // computed cards also go to the card-database builder

  OstrevanState State;
  OstrevanSettings Settings;
  PhaseStore Store;
  std::vector<std::string> Arguments;  // the command line after the program name
  // The shown phase's crystal data; its structure is pool slot 0.
  std::unique_ptr<tcry> Cry;

  void FormCreate();
  void FormPaint();
  void FormCloseQuery(bool& canClose);
  // Headers and base widths of both grids, times the scale.
  void InitGrids(double scale);
  void HandleCommandLine(const std::vector<std::string>& args);
  void LoadPhaseFile(const std::string& fileName);
  void ShowPhase(int n);
  void ShowPhaseNotes();
  void SelectRow(int row);
  // A press on the header of column col (Sorting of the phase grid).
  void SortByColumn(int col);
  void EnableMenus(bool on);
  void EnablePhaseCommands(bool on);
  void SpinButton1Click(bool up);
  void CheckBox1Click();

  // Menu commands of this window (the rest are added by their modules).
  void miOpen1Click();
  void miClearMemo1Click();
  void miFindColCode1Click();
  void miOptions1Click();
  void miSaveFormsize1Click();
  // A settings save that failed: the status no longer says saved and the
  // messages (naming the file) are shown.
  void SettingsNotSaved();
  void miHelpContents1Click();
  void miAbout1Click();

  // Patterns, cards and exports.
  PatternOptions PatternSettings();
  void miDiffractogram1Click();
  void CalcPatterns(int first, int last, int type);
  void CreateCards(int first, int last, int type);
  void CreateCatalogue(int first, int last);
  // A save dialog for the current phase; empty when cancelled.
  std::string SaveDialogFor(const std::string& ext, const std::string& kindName);
  void SaveCurrent(int kind);  // 0 VZE, 1 CIF, 2 VZD occ, 3 VZD occ*mult/M, 4 WIEN2k, 5 VASP
  void SaveVzeRows(int first, int last, bool all);
  // "Brovenix PCR": the shown phase's control file through the refinement-
  // input dialog (made at the first use, once the settings are read).
  void SavePcrDialog();
  std::unique_ptr<ui::TBrovUDlg> BrovUDlg;
  void RunSelvane(bool picture);
  void miDistances1Click();
  void miPolarisation1Click();
  void miPolarisationAll1Click();
  void EnterListingMode();
  std::string LoadedFile;

  // The selected data rows as a range (first, last) of the phase grid, and
  // a command run on it when both ends are data rows.
  void SelectedRows(int& first, int& last) const;
  void OnSelection(const std::function<void(int first, int last)>& command);
  void miSaveListLattice1Click();

 private:
  void SetStatus(int panel, const std::string& text);
};

}  // namespace ostrevan
