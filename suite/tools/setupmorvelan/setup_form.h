// The installer's window TForm1: the program folder, the extension check
// lists, the card catalogue, the description and the log; SETUP and
// Uninstall run the sequences of setup_logic.h over the window's state.
#pragma once
#include <string>
#include <vector>

#include "suite/tools/setupmorvelan/setup_logic.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace setupmorvelan {

class TForm1 : public ui::TForm {
  Q_OBJECT
public:
  explicit TForm1(QWidget* parent = nullptr);

  QPushButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *Button7;
  QGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
  QLabel *Label4, *Label5;
  QCheckBox* cbPDF;
  std::array<ui::TCheckListBox*, 3> CheckLists{};
  ui::TMemo *Memo1, *Memo2;

  // The start with the command line, the working folder and the home folder.
  void FormCreate(const std::vector<std::string>& args, const std::string& workingDir, const std::string& homeDir);
  void DeriveSetupPaths();
  void ChooseProgramFolder(int kind);
  void SetPdfCatalogue(const std::string& path);
  void cbPDFClick();
  void Button1Click();  // SETUP
  void Button3Click();  // Uninstall
  void BeginSetupWork();
  void EndSetupWork();
  std::vector<std::string> LogLines() const { return Memo2->Lines.All(); }
  SetupPaths Paths;
  HomeFolders Home;

private:
  ::setupmorvelan::CheckLists ReadLists() const;
  void ShowLists(const ::setupmorvelan::CheckLists& lists);
  void ShowLog(const LogState& log);
  bool settingLists_ = false;
};

}  // namespace setupmorvelan
