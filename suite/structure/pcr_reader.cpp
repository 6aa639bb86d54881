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
#include <sys/stat.h>
#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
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

class PcrSumReader {
public:
  PcrSumReader(int mode, const std::string& fileName, tvzd& v, TPcrJob& job, tpcrhead& header)
      : mode_(mode), fileName_(fileName), v_(v), job_(job), header_(header), saved_(std::make_unique<tvzd>()) {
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
  void GiveBack(const std::string& s) {
    pending_ = s;
    hasPending_ = true;
  }
  bool AtEnd() { return !hasPending_ && f_.Eof(); }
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
  void SkipScatteringFactorLines();
  void SkipInstrumentLines();
  void ReadPcrSumPhases(int k);
  bool ReadPcrHeader();
  void ReadPcrPhaseBlock(int p);
  // The atoms of phase p as the kind of phase (Jbt) lays them out; false
  // (with the reason in refused_) for a layout the reader does not follow.
  bool ReadPcrAtoms(int p, int count);
  bool pcrCut_ = false;  // the chosen phase of the control file ended before its cell
  // The job's kind: Cry (0 a powder pattern, else integrated intensities)
  // and the x axis Uni of the pattern, which lay out the header.
  int cry_ = 0, uni_ = 0;
  std::string refused_;  // why the control file's phase cannot be read (empty: it can)
  std::string pending_;
  bool hasPending_ = false;
  void CountSumPhases();
  void ReadSumPhase(int p);
  void ReadSumFraction();
  void SavePhase() {
    CopyVzd(*saved_, v_);
    savedJob_ = job_;
  }
  void RestorePhase() {
    CopyVzd(v_, *saved_);
    job_ = savedJob_;
  }
  void ApplyReplacement(int i) {
    if (!replacement_[i - 1].empty()) v_.SpaceGroup = replacement_[i - 1];
  }
  void SetPhaseText(int i) {
    phaseList_[i - 1] = FormatText("%d: %s  Atoms=%d  Z=%1.0f  %s", i, DelBlanks(v_.SpaceGroup.str()), v_.AtomCount,
                                   job_.ATZ, CutUtf8(v_.Title.str(), 32));
  }

  int mode_;
  std::string fileName_, pcrName_, sumName_;
  tvzd& v_;
  TPcrJob& job_;
  tpcrhead& header_;
  std::unique_ptr<tvzd> saved_;
  TPcrJob savedJob_;
  TextFile f_;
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
  if (hasPending_) {
    s = pending_;
    hasPending_ = false;
    return true;
  }
  if (f_.Eof()) {
    s.clear();
    return false;
  }
  s = f_.ReadLine();
  return true;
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

// The lines of the added scattering factors: a species line each, then for
// X-ray species their form-factor table (lines of nine values up to one
// with a third value, or pairs up to x = -100 for a negative count).
void PcrSumReader::SkipScatteringFactorLines() {
  const int n = header_.Nsc;
  const int job = Magnitude(header_.Job);
  const bool neutron = job == 1 || job == 3;
  for (int e = 0; e < std::min(Magnitude(n), 30) && !AtEnd(); ++e) {
    std::string s = CompactSpaces(NextDataLine()), species;
    CutHead(s, species, ' ');
    s = PrepareNumberList(s);
    NextReal(s);
    NextReal(s);
    const int type = NextInt(s);
    if ((type == 0 && neutron) || type == 2) continue;
    for (int k = 0; k < 60 && !AtEnd(); ++k) {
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
void PcrSumReader::SkipInstrumentLines() {
  std::string s = PrepareNumberList(NextDataLine());
  header_.Zero = NextReal(s);
  header_.ZeroCode = NextReal(s);
  header_.Sycos = NextReal(s);
  header_.SycosCode = NextReal(s);
  int more = 0;
  if (uni_ != 1 || header_.Npr == 10) {
    for (int i = 0; i < 4; ++i) NextReal(s);
    more = NextInt(s);
  }
  if (header_.Npr == 10) SkipDataLines(2);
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
  switch (header_.Nba) {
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

  // The scan over all phases fills the records; a choice cancelled or a file
  // without phases gives them back as they were, so a structure on screen
  // is not replaced by a phase nobody chose.
  auto original = std::make_unique<tvzd>();
  CopyVzd(*original, v_);
  const TPcrJob originalJob = job_;
  const tpcrhead originalHeader = header_;
  auto nothingRead = [&] {
    CopyVzd(v_, *original);
    job_ = originalJob;
    header_ = originalHeader;
    return 2;
  };
  // The scan is silent: the reading pass repeats the messages of the phases
  // up to the one chosen, so each problem is reported once.
  const MessageCollectorType messagesBefore = MessageCollector;
  header_.Nph = 0;
  ReadPcrSumPhases(0);
  if (header_.Nph <= 0) return nothingRead();
  if (header_.Nph == 1) phase = 1;
  else if (phase == 0) {
    std::vector<std::string> items(phaseList_.begin(), phaseList_.begin() + header_.Nph);
    phase = ChoosePhaseFromList(fileName_, items);
    if (phase == 0) return nothingRead();
  }
  if (phase < 1 || phase > header_.Nph) phase = 1;
  MessageCollector = messagesBefore;
  pcrCut_ = false;
  ReadPcrSumPhases(phase);
  if (job_.ZValue > 0) v_.FormulaUnits = job_.ZValue;
  else v_.FormulaUnits = job_.ATZ >= 1000 ? job_.ATZ / 1000 : job_.ATZ;
  v_.GroupName = v_.SpaceGroup.str();
  return pcrCut_ ? 1 : 0;
}

void PcrSumReader::ReadPcrSumPhases(int k) {
  for (auto& r : replacement_) r.clear();
  pcrRead_ = false;
  int n = k;
  if (pcrUsed_ && f_.Open(pcrName_) == 0) {
    hasPending_ = false;
    bool usable = true;
    if (ReadPcrHeader()) {
      if (k == 0) n = header_.Nph;
      for (int i = 1; i <= n; ++i) {
        ClearVzd(v_);
        v_.FileName = fileName_;
        InitPcrJob(job_);
        refused_.clear();
        ReadPcrPhaseBlock(i);
        if (!refused_.empty()) {
          // A phase whose layout is not followed ends the file's phases
          // there: those before it are offered, it and any after it not.
          AddMessage(refused_);
          if (k == 0) header_.Nph = n = i - 1;
          usable = k == 0 && i > 1;
          ClearVzd(v_);
          v_.FileName = fileName_;
          break;
        }
        ApplyReplacement(i);
        SavePhase();
        SetPhaseText(i);
      }
      if (usable) {
        if (k > 0) SetLoadStatus(4);
        pcrRead_ = true;
      }
    }
    f_.Close();
  }
  if (sumUsed_ && f_.Open(sumName_) == 0) {
    hasPending_ = false;
    CountSumPhases();
    if (!pcrRead_ && k == 0) n = header_.Nph;
    for (int i = 1; i <= n; ++i) {
      if (pcrRead_) {
        RestorePhase();
      } else {
        ClearVzd(v_);
        v_.FileName = ChangeFileExt(fileName_, "");
        InitPcrJob(job_);
      }
      ReadSumPhase(i);
      ApplyReplacement(i);
      if (v_.AtomCount > 0) SavePhase();
      else RestorePhase();
      if (!pcrRead_) SetPhaseText(i);
    }
    for (int i = 1; i <= n; ++i) ReadSumFraction();
    f_.Close();
    if (k > 0) SetLoadStatus(pcrRead_ ? 6 : 5);
  }
}

bool PcrSumReader::ReadPcrHeader() {
  std::string s;
  NextLine(s);
  if (StartsWith(s, "COMM")) s.erase(0, 4);
  header_.Comm = CompactSpaces(s);
  s = CompactSpaces(NextDataLine());
  // Files of several patterns have a different header; they are not read.
  if (StartsWith(s, "NPATT")) return false;
  for (int32_t* x : {&header_.Job, &header_.Npr, &header_.Nph, &header_.Nba, &header_.Nex, &header_.Nsc, &header_.Nor})
    *x = NextInt(s);
  SkipFields(s, 1);  // Dum
  const int iwg = NextInt(s);
  SkipFields(s, 1);  // Ilo
  header_.Ias = NextInt(s);
  header_.Res = NextInt(s);
  SkipFields(s, 2);  // Ste, Nre
  cry_ = NextInt(s);
  uni_ = NextInt(s);
  // A Laue pattern is one of integrated intensities. A job of integrated
  // intensities (single crystal, Monte Carlo, simulated annealing) has no
  // resolution file, wavelength, background or instrument lines.
  if (uni_ == 10 && cry_ == 0) cry_ = 1;
  const bool integrated = cry_ != 0;
  if (header_.Nph > MaxPcrPhases) header_.Nph = MaxPcrPhases;
  if (iwg == 3)
    while (DirectiveLine("WGHT") || DirectiveLine("Wght") || DirectiveLine("wght")) {
    }
  if (header_.Res != 0 && !integrated) SkipDataLines(1);
  s = PrepareNumberList(NextDataLine());  // the output switches
  if (NextInt(s) == -2) SkipDataLines(1);  // Ipr -2: the name of the profile-points file
  if (uni_ == 10) {
    SkipLaueBlock();
  } else if (!integrated) {
    s = PrepareNumberList(NextDataLine());
    if (uni_ == 1 || uni_ == 2) {
      header_.Bkpos = NextReal(s);
      header_.Wdt = NextReal(s);
    } else {
      for (double* x : {&header_.Lambda1, &header_.Lambda2, &header_.Ratio, &header_.Bkpos, &header_.Wdt,
                        &header_.Cthm, &header_.muR, &header_.AsyLim, &header_.Rpolarz})
        *x = NextReal(s);
    }
    DirectiveLine("VARY");
    DirectiveLine("FIX");
  }
  s = PrepareNumberList(NextDataLine());
  header_.NCY = NextInt(s);
  header_.Eps = NextReal(s);
  for (int i = 0; i < 4; ++i) header_.Relax = NextReal(s);
  header_.Thmin = NextReal(s);
  header_.Step = NextReal(s);
  header_.Thmax = NextReal(s);
  header_.PSD = NextReal(s);
  header_.Sent0 = NextReal(s);
  if (!integrated) {
    if (header_.Nba > 1 || header_.Nba < -5) SkipDataLines(std::min(Magnitude(header_.Nba), 377));
    SkipDataLines(std::clamp(header_.Nex, 0, 30));
  }
  SkipScatteringFactorLines();
  s = CompactSpaces(NextDataLine());
  header_.NRefined = NextInt(s);
  if (!integrated) SkipInstrumentLines();
  return true;
}

// The charge of an atom from its scattering-type code (CU+2 -> 2, O-1 -> -1),
// else from the element of its label.
double ChargeOfTypeCode(const std::string& code, const std::string& label) {
  std::string digits;
  for (char c : code)
    if (c == '-' || (c >= '0' && c <= '9')) digits.push_back(c);
  double q = 0;
  StrToRealOk(digits, q);
  if (q != 0) return q;
  std::string l = label;
  std::string e = ElementFromLabel(l);
  if (e == "O" || e == "S") return -2;
  if (e == "N" || e == "P") return -3;
  if (e == "C" || e == "Si") return -4;
  return 0;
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
  for (int i = 1; i <= count; ++i) {
    std::string s = CompactSpaces(NextDataLine());
    std::string label, code;
    CutHead(s, label, ' ');
    CutHead(s, code, ' ');
    v_.Label[i] = Copy(label, 1, 4);
    v_.Charge[i] = ChargeOfTypeCode(code, v_.Label[i].str());
    if (!nuclear) SkipFields(s, 2);  // Mag, Vek
    s = PrepareNumberList(s);
    for (int k = 0; k < 3; ++k) v_.Xyz[i][k] = NextReal(s);
    v_.Biso[i] = NextReal(s);
    v_.SiteOcc[i] = NextReal(s);
    int e = 0, extra = 0;
    if (nuclear) {
      if (!s.empty()) {
        SkipFields(s, 2);
        e = s.empty() ? 2 : NextInt(s);
      }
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
      for (int k = 0; k < 3; ++k) v_.Moment[i][k] = NextReal(s);
      v_.Magnetic = true;
      e = 2;
    }
    SkipLines(1);
    v_.XyzEsd[i] = {0, 0, 0};
    v_.BisoEsd[i] = 0;
    v_.SiteOccEsd[i] = 0;
    if (e == 2) {
      std::string line;
      NextLine(line);
      line = PrepareNumberList(line);
      if (i <= MaxAnisoAtoms) {
        for (int k = 0; k < 6; ++k) v_.Aniso[i][k] = static_cast<float>(NextReal(line));
        v_.AnisoIsBeta[i] = true;
      }
      SkipLines(1);
    }
    SkipDataLines(extra);
    v_.AtomCount = i;
  }
  return true;
}

void PcrSumReader::ReadPcrPhaseBlock(int p) {
  // The title is the next line that is not empty and does not begin with
  // "!": a line of blanks is an empty title (the engine takes its name line
  // whole), not a comment.
  std::string t;
  while (NextLine(t) && (t.empty() || t[0] == '!')) {
  }
  v_.Title = CompactSpaces(t);
  v_.Comment = header_.Comm;
  std::string title = v_.Title.str();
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
  s = PrepareNumberList(s);
  int count = NextInt(s);
  SkipFields(s, 2);
  job_.Pr1 = NextReal(s);
  job_.Pr2 = NextReal(s);
  job_.Pr3 = NextReal(s);
  job_.Jbt = NextInt(s);
  job_.Irf = NextInt(s);
  int isy = NextInt(s);
  SkipFields(s, 2);
  double atz = NextReal(s);
  SkipFields(s, 1);  // Nvk
  int npr = NextInt(s);
  int more = NextInt(s);
  if (npr == 0) npr = header_.Npr;
  // A negative count is refused like one above the record's capacity.
  if (count > MaxAtoms || count < 0) {
    ReportPcrError(3);
    v_.AtomCount = 0;
    return;
  }
  job_.ATZ = atz == 0 ? 1.0 : atz;
  int jvi = 0, jdi = 0, domains = 0;
  if (more > 0) {
    s = PrepareNumberList(NextDataLine());
    jvi = NextInt(s);
    jdi = NextInt(s);
    SkipFields(s, 11);
    domains = NextInt(s);
  }
  if (more > 0 && (jdi == 3 || jdi == 4)) {
    // the bond-valence lines: limits and "BVS", then counts and two name lines
    std::string b = CompactSpaces(NextDataLine()), w;
    for (int i = 0; i < 3; ++i) CutHead(b, w, ' ');
    if (UpperCase(w) == "BVS") SkipDataLines(3);
  }
  s = CompactSpaces(NextDataLine());
  int lt = Pos("<", s);
  v_.SpaceGroup = ControlFileGroupSymbol(TrimRightSpaces(lt > 0 ? Copy(s, 1, lt - 1) : s));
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
    if (UpperCase(DelBlanks(v_.SpaceGroup.str())) == "P-1" && cen == 1 && nsym == 1) replacement_[p - 1] = "P 1";
    // basis functions of Isy -2: one line per function, two for complex ones
    const int perOperator = isy == -2 ? std::min(Magnitude(magMat), 48) * (magMat < 0 ? 2 : 1) : std::clamp(magMat, 0, 48);
    for (int i = 0; i < nsym && !AtEnd(); ++i) {
      SkipDataLines(1);
      SkipDataLines(perOperator);
    }
    if (magMat != 0) v_.Magnetic = true;
  }
  if (!ReadPcrAtoms(p, count)) {
    v_.AtomCount = 0;
    return;
  }
  v_.AtomCount = count;
  if (jdi == 2 || jdi == -2) SkipDataLines(3);  // the cell transformation
  // Integrated intensities (a job of them, or a phase given by them) have
  // scale, extinction, cell and wavelength-fraction lines instead of the
  // powder profile.
  const bool crystal = cry_ != 0 || job_.Irf == 4 || job_.Irf == -4;
  if (crystal) {
    s = PrepareNumberList(NextDataLine());
    job_.Scale = NextReal(s);
    for (int k = 0; k < 5; ++k) NextReal(s);
    const int nscale = domains != 0 ? 0 : NextInt(s);
    SkipLines(1);
    const int n = std::max(nscale, job_.Irf == 4 || job_.Irf == -4 ? domains : 0);
    if (n >= 7) SkipDataLines(n >= 19 ? 6 : n >= 13 ? 4 : 2);
    SkipDataLines(2);  // extinction
    job_.Shape1 = job_.Bov = job_.Str1 = job_.Str2 = job_.Str3 = 0;
    job_.StrainModel = job_.SizeModel = 0;
  } else {
    s = PrepareNumberList(NextDataLine());
    for (double* x : {&job_.Scale, &job_.Shape1, &job_.Bov, &job_.Str1, &job_.Str2, &job_.Str3}) *x = NextReal(s);
    job_.StrainModel = NextInt(s);
    for (int i = 1; i <= v_.AtomCount; ++i) v_.Biso[i] += job_.Bov;
    SkipLines(1);
    s = PrepareNumberList(NextDataLine());
    for (double* x : {&job_.U, &job_.V, &job_.W, &job_.X, &job_.Y, &job_.GauSiz, &job_.LorSiz}) *x = NextReal(s);
    job_.SizeModel = NextInt(s);
    SkipLines(1);
    if (npr == 11 || uni_ == 1) SkipDataLines(2);  // the second set of width terms
  }
  s = PrepareNumberList(NextDataLine());
  if (s.empty() && AtEnd()) {
    // A file cut before the cell: its atoms (if any) stand in no cell, and
    // those the phase counts but the file lost were made at the origin.
    AddMessage(FormatText("%s: phase %d ends before its cell parameters", pcrName_, p));
    pcrCut_ = true;
  }
  for (int k = 0; k < 3; ++k) v_.CellLen[k] = NextReal(s);
  for (int k = 0; k < 3; ++k) v_.CellAng[k] = NextReal(s);
  v_.CellLenEsd = {0, 0, 0};
  v_.CellAngEsd = {0, 0, 0};
  SkipLines(1);
  if (crystal) {
    SkipDataLines(2);
    return;
  }
  s = PrepareNumberList(NextDataLine());
  for (double* x : {&job_.Pref1, &job_.Pref2, &job_.Asy1, &job_.Asy2, &job_.Asy3, &job_.Asy4}) *x = NextReal(s);
  SkipLines(1);
  if (job_.StrainModel == 7) SkipLines(1);
  if (job_.SizeModel >= 15) {
    SkipDataLines(1);
    SkipLines(1);
    if (job_.SizeModel == 15 || job_.SizeModel == 16 || job_.SizeModel == 21) {
      SkipDataLines(1);
      SkipLines(1);
    }
  }
  if (job_.SizeModel == 1 || job_.SizeModel == -1) SkipDataLines(1);
}

void PcrSumReader::CountSumPhases() {
  header_.Nph = 0;
  std::string s;
  bool results = false;
  while (NextLine(s)) {
    if (Contains(s, "==> RESULTS OF REFINEMENT")) {
      results = true;
      break;
    }
    if (Contains(s, "for phase:") && header_.Nph < MaxPcrPhases) ++header_.Nph;
  }
  if (!results) SetLoadStatus(7);
}

void PcrSumReader::ReadSumPhase(int p) {
  v_.AtomCount = 0;
  if (f_.Eof()) return;
  std::string s;
  bool cell = false, tooMany = false;
  while (!cell && NextLine(s)) {
    if (Contains(s, "=> Phase No.")) {
      v_.SpaceGroup = TrimRightSpaces(Copy(s, 58, static_cast<int>(s.size())));
      v_.Title = TrimRightSpaces(Copy(s, 18, 40));
    } else if (Contains(s, "==> ATOM PARAMETERS")) {
      while (NextLine(s) && CompactSpaces(s).empty()) {
      }
      int n = 0;
      while (NextLine(s)) {
        std::string a = CompactSpaces(ReplaceChars(s, "()", ' '));
        if (a.empty()) break;
        // The record holds MaxAtoms atoms: the phase is cut there.
        if (n == MaxAtoms) {
          if (!tooMany) ReportPcrError(3);
          tooMany = true;
          continue;
        }
        ++n;
        std::string label;
        CutHead(a, label, ' ');
        v_.Label[n] = PadTo(Copy(label, 1, 4), 4);
        for (int k = 0; k < 3; ++k) {
          v_.Xyz[n][k] = NextReal(a);
          v_.XyzEsd[n][k] = NextReal(a) / 100000;
        }
        v_.Biso[n] = NextReal(a);
        v_.BisoEsd[n] = NextReal(a) / 1000;
        double occ = NextReal(a);
        v_.SiteOccEsd[n] = NextReal(a) / 1000;
        if (!pcrRead_) v_.SiteOcc[n] = occ;
        v_.AtomCount = n;
      }
    } else if (Contains(s, "Anisotropic Betas*1E04")) {
      SkipLines(4);
      for (int n = 1; n <= v_.AtomCount && !f_.Eof(); ++n) {
        SkipLines(1);
        NextLine(s);
        if (n > MaxAnisoAtoms) continue;  // the record keeps 100 anisotropic atoms
        std::string a = PrepareNumberList(s);
        for (int k = 0; k < 6; ++k) v_.AnisoEsd[n][k] = static_cast<float>(NextReal(a) / 10000);
      }
    } else if (Contains(s, "MAGNETIC MOMENT PARAMETERS")) {
      SkipLines(3);
      for (int n = 1; n <= v_.AtomCount && !f_.Eof(); ++n) {
        NextLine(s);
        std::string a = PrepareNumberList(ReplaceChars(Copy(s, 6, static_cast<int>(s.size())), "()", ' '));
        for (int k = 0; k < 3; ++k) {
          v_.Moment[n][k] = NextReal(a);
          v_.MomentEsd[n][k] = NextReal(a) / 1000;
        }
      }
    } else if (Contains(s, "=> Cell parameters")) {
      for (int k = 0; k < 6; ++k) {
        NextLine(s);
        std::string a = PrepareNumberList(s);
        double value = NextReal(a), esd = NextReal(a);
        if (k < 3) {
          v_.CellLen[k] = value;
          v_.CellLenEsd[k] = esd;
        } else {
          v_.CellAng[k - 3] = value;
          v_.CellAngEsd[k - 3] = esd;
        }
      }
      cell = true;
    } else if (Contains(s, "=> Overall tem. factor")) {
      int c = Pos(":", s);
      std::string a = CompactSpaces(Copy(s, c + 1, static_cast<int>(s.size())));
      job_.Bov = NextReal(a);
      job_.BovEsd = NextReal(a);
    }
  }
  if (!cell) {
    // Without its cell the phase is incomplete: the overall factor is not added.
    AddMessage(FormatText("%s: phase %d ends before its cell parameters", sumName_, p));
    return;
  }
  for (int i = 1; i <= v_.AtomCount; ++i) {
    v_.Biso[i] += job_.Bov;
    v_.BisoEsd[i] += job_.BovEsd;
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

void ReadMicSizeStrain(const std::string& fileName, double& size, double& strain) {
  size = 0;
  strain = 0;
  TextFile f;
  if (OpenTextFile(f, fileName, 0) != 0) return;
  bool haveSize = false, haveStrain = false;
  auto value = [](const std::string& s) {
    int c = Pos(":", s);
    std::string rest = Copy(s, c + 1, static_cast<int>(s.size()));
    int b = Pos("(", rest);
    if (b > 0) rest = Copy(rest, 1, b - 1);
    double x = 0;
    StrToRealOk(DelBlanks(rest), x);
    return x;
  };
  while (!(haveSize && haveStrain) && !f.Eof()) {
    std::string s = f.ReadLine();
    if (Contains(s, "Average apparent size")) {
      size = value(s) / 10;
      haveSize = true;
    } else if (Contains(s, "Average maximum strain")) {
      strain = value(s);
      haveStrain = true;
    }
  }
}

}  // namespace morvelan
