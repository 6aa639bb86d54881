// The Qt form of the timed question (caption "Otazka"; always on top,
// centred): a read-only yellow memo in bold Tahoma 16, centred, and the
// buttons "Yes" (default) and "No" (cancel), which answer without closing.
// Creating it makes it the form the question loop shows.
#pragma once

#include <QPushButton>

#include "suite/crandel/control/timed_question.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace crandel {

class TOtazkaDlgForm : public ui::TForm, public TimedQuestionForm {
  Q_OBJECT
 public:
  explicit TOtazkaDlgForm(QWidget* parent = nullptr);
  ~TOtazkaDlgForm() override;

  ui::TMemo* Memo1;
  QPushButton* ButtonYes;
  QPushButton* ButtonNo;

  void ShowQuestion(const std::vector<std::string>& memo) override;
  void SetCaption(const std::string& caption) override { ui::TForm::SetCaption(caption); }
  void CloseQuestion() override { close(); }
};

}  // namespace crandel
