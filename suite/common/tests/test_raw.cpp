// Bruker binary RAW files, built byte by byte at the offsets of their fields.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "suite/common/konstant.h"
#include "suite/common/xrd_files.h"
#include "raw_builder.h"
#include "test_helpers.h"

using namespace morvelan;
using testfiles::TakeMessages;

namespace {

// The builder's bytes, saved into this test's folder.
struct Bytes : rawbuilder::Bytes {
  Bytes() = default;
  Bytes(const rawbuilder::Bytes& r) : rawbuilder::Bytes(r) {}
  std::string Save(const std::string& name) const { return testfiles::Write("raw", name, Str()); }
};
using rawbuilder::RangeSpec;

Bytes Version3(int32_t declared, const std::vector<RangeSpec>& ranges) { return rawbuilder::Version3(declared, ranges); }

}  // namespace

TEST(RawFiles, Version1WriteReadAndLimits) {
  ClearMessages();
  ClearXdat();
  WorkXrd.H.Sample = "Quartz standard";
  WorkXrd.H.StepTime = 2;
  WorkXrd.H.Step = 0.02;
  WorkXrd.H.First2Theta = 20;
  WorkXrd.H.Alpha1 = 1.54051;
  WorkXrd.H.Alpha2 = 1.54433;
  WorkXrd.H.N = 50;
  for (int i = 1; i <= 50; ++i) WorkXrd.Y[i] = 100.25 * i;
  std::string p = testfiles::Folder("raw") + "/v1.raw";
  ASSERT_TRUE(WriteRaw(p));
  std::string b = testfiles::ReadAll(p);
  ASSERT_EQ(b.size(), 156u + 200);
  EXPECT_EQ(b.substr(0, 4), "RAW ");
  EXPECT_EQ(b.substr(40, 32), "Quartz standard                 ");
  ASSERT_EQ(ReadRaw(p), ReadOk);
  const txdat& h = WorkXrd.H;
  EXPECT_EQ(h.N, 50);
  EXPECT_EQ(h.Sample, "Quartz standard");
  EXPECT_EQ(h.Anode, "Cu");
  EXPECT_EQ(h.Alpha1, 1.54051);  // from the anode table
  EXPECT_EQ(h.Site, "Transformed from RAW");
  EXPECT_EQ(h.StepTime, 2);
  EXPECT_EQ(h.Step, 0.02);
  for (int i = 1; i <= 50; ++i) {
    EXPECT_NEAR(WorkXrd.X[i], 20 + (i - 1) * 0.02, 1e-8);
    EXPECT_EQ(WorkXrd.Y[i], static_cast<float>(100.25 * i));
  }
  EXPECT_NEAR(h.Last2Theta, 20.98, 1e-8);
  // The wavelengths as written: a known anode's from the table, K-alpha-1
  // alone (no K-alpha-2, no ratio) kept so, an unknown one's as given (not
  // the digits of its 4-byte form).
  struct Waves {
    double a1, a2;
    std::string anode;
    double r1, r2, ratio;
  };
  for (const Waves& w : {Waves{1.5405, 1.5443, "Cu", 1.54051, 1.54433, 0.5}, Waves{1.54051, 0, "Cu", 1.54051, 0, 0},
                         Waves{1.0, 1.25, "", 1.0, 1.25, 0}, Waves{0.5, 0, "", 0.5, 0, 0},
                         Waves{0.8265, 0.8271, "", 0.8265, 0.8271, 0}}) {
    WorkXrd.H.Alpha1 = w.a1;
    WorkXrd.H.Alpha2 = w.a2;
    WorkXrd.H.Ratio = 0.5;
    WorkXrd.H.N = 50;
    WorkXrd.H.Step = 0.02;
    ASSERT_TRUE(WriteRaw(p));
    ASSERT_EQ(ReadRaw(p), ReadOk);
    EXPECT_EQ(h.Anode, w.anode) << w.a1 << " " << w.a2;
    EXPECT_EQ(h.Alpha1, w.r1) << w.a1 << " " << w.a2;
    EXPECT_EQ(h.Alpha2, w.r2) << w.a1 << " " << w.a2;
    EXPECT_EQ(h.Ratio, w.ratio) << w.a1 << " " << w.a2;
  }
  // a count past the end of the file, a huge count and a truncated header
  Bytes t;
  t.Text(0, "RAW ");
  t.I32(4, 90000);
  t.F32(12, 0.004f);  // (a step of 0 places no point, one of 0.02 runs past 360 degrees: refused)
  t.b.resize(156 + 4 * 90000, 0);
  ASSERT_EQ(ReadRaw(t.Save("big.raw")), ReadWithWarnings);
  EXPECT_EQ(WorkXrd.H.N, 80001);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{testfiles::Folder("raw") + "/big.raw: Too many data, Maximum is 80001"});
  t.b.resize(156 + 40);
  EXPECT_EQ(ReadRaw(t.Save("short.raw")), ReadFailed);
  EXPECT_EQ(TakeMessages().size(), 2u);
  t.b.resize(10);
  EXPECT_EQ(ReadRaw(t.Save("tiny.raw")), ReadFailed);
  TakeMessages();
  for (std::string junk : {std::string(), std::string("RA"), std::string("XXXX1234")}) {
    std::string q = testfiles::Write("raw", "junk.raw", junk);
    EXPECT_EQ(ReadRaw(q), ReadFailed);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{q + ": file does not seem to be a .RAW1 type file"});
  }
}

TEST(RawFiles, Version3RangesMergedNormalisedAndSeparate) {
  ClearMessages();
  SetRangesNormalization(1);  // Time
  RangeSpec a{10, 0.5, 1, 40, 30, 0, 0, {10, 20, 30}};
  RangeSpec b{11, 0.5, 2, 40, 30, 0, 8, {40, 60, 80}};  // overlaps a at 11; 8 bytes of extra header
  std::string p = Version3(2, {a, b}).Save("v3.raw");
  ASSERT_EQ(ReadRaw(p), ReadOk);
  auto msgs = TakeMessages();
  // one message of two lines: the path, then the range's note
  EXPECT_EQ(msgs, (std::vector<std::string>{p, "Range:2 nmisdat:" + std::to_string((304 + 8 + 12) / 4) + " !datapos: 8"}));
  const txdat& h = WorkXrd.H;
  ASSERT_EQ(h.N, 5);  // 10, 10.5, 11 (merged), 11.5, 12
  EXPECT_EQ(WorkXrd.X[3], 11);
  EXPECT_EQ(WorkXrd.Y[3], (40 / 2.0 + 30) / 2);  // mean of counts per first range's time
  EXPECT_EQ(WorkXrd.Y[4], 30);                   // 60 counts in 2 s, times the first range's 1 s
  EXPECT_EQ(h.Step, 0);
  EXPECT_EQ(h.First2Theta, 10);
  EXPECT_EQ(h.Last2Theta, 12);
  EXPECT_EQ(h.Date, "15.03.1998");
  EXPECT_EQ(h.Time, "14:22h");
  EXPECT_EQ(h.Site, "Lab; RAW1.01");
  EXPECT_EQ(h.Sample, "Quartz");
  EXPECT_EQ(h.Title, "second line");
  EXPECT_EQ(h.Anode, "Cu");
  EXPECT_EQ(h.Alpha1, 1.5406);
  EXPECT_EQ(h.BetaFilter, 1);
  EXPECT_EQ(RangesTable.Count, 2);
  EXPECT_EQ(RangesTable.R[2].StepTime, 2);
  EXPECT_EQ(RangesTable.R[2].Last2Theta, 12);
  // separate: every point stays
  SetRangesNormalization(3);
  ASSERT_EQ(ReadRaw(p), ReadOk);
  EXPECT_EQ(WorkXrd.H.N, 6);
  EXPECT_EQ(WorkXrd.Y[4], 40);
  SetRangesNormalization(1);
  TakeMessages();
}

TEST(RawFiles, Version3HostileAndOddCounts) {
  ClearMessages();
  RangeSpec a{20, 0.1, 1, 40, 30, 0, 0, {5, 6}};
  // declared 0 but one range present: read
  ASSERT_EQ(ReadRaw(Version3(0, {a}).Save("zero.raw")), ReadOk);
  EXPECT_EQ(WorkXrd.H.N, 2);
  EXPECT_EQ(WorkXrd.H.Step, 0.1);
  // the range's points run past the end: the file is not read
  Bytes t = Version3(1, {a});
  t.I32(712 + 4, 1000000);
  std::string p = t.Save("past.raw");
  EXPECT_EQ(ReadRaw(p), ReadFailed);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": Error: byte " + std::to_string(testfiles::ReadAll(p).size()) + ": Range:1: its data run past the end of the file"});
  EXPECT_EQ(WorkXrd.H.N, 0);
  // a negative count, a huge declared range count, a header cut short
  t = Version3(1, {a});
  t.I32(712 + 4, -5);
  EXPECT_EQ(ReadRaw(t.Save("neg.raw")), ReadFailed);
  TakeMessages();
  t = Version3(2000000000, {a, a});
  p = t.Save("many.raw");
  EXPECT_EQ(ReadRaw(p), ReadFailed);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": Error: byte " + std::to_string(testfiles::ReadAll(p).size()) + ": the file ends after 2 of its 2000000000 ranges"});
  t.b.resize(700);
  EXPECT_EQ(ReadRaw(t.Save("cut.raw")), ReadFailed);
  TakeMessages();
  // a year above 70 is 19xx, otherwise 20xx
  t = Version3(1, {a});
  t.Text(16, "03/15/05");
  ASSERT_EQ(ReadRaw(t.Save("date.raw")), ReadOk);
  EXPECT_EQ(WorkXrd.H.Date, "15.03.2005");
  t.Text(386, "This configuration file has been created by the Bruker AXS Config");
  ASSERT_EQ(ReadRaw(t.Save("cfg.raw")), ReadOk);
  EXPECT_EQ(WorkXrd.H.Title, "");
}

// Values that are no finite numbers never reach the pattern: a damaged float
// is stored as 0 with a warning, a header real that is not finite becomes 0,
// and the largest declared range count does not overflow.
TEST(RawFiles, ValuesOutOfRange) {
  ClearMessages();
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  Bytes t;
  t.Text(0, "RAW ");
  t.I32(4, 5);
  t.F32(8, 1);
  t.F32(12, 0.02f);
  t.F32(24, 10);
  t.F32(72, 1.5406f);
  t.F32(76, 1.54439f);
  t.b.resize(156, 0);
  for (float y : {1.0f, 2.0f, nan, 4.0f, -inf}) t.F32(t.b.size(), y);
  std::string p = t.Save("nan1.raw");
  ASSERT_EQ(ReadRaw(p), ReadWithWarnings);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": Warning: 2 intensities out of range set to 0"});
  ASSERT_EQ(WorkXrd.H.N, 5);
  const std::vector<double> want = {1, 2, 0, 4, 0};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(WorkXrd.Y[i], want[i - 1]) << i;
  // a first angle that is no number fails the file: no x value can be made
  t.F32(24, nan);
  p = t.Save("nanx.raw");
  EXPECT_EQ(ReadRaw(p), ReadFailed);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": Error: byte 24: the start angle is no number"});
  EXPECT_EQ(WorkXrd.H.N, 0);

  RangeSpec a{20, 0.1, 1, 40, 30, 0, 0, {5, 6}};
  Bytes v = Version3(INT32_MAX, {a});
  p = v.Save("maxranges.raw");
  EXPECT_EQ(ReadRaw(p), ReadFailed);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": Error: byte " + std::to_string(testfiles::ReadAll(p).size()) + ": the file ends after 1 of its 2147483647 ranges"});
  v = Version3(1, {a});
  v.F64(624, std::numeric_limits<double>::quiet_NaN());  // K-alpha-1
  p = v.Save("nanwave.raw");
  ASSERT_EQ(ReadRaw(p), ReadWithWarnings);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": Warning: header values out of range set to 0"});
  EXPECT_EQ(WorkXrd.H.N, 2);
  EXPECT_EQ(WorkXrd.H.Anode, "Cu");
  EXPECT_EQ(WorkXrd.H.Alpha1, 1.54051);  // from the anode table
  EXPECT_EQ(WorkXrd.X[2], 20.1);
  TakeMessages();
}

// A two-range file cut at chosen places: inside the first range's data, at
// the second range's header, inside that header and inside its data. Every
// cut fails the file and leaves no points; the whole file reads.
TEST(RawFiles, Version3CutFiles) {
  ClearMessages();
  RangeSpec a{20, 0.1, 1, 40, 30, 0, 0, {5, 6, 7}}, b{30, 0.1, 1, 40, 30, 0, 0, {8, 9}};
  const Bytes whole = Version3(2, {a, b});
  const size_t second = 712 + 304 + 3 * 4;
  ASSERT_EQ(whole.b.size(), second + 304 + 2 * 4);
  ASSERT_EQ(ReadRaw(whole.Save("whole.raw")), ReadOk);
  EXPECT_EQ(WorkXrd.H.N, 5);
  TakeMessages();
  struct Cut {
    size_t size;
    std::string message;
  };
  for (const Cut& c : std::vector<Cut>{{712 + 304 + 4, "byte 1020: Range:1: its data run past the end of the file"},
                                       {second, "byte 1028: the file ends after 1 of its 2 ranges"},
                                       {second + 100, "byte 1128: the file ends after 1 of its 2 ranges"},
                                       {second + 304 + 4, "byte 1336: Range:2: its data run past the end of the file"}}) {
    SCOPED_TRACE(c.size);
    Bytes t = whole;
    t.b.resize(c.size);
    std::string p = t.Save("cut" + std::to_string(c.size) + ".raw");
    WorkXrd.H.N = 3;  // left from an earlier pattern
    EXPECT_EQ(ReadRaw(p), ReadFailed);
    EXPECT_EQ(WorkXrd.H.N, 0);
    EXPECT_EQ(RangesTable.Count, 0);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": Error: " + c.message});
  }
}

// The binary files through the damaged-file contract: each cut at every
// byte (every record boundary and inside), and each bit of the point and
// range counts flipped. A copy reads as the whole file or is refused with a
// message that names the file; a cut names the byte where the file ends.
TEST(RawFiles, DamagedCopiesContract) {
  ClearMessages();
  ClearXdat();
  WorkXrd.H.StepTime = 1;
  WorkXrd.H.Step = 0.05;
  WorkXrd.H.First2Theta = 10;
  WorkXrd.H.Alpha1 = 1.54051;
  WorkXrd.H.Alpha2 = 1.54433;
  WorkXrd.H.N = 6;
  for (int i = 1; i <= 6; ++i) WorkXrd.Y[i] = 10.0f * i;
  const std::string v1 = testfiles::Folder("raw") + "/contract_v1.raw";
  ASSERT_TRUE(WriteRaw(v1));
  const std::string v1Bytes = testfiles::ReadAll(v1);
  RangeSpec a{20, 0.1, 1, 40, 30, 0, 0, {5, 6, 7}}, b{30, 0.1, 1, 40, 30, 0, 0, {8, 9}};
  const Bytes v3 = Version3(2, {a, b});
  const size_t second = 712 + 304 + 3 * 4;
  const struct {
    std::string name;
    Bytes whole;
    std::vector<size_t> counts;  // offsets of the 4-byte counts
  } files[] = {
      {"v1", Bytes(rawbuilder::Bytes{std::vector<unsigned char>(v1Bytes.begin(), v1Bytes.end())}), {4}},
      {"v3", v3, {12, 712 + 4, second + 4}},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const std::string intactPath = file.whole.Save("intact_" + file.name + ".raw");
    ASSERT_EQ(ReadRaw(intactPath), ReadOk);
    const std::vector<double> intact(WorkXrd.Y.begin() + 1, WorkXrd.Y.begin() + 1 + WorkXrd.H.N);
    TakeMessages();
    for (size_t size = 0; size < file.whole.b.size(); ++size) {
      Bytes t = file.whole;
      t.b.resize(size);
      const std::string p = t.Save("cut.raw");
      EXPECT_EQ(ReadRaw(p), ReadFailed) << "cut at byte " << size;
      const std::vector<std::string> m = TakeMessages();
      ASSERT_FALSE(m.empty()) << "cut at byte " << size;
      EXPECT_EQ(m.back().rfind(p, 0), 0u) << m.back();
      // past the magic word the refusal says where the file ends
      if (size >= (file.name == "v1" ? 156u : 712u + 304u)) {
        EXPECT_NE(m.back().find("byte " + std::to_string(size) + ":"), std::string::npos) << m.back();
      }
    }
    for (size_t at : file.counts)
      for (size_t byte = at; byte < at + 4; ++byte)
        for (int bit = 0; bit < 8; ++bit) {
          Bytes t = file.whole;
          t.b[byte] = static_cast<unsigned char>(t.b[byte] ^ (1 << bit));
          const std::string p = t.Save("flip.raw");
          const int r = ReadRaw(p);
          const std::vector<std::string> m = TakeMessages();
          const std::vector<double> got(WorkXrd.Y.begin() + 1, WorkXrd.Y.begin() + 1 + WorkXrd.H.N);
          // the one damage the format cannot tell: a range count lowered to
          // leave the second range as words after the ranges, which the
          // format keeps as the header's data-block length
          const bool rangesLowered = file.name == "v3" && at == 12 && (file.whole.b[byte] >> bit & 1) == 1;
          if (r == ReadFailed) {
            EXPECT_FALSE(m.empty()) << "bit " << bit << " of byte " << byte;
            if (!m.empty()) {
              EXPECT_EQ(m.back().rfind(p, 0), 0u) << m.back();
            }
          } else if (!rangesLowered) {
            EXPECT_EQ(got, intact) << "bit " << bit << " of byte " << byte << " reads as good: "
                                   << testing::PrintToString(m);
          }
        }
  }
}
