// The buffered voltmeters' dialogs (TNanoKeitDlg "Keithley 2182A",
// TMultKeitDlg "Keithley 2001") and the source meter's (TSourKeitDlg
// "Keithley 2400"): the command terminal, errors, burst, save, ACAL (2182A)
// and the source meter's read, output, current, compliance and terminals.
// The work is the drivers'; the forms show their labels and reply boxes.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <map>

#include <functional>

#include "suite/crandel/instruments/buffered_voltmeter.h"
#include "suite/ui/chart.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace crandel {

class TKeitVoltDlg : public ui::TForm {
  Q_OBJECT
 public:
  TKeitVoltDlg(BufferedVoltmeter& meter, QWidget* parent, const char* name);
  BufferedVoltmeter& Meter;
  ui::TMemo *MemoW, *MemoR;
  QLineEdit* Edit1;
  QPushButton *btnMemoPzy, *btnMemoPz1, *btnMemoPzyLoop, *btnMemoPzyStop, *btnMemoPzErrors, *btnSave, *btnBuffer,
      *CancelBtn;
  QPushButton *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr;  // ACAL: TEMP, ACAL, DONE
  QCheckBox* CheckBox2 = nullptr;                                          // "read,time" (2001)
  // The group boxes " Meas " (command box and terminal), " Measure Volts ",
  // " Set TimeOut  " and, on the 2182A, " ACAL "; the enabled state of a
  // running command or burst is set on them.
  QGroupBox *GroupMeas, *GroupMeasure, *GroupTimeOut, *GroupAcal = nullptr;
  // " Measure Volts ": the single measurement, the defaults and the range.
  QPushButton *btnMeasVolt, *Button1, *btnSetRange, *btnInit;  // "Send", "SET", "Set range", "Init"
  ui::TSpinEdit *seDefTrig, *seDefNplc;
  QButtonGroup* rgRange;  // ids 0 ("Auto") .. 5
  // " Set TimeOut  ": Edit2 (ms) and its "Send".
  QLineEdit* Edit2;
  QPushButton* Button2;
  // Terminal loop count, pause after each command, pause between status polls.
  ui::TSpinEdit *SpinEditLoop, *SpinEditPaus, *SpinEditBufPaus;
  QCheckBox* CheckBoxSTB;  // "Check STB": always checked, never changed
  // 2001: the scanner channel and the two-wire resistance.
  ui::TSpinEdit* seChan = nullptr;
  QPushButton* Button2pres = nullptr;
  // The burst (or terminal loop) chart, ChartNanoKeit / ChartMultKeit.
  ui::TChart* Chart;
  QLabel* Label(const std::string& name);
  void Refresh();

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void terminal(int mode);
  void enable(bool on);
  void measureVolt();
  void showReadingTime();
  QGridLayout* labels_grid_;
  std::map<std::string, QLabel*> labels_;
};

class TNanoKeitDlg : public TKeitVoltDlg {
  Q_OBJECT
 public:
  explicit TNanoKeitDlg(QWidget* parent = nullptr);
};

class TMultKeitDlg : public TKeitVoltDlg {
  Q_OBJECT
 public:
  explicit TMultKeitDlg(QWidget* parent = nullptr);
};

class TSourKeitDlg : public ui::TForm {
  Q_OBJECT
 public:
  explicit TSourKeitDlg(QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* e) override;

 public:
  QLineEdit *LabeledEdit1, *LabeledEdit2;
  QPushButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *Button7, *btnFront, *btnRear, *CancelBtn;
  QPushButton *btnMV, *btnMA;
  // " READ? " (Button1), " Source Current " (LabeledEdit1, Button2) and
  // " Front/Rear " (the terminal buttons, captioned " FRONT " or " REAR  "
  // after the last terminal selection).
  QGroupBox *GroupRead, *GroupSourceCurrent, *GroupFrontRear;
  // The command terminal: "Send" (caret row to the end), "Curr Row", the
  // pause after each command (ms).
  ui::TMemo *MemoW, *MemoR;
  QPushButton *btnMemoPzy, *btnMemoPz1;
  ui::TSpinEdit* SpinEditPaus;
  QLabel* Label(const std::string& name);
  void Refresh();

 private:
  QGridLayout* labels_grid_;
  std::map<std::string, QLabel*> labels_;
};

// What the heater dialog's first placement needs of the main window: the
// stability window's height and width, the main window's top and the heights
// of its status bar and tool bar (pixels).
struct HeaterPlacementInputs {
  int StabHeight = 0, StabWidth = 0, MainTop = 0, StatusBarHeight = 0, ToolBarHeight = 0;
};
// The dialog's position below the stability window's right edge:
// Top = stability height + main top + status bar + tool bar + 40, Left =
// stability width + 4.
QPoint HeaterDlgPosition(const HeaterPlacementInputs& in);

// The gradient heater (THeaterDlg): set the current (fast or with the power
// read-back), on, off, and the maximum current.
class THeaterDlg : public ui::TForm {
  Q_OBJECT
 public:
  explicit THeaterDlg(QWidget* parent = nullptr);
  // Set by the main window: its geometry at the dialog's first paint; without
  // it the dialog stays where the window system put it.
  static inline std::function<bool(HeaterPlacementInputs&)> PlacementSource;
  QLineEdit* Edit1;
  QCheckBox* CheckBox1;
  QSpinBox* seHeaterMax;
  QPushButton *ButtonSet, *ButtonON, *ButtonOFF, *ButtonRHeat, *CancelBtn;
  QLabel* Label(const std::string& name);
  void Refresh();

 private:
  QGridLayout* labels_grid_;
  std::map<std::string, QLabel*> labels_;
};

// The HP 34401A dialog (TVoltmDlg, "HP 34401A"): one averaged reading, the
// command box and the error queue.
class TVoltmDlg : public ui::TForm {
  Q_OBJECT
 public:
  explicit TVoltmDlg(QWidget* parent = nullptr);
  ui::TMemo *MemoW, *MemoR;
  QLabel *Label1, *Label2;
  QPushButton *btnMeas, *btnMemo, *btnRow, *btnErrors, *CancelBtn;
  ui::TSpinEdit* SpinEditPaus;  // pause after each command and each reply (ms)
  // " MeasVoltAuto " (btnMeas and its read-backs) and " Meas " (command box,
  // "Send", "Curr Row", the pause, "Errors").
  QGroupBox *GroupMeasVolt, *GroupMeas;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void runCommands(bool rowOnly);
};

// The Agilent 34970A dialog (TAgilVoltDlg, "HP34970A"): channel, volts and
// thermocouple readings, the command box and the error queue.
class TAgilVoltDlg : public ui::TForm {
  Q_OBJECT
 public:
  explicit TAgilVoltDlg(QWidget* parent = nullptr);
  ui::TMemo *MemoW, *MemoR;
  QLineEdit* Edit1;
  QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *lbVolt, *lbuVolt, *lbTemp;
  QPushButton *btnSet, *btnVolt, *btnTemp, *btnMemo, *btnRow, *btnErr, *btnOpen, *CancelBtn;
  // " Channel " (Edit1, "Set", Label3), " MeasVoltAuto " (volts),
  // " Thermocouple K " (temperature) and " Meas " (command box, "Read Err").
  QGroupBox *GroupChannel, *GroupMeasVolt, *GroupThermocouple, *GroupMeas;
  // The unit list: "9" once the unit is open (filled at the first paint);
  // choosing entry k makes unit k + 1 the current one.
  QComboBox* cbHP;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void enable(bool on);
  void run(bool rowOnly);
  bool channel(int& ch);
};

}  // namespace crandel
