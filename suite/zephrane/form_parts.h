// Small builders of the tight-binding program's windows: named controls
// added to a layout (the object name is the component's name).
#pragma once
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include "suite/ui/widgets.h"

namespace zephrane {

inline ui::TSpinEdit* AddSpin(QWidget* parent, QLayout* row, const char* name, int min, int max, int value,
                              const char* hint = nullptr) {
  auto* s = new ui::TSpinEdit(parent, name);
  s->SetMinValue(min);
  s->SetMaxValue(max);
  s->SetValue(value);
  if (hint) s->setToolTip(hint);
  row->addWidget(s);
  return s;
}

inline QLabel* AddLabel(QWidget* parent, QLayout* row, const char* name, const char* caption = "") {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(name);
  row->addWidget(l);
  return l;
}

inline QPushButton* AddButton(QWidget* parent, QLayout* row, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  row->addWidget(b);
  return b;
}

}  // namespace zephrane
