// Drossel's window TForm1: a file browser, the selection list of at most
// eight structure files, the diffractometer types of "PcrPar.ini" and the
// commands that write one control file for the list.
#pragma once
#include <memory>
#include <string>

#include "suite/batch/control_list.h"
#include "suite/structure/pcr_records.h"
#include "suite/structure/dialogs/brovudlg.h"
#include "suite/ui/forms.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace drossel {

class TForm1 : public ui::TForm {
  Q_OBJECT
public:
  explicit TForm1(QWidget* parent = nullptr);

  QGroupBox* GroupBox1;
  QLabel* LabelDir;
  QListWidget* DirectoryListBox1;
  QComboBox* FilterComboBox1;
  QLineEdit* EditFile;
  QListWidget* FileListBox1;
  QListWidget *ListBox1, *ListBox2;
  QPushButton *btnAdd, *btnRemove, *btnSave, *btnExit, *btnParam;

  std::string SpgPath, SelvanePath, PcrParPath;
  std::string Directory;  // the folder the browser shows
  bool StartFailed = false;
  morvelan::tpcrhead PcrHeader;
  morvelan::TPcrJob PcrJob;
  // The control-file parameters dialog: its data format and its code and
  // pattern switches go into every saved file.
  std::unique_ptr<ui::TBrovUDlg> BrovUDlg;

  void FormCreate();
  void FormPaint();
  // Shows a folder: its subfolders and the files of the current mask.
  void ChangeDirectory(const std::string& dir);
  void FileListBox1Change();
  void btnAddClick();
  void btnRemoveClick();
  void btnSaveClick();
  // Shows the parameters dialog for viewing and setting (no save there).
  void btnParamClick();
  void Knofliky();
  // Writes the control file; returns the number of phases written.
  int Uloz();

private:
  SelectionList list_;
  std::string cursorFile_;  // full path of the file under the cursor
};

}  // namespace drossel
