// The per-phase part and the end of the listing writer: the NaCl phase head
// and data head against golden files, the model-kind checks, site
// multiplicities against cctbx, occupations, ATZ and the density of NaCl
// against the standard atomic weights, the final checks, the calculation
// modes and the end of the preliminary calculations.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/numerics/zorl_pseudo_voigt_asym.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/integrated/integrated_statistics.h"
#include "engine/listing/tests/listing_test_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/point_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_mode.h"
#include "engine/structure_factors/superspace_phase_records.h"

namespace brovenix::testing {
namespace {

// These accessors return references to the global stores, so an assignment through PH(), PP() or
// AT() changes the state that the listing routines read next. Tests pass their input by writing
// here and check side effects by reading the same elements back after the call.
PHASE_SETTINGS_Type& PH() { return PHASE_SETTINGS; }
PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }
ATOM_ARRAYS_Type& AT() { return ATOM_ARRAYS; }

// Base fixture for tests around a single phase. A test body starts with phase 1 already filled as
// NaCl and overwrites the fields it is about, so the defaults of Nacl_Phase show up in many
// expected lines. Changing one of them moves golden files and literal listings alike.
class Phase_Listing_Test : public Listing_Test {
 protected:
  // The base SetUp comes first and the phase is written on top of it. Run_Mode is a global that
  // tests change (SEQ_MODE, BROVENIX32), so it is reset here as well as in TearDown; otherwise a
  // setting could leak into the next test.
  void SetUp() override {
    Listing_Test::SetUp();
    Run_Mode.reset();
    Nacl_Phase(1);
  }
  void TearDown() override {
    Run_Mode.reset();
    Listing_Test::TearDown();
  }

  // Fills lengths, angles and the volume a^3 (5.6402^3 = 179.425 for NaCl) and leaves the derived
  // matrices of the cell record alone. A test that depends on the conversion to Cartesian axes has
  // to set up the full metrics itself, as LocalAxesFromAtoms does.
  static void Set_Cubic_Cell(int32_t p, float a) {
    auto& c = PH().PHASE_CELL(p);
    for (int32_t k = 1; k <= 3; ++k) {
      c.Lengths(k) = a;
      c.Angles(k) = 90.0f;
    }
    c.Volume = a * a * a;
  }
  // g is the running atom index over the phases, not an index inside one phase. Slots 1 to 3 are
  // x, y, z, slot 4 is the B that the table prints as 1.00000 and slot 5 the occupation. Other
  // slots, codes and flags keep their previous values, so a test that reuses an atom has to reset
  // those itself.
  static void Atom(int32_t g, const char* label, const char* typ, float x, float y, float z, float occ) {
    AT().ATOM_LABEL(g) = rt::fit(label, 6);
    AT().Typ(g) = rt::fit(typ, 4);
    AT().ATOM_PAR(g, 1) = x;
    AT().ATOM_PAR(g, 2) = y;
    AT().ATOM_PAR(g, 3) = z;
    AT().ATOM_PAR(g, 4) = 1.0f;
    AT().ATOM_PAR(g, 5) = occ;
  }
  // Phase p: NaCl in F m -3 m, a = 5.6402, occupations m/M, contributing to pattern 1.
  static void Nacl_Phase(int32_t p) {
    PH().PHASE_NAME(p) = rt::fit("NaCl", 164);
    PH().SPG_SYMBOL(p) = rt::fit("F m -3 m", 20);
    // The symbol as text and the generated operators are stored separately and nothing here links
    // them. Whoever changes the group must give both the same symbol, as the propagation vector
    // test does for P 1.
    zorl::Set_SpaceGroup("F m -3 m", PH().PHASE_SPG(p));
    Set_Cubic_Cell(p, 5.6402f);
    PH().Nat(p) = 2;
    PP().Phase_Contribution(p, 1) = 1;
    PP().Npr(p, 1) = 5;
    PP().PREF_ORIENT(p, 3, 1, 1) = 1.0f;
    // The cell is held a second time per pattern. PHASE_CELL and CELL_PAR are filled
    // independently, so a new value of a has to go into both, or the volume behind the density and
    // the cell listed for the pattern disagree.
    for (int32_t k = 1; k <= 6; ++k) PP().CELL_PAR(p, k, 1) = k <= 3 ? 5.6402f : 90.0f;
    PP().PHASE_PAR(p, 1, 1) = 1.0f;
    PP().PHASE_PAR(p, 17, 1) = 0.5f;
    PP().PHASE_PAR(p, 3, 1) = 0.01f;
    PP().PHASE_PAR(p, 4, 1) = -0.01f;
    PP().PHASE_PAR(p, 5, 1) = 0.01f;
    // Occupations are entered as site multiplicity over general multiplicity. Both sites have 4 of
    // the 192 points of F m -3 m, so the number is 4/192 = 0.0208333, listed as 0.02083, and it
    // means a fully occupied site.
    const float occ = 4.0f / 192.0f;
    // The atoms go to running indices 1 and 2 whatever p is, so a call for a second phase would
    // overwrite the atoms of the first. The callers here pass 1.
    Atom(1, "Na", "NA+", 0.0f, 0.0f, 0.0f, occ);
    Atom(2, "Cl", "CL-", 0.5f, 0.5f, 0.5f, occ);
  }
  // The superspace group of phase 1 from the operators x,y,z,t and its
  // inverse (kept in the first slot of the superspace store).
  static void Superspace_Group_Of_Phase_1() {
    std::vector<zorl::SYMM_OPER_TYPE> ops(2);
    zorl::Symm_Oper_From_Symbol("x,y,z,t,1", ops[0]);
    zorl::Symm_Oper_From_Symbol("-x,-y,-z,-t,1", ops[1]);
    // PHASE_SSG receives the address of this slot in a global store, not a copy. The tests that
    // call this set the pointer back to null and empty the slot afterwards, so that later tests do
    // not meet a group they never asked for.
    ESSGROUP_TYPE& group = Superspace_Phase_Store.Group[0];
    zorl::Set_SSG_From_Operators(2, ops, group);
    PH().PHASE_SSG(1) = &group;
  }
  static std::vector<std::string> Head(const std::vector<std::string>& lines, size_t n) {
    // The length is capped at the number of lines present. A listing shorter than its golden file
    // then gives an unequal vector and a readable failure instead of an iterator past the end.
    return {lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(n, lines.size()))};
  }
};

// The orthonormal frame of two vectors: a along the first, b in their plane,
// c = a x b; the two degenerate cases say so and stop where they stand.
TEST(Orthonormal_Frame, RightHandedFrameAndItsDegenerateCases) {
  const auto vec = [](float x, float y, float z) {
    zorl::RealVec3 v{};
    v(1) = x, v(2) = y, v(3) = z;
    return v;
  };
  const auto expect = [](const zorl::RealVec3& v, float x, float y, float z) {
    EXPECT_NEAR(v(1), x, 1.0e-6f);
    EXPECT_NEAR(v(2), y, 1.0e-6f);
    EXPECT_NEAR(v(3), z, 1.0e-6f);
  };
  zorl::RealVec3 a = vec(0.0f, 2.0f, 0.0f), b = vec(3.0f, 3.0f, 0.0f), c{};
  // The start value -1 is neither result, so the 0 has to be written by the call. By hand: a =
  // (0,2,0) becomes (0,1,0), a x b points along (0,0,-3) and becomes (0,0,-1), and b is rebuilt as
  // c x a = (1,0,0).
  int32_t error = -1;
  ORTHONORMAL_FRAME(a, b, c, error);
  EXPECT_EQ(error, 0);
  expect(a, 0.0f, 1.0f, 0.0f);
  expect(c, 0.0f, 0.0f, -1.0f);
  expect(b, 1.0f, 0.0f, 0.0f);
  // b parallel to a: a normalised, b unchanged.
  a = vec(0.0f, 0.0f, 4.0f), b = vec(0.0f, 0.0f, -2.0f);
  // a is divided by its length 4 before the cross product turns out to be zero, while b keeps its
  // length 2 and its sign. After error 1 the three vectors are therefore not a usable frame, even
  // though a looks finished.
  ORTHONORMAL_FRAME(a, b, c, error);
  EXPECT_EQ(error, 1);
  expect(a, 0.0f, 0.0f, 1.0f);
  expect(b, 0.0f, 0.0f, -2.0f);
  // A first vector of no length: nothing changes.
  a = vec(1.0e-8f, 0.0f, 0.0f), b = vec(1.0f, 1.0f, 1.0f), c = vec(5.0f, 5.0f, 5.0f);
  // A length of 1e-8 counts as zero, so the call returns before dividing by it. c enters as 5, 5,
  // 5 purely as a marker: finding it unchanged shows that nothing was stored.
  ORTHONORMAL_FRAME(a, b, c, error);
  EXPECT_EQ(error, 1);
  expect(a, 1.0e-8f, 0.0f, 0.0f);
  expect(c, 5.0f, 5.0f, 5.0f);
}

// The listing is cut to the golden length before comparing, because the data head may be followed
// by more output; the summary has no such cut and must match to its last line.
// NO_FIXED_SCALE_PHASE is 1 because this phase is not profile matching with a fixed scale.
TEST_F(Phase_Listing_Test, NaclPhaseHeadAndDataHeadMatchTheirGoldenFiles) {
  Write_Phase_Head(1);
  Write_Phase_Data(1);
  const auto golden = Golden("nacl_phase_head.out");
  EXPECT_EQ(Head(Lines("job.out"), golden.size()), golden);
  EXPECT_EQ(Lines("job.sum"), Golden("nacl_phase_head.sum"));
  EXPECT_EQ(WRITE_OUT_MOD.NO_FIXED_SCALE_PHASE, 1);
}

TEST_F(Phase_Listing_Test, OperatorsReadFromTheControlFile) {
  // Isy 1 switches the listing from the generated space group to operators given by rotation codes
  // and translations. Two operators with Cen 1 give the general multiplicity 2, and Laue 3 is the
  // number printed as NUMSPG.
  PH().Isy(1) = 1;
  PH().Nsym(1) = 2;
  PH().Cen(1) = 1;
  PH().Laue(1) = 3;
  PH().SYM_ROT_INDEX(1, 1) = 1;
  // A negative code is the rotation combined with the inversion and is listed 24 places further on
  // in the table: -3 becomes 24 + 3 = 27, the mirror m ( x, 0, z).
  PH().SYM_ROT_INDEX(2, 1) = -3;
  // The indices are component, operator, phase, so this adds 1/2 to y of the second operator, as
  // the last expected line shows.
  PH().SYM_TRANS(2, 2, 1) = 0.5f;
  WRITE_PHASE_SYMMETRY(1, Listing_Unit);
  const std::vector<std::string> expected = {
      "",
      " => Symmetry operators read from file",
      "",
      "  => NUMSPG:  3 NMAGR:  0",
      "",
      " -> The multiplicity of the general position is:   2",
      " -> The structure is treated as non-centrosymmetric",
      "",
      "  No.  IT   Symmetry symbol    Rotation part     Associated Translation",
      "   1: ( 1)   1            --> " + std::string(4, ' ') + "( x, y, z) + {  0.0000  0.0000  0.0000}",
      "   2: (27)   m ( x, 0, z) -->     ( x,-y, z) + {  0.0000  0.5000  0.0000}"};
  EXPECT_EQ(Lines("job.out"), expected);

  // Hexagonal classes take the second table: code 25 is its first row.
  std::filesystem::remove("job.out");
  // Closing the unit and opening it again with Replace starts an empty listing, so the checks
  // below see the output of the second call alone.
  rt::close(Listing_Unit);
  rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
  PH().Laue(1) = 12;
  PH().Nsym(1) = 1;
  PH().SYM_ROT_INDEX(1, 1) = 25;
  WRITE_PHASE_SYMMETRY(1, Listing_Unit);
  // Code 25 is printed as number 1, because the numbering starts afresh for the hexagonal table.
  // The Laue class, not the code by itself, decides which table is used.
  EXPECT_EQ(Lines("job.out").back().substr(0, 30), "   1: ( 1)   1            --> ");
  EXPECT_NE(Lines("job.out").back().find("( x  ,   y, z)"), std::string::npos);
}

// MAG_CENTRE chooses the closing lines: 1 for centrosymmetric, -1 for non-centrosymmetric, 0 for
// no statement. The row with 0 has an empty tail, so there the listing has to end on the operator
// line itself.
TEST_F(Phase_Listing_Test, MagneticCentreLinesFollowTheOperatorList) {
  PH().Isy(1) = 1;
  PH().Nsym(1) = 1;
  PH().Cen(1) = 2;
  PH().Laue(1) = 3;
  PH().SYM_ROT_INDEX(1, 1) = 1;
  const struct {
    int32_t indicator;
    std::vector<std::string> tail;
  } cases[] = {{1, {"", " => The magnetic structure is centrosymmetric", ""}},
               {-1, {"", " => The magnetic structure is non-centrosymmetric", ""}},
               {0, {}}};
  for (const auto& c : cases) {
    std::filesystem::remove("job.out");
    rt::close(Listing_Unit);
    rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
    PH().MAG_CENTRE(1) = c.indicator;
    WRITE_PHASE_SYMMETRY(1, Listing_Unit);
    rt::close(Listing_Unit);
    const std::vector<std::string> lines = Lines("job.out");
    // The extra 1 makes sure that a line exists in front of the tail, which the last check of the
    // loop reads by index.
    ASSERT_GE(lines.size(), c.tail.size() + 1);
    // The tail is counted back from the end of the file, so the test does not depend on how many
    // heading lines come before the operator list.
    const std::vector<std::string> tail(lines.end() - static_cast<std::ptrdiff_t>(c.tail.size()), lines.end());
    EXPECT_EQ(tail, c.tail) << c.indicator;
    // The operator line comes right before them.
    EXPECT_EQ(lines[lines.size() - c.tail.size() - 1].substr(0, 10), "   1: ( 1)") << c.indicator;
  }
}

TEST_F(Phase_Listing_Test, HeadChecksAndSettingsByModelKind) {
  // Fixed-scale profile matching clears NO_FIXED_SCALE_PHASE; a phase's own
  // profile function is listed and integrated observations reset Str.
  PH().Jbt(1) = -2;
  PP().Npr(1, 1) = 7;
  PP().Irf(1, 1) = 2;
  // The flag is a global that an earlier call may have left true. Clearing it by hand is what lets
  // the check after the call show that the head itself prepares the quadrature for profile 7.
  zorl::Quadrature_Ready = false;  // the head sets up the asymmetric profile's quadrature
  Write_Phase_Head(1);
  auto out = Lines("job.out");
  EXPECT_TRUE(Has_Line(out, " => Profile Matching (fixed scale)"));
  EXPECT_TRUE(Has_Line(out, " => Input data if irf=2: F(H)^2"));
  EXPECT_TRUE(Has_Line(out, " => The    7th profile function was selected for phase no.  1"));
  EXPECT_TRUE(Has_Line(Lines("job.sum"), " => Profile Matching (fixed scale) for phase: 1"));
  EXPECT_EQ(WRITE_OUT_MOD.NO_FIXED_SCALE_PHASE, 0);
  EXPECT_TRUE(zorl::Quadrature_Ready);

  // Second round on the same listing. The lines of the first call are still in the file, so the
  // closing check looks at out.back(), which belongs to the latest call. Str starts at 1 to see it
  // forced to 0, and Npr is still 7, yet no profile line may follow.
  PH().Jbt(1) = 0;
  PH().Str(1) = 1;
  PP().Irf(1, 1) = -4;
  JOB_NAMES.INT_PATTERN(1) = true;
  Write_Phase_Head(1);
  out = Lines("job.out");
  EXPECT_EQ(PH().Str(1), 0);
  EXPECT_TRUE(Has_Line(out, "    Partial Structure Factors, Fp=A+iB, read from file"));
  EXPECT_EQ(out.back(), " => Crystal Structure Refinement");  // no profile lines for integrated data
}

TEST_F(Phase_Listing_Test, HeadLinesOfOtherModelKinds) {
  // One row per model: phase class, helix option, listing lines and summary line. The listing
  // strings are compared as one unbroken block from the first match on, so the empty strings among
  // them are blank lines that have to be present.
  struct Case {
    int32_t jbt, hel;
    std::vector<std::string> listing;  // lines that must appear, in this order
    std::string summary;               // the summary's line
  };
  const std::vector<Case> cases = {
      {4, 0,
       {" => Structural model: Rigid-Body refinement", "", "", " ==>  Rigid Body constraints for phase  1",
        "==>   General Rigid-Body-constraints/TLS Subroutine for Rietveld Refinements   <=="},
       " => Rigid-Body refinement for phase: 1"},
      {-6, 0,
       {" => Structural & Magnetic model: Refinement in terms of amplitudes of structural/magnetic symmetry modes"},
       " => Structural & Magnetic model: Refinement in terms of amplitudes of structural/magnetic symmetry modes for "
       "phase: 1"},
      {-1, 0, {" => Magnetic Structure Refinement (Spherical)"}, " => Magnetic Structure Refinement (Spherical) for phase: 1"},
      {15, 1,
       {" => Modulated structure description", " => Crystal+Magnetic Structure or Magnetic Form-Factor Refinement",
        " => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0",
        "    ( -> M3(imag) or Phi(imag) is calculated to satisfy u.v=0 )"},
       " => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0 1"},
      {-10, 2,
       {" => Crystal+Magnetic(Spherical) Structure or Magnetic Form-Factor Refinement",
        " => Multi Helical structure described in real space",
        "    Parameters/atom: Mr, Mi, Chi, Phi, Theta, Phase (Chi & Phase should not be refined simultaneously)",
        "    Fourier coefficients: Sk=1/2 (Mr u + i Mi v) exp{-2pii Phase}",
        "    The angles Chi,Phi,Theta correspond to the orientation of the orthonormal frame (u,v,w)",
        "    The moment amplitudes Mr and Mi should be equal for a circular enveloppe helix"},
       " => Multi Helical structure described in real space: Mr, Mi, Chi, Phi, Theta, Phase  1"},
      {5, 0,
       {" => Magnetic model: conical spiral", " ==> Comments on Magnetic Refinement of phase:  1",
        "    Magnetic structure factor calculated for a conical", "    structure following the reference:", "",
        "  -> Phys. Rev. 126(2), 556 (1962)", "", "  -> P6 is the magnetic moment of the atom (in Bohr magnetons)",
        "  -> P7 is the half-angle cone of the atom (degrees)", "  -> P8 is the magnetic phase of the atom ",
        "  -> P9    of the first atom correspond to Phi", "  -> P10   of the first atom correspond to Theta",
        "  (Phi,Theta) are the spherical angles(degrees) of the cone axis", "",
        "   It is recommended to generate the reflections using L-1 as ",
        "   Space group symbol and use for conical structures the value",
        "   IRF=0 (Generates satellites+ fundamentals). For a pure helix", "   IFR=-1 (only satellites are generated)",
        "   L=P,A,B,C,F,I,R is the lattice type -> Primitive or Centered)", "   ", ""},
       " => Magnetic model: conical spiral for phase: 1"},
  };
  for (const Case& c : cases) {
    // The problem is rebuilt for each row, because Jbt and Hel of the previous row would otherwise
    // stay in the global arrays. Reset, pattern, phase is the same order that Limits_Listing_Test
    // follows.
    Reset_Listing_Problem();
    Nacl_Pattern();
    Nacl_Phase(1);
    PH().Jbt(1) = c.jbt;
    PH().Hel(1) = c.hel;
    Write_Phase_Head(1);
    const auto out = Lines("job.out");
    auto at = std::find(out.begin(), out.end(), c.listing.front());
    ASSERT_NE(at, out.end()) << c.jbt;
    // Guards the range built below: with too few lines after the match, at + size would run past
    // the end.
    ASSERT_GE(out.end() - at, static_cast<std::ptrdiff_t>(c.listing.size())) << c.jbt;
    EXPECT_EQ(std::vector<std::string>(at, at + static_cast<std::ptrdiff_t>(c.listing.size())), c.listing) << c.jbt;
    EXPECT_TRUE(Has_Line(Lines("job.sum"), c.summary)) << c.jbt;
  }
  // Magnetic domains are listed under the head of each contributing pattern.
  PH().Mag_Domain_Set(1) = 1;
  // Mag_Domain_Set links phase 1 to domain set 1, and the number of domains belongs to the set
  // rather than to the phase. Jbt and Hel of the last row are still in force during this call.
  PH().MD_N_Domains(1) = 1;
  Write_Phase_Head(1);
  EXPECT_TRUE(Has_Line(Lines("job.out"), " => Magnetic Domains read for phase: 1"));
}

TEST_F(Phase_Listing_Test, VariableScaleProfileMatchingNeedsIrf2) {
  // Jbt 3 with Irf 0 is a forbidden pair, so the head ends the run instead of returning. Stopped
  // runs the call and hands back the log, whose last three lines are checked; the size assertion
  // below keeps size() - 3 from wrapping round.
  PH().Jbt(1) = 3;
  PP().Irf(1, 1) = 0;
  const auto log = Stopped([] { Write_Phase_Head(1); });
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 3], " =>  Illegal JBT and IRF for phase:       1");
  EXPECT_EQ(log[log.size() - 2], " =>   If ABS(JBT)=3 then IRF must be = 2");
  EXPECT_EQ(log.back(), " =>  Illegal JBT and IRF");
}

// Every reference point as the one atom of a phase of its own group: the
// listed multiplicity and the occupation number of an atom given m/M.
TEST_F(Phase_Listing_Test, SiteMultiplicitiesAgreeWithCctbx) {
  // A data row has the group symbol in its first 12 columns and, from column 14 on, x y z | site
  // multiplicity | general multiplicity. Blank rows and rows starting with # are skipped, and the
  // density row is read by NaclContentAtzAndDensity instead.
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/site_multiplicity_reference.txt");
  int32_t cases = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#' || line.rfind("density", 0) == 0) continue;
    const std::string symbol = rt::trim(line.substr(0, 12));
    std::istringstream values(line.substr(13));
    float x, y, z;
    char bar;
    int32_t mult, general;
    values >> x >> y >> z >> bar >> mult >> bar >> general;
    SCOPED_TRACE(symbol + " " + line.substr(13, 30));
    zorl::Set_SpaceGroup(symbol, PH().PHASE_SPG(1));
    // This comes before the atom is built because the occupation is mult / general. With a wrong
    // group that ratio would be wrong too, and the failures further down would point at the site
    // search instead of the group.
    ASSERT_EQ(PH().PHASE_SPG(1).Multiplicity, general);
    PH().Nat(1) = 1;
    // A fully occupied site has exactly this ratio, so SITE_OCC has to come back as 1. For a site
    // of 4 points in a group of 192 that is 4/192 x 192/4 = 1.
    const float occ = static_cast<float>(mult) / static_cast<float>(general);
    Atom(1, "X1", "O", x, y, z, occ);
    Write_Initial_Atom_Parameters(1);
    EXPECT_EQ(AT().SITE_MULT(1), mult);
    EXPECT_FLOAT_EQ(AT().SITE_OCC(1), 1.0f);
    ++cases;
  }
  // A data file that cannot be opened yields no rows and hence no failures in the loop. The count
  // is what proves that the comparison took place, so a new reference row means raising it.
  EXPECT_EQ(cases, 14);
}

TEST_F(Phase_Listing_Test, SiteSymmetryEntriesInTheSymmetryFile) {
  // Sym 1 asks for the site symmetry entries. The test opens their unit itself, since it calls the
  // atom stage directly and not through WRITE_OUT.
  PATTERN_SETTINGS.Sym = 1;
  rt::open(Symmetry_File_Unit, rt::Open{.file = "job.sym", .status = rt::Status::Replace});
  // A third atom away from the symmetry elements. Its site group is the identity alone, so it adds
  // no operator lines but a full orbit of 192 points.
  Atom(3, "O1", "O", 0.1f, 0.2f, 0.33f, 1.0f);
  PH().Nat(1) = 3;
  Write_Initial_Atom_Parameters(1);
  const auto sym = Lines("job.sym");
  EXPECT_TRUE(Has_Line(sym, "  -> Information on Atom: Na     at position:    0.00000   0.00000   0.00000  Multiplicity:   4"));
  EXPECT_TRUE(Has_Line(sym, "     List of symmetry operators and symmetry elements of the site point group:"));
  EXPECT_TRUE(Has_Line(sym, "     The above atom is in a general position (no constraints in atom positions)"));
  EXPECT_TRUE(Has_Line(sym, "     --> Complete orbit of the atom: Na    "));
  // Na: 47 operators of its site group besides the identity, an orbit of 4
  // points (the F-centring copies); O1: an orbit of the full 192.
  int32_t operators = 0, na_orbit = 0, o_orbit = 0;
  for (const auto& l : sym) {
    operators += l.rfind("     Operator ", 0) == 0;
    na_orbit += l.rfind("         Na(", 0) == 0;
    o_orbit += l.rfind("         O1(", 0) == 0;
  }
  // Na and Cl both sit on sites with 192 / 4 = 48 operators. The identity is not listed, which
  // leaves 47 for each of the two, and O1 contributes none.
  EXPECT_EQ(operators, 2 * 47);
  EXPECT_EQ(na_orbit, 4);
  EXPECT_EQ(o_orbit, 192);
  EXPECT_EQ(AT().SITE_MULT(3), 192);
}

TEST_F(Phase_Listing_Test, AtomTableOfNacl) {
  // N_t 2 on the second atom adds a Betas line after its codes. Na takes entries 4 and 5 of the
  // listing and Cl 6 and 7, so the betas come out at entry 8.
  AT().N_t(2) = 2;
  AT().ATOM_CODE(1, 4) = 31.0f;
  AT().ATOM_PAR(2, 6) = 0.01f;
  Write_Initial_Atom_Parameters(1);
  const auto out = Lines("job.out");
  ASSERT_GE(out.size(), 10u);
  EXPECT_EQ(out[1], " => Initial parameters ==>");
  // (1X, A, 1X, A, 12X, 5F10.5, 7X, 4I5)
  EXPECT_EQ(out[4], " Na     NA+ " + std::string(12, ' ') + "   0.00000   0.00000   0.00000   1.00000   0.02083" +
                        std::string(7, ' ') + "    0    0    0    4");
  // Codes are printed in the column order of the atom line above them, so the 31 in code slot 4
  // appears under B.
  EXPECT_EQ(out[5], "                 Codes:    0.00000   0.00000   0.00000  31.00000   0.00000");
  EXPECT_EQ(out[7], "                 Codes:    0.00000   0.00000   0.00000   0.00000   0.00000");
  EXPECT_EQ(out[8], "                 Betas:    0.01000   0.00000   0.00000   0.00000   0.00000   0.00000");
  // No atoms come before those of phase 1, so its offset into the running atom index is 0.
  EXPECT_EQ(WRITE_OUT_MOD.ATOM_OFFSET(1), 0);
  EXPECT_GT(AT().ATOM_COV_RADIUS(1), 0.0f);
}

TEST_F(Phase_Listing_Test, FormFactorParametersOfAnAtomWithNt4) {
  AT().N_t(2) = 4;
  // Fourteen values, each telling its slot: slot 19 gives 0.5 x 1 and slot 32 gives 0.5 x 14 = 7.
  // They are listed seven to a line, so slot 26, the eighth, opens the second line and its code 41
  // is the first number of the second Codes line.
  for (int32_t s = 19; s <= 32; ++s) AT().ATOM_PAR(2, s) = 0.5f * static_cast<float>(s - 18);
  AT().ATOM_CODE(2, 26) = 41.0f;
  Write_Initial_Atom_Parameters(1);
  const auto out = Lines("job.out");
  ASSERT_GE(out.size(), 12u);
  const std::string lead(17, ' ');
  EXPECT_EQ(out[8], lead + "Formf:    0.50000   1.00000   1.50000   2.00000   2.50000   3.00000   3.50000");
  EXPECT_EQ(out[9], lead + "Codes:    0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000");
  EXPECT_EQ(out[10], lead + "Formf:    4.00000   4.50000   5.00000   5.50000   6.00000   6.50000   7.00000");
  EXPECT_EQ(out[11], lead + "Codes:   41.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000");
  // Not SASH: no harmonics set follows.
  EXPECT_TRUE(out.size() == 12u || out[12].find("Symmetry Adapted") == std::string::npos);
}

TEST_F(Phase_Listing_Test, AtomsOfAModulatedPhaseWithTheirWaves) {
  PH().Jbt(1) = -7;
  // Fe: magnetic, two moment and two displacement harmonics; Cl: betas only,
  // its Max_Qcoeff of 2 writes no waves.
  Atom(1, "Fe", "MFE3", 0.1f, 0.2f, 0.3f, 1.0f);
  AT().ATOM_PAR(1, 4) = 0.5f;
  // The 2 in Mag asks for two harmonics, and N_type 1 has the constant moment, the moment waves
  // and the displacement waves listed, each followed by its own line of codes.
  AT().Mag(1) = -2;
  AT().N_type(1) = 1;
  AT().ATOM_CODE(1, 1) = 11.0f;
  for (int32_t s = 6; s <= 8; ++s) AT().ATOM_PAR(1, s) = static_cast<float>(s - 5);
  // Each value is a hundredth of its slot number, so the expected table can be read back: 0.21 to
  // 0.32 are the moment harmonics in slots 21 to 32, 0.41 to 0.52 the displacement harmonics in
  // slots 41 to 52. Slots 33 to 40 are filled too and must not show up.
  for (int32_t s = 21; s <= 52; ++s) AT().ATOM_PAR(1, s) = 0.01f * static_cast<float>(s);
  AT().ATOM_CODE(1, 27) = 21.0f;
  AT().Mag(2) = 2;
  AT().N_type(2) = 2;
  AT().Spc(2) = 3;
  for (int32_t s = 13; s <= 18; ++s) AT().ATOM_PAR(2, s) = 0.001f * static_cast<float>(s);
  AT().ATOM_CODE(2, 13) = 31.0f;
  PH().Jdi(1) = -2;
  // A row holds three matrix elements and then the origin shift for the same axis, in the order in
  // which the listing prints them: 2.0, 0.0, 0.0 and 0.50000 for the first.
  const float m[3][4] = {{2, 0, 0, 0.5f}, {0, 1, 0, 0}, {0, 0, -1, 0.25f}};
  for (int32_t i = 1; i <= 3; ++i) {
    for (int32_t j = 1; j <= 3; ++j) PH().CELL_TRANSFORM(i, j, 1) = m[i - 1][j - 1];
    PH().CELL_ORIGIN(i, 1) = m[i - 1][3];
  }
  Write_Initial_Atom_Parameters(1);
  Write_Multiple_Cell_Transformation(1);
  const std::string codes = std::string(18, ' ') + "Codes:";
  const std::vector<std::string> expected{
      "",
      " => Initial parameters ==>",
      " Atom    Ntyp  Max_Qcoeff      x         y         z         B         occ.  N_type  Spc  Mult",
      " Fe     MFE3       -2      0.10000   0.20000   0.30000   0.50000   1.00000       1    0   96",
      "                 Codes:      11.00      0.00      0.00      0.00      0.00",
      "           MagM0-Moment:   1.00000   2.00000   3.00000",
      codes + "      0.00      0.00      0.00",
      "            Mcos-Msin-1:   0.21000   0.22000   0.23000   0.24000   0.25000   0.26000",
      codes + "      0.00      0.00      0.00      0.00      0.00      0.00",
      "            Mcos-Msin-2:   0.27000   0.28000   0.29000   0.30000   0.31000   0.32000",
      codes + "     21.00      0.00      0.00      0.00      0.00      0.00",
      "            Ucos-Usin-1:   0.41000   0.42000   0.43000   0.44000   0.45000   0.46000",
      codes + "      0.00      0.00      0.00      0.00      0.00      0.00",
      "            Ucos-Usin-2:   0.47000   0.48000   0.49000   0.50000   0.51000   0.52000",
      codes + "      0.00      0.00      0.00      0.00      0.00      0.00",
      " Cl     CL-         2      0.50000   0.50000   0.50000   1.00000   0.02083       2    3    4",
      "                 Codes:       0.00      0.00      0.00      0.00      0.00",
      "            Beta_0(i,j):   0.01300   0.01400   0.01500   0.01600   0.01700   0.01800",
      codes + "     31.00      0.00      0.00      0.00      0.00      0.00",
      " => Transformation Matrix for Multiple Cell coordinate calculations: ",
      "    Transpose of International Tables convention :   (a',b',c')t = M . (a, b, c)t  ",
      "   2.0   0.0   0.0 0.50000",
      "   0.0   1.0   0.0 0.00000",
      "   0.0   0.0  -1.0 0.25000"};
  EXPECT_EQ(Lines("job.out"), expected);
  EXPECT_EQ(AT().SITE_MULT(1), 96);  // (x, -z+1/2, -y+1/2) maps (0.1 0.2 0.3) onto itself
  // The other convention changes only its own line; other Jdi values write nothing.
  PH().Jdi(1) = 2;
  Write_Multiple_Cell_Transformation(1);
  PH().Jdi(1) = 1;
  Write_Multiple_Cell_Transformation(1);
  const auto out = Lines("job.out");
  // The call with Jdi 2 adds five lines, a title, the convention and three matrix rows, and the
  // call with Jdi 1 adds none. The title lands at index expected.size(), which puts the convention
  // line one further on.
  ASSERT_EQ(out.size(), expected.size() + 5);
  EXPECT_EQ(out[expected.size() + 1], "    International Tables convention :   (a',b',c') = (a, b, c) . M ");
  EXPECT_EQ(out.back(), "   0.0   0.0  -1.0 0.25000");
}

TEST_F(Phase_Listing_Test, ModulatedPhaseListsItsAverageAndSuperspaceGroups) {
  PH().Jbt(1) = -7;
  PH().MAG_GROUP_FLAG(1) = true;
  PH().SUPERSPACE_PHASE(1) = true;
  // A modulated phase without a superspace group cannot be listed, so the null pointer has to end
  // in rt::Stop rather than in a dereference.
  PH().PHASE_SSG(1) = nullptr;
  EXPECT_THROW(Write_Phase_Data(1), rt::Stop);
  Superspace_Group_Of_Phase_1();
  // The phase's modulation vector, as the profile block keeps it.
  KVECT_INFO_TYPE kinfo;
  zorl::Init_Kvect_Info(1, 0, kinfo);
  kinfo.Kv(3, 1) = 0.31f;
  kinfo.Nharm(1) = 2;
  kinfo.Sintl_Max(1) = 0.6f;
  // kinfo lives on the stack of this test while the global array keeps its address. The pointer
  // therefore has to go back to null before the function returns, which is done right after the
  // call.
  PH().PHASE_KVECT(1) = &kinfo;
  Write_Phase_Data(1);
  PH().PHASE_SSG(1) = nullptr;
  PH().PHASE_KVECT(1) = nullptr;
  const auto out = Lines("job.out");
  const auto vectors = std::find(out.begin(), out.end(), " => List Modulation vectors:   1");
  ASSERT_NE(vectors, out.end());
  EXPECT_EQ(*(vectors + 1), "    n      kx        ky        kz     nharm   sintl-max");
  EXPECT_EQ(*(vectors + 2), "    1   0.00000   0.00000   0.31000       2     0.60000");
  const std::string hyphens = "  " + std::string(62, '-'), short_hyphens = "  " + std::string(45, '-');
  const auto at = std::find(out.begin(), out.end(), "    AVERAGE SPACE GROUP WITH OPERATORS GIVEN IN MODULATED PHASE");
  ASSERT_NE(at, out.end());
  // Two lines before the title and five from the title on: blank, rule, title, rule and three
  // lines of warning are the seven compared.
  const std::vector<std::string> banner(at - 2, at + 5);
  EXPECT_EQ(banner, (std::vector<std::string>{
                        "", hyphens, "    AVERAGE SPACE GROUP WITH OPERATORS GIVEN IN MODULATED PHASE", hyphens,
                        "  Warning: If the average group is paramagnetic the second set of symmetry operators ",
                        "  has the time inversion omitted. In such a case the centrosymmetry written below may be",
                        "  wrong. This is only for informative purposes ... not used in calculations!."}));
  // The search starts at the title of the average group, which makes the order of the two reports
  // part of the check.
  const auto ssg = std::find(at, out.end(), "    SUPERSPACE GROUP OF THE MODULATED PHASE");
  ASSERT_NE(ssg, out.end());
  EXPECT_EQ(*(ssg - 2), "");
  EXPECT_EQ(*(ssg - 1), short_hyphens);
  EXPECT_EQ(*(ssg + 1), short_hyphens);
  EXPECT_EQ(*(ssg + 2), "");
  // Both group reports follow their banners.
  EXPECT_GT(ssg - at, 8);
  EXPECT_GT(out.end() - ssg, 4);
  // The store outlives the test, so the slot is emptied once nothing points to it any more.
  Superspace_Phase_Store.Group[0] = ESSGROUP_TYPE{};
}

TEST_F(Phase_Listing_Test, NaclContentAtzAndDensity) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/site_multiplicity_reference.txt");
  double reference = 0.0;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("density", 0) == 0) reference = std::stod(line.substr(8));
  // reference stays 0 when the file or its density row cannot be read. The assertion ends the test
  // there, before the listed density is compared with 0.
  ASSERT_GT(reference, 2.0);

  Write_Initial_Atom_Parameters(1);
  // The atom table and the cell content go to the same listing. The line count taken between the
  // two calls marks where the part to compare begins.
  const size_t before = Lines("job.out").size();
  Write_Cell_Content(1);
  auto out = Lines("job.out");
  const std::vector<std::string> part(out.begin() + static_cast<std::ptrdiff_t>(before),
                                      out.begin() + static_cast<std::ptrdiff_t>(before) + 5);
  EXPECT_EQ(part, Golden("nacl_occupation.out"));
  EXPECT_TRUE(Has_Line(out, " => The chemical content of the unit cell is: "));
  EXPECT_TRUE(Has_Line(out, "       4.0000 NA+  +   4.0000 CL-    "));
  EXPECT_TRUE(Has_Line(out, "     100.0000 Na     :      100.0000 Cl       "));
  EXPECT_TRUE(Has_Line(out, "    This value will be used for quantitative analysis and ouput to the PCR/NEW file"));
  // The listed density and the cell mass behind ATZ against the standard atomic weights.
  const std::string density = out.back();
  // The text takes 51 characters and the value the next 8, which leaves the unit at position 59.
  // By hand: 4 x (22.98977 + 35.453) = 233.771 mass units, x 1.66054 / 179.425 cubic Angstroms =
  // 2.1635, listed as 2.164.
  ASSERT_EQ(density.substr(0, 51), " => The density (volumic mass) of the compound is: ");
  EXPECT_NEAR(std::stod(density.substr(51, 8)), reference, 0.0015);
  EXPECT_EQ(density.substr(59), " g/cm3");
  EXPECT_NEAR(PH().ATZ(1), 4.0 * (22.98977 + 35.453), 0.05);
  EXPECT_TRUE(Has_Line(Lines("job.sum"), " => The density (volumic mass) of phase 1 is:    2.164 g/cm3"));
}

TEST_F(Phase_Listing_Test, AtzKeptOrReplacedAndDoubledOccupations) {
  // given is the ATZ before the call, seq the sequential mode, scale a factor on both occupations,
  // kept whether the given value survives. The rows show 1.5 replaced and 2.0 kept, and in
  // sequential mode even 300 gives way to the calculated value.
  struct Case {
    float given;
    int32_t seq;
    float scale;
    bool kept;
  };
  for (const Case c : {Case{1.5f, 0, 1.0f, false}, Case{2.0f, 0, 1.0f, true}, Case{300.0f, 1, 1.0f, false},
                       Case{1.0f, 0, 2.0f, false}}) {
    // The phase is rebuilt because the row before may have multiplied the occupations in place.
    // ATZ and SEQ_MODE are not part of Nacl_Phase and are set anew by hand.
    Nacl_Phase(1);
    Run_Mode.SEQ_MODE = c.seq;
    PH().ATZ(1) = c.given;
    AT().ATOM_PAR(1, 5) *= c.scale;
    AT().ATOM_PAR(2, 5) *= c.scale;
    Write_Initial_Atom_Parameters(1);
    Write_Cell_Content(1);
    float mass = 0.0f, atz = 0.0f;
    WRITE_ATOM_MASS(1, mass, atz);
    SCOPED_TRACE(c.given);
    // Occupations scaled by f: content unchanged, ATZ f^2 times the cell mass.
    EXPECT_NEAR(mass, 4.0 * (22.98977 + 35.453), 0.05);
    // With doubled occupations the content is still scaled to the first site, so the mass stays
    // 233.77 while ATZ becomes 2 x 2 x 233.77 = 935.08. It is the square of the factor that
    // enters, not the factor.
    EXPECT_NEAR(atz, c.scale * c.scale * mass, 0.01);
    EXPECT_FLOAT_EQ(AT().SITE_OCC(1), 1.0f);
    EXPECT_FLOAT_EQ(PH().ATZ(1), c.kept ? c.given : atz);
    EXPECT_EQ(WRITE_OUT_MOD.ATZ_GIVEN(1), c.kept);  // the output stage keeps only a kept one
  }
  // The listing runs on over the four rows, and this line comes from the row that keeps 2.0. The
  // calculated value is reported even when it is not the one used.
  EXPECT_TRUE(Has_Line(Lines("job.out"), " => The given value of ATZ is          2.00 the program has calculated:         "
                                         "233.77"));
}

// A first atom of occupation 0 (a typing error, or a vacancy listed first)
// gives no scale for the cell content: finite values and a note instead of
// NaN in the listing, the summary and the ATZ of the new control file.
TEST_F(Phase_Listing_Test, AFirstSiteWithoutOccupationGivesNoNaN) {
  Nacl_Phase(1);
  PH().ATZ(1) = 0.0f;
  // Na is the site to which the cell content is scaled, so its occupation would become a divisor
  // of 0. Content, mass and ATZ are given up and set to 0, while Cl keeps a site occupation of 1.
  AT().ATOM_PAR(1, 5) = 0.0f;
  Write_Initial_Atom_Parameters(1);
  Write_Cell_Content(1);
  EXPECT_EQ(PH().ATZ(1), 0.0f);
  // Both variables start at 1, so the zeros checked below have to come from the call.
  float mass = 1.0f, atz = 1.0f;
  WRITE_ATOM_MASS(1, mass, atz);
  EXPECT_EQ(mass, 0.0f);
  EXPECT_EQ(atz, 0.0f);
  EXPECT_FLOAT_EQ(AT().SITE_OCC(2), 1.0f);  // as given, not divided by 0
  const auto out = Lines("job.out");
  EXPECT_TRUE(Has_Line(out, " => The first site has no occupation: the content of the unit cell, ATZ and the density are not derived"));
  EXPECT_TRUE(Has_Line(out, " => The density (volumic mass) of the compound is:    0.000 g/cm3"));
  for (const std::string& line : out) EXPECT_EQ(line.find("NaN"), std::string::npos) << line;
  for (const std::string& line : out) EXPECT_EQ(line.find("Infinity"), std::string::npos) << line;
}

// Coordinates along the layer axis given in Angstroms become fractions: every
// atom of an ordinary phase; in a rigid-body phase the free atoms and the
// origin (Zo, slot 14) of a group's head, never the members' own coordinates.
TEST_F(Phase_Listing_Test, LayeredCoordinatesOfOrdinaryAndRigidBodyPhases) {
  const float c = 5.6402f, m_over_M = 4.0f / 192.0f;
  // The atoms are written again on each turn because the conversion works in place. Coordinates
  // left over from the first turn would be divided by c a second time.
  for (const int32_t jbt : {0, 4}) {
    SCOPED_TRACE(jbt);
    PH().Jbt(1) = jbt;
    PH().LAYER_AXIS(1) = 3;
    PH().Nat(1) = 3;
    // z is entered in Angstroms: 0.5 x 5.6402 = 2.8201, which has to come back as the fraction 0.5
    // after division by c.
    Atom(1, "Na", "NA+", 0.0f, 0.0f, 0.5f * c, m_over_M);
    Atom(2, "C1", "CL-", 0.5f, 0.5f, 0.25f * c, m_over_M);
    Atom(3, "C2", "CL-", 0.5f, 0.5f, 0.75f * c, m_over_M);
    for (int32_t a = 2; a <= 3; ++a) AT().ATOM_PAR(a, 14) = 0.5f * c;
    Write_Cell_Content(1);
    EXPECT_NEAR(AT().ATOM_PAR(1, 3), 0.5f, 1e-6f);
    if (jbt == 0) {
      EXPECT_NEAR(AT().ATOM_PAR(2, 3), 0.25f, 1e-6f);
      EXPECT_NEAR(AT().ATOM_PAR(3, 3), 0.75f, 1e-6f);
      // In an ordinary phase slot 14 is not a coordinate along the layer axis, so its 2.8201 has
      // to stay as it was.
      EXPECT_NEAR(AT().ATOM_PAR(2, 14), 0.5f * c, 1e-5f);
    } else {
      // In the rigid-body case atom 1 is converted as a free atom, atom 2 as the head of its group
      // in slot 14 alone, and atom 3, a member, in neither slot.
      EXPECT_NEAR(AT().ATOM_PAR(2, 14), 0.5f, 1e-6f);
      EXPECT_NEAR(AT().ATOM_PAR(2, 3), 0.25f * c, 1e-5f);
      EXPECT_NEAR(AT().ATOM_PAR(3, 3), 0.75f * c, 1e-5f);
      EXPECT_NEAR(AT().ATOM_PAR(3, 14), 0.5f * c, 1e-5f);
    }
  }
}

TEST_F(Phase_Listing_Test, SharedFirstSiteAndPartialOccupations) {
  PH().Nat(1) = 3;
  const float m_over_M = 4.0f / 192.0f;
  // Na and K share one site with 0.3 + 0.7 = 1, so the scale has to come from the sum over that
  // site. Scaling to Na alone would multiply the content by 1/0.3 and list 13.33 Cl in place of 4.
  Atom(1, "Na", "NA+", 0.0f, 0.0f, 0.0f, 0.3f * m_over_M);
  Atom(2, "K", "K+", 0.0f, 0.0f, 0.0f, 0.7f * m_over_M);
  Atom(3, "Cl", "CL-", 0.5f, 0.5f, 0.5f, m_over_M);
  Write_Initial_Atom_Parameters(1);
  Write_Cell_Content(1);
  EXPECT_NEAR(WRITE_OUT_MOD.FULL_OCC_FACTOR(1), 1.0f, 1e-5);
  EXPECT_TRUE(Has_Line(Lines("job.out"), "    The phase contains sites partially occupied"));
  EXPECT_TRUE(Has_Line(Lines("job.out"), "       1.2000 NA+  +   2.8000 K+   +   4.0000 CL-    "));
}

TEST_F(Phase_Listing_Test, HolesInTheNormalMatrixStopTheRun) {
  // Four refined parameters are announced, but the numbers handed out are 1 to a pattern slot, 2
  // to an atom and 4 to a component of a propagation vector. Nobody holds 3, which would leave an
  // empty row and column in the normal matrix.
  RUN_ARRAYS.N_Refined = 4;
  PATTERN_SETTINGS.PATTERN_PAR_NUM(1, 1) = 1;
  AT().ATOM_NUM(2, 4) = 2;
  PH().Nvk(1) = 1;
  PH().PVK_PARNUM(2, 1, 1) = 4;
  const auto log = Stopped([] { Final_Checks(); });
  EXPECT_EQ(log.back(), " =>  Hole(s) in the Normal Matrix");
  EXPECT_TRUE(Has_Line(log, "    => Hole in the matrix!, missing element:       3"));
  EXPECT_TRUE(Has_Line(Lines("job.out"), " => Hole in the matrix!, element   3in the Normal matrix is missing"));
  // The count is already filled when the run stops. Number 2 belongs to an atom, 1 and 4 do not.
  EXPECT_EQ(WRITE_OUT_MOD.REFINED_ATOM_PARAMS(1), 1);
}

// The atom parameters counted for each phase (the intensities' N - P): a
// number any pattern or phase slot holds is no atom's; one of atoms of two
// phases counts for the first; a domain population's number is a real.
TEST_F(Phase_Listing_Test, RefinedAtomParametersCountForTheFirstAtomThatHoldsThem) {
  // Six parameters, with atoms 1 and 2 in phase 1 and atoms 3 and 4 in phase 2. Number 1 drops out
  // because a phase slot holds it too, 2 goes to phase 1, 3 counts once for phase 2, 4 is a
  // pattern's, 5 and 6 are domain populations. That leaves one atom parameter for each phase.
  RUN_ARRAYS.Nph = 2, RUN_ARRAYS.NPATT = 2, RUN_ARRAYS.N_Refined = 6, RUN_ARRAYS.MaxPOINT = 1000;
  PH().Nat(1) = 2, PH().Nat(2) = 2;
  PP().PHASE_PAR_NUM(2, 40, 2) = 1, AT().ATOM_NUM(1, 3) = 1;       // a phase slot of pattern 2 and an atom of phase 1
  AT().ATOM_NUM(2, 80) = 2, AT().ATOM_NUM(3, 1) = 2;               // atoms of phases 1 and 2
  AT().ATOM_NUM(4, 5) = 3, AT().ATOM_NUM(4, 6) = 3;                // two slots of one atom of phase 2
  PATTERN_SETTINGS.PATTERN_PAR_NUM(400, 2) = 4;
  // Phase 2 uses domain set 1, so its populations are reached through the number of the set and
  // not through the number of the phase.
  PH().Mag_Domain_Set(2) = 1, PH().MD_N_Domains(1) = 2;
  PH().Pop_MagD_ParNum(2, 1) = 5.0f, PH().Pop_Chir_MagD_ParNum(1, 1) = 6.0f;
  AT().ATOM_NUM(3, 7) = 7;  // beyond the refined parameters
  Final_Checks();
  EXPECT_EQ(WRITE_OUT_MOD.REFINED_ATOM_PARAMS(1), 1);
  EXPECT_EQ(WRITE_OUT_MOD.REFINED_ATOM_PARAMS(2), 1);
  // The intensity statistics receive the same counts, there indexed from 0 by phase - 1.
  EXPECT_EQ(INTEGRATED_STATISTICS.Refined_Params[0], 1);
  EXPECT_EQ(INTEGRATED_STATISTICS.Refined_Params[1], 1);
  // a population of 5.5 holds no parameter: 5 is a hole
  PH().Pop_MagD_ParNum(2, 1) = 5.5f;
  // The holders are marked afresh on each call. With 5.5 no longer naming a parameter, the second
  // run reports 5 as a hole, while 6 is still held by the chiral population.
  const auto log = Stopped([] { Final_Checks(); });
  EXPECT_TRUE(Has_Line(log, "    => Hole in the matrix!, missing element:       5"));
  EXPECT_FALSE(Has_Line(log, "    => Hole in the matrix!, missing element:       6"));
}

TEST_F(Phase_Listing_Test, ZeroCountsAndRoomForReflections) {
  // The variance is overwritten after the data stage, so that the small value is what Final_Checks
  // finds. A variance of 1e-6 is taken as a point with zero counts; with weights of 1 / variance
  // it would outweigh the whole pattern, whereas the replacement 1e6 leaves it almost no weight.
  Write_Data_Stage();
  POINT_ARRAYS.VAR(2, 1) = 1.0e-6f;
  RUN_ARRAYS.N_Refined = 0;
  Final_Checks();
  EXPECT_FLOAT_EQ(POINT_ARRAYS.Y(2, 1), 1.0f);
  EXPECT_FLOAT_EQ(POINT_ARRAYS.VAR(2, 1), 1.0e6f);
  EXPECT_TRUE(Has_Line(Lines("job.out"),
                       " => Zero counts at step no.      2 at 2theta/TOF/E(KeV):        10.5000  Intensity fixed to 1.0 "
                       "and variance to 1E6"));
  // Reflections and points together must leave room in the point arrays.
  PP().NREF_PHASE(1, 1) = RUN_ARRAYS.MaxPOINT - PATTERN_SETTINGS.NPTS(1);
  // NREF_PHASE was set so that reflections plus points equal MaxPOINT exactly. That already counts
  // as too many, so the sum has to stay below the limit.
  const auto log = Stopped([] { Final_Checks(); });
  EXPECT_EQ(log.back(), " =>  Too many reflections or too many points!");
}

TEST_F(Phase_Listing_Test, NamesAndInitialValuesOfTheRefinedParameters) {
  RUN_ARRAYS.N_Refined = 1;
  // With the pattern codes cleared, slot 6 of the phase is left as the holder of a refined
  // parameter, which keeps the list to a single entry.
  for (int32_t s = 1; s <= Max_Pattern_Slots; ++s) PATTERN_SETTINGS.PATTERN_CODES(s, 1) = 0.0f;
  PP().PHASE_PAR_NUM(1, 6, 1) = 1;  // the cell length a
  PP().PHASE_CODE(1, 6, 1) = 11.0f;
  // The parameter number and the code sit in slot 6 of the phase arrays, but the value listed and
  // copied to VALX comes from CELL_PAR. The test puts nothing into PHASE_PAR slot 6.
  PP().CELL_PAR(1, 1, 1) = 5.6402f;
  PH().Laue(1) = 14;
  Write_Parameter_Names();
  auto out = Lines("job.out");
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0], "");
  EXPECT_EQ(out[1], "     " + std::string(62, '-'));
  EXPECT_EQ(out[2], "      SYMBOLIC NAMES AND INITIAL VALUES OF PARAMETERS TO BE VARIED:");
  EXPECT_EQ(out[3], out[1]);
  EXPECT_EQ(out[4], "");
  const std::string name = rt::trim(REFINED_PARAMETER_ARRAYS.NAMPAR(1));
  ASSERT_FALSE(name.empty());
  EXPECT_NE(name.find("_ph1"), std::string::npos);
  // (5X, A, I4, A, A, G18.8): the name right-adjusted in 50 columns, a in G18.8.
  EXPECT_EQ(out[5], "      ->  Parameter number    1   -> Symbolic Name: " + std::string(50 - name.size(), ' ') + name +
                        "     5.6402001    ");
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.VALX(1), 5.6402f);

  // A search job cuts the name before its last "_ph1" and right-adjusts a
  // short rest within 8 characters.
  PATTERN_SETTINGS.Cry = 2;
  Write_Parameter_Names();
  // rfind matches a cut at the last _ph1, so a name that contains the same letters earlier keeps
  // them.
  const std::string stem = name.substr(0, name.rfind("_ph1"));
  ASSERT_LT(stem.size(), 8u);
  // The stem is first pushed to the right of an 8-character field and then padded to the full name
  // width of 50, so a stem of one character has seven blanks in front.
  EXPECT_EQ(REFINED_PARAMETER_ARRAYS.NAMPAR(1), rt::fit(std::string(8 - stem.size(), ' ') + stem, 50));
}

// Limits: an entry on the cell length a of NaCl in two patterns (the second
// excluded from the refinement) and an entry on a parameter outside the cell.
class Limits_Listing_Test : public Phase_Listing_Test {
 protected:
  // This goes straight to Listing_Test::SetUp instead of the parent's and builds the problem again
  // with two patterns. Resetting Run_Mode and filling the phase therefore have to be repeated
  // here, while TearDown is inherited.
  void SetUp() override {
    Listing_Test::SetUp();
    Reset_Listing_Problem();
    Nacl_Pattern(2000, 2);
    Run_Mode.reset();
    Nacl_Phase(1);
    // Nacl_Phase fills the cell for pattern 1 alone, and pattern 2 shares the parameter on a, so
    // it needs the same cell.
    for (int32_t k = 1; k <= 6; ++k) PP().CELL_PAR(1, k, 2) = PP().CELL_PAR(1, k, 1);
    PATTERN_SETTINGS.Pattern_Flag(1) = 1;
    PATTERN_SETTINGS.Pattern_Flag(2) = 0;
    PP().PHASE_PAR_NUM(1, 6, 1) = 3;  // a in both patterns
    PP().PHASE_PAR_NUM(1, 6, 2) = 3;
    auto& R = REFINED_PARAMETER_ARRAYS;
    PATTERN_SETTINGS.Nre = 2;
    // These arrays are indexed by the limit entry, so two places are enough for Nre = 2.
    for (auto* a : {&R.LIM_DVX, &R.LIM_VX}) a->allocate(2);
    R.LIM_JPOUT.allocate(2);
    // Entry 1 is about parameter 3. VLIM1 and VLIM2 are indexed by the parameter number, LIM_DVX
    // and LIM_JPOUT by the entry, and ILI leads from the entry to the parameter. Mixing the two
    // kinds of index is easy to do and gives limits for the wrong parameter.
    R.ILI(1) = 3;
    R.VLIM1(3) = 5.6f;
    R.VLIM2(3) = 5.7f;
    R.LIM_DVX(1) = 0.01f;
    R.LIM_JPOUT(1) = 1;
    // Entry 2 gets no step and no boundary flag, which the listing shows as 0.0000 and 0.
    R.ILI(2) = 5;
    R.VLIM1(5) = -0.5f;
    R.VLIM2(5) = 0.5f;
  }
};

TEST_F(Limits_Listing_Test, CellLimitsBecomeReciprocalMetricLimits) {
  auto& R = REFINED_PARAMETER_ARRAYS;
  Write_Parameter_Limits();
  // The lower internal limit comes from the upper direct limit: GR11 = 1/a^2.
  const float low = 1.0f / (5.7f * 5.7f), high = 1.0f / (5.6f * 5.6f);
  // 1/5.7^2 = 0.03078 and 1/5.6^2 = 0.03189. The internal parameter falls when a grows, so the two
  // limits have to change places, or the lower one would exceed the upper.
  EXPECT_NEAR(R.VLIM1(3), low, 1e-7f);
  EXPECT_NEAR(R.VLIM2(3), high, 1e-7f);
  EXPECT_FLOAT_EQ(R.VLIM1(5), -0.5f);  // not a cell slot: unchanged
  EXPECT_FLOAT_EQ(R.VLIM2(5), 0.5f);
  // The direct limits stay with the phase for the new control file.
  EXPECT_TRUE(PHASE_SETTINGS.LIMIT_CELL_SET(1));
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.LIMIT_CELL(1, 1, 1), 5.6f);
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.LIMIT_CELL(2, 1, 1), 5.7f);
  // LIMIT_CELL is indexed by bound, cell parameter and phase. There is no limit entry on c, so its
  // place is filled with the current length 5.6402.
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.LIMIT_CELL(1, 3, 1), 5.6402f);
  const std::string internal = "  -> Modified internal limit for cell parameter no.:    3 Limits: " +
                               rt::write_string("(2F12.5)", low, high);
  // The excluded pattern is not converted but is listed.
  EXPECT_EQ(Lines("job.out"),
            (std::vector<std::string>{"", " => The following parameter limits have been read:", "",
                                      "  -> Parameter no.:    3 Limits:     5.6000    5.7000 Step for SA & BoundaryCond: "
                                      "    0.0100    1",
                                      "  -> Parameter no.:    5 Limits:    -0.5000    0.5000 Step for SA & BoundaryCond: "
                                      "    0.0000    0",
                                      internal, internal}));
  // The expected string above is built with the same formatting helper that can change its
  // rounding, so the finished text is pinned here as a literal too.
  EXPECT_EQ(internal, "  -> Modified internal limit for cell parameter no.:    3 Limits:      0.03078     0.03189");
}

TEST_F(Limits_Listing_Test, DirectLimitsGoBackForTheNewControlFile) {
  auto& R = REFINED_PARAMETER_ARRAYS;
  R.ILI(2) = 4;  // b of the excluded pattern only: never converted, never restored
  PP().PHASE_PAR_NUM(1, 7, 2) = 4;
  R.VLIM1(4) = 5.0f;
  R.VLIM2(4) = 6.0f;
  ASSERT_TRUE(CELL_LIMITS_TO_INTERNAL());
  // An upper limit of 0.03189 is below 1 and 5.7 is not, so this proves that the conversion took
  // place. Without it the restore would pass by doing nothing.
  ASSERT_LT(R.VLIM2(3), 1.0f);
  RESTORE_CELL_LIMITS();
  EXPECT_FLOAT_EQ(R.VLIM1(3), 5.6f);
  EXPECT_FLOAT_EQ(R.VLIM2(3), 5.7f);
  // Parameter 4 was not converted, so its limits have to go through both calls as 5 and 6.
  // Restoring it from the cell limits of the phase would put other numbers here.
  EXPECT_FLOAT_EQ(R.VLIM1(4), 5.0f);
  EXPECT_FLOAT_EQ(R.VLIM2(4), 6.0f);
}

TEST_F(Limits_Listing_Test, SharedCellParameterIsConvertedFromTheDirectLimits) {
  // Both patterns refined: the second conversion must not start from the
  // internal limits the first one left.
  auto& R = REFINED_PARAMETER_ARRAYS;
  PATTERN_SETTINGS.Pattern_Flag(2) = 1;
  EXPECT_TRUE(CELL_LIMITS_TO_INTERNAL());
  // Starting from the internal value 0.03189, the second pattern would arrive at 1/0.03189^2 =
  // 983. Both conversions therefore have to start from the direct limits kept with the phase.
  EXPECT_NEAR(R.VLIM1(3), 1.0f / (5.7f * 5.7f), 1e-7f);
  EXPECT_NEAR(R.VLIM2(3), 1.0f / (5.6f * 5.6f), 1e-7f);
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.LIMIT_CELL(2, 1, 1), 5.7f);
}

TEST_F(Limits_Listing_Test, AnglesAndLengthsOfOnePhaseShareTheirCells) {
  // c and gamma of a hexagonal cell: both enter the two cells before the
  // metrics are built. gamma's internal parameter is the hk coefficient,
  // twice GR12, which grows with gamma: its limits come out in order.
  auto& R = REFINED_PARAMETER_ARRAYS;
  // The number on a is taken away, which leaves c and gamma as the cell slots with a parameter.
  // Slots 6 to 11 follow the order a, b, c, alpha, beta, gamma.
  PP().PHASE_PAR_NUM(1, 6, 1) = 0;
  PP().PHASE_PAR_NUM(1, 6, 2) = 0;
  PP().PHASE_PAR_NUM(1, 8, 1) = 3;   // c
  PP().PHASE_PAR_NUM(1, 11, 1) = 5;  // gamma
  R.VLIM1(5) = 119.0f;
  R.VLIM2(5) = 121.0f;
  EXPECT_TRUE(CELL_LIMITS_TO_INTERNAL());
  zorl::CELL_TYPE lower, upper;
  // One cell takes the lower limits of both parameters and the other the upper ones, with a and b
  // at their current length. GR33 is 1/c^2 here and falls with c, so the limits of c come from the
  // opposite cells; GR12 rises with gamma, so those of gamma do not.
  zorl::Cell_Metrics_Setup({5.6402f, 5.6402f, 5.6f}, {90.0f, 90.0f, 119.0f}, lower);
  zorl::Cell_Metrics_Setup({5.6402f, 5.6402f, 5.7f}, {90.0f, 90.0f, 121.0f}, upper);
  EXPECT_FLOAT_EQ(R.VLIM1(3), upper.GR(3, 3));
  EXPECT_FLOAT_EQ(R.VLIM2(3), lower.GR(3, 3));
  EXPECT_FLOAT_EQ(R.VLIM1(5), 2.0f * lower.GR(1, 2));
  EXPECT_FLOAT_EQ(R.VLIM2(5), 2.0f * upper.GR(1, 2));
  // Against the hk coefficient of a hexagonal cell worked by hand:
  // 2 GR12 = 2 cos(gamma*) / (a b sin^2 gamma) with gamma* = 180 - gamma.
  const double g = 121.0 * M_PI / 180.0, a = 5.6402;
  // In numbers: cos 121 = -0.51504, sin^2 121 = 0.73474 and a^2 = 31.8119, so the coefficient is
  // 1.03008 / 23.3734 = 0.04407.
  EXPECT_NEAR(R.VLIM2(5), -2.0 * std::cos(g) / (a * a * std::sin(g) * std::sin(g)), 1e-6);
  // alpha's internal parameter is the kl coefficient, 2 GR23: zero here.
  PP().PHASE_PAR_NUM(1, 8, 1) = 0;
  PP().PHASE_PAR_NUM(1, 11, 1) = 0;
  PP().PHASE_PAR_NUM(1, 9, 1) = 5;
  R.VLIM1(5) = 89.0f;
  R.VLIM2(5) = 91.0f;
  // The kl coefficient is zero at 90 degrees, negative at 89 and positive at 91. The two limits
  // are therefore equal in size and opposite in sign, with the negative one as the lower limit.
  CELL_LIMITS_TO_INTERNAL();
  zorl::Cell_Metrics_Setup({5.6402f, 5.6402f, 5.6402f}, {89.0f, 90.0f, 90.0f}, lower);
  EXPECT_NEAR(R.VLIM2(5), std::fabs(2.0f * lower.GR(2, 3)), 1e-7f);
  EXPECT_NEAR(R.VLIM1(5), -R.VLIM2(5), 1e-5f);
  // No entry on a cell slot: nothing changed, no conversion lines.
  PP().PHASE_PAR_NUM(1, 9, 1) = 0;
  // The return value says whether a limit entry was found on a cell slot. Nre is still 2 and
  // parameters 3 and 5 still have limits, yet no cell slot carries their numbers any more.
  EXPECT_FALSE(CELL_LIMITS_TO_INTERNAL());
  PATTERN_SETTINGS.Nre = 0;
  Write_Parameter_Limits();
  EXPECT_TRUE(Lines("job.out").empty());
}

TEST_F(Limits_Listing_Test, MonteCarloAndAnnealingSettings) {
  auto& s = PATTERN_SETTINGS;
  // Cry selects the kind of search: 2 lists the Monte Carlo settings, 3 the annealing ones.
  // Nscalef is 1 here and 0 in the second half, which brings out both texts about the scale
  // factor.
  s.Cry = 2;
  s.Nconfg = 5000;
  s.Num_Ref = 120;
  s.Nsolu = 3;
  s.Nscalef = 1;
  Write_Search_Settings();
  EXPECT_EQ(Lines("job.out"),
            (std::vector<std::string>{"", "  => A number of    5000 random configurations will be tested on  120 observations",
                                      "     The best   3 solutions will be printed",
                                      "     The scale factor will be calculated automatically"}));
  rt::close(Listing_Unit);
  rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
  // Num_Ref and Nsolu are not set again, so the 120 observations and the 3 solutions of the first
  // half come back in the annealing listing.
  s.Cry = 3;
  s.T_ini = 10.0f;
  s.Anneal = 0.9f;
  s.Accept = 0.1f;
  s.NumTemps = 90;
  s.InitConf = 0;
  s.NCyclM = 40;
  s.NumThCyc = 2;
  s.Nscalef = 0;
  s.NAlgor = 0;
  s.ISwap = 1;
  s.Var_Real_Imag = 4;
  // Four coefficients make the list wrap: one number beside the text, two on the next line and the
  // last by itself. These breaks belong to the expected layout.
  for (int32_t i = 1; i <= 4; ++i) s.Real_Imag_Switch(i) = 10 * i;
  Write_Search_Settings();
  EXPECT_EQ(Lines("job.out"),
            (std::vector<std::string>{"", "  => SIMULATED ANNELING PARAMETERS    ", "",
                                      "  => The Initial temperature for SA is    : 10.00000",
                                      "  => The annealing parameter        is    :    0.900",
                                      "  => The minimun accepted conf.(%)  is    :  0.10000",
                                      "  => The maximum number of temperatures is:       90",
                                      "  => The initial configuration is selected at random",
                                      "  => A number of      40 cycles/temperature will be performed on  120 observations",
                                      "  => A number of       2 thermalization cycles will be performed before taking averages",
                                      "     The best   3 solutions will be printed",
                                      "  => Swaping of coordinates are allowed in this SAn run",
                                      " => Coefficients allowed to switch Real/Imaginary:  10",
                                      "  20  30", "  40",
                                      "     The scale factor is fixed (or in the parameter set)",
                                      "     The Corana Algorithm is selected (variable steps)"}));
}

TEST_F(Phase_Listing_Test, PropagationVectorsAndConstraintsMatchTheirGoldenFile) {
  // Text and operators both change to P 1. The group then has no operation that turns k into -k,
  // so the equivalence of the two is decided by the lattice translations.
  PH().SPG_SYMBOL(1) = rt::fit("P 1", 20);
  zorl::Set_SpaceGroup("P 1", PH().PHASE_SPG(1));
  // An augmented list: vectors 3 and 4 are -k of 1 and 2; (1/2, 0, 0) is its
  // own negative, so its copy is not used.
  PH().Nvk(1) = 4;
  PH().K_Augmented(1) = "Y";
  const float k[4][3] = {{0.5f, 0, 0}, {0.1f, 0.2f, 0}, {-0.5f, 0, 0}, {-0.1f, -0.2f, 0}};
  for (int32_t v = 1; v <= 4; ++v)
    for (int32_t c = 1; c <= 3; ++c) PH().PVK(c, v, 1) = k[v - 1][c - 1];
  PH().PVK_CODE(1, 1, 1) = 21.0f;
  // Operator codes 1 and -25 (cubic identity, hexagonal inversion), then -1
  // and 25 in one angle constraint: each line takes its own table.
  PH().Dis(1) = 2;
  const char* pairs[2][2] = {{"Na", "Cl"}, {"Cl", "Na"}};
  for (int32_t t = 1; t <= 2; ++t) {
    // The index order differs between the arrays: labels and values take the place within the
    // constraint first and the constraint second, whereas DIST_ROT starts with the constraint.
    PH().DIST_LABELS(1, t, 1) = rt::fit(pairs[t - 1][0], 6);
    PH().DIST_LABELS(2, t, 1) = rt::fit(pairs[t - 1][1], 6);
    PH().DIST_VALUE(1, t, 1) = 2.8201f;
    PH().DIST_VALUE(2, t, 1) = 0.001f * t;
  }
  PH().DIST_ROT(1, 1) = 1;
  PH().DIST_TRANS(1, 1, 1) = 0.5f;
  PH().DIST_ROT(2, 1) = -25;
  PH().DIST_TRANS(3, 2, 1) = 1.0f;
  PH().Ang(1) = 1;
  PH().ANGLE_LABELS(1, 1, 1) = rt::fit("Cl", 6);
  PH().ANGLE_LABELS(2, 1, 1) = rt::fit("Na", 6);
  PH().ANGLE_LABELS(3, 1, 1) = rt::fit("Cl", 6);
  PH().ANGLE_VALUE(1, 1, 1) = 90.0f;
  PH().ANGLE_VALUE(2, 1, 1) = 0.5f;
  PH().ANGLE_ROT(1, 1, 1) = -1;
  PH().ANGLE_ROT(2, 1, 1) = 25;
  PH().ANGLE_TRANS(2, 2, 1, 1) = 1.0f;
  // "none" is never examined; T<50 switches its constraint off at 60 K.
  PATTERN_SETTINGS.TSample(1) = 60.0f;
  PH().Mom(1) = 2;
  PH().MOMENT_LABELS(1, 1) = rt::fit("Na", 6);
  PH().MOMENT_VALUE(1, 1, 1) = 4.5f;
  PH().MOMENT_VALUE(2, 1, 1) = 0.01f;
  PH().MOMENT_WORD(1, 1) = rt::fit("none", 14);
  PH().MOMENT_LABELS(2, 1) = rt::fit("Cl", 6);
  PH().MOMENT_VALUE(1, 2, 1) = 3.0f;
  PH().MOMENT_VALUE(2, 2, 1) = 0.02f;
  PH().MOMENT_WORD(2, 1) = rt::fit("T<50", 14);
  WRITE_OUT_MOD.MOMENT_NOT_APPLIED(7, 1) = -1;  // a flag of an earlier problem is cleared
  Write_Propagation_Vectors(1);
  Write_Phase_Constraints(1);
  EXPECT_EQ(Lines("job.out"), Golden("phase_constraints.out"));
  // For the first vector 2k = (1, 0, 0) is a reciprocal lattice vector, so k and -k are
  // equivalent. For the second 2k = (0.2, 0.4, 0) is not.
  EXPECT_EQ(PH().K_Equiv_Minus_K(1, 1), 1);
  EXPECT_EQ(PH().K_Equiv_Minus_K(2, 1), 0);
  EXPECT_EQ(WRITE_OUT_MOD.MOMENT_NOT_APPLIED(1, 1), 0);
  // -1 marks a constraint whose condition fails, here T<50 at 60 K. The constraint is still
  // listed, with the note that it is not applied.
  EXPECT_EQ(WRITE_OUT_MOD.MOMENT_NOT_APPLIED(2, 1), -1);
  EXPECT_EQ(WRITE_OUT_MOD.MOMENT_NOT_APPLIED(7, 1), 0);
  // The summary has the heads without blank lines, the constraint lines
  // without operators, and the pointer to the listing after each kind.
  const auto sum = Lines("job.sum");
  // Four lines for the distances, three for the angles and seven for the moments. The headings are
  // therefore at 0, 4 and 7, and the last line carries the condition of the second moment.
  ASSERT_EQ(sum.size(), 14u);
  EXPECT_EQ(sum[0], " => Constraints on distances for phase  1");
  EXPECT_EQ(sum[1], "    Distance between Na and Cl is   2.82010 with standard error:   0.00100");
  EXPECT_EQ(sum[3], "    (See output file *.OUT for symmetry details)");
  EXPECT_EQ(sum[4], " => Constraints on angles for phase  1");
  EXPECT_EQ(sum[6], sum[3]);
  EXPECT_EQ(sum[7], " => Constraints on magnetic moments for phase  1");
  EXPECT_EQ(sum[13], "         Applied if:  T<50  => NOT applied!");
}

TEST_F(Phase_Listing_Test, UnaugmentedVectorsAreAllUsed) {
  PH().Nvk(1) = 2;
  // N says that the list holds no added -k vectors, so both vectors count and [K] is 2. With Y the
  // equivalence of k and -k could take one out of use.
  PH().K_Augmented(1) = "N";
  PH().PVK(1, 2, 1) = 0.5f;  // its own negative in F m -3 m, but not a copy
  Write_Propagation_Vectors(1);
  const auto out = Lines("job.out");
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[0].substr(0, 60), " k-vector:    1 ->    0.00000   0.00000   0.00000       IBZ:");
  EXPECT_EQ(out[3], " => Number of propagation vectors [K] =   2");
  EXPECT_EQ(out[6], " => Vector [K]:   2  0.5000  0.0000  0.0000");
  // No vectors: nothing.
  PH().Nvk(1) = 0;
  Write_Propagation_Vectors(1);
  EXPECT_EQ(Lines("job.out").size(), 8u);
}

TEST_F(Phase_Listing_Test, TemperatureConditionsOfRestraints) {
  // excluded is true when the restraint is switched off, that is, when a readable condition is not
  // met at the sample temperature t1.
  struct Case {
    const char* condition;
    float t1;
    bool excluded;
  };
  // Texts that are no condition exclude nothing: none, blank, a small t, letters for the number,
  // and 0.0005, which is too small to count. The comparison is strict: T>300 excludes 300 and
  // admits 301, T<300 excludes 300 and admits 299. In T>300 <100 the leading part already fails at
  // 200.
  const Case cases[] = {
      {"none", 500.0f, false},     {"", 500.0f, false},          {"t>300", 500.0f, false},
      {"T>abc", 500.0f, false},    {"T>0.0005", 0.0f, false},    {"T>300", 300.0f, true},
      {"T>300", 301.0f, false},    {"T<300", 300.0f, true},      {"T<300", 299.0f, false},
      {"T>300 <100", 200.0f, true}, {"T<50", 10.0f, false},       {"T<50", 50.0f, true},
  };
  for (const Case& c : cases) {
    PATTERN_SETTINGS.TSample(1) = c.t1;
    EXPECT_EQ(Temperature_Condition_Excludes(c.condition), c.excluded) << c.condition << " at " << c.t1;
  }
}

TEST_F(Phase_Listing_Test, GlobalLinearRestraints) {
  auto& s = PATTERN_SETTINGS;
  auto& R = REFINED_PARAMETER_ARRAYS;
  s.NLI = 2;
  s.TSample(1) = 250.0f;  // T>300 keeps its restraint only above 300
  s.LinRestr_Name(1) = rt::fit("sum_occ", 14);
  s.LinRestr_NCoeff(1) = 2;
  s.LinRestr_Coeff(1, 1) = 1.0f;
  s.LinRestr_ParNum(1, 1) = 12;
  s.LinRestr_Coeff(2, 1) = 1.0f;
  s.LinRestr_ParNum(2, 1) = 13;
  s.LinRestr_Target(1) = 0.0f;
  s.LinRestr_Sigma(1) = 0.01f;
  s.LinRestr_TempCond(1) = rt::fit("T>300", 14);
  // Ten terms, and a target naming parameter 12.
  s.LinRestr_Name(2) = rt::fit("ten", 14);
  s.LinRestr_NCoeff(2) = 10;
  for (int32_t k = 1; k <= 10; ++k) {
    s.LinRestr_Coeff(k, 2) = -0.5f;
    s.LinRestr_ParNum(k, 2) = k;
  }
  // This target is a reference, not a number: without the leading million 12.4 is left, cut to 12,
  // and the listed target is the current value of parameter 12, 0.25 from VALX. The 0.0 of the
  // first restraint is taken as it stands.
  s.LinRestr_Target(2) = 1000012.4f;
  s.LinRestr_Sigma(2) = 0.1f;
  s.LinRestr_TempCond(2) = rt::fit("none", 14);
  R.VALX(12) = 0.25f;
  Write_Linear_Restraints();
  std::string ten;
  // A term takes 21 characters: 15 up to the opening bracket, 3 for the number and 3 for the
  // closing bracket, blank and plus. Ten terms make 210, printed without a line break, and the
  // last plus gives way to the arrow.
  for (int32_t k = 1; k <= 10; ++k) ten += " -0.5000 * Par(" + rt::write_string("(I3)", k) + ") +";
  ASSERT_EQ(ten.size(), 210u);
  ten.replace(ten.size() - 1, 1, "->");
  EXPECT_EQ(Lines("job.out"),
            (std::vector<std::string>{"", " ==>  GLOBAL LINEAR RESTRAINTS", "",
                                      " =>  A set of  2 linear restraints have been provided:",
                                      "    Restraint named: \"sum_occ\" with   2 coefficients",
                                      "         Applied if:  T>300  => NOT applied!",
                                      "  1.0000 * Par( 12) +  1.0000 * Par( 13) ->   0.00000+/-   0.01000",
                                      "    Restraint named: \"ten\" with  10 coefficients",
                                      "         Applied if:  none  => Applied!",
                                      ten + " Par(  12) =   0.25000+/-   0.10000"}));
  // The flags repeat the decision shown in the listing: -1 for T>300 at 250, 0 for none.
  EXPECT_EQ(WRITE_OUT_MOD.LINREST_NOT_APPLIED(1), -1);
  EXPECT_EQ(WRITE_OUT_MOD.LINREST_NOT_APPLIED(2), 0);
}

TEST_F(Phase_Listing_Test, CalculationModesByPhaseClass) {
  // mode is the number expected in CALC_MODE. In these rows profile 7 gives a base of 10, a plain
  // X-ray phase adds 5 and a plain neutron phase gives 1, so X-rays with profile 7 in 2theta come
  // to 10 + 5 = 15. Phases that are not plain leave the base of 0 or 10 as it is.
  struct Case {
    int32_t job, jbt, npr, uni, str, opt, mode;
  };
  const Case cases[] = {
      {0, 0, 5, 0, 0, 1, 5},    // plain X-ray: PV_XRAYS needs TCH; pseudo-Voigt gives CM_XRAYS
      {0, 0, 7, 0, 0, 1, 15},   // TCH in 2theta: PV_XRAYS
      {0, 0, 7, 1, 0, 1, 10},   // TCH off 2theta is not plain
      {1, 0, 5, 0, 0, 1, 1},    // plain neutron
      {1, 0, 5, 0, 1, 1, 0},    // neutron with microstructure: class 3
      {1, 4, 5, 0, 0, 1, 0},    // rigid body: class 4
      {-1, 0, 5, 0, 0, 1, 0},   // time of flight: class 0
      {0, 10, 7, 0, 0, 1, 10},  // class 0, all TCH
      {0, 0, 5, 0, 0, 0, 0},    // optimisation off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.job) + " " + std::to_string(c.jbt) + " " + std::to_string(c.npr));
    PATTERN_SETTINGS.Job(1) = c.job;
    // The radiation type is held for the pattern and again for the phase in it. Both are set, so
    // that no row mixes two types.
    PP().Jtyp(1, 1) = c.job;
    PH().Jbt(1) = c.jbt;
    PP().Npr(1, 1) = c.npr;
    PATTERN_SETTINGS.Uni(1) = c.uni;
    PH().Str(1) = c.str;
    PATTERN_SETTINGS.Opt = c.opt;
    SET_CALC_MODES();
    EXPECT_EQ(PATTERN_SETTINGS.CALC_MODE(1), c.mode);
  }
  const auto out = Lines("job.out");
  // The rows share one listing, so the named modes can be looked up after the loop. back() belongs
  // to the last row, where Opt is 0 and the mode is 0 although the phase is plain.
  EXPECT_TRUE(Has_Line(out, " => Calculation mode for patter#:   1  PV_XRAYS       "));
  EXPECT_TRUE(Has_Line(out, " => Calculation mode for patter#:   1  CM_NEUTRONS_N  "));
  EXPECT_EQ(out.back(), " => No optimization for routine tasks");
}

TEST_F(Phase_Listing_Test, WriteOutListsThePhaseAndItsReflections) {
  AT().Typ(1) = rt::fit("NA+1", 4);
  AT().Typ(2) = rt::fit("CL-1", 4);
  // This runs the whole sequence instead of one stage, so the checks touch several stages with one
  // line or value each: the cell content through the density, the atom table through SITE_MULT and
  // the cell constraints through the Laue line.
  WRITE_OUT();
  EXPECT_TRUE(Has_Line(Lines("job.log"), " => End of preliminary calculations !"));
  const auto out = Lines("job.out");
  EXPECT_TRUE(Has_Line(out, " => The density (volumic mass) of the compound is:    2.164 g/cm3"));
  EXPECT_EQ(AT().SITE_MULT(2), 4);
  EXPECT_TRUE(Has_Line(out, " => Cell constraints according to Laue symmetry: m-3m "));
  // The crystal to Cartesian matrix of the phase has to agree with the one in its cell record
  // after the run, since both describe the same axes.
  EXPECT_FLOAT_EQ(PH().CRYST_TO_CART(1, 1, 1), PH().PHASE_CELL(1).Cr_Orth_cel(1, 1));
}

TEST_F(Phase_Listing_Test, SizeStrainAndShiftModelsMatchTheirGoldenFile) {
  PH().Size_Model(1) = -3;
  // A row of the table is one condition, while the arrays run through a condition with their first
  // index, hence j, i on the left and i, j on the right in the loops. The model number -3 goes
  // with three rows.
  const float size_cond[3][5] = {{0, 0, 1, 2, 1}, {1, 1, 0, 2, 0}, {1, -1, 0, 3, 1}};
  const int32_t extra[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 2, -1}};
  for (int32_t i = 1; i <= 3; ++i) {
    for (int32_t j = 1; j <= 5; ++j) PH().SIZE_COND_REAL(j, i, 1) = size_cond[i - 1][j - 1];
    for (int32_t j = 1; j <= 3; ++j) PH().SIZE_COND_INT(j, i, 1) = extra[i - 1][j - 1];
  }
  // The size parameters start at slot 51, and the shift parameters used here lie at 38, 64 and 65.
  // The values differ from each other, so a swapped slot would show up in the golden file.
  PP().PHASE_PAR(1, 51, 1) = 0.5f;
  PP().PHASE_PAR(1, 52, 1) = 1.25f;
  PP().PHASE_CODE(1, 52, 1) = 41.0f;
  PH().Strain_Model(1) = 7;
  PH().STRAIN_DIR(3, 1) = 1.0f;
  PH().ModS(1) = -3;
  const int32_t shift_cond[3][5] = {{0, 0, 0, 2, 1}, {1, 0, 0, 2, 0}, {0, 0, 0, 1, 0}};
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 5; ++j) PH().SHIFT_COND(j, i, 1) = shift_cond[i - 1][j - 1];
  PP().PHASE_PAR(1, 38, 1) = 0.01f;
  PP().PHASE_CODE(1, 38, 1) = 31.0f;
  PP().PHASE_PAR(1, 64, 1) = 0.02f;
  PP().PHASE_PAR(1, 65, 1) = -0.03f;
  PP().PHASE_CODE(1, 65, 1) = 51.0f;
  // The three writers append to one listing, and the golden file holds their sections in this
  // order.
  Write_Size_Model(1, 1);
  Write_Strain_Model(1);
  Write_Shift_Model(1, 1);
  EXPECT_EQ(Lines("job.out"), Golden("phase_models.out"));
}

TEST_F(Phase_Listing_Test, ModelSectionsByModelNumber) {
  struct Case {
    int32_t str, size, strain, shift;
    std::vector<std::string> expected;
  };
  // These are slots 51 and 52 with 0.1 and 0.2 and the code 11 on slot 51, as the loop sets them,
  // in the layout of the harmonics table.
  const std::string cubic_values = "   0.100000   0.200000   0.000000   0.000000   0.000000";
  const std::string cubic_codes = "    11.0000     0.0000     0.0000     0.0000     0.0000";
  // The ** in two expected titles is a number field of two columns that overflows: -17 and -10
  // need three characters, and a Fortran-style format then fills the field with asterisks.
  const std::vector<Case> cases = {
      // No model: nothing.
      {0, 0, 0, 0, {}},
      // Generalised size or strain: the models are listed with the codewords instead.
      {2, 17, 0, 0, {}},
      {1, 0, 7, 0, {}},
      // A negative harmonic model has its table but no description.
      {0, -17, 0, 0,
       {" => The **th model for size is used", "", " => Coefficients of Cubic Harmonics for anisotropic size ",
        "    broadening for a cubic lattice", "    K00        K41         K61        K62         K81 ", cubic_values,
        cubic_codes}},
      // Models without a description or data: the model line only.
      {0, 23, 0, 0, {" => The 23th model for size is used", ""}},
      {0, -10, 0, 0, {" => The **th model for size is used", ""}},
      {0, 0, 12, 0, {" => The 12th model for strain is used", ""}},
      {0, 0, 0, 50,
       {"", " => The 50th model for hkl-dependent Shift is used", "", " ==> Sorry, no shift model available!  50", "",
        " => Shift parameters:    0.00000   0.00000   0.00000", "              Codes :    0.00000   0.00000   0.00000",
        ""}},
  };
  for (const Case& c : cases) {
    // Each row needs an empty listing, because the whole file is compared and the first three rows
    // expect no line at all.
    Reset_Listing_Problem();
    Nacl_Pattern();
    Nacl_Phase(1);
    PH().Str(1) = c.str;
    PH().Size_Model(1) = c.size;
    PH().Strain_Model(1) = c.strain;
    PH().ModS(1) = c.shift;
    PP().PHASE_PAR(1, 51, 1) = 0.1f;
    PP().PHASE_PAR(1, 52, 1) = 0.2f;
    PP().PHASE_CODE(1, 51, 1) = 11.0f;
    Write_Size_Model(1, 1);
    Write_Strain_Model(1);
    Write_Shift_Model(1, 1);
    EXPECT_EQ(Lines("job.out"), c.expected) << c.str << " " << c.size << " " << c.strain << " " << c.shift;
  }
}

TEST_F(Phase_Listing_Test, ModelTextsOfEveryNumber) {
  // Two lines joined into one, seven lines of the LaNi5 strain formula, the
  // uniaxial shift text shared by 1 and -1, the quadratic-quartic text.
  WRITE_SIZE_MODEL_TEXT(-14);
  WRITE_STRAIN_MODEL_TEXT(9);
  WRITE_SHIFT_MODEL_TEXT(-1);
  WRITE_SHIFT_MODEL_TEXT(-102);
  auto out = Lines("job.out");
  // One line of size text, 8 of strain, 6 for shift -1 and 9 for shift -102. That fixes the
  // positions used below: strain runs from 1 to its closing blank at 8, the first shift text from
  // 9 to 14, the second from 15 to 23.
  ASSERT_EQ(out.size(), 1u + 8u + 6u + 9u);
  EXPECT_EQ(out[0], " => Only (HKL) of the same parity are free from broadening effects (Cu3Au-Antiphase Domains) ");
  EXPECT_EQ(out[1], " => Strain adapted for compounds LaNi5-like. Formula by:  ");
  EXPECT_EQ(out[7], "    -> S(4) =  h^2 k^2         /(h^2+k^2+l^2)   x   Par(4)");
  EXPECT_EQ(out[8], "");
  EXPECT_EQ(out[12], "          or Shv = Shift1 * sin(Phi)    (Ishif=-1)");
  EXPECT_EQ(out[20], "     Shift = SUM(H+K+L=2){ D2_HKL h^H k^K l^L } + SUM(H+K+L=4){ D4_HKL h^H k^K l^L}");
}

TEST_F(Phase_Listing_Test, ModelsComeBeforeTheCellLine) {
  PH().Str(1) = 0;
  PH().Strain_Model(1) = 2;
  // Str 0 keeps the strain model in this section rather than in the codewords. The order is what
  // is tested: the strain text ends with the blank at 6, and the Laue line follows at once.
  Write_Models_And_Cell_Line(1, 1);
  auto out = Lines("job.out");
  ASSERT_GE(out.size(), 8u);
  EXPECT_EQ(out[0], " => The  2th model for strain is used");
  EXPECT_EQ(out[2], " => Strain along a-axis ");
  EXPECT_EQ(out[6], "");
  EXPECT_EQ(out[7], " => Cell constraints according to Laue symmetry: m-3m ");
}

TEST_F(Phase_Listing_Test, NaclCodewordsMatchTheirGoldenFile) {
  // The two codes differ, so the golden file shows at which place of the listing slot 1 and slot 5
  // come out.
  PP().PHASE_CODE(1, 1, 1) = 21.0f;
  PP().PHASE_CODE(1, 5, 1) = 51.0f;
  WRITE_CODEWORDS(1, 1);
  EXPECT_EQ(Lines("job.out"), Golden("nacl_codewords.out"));
}

TEST_F(Phase_Listing_Test, CodewordsOfGeneralisedStrainAndSize) {
  // Str 1 with the 4/m strain model: the profile block's strain codes read 0,
  // the S_HKL table lists four parameters, and the TCH function adds the
  // Lorentzian strain line.
  PH().Str(1) = 1;
  PH().Strain_Model(1) = 4;
  PP().Npr(1, 1) = 7;
  // Slot 18 is the first parameter of the generalised strain here. Its code 61 and value 0.125
  // appear under S_400, while the strain line of the profile block shows zeros.
  PP().PHASE_CODE(1, 18, 1) = 61.0f;
  PP().PHASE_PAR(1, 18, 1) = 0.125f;
  // Slot 33 is the Lorentzian strain coefficient. With profile 7 it closes the listing together
  // with its code, which is still 0.
  PP().PHASE_PAR(1, 33, 1) = 0.5f;
  WRITE_CODEWORDS(1, 1);
  auto out = Lines("job.out");
  EXPECT_TRUE(Has_Line(out, " => Strain parameters        :    0.000   0.000   0.000"));
  const std::vector<std::string> tail(out.end() - 7, out.end());
  const std::vector<std::string> expected = {
      "",
      "",
      " => Generalized S_HKL Strain parameters and codes for Laue Class  4/m ",
      "        S_400         S_004         S_220         S_202",
      "      0.125000      0.000000      0.000000      0.000000",
      "     61.000000      0.000000      0.000000      0.000000",
      " =>  Lorentzian strain coeff.+ code "};
  ASSERT_GE(out.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(out.end() - 8, out.end() - 1), expected);
  EXPECT_EQ(out.back(), "      0.500000      0.000000");

  // Size only (Str 2) with no strain model: the size block and nothing else.
  std::filesystem::remove("job.out");
  rt::close(Listing_Unit);
  rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
  // With Str 2 the listing ends in the size block: the title five lines from the end, the values
  // last but one, with the 2.0 of slot 51 leading, and the codes at the very end.
  PH().Str(1) = 2;
  PH().Strain_Model(1) = 0;
  PP().PHASE_PAR(1, 51, 1) = 2.0f;
  WRITE_CODEWORDS(1, 1);
  out = Lines("job.out");
  ASSERT_GE(out.size(), 7u);
  EXPECT_EQ(out[out.size() - 5], " => Generalized Size parameters and codes");
  EXPECT_EQ(out[out.size() - 2], "   2.00000       0.00000       0.00000       0.00000       0.00000       0.00000    ");
  EXPECT_EQ(out.back(), "      0.000000      0.000000      0.000000      0.000000      0.000000      0.000000");
}

TEST_F(Phase_Listing_Test, NaclProfileParametersMatchTheirGoldenFile) {
  Write_Phase_Pattern_Parameters(1, 1);
  const auto golden = Golden("nacl_profile_parameters.out");
  EXPECT_EQ(Head(Lines("job.out"), golden.size()), golden);
}

TEST_F(Phase_Listing_Test, ProfileParameterCorrectionsAndExtraLines) {
  // pref, x and y are slots 12, 15 and 16 before the call, the names with _after the same slots
  // after it. The corrections are written back into PHASE_PAR, so later stages start from the
  // corrected values and not from the input.
  struct Case {
    int32_t npr, uni, nor;
    float pref, pref_code, x, y;
    float pref_after, x_after, y_after;
    bool sl_dl, messages;
  };
  // With profile 7 a negative X or Y becomes 0.001 and the other one is kept: -0.01 changes beside
  // an unchanged 0.02. The same -0.01 under profile 12 stays. A coefficient of exactly 1 moves to
  // 0.999 when Nor is 1 and its code is large enough to count as refined.
  const Case cases[] = {
      {5, 0, 1, 1.0f, 21.0f, 0.0f, 0.0f, 0.999f, 0.0f, 0.0f, false, false},  // refined March-Dollase 1 -> 0.999
      {5, 0, 0, 1.0f, 21.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, false, false},    // not March-Dollase
      {5, 0, 1, 1.0f, 0.1f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, false, false},     // code below 0.2: not refined
      {7, 0, 0, 0.0f, 0.0f, -0.01f, 0.02f, 0.0f, 0.001f, 0.02f, true, true},  // TCH in 2theta
      {7, 1, 0, 0.0f, 0.0f, 0.03f, -0.5f, 0.0f, 0.03f, 0.001f, false, true},  // TCH in time of flight
      {12, 2, 0, 0.0f, 0.0f, -0.01f, 0.0f, 0.0f, -0.01f, 0.0f, true, false},  // only Npr 7 is corrected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.npr) + " " + std::to_string(c.uni) + " " + std::to_string(c.nor));
    rt::close(Listing_Unit);
    // The log is restarted together with the listing. Otherwise the message about negative X or Y
    // from one row would still be found in the next, which expects none.
    rt::close(Log_Unit);
    rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
    rt::open(Log_Unit, rt::Open{.file = "job.log", .status = rt::Status::Replace});
    PP().Npr(1, 1) = c.npr;
    PATTERN_SETTINGS.Uni(1) = c.uni;
    PATTERN_SETTINGS.Nor(1) = c.nor;
    PP().PHASE_PAR(1, 12, 1) = c.pref;
    PP().PHASE_CODE(1, 12, 1) = c.pref_code;
    PP().PHASE_PAR(1, 15, 1) = c.x;
    PP().PHASE_PAR(1, 16, 1) = c.y;
    Write_Phase_Pattern_Parameters(1, 1);
    EXPECT_FLOAT_EQ(PP().PHASE_PAR(1, 12, 1), c.pref_after);
    EXPECT_FLOAT_EQ(PP().PHASE_PAR(1, 15, 1), c.x_after);
    EXPECT_FLOAT_EQ(PP().PHASE_PAR(1, 16, 1), c.y_after);
    const auto out = Lines("job.out");
    EXPECT_EQ(Has_Line(out, "    S_L is source width/detector distance"), c.sl_dl);
    EXPECT_EQ(Has_Line(out, " => Overall scale factor       :    1.00000    "), c.npr == 7 && c.uni == 1);
    EXPECT_EQ(Has_Line(Lines("job.log"), " =>  Input X and/or Y parameters negative!"), c.messages);
  }
}

TEST_F(Phase_Listing_Test, MultiAxialPreferredOrientationAxes) {
  PATTERN_SETTINGS.Nor(1) = 3;
  // Two axes with 24 integration steps. The first axis is the 0 0 1 that Nacl_Phase left in
  // PREF_ORIENT, and the second is set to 1 0 0 below.
  PH().naxes(1, 1) = 2;
  PH().N_Int_steps(1, 1) = 24;
  PP().PREF_ORIENT(1, 1, 2, 1) = 1.0f;
  // Slot 85 is the March-Dollase coefficient of the first axis and slot 88 the fraction of the
  // second. The zeros in the remaining places show that neither value slips into a neighbouring
  // column.
  PP().PHASE_PAR(1, 85, 1) = 0.9f;
  PP().PHASE_CODE(1, 85, 1) = 41.0f;
  PP().PHASE_PAR(1, 88, 1) = 0.25f;
  Write_Phase_Pattern_Parameters(1, 1);
  const auto out = Lines("job.out");
  const auto title = std::find(out.begin(), out.end(),
                               " =>  March-Dollase multi-axial model for preferred orientation (naxes, NOrstp)");
  ASSERT_LE(title + 5, out.end());
  const std::vector<std::string> tail(title, title + 5);
  const std::vector<std::string> expected = {
      " =>  March-Dollase multi-axial model for preferred orientation (naxes, NOrstp)",
      "     2    24",
      "!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)",
      "  0.00  0.00  1.00      0.9000   41.000      0.0000    0.000",
      "  1.00  0.00  0.00      0.0000    0.000      0.2500    0.000"};
  EXPECT_EQ(tail, expected);
}

TEST_F(Phase_Listing_Test, ScaleFactorsExtinctionAndCellOfIntegratedIntensities) {
  PP().Irf(1, 1) = 4;
  for (int32_t k = 1; k <= 6; ++k) PP().CELL_PAR(1, k, 1) = k <= 3 ? 4.0f + static_cast<float>(k) : 90.0f;
  // The 24 scale factors lie in slots that are not contiguous, and this list gives them in the
  // order of the listing. They get 0.5, 1.5 and so on up to 23.5. Slots 13, 17 and 35 are left out
  // because they are not scale factors: 13 is the first extinction parameter and 35 the Lambda/2
  // one.
  for (int32_t i = 0; i < 24; ++i) PP().PHASE_PAR(1, std::array{1, 2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                                                            30, 31, 32, 33, 34, 36, 37, 38}[static_cast<size_t>(i)],
                                                 1) = 0.5f + static_cast<float>(i);
  PP().PHASE_PAR(1, 13, 1) = 0.25f;
  PP().PHASE_PAR(1, 17, 1) = 0.0f;
  PP().PHASE_PAR(1, 35, 1) = 0.125f;
  // 19 scale factors reach into a fourth row of six. The rows are printed whole, so numbers 20 to
  // 24 appear as well.
  PH().Num_ScaleFact(1, 1) = 19;
  Write_Phase_Pattern_Parameters(1, 1);
  // 5 x 6 x 7 = 210. The volume is worked out by the call from the cell of this pattern; the test
  // itself does not set it.
  EXPECT_FLOAT_EQ(PP().CELL_VOLUME(1, 1, 1), 5.0f * 6.0f * 7.0f);
  auto out = Lines("job.out");
  const std::vector<std::string> expected = {
      "",
      " =>-------> SCALE FACTORS, EXTINCTION AND CELL PARAMETERS FOR PATTERN:  1",
      "",
      " => Scale factors ( 1: 6) :   0.500000       1.50000       2.50000       3.50000       4.50000       5.50000    ",
      "",
      " => Scale factors ( 7:12) :   6.50000       7.50000       8.50000       9.50000       10.5000       11.5000    ",
      "",
      " => Scale factors (13:18) :   12.5000       13.5000       14.5000       15.5000       16.5000       17.5000    ",
      "",
      " => Scale factors (19:24) :   18.5000       19.5000       20.5000       21.5000       22.5000       23.5000    ",
      "",
      " => Extinction  parameters:         0.2500        0.0000        0.0000        0.0000        0.0000        0.0000"
      "        0.0000",
      " => Direct cell parameters:         5.0000        6.0000        7.0000       90.0000       90.0000       90.0000",
      " => Lambda/2    parameters:         0.1250",
      ""};
  EXPECT_EQ(Head(out, expected.size()), expected);

  // With 12 domains: the overall scale and 6 + 5 fractions.
  std::filesystem::remove("job.out");
  rt::close(Listing_Unit);
  rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
  // With domains the same slots change their meaning: the first is the overall scale, 0.5, and the
  // next 11, from 1.5 to 11.5, are fractions. That is one fewer than the 12 domains.
  PH().N_Domains(1) = 12;
  Write_Phase_Pattern_Parameters(1, 1);
  out = Lines("job.out");
  EXPECT_TRUE(Has_Line(out, " => Scale factor :    0.500"));
  EXPECT_TRUE(Has_Line(out, " => Domain Fractions ( 1: 6):    1.500   2.500   3.500   4.500   5.500   6.500"));
  EXPECT_TRUE(Has_Line(out, "                     ( 7:12):    7.500   8.500   9.500  10.500  11.500"));
}

TEST_F(Phase_Listing_Test, FixedScaleOfProfileMatchingLosesItsCode) {
  // Jbt 2 is profile matching, where the scale is held constant, so a code on slot 1 may not
  // stand. It is set to 0 in the array itself, and the log says so.
  PH().Jbt(1) = 2;
  PP().PHASE_CODE(1, 1, 1) = 11.0f;
  Write_Phase_Pattern_Parameters(1, 1);
  EXPECT_FLOAT_EQ(PP().PHASE_CODE(1, 1, 1), 0.0f);
  EXPECT_TRUE(Has_Line(Lines("job.log"), " => Scale factor fixed for phase:       1"));
}

TEST_F(Phase_Listing_Test, WriteOutReachesTheEndOfThePreliminaryCalculations) {
  // A phase that contributes to no pattern and nothing refined: the whole
  // frame runs to the calculation modes. With no contributing phase no
  // profile function other than 7 is met, so the base mode is 10.
  PP().Phase_Contribution(1, 1) = 0;
  // The count and the codes have to agree, because the final checks look for a holder of each
  // refined number. With a count left over they would end the run before the calculation modes.
  RUN_ARRAYS.N_Refined = 0;
  for (int32_t s = 1; s <= Max_Pattern_Slots; ++s) PATTERN_SETTINGS.PATTERN_CODES(s, 1) = 0.0f;
  PATTERN_SETTINGS.Opt = 1;
  WRITE_OUT();
  EXPECT_EQ(Lines("job.log").back(), " => End of preliminary calculations !");
  const auto out = Lines("job.out");
  EXPECT_TRUE(Has_Line(out, " => Optimizations for routine tasks applied:"));
  EXPECT_TRUE(Has_Line(out, " => Calculation mode for patter#:   1  CM_PSEUDO_VOIGT"));
  EXPECT_TRUE(Has_Line(out, "  "));
}

// A phase whose cell content is not listed (profile matching) keeps no given
// ATZ from an earlier problem of the run: the output stage recomputes its ATZ.
TEST_F(Phase_Listing_Test, NoGivenAtzSurvivesFromAnEarlierProblem) {
  PP().Phase_Contribution(1, 1) = 0;
  RUN_ARRAYS.N_Refined = 0;
  for (int32_t s = 1; s <= Max_Pattern_Slots; ++s) PATTERN_SETTINGS.PATTERN_CODES(s, 1) = 0.0f;
  PH().Jbt(1) = 2;
  // true plays the part of a leftover. WRITE_OUT has to clear it on its own, since the stage that
  // sets the flag is not run for a profile matching phase.
  WRITE_OUT_MOD.ATZ_GIVEN(1) = true;
  WRITE_OUT();
  EXPECT_EQ(Lines("job.log").back(), " => End of preliminary calculations !");
  EXPECT_FALSE(WRITE_OUT_MOD.ATZ_GIVEN(1));
}

TEST_F(Phase_Listing_Test, PatternCalculationEndsAfterTheEndMessage) {
  PP().Phase_Contribution(1, 1) = 0;
  RUN_ARRAYS.N_Refined = 0;
  for (int32_t s = 1; s <= Max_Pattern_Slots; ++s) PATTERN_SETTINGS.PATTERN_CODES(s, 1) = 0.0f;
  // With Job 2 the run returns right after the end message, before calculation modes are chosen.
  // CALC_MODE is preset to 7, which none of the rows in CalculationModesByPhaseClass produces, so
  // its survival shows that the choice was not made. Opt is 1, so the absent text cannot be put
  // down to optimisation being off.
  PATTERN_SETTINGS.Job(1) = 2;
  PATTERN_SETTINGS.Thmin(1) = 10.0f;
  PATTERN_SETTINGS.Step(1) = 0.5f;
  PATTERN_SETTINGS.Thmax(1) = 12.0f;
  PATTERN_SETTINGS.Opt = 1;
  PATTERN_SETTINGS.CALC_MODE(1) = 7;
  WRITE_OUT();
  EXPECT_EQ(Lines("job.log").back(), " => End of preliminary calculations !");
  EXPECT_FALSE(Has_Line(Lines("job.out"), " => Optimizations for routine tasks applied:"));
  EXPECT_EQ(PATTERN_SETTINGS.CALC_MODE(1), 7);
}

}  // namespace
}  // namespace brovenix::testing

namespace brovenix::testing {
namespace {

// Adds magnetic input on top of the NaCl phase. Magnetic_Operators changes the operator arrays and
// leaves PHASE_SPG at F m -3 m, which is why the atom test below still gets a site multiplicity of
// 4.
class Magnetic_Listing_Test : public Phase_Listing_Test {
 protected:
  // Phase 1 becomes a magnetic phase (Jbt 1) given by two operators with one
  // magnetic matrix each: the identity and the mirror of code -3.
  static void Magnetic_Operators() {
    PH().Jbt(1) = 1;
    PH().Isy(1) = 1;
    PH().Nsym(1) = 2;
    PH().Cen(1) = 1;
    PH().Laue(1) = 3;
    // A positive MagMat is the number of magnetic matrices per operator. The test of the basis
    // vectors sets it negative, where it counts representations.
    PH().MagMat(1) = 1;
    PH().SYM_ROT_INDEX(1, 1) = 1;
    PH().SYM_ROT_INDEX(2, 1) = -3;
    PH().MagMatIndex(1, 1, 1) = 1;
    // The mirror acts on the moment exactly as on the coordinates and gives ( Mx,-My, Mz). The
    // axial vector rule, which would bring in the determinant -1 and give (-Mx, My,-Mz), is not
    // applied, so it has to be contained in the code that is entered.
    PH().MagMatIndex(1, 2, 1) = -3;
    PH().MagMatPhase(1, 2, 1) = 0.25f;
  }
};

TEST_F(Magnetic_Listing_Test, MagneticMatricesBesideTheOperators) {
  Magnetic_Operators();
  WRITE_PHASE_SYMMETRY(1, Listing_Unit);
  const auto out = Lines("job.out");
  // Nine lines of heading and two lines per operator, the operator itself and its magnetic matrix,
  // make 13.
  ASSERT_EQ(out.size(), 13u);
  // 4 blanks, "  (", I2, "): ", the moment text (A13), " MPhas: ", F12.4.
  EXPECT_EQ(out[9], "   1: ( 1)   1            --> " + std::string(4, ' ') + "( x, y, z) + {  0.0000  0.0000  0.0000}");
  EXPECT_EQ(out[10], "      ( 1): ( Mx, My, Mz) MPhas:       0.0000");
  EXPECT_EQ(out[11].substr(0, 30), "   2: (27)   m ( x, 0, z) --> ");
  // The code names the matrix applied to the moment itself.
  EXPECT_EQ(out[12], "      ( 1): ( Mx,-My, Mz) MPhas:       0.2500");
}

TEST_F(Magnetic_Listing_Test, BasisVectorsOfTheRepresentations) {
  Magnetic_Operators();
  // A negative Isy goes with basis vectors in place of magnetic matrices. Nsym is cut to 1, so the
  // blocks of a single operator follow the heading.
  PH().Isy(1) = -2;
  PH().Nsym(1) = 1;
  PH().MagMat(1) = -2;  // two representations, imaginary parts given
  // Eight basis functions fill two lines of a block, six and then two. A real and an imaginary
  // block for each of two representations make 2 x 2 x 2 = 8 lines, so the second representation
  // begins at index 10 + 4 = 14.
  PH().N_Bas(1) = 8;
  PH().Ci_Imag_Flag(2, 1) = 1;
  // The third component of function f in representation 2 gets 0.1 x f and the rest stays 0, so
  // the 0.1000 in out[14] can come from one place only.
  for (int32_t f = 1; f <= 8; ++f) PH().BASR(3, f, 2, 1) = 0.1f * static_cast<float>(f);
  WRITE_PHASE_SYMMETRY(1, Listing_Unit);
  const auto out = Lines("job.out");
  // Operator line, then per representation a real and an imaginary block of
  // two lines (six and two vectors), then the indicators.
  ASSERT_EQ(out.size(), 10u + 8u + 3u);
  const std::string six_zero = std::string("(  0.0000  0.0000  0.0000) ") + "(  0.0000  0.0000  0.0000) " +
                               "(  0.0000  0.0000  0.0000) " + "(  0.0000  0.0000  0.0000) " +
                               "(  0.0000  0.0000  0.0000) " + "(  0.0000  0.0000  0.0000) ";
  EXPECT_EQ(out[10], "   Basis Vectors (Real) : " + six_zero);
  EXPECT_EQ(out[11], std::string(26, ' ') + "(  0.0000  0.0000  0.0000) (  0.0000  0.0000  0.0000) ");
  EXPECT_EQ(out[12].substr(0, 26), "   Basis Vectors (Imag) : ");
  EXPECT_EQ(out[14].substr(0, 53), "   Basis Vectors (Real) : (  0.0000  0.0000  0.1000) ");
  EXPECT_EQ(out[18], "");
  EXPECT_EQ(out[19], " => Real(0)-Imaginary(1) indicators of basis functions coefficients");
  EXPECT_EQ(out[20], "      C1:0,  C2:1,  C3:0,  C4:0,  C5:0,  C6:0,  C7:0,  C8:0,");
}

TEST_F(Magnetic_Listing_Test, GroupReportAndAtomsOfAMagneticPhase) {
  Magnetic_Operators();
  PH().Nat(1) = 1;
  AT().Typ(1) = rt::fit("MMN2", 4);
  AT().Mag(1) = 1;
  AT().Vek(1) = 1;
  // Slot s holds s / 10, so the printed numbers give the slot order. The second line runs 9, 10,
  // 11, 13, 14, 15 and then 12, because the magnetic phase stands last under the heading. The code
  // 31 on slot 12 ends its row for the same reason.
  for (int32_t s = 6; s <= 15; ++s) AT().ATOM_PAR(1, s) = static_cast<float>(s) / 10.0f;
  AT().ATOM_CODE(1, 8) = 21.0f;
  AT().ATOM_CODE(1, 12) = 31.0f;
  Write_Phase_Data(1);
  auto out = Lines("job.out");
  const auto banner = std::find(out.begin(), out.end(), "  GENERATED SPACE GROUP WITH OPERATORS GIVEN IN A MAGNETIC PHASE");
  ASSERT_NE(banner, out.end());
  EXPECT_EQ(*(banner - 1), "  " + std::string(62, '-'));
  EXPECT_EQ(*(banner + 1), "  " + std::string(62, '-'));

  std::filesystem::remove("job.out");
  rt::close(Listing_Unit);
  rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
  Write_Initial_Atom_Parameters(1);
  out = Lines("job.out");
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[1], " => Initial parameters ==>");
  EXPECT_EQ(out[2], " Atom    Ntyp   R-Mag          x         y         z         B      occ.      Mxr       Myr       Mzr");
  EXPECT_EQ(out[3], "                             Mxi       Myi       Mzi       b11       b22      b33    Magnetic Phase");
  // 1X, label, 1X, species, 3X, I4, 2X, I2, 1X, 8F10.5
  EXPECT_EQ(out[4], " Na     MMN2      1   1    0.00000   0.00000   0.00000   1.00000   0.02083   0.60000   0.70000   0.80000");
  EXPECT_EQ(out[5], "                 Codes:       0.00      0.00      0.00      0.00      0.00      0.00      0.00     21.00");
  // P9, P10, P11, P13, P14, P15, P12 after the " Imm-> " marker.
  EXPECT_EQ(out[6], "                  Imm->    0.90000   1.00000   1.10000   1.30000   1.40000   1.50000   1.20000");
  EXPECT_EQ(out[7], "                 Codes:       0.00      0.00      0.00      0.00      0.00      0.00     31.00");
  // The site multiplicity in the phase's group (here still F m -3 m).
  EXPECT_EQ(AT().SITE_MULT(1), 4);

  // Spherical multi-helix moments: no marker.
  std::filesystem::remove("job.out");
  rt::close(Listing_Unit);
  rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
  // Jbt -1 with Hel 2 changes the column titles to Mr, Mi and Chi, and the second atom line starts
  // with 24 blanks where the Imm marker stood. Both follow from the phase flags, as the atom
  // itself is unchanged.
  PH().Jbt(1) = -1;
  PH().Hel(1) = 2;
  Write_Initial_Atom_Parameters(1);
  out = Lines("job.out");
  EXPECT_EQ(out[2], " Atom    Ntyp   R-Mag          x         y         z         B      occ.       Mr        Mi        Chi");
  EXPECT_EQ(out[6].substr(0, 24), std::string(17, ' ') + std::string(7, ' '));
}


TEST_F(Magnetic_Listing_Test, MagneticDomainsAndTheContributionFile) {
  PH().Mag_Domain_Set(1) = 1;
  PH().MD_N_Domains(1) = 3;
  PH().MD_Translation(1) = true;
  for (int32_t d = 1; d <= 3; ++d) {
    // The matrices are diagonal: the identity for domains 1 and 3, and -1 on the first axis for
    // domain 2. The first row of domain 2 is therefore easy to recognise in the listing.
    for (int32_t k = 1; k <= 3; ++k) PH().MD_Matrix(k, k, d, 1) = d == 2 && k == 1 ? -1 : 1;
    PH().Pop_MagD(d, 1) = 0.25f * static_cast<float>(d);
    PH().Pop_MagD_Code(d, 1) = d == 1 ? 41.0f : 0.0f;
  }
  PH().MD_Trans(3, 3, 1) = 0.5f;
  // With Hkl at 10 the call writes job_mdom.hkl besides the listing and the summary.
  PATTERN_SETTINGS.Hkl(1) = 10;
  WRITE_MAGNETIC_DOMAINS(1, 1);
  const auto out = Lines("job.out");
  // One heading, then a title and three matrix rows for each of three domains. The title of domain
  // 2 is at 5 and its first row at 6.
  ASSERT_EQ(out.size(), 1u + 3u * 4u);
  EXPECT_EQ(out[0], " => Magnetic Domains read for phase: 1");
  // Without chirality the singular texts and one population.
  EXPECT_EQ(out[1], "      Matrix of Magnetic Domain #: 1 -> Population:       0.2500  Code:     41.0000");
  EXPECT_EQ(out[6], std::string(20, ' ') + "  -1   0   0");
  EXPECT_EQ(Lines("job.sum"), std::vector<std::string>{" => Magnetic Domains read for phase: 1"});
  // The unit is closed before the file is read back, so that buffered lines are in it.
  rt::close(INTEGRATED_INTENSITY_SERVICES.mdom_unit);  // left open for the first cycle
  const auto mdom = Lines("job_mdom.hkl");
  // Two lines of heading, 12 for the domains, 4 around the column titles and 1 with the domain
  // labels. Index 2 + 11 = 13 is the last matrix row of domain 3, the one with the translation
  // 0.5.
  ASSERT_EQ(mdom.size(), 2u + 12u + 4u + 1u);
  EXPECT_EQ(mdom[0], " => Contributions to the square of Magnetic interaction vector of Magnetic Domains for phase: 1");
  // Translations only in the file.
  EXPECT_EQ(mdom[13], std::string(20, ' ') + "   0   0   1  0.5000");
  EXPECT_EQ(mdom[15], "  " + std::string(85, '='));
  EXPECT_EQ(mdom[16], "  = h      k      l      F2mag                  F2-for each domain                    =");
  // Three domains: 31 blanks and three labels of ten characters.
  EXPECT_EQ(mdom.back(), std::string(31, ' ') + "      D: 1      D: 2      D: 3");
  EXPECT_EQ(mdom.back().size(), 61u);
}


TEST_F(Phase_Listing_Test, LocalAxesFromAtoms) {
  // Unit cube: O1 at the origin, Cu1 along a, Cu2 along b.
  Set_Cubic_Cell(1, 1.0f);
  // Set_Cubic_Cell fills lengths, angles and volume only. The directions between atoms are needed
  // in Cartesian axes, so the record is set up in full here.
  zorl::Cell_Metrics_Setup(zorl::RealVec3{1.0f, 1.0f, 1.0f}, zorl::RealVec3{90.0f, 90.0f, 90.0f}, PH().PHASE_CELL(1));
  PH().Nat(1) = 3;
  Atom(1, "O1", "O", 0.0f, 0.0f, 0.0f, 1.0f);
  Atom(2, "Cu1", "CU", 1.0f, 0.0f, 0.0f, 1.0f);
  Atom(3, "Cu2", "CU", 0.0f, 1.0f, 0.0f, 1.0f);
  zorl::RealMat3 m{};
  // Axes 2 1: column 2 along Cu1 - O1, column 3 along it x (Cu2 - O1),
  // column 1 = column 3 x column 2.
  LOCAL_AXES_FROM_ATOMS(0, 1, "2 1 O1 Cu1 O1 Cu2", m);
  // Cu1 - O1 = (1,0,0) is column 2, (1,0,0) x (0,1,0) = (0,0,1) is column 3 and (0,0,1) x (1,0,0)
  // = (0,1,0) is column 1. The first index of the table is the column, hence expected[j - 1][i -
  // 1] against m(i, j).
  const float expected[3][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};  // by columns
  for (int32_t j = 1; j <= 3; ++j)
    for (int32_t i = 1; i <= 3; ++i) EXPECT_NEAR(m(i, j), expected[j - 1][i - 1], 1e-6f) << i << "," << j;
  EXPECT_TRUE(Lines("job.out").empty());
  // Equal axis numbers and parallel vectors: the unit matrix and the warning.
  for (const char* text : {"1 1 O1 Cu1 O1 Cu2", "1 3 O1 Cu1 O1 Cu1"}) {
    // m still holds the matrix of the successful call on the first turn, so the unit matrix has to
    // be written by this one. The listing grows from turn to turn, which is why the two messages
    // are looked up from its end.
    LOCAL_AXES_FROM_ATOMS(0, 1, text, m);
    for (int32_t j = 1; j <= 3; ++j)
      for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(m(i, j), i == j ? 1.0f : 0.0f);
    const auto out = Lines("job.out");
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[out.size() - 2],
              "  => WARNING! The given atom information cannot be used for calculating the rotation matrix");
    EXPECT_EQ(out.back(), std::string("     The input line is:") + text +
                              " -> The rotation matrix is fixed to be the unit matrix");
  }
}


TEST_F(Phase_Listing_Test, RigidBodyAtomsListedInDegreesThenHeldInRadians) {
  PH().Jbt(1) = 4;
  PH().Nat(1) = 2;
  // C1 opens a group with spherical internal coordinates; C2 is its second atom.
  for (int32_t g = 1; g <= 2; ++g) {
    Atom(g, g == 1 ? "C1" : "C2", "C", 0.1f, 0.2f, 0.3f, 0.5f);
    // A common Vek puts both atoms into one group, and the order of the atoms makes C1 its head.
    AT().Vek(g) = 1;
    AT().Mag(g) = 0;
    for (int32_t s = 6; s <= 16; ++s) AT().ATOM_PAR(g, s) = 30.0f;
  }
  Write_Initial_Atom_Parameters(1);
  // The table shows degrees while ATOM_PAR holds radians once the call has returned. The lines
  // therefore have to be written before the conversion, and later code must not take these slots
  // for degrees.
  const auto out = Lines("job.out");
  ASSERT_EQ(out.size(), 11u + 2u * 4u);
  EXPECT_EQ(out[8], " Atom    Ntyp                  P1        P2        P3        P4        P5        P6        P7        P8     Spc   Mult ");
  // P7 and P8 in degrees (F10.3), then Spc and Mult.
  EXPECT_EQ(out[11].substr(out[11].size() - 30), "    30.000    30.000    0   96");  // Mult in F m -3 m
  EXPECT_EQ(out[13], "                  P9-->   30.00000    30.000    30.000  30.00000  30.00000  30.00000    30.000    30.000");
  // 30 degrees are 0.523599 radians.
  const float rad = static_cast<float>(30.0 * 0.017453292519943295);
  // The first atom of the group: Theta, Phi, Chi and the two angles of its
  // internal coordinates; the second atom: its internal angles only.
  for (int32_t s : {7, 8, 15, 10, 11}) EXPECT_FLOAT_EQ(AT().ATOM_PAR(1, s), rad) << s;
  // The orientation slots 7, 8 and 15 count for the head of the group alone, so in the second atom
  // the 30 has to stay. Slot 9 is not an angle and keeps its 30 even in the head.
  for (int32_t s : {7, 8, 15}) EXPECT_FLOAT_EQ(AT().ATOM_PAR(2, s), 30.0f) << s;
  for (int32_t s : {10, 11}) EXPECT_FLOAT_EQ(AT().ATOM_PAR(2, s), rad) << s;
  EXPECT_FLOAT_EQ(AT().ATOM_PAR(1, 9), 30.0f);
}

// In an annealing job the limits and step of an annealing parameter on a
// group angle go to radians once, with one warning pair; other parameters
// keep theirs.
TEST_F(Phase_Listing_Test, AnnealingLimitsOfGroupAnglesGoToRadiansOnce) {
  PH().Jbt(1) = 4;
  PH().Nat(1) = 2;
  for (int32_t g = 1; g <= 2; ++g) {
    Atom(g, g == 1 ? "C1" : "C2", "C", 0.1f, 0.2f, 0.3f, 0.5f);
    AT().Vek(g) = 1;
  }
  PATTERN_SETTINGS.Cry = 3;
  PATTERN_SETTINGS.Nre = 2;
  auto& R = REFINED_PARAMETER_ARRAYS;
  ASSERT_TRUE(R.VL_Ch.allocated() && R.ILI.allocated());
  R.LIM_DVX.allocate(2);
  R.ILI(1) = 3, R.ILI(2) = 4;
  // The test links the parameters to the group through their names: ThRGB_C1 is an angle of the
  // group, X_C1 a coordinate. Limits are reached by parameter number, 3 and 4, steps and flags by
  // entry, 1 and 2.
  R.NAMPAR(3) = rt::fit("ThRGB_C1", 50), R.NAMPAR(4) = rt::fit("X_C1", 50);
  R.VLIM1(3) = 0.0f, R.VLIM2(3) = 180.0f, R.LIM_DVX(1) = 10.0f;
  R.VLIM1(4) = 0.0f, R.VLIM2(4) = 1.0f, R.LIM_DVX(2) = 0.1f;
  Write_Initial_Atom_Parameters(1);
  const double deg = 0.017453292519943295;
  EXPECT_FLOAT_EQ(R.VLIM2(3), static_cast<float>(180.0 * deg));
  EXPECT_FLOAT_EQ(R.LIM_DVX(1), static_cast<float>(10.0 * deg));
  // VL_Ch is kept per entry and records that limits and step are in radians already: 180 became
  // 3.1416 and 10 became 0.1745. A second conversion would turn 3.1416 into 0.0548.
  EXPECT_TRUE(R.VL_Ch(1));
  EXPECT_FLOAT_EQ(R.VLIM2(4), 1.0f);
  EXPECT_FALSE(R.VL_Ch(2));
  const auto out = Lines("job.out");
  int warnings = 0;
  for (const std::string& l : out)
    if (l == "               WARNING! (Angular parameters changed internally to radians: ") ++warnings;
  EXPECT_EQ(warnings, 1);
  const std::string limits = "               Limits and step for Simulated Annealing: ThRGB_C1    0.0000    3.1416    0.1745";
  EXPECT_NE(std::find(out.begin(), out.end(), limits), out.end());
}

}  // namespace
}  // namespace brovenix::testing

namespace brovenix::testing {
namespace {

class Mode_Listing_Test : public Phase_Listing_Test {
 protected:
  // Nm 1 ties the vector to the first amplitude, and the atom is named by its label, not by an
  // index. Coeff is input and output at once, because the magnetic listing can replace it in the
  // record.
  static void Vector(Vector_Mode_Record& m, const char* atom, const char* irrep, float x, float y, float z, float c) {
    m.Nm = 1;
    m.Atm = rt::fit(atom, 6);
    m.Irrep = rt::fit(irrep, 14);
    m.Vector(1) = x;
    m.Vector(2) = y;
    m.Vector(3) = z;
    m.Coeff = c;
  }
  // Amplitude m lives in phase slot 97 + m, with its name at the same place of PAR_NAMES. One
  // numbering runs through the displacive, magnetic and occupational amplitudes in this order, so
  // in a phase with A1 in slot 98 and M1 in slot 99 the occupational O1 is entry 3, slot 100.
  static void Amplitude(int32_t m, const char* name, float value, float code) {
    PH().PAR_NAMES(97 + m, 1) = rt::fit(name, 14);
    PP().PHASE_PAR(1, 97 + m, 1) = value;
    PP().PHASE_CODE(1, 97 + m, 1) = code;
  }
  // Phase 1 with Jbt -6: one polarisation vector on Na with its amplitude
  // A1, the magnetic amplitude M1 and room for n magnetic modes.
  static void Magnetic_Mode_Phase(int32_t n) {
    PH().Jbt(1) = -6;
    PH().N_vector_modes(1) = 1;
    PH().VECTOR_MODES.allocate(1, 1);
    Vector(PH().VECTOR_MODES(1, 1), "Na", "GM4-", 0.0f, 0.0f, 1.0f, 1.0f);
    PH().N_amplitudes(1) = 1;
    Amplitude(1, "A1", 0.05f, 0.0f);
    PH().N_mag_amplitudes(1) = 1;
    Amplitude(2, "M1", 2.5f, 21.0f);
    // This makes room for n records but fills none of them. The caller has to give each one its
    // Vector before the modes are listed.
    PH().N_mag_vector_modes(1) = n;
    PH().MAG_VECTOR_MODES.allocate(n, 1);
  }
  // One occupational mode on Cl with its amplitude O1 (0.1) at entry m.
  static void Occupational_Mode_On_Cl(int32_t m) {
    PH().N_scalar_modes(1) = 1;
    PH().SCALAR_MODES.allocate(1, 1);
    auto& s = PH().SCALAR_MODES(1, 1);
    s.Nm = 1;
    s.Atm = rt::fit("Cl", 6);
    s.Irrep = rt::fit("GM1+", 14);
    s.Occ_funct = 0.25f;
    // The flag and the number of amplitudes go together. With both cleared no occupational section
    // is written, even though the scalar mode is still in place.
    PH().Has_Occupational_Modes(1) = true;
    PH().N_occ_amplitudes(1) = 1;
    Amplitude(m, "O1", 0.1f, 0.0f);
  }
  // The lines from the first mode heading on.
  static std::vector<std::string> Mode_Lines() {
    auto out = Lines("job.out");
    auto at = std::find(out.begin(), out.end(), " ==>  Polarisation Vectors of Symmetry Modes for each atom ");
    // When the heading is not found the result is empty, and the comparison fails with the
    // expected text in view. Otherwise the range starts one line earlier, at the blank line that
    // belongs to the section.
    if (at == out.end()) return {};
    return {at - 1, out.end()};
  }
};

TEST_F(Mode_Listing_Test, DisplaciveAndOccupationalModesFollowTheAtomTable) {
  // Jbt 6: no magnetic section; a mode naming an atom the phase lacks is
  // listed, then warned about, and stays in the list.
  PH().Jbt(1) = 6;
  PH().N_vector_modes(1) = 2;
  PH().VECTOR_MODES.allocate(2, 1);
  Vector(PH().VECTOR_MODES(1, 1), "Na", "GM4-", 0.0f, 0.0f, 1.0f, 0.5f);
  Vector(PH().VECTOR_MODES(2, 1), "Cs", "GM4-", 0.0f, 0.0f, -1.0f, 0.5f);
  PH().N_amplitudes(1) = 1;
  Amplitude(1, "A1", 0.05f, 11.0f);
  // Entry 2, because this phase has no magnetic amplitudes and the occupational one follows
  // directly after A1.
  Occupational_Mode_On_Cl(2);
  Write_Initial_Atom_Parameters(1);
  const std::vector<std::string> expected = {
      "",
      " ==>  Polarisation Vectors of Symmetry Modes for each atom ",
      "      Number of vector modes:    2",
      "",
      " NumMode    Atom_Label    Mode_label              Vx        Vy        Vz       Coeff",
      "       1        Na            GM4-            0.000000  0.000000  1.000000    0.500000",
      "       1        Cs            GM4-            0.000000  0.000000 -1.000000    0.500000",
      "",
      "  W A R N I N G! The following polarisation vector contribution not applied ",
      "       1        Cs            GM4-            0.000000  0.000000 -1.000000",
      "  The atom label Cs     is not in the asymmetric unit! ",
      "",
      " ==>   Amplitudes of Symmetry Modes  ",
      "       Number of independent modes:    1",
      "",
      "   Amplitude_Name         Amplitude_value      Refinement_code     ",
      "      A1                     0.050000             11.0000",
      "",
      " ==>  Basis Vectors of Occupational Symmetry Modes for each atom ",
      "      Number of occuparion scalar modes:    1",
      "",
      " NumMode    Atom_Label    Mode_label              Occ_funct",
      "       1        Cl            GM1+              0.250000",
      "",
      " ==>   Amplitudes of Occupational Modes  ",
      "       Number of independent modes:    1",
      "",
      "   Amplitude_Name         Amplitude_value      Refinement_code     ",
      "      O1                     0.100000              0.0000"};
  EXPECT_EQ(Mode_Lines(), expected);

  // Scalar modes without occupational amplitudes: no occupational section.
  std::filesystem::remove("job.out");
  rt::close(Listing_Unit);
  rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
  PH().Has_Occupational_Modes(1) = false;
  PH().N_occ_amplitudes(1) = 0;
  // N_scalar_modes is still 1 here, but without occupational amplitudes the listing has to end on
  // the table of the displacive ones.
  Write_Symmetry_Modes(1);
  const auto out = Lines("job.out");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), "      A1                     0.050000             11.0000");
}

TEST_F(Mode_Listing_Test, MagneticCoefficientsAreRenormalisedInTheReferenceCell) {
  Magnetic_Mode_Phase(2);
  struct Case {
    float cell[6];
    float v[3];
    float coeff;       // after renormalisation
    const char* line;  // the mode's line
  };
  // The new coefficient is 1 / sqrt(q), with q the squared length of the vector in the reference
  // cell: 25 gives 0.2, and for (1,1,0) in the hexagonal cell 16 + 16 - 16 = 16 gives 0.25. The
  // effective components are component x cell length x coefficient: 1 x 5 x 0.2 = 1 and 1 x 4 x
  // 0.25 = 1.
  const Case cases[] = {
      // cubic a = 5: q = 25
      {{5, 5, 5, 90, 90, 90}, {1, 0, 0}, 0.2f,
       "       1        Na            mGM4+           1.000000  0.000000  0.000000    0.200000    1.000000    0.000000"
       "    0.000000"},
      // hexagonal a = b: (1,1,0) has length a
      {{4, 4, 6, 90, 90, 120}, {1, 1, 0}, 0.25f,
       "       1        Na            mGM4+           1.000000  1.000000  0.000000    0.250000    1.000000    1.000000"
       "    0.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::filesystem::remove("job.out");
    rt::close(Listing_Unit);
    rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
    PH().Reference_Cell_Given(1) = true;
    for (int32_t k = 1; k <= 6; ++k) PH().Reference_Cell(k, 1) = c.cell[k - 1];
    // The record is written again for each case, since the previous listing has replaced its
    // coefficient.
    Vector(PH().MAG_VECTOR_MODES(1, 1), "Na", "mGM4+", c.v[0], c.v[1], c.v[2], 1.0f);
    // A null vector keeps its coefficient; its atom is not in the phase.
    Vector(PH().MAG_VECTOR_MODES(2, 1), "Fe", "mGM4+", 0.0f, 0.0f, 0.0f, 3.0f);
    Write_Symmetry_Modes(1);
    EXPECT_NEAR(PH().MAG_VECTOR_MODES(1, 1).Coeff, c.coeff, 1e-6f);
    // A null vector has q = 0, and 1 / sqrt(0) is not finite, so the 3.0 is left as it was read.
    EXPECT_FLOAT_EQ(PH().MAG_VECTOR_MODES(2, 1).Coeff, 3.0f);
    const auto out = Lines("job.out");
    const auto at = std::find(out.begin(), out.end(), " ==>  Basis Vectors of Magnetic Symmetry Modes for each atom ");
    ASSERT_NE(at, out.end());
    const std::vector<std::string> expected = {
        " ==>  Basis Vectors of Magnetic Symmetry Modes for each atom ",
        "      Coefficients have been re-calculated in order to obtain Amplitudes of magnetic modes in Bohr magnetons ",
        "      Number of magnetic vector modes:    2",
        "",
        " NumMode    Atom_Label    Mode_label              Mx        My        Mz       Coeff     Effective (unitary) "
        "basis vectors",
        c.line,
        "       1        Fe            mGM4+           0.000000  0.000000  0.000000    3.000000    0.000000    0.000000"
        "    0.000000",
        "",
        "  W A R N I N G! The following basis vector contribution not applied ",
        "       1        Fe            mGM4+           0.000000  0.000000  0.000000",
        "  The atom label Fe     is not in the asymmetric unit! ",
        "",
        " ==>   Amplitudes of Magnetic Symmetry Modes  ",
        "       Number of independent modes:    1",
        "",
        "   Amplitude_Name         Amplitude_value      Refinement_code     ",
        "      M1                     2.500000             21.0000"};
    EXPECT_EQ(std::vector<std::string>(at, out.end()), expected);
  }

  // Without a reference cell the coefficients are listed and kept as read.
  std::filesystem::remove("job.out");
  rt::close(Listing_Unit);
  rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
  // The cell values of the last case are still stored. The flag alone decides that they are not
  // used.
  PH().Reference_Cell_Given(1) = false;
  Vector(PH().MAG_VECTOR_MODES(1, 1), "Na", "mGM4+", 1.0f, 0.0f, 0.0f, 0.7f);
  Write_Symmetry_Modes(1);
  EXPECT_FLOAT_EQ(PH().MAG_VECTOR_MODES(1, 1).Coeff, 0.7f);
  const auto out = Lines("job.out");
  EXPECT_FALSE(Has_Line(out, "      Coefficients have been re-calculated in order to obtain Amplitudes of magnetic modes "
                             "in Bohr magnetons "));
  EXPECT_TRUE(Has_Line(out, " NumMode    Atom_Label    Mode_label              Mx        My        Mz       Coeff"));
  EXPECT_TRUE(Has_Line(out, "       1        Na            mGM4+           1.000000  0.000000  0.000000    0.700000"));
}

TEST_F(Mode_Listing_Test, CodewordsHoldTheAmplitudesWithinTheirBounds) {
  PH().Jbt(1) = -6;
  PH().N_amplitudes(1) = 2;
  PH().N_mag_amplitudes(1) = 1;
  // Two displacive amplitudes and one magnetic one make three further parameters, in slots 98 to
  // 100.
  PH().Furth(1) = 3;
  PH().Max_Amplitude_Given(1) = true;
  PH().Max_Amplitude(1) = 0.5f;
  PH().Max_Mag_Amplitude_Given(1) = false;
  Amplitude(1, "A1", 0.7f, 11.0f);
  Amplitude(2, "A2", -0.2f, 21.0f);
  Amplitude(3, "M1", 3.0f, 31.0f);
  WRITE_CODEWORDS(1, 1);
  auto out = Lines("job.out");
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[out.size() - 2], " => Amplitudes of symmetry modes limited to interval: ( -0.5000  0.5000 )");
  EXPECT_EQ(out.back(), " => Amplitudes of magnetic symmetry modes not constrained ");
  // 0.7 is cut to the bound 0.5, both in PHASE_PAR and in the copy in Mode_Amplitude, which have
  // to stay equal. -0.2 lies within the interval, and 3.0 is magnetic and has no bound in this
  // part.
  EXPECT_FLOAT_EQ(PP().PHASE_PAR(1, 98, 1), 0.5f);
  EXPECT_FLOAT_EQ(PH().Mode_Amplitude(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(PP().PHASE_PAR(1, 99, 1), -0.2f);
  EXPECT_FLOAT_EQ(PP().PHASE_PAR(1, 100, 1), 3.0f);

  // Jbt 6: the magnetic bound is neither listed nor applied, even when given.
  std::filesystem::remove("job.out");
  rt::close(Listing_Unit);
  rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
  PH().Jbt(1) = 6;
  PH().Max_Amplitude_Given(1) = false;
  PH().Max_Mag_Amplitude_Given(1) = true;
  PH().Max_Mag_Amplitude(1) = 1.0f;
  // M1 is still 3.0 and would be cut to 1.0 if the magnetic bound were applied. For Jbt 6 the
  // displacive line is the last one, which shows that no magnetic line follows it.
  WRITE_CODEWORDS(1, 1);
  out = Lines("job.out");
  EXPECT_EQ(out.back(), " => Amplitudes of symmetry modes not constrained ");
  EXPECT_FALSE(Has_Line(out, " => Amplitudes of magnetic symmetry modes limited to interval: ( -1.0000  1.0000 )"));
  EXPECT_FLOAT_EQ(PP().PHASE_PAR(1, 100, 1), 3.0f);
}

}  // namespace
}  // namespace brovenix::testing

namespace brovenix::testing {
namespace {

// The lines after the last "Formf"/"Codes" pair of the atom table.
std::vector<std::string> After_Form_Factors(const std::vector<std::string>& out) {
  // The search runs backwards, and base() of a reverse iterator points one past the element it
  // found, so the result starts right after the last Codes line. Without such a line it equals
  // begin() and the whole listing is returned.
  auto last = std::find_if(out.rbegin(), out.rend(), [](const std::string& l) { return l.find("Codes: ") != l.npos; });
  return {last.base(), out.end()};
}

TEST_F(Phase_Listing_Test, DensityDescriptionsFollowTheFormFactorLines) {
  PH().Jbt(1) = 10;
  PH().Nat(1) = 1;
  // N_t 4 brings the form factor lines, and the species then decides which description follows
  // them: SASH the harmonics, DISP the sp hybrid, MULT the multipoles.
  AT().N_t(1) = 4;
  AT().Spc(1) = 1;
  {
    // Harmonics indexed by (l, j): three rows of the matrix, one index line.
    AT().Typ(1) = rt::fit("SASH", 4);
    auto& h = AT().HARMONIC_SET(1);
    h.Kind = rt::fit("klj", 4);
    h.N_Terms = 3;
    h.Frame = {};
    // The frame has an element off the diagonal so that rows and columns can be told apart: -0.5
    // at (2, 3) has to appear in the second printed row.
    h.Frame(1, 1) = 1.0f;
    h.Frame(2, 2) = 0.5f;
    h.Frame(2, 3) = -0.5f;
    h.Frame(3, 3) = 1.0f;
    const int32_t terms[3][2] = {{0, 1}, {2, 1}, {4, 3}};
    for (int32_t t = 0; t < 3; ++t) {
      // A pair lies along the first index of Terms, which counts from 1. The three pairs come out
      // on one line as 0 1, 2 1 and 4 3.
      h.Terms(1, t + 1) = terms[t][0];
      h.Terms(2, t + 1) = terms[t][1];
    }
    Write_Initial_Atom_Parameters(1);
    const std::vector<std::string> expected = {
        "  Symmetry Adapted Spherical Harmonics: klj    Number of coefficients:   3",
        "  Transformation matrix to local cartesian axes: ",
        "                   1.0000    0.0000    0.0000",
        "                   0.0000    0.5000   -0.5000",
        "                   0.0000    0.0000    1.0000",
        "  Indices of Klj (l,j):   0  1    2  1    4  3"};
    EXPECT_EQ(After_Form_Factors(Lines("job.out")), expected);
  }
  struct Case {
    const char* species;
    int32_t text_flag;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // sp hybrid whose axes are a rotation: two radial integers, the angle and axis line.
      {"DISP",
       0,
       {"   Scattering density from a hybrid sp-orbital ", "   List of 8+1 coefficients read:",
        "            Occ,  A(11+),   A(11-), Phi(11-),   A(10+), Phi(10+),   A(00+)",
        "       Phi(00+), Zeff(p),  Zeff(s)", "   Radial Model (np, ns):  2  3",
        "   Rotation to local cartesian axes: ",
        "                -> Angle:  45.0000    -> Axis:   0.0000  0.0000  1.0000"}},
      // multipoles whose axes are given by atoms: the Slater exponents and the axes text.
      {"MULT",
       -1,
       {"   Scattering density approximated by multipolar development ", "   List of 32 coefficients read:",
        "       A(00+), Zed(s1), B(00+), Zed(s2), A(11+), A(11-), A(10+)",
        "       Zed(1),  A(22+), A(22-),  A(21+), A(21-), A(20+), Zed(2)",
        "       A(33+),  A(33-), A(32+),  A(32-), A(31+), A(31-), A(30-)",
        "       Zed(3),  A(44+), A(44-),  A(43+), A(43-), A(42+), A(42-)", "       A(41+),  A(41-), A(40+),  Zed(4)",
        "   Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):  2  3  4  5  6  7",
        "   Local cartesian axes obtained from the following info: ",
        "   -> V1 V2  Atoms 1->4 :  1  2  Na  Cl  Na  Cl"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.species);
    std::filesystem::remove("job.out");
    rt::close(Listing_Unit);
    rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
    AT().Typ(1) = rt::fit(c.species, 4);
    AT().ORBITAL_INDEX(1) = 1;
    auto& o = AT().ORBITAL_RECORD(1);
    // With flag 0 the axes come from Reals, an angle of 45 and the axis 0 0 1; with -1 Text is
    // printed in their place. Text and numbers are both filled in either case, so a wrong choice
    // would be visible.
    o.Text_Flag = c.text_flag;
    o.Text = rt::fit(" 1  2  Na  Cl  Na  Cl", 80);
    // The integers are 2 to 7. The sp hybrid uses the first two as np and ns, the multipoles use
    // all six.
    for (int32_t k = 1; k <= 6; ++k) o.Integers(k) = k + 1;
    o.Reals(1) = 45.0f;
    o.Reals(2) = 0.0f;
    o.Reals(3) = 0.0f;
    o.Reals(4) = 1.0f;
    Write_Initial_Atom_Parameters(1);
    EXPECT_EQ(After_Form_Factors(Lines("job.out")), c.expected);
  }
}

}  // namespace
}  // namespace brovenix::testing

namespace brovenix::testing {
namespace {

// The same fixture listed by the current and by the older build: the older
// listing must be the current one without exactly the given runs of lines,
// each run found once, in order, in the current listing.
std::vector<std::string> Without(std::vector<std::string> lines, const std::vector<std::vector<std::string>>& runs) {
  // from moves forward with each run. The runs therefore have to be given in the order of the
  // listing, and giving the same run twice takes out two separate occurrences.
  auto from = lines.begin();
  for (const auto& run : runs) {
    const auto at = std::search(from, lines.end(), run.begin(), run.end());
    EXPECT_NE(at, lines.end()) << "not in the current listing: " << run.front();
    // The failed expectation does not end the function. Skipping this run keeps erase away from
    // the end iterator, and the rest is still compared.
    if (at == lines.end()) continue;
    // erase invalidates the iterators from the erased place on, so from has to be renewed with its
    // result, the position after the removed lines.
    from = lines.erase(at, at + static_cast<std::ptrdiff_t>(run.size()));
  }
  return lines;
}

// Any of the fixtures above, run once per build.
template <class Fixture>
class Two_Builds : public Fixture {
 protected:
  // A fresh problem of the fixture for one build.
  void For_Build(bool older) {
    // The test framework has already called SetUp, so the problem is torn down and built again for
    // each run. The final TearDown of the framework then pairs with the last SetUp made here.
    this->TearDown();
    this->SetUp();
    // This has to come after SetUp, which resets Run_Mode and would clear the flag again.
    Run_Mode.BROVENIX32 = older;
  }
  struct Listed {
    std::vector<std::string> out, sum;
  };
  // Runs the set-up and the step under each build; [0] current, [1] older.
  template <class F>
  std::array<Listed, 2> Both_Builds(F step) {
    std::array<Listed, 2> listed;
    // false comes first and converts to index 0, true to index 1, which is what allows a bool to
    // index the results here and in the steps.
    for (const bool older : {false, true}) {
      SCOPED_TRACE(older ? "older build" : "current build");
      For_Build(older);
      step(older);
      // Listing and summary are read at the end of the turn, because the next one rebuilds the
      // problem and its output.
      listed[older] = {Fixture::Lines("job.out"), Fixture::Lines("job.sum")};
    }
    return listed;
  }
};
using Older_Listing_Test = Two_Builds<Mode_Listing_Test>;
using Older_Limits_Test = Two_Builds<Limits_Listing_Test>;

TEST_F(Older_Listing_Test, ModesOfTheOlderBuildAreOnlyTheStructuralOnesAndKeepTheirCoefficients) {
  // The input is set inside the step. Each turn starts from a fresh problem, so whatever was set
  // before Both_Builds would be lost.
  const auto listed = Both_Builds([](bool older) {
    Magnetic_Mode_Phase(1);
    Vector(PH().MAG_VECTOR_MODES(1, 1), "Na", "mGM4+", 1.0f, 0.0f, 0.0f, 1.0f);
    PH().Reference_Cell_Given(1) = true;
    const float cell[6] = {5, 5, 5, 90, 90, 90};
    for (int32_t k = 1; k <= 6; ++k) PH().Reference_Cell(k, 1) = cell[k - 1];
    Occupational_Mode_On_Cl(3);
    Write_Symmetry_Modes(1);
    // Only the current build renormalises in the reference cell (a = 5).
    EXPECT_NEAR(PH().MAG_VECTOR_MODES(1, 1).Coeff, older ? 1.0f : 0.2f, 1e-6f);
  });
  const auto& current = listed[0].out;
  const auto magnetic = std::find(current.begin(), current.end(),
                                  " ==>  Basis Vectors of Magnetic Symmetry Modes for each atom ");
  ASSERT_NE(magnetic, current.end());
  ASSERT_EQ(*(magnetic - 1), "");
  // Everything from the blank line before the magnetic modes to the end:
  // the magnetic and the occupational sections.
  const std::vector<std::string> dropped(magnetic - 1, current.end());
  // The sections to remove are taken from the listing just produced, so the text is not repeated
  // here. These checks make sure that the cut really holds the occupational section and the note
  // on the coefficients, and not just some closing lines.
  EXPECT_TRUE(Has_Line(dropped, " ==>  Basis Vectors of Occupational Symmetry Modes for each atom "));
  EXPECT_TRUE(Has_Line(dropped, "      Coefficients have been re-calculated in order to obtain Amplitudes of magnetic "
                                "modes in Bohr magnetons "));
  EXPECT_EQ(listed[1].out, Without(current, {dropped}));
  EXPECT_EQ(listed[1].out.back(), "      A1                     0.050000              0.0000");
}

TEST_F(Older_Listing_Test, OlderPhaseHeadHasNoConicalSpiralModelLine) {
  // The step ignores the flag and gives both runs the same input, so a difference between the
  // listings comes from BROVENIX32 alone.
  const auto listed = Both_Builds([](bool) {
    PH().Jbt(1) = 5;
    Write_Phase_Head(1);
  });
  EXPECT_EQ(listed[1].out, Without(listed[0].out, {{" => Magnetic model: conical spiral"}}));
  EXPECT_EQ(listed[1].sum, Without(listed[0].sum, {{" => Magnetic model: conical spiral for phase: 1"}}));
  // The comments on the conical model stay.
  EXPECT_TRUE(Has_Line(listed[1].out, " ==> Comments on Magnetic Refinement of phase:  1"));
}

TEST_F(Older_Listing_Test, OlderBuildHasNoGroupBannersOfMagneticAndModulatedPhases) {
  const std::string hyphens = "  " + std::string(62, '-'), short_hyphens = "  " + std::string(45, '-');
  // A magnetic phase (Jbt 1) on the space group of NaCl.
  auto listed = Both_Builds([](bool) {
    PH().Jbt(1) = 1;
    Write_Phase_Data(1);
  });
  // The removed run includes the blank line before the banner. With the rules and the title alone,
  // one blank line too many would be left.
  EXPECT_EQ(listed[1].out,
            Without(listed[0].out,
                    {{"", hyphens, "  GENERATED SPACE GROUP WITH OPERATORS GIVEN IN A MAGNETIC PHASE", hyphens}}));
  // A modulated phase: the average-group report and its warning stay, the
  // two banners go.
  listed = Both_Builds([](bool) {
    PH().Jbt(1) = -7;
    PH().MAG_GROUP_FLAG(1) = true;
    PH().SUPERSPACE_PHASE(1) = true;
    Superspace_Group_Of_Phase_1();
    Write_Phase_Data(1);
    // Pointer and store slot are reset within the step, before the next turn builds its own group.
    PH().PHASE_SSG(1) = nullptr;
    Superspace_Phase_Store.Group[0] = ESSGROUP_TYPE{};
  });
  EXPECT_EQ(listed[1].out,
            Without(listed[0].out,
                    {{"", hyphens, "    AVERAGE SPACE GROUP WITH OPERATORS GIVEN IN MODULATED PHASE", hyphens},
                     {"", short_hyphens, "    SUPERSPACE GROUP OF THE MODULATED PHASE", short_hyphens, ""}}));
  EXPECT_TRUE(Has_Line(listed[1].out, "  wrong. This is only for informative purposes ... not used in calculations!."));
}

TEST_F(Older_Listing_Test, OlderBuildListsNoSuperspaceAtomsButStillCountsTheirSites) {
  std::array<int32_t, 2> mult{};
  const auto listed = Both_Builds([&mult](bool older) {
    PH().Jbt(1) = -7;
    AT().Mag(1) = 1;
    AT().N_type(1) = 1;
    AT().ATOM_PAR(1, 1) = 0.1f;
    AT().ATOM_PAR(1, 2) = 0.2f;
    AT().ATOM_PAR(1, 3) = 0.3f;
    PH().Jdi(1) = 2;
    for (int32_t i = 1; i <= 3; ++i) PH().CELL_TRANSFORM(i, i, 1) = 1.0f;
    Write_Initial_Atom_Parameters(1);
    Write_Multiple_Cell_Transformation(1);
    // The multiplicity is taken from both runs. With BROVENIX32 set no atom is printed, yet
    // SITE_MULT still has to be 96, half of the 192 of a general position.
    mult[older] = AT().SITE_MULT(1);
    EXPECT_EQ(AT().SITE_MULT(2), 4);
  });
  EXPECT_EQ(mult[0], 96);
  EXPECT_EQ(mult[1], 96);
  const auto& current = listed[0].out;
  const auto matrix = std::find(current.begin(), current.end(),
                                " => Transformation Matrix for Multiple Cell coordinate calculations: ");
  ASSERT_NE(matrix, current.end());
  ASSERT_EQ(current[1], " => Initial parameters ==>");
  // The multiple-cell matrix is listed by both builds.
  EXPECT_EQ(listed[1].out, std::vector<std::string>(matrix, current.end()));
}

TEST_F(Older_Listing_Test, OlderBuildHasNoTemperatureConditionsOfRestraints) {
  std::array<int32_t, 2> restraint{}, moment{};
  const auto listed = Both_Builds([&](bool older) {
    auto& s = PATTERN_SETTINGS;
    s.TSample(1) = 250.0f;  // both conditions switch their restraint off in the current build
    s.NLI = 1;
    s.LinRestr_Name(1) = rt::fit("sum_occ", 14);
    s.LinRestr_NCoeff(1) = 1;
    s.LinRestr_Coeff(1, 1) = 1.0f;
    s.LinRestr_ParNum(1, 1) = 3;
    s.LinRestr_Sigma(1) = 0.01f;
    s.LinRestr_TempCond(1) = rt::fit("T>300", 14);
    Write_Linear_Restraints();
    PH().Mom(1) = 1;
    PH().MOMENT_LABELS(1, 1) = rt::fit("Na", 6);
    PH().MOMENT_VALUE(1, 1, 1) = 4.5f;
    PH().MOMENT_VALUE(2, 1, 1) = 0.01f;
    PH().MOMENT_WORD(1, 1) = rt::fit("T>260", 14);
    Write_Phase_Constraints(1);
    restraint[older] = WRITE_OUT_MOD.LINREST_NOT_APPLIED(1);
    moment[older] = WRITE_OUT_MOD.MOMENT_NOT_APPLIED(1, 1);
  });
  // 250 satisfies neither T>300 nor T>260, so the first entry of each pair is -1. With BROVENIX32
  // set the conditions have no effect and both restraints stay applied, flag 0.
  EXPECT_EQ(restraint, (std::array<int32_t, 2>{-1, 0}));
  EXPECT_EQ(moment, (std::array<int32_t, 2>{-1, 0}));
  EXPECT_EQ(listed[1].out, Without(listed[0].out, {{"         Applied if:  T>300  => NOT applied!"},
                                                   {"         Applied if:  T>260  => NOT applied!"}}));
  // The summary loses one line where the listing loses two, because the condition of a linear
  // restraint is written to the listing alone.
  EXPECT_EQ(listed[1].sum, Without(listed[0].sum, {{"         Applied if:  T>260  => NOT applied!"}}));
}

TEST_F(Older_Limits_Test, OlderBuildConvertsCellLimitsWithoutListingThem) {
  std::array<std::array<float, 2>, 2> limits{};
  const auto listed = Both_Builds([&limits](bool older) {
    Write_Parameter_Limits();
    // The limits are copied out during the run, since the next turn sets the arrays up anew.
    limits[older] = {REFINED_PARAMETER_ARRAYS.VLIM1(3), REFINED_PARAMETER_ARRAYS.VLIM2(3)};
  });
  // Both builds hold the internal parameter of a within 1/a^2 of the direct limits.
  for (const auto& l : limits) {
    EXPECT_NEAR(l[0], 1.0f / (5.7f * 5.7f), 1e-7f);
    EXPECT_NEAR(l[1], 1.0f / (5.6f * 5.6f), 1e-7f);
  }
  // The current build lists the internal limit once per pattern holding a.
  const std::vector<std::string> internal = {
      "  -> Modified internal limit for cell parameter no.:    3 Limits:      0.03078     0.03189"};
  // Two equal runs take out two lines, one for each pattern that holds a. The entries as read
  // appear in both listings.
  EXPECT_EQ(listed[1].out, Without(listed[0].out, {internal, internal}));
}

TEST_F(Older_Listing_Test, OlderBuildHasNoSeparateCalculatedPatternFile) {
  std::array<bool, 2> switched{};
  const auto listed = Both_Builds([&switched](bool older) {
    // With Ls1 at 2 the switch and the message go together: both are there in the first run and
    // neither in the second.
    PATTERN_SETTINGS.Ls1(1) = 2;
    Write_Output_Options();
    switched[older] = WRITE_OUT_MOD.CALC_OUTPUT_SWITCH;
  });
  EXPECT_EQ(switched, (std::array<bool, 2>{true, false}));
  EXPECT_EQ(listed[1].out, Without(listed[0].out, {{" => Output calculated pattern is separated file *.calc"}}));
}

TEST_F(Older_Listing_Test, OlderBuildReadsNoExternalTemperatureFile) {
  std::array<float, 2> temperature{};
  const auto listed = Both_Builds([&temperature](bool older) {
    // File, name and flag are provided in both runs. With BROVENIX32 set the file is therefore
    // present and still has no influence on TSample or on the listing.
    SEQUENTIAL_SETTINGS.TEMP_FILE_GIVEN = true;
    SEQUENTIAL_SETTINGS.TEMP_FILE = rt::fit("temps.txt", 512);
    Write_File("temps.txt", "NACL.DAT    TSAMP 295.3\n");
    Read_Pattern_Data(1);
    temperature[older] = PATTERN_SETTINGS.TSample(1);
  });
  EXPECT_FLOAT_EQ(temperature[0], 295.3f);
  EXPECT_FLOAT_EQ(temperature[1], 0.0f);  // as the data file gave it
  EXPECT_EQ(listed[1].out, Without(listed[0].out, {{" => Trying to read temperature in the external file: temps.txt",
                                                    " => The temperature of pattern   1 is   295.30"}}));
}

}  // namespace
}  // namespace brovenix::testing
