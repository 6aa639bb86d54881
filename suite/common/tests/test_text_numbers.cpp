// Number texts (Pascal Format) and the lenient parsers of the utility unit.
#include <gtest/gtest.h>

#include <cmath>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "test_helpers.h"

using namespace morvelan;

TEST(PascalFormat, TableOfFormats) {
  struct Row { std::string got, want; };
  // Without a precision, %f gives two decimals and %g up to 15 significant digits without trailing
  // zeros. In %e the precision counts all digits of the mantissa, so %.3e gives -1.25E-004.
  // Negative integers print in %x as their 32-bit pattern, and a value that rounds to zero loses
  // its minus sign.
  const Row rows[] = {
      {FormatText("%d", 42), "42"},
      {FormatText("%5d|", 42), "   42|"},
      {FormatText("%-5d|", 42), "42   |"},
      {FormatText("%.3d", 7), "007"},
      {FormatText("%d", -12), "-12"},
      {FormatText("%x", 255), "FF"},
      {FormatText("%x", -1), "FFFFFFFF"},
      {FormatText("%s|%.2s", "abc", "xyz"), "abc|xy"},
      {FormatText("%8.3f", 3.14159), "   3.142"},
      {FormatText("%.2f", 0.125), "0.13"},      // an exact half goes away from zero
      {FormatText("%.2f", -0.125), "-0.13"},
      {FormatText("%.2f", 2.675), "2.67"},      // 2.675 is stored just below the half
      {FormatText("%.0f", 2.5), "3"},
      {FormatText("%.0f", 0.5), "1"},
      {FormatText("%.1f", 0.25), "0.3"},
      {FormatText("%.1f", 0.35), "0.3"},
      {FormatText("%.1f", -0.04), "0.0"},
      {FormatText("%f", 2.0), "2.00"},
      {FormatText("%4.2f", 99.999), "100.00"},
      {FormatText("%g", 0.1), "0.1"},
      {FormatText("%g", 1.0 / 3), "0.333333333333333"},
      {FormatText("%g", 2.0 / 3), "0.666666666666667"},
      {FormatText("%g", 100.0), "100"},
      {FormatText("%g", 1e20), "1E20"},
      {FormatText("%g", 1.5e-7), "1.5E-7"},
      {FormatText("%g", 0.00001), "0.00001"},
      {FormatText("%g", 123456789012345678.0), "1.23456789012346E17"},
      {FormatText("%g", -2.5), "-2.5"},
      {FormatText("%g", 0.0), "0"},
      {FormatText("%g", 999999999999999.5), "1E15"},
      {FormatText("%.3g", 2.0005), "2"},
      {FormatText("%e", 1234.5), "1.23450000000000E+003"},
      {FormatText("%.3e", -0.000125), "-1.25E-004"},
      {FormatText("%n", 1234567.891), "1,234,567.89"},
      {FormatText("100%% %s", "done"), "100% done"},
      {FormatText("%1:s %0:s", "a", "b"), "b a"},
      {FormatText("%*d", 4, 7), "   7"},
      {FormatText("%d %d", 1), "1 0"},  // a missing argument formats as 0
      {FixedText(12.5, 8, 3), "  12.500"},
      {FixedText(-1234.5, 3, 0), "-1235"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.got, r.want);
}

TEST(LenientNumbers, StrToRealOkRules) {
  struct Row { const char* text; bool ok; double value; };
  // A text is one number or two numbers joined by one operator, so "5-3" is 2 while "1+2*3" and
  // "-5-3" fail. Blanks are dropped even between digits, and a comma counts as the decimal point.
  // A result too small for a double is a valid 0, but one too large is a failure.
  const Row rows[] = {
      {"1,5", true, 1.5},     {"2*3", true, 6},          {"1e-3", true, 0.001},
      {"1E+2/4", true, 25},   {"2*-3", true, -6},        {"-5-3", false, 0},
      {"5-3", true, 2},       {"1+2*3", false, 0},       {"4/0", false, 0},
      {"", false, 0},         {" 1 2 ", true, 12},       {"3/4", true, 0.75},
      {"-2.5", true, -2.5},   {"abc", false, 0},         {"1e", false, 0},
      {"\t7\t", true, 7},     {"2.5e2+1", true, 251},    {".5", true, 0.5},
      {"+4.", true, 4},       {"1e-400", true, 0},       {"-0.001e-320", true, 0},
      {"1e400", false, 0},    {"1e999999999999", false, 0}, {"0.0e999999", true, 0},
      {"0.0001e-99999999999", true, 0}, {"1.7976931348623157e308", true, 1.7976931348623157e308},
  };
  for (const auto& r : rows) {
    // The start value must be overwritten in every row, because a failed parse has to store 0.
    double v = 99;
    EXPECT_EQ(StrToRealOk(r.text, v), r.ok) << r.text;
    EXPECT_DOUBLE_EQ(v, r.value) << r.text;
  }
}

TEST(LenientNumbers, ValueWithUncertaintyBothWays) {
  struct Row { const char* text; bool ok; double value, esd; };
  // The digits in brackets count in units of the last decimal: 1.234(5) has three decimals, so the
  // esd is 5 * 0.001 = 0.005, and 12(3) has none, so it is 3. On failure both outputs become 0.
  const Row rows[] = {
      {"1.234(5)", true, 1.234, 0.005}, {"12(3)", true, 12, 3}, {"1.5", true, 1.5, 0},
      {"1.5(x)", false, 0, 0},          {"5,4309(2)", true, 5.4309, 0.0002}, {"x(2)", false, 0, 0},
  };
  for (const auto& r : rows) {
    double v = 9, e = 9;
    EXPECT_EQ(StrToValueEsd(r.text, v, e), r.ok) << r.text;
    EXPECT_NEAR(v, r.value, 1e-12) << r.text;
    EXPECT_NEAR(e, r.esd, 1e-12) << r.text;
  }
  // written and read back
  for (auto [value, esd] : {std::pair{1.234, 0.005}, {5.4309, 0.0002}, {12.0, 3.0}, {0.25, 0.013}}) {
    std::string t = ValueEsdText(value, esd);
    double v = 0, e = 0;
    ASSERT_TRUE(StrToValueEsd(t, v, e)) << t;
    EXPECT_NEAR(v, value, 1e-9) << t;
    // The text holds only a few digits of the esd, so it is compared within a tenth of its size,
    // while the value must come back almost exactly.
    EXPECT_NEAR(e, esd, esd * 0.1) << t;
  }
  EXPECT_EQ(ValueEsdText(1.234, 0.005), "1.234(5)");
  // An esd above 1 is written out in whole units, which the parser reads back with the same rule.
  EXPECT_EQ(ValueEsdText(12345, 300), "12345(300)");
  // an esd beyond the 64-bit integers keeps its digits and its sign
  EXPECT_EQ(ValueEsdText(5, 1e20), "5(100000000000000000000)");
}

TEST(LenientNumbers, IntegersAndPairs) {
  int i = 5;
  EXPECT_TRUE(StrToIntOk(" 1 2", i));
  EXPECT_EQ(i, 12);
  EXPECT_FALSE(StrToIntOk("1.0", i));
  // A failed parse stores 0 and does not keep the earlier 12.
  EXPECT_EQ(i, 0);
  EXPECT_FALSE(StrToIntOk("", i));
  // Eleven digits do not fit into a 32-bit int, so the text is refused and not wrapped.
  EXPECT_FALSE(StrToIntOk("99999999999", i));
  double a = 1, b = 1;
  EXPECT_TRUE(StrToTwoReals("12.5", a, b));
  EXPECT_EQ(a, 12.5);
  // One number alone is accepted, and the second output is then 0. A second word that is not a
  // number makes the call fail.
  EXPECT_EQ(b, 0);
  EXPECT_FALSE(StrToTwoReals("12.5 word", a, b));
  EXPECT_TRUE(StrToTwoReals("  1,5\t\t2e1 ", a, b));
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, 20);
  std::string s = "3.5;x;7";
  double r = 0;
  int n = 0;
  EXPECT_TRUE(CutReal(s, r, ';'));
  EXPECT_EQ(r, 3.5);
  EXPECT_FALSE(CutInt(s, n, ';'));
  // This reads 7 only because the failed call before it also removed its item, the "x". A caller
  // can therefore go on after a bad field.
  EXPECT_TRUE(CutInt(s, n, ';'));
  EXPECT_EQ(n, 7);
}

TEST(TextEditing, CuttingAndCleaning) {
  std::string s = "ab", item;
  // Without a separator the whole text is the item and nothing remains, which lets a loop end on
  // the empty text.
  CutHead(s, item, ';');
  EXPECT_EQ(item, "ab");
  EXPECT_EQ(s, "");
  // the items CutHead takes one by one, all at once
  const struct {
    const char* text;
    std::vector<std::string> items;
  } splits[] = {{"", {}}, {";", {""}}, {"ab", {"ab"}}, {"a;;b;", {"a", "", "b"}}, {";a", {"", "a"}}};
  // A separator ends an item, so a trailing one adds no empty item: "a;;b;" gives a, an empty item
  // and b, and ";" gives one empty item.
  for (const auto& c : splits) EXPECT_EQ(SplitItems(c.text, ';'), c.items) << c.text;
  s = "a;b;c";
  // The cut is at the first separator, so the tail keeps the later ones.
  CutTail(s, item, ';');
  EXPECT_EQ(s, "a");
  EXPECT_EQ(item, "b;c");
  s = "abc";
  // Unlike CutHead, a missing separator leaves the text where it is and makes the item empty.
  CutTail(s, item, ';');
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(item, "");
  s = "'it''s',rest";
  // Inside the quotes a doubled quote stands for one. The comma after the closing quote is removed
  // and ends up in neither part.
  CutHeadQuoted(s, item, ',', '\'');
  EXPECT_EQ(item, "it's");
  EXPECT_EQ(s, "rest");
  s = "'x y' z";
  // The blank inside the quotes does not separate; the one after the closing quote does.
  CutTailQuoted(s, item, ' ', '\'');
  EXPECT_EQ(s, "x y");
  EXPECT_EQ(item, "z");
  EXPECT_EQ(UnquoteText("'Co'"), "Co");
  EXPECT_EQ(UnquoteText("Co"), "Co");
  // A quote that is not the first character gives an empty text, while a text without quotes comes
  // back unchanged.
  EXPECT_EQ(UnquoteText("a'b'"), "");
  EXPECT_EQ(UnquoteDouble("\"say \"\"hi\"\"\" tail"), "say \"hi\"");
  EXPECT_EQ(CompactSpaces("  a\t\tb \x01 c  "), "a b c");
  // A minus directly after a digit starts a new number, but one after an exponent letter belongs
  // to that number. So "3e-2-1" splits only before the last minus.
  EXPECT_EQ(PrepareNumberList("1 0-2 1.5E-3 4,5"), "1 0 -2 1.5E-3 4.5");
  EXPECT_EQ(PrepareNumberList("3e-2-1"), "3e-2 -1");
  // The literal is split before the d because d is a hex digit and would otherwise be read as part
  // of the escape. Blanks become underscores, and the other special characters are dropped.
  EXPECT_EQ(SafeFileName("a b*c?\xE2\x80\x9E" "d\xE2\x80\x9C;+'"), "a_bcd");
  EXPECT_EQ(PadTo("abc", 5), "abc  ");
  EXPECT_EQ(PadTo("abcdef", 3), "abc");
  // Positions count from 1, and 0 means not found. A start of 0 also gives 0, though the text
  // contains the b.
  EXPECT_EQ(PosFrom("b", "abcb", 3), 4);
  EXPECT_EQ(PosFrom("b", "abcb", 0), 0);
  EXPECT_EQ(PosFrom("abcde", "abc", 1), 0);
  EXPECT_EQ(TrimRightSpaces("a b  "), "a b");
  EXPECT_EQ(DigitsOnly("a1b22"), "122");
  const struct {
    const char *text, *from, *to, *result;
  } replaced[] = {{"a: b: c", ": ", ":", "a:b:c"}, {"x;y;", ";", "; ", "x; y; "}, {"(( (", " (", "(", "(((" },
                  {"aaa", "a", "aa", "aaaaaa"}, {"abab", "aba", "", "b"}, {"none", "", "x", "none"}, {"", "a", "b", ""}};
  for (const auto& c : replaced) {
    std::string t = c.text;
    // Inserted text is not searched again, so replacing "a" by "aa" in "aaa" ends after six
    // letters. An empty search text changes nothing.
    ReplaceAllText(t, c.from, c.to);
    EXPECT_EQ(t, c.result) << c.text << " " << c.from;
  }
}

TEST(FileNames, JoinAndSplit) {
  EXPECT_EQ(JoinPath("/dir//", "name.txt"), "/dir/name.txt");
  EXPECT_EQ(JoinPath("/dir", "/x/y.txt"), "/x/y.txt");  // an absolute name stands as given
  EXPECT_EQ(JoinPath("", "n"), "n");
  EXPECT_EQ(JoinPath("/", "n"), "/n");
  EXPECT_EQ(JoinPath("c\\dir\\", "n"), "c/dir/n");
  std::string d, n, e;
  SplitFilePath("/a/b/file.name.uxd", d, n, e);
  EXPECT_EQ(d, "/a/b/");
  EXPECT_EQ(n, "file.name");
  EXPECT_EQ(e, ".uxd");
  // A trailing slash is dropped before the split, so the last folder is returned as the name.
  SplitFilePath("/a/b/", d, n, e);
  EXPECT_EQ(d, "/a/");
  EXPECT_EQ(n, "b");
  EXPECT_EQ(e, "");
  // Only a dot after the last slash starts an extension; the one in the folder name is left alone.
  EXPECT_EQ(ChangeFileExt("/x.y/z", ".pnd"), "/x.y/z.pnd");
  EXPECT_EQ(ExtractFileExt("/x.y/z"), "");
  EXPECT_EQ(ExpandFileName("/a/./b/../c"), "/a/c");
}

TEST(Formatting, VersionDurationShift) {
  // The date is turned from day.month.year into two digits each of year, month and day.
  EXPECT_EQ(VersionText("Tarvello", "19.06.2023", ""), "Tarvello V230619");
  EXPECT_EQ(VersionText("X", "19.06.2023", " beta"), "X V230619 beta");
  EXPECT_EQ(DurationText(1.5), "36:00:00");
  EXPECT_EQ(DurationText(-0.5), "-12:00:00");
  EXPECT_EQ(DurationText(90.0 / 86400), "0:01:30");
  // The seconds are not broken into minutes, so 61.25 s stays above 60.
  EXPECT_EQ(DurationSecondsText(61.25 / 86400), "61.250s");
  // The fraction .75 of a day is 18:00. In the pattern mm is the month, and minutes are written
  // nn.
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn", 45000.75), "15.03.2023 18:00");
  EXPECT_EQ(ShiftStateText(ssShift | ssCtrl | ssDouble), "SCD");
}

TEST(NumericHelpers, SmallHelpers) {
  EXPECT_DOUBLE_EQ(Round8(1.234567891234), 1.23456789);
  EXPECT_DOUBLE_EQ(RoundDec(2.3456, 2), 2.35);
  int e, m;
  double mant;
  // -3456 is -3.456 * 10^3. The integer part keeps the sign and is -3, not the next lower -4.
  SplitMantissa(-3456, e, mant, m);
  EXPECT_EQ(e, 3);
  EXPECT_DOUBLE_EQ(mant, -3.456);
  EXPECT_EQ(m, -3);
  // Zero has no leading digit, so the exponent is fixed at 1 here.
  SplitMantissa(0, e, mant, m);
  EXPECT_EQ(e, 1);
  EXPECT_EQ(mant, 0);
  EXPECT_DOUBLE_EQ(LinInterp(0, 1, 2, 3, 1), 2);
  // The arguments are x1, y1, x2, y2, x. Both points lie at x = 1, so no slope exists and the mean
  // of 1 and 3 is returned.
  EXPECT_DOUBLE_EQ(LinInterp(1, 1, 1, 3, 7), 2);
  EXPECT_EQ(ClampBetween(5, 1, 7), 5);
  // The limits may come in either order: the range is -2 to 1, and 5 is brought down to 1.
  EXPECT_EQ(ClampBetween(5, 1, -2), 1);
  EXPECT_EQ(CardHighNibble(0xAB), 0xA);
  EXPECT_EQ(DWordLoWord(0x12345678), 0x5678);
  EXPECT_EQ(ByteBits(5), "00000101");
  // 256 needs nine bits, so it gives an empty text and not its low eight.
  EXPECT_EQ(ByteBits(256), "");
}

TEST(ReadingWords, FieldsNeverCrossTheLine) {
  std::string path = testfiles::Folder("words") + "/words.txt";
  // Binary mode keeps the \r\n and the single \n exactly as written, so both line ends are tested.
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("  alpha beta\r\nx\n", f);
  std::fclose(f);
  TextFile t;
  ASSERT_EQ(t.Open(path), 0);
  EXPECT_EQ(ReadWord(t, 0), "alpha");
  EXPECT_EQ(ReadWord(t, 0), "beta");
  EXPECT_EQ(ReadWord(t, 0), "");  // the line has ended
  // Reading words does not leave the line, so the test has to move on by itself.
  t.ReadLine();
  // The width of 5 is only an upper limit, as the line ends after one character.
  EXPECT_EQ(ReadField(t, 5, CharSet(), CharSet()), "x");
  t.ReadLine();
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(ReadWord(t, 0), "");
}

TEST(TextEditing, PaddingFixedCutsAndQuotedValues) {
  EXPECT_EQ(PadRight("ab", 4), "ab  ");
  EXPECT_EQ(PadRight("abcdef", 4), "abcdef");  // never cut
  EXPECT_EQ(PadLeft("ab", 4), "  ab");
  EXPECT_EQ(PadLeft("abcdef", 4), "abcdef");
  EXPECT_EQ(PadLeft("ab", -1), "ab");
  std::string s = "abcdef", head;
  CutFixed(s, head, 4);
  EXPECT_EQ(head, "abcd");
  EXPECT_EQ(s, "ef");
  CutFixed(s, head, 10);  // beyond the text's length: all of it
  EXPECT_EQ(head, "ef");
  EXPECT_EQ(s, "");
  EXPECT_EQ(UnquoteValue("'a''b'"), "a'b");
  EXPECT_EQ(UnquoteValue("\"x\""), "x");
  EXPECT_EQ(UnquoteValue("''"), "''");  // an empty pair stays quoted
  EXPECT_EQ(UnquoteValue("plain 'q'"), "plain 'q'");
  // An opening quote is removed even when the closing one is absent.
  EXPECT_EQ(UnquoteValue("'open"), "open");
  // A tab becomes a blank, while the other control characters disappear without a gap.
  EXPECT_EQ(StripControlChars("a\tb\r\nc\x01"), "a bc");
}

TEST(NumericHelpers, SphericalAnglesAndWrapping) {
  double r = 9, theta = 9, phi = 9;
  // The origin has no direction, so the call returns false and sets all three outputs to 0.
  EXPECT_FALSE(CartesianToSpherical(r, theta, phi, 0, 0, 0));
  EXPECT_EQ(r, 0);
  EXPECT_EQ(theta, 0);
  EXPECT_EQ(phi, 0);
  ASSERT_TRUE(CartesianToSpherical(r, theta, phi, 0, 2, 0));  // z, y, x: along y
  EXPECT_EQ(r, 2);
  EXPECT_EQ(phi, 90);
  EXPECT_EQ(theta, 90);
  // With z = 1 and y = -1 the angle from the z axis is 45 degrees. The sign of y appears in phi,
  // which is -90 and not 270.
  ASSERT_TRUE(CartesianToSpherical(r, theta, phi, 1, -1, 0));
  EXPECT_EQ(phi, -90);
  EXPECT_NEAR(theta, 45, 1e-12);
  ASSERT_TRUE(CartesianToSpherical(r, theta, phi, -1, 1, 1));
  EXPECT_NEAR(phi, 45, 1e-12);
  EXPECT_NEAR(theta, std::acos(-1 / std::sqrt(3.0)) * 180 / M_PI, 1e-12);
  struct Row {
    double angle, hi, lo, want;
  };
  // The lower limit belongs to the range and the upper does not, so 180 becomes -180. 725 loses
  // two turns and gives 5. When hi is not above lo, the angle stays unchanged.
  for (const Row& w : {Row{200, 180, -180, -160}, Row{-180, 180, -180, -180}, Row{180, 180, -180, -180},
                       Row{725, 360, 0, 5}, Row{-1, 360, 0, 359}, Row{50, 10, 10, 50}, Row{50, 0, 10, 50}}) {
    double a = w.angle;
    WrapAngle(a, w.hi, w.lo);
    EXPECT_NEAR(a, w.want, 1e-12) << w.angle << " " << w.hi << " " << w.lo;
  }
}

TEST(Elements, SymbolTableByAtomicNumber) {
  EXPECT_STREQ(ElementSymbolTable[0], "  ");
  // Entries are two characters wide, so a one-letter symbol carries a blank that comparisons have
  // to include.
  EXPECT_STREQ(ElementSymbolTable[1], "H ");
  EXPECT_STREQ(ElementSymbolTable[26], "Fe");
  EXPECT_STREQ(ElementSymbolTable[103], "Lw");
  EXPECT_STREQ(ElementSymbolTable[104], "D ");
  // the structure units read the one message collector under their name
  ClearMessages();
  AddMessage("one");
  EXPECT_TRUE(PendingMessageText.pending);
  EXPECT_EQ(PendingMessageText.text, MessageCollector.text);
  // The collector is shared by the whole program, so it is emptied again for the tests that
  // follow.
  ClearMessages();
}
