// The octahedron local rotation matrix: the automatic axes of a regular and
// a rotated octahedron, the matrix text, the refusals, the axis buttons and
// the text through a WIEN2k structure file.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "suite/selvane/main_form.h"
#include "suite/selvane/picture_model.h"
#include "suite/selvane/rotokt_dlg.h"
#include "suite/selvane/tests/listing_test_support.h"
#include "suite/structure/wien2k_struct.h"
#include "suite/ui/tests/ui_test_app.h"

namespace morvelan::selvane {
namespace {

// Each test builds a structure, lets the dialog derive the matrix and reads the result from the
// global states and the structure record, not from a return value. Those states outlive a test, so
// the fixture resets the octahedron state both before and after each one.
class RotOkt : public test::ListingTest {
protected:
  void SetUp() override {
    ui_test::App();
    ListingTest::SetUp();
    OctahedronState.reset();
    SelvaneState.AdjustLimit = false;
    // The 2.5 A limit takes in the 2 A Ti-O bonds and leaves out the O-O contacts, which are 2 *
    // sqrt(2) = 2.83 A.
    SelvaneState.LimitText = "2.5";
    view.selected = 1;
    dlg = std::make_unique<TRotOktDlg>();
    dlg->View = &view;
  }
  void TearDown() override {
    // The dialog goes first, while the view it points to and the states it works on still exist.
    dlg.reset();
    OctahedronState.reset();
    SelvaneHooks.reset();
    ListingTest::TearDown();
  }
  // Ti at the centre of a 10 A cube with O at the given offsets (A).
  tvzd& Octahedron(const std::vector<Vec3>& offsets, const std::string& group = "P1") {
    // The edge of 10 A turns an offset into a fraction by a division by 10: 2 A along x puts the
    // atom at 0.5 + 0.2 = 0.7.
    tvzd& v = Structure(group, 10, 10, 10);
    Atom(v, "Ti1", {0.5, 0.5, 0.5}, 4);
    int n = 0;
    for (const Vec3& d : offsets)
      Atom(v, "O" + std::to_string(++n), {0.5 + d[0] / 10, 0.5 + d[1] / 10, 0.5 + d[2] / 10}, -2);
    // An ASSERT macro returns void and cannot be used in a function that returns a reference,
    // hence EXPECT.
    EXPECT_TRUE(GenerateNeighbours(v, vzdgen()));
    return v;
  }
  // The order fixes the atom numbers the tests expect. Ti is atom 1, so +x is atom 2, +y is atom 4
  // and +z is atom 6.
  std::vector<Vec3> Regular() const { return {{2, 0, 0}, {-2, 0, 0}, {0, 2, 0}, {0, -2, 0}, {0, 0, 2}, {0, 0, -2}}; }
  test::RecordingView view;
  std::unique_ptr<TRotOktDlg> dlg;
};

TEST_F(RotOkt, RegularOctahedronGivesTheIdentity) {
  tvzd& v = Octahedron(Regular());
  ASSERT_TRUE(dlg->RotOktaedr());
  const OctahedronStateType& o = OctahedronState;
  EXPECT_EQ(o.OctahedronCentre, 1);
  auto neighbour = [&o](int axis) {
    // The axes hold bond numbers counted from 1, while the bond array counts from 0.
    return o.OctahedronBonds[static_cast<size_t>(o.OctahedronAxes[static_cast<size_t>(axis)] - 1)].Neighbour;
  };
  EXPECT_EQ(neighbour(2), 6);  // +z
  EXPECT_EQ(neighbour(0), 2);  // +x
  EXPECT_EQ(neighbour(1), 4);  // +y
  // Every row has 21 characters of heading or blanks before its numbers. CR LF stands between the
  // rows but not after the last.
  const std::string identity =
      "LOCAL ROT MATRIX:    1.0000000 0.0000000 0.0000000      \r\n"
      "                     0.0000000 1.0000000 0.0000000      \r\n"
      "                     0.0000000 0.0000000 1.0000000      ";
  EXPECT_EQ(v.LocalRot[1], identity);
  EXPECT_EQ(PictState.PictOctahedronAtom, 1);
  EXPECT_EQ(dlg->Caption(), "Wien2k Local Rotation Matrix - Ti1 ");
  // The marks of the three axis rows.
  int marked = 0;
  for (int r = 1; r <= 6; ++r) marked += !dlg->StringGrid1->Cell(5, r).empty();
  EXPECT_EQ(marked, 3);
  ASSERT_EQ(dlg->MemoUhly->Lines.Count(), 3);
  EXPECT_NE(dlg->MemoUhly->Lines[0].find("=  90.00"), std::string::npos);
  // "a <-> b" twice and "a -> b -> c" three times restore the matrix.
  dlg->SwapAB();
  EXPECT_NE(v.LocalRot[1], identity);
  dlg->SwapAB();
  EXPECT_EQ(v.LocalRot[1], identity);
  for (int k = 0; k < 3; ++k) dlg->RotateABC();
  EXPECT_EQ(v.LocalRot[1], identity);
  // The text survives a WIEN2k structure file.
  std::string name = (root / "oct.struct").string();
  ASSERT_TRUE(SaveStruct(name, v, vzdgen(), Options));
  // Both reads below go into this one record, so the final comparison sees the swapped matrix and
  // not the identity of the first read.
  tvzd& w = vzdp[1];
  ASSERT_LT(ReadStruct(name, w, Options), 2);
  dlg->SwapAB();
  ASSERT_TRUE(SaveStruct(name, v, vzdgen(), Options));
  ASSERT_LT(ReadStruct(name, w, Options), 2);
  EXPECT_EQ(w.LocalRot[1], v.LocalRot[1]);
  // "Clear" empties it; closing gives the main commands back.
  dlg->ClearMatrix();
  EXPECT_TRUE(v.LocalRot[1].empty());
  dlg->close();
  EXPECT_EQ(PictState.PictOctahedronAtom, 0);
}

TEST_F(RotOkt, RotatedOctahedronRowsAreOrthonormal) {
  // Two components of 1.41421 A give a bond of sqrt(2 + 2) = 2 A, so this is the regular
  // octahedron turned by 45 degrees about z. The unit vectors then hold 1.41421 / 2 = 0.7071068.
  const double d = 2 / std::sqrt(2.0);
  tvzd& v = Octahedron({{d, d, 0}, {-d, -d, 0}, {-d, d, 0}, {d, -d, 0}, {0, 0, 2}, {0, 0, -2}});
  ASSERT_TRUE(dlg->RotOktaedr());
  const std::string& text = v.LocalRot[1];
  // Cutting at the last CR LF leaves the first two rows, so a value in the third row cannot
  // satisfy the searches.
  const std::string rows12 = text.substr(0, text.rfind("\r\n"));
  EXPECT_NE(rows12.find("0.7071068"), std::string::npos) << text;
  // Negative numbers are written without the zero before the point, so this text cannot be
  // mistaken for the positive value searched for above.
  EXPECT_NE(rows12.find("-.7071068"), std::string::npos) << text;
  // The three rows of numbers are orthonormal.
  std::vector<Vec3> rows;
  std::string rest = text;
  for (int r = 0; r < 3; ++r) {
    std::string line = rest.substr(0, rest.find("\r\n"));
    rest = rest.find("\r\n") == std::string::npos ? "" : rest.substr(rest.find("\r\n") + 2);
    line = line.substr(21);
    // The replacement no longer contains the searched pair, so the loop ends once each negative
    // number has its zero back.
    for (size_t p; (p = line.find("-.")) != std::string::npos;) line.replace(p, 2, "-0.");
    std::istringstream in(line);
    Vec3 x{};
    in >> x[0] >> x[1] >> x[2];
    rows.push_back(x);
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double dot = 0;
      for (int k = 0; k < 3; ++k) dot += rows[i][k] * rows[j][k];
      // Seven printed decimals limit the precision: 2 * 0.7071068 squared is 1.00000005, which the
      // tolerance has to allow.
      EXPECT_NEAR(dot, i == j ? 1 : 0, 2e-7) << i << j;
    }
}

TEST_F(RotOkt, Refusals) {
  std::vector<Vec3> five = Regular();
  five.pop_back();
  std::vector<Vec3> seven = Regular();
  // The extra oxygen is sqrt(1.5 * 1.5 * 2) = 2.12 A from Ti, inside the limit, and so counts as a
  // seventh neighbour.
  seven.push_back({1.5, 1.5, 0});
  for (const auto& offsets : {five, seven}) {
    Octahedron(offsets);
    // Clearing after the structure is built makes sure that the message found comes from the
    // dialog.
    ClearMessages();
    EXPECT_FALSE(dlg->RotOktaedr());
    EXPECT_TRUE(morvelan::test::HasMessage("Not an octahedra")) << offsets.size();
  }
  tvzd& f = Structure("Fm-3m", 4, 4, 4);
  Atom(f, "Cu1", {0, 0, 0});
  ASSERT_TRUE(GenerateNeighbours(f, vzdgen()));
  ClearMessages();
  EXPECT_FALSE(dlg->RotOktaedr());
  EXPECT_TRUE(morvelan::test::HasMessage("Primitive cell only supported"));
  // Hexagonal axes of a rhombohedral group get their own message, different from the one for the
  // face-centred cell above.
  tvzd& r = Structure("R-3m", 5, 5, 12, 90, 90, 120);
  Atom(r, "Bi1", {0, 0, 0});
  ASSERT_TRUE(GenerateNeighbours(r, vzdgen()));
  ClearMessages();
  EXPECT_FALSE(dlg->RotOktaedr());
  EXPECT_TRUE(morvelan::test::HasMessage("Transform to rhombohedral setting!"));
  EXPECT_FALSE(dlg->isVisible());
}

}  // namespace
}  // namespace morvelan::selvane
