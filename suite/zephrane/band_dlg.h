// The "Bands&DOS" window TBandDlg: the k-path list and its files, the band
// run along it with the orbital-weight markers, the density-of-states run
// over a k-grid with its histogram, and the orbital pictures. The logic of
// the lists, the histogram and the outlines lives in kpath.h, dos.h and
// orbital_picture.h; this window runs them and shows the results.
#pragma once
#include <utility>
#include <QRectF>
#include <string>
#include <vector>

#include "suite/ui/chart.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

namespace zephrane {

class TFormBrantel;
// Colour table of the bands window (orbital o uses entry o; entry 0 is the
// DOS total, and orbital 20, beyond the table, takes entry 0 too).
ui::TColor BandColor(int index);

class TBandDlg : public ui::TForm {
  Q_OBJECT
public:
  explicit TBandDlg(QWidget* parent = nullptr);

  // " Bands "
  QPushButton* btnBand;
  ui::TSpinEdit* SpinEdit2;  // marker size
  QCheckBox* CheckBox1;      // markers shown
  QLabel* Label1;
  // " DOS "
  QPushButton* btnDOS;
  ui::TSpinEdit* seDOSkbodu;  // grid size
  ui::TSpinEdit* SpinEdit4;   // energy intervals
  ui::TSpinEdit* SpinEdit5;   // Gaussian smoothing
  QLabel* Label2;
  // run
  QPushButton *btnPause, *btnStop;
  ui::TSpinEdit* SpinEdit1;  // delay between k-points, 100 ms units
  // " Orbitals "
  QCheckBox *cbCells, *cbCellsLabels;
  QSlider* TrackBar1;
  QPushButton* btnPlotGamma4;
  QPushButton *btnOpenKpoints, *btnResizeOrb, *CancelBtn;
  ui::TChart *Chart1, *Chart2, *Chart3;
  ui::TMemo* Memo1;
  ui::TStatusBar* StatusBar1;

  void FormCreate();
  // ---- k-path
  // Reads a ".tbk" file (filter 1) or imports a "klist_band" (filter 2)
  // into the list; false when it could not be opened (failure pending).
  bool OpenKpoints(const std::string& path, int filterIndex);
  void btnOpenKpointsClick();
  // ---- runs
  void btnBandClick();
  void btnDOSClick();
  void btnPauseClick();
  void btnStopClick();
  void SetRunning(bool running, bool dos);
  // The k-path line of a band point (index from 0), "" when none.
  std::string BandPointLine(int index) const;
  void Chart1ClickSeries(int series, int index);
  // Index of the Fermi-level series of the band chart, -1 before a run.
  int FermiSeriesIndex() const;
  // The symmetry-point letters of the band chart with the boxes they are
  // drawn in: above the plot, over their dotted lines, clear of the bands.
  std::vector<std::pair<QRectF, std::string>> SymmetryLetterBoxes() const;
  // What the band chart says while it holds no band ("" once it does): an
  // empty chart with axes alone reads as a chart whose data were lost.
  std::string BandChartHint() const;
  // ---- pictures
  // Cell (x, y) in mode a (0: the eigenstates of the current k-point; else
  // a uniform amplitude); without keep the picture is cleared first.
  void DrawCell(int x, int y, int a, bool keep);
  void EigenvectorPicture();
  // "G(000) 3x3" (only once the window exists). With show the picture
  // takes the charts' place ("Orbitals" ticked); a model just read draws it
  // without, so the band chart stays in front until the user asks.
  void PlotGamma33(bool show = true);
  // The 2 x 2 pictures: 0 "G", 1 "X", 2 "Y", 3 "M".
  void Plot2x2(int which);
  // "Cell0" (clear) and "Cells" (add) with the amplitude text and the cell.
  void PlotCell(const std::string& amplitudeText, int x, int y, bool keep);
  void FitPicture();
  void TrackBar1Change();
  void btnResizeOrbClick();
  void cbCellsClick();
  // The bond of orbitals i and j (i = j: one orbital) in direction (dx, dy).
  void BondHighlight(int i, int j, int dx, int dy);
  void RemoveHighlight();
  // The 3 x 3 picture with only orbitals a and b (a <= 0: all) shown.
  void ShowOnlyOrbitals(int a, int b);
  void ShowAllPictureSeries();
  void ClearPicture();
  double MarkerFactor() const { return markerF_; }
  int HighlightSeries(bool one) const { return one ? highlightOne_ : highlightPair_; }

private:
  void ShowControlsKpoint(TFormBrantel& main);
  void RebuildBandSeries(int n);
  void DrawOrbital(int i, double px, double py, double c);
  std::vector<int> bandLines_;  // memo line of each band point
  double markerF_ = 10;
  int labelSeries_ = -1, highlightOne_ = -1, highlightPair_ = -1;
  bool refit_ = false;
  int fermiSeries_ = -1;
};

TBandDlg& BandDlg();

}  // namespace zephrane
