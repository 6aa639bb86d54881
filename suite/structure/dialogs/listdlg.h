// The list-selection dialog: a list of texts above OK and Cancel. Creating
// it installs the structure library's list choice (phase choices of the
// engine's files, atom and element choices of the structure program).
#pragma once
#include <string>
#include <vector>

#include "suite/ui/forms.h"

class QListWidget;
class QPushButton;

namespace ui {

class TListDlg : public TForm {
  Q_OBJECT
public:
  explicit TListDlg(QWidget* parent = nullptr);
  ~TListDlg() override;

  QListWidget* ListBox1;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

  // Sets ListDlgReady and installs the list choice (run by the form's
  // creation).
  void FormCreate();
  // OK becomes the default button, the list takes the focus, the dialog runs
  // modally; returns the modal result.
  int Ukaz();
  // A double click in the list is OK.
  void ListBox1DblClick();
  // The list choice through this dialog: 1-based entry, 0 for Cancel.
  int Choose(const std::string& caption, const std::vector<std::string>& items, int selected);
};

}  // namespace ui
