// The card catalogue writer: a new catalogue of version 3 (".cat" header,
// counters and index; ".dat" card records; ".nam" name records) from cards
// read from an open catalogue or packed from a `tpatt`. Byte layout in
// pdf_writer.cpp. The three files go to temporary names that FinishPdf puts
// in place, so a failed build leaves an older catalogue of that name whole.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "suite/common/pdf_unit.h"

namespace morvelan {

// The record buffers of one card as it is written: filled by PackPatt from a
// `tpatt`, or by ReadPattRecordsAt from a catalogue (line bytes and marks
// unchanged).
struct PdfRecordBuffer {
  int32_t Number = 0;
  std::array<uint8_t, 4> Header{};  // quality/subfile byte, lattice letter, line count, formula length
  uint8_t LineCount = 0;
  uint8_t FormulaLength = 0;
  std::string Formula;              // FormulaLength bytes
  std::vector<uint8_t> Lines;       // 3 bytes per line
  float IIc = 0;
  uint16_t NameLength = 0;          // bytes of NameText written
  uint16_t Reserved = 0;
  std::array<double, 6> Cell{};
  std::string NameText;             // space group (20 bytes), then the labels
  uint8_t OldNameLength = 0;        // the name length of version 1 and 2 records
  std::string LastFormulaChange;    // "<before> => <after>", empty when unchanged
  void reset() { *this = PdfRecordBuffer{}; }
};
inline PdfRecordBuffer PdfRecord;

// The builder's switches ("Expand File Name", "Change Formula").
struct PdfWriterSwitchesType {
  bool ExpandFileName = false;
  bool ChangeFormula = false;
  void reset() { *this = PdfWriterSwitchesType{}; }
};
inline PdfWriterSwitchesType PdfWriterSwitches;

inline constexpr const char* PdfWriteTag = "PDFQQ03 ";
inline constexpr int PdfHeaderLength = 64;

void InitPdfFile(tPDFfile& cat);
// Creates the three files of the catalogue named by fileName (its extension
// replaced); false (message added) when one cannot be created.
bool CreatePdf(const std::string& fileName, tPDFfile& cat);
void PackPatt(tpatt& card);
// Line i (1-based) into bytes 3(i - 1) .. 3(i - 1) + 2 of lines: round(4096 / d)
// low byte first, then round(2.5 I) kept within 0..255. The inverse of
// DecodeCardLine for d >= 0.25 A.
void PackPattLine(int i, std::vector<uint8_t>& lines, double d, double intensity);
// The card at a catalogue position as raw records (as ReadPattAt finds it,
// with the same bounds checks); false when it cannot be read.
bool ReadPattRecordsAt(int position, tPDFfile& cat);
void CorrectFormula();
bool IsInorganicSubfile(int subfile);
// The steps of WritePatt; each does nothing without write mode.
bool WritePattData(int32_t& offset, tPDFfile& cat);
bool WritePattName(int32_t& offset, tPDFfile& cat);
bool WritePattIndex(int32_t datOffset, int32_t namOffset, tPDFfile& cat);
// Writes the card in the record buffers and counts it; false when not in
// write mode or when the catalogue outgrows its 32-bit offsets.
bool WritePatt(tPDFfile& cat);
void WritePdfCounts(tPDFfile& cat);
// Writes the header, the counters and the index (sorted by card number, so
// the reader's binary search finds every card), puts the three files in
// place and closes the catalogue. False (message added, no file replaced)
// when a write failed.
bool FinishPdf(tPDFfile& cat);
// Drops what was written (the temporary files) and closes the catalogue: a
// build that failed leaves an older catalogue of that name as it was.
void AbandonPdf(tPDFfile& cat);

}  // namespace morvelan
