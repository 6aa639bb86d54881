// PDF files of the Qt layer painted in memory and written whole.
#include "suite/ui/pdf_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "suite/common/file_io.h"

namespace ui {

std::string PdfFault(std::string_view pdf) {
  if (pdf.empty()) return "the PDF file is empty";
  if (pdf.substr(0, 5) != "%PDF-") return "the file does not start as a PDF";
  std::string_view end = pdf;
  while (!end.empty() && (end.back() == '\n' || end.back() == '\r' || end.back() == ' ')) end.remove_suffix(1);
  if (end.size() < 5 || end.substr(end.size() - 5) != "%%EOF") return "the PDF file has no end (%%EOF)";
  // The offset after the last "startxref" must name a cross-reference
  // table ("xref") or stream ("n g obj") inside the file.
  const size_t at = end.rfind("startxref");
  if (at == std::string_view::npos) return "the PDF file has no startxref";
  size_t p = at + 9;
  while (p < end.size() && (end[p] == '\n' || end[p] == '\r' || end[p] == ' ')) ++p;
  uint64_t offset = 0;
  size_t digits = 0;
  for (; p < end.size() && end[p] >= '0' && end[p] <= '9' && digits < 19; ++p, ++digits)
    offset = offset * 10 + static_cast<uint64_t>(end[p] - '0');
  if (digits == 0 || offset >= at) return "the PDF file's startxref points outside it";
  const std::string_view xref = pdf.substr(static_cast<size_t>(offset));
  const bool table = xref.substr(0, 4) == "xref";
  const bool stream = !xref.empty() && xref[0] >= '0' && xref[0] <= '9' &&
                      xref.substr(0, std::min<size_t>(xref.size(), 32)).find(" obj") != std::string_view::npos;
  if (!table && !stream) return "the PDF file's startxref names no cross-reference";
  return std::string();
}

std::string WritePdfWhole(const std::string& target, const std::function<bool(const QString& file)>& paint) {
  // In memory, so a full disk cannot cut what Qt writes without a word: the
  // disk is met only by the writer below, which gives the system's reason.
  const int fd = memfd_create("morvelan-pdf", MFD_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (!paint(QString("/proc/self/fd/%1").arg(fd))) return "the PDF file could not be drawn";
  struct stat st{};
  if (fstat(fd, &st) != 0) return std::strerror(errno);
  std::string pdf(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < pdf.size()) {
    const ssize_t n = ::pread(fd, pdf.data() + done, pdf.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? std::strerror(errno) : "the PDF file could not be read back";
    done += static_cast<size_t>(n);
  }
  if (std::string fault = PdfFault(pdf); !fault.empty()) return fault;
  std::string why;
  morvelan::WriteWholeChecked(target, pdf, why);
  return why;
}

}  // namespace ui
