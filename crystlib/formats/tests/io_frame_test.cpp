// The module frame: the error state, loading a file into a list, and the
// phase counters of CIF and control files on small files that show each rule
// (hidden and indented block lines, announced and located phases, the
// multi-pattern count, extensions) and on hostile files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats.h"
#include "runtime/array.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

namespace fs = std::filesystem;

class IoFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_IO_Formats_Module();
    dir_ = fs::temp_directory_path() / ("zorl_io_frame_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    rt::close_all_units();
    fs::remove_all(dir_);
    Reset_IO_Formats_Module();
  }
  std::string file(const std::string& name, const std::string& content) {
    const fs::path path = dir_ / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Room for four phases: names of 20 characters, ranges 2 x 4.
  void count(void (*counter)(std::string_view, int32_t&, Vector_View<std::string>, Matrix_View<int32_t>),
             const std::string& name, int room = 4) {
    names_.assign(static_cast<size_t>(room), std::string(20, '?'));
    ranges_.deallocate();
    ranges_.allocate(2, room);
    for (int j = 1; j <= room; ++j) ranges_(1, j) = ranges_(2, j) = -7;
    nphases_ = -1;
    counter(name, nphases_, names_, ranges_);
  }
  std::string phase_name(int k) const { return rt::trim(names_[static_cast<size_t>(k - 1)]); }
  std::string message() const { return rt::trim(IO_Formats_Error_Text); }
  void expect_range(int k, int first, int last) const {
    EXPECT_EQ(ranges_(1, k), first) << "first line of phase " << k;
    EXPECT_EQ(ranges_(2, k), last) << "last line of phase " << k;
  }

  fs::path dir_;
  int32_t nphases_ = 0;
  std::vector<std::string> names_;
  rt::Array<int32_t, 2> ranges_;
};

// The message field holds 150 characters, and a longer message whole: it
// names its file and the line it stops at, whatever the file's path.
TEST_F(IoFrame, ErrorStateKeepsTheMessageWhole) {
  EXPECT_FALSE(IO_Formats_Error);
  EXPECT_EQ(IO_Formats_Error_Text, std::string(150, ' '));
  const std::string whole = " => " + std::string(200, 'p') + "/a.cif: The loop holds no values (line 12)";
  Set_IO_Formats_Error(whole);
  EXPECT_TRUE(IO_Formats_Error);
  EXPECT_EQ(IO_Formats_Error_Text, whole);
  Set_IO_Formats_Error(" short ");
  EXPECT_EQ(IO_Formats_Error_Text.size(), 150u);
  EXPECT_EQ(IO_Formats_Error_Text.substr(0, 8), " short  ");
  Reset_IO_Formats_Error();
  EXPECT_FALSE(IO_Formats_Error);
  EXPECT_EQ(IO_Formats_Error_Text, std::string(150, ' '));
}

TEST_F(IoFrame, LoadFileListHoldsLinesOfTwoHundredFiftySixCharacters) {
  const std::string long_line(300, 'L');
  const std::string name = file("three.txt", "first\n  second\n" + long_line + "\n");
  FILE_LIST_TYPE list;
  Load_File_List(name + "   ", list);
  EXPECT_FALSE(IO_Formats_Error);
  ASSERT_EQ(list.Nlines, 3);
  EXPECT_EQ(list.Line(1), rt::fit("first", 256));
  EXPECT_EQ(list.Line(2), rt::fit("  second", 256));
  EXPECT_EQ(list.Line(3), std::string(256, 'L'));

  // A list that holds lines is emptied first, also when the new file fails;
  // the routine does not clear an earlier error, it sets its own.
  for (const std::string& bad : {path("missing.txt"), file("empty.txt", "")}) {
    Set_IO_Formats_Error("earlier");
    Load_File_List(name, list);
    Load_File_List(bad, list);
    EXPECT_TRUE(IO_Formats_Error);
    const bool absent = bad == path("missing.txt");
    EXPECT_EQ(message(), "The file " + bad + (absent ? " does not exist" : " contains nothing"));
    EXPECT_EQ(list.Nlines, 0);
    EXPECT_FALSE(list.Line.allocated());
  }
}

TEST_F(IoFrame, CifBlocksSkipGlobalHiddenAndEmbeddedDataLines) {
  const std::string name = file("blocks.cif",
                                "# header\n"            // 1
                                "data_global\n"         // 2
                                "#data_hidden\n"        // 3
                                "   data_first  \n"     // 4
                                "_cell_length_a 5\n"    // 5
                                "text data_inside\n"    // 6
                                "data_second\n"         // 7
                                "_cell_length_a 6\n"    // 8
                                "\n");                  // 9
  count(Count_Cif_Phases, name);
  EXPECT_FALSE(IO_Formats_Error) << message();
  ASSERT_EQ(nphases_, 2);
  EXPECT_EQ(phase_name(1), "first");
  EXPECT_EQ(phase_name(2), "second");
  expect_range(1, 4, 6);
  expect_range(2, 7, 9);
  EXPECT_EQ(phase_name(3), "");
  EXPECT_EQ(ranges_(1, 3), 0);
  EXPECT_EQ(ranges_(2, 4), 0);

  // Names are cut to the caller's texts.
  const std::string long_name = file("long.cif", "data_" + std::string(40, 'n') + "\n");
  count(Count_Cif_Phases, long_name);
  EXPECT_EQ(names_[0], std::string(20, 'n'));

  // No block at all is no failure.
  count(Count_Cif_Phases, file("none.cif", "_cell_length_a 5\n#data_x\n"));
  EXPECT_FALSE(IO_Formats_Error);
  EXPECT_EQ(nphases_, 0);
  EXPECT_EQ(phase_name(1), "");
}

TEST_F(IoFrame, PcrPhasesAreLocatedAfterTheirMarkers) {
  const std::string pcr =
      "COMM two phases\n"                              // 1
      "! Job Npr Nph Nba\n"                            // 2
      "   1   5   2   0   0\n"                         // 3
      "!-------- Data for PHASE number:   1\n"         // 4
      "! comment before the name\n"                    // 5
      "  Iron alpha\n"                                 // 6
      "I m -3 m\n"                                     // 7
      "!-------- Data for PHASE number:   2\n"         // 8
      "\n"                                             // 9
      "F m -3 m\n"                                     // 10
      "end\n";                                         // 11
  count(Count_Pcr_Phases, file("two.pcr", pcr));
  EXPECT_FALSE(IO_Formats_Error) << message();
  ASSERT_EQ(nphases_, 2);
  EXPECT_EQ(phase_name(1), "Iron alpha");
  EXPECT_EQ(phase_name(2), "");  // a blank line after the marker is the name line
  expect_range(1, 6, 8);
  expect_range(2, 9, 11);
  // Columns beyond the phases hold the whole file.
  expect_range(4, 1, 11);

  // Two announced, one block: the announced count, one phase located.
  const std::string one_block =
      "COMM\n   1   5   2   0   0\n!-------- Data for PHASE number:   1\nAlpha\nP 1\n";
  count(Count_Pcr_Phases, file("one.pcr", one_block));
  EXPECT_TRUE(IO_Formats_Error);
  EXPECT_EQ(message(), " Locating Phases failed in this PCR. Please, check it!");
  EXPECT_EQ(nphases_, 2);
  EXPECT_EQ(phase_name(1), "Alpha");
  expect_range(1, 4, 5);
  EXPECT_EQ(phase_name(2), "");
  expect_range(2, 1, 5);
}

TEST_F(IoFrame, MultiPatternPcrTakesTheCountAfterNph) {
  const std::string multi =
      "COMM multi\n"
      "NPATT 2 1 1\n"
      "   1   5   7   0   0\n"  // third number 7: not used in this layout
      "!Nph Dum\n"
      "  1   0\n"
      "!-------- Data for PHASE number:   1\n"
      "Beta\n";
  count(Count_Pcr_Phases, file("multi.pcr", multi));
  EXPECT_FALSE(IO_Formats_Error) << message();
  ASSERT_EQ(nphases_, 1);
  EXPECT_EQ(phase_name(1), "Beta");
  expect_range(1, 7, 7);

  // A line of one number after "!Nph" is passed over for the next "!Nph";
  // a file ending on "!Nph" has no count at all.
  for (const std::string& text : {std::string("COMM\nNPATT 2\n!Nph\n  3\n!Nph\n"),
                                  std::string("COMM\nNPATT 2\n   1   5   7   0\n!Nph")}) {
    count(Count_Pcr_Phases, file("nph.pcr", text));
    EXPECT_TRUE(IO_Formats_Error) << text;
    EXPECT_EQ(IO_Formats_Error_Text,
              rt::fit(" No Phase information was found in this PCR file. Please, check it! ", 150));
    EXPECT_EQ(nphases_, 0);
  }
  // "NPATT " in a comment does not make the file multi-pattern.
  count(Count_Pcr_Phases,
        file("single.pcr", "COMM\n! NPATT 2\n   1   5   1   0\nData for PHASE\nGamma\n"));
  EXPECT_FALSE(IO_Formats_Error) << message();
  EXPECT_EQ(nphases_, 1);
  EXPECT_EQ(phase_name(1), "Gamma");
}

TEST_F(IoFrame, FileCounterChoosesByExtension) {
  const std::string cif = "data_one\n_a 1\ndata_two\n";
  struct Case {
    std::string file_name;
    std::string message;  // blank: counted as a CIF
  };
  const std::vector<Case> cases = {
      {"a.cif", ""},
      {"b.Cif", ""},
      {"c.cifx", ""},
      {"d.cf", "Extension for this file not valid!"},
      {"e.txt", "Extension for this file not valid!"},
      {"f.d/structure", "Extension for this file not valid!"},
      {"noextension", "No extension was found in the name of the file!"},
  };
  for (const Case& c : cases) {
    // A name is refused by its text, before any read: a refused one is
    // given as it stands, outside the temporary folder (whose path may hold
    // a dot, which would count as the extension of a name without one).
    const std::string name = c.message.empty() ? file(c.file_name, cif) : c.file_name;
    count(Count_File_Phases, name);
    if (c.message.empty()) {
      EXPECT_FALSE(IO_Formats_Error) << c.file_name << ": " << message();
      EXPECT_EQ(nphases_, 2) << c.file_name;
      EXPECT_EQ(phase_name(2), "two");
    } else {
      EXPECT_TRUE(IO_Formats_Error) << c.file_name;
      EXPECT_EQ(message(), c.message) << c.file_name;
      EXPECT_EQ(nphases_, 0);
    }
  }
  count(Count_File_Phases, file("p.PCR", "COMM\n   1   5   1   0\nData for PHASE\nDelta\n"));
  EXPECT_FALSE(IO_Formats_Error) << message();
  EXPECT_EQ(phase_name(1), "Delta");
}

TEST_F(IoFrame, MissingAndEmptyFilesGiveTheCountersMessage) {
  for (auto counter : {Count_Cif_Phases, Count_Pcr_Phases, Count_File_Phases}) {
    for (const std::string& name : {path("absent.cif"), file("empty.pcr", "")}) {
      count(counter, name + "  ");
      EXPECT_TRUE(IO_Formats_Error);
      EXPECT_EQ(message(), "No lines were read for " + name + " !!");
      EXPECT_EQ(nphases_, 0);
    }
  }
}

// More phases than the caller's lists hold are refused, never written past them.
TEST_F(IoFrame, PhasesBeyondTheCallersRoomAreRefused) {
  const std::string cif = file("three.cif", "data_a\ndata_b\ndata_c\n");
  count(Count_Cif_Phases, cif, 2);
  EXPECT_TRUE(IO_Formats_Error);
  EXPECT_EQ(message(), " => The file " + cif + " holds more phases than the 2 the caller's lists can take");
  EXPECT_EQ(nphases_, 2);
  EXPECT_EQ(phase_name(2), "b");

  const std::string pcr = file("three.pcr", "COMM\n   1   5   3   0\n");
  count(Count_Pcr_Phases, pcr, 2);
  EXPECT_TRUE(IO_Formats_Error);
  EXPECT_EQ(message(), " => The file " + pcr + " holds more phases than the 2 the caller's lists can take");
  EXPECT_EQ(nphases_, 0);
}

TEST_F(IoFrame, HostileFilesGiveMessagesNeverACrash) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37) % 256);
  const std::string wide(10000, 'w');
  const std::string bin = file("noise.cif", binary);
  const std::string wide_cif = file("wide.cif", "   data_" + wide + "\n" + wide + "\n");
  const std::string wide_pcr = file("wide.pcr", wide + "\n" + wide + "\n");

  count(Count_Cif_Phases, bin);
  EXPECT_GE(nphases_, 0);
  count(Count_Pcr_Phases, bin);
  EXPECT_TRUE(IO_Formats_Error);
  count(Count_Cif_Phases, wide_cif);
  EXPECT_FALSE(IO_Formats_Error);
  ASSERT_EQ(nphases_, 1);
  EXPECT_EQ(names_[0], std::string(20, 'w'));
  count(Count_Pcr_Phases, wide_pcr);
  EXPECT_TRUE(IO_Formats_Error);
  EXPECT_EQ(message(), " No Phase information was found in this PCR file. Please, check it!");

  FILE_LIST_TYPE list;
  Load_File_List(wide_pcr, list);
  ASSERT_EQ(list.Nlines, 2);
  EXPECT_EQ(list.Line(2), std::string(256, 'w'));
  Load_File_List(bin, list);
  EXPECT_GE(list.Nlines, 1);
}

}  // namespace
}  // namespace zorl
