// The input files for other programs written from a two-atom F m -3 m phase:
// the single-crystal instruction file and the Fourier-program template.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/symmetry/tests/symmetry_reference.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/output/program_input_files.h"
#include "engine/output/tests/output_test_support.h"
#include "engine/structure_factors/scattering_tables.h"

namespace brovenix::testing {
namespace {

// Fixture for the writers of input files for other programs: a test starts from the small problem
// of Output_Test with the rock-salt phase put in place of its phase 1, so the expected lines below
// can be worked out by hand from these few numbers.
class Program_Input_Files : public Output_Test {
 protected:
  // The order matters: the base builds the small problem first, and SCATT_TABLES is reset before
  // Two_Atom_Phase because that method stores the species symbols there; a later reset would wipe
  // the names the SFAC and composition lines are made from.
  void SetUp() override {
    Output_Test::SetUp();
    SCATT_TABLES.reset();
    Two_Atom_Phase();
  }

  // Na at the origin (4a) and Cl at 1/2 1/2 1/2 (4b), NaCl-like, a = 5.6402.
  static void Two_Atom_Phase(int32_t npatt = 1) {
    // Puts phase 1 together from the symmetry and cell libraries and then fills the atom table.
    // Species and symbols are stored per pattern, so a test with two patterns must pass npatt = 2
    // or the second pattern has no species from here.
    auto& ph = PHASE_SETTINGS;
    auto& A = ATOM_ARRAYS;
    zorl::Set_SpaceGroup("F m -3 m", ph.PHASE_SPG(1));
    zorl::Cell_Metrics_Setup({5.6402f, 5.6402f, 5.6402f}, {90.0f, 90.0f, 90.0f}, ph.PHASE_CELL(1));
    ph.Cen(1) = 2;
    // The SHELX writer gives one SYMM line per reduced operator except the identity, so this 24
    // leads to the 23 lines that Sfac counts on.
    ph.Nsym(1) = ph.PHASE_SPG(1).Multiplicity / 8;  // 192 / (2 x 4) = 24
    ph.Nat(1) = 2;
    ph.Jbt(1) = 0;
    const char* labels[] = {"Na", "Cl"};
    for (int32_t j = 1; j <= 2; ++j) {
      A.ATOM_LABEL(j) = rt::fit(labels[j - 1], 6);
      const float x = j == 1 ? 0.0f : 0.5f;
      for (int i = 1; i <= 3; ++i) A.ATOM_PAR(j, i) = x;
      // These are B values; the SHELX file shows U = B / (8 pi^2), so 1.2 becomes 0.01520 and 0.9
      // becomes 0.01140.
      A.ATOM_PAR(j, 4) = j == 1 ? 1.2f : 0.9f;
      // Cell contents are this parameter times the group order: 192 x 4/192 = 4 atoms, the UNIT
      // number of both species.
      A.ATOM_PAR(j, 5) = 4.0f / 192.0f;  // occupancy parameter m / M of a full 4a site
      A.SITE_MULT(j) = 4;
      A.N_t(j) = 0;
      for (int32_t p = 1; p <= npatt; ++p) {
        A.ATOM_SPECIES(j, 1, p) = j == 1 ? 1 : -2;  // a negative index is a lookup marker
        SCATT_TABLES.SPECIES_SYMBOL(j, p) = rt::fit(j == 1 ? "NA" : "CL", 4);
      }
    }
  }

  // Index of the first SFAC line: the lines before it are the 4 head lines
  // and n - 1 = 23 SYMM lines.
  static size_t Sfac(const std::vector<std::string>& ins) {
    // The position 27 holds for a phase with Nsym = 24, so a test that changes the group has to
    // look for its lines by keyword instead. Callers address later lines relative to the returned
    // index, which stays right when a second SFAC line or a continued atom line moves the end of
    // the file.
    const auto it = std::find_if(ins.begin(), ins.end(), [](const std::string& l) { return l.rfind("SFAC", 0) == 0; });
    EXPECT_EQ(it - ins.begin(), 27);
    return static_cast<size_t>(it - ins.begin());
  }
};

// Checks the whole instruction file for the default phase, with the atom lines worked out from the
// fixture's occupancies and B values.
TEST_F(Program_Input_Files, ShelxInstructionFile) {
  // A leading COMM is cut from the title and the blank after it stays, which is why TITL is
  // followed by two blanks here and by one for the plain title of the next test.
  JOB_NAMES.JOB_TITLE = rt::fit("COMM NaCl test", Title_Length);
  WRITE_SHELX_TEMPLATE(1);
  const auto ins = Lines("job.ins");
  // Head, SYMM lines, SFAC with UNIT, fixed instructions, two atoms and END: 39 lines in all.
  ASSERT_EQ(ins.size(), 4u + 23u + 2u + 7u + 2u + 1u);
  EXPECT_EQ(ins[0], "TITL  NaCl test");
  EXPECT_EQ(ins[1], "CELL   1.5406    5.6402    5.6402    5.6402   90.0000   90.0000   90.0000");
  EXPECT_EQ(ins[2], "ZERR    1    0.0010    0.0010    0.0010    0.0000    0.0000    0.0000");
  EXPECT_EQ(ins[3], "LATT   4");
  for (int k = 4; k <= 26; ++k) {
    EXPECT_EQ(ins[k].substr(0, 5), "SYMM ");
    // Five characters of keyword plus the operator text padded to 50.
    EXPECT_EQ(ins[k].size(), 55u) << ins[k];
  }
  // The identity, operator 1, is left out, so the first SYMM line carries operator 2.
  EXPECT_EQ(ins[4], "SYMM " + rt::fit(PHASE_SETTINGS.PHASE_SPG(1).Op_Texts(2), 50));
  const size_t s = Sfac(ins);
  EXPECT_EQ(ins[s], "SFAC  NA  CL");
  EXPECT_EQ(ins[s + 1], "UNIT    4   4");  // 192 x 4/192 each
  const std::vector<std::string> fixed(ins.begin() + static_cast<long>(s) + 2, ins.begin() + static_cast<long>(s) + 9);
  EXPECT_EQ(fixed, (std::vector<std::string>{"HKLF 3", "OMIT  ", "L.S.  3 ", "WGHT  0.000 ", "FMAP  2  -3  28  60  0 ",
                                             "GRID -2  -2  -2   2   2   2", "FVAR  1.0"}));
  // sof = 10 + occ / (occ_1 M / m_1): the fraction 1/48 of the general position.
  EXPECT_EQ(ins[s + 9], "Na      1      0.00000     0.00000     0.00000    10.02083     0.01520");
  // The species index was stored as -2, and the line shows its absolute value 2.
  EXPECT_EQ(ins[s + 10], "Cl      2      0.50000     0.50000     0.50000    10.02083     0.01140");
  EXPECT_EQ(ins[s + 11], "END  ");
}

// Covers the branches the default phase does not reach: merged species, truncated contents, U
// tensors, the single-crystal wavelength, and then the rigid-body and acentric forms of the same
// phase.
TEST_F(Program_Input_Files, ShelxContentsLatticeAndAnisotropicAtoms) {
  auto& A = ATOM_ARRAYS;
  auto& ph = PHASE_SETTINGS;
  // Two atoms of one species with contents 1 + 2.999: one SFAC name, UNIT 3.
  A.ATOM_SPECIES(2, 1, 1) = 1;
  A.ATOM_PAR(1, 5) = 1.0f / 192.0f;
  // The total 1 + 2.999 = 3.999 tells truncation (3) from rounding (4). These values also set the
  // second atom's sof: the divisor is (1/192) x 192/4 = 0.25, and (2.999/192) / 0.25 = 0.06248,
  // written as 10.06248.
  A.ATOM_PAR(2, 5) = 2.999f / 192.0f;
  // Anisotropic second atom: U11 = 0.01, U22 = 0.02, U33 = 0.03, U12 = 0.004, U13 = 0.005, U23 = 0.006.
  A.N_t(2) = 2;
  const zorl::RealVec6 U{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f};
  // The atom table holds beta coefficients, not U, so the writer has to convert back with the same
  // cell; the expected lines therefore check a round trip.
  const auto beta = zorl::Beta_From_U(U, ph.PHASE_CELL(1));
  // The six coefficients sit in parameters 13 to 18, in the order 11, 22, 33, 12, 13, 23. The file
  // wants 11, 22, 33, 23, 13, 12, and the different off-diagonal values would show a wrong order.
  for (int i = 1; i <= 6; ++i) A.ATOM_PAR(2, 12 + i) = beta(i);
  // With Cry = 4 the CELL line takes Lambda in place of the pattern's own wavelength.
  PATTERN_SETTINGS.Cry = 4;
  PATTERN_SETTINGS.Lambda = 0.7107f;
  JOB_NAMES.JOB_TITLE = rt::fit("Plain title", Title_Length);
  WRITE_SHELX_TEMPLATE(1);
  auto ins = Lines("job.ins");
  EXPECT_EQ(ins[0], "TITL Plain title");
  EXPECT_EQ(ins[1].substr(0, 13), "CELL   0.7107");
  size_t s = Sfac(ins);
  EXPECT_EQ(ins[s], "SFAC  NA");
  EXPECT_EQ(ins[s + 1], "UNIT    3");  // 3.999 truncated
  // Stops the test before the indices up to s + 12 are read, since the anisotropic atom takes two
  // lines.
  ASSERT_GE(ins.size(), s + 13);
  EXPECT_EQ(ins[s + 9].substr(0, 10), "Na      1 ");
  EXPECT_EQ(ins[s + 10], "Cl      1      0.50000     0.50000     0.50000    10.06248     0.01000     0.02000 = ");
  EXPECT_EQ(ins[s + 11], "               0.03000     0.00600     0.00500     0.00400");
  EXPECT_EQ(ins[s + 12], "END  ");

  // A rigid-body phase writes every atom isotropic; an acentric phase a negative LATT.
  ph.Jbt(1) = -4;
  // Without the centre the group order used for the contents halves: 24 x 4 = 96. The total is
  // then 1.9995, which truncates to 1.
  ph.Cen(1) = 1;
  WRITE_SHELX_TEMPLATE(1);
  ins = Lines("job.ins");
  EXPECT_EQ(ins[3], "LATT  -4");
  s = Sfac(ins);
  EXPECT_EQ(ins[s + 1], "UNIT    1");  // 96 x 3.999 / 192
  // N_t(2) is still 2, so it is Jbt = -4 that turns the anisotropic form off; the atom is back to
  // one line and END moves up to s + 11.
  EXPECT_EQ(ins[s + 10].find(" = "), std::string::npos);
  EXPECT_EQ(ins[s + 11], "END  ");
}

TEST_F(Program_Input_Files, ShelxWithoutAtomsAndManySpecies) {
  PHASE_SETTINGS.Nat(1) = 0;
  WRITE_SHELX_TEMPLATE(1);
  auto ins = Lines("job.ins");
  size_t s = Sfac(ins);
  EXPECT_EQ(ins[s], "SFAC");
  EXPECT_EQ(ins[s + 1], "UNIT ");
  EXPECT_EQ(ins.back(), "END  ");
  // SFAC, UNIT, seven fixed lines and END remain: ten lines from s on.
  EXPECT_EQ(ins.size(), s + 10);

  // Fourteen species: the names continue on a second SFAC line, the numbers
  // stay on one UNIT line in the same order, whatever the species numbers.
  auto& A = ATOM_ARRAYS;
  PHASE_SETTINGS.Nat(1) = 14;
  for (int32_t j = 1; j <= 14; ++j) {
    A.ATOM_LABEL(j) = rt::fit("X" + std::to_string(j), 6);
    A.ATOM_PAR(j, 5) = static_cast<float>(j) / 192.0f;
    A.SITE_MULT(j) = 1;
    // Species are numbered backwards, atom 1 having species 14, so a list in order of species
    // number would start with S14; the expected one follows the atoms and starts with S1.
    A.ATOM_SPECIES(j, 1, 1) = 15 - j;
    SCATT_TABLES.SPECIES_SYMBOL(15 - j, 1) = rt::fit("S" + std::to_string(j), 4);
  }
  WRITE_SHELX_TEMPLATE(1);
  ins = Lines("job.ins");
  s = Sfac(ins);
  EXPECT_EQ(ins[s], "SFAC  S1  S2  S3  S4  S5  S6  S7  S8  S9  S10  S11  S12");
  // Twelve names fill a line. The extra SFAC line moves UNIT to s + 2 and the first atom to s +
  // 10.
  EXPECT_EQ(ins[s + 1], "SFAC  S13  S14");
  EXPECT_EQ(ins[s + 2], "UNIT    1   2   3   4   5   6   7   8   9  10  11  12  13  14");
  EXPECT_EQ(ins[s + 10].substr(0, 10), "X1     14 ");
}

// The LATT number is taken from the first letter of the group symbol, while the SYMM lines come
// from the operator table, so changing the symbol alone changes LATT and leaves the line count,
// and with it Sfac, as before.
TEST_F(Program_Input_Files, ShelxLatticeWithoutNumberAndEmptyFirstSite) {
  // An unconventional centring has no LATT number: 1 with a warning; an
  // empty first site leaves the occupancies unscaled, with a warning.
  PHASE_SETTINGS.SPG_SYMBOL(1) = rt::fit("X m -3 m", 20);
  // The sof divisor occ_1 M / m_1 would be zero here, hence the fallback to 1.
  ATOM_ARRAYS.ATOM_PAR(1, 5) = 0.0f;
  WRITE_SHELX_TEMPLATE(1);
  const auto ins = Lines("job.ins");
  EXPECT_EQ(ins[3], "LATT   1");
  const size_t s = Sfac(ins);
  // Divisor 1: the second atom's sof is 10 + its occupancy parameter.
  EXPECT_EQ(ins[s + 10], "Cl      2      0.50000     0.50000     0.50000    10.02083     0.01140");
  const auto log = Lines("job.log");
  // Both warnings name the output file, one for the lattice number and one for the empty site.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("job.ins") != std::string::npos; }), 2);
}


using symmetry_test::Op_Key;
// Turns a group's operators into the integer keys of the reference fixture, so two groups can be
// compared as whole sets and not by their texts.
constexpr auto Op_Keys = [](const zorl::SPACE_GROUP_TYPE& g) { return symmetry_test::op_keys(g); };

// The operator sets of every setting of a group number in the library's
// reference fixture (written from an independent symmetry library).
std::vector<std::vector<Op_Key>> Reference_Operator_Sets(int32_t number) {
  std::vector<std::vector<Op_Key>> sets;
  // If the file cannot be opened the result is an empty list, and the caller's search then fails,
  // so a missing fixture is noticed.
  std::ifstream in(std::string(MORVELAN_SOURCE_DIR) + "/crystlib/symmetry/tests/fixtures/symmetry_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("setting ", 0) != 0) continue;
    std::vector<std::string> f;
    // A record is the word "setting " (8 characters) followed by fields split at '|': field 1 is
    // the group number and field 8 the operators, split at ';', each a row of integers.
    std::stringstream fields(line.substr(8));
    for (std::string part; std::getline(fields, part, '|');) f.push_back(part);
    // The size test comes first, so a short record is skipped before f[1] is converted and f[8] is
    // read.
    if (f.size() < 9 || std::stoi(f[1]) != number) continue;
    std::vector<Op_Key> keys;
    std::stringstream ops(f[8]);
    for (std::string op; std::getline(ops, op, ';');) {
      std::istringstream o(op);
      Op_Key k{};
      for (int& v : k) o >> v;
      keys.push_back(k);
    }
    // Sorting makes the comparison independent of the order in which the fixture lists the
    // operators.
    std::sort(keys.begin(), keys.end());
    sets.push_back(keys);
  }
  return sets;
}

TEST_F(Program_Input_Files, ShelxSymmetryRebuildsTheGroup) {
  // The SYMM lines, the inversion of a positive LATT and the centring of its
  // number generate the phase's whole operator set, as the reference lists it.
  const std::map<int32_t, std::vector<std::string>> centring = {
      {1, {}},
      {2, {"x+1/2,y+1/2,z+1/2"}},
      {3, {"x+2/3,y+1/3,z+1/3"}},
      {4, {"x,y+1/2,z+1/2", "x+1/2,y,z+1/2", "x+1/2,y+1/2,z"}},
      {5, {"x,y+1/2,z+1/2"}},
      {6, {"x+1/2,y,z+1/2"}},
      {7, {"x+1/2,y+1/2,z"}}};
  // The list mixes centred and primitive lattices, centric and acentric groups, and screw and
  // glide operations, so LATT comes out with either sign.
  for (const char* symbol : {"F m -3 m", "F d -3 m", "I -4 2 d", "P 21/c", "C m c a", "R -3 c", "A b a 2", "I a -3 d"}) {
    auto& ph = PHASE_SETTINGS;
    auto& group = ph.PHASE_SPG(1);
    zorl::Set_SpaceGroup(symbol, group);
    // Symbol, centre and reduced operator count must be changed along with the operators, since
    // the writer reads them separately; a stale symbol would give the LATT number of the previous
    // group.
    ph.SPG_SYMBOL(1) = rt::fit(symbol, 20);
    ph.Cen(1) = group.Centre_Code == 1 ? 1 : 2;
    ph.Nsym(1) = group.Num_Reduced_Ops;
    WRITE_SHELX_TEMPLATE(1);
    const auto ins = Lines("job.ins");
    int32_t latt = 0;
    std::vector<std::string> generators;
    for (const auto& l : ins) {
      if (l.rfind("LATT ", 0) == 0) latt = std::stoi(l.substr(5));
      if (l.rfind("SYMM ", 0) == 0) {
        EXPECT_EQ(l.size(), 55u);
        generators.push_back(rt::trim(l.substr(5)));
      }
    }
    // Zero means that no LATT line was found; going on would make centring.at throw, as the map
    // starts at 1.
    ASSERT_NE(latt, 0) << symbol;
    // A positive LATT implies the inversion at the origin, which the file does not list as a SYMM
    // line, so it has to be added as a generator.
    if (latt > 0) generators.push_back("-x,-y,-z");
    for (const auto& c : centring.at(std::abs(latt))) generators.push_back(c);
    zorl::SPACE_GROUP_TYPE rebuilt;
    // With an empty symbol and "GEN" the group is built from the generators alone. For F m -3 m
    // these are 23 SYMM operators, the inversion and three centring translations, which must give
    // back 192 operators.
    zorl::Set_SpaceGroup("", rebuilt, &generators, static_cast<int32_t>(generators.size()), "GEN");
    ASSERT_FALSE(zorl::Symmetry_Error) << symbol << ": " << zorl::Symmetry_Error_Message;
    EXPECT_EQ(Op_Keys(rebuilt), Op_Keys(group)) << symbol;
    // The comparison above relies on one library for both sides; this one sets the result against
    // independently made data, where matching one setting of the group number is enough.
    const auto sets = Reference_Operator_Sets(group.Number);
    EXPECT_NE(std::find(sets.begin(), sets.end(), Op_Keys(rebuilt)), sets.end()) << symbol;
  }
}

// The SHELX file has no pattern suffix even with the suffix switch on, so the call for pattern 2
// overwrites the file of pattern 1.
TEST_F(Program_Input_Files, ShelxTwoPatternsKeepTheLastWavelength) {
  // SetUp has already built a one-pattern problem; it is cleared and built again for two before
  // the files are reopened with the suffix switch.
  Reset_Output_Problem();
  Small_Problem(2);
  Two_Atom_Phase(2);
  OPEN_JOB_FILES(Switch_Pattern_Suffix_On, 0, 0);
  PATTERN_SETTINGS.Lambda1(2) = 2.4f;
  WRITE_SHELX_TEMPLATE(1);
  WRITE_SHELX_TEMPLATE(2);
  EXPECT_EQ(Lines("job.ins")[1].substr(0, 13), "CELL   2.4000");
}

TEST_F(Program_Input_Files, FourierTemplate) {
  WRITE_FOURIER_TEMPLATE(1);
  const std::vector<std::string> expected = {
      "  ! Template file to be used with the program TELVARIN",
      "  ! Title of the job",
      "Titl  Test pattern",
      "",
      "  ! Cell parameters",
      "Cell      5.6402    5.6402    5.6402   90.0000   90.0000   90.0000",
      "",
      "  ! Atoms in the asymmetric unit ",
      "Atom  Na       0.00000   0.00000   0.00000   1.00000",
      "Atom  Cl       0.50000   0.50000   0.50000   1.00000",
      "",
      "  ! Space group symbol",
      "Spgr F m -3 m            ",
      "",
      "  ! Type of Fourier synthesis ",
      "Fourier Fobs ",
      "",
      "  ! Name of the Fourier-reflection file",
      "File  fou job.fou",
      "",
      "  ! Format of the Fourier-reflection file",
      "  ! List distances",
      "List   dist  0.6  2.6",
      "",
      "  ! Standard output binary file",
      "File   bin",
      "",
      "  ! Peak search ",
      "Scan   5",
      "",
      "  ! End of file",
      "End ",
  };
  // Fou = 5 needs no Form line, so the heading about the format is followed directly by the one
  // about distances.
  PATTERN_SETTINGS.Fou(1) = 5;
  WRITE_FOURIER_TEMPLATE(1);
  EXPECT_EQ(Lines("job.inp"), expected);
}

// Checks how Fou, Jbt and itypd together choose the synthesis, the reflection file and its format,
// then how fractions are scaled when atoms share the first site.
TEST_F(Program_Input_Files, FourierSynthesisFormsAndSharedSites) {
  struct Case {
    int32_t fou, jbt, itypd;
    const char* synthesis;
    const char* file;
    const char* form;  // empty: no Form line
  };
  // The sign of Fou counts: 6 gives the A and B parts, -6 a difference map from fo, fc and phase.
  // With itypd = 2 the same 6 also changes the reflection file's extension to msf.
  const Case cases[] = {
      {3, 0, 0, "Fourier Fobs ", "File  fou job.fou", "Form    h k l   A  B  fo "},
      {-6, 0, 0, "Fourier Diff ", "File  fou job.fou", "Form    h k l fo fc phase"},
      {6, 0, 2, "Fourier Fobs msf", "File  fou job.msf", "Form    h k l  A  B"},
      {6, 0, 0, "Fourier AABB", "File  fou job.fou", "Form    h k l  A  B"},
      {-4, 2, 0, "Fourier Patt FOSQ", "File  fou job.fou", "Form    h k l fo fc phase"},
  };
  for (const auto& c : cases) {
    PATTERN_SETTINGS.Fou(1) = c.fou;
    PHASE_SETTINGS.Jbt(1) = c.jbt;
    PHASE_SETTINGS.itypd(1, 1) = c.itypd;
    WRITE_FOURIER_TEMPLATE(1);
    const auto inp = Lines("job.inp");
    ASSERT_GE(inp.size(), 25u);
    EXPECT_EQ(inp[15], c.synthesis) << c.fou;
    EXPECT_EQ(inp[18], c.file) << c.fou;
    EXPECT_EQ(inp[21], c.form) << c.fou;
  }
  // Two atoms sharing the first site with fractions 0.3 and 0.7.
  auto& A = ATOM_ARRAYS;
  // Moving the second atom onto the first makes the two share one site, whose total 0.3 + 0.7 = 1
  // is the scale. Scaling by the first atom alone would give 1.00000 and 2.33333.
  for (int i = 1; i <= 3; ++i) A.ATOM_PAR(2, i) = 0.0f;
  A.ATOM_PAR(1, 5) = 0.3f / 48.0f;
  A.ATOM_PAR(2, 5) = 0.7f / 48.0f;
  PATTERN_SETTINGS.Fou(1) = 5;
  WRITE_FOURIER_TEMPLATE(1);
  auto inp = Lines("job.inp");
  EXPECT_EQ(inp[8], "Atom  Na       0.00000   0.00000   0.00000   0.30000");
  EXPECT_EQ(inp[9], "Atom  Cl       0.00000   0.00000   0.00000   0.70000");
  // An empty first site leaves the fractions unscaled.
  A.ATOM_PAR(1, 5) = 0.0f;
  // Both atoms have to be emptied, because they share the position and the second would otherwise
  // still give the site a non-zero total.
  A.ATOM_PAR(2, 5) = 0.0f;
  WRITE_FOURIER_TEMPLATE(1);
  EXPECT_EQ(Lines("job.inp")[8], "Atom  Na       0.00000   0.00000   0.00000   0.00000");
}

TEST_F(Program_Input_Files, FourierTemplateOfTheSecondPattern) {
  Reset_Output_Problem();
  Small_Problem(2);
  Two_Atom_Phase(2);
  OPEN_JOB_FILES(Switch_Pattern_Suffix_On, 0, 0);
  // Without atoms the heading and the two atom lines go but the blank line stays, so later lines
  // move up by three: the File line is at 15 instead of 18.
  PHASE_SETTINGS.Nat(1) = 0;
  PATTERN_SETTINGS.Fou(2) = 4;
  WRITE_FOURIER_TEMPLATE(2);
  const auto inp = Lines("job_2.inp");
  ASSERT_GE(inp.size(), 20u);
  EXPECT_EQ(inp[7], "");
  EXPECT_EQ(inp[8], "  ! Space group symbol");
  // The suffix appears both in the template's own name and in the reflection file it refers to.
  EXPECT_EQ(inp[15], "File  fou job_2.fou");
  EXPECT_EQ(inp.back(), "End ");
  EXPECT_NE(std::find(inp.begin(), inp.end(), "Scan   5"), inp.end());
}


// Two iron atoms of occupancy parameter 0.5 and one oxygen atom of 1.0 in
// P m m m (M = 8).
class Charge_Flipping_Files : public Program_Input_Files {
 protected:
  // Replaces the group, cell and occupancies of the rock-salt phase. The third atom gets just a
  // species and an occupancy, which is what the composition needs.
  void SetUp() override {
    Program_Input_Files::SetUp();
    auto& ph = PHASE_SETTINGS;
    auto& A = ATOM_ARRAYS;
    ph.SPG_SYMBOL(1) = rt::fit("P m m m", 20);
    zorl::Set_SpaceGroup("P m m m", ph.PHASE_SPG(1));
    zorl::Cell_Metrics_Setup({3.1f, 4.2f, 5.3f}, {90.0f, 90.0f, 90.0f}, ph.PHASE_CELL(1));
    ph.Cen(1) = 2;
    ph.Nsym(1) = 4;
    ph.Nat(1) = 3;
    const int32_t species[] = {1, 1, -2};
    // Contents are occupancy times M summed per species: iron 0.5 x 8 + 0.5 x 8 = 8, oxygen 1.0 x
    // 8 = 8, hence Fe8 O8.
    const float occ[] = {0.5f, 0.5f, 1.0f};
    for (int32_t j = 1; j <= 3; ++j) {
      A.ATOM_SPECIES(j, 1, 1) = species[j - 1];
      A.ATOM_PAR(j, 5) = occ[j - 1];
    }
    SCATT_TABLES.SPECIES_SYMBOL(1, 1) = rt::fit("FE", 4);
    // Lower case here and upper case for iron check that symbols are written with one capital
    // followed by small letters.
    SCATT_TABLES.SPECIES_SYMBOL(2, 1) = rt::fit("o", 4);
    JOB_NAMES.JOB_TITLE = rt::fit("COMM FeO", Title_Length);
  }
};

TEST_F(Charge_Flipping_Files, SuperflipAndEdmaFiles) {
  // Every operator of the group in its order, identity first.
  const auto& group = PHASE_SETTINGS.PHASE_SPG(1);
  ASSERT_EQ(group.Multiplicity, 8);
  std::vector<std::string> symmetry = {"# Space group  P m m m", "", "symmetry"};
  // Unlike the SHELX file, these files imply no inversion or centring, so all eight operators are
  // written out.
  for (int32_t k = 1; k <= 8; ++k) {
    std::string op = rt::trim(group.Op_Texts(k));
    // Commas become two blanks. The search can restart from the beginning each time because the
    // replacement holds no comma.
    for (size_t c = op.find(','); c != std::string::npos; c = op.find(',')) op.replace(c, 1, "  ");
    symmetry.push_back(rt::fit(op, 48));
  }
  EXPECT_EQ(symmetry[3], rt::fit("x  y  z", 48));
  symmetry.push_back("endsymmetry");
  const std::string cell = "cell     3.1000    4.2000    5.3000   90.0000   90.0000   90.0000";
  std::vector<std::string> spf = {"# Superflip input file from Brovenix", "", "title  FeO", "perform CF", "terminal yes", "",
                                  "# keywords describing the file output", "", "outputfile superflip.xplor",
                                  "outputformat xplor", "", "# keywords describing crystallographic data", "",
                                  "dimension 3", "realdimension 3", "voxel  AUTO", cell, ""};
  spf.insert(spf.end(), symmetry.begin(), symmetry.end());
  for (const char* l : {"", "# keywords influencing the algorithm", "", "derivesymmetry yes", "searchsymmetry average",
                        "delta AUTO", "weakratio   0.00", "biso        2.500", "randomseed  AUTO", "maxcycles 10000",
                        "normalize no", "composition   Fe8  O8", "polish yes", "coverage yes",
                        "convergencemode normal       0.80", "expandedlog no", "bestdensities 1", "repeatmode  1", "",
                        "# Reflection list, as intensities (F**2)", "", "dataformat shelx", "fbegin  job.fou", "endf"})
    spf.push_back(l);
  // The input named here is the map that the Superflip file above names as its output, so the two
  // names must change together.
  std::vector<std::string> edma = {"# EDMA input file from Brovenix", "", "title  FeO",
                                   "# keywords describing the file output", "", "inputfile superflip.xplor",
                                   "outputbase superflip", "export edma.ins", "centerofcharge yes",
                                   "composition   Fe8  O8", "numberofatoms composition", "plimit 1.5 sigma", "",
                                   "# keywords describing crystallographic data", cell, ""};
  edma.insert(edma.end(), symmetry.begin(), symmetry.end());

  WRITE_SUPERFLIP_INPUT(1);
  WRITE_EDMA_INPUT(1);
  EXPECT_EQ(Lines("job.spf"), spf);
  EXPECT_EQ(Lines("edma.input"), edma);
}

TEST_F(Charge_Flipping_Files, CompositionCases) {
  auto& A = ATOM_ARRAYS;
  // The composition is the tenth line of the EDMA file; at() throws if the file is shorter.
  auto composition = [] {
    WRITE_EDMA_INPUT(1);
    return Lines("edma.input").at(9);
  };
  // 7.99 atoms in the cell must come out as O7: contents are truncated, not rounded.
  A.ATOM_PAR(3, 5) = 7.99f / 8.0f;
  SCATT_TABLES.SPECIES_SYMBOL(1, 1) = rt::fit("MN", 4);
  EXPECT_EQ(composition(), "composition   Mn8  O7");
  // Species numbered against the order of the first atoms: still that order.
  A.ATOM_SPECIES(1, 1, 1) = 2;
  A.ATOM_SPECIES(2, 1, 1) = 2;
  // Species 2 is now the oxygen symbol with 8 atoms and species 1 manganese with 7.99, so the line
  // starts with O8 although its species number is higher.
  A.ATOM_SPECIES(3, 1, 1) = 1;
  EXPECT_EQ(composition(), "composition   O8  Mn7");
  // Fifteen species make a composition longer than 80 characters: none is cut.
  PHASE_SETTINGS.Nat(1) = 15;
  for (int32_t j = 1; j <= 15; ++j) {
    A.ATOM_SPECIES(j, 1, 1) = j;
    // 12.5 x 8 = 100 atoms per species, so each entry takes seven characters with its blanks and
    // the line reaches 117.
    A.ATOM_PAR(j, 5) = 12.5f;
    SCATT_TABLES.SPECIES_SYMBOL(j, 1) = rt::fit("E" + std::string(1, static_cast<char>('A' + j - 1)), 4);
  }
  const std::string all = composition();
  EXPECT_EQ(all.substr(0, 31), "composition   Ea100  Eb100  Ec1");
  EXPECT_EQ(all.substr(all.size() - 7), "  Eo100");
  EXPECT_GT(all.size(), 80u);
  // Without atoms: the commented example, in both files.
  PHASE_SETTINGS.Nat(1) = 0;
  EXPECT_EQ(composition(), "#composition C62 H46 N14 (cell content !)");
  WRITE_SUPERFLIP_INPUT(1);
  const auto spf = Lines("job.spf");
  EXPECT_NE(std::find(spf.begin(), spf.end(), "#composition C62 H46 N14 (cell content !)"), spf.end());
}

TEST_F(Charge_Flipping_Files, LongOperatorsAndSeveralPatterns) {
  // An operator text longer than 48 characters after the replacement keeps
  // every character.
  auto& group = PHASE_SETTINGS.PHASE_SPG(1);
  // The text has 48 characters, and replacing its two commas by double blanks makes it 50, two
  // more than the padded width.
  group.Op_Texts(2) = rt::fit("x+1/2+y+1/3+z+1/4-x,-y+1/2+x+1/3-z,z+1/2-y+1/4+x", 50);
  WRITE_SUPERFLIP_INPUT(1);
  const auto spf = Lines("job.spf");
  EXPECT_NE(std::find(spf.begin(), spf.end(), "x+1/2+y+1/3+z+1/4-x  -y+1/2+x+1/3-z  z+1/2-y+1/4+x"), spf.end());
  // REPLACE_SUBSTRING itself: old without its trailing blanks, the text's length kept.
  std::string text = rt::fit("a,b,c", 10);
  // The search text is used as a bare comma; with its blanks kept it would not be found in
  // "a,b,c". The result grows from 5 to 7 characters and takes the room from the padding.
  REPLACE_SUBSTRING(text, ",  ", "  ");
  EXPECT_EQ(text, "a  b  c   ");

  // The charge-flipping file always names the reflection file without a pattern suffix.
  OPEN_JOB_FILES(Switch_Pattern_Suffix_On, 0, 0);
  WRITE_SUPERFLIP_INPUT(1);
  EXPECT_EQ(Lines("job.spf").at(Lines("job.spf").size() - 2), "fbegin  job.fou");
}

TEST_F(Program_Input_Files, UnwritableFolderStopsTheRun) {
  // The folder does not exist, so opening any of the three files fails. The log was opened earlier
  // under the name job, which is where the messages are looked for.
  JOB_NAMES.CODFIL = rt::fit("missing/job", Name_Length);
  const std::pair<void (*)(int32_t), const char*> writers[] = {
      {WRITE_SHELX_TEMPLATE, " => Error opening file: missing/job.ins Unit:21"},
      {WRITE_FOURIER_TEMPLATE, " => Error opening file: missing/job.inp Unit:21"},
      {WRITE_SUPERFLIP_INPUT, " => Error opening file: missing/job.spf Unit:31"},
  };
  for (const auto& [writer, message] : writers) {
    // Cleared for each writer so that the stop of the one before does not carry over.
    Engine_Error_State.reset();
    try {
      writer(1);
      // Reached when the writer returns normally, which means that the failed opening did not stop
      // the run.
      ADD_FAILURE() << "no stop: " << message;
    } catch (const rt::Stop& stop) {
      EXPECT_NE(stop.status, 0);
    }
    const auto log = Lines("job.log");
    // The log collects the messages of all three writers, so the whole of it is searched; the file
    // name in each message tells them apart.
    EXPECT_NE(std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(message) != std::string::npos; }), log.end())
        << message;
  }
}

}  // namespace
}  // namespace brovenix::testing
