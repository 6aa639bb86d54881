// Small helpers of the instrument dialogs: a widget given its form name, and
// a memo refilled from the driver's reply box.
#pragma once

#include <string>
#include <vector>

#include "suite/ui/widgets.h"

namespace crandel {

template <typename W>
W* named(W* w, const char* name) {
  w->setObjectName(name);
  return w;
}

inline void show_lines(ui::TMemo* memo, const std::vector<std::string>& lines) {
  memo->Lines.Clear();
  for (const std::string& line : lines) memo->Lines.Add(line);
}

}  // namespace crandel
