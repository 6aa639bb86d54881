// PDF files made by Qt's painters (a print to a file, a chart's PDF export),
// written whole or not at all. Qt's PDF writer reports no failed write, so the
// PDF is painted into memory, checked to be a whole PDF and only then written
// over the user's file by a writer that sees every failure of the system.
#pragma once
#include <QString>
#include <functional>
#include <string>
#include <string_view>

namespace ui {

// Empty when `pdf` is a whole PDF: it starts "%PDF-", its last line is
// "%%EOF" and the "startxref" before it gives the offset of a cross-reference
// inside the file; otherwise what is wrong with it.
std::string PdfFault(std::string_view pdf);

// Runs `paint` on a file name of its own (a file held in memory), checks
// what it wrote with PdfFault and writes it whole over `target`
// (morvelan::WriteWholeChecked). Empty when written, else the reason: the
// system's, or "the PDF file could not be drawn" (`paint` answered false),
// or what the check found. The file at `target` is untouched on failure.
std::string WritePdfWhole(const std::string& target, const std::function<bool(const QString& file)>& paint);

}  // namespace ui
