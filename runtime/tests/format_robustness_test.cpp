// Hostile formats and inputs: random and mutated format strings, items of
// every kind, and random list-directed and formatted input never crash, hang
// or write outside a buffer (the test build runs with the sanitizers); they
// give output, an iostat, or rt::Stop.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "runtime/format.h"
#include "runtime/stop.h"

namespace {

std::string random_format(std::mt19937& g) {
  static const char* pieces[] = {"I", "F", "E", "ES", "EN", "D", "G", "L", "A", "X", "T", "TL", "TR", "/", ":",
                                 "P", "SP", "SS", "BN", "BZ", "'q''t'", "\"x\"", "(", ")", ",", ".", "-", "$",
                                 "0", "1", "2", "3", "5", "9", "12", "300", "E3", "H", "Q", " ", "*"};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(pieces)) - 1), len(0, 14);
  std::string f = "(";
  int n = len(g);
  for (int k = 0; k < n; ++k) f += pieces[pick(g)];
  if (g() % 4) f += ")";
  return f;
}

// A well-formed format of the engine's kind with one character inserted,
// removed or replaced (or none): mostly still well formed, often not.
std::string mutated_format(std::mt19937& g) {
  static const char* formats[] = {"(I5,F10.4)", "(' -> For ',A,' Dfp=',F10.6)", "(3I4,5F14.6)", "(1X,2I6,3X,E12.4)",
                                  "(A,2(I3,F6.2),A)", "(G12.4,L3,ES10.3)", "(1P,3E12.4/2X,A)", "(SP,F8.2,SS,I4,T30,A)"};
  static const std::string alphabet = "IFEDGLAXTP/:,.()'0123456789 ";
  std::string f = formats[g() % std::size(formats)];
  size_t at = g() % f.size();
  switch (g() % 4) {
    case 0: f.insert(at, 1, alphabet[g() % alphabet.size()]); break;
    case 1: f.erase(at, 1); break;
    case 2: f[at] = alphabet[g() % alphabet.size()]; break;
    default: break;
  }
  return f;
}

// Stops that a well-formed format may give: items that its data edit
// descriptors cannot take.
bool is_item_stop(const std::string& text) {
  return text.find("for item") != std::string::npos || text.find("Insufficient data descriptors") != std::string::npos ||
         text.find("Scale factor") != std::string::npos;
}

TEST(FormatRobustness, RandomFormatsNeverCrash) {
  std::mt19937 g(12345);
  int well_formed_count = 0, stopped = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string f = round % 2 ? random_format(g) : mutated_format(g);
    // A malformed format is refused with its message; a well-formed one
    // writes, or stops only over the items.
    const bool well_formed = rt::check_format(f).empty();
    well_formed_count += well_formed;
    try {
      auto lines = rt::write_lines(f, 1, -2.5, 0.1f, true, "text", int64_t{-9}, 1e300, -0.0);
      ASSERT_LT(lines.size(), 10000u) << f;
      EXPECT_TRUE(well_formed) << f << " was written although malformed: " << rt::check_format(f);
    } catch (const rt::Stop& s) {
      EXPECT_EQ(s.status, 2) << f;
      EXPECT_FALSE(s.text.empty()) << f;
      if (well_formed) {
        EXPECT_TRUE(is_item_stop(s.text)) << f << ": " << s.text;
      }
      ++stopped;
    }
    int i = 0;
    double x = 0;
    float y = 0;
    bool l = false;
    std::string t;
    int ios = rt::read_ios("12 3.5e1 T abc 1 2 3 4 5 6 7 8", f, i, x, y, l, t);
    EXPECT_TRUE(ios == 0 || ios == rt::kIoEnd || ios >= 5000) << f << " -> " << ios;
  }
  // Well-formed and malformed formats both occur often.
  EXPECT_GT(stopped, 2000);
  EXPECT_GT(well_formed_count, 2000);
  EXPECT_LT(well_formed_count, 18000);
}

// Well-formed formats of real descriptors with random widths, scale factors,
// positions, groups and records, over random values including the extremes.
std::string random_real_format(std::mt19937& g) {
  std::uniform_int_distribution<int> kind(0, 11), w(0, 30), d(0, 12), e(1, 4), k(-2, 3), rep(1, 3);
  std::string f = "(";
  int n = 1 + static_cast<int>(g() % 6);
  for (int j = 0; j < n; ++j) {
    if (j) f += ",";
    int dd = d(g), ww = w(g);
    switch (kind(g)) {
      case 0: f += std::to_string(rep(g)) + "F" + std::to_string(ww) + "." + std::to_string(dd); break;
      case 1: f += "E" + std::to_string(ww + 1) + "." + std::to_string(dd); break;
      case 2: f += "E" + std::to_string(ww + 1) + "." + std::to_string(dd) + "E" + std::to_string(e(g)); break;
      case 3: f += "ES" + std::to_string(ww + 1) + "." + std::to_string(dd); break;
      case 4: f += "EN" + std::to_string(ww + 1) + "." + std::to_string(dd); break;
      case 5: f += "G" + std::to_string(ww) + "." + std::to_string(dd + 1); break;
      case 6: f += std::to_string(k(g)) + "P"; break;
      case 7: f += std::to_string(ww + 1) + "X,T" + std::to_string(ww + 1); break;
      case 8: f += "/"; break;
      case 9: f += ":'|'"; break;
      case 10: f += std::to_string(rep(g)) + "(F" + std::to_string(ww) + "." + std::to_string(dd) + ",TL2)"; break;
      default: f += "SP,D" + std::to_string(ww + 1) + "." + std::to_string(dd) + ",SS"; break;
    }
  }
  return f + ",F8.2)";
}

TEST(FormatRobustness, RandomRealFormatsGivePrintableRecords) {
  std::mt19937 g(4242);
  const double specials[] = {0.0, -0.0, 1.0, -1.0, 0.5, 9.9999999, 1e-310, 4.9e-324, 1.7976931348623157e308,
                             -1e100, 123456.789, 0.099999, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
  std::uniform_real_distribution<double> mant(-10, 10);
  std::uniform_int_distribution<int> ex(-320, 308);
  int ok = 0;
  for (int round = 0; round < 5000; ++round) {
    std::string f = random_real_format(g);
    std::vector<double> v(8);
    for (double& x : v) x = (g() % 3 == 0) ? specials[g() % std::size(specials)] : mant(g) * std::pow(10.0, ex(g));
    try {
      for (const auto& line : rt::write_lines(f, v)) {
        for (char c : line) ASSERT_TRUE(c >= ' ' && c <= '~') << f << ": [" << line << "]";
      }
      ++ok;
    } catch (const rt::Stop& s) {
      // Only a scale factor that the E form cannot take may stop these formats.
      EXPECT_NE(s.text.find("Scale factor"), std::string::npos) << f << ": " << s.text;
    }
  }
  EXPECT_GT(ok, 2500);
}

TEST(FormatRobustness, RandomListInputNeverCrashes) {
  std::mt19937 g(777);
  const std::string alphabet = "0123456789+-.,/*' \"eEdDtTfF\tx!";
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1), len(0, 40);
  for (int round = 0; round < 20000; ++round) {
    std::string line;
    size_t n = len(g);
    for (size_t k = 0; k < n; ++k) line += alphabet[pick(g)];
    int i = 0;
    int64_t j = 0;
    double x = 0;
    float y = 0;
    bool l = false;
    std::string t;
    int ios = rt::read_list_ios(line, i, x, t, l, y, j);
    EXPECT_TRUE(ios == 0 || ios == rt::kIoEnd || ios == rt::kIoBadValue) << line << " -> " << ios;
  }
}

TEST(FormatRobustness, HugeFieldsAndCountsStayBounded) {
  EXPECT_EQ(rt::write_string("(F400.300)", 1.0).size(), 400u);
  EXPECT_EQ(rt::write_string("(E320.290)", 1.0).size(), 320u);
  EXPECT_THROW(rt::write_string("(E999.990)", 1.0), rt::Stop);
  EXPECT_EQ(rt::write_string("(I1000)", 5).size(), 1000u);
  EXPECT_EQ(rt::write_string("(F12.3)", 1.7976931348623157e308), std::string(12, '*'));
  EXPECT_EQ(rt::write_string("(F0.1)", 1.7976931348623157e308).size(), 311u);
  int n = 0;
  // Repeat counts up to gfortran's largest; a larger one is refused.
  EXPECT_EQ(rt::read_list_ios("200000000*5", n), 0);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(rt::read_list_ios("1000000000*6", n), rt::kIoBadValue);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(rt::read_ios("5", "(T100000,I3)", n), 0);
  EXPECT_EQ(n, 0);
}

// A format is looked up by its text: one buffer rewritten in place between
// writes, to formats of the same length, to a format met before and to a
// broken one, gives each call its own format's record.
TEST(FormatRobustness, AFormatTextRewrittenInPlaceIsReadAgain) {
  std::string f = "(F8.3)";
  EXPECT_EQ(rt::write_string(f, 2.5), "   2.500");
  f[2] = '9';  // (F9.3): same length, same buffer
  EXPECT_EQ(rt::write_string(f, 2.5), "    2.500");
  f = "(I4)  ";
  f.resize(4);
  EXPECT_EQ(rt::write_string(f, 7), "   7");
  f = "(F8.3)";
  EXPECT_EQ(rt::write_string(f, 2.5), "   2.500");
  for (int k = 0; k < 3; ++k) EXPECT_EQ(rt::write_string(std::string("(I") + char('2' + k) + ")", 1).size(), size_t(2 + k));
  EXPECT_THROW(rt::write_string("(F8.", 1.0), rt::Stop);
  EXPECT_EQ(rt::write_string("(F8.3)", -1.0), "  -1.000");
}

}  // namespace
