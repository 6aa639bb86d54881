// The timed question's waiting loop (timed_question.h).
#include "suite/crandel/control/timed_question.h"

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"

namespace crandel {

void FormShow() { TOtazkaDlg.Answer = QuestionAnswer::None; }
void ButtonYesClick() { TOtazkaDlg.Answer = QuestionAnswer::Yes; }
void ButtonNoClick() { TOtazkaDlg.Answer = QuestionAnswer::No; }

QuestionAnswer Cekani() {
  const double start = morvelan::TimeSec();
  while (true) {
    const double remaining = Question_Wait_Sec - (morvelan::TimeSec() - start);
    if (TOtazkaDlg.Form)
      TOtazkaDlg.Form->SetCaption(morvelan::FormatText("      Left %2.0f s to answer", remaining));
    // A question asked from here (the stop question during the pause
    // question) shares the answer, so its answer ends this loop too.
    morvelan::ProcessMessages();
    if (remaining < 0.0 || TOtazkaDlg.Answer != QuestionAnswer::None) break;
  }
  if (TOtazkaDlg.Answer == QuestionAnswer::None) TOtazkaDlg.Answer = QuestionAnswer::No;
  return TOtazkaDlg.Answer;
}

bool Proved(const std::string& question) {
  TimedQuestionForm* form = TOtazkaDlg.Form;
  if (form) form->ShowQuestion({"", question});
  FormShow();
  const QuestionAnswer answer = Cekani();
  if (form) form->CloseQuestion();
  return answer == QuestionAnswer::Yes;
}

}  // namespace crandel
