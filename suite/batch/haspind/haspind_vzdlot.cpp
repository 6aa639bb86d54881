// Haspind's structure-parameter tables: lattice parameters of every listed
// structure and, for the atoms named in the selector files, coordinates,
// occupancies, temperature factors, bond-valence sums and moments.
#include <array>
#include <cmath>

#include "suite/batch/haspind/haspind.h"
#include "suite/common/file_io.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/bond_valence.h"
#include "suite/structure/generated_atoms.h"

namespace haspind {

using namespace morvelan;

namespace {

const char Tab = '\t';
constexpr int OxygenTable = 1;  // bond-valence sums against oxide anions

// Cuts or pads to exactly four characters, "O1" becoming "O1" and two blanks, so that selector
// labels compare equal to the padded atom labels in FindAtom.
std::string Label4(const std::string& s) { return PadTo(Copy(s, 1, 4), 4); }

// The lines of a selector file (none when it does not exist).
bool ReadLines(const std::string& name, std::vector<std::string>& lines) {
  // A missing file and one that cannot be opened look the same to the caller: no lines, and no
  // table for that selector.
  if (!FileExists(name)) return false;
  TextFile f;
  if (f.Open(name) != 0) return false;
  while (!f.Eof()) lines.push_back(f.ReadLine());
  return true;
}

// Returns false so that a reader can report and leave in one statement. The code appears in the
// message and also becomes the error code of the run.
bool Overflow(int code, const char* text) {
  Say(FormatText("Error #%d: %s%d", code, text, MaxSelectorEntries));
  Haspind.ErrorCode = code;
  return false;
}

// One label per line: leading blanks and blank lines skipped, the next four
// characters are the label.
bool ReadLabelList(const std::string& name, std::vector<SelectorEntry>& list, bool& exists, int code,
                   const char* text) {
  std::vector<std::string> lines;
  // An existing file without labels still sets exists, so its table is opened and lists the
  // structures with no value columns.
  exists = ReadLines(name, lines);
  for (const std::string& raw : lines) {
    const size_t first = raw.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    if (static_cast<int>(list.size()) >= MaxSelectorEntries) return Overflow(code, text);
    // The index has no meaning for these lists and stays 0; the coordinate list keeps the axis
    // there and the bond-valence list the valence.
    list.push_back({Label4(raw.substr(first, 4)), 0});
  }
  return true;
}

// The atom whose label equals the selector's (the last of several), 0 none.
int FindAtom(const tvzd& v, const std::string& label) {
  // Atoms are numbered from 1, which leaves 0 free for "none". The loop runs to the end on
  // purpose: with equal labels the last atom wins.
  int found = 0;
  for (int i = 1; i <= v.AtomCount; ++i)
    if (PadTo(v.Label[i].str(), 4) == label) found = i;
  return found;
}

// Removes the padding that Label4 added, which is needed for comparing but would leave gaps in the
// column titles.
std::string TitleLabel(const std::string& label) { return DelBlanks(label); }

std::string Fixed(double x, int w, int d) { return FixedText(x, w, d); }

}  // namespace

// Each of the five files is optional, and only a list longer than MaxSelectorEntries makes this
// false. The error codes 1 to 5 tell which list it was.
bool ReadSelectors(SelectorsType& s) {
  std::vector<std::string> lines;
  s.HasCoordinate = ReadLines("Haspindx.in", lines);
  for (const std::string& raw : lines) {
    const std::string line = CompactSpaces(raw);
    if (line.empty()) continue;
    // one pass over the words: a damaged line of a million is not copied once per word
    const std::vector<std::string> words = SplitItems(line, ' ');
    const std::string& label = words.front();
    // Word 0 is the label and each later word asks for one axis: "Fe1 x z" adds two entries with
    // axes 0 and 2, in the order written, which is also the column order.
    for (size_t k = 1; k < words.size(); ++k) {
      const std::string& word = words[k];
      // Only the first letter counts, in lower case, so "xyz" written as one word gives x alone.
      // Other words yield -1 and are skipped.
      const int axis = word.empty() ? -1 : std::string("xyz").find(word[0]) == std::string::npos
                                               ? -1
                                               : static_cast<int>(std::string("xyz").find(word[0]));
      if (axis < 0) continue;
      // The limit applies to single coordinates, not to lines: an atom with x, y and z uses up
      // three entries.
      if (static_cast<int>(s.Coordinate.size()) >= MaxSelectorEntries) return Overflow(1, "X: Maximum is ");
      s.Coordinate.push_back({Label4(label), axis});
    }
  }
  if (!ReadLabelList("Haspindo.in", s.Occupancy, s.HasOccupancy, 2, "O: Maximum is ")) return false;
  if (!ReadLabelList("Haspindb.in", s.Temperature, s.HasTemperature, 3, "B: Maximum is ")) return false;
  if (!ReadLabelList("Haspindmag.in", s.Moment, s.HasMoment, 4, "MAG: Maximum is ")) return false;
  // ReadLines appends, so without this the coordinate lines would be read again as bond-valence
  // selectors.
  lines.clear();
  s.HasBvs = ReadLines("Haspindbvs.in", lines);
  for (const std::string& raw : lines) {
    std::string rest = raw, label;
    // The label ends at the first blank and the remainder is the valence: "Fe1 3" gives label
    // "Fe1" and valence 3. A label alone gets valence 0, no valence chosen.
    CutHead(rest, label, ' ');
    if (label.empty() && DelBlanks(rest).empty()) continue;
    int valence = 0;
    // A valence no bond-valence table has is none, as the sums take it; a
    // damaged -2147483648 has no magnitude an int holds.
    if (!StrToIntOk(DelBlanks(rest), valence) || valence < -MaxBvsValence || valence > MaxBvsValence) valence = 0;
    if (static_cast<int>(s.Bvs.size()) >= MaxSelectorEntries) return Overflow(5, "BVS: Maximum is ");
    s.Bvs.push_back({Label4(label), valence});
  }
  Say(FormatText("Haspindx.in  NX: %d", static_cast<int>(s.Coordinate.size())));
  Say(FormatText("Haspindo.in  NO: %d", static_cast<int>(s.Occupancy.size())));
  Say(FormatText("Haspindb.in  NB: %d", static_cast<int>(s.Temperature.size())));
  Say(FormatText("Haspindbvs.in  NBVS: %d", static_cast<int>(s.Bvs.size())));
  Say(FormatText("Haspindmag.in  NMAG: %d", static_cast<int>(s.Moment.size())));
  return true;
}

namespace {

// Holds the selectors and the six tables of one run. A table whose selector file is absent stays
// unopened and is skipped by the IsOpen tests. WriteHeaders and WriteRows must produce the same
// columns in the same order, as nothing checks one against the other.
struct StructureTables {
  SelectorsType sel;
  TableFile lattice, coord, occ, temp, bvs, mag;
  // The lattice table comes first and is the only one that is opened unconditionally; the loops
  // over this array test IsOpen for the others.
  std::array<TableFile*, 6> All() { return {&lattice, &coord, &occ, &temp, &bvs, &mag}; }

  void WriteHeaders() {
    const OptionFlagsType& o = Haspind.OptionFlags;
    const std::string title = FormatText("VzdLot[%s] %s", Haspind.OptionText, TableDateTime());
    lattice.Line(title + Tab);
    std::string h = "file";
    for (const char* t : {"a", "da", "b", "db", "c", "dc"}) h += Tab + std::string(t);
    const std::array<bool, 3> angle = {o.Alpha, o.Beta, o.Gamma};
    const std::array<const char*, 3> angleName = {"alpha", "beta", "gamma"};
    // Each angle brings a pair of columns, value and deviation, and only when its letter was
    // given. WriteRows repeats the same test.
    for (size_t k = 0; k < 3; ++k)
      if (angle[k]) h += Tab + std::string(angleName[k]) + Tab + "d" + angleName[k];
    lattice.Line(h + "\tV/Z\tdV/Z\tSPG");
    if (coord.IsOpen()) {
      coord.Line(title);
      std::string c = "file";
      for (const SelectorEntry& e : sel.Coordinate) {
        // The axis number picks its letter from "xyz": index 0 with label "Fe1" gives the title
        // "x,Fe1", and its deviation column becomes "dx,Fe1".
        const std::string t = std::string(1, "xyz"[e.Index]) + "," + TitleLabel(e.Label);
        c += Tab + t;
        if (o.EsdStructure) c += Tab + ("d" + t);
      }
      coord.Line(c);
    }
    if (occ.IsOpen()) {
      occ.Line(title);
      std::string c = "file";
      for (const SelectorEntry& e : sel.Occupancy) {
        const std::string t = "oc," + TitleLabel(e.Label);
        c += Tab + t + Tab + "d" + t;
        // The multiplicity column is dropped for occupancies per formula unit, since the
        // multiplicity is already multiplied into those values. Atoms missing from a structure
        // must leave two or three cells to match.
        if (!o.OccPerFormula) c += Tab + ("m" + t);
      }
      occ.Line(c);
    }
    if (temp.IsOpen()) {
      temp.Line(title);
      std::string c = "file";
      for (const SelectorEntry& e : sel.Temperature) {
        const std::string t = "Biso," + TitleLabel(e.Label);
        c += Tab + t + Tab + "d" + t;
      }
      temp.Line(c);
    }
    if (bvs.IsOpen()) {
      bvs.Line(title);
      std::string c = "file";
      // The valence is part of the title only from 1 up, as in "BVS,Fe1,3". Headers are written
      // before the first sum is calculated, so this is the valence of the selector file and not
      // one chosen later.
      for (const SelectorEntry& e : sel.Bvs)
        c += Tab + FormatText("BVS,%s%s", TitleLabel(e.Label),
                              e.Index >= 1 ? FormatText(",%d", e.Index) : std::string());
      bvs.Line(c);
    }
    if (mag.IsOpen()) {
      mag.Line(title);
      std::string c = "file";
      // Six columns per atom: three components, each followed by its deviation.
      for (const SelectorEntry& e : sel.Moment)
        for (const char* t : {",mx", ",dmx", ",my", ",dmy", ",mz", ",dmz"}) c += Tab + TitleLabel(e.Label) + t;
      mag.Line(c);
    }
  }

  // Writes one line per open table from vzdp[0], so the structure must be loaded just before. A
  // selected atom the structure lacks leaves its cells empty but keeps their tabs, which holds the
  // later columns in place.
  void WriteRows(int entry) {
    tvzd& v = vzdp[0];
    const OptionFlagsType& o = Haspind.OptionFlags;
    const std::string row = RowName(entry);
    // Only the size of the number of formula units matters here; its sign is dropped.
    const double z = std::fabs(v.FormulaUnits);
    // In the lattice row a tab follows each value, so the space group can close the line. The
    // other tables start with the bare row name and put the tab before each value.
    std::string s = row + Tab;
    for (int k = 0; k < 3; ++k) s += Fixed(v.CellLen[k], 6, 5) + Tab + Fixed(v.CellLenEsd[k], 6, 5) + Tab;
    const std::array<bool, 3> angle = {o.Alpha, o.Beta, o.Gamma};
    for (int k = 0; k < 3; ++k)
      if (angle[static_cast<size_t>(k)]) s += Fixed(v.CellAng[k], 4, 3) + Tab + Fixed(v.CellAngEsd[k], 4, 3) + Tab;
    // Without a number of formula units the volume per unit has no value:
    // the two cells stay empty rather than show a division by zero.
    if (z > 0)
      s += Fixed(v.Volume / z, 4, 3) + Tab + Fixed(v.VolumeEsd / z, 4, 3) + Tab;
    else
      s += std::string(2, Tab);
    // The stripped name is stored back into the shared record, not just printed, so later users of
    // vzdp[0] see it without blanks.
    v.SpaceGroup = DelBlanks(v.SpaceGroup.str());
    lattice.Line(s + v.SpaceGroup.str());

    if (coord.IsOpen()) {
      std::string c = row;
      for (const SelectorEntry& e : sel.Coordinate) {
        const int a = FindAtom(v, e.Label);
        // The tab is written before the atom is tested, so a missing atom still takes up its
        // column.
        c += Tab;
        if (a > 0) c += Fixed(v.Xyz[a][static_cast<size_t>(e.Index)], 6, 5);
        if (o.EsdStructure) {
          c += Tab;
          if (a > 0) c += Fixed(v.XyzEsd[a][static_cast<size_t>(e.Index)], 6, 5);
        }
      }
      coord.Line(c);
    }
    if (occ.IsOpen()) {
      std::string c = row;
      for (const SelectorEntry& e : sel.Occupancy) {
        const int a = FindAtom(v, e.Label);
        if (a == 0) {
          c += std::string(o.OccPerFormula ? 2 : 3, Tab);
          continue;
        }
        // With multiplicity 8 and 4 formula units the factor is 2, so an occupancy of 0.5 is shown
        // as 1.0000, and its deviation is scaled alike. Without formula units the factor stays 1.
        const double f = o.OccPerFormula && z > 0 ? v.Multiplicity[a] / z : 1.0;
        c += Tab + Fixed(v.Occupancy[a] * f, 5, 4) + Tab + Fixed(v.OccupancyEsd[a] * f, 5, 4);
        if (!o.OccPerFormula) c += Tab + std::to_string(v.Multiplicity[a]);
      }
      occ.Line(c);
    }
    if (temp.IsOpen()) {
      std::string c = row;
      for (const SelectorEntry& e : sel.Temperature) {
        const int a = FindAtom(v, e.Label);
        if (a == 0)
          c += std::string(2, Tab);
        else
          c += Tab + Fixed(v.Biso[a], 4, 3) + Tab + Fixed(v.BisoEsd[a], 4, 3);
      }
      temp.Line(c);
    }
    if (bvs.IsOpen()) {
      std::string c = row;
      // Taken by plain reference, not const, because the calculation may change the entry's
      // valence.
      for (SelectorEntry& e : sel.Bvs) {
        const int a = FindAtom(v, e.Label);
        c += Tab;
        if (a == 0) continue;
        // The valence goes in and out: one found unusable is replaced by the
        // chosen one for the following structures.
        v.Bvs[a] = CalcBvs(v, VzdGen(0), a, OxygenTable, e.Index);
        c += Fixed(v.Bvs[a], 5, 4);
      }
      bvs.Line(c);
    }
    // A structure that is not magnetic gets no row here at all, so this table can have fewer rows
    // than the others.
    if (mag.IsOpen() && v.Magnetic) {
      std::string c = row;
      for (const SelectorEntry& e : sel.Moment) {
        const int a = FindAtom(v, e.Label);
        if (a == 0) {
          c += std::string(6, Tab);
          continue;
        }
        for (size_t k = 0; k < 3; ++k) c += Tab + Fixed(v.Moment[a][k], 4, 3) + Tab + Fixed(v.MomentEsd[a][k], 4, 3);
      }
      mag.Line(c);
    }
  }
};

}  // namespace

// Returns false when a selector list is too long or a table cannot be created or written, and the
// run then ends without merging. Structures that fail to load do not count as an error.
bool BuildStructureTables() {
  HaspindStateType& h = Haspind;
  Say("=====> VZDLOT - structural parameters");
  auto t = std::make_unique<StructureTables>();
  if (!ReadSelectors(t->sel)) return false;
  if (!t->lattice.Open(PhaseTableName("Haspinda"))) return false;
  const std::array<std::pair<bool, const char*>, 5> optional = {{{t->sel.HasCoordinate, "Haspindx"},
                                                                 {t->sel.HasOccupancy, "Haspindo"},
                                                                 {t->sel.HasTemperature, "Haspindb"},
                                                                 {t->sel.HasBvs, "Haspindbvs"},
                                                                 {t->sel.HasMoment, "maglot"}}};
  // Runs parallel to the list above: entry k there decides whether file k here is opened, so both
  // must keep the same order.
  const std::array<TableFile*, 5> files = {&t->coord, &t->occ, &t->temp, &t->bvs, &t->mag};
  for (size_t k = 0; k < optional.size(); ++k)
    if (optional[k].first && !files[k]->Open(PhaseTableName(optional[k].second))) return false;

  std::vector<int> notFound;
  // Headers wait for the first structure that loads, so a run in which none does leaves the tables
  // without any header line.
  bool headers = false;
  const int count = static_cast<int>(h.ListEntries.size());
  for (int i = 1; i <= count; ++i) {
    const ListEntry& e = h.ListEntries[static_cast<size_t>(i - 1)];
    // A fresh copy for each entry, because the loader sets it to 0 on failure and the next entry
    // must start from the requested phase again.
    int phase = h.RequestedPhase;
    LoadListedStructure(e.Path, ListedKind(e.Path), phase);
    if (phase != h.RequestedPhase) {
      notFound.push_back(i);
    } else {
      if (!headers) t->WriteHeaders();
      headers = true;
      t->WriteRows(i);
    }
    // The separating line is written even if this entry itself was not found, but not before the
    // headers, which must stay the first lines of each table.
    if (e.BlankLine == 1 && headers)
      for (TableFile* f : t->All())
        if (f->IsOpen()) f->Line("");
    SayEntryLine(i, phase);
  }
  h.SavedList += "\n" + t->lattice.Name() + " ";
  // The optional names are added to the saved list while their tables are still open, because
  // IsOpen is what tells which of them exist. The lattice table is already in the list and is
  // skipped there, but closed with the rest.
  for (TableFile* f : t->All()) {
    if (f != &t->lattice && f->IsOpen()) h.SavedList += f->Name() + " ";
    if (!f->Close()) return false;
  }
  if (!notFound.empty()) {
    // Collects the failures at the end, with their list numbers, since the single lines above show
    // them only by a phase of 0.
    Say("### NOT FOUND ###");
    for (int i : notFound) Say(FormatText("%2d %s", i, h.ListEntries[static_cast<size_t>(i - 1)].Path));
    Say(FormatText("### Not Found: %d", static_cast<int>(notFound.size())));
  }
  Say("");
  return true;
}

}  // namespace haspind
