// Fenwarl's band-file reading: WIEN2k .spaghetti*_ene and VASP .vaspka_ene
// band files into the band table, the band-character file, the k-point
// labels (.klist_band, .vaspka_klist), the inverse-mass files and the
// command line.
#include <algorithm>
#include <cmath>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/tools/fenwarl/fenwarl.h"

namespace fenwarl {

using namespace morvelan;

namespace {
// Cuts the first word off rest and returns it as a number, so repeated calls walk along the
// columns of a line. The order of the calls is therefore the order of the columns.
double Word(std::string& rest) {
  std::string w;
  CutHead(rest, w, ' ');
  double v = 0;
  StrToRealOk(w, v);
  return v;
}
// Blanks only (or nothing) remain.
bool OnlyBlanksLeft(TextFile& f) {
  // Eats the blanks and line ends it passes and stops in front of the first other character. The
  // next ReadLine thus starts at text, and blank lines between records never reach the callers.
  while (!f.Eof()) {
    int c = f.Peek();
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return false;
    f.Get();
  }
  return true;
}
}  // namespace

// A cell outside the table reads as 0, so callers can ask for a row or k-point that was never
// stored. Row 0 is the position along the k path, rows 1 to BandCount are the bands, and k-points
// count from 1.
double Fenwarl::E(int row, int k) const {
  if (row < 0 || row >= static_cast<int>(energy_.size())) return 0;
  const auto& r = energy_[row];
  return k >= 0 && k < static_cast<int>(r.size()) ? r[k] : 0;
}

// Grows the table just as far as it is needed and fills gaps with 0. Indexes beyond MaxBands or
// MaxKPoints are dropped without a message; the reader reports them itself.
void Fenwarl::SetE(int row, int k, double v) {
  if (row < 0 || row > MaxBands || k < 0 || k > MaxKPoints) return;
  if (row >= static_cast<int>(energy_.size())) energy_.resize(row + 1);
  if (k >= static_cast<int>(energy_[row].size())) energy_[row].resize(k + 1, 0.0);
  energy_[row][k] = v;
}

// Counters start at 1 and the twelve colours repeat: 13 gives the first again. Adding 12 before
// the second modulo keeps 0 and negative counters inside the table, so 0 gives the last colour.
uint32_t Fenwarl::BandColor(int counter) {
  static const uint32_t colors[12] = {0x000000, 0x0000FF, 0x008000, 0xFF0000, 0xFF00FF, 0x808000,
                                      0x800000, 0xF0CAA6, 0x000080, 0x00FF00, 0x008080, 0x800080};
  return colors[((counter - 1) % 12 + 12) % 12];
}

// For codes 5 and 6 the caller adds the message with the numbers beforehand, and this adds the
// place in the file, so both appear together when the messages are shown.
void Fenwarl::ShowReadError(int code, int line, int kpoint) {
  switch (code) {
    case 2: AddMessage(FormatText("Err%d: %s not found", code, BandFile)); break;
    case 3: AddMessage(FormatText("Err%d: Too many bands, maximum is %d", code, MaxBands)); break;
    case 4: AddMessage(FormatText("Err%d: Too many k-points, maximum is %d", code, MaxKPoints)); break;
    default: break;
  }
  if (code == 5 || code == 6) AddMessage(FormatText("At line:%d, band:%d, kpoint:%d", line, BandCount, kpoint));
  ShowMessages();
}

// Run after the extension is accepted, so choosing a file of another kind leaves the old tables in
// place. The label selections go to -1, which means no row.
void Fenwarl::ClearTables() {
  Memo1.clear();
  energy_.clear();
  CharValues.clear();
  KVector.clear();
  Labels.clear();
  BandNumber.assign(1, 0);
  LabelList1.clear();
  LabelList2.clear();
  LabelSel1 = LabelSel2 = -1;
  BandCount = BandsRead = KPointCount = 0;
  for (std::string& panel : Panels) panel.clear();
}

// Closes the band whose k-points have just been read. It runs at each band header, where the first
// call has no band to close yet, and once more after the last line. The counter is a reference and
// goes back to 0 for the next band.
void Fenwarl::FinishBand(int& kCounter, int line) {
  if (BandsRead > 1 && kCounter != KPointCount) {
    AddMessage(FormatText("Err%d: Unequal number of k-points %d<>%d", 6, kCounter, KPointCount));
    ShowReadError(6, line, kCounter);
  }
  KPointCount = kCounter;
  kCounter = 0;
  if (BandsRead > 0) {
    bool inside = false;
    // One energy strictly between the limits keeps the whole band. With limits -5 and 5, a band
    // running from 4.9 to 8 stays and one that only touches 5 goes.
    for (int k = 1; k <= KPointCount; ++k)
      if (E(BandCount, k) > Emin && E(BandCount, k) < Emax) inside = true;
    // Dropping a band means stepping the count back: the next band gets the same row and
    // overwrites it. BandsRead goes on counting, so file numbers stay right.
    if (!inside) --BandCount;
  }
  Panels[0] = FormatText(">>> Reading bands: %d", BandsRead);
  ProcessMessages();
}

// Works from BandFile, the limits and the shift. The extension picks the format and spin channel,
// the band file fills the tables, and then the character, label and inverse-mass files with the
// same base name or directory are added. Loaded turns true only near the end, so after an early
// return it tells the window that there are no bands to show.
void Fenwarl::ReadBandFiles() {
  Loaded = false;
  std::string dir, name, ext;
  SplitFilePath(BandFile, dir, name, ext);
  BasePath = BandFile.substr(0, BandFile.size() - ext.size());
  BaseName = name;
  Directory = dir;
  // Removes the trailing slash but keeps a lone "/", which is the root directory.
  if (!Directory.empty() && Directory.size() > 1 && Directory.back() == '/') Directory.pop_back();
  if (ext == ".spaghetti_ene") {
    Kind = Wien2k, SpinChannel = 0, CharExt = ".outputsp";
  } else if (ext == ".spaghettiup_ene") {
    Kind = Wien2k, SpinChannel = 1, CharExt = ".outputspup";
  } else if (ext == ".spaghettidn_ene") {
    Kind = Wien2k, SpinChannel = -1, CharExt = ".outputspdn";
  } else if (ext == ".vaspka_ene") {
    Kind = Vasp, SpinChannel = 0, CharExt.clear();
  } else {
    return;  // not a band file: nothing is read
  }
  BandExt = ext;
  ClearTables();
  TextFile f;
  if (f.Open(BasePath + BandExt) != 0) {
    ShowReadError(2);
    return;
  }
  Caption = ChartTitle = FormatText("%s - %s", ProgramLine, BandFile);
  // Subtracted from each energy. For VASP files the first word of the first line replaces EfShift,
  // or 0 if it is no number, so the shift typed in the window acts on WIEN2k files only.
  double reference = EfShift;
  if (Kind == Vasp) {
    std::string first = CompactSpaces(f.ReadLine()), word;
    CutHead(first, word, ' ');
    if (!StrToRealOk(word, reference)) reference = 0;
  }
  int line = 0, kCounter = 0;
  // VASP files carry no header before the first band, so one is made up while line is 0. The
  // second condition lets that happen even if nothing follows the first line.
  while (!f.Eof() || (Kind == Vasp && line == 0)) {
    std::string s = Kind == Vasp && line == 0 ? std::string("  bandindex: 1") : f.ReadLine();
    s = CompactSpaces(s);
    // A blank line at the very end must not count as the start of another VASP band.
    if (s.empty() && f.Eof()) break;
    if (Kind == Vasp) {
      // Brings VASP lines into the WIEN2k form: a blank line becomes a band header, and three
      // zeros stand in for the coordinates, so that path and energy are the fourth and fifth words
      // in both formats.
      s = s.empty() ? std::string("  bandindex: ") : "0 0 0 " + s;
    } else if (s.empty()) {
      continue;  // only non-empty lines are k-points
    }
    ++line;
    if (s.find("bandindex") != std::string::npos) {
      if (BandCount >= static_cast<int>(BandNumber.size())) BandNumber.resize(BandCount + 1, 0);
      // The number is stored before FinishBand may drop the band; a dropped band's entry is then
      // overwritten by the next. If file band 1 is dropped and 2 is kept, entry 1 ends up as 2.
      BandNumber[BandCount] = BandsRead;
      FinishBand(kCounter, line);
      if (BandCount < MaxBands)
        ++BandCount;
      else
        ShowReadError(3);
      ++BandsRead;
      continue;
    }
    if (kCounter < MaxKPoints)
      ++kCounter;
    else
      ShowReadError(4);
    // Columns may run together at a minus sign. "0.5-0.25 1.2E-03" first becomes "0.5 -0.25 1.2E
    // -03", and the next line joins the exponent again to 1.2E-03.
    ReplaceAllText(s, "-", " -");
    ReplaceAllText(s, "E -", "E-");
    s = CompactSpaces(s);
    double kx = Word(s) * BohrToAngstrom, ky = Word(s) * BohrToAngstrom, kz = Word(s) * BohrToAngstrom;
    double kpath = Word(s) * BohrToAngstrom;
    double energy = Word(s) - reference;
    // An exact zero would look the same as the 0 that E returns for a cell that was never filled.
    if (energy == 0) energy = 1e-10;
    // The first band sets the k path for all. Each later band must repeat it exactly, because only
    // one path row is kept; a difference ends the read with no bands.
    if (BandsRead == 1) {
      SetE(0, kCounter, kpath);
    } else if (kpath != E(0, kCounter)) {
      AddMessage(FormatText("Err%d: Unequal X: %7.5f<>%7.5f", 5, E(0, kCounter), kpath));
      ShowReadError(5, line, kCounter);
      f.Close();
      BandCount = 0;
      return;
    }
    SetE(BandCount, kCounter, energy);
    if (static_cast<int>(KVector.size()) <= kCounter) KVector.resize(kCounter + 1);
    KVector[kCounter] = {kx, ky, kz};
  }
  if (BandCount >= static_cast<int>(BandNumber.size())) BandNumber.resize(BandCount + 1, 0);
  BandNumber[BandCount] = BandsRead;
  FinishBand(kCounter, line);
  f.Close();
  // Cuts off the entry of a last band that was dropped, leaving the unused entry 0 and one for
  // each band.
  BandNumber.resize(std::max(BandCount + 1, 1));
  Panels[0] = FormatText("Read bands: %d", BandsRead);
  Panels[2] = FormatText("k-points: %d", KPointCount);
  SeriesActive.assign(BandCount, true);
  BandsToSeries();
  MstarMarks.clear();
  Parabola.clear();
  KPointMarks.clear();
  FermiLine.clear();
  ProcessMessages();
  if (SaveBands()) Panels[1] = FormatText("Saved bands: %d", BandCount);
  // The companion files come after the bands, because the labels take their positions from row 0
  // and their limit from KPointCount.
  if (Kind == Wien2k) {
    ReadCharacterFile();
    ReadKlistBand();
  } else {
    ReadVaspLabels();
  }
  SaveBandLabels();
  Loaded = true;
  BuildDerivativeChart();
  FillLabelTable(Memo3);
  Memo4.clear();
  ReadInverseMassFiles();
}

// A missing character or label file leaves its tables empty and the read goes
// on; it is named in the status bar rather than in a message box per file,
// which stopped every start on a band file without them.
void Fenwarl::NoteMissingCompanion(const std::string& path) {
  // Adds to one status text, for instance "not found: a.outputsp, a.klist_band". ClearTables
  // empties it at the next read.
  std::string dir, name, ext;
  SplitFilePath(path, dir, name, ext);
  Panels[6] += (Panels[6].empty() ? "not found: " : ", ") + name + ext;
}

void Fenwarl::ReadCharacterFile() {
  std::string path = BasePath + CharExt;
  TextFile f;
  if (f.Open(path) != 0) {
    NoteMissingCompanion(path);
    return;
  }
  std::string s;
  bool seen = false;
  while (!f.Eof()) {
    s = f.ReadLine();
    bool both = s.find("band") != std::string::npos && s.find("char-min/max") != std::string::npos;
    if (both) seen = true;
    // Skips to the first line after the run of header lines. That line is already in s, so the
    // loop below handles it before it reads another.
    if (seen && !both) break;
  }
  int k = 0;
  for (;;) {
    ReplaceAllText(s, "-", " -");
    s = CompactSpaces(s);
    // Three blanks mean four words, and then the first is the k-point; shorter lines belong to the
    // k-point before. "2 5 -0.3 0.8" stores band 5 at k-point 2, and a following "6 0.1 0.4"
    // stores band 6 at the same one.
    if (std::count(s.begin(), s.end(), ' ') == 3) {
      std::string w;
      CutHead(s, w, ' ');
      StrToIntOk(w, k);
    }
    std::string w;
    int band = 0;
    CutHead(s, w, ' ');
    StrToIntOk(w, band);
    if (k >= 1 && k <= MaxKPoints && band >= 1 && band <= MaxBands) {
      double e = Word(s), q = Word(s);
      CharValues[{band, k}] = {e, q};
    }
    if (f.Eof()) break;
    s = f.ReadLine();
    // A line with anything but digits, signs, points and blanks ends the table.
    if (s.find_first_not_of("+-.0123456789 ") != std::string::npos) break;
  }
}

// Line n of the file belongs to k-point n, so lines without a label are counted too. Reading stops
// at END or when the k-points of the band file are used up.
void Fenwarl::ReadKlistBand() {
  std::string path = BasePath + ".klist_band";
  TextFile f;
  if (f.Open(path) != 0) {
    NoteMissingCompanion(path);
    return;
  }
  int counter = 0;
  std::string s;
  while (counter < KPointCount && s.find("END") == std::string::npos && !f.Eof()) {
    s = f.ReadLine();
    ++counter;
    // A label starts in the first column; a leading blank marks a k-point without a name.
    if (s.empty() || s[0] == ' ' || s.find("END") != std::string::npos) continue;
    if (static_cast<int>(Labels.size()) >= MaxLabels) continue;
    KLabel l;
    l.index = counter;
    l.k = E(0, counter);
    std::string rest = CompactSpaces(s), word;
    CutHead(rest, word, ' ');
    l.text = word;
    l.shortText = word.substr(0, 1);
    std::string listText = "GAMMA";
    if (word != "GAMMA") {
      // The braces guarantee that the calls run from left to right, so the three coordinates are
      // taken in order and the divisor after them.
      double v[3] = {Word(rest), Word(rest), Word(rest)};
      double divisor = Word(rest);
      std::string t = l.shortText + "(";
      // "X 1 0 0 2" gives 0.5, 0.0 and 0.0, thus "X(0.5 0.0 0.0 )", which the replacements below
      // shorten to "X(0.5 0 0)". A zero divisor leaves the coordinates undivided.
      for (double x : v) t += FormatText("%2.1f ", RoundDec(divisor != 0 ? x / divisor : x, 1));
      t += ")";
      for (const char* z : {".0", ".O"}) ReplaceAllText(t, z, "");
      ReplaceAllText(t, " )", ")");
      l.shortText = listText = t;
    }
    Labels.push_back(l);
    LabelList1.push_back(listText);
    LabelList2.push_back(listText);
  }
  // Preselects the first two labels, so that Zoom k-p has a valid range at once.
  if (!LabelList1.empty()) LabelSel1 = 0;
  if (LabelList2.size() > 1) LabelSel2 = 1;
}

// Looks for a label file with the band file's base name, then for the general name in the same
// directory. If neither opens, the labels stay empty and the status bar says nothing.
void Fenwarl::ReadVaspLabels() {
  std::string path = BasePath + ".vaspka_klist";
  if (!FileExists(path)) path = Directory.empty() ? std::string("VASP.vaspka_klist") : JoinPath(Directory, "VASP.vaspka_klist");
  TextFile f;
  if (f.Open(path) != 0) return;
  f.ReadLine();
  while (!OnlyBlanksLeft(f) && static_cast<int>(Labels.size()) < MaxLabels) {
    std::string rest = CompactSpaces(f.ReadLine()), word;
    CutHead(rest, word, ' ');
    double k = 0;
    StrToRealOk(rest, k);
    KLabel l;
    // Same conversion as the path in row 0, so the labels line up with the bands.
    l.k = k * BohrToAngstrom;
    l.text = l.shortText = word;
    Labels.push_back(l);
  }
}

// Reads one file into its own slots of the shared InverseMass records, keyed by the line within a
// block and the block. Returns false only when the file cannot be opened; in that case MassStats
// keeps its old values.
bool Fenwarl::ReadInverseMassFile(const std::string& path, int firstSlot, int values) {
  TextFile f;
  if (f.Open(path) != 0) return false;
  MassStats = InverseMassStats();
  int block = 1, lines = 0;
  bool first = true;
  while (!OnlyBlanksLeft(f)) {
    std::string s = f.ReadLine();
    ProcessMessages();
    if (s.rfind("# KP:", 0) == 0) {
      if (first) {
        MassStats.smallest = MassStats.largest = lines;
        first = false;
      } else {
        MassStats.smallest = std::min(MassStats.smallest, lines);
        MassStats.largest = std::max(MassStats.largest, lines);
      }
      ++block;
      lines = 0;
      if (OnlyBlanksLeft(f)) break;
      s = f.ReadLine();
    }
    // Comment lines do not count, since the line count serves as the band number.
    if (s.rfind("# ", 0) == 0) continue;
    ++lines;
    // Lines before the first block marker, or beyond the table's limits,
    // are counted but not stored.
    if (lines > MaxBands || block > MaxKPoints) continue;
    std::string rest = CompactSpaces(s), w;
    CutHead(rest, w, ' ');
    auto& slots = InverseMass[{lines, block}];
    // The row's first word was cut off above and is not kept; the values after it go into
    // consecutive slots.
    for (int i = 0; i < values; ++i) slots[firstSlot + i] = Word(rest);
  }
  MassStats.blocks = block;
  MassStats.lastBlockHasLines = lines > 0;
  return true;
}

// Without the "pr" file the other three are not looked for either. The spin channel selects the
// name: channel 1 reads "minv_pr-up.dat", channel -1 "minv_pr-dn.dat".
void Fenwarl::ReadInverseMassFiles() {
  if (Kind != Wien2k) return;
  std::string suffix = SpinChannel == 1 ? "-up" : SpinChannel == -1 ? "-dn" : "";
  auto name = [&](const char* kind) { return FormatText("minv_%s%s.dat", kind, suffix); };
  auto full = [&](const std::string& n) { return Directory.empty() ? n : JoinPath(Directory, n); };
  if (!FileExists(full(name("pr")))) {
    Panels[3] = FormatText("%s not found", name("pr"));
    return;
  }
  struct Item {
    const char* kind;
    int slot, values, panel;
  };
  // The slots fit together without overlap: 1 to 3, 4 to 9, 10 and 11. "pr" comes last, so
  // MassStats describes it after the loop.
  for (const Item& it : {Item{"c", 10, 1, 4}, Item{"d", 11, 1, 4}, Item{"ij", 4, 6, 4}, Item{"pr", 1, 3, 3}}) {
    std::string n = name(it.kind);
    Panels[it.panel] = FormatText(">>> Reading %s", n);
    if (ReadInverseMassFile(full(n), it.slot, it.values))
      Panels[it.panel] = FormatText("%s b:%d/%d k:%d", n, MassStats.smallest, MassStats.largest, MassStats.blocks);
  }
}

// The first argument is the band file; numbers and options follow. Settings go straight into the
// fields, while what the window must do comes back in the result. Unknown options are passed over.
CommandLineActions Fenwarl::ParseCommandLine(const std::vector<std::string>& args) {
  CommandLineActions act;
  QtlFactor = 1.0;
  if (args.empty()) return act;
  act.file = true;
  BandFile = args[0];
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A dash counts as an option only before a letter, so "-5" remains a number and can be the
    // lower energy limit.
    bool option = a.size() >= 2 && a[0] == '-' && std::isalpha(static_cast<unsigned char>(a[1]));
    if (!option) {
      double v = 0;
      // positions count in the whole command line (the band file is 1)
      if (i == 1 && StrToRealOk(a, v)) Emin = v;
      if (i == 2 && StrToRealOk(a, v)) Emax = v;
      if (i == 3 && StrToRealOk(a, v)) EfShift = v;
      continue;
    }
    const std::string o = LowerCase(a);
    const bool hasValue = i + 1 < args.size();
    if (o == "-bandcrossshow") act.show = true;
    // Each of the three options includes the one before it: running also shows the panel, and
    // exiting also runs.
    if (o == "-bandcrossrun") act.show = act.run = true;
    if (o == "-bandcrossexit") act.show = act.run = act.exit = true;
    if (o == "-bandcrosscheckderiv" && hasValue) {
      CheckDerivation = true;
      int g = 0;
      // A gap outside 1 to 5 is ignored, but the check stays on and the value is still skipped, so
      // it is not taken for an energy limit.
      if (StrToIntOk(args[i + 1], g) && g >= 1 && g <= 5) PointsGap = g;
      ++i;
    } else if (o == "-bandcrossgap" && hasValue) {
      double v = 0;
      // Checked as a number but kept as text, so the window shows the gap as it was typed.
      if (StrToRealOk(args[i + 1], v)) CrossGapText = args[i + 1];
      ++i;
    } else if (o == "-rqtl" && hasValue) {
      double v = 0;
      if (StrToRealOk(args[i + 1], v) && v > 0) QtlFactor = v;
      ++i;
    }
  }
  return act;
}

}  // namespace fenwarl
