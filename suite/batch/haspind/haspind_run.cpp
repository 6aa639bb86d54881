// Haspind's run from start to end: options, input list, loading one listed
// structure by its file kind, the order of the table builders and the
// console end.
#include <cctype>
#include <filesystem>
#include <iostream>
#include <strings.h>

#include "suite/batch/haspind/haspind.h"
#include "suite/batch/list_cif.h"
#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/bond_valence.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/pcr_reader.h"
#include "suite/structure/rpa_file.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vasp_box_jana.h"
#include "suite/structure/vzd_file.h"
#include "suite/structure/vze_file.h"
#include "suite/structure/wien2k_struct.h"

namespace haspind {

using namespace morvelan;

namespace {

// The messages that the shared readers queue, written to standard output
// (the foundation's console prompter writes to the error stream).
class ConsolePrompter : public ScriptedPrompter {
public:
  // Returns mrOk at once, so a queued message is printed and the batch run goes on without waiting
  // for an answer.
  int MessageDlg(const std::string& text, MsgDlgType, unsigned, const std::string&) override {
    std::string lines = text;
    // The search resumes one character past the newline just put in, so replaced text is not
    // scanned again.
    for (size_t p = lines.find(LineBreak); p != std::string::npos; p = lines.find(LineBreak, p + 1))
      lines.replace(p, LineBreak.size(), "\n");
    Say(lines);
    return mrOk;
  }
};

// Positions count from 1 and 0 means absent. Used as an index into the string, which counts from
// 0, the same number therefore points at the character after the letter.
int LetterPos(const std::string& s, char letter) { return Pos(std::string(1, letter), s); }
bool Has(const std::string& s, char letter) { return LetterPos(s, letter) > 0; }

}  // namespace

// Writes to Haspind.Out when one is set, which lets a caller capture the console text. The flush
// after each line shows progress while long tables are built.
void Say(const std::string& line) {
  std::ostream& out = Haspind.Out ? *Haspind.Out : std::cout;
  out << line << '\n';
  out.flush();
}

std::string TableDateTime() { return FormatDateTime("dd.mm.yyyy hh:nn", Now()); }

// Entries are numbered from 1 here, as in the console lines. There is no range check, so i must
// lie between 1 and the number of list entries.
std::string RowName(int i) {
  const ListEntry& e = Haspind.ListEntries[static_cast<size_t>(i - 1)];
  return Haspind.OptionFlags.FullPath ? e.Path : e.Name;
}

// The name is kept because Close needs it for its own message. A code that is not positive is
// stored as 1, so a failed open still leaves an error for the end of the run.
bool TableFile::Open(const std::string& name) {
  name_ = name;
  const int code = file_.Open(name, true, 'w');
  if (code == 0) return true;
  Say(FormatText("Cannot create %s: I/O error %d", name, code));
  Haspind.ErrorCode = code > 0 ? code : 1;
  return false;
}

// A table that was never opened counts as closed without error, so a caller can close its whole
// set of tables, optional ones included.
bool TableFile::Close() {
  if (!file_.IsOpen()) return true;
  if (file_.Commit()) return true;
  Say(FormatText("Cannot write %s: I/O error %d", name_, 101));
  Haspind.ErrorCode = 101;  // the Pascal run time's disk write error
  return false;
}

// Phase 1 adds no number: "Haspinda" gives Haspinda.lot for phase 1 and Haspinda3.lot for phase 3.
// RequestedPhase must be set before the first table is named.
std::string PhaseTableName(const std::string& stem) {
  const int n = Haspind.RequestedPhase;
  return stem + (n != 1 ? std::to_string(n) : std::string()) + ".lot";
}

// Prints the phase asked for beside the phase obtained; the last column is 0 when the structure
// could not be loaded.
void SayEntryLine(int i, int phase) {
  Say(FormatText("%2d %s%5d%5d", i, Haspind.ListEntries[static_cast<size_t>(i - 1)].Path, Haspind.RequestedPhase,
                 phase));
}

// All option letters stand in the first argument, in either case with different meanings ("e"
// drops the deviations, "E" the wait at the end). The order of the letters matters only for the
// values after "p" and "d" and for merging.
int ParseOptions(const std::vector<std::string>& args) {
  HaspindStateType& h = Haspind;
  OptionFlagsType& o = h.OptionFlags;
  const std::string s = args.empty() ? std::string() : args[0];
  h.OptionText = s;
  int phase = 1;
  // In "-vp3" the letter has position 3, and s[3] is the digit, so phase becomes 3. A "p" at the
  // very end, or one followed by something other than 1 to 8, leaves phase 1.
  if (int p = LetterPos(s, 'p'); p > 0 && p < static_cast<int>(s.size())) {
    const char c = s[static_cast<size_t>(p)];
    if (c >= '1' && c <= '8') phase = c - '0';
  }
  // The number runs from the character after "d" to the first that is no digit, point or comma:
  // "-fd2.2u" collects "2.2", stops at "u" and sets the limit to 2.2.
  if (int d = LetterPos(s, 'd'); d > 0) {
    o.Distance = true;
    std::string number;
    for (size_t k = static_cast<size_t>(d); k < s.size(); ++k) {
      const char c = s[k];
      if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != ',') break;
      number.push_back(c);
    }
    double limit = 0;
    // A missing, unreadable or non-positive number keeps the limit already in the state, which is
    // the default shown in the usage text.
    if (!number.empty() && StrToRealOk(number, limit) && limit > 0) h.DistanceLimit = limit;
  }
  if (Has(s, 'u')) o.Distance = o.Angles = true;
  if (Has(s, 'E')) o.WaitEnter = false;
  if (Has(s, 'v')) {
    // The letters a, b and c choose angle columns only together with "v"; without it the angle
    // flags are not touched.
    o.Structure = true;
    o.Alpha = Has(s, 'a');
    o.Beta = Has(s, 'b');
    o.Gamma = Has(s, 'c');
  }
  o.Profile = Has(s, 'f');
  o.RFactor = Has(s, 'r');
  o.PhaseFraction = Has(s, 'q');
  if (Has(s, 'e')) o.EsdStructure = o.EsdDistance = false;
  o.SizeStrain = Has(s, 's');
  o.DataHeader = Has(s, 'x');
  o.Merge = Has(s, 'M');
  o.FullPath = Has(s, 'n');
  o.SaveVze = Has(s, 'z');
  o.OccPerFormula = Has(s, 'O');
  if (Has(s, 'A')) h.CentralAtomMode = h.NeighbourSignFilter = 0;
  // Saving alone is not a table for TableRequested. Switching distances on here lets "-z" by
  // itself run, with the short limit of 0.1 in place of the usual one.
  if (o.SaveVze && !o.Distance) {
    o.Distance = true;
    h.DistanceLimit = 0.1;
  }
  // A table is merged when its letter stands before the "M" (an absent "M"
  // has position 0, so nothing is).
  const int m = LetterPos(s, 'M');
  // An absent letter has position 0 and also counts as before a present "M", hence the table's own
  // flag in each condition. In "-vdMf" the "M" is at 4 and "f" at 5, so the profile table is built
  // but not merged.
  auto before = [&](char letter) { return LetterPos(s, letter) < m; };
  o.MergeProfile = o.Profile && before('f');
  o.MergeRFactor = o.RFactor && before('r');
  o.MergePhaseFraction = o.PhaseFraction && before('q');
  o.MergeSizeStrain = o.SizeStrain && before('s');
  o.MergeDataHeader = o.DataHeader && before('x');
  o.MergeDistance = o.Distance && (before('d') || before('u'));
  // A second argument names a selection file, and giving one ends the default of taking all bonds.
  if (args.size() > 1) {
    h.SelectionFile = args[1];
    h.SelectAllBonds = false;
  }
  h.RequestedPhase = phase;
  return phase;
}

// "M", "z" and "n" only modify other tables, so "-M" alone leads to the usage text.
bool TableRequested() {
  const OptionFlagsType& o = Haspind.OptionFlags;
  return o.Structure || o.Profile || o.RFactor || o.PhaseFraction || o.Distance || o.SizeStrain || o.DataHeader;
}

void ShowUsage() {
  // The elements are wrapped in std::string because a braced list in a range loop needs one common
  // type, and the first element is already a string.
  for (const std::string& line :
       {"Input file: " + InputListName, std::string("  List of files *.pcr,*.sum,*.vze,*.cif,*.struct,..."),
        std::string("Options:"), std::string(" -v: table of lattice and structural parameters"),
        std::string(" -vabc: table of lattice angles (a=alpha ...)"), std::string("Optional input files:"),
        std::string("Haspindx.in - atoms coordinates"), std::string("Haspindo.in - atoms occupations"),
        std::string("Haspindb.in - atoms temperature factors"), std::string("Haspindbvs.in - atoms Bond Valence Sums"),
        std::string("Haspindmag.in  - atoms magnetic moments"),
        " -dn.n: table of bond distances;n.n=limit (optional,def=" + FixedText(Haspind.DistanceLimit, 4, 2) + ")",
        std::string(" -u: table of bond distances and angles"), std::string(" -e: omit e.s.d."),
        std::string(" -A: distances and angles for all, not only anion-cation"),
        std::string(" -pn: n.phase (for n>1, affects -vduf only)"),
        std::string(" -f: table of instrumental parameters (*.pcr)"), std::string(" -r: table of R-factors (*.sum)"),
        std::string(" -q: table of phases fraction(%) (*.sum)"), std::string(" -s: table of grain size (*.mic)"),
        std::string(" -x: table of data headers (*.dat,*.uxd,...)"),
        std::string(" -M: Merge all files created by preceeding options"),
        std::string(" -z: save structures in vze format"), std::string(" -E: no enter at end"),
        std::string(" Examples: Haspind -fd2.2u ; Haspind -vdMf")})
    Say(line);
}

// False means the run must stop: the list is missing, cannot be opened or is too long. A list
// without names still returns true, so the caller has to test for an empty one itself.
bool ReadInputList() {
  HaspindStateType& h = Haspind;
  if (!FileExists(InputListName)) {
    Say("File " + InputListName + " not found");
    return false;
  }
  TextFile f;
  if (f.Open(InputListName) != 0) {
    Say("File " + InputListName + " not found");
    return false;
  }
  // A line that starts with one of these characters is not a file name; of them only "*" has an
  // effect, further down.
  static const std::string notNames = " #$%*-:;<>?|";
  int ordinal = 0;
  while (!f.Eof()) {
    std::string line = f.ReadLine();
    DelBlanksInPlace(line);
    if (line.empty()) continue;
    const char first = line[0];
    if (notNames.find(first) == std::string::npos) {
      if (static_cast<int>(h.ListEntries.size()) >= MaxListEntries) {
        Say(FormatText("Too many filenames, maximum is %d", MaxListEntries));
        h.ErrorCode = 1;  // the run did not tabulate anything
        return false;
      }
      // Counts the names as they stand in the list, duplicates included. The duplicate message
      // pairs it with the number of the earlier entry among those kept, so the two can differ in
      // what they count.
      ++ordinal;
      std::string dir, name, ext;
      const std::string text = NativePath(line);
      SplitFilePath(text, dir, name, ext);
      ListEntry e;
      e.Name = name;
      if (!ext.empty()) {
        e.Path = text;
      } else {
        // A name without extension means a folder holding files of the same name: "fe" becomes
        // ../fe/fe and "run/fe" becomes run/fe/fe. The extension is added when the structure is
        // loaded.
        if (dir.empty()) dir = "../";
        e.Path = JoinPath(JoinPath(dir, name), name);
      }
      // Paths are compared whole and without regard to case, so equal names in different folders
      // are both kept.
      int equal = 0;
      for (size_t k = 0; k < h.ListEntries.size(); ++k)
        if (strcasecmp(h.ListEntries[k].Path.c_str(), e.Path.c_str()) == 0) equal = static_cast<int>(k) + 1;
      if (equal > 0)
        Say(FormatText("Duplicate[%2d,%2d]: %s ", equal, ordinal, e.Path));
      else
        h.ListEntries.push_back(e);
    }
    // A "*" line asks for an empty table row after the entry before it; ahead of the first name
    // there is nothing to mark and it is ignored.
    if (first == '*' && !h.ListEntries.empty()) h.ListEntries.back().BlankLine = 1;
  }
  return true;
}

bool IsHaspindTableName(const std::string& fileName) {
  static const char* const prefixes[] = {"Haspinda", "Haspindx", "Haspindo", "Haspindb", "dstlot",
                                         "rflot",    "pcrlot",   "miclot",   "maglot"};
  static const char* const exact[] = {"faqlot.lot", "datlot.lot"};
  for (const char* e : exact)
    if (strcasecmp(fileName.c_str(), e) == 0) return true;
  // The length test comes first because size() - 4 would wrap round for a shorter name.
  if (fileName.size() < 4 || strcasecmp(fileName.c_str() + fileName.size() - 4, ".lot") != 0) return false;
  const std::string stem = fileName.substr(0, fileName.size() - 4);
  for (const char* p : prefixes) {
    const size_t n = std::char_traits<char>::length(p);
    if (stem.size() >= n && strncasecmp(stem.c_str(), p, n) == 0) return true;
  }
  return false;
}

// Looks only in the current folder. Errors go to ec: a folder that cannot be opened gives an empty
// loop, and a file that cannot be removed is passed over.
void DeleteOldTables() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string name = entry.path().filename().string();
    if (IsHaspindTableName(name)) std::filesystem::remove(entry.path(), ec);
  }
}

// Anything outside 1 to 10 is treated as kind 2, the control file, so the result can index
// StructureFileKinds after subtracting 1.
int ListedKind(const std::string& path) {
  const int kind = StructureFileKind(path);
  return kind >= 1 && kind <= 10 ? kind : 2;
}

// The phase goes in as the one wanted and comes back as 0 on failure; callers detect a failed load
// by comparing it with the requested phase. The structure lands in vzdp[0], replacing the one
// before.
void LoadListedStructure(const std::string& path, int kind, int& phase) {
  tvzd& v = vzdp[0];
  // Cleared before the file is even looked for, so values of the previous list entry cannot show
  // up under this one.
  ClearVzd(v);
  InitPcrJob(Haspind.PcrJob);
  std::string file = ChangeFileExt(path, StructureFileKinds[static_cast<size_t>(kind - 1)].Extension);
  if (!FileExists(file)) {
    phase = 0;
    return;
  }
  // Starts as a failure, so a kind that holds a single phase is refused without reading when
  // another phase than 1 is wanted.
  int result = 2;
  switch (kind) {
    case 1: if (phase == 1) result = ReadVze(file, v); break;
    // Mode -1 reads the control file together with its summary, the summary's values taking
    // precedence; mode 2 in the next case reads the summary alone.
    case 2: result = ReadPcrPhase(-1, file, phase, v, Haspind.PcrJob, Haspind.PcrHeader); break;
    case 3: result = ReadPcrPhase(2, file, phase, v, Haspind.PcrJob, Haspind.PcrHeader); break;
    case 4: if (phase == 1) result = ReadStruct(file, v, Options); break;
    case 5: if (phase == 1) result = ReadListCif(file, v, ListProgram::Haspind); break;
    case 6: if (phase == 1) result = ReadVasp(file, v); break;
    case 7: result = ReadJana(file, v, phase); break;
    case 8: if (phase == 1) result = ReadVzd(file, v); break;
    case 10: result = ReadRpa(file, v, phase); break;
    default: break;  // ".box" is not read here
  }
  // Results 0 and 1 both keep the structure; from 2 on it counts as not found.
  if (result >= 2) {
    phase = 0;
    return;
  }
  // The bond-valence sums read VzdGen(0) later, so the neighbours must be generated anew for every
  // structure loaded.
  GenerateNeighbours(v, VzdGen(0));
}

int FinishConsole() { return ConsoleEnd(Haspind.ErrorCode, !Haspind.OptionFlags.WaitEnter); }

int RunHaspind(const std::vector<std::string>& args) {
  HaspindStateType& h = Haspind;
  const std::string version = VersionText("Haspind", "19.06.2024", "bvs");
  InitMorvIni();
  SpgDirectory();
  SelvaneDataDir = JoinPath(SuitePaths.SuiteRoot, "selvane");
  LoadBvsTables();
  ConsolePrompter prompter;
  // The prompter is declared before the scope that refers to it and so is destroyed after it;
  // swapping the two would leave the scope with a dead object.
  PrompterScope scope(prompter);
  Say(FormatText("%s [%d]", version, AtomCapacity));
  ParseOptions(args);
  if (!TableRequested()) {
    ShowUsage();
    return FinishConsole();
  }
  if (h.OptionFlags.SaveVze) Say("Save as VZE");
  if (!ReadInputList() || h.ListEntries.empty()) return FinishConsole();
  // Done after the list has been read, so a missing or empty list leaves the old tables in place,
  // and before any builder, so no new table is deleted.
  if (h.OptionFlags.Merge) DeleteOldTables();
  const OptionFlagsType& o = h.OptionFlags;
  // The first builder that fails stops the later ones, and also the list of saved files and the
  // merging.
  bool ok = true;
  if (ok && o.DataHeader) ok = BuildDataHeaderTable();
  if (ok && o.Profile) ok = BuildProfileTable();
  if (ok && o.RFactor) ok = BuildRFactorTable();
  if (ok && o.PhaseFraction) ok = BuildPhaseFractionTable();
  if (ok && o.SizeStrain) ok = BuildSizeStrainTable();
  if (ok && o.Distance) ok = BuildDistanceTable();
  // Merging needs the structure tables as well, so they are built for "M" even without "v".
  if (ok && (o.Structure || o.Merge)) ok = BuildStructureTables();
  if (ok) {
    Say("=====> Saved in: ");
    Say(h.SavedList);
  }
  // Comes last because the builders must have written and closed their tables first.
  if (ok && o.Merge) MergeTables();
  return FinishConsole();
}

}  // namespace haspind
