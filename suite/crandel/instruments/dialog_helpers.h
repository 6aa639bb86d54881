// Small helpers of the instrument dialogs: a widget given its form name, a
// captioned group box with its grid, and a memo refilled from the driver's
// reply box.
#pragma once

#include <QGridLayout>
#include <QGroupBox>
#include <initializer_list>
#include <string>
#include <vector>

#include "suite/ui/widgets.h"

namespace crandel {

template <typename W>
W* named(W* w, const char* name) {
  w->setObjectName(name);
  return w;
}

// A group box of the dialog under its caption and form name; `grid` receives
// the box's own layout. Disabling the box disables what it holds.
inline QGroupBox* group(QWidget* parent, const char* caption, const char* name, QGridLayout*& grid) {
  auto* g = named(new QGroupBox(caption, parent), name);
  grid = new QGridLayout(g);
  return g;
}

// Widgets side by side in one row of a grid, from `column` on.
inline void add_row(QGridLayout* grid, int row, std::initializer_list<QWidget*> widgets, int column = 0) {
  for (QWidget* w : widgets) grid->addWidget(w, row, column++);
}

inline void show_lines(ui::TMemo* memo, const std::vector<std::string>& lines) {
  memo->Lines.Clear();
  for (const std::string& line : lines) memo->Lines.Add(line);
}

}  // namespace crandel
