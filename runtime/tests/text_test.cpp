// Fixed-text helpers behave like CHARACTER(len=n) variables.
#include "runtime/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Text, FitPadsAndCuts) {
  EXPECT_EQ(rt::fit("Fe", 4), "Fe  ");
  EXPECT_EQ(rt::fit("Fe2+ion", 4), "Fe2+");
  EXPECT_EQ(rt::fit("abc", 0), "");
  EXPECT_EQ(rt::fit("", 3), "   ");
}

TEST(Text, TrimAndAdjustTreatOnlyBlanksAsBlank) {
  EXPECT_EQ(rt::trim("  ab c  "), "  ab c");
  EXPECT_EQ(rt::trim("ab\t"), "ab\t");  // a tab is not a blank
  EXPECT_EQ(rt::len_trim("   "), 0);
  EXPECT_EQ(rt::len_trim("x  "), 1);
  EXPECT_EQ(rt::adjustl("  ab "), "ab   ");
  EXPECT_EQ(rt::adjustr("  ab "), "   ab");
  EXPECT_EQ(rt::adjustr(""), "");
  // the blanks are passed over eight at a time: every length and every place
  // of the last character kept, about those steps, and a tab or a NUL among
  // eight blanks
  for (size_t length = 0; length <= 20; ++length)
    for (size_t kept = 0; kept <= length; ++kept)
      for (const char last : {'x', '\t', '\0'}) {
        std::string text(length, ' ');
        if (kept > 0) text[kept - 1] = last;
        EXPECT_EQ(rt::len_trim(text), static_cast<int>(kept)) << length << " characters, " << kept << " kept";
      }
}

TEST(Text, ComparisonIgnoresTrailingBlanksOnly) {
  EXPECT_TRUE(rt::same("P 1 21 1", "P 1 21 1    "));
  EXPECT_TRUE(rt::same("", "   "));
  EXPECT_FALSE(rt::same(" a", "a"));
  EXPECT_FALSE(rt::same("ab", "abc"));
  EXPECT_LT(rt::compare("ab", "ab!"), 0);    // padding blank sorts before '!'
  EXPECT_LT(rt::compare("ab\x01", "ab"), 0);  // a control byte sorts before the padding blank
  EXPECT_LT(rt::compare("abc", "abd"), 0);
  EXPECT_GT(rt::compare("\xC3", "a"), 0);  // bytes compare unsigned
}

TEST(Text, PositionsCountFromOne) {
  EXPECT_EQ(rt::index("Fe3+ Fe2+", "Fe"), 1);
  EXPECT_EQ(rt::index("Fe3+ Fe2+", "Fe", true), 6);
  EXPECT_EQ(rt::index("Fe3+", "O"), 0);
  EXPECT_EQ(rt::index("abc", ""), 1);
  EXPECT_EQ(rt::scan("x=1.0", "=:"), 2);
  EXPECT_EQ(rt::verify("   12", " "), 4);
  EXPECT_EQ(rt::verify("   ", " "), 0);
  EXPECT_EQ(rt::verify("12  ", " ", true), 2);
}

TEST(Text, SubstringsArePaddedPastTheEnd) {
  EXPECT_EQ(rt::sub("ATOM  Fe1", 1, 4), "ATOM");
  EXPECT_EQ(rt::sub("ATOM  Fe1", 7, 12), "Fe1   ");
  EXPECT_EQ(rt::sub("abc", 5, 6), "  ");
  EXPECT_EQ(rt::sub("abc", 3, 2), "");
  EXPECT_THROW(rt::sub("abc", 0, 2), std::out_of_range);
  EXPECT_EQ(rt::char_at("abc", 3), 'c');
  EXPECT_EQ(rt::char_at("abc", 4), ' ');
  std::string line = "ab";
  rt::set_sub(line, 5, 7, "XYZW");
  EXPECT_EQ(line, "ab  XYZ");
  rt::set_sub(line, 1, 2, "q");
  EXPECT_EQ(line, "q   XYZ");
}

TEST(Text, CaseChangesAreAsciiOnly) {
  EXPECT_EQ(rt::upper("fe2+ \xc3\xa9"), "FE2+ \xc3\xa9");
  EXPECT_EQ(rt::lower("SPACE Group"), "space group");
  EXPECT_EQ(rt::repeat("-", 5), "-----");
  EXPECT_EQ(rt::repeat("ab", 0), "");
}

}  // namespace
