// Texts of magnetic operators, transformations, fraction vectors, linear
// expressions, setting changes, operator products, u,v,w rotations and
// symmetry codes, against the texts the module's users read and write.
#include <gtest/gtest.h>

#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "crystlib/symmetry/tests/symmetry_test_support.h"

namespace symmetry2_test {
namespace {

TEST(MagOpSymbol, BothFormsAndTimeReversalOfTheTabulatedOperators) {
  struct Case {
    IntMat3 r;
    RealVec3 t;
    IntMat3 m;
    const char* bracketed;
    const char* moment;
    int reversal;
  };
  const IntMat3 two_z = rows({-1, 0, 0, 0, -1, 0, 0, 0, 1});
  const IntMat3 three = rows({0, -1, 0, 1, -1, 0, 0, 0, 1});
  const Case cases[] = {
      {identity(), vec(0, 0, 0), identity(), "(x,y,z;u,v,w)", "x,y,z mx,my,mz +1", 1},
      {identity(), vec(0, 0, 0), minus(identity()), "(x,y,z;-u,-v,-w)", "x,y,z -mx,-my,-mz -1", -1},
      {minus(identity()), vec(0, 0, 0), identity(), "(-x,-y,-z;u,v,w)", "-x,-y,-z mx,my,mz +1", 1},
      {two_z, vec(0, 0, 0.5f), two_z, "(-x,-y,z+1/2;-u,-v,w)", "-x,-y,z+1/2 -mx,-my,mz +1", 1},
      {two_z, vec(0, 0, 0.5f), minus(two_z), "(-x,-y,z+1/2;u,v,-w)", "-x,-y,z+1/2 mx,my,-mz -1", -1},
      {three, vec(0, 0, 1.0f / 3), three, "(-y,x-y,z+1/3;-v,u-v,w)", "-y,x-y,z+1/3 -my,mx-my,mz +1", 1},
      {identity(), vec(0.5f, 0.5f, 0), minus(identity()), "(x+1/2,y+1/2,z;-u,-v,-w)",
       "x+1/2,y+1/2,z -mx,-my,-mz -1", -1},
  };
  for (const Case& c : cases) {
    std::string text;
    int32_t reversal = 0;
    Mag_Op_Symbol(c.r, c.m, c.t, text, std::nullopt, &reversal);
    EXPECT_EQ(text, c.bracketed);
    EXPECT_EQ(reversal, c.reversal) << c.bracketed;
    text.clear();
    // The moment form follows the presence of the flag, not its value.
    Mag_Op_Symbol(c.r, c.m, c.t, text, false);
    EXPECT_EQ(text, c.moment);
  }
}

TEST(MagOpSymbol, EmptyComponentsBecomeZeroAndShortTextsAreCut) {
  std::string text;
  Mag_Op_Symbol(rows({1, 0, 0, 0, 0, 0, 0, 0, 1}), IntMat3{}, vec(0, 0, 0), text);
  EXPECT_EQ(text, "(x,0,z;0,0,0)");
  text.clear();
  Mag_Op_Symbol(rows({0, 0, 0, 0, 1, 0, 0, 0, 0}), identity(), vec(0, 0, 0), text);
  EXPECT_EQ(text, "(0,y,0;u,v,w)");
  text.clear();
  Mag_Op_Symbol(rows({0, 0, 0, 0, 0, 0, 0, 0, 1}), identity(), vec(0, 0, 0), text);
  EXPECT_EQ(text, "(0,0,z;u,v,w)");
  std::string cut(20, ' ');
  Mag_Op_Symbol(identity(), minus(identity()), vec(0.5f, 0.5f, 0), cut);
  EXPECT_EQ(cut, "(x+1/2,y+1/2,z;-u,-v");
  text.clear();
  Mag_Op_Symbol(identity(), identity(), vec(1.0f, -0.25f, 0), text);
  EXPECT_EQ(text, "(x+1,y-1/4,z;u,v,w)");
}

TEST(TransformationText, BothFormsAndRows) {
  std::string text;
  Transformation_Text(identity(), vec(0, 0, 0), text);
  EXPECT_EQ(text, "(0,0,0; a,b,c)");
  text.clear();
  Transformation_Text(identity(), vec(0, 0, 0), text, true);
  EXPECT_EQ(text, "(a,b,c; 0,0,0)");
  const IntMat3 m = rows({1, 1, 0, -1, 1, 0, 0, 0, 2});
  text.clear();
  Transformation_Text(m, vec(0.5f, 0, -0.25f), text);
  EXPECT_EQ(text, "(1/2,0,-1/4; a+b,-a+b,2c)");
  text.clear();
  Transformation_Text(m, vec(0.5f, 0, -0.25f), text, false);
  EXPECT_EQ(text, "(a+b,-a+b,2c; 1/2,0,-1/4)");
  text.clear();
  Transformation_Text(rows({2, -1, 0, 0, 0, 0, 0, 0, -1}), vec(0, 0, 0), text, true);
  EXPECT_EQ(text, "(2a-b,,-c; 0,0,0)");
  // Cut at the caller's 30 characters.
  std::string cut(30, ' ');
  Transformation_Text(rows({2, 1, 0, -1, 2, 0, 0, 0, 2}), vec(1.0f / 3, 2.0f / 3, 0.125f), cut, true);
  EXPECT_EQ(cut, "(2a+b,-a+2b,2c; 1/3,2/3,1/8)  ");
  std::string longer;
  Transformation_Text(rows({2, 1, 0, -1, 2, 0, 0, 0, 2}), vec(1.0f / 3, 2.0f / 3, -0.125f), longer, true);
  ASSERT_EQ(longer, "(2a+b,-a+2b,2c; 1/3,2/3,-1/8)");
  std::string thirty(27, ' ');
  Transformation_Text(rows({2, 1, 0, -1, 2, 0, 0, 0, 2}), vec(1.0f / 3, 2.0f / 3, -0.125f), thirty, true);
  EXPECT_EQ(thirty, longer.substr(0, 27));
}

TEST(FractionVectorText, PositiveComponentsKeepALeadingBlank) {
  const std::pair<RealVec3, const char*> cases[] = {
      {vec(0.5f, 0, -0.25f), "( 1/2,0,-1/4)"},
      {vec(0, 0, 0), "(0,0,0)"},
      {vec(1.0f / 3, 2.0f / 3, 0.1234f), "( 1/3, 2/3, 0.1234)"},
      {vec(1, -2, 1.5f), "( 1,-2, 3/2)"},
  };
  for (const auto& [v, expected] : cases) {
    std::string text;
    Fraction_Vector_Text(v, text);
    EXPECT_EQ(text, expected);
  }
}

TEST(LinearSymbolFromRow, ExpressionsThatTheSettingReaderReadsBack) {
  std::string text;
  Linear_Symbol_From_Row(real_rows({1, 0, 0, 0, 1, 0, 0, 0, 1}), text, 'a', 'b', 'c');
  EXPECT_EQ(text, "a,b,c");
  text.clear();
  const RealMat3 half = real_rows({0.5f, -0.5f, 0, 0.5f, 0.5f, 0, 0, 0, 1});
  Linear_Symbol_From_Row(half, text, 'a', 'b', 'c');
  EXPECT_EQ(text, "a/2-b/2,a/2+b/2,c");
  text.clear();
  const RealMat3 mixed = real_rows({2, 0, -1, 0, 1.5f, 0, -1, -1, 0});
  Linear_Symbol_From_Row(mixed, text, 'a', 'b', 'c');
  EXPECT_EQ(text, "2a-c,3b/2,-a-b");
  // Round trip through the reader.
  RealMat3 back{};
  Triple origin{};
  Setting_From_Text(text + ";0,0,0", back, origin);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_FLOAT_EQ(back(i, j), mixed(i, j)) << i << "," << j;
}

TEST(SettingChangeText, AxesAndOriginWithBothConventions) {
  struct Case {
    RealMat3 m;
    RealVec3 origin;
    const char* expected;
  };
  const Case cases[] = {
      {real_rows({1, 0, 0, 0, 1, 0, 0, 0, 1}), vec(0, 0, 0), "a'=a, b'=b, c'=c  -> Origin: (0,0,0)"},
      {real_rows({1, 1, 0, -1, 1, 0, 0, 0, 1}), vec(0.5f, 0, 0), "a'=a+b, b'=-a+b, c'=c  -> Origin: (1/2,0,0)"},
      {real_rows({0.5f, 0.5f, 0, -0.5f, 0.5f, 0, 0, 0, 2}), vec(0, 0, 0),
       "a'=a/2+b/2, b'=-a/2+b/2, c'=2c  -> Origin: (0,0,0)"},
      {real_rows({1, 2, 0, 0, 1, -1, 0, 0, 0}), vec(0, 0.25f, 0), "a'=a+2b, b'=b-c, c'=0  -> Origin: (0,1/4,0)"},
      {real_rows({0.9999f, 0, 0, 0, 1, 0, 0, 0, 1}), vec(0, 0, 0), "a'=a, b'=b, c'=c  -> Origin: (0,0,0)"},
      {real_rows({1.5f, 0, 0, 0, 1, 0, 0, 0, -2.0f / 3}), vec(0, 0, 0),
       "a'=3a/2, b'=b, c'=-2c/3  -> Origin: (0,0,0)"},
      {real_rows({5.5f, 0, 1.0f / 3, 0, 1, 0, 0, 0, 1}), vec(0, 0, 0),
       "a'=11a/2+c/3, b'=b, c'=c  -> Origin: (0,0,0)"},
      {RealMat3{}, vec(0, 0, 0), "a'=0, b'=0, c'=0  -> Origin: (0,0,0)"},
  };
  for (const Case& c : cases) {
    std::string text;
    Setting_Change_Text(c.m, c.origin, text);
    EXPECT_EQ(text, c.expected);
  }
  // Columns are the axes only for "it", "IT" and texts starting with them.
  const RealMat3 columns = real_rows({1, -1, 0, 1, 1, 0, 0, 0, 1});
  for (const char* opt : {"it", "IT", "ITA"}) {
    std::string text;
    Setting_Change_Text(columns, vec(0, 0, 0), text, std::string_view(opt));
    EXPECT_EQ(text, "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,0)") << opt;
  }
  for (const char* opt : {"It", "iT"}) {
    std::string text;
    Setting_Change_Text(columns, vec(0, 0, 0), text, std::string_view(opt));
    EXPECT_EQ(text, "a'=a-b, b'=a+b, c'=c  -> Origin: (0,0,0)") << opt;
  }
  std::string cut(12, ' ');
  Setting_Change_Text(real_rows({1, 0, 0, 0, 1, 0, 0, 0, 1}), vec(0, 0, 0), cut);
  EXPECT_EQ(cut, "a'=a, b'=b, ");
}

TEST(OpSymbolProduct, OrderAndReduction) {
  struct Case {
    const char* op1;
    const char* op2;
    std::optional<bool> reduce;
    const char* expected;
  };
  const Case cases[] = {
      {"x+1/2,y,z", "x+1/2,y,z", std::nullopt, "x,y,z"},
      {"x+1/2,y,z", "x+1/2,y,z", false, "x+1,y,z"},
      {"-y,x,z", "-y,x,z", std::nullopt, "-x,-y,z"},
      {"-x,-y,z", "x+1/2,y+1/2,z", true, "-x+1/2,-y+1/2,z"},
      {"-x,-y,z", "x+1/2,y+1/2,z", false, "-x-1/2,-y-1/2,z"},
      {"y,x,z", "-y,x,z", std::nullopt, "x,-y,z"},
      {"-y,x,z", "y,x,z", std::nullopt, "-x,y,z"},
  };
  for (const Case& c : cases) {
    std::string text;
    Op_Symbol_Product(c.op1, c.op2, text, c.reduce);
    EXPECT_EQ(text, c.expected) << c.op1 << " * " << c.op2;
  }
}

TEST(ReadUvwRotation, RowsValueAndErrors) {
  struct Case {
    const char* text;
    IntMat3 rotation;
    float value;
    const char* message;  // nullptr: no error
  };
  const Case cases[] = {
      {"-u,v,-w,0.5", rows({-1, 0, 0, 0, 1, 0, 0, 0, -1}), 0.5f, nullptr},
      {"MSYM  u,-v,w,-1", rows({1, 0, 0, 0, -1, 0, 0, 0, 1}), -1.0f, nullptr},
      {"v,u,w,0", rows({0, 1, 0, 1, 0, 0, 0, 0, 1}), 0.0f, nullptr},
      {"u,v,w", rows({1, 0, 0, 0, 1, 0, 0, 1, 0}), 0.0f, nullptr},
      {"u*v,w,0", identity(), 0.0f, nullptr},
      {"u,u,w,0", rows({1, 0, 0, 1, 0, 0, 0, 0, 1}), 0.0f, nullptr},
      {"", IntMat3{}, 0.0f, " Blank operator field "},
      {"u,,w,0", rows({1, 0, 0, 0, 0, 0, 0, 0, 0}), 0.0f, " Blank operator field u,,w,0"},
      {"u,2v,w,0", rows({1, 0, 0, 0, 0, 0, 0, 0, 0}), 0.0f, " Invalid character... 2 in Sym. Op."},
  };
  for (const Case& c : cases) {
    IntMat3 r = rows({9, 9, 9, 9, 9, 9, 9, 9, 9});
    float value = 7.0f;
    Read_Uvw_Rotation(c.text, r, value);
    EXPECT_EQ(r, c.rotation) << c.text;
    EXPECT_FLOAT_EQ(value, c.value) << c.text;
    EXPECT_EQ(Symmetry_Error, c.message != nullptr) << c.text;
    if (c.message) { EXPECT_EQ(rt::trim(Symmetry_Error_Message), rt::trim(c.message)) << c.text; }
  }
  IntMat3 r{};
  float value = 0.0f;
  Read_Uvw_Rotation("u,u,w,0", r, value, true);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(rt::trim(Symmetry_Error_Message), " The above operator is wrong u,u,w,0");
}

TEST(SymmetryCode, MakingTheTabulatedCodes) {
  struct Case {
    int32_t op;
    RealVec3 t;
    const char* code;
  };
  const Case cases[] = {
      {1, vec(0, 0, 0), ""},           {1, vec(1, 0, 0), "_1.655"},      {2, vec(0, 0, 0), "_2"},
      {2, vec(0, 1, 0), "_2.565"},     {3, vec(-1, 0, -1), "_3.454"},    {2, vec(0, 6, 0), "_2.5*5"},
      {2, vec(0, -6, 0), "_2.5*5"},    {12, vec(0.5f, -0.5f, 0), "_12.645"},
      {192, vec(0, 1, 0), "_192.565"}, {0, vec(1, 0, 0), ""},             {-3, vec(0, 0, 0), ""},
      {1000, vec(0, 0, 0), "_***"},
  };
  for (const Case& c : cases) {
    std::string code(8, ' ');
    Symmetry_Code_Text(c.op, c.t, code);
    EXPECT_EQ(rt::trim(code), c.code) << c.op;
  }
}

TEST(SymmetryCode, ReadingCodesWithAndWithoutLabels) {
  struct Case {
    const char* code;
    int32_t op;
    RealVec3 t;
  };
  const Case cases[] = {
      {"O1_2.565", 2, vec(0, 1, 0)}, {"_7", 7, vec(0, 0, 0)},     {"", 1, vec(0, 0, 0)},
      {"_3.454", 3, vec(-1, 0, -1)}, {"_1.5655", 1, vec(51, 0, 0)}, {"4.655", 4, vec(1, 0, 0)},
      {"O_1_2", 1, vec(0, 0, 0)},  // the second underscore makes the number unreadable
  };
  for (const Case& c : cases) {
    int32_t op = -9;
    RealVec3 t = vec(9, 9, 9);
    Read_Symmetry_Code(c.code, op, t);
    EXPECT_EQ(op, c.op) << c.code;
    EXPECT_EQ(t, c.t) << c.code;
  }
}

}  // namespace
}  // namespace symmetry2_test
