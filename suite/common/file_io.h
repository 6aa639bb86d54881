// Plain file access for the suite's readers and writers: a line-oriented
// text reader that never reads past the data, a bounded binary reader, and
// writers (in place for logs, through a temporary name for whole files).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace morvelan {

// Reads a text file as Pascal's Text does: CR, LF and CR LF all end a line.
// A line longer than kMaxLine bytes keeps its first kMaxLine bytes (the rest
// is skipped), so a hostile file cannot exhaust memory.
class TextFile {
public:
  static constexpr size_t kMaxLine = 16u << 20;
  TextFile() = default;
  ~TextFile() { Close(); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  int Open(const std::string& path);  // 0 or an I/O error code (IoErrorCode)
  bool IsOpen() const { return f_ != nullptr; }
  void Close();

  bool Eof();   // no further character
  bool Eoln();  // at a line end or at the end of the file
  int Peek();   // next character (0..255), '\n' for a line end, -1 at the end
  int Get();    // the same, consuming it
  std::string ReadLine();  // rest of the current line; moves to the next line
  void SkipLine();
  // Pascal Read of a number: skips blanks, tabs and line ends, takes the
  // word up to the next blank, tab or line end. False (and 0) at the end of
  // the file or when the word is no number (the word is consumed).
  bool ReadReal(double& v);
  // The next word of a Pascal Read: blanks, tabs and line ends skipped,
  // then the characters up to a blank, tab or line end (at most 256 kept).
  // False at the end of the file.
  bool ReadToken(std::string& w);
  // Skips blanks and tabs on the current line only.
  void SkipBlanks();
  // Skips a UTF-8 byte-order mark at the start of the file; true when there
  // was one. Call it right after Open.
  bool SkipByteOrderMark();
  int64_t LinesRead() const { return lines_; }
  // Gives back the line ReadLine has just returned: the next read begins
  // with it again (a reader of blocks stops at the line that opens the next
  // block and leaves it for the next call).
  void UnreadLine(const std::string& line);

private:
  int Fill();
  int RawPeek();
  int RawGet();
  FILE* f_ = nullptr;
  unsigned char buf_[65536];
  size_t pos_ = 0, len_ = 0;
  int64_t lines_ = 0;
  std::string unread_;      // a line given back, with its line end
  size_t unreadPos_ = 0;    // the next character of it
  bool lineEnded_ = false;  // the last ReadLine ended at a line end
};

// Random access to the bytes of a file; every read is checked against the
// file's size, so nothing is read past its end.
class BinFile {
public:
  BinFile() = default;
  ~BinFile() { Close(); }
  BinFile(const BinFile&) = delete;
  BinFile& operator=(const BinFile&) = delete;
  int Open(const std::string& path);  // 0 or an I/O error code
  bool IsOpen() const { return f_ != nullptr; }
  void Close();
  int64_t Size() const { return size_; }
  bool ReadAt(int64_t offset, void* dst, int64_t n);
  bool ReadInt32(int64_t offset, int32_t& v);
  bool ReadInt16(int64_t offset, int16_t& v);
  bool ReadUInt8(int64_t offset, uint8_t& v);
  bool ReadReal4(int64_t offset, float& v);
  bool ReadReal8(int64_t offset, double& v);
  // n bytes as text, cut at the first zero byte unless keepZeros.
  bool ReadText(int64_t offset, int64_t n, std::string& s, bool keepZeros = false);

private:
  FILE* f_ = nullptr;
  int64_t size_ = 0;
};

// Writes a text or binary file. With `atomic` the data go to a temporary
// name in the same folder and replace the target only when Commit succeeds;
// otherwise the file is written in place (mode 'w' creates or empties, 'a'
// appends).
class OutFile {
public:
  OutFile() = default;
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  int Open(const std::string& path, bool atomic = true, char mode = 'w');
  bool IsOpen() const { return f_ != nullptr; }
  void Write(const std::string& s);
  void WriteLine(const std::string& s, const char* eol = "\n") { Write(s); Write(eol); }
  void WriteBytes(const void* p, size_t n);
  bool Commit();  // flushes, closes and (atomic) renames; false on any error
  void Abandon();  // drops an atomic temporary file
  bool Failed() const { return failed_; }
  // The errno of the first failure of Open, a write or Commit (0 when none
  // was given), so a message can give the system's reason.
  int SystemError() const { return error_; }

private:
  void Fail(int err);
  FILE* f_ = nullptr;
  std::string target_, temp_;
  bool atomic_ = false, failed_ = false;
  int error_ = 0;
  uint64_t written_ = 0;  // bytes handed to the file, checked against its size at Commit
};

// Writes `bytes` whole to path or not at all: to a temporary file beside it,
// which is read back (its size and its last bytes) before it is renamed over
// path. False with the system's reason in `why` (or what the read-back
// found); the file at path is then untouched.
bool WriteWholeChecked(const std::string& path, std::string_view bytes, std::string& why);

// Creates an empty file of a name of its own beside path ("<path>.tmpXXXXXX"),
// for a whole file to be written and then renamed over path. It gets the
// permissions of the file at path when there is one (a script stays
// executable, a private file private), else those of a new file. Returns the
// open descriptor and the name in temp, or -1 with errno set.
int CreateTempBeside(const std::string& path, std::string& temp);

// Pascal input/output error numbers for an errno value: 2 file not found,
// 3 path not found, 5 access denied, 4 too many open files; others pass through.
int IoErrorCode(int err);

bool FileExists(const std::string& path);       // a regular file (or other non-directory)
bool DirectoryExists(const std::string& path);
std::string NativePath(const std::string& name);  // every '\' becomes '/'

}  // namespace morvelan
