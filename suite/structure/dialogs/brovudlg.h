// The refinement-input dialog: an instrument preset from the parameter
// file's sections (shown with the sections they inherit from), the engine's
// space-group symbol, the data-file format and the code and pattern switches,
// then the control file written through the save chooser.
#pragma once
#include <memory>
#include <string>

#include "suite/structure/pcr_records.h"
#include "suite/structure/vzd_record.h"
#include "suite/ui/forms.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace ui {

class TBrovUDlg : public TForm {
  Q_OBJECT
public:
  explicit TBrovUDlg(QWidget* parent = nullptr);
  ~TBrovUDlg() override;

  QGroupBox* GroupBox2;
  QCheckBox* cbCodes;
  QCheckBox* cbPattern;
  QGroupBox* GroupBox1;
  QLineEdit* Editsg;
  QLabel* LabelSg;  // "Space group: "
  QComboBox* ComboBox1;
  QListWidget* ListBox1;
  QPlainTextEdit* Memo1;
  QPushButton* BtnSave;
  QPushButton* CancelBtn;

  // The dialog's own copy of the structure (a record too large for the
  // stack) and the name the chooser offers.
  std::unique_ptr<morvelan::tvzd> BrovUVzd;
  std::string BrovUFileName;
  std::string SaveInitialDir;

  // Shows the dialog for a structure; true when a control file was written.
  bool Proved(const morvelan::tvzd& v, const std::string& fileName);
  void NastavDlg();
  void PrectiDlg(morvelan::tpcrhead& header, morvelan::TPcrJob& job);
  // PrectiDlg without the preset section: the space group, the data format
  // and the code and pattern switches only. A program that chooses the
  // preset itself and has built header and job for its phases already
  // (the control-file list) applies these.
  void PrectiSwitches(morvelan::tpcrhead& header);
  // The save chooser, then the control file; true when written.
  bool Uloz();
  void FormCreate();
  void FormPaint();
  void FillPcrParSections(const std::string& file);
  void ShowPcrParSection(const std::string& file);
  void ShowSectionChain(const std::string& section);
  // Without a parameter file, or one without sections: why, and the
  // built-in values the control file gets, as the keys of a section.
  void ShowBuiltInValues(const std::string& reason);
  std::string SelectedSection() const;

private:
  morvelan::TIniFile* chainIni_ = nullptr;
  int chainDepth_ = 0;
  bool saved_ = false;
  bool firstPaintDone_ = false;
};

}  // namespace ui
