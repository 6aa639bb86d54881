// Message collector, prompter switch and the user-interface hooks.
#include "suite/common/messages.h"

#include <cstdio>

#include "suite/common/suite_timers.h"

namespace morvelan {

namespace {

// Sends dialogs to one exchangeable prompter and holds warnings and log lines until they are
// wanted. GetPrompter falls back to a console prompter that answers by itself, so InputBox and
// ShowMessages need no user interface. AddMessage fills the shared MessageCollector; ShowMessages
// empties it into a single box, and ClearMessages drops it unseen. ScriptedPrompter notes each
// call, then takes the next answer from the queue for that kind of dialog. The prompter pointer
// and the hooks are file-level state and stay in force until replaced.
class ConsolePrompter : public Prompter {
public:
  int MessageDlg(const std::string& text, MsgDlgType, unsigned buttons, const std::string&) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    // The order decides: mbYesNoCancel gives mrCancel, mbYesNo gives mrNo and a plain mbOK box
    // gives mrOk. A set with none of these three bits, such as mbRetry alone, ends at mrCancel.
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbNo) return mrNo;
    if (buttons & mbOK) return mrOk;
    return mrCancel;
  }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
  bool OpenFileDialog(const FileDialogRequest&, FileDialogResult&) override { return false; }
  bool SaveFileDialog(const FileDialogRequest&, FileDialogResult&) override { return false; }
  bool SelectDirectory(const std::string&, std::string&) override { return false; }
  bool ChooseColor(unsigned&) override { return false; }
  bool ChooseFont(FontChoice&) override { return false; }
};

ConsolePrompter consolePrompter;
// Not owned: nothing here deletes it, so a prompter must outlive the time it is installed.
Prompter* currentPrompter = nullptr;

std::function<void()> processHook;
std::function<void(const std::string&)> logHook;
std::vector<std::string> diagnosticLines;

}  // namespace

Prompter& GetPrompter() { return currentPrompter ? *currentPrompter : consolePrompter; }
void SetPrompter(Prompter* p) { currentPrompter = p; }

PrompterScope::PrompterScope(Prompter& p) : previous_(currentPrompter) { currentPrompter = &p; }
// Writes back the saved pointer whatever was installed meanwhile, so nested scopes must end in
// reverse order of their creation.
PrompterScope::~PrompterScope() { currentPrompter = previous_; }

std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& value) {
  std::string v = value;
  // The prompter edits the copy, so text changed before a cancel never reaches the caller.
  return GetPrompter().InputQuery(caption, prompt, v) ? v : value;
}

// ------------------------------------------------------- ScriptedPrompter

namespace {
ScriptedPrompter::Call MakeCall(const char* kind, const std::string& text) {
  ScriptedPrompter::Call c;
  c.kind = kind;
  c.text = text;
  return c;
}
}  // namespace

int ScriptedPrompter::MessageDlg(const std::string& text, MsgDlgType type, unsigned buttons,
                                 const std::string&) {
  Call c;
  c.kind = "MessageDlg";
  c.text = text;
  c.type = type;
  c.buttons = buttons;
  calls.push_back(c);
  // Only a box with OK alone is confirmed unasked; mbOKCancel without a prepared answer gives
  // mrCancel.
  if (dialogAnswers.empty()) return (buttons == mbOK) ? mrOk : mrCancel;
  int a = dialogAnswers.front();
  dialogAnswers.pop_front();
  return a;
}

bool ScriptedPrompter::InputQuery(const std::string&, const std::string& prompt, std::string& value) {
  calls.push_back(MakeCall("InputQuery", prompt));
  if (inputs.empty()) return false;
  auto a = inputs.front();
  inputs.pop_front();
  // A refused answer is used up as well, but leaves the caller's default untouched.
  if (a.first) value = a.second;
  return a.first;
}

bool ScriptedPrompter::FileDialog(const char* kind, const FileDialogRequest& request, FileDialogResult& result) {
  Call c = MakeCall(kind, request.title);
  c.request = request;
  calls.push_back(c);
  // Open and save dialogs draw on this one queue, so answers must be queued in the order the
  // dialogs appear.
  if (files.empty()) return false;
  auto a = files.front();
  files.pop_front();
  if (a.first) result = a.second;
  return a.first;
}

bool ScriptedPrompter::OpenFileDialog(const FileDialogRequest& request, FileDialogResult& result) {
  return FileDialog("Open", request, result);
}

bool ScriptedPrompter::SaveFileDialog(const FileDialogRequest& request, FileDialogResult& result) {
  return FileDialog("Save", request, result);
}

bool ScriptedPrompter::SelectDirectory(const std::string& caption, std::string& dir) {
  calls.push_back(MakeCall("Directory", caption));
  if (directories.empty()) return false;
  auto a = directories.front();
  directories.pop_front();
  if (a.first) dir = a.second;
  return a.first;
}

bool ScriptedPrompter::ChooseColor(unsigned& color) {
  calls.push_back(MakeCall("Color", ""));
  if (colors.empty()) return false;
  auto a = colors.front();
  colors.pop_front();
  if (a.first) color = a.second;
  return a.first;
}

bool ScriptedPrompter::ChooseFont(FontChoice& font) {
  calls.push_back(MakeCall("Font", ""));
  if (fonts.empty()) return false;
  auto a = fonts.front();
  fonts.pop_front();
  if (a.first) font = a.second;
  return a.first;
}

bool ScriptedPrompter::PrintDialog(std::string& printer, int& copies) {
  (void)copies;
  calls.push_back(MakeCall("Print", printer));
  if (printers.empty()) return false;
  auto a = printers.front();
  printers.pop_front();
  if (a.first) printer = a.second;
  return a.first;
}

std::vector<std::string> ScriptedPrompter::Messages() const {
  std::vector<std::string> r;
  for (const auto& c : calls)
    if (c.kind == "MessageDlg") r.push_back(c.text);
  return r;
}

// ------------------------------------------------------ message collector

void AddMessage(const std::string& text) {
  if (!MessageCollector.text.empty()) MessageCollector.text += "\r\n";
  MessageCollector.text += text;
  MessageCollector.pending = true;
}

void ShowMessages() {
  if (MessageCollector.text.empty()) {
    // Adding an empty text to an empty collector sets the flag without leaving a line, so the flag
    // is dropped here.
    MessageCollector.pending = false;
    return;
  }
  std::string text = MessageCollector.text;
  // Cleared before the box opens: a message added while the box is up then joins the next batch
  // instead of being wiped, and a nested call does not repeat this text.
  MessageCollector.reset();
  GetPrompter().MessageDlg(text, mtWarning, mbOK);
}

void ClearMessages() { MessageCollector.reset(); }

// Reads without clearing. For "A\r\nB" the first separator is at 1, so "A" is taken and the search
// resumes at 3, where "B" is the rest. Two separators in a row give an empty line.
std::vector<std::string> PendingMessages() {
  std::vector<std::string> r;
  const std::string& t = MessageCollector.text;
  if (t.empty()) return r;
  size_t i = 0;
  for (;;) {
    size_t j = t.find("\r\n", i);
    r.push_back(t.substr(i, j == std::string::npos ? std::string::npos : j - i));
    if (j == std::string::npos) break;
    i = j + 2;
  }
  return r;
}

// ------------------------------------------------------------------ hooks

void ProcessMessages() {
  RunDueTimers();
  if (processHook) processHook();
}

void SetProcessMessagesHook(std::function<void()> hook) { processHook = std::move(hook); }

void LogLine(const std::string& text) {
  if (logHook) logHook(text);
  else diagnosticLines.push_back(text);
}

// Lines kept before a hook arrives are not replayed to it; an empty function sends later lines
// back to memory.
void SetLogLineHook(std::function<void(const std::string&)> hook) { logHook = std::move(hook); }
std::vector<std::string> DiagnosticLines() { return diagnosticLines; }
void ClearDiagnosticLines() { diagnosticLines.clear(); }

}  // namespace morvelan
