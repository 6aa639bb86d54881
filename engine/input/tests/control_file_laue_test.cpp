// The Laue pattern block: reflection files among comment lines, the flux
// histogram, absorption and efficiency lines, the directive words, the
// spectrum file after its key word, and files that do not exist.
#include <fstream>
#include <string>

#include "engine/input/control_file_reader.h"
#include "engine/input/tests/control_file_test_support.h"
#include "engine/input/tests/input_test_support.h"

namespace brovenix::testing {
namespace {

// Feeds small control files to READ_LAUE_BLOCK and checks what it leaves in the shared
// PATTERN_SETTINGS and the line reader's status. Open_Control_File comes before each read, since
// it supplies the lines the reader consumes. Accepted blocks end with status 0 at the marker line;
// refused ones give status 100.
class Laue_Block_Test : public Codes_Folder_Test {
 protected:
  void SetUp() override {
    Codes_Folder_Test::SetUp();
    // The block is refused when a file it names does not exist, so these must be there before a
    // read; a single "x" is enough content.
    for (const char* f : {"a.hkl", "b.hkl", "flux.dat"}) std::ofstream(f) << "x\n";
  }
  PATTERN_SETTINGS_Type& S = PATTERN_SETTINGS;
};

TEST_F(Laue_Block_Test, HistogramAbsorptionEfficiencyAndWords) {
  Open_Control_File({"  2 3 1 1 0.05 0.8 0.0", "! Laue reflection files", "a.hkl", "# a comment", "b.hkl",
                     "VARY flux_2 abs_3 eff_4 multiphase", "FIX flux_3 abs_10", "1.0 100.0 0.0", "2.0 200.0 0.0",
                     "3.0 300.0 0.0", "0.1 0.2 0.3 0.4", "11.0 0 0 0", "1 2 3 4 5 6", "1 2 3 4 5 6", "1 2 3 4 5 6",
                     "1 2 3 4 5 6", "0.5 0 0 0 0 0", "0 0 0 0 0 0.25"});
  READ_LAUE_BLOCK(1);
  ASSERT_EQ(zorl::Line_Reader_State.status, 0) << Reader_Messages();
  EXPECT_TRUE(Next_Line_Is_Marker());
  // The header's last value is 0.0, which becomes 0.01; the next test's 0.02 is kept.
  EXPECT_FLOAT_EQ(S.SinTL_Step(1), 0.01f);
  EXPECT_EQ(rt::trim(S.Intensity_Files(2, 1)), "b.hkl");
  EXPECT_FLOAT_EQ(S.Lambda_min(1), 1.0f);
  EXPECT_FLOAT_EQ(S.Lambda_max(1), 3.0f);
  EXPECT_FLOAT_EQ(S.PATTERN_PARAMS(42, 1), 200.0f);
  EXPECT_FLOAT_EQ(S.PATTERN_PARAMS(40, 1), 6.0f);  // the last Chebychev absorption coefficient
  EXPECT_FLOAT_EQ(S.PATTERN_PARAMS(12, 1), 0.25f);
  EXPECT_FLOAT_EQ(S.PATTERN_CODES(13, 1), 11.0f);
  // The 24 absorption coefficients fill slots 17 to 40 in two runs of twelve, so abs_3 sets both
  // 19 and 31. Slots 1, 17, 29 and 41 start their runs and are 1 although no word names them.
  for (int s : {1, 4, 17, 19, 29, 31, 41, 42}) EXPECT_FLOAT_EQ(S.PATTERN_CODES(s, 1), 1.0f) << s;
  for (int s : {5, 20, 32, 43}) EXPECT_FLOAT_EQ(S.PATTERN_CODES(s, 1), 0.0f) << s;
  EXPECT_TRUE(S.Multiphase(1));
}

TEST_F(Laue_Block_Test, SpectrumFileAndMissingFiles) {
  Open_Control_File({"  1 2 0 0 0.05 0.8 0.02", "a.hkl", "! spectrum", "no key word here", "W_HISTOGRAM   flux.dat"});
  READ_LAUE_BLOCK(1);
  ASSERT_EQ(zorl::Line_Reader_State.status, 0) << Reader_Messages();
  EXPECT_TRUE(Next_Line_Is_Marker());
  EXPECT_EQ(rt::trim(S.Intensity_Curve_File(1)), "flux.dat");
  EXPECT_FLOAT_EQ(S.SinTL_Step(1), 0.02f);
  // Two files are announced, but c.hkl was never created.
  Open_Control_File({"  2 0 0 0 0.05 0.8 0.02", "a.hkl", "c.hkl"});
  READ_LAUE_BLOCK(1);
  EXPECT_EQ(zorl::Line_Reader_State.status, 100);
  EXPECT_EQ(Reader_Messages(), Golden_Line("reader_laue_messages.txt", 1));
  Open_Control_File({"  1 2 0 0 0.05 0.8 0.02", "a.hkl", "W_HISTOGRAM none.dat"});
  READ_LAUE_BLOCK(1);
  EXPECT_EQ(zorl::Line_Reader_State.status, 100);
  // A count of zero reflection files is refused too.
  Open_Control_File({"  0 0 0 0 0.05 0.8 0.02"});
  READ_LAUE_BLOCK(1);
  EXPECT_EQ(zorl::Line_Reader_State.status, 100);
}

}  // namespace
}  // namespace brovenix::testing
