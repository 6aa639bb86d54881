// The fit memo window: three read-only memos that the peak fit fills, placed
// below the peak-fit dialog across the screen.
#pragma once
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace morvelan::tarvello::forms {

class TFitMemoDlg : public ui::TForm {
  Q_OBJECT
public:
  explicit TFitMemoDlg(QWidget* parent = nullptr);
  ui::TMemo* Memo1;  // upper half
  ui::TMemo* Memo2;  // lower half
  ui::TMemo* Memo3;  // hidden, the whole client area
  // Visibility remembered by the peak fit while it hides the window.
  bool WasVisible = false;
  // The window's rectangle for a screen and the peak-fit dialog's top and
  // height: full width less 20 at left 10, top below the dialog but not
  // lower than the screen height less the window's height.
  static QRect Placement(const QRect& screen, int dialogTop, int dialogHeight, int height);
  void PlaceBelow(int dialogTop, int dialogHeight);
  // Memo1 the upper half, Memo2 the same height one pixel below, Memo3 all.
  void LayoutMemos();

protected:
  void resizeEvent(QResizeEvent* e) override;
};

TFitMemoDlg& FitMemoDlg();
void DestroyFitMemoDlg();

}  // namespace morvelan::tarvello::forms
