// Pieces Tarvello's dialogs share: one instance of each dialog, made on
// first use and destroyed at program end, and the OK / Cancel button row.
#pragma once
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "suite/common/messages.h"
#include "suite/ui/forms.h"

namespace morvelan::tarvello::forms {

template <class T>
struct SharedDialog {
  static T*& Instance() {
    static T* p = nullptr;
    return p;
  }
  static T& Get() {
    if (!Instance()) Instance() = new T;
    return *Instance();
  }
  static void Destroy() {
    delete Instance();
    Instance() = nullptr;
  }
};

// "OK" (modal result 1) and "Cancel" (2) in a row at the form's bottom.
inline void AddOkCancel(ui::TForm& form, QPushButton*& ok, QPushButton*& cancel) {
  auto* row = new QHBoxLayout;
  ok = new QPushButton("OK", &form);
  ok->setObjectName("OKBtn");
  cancel = new QPushButton("Cancel", &form);
  cancel->setObjectName("CancelBtn");
  row->addWidget(ok);
  row->addWidget(cancel);
  form.Layout()->addLayout(row);
  form.BindModalButton(ok, mrOk);
  form.BindModalButton(cancel, mrCancel);
}

}  // namespace morvelan::tarvello::forms
