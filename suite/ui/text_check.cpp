// Finds the texts a window shows cut, hidden under another widget, or
// outside the screen: each widget's text is measured in its font against
// the room its style gives it, as the grids' report measures a cell.
#include "suite/ui/text_check.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QToolButton>
#include <cmath>
#include <fstream>

#include "suite/ui/chart.h"

namespace ui {

namespace {

std::string Name(const QWidget* w) {
  const QWidget* win = w->window();
  std::string name = win->objectName().isEmpty() ? win->metaObject()->className() : win->objectName().toStdString();
  if (w == win) return name;
  name += "/";
  name += w->metaObject()->className();
  if (!w->objectName().isEmpty()) name += " " + w->objectName().toStdString();
  return name;
}

// The text as drawn: a single "&" marks a mnemonic and is not shown, "&&"
// shows one.
QString Shown(const QString& text, bool mnemonic) {
  if (!mnemonic) return text;
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      out += text[i];
      continue;
    }
    out += text[i];
  }
  return out;
}

int Advance(const QFont& font, const QString& text) {
  const QFontMetricsF m(font);
  double widest = 0;
  for (const QString& line : text.split('\n')) widest = std::max(widest, m.horizontalAdvance(line));
  return static_cast<int>(std::ceil(widest));
}

// A visible widget stacked above `w` (a later sibling of it or of one of
// its ancestors inside the window) that paints over the rectangle (in w's
// coordinates). Plain containers that paint nothing do not count.
const QWidget* CoveringWidget(const QWidget* w, const QRect& rect) {
  const QWidget* a = w;
  QRect r = rect;
  while (a && !a->isWindow() && a->parentWidget()) {
    const QWidget* parent = a->parentWidget();
    const QRect inParent = r.translated(a->pos());
    const QObjectList& kids = parent->children();
    bool above = false;
    for (const QObject* o : kids) {
      if (o == a) {
        above = true;
        continue;
      }
      if (!above || !o->isWidgetType()) continue;
      const auto* s = static_cast<const QWidget*>(o);
      if (!s->isVisible() || s->isWindow()) continue;
      const bool paints = s->autoFillBackground() || s->testAttribute(Qt::WA_OpaquePaintEvent) ||
                          s->testAttribute(Qt::WA_StyledBackground) ||
                          (qobject_cast<const QFrame*>(s) && static_cast<const QFrame*>(s)->frameShape() != QFrame::NoFrame) ||
                          qobject_cast<const QAbstractButton*>(s) || qobject_cast<const QLabel*>(s);
      if (paints && s->geometry().intersects(inParent)) return s;
    }
    r = inParent;
    a = parent;
  }
  return nullptr;
}

class Checker {
public:
  std::vector<TextFinding> found;
  int measured = 0;

  // `room` is the rectangle the style gives the text (widget coordinates),
  // `need` the text's width; the text is drawn from `room`'s left, or
  // centred in it.
  void Check(const QWidget* w, const QString& text, int need, QRect room, bool centred, int needHeight = 0) {
    if (text.trimmed().isEmpty()) return;
    ++measured;
    const std::string t = text.toStdString();
    if (need > room.width()) {
      found.push_back({"cut", Name(w), t, need, room.width()});
      return;
    }
    if (needHeight > room.height() + 1) {
      found.push_back({"cut", Name(w), t, needHeight, room.height()});
      return;
    }
    // The text's own line (or lines), centred upright in its room.
    const int lineHeight = std::min(room.height(), std::max(needHeight, QFontMetrics(w->font()).height()));
    QRect drawn(centred ? room.x() + (room.width() - need) / 2 : room.x(),
                room.y() + (room.height() - lineHeight) / 2, need, lineHeight);
    // The text must lie inside every parent up to the window.
    QRect clipped = drawn;
    bool scrolledOut = false;
    const QWidget* a = w;
    QPoint offset(0, 0);
    while (a && !a->isWindow()) {
      const QWidget* p = a->parentWidget();
      if (!p) break;
      offset += a->pos();
      // What a scroll area's view hides where it scrolls is reached by
      // scrolling, not cut: the view's edge clips only across a direction
      // it cannot scroll.
      const auto* area = p->parentWidget() ? qobject_cast<const QScrollArea*>(p->parentWidget()) : nullptr;
      if (area && area->viewport() == p) {
        QRect view = p->rect().translated(-offset);
        scrolledOut = !view.contains(drawn);
        if (area->verticalScrollBar()->maximum() > 0) view.setTop(clipped.top()), view.setBottom(clipped.bottom());
        if (area->horizontalScrollBar()->maximum() > 0) view.setLeft(clipped.left()), view.setRight(clipped.right());
        clipped &= view;
        break;
      }
      clipped &= p->rect().translated(-offset);
      a = p;
    }
    if (clipped != drawn) {
      // Cut at the side, or (the same width kept) at the top or bottom.
      if (clipped.width() == drawn.width())
        found.push_back({"cut", Name(w), t, drawn.height(), std::max(clipped.height(), 0), "in height"});
      else
        found.push_back({"cut", Name(w), t, drawn.width(), std::max(clipped.width(), 0)});
      return;
    }
    // Scrolled out of its view, nothing lies over it once it is scrolled in.
    if (scrolledOut) return;
    if (const QWidget* s = CoveringWidget(w, drawn)) {
      const QWidget* top = w->window();
      const QRect at(w->mapTo(top, drawn.topLeft()), drawn.size()), over(s->mapTo(top, QPoint(0, 0)), s->size());
      auto span = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
      };
      const QWidget* p = w->parentWidget();
      const QRect in = p ? QRect(p->mapTo(top, QPoint(0, 0)), p->size()) : QRect();
      found.push_back({"covered", Name(w) + " under " + Name(s), t, drawn.width(), 0,
                       "at " + span(at) + " under " + span(over) + " (in " + span(in) + ", the widget " +
                           span(QRect(w->mapTo(top, QPoint(0, 0)), w->size())) + ")"});
    }
  }

  void Widget(const QWidget* w) {
    QStyle* st = w->style();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
      const QString text = Shown(b->text(), true);
      const int need = Advance(b->font(), text);
      QStyleOptionButton opt;
      opt.initFrom(b);
      opt.text = b->text();
      opt.icon = b->icon();
      opt.iconSize = b->iconSize();
      if (qobject_cast<const QCheckBox*>(b)) {
        Check(w, text, need, st->subElementRect(QStyle::SE_CheckBoxContents, &opt, b), false);
      } else if (qobject_cast<const QRadioButton*>(b)) {
        Check(w, text, need, st->subElementRect(QStyle::SE_RadioButtonContents, &opt, b), false);
      } else if (const auto* tb = qobject_cast<const QToolButton*>(b)) {
        if (tb->toolButtonStyle() == Qt::ToolButtonIconOnly && !tb->icon().isNull()) return;
        Check(w, text, need, b->rect().adjusted(2, 0, -2, 0), true);
      } else {
        QRect room = st->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        if (!b->icon().isNull()) room.setLeft(room.left() + b->iconSize().width() + 4);
        Check(w, text, need, room, true);
      }
      return;
    }
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
      if (l->text().isEmpty() || l->textFormat() == Qt::RichText ||
          (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
        return;
      const int m = l->margin();
      const QRect room = l->contentsRect().adjusted(m, m, -m, -m);
      const QFontMetrics fm(l->font());
      const QString text = Shown(l->text(), l->buddy() != nullptr);
      if (l->wordWrap()) {
        const QRect br = fm.boundingRect(QRect(0, 0, room.width(), 100000),
                                         Qt::TextWordWrap | Qt::TextExpandTabs, text);
        Check(w, text, std::min(br.width(), room.width()), room, false, br.height());
      } else {
        const QRect br = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::TextExpandTabs, text);
        const bool centred = l->alignment() & Qt::AlignHCenter;
        Check(w, text, Advance(l->font(), text), room, centred, br.height());
      }
      return;
    }
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
      // The number of a spin box (a text field of a form scrolls instead).
      if (!qobject_cast<const QAbstractSpinBox*>(e->parentWidget())) return;
      const QMargins tm = e->textMargins();
      const QRect room = e->contentsRect().adjusted(tm.left() + 2, 0, -tm.right() - 2, 0);
      Check(w, e->displayText(), Advance(e->font(), e->displayText()), room, false);
      return;
    }
    if (const auto* c = qobject_cast<const QComboBox*>(w)) {
      if (c->isEditable() || c->currentText().isEmpty()) return;
      QStyleOptionComboBox opt;
      opt.initFrom(c);
      opt.editable = false;
      opt.frame = c->hasFrame();
      opt.currentText = c->currentText();
      opt.subControls = QStyle::SC_All;
      const QRect room = st->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
      Check(w, c->currentText(), Advance(c->font(), c->currentText()), room.adjusted(2, 0, -2, 0), false);
      return;
    }
    if (const auto* t = qobject_cast<const QTabBar*>(w)) {
      for (int i = 0; i < t->count(); ++i) {
        if (!t->isTabVisible(i)) continue;
        const QString text = Shown(t->tabText(i), true);
        const QRect r = t->tabRect(i);
        // A caption cut short (elided) or a tab outside the bar.
        int need = Advance(t->font(), text) + st->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, t);
        if (!t->tabIcon(i).isNull()) need += t->iconSize().width() + 4;
        if (t->tabButton(i, QTabBar::RightSide)) need += t->tabButton(i, QTabBar::RightSide)->width();
        const int room = r.intersected(t->rect()).width();
        if (need > r.width() || room < r.width()) {
          ++measured;
          found.push_back({"cut", Name(w), text.toStdString(), need, std::min(room, r.width())});
        } else {
          Check(w, text, r.width(), r, false);
        }
      }
      return;
    }
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
      const QString text = Shown(g->title(), true);
      Check(w, text, Advance(g->font(), text) + 8, QRect(0, 0, g->width(), QFontMetrics(g->font()).height()), false);
      return;
    }
    if (const auto* chart = qobject_cast<const TChart*>(w)) {
      if (!chart->legend || !chart->legend->visible()) return;
      for (int r = 0; r < chart->legend->itemCount(); ++r) {
        QCPAbstractLegendItem* item = chart->legend->item(r);
        if (!item) continue;  // an empty cell of a legend laid in columns
        const QString text = QString::fromStdString(chart->LegendText(r));
        ++measured;
        if (QString(text).trimmed().isEmpty()) {
          found.push_back({"empty", Name(w) + " legend", "", 0, 0, "entry " + std::to_string(r + 1) + " has no name"});
          continue;
        }
        const QRect outer = item->outerRect();
        const QSize want = item->minimumOuterSizeHint();
        if (!chart->rect().contains(outer) || outer.width() < want.width() || outer.height() < want.height())
          found.push_back({"cut", Name(w) + " legend", text.toStdString(), want.width(), outer.width()});
      }
    }
  }
};

}  // namespace

std::vector<TextFinding> FindCutTexts(QWidget* window) {
  Checker c;
  c.Widget(window);
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->isWindow() || w->width() <= 0 || w->height() <= 0) continue;
    if (w->visibleRegion().isEmpty()) continue;  // scrolled away or hidden under its parent's edge
    c.Widget(w);
  }
  return c.found;
}

void WriteTextReport(const std::string& file) {
  std::ofstream out(file);
  int measured = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup) continue;
    ++measured;
    if (const QScreen* screen = w->screen()) {
      const QRect area = screen->availableGeometry(), frame = w->frameGeometry();
      if (!area.contains(frame))
        out << "off-screen " << Name(w) << " \"" << w->windowTitle().toStdString() << "\" spans " << frame.x() << ","
            << frame.y() << " " << frame.width() << "x" << frame.height() << ", the screen " << area.width() << "x"
            << area.height() << "\n";
    }
    for (const TextFinding& f : FindCutTexts(w)) {
      out << f.kind << " " << f.widget << " \"" << f.text << "\"";
      if (f.kind == "cut") out << " needs " << f.need << " px, has " << f.room;
      out << "\n";
    }
    measured += static_cast<int>(w->findChildren<QWidget*>().size());
  }
  out << "windows and widgets: " << measured << "\n";
}

}  // namespace ui
