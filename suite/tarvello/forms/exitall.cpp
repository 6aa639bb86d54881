// "Exit All" between the running instances (exitall.h).
#include "suite/tarvello/forms/exitall.h"

#include <QCoreApplication>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"

namespace morvelan::tarvello::forms {

namespace {

// Lets one instance ask the others of the same user to close, over one local socket file per
// listener. ExitAllOthers sends its caption as a line; Accept answers "1" and closes its window if
// the caption matches, otherwise "0". The socket file also serves as a sign of life: the
// listener's destructor removes it, and the asking side waits for that. A path too long for a
// socket address leaves the listener off or skips that peer.
bool FillAddress(const std::string& path, sockaddr_un& a) {
  std::memset(&a, 0, sizeof a);
  a.sun_family = AF_UNIX;
  if (path.size() >= sizeof a.sun_path) return false;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Reads one line (without its end) within the time, or false.
bool ReadLine(int fd, std::string& line, int timeoutMs) {
  line.clear();
  // One deadline covers the whole line, so a sender that trickles bytes cannot extend the wait.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) return false;
    char c = 0;
    const ssize_t n = read(fd, &c, 1);
    if (n <= 0) return false;
    if (c == '\n') return true;
    // Tested before the append, so a line may reach 4097 characters; one more makes the read fail.
    if (line.size() > 4096) return false;
    line += c;
  }
}

void WriteAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    // A write may take only part of the text, so the loop goes on from what was done.
    const ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Numbers the listeners within one process, so their paths differ: process 4711 gets 4711-1.sock,
// then 4711-2.sock.
std::atomic<int> listenerCount{0};

}  // namespace

std::string ExitAllFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = runtime && *runtime ? std::string(runtime) + "/tarvello"
                                        : JoinPath(SysVar.TempDir.empty() ? std::string("/tmp") : SysVar.TempDir,
                                                   FormatText("tarvello-%d", static_cast<int>(getuid())));
  // An existing folder is no error here; it goes on to the checks below.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  // lstat does not follow a symbolic link, so a link fails the directory test. The mask 077
  // refuses any right for group or others: mode 0755 leaves 055, mode 0700 leaves 0.
  struct stat st {};
  // A folder someone else made or opened to others is not ours to use.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    AddMessage(FormatText("Exit All: %s is not a private folder of this user", dir));
    return std::string();
  }
  return dir;
}

ExitAllListener::ExitAllListener(std::function<std::string()> caption, std::function<void()> close, QObject* parent)
    : QObject(parent), caption_(std::move(caption)), close_(std::move(close)) {
  const std::string dir = ExitAllFolder();
  if (dir.empty()) return;
  path_ = FormatText("%s/%d-%d.sock", dir, static_cast<int>(getpid()), ++listenerCount);
  sockaddr_un a{};
  if (!FillAddress(path_, a)) {
    path_.clear();
    return;
  }
  // bind fails when the file exists, for instance one left by an ended process whose number was
  // reused.
  unlink(path_.c_str());
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 4) != 0) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // After a failure the empty path and fd_ of -1 tell the destructor that there is nothing to
    // remove or close.
    path_.clear();
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Accept(); });
}

ExitAllListener::~ExitAllListener() {
  // The notifier goes first, since it must not watch a closed descriptor.
  notifier_.reset();
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) unlink(path_.c_str());
}

void ExitAllListener::Accept() {
  const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (c < 0) return;
  // Only this user's instances are heard (the folder keeps others out too).
  ucred peer{};
  socklen_t len = sizeof peer;
  std::string wanted;
  const bool mine = getsockopt(c, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == getuid();
  // The order matters: a peer of another user is not read from at all, and a silent one holds up
  // the window for at most a second.
  const bool same = mine && ReadLine(c, wanted, 1000) && wanted == caption_();
  WriteAll(c, same ? "1\n" : "0\n");
  ::close(c);
  // Deferred until Accept has returned, because closing may destroy this listener while its
  // notifier is still signalling.
  if (same) QTimer::singleShot(0, this, [this] { close_(); });
}

int ExitAllOthers(const std::string& caption, const std::string& ownSocket, int waitMs) {
  const std::string dir = ExitAllFolder();
  if (dir.empty()) return 0;
  // Paths are collected before any request, since the loop below removes files and waits while
  // others vanish.
  std::vector<std::string> sockets;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      // The own socket is left out because this thread could not answer itself while it waits in
      // ReadLine.
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".sock") == 0 && dir + "/" + name != ownSocket)
        sockets.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  int closed = 0;
  for (const std::string& path : sockets) {
    sockaddr_un a{};
    if (!FillAddress(path, a)) continue;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      // Nobody listens: a socket left by an instance that ended abruptly.
      if (errno == ECONNREFUSED) unlink(path.c_str());
      close(fd);
      continue;
    }
    WriteAll(fd, caption + "\n");
    std::string answer;
    // Two seconds outlast the one second the listener allows for reading the caption.
    const bool agreed = ReadLine(fd, answer, 2000) && answer == "1";
    close(fd);
    if (!agreed) continue;
    ++closed;
    // Wait for it to end: its socket goes with it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    struct stat st {};
    // Ends when the file is gone or waitMs has passed; the instance counts as agreed either way.
    // The limit applies to each instance, so three slow ones can take 15 seconds at 5000 ms.
    while (lstat(path.c_str(), &st) == 0 && std::chrono::steady_clock::now() < end) {
      // Keeps this program's own windows responding during the wait.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      usleep(20000);
    }
  }
  return closed;
}

}  // namespace morvelan::tarvello::forms
