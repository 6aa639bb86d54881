// Polarisation: a +1/-1 pair 1 A apart in a 4 A cube (analytic |P| =
// 1602.189 / 64 = 25.03 at the best origin, 75.1 when the pair is split by
// the cell edge), the face rule, unknown kinds and empty sums, the two
// searches with their files, and a file that cannot be written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "suite/common/messages.h"
#include "suite/structure/polarisation.h"
#include "suite/structure/tests/structure_generation_support.h"

using namespace morvelan;
using namespace morvelan::test;

namespace {

class Polarisation : public GeneratedAtomsTest {
protected:
  void SetUp() override {
    GeneratedAtomsTest::SetUp();
    PolarisationState.reset();
  }
  void TearDown() override {
    PolarisationState.reset();
    GeneratedAtomsTest::TearDown();
  }
  tvzd& Pair() {
    tvzd& v = P1Cube("pair", 4);
    v.FileName = Path("pair.vze");
    AddAtom(v, "Na1", {0, 0, 0}, 1, 1);
    AddAtom(v, "Cl1", {0.25, 0, 0}, 1, -1);
    EXPECT_TRUE(GenerateNeighbours(v, vzdgen()));
    return v;
  }
};

constexpr double Unit = 1602.189 / 64;

TEST_F(Polarisation, DipoleDensityForAShift) {
  const tvzd& v = Pair();
  const struct {
    Vec3 shift;
    int kind;
    double p;
  } cases[] = {
      {{0, 0, 0}, 1, Unit},             // Na on the faces counts at 0.5: 0.25 from Cl
      {{0.1, 0.2, 0.3}, 1, Unit},       // both inside the cell
      {{0.8, 0, 0}, 1, 3 * Unit},       // Cl wrapped to 0.05, Na at 0.8
      {{0.1, 0, 0}, -1, Unit},          // the sign of the kind is ignored
      {{0.1, 0, 0}, 3, -1},             // no such weight
      {{0.1, 0, 0}, 2, 0},              // no bond-valence sums yet
  };
  for (const auto& c : cases) {
    Vec3 q = c.shift;
    EXPECT_NEAR(CalcPolarisationShift(v, vzdgen(), q, c.kind), c.p, 1e-9) << c.shift[0] << " kind " << c.kind;
    Vec3 r = c.shift;
    EXPECT_NEAR(CalcPolarisation(v, r, c.kind), c.p, 1e-9);
    if (c.p > 0) {
      EXPECT_NEAR(std::fabs(q[0]), c.p, 1e-9);
      EXPECT_NEAR(q[1], 0, 1e-9);
    } else {
      EXPECT_EQ(q, (Vec3{0, 0, 0}));
    }
  }
  EXPECT_NEAR(3 * Unit, 75.1, 0.05);
}

TEST_F(Polarisation, AtomsWithinAThousandthOfAFaceCountAtTheMiddle) {
  for (const auto& [x, counted] : {std::pair<double, double>{0.9995, 0.5}, {0.998, 0.998}, {0.0009, 0.5}}) {
    tvzd& v = P1Cube("one", 4);
    AddAtom(v, "Na1", {x, 0.3, 0.3}, 1, 1);
    ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
    Vec3 p{};
    CalcPolarisation(v, p, 1);
    EXPECT_NEAR(p[0], 1602.189 / 64 * 4 * counted, 1e-9) << x;
  }
}

TEST_F(Polarisation, GridSearch) {
  const tvzd& v = Pair();
  Vec3 P{}, shift{};
  EXPECT_NEAR(SavePolarExt(v, vzdgen(), P, shift, 1), Unit, 1e-9);
  EXPECT_NEAR(std::fabs(P[0]), Unit, 1e-9);
  Vec3 again = shift;
  EXPECT_NEAR(CalcPolarisationShift(v, vzdgen(), again, 1), Unit, 1e-9);
  const std::vector<std::string> lines = ReadLines(Path("pair.vze_1.polarext"));
  ASSERT_EQ(lines.size(), 8000u + 2197u);
  EXPECT_EQ(lines[0], " 0.000\t 0.000\t 0.000\t  25.03\t   0.00\t   0.00\t  25.03");
  // An unknown kind: -1, with the first shift tried.
  EXPECT_EQ(SavePolarExt(v, vzdgen(), P, shift, 3), -1);
  EXPECT_EQ(shift, (Vec3{0, 0, 0}));
  EXPECT_EQ(ReadLines(Path("pair.vze_3.polarext"))[1], " 0.000\t 0.000\t-0.050\t   0.00\t   0.00\t   0.00\t  -1.00");
}

TEST_F(Polarisation, CoordinateSearch) {
  const tvzd& v = Pair();
  Vec3 P{}, shift{};
  EXPECT_NEAR(SavePolarKK(v, vzdgen(), P, shift, 1), Unit, 1e-9);
  // x: 0, 0.25, 1 give four candidates; y and z: 0, 1 give two each.
  EXPECT_EQ(ReadLines(Path("pair.vze_1.polarkk")).size(), 16u);
  EXPECT_EQ(VzdpState.UsedCount, TestSlots);
  std::vector<double> r = {0.5, -1, 0.25, 0.25, 3};
  SortReals(r, 1, 3);
  EXPECT_EQ(r, (std::vector<double>{0.5, -1, 0.25, 0.25, 3}));
  SortReals(r, 0, 4);
  EXPECT_EQ(r, (std::vector<double>{-1, 0.25, 0.25, 0.5, 3}));
}

TEST_F(Polarisation, FilesOnlyWhileTheSwitchIsOnAndFailuresReported) {
  tvzd& v = Pair();
  PolarisationState.WriteFiles = false;
  Vec3 P{}, shift{};
  EXPECT_NEAR(SavePolarKK(v, vzdgen(), P, shift, 1), Unit, 1e-9);
  EXPECT_FALSE(std::filesystem::exists(Path("pair.vze_1.polarkk")));
  PolarisationState.WriteFiles = true;
  v.FileName = Path("missing/pair.vze");
  EXPECT_EQ(SavePolarKK(v, vzdgen(), P, shift, 1), -1);
  const std::vector<std::string> m = PendingMessages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].rfind(Path("missing/pair.vze_1.polarkk") + ": File access error #", 0), 0u);
}

}  // namespace
