// Engine data and profile files, Jana profiles, reference-pattern files and
// the engine's reflection list.
#include <gtest/gtest.h>

#include <cmath>

#include "suite/common/konstant.h"
#include "suite/common/pnt_unit.h"
#include "suite/common/xrd_files.h"
#include "test_helpers.h"

using namespace morvelan;
using testfiles::TakeMessages;
using testfiles::Write;

namespace {
std::string Intensities(int n, int perLine = 10) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += std::to_string(i) + (i % perLine == 0 ? "\n" : " ");
  return s + "\n";
}
}  // namespace

// With fine steps a cut of a few points falls short of the header's end by
// less than 0.01 degrees: it is named all the same, and a whole file (its
// end rounded to the step) is not.
TEST(EngineDat, ACutAtFineStepsIsNamed) {
  const struct {
    int points;
    int result;
    std::vector<std::string> messages;
  } cases[] = {{1001, 0, {}}, {991, ReadWithWarnings, {"b: Warning: End 2th: 10.40000 <> Last data: 10.39600"}}};
  for (const auto& c : cases) {
    ClearMessages();
    std::string p = Write("dat", "b.dat", "10 0.0004 10.4\n" + Intensities(c.points));
    EXPECT_EQ(ReadDat(p, 1), c.result) << c.points;
    EXPECT_EQ(TakeMessages(), c.messages) << c.points;
    EXPECT_EQ(WorkXrd.H.N, c.points);
  }
}

TEST(EngineDat, PlainKindEndCheckAndRoundTrip) {
  ClearMessages();
  std::string p = Write("dat", "a.dat", "! comment\n10 0,02 20 my  sample\n" + Intensities(500));
  ASSERT_EQ(ReadDat(p, 1), ReadWithWarnings);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"a: Warning: End 2th: 20.00000 <> Last data: 19.98000"});
  const txdat& h = WorkXrd.H;
  EXPECT_EQ(h.N, 500);
  EXPECT_DOUBLE_EQ(h.Last2Theta, 19.98);
  EXPECT_EQ(h.Sample, "my sample");
  EXPECT_EQ(h.Site, "Transformed from Brovenix");
  EXPECT_EQ(h.StepTime, 1);
  EXPECT_DOUBLE_EQ(WorkXrd.X[500], 19.98);
  EXPECT_EQ(WorkXrd.Y[500], 500);
  // written and read back: integers, ten to a line
  WorkXrd.H.Last2Theta = 19.98;
  for (int i = 1; i <= 500; ++i) WorkXrd.Y[i] = i * 1.5;
  std::string w = testfiles::Folder("dat") + "/w.dat";
  ASSERT_TRUE(WriteDat(w));
  std::string text = testfiles::ReadAll(w);
  EXPECT_EQ(text.substr(0, 45), "10.00000000 0.02000000 19.98000000 my sample\n");
  EXPECT_EQ(text.substr(45, 81),
            "       2       3       5       6       8       9      11      12      14      15\n");
  EXPECT_EQ(text.substr(text.size() - 9), "     750\n");  // the tenth value closes its line
  ASSERT_EQ(ReadDat(w, 1), ReadOk);
  for (int i = 1; i <= 500; ++i) EXPECT_EQ(WorkXrd.Y[i], static_cast<double>(static_cast<int64_t>(i * 1.5 + 0.5)));
  WorkXrd.H.N = 495;
  ASSERT_TRUE(WriteDat(w));
  text = testfiles::ReadAll(w);
  EXPECT_EQ(text.substr(text.size() - 16), "     741     743");  // an incomplete last line has no end
  // Counts that fill their eight characters, large or negative, stay apart.
  const std::vector<double> wide = {12345678, 23456789, -1234567, 123456789, 5, -7654321};
  WorkXrd.H.N = static_cast<int>(wide.size());
  WorkXrd.H.Last2Theta = 10.1;
  for (size_t k = 0; k < wide.size(); ++k) WorkXrd.Y[k + 1] = wide[k];
  ASSERT_TRUE(WriteDat(w));
  EXPECT_EQ(testfiles::ReadAll(w).substr(45), " 12345678 23456789 -1234567 123456789       5 -7654321");
  ASSERT_EQ(ReadDat(w, 1), ReadOk);
  ASSERT_EQ(WorkXrd.H.N, static_cast<int>(wide.size()));
  for (size_t k = 0; k < wide.size(); ++k) EXPECT_EQ(WorkXrd.Y[k + 1], wide[k]) << k;
  // Every "!" comment line above the header is skipped.
  ASSERT_EQ(ReadDat(Write("dat", "c2.dat", "! one\n! two\n20 0.5 21\n7 8 9\n"), 1), ReadOk);
  EXPECT_DOUBLE_EQ(WorkXrd.H.First2Theta, 20);
  EXPECT_DOUBLE_EQ(WorkXrd.H.Step, 0.5);
  EXPECT_EQ(WorkXrd.H.N, 3);
  // With no text on the header line the first comment line is the sample
  // text (the engine's own data files carry their title there); a header
  // line's text comes first.
  EXPECT_EQ(WorkXrd.H.Sample, "one");
  ASSERT_EQ(ReadDat(Write("dat", "c3.dat", "!  SiC + Zn,  Cu\n20 0.5 21 on the line\n7 8 9\n"), 1), ReadOk);
  EXPECT_EQ(WorkXrd.H.Sample, "on the line");
  ASSERT_EQ(ReadDat(Write("dat", "c4.dat", "!  SiC + Zn,  Cu\n20 0.5 21\n7 8 9\n"), 1), ReadOk);
  EXPECT_EQ(WorkXrd.H.Sample, "SiC + Zn, Cu");
  // errors
  p = Write("dat", "b.dat", "10 x 20\n1 2\n");
  EXPECT_EQ(ReadDat(p, 1), ReadFailed);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": IO Error"});
  EXPECT_EQ(ReadDat(Write("dat", "c.dat", "10 0 20\n1 2\n"), 1), ReadFailed);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"c: Error: Bad 2t"});
  EXPECT_EQ(ReadDat(p, 3), ReadFailed);
  EXPECT_EQ(ReadDat(Write("dat", "e.dat", ""), 1), ReadFailed);
  TakeMessages();
}

TEST(EngineDat, TemperatureHeaderAndKinds) {
  ClearMessages();
  std::string p = Write("dat", "t.da5",
                        "Sample T\nTEMP (K): mesure= 12.5 x\nDATE: 2021-03-15 14:22\nw1 w2 w3 w4 1000 2000\n"
                        "10 1 12 ignored\n1 2 3\n");
  ASSERT_EQ(ReadDat(p, 5), ReadOk);
  EXPECT_EQ(WorkXrd.H.Sample, "Sample T T[K]=12.5");
  EXPECT_EQ(WorkXrd.H.Date, "03.15.2021");  // second, third, first part
  EXPECT_EQ(WorkXrd.H.Time, "14:22");
  EXPECT_EQ(WorkXrd.Y[3], 6);  // monitor normalisation doubles
  struct Row { std::string text; int kind; };
  const std::string da5 = "Sample T\nTEMP (K): mesure= 12.5 x\nDATE: 2021-03-15 14:22\nw1 w2 w3 w4 1000 2000\n";
  const Row rows[] = {{"20 0.02 100 NaCl\n1 2 3 4 5 6 7 8 9 10\n1 2\n1\n1\n1\n", 2},
                      {"! NaCl\n! true Zero=0.02\n20 0.02 100\n1 2\n3\n4\n5\n6\n", 2},  // the examples' comments
                      {"10 1 12\n1 2 3\n", 2},                                              // two lines
                      {"10,0 0,5 11,0 comma\n1 2 3\n", 2},
                      {"10 1 15\n1 2 x 4\n", 2},  // the free format, refused by its reader
                      {da5 + "10 1 12\n1 2 3\n", 11},
                      {"SiC + Zn\n10 100\n10.02 120\n10.04 130\n", 12},  // plain x y
                      {"10 100\n10.02 120\n10.04 130\n", 12},             // x y without a title
                      {"Neutrons\n1 10 3\n1.5 11 3\nTEMP 25\n2 12 3\n", 12},
                      {"a\nb\nc\n", 0},
                      {"a\n1\nb\n", 0},
                      {"", 0}};
  for (const auto& r : rows) EXPECT_EQ(DatKind(Write("dat", "k.dat", r.text)), r.kind) << r.text;
  EXPECT_EQ(DatKind(testfiles::Folder("dat") + "/none.dat"), 0);
  EXPECT_TRUE(TakeMessages().empty());
  int kind = 0;
  Write("dat", "plain.dat", "10 1 15\n1 2 3 4 5 6\n1\n1\n1\n1\n");
  EXPECT_EQ(OpenDatByKind(testfiles::Folder("dat") + "/plain", kind), ReadWithWarnings);
  EXPECT_EQ(kind, 2);
  TakeMessages();
}

TEST(EngineDat, D20TwoColumns) {
  ClearMessages();
  std::string p = Write("d20", "n.dat", "Neutrons\n1 10\n1.5 11\nTEMP 25\n2 12\nnoise\n");
  ASSERT_EQ(ReadD20(p), ReadOk);
  const txdat& h = WorkXrd.H;
  EXPECT_EQ(h.N, 3);
  EXPECT_FLOAT_EQ(h.Temperature, 298.15f);
  EXPECT_EQ(h.Sample, "Neutrons T[K]=298.1");
  EXPECT_EQ(h.Alpha1, 1.36);
  EXPECT_EQ(h.Site, "OXN D20");
  EXPECT_EQ(h.Step, 0.5);
}

TEST(EngineProfiles, LayoutOneAndThree) {
  ClearMessages();
  // layout 1: second line with two blanks; the calculated curve is the second block
  std::string l1 = "Title CELL: 1 2 3\n3 1 0\n" + std::string("  20.000000000") + "10.0 0.1\n"
                   "x 11 1.54056 1.54439 0.0 0.0\nskip\n" +
                   Intensities(11, 7) + "100 101 102 103 104 105 106 107 108 109 110\n";
  std::string p = Write("prf", "a.prf", l1);
  ASSERT_EQ(ReadPrf(p, 2), ReadOk);
  const txdat& h = WorkXrd.H;
  EXPECT_EQ(h.N, 11);
  EXPECT_EQ(h.Sample, "Title");
  EXPECT_EQ(WorkXrd.Y[1], 100);
  EXPECT_DOUBLE_EQ(WorkXrd.X[11], 20);
  EXPECT_EQ(h.Name, "a_c");
  EXPECT_EQ(h.Site, "Brovenix_Prf1_Calc");
  EXPECT_EQ(h.Group, 1);
  ASSERT_EQ(ReadPrf(p, 1), ReadOk);
  EXPECT_EQ(WorkXrd.Y[11], 11);
  EXPECT_EQ(WorkXrd.H.Group, -1);
  // layout 3, time of flight, tab-separated columns
  std::string l3 = "T\n1 x 0 0 0.0 0.0 q\nph 2 1\nr1\nr2\nm1\n T.O.F.\tYobs\tYcal\n"
                   "9385.98\t5\t6\n18771.96\t7\t8\t(1)\nend\n";
  p = Write("prf", "b.prf", l3);
  ASSERT_EQ(ReadPrf(p, 2), ReadOk);
  EXPECT_EQ(WorkXrd.H.N, 2);
  EXPECT_DOUBLE_EQ(WorkXrd.X[2], 2);
  EXPECT_EQ(WorkXrd.Y[2], 8);
  EXPECT_EQ(WorkXrd.H.Alpha1, 0);
  EXPECT_EQ(WorkXrd.H.Site, "Brovenix_Prf-3_Calc");
  // refused layouts and titles
  p = Write("prf", "c.prf", "T\n1 2 3 4\n");
  EXPECT_EQ(ReadPrf(p, 1), ReadFailed);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{p + ": line 2:", "does not seem to be Brovenix Prf file"}));
  p = Write("prf", "d.prf", "T\n1 x 0 0 0.0 0.0 q\nph 0 0\n Ycal Yobs 2Theta\n");
  EXPECT_EQ(ReadPrf(p, 1), ReadFailed);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{p + ": line 4:", "does not seem to be Brovenix Prf file3 file"}));
  // layout 1 cut short: no hang, no crash
  p = Write("prf", "e.prf", l1.substr(0, 80));
  EXPECT_EQ(ReadPrf(p, 2), ReadFailed);
  TakeMessages();
}

TEST(JanaProfiles, BlocksReflectionsAndWavelength) {
  ClearMessages();
  std::string jana = "Block#1\nfirst line\n 1 1 1  0. 1 28.44 7 9 0.4\n 2 0 0  0. 2 33.0 7 9 0.2\n999\n"
                     "10 1 2\n10.5 3 4\n11 5 6\n999\nBlock#2\nfirst\n 1 1 1  0. 1 30.0 7 9 1\n999\n20 7 8\n999\n";
  std::string p = Write("jana", "j.prf", jana);
  Write("jana", "j.m50", "head\nskip\nx lambda 0.7093 y\n");
  ASSERT_EQ(ReadJanaPrf(p, 1, 1), ReadOk);
  EXPECT_TRUE(JanaHasBlocks);
  EXPECT_EQ(WorkXrd.H.N, 3);
  EXPECT_EQ(WorkXrd.Y[3], 5);
  EXPECT_EQ(WorkXrd.H.Alpha1, 0.7093);
  EXPECT_EQ(WorkXrd.H.Anode, "Mo");
  EXPECT_EQ(WorkXrd.H.Step, 0.5);
  ASSERT_EQ(ReadJanaPrf(p, 2, 2), ReadOk);
  EXPECT_EQ(WorkXrd.H.N, 1);
  EXPECT_EQ(WorkXrd.Y[1], 8);
  EXPECT_EQ(WorkXrd.H.Name, "j_c");
  EXPECT_EQ(WorkXrd.H.Anode, "Cu");  // no .m90 for block 2
  ASSERT_EQ(ReadJanaHkl(p, 1), ReadOk);
  EXPECT_EQ(PhaseTable.Count, 2);
  LoadPhasePattern(2);
  EXPECT_EQ(WorkPnt.H.N, 1);
  EXPECT_EQ(WorkPnt.Pos[1], 33.0);
  EXPECT_EQ(WorkPnt.Int[1], 0.2 * 250);
  EXPECT_EQ(WorkPnt.Label[1], "200");
  EXPECT_EQ(WorkPnt.H.Name, "j_ph2");
  EXPECT_EQ(WorkPnt.H.Alpha1, 0.7093);
  p = Write("jana", "bad.prf", "first\n 1 1 1  0. x 28 1 2 3\n999\n");
  EXPECT_EQ(ReadJanaHkl(p, 1), ReadFailed);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": Error: line 2: 1 1 1 0. x 28 1 2 3: number conversion"});
  p = Write("jana", "nine.prf", "first\n 1 1 1  0. 9 28 1 2 3\n999\n");
  EXPECT_EQ(ReadJanaHkl(p, 1), ReadWithWarnings);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + " - phase 9: Too many hkl, maximum is 10001"});
  // a list cut before its 999, a reflection of another count of numbers
  // than the first, a lost title: refused with the file and the line
  const struct {
    const char* text;
    const char* message;
  } cut[] = {
      {"first\n 1 1 1  0. 1 28 1 2 3\n 2 0 0  0. 1 33 1 2 3\n",
       "line 4: the file ends before the 999 that ends the reflections"},
      {"first\n 1 1 1  0. 1 28 1 2 3\n 2 0 0  0. 1 33 1 2 2 3\n999\n",
       "line 3: 2 0 0 0. 1 33 1 2 2 3: 10 values, the first reflection holds 9"},
      {" 1 1 1  0. 1 28 1 2 3\n 2 0 0  0. 1 33 1 2 3\n999\n",
       "line 1: 1 1 1 0. 1 28 1 2 3: a reflection where the title stands"},
  };
  for (const auto& c : cut) {
    p = Write("jana", "cut.prf", c.text);
    EXPECT_EQ(ReadJanaHkl(p, 1), ReadFailed) << c.text;
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": Error: " + c.message}) << c.text;
  }
  // an intensity that overflows once scaled is refused like a word that is no number
  p = Write("jana", "huge.prf", "first\n 1 1 1  0. 1 28 1 2 1e307\n999\n");
  EXPECT_EQ(ReadJanaHkl(p, 1), ReadFailed);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": Error: line 2: 1 1 1 0. 1 28 1 2 1e307: number conversion"});
  EXPECT_EQ(ReadJanaPrf(Write("jana", "e.prf", ""), 1, 3), ReadFailed);
  TakeMessages();
}

TEST(ReferenceFiles, UxpKeysLinesAndKinds) {
  ClearMessages();
  std::string p = Write("uxp", "r.uxp", "My header\n_ANODE='Mo'\n_WL1=0.71\n\nsome text\n20.5 100 (1 1 1)\n22,5 50\n");
  ASSERT_EQ(ReadUxp(p, 1), 0);
  const tpdat& h = WorkPnt.H;
  EXPECT_EQ(h.Header, "My header");
  EXPECT_EQ(h.Anode, "Mo");
  EXPECT_EQ(h.Alpha1, 0.71);
  EXPECT_EQ(h.Alpha2, 0.71354);
  EXPECT_EQ(h.N, 2);
  EXPECT_EQ(WorkPnt.Label[1], "(1 1 1)");
  EXPECT_EQ(WorkPnt.Pos[2], 22.5);
  EXPECT_EQ(h.SourceKind, 0);
  Write("uxp", "b.uxb", "bg\n_ANODE=Xx\n1 2\n");
  ASSERT_EQ(ReadUxp(testfiles::Folder("uxp") + "/b", 2), 0);
  EXPECT_EQ(WorkPnt.H.SourceKind, 2);
  EXPECT_EQ(WorkPnt.H.Alpha1 + WorkPnt.H.Alpha2 + WorkPnt.H.Ratio, 0);
  std::string many = "h\n";
  for (int i = 0; i < 10003; ++i) many += std::to_string(i + 1) + " 1\n";  // (a line given twice is refused)
  EXPECT_EQ(ReadUxp(Write("uxp", "m.uxp", many), 1), 1);
  EXPECT_EQ(WorkPnt.H.N, 10001);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"m: Too many data, maximum is 10001"});
  EXPECT_EQ(ReadUxp(testfiles::Folder("uxp") + "/none.uxp", 1), 2);
  TakeMessages();
  // A damaged reference line or wavelength is refused with the file and the
  // line: skipped or read in part it would give another reference.
  const struct {
    const char* text;
    const char* message;
  } refused[] = {
      {"h\n20.5 100\n21 x\n", "line 3: 21 x: x is no intensity"},
      {"h\n20.5 100\n2l.5 50\n", "line 3: 2l.5 50: 2l.5 is no position"},
      {"h\n20.5\n", "line 2: 20.5: a position without an intensity"},
      {"h\n20 5 100.00 (1 1 1)\n", "line 2: 20 5 100.00 (1 1 1): a third number 100.00 where the label stands"},
      {"h\n_WL1=1.54O6\n20.5 100\n", "line 2: _WL1=1.54O6: the wavelength 1.54O6 is no number"},
      {"h\n20.5 \x1b""100\n", "line 2: 20.5 100: a control byte (code 27)"},
      {"h\n", "no reference lines"},
  };
  for (const auto& c : refused) {
    p = Write("uxp", "bad.uxp", c.text);
    EXPECT_EQ(ReadUxp(p, 1), 2) << c.text;
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": Error: " + c.message}) << c.text;
    EXPECT_EQ(WorkPnt.H.N, 0);
  }
}

TEST(ReferenceFiles, UxpWriterLayoutAndReadBack) {
  ClearMessages();
  ClearPdat();
  WorkPnt.H.Header = "Si ref";
  WorkPnt.H.N = 2;
  WorkPnt.Pos[1] = 28.442;
  WorkPnt.Int[1] = 100;
  WorkPnt.Label[1] = "(1 1 1)";
  WorkPnt.Pos[2] = 47.3;
  WorkPnt.Int[2] = 55.5;
  WorkPnt.Label[2] = "";
  std::string p = testfiles::Folder("uxpw") + "/w.uxp";
  ASSERT_TRUE(SaveUxpPattern(p, 1.54051));
  // header line, "_WL1=%8.6f", then "%7.3f  %10.2f  %s" per line
  EXPECT_EQ(testfiles::ReadAll(p), "Si ref\n_WL1=1.540510\n 28.442      100.00  (1 1 1)\n 47.300       55.50  \n");
  ASSERT_EQ(ReadUxp(p, 1), 0);
  EXPECT_EQ(WorkPnt.H.Alpha1, 1.54051);
  ASSERT_EQ(WorkPnt.H.N, 2);
  EXPECT_EQ(WorkPnt.Label[1], "(1 1 1)");
  EXPECT_EQ(WorkPnt.Int[2], 55.5);
  ASSERT_TRUE(SaveUxpPattern(p, 0));
  EXPECT_EQ(testfiles::ReadAll(p).find("_WL1"), std::string::npos) << "no wavelength line without a wavelength";
  EXPECT_FALSE(SaveUxpPattern(testfiles::Folder("uxpw") + "/no/such/folder/w.uxp", 1.5));
  EXPECT_EQ(TakeMessages().size(), 1u);
}

TEST(ReflectionLists, PhasesLayoutsAndLimits) {
  ClearMessages();
  std::string p = Write("hkl", "s.hkl",
                        "1 9 9 9 8 1 1 0.1 x 50\n"  // before the first phase line: dropped
                        "Phase no.: 1 Silicon; x\nC\n1 1 1 1 8 3.1355 28.442 0.1 x 50\n"
                        ">second\nh\n1 0-2 9 40 9 30 2.9\n");
  ASSERT_EQ(ReadHkl(p), 0);
  EXPECT_EQ(PhaseTable.Count, 2);
  LoadPhasePattern(1);
  EXPECT_EQ(WorkPnt.H.Name, "Silicon");
  EXPECT_EQ(WorkPnt.H.N, 1);
  EXPECT_EQ(WorkPnt.Pos[1], 28.442);
  EXPECT_NEAR(WorkPnt.Int[1], 330, 1e-9);
  EXPECT_EQ(WorkPnt.Label[1], "111");
  EXPECT_NEAR(WorkPnt.H.Alpha1, 1.5405, 1e-4);
  LoadPhasePattern(2);
  EXPECT_EQ(WorkPnt.H.Name, "s2");
  EXPECT_EQ(WorkPnt.Label[1], "10-2");
  EXPECT_NEAR(WorkPnt.Int[1], 40 * 0.66, 1e-9);
  // ten phase lines: 1..7, then the last three share phase 8, the last winning
  std::string ten;
  for (int i = 1; i <= 10; ++i) ten += "P" + std::to_string(i) + "\n1 1 1 1 8 3 " + std::to_string(10 * i) + " 1 x 1\n";
  ASSERT_EQ(ReadHkl(Write("hkl", "ten.hkl", ten)), 0);
  EXPECT_EQ(PhaseTable.Count, 8);
  LoadPhasePattern(8);
  EXPECT_EQ(WorkPnt.Pos[1], 100);
  LoadPhasePattern(7);
  EXPECT_EQ(WorkPnt.Pos[1], 70);
  // no phase line: phase 1; time of flight positions
  ASSERT_EQ(ReadHkl(Write("hkl", "t.hkl", "1 1 1 1 8 3 18771.96 1 x 1\n")), 0);
  LoadPhasePattern(1);
  EXPECT_DOUBLE_EQ(WorkPnt.Pos[1], 2);
  EXPECT_EQ(WorkPnt.H.Alpha1, 0);
  // values that overflow once combined: the intensity counts 0 and the
  // wavelength is taken from the other lines
  ASSERT_EQ(ReadHkl(Write("hkl", "o.hkl", "C\n1 1 1 1 8 3.1355 28.442 0.001 x 1e307\n"
                                           "1 2 2 0 8 1e308 47.3 0.1 x 50\n1 0 2 2 8 1e308 47.3 0.1 x 50\n"
                                           "1 1 1 -1 8 3.1355 28.442 0.1 x 50\n")),
            0);
  LoadPhasePattern(1);
  ASSERT_EQ(WorkPnt.H.N, 4);
  EXPECT_EQ(WorkPnt.Int[1], 0);
  EXPECT_NEAR(WorkPnt.Int[4], 330, 1e-9);
  // the two lines whose wavelength overflows add nothing to the mean over four lines
  EXPECT_NEAR(WorkPnt.H.Alpha1, 2 * 1.5405 / 4, 1e-4);
  EXPECT_EQ(ReadHkl(testfiles::Folder("hkl") + "/none"), 2);
  TakeMessages();
  // A word read that is no number (it was read as 0), a reflection of
  // another count of words than the phase's first, a list without
  // reflections: refused with the file and the line.
  const struct {
    const char* text;
    const char* message;
  } refused[] = {
      {"h\n1 1 1 8 2872.29 188.7 24.8519 3.579629 1.755\n2 0 0 6 696.6l 125.3 28.7734 3.100050 2.026\n",
       "line 3: 2 0 0 6 696.6l 125.3 28.7734 3.100050 2.026: 696.6l is no number"},
      {"h\n1 1 1 8 2872.29 188.7 24.8519 3.579629 1.755\n2 0 0 6 696 67 125.3 28.7734 3.100050 2.026\n",
       "line 3: 2 0 0 6 696 67 125.3 28.7734 3.100050 2.026: 10 values, the reflections before hold 9"},
      {"C\n1 1 1 1 8 3.1355 28.442 0.1\n", "line 2: 1 1 1 1 8 3.1355 28.442 0.1: 8 values, a reflection holds 10"},
      {"Pattern# 1 Phase No.: 1 BaF2\n   h   k   l Mult\n", "no reflections"},
  };
  for (const auto& c : refused) {
    p = Write("hkl", "bad.hkl", c.text);
    EXPECT_EQ(ReadHkl(p), 2) << c.text;
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": Error: " + c.message}) << c.text;
    EXPECT_EQ(PhaseTable.Count, 0);
  }
}

// The engine's own list: every line starts with blanks.
TEST(ReflectionLists, EngineListWithLeadingBlanks) {
  const std::string p = Write("hkl", "e.hkl",
                              " Pattern#  1 Phase No.:  1 BaF2  Frankdick     50 reflections\n"
                              "!  SPGR: F m 3 m;  CELL:      6.20010     6.20010     6.20010\n"
                              "   h   k   l Mult    Intensity    S.Factor      2T         D(A)    Q(A-1 )\n"
                              "   1   1   1    8      2872.29    188.7171     24.8519  3.579629  1.755262\n"
                              "   2   0   0    6       696.67    125.3249     28.7734  3.100050  2.026801\n");
  ASSERT_EQ(ReadHkl(p), 0);
  EXPECT_EQ(PhaseTable.Count, 1);
  LoadPhasePattern(1);
  ASSERT_EQ(WorkPnt.H.N, 2);
  EXPECT_EQ(WorkPnt.Label[1], "111");
  EXPECT_DOUBLE_EQ(WorkPnt.Pos[2], 28.7734);
  EXPECT_NEAR(WorkPnt.Int[1], 2872.29 * 0.66, 1e-9);
  EXPECT_NEAR(WorkPnt.H.Alpha1, 1.54056, 1e-4);
  EXPECT_EQ(WorkPnt.H.Header.substr(0, 8), "Pattern#");
}

// The engine's other reflection lists name their columns in the head line:
// the position, d and intensity are taken where the head names them (the
// structure-factor list has 2T where the calculated one has its intensity).
TEST(ReflectionLists, ColumnsByTheirHeadNames) {
  ClearMessages();
  const struct {
    const char* list;
    double pos, intensity;
  } cases[] = {
      {" Pattern#  1 Phase No.:  1 si  12 reflections\n"
       "   h   k   l  Mult     S.Factor        2T             D(A)        Q(A-1)         F^2    ATZ:       224.6881\n"
       "   1   1   1    8      60.36013       28.4429      3.135416      2.003940    3643.34570\n",
       28.4429, 8 * 3643.3457 * 0.66},
      {" Pattern#  1 Phase No.:  1 si  12 reflections\n"
       "   h   k   l    Mult  sinT/lamb    2T       Fwhm         F2      sf2\n"
       "   1   1   1    8     0.159468   28.4429   0.1      3643.3457  60.36\n",
       28.4429, 8 * 3643.3457 * 0.66},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(ReadHkl(Write("hkl", "named.hkl", c.list)), 0) << testing::PrintToString(TakeMessages());
    LoadPhasePattern(1);
    ASSERT_EQ(WorkPnt.H.N, 1) << c.list;
    EXPECT_EQ(WorkPnt.Label[1], "111");
    EXPECT_DOUBLE_EQ(WorkPnt.Pos[1], c.pos) << c.list;
    EXPECT_NEAR(WorkPnt.Int[1], c.intensity, 1e-6) << c.list;
    EXPECT_NEAR(WorkPnt.H.Alpha1, 1.5406, 1e-3) << c.list;
  }
  // the list of magnetic structure factors holds no positions: refused, saying so
  const std::string p = Write("hkl", "magnetic.hkl",
                              "! Phase No.:   2 MnO magnetic\n      13       0    0.00 RF2 = 3.18\n"
                              " Number of propagation vectors:  1\n          Kx        Ky        Kz\n"
                              "  1     0.00000   0.00000   0.50000\n"
                              "   h   k   l   n  Mult      F2(obs)       F2(calc)      Qx     Qy      Qz     d-spacing\n"
                              "   1   0   0   1    8         0.683         0.683    1.0000  0.0000  0.5000     3.55874\n");
  EXPECT_EQ(ReadHkl(p), 2);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": Error: line 1: a list of magnetic structure factors (F2 and "
                                                             "Q), no reflection positions"});
}

// The reflection list the engine writes for the NaCl example job (Hkl 1,
// committed by the engine's output tests): its block head names the phase,
// the K-alpha-1 lines (code 1) are the reference lines.
TEST(EngineProfiles, EngineNaclReflectionList) {
  ClearMessages();
  const std::string p = std::string(MORVELAN_SOURCE_DIR) + "/engine/output/tests/golden/nacl.hkl";
  ASSERT_EQ(ReadHkl(p), 0);
  EXPECT_EQ(PhaseTable.Count, 1);
  LoadPhasePattern(1);
  EXPECT_EQ(WorkPnt.H.Name, "NaCl");
  ASSERT_EQ(WorkPnt.H.N, 11);
  EXPECT_EQ(WorkPnt.Label[1], "111");
  EXPECT_DOUBLE_EQ(WorkPnt.Pos[1], 27.365);
  EXPECT_NEAR(WorkPnt.Int[1], 116.0 / 0.100900 * 0.66, 1e-9);
  EXPECT_EQ(WorkPnt.Label[2], "200");
  EXPECT_NEAR(WorkPnt.H.Alpha1, 1.54056, 2e-4);
  // The header describes the phase; the engine's counters and note after the
  // reflection count are left out.
  EXPECT_EQ(WorkPnt.H.Header, "Pattern# 1 Phase No.: 1 NaCl 24 reflections");
}

// The profile file the engine writes for the NaCl example job (block layout),
// committed by the engine's output tests: observed and calculated curves.
TEST(EngineProfiles, EngineNaclProfileFile) {
  ClearMessages();
  const std::string p = std::string(MORVELAN_SOURCE_DIR) + "/engine/output/tests/golden/nacl.prf";
  ASSERT_EQ(ReadPrf(p, 1), ReadOk) << (TakeMessages().empty() ? "" : TakeMessages()[0]);
  const txdat& h = WorkXrd.H;
  EXPECT_EQ(h.N, 4001);
  EXPECT_DOUBLE_EQ(h.Step, 0.02);
  EXPECT_DOUBLE_EQ(h.Alpha1, 1.54056);
  EXPECT_DOUBLE_EQ(h.Alpha2, 1.54439);
  EXPECT_DOUBLE_EQ(h.Zero, 0.01989);
  EXPECT_EQ(h.Sample, "NaCl, Cu K-alpha X-ray powder pattern (demo job)");
  EXPECT_EQ(WorkXrd.Y[1], 88.0);
  EXPECT_EQ(WorkXrd.Y[369], 926.0);  // on the 111 reflection
  EXPECT_EQ(WorkXrd.Y[4001], 96.0);
  EXPECT_NEAR(WorkXrd.X[369], 27.34, 0.01);  // zero-corrected
  ASSERT_EQ(ReadPrf(p, 2), ReadOk);
  EXPECT_EQ(WorkXrd.H.N, 4001);
  EXPECT_EQ(WorkXrd.Y[369], 925.6);
  EXPECT_EQ(WorkXrd.H.Site, "Brovenix_Prf1_Calc");
}
