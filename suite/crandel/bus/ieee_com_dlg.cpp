// The bus monitor (ieee_com_dlg.h).
#include "suite/crandel/bus/ieee_com_dlg.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>

#include "suite/crandel/bus/ieee_bus.h"
#include "suite/ui/qt_text.h"

namespace crandel {

namespace {
// Shows the bus layer's traffic in a small dialog: send and read traces, NI errors, and a grid of
// counters for the first handle slots. The constructor hooks IeeeBus.MonitorChanged, and changed
// then copies the newest entry from the IeeeBus boxes into the matching memo or redraws a grid
// row. The two check boxes drive the tracing flags; showing the dialog checks them and hiding it
// clears them. There is a single callback, so one such dialog can listen at a time.
constexpr int Monitor_Rows = 5;  // slots shown in the grid
}

TIEEEComDlg::TIEEEComDlg(QWidget* parent) : ui::TForm(parent, "IEEEComDlg") {
  SetCaption("IEEEcom");
  SetStayOnTop(true);
  auto* grid = new QGridLayout;
  Layout()->addLayout(grid);
  CheckBoxW = new QCheckBox("Send", this);
  CheckBoxW->setObjectName("CheckBoxW");
  LabelW = new QLabel(this);
  LabelW->setObjectName("LabelW");
  MemoW = new ui::TMemo(this, "MemoW");
  CheckBoxR = new QCheckBox("Read", this);
  CheckBoxR->setObjectName("CheckBoxR");
  LabelR = new QLabel(this);
  LabelR->setObjectName("LabelR");
  MemoR = new ui::TMemo(this, "MemoR");
  MemoErr = new ui::TMemo(this, "MemoErr");
  StringGrid1 = new ui::TStringGrid(this, "StringGrid1");
  Button1 = new QPushButton("Clear", this);
  Button1->setObjectName("Button1");
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  // The trace lines (an instrument's identification runs to some 90
  // characters with the address and status before it) wrap at the box's
  // edge instead of running out of the narrow corner dialog.
  for (ui::TMemo* m : {MemoW, MemoR, MemoErr}) {
    m->SetReadOnly(true);
    m->SetWordWrap(true);
  }
  grid->addWidget(CheckBoxW, 0, 0);
  grid->addWidget(LabelW, 0, 1);
  grid->addWidget(MemoW, 1, 0, 1, 2);
  grid->addWidget(CheckBoxR, 2, 0);
  grid->addWidget(LabelR, 2, 1);
  grid->addWidget(MemoR, 3, 0, 1, 2);
  grid->addWidget(MemoErr, 4, 0, 1, 2);
  grid->addWidget(StringGrid1, 5, 0, 1, 2);
  grid->addWidget(Button1, 6, 0);
  grid->addWidget(CancelBtn, 6, 1);

  StringGrid1->SetColCount(5);
  // One row more than the slots, since row 0 holds the headings; slot n is therefore shown in row
  // n.
  StringGrid1->SetRowCount(Monitor_Rows + 1);
  StringGrid1->SetFixedRows(1);
  StringGrid1->SetFixedCols(0);
  StringGrid1->SetRowTexts(0, {"ADR", "W-OK", "R-OK", "W-ERR", "R-ERR"});

  // These handlers are the link between box and flag, so setChecked in OnShow and hideEvent
  // switches the tracing as well.
  connect(CheckBoxW, &QCheckBox::toggled, this, [](bool on) { IeeeBus.TraceSend = on; });
  connect(CheckBoxR, &QCheckBox::toggled, this, [](bool on) { IeeeBus.TraceRead = on; });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
  OnShow = [this] {
    CheckBoxW->setChecked(true);
    CheckBoxR->setChecked(true);
    // The slots were opened and counted while the monitor was hidden.
    for (int slot = 1; slot <= Monitor_Rows; ++slot) IeeeUpdateMonitorRow(slot);
  };
  OnFirstPaint = [this] {
    // 96 dpi counts as scale 1, so a 120 dpi screen gives 1.25.
    const double scale = logicalDpiX() / 96.0;
    // A monitor its owner has not placed goes to the screen's top right
    // corner.
    if (!testAttribute(Qt::WA_Moved))
      if (const QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().width() - width(), 0);
    // Row 0 is the fixed heading, so the selection starts on the first slot.
    StringGrid1->SetRow(1);
    ui::GridScale(StringGrid1, -1, scale);
  };
  for (int slot = 1; slot <= Monitor_Rows; ++slot) IeeeUpdateMonitorRow(slot);
  // Hooked last, when all widgets exist, because the callback uses them at once. It holds a bare
  // this, which the destructor has to unhook.
  IeeeBus.MonitorChanged = [this](int kind, int32_t slot) { changed(kind, slot); };
}

// Clears the callback before the widgets go, as a later transfer would otherwise call into a
// destroyed dialog, and stops tracing that nobody would show.
TIEEEComDlg::~TIEEEComDlg() {
  IeeeBus.MonitorChanged = nullptr;
  IeeeBus.TraceSend = IeeeBus.TraceRead = false;
}

void TIEEEComDlg::hideEvent(QHideEvent* e) {
  // Nothing is traced while the monitor is hidden.
  CheckBoxW->setChecked(false);
  // Unchecking fires toggled, which clears TraceRead. Transfers then arrive as Monitor_Counts and
  // still keep the rows current while hidden.
  CheckBoxR->setChecked(false);
  ui::TForm::hideEvent(e);
}

// Receives every notice from the bus layer and sorts it by kind; slots beyond the grid, and slot
// 0, update no row.
void TIEEEComDlg::changed(int kind, int32_t slot) {
  if (kind == Monitor_Counts) {
    if (slot >= 1 && slot <= Monitor_Rows) IeeeUpdateMonitorRow(slot);
    return;
  }
  if (kind == Monitor_Error) {
    // The error notice carries no text, so the entry is fetched from the box.
    if (IeeeBus.ErrorBox.empty()) return;
    std::string text = IeeeBus.ErrorBox.back();  // lines separated by CR
    for (char& c : text)
      if (c == '\r') c = '\n';
    // Added at the end, so errors read oldest first, while the traces below put the newest on top.
    MemoErr->Lines.Add(text);
    return;
  }
  const bool send = kind == Monitor_Send;
  const std::vector<std::string>& box = send ? IeeeBus.SendTrace : IeeeBus.ReadTrace;
  // Only the newest line is copied over, so the memo keeps step with the box through one notice
  // per entry.
  if (!box.empty()) (send ? MemoW : MemoR)->Lines.Insert(0, box.front());
  (send ? LabelW : LabelR)->setText(ui::Q(send ? IeeeBus.SendLabel : IeeeBus.ReadLabel));
  if (slot >= 1 && slot <= Monitor_Rows) IeeeUpdateMonitorRow(slot);
}

// Slot must be a valid index into Slots; callers pass 1 to Monitor_Rows. Address 5 shows as 705,
// and a slot that was never opened shows 700.
void TIEEEComDlg::IeeeUpdateMonitorRow(int slot) {
  const BusSlot& s = IeeeBus.Slots[static_cast<size_t>(slot)];
  // Two failures show as "2 !!!" and none as a plain "0".
  auto error = [](int32_t n) { return std::to_string(n) + (n >= 1 ? " !!!" : ""); };
  StringGrid1->SetRowTexts(slot, {std::to_string(s.Address + 700), std::to_string(s.WriteOk), std::to_string(s.ReadOk),
                                  error(s.WriteErr), error(s.ReadErr)});
}

// Resets what the monitor displays. Counters of slots beyond the grid keep their values.
void TIEEEComDlg::Button1Click() {
  for (int slot = 1; slot <= Monitor_Rows; ++slot) {
    BusSlot& s = IeeeBus.Slots[static_cast<size_t>(slot)];
    // Address is left out on purpose of keeping the row labelled: the handle is still open and
    // only IeeeOpen sets the address.
    s.WriteOk = s.WriteErr = s.ReadOk = s.ReadErr = 0;
    IeeeUpdateMonitorRow(slot);
  }
  MemoW->Lines.Clear();
  MemoR->Lines.Clear();
  MemoErr->Lines.Clear();
  // The boxes behind the memos are emptied too, so memo and box start again from the same point.
  IeeeBus.SendTrace.clear();
  IeeeBus.ReadTrace.clear();
  IeeeBus.ErrorBox.clear();
}

}  // namespace crandel
