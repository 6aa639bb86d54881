// About box, integer input dialog, progress window.
#include "suite/ui/dialogs.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <memory>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/ui/qchartu.h"
#include "suite/ui/qt_text.h"

namespace ui {

using namespace morvelan;

namespace {
// Button1 shows this text and OpenWebAddress reads it back from the button, so the address
// displayed is the one opened.
const char* const kWebAddress = "https://www.morvelan.org";
const std::vector<std::string> kAuthorLines = {"Morvelan Software", "Laboratory of Solid-State Physics",
                                               "morvelan@morvelan.org"};
// Held as a string, not a char, because the dash takes more than one byte in UTF-8; RuleFor joins
// whole strings for the same reason.
const char* const kRuleDash = "\u2013";  // the en dash (0x96 of the Windows code page)

// CustomizeWindowHint drops the default title bar buttons, and WindowTitleHint brings back the
// title alone.
constexpr Qt::WindowFlags kDialogNoIcons = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
}  // namespace

// ----------------------------------------------------------- About box

TAboutUBox::TAboutUBox(QWidget* parent) : TForm(parent, "AboutUBox") {
  setWindowFlags(kDialogNoIcons);
  SetCaption("About");
  auto* top = new QHBoxLayout;
  ProgramIcon = new QLabel(this);
  ProgramIcon->setObjectName("ProgramIcon");
  ProgramIcon->setPixmap(windowIcon().pixmap(32, 32));
  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");
  QFont bold = Label2->font();
  bold.setBold(true);
  Label2->setFont(bold);
  Label2->setStyleSheet("color: blue");
  Label1 = new QLabel("Morvelan Software", this);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  top->addWidget(ProgramIcon);
  top->addWidget(Label2, 1);
  top->addWidget(Label1);
  Layout()->addLayout(top);
  Memo1 = new TMemo(this, "Memo1");
  Memo2 = new TMemo(this, "Memo2");
  for (TMemo* m : {Memo1, Memo2}) {
    m->SetReadOnly(true);
    m->SetWordWrap(false);
    // RuleFor divides this width, and InitU may run before the box is first shown and laid out, so
    // the width is fixed here.
    m->setFixedWidth(360);
    Layout()->addWidget(m);
  }
  auto* row = new QHBoxLayout;
  Button1 = new QPushButton(kWebAddress, this);
  Button1->setObjectName("Button1");
  QFont underlined = Button1->font();
  underlined.setUnderline(true);
  Button1->setFont(underlined);
  Button1->setFlat(true);
  OKButton = new QPushButton("OK", this);
  OKButton->setObjectName("OKButton");
  OKButton->setDefault(true);
  row->addWidget(Button1, 1);
  row->addWidget(OKButton);
  Layout()->addLayout(row);
  Layout()->setContentsMargins(8, 8, 8, 8);
  connect(Button1, &QPushButton::clicked, this, [this] { OpenWebAddress(); });
  BindModalButton(OKButton, mrOk);
  // SetModalResult closes the form only while ShowModal's loop runs; this second connection closes
  // a box opened with plain show().
  connect(OKButton, &QPushButton::clicked, this, [this] { close(); });
  OnShow = [this] { CenterOnScreen(); };
}

// Measures twenty characters at once so that rounding to whole pixels is spread over them. If
// twenty take 140 px, one takes 7, and a 360 px memo gets 360 / 7 - 2 = 49 characters. The result
// depends on the measuring font, which InitU sets beforehand.
std::string TAboutUBox::RuleFor(TMemo* memo, bool equalsSigns) const {
  std::string ch = equalsSigns ? "=" : kRuleDash;
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += ch;
  int charWidth = TextWidthPx(twenty) / 20;
  // A width that rounds down to zero would divide by zero below; the rule is then empty.
  if (charWidth <= 0) return std::string();
  int n = memo->width() / charWidth - 2;
  std::string rule;
  for (int i = 0; i < n; ++i) rule += ch;
  return rule;
}

// Can be called again on the shared box: both memos are cleared before they are filled. toolLines
// is used for avDesktopX64 only.
void TAboutUBox::InitU(const std::string& programLine, const std::string& buildDate, TAboutVariant variant,
                       const std::vector<std::string>& toolLines) {
  Label2->setText(Q(FormatText("%s", programLine)));
  // Must come before the RuleFor calls, which measure text. Memo1's font serves for both memos.
  SetMeasureFont(Memo1->font());
  bool equals = variant == avSetup;
  std::string rule1 = RuleFor(Memo1, equals), rule2 = RuleFor(Memo2, equals);
  Memo1->Lines.Clear();
  Memo1->Lines.Add("Author Info:");
  Memo1->Lines.Add(rule1);
  for (const auto& l : kAuthorLines) Memo1->Lines.Add(l);
  std::string os;
  int major = 0, minor = 0, build = 0;
  WindowsVersion(os, major, minor, build);
  Memo2->Lines.Clear();
  Memo2->Lines.Add("Program Info:");
  Memo2->Lines.Add(rule2);
  Memo2->Lines.Add(programLine);
  Memo2->Lines.Add(FormatText("Build %s", buildDate));
  switch (variant) {
    case avSetup: Memo2->Lines.Add("For Windows XP-7-10"); break;
    case avDesktopX64:
      Memo2->Lines.Add("For Windows V7-V10");
      for (const auto& l : toolLines) Memo2->Lines.Add(l);
      break;
    default: Memo2->Lines.Add("For Windows 7-10"); break;
  }
  Memo2->Lines.Add(rule2);
  // With version 10, 0 and build 19045, the x64 line is the os text followed by ".10.0.19045"; the
  // other variants show "Windows 10.0".
  if (variant == avDesktopX64) Memo2->Lines.Add(FormatText("%s.%d.%d.%d", os, major, minor, build));
  else Memo2->Lines.Add(FormatText("Windows %d.%d", major, minor));
  Memo2->Lines.Add(rule2);
}

void TAboutUBox::OpenWebAddress() {
  std::string program = AssocProgram("html");
  if (program.empty()) program = AssocProgram("htm");
  if (program.empty()) return;
  RunProgram(program, S(Button1->text()), 1);
}

// ------------------------------------------------------- number input

TInCisloDlg::TInCisloDlg(QWidget* parent) : TForm(parent, "InCisloDlg") {
  setWindowFlags(kDialogNoIcons);
  SetCaption("Input Number");
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  SpinEdit1 = new TSpinEdit(this, "SpinEdit1");
  LabelMinMax = new QLabel(this);
  LabelMinMax->setObjectName("LabelMinMax");
  OKButton = new QPushButton("OK", this);
  OKButton->setObjectName("OKButton");
  OKButton->setDefault(true);
  CancelButton = new QPushButton("Cancel", this);
  CancelButton->setObjectName("CancelButton");
  Layout()->setContentsMargins(8, 8, 8, 8);
  Layout()->setSpacing(6);
  Layout()->addWidget(Label1);
  Layout()->addWidget(SpinEdit1);
  Layout()->addWidget(LabelMinMax);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(OKButton);
  row->addWidget(CancelButton);
  Layout()->addLayout(row);
  BindModalButton(OKButton, mrOk);
  BindModalButton(CancelButton, mrCancel);
  // The limits are read at each show, so a caller sets SpinEdit1's range before showing the
  // dialog. A range of 1 to 99 reads "Min:1  Max:99".
  OnShow = [this] {
    LabelMinMax->setText(Q(FormatText("Min:%d  Max:%d", SpinEdit1->MinValue(), SpinEdit1->MaxValue())));
    CenterOnScreen();
  };
}

// ---------------------------------------------------------- progress

TProgresDlg::TProgresDlg(QWidget* parent) : TForm(parent, "ProgresDlg") {
  setWindowFlags(kDialogNoIcons | Qt::WindowStaysOnTopHint);
  SetCaption("Progress");
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setTextVisible(false);
  Layout()->setContentsMargins(8, 8, 8, 8);
  Layout()->addWidget(ProgressBar1);
  resize(320, 50);
  OnShow = [this] { CenterOnScreen(); };
}

// Starts a run on the shared window, whatever state the last one left. A negative count becomes 0,
// and with minimum and maximum both 0 QProgressBar shows a busy indicator instead of a share done.
void TProgresDlg::Zacni(const std::string& text, int steps) {
  SetCaption(FormatText(" %s ", text));
  ProgressBar1->setMinimum(0);
  ProgressBar1->setMaximum(std::max(0, steps));
  // Set after the range, because QProgressBar ignores values outside it.
  ProgressBar1->setValue(0);
  // A caller that wants larger steps sets Step after this call, since each run starts again at 1.
  Step = 1;
  show();
  raise();
  // The caller goes on working without returning to the event loop, so pending events are handled
  // here to let the window appear.
  ProcessMessages();
}

// A step that would pass the maximum is dropped, not shortened: with maximum 10 and Step 3 the bar
// goes 3, 6, 9 and stays at 9.
void TProgresDlg::Postup() {
  int next = ProgressBar1->value() + Step;
  if (next <= ProgressBar1->maximum()) ProgressBar1->setValue(next);
  ProcessMessages();
}

// Advances as Postup does; an empty text keeps the present caption.
void TProgresDlg::PostupStr(const std::string& text) {
  int next = ProgressBar1->value() + Step;
  if (next <= ProgressBar1->maximum()) ProgressBar1->setValue(next);
  if (!text.empty()) SetCaption(FormatText(" %s ", text));
  ProcessMessages();
}

// Closing leaves the form alive, so the next Zacni can show it again.
void TProgresDlg::Skonci() { close(); }
int TProgresDlg::Position() const { return ProgressBar1->value(); }
int TProgresDlg::Maximum() const { return ProgressBar1->maximum(); }

// ------------------------------------------------------------ globals

namespace {
// These forms have no parent, so the pointers own them. They are widgets and must be destroyed
// while the QApplication exists, which static destruction at exit would not ensure.
std::unique_ptr<TAboutUBox> aboutBox;
std::unique_ptr<TInCisloDlg> inCisloDlg;
std::unique_ptr<TProgresDlg> progresDlg;
}  // namespace

void RegisterSharedDialogCleanup() {
  static bool registered = false;
  // Without an application the flag stays false, so a later call can still register.
  if (registered || !QCoreApplication::instance()) return;
  registered = true;
  qAddPostRoutine(DestroySharedDialogs);
}

// The reference holds until DestroySharedDialogs runs; a call after that builds a new box, which
// needs InitU again.
TAboutUBox& AboutUBox() {
  RegisterSharedDialogCleanup();
  if (!aboutBox) aboutBox = std::make_unique<TAboutUBox>();
  return *aboutBox;
}
TInCisloDlg& InCisloDlg() {
  RegisterSharedDialogCleanup();
  if (!inCisloDlg) inCisloDlg = std::make_unique<TInCisloDlg>();
  return *inCisloDlg;
}
TProgresDlg& ProgresDlg() {
  RegisterSharedDialogCleanup();
  if (!progresDlg) progresDlg = std::make_unique<TProgresDlg>();
  return *progresDlg;
}

// reset() leaves the pointers null, so for these three forms a second call does nothing, as when a
// program calls this itself and the QApplication's destructor follows.
void DestroySharedDialogs() {
  aboutBox.reset();
  inCisloDlg.reset();
  progresDlg.reset();
  DestroyQChartuDlg();
  DestroyUnitPomDlg();
}

}  // namespace ui
