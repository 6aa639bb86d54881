// The check that every text a window shows is whole: buttons, check boxes,
// labels (status panels among them), the numbers of spin boxes, the current
// texts of combo boxes, tab captions, group titles and chart legends are
// measured as the style lays them out, the way the grids' report measures a
// cell; a text that a widget stacked above hides, and a window that lies
// partly outside the screen, and legend entries without a name, are found
// too. The desktop-program test reads
// the report ("<picture>.texts") and fails on any finding.
#pragma once
#include <string>
#include <vector>

class QWidget;

namespace ui {

struct TextFinding {
  std::string kind;    // "cut", "covered", "off-screen", or "empty" (a legend entry without a name)
  std::string widget;  // window / class and object name
  std::string text;
  int need = 0, room = 0;  // pixels (cut), or the window's extent and the screen's
  std::string detail{};    // what a placement finding measured
};

// Findings over the window and every visible widget in it.
std::vector<TextFinding> FindCutTexts(QWidget* window);
// The report of every visible top-level window: one line per finding,
// "<kind> <widget> \"<text>\" needs N px, has M", and "texts: <widgets
// measured>" last.
void WriteTextReport(const std::string& file);

}  // namespace ui
