// The binary card catalogue: version detection, the sorted index, card
// records and names. Every read is bounded by the files' sizes.
#include "suite/common/pdf_unit.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"

namespace morvelan {

// Turns typed card numbers into one seven-digit form, opens a catalogue's three files, finds a
// card by bisecting the sorted index, and decodes its records into a tpatt. AssignPdf comes first,
// because it sets the names, Version and Count on which the index reads depend. ReadPatt then goes
// through FindPattIndex to ReadPattAt, which takes its offsets from ReadPdfIndexEntry. CardToVze
// needs no open catalogue, as it reads structure text from separate files, and IndexReadings works
// on line labels alone.
const std::array<const char*, 6> QualityMarks = {"*", "C", "I", " ", "Q", "D"};
const std::array<const char*, 3> PdfVersionNames = {"PDF1 Diffrac AT", "PDF1 Diffrac Plus", "PDF1 Diffrac QQ03"};
// These are the marks DecodeCardLine can set. The blank mark of a plain line has no row here.
const std::array<LineMarkText, 6> LineMarkTexts = {{{"!", "Error: d<0"},
                                                    {"c", "Less than given I"},
                                                    {"b", "b"},
                                                    {"a", "a"},
                                                    {"A", "Peak unresolved in intensity pattern, but resolved in d-spacing"},
                                                    {"B", "Broad or diffuse peak"}}};

// ------------------------------------------------------------ card numbers

std::string CardDigits(const std::string& text) {
  std::string s = DelBlanks(text);
  size_t dash = s.find('-');
  if (dash != std::string::npos) {
    std::string tail = s.substr(dash + 1);
    // The part after the dash is padded before the join: "12-34" gives "12" + "0034", then
    // "0120034". Without this step it would become "0001234", another card.
    if (tail.size() < 4) tail.insert(0, 4 - tail.size(), '0');
    s = s.substr(0, dash) + tail;
  }
  if (s.size() < 7) s.insert(0, 7 - s.size(), '0');
  return s;
}

std::string CardText(const std::string& text) {
  std::string d = CardDigits(text);
  return d.size() >= 3 ? d.substr(0, 3) + "-" + d.substr(3) : d;
}

// Text that does not convert to an integer gives 0, so 0 also stands for "no number". "12-34"
// gives 120034.
int32_t CardValue(const std::string& text) {
  int v = 0;
  return StrToIntOk(CardDigits(text), v) ? v : 0;
}

bool IsCardNumber(const std::string& text) {
  std::string s = CompactSpaces(text);
  if (s.find('\\') != std::string::npos || s.find(':') != std::string::npos) return false;
  // The search starts at index 3 so that a blank between set and number does not end the text: "12
  // 3456 x" is cut to "12 3456", then joined to "123456".
  size_t blank = s.find(' ', 3);
  if (blank != std::string::npos) s.resize(blank);
  s = DelBlanks(s);
  size_t dash = s.find('-');
  // One dash is allowed and removed; a second one makes the text no card number.
  if (dash != std::string::npos) s.erase(dash, 1);
  if (s.find('-') != std::string::npos) return false;
  if (s.size() < 2 || s.size() > 7) return false;
  return s.find_first_not_of("0123456789") == std::string::npos;
}

// --------------------------------------------------------------- catalogue

void InitPatt(tpatt& card) {
  card.Number = 0;
  card.CardText = "00-0000";
  card.Name.clear();
  card.SpaceGroup.clear();
  card.ExpText.clear();
  card.SpareText.clear();
  card.CellText.clear();
  card.Cell.fill(0);
  card.Temperature = card.Pressure = 0;
  card.Quality = 3;
  card.Subfile = 0;
  card.QualSub = 3;
  card.Lattice = ' ';
  card.Formula.clear();
  card.FormulaK.clear();
  card.RecordLineCount = 0;
  card.N = 0;
  card.WrittenLines = 0;
  card.IIc = 0;
  card.PndType = 2;
}

// Names, Version and Count survive, so OpenPdf can reopen the same catalogue. With Ready false,
// ReadPdfIndexEntry refuses any position even though Count is still set.
void ClosePdf(tPDFfile& cat) {
  cat.CatFile.Close();
  cat.DatFile.Close();
  cat.NamFile.Close();
  cat.CatOpen = cat.DatOpen = cat.NamOpen = false;
  cat.Ready = cat.ReadyCopy = false;
}

// All or nothing: if one of the three files fails to open, ClosePdf closes the others too. Version
// and Count are not worked out again here; they stay as AssignPdf left them.
void OpenPdf(tPDFfile& cat) {
  if (cat.Ready) return;
  cat.CatOpen = cat.CatFile.IsOpen() || OpenBinFile(cat.CatFile, cat.CatName) == 0;
  cat.DatOpen = cat.DatFile.IsOpen() || OpenBinFile(cat.DatFile, cat.DatName) == 0;
  cat.NamOpen = cat.NamFile.IsOpen() || OpenBinFile(cat.NamFile, cat.NamName) == 0;
  cat.Ready = cat.CatOpen && cat.DatOpen && cat.NamOpen;
  if (!cat.Ready) ClosePdf(cat);
  cat.ReadyCopy = cat.Ready;
}

void AssignPdf(const std::string& fileName, tPDFfile& cat) {
  ClosePdf(cat);
  cat.CatName = ChangeFileExt(ExpandFileName(fileName), ".cat");
  cat.DatName = ChangeFileExt(cat.CatName, ".dat");
  cat.NamName = ChangeFileExt(cat.CatName, ".nam");
  cat.Count = 0;
  // The index file is opened alone first because its tag decides the version. OpenPdf then finds
  // it open and keeps it.
  cat.CatOpen = OpenBinFile(cat.CatFile, cat.CatName) == 0;
  if (!cat.CatOpen) return;
  std::string tag, cata;
  cat.CatFile.ReadText(0, 7, tag, true);
  cat.CatFile.ReadText(8, 4, cata, true);
  // Any tag that is neither of the two known ones counts as version 1.
  cat.Version = (tag == "SOCABIM" && cata == "CATA") ? 2 : (tag == "PDFQQ03" ? 3 : 1);
  OpenPdf(cat);
  if (!cat.Ready) return;
  cat.CatSize = cat.CatFile.Size();
  cat.DatSize = cat.DatFile.Size();
  cat.NamSize = cat.NamFile.Size();
  // The header length is taken off and the rest divided by the entry size, so an incomplete last
  // entry is dropped: a version 3 index of 100 bytes has (100 - 76) / 12 = 2 entries. A file
  // shorter than its header gives a negative value, which the next step raises to 0.
  int64_t n = cat.Version == 2 ? (cat.CatSize - 3648) / 16 : (cat.CatSize - 76) / 12;
  // At most 2^31 - 2 entries: a position one past the last must still be a
  // 32-bit integer for the walks over empty entries.
  cat.Count = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(n, INT32_MAX - 1)));
}

bool ReadPdfIndexEntry(tPDFfile& cat, int position, int32_t& number, int32_t& datOffset, int32_t& namOffset) {
  number = datOffset = namOffset = 0;
  if (!cat.Ready || position < 1 || position > cat.Count) return false;
  if (cat.Version == 2) {
    // Positions count from 1, so the base is one entry short of the header: position 1 lies at
    // 3632 + 16 = 3648. The other versions do the same with 64 + 12 = 76.
    int64_t o = 3632 + 16 * static_cast<int64_t>(position);
    if (!cat.CatFile.ReadInt32(o, datOffset) || !cat.CatFile.ReadInt32(o + 4, namOffset)) return false;
    // An offset of 0 marks an empty entry in version 2 only. In the other versions 0 is a valid
    // offset; WritePattData gives it to the first card it writes.
    if (datOffset <= 0) return false;
    uint8_t b[4] = {};
    if (!cat.DatFile.ReadAt(datOffset, b, 4)) return false;
    // Version 2 keeps the card number in front of the .dat record, not in the index. Bytes 128,
    // 13, any, 12 give 128 + 3328 + 120000 = 123456, card 012-3456.
    number = b[0] + 256 * b[1] + 10000 * b[3];  // the third byte is not used
    return true;
  }
  int64_t o = 64 + 12 * static_cast<int64_t>(position);
  if (!cat.CatFile.ReadInt32(o, number) || !cat.CatFile.ReadInt32(o + 4, datOffset) ||
      !cat.CatFile.ReadInt32(o + 8, namOffset))
    return false;
  return datOffset >= 0;
}

// The mark is folded into the range of a signed 16-bit code, and each test works on what the one
// before left. A plain code lies in 1..16384, that is d from 4096 down to 0.25. Code -20000
// becomes 4576 with mark "c" and d of about 0.895.
bool DecodeCardLine(int code, uint8_t intensityByte, double& d, double& intensity, std::string& mark) {
  int q = code;
  mark = " ";
  if (q < -16384) { q += 24576; mark = "c"; }
  if (q < -8192) { q += 16384; mark = "b"; }
  if (q < 0) { q += 8192; mark = "a"; }
  // This test must come before the next one: 26000 becomes 1424 with mark "A", whereas taking off
  // 16384 first would leave 9616 with mark "B".
  if (q > 24576) { q -= 24576; mark = "A"; }
  if (q > 16384) { q -= 16384; mark = "B"; }
  if (q <= 0) {
    d = intensity = 0;
    mark = "!";
    return false;
  }
  d = 4096.0 / q;
  intensity = intensityByte / 2.5;
  return true;
}

// Mode 2 stops after the head and formula, mode 0 reads everything, and other modes stop after the
// lines and I/Ic. Fields that the chosen mode or the version does not reach keep their earlier
// values, so a reused card needs InitPatt first.
bool ReadPattAt(int position, int mode, tpatt& card, tPDFfile& cat) {
  int32_t number, datOffset, namOffset;
  if (!ReadPdfIndexEntry(cat, position, number, datOffset, namOffset)) return false;
  BinFile& dat = cat.DatFile;
  // In version 2 the record proper starts behind the four bytes that hold the card number.
  int64_t o = cat.Version == 2 ? static_cast<int64_t>(datOffset) + 4 : datOffset;
  uint8_t head[4];
  if (!dat.ReadAt(o, head, 4)) return false;
  int lines = head[2];
  bool iicFollows = cat.Version == 3;
  // Older versions signal a following I/Ic by storing 256 minus the line count: 246 means 10 lines
  // and an I/Ic. Version 3 stores the plain count, up to 255, and its I/Ic follows in any case.
  if (cat.Version != 3 && lines > 128) {
    lines = 256 - lines;
    iicFollows = true;
  }
  std::string formula;
  // Nothing in the card has been changed up to here, so a failure this early leaves it as it was.
  if (!dat.ReadText(o + 4, head[3], formula, true)) return false;
  card.Quality = CardLowNibble(head[0]);
  card.Subfile = CardHighNibble(head[0]);
  card.QualSub = head[0];
  card.Lattice = static_cast<char>(head[1]);
  card.RecordLineCount = head[2];
  card.Formula = formula;
  card.Number = number;
  card.CardText = CardText(std::to_string(number));
  if (mode == 2) return true;
  int64_t lo = o + 4 + head[3];
  std::vector<uint8_t> raw(3 * static_cast<size_t>(lines));
  if (!dat.ReadAt(lo, raw.data(), static_cast<int64_t>(raw.size()))) return false;
  card.N = 0;
  for (int i = 0; i < lines; ++i) {
    // The code must be signed, since marks "a", "b" and "c" come from negative values. It is
    // copied out because the three-byte steps leave it unaligned.
    int16_t code;
    std::memcpy(&code, &raw[3 * static_cast<size_t>(i)], 2);
    // An invalid code still takes up a line, with zeros and "!". Dropping it would shift the
    // version 3 labels, which are matched by line number below.
    int n = ++card.N;
    card.Pos[n] = 0;
    card.Int[n] = 0;
    card.Label[n] = "!";
    double d, in;
    std::string mark;
    if (DecodeCardLine(code, raw[3 * static_cast<size_t>(i) + 2], d, in, mark)) {
      card.Pos[n] = d;
      card.Int[n] = in;
      card.Label[n] = mark;
    }
  }
  float iic = 0;
  if (iicFollows) dat.ReadReal4(lo + 3 * static_cast<int64_t>(lines), iic);
  // Damaged bytes may hold NaN or Inf: a value that is no number is none,
  // as on a card that gives none.
  card.IIc = std::isfinite(iic) ? iic : 0.0f;
  if (mode != 0) return true;
  BinFile& nam = cat.NamFile;
  if (cat.Version != 3) {
    uint8_t len = 0;
    std::string name;
    // A name that cannot be read does not fail the card; the lines already decoded are still
    // returned as a success.
    if (nam.ReadUInt8(namOffset, len) && nam.ReadText(namOffset + 1, len, name, true)) card.Name = name;
    return true;
  }
  uint16_t len = 0;
  if (!nam.ReadAt(namOffset, &len, 2)) return true;
  for (int k = 0; k < 6; ++k)
    if (nam.ReadReal8(namOffset + 4 + 8 * k, card.Cell[k]) && !std::isfinite(card.Cell[k])) card.Cell[k] = 0;
  std::string text;
  if (!nam.ReadText(namOffset + 52, len, text, true)) return true;
  // The first 20 bytes are the space group and the rest are labels parted by blanks.
  card.SpaceGroup = CompactSpaces(text.substr(0, std::min<size_t>(20, text.size())));
  std::string words = text.size() > 20 ? CompactSpaces(text.substr(20)) : std::string(), w;
  // Labels go to the lines in order and replace the marks set while decoding. If the words run
  // out, the remaining lines keep their marks.
  for (int line = 1; line <= card.N && !words.empty(); ++line) {
    CutHead(words, w, ' ');
    card.Label[line] = Copy(w, 1, MaxLabelLength);
  }
  return true;
}

// Moves position forward to the first readable entry and returns its number. If there is none up
// to the end, it returns 0 and a valid start position ends at Count + 1, which is why callers
// compare it with Count.
int32_t PattNumberAt(int& position, tPDFfile& cat) {
  for (; position >= 1 && position <= cat.Count; ++position) {
    int32_t number, d, n;
    if (ReadPdfIndexEntry(cat, position, number, d, n)) return number;
  }
  return 0;
}

// Returns the position of the card, 0 for a closed or empty catalogue, or minus the last position
// tried when the number is not found. Entries must ascend by number; FinishPdf sorts them for
// this. With 10, 20, 30, 40 a search for 30 tries both ends, then position 2, then 3.
int FindPattIndex(int32_t number, tPDFfile& cat) {
  if (!cat.Ready || cat.Count < 1) return 0;
  int p = 1;
  if (PattNumberAt(p, cat) == number && p <= cat.Count) return p;
  // The last entry needs its own check, because the midpoint rounds down and does not reach high:
  // with two entries it stays at 1.
  p = cat.Count;
  if (PattNumberAt(p, cat) == number && p <= cat.Count) return p;
  int low = 1, high = cat.Count, mid = 0, lastMid = -1;
  for (int round = 0; round < cat.Count; ++round) {
    mid = low + (high - low) / 2;  // (low + high) / 2 overflows above 2^30 entries
    int32_t found = PattNumberAt(mid, cat);
    if (mid > cat.Count) mid = cat.Count;  // nothing non-empty behind it
    if (found == number && mid <= cat.Count) return mid;
    // Once low and high are neighbours the midpoint repeats, and further rounds would bring
    // nothing new.
    if (mid == lastMid) break;
    lastMid = mid;
    if (found != 0 && found < number) low = mid;
    else high = mid;
  }
  return -mid;
}

bool ReadPatt(int32_t number, int mode, tpatt& card, tPDFfile& cat) {
  int p = FindPattIndex(number, cat);
  return p > 0 && ReadPattAt(p, mode, card, cat);
}

// Ties go to the earliest line. A card without lines gives 1, so callers check N before they use
// the result.
int StrongestLine(const tpatt& card) {
  int best = 1;
  for (int i = 2; i <= std::min(card.N, MaxPntLines); ++i)
    if (card.Int[i] > card.Int[best]) best = i;
  return best;
}

void ScaleCardIntensities(tpatt& card) {
  int n = std::min(card.N, MaxPntLines);
  double strongest = n > 0 ? card.Int[StrongestLine(card)] : 0;
  // A strongest line of 1E36 gives no I/Ic in single precision (Inf): none.
  if (card.IIc == 0 && std::fabs(1000 * strongest) <= std::numeric_limits<float>::max())
    card.IIc = static_cast<float>(1000 * strongest);
  // Scales the strongest line to 100, so 50 and 200 become 25 and 100. PackPatt relies on this, as
  // 2.5 x 100 = 250 still fits its intensity byte. A strongest value of 0 is left alone to avoid a
  // division by zero.
  if (strongest != 100 && strongest != 0)
    for (int i = 1; i <= n; ++i) card.Int[i] *= 100 / strongest;
}

bool CardToVze(const std::string& cardNumber, std::string& structureText, std::string& fileName, bool toCurrentFolder,
               const std::string& outputFolder) {
  structureText.clear();
  fileName.clear();
  if (cardNumber.size() <= 5) return false;
  std::string digits7 = CardDigits(cardNumber);
  if (digits7.size() != 7 || digits7.find_first_not_of("0123456789") != std::string::npos) return false;
  std::string form = digits7[0] == '0' ? digits7.substr(1) : digits7;
  // The files are grouped by the first two digits after one leading zero is dropped: "0123456"
  // gives "123456" and group "120000".
  std::string group = form.substr(0, 2) + std::string(form.size() - 2, '0');
  std::string base = JoinPath(SuitePaths.PdfBase, group);
  TextFile cvl;
  if (OpenTextFile(cvl, base + ".cvl", 0) != 0) return false;
  cvl.SkipLine();
  int first = 0, end = 0;
  bool found = false;
  while (!cvl.Eof() && !found) {
    std::string line = CompactSpaces(cvl.ReadLine()), w;
    std::string rest = line;
    CutHead(rest, w, ' ');
    int start = 0;
    // An entry starts with the number of its first line in the .cvz file and has "ICSD:" before
    // the card number; other lines are passed over.
    if (!StrToIntOk(w, start) || line.find("ICSD:") == std::string::npos) continue;
    std::string after = line.substr(line.find(':') + 1), next;
    after = CompactSpaces(after);
    CutHead(after, next, ' ');
    if (next != form) continue;
    found = true;
    first = start;
    if (cvl.Eof()) {
      end = 0;  // no end line: to the end of the structure file
    } else {
      // The number that starts the following line is where the next block begins, so end is
      // exclusive. On a "lines match" line the number is taken as the last line itself, hence the
      // added 1. With 0 the text runs to the end of the file.
      std::string nl = CompactSpaces(cvl.ReadLine()), e;
      std::string r2 = nl;
      CutHead(r2, e, ' ');
      if (!StrToIntOk(e, end)) end = 0;
      else if (nl.find("lines match") != std::string::npos) ++end;
    }
  }
  if (!found) return false;
  TextFile cvz;
  if (OpenTextFile(cvz, base + ".cvz", 0) != 0) return false;
  std::string target = !outputFolder.empty() ? JoinPath(outputFolder, digits7 + ".vze")
                       : toCurrentFolder   ? digits7 + ".vze"
                                           : JoinPath(SysVar.TempDir.empty() ? "/tmp" : SysVar.TempDir, "temp.vze");
  for (int lineNo = 1; !cvz.Eof(); ++lineNo) {
    std::string line = cvz.ReadLine();
    if (end > 0 && lineNo >= end) break;
    if (lineNo >= first) structureText += line + "\r\n";
  }
  if (structureText.empty()) return false;
  OutFile out;
  if (out.Open(target) != 0) return false;
  out.Write(structureText);
  // The file name is handed out only after a successful commit. On a failure here structureText is
  // already filled, so the return value has to be checked.
  if (!out.Commit()) return false;
  fileName = ExpandFileName(target);
  return true;
}

namespace {
// The index read from s at `at`: a sign, then "0" or digits without a
// leading zero, as "%d" writes an integer; each length it can have.
std::vector<size_t> IndexEnds(const std::string& s, size_t at) {
  std::vector<size_t> ends;
  size_t p = at < s.size() && s[at] == '-' ? at + 1 : at;
  if (p >= s.size() || !std::isdigit(static_cast<unsigned char>(s[p]))) return ends;
  // The braces make a list with one element, the end just behind the zero. A zero is not followed
  // by more digits of the same index.
  if (s[p] == '0') return {p + 1};
  // Five digits at most: no cell has a reflection of a larger index.
  for (size_t e = p + 1; e <= s.size() && e - p <= 5 && std::isdigit(static_cast<unsigned char>(s[e - 1])); ++e)
    ends.push_back(e);
  return ends;
}
}  // namespace

// Tries the possible ends of each index in turn and keeps only splits that use up the whole label.
// "1010" gives 1 0 10 and 10 1 0, while 101 0 fails because nothing is left for the third index.
// The digit limit in IndexEnds also keeps std::stoi within range.
std::vector<std::array<int, 3>> IndexReadings(const std::string& label) {
  std::vector<std::array<int, 3>> readings;
  for (size_t e1 : IndexEnds(label, 0))
    for (size_t e2 : IndexEnds(label, e1))
      for (size_t e3 : IndexEnds(label, e2))
        if (e3 == label.size())
          readings.push_back({std::stoi(label.substr(0, e1)), std::stoi(label.substr(e1, e2 - e1)),
                              std::stoi(label.substr(e2))});
  return readings;
}

}  // namespace morvelan
