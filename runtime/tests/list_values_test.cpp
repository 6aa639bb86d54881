// Whether a list-directed line holds more values than a layout reads, and
// the line reads of outside files: each line whole, its count, kinds and
// finite values checked, lists over lines named by their damaged line.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>

#include "runtime/list_values.h"
#include "runtime/units.h"

namespace {

TEST(List_Values, MoreValuesThanTheLayoutAreSeenAsTheReadSeparatesThem) {
  struct Case {
    const char* text;
    size_t columns;
    bool more;
  };
  const Case cases[] = {
      {"1 2 3", 3, false},
      {"1 2 3", 2, true},
      {"  1,2 , 3  ", 3, false},     // commas and blanks are one separator
      {"1 0 1 10,5 1 0", 6, true},   // a decimal comma: one number became two
      {"1 0 1 10.5 1 0", 6, false},
      {"1 2 3,", 3, false},          // a trailing comma opens no value
      {"1 2 3 /", 3, false},         // a slash ends the values
      {"1 2 3 / 4 5", 3, false},
      {"1 2 3 ,,", 3, false},        // a null is no value
      {"2*5 1", 3, false},           // r*value counts r
      {"2*5 1", 2, true},
      {"'a b' 2", 2, false},         // a quoted text with a blank is one value
      {"1 2 3 x", 3, true},
      {"", 0, false},
      {"   ", 0, false},
      {"7", 0, true},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::list_has_more_values(c.text, c.columns), c.more) << '"' << c.text << "\" " << c.columns;
}

}  // namespace

namespace {

using rt::Line_Fault;

// Three numbers of a layout (an integer and two reals, the last optional where
// asked) read from one line: the fault, the item at fault, and the values
// that an intact line gives.
TEST(Line_Values, EachLineIsReadWholeAndEveryDamageIsNamed) {
  struct Case {
    const char* line;
    size_t optional;
    bool words;
    Line_Fault fault;
    size_t item;
    int32_t n;
    float x, y;
  };
  const Case cases[] = {
      {"3 1.5 2.5", 0, false, Line_Fault::None, 0, 3, 1.5f, 2.5f},
      {"\t3\t1.5\r\n2.5\r", 0, false, Line_Fault::None, 0, 3, 1.5f, 2.5f},  // tabs and line ends separate
      {"3 1.\x015 2.5", 0, false, Line_Fault::Control, 0, -1, -1.0f, -1.0f},  // a damaged byte does not
      {" 3, 1.5 ,2.5,", 0, false, Line_Fault::None, 0, 3, 1.5f, 2.5f},
      {"3 2*1.5", 0, false, Line_Fault::None, 0, 3, 1.5f, 1.5f},
      {"3 1,5 2.5", 0, false, Line_Fault::Decimal_Comma, 2, 3, -1.0f, -1.0f},  // a decimal comma
      {"3 1.5 2,5", 1, false, Line_Fault::Decimal_Comma, 3, 3, 1.5f, -1.0f},   // ... even where the count would not show it
      {"3 1.5", 0, false, Line_Fault::Too_Few, 3, 3, 1.5f, -1.0f},         // one number missing
      {"3 1.5", 1, false, Line_Fault::None, 0, 3, 1.5f, -1.0f},            // ... where it may be
      {"3 1.5 2.5 4", 0, false, Line_Fault::Too_Many, 4, 3, 1.5f, 2.5f},
      {"3 1.5 2.5 4", 1, true, Line_Fault::Too_Many, 4, 3, 1.5f, 2.5f},    // words may follow, a number may not
      {"3 1.5 2.5 NPOINTS <- 4", 0, true, Line_Fault::None, 0, 3, 1.5f, 2.5f},
      {"3 1.5 x", 1, true, Line_Fault::None, 0, 3, 1.5f, -1.0f},
      {"3 1.5 2.5 x", 0, false, Line_Fault::Too_Many, 4, 3, 1.5f, 2.5f},
      {"\t", 0, false, Line_Fault::Too_Few, 1, -1, -1.0f, -1.0f},
      {"/", 0, false, Line_Fault::Slash, 1, -1, -1.0f, -1.0f},
      {"3 1.5 / 2.5", 0, false, Line_Fault::Slash, 3, 3, 1.5f, -1.0f},
      {"3 1.5 2.5 /", 0, false, Line_Fault::Slash, 4, 3, 1.5f, 2.5f},
      {"3 1.5 2.5 /", 0, true, Line_Fault::None, 0, 3, 1.5f, 2.5f},
      {"3,,2.5", 0, false, Line_Fault::Null, 2, 3, -1.0f, -1.0f},
      {"3 NaN 2.5", 0, false, Line_Fault::Not_Finite, 2, 3, -1.0f, -1.0f},
      {"3 1.5 -Inf", 0, false, Line_Fault::Not_Finite, 3, 3, 1.5f, -1.0f},
      {"3 1e39 2.5", 0, false, Line_Fault::Not_Finite, 2, 3, -1.0f, -1.0f},
      {"99999999999 1.5 2.5", 0, false, Line_Fault::Beyond_Integers, 1, -1, -1.0f, -1.0f},
      {"3.5 1.5 2.5", 0, false, Line_Fault::Not_A_Number, 1, -1, -1.0f, -1.0f},
      {"3 abc 2.5", 0, false, Line_Fault::Not_A_Number, 2, 3, -1.0f, -1.0f},
      {"3 1.5 abc", 1, false, Line_Fault::Not_A_Number, 3, 3, 1.5f, -1.0f},
  };
  for (const Case& c : cases) {
    int32_t n = -1;
    float x = -1, y = -1;
    const rt::Line_Read r = rt::read_line_values(c.line, rt::Line_Layout{.optional = c.optional, .words_after = c.words}, n, x, y);
    const std::string shown = std::string("\"") + c.line + "\" " + r.what();
    EXPECT_EQ(r.fault, c.fault) << shown;
    EXPECT_EQ(r.item, c.item) << shown;
    if (c.fault == Line_Fault::Too_Many) continue;  // the values read before the excess are not the line's
    EXPECT_EQ(n, c.n) << shown;
    EXPECT_EQ(x, c.x) << shown;
    EXPECT_EQ(y, c.y) << shown;
  }
}

// Plain numbers are read by a shortcut: each value, of every kind, must be
// the bits that the general list-directed read gives the same text, and a
// text it cannot take must still be read (or refused) as before.
TEST(Line_Values, EveryNumberReadsAsTheListDirectedReadReadsIt) {
  const char* const texts[] = {
      "0", "-0", "+7", "-2147483648", "2147483647", "2147483648", "-2147483649", "999999999999999999",
      "-999999999999999999", "9223372036854775807", "9223372036854775808", "0012", "1.5", "-1.5", "+.5", "5.",
      "-0.0", "0.1", "3.4028235e38", "3.4028236e38", "1e39", "1.0e-38", "1.4e-45", "7e-46", "1e-50",
      "1.7976931348623157e308", "1e309", "4.9e-324", "2e-400", "123456789.123456789", "0.30000000000000004",
      "1.00000005960464477539062500000001", "16777217", "1E+05", "1e-5", "1.5D3", "1.5d-3", "1.5+3", "1.5-3",
      "1.0q2", ".", "-", "+", "e5", "1e", "1e+", "Inf", "-Infinity", "NaN", "0x1p3", "1.5.2", "12a", "--1",
      "1.5e3.0"};
  for (const char* t : texts) {
    int32_t i = -7, iw = -7;
    int64_t l = -7, lw = -7;
    float f = -7, fw = -7;
    double d = -7, dw = -7;
    const bool ok_i = rt::read_line_values(t, i).ok(), ok_l = rt::read_line_values(t, l).ok();
    const bool ok_f = rt::read_line_values(t, f).ok(), ok_d = rt::read_line_values(t, d).ok();
    // the general read, each value checked as a line read checks it
    const bool gi = rt::read_list_ios(t, iw) == 0, gl = rt::read_list_ios(t, lw) == 0;
    const bool gf = rt::read_list_ios(t, fw) == 0 && std::isfinite(fw), gd = rt::read_list_ios(t, dw) == 0 && std::isfinite(dw);
    EXPECT_EQ(ok_i, gi) << t;
    EXPECT_EQ(ok_l, gl) << t;
    EXPECT_EQ(ok_f, gf) << t;
    EXPECT_EQ(ok_d, gd) << t;
    if (gi) {
      EXPECT_EQ(i, iw) << t;
    }
    if (gl) {
      EXPECT_EQ(l, lw) << t;
    }
    if (gf) {
      EXPECT_EQ(std::bit_cast<uint32_t>(f), std::bit_cast<uint32_t>(fw)) << t;
    }
    if (gd) {
      EXPECT_EQ(std::bit_cast<uint64_t>(d), std::bit_cast<uint64_t>(dw)) << t;
    }
    // a refused real is left as it was
    if (!ok_f) {
      EXPECT_EQ(std::bit_cast<uint32_t>(f), std::bit_cast<uint32_t>(-7.0f)) << t;
    }
  }
}

// A list holds its first targets in itself and the rest on the heap: lines of
// as many numbers as it holds in itself, one more, and many more, each read
// whole into its own place, one missing number named where it is missing.
TEST(Line_Values, ListsBeyondTheirOwnRoomTakeEveryValueInPlace) {
  for (const size_t count : {15, 16, 17, 40}) {
    std::string line;
    for (size_t i = 0; i < count; ++i) line += std::to_string(7 * static_cast<int32_t>(i) - 3) + " ";
    std::vector<int32_t> v(count, 0);
    float x = 0;
    ASSERT_TRUE(rt::read_line_values(line + "2.5", rt::Line_Layout{}, v, x).ok()) << count;
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(v[i], 7 * static_cast<int32_t>(i) - 3) << count << " " << i;
    EXPECT_EQ(x, 2.5f) << count;
    const rt::Line_Read short_line = rt::read_line_values(line, rt::Line_Layout{}, v, x);
    EXPECT_EQ(short_line.fault, Line_Fault::Too_Few) << count;
    EXPECT_EQ(short_line.item, count + 1) << count;
  }
}

TEST(Line_Values, FaultsReadAsMessagesThatShowTheValue) {
  int32_t n = 0;
  float x = 0;
  EXPECT_EQ(rt::read_line_values("2 1.5 7", n, x).what(), "more numbers than the 2 of its layout (a decimal comma?)");
  EXPECT_EQ(rt::read_line_values("2", n, x).what(), "the line holds 1 number, not the 2 of its layout");
  EXPECT_EQ(rt::read_line_values("2 nan", n, x).what(), "value 2 (\"nan\") is not a finite number");
  EXPECT_EQ(rt::line_error("a.cor", 4, "x"), "Error reading the file a.cor, line 4: x");
}

TEST(Line_Values, AListWhoseCountIsNotTheLineRefusesADecimalComma) {
  struct Case {
    const char* line;
    Line_Fault fault;
    std::vector<float> values;
    std::string value;
  };
  const Case cases[] = {
      {"1.0 2.0\t3.0", Line_Fault::None, {1, 2, 3}, ""},
      {"1.0, 2.0,3.0", Line_Fault::None, {1, 2, 3}, ""},  // a comma after a point separates
      {"2*1.5 2", Line_Fault::None, {1.5f, 1.5f, 2}, ""},
      {"\t\r ", Line_Fault::None, {}, ""},
      {"1.0\x7f 2.0", Line_Fault::Control, {}, "127"},
      {"1.0 1,0215 3", Line_Fault::Decimal_Comma, {1}, "1,0215"},
      {"1.0 / 3", Line_Fault::Slash, {1}, "/"},
      {"1.0 1e39", Line_Fault::Not_Finite, {1}, "1e39"},
      {"1.0 x", Line_Fault::Not_A_Number, {1}, "x"},
  };
  for (const Case& c : cases) {
    std::vector<float> v;
    const rt::Line_Read r = rt::read_line_all(c.line, v);
    EXPECT_EQ(r.fault, c.fault) << c.line;
    EXPECT_EQ(v, c.values) << c.line;
    EXPECT_EQ(r.value, c.value) << c.line;
  }
  EXPECT_TRUE(rt::blank_line(" \t\r\x1f"));
  EXPECT_FALSE(rt::blank_line(" \t/"));
}

}  // namespace

namespace {

TEST(Line_Values, FurtherColumnsOfAWriterAreLeftWhereTheLayoutSaysSo) {
  int32_t n = 0;
  float x = 0;
  const rt::Line_Layout free_rest{.anything_after = true};
  EXPECT_TRUE(rt::read_line_values("4 1.5 0.00 SPGr: P m -3 m", free_rest, n, x).ok());
  EXPECT_EQ(n, 4);
  EXPECT_EQ(x, 1.5f);
  // the items themselves are still checked whole
  EXPECT_EQ(rt::read_line_values("4 1,5 0.00", free_rest, n, x).fault, rt::Line_Fault::Decimal_Comma);
  EXPECT_EQ(rt::read_line_values("4", free_rest, n, x).fault, rt::Line_Fault::Too_Few);
  EXPECT_EQ(rt::read_line_values("4 / 1.5", free_rest, n, x).fault, rt::Line_Fault::Slash);
}

}  // namespace

namespace {

// A list of numbers over the lines of a file: each line holds as many as the
// first, the last the rest; a damaged line is named.
TEST(Line_Values, AListOverLinesNamesTheLineThatBreaksItsLayout) {
  struct Case {
    const char* text;
    size_t n;
    Line_Fault fault;
    int64_t line;
  };
  const Case cases[] = {
      {"t\n1 2 3\n4 5 6\n7\n", 7, Line_Fault::None, 4},
      {"t\n1 2 3\n\t\n4 5 6\n", 6, Line_Fault::None, 4},
      {"t\n1 2 3\n4 5\n6 7\n", 7, Line_Fault::Too_Few, 3},     // a number lost
      {"t\n1 2 3\n4 5 6 7\n8\n", 8, Line_Fault::Too_Many, 3},  // one split in two
      {"t\n1 2 3\n4 5 6\n7 8\n", 7, Line_Fault::Too_Many, 4},  // beyond the list
      {"t\n1 2 3\n4 5,5 6\n", 6, Line_Fault::Decimal_Comma, 3},
      {"t\n1 2 3\n/\n4 5 6\n", 6, Line_Fault::Slash, 3},
      {"t\n1 2 3\n", 6, Line_Fault::File_Ends, 2},
  };
  for (const Case& c : cases) {
    const std::string name = ::testing::TempDir() + "list_over_lines.txt";
    std::ofstream(name, std::ios::binary) << c.text;
    rt::open(41, rt::Open{.file = name, .status = rt::Status::Old});
    rt::Unit_Lines lines(41);
    std::string title;
    lines.next(title);
    std::vector<float> v;
    const rt::Line_Read r = rt::read_numbers_over_lines(lines, c.n, v);
    rt::close(41);
    EXPECT_EQ(r.fault, c.fault) << c.text << r.what();
    EXPECT_EQ(r.line, c.line) << c.text;
    if (c.fault == Line_Fault::None) {
      EXPECT_EQ(v.size(), c.n);
    }
  }
}

}  // namespace
