// The Lake Shore dialogs (TLake336Dlg "LakeShore 336" with its menu and
// TLake331Dlg "LakeShore 331"; both stay on top): reading an input, set point
// and ramp, heater range and power, PID, zones and curves, and the command
// list. Both share the PID, zone, curve and command-list groups.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "suite/crandel/instruments/lakeshore.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace crandel {

class TLakeDlgBase : public ui::TForm {
  Q_OBJECT
 public:
  TLakeDlgBase(LakeShore_Type& controller, const char* name, int highestCurve, QWidget* parent);
  // " PID "
  QGroupBox* GroupPid;
  QLineEdit *EditP, *EditI, *EditD;
  QLabel *LabelP, *LabelI, *LabelD;
  QPushButton *btnPidSet, *btnPidRead;
  // " Meas "
  QGroupBox* GroupMeas;
  ui::TMemo *MemoW, *MemoR;
  QPushButton *btnMemo, *btnRow;
  ui::TSpinEdit* SpinEditPaus;
  // " Zones "
  QGroupBox* GroupZones;
  QPushButton *btnZoneWrite, *btnZoneRead;
  // " T curve "
  QGroupBox* GroupTcurve;
  ui::TSpinEdit* SpinEditTcurve;
  QComboBox *ComboBoxTcurve, *ComboBox3;
  QLabel* LabelCRVHDR;
  QPushButton *btnCurveWrite, *btnCurveRead;
  QPushButton* CancelBtn;
  std::vector<std::string> CurveProgress;  // the captions the curve buttons showed

 protected:
  // Disables (false) or enables the controls a running action locks.
  virtual void Busy(bool on) = 0;
  virtual int ZoneLoop() = 0;
  void RunCommands(bool rowOnly);
  void ReadPid();
  void showEvent(QShowEvent* e) override;
  LakeShore_Type& c_;
};

class TLake336Dlg : public TLakeDlgBase {
  Q_OBJECT
 public:
  explicit TLake336Dlg(QWidget* parent = nullptr);
  QGroupBox *GroupReadT, *GroupSetT, *GroupPower, *GroupRange, *GroupDisplay, *GroupInput;
  QComboBox *ComboBox1, *ComboBox2, *ComboBox4, *ComboBox5;
  QLabel *LabelT, *LabelS, *Label1, *LabelAtune, *LabelOutmode;
  QLineEdit *Edit1, *Edit2, *Edit3;
  ui::TSpinEdit *SpinEditHTR, *SpinEditSETP, *SpinEditSetRange, *SpinEditZone;
  QPushButton *btnReadT, *btnSetT, *btnPower, *btnTunest, *btnOutmode, *btnRange, *btnDisplay, *btnInput;
  QCheckBox *cbDisplayTabs, *cbDisplaySensor;
  // A menu entry ("MenuSensor", "MenuAutotune", "MenuAtunePid", ...).
  QAction* MenuItem(const char* name);

 protected:
  void Busy(bool on) override;
  int ZoneLoop() override;
  void showEvent(QShowEvent* e) override;
};

class TLake331Dlg : public TLakeDlgBase {
  Q_OBJECT
 public:
  explicit TLake331Dlg(QWidget* parent = nullptr);
  QGroupBox *GroupReadT, *GroupSetT, *GroupPower, *GroupRange;
  QLabel *LabelTA, *LabelTB, *Label1, *Label2;
  QLineEdit *Edit1, *Edit2, *Edit3;
  QPushButton *btnReadT, *btnSetT, *btnPower, *btnRange;

 protected:
  void Busy(bool on) override;
  int ZoneLoop() override { return c_.Loop; }
};

}  // namespace crandel
