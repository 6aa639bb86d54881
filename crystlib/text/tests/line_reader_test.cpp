// The free-format line reader: format texts produced for item codes, the
// statuses of malformed lines and the message lines of Line_Reader_State.
#include <gtest/gtest.h>

#include "runtime/format.h"

#include <random>
#include <string>

#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"

namespace zorl {
namespace {

class LineReader : public ::testing::Test {
 protected:
  void SetUp() override {
    Line_Reader_State.reset();
    Init_Line_Reader();
  }
  // Scans the caller's line (unit 0) with a 60-character format text.
  std::string scan(const std::string& codes, std::string line, int format_length = 60) {
    std::string fmt(format_length, ' ');
    line_ = line;
    Read_Line_Items(0, line_, codes, fmt);
    return rt::trim(fmt);
  }
  std::string message(int i) const { return rt::trim(Line_Reader_State.message_lines(i)); }
  std::string line_;
};

struct Good_Case {
  const char* codes;
  const char* line;
  const char* format;
};

TEST_F(LineReader, FormatTextsOfWellFormedLines) {
  const Good_Case cases[] = {
      {"IF3", "12  3.5 abc", "(i2,f5.0,tr1,a3)"},
      {"iF3", "12  3.5 abc", "(i2,f5.0,tr1,a3)"},  // codes read in upper case
      {"II", "12", "(i2,i1)"},                      // missing trailing item reads as 0
      {"1I", "a5", "(a1,i1)"},                      // no separator needed after position 1
      {"II", "5 7", "(i1,i2)"},
      {"FF", "1.5-2.5", "(f3.0,f4.0)"},  // the minus starts the next item
      {"F", "1.5E-3", "(f6.0)"},
      {"F", "-1.5d+3", "(f7.0)"},
      {"II", "12-3", "(i2,i2)"},
      {"F", ".5", "(f2.0)"},
      {"F", "+-5", "(f3.0)"},  // several signs in a row pass the scan
      {"II", "1 2 3 4", "(i1,i2)"},  // the rest of the line is ignored
      {"FF", "1.5", "(f3.0,f1.0)"},
      {"I5", "12", "(i2,tr1,a5)"},  // a missing word: one skipped character, full width
      {"I5B", "7", "(i1,tr1,a5,tr1,a11)"},
      {"11", "a b", "(a1,tr1,a1)"},
      {"1", "   abc", "(tr3,a1)"},  // a word longer than its mask: the rest is ignored
      {"E", "abcdefghijklmnopq", "(a14)"},
      {"AI", "word -3", "(a4,i3)"},
      {"F", "  7", "(f3.0)"},  // the caller's line is scanned as given
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.codes) + " | " + c.line);
    EXPECT_EQ(scan(c.codes, c.line), c.format);
    EXPECT_EQ(Line_Reader_State.status, 0);
  }
}

TEST_F(LineReader, ItemsFoundCountsTheItemsTheLineHeldBeforeItEnded) {
  // A caller that needs every item tells a line that lost a field from one
  // that held them all: the missing ones read as 0 or blanks.
  struct Case {
    const char* codes;
    const char* line;
    int found;
  };
  for (const Case& c : {Case{"IFI", "1 2.5 3", 3}, Case{"IFI", "1 2.5", 2}, Case{"IFI", "1 2.5 3 4", 3},
                        Case{"64ffi", "Mn MN 0.5 0.25", 4}, Case{"FF", "1.5-2.5", 2}, Case{"II", "", 0}}) {
    SCOPED_TRACE(std::string(c.codes) + " | " + c.line);
    scan(c.codes, c.line);
    EXPECT_EQ(Line_Reader_State.status, 0);
    EXPECT_EQ(Line_Reader_State.items_found, c.found);
  }
}

TEST_F(LineReader, LongBlankRunGivesAWideField) {
  EXPECT_EQ(scan("II", "1" + std::string(103, ' ') + "23"), "(i1,i105)");
}

TEST_F(LineReader, TabsAreSeparators) {
  EXPECT_EQ(scan("II", "5\t7"), "(i1,i2)");
  EXPECT_EQ(line_, "5 7");  // the tab became a blank
  EXPECT_EQ(scan("II", "5 \t7"), "(i1,i1)");  // blank field before the tab; the 7 is ignored
  EXPECT_EQ(line_, "5 \t7");
}

struct Bad_Case {
  const char* codes;
  const char* line;
  int status;
  int position;  // column of the offending character in the line (0: none)
};

TEST_F(LineReader, MalformedLinesGiveTheirStatusAndPointer) {
  const Bad_Case cases[] = {
      {"I", "1.5E-3", 3, 2},  {"F", "- 5", 12, 2},  {"F", "1..5", 4, 3},  {"I", ".5", 3, 1},
      {"F", "E5", 11, 1},     {"I", "E5", 5, 1},    {"I", "1,2", 7, 2},   {"F", "1EE5", 4, 3},
      {"F", "1E-+5", 4, 4},   {"F", "1E-E", 11, 4}, {"F", "1E- 5", 12, 4}, {"F", "x", 7, 1},
      {"3I", "abcd 5", 10, 4}, {"2I", "abcd 5", 10, 3}, {"IX", "1 2", 6, 1}, {"I0", "1 2", 6, 1},
      {"I I", "1 2", 6, 1},   {"FI", "1.5 2.5", 3, 6}, {"F-", "1", 6, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.codes) + " | " + c.line);
    Init_Line_Reader();
    scan(c.codes, c.line);
    EXPECT_EQ(Line_Reader_State.status, c.status);
    ASSERT_EQ(Line_Reader_State.message_count, 4);
    EXPECT_EQ(message(2), std::string(" '") + c.line + "'");
    const std::string pointer = c.position == 1 ? "  ^----" : " " + std::string(c.position, '-') + "^";
    EXPECT_EQ(message(3), pointer);
    // The caret stands in the column where line 2 shows the offending character.
    EXPECT_EQ(message(3).find('^'), static_cast<std::size_t>(c.position + 1));
    EXPECT_EQ(message(4), " => Please check your input file at line:      1 !");
  }
}

TEST_F(LineReader, StatusTextsAsTheMessageLines) {
  const std::pair<int, const char*> texts[] = {
      {3, " FindFMT: integer field found real !"},
      {4, " FindFMT: begged dot, sign or 'e' character !"},
      {5, " FindFMT: invalid character in an integer field !"},
      {6, " FindFMT: invalid field in format descriptor !"},
      {7, " FindFMT: invalid character in a numeric field !"},
      {10, " FindFMT: separator missing !"},
      {11, " FindFMT: incomplete E or D format !"},
      {12, " FindFMT: incomplete number !"},
  };
  const char* lines[] = {"", "", "", ".5", "1..5", "E5", "1 2", "x"};
  const char* codes[] = {"", "", "", "I", "F", "I", "IX", "F"};
  for (int k = 3; k <= 7; ++k) {
    Init_Line_Reader();
    scan(codes[k], lines[k]);
    ASSERT_EQ(Line_Reader_State.status, texts[k - 3].first);
    EXPECT_EQ(message(1), texts[k - 3].second);
  }
  scan("3I", "abcd 5");
  EXPECT_EQ(message(1), " FindFMT: separator missing !");
  scan("F", "E5");
  EXPECT_EQ(message(1), " FindFMT: incomplete E or D format !");
  scan("F", "- 5");
  EXPECT_EQ(message(1), " FindFMT: incomplete number !");
  // Statuses the reader never raises, as a caller may set them.
  const std::pair<int, const char*> other[] = {
      {2, " FindFMT: data string, read error !"},
      {8, " FindFMT: 0 character in current field !"},
      {9, " FindFMT: format string length exceeded !"},
      {13, " FMT decode error number:13"},
      {100, " FMT decode error number:**"},  // two columns, as written
      {-105, " FindFMT: data line VELDORM read error nber:   5"},
  };
  for (const auto& [status, text] : other) {
    Line_Reader_State.status = status;
    FindFMT("abc", 0, 3);
    EXPECT_EQ(Line_Reader_State.message_count, 2);
    EXPECT_EQ(message(1), text);
    EXPECT_EQ(message(2), " 'abc'");
  }
  Line_Reader_State.status = 0;
  Line_Reader_State.message_count = 0;
  FindFMT("abc", 1, 3);  // nothing to report
  EXPECT_EQ(Line_Reader_State.message_count, 0);
}

// Integer items that the read with the returned format could not take are
// refused by the scan: an exponent, or a value beyond 32 bits.
TEST_F(LineReader, IntegerItemsThatCannotBeReadAreErrors) {
  const struct {
    const char* line;
    int32_t status;
  } cases[] = {
      {"12E3", 3},   {"5 12e3", 3},         {"1234567890123456789012345678901234567890", 2},
      {"2147483648", 2}, {"-2147483649", 2}, {"2147483647", 0}, {"-2147483648", 0},
      {"0000000000000000000012", 0},
  };
  for (const auto& c : cases) {
    Line_Reader_State.reset();
    const std::string codes = std::string(c.line).find(' ') != std::string::npos ? "II" : "I";
    const std::string fmt = scan(codes, c.line);
    EXPECT_EQ(Line_Reader_State.status, c.status) << c.line;
    if (c.status != 0) {
      EXPECT_GE(Line_Reader_State.message_count, 1) << c.line;
      continue;
    }
    int32_t value = 0;
    EXPECT_EQ(rt::read_ios(line_, fmt, value), 0) << c.line << " " << fmt;
  }
}

TEST_F(LineReader, BlankItemCodesReportWithoutPointer) {
  Init_Line_Reader(10);
  scan("   ", "1 2");
  EXPECT_EQ(Line_Reader_State.status, 1);
  ASSERT_EQ(Line_Reader_State.message_count, 3);
  EXPECT_EQ(message(1), " FindFMT: empty format descriptor (0 field) !");
  EXPECT_EQ(message(2), " '1 2'");
  EXPECT_EQ(message(3), " => Please check your input file at line:     11 !");
  EXPECT_EQ(Line_Reader_State.line_count, 11);
}

TEST_F(LineReader, LeadingTabOnANumericItemIsSilent) {
  Init_Line_Reader();
  Line_Reader_State.message_count = 1;
  Line_Reader_State.message_lines(1) = rt::fit("earlier", 132);
  scan("I", "\t5");
  EXPECT_EQ(Line_Reader_State.status, 8);
  EXPECT_EQ(Line_Reader_State.message_count, 1);
  EXPECT_EQ(message(1), "earlier");
}

TEST_F(LineReader, TextWordStartingWithTabReportsBeforeTheTab) {
  scan("I2", "5\tab");
  EXPECT_EQ(Line_Reader_State.status, 8);
  EXPECT_EQ(message(1), " FindFMT: 0 character in current field !");
  EXPECT_EQ(message(3), "  ^----");  // position 1, just before the tab
}

TEST_F(LineReader, FormatTextTooShort) {
  scan("IIII", "1 2 3 4", 8);
  EXPECT_EQ(Line_Reader_State.status, 9);
  EXPECT_EQ(message(3), " " + std::string(5, '-') + "^");  // after the last item taken
  EXPECT_EQ(message(1), " FindFMT: format string length exceeded !");
  // Exactly long enough: (i1,i2) has 7 characters.
  EXPECT_EQ(scan("II", "1 2", 7), "(i1,i2)");
  EXPECT_EQ(Line_Reader_State.status, 0);
}

TEST_F(LineReader, LongLinesAreShownWithoutApostrophes) {
  std::string line = std::string(140, '1') + " x";
  scan("FF", line);
  EXPECT_EQ(Line_Reader_State.status, 7);
  EXPECT_EQ(Line_Reader_State.message_lines(2), (" " + line).substr(0, 132));
  // Pointer at column 142 lies beyond the 132 columns: cut.
  EXPECT_EQ(Line_Reader_State.message_lines(3), (" " + std::string(141, '-')).substr(0, 132));
  line = "1 " + std::string(200, '2') + "x";
  scan("II", line.substr(0, 60) + "x" + std::string(80, '3'));
  EXPECT_EQ(Line_Reader_State.status, 7);
  EXPECT_EQ(message(3), " " + std::string(60, '-') + "^");
  EXPECT_EQ(Line_Reader_State.message_lines(3).size(), 132u);
}

TEST_F(LineReader, AtMostFiveMessageLines) {
  scan("3I", "abcd 5");
  ASSERT_EQ(Line_Reader_State.message_count, 4);
  // The end-of-file line is added after the lines already there; a sixth is not stored.
  Line_Reader_State.message_count = 5;
  scan("   ", "x");
  EXPECT_EQ(Line_Reader_State.message_count, 3);
  Line_Reader_State.message_count = 5;
  Line_Reader_State.status = 7;
  FindFMT("x", 1, 1);
  EXPECT_EQ(Line_Reader_State.message_count, 3);
}

TEST_F(LineReader, CountersAndInit) {
  Init_Line_Reader(41);
  EXPECT_EQ(Line_Reader_State.line_count, 41);
  Line_Reader_State.status = 100;  // a caller's own status survives the init
  Line_Reader_State.message_count = 2;
  Init_Line_Reader();
  EXPECT_EQ(Line_Reader_State.status, 100);
  EXPECT_EQ(Line_Reader_State.line_count, 0);
  EXPECT_EQ(Line_Reader_State.message_count, 0);
  EXPECT_EQ(Line_Reader_State.message_lines(5), std::string(132, ' '));
  Advance_Line_Count(3);
  scan("I", "1");
  EXPECT_EQ(Line_Reader_State.line_count, 4);
  EXPECT_EQ(Line_Reader_State.status, 0);
}

TEST_F(LineReader, Helpers) {
  int32_t code = 99, index = 0;
  Decode_Item_Code(code, "IFE", index, 3);
  EXPECT_EQ(code, -1);
  Decode_Item_Code(code, "IFE", index, 3);
  EXPECT_EQ(code, -2);
  Decode_Item_Code(code, "IFE", index, 3);
  EXPECT_EQ(code, 62);
  Decode_Item_Code(code, "IFE", index, 3);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(index, 4);
  Line_Reader_State.status = 0;
  index = 0;
  Decode_Item_Code(code, "9", index, 1);
  EXPECT_EQ(code, 57);

  int32_t position = 0, skip = 0;
  code = 53;  // a word of at most 5 characters
  Scan_Text_Item(code, "  ab 1", 6, position, skip);
  EXPECT_EQ(code, 50);  // 48 + actual length 2
  EXPECT_EQ(skip, 2);
  EXPECT_EQ(position, 4);

  std::string fmt = "(          ";
  int32_t wp = 1;
  Append_Format_Item(50, 3, wp, fmt);
  EXPECT_EQ(fmt, "(tr3,a2,   ");
  EXPECT_EQ(wp, 8);
  Append_Format_Item(-2, 12, wp, fmt);
  EXPECT_EQ(Line_Reader_State.status, 9);
}

TEST_F(LineReader, HostileLinesNeverBreakTheReader) {
  std::mt19937 gen(12345);
  const std::string alphabet = "0123456789.+-eEdD \t\t  ,xa!#\x01\xff\x80";
  const char* code_sets[] = {"I", "F", "IF3", "FFFFFF", "E1I", "AAAAAAAAAA", "IIIIIIIIIIIIIIIIIIII"};
  for (int round = 0; round < 3000; ++round) {
    std::string line(std::uniform_int_distribution<int>(0, round % 100 == 0 ? 10000 : 40)(gen), ' ');
    for (char& c : line) c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(gen)];
    const char* codes = code_sets[round % 7];
    std::string fmt(round % 5 == 0 ? 12 : 200, ' ');
    Init_Line_Reader();
    Read_Line_Items(0, line, codes, fmt);
    const auto& st = Line_Reader_State;
    // A clean scan reports nothing; a failed one says where.
    if (st.status == 0) { EXPECT_EQ(st.message_count, 0) << line; }
    if (st.status >= 2 && st.status != 8) { EXPECT_GE(st.message_count, 1) << line; }
    EXPECT_LE(st.message_count, 5);
    EXPECT_EQ(fmt.size(), round % 5 == 0 ? 12u : 200u);
    for (int i = 1; i <= st.message_count; ++i) EXPECT_EQ(st.message_lines(i).size(), 132u);
    if (st.status == 0) {
      EXPECT_EQ(fmt[0], '(');
      EXPECT_EQ(rt::trim(fmt).back(), ')');
    }
  }
}

}  // namespace
}  // namespace zorl
