// The fit memo window.
#include "suite/tarvello/forms/fitmemo.h"
#include "suite/tarvello/forms/dialog_parts.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>

namespace morvelan::tarvello::forms {

TFitMemoDlg& FitMemoDlg() { return SharedDialog<TFitMemoDlg>::Get(); }
void DestroyFitMemoDlg() { SharedDialog<TFitMemoDlg>::Destroy(); }

TFitMemoDlg::TFitMemoDlg(QWidget* parent) : ui::TForm(parent, "FitMemoDlg") {
  // The memos are placed by hand on every resize, not by the layout.
  Memo1 = new ui::TMemo(this, "Memo1");
  Memo2 = new ui::TMemo(this, "Memo2");
  Memo3 = new ui::TMemo(this, "Memo3");
  for (ui::TMemo* m : {Memo1, Memo2, Memo3}) {
    m->SetReadOnly(true);
    m->SetWordWrap(false);
  }
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo3->hide();
  LayoutMemos();
}

QRect TFitMemoDlg::Placement(const QRect& screen, int dialogTop, int dialogHeight, int height) {
  const int top = std::min(dialogTop + dialogHeight, screen.height() - height);
  return QRect(10, top, screen.width() - 20, height);
}

void TFitMemoDlg::PlaceBelow(int dialogTop, int dialogHeight) {
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  setGeometry(Placement(s->geometry(), dialogTop, dialogHeight, height()));
}

void TFitMemoDlg::LayoutMemos() {
  const int w = width(), half = height() / 2;
  Memo1->setGeometry(0, 0, w, half);
  Memo2->setGeometry(0, half + 1, w, half);
  Memo3->setGeometry(0, 0, w, height());
}

void TFitMemoDlg::resizeEvent(QResizeEvent* e) {
  ui::TForm::resizeEvent(e);
  LayoutMemos();
}

}  // namespace morvelan::tarvello::forms
