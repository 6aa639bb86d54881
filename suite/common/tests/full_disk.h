// A full disk for tests of whole-file writes: a small file system mounted over
// a folder and filled, where the test may mount one (it runs as root), else
// the file-size limit of the process, under which a write fails part way as
// it does on a full disk.
#pragma once
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace testfiles {

class FullDisk {
public:
  // `folder` must exist and be empty. Files the test puts there before Fill
  // are kept; Fill takes every byte left but `room` (which lets a write start
  // and then fail).
  explicit FullDisk(std::string folder) : folder_(std::move(folder)) {
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=1m") == 0;
  }
  ~FullDisk() {
    if (limited_) {
      setrlimit(RLIMIT_FSIZE, &old_);
      std::signal(SIGXFSZ, previous_);
    }
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  void Fill(size_t room = 8192) {
    if (mounted_) {
      struct statvfs fs{};
      statvfs(folder_.c_str(), &fs);
      const unsigned long long left = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
      std::ofstream(folder_ + "/filler", std::ios::binary)
          << std::string(left > room ? static_cast<size_t>(left - room) : 0, 'f');
      return;
    }
    getrlimit(RLIMIT_FSIZE, &old_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_;
    small.rlim_cur = room;
    limited_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  // The reason the system gives for a write that does not fit.
  std::string Reason() const { return std::strerror(mounted_ ? ENOSPC : EFBIG); }
  bool Mounted() const { return mounted_; }

private:
  std::string folder_;
  bool mounted_ = false, limited_ = false;
  rlimit old_{};
  void (*previous_)(int) = SIG_DFL;
};

}  // namespace testfiles
