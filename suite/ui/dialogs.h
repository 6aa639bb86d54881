// The small forms every suite program compiles in: the About box, the
// integer input dialog and the progress window. Each program has one of
// each, created on first use (AboutUBox(), InCisloDlg(), ProgresDlg()).
#pragma once
#include <string>
#include <vector>

#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace ui {

// Which About box: most programs show the standard one; the setup program
// draws its rules with '=' and names other Windows versions; the two x64
// desktop programs name their build tools and the system line.
enum TAboutVariant { avStandard, avSetup, avDesktopX64 };

class TAboutUBox : public TForm {
  Q_OBJECT
public:
  explicit TAboutUBox(QWidget* parent = nullptr);
  QLabel* Label2;   // the program line, bold blue
  QLabel* Label1;   // "Morvelan Software"
  TMemo* Memo1;     // author information
  TMemo* Memo2;     // program information
  QPushButton* Button1;   // the suite's web address
  QPushButton* OKButton;
  QLabel* ProgramIcon;

  // Fills the labels and memos; `toolLines` are the x64 variant's two lines
  // naming the tools the program was built with.
  void InitU(const std::string& programLine, const std::string& buildDate, TAboutVariant variant = avStandard,
             const std::vector<std::string>& toolLines = {});
  // The rule of a memo: (memo width / character width) - 2 rule characters.
  std::string RuleFor(TMemo* memo, bool equalsSigns) const;
  // Button1: opens the web address with the program associated with html
  // (else htm); nothing when there is none.
  void OpenWebAddress();
};

class TInCisloDlg : public TForm {
  Q_OBJECT
public:
  explicit TInCisloDlg(QWidget* parent = nullptr);
  TSpinEdit* SpinEdit1;
  QLabel* Label1;
  QLabel* LabelMinMax;
  QPushButton* OKButton;
  QPushButton* CancelButton;
};

class TProgresDlg : public TForm {
  Q_OBJECT
public:
  explicit TProgresDlg(QWidget* parent = nullptr);
  QProgressBar* ProgressBar1;
  int Step = 1;
  void Zacni(const std::string& text, int steps);
  void Postup();
  void PostupStr(const std::string& text);
  void Skonci();
  int Position() const;
  int Maximum() const;
};

TAboutUBox& AboutUBox();
TInCisloDlg& InCisloDlg();
TProgresDlg& ProgresDlg();
// Destroys the program's shared dialogs (and the diagnostics window and the
// chart helper's form). The first of them created registers this with the
// QApplication, whose destructor calls it; a program (or test) whose
// QApplication is never destroyed calls it before exit.
void DestroySharedDialogs();
// Registers DestroySharedDialogs with the running QApplication (once).
void RegisterSharedDialogCleanup();

}  // namespace ui
