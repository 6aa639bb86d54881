// Symmetry and position listings of the output menu, against lines written
// by hand from the listing formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "suite/common/pascal_format.h"
#include "suite/common/messages.h"
#include "suite/selvane/output_commands.h"
#include "suite/selvane/picture_model.h"
#include "suite/structure/structure_chemistry.h"
#include "suite/selvane/tests/listing_test_support.h"

namespace morvelan::selvane {
namespace {

using test::ListingTest;

TEST(OutputCommands, OperatorFractionText) {
  // Rounded decimals such as 0.3333 and 0.1667 must still be recognised as fractions, 0.1234
  // matches none and stays a decimal, and a whole 1 is written as 1/1.
  const struct {
    double x;
    const char* text;
  } cases[] = {{0.5, "1/2"}, {0.25, "1/4"}, {0.75, "3/4"}, {0.3333, "1/3"}, {0.1667, "1/6"}, {0.1234, "0.1234"},
               {1.0, "1/1"}};
  for (const auto& c : cases) EXPECT_EQ(OperatorFractionText(c.x), c.text) << c.x;
}

class OutputListings : public ListingTest {};

TEST_F(OutputListings, SymmetryPositionsAndMatrices) {
  tvzd& v = Structure("P21/c", 5, 6, 7, 90, 100, 90);
  Atom(v, "Fe1", {0.1, 0.2, 0.3});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  // The line indices below depend on the four operators of this group, so the test stops here if
  // the count differs.
  ASSERT_EQ(v.SymOpCount, 4);
  test::RecordingView view;
  OutputSymmetryPositions(view, vzdp[0], true, "0 0 0");
  ASSERT_GE(view.lines.size(), 6u);
  EXPECT_EQ(view.lines[0], "Origin: 0 0 0");
  EXPECT_EQ(view.lines[1], FormatText("%d:%s %s M=4", v.GroupNumber, v.GroupShortName.str(), v.GroupName.str()));
  EXPECT_EQ(view.lines[2], "  1:  x          y          z         ");
  // -x, y+1/2, -z+1/2: terms padded to ten characters, " +" turned into blanks.
  EXPECT_EQ(view.lines[3], "  2: -x          y+1/2     -z+1/2     ");

  view.lines.clear();
  OutputSymmetryMatrices(view);
  // One head line, then four lines for each operator: its number and three matrix rows. Operator 2
  // therefore starts at index 1 + 4 = 5.
  ASSERT_EQ(view.lines.size(), 1u + 4 * 4);
  EXPECT_EQ(view.lines[5], FormatText("%d%16s", 2, " "));
  // The rows of -x, y+1/2, -z+1/2: three rotation terms, then the translation, which is 0 for x
  // and 0.5 for y.
  EXPECT_EQ(view.lines[6], " -1  0  0   0.0000");
  EXPECT_EQ(view.lines[7], "  0  1  0   0.5000");
}

TEST_F(OutputListings, CentringCopiesAndRepeatedPositions) {
  RockSalt();
  const tvzd& v = vzdp[0];
  // 48 operators times the four lattice points of the F cell. Operator 49 is thus the first one
  // belonging to a centring vector, marked (C:1) here and C1 in the positions listing.
  ASSERT_EQ(v.SymOpCount, 192);
  test::RecordingView view;
  OutputSymmetryMatrices(view);
  const auto& m = view.lines;
  EXPECT_NE(std::find(m.begin(), m.end(), FormatText("%d%16s(C:%d)", 49, " ", 1)), m.end());
  view.lines.clear();
  OutputSymmetryPositions(view, vzdp[0], false, "");
  // Without the Origin line only one head line comes first, so operator n stands at index n; with
  // it, as in the test above, everything moves down by one.
  EXPECT_EQ(view.lines[49].substr(0, 5), " 49: ");
  EXPECT_EQ(view.lines[49].substr(view.lines[49].size() - 4), "; C1");

  // Na at the origin (labels are stored padded to four characters):
  // operator 1 is listed, its repeats only with CoordinationsFull.
  view.lines.clear();
  OutputPositions(view, false, 1);
  ASSERT_FALSE(view.lines.empty());
  EXPECT_EQ(view.lines[0], "Na1 , 1   0.00000000  0.00000000  0.00000000   ");
  const size_t unique = view.lines.size();
  for (const std::string& l : view.lines) EXPECT_EQ(l.find("<=>"), std::string::npos) << l;
  // The option is global, so it is set back right after the call, before an assertion can end the
  // test. With it all 192 operators get a line, and the second one refers back to operator 1,
  // whose position it repeats.
  Options.CoordinationsFull = true;
  view.lines.clear();
  OutputPositions(view, true, 1);
  Options.CoordinationsFull = false;
  ASSERT_EQ(view.lines.size(), 192u);
  EXPECT_GT(view.lines.size(), unique);
  EXPECT_EQ(view.lines[1].substr(view.lines[1].size() - 7), " <=>  1");
}

// VASP and WIEN2k positions go through the structure's matrices and are
// refused as a whole when a matrix has a 0 on its diagonal.
TEST_F(OutputListings, VaspAndWien2kPositions) {
  tvzd& v = Structure("P1", 4, 5, 6);
  Atom(v, "Fe1", {0.5, 0.5, 0.5});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  test::RecordingView view;
  // The rows are the cell edges, so the fraction 0.5 0.5 0.5 becomes 0.5 * 4, 0.5 * 5 and 0.5 * 6,
  // that is 2, 2.5 and 3.
  v.LatticeRowsCopy = {Vec3{4, 0, 0}, Vec3{0, 5, 0}, Vec3{0, 0, 6}};
  OutputVaspPositions(view, 0);
  ASSERT_EQ(view.lines.size(), 1u);
  EXPECT_EQ(view.lines[0], "Fe1 , 1   2.00000000  2.50000000  3.00000000");
  // Swapping y and z gives an invertible matrix, yet its diagonal holds zeros, and that alone is
  // enough for the refusal. The count of begins shows that the output was not even opened.
  v.PrimitiveMatrix = {Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0}};
  view = {};
  OutputWien2kPositions(view, 1);
  EXPECT_TRUE(view.lines.empty());
  EXPECT_EQ(view.begins, 0);
}

TEST_F(OutputListings, AnisotropicValuesAndMoments) {
  tvzd& v = Structure("P1", 5, 5, 5);
  Atom(v, "Fe1", {0, 0, 0});
  Atom(v, "O1", {0.5, 0, 0});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));  // labels padded to four characters
  // Atom arrays are indexed from 1, so this is Fe1. The flag also selects the heading B11 to B23.
  v.AnisoIsB[1] = true;
  v.Aniso[1] = {0.5f, 0.6f, 0.7f, 0.01f, -0.02f, 0};
  // Uncertainties are printed in units of the last decimal: 0.01 becomes ( 1) and 0.1 becomes
  // (10).
  v.AnisoEsd[1] = {0.01f, 0.02f, 0.03f, 0, 0, 0.1f};
  test::RecordingView view;
  OutputAnisoAdp(view);
  ASSERT_EQ(view.lines.size(), 2u);  // O1 has none
  EXPECT_EQ(view.lines[0], "       B11       B22       B33        B12       B13       B23    ");
  EXPECT_EQ(view.lines[1], "Fe1   0.50( 1)  0.60( 2)  0.70( 3)   0.01( 0) -0.02( 0)  0.00(10)");

  view = {};
  OutputMagneticMoments(view);
  EXPECT_TRUE(view.lines.empty());  // not magnetic
  v.Magnetic = true;
  v.Moment[1] = {1, -2.5, 0};
  // With three decimals the unit is 0.001, so 0.01 gives (10) and 0.002 gives (2).
  v.MomentEsd[1] = {0.01, 0.002, 0};
  OutputMagneticMoments(view);
  ASSERT_EQ(view.lines.size(), 2u);
  EXPECT_EQ(view.lines[0], "Fe1    1.000(10)  -2.500(2)    0.000(0)   ");
}

// Picture positions: only the shown atoms' items, labels without blanks and
// tab-separated coordinates.
TEST_F(OutputListings, PicturePositions) {
  tvzd& v = Structure("P1", 4, 5, 6);
  Atom(v, "Fe1", {0, 0, 0});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  // PictModel is global and is emptied before building and again at the end, so no picture atoms
  // pass from one test to another.
  PictModel.reset();
  BuildPictModel(v, vzdgen(), PictModel);
  test::RecordingView view;
  OutputPicturePositions(view, 0, [](int) { return true; });
  ASSERT_EQ(view.lines.size(), 8u);  // the eight corners
  // The lambda looks at the view by reference, so it searches whatever the latest output call has
  // written.
  auto has = [&](const std::string& l) { return std::find(view.lines.begin(), view.lines.end(), l) != view.lines.end(); };
  EXPECT_TRUE(has("Fe1,1\t0.00000\t0.00000\t0.00000"));
  EXPECT_TRUE(has("Fe1,1\t1.00000\t1.00000\t1.00000"));
  view = {};
  // Mode 1 multiplies the fractions by the cell edges of 4, 5 and 6, so the corner 1 1 1 becomes 4
  // 5 6.
  OutputPicturePositions(view, 1, [](int) { return true; });
  EXPECT_TRUE(has("Fe1,1\t4.00000\t5.00000\t6.00000"));
  view = {};
  // The predicate receives the atom number; excluding the only atom leaves no line at all.
  OutputPicturePositions(view, 1, [](int atom) { return atom != 1; });
  EXPECT_TRUE(view.lines.empty());
  PictModel.reset();
}

// Rock salt against the density from python3-gemmi's element weights
// (4 x (22.98977 + 35.453) g/mol in 5.6402^3 A^3: 2.1635 g/cm3).
TEST_F(OutputListings, PhaseInfoOfRockSalt) {
  // The table must lie under the temporary root before ReadMolWeiTab is called.
  std::filesystem::copy_file(std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/data/selvane/MolWei.tab",
                             root / "selvane" / "MolWei.tab");
  MolWeiTable.reset();
  ReadMolWeiTab();
  vzdp[0].FormulaUnits = 4;
  RockSalt();
  double w = 0, density = 0, volume = 0;
  std::array<double, 4> mu{};
  CalcMolWeightDensity(vzdp[0], w, density, volume, mu);
  EXPECT_NEAR(density, 2.1635, 5e-4);
  // This absorption has to be above zero first; otherwise the zeros expected in the Fe line would
  // not prove anything about the table entries cleared below.
  ASSERT_GT(mu[3], 0);
  // A radiation without absorption data gives zero thicknesses.
  for (int z : {11, 17}) MolWeiTable.MassAbsorption[static_cast<size_t>(z)][3] = 0;
  test::RecordingView view;
  OutputPhaseInfo(view);
  const auto& l = view.lines;
  auto has = [&](const std::string& s) { return std::find(l.begin(), l.end(), s) != l.end(); };
  EXPECT_TRUE(has("Density(g/cm3):   2.16"));
  EXPECT_TRUE(has("Formula charge:   0.00"));
  EXPECT_TRUE(has("Atoms in cell:    8.00"));
  EXPECT_TRUE(has("Lin.Abs.(mm-1) 10%(mm)   1%(mm)"));
  EXPECT_TRUE(has("Fe:     0.000 ( 0.000) ( 0.000)"));
  const double cu = mu[0];
  // mu is in 1/cm, so a tenth of it is 1/mm. The thicknesses that let 10% and 1% through are
  // ln(10)/mu and ln(100)/mu, times ten for mm. For mu = 100 that gives 10.000, 0.230 and 0.461.
  EXPECT_TRUE(has(FormatText("Cu: %9.3f (%6.3f) (%6.3f)", cu / 10, 10 * std::log(10.0) / cu, -10 * std::log(0.01) / cu)));
  EXPECT_EQ(std::count(l.begin(), l.end(), std::string(40, '=')), 3);
  MolWeiTable.reset();
}

TEST_F(OutputListings, LocalRotationMatrices) {
  tvzd& v = Structure("P1", 5, 5, 5);
  Atom(v, "Fe1", {0, 0, 0});
  Atom(v, "O1", {0.5, 0, 0});
  // Only atom 2 has a matrix text, so atom 1 must not appear. The text is listed unchanged below a
  // head line filled with dashes to 6 + 44 = 50 characters.
  v.LocalRot[2] = "1 0 0 0 1 0 0 0 1";
  test::RecordingView view;
  OutputRotationMatrices(view);
  ASSERT_EQ(view.lines.size(), 3u);
  EXPECT_EQ(view.lines[0], "LOCAL ROTATION MATRICES");
  EXPECT_EQ(view.lines[1], "2, O1 " + std::string(44, '-'));
  EXPECT_EQ(view.lines[1].size(), 50u);
  EXPECT_EQ(view.lines[2], "1 0 0 0 1 0 0 0 1");
}

// The numbers of an output line after its leading text.
std::vector<double> Numbers(const std::string& line, size_t skip) {
  std::vector<double> r;
  std::istringstream in(line.substr(skip));
  // Reading ends at the first piece that is not a number, so labels between the values must be
  // removed beforehand.
  for (double x; in >> x;) r.push_back(x);
  return r;
}

TEST_F(OutputListings, LatticeVectorsAgainstNumpy) {
  // fixtures/lattice_vectors_reference.txt, from scripts/references/make-selvane-lattice-reference.
  std::ifstream f(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/lattice_vectors_reference.txt");
  std::map<std::string, std::vector<double>> ref;
  for (std::string line; std::getline(f, line);) {
    std::istringstream in(line);
    std::string kind, key;
    in >> kind;
    // These two kinds have an axis letter after them, giving keys such as "directa"; for the
    // others the numbers follow at once and the key stays empty.
    if (kind == "direct" || kind == "reciprocal") in >> key;
    std::vector<double>& values = ref[kind + key];
    for (double x; in >> x;) values.push_back(x);
  }
  // If the fixture file cannot be opened, the map lookup yields an empty list, and the test stops
  // here before c[0] is read.
  ASSERT_EQ(ref["cell"].size(), 6u);
  const std::vector<double>& c = ref["cell"];
  tvzd& v = Structure("P1", c[0], c[1], c[2], c[3], c[4], c[5]);
  Atom(v, "Si1", {0, 0, 0});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  test::RecordingView view;
  OutputLatticeVectors(view);
  const std::vector<std::string>& l = view.lines;
  // The layout is fixed, and the checks go by index: direct vectors at 1 to 3, reciprocal ones at
  // 6 to 8, lengths and angles at 9 and 10, primitive ones at 20 to 22.
  ASSERT_EQ(l.size(), 23u);
  EXPECT_EQ(l[0], "         x          y          z");
  auto near = [](const std::vector<double>& got, const std::vector<double>& want, double t, const std::string& what) {
    // Inside a lambda this ends only the lambda, which is enough to keep the loop from reading
    // past a short list; the test itself goes on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], t) << what << " " << k;
  };
  const char letters[3] = {'a', 'b', 'c'};
  for (int i = 0; i < 3; ++i) {
    const std::string key(1, letters[i]);
    EXPECT_EQ(l[1 + i].substr(0, 2), key + "=");
    near(Numbers(l[1 + i], 2), ref["direct" + key], 2e-6, "direct " + key);
    near(Numbers(l[6 + i], 2), ref["reciprocal" + key], 2e-6, "reciprocal " + key);
    near(Numbers(l[20 + i], 2), {0, 0, 0}, 0, "primitive " + key);  // a triclinic cell has none
  }
  EXPECT_EQ(l[4], "");
  EXPECT_EQ(l[5], "Reciprocal:");
  const std::vector<double>& rc = ref["recipcell"];
  near(Numbers(l[9], 0), {rc[0], rc[1], rc[2]}, 2e-6, "reciprocal lengths");
  near(Numbers(l[10], 0), {rc[3], rc[4], rc[5]}, 2e-3, "reciprocal angles");
  EXPECT_EQ(l[11], "Reciprocal - Brillouin (\u00d72pi)");
  near(Numbers(l[12], 0), {rc[0] * 2 * M_PI, rc[1] * 2 * M_PI, rc[2] * 2 * M_PI}, 2e-6, "Brillouin");
  EXPECT_EQ(l[14], "Q=1/d^2=Ahh+Bkk+Cll+Dkl+Elh+Fhk");
  const std::vector<double>& q = ref["metric"];
  EXPECT_EQ(l[15].substr(0, 2), "A=");
  std::string abc = l[15] + " " + l[16];
  // The six coefficients are spread over two lines. Each label is replaced by two blanks, so that
  // the joined text can be read as plain numbers in the order A to F.
  for (const char* name : {"A=", "B=", "C=", "D=", "E=", "F="}) abc.replace(abc.find(name), 2, "  ");
  near(Numbers(abc, 0), q, 2e-6, "metric");
  EXPECT_EQ(l[18], std::string(40, '-'));
  EXPECT_EQ(l[19], "Wien2k:");
}

TEST_F(OutputListings, PolarisationReportBlocks) {
  tvzd& v = Structure("P1", 4, 4, 4);
  // Ti lies 0.02 * 4 = 0.08 A from the middle of the cell along x. The charges 4 and -2 are passed
  // along with the atoms, and the shift must give a polarisation other than zero.
  Atom(v, "Ti1", {0.52, 0.5, 0.5}, 4);
  Atom(v, "O1", {0.5, 0.5, 0}, -2);
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  test::RecordingView view;
  OutputPolarisation(view);
  const std::vector<std::string>& l = view.lines;
  // The terms are the notice, the timed head of the first block, its six lines, a blank line, the
  // timed head and remark of the second block, and its six lines.
  ASSERT_EQ(l.size(), 1u + 1 + 6 + 1 + 2 + 6);
  EXPECT_EQ(l[0], "!!!!! UNDER TESTING !!!!!");
  // The time taken differs from run to run, so only its form is checked: in "0.123s" the point
  // stands five characters from the end.
  auto timed = [](const std::string& line, const std::string& head) {
    ASSERT_EQ(line.substr(0, head.size()), head);
    const std::string t = line.substr(head.size());
    ASSERT_GE(t.size(), 6u) << line;  // "s.zzz" and "s"
    EXPECT_EQ(t.back(), 's');
    EXPECT_EQ(t[t.size() - 5], '.') << line;
  };
  timed(l[1], "*** Polarisation1 ************** ");
  EXPECT_EQ(l[2].substr(0, 21), "Polarisation charge: ");
  EXPECT_EQ(l[3].substr(0, 3), " X:");
  EXPECT_EQ(l[4].substr(0, 9), " Origin: ");
  EXPECT_EQ(l[5].substr(0, 21), "Polarisation BVS:    ");
  EXPECT_EQ(l[8], "");
  timed(l[9], "*** Polarisation2 - for test *** ");
  EXPECT_EQ(l[10], "It should be equal (+-1uC/cm2) or bigger");
  EXPECT_EQ(l[11].substr(0, 21), "Polarisation charge: ");
  // Ti 0.08 A off the centre of the O square: a polar structure.
  EXPECT_NE(l[2], "Polarisation charge:  0.00 uC/cm2");
}

TEST_F(OutputListings, SymmetryPositionsWithAnOriginShiftFromTheBox) {
  tvzd& v = Structure("P-1", 5, 6, 7, 80, 95, 100);
  Atom(v, "Fe1", {0.1, 0.2, 0.3});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  test::RecordingView view;
  // Cancelled: the offered shift stays, nothing is written.
  OutputSymmetryPositionsShifted(view);
  // No input was scripted for this call, and the box then counts as cancelled.
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].text, "x  y  z");
  EXPECT_EQ(SelvaneState.OriginShiftText, "0.25 0.25 0.25");
  EXPECT_TRUE(view.lines.empty());
  // The inversion moved to 1/4 1/4 1/4: -x+1/2 ...; slot 0 keeps its operators.
  prompter.inputs.push_back({true, "0.25 0.25 0.25"});
  OutputSymmetryPositionsShifted(view);
  // The origin line, the group line and two operators. Moving the inversion to 1/4 turns -x into
  // -x + 2 * 1/4, hence -x+1/2.
  ASSERT_EQ(view.lines.size(), 4u);
  EXPECT_EQ(view.lines[0], "Origin: 0.25 0.25 0.25");
  EXPECT_EQ(view.lines[3], "  2: -x+1/2     -y+1/2     -z+1/2     ");
  // The translation of operator 2 along x is still 0, so the shift was applied for the listing and
  // not to the structure on screen.
  EXPECT_EQ(vzdp[0].SymOp[2][0][3], 0);
  // One begin for both calls together: the cancelled one never opened the output.
  EXPECT_EQ(view.begins, 1);
}

}  // namespace
}  // namespace morvelan::selvane
