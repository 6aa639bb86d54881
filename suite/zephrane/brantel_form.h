// The tight-binding program's main window TFormBrantel: the header edit, the
// overlap grid with its two editors and the orbital count, the "k point"
// box with H(k) and the eigen grid, the menus. The model, H(k) and the
// solver are the plain modules beside it; this window shows them.
#pragma once
#include <string>
#include <vector>

#include "suite/common/grid_cells.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zephrane {

class TEigenDlg;
class TBandDlg;
class TFermiDlg;

class TFormBrantel : public ui::TForm {
  Q_OBJECT
public:
  explicit TFormBrantel(QWidget* parent = nullptr);
  // Places "Bands&DOS" and "Eigen Values" beside the main window at start.
  void PlaceStartWindows(TBandDlg& band);
  // Shows "Bands&DOS" marked as transient for the main window.
  void ShowBandsInFront(TBandDlg& band);

  // ---- components (object names as in the form)
  QLineEdit* edHeader;
  ui::TStringGrid* sgInputOverlap;
  ui::TSpinEdit* seNorb;
  QGroupBox* gbInAlfa;
  QLineEdit *Edit1, *EditAlfa, *EditPlotX, *EditPlotY, *EditABetaPX, *EditABetaPY, *EditABetaPZ;
  QComboBox* cbOrbPlot;
  QCheckBox* cbOrbMinus;
  QPushButton* btnUpdateAlpha;
  QGroupBox* gbInBetaGen;
  QLineEdit *EditGenBeta0, *EditGenBetaMX, *EditGenBetaPX, *EditGenBetaMY, *EditGenBetaPY, *EditGenBetaMZ,
      *EditGenBetaPZ;
  QLabel *lbOrb1, *lbOrb2;
  QPushButton* btnUpdateBetaGen;
  QGroupBox* gbKpoint;
  ui::TSpinEdit *seKbodX, *seKbodY, *seKbodZ, *seKbodDel;
  QLabel *lbkx, *lbky, *lbkz;
  QPushButton* btnCalcKpoint;
  QCheckBox* cbAutoCalc;
  ui::TStringGrid* sgHamMat;
  QGroupBox* gbEigen;
  QCheckBox* cbEigVecSq;
  ui::TStringGrid* sgEigen;
  // Stored column widths of the column-width rule (Eigen Values window's
  // "col. sizing"): sgEigen from column 1, sgInputOverlap from column 3.
  int StoredWidthEigen = 0, StoredWidthOverlap = 0;
  QCheckBox* cbShowPlotOrb;  // "Plot orbitals"
  // The panel with the picture commands "Cell0", "Cells", the cell and the
  // amplitude, and "G(000) 3x3".
  QWidget* PanelCells;
  QPushButton *Button1, *Button2, *btnPlotGamma3;
  ui::TSpinEdit *seCells1, *seCells2;
  QLineEdit* Edit3;

  // ---- commands and events
  void FormCreate();
  void FormPaint(const std::vector<std::string>& args);
  void sgInputOverlapSelectCell(int col, int row);
  void btnUpdateAlphaClick();
  void btnUpdateBetaGenClick();
  void SetOrbitalCount(int n);
  void NewModel();
  // Reads a model file (messages pending); false when it could not be opened.
  bool ReadModel(const std::string& path);
  bool SaveModel(const std::string& path);
  void SpoctiKpoint();
  // H(k) at (kx, ky, kz) / d, also outside the ranges of the k-point
  // controls (the band and DOS runs).
  void SpoctiKpointAt(int kx, int ky, int kz, int d);
  // The k-point controls show the values; no automatic calculation.
  void SetKpointControls(int kx, int ky, int kz, int d);
  // "Calculation" at (kx, ky, kz) / d.
  void CalculateAt(int kx, int ky, int kz, int d);
  // The controls of this window during a band or DOS run.
  void SetRunning(bool running, bool dos);
  // With "Plot orbitals" ticked: the picture shows only orbitals a and b.
  void ShowSelectedOrbitals(int a, int b);
  void cbShowPlotOrbClick();
  void SpoctiEigen();
  void btnCalcKpointClick();
  void KpointChanged();
  void FillEigenGrid();
  void cbEigVecSqClick();
  void miOpen1Click();
  void miSave1Click();
  void miNew1Click();
  void miShowJacobi1Click();
  void miCopyBrantel1Click();

  // Writes the label of orbital i to every grid that shows it.
  void WriteLabelEverywhere(int i);
  // The alpha, diagonal and pair cells of orbital i.
  void WriteOrbitalCells(int i);
  int SelectedRow() const { return selRow_; }
  int SelectedCol() const { return selCol_; }

private:
  void FillOneOrbitalEditor(int i);
  void FillPairEditor(int i, int j);
  void BuildMenus();
  void HookHighlights();
  int selRow_ = -1, selCol_ = -1;
  bool settingCount_ = false;
  bool settingKpoint_ = false;
};

// The program's windows, created in the program's order on first use: the
// main window, "Bands&DOS", "Eigen Values" and "Fermi surface".
TFormBrantel& FormBrantel();
TEigenDlg& EigenDlg();
TBandDlg& BandDlg();
TFermiDlg& FermiDlg();
bool FermiDlgExists();
void DestroyZephraneForms();

// Copies plain grid cells into a string grid (sizes included) and back.
void ShowCells(ui::TStringGrid* grid, const morvelan::TGridCells& cells);
morvelan::TGridCells CellsOf(const ui::TStringGrid* grid);

}  // namespace zephrane
