// File access helpers shared by every reader and writer of the suite.
#include "suite/common/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "suite/common/unit_pom.h"

namespace morvelan {

int IoErrorCode(int err) {
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return 5;
    default: return err == 0 ? 100 : err;
  }
}

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

namespace {
// Only regular files are read: a device or a pipe could block or never end.
bool NotRegular(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}
}  // namespace

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string NativePath(const std::string& name) {
  std::string s = name;
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// ---------------------------------------------------------------- TextFile

int TextFile::Open(const std::string& path) {
  Close();
  if (NotRegular(path)) return 5;
  f_ = std::fopen(path.c_str(), "rb");
  if (!f_) return IoErrorCode(errno);
  pos_ = len_ = 0;
  lines_ = 0;
  unread_.clear();
  unreadPos_ = 0;
  return 0;
}

void TextFile::Close() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
  pos_ = len_ = 0;
}

int TextFile::Fill() {
  if (!f_) return 0;
  len_ = std::fread(buf_, 1, sizeof buf_, f_);
  pos_ = 0;
  return static_cast<int>(len_);
}

int TextFile::RawPeek() {
  if (pos_ >= len_ && Fill() == 0) return -1;
  return buf_[pos_];
}

int TextFile::RawGet() {
  int c = RawPeek();
  if (c >= 0) ++pos_;
  return c;
}

int TextFile::Peek() {
  if (unreadPos_ < unread_.size()) return static_cast<unsigned char>(unread_[unreadPos_]);
  int c = RawPeek();
  return c == '\r' ? '\n' : c;
}

int TextFile::Get() {
  if (unreadPos_ < unread_.size()) {
    const int u = static_cast<unsigned char>(unread_[unreadPos_++]);
    if (u == '\n') ++lines_;
    return u;
  }
  int c = RawGet();
  if (c == '\r') {
    if (RawPeek() == '\n') RawGet();
    c = '\n';
  }
  if (c == '\n') ++lines_;
  return c;
}

bool TextFile::Eof() { return Peek() < 0; }

bool TextFile::Eoln() {
  int c = Peek();
  return c < 0 || c == '\n';
}

std::string TextFile::ReadLine() {
  std::string s;
  lineEnded_ = false;
  for (;;) {
    int c = Get();
    if (c < 0) break;
    if (c == '\n') {
      lineEnded_ = true;
      break;
    }
    if (s.size() < kMaxLine) s.push_back(static_cast<char>(c));
  }
  return s;
}

void TextFile::UnreadLine(const std::string& line) {
  unread_ = line + (lineEnded_ ? "\n" : "") + unread_.substr(std::min(unreadPos_, unread_.size()));
  unreadPos_ = 0;
  if (lineEnded_) --lines_;
  lineEnded_ = false;
}

void TextFile::SkipLine() {
  for (;;) {
    int c = Get();
    if (c < 0 || c == '\n') break;
  }
}

void TextFile::SkipBlanks() {
  for (int c = Peek(); c == ' ' || c == '\t'; c = Peek()) Get();
}

bool TextFile::SkipByteOrderMark() {
  if (pos_ != 0 || (len_ == 0 && Fill() == 0)) return false;
  // A first read of fewer than three bytes holds the whole file.
  if (len_ < 3 || buf_[0] != 0xEF || buf_[1] != 0xBB || buf_[2] != 0xBF) return false;
  pos_ = 3;
  return true;
}

bool TextFile::ReadToken(std::string& w) {
  w.clear();
  int c = Peek();
  while (c == ' ' || c == '\t' || c == '\n' || (c >= 0 && c < 32)) {
    Get();
    c = Peek();
  }
  if (c < 0) return false;
  while (c >= 0 && c != ' ' && c != '\t' && c != '\n') {
    if (w.size() < 256) w.push_back(static_cast<char>(c));
    Get();
    c = Peek();
  }
  return true;
}

bool TextFile::ReadReal(double& v) {
  v = 0;
  std::string w;
  if (!ReadToken(w)) return false;
  double x = 0;
  if (!StrToRealPlain(w, x)) return false;
  v = x;
  return true;
}

// ----------------------------------------------------------------- BinFile

int BinFile::Open(const std::string& path) {
  Close();
  if (NotRegular(path)) return 5;
  f_ = std::fopen(path.c_str(), "rb");
  if (!f_) return IoErrorCode(errno);
  struct stat st;
  if (fstat(fileno(f_), &st) != 0) {
    int e = IoErrorCode(errno);
    Close();
    return e;
  }
  size_ = st.st_size;
  return 0;
}

void BinFile::Close() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
  size_ = 0;
}

bool BinFile::ReadAt(int64_t offset, void* dst, int64_t n) {
  if (!f_ || offset < 0 || n < 0 || offset > size_ || n > size_ - offset) return false;
  if (n == 0) return true;
  if (fseeko(f_, offset, SEEK_SET) != 0) return false;
  return std::fread(dst, 1, static_cast<size_t>(n), f_) == static_cast<size_t>(n);
}

// The files are little-endian, as is every platform this builds on.
bool BinFile::ReadInt32(int64_t o, int32_t& v) { v = 0; return ReadAt(o, &v, 4); }
bool BinFile::ReadInt16(int64_t o, int16_t& v) { v = 0; return ReadAt(o, &v, 2); }
bool BinFile::ReadUInt8(int64_t o, uint8_t& v) { v = 0; return ReadAt(o, &v, 1); }
bool BinFile::ReadReal4(int64_t o, float& v) { v = 0; return ReadAt(o, &v, 4); }
bool BinFile::ReadReal8(int64_t o, double& v) { v = 0; return ReadAt(o, &v, 8); }

bool BinFile::ReadText(int64_t o, int64_t n, std::string& s, bool keepZeros) {
  s.clear();
  if (n < 0 || n > (1 << 20)) return false;
  std::string b(static_cast<size_t>(n), '\0');
  if (!ReadAt(o, b.data(), n)) return false;
  if (!keepZeros) {
    size_t z = b.find('\0');
    if (z != std::string::npos) b.resize(z);
  }
  s = b;
  return true;
}

// ----------------------------------------------------------------- OutFile

int CreateTempBeside(const std::string& path, std::string& temp) {
  temp = path + ".tmpXXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return -1;
  // not mkstemp's 0600: the replaced file's permissions, or a new file's
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    fchmod(fd, st.st_mode & 07777);
  } else {
    mode_t um = umask(0);
    umask(um);
    fchmod(fd, 0666 & ~um);
  }
  return fd;
}

OutFile::~OutFile() {
  if (f_) {
    if (atomic_) Abandon();
    else Commit();
  }
}

int OutFile::Open(const std::string& path, bool atomic, char mode) {
  Abandon();
  target_ = path;
  atomic_ = atomic && mode != 'a';
  failed_ = false;
  error_ = 0;
  written_ = 0;
  if (DirectoryExists(path)) {
    error_ = EISDIR;
    return 5;
  }
  if (atomic_) {
    int fd = CreateTempBeside(path, temp_);
    if (fd < 0) {
      error_ = errno;
      return IoErrorCode(errno);
    }
    f_ = fdopen(fd, "wb");
    if (!f_) {
      error_ = errno;
      ::close(fd);
      unlink(temp_.c_str());
      return IoErrorCode(error_);
    }
  } else {
    f_ = std::fopen(path.c_str(), mode == 'a' ? "ab" : "wb");
    if (!f_) {
      error_ = errno;
      return IoErrorCode(errno);
    }
  }
  return 0;
}

void OutFile::Fail(int err) {
  if (!failed_) error_ = err;
  failed_ = true;
}

void OutFile::Write(const std::string& s) { WriteBytes(s.data(), s.size()); }

void OutFile::WriteBytes(const void* p, size_t n) {
  if (!f_ || failed_) return;
  if (n && std::fwrite(p, 1, n, f_) != n) Fail(errno);
  written_ += n;
}

bool OutFile::Commit() {
  if (!f_) return false;
  if (!failed_ && (std::fflush(f_) != 0 || std::ferror(f_))) Fail(errno);
  // A whole file must hold every byte given to it: a file system that
  // accepted the writes but stored less is a failure too.
  struct stat st;
  if (!failed_ && atomic_ && fstat(fileno(f_), &st) == 0 && static_cast<uint64_t>(st.st_size) != written_) Fail(EIO);
  if (std::fclose(f_) != 0) Fail(errno);
  f_ = nullptr;
  if (atomic_) {
    if (!failed_ && std::rename(temp_.c_str(), target_.c_str()) != 0) Fail(errno);
    if (failed_) unlink(temp_.c_str());
  }
  return !failed_;
}

void OutFile::Abandon() {
  if (!f_) return;
  std::fclose(f_);
  f_ = nullptr;
  if (atomic_) unlink(temp_.c_str());
}

bool WriteWholeChecked(const std::string& path, std::string_view bytes, std::string& why) {
  why.clear();
  if (DirectoryExists(path)) {
    why = std::strerror(EISDIR);
    return false;
  }
  std::string temp;
  const int fd = CreateTempBeside(path, temp);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  int err = 0;
  for (size_t done = 0; done < bytes.size() && !err;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<size_t>(n);
    else if (n < 0 && errno != EINTR) err = errno;
    else if (n == 0) err = EIO;
  }
  if (!err && ::fsync(fd) != 0) err = errno;  // a delayed write fails here, not after the rename
  if (::close(fd) != 0 && !err) err = errno;
  if (err) why = std::strerror(err);
  // Read back before it replaces anything: its size and its last bytes.
  if (why.empty()) {
    FILE* in = std::fopen(temp.c_str(), "rb");
    struct stat st{};
    if (!in) {
      why = std::strerror(errno);
    } else if (fstat(fileno(in), &st) != 0 || static_cast<uint64_t>(st.st_size) != bytes.size()) {
      why = "the file read back holds " + std::to_string(st.st_size) + " of " + std::to_string(bytes.size()) +
            " bytes";
    } else {
      const size_t tail = std::min<size_t>(bytes.size(), 65536);
      std::string back(tail, '\0');
      if (fseeko(in, static_cast<off_t>(bytes.size() - tail), SEEK_SET) != 0 ||
          std::fread(back.data(), 1, tail, in) != tail || back != bytes.substr(bytes.size() - tail))
        why = "the file read back differs from what was written";
    }
    if (in) std::fclose(in);
  }
  if (why.empty() && std::rename(temp.c_str(), path.c_str()) != 0) why = std::strerror(errno);
  if (!why.empty()) unlink(temp.c_str());
  return why.empty();
}

}  // namespace morvelan
