// "Exit All": every running Tarvello of this user listens on a local socket
// in a folder only the user can enter ($XDG_RUNTIME_DIR/tarvello, else
// tarvello-<uid> in the temporary folder, mode 0700, owned by the user).
// The command sends its former caption to every other instance; one whose
// caption equals it closes itself. Peers of another user are refused.
#pragma once
#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <string>

namespace morvelan::tarvello::forms {

// The folder of the sockets, created when missing; empty (with a collected
// message) when it exists with another owner or mode.
std::string ExitAllFolder();

class ExitAllListener : public QObject {
public:
  // `caption` tells the window's caption; `close` closes the window.
  ExitAllListener(std::function<std::string()> caption, std::function<void()> close, QObject* parent = nullptr);
  ~ExitAllListener() override;
  const std::string& SocketPath() const { return path_; }

private:
  void Accept();
  std::function<std::string()> caption_;
  std::function<void()> close_;
  int fd_ = -1;
  std::string path_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

// Asks every other listening instance whose caption is `caption` to close
// and waits up to `waitMs` for each to end; returns how many agreed.
int ExitAllOthers(const std::string& caption, const std::string& ownSocket, int waitMs = 5000);

}  // namespace morvelan::tarvello::forms
