// The controls the suite's forms are built from, where Qt's own behave
// differently from the form library: a status bar of fixed-width panels, a
// string grid addressed Cells[c][r] with fixed rows and columns, a spin edit
// that keeps out-of-range text, a check list box with a grayed state, a memo
// with its Lines; the diagnostics window TUnitPomDlg and the window helpers
// (text measuring, status-panel fitting, grid helpers, SpinEditValue).
#pragma once
#include <QAbstractSpinBox>
#include <QAbstractTableModel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableView>
#include <functional>
#include <string>
#include <vector>

#include "suite/ui/forms.h"
#include <cstdint>

class QLabel;
class QListWidget;
class QHBoxLayout;
class QCheckBox;
class QPushButton;

class QAbstractButton;
class QComboBox;

namespace ui {

// ------------------------------------------------------------ status bar

// Panels of fixed width side by side; the last one takes what is left.
// The panels stand side by side at their widths, the last one taking the
// rest of its row; a panel whose text no longer fits the bar's width starts
// a new row, so the bar grows a row instead of cutting a text. The last
// panel (where programs put their messages) starts a new row only for its
// width: a longer text is shown shortened in its middle, whole in the
// panel's tip, so a message never changes the bar's height. PanelText is
// the whole text.
class TStatusBar : public QWidget {
  Q_OBJECT
public:
  explicit TStatusBar(QWidget* parent = nullptr, const std::string& name = std::string());
  int AddPanel(int width, const std::string& text = std::string());  // returns its index
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  std::string PanelText(int i) const;
  void SetPanelText(int i, const std::string& text);
  int PanelWidth(int i) const;
  void SetPanelWidth(int i, int width);
  QLabel* PanelLabel(int i) const;
  void SetColor(uint32_t color);  // TColor 0xBBGGRR
  std::function<void(int panel)> OnPanelClick;
  int RowCount() const { return rows_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  void Relayout();
  int RowHeight() const;
  int FixedHeight() const;
  // Shows whole, or (room >= 0) whole shortened to room pixels with the
  // whole text in the tip.
  static void ShowElided(QLabel* l, const QString& whole, int room);
  std::vector<QLabel*> panels_;
  int rows_ = 1;
  int rowHeight_ = 0;  // the bar's height with one row
};

// ------------------------------------------------------------ string grid

class TStringGrid;

// The grid's cells as a table model: texts only, fixed rows and columns
// shown like headers and never edited.
class StringGridModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit StringGridModel(TStringGrid* grid);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void Changed(int c, int r);
  void Reset() { beginResetModel(); endResetModel(); }

private:
  TStringGrid* grid_;
};

class TStringGrid : public QTableView {
  Q_OBJECT
public:
  explicit TStringGrid(QWidget* parent = nullptr, const std::string& name = std::string());

  // Cells[c][r]: column first, as the form library addresses them; reading
  // outside the grid gives "", writing outside is ignored.
  class CellRef {
  public:
    CellRef(TStringGrid* g, int c, int r) : g_(g), c_(c), r_(r) {}
    CellRef& operator=(const std::string& s) { g_->SetCell(c_, r_, s); return *this; }
    CellRef& operator=(const CellRef& o) { return *this = std::string(o); }
    operator std::string() const { return g_->Cell(c_, r_); }
    bool operator==(const std::string& s) const { return g_->Cell(c_, r_) == s; }
  private:
    TStringGrid* g_;
    int c_, r_;
  };
  class Column {
  public:
    Column(TStringGrid* g, int c) : g_(g), c_(c) {}
    CellRef operator[](int r) const { return CellRef(g_, c_, r); }
  private:
    TStringGrid* g_;
    int c_;
  };
  class CellsAccess {
  public:
    explicit CellsAccess(TStringGrid* g) : g_(g) {}
    Column operator[](int c) const { return Column(g_, c); }
  private:
    TStringGrid* g_;
  };
  CellsAccess Cells{this};

  std::string Cell(int c, int r) const;
  void SetCell(int c, int r, const std::string& s);

  int ColCount() const { return cols_; }
  int RowCount() const { return static_cast<int>(cells_.size()); }
  void SetColCount(int n);
  void SetRowCount(int n);
  int FixedCols() const { return fixedCols_; }
  int FixedRows() const { return fixedRows_; }
  void SetFixedCols(int n);
  void SetFixedRows(int n);
  bool Editable() const { return editable_; }
  void SetEditable(bool on);  // goEditing
  // The current cell.
  int Row() const;
  int Col() const;
  void SetRow(int r);
  void SetCol(int c);
  // The width the form gives the column (the shown width where it gave
  // none). The column is shown that wide, or, where that is too small for a
  // text the column holds, as wide as the text needs (a value is never cut
  // to "4.99..."): the forms' widths were laid out for a narrower font than
  // a Linux desktop's. A column given a width of 0 or less stays hidden.
  int ColWidth(int c) const;
  void SetColWidth(int c, int w);
  int ShownColWidth(int c) const { return columnWidth(c); }
  // The width column c needs to show every one of its texts whole.
  int ContentWidth(int c) const;
  // The cells whose text the view would cut at its column's width, measured
  // as the view draws them (the screenshot test asserts there are none).
  struct ElidedCell {
    int col, row;
    std::string text;
    int textWidth, room;  // pixels the text needs and the cell offers it
  };
  std::vector<ElidedCell> ElidedCells() const;
  // The grid's fixed width follows its columns (their shown widths and grid
  // lines plus `extra`), also when a column widens later; -1 stops it.
  void FitWidthToColumns(int extra);
  int DefaultRowHeight() const;
  void SetDefaultRowHeight(int h);
  int GridLineWidth() const { return 1; }
  // A whole row's texts.
  std::vector<std::string> RowTexts(int r) const;
  void SetRowTexts(int r, const std::vector<std::string>& texts);
  // Suspends repainting during bulk changes (BeginUpdate/EndUpdate).
  void BeginUpdate();
  void EndUpdate();

  // Rows can be moved by dragging a fixed-column cell of a data row onto
  // another data row (goRowMoving); the whole row moves, the rows between
  // shift by one.
  bool RowMoving() const { return rowMoving_; }
  void SetRowMoving(bool on) { rowMoving_ = on; }
  // Moves data row `from` to position `to`; fixed rows and rows outside the
  // grid are ignored.
  void MoveRow(int from, int to);

  std::function<void(int c, int r)> OnSetEditText;  // after the user edited a cell
  std::function<void(int c, int r)> OnSelectCell;
  std::function<void(int c, int r)> OnGetEditText;  // the cell's editor has just opened
  std::function<void(int from, int to)> OnRowMoved;  // after a dragged row was dropped

protected:
  using QTableView::edit;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void changeEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
  friend class StringGridModel;
  bool rowMoving_ = false;
  int dragRow_ = -1;  // the data row whose fixed cell was pressed, while dragging
  bool changingCurrent_ = false;
  int openedCol_ = -1, openedRow_ = -1;  // an editor opened while the current cell changed
  std::vector<std::vector<std::string>> cells_;  // [row][col]
  int cols_ = 5;
  int fixedCols_ = 1;
  int fixedRows_ = 1;
  bool editable_ = false;
  int updating_ = 0;
  StringGridModel* model_;
  // Per column: the form's width (-1: none given) and the widest text's
  // need, valid while not marked stale (a text replaced or rows dropped may
  // have made it smaller).
  std::vector<int> formWidths_;
  mutable std::vector<int> contentWidths_;
  mutable std::vector<bool> contentStale_;
  int fitExtra_ = -1;
  bool applyingWidth_ = false;
  int CellNeed(int c, int r) const;
  void ApplyColWidth(int c);
  void CellChanged(int c, int r);
  void AllContentStale();
  void FitWidth();
};

// ------------------------------------------------------------ spin edit

// An integer edit with up/down steps that keeps whatever text the user
// typed, also out of range; such a text is marked with the warning colour.
// Value() reads the text as the form library does: a text that is no
// integer gives MinValue, and the value is held within the limits (when
// they differ).
class TSpinEdit : public QAbstractSpinBox {
  Q_OBJECT
public:
  explicit TSpinEdit(QWidget* parent = nullptr, const std::string& name = std::string());
  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  void SetMinValue(int v) { min_ = v; Mark(); }
  void SetMaxValue(int v) { max_ = v; Mark(); }
  int Increment() const { return increment_; }
  void SetIncrement(int v) { increment_ = v; }
  int Value() const;
  void SetValue(int v);
  std::string Text() const;
  void SetText(const std::string& text);
  // True when the text is an integer within the limits.
  bool TextValid() const;
  // Paints the edit with the warning colour or the normal one.
  void SetWarning(bool on);
  bool Warning() const { return warning_; }
  QLineEdit* Edit() const { return lineEdit(); }

  void stepBy(int steps) override;
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString&) const override {}
  // Wide enough for the limits' numbers and the text shown (the plain
  // spin box knows no values and would leave room for none).
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
  void Mark() {
    SetWarning(!TextValid());
    updateGeometry();
  }
  int CheckValue(int v) const;
  int min_ = 0, max_ = 100, increment_ = 1;
  bool warning_ = false;
};

// ------------------------------------------------------- check list box

enum TCheckBoxState { cbUnchecked = 0, cbChecked = 1, cbGrayed = 2 };

class TCheckListBox : public QListWidget {
  Q_OBJECT
public:
  explicit TCheckListBox(QWidget* parent = nullptr, const std::string& name = std::string());
  int Count() const { return count(); }
  int AddItem(const std::string& text, TCheckBoxState state = cbUnchecked);
  void Clear() { clear(); }
  std::string ItemText(int i) const;
  bool Checked(int i) const { return State(i) == cbChecked; }
  void SetChecked(int i, bool on) { SetState(i, on ? cbChecked : cbUnchecked); }
  TCheckBoxState State(int i) const;
  void SetState(int i, TCheckBoxState s);
  // With AllowGrayed a click steps unchecked -> checked -> grayed ->
  // unchecked; without it, between unchecked and checked.
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool on);
  std::function<void(int index)> OnClickCheck;

private:
  bool allowGrayed_ = false;
  bool settingState_ = false;
};

// --------------------------------------------------------------- memo

class TMemo;

// The lines of a memo, as the form library's Lines.
class TMemoLines {
public:
  explicit TMemoLines(QPlainTextEdit* edit) : edit_(edit) {}
  // An empty memo has no lines; an empty text is no line either (the first
  // line added to an empty memo must not be empty to be counted).
  int Count() const;
  std::string operator[](int i) const { return Get(i); }
  std::string Get(int i) const;
  void Set(int i, const std::string& s);
  void Add(const std::string& s);
  void Insert(int i, const std::string& s);
  void Delete(int i);
  void Clear();
  std::string Text() const;  // lines joined with '\n'
  void SetText(const std::string& text);
  std::vector<std::string> All() const;
  // Writes the lines through a temporary file renamed over the target.
  bool SaveToFile(const std::string& fileName) const;
  bool LoadFromFile(const std::string& fileName);
  void BeginUpdate();
  void EndUpdate();

private:
  QPlainTextEdit* edit_;
};

class TMemo : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit TMemo(QWidget* parent = nullptr, const std::string& name = std::string());
  TMemoLines Lines{this};
  void SetReadOnly(bool on) { setReadOnly(on); }
  void SetWordWrap(bool on) { setLineWrapMode(on ? WidgetWidth : NoWrap); }
};

// ------------------------------------------------- diagnostics window

// The diagnostics window (caption "UnitPomDlg", stays on top): a label used
// to measure texts, four memos, a list box, two check boxes, "Memos Clear"
// and "Close". LogLine lines go to Memo1.
class TUnitPomDlg : public TForm {
  Q_OBJECT
public:
  explicit TUnitPomDlg(QWidget* parent = nullptr);
  QLabel* LabelSizeFont;
  TMemo* Memo1;
  TMemo* Memo2;
  TMemo* Memo3;
  TMemo* Memo4;
  QListWidget* ListBox1;
  QCheckBox* CheckBox1;
  QCheckBox* CheckBox2;
  QPushButton* ButtonClear;
  QPushButton* ButtonClose;
  void ClearMemos();
  void AddLogLine(const std::string& text);
};

// The program's one diagnostics window (created on first use).
TUnitPomDlg& UnitPomDlg();
void DestroyUnitPomDlg();

// --------------------------------------------------------- window helpers

// Gives the measuring label the font (family, style and size).
void SetMeasureFont(const QFont& font);
// The text's width on the measuring label + 8 pixels.
int TextWidthPx(const std::string& text);
// Panel text becomes " %s "; its width (each '&' measured as 'O') + 8 in
// the bar's font. Returns the new width, or 0 when the panel had it already.
int StatusPanelFit(TStatusBar* bar, int panel, const std::string& text);
// Panel text becomes " %s "; the panel keeps its width.
void StatusPanelText(TStatusBar* bar, int panel, const std::string& text);
// The same text, measured as it is; the panel only grows. 0 when unchanged.
int StatusPanelGrow(TStatusBar* bar, int panel, const std::string& text);
// Every panel width times the factor (rounded); with flag 1 the height too.
void StatusBarScale(TStatusBar* bar, int scaleHeight, double factor);

void GridClear(TStringGrid* grid);
void GridClearRow(TStringGrid* grid, int row);
void GridDeleteRow(TStringGrid* grid, int row);
// A row inserted at a data position up to the row count (which appends),
// the rows from there moving down: empty with `clear`, else a copy of the
// row that stood there. Fixed rows and rows beyond the count are ignored.
void GridInsertRow(TStringGrid* grid, int row, bool clear);
// Bubble sort of rows first..last by the bytes of column `col`.
void GridSort(TStringGrid* grid, int col, int first, int last, bool ascending);
// True when first..last is a range of data rows (first data row <= first <= last < row count).
bool GridRowRange(TStringGrid* grid, int first, int last);
// GridSort with two keys: column |column1| (ascending when column1 > 0),
// then for equal texts column |column2| (ascending when column2 > 0); the
// grid stays enabled.
void GridSort2(TStringGrid* grid, int column1, int column2, int last, int first);
void GridScale(TStringGrid* grid, int widthArg, double factor);

// The spin edit's value when its text is an integer within its limits
// (normal colour), else the default (warning colour).
int SpinEditValue(TSpinEdit* edit, int def);
// A button in a row of tool buttons: never narrower than its caption (with
// `fixed`, exactly as wide as it, as the form library's auto-sized tool
// buttons are), so a full row shrinks its slack, not its texts.
void KeepCaptionWhole(QAbstractButton* button, bool fixed = false);
// A combo box never narrower than its widest item as the style draws it in
// the box's text field (the box's own size hint rounds the text's width
// down and a layout may give it less). Called again after the items change.
void KeepItemsWhole(QComboBox* box);

// Shows the items in a list box, refilling it only when they changed (so the
// scroll position stays), and selects row sel when it is a row of the list.
void ShowListItems(QListWidget* list, const std::vector<std::string>& items, int sel);

}  // namespace ui
