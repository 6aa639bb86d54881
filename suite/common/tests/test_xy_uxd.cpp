// XY, laboratory and UXD text formats and the PEAK file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/pascal_format.h"
#include "suite/common/xrd_files.h"
#include "test_helpers.h"

using namespace morvelan;
using testfiles::TakeMessages;
using testfiles::Write;

// The keys stand in the header between the sample line and the first pair, and the blank line
// after them brings no warning. The column title is what turns the result into ReadWithWarnings.
TEST(XyFiles, KeysPointsAndSkippedLines) {
  ClearMessages();
  std::string p = Write("xy", "a.xy",
                        "My\tsample\n_anode='Co'\n_WL1=1.8\n_WL2=9\n_STEPTIME=120\n\n2theta counts\n12.5 0\n14 8\n");
  ASSERT_EQ(ReadXy(p), ReadWithWarnings);
  const txdat& h = WorkXrd.H;
  EXPECT_EQ(h.Name, "a");
  // The first line becomes the sample name, with its tab read as a blank.
  EXPECT_EQ(h.Sample, "My sample");
  EXPECT_EQ(h.Anode, "Co");
  EXPECT_EQ(h.Alpha1, 1.8);
  EXPECT_EQ(h.Alpha2, 1.79278);  // _WL2 has no effect
  // The file's 120 comes back as 2, a factor of 60, while the UXD test below gets 2 from
  // _STEPTIME=2.
  EXPECT_EQ(h.StepTime, 2);
  ASSERT_EQ(h.N, 2);
  EXPECT_EQ(WorkXrd.X[1], 12.5);
  // A zero intensity counts as a point and must not be taken for a missing value.
  EXPECT_EQ(WorkXrd.Y[1], 0);
  EXPECT_EQ(WorkXrd.X[2], 14);
  EXPECT_EQ(WorkXrd.Y[2], 8);
  EXPECT_EQ(h.Site, "Transformed from XY");
  EXPECT_EQ(h.First2Theta, 12.5);
  EXPECT_EQ(h.Last2Theta, 14);
  // Two points 1.5 degrees apart still leave Step at 0, so code that uses the record has to take
  // the positions from X here.
  EXPECT_EQ(h.Step, 0);
  EXPECT_EQ(TakeMessages(),
            std::vector<std::string>{p + ": Warning: 1 line(s) without an x-y pair skipped, the first: 2theta counts"});
}

TEST(XyFiles, WriteReadRoundTripAndLimits) {
  ClearXdat();
  WorkXrd.H.Sample = "round trip";
  WorkXrd.H.N = 500;
  // Points are stored from index 1, so point i lies at 10 + (i - 1) * step and the last one at
  // index N.
  for (int i = 1; i <= 500; ++i) {
    WorkXrd.X[i] = 10 + (i - 1) * 0.0123456789;
    WorkXrd.Y[i] = 1000.0 / i;
  }
  std::string p = testfiles::Folder("xyw") + "/w.xy";
  ASSERT_TRUE(WriteXy(p));
  std::string text = testfiles::ReadAll(p);
  // The 54 characters are the sample line (11) and two point lines (22 and 21). They fix eight
  // decimals for x, where 10.0123456789 becomes 10.01234568, and two for the intensity.
  EXPECT_EQ(text.substr(0, 54), "round trip\n 10.00000000  1000.00\n 10.01234568  500.00\n");
  ASSERT_EQ(ReadXy(p), ReadOk);
  ASSERT_EQ(WorkXrd.H.N, 500);
  for (int i = 1; i <= 500; ++i) {
    EXPECT_NEAR(WorkXrd.X[i], 10 + (i - 1) * 0.0123456789, 1e-8);
    // Two decimals leave an error of up to 0.005, as when 333.333 is written as 333.33; the small
    // extra term covers binary rounding.
    EXPECT_NEAR(WorkXrd.Y[i], 1000.0 / i, 0.005 + 1e-12);
  }
  // The written file goes straight from the sample line to the points, so anode and step time come
  // from the reader's own initial values.
  EXPECT_EQ(WorkXrd.H.Anode, "Cu");
  EXPECT_EQ(WorkXrd.H.StepTime, 1);
  // too many points and missing files
  std::string big = "big\n";
  for (int i = 0; i < 80003; ++i) big += std::to_string(i) + " 1\n";
  EXPECT_EQ(ReadXy(Write("xyw", "big.xy", big)), ReadWithWarnings);
  // Of 80003 pairs the first 80001 are kept. The surplus gives one message for the whole file and
  // ReadWithWarnings, not a failure.
  EXPECT_EQ(WorkXrd.H.N, 80001);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{testfiles::Folder("xyw") + "/big.xy: Too many data, maximum is 80001"});
  EXPECT_EQ(ReadXy(testfiles::Folder("xyw") + "/none.xy"), ReadFailed);
  EXPECT_EQ(TakeMessages().size(), 1u);
  EXPECT_EQ(ReadXy(Write("xyw", "empty.xy", "")), ReadFailed);
  // After a failed read the shared record must hold no points, or a caller could go on with those
  // of the file before.
  EXPECT_EQ(WorkXrd.H.N, 0);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{testfiles::Folder("xyw") + "/empty.xy: Error: no x-y points"});
  WorkXrd.H.N = 0;
  // With no points in the record WriteXy has nothing to write and reports failure.
  EXPECT_FALSE(WriteXy(p + "2"));
}

TEST(LabFormat, AnodeStepTimeCommentAndErrors) {
  ClearMessages();
  // 10 to 90 degrees in steps of 0.02: the header declares 4001 intensities
  std::string counts = "1 2 3\n4\n5 6\n";
  // Values wrap at 50 and lines break after each tenth one. With the uneven lines before them this
  // shows that intensities are read as one stream, whatever the line they stand on.
  for (int i = 7; i <= 4001; ++i) counts += std::to_string(i % 50) + (i % 10 == 0 ? "\n" : " ");
  // The third line holds hundredths of a degree: 1000 9000 2 means 10 to 90 in steps of 0.02, so
  // (90 - 10) / 0.02 + 1 = 4001 intensities.
  std::string p = Write("lab", "a.xrd", "Sample one\nCu 1.5\n1000 9000 2\n" + counts);
  ASSERT_EQ(ReadXrdLab(p), ReadOk);
  EXPECT_EQ(WorkXrd.H.Anode, "Cu");
  EXPECT_EQ(WorkXrd.H.StepTime, 1.5);
  EXPECT_EQ(WorkXrd.H.Site, "");
  ASSERT_EQ(WorkXrd.H.N, 4001);
  EXPECT_EQ(WorkXrd.X[1], 10);
  EXPECT_NEAR(WorkXrd.X[6], 10.1, 1e-12);
  // The sixth value is reached across three lines of 3, 1 and 2 numbers.
  EXPECT_EQ(WorkXrd.Y[6], 6);
  EXPECT_NEAR(WorkXrd.X[4001], 90, 1e-12);
  EXPECT_EQ(WorkXrd.H.Last2Theta, WorkXrd.X[4001]);
  EXPECT_EQ(WorkXrd.H.Step, 0.02);
  // a file that holds fewer intensities than its header declares is cut
  p = Write("lab", "short.xrd", "Sample one\nCu 1.5\n1000 9000 2\n1 2 3\n4\n5 6\n");
  EXPECT_EQ(ReadXrdLab(p), ReadFailed);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{
                                p + ": Error: line 3: the header's range 10 to 90 in steps of 0.02 holds 4001 intensities, the file 6"});
  // The step time may follow the anode without a blank, and the text behind it becomes Site. Words
  // behind the three range numbers are passed over; 1000 1002 2 asks for exactly the two
  // intensities given.
  p = Write("lab", "b.xrd", "S\nCu1.5 sample A\n1000 1002 2 rest\n7 8\n");
  ASSERT_EQ(ReadXrdLab(p), ReadOk);
  EXPECT_EQ(WorkXrd.H.Site, "sample A");
  EXPECT_EQ(WorkXrd.H.StepTime, 1.5);
  p = Write("lab", "c.xrd", "S\nXy 1\n1000 9000 2\n7 8\n");
  EXPECT_EQ(ReadXrdLab(p), ReadFailed);
  // The two intensities are also far too few for the range, yet the anode error is the one
  // message: reading stops at the first error.
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": Error: line 2: Unknown anode: Xy"});
  // A step of 0 gives no number of points for the range, so the header is refused before any
  // intensity is placed.
  p = Write("lab", "d.xrd", "S\nCu 1\n1000 9000 0\n7 8\n");
  EXPECT_EQ(ReadXrdLab(p), ReadFailed);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": Error: line 3: Bad 2t"});
  // The header is broken off at a different place each time: nothing at all, no anode line, no
  // step time, no end and step. Each must end in a failure with one message, whose wording is left
  // open.
  for (const char* t : {"", "S", "S\nCu", "S\nCu 1\n1000"}) {
    EXPECT_EQ(ReadXrdLab(Write("lab", "e.xrd", t)), ReadFailed) << t;
    EXPECT_EQ(TakeMessages().size(), 1u) << t;
  }
}

TEST(UxdFiles, HeaderKeysDriveAndPhi) {
  ClearMessages();
  std::string p = Write("uxd", "a.uxd",
                        "; comment _START=99\n_SAMPLE='Quartz ''A'''\n_DRIVE='THETA'\n_THETA=20\n_2THETA=10\n"
                        "_START=5\n_STEPSIZE=0.02\n_STEPTIME=2\n_PHI=359.6\n_ANODE='CO'\n_KV=40\n_MA=30\n_BETA_FILTER='Y'\n"
                        "_STEPMODE='S'\n_FIXED_DIVSLIT=0.5\n_COUNTS\n 10 20 30\n40\n");
  ASSERT_EQ(ReadUxd(p), ReadOk);
  const txdat& h = WorkXrd.H;
  // Inside quotes a doubled apostrophe stands for one. WriteUxd doubles them again, as the
  // exact-text test shows.
  EXPECT_EQ(h.Sample, "Quartz 'A'");
  EXPECT_EQ(h.Drive, 3);
  // 20 - 10 / 2 = 15. Neither _START=5 nor the 99 in the comment line may take its place.
  EXPECT_EQ(h.First2Theta, 15);  // theta - 2theta/2 for a theta drive
  // 359.6 is nearer to the full turn than to 359 and comes back as 0, not as 360.
  EXPECT_EQ(h.Phi, 0);
  EXPECT_EQ(h.Anode, "CO");
  // The wavelength is found although the anode is written CO; the header keeps the file's
  // spelling.
  EXPECT_EQ(h.Alpha1, 1.78892);
  EXPECT_EQ(h.KV, 40);
  EXPECT_EQ(h.BetaFilter, 1);
  EXPECT_EQ(h.StepMode, 0);
  EXPECT_FLOAT_EQ(h.DivSlit, 0.5);
  ASSERT_EQ(h.N, 4);
  // The fourth point lies three steps behind the start: 15 + 3 * 0.02.
  EXPECT_NEAR(WorkXrd.X[4], 15.06, 1e-12);
  EXPECT_EQ(WorkXrd.Y[4], 40);
  EXPECT_EQ(h.Step, 0.02);
  EXPECT_EQ(h.StepTime, 2);
}

TEST(UxdFiles, RangesAndErrors) {
  ClearMessages();
  std::string p = Write("uxd", "two.uxd",
                        "_STEPTIME=1\n_START=10\n_STEPSIZE=1\n_COUNTS\n1 2 3\n; range 2\n_STEPTIME=2\n_START=20\n"
                        "_STEPSIZE=1\n_COUNTS\n10 20\n");
  ASSERT_EQ(ReadUxd(p), ReadOk);
  ASSERT_EQ(WorkXrd.H.N, 5);
  // Intensities of later ranges are brought to the step time of the first, which is the one the
  // header keeps. Without this the two ranges could not be compared in one curve.
  EXPECT_EQ(WorkXrd.Y[4], 5);  // halved: 1 s / 2 s
  EXPECT_EQ(WorkXrd.Y[5], 10);
  EXPECT_EQ(WorkXrd.X[5], 21);
  EXPECT_EQ(WorkXrd.H.StepTime, 1);
  // Both ranges have step 1, but X jumps from 12 to 20 between them, so no single step describes
  // the record and Step is 0.
  EXPECT_EQ(WorkXrd.H.Step, 0);
  EXPECT_EQ(WorkXrd.H.Last2Theta, 21);
  p = Write("uxd", "bad.uxd", "_START=10\n_COUNT\n1 2\n");
  EXPECT_EQ(ReadUxd(p), ReadFailed);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": line 2: Bad 2theta"});
  p = Write("uxd", "nodata.uxd", "_START=10\n_STEPSIZE=1\n");
  EXPECT_EQ(ReadUxd(p), ReadFailed);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": No data?"});
  EXPECT_EQ(ReadUxd(Write("uxd", "empty.uxd", "")), ReadFailed);
  TakeMessages();
  // pair data, a name without extension gets ".uxd"
  Write("uxd", "pairs.uxd", "_2THETACOUNTS\n10.5 100\n11.25 200\n");
  ASSERT_EQ(ReadUxd(testfiles::Folder("uxd") + "/pairs"), ReadOk);
  ASSERT_EQ(WorkXrd.H.N, 2);
  EXPECT_EQ(WorkXrd.X[2], 11.25);
  EXPECT_EQ(WorkXrd.Y[2], 200);
}

TEST(UxdFiles, WriteExactHeaderAndReadBack) {
  ClearXdat();
  txdat& h = WorkXrd.H;
  h.Sample = "it's";
  h.Anode = "Cu";
  h.Alpha1 = 1.54051;
  h.Alpha2 = 1.54433;
  h.Ratio = 0.5;
  h.StepTime = 1;
  h.Step = 0.02;
  h.First2Theta = 10;
  h.N = 12;
  h.Last2Theta = 10.22;
  h.KV = 40;
  h.MA = 30;
  h.Date = "15.03.1998";
  h.Time = "14:22h";
  for (int i = 1; i <= 12; ++i) {
    WorkXrd.X[i] = 10 + (i - 1) * 0.02;
    // Eighths are exact in binary, so 1.125 is a true half in the second decimal and must be
    // written as 1.13. A value like 1.115 would not test the rounding rule, since it is not stored
    // exactly.
    WorkXrd.Y[i] = i + 0.125;  // exact halves: rounded away from zero
  }
  std::string p = testfiles::Folder("uxdw") + "/w.uxd";
  ASSERT_TRUE(WriteUxd(p));
  // The text is compared byte by byte: CRLF line ends, ten intensities to a line and no line end
  // after the last one. _THETA is half of the first 2-theta, 5 for 10.
  const std::string want =
      "_SAMPLE='it''s'\r\n;  10.000  10.220 0.020 Cu 1.00\r\n_SITE=''\r\n_START=10.00000000\r\n"
      "_STEPSIZE=0.020000000000\r\n_STEPTIME=1.000\r\n_STEPTIME_PSD=0.00\r\n_ANODE='Cu'\r\n"
      "_DATEMEASURED='15.03.1998 14:22h'\r\n_THETA=5.00000000\r\n_2THETA=10.00000000\r\n_PHI=0.00000000\r\n"
      "_DRIVE='COUPLED'\r\n_STEPMODE='C'\r\n_KV=40\r\n_MA=30\r\n_WL1=1.540510\r\n_WL2=1.544330\r\n"
      "_WLRATIO=0.500000\r\n_ANALYZER_CODE=0\r\n_BETA_FILTER='N'\r\n_DETECTOR_CHAN=0\r\n"
      "_SOLLER_SLITS='N'\r\n_SOLLER_SLITS_2='N'\r\n_FIXED_DIVSLIT=0.00\r\n_FIX_SAMPLEAREA=0.00\r\n_COUNTS\r\n"
      "1.13 2.13 3.13 4.13 5.13 6.13 7.13 8.13 9.13 10.13 \r\n11.13 12.13 ";
  EXPECT_EQ(testfiles::ReadAll(p), want);
  ASSERT_EQ(ReadUxd(p), ReadOk);
  EXPECT_EQ(WorkXrd.H.Sample, "it's");
  // The writer joins date and time in one key, and the reader leaves the joined text in Date.
  EXPECT_EQ(WorkXrd.H.Date, "15.03.1998 14:22h");
  ASSERT_EQ(WorkXrd.H.N, 12);
  for (int i = 1; i <= 12; ++i) {
    EXPECT_NEAR(WorkXrd.X[i], 10 + (i - 1) * 0.02, 1e-8);
    EXPECT_NEAR(WorkXrd.Y[i], i + 0.125, 0.005 + 1e-9);
  }
  // displacement and zero: the file holds raw values, reading restores them
  for (int i = 1; i <= 12; ++i) WorkXrd.X[i] = 10 + (i - 1) * 0.02;
  WorkXrd.H.Displacement = 0.1;
  WorkXrd.H.Zero = -0.03;
  WorkXrd.H.Step = 0.02;
  ASSERT_TRUE(WriteUxd(p));
  // With a displacement the shift depends on the cosine of theta, so the raw positions are not
  // evenly spaced. The file then carries x-y pairs under _2THETACOUNTS instead of a start and
  // step.
  EXPECT_NE(testfiles::ReadAll(p).find("_QQ_DISP=0.10000\r\n_QQ_ZERO=-0.03000\r\n_2THETACOUNTS\r\n"), std::string::npos);
  ASSERT_EQ(ReadUxd(p), ReadOk);
  // pairs carry x with 6 decimals
  for (int i = 1; i <= 12; ++i) EXPECT_NEAR(WorkXrd.X[i], 10 + (i - 1) * 0.02, 5e-7 + 1e-12);
}

// A displacement or zero correction larger than the program ever applies
// (2 and 10 degrees) is damage: it is not applied, the file's 2-theta
// values stay, and the message names it; corrections within the limits
// move the points as before.
TEST(UxdFiles, CorrectionsBeyondTheProgramsLimitsAreNotApplied) {
  // A corrected position is raw - displacement * cos(theta) - zero. With raw 10 and displacement
  // 0.5 that is 10 - 0.5 * cos(5 degrees), about 9.5019. Each key is judged alone, so the refused
  // zero of 11 does not stop the displacement beside it, and a zero of exactly -10 is still
  // applied: 10 + 10 = 20.
  struct Case {
    std::string keys;
    double first, displacement, zero;  // x of the first point, the header's fields after reading
    std::string message;
  } cases[] = {
      {"_QQ_DISP=1E30\n", 10, 0, 0, "_QQ_DISP=1E30 is no correction (at most 2 degrees), not applied"},
      {"_QQ_DISP=-3E38\n", 10, 0, 0, "_QQ_DISP=-3E38 is no correction (at most 2 degrees), not applied"},
      {"_QQ_ZERO=11\n_QQ_DISP=0.5\n", 10 - 0.5 * std::cos(5 * M_PI / 180), 0.5, 0,
       "_QQ_ZERO=11 is no correction (at most 10 degrees), not applied"},
      {"_QQ_ZERO=-10\n", 20, 0, -10, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ClearMessages();
    const std::string p = Write("uxd", "corr.uxd", "_START=10\n_STEPSIZE=0.02\n" + c.keys + "_COUNTS\n1 2 3\n");
    EXPECT_EQ(ReadUxd(p), c.message.empty() ? ReadOk : ReadWithWarnings);
    ASSERT_EQ(WorkXrd.H.N, 3);
    EXPECT_NEAR(WorkXrd.X[1], c.first, 1e-6);
    // A refused correction must be 0 in the header too, or a later write would put back a shift
    // that the points never had.
    EXPECT_EQ(WorkXrd.H.Displacement, c.displacement);
    EXPECT_EQ(WorkXrd.H.Zero, c.zero);
    std::vector<std::string> want;
    if (!c.message.empty()) want.push_back(p + ": Warning: " + c.message);
    EXPECT_EQ(TakeMessages(), want);
  }
}

// Every header field the format carries, each with a value other than its
// initial one, comes back from a written file as it was: for a coupled scan,
// and for drives whose first 2-theta the reader takes from the theta start,
// after a zero shift or a saved part has moved it away from that start.
TEST(UxdFiles, EveryHeaderFieldRoundTrips) {
  struct Case {
    int drive;
    double first, zero;
  };
  // For drive 3 the reader takes the first position as theta - 2theta/2. With TwoTheta 20 the file
  // has to carry 12.5 + 10 = 22.5 as theta for 12.5 to come back, not the 99 set below.
  for (const Case& c : {Case{0, 10, 0}, Case{3, 12.5, 0}, Case{4, 7.25, 0.0123456}, Case{11, 30, -0.02}}) {
    ClearXdat();
    txdat& h = WorkXrd.H;
    h.Sample = "quartz 'A'";
    h.Title = "second line";
    h.Site = "lab 2";
    h.Anode = "Co";
    h.Alpha1 = 1.7889215;
    h.Alpha2 = 1.7927834;
    h.Ratio = 0.4875;
    h.StepTime = 2.5;
    h.StepTimePsd = 0.75;
    h.Step = 0.025;
    h.Date = "15.03.1998";
    h.AnalyzerCode = 3;
    h.DetectorChannel = 7;
    h.BetaFilter = 1;
    h.StepMode = 0;
    // The float fields get values exact in binary, so they can be compared with EXPECT_EQ after
    // the trip through text.
    h.DivSlit = 0.125f;
    h.SampleArea = 17.5f;
    h.DetSlit = 0.0625f;
    h.AntiSlit = 1.5f;
    h.Soller1 = h.Soller2 = 1;
    h.KV = 45;
    h.MA = 35;
    h.Temperature = 4.25f;
    h.TempRate = -2.5f;  // cooling
    h.TempDelay = 90;
    h.Phi = 45;
    h.Drive = c.drive;
    h.TwoTheta = 20;
    h.Theta = 99;  // not the start of this part of the scan
    h.Zero = c.zero;
    h.N = 20;
    for (int i = 1; i <= h.N; ++i) {
      WorkXrd.X[i] = c.first + (i - 1) * 0.025;
      WorkXrd.Y[i] = 100 + i;
    }
    h.First2Theta = WorkXrd.X[1];
    h.Last2Theta = WorkXrd.X[h.N];
    // h refers to the shared record that ReadUxd fills again, so the expected values must be a
    // copy.
    const txdat want = h;
    const std::string p = testfiles::Folder("uxdall") + "/all.uxd";
    // The second round writes what the first one read, so a field that drifts or is lost at the
    // second writing shows up as well.
    for (int round = 1; round <= 2; ++round) {
      ASSERT_TRUE(WriteUxd(p));
      ASSERT_EQ(ReadUxd(p), ReadOk) << c.drive;
      const std::string at = FormatText("drive %d, round %d", c.drive, round);
      EXPECT_EQ(h.Sample, want.Sample) << at;
      EXPECT_EQ(h.Title, want.Title) << at;
      EXPECT_EQ(h.Site, want.Site) << at;
      EXPECT_EQ(h.Anode, want.Anode) << at;
      EXPECT_EQ(h.Alpha1, want.Alpha1) << at;
      EXPECT_EQ(h.Alpha2, want.Alpha2) << at;
      EXPECT_EQ(h.Ratio, want.Ratio) << at;
      EXPECT_EQ(h.StepTime, want.StepTime) << at;
      EXPECT_EQ(h.StepTimePsd, want.StepTimePsd) << at;
      EXPECT_EQ(h.Step, want.Step) << at;
      EXPECT_EQ(h.Date, want.Date) << at;
      EXPECT_EQ(h.AnalyzerCode, want.AnalyzerCode) << at;
      EXPECT_EQ(h.DetectorChannel, want.DetectorChannel) << at;
      EXPECT_EQ(h.BetaFilter, want.BetaFilter) << at;
      EXPECT_EQ(h.StepMode, want.StepMode) << at;
      EXPECT_EQ(h.DivSlit, want.DivSlit) << at;
      EXPECT_EQ(h.SampleArea, want.SampleArea) << at;
      EXPECT_EQ(h.DetSlit, want.DetSlit) << at;
      EXPECT_EQ(h.AntiSlit, want.AntiSlit) << at;
      EXPECT_EQ(h.Soller1, want.Soller1) << at;
      EXPECT_EQ(h.Soller2, want.Soller2) << at;
      EXPECT_EQ(h.KV, want.KV) << at;
      EXPECT_EQ(h.MA, want.MA) << at;
      EXPECT_EQ(h.Temperature, want.Temperature) << at;
      EXPECT_EQ(h.TempRate, want.TempRate) << at;
      EXPECT_EQ(h.TempDelay, want.TempDelay) << at;
      EXPECT_EQ(h.Phi, want.Phi) << at;
      EXPECT_EQ(h.Drive, want.Drive) << at;
      EXPECT_EQ(h.Zero, want.Zero) << at;
      // For the coupled scan TwoTheta is left out of the comparison; the first position is checked
      // below instead.
      if (c.drive != 0) { EXPECT_EQ(h.TwoTheta, want.TwoTheta) << at; }
      ASSERT_EQ(h.N, want.N) << at;
      for (int i = 1; i <= h.N; ++i) EXPECT_NEAR(WorkXrd.X[i], c.first + (i - 1) * 0.025, 2e-8) << at << " point " << i;
      EXPECT_NEAR(h.First2Theta, want.First2Theta, 2e-8) << at;
      EXPECT_NEAR(h.Last2Theta, want.Last2Theta, 2e-8) << at;
    }
  }
}

TEST(PeakFile, LayoutAndScaling) {
  ClearPdat();
  WorkPnt.H.N = 3;
  WorkPnt.H.Header = "Silicon reference pattern with a long header text";
  WorkPnt.H.Alpha1 = 1.54051;
  WorkPnt.H.Alpha2 = 1.54433;
  // Element 0 is a filler, because positions and intensities count from 1.
  const double tt[] = {0, 28.442, 47.303, 56.122}, in[] = {0, 50, 25, 50};
  for (int i = 1; i <= 3; ++i) {
    WorkPnt.Pos[i] = tt[i];
    WorkPnt.Int[i] = in[i];
  }
  std::string p = testfiles::Folder("peak") + "/r.dif";
  ASSERT_TRUE(WritePeak(p));
  std::string b = testfiles::ReadAll(p);
  // A header of 156 bytes is followed by one pair of 4-byte floats for each peak: 3 * 8 = 24.
  ASSERT_EQ(b.size(), 156u + 24);
  // memcpy takes the value from any offset without an alignment requirement, in the byte order of
  // the machine.
  auto i32 = [&](size_t o) { int32_t v; std::memcpy(&v, &b[o], 4); return v; };
  auto f32 = [&](size_t o) { float v; std::memcpy(&v, &b[o], 4); return v; };
  EXPECT_EQ(b.substr(0, 4), "PEAK");
  EXPECT_EQ(i32(4), 8001);
  EXPECT_EQ(f32(8), 1.0f);
  EXPECT_EQ(f32(12), 0.02f);
  EXPECT_EQ(f32(24), 4.0f);
  // The header text is cut to 32 characters, so "long header text" is gone.
  EXPECT_EQ(b.substr(40, 32), "Silicon reference pattern with a");
  EXPECT_EQ(f32(72), 1.54051f);
  EXPECT_EQ(i32(148), 3);
  // Peak i starts at byte 156 + 8 * (i - 1) with its d value, followed by the relative intensity.
  // The file stores d, not the angle: 28.442 degrees gives about 3.135.
  EXPECT_NEAR(f32(156), TwoThetaToD(1.54051, 28.442), 1e-5);
  EXPECT_EQ(f32(160), 100.0f);
  // Intensities are scaled so that the largest is 100: 50 becomes 100 and 25 becomes 50.
  EXPECT_EQ(f32(168), 50.0f);
  EXPECT_EQ(f32(176), 100.0f);  // the largest occurs twice: both 100
  EXPECT_EQ(b.substr(16, 8), std::string(8, '\0'));
}
