// The macro dialog (macrodlg.h).
#include "suite/tarvello/forms/macrodlg.h"

#include <QApplication>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTextBlock>

#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/macrou.h"
#include "suite/ui/qt_text.h"

namespace morvelan::tarvello::forms {

TMacroDlg& MacroDlg() { return SharedDialog<TMacroDlg>::Get(); }
void DestroyMacroDlg() {
  SharedDialog<TMacroDlg>::Destroy();
  Macro.Changed = nullptr;
  Macro.ProcessMessages = nullptr;
}

namespace {

std::vector<std::string> Lines(const QPlainTextEdit* memo) {
  std::vector<std::string> v;
  for (QTextBlock b = memo->document()->firstBlock(); b.isValid(); b = b.next()) v.push_back(ui::S(b.text()));
  if (v.size() == 1 && v[0].empty()) v.clear();
  return v;
}

QString Joined(const std::vector<std::string>& lines) {
  std::string t;
  for (size_t k = 0; k < lines.size(); ++k) t += (k ? "\n" : "") + lines[k];
  return ui::Q(t);
}
}  // namespace

TMacroDlg::TMacroDlg(QWidget* parent) : ui::TForm(parent, "MacroDlg") {
  SetCaption("Tarvello Macro");
  resize(742, 520);
  auto* row = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setFont(QFont("Consolas"));
  MemoLog = new QPlainTextEdit(this);
  MemoLog->setObjectName("MemoLog");
  MemoLog->setFrameShape(QFrame::NoFrame);
  MemoLog->setReadOnly(true);
  left->addWidget(Memo1, 2);
  left->addWidget(MemoLog, 1);
  auto* right = new QVBoxLayout;
  GroupRun = new QGroupBox(" Run ", this);
  auto* run = new QVBoxLayout(GroupRun);
  RunBtn = NamedButton(GroupRun, run, "RunBtn", "Run");
  StepBtn = NamedButton(GroupRun, run, "StepBtn", "Step");
  GroupCommands = new QGroupBox(" Commands ", this);
  auto* cmd = new QVBoxLayout(GroupCommands);
  MergeBtn = NamedButton(GroupCommands, cmd, "MergeBtn", "Merge");
  TimesBtn = NamedButton(GroupCommands, cmd, "TimesBtn", "Times");
  RemoveKbWaBtn = NamedButton(GroupCommands, cmd, "RemoveKbWaBtn", "RemoveKbWa");
  ChangeStepBtn = NamedButton(GroupCommands, cmd, "ChangeStepBtn", "Change Step");
  NameExtendBtn = NamedButton(GroupCommands, cmd, "NameExtendBtn", "Name extend");
  right->addWidget(GroupRun);
  right->addWidget(GroupCommands);
  right->addStretch();
  CloseBtn = NamedButton(this, right, "CloseBtn", "Close");
  row->addLayout(left, 1);
  row->addLayout(right);
  Layout()->addLayout(row);
  BindModalButton(CloseBtn, mrCancel);
  connect(RunBtn, &QPushButton::clicked, this, [this] { RunClick(); });
  connect(StepBtn, &QPushButton::clicked, this, [this] { StepClick(); });
  connect(MergeBtn, &QPushButton::clicked, this, [this] { AppendTemplate(MacroTemplateMerge); });
  connect(TimesBtn, &QPushButton::clicked, this, [this] { AppendTemplate(MacroTemplateTimes); });
  connect(RemoveKbWaBtn, &QPushButton::clicked, this, [this] { AppendTemplate(MacroTemplateRemoveKbWa); });
  connect(ChangeStepBtn, &QPushButton::clicked, this, [this] { AppendTemplate(MacroTemplateChangeStep); });
  connect(NameExtendBtn, &QPushButton::clicked, this, [this] { AppendTemplate(MacroTemplateNameExtend); });
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
    if (!updating_) Macro.Editor = Lines(Memo1);
  });
  Macro.Changed = [this] { ShowState(); };
  Macro.ProcessMessages = [] { QApplication::processEvents(); };
  ShowState();
}

void TMacroDlg::ShowState() {
  updating_ = true;
  if (Lines(Memo1) != Macro.Editor) Memo1->setPlainText(Joined(Macro.Editor));
  if (Lines(MemoLog) != Macro.Log) MemoLog->setPlainText(Joined(Macro.Log));
  updating_ = false;
}

void TMacroDlg::SetRunning(bool on) {
  for (QWidget* w : {static_cast<QWidget*>(RunBtn), static_cast<QWidget*>(StepBtn),
                     static_cast<QWidget*>(CloseBtn), static_cast<QWidget*>(GroupRun),
                     static_cast<QWidget*>(GroupCommands)})
    w->setEnabled(!on);
}

void TMacroDlg::RunClick() {
  Macro.Editor = Lines(Memo1);
  SetRunning(true);
  MacroRun();
  SetRunning(false);
}

void TMacroDlg::StepClick() {
  Macro.Editor = Lines(Memo1);
  SetRunning(true);
  MacroStep(Memo1->textCursor().blockNumber());
  SetRunning(false);
  Memo1->setFocus();
}

void TMacroDlg::AppendTemplate(const char* line) {
  Macro.Editor = Lines(Memo1);
  Macro.Editor.push_back(line);
  ShowState();
}

}  // namespace morvelan::tarvello::forms
