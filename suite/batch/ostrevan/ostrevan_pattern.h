// Ostrevan's roads out of the phase list without its window: job and file
// names, the phase comment, the powder pattern through the engine's batch
// script and lock file, the reflection list turned into a card, the distance
// listing of one atom and the atom table over all phases.
#pragma once
#include <array>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "suite/batch/ostrevan/phase_store.h"
#include "suite/common/pdf_unit.h"
#include "suite/structure/generated_atoms.h"

namespace ostrevan {

inline const char* const LockFileName = "OstrevanRun.$$$";
constexpr double PatternLimits[3] = {160, 80, 60};  // upper 2-theta of the three attempts
constexpr double PatternLower = 2.0;

// A formula as a part of a file name: blanks become "_" and only
// [A-Za-z0-9_.+-] stay (a formula from a database file never climbs out
// of its folder nor reaches a command).
std::string FormulaFilePart(const std::string& formula);
// "%6.6d_%s" with the collection code and the cleaned formula.
std::string JobName(int code, const std::string& formula);
// "%s_%6.6d" with the cleaned formula and the collection code.
std::string ProposedName(const tcry& c);
// The comment line of a saved phase: authors, title, reference, DOI,
// experiment, temperature and pressure.
std::string PhaseTitle(const tcry& c);

// Of the reflections equivalent to hkl by the rotations of v's operators and
// by Friedel's law, the one crystallographers list: the fewest negative
// indices, then the largest first, second and third index (calcite's
// 2 -1 0 is 1 1 0, a cubic 0 1 2 is 2 1 0, a monoclinic -1 0 2 is 1 0 -2).
std::array<int, 3> UsualIndices(const std::array<int, 3>& hkl, const tvzd& v);

// The reflection list `file` (the foundation's reader into the phase
// table) as a card of slot 1, written next to it as ".pnd". type 1: at
// most 128 lines (lines below 25 degrees and above 1 % of the strongest),
// type 2: every line. Each line's indices are the usual ones among their
// equivalents (UsualIndices), the engine lists one of them as it meets it.
// False when the list cannot be read.
bool HklToCard(const std::string& file, const tcry& c, const tvzd& v, int type, morvelan::tpatt& card);

// What tells one version of a file from another: absence, or inode, size
// and modification time in nanoseconds.
struct FileIdentity {
  bool exists = false;
  ino_t inode = 0;
  int64_t size = 0, mtimeNs = 0;
  bool operator==(const FileIdentity& o) const {
    return exists == o.exists && inode == o.inode && size == o.size && mtimeNs == o.mtimeNs;
  }
};
FileIdentity IdentityOf(const std::string& path);

struct PatternOptions {
  bool DelPcr = false, DelHkl = false, DelPrf = false;
  std::string ExeDir;  // folder of the batch scripts vexat and vexat_all
  // Status panel 3 and the memo of the window (none in batch tests).
  std::function<void(const std::string&)> Status;
  std::function<void(const std::string&)> MemoLine;
  // How long one round of the lock-file wait lasts (messages processed).
  int PollMs = 20;
};

// One run of pattern calculations; keeps the last card made (its counts
// go into every later summary line).
class PatternRun {
 public:
  explicit PatternRun(PatternOptions options) : options_(std::move(options)) {}
  // The three attempts for one phase; batchMode 0 runs "vexat", 1
  // "vexat_all". The structure record is changed (name, expansion, axes).
  bool CalcPattern(tvzd& v, morvelan::tvzdgen& g, tcry& c, std::string& job, int type, int batchMode);
  const morvelan::tpatt& Card() const { return card_; }
  int LastAttempt() const { return attempt_; }

 private:
  PatternOptions options_;
  morvelan::tpatt card_;
  int attempt_ = 0;
};

// The listing of atom a's neighbours within limit (cation-anion pairs)
// and of the angles between them, headed by `heading`.
std::vector<std::string> DistanceListing(const tvzd& v, morvelan::tvzdgen& g, int atom, double limit,
                                         const std::string& heading);
// The distance limit of the edit text: 0, less or no number gives 3.0.
double DistanceLimitOf(const std::string& text);

// The polarisation lines of phase k (nothing for a centrosymmetric
// structure): the smallest polarisation over trial origins made of the
// atoms' coordinates and midpoints, and the grid search's estimate when it
// is smaller by more than the threshold.
std::vector<std::string> PhasePolarisation(int k, const tvzd& v, const morvelan::tvzdgen& g, double threshold);

// The atom table: the element list parsed from `text` (cleaned text back),
// and the table of every phase of the store written to `fileName`; memo
// lines of the extra elements and the summary. False when the file cannot
// be written.
struct ElementList {
  std::vector<std::string> Symbols;
  std::vector<int> Numbers;
};
ElementList ParseAtomList(std::string& text);
bool WriteAtomTable(const std::string& fileName, const ElementList& list, PhaseStore& store,
                    std::vector<std::string>& memo);

}  // namespace ostrevan
