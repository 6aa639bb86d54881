// The timed question (TOtazkaDlg): a yes/no question shown without being
// modal that keeps the window messages flowing while it waits, counts down
// in its caption and answers No by itself after 60 s. The waiting loop is
// plain code over a small form interface; the Qt form implements it and
// tests script the answers at chosen clock times.
#pragma once

#include <string>
#include <vector>

namespace crandel {

enum class QuestionAnswer { None, Yes, No };

// What the loop needs of the question's form.
class TimedQuestionForm {
 public:
  virtual ~TimedQuestionForm() = default;
  // Shows the form (not modally) with the memo's lines.
  virtual void ShowQuestion(const std::vector<std::string>& memo) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void CloseQuestion() = 0;
};

// Seconds a question waits for its answer.
constexpr double Question_Wait_Sec = 60.0;

// The form's one answer, shared by a question asked while another is open.
struct TOtazkaDlg_Type {
  QuestionAnswer Answer = QuestionAnswer::None;
  TimedQuestionForm* Form = nullptr;  // not owned; nullptr: nothing is shown
  void reset() { *this = TOtazkaDlg_Type{}; }
};
inline TOtazkaDlg_Type TOtazkaDlg;

// The form's events: FormShow clears the answer; the buttons set it and do
// not close the form.
void FormShow();
void ButtonYesClick();
void ButtonNoClick();

// Asks and waits; true only for the answer Yes.
bool Proved(const std::string& question);
// The waiting loop: the answer given, or No once the time is up.
QuestionAnswer Cekani();

}  // namespace crandel
