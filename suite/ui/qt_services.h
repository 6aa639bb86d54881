// The Qt side of the suite's user-interface services: the prompter that
// shows every message box, input box and file chooser as a Qt dialog, the
// ProcessMessages hook (Qt's event processing), the LogLine hook (the
// diagnostics window), and the scripted prompter that a whole-program test
// switches on from the environment.
//
// MORVELAN_SCRIPTED_PROMPTER=<answers file>
//   When this environment value is set (and not empty), InstallUiServices
//   puts a ScriptFilePrompter in place of the Qt prompter: no modal box is
//   ever shown, so a program started headless never waits for a user.
//   The answers file holds one answer per line, taken in order per kind of
//   dialog; blank lines and lines starting with '#' are ignored:
//     message <result>       a message box: Ok, Cancel, Yes, No, Abort, Retry,
//                            Ignore, All, NoToAll, YesToAll (or the number)
//     input <text>           an input box confirmed with the text (may be empty)
//     input-cancel           an input box cancelled
//     file <path>[|<path>]   an open or save dialog confirmed with the file(s)
//     file-cancel            an open or save dialog cancelled
//     directory <path>       a folder chooser confirmed
//     directory-cancel
//     color <hex>            a colour chooser confirmed (TColor 0xBBGGRR, hex)
//     color-cancel
//     font <name>,<size>     a font chooser confirmed
//     font-cancel
//     print <printer>        the print dialog confirmed with the printer
//                            (a name, or a path of a PDF file to print to:
//                            with a '/' or ending ".pdf")
//     print-cancel
//     modal <FormName> <result>          a form shown with TForm::ShowModal
//                                        (by its object name) ends at once
//                                        with the result, e.g. "modal InCisloDlg Ok"
//     field <FormName>.<Child> <text>    the child of the form gets the text in
//                                        the run of the form's next modal line
//                                        (without one: its first run left
//                                        unanswered) before it ends (edits,
//                                        spin edits, combo boxes, memos; check
//                                        boxes and radio buttons take 1 or 0)
//   A dialog without an answer of its kind left gets Cancel (a message box
//   with only OK gets OK); a form without a modal answer gets Cancel.
// MORVELAN_SCRIPTED_PROMPTER_LOG=<log file>
//   Every text the prompter would have shown is appended to this file
//   (default: the answers file's name with ".log" appended), one record per
//   dialog: a line "[<kind>]" (with the message type for message boxes),
//   the text's lines, then a line "[-> <answer>]".
#pragma once
#include <functional>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "suite/common/messages.h"

class QApplication;
class QDialog;
class QFileDialog;
class QInputDialog;

class QWidget;

class QPrinter;

namespace ui {

// Every dialog as a Qt dialog, modal to the active window.
class QtPrompter : public morvelan::Prompter {
public:
  int MessageDlg(const std::string& text, morvelan::MsgDlgType type, unsigned buttons,
                 const std::string& caption = std::string()) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool OpenFileDialog(const morvelan::FileDialogRequest& request, morvelan::FileDialogResult& result) override;
  bool SaveFileDialog(const morvelan::FileDialogRequest& request, morvelan::FileDialogResult& result) override;
  bool SelectDirectory(const std::string& caption, std::string& dir) override;
  bool ChooseColor(unsigned& color) override;
  bool ChooseFont(morvelan::FontChoice& font) override;
  // Qt's print dialog over a printer of that name (the default printer
  // when empty); answers the chosen printer's name and copy count, or the
  // PDF file's path when the dialog prints to a file.
  bool PrintDialog(std::string& printer, int& copies) override;
};

// A scripted prompter whose answers come from a file and which appends
// every shown text to a log file (see the top of this header).
class ScriptFilePrompter : public morvelan::ScriptedPrompter {
public:
  // Reads the answers; false (and `error` set) when the file cannot be read
  // or holds a line it does not understand (the line number is named).
  bool LoadAnswers(const std::string& fileName, std::string& error);
  void SetLogFile(const std::string& fileName) { logFile_ = fileName; }
  const std::string& LogFile() const { return logFile_; }

  int MessageDlg(const std::string& text, morvelan::MsgDlgType type, unsigned buttons,
                 const std::string& caption = std::string()) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool OpenFileDialog(const morvelan::FileDialogRequest& request, morvelan::FileDialogResult& result) override;
  bool SaveFileDialog(const morvelan::FileDialogRequest& request, morvelan::FileDialogResult& result) override;
  bool SelectDirectory(const std::string& caption, std::string& dir) override;
  bool ChooseColor(unsigned& color) override;
  bool ChooseFont(morvelan::FontChoice& font) override;
  bool PrintDialog(std::string& printer, int& copies) override;

  // A form's modal run: its fields are filled, the form is shown and its
  // events processed, and the scripted result returned (mrCancel without one).
  int ModalAnswer(QWidget* form);
  struct FieldLine {
    std::string form, child, text;
  };
  struct ModalAnswerLine {
    std::string form;
    int result = 0;
    std::vector<FieldLine> fields;  // the field lines above it for its form
  };
  std::deque<ModalAnswerLine> modals;
  std::deque<FieldLine> fields;  // field lines no modal answer follows

private:
  void Log(const std::string& head, const std::string& text, const std::string& answer);
  std::string logFile_;
};

// The box MessageDlg shows: a message box, or for a text taller than half
// the screen a box of the same icon, caption and buttons whose text
// scrolls. Its exec() gives the pressed button, which MessageResult turns
// into the modal result (Escape or closing: the escape result of the
// buttons).
std::unique_ptr<QDialog> MakeMessageBox(const std::string& text, morvelan::MsgDlgType type, unsigned buttons,
                                        const std::string& caption, QWidget* parent);
// The query a user answers (QtPrompter::InputQuery), not yet shown.
std::unique_ptr<QInputDialog> MakeInputQuery(const std::string& caption, const std::string& prompt,
                                             const std::string& value, QWidget* parent);
int MessageResult(int pressed, unsigned buttons);
// The file dialog QtPrompter shows (open, or save with `save`), not yet
// shown: Qt's own dialog has its name column made as wide as the widest
// name of each folder it shows, its filter list as wide as its widest
// filter, and itself grown to hold them, within the screen's work area
// (Qt's widths cut long names and filters in their middle).
std::unique_ptr<QFileDialog> MakeFileDialog(const morvelan::FileDialogRequest& request, bool save, QWidget* parent);

// The text of a modal result ("Ok", "Cancel", ...), and back (-1 when unknown).
std::string ModalResultName(int result);
int ModalResultFromName(const std::string& name);

// Converts a filter of the form library ("Text (*.txt)|*.txt|All (*.*)|*.*")
// to Qt's notation ("Text (*.txt);;All (*)").
std::string QtFilterOf(const std::string& filter);

// A modal window (a message box, a query, a chooser, a form's modal run)
// shown while a stay-on-top window of the program is visible opens above
// it: a stay-on-top dialog (Options, the diagnostics window) would else
// cover the question it made the user answer. The flag is set on the
// platform window at the show event, before the window manager maps it,
// and not on the widget, so the dialog is not created again. Installed
// once for the application by InstallUiServices (calling it again does
// nothing).
void KeepPromptsAboveStayOnTopWindows();

// Installs the prompter (the scripted one when MORVELAN_SCRIPTED_PROMPTER is
// set, else the Qt one), the ProcessMessages hook, the LogLine hook and a Qt
// timer that fires the suite's interval timers (suite_timers.h) from the
// event loop, and
// puts the C locale's number rules back in force (LC_NUMERIC "C"), which the
// QApplication had set to the user's; prompts open above stay-on-top windows.
// Call once after the QApplication exists. Returns false, with a message on
// the error stream, when the answers file cannot be used (the program then
// runs with the console prompter, which shows nothing and answers Cancel).
bool InstallUiServices();
// Removes the hooks and restores the console prompter (tests, shut-down).
void UninstallUiServices();

// The start every desktop program shares: the suite's foundation units, then
// the Qt application, then the user-interface services above (C number rules
// included), and the command-line words after the program name.
class DesktopProgram {
public:
  DesktopProgram(int& argc, char** argv);
  ~DesktopProgram();
  QApplication& App() { return *app_; }
  const std::vector<std::string>& Arguments() const { return args_; }
  int Run();  // the event loop

private:
  std::unique_ptr<QApplication> app_;
  std::vector<std::string> args_;
};
// Prints what `draw` paints on the printer that a print dialog's answer
// names (PrintDialog): a printer by its name (the default printer when
// empty), or a PDF file, given by a path (with a '/' or ending ".pdf"), which
// is painted in memory, checked to be whole and only then written over the
// file (WritePdfWhole), so a failed print leaves the user's file as it was. `setup` readies the printer (page
// orientation, margins) before `draw` runs; `draw` answers false when it
// could not paint. The empty text, or the message saying what was not
// printed and why.
std::string PrintToChoice(const std::string& choice, int copies, const std::function<void(QPrinter&)>& setup,
                          const std::function<bool(QPrinter&)>& draw);
// True when a print dialog's answer names a PDF file rather than a printer.
bool PrintChoiceIsFile(const std::string& choice);

// The scripted prompter in force, or nullptr.
ScriptFilePrompter* ActiveScriptPrompter();

// Qt's event processing, as the ProcessMessages hook does it.
void ProcessQtEvents();

}  // namespace ui
