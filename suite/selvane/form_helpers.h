// Small builders of the program's form controls.
#pragma once
#include <QPushButton>

#include "suite/ui/widgets.h"

namespace morvelan::selvane {

// A spin edit with its object name, range and value.
inline ui::TSpinEdit* NewSpinEdit(QWidget* parent, const char* name, int lo, int hi, int value) {
  auto* s = new ui::TSpinEdit(parent, name);
  s->SetMinValue(lo);
  s->SetMaxValue(hi);
  s->SetValue(value);
  return s;
}

// A push button with its object name and caption.
inline QPushButton* NewButton(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}

}  // namespace morvelan::selvane
