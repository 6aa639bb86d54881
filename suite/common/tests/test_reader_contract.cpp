// Every diffractogram reader through the damaged-file contract: each
// fixture (small committed files and the real instrument files) cut at every
// line and damaged line by line; each copy reads as the intact file or is
// refused with a message that names the file.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "reader_contract.h"
#include "suite/common/konstant.h"
#include "suite/common/xrd_files.h"
#include "test_helpers.h"

using namespace morvelan;

namespace {

struct PatternReader {
  std::string name;
  std::function<int(const std::string&)> read;
  std::vector<std::string> fixtures;  // committed (file name) or real ("real/" + file name)
  std::string extension;
};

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

const std::vector<PatternReader>& Readers() {
  auto dat = [](const std::string& p) {
    int kind = 0;
    return OpenDatByKind(p, kind);
  };
  static const std::vector<PatternReader> r = {
      {"xy", ReadXy, {"pbso4.xy", "semicolon.xy"}, ".xy"},
      {"xrd", ReadXrdLab, {"pbso4.xrd"}, ".xrd"},
      {"uxd", ReadUxd, {"counts.uxd", "pairs.uxd"}, ".uxd"},
      {"dat two-column", dat, {"neutrons.dat"}, ".dat"},
      {"dat", dat, {"plain.dat"}, ".dat"},
      {"jana", [](const std::string& p) { return ReadJanaPrf(p, 1, 1); }, {"nacl.prf"}, ".prf"},
      {"prf", [](const std::string& p) { return ReadPrf(p, 1); }, {"engine.prf"}, ".prf"},
      {"prf calc", [](const std::string& p) { return ReadPrf(p, 2); }, {"engine.prf"}, ".prf"},
      {"brml", [](const std::string& p) { return ReadBrml(p, 0); }, {"bruker.xml"}, ".xml"},
      {"asc", ReadAsc, {"scan.asc"}, ".asc"},
      {"ras", ReadRas, {"real/inas_layer_radial_002_004.ras"}, ".ras"},
      {"xrdml", ReadXrdml, {"real/simpack_xrd_AlGaAs.xrdml"}, ".xrdml"},
  };
  return r;
}

// The damages no reader can tell: each copy may read as a legal file.
const std::vector<contract::Untellable>& Table() {
  static const std::vector<contract::Untellable> t = {
      {"xy", "cut after the line", "", "", "an x-y file declares no count of points: cut at a line end it is a shorter scan"},
      {"xy", "line removed", "", "", "a point line removed leaves a legal x-y file of one point fewer"},
      {"xy", "cut inside the last line", "", "", "the last intensity cut short is a smaller number"},
      {"xy", "cut inside the line", ";", "",
       "the first point of a semicolon file cut before its semicolon is a legal comma-separated point"},
      {"dat two-column", "cut after the line", "", "", "the two-column kind declares no count of points"},
      {"dat two-column", "line removed", "", "", "a point line removed leaves a legal two-column file"},
      {"dat two-column", "cut inside the last line", "", "", "the last intensity cut short is a smaller number"},
      // the engine's data file: first, step and last declare the count, and a
      // count that misses the last angle is a warning naming the pattern, as
      // the format's rule says
      {"dat", "cut after the line", "", "", "the warning that the last angle differs from the header's"},
      {"dat", "cut inside the line", "", "", "the warning that the last angle differs from the header's"},
      {"dat", "line removed", "", "", "the warning that the last angle differs from the header's"},
      {"dat", "number dropped", "", "", "the warning that the last angle differs from the header's"},
      {"dat", "number doubled", "", "", "the warning that the last angle differs from the header's"},
      {"dat", "number split", "", "", "the warning that the last angle differs from the header's"},
      {"dat", "cut inside the last line", "", "", "the last intensity cut short is a smaller number"},
      {"uxd", "cut inside the last line", "", "", "the last count cut short is a smaller count"},
      {"uxd", "cut after the line", "", ";", "cut before the next range's comment: a legal file of fewer ranges"},
      {"uxd", "cut after the line", "; (Data", "", "cut after the next range's comment: a legal file of fewer ranges"},
      {"uxd", "cut inside the line", "; (Data", "", "cut inside the next range's comment: a legal file of fewer ranges"},
      {"uxd", "line removed", "_ANODE", "", "an optional key removed: the wavelengths the file gives stand"},
      {"uxd", "letter changed", "_ANODE", "", "another anode name, or a key renamed to one unknown"},
      {"uxd", "line removed", "_STEPTIME", "", "an optional key removed: the counting time is not given"},
      {"uxd", "letter changed", "_STEPTIME", "", "a key renamed to one unknown: the counting time is not given"},
      {"xrd", "cut inside the last line", "", "", "the last intensity cut short is a smaller number"},
      // the engine's profile of the third layout ends its points at the file's end or a line of words
      {"prf", "cut after the line", "", "", "the profile declares no count of points: cut at a line end it is shorter"},
      {"prf", "line removed", "", "", "a point line removed leaves a legal profile of one point fewer"},
      {"prf", "cut inside the line", "", "", "a point line cut inside its columns, the file ending there, is a shorter point"},
      {"prf", "cut inside the last line", "", "", "the last point cut inside its columns is a shorter point"},
      {"prf calc", "cut after the line", "", "", "the profile declares no count of points: cut at a line end it is shorter"},
      {"prf calc", "line removed", "", "", "a point line removed leaves a legal profile of one point fewer"},
      {"prf calc", "cut inside the line", "", "", "a point line cut inside its columns, the file ending there, is a shorter point"},
      {"prf calc", "cut inside the last line", "", "", "the last point cut inside its columns is a shorter point"},
      {"jana", "line removed", "   ", "", "a Jana profile declares no count of points: a point line removed leaves a legal profile"},
      {"brml", "line removed", "TimePerStep", "", "an optional element removed: the counting time is not given"},
      {"xrdml", "line removed", "kAlpha1", "", "an optional element removed: the wavelength comes from elsewhere"},
      {"xrdml", "line removed", "commonCountingTime", "", "an optional element removed: the counting time is not given"},
  };
  return t;
}

}  // namespace

TEST(ReaderContract, DiffractogramReaders) {
  for (const PatternReader& reader : Readers()) {
    for (const std::string& fixture : reader.fixtures) {
      // the real files lie beside the checkout; a plain clone reads the committed ones
      if (fixture.rfind("real/", 0) == 0 && !testfiles::HaveRealFile(fixture.substr(5))) {
        EXPECT_EQ(std::getenv("CI"), nullptr) << fixture << " missing under CI in " << MORVELAN_TESTDATA_DIR;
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
      int refused = 0, same = 0, untold = 0;
      for (const contract::Damaged& d : contract::DamagedCopies(text, 60)) {
        const std::string p = testfiles::Write(folder, "copy" + reader.extension, d.text);
        const Pattern got = Take(reader.read(p));
        const std::vector<std::string> m = testfiles::TakeMessages();
        if (got.result == ReadFailed) {
          EXPECT_TRUE(contract::NamesTheFile(m, p))
              << d.kind << " at line " << d.line << ": refused without the file: " << testing::PrintToString(m);
          EXPECT_TRUE(got.x.empty()) << d.kind << " at line " << d.line;
          ++refused;
        } else if (Same(got, intact)) {
          ++same;
        } else if (contract::Allowed(Table(), reader.name, d, text)) {
          ++untold;
        } else {
          ADD_FAILURE() << reader.name << " " << fixture << ": " << d.kind << " at line " << d.line << " reads as good (" << got.x.size() << " points against "
                        << intact.x.size() << ", result " << got.result << "): " << testing::PrintToString(m);
        }
      }
      EXPECT_GT(refused, 0);
      RecordProperty(reader.name + "_" + fixture, std::to_string(refused) + " refused, " + std::to_string(same) +
                                                      " as intact, " + std::to_string(untold) + " untellable");
    }
  }
}
