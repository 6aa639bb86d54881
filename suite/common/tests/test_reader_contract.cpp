// Every diffractogram reader through the damaged-file contract: each
// fixture (small committed files and the real instrument files) cut at every
// line and damaged line by line; each copy reads as the intact file or is
// refused with a message that names the file.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "reader_contract.h"
#include "suite/common/konstant.h"
#include "suite/common/pdf_unit.h"
#include "suite/common/pnt_unit.h"
#include "suite/common/pascal_format.h"
#include "suite/common/xrd_files.h"
#include "raw_builder.h"
#include "test_helpers.h"

using namespace morvelan;

namespace {

struct PatternReader {
  std::string name;
  std::function<int(const std::string&)> read;
  std::vector<std::string> fixtures;  // committed (file name) or real ("real/" + file name)
  std::string extension;
  // Every number of a line damaged and every refusal held to its line.
  bool strict = true;
  bool tabs = true;  // a tab may stand for blanks (not in a format of columns)
  // the damages of AddFreshDamage too (signs, lines repeated and swapped,
  // fields joined, values beyond their type)
  bool fresh = false;
};

// Refusals of a part the file lacks: they name no line, there being none.
bool Lacking(const std::vector<std::string>& messages) {
  static const char* const lacking[] = {"No data?", "no x-y points", "does not seem to be Rigaku", "not an engine data file",
                                        "the file ends before", "gives no *START", "scan type cannot be read",
                                        "the file is empty", "no reflections", "no reference lines",
                                        "does not seem to be a .RAW1"};
  for (const std::string& m : messages)
    for (const char* l : lacking)
      if (m.find(l) != std::string::npos) return true;
  return false;
}

// The pattern a read leaves: points and the header values they rest on.
struct Pattern {
  int result = 2;
  std::vector<double> x, y;
  double alpha1 = 0, stepTime = 0;
};

Pattern Take(int result) {
  Pattern p;
  p.result = result;
  for (int i = 1; i <= WorkXrd.H.N; ++i) {
    p.x.push_back(WorkXrd.X[i]);
    p.y.push_back(WorkXrd.Y[i]);
  }
  p.alpha1 = WorkXrd.H.Alpha1;
  p.stepTime = WorkXrd.H.StepTime;
  return p;
}

bool Same(const Pattern& a, const Pattern& b) {
  if (a.x.size() != b.x.size() || a.alpha1 != b.alpha1 || a.stepTime != b.stepTime) return false;
  for (size_t i = 0; i < a.x.size(); ++i)
    if (std::fabs(a.x[i] - b.x[i]) > 1e-9 || a.y[i] != b.y[i]) return false;
  return true;
}

std::string FixtureText(const std::string& name) {
  if (name.rfind("real/", 0) == 0) return testfiles::ReadAll(testfiles::RealFile(name.substr(5)));
  return testfiles::ReadAll(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/readers/" + name);
}

// The real files lie beside the checkout; a plain clone reads the committed
// ones (under CI a missing real file is a failure).
bool Available(const std::string& fixture) {
  if (fixture.rfind("real/", 0) != 0 || testfiles::HaveRealFile(fixture.substr(5))) return true;
  EXPECT_EQ(std::getenv("CI"), nullptr) << fixture << " missing under CI in " << MORVELAN_TESTDATA_DIR;
  return false;
}

const std::vector<PatternReader>& Readers() {
  auto dat = [](const std::string& p) {
    int kind = 0;
    return OpenDatByKind(p, kind);
  };
  static const std::vector<PatternReader> r = {
      {"xy", ReadXy, {"pbso4.xy", "semicolon.xy"}, ".xy", true, true, true},
      {"xrd", ReadXrdLab, {"pbso4.xrd"}, ".xrd", true, true, true},
      {"uxd", ReadUxd, {"counts.uxd", "pairs.uxd"}, ".uxd", true, true, true},
      {"dat two-column", dat, {"neutrons.dat"}, ".dat", true, true, true},
      {"dat", dat, {"plain.dat"}, ".dat", true, true, true},
      {"jana", [](const std::string& p) { return ReadJanaPrf(p, 1, 1); }, {"nacl.prf"}, ".prf", true, true, true},
      {"prf", [](const std::string& p) { return ReadPrf(p, 1); }, {"engine.prf"}, ".prf", true, true, true},
      {"prf calc", [](const std::string& p) { return ReadPrf(p, 2); }, {"engine.prf"}, ".prf", true, true, true},
      // (the engine's own layouts: columns of fixed width, or padded between tabs)
      {"prf engine", [](const std::string& p) { return ReadPrf(p, 1); }, {"engine_blocks.prf", "engine_tabs.prf"}, ".prf",
       true, false, true},
      {"prf calc engine", [](const std::string& p) { return ReadPrf(p, 2); }, {"engine_blocks.prf", "engine_tabs.prf"},
       ".prf", true, false, true},
      {"brml", [](const std::string& p) { return ReadBrml(p, 0); }, {"bruker.xml"}, ".xml", true, true, true},
      {"asc", ReadAsc, {"scan.asc"}, ".asc", true, true, true},
      // (a RAS header line is its key, one blank and its value)
      {"ras", ReadRas, {"real/inas_layer_radial_002_004.ras"}, ".ras", true, false, true},
      {"xrdml", ReadXrdml, {"real/simpack_xrd_AlGaAs.xrdml"}, ".xrdml", true, true, true},
  };
  return r;
}

// Whether the damaged number is its line's first (a point's x) or its last
// (a point's intensity).
bool FirstNumber(const std::string& line, size_t column) {
  const std::vector<std::pair<size_t, size_t>> numbers = contract::Numbers(line);
  return !numbers.empty() && column == numbers.front().first;
}
bool LastNumber(const std::string& line, size_t column) {
  const std::vector<std::pair<size_t, size_t>> numbers = contract::Numbers(line);
  return !numbers.empty() && column == numbers.back().first;
}

// Whether the damaged line is one of whole counts, not a header of angles
// with decimals.
bool AmongTheCounts(const std::string& line, size_t) { return line.find('.') == std::string::npos; }

// Whether the line holds numbers alone (a line of intensities).
bool NumbersAlone(const std::string& line, size_t) {
  return line.find_first_not_of(" 0123456789") == std::string::npos && !contract::Numbers(line).empty();
}

// Whether the damaged number is an intensity: any number of a line of
// counts, the last of a point's line (not a key's value).
bool AnIntensity(const std::string& line, size_t column) {
  return NumbersAlone(line, column) || (line.find('=') == std::string::npos && LastNumber(line, column));
}

// An intensity is a real no format bounds, and negative once processed (a
// background taken off): the rows of a reader's intensities, which `where`
// tells apart.
// A reader whose format passes over a negative count gives the warning
// that names it (`negative`), and the row holds only where it is given.
void AddIntensityRows(std::vector<contract::Untellable>& t, const std::string& reader,
                      bool (*where)(const std::string&, size_t), const std::string& negative = "") {
  t.push_back({reader, "value 1e30", "", "", "an intensity is a real: 1e30 reads as written", "", where});
  t.push_back({reader, "value beyond int", "", "", "an intensity is a real: a value beyond int reads as written", "", where});
  if (negative.empty())
    t.push_back({reader, "negative count", "", "", "an intensity may be negative once processed (a background taken off)",
                 "", where});
  else
    t.push_back({reader, "negative count", "", "", "the format's rule passes over a datum of a negative count, with a word",
                 negative, where});
}

// Whether the damaged number is a <Datum>'s count, its last field.
bool DatumCount(const std::string& line, size_t column) {
  return line.find("<Datum>") != std::string::npos && LastNumber(line, column);
}

// The damages no reader can tell: each copy may read as a legal file.
std::vector<contract::Untellable> TableRows() {
  std::vector<contract::Untellable> t = {
      {"xy", "cut after the line", "", "", "an x-y file declares no count of points: cut at a line end it is a shorter scan"},
      {"xy", "line removed", "", "", "a point line removed leaves a legal x-y file of one point fewer"},
      {"xy", "cut inside the line", ";", "",
       "the first point of a semicolon file cut before its semicolon is a legal comma-separated point"},
      // an x-y file states no step, no range and no unit of its intensities
      {"xy", "value 1e30", "", "", "the last x of 1e30 follows the x before it: a point further on", "", FirstNumber},
      {"xy", "value beyond int", "", "", "the last x beyond int follows the x before it: a point further on", "",
       FirstNumber},
      {"xy", "negative count", "", "", "a scan may start below 0: the first x negative precedes the next", "",
       FirstNumber},
      // the laboratory format's intensities are free format, any number a
      // line; the header's range declares their count
      {"xrd", "value 1e30", "Cu", "", "the step time is a real the format bounds nowhere: 1e30 reads as written"},
      {"xrd", "lines swapped", "", "", "two lines of intensities swapped are the same counts in another order", "",
       NumbersAlone},
      {"xrd", "tab inside a number", "", "",
       "an intensity split is one more: told only by the count the header's range declares, at line 3", "", NumbersAlone},
      {"xrd", "fields joined", "", "",
       "two intensities joined are one fewer: told only by the count the header's range declares, at line 3", "",
       NumbersAlone},
      {"xrd", "line repeated", "", "",
       "a line of intensities repeated is more of them: told only by the count the header's range declares, at line 3",
       "", NumbersAlone},
      {"dat two-column", "cut after the line", "", "", "the two-column kind declares no count of points"},
      {"dat two-column", "line removed", "", "", "a point line removed leaves a legal two-column file"},
      {"dat two-column", "value 1e30", "", "", "an intensity is a real: 1e30 reads as written", "", LastNumber},
      {"dat two-column", "value beyond int", "", "", "an intensity is a real: a value beyond int reads as written", "",
       LastNumber},
      {"dat two-column", "negative count", "", "", "an intensity may be negative once processed (a background taken off)",
       "", LastNumber},
      // the engine's data file: first, step and last declare the count, and a
      // count that misses the last angle is a warning naming the pattern, as
      // the format's rule says
      {"dat", "cut after the line", "", "", "the warning that the last angle differs from the header's", "Warning: End 2th"},
      {"dat", "cut inside the line", "", "", "the warning that the last angle differs from the header's", "Warning: End 2th"},
      {"dat", "line removed", "", "", "the warning that the last angle differs from the header's", "Warning: End 2th"},
      {"dat", "number dropped", "", "", "the warning that the last angle differs from the header's", "Warning: End 2th"},
      {"dat", "number doubled", "", "", "the warning that the last angle differs from the header's", "Warning: End 2th"},
      {"dat", "number split", "", "", "the warning that the last angle differs from the header's", "Warning: End 2th"},
      {"dat", "cut inside the last line", "", "", "the last intensity cut short is a smaller number"},
      {"dat", "tab inside a number", "", "", "the warning that the last angle differs from the header's", "Warning: End 2th",
       AmongTheCounts},
      {"dat", "fields joined", "", "", "the warning that the last angle differs from the header's", "Warning: End 2th",
       AmongTheCounts},
      {"dat", "line repeated", "", "", "the warning that the last angle differs from the header's", "Warning: End 2th",
       AmongTheCounts},
      {"dat", "value 1e30", "", "", "an intensity is a real: 1e30 reads as written", "", AmongTheCounts},
      {"dat", "value beyond int", "", "", "an intensity is a real: a value beyond int reads as written", "", AmongTheCounts},
      {"dat", "negative count", "", "", "an intensity may be negative once processed (the engine writes such files)", "",
       AmongTheCounts},
      {"dat", "lines swapped", "", "", "two lines of intensities swapped are as many counts in another order", "",
       AmongTheCounts},
      // a counting time is bounded nowhere
      {"uxd", "value 1e30", "_STEPTIME=", "", "a counting time is a real the format bounds nowhere: 1e30 reads as written"},
      {"uxd", "lines swapped", "", "", "two lines of counts swapped are the same counts in another order", "",
       NumbersAlone},
      {"uxd", "cut after the line", "", ";", "cut before the next range's comment: a legal file of fewer ranges"},
      {"uxd", "cut after the line", "; (Data", "", "cut after the next range's comment: a legal file of fewer ranges"},
      {"uxd", "cut inside the line", "; (Data", "", "cut inside the next range's comment: a legal file of fewer ranges"},
      {"uxd", "line removed", "_ANODE", "", "an optional key removed: the wavelengths the file gives stand"},
      {"uxd", "letter changed", "_ANODE", "", "another anode name, or a key renamed to one unknown"},
      {"uxd", "line removed", "_STEPTIME", "", "an optional key removed: the counting time is not given"},
      {"uxd", "letter changed", "_STEPTIME", "", "a key renamed to one unknown: the counting time is not given"},
      // the engine's profile of the third layout ends its points at the file's end or a line of words
      {"prf", "cut after the line", "", "", "the profile declares no count of points: cut at a line end it is shorter"},
      {"prf", "line removed", "", "", "a point line removed leaves a legal profile of one point fewer"},
      {"prf calc", "cut after the line", "", "", "the profile declares no count of points: cut at a line end it is shorter"},
      {"prf calc", "line removed", "", "", "a point line removed leaves a legal profile of one point fewer"},
      // (the lines of a block of intensities, "  179.0   147.0 ...")
      {"prf engine", "value 1e30", ".0   ", "", "an intensity is a real: 1e30 reads as written"},
      {"prf calc engine", "value 1e30", ".0   ", "", "an intensity is a real: 1e30 reads as written"},
      {"jana", "line removed", "   ", "", "a Jana profile declares no count of points: a point line removed leaves a legal profile"},
      {"jana", "value 1e30", "20.1078", "", "the last x of 1e30 follows the x before it: a point further on", "", FirstNumber},
      {"asc", "negative count", "*START", "", "a scan may start below 0 degrees: another legal scan"},
      {"asc", "value 1e30", "", "", "an intensity is a real the software may have written: 1e30 reads as written"},
      {"asc", "value beyond int", "", "", "an intensity is a real: a value beyond int reads as written"},
      {"asc", "negative count", "", "", "an intensity may be negative once processed (a background taken off)"},
      {"asc", "lines swapped", "", "", "two lines of intensities swapped are the same counts in another order"},
      {"asc", "line repeated", "", "", "the count of points is checked where the scan ends: the refusal names the line that declares it"},
      // a RAS point is its angle, its count and the attenuator's factor the
      // count is multiplied by
      {"ras", "value 1e30", "", "",
       "the attenuator's factor is a real the format bounds nowhere: 1e30 multiplies the count as written", "",
       [](const std::string& line, size_t column) { return line.rfind('*', 0) != 0 && LastNumber(line, column); }},
      {"brml", "value 1e30", "<TimePerStep>", "", "a counting time is a real the format bounds nowhere: 1e30 reads as written"},
      {"brml", "line removed", "TimePerStep", "", "an optional element removed: the counting time is not given"},
      {"xrdml", "value 1e30", "<kAlpha1", "", "a wavelength is a real the format bounds nowhere: 1e30 reads as written"},
      {"xrdml", "value 1e30", "<commonCountingTime", "",
       "a counting time is a real the format bounds nowhere: 1e30 reads as written"},
      {"xrdml", "line removed", "kAlpha1", "", "an optional element removed: the wavelength comes from elsewhere"},
      {"xrdml", "line removed", "commonCountingTime", "", "an optional element removed: the counting time is not given"},
  };
  AddIntensityRows(t, "xy", LastNumber);
  AddIntensityRows(t, "xrd", NumbersAlone);
  AddIntensityRows(t, "uxd", AnIntensity);
  AddIntensityRows(t, "brml", DatumCount, "with a negative count passed over, the first at line");
  return t;
}

const std::vector<contract::Untellable>& Table() {
  static const std::vector<contract::Untellable> t = TableRows();
  return t;
}

}  // namespace

TEST(ReaderContract, DiffractogramReaders) {
  std::vector<size_t> used(Table().size());
  bool allFixtures = true;
  for (const PatternReader& reader : Readers()) {
    for (const std::string& fixture : reader.fixtures) {
      if (!Available(fixture)) {
        allFixtures = false;
        continue;
      }
      SCOPED_TRACE(reader.name + " " + fixture);
      const std::string text = FixtureText(fixture);
      ASSERT_FALSE(text.empty());
      const std::string folder = "contract_" + reader.name.substr(0, 3);
      testfiles::Write(folder, "intact.m50", FixtureText("nacl.m50"));
      testfiles::Write(folder, "copy.m50", FixtureText("nacl.m50"));
      ClearMessages();
      const std::string intactPath = testfiles::Write(folder, "intact" + reader.extension, text);
      const Pattern intact = Take(reader.read(intactPath));
      ASSERT_LE(intact.result, 1) << testing::PrintToString(testfiles::TakeMessages());
      ASSERT_GE(intact.x.size(), 2u);
      ClearMessages();
      // the legal variants read as the file
      testfiles::Write(folder, "legal.m50", FixtureText("nacl.m50"));  // the Jana wavelength beside the profile
      for (const contract::Damaged& legal : contract::LegalVariants(text, reader.tabs)) {
        const std::string p = testfiles::Write(folder, "legal" + reader.extension, legal.text);
        const Pattern got = Take(reader.read(p));
        const std::vector<std::string> m = testfiles::TakeMessages();
        EXPECT_TRUE(got.result <= intact.result && Same(got, intact))
            << reader.name << " " << fixture << ": the legal variant " << legal.kind << " reads otherwise (result "
            << got.result << "): " << testing::PrintToString(m);
      }
      // (a pattern's warnings name the pattern, not its file)
      contract::Rules rules{reader.name, &Table(), &used, reader.strict, reader.strict, Lacking, "line", false};
      const std::string p = testfiles::Folder(folder) + "/copy" + reader.extension;
      const contract::Tally t = contract::RunCopies(
          contract::DamagedCopies(text, 60, reader.strict, reader.fresh), text, p,
          [&](const contract::Damaged& d) {
            testfiles::Write(folder, "copy" + reader.extension, d.text);
            const Pattern got = Take(reader.read(p));
            return contract::Outcome{got.result == ReadFailed, Same(got, intact), got.result == ReadWithWarnings,
                                     testfiles::TakeMessages(),
                                     std::to_string(got.x.size()) + " points against " + std::to_string(intact.x.size()),
                                     !got.x.empty()};
          },
          rules);
      RecordProperty(reader.name + "_" + fixture, std::to_string(t.refused) + " refused, " + std::to_string(t.same) +
                                                      " as intact, " + std::to_string(t.untold) + " untellable");
    }
  }
  contract::ExpectEveryRowFires(Table(), used, allFixtures);
}

// The reference-pattern and card readers through the same contract: what a
// read leaves is the reference lines (position, intensity, label) of every
// phase and the values they rest on.
namespace {

struct Reference {
  int result = 2;
  std::vector<std::string> lines;
};

std::string LinesOf(const TWorkPnt& p) {
  // the name comes from the file's name, which differs between the copies
  std::string s = FormatText("%.9g", p.H.Alpha1);
  for (int i = 1; i <= p.H.N; ++i) s += FormatText("|%.9g %.9g %s", p.Pos[i], p.Int[i], p.Label[i]);
  return s;
}

Reference TakeWork(int result) { return {result, {LinesOf(WorkPnt)}}; }

Reference TakePhases(int result) {
  Reference r{result, {}};
  for (int p = 1; p <= PhaseTable.Count; ++p) r.lines.push_back(LinesOf(PhaseTable.P[p]));
  return r;
}

tpatt& Card() {
  static tpatt card;
  return card;
}

Reference TakeCard(int result) {
  const tpatt& c = Card();
  std::string s = FormatText("%s %s %d %d %.9g", c.CardText, c.Formula, c.Quality, c.Subfile, c.IIc);
  for (double x : c.Cell) s += FormatText(" %.9g", x);
  for (int i = 1; i <= c.N; ++i) s += FormatText("|%.9g %.9g %s", c.Pos[i], c.Int[i], c.Label[i]);
  return {result, {s}};
}

struct ReferenceReader {
  std::string name;
  std::function<Reference(const std::string&)> read;
  std::vector<std::string> fixtures;
  std::string extension;
  bool tabs = true;  // a tab may stand for blanks (not in a format of columns)
  // the damages of AddFreshDamage too (signs, lines repeated and swapped,
  // fields joined, values beyond their type)
  bool fresh = false;
};

// Whether the damaged number stands after a line's first decimal point, or
// before it (a Jana reflection's indices stand before its "0.").
bool AfterThePoint(const std::string& line, size_t column) {
  return column != std::string::npos && column > line.find('.');
}
bool BeforeThePoint(const std::string& line, size_t column) { return !AfterThePoint(line, column); }

// Whether the damaged number stands in a label: from `open` on, or from the
// third blank-separated field on.
std::function<bool(const std::string&, size_t)> InLabel(char open) {
  return [open](const std::string& line, size_t column) {
    const size_t at = line.find(open);
    return at != std::string::npos && column != std::string::npos && column >= at;
  };
}

bool InThirdField(const std::string& line, size_t column) {
  size_t at = 0;
  for (int field = 0; field < 2; ++field) {
    at = line.find_first_not_of(' ', at);
    at = at == std::string::npos ? at : line.find(' ', at);
    if (at == std::string::npos) return false;
  }
  at = line.find_first_not_of(' ', at);
  return at != std::string::npos && column != std::string::npos && column >= at;
}

const std::vector<contract::Untellable>& ReferenceTable() {
  static const std::vector<contract::Untellable> t = {
      {"uxp", "cut after the line", "", "", "a reference file declares no count of lines: cut at a line end it is shorter"},
      {"uxp", "line removed", "", "", "a reference line removed leaves a legal file of one line fewer"},
      {"uxp", "letter changed", "_WL1", "", "a key renamed to one unknown: the anode's wavelength stands"},
      {"uxp", "cut inside the line", "", "", "the file ending inside a line: its intensity or label cut short"},
      // the label is free text: a number in "(1 1 1)" damaged is another label
      {"uxp", "number dropped", "(", "", "a label's number dropped is another label", "", InLabel('(')},
      {"uxp", "number doubled", "(", "", "a label's number doubled is another label", "", InLabel('(')},
      {"uxp", "letter in a number", "(", "", "a letter in a label's number is another label", "", InLabel('(')},
      {"uxp", "fields joined", "(", "", "a label's numbers joined is another label", "", InLabel('(')},
      {"uxp", "value beyond int", "(", "", "a label's number is text: another label", "", InLabel('(')},
      {"uxp", "negative count", "(", "", "a label's number is text: another label", "", InLabel('(')},
      {"uxp", "tab inside a number", "(", "", "an intensity split by a tab leaves its decimals before the label, which is free text", "",
       [](const std::string& line, size_t column) { return !InLabel('(')(line, column); }},
      {"uxp", "value 1e30", "", "", "1e30 is a real: a position, intensity or wavelength of 1e30 reads as written"},
      {"uxp", "lines swapped", "", "", "two reference lines swapped list the same lines in another order, as legal as the first"},
      {"uxp", "number split", "(", "", "an intensity split by a blank leaves its decimals before the label, which is free text", "",
       [](const std::string& line, size_t column) { return !InLabel('(')(line, column); }},
      // the engine's block head counts the reflections of both wavelengths
      // (50 for the 25 lines of the real BaF2 list): no count to check
      {"hkl", "cut after the line", "", "", "a reflection list declares no count of its lines"},
      {"hkl", "line removed", "", "", "a reflection removed leaves a legal list of one reflection fewer"},
      {"jana hkl", "line removed", "  ", "", "a Jana profile declares no count of reflections: one removed leaves a legal list"},
      {"jana hkl", "number dropped", "0. ", "",
       "the first reflection's 0. lost, its position's point is taken for that field's and the phase read beyond the "
       "table: the read warns", "Too many hkl"},
      {"hkl", "negative count", "", "", "a negative index is as legal as a positive one: another reflection"},
      {"hkl", "lines swapped", "", "",
       "two reflection lines swapped list the same reflections in another order, as legal as the first"},
      {"jana hkl", "negative count", "", "", "a negative index is as legal as a positive one: another reflection", "",
       BeforeThePoint},
      {"jana hkl", "value 1e30", "", "", "1e30 is a real: a reflection's value of 1e30 reads as written", "", AfterThePoint},
      {"jana hkl", "lines swapped", "", "",
       "two reflection lines swapped list the same reflections in another order, as legal as the first"},
      {"pnd", "value 1e30", "_PATTERN", "", "the card number is a name: another is another legal card"},
      {"pnd", "value 1e30", "", "", "1e30 is a real: a d, intensity or cell length of 1e30 reads as written"},
      {"pnd", "lines swapped", "", "", "two lines swapped list the same lines in another order, as legal as the first"},
      {"pnd", "tab inside a number", "_PATTERN", "", "the card number is a name: another is another legal card"},
      {"pnd", "value beyond int", "_PATTERN", "", "the card number is a name: another is another legal card"},
      // the label (Miller indices 111) is free text after the intensity
      {"pnd", "plus sign", "  ", "", "a plus sign before the label is another label", "", InThirdField},
      {"pnd", "negative count", "  ", "", "a label's number is text: another label", "", InThirdField},
      {"pnd", "value beyond int", "  ", "", "a label's number is text: another label", "", InThirdField},
      {"pnd", "tab inside a number", "  ", "",
       "a label split is another label; an intensity split leaves its decimals before the label, which is free text"},
      {"pnd", "fields joined", "  ", "", "the intensity joined to the label is another intensity and no label (it is optional)"},
      {"pnd", "cut after the line", "", "", "a card file declares no count of lines: cut at a line end it is shorter"},
      {"pnd", "line removed", "", "", "a line removed leaves a legal card (an optional key or one line fewer)"},
      {"pnd", "number dropped", "_PATTERN", "", "the card number is a name: another is another legal card"},
      {"pnd", "number doubled", "_PATTERN", "", "the card number is a name: another is another legal card"},
      {"pnd", "number split", "_PATTERN", "", "the card number is a name: another is another legal card"},
      {"pnd", "letter in a number", "_PATTERN", "", "the card number is a name: another is another legal card"},
      {"pnd", "number dropped", "  ", "",
       "the label is optional and may be a whole number (Miller indices 111): a line that lost its position reads as "
       "the intensity for a position and the label for an intensity"},
      {"pnd", "letter changed", "", "", "a formula, name or key changed is another legal text"},
      // the label (Miller indices 111) is free text after the intensity
      {"pnd", "letter in a number", "  ", "", "a letter in the label is another label", "", InThirdField},
      {"pnd", "number split", "  ", "",
       "a label split is another label; an intensity split leaves its decimals before the label, which is free text "
       "(Miller indices 111)"},
      {"pnd", "number doubled", "  ", "", "a label doubled is another label", "", InThirdField},
  };
  return t;
}

}  // namespace

// baf2.pnd and baf2.hkl are the card and the reflection list the batch card
// program (ostrevan -pndall) writes for the real BaF2 structure.
TEST(ReaderContract, ReferenceReaders) {
  const std::vector<ReferenceReader> readers = {
      {"uxp", [](const std::string& p) { return TakeWork(ReadUxp(p, 1)); }, {"silicon.uxp"}, ".uxp", true, true},
      {"pnd", [](const std::string& p) { return TakeCard(ReadPnd(p, Card())); }, {"baf2.pnd"}, ".pnd", true, true},
      {"hkl", [](const std::string& p) { return TakePhases(ReadHkl(p)); }, {"baf2.hkl"}, ".hkl", true, true},
      {"jana hkl", [](const std::string& p) { return TakePhases(ReadJanaHkl(p, 1)); }, {"nacl_hkl.prf"}, ".prf", false, true},  // (a Jana profile is columns)
  };
  std::vector<size_t> used(ReferenceTable().size());
  bool allFixtures = true;
  for (const ReferenceReader& reader : readers) {
    for (const std::string& fixture : reader.fixtures) {
      if (!Available(fixture)) {
        allFixtures = false;
        continue;
      }
      SCOPED_TRACE(reader.name + " " + fixture);
      const std::string text = FixtureText(fixture);
      ASSERT_FALSE(text.empty());
      const std::string folder = "contract_ref_" + reader.name.substr(0, 3);
      // the Jana wavelength stands in the .m50 beside the file
      testfiles::Write(folder, "intact.m50", FixtureText("nacl.m50"));
      testfiles::Write(folder, "copy.m50", FixtureText("nacl.m50"));
      ClearMessages();
      const Reference intact = reader.read(testfiles::Write(folder, "intact" + reader.extension, text));
      ASSERT_EQ(intact.result, 0) << testing::PrintToString(testfiles::TakeMessages());
      ClearMessages();
      testfiles::Write(folder, "legal.m50", FixtureText("nacl.m50"));
      for (const contract::Damaged& legal : contract::LegalVariants(text, reader.tabs)) {
        const Reference got = reader.read(testfiles::Write(folder, "legal" + reader.extension, legal.text));
        const std::vector<std::string> m = testfiles::TakeMessages();
        EXPECT_TRUE(got.result <= intact.result && got.lines == intact.lines)
            << reader.name << " " << fixture << ": the legal variant " << legal.kind << " reads otherwise (result "
            << got.result << "): " << testing::PrintToString(m);
      }
      const std::string p = testfiles::Folder(folder) + "/copy" + reader.extension;
      contract::RunCopies(
          contract::DamagedCopies(text, 60, true, reader.fresh), text, p,
          [&](const contract::Damaged& d) {
            testfiles::Write(folder, "copy" + reader.extension, d.text);
            const Reference got = reader.read(p);
            return contract::Outcome{got.result == 2, got.lines == intact.lines, got.result == 1, testfiles::TakeMessages(),
                                     testing::PrintToString(got.lines)};
          },
          {reader.name, &ReferenceTable(), &used, true, true, Lacking});
    }
  }
  contract::ExpectEveryRowFires(ReferenceTable(), used, allFixtures);
}

// The smallest files of the second round of damaged and legal copies: each
// legal one read right, each damaged one refused with the file and the line.
TEST(ReaderContract, ReadersHostileSecondSet) {
  const std::string folder = std::string(MORVELAN_TESTDATA_DIR) + "/readers-hostile-2/";
  auto dat = [](const std::string& p) {
    int kind = 0;
    return OpenDatByKind(p, kind);
  };
  auto brml = [](const std::string& p) { return ReadBrml(p, 0); };
  const struct {
    const char* name;
    std::function<int(const std::string&)> read;
    const char* refusal;  // the message's text after "<path>: ", "" for a file read right
    int points;           // of a file read right
  } cases[] = {
      {"xy_x_not_increasing_read_as_good.xy", ReadXy,
       "Error: line 3: 19.953 35: x 19.953 turns back after 19.9917: the scan runs upwards (lines 1 and 2)", 0},
      {"brml_count_unchecked_when_stop_not_on_step.xml", brml,
       "Error: line 22: 1,1,19.953,9.9765,25: x 19.953 turns back after 19.9917: the scan runs upwards", 0},
      {"brml_one_attribute_refused.xml", brml, "", 4},
      {"ras_trailing_blanks_first_line_refused.ras", ReadRas, "", -1},
      {"uxd_header_only_read_as_good.uxd", ReadUxd, "Error: line 16: the file ends before the data of range 1", 0},
      {"xrd_nul_in_count_read_as_blank.xrd", ReadXrdLab, "Error: line 4: 230 235 24 240 245 250: a control byte (code 0)", 0},
      {"xrd_escape_in_count_read_as_blank.xrd", ReadXrdLab,
       "Error: line 4: 230 235 24 240 245 250: a control byte (code 27)", 0},
      {"datkind12_leading_letter_point_dropped.dat", dat,
       "Error: line 3: J19.9917 32: a line among the points that is no point", 0},
  };
  for (const auto& c : cases) {
    const std::string p = folder + c.name;
    if (!contract::Present(p)) continue;
    ClearMessages();
    const int result = c.read(p);
    const std::vector<std::string> m = testfiles::TakeMessages();
    if (*c.refusal) {
      EXPECT_EQ(result, 2) << c.name;
      EXPECT_EQ(m, std::vector<std::string>{p + ": " + c.refusal}) << c.name;
    } else {
      EXPECT_EQ(result, 0) << c.name << " " << testing::PrintToString(m);
      if (c.points >= 0) {
        EXPECT_EQ(WorkXrd.H.N, c.points) << c.name;
      }
    }
  }
}

// The same faults in small files of the project, read in a plain clone too:
// a legal variant reads as the file, a damaged copy is refused with its line.
TEST(ReaderContract, LegalVariantsAndDamageInSmallFiles) {
  auto dat = [](const std::string& p) {
    int kind = 0;
    return OpenDatByKind(p, kind);
  };
  auto brml = [](const std::string& p) { return ReadBrml(p, 0); };
  auto jana = [](const std::string& p) { return ReadJanaPrf(p, 1, 1); };
  auto swap = [](const std::string& text, int a) {  // lines a and a + 1 (from 1) swapped
    std::vector<std::string> l = contract::SplitLines(text);
    std::swap(l[static_cast<size_t>(a - 1)], l[static_cast<size_t>(a)]);
    return contract::JoinLines(l, 0, l.size());
  };
  const struct {
    const char* reader;
    std::function<int(const std::string&)> read;
    std::string fixture, extension;
    std::function<std::string(const std::string&)> change;
    std::string refusal;  // after "<path>: "; "" for a variant read as the file
  } cases[] = {
      {"xy", ReadXy, "pbso4.xy", ".xy", [](const std::string& t) { return testfiles::Replace(t, "\n", "\r\n"); }, ""},
      {"xy", ReadXy, "pbso4.xy", ".xy", [](const std::string& t) { return "\xEF\xBB\xBF" + t; }, ""},
      {"xy", ReadXy, "pbso4.xy", ".xy", [](const std::string& t) { return testfiles::Replace(t, "10.02 147\n", "10.02\t147  \n"); }, ""},
      {"xy", ReadXy, "pbso4.xy", ".xy", [](const std::string& t) { return t.substr(0, t.size() - 1); }, ""},
      {"xy", ReadXy, "pbso4.xy", ".xy", [&](const std::string& t) { return swap(t, 3); },
       "Error: line 4: 10.02 147: x 10.02 turns back after 10.04: the scan runs upwards (lines 2 and 3)"},
      {"xy", ReadXy, "pbso4.xy", ".xy", [](const std::string& t) { return testfiles::Replace(t, "10.02 147\n", "10.02 147\n10.02 147\n"); },
       "Error: line 4: 10.02 147: x 10.02 repeats the point before"},
      {"uxd", ReadUxd, "pairs.uxd", ".uxd", [&](const std::string& t) { return swap(t, 9); },
       "Error: line 10: 19.9530 25: x 19.953 turns back after 19.9917: the scan runs upwards (lines 8 and 9)"},
      {"uxd", ReadUxd, "pairs.uxd", ".uxd", [](const std::string& t) { return t.substr(0, t.find(" 19.9143")); },
       "Error: line 6: _STEPCOUNT=6, the range holds 0 points"},
      {"uxd", ReadUxd, "pairs.uxd", ".uxd",
       [](const std::string& t) { return testfiles::Replace(t.substr(0, t.find(" 19.9143")), "_STEPCOUNT=6\n", ""); },
       "Error: line 6: the file ends before the data of range 1"},
      {"dat", dat, "neutrons.dat", ".dat", [&](const std::string& t) { return swap(t, 4); },
       "Error: line 5: 19.9530 25: x 19.953 turns back after 19.9917: the scan runs upwards"},
      {"dat", dat, "neutrons.dat", ".dat", [](const std::string& t) { return testfiles::Replace(t, " 19.9530 25", "J19.9530 25"); },
       "Error: line 4: J19.9530 25: a line among the points that is no point"},
      {"jana", jana, "nacl.prf", ".prf", [&](const std::string& t) { return swap(t, 6); },
       "Error: line 7: 19.9530 25 25 1.0: x 19.953 turns back after 19.9917: the scan runs upwards (lines 5 and 6)"},
      {"xrd", ReadXrdLab, "pbso4.xrd", ".xrd", [](const std::string& t) { return testfiles::Replace(t, " 147 ", std::string(" 1\0" "47 ", 5)); },
       "Error: line 4: 179 1 47165 172: a control byte (code 0)"},
      {"brml", brml, "bruker.xml", ".xml", [&](const std::string& t) { return swap(t, 16); },
       "Error: line 17: 1,1,20.02,10.01,39: x 20.02 turns back after 20.04: the scan runs upwards"},
      {"brml", brml, "bruker.xml", ".xml",
       [](const std::string& t) { return testfiles::Replace(t, "<Datum>1,1,20.10,10.05,40</Datum>", "<Datum>1,1,20.10,10.05,40</Datum>\n<Datum>1,1,20.12,10.06,40</Datum>"); },
       "Error: line 22: the scan from 20 to 20.1 in steps of 0.02 holds 6 points, the data 7"},
      // a stop off the step grid: the whole steps before it, or one more
      {"brml", brml, "bruker.xml", ".xml",
       [](const std::string& t) {
         return testfiles::Replace(testfiles::Replace(t, "<Stop>20.1</Stop>", "<Stop>20.105</Stop>"),
                                   "<Datum>1,1,20.10,10.05,40</Datum>",
                                   "<Datum>1,1,20.10,10.05,40</Datum>\n<Datum>1,1,20.12,10.06,40</Datum>\n"
                                   "<Datum>1,1,20.14,10.07,40</Datum>");
       },
       "Error: line 23: the scan from 20 to 20.105 in steps of 0.02 holds 6 or 7 points, the data 8"},
  };
  const std::string folder = "contract_small";
  for (const auto& c : cases) {
    const std::string text = FixtureText(c.fixture);
    ASSERT_FALSE(text.empty()) << c.fixture;
    ClearMessages();
    const Pattern intact = Take(c.read(testfiles::Write(folder, "intact" + c.extension, text)));
    ASSERT_EQ(intact.result, 0) << c.fixture << testing::PrintToString(testfiles::TakeMessages());
    ClearMessages();
    const std::string p = testfiles::Write(folder, "copy" + c.extension, c.change(text));
    const Pattern got = Take(c.read(p));
    const std::vector<std::string> m = testfiles::TakeMessages();
    if (c.refusal.empty()) {
      EXPECT_EQ(got.result, 0) << c.reader << testing::PrintToString(m);
      EXPECT_TRUE(Same(got, intact)) << c.reader;
    } else {
      EXPECT_EQ(got.result, ReadFailed) << c.reader;
      EXPECT_EQ(m, std::vector<std::string>{p + ": " + c.refusal}) << c.reader;
    }
  }
}

// The binary pattern reader through the contract: each legal form of the
// file (version 1 with and without its second wavelength, version 3 of two
// ranges, of one range behind a supplementary header) read right, and every
// copy cut at each part, with each count, mark and step damaged, read as
// the intact file or refused naming the file and the byte.
namespace {

struct RawFixture {
  std::string name;
  rawbuilder::Bytes bytes;
  contract::BinaryLayout layout;
  std::vector<double> x, y;  // what it holds
};

std::vector<RawFixture> RawFixtures() {
  std::vector<RawFixture> out;
  for (const float alpha2 : {1.54439f, 0.0f}) {
    RawFixture v1{alpha2 > 0 ? "version 1" : "version 1 of one wavelength", {}, {}, {}, {}};
    rawbuilder::Bytes& b = v1.bytes;
    b.Text(0, "RAW ");
    b.I32(4, 40);
    b.F32(8, 2);
    b.F32(12, 0.02f);
    b.F32(24, 20);
    b.Text(40, "Quartz standard");
    b.F32(72, 1.5406f);
    b.F32(76, alpha2);
    b.b.resize(156, 0);
    for (int i = 0; i < 40; ++i) {
      b.F32(b.b.size(), static_cast<float>(100 + 7 * i));
      v1.x.push_back(20 + 0.02 * i);
      v1.y.push_back(100 + 7 * i);
    }
    v1.layout = {{{0, "the header"}, {156, "the data"}},
                 {{4, "the point count"}},
                 {{0, "the kind mark"}},
                 {{12, "the step"}, {24, "the start"}}};
    out.push_back(v1);
  }
  rawbuilder::RangeSpec a{20, 0.1, 1, 40, 30, 0, 0, {}}, c{25, 0.05, 1, 40, 30, 0, 0, {}};
  for (int i = 0; i < 20; ++i) a.y.push_back(static_cast<float>(50 + i));
  for (int i = 0; i < 12; ++i) c.y.push_back(static_cast<float>(300 - 3 * i));
  RawFixture two{"version 3 of two ranges", rawbuilder::Version3(2, {a, c}), {}, {}, {}};
  for (int i = 0; i < 20; ++i) {
    two.x.push_back(20 + 0.1 * i);
    two.y.push_back(a.y[static_cast<size_t>(i)]);
  }
  for (int i = 0; i < 12; ++i) {
    two.x.push_back(25 + 0.05 * i);
    two.y.push_back(c.y[static_cast<size_t>(i)]);
  }
  const size_t r2 = 712 + 304 + 4 * 20;
  two.layout = {{{0, "the header"}, {712, "range 1's header"}, {1016, "range 1's data"}, {r2, "range 2's header"},
                 {r2 + 304, "range 2's data"}},
                {{12, "the range count"}, {716, "range 1's point count"}, {r2 + 4, "range 2's point count"}},
                {{0, "the kind mark"}, {4, "the version"}},
                {{712 + 176, "range 1's step", 8}, {712 + 16, "range 1's start", 8}, {r2 + 176, "range 2's step", 8}}};
  out.push_back(two);
  rawbuilder::RangeSpec e = a;
  e.extra = 40;  // a supplementary header between the range's header and its data
  RawFixture one{"version 3 behind a supplementary header", rawbuilder::Version3(1, {e}), {}, {}, {}};
  for (int i = 0; i < 20; ++i) {
    one.x.push_back(20 + 0.1 * i);
    one.y.push_back(a.y[static_cast<size_t>(i)]);
  }
  one.layout = {{{0, "the header"}, {712, "range 1's header"}, {1016, "the supplementary header"}, {1056, "range 1's data"}},
                {{12, "the range count"}, {716, "range 1's point count"}, {712 + 256, "the supplementary header's length"}},
                {{0, "the kind mark"}},
                {{712 + 176, "range 1's step", 8}}};
  out.push_back(one);
  return out;
}

// The damages no reader of the binary file can tell.
const std::vector<contract::Untellable>& RawTable() {
  static const std::vector<contract::Untellable> t = {
      {"raw", "the start 0", "", "", "a scan may start at 0: another legal scan"},
      {"raw", "range 1's start 0", "", "", "a scan may start at 0: another legal scan"},
  };
  return t;
}

}  // namespace

TEST(ReaderContract, BinaryPatternFiles) {
  std::vector<size_t> used(RawTable().size());
  const std::string folder = "contract_raw";
  const std::string p = testfiles::Folder(folder) + "/copy.raw";
  for (const RawFixture& fixture : RawFixtures()) {
    SCOPED_TRACE(fixture.name);
    ClearMessages();
    const Pattern intact = Take(ReadRaw(testfiles::Write(folder, "intact.raw", fixture.bytes.Str())));
    ASSERT_EQ(intact.result, ReadOk) << testing::PrintToString(testfiles::TakeMessages());
    ASSERT_EQ(intact.x.size(), fixture.x.size());
    for (size_t i = 0; i < fixture.x.size(); ++i) {
      EXPECT_NEAR(intact.x[i], fixture.x[i], 1e-6) << i;
      EXPECT_EQ(intact.y[i], fixture.y[i]) << i;
    }
    contract::RunCopies(
        contract::BinaryDamagedCopies(fixture.bytes.Str(), fixture.layout), "", p,
        [&](const contract::Damaged& d) {
          testfiles::Write(folder, "copy.raw", d.text);
          const Pattern got = Take(ReadRaw(p));
          return contract::Outcome{got.result == ReadFailed, Same(got, intact), got.result == ReadWithWarnings,
                                   testfiles::TakeMessages(),
                                   std::to_string(got.x.size()) + " points against " + std::to_string(intact.x.size()),
                                   !got.x.empty()};
        },
        {"raw", &RawTable(), &used, true, false, Lacking, "byte"});
  }
  contract::ExpectEveryRowFires(RawTable(), used, true);
}

// The comment of a measurement container through the contract: a copy
// reads the comment, finds none (a container need not hold one), or is
// refused naming the file and the line; a scan beside a refused container
// reads with the container's message as a warning.
namespace {

struct Comment {
  int result = 2;
  std::string text;
};

const std::vector<contract::Untellable>& ContainerTable() {
  static const std::vector<contract::Untellable> t = {
      {"container", "line removed", "Key=\"Comment\"", "", "a container need not hold a comment"},
      {"container", "letter changed", "Key=\"Comment\"", "", "the comment's element renamed: a container need not hold a comment"},
      {"container", "number dropped", "Key=\"Comment\"", "", "the comment is free text"},
      {"container", "number doubled", "Key=\"Comment\"", "", "the comment is free text"},
      {"container", "number split", "Key=\"Comment\"", "", "the comment is free text"},
      {"container", "letter in a number", "Key=\"Comment\"", "", "the comment is free text"},
      {"container", "decimal comma", "Key=\"Comment\"", "", "the comment is free text"},
  };
  return t;
}

}  // namespace

TEST(ReaderContract, MeasurementContainerComment) {
  const std::string folder = "contract_container";
  const std::string text = FixtureText("container.xml");
  ASSERT_FALSE(text.empty());
  auto read = [](const std::string& path) {
    WorkXrd.H.Site = "(none)";
    const int r = ReadBrmlComment(path);
    return Comment{r, r == 0 ? WorkXrd.H.Site : std::string()};
  };
  ClearMessages();
  const Comment intact = read(testfiles::Write(folder, "intact.xml", text));
  ASSERT_EQ(intact.result, 0) << testing::PrintToString(testfiles::TakeMessages());
  EXPECT_EQ(intact.text, "LaB6 standard, 40 kV 40 mA, slit 0.6 mm");
  for (const contract::Damaged& legal : contract::LegalVariants(text, true)) {
    const Comment got = read(testfiles::Write(folder, "legal.xml", legal.text));
    EXPECT_TRUE(got.result == 0 && got.text == intact.text)
        << "the legal variant " << legal.kind << " reads otherwise (result " << got.result << ", \"" << got.text
        << "\"): " << testing::PrintToString(testfiles::TakeMessages());
  }
  std::vector<size_t> used(ContainerTable().size());
  const std::string p = testfiles::Folder(folder) + "/copy.xml";
  contract::RunCopies(
      contract::DamagedCopies(text), text, p,
      [&](const contract::Damaged& d) {
        testfiles::Write(folder, "copy.xml", d.text);
        const Comment got = read(p);
        return contract::Outcome{got.result == 2, got.result == 0 && got.text == intact.text, false,
                                 testfiles::TakeMessages(), "result " + std::to_string(got.result) + " \"" + got.text + "\""};
      },
      {"container", &ContainerTable(), &used, true, true, Lacking});
  contract::ExpectEveryRowFires(ContainerTable(), used, true);

  // beside a scan: the comment read into the scan's site; a refused
  // container leaves the scan read, with its message as a warning
  const std::string scan = FixtureText("bruker.xml");
  const std::string dir = testfiles::Folder("contract_container_scan");
  testfiles::Write("contract_container_scan", "MeasurementContainer.xml", text);
  const std::string raw = testfiles::Write("contract_container_scan", "RawData0.xml", scan);
  ClearMessages();
  ASSERT_EQ(ReadBrml(raw), ReadOk) << testing::PrintToString(testfiles::TakeMessages());
  EXPECT_EQ(WorkXrd.H.Site, "LaB6 standard, 40 kV 40 mA, slit 0.6 mm; BRML");
  const Pattern whole = Take(ReadOk);
  const std::string cut = text.substr(0, text.find("<Data Key=\"Comment\""));
  const std::string container = testfiles::Write("contract_container_scan", "MeasurementContainer.xml", cut);
  ASSERT_EQ(ReadBrml(raw), ReadWithWarnings);
  const std::vector<std::string> m = testfiles::TakeMessages();
  ASSERT_EQ(m.size(), 1u) << testing::PrintToString(m);
  EXPECT_EQ(m[0].rfind(container + ": Error: not well-formed XML, line ", 0), 0u) << m[0];
  EXPECT_EQ(WorkXrd.H.Site, "; BRML");
  EXPECT_TRUE(Same(Take(ReadOk), whole));
}
