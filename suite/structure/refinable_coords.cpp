// Free cell parameters and coordinates of slot 0, found numerically: a
// coordinate is free when a small shift keeps the site's multiplicity.
#include "suite/structure/refinable_coords.h"

#include <memory>
#include <sstream>
#include <vector>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/vzd_record.h"

namespace morvelan {

namespace {

// Finds the free parameters of the structure in slot 0 and writes them both as a readable table
// and as constraint entries. The cell part comes from a fixed pattern per crystal system. For the
// atoms, RefinableCoords shifts coordinates in a work copy, regenerates it and accepts a shift,
// alone or coupled, that leaves the site's multiplicity unchanged. Each finished line goes through
// AppendConstraintText, which extends the table and the shared ConstraintText together.
struct CellPattern {
  const char* Text;
  int Free;
};

CellPattern CellPatternOf(const tvzd& v) {
  switch (v.CrystalSystem) {
    case '1': return {"a b c al be ga", 6};
    case 'M':
      switch (v.GroupAxis) {
        case 'x': return {"a b c al -- --", 4};
        case 'y': return {"a b c -- be --", 4};
        case 'z': return {"a b c -- -- ga", 4};
        default: return {"", 4};
      }
    case 'O': return {"a b c -- -- --", 3};
    case 'T': case 'H': case '3': return {"a a c -- -- --", 2};
    case 'C': return {"a a a -- -- --", 1};
    // Six words but two parameters: one length and one angle, each repeated for the constants tied
    // to it.
    case 'R': return {"a a a al al al", 2};
    default: return {"", 0};
  }
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

const char AxisLetter[3] = {'x', 'y', 'z'};

bool IsAxisLetter(char c) { return c == 'x' || c == 'y' || c == 'z'; }

// Whether the work copy, regenerated, keeps the multiplicity of atom i.
bool KeepsMultiplicity(tvzd& work, tvzdgen& g, int i, int multiplicity) {
  // Multiplicity is read only after regenerating, since it has to reflect the shifted coordinates.
  RegenerateAtoms(work, g, {0, 0, 0});
  return work.Multiplicity[i] == multiplicity;
}

}  // namespace

void AppendConstraintText(std::string& table, const std::string& line, int atom) {
  table += line + LineBreak;
  std::string& text = ConstraintState.ConstraintText;
  if (atom == 0) {
    const std::vector<std::string> f = Words(line);
    for (size_t k = 0; k < f.size() && k < 6; ++k) {
      if (f[k] == "--") continue;
      const std::string name(1, "abc"[k % 3]);
      if (k < 3) {
        text = FormatText("%s-1,%s=%s ", text, name, f[k]);
      } else {
        // Angles are named a, b, c like the lengths; "ga" is the one whose first letter does not
        // fit, so monoclinic z gives "-2,c=c ".
        char first = f[k][0] == 'g' ? 'c' : f[k][0];
        text = FormatText("%s-2,%s=%s ", text, name, std::string(1, first));
      }
    }
  } else if (atom > 0) {
    std::vector<std::string> f = Words(line);
    if (f.size() < 3) return;
    f.erase(f.begin(), f.end() - 3);  // the label may hold anything: the codes are the last three words
    for (size_t k = 0; k < 3; ++k) {
      std::string code = f[k];
      if (code == "--") continue;
      // Rotates the code until its axis letter leads: "+x" becomes "x+" and "2x" becomes "x2". The
      // turn limit ends the loop for a code without such a letter.
      for (size_t turn = 0; turn < code.size() && !IsAxisLetter(code[0]); ++turn)
        code = code.substr(1) + code[0];
      text = FormatText("%s%d,%s=%s ", text, atom, std::string(1, AxisLetter[k]), code);
    }
  }
}

int RefinableCoords(std::string& table) {
  tvzd& v = vzdp[0];
  VzdSlot slot;
  tvzd& work = slot.Record();
  CopyVzd(work, v);
  tvzdgen& g = VzdGen(slot.Index());
  table.clear();
  // Entries are only ever appended, so without this clearing those of an earlier call would
  // remain.
  ConstraintState.ConstraintText.clear();
  const CellPattern pattern = CellPatternOf(v);
  int count = pattern.Free;
  AppendConstraintText(table, pattern.Text, 0);
  constexpr double Step = 0.01;
  for (int i = 1; i <= v.AtomCount; ++i) {
    if (v.SiteLink[i] != 0) continue;
    std::string code[3] = {"--", "--", "--"};
    const int m = v.Multiplicity[i];
    for (size_t k = 0; k < 3; ++k) {
      // Already coupled to an earlier coordinate and counted with it.
      if (code[k] != "--") continue;
      const std::string K(1, AxisLetter[k]);
      work.Xyz[i] = v.Xyz[i];
      // Leaving a special position generates more copies, so an unchanged multiplicity means the
      // coordinate can move by itself.
      work.Xyz[i][k] = v.Xyz[i][k] + Step;
      bool found = KeepsMultiplicity(work, g, i, m);
      if (found) {
        code[k] = K;
        ++count;
      }
      // Coordinate k stays shifted while a later one follows it by +1, -1, 1/2 or 2 times the
      // step. The first ratio that keeps the multiplicity gives both codes, and the pair counts as
      // one parameter.
      for (size_t t = k + 1; t < 3 && !found; ++t) {
        const double t0 = v.Xyz[i][t];
        work.Xyz[i][t] = t0 + Step;
        if (KeepsMultiplicity(work, g, i, m)) {
          code[k] = code[t] = "+" + K;
          found = true;
        } else if (work.Xyz[i][t] = t0 - Step; KeepsMultiplicity(work, g, i, m)) {
          code[k] = "+" + K;
          code[t] = "-" + K;
          found = true;
        } else if (work.Xyz[i][t] = t0 + Step / 2; KeepsMultiplicity(work, g, i, m)) {
          code[k] = "2" + K;
          code[t] = "+" + K;
          found = true;
          // Here k moves twice as far as t, so the stored k is made exactly twice t. This writes
          // to slot 0 itself, not to the work copy.
          v.Xyz[i][k] = ReduceToCell(0, 2 * v.Xyz[i][t]);
        } else if (work.Xyz[i][t] = t0 + 2 * Step; KeepsMultiplicity(work, g, i, m)) {
          code[k] = "+" + K;
          code[t] = "2" + K;
          found = true;
          // The opposite ratio: x = 0.1667, y = 0.3333 becomes y = 0.3334, so rounded input meets
          // the relation exactly.
          v.Xyz[i][t] = ReduceToCell(0, 2 * v.Xyz[i][k]);
        }
        if (found) ++count;
        work.Xyz[i][t] = t0;
      }
      // Reached when x moves neither alone nor with one partner, as on a body diagonal x,x,x. All
      // three are shifted together, with y and z trying both signs; a hit fills all codes, so the
      // passes for y and z are skipped.
      if (k == 0 && !found) {
        static constexpr double Signs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        for (const auto& s : Signs) {
          work.Xyz[i] = v.Xyz[i];
          work.Xyz[i][0] += Step;
          work.Xyz[i][1] += Step * s[0];
          work.Xyz[i][2] += Step * s[1];
          if (!KeepsMultiplicity(work, g, i, m)) continue;
          code[0] = "+x";
          code[1] = (s[0] > 0 ? "+" : "-") + std::string("x");
          code[2] = (s[1] > 0 ? "+" : "-") + std::string("x");
          ++count;
          break;
        }
      }
      // Undoes the trial shifts and takes over any value just made exact, so the next trial starts
      // from the stored position.
      work.Xyz[i] = v.Xyz[i];
    }
    const std::string label = CutUtf8(v.Label[i].str() + " ", 5);
    AppendConstraintText(table, FormatText("%s %2s %2s %2s", label, code[0], code[1], code[2]), i);
  }
  // Atom -1 puts the total, cell parameters included, into the table without adding constraint
  // entries.
  AppendConstraintText(table, FormatText("Refinable: %d", count), -1);
  return count;
}

}  // namespace morvelan
