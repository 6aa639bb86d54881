// The prompter switch: the scripted prompter read from a file and its log,
// the environment setting, the ProcessMessages and LogLine hooks.
#include <gtest/gtest.h>

#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <fstream>
#include <functional>
#include <sstream>

#include "suite/common/messages.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/ui/dialogs.h"
#include "suite/ui/forms.h"
#include "suite/ui/qt_services.h"
#include "suite/ui/widgets.h"
#include "ui_test_app.h"

using namespace ui;
using namespace morvelan;

namespace {

std::string ReadAll(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string& f, const std::string& text) {
  std::ofstream out(f, std::ios::binary);
  out << text;
}

TEST(ScriptFilePrompter, AnswersFromFileAndLogOfShownTexts) {
  QTemporaryDir dir;
  std::string answers = dir.filePath("answers.txt").toStdString();
  Write(answers,
        "# answers of one run\n"
        "message Yes\n"
        "message 2\n"
        "input 10 20\n"
        "input-cancel\n"
        "file /data/a.uxd|/data/b.uxd\n"
        "directory /data\n"
        "color 00FF80\n"
        "font DejaVu Sans, 12\r\n");
  ScriptFilePrompter p;
  std::string error;
  ASSERT_TRUE(p.LoadAnswers(answers, error)) << error;
  std::string log = dir.filePath("run.log").toStdString();
  p.SetLogFile(log);
  EXPECT_EQ(p.MessageDlg("Overwrite?", mtConfirmation, mbYesNo, ""), mrYes);
  EXPECT_EQ(p.MessageDlg("Line 1\r\nLine 2", mtWarning, mbOKCancel, ""), mrCancel);
  EXPECT_EQ(p.MessageDlg("No answer left", mtInformation, mbOK, ""), mrOk);
  std::string v = "1 2";
  EXPECT_TRUE(p.InputQuery("Set axis minimum and maximum", "Minimum Maximum", v));
  EXPECT_EQ(v, "10 20");
  EXPECT_FALSE(p.InputQuery("c", "p", v));
  EXPECT_EQ(v, "10 20");
  FileDialogRequest req;
  req.title = "Open diffractogram";
  FileDialogResult res;
  ASSERT_TRUE(p.OpenFileDialog(req, res));
  EXPECT_EQ(res.files, (std::vector<std::string>{"/data/a.uxd", "/data/b.uxd"}));
  EXPECT_FALSE(p.SaveFileDialog(req, res)) << "no file answer left";
  std::string d;
  EXPECT_TRUE(p.SelectDirectory("Folder", d));
  EXPECT_EQ(d, "/data");
  unsigned c = 0;
  EXPECT_TRUE(p.ChooseColor(c));
  EXPECT_EQ(c, 0x00FF80u);
  FontChoice f;
  EXPECT_TRUE(p.ChooseFont(f));
  EXPECT_EQ(f.name, "DejaVu Sans");
  EXPECT_EQ(f.size, 12);

  std::string text = ReadAll(log);
  EXPECT_NE(text.find("[MessageDlg Confirm]\nOverwrite?\n[-> Yes]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[MessageDlg Warning]\nLine 1\nLine 2\n[-> Cancel]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[InputQuery]\nSet axis minimum and maximum\nMinimum Maximum\n1 2\n[-> 10 20]\n"),
            std::string::npos);
  EXPECT_NE(text.find("[Open]\nOpen diffractogram\n[-> /data/a.uxd]\n"), std::string::npos);
  EXPECT_NE(text.find("[Save]\nOpen diffractogram\n[-> Cancel]\n"), std::string::npos);
}

TEST(ScriptFilePrompter, PrintAnswersAndTheirLog) {
  QTemporaryDir dir;
  std::string answers = dir.filePath("print.txt").toStdString();
  Write(answers, "print PDF\nprint-cancel\n");
  ScriptFilePrompter p;
  std::string error;
  ASSERT_TRUE(p.LoadAnswers(answers, error)) << error;
  std::string log = dir.filePath("print.log").toStdString();
  p.SetLogFile(log);
  std::string printer = "lab";
  int copies = 1;
  EXPECT_TRUE(p.PrintDialog(printer, copies));
  EXPECT_EQ(printer, "PDF");
  EXPECT_FALSE(p.PrintDialog(printer, copies));
  EXPECT_FALSE(p.PrintDialog(printer, copies)) << "no answer left";
  EXPECT_EQ(printer, "PDF");
  std::string text = ReadAll(log);
  EXPECT_NE(text.find("[Print]\nlab\n[-> PDF]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[Print]\nPDF\n[-> Cancel]\n"), std::string::npos) << text;
  Write(answers, "print\n");
  EXPECT_FALSE(p.LoadAnswers(answers, error)) << "a print answer needs a printer";
}

TEST(ScriptFilePrompter, BadAnswersAreRefusedWithTheLine) {
  QTemporaryDir dir;
  std::string answers = dir.filePath("bad.txt").toStdString();
  Write(answers, "message Yes\nmessage Perhaps\n");
  ScriptFilePrompter p;
  std::string error;
  EXPECT_FALSE(p.LoadAnswers(answers, error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  EXPECT_FALSE(p.LoadAnswers(dir.filePath("missing.txt").toStdString(), error));
  EXPECT_NE(error.find("not found"), std::string::npos);
}

TEST(UiServices, EnvironmentSwitchesToTheScriptedPrompter) {
  ui_test::App();
  QTemporaryDir dir;
  std::string answers = dir.filePath("answers.txt").toStdString();
  Write(answers, "message No\n");
  std::string log = dir.filePath("shown.log").toStdString();
  setenv("MORVELAN_SCRIPTED_PROMPTER", answers.c_str(), 1);
  setenv("MORVELAN_SCRIPTED_PROMPTER_LOG", log.c_str(), 1);
  ASSERT_TRUE(InstallUiServices());
  ASSERT_NE(ActiveScriptPrompter(), nullptr);
  EXPECT_EQ(GetPrompter().MessageDlg("Save changes?", mtConfirmation, mbYesNoCancel), mrNo);
  ClearMessages();
  AddMessage("a.uxd: not found");
  AddMessage("b.uxd: File access error #5");
  ShowMessages();
  ShowMessages();  // nothing pending: nothing shown
  std::string text = ReadAll(log);
  EXPECT_NE(text.find("[MessageDlg Warning]\na.uxd: not found\nb.uxd: File access error #5\n[-> Ok]\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(ActiveScriptPrompter()->calls.size(), 2u);

  // ProcessMessages now runs Qt's pending events.
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  ProcessMessages();
  EXPECT_TRUE(ran);
  // LogLine goes to the diagnostics window's first memo.
  LogLine("card 17: bad line");
  EXPECT_EQ(UnitPomDlg().Memo1->Lines.All().back(), "card 17: bad line");

  // An unreadable answers file is reported and nothing waits for input.
  setenv("MORVELAN_SCRIPTED_PROMPTER", dir.filePath("none.txt").toStdString().c_str(), 1);
  EXPECT_FALSE(InstallUiServices());
  EXPECT_EQ(ActiveScriptPrompter(), nullptr);
  unsetenv("MORVELAN_SCRIPTED_PROMPTER");
  unsetenv("MORVELAN_SCRIPTED_PROMPTER_LOG");
  ASSERT_TRUE(InstallUiServices());
  EXPECT_NE(dynamic_cast<QtPrompter*>(&GetPrompter()), nullptr);
  UninstallUiServices();
}

// A question asked while a stay-on-top window (Options, the diagnostics
// window) shows must open above it, or it opens hidden under the window
// that asked it; without one, and for windows that are not modal, nothing
// changes.
TEST(UiServices, PromptsOpenAboveAStayOnTopWindow) {
  ui_test::App();
  KeepPromptsAboveStayOnTopWindows();
  KeepPromptsAboveStayOnTopWindows();  // once is enough; again does nothing
  TForm options(nullptr, "OptionsDlg");
  options.SetStayOnTop(true);
  const struct {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    bool modal;
  } windows[] = {
      {"message box", [] { return std::unique_ptr<QWidget>(MakeMessageBox("Stop the ramp?", mtConfirmation, mbYesNo, "", nullptr)); }, true},
      {"query", [] { return std::unique_ptr<QWidget>(MakeInputQuery("Temperature", "Temperature(K)", "300", nullptr)); }, true},
      {"modal form", [] { return std::unique_ptr<QWidget>(new TForm(nullptr, "Prompt")); }, true},
      {"window", [] { return std::unique_ptr<QWidget>(new TForm(nullptr, "Graph")); }, false},
  };
  auto onTopWhenShown = [](QWidget& w, bool modal) {
    w.setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    w.show();
    QApplication::processEvents();
    const bool onTop = w.windowHandle() && w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
    w.hide();
    return onTop;
  };
  for (bool optionsShown : {false, true}) {
    options.setVisible(optionsShown);
    QApplication::processEvents();
    for (const auto& c : windows) {
      SCOPED_TRACE(std::string(c.name) + (optionsShown ? " over Options" : " alone"));
      std::unique_ptr<QWidget> w = c.make();
      EXPECT_EQ(onTopWhenShown(*w, c.modal), optionsShown && c.modal);
      EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "the widget keeps its own flags";
    }
  }
  options.hide();
}

TEST(UiServices, FilterNotation) {
  EXPECT_EQ(QtFilterOf("UXD files (*.uxd)|*.uxd|All Files (*.*)|*.*"), "UXD files (*.uxd);;All Files (*)");
  EXPECT_EQ(QtFilterOf("Data|*.dat;*.da5"), "Data (*.dat *.da5)");
  EXPECT_EQ(QtFilterOf(""), "");
  EXPECT_EQ(ModalResultFromName("yestoall"), mrYesToAll);
  EXPECT_EQ(ModalResultName(mrIgnore), "Ignore");
  EXPECT_EQ(ModalResultFromName("Maybe"), -1);
}

TEST(UnitPomDlg, MemosClearAndShowLine) {
  ui_test::App();
  TUnitPomDlg& d = UnitPomDlg();
  d.Memo2->Lines.Add("x");
  d.ButtonClear->click();
  EXPECT_EQ(d.Memo2->Lines.Count(), 0);
  d.show();
  EXPECT_EQ(d.Memo1->Lines.All().back(), "Show");
  EXPECT_EQ(d.Caption(), "UnitPomDlg");
  EXPECT_TRUE(d.StayOnTop());
  d.ButtonClose->click();
  EXPECT_FALSE(d.isVisible());
}

}  // namespace

namespace {

TEST(UiServices, ScriptedModalFormsNeverWait) {
  ui_test::App();
  QTemporaryDir dir;
  std::string answers = dir.filePath("answers.txt").toStdString();
  Write(answers,
        "field InCisloDlg.SpinEdit1 7\n"
        "modal InCisloDlg Ok\n"
        "field InCisloDlg.NoSuchEdit 1\n");
  std::string log = dir.filePath("shown.log").toStdString();
  setenv("MORVELAN_SCRIPTED_PROMPTER", answers.c_str(), 1);
  setenv("MORVELAN_SCRIPTED_PROMPTER_LOG", log.c_str(), 1);
  ASSERT_TRUE(InstallUiServices());
  TInCisloDlg& d = InCisloDlg();
  d.SetCaption("Number of cycles");
  d.SpinEdit1->SetMinValue(1);
  d.SpinEdit1->SetMaxValue(10);
  d.SpinEdit1->SetValue(3);
  EXPECT_EQ(d.ShowModal(), mrOk);
  EXPECT_EQ(SpinEditValue(d.SpinEdit1, 0), 7);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.LabelMinMax->text().toStdString(), "Min:1  Max:10") << "the form was shown";
  EXPECT_EQ(d.ShowModal(), mrCancel) << "no answer left";
  TForm other(nullptr, "OtherDlg");
  other.OnCloseQuery = [](bool& can) { can = false; };
  EXPECT_EQ(other.ShowModal(), mrCancel);
  EXPECT_FALSE(other.isVisible());
  std::string text = ReadAll(log);
  EXPECT_NE(text.find("[ShowModal InCisloDlg]\nNumber of cycles\nSpinEdit1 = 7\n[-> Ok]\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("NoSuchEdit (no such field) = 1\n[-> Cancel]"), std::string::npos) << text;
  unsetenv("MORVELAN_SCRIPTED_PROMPTER");
  unsetenv("MORVELAN_SCRIPTED_PROMPTER_LOG");
  UninstallUiServices();
}

}  // namespace

namespace {

// The real program started headless: every box and form is answered from
// the file, every shown text lands in the log, and nothing waits.
TEST(UiServices, WholeProgramRunsHeadlessFromAnAnswersFile) {
  ui_test::App();
  QTemporaryDir dir;
  std::string answers = dir.filePath("answers.txt").toStdString();
  std::string log = dir.filePath("probe.log").toStdString();
  Write(answers, "message Yes\nfield InCisloDlg.SpinEdit1 12\nmodal InCisloDlg Ok\n");
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("MORVELAN_SCRIPTED_PROMPTER", QString::fromStdString(answers));
  env.insert("MORVELAN_SCRIPTED_PROMPTER_LOG", QString::fromStdString(log));
  p.setProcessEnvironment(env);
  p.start(SUITE_UI_PROBE, QStringList());
  ASSERT_TRUE(p.waitForFinished(60000)) << "the program waited for input";
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_EQ(p.readAllStandardOutput().toStdString(), "cycles=12\n");
  std::string text = ReadAll(log);
  EXPECT_NE(text.find("[MessageDlg Confirm]\nStart the measurement?\n[-> Yes]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[ShowModal InCisloDlg]\nCycles\nSpinEdit1 = 12\n[-> Ok]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[MessageDlg Warning]\nprobe: 12 cycles\n[-> Ok]\n"), std::string::npos) << text;

  // Without answers the question gets No and the program ends at once.
  Write(answers, "");
  p.start(SUITE_UI_PROBE, QStringList());
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 1);
}

}  // namespace

namespace {

// The Qt prompter's boxes, answered by a timer as a user would.
TEST(QtPrompter, MessageAndInputBoxes) {
  ui_test::App();
  QtPrompter p;
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle().toStdString(), "Confirm");
    EXPECT_EQ(box->text().toStdString(), "Line 1\nLine 2");
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(p.MessageDlg("Line 1\r\nLine 2", mtConfirmation, mbYesNo, ""), mrNo);

  QTimer::singleShot(0, [] {
    auto* dlg = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle().toStdString(), "Set axis minimum and maximum");
    EXPECT_EQ(dlg->textValue().toStdString(), "0 5");
    dlg->setTextValue("1 4");
    dlg->accept();
  });
  std::string v = "0 5";
  EXPECT_TRUE(p.InputQuery("Set axis minimum and maximum", "Minimum Maximum", v));
  EXPECT_EQ(v, "1 4");

  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_FALSE(p.InputQuery("c", "p", v));
  EXPECT_EQ(v, "1 4");

  // A real number through the input box of the foundation, in range and out.
  PrompterScope scope(p);
  QTimer::singleShot(0, [] {
    auto* dlg = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->labelText().toStdString(), "Step [min=0.001 max=1]");
    dlg->setTextValue("2,5");
    dlg->accept();
  });
  double step = 0.02;
  EXPECT_FALSE(InputReal("Step", "Step", step, 0.001, 1));
  EXPECT_EQ(step, 2.5) << "the parsed number is kept even out of range";
}

// The Qt print dialog, closed by a timer as a user would, answers its printer.
TEST(QtPrompter, PrintDialog) {
  ui_test::App();
  QtPrompter p;
  QTimer::singleShot(0, [] {
    auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    dlg->accept();
  });
  std::string printer;
  int copies = 1;
  EXPECT_TRUE(p.PrintDialog(printer, copies));
  EXPECT_EQ(copies, 1);
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_FALSE(p.PrintDialog(printer, copies));
}

TEST(UiServices, WaitMsProcessRunsEvents) {
  ui_test::App();
  SetProcessMessagesHook(ProcessQtEvents);
  bool ran = false;
  QTimer::singleShot(5, [&] { ran = true; });
  WaitMsProcess(60);
  EXPECT_TRUE(ran);
  SetProcessMessagesHook(nullptr);
}

}  // namespace
