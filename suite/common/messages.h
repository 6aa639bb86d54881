// The message collector (warnings gathered during one operation and shown
// once at its end), the prompter through which the suite shows every dialog,
// message box and file chooser, the ProcessMessages hook of long loops and
// the diagnostics log. The Qt layer installs its own prompter and hooks;
// tests install a ScriptedPrompter with prepared answers.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace morvelan {

// ------------------------------------------------------------------ dialogs

enum MsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons, combined as a bit set.
enum MsgDlgButton : unsigned {
  mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3, mbAbort = 1u << 4,
  mbRetry = 1u << 5, mbIgnore = 1u << 6, mbAll = 1u << 7, mbNoToAll = 1u << 8,
  mbYesToAll = 1u << 9, mbHelp = 1u << 10
};
constexpr unsigned mbYesNo = mbYes | mbNo;
constexpr unsigned mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr unsigned mbOKCancel = mbOK | mbCancel;

// Modal results, numbered as the form library numbers them.
enum ModalResult : int {
  mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
  mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10
};

// One open or save dialog. `filter` uses the form library's notation
// "Description (*.uxd)|*.uxd|All Files (*.*)|*.*"; `filterIndex` counts from 1.
struct FileDialogRequest {
  std::string title;
  std::string filter;
  int filterIndex = 1;
  std::string initialDir;
  std::string fileName;
  std::string defaultExt;  // without dot
  bool multiSelect = false;
  bool fileMustExist = false;
  bool overwritePrompt = false;
};
struct FileDialogResult {
  std::vector<std::string> files;  // the chosen file(s), full paths
  int filterIndex = 1;
};

struct FontChoice {
  std::string name;
  int size = 10;
  bool bold = false, italic = false, underline = false;
  unsigned color = 0;  // 0x00BBGGRR
};

class Prompter {
public:
  virtual ~Prompter() = default;
  // A message box; returns the modal result of the button pressed.
  virtual int MessageDlg(const std::string& text, MsgDlgType type, unsigned buttons,
                         const std::string& caption = std::string()) = 0;
  // ShowMessage: an information box with OK.
  virtual void ShowMessage(const std::string& text) { MessageDlg(text, mtInformation, mbOK); }
  // InputQuery: true when confirmed; `value` holds the default and receives the text.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;
  virtual bool OpenFileDialog(const FileDialogRequest& request, FileDialogResult& result) = 0;
  virtual bool SaveFileDialog(const FileDialogRequest& request, FileDialogResult& result) = 0;
  virtual bool SelectDirectory(const std::string& caption, std::string& dir) = 0;
  virtual bool ChooseColor(unsigned& color) = 0;
  virtual bool ChooseFont(FontChoice& font) = 0;
  // The printer dialog before printing; false cancels the print.
  virtual bool PrintDialog(std::string& printer, int& copies) {
    (void)printer;
    (void)copies;
    return false;
  }
};

// The prompter in force. Without one installed, a console prompter is used
// that writes messages to the error stream and answers every question with
// Cancel (No for yes/no questions), so nothing ever waits for input.
Prompter& GetPrompter();
void SetPrompter(Prompter* p);  // nullptr restores the console prompter

// InputBox: the default when not confirmed.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& value);

// A prompter with prepared answers, for tests and for driving programs
// without a screen. Every call is recorded; a call without a prepared answer
// of its kind gets Cancel / false.
class ScriptedPrompter : public Prompter {
public:
  struct Call {
    std::string kind;  // "MessageDlg", "InputQuery", "Open", "Save", "Directory", "Color", "Font", "Print"
    std::string text;  // message text, prompt, dialog title or directory caption
    MsgDlgType type = mtCustom;
    unsigned buttons = 0;
    FileDialogRequest request;
  };
  std::vector<Call> calls;
  std::deque<int> dialogAnswers;                     // modal results
  std::deque<std::pair<bool, std::string>> inputs;   // InputQuery answers
  std::deque<std::pair<bool, FileDialogResult>> files;
  std::deque<std::pair<bool, std::string>> directories;
  std::deque<std::pair<bool, unsigned>> colors;
  std::deque<std::pair<bool, FontChoice>> fonts;
  std::deque<std::pair<bool, std::string>> printers;  // print dialog answers (printer name)

  int MessageDlg(const std::string& text, MsgDlgType type, unsigned buttons, const std::string& caption) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool OpenFileDialog(const FileDialogRequest& request, FileDialogResult& result) override;
  bool SaveFileDialog(const FileDialogRequest& request, FileDialogResult& result) override;
  bool SelectDirectory(const std::string& caption, std::string& dir) override;
  bool ChooseColor(unsigned& color) override;
  bool ChooseFont(FontChoice& font) override;
  // The printer of the answer; the copies stay as they were.
  bool PrintDialog(std::string& printer, int& copies) override;
  // Message texts shown so far, in order.
  std::vector<std::string> Messages() const;

private:
  bool FileDialog(const char* kind, const FileDialogRequest& request, FileDialogResult& result);
};

// RAII: installs a prompter for a scope and restores the previous one.
class PrompterScope {
public:
  explicit PrompterScope(Prompter& p);
  ~PrompterScope();
  PrompterScope(const PrompterScope&) = delete;
  PrompterScope& operator=(const PrompterScope&) = delete;

private:
  Prompter* previous_;
};

// --------------------------------------------------------- message collector

// The line break inside a message text.
inline const std::string LineBreak = "\r\n";

struct MessageCollectorType {
  std::string text;      // pending lines separated by CR LF
  bool pending = false;  // messages are pending
  void reset() { text.clear(); pending = false; }
};
inline MessageCollectorType MessageCollector;
// The structure units' name of the same collector.
inline MessageCollectorType& PendingMessageText = MessageCollector;

void AddMessage(const std::string& text);
// Shows every pending line in one warning box with an OK button and clears
// the collector; nothing is shown when nothing is pending.
void ShowMessages();
void ClearMessages();
// The pending lines (the CR LF separators split), for callers and tests.
std::vector<std::string> PendingMessages();

// ------------------------------------------------------------------- hooks

// Lets the user interface handle its pending events; long loops call it
// after each item. Fires the due interval timers (suite_timers.h) first,
// then runs the hook; without a hook nothing more happens.
void ProcessMessages();
void SetProcessMessagesHook(std::function<void()> hook);

// Adds a line to the diagnostics window. Without a hook the lines are kept
// in memory (DiagnosticLines), as the window's first memo keeps them.
void LogLine(const std::string& text);
void SetLogLineHook(std::function<void(const std::string&)> hook);
std::vector<std::string> DiagnosticLines();
void ClearDiagnosticLines();

}  // namespace morvelan
