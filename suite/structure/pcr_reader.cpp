// Reader of the engine's control and summary files. The reader knows the
// subset of the engine's formats it needs and skips every other line; each
// loop is bounded by the end of the file, so a truncated or binary file ends
// the phase instead of the program.
#include "suite/structure/pcr_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <ctime>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_files.h"
#include "suite/structure/cif_writer.h"
#include "suite/structure/list_choice.h"
#include "suite/structure/structure_chemistry.h"

namespace morvelan {

namespace {

constexpr int MaxPcrPhases = 8;

// The control-file writer puts a cubic group as its formatted name, without
// the bar of -3 ("F d 3 m"); the engine reads such a symbol in its standard
// setting, origin choice 2 for a group of two origins. Read back, it names
// the listing of that setting by its barred symbol (Fd-3m), since the
// bar-less stems of the two-origin groups (Fd3m, Pn3n, ...) have no listing.
// Every other symbol is kept as it stands.
std::string ControlFileGroupSymbol(const std::string& symbol) {
  const std::string barred = CubicGroupSymbol(symbol);
  return barred != DelBlanks(symbol) ? barred : symbol;
}

// The modification time of a file in seconds (with its fraction); false when
// the file does not exist.
bool FileTime(const std::string& path, double& seconds) {
  struct stat st {};
  if (!FileExists(path) || ::stat(path.c_str(), &st) != 0) return false;
  seconds = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec * 1e-9;
  return true;
}

// Seconds since the epoch as local date and time (days since 30.12.1899).
double LocalDateTime(double seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm {};
  localtime_r(&t, &tm);
  return 25569.0 + static_cast<double>(timegm(&tm)) / 86400.0;
}

// A text without the blanks, tabs and carriage returns at its end.
std::string TrimEnd(const std::string& s) {
  const size_t e = s.find_last_not_of(" \t\r");
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

std::string NameOnly(const std::string& path) {
  std::string dir, name, ext;
  SplitFilePath(path, dir, name, ext);
  return name + ext;
}

// The first field of a blank-separated text as a real, an integer or a word.
double NextReal(std::string& s) {
  double v = 0;
  CutReal(s, v, ' ');
  return v;
}
int NextInt(std::string& s) {
  int v = 0;
  CutInt(s, v, ' ');
  return v;
}
// |v| of any count of a damaged file: -2147483648, which has no positive
// counterpart, gives the largest integer.
int Magnitude(int v) { return v == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : std::abs(v); }

void SkipFields(std::string& s, int n) {
  std::string item;
  for (int i = 0; i < n; ++i) CutHead(s, item, ' ');
}

// A line of the results of a refinement: the results block's head, or a
// line of a phase's results (one of them is left where the head is damaged).
bool ResultsLine(const std::string& l) {
  return Contains(l, "==> RESULTS OF REFINEMENT") || Contains(l, "=> Phase No.") || Contains(l, "==> ATOM PARAMETERS") ||
         Contains(l, "=> Cell parameters") || Contains(l, "SCALE, EXTINCTION, CELL PARAMETERS");
}

// The reader's two spare records: the phase read last, and the record the
// phases are scanned into, which then keeps the caller's as it was. Each is
// as large as the pool's records (11 MB): made afresh for every read, its
// pages were taken from the system, zeroed and handed back each time, which
// cost more than reading the file. They are kept for the thread's life
// instead; a read inside a read (a prompter that opens another file) makes
// its own.
struct SpareRecords {
  tvzd saved, original;
  bool busy = false;
};

class SpareLease {
public:
  SpareLease() {
    thread_local std::unique_ptr<SpareRecords> kept;
    if (!kept) kept = std::make_unique<SpareRecords>();
    if (kept->busy) {
      own_ = std::make_unique<SpareRecords>();
      records_ = own_.get();
    } else {
      records_ = kept.get();
    }
    records_->busy = true;
  }
  ~SpareLease() { records_->busy = false; }
  SpareLease(const SpareLease&) = delete;
  SpareLease& operator=(const SpareLease&) = delete;
  tvzd& Saved() const { return records_->saved; }
  tvzd& Original() const { return records_->original; }

private:
  std::unique_ptr<SpareRecords> own_;
  SpareRecords* records_ = nullptr;
};

class PcrSumReader {
public:
  PcrSumReader(int mode, const std::string& fileName, tvzd& v, TPcrJob& job, tpcrhead& header)
      : mode_(mode), fileName_(fileName), v_(&v), job_(job), header_(header), saved_(spares_.Saved()) {
    pcrName_ = ChangeFileExt(fileName, ".pcr");
    sumName_ = ChangeFileExt(fileName, ".sum");
  }
  int Read(int& phase);

private:
  std::string& Status() { return VzdpState.LastChange; }
  void SetLoadStatus(int kind);
  void ReportPcrError(int kind);
  bool NextLine(std::string& s);
  std::string NextDataLine();
  // The line read last is read again by the next NextLine.
  void GiveBack(const std::string&) {
    if (pos_ > 0) --pos_;
  }
  bool AtEnd() const { return pos_ >= lines_.size(); }
  // The whole file as lines (a byte-order mark skipped); false when it
  // cannot be opened.
  bool Load(const std::string& path);
  // The first refusal of the file being read: its name, the line and why.
  bool Fail(const std::string& text, const std::string& why) {
    if (error_.empty()) error_ = XyLineError(file_, static_cast<int64_t>(pos_), CompactSpaces(text), why);
    return false;
  }
  // The same for a line read before (its index from 0).
  bool FailAt(size_t line, const std::string& why) {
    if (error_.empty() && line < lines_.size())
      error_ = XyLineError(file_, static_cast<int64_t>(line + 1), CompactSpaces(lines_[line]), why);
    return false;
  }
  size_t phaseLine_ = 0;  // the phase line of the phase being read (from 0)
  // Whether the line read last stands under the engine's head of another
  // line of the profile block ("#Cell Info" above the cell, "Pref1" above
  // the preferred orientation): a block repeated puts a line under its own
  // head where another is read. False (refused) when it does.
  bool UnderItsHead(const std::string& own, const std::string& what) {
    static const char* const heads[] = {"#Cell Info", "Pref1", "Scale", "GauSiz"};
    if (pos_ < 2 || !StartsWith(lines_[pos_ - 2], "!")) return true;
    for (const char* head : heads)
      if (Contains(lines_[pos_ - 2], head) && own != head)
        return Fail(lines_[pos_ - 1], FormatText("a line under the head \"%s\" where %s stands", head, what));
    return true;
  }
  // Whether the line read last (the preferred orientation) is other than
  // the cell line: the engine writes the two in formats of their own, so
  // the same text is the cell line repeated.
  bool NotTheCellAgain(const std::string& cellLine) {
    if (CompactSpaces(lines_[pos_ - 1]) != cellLine) return true;
    return Fail(lines_[pos_ - 1], "the cell line again where the preferred-orientation line stands");
  }
  // Whether the line read last is pattern k's (from 1) as far as the
  // engine's marks tell: its head above or its comment behind ("Patt#: 1",
  // "for Pattern#  2") names no other pattern. A line of another pattern
  // read for it is a line repeated or moved: refused there.
  bool OfPattern(size_t k, const std::string& what) {
    if (pos_ == 0) return true;
    const std::string& line = lines_[pos_ - 1];
    const size_t bang = line.find('!');
    int named = bang == std::string::npos ? 0 : PatternNamed(line.substr(bang));
    if (named == 0 && pos_ >= 2 && StartsWith(lines_[pos_ - 2], "!")) named = PatternNamed(lines_[pos_ - 2]);
    if (named == 0 || named == static_cast<int>(k)) return true;
    return Fail(line, FormatText("a line of pattern %d where %s of pattern %d stands", named, what, static_cast<int64_t>(k)));
  }
  // The pattern a mark names ("Patt#: 1", "Pattern#  2"), 0 for none.
  static int PatternNamed(const std::string& text) {
    for (size_t at = text.find("Patt"); at != std::string::npos; at = text.find("Patt", at + 1)) {
      size_t i = at + 4;
      if (text.compare(i, 3, "ern") == 0) i += 3;
      while (i < text.size() && (text[i] == ' ' || text[i] == '#' || text[i] == ':')) ++i;
      size_t e = i;
      while (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e])) && e - i < 3) ++e;
      if (e > i && text.find('#', at) < e) return std::atoi(text.substr(i, e - i).c_str());
    }
    return 0;
  }
  bool Ends(const std::string& what) {
    if (error_.empty())
      error_ = FormatText("%s: Error: line %d: the file ends before %s", file_, static_cast<int64_t>(lines_.size()), what);
    return false;
  }
  // The first `need` fields of a data line as numbers (more are taken
  // while they are numbers); a field that is no number, a control byte or
  // a line of fewer values refuses the file.
  // `exact`: the line holds no further number (text may follow), as the
  // engine writes it; one number more is one doubled or split.
  // `shown`: the line as the message shows it (raw when empty).
  bool Numbers(const std::string& raw, size_t need, std::vector<double>& out, const std::string& what,
               bool exact = false, const std::string& shown = std::string()) {
    return NumbersUpTo(raw, need, exact ? need : 0, out, what, shown);
  }
  // As Numbers, with at most `most` numbers on the line (0: any): the
  // engine writes each line of its header with its own count, so a line
  // repeated or moved is told by the count of the line it stands for.
  bool NumbersUpTo(const std::string& raw, size_t need, size_t most, std::vector<double>& out, const std::string& what,
                   const std::string& shown = std::string());
  // A number of the line read last that the engine takes as an integer;
  // one beyond the range of `int` refuses the file at that line (0 is
  // given back, the caller tests error_ where it goes on).
  int Int(double x) {
    if (x >= static_cast<double>(std::numeric_limits<int>::min()) &&
        x <= static_cast<double>(std::numeric_limits<int>::max()))
      return static_cast<int>(x);
    Fail(pos_ > 0 ? lines_[pos_ - 1] : std::string(), FormatText("%g is beyond the range of an integer", x));
    return 0;
  }
  bool NumbersLine(size_t need, std::vector<double>& out, const std::string& what, bool exact = false) {
    return Numbers(NextDataLine(), need, out, what, exact);
  }
  bool NumbersLineUpTo(size_t need, size_t most, std::vector<double>& out, const std::string& what) {
    return NumbersUpTo(NextDataLine(), need, most, out, what);
  }
  // The last lines that mark each phase's block ("Data for PHASE number"),
  // by phase; the engine writes them before every phase.
  void FindPhaseMarks();
  void SkipDataLines(int n) {
    for (int i = 0; i < n && !AtEnd(); ++i) NextDataLine();
  }
  void SkipLines(int n) {
    std::string s;
    for (int i = 0; i < n && NextLine(s); ++i) {
    }
  }
  // The next data line when it holds `word` (consumed); otherwise it stays.
  bool DirectiveLine(const std::string& word);
  // True when the next line begins with "!" (consumed); otherwise it stays.
  bool CommentFollows();
  void SkipLaueBlock();
  // The background points (Nba above 1: position, intensity and code) and
  // the excluded regions (Nex pairs) of a pattern (from 1; 0 in the
  // single-pattern layout): each line holds its count of values, so that
  // one repeated or missing is told at its line.
  bool ReadPointLines(int nba, int nex, size_t pattern);
  void SkipScatteringFactorLines(int k);
  void SkipInstrumentLines(int k);
  bool ReadSeveralPatternHead();
  // (`pattern` from 1; 0 in the single-pattern layout)
  bool ReadInstrumentLine(int uni, bool keep, size_t pattern);
  void ReadPcrSumPhases(int k);
  bool ReadPcrHeader();
  void ReadPcrPhaseBlock(int p);
  // One more pattern's profile block of phase p (several-pattern layout);
  // false when the file is refused.
  bool ReadPatternBlock(int p, size_t pattern, int npr, const TPcrPatternProfile& before, TPcrPatternProfile& f);
  void SkipModelLines(int strainModel, int sizeModel);
  // The atoms of phase p as the kind of phase (Jbt) lays them out; false
  // (with the reason in refused_) for a layout the reader does not follow.
  bool ReadPcrAtoms(int p, int count);
  // The job's kind: Cry (0 a powder pattern, else integrated intensities)
  // and the x axis Uni of the pattern, which lay out the header.
  int cry_ = 0, uni_ = 0;
  // What the job line of each pattern lays out (pattern 1 alone in the
  // single-pattern layout).
  struct PatternHead {
    int job = 0, npr = 0, nba = 0, nex = 0, nsc = 0, iwg = 0, res = 0, uni = 0, ipr = 0;
    bool integrated = false;
  };
  std::vector<PatternHead> patt_;
  bool several_ = false;  // the header of several patterns (NPATT)
  std::string refused_;  // why the control file's phase cannot be read (empty: it can)
  std::string error_;    // why the file being read is refused (empty: it is not)
  std::string scanNote_; // why a phase after the first is not offered
  bool reported_ = false;  // a phase's refusal is in the message list
  std::string file_;
  std::vector<std::string> lines_;
  size_t pos_ = 0;
  std::vector<size_t> phaseMarks_;  // index after the last mark line of phase p (0: none)
  void CountSumPhases();
  bool SumListsNoCell() const;
  bool SumHoldsNoResults() const;
  bool sumResults_ = true;  // the summary holds the results of a refinement
  bool overall_ = false;  // the phase's overall temperature factor was read
  bool engineSummary_ = false;  // the summary opens with the engine's banner
  // The overall temperature factor and its uncertainty into the job.
  bool OverallFactor(const std::string& line) {
    std::vector<double> x;
    const int c = Pos(":", line);
    if (!Numbers(Copy(line, c + 1, static_cast<int>(line.size())), 2, x, "the overall temperature factor", true))
      return false;
    overall_ = true;
    job_.Bov = x[0];
    job_.BovEsd = x[1];
    return true;
  }
  void ReadSumPhase(int p);
  void ReadSumFraction();
  void SavePhase() {
    CopyVzd(saved_, *v_);
    savedJob_ = job_;
  }
  void RestorePhase() {
    CopyVzd(*v_, saved_);
    job_ = savedJob_;
  }
  void ApplyReplacement(int i) {
    if (!replacement_[i - 1].empty()) v_->SpaceGroup = replacement_[i - 1];
  }
  void SetPhaseText(int i) {
    phaseList_[i - 1] = FormatText("%d: %s  Atoms=%d  Z=%1.0f  %s", i, DelBlanks(v_->SpaceGroup.str()), v_->AtomCount,
                                   job_.ATZ, CutUtf8(v_->Title.str(), 32));
  }

  int mode_;
  std::string fileName_, pcrName_, sumName_;
  tvzd* v_;  // the caller's record, or the spare while the phases are scanned
  TPcrJob& job_;
  tpcrhead& header_;
  SpareLease spares_;
  tvzd& saved_;
  TPcrJob savedJob_;
  bool pcrUsed_ = false, sumUsed_ = false, pcrRead_ = false;
  double pcrTime_ = -1, sumTime_ = -1;
  std::array<std::string, MaxPcrPhases> replacement_, phaseList_;
};

void PcrSumReader::SetLoadStatus(int kind) {
  switch (kind) {
    case 1: Status() = FormatText("%s not found", NameOnly(pcrName_)); break;
    case 2: Status() = FormatText("%s not found", NameOnly(sumName_)); break;
    case 3:
      Status() = FormatText("PCR(%s)<>SUM(%s)", DateTimeText(LocalDateTime(pcrTime_)),
                            DateTimeText(LocalDateTime(sumTime_)));
      break;
    case 4:
    case 5:
      Status() = FormatText("%s: %d Loaded %s ", FormatDateTime("hh:nn:ss", Now()), mode_,
                            kind == 4 ? pcrName_ : sumName_) +
                 Status();
      break;
    case 6: Status() += FormatText("+ %s", NameOnly(sumName_)); break;
    case 7: {
      // Both passes over the summary count its phases; the note stands once.
      std::string note = FormatText(" (No atoms in %s file) ", NameOnly(sumName_));
      if (!Contains(Status(), note)) Status() += note;
      break;
    }
    default: break;
  }
}

void PcrSumReader::ReportPcrError(int kind) {
  switch (kind) {
    case 1: AddMessage(FormatText("File %s not found", pcrName_)); break;
    case 2: AddMessage(FormatText("File %s not found", sumName_)); break;
    case 3: AddMessage(FormatText("Too many atoms, maximum is %d", MaxAtoms)); break;
    default: break;
  }
}

bool PcrSumReader::NextLine(std::string& s) {
  if (AtEnd()) {
    s.clear();
    return false;
  }
  s = lines_[pos_++];
  return true;
}

bool PcrSumReader::Load(const std::string& path) {
  lines_.clear();
  pos_ = 0;
  file_ = path;
  TextFile f;
  if (f.Open(path) != 0) return false;
  f.SkipByteOrderMark();
  while (!f.Eof()) lines_.push_back(f.ReadLine());
  return true;
}

bool PcrSumReader::NumbersUpTo(const std::string& raw, size_t need, size_t most, std::vector<double>& out,
                               const std::string& what, const std::string& shown) {
  const std::string& text = shown.empty() ? raw : shown;
  out.clear();
  if (raw.empty() && AtEnd()) return Ends(what);
  const std::string control = ControlByteIn(raw);
  if (!control.empty()) return Fail(text, control);
  for (const std::string& item : SplitItems(CompactSpaces(PrepareNumberList(raw)), ' ')) {
    double x = 0;
    if (!StrToRealOk(item, x) || !std::isfinite(x)) {
      if (out.size() < need) return Fail(text, item + " is no number (" + what + ")");
      break;
    }
    out.push_back(x);
  }
  if (out.size() < need || (most > 0 && out.size() > most)) {
    if (most > need && out.size() > most)
      return Fail(text, FormatText("%d values, %s holds %d to %d", static_cast<int64_t>(out.size()), what,
                                   static_cast<int64_t>(need), static_cast<int64_t>(most)));
    return Fail(text, FormatText("%d values, %s holds %d", static_cast<int64_t>(out.size()), what,
                                static_cast<int64_t>(out.size() < need ? need : most)));
  }
  return true;
}

void PcrSumReader::FindPhaseMarks() {
  phaseMarks_.assign(MaxPcrPhases + 1, 0);
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::string& l = lines_[i];
    const size_t at = l.find("Data for PHASE number:");
    if (l.empty() || l[0] != '!' || at == std::string::npos) continue;
    std::string rest = CompactSpaces(l.substr(at + 22));
    int p = 0;
    if (CutInt(rest, p, ' ') && p >= 1 && p <= MaxPcrPhases) phaseMarks_[static_cast<size_t>(p)] = i + 1;
  }
}

// The next line that holds more than blanks and does not begin (after its
// blanks) with "!" or "#", as the engine takes its data lines; empty at the
// end of the file.
std::string PcrSumReader::NextDataLine() {
  std::string s;
  while (NextLine(s)) {
    const size_t first = s.find_first_not_of(" \t\r");
    if (first != std::string::npos && s[first] != '!' && s[first] != '#') return s;
  }
  return std::string();
}

bool PcrSumReader::DirectiveLine(const std::string& word) {
  std::string s = NextDataLine();
  if (Contains(s, word)) return true;
  if (!s.empty()) GiveBack(s);
  return false;
}

bool PcrSumReader::CommentFollows() {
  std::string s;
  if (!NextLine(s)) return false;
  if (StartsWith(s, "!")) return true;
  GiveBack(s);
  return false;
}

// The block of a Laue pattern in place of the wavelength line: the counts
// line, the names of its reflection files, the directives, the incident
// spectrum, the absorption and detector lines.
void PcrSumReader::SkipLaueBlock() {
  std::string s = PrepareNumberList(NextDataLine());
  const int sets = NextInt(s), spectrum = NextInt(s), absorption = NextInt(s), detector = NextInt(s);
  SkipDataLines(std::clamp(sets, 0, 10));
  DirectiveLine("VARY");
  DirectiveLine("FIX");
  if (spectrum == 1) {
    SkipDataLines(11);
  } else if (spectrum == 2) {
    while (!AtEnd() && !Contains(NextDataLine(), "W_HISTOGRAM")) {
    }
  } else if (spectrum > 0) {
    SkipDataLines(std::min(spectrum, 360));
  }
  if (absorption == 1) SkipDataLines(6);
  else if (absorption == 2) SkipDataLines(2);
  if (detector == 1) SkipDataLines(2);
}

bool PcrSumReader::ReadPointLines(int nba, int nex, size_t pattern) {
  std::vector<double> x;
  if (nba > 1)
    for (int i = 0; i < std::min(nba, 377); ++i) {
      if (!NumbersLineUpTo(2, 3, x, "a background point (position, intensity, code)")) return false;
      if (pattern > 0 && !OfPattern(pattern, "the background")) return false;
      // the engine heads the list, not a point inside it: a head above a
      // later point is the list's start repeated
      if (i > 0 && StartsWith(lines_[pos_ - 2], "!") && Contains(lines_[pos_ - 2], "Background"))
        return Fail(lines_[pos_ - 1], FormatText("the background's head above its point %d", i + 1));
    }
  if (nba < -5) SkipDataLines(std::min(Magnitude(nba), 377));
  for (int i = 0; i < std::clamp(nex, 0, 30); ++i)
    if (!NumbersLine(2, x, "an excluded region (low and high limit)", true)) return false;
  return true;
}

// The lines of the added scattering factors: a species line each, then for
// X-ray species their form-factor table (lines of nine values up to one
// with a third value, or pairs up to x = -100 for a negative count).
void PcrSumReader::SkipScatteringFactorLines(int k) {
  const PatternHead& h = patt_[static_cast<size_t>(k - 1)];
  const int n = h.nsc;
  const int job = Magnitude(h.job);
  const bool neutron = job == 1 || job == 3;
  for (int e = 0; e < std::min(Magnitude(n), 30) && !AtEnd(); ++e) {
    std::string s = CompactSpaces(NextDataLine()), species;
    CutHead(s, species, ' ');
    s = PrepareNumberList(s);
    NextReal(s);
    NextReal(s);
    const int type = NextInt(s);
    if ((type == 0 && neutron) || type == 2) continue;
    for (int i = 0; i < 60 && !AtEnd(); ++i) {
      std::string t = PrepareNumberList(NextDataLine());
      const double first = NextReal(t);
      NextReal(t);
      const double third = NextReal(t);
      if (n > 0 ? std::fabs(third) > 1e-6 : std::fabs(first + 100) <= 1e-4) break;
    }
  }
}

// The zero line of a powder pattern and what follows it: the time-of-flight
// terms, the microabsorption and added-background lines, the background.
void PcrSumReader::SkipInstrumentLines(int k) {
  const PatternHead& h = patt_[static_cast<size_t>(k - 1)];
  std::vector<double> x;
  // (Zero Code SyCos Code SySin Code Lambda Code MORE in angles)
  if (!NumbersLineUpTo(h.uni == 1 || h.uni == 2 ? 3 : 4, several_ && h.uni == 0 ? 9 : 0, x, "the zero-point line") ||
      (several_ && !OfPattern(static_cast<size_t>(k), "the zero-point line")))
    return;
  x.resize(std::max<size_t>(x.size(), 9), 0.0);
  if (k == 1) {
    header_.Zero = x[0];
    header_.ZeroCode = x[1];
    header_.Sycos = x[2];
    header_.SycosCode = x[3];
  }
  int more = 0;
  if (h.uni != 1 || h.npr == 10) more = Int(x[8]);
  if (h.npr == 10) SkipDataLines(2);
  if (more == 1 || more == 3) SkipDataLines(1);
  if (more == 2 || more == 3) {
    SkipDataLines(2);
    std::string c;
    if (NextLine(c)) {
      if (Contains(c, "Codes")) SkipDataLines(1);
      else GiveBack(c);
    }
  }
  header_.NBack = 0;
  switch (h.nba) {
    case 0:
    case 1: SkipDataLines(2); break;
    case -1: SkipDataLines(6); break;
    case -2: SkipDataLines(1); break;
    case -3: SkipDataLines(4); break;
    case -4:
      SkipDataLines(4);
      if (!CommentFollows()) SkipDataLines(2);
      break;
    case -5:
      SkipDataLines(4);
      if (!CommentFollows()) {
        SkipDataLines(2);
        if (!CommentFollows()) SkipDataLines(2);
      }
      break;
    default: break;
  }
}

int PcrSumReader::Read(int& phase) {
  Status().clear();
  if (mode_ != 2 && !FileTime(pcrName_, pcrTime_)) pcrTime_ = -1;
  if (mode_ != 1 && !FileTime(sumName_, sumTime_)) sumTime_ = -1;
  const bool pcrExists = mode_ != 2 && pcrTime_ >= 0;
  const bool sumExists = mode_ != 1 && sumTime_ >= 0;
  pcrUsed_ = pcrExists;
  sumUsed_ = sumExists;
  if (mode_ == -1 && !sumExists) SetLoadStatus(2);
  if (mode_ == -2 && !pcrExists) SetLoadStatus(1);
  if ((mode_ == -1 || mode_ == -2) && pcrExists && sumExists && pcrTime_ - sumTime_ > 2.0) {
    SetLoadStatus(3);
    if (mode_ == -1) sumUsed_ = false;
    else pcrUsed_ = false;
  }
  if ((mode_ == 1 || mode_ == -1) && !pcrUsed_) {
    if (!pcrExists) {
      SetLoadStatus(1);
      ReportPcrError(1);
    }
    return 2;
  }
  if ((mode_ == 2 || mode_ == -2) && !sumUsed_) {
    if (!sumExists) {
      SetLoadStatus(2);
      ReportPcrError(2);
    }
    return 2;
  }
  if (!pcrUsed_ && !sumUsed_) return 2;
  // A single-crystal summary lists no cell: its model, cell included, is
  // the control file's beside it (when that is not newer than it).
  // So is that of a summary without results (a simulation, a Monte Carlo
  // or an annealing run refines nothing, and lists no phase).
  if (sumUsed_ && !pcrUsed_ && mode_ == 2 && Load(sumName_) && (SumListsNoCell() || SumHoldsNoResults()) &&
      FileTime(pcrName_, pcrTime_) && pcrTime_ - sumTime_ <= 2.0)
    pcrUsed_ = true;

  // The phase kept for the summary's phases starts as a cleared record, as a
  // new one would (it is given back to them alone).
  if (sumUsed_) {
    std::destroy_at(&saved_);
    std::construct_at(&saved_);
  }

  // The scan over all phases fills the spare record, not the caller's, which
  // the spare keeps as it was for the reading pass; a choice cancelled or a
  // file without phases gives back the records as they were, so a structure
  // on screen is not replaced by a phase nobody chose.
  tvzd& caller = *v_;
  tvzd& original = spares_.Original();
  bool copied = false;
  const TPcrJob originalJob = job_;
  const tpcrhead originalHeader = header_;
  auto nothingRead = [&] {
    v_ = &caller;
    if (copied) CopyVzd(caller, original);
    job_ = originalJob;
    header_ = originalHeader;
    return 2;
  };
  v_ = &original;
  // The scan is silent: the reading pass repeats the messages of the phases
  // up to the one chosen, so each problem is reported once.
  const MessageCollectorType messagesBefore = MessageCollector;
  header_.Nph = 0;
  ReadPcrSumPhases(0);
  if (!error_.empty()) {
    // A damaged file is refused whole: what it would give is not its model.
    MessageCollector = messagesBefore;
    AddMessage(error_);
    return nothingRead();
  }
  if (header_.Nph <= 0) {
    if (!reported_) AddMessage(FormatText("%s: Error: no phase in the file", pcrUsed_ && !sumUsed_ ? pcrName_ : sumName_));
    return nothingRead();
  }
  if (phase > header_.Nph && !scanNote_.empty()) {
    // the phase asked for is one the file holds but this program does not read
    MessageCollector = messagesBefore;
    AddMessage(scanNote_);
    return nothingRead();
  }
  const int offered = header_.Nph;
  const bool asked = phase == 0;
  if (header_.Nph == 1) phase = 1;
  else if (phase == 0) {
    std::vector<std::string> items(phaseList_.begin(), phaseList_.begin() + header_.Nph);
    phase = ChoosePhaseFromList(fileName_, items);
    if (phase == 0) return nothingRead();
  }
  if (phase < 1 || phase > header_.Nph) phase = 1;
  MessageCollector = messagesBefore;
  // the choice offered fewer phases than the file holds: why
  if (!scanNote_.empty() && asked) AddMessage(scanNote_);
  CopyVzd(original, caller);
  copied = true;
  v_ = &caller;
  ReadPcrSumPhases(phase);
  if (!error_.empty()) {
    AddMessage(error_);
    return nothingRead();
  }
  header_.Nph = std::min(header_.Nph, offered);
  if (job_.ZValue > 0) v_->FormulaUnits = job_.ZValue;
  else v_->FormulaUnits = job_.ATZ >= 1000 ? job_.ATZ / 1000 : job_.ATZ;
  v_->GroupName = v_->SpaceGroup.str();
  return 0;
}

void PcrSumReader::ReadPcrSumPhases(int k) {
  for (auto& r : replacement_) r.clear();
  pcrRead_ = false;
  int n = k;
  if (pcrUsed_ && Load(pcrName_)) {
    FindPhaseMarks();
    bool usable = true;
    if (ReadPcrHeader()) {
      if (k == 0) n = header_.Nph;
      for (int i = 1; i <= n; ++i) {
        ClearVzd(*v_);
        v_->FileName = fileName_;
        InitPcrJob(job_);
        refused_.clear();
        ReadPcrPhaseBlock(i);
        // a damaged phase, the first or a later one, refuses the file: the
        // phases before it are not the file's model without it
        if (!error_.empty()) break;
        if (!refused_.empty()) {
          // A phase whose layout is not followed ends the file's phases
          // there: those before it are offered, it and any after it not.
          AddMessage(refused_);
          reported_ = true;
          if (k == 0 && i > 1) scanNote_ = refused_;
          if (k == 0) header_.Nph = n = i - 1;
          usable = k == 0 && i > 1;
          ClearVzd(*v_);
          v_->FileName = fileName_;
          break;
        }
        ApplyReplacement(i);
        if (sumUsed_) SavePhase();
        SetPhaseText(i);
      }
      if (usable && error_.empty()) {
        if (k > 0) SetLoadStatus(4);
        pcrRead_ = true;
      }
    }
    if (!error_.empty()) {
      // With the summary as the primary file (modes 0 and -2) a refused
      // control file leaves the summary to be read on its own.
      if (!sumUsed_ || (mode_ != 0 && mode_ != -2)) return;
      AddMessage(error_);
      error_.clear();
      ClearVzd(*v_);
      v_->FileName = fileName_;
      InitPcrJob(job_);
      header_.Nph = 0;
    }
  }
  if (sumUsed_ && Load(sumName_)) {
    // The engine's summary ends with the run's CPU time: without it the
    // file is cut (its values may stop short of the phase read).
    const auto has = [this](const char* text) {
      return std::any_of(lines_.begin(), lines_.end(), [text](const std::string& l) { return Contains(l, text); });
    };
    engineSummary_ = has("** PROGRAM");
    if (engineSummary_ && !has("CPU Time:")) {
      Ends("its end (the CPU time of the run)");
      return;
    }
    CountSumPhases();
    if (!pcrRead_ && k == 0) n = header_.Nph;
    for (int i = 1; i <= n; ++i) {
      if (pcrRead_) {
        RestorePhase();
      } else {
        ClearVzd(*v_);
        v_->FileName = ChangeFileExt(fileName_, "");
        InitPcrJob(job_);
      }
      ReadSumPhase(i);
      if (!error_.empty()) return;
      ApplyReplacement(i);
      if (v_->AtomCount > 0) SavePhase();
      else RestorePhase();
      if (!pcrRead_) SetPhaseText(i);
    }
    for (int i = 1; i <= n; ++i) ReadSumFraction();
    if (k > 0) SetLoadStatus(pcrRead_ ? 6 : 5);
  }
}

// The wavelength line of a pattern in angles (Bkpos and Wdt alone in time
// of flight or energy) with its VARY and FIX lines; `keep` puts the values
// in the header.
bool PcrSumReader::ReadInstrumentLine(int uni, bool keep, size_t pattern) {
  std::vector<double> x;
  if (uni == 1 || uni == 2) {
    if (!NumbersLine(2, x, "the Bkpos and Wdt line")) return false;
    if (keep) {
      header_.Bkpos = x[0];
      header_.Wdt = x[1];
    }
  } else {
    // (the engine's layout adds 2nd-muR)
    if (!NumbersLineUpTo(9, pattern > 0 ? 10 : 0, x, "the wavelength line")) return false;
    if (pattern > 0 && !OfPattern(pattern, "the wavelength line")) return false;
    double* to[] = {&header_.Lambda1, &header_.Lambda2, &header_.Ratio, &header_.Bkpos, &header_.Wdt,
                    &header_.Cthm,    &header_.muR,     &header_.AsyLim, &header_.Rpolarz};
    if (keep)
      for (size_t i = 0; i < 9; ++i) *to[i] = x[i];
  }
  DirectiveLine("VARY");
  DirectiveLine("FIX");
  return true;
}

// The job lines, file names, switches and instrument lines of the layout
// of several patterns (the engine writes every control file so, one
// pattern or more). The phases take the values of the first pattern they
// contribute to; the header those of pattern 1.
bool PcrSumReader::ReadSeveralPatternHead() {
  std::vector<double> x;
  std::string npatt = CompactSpaces(NextDataLine());
  if (!Numbers(npatt.substr(std::min<size_t>(5, npatt.size())), 1, x, "the NPATT line")) return false;
  const int count = Int(x[0]);
  if (x[0] < 1 || x[0] > 80 || count != x[0]) return Fail(npatt, "the number of patterns must be 1 to 80");
  // the flags and weights, where given, are one for each pattern: two
  // numbers joined give another count of patterns
  if (x.size() > 1 && x.size() - 1 != x[0])
    return Fail(npatt, FormatText("%d flags for %d patterns", static_cast<int64_t>(x.size() - 1), count));

  std::string w = NextDataLine();
  if (!StartsWith(UpperCase(CompactSpaces(w)), "W_PAT")) return w.empty() && AtEnd() ? Ends("its W_PAT line") : Fail(w, "no W_PAT line");
  if (!Numbers(CompactSpaces(w).substr(5), 0, x, "the W_PAT line", false, w)) return false;
  if (!x.empty() && x.size() != static_cast<size_t>(count))
    return Fail(w, FormatText("%d weights for %d patterns", static_cast<int64_t>(x.size()), count));
  if (!NumbersLine(7, x, "the phase-count line (Nph Dum Ias Nre Cry Opt Aut)", true)) return false;
  header_.Nph = std::min(Int(x[0]), MaxPcrPhases);
  if (x[0] < 0) return Fail(lines_[pos_ - 1], "a negative number of phases");
  header_.Ias = Int(x[2]);
  cry_ = Int(x[4]);
  patt_.assign(static_cast<size_t>(count), PatternHead());
  for (PatternHead& h : patt_) {
    // (14 values and no more: one doubled would move Npr into Nba)
    if (!NumbersLine(14, x, "the job line of a pattern (Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int)", true) ||
        !OfPattern(static_cast<size_t>(&h - &patt_[0]) + 1, "the job line"))
      return false;
    h.job = Int(x[0]);
    h.npr = Int(x[1]);
    h.nba = Int(x[2]);
    h.nex = Int(x[3]);
    h.nsc = Int(x[4]);
    h.iwg = Int(x[6]);
    h.res = Int(x[8]);
    h.uni = Int(x[10]);
    h.integrated = x[13] != 0;
    if (h.uni == 10 && cry_ == 0) cry_ = 1;
  }
  const PatternHead& first = patt_[0];
  header_.Job = first.job;
  header_.Npr = first.npr;
  header_.Nba = first.nba;
  header_.Nex = first.nex;
  header_.Nsc = first.nsc;
  header_.Res = first.res;
  uni_ = first.uni;
  for (const PatternHead& h : patt_)
    if (h.iwg == 3)
      while (DirectiveLine("WGHT") || DirectiveLine("Wght") || DirectiveLine("wght")) {
      }
  SkipDataLines(count);  // the data files' names
  for (const PatternHead& h : patt_)
    if (h.res != 0) SkipDataLines(1);
  if (!NumbersLine(6, x, "the switch line (Mat Pcr NLI Rpa Sym Sho)", true)) return false;
  for (PatternHead& h : patt_) {
    if (!NumbersLine(11, x, "the output switches of a pattern (Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana)", true) ||
        !OfPattern(static_cast<size_t>(&h - &patt_[0]) + 1, "the output switches"))
      return false;
    h.ipr = Int(x[0]);
    if (&h == &patt_[0]) {
      header_.Prf = Int(x[6]);
      header_.Ins = Int(x[7]);
    }
  }
  for (const PatternHead& h : patt_)
    if (h.ipr == -2) SkipDataLines(1);  // the name of its profile-points file
  for (size_t k = 0; k < patt_.size(); ++k) {
    const PatternHead& h = patt_[k];
    if ((h.integrated || cry_ != 0) && h.uni != 10) continue;
    if (h.uni == 10) {
      SkipLaueBlock();
      continue;
    }
    if (!ReadInstrumentLine(h.uni, k == 0, k + 1)) return false;
  }
  if (!NumbersLine(6, x, "the cycle line (NCY Eps R_at R_an R_pr R_gl)", true)) return false;
  header_.NCY = Int(x[0]);
  header_.Eps = x[1];
  header_.Relax = x[5];
  bool firstRange = true;
  for (const PatternHead& h : patt_) {
    if (h.integrated) continue;
    if (!NumbersLineUpTo(3, 5, x, "the range line of a pattern (Thmin Step Thmax PSD Sent0)") ||
        !OfPattern(static_cast<size_t>(&h - &patt_[0]) + 1, "the range line"))
      return false;
    if (firstRange) {
      x.resize(std::max<size_t>(x.size(), 5), 0.0);
      header_.Thmin = x[0];
      header_.Step = x[1];
      header_.Thmax = x[2];
      header_.PSD = x[3];
      header_.Sent0 = x[4];
      firstRange = false;
    }
  }
  if (cry_ == 0)
    for (const PatternHead& h : patt_) {
      if (h.integrated) continue;
      if (!ReadPointLines(h.nba, h.nex, static_cast<size_t>(&h - &patt_[0]) + 1)) return false;
    }
  for (int k = 1; k <= count; ++k) SkipScatteringFactorLines(k);
  if (!NumbersLine(1, x, "the number of refined parameters", true)) return false;
  header_.NRefined = Int(x[0]);
  if (cry_ == 0)
    for (int k = 1; k <= count; ++k) {
      if (patt_[static_cast<size_t>(k - 1)].integrated) continue;
      SkipInstrumentLines(k);
      if (!error_.empty()) return false;
    }
  return error_.empty();
}

bool PcrSumReader::ReadPcrHeader() {
  error_.clear();
  several_ = false;
  std::string s;
  if (!NextLine(s)) return Ends("its title");
  if (!ControlByteIn(s).empty()) return Fail(s, ControlByteIn(s));
  if (StartsWith(s, "COMM")) s.erase(0, 4);
  header_.Comm = CompactSpaces(s);
  s = CompactSpaces(NextDataLine());
  if (StartsWith(UpperCase(s), "NPATT")) {
    several_ = true;
    GiveBack(s);
    return ReadSeveralPatternHead();
  }
  std::vector<double> x;
  if (!Numbers(s, 7, x, "the job line (Job Npr Nph Nba Nex Nsc Nor ...)")) return false;
  x.resize(std::max<size_t>(x.size(), 19), 0.0);
  patt_.assign(1, PatternHead());
  PatternHead& h = patt_[0];
  header_.Job = h.job = Int(x[0]);
  header_.Npr = h.npr = Int(x[1]);
  header_.Nph = Int(x[2]);
  header_.Nba = h.nba = Int(x[3]);
  header_.Nex = h.nex = Int(x[4]);
  header_.Nsc = h.nsc = Int(x[5]);
  header_.Nor = Int(x[6]);
  h.iwg = Int(x[8]);
  header_.Ias = Int(x[10]);
  header_.Res = h.res = Int(x[11]);
  cry_ = Int(x[14]);
  uni_ = h.uni = Int(x[15]);
  if (header_.Nph < 0) return Fail(lines_[pos_ - 1], "a negative number of phases");
  // A Laue pattern is one of integrated intensities. A job of integrated
  // intensities (single crystal, Monte Carlo, simulated annealing) has no
  // resolution file, wavelength, background or instrument lines.
  if (uni_ == 10 && cry_ == 0) cry_ = 1;
  const bool integrated = cry_ != 0;
  if (header_.Nph > MaxPcrPhases) header_.Nph = MaxPcrPhases;
  if (h.iwg == 3)
    while (DirectiveLine("WGHT") || DirectiveLine("Wght") || DirectiveLine("wght")) {
    }
  if (header_.Res != 0 && !integrated) SkipDataLines(1);
  if (!NumbersLine(1, x, "the output switches")) return false;
  if (x[0] == -2) SkipDataLines(1);  // Ipr -2: the name of the profile-points file
  if (x.size() >= 11) {
    header_.Prf = Int(x[9]);
    header_.Ins = Int(x[10]);
  }
  if (uni_ == 10) {
    SkipLaueBlock();
  } else if (!integrated) {
    if (!ReadInstrumentLine(uni_, true, 0)) return false;
  }
  if (!NumbersLine(6, x, "the cycle line (NCY Eps R_at R_an R_pr R_gl ...)")) return false;
  x.resize(std::max<size_t>(x.size(), 11), 0.0);
  header_.NCY = Int(x[0]);
  header_.Eps = x[1];
  header_.Relax = x[5];
  header_.Thmin = x[6];
  header_.Step = x[7];
  header_.Thmax = x[8];
  header_.PSD = x[9];
  header_.Sent0 = x[10];
  if (!integrated) {
    if (!ReadPointLines(header_.Nba, header_.Nex, 0)) return false;
  }
  SkipScatteringFactorLines(1);
  if (!NumbersLine(1, x, "the number of refined parameters", true)) return false;
  header_.NRefined = Int(x[0]);
  if (!integrated) SkipInstrumentLines(1);
  return error_.empty();
}

// The charge of an atom as its scattering-type code gives it (CU+2 -> 2,
// O-1 -> -1); 0 when the code gives none (FE, C). No charge is guessed from
// the element: the sign of C, Si, N, P or S depends on the compound (C is +4
// in a carbonate), and a guessed -4 stood on screen until the bond-valence
// sums set it.
double ChargeOfTypeCode(const std::string& code) {
  std::string digits;
  for (char c : code)
    if (c == '-' || (c >= '0' && c <= '9')) digits.push_back(c);
  double q = 0;
  StrToRealOk(digits, q);
  return q;
}

bool PcrSumReader::ReadPcrAtoms(int p, int count) {
  const int jbt = job_.Jbt;
  const bool nuclear = jbt == 0 || jbt == 2 || jbt == -2;
  // Symmetry modes, crystal-and-magnetic and modulated atoms have layouts
  // of their own (harmonics, mode blocks), and the atoms of rigid groups
  // stand in coordinates of their group: they are refused, not misread.
  if (jbt == 6 || jbt == -6 || jbt == 10 || jbt == -10 || jbt == 7 || jbt == -7 || jbt == 4 || jbt == -4) {
    refused_ = FormatText("%s: phase %d has atoms of kind Jbt=%d, whose lines this program does not read; "
                          "the phase is not opened",
                          pcrName_, p, jbt);
    return false;
  }
  // Every atom line of a phase holds as many values as the first: one
  // value lost moves B into z and the occupancy into B.
  size_t values = 0;
  std::vector<double> x;
  for (int i = 1; i <= count; ++i) {
    // the engine marks the profile block after the atoms: the phase lists
    // fewer atoms than its line counts
    for (size_t k = pos_; k < lines_.size() && !lines_[k].empty() && lines_[k][0] == '!'; ++k)
      if (Contains(lines_[k], "Profile Parameters for Pattern #"))
        return FailAt(phaseLine_, FormatText("%d atoms counted, the phase lists %d", count, i - 1));
    const std::string raw = NextDataLine();
    if (raw.empty() && AtEnd()) return Ends(FormatText("the line of atom %d of phase %d", i, p));
    std::string s = CompactSpaces(raw);
    std::string label, code;
    CutHead(s, label, ' ');
    CutHead(s, code, ' ');
    v_->Label[i] = Copy(label, 1, 4);
    v_->Charge[i] = ChargeOfTypeCode(code);
    if (!nuclear) SkipFields(s, 2);  // Mag, Vek
    if (!ControlByteIn(raw).empty()) return Fail(raw, ControlByteIn(raw));
    // the engine writes x y z B occ In Fin N_t Spc
    if (several_ && nuclear ? !Numbers(s, 9, x, "an atom line", true, raw)
                            : !Numbers(s, nuclear ? 5 : 8, x, "an atom line", false, raw))
      return false;
    if (values == 0) values = x.size();
    else if (x.size() != values)
      return Fail(raw, FormatText("%d values, the first atom line of the phase holds %d", static_cast<int64_t>(x.size()),
                                  static_cast<int64_t>(values)));
    for (int k = 0; k < 3; ++k) v_->Xyz[i][k] = x[static_cast<size_t>(k)];
    v_->Biso[i] = x[3];
    v_->SiteOcc[i] = x[4];
    int e = 0, extra = 0;
    if (nuclear) {
      // In and Fin, then N_t: none of them gives a line of six displacements
      if (x.size() > 5) e = x.size() > 7 ? Int(x[7]) : 2;
      // N_t: 2 and 3 a line of six displacement values and its codes, 4
      // and 5 two pairs of form-factor lines (5 with the displacements).
      if (e == 3) extra = 2;
      else if (e == 4 || e == -4) extra = 4;
      else if (e == 5 || e == -5) extra = 6;
      if (e != 2) e = 0;
      if (TrimRightSpaces(code) == "SASH" && extra >= 4) {
        refused_ = FormatText("%s: phase %d: atom %s has a SASH block, which this program does not read; "
                              "the phase is not opened",
                              pcrName_, p, label);
        return false;
      }
    } else {
      for (int k = 0; k < 3; ++k) v_->Moment[i][k] = x[static_cast<size_t>(5 + k)];
      v_->Magnetic = true;
      e = 2;
    }
    SkipLines(1);
    v_->XyzEsd[i] = {0, 0, 0};
    v_->BisoEsd[i] = 0;
    v_->SiteOccEsd[i] = 0;
    if (e == 2) {
      std::string line;
      NextLine(line);
      if (!Numbers(line, 6, x, "the anisotropic line of an atom")) return false;
      if (i <= MaxAnisoAtoms) {
        for (int k = 0; k < 6; ++k) v_->Aniso[i][k] = static_cast<float>(x[static_cast<size_t>(k)]);
        v_->AnisoIsBeta[i] = true;
      }
      SkipLines(1);
    }
    SkipDataLines(extra);
    v_->AtomCount = i;
  }
  return true;
}

void PcrSumReader::ReadPcrPhaseBlock(int p) {
  // The engine marks each phase: its block starts after the mark, whatever
  // the lines before it held.
  if (static_cast<size_t>(p) < phaseMarks_.size() && phaseMarks_[static_cast<size_t>(p)] > 0)
    pos_ = phaseMarks_[static_cast<size_t>(p)];
  // The title is the next line that is not empty and does not begin with
  // "!": a line of blanks is an empty title (the engine takes its name line
  // whole), not a comment.
  std::string t;
  bool titled = false;
  while (NextLine(t)) {
    if (!t.empty() && t[0] != '!') {
      titled = true;
      break;
    }
  }
  if (!titled) {
    Ends(FormatText("the title of phase %d", p));
    return;
  }
  v_->Title = CompactSpaces(t);
  v_->Comment = header_.Comm;
  std::string title = v_->Title.str();
  int a = Pos("{ATZQQ=", title);
  if (a > 0) {
    int b = PosFrom("}", title, a + 7);
    if (b > 0) {
      double z = 0;
      if (StrToRealOk(Copy(title, a + 7, b - a - 7), z)) job_.ZValue = z;
    }
  }
  std::string s = NextDataLine();
  // A block of phase commands up to its END line.
  if (StartsWith(UpperCase(DelBlanks(s)), "COMMANDS")) {
    while (!AtEnd() && !StartsWith(UpperCase(DelBlanks(NextDataLine())), "END")) {
    }
    s = NextDataLine();
  }
  std::vector<double> x;
  const std::string phaseLine = FormatText("the phase line of phase %d", p);
  int count = 0, isy = 0, npr = 0, more = 0, jvi = 0, jdi = 0, domains = 0, phShift = 0;
  double atz = 0;
  // the pattern whose profile block gives the phase's values (0-based)
  size_t pattern = 0;
  // several patterns: each contributing pattern's block, its pattern and Npr
  std::vector<TPcrPatternProfile> profiles;
  std::vector<std::pair<size_t, int>> blocks;
  job_.Profiles.clear();
  phaseLine_ = pos_ > 0 ? pos_ - 1 : 0;
  if (several_) {
    // Nat Dis Ang Jbt Isy Str Furth ATZ [Nvk More]
    if (!Numbers(s, 8, x, phaseLine)) return;
    x.resize(std::max<size_t>(x.size(), 10), 0.0);
    count = Int(x[0]);
    job_.Jbt = Int(x[3]);
    isy = Int(x[4]);
    atz = x[7];
    more = Int(x[9]);
  } else {
    // Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth ATZ Nvk Npr More
    if (!Numbers(s, 15, x, phaseLine)) return;
    count = Int(x[0]);
    job_.Pr1 = x[3];
    job_.Pr2 = x[4];
    job_.Pr3 = x[5];
    job_.Jbt = Int(x[6]);
    job_.Irf = Int(x[7]);
    isy = Int(x[8]);
    atz = x[11];
    npr = Int(x[13]);
    more = Int(x[14]);
  }
  if (x[0] != count) {
    Fail(s, "the number of atoms is no whole number");
    return;
  }
  // A negative count is no count: refused at its line (the phase's
  // further lines would be read as atoms).
  if (count < 0) {
    Fail(s, "a negative number of atoms");
    return;
  }
  if (count > MaxAtoms) {
    ReportPcrError(3);
    v_->AtomCount = 0;
    return;
  }
  job_.ATZ = atz == 0 ? 1.0 : atz;
  if (more > 0) {
    if (!NumbersLine(several_ ? 7 : 14, x, FormatText("the second phase line of phase %d", p))) return;
    jvi = Int(x[0]);
    jdi = Int(x[1]);
    domains = Int(several_ ? x[6] : x[13]);
    if (!several_) phShift = Int(x[12]);
  }
  if (several_) {
    // the patterns the phase contributes to, each with its Irf/Npr and Pr lines
    const size_t n = patt_.size();
    if (!NumbersLine(n, x, FormatText("the contributions of phase %d to the %d patterns", p, static_cast<int64_t>(n)),
                     true))
      return;
    const std::vector<double> contributes(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
    bool found = false;
    for (size_t k = 0; k < n; ++k) {
      if (contributes[k] == 0) continue;
      std::vector<double> irf, pr;
      // (the engine writes each with its count of values: one doubled would
      // move Pr3 or the phase shift)
      if (!NumbersLine(5, irf, FormatText("the Irf line of phase %d", p), true) || !OfPattern(k + 1, "the Irf line")) return;
      // its whole numbers checked while it is the line read last, so that
      // one beyond int is refused at its own line
      for (const size_t i : {0, 1, 4}) Int(irf[i]);
      if (!error_.empty() || !NumbersLine(7, pr, FormatText("the Pr1 Pr2 Pr3 line of phase %d", p), true) ||
          !OfPattern(k + 1, "the Pr1 Pr2 Pr3 line"))
        return;
      TPcrPatternProfile f;
      f.Pattern = static_cast<int32_t>(k + 1);
      f.Irf = Int(irf[0]);
      f.Pr1 = pr[0];
      f.Pr2 = pr[1];
      f.Pr3 = pr[2];
      profiles.push_back(f);
      blocks.emplace_back(k, Int(irf[1]));
      if (found) continue;
      found = true;
      pattern = k;
      job_.Irf = Int(irf[0]);
      npr = Int(irf[1]);
      phShift = Int(irf[4]);
      job_.Pr1 = pr[0];
      job_.Pr2 = pr[1];
      job_.Pr3 = pr[2];
    }
  }
  const PatternHead& h = patt_[pattern];
  if (npr == 0) npr = h.npr;
  if (more > 0 && (jdi == 3 || jdi == 4)) {
    // the bond-valence lines: limits and "BVS", then counts and two name lines
    std::string b = CompactSpaces(NextDataLine()), w;
    for (int i = 0; i < 3; ++i) CutHead(b, w, ' ');
    if (UpperCase(w) == "BVS") SkipDataLines(3);
  }
  s = NextDataLine();
  if (s.empty() && AtEnd()) {
    Ends(FormatText("the space group of phase %d", p));
    return;
  }
  if (!ControlByteIn(s).empty()) {
    Fail(s, ControlByteIn(s));
    return;
  }
  // every symbol (Hermann-Mauguin, Hall) holds a letter: a line of
  // numbers there is another line repeated or moved
  if (std::none_of(s.begin(), s.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; })) {
    Fail(s, FormatText("no space-group symbol (phase %d)", p));
    return;
  }
  s = CompactSpaces(s);
  int lt = Pos("<", s);
  v_->SpaceGroup = ControlFileGroupSymbol(TrimRightSpaces(lt > 0 ? Copy(s, 1, lt - 1) : s));
  const int jbt = job_.Jbt;
  const int kind = Magnitude(jvi);
  const bool block = jbt == 7 || jbt == -7 || ((jbt == 2 || jbt == -2) && kind == 13) ||
                     ((jbt == 10 || jbt == -10) && isy == 2) || ((jbt == 2 || jbt == -2) && kind == 10) ||
                     jbt == -6;
  if (block) {
    // a magnetic or superspace group given by lines up to the atom or profile heading
    std::string line;
    while (NextLine(line) && !Contains(line, "Atom") && !Contains(line, "Profile")) {
    }
  } else if (isy != 0) {
    s = PrepareNumberList(NextDataLine());
    int nsym = NextInt(s), cen = NextInt(s);
    NextInt(s);  // Laue class
    int magMat = NextInt(s);
    if (UpperCase(DelBlanks(v_->SpaceGroup.str())) == "P-1" && cen == 1 && nsym == 1) replacement_[p - 1] = "P 1";
    if (isy == 1) {
      // operators as numbers: a line each, then its magnetic matrices
      const int perOperator = std::clamp(magMat, 0, 48);
      for (int i = 0; i < nsym && !AtEnd(); ++i) {
        SkipDataLines(1);
        SkipDataLines(perOperator);
      }
    } else {
      // operators as text: the real/imaginary line of the basis functions
      // (Isy -2), then the SYMM, MSYM and basis-function lines
      if (isy == -2) SkipDataLines(1);
      for (std::string line = NextDataLine();; line = NextDataLine()) {
        const std::string word = UpperCase(CompactSpaces(line)).substr(0, 4);
        if (word != "SYMM" && word != "MSYM" && word != "BASR" && word != "BASI") {
          if (!line.empty()) GiveBack(line);
          break;
        }
      }
    }
    if (magMat != 0) v_->Magnetic = true;
  }
  if (!ReadPcrAtoms(p, count)) {
    v_->AtomCount = 0;
    return;
  }
  v_->AtomCount = count;
  if (jdi == 2 || jdi == -2) SkipDataLines(3);  // the cell transformation
  // Integrated intensities (a job of them, or a phase given by them) have
  // scale, extinction, cell and wavelength-fraction lines instead of the
  // powder profile.
  const bool crystal = cry_ != 0 || job_.Irf == 4 || job_.Irf == -4 || h.integrated;
  const std::string of = FormatText(" of phase %d", p);
  if (crystal) {
    if (!NumbersLine(1, x, "the scale line" + of)) return;
    job_.Scale = x[0];
    const int nscale = domains != 0 || x.size() < 7 ? 0 : Int(x[6]);
    SkipLines(1);
    const int n = std::max(nscale, job_.Irf == 4 || job_.Irf == -4 ? domains : 0);
    if (n >= 7) SkipDataLines(n >= 19 ? 6 : n >= 13 ? 4 : 2);
    SkipDataLines(2);  // extinction
    job_.Shape1 = job_.Bov = job_.Str1 = job_.Str2 = job_.Str3 = 0;
    job_.StrainModel = job_.SizeModel = 0;
  } else {
    if (!NumbersLine(7, x, "the scale line (Scale Shape1 Bov Str1 Str2 Str3 Strain-Model)" + of, true) ||
      !UnderItsHead("Scale", "the scale line (Scale Shape1 Bov Str1 Str2 Str3 Strain-Model)" + of)) return;
    double* scale[] = {&job_.Scale, &job_.Shape1, &job_.Bov, &job_.Str1, &job_.Str2, &job_.Str3};
    for (size_t i = 0; i < 6; ++i) *scale[i] = x[i];
    job_.StrainModel = Int(x[6]);
    for (int i = 1; i <= v_->AtomCount; ++i) v_->Biso[i] += job_.Bov;
    SkipLines(1);
    if (!NumbersLine(8, x, "the half-width line (U V W X Y GauSiz LorSiz Size-Model)" + of, true) ||
      !UnderItsHead("GauSiz", "the half-width line (U V W X Y GauSiz LorSiz Size-Model)" + of)) return;
    double* width[] = {&job_.U, &job_.V, &job_.W, &job_.X, &job_.Y, &job_.GauSiz, &job_.LorSiz};
    for (size_t i = 0; i < 7; ++i) *width[i] = x[i];
    job_.SizeModel = Int(x[7]);
    SkipLines(1);
    if (npr == 11 || h.uni == 1) SkipDataLines(2);  // the second set of width terms
  }
  if (!NumbersLine(6, x, "the cell line (a b c alpha beta gamma)" + of, true) ||
      !UnderItsHead("#Cell Info", "the cell line (a b c alpha beta gamma)" + of)) return;
  // a line of codes taken for the cell (the cell line lost) is no cell
  if (!(x[0] > 0 && x[1] > 0 && x[2] > 0 && x[3] > 0 && x[3] < 180 && x[4] > 0 && x[4] < 180 && x[5] > 0 && x[5] < 180)) {
    Fail(lines_[pos_ - 1], "no cell (lengths above 0, angles between 0 and 180 degrees)");
    return;
  }
  const std::string cellLine = CompactSpaces(lines_[pos_ - 1]);
  for (int k = 0; k < 3; ++k) v_->CellLen[k] = x[static_cast<size_t>(k)];
  for (int k = 0; k < 3; ++k) v_->CellAng[k] = x[static_cast<size_t>(3 + k)];
  v_->CellLenEsd = {0, 0, 0};
  v_->CellAngEsd = {0, 0, 0};
  SkipLines(1);
  if (crystal) {
    SkipDataLines(2);
    return;
  }
  if (!NumbersLine(6, x, "the preferred-orientation and asymmetry line" + of, h.uni == 0 && npr != 7) ||
      !UnderItsHead("Pref1", "the preferred-orientation and asymmetry line" + of) || !NotTheCellAgain(cellLine))
    return;
  double* pref[] = {&job_.Pref1, &job_.Pref2, &job_.Asy1, &job_.Asy2, &job_.Asy3, &job_.Asy4};
  for (size_t i = 0; i < 6; ++i) *pref[i] = x[i];
  SkipLines(1);
  (void)phShift;
  if (several_) {
    // every contributing pattern's block is kept; the values of the job are
    // the first's (the next phase starts at its mark)
    if (profiles.empty()) return;
    TPcrPatternProfile& first = profiles[0];
    first.Scale = job_.Scale;
    first.Shape1 = job_.Shape1;
    first.Bov = job_.Bov;
    first.Str1 = job_.Str1;
    first.Str2 = job_.Str2;
    first.Str3 = job_.Str3;
    first.StrainModel = job_.StrainModel;
    first.SizeModel = job_.SizeModel;
    first.U = job_.U;
    first.V = job_.V;
    first.W = job_.W;
    first.X = job_.X;
    first.Y = job_.Y;
    first.GauSiz = job_.GauSiz;
    first.LorSiz = job_.LorSiz;
    first.Pref1 = job_.Pref1;
    first.Pref2 = job_.Pref2;
    first.Asy1 = job_.Asy1;
    first.Asy2 = job_.Asy2;
    first.Asy3 = job_.Asy3;
    first.Asy4 = job_.Asy4;
    for (size_t b = 1; b < profiles.size(); ++b) {
      const TPcrPatternProfile& f = profiles[b];
      // a pattern of integrated intensities holds no profile block of values
      if (cry_ != 0 || f.Irf == 4 || f.Irf == -4 || patt_[blocks[b].first].integrated) {
        profiles.resize(b);
        break;
      }
      if (!ReadPatternBlock(p, blocks[b].first, blocks[b].second == 0 ? patt_[blocks[b].first].npr : blocks[b].second,
                            profiles[b - 1], profiles[b]))
        return;
    }
    job_.Profiles = profiles;
    return;
  }
  SkipModelLines(job_.StrainModel, job_.SizeModel);
}

// The lines a strain or size model adds after a phase's profile block.
void PcrSumReader::SkipModelLines(int strainModel, int sizeModel) {
  if (strainModel == 7) SkipLines(1);
  if (sizeModel >= 15) {
    SkipDataLines(1);
    SkipLines(1);
    if (sizeModel == 15 || sizeModel == 16 || sizeModel == 21) {
      SkipDataLines(1);
      SkipLines(1);
    }
  }
  if (sizeModel == 1 || sizeModel == -1) SkipDataLines(1);
}

bool PcrSumReader::ReadPatternBlock(int p, size_t pattern, int npr, const TPcrPatternProfile& before,
                                    TPcrPatternProfile& f) {
  // The engine marks each block ("Profile Parameters for Pattern #  2");
  // one without its mark follows the block before, after its model lines.
  bool marked = false;
  for (size_t i = pos_; i < lines_.size() && !Contains(lines_[i], "Data for PHASE number"); ++i) {
    const size_t at = lines_[i].find("Profile Parameters for Pattern #");
    if (lines_[i].empty() || lines_[i][0] != '!' || at == std::string::npos) continue;
    std::string rest = CompactSpaces(lines_[i].substr(at + 32));
    int k = 0;
    if (CutInt(rest, k, ' ') && k == static_cast<int>(pattern + 1)) {
      pos_ = i + 1;
      marked = true;
      break;
    }
  }
  if (!marked) SkipModelLines(before.StrainModel, before.SizeModel);
  const PatternHead& h = patt_[pattern];
  const std::string of = FormatText(" of phase %d for pattern %d", p, static_cast<int64_t>(pattern + 1));
  std::vector<double> x;
  if (!NumbersLine(7, x, "the scale line (Scale Shape1 Bov Str1 Str2 Str3 Strain-Model)" + of, true) ||
      !UnderItsHead("Scale", "the scale line (Scale Shape1 Bov Str1 Str2 Str3 Strain-Model)" + of)) return false;
  double* scale[] = {&f.Scale, &f.Shape1, &f.Bov, &f.Str1, &f.Str2, &f.Str3};
  for (size_t i = 0; i < 6; ++i) *scale[i] = x[i];
  f.StrainModel = Int(x[6]);
  SkipLines(1);
  if (!NumbersLine(8, x, "the half-width line (U V W X Y GauSiz LorSiz Size-Model)" + of, true) ||
      !UnderItsHead("GauSiz", "the half-width line (U V W X Y GauSiz LorSiz Size-Model)" + of)) return false;
  double* width[] = {&f.U, &f.V, &f.W, &f.X, &f.Y, &f.GauSiz, &f.LorSiz};
  for (size_t i = 0; i < 7; ++i) *width[i] = x[i];
  f.SizeModel = Int(x[7]);
  SkipLines(1);
  if (npr == 11 || h.uni == 1) SkipDataLines(2);
  // the cell again, as the phase has one
  if (!NumbersLine(6, x, "the cell line (a b c alpha beta gamma)" + of, true) ||
      !UnderItsHead("#Cell Info", "the cell line (a b c alpha beta gamma)" + of)) return false;
  if (!(x[0] > 0 && x[1] > 0 && x[2] > 0 && x[3] > 0 && x[3] < 180 && x[4] > 0 && x[4] < 180 && x[5] > 0 && x[5] < 180))
    return Fail(lines_[pos_ - 1], "no cell (lengths above 0, angles between 0 and 180 degrees)");
  const std::string cellLine = CompactSpaces(lines_[pos_ - 1]);
  SkipLines(1);
  if (!NumbersLine(6, x, "the preferred-orientation and asymmetry line" + of, h.uni == 0 && npr != 7) ||
      !UnderItsHead("Pref1", "the preferred-orientation and asymmetry line" + of) || !NotTheCellAgain(cellLine))
    return false;
  double* pref[] = {&f.Pref1, &f.Pref2, &f.Asy1, &f.Asy2, &f.Asy3, &f.Asy4};
  for (size_t i = 0; i < 6; ++i) *pref[i] = x[i];
  SkipLines(1);
  return true;
}

// A summary holds "for phase:" lines before its results, a single-crystal
// one two for each phase: the phases are the numbers these lines name.
void PcrSumReader::CountSumPhases() {
  header_.Nph = 0;
  std::string s;
  bool results = false;
  std::vector<int> seen;
  while (NextLine(s)) {
    if (Contains(s, "==> RESULTS OF REFINEMENT")) {
      results = true;
      break;
    }
    const size_t at = s.find("for phase:");
    if (at == std::string::npos) continue;
    std::string rest = CompactSpaces(s.substr(at + 10));
    int p = 0;
    if (CutInt(rest, p, ' ')) {
      if (std::find(seen.begin(), seen.end(), p) != seen.end()) continue;
      seen.push_back(p);
    }
    if (header_.Nph < MaxPcrPhases) ++header_.Nph;
  }
  sumResults_ = results || std::any_of(lines_.begin(), lines_.end(), ResultsLine);
  if (!results) SetLoadStatus(7);
  // Some jobs (modulated magnetic ones) write no "for phase:" line: their
  // phases are those the results list.
  std::vector<int> listed;
  for (size_t i = pos_; results && i < lines_.size(); ++i) {
    const size_t at = lines_[i].find("=> Phase No.");
    if (at == std::string::npos) continue;
    std::string rest = CompactSpaces(lines_[i].substr(at + 12));
    int p = 0;
    if (CutInt(rest, p, ' ') && std::find(listed.begin(), listed.end(), p) == listed.end()) listed.push_back(p);
  }
  header_.Nph = std::max(header_.Nph, std::min(static_cast<int>(listed.size()), MaxPcrPhases));
}

bool PcrSumReader::SumListsNoCell() const {
  bool crystal = false;
  for (const std::string& l : lines_) {
    if (Contains(l, "=> Cell parameters")) return false;
    crystal = crystal || Contains(l, "SCALE, EXTINCTION, CELL PARAMETERS");
  }
  return crystal;
}

// The engine's whole summary of a run that refined nothing: its banner and
// its CPU time, but no results. Its phases are the control file's.
bool PcrSumReader::SumHoldsNoResults() const {
  bool banner = false, end = false;
  for (const std::string& l : lines_) {
    if (ResultsLine(l)) return false;
    banner = banner || Contains(l, "** PROGRAM");
    end = end || Contains(l, "CPU Time:");
  }
  return banner && end;
}

void PcrSumReader::ReadSumPhase(int p) {
  v_->AtomCount = 0;
  overall_ = false;
  if (engineSummary_ && !sumResults_) {
    // No phase is listed: the phase stays the control file's; without it
    // the summary gives no structure (no cell, no atoms, no group).
    if (!pcrRead_)
      error_ = FormatText("%s: Error: the summary holds no results of a refinement (the run simulated or searched); "
                          "phase %d needs its control file %s beside it",
                          sumName_, p, pcrName_);
    return;
  }
  std::string s;
  bool cell = false, tooMany = false, phaseSeen = false, atomsListed = false;
  size_t atomHead = lines_.size();  // the line of the atoms' head (from 0)
  std::vector<double> x;
  const bool noCell = SumListsNoCell();
  while (!cell && NextLine(s)) {
    if (Contains(s, "=> Phase No.")) {
      // a single-crystal summary lists no cell: its phase ends at the next
      if (noCell && phaseSeen) {
        GiveBack(s);
        break;
      }
      phaseSeen = true;
      // the line names its phase: a number lost or damaged moves the columns
      std::string number = CompactSpaces(s.substr(s.find("=> Phase No.") + 12)), word;
      CutHead(number, word, ' ');
      int named = 0;
      if (!ControlByteIn(s).empty()) {
        Fail(s, ControlByteIn(s));
        return;
      }
      if (!StrToIntOk(word, named) || named != p) {
        Fail(s, FormatText("the line of phase %d names phase %s", p, word));
        return;
      }
      v_->SpaceGroup = TrimEnd(Copy(s, 58, static_cast<int>(s.size())));
      v_->Title = TrimEnd(Copy(s, 18, 40));
    } else if (noCell && phaseSeen && (Contains(s, "R-Factors and Chi2") || Contains(s, "BRAGG R-Factors"))) {
      GiveBack(s);
      break;
    } else if (Contains(s, "==> ATOM PARAMETERS")) {
      if (Contains(s, "Rigid Body")) {
        Fail(s, FormatText("phase %d lists its atoms as rigid groups, whose lines this program does not read; the "
                           "phase is not opened",
                           p));
        return;
      }
      atomHead = pos_ - 1;
      while (NextLine(s) && CompactSpaces(s).empty()) {
      }
      // the column heads, not a block's head (the atoms' head repeated)
      if (Contains(s, "==>")) {
        Fail(s, "a block's head where the column heads of the atoms stand");
        return;
      }
      // the engine's heads end with the multiplicity: each atom line holds it
      const size_t values = Contains(s, "Mult") ? 11 : 10;
      // a label and its values, as an atom line holds them
      const auto atomLine = [values](const std::string& line) {
        std::string rest = CompactSpaces(ReplaceChars(line, "()", ' ')), label;
        CutHead(rest, label, ' ');
        const std::vector<std::string> items = SplitItems(rest, ' ');
        double x = 0;
        return !label.empty() && items.size() == values &&
               std::all_of(items.begin(), items.end(), [&x](const std::string& i) { return StrToRealOk(i, x); });
      };
      std::set<std::string> listed;
      int n = 0;
      while (NextLine(s)) {
        std::string a = CompactSpaces(ReplaceChars(s, "()", ' '));
        if (a.empty()) {
          // the list ends at its empty line: an atom line after it is one
          // moved out of the list (lost)
          std::string after;
          const bool more = NextLine(after);
          if (more && atomLine(after)) {
            Fail(after, "an atom line after the end of the list of atoms");
            return;
          }
          if (more) GiveBack(after);
          break;
        }
        // the same atom line twice is one atom repeated, not two atoms (the
        // engine lists each atom once, with its own label)
        if (engineSummary_ && !listed.insert(a).second) {
          Fail(s, "the line of an atom given again");
          return;
        }
        // The record holds MaxAtoms atoms: the phase is cut there.
        if (n == MaxAtoms) {
          if (!tooMany) ReportPcrError(3);
          tooMany = true;
          continue;
        }
        ++n;
        atomsListed = true;
        std::string label;
        CutHead(a, label, ' ');
        if (!ControlByteIn(s).empty()) {
          Fail(s, ControlByteIn(s));
          return;
        }
        // label, then x, y, z, B and occupancy each with its uncertainty
        if (!Numbers(a, values, x, "an atom line", true, s)) return;
        v_->Label[n] = PadTo(Copy(label, 1, 4), 4);
        for (int k = 0; k < 3; ++k) {
          v_->Xyz[n][k] = x[static_cast<size_t>(2 * k)];
          v_->XyzEsd[n][k] = x[static_cast<size_t>(2 * k + 1)] / 100000;
        }
        v_->Biso[n] = x[6];
        v_->BisoEsd[n] = x[7] / 1000;
        v_->SiteOccEsd[n] = x[9] / 1000;
        if (!pcrRead_) v_->SiteOcc[n] = x[8];
        v_->AtomCount = n;
      }
    } else if (Contains(s, "Anisotropic Betas*1E04")) {
      SkipLines(4);
      for (int n = 1; n <= v_->AtomCount && !AtEnd(); ++n) {
        SkipLines(1);
        NextLine(s);
        if (!Numbers(s, 6, x, "the anisotropic uncertainties of an atom")) return;
        if (n > MaxAnisoAtoms) continue;  // the record keeps 100 anisotropic atoms
        for (int k = 0; k < 6; ++k) v_->AnisoEsd[n][k] = static_cast<float>(x[static_cast<size_t>(k)] / 10000);
      }
    } else if (Contains(s, "MAGNETIC MOMENT PARAMETERS")) {
      // the magnetic atoms by label, each with its three components and
      // their uncertainties (and the moment's size and phase after them)
      SkipLines(3);
      while (NextLine(s) && !CompactSpaces(s).empty()) {
        if (Contains(s, "=>")) {
          GiveBack(s);
          break;
        }
        std::string a = CompactSpaces(ReplaceChars(s, "()", ' ')), label;
        CutHead(a, label, ' ');
        int n = 1;
        while (n <= v_->AtomCount && TrimEnd(v_->Label[n].str()) != Copy(label, 1, 4)) ++n;
        if (n > v_->AtomCount) {
          Fail(s, "the moment of an atom the phase does not list");
          return;
        }
        if (!Numbers(a, 6, x, "the moment of an atom", false, s)) return;
        for (int k = 0; k < 3; ++k) {
          v_->Moment[n][k] = x[static_cast<size_t>(2 * k)];
          v_->MomentEsd[n][k] = x[static_cast<size_t>(2 * k + 1)] / 1000;
        }
      }
    } else if (Contains(s, "=> Cell parameters")) {
      for (int k = 0; k < 6; ++k) {
        NextLine(s);
        if (!Numbers(s, 2, x, "a cell parameter and its uncertainty", true)) return;
        if (k < 3) {
          v_->CellLen[k] = x[0];
          v_->CellLenEsd[k] = x[1];
        } else {
          v_->CellAng[k - 3] = x[0];
          v_->CellAngEsd[k - 3] = x[1];
        }
      }
      // six lines and no more: a seventh value line is one of them repeated
      if (NextLine(s)) {
        const std::vector<std::string> items = SplitItems(CompactSpaces(s), ' ');
        double value = 0;
        if (items.size() == 2 && StrToRealOk(items[0], value) && StrToRealOk(items[1], value)) {
          Fail(s, "a seventh line of the cell parameters");
          return;
        }
        GiveBack(s);
      }
      cell = true;
      // The phase's overall temperature factor follows its cell (some
      // summaries put it before): it is taken up to the next block.
      while (NextLine(s)) {
        if (Contains(s, "=> Phase No.") || Contains(s, "==> GLOBAL PARAMETERS") || Contains(s, "==> RELIABILITY") ||
            Contains(s, "BRAGG R-Factors") || Contains(s, "R-Factors and Chi2") || Contains(s, "=> Phase:") ||
            Contains(s, "Fract(%):")) {
          GiveBack(s);
          break;
        }
        if (Contains(s, "=> Overall tem. factor")) {
          if (!OverallFactor(s)) return;
          break;
        }
      }
    } else if (Contains(s, "=> Overall tem. factor")) {
      if (!OverallFactor(s)) return;
    }
  }
  if (!cell && !phaseSeen && engineSummary_) {
    // the engine lists every phase it counts, each with its atoms
    Ends(FormatText("the results of phase %d", p));
    return;
  }
  if (!cell && !phaseSeen) {
    // A phase counted but not listed: it comes back without atoms.
    AddMessage(FormatText("%s: phase %d ends before its cell parameters", sumName_, p));
    return;
  }
  if (engineSummary_ && !atomsListed) {
    // (at the atoms' head where there is one)
    if (atomHead < lines_.size()) FailAt(atomHead, FormatText("phase %d lists no atom", p));
    else Fail(s, FormatText("phase %d lists no atom", p));
    return;
  }
  if (!cell && !noCell) {
    // A phase listed but without its cell: the file is cut.
    Ends(FormatText("the cell parameters of phase %d", p));
    return;
  }
  if (!cell && !pcrRead_) {
    // the cell would be 0: it stands only in the control file
    error_ = FormatText("%s: Error: the summary of integrated intensities lists no cell; phase %d needs its control "
                        "file %s beside it",
                        sumName_, p, pcrName_);
    return;
  }
  if (cell && !overall_ && engineSummary_) {
    // every powder phase lists its overall factor, which its B values need
    Ends(FormatText("the overall temperature factor of phase %d", p));
    return;
  }
  for (int i = 1; i <= v_->AtomCount; ++i) {
    v_->Biso[i] += job_.Bov;
    v_->BisoEsd[i] += job_.BovEsd;
  }
}

void PcrSumReader::ReadSumFraction() {
  job_.Fract = 0;
  std::string s;
  while (NextLine(s)) {
    int p = Pos("Fract(%):", s);
    if (p > 0) {
      double x = 0;
      if (StrToRealOk(DelBlanks(Copy(s, p + 10, 7)), x)) job_.Fract = x / 100;
      return;
    }
    if (Contains(s, "Magnetic R-factor")) return;
  }
}

}  // namespace

int ReadPcrPhase(int mode, const std::string& fileName, int& phase, tvzd& v, TPcrJob& job, tpcrhead& header) {
  PcrSumReader reader(mode, fileName, v, job, header);
  return reader.Read(phase);
}

bool ReadMicSizeStrain(const std::string& fileName, double& size, double& strain) {
  size = 0;
  strain = 0;
  TextFile f;
  if (OpenTextFile(f, fileName, 0) != 0) return true;
  bool haveSize = false, haveStrain = false, damaged = false;
  // The value between the first ":" and the next "(": a value that is there
  // but no number refuses the file (read as 0 it would pass for missing).
  auto value = [&](const std::string& s, double& x) {
    int c = Pos(":", s);
    x = 0;
    if (c == 0) return true;  // "cannot be calculated": no value, which is 0
    std::string rest = Copy(s, c + 1, static_cast<int>(s.size()));
    int b = Pos("(", rest);
    if (b > 0) rest = Copy(rest, 1, b - 1);
    x = 0;
    if (ControlByteIn(rest).empty() && StrToRealOk(DelBlanks(rest), x) && std::isfinite(x)) return true;
    AddMessage(XyLineError(fileName, f.LinesRead(), CompactSpaces(s),
                           "the value \"" + DelBlanks(rest) + "\" is no number"));
    x = 0;
    return false;
  };
  if (f.Eof()) {
    AddMessage(fileName + ": Error: the file is empty");
    return false;
  }
  while (!(haveSize && haveStrain) && !f.Eof()) {
    std::string s = f.ReadLine();
    if (!ControlByteIn(s).empty()) {
      // a text file holds no control byte: a binary or damaged file
      AddMessage(XyLineError(fileName, f.LinesRead(), CompactSpaces(s), ControlByteIn(s)));
      return false;
    }
    double x = 0;
    if (Contains(s, "Average apparent size")) {
      damaged = !value(s, x);
      size = x / 10;
      haveSize = true;
    } else if (Contains(s, "Average maximum strain")) {
      damaged = !value(s, x);
      strain = x;
      haveStrain = true;
    }
    if (damaged) {
      size = strain = 0;
      return false;
    }
  }
  return true;
}

}  // namespace morvelan
