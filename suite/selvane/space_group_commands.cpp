// Space Group Info, the space-group search with trial origins, the change
// prompt and the site-symmetry search over the symmorphic primitive groups.
#include "suite/selvane/space_group_commands.h"

#include <cctype>
#include <cmath>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/cell_commands.h"
#include "suite/selvane/selvane_state.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

// Space-group listings are printed or tried on a structure. Both searches load each listing into
// one work slot, test a copy in a second, and keep the match with the most symmetry operations.
// SearchSpaceGroups tries several origins and its command may offer the winner for a change;
// SearchSiteGroup tests only the unshifted structure, so ListSiteSymmetry first moves each atom to
// the origin. That routine alters slot 0 and restores it from a copy after each atom.
void OutputSpaceGroupInfo(TSelvaneView& view) {
  const tvzd& v = vzdp[0];
  const std::string path = SpgFilePath(v);
  if (path.empty()) return;
  view.BeginOutput();
  view.AddOutputLine(path);
  TextFile f;
  if (OpenTextFile(f, path) == 0) {
    if (!f.Eof()) {
      std::string line = f.ReadLine();
      if (UpperCase(line).find("SGINFO.EXE") == std::string::npos) {
        if (!line.empty()) line[0] = '!';
        view.AddOutputLine(line);
      }
    }
    if (!f.Eof()) {
      std::string line = f.ReadLine();
      // The first 11 characters are cut off; the length test keeps substr from throwing on a
      // shorter line.
      view.AddOutputLine(CompactSpaces(line.size() > 11 ? line.substr(11) : std::string()));
    }
    while (!f.Eof()) {
      const std::string line = f.ReadLine();
      view.AddOutputLine(line);
      if (line.find("Order P") != std::string::npos) break;
    }
  }
  view.AddOutputLine(std::string(40, '-'));
  view.AddOutputLine(v.Centrosymmetric ? "Centrosymmetric" : "Non-centrosymmetric");
  if (v.InversionOffOrigin) view.AddOutputLine("Inversion off origin");
  view.AddOutputLine(v.CrystalSystemText.str());
  view.EndOutput();
}

int AddGridOrigins(InversionShifts& origins, int n) {
  // Centres already found are enough unless the option asks for grid origins as well.
  if (n > 0 && !Options.ShiftOriginWithInversion) return n;
  const int D = Options.SubgOriginDivisor;
  // Each component is either 0 or one step: a divisor of 4 gives the eight combinations of 0 and
  // 0.25. A divisor below 1 leaves only the origin 0, 0, 0.
  const double step = D >= 1 ? 1.0 / D : 0;
  const int top = D >= 1 ? 1 : 0;
  for (int i = 0; i <= top; ++i)
    for (int j = 0; j <= top; ++j)
      for (int k = 0; k <= top; ++k) {
        // Entries count from 1. The cap stops the index at MaxInversionShifts, and further points
        // then replace the last entry.
        n = std::min(n + 1, MaxInversionShifts);
        origins[n] = {i * step, j * step, k * step};
      }
  return n;
}

namespace {

int NonZeroComponents(const Vec3& t) {
  return static_cast<int>(t[0] != 0) + static_cast<int>(t[1] != 0) + static_cast<int>(t[2] != 0);
}

// The work slot as a copy of S carrying the listing's symmetry; true when
// the listing is the group it names.
bool LoadListing(tvzd& w, const tvzd& S, const std::string& stem) {
  CopyVzd(w, S);
  // The copy brings the symmetry of S along. It is cleared before loading so that old operations
  // cannot satisfy the SymOpCount test below.
  ClearSpaceGroup(w);
  w.SpaceGroup = stem;
  LoadSymmetry(w);
  return w.SymOpCount > 0 && SpgFileMatchesGroup(w);
}

}  // namespace

SpaceGroupSearchResult SearchSpaceGroups(TSelvaneView& view, tvzd& S, bool verbose) {
  SpaceGroupSearchResult best;
  int bestNonZero = 3;
  EnsureP1(view);
  if (verbose) {
    view.BeginOutput();
    OutputCoordTolerance(view);
  }
  InversionShifts origins{};
  const int centres = FindInversionCentre(S, origins);
  if (verbose) {
    for (int c = 1; c <= centres; ++c)
      view.AddOutputLine(FormatText("Inversion at %9.6f,%9.6f,%9.6f", origins[c][0], origins[c][1], origins[c][2]));
    if (centres == 0) view.AddOutputLine("Inversion not found");
  }
  const int count = AddGridOrigins(origins, centres);
  VzdSlot slot1, slot2;
  tvzd &w1 = slot1.Record(), &w2 = slot2.Record();
  view.ShowCancelButton(true);
  // Clears an earlier press, which would otherwise end the loop before its first file.
  SelvaneState.CancelRequested = false;
  int files = 0;
  for (const std::string& file : SpgFileNames("*.spg")) {
    if (SelvaneState.CancelRequested) break;
    const std::string stem = FileNameOnly(file);
    if (!LoadListing(w1, S, stem) || IsP1Symmetry(w1)) continue;
    ++files;
    if (verbose) {
      view.ShowStatus(FormatText("%d:%s", files, file));
      // Lets the window handle a press of Cancel; the flag is read before the next file, and the
      // best match so far is still returned.
      ProcessMessages();
    }
    const std::string name = DelBlanks(stem);
    for (int o = 1; o <= count; ++o) {
      const Vec3 t = origins[o];
      // Each origin starts from a fresh copy, while w1 keeps the listing as loaded for the output
      // line.
      CopyVzd(w2, w1);
      const int m = TestGroupWithShift(w2, t);
      if (m <= 0) continue;
      const std::string line =
          FormatText("[%-7s %6.3f %6.3f %6.3f] %s %3d:%s SGm=%d At=%d", name, t[0], t[1], t[2],
                     w1.Centrosymmetric ? "i" : " ", w1.GroupNumber, w1.GroupShortName.str(), w1.SymOpCount, m);
      if (verbose) view.AddOutputLine(line);
      const int nonZero = NonZeroComponents(t);
      // With equal operation counts the simpler shift wins: 0.25 0 0 replaces 0.25 0.25 0. If that
      // ties too, the earlier match stays.
      if (w1.SymOpCount > best.Multiplicity || (w1.SymOpCount == best.Multiplicity && nonZero < bestNonZero)) {
        best.Multiplicity = w1.SymOpCount;
        bestNonZero = nonZero;
        best.Line = line;
        best.GroupFile = stem.substr(0, 100);
        // Laid out as ChangeSpaceGroupPrompt expects its answer: a name without spaces, then the
        // three shifts.
        best.Text = FormatText("%-7s %9.7f %9.7f %9.7f", name, t[0], t[1], t[2]);
      }
    }
  }
  view.ShowCancelButton(false);
  SelvaneState.CancelRequested = false;
  if (verbose) {
    view.AddOutputLine(std::string(40, '-'));
    view.AddOutputLine(best.Line);
  }
  return best;
}

void SearchSpaceGroupCommand(TSelvaneView& view) {
  view.EnableMainCommands(false);
  const SpaceGroupSearchResult best = SearchSpaceGroups(view, vzdp[0], true);
  ShowMessages();
  // The prompt appears only if the match has more operations than slot 0 holds after the search.
  if (best.Multiplicity > vzdp[0].SymOpCount) ChangeSpaceGroupPrompt(view, best.Text);
  view.EnableMainCommands(true);
}

void ChangeSpaceGroupPrompt(TSelvaneView& view, const std::string& text) {
  std::string answer = text;
  const std::string prompt = "Space Group name without spaces!" + LineBreak + "e.g.: R-3cR 0.25 0.25 0.25" +
                             LineBreak + "SpaceGroup  OriginShift_X  Y  Z";
  if (!GetPrompter().InputQuery("   Transform to space group", prompt, answer) || answer.empty()) return;
  ChangeSpaceGroup(answer);
  view.StructureChanged();
}

bool IsSymmorphicPSymbol(const std::string& symbol) {
  const std::string s = symbol.substr(0, 100);
  if (s.empty() || s[0] != 'P') return false;
  if (s.find_first_of("abcnd") != std::string::npos) return false;
  // Neighbouring characters must be parted by a space, except after a minus sign. So "P -3 m"
  // passes, while "P 21" fails at the pair 2 and 1.
  for (size_t i = 0; i + 1 < s.size(); ++i)
    if (!(s[i] == ' ' || s[i] == '-' || s[i + 1] == ' ')) return false;
  return true;
}

SiteGroupResult SearchSiteGroup(TSelvaneView& view, tvzd& S, bool verbose) {
  SiteGroupResult best;
  std::string bestFile = "P1";
  VzdSlot slot1, slot2;
  tvzd &w1 = slot1.Record(), &w2 = slot2.Record();
  int files = 0;
  for (const std::string& file : SpgFileNames("P*.spg")) {
    if (SelvaneState.CancelRequested) break;
    const std::string stem = FileNameOnly(file);
    if (!LoadListing(w1, S, stem) || IsP1Symmetry(w1) || !IsSymmorphicPSymbol(w1.GroupName.str())) continue;
    ++files;
    view.TraceLine(FormatText("%2d: %s", files, w1.GroupName.str()));
    view.ShowStatus(FormatText("%d:%s", files, file));
    CopyVzd(w2, w1);
    const int m = TestGroupWithShift(w2, Vec3{});
    if (m <= 0) continue;
    const std::string name = DelBlanks(stem);
    const std::string line = FormatText("[%-7s] %s %3d:%s SGm=%d At=%d", name, w1.Centrosymmetric ? "i" : " ",
                                        w1.GroupNumber, w1.GroupShortName.str(), w1.SymOpCount, m);
    if (verbose) view.AddOutputLine(line);
    if (w1.SymOpCount > best.Multiplicity) {
      best.Multiplicity = w1.SymOpCount;
      bestFile = stem;
      best.Text = FormatText("%-7s ", name);
    }
  }
  // Dropping the leading P leaves the point group. Without a match, "P1" gives "1" and
  // Multiplicity keeps its initial value.
  best.PointGroup = bestFile.substr(1);
  return best;
}

void ListSiteSymmetry(TSelvaneView& view, int first, int last) {
  view.EnableMainCommands(false);
  const int divisor = Options.SubgOriginDivisor;
  // Changed for this run only and put back after the block, so an early return in between would
  // leave it at 0.
  Options.SubgOriginDivisor = 0;
  {
    VzdSlot slot;
    tvzd& w = slot.Record();
    CopyVzd(w, vzdp[0]);
    const int m0 = vzdp[0].SymOpCount;
    const bool verbose = first == last;
    view.BeginOutput();
    for (int i = first; i <= last && i <= w.AtomCount; ++i) {
      TransformToP1(view);
      // Coordinates come from the untouched copy w, since slot 0 is transformed and restored in
      // every pass.
      ShiftAtoms(vzdp[0], {-w.Xyz[i][0], -w.Xyz[i][1], -w.Xyz[i][2]});
      view.StructureChanged();
      ProcessMessages();
      const SiteGroupResult site = SearchSiteGroup(view, vzdp[0], verbose);
      CopyVzd(vzdp[0], w);
      view.StructureChanged();
      // For example, 48 operations and a site group of 6 give 8; with no site group found the
      // result is 0.
      const int multiplicity = site.Multiplicity > 0 ? static_cast<int>(PascalRound(static_cast<double>(m0) / site.Multiplicity)) : 0;
      view.AddOutputLine(FormatText("%s: (%3d/%3d)  %-7s", w.Label[i].str(), multiplicity, site.Multiplicity,
                                    site.PointGroup));
      ProcessMessages();
      if (SelvaneState.CancelRequested) break;
    }
  }
  Options.SubgOriginDivisor = divisor;
  view.EnableMainCommands(true);
  // SearchSiteGroup checks this flag but never clears it, so a leftover press would stop the next
  // listing at once.
  SelvaneState.CancelRequested = false;
}

}  // namespace morvelan::selvane
