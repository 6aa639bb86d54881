// The main window's mouse and keys over the chart: the mouse panels and the
// mouse position in axis values, and the key tables of the chart.
#include <Qt>

#include "suite/common/unit_pom.h"
#include "suite/tarvello/forms/tarvelloform.h"
#include "suite/tarvello/grafkeys.h"
#include "suite/tarvello/statustexts.h"

namespace morvelan::tarvello::forms {

void TTarvelloForm::BindChartEvents() {
  DBChart1->OnMouseMove = [this](unsigned, int x, int y) {
    if (Tarvello.Slots.XrdCount == 0 || (x == MouseX && y == MouseY)) return;
    MousePosLabel(x, y);
  };
  OnKeyDown = [this](int& key, unsigned shift) { ChartKeyDown(key, shift); };
  OnKeyPress = [this](char& key) { ChartKeyPress(key); };
}

void TTarvelloForm::MousePosLabel(int x, int y) {
  MouseX = x;
  MouseY = y;
  const QRect r = DBChart1->ChartRect();
  MouseInChart = x > r.left() && x < r.right() && y > r.top() && y < r.bottom();
  if (!MouseInChart) return;
  TPeakNavigation& nav = Tarvello.Nav;
  nav.MouseX = DBChart1->BottomAxis().CalcPosPoint(x);
  nav.MouseY = DBChart1->LeftAxis().CalcPosPoint(y);
  const std::array<std::string, 4> p = MousePanelTexts(nav.MouseX, nav.MouseY);
  for (int i = 0; i < 4; ++i) ui::StatusPanelGrow(StatusBarMouse, 5 + i, p[static_cast<size_t>(i)]);
  nav.XrdStepIndex = -1;
}

void TTarvelloForm::ChartKeyDown(int& key, unsigned shift) {
  if (!MouseInChart) return;
  ChartKey k = ChartKey::Other;
  switch (key) {
    case Qt::Key_Left: k = ChartKey::Left; break;
    case Qt::Key_Right: k = ChartKey::Right; break;
    case Qt::Key_Up: k = ChartKey::Up; break;
    case Qt::Key_Down: k = ChartKey::Down; break;
    case Qt::Key_Delete: k = ChartKey::Delete; break;
    case Qt::Key_PageDown: k = ChartKey::PageDown; break;
    case Qt::Key_Insert: k = ChartKey::Insert; break;
    case Qt::Key_PageUp: k = ChartKey::PageUp; break;
    case Qt::Key_Home: k = ChartKey::Home; break;
    case Qt::Key_End: k = ChartKey::End; break;
    case Qt::Key_Backspace: k = ChartKey::Backspace; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: k = ChartKey::Enter; break;
    default: break;
  }
  tarvello::ChartKeyDown(k, (shift & ssCtrl) != 0, (shift & ssShift) != 0);
  SyncChart();
}

void TTarvelloForm::ChartKeyPress(char& key) {
  if (!MouseInChart) return;
  tarvello::ChartKeyPress(key);
  SyncChart();
}

}  // namespace morvelan::tarvello::forms
