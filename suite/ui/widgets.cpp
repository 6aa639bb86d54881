// Controls of the suite's forms, the diagnostics window and window helpers.
#include "suite/ui/widgets.h"

#include <QLayout>

#include <QTimer>

#include <QPointer>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionViewItem>
#include <QTextBlock>
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "suite/common/unit_pom.h"
#include "suite/ui/colors.h"
#include "suite/ui/dialogs.h"
#include "suite/ui/qt_text.h"

namespace ui {

using namespace morvelan;

namespace {
void SetName(QWidget* w, const std::string& name) {
  if (!name.empty()) w->setObjectName(Q(name));
}
}  // namespace

// ------------------------------------------------------------ status bar

TStatusBar::TStatusBar(QWidget* parent, const std::string& name) : QWidget(parent) {
  SetName(this, name);
  rowHeight_ = RowHeight();
  setFixedHeight(rowHeight_);
  setAutoFillBackground(true);
}

int TStatusBar::RowHeight() const { return QFontMetrics(font()).height() + 6; }

int TStatusBar::AddPanel(int width, const std::string& text) {
  auto* l = new QLabel(Q(text), this);
  l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  l->setProperty("panelWidth", width);
  l->setProperty("panelText", Q(text));
  l->show();
  panels_.push_back(l);
  Relayout();
  return PanelCount() - 1;
}

QLabel* TStatusBar::PanelLabel(int i) const {
  return i >= 0 && i < PanelCount() ? panels_[static_cast<size_t>(i)] : nullptr;
}

std::string TStatusBar::PanelText(int i) const {
  QLabel* l = PanelLabel(i);
  return l ? S(l->property("panelText").toString()) : std::string();
}

void TStatusBar::SetPanelText(int i, const std::string& text) {
  if (QLabel* l = PanelLabel(i)) {
    l->setProperty("panelText", Q(text));
    l->setText(Q(text));
    Relayout();
  }
}

int TStatusBar::PanelWidth(int i) const {
  QLabel* l = PanelLabel(i);
  return l ? l->property("panelWidth").toInt() : 0;
}

void TStatusBar::SetPanelWidth(int i, int width) {
  QLabel* l = PanelLabel(i);
  if (!l) return;
  l->setProperty("panelWidth", width);
  Relayout();
}

// The height the bar keeps: the one the program gave it (a fixed height),
// else its rows' height. Its current height is not it: a layout may have
// given it another one for the moment, and a window laid out from that left
// the bar at that height.
int TStatusBar::FixedHeight() const {
  const int h = minimumHeight();
  return h > 0 && h == maximumHeight() ? h : rows_ * rowHeight_;
}

QSize TStatusBar::sizeHint() const {
  int w = 0;
  for (const QLabel* l : panels_) w += std::max(l->property("panelWidth").toInt(), 0) + 2;
  return QSize(w, FixedHeight());
}

QSize TStatusBar::minimumSizeHint() const { return QSize(0, FixedHeight()); }

void TStatusBar::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Relayout();
}

void TStatusBar::Relayout() {
  // One row keeps the height the program gave the bar; a bar not yet
  // shown has no width of its own to wrap at.
  // The row height is the fixed height over the rows: read from the height
  // alone, a bar laid out while it still had its two rows' height took that
  // for one row, and its texts fell below its edge, under what follows it.
  rowHeight_ = std::max(1, FixedHeight() / std::max(rows_, 1));
  const int gap = 2, h = rowHeight_, total = isVisible() ? std::max(width(), 1) : 1 << 20;
  int x = 0, row = 0;
  for (size_t i = 0; i < panels_.size(); ++i) {
    QLabel* l = panels_[i];
    const bool last = i + 1 == panels_.size();
    const QString whole = l->property("panelText").toString();
    // A text is never narrower than its panel shows it: the label's own
    // width need (text and frame) is the least a panel gets. The last
    // panel (a program's messages) is the exception: a long message there
    // would wrap the bar and unwrap it with the next short one, the window
    // re-laid each time; it gets the rest of its row, its text shortened in
    // the middle (the whole text in its tip).
    const int frame = l->sizeHint().width() - l->fontMetrics().horizontalAdvance(l->text());
    const int text = whole.isEmpty() ? 0 : frame + l->fontMetrics().horizontalAdvance(whole);
    int w = std::max(l->property("panelWidth").toInt(), last ? 0 : text);
    if (x > 0 && x + w > total) {  // on a row of its own
      x = 0;
      ++row;
    }
    if (last) w = std::max(w, total - x);
    const int shown = std::min(w, std::max(total - x, last ? 0 : text));
    if (last) ShowElided(l, whole, text > shown ? std::max(shown - frame, 0) : -1);
    l->setGeometry(x, row * h, shown, h);
    x += w + gap;
  }
  if (rows_ != row + 1) {
    rows_ = row + 1;
    setFixedHeight(rows_ * h);
    // A bar that wraps while its window lays itself out (the resize that
    // made it wrap) must get the new height from the window's layout too:
    // else what follows it in the window lies over its second row.
    if (QWidget* p = parentWidget(); p && p->layout()) {
      QPointer<QWidget> parent(p);
      QTimer::singleShot(0, p, [parent] {
        if (parent && parent->layout()) {
          parent->layout()->invalidate();
          parent->layout()->activate();
        }
      });
    }
  }
}

void TStatusBar::ShowElided(QLabel* l, const QString& whole, int room) {
  const bool elided = room >= 0;
  const QString shown = elided ? l->fontMetrics().elidedText(whole, Qt::ElideMiddle, room) : whole;
  if (l->text() != shown) l->setText(shown);
  // The tip is the bar's only while it shows a shortened text: the tip the
  // program gave the panel comes back with a text that fits.
  const bool had = l->property("elidedTip").toBool();
  if (elided && !had) l->setProperty("ownTip", l->toolTip());
  if (elided) l->setToolTip(whole);
  else if (had) l->setToolTip(l->property("ownTip").toString());
  l->setProperty("elidedTip", elided);
}

void TStatusBar::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  Relayout();
}

void TStatusBar::SetColor(uint32_t color) {
  QPalette p = palette();
  p.setColor(QPalette::Window, ToQColor(color));
  setPalette(p);
}

void TStatusBar::mousePressEvent(QMouseEvent* e) {
  for (int i = 0; i < PanelCount(); ++i) {
    if (panels_[static_cast<size_t>(i)]->geometry().contains(e->position().toPoint())) {
      if (OnPanelClick) OnPanelClick(i);
      return;
    }
  }
  QWidget::mousePressEvent(e);
}

// ------------------------------------------------------------ string grid

StringGridModel::StringGridModel(TStringGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

int StringGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : grid_->RowCount();
}
int StringGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : grid_->ColCount();
}

QVariant StringGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  bool fixed = index.row() < grid_->fixedRows_ || index.column() < grid_->fixedCols_;
  if (role == Qt::DisplayRole || role == Qt::EditRole) return Q(grid_->Cell(index.column(), index.row()));
  if (role == Qt::BackgroundRole && fixed) return grid_->palette().color(QPalette::Button);
  return QVariant();
}

bool StringGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  grid_->SetCell(index.column(), index.row(), S(value.toString()));
  if (grid_->OnSetEditText) grid_->OnSetEditText(index.column(), index.row());
  return true;
}

Qt::ItemFlags StringGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  bool fixed = index.row() < grid_->fixedRows_ || index.column() < grid_->fixedCols_;
  if (fixed) return Qt::ItemIsEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (grid_->editable_) f |= Qt::ItemIsEditable;
  return f;
}

void StringGridModel::Changed(int c, int r) {
  QModelIndex i = index(r, c);
  emit dataChanged(i, i);
}

namespace {
constexpr int kNoFormWidth = INT_MIN;  // the form gave the column no width
}  // namespace

TStringGrid::TStringGrid(QWidget* parent, const std::string& name) : QTableView(parent) {
  SetName(this, name);
  cells_.assign(5, std::vector<std::string>(static_cast<size_t>(cols_)));
  formWidths_.assign(static_cast<size_t>(cols_), kNoFormWidth);
  contentWidths_.assign(static_cast<size_t>(cols_), 0);
  contentStale_.assign(static_cast<size_t>(cols_), false);
  model_ = new StringGridModel(this);
  setModel(model_);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(24);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// The view first stores the previous cell's editor, then may open an editor
// on the new cell; the new cell is announced between the two, so its
// editor's opening is reported after it.
void TStringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  changingCurrent_ = true;
  openedCol_ = openedRow_ = -1;
  QTableView::currentChanged(current, previous);
  changingCurrent_ = false;
  if (current.isValid() && OnSelectCell) OnSelectCell(current.column(), current.row());
  if (openedRow_ >= 0 && OnGetEditText) OnGetEditText(openedCol_, openedRow_);
  openedCol_ = openedRow_ = -1;
}

std::string TStringGrid::Cell(int c, int r) const {
  if (r < 0 || r >= RowCount() || c < 0 || c >= cols_) return std::string();
  return cells_[static_cast<size_t>(r)][static_cast<size_t>(c)];
}

void TStringGrid::SetCell(int c, int r, const std::string& s) {
  if (r < 0 || r >= RowCount() || c < 0 || c >= cols_) return;
  cells_[static_cast<size_t>(r)][static_cast<size_t>(c)] = s;
  if (!updating_) model_->Changed(c, r);
  CellChanged(c, r);
}

void TStringGrid::SetColCount(int n) {
  n = std::max(1, n);
  model_->Reset();
  cols_ = n;
  for (auto& row : cells_) row.resize(static_cast<size_t>(n));
  formWidths_.resize(static_cast<size_t>(n), kNoFormWidth);
  contentWidths_.resize(static_cast<size_t>(n), 0);
  contentStale_.resize(static_cast<size_t>(n), false);
  model_->Reset();
}

void TStringGrid::SetRowCount(int n) {
  n = std::max(1, n);
  model_->Reset();
  if (n < RowCount()) AllContentStale();
  cells_.resize(static_cast<size_t>(n), std::vector<std::string>(static_cast<size_t>(cols_)));
  model_->Reset();
}

// ---- column widths: the form's width, widened to the widest text

// As the view sizes a column to its contents: the delegate's size of the
// cell plus the grid line.
int TStringGrid::CellNeed(int c, int r) const {
  if (cells_[static_cast<size_t>(r)][static_cast<size_t>(c)].empty()) return 0;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QModelIndex index = model_->index(r, c);
  return itemDelegateForIndex(index)->sizeHint(option, index).width() + (showGrid() ? 1 : 0);
}

int TStringGrid::ContentWidth(int c) const {
  if (c < 0 || c >= cols_) return 0;
  const auto k = static_cast<size_t>(c);
  if (contentStale_[k]) {
    int w = 0;
    for (int r = 0; r < RowCount(); ++r) w = std::max(w, CellNeed(c, r));
    contentWidths_[k] = w;
    contentStale_[k] = false;
  }
  return contentWidths_[k];
}

void TStringGrid::AllContentStale() { std::fill(contentStale_.begin(), contentStale_.end(), true); }

int TStringGrid::ColWidth(int c) const {
  if (c < 0 || c >= cols_) return columnWidth(c);
  const int form = formWidths_[static_cast<size_t>(c)];
  return form != kNoFormWidth ? form : columnWidth(c);
}

void TStringGrid::SetColWidth(int c, int w) {
  if (c < 0 || c >= cols_) return;
  formWidths_[static_cast<size_t>(c)] = w;
  ApplyColWidth(c);
}

void TStringGrid::ApplyColWidth(int c) {
  const int form = formWidths_[static_cast<size_t>(c)];
  // A width of 0 or less hides the column, as the form asked.
  const int w = form != kNoFormWidth && form <= 0
                    ? form
                    : std::max(form == kNoFormWidth ? horizontalHeader()->defaultSectionSize() : form, ContentWidth(c));
  if (w != columnWidth(c)) setColumnWidth(c, w);
  FitWidth();
}

// A text set into the column widens it when the column is too narrow; a
// shorter text leaves the width until the form sets it again.
void TStringGrid::CellChanged(int c, int r) {
  const auto k = static_cast<size_t>(c);
  const int form = formWidths_[k];
  if (form != kNoFormWidth && form <= 0) {
    contentStale_[k] = true;
    return;
  }
  const int need = CellNeed(c, r);
  if (need >= contentWidths_[k]) contentWidths_[k] = need;
  else contentStale_[k] = true;
  if (need > columnWidth(c)) {
    setColumnWidth(c, need);
    FitWidth();
  }
}

void TStringGrid::changeEvent(QEvent* e) {
  QTableView::changeEvent(e);
  if (e->type() != QEvent::FontChange && e->type() != QEvent::StyleChange) return;
  AllContentStale();
  for (int c = 0; c < cols_; ++c) ApplyColWidth(c);
}

void TStringGrid::FitWidthToColumns(int extra) {
  fitExtra_ = extra;
  FitWidth();
}

void TStringGrid::FitWidth() {
  if (fitExtra_ < 0) return;
  int sum = 0;
  for (int c = 0; c < cols_; ++c) sum += ShownColWidth(c) + GridLineWidth();
  setFixedWidth(fitExtra_ + sum);
}

// As the style draws a cell: its text room is the item's text rectangle
// less the text margins on both sides.
std::vector<TStringGrid::ElidedCell> TStringGrid::ElidedCells() const {
  std::vector<ElidedCell> out;
  QStyleOptionViewItem base;
  initViewItemOption(&base);
  base.features |= QStyleOptionViewItem::HasDisplay;
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  const int line = showGrid() ? 1 : 0;
  const QFontMetricsF metrics(base.font);
  for (int c = 0; c < cols_; ++c) {
    if (isColumnHidden(c) || columnWidth(c) <= 0) continue;
    for (int r = 0; r < RowCount(); ++r) {
      const std::string& text = cells_[static_cast<size_t>(r)][static_cast<size_t>(c)];
      if (text.empty()) continue;
      QStyleOptionViewItem option = base;
      option.rect = QRect(0, 0, columnWidth(c) - line, rowHeight(r) - line);
      option.text = Q(text);
      const int room = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this).width() - 2 * margin;
      const int need = static_cast<int>(std::ceil(metrics.horizontalAdvance(option.text)));
      if (need > room) out.push_back({c, r, text, need, room});
    }
  }
  return out;
}

void TStringGrid::SetFixedCols(int n) {
  fixedCols_ = std::clamp(n, 0, cols_);
  model_->Reset();
}

void TStringGrid::SetFixedRows(int n) {
  fixedRows_ = std::clamp(n, 0, RowCount());
  model_->Reset();
}

void TStringGrid::SetEditable(bool on) {
  editable_ = on;
  setEditTriggers(on ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
}

int TStringGrid::Row() const {
  QModelIndex i = currentIndex();
  return i.isValid() ? i.row() : fixedRows_;
}
int TStringGrid::Col() const {
  QModelIndex i = currentIndex();
  return i.isValid() ? i.column() : fixedCols_;
}
void TStringGrid::SetRow(int r) { setCurrentIndex(model_->index(r, Col())); }
void TStringGrid::SetCol(int c) { setCurrentIndex(model_->index(Row(), c)); }

int TStringGrid::DefaultRowHeight() const { return verticalHeader()->defaultSectionSize(); }
void TStringGrid::SetDefaultRowHeight(int h) { verticalHeader()->setDefaultSectionSize(h); }

std::vector<std::string> TStringGrid::RowTexts(int r) const {
  if (r < 0 || r >= RowCount()) return {};
  return cells_[static_cast<size_t>(r)];
}

void TStringGrid::SetRowTexts(int r, const std::vector<std::string>& texts) {
  for (int c = 0; c < cols_ && c < static_cast<int>(texts.size()); ++c) SetCell(c, r, texts[static_cast<size_t>(c)]);
}

void TStringGrid::BeginUpdate() {
  if (updating_++ == 0) setUpdatesEnabled(false);
}

void TStringGrid::EndUpdate() {
  if (updating_ > 0 && --updating_ == 0) {
    setUpdatesEnabled(true);
    if (RowCount() > 0) emit model_->dataChanged(model_->index(0, 0), model_->index(RowCount() - 1, cols_ - 1));
  }
}

void TStringGrid::MoveRow(int from, int to) {
  const int n = RowCount();
  if (from == to || from < fixedRows_ || to < fixedRows_ || from >= n || to >= n) return;
  model_->Reset();
  auto row = cells_.begin();
  if (from < to) std::rotate(row + from, row + from + 1, row + to + 1);
  else std::rotate(row + to, row + from, row + from + 1);
  model_->Reset();
}

bool TStringGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  const bool opened = QTableView::edit(index, trigger, event);
  if (!opened) return false;
  if (changingCurrent_) {
    openedCol_ = index.column();
    openedRow_ = index.row();
  } else if (OnGetEditText) {
    OnGetEditText(index.column(), index.row());
  }
  return true;
}

void TStringGrid::mousePressEvent(QMouseEvent* e) {
  dragRow_ = -1;
  if (rowMoving_ && e->button() == Qt::LeftButton) {
    const QModelIndex i = indexAt(e->position().toPoint());
    if (i.isValid() && i.column() < fixedCols_ && i.row() >= fixedRows_) {
      dragRow_ = i.row();
      e->accept();
      return;
    }
  }
  QTableView::mousePressEvent(e);
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* e) {
  if (dragRow_ < 0) {
    QTableView::mouseReleaseEvent(e);
    return;
  }
  const int from = dragRow_;
  dragRow_ = -1;
  const QModelIndex i = indexAt(e->position().toPoint());
  e->accept();
  if (!i.isValid() || i.row() < fixedRows_ || i.row() == from) return;
  MoveRow(from, i.row());
  SetRow(i.row());
  if (OnRowMoved) OnRowMoved(from, i.row());
}

// ------------------------------------------------------------ spin edit

TSpinEdit::TSpinEdit(QWidget* parent, const std::string& name) : QAbstractSpinBox(parent) {
  SetName(this, name);
  lineEdit()->setText("0");
  connect(lineEdit(), &QLineEdit::textChanged, this, [this] { Mark(); });
}

void KeepCaptionWhole(QAbstractButton* button, bool fixed) {
  if (!button) return;
  QString shown;
  const QString text = button->text();
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;  // a mnemonic mark is not drawn
    shown += text[i];
  }
  // The style's margins around a caption: button margin and frame on both sides.
  QStyle* st = button->style();
  const int margins = 2 * (st->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                           st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button)) + 2;
  const int w = static_cast<int>(std::ceil(QFontMetricsF(button->font()).horizontalAdvance(shown))) + margins;
  if (fixed) button->setFixedWidth(w);
  else button->setMinimumWidth(std::max(button->minimumWidth(), w));
}

void KeepItemsWhole(QComboBox* box) {
  if (!box) return;
  const QFontMetricsF metrics(box->font());
  double widest = 0;
  for (int i = 0; i < box->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(box->itemText(i)));
  // What the style takes from the box's width for frame and arrow, measured
  // on a box wide enough for any item.
  QStyleOptionComboBox opt;
  opt.initFrom(box);
  opt.editable = box->isEditable();
  opt.frame = box->hasFrame();
  opt.subControls = QStyle::SC_All;
  const int probe = std::max(box->width(), static_cast<int>(std::ceil(widest)) + 200);
  opt.rect = QRect(0, 0, probe, std::max(box->height(), box->sizeHint().height()));
  const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
  // The text is drawn 2 px in from each side of the field.
  box->setMinimumWidth(static_cast<int>(std::ceil(widest)) + 4 + probe - field.width());
}

QSize TSpinEdit::sizeHint() const {
  ensurePolished();
  const QFontMetrics fm(fontMetrics());
  int w = 0;
  for (const QString& t : {QString::number(min_), QString::number(max_), lineEdit()->text(), QStringLiteral("00")})
    w = std::max(w, fm.horizontalAdvance(t + QLatin1Char(' ')));
  w += 2;  // the text cursor
  QStyleOptionSpinBox opt;
  initStyleOption(&opt);
  return style()->sizeFromContents(QStyle::CT_SpinBox, &opt, QSize(w, lineEdit()->sizeHint().height()), this);
}

int TSpinEdit::CheckValue(int v) const {
  if (max_ != min_) v = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
  return v;
}

int TSpinEdit::Value() const {
  int v = 0;
  if (!StrToIntOk(Text(), v)) v = min_;
  return CheckValue(v);
}

void TSpinEdit::SetValue(int v) { lineEdit()->setText(QString::number(CheckValue(v))); }
std::string TSpinEdit::Text() const { return S(lineEdit()->text()); }
void TSpinEdit::SetText(const std::string& text) { lineEdit()->setText(Q(text)); }

bool TSpinEdit::TextValid() const {
  int v = 0;
  return StrToIntOk(Text(), v) && v >= min_ && v <= max_;
}

void TSpinEdit::SetWarning(bool on) {
  warning_ = on;
  QPalette p = lineEdit()->palette();
  p.setColor(QPalette::Base, on ? ToQColor(WarningEditColor) : QGuiApplication::palette().color(QPalette::Base));
  lineEdit()->setPalette(p);
}

void TSpinEdit::stepBy(int steps) {
  int64_t v = static_cast<int64_t>(Value()) + static_cast<int64_t>(steps) * increment_;
  v = std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
  SetValue(static_cast<int>(v));
}

QValidator::State TSpinEdit::validate(QString&, int&) const { return QValidator::Acceptable; }

// ------------------------------------------------------- check list box

namespace {
constexpr int kLastStateRole = Qt::UserRole + 1;  // the state before the user's click
Qt::CheckState QtStateOf(TCheckBoxState s) {
  return s == cbChecked ? Qt::Checked : s == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked;
}
}  // namespace

TCheckListBox::TCheckListBox(QWidget* parent, const std::string& name) : QListWidget(parent) {
  SetName(this, name);
  connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (settingState_) return;
    int i = row(item);
    if (allowGrayed_) {
      // A click steps unchecked -> checked -> grayed -> unchecked.
      auto before = static_cast<TCheckBoxState>(item->data(kLastStateRole).toInt());
      SetState(i, before == cbUnchecked ? cbChecked : before == cbChecked ? cbGrayed : cbUnchecked);
    } else {
      SetState(i, item->checkState() == Qt::Checked ? cbChecked : cbUnchecked);
    }
    if (OnClickCheck) OnClickCheck(i);
  });
}

int TCheckListBox::AddItem(const std::string& text, TCheckBoxState state) {
  auto* item = new QListWidgetItem(Q(text));
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  settingState_ = true;
  addItem(item);
  settingState_ = false;
  SetState(count() - 1, state);
  return count() - 1;
}

std::string TCheckListBox::ItemText(int i) const {
  QListWidgetItem* it = item(i);
  return it ? S(it->text()) : std::string();
}

TCheckBoxState TCheckListBox::State(int i) const {
  QListWidgetItem* it = item(i);
  return it ? static_cast<TCheckBoxState>(it->data(kLastStateRole).toInt()) : cbUnchecked;
}

void TCheckListBox::SetState(int i, TCheckBoxState s) {
  QListWidgetItem* it = item(i);
  if (!it) return;
  settingState_ = true;
  it->setData(kLastStateRole, static_cast<int>(s));
  it->setCheckState(QtStateOf(s));
  settingState_ = false;
}

void TCheckListBox::SetAllowGrayed(bool on) { allowGrayed_ = on; }

// --------------------------------------------------------------- memo

int TMemoLines::Count() const {
  // The document says whether it is empty without building its whole text:
  // every line added asks, so a listing of n lines stays linear.
  return edit_->document()->isEmpty() ? 0 : edit_->document()->blockCount();
}

std::string TMemoLines::Get(int i) const {
  if (i < 0 || i >= Count()) return std::string();
  return S(edit_->document()->findBlockByNumber(i).text());
}

void TMemoLines::Set(int i, const std::string& s) {
  if (i < 0 || i >= Count()) return;
  QTextCursor c(edit_->document()->findBlockByNumber(i));
  c.select(QTextCursor::BlockUnderCursor);
  c.movePosition(QTextCursor::StartOfBlock);
  c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  c.insertText(Q(s));
}

void TMemoLines::Add(const std::string& s) {
  // An empty memo holds one empty block; the first line fills it.
  if (Count() == 0) edit_->setPlainText(Q(s));
  else edit_->appendPlainText(Q(s));
}

void TMemoLines::Insert(int i, const std::string& s) {
  std::vector<std::string> all = All();
  i = std::clamp(i, 0, static_cast<int>(all.size()));
  all.insert(all.begin() + i, s);
  SetText("");
  for (const auto& l : all) Add(l);
}

void TMemoLines::Delete(int i) {
  std::vector<std::string> all = All();
  if (i < 0 || i >= static_cast<int>(all.size())) return;
  all.erase(all.begin() + i);
  Clear();
  for (const auto& l : all) Add(l);
}

void TMemoLines::Clear() { edit_->clear(); }

std::string TMemoLines::Text() const {
  std::string t;
  int n = Count();
  for (int i = 0; i < n; ++i) {
    t += Get(i);
    t += '\n';
  }
  return t;
}

void TMemoLines::SetText(const std::string& text) {
  std::string t = text;
  if (!t.empty() && t.back() == '\n') t.pop_back();
  QString q = Q(t);
  q.remove('\r');
  edit_->setPlainText(q);
}

std::vector<std::string> TMemoLines::All() const {
  std::vector<std::string> v;
  int n = Count();
  v.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v.push_back(Get(i));
  return v;
}

bool TMemoLines::SaveToFile(const std::string& fileName) const {
  QSaveFile f(Q(fileName));
  if (!f.open(QIODevice::WriteOnly)) return false;
  std::string t = Text();
  if (f.write(t.data(), static_cast<qint64>(t.size())) != static_cast<qint64>(t.size())) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

bool TMemoLines::LoadFromFile(const std::string& fileName) {
  // Only regular files: a device or a pipe could block or never end.
  if (!QFileInfo(Q(fileName)).isFile()) return false;
  QFile f(Q(fileName));
  if (!f.open(QIODevice::ReadOnly)) return false;
  QByteArray b = f.readAll();
  SetText(b.toStdString());
  return true;
}

void TMemoLines::BeginUpdate() { edit_->setUpdatesEnabled(false); }
void TMemoLines::EndUpdate() { edit_->setUpdatesEnabled(true); }

TMemo::TMemo(QWidget* parent, const std::string& name) : QPlainTextEdit(parent) { SetName(this, name); }

// ------------------------------------------------- diagnostics window

TUnitPomDlg::TUnitPomDlg(QWidget* parent) : TForm(parent, "UnitPomDlg") {
  SetCaption("UnitPomDlg");
  SetStayOnTop(true);
  LabelSizeFont = new QLabel(this);
  LabelSizeFont->setObjectName("LabelSizeFont");
  LabelSizeFont->hide();
  auto* memos = new QHBoxLayout;
  Memo1 = new TMemo(this, "Memo1");
  Memo2 = new TMemo(this, "Memo2");
  Memo3 = new TMemo(this, "Memo3");
  Memo4 = new TMemo(this, "Memo4");
  for (TMemo* m : {Memo1, Memo2, Memo3, Memo4}) memos->addWidget(m);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  memos->addWidget(ListBox1);
  Layout()->addLayout(memos, 1);
  auto* row = new QHBoxLayout;
  CheckBox1 = new QCheckBox("CheckBox1", this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox2 = new QCheckBox("CheckBox2", this);
  CheckBox2->setObjectName("CheckBox2");
  ButtonClear = new QPushButton("Memos Clear", this);
  ButtonClear->setObjectName("ButtonClear");
  ButtonClose = new QPushButton("Close", this);
  ButtonClose->setObjectName("ButtonClose");
  row->addWidget(CheckBox1);
  row->addWidget(CheckBox2);
  row->addStretch(1);
  row->addWidget(ButtonClear);
  row->addWidget(ButtonClose);
  Layout()->addLayout(row);
  connect(ButtonClear, &QPushButton::clicked, this, [this] { ClearMemos(); });
  connect(ButtonClose, &QPushButton::clicked, this, [this] { close(); });
  OnShow = [this] { Memo1->Lines.Add("Show"); };
  resize(700, 400);
  ClearMemos();
}

void TUnitPomDlg::ClearMemos() {
  for (TMemo* m : {Memo1, Memo2, Memo3, Memo4}) m->Lines.Clear();
}

void TUnitPomDlg::AddLogLine(const std::string& text) { Memo1->Lines.Add(text); }

namespace {
std::unique_ptr<TUnitPomDlg> unitPomDlg;
}

TUnitPomDlg& UnitPomDlg() {
  RegisterSharedDialogCleanup();
  if (!unitPomDlg) unitPomDlg = std::make_unique<TUnitPomDlg>();
  return *unitPomDlg;
}

void DestroyUnitPomDlg() { unitPomDlg.reset(); }

// --------------------------------------------------------- window helpers

void SetMeasureFont(const QFont& font) { UnitPomDlg().LabelSizeFont->setFont(font); }

int TextWidthPx(const std::string& text) {
  QLabel* l = UnitPomDlg().LabelSizeFont;
  l->setText(Q(text));
  return QFontMetrics(l->font()).horizontalAdvance(l->text()) + 8;
}

namespace {
int PanelTextWidth(TStatusBar* bar, const std::string& text) {
  SetMeasureFont(bar->font());
  return TextWidthPx(text);
}
}  // namespace

int StatusPanelFit(TStatusBar* bar, int panel, const std::string& text) {
  if (!bar || panel < 0 || panel >= bar->PanelCount()) return 0;
  std::string shown = " " + text + " ";
  bar->SetPanelText(panel, shown);
  std::string measured = shown;
  for (char& c : measured)
    if (c == '&') c = 'O';
  int w = PanelTextWidth(bar, measured) + 8;
  if (bar->PanelWidth(panel) == w) return 0;
  bar->SetPanelWidth(panel, w);
  return w;
}

void StatusPanelText(TStatusBar* bar, int panel, const std::string& text) {
  if (!bar || panel < 0 || panel >= bar->PanelCount()) return;
  bar->SetPanelText(panel, " " + text + " ");
}

int StatusPanelGrow(TStatusBar* bar, int panel, const std::string& text) {
  if (!bar || panel < 0 || panel >= bar->PanelCount()) return 0;
  std::string shown = " " + text + " ";
  bar->SetPanelText(panel, shown);
  int w = PanelTextWidth(bar, shown) + 8;
  if (w <= bar->PanelWidth(panel)) return 0;
  bar->SetPanelWidth(panel, w);
  return w;
}

void StatusBarScale(TStatusBar* bar, int scaleHeight, double factor) {
  if (!bar) return;
  for (int i = 0; i < bar->PanelCount(); ++i) bar->SetPanelWidth(i, RoundInt(bar->PanelWidth(i) * factor));
  if (scaleHeight == 1) bar->setFixedHeight(RoundInt(bar->height() * factor));
}

void GridClear(TStringGrid* grid) {
  if (!grid) return;
  grid->BeginUpdate();
  grid->SetRowCount(grid->FixedRows() + 1);
  for (int c = 0; c < grid->ColCount(); ++c) grid->SetCell(c, grid->FixedRows(), "");
  grid->EndUpdate();
  grid->SetRow(grid->FixedRows());
}

void GridClearRow(TStringGrid* grid, int row) {
  if (!grid || row < 0 || row >= grid->RowCount()) return;
  for (int c = 0; c < grid->ColCount(); ++c) grid->SetCell(c, row, "");
}

void GridDeleteRow(TStringGrid* grid, int row) {
  if (!grid || row < grid->FixedRows() || row >= grid->RowCount()) return;
  if (grid->RowCount() - grid->FixedRows() <= 1) {
    GridClearRow(grid, row);
    return;
  }
  int current = grid->Row();
  grid->BeginUpdate();
  for (int r = row; r + 1 < grid->RowCount(); ++r) grid->SetRowTexts(r, grid->RowTexts(r + 1));
  bool wasLast = current == grid->RowCount() - 1;
  grid->SetRowCount(grid->RowCount() - 1);
  grid->EndUpdate();
  grid->SetRow(wasLast ? current - 1 : std::min(current, grid->RowCount() - 1));
}

void GridInsertRow(TStringGrid* grid, int row, bool clear) {
  if (!grid || row < grid->FixedRows() || row > grid->RowCount()) return;
  grid->BeginUpdate();
  grid->SetRowCount(grid->RowCount() + 1);
  for (int r = grid->RowCount() - 1; r > row; --r) grid->SetRowTexts(r, grid->RowTexts(r - 1));
  if (clear) GridClearRow(grid, row);
  grid->EndUpdate();
}

bool GridRowRange(TStringGrid* grid, int first, int last) {
  return grid && first >= grid->FixedRows() && last < grid->RowCount() && last >= first;
}

void GridSort2(TStringGrid* grid, int column1, int column2, int last, int first) {
  if (!grid) return;
  if (first < grid->FixedRows() || first > grid->RowCount() - 1) first = grid->FixedRows();
  if (last < grid->FixedRows() || last > grid->RowCount() - 1) last = grid->RowCount() - 1;
  if (last - first + 1 < 2) return;
  const int c1 = std::abs(column1), c2 = std::abs(column2);
  // > 0: row a belongs after row b.
  auto order = [&](int a, int b) {
    const std::string x1 = grid->Cell(c1, a), y1 = grid->Cell(c1, b);
    if (x1 != y1) return (column1 > 0 ? x1 > y1 : x1 < y1) ? 1 : -1;
    const std::string x2 = grid->Cell(c2, a), y2 = grid->Cell(c2, b);
    if (x2 == y2) return 0;
    return (column2 > 0 ? x2 > y2 : x2 < y2) ? 1 : -1;
  };
  grid->BeginUpdate();
  for (int end = last; end > first;) {
    int lastSwap = first;
    for (int r = first; r < end; ++r)
      if (order(r, r + 1) > 0) {
        std::vector<std::string> upper = grid->RowTexts(r);
        grid->SetRowTexts(r, grid->RowTexts(r + 1));
        grid->SetRowTexts(r + 1, upper);
        lastSwap = r;
      }
    end = lastSwap;
  }
  grid->EndUpdate();
}

void GridSort(TStringGrid* grid, int col, int first, int last, bool ascending) {
  if (!grid) return;
  if (first < grid->FixedRows()) first = grid->FixedRows();
  if (last > grid->RowCount() - 1) last = grid->RowCount() - 1;
  if (last - first + 1 < 2) return;
  QPalette before = grid->palette();
  QPalette grey = before;
  grey.setColor(QPalette::Text, Qt::gray);
  grid->setPalette(grey);
  ProcessMessages();
  grid->BeginUpdate();
  int end = last;  // rows first..end still to be passed over
  while (end > first) {
    int lastSwap = first;
    for (int r = first; r < end; ++r) {
      std::string a = grid->Cell(col, r), b = grid->Cell(col, r + 1);
      if (a == b) continue;
      bool swap = ascending ? a > b : a < b;  // std::string compares bytes as unsigned char
      if (swap) {
        std::vector<std::string> upper = grid->RowTexts(r);
        grid->SetRowTexts(r, grid->RowTexts(r + 1));
        grid->SetRowTexts(r + 1, upper);
        lastSwap = r;
      }
    }
    end = lastSwap;
  }
  grid->EndUpdate();
  grid->setPalette(before);
}

void GridScale(TStringGrid* grid, int widthArg, double factor) {
  if (!grid) return;
  int n = grid->ColCount();
  int line = grid->GridLineWidth();
  if (widthArg < 0) {
    int sum = 0;
    for (int c = 0; c < n; ++c) sum += grid->ColWidth(c) + line;
    double target = grid->width() - 20 * factor + widthArg;
    double widths = sum - n * line, wanted = target - n * line;
    if (widths <= 0 || wanted <= 0) return;
    double k = wanted / widths;
    for (int c = 0; c < n; ++c) grid->SetColWidth(c, RoundInt(grid->ColWidth(c) * k));
    return;
  }
  if (factor > 1) {
    grid->SetDefaultRowHeight(RoundInt(grid->DefaultRowHeight() * factor));
    for (int c = 0; c < n; ++c) grid->SetColWidth(c, RoundInt(grid->ColWidth(c) * factor));
  }
  // The width then follows the columns, also those that widen later for
  // their texts.
  if (widthArg > 0) grid->FitWidthToColumns(widthArg + 4);
}

int SpinEditValue(TSpinEdit* edit, int def) {
  int v = 0;
  if (StrToIntOk(edit->Text(), v) && v >= edit->MinValue() && v <= edit->MaxValue()) {
    edit->SetWarning(false);
    return v;
  }
  edit->SetWarning(true);
  return def;
}

void ShowListItems(QListWidget* list, const std::vector<std::string>& items, int sel) {
  QStringList now;
  for (const auto& text : items) now << Q(text);
  QStringList shown;
  for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
  if (now != shown) {
    list->clear();
    list->addItems(now);
  }
  if (sel >= 0 && sel < list->count()) list->setCurrentRow(sel);
}

}  // namespace ui
