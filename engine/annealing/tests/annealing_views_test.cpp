// Structure views of the annealing run: the viewer file of a symmetry-mode
// phase (fixed lines, mode-displaced positions, colours and the bond lines)
// and the magnetic frame's header and distinct images.
#include "engine/annealing/annealing_views.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/integrated/tests/nacl_crystal_test_support.h"
#include "runtime/units.h"

namespace brovenix::testing {
namespace {

class Views : public Nacl_Crystal_Test {
 protected:
  std::vector<std::string> Written(const std::function<void(int32_t)>& write) {
    const std::string path = testing::Scratch_Path("views_" + std::to_string(++files_)) + ".txt";
    rt::open(33, rt::Open{path, rt::Status::Replace});
    write(33);
    rt::close(33);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  int files_ = 0;
};

std::vector<float> Numbers(const std::string& s) {
  std::istringstream in(s);
  std::vector<float> v;
  for (std::string w; in >> w;) {
    try {
      size_t used = 0;
      const float x = std::stof(w, &used);
      if (used == w.size()) v.push_back(x);
    } catch (...) {
    }
  }
  return v;
}

TEST_F(Views, ModePhaseViewerFile) {
  auto& ps = PHASE_SETTINGS;
  ps.Jbt(1) = 6;
  ATOM_ARRAYS.ATOM_INFO_TEXT(1) = rt::fit("# big atom color darkgreen", 80);
  ATOM_ARRAYS.ATOM_INFO_TEXT(2) = rt::fit("BOND Na Cl 2.5 3.0 # COLOR red", 80);
  // one mode moves Cl along x by 0.5 x 0.2 x amplitude 0.1
  ps.VECTOR_MODES.allocate(1, 1);
  ps.N_vector_modes(1) = 1;
  Vector_Mode_Record rec;
  rec.Nm = 1, rec.Atm = rt::fit("Cl", 6), rec.Coeff = 0.5f, rec.Vector(1) = 0.2f;
  ps.VECTOR_MODES(1, 1) = rec;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 98, 1) = 0.1f;
  const auto lines = Written([](int32_t u) { WRITE_SA_STRUCTURE(1, u); });
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "!Title: Current Structure output by Simulated Annealing");
  EXPECT_EQ(lines[1], "SPACEG F m -3 m");
  EXPECT_EQ(lines[2], "CELL      5.64000     5.64000     5.64000      90.000      90.000      90.000");
  EXPECT_EQ(lines[3], "box -0.29 1.29  -0.31 1.31 -0.25 1.25");
  EXPECT_EQ(lines[4].substr(0, 16), "Atom Na     Na  ");
  EXPECT_NE(lines[4].find("big atom color  0.00 0.39 0.00 1.00"), std::string::npos) << lines[4];
  // the BOND text stands before "#": the extra text is empty
  EXPECT_EQ(lines[5].substr(0, 16), "Atom Cl     Cl  ");
  const std::vector<float> cl = Numbers(lines[5].substr(16));
  ASSERT_EQ(cl.size(), 3u) << lines[5];
  EXPECT_NEAR(cl[0], 0.51f, 1e-5f);
  EXPECT_NEAR(cl[1], 0.5f, 1e-5f);
  EXPECT_EQ(lines[6], "BOND Na Cl 2.5 3.0 # COLOR red");
}

TEST_F(Views, ModePhaseWithoutAtomsWritesNothing) {
  PHASE_SETTINGS.Nat(1) = 0;
  EXPECT_TRUE(Written([](int32_t u) { WRITE_SA_STRUCTURE(1, u); }).empty());
}

TEST_F(Views, MagneticFrameHeaderAndDistinctImages) {
  ANNEALING_VIEWS.reset();
  auto& ps = PHASE_SETTINGS;
  zorl::Set_SpaceGroup("P m m m", ps.PHASE_SPG(1));  // 4 reduced operators, centric
  ps.Cen(1) = 2;
  ps.Jbt(1) = 1;
  ps.Nat(1) = 1;
  ATOM_ARRAYS.N_t(1) = 1;
  for (int32_t c = 1; c <= 3; ++c) ATOM_ARRAYS.ATOM_PAR(1, c) = 0.0f;  // on the centre: one image
  ATOM_ARRAYS.ATOM_PAR(1, 8) = 3.0f;
  const auto lines = Written([](int32_t u) {
    WRITE_SA_MAG_FRAME(1, 0, u);
    WRITE_SA_MAG_FRAME(1, 0, u);
  });
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "MULT   8  4");
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(lines[static_cast<size_t>(i)].substr(0, 5), "SYMM ");
  EXPECT_EQ(lines[5], "     8");
  EXPECT_EQ(lines[6].substr(0, 12), "ATOM Na     ");
  EXPECT_EQ(lines[7].substr(0, 5), "Sk_j ");
  // the second frame has no header and the same single image
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[8], "     8");
}

}  // namespace
}  // namespace brovenix::testing
