// Edge cases of formatted and list-directed I/O against what gfortran's run
// time writes and reads: data/gfortran_edge_cases.txt, written by
// scripts/references/make-runtime-gfortran-reference (its header gives the layout).
// Each test takes one class of cases from the file: reads that meet the end
// of the input inside a quoted text, strict numeric fields, G editing at its
// rounding boundaries, zero widths, Gw without .d, I0.0 of zero, G0.d of
// single-precision values.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/format.h"
#include "runtime/tests/gfortran_runner.h"
#include "runtime/units.h"

namespace {

// Replays recorded gfortran cases against rt and compares the results exactly. The data file is
// parsed once into RefCase records, and each test picks the cases of one class by name. Output
// cases turn their items into an OutList and compare all the records that format_output gives.
// Input cases read into a fresh Targets, from a scratch file or straight from a text, then compare
// the iostat, the values left in the items and, for files, what one further read meets.
struct RefCase {
  bool output = true;
  std::string cls, fmt, where;        // where: "file" or "text" (input)
  std::vector<std::string> items;     // "<t> <value>" (output) or "<t>" (input)
  std::vector<std::string> lines;     // expected records (output)
  std::vector<std::string> records;   // input records
  int ios = 0, next = 0;
  std::vector<std::string> values;    // "<t> <value>" after the read
};

// The text between the first and the last '|' of a line.
std::string bars(const std::string& line) {
  // Searching from both ends keeps bars inside the text: "c |a|b|" gives "a|b". A line with one
  // bar or none gives an empty string.
  size_t a = line.find('|'), b = line.rfind('|');
  return (a == std::string::npos || b <= a) ? std::string() : line.substr(a + 1, b - a - 1);
}

// Parsed on the first call and shared by later ones. A file that cannot be opened gives an empty
// list, which the checks report as a class without cases.
const std::vector<RefCase>& reference() {
  static const std::vector<RefCase> cases = [] {
    std::vector<RefCase> v;
    std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/gfortran_edge_cases.txt");
    std::string line;
    RefCase c;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::string key = line.substr(0, line.find(' '));
      // A line that is only a key, such as "end", has no rest; substr(4) on its three characters
      // would throw, hence the size test.
      std::string rest = line.size() > key.size() ? line.substr(key.size() + 1) : "";
      if (key == "out" || key == "in") {
        // Starting from an empty case keeps items and records of the previous one out, so the
        // "out" or "in" line must come before the other lines of its case.
        c = RefCase{};
        c.output = key == "out";
        c.cls = rest.substr(0, rest.find(' '));
        c.fmt = bars(rest);
        // The last word is searched from the end because the format may hold blanks itself:
        // "strict_input |(I5, F4.1)| text" gives "text".
        if (!c.output) c.where = rest.substr(rest.rfind(' ') + 1);
      } else if (key == "item") {
        c.items.push_back(rest);
      } else if (key == "line") {
        c.lines.push_back(bars(line));
      } else if (key == "rec") {
        c.records.push_back(bars(line));
      } else if (key == "ios") {
        c.ios = std::stoi(rest);
      } else if (key == "next") {
        c.next = std::stoi(rest);
      } else if (key == "value") {
        c.values.push_back(rest);
      } else if (key == "end") {
        // Only "end" stores a case; lines that no "end" follows are dropped.
        v.push_back(c);
      }
    }
    return v;
  }();
  return cases;
}

std::vector<RefCase> of_class(const std::string& cls) {
  std::vector<RefCase> v;
  for (const auto& c : reference())
    if (c.cls == cls) v.push_back(c);
  return v;
}

// ---- output ----

std::string describe(const RefCase& c) {
  std::string s = "format " + c.fmt + " items";
  for (const auto& it : c.items) s += " [" + it + "]";
  for (const auto& r : c.records) s += " record |" + r + "|";
  return s;
}

void check_output(const std::string& cls) {
  auto cases = of_class(cls);
  ASSERT_FALSE(cases.empty()) << "no " << cls << " cases in the reference file";
  for (const auto& c : cases) {
    std::vector<std::string> texts;
    // Room for every item up front, so adding a text never moves the earlier ones while their
    // items wait for format_output.
    texts.reserve(c.items.size());
    rt::OutList items;
    for (const auto& it : c.items) {
      char t = it[0];
      std::string val = it.substr(2);
      using K = rt::OutItem::Kind;
      if (t == 'i') {
        items.push({K::Int32, std::stoll(val), 0, {}});
      } else if (t == 'k') {
        items.push({K::Int64, std::stoll(val), 0, {}});
      } else if (t == 'f') {
        // Reals are given as hexadecimal bit patterns, so no decimal conversion can change them:
        // 3DCCCCCD is the float nearest 0.1. Widening it to double below is exact, and the kind
        // still says single precision.
        uint32_t bits = static_cast<uint32_t>(std::stoul(val, nullptr, 16));
        float f;
        std::memcpy(&f, &bits, 4);
        items.push({K::Real32, 0, static_cast<double>(f), {}});
      } else if (t == 'd') {
        uint64_t bits = std::stoull(val, nullptr, 16);
        double d;
        std::memcpy(&d, &bits, 8);
        items.push({K::Real64, 0, d, {}});
      } else if (t == 'l') {
        items.push({K::Logical, val == "1" ? 1 : 0, 0, {}});
      } else {
        texts.push_back(bars(val));
        items.push({K::Char, 0, 0, texts.back()});
      }
    }
    try {
      EXPECT_EQ(rt::detail::format_output(c.fmt, items).lines, c.lines) << describe(c);
    } catch (const rt::Stop& s) {
      // A stop fails this case only; the loop goes on with the next.
      ADD_FAILURE() << describe(c) << " stopped: " << s.text;
    }
  }
}

// ---- input ----

struct Targets {
  // Each type has a slot for every item position, and item j uses slot j of its own type only. The
  // list writes into these slots, so the vectors must not be resized once the constructor has
  // filled it.
  std::vector<int32_t> i;
  std::vector<int64_t> k;
  std::vector<float> f;
  std::vector<double> d;
  // A plain array because vector<bool> has no real bool elements to bind to. A logical item must
  // be among the first sixteen of its case.
  bool l[16] = {};
  std::vector<std::string> c;
  rt::InList list;
  // The starting values show which items a read left alone: -7, -9.0, false, or "C0" padded to ten
  // characters.
  explicit Targets(const std::vector<std::string>& types)
      : i(types.size(), -7), k(types.size(), -7), f(types.size(), -9.0f), d(types.size(), -9.0),
        c(types.size(), "C0        ") {
    for (size_t j = 0; j < types.size(); ++j) {
      switch (types[j][0]) {
        case 'i': rt::detail::add_in(list, i[j]); break;
        case 'k': rt::detail::add_in(list, k[j]); break;
        case 'f': rt::detail::add_in(list, f[j]); break;
        case 'd': rt::detail::add_in(list, d[j]); break;
        case 'l': rt::detail::add_in(list, l[j]); break;
        default: rt::detail::add_in(list, rt::chars(c[j], 10)); break;
      }
    }
  }
  // The values as the reference file shows them.
  std::vector<std::string> shown(const std::vector<std::string>& types) const {
    std::vector<std::string> v;
    for (size_t j = 0; j < types.size(); ++j) {
      char buf[40];
      switch (types[j][0]) {
        case 'i': v.push_back("i " + std::to_string(i[j])); break;
        case 'k': v.push_back("k " + std::to_string(k[j])); break;
        case 'f': {
          uint32_t b;
          std::memcpy(&b, &f[j], 4);
          // Bit patterns make the comparison exact, telling -0.0 from 0.0; an untouched float
          // shows as "f C1100000", which is -9.0.
          std::snprintf(buf, sizeof buf, "f %08X", b);
          v.push_back(buf);
          break;
        }
        case 'd': {
          uint64_t b;
          std::memcpy(&b, &d[j], 8);
          std::snprintf(buf, sizeof buf, "d %016llX", static_cast<unsigned long long>(b));
          v.push_back(buf);
          break;
        }
        case 'l': v.push_back(std::string("l ") + (l[j] ? "T" : "F")); break;
        default: v.push_back("c |" + c[j] + "|"); break;
      }
    }
    return v;
  }
};

void check_input(const std::string& cls) {
  auto cases = of_class(cls);
  ASSERT_FALSE(cases.empty()) << "no " << cls << " cases in the reference file";
  rt_test::ScratchDir dir;
  int n = 0;
  for (const auto& c : cases) {
    Targets t(c.items);
    bool list = c.fmt == "*";
    int ios = 0, next = 0;
    if (c.where == "file") {
      std::string file = (dir.path / ("in" + std::to_string(n++) + ".txt")).string();
      {
        // The inner block closes the stream, so the records are on disk before unit 10 opens the
        // file.
        std::ofstream out(file);
        for (const auto& r : c.records) out << r << '\n';
      }
      rt::open(10, {.file = file, .status = rt::Status::Old});
      ios = rt::detail::read_unit(10, list ? std::string_view() : c.fmt, t.list, list);
      int32_t more = 0;
      // This read takes place after a failed read too, but its iostat is compared only when the
      // reference iostat is zero or negative.
      next = rt::read_list_ios(10, more);
      rt::close(10);
    } else {
      ios = rt::detail::read_text(c.records.at(0), list ? std::string_view() : c.fmt, t.list, list);
    }
    EXPECT_EQ(ios, c.ios) << describe(c) << " (" << rt::iomsg() << ")";
    // After a failed read the items are left as they are, as gfortran leaves them.
    EXPECT_EQ(t.shown(c.items), c.values) << describe(c);
    // What a further read of the same file meets (after a read that did not fail).
    if (c.where == "file" && c.ios <= 0) {
      EXPECT_EQ(next, c.next) << describe(c) << ": the next read";
    }
  }
}

TEST(GfortranEdgeCases, ListReadMeetingTheEndInsideAQuotedText) { check_input("list_end"); }
TEST(GfortranEdgeCases, StrictNumericFieldsAndRepeatCounts) { check_input("strict_input"); }
TEST(GfortranEdgeCases, GEditingAtRoundingBoundaries) { check_output("g_boundary"); }
TEST(GfortranEdgeCases, ZeroWidthsOfExponentForms) { check_output("zero_width"); }
TEST(GfortranEdgeCases, GWithoutDigitsForIntegersLogicalsAndTexts) { check_output("g_no_digits"); }
TEST(GfortranEdgeCases, IntegerOfZeroWithNoDigits) { check_output("i_zero"); }
TEST(GfortranEdgeCases, G0OfSinglePrecisionValues) { check_output("g0_single"); }

}  // namespace
