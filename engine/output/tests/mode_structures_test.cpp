// The structures of a symmetry-mode phase: the final positions left in the
// atom arrays with their sigmas, the global amplitudes of the
// representations, and the files each output selector asks for.
#include "engine/output/mode_structures.h"

#include <cmath>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/input/control_file_phase.h"
#include "engine/output/tests/output_test_support.h"
#include "engine/run/refined_parameter_arrays.h"

namespace brovenix::testing {
namespace {

namespace fs = std::filesystem;

class Mode_Structures_Test : public Output_Test {
 protected:
  // A tetragonal P 4 m m phase, Ti1 at (1/2,1/2,1/2) and O1 at (1/2,1/2,0);
  // mode 1 (GM1, refined as parameter 1) moves Ti1 up and O1 down along c,
  // mode 2 (GM5, fixed) moves O1 along a.
  void Mode_Phase(int32_t selector) {
    auto& ph = PHASE_SETTINGS;
    auto& at = ATOM_ARRAYS;
    auto& pp = PHASE_PATTERN_PARAMETERS;
    ph.Jbt(1) = 6;
    ph.Nat(1) = 2;
    ph.SPG_SYMBOL(1) = rt::fit("P 4 m m", 20);
    zorl::Set_SpaceGroup("P 4 m m", ph.PHASE_SPG(1));
    zorl::Cell_Metrics_Setup({4.0f, 4.0f, 4.1f}, {90.0f, 90.0f, 90.0f}, ph.PHASE_CELL(1));
    for (int32_t c = 1; c <= 3; ++c) pp.CELL_PAR(1, c, 1) = ph.PHASE_CELL(1).Lengths(c);
    const char* labels[] = {"Ti1", "O1"};
    const char* species[] = {"TI", "O"};
    const float z[] = {0.5f, 0.0f};
    for (int32_t g = 1; g <= 2; ++g) {
      at.ATOM_LABEL(g) = rt::fit(labels[g - 1], 6);
      at.Typ(g) = rt::fit(species[g - 1], 4);
      at.ATOM_PAR(g, 1) = at.ATOM_PAR(g, 2) = 0.5f;
      at.ATOM_PAR(g, 3) = z[g - 1];
      at.ATOM_PAR(g, 4) = 0.4f;
      at.ATOM_PAR(g, 5) = 1.0f;
    }
    at.ATOM_INFO_TEXT(1) = rt::fit("# color gold conn Ti O 0 2.5", 80);
    ph.N_vector_modes(1) = 3;
    ph.VECTOR_MODES.allocate(3, 1);
    struct Rec {
      int32_t nm;
      const char *atm, *irrep;
      float coeff, vx, vy, vz;
    };
    const Rec recs[] = {{1, "Ti1", "GM1", 0.5f, 0, 0, 1}, {1, "O1", "GM1", -0.25f, 0, 0, 1}, {2, "O1", "GM5", 1.0f, 1, 0, 0}};
    for (int32_t i = 1; i <= 3; ++i) {
      Vector_Mode_Record& r = ph.VECTOR_MODES(i, 1);
      const Rec& s = recs[i - 1];
      r.Nm = s.nm;
      r.Atm = rt::fit(s.atm, 6);
      r.Irrep = rt::fit(s.irrep, 14);
      r.Coeff = s.coeff;
      r.Vector(1) = s.vx;
      r.Vector(2) = s.vy;
      r.Vector(3) = s.vz;
    }
    ph.N_amplitudes(1) = ph.Furth(1) = 2;
    const char* names[] = {"GM1_Ti", "GM5_O"};
    const float amps[] = {0.04f, -0.02f};
    for (int32_t k = 1; k <= 2; ++k) {
      ph.PAR_NAMES(97 + k, 1) = rt::fit(names[k - 1], 14);
      pp.PHASE_PAR(1, 97 + k, 1) = amps[k - 1];
      ph.Single_Mode_Switch(k, 1) = selector;
    }
    pp.PHASE_PAR_NUM(1, 98, 1) = 1;
    REFINED_PARAMETER_ARRAYS.VALX(1) = 0.04f;
    REFINED_PARAMETER_ARRAYS.SVALX(1) = 0.002f;
  }
};

TEST_F(Mode_Structures_Test, FinalStructureIsParentPlusModesAndReplacesTheAtoms) {
  struct Case {
    int32_t selector;
    std::vector<std::string> files, absent;
  };
  const Case cases[] = {
      {2, {"job_1_Irrep_GM1.zuv", "job_1_Irrep_GM5.zuv", "job_Irrep_GM1.vesta", "job_Irrep_GM5.vesta"}, {"job_1_mode_1.zuv"}},
      {1, {"job_1_mode_1.zuv", "job_1_mode_2.zuv"}, {"job_1_Irrep_GM1.zuv", "job_Irrep_GM1.vesta"}},
      {-1, {}, {"job_1_mode_1.zuv", "job_1_Irrep_GM1.zuv"}},
      {3, {}, {"job_1_mode_1.zuv", "job_1_Irrep_GM1.zuv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    TearDown();
    SetUp();
    Mode_Phase(c.selector);
    WRITE_MODE_STRUCTURES(1, 2);
    // Ti1 z = 0.5 + 0.5 x 0.04; O1 z = 0 - 0.25 x 0.04, x = 0.5 + 1 x (-0.02).
    const auto& at = ATOM_ARRAYS;
    EXPECT_FLOAT_EQ(at.ATOM_PAR(1, 3), 0.52f);
    EXPECT_FLOAT_EQ(at.ATOM_PAR(1, 1), 0.5f);
    EXPECT_FLOAT_EQ(at.ATOM_PAR(2, 3), -0.01f);
    EXPECT_FLOAT_EQ(at.ATOM_PAR(2, 1), 0.48f);
    for (const auto& f : c.files) EXPECT_TRUE(fs::exists(f)) << f;
    for (const auto& f : c.absent) EXPECT_FALSE(fs::exists(f)) << f;
    // The keyword file: sigma of Ti1 z is 0.5 x 0.002; O1 x is fixed.
    const auto cfl = Lines("job_1.cfl");
    EXPECT_TRUE(Has_Line(cfl, "Atom Ti1    TI    0.50000       0.50000       0.5200(10)    0.40000       1.00000"));
    EXPECT_TRUE(Has_Line(cfl, "Atom O1     O     0.48000       0.50000       -0.0100(5)    0.40000       1.00000"));
    EXPECT_TRUE(Has_Line(cfl, "SpGR  P 4 m m"));
    const auto out = Lines("job.out");
    EXPECT_TRUE(Has_Line(out, "   === FINAL ATOMS POSITIONS CALCULATED FROM SYMMETRY MODES FOR PHASE:   1"));
    const bool per_irrep = std::abs(c.selector) == 2, per_mode = std::abs(c.selector) <= 1;
    EXPECT_EQ(Has_Line(out, "   => Global Amplitude of Representation GM1          : 0.040(2)"), per_irrep);
    EXPECT_EQ(Has_Line(out, " => Structure corresponding to the single mode #  2 with amplitude GM5_O :  -0.02000"),
              per_mode);
  }
}

TEST_F(Mode_Structures_Test, ViewerAndVestaFilesOfARepresentation) {
  Mode_Phase(2);
  WRITE_MODE_STRUCTURES(1, 2);
  const auto zuv = Lines("job_1_Irrep_GM1.zuv");
  ASSERT_FALSE(zuv.empty());
  EXPECT_EQ(zuv[0], "!Title: Structure corresponding to the single Irreducible representation:GM1");
  // Parent positions with arrows: the colour of Ti1 replaced by its fractions.
  EXPECT_TRUE(Has_Line(zuv, "Atom Ti1    TI  0.50000     0.50000     0.50000   color  1.00 0.84 0.00 1.00"));
  EXPECT_TRUE(Has_Line(zuv, "MSYM -u,-v,w, 0.0" + std::string(63, ' ')));
  // Arrow of Ti1 = 10 x 0.02 x 4.1 = 0.82 along c; O1 -0.41; scale 1.2/0.82.
  EXPECT_TRUE(Has_Line(zuv, "SKP    1   1        0.00000   0.00000   0.82000  0.00000  0.00000  0.00000    0.00000"));
  EXPECT_TRUE(Has_Line(zuv, "MATOM Ti1    TI     0.50000   0.50000   0.50000   Scale   1.4634"));
  const auto vesta = Lines("job_Irrep_GM1.vesta");
  EXPECT_TRUE(Has_Line(vesta, "job_parent.cif"));
  EXPECT_TRUE(Has_Line(vesta, "  1  Ti  O   0 2.5  0  1  0  0  1"));
  EXPECT_TRUE(Has_Line(vesta, "  1   0.00000   0.00000   0.82000  1"));
  EXPECT_TRUE(Has_Line(vesta, "  1  0.300 255 214   0  2"));
  EXPECT_EQ(vesta.back().substr(0, 15), "VECTS     1.463");
}

// A magnetic mode phase in P-1 (no primed operator, so the moment
// operator of the inversion differs from its displacement operator): Ti1 becomes a magnetic Mn1 carrying the
// moment (0, 0, 4.2) of the moment table; O1 is not magnetic. The heads name
// the group and list its operators, the arrow block gives each operator its
// moment operator and each atom a moment line.
TEST_F(Mode_Structures_Test, MagneticPhaseWritesTheGroupAndTheMoments) {
  Mode_Phase(2);
  auto& ph = PHASE_SETTINGS;
  auto& at = ATOM_ARRAYS;
  std::vector<std::string> block;
  for (const char* l : {"P-1  number:2.4 <--Magnetic Space Group", "Parent Space Group: P-1  IT_number:  2",
                        "Transform from Parent: a,b,c;0,0,0", "N_Clat", " 2 0 0 0", " 1 x,y,z,+1", " 2 -x,-y,-z,+1"})
    block.push_back(rt::fit(l, 256));
  Group_Reader_State.reset();
  Readn_Set_Magnetic_Space_Group(block, 1, static_cast<int32_t>(block.size()), ph.PHASE_MAG_GROUP(1), "PCR", "uvw");
  ASSERT_FALSE(Group_Reader_State.error) << Group_Reader_State.message;
  SPG_FROM_MAGNETIC_GROUP(ph.PHASE_MAG_GROUP(1), ph.PHASE_SPG(1));
  ph.Jbt(1) = -6;
  at.ATOM_LABEL(1) = rt::fit("Mn1", 6);
  at.Typ(1) = rt::fit("MMN2", 4);
  at.N_type(1) = 1;
  for (int32_t j = 1; j <= 48; ++j)
    for (int32_t c = 1; c <= 3; ++c) ph.Mom_Cryst(c, j, 1) = 0.0f;
  ph.Mom_Cryst(3, 1, 1) = 4.2f;
  ph.VECTOR_MODES(1, 1).Atm = rt::fit("Mn1", 6);
  at.ATOM_INFO_TEXT(1) = std::string(80, ' ');  // default colours: blue arrows, red moments
  WRITE_MODE_STRUCTURES(1, 2);

  const auto pad = [](const std::string& t) { return rt::fit(t, 80); };
  const auto cfl = Lines("job_1.cfl");
  ASSERT_GE(cfl.size(), 7u);
  EXPECT_EQ(cfl[4], "! Symmetry operators of the Shubnikov Group P-1");
  EXPECT_EQ(cfl[5], "SYMM  x,y,z");
  EXPECT_EQ(cfl[6], "SYMM  -x,-y,-z");
  EXPECT_EQ(cfl[7], "!");
  EXPECT_TRUE(Has_Line(cfl, "Atom Mn1    MMN2  0.50000       0.50000       0.5200(10)    0.40000       1.00000"));

  const auto zuv = Lines("job_1_Irrep_GM1.zuv");
  ASSERT_GE(zuv.size(), 6u);
  EXPECT_EQ(zuv[1], "! Symmetry operators of the Shubnikov Group P-1");
  EXPECT_EQ(zuv[3], "SYMM  -x,-y,-z");
  EXPECT_EQ(zuv[4], "!");
  EXPECT_EQ(zuv[5].substr(0, 5), "CELL ");
  // Magnetic atoms drop the form-factor code from their species.
  EXPECT_TRUE(Has_Line(zuv, "Atom Mn1    Mn  0.50000     0.50000     0.50000  "));
  const std::vector<std::string> arrow_ops = {pad("SYMM x,y,z"),         pad("MSYM u,v,w, 0.0"),
                                              pad("MSYM u,v,w, 0.0"), pad("SYMM -x,-y,-z"),
                                              pad("MSYM -u,-v,-w, 0.0"), pad("MSYM u,v,w, 0.0")};
  const auto lattice = std::find(zuv.begin(), zuv.end(), "LATTICE  P");
  ASSERT_NE(lattice, zuv.end());
  ASSERT_GE(zuv.end() - lattice, 8);
  EXPECT_EQ(std::vector<std::string>(lattice + 2, lattice + 8), arrow_ops);
  const std::string zero_moment = "SKP    1   2        0.00000   0.00000   0.00000  0.00000  0.00000  0.00000    0.00000";
  const std::vector<std::string> atoms = {
      "MATOM Mn1    Mn     0.50000   0.50000   0.50000   Scale   1.4634",
      "SKP    1   1        0.00000   0.00000   0.82000  0.00000  0.00000  0.00000    0.00000",
      "SKP    1   2        0.00000   0.00000   1.00000  0.00000  0.00000  0.00000    0.00000",
      "MATOM O1     O      0.50000   0.50000   0.00000   Scale   1.4634",
      "SKP    1   1        0.00000   0.00000  -0.41000  0.00000  0.00000  0.00000    0.00000",
      zero_moment,
      "}"};
  EXPECT_EQ(std::vector<std::string>(lattice + 8, std::min(lattice + 15, zuv.end())), atoms);

  // The moment is a red vector of its own in the VESTA file, after the atom's arrow.
  const auto vesta = Lines("job_Irrep_GM1.vesta");
  const auto vectr = std::find(vesta.begin(), vesta.end(), "VECTR");
  ASSERT_GE(vesta.end() - vectr, 7);
  EXPECT_EQ(vectr[4], "  2   0.00000   0.00000   1.00000  0");
  EXPECT_EQ(vectr[5], "  1  0  0  0  0");
  EXPECT_TRUE(Has_Line(vesta, "  2  0.400 255   0   0  1"));
  EXPECT_TRUE(Has_Line(vesta, "  1  0.300   0   0 255  2"));
}

TEST(Mode_Rotation_Text_Test, KeepsOnlyTheRotation) {
  EXPECT_EQ(Mode_Rotation_Text("-x+1/2,y,-z+1/2"), "-u,v,-w");
  EXPECT_EQ(Mode_Rotation_Text("x-y,-y,z"), "u-v,-v,w");
  EXPECT_EQ(Mode_Rotation_Text("x,y-1/2,z"), "u,v,w");
}

}  // namespace
}  // namespace brovenix::testing
