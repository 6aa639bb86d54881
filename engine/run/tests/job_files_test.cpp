// The job files: for every action code the name, the unit and the mode of
// opening, the fallback names and the failure messages.
#include "engine/run/tests/run_test_support.h"
#include "runtime/text.h"

namespace brovenix {
namespace {

using testing::Run_Folder_Test;

// Whole: created anew, but the file is put in place only when its unit closes.
enum class Mode { Read, ReadWrite, New, Whole, Append, Any };

// One call of OPEN_JOB_FILES with the name, unit and mode it must lead to. The text flag decides
// whether the optional text argument is passed, which for action 7 turns abc.fou into abc.msf.
struct Action_Case {
  int32_t nopf, pattern, phase;
  bool text;
  std::string name;
  int32_t unit;
  Mode mode;
};

class Job_Files : public Run_Folder_Test {
 protected:
  void SetUp() override {
    // The base set-up runs first, so the job names below are laid over a fresh state.
    Run_Folder_Test::SetUp();
    JOB_NAMES.CODFIL = rt::fit("abc", Name_Length);
    JOB_NAMES.DATA_FILE(1) = rt::fit("d1", Name_Length);
    JOB_NAMES.DATA_EXT(1) = rt::fit(".dat", Extension_Length);
    JOB_NAMES.DATA_FILE(2) = rt::fit("d2", Name_Length);
    // Only pattern 1 gets a resolution file. A later test relies on this when it asks for the one
    // of pattern 2 and expects an error.
    JOB_NAMES.IRF_FILE(1) = rt::fit("inst.irf", Name_Length);
  }
  static std::string Error() { return rt::trim(Engine_Error_State.message); }
  // Opens for the case and returns the name of the file opened ("" when none).
  static std::string Open(int32_t nopf, int32_t pattern, int32_t phase, bool text = false, int32_t* nlines = nullptr) {
    // OPEN_JOB_FILES leaves the error flag on after a later success, so without this reset one
    // expected failure would make each following Open return an empty name.
    Engine_Error_State.reset();
    OPEN_JOB_FILES(nopf, pattern, phase, text ? std::optional<std::string_view>("msf") : std::nullopt, nlines);
    return Engine_Error_State.flag ? std::string() : rt::trim(JOB_NAMES.OPEN_NAME);
  }
};

TEST_F(Job_Files, EveryActionOpensItsNameOnItsUnitInItsMode) {
  // The sign of the code matters: -1 opens an existing abc.new on unit 1, while 16 writes a new
  // abc.new on unit 19. For action 11 a phase of -5 puts 5 in the name, and phase 1 adds no
  // number.
  const std::vector<Action_Case> cases = {
      {-12, 1, 1, false, "abc.bac", 12, Mode::Any},      {-1, 1, 1, false, "abc.new", 1, Mode::ReadWrite},
      {1, 1, 1, false, "abc.pcr", 1, Mode::ReadWrite},   {3, 1, 1, false, "abc.sym", 3, Mode::New},
      {4, 1, 1, false, "abc.rpa", 2, Mode::Append},      {5, 1, 1, false, "d1.dat", 4, Mode::Read},
      {6, 1, 2, false, "abc2.hkl", 15, Mode::ReadWrite}, {7, 1, 1, true, "abc.msf", 9, Mode::New},
      {7, 1, 1, false, "abc.fou", 9, Mode::New},         {8, 1, 1, false, "abc.hkl", 10, Mode::New},
      {9, 1, 1, false, "abc.sav", 11, Mode::Append},     {10, 1, 4, false, "abc4.hkl", 16, Mode::New},
      {11, 1, 1, false, "abc.prf", 17, Mode::Whole},     {11, 1, -5, false, "abc5.prf", 17, Mode::Whole},
      {12, 1, 1, false, "abc.bac", 12, Mode::Read},      {13, 1, 1, false, "inst.irf", 13, Mode::Read},
      {14, 1, 1, false, "abc.sim", 14, Mode::New},       {15, 1, 3, false, "abc3.sch", 18, Mode::New},
      {16, 1, 1, false, "abc.new", 19, Mode::Whole},     {17, 0, 1, false, "abc.ins", 21, Mode::Whole},
      {17, 1, 1, false, "abc.inp", 21, Mode::Whole},     {18, 1, 2, false, "abc2.atm", 22, Mode::New},
      {19, 1, 2, false, "abc2.sub", 23, Mode::New},      {20, 1, 1, false, "abc.shp", 24, Mode::Read},
      {21, 1, 1, false, "abc.cor", 25, Mode::Read},      {22, 1, 1, false, "abc1_cltr.int", 26, Mode::New},
      {24, 1, 3, false, "abc3.mic", 29, Mode::New},      {25, 1, 1, false, "abc.spf", 31, Mode::New},
      {26, 1, 1, false, "edma.input", 32, Mode::New},
  };
  for (const Action_Case& c : cases) {
    SCOPED_TRACE("action " + std::to_string(c.nopf) + " " + c.name);
    // The planted line tells the modes apart: reading returns it, a new file loses it, appending
    // keeps it before the new text, and a whole file keeps it until the close.
    Write_File(c.name, "old\n");
    ASSERT_EQ(Open(c.nopf, c.pattern, c.phase, c.text), c.name) << Error();
    EXPECT_EQ(Job_Files_State.OPEN_UNIT, c.unit);
    ASSERT_TRUE(rt::is_open(c.unit));
    EXPECT_EQ(std::filesystem::path(rt::unit_file(c.unit)).filename(), c.name);
    std::string line;
    switch (c.mode) {
      case Mode::Read:
      case Mode::ReadWrite:
      case Mode::Any:
        // Getting "old" as the first line also shows that the unit stands at the start of the
        // file, not at its end.
        ASSERT_EQ(rt::read_line(c.unit, line), 0);
        EXPECT_EQ(line, "old");
        rt::close(c.unit);
        break;
      case Mode::New:
        // Nothing was written, so an empty file after the close proves that opening alone
        // discarded the old content.
        rt::close(c.unit);
        EXPECT_EQ(Read_File(c.name), "");
        break;
      case Mode::Whole:
        rt::write_line(c.unit, "new");
        EXPECT_EQ(Read_File(c.name), "old\n");  // the old file stands until the close
        rt::close(c.unit);
        EXPECT_EQ(Read_File(c.name), "new\n");
        break;
      case Mode::Append:
        rt::write_line(c.unit, "new");
        rt::close(c.unit);
        EXPECT_EQ(Read_File(c.name), "old\nnew\n");
        break;
    }
    std::filesystem::remove(c.name);
    // A missing file: created (new, append, any) or an error (read, read-write).
    const bool creates = c.mode == Mode::New || c.mode == Mode::Whole || c.mode == Mode::Append || c.mode == Mode::Any;
    if (c.nopf == 20 || c.nopf == 21 || c.nopf == 12 || c.nopf == 6 || c.nopf == 5) continue;  // fallbacks below
    EXPECT_EQ(Open(c.nopf, c.pattern, c.phase, c.text), creates ? c.name : "");
    // A file of mode Whole is not yet in place at this point, so its existence is checked only
    // after the units are closed.
    if (creates && c.mode != Mode::Whole) { EXPECT_TRUE(Exists(c.name)); }
    rt::close_all_units();
    if (c.mode == Mode::Whole) { EXPECT_TRUE(Exists(c.name)); }
    std::filesystem::remove(c.name);
  }
}

TEST_F(Job_Files, ListingAndSummaryAreCreatedAnew) {
  Write_File("abc.out", "old listing\n");
  Write_File("abc.sum", "old summary\n");
  // Action 2 opens two files in one call, the listing and the summary; the name left in OPEN_NAME
  // is that of the summary.
  EXPECT_EQ(Open(2, 1, 1), "abc.sum");
  EXPECT_EQ(std::filesystem::path(rt::unit_file(Listing_Unit)).filename(), "abc.out");
  EXPECT_EQ(std::filesystem::path(rt::unit_file(Summary_Unit)).filename(), "abc.sum");
  rt::close_all_units();
  EXPECT_EQ(Read_File("abc.out"), "");
  EXPECT_EQ(Read_File("abc.sum"), "");
  // A listing that cannot be created ends the program.
  JOB_NAMES.CODFIL = rt::fit("no_such_folder/abc", Name_Length);
  // Unlike the failures that only set the error state, this one ends the program with status 1, so
  // the call needs the helper that catches the stop.
  EXPECT_EQ(testing::Stop_Status_Of([] { OPEN_JOB_FILES(2, 1, 1); }), 1);
}

TEST_F(Job_Files, PatternSuffixOfMultiPatternJobs) {
  struct Case {
    int32_t nopf, pattern, phase;
    std::string without, with;
  };
  // The suffix is "_" and the pattern number, but its place varies. Action 11 with pattern 2 and
  // phase -3 gives abc_23.prf, pattern before phase, while action 24 gives abc3_1.mic, phase
  // before pattern. Action 22 leaves the suffix out for pattern 1, and pattern 0 adds a bare "_"
  // to the .hkl name but nothing to .ins.
  const std::vector<Case> cases = {
      {11, 2, 1, "abc.prf", "abc_2.prf"},          {24, 1, 3, "abc3.mic", "abc3_1.mic"},
      {22, 1, 1, "abc1_cltr.int", "abc1_cltr.int"}, {22, 2, 1, "abc1_cltr.int", "abc1_2_cltr.int"},
      {11, 2, -1, "abc.prf", "abc_2.prf"},         {11, 2, -3, "abc3.prf", "abc_23.prf"},
      {17, 0, 1, "abc.ins", "abc.ins"},            {17, 1, 1, "abc.inp", "abc_1.inp"},
      {7, 12, 1, "abc.fou", "abc_12.fou"},          {8, 0, 1, "abc.hkl", "abc_.hkl"},
      {19, 80, 16, "abc16.sub", "abc16_80.sub"},   {14, 2, 1, "abc.sim", "abc_2.sim"},
  };
  // The run without suffix must come first, because nothing in this test switches the suffix off
  // again.
  for (bool suffix : {false, true}) {
    if (suffix) {
      // Code 1000 is a switch, not a file action: it turns the pattern suffix on for the calls
      // that follow.
      OPEN_JOB_FILES(1000, 1, 1);
      EXPECT_FALSE(Engine_Error_State.flag);
    }
    for (const Case& c : cases) {
      EXPECT_EQ(Open(c.nopf, c.pattern, c.phase), suffix ? c.with : c.without) << c.nopf << " " << c.pattern;
      rt::close_all_units();
    }
  }
}

TEST_F(Job_Files, DataFileSearchThroughTheKnownExtensions) {
  Write_File("d1.xrdml", "<xrdml/>\n");
  // With no stored extension the known ones are tried, and the one that succeeds is written back
  // to DATA_EXT.
  JOB_NAMES.DATA_EXT(1) = rt::fit("", Extension_Length);
  EXPECT_EQ(Open(5, 1, 1), "d1.xrdml");
  EXPECT_EQ(rt::trim(JOB_NAMES.DATA_EXT(1)), ".xrdml");
  rt::close_all_units();
  // A stored extension replaces ".dat": d1.dat alone is not found for ".xy".
  std::filesystem::remove("d1.xrdml");
  Write_File("d1.dat", "1 2\n");
  JOB_NAMES.DATA_EXT(1) = rt::fit(".xy", Extension_Length);
  EXPECT_EQ(Open(5, 1, 1), "");
  EXPECT_EQ(Error(), " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=d1 Unit: 4");
  // A failed search changes the stored extension too: ".xy" is gone and ".xrdml", the last one
  // named in the message, is left in its place.
  EXPECT_EQ(rt::trim(JOB_NAMES.DATA_EXT(1)), ".xrdml");
}

TEST_F(Job_Files, ReflectionFileSearchAndTheOutputNameThatFollows) {
  Write_File("hkl2.hkl", "1 0 0\n");
  // There is no abc2.hkl, so the search falls back to hkl2.hkl. HKL_NAME_KIND records which name
  // was used, and action 10 then writes under the same one.
  EXPECT_EQ(Open(6, 1, 2), "hkl2.hkl");
  EXPECT_EQ(JOB_NAMES.HKL_NAME_KIND, 1);
  rt::close_all_units();
  EXPECT_EQ(Open(10, 1, 2), "hkl2.hkl");
  rt::close_all_units();
  Write_File("abc2.hkl", "1 0 0\n");
  // Both files exist now and the one named after the job wins, which puts the kind back to 0.
  EXPECT_EQ(Open(6, 1, 2), "abc2.hkl");
  EXPECT_EQ(JOB_NAMES.HKL_NAME_KIND, 0);
  rt::close_all_units();
  EXPECT_EQ(Open(10, 1, 2), "abc2.hkl");
  rt::close_all_units();
  // The older build writes beside the file it read under hkl_out<n>, and its
  // Fourier records always under .fou.
  Run_Mode.BROVENIX32 = true;
  // With the job's own file gone, the read falls back to hkl2.hkl again, the case in which the two
  // builds choose different output names.
  std::filesystem::remove("abc2.hkl");
  EXPECT_EQ(Open(6, 1, 2), "hkl2.hkl");
  rt::close_all_units();
  EXPECT_EQ(Open(10, 1, 2), "hkl_out2.hkl");
  rt::close_all_units();
  // The text argument is passed here, which in the current build would give abc.msf.
  EXPECT_EQ(Open(7, 1, 1, true), "abc.fou");
  rt::close_all_units();
  Run_Mode.BROVENIX32 = false;
  // Integrated intensities: the pattern's own data file first; when nothing
  // opens, the message lists three of the four names tried.
  JOB_NAMES.INT_PATTERN(1) = true;
  // The pattern's data file d1.dat does not exist yet, so the search goes on to hkl2.hkl; once it
  // is written below, it is taken first.
  EXPECT_EQ(Open(6, 1, 2), "hkl2.hkl");
  rt::close_all_units();
  Write_File("d1.dat", "1 0 0 10 1\n");
  EXPECT_EQ(Open(6, 1, 2), "d1.dat");
  rt::close_all_units();
  // The name abc2.hkl may already be gone; removing a missing file returns false and raises no
  // error.
  for (const char* f : {"d1.dat", "abc2.hkl", "hkl2.hkl"}) std::filesystem::remove(f);
  EXPECT_EQ(Open(6, 1, 2), "");
  EXPECT_EQ(Error(), " => Error opening a (hkl)-file: abc2.hkl,hkl2.hkl,d1.int Unit:15");
}

TEST_F(Job_Files, BackgroundAndShapeFilesWithTheirFallbacks) {
  EXPECT_EQ(Open(12, 1, 1), "");
  EXPECT_EQ(Error(), " => Error opening a BAC-file: abc.bac   - or - d1.bac");
  Write_File("d1.bac", "10 1\n");
  // The second name tried comes from the pattern's data file, not from the job.
  EXPECT_EQ(Open(12, 1, 1), "d1.bac");
  rt::close_all_units();
  EXPECT_EQ(Open(20, 1, 1), "");
  // Two names are tried, abc.shp and global.shp, but the message gives only the last one.
  EXPECT_EQ(Error(), " => Error opening file: global.shp Unit:24");
  Write_File("global.shp", "shape\n");
  EXPECT_EQ(Open(20, 1, 1), "global.shp");
  rt::close_all_units();
  EXPECT_EQ(Open(21, 1, 1), "");
  EXPECT_EQ(Error(), " => Error opening file: cor.cor Unit:25");
  // Action -12 normally creates abc.bac. A folder that does not exist makes that impossible and
  // forces the step to the data file's name.
  JOB_NAMES.CODFIL = rt::fit("no_such_folder/abc", Name_Length);
  EXPECT_EQ(Open(-12, 1, 1), "d1.bac");
  rt::close_all_units();
  JOB_NAMES.DATA_FILE(1) = rt::fit("no_such_folder/d1", Name_Length);
  EXPECT_EQ(Open(-12, 1, 1), "");
  EXPECT_EQ(Error(), " => Error opening a BAC-file: no_such_folder/d1.bac");
  // Pattern 2 has no resolution file name, so the message ends right after its colon.
  EXPECT_EQ(Open(13, 2, 1), "");
  EXPECT_EQ(Error(), "Error opening Instrumental Resolution File:");
}

TEST_F(Job_Files, MissingControlFileAndIllegalCodes) {
  EXPECT_EQ(Open(1, 1, 1), "");
  EXPECT_EQ(Error(), " => Error opening file: abc.pcr Unit: 1");
  // These codes lie in the gap at 23, next to the valid -1, -12 and 26, and just below the suffix
  // switch 1000.
  for (int32_t code : {0, 23, -2, -11, -13, 27, 999}) {
    EXPECT_EQ(Open(code, 1, 1), "");
    EXPECT_EQ(Error(), " => Illegal option nopf:" + std::to_string(code));
  }
  // The flag stays on after a later success.
  Write_File("abc.pcr", "title\n");
  // Calls the function directly, because Open would first clear the flag that the last illegal
  // code left on.
  OPEN_JOB_FILES(1, 1, 1);
  EXPECT_TRUE(Engine_Error_State.flag);
}

TEST_F(Job_Files, LineCountOfInputFiles) {
  Write_File("abc.shp", "");
  // The value -1 cannot be a line count, so it shows whether the call wrote to the variable at
  // all; an empty file must give 0.
  int32_t n = -1;
  EXPECT_EQ(Open(20, 1, 1, false, &n), "abc.shp");
  EXPECT_EQ(n, 0);
  rt::close_all_units();
  Write_File("d1.dat", "a\nb\nc\n");
  EXPECT_EQ(Open(5, 1, 1, false, &n), "d1.dat");
  EXPECT_EQ(n, 3);
  std::string line;
  // Counting reads through the whole file, so the unit has to be back at its start before the
  // caller reads; the first line must still be "a".
  ASSERT_EQ(rt::read_line(4, line), 0);
  EXPECT_EQ(line, "a");
  rt::close_all_units();
  n = -1;
  Write_File("abc.sym", "x\n");
  EXPECT_EQ(Open(3, 1, 1, false, &n), "abc.sym");
  EXPECT_EQ(n, -1);  // an output file is not counted
  // No abc.cor or cor.cor exists, and a failed opening must leave the count as it was.
  EXPECT_EQ(Open(21, 1, 1, false, &n), "");
  EXPECT_EQ(n, -1);
}

}  // namespace
}  // namespace brovenix
