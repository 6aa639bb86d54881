// The access pattern that every GPIB instrument driver shares, parameterised
// by the driver's values: connect with "*IDN?", send and read with their
// waits, query, drain the error queue, and the command notes of Device.ini.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace crandel {

struct InstrumentAccess {
  int32_t Address = 0;
  int32_t Handle = -1;
  int32_t Threshold = 1;      // a send or read fails at once while Handle is below it
  int32_t TimeoutMs = 2000;
  int64_t SendWaitMs = 0, ReadWaitMs = 0;
  bool ProcessWhileWaiting = false;  // WaitMsProcess instead of the busy WaitMs
  std::string ErrorPrefix;    // put before each error-queue entry
  std::string ReadErrorText;  // added when an error query fails
  bool SendFailed = false;
  double ReplyTime = 0;       // TimeSec of the last reply
};

bool InstrumentSend(InstrumentAccess& d, const std::string& command);
bool InstrumentRead(InstrumentAccess& d, std::string& reply);
// Sends, and reads only when the send succeeded.
bool InstrumentQuery(InstrumentAccess& d, const std::string& command, std::string& reply);
// Opens the instrument when it is not open and asks "*IDN?": the reply and
// "7%2.2d: %d" go to the reply box, or "7%2.2d: %d Not Connected" after closing.
bool InstrumentConnect(InstrumentAccess& d, std::vector<std::string>& replyBox);
// "SYST:ERR?" until "No error", at most 9 times; other replies are added to
// the pending warnings with the driver's prefix.
void InstrumentErrorQueue(InstrumentAccess& d);
// The manual command box of an instrument dialog ("Send"): from the caret's
// line on, each line is sent ("=> %s <=" in its place while it is handled)
// and, when it holds "?", answered into the reply box followed by
// "= (%d) %ss =====" (the reply's line count and the read time); a line with
// "#" ends the run and empty lines are skipped. The buttons are disabled
// meanwhile (EnableButtons, when given) and window messages flow after each line.
// Adds a reply to a reply box, one entry per line; returns the line count.
size_t AddReplyLines(std::vector<std::string>& replyBox, const std::string& reply);
void RunManualCommands(InstrumentAccess& d, std::vector<std::string>& commandBox, size_t caretLine,
                       std::vector<std::string>& replyBox, const std::function<void(bool)>& EnableButtons = nullptr);

// The command list of the dialogs with a pause box: from the caret's line to
// the end (or the caret's line alone). A line starting with "#" ends the run,
// elsewhere "#" starts a comment; each command shows as "=> %s" in its place
// while it is handled; `pauseMs` (window messages flowing) follows each send
// and each reply. A command holding "?" is answered by `read`, its lines and
// "= (%d) %ss =====" (line count, time of the read call) go to the reply box.
void RunCommandList(std::vector<std::string>& commandBox, size_t caretLine, bool rowOnly, int64_t pauseMs,
                    std::vector<std::string>& replyBox, const std::function<bool(const std::string&)>& send,
                    const std::function<bool(std::string&)>& read);

// The lines of Device.ini after the first line that contains the device's
// name, up to the next line that contains "["; empty when the file is missing.
std::vector<std::string> DeviceCommandNotes(const std::string& deviceIniPath, std::string_view deviceName);

}  // namespace crandel
