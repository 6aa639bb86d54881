// Zones and curves of the Lake Shore controllers with the scripted prompter:
// the zone file's limits, its round trip and the confirmation, the curve
// file's checks and confirmation window, and the upload's commands.
#include <gtest/gtest.h>

#include <fstream>

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/instruments/lakeshore_zones.h"
#include "suite/crandel/tests/bench.h"

namespace crandel {
namespace {

std::string write_file(CrandelBench& bench, const std::string& name, const std::string& text) {
  const std::string path = (bench.Root / name).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string zone_lines(int n) {
  std::string text = "zones of the test\r\n";
  for (int i = 1; i <= n; ++i) text += std::to_string(10 * i) + "  2  50.0\t20.0 0.0 rest\r\n";
  return text;
}

TEST(Lake_Zones, FileLimitsRoundTripAndUpload) {
  CrandelBench bench;
  ASSERT_TRUE(IeeeOpen(13, Lake336.Handle));
  auto* sim = bench.Sim->At(13);
  // Twelve zone lines: the warning with 10, and ten zones offered.
  bench.Prompter.dialogAnswers = {morvelan::mrOk, morvelan::mrNo};
  EXPECT_FALSE(ReadZoneFile(write_file(bench, "twelve.lakepid", zone_lines(12)), true));
  EXPECT_EQ(LakeZones.Count, 10);
  ASSERT_EQ(bench.Prompter.calls.size(), 2u);
  EXPECT_EQ(bench.Prompter.calls[0].text, "Too many PID zones, maximum is 10");
  EXPECT_NE(bench.Prompter.calls[1].text.find(" Zone=10  T=100  PID=   50.0   20.0    0.0  Heater=2  Ramp=1.0 "),
            std::string::npos);
  // A header alone: nothing offered.
  bench.Prompter.calls.clear();
  EXPECT_FALSE(ReadZoneFile(write_file(bench, "empty.lakepid", "header only\r\n"), true));
  EXPECT_TRUE(bench.Prompter.calls.empty());
  // Written and read again: the same table.
  ReadZoneFile(write_file(bench, "three.lakepid", zone_lines(3)), false);
  LakeZones.Zones[2].P = 12.5;
  const std::string saved = (bench.Root / "saved.lakepid").string();
  ASSERT_TRUE(WriteZoneFile(saved, false));
  const LakeZones_Type before = LakeZones;
  ASSERT_TRUE(ReadZoneFile(saved, false));
  EXPECT_EQ(LakeZones.Count, 10);  // the writer writes all ten
  for (size_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(LakeZones.Zones[i].Bound, before.Zones[i].Bound);
    EXPECT_EQ(LakeZones.Zones[i].Range, before.Zones[i].Range);
    EXPECT_EQ(LakeZones.Zones[i].P, before.Zones[i].P);
  }
  // Upload of a chosen file after Yes: one ZONE command per zone.
  bench.Prompter.files.push_back({true, morvelan::FileDialogResult{{write_file(bench, "two.lakepid", zone_lines(2))}, 1}});
  bench.Prompter.dialogAnswers = {morvelan::mrYes};
  sim->Transcript.clear();
  LakeZonesWrite(Lake336, 1);
  EXPECT_EQ(sim->Transcript, (std::vector<std::string>{"ZONE 1,1,10,50.00,20.00,0.00,0,2,1,1.0",
                                                       "ZONE 1,2,20,50.00,20.00,0.00,0,2,1,1.0"}));
  bool asked_for_file = false;
  for (const auto& call : bench.Prompter.calls)
    if (call.kind == "Open")
      asked_for_file = call.request.filter == "LakeShore PID (*.lakepid)|*.lakepid" && call.request.defaultExt == "lakepid";
  EXPECT_TRUE(asked_for_file);
}

std::string curve_text(int n, bool falling_sensor, int equal_at = 0) {
  std::string text = "TESTCURVE from the bench\r\n";
  for (int i = 1; i <= n; ++i) {
    const double s = falling_sensor ? 2.0 - 0.001 * i : 0.5 + 0.001 * i;
    const double t = i == equal_at ? 1.0 + (i - 1) : 1.0 + i;
    text += morvelan::FormatText("%8.5f   %7.3f\r\n", s, t);
  }
  return text;
}

TEST(Lake_Zones, CurveChecksConfirmationAndUpload) {
  CrandelBench bench;
  ASSERT_TRUE(IeeeOpen(13, Lake336.Handle));
  auto* sim = bench.Sim->At(13);
  std::string header;
  struct Case {
    int points;
    std::string last_before_gap, first_after_gap;
  };
  for (const Case& c : {Case{20, "  9:", " 12:"}, Case{21, " 10:", " 12:"}}) {
    bench.Prompter.calls.clear();
    bench.Prompter.dialogAnswers = {morvelan::mrNo};
    EXPECT_FALSE(ReadCurveFile(write_file(bench, "c.laketsc", curve_text(c.points, false)), header));
    ASSERT_EQ(bench.Prompter.calls.size(), 1u);
    const std::string& text = bench.Prompter.calls[0].text;
    const size_t gap = text.find(" .....   ...... ");
    ASSERT_NE(gap, std::string::npos);
    const std::string before = text.substr(0, gap), after = text.substr(gap);
    EXPECT_NE(before.rfind(c.last_before_gap), std::string::npos);
    EXPECT_EQ(before.find(c.first_after_gap), std::string::npos);
    EXPECT_EQ(after.find("\r\n" + c.first_after_gap), after.find("\r\n"));  // the first point after the gap
  }
  // Equal neighbouring temperatures: refused with its message.
  bench.Prompter.calls.clear();
  EXPECT_FALSE(ReadCurveFile(write_file(bench, "eq.laketsc", curve_text(10, false, 5)), header));
  ASSERT_EQ(bench.Prompter.calls.size(), 1u);
  EXPECT_EQ(bench.Prompter.calls[0].text, "Curve inc/dec error 3-5");
  // 150 points, sensor falling as the temperature rises: 200 points sent, the last 50 zeros, coefficient 1.
  bench.Prompter.files.push_back({true, morvelan::FileDialogResult{{write_file(bench, "p.laketsc", curve_text(150, true))}, 1}});
  bench.Prompter.dialogAnswers = {morvelan::mrYes};
  sim->Transcript.clear();
  std::string crvhdr;
  LakeCurveWrite(Lake336, 21, 'B', 4, crvhdr);
  EXPECT_EQ(crvhdr, "CRVHDR 21,TESTCURVE,0001,4,161.0,1");
  ASSERT_EQ(sim->Transcript.size(), 202u);
  EXPECT_EQ(sim->Transcript[0], crvhdr);
  EXPECT_EQ(sim->Transcript[1], "CRVPT 21,1,1.99900,2.0000");
  EXPECT_EQ(sim->Transcript[151], "CRVPT 21,151,0.00000,0.0000");
  EXPECT_EQ(sim->Transcript[200], "CRVPT 21,200,0.00000,0.0000");
  EXPECT_EQ(sim->Transcript[201], "INCRV B,21");
  // A curve number of 20 or less writes nothing.
  sim->Transcript.clear();
  LakeCurveWrite(Lake336, 20, 'A', 4, crvhdr);
  EXPECT_TRUE(sim->Transcript.empty());
}

}  // namespace
}  // namespace crandel
