// TSavPdfDlg, the card-database builder dialog ("Create PDF1 - Diffrac AT"):
// the controls over CardDatabaseBuilder (suite/common/card_builder.h), which
// holds the card list, the filters, the build and the report.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "suite/common/card_builder.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace morvelan {

class TSavPdfDlg : public ui::TForm {
  Q_OBJECT
public:
  explicit TSavPdfDlg(QWidget* parent = nullptr);

  CardDatabaseBuilder Builder;
  std::string PdfFolder;  // the program's PDF folder, where the target dialog starts
  std::string PndFolder;  // where the card-file choosers start (empty: the chooser's own choice)

  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  ui::TMemo* Memo1;
  QGroupBox* GroupBoxPnd;
  QPushButton* btnPndFiles;
  QPushButton* btnOpenDir;
  QPushButton* Button1;
  ui::TStringGrid* StringGridPnd;
  QGroupBox* GroupBoxPDF;
  QGroupBox* rgSubFile;
  std::array<QRadioButton*, 3> rgSubFileItems{};  // "All", "Inorganic", "PND only"
  QLabel* Label1;
  QComboBox* ComboBoxQuality;
  QGroupBox* GroupBox1;
  ui::TSpinEdit* SpinEdit1;
  ui::TSpinEdit* SpinEdit2;
  QCheckBox* CheckBox1;
  QCheckBox* cbExpandFileName;
  QCheckBox* cbUpravaForm;
  QCheckBox* cbUseLoadLimitTemp;
  QCheckBox* cbUseLoadLimitPres;

  // Prepares and shows the dialog (not modal).
  void Proved();
  void SelectionPDFAT(const std::string& target);
  void ListPndDir(const std::string& folder);
  void ListPndFiles(const std::vector<std::string>& files);
  void ClearPndList();
  void EnableBuilderControls(bool on);
  // The button handlers.
  void SaveClick();
  void PndFilesClick();
  void OpenDirClick();

private:
  void ReadControls();  // controls -> Builder
  void ShowState();     // Builder -> controls
};

}  // namespace morvelan
