// Operator symbols and settings: reading linear expressions, triples and
// settings, writing fractions, vectors, translations and operator symbols,
// and the round trips between the two directions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"

namespace zorl {
namespace {

// The static helpers hand the writers a blank string that already has its full length, because the
// writers fill the room they are given and do not enlarge it, and then trim the padding so that
// the tests can compare plain texts.
class Symbols : public ::testing::Test {
 protected:
  void SetUp() override {
    Str_Error_State.reset();
    Math_Tolerance.reset();
  }
  std::string message() const { return rt::trim(Str_Error_State.message); }
  // Values are given row by row, while Matrix3 counts its rows and columns from 1. The list must
  // hold nine values, since the iterator moves on without a check against the end.
  static Matrix3 rows(std::initializer_list<float> v) {
    Matrix3 m{};
    auto it = v.begin();
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) m(i, j) = *it++;
    return m;
  }
  // Takes its values in the same order as rows, so a list can be copied from one to the other. A
  // mismatch reports its row and column and the remaining entries are still compared.
  static void expect_matrix(const Matrix3& m, std::initializer_list<float> v) {
    auto it = v.begin();
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_FLOAT_EQ(m(i, j), *it++) << "(" << i << "," << j << ")";
  }
  // The three letters stand for the columns of the matrix in order, "xyz" for operators and "abc"
  // for settings.
  static std::string symbol(const Matrix3& m, const char* letters = "xyz") {
    std::string text(60, ' ');
    Symbol_From_Rows(m, letters[0], letters[1], letters[2], text);
    return rt::trim(text);
  }
  static std::string fraction(float x) {
    std::string t(20, ' ');
    Real_To_Fraction_Text(x, t);
    return rt::trim(t);
  }
  static std::string translation(float a, float b, float c) {
    Triple t{{a, b, c}};
    std::string text(40, ' ');
    Translation_To_Text(t, text);
    return rt::trim(text);
  }
  static std::string vector(float a, float b, float c) {
    Triple t{{a, b, c}};
    std::string text(40, ' ');
    Vector_To_Text(t, text);
    return rt::trim(text);
  }
};

// The text is what remains of a term once its letter is taken out, so a blank or a lone sign means
// a coefficient of 1 or -1, as in "x" and "-y".
TEST_F(Symbols, ReadCoefficient) {
  const struct {
    const char* text;
    float value;
  } cases[] = {{"   ", 1}, {"+", 1}, {"-", -1}, {"-1/2", -0.5f}, {".5", 0.5f}, {"3/2", 1.5f},
               {" 0.25 ", 0.25f}, {"1e-1", 0.1f}, {"2.", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FLOAT_EQ(Read_Coefficient(c.text), c.value);
    EXPECT_FALSE(Str_Error_State.error);
  }
  // A zero denominator is not treated as an illegal symbol: the division gives infinity and the
  // error flag stays down, so a caller cannot rely on the flag alone.
  EXPECT_EQ(Read_Coefficient("1/0"), std::numeric_limits<float>::infinity());
  EXPECT_FALSE(Str_Error_State.error);
  EXPECT_EQ(Read_Coefficient("a/2"), 0.0f);
  EXPECT_EQ(Str_Error_State.message.substr(0, 34), " The provided symbol is illegal: a");
  Str_Error_State.reset();
  EXPECT_EQ(Read_Coefficient("1/b"), 0.0f);
  EXPECT_EQ(Str_Error_State.message.substr(0, 34), " The provided symbol is illegal: b");
  // A second point is an error here, whereas GETNUM passes over it, and the message shows the
  // whole piece of text. The valid "1/2" that follows returns its value but leaves the flag set.
  EXPECT_EQ(Read_Coefficient("1.2.3"), 0.0f);
  EXPECT_EQ(Str_Error_State.message.substr(0, 38), " The provided symbol is illegal: 1.2.3");
  EXPECT_EQ(Read_Coefficient("1/2"), 0.5f);
  EXPECT_TRUE(Str_Error_State.error);  // no reset on entry
}

TEST_F(Symbols, ParseLinearSymbol) {
  // A coefficient may stand before the letter, behind it as a divisor, or both: 3x/2 is 1.5 and
  // 1/2x is 0.5. Terms without a letter, such as the 1/2 of x+1/2, are dropped without an error.
  const struct {
    const char* text;
    float c1, c2, c3;
  } cases[] = {
      {"x", 1, 0, 0},        {"-y", 0, -1, 0},      {"-x+y-z", -1, 1, -1}, {"x+1/2", 1, 0, 0},
      {"y/2-x", -1, 0.5f, 0}, {"2x", 2, 0, 0},      {"x/2", 0.5f, 0, 0},   {"-x/2", -0.5f, 0, 0},
      {"3x/2", 1.5f, 0, 0},  {"1/2x", 0.5f, 0, 0},  {"0.5y", 0, 0.5f, 0},  {"+x-1/2", 1, 0, 0},
      {"", 0, 0, 0},         {"-z+3/4", 0, 0, -1},  {"x-y+z+1/2", 1, -1, 1},  // four terms, none leading
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The outputs start at 9, so the zeros expected for absent letters must have been written by
    // the parser.
    float a = 9, b = 9, d = 9;
    Parse_Linear_Symbol(c.text, 'x', 'y', 'z', a, b, d);
    EXPECT_FLOAT_EQ(a, c.c1);
    EXPECT_FLOAT_EQ(b, c.c2);
    EXPECT_FLOAT_EQ(d, c.c3);
    EXPECT_FALSE(Str_Error_State.error);
  }
}

TEST_F(Symbols, ParseLinearSymbolFailures) {
  float a, b, c;
  // A repeated letter is refused and not added up: the first x keeps its coefficient 1 and the
  // message quotes the whole text. In "xy" the y is left over as the coefficient of x, so the
  // message names only "y" and x gets 0.
  Parse_Linear_Symbol("x+x", 'x', 'y', 'z', a, b, c);
  EXPECT_EQ(Str_Error_State.message.substr(0, 36), " The provided symbol is illegal: x+x");
  EXPECT_FLOAT_EQ(a, 1);
  Str_Error_State.reset();
  Parse_Linear_Symbol("xy", 'x', 'y', 'z', a, b, c);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(Str_Error_State.message.substr(0, 35), " The provided symbol is illegal: y ");
  Str_Error_State.reset();
  // A leading minus makes the fourth sign here; "x-y+z+1/2" in the test above also has four terms
  // but only three signs, and is read normally.
  Parse_Linear_Symbol("-x+y-z+1", 'x', 'y', 'z', a, b, c);  // four signs: nothing, no error
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 0.0f);
  EXPECT_EQ(c, 0.0f);
  EXPECT_FALSE(Str_Error_State.error);
  Str_Error_State.set("kept");
  Parse_Linear_Symbol("x", 'x', 'y', 'z', a, b, c);
  EXPECT_EQ(message(), "kept");  // no reset on entry
  // Letters are matched with their case.
  Str_Error_State.reset();
  Parse_Linear_Symbol("X", 'x', 'y', 'z', a, b, c);
  EXPECT_EQ(a, 0.0f);
}

TEST_F(Symbols, RowsFromSymbol) {
  Matrix3 m{};
  Rows_From_Symbol("x,y,z", 'x', 'y', 'z', m);
  expect_matrix(m, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  Rows_From_Symbol("-y, x-y, z", 'x', 'y', 'z', m);
  expect_matrix(m, {0, -1, 0, 1, -1, 0, 0, 0, 1});
  // The text behind the last comma goes to the third row, so with two parts the second row stays
  // zero. With no comma at all, as in "z" below, only the third row is filled.
  Rows_From_Symbol("x,y", 'x', 'y', 'z', m);
  expect_matrix(m, {1, 0, 0, 0, 0, 0, 0, 1, 0});
  Rows_From_Symbol("z", 'x', 'y', 'z', m);
  expect_matrix(m, {0, 0, 0, 0, 0, 0, 0, 0, 1});
  // The linear reader drops the constant terms of an operator.
  Rows_From_Symbol("x+1/2,-y,z", 'x', 'y', 'z', m);
  expect_matrix(m, {1, 0, 0, 0, -1, 0, 0, 0, 1});
  EXPECT_FALSE(Str_Error_State.error);
  Rows_From_Symbol("-b,a-b,c", 'a', 'b', 'c', m);
  expect_matrix(m, {0, -1, 0, 1, -1, 0, 0, 0, 1});
  Str_Error_State.set("old");
  Rows_From_Symbol("x,q,z", 'x', 'y', 'z', m);  // resets on entry; "q" is a constant term
  EXPECT_FALSE(Str_Error_State.error);
  expect_matrix(m, {1, 0, 0, 0, 0, 0, 0, 0, 1});
  // A stray letter passes as a constant term when it stands alone, but as a divisor of y it
  // belongs to a coefficient and is refused. The valid call that follows clears this error,
  // because Rows_From_Symbol resets the state on entry.
  Rows_From_Symbol("x,2y/q,z", 'x', 'y', 'z', m);
  EXPECT_EQ(message(), " The provided symbol is illegal: q");
  Rows_From_Symbol("x,y,z", 'x', 'y', 'z', m);
  EXPECT_FALSE(Str_Error_State.error);
}

TEST_F(Symbols, SettingFromText) {
  // Matrix and origin may come in either order, in capitals and inside brackets, and each form
  // must give the same identity with a zero origin.
  const char* identities[] = {"a,b,c;0,0,0", "0,0,0;a,b,c", "A,B,C;0,0,0", "(a,b,c;0,0,0)"};
  for (const char* text : identities) {
    SCOPED_TRACE(text);
    Matrix3 m{};
    Triple o{{9, 9, 9}};
    Setting_From_Text(text, m, o);
    EXPECT_FALSE(Str_Error_State.error);
    expect_matrix(m, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_EQ(o(1), 0.0f);
    EXPECT_EQ(o(2), 0.0f);
    EXPECT_EQ(o(3), 0.0f);
  }
  Matrix3 m{};
  Triple o{};
  Setting_From_Text("-b,a-b,c;1/2,0,1/4", m, o);
  expect_matrix(m, {0, -1, 0, 1, -1, 0, 0, 0, 1});
  EXPECT_FLOAT_EQ(o(1), 0.5f);
  EXPECT_FLOAT_EQ(o(3), 0.25f);
  // The last argument replaces the usual letters and separator: its first three characters name
  // the axes and the fourth, here a colon, divides the matrix from the origin. Blanks within the
  // origin do no harm.
  Setting_From_Text("x,y,z:0, 1/2, 0", m, o, "xyz:");
  EXPECT_FALSE(Str_Error_State.error);
  EXPECT_FLOAT_EQ(o(2), 0.5f);
  Setting_From_Text("a,b,c;0,,0", m, o);
  EXPECT_FLOAT_EQ(o(2), 1.0f);  // an empty component reads as 1
}

TEST_F(Symbols, SettingFromTextFailures) {
  // The odd starting values show what each failure leaves alone. Without a separator neither
  // output is touched, and with only two origin components the origin keeps its 5.
  Matrix3 m = rows({7, 7, 7, 7, 7, 7, 7, 7, 7});
  Triple o{{5, 5, 5}};
  Setting_From_Text("a,b,c", m, o);
  EXPECT_EQ(rt::trim(Str_Error_State.message),
            " No appropriate separator (;) is present in the input string:a,b,c");
  EXPECT_EQ(m(1, 1), 7.0f);  // untouched
  EXPECT_EQ(o(1), 5.0f);

  Setting_From_Text("a,b,c;0,0", m, o);
  EXPECT_EQ(rt::trim(Str_Error_State.message), " Bad origin setting...: 0,0");
  EXPECT_EQ(o(1), 5.0f);

  // Here the origin has three components but one is unreadable. Unlike in the case before, the
  // origin has already been written and comes back as zeros, and the message wraps the one from
  // the coefficient reader.
  Setting_From_Text("a,b,c;x,0,0", m, o);
  EXPECT_EQ(rt::trim(Str_Error_State.message),
            " Bad origing setting...:  The provided symbol is illegal: x :: x,0,0");
  EXPECT_EQ(o(1), 0.0f);
  EXPECT_EQ(o(2), 0.0f);

  // The origin is put back to 5 because the case before zeroed it. An illegal matrix must leave it
  // alone, even though the origin text itself is valid.
  o = Triple{{5, 5, 5}};
  Setting_From_Text("a,b,c/q;0,0,0", m, o);
  EXPECT_EQ(rt::trim(Str_Error_State.message),
            " Bad matrix setting...:  The provided symbol is illegal: q");
  EXPECT_EQ(o(1), 5.0f);
}

TEST_F(Symbols, PositionFinders) {
  // Positions count from 1, as in Fortran, and the size of the list is the largest number of
  // positions that can be returned.
  std::vector<int32_t> pos(5, 0);
  int32_t n = -1;
  Find_Char_Positions("a,\"b,c\",d", ',', n, pos);  // commas at 2, 5, 8; quotes at 3 and 7
  ASSERT_EQ(n, 2);
  EXPECT_EQ(pos[0], 2);
  EXPECT_EQ(pos[1], 8);
  Find_Char_Positions("a,b\"c,d", ',', n, pos);  // an unclosed span runs to the end
  EXPECT_EQ(n, 1);
  // Matches may overlap: "aa" is found at 1 and again at 2 in "aaab", so the search moves on by
  // one character and not by the length of the match.
  Find_Substring_Positions("aaab", "aa", n, pos);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(pos[0], 1);
  EXPECT_EQ(pos[1], 2);
  Find_Substring_Positions("a\"aa\"", "aa", n, pos);  // quoted spans are not skipped
  EXPECT_EQ(n, 1);
  std::vector<int32_t> two(2, 0);
  Find_Char_Positions(",,,,", ',', n, two);
  EXPECT_EQ(n, 2);  // no more than the list holds
  Find_Substring_Positions("abc", "  ", n, pos);
  EXPECT_EQ(n, 3);  // an all-blank substring matches everywhere
}

TEST_F(Symbols, FractionTexts) {
  // A value within the tolerance of a fraction is written as that fraction, so 1.000001 becomes
  // +1. Others get four decimals: 0.04 is 1/25, but that denominator is not among those tried.
  // Whole numbers have three columns after the plus sign, or four with their minus, before
  // asterisks take over.
  const struct {
    float x;
    const char* text;
  } cases[] = {
      {0.5f, "+1/2"},    {-0.5f, "-1/2"},       {0.75f, "+3/4"},        {2.5f, "+5/2"},
      {0.1f, "+1/10"},   {11.0f / 12, "+11/12"}, {13.0f / 24, "+13/24"}, {0.04f, "+0.0400"},
      {0.0f, "0"},       {1.000001f, "+1"},     {1234.0f, "+***"},      {-2.0f, "-2"},
      {-1000.0f, "****"}, {0.1234f, "+0.1234"}, {-0.1234f, "-0.1234"},
      {1.0f / 3 + 2e-6f, "+1/3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(fraction(c.x), c.text);
  }
  std::string small(3, ' ');
  Real_To_Fraction_Text(0.5f, small);
  EXPECT_EQ(small, "+1/");
  // The tolerance in force at the call decides.
  Set_Epsilon(0.01f);
  // 0.505 is 0.005 away from 1/2, inside the tolerance of 0.01 but far outside the default one.
  // The reset is needed before the same value can show its decimal form.
  EXPECT_EQ(fraction(0.505f), "+1/2");
  Reset_Epsilon();
  EXPECT_EQ(fraction(0.505f), "+0.5050");
}

// Both writers drop the plus sign of each component but differ in the fractions they know: 1/10
// and 1/12 stay fractions in a translation and become 0.100 and 0.083 in a vector. Overflowing
// numbers keep their asterisks, so 123 leaves "**" once its sign is gone.
TEST_F(Symbols, TranslationAndVectorTexts) {
  EXPECT_EQ(translation(0, 0, 0), "(0,0,0)");
  EXPECT_EQ(translation(0.5f, 0.5f, 0.5f), "(1/2,1/2,1/2)");
  EXPECT_EQ(translation(-1.0f / 12, 0, 13.0f / 24), "(-1/12,0,13/24)");
  EXPECT_EQ(translation(1.0f / 3, 2.0f / 3, 0.1234f), "(1/3,2/3,0.1234)");
  EXPECT_EQ(translation(0.1f, 0, -1.0f / 12), "(1/10,0,-1/12)");
  EXPECT_EQ(vector(0.5f, -0.25f, 1), "(1/2,-1/4,1)");
  EXPECT_EQ(vector(0.1234f, -0.1234f, 0), "(0.123,-0.1234,0)");
  EXPECT_EQ(vector(0.1f, 12, -2), "(0.100,12,-2)");
  EXPECT_EQ(vector(123, -123, 1.0f / 12), "(**,***,0.083)");
}

TEST_F(Symbols, SymbolFromRows) {
  // A coefficient of 1 or -1 leaves just the letter and its sign, a fraction puts its numerator
  // before the letter and its denominator behind it, as in 3y/2, and a row of zeros gives an empty
  // part between the commas.
  const struct {
    std::initializer_list<float> m;
    const char* text;
  } cases[] = {
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, "x,y,z"},
      {{0, -1, 0, 1, -1, 0, 0, 0, 1}, "-y,x-y,z"},
      {{0.5f, 0, 0, 0, 1.5f, 0, 0, 0, -1}, "x/2,3y/2,-z"},
      {{2, 1, 0, -1, -1, 0, 0, 0, 0}, "2x+y,-x-y,"},
      {{1, 0, -1, 0, 1, 0, -1, 0, -1}, "x-z,y,-x+-z"},  // only the first "+-" loses its "+"
      {{1, 1, 1, 0, 0, 1, 1, 0, 0}, "x+y+z,z,x"},
      {{-0.5f, 1.0f / 12, 0, 0, 0, -11.0f / 12, 2, 0, 3}, "-x/2+y/12,-11z/12,2x+3z"},
      {{1, -0.000001f, 1, 0, 1, 0, 0, 0, 1}, "x+z,y,z"},  // a tiny negative entry keeps the "+"
      {{0.1234f, 1, 0, 0, 1, 0, 0, 0, 1}, "0.1234x+y,y,z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(symbol(rows(c.m)), c.text);
  }
  EXPECT_EQ(symbol(rows({0, -1, 0, 1, -1, 0, 0, 0, 1}), "abc"), "-b,a-b,c");
}

TEST_F(Symbols, RotationPartsRoundTrip) {
  // Every matrix with entries from -1, 0, 1 on a sample of rows, plus
  // fractional ones: the written symbol reads back as the same rows.
  const float values[] = {-1, 0, 1, 0.5f, -1.5f, 2, 1.0f / 3, -2.0f / 3, 0.25f};
  int checked = 0;
  for (int a = 0; a < 9; ++a)
    for (int b = 0; b < 9; ++b)
      for (int c = 0; c < 9; ++c) {
        // The three values are shifted by one place in each row, so every value is tried in each
        // column, and three loops over nine values give 9*9*9 = 729 matrices. Some texts contain a
        // "+-" that the writer leaves in place, so the reader has to accept it.
        Matrix3 m = rows({values[a], values[b], values[c], values[b], values[c], values[a],
                          values[c], values[a], values[b]});
        const std::string text = symbol(m);
        Matrix3 back{};
        Rows_From_Symbol(text, 'x', 'y', 'z', back);
        SCOPED_TRACE(text);
        ASSERT_FALSE(Str_Error_State.error);
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) ASSERT_NEAR(back(i, j), m(i, j), 1e-5f);
        ++checked;
      }
  // The ASSERT macros leave the test at the first mismatch, so the full count confirms that the
  // loops ran to their end.
  EXPECT_EQ(checked, 729);
}

TEST_F(Symbols, SettingsRoundTrip) {
  const Matrix3 m = rows({0, -1, 0, 1, -1, 0, 0, 0, 1});
  const Triple t{{0.5f, 0, -0.25f}};
  std::string mt(40, ' '), tt(40, ' ');
  Symbol_From_Rows(m, 'a', 'b', 'c', mt);
  Translation_To_Text(t, tt);
  // The writer puts brackets round the translation, and the text is joined without removing them,
  // so this also requires the reader to accept brackets round the origin alone.
  const std::string text = rt::trim(mt) + ";" + rt::trim(tt);
  EXPECT_EQ(text, "-b,a-b,c;(1/2,0,-1/4)");
  Matrix3 back{};
  Triple o{};
  Setting_From_Text(text, back, o);
  EXPECT_FALSE(Str_Error_State.error);
  expect_matrix(back, {0, -1, 0, 1, -1, 0, 0, 0, 1});
  EXPECT_FLOAT_EQ(o(1), 0.5f);
  EXPECT_FLOAT_EQ(o(2), 0.0f);
  EXPECT_FLOAT_EQ(o(3), -0.25f);
}

TEST_F(Symbols, HostileSymbolsNeverBreakTheReaders) {
  std::string junk;
  // 97 is odd, so all 256 byte values occur, including quotes, commas and semicolons that drive
  // the splitting code. For most calls below, coming back at all is the result that matters.
  for (int i = 0; i < 10000; ++i) junk.push_back(static_cast<char>((i * 97 + 3) % 256));
  Matrix3 m{};
  Triple o{};
  Rows_From_Symbol(junk, 'x', 'y', 'z', m);
  Setting_From_Text(junk, m, o);
  Setting_From_Text(std::string(5000, ';') + std::string(5000, ','), m, o);
  Setting_From_Text("a,b,c;" + std::string(10000, '"'), m, o);
  float a, b, c;
  Parse_Linear_Symbol(std::string(10000, 'x'), 'x', 'y', 'z', a, b, c);
  EXPECT_TRUE(Str_Error_State.error);
  std::vector<int32_t> pos(3);
  int32_t n = 0;
  Find_Char_Positions(junk, ',', n, pos);
  EXPECT_LE(n, 3);
  // The values have no sensible fraction: not a number, infinite, close to the largest float, and
  // so small that it all but vanishes. Converting them to whole numbers unchecked would be
  // undefined in C++. The writers share one string, whose length must still be 60 after all three.
  const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -3.0e38f, 1e-30f};
  for (float x : odd) {
    std::string t(60, ' ');
    Real_To_Fraction_Text(x, t);
    Symbol_From_Rows(rows({x, x, x, x, x, x, x, x, x}), 'x', 'y', 'z', t);
    Vector_To_Text(Triple{{x, x, x}}, t);
    EXPECT_EQ(t.size(), 60u);
  }
}

}  // namespace
}  // namespace zorl
