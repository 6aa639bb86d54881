// Changes between the setting conventions of the convention table: the
// tabulated examples, the round trip X -> Y -> X for every group whose
// transformations have determinant +-1, refusal of cell-changing ones, and
// the inverse of an operator.
#include <gtest/gtest.h>

#include <map>

#include "crystlib/symmetry/tests/symmetry_test_support.h"
#include "crystlib/tables/zorl_spacegroup_tables.h"

namespace symmetry2_test {
namespace {

// Every ordered pair of two different codes is tried per group, which is 20 changes for each of
// the 230 groups and 4600 in all. IT is the one code that table_determinant answers without
// reading the table.
const char* const Conventions[5] = {"IT", "ML", "KO", "BC", "ZA"};

// The check is an EXPECT because an ASSERT cannot leave a function that returns a value. A group
// that failed to build is therefore still returned after the failure is recorded.
SPACE_GROUP_TYPE numbered(int n) {
  SPACE_GROUP_TYPE g;
  Set_SpaceGroup(std::to_string(n), g);
  EXPECT_FALSE(Symmetry_Error) << n << ": " << rt::trim(Symmetry_Error_Message);
  return g;
}

// Operators count from 1, and their order is kept, so comparing two results also compares the
// operator order.
std::vector<std::string> texts(const SPACE_GROUP_TYPE& g) {
  std::vector<std::string> out;
  for (int k = 1; k <= g.Multiplicity; ++k) out.push_back(rt::trim(g.Op_Texts(k)));
  return out;
}

// Determinant of the table's transformation of convention `code` for group n.
int table_determinant(int n, const std::string& code) {
  if (code == "IT") return 1;
  // A code other than IT, ML, KO or BC ends up at the ZA field.
  const Convention_Field f = code == "ML" ? Convention_ML : code == "KO" ? Convention_KO
                           : code == "BC" ? Convention_BC : Convention_ZA;
  IntMat3 r{};
  RealVec3 t{};
  // Fields give a 1-based first column and a width, hence the last column first + width - 1. The
  // final argument turns the operator check off, so the matrix is read for its determinant alone.
  Read_Symmetry_Op(rt::adjustl(rt::sub(Convention_Table(n), f.first, f.first + f.width - 1)), 1, r, &t, false);
  return Determinant_Int3(r);
}

// The symmetry module keeps its error flag, message and convention table as shared state. The
// table is filled after the reset in each test, since table_determinant reads it directly.
class ConventionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_symmetry_module();
    Fill_Convention_Table();
  }
};

TEST_F(ConventionTest, TabulatedExamplesAndTexts) {
  SPACE_GROUP_TYPE g = numbered(11);
  const std::map<std::string, std::string> ko = {
      {"x,y,z", "x,y,z"}, {"-x,y+1/2,-z", "-x,-y,z+1/2"}, {"-x,-y,-z", "-x,-y,-z+1/2"}, {"x,-y+1/2,z", "x,y,-z"}};
  // The texts are copied first because Setting_Change_Conv rewrites g in place.
  const std::vector<std::string> before = texts(g);
  std::string text, second;
  // With M = -z,x,-y+1/4 the expected texts are M S M^-1. For S = -x,y+1/2,-z, the inverse M^-1
  // gives y,-z+1/4,-x, S turns that into -y,-z+3/4,x, and M gives -x,-y,z-1/2, which reduces to
  // -x,-y,z+1/2.
  Setting_Change_Conv("IT", "KO", g, text, second);
  ASSERT_FALSE(Symmetry_Error) << rt::trim(Symmetry_Error_Message);
  EXPECT_EQ(rt::trim(g.Setting_Type), "Changed from IT to KO");
  EXPECT_EQ(rt::trim(rt::adjustl(text)), "-z,x,-y+1/4");
  EXPECT_EQ(rt::trim(second), "x,y+1/4,z");
  ASSERT_EQ(before.size(), 4u);
  for (size_t k = 0; k < before.size(); ++k) EXPECT_EQ(rt::trim(g.Op_Texts(static_cast<int>(k) + 1)), ko.at(before[k]));

  g = numbered(4);
  const std::vector<std::string> p21 = texts(g);
  // Codes may be given in lower case; the setting text still reports them in capitals.
  Setting_Change_Conv("it", "ml", g, text, second);
  EXPECT_EQ(rt::trim(g.Setting_Type), "Changed from IT to ML");
  for (size_t k = 0; k < p21.size(); ++k)
    if (p21[k] == "-x,y+1/2,-z") { EXPECT_EQ(rt::trim(g.Op_Texts(static_cast<int>(k) + 1)), "-x,-y,z+1/2"); }

  // Between two further conventions with origin shifts the identity stays.
  g = numbered(11);
  Setting_Change_Conv("ML", "KO", g, text, second);
  ASSERT_FALSE(Symmetry_Error);
  EXPECT_EQ(rt::trim(g.Op_Texts(1)), "x,y,z");
  EXPECT_EQ(rt::trim(rt::adjustl(text)), "-z,x,-y+1/4");

  // Equal codes change only the setting text; P1 keeps its operators.
  g = numbered(2);
  const std::vector<std::string> p1bar = texts(g);
  Setting_Change_Conv("KO", "ko", g, text, second);
  EXPECT_EQ(rt::trim(g.Setting_Type), "Changed from KO to KO");
  EXPECT_EQ(texts(g), p1bar);
  EXPECT_EQ(rt::trim(second), "");
  g = numbered(1);
  Setting_Change_Conv("BC", "ZA", g, text, second);
  EXPECT_EQ(texts(g), std::vector<std::string>{"x,y,z"});
}

TEST_F(ConventionTest, TranslationsRoundedToTwentyFourthsAndReduced) {
  SPACE_GROUP_TYPE g = numbered(1);
  // The translation is planted in the operator itself. In 24ths it is 2.4, -6 and 36; rounding and
  // reducing modulo 24 gives 2, 18 and 12, so 1/12, 3/4 and 1/2.
  g.Ops(1).Translation = vec(0.1f, -0.25f, 1.5f);
  std::string text, second;
  Setting_Change_Conv("IT", "ML", g, text, second);
  ASSERT_FALSE(Symmetry_Error);
  EXPECT_EQ(rt::trim(g.Op_Texts(1)), "x+1/12,y+3/4,z+1/2");
}

TEST_F(ConventionTest, FailuresLeaveTheOperators) {
  SPACE_GROUP_TYPE g = numbered(11);
  const std::vector<std::string> before = texts(g);
  std::string text, second;
  Setting_Change_Conv(" ", "KO", g, text, second);
  EXPECT_EQ(rt::trim(Symmetry_Error_Message), " Blank Option");
  SPACE_GROUP_TYPE none;
  Setting_Change_Conv("IT", "KO", none, text, second);
  EXPECT_EQ(rt::trim(Symmetry_Error_Message), " Space Group Not Defined...");
  // An unknown target fails only at the inversion, after the setting text has been rewritten. A
  // caller has to look at Symmetry_Error, because Setting_Type reads as changed although the
  // operators are not.
  Setting_Change_Conv("IT", "XX", g, text, second);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(rt::trim(Symmetry_Error_Message), "Inversion Matrix Failed");
  EXPECT_EQ(rt::trim(g.Setting_Type), "Changed from IT to XX");
  EXPECT_EQ(texts(g), before);
  // An unknown source leaves the change the identity.
  Setting_Change_Conv("XX", "KO", g, text, second);
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(texts(g), before);
  EXPECT_EQ(rt::trim(second), "x,y,z");
}

TEST_F(ConventionTest, EveryConventionAndBackIsTheIdentityForUnimodularTransformations) {
  int round_trips = 0, refused = 0;
  for (int n = 1; n <= 230; ++n) {
    const SPACE_GROUP_TYPE start = numbered(n);
    std::vector<std::string> normalised;
    {
      // The scope keeps this copy apart from the pair loop; start itself stays untouched so that
      // every pair begins from the same operators.
      SPACE_GROUP_TYPE g = start;
      std::string t1, t2;
      Setting_Change_Conv("IT", "IT", g, t1, t2);
      normalised = texts(g);
    }
    for (const char* x : Conventions) {
      for (const char* y : Conventions) {
        if (std::string(x) == y) continue;
        const int dx = table_determinant(n, x), dy = table_determinant(n, y);
        SPACE_GROUP_TYPE g = start;
        std::string t1, t2;
        // The operators of start are simply taken to be in convention x. The round trip needs only
        // that the two changes cancel, not that the group really stands in that setting.
        Setting_Change_Conv(x, y, g, t1, t2);
        if (std::abs(dx) != 1 || std::abs(dy) != 1) {
          // A change of cell is refused with the operators as they were.
          EXPECT_TRUE(Symmetry_Error) << n << " " << x << "->" << y;
          EXPECT_NE(rt::trim(Symmetry_Error_Message).find("change of cell"), std::string::npos);
          EXPECT_EQ(texts(g), texts(start)) << n;
          ++refused;
          continue;
        }
        ASSERT_FALSE(Symmetry_Error) << n << " " << x << "->" << y << rt::trim(Symmetry_Error_Message);
        Setting_Change_Conv(y, x, g, t1, t2);
        ASSERT_FALSE(Symmetry_Error) << n;
        // Translations come back reduced into [0, 1) at 1/24 steps.
        std::vector<std::string> back = texts(g), expected;
        for (int k = 1; k <= start.Multiplicity; ++k) {
          RealVec3 t = start.Ops(k).Translation;
          for (int i = 1; i <= 3; ++i) {
            // In C++ the remainder keeps the sign of the dividend, so 24 is added before the
            // second one. For -1/3: lround gives -8, the remainder is -8, plus 24 is 16, and 16/24
            // is 2/3. A translation of 1 gives 24, then 0.
            const long u = ((std::lround(24.0f * t(i)) % 24) + 24) % 24;
            t(i) = static_cast<float>(u) / 24.0f;
          }
          expected.push_back(Op_Symbol_From_Matrix(start.Ops(k).Rotation, t));
        }
        EXPECT_EQ(back, expected) << n << " " << x << "->" << y << "->" << x;
        ++round_trips;
      }
    }
    EXPECT_EQ(normalised, texts(start)) << n << ": equal codes change no operator";
  }
  // Each pair counts in one of the two totals. The lower bound keeps the test from passing when
  // misread determinants send nearly all pairs into the refused branch.
  EXPECT_GT(round_trips, 3000);
  EXPECT_GT(refused, 0);
}

TEST(InvertSymmetryOp, InverseAndSingularRotation) {
  reset_symmetry_module();
  IntMat3 r{}, ri{};
  RealVec3 t{}, ti{};
  Read_Symmetry_Op("-z,x,-y+1/4", 1, r, &t, false);
  // Putting y,-z+1/4,-x into -z,x,-y+1/4 gives x, y and -(-z+1/4)+1/4 = z, which confirms the
  // expected inverse.
  Invert_Symmetry_Op(r, t, ri, ti);
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(Op_Symbol_From_Matrix(ri, ti), "y,-z+1/4,-x");
  // ri still holds the previous inverse here, so the zero matrix expected below shows that a
  // failed inversion overwrites its result.
  Invert_Symmetry_Op(IntMat3{}, t, ri, ti);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(rt::trim(Symmetry_Error_Message), "Inversion Matrix Failed");
  EXPECT_EQ(ri, IntMat3{});
}

}  // namespace
}  // namespace symmetry2_test
