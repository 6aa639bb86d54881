// The text viewer's window.
#include "suite/tools/lumbrek/lumbrek_form.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <unistd.h>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"

namespace lumbrek {

using morvelan::FormatText;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The listener in ZavriStejny tests only for the leading word "close", so a change to this text
// must be made there as well.
const char* const kCloseRequest = "close\n";

// Markup pairs: [sup][html] = {before, after}.
const char* const kMarks[2][2][2] = {{{"$_{", "}$"}, {"<sub>", "</sub>"}}, {{"$^{", "}$"}, {"<sup>", "</sup>"}}};

}  // namespace

// Builds the window with its greeting text and loads no file; that is left to FormPaint and the
// Open command. The order of the Layout()->addWidget calls sets the order of the parts: tool bar,
// text, status bar.
TFormLumbrek1::TFormLumbrek1(QWidget* parent) : TForm(parent, "FormLumbrek1") {
  SetCaption("Lumbrek");
  resize(498, 504);
  setMinimumSize(300, 300);
  ui::BuildMenuBar(MenuBar(), {
      {0, "File1", "File", nullptr, "", 0},
      {1, "Open1", "Open", [this] {
         morvelan::FileDialogRequest rq;
         rq.filter = "All Files (*.*)|*.*";
         morvelan::FileDialogResult res;
         // VypisSoubor returns before it touches the memo when a file cannot be opened, so the
         // text shown until then stays.
         if (morvelan::GetPrompter().OpenFileDialog(rq, res) && !res.files.empty()) VypisSoubor(res.files[0]);
       }, "", 0},
      {1, "miEdit1", "Edit", [this] { miEdit1Click(); }, "", 0},
      {1, "N1", "-", nullptr, "", 0},
      {1, "Exit1", "Exit", [this] { close(); }, "", 0},
  });
  // Kept because miEdit1Click renames this item to "Save As" once editing starts.
  miEdit1 = ui::FindMenuItem(MenuBar(), "miEdit1");
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto button = [this](const char* name, const char* caption) {
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(name);
    b->setText(caption);
    b->setFont(QFont("Lucida Console"));
    b->setMinimumSize(55, 21);
    ToolBar1->addWidget(b);
    return b;
  };
  ToolButton1 = button("ToolButton1", " tex  ");
  // The checked state is the only record of the markup choice: InsertTagPair reads it, up for TeX
  // and down for HTML.
  ToolButton1->setCheckable(true);
  ToolButton3 = button("ToolButton3", " sub ");
  ToolButton4 = button("ToolButton4", " sup ");
  ToolButton6 = button("ToolButton6", "Copy");
  Layout()->addWidget(ToolBar1);
  // Stays hidden while the text is read-only; miEdit1Click shows it.
  ToolBar1->hide();
  Memo1 = new ui::TMemo(this, "Memo1");
  QFont font("Lucida Console");
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(14);
  Memo1->setFont(font);
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setPlainText("Lumbrek - Text viewer");
  Memo1->installEventFilter(this);
  // A scrolling text widget receives keys itself but mouse events through its viewport, so
  // eventFilter has to be installed on both for the caret status to follow keyboard and mouse.
  Memo1->viewport()->installEventFilter(this);
  Layout()->addWidget(Memo1, 1);
  StatusBar1 = new ui::TStatusBar(this, "StatusBar1");
  // Panels by index: 0 row, 1 column, 2 position, 3 character, 4 its code, 5 the file's totals or
  // the edit mode note. KursorPos and VypisSoubor address them by these numbers.
  for (int w : {80, 80, 50, 32, 32, 150}) StatusBar1->AddPanel(w);
  Layout()->addWidget(StatusBar1);

  connect(ToolButton1, &QToolButton::toggled, this, [this](bool down) { ToolButton1->setText(down ? " html " : " tex  "); });
  connect(ToolButton3, &QToolButton::clicked, this, [this] { InsertTagPair(false); });
  connect(ToolButton4, &QToolButton::clicked, this, [this] { InsertTagPair(true); });
  connect(ToolButton6, &QToolButton::clicked, this, [this] { CopyAllText(); });
  OnCreate = [this] { FormCreate(); };
}

TFormLumbrek1::~TFormLumbrek1() = default;

// Must run before a file is loaded, since VypisSoubor puts ProgramLine in the caption and
// multiplies its pixel sizes by Scale. 96 dpi gives 1.0, 144 dpi gives 1.5.
void TFormLumbrek1::FormCreate() {
  ProgramLine = morvelan::VersionText("Lumbrek", "03.03.2020", "");
  morvelan::InitMorvIni();
  SetCaption(ProgramLine);
  Scale = logicalDpiX() / 96.0;
}

// Only the first argument is used; without one the greeting text stays and no viewer socket is
// opened.
void TFormLumbrek1::FormPaint(const std::vector<std::string>& args) {
  if (args.empty()) return;
  VypisSoubor(args[0]);
  ZavriStejny(args[0]);
  morvelan::ClearMessages();
}

// Counts and measures the lines in the same pass that collects the text, then fits the window from
// those figures. The memo is hidden while this goes on and shown again once its text is set.
bool TFormLumbrek1::VypisSoubor(const std::string& fileName) {
  morvelan::TextFile f;
  if (morvelan::OpenTextFile(f, fileName, 1) != 0) return false;
  ui::SetMeasureFont(Memo1->font());
  Memo1->hide();
  int lines = 0, nonEmpty = 0, chars = 0, charsNoBlanks = 0;
  int longest = 0, longestRow = 0, widest = 0, widestRow = 0;
  std::string last;
  QString text;
  while (lines < MaxLines && !f.Eof()) {
    last = f.ReadLine();
    // The break goes between lines, not after each, so a file of two lines gives two rows and no
    // empty third one.
    if (lines > 0) text += '\n';
    text += QString::fromStdString(last);
    ++lines;
    // Length is taken from the QString, in UTF-16 units, so an accented letter of two UTF-8 bytes
    // counts as one character.
    int len = static_cast<int>(QString::fromStdString(last).size());
    if (len > 0) ++nonEmpty;
    chars += len;
    charsNoBlanks += static_cast<int>(QString::fromStdString(morvelan::DelBlanks(last)).size());
    // Of several equally long lines the first is reported. The counter has already been raised, so
    // the row number starts at 1, and 0 means there was no line with text.
    if (len > longest) {
      longest = len;
      longestRow = lines;
    }
    int px = ui::TextWidthPx(last);
    if (px > widest) {
      widest = px;
      widestRow = lines;
    }
  }
  f.Close();
  Memo1->setPlainText(text);
  Memo1->show();
  SetCaption(FormatText("%s - %s", ProgramLine, fileName));
  if (lines >= MaxLines) morvelan::AddMessage(FormatText("ERROR%snl=nlx:%d%s%s", "\r\n", MaxLines, "\r\n", last));
  LinesRead = lines;
  QTextCursor c = Memo1->textCursor();
  c.setPosition(0);
  Memo1->setTextCursor(c);
  KursorPos();
  // Fit the window to the text within the screen's work area.
  QRect work = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
  // Only widths from 11 to 1199 pixels resize the window; others leave it as it is. At Scale 1.0 a
  // widest line of 600 pixels gives a window 630 wide, unless the work area is narrower.
  if (widest > 10 && widest < 1200) {
    resize(std::min(static_cast<int>(std::lround(30 * Scale)) + widest, work.width()), height());
    // QRect::right() is the last pixel inside the area, so right() + 1 is the first one outside. A
    // window reaching past it is centred in the work area.
    if (x() + width() > work.right() + 1)
      move(std::max(0, (work.width() - width()) / 2) + work.left(), std::max(0, (work.height() - height()) / 2) + work.top());
  }
  // Only 11 to 79 lines change the height. At Scale 1.0, 50 lines ask for 50 * 21 + 22 = 1072
  // pixels, cut to the work area's height.
  if (lines > 10 && lines < 80) {
    resize(width(), std::min(static_cast<int>(std::lround(lines * 21 * Scale)) + 22, work.height()));
    if (y() + height() > work.bottom() + 1) move(x(), work.bottom() + 1 - height());
  }
  StatusBar1->SetPanelText(5, FormatText("Lines=%d(%d) Chars=%d(%d) Row,max(%d)=%d RowPix,max(%d)=%d", lines, nonEmpty,
                                         chars, charsNoBlanks, longestRow, longest, widestRow, widest));
  FileName = fileName;
  morvelan::ShowMessages();
  // Loading therefore also replaces the clipboard's contents with the whole text.
  CopyAllText();
  return true;
}

// Reports the start of the selection, not its moving end. Row and position are counted from 1 but
// the column from 0: in "\tA\nabc" the "a" at offset 3 shows Row=2, Col=0 and position 4.
void TFormLumbrek1::KursorPos() {
  QTextCursor cur = Memo1->textCursor();
  int p = cur.selectionStart();
  QTextCursor at(Memo1->document());
  at.setPosition(p);
  int row = at.blockNumber(), col = at.positionInBlock();
  ui::StatusPanelFit(StatusBar1, 0, FormatText("Row=%d", row + 1));
  ui::StatusPanelFit(StatusBar1, 1, FormatText("Col=%d", col));
  ui::StatusPanelFit(StatusBar1, 2, std::to_string(p + 1));
  // Returning here also spares the copy of the whole text below at each key typed while editing.
  if (EditMode) {
    ui::StatusPanelFit(StatusBar1, 3, "--");
    ui::StatusPanelFit(StatusBar1, 4, "--");
    return;
  }
  QString text = Memo1->toPlainText();
  // The caret may stand after the last character, where there is nothing to read; code 0 is shown
  // then.
  char32_t code = p < text.size() ? text.at(p).unicode() : 0;
  if (code == 0x2029) code = '\n';  // a paragraph end of the document is the line end
  std::string shown = code == '\t' ? "TAB" : QString(QChar(static_cast<char16_t>(code))).toStdString();
  ui::StatusPanelFit(StatusBar1, 3, shown);
  ui::StatusPanelFit(StatusBar1, 4, FormatText("%d (0x%2.2x)", static_cast<int>(code), static_cast<int>(code)));
}

void TFormLumbrek1::CopyAllText() {
  QApplication::clipboard()->setText(Memo1->toPlainText());
  QTextCursor c = Memo1->textCursor();
  // Moving the caret without keeping the anchor also drops any selection.
  c.setPosition(0);
  Memo1->setTextCursor(c);
  Memo1->setFocus();
  KursorPos();
}

// The read-only state decides what the click does: the first one switches to editing, later ones
// save. Nothing in this class switches back.
void TFormLumbrek1::miEdit1Click() {
  if (!Memo1->isReadOnly()) {
    morvelan::FileDialogRequest rq;
    rq.filter = "All Files (*.*)|*.*";
    rq.fileName = FileName;
    rq.overwritePrompt = true;
    morvelan::FileDialogResult res;
    // A text that could not be saved is named with the reason at once (it
    // was collected and shown by nobody).
    if (morvelan::GetPrompter().SaveFileDialog(rq, res) && !res.files.empty() && !SaveTextAs(res.files[0]))
      morvelan::ShowMessages();
    return;
  }
  Memo1->setReadOnly(false);
  miEdit1->setText("Save As");
  EditMode = true;
  StatusBar1->SetPanelText(5, "  Edit mode  ");
  ToolBar1->show();
  KursorPos();
}

// Ends each line with CR LF, the last one too, whatever line ends the loaded file had: "a\nb" is
// written as "a\r\nb\r\n".
bool TFormLumbrek1::SaveTextAs(const std::string& fileName) {
  std::string text;
  for (const std::string& line : Memo1->Lines.All()) text += line + "\r\n";
  return morvelan::SaveWholeFile(fileName, text);
}

void TFormLumbrek1::InsertTagPair(bool sup) {
  QTextCursor cur = Memo1->textCursor();
  int s = cur.selectionStart(), n = cur.selectionEnd() - s;
  bool html = ToolButton1->isChecked();
  QString text = Memo1->toPlainText();
  // The closing mark goes in first, because inserting at s would shift the end of the selection.
  // With "abc" at 3 to 6 the end mark is put at 6, then the start mark at 3. An empty selection
  // gets the bare pair.
  text.insert(s + n, kMarks[sup][html][1]);
  text.insert(s, kMarks[sup][html][0]);
  Memo1->setPlainText(text);
  // setPlainText has reset the caret, so it is put back, now in front of the opening mark.
  cur = Memo1->textCursor();
  cur.setPosition(s);
  Memo1->setTextCursor(cur);
  KursorPos();
}

std::string TFormLumbrek1::ViewerSocketName(const std::string& fileName) {
  QString path = QFileInfo(Q(fileName)).canonicalFilePath();
  // The canonical path is empty for a file that does not exist. Otherwise it resolves links, so
  // two paths to one file give one name.
  if (path.isEmpty()) path = QFileInfo(Q(fileName)).absoluteFilePath();
  QByteArray key = QByteArray::number(static_cast<qulonglong>(getuid())) + '\n' + path.toUtf8();
  // The hash keeps the name at 72 characters however long the path is, as local socket names have
  // a small length limit.
  return "lumbrek-" + QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().toStdString();
}

// The old viewer is asked first and the name taken over afterwards; in the opposite order this
// viewer would send the request to itself. Each wait can block for up to half a second, and no
// answer simply means that no other viewer is listening.
void TFormLumbrek1::ZavriStejny(const std::string& fileName) {
  QString name = Q(ViewerSocketName(fileName));
  {
    QLocalSocket other;
    other.connectToServer(name);
    if (other.waitForConnected(500)) {
      other.write(kCloseRequest);
      other.waitForBytesWritten(500);
      other.disconnectFromServer();
    }
  }
  // A viewer serves one name at a time; on the first call the pointer is null and the delete does
  // nothing.
  delete server_;
  server_ = new QLocalServer(this);
  // Only this user may ask this viewer to close.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket file left by a viewer that crashed or has not closed yet would make listen() fail.
  QLocalServer::removeServer(name);
  server_->listen(name);
  connect(server_, &QLocalServer::newConnection, this, [this] {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* s = server_->nextPendingConnection()) {
      connect(s, &QLocalSocket::readyRead, this, [this, s] {
        if (s->readAll().startsWith("close")) close();
      });
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    }
  });
}

bool TFormLumbrek1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Escape) {
      close();
      return true;
    }
  }
  // The filter sees the event before the memo handles it, so KursorPos is queued to run after the
  // caret has moved.
  if (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease ||
      event->type() == QEvent::KeyPress)
    QMetaObject::invokeMethod(this, [this] { KursorPos(); }, Qt::QueuedConnection);
  return TForm::eventFilter(watched, event);
}

}  // namespace lumbrek
