// The options dialog (TOptionsDlg, caption "Options"): every setting of the
// settings file in a control named after its key, the band grid
// "2-point resistivity", and Open, Save, Save As, OK, Apply and Cancel.
// Shown without being modal; it stays on top.
#pragma once

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "suite/common/messages.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/ui/chart.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace crandel {

// The button row of the settings dialogs: Open, Save, Save As, Apply, OK
// and Cancel below the form.
struct SettingsButtons {
  QPushButton *Open, *Save, *SaveAs, *Apply, *OK, *Cancel;
};
SettingsButtons AddSettingsButtons(ui::TForm* form);
// A push button with its component name, added to a row of a form.
QPushButton* AddNamedButton(QWidget* form, QBoxLayout* row, const char* name, const char* caption);
// A double click on the chart opens the suite's chart menu at the mouse.
void AttachChartPopup(ui::TChart* chart);
// A form larger at its least than the screen's work area (less a frame):
// its contents are moved into a scroll area inside it, and its least size
// becomes what the screen leaves.
void ScrollWhenLargerThanScreen(ui::TForm* form);
// ESC in the form stops the reading while it runs.
void StopReadingOnEscape(ui::TForm* form);
// The open and save dialogs of an INI file, starting in the suite's Ini folder.
morvelan::FileDialogRequest IniFileRequest(bool save);

// A key as a caption ('_' becomes a blank) and as a value box's label.
std::string KeyCaption(const std::string& key);
std::string KeyBoxCaption(const std::string& key);

class TOptionsDlg : public ui::TForm {
  Q_OBJECT
 public:
  explicit TOptionsDlg(QWidget* parent = nullptr);

  // The value box, spin box or check box of a key (nullptr when none).
  QLineEdit* Box(const std::string& key) const;
  ui::TSpinEdit* Spin(const std::string& key) const;
  QCheckBox* Check(const std::string& key) const;
  QGroupBox* Group(const std::string& title) const;

  ui::TStringGrid* GridBands;  // "2-point resistivity"
  QLabel *LabelFastDuration, *LabelFirstDuration;
  QPushButton *ButtonOK, *ButtonApply, *ButtonCancel, *ButtonSave, *ButtonSaveAs, *ButtonOpen;

  void OptionsToDialog();
  void OptionsFromDialog();
  void ReloadOptions();
  bool SaveOptionsToFile();
  void FillResBandFrom();
  void UpdateDurations();
  void ButtonSaveClick();
  void ButtonSaveAsClick();
  void ButtonOpenClick();

 private:
  QGroupBox* group(const std::string& title, int row, int column);
  QLineEdit* box(QGroupBox* g, const std::string& key);
  ui::TSpinEdit* spin(QGroupBox* g, const std::string& key, int min, int max);
  QCheckBox* check(QGroupBox* g, const std::string& key, const std::string& caption = "");
  QGridLayout* grid_;
  bool filling_ = false;
};

}  // namespace crandel
