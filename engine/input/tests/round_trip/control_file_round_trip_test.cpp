// Every control file the project ships (the reader's fixtures and the example
// jobs, found on disk so that a new example joins by itself) goes through
// read, write, read, write, read:
// - the two written texts are equal byte for byte;
// - the state after the first read and after the second (read from the
//   writer's text) agree field by field on every problem store, integers,
//   logicals and texts exactly, reals to the written precision (the writer
//   rounds to its formats' decimals, so the first write may round what the
//   user typed with more digits: see Same_To_Written_Precision);
// - the state after the second and third read agree exactly, records too
//   (what the writer wrote once is a fixed point of write and read);
// - the number of refined parameters and every code word survive.
// Each read is followed by the decoding of the codes that a run makes before
// its first cycle (automatic numbering), and the writer encodes them again,
// as at the end of a run. The stores compared are those of the store
// registry; module states outside it are not.
#include <glob.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/brovenix_codes.h"
#include "engine/input/control_file_lines.h"
#include "engine/input/control_file_reader.h"
#include "engine/input/control_file_writer.h"
#include "engine/input/tests/input_test_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/engine_error_state.h"
#include "engine/run/job_names.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_mode.h"
#include "engine/run/sequential_settings.h"
#include "engine/run/store_registry.h"
#include "runtime/array.h"
#include "runtime/console.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix::testing {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// A dump of the problem stores: every element of every field of the store
// registry, numbers as double and texts as written, with the field's bounds
// so that a difference can be named by its indices. Records have no generic
// element access; they keep the registry's snapshot (exact comparison).

struct Field_Dump {
  const Store_Field* field = nullptr;
  std::vector<std::pair<rt::index_t, rt::index_t>> bounds;  // per dimension, empty: scalar
  std::vector<double> numbers;
  std::vector<std::string> texts;
  bool real = false;  // real or double elements (compared to the written precision)
  bool allocated = true;
  Slice_Compare snapshot;  // records only
};

// Bounds of a fixed array from the registry's extents text ("1:400,pattern").
std::vector<std::pair<rt::index_t, rt::index_t>> fixed_bounds(const std::string& extents) {
  std::vector<std::pair<rt::index_t, rt::index_t>> b;
  std::stringstream in(extents);
  std::string d;
  while (std::getline(in, d, ',')) {
    if (d == "pattern") b.emplace_back(1, Max_Patterns);
    else if (d == "phase") b.emplace_back(1, Max_Phases);
    else if (d == "atom") b.emplace_back(1, Max_Atoms);
    else {
      const size_t colon = d.find(':');
      b.emplace_back(std::stol(d.substr(0, colon)), std::stol(d.substr(colon + 1)));
    }
  }
  return b;
}

template <class T>
void take(Field_Dump& d, const T* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if constexpr (std::is_same_v<T, std::string>) d.texts.push_back(p[i]);
    else d.numbers.push_back(static_cast<double>(p[i]));
  }
  d.real = std::is_floating_point_v<T>;
}

template <class T, int R>
void take_allocatable(Field_Dump& d) {
  const auto& a = *static_cast<const rt::Array<T, R>*>(d.field->address);
  d.allocated = a.allocated();
  if (!a.allocated()) return;
  for (int k = 1; k <= R; ++k) d.bounds.emplace_back(a.lbound(k), a.ubound(k));
  take(d, a.data(), static_cast<size_t>(a.size()));
}

template <class T>
bool take_typed(Field_Dump& d) {
  const Store_Field& f = *d.field;
  switch (f.kind) {
    case Field_Kind::Scalar:
      take(d, static_cast<const T*>(f.address), 1);
      return true;
    case Field_Kind::Fixed:
      d.bounds = fixed_bounds(f.extents);
      take(d, static_cast<const T*>(f.values()), static_cast<size_t>(f.elements()));
      return true;
    case Field_Kind::Allocatable:
      switch (f.rank) {
        case 1: take_allocatable<T, 1>(d); return true;
        case 2: take_allocatable<T, 2>(d); return true;
        case 3: take_allocatable<T, 3>(d); return true;
        case 4: take_allocatable<T, 4>(d); return true;
        case 5: take_allocatable<T, 5>(d); return true;
        default: return false;
      }
  }
  return false;
}

std::vector<Field_Dump> Dump_Stores() {
  std::vector<Field_Dump> dump;
  for (const Store_Field& f : Store_Registry()) {
    Field_Dump d;
    d.field = &f;
    const std::string& e = f.element;
    bool taken = true;
    if (e == "integer") taken = take_typed<int32_t>(d);
    else if (e == "real") taken = take_typed<float>(d);
    else if (e == "double") taken = take_typed<double>(d);
    else if (e == "logical") taken = take_typed<bool>(d);
    else if (e == "byte") taken = take_typed<int8_t>(d);
    else if (e == "long") taken = take_typed<int64_t>(d);
    else if (e.starts_with("text(")) taken = take_typed<std::string>(d);
    else if (e.starts_with("opaque")) continue;  // addresses of records built anew by each read
    else if (e.starts_with("record")) d.snapshot = f.snapshot ? f.snapshot() : Slice_Compare{};
    else taken = false;
    EXPECT_TRUE(taken) << "no dump for " << f.group << "." << f.name << " (" << e << ", rank " << f.rank << ")";
    dump.push_back(std::move(d));
  }
  return dump;
}

// The indices of element i of a column-major block.
std::string element_name(const Field_Dump& d, size_t i) {
  std::string s = d.field->group + "." + d.field->name;
  if (d.bounds.empty()) return s;
  s += "(";
  for (size_t k = 0; k < d.bounds.size(); ++k) {
    const auto [lo, hi] = d.bounds[k];
    const size_t ext = static_cast<size_t>(hi - lo + 1);
    s += (k ? "," : "") + std::to_string(lo + static_cast<rt::index_t>(i % ext));
    i /= ext;
  }
  return s + ")";
}

// Reals agree to the written precision: the writer's formats keep at least
// five significant digits (F and E descriptors of four to six decimals for
// values, two for code words), so a value that went through one write may
// move by half a unit of its fifth significant digit and no more; a smaller
// absolute step covers values near zero written with fixed decimals.
bool Same_To_Written_Precision(double a, double b) {
  if (a == b) return true;
  return std::abs(a - b) <= std::max(5e-5 * std::max(std::abs(a), std::abs(b)), 5e-6);
}

// The elements that differ between two dumps (at most three per field);
// reals exactly or to the written precision. Records are compared, exactly,
// between their snapshot in the first dump and the live stores.
std::vector<std::string> Differences(const std::vector<Field_Dump>& then, const std::vector<Field_Dump>& now,
                                     bool exact_reals) {
  std::vector<std::string> out;
  for (size_t k = 0; k < then.size(); ++k) {
    const Field_Dump& a = then[k];
    const Field_Dump& b = now[k];
    const std::string name = a.field->group + "." + a.field->name;
    if (a.snapshot) {
      if (exact_reals && !a.snapshot(0, 0, 0)) out.push_back(name + " (record)");
      continue;
    }
    if (a.allocated != b.allocated || a.bounds != b.bounds) {
      out.push_back(name + " (allocation or bounds)");
      continue;
    }
    int shown = 0;
    for (size_t i = 0; i < a.texts.size() && shown < 3; ++i)
      if (rt::trim(a.texts[i]) != rt::trim(b.texts[i])) {
        out.push_back(element_name(a, i) + ": '" + rt::trim(a.texts[i]) + "' -> '" + rt::trim(b.texts[i]) + "'");
        ++shown;
      }
    // Element 0 of VALX and SVALX is scratch: the automatic numbering parks
    // the values of unnumbered slots there.
    const size_t first = a.field->name == "VALX" || a.field->name == "SVALX" ? 1 : 0;
    for (size_t i = first; i < a.numbers.size() && shown < 3; ++i) {
      const double x = a.numbers[i], y = b.numbers[i];
      const bool same = (std::isnan(x) && std::isnan(y)) || x == y ||
                        (a.real && !exact_reals && Same_To_Written_Precision(x, y));
      if (!same) {
        std::ostringstream s;
        s.precision(9);
        s << element_name(a, i) << ": " << x << " -> " << y;
        out.push_back(s.str());
        ++shown;
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------------------

std::string Read_Text(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder of further control files for a campaign (damaged or rewritten
// files made by a tool, one job to a folder, the job's data beside it):
// every <folder>/*/*.pcr joins the table as a case named extra_... . No test
// of the build sets it.
const char* const Extra_Folder_Variable = "ROUND_TRIP_EXTRA_FOLDER";

fs::path Extra_Folder() {
  const char* folder = std::getenv(Extra_Folder_Variable);
  if (!folder || !*folder) return {};
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

bool Extra_Control_File(const fs::path& file) {
  return !Extra_Folder().empty() && file.parent_path().parent_path() == Extra_Folder();
}

// Every control file the project ships, fixtures first, then the extra ones.
std::vector<fs::path> Shipped_Control_Files() {
  std::vector<fs::path> files;
  std::vector<std::string> patterns = {std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/*.pcr",
                                       std::string(MORVELAN_SOURCE_DIR) + "/examples/*/*.pcr"};
  if (!Extra_Folder().empty()) patterns.push_back(Extra_Folder().string() + "/*/*.pcr");
  for (const std::string& pattern : patterns) {
    glob_t g{};
    if (::glob(pattern.c_str(), 0, nullptr, &g) == 0)
      for (size_t i = 0; i < g.gl_pathc; ++i) files.emplace_back(g.gl_pathv[i]);
    ::globfree(&g);
  }
  return files;
}

// The items of each line of a control file that is not a comment, one blank
// apart (how far a name is moved off its number is no value). The names of
// the data files are left out: the test names the data as its harness finds
// it, with the extension, where a run keeps the name its command line gave.
std::vector<std::string> Value_Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  bool data_names = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("!")) {
      data_names = line.starts_with("!File names of data");
      continue;
    }
    if (data_names) continue;
    std::istringstream items(line);
    std::string joined;
    for (std::string item; items >> item;) joined += (joined.empty() ? "" : " ") + item;
    lines.push_back(joined);
  }
  return lines;
}

class Control_File_Round_Trip_Test : public Codes_Folder_Test {
 protected:
  void TearDown() override {
    DEALLOC_ARRAYS();
    CONTROL_FILE_WRITER.reset();
    Codes_Folder_Test::TearDown();
  }

  // The state a run starts from, with the job named as its command line
  // names it (the code, and the data file of the same name).
  void Fresh_State(const fs::path& control) {
    DEALLOC_ARRAYS();
    Reset_Code_State();
    Run_Mode.reset();
    SEQUENTIAL_SETTINGS.reset();
    JOB_NAMES.reset();
    Engine_Error_State.reset();
    CONTROL_FILE_WRITER.reset();
    const std::string code = control.stem().string();
    JOB_NAMES.CODFIL = rt::fit(code, Name_Length);
    JOB_NAMES.DATA_FILE(1) = rt::fit(code, Name_Length);
    const bool only_int = !fs::exists(code + ".dat") && fs::exists(code + ".int");
    JOB_NAMES.DATA_EXT(1) = rt::fit(only_int ? ".int" : ".dat", Extension_Length);
  }

  // Reads the control file as a run does (left open on unit 1); false with a
  // failure when the reader refused it (without one when the refusal is
  // allowed: the first read of a damaged file).
  bool Read(const fs::path& control, const std::string& stage, bool may_refuse = false) {
    Fresh_State(control);
    rt::open(pcr::Control_Unit, rt::Open{.file = control.string(), .status = rt::Status::Old});
    rt::ConsoleCapture console;
    try {
      READ_PCR();
    } catch (const rt::Stop&) {
      // The reader stops the run at a file it cannot use.
      rt::close(pcr::Control_Unit);
      if (!may_refuse) ADD_FAILURE() << stage << ": the reader stopped\n" << console.out();
      return false;
    }
    // The run decodes the codes (numbering the automatic ones) before it
    // starts; the writer encodes them again.
    if (zorl::Line_Reader_State.status == 0 && !Engine_Error_State.flag) MOD_CODES();
    const auto& L = zorl::Line_Reader_State;
    if (may_refuse && (L.status != 0 || Engine_Error_State.flag)) {
      rt::close(pcr::Control_Unit);
      return false;
    }
    EXPECT_EQ(L.status, 0) << stage << ": " << rt::trim(L.message_lines(1)) << "\n" << console.out();
    EXPECT_FALSE(Engine_Error_State.flag) << stage << ": " << Engine_Error_State.message;
    return L.status == 0 && !Engine_Error_State.flag;
  }

  // Writes the control file back as the end of a run does, after a run
  // whose chi-square stayed as the file gave it; the text written. A file
  // that asks for no rewrite (Pcr 0) is written here as <code>.new (Pcr 2,
  // the flag it then carries). A <code>.new is then taken as the control
  // file, as the user does to go on from it.
  std::string Write(const fs::path& control) {
    rt::ConsoleCapture console;
    if (PATTERN_SETTINGS.Pcr == 0) PATTERN_SETTINGS.Pcr = 2;
    // 1E8 is the reader's mark of a file that gives no chi-square; any other
    // value (a diverged run's too) is the file's own.
    const float chi2 = PATTERN_SETTINGS.Chi2_Previous;
    CONTROL_FILE_WRITER.Global_Chi2 = chi2 != 1.0e8f ? chi2 : 0.0f;
    WRITE_PCR();
    rt::close(pcr::Control_Unit);
    EXPECT_FALSE(CONTROL_FILE_WRITER.Written_File.empty()) << console.out();
    if (CONTROL_FILE_WRITER.Written_File != control) fs::rename(CONTROL_FILE_WRITER.Written_File, control);
    return Read_Text(control);
  }
};

// The number of refined parameters and every code word (atom, phase and
// pattern slots): what the first read found must be there after the second.
std::vector<std::string> Lost_Codes(const std::vector<Field_Dump>& then, const std::vector<Field_Dump>& now) {
  std::vector<std::string> out;
  for (size_t k = 0; k < then.size(); ++k) {
    const std::string& name = then[k].field->name;
    if (name != "N_Refined" && name != "ATOM_CODE" && name != "PHASE_CODE" && name != "PATTERN_CODES") continue;
    for (size_t i = 0; i < then[k].numbers.size(); ++i)
      if (!Same_To_Written_Precision(then[k].numbers[i], now[k].numbers[i])) {
        std::ostringstream s;
        s << element_name(then[k], i) << ": " << then[k].numbers[i] << " -> " << now[k].numbers[i];
        out.push_back(s.str());
      }
  }
  return out;
}

// What the writer changes on purpose, checked one by one and then put back
// so that the field-by-field comparison sees everything else.
struct By_Design {
  bool single_layout = false;
  int32_t pcr = 0, aut = 0, refined = 0, cry = 0;
  std::vector<int32_t> irf;              // (phase, pattern) of phases 1..Nph, patterns 1..NPATT
  std::vector<float> lim_dvx, lim_vx;    // the limits' steps and step flags
  std::vector<int32_t> lim_jpout;        // and boundary conditions
  std::vector<std::array<float, 3>> range;  // Thmin, Step, Thmax of each pattern
  std::vector<bool> integrated;

  static By_Design Now() {
    const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
    const REFINED_PARAMETER_ARRAYS_Type& R = REFINED_PARAMETER_ARRAYS;
    By_Design d;
    d.single_layout = s.Single_Pattern_Layout;
    d.pcr = s.Pcr;
    d.aut = s.Aut_Flag;
    d.refined = RUN_ARRAYS.N_Refined;
    d.cry = s.Cry;
    for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph)
      for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k) d.irf.push_back(PHASE_PATTERN_PARAMETERS.Irf(ph, k));
    if (R.LIM_DVX.allocated()) {
      d.lim_dvx.assign(R.LIM_DVX.begin(), R.LIM_DVX.end());
      d.lim_vx.assign(R.LIM_VX.begin(), R.LIM_VX.end());
      d.lim_jpout.assign(R.LIM_JPOUT.begin(), R.LIM_JPOUT.end());
    }
    for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k) {
      d.range.push_back({s.Thmin(k), s.Step(k), s.Thmax(k)});
      d.integrated.push_back(JOB_NAMES.INT_PATTERN(k));
    }
    return d;
  }

  // After the second read: each change that the writer makes on purpose is
  // there, and the state is put back as the first read left it.
  void Check_And_Undo(bool comm_title) const {
    PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
    REFINED_PARAMETER_ARRAYS_Type& R = REFINED_PARAMETER_ARRAYS;
    // The single-pattern layout is kept only for a title that begins with
    // "COMM"; any other file is written in the multi-pattern layout.
    EXPECT_EQ(s.Single_Pattern_Layout, single_layout && comm_title);
    s.Single_Pattern_Layout = single_layout;
    // Written here as <code>.new when the file asked for no rewrite.
    EXPECT_EQ(s.Pcr, pcr == 0 ? 2 : pcr);
    s.Pcr = pcr;
    // A profile-matching phase (Jbt 2) is written with Irf 2; one that had
    // Irf 0 turns the automatic numbering off and the parameter count to 0.
    bool jbt2_irf0 = false;
    size_t n = 0;
    for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph)
      for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k, ++n) {
        int32_t& now = PHASE_PATTERN_PARAMETERS.Irf(ph, k);
        const bool jbt2 = PHASE_SETTINGS.Jbt(ph) == 2 || PHASE_SETTINGS.Jbt(ph) == -2;
        if (jbt2 && PHASE_PATTERN_PARAMETERS.Phase_Contribution(ph, k) != 0 && !single_layout_kept(comm_title)) {
          EXPECT_EQ(now, 2) << "phase " << ph << " pattern " << k;
          jbt2_irf0 = jbt2_irf0 || (PHASE_SETTINGS.Jbt(ph) == 2 && irf[n] == 0);
          now = irf[n];
        }
      }
    if (aut && jbt2_irf0) {
      EXPECT_FALSE(s.Aut_Flag);
      EXPECT_EQ(s.Aut, 0);
      EXPECT_EQ(RUN_ARRAYS.N_Refined, 0);
      s.Aut_Flag = true;
      s.Aut = 1;
      RUN_ARRAYS.N_Refined = refined;
    }
    // Steps, step flags and boundary conditions of the limits belong to
    // annealing and single-crystal runs; the plain form writes none.
    if (std::abs(cry) <= 2 && R.LIM_DVX.allocated()) {
      for (int32_t i = 1; i <= static_cast<int32_t>(R.LIM_DVX.size()); ++i) {
        EXPECT_EQ(R.LIM_DVX(i), 0.0f);
        EXPECT_EQ(R.LIM_VX(i), 0.0f);
        EXPECT_EQ(R.LIM_JPOUT(i), 0);
        R.LIM_DVX(i) = lim_dvx[static_cast<size_t>(i - 1)];
        R.LIM_VX(i) = lim_vx[static_cast<size_t>(i - 1)];
        R.LIM_JPOUT(i) = lim_jpout[static_cast<size_t>(i - 1)];
      }
    }
    // An integrated-intensity pattern has no range line in the multi-pattern
    // layout (a Laue pattern takes its range from its own block): its range
    // is back at the initial values.
    for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k) {
      if (!integrated[static_cast<size_t>(k - 1)] || s.Uni(k) == 10 || single_layout_kept(comm_title)) continue;
      EXPECT_EQ(s.Thmin(k), 1.0f);
      EXPECT_EQ(s.Step(k), 0.02f);
      EXPECT_EQ(s.Thmax(k), 150.0f);
      s.Thmin(k) = range[static_cast<size_t>(k - 1)][0];
      s.Step(k) = range[static_cast<size_t>(k - 1)][1];
      s.Thmax(k) = range[static_cast<size_t>(k - 1)][2];
    }
  }
  bool single_layout_kept(bool comm_title) const { return single_layout && comm_title && RUN_ARRAYS.NPATT == 1; }
};

class Shipped_Control_File : public Control_File_Round_Trip_Test,
                             public ::testing::WithParamInterface<fs::path> {
 protected:
  // A text written from a file of the extra folder stays beside that file
  // (<code>.<test>.<what>), for the campaign that reads its findings.
  const std::string& Keep(const std::string& text, const std::string& what) const {
    if (Extra_Control_File(GetParam())) {
      const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
      std::ofstream(GetParam().parent_path() / (GetParam().stem().string() + "." + test.substr(0, test.find('/')) + "." + what),
                    std::ios::binary)
          << text;
    }
    return text;
  }
  void TearDown() override {
    // The test's folder is named after the test, whose parameterised name
    // holds a "/": the folder above it is left empty and goes too.
    const fs::path folder = fs::current_path();
    Control_File_Round_Trip_Test::TearDown();
    std::error_code ec;
    if (folder.parent_path().filename().string().starts_with("engineinput_"))
      fs::remove(folder.parent_path(), ec);  // only when empty
  }
};

// The job in a copy of its folder (data, resolution and pattern files the
// reader looks for), in the test's own folder; the control file's name there.
fs::path Copy_Job(const fs::path& source) {
  const fs::path home = fs::current_path();
  fs::copy(source.parent_path(), home, fs::copy_options::recursive);
  // Data files that a run has beside it but the source tree does not (the
  // fixtures' names, the generated data of sic-zn, the simulated intensities
  // that fesi_ref refines): the reader only asks that they exist.
  const std::string code = source.stem().string();
  if (!fs::exists(code + ".dat") && !fs::exists(code + ".int")) std::ofstream(code + ".dat") << "x";
  if (source.parent_path().filename() == "fixtures" || Extra_Control_File(source))
    for (const char* name : {"data.dat", "data1.dat", "data2.int"})
      if (!fs::exists(name)) std::ofstream(name) << "x";
  std::ofstream("brovenix.dim") << "MaxPOINT = 20000 ! points\nMaxREFLX = 5000 ! reflections\n"
                                << "MaxPARAM = 600 ! parameters\nMaxOVERL = 500 ! overlaps\n";
  return source.filename();
}

TEST_P(Shipped_Control_File, SurvivesWriteAndRead) {
  const fs::path control = Copy_Job(GetParam());
  const bool comm_title = Read_Text(control).starts_with("COMM");

  // A damaged file of a campaign that the reader stops at is no round-trip fault.
  const bool extra = Extra_Control_File(GetParam());
  if (!Read(control, "first read", extra)) {
    if (extra) {
      GTEST_SKIP() << "refused by the reader";
    }
    return;
  }
  const std::vector<Field_Dump> read1 = Dump_Stores();
  const By_Design before = By_Design::Now();
  const std::string original = Read_Text(control);
  const std::string write1 = Keep(Write(control), "write1");
  // A file that the engine rewrote at the end of a run (a campaign marks its
  // folder with a file REWRITE) is written again as the engine wrote it: the
  // reader took every value as the writer meant it. Comment lines carry the
  // run's R-factors and are left out.
  if (extra && fs::exists(GetParam().parent_path() / "REWRITE")) {
    EXPECT_EQ(Value_Lines(write1), Value_Lines(original));
  }

  if (!Read(control, "second read")) return;
  before.Check_And_Undo(comm_title);
  const std::vector<Field_Dump> read2 = Dump_Stores();
  EXPECT_EQ(Differences(read1, read2, false), std::vector<std::string>{});
  EXPECT_EQ(Lost_Codes(read1, read2), std::vector<std::string>{});

  // The second read again, untouched, is the state the second write starts from.
  if (!Read(control, "second read")) return;
  const std::vector<Field_Dump> again = Dump_Stores();
  const std::string write2 = Keep(Write(control), "write2");
  EXPECT_EQ(write1, write2);

  if (!Read(control, "third read")) return;
  EXPECT_EQ(Differences(again, Dump_Stores(), true), std::vector<std::string>{});
  rt::close(pcr::Control_Unit);
}

// Extreme but legal values with a given number of decimals (no more than
// the writer's field keeps, so that the written digits are the value): the
// ends of the range, values just below a decade (99.9999, 999.9999: a fixed
// field's classic overflow), and magnitudes drawn evenly over the decades.
class Extreme_Values {
 public:
  explicit Extreme_Values(const std::string& seed) : random_(static_cast<uint32_t>(std::hash<std::string>{}(seed))) {}
  float operator()(double lo, double hi, int decimals) {
    const double unit = std::pow(10.0, -decimals);
    std::vector<double> special = {lo, hi};
    for (double decade = 10.0; decade <= 1.0e9; decade *= 10.0)
      for (double v : {decade - unit, unit - decade})
        if (v >= lo && v <= hi) special.push_back(v);
    double v = 0.0;
    if (std::uniform_int_distribution<int>(0, 2)(random_) == 0) {
      v = special[std::uniform_int_distribution<size_t>(0, special.size() - 1)(random_)];
    } else {
      const double top = std::max(std::abs(lo), std::abs(hi));
      v = std::pow(10.0, std::uniform_real_distribution<double>(-decimals, std::log10(top))(random_));
      if (lo < 0.0 && std::uniform_int_distribution<int>(0, 1)(random_) == 1) v = -v;
      v = std::clamp(v, lo, hi);
    }
    return static_cast<float>(std::round(v / unit) * unit);
  }

 private:
  std::mt19937 random_;
};

// Every value the randomisation set, with its name, for the comparison after
// the read-back.
struct Set_Value {
  std::string name;
  float* where;
  float value;
};
struct Set_Integer {
  std::string name;
  int32_t* where;
  int32_t value;
};
struct Randomised {
  std::vector<Set_Value> reals;
  std::vector<Set_Integer> integers;
};

// The last slot the writer writes for the form factor of an atom of the
// species given (the reader takes seven to a line, so a line the writer
// ends early reads its other slots as zero), and the number of integers it
// writes for an orbital record (0: no record).
std::pair<int32_t, int32_t> Written_Form_Factor(const std::string& species) {
  if (species == "MULT") return {50, 6};
  if (species == "DIPO") return {32, 2};
  if (species == "QUAD") return {29, 2};
  if (species == "HXAP") return {33, 2};
  if (species == "DISP") return {28, 3};
  return {32, 0};
}

// The form-factor slots of an atom of a crystal and magnetic phase and its
// orbital record (exponents, radial models, the angle and axis of its local
// frame) within what the reader takes.
void Randomise_Form_Factor(int32_t a, Extreme_Values& pick, Randomised& set) {
  ATOM_ARRAYS_Type& at = ATOM_ARRAYS;
  const auto [last, integers] = Written_Form_Factor(rt::fit(at.Typ(a), 4));
  const std::string tag = "atom " + std::to_string(a) + " ";
  for (int32_t k = 19; k <= last; ++k) {
    float& v = at.ATOM_PAR(a, k);
    v = pick(-99999.0, 99999.0, 5);
    set.reals.push_back({tag + "slot " + std::to_string(k), &v, v});
  }
  const int32_t r = at.ORBITAL_INDEX(a);
  if (integers == 0 || r < 1 || r > at.N_ORBITAL_RECORD) return;
  Orbital_Record& o = at.ORBITAL_RECORD(r);
  for (int32_t i = 1; i <= integers; ++i) {
    o.Integers(i) = static_cast<int32_t>(pick(-9999.0, 99999.0, 0));
    set.integers.push_back({tag + "record integer " + std::to_string(i), &o.Integers(i), o.Integers(i)});
  }
  if (o.Text_Flag != 0) return;
  o.Reals(1) = pick(-360.0, 360.0, 4);
  // An axis of no length reads back as the c axis: one component at least is kept away from zero.
  for (int32_t i = 2; i <= 4; ++i) o.Reals(i) = pick(-999.0, 999.0, 4);
  if (std::fabs(o.Reals(4)) < 1.0f) o.Reals(4) = 1.0f;
  for (int32_t i = 1; i <= 4; ++i) set.reals.push_back({tag + "frame " + std::to_string(i), &o.Reals(i), o.Reals(i)});
}

// Randomises the values of the blocks whose fields overflowed, each within
// what the reader takes as given: atom Biso, occupancies and moments; scale,
// widths and asymmetry of constant-wavelength patterns; background heights;
// Wdt and Cthm of a wavelength line that no resolution file overrides;
// form factors and orbital records of crystal and magnetic atoms.
Randomised Randomise_Values(Extreme_Values& pick) {
  Randomised set;
  const auto put = [&](const std::string& name, float& where, float value) {
    where = value;
    set.reals.push_back({name, &where, value});
  };
  PHASE_SETTINGS_Type& p = PHASE_SETTINGS;
  PHASE_PATTERN_PARAMETERS_Type& q = PHASE_PATTERN_PARAMETERS;
  PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  ATOM_ARRAYS_Type& at = ATOM_ARRAYS;
  int32_t atom = 0;
  for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph) {
    const int32_t jbt = p.Jbt(ph);
    const bool plain_atoms = jbt == 0 || jbt == 1 || jbt == -1 || jbt == 10 || jbt == -10;
    for (int32_t n = 1; n <= p.Nat(ph); ++n) {
      const int32_t a = ++atom;
      if (!plain_atoms || a > Max_Atoms) continue;
      const std::string tag = "atom " + std::to_string(a) + " slot ";
      put(tag + "4", at.ATOM_PAR(a, 4), pick(0.0, 999.0, 4));  // within the range of Biso
      put(tag + "5", at.ATOM_PAR(a, 5), pick(0.0, 99.0, 4));
      if (jbt == 1 || jbt == -1)
        for (int32_t m = 6; m <= 8; ++m) put(tag + std::to_string(m), at.ATOM_PAR(a, m), pick(-99.0, 99.0, 3));
      const int32_t nt = at.N_t(a);
      if ((jbt == 10 || jbt == -10) && (nt == 4 || nt == 5 || nt == -5)) Randomise_Form_Factor(a, pick, set);
    }
    for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k) {
      if (q.Phase_Contribution(ph, k) == 0 || Integrated_For_Phase(ph, k) || s.Uni(k) != 0) continue;
      const std::string tag = "phase " + std::to_string(ph) + " pattern " + std::to_string(k);
      put(tag + " scale", q.PHASE_PAR(ph, 1, k), pick(0.001, 9999.0, 3));
      for (int32_t slot : {3, 4, 5, 15, 16})
        put(tag + " slot " + std::to_string(slot), q.PHASE_PAR(ph, slot, k), pick(-999.0, 999.0, 4));
      for (int32_t slot : {14, 35, 36, 37})
        put(tag + " slot " + std::to_string(slot), q.PHASE_PAR(ph, slot, k), pick(-99.0, 99.0, 4));
    }
  }
  for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k) {
    if (JOB_NAMES.INT_PATTERN(k) || s.Cry != 0) continue;
    const std::string tag = "pattern " + std::to_string(k);
    if (s.Nba(k) >= 2)
      for (int32_t i = 1; i <= std::min(s.Nba(k), 300); ++i)
        put(tag + " background " + std::to_string(i), s.PATTERN_PARAMS(13 + i, k), pick(0.0, 1.0e9, 2));
    if (s.Res(k) != 0 || s.Uni(k) != 0) continue;
    put(tag + " Cthm", s.Cthm(k), pick(0.0, 1.0, 4));  // a cos^2, as the reader's range has it
    put(tag + " Wdt", s.Wdt(k), pick(3.0, 999.0, 4));  // the reader makes a smaller one 3
  }
  // the convergence setting, to its own digits (0.005 is not 0.00)
  put("Eps", s.Eps, pick(0.001, 99.0, 4));
  return set;
}

// Read, randomise, write, read, write: the values that the writer's fields
// could not hold before (in every block of every shipped file that has them)
// are written whole and read back to the written digits: each randomised
// value is read back exactly, the rest of the state is as it was to the
// written precision field by field (a value that ran into its neighbour
// shifts every value after it), the file is replaced (nothing went to
// <code>.new), and writing the state read back gives the same text again.
TEST_P(Shipped_Control_File, ExtremeValuesReadBackToTheirDigits) {
  const fs::path control = Copy_Job(GetParam());
  const bool comm_title = Read_Text(control).starts_with("COMM");
  const bool extra = Extra_Control_File(GetParam());
  if (!Read(control, "first read", extra)) {
    if (extra) {
      GTEST_SKIP() << "refused by the reader";
    }
    return;
  }
  Extreme_Values pick(control.string());
  const Randomised set = Randomise_Values(pick);
  const std::vector<Field_Dump> randomised = Dump_Stores();
  const By_Design before = By_Design::Now();
  const std::string write1 = Keep(Write(control), "write1");
  EXPECT_EQ(CONTROL_FILE_WRITER.Unfit_Values, std::vector<std::string>{}) << write1;

  if (!Read(control, "read of the randomised values")) {
    ADD_FAILURE() << write1;
    return;
  }
  for (const Set_Value& v : set.reals) EXPECT_EQ(*v.where, v.value) << v.name << "\n" << write1;
  for (const Set_Integer& v : set.integers) EXPECT_EQ(*v.where, v.value) << v.name << "\n" << write1;
  before.Check_And_Undo(comm_title);
  // The refined-parameter vector follows the values read (the randomised
  // state left it as the first read gave it).
  std::vector<std::string> moved;
  for (const std::string& d : Differences(randomised, Dump_Stores(), false))
    if (!d.starts_with("REFINED_PARAMETER_ARRAYS.VALX(")) moved.push_back(d);
  EXPECT_EQ(moved, std::vector<std::string>{}) << write1;

  // The text written from the state read back is the text read.
  if (!Read(control, "read of the randomised values, untouched")) return;
  EXPECT_EQ(Keep(Write(control), "write2"), write1);
  rt::close(pcr::Control_Unit);
}

// Test names from the file names: fixtures_single_pattern, examples_mn_af_msg.
// A file of the extra folder: extra_<its folder>_<its name>.
std::string Case_Name(const ::testing::TestParamInfo<fs::path>& info) {
  const bool extra = Extra_Control_File(info.param);
  std::string name = extra ? "extra_" : info.param.parent_path().filename() == "fixtures" ? "fixtures_" : "examples_";
  const std::string stem = (extra ? info.param.parent_path().filename().string() + "_" : "") + info.param.stem().string();
  for (char c : stem) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(All, Shipped_Control_File, ::testing::ValuesIn(Shipped_Control_Files()), Case_Name);

// The glob finds the fixtures and the examples (a wrong source path would
// leave the table empty and the table-driven test silent).
TEST(Shipped_Control_Files, FoundInTheSourceTree) {
  const std::vector<fs::path> files = Shipped_Control_Files();
  const auto has = [&](const std::string& name) {
    return std::any_of(files.begin(), files.end(), [&](const fs::path& f) { return f.filename() == name; });
  };
  EXPECT_TRUE(has("single_pattern.pcr"));
  EXPECT_TRUE(has("tof_pattern.pcr"));
  EXPECT_TRUE(has("suite_dialog.pcr"));
  EXPECT_TRUE(has("nacl.pcr"));
}

}  // namespace
}  // namespace brovenix::testing
