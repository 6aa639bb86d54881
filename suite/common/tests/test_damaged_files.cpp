// Damaged diffractogram files: each good fixture cut at chosen places, with
// one token replaced or its separators changed. A damaged file either fails
// (result 2, nothing left in the working pattern, a message naming the file)
// or reads with a counted warning and every point at its own angle.
#include <gtest/gtest.h>

#include <functional>

#include "suite/common/konstant.h"
#include "suite/common/pnt_unit.h"
#include "suite/common/xrd_files.h"
#include "test_helpers.h"

using namespace morvelan;
using testfiles::TakeMessages;
using testfiles::Write;

namespace {

using Reader = std::function<int(const std::string&)>;

// One row of a case table. RunCases writes text under name, hands the path to a reader and
// compares what comes back. The points are compared for warning results as well as for good ones,
// so a row that expects ReadWithWarnings must list them too. A non-empty message may go with
// ReadOk: a third column is reported although the read counts as good.
struct DamageCase {
  std::string name;     // file name, also the case's name in failures
  std::string text;     // the file
  int result;           // expected reader result
  std::vector<double> x, y;  // expected points (none for a failure)
  std::string message;  // a part of the first message ("" when none may come)
};

// Works on its own copy of the text, so one good fixture can feed many rows. The first match alone
// is changed, so the pattern has to be long enough to hit the right place: in the ras fixture "2
// 1" first occurs in "10.1 2 1", which makes that line "10.1 1e300 1e300".
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  size_t p = s.find(from);
  // A pattern that is not in the fixture fails the test here; otherwise the row would run on
  // undamaged text. EXPECT is used because the ASSERT macros return without a value and cannot
  // stand in a function that returns a string. The text then goes back unchanged.
  EXPECT_NE(p, std::string::npos) << from;
  if (p != std::string::npos) s.replace(p, from.size(), to);
  return s;
}

// Keeps what stands before the first occurrence of the mark; the mark itself goes too. Cutting the
// xrdml fixture before "3\n4 5" leaves "1 2 " as the last characters. With no match p is npos and
// substr returns the whole text, so the expectation is what reveals a mistyped mark.
std::string CutBefore(const std::string& s, const std::string& mark) {
  size_t p = s.find(mark);
  EXPECT_NE(p, std::string::npos) << mark;
  return s.substr(0, p);
}

// The three bytes of the UTF-8 byte-order mark. Being a std::string, it can be joined with plain
// literals by + in the tables.
const std::string kBom = "\xEF\xBB\xBF";

// Runs the rows in order against the shared globals WorkXrd and RangesTable and the message list.
// A failed ASSERT returns from this function, so the later rows of that table are not run, while
// the calling test goes on with its next statement. A failed EXPECT lets the row continue.
void RunCases(const std::string& folder, const Reader& read, const std::vector<DamageCase>& cases) {
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A pattern left from an earlier read must not survive a failed one.
    ClearXdat();
    // The planted count makes the reset visible. A reader that returns ReadFailed without emptying
    // the pattern leaves 3 here, and the check for 0 further down fails.
    WorkXrd.H.N = 3;
    // Messages from the row before would otherwise be taken for this row's, and both the emptiness
    // check and the look at the first message would judge the wrong text.
    ClearMessages();
    std::string p = Write(folder, c.name, c.text);
    EXPECT_EQ(read(p), c.result);
    auto m = TakeMessages();
    if (c.message.empty()) {
      // Calling front() on an empty vector is undefined, but the streamed part of a gtest
      // assertion is evaluated only when the assertion fails, and it fails only when a message is
      // there.
      EXPECT_TRUE(m.empty()) << m.front();
    } else {
      // Has to be an ASSERT, since the two checks below read the first element.
      ASSERT_FALSE(m.empty());
      // rfind with start position 0 can match at the very beginning or not at all, so this tests
      // that the message starts with the path. A path further along in the text gives npos and
      // fails.
      EXPECT_EQ(m.front().rfind(p, 0), 0u) << m.front();  // the file is named first
      EXPECT_NE(m.front().find(c.message), std::string::npos) << m.front();
    }
    // A refused file has no points to compare, so the row ends after checking that both the point
    // count and the range count are back at 0.
    if (c.result == ReadFailed) {
      EXPECT_EQ(WorkXrd.H.N, 0);
      EXPECT_EQ(RangesTable.Count, 0);
      continue;
    }
    // Stops before the loop when the counts differ, because the loop takes its length from the
    // expected points and would read entries the reader did not fill.
    ASSERT_EQ(WorkXrd.H.N, static_cast<int>(c.x.size()));
    for (size_t i = 0; i < c.x.size(); ++i) {
      // The pattern's arrays count from 1 and the expected vectors from 0, hence i + 1. Angles get
      // a tolerance because a value worked out from start and step, such as 10.3, need not equal
      // the decimal literal to the last bit. Intensities are compared exactly.
      EXPECT_NEAR(WorkXrd.X[i + 1], c.x[i], 1e-9) << "point " << i + 1;
      EXPECT_EQ(WorkXrd.Y[i + 1], c.y[i]) << "point " << i + 1;
    }
  }
}

}  // namespace

// The angles follow from the two end positions and the number of counts: (10.4 - 10) / 4 = 0.1.
// This is why a short list is dangerous in this format: with four counts the same ends would give
// a step of 0.133 and put the inner points at wrong angles.
TEST(DamagedFiles, Xrdml) {
  // The counts begin on the eleventh line of this text, which the token row expects in its
  // message; a line added above them changes that number. All factors are 1, so the expected
  // intensities equal the written counts.
  const std::string good =
      "<?xml version=\"1.0\"?>\n<xrdMeasurements>\n<xrdMeasurement>\n<scan>\n<dataPoints>\n"
      "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10</startPosition>\n"
      "<endPosition>10.4</endPosition>\n</positions>\n"
      "<beamAttenuationFactors>1 1 1 1 1</beamAttenuationFactors>\n"
      "<counts unit=\"counts\">1 2 3\n4 5</counts>\n</dataPoints>\n</scan>\n</xrdMeasurement>\n</xrdMeasurements>\n";
  const std::vector<double> x = {10, 10.1, 10.2, 10.3, 10.4}, y = {1, 2, 3, 4, 5};
  // Without the factor list nothing in the file but the counts themselves tells how many points
  // there are, so the rows built on this text show that a bad token is found without a second list
  // to compare with.
  const std::string noFactors = Replace(good, "<beamAttenuationFactors>1 1 1 1 1</beamAttenuationFactors>\n", "");
  // The cut after the counts loses no number and is still refused, because the open elements are
  // not closed. The binary row gives its length explicitly: its first byte is zero, so a string
  // built from the bare literal would be empty and repeat the row above it.
  RunCases("damaged_xrdml", ReadXrdml,
           {
               {"good.xrdml", good, ReadOk, x, y, ""},
               {"bom.xrdml", kBom + good, ReadOk, x, y, ""},
               {"cut_in_counts.xrdml", CutBefore(good, "3\n4 5"), ReadFailed, {}, {}, "the file ends inside <counts>"},
               {"cut_before_counts.xrdml", CutBefore(good, "<counts"), ReadFailed, {}, {}, "not well-formed XML"},
               {"cut_after_counts.xrdml", CutBefore(good, "</scan>"), ReadFailed, {}, {}, "not well-formed XML"},
               {"token.xrdml", Replace(good, "1 2 3", "1 2 x"), ReadFailed, {}, {}, "line 11: x is no count"},
               {"token_no_factors.xrdml", Replace(noFactors, "1 2 3", "1 2 3x"), ReadFailed, {}, {}, "3x is no count"},
               {"short.xrdml", Replace(good, "4 5</counts>", "4</counts>"), ReadFailed, {}, {},
                "holds 4 counts for 5 points"},
               {"long.xrdml", Replace(good, "4 5</counts>", "4 5 6</counts>"), ReadFailed, {}, {},
                "holds 6 counts for 5 points"},
               {"crossed.xrdml", Replace(good, "</dataPoints>\n</scan>", "</scan>\n</dataPoints>"), ReadFailed, {}, {},
                "</scan> closes no open element"},
               {"two_roots.xrdml", good + "<xrdMeasurements/>\n", ReadFailed, {}, {}, "a second root element"},
               {"no_counts.xrdml", Replace(noFactors, "<counts unit=\"counts\">1 2 3\n4 5</counts>\n", ""), ReadFailed,
                {}, {}, "No data?"},
               {"empty.xrdml", "", ReadFailed, {}, {}, "no element"},
               {"binary.xrdml", std::string("\0\xff<<<>>>\0<a", 12), ReadFailed, {}, {}, "not well-formed XML"},
           });
}

// The real instrument file cut inside its counts is refused, not read as a
// shorter scan with a stretched step.
TEST(DamagedFiles, RealXrdmlCut) {
  REQUIRE_REAL_FILE("simpack_xrd_AlGaAs.xrdml");
  std::string text = testfiles::ReadAll(testfiles::RealFile("simpack_xrd_AlGaAs.xrdml"));
  // substr does not complain when the text is shorter than the length asked for; it would hand
  // back the whole file, and the row would then test an uncut scan.
  ASSERT_GT(text.size(), 27000u);
  // The cut also has to fall inside the counts for the expected message to come. With a different
  // instrument file the length of 27000 must be chosen anew.
  RunCases("damaged_xrdml", ReadXrdml,
           {{"real_cut.xrdml", text.substr(0, 27000), ReadFailed, {}, {}, "the file ends inside <counts>"}});
}

// The separator decides what a comma means. In "10,5;200" the semicolon separates, so the comma is
// a decimal one and x is 10.5. In "10,5 200" both comma and blank could separate, and the line is
// refused instead of being read one way or the other.
TEST(DamagedFiles, Xy) {
  const std::string good = "sample\n10 100\n10.5 200\n11 300\n";
  const std::vector<double> x = {10, 10.5, 11}, y = {100, 200, 300};
  // a spectrum export of five intensities a line, as x-y pairs it was 16 false points
  const std::string spectrum = "Spectrum\n551 612 700 689 640\n598 560 530 511 500\n";
  // In the control byte row the literal is written in two pieces because a hex escape takes every
  // hex digit that follows: joined, \x1b and 0.02 would be read as \x1b0 and then .02. The code 27
  // in the message is hex 1b in decimal.
  RunCases("damaged_xy", ReadXy,
           {
               {"good.xy", good, ReadOk, x, y, ""},
               {"bom.xy", kBom + good, ReadOk, x, y, ""},
               // no title: the first line is already a point and is kept
               {"untitled.xy", "10 100\n10.5 200\n11 300\n", ReadOk, x, y, ""},
               {"untitled_bom.xy", kBom + "10\t100\n10.5\t200\n11\t300\n", ReadOk, x, y, ""},
               {"title_number.xy", "300 K run\n10 100\n10.5 200\n11 300\n", ReadOk, x, y, ""},
               {"comma.xy", "sample\n10,100\n10.5,200\n11,300\n", ReadOk, x, y, ""},
               {"comma_blank.xy", "sample\n10, 100\n10.5 ,200\n11 , 300\n", ReadOk, x, y, ""},
               {"semicolon.xy", "sample\n10;100\n10.5;200\n11;300;\n", ReadOk, x, y, ""},
               {"semicolon_decimal_comma.xy", "sample\n10;100\n10,5;200\n11;300,0\n", ReadOk, x, y, ""},
               {"tab.xy", "sample\n10\t100\n10.5\t200\n\t11\t300\n", ReadOk, x, y, ""},
               {"three_columns.xy", "sample\n10 100 3\n10.5 200 4\n11 300 5\n", ReadOk, x, y,
                "the third column (an esd) is not read"},
               {"three_csv.xy", "sample\n10,100,3\n10.5,200,4\n11,300,5\n", ReadOk, x, y,
                "the third column (an esd) is not read"},
               {"words.xy", "sample\n2theta intensity\n10 100\n10.5 200\n11 300\n", ReadWithWarnings, x, y,
                "1 line(s) without an x-y pair skipped, the first: 2theta intensity"},
               {"token.xy", Replace(good, "10.5 200", "10.5 2x0"), ReadFailed, {}, {}, "line 3: 10.5 2x0: 2x0 is no number"},
               {"token_x.xy", Replace(good, "10.5 200", "10.5e 200"), ReadFailed, {}, {}, "line 3: 10.5e 200: 10.5e is no number"},
               {"one_value.xy", Replace(good, "10.5 200", "10.5"), ReadFailed, {}, {}, "line 3: 10.5: one value"},
               {"cut.xy", good + "11.5", ReadFailed, {}, {}, "line 5: 11.5: one value, x and y expected"},
               {"extra_column.xy", Replace(good, "10.5 200", "10.5 200 4"), ReadFailed, {}, {},
                "line 3: 10.5 200 4: 3 values, the lines before hold 2"},
               {"spectrum.xy", spectrum, ReadFailed, {}, {}, "line 2: 551 612 700 689 640: 5 values, x and y expected"},
               {"decimal_comma.xy", "sample\n10 100\n10,5 200\n11,5 300\n", ReadFailed, {}, {},
                "line 3: 10,5 200: separated by commas and by blanks: a decimal comma?"},
               {"decimal_comma_csv.xy", "sample\n10.5,551,09\n10.6,548,91\n", ReadFailed, {}, {},
                "line 2: 10.5,551,09: a decimal comma?"},
               {"decimal_comma_csv_mixed.xy", "sample\n10.5,551\n10.6,548,9\n", ReadFailed, {}, {},
                "line 3: 10.6,548,9: 3 values, the lines before hold 2"},
               {"semicolon_lost_y.xy", "2theta;counts\n23,3190;97\n23,3577\n23,3964;99\n", ReadFailed, {}, {},
                "line 3: 23,3577: no semicolon, the points before are separated by semicolons"},
               {"control_byte.xy", "20.00 49\n\x1b" "0.02 39\n20.04 31\n", ReadFailed, {}, {},
                "line 2: 0.02 39: a control byte (code 27)"},
               {"letter_in_x.xy", Replace(good, "10.5 200", "1O.5 200"), ReadFailed, {}, {}, "line 3: 1O.5 200: 1O.5 is no number"},
               {"empty.xy", "", ReadFailed, {}, {}, "no x-y points"},
               {"title_only.xy", "sample\n2theta intensity\n", ReadFailed, {}, {}, "no x-y points"},
           });
  // the sample text does not carry the byte-order mark
  ASSERT_EQ(ReadXy(Write("damaged_xy", "bom2.xy", kBom + good)), ReadOk);
  // RunCases does not look at the sample text, so these reads are made directly. A mark left in
  // front of the title would not be seen on screen, but this comparison is exact and fails on the
  // three extra bytes.
  EXPECT_EQ(WorkXrd.H.Sample, "sample");
  ASSERT_EQ(ReadXy(Write("damaged_xy", "untitled2.xy", "10 100\n11 300\n")), ReadOk);
  // The first line is a point here, so it must not turn up as the sample text as well.
  EXPECT_EQ(WorkXrd.H.Sample, "");
}

// Two forms of the format are covered: counts placed by a start and a step, and written pairs of
// angle and count. Ranges in one file are joined into one pattern, so each range has to begin
// above the end of the one before: the first ends at 10 + 4 * 0.1 = 10.4, therefore 10.5 is
// accepted and 10.35 is refused.
TEST(DamagedFiles, Uxd) {
  const std::string good = "_SAMPLE='s'\n_START=10\n_STEPSIZE=0.1\n_STEPTIME=1\n_ANODE='Cu'\n_COUNT\n1 2 3\n4 5\n";
  const std::vector<double> x = {10, 10.1, 10.2, 10.3, 10.4}, y = {1, 2, 3, 4, 5};
  const std::string pairs = "_SAMPLE='s'\n_ANODE='Cu'\n_2THETACOUNTS\n10 1\n10.1 2\n10.2 3\n";
  // A bad second block discards the good first one too, since RunCases expects a count of 0 after
  // a failure. The number of columns is held per range: a second range may have three where the
  // first has two, but a single line with three among lines of two is refused. The esd row changes
  // all three lines, so its columns agree.
  RunCases("damaged_uxd", ReadUxd,
           {
               {"good.uxd", good, ReadOk, x, y, ""},
               {"bom.uxd", kBom + good, ReadOk, x, y, ""},
               {"token.uxd", Replace(good, "1 2 3", "1 x 3"), ReadFailed, {}, {}, "line 7: x is no count"},
               {"number_token.uxd", Replace(good, "4 5", "4e 5"), ReadFailed, {}, {}, "line 8: 4e is no count"},
               {"zero_step.uxd", Replace(good, "_STEPSIZE=0.1", "_STEPSIZE=0"), ReadFailed, {}, {},
                "the step 0 is not positive"},
               {"negative_step.uxd", Replace(good, "_STEPSIZE=0.1", "_STEPSIZE=-0.1"), ReadFailed, {}, {},
                "the step -0.1 is not positive"},
               {"second_block_bad.uxd", good + "_START=11\n_STEPSIZE=0\n_COUNT\n7 8\n", ReadFailed, {}, {},
                "the step 0 is not positive"},
               {"decimal_comma_count.uxd", Replace(good, "4 5", "4 5,5"), ReadFailed, {}, {}, "line 8: 5,5 is no count"},
               {"step_count.uxd", Replace(good, "_COUNT\n", "_STEPCOUNT=5\n_COUNT\n"), ReadOk, x, y, ""},
               // a number key damaged refuses the file; an empty one is no value given,
               // unless the points rest on it
               {"key_two_words.uxd", Replace(good, "_STEPTIME=1", "_STEPTIME=1 1"), ReadFailed, {}, {},
                "line 4: _STEPTIME=1 1: 1 1 is no number"},
               {"key_letter.uxd", Replace(good, "_START=10", "_START=1O"), ReadFailed, {}, {}, "line 2: _START=1O: 1O is no number"},
               {"key_empty.uxd", Replace(good, "_START=10", "_START="), ReadFailed, {}, {}, "line 2: _START=: no value"},
               {"key_empty_kv.uxd", Replace(good, "_ANODE='Cu'", "_ANODE='Cu'\n_KV="), ReadOk, x, y, ""},
               {"cut_range_header.uxd", good + "; range 2\n_START=20\n", ReadFailed, {}, {},
                "line 10: the file ends before the data of range 2"},
               {"step_count_short.uxd", Replace(good, "_COUNT\n", "_STEPCOUNT=6\n_COUNT\n"), ReadFailed, {}, {},
                "line 6: _STEPCOUNT=6, the range holds 5 points"},
               {"marker_mid_line.uxd", Replace(good, "4 5", "4 *5"), ReadFailed, {}, {}, "line 8: 4 *5: *5 inside the data"},
               {"marker_glued.uxd", Replace(good, "4 5", "*4 5"), ReadFailed, {}, {}, "line 8: *4 5: a data line that begins with *"},
               {"data_after_range.uxd", good + "; next\n6 7\n", ReadFailed, {}, {}, "line 10: 6 7: a data line outside the data"},
               {"pairs.uxd", pairs, ReadOk, {10, 10.1, 10.2}, {1, 2, 3}, ""},
               {"pairs_slash.uxd", Replace(pairs, "10.1 2", "/10.1 2"), ReadFailed, {}, {},
                "line 5: /10.1 2: a data line that begins with /"},
               {"pairs_letter_in_x.uxd", Replace(pairs, "10.1 2", "1O.1 2"), ReadFailed, {}, {}, "1O.1 is no number"},
               {"pairs_tab.uxd", Replace(pairs, "10.1 2", "\t10.1\t2"), ReadOk, {10, 10.1, 10.2}, {1, 2, 3}, ""},
               {"pairs_esd.uxd", Replace(Replace(Replace(pairs, "10 1\n", "10 1 1\n"), "10.1 2\n", "10.1 2 1.4\n"),
                                         "10.2 3\n", "10.2 3 1.7\n"),
                ReadOk, {10, 10.1, 10.2}, {1, 2, 3}, "the third column (an esd) is not read"},
               // each range has its own columns
               {"pairs_two_ranges.uxd", pairs + "_2THETACOUNTS\n11 4 1\n", ReadOk, {10, 10.1, 10.2, 11}, {1, 2, 3, 4},
                "the third column (an esd) is not read"},
               {"pairs_words.uxd", Replace(pairs, "10.1 2", "2theta counts\n10.1 2"), ReadWithWarnings,
                {10, 10.1, 10.2}, {1, 2, 3}, "1 line(s) without a 2-theta and an intensity skipped, the first is line 5"},
               {"pairs_letter.uxd", Replace(pairs, "10.1 2", "10.1 x"), ReadFailed, {}, {}, "line 5: 10.1 x: x is no number"},
               {"pairs_letter_in.uxd", Replace(pairs, "10.1 2", "10.1 2O"), ReadFailed, {}, {}, "2O is no number"},
               {"pairs_cut.uxd", pairs + "10.3", ReadFailed, {}, {}, "line 7: 10.3: one value, x and y expected"},
               {"pairs_extra.uxd", Replace(pairs, "10.1 2", "10.1 2 1"), ReadFailed, {}, {},
                "line 5: 10.1 2 1: 3 values, the lines before hold 2"},
               {"pairs_decimal_comma.uxd", Replace(pairs, "10.1 2", "10,1 2"), ReadFailed, {}, {},
                "line 5: 10,1 2: separated by commas and by blanks: a decimal comma?"},
               // a scan given twice, or a range that falls back into the one before, would
               // join into a pattern whose x falls back
               {"scan_twice.uxd", good + "_START=10\n_STEPSIZE=0.1\n_COUNT\n1 2 3\n4 5\n", ReadFailed, {}, {},
                "line 11: range 2 begins at 10, not above the 10.4 where range 1 ends"},
               {"range_overlaps.uxd", good + "_START=10.35\n_STEPSIZE=0.1\n_COUNT\n1 2\n", ReadFailed, {}, {},
                "line 11: range 2 begins at 10.35, not above the 10.4 where range 1 ends"},
               {"two_ranges.uxd", good + "_START=10.5\n_STEPSIZE=0.1\n_COUNT\n6 7\n", ReadOk, {10, 10.1, 10.2, 10.3, 10.4, 10.5, 10.6},
                {1, 2, 3, 4, 5, 6, 7}, ""},
           });
  // a scan beyond the capacity is cut to it with a warning, not read as whole
  std::string big = "_START=10\n_STEPSIZE=0.001\n_COUNT\n";
  // Two counts more than the pattern can hold, so the read has to stop at the capacity with input
  // still left.
  for (int i = 0; i < MaxXrdPoints + 2; ++i) big += "7\n";
  const std::string p = Write("damaged_uxd", "big.uxd", big);
  ClearMessages();
  EXPECT_EQ(ReadUxd(p), ReadWithWarnings);
  // The points that fit are kept. This is a warning and not a failure, unlike the other damage in
  // this test.
  EXPECT_EQ(WorkXrd.H.N, MaxXrdPoints);
  const auto m = TakeMessages();
  ASSERT_FALSE(m.empty());
  // The whole text is compared, and the limit stands in it as digits while the loop above uses the
  // constant. A change of MaxXrdPoints needs a change of this text too.
  EXPECT_EQ(m.front(), p + ": Too many data, Maximum is 80001");
}

TEST(DamagedFiles, Rigaku) {
  const std::string ras =
      "*RAS_DATA_START\n*RAS_HEADER_START\n*MEAS_SCAN_AXIS_X \"TwoThetaTheta\"\n*RAS_INT_START\n"
      "10 1 1\n10.1 2 1\n10.2 3 1\n*RAS_INT_END\n*RAS_DATA_END\n";
  // Cutting before the end marker leaves three complete points, so the absent marker is the sole
  // sign of damage. In the overflow row intensity times factor would be 1e600, beyond the range of
  // a double, and the first message still has to be about the cut.
  RunCases("damaged_ras", ReadRas,
           {
               {"good.ras", ras, ReadOk, {10, 10.1, 10.2}, {1, 2, 3}, ""},
               {"bom.ras", kBom + ras, ReadOk, {10, 10.1, 10.2}, {1, 2, 3}, ""},
               {"cut.ras", CutBefore(ras, "*RAS_INT_END"), ReadFailed, {}, {}, "the file ends inside the data"},
               {"cut_overflow.ras", Replace(CutBefore(ras, "*RAS_INT_END"), "2 1", "1e300 1e300"), ReadFailed, {}, {},
                "the file ends inside the data"},
               // every damaged data line refuses the file with its own line
               {"token.ras", Replace(ras, "10.1 2 1", "10.1 x 1"), ReadFailed, {}, {}, "line 6: 10.1 x 1: x is no number"},
               {"letter.ras", Replace(ras, "10.1 2 1", "10.1 2l 1"), ReadFailed, {}, {}, "2l is no number"},
               {"decimal_comma.ras", Replace(ras, "10.1 2 1", "10,1 2 1"), ReadFailed, {}, {}, "a decimal comma?"},
               {"missing.ras", Replace(ras, "10.1 2 1", "10.1 2"), ReadFailed, {}, {},
                "line 6: 10.1 2: 2 value(s), x, intensity and factor expected"},
               {"extra.ras", Replace(ras, "10.1 2 1", "10.1 2 1 7"), ReadFailed, {}, {}, "4 value(s)"},
               {"cut_line.ras", Replace(ras, "10.2 3 1", "10.2 3"), ReadFailed, {}, {}, "line 7: 10.2 3: 2 value(s)"},
               {"empty_line.ras", Replace(ras, "10.2 3 1", "\n10.2 3 1"), ReadFailed, {}, {}, "line 7"},
           });
  const std::string asc =
      "*TYPE = Raw\n*SCAN_MODE = 2THETA\n*START = 10\n*STOP = 10.4\n*STEP = 0.1\n*COUNT = 5\n"
      "1, 2, 3,\n4, 5\n*END\n*EOF\n";
  // The expression row shows why the count alone is not enough: 6/2 worked out as 3 would give
  // exactly the good data, yet it is no number and is refused. The empty item is refused as such
  // and not skipped, although skipping it would leave five values.
  RunCases("damaged_asc", ReadAsc,
           {
               {"good.asc", asc, ReadOk, {10, 10.1, 10.2, 10.3, 10.4}, {1, 2, 3, 4, 5}, ""},
               {"bom.asc", kBom + asc, ReadOk, {10, 10.1, 10.2, 10.3, 10.4}, {1, 2, 3, 4, 5}, ""},
               {"short.asc", Replace(asc, "4, 5\n", ""), ReadFailed, {}, {}, "line 6: scan 1 declares 5 intensities and holds 3"},
               {"cut.asc", CutBefore(asc, "*END"), ReadFailed, {}, {}, "line 8: the file ends inside the data"},
               {"trailing_comma.asc", Replace(asc, "4, 5", "4, 5,"), ReadOk, {10, 10.1, 10.2, 10.3, 10.4},
                {1, 2, 3, 4, 5}, ""},
               {"token.asc", Replace(asc, "2, 3", "2, x"), ReadFailed, {}, {}, "line 7: 1, 2, x,: x is no number"},
               {"letter.asc", Replace(asc, "2, 3", "2, 3e"), ReadFailed, {}, {}, "3e is no number"},
               {"empty_item.asc", Replace(asc, "2, 3", "2,, 3"), ReadFailed, {}, {}, "line 7: 1, 2,, 3,: an empty item"},
               {"empty_line.asc", Replace(asc, "4, 5\n", "\n4, 5\n"), ReadFailed, {}, {}, "line 8"},
               // "3,05" is the decimal comma of 3.05, never the counts 3 and 5
               {"decimal_comma.asc", Replace(asc, "2, 3", "2, 3,05"), ReadFailed, {}, {}, "a decimal comma?"},
               {"expression.asc", Replace(asc, "2, 3", "2, 6/2"), ReadFailed, {}, {}, "6/2 is no number"},
           });
}

TEST(DamagedFiles, XrdLab) {
  // The header holds hundredths of a degree: 1000 1040 10 means 10 to 10.4 in steps of 0.1, which
  // makes (1040 - 1000) / 10 + 1 = 5 intensities. The rows with four and six values are refused
  // against that number.
  const std::string good = "sample\nCu 1 site\n1000 1040 10\n1 2 3\n4 5\n";
  const std::vector<double> x = {10, 10.1, 10.2, 10.3, 10.4}, y = {1, 2, 3, 4, 5};
  RunCases("damaged_xrd", ReadXrdLab,
           {
               {"good.xrd", good, ReadOk, x, y, ""},
               {"tabs.xrd", Replace(good, "1 2 3", "1\t2\t3"), ReadOk, x, y, ""},
               // a word that is no number refuses the file: reading stopped there before, the pattern kept short
               {"token.xrd", Replace(good, "1 2 3", "1 x 3"), ReadFailed, {}, {}, "line 4: x is no number"},
               {"letter.xrd", Replace(good, "4 5", "4 5l"), ReadFailed, {}, {}, "line 5: 5l is no number"},
               {"cut.xrd", Replace(good, "4 5", "4"), ReadFailed, {}, {},
                "line 3: the header's range 10 to 10.4 in steps of 0.1 holds 5 intensities, the file 4"},
               {"long.xrd", Replace(good, "4 5", "4 5 6"), ReadFailed, {}, {}, "holds 5 intensities, the file 6"},
           });
}

TEST(DamagedFiles, Profiles) {
  // the engine's profile of the third layout: its points end at a line of words
  const std::string prf = "T\n1 x 0 0 0.0 0.0 q\nph 2 1\nr1\nr2\nm1\n 2Theta\tYobs\tYcal\n"
                          "10\t5\t6\n10.5\t7\t8\t(1)\n11\t9\t9\nend\n";
  // The lambda gives ReadPrf its second argument so that it fits the one-argument Reader. With 1
  // the Yobs column is read, hence 5, 7, 9 and not 6, 8, 9.
  RunCases("damaged_prf", [](const std::string& p) { return ReadPrf(p, 1); },
           {
               {"good.prf", prf, ReadOk, {10, 10.5, 11}, {5, 7, 9}, ""},
               {"cut.prf", CutBefore(prf, "\t9\t9\nend"), ReadFailed, {}, {}, "line 10: 11: no intensity"},
               {"letter.prf", Replace(prf, "10.5\t7", "10.5\t7x"), ReadFailed, {}, {}, "line 9"},
           });
  // Put beside good.prf under the same base name, and before the table runs, so that it is there
  // when that row is read. The damaged rows have no such companion, and their expected messages
  // are about the profile itself.
  Write("damaged_jana", "good.m50", "head\nskip\nx lambda 1.54056 y\n");
  const std::string jana = "first line\n 1 1 1  0. 1 28.44 7 9 0.4\n999\n10 1 2\n10.5 3 4\n11 5 6\n999\n";
  // In the row with an extra value the angle is written twice. Read by position, the second 10.5
  // would become the intensity in place of 3; the column count, 4 against 3 on the line before, is
  // what gives it away.
  RunCases("damaged_jana", [](const std::string& p) { return ReadJanaPrf(p, 1, 1); },
           {
               {"good.prf", jana, ReadOk, {10, 10.5, 11}, {1, 3, 5}, ""},
               {"cut.prf", CutBefore(jana, " 5 6\n999"), ReadFailed, {}, {}, "line 6: 11: no intensity"},
               {"letter.prf", Replace(jana, "10.5 3", "10.5 3x"), ReadFailed, {}, {}, "line 5: 10.5 3x 4: 3x is no number"},
               {"letter_x.prf", Replace(jana, "10.5 3", "10.5x 3"), ReadFailed, {}, {}, "10.5x is no number"},
               {"no_end.prf", CutBefore(jana, "999\n10 1"), ReadFailed, {}, {}, "line 2: the file ends before the 999 that ends the header"},
               {"cut_line.prf", CutBefore(jana, "11 5 6"), ReadFailed, {}, {}, "line 5: the file ends before the 999 that ends the points"},
               {"extra.prf", Replace(jana, "10.5 3 4", "10.5 10.5 3 4"), ReadFailed, {}, {},
                "line 5: 10.5 10.5 3 4: 4 values, the lines before hold 3"},
               {"empty.prf", "", ReadFailed, {}, {}, "the file is empty"},
           });
}

TEST(DamagedFiles, BrukerXmlData) {
  const std::string head =
      "<?xml version=\"1.0\"?>\n<RawData>\n<DataRoutes>\n<DataRoute>\n"
      "<ScanInformation ScanName=\"Detector scan\">\n</ScanInformation>\n";
  const std::string good = head + "<Datum>1,1,10,100</Datum>\n<Datum>1,1,10.02,200</Datum>\n</DataRoute>\n"
                                  "</DataRoutes>\n</RawData>\n";
  // A datum holds four values, the third being the angle and the fourth the count. A decimal comma
  // turns 10.02 into two fields, which makes five, and without the check 02 would stand where the
  // count belongs. The cut row loses no datum and is refused for its open element.
  RunCases("damaged_brml", [](const std::string& p) { return ReadBrml(p, 0); },
           {
               {"good.xml", good, ReadOk, {10, 10.02}, {100, 200}, ""},
               {"letter.xml", Replace(good, "10.02,200", "10.02,2O0"), ReadFailed, {}, {}, "line 8: 1,1,10.02,2O0: 2O0 is no number"},
               {"short.xml", Replace(good, "10.02,200", "10.02"), ReadFailed, {}, {}, "3 value(s), 4 expected"},
               {"extra.xml", Replace(good, "10.02,200", "10,02,200"), ReadFailed, {}, {}, "line 8: 1,1,10,02,200: 5 value(s), 4 expected"},
               {"split.xml", Replace(good, "<Datum>1,1,10.02", "<Dctum>1,1,10</Dctum>\n<Datum>1,1,10.02"), ReadFailed, {}, {},
                "line 8: <Dctum>1,1,10</Dctum>: no <Datum> inside the scan's data"},
               {"cut.xml", CutBefore(good, "</DataRoute>"), ReadFailed, {}, {}, "the file ends inside <DataRoute>"},
               {"empty.xml", "", ReadFailed, {}, {}, "not well-formed XML, line 1: no element"},
               {"control.xml", Replace(good, "10.02,200", "10.02,\x01" "200"), ReadFailed, {}, {}, "line 8: a control byte (code 1)"},
               {"no_data.xml", head + "</DataRoute>\n</DataRoutes>\n</RawData>\n", ReadFailed, {}, {}, "No data?"},
           });
}

TEST(DamagedFiles, UnknownDataKindClearsThePattern) {
  // The kind is a local that the table does not compare; the rows judge the result, the message
  // and the pattern. For the short free format the first line gives start, step and end, so 10 0.5
  // 11 means three points. In the word row, skipping x would leave 100 200 300 400 500, just the
  // five that 10 to 12 asks for, so a count check would not notice.
  RunCases("damaged_dat", [](const std::string& p) {
    int kind = -1;
    return OpenDatByKind(p, kind);
  },
           {
               // one line of two numbers among the first six: no kind
               {"junk.dat", "1 2\nnot an engine file\n", ReadFailed, {}, {}, "not an engine data file of a known kind"},
               {"words.dat", "title\nnot an engine file\n", ReadFailed, {}, {}, "not an engine data file of a known kind"},
               // plain x y files and short free-format files read
               {"xy.dat", "SiC\n10 100\n10.5 200\n11 300\n", ReadOk, {10, 10.5, 11}, {100, 200, 300}, ""},
               {"xy_untitled.dat", "10 100\n10.5 200\n11 300\n", ReadOk, {10, 10.5, 11}, {100, 200, 300}, ""},
               {"short.dat", "10 0.5 11 s\n100 200 300\n", ReadOk, {10, 10.5, 11}, {100, 200, 300}, ""},
               {"short_comma.dat", "10,0 0,5 11,0 s\n100 200,5\n300\n", ReadOk, {10, 10.5, 11}, {100, 200.5, 300}, ""},
               // a word that is no number refuses the file: read on, later counts sat at earlier angles
               {"word.dat", "10 0.5 12 s\n100 200\n300 x 400\n500\n", ReadFailed, {}, {},
                "line 3: 300 x 400: x is no number"},
               {"word_glued.dat", "10 0.5 12 s\n100 2O0 300 400 500\n", ReadFailed, {}, {}, "2O0 is no number"},
               {"xy_one_value.dat", "SiC\n10 100\n10.5\n11 300\n", ReadFailed, {}, {},
                "line 3: 10.5: one value, x and y expected"},
               {"xy_letter_in_x.dat", "19.9143\t31\n19.953\t25\n19.99l7\t27\n20.0304\t26\n", ReadFailed, {}, {},
                "line 3: 19.99l7 27: 19.99l7 is no number"},
           });
  // the two-column reader alone holds its lines to the same rules
  RunCases("damaged_d20", ReadD20,
           {
               {"good.dat", "Neutrons\n1 10 3\n1.5 11 3\nTEMP 25\n2 12 3\n", ReadOk, {1, 1.5, 2}, {10, 11, 12}, ""},
               {"untitled.dat", "1 10\n1.5 11\n2 12\n", ReadOk, {1, 1.5, 2}, {10, 11, 12}, ""},
               {"cut.dat", "Neutrons\n1 10\n1.5 11\n2", ReadFailed, {}, {}, "line 4: 2: one value, x and y expected"},
               {"letter.dat", "Neutrons\n1 10\n1.5 1l\n2 12\n", ReadFailed, {}, {}, "line 3: 1.5 1l: 1l is no number"},
               {"extra.dat", "Neutrons\n1 10\n1.5 11 3\n2 12\n", ReadFailed, {}, {},
                "line 3: 1.5 11 3: 3 values, the lines before hold 2"},
           });
}

// The smallest damaged copies of measured files that each reader once read
// as good: each is refused with the file, the line (or the place in the
// document) and why.
TEST(DamagedFiles, ReadersHostileCopies) {
  const std::string folder = std::string(MORVELAN_TESTDATA_DIR) + "/readers-hostile/";
  // There is no field for the result because every copy listed has to be refused. The message
  // omits the "Error: " that the loop checks for separately.
  struct Copy {
    const char* name;
    std::function<int(const std::string&)> read;
    const char* message;  // a part of the refusal
  };
  auto brml = [](const std::string& p) { return ReadBrml(p, 0); };
  auto jana = [](const std::string& p) { return ReadJanaPrf(p, 1, 1); };
  const std::vector<Copy> copies = {
      {"brml_empty.xml", brml, "not well-formed XML, line 1: no element"},
      {"brml_cut_in_data.xml", brml, "not well-formed XML, line 17: the file ends inside <DataRoute>"},
      {"brml_decimal_comma_wrong_intensity.xml", brml, "line 15: 1,1,20,02,10.01,39: 6 value(s), 5 expected"},
      {"brml_damaged_tag_splits_scan.xml", brml, "line 15: <Dctum>1,1,20.02,10.01,39</Dctum>: no <Datum> inside the scan's data"},
      {"uxd_counts_count_not_checked.uxd", ReadUxd, "line 3: _STEPCOUNT=6, the range holds 5 points"},
      {"uxd_counts_marker_mid_line_ends_data.uxd", ReadUxd, "line 6: 172 *150 165: *150 inside the data"},
      {"uxd_pairs_slash_line_drops_the_rest.uxd", ReadUxd, "line 5: /19.9530 25: a data line that begins with /"},
      {"xrd_count_not_checked.xrd", ReadXrdLab,
       "line 3: the header's range 10 to 10.25 in steps of 0.05 holds 6 intensities, the file 4"},
      {"jana_empty.prf", jana, "the file is empty"},
      {"jana_cut_before_999.prf", jana, "line 5: the file ends before the 999 that ends the points"},
      {"jana_extra_value_wrong_intensity.prf", jana, "line 5: 19.9530 19.9530 25 25 1.0: 5 values, the lines before hold 4"},
      {"datkind12_letter_in_x_point_dropped.dat",
       [](const std::string& p) {
         int kind = 0;
         return OpenDatByKind(p, kind);
       }, "line 3: 19.99l7 27: 19.99l7 is no number"},
      {"xy_semicolon_line_without_y.xy", ReadXy, "line 3: 23,3577: no semicolon, the points before are separated by semicolons"},
      {"xy_control_char_read_as_blank.xy", ReadXy, "line 2: 0.02 39: a control byte (code 27)"},
  };
  for (const Copy& c : copies) {
    const std::string p = folder + c.name;
    SCOPED_TRACE(c.name);
    // The first absent file ends the whole test, since both FAIL and GTEST_SKIP return from it.
    // Under CI that is a failure, so a checkout without the data cannot pass there unnoticed;
    // elsewhere it is a skip.
    if (!testfiles::HaveRealFile("../readers-hostile/" + std::string(c.name))) {
      if (std::getenv("CI")) FAIL() << p << " missing under CI";
      GTEST_SKIP() << p << " not found";
    }
    ClearMessages();
    EXPECT_EQ(c.read(p), ReadFailed);
    const auto m = TakeMessages();
    // Stricter than RunCases, which looks at the first message and ignores later ones: a refusal
    // here must be exactly one message. It also guards the index 0 used below.
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].rfind(p + ": Error: ", 0), 0u) << m[0];
    EXPECT_NE(m[0].find(c.message), std::string::npos) << m[0];
    EXPECT_EQ(WorkXrd.H.N, 0);
  }
}

// The third round's smallest files: the damaged ones refused with the file
// and the line where they were read differently without a word, the
// engine's layouts that were refused read as they are written.
TEST(DamagedFiles, ThirdSetFilesReadRightOrRefusedWithTheirLine) {
  const std::string folder = std::string(MORVELAN_TESTDATA_DIR) + "/readers-hostile-3/";
  // The README stands for the whole folder; the files themselves are not checked one by one.
  if (!testfiles::HaveRealFile("../readers-hostile-3/README.md")) {
    if (std::getenv("CI")) FAIL() << folder << " missing under CI";
    GTEST_SKIP() << folder << " not found";
  }
  auto prf = [](const std::string& p) { return ReadPrf(p, 1); };
  // ReadHkl's 2 is translated to ReadFailed so that the loop can compare all readers alike. Any
  // other value becomes ReadOk, which the loop reports as a failure.
  auto hkl = [](const std::string& p) { return ReadHkl(p) == 2 ? ReadFailed : ReadOk; };
  // The message is the complete text after the path and its colon, with "Error: " included,
  // because the loop compares it whole and not as a part.
  const struct {
    const char* name;
    Reader read;
    const char* message;  // after "<path>: "
  } refused[] = {
      {"prf_two_points_swapped_x_falls_back.prf", prf,
       "Error: line 10: 20.0400 31.000 34.954 -231.500 30.639: x 20.04 turns back after 20.06: the scan runs upwards"},
      {"prf_point_line_repeated_last_point_lost.prf", prf,
       "Error: line 10: 20.0400 31.000 34.954 -231.500 30.639: x 20.04 repeats the point before"},
      {"prf_tab_inside_number_fields_shifted.prf", prf,
       "Error: line 9: 20 .0400 31.000 34.954 -231.500 30.639: 6 columns, a point holds the 5 values its titles name"},
      // the smallest files of the layouts once refused are cut: refused as cut
      {"prf_engine_igor_layout2_refused.prf", prf, "Error: line 13: the file ends before the END of its points"},
      {"prf_engine_layout3_with_propagation_vector_refused.prf", prf,
       "Error: line 10: the file ends before its 2401 points"},
      {"hkl_damaged_code_reflection_dropped.hkl", hkl,
       "Error: line 8: 0x1 2 2 0 12 1.994112 45.446 0.097921 761.4 760.8 0.5: 0x1 is no wavelength code (1 or 2)"},
      {"hkl_nbsp_in_column_head_columns_shifted.hkl", hkl,
       "Error: line 3: h k l\xC2\xA0Mult Intensity S.Factor 2T D(A) Q(A-1 ): a byte outside ASCII among the column "
       "names (code 194)"},
      {"raw_start_1e30_every_x_equal.raw", ReadRaw, "Error: byte 24: the start angle 1.00000001504747E30 is no 2-theta"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const std::string p = folder + c.name;
    ClearXdat();
    ClearMessages();
    EXPECT_EQ(c.read(p), ReadFailed);
    // Comparing the vectors checks the number of messages and their full wording in one step, so a
    // second message or a changed character fails.
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": " + c.message});
    EXPECT_EQ(WorkXrd.H.N, 0);
  }
  // a datum with a negative count is no point: passed over with a word
  ClearMessages();
  const std::string negativeFile = folder + "brml_negative_count_datum_dropped.xml";
  // The file is accepted without the datum in question, so it cannot stand in the table of
  // refusals above. The warning has to give both the number passed over and the place of the
  // first.
  EXPECT_EQ(ReadBrml(negativeFile, 0), ReadWithWarnings);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{negativeFile + ": Warning: 1 datum(s) with a negative count passed "
                                                                     "over, the first at line 59"});

  // A copy of the few values the checks need. Every read overwrites WorkXrd, so two curves can be
  // compared only if the first is copied out before the second is read.
  struct Points {
    int n;
    double x1, y1, xn;
  };
  auto read = [](const std::string& p, int curve) {
    ClearMessages();
    const int r = ReadPrf(p, curve);
    EXPECT_EQ(r, ReadOk) << p << testing::PrintToString(TakeMessages());
    return Points{WorkXrd.H.N, WorkXrd.X[1], WorkXrd.Y[1], WorkXrd.X[WorkXrd.H.N]};
  };
  // energy-dispersive block layout: x in keV, no 2-theta corrections
  const Points energy = read(folder + "prf_energy_dispersive_block_layout_x_shifted.prf", 1);
  // The three figures fit together: from 15 to 72 in 2851 points is 57 / 2850 = 0.02 a step, so a
  // shifted start or a lost point would show.
  EXPECT_EQ(energy.n, 2851);
  EXPECT_NEAR(energy.x1, 15, 1e-9);
  EXPECT_NEAR(energy.xn, 72, 1e-9);
  EXPECT_EQ(energy.y1, 135);
  // Looks at WorkXrd directly, so it has to stay before the next read.
  EXPECT_EQ(WorkXrd.H.Alpha1, 0);
  // the IGOR layout whole (with its END): observed or calculated curve
  const std::string igor = Write("third_set", "igor.prf", testfiles::ReadAll(folder + "prf_engine_igor_layout2_refused.prf") + "END\n");
  // The stored file lacks its END and is refused as it stands, so a completed copy is read, once
  // for each curve. The two reads run from left to right, which leaves the calculated curve in
  // WorkXrd for the Site check below.
  const Points obs = read(igor, 1), calc = read(igor, 2);
  EXPECT_EQ(obs.n, 9);
  EXPECT_NEAR(obs.x1, 20, 1e-9);
  EXPECT_NEAR(obs.xn, 20.16, 1e-9);
  EXPECT_EQ(obs.y1, 88);
  EXPECT_EQ(calc.n, 9);
  EXPECT_EQ(calc.y1, 100);
  EXPECT_EQ(WorkXrd.H.Site, "Brovenix_Prf2_Calc");
  // layout 3 with a propagation vector: its line is passed over
  const std::string vector = Write("third_set", "vector.prf",
      testfiles::Replace(testfiles::ReadAll(folder + "prf_engine_layout3_with_propagation_vector_refused.prf"), "  2   2401 ", "  2      5 "));
  // The stored header announces 2401 points and the file holds far fewer. The copy announces 5
  // instead, padded with blanks to the same width so that the other columns of that line keep
  // their places.
  const Points k = read(vector, 1);
  EXPECT_EQ(k.n, 5);
  // The first point lies at 10 - 0.02883 = 9.97117 and the last at 10.17117. Both ends are
  // checked, so a shift applied to one point alone would be caught.
  EXPECT_NEAR(k.x1, 10 - 0.02883, 1e-9);  // less the zero shift, as the engine places the points
  EXPECT_NEAR(k.xn, 10.2 - 0.02883, 1e-9);
  EXPECT_EQ(k.y1, 212);
  // The counterpart to the damaged profiles above: a sound file of six points has to be read in
  // full and without a warning.
  const Points intact = read(folder + "prf_intact_six_points.prf", 1);
  EXPECT_EQ(intact.n, 6);
  EXPECT_EQ(intact.y1, 49);
  // the h k l list of the intact head: the position from its 2T column
  ClearMessages();
  // Compared with ReadHkl's own 0, not through the hkl lambda, which would let any value other
  // than 2 pass as good.
  EXPECT_EQ(ReadHkl(folder + "hkl_intact_baf2_head.hkl"), 0) << testing::PrintToString(TakeMessages());
  // Reflections go to WorkPnt and not to WorkXrd, and their positions are also counted from 1.
  EXPECT_NEAR(WorkPnt.Pos[1], 24.8519, 1e-9);
  // Leaves the shared message list empty for whatever test runs next.
  ClearMessages();
}
