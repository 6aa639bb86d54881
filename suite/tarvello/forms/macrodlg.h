// The "Tarvello Macro" dialog: the macro editor, the log, Run and Step and
// the five command-template buttons.
#pragma once
#include "suite/ui/forms.h"

class QGroupBox;
class QPlainTextEdit;
class QPushButton;

namespace morvelan::tarvello::forms {

class TMacroDlg : public ui::TForm {
public:
  explicit TMacroDlg(QWidget* parent = nullptr);
  QPlainTextEdit *Memo1, *MemoLog;
  QGroupBox *GroupRun, *GroupCommands;
  QPushButton *RunBtn, *StepBtn, *CloseBtn;
  QPushButton *MergeBtn, *TimesBtn, *RemoveKbWaBtn, *ChangeStepBtn, *NameExtendBtn;
  void RunClick();
  void StepClick();
  void AppendTemplate(const char* line);
  // The editor and log shown from the macro state.
  void ShowState();

private:
  void SetRunning(bool on);
  bool updating_ = false;
};

TMacroDlg& MacroDlg();
void DestroyMacroDlg();

}  // namespace morvelan::tarvello::forms
