// The Ewald construction window TEwaldDlg: the reflections of the hkl table
// in one reciprocal plane (h = 0, k = 0 or l = 0) as spots, the Ewald circle
// of radius 1/lambda through the origin, the limiting circle 2/lambda, the
// incident and diffracted beams; a spin edit turns the plane in fifths of a
// degree and every reflection that meets the circle is listed with its
// 2-theta and drawn as a bar on the second chart.
#pragma once
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "suite/ui/chart.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace morvelan::selvane {

constexpr int MaxEwaldMet = 500;

class TEwaldDlg : public ui::TForm {
  Q_OBJECT
public:
  explicit TEwaldDlg(QWidget* parent = nullptr);
  ~TEwaldDlg() override;

  ui::TChart *Chart1, *Chart2;
  ui::TSpinEdit *seUhelx, *seRecipSize, *seOsy;
  QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
  ui::TMemo* Memo1;
  QPushButton *btnAxes, *btnClear2, *Button1, *OKBtn;
  // "Volume": the main window's Change Volume (installed by the program);
  // the construction is built again afterwards.
  std::function<void()> ChangeVolume;
  int SeriesRefSpots = 0, SeriesSpots = 1, SeriesCircle = 2, SeriesLimit = 3, SeriesBeams = 4, SeriesCentre = 5;
  int SeriesBase2 = 0, SeriesBars = 1;
  int EwaldSpotSize = 2;
  // The plane of the hkl dialog's list: " h=0", " k=0" or "  l=0".
  std::string Plane = "  l=0";
  std::vector<std::string> EwaldMetList;

  double Radius() const;  // 1 / lambda
  void EwaldProved();
  void EwaldSpots();
  void EwaldRotatePlane(double angle);
  void EwaldCircle();
  void EwaldLimitCircle();
  void EwaldBeam(double x, double y);
  void EwaldFindMet();
  void EwaldAddMet(const std::string& text, double twoTheta);
  void EwaldClearList();
  void EwaldAxesRange(int v);
  void EwaldFitAxes();
  double Tolerance() const { return EwaldSpotSize / 500.0; }
  void seUhelxChange();
  void seRecipSizeChange();

private:
  bool busy_ = false;
};

}  // namespace morvelan::selvane
