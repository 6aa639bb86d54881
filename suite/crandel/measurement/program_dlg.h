// The program editor TZadejDlg ("Program Input"): the sample group, the
// measurement methods, the gradient and ramp settings, the program text with
// its SET button, the point list, and OK / Cancel, over the program model
// of program.h. Shown modally.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <array>
#include <string>

#include "suite/ui/chart.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace crandel {

class TZadejDlg : public ui::TForm {
  Q_OBJECT
 public:
  explicit TZadejDlg(QWidget* parent = nullptr);

  // The model into the fields and back (PrectiZadani).
  void ShowProgramInEditor();
  void PrectiZadani();
  void SetClick();
  // OK: false (and "Input not complete" shown) when the checks fail; the
  // info file's failure is kept in `Failure` and shown at the command's end.
  bool OkClick();
  void RefreshChecks();
  // Off: only the sample information can be changed (the program text, the
  // file name, the methods, the gradient and ramp settings are locked).
  void EnableProgramEditorParts(bool enabled);
  // The program as text (the view button down, "Show Grid") or as the grid
  // of rows ("Edit Text"); leaving the text applies it.
  void ShowTextView(bool text);
  void FillGrid();
  // A grid row dragged from one place to another (1-based rows): the
  // points change, the text does not; the program is marked changed.
  void MoveGridRow(int from, int to);
  void DrawChart();
  // The &File menu: parts 0 both, 1 sample, 2 measurement.
  void OpenInfo(int part);
  void SaveInfo();
  void SaveInfoAs();
  void NewClick();
  // The size factor of the dimensions as typed.
  void ShowSizeFactor();
  // "File Name:": the data file chosen in a save dialog.
  void FileNameClick();

  QLineEdit *EditID, *EditHeader, *EditContacts, *EditWidth, *EditThickness, *EditLength, *EditWeight;
  QLineEdit *EditGrad3, *EditGrad300, *EditInitialmA, *EditRamp;
  QCheckBox* Logarithmic;
  std::array<QCheckBox*, 5> Methods{};  // SSE, Resistivity, Seebeck, Thermal, General
  QPushButton *ButtonFileName, *ButtonSet, *ButtonOK, *ButtonCancel;
  QLabel *LabelExists, *LabelEstimated, *LabelSegments, *LabelSizeFactor, *LabelID, *LabelListHead, *LabelMeasured;
  QGroupBox *GroupSample, *GroupDimensions, *GroupMethods, *GroupGradient, *GroupRamp, *GroupProgram;
  QPlainTextEdit* Memo1;
  QListWidget* ListBox1;
  ui::TStringGrid* StringGrid1;
  QPushButton* ButtonView;
  QLabel* LabelHeading;
  ui::TChart* Chart1;
  ui::TStatusBar* StatusBar1;
  bool TextView = true;
  std::string Failure;
  // The point (1-based) to select in the point list when the editor is next
  // shown; 0: none.
  int SelectedPoint = 0;

 private:
  bool filling_ = false;
};

}  // namespace crandel
