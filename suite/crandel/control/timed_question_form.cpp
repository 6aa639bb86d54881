// The Qt form of the timed question (timed_question_form.h).
#include "suite/crandel/control/timed_question_form.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace crandel {

// The frame offers no close button, which leaves Yes, No and Escape as the form's ways to answer;
// without an answer the waiting loop runs to its time limit.
TOtazkaDlgForm::TOtazkaDlgForm(QWidget* parent) : ui::TForm(parent, "OtazkaDlg") {
  ui::TForm::SetCaption("Otazka");
  SetStayOnTop(true);
  setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
  setWindowFlag(Qt::WindowCloseButtonHint, false);
  Memo1 = new ui::TMemo(this, "Memo1");
  Memo1->SetReadOnly(true);
  Memo1->setFrameShape(QFrame::NoFrame);
  Memo1->setFocusPolicy(Qt::NoFocus);
  Memo1->setStyleSheet("QPlainTextEdit { background: #FFFF00; }");
  QFont font("Tahoma", 16);
  font.setBold(true);
  Memo1->setFont(font);
  ButtonYes = new QPushButton("Yes", this);
  ButtonYes->setObjectName("ButtonYes");
  ButtonYes->setDefault(true);
  ButtonNo = new QPushButton("No", this);
  ButtonNo->setObjectName("ButtonNo");
  Layout()->addWidget(Memo1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ButtonYes);
  buttons->addWidget(ButtonNo);
  Layout()->addLayout(buttons);
  connect(ButtonYes, &QPushButton::clicked, this, [] { ButtonYesClick(); });
  connect(ButtonNo, &QPushButton::clicked, this, [] { ButtonNoClick(); });
  // Escape is the cancel button's key.
  OnKeyDown = [](int& key, unsigned) {
    if (key == Qt::Key_Escape) {
      ButtonNoClick();
      key = 0;
    }
  };
  resize(420, 200);
  // Registered last, when the memo and buttons exist. A form created later takes the place over.
  TOtazkaDlg.Form = this;
}

TOtazkaDlgForm::~TOtazkaDlgForm() {
  // The test keeps the destruction of an older form from detaching a newer one that has registered
  // since. After this the loop goes on without showing anything.
  if (TOtazkaDlg.Form == this) TOtazkaDlg.Form = nullptr;
}

void TOtazkaDlgForm::ShowQuestion(const std::vector<std::string>& memo) {
  std::string text;  // the memo's lines, the first of them empty
  for (size_t k = 0; k < memo.size(); ++k) text += (k ? "\n" : "") + memo[k];
  Memo1->Lines.SetText(text);
  // Centring is a property of each text block, one per memo line, so it is set after the text is
  // in and repeated for every block.
  for (QTextBlock b = Memo1->document()->begin(); b.isValid(); b = b.next()) {
    QTextCursor c(b);
    QTextBlockFormat f = b.blockFormat();
    f.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(f);
  }
  ui::CenterForm(this);
  show();
  raise();
}

}  // namespace crandel
