// Every reader of lines of numbers from the engine's outside files against the
// same damaged lines: a decimal comma, a number missing or extra, a line of a
// tab, of a slash, of a control character, a slash or a control character
// inside the line, NaN, an infinity, 1e39 and a huge integer. Each reader
// either refuses the line, naming its file and its line, or (for a line that
// is blank but for tabs and control characters, or a further column its
// layout holds) reads the values of the intact file; never anything else.
//
// A second test reads the engine's sources for every list-directed read and
// compares them with the table below: a read added without a row (a reader
// of outside files) or a verdict (a read of something else) fails it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/input/instrumental_resolution.h"
#include "engine/input/laue_data.h"
#include "engine/input/reflection_generation.h"
#include "engine/listing/tests/listing_test_support.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/point_arrays.h"
#include "engine/run/reflection_arrays.h"

namespace brovenix::testing {
namespace {

// One reader: the file it reads (named in its refusals), an intact file, the
// line of numbers the damage goes on, the state it needs, and a run that
// returns the values it took.
struct Reader {
  // Shown only as the trace label, so a failure says which reader it came from.
  const char* name;
  // Run writes the text to this path in the working directory, and a refusal must contain the same
  // string. It therefore has to be the very name the reader is set up to open.
  const char* file;
  std::string text;
  // Counted from 1, head lines included, as the refusal has to report it. The line needs a number
  // with a decimal point, because several damages look for one.
  size_t line;
  // the layout holds a further column after the line's numbers (it reads the
  // intact values when one is added)
  bool further_column;
  // Runs on a freshly reset NaCl problem and before the file is written, so it may set state and
  // write further input files, but cannot yet read this one.
  std::function<void()> prepare;
  // A refusal leaves through rt::Stop. A normal return counts as acceptance, and its values are
  // compared exactly with those of the intact file.
  std::function<std::vector<double>()> read;
};

// Gives phase p its symmetry and cell metrics directly, standing in for what a control file would
// supply to readers that work on reflections.
void Phase(int32_t p, const std::string& symbol, const std::array<float, 6>& cell) {
  zorl::Set_SpaceGroup(symbol, PHASE_SETTINGS.PHASE_SPG(p));
  zorl::RealVec3 lengths{cell[0], cell[1], cell[2]}, angles{cell[3], cell[4], cell[5]};
  zorl::Cell_Metrics_Setup(lengths, angles, PHASE_SETTINGS.PHASE_CELL(p));
}

// The intensity rows of phase 1 in pattern 1, from the top of the arrays.
std::vector<double> Intensity_Rows() {
  // The rows lie downwards from MaxREFLX: reflection i = 0 is at index top, the next at top - 1,
  // and so on for n rows. The count goes in first, so a dropped or added reflection shows even
  // before the values are compared.
  const auto& r = REFLECTION_ARRAYS;
  const int32_t n = PHASE_SETTINGS.NREF_SX(1, 1), top = RUN_ARRAYS.MaxREFLX;
  std::vector<double> v{static_cast<double>(n)};
  for (int32_t i = 0; i < n; ++i)
    for (const double x : {static_cast<double>(r.IREFS(top - i, 1)), static_cast<double>(r.FOBS(top - i, 1)),
                           static_cast<double>(r.SIGM(top - i, 1))})
      v.push_back(x);
  return v;
}

// Takes the first n points of pattern 1 and widens them to double, which is exact for a float, so
// the comparison stays one of identical values.
std::vector<double> Points(const rt::Array<float, 2>& a, int32_t n) {
  std::vector<double> v;
  for (int32_t i = 1; i <= n; ++i) v.push_back(a(i, 1));
  return v;
}

// The message file's text written after `from` lines.
std::string Log_After(size_t from) {
  // The log is read through a second stream, so what the unit still buffers must reach the file
  // first; otherwise the newest lines, the refusal itself, could be absent.
  rt::flush(Log_Unit);
  std::ifstream in("job.log");
  std::string all, line;
  for (size_t k = 0; std::getline(in, line); ++k)
    if (k >= from) all += line + "\n";
  return all;
}

// Taken just before a read as a mark for Log_After, so text logged by earlier runs or by the
// preparation cannot pass for the refusal.
size_t Log_Lines() {
  rt::flush(Log_Unit);
  std::ifstream in("job.log");
  size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// In each row the damaged line has lines of numbers before and after it, so a fault there cannot
// be taken for the end of the table. The lambdas run after this function has returned: s refers to
// the program-wide settings and stays valid, while the arguments of the small factories below must
// be captured by copy.
std::vector<Reader> Readers() {
  auto& s = PATTERN_SETTINGS;
  std::vector<Reader> rows;
  rows.push_back({"integrated intensities", "obs.int",
                  "cubic\n(3i4,2f12.3,i4)\n  1.00000   0   0\n   1   0   0     100.000       2.000   1\n"
                  "   1   1   0      50.500       1.500   1\n   1   1   1      20.250       1.000   1\n",
                  5, true,
                  [] {
                    Phase(1, "P m -3 m", {4, 4, 4, 90, 90, 90});
                    PHASE_SETTINGS.HKL_FILE(1, 1) = rt::fit("obs.int", 512);
                    PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 4;
                  },
                  [] {
                    READ_INTEGRATED(1, 1);
                    return Intensity_Rows();
                  }});
  rows.push_back({"Laue intensities", "a.int",
                  "title\n1 1 0 100.5 5.5 0.5 3.24825 0.25 30.0 1.5 7 8\n2 1 1 30.5 5.5 0.5 1.5 0.25 0.0 0.9 7 8\n"
                  "1 0 1 60.5 5.5 0.5 2.4736 0.25 0.0 1.0 7 8\n",
                  3, false,
                  [&s] {
                    // This store outlives a run, and the row is run once intact and once per
                    // damage; clearing it keeps reflections of the run before out of the result.
                    LAUE_DATA.reset();
                    Phase(1, "P 42/m n m", {4.5937f, 4.5937f, 2.9587f, 90, 90, 90});
                    s.Uni(1) = 10;
                    s.Laue_Sets(1) = 1;
                    s.Intensity_Files(1, 1) = rt::fit("a.int", 80);
                    s.Lambda_min(1) = 0.8f;
                    s.Lambda_max(1) = 3.2f;
                    PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 4;
                  },
                  [] {
                    READ_LAUE_DATA(1, 1);
                    return Intensity_Rows();
                  }});
  // Both correction forms go through the same call and differ only in Cor, which is set here at
  // reading time; that is why their rows have an empty preparation. The result is the count
  // followed by the X, Y pairs.
  const auto correction = [&s](int32_t cor) {
    return [&s, cor] {
      s.Cor(1) = cor;
      Write_Pattern_Conditions();
      std::vector<double> v{static_cast<double>(s.TOF_CORR_NPTS(1))};
      for (int32_t k = 1; k <= s.TOF_CORR_NPTS(1); ++k) v.insert(v.end(), {s.TOF_CORR_X(k, 1), s.TOF_CORR_Y(k, 1)});
      return v;
    };
  };
  rows.push_back({"intensity-correction table (Cor 1)", "job.cor", "table\n9000.00 1.0000\n9400.00 1.0100\n9800.00 1.0200\n",
                  3, false, [] {}, correction(1)});
  rows.push_back({"intensity-correction coefficients (Cor 2)", "job.cor", "poly\n1 0 6\n1.0 0.5\n0.25 0.125\n0.0625 0.03125\n",
                  4, false, [] {}, correction(2)});
  // The damaged line starts with a keyword: in "CTHM 0.91" the word has no decimal point, so the
  // damages reach 0.91, and taking the last number away leaves the bare keyword.
  rows.push_back({"resolution file", "inst.irf", "instrument\nWAVE 1.54056 1.54439 0.5\nCTHM 0.91\nUVWIG 0.004 -0.004 0.004\n",
                  3, false,
                  [&s] {
                    s.Res(1) = 1;
                    s.Uni(1) = 0;
                    JOB_NAMES.IRF_FILE(1) = rt::fit("inst.irf", Name_Length);
                  },
                  [&s] {
                    READ_IRF(1);
                    // READ_IRF reports trouble through the error state instead of stopping.
                    // Passing it on as a stop lets Run treat this reader like the others; without
                    // this line a refused file would look accepted.
                    if (Engine_Error_State.flag) STOP_MESSAGE(Engine_Error_State.message, 1);
                    return std::vector<double>{s.Lambda1(1), s.Lambda2(1), s.Ratio(1), s.Cthm(1), s.IRF_PARAMS(1, 1),
                                               s.IRF_PARAMS(3, 1)};
                  }});
  // The point count must agree with the row's text, 8 values over lines of 3, 3 and 2 for the
  // equidistant form and 4 abscissa lines for the other.
  const auto background = [&s](int32_t constant_step, int32_t n) {
    return [&s, constant_step, n] {
      s.Nba(1) = 1;
      s.NPTS(1) = n;
      s.CONSTANT_STEP(1) = constant_step;
      WRITE_OUT_MOD.BKG_NOT_POINTS(1) = true;
    };
  };
  const auto background_read = [](int32_t n) {
    return [n] {
      Initial_Background();
      return Points(POINT_ARRAYS.BK, n);
    };
  };
  rows.push_back({"background file (equidistant)", "job.bac", "title\n1.0 2.0 3.0\n4.0 5.0 6.0\n7.0 8.0\n", 3, false,
                  background(1, 8), background_read(8)});
  rows.push_back({"background file (abscissae)", "job.bac", "title\n10.0 5.0\n10.5 6.0\n11.0 7.0\n11.5 8.0\n", 3, false,
                  background(0, 4), background_read(4)});
  const auto profile = [&s](int32_t ins, int32_t n) {
    return [&s, ins, n] {
      s.Ins(1) = ins;
      s.NPTS(1) = n;
      s.More(1) = 2;
      s.BKG_PROFILE_COUNT(1) = 1;
    };
  };
  const auto profile_read = [](int32_t n) {
    return [n] {
      Read_Background_Profiles();
      std::vector<double> v;
      for (int32_t i = 1; i <= n; ++i) v.push_back(POINT_ARRAYS.BKG_PROFILE(i, 1, 1));
      return v;
    };
  };
  rows.push_back({"additional background profile (Ins 10)", "NaCl_1.bac",
                  "h\nh\nh\nh\nh\nh\n10.0 1.0\n10.5 2.0\n11.0 3.0\n", 8, false, profile(10, 3), profile_read(3)});
  rows.push_back({"additional background profile", "NaCl_1.bac", "h\n1.0 2.0\n3.0 4.0\n5.0 6.0\n", 3, false, profile(0, 6),
                  profile_read(6)});
  rows.push_back({"reflection list", "job1.hkl", " title\n       3\n   1   0   0    6   600.000\n   1   1   0   12  2400.000\n"
                                                 "   1   1   1    8   800.000\n",
                  4, true,
                  [&s] {
                    Phase(1, "P m -3 m", {4, 4, 4, 90, 90, 90});
                    s.Job(1) = 1;
                    s.Thmin(1) = 1.0f;
                    s.Thmax(1) = 60.0f;
                    PHASE_SETTINGS.Jbt(1) = 2;
                    PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 2;
                    PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 1, 1) = 2.0f;
                    PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 5, 1) = 0.01f;
                  },
                  [] {
                    GEN_REFL_POWDER(1, RUN_ARRAYS.MaxREFLX, 1);
                    const auto& r = REFLECTION_ARRAYS;
                    const int32_t n = PHASE_PATTERN_PARAMETERS.NREF_PHASE(1, 1);
                    std::vector<double> v{static_cast<double>(n)};
                    for (int32_t i = 1; i <= n; ++i) v.insert(v.end(), {static_cast<double>(r.IREFS(i, 1)), r.FF(i, 1)});
                    return v;
                  }});
  rows.push_back({"numerical profile", "global.shp", "t\n3 1 1.0\n0.0 1.0 0.0\n0.5 0.5 0.1\n1.0 0.0 0.0\n", 4, false, [] {},
                  [] {
                    // The reader is handed only a unit number, so the file has to be opened here
                    // under the name its refusal must report.
                    rt::open(24, rt::Open{.file = "global.shp", .status = rt::Status::Old, .action = rt::Action::Read});
                    READ_NUM_PROFILE(24);
                    // Not reached when the reader stops; Run then closes the unit along with the
                    // others.
                    rt::close(24);
                    const auto& t = NUM_PROFILE;
                    std::vector<double> v{static_cast<double>(t.NPTS), t.T(1)};
                    for (int32_t i = 1; i <= t.NPTS; ++i) v.insert(v.end(), {t.U(i), t.V(i, 1), t.V2(i, 1)});
                    return v;
                  }});
  rows.push_back({"variance-correction table", "NaCl.wgt",
                  "header\n0 1.0\n8.0 2.0\n9.0 2.0\n10.0 2.0\n11.0 2.0\n12.0 2.0\n13.0 2.0\n", 5, false,
                  [&s] {
                    // The table is read as part of reading the pattern, so a data file must exist
                    // as well. Run writes only the row's own file, hence NaCl.dat is written here:
                    // six head lines, then twelve points from 10.0 to 15.5 in steps of 0.5.
                    s.Iwg(1) = 3;
                    std::string t = "twelve points\n!\n!\n!\n!\n!\n";
                    for (int i = 0; i < 12; ++i) t += std::to_string(10.0 + 0.5 * i) + " 100.0 10.0\n";
                    std::ofstream("NaCl.dat", std::ios::binary) << t;
                  },
                  [] {
                    Read_Pattern_Data(1);
                    return Points(POINT_ARRAYS.VAR, 12);
                  }});
  rows.push_back({"incident spectrum of a Laue pattern", "curve.dat", "TITLE spectrum\n0.5 10.0\n1.0 20.0\n2.0 40.0\n", 3,
                  false,
                  [&s] {
                    s.Uni(1) = 10;
                    s.Cry = 1;
                    JOB_NAMES.INT_PATTERN(1) = true;
                    s.Laue_Sets(1) = 1;
                    s.Intensity_Files(1, 1) = rt::fit("first.int", 80);
                    s.Thmin(1) = 0.05f;
                    s.Thmax(1) = 0.8f;
                    s.SinTL_Step(1) = 0.002f;
                    for (int32_t i = 1; i <= 100; ++i) s.PATTERN_PARAMS(i, 1) = s.PATTERN_CODES(i, 1) = 0.0f;
                    s.Inc_Spect(1) = 2;
                    s.Intensity_Curve_File(1) = rt::fit("curve.dat", 80);
                  },
                  [] {
                    Write_Data_Stage();
                    // Wavelengths first, then fluxes, joined in one list so that a change in
                    // either column, or in the number of entries, breaks the comparison.
                    std::vector<double> v(LAUE_DATA.Hist_Lambda[0].begin(), LAUE_DATA.Hist_Lambda[0].end());
                    v.insert(v.end(), LAUE_DATA.Hist_Flux[0].begin(), LAUE_DATA.Hist_Flux[0].end());
                    return v;
                  }});
  return rows;
}

// A newline at the end of the text yields no empty last line. Writing the lines back with "\n"
// after each therefore restores the text exactly, and a damaged file differs from the intact one
// by the damage alone.
std::vector<std::string> Split_Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The damages, each applied to line `at` (1-based) of the lines.
struct Damage {
  const char* name;
  // Such a line may be skipped, but the values must then equal the intact ones.
  bool blank_like;  // the line holds no numbers: it may be skipped
  // Accepted only together with a reader whose further_column is set.
  bool extra;       // one number more
  std::function<void(std::vector<std::string>&, size_t)> apply;
};

// Finds where the first word with a decimal point starts, so that integers such as indices are
// left alone. In "   1   1   0      50.500" the words 1, 1 and 0 are passed and 18 is returned,
// counting from 0. Moving past each word keeps a repeated word from being found again at its
// earlier place.
size_t First_Real(const std::string& line) {
  std::istringstream in(line);
  size_t at = 0;
  for (std::string w; in >> w;) {
    at = line.find(w, at);
    if (w.find('.') != std::string::npos) return at;
    at += w.size();
  }
  return std::string::npos;
}

void Replace_First_Real(std::string& line, const std::string& by) {
  const size_t at = First_Real(line);
  // A failed ASSERT leaves only this helper, with the line unchanged; the test itself goes on.
  ASSERT_NE(at, std::string::npos) << line;
  const size_t end = line.find_first_of(" \t", at);
  // When the number is the last thing on the line no blank follows it, and everything up to the
  // end of the line is replaced.
  line.replace(at, end == std::string::npos ? std::string::npos : end - at, by);
}

std::vector<Damage> Damages() {
  // The new line goes in front of line at and takes its number, pushing the intact line to at + 1.
  // The refusal must thus name the same line number as for a damage made in place.
  const auto insert = [](const std::string& text) {
    return [text](std::vector<std::string>& l, size_t at) { l.insert(l.begin() + static_cast<long>(at - 1), text); };
  };
  const auto replace = [](const std::string& by) {
    return [by](std::vector<std::string>& l, size_t at) { Replace_First_Real(l[at - 1], by); };
  };
  // Each damage is one a plain list-directed read could take without complaint. There a comma
  // separates values, so "4,0 5.0 6.0" gives 4, 0, 5.0, and a slash ends the input, leaving later
  // items as they were. 1e39 fits a double but exceeds the largest single-precision value, about
  // 3.4e38, and so does the 40-digit integer.
  return {
      {"decimal comma", false, false,
       [](std::vector<std::string>& l, size_t at) { l[at - 1][l[at - 1].find('.', First_Real(l[at - 1]))] = ','; }},
      {"one number missing", false, false,
       [](std::vector<std::string>& l, size_t at) {
         std::string& t = l[at - 1];
         // Trailing blanks go first; otherwise the cut at the last blank would remove only a blank
         // and no number. "4.0 5.0 6.0" becomes "4.0 5.0".
         t = t.substr(0, t.find_last_not_of(' ') + 1);
         t = t.substr(0, t.find_last_of(' '));
       }},
      {"one number extra", false, true, [](std::vector<std::string>& l, size_t at) { l[at - 1] += " 7"; }},
      {"a tab-only line", true, false, insert("\t")},
      {"a line holding /", false, false, insert("/")},
      {"a / inside the line", false, false,
       [](std::vector<std::string>& l, size_t at) {
         std::string& t = l[at - 1];
         // Puts the slash in front of the last number: "4.0 5.0 6.0" becomes "4.0 5.0 / 6.0",
         // where a list read would end before 6.0.
         t.insert(t.find_last_of(' ', t.find_last_not_of(' ')) + 1, "/ ");
       }},
      {"a control-character line", true, false, insert("\x07")},
      {"a control character in a number", false, false,
       [](std::vector<std::string>& l, size_t at) { l[at - 1].insert(First_Real(l[at - 1]) + 1, "\x01"); }},
      {"NaN", false, false, replace("NaN")},
      {"Inf", false, false, replace("-Inf")},
      {"1e39", false, false, replace("1e39")},
      {"a huge integer", false, false, replace("1234567890123456789012345678901234567890")},
  };
}

class List_Readers : public Listing_Test {
 protected:
  // Holds either values or a message: values stay empty after a refusal, and the message stays
  // empty after a normal return.
  struct Outcome {
    bool refused = false;
    std::string message;
    std::vector<double> values;
  };
  // One complete run from a clean problem. The engine keeps its state in program-wide objects, so
  // reset, preparation, file and read must follow in this order each time, or one damage would act
  // on the results of another.
  static Outcome Run(const Reader& r, const std::string& text) {
    Reset_Listing_Problem();
    Nacl_Pattern();
    r.prepare();
    Write_File(r.file, text);
    // Counted after the preparation, so that only what the read itself logs can end up in the
    // message.
    const size_t before = Log_Lines();
    Outcome o;
    try {
      o.values = r.read();
    } catch (const rt::Stop&) {
      o.refused = true;
      // Has to be collected before the units are closed below, since Log_After flushes the log
      // unit.
      o.message = Log_After(before);
    }
    // A reader that stopped may have left its file open; the next run writes the same file again
    // and must find the unit free.
    rt::close_all_units();
    return o;
  }
};

TEST_F(List_Readers, EveryReaderRefusesADamagedLineWithItsFileAndLineOrReadsTheIntactValues) {
  for (const Reader& r : Readers()) {
    SCOPED_TRACE(r.name);
    // The undamaged file is the reference. If it is refused or gives nothing, the comparisons
    // below would mean nothing, so the ASSERTs end the whole test.
    const Outcome intact = Run(r, r.text);
    ASSERT_FALSE(intact.refused) << intact.message;
    ASSERT_FALSE(intact.values.empty());
    for (const Damage& d : Damages()) {
      SCOPED_TRACE(d.name);
      // Split afresh for each damage, so damages never add up.
      std::vector<std::string> lines = Split_Lines(r.text);
      d.apply(lines, r.line);
      std::string text;
      for (const auto& l : lines) text += l + "\n";
      const Outcome o = Run(r, text);
      if (!o.refused) {
        // Passing over the damage is allowed in two cases only: a line without numbers, or an
        // added number where the layout has room for it.
        EXPECT_TRUE(d.blank_like || (d.extra && r.further_column)) << "read without a word:\n" << text;
        // Exact equality is intended, as both runs convert the same text. A NaN among the values
        // fails here too, since NaN does not equal itself.
        EXPECT_EQ(o.values, intact.values) << text;
        continue;
      }
      EXPECT_NE(o.message.find(r.file), std::string::npos) << o.message;
      // For an inserted line this is the number of the inserted line, not of the intact line it
      // displaced.
      EXPECT_NE(o.message.find("line " + std::to_string(r.line)), std::string::npos) << o.message << text;
      // the run time's own stop never speaks for the reader
      EXPECT_EQ(o.message.find("runtime error"), std::string::npos) << o.message;
    }
  }
}

// The list-directed reads of the engine, by source file: the readers of
// outside files above (by row), and the verdict on every other one.
struct Source_Reads {
  // Path from the source root with forward slashes; it is the key matched against the scanned
  // files, so each file may have one entry only.
  const char* file;
  // Number of calls in the source text, not of reads at run time: a call inside a loop counts
  // once.
  int calls;
  // Written for the reader of the table; the test does not check it.
  const char* verdict;
};

const Source_Reads Engine_Reads[] = {
    // readers of outside files: rows above
    {"engine/input/reflection_generation.cpp", 14,
     "rows: integrated intensities, reflection list (the superspace list reads its lines the same way; "
     "reflection_generation_test covers it)"},
    {"engine/input/laue_data.cpp", 4, "row: Laue intensities"},
    {"engine/input/pattern_reader.cpp", 5,
     "the data layouts: pattern_reader_test's table of every layout x the damaged lines covers them"},
    {"engine/input/instrumental_resolution.cpp", 2, "row: resolution file"},
    {"engine/listing/listing_conditions.cpp", 3, "rows: intensity-correction table and coefficients"},
    {"engine/listing/listing_background.cpp", 4, "rows: background files, additional background profiles"},
    {"engine/listing/listing_variances.cpp", 3, "row: variance-correction table"},
    {"engine/listing/listing_data_stage.cpp", 1, "row: incident spectrum of a Laue pattern"},
    {"engine/profiles/profile_shapes.cpp", 3, "row: numerical profile"},
    // reads of something else
    {"engine/input/profile_points_file.cpp", 4,
     "the profile-points file the engine writes: an entry runs over lines by its layout, its items counted before "
     "the read, the writer's further items not read"},
    {"engine/output/output_driver.cpp", 1, "the head of a data file the data reader has read and checked already"},
    {"engine/output/mode_structures.cpp", 1, "a record the engine itself built"},
    {"engine/app/sequential_mode.cpp", 3, "command-line words and console answers"},
    {"engine/run/dimension_file.cpp", 1, "the value between = and ! of a dimension-file line, range-checked"},
    {"engine/input/control_file_atom_labels.cpp", 1, "a number inside an atom label"},
    {"engine/input/control_file_laue.cpp", 1, "control file: the number after a keyword of a line the control reader read"},
    {"engine/input/control_file_modes.cpp", 3, "control file: numbers after a keyword of a line the control reader read"},
    {"engine/input/control_file_patterns.cpp", 1, "control file: the number after a keyword of a line the control reader read"},
    {"engine/input/control_file_phase_header.cpp", 9, "control file: numbers after keywords of the phase's command lines"},
    {"engine/input/control_file_phase_symmetry.cpp", 3, "control file: numbers of the symmetry lines"},
    {"engine/input/control_file_profile.cpp", 3, "control file: cell and superspace numbers of command lines"},
    {"engine/input/control_file_reader.cpp", 7, "control file: the head lines, weights and the plot range"},
    {"engine/input/symmetry_code_constraints.cpp", 3, "control file: numbers of the constraint words"},
    {"engine/listing/listing_constraints.cpp", 1, "control file: the value after a mark of a constraint text"},
    {"engine/listing/listing_phases.cpp", 2, "control file: the atom numbers of a local-axes command"},
    {"engine/output/spin_density_map.cpp", 1, "control file: the grid after NN_GRID of a command line"},
    {"engine/output/structure_files.cpp", 1, "control file: the numbers after MULTCELL of the cell remark"},
};

// Compares source text with the table in both directions, so a new call, a removed call and an
// entry whose file has no calls left each fail.
TEST(List_Read_Sources, EveryListDirectedReadOfTheEngineHasARowOrAVerdict) {
  const std::filesystem::path root = std::filesystem::path(MORVELAN_SOURCE_DIR) / "engine";
  // A new list-reading function has to be added here, or its calls go uncounted.
  const std::vector<std::string> calls = {"read_list_ios",    "read_list",     "list_has_more_values",
                                          "read_line_values", "read_line_all", "read_numbers_over_lines"};
  // the calls of the line: a name not inside a longer one, then "("
  const auto count_calls = [&calls](const std::string& line) {
    const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    int n = 0;
    for (const std::string& name : calls)
      for (size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + 1)) {
        const size_t end = line.find_first_not_of(' ', at + name.size());
        // In "rt::read_list_ios(" the name read_list is followed by "_" and not counted, while
        // read_list_ios is; in "my_read_list(" the "_" before the name rules it out. Blanks before
        // the parenthesis are accepted.
        if ((at == 0 || !word(line[at - 1])) && end != std::string::npos && line[end] == '(') ++n;
      }
    return n;
  };
  std::map<std::string, int> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = e.path().string();
    // Headers and test sources are left out; only the engine's own .cpp files need an entry.
    if (!e.is_regular_file() || e.path().extension() != ".cpp" || path.find("/tests/") != std::string::npos) continue;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      // Cuts the comment off, so a call merely mentioned there does not count. A line without "//"
      // stays whole, because substr accepts npos as its length.
      line = line.substr(0, line.find("//"));
      if (const int n = count_calls(line); n > 0) found[std::filesystem::relative(e.path(), MORVELAN_SOURCE_DIR).string()] += n;
    }
  }
  std::map<std::string, int> listed;
  for (const Source_Reads& s : Engine_Reads) listed[s.file] = s.calls;
  // A file without an entry is compared with 0 and fails, as n is at least 1 here. The count is
  // asked first because operator[] would add the missing file to the table.
  for (const auto& [file, n] : found)
    EXPECT_EQ(listed.count(file) ? listed[file] : 0, n)
        << file << ": a list-directed read was added or removed; give it a row in the reader table (a reader of an "
                   "outside file, under rt::read_line_values) or a verdict here";
  // Catches the opposite case, an entry left behind after the file lost its last call, was renamed
  // or was removed.
  for (const auto& [file, n] : listed) EXPECT_TRUE(found.count(file)) << file << " reads no list any more";
}

}  // namespace
}  // namespace brovenix::testing
