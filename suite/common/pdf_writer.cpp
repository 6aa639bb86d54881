// The card catalogue writer (version 3). Little-endian integers, IEEE reals,
// texts as the bytes the card holds.
//
// .cat:  0  64  "PDFQQ03 " and the catalogue name, blank-padded, cut at 64
//       64   4  cards written          68  4  cards of inorganic subfiles
//       72   4  0                      76 + 12(k - 1): number, .dat offset, .nam offset
// .dat:  0   4  quality + 16 subfile, lattice letter, line count n, formula length m
//        4   m  formula; then 3 bytes per line: round(4096 / d) (16 bits), round(2.5 I); then I/I0 (real 4)
// .nam:  0   2  text length L           2  2  0
//        4  48  a, b, c, alpha, beta, gamma (8-byte reals)
//       52   L  space group in 20 bytes (zero-filled), then each line's label
//               cut to 9 bytes and a blank (the last blank not counted)
#include "suite/common/pdf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <unistd.h>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"

namespace morvelan {

// The output side of a catalogue being written.
struct PdfOutput {
  // Plain files under temporary names beside the catalogue's: FinishPdf
  // puts the three in place together, AbandonPdf removes them.
  OutFile Dat, Nam;
  std::string CatTemp, DatTemp, NamTemp;
  std::string Header;  // 64 bytes
  struct Entry {
    int32_t Number, DatOffset, NamOffset;
  };
  std::vector<Entry> Index;
  int64_t DatSize = 0, NamSize = 0;
  // Closes and removes the temporary files (a catalogue dropped unfinished
  // leaves none behind).
  void Drop() {
    Dat.Abandon();
    Nam.Abandon();
    for (std::string* t : {&CatTemp, &DatTemp, &NamTemp}) {
      if (!t->empty()) ::unlink(t->c_str());
      t->clear();
    }
  }
  ~PdfOutput() { Drop(); }
};

namespace {

constexpr int MaxRecordLines = 255;    // the line count is one byte
constexpr int MaxFormulaBytes = 255;   // so is the formula length
constexpr int MaxLabelBytes = 9;
constexpr int GroupBytes = 20;
constexpr double SmallestD = 0.25;     // 4096 / 16384: larger codes read back as flagged lines

template <class T>
void put(OutFile& f, const T& v) {
  f.WriteBytes(&v, sizeof v);
}

bool writing(const tPDFfile& cat) { return cat.WriteMode && cat.Output; }

// A new empty file beside target (its name in temp), opened in f when f is
// given; false when target is a folder or the file cannot be made.
bool OpenTemp(const std::string& target, std::string& temp, OutFile* f) {
  if (DirectoryExists(target)) return false;
  const int fd = CreateTempBeside(target, temp);
  if (fd < 0) return false;
  ::close(fd);
  return !f || f->Open(temp, false) == 0;
}

}  // namespace

void InitPdfFile(tPDFfile& cat) {
  ClosePdf(cat);
  cat.Version = 0;
  cat.CatName.clear();
  cat.DatName.clear();
  cat.NamName.clear();
  cat.CatSize = cat.DatSize = cat.NamSize = 0;
  cat.Count = 0;
  cat.WriteMode = false;
  cat.CardsWritten = cat.CardsInorganic = cat.CardsReserved = 0;
  cat.Output.reset();
}

bool IsInorganicSubfile(int subfile) { return subfile != 2 && subfile != 6; }

bool CreatePdf(const std::string& fileName, tPDFfile& cat) {
  InitPdfFile(cat);
  const std::string base = ChangeFileExt(NativePath(fileName), "");
  const size_t slash = base.find_last_of('/');
  std::string name = slash == std::string::npos ? base : base.substr(slash + 1);
  cat.Version = 3;
  cat.CatName = base + ".cat";
  cat.DatName = base + ".dat";
  cat.NamName = base + ".nam";
  auto out = std::make_shared<PdfOutput>();
  // The index file is written whole by FinishPdf; its temporary is made now
  // too, so a folder that cannot take it fails here, before any card.
  if (!OpenTemp(cat.CatName, out->CatTemp, nullptr) || !OpenTemp(cat.DatName, out->DatTemp, &out->Dat) ||
      !OpenTemp(cat.NamName, out->NamTemp, &out->Nam)) {
    AddMessage("Cannot create the card catalogue " + cat.CatName);
    out->Drop();
    return false;
  }
  cat.CatOpen = cat.DatOpen = cat.NamOpen = true;
  cat.Ready = true;
  cat.WriteMode = true;
  if (PdfWriterSwitches.ExpandFileName) name = ExpandFileName(name);
  out->Header = CutUtf8(PdfWriteTag + name, PdfHeaderLength);
  out->Header.resize(PdfHeaderLength, ' ');
  cat.Output = out;
  return true;
}

void PackPattLine(int i, std::vector<uint8_t>& lines, double d, double intensity) {
  const size_t at = 3 * static_cast<size_t>(i - 1);
  if (lines.size() < at + 3) lines.resize(at + 3, 0);
  const int64_t w = PascalRound(4096.0 / d);
  const int64_t b = std::clamp<int64_t>(PascalRound(2.5 * intensity), 0, 255);
  lines[at] = static_cast<uint8_t>(w & 0xFF);
  lines[at + 1] = static_cast<uint8_t>((w >> 8) & 0xFF);
  lines[at + 2] = static_cast<uint8_t>(b);
}

void PackPatt(tpatt& card) {
  ScaleCardIntensities(card);
  PdfRecordBuffer& r = PdfRecord;
  const std::string formula = CutUtf8(card.Formula, MaxFormulaBytes);
  card.QualSub = static_cast<uint8_t>((card.Subfile * 16 + card.Quality) & 0xFF);
  r.Formula = formula;
  r.FormulaLength = static_cast<uint8_t>(formula.size());
  r.IIc = card.IIc;
  r.Lines.clear();
  r.Cell = card.Cell;
  r.OldNameLength = 0;
  r.NameText.assign(GroupBytes, '\0');
  const std::string group = CutUtf8(card.SpaceGroup, GroupBytes);
  std::memcpy(r.NameText.data(), group.data(), group.size());
  // Lines whose d cannot be stored as an unflagged line are left out with
  // their labels.
  int n = 0;
  for (int i = 1; i <= std::min(card.N, MaxPntLines) && n < MaxRecordLines; ++i) {
    const double d = card.Pos[i];
    if (!std::isfinite(d) || d < SmallestD) continue;
    PackPattLine(++n, r.Lines, d, card.Int[i]);
    r.NameText += CutUtf8(card.Label[i], MaxLabelBytes) + " ";
  }
  r.LineCount = static_cast<uint8_t>(n);
  r.Header = {card.QualSub, static_cast<uint8_t>(card.Lattice), r.LineCount, r.FormulaLength};
  // The last byte (the last label's blank, or without lines the group's
  // 20th byte) is not written.
  r.NameText.pop_back();
  r.NameLength = static_cast<uint16_t>(r.NameText.size());
  r.Reserved = 0;
  r.Number = card.Number;
}

bool ReadPattRecordsAt(int position, tPDFfile& cat) {
  int32_t number, datOffset, namOffset;
  if (!ReadPdfIndexEntry(cat, position, number, datOffset, namOffset)) return false;
  const int64_t o = cat.Version == 2 ? static_cast<int64_t>(datOffset) + 4 : datOffset;
  uint8_t head[4];
  if (!cat.DatFile.ReadAt(o, head, 4)) return false;
  int lines = head[2];
  bool iicFollows = cat.Version == 3;
  if (cat.Version != 3 && lines > 128) {
    lines = 256 - lines;
    iicFollows = true;
  }
  PdfRecordBuffer r;
  if (!cat.DatFile.ReadText(o + 4, head[3], r.Formula, true)) return false;
  r.Lines.resize(3 * static_cast<size_t>(lines));
  if (!cat.DatFile.ReadAt(o + 4 + head[3], r.Lines.data(), static_cast<int64_t>(r.Lines.size()))) return false;
  if (iicFollows) cat.DatFile.ReadReal4(o + 4 + head[3] + 3 * static_cast<int64_t>(lines), r.IIc);
  if (!std::isfinite(r.IIc)) r.IIc = 0;  // damaged bytes: none, as ReadPattAt reads it
  r.Number = number;
  r.LineCount = static_cast<uint8_t>(lines);
  r.FormulaLength = head[3];
  r.Header = {head[0], head[1], r.LineCount, head[3]};
  // Versions 1 and 2 hold no cell, group or labels: an empty name record
  // (length 0), never the previous card's.
  if (cat.Version == 3) {
    uint16_t len = 0;
    if (cat.NamFile.ReadAt(namOffset, &len, 2)) {
      for (int k = 0; k < 6; ++k) {
        double& x = r.Cell[static_cast<size_t>(k)];
        if (cat.NamFile.ReadReal8(namOffset + 4 + 8 * k, x) && !std::isfinite(x)) x = 0;
      }
      if (cat.NamFile.ReadText(namOffset + 52, len, r.NameText, true)) r.NameLength = len;
      else r.NameText.clear(), r.Cell.fill(0);
    }
  } else {
    cat.NamFile.ReadUInt8(namOffset, r.OldNameLength);
  }
  PdfRecord = r;
  return true;
}

void CorrectFormula() {
  PdfRecordBuffer& r = PdfRecord;
  r.LastFormulaChange.clear();
  const std::string before = r.Formula;
  std::string f = r.Formula;
  for (size_t i = 1; i < f.size(); ++i)
    if (f[i - 1] == ')' && f[i] == 'n') f[i] = '_';
  std::string after;
  for (size_t i = 0; i < f.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(f[i]);
    if (c == 0xC2 && i + 1 < f.size() && static_cast<unsigned char>(f[i + 1]) == 0xB7) {
      after += '_';  // the middle dot in UTF-8
      ++i;
    } else if (c == 'x' || c == 'z' || c == 0xB7) {
      after += '_';
    } else {
      after += f[i];
    }
  }
  if (after == before) return;
  r.Formula = after;
  r.FormulaLength = static_cast<uint8_t>(after.size());
  r.Header[3] = r.FormulaLength;
  r.LastFormulaChange = before + " => " + after;
}

bool WritePattData(int32_t& offset, tPDFfile& cat) {
  if (!writing(cat)) return false;
  PdfOutput& out = *cat.Output;
  PdfRecordBuffer& r = PdfRecord;
  if (PdfWriterSwitches.ChangeFormula) CorrectFormula();
  r.Header[2] = r.LineCount;
  const int64_t bytes = 4 + r.FormulaLength + 3 * static_cast<int64_t>(r.LineCount) + 4;
  if (out.DatSize + bytes > std::numeric_limits<int32_t>::max()) return false;
  offset = static_cast<int32_t>(out.DatSize);
  out.Dat.WriteBytes(r.Header.data(), 4);
  out.Dat.WriteBytes(r.Formula.data(), r.FormulaLength);
  out.Dat.WriteBytes(r.Lines.data(), 3 * static_cast<size_t>(r.LineCount));
  put(out.Dat, r.IIc);
  out.DatSize += bytes;
  return true;
}

bool WritePattName(int32_t& offset, tPDFfile& cat) {
  if (!writing(cat)) return false;
  PdfOutput& out = *cat.Output;
  const PdfRecordBuffer& r = PdfRecord;
  const int64_t bytes = 52 + static_cast<int64_t>(r.NameLength);
  if (out.NamSize + bytes > std::numeric_limits<int32_t>::max()) return false;
  offset = static_cast<int32_t>(out.NamSize);
  put(out.Nam, r.NameLength);
  put(out.Nam, r.Reserved);
  out.Nam.WriteBytes(r.Cell.data(), sizeof r.Cell);
  out.Nam.WriteBytes(r.NameText.data(), r.NameLength);
  out.NamSize += bytes;
  return true;
}

bool WritePattIndex(int32_t datOffset, int32_t namOffset, tPDFfile& cat) {
  if (!writing(cat)) return false;
  cat.Output->Index.push_back({PdfRecord.Number, datOffset, namOffset});
  return true;
}

bool WritePatt(tPDFfile& cat) {
  int32_t dat = 0, nam = 0;
  if (!WritePattData(dat, cat) || !WritePattName(nam, cat) || !WritePattIndex(dat, nam, cat)) return false;
  ++cat.CardsWritten;
  if (IsInorganicSubfile(PdfRecord.Header[0] >> 4)) ++cat.CardsInorganic;
  return true;
}

void WritePdfCounts(tPDFfile& cat) {
  if (!writing(cat)) return;
  cat.Output->Header.resize(PdfHeaderLength, ' ');
  std::string& h = cat.Output->Header;
  const int32_t counts[3] = {cat.CardsWritten, cat.CardsInorganic, cat.CardsReserved};
  h.append(reinterpret_cast<const char*>(counts), sizeof counts);
}

void AbandonPdf(tPDFfile& cat) {
  if (cat.Output) cat.Output->Drop();
  ClosePdf(cat);
  cat.WriteMode = false;
  cat.Output.reset();
}

bool FinishPdf(tPDFfile& cat) {
  if (!writing(cat)) {
    ClosePdf(cat);
    return false;
  }
  PdfOutput& out = *cat.Output;
  WritePdfCounts(cat);
  std::stable_sort(out.Index.begin(), out.Index.end(),
                   [](const PdfOutput::Entry& a, const PdfOutput::Entry& b) { return a.Number < b.Number; });
  // The three files are one catalogue: each is written whole under a name of
  // its own and flushed before any is put in place, so a disk that fills
  // while one is flushed leaves the older catalogue's three files as they
  // were (committing them one by one put a new .dat beside the old index).
  OutFile catFile;
  bool ok = catFile.Open(out.CatTemp, false) == 0;
  if (ok) {
    catFile.Write(out.Header);
    for (const PdfOutput::Entry& e : out.Index) {
      put(catFile, e.Number);
      put(catFile, e.DatOffset);
      put(catFile, e.NamOffset);
    }
  }
  // Commit of a plain file flushes and closes it; all three are flushed
  // and checked before the first rename.
  ok = catFile.Commit() && ok;
  ok = out.Dat.Commit() && ok;
  ok = out.Nam.Commit() && ok;
  ok = ok && std::rename(out.DatTemp.c_str(), cat.DatName.c_str()) == 0 &&
       std::rename(out.NamTemp.c_str(), cat.NamName.c_str()) == 0 &&
       std::rename(out.CatTemp.c_str(), cat.CatName.c_str()) == 0;
  if (ok) {  // the temporaries are the catalogue's own files now
    out.CatTemp.clear();
    out.DatTemp.clear();
    out.NamTemp.clear();
  }
  out.Drop();
  if (!ok) AddMessage("Error writing the card catalogue " + cat.CatName);
  ClosePdf(cat);
  cat.WriteMode = false;
  cat.Output.reset();
  return ok;
}

}  // namespace morvelan
