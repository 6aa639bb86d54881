// Reading and writing numbers: GETNUM, numbers with standard deviations,
// value(sigma) texts, reals in fields, simple fractions and format widths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "crystlib/text/text_internal.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"

namespace zorl {
namespace {

// The error state and the tolerance are globals that outlive a test, so SetUp puts both back
// first. Within a test nothing resets them between calls, so a check of the error flag sees what
// the latest call left there, or what an earlier one set if the later call did not clear it.
class Numbers : public ::testing::Test {
 protected:
  void SetUp() override {
    Str_Error_State.reset();
    Math_Tolerance.reset();
  }
  // Both arrays are filled with 99 before the call, so a zero found afterwards was written by
  // GETNUM and is not a leftover. The array sizes are the room GETNUM may use, here ten words.
  void getnum(const std::string& text) {
    reals_.assign(10, 99.0f);
    ints_.assign(10, 99);
    GETNUM(text, reals_, ints_, count_);
  }
  // The same 99 filling as in getnum: an expected sigma of 0 for a number without brackets proves
  // that the routine stored it.
  void sigma(const std::string& text) {
    values_.assign(10, 99.0f);
    sigmas_.assign(10, 99.0f);
    Get_Numbers_Sigma(text, values_, sigmas_, count_);
  }
  std::string message() const { return rt::trim(Str_Error_State.message); }
  std::vector<float> reals_, values_, sigmas_;
  std::vector<int32_t> ints_;
  int32_t count_ = -1;
};

TEST_F(Numbers, OutputFieldsMatchTheFortranRunTime) {
  // Rows written by gfortran 12 with F10.7, F10.5, F10.4, F8.4, F7.3, E10.4,
  // E8.2 and F6.0 for the same single-precision values.
  struct Row {
    float x;
    // The order of the texts is the order of the eight checks in the loop below: five fixed fields
    // from 10.7 down to 7.3, two exponent fields, then a fixed field without decimals. A new
    // column needs a change in both places.
    const char* f[8];
  };
  // A value that needs more columns than the field has turns into asterisks: 123.4 with 7 decimals
  // takes 3+1+7 = 11 columns, one more than 10. 99999.99f is held as 99999.9921875, hence
  // 99999.9922. Ties go to the even digit, so 0.5 and -2.5 without decimals give "0." and "-2.".
  const Row rows[] = {
      {3.14159f, {" 3.1415901", "   3.14159", "    3.1416", "  3.1416", "  3.142", "0.3142E+01", "0.31E+01", "    3."}},
      {123.4f, {"**********", " 123.40000", "  123.4000", "123.4000", "123.400", "0.1234E+03", "0.12E+03", "  123."}},
      {-2.5f, {"-2.5000000", "  -2.50000", "   -2.5000", " -2.5000", " -2.500", "-.2500E+01", "-.25E+01", "   -2."}},
      {-0.0005f, {"-0.0005000", "  -0.00050", "   -0.0005", " -0.0005", " -0.001", "-.5000E-03", "-.50E-03", "   -0."}},
      {0.5f, {" 0.5000000", "   0.50000", "    0.5000", "  0.5000", "  0.500", "0.5000E+00", "0.50E+00", "    0."}},
      {-123456.7f, {"**********", "**********", "**********", "********", "*******", "-.1235E+06", "-.12E+06", "******"}},
      {99999.99f, {"**********", "**********", "99999.9922", "********", "*******", "0.1000E+06", "0.10E+06", "******"}},
      {-0.12345f, {"-0.1234500", "  -0.12345", "   -0.1235", " -0.1235", " -0.123", "-.1235E+00", "-.12E+00", "   -0."}},
  };
  using namespace text_detail;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.x);
    EXPECT_EQ(fixed_field(r.x, 10, 7), r.f[0]);
    EXPECT_EQ(fixed_field(r.x, 10, 5), r.f[1]);
    EXPECT_EQ(fixed_field(r.x, 10, 4), r.f[2]);
    EXPECT_EQ(fixed_field(r.x, 8, 4), r.f[3]);
    EXPECT_EQ(fixed_field(r.x, 7, 3), r.f[4]);
    EXPECT_EQ(exponent_field(r.x, 10, 4), r.f[5]);
    EXPECT_EQ(exponent_field(r.x, 8, 2), r.f[6]);
    EXPECT_EQ(fixed_field(r.x, 6, 0), r.f[7]);
  }
  EXPECT_EQ(exponent_field(0.0f, 10, 3), " 0.000E+00");
  // The zero before the point is optional and goes when room is short: ".500" fills four columns
  // exactly. The minus sign cannot go, so -0.5 would need five columns and the field is starred,
  // as is -1000 in four.
  EXPECT_EQ(fixed_field(0.5f, 4, 3), ".500");
  EXPECT_EQ(fixed_field(-0.5f, 4, 3), "****");
  EXPECT_EQ(integer_field(-1000, 4), "****");
}

// Each word gives a real and an integer, and the integer takes only the digits before the point or
// the exponent. So 1.5E2 gives 150 and 1, 4e-1 gives 0.4 and 4, and -3.75 is cut towards zero to
// -3.
TEST_F(Numbers, GetnumReadsEveryWord) {
  getnum("12 -3.75 1.5E2 4e-1");
  EXPECT_FALSE(Str_Error_State.error);
  ASSERT_EQ(count_, 4);
  EXPECT_FLOAT_EQ(reals_[0], 12.0f);
  EXPECT_FLOAT_EQ(reals_[1], -3.75f);
  EXPECT_FLOAT_EQ(reals_[2], 150.0f);
  EXPECT_FLOAT_EQ(reals_[3], 0.4f);
  EXPECT_EQ(ints_[0], 12);
  EXPECT_EQ(ints_[1], -3);
  EXPECT_EQ(ints_[2], 1);
  EXPECT_EQ(ints_[3], 4);
  EXPECT_EQ(reals_[4], 0.0f);  // the arrays are cleared first
  EXPECT_EQ(ints_[9], 0);

  getnum("2.5E1");
  EXPECT_FLOAT_EQ(reals_[0], 25.0f);
  EXPECT_EQ(ints_[0], 2);  // the exponent does not reach the integer part
  getnum("1.2.3");
  EXPECT_FLOAT_EQ(reals_[0], 1.23f);  // a second point is passed over
  // Incomplete numbers still count as words. An exponent without digits before it gives 0, a lone
  // minus gives a negative zero that only signbit can tell from 0, and "5E" is read as if its
  // exponent were 0.
  getnum("E5");
  EXPECT_EQ(count_, 1);
  EXPECT_EQ(reals_[0], 0.0f);
  getnum("-");
  EXPECT_EQ(count_, 1);
  EXPECT_TRUE(std::signbit(reals_[0]));
  EXPECT_EQ(ints_[0], 0);
  getnum("5E");
  EXPECT_FLOAT_EQ(reals_[0], 5.0f);
  // a plus sign is legal before a number and its exponent
  getnum("+5.64 +.5 -1 +12E+1 1e+3");
  EXPECT_FALSE(Str_Error_State.error);
  ASSERT_EQ(count_, 5);
  EXPECT_FLOAT_EQ(reals_[0], 5.64f);
  EXPECT_EQ(ints_[0], 5);
  EXPECT_FLOAT_EQ(reals_[1], 0.5f);
  EXPECT_EQ(ints_[1], 0);
  EXPECT_FLOAT_EQ(reals_[3], 120.0f);
  EXPECT_EQ(ints_[3], 12);
  EXPECT_FLOAT_EQ(reals_[4], 1000.0f);
  getnum("   ");
  EXPECT_EQ(count_, 0);
  EXPECT_FALSE(Str_Error_State.error);
}

// A plus sign that begins a blank-separated number goes; one inside an
// operator, a species or an exponent, or before a letter, stays.
TEST(PlusSigns, OnlyTheSignOfANumberIsDropped) {
  // The last row shows the limits of the rule: a tab separates words as a blank does, so "+2"
  // loses its sign, while the "+" standing alone and the doubled "++4" stay and are left for the
  // number reader to refuse.
  const std::pair<const char*, const char*> cases[] = {
      {"+5.64 +.5 -1 +1e+3", "5.64 .5 -1 1e+3"}, {"Fe3+ NA+1 x+1/2,+y", "Fe3+ NA+1 x+1/2,+y"},
      {"x,y,+1/2", "x,y,+1/2"},                     {"\t+2 + 3 ++4", "\t2 + 3 ++4"},
  };
  for (const auto& [text, plain] : cases) EXPECT_EQ(Without_Plus_Signs(text), plain) << text;
}

TEST_F(Numbers, GetnumFailures) {
  const char* not_a_number = "The variable cannot be computed as a number in GETNUM ";
  const char* bad_digits = "Limits of digit variable exceeded in GETNUM";
  // The count is the number of words read before the bad one: "1 2 x" stops with 2. A minus in the
  // wrong place gives the digit message, a plus in the wrong place or a foreign letter such as the
  // D of "1D3" the other one. A null message means that the text must pass without error, and the
  // count is then not compared.
  const struct {
    const char* text;
    int count;
    const char* message;
  } cases[] = {
      {"1D3", 0, not_a_number}, {"1 2 x", 2, not_a_number}, {"1-2", 0, bad_digits},
      {"7 1E2E3", 1, bad_digits}, {"1E-", 0, nullptr},      {"1E5-", 0, bad_digits},
      {"4 --3", 1, bad_digits},
      // a plus sign anywhere but before a number or its exponent is none
      {"+", 0, not_a_number},     {"2 ++4", 1, not_a_number}, {"+E5", 0, not_a_number},
      {"1+2", 0, not_a_number},   {"Fe3+", 0, not_a_number},  {"x+1/2", 0, not_a_number},
      {"+1/2", 0, not_a_number},  {"+-5", 0, not_a_number},    {"1E5+", 0, not_a_number},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    getnum(c.text);
    if (c.message == nullptr) {
      EXPECT_FALSE(Str_Error_State.error);
      continue;
    }
    EXPECT_TRUE(Str_Error_State.error);
    // The message is a field of fixed width, so the expected text is padded to 150 characters
    // before the two are compared whole.
    EXPECT_EQ(Str_Error_State.message, rt::fit(c.message, 150));
    EXPECT_EQ(count_, c.count);
  }
  // The message keeps its trailing blank inside the 150-character field.
  getnum("1D3");
  EXPECT_EQ(Str_Error_State.message.substr(0, std::string(not_a_number).size() + 1),
            std::string(not_a_number) + " ");
}

TEST_F(Numbers, GetnumStoresNoMoreThanTheArraysHold) {
  std::vector<float> r(2);
  std::vector<int32_t> k(3);
  // The arrays differ in size on purpose. The shorter one sets the limit, so of four words two are
  // stored, and the third integer stays 0 although the integer array has room for it.
  GETNUM("1 2 3 4", r, k, count_);
  EXPECT_EQ(count_, 2);
  EXPECT_EQ(k[2], 0);
  getnum(std::string(5000, '9'));  // absurd digit strings give no crash
  EXPECT_EQ(count_, 1);
  EXPECT_TRUE(std::isinf(reals_[0]));
  // This exponent does not fit a 32-bit integer, so the reader must not wrap round while it
  // gathers the digits. The result has to be infinity, as for the 5000 nines above.
  getnum("1E99999999999");
  EXPECT_TRUE(std::isinf(reals_[0]));
}

// The number in brackets counts units of the last decimal of the value: 1.234(5) has three
// decimals, so sigma is 5 * 0.001 = 0.005, and 12(3) has none, so sigma is 3. A point inside the
// brackets does not change the scale: 1.5(0.3) gives 0.3 * 0.1 = 0.03. Text after the closing
// bracket is passed over.
TEST_F(Numbers, NumbersWithStandardDeviations) {
  const struct {
    const char* text;
    float value, sigma;
  } cases[] = {
      {"1.234(5)", 1.234f, 0.005f}, {"12(3)", 12.0f, 3.0f},     {"0.50(12)", 0.5f, 0.12f},
      {"1.5(0.3)", 1.5f, 0.03f},    {"-0.5(3)", -0.5f, 0.3f},    {"5.4307(2)", 5.4307f, 0.0002f},
      {"7", 7.0f, 0.0f},            {"2.5(1)xyz", 2.5f, 0.1f},  {"+0.50(12)", 0.5f, 0.12f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    sigma(c.text);
    EXPECT_FALSE(Str_Error_State.error);
    ASSERT_EQ(count_, 1);
    EXPECT_FLOAT_EQ(values_[0], c.value);
    EXPECT_FLOAT_EQ(sigmas_[0], c.sigma);
  }
  // Numbers behind the "!" are not read, so 5(1) is missing from the count of four. The decimals
  // are counted for each number on its own: (12) after four decimals is 0.0012, (2) after none is
  // 2.
  sigma("  1.2345(12)  -0.5(3) 12(2) 4 ! comment 5(1)");
  ASSERT_EQ(count_, 4);
  EXPECT_FLOAT_EQ(sigmas_[0], 0.0012f);
  EXPECT_FLOAT_EQ(sigmas_[1], 0.3f);
  EXPECT_FLOAT_EQ(values_[2], 12.0f);
  EXPECT_FLOAT_EQ(sigmas_[2], 2.0f);
  EXPECT_EQ(sigmas_[3], 0.0f);
  sigma("3 # only a comment");
  EXPECT_EQ(count_, 1);
}

TEST_F(Numbers, NumbersWithDeviationsFailures) {
  // The count tells how far the reader came. Unpaired or reversed brackets are refused before the
  // value is counted, so "1.5(3" leaves 0, whereas "1.5(x)" and "1.5()" have stored their value
  // when the deviation fails and leave 1.
  const struct {
    const char* text;
    int count;
    const char* message;
  } cases[] = {
      {"   ", 0, "Blank line"},
      {"1.0 # x ! y", 1, "Bad format"},  // "!" is looked for first, so the # stays
      {"(5)", 0, "Bad format"},
      {"1.5(3", 0, "Wrong format using Standard values"},
      {"1.5)3(", 0, "Wrong format using Standard values"},
      {"2 1.5)", 1, "Wrong format using Standard values"},
      {"1.5(x)", 1, "Bad format"},
      {"1.5()", 1, "Bad format"},
      {"abc", 0, "Bad format"},
      {"1 2", 2, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    sigma(c.text);
    EXPECT_EQ(count_, c.count);
    if (!c.message) {
      EXPECT_FALSE(Str_Error_State.error);
      continue;
    }
    EXPECT_TRUE(Str_Error_State.error);
    EXPECT_EQ(rt::trim(Str_Error_State.message), c.message);
  }
  sigma("1.5(x)");  // the value stored before its deviation failed keeps sigma 0
  EXPECT_FLOAT_EQ(values_[0], 1.5f);
  EXPECT_EQ(sigmas_[0], 0.0f);
}

TEST_F(Numbers, SetNumStd) {
  // The sigma is multiplied by ten until it reaches 2, and the number of steps becomes the number
  // of decimals of the value. 0.005 takes three steps to 5, giving 1.235(5); 0.0015 passes 1.5 and
  // goes on to 15 in four steps, giving -0.1235(15). The first column is kept for the sign, blank
  // if positive.
  const struct {
    float value, sigma;
    int length;
    const char* text;
  } cases[] = {
      {1.23456f, 0.005f, 20, " 1.235(5)"},
      {-0.12345f, 0.0015f, 20, "-0.1235(15)"},
      {1234.4f, 3.0f, 20, " 1234(3)"},
      {0.5f, 0.0f, 20, " 0.50000"},
      {123.4f, 3.0f, 20, " 123(3)"},
      {1.0f, 0.2f, 20, " 1.0(2)"},
      {1.0f, 0.02f, 20, " 1.000(20)"},  // 0.02*10*10 falls just below 2 in single
      {1.0f, 0.019f, 20, " 1.000(19)"},
      {10.0f, 25.0f, 20, " 10(25)"},
      {5.0f, 2.0f, 20, " 5(2)"},  // sigma exactly 2: no decimals
      {5.0f, 1.99f, 20, " 5.0(20)"},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f, 20, " NaN"},
      {std::numeric_limits<float>::infinity(), 0.0f, 20, " INF"},
      // Too little room: the digits are cut, the "(" and the character before it drop out.
      {1.23456f, 0.0015f, 9, " 1.234(1)"},
      {1.23456f, 0.0015f, 8, " 1.234()"},
      {1.23456f, 0.0015f, 7, " 1.234("},  // the shift loses the last character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " " + std::to_string(c.sigma));
    // The length of the string passed in is the room for the result. The question marks show up in
    // the comparison if the routine leaves any of it unwritten.
    std::string text(c.length, '?');
    SetNum_Std(c.value, c.sigma, text);
    EXPECT_EQ(text, rt::fit(c.text, c.length));
  }
  Str_Error_State.set("earlier");
  std::string text(20, '?');
  SetNum_Std(1.0f, 0.1f, text);
  EXPECT_TRUE(Str_Error_State.error);  // success does not clear the flag
  Str_Error_State.reset();
  SetNum_Std(1.0f, -0.1f, text);
  EXPECT_TRUE(Str_Error_State.error);
  EXPECT_EQ(rt::trim(Str_Error_State.message),
            "A negative standard deviation was passed on SetNum_Std procedure!");
  EXPECT_EQ(text, std::string(20, ' '));
  // An empty string has no length to respect, so the result comes back at its own length, without
  // the padding seen in the cases above.
  std::string unsized;
  SetNum_Std(2.5f, 0.1f, unsized);
  EXPECT_EQ(unsized, " 2.50(10)");  // 0.1 gives two decimals: digits lie in [2, 20)
}

TEST_F(Numbers, SetNumStdRoundTripsThroughTheSigmaReader) {
  const float values[] = {1.2345f, -0.5f, 12.0f, 5.4307f, -1234.25f, 0.000123f};
  const float sigmas[] = {0.0012f, 0.3f, 2.0f, 0.0002f, 0.75f, 0.000004f};
  for (int i = 0; i < 6; ++i) {
    std::string text(30, ' ');
    SetNum_Std(values[i], sigmas[i], text);
    sigma(text);
    SCOPED_TRACE(text);
    ASSERT_EQ(count_, 1);
    EXPECT_NEAR(values_[0], values[i], sigmas[i]);
    // The written sigma digits start at 2, so rounding to a whole number shifts them by at most
    // 0.5 in 2, a quarter, and 0.26 leaves a little for single precision. For example 0.75 becomes
    // 7.5, is written as 8 after one decimal and reads back as 0.8.
    EXPECT_NEAR(sigmas_[0], sigmas[i], 0.26f * sigmas[i]);  // two digits at least
  }
}

TEST_F(Numbers, RealToText) {
  // The field width w decides between plain and exponent form, the limit being 10**(w-1) - 1. In
  // single precision 99999999 becomes 100000000, which with its point just fills ten columns;
  // 999999999 becomes 10**9, passes the limit and is written as 0.1000E+10.
  const struct {
    float x;
    int w;
    const char* field;
  } cases[] = {
      {3.14159f, 10, " 3.1415901"}, {123.4f, 10, " 123.40000"}, {-2.5f, 10, " -2.500000"},
      {2.0E10f, 10, "0.2000E+11"},  {-0.0005f, 10, "-0.0005000"}, {999999999.0f, 10, "0.1000E+10"},
      {99999999.0f, 10, "100000000."}, {0.0f, 8, " 0.00000"}, {1.0f, 3, " 1."},
      {std::numeric_limits<float>::quiet_NaN(), 8, "     NaN"},
      {-std::numeric_limits<float>::infinity(), 5, "  INF"},
      // Narrow fields of large values fall back to one digit (gfortran's
      // E6.1 and E7.1 of the same values) or asterisks, never a stop.
      {123456.0f, 6, ".1E+06"}, {1.0e5f, 6, ".1E+06"}, {-123456.0f, 7, "-.1E+06"},
      {-123456.0f, 6, "******"}, {3.0e38f, 6, ".3E+39"}, {123456.0f, 5, "*****"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    const std::string t = Real_To_Text(c.x, c.w);
    // The result has 40 characters whatever width is asked for; the width governs only the field
    // at its start.
    EXPECT_EQ(t.size(), 40u);
    EXPECT_EQ(t, rt::fit(c.field, 40));
  }
  // Wide fields keep exact limits: 10**39 - 1 would not fit a float.
  EXPECT_EQ(rt::trim(Real_To_Text(3.0e38f, 40)).find('E'), std::string::npos);
  // One column less brings the limit down from 10**39 - 1 to 10**38 - 1, which 3.0e38 passes, so
  // here the exponent form must appear.
  EXPECT_NE(rt::trim(Real_To_Text(3.0e38f, 39)).find('E'), std::string::npos);
}

TEST_F(Numbers, SimpleFractionText) {
  // Whole numbers have two columns after a plus sign, or three with their minus, so 150 gives
  // "+**" and -150 gives "***". Values that match no simple fraction become decimals, with one
  // decimal less when positive: +0.123 but -0.1234. A tenth counts as such a value here, unlike in
  // Real_To_Fraction_Text.
  const struct {
    float x;
    const char* text;
  } cases[] = {
      {2.0f, "+2"},       {-3.0f, "-3"},           {0.5f, "+1/2"},   {-0.75f, "-3/4"},
      {2.0f / 3.0f, "+2/3"}, {1.5f, "+3/2"},        {0.1234f, "+0.123"}, {-0.1234f, "-0.1234"},
      {150.0f, "+**"},    {-150.0f, "***"},       {0.0f, "0"},      {0.1f, "+0.100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    std::string t(8, '?');
    Real_To_Simple_Fraction_Text(c.x, t);
    EXPECT_EQ(t, rt::fit(c.text, 8));
  }
}

TEST_F(Numbers, NumColFromNumFmt) {
  const char* illegal = "Illegal format string passed to subroutine:  NumCol_from_NumFmt";
  // The result is the sum of repeat count times width, with X counting one column for each repeat:
  // 3*10 + 2*5 + 1 + 12 = 53 for the first row. Blanks and lower case are accepted. An A field or
  // an X without a count is an error, and the result is then 0, not a partial sum.
  const struct {
    const char* format;
    int n;
    bool error;
  } cases[] = {
      {"(3F10.4,2I5,1X,E12.4)", 53, false},
      {"  ( 3f10.4 , 2i5 )", 40, false},
      {"(F8.3,A10)", 0, true},
      {"(X)", 0, true},
      {"(10X,I5)", 15, false},
      {"(2G12.5)", 24, false},
      {"", 0, true},
      {"(", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    Str_Error_State.reset();
    int32_t n = -1;
    NumCol_from_NumFmt(c.format, n);
    EXPECT_EQ(n, c.n);
    EXPECT_EQ(Str_Error_State.error, c.error);
    if (c.error) {
      EXPECT_EQ(rt::trim(Str_Error_State.message), illegal);
    }
  }
}

TEST_F(Numbers, HostileTextsNeverBreakTheReaders) {
  std::string junk;
  // 131 is odd, so the sequence runs through all 256 byte values, among them zero bytes, control
  // characters and negative chars, and repeats after that. It is the same on every run, which lets
  // a failure be repeated.
  for (int i = 0; i < 10000; ++i) junk.push_back(static_cast<char>((i * 131 + 7) % 256));
  getnum(junk);
  sigma(junk);
  sigma(std::string(10000, '('));
  // For most of these texts it is enough that the call returns. This one is well formed though
  // absurdly long, so it must still count as one number.
  sigma(std::string(10000, '9') + "(" + std::string(5000, '9') + ")");
  EXPECT_EQ(count_, 1);
  int32_t n = 0;
  NumCol_from_NumFmt(junk, n);
  NumCol_from_NumFmt("(" + std::string(9000, ',') + ")", n);
  EXPECT_TRUE(Str_Error_State.error);
}

}  // namespace
}  // namespace zorl
