// Pieces Tarvello's dialogs share: one instance of each dialog, made on
// first use and destroyed at program end, and the OK / Cancel button row.
#pragma once
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QPrinter>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "suite/ui/chart.h"
#include "suite/ui/qt_services.h"
#include "suite/ui/qt_text.h"

#include "suite/common/messages.h"
#include "suite/ui/forms.h"

namespace morvelan::tarvello::forms {

// A page in a scroll area that asks for the page's whole size: the window
// opens as large as its content where the screen has room, and a small
// screen (800 x 600) shrinks it to its scroll bars instead of running it
// past the screen's edge. (A plain scroll area asks for at most 24 lines.)
class WholePageScrollArea : public QScrollArea {
public:
  explicit WholePageScrollArea(QWidget* page, QWidget* parent = nullptr) : QScrollArea(parent) {
    setObjectName(page->objectName().isEmpty() ? QString("ScrollArea") : page->objectName() + "Scroll");
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(page);
  }
  QSize sizeHint() const override {
    const int f = 2 * frameWidth();
    return widget() ? widget()->sizeHint() + QSize(f, f) : QScrollArea::sizeHint();
  }
};

template <class T>
struct SharedDialog {
  static T*& Instance() {
    static T* p = nullptr;
    return p;
  }
  static T& Get() {
    if (!Instance()) Instance() = new T;
    return *Instance();
  }
  static void Destroy() {
    delete Instance();
    Instance() = nullptr;
  }
};

// A push button with an object name, added to a layout.
inline QPushButton* NamedButton(QWidget* parent, QLayout* into, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  into->addWidget(b);
  return b;
}

// "OK" (modal result 1) and "Cancel" (2) in a row at the form's bottom.
inline void AddOkCancel(ui::TForm& form, QPushButton*& ok, QPushButton*& cancel) {
  auto* row = new QHBoxLayout;
  ok = new QPushButton("OK", &form);
  ok->setObjectName("OKBtn");
  cancel = new QPushButton("Cancel", &form);
  cancel->setObjectName("CancelBtn");
  row->addWidget(ok);
  row->addWidget(cancel);
  form.Layout()->addLayout(row);
  form.BindModalButton(ok, mrOk);
  form.BindModalButton(cancel, mrCancel);
}

// A radio group: buttons named prefix0, prefix1, ... with the captions,
// added to the layout, their ids their positions.
template <size_t N>
QButtonGroup* Radios(QWidget* parent, QLayout* layout, const char* prefix, const std::array<const char*, N>& captions,
                     std::array<QRadioButton*, N>& buttons) {
  auto* g = new QButtonGroup(parent);
  for (size_t i = 0; i < N; ++i) {
    buttons[i] = new QRadioButton(captions[i], parent);
    buttons[i]->setObjectName(QString(prefix) + QString::number(i));
    g->addButton(buttons[i], static_cast<int>(i));
    layout->addWidget(buttons[i]);
  }
  return g;
}

// The printer that "Print Setup..." chose for the program's printing
// (empty: the system's default printer).
inline std::string SetUpPrinterName;

// "Print Setup...": the print dialog chooses the printer that the next
// prints start with; nothing is printed.
inline void PrinterSetup() {
  int copies = 1;
  std::string name = SetUpPrinterName;
  if (GetPrompter().PrintDialog(name, copies)) SetUpPrinterName = name;
}

// The prompter's print dialog, then `draw` on the printer or PDF file it
// chose (ui::PrintToChoice); a print that could not be made is said in a
// message.
inline void PrintWithDialog(const std::function<bool(QPrinter&, const std::string&)>& draw) {
  int copies = 1;
  std::string name = SetUpPrinterName;
  if (!GetPrompter().PrintDialog(name, copies)) return;
  const std::string failure =
      ui::PrintToChoice(name, copies, nullptr, [&](QPrinter& printer) { return draw(printer, name); });
  if (!failure.empty()) {
    AddMessage(failure);
    ShowMessages();
  }
}

// The chart printed in landscape on the whole page; the printer's
// orientation is restored afterwards.
inline bool PrintChartLandscape(ui::TChart& chart, QPrinter& printer, int resolution) {
  const QPageLayout::Orientation before = printer.pageLayout().orientation();
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setFullPage(true);
  const bool printed = chart.Print(printer, resolution);
  printer.setPageOrientation(before);
  return printed;
}

}  // namespace morvelan::tarvello::forms
