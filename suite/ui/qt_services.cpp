// Qt prompter, scripted prompter from a file, and the event hooks.
#include "suite/ui/qt_services.h"

#include <QApplication>
#include <QAbstractButton>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QGuiApplication>
#include <QStyle>
#include <QScreen>
#include <QLabel>
#include <QGridLayout>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QPointer>
#include <QTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeView>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QPrintDialog>
#include <QPrinter>
#include <clocale>
#include <unistd.h>
#include <cstring>
#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "suite/common/file_io.h"
#include "suite/common/suite_timers.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/ui/chart.h"
#include "suite/ui/colors.h"
#include "suite/ui/forms.h"
#include "suite/ui/pdf_output.h"
#include "suite/ui/qt_text.h"
#include "suite/ui/text_check.h"
#include "suite/ui/widgets.h"
#include "suite/ui/window_check.h"

namespace ui {

using namespace morvelan;

namespace {

// ModalResultName and ModalResultFromName both walk this table from the top and take the first
// match, so a number or name entered twice would be found at its upper row.
struct ResultName {
  int result;
  const char* name;
};
constexpr ResultName kResultNames[] = {{mrNone, "None"},   {mrOk, "Ok"},         {mrCancel, "Cancel"},
                                       {mrAbort, "Abort"}, {mrRetry, "Retry"},   {mrIgnore, "Ignore"},
                                       {mrYes, "Yes"},     {mrNo, "No"},         {mrAll, "All"},
                                       {mrNoToAll, "NoToAll"}, {mrYesToAll, "YesToAll"}};

// Ties a button flag of the callers to the Qt button that shows it and to the modal result that
// pressing it gives.
struct ButtonMap {
  unsigned button;
  QMessageBox::StandardButton qt;
  int result;
};
// MakeMessageBox reads the rows from flag to Qt button, MessageResult from Qt button to result. A
// button missing here is not shown, and Help gives mrNone.
constexpr ButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},           {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},              {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},     {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},  {mbAll, QMessageBox::YesAll, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll}, {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbHelp, QMessageBox::Help, mrNone}};

// The empty string for other types has a use: MakeMessageBox then falls back to the application's
// name for the title, and the scripted log leaves the type out of its heading.
const char* TypeName(MsgDlgType type) {
  switch (type) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    default: return "";
  }
}

// The result of closing a message box without a button: Cancel when offered,
// else No, else OK.
int EscapeResult(unsigned buttons) {
  if (buttons & mbCancel) return mrCancel;
  if (buttons & mbNo) return mrNo;
  if (buttons & mbOK) return mrOk;
  // None of the three was offered, as with Abort and Retry alone: the answer is Cancel although
  // the box showed no such button.
  return mrCancel;
}

// Turns CR LF into LF for the boxes and the log: "a\r\nb" becomes "a\nb". A CR without an LF after
// it stays in the text.
std::string DisplayText(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out += s[i];
  }
  return out;
}

// Null while no window of the program is active; the dialog makers then measure against the
// primary screen.
QWidget* DialogParent() { return QApplication::activeWindow(); }

FileDialogResult FilesOf(const QStringList& names, int filterIndex) {
  FileDialogResult r;
  for (const QString& n : names) r.files.push_back(S(n));
  r.filterIndex = filterIndex;
  return r;
}

// MakeFileDialog fills the dialog from this list and RunFileDialog looks the chosen filter up in
// it, so both must split the same way for the index to fit. An empty filter gives an empty list.
QStringList FiltersOf(const FileDialogRequest& request) {
  return Q(QtFilterOf(request.filter)).split(";;", Qt::SkipEmptyParts);
}

// Runs the dialog modally. On cancel the result is left as the caller passed it.
bool RunFileDialog(const FileDialogRequest& request, FileDialogResult& result, bool save) {
  std::unique_ptr<QFileDialog> dlg = MakeFileDialog(request, save, DialogParent());
  if (dlg->exec() != QDialog::Accepted) return false;
  const QStringList filters = FiltersOf(request);
  // Filter numbers count from 1 for the callers and from 0 in Qt: the second filter is found at 1
  // and reported as 2. A filter not in the list gives -1 + 1 = 0, which the next line turns into
  // 1.
  int index = static_cast<int>(filters.indexOf(dlg->selectedNameFilter())) + 1;
  result = FilesOf(dlg->selectedFiles(), index > 0 ? index : 1);
  return !result.files.empty();
}

// Widens the dialog by what its name column lacks, within the work area.
void FitNameColumn(QFileDialog* dlg) {
  // The tree view is a child of the dialog Qt draws itself, found by its object name. Where there
  // is none, or it has no model yet, there is nothing to fit.
  auto* view = dlg->findChild<QTreeView*>("treeView");
  if (!view || !view->model()) return;
  view->resizeColumnToContents(0);
  // What the columns and a vertical scroll bar need beyond the visible width: columns of 500
  // pixels and a bar of 15 in a viewport of 400 lack 115. Zero or less means that they fit
  // already.
  const int lacks = view->header()->length() + view->verticalScrollBar()->sizeHint().width() -
                    view->viewport()->width();
  if (lacks <= 0) return;
  const QScreen* s = dlg->screen() ? dlg->screen() : QGuiApplication::primaryScreen();
  // At most 19/20 of the work area, 1824 of 1920 pixels. With no screen known, the dialog may grow
  // by the whole lack.
  const int most = s ? s->availableGeometry().width() * 19 / 20 : dlg->width() + lacks;
  // The dialog is only ever widened here: one already at the limit or beyond keeps its size, so
  // repeated calls after each folder do not shrink it.
  if (dlg->width() < most) dlg->resize(std::min(most, dlg->width() + lacks), dlg->height());
}

// Made on the first InstallUiServices that needs it and kept for later ones; UninstallUiServices
// leaves it in place.
std::unique_ptr<QtPrompter> qtPrompter;
std::unique_ptr<ScriptFilePrompter> scriptPrompter;
// Pumps the suite's interval timers while the event loop runs (nothing else
// calls ProcessMessages then). 10 ms is finer than the window timers were.
// The application owns it, so it never outlives the event loop.
QPointer<QTimer> timerPump;
// Owned by the application like the pump. The QPointer turns null when the timer is deleted, which
// lets StartWindowGrab tell whether one is running.
QPointer<QTimer> windowGrab;

// Every shown grid of the window and each of its cells that shows its text
// cut, one line each ("cut <grid> [c,r] ..."), for "<picture>.grids".
void WriteGridReport(QWidget* window, const std::string& file) {
  std::ofstream out(file);
  int grids = 0;
  for (TStringGrid* g : window->findChildren<TStringGrid*>()) {
    // Grids on a hidden page are passed over and are not in the final count either.
    if (!g->isVisible()) continue;
    ++grids;
    const std::vector<TStringGrid::ElidedCell> cut = g->ElidedCells();
    out << "grid " << g->objectName().toStdString() << " " << g->ColCount() << "x" << g->RowCount() << ": "
        << cut.size() << " cut\n";
    for (const TStringGrid::ElidedCell& e : cut)
      out << "cut " << g->objectName().toStdString() << " [" << e.col << "," << e.row << "] \"" << e.text
          << "\" needs " << e.textWidth << " px, has " << e.room << "\n";
  }
  out << "grids: " << grids << "\n";
}

// MORVELAN_GRAB_WINDOW=<picture.png>, for trying the programs headless: once
// the program's main window (its largest visible top-level window) has been
// shown for a moment, it is grabbed to the picture, its title is written to
// "<picture>.title", its grids' cut cells to "<picture>.grids", the texts
// of every shown window that are cut, covered or off the screen to
// "<picture>.texts" (text_check.h), and the
// program ends at once with status 0 (no close query runs, nothing is saved).
// MORVELAN_GRAB_CHART=<picture.png> writes the window's largest chart alone,
// drawn at 1200 x 800 pixels (the picture of a plot, also with no display),
// and ends the program the same way.
void StartWindowGrab(const std::string& picture, const std::string& chartPicture) {
  // A second installation of the services keeps the timer, and the file names, of the first.
  if (windowGrab) return;
  windowGrab = new QTimer(QCoreApplication::instance());
  // The count must outlive this function and survive from one tick to the next, so the handler
  // holds it by shared pointer.
  auto shownTicks = std::make_shared<int>(0);
  QObject::connect(windowGrab.data(), &QTimer::timeout, [picture, chartPicture, shownTicks] {
    QWidget* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // The window type is compared exactly, so dialogs, tool windows and popups do not count as
      // the main window.
      if (!w->isVisible() || w->windowType() != Qt::Window) continue;
      if (!main || w->width() * w->height() > main->width() * main->height()) main = w;
    }
    // No main window on this tick: the count starts again, so the window has to be there for eight
    // ticks in a row.
    if (!main) {
      *shownTicks = 0;
      return;
    }
    // Ticks come every 250 ms, so the eighth falls 8 x 250 = 2000 ms after the timer's start at
    // the earliest.
    if (++*shownTicks < 8) return;  // 2 s: the first paint and its work are done
    bool saved = true;
    if (!picture.empty()) {
      saved = main->grab().save(QString::fromStdString(picture), "PNG");
      // The temporary stream is closed at the end of this statement. That matters, because the
      // _Exit below runs no destructors that could still write it out.
      std::ofstream(picture + ".title") << main->windowTitle().toStdString() << "\n";
      WriteGridReport(main, picture + ".grids");
      WriteTextReport(picture + ".texts");
    }
    if (!chartPicture.empty()) {
      TChart* chart = nullptr;
      for (TChart* c : main->findChildren<TChart*>())
        if (c->isVisible() && (!chart || c->width() * c->height() > chart->width() * chart->height())) chart = c;
      if (!chart) std::fprintf(stderr, "MORVELAN_GRAB_CHART: the window shows no chart\n");
      // Without a chart this is false, and the program ends with status 3. SaveToPng stands before
      // the old value of saved, so the chart is written even when the window's picture failed.
      saved = chart && chart->SaveToPng(chartPicture, 1200, 800) && saved;
    }
    // _Exit does not promise to flush the C streams, so they are flushed here first; otherwise
    // buffered output could be lost.
    std::fflush(nullptr);
    std::_Exit(saved ? 0 : 3);
  });
  windowGrab->start(250);
}
constexpr int kTimerPumpMs = 10;

}  // namespace

// A number without a name is written in decimal, a form ModalResultFromName reads back as long as
// it lies between mrNone and mrYesToAll.
std::string ModalResultName(int result) {
  for (const auto& r : kResultNames)
    if (r.result == result) return r.name;
  return std::to_string(result);
}

// Takes a name from the table or a plain number. The -1 stands for text not understood;
// LoadAnswers tests for r >= 0, so valid results must not be negative.
int ModalResultFromName(const std::string& name) {
  for (const auto& r : kResultNames)
    if (SameText(name, r.name)) return r.result;
  int v = 0;
  if (StrToIntOk(name, v) && v >= mrNone && v <= mrYesToAll) return v;
  return -1;
}

// Turns "description|masks" pairs into Qt's filter list. "Text (*.txt)|*.txt|Data|*.dat;*.csv"
// becomes "Text (*.txt);;Data (*.dat *.csv)". Parentheses that end a description are replaced by
// the real masks.
std::string QtFilterOf(const std::string& filter) {
  QStringList parts = Q(filter).split('|');
  QStringList out;
  // The parts are taken in twos, and a last description without masks is dropped. An empty filter
  // splits into one empty part, so the loop does not run and the result is empty.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString desc = parts[i].trimmed();
    QStringList masks = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& m : masks) {
      m = m.trimmed();
      // As a wildcard, "*.*" matches only names that contain a dot; "*" also shows files without
      // an extension.
      if (m == "*.*") m = "*";
    }
    QString joined = masks.join(' ');
    // The description usually names the masks already; Qt reads the masks
    // from the last parentheses, so they are put there when missing.
    out << (desc.endsWith(')') && desc.contains('(') ? desc.left(desc.lastIndexOf('(')).trimmed() + " (" + joined + ")"
                                                     : desc + " (" + joined + ")");
  }
  return S(out.join(";;"));
}

// ------------------------------------------------------------ message boxes

namespace {

QMessageBox::Icon IconOf(MsgDlgType type) {
  switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
  }
}

// The standard icon for the scrolling box, which has to draw its own. NoIcon would fall to the
// information picture, so the caller leaves the picture out in that case.
QStyle::StandardPixmap PixmapOf(QMessageBox::Icon icon) {
  switch (icon) {
    case QMessageBox::Warning: return QStyle::SP_MessageBoxWarning;
    case QMessageBox::Critical: return QStyle::SP_MessageBoxCritical;
    case QMessageBox::Question: return QStyle::SP_MessageBoxQuestion;
    default: return QStyle::SP_MessageBoxInformation;
  }
}

// A message too long for a message box (a list of hundreds of atoms) in a
// box of the same icon, caption and buttons whose text scrolls: a message
// box grows with its text, and its buttons would lie below the screen.
class ScrollingMessageBox : public QDialog {
public:
  ScrollingMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                      QMessageBox::StandardButtons buttons, QSize room)
      : QDialog(parent) {
    setObjectName("ScrollingMessageBox");
    setWindowTitle(title);
    auto* grid = new QGridLayout(this);
    if (icon != QMessageBox::NoIcon) {
      auto* picture = new QLabel(this);
      const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
      picture->setPixmap(style()->standardIcon(PixmapOf(icon), nullptr, this).pixmap(side, side));
      grid->addWidget(picture, 0, 0, Qt::AlignTop);
    }
    auto* view = new QPlainTextEdit(this);
    view->setObjectName("MessageText");
    view->setReadOnly(true);
    // Lines are not wrapped, so the width measured below is that of the longest line and the
    // height follows from the number of lines.
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setPlainText(text);
    const QFontMetrics fm(view->font());
    int widest = 0;
    for (const QString& line : text.split('\n')) widest = std::max(widest, fm.horizontalAdvance(line));
    // Room beside the text itself: the frame on both sides, a small margin and one scroll bar. The
    // same sum serves for width and height.
    const int chrome = 2 * view->frameWidth() + 8 + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Large enough to show the text whole if the room allows it, else the room, and the view
    // scrolls. With a room of 540 pixels, 100 lines of 16 pixels would need over 1600 and get 540.
    view->setMinimumSize(std::min(widest + chrome, room.width()),
                         std::min(static_cast<int>(text.count('\n') + 1) * fm.lineSpacing() + chrome, room.height()));
    grid->addWidget(view, 0, 1);
    // QMessageBox and QDialogButtonBox give their standard buttons the same values, so the set can
    // be passed through an int.
    auto* row = new QDialogButtonBox(QDialogButtonBox::StandardButtons(static_cast<int>(buttons)), this);
    // Ends the dialog with the value of the button, so exec() answers as a QMessageBox does and
    // MessageResult serves both. Escape or closing the window ends it with 0, which matches no
    // button and so leads to EscapeResult.
    connect(row, &QDialogButtonBox::clicked, this, [this, row](QAbstractButton* b) { done(row->standardButton(b)); });
    grid->addWidget(row, 1, 0, 1, 2);
  }
};

}  // namespace

// Builds the dialog without showing it; the caller owns it and runs it. Calling this apart from
// RunFileDialog gives the same dialog without waiting for a user.
std::unique_ptr<QFileDialog> MakeFileDialog(const FileDialogRequest& request, bool save, QWidget* parent) {
  auto dlg = std::make_unique<QFileDialog>(parent, Q(request.title), Q(request.initialDir));
  dlg->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // A file to be saved need not exist yet, while one to be opened must. multiSelect has an effect
  // for opening only.
  if (save) dlg->setFileMode(QFileDialog::AnyFile);
  else dlg->setFileMode(request.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  if (!request.overwritePrompt) dlg->setOption(QFileDialog::DontConfirmOverwrite, true);
  const QStringList filters = FiltersOf(request);
  if (!filters.isEmpty()) {
    dlg->setNameFilters(filters);
    // The request counts filters from 1. With 0, or a number beyond the list, no filter is
    // selected here and Qt's own choice stands.
    int idx = request.filterIndex - 1;
    if (idx >= 0 && idx < filters.size()) dlg->selectNameFilter(filters[idx]);
  }
  if (!request.defaultExt.empty()) dlg->setDefaultSuffix(Q(request.defaultExt));
  if (!request.fileName.empty()) dlg->selectFile(Q(request.fileName));
  // Qt's own dialog (a desktop's native one sizes itself): the filter list
  // as wide as its widest filter, within the work area less its label; the
  // name column fitted whenever a folder has been read (the folder's model
  // reads it in the background) and when the dialog is first laid out.
  const QScreen* s = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
  const int area = s ? s->availableGeometry().width() : 1280;
  if (auto* types = dlg->findChild<QComboBox*>("fileTypeCombo")) {
    types->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // On a work area of 1920 pixels this is 1824 - 200 = 1624, the 200 being left for what stands
    // beside the list.
    types->setMaximumWidth(area * 19 / 20 - 200);
  }
  // What the dialog grows by goes to the file list, not to the places beside it.
  if (auto* split = dlg->findChild<QSplitter*>("splitter"); split && split->count() == 2) {
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
  }
  // The handlers need a plain pointer, as the owning one is moved out to the caller. The dialog is
  // also their context object, so Qt drops both connections when it is destroyed and d is not used
  // after that.
  QFileDialog* d = dlg.get();
  if (auto* model = dlg->findChild<QFileSystemModel*>())
    QObject::connect(model, &QFileSystemModel::directoryLoaded, d, [d] { FitNameColumn(d); });
  // A timer of 0 ms fires once the event loop runs, which is inside exec() for a modal dialog;
  // before that the widths are not settled.
  QTimer::singleShot(0, d, [d] { FitNameColumn(d); });
  return dlg;
}

// Builds the box without running it, so that QtPrompter can execute it and ScriptFilePrompter can
// show it for a check. What comes back is either a QMessageBox or a ScrollingMessageBox;
// MessageResult understands the exec() value of both.
std::unique_ptr<QDialog> MakeMessageBox(const std::string& text, MsgDlgType type, unsigned buttons,
                                        const std::string& caption, QWidget* parent) {
  // The title is the caption, else the name of the type, else the application's name.
  std::string title = caption.empty() ? TypeName(type) : caption;
  if (title.empty()) title = S(QApplication::applicationName());
  QMessageBox::StandardButtons sb;
  for (const auto& b : kButtons)
    if (buttons & b.button) sb |= b.qt;
  // No flag matched a row of the table: the box gets an OK button, so that it can be answered.
  if (sb == QMessageBox::NoButton) sb = QMessageBox::Ok;
  const QString shown = Q(DisplayText(text));
  // The room a message may take: half the work area's height, four fifths
  // of its width (a message box wraps lines wider than about that).
  const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
  // On a work area of 1920 x 1040 pixels the room is 1536 x 520.
  const QSize room(area.width() * 4 / 5, area.height() / 2);
  const QFontMetrics fm(QApplication::font("QMessageBox"));
  // Measures the text wrapped to the room's width in the font of message boxes. The rectangle's
  // huge height keeps it from limiting the result, so needs.height() is the true height to
  // compare.
  const QRect needs = fm.boundingRect(QRect(0, 0, room.width(), 1 << 24), Qt::TextWordWrap | Qt::TextExpandTabs, shown);
  if (needs.height() > room.height())
    return std::make_unique<ScrollingMessageBox>(parent, IconOf(type), Q(title), shown, sb, room);
  auto box = std::make_unique<QMessageBox>(parent);
  box->setIcon(IconOf(type));
  box->setWindowTitle(Q(title));
  box->setText(shown);
  box->setStandardButtons(sb);
  return box;
}

// The counterpart of MakeMessageBox: pass the same button flags to both, since a box closed
// without a button is answered from them.
int MessageResult(int pressed, unsigned buttons) {
  for (const auto& b : kButtons)
    if (pressed == b.qt) return b.result;
  return EscapeResult(buttons);
}

// ------------------------------------------------------------- QtPrompter

int QtPrompter::MessageDlg(const std::string& text, MsgDlgType type, unsigned buttons, const std::string& caption) {
  std::unique_ptr<QDialog> box = MakeMessageBox(text, type, buttons, caption, DialogParent());
  return MessageResult(box->exec(), buttons);
}

// Shared by the real prompter and the window check of the scripted one, so that the query checked
// is the query a user would get.
std::unique_ptr<QInputDialog> MakeInputQuery(const std::string& caption, const std::string& prompt,
                                             const std::string& value, QWidget* parent) {
  auto d = std::make_unique<QInputDialog>(parent);
  d->setWindowTitle(Q(caption));
  d->setLabelText(Q(prompt));
  d->setTextValue(Q(value));
  return d;
}

bool QtPrompter::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  std::unique_ptr<QInputDialog> d = MakeInputQuery(caption, prompt, value, DialogParent());
  // A cancelled query leaves the caller's value untouched.
  if (d->exec() != QDialog::Accepted) return false;
  value = S(d->textValue());
  return true;
}

bool QtPrompter::OpenFileDialog(const FileDialogRequest& request, FileDialogResult& result) {
  return RunFileDialog(request, result, false);
}

bool QtPrompter::SaveFileDialog(const FileDialogRequest& request, FileDialogResult& result) {
  return RunFileDialog(request, result, true);
}

bool QtPrompter::SelectDirectory(const std::string& caption, std::string& dir) {
  // Qt returns an empty string when the user cancels; dir is then left as it was.
  QString d = QFileDialog::getExistingDirectory(DialogParent(), Q(caption), Q(dir));
  if (d.isEmpty()) return false;
  dir = S(d);
  return true;
}

bool QtPrompter::ChooseColor(unsigned& color) {
  QColor c = QColorDialog::getColor(ToQColor(color), DialogParent());
  // An invalid colour is Qt's sign for a cancelled dialog.
  if (!c.isValid()) return false;
  color = FromQColor(c);
  return true;
}

bool QtPrompter::PrintDialog(std::string& printer, int& copies) {
  QPrinter p;
  if (!printer.empty()) p.setPrinterName(Q(printer));
  // A count of 0 or less keeps the printer's own default.
  if (copies > 0) p.setCopyCount(copies);
  QPrintDialog dlg(&p, DialogParent());
  if (dlg.exec() != QDialog::Accepted) return false;
  // "Print to file" has no printer name: the file is the answer.
  printer = p.outputFormat() == QPrinter::PdfFormat && !p.outputFileName().isEmpty() ? S(p.outputFileName())
                                                                                     : S(p.printerName());
  copies = p.copyCount();
  return true;
}

bool QtPrompter::ChooseFont(FontChoice& font) {
  QFont start(Q(font.name), font.size);
  start.setBold(font.bold);
  start.setItalic(font.italic);
  start.setUnderline(font.underline);
  bool ok = false;
  QFont f = QFontDialog::getFont(&ok, start, DialogParent());
  if (!ok) return false;
  font.name = S(f.family());
  // A font whose size was set in pixels reports -1 points; the old size is kept then.
  font.size = f.pointSize() > 0 ? f.pointSize() : font.size;
  font.bold = f.bold();
  font.italic = f.italic();
  font.underline = f.underline();
  return true;
}

// Tells the two kinds of answer from PrintDialog apart: "/tmp/plot" and "plot.pdf" are files,
// "Office" is a printer. The length is tested first because substr would throw when the start
// wraps round for a shorter text.
bool PrintChoiceIsFile(const std::string& choice) {
  return choice.find('/') != std::string::npos ||
         (choice.size() >= 4 && SameText(choice.substr(choice.size() - 4), ".pdf"));
}

// Returns an empty string on success, else the message for the user. setup runs before the first
// drawing, since page settings must be in force when painting begins; draw reports failure by
// false.
std::string PrintToChoice(const std::string& choice, int copies, const std::function<void(QPrinter&)>& setup,
                          const std::function<bool(QPrinter&)>& draw) {
  QPrinter printer(QPrinter::HighResolution);
  if (!PrintChoiceIsFile(choice)) {
    // An empty choice stands for the system's default printer.
    if (!choice.empty()) printer.setPrinterName(Q(choice));
    printer.setCopyCount(std::max(1, copies));
    if (setup) setup(printer);
    if (!printer.isValid()) return "Cannot print: no printer" + (choice.empty() ? std::string() : " \"" + choice + "\"");
    if (!draw(printer)) return "Cannot print on the printer \"" + S(printer.printerName()) + "\"";
    return std::string();
  }
  // The drawing goes to the file name WritePdfWhole hands in, not to choice directly. The
  // printer's format and file are therefore set inside the callback, ahead of setup and draw. The
  // number of copies has no part in a file.
  const std::string why = WritePdfWhole(choice, [&](const QString& file) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    if (setup) setup(printer);
    return draw(printer);
  });
  return why.empty() ? std::string() : "Cannot print to " + choice + ": " + why;
}

// ----------------------------------------------------- ScriptFilePrompter

bool ScriptFilePrompter::LoadAnswers(const std::string& fileName, std::string& error) {
  // Reads one answer per line, a keyword and its argument, and appends it to the list of its kind.
  // Answers of one kind keep the order of the file. Opened in binary, so line ends arrive as they
  // are and are dealt with below.
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    error = fileName + ": not found";
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    // Blank lines and lines starting with # are skipped, but still counted, so the number in an
    // error message fits the file.
    if (start == std::string::npos || line[start] == '#') continue;
    line = line.substr(start);
    // The first space ends the keyword and everything after it is the argument, further spaces
    // included: "input  5" answers " 5". A tab does not separate.
    size_t blank = line.find(' ');
    std::string kind = line.substr(0, blank);
    std::string arg = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    std::string lk = LowerCase(kind);
    bool ok = true;
    if (lk == "message") {
      int r = ModalResultFromName(TrimRightSpaces(arg));
      ok = r >= 0;
      if (ok) dialogAnswers.push_back(r);
    } else if (lk == "input") {
      // The flag tells an answer from a cancel, so "input" without an argument answers with an
      // empty text, unlike "input-cancel".
      inputs.emplace_back(true, arg);
    } else if (lk == "input-cancel") {
      inputs.emplace_back(false, "");
    } else if (lk == "file") {
      FileDialogResult r;
      // Several files are separated by bars: "file a.dat|b.dat" answers with two. A line without a
      // file name is an error.
      for (const QString& p : Q(arg).split('|', Qt::SkipEmptyParts)) r.files.push_back(S(p));
      ok = !r.files.empty();
      files.emplace_back(true, r);
    } else if (lk == "file-cancel") {
      files.emplace_back(false, FileDialogResult());
    } else if (lk == "directory") {
      directories.emplace_back(true, arg);
    } else if (lk == "print") {
      ok = !arg.empty();
      printers.emplace_back(true, arg);
    } else if (lk == "print-cancel") {
      printers.emplace_back(false, "");
    } else if (lk == "directory-cancel") {
      directories.emplace_back(false, "");
    } else if (lk == "color") {
      bool hexOk = false;
      // Read as hexadecimal, with or without 0x: "color 0x0000FF" gives 255.
      unsigned c = Q(arg).trimmed().remove("0x").toUInt(&hexOk, 16);
      ok = hexOk;
      colors.emplace_back(true, c);
    } else if (lk == "color-cancel") {
      colors.emplace_back(false, 0u);
    } else if (lk == "font") {
      FontChoice f;
      QStringList p = Q(arg).split(',');
      f.name = S(p.value(0).trimmed());
      // "font Arial,12" sets name and size. Without a comma the size stays at FontChoice's
      // default, and a size that is no number makes the line an error.
      if (p.size() > 1) f.size = p[1].trimmed().toInt(&ok);
      fonts.emplace_back(true, f);
    } else if (lk == "modal") {
      QStringList p = Q(arg).split(' ', Qt::SkipEmptyParts);
      // Exactly two words are wanted, the form and its result, as in "modal OptionsForm Ok".
      int r = p.size() == 2 ? ModalResultFromName(S(p[1])) : -1;
      ok = r >= 0;
      ModalAnswerLine m{S(p.value(0)), r, {}};
      // The field lines read so far for this form move into this answer. So they must stand before
      // their modal line, and a form shown twice can get different texts each time.
      for (auto it = fields.begin(); it != fields.end();) {
        if (it->form == m.form) {
          m.fields.push_back(*it);
          it = fields.erase(it);
        } else {
          ++it;
        }
      }
      modals.push_back(m);
    } else if (lk == "field") {
      // In "field OptionsForm.Edit1 2.5 mm" the first dot, ahead of the first blank, parts form
      // and child, and the rest, "2.5 mm", is the text. Dots and blanks in the text do no harm,
      // and without a blank the text is empty.
      size_t dot = arg.find('.'), blank = arg.find(' ');
      ok = dot != std::string::npos && dot > 0 && (blank == std::string::npos || dot < blank);
      if (ok) {
        std::string child = blank == std::string::npos ? arg.substr(dot + 1) : arg.substr(dot + 1, blank - dot - 1);
        fields.push_back({arg.substr(0, dot), child, blank == std::string::npos ? "" : arg.substr(blank + 1)});
      }
    } else if (lk == "font-cancel") {
      fonts.emplace_back(false, FontChoice());
    } else {
      ok = false;
    }
    // Reading ends at the first bad line. Answers already stored stay in the lists;
    // InstallUiServices discards the whole prompter in this case.
    if (!ok) {
      error = fileName + ": line " + std::to_string(number) + " not understood: " + line;
      return false;
    }
  }
  return true;
}

void ScriptFilePrompter::Log(const std::string& head, const std::string& text, const std::string& answer) {
  if (logFile_.empty()) return;
  // Opened for appending and closed again for each entry, so that entries are on file even if the
  // program ends abruptly. A log from an earlier run is continued.
  std::FILE* f = std::fopen(logFile_.c_str(), "ab");
  if (!f) return;
  std::string body = DisplayText(text);
  // The answer stands on a line of its own: a line end is added only when the text has some
  // content and does not end with one.
  std::fprintf(f, "[%s]\n%s%s[-> %s]\n", head.c_str(), body.c_str(),
               body.empty() || body.back() == '\n' ? "" : "\n", answer.c_str());
  std::fclose(f);
}

int ScriptFilePrompter::MessageDlg(const std::string& text, MsgDlgType type, unsigned buttons,
                                   const std::string& caption) {
  // The script alone decides the answer; the box below is shown for the check and its result is
  // not asked for.
  int r = ScriptedPrompter::MessageDlg(text, type, buttons, caption);
  if (WindowCheckActive()) {
    // The box the user would see is shown and checked, then closed.
    std::unique_ptr<QDialog> box = MakeMessageBox(text, type, buttons, caption, DialogParent());
    // show() returns at once where exec() would wait for a user.
    box->show();
    CheckShownWindow(box.get());
    box->hide();
  }
  std::string head = "MessageDlg";
  if (*TypeName(type)) head += std::string(" ") + TypeName(type);
  Log(head, text, ModalResultName(r));
  return r;
}

bool ScriptFilePrompter::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  // Put together before the call below, which may replace value by the answer; the log is to show
  // what was offered.
  std::string shown = caption + "\n" + prompt + "\n" + value;
  if (WindowCheckActive()) {
    // The query the user would see is shown and checked, then closed.
    std::unique_ptr<QInputDialog> query = MakeInputQuery(caption, prompt, value, DialogParent());
    query->show();
    CheckShownWindow(query.get());
    query->hide();
  }
  bool ok = ScriptedPrompter::InputQuery(caption, prompt, value);
  Log("InputQuery", shown, ok ? value : "Cancel");
  return ok;
}

bool ScriptFilePrompter::OpenFileDialog(const FileDialogRequest& request, FileDialogResult& result) {
  bool ok = ScriptedPrompter::OpenFileDialog(request, result);
  // The log names the first file only, even when the answer holds several.
  Log("Open", request.title, ok && !result.files.empty() ? result.files[0] : "Cancel");
  return ok;
}

bool ScriptFilePrompter::SaveFileDialog(const FileDialogRequest& request, FileDialogResult& result) {
  bool ok = ScriptedPrompter::SaveFileDialog(request, result);
  Log("Save", request.title, ok && !result.files.empty() ? result.files[0] : "Cancel");
  return ok;
}

bool ScriptFilePrompter::SelectDirectory(const std::string& caption, std::string& dir) {
  bool ok = ScriptedPrompter::SelectDirectory(caption, dir);
  Log("Directory", caption, ok ? dir : "Cancel");
  return ok;
}

bool ScriptFilePrompter::ChooseColor(unsigned& color) {
  bool ok = ScriptedPrompter::ChooseColor(color);
  char buf[16];
  // At least six hexadecimal digits; a 32-bit value has at most eight, so the buffer has room.
  std::snprintf(buf, sizeof buf, "%06X", color);
  Log("Color", "", ok ? buf : "Cancel");
  return ok;
}

bool ScriptFilePrompter::ChooseFont(FontChoice& font) {
  bool ok = ScriptedPrompter::ChooseFont(font);
  Log("Font", "", ok ? font.name + "," + std::to_string(font.size) : "Cancel");
  return ok;
}

bool ScriptFilePrompter::PrintDialog(std::string& printer, int& copies) {
  // Kept for the log, as the call below may overwrite printer with the answer.
  std::string shown = printer;
  bool ok = ScriptedPrompter::PrintDialog(printer, copies);
  Log("Print", shown, ok ? printer : "Cancel");
  return ok;
}

namespace {

// Puts a scripted text into a child control of a form.
bool FillField(QWidget* form, const std::string& child, const std::string& text) {
  // Searched by object name through all levels of the form's children, not just the direct ones.
  QWidget* w = form->findChild<QWidget*>(Q(child));
  if (!w) return false;
  QString t = Q(text);
  // The first type that fits decides how the text is set. A button is checked by "1" and unchecked
  // by anything else. The Qt spin boxes take text that is no number as 0, brought into their
  // range. Other kinds of widget count as not filled.
  if (auto* spin = qobject_cast<TSpinEdit*>(w)) spin->SetText(text);
  else if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(t);
  else if (auto* combo = qobject_cast<QComboBox*>(w)) combo->setCurrentText(t);
  else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) plain->setPlainText(t);
  else if (auto* box = qobject_cast<QAbstractButton*>(w)) box->setChecked(text == "1");
  else if (auto* ispin = qobject_cast<QSpinBox*>(w)) ispin->setValue(t.toInt());
  else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w)) dspin->setValue(t.toDouble());
  else return false;
  return true;
}

}  // namespace

// Answers a modal form in place of a user: finds its result by object name, fills its fields and
// logs both. A form the script does not mention gets Cancel.
int ScriptFilePrompter::ModalAnswer(QWidget* form) {
  std::string name = S(form->objectName());
  int result = mrCancel;
  std::vector<FieldLine> toFill;
  auto answer = std::find_if(modals.begin(), modals.end(), [&](const ModalAnswerLine& m) { return m.form == name; });
  if (answer != modals.end()) {
    // Result and fields are copied before the entry is erased, since erasing ends the iterator's
    // validity. Each answer serves once; the next showing of the form takes the next one.
    result = answer->result;
    toFill = answer->fields;
    modals.erase(answer);
  } else {
    // No modal line is left for this form: field lines without one are used up here, and the
    // result stays Cancel.
    for (auto it = fields.begin(); it != fields.end();) {
      if (it->form == name) {
        toFill.push_back(*it);
        it = fields.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::string filled;
  // A child that is missing or cannot be filled is noted in the log and does not stop the rest.
  for (const FieldLine& f : toFill)
    filled += f.child + (FillField(form, f.child, f.text) ? " = " : " (no such field) = ") + f.text + "\n";
  Log("ShowModal " + name, S(form->windowTitle()) + "\n" + filled, ModalResultName(result));
  return result;
}

// ------------------------------------------------------------------ hooks

DesktopProgram::DesktopProgram(int& argc, char** argv) {
  StartSuiteUnits();
  // QApplication takes the options it knows out of argc and argv, so the arguments are collected
  // after it is made and hold what is left for the program.
  app_ = std::make_unique<QApplication>(argc, argv);
  InstallUiServices();
  for (int i = 1; i < argc; ++i) args_.emplace_back(argv[i]);
}

DesktopProgram::~DesktopProgram() = default;

int DesktopProgram::Run() { return app_->exec(); }

void ProcessQtEvents() {
  // Does nothing before the application object exists, so the hook may be called at any time.
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool InstallUiServices() {
  // The QApplication put the user's locale in force, decimal comma and all;
  // the C library's number conversions of any code the program runs must
  // keep reading and writing "2.5". What the user sees comes from QLocale,
  // which does not depend on this setting.
  std::setlocale(LC_NUMERIC, "C");
  SetProcessMessagesHook(ProcessQtEvents);
  SetLogLineHook([](const std::string& text) { UnitPomDlg().AddLogLine(text); });
  // May run again without a second pump: the pointer is null only before the first call or after
  // the timer was deleted.
  if (!timerPump) {
    timerPump = new QTimer(QCoreApplication::instance());
    QObject::connect(timerPump.data(), &QTimer::timeout, [] { RunDueTimers(); });
    timerPump->start(kTimerPumpMs);
  }
  InstallWindowPlacer();
  KeepPromptsAboveStayOnTopWindows();
  StartWindowCheckFromEnvironment();
  const char* grab = std::getenv("MORVELAN_GRAB_WINDOW");
  const char* grabChart = std::getenv("MORVELAN_GRAB_CHART");
  // A variable set to an empty text counts as not set.
  if ((grab && *grab) || (grabChart && *grabChart))
    StartWindowGrab(grab ? grab : "", grabChart ? grabChart : "");
  const char* answers = std::getenv("MORVELAN_SCRIPTED_PROMPTER");
  if (answers && *answers) {
    scriptPrompter = std::make_unique<ScriptFilePrompter>();
    std::string error;
    // A script that cannot be read is reported and the installation fails; it does not fall back
    // to real dialogs, which would wait for a user in an unattended run.
    if (!scriptPrompter->LoadAnswers(answers, error)) {
      std::fprintf(stderr, "MORVELAN_SCRIPTED_PROMPTER: %s\n", error.c_str());
      scriptPrompter.reset();
      SetPrompter(nullptr);
      return false;
    }
    const char* log = std::getenv("MORVELAN_SCRIPTED_PROMPTER_LOG");
    // The log goes to the named file, else beside the answers: "run.txt" gives "run.txt.log".
    scriptPrompter->SetLogFile(log && *log ? std::string(log) : std::string(answers) + ".log");
    SetPrompter(scriptPrompter.get());
    return true;
  }
  if (!qtPrompter) qtPrompter = std::make_unique<QtPrompter>();
  SetPrompter(qtPrompter.get());
  return true;
}

void UninstallUiServices() {
  // The prompter is taken out of use before scriptPrompter is destroyed below, so that no pointer
  // to the dead object stays registered.
  SetPrompter(nullptr);
  SetProcessMessagesHook(nullptr);
  SetLogLineHook(nullptr);
  scriptPrompter.reset();
  // Deleting clears the QPointer, so a later InstallUiServices starts a new pump; if the
  // application has deleted it already, this deletes null, which does nothing.
  delete timerPump.data();
}

// Null unless the scripted prompter exists and is also the one in force, as another may have been
// set since. The pointer is void after UninstallUiServices.
ScriptFilePrompter* ActiveScriptPrompter() {
  return scriptPrompter && &GetPrompter() == scriptPrompter.get() ? scriptPrompter.get() : nullptr;
}

}  // namespace ui
