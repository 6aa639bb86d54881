// XRDML and Bruker raw-data XML files: the real instrument file and small
// files for the rules the real file does not exercise.
#include <gtest/gtest.h>

#include <chrono>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/xrd_files.h"
#include "test_helpers.h"

using namespace morvelan;
using testfiles::TakeMessages;
using testfiles::Write;

TEST(Xrdml, RealFileFacts) {
  REQUIRE_REAL_FILE("simpack_xrd_AlGaAs.xrdml");
  ClearMessages();
  ASSERT_EQ(ReadXrdml(testfiles::RealFile("simpack_xrd_AlGaAs.xrdml")), ReadOk);
  const txdat& h = WorkXrd.H;
  EXPECT_EQ(h.Alpha1, 1.540598);
  EXPECT_EQ(h.Alpha2, 1.544426);
  EXPECT_EQ(h.Ratio, 0);  // the file's own ratio stays
  EXPECT_EQ(h.Anode, "Cu");
  EXPECT_EQ(h.KV, 45);
  EXPECT_EQ(h.MA, 40);
  EXPECT_EQ(h.StepTime, 0.5);
  EXPECT_EQ(h.Drive, 0);  // the 2theta axis, not omega
  EXPECT_EQ(h.First2Theta, 65.46);
  EXPECT_EQ(h.Last2Theta, 66.6592);
  EXPECT_EQ(h.Name, "simpack_xrd_AlGaAs");
  ASSERT_GT(h.N, 1000);
  EXPECT_DOUBLE_EQ(WorkXrd.X[1], 65.46);
  EXPECT_NEAR(WorkXrd.X[h.N], 66.6592, 1e-8);
  EXPECT_NEAR(h.Step, (66.6592 - 65.46) / (h.N - 1), 1e-15);
  EXPECT_EQ(WorkXrd.Y[1], 1);
  EXPECT_EQ(RangesTable.Count, 1);
  EXPECT_TRUE(TakeMessages().empty());
}

TEST(Xrdml, ScansAxesAndSplitData) {
  ClearMessages();
  const std::string head =
      "<?xml version=\"1.0\"?>\n<xrdMeasurements>\n<xrdMeasurement>\n"
      "<kAlpha1 unit=\"Angstrom\">1.78892</kAlpha1>\n";
  std::string p = Write("xrdml", "two.xrdml",
                        head +
                            "<scan>\n<dataPoints>\n<positions axis=\"Omega\" unit=\"deg\">\n<startPosition>5</startPosition>\n"
                            "</positions>\n<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10</startPosition>\n"
                            "<endPosition>10.4</endPosition>\n</positions>\n"
                            "<intensities unit=\"counts\">1 2\n3\n4 5 </intensities>\n</dataPoints>\n</scan>\n"
                            "<scan>\n<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>20</startPosition>\n"
                            "<endPosition>99</endPosition>\n</positions>\n"
                            "<counts unit=\"counts\">7 8 9</counts>\n</scan>\n</xrdMeasurement>\n"
                            "<intensities unit=\"counts\">100</intensities>\n</xrdMeasurements>\n");
  ASSERT_EQ(ReadXrdml(p), ReadOk);
  const txdat& h = WorkXrd.H;
  ASSERT_EQ(h.N, 8);  // the data after the measurement's end are not read
  EXPECT_NEAR(h.Step, 0.1, 1e-15);
  EXPECT_DOUBLE_EQ(WorkXrd.X[5], 10.4);
  EXPECT_EQ(WorkXrd.X[6], 20);  // its own start, the first scan's step
  EXPECT_DOUBLE_EQ(WorkXrd.X[8], 20.2);
  EXPECT_EQ(WorkXrd.Y[8], 9);
  EXPECT_EQ(h.Anode, "Co");
  EXPECT_EQ(RangesTable.Count, 2);
  EXPECT_EQ(RangesTable.R[1].Last2Theta, 10.4);
  // only an omega axis: drive 3
  const std::string omega = head + "<positions axis=\"Omega\" unit=\"deg\">\n<startPosition>5</startPosition>\n"
                                   "<endPosition>6</endPosition>\n</positions>\n"
                                   "<counts unit=\"counts\">1 2</counts>\n</xrdMeasurement>\n</xrdMeasurements>\n";
  p = Write("xrdml", "omega.xrdml", omega);
  ASSERT_EQ(ReadXrdml(p), ReadOk);
  EXPECT_EQ(WorkXrd.H.Drive, 3);
  EXPECT_EQ(WorkXrd.H.First2Theta, 5);
  EXPECT_EQ(WorkXrd.X[2], 6);
  // the points cannot be placed without the scan's end, nor with a damaged one
  ClearMessages();
  p = Write("xrdml", "no_end.xrdml", testfiles::Replace(omega, "<endPosition>6</endPosition>\n", ""));
  EXPECT_EQ(ReadXrdml(p), ReadFailed);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{
                                p + ": Error: line 8: the scan gives no start and end position (its positions at lines 5 to 7)"});
  p = Write("xrdml", "bad_end.xrdml", testfiles::Replace(omega, ">6<", ">6l<"));
  EXPECT_EQ(ReadXrdml(p), ReadFailed);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": Error: line 7: <endPosition>: 6l is no number"});
}

TEST(Xrdml, HostileFiles) {
  ClearMessages();
  // too many values: one warning, the first 80001 kept
  std::string many = "<scan><positions axis=\"2Theta\" unit=\"deg\"><startPosition>10</startPosition>"
                     "<endPosition>90</endPosition></positions>\n<counts unit=\"counts\">";
  for (int i = 0; i < 80005; ++i) many += "1 ";
  std::string p = Write("xrdml", "many.xrdml", many + "</counts>\n</scan>\n");
  EXPECT_EQ(ReadXrdml(p), ReadOk);
  EXPECT_EQ(WorkXrd.H.N, 80001);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{p + ":", "Warning: Too many data, maximum is 80001"}));
  EXPECT_EQ(ReadXrdml(testfiles::Folder("xrdml") + "/missing.xrdml"), ReadFailed);
  TakeMessages();
}

TEST(TagScanner, LineKinds) {
  std::string p = Write("tags", "t.xml",
                        "<?xml?>\n<A x=\"1\">\n<B>\n<C>text</C>\n<D k=\"v\" w=\"2\" />\n</B>\n</A>\n");
  TextFile f;
  ASSERT_EQ(f.Open(p), 0);
  TagScanner.reset();
  EXPECT_EQ(ReadTagLine(f), 0);
  EXPECT_EQ(ReadTagLine(f), 1);
  EXPECT_EQ(TagScanner.Attributes.back(), "x=\"1\"");
  EXPECT_EQ(ReadTagLine(f), 1);
  EXPECT_EQ(TagScanner.Path, "<A|<B|");
  EXPECT_EQ(ReadTagLine(f), 11);
  EXPECT_EQ(TagScanner.Path, "<A|<B|<C");
  EXPECT_EQ(LeafValue(11), "text");
  EXPECT_EQ(ReadTagLine(f), 11);
  EXPECT_EQ(LeafValue(11), "v");
  EXPECT_EQ(ReadTagLine(f), 3);
  EXPECT_EQ(TagScanner.Path, "<A|");
  EXPECT_EQ(ReadTagLine(f), 3);
  EXPECT_EQ(TagScanner.Path, "");
}

// A long text without closing tags (a data file opened as XML) holds the
// scanner at its depth limit for most lines: the path must follow each line
// in steps of one element, not be rebuilt from the whole stack every time.
TEST(TagScanner, DeepUnclosedTextStaysFast) {
  std::string text = "<?xml?>\n<A>\n<B>\n<C>x</C>\n<D k=\"v\" />\n</B>\n";
  for (int i = 0; i < 120000; ++i) text += std::to_string(i) + ".000 " + std::to_string(i % 977) + "\n";
  std::string p = Write("tags", "deep.xml", text);
  TextFile f;
  ASSERT_EQ(f.Open(p), 0);
  TagScanner.reset();
  for (int k = 0; k < 4; ++k) ReadTagLine(f);
  EXPECT_EQ(TagScanner.Path, "<A|<B|<C");
  EXPECT_EQ(ReadTagLine(f), 11);
  EXPECT_EQ(TagScanner.Path, "<A|<B|<D");
  EXPECT_EQ(ReadTagLine(f), 3);
  EXPECT_EQ(TagScanner.Path, "<A|");
  EXPECT_EQ(ReadTagLine(f), 1);  // "0.000 0" opens an element named "0.000"
  EXPECT_EQ(TagScanner.Path, "<A|<0.000|");
  EXPECT_EQ(TagScanner.Closing, "</0.000");
  const auto start = std::chrono::steady_clock::now();
  while (!f.Eof()) ReadTagLine(f);
  // at the depth limit every further line leaves the path as it was
  EXPECT_EQ(TagScanner.Stack.size(), 10000u);
  EXPECT_EQ(TagScanner.Path.substr(0, 13), "<A|<0.000|<1.");
  EXPECT_EQ(TagScanner.Path.substr(TagScanner.Path.size() - 10), "<9998.000|");
  // both readers go over the same text in far less than the minutes the
  // square-law rebuild took (about a second each even under the sanitizers)
  ClearMessages();
  EXPECT_EQ(ReadBrml(p), ReadFailed);  // not well-formed
  EXPECT_EQ(ReadXrdml(p), ReadFailed);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 20.0);
  TakeMessages();
}

namespace {
std::string BrmlRaw(const std::string& scanName, const std::string& data) {
  return "<?xml version=\"1.0\"?>\n<RawData>\n<DataRoutes>\n<DataRoute>\n"
         "<ScanInformation ScanName=\"" + scanName + "\" Visible=\"true\">\n"
         "<ScanAxes>\n<ScanAxisInfo AxisId=\"TwoTheta\" AxisName=\"2Theta\">\n<Start>10</Start>\n<Stop>10.04</Stop>\n"
         "<Increment>0.02</Increment>\n</ScanAxisInfo>\n</ScanAxes>\n"
         "<TimePerStep>2</TimePerStep>\n</ScanInformation>\n"
         "<DataViews>\n" + data + "</DataViews>\n</DataRoute>\n</DataRoutes>\n"
         "<FixedInformation>\n<Instrument>\n<PrimaryTracks>\n<TrackInfoData>\n<MountedTube>\n"
         "<TubeMaterial>Cu</TubeMaterial>\n<WaveLengthAlpha1 Unit=\"A\" Value=\"1.5406\" />\n"
         "<WaveLengthAlpha2 Unit=\"A\" Value=\"1.54439\" />\n<WaveLengthRatio Unit=\"\" Value=\"0.5\" />\n"
         "<Voltage Unit=\"kV\" Value=\"40\" />\n<Current Unit=\"mA\" Value=\"40\" />\n"
         "</MountedTube>\n</TrackInfoData>\n</PrimaryTracks>\n</Instrument>\n"
         "<Drives>\n<InfoData LogicName=\"x\" AxisId=\"Theta\">\n<Position Unit=\"deg\" Value=\"5.5\" />\n</InfoData>\n"
         "</Drives>\n<Rate Unit=\"K/hour\">120</Rate>\n</FixedInformation>\n"
         "<InfoItem Name=\"SampleName\" Value=\"Quartz\" />\n<TimeStampFinished>2021-03-15T14:22:31</TimeStampFinished>\n"
         "</RawData>\n";
}
const std::string kData = "<Datum>1,1,10,7,100</Datum>\n<Datum>1,1,10.02,8,200</Datum>\n<Datum>1,1,10.04,9,-1</Datum>\n";
}  // namespace

TEST(Brml, LockedCoupledDetectorScanAndComment) {
  ClearMessages();
  std::string dir = testfiles::Folder("brml");
  std::remove((dir + "/MeasurementContainer.xml").c_str());
  std::string p = Write("brml", "RawData0.xml", BrmlRaw("LockedCoupled", kData));
  ASSERT_EQ(ReadBrml(p), ReadWithWarnings);
  EXPECT_EQ(TakeMessages(),
            std::vector<std::string>{p + ": Warning: 1 datum(s) with a negative count passed over, the first at line 18"});
  const txdat& h = WorkXrd.H;
  ASSERT_EQ(h.N, 2);  // a negative intensity is no point, passed over with a word
  EXPECT_EQ(WorkXrd.Y[1], 100);  // the fifth field for a locked-coupled scan
  EXPECT_DOUBLE_EQ(WorkXrd.X[2], 10.02);
  EXPECT_EQ(h.Step, 0.02);
  EXPECT_EQ(h.Site, "; BRML");
  EXPECT_EQ(h.Sample, "Quartz");
  EXPECT_EQ(h.Anode, "Cu");
  EXPECT_EQ(h.Alpha1, 1.5406);
  EXPECT_EQ(h.KV, 40);
  EXPECT_FLOAT_EQ(h.TempRate, 2);
  EXPECT_EQ(h.Theta, 5.5);
  EXPECT_EQ(h.Date, "2021-03-15");
  EXPECT_EQ(h.Time, "14:22:31");
  EXPECT_EQ(h.StepTime, 2);
  EXPECT_EQ(RangesTable.Count, 1);
  // a detector scan takes the fourth field; the container's comment
  Write("brml", "MeasurementContainer.xml",
        "<?xml?>\n<MeasurementContainer>\n<Description>\n<KeyValueData>\n<XmlFieldConnections>\n"
        "<FieldRestrictionConnection FieldName=\"Comment\">\n<Data Key=\"k\" Value=\"My comment\" />\n"
        "</FieldRestrictionConnection>\n</XmlFieldConnections>\n</KeyValueData>\n</Description>\n"
        "</MeasurementContainer>\n");
  p = Write("brml", "RawData1.xml", BrmlRaw("Detector scan", kData));
  ASSERT_EQ(ReadBrml(p), ReadOk);
  EXPECT_EQ(WorkXrd.H.Drive, 6);
  EXPECT_EQ(WorkXrd.Y[1], 7);
  EXPECT_EQ(WorkXrd.H.N, 3);
  EXPECT_EQ(WorkXrd.H.Site, "My comment; BRML");
  EXPECT_EQ(ReadBrml(dir + "/none.xml"), ReadFailed);
  TakeMessages();
  // a datum without its angle and intensity is refused, not dropped
  EXPECT_EQ(ReadBrml(Write("brml", "junk.xml", "<a>\n<Datum>1,2</Datum>\n</a>\n")), ReadFailed);
  EXPECT_EQ(WorkXrd.H.N, 0);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{dir + "/junk.xml: Error: line 2: 1,2: 2 value(s), 5 expected"});
  // a datum after the root element is no part of the file's data: the
  // document is not whole
  EXPECT_EQ(ReadBrml(Write("brml", "after.xml", BrmlRaw("LockedCoupled", kData) + "<Datum>9,9,50,9,9</Datum>\n")),
            ReadFailed);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{dir + "/after.xml: Error: not well-formed XML, line 47: a second root element"});
}
