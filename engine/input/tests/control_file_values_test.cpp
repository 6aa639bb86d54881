// Values of the control file that a run writes back as it read them (no
// refined value, so the writer's checks of refined values never see them):
// the reader refuses each one it could not read back from the file the
// writer makes of it, and the writer writes the lines the reader reads.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/control_file_lines.h"
#include "engine/input/control_file_reader.h"
#include "engine/input/control_file_writer.h"
#include "engine/input/tests/control_file_writer_fixture.h"
#include "engine/input/tests/input_test_support.h"
#include "engine/run/engine_error_state.h"
#include "engine/run/job_names.h"
#include "engine/run/run_mode.h"
#include "engine/run/sequential_settings.h"
#include "runtime/console.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix::testing {
namespace {

// The text with `from` (which must be there) replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class Control_File_Values_Test : public Control_File_Writer_Fixture {
 protected:
  // Reads the text as job.pcr; the reader's status (0: read) and its
  // messages. The file stays open on unit 1, as the run driver leaves it.
  int32_t read(const std::string& text) {
    rt::close(pcr::Control_Unit);
    std::ofstream("job.pcr", std::ios::binary) << text;
    DEALLOC_ARRAYS();
    zorl::Line_Reader_State.reset();
    const int32_t status = read_control_file_status();
    messages_.clear();
    for (int k = 1; k <= zorl::Line_Reader_State.message_count; ++k)
      messages_ += rt::trim(zorl::Line_Reader_State.message_lines(k)) + "\n";
    return status;
  }
  // Writes the control file over the one read, as the end of a run does;
  // its new text.
  static std::string write() {
    PATTERN_SETTINGS.Pcr = 1;
    write_control_file();
    return Read_File("job.pcr");
  }
  // The text reads (message "") or is refused with the message.
  void expect_read_as(const std::string& text, const char* message) {
    const int32_t status = read(text);
    rt::close(pcr::Control_Unit);
    if (*message == '\0') {
      EXPECT_EQ(status, 0) << messages_;
    } else {
      EXPECT_NE(status, 0);
      EXPECT_NE(messages_.find(message), std::string::npos) << messages_;
    }
  }
  std::string messages_;
};

const std::string Nacl = "../../../examples/nacl/nacl.pcr";
const std::string Multi = "fixtures/multi_pattern.pcr";
const std::string Nacl_Outputs = "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0";
const std::string Nacl_Widths = "   0.010000  -0.010000   0.010000   0.000000   0.000000   0.000000   0.000000    0";
const std::string Nacl_Plot = "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot";
const std::string Nacl_Phase = "   2   0   0 0.0 0.0 1.0   0   0   0   0   0         0.000   0   5   0";
const std::string Nacl_Wavelengths =
    " 1.540560 1.544390  0.50000   40.000  8.0000  0.9100  0.0000  180.00    0.0000  0.0000";

// NaCl with a size model on its half-width line (and the lines that model
// reads after the cell's block, where the file holds none).
std::string nacl_with_size_model(const std::string& model, const std::string& lines = "") {
  std::string text = replaced(Source_File(Nacl), Nacl_Widths, Nacl_Widths.substr(0, Nacl_Widths.size() - 1) + model);
  if (!lines.empty())
    text = replaced(text, "     0.00     0.00     0.00     0.00     0.00     0.00\n" + Nacl_Plot,
                    "     0.00     0.00     0.00     0.00     0.00     0.00\n" + lines + Nacl_Plot);
  return text;
}

// NaCl with its background read from a file (Nba 1) through the transform
// given on the line after the zero line.
std::string nacl_with_background_transform(const std::string& terms) {
  std::string text = replaced(Source_File(Nacl), "   0   5   1   3   0   0", "   0   5   1   1   0   0");
  text = replaced(text, "   20.0000   100.0     0.00\n   60.0000   100.0     0.00\n  100.0000   100.0     0.00\n", "");
  return replaced(text, "  0.00000   11.0 0.00000    0.0 0.00000    0.0 0.000000    0.00   0\n",
                  "  0.00000   11.0 0.00000    0.0 0.00000    0.0 0.000000    0.00   0\n" + terms + "\n 0.0 0.0 0.0 0.0\n");
}

// Values that the reader takes ("") or refuses with its line: the size
// models it knows, the preferred-orientation direction in either layout, and
// the origin of the background polynomial on the abscissa's range.
TEST_F(Control_File_Values_Test, ValuesWrittenAsReadAreRefusedWhereTheNextRunCouldNotReadThem) {
  const std::string harmonics = "  0.1 0.2 0.3 0.4 0.5 0.6\n  0.0 0.0 0.0 0.0 0.0 0.0\n";
  const std::string nacl = Source_File(Nacl), multi = Source_File(Multi);
  const std::string multi_pref = "   0   7   0   0   0\n  0.0 0.0 0.0 1.0 0.0 0.0 0.0\nF m -3 m";
  const std::string fesi = Source_File("../../../examples/fesi-mc/fesi_mc.pcr");
  const std::string fesi_job = "   1   0   1   0   0   0   0   0   0   0   0   0   0   2   2   0   0   0   0";
  struct Case {
    const char* what;
    std::string text;
    const char* message;  // "" when the file reads
  };
  const std::vector<Case> cases = {
      // Numbers of no model: the reader read lines for some (99) that the
      // writer never wrote, and none for others.
      {"Size-Model 99", nacl_with_size_model("99", harmonics), "The Size-Model 99 in line    41 names no size model:"},
      {"Size-Model 23", nacl_with_size_model("23", harmonics), "The Size-Model 23 in line    41 names no size model:"},
      {"Size-Model 29", nacl_with_size_model("29"), "The Size-Model 29 in line    41 names no size model:"},
      {"Size-Model 31", nacl_with_size_model("31"), "The Size-Model 31 in line    41 names no size model:"},
      {"Size-Model -10", nacl_with_size_model("-10"), "The Size-Model -10 in line    41 names no size model:"},
      {"Size-Model -13", nacl_with_size_model("-13"), "The Size-Model -13 in line    41 names no size model:"},
      {"Size-Model -23", nacl_with_size_model("-23", harmonics), "The Size-Model -23 in line    41 names no size model:"},
      {"Size-Model -999", nacl_with_size_model("-999", harmonics), "The Size-Model -999 in line    41"},
      {"Size-Model -32768", nacl_with_size_model("-32768", harmonics), "The Size-Model -32768 in line    41"},
      {"Size-Model 14", nacl_with_size_model("14"), ""},
      {"Size-Model -14", nacl_with_size_model("-14"), ""},
      {"Size-Model 22", nacl_with_size_model("22", harmonics), ""},
      {"Size-Model -22", nacl_with_size_model("-22", harmonics), ""},
      {"Size-Model 30", nacl_with_size_model("30", harmonics), ""},
      // The preferred-orientation direction of the single-pattern phase line
      // and of a pattern's line in the multi-pattern layout.
      {"Pr1 1E30", replaced(nacl, Nacl_Phase, "   2   0   0 1E30 0.0 1.0   0   0   0   0   0   0.000   0   5   0"),
       "The Pr1 0.100000E+31 in line    28 lies outside -99 to 999:"},
      {"Pr3 -100", replaced(nacl, Nacl_Phase, "   2   0   0 0.0 0.0 -100   0   0   0   0   0   0.000   0   5   0"),
       "The Pr3 -100.000 in line    28 lies outside -99 to 999:"},
      {"Pr2 999, Pr3 -99", replaced(nacl, Nacl_Phase, "   2   0   0 0.0 999 -99   0   0   0   0   0   0.000   0   5   0"),
       ""},
      {"Pr2 1E30 of pattern 2", replaced(multi, multi_pref, "   0   7   0   0   0\n  0.0 1E30 0.0 1.0 0.0 0.0 0.0\nF m -3 m"),
       "The Pr2 0.100000E+31 in line    50 lies outside -99 to 999:"},
      {"Pr1 -99 of pattern 2", replaced(multi, multi_pref, "   0   7   0   0   0\n  -99 0.0 0.0 1.0 0.0 0.0 0.0\nF m -3 m"),
       ""},
      // Bkpos reaches the longest time of flight, as Thmax does.
      {"Bkpos 250500", replaced(nacl, Nacl_Wavelengths, " 1.540560 1.544390 0.5 250500 8.0 0.91 0.0 180.0 0.0 0.0"), ""},
      {"Bkpos 500000", replaced(nacl, Nacl_Wavelengths, " 1.540560 1.544390 0.5 500000 8.0 0.91 0.0 180.0 0.0 0.0"), ""},
      {"Bkpos 500001", replaced(nacl, Nacl_Wavelengths, " 1.540560 1.544390 0.5 500001 8.0 0.91 0.0 180.0 0.0 0.0"),
       "The Bkpos 500001. in line     9 lies outside -9999 to 500000:"},
      // The transform of a background file: its four terms.
      {"background transform", nacl_with_background_transform(" 1.0 10.0 0.001 -0.05"), ""},
      {"background transform, the ends", nacl_with_background_transform(" 1E12 -1E12 1E12 -1E12"), ""},
      {"background scale -1E30", nacl_with_background_transform(" -1E30 0.0 0.0 0.0"),
       "The Scale -0.100000E+31 in line    19 lies outside -1E12 to 1E12:"},
      {"background shift 1E13", nacl_with_background_transform(" 1.0 0.0 0.0 1E13"),
       "The Shift 0.100000E+14 in line    19 lies outside -1E12 to 1E12:"},
      // Refused for the transform's own reason, not a background height's.
      {"background dilation 2E12", nacl_with_background_transform(" 1.0 0.0 2E12 0.0"),
       "lies outside -1E12 to 1E12:\n  a term of the transform of a background file (Nba 1)"},
      // The background counts of a search job's line, set aside as it has
      // no background, keep their ranges.
      {"Nba 378 of a search", replaced(fesi, fesi_job, "   1   0   1 378   0   0   0   0   0   0   0   0   0   2   2   0   0   0   0"),
       "Too many background points"},
      {"Nex 31 of a search", replaced(fesi, fesi_job, "   1   0   1   0  31   0   0   0   0   0   0   0   0   2   2   0   0   0   0"),
       "Too many excluded regions"},
      {"Nba -377, Nex 30 of a search",
       replaced(fesi, fesi_job, "   1   0   1-377  30   0   0   0   0   0   0   0   0   2   2   0   0   0   0"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_read_as(c.text, c.message);
  }
}

// An atom line that lost a value and kept one switch holds as many items as
// its values alone: the values after the gap moved left and the switch became
// the occupancy, read as 0 (NaCl's Na without its B; a rigid group's member
// and a free atom without theirs). A line of its values alone with a real
// occupancy, one with every switch, and an occupancy of 0 written as a
// value read as they always did.
TEST_F(Control_File_Values_Test, AtomLineShortOfOneValueIsRefusedWithItsLine) {
  const std::string nacl = Source_File(Nacl), rigid = Source_File("../../../examples/rigid-so4/rigid_so4.pcr");
  const std::string na = "Na     NA+1   0.00000  0.00000  0.00000  1.00000   0.02083   0   0   0    0";
  const std::string s3 = "S3     O      0.00000  0.00000  0.00000  1.00000  1.00000   0.0   0.0   0.0   0";
  const std::string ka = "Ka     K+1    0.66500  0.08500  0.16500  1.00000  1.00000   0.0   0.0   0.0   0";
  const char* refused = "a value is missing, and a switch moved into the occupancy";
  struct Case {
    const char* what;
    std::string text;
    const char* message;  // "" when the file reads
  };
  const std::vector<Case> cases = {
      {"Na without B", replaced(nacl, na, "Na NA+1 0 0 0 0.02083 0"), refused},
      {"Na without B, the switch -0", replaced(nacl, na, "Na NA+1 0.0 0.0 0.0 0.02083 -0"), refused},
      {"a group member without B", replaced(rigid, s3, "S3     O      0.00000  0.00000  0.00000  1.00000   0   0   0   0"),
       refused},
      {"a free atom without B", replaced(rigid, ka, "Ka     K+1    0.66500  0.08500  0.16500  1.00000   0  0  0  0"),
       refused},
      {"Na, values alone", replaced(nacl, na, "Na NA+1 0.0 0.0 0.0 1.0 0.02083"), ""},
      {"Na, values alone, Occ 1", replaced(nacl, na, "Na     NA+1   0.00000  0.00000  0.00000  1.00000   1"), ""},
      {"Na, values alone, Occ 0.0", replaced(nacl, na, "Na NA+1 0 0 0 0.02083 0.0"), ""},
      {"Na, every switch, Occ 0", replaced(nacl, na, "Na NA+1 0 0 0 0.02083 0 0 0 0 0"), ""},
      // A rigid-body line's one switch left out cannot be told from a value
      // lost (B lost, the occupancy read from the next value): refused.
      {"a group member, values alone", replaced(rigid, s3, "S3     O      0.00000  0.00000  0.00000  1.00000  1.00000   0   0   0"),
       "Error reading line     45: it holds 10 items, its layout 11: a value is missing"},
      {"a group member without B, its values written as reals",
       replaced(rigid, s3, "S3     O      0.00000  0.00000  0.00000  1.00000   0.0   0.0   0.0   0"),
       "Error reading line     45: it holds 10 items, its layout 11: a value is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_read_as(c.text, c.message);
  }
}

// Read, write, read, write: the second write equals the first, and the lines
// the first read took are there. A linear restraint of no terms was written
// with an empty line of pairs, which the reader passes over: the next run
// took the plot range for its pairs and stopped.
TEST_F(Control_File_Values_Test, LinesWrittenAsTheReaderReadsThem) {
  const std::string nacl = Source_File(Nacl);
  const std::string one_restraint = replaced(nacl, Nacl_Outputs,
                                             "   0   0   1   0   1   0   0   0   1   1   0   0   0   0   0   0   0");
  const auto with_restraint = [&](const std::string& lines) {
    return replaced(one_restraint, Nacl_Plot, "!  Linear restraints\n" + lines + Nacl_Plot);
  };
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> written;  // lines the write must hold
  };
  const std::vector<Case> cases = {
      {"a restraint of no terms", with_restraint("  Rest1  0  1.0  0.01  T\n  1.0 1 -1.0 2 5.0 3\n"),
       {"  0.0000  0"}},
      {"a restraint of two terms", with_restraint("  Rest1  2  1.0  0.01  T\n  1.0 1 -1.0 2\n"),
       {"  1.0000  1  -1.0000  2"}},
      {"harmonic size model 15: two lines", nacl_with_size_model("15",
                                                                 "  0.1 0.2 0.3 0.4 0.5 0.6\n  0 0 0 0 0 0\n"
                                                                 "  0.7 0.8 0.9\n  0 0 0\n"),
       {"   0.700000   0.800000   0.900000"}},
      {"harmonic size model -17: one line", nacl_with_size_model("-17", "  0.1 0.2 0.3 0.4 0.5\n  0 0 0 0 0\n"),
       {"   0.100000   0.200000   0.300000   0.400000   0.500000"}},
      {"size model -14: no line", nacl_with_size_model("-14"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(read(c.text), 0) << messages_;
    const std::string first = write();
    for (const std::string& l : c.written) EXPECT_NE(first.find("\n" + l + "\n"), std::string::npos) << l << "\n" << first;
    ASSERT_EQ(read(first), 0) << messages_ << first;
    EXPECT_EQ(write(), first);
  }
}

}  // namespace
}  // namespace brovenix::testing
