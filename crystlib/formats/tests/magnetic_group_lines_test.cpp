// Magnetic groups read from control-file blocks in the explicit form (counts,
// centrings, anti-translations, the three kinds of operator lines, the
// completion and every failure), the choice of form, and the moment
// constraints at a site, on hand-made groups whose answers follow from the
// geometry of the site.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

class MagneticGroupLines : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_IO_Formats_Module();
    reset_symmetry_module();
  }
  void TearDown() override {
    rt::close_all_units();
    Reset_IO_Formats_Module();
    reset_symmetry_module();
  }
};

std::vector<std::string> block(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(rt::fit(line, 256));
  return lines;
}

MAGNETIC_SPACE_GROUP_TYPE read_pcr(const std::string& text, bool uvw_notation = true) {
  const std::vector<std::string> lines = block(text);
  MAGNETIC_SPACE_GROUP_TYPE g;
  if (uvw_notation)
    Readn_Set_Magnetic_Space_Group(lines, 1, static_cast<int32_t>(lines.size()), g, "PCR", "uvw");
  else
    Readn_Set_Magnetic_Space_Group(lines, 1, static_cast<int32_t>(lines.size()), g, " pcr");
  return g;
}

IntMat3 matrix(std::initializer_list<int> rows) {
  IntMat3 m{};
  auto it = rows.begin();
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m(i, j) = *it++;
  return m;
}

IntMat3 negated(const IntMat3& a) {
  IntMat3 m{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m(i, j) = -a(i, j);
  return m;
}

void expect_translation(const RealVec3& t, float x, float y, float z, const std::string& what) {
  EXPECT_NEAR(t(1), x, 1e-6) << what;
  EXPECT_NEAR(t(2), y, 1e-6) << what;
  EXPECT_NEAR(t(3), z, 1e-6) << what;
}

// A body-centred tetragonal group with a primed fourfold axis, given by its
// reduced set with the time reversal after each operator.
const char* Centred_Block =
    "I4'/m    number:87.78 <--Magnetic Space Group\n"
    "Transform to standard: a,b,c;0,0,0\n"
    "Parent Space Group: I4/m  IT_number:  87\n"
    "Transform from Parent: a,b,c;0,0,0\n"
    "! N_Clat: operators, centring code, centrings, anti-centrings\n"
    "   4   2   1   0\n"
    "! Centring vectors\n"
    "  0.5 0.5 0.5\n"
    "! Operators\n"
    " 1 x,y,z,+1\n"
    " 2 -x,-y,z,+1\n"
    "! a comment between operators does not count\n"
    " 3 -y,x,z,-1\n"
    " 4 y,-x,z,-1   ! the last one\n"
    " 5 x,y,-z,+1 beyond the count: not read\n";

TEST_F(MagneticGroupLines, CentredGroupIsCompletedWithItsInversionAndCentring) {
  const MAGNETIC_SPACE_GROUP_TYPE g = read_pcr(Centred_Block);
  ASSERT_FALSE(IO_Formats_Error) << IO_Formats_Error_Text;
  EXPECT_EQ(rt::trim(g.BNS_Symbol), "I4'/m");
  EXPECT_EQ(rt::trim(g.BNS_Number), "87.78");
  EXPECT_EQ(rt::trim(g.Parent_Symbol), "I4/m");
  EXPECT_EQ(g.Parent_Number, 87);
  EXPECT_EQ(rt::trim(g.Crystal_System), "Tetragonal");  // from the rotations: the block names none
  EXPECT_EQ(rt::trim(g.To_Standard), "a,b,c;0,0,0");
  EXPECT_EQ(rt::trim(g.From_Parent), "a,b,c;0,0,0");
  EXPECT_EQ(g.Multiplicity, 16);
  EXPECT_EQ(g.NumOps, 4);
  EXPECT_EQ(g.Centred, 2);
  EXPECT_EQ(g.Num_Lat, 2);
  EXPECT_EQ(g.Num_aLat, 0);
  EXPECT_FALSE(g.Mx_Form);
  const IntMat3 four = matrix({0, -1, 0, 1, 0, 0, 0, 0, 1});
  EXPECT_EQ(g.Ops(3).Rotation, four);
  EXPECT_EQ(g.MOps(3).Rotation, negated(four));
  EXPECT_EQ(g.MOps(3).Phase, -1.0f);
  EXPECT_EQ(rt::trim(g.MOp_Symbols(3)), "v,-u,-w");
  EXPECT_EQ(rt::trim(g.Op_Symbols(3)), "-y,x,z");
  EXPECT_EQ(g.MOps(2).Phase, 1.0f);
  for (int m = 1; m <= 4; ++m) {
    // 5-8: the inversions, with the moment parts unchanged.
    EXPECT_EQ(g.Ops(4 + m).Rotation, negated(g.Ops(m).Rotation)) << m;
    EXPECT_EQ(g.MOps(4 + m), g.MOps(m)) << m;
    // 9-16: entries 1-8 moved by the centring.
    for (int s = 0; s < 2; ++s) {
      const int from = m + 4 * s, to = 8 + from;
      EXPECT_EQ(g.Ops(to).Rotation, g.Ops(from).Rotation) << to;
      EXPECT_EQ(g.MOps(to), g.MOps(from)) << to;
      expect_translation(g.Ops(to).Translation, 0.5f, 0.5f, 0.5f, std::to_string(to));
    }
  }
  EXPECT_EQ(rt::trim(g.Op_Symbols(15)), "y+1/2,-x+1/2,-z+1/2");
  EXPECT_EQ(rt::trim(g.MOp_Symbols(15)), "v,-u,-w");
}

// A block names no crystal system; the rotations give it, whether the
// inversion is added (centring code 2) or listed among the operators.
TEST_F(MagneticGroupLines, CrystalSystemFromTheOperators) {
  struct Case {
    const char* ops;
    const char* system;
  };
  const Case cases[] = {
      {"   4   1   0   0\n 1 x,y,z,+1\n 2 -x,-y,z,+1\n 3 -x,y,-z,-1\n 4 x,-y,-z,-1\n", "Orthorhombic"},
      {"   8   1   0   0\n 1 x,y,z,+1\n 2 -x,-y,z,+1\n 3 -x,y,-z,-1\n 4 x,-y,-z,-1\n"
       " 5 -x,-y,-z,+1\n 6 x,y,-z,+1\n 7 x,-y,z,-1\n 8 -x,y,z,-1\n",
       "Orthorhombic"},
      {"   2   2   0   0\n 1 x,y,z,+1\n 2 -x,y,-z,-1\n", "Monoclinic"},
      {"   1   1   0   0\n 1 x,y,z,+1\n", "Triclinic"},
  };
  for (const Case& c : cases) {
    const MAGNETIC_SPACE_GROUP_TYPE g =
        read_pcr(std::string("Pm'm'm  number:47.252 <--Magnetic Space Group\n! N_Clat\n") + c.ops);
    ASSERT_FALSE(IO_Formats_Error) << IO_Formats_Error_Text << c.ops;
    EXPECT_EQ(rt::trim(g.Crystal_System), c.system) << c.ops;
  }
}

// A primitive group with an anti-translation, moment parts in u,v,w and in
// mx,my,mz letters and a time reversal word that the moment part overrides.
TEST_F(MagneticGroupLines, AntiTranslationsAndMomentParts) {
  const char* text =
      "P_c2/m   number:10.49 <--Magnetic Space Group\n"
      "N_Clat\n"
      "  2  1  1  1\n"
      "Centring vectors\n"
      "  0.5 0.5 0.0\n"
      "Anti-Centring vectors\n"
      "  0.0 0.0 0.5\n"
      "SYM1  x,y,z      u,v,w    +1\n"
      "SYM2  -x,y,-z    -u,v,-w  -1\n";
  const MAGNETIC_SPACE_GROUP_TYPE g = read_pcr(text);
  ASSERT_FALSE(IO_Formats_Error) << IO_Formats_Error_Text;
  EXPECT_EQ(g.Multiplicity, 6);
  EXPECT_EQ(g.MagType, 4);
  EXPECT_EQ(g.Centred, 1);
  EXPECT_EQ(g.Num_aLat, 1);
  const IntMat3 two = matrix({-1, 0, 0, 0, 1, 0, 0, 0, -1});
  // -u,v,-w is the axial image under the twofold axis: no time reversal,
  // whatever the fourth word says.
  EXPECT_EQ(g.MOps(2).Rotation, two);
  EXPECT_EQ(g.MOps(2).Phase, 1.0f);
  for (int m = 1; m <= 2; ++m) {
    expect_translation(g.Ops(2 + m).Translation, 0.5f, 0.5f, 0.0f, "centred");
    EXPECT_EQ(g.MOps(2 + m), g.MOps(m));
    expect_translation(g.Ops(4 + m).Translation, 0.0f, 0.0f, 0.5f, "anti");
    EXPECT_EQ(g.MOps(4 + m).Rotation, negated(g.MOps(m).Rotation));
    EXPECT_EQ(g.MOps(4 + m).Phase, -g.MOps(m).Phase);
  }
  EXPECT_EQ(rt::trim(g.MOp_Symbols(6)), "u,-v,w");

  // The same operators in mx,my,mz letters: the caller without a notation
  // text gets mx,my,mz texts, the control file's caller u,v,w texts.
  std::string mx = text;
  mx.replace(mx.find("u,v,w    +1"), 11, "mx,my,mz +1");
  mx.replace(mx.find("-u,v,-w  -1"), 11, "-mx,my,-mz 5");
  const MAGNETIC_SPACE_GROUP_TYPE own = read_pcr(mx, false);
  ASSERT_FALSE(IO_Formats_Error) << IO_Formats_Error_Text;
  EXPECT_TRUE(own.Mx_Form);
  EXPECT_EQ(own.MOps(2).Rotation, two);
  EXPECT_EQ(own.MOps(2).Phase, 1.0f);
  EXPECT_EQ(rt::trim(own.MOp_Symbols(2)), "-mx,my,-mz");
  EXPECT_EQ(rt::trim(own.MOp_Symbols(6)), "mx,-my,mz");
  const MAGNETIC_SPACE_GROUP_TYPE control = read_pcr(mx, true);
  EXPECT_FALSE(control.Mx_Form);
  EXPECT_EQ(rt::trim(control.MOp_Symbols(2)), "-u,v,-w");
}

TEST_F(MagneticGroupLines, TimeReversalAfterTheOperatorGivesTheMomentPart) {
  const std::string head = "P2'   number:3.3 <--Magnetic Space Group\nN_Clat\n 1 1 0 0\n";
  const IntMat3 two = matrix({-1, 0, 0, 0, 1, 0, 0, 0, -1});
  MAGNETIC_SPACE_GROUP_TYPE g = read_pcr(head + " 1 -x,y,-z,-1\n");
  ASSERT_FALSE(IO_Formats_Error) << IO_Formats_Error_Text;
  EXPECT_EQ(g.MOps(1).Rotation, negated(two));
  EXPECT_EQ(g.MOps(1).Phase, -1.0f);
  EXPECT_EQ(rt::trim(g.Op_Symbols(1)), "-x,y,-z");
  g = read_pcr(head + " 1 -x,y,-z,+1\n");
  EXPECT_EQ(g.MOps(1).Rotation, two);
  EXPECT_EQ(g.MOps(1).Phase, 1.0f);
}

TEST_F(MagneticGroupLines, FailuresNameWhatIsMissing) {
  const std::string head = "P1   number:1.1 <--Magnetic Space Group\n";
  struct Case {
    std::string text, message;
  } cases[] = {
      {"P1 number:1.1\nN_Clat\n 1 1 0 0\n 1 x,y,z,+1\n",
       " The Magnetic Space Group symbol is not provided in the PCR file! "},
      {head, " The number of symmetry operators is not provided in the PCR file! "},
      {head + " 1 x,y,z,+1\n", " The number of symmetry operators is not provided in the PCR file! "},
      {head + "N_Clat\n 0 1 0 0\n", " The number of symmetry operators is not provided in the PCR file! "},
      {head + "N_Clat\n 1 1 1 0\n 1 x,y,z,+1\n", " 'Centring vectors' line is not provided in the PCR file! "},
      {head + "N_Clat\n 1 1 0 1\n 1 x,y,z,+1\n", " 'Anti-Centring vectors' line is not provided in the PCR file! "},
      {head + "N_Clat\n 1 1 0 0\n 1 x,y,z u,v,w +1 extra\n", " Error in Shubnikov operator: 1 x,y,z u,v,w +1 extra"},
      {head + "N_Clat\n 1 1 0 0\n 1 x,y,z,plus\n", " Error reading the time inversion in line:  1 x,y,z,plus"},
      // a damaged operator: a letter that is no coordinate, a translation
      // that is no fraction, a singular rotation
      {head + "N_Clat\n 1 1 0 0\n 1 x,q,z,+1\n", " Error in Shubnikov operator:  1 x,q,z,+1  Invalid character... q in operator string"},
      {head + "N_Clat\n 1 1 0 0\n 1 x,y,z+1/NaN,+1\n",
       " Error in Shubnikov operator:  1 x,y,z+1/NaN,+1  Invalid character... N in operator string"},
      {head + "N_Clat\n 1 1 0 0\n 1 y,y,y,+1\n", " Error in Shubnikov operator:  1 y,y,y,+1  The above operator is wrong: y,y,y"},
      {head + "N_Clat\n 1 1 0 0\n 1 x,y,z u,v,w one\n", " Error reading the time inversion in line:  1 x,y,z u,v,w one"},
      // a time inversion after the comma other than +1 or -1 (at the integer
      // limit it overflowed the moment rotation it multiplies)
      {head + "N_Clat\n 1 1 0 0\n 1 x,y,z,2147483647\n", " Error reading the time inversion in line:  1 x,y,z,2147483647"},
      {head + "N_Clat\n 1 1 0 0\n 1 x,y,z,0\n", " Error reading the time inversion in line:  1 x,y,z,0"},
      // Choices for what the block format leaves open: unreadable counts or
      // vectors, a centring code above 2 and missing operator lines.
      {head + "N_Clat\n four 1 0 0\n", " Error reading the numbers of operators and centring vectors in line:  four 1 0 0"},
      {head + "N_Clat\n 1 1 1 0\nCentring vectors\n 0.5 half\n 1 x,y,z,+1\n",
       " Error reading the centring vector in line:  0.5 half"},
      {head + "N_Clat\n 1 3 0 0\n 1 x,y,z,+1\n",
       " Wrong numbers of operators, centring code or centring vectors in the PCR file: 1 3 0 0"},
      {head + "N_Clat\n 2 1 0 0\n 1 x,y,z,+1\n", " Only 1 of the 2 symmetry operators are given in the PCR file! "},
  };
  for (const Case& c : cases) {
    Reset_IO_Formats_Error();
    read_pcr(c.text);
    EXPECT_TRUE(IO_Formats_Error) << c.text;
    EXPECT_EQ(IO_Formats_Error_Text, rt::fit(c.message, 150)) << c.text;
  }
}

// A whole block, then each of its lines damaged as a line of a control file
// is: a value lost at its end, a letter of the moment part lost, mistyped or
// repeated. Each is refused with the line it stands on, which the control
// file's reader names. A parent line without its number read as the parent
// group 0, and the moment part's errors and singular matrices were never
// looked at.
TEST_F(MagneticGroupLines, ALineShortOfAValueOrADamagedMomentPartIsRefusedWithTheLine) {
  const std::string whole =
      "P_c2/m   number:10.49 <--Magnetic Space Group\n"
      "Parent Space Group: P2/m  IT_number:  10\n"
      "! Nsym  Cen  N_Clat  N_Anticent\n"
      "  2  1  1  1\n"
      "Centring vectors\n"
      "  0.5 0.5 0.0\n"
      "Anti-Centring vectors\n"
      "  0.0 0.0 0.5\n"
      "SYM1  x,y,z      u,v,w    +1\n"
      "SYM2  -x,y,-z    -u,v,-w  -1\n";
  const MAGNETIC_SPACE_GROUP_TYPE g = read_pcr(whole);
  ASSERT_FALSE(IO_Formats_Error) << IO_Formats_Error_Text;
  ASSERT_EQ(g.Multiplicity, 6);
  EXPECT_EQ(g.Parent_Number, 10);
  struct Case {
    const char *line, *damaged, *message;
    int32_t at;  // the line of the block it names
  } cases[] = {
      {"  2  1  1  1", "  2  1  1",
       " Error reading the numbers of operators and centring vectors in line:   2  1  1", 4},
      {"  0.5 0.5 0.0", "  0.5 0.5", " Error reading the centring vector in line:   0.5 0.5", 6},
      {"  0.0 0.0 0.5", "  0.0 0.0", " Error reading the anti-centring vector in line:   0.0 0.0", 8},
      {"IT_number:  10", "IT_number:",
       " Error reading the number of the parent group in line: Parent Space Group: P2/m  IT_number:", 2},
      {"IT_number:  10", "IT_number:  ten",
       " Error reading the number of the parent group in line: Parent Space Group: P2/m  IT_number:  ten", 2},
      {"-u,v,-w  -1", "-u,v     -1",
       " Error in the moment part of Shubnikov operator: SYM2  -x,y,-z    -u,v     -1  The above operator is wrong -u,v,0.0", 10},
      {"-u,v,-w  -1", "-u,q,-w  -1",
       " Error in the moment part of Shubnikov operator: SYM2  -x,y,-z    -u,q,-w  -1  Invalid character... q in Sym. Op.", 10},
      {"-u,v,-w  -1", "-u,v,-v  -1",
       " Error in the moment part of Shubnikov operator: SYM2  -x,y,-z    -u,v,-v  -1  The above operator is wrong -u,v,-v,0.0", 10},
  };
  for (const Case& c : cases) {
    std::string text = whole;
    const size_t at = text.find(c.line);
    ASSERT_NE(at, std::string::npos) << c.line;
    text.replace(at, std::string(c.line).size(), c.damaged);
    Reset_IO_Formats_Error();
    read_pcr(text);
    EXPECT_TRUE(IO_Formats_Error) << c.damaged;
    EXPECT_EQ(rt::trim(IO_Formats_Error_Text), c.message) << c.damaged;
    EXPECT_EQ(IO_Formats_Error_State.IO_Formats_Error_Line, c.at) << c.damaged;
  }
  // The same moment part in mx,my,mz letters.
  std::string mx = whole;
  mx.replace(mx.find("u,v,w    +1"), 11, "mx,my,mz +1");
  mx.replace(mx.find("-u,v,-w  -1"), 11, "-mx,my,my -1");
  Reset_IO_Formats_Error();
  read_pcr(mx, false);
  EXPECT_EQ(rt::trim(IO_Formats_Error_Text),
            " Error in the moment part of Shubnikov operator: SYM2  -x,y,-z    -mx,my,my -1  The above operator is wrong -u,v,v,0.0");
}

TEST_F(MagneticGroupLines, ModesAndTheFormOfTheBlock) {
  const std::vector<std::string> lines = block(Centred_Block);
  const int32_t n = static_cast<int32_t>(lines.size());
  MAGNETIC_SPACE_GROUP_TYPE g;
  Readn_Set_Magnetic_Space_Group(lines, 1, n, g, "xyz");
  EXPECT_FALSE(IO_Formats_Error);
  EXPECT_EQ(g.Multiplicity, 0);
  EXPECT_TRUE(g.Mx_Form);  // the empty state
  for (const char* mode : {"PCR", " pcr", "pcr"}) {
    Readn_Set_Magnetic_Space_Group(lines, 1, n, g, mode, "uvw");
    EXPECT_EQ(g.Multiplicity, 16) << mode;
  }
  // A keyword form without its keyword.
  Readn_Set_Magnetic_Space_Group(lines, 1, n, g, "CFL");
  EXPECT_TRUE(IO_Formats_Error);
  EXPECT_EQ(rt::trim(IO_Formats_Error_Text), " Error reading the keyword SHUBNIKOV: the keyword is not found!");
  // The database form needs its labels.
  const struct {
    const char* text;
    const char* message;
  } database[] = {
      {"P_c4/mcc\nTransform to standard: a,b,c;0,0,0\n", " The Magnetic Space Group symbol is not provided in the PCR/CFL file!"},
      {"P_c4/mcc <--Magnetic Space Group\nParent Space Group:\n",
       " The transformation to standard is needed even if it is: a,b,c;0,0,0"},
  };
  for (const auto& c : database) {
    const std::vector<std::string> d = block(c.text);
    Readn_Set_Magnetic_Space_Group(d, 1, static_cast<int32_t>(d.size()), g, "Database");
    EXPECT_TRUE(IO_Formats_Error) << c.text;
    EXPECT_EQ(rt::trim(IO_Formats_Error_Text), c.message);
  }
  // A block with both database marks is read in the database form even when
  // the caller says PCR: its first line then needs "Magnetic Space".
  const std::vector<std::string> marked =
      block("P_c4/mcc\nTRANSFORM TO STANDARD: a,b,c;0,0,0 <--NonMagnetic\n");
  Readn_Set_Magnetic_Space_Group(marked, 1, 2, g, "PCR", "uvw");
  EXPECT_EQ(rt::trim(IO_Formats_Error_Text), " The Magnetic Space Group symbol is not provided in the PCR/CFL file!");
}

// ---------------------------------------------------------------------------
// Moment constraints
// ---------------------------------------------------------------------------

// A group whose operator k has the moment part parts[k-1]; no positions are
// needed when the stabilizer is handed in.
MAGNETIC_SPACE_GROUP_TYPE group_of(const std::vector<IntMat3>& parts, int32_t type = 1) {
  MAGNETIC_SPACE_GROUP_TYPE g;
  const int32_t n = static_cast<int32_t>(parts.size());
  g.MagType = type;
  g.Multiplicity = n;
  g.Ops.allocate(n);
  g.MOps.allocate(n);
  g.Op_Symbols.allocate(n);
  g.MOp_Symbols.allocate(n);
  for (int32_t k = 1; k <= n; ++k) {
    g.MOps(k).Rotation = parts[static_cast<size_t>(k - 1)];
    g.Ops(k).Rotation = parts[static_cast<size_t>(k - 1)];
    g.Op_Symbols(k) = rt::fit("op" + std::to_string(k), 40);
    g.MOp_Symbols(k) = rt::fit("m" + std::to_string(k), 40);
  }
  return g;
}

Moment_Stabilizer all_of(const MAGNETIC_SPACE_GROUP_TYPE& g) {
  Moment_Stabilizer s;
  s.order = g.Multiplicity;
  for (int32_t k = 1; k <= g.Multiplicity; ++k) s.ops.push_back(k);
  s.shifts.assign(s.ops.size(), RealVec3{});
  return s;
}

TEST_F(MagneticGroupLines, MomentConstraintsFollowTheSiteSymmetry) {
  const IntMat3 one = matrix({1, 0, 0, 0, 1, 0, 0, 0, 1});
  const IntMat3 cyclic = matrix({0, 0, 1, 1, 0, 0, 0, 1, 0});
  const IntMat3 cyclic2 = matrix({0, 1, 0, 0, 0, 1, 1, 0, 0});
  struct Case {
    const char* what;
    std::vector<IntMat3> parts;
    int32_t type;
    RealVec3 moment, codes_in;
    int32_t counter;
    RealVec3 moment_out, codes_out;
    int32_t counter_out;
  } cases[] = {
      {"nothing refined", {one, matrix({-1, 0, 0, 0, -1, 0, 0, 0, 1})}, 1, {1, 2, 3}, {0, 0, 0}, 7, {1, 2, 3}, {0, 0, 0}, 7},
      {"general position", {one}, 1, {1, 2, 3}, {1, 1, 1}, 40, {1, 2, 3}, {411, 421, 431}, 43},
      {"grey group", {one, matrix({-1, 0, 0, 0, -1, 0, 0, 0, 1})}, 2, {1, 2, 3}, {1, 1, 1}, 5, {0, 0, 0}, {0, 0, 0}, 5},
      {"paramagnetic site", {one, negated(one)}, 1, {1, 2, 3}, {1, 1, 1}, 5, {0, 0, 0}, {0, 0, 0}, 5},
      {"twofold axis along z", {one, matrix({-1, 0, 0, 0, -1, 0, 0, 0, 1})}, 1, {1, 2, 3}, {1, 1, 1}, 10,
       {0, 0, 3}, {0, 0, 111}, 11},
      {"mirror normal to z", {one, matrix({1, 0, 0, 0, 1, 0, 0, 0, -1})}, 1, {1, 2, 3}, {1, 1, 1}, 10,
       {1, 2, 0}, {111, 121, 0}, 12},
      {"two equal components", {one, matrix({1, 0, 0, 0, 1, 0, 0, 0, -1})}, 1, {2, 2, 3}, {1, 1, 1}, 10,
       {2, 2, 0}, {111, 111, 0}, 12},
      {"threefold axis along the diagonal", {one, cyclic, cyclic2}, 1, {1, 2, 6}, {1, 1, 1}, 0,
       {3, 3, 3}, {11, 11, 11}, 1},
  };
  for (const Case& c : cases) {
    const MAGNETIC_SPACE_GROUP_TYPE g = group_of(c.parts, c.type);
    const Moment_Stabilizer s = all_of(g);
    RealVec3 moment = c.moment, codes = c.codes_in;
    int32_t counter = c.counter;
    Get_Moment_Constraints(RealVec3{}, moment, g, counter, codes, &s);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(moment(i), c.moment_out(i), 1e-5) << c.what << " " << i;
      EXPECT_NEAR(codes(i), c.codes_out(i), 1e-4) << c.what << " " << i;
    }
    EXPECT_EQ(counter, c.counter_out) << c.what;
  }
}

TEST_F(MagneticGroupLines, MomentConstraintsOfAReadGroupAndTheirReport) {
  // An A-type antiferromagnet in its doubled cell: on the fourfold axis at
  // the origin only the component along c survives; at a general position
  // all three are free.
  const MAGNETIC_SPACE_GROUP_TYPE g = read_pcr(
      "P_c4/mcc  number:124.360 <--Magnetic Space Group\nN_Clat\n  8  2  0  1\nAnti-Centring vectors\n 0 0 0.5\n"
      " 1 x,y,z,+1\n 2 -x,-y,z,+1\n 3 -y,x,z,+1\n 4 y,-x,z,+1\n 5 x,-y,-z+1/2,+1\n 6 -x,y,-z+1/2,+1\n"
      " 7 y,x,-z+1/2,+1\n 8 -y,-x,-z+1/2,+1\n");
  ASSERT_FALSE(IO_Formats_Error) << IO_Formats_Error_Text;
  ASSERT_EQ(g.Multiplicity, 32);
  const std::filesystem::path report = std::filesystem::path(::testing::TempDir()) / "moment_report.txt";
  rt::open(41, {.file = report.string(), .status = rt::Status::Replace});
  RealVec3 moment{0.3f, -0.2f, 4.0f}, codes{1, 1, 1};
  int32_t counter = 20;
  Get_Moment_Constraints(RealVec3{}, moment, g, counter, codes, nullptr, 41);
  rt::close(41);
  EXPECT_NEAR(moment(1), 0.0f, 1e-6);
  EXPECT_NEAR(moment(2), 0.0f, 1e-6);
  EXPECT_NEAR(moment(3), 4.0f, 1e-6);
  EXPECT_FLOAT_EQ(codes(3), 211.0f);
  EXPECT_FLOAT_EQ(codes(1), 0.0f);
  EXPECT_EQ(counter, 21);
  std::ifstream in(report);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], " => Calculation of symmetry constraints for magnetic moments ");
  EXPECT_EQ(lines[2], " => Stabilizer without identity, order: 16");
  EXPECT_EQ(lines[3].substr(0, 19), "     Operator  1:  ");
  const std::vector<std::string> tail(lines.end() - 6, lines.end());
  EXPECT_EQ(tail[0], " Number of free parameters:    1");
  EXPECT_EQ(tail[1], " Multipliers:       0.000000      0.000000      1.000000");
  EXPECT_EQ(tail[2], " String with free parameters: ( 0, 0, a )");
  EXPECT_EQ(tail[3], " Resulting integer codes:      0     0    21");
  EXPECT_EQ(tail[4], " Final codes:       0.000000      0.000000    211.000000");
  EXPECT_EQ(tail[5], " Constrained Moment:       0.000000      0.000000      4.000000");

  moment = {0.3f, -0.2f, 4.0f};
  codes = {1, 1, 1};
  Get_Moment_Constraints(RealVec3{0.1f, 0.2f, 0.3f}, moment, g, counter, codes);
  EXPECT_FLOAT_EQ(codes(1), 221.0f);
  EXPECT_FLOAT_EQ(codes(3), 241.0f);
  EXPECT_EQ(counter, 24);
}

}  // namespace
}  // namespace zorl
