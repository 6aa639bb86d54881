// The text viewer's window TFormLumbrek1: a file shown read-only in a
// fixed-pitch memo, the window fitted to the text, the caret's row, column,
// position and character in the status bar, an edit mode with TeX or HTML
// sub- and superscript marks and "Save As", and one viewer per file: a
// viewer started with a file asks any other viewer of that file to close.
#pragma once
#include <string>
#include <vector>

#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QAction;
class QLocalServer;
class QToolBar;
class QToolButton;

namespace lumbrek {

constexpr int MaxLines = 100000;

class TFormLumbrek1 : public ui::TForm {
  Q_OBJECT
public:
  explicit TFormLumbrek1(QWidget* parent = nullptr);
  ~TFormLumbrek1() override;

  ui::TMemo* Memo1;
  ui::TStatusBar* StatusBar1;
  QToolBar* ToolBar1;
  QToolButton *ToolButton1, *ToolButton3, *ToolButton4, *ToolButton6;

  std::string ProgramLine;
  std::string FileName;
  double Scale = 1.0;
  bool EditMode = false;
  int LinesRead = 0;

  void FormCreate();
  // The first paint: the file of the command line, then the other viewers
  // of that file are asked to close.
  void FormPaint(const std::vector<std::string>& args);
  // Loads a file; false (the reason pending) when it cannot be opened.
  bool VypisSoubor(const std::string& fileName);
  void KursorPos();
  void CopyAllText();
  void miEdit1Click();
  bool SaveTextAs(const std::string& fileName);
  void InsertTagPair(bool sup);
  // Asks another viewer of the file to close and becomes the file's viewer.
  void ZavriStejny(const std::string& fileName);
  // The local socket name of a file's viewer: SHA-256 (hex) of the user id
  // and the file's canonical path.
  static std::string ViewerSocketName(const std::string& fileName);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QAction* miEdit1 = nullptr;
  QLocalServer* server_ = nullptr;
};

}  // namespace lumbrek
