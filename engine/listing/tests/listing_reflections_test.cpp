// The reflection step of a phase in the listing writer on NaCl (F m -3 m,
// Cu K-alpha1, 20-120 degrees): the reflections against cctbx, the list and
// its heads, the multiplicity folded into the Lorentz factor, the plot range,
// the anomalous-dispersion column and the stops of the sources not built.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "crystlib/atoms/zorl_reflections.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/input/intensity_corrections.h"
#include "engine/input/reflection_generation.h"
#include "engine/listing/tests/listing_test_support.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_mode.h"
#include "engine/structure_factors/superspace_phase_records.h"

namespace brovenix::testing {
namespace {

PHASE_SETTINGS_Type& PH() { return PHASE_SETTINGS; }
PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }
PATTERN_SETTINGS_Type& PS() { return PATTERN_SETTINGS; }
const auto& R = REFLECTION_ARRAYS;

class Reflection_Step_Test : public Listing_Test {
 protected:
  void SetUp() override {
    Listing_Test::SetUp();
    zorl::Fill_Chemical_Table();
    zorl::Fill_Anomalous_Table();
    zorl::Fill_Xray_Form_Table();
    Nacl_Phase(1);
    PS().Thmin(1) = 20.0f;
    PS().Thmax(1) = 120.0f;
    PS().Lambda2(1) = PS().Lambda1(1);  // one wavelength: one row per reflection
    PS().Wdt(1) = 0.0f;               // no margin beyond the data range
    PS().Pattern_Flag(1) = 1;
    PS().Ls1(1) = 1;
    WRITE_OUT_MOD.ANOM_WAVE_INDEX(1) = 3;  // Cu
  }
  static void Nacl_Phase(int32_t p) {
    zorl::Set_SpaceGroup("F m -3 m", PH().PHASE_SPG(p));
    zorl::RealVec3 lengths{5.6402f, 5.6402f, 5.6402f}, angles{90.0f, 90.0f, 90.0f};
    zorl::Cell_Metrics_Setup(lengths, angles, PH().PHASE_CELL(p));
    PH().Nat(p) = 2;
    PP().Phase_Contribution(p, 1) = 1;
    PP().Npr(p, 1) = 5;
    PP().PHASE_PAR(p, 1, 1) = 1.0f;
    PP().PHASE_PAR(p, 3, 1) = 0.01f;
    PP().PHASE_PAR(p, 4, 1) = -0.01f;
    PP().PHASE_PAR(p, 5, 1) = 0.01f;
    const int32_t g = Atom_Offset_Of(p);
    WRITE_OUT_MOD.ATOM_OFFSET(p) = g;
    ATOM_ARRAYS.ATOM_LABEL(g + 1) = rt::fit("Na", 6);
    ATOM_ARRAYS.Typ(g + 1) = rt::fit("NA+1", 4);
    ATOM_ARRAYS.ATOM_LABEL(g + 2) = rt::fit("Cl", 6);
    ATOM_ARRAYS.Typ(g + 2) = rt::fit("CL-1", 4);
  }
  // The listed reflection lines: those after a head up to the next blank.
  static std::vector<std::string> Reflection_Lines(const std::vector<std::string>& out) {
    std::vector<std::string> rows;
    for (const std::string& l : out)
      if (l.size() > 20 && l.find_first_not_of(' ') != std::string::npos &&
          std::isdigit(static_cast<unsigned char>(l[l.find_first_not_of(' ')])))
        rows.push_back(l);
    return rows;
  }
};

// A message line: the text, then only blanks and the number.
bool Starts_With_Then_Number(const std::string& line, const std::string& text, int32_t n) {
  if (line.compare(0, text.size(), text) != 0) return false;
  std::istringstream s(line.substr(text.size()));
  int32_t v = 0;
  std::string rest;
  return (s >> v) && v == n && !(s >> rest);
}

struct Reference_Row {
  std::array<int32_t, 3> family{};  // |h|, |k|, |l| sorted
  int32_t mult = 0;
  float two_theta = 0;
};

std::array<int32_t, 3> Family(int32_t h, int32_t k, int32_t l) {
  std::array<int32_t, 3> f{std::abs(h), std::abs(k), std::abs(l)};
  std::sort(f.begin(), f.end());
  return f;
}

std::vector<Reference_Row> Nacl_Reference() {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/nacl_reflections_reference.txt");
  std::vector<Reference_Row> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    int32_t h = 0, k = 0, l = 0;
    Reference_Row r;
    s >> h >> k >> l >> r.mult >> r.two_theta;
    r.family = Family(h, k, l);
    rows.push_back(r);
  }
  return rows;
}

TEST_F(Reflection_Step_Test, NaclReflectionsAgreeWithCctbxAndAreListed) {
  Write_Phase_Reflections(1);
  const auto ref = Nacl_Reference();
  ASSERT_EQ(ref.size(), 16u);
  ASSERT_EQ(PP().NREF_PHASE(1, 1), static_cast<int32_t>(ref.size()));
  // Equal positions (511/333, 600/442) may come in either order: compare as sets.
  std::multiset<std::tuple<std::array<int32_t, 3>, int32_t, long>> got, want;
  for (int32_t i = 1; i <= PP().NREF_PHASE(1, 1); ++i) {
    int32_t h = 0, k = 0, l = 0, code = 0, phase = 0;
    Unpack_Irefs(R.IREFS(i, 1), h, k, l, code, phase);
    EXPECT_NEAR(R.REFS(i, 2, 1), ref[static_cast<size_t>(i - 1)].two_theta, 2e-3f) << i;
    got.insert({Family(h, k, l), R.MLT(i, 1), std::lround(R.REFS(i, 2, 1) * 100.0f)});
    const Reference_Row& w = ref[static_cast<size_t>(i - 1)];
    want.insert({w.family, w.mult, std::lround(w.two_theta * 100.0f)});
  }
  EXPECT_EQ(got, want);

  // The list: the head from the layout table before reflection 1, then one
  // line per reflection whose L-factor is the one before the multiplicity.
  const auto out = Lines("job.out");
  const auto heads = Golden("reflection_heads.txt");
  const auto head_at = std::find(out.begin(), out.end(), rt::trim(heads[3]));
  ASSERT_NE(head_at, out.end());
  EXPECT_EQ(*(head_at - 1), "");
  const auto rows = Reflection_Lines(out);
  ASSERT_EQ(rows.size(), ref.size());
  for (int32_t i = 1; i <= PP().NREF_PHASE(1, 1); ++i) {
    std::istringstream s(rows[static_cast<size_t>(i - 1)]);
    int32_t no = 0, code = 0, h = 0, k = 0, l = 0, mult = 0;
    float hw = 0, pos = 0, lf = 0, d = 0;
    s >> no >> code >> h >> k >> l >> mult >> hw >> pos >> lf >> d;
    EXPECT_EQ(no, i);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(mult, R.MLT(i, 1));
    EXPECT_NEAR(pos, R.REFS(i, 2, 1), 1e-4f);
    EXPECT_NEAR(d, R.REFS(i, 4, 1), 1e-4f);
    // REFS(3) now holds L x MLT; the printed L-factor is the value before.
    EXPECT_NEAR(lf * static_cast<float>(mult), R.REFS(i, 3, 1), 2e-4f * R.REFS(i, 3, 1) + 1e-3f) << i;
  }
  // The run's progress lines, the working values and the plot range.
  const auto log = Lines("job.log");
  ASSERT_GE(log.size(), 2u);
  EXPECT_TRUE(Starts_With_Then_Number(log[0], " => Generating reflections for pattern:", 1));
  EXPECT_TRUE(Starts_With_Then_Number(log[1], " =>                       Phase number:", 1));
  EXPECT_FLOAT_EQ(WRITE_OUT_MOD.WORK_UVW(3, 1, 1), 0.01f);
  EXPECT_FLOAT_EQ(WRITE_OUT_MOD.WORK_UVW(2, 2, 1), -0.01f);
  EXPECT_FLOAT_EQ(PS().PLOT_MIN(1), 20.0f);
  EXPECT_FLOAT_EQ(PS().PLOT_MAX(1), 120.0f);
  EXPECT_GE(SCATT_TABLES.SPECIES_COUNT(1), 2);
}

TEST_F(Reflection_Step_Test, WithoutTheListTheMultiplicityIsStillFolded) {
  PS().Ls1(1) = 0;
  Write_Phase_Reflections(1);
  EXPECT_TRUE(Reflection_Lines(Lines("job.out")).empty());
  ASSERT_GT(PP().NREF_PHASE(1, 1), 0);
  // 111 at 27.4 degrees: the generator's Lorentz-polarisation factor times 8
  const float th = R.REFS(1, 2, 1) * static_cast<float>(M_PI / 360.0);
  float lp = 0;
  REFL_CORRECTIONS(1, 1, R.REFS(1, 4, 1), std::sin(th), std::cos(th), R.REFS(1, 2, 1), lp, 1);
  EXPECT_NEAR(R.REFS(1, 3, 1), 8.0f * lp, 1e-3f * 8.0f * lp);
}

TEST_F(Reflection_Step_Test, LaterPhasesAreNumberedOnAndHeadedFirst) {
  // Phase 2 (a second NaCl) after 16 rows of phase 1: numbers 17 .. 32, its
  // head written before its list, a repeated head at 61 only.
  RUN_ARRAYS.Nph = 2;
  PH().Nat(1) = 2;
  Nacl_Phase(2);
  Write_Phase_Reflections(1);
  Write_Phase_Reflections(2);
  const auto out = Lines("job.out");
  const std::string head = rt::trim(Golden("reflection_heads.txt")[3]);
  EXPECT_EQ(std::count(out.begin(), out.end(), head), 2);
  const auto rows = Reflection_Lines(out);
  ASSERT_EQ(rows.size(), 32u);
  EXPECT_EQ(rows[16].substr(0, 5), "   17");
  EXPECT_EQ(rows[31].substr(0, 5), "   32");
}

TEST_F(Reflection_Step_Test, LayoutsFollowPropagationVectorsAndTch) {
  const auto heads = Golden("reflection_heads.txt");
  struct Case {
    int32_t nvk, npr;
    size_t head;
    const char* format;
  } cases[] = {{1, 7, 0, "(1X,2I4,3X,3I4,I5,I6,2F12.3,F14.4,3F8.3)"},
               {1, 5, 1, "(1X,2I4,3X,3I4,I6,I5,2F12.3,4F14.4)"},
               {0, 7, 2, "(1X,2I4,3X,3I4,I6,2F12.3,F14.4,3F8.3)"},
               {0, 9, 3, "(1X,2I4,3X,3I4,I6,6F12.4)"}};
  for (const Case& c : cases) {
    PH().Nvk(1) = c.nvk;
    PP().Npr(1, 1) = c.npr;
    Choose_Reflection_Layout(1, 1);
    EXPECT_EQ(WRITE_OUT_MOD.REFLECTION_HEAD, rt::fit(heads[c.head], 256));
    EXPECT_EQ(WRITE_OUT_MOD.REFLECTION_FORMAT, rt::fit(c.format, 80));
  }
  PH().SUPERSPACE_PHASE(1) = true;
  PH().SSG_INDEXED(1) = true;
  EXPECT_THROW(Choose_Reflection_Layout(1, 1), rt::Stop);
  PH().SSG_INDEXED(1) = false;
}

// Irf 1 reads the plain h k l list through the powder reader, also for a
// superspace phase: its rows carry no satellite indices and are listed in the
// plain layout (the superspace reader would want 3+d indices per line).
TEST_F(Reflection_Step_Test, SuperspacePhaseWithIrf1ReadsAPlainList) {
  PH().SUPERSPACE_PHASE(1) = true;
  PH().SSG_INDEXED(1) = true;  // left over from an earlier generation
  PP().Irf(1, 1) = 1;
  Write_File("plain.hkl",
             "! Phase No.:   1 NaCl main reflections\n"
             "   2\n"
             "   1   1   1    8\n"
             "   2   0   0    6\n");
  PH().HKL_FILE(1, 1) = rt::fit("plain.hkl", 512);
  Write_Phase_Reflections(1);
  PH().SUPERSPACE_PHASE(1) = false;
  ASSERT_EQ(PP().NREF_PHASE(1, 1), 2);
  EXPECT_FALSE(PH().SSG_INDEXED(1));
  const auto log = Lines("job.log");
  ASSERT_GE(log.size(), 2u);
  EXPECT_TRUE(Starts_With_Then_Number(log[0], " => Reading reflections for pattern:", 1));
  const auto out = Lines("job.out");
  EXPECT_TRUE(Has_Line(out, rt::trim(Golden("reflection_heads.txt")[3])));
  const auto rows = Reflection_Lines(out);
  ASSERT_EQ(rows.size(), 2u);
  std::set<std::array<int32_t, 4>> got;
  for (const std::string& row : rows) {
    std::istringstream in(row);
    int32_t no = 0, code = 0, h = 0, k = 0, l = 0, mult = 0;
    in >> no >> code >> h >> k >> l >> mult;
    got.insert({h, k, l, mult});
  }
  EXPECT_EQ(got, (std::set<std::array<int32_t, 4>>{{1, 1, 1, 8}, {2, 0, 0, 6}}));
}

TEST_F(Reflection_Step_Test, SuperspaceReflectionsListTheirSatelliteIndices) {
  PH().SUPERSPACE_PHASE(1) = true;
  PH().SSG_INDEXED(1) = true;
  auto& list = Superspace_Phase_Store.Reflections[0];
  const auto set_list = [&](std::vector<std::vector<int32_t>> rows, int32_t kind) {
    list = SREFLECT_LIST_TYPE{};
    for (const auto& h : rows) {
      zorl::SREFLECT_TYPE e;
      e.H.allocate(static_cast<int32_t>(h.size()));
      for (size_t c = 0; c < h.size(); ++c) e.H(static_cast<int32_t>(c) + 1) = h[c];
      e.Mag_Kind = kind;
      list.Ref.push_back(e);
    }
    list.NRef = static_cast<int32_t>(list.Ref.size());
  };
  struct Case {
    int32_t d, npr;
    const char* format;
    const char* head;
  } cases[] = {
      {1, 7, "(1X,2I4,3X,4I4,I6,2F12.3,F14.4,3F8.3)",
       "  No.  Code    H   K   L   M    Mult     Hw     2theta/TOF       L-factor    HwL     HwG     ETA"},
      {2, 7, "(1X,2I4,3X,5I4,I6,2F12.3,F14.4,3F8.3)",
       "  No.  Code    H   K   L   M   N    Mult     Hw     2theta/TOF       L-factor    HwL     HwG     ETA"},
      {3, 7, "(1X,2I4,3X,6I4,I6,2F12.3,F14.4,3F8.3)",
       "  No.  Code    H   K   L   M   N   P    Mult     Hw     2theta/TOF       L-factor    HwL     HwG     ETA"},
      {1, 5, "(1X,2I4,3X,4I4,I6,2F12.3,4F14.4)",
       " No.  Code     H   K   L   M   Mult      Hw     2theta/TOF      L-factor     d-spacing     TOF_alpha      "
       "TOF_Beta"},
      {2, 5, "(1X,2I4,3X,5I4,I6,2F12.3,4F14.4)",
       " No.  Code     H   K   L   M   N   Mult      Hw     2theta/TOF      L-factor     d-spacing     TOF_alpha      "
       "TOF_Beta"},
      {3, 5, "(1X,2I4,3X,6I4,I6,2F12.3,4F14.4)",
       " No.  Code     H   K   L   M   N   P   Mult      Hw     2theta/TOF      L-factor     d-spacing     TOF_alpha      "
       "TOF_Beta"}};
  for (const Case& c : cases) {
    set_list({std::vector<int32_t>(static_cast<size_t>(3 + c.d), 1)}, 0);
    PP().Npr(1, 1) = c.npr;
    Choose_Reflection_Layout(1, 1);
    EXPECT_EQ(WRITE_OUT_MOD.REFLECTION_HEAD, rt::fit(c.head, 256)) << c.d << " " << c.npr;
    EXPECT_EQ(WRITE_OUT_MOD.REFLECTION_FORMAT, rt::fit(c.format, 80)) << c.d << " " << c.npr;
  }
  // Row 1 is entry 2 of the list: its indices come from there, not from the
  // packed (h k l); the TCH row shows the entry's status code instead of Code.
  set_list({{0, 0, 1, 1}, {1, 1, 0, -1}}, 2);
  REFLECTION_ARRAYS_Type& RW = REFLECTION_ARRAYS;
  int32_t w = 0;
  ASSERT_TRUE(Pack_Irefs(1, 1, 0, 1, 1, w));
  RW.IREFS(1, 1) = w;
  RW.IHKL(1, 1) = 2;
  RW.MLT(1, 1) = 4;
  const float refs[6] = {0.1f, 25.191f, 1.5f, 3.5324f, 0.0f, 0.0f};
  for (int32_t c = 1; c <= 6; ++c) RW.REFS(1, c, 1) = refs[c - 1];
  RW.HALFL(1, 1) = 0.05f;
  RW.HALFG(1, 1) = 0.08f;
  RW.GAM(1, 1) = 0.4f;
  PP().Npr(1, 1) = 5;
  Write_Reflection_List(1, 1, 1, 1);
  PP().Npr(1, 1) = 7;
  Write_Reflection_List(1, 1, 1, 1);
  const auto out = Lines("job.out");
  ASSERT_GE(out.size(), 5u);
  EXPECT_EQ(out[out.size() - 5], std::string(" No.  Code     H   K   L   M   Mult      Hw     2theta/TOF      L-factor     "
                                             "d-spacing     TOF_alpha      TOF_Beta"));
  EXPECT_EQ(out[out.size() - 4], "    1   1      1   1   0  -1     4       0.100      25.191        1.5000        3.5324"
                                 "        0.0000        0.0000");
  EXPECT_EQ(out.back(), "    1   2      1   1   0  -1     4       0.100      25.191        1.5000   0.050   0.080   0.400");
  // An entry outside the list stops the listing.
  RW.IHKL(1, 1) = 3;
  EXPECT_THROW(Write_Reflection_List(1, 1, 1, 1), rt::Stop);
  list = SREFLECT_LIST_TYPE{};
  PH().SSG_INDEXED(1) = false;
}

TEST_F(Reflection_Step_Test, ExcludedPatternGetsNoReflectionsButItsPlotRange) {
  PS().Pattern_Flag(1) = 0;
  PS().PLOT_MIN(1) = 0.0f;
  PS().PLOT_MAX(1) = 500.0f;
  PS().Nex(1) = 1;
  PS().LowT(1, 1) = 0.0f;
  PS().HighT(1, 1) = 25.0f;
  Write_Phase_Reflections(1);
  EXPECT_EQ(PP().NREF_PHASE(1, 1), 0);
  for (const std::string& l : Lines("job.log")) EXPECT_EQ(l.find("Generating"), std::string::npos) << l;
  EXPECT_FLOAT_EQ(PS().PLOT_MIN(1), 25.0f);
  EXPECT_FLOAT_EQ(PS().PLOT_MAX(1), 120.0f);
}

TEST_F(Reflection_Step_Test, PlotRangeIsClippedOrReplacedByTheDataRange) {
  struct Case {
    float lo, hi;         // plot range given
    int32_t nex;          // excluded regions: [0, 25] and, as the last, [110, 130]
    float want_lo, want_hi;
  } cases[] = {
      {30.0f, 90.0f, 0, 30.0f, 90.0f},     // inside: kept
      {0.0f, 0.0f, 0, 20.0f, 120.0f},      // none given: the data range
      {50.0f, 50.5f, 0, 20.0f, 120.0f},    // narrower than 1% of Thmax: replaced
      {10.0f, 200.0f, 0, 20.0f, 120.0f},   // wider: clipped
      {10.0f, 200.0f, 2, 25.0f, 110.0f},   // clipped outside the first and last excluded regions
      {30.0f, 100.0f, 2, 30.0f, 100.0f},
  };
  for (const Case& c : cases) {
    PS().PLOT_MIN(1) = c.lo;
    PS().PLOT_MAX(1) = c.hi;
    PS().Nex(1) = c.nex;
    PS().LowT(1, 1) = 0.0f;
    PS().HighT(1, 1) = 25.0f;
    PS().LowT(2, 1) = 110.0f;
    PS().HighT(2, 1) = 130.0f;
    Narrow_Plot_Range(1);
    EXPECT_FLOAT_EQ(PS().PLOT_MIN(1), c.want_lo) << c.lo << " " << c.hi << " " << c.nex;
    EXPECT_FLOAT_EQ(PS().PLOT_MAX(1), c.want_hi) << c.lo << " " << c.hi << " " << c.nex;
  }
}

TEST_F(Reflection_Step_Test, AnomalousColumnOfIntegratedPhasesComesFromTheirWavelength) {
  WRITE_OUT_MOD.ANOM_WAVE_INDEX(1) = 2;
  struct Case {
    int32_t jtyp, irf;
    float lambda;
    int32_t want;
  } cases[] = {{0, 4, 1.5406f, 3}, {0, 4, 0.5f, 5}, {0, -4, 0.4f, 6}, {2, 4, 2.29f, 1},
               {4, 4, 0.7093f, 4},  {1, 4, 1.5406f, 2}, {0, 0, 0.5f, 2}};
  for (const Case& c : cases) {
    PP().Jtyp(1, 1) = c.jtyp;
    PP().Irf(1, 1) = c.irf;
    PH().Phase_Lambda(1, 1) = c.lambda;
    EXPECT_EQ(Anomalous_Wave_Index(1, 1), c.want) << c.jtyp << " " << c.irf << " " << c.lambda;
  }
}

TEST_F(Reflection_Step_Test, SourcesNotBuiltAndIllegalIrfStopTheRun) {
  struct Case {
    int32_t irf, cry, uni;
    const char* last_line;
  } cases[] = {
      {7, 0, 0, " =>  Illegal IRF value"},
      {4, 0, 10, " =>  Zero reflections!!"},  // a Laue pattern without intensity files
      // a simulation without a wavelength has no reflections to generate
      {0, 4, 0, " =>  No wavelength for the single-crystal reflections of phase 1"},
  };
  for (const Case& c : cases) {
    PP().Irf(1, 1) = c.irf;
    PS().Cry = c.cry;
    PS().Uni(1) = c.uni;
    EXPECT_EQ(Stopped([] { Write_Phase_Reflections(1); }).back(), c.last_line) << c.irf;
  }
  // phases that read their reflections or intensities stop on a file that is not there
  for (const int32_t irf : {2, 4}) {
    PP().Irf(1, 1) = irf;
    PS().Cry = 0;
    PS().Uni(1) = 0;
    EXPECT_EQ(Stopped([] { Write_Phase_Reflections(1); }).back().rfind(" => Error opening a (hkl)-file: ", 0), 0u)
        << irf;
  }
}

// No structure factor of a modulated-structure phase is computed: given with
// Shubnikov operators it would run to the end with none of its intensity in
// the pattern. It stops before its reflections are made; a phase that
// contributes to no pattern adds nothing and passes.
TEST_F(Reflection_Step_Test, ModulatedStructurePhaseStopsBeforeAPatternWithoutItsIntensity) {
  PH().Isy(1) = 2;
  for (const int32_t jbt : {15, -15}) {
    PH().Jbt(1) = jbt;
    PP().Phase_Contribution(1, 1) = 1;
    const std::string last = Stopped([] { Write_Phase_Reflections(1); }).back();
    EXPECT_NE(last.find("Calculating the intensities of phase 1, a modulated-structure phase (Jbt 15 or -15)"),
              std::string::npos)
        << last;
    EXPECT_EQ(PP().NREF_PHASE(1, 1), 0) << jbt;
    PP().Phase_Contribution(1, 1) = 0;
    EXPECT_NO_THROW(Write_Phase_Reflections(1)) << jbt;
  }
}

TEST_F(Reflection_Step_Test, OrbitalAtomsPrintTheirInitialFormFactorTable) {
  // Orbital kinds print the same 100-value table as MPOL atoms.
  ATOM_ARRAYS.Typ(2) = rt::fit("DIPO", 4);
  PH().Jbt(1) = 3;  // profile matched: no species set-up
  Write_Phase_Reflections(1);
  const auto out = Lines("job.out");
  const auto at = std::find_if(out.begin(), out.end(), [](const std::string& l) {
    return l.rfind(" => Initial magnetic form-factor for atom: ", 0) == 0 && l.find("DIPO") != l.npos;
  });
  ASSERT_NE(at, out.end());
  ASSERT_GE(out.end() - at, 12);
  EXPECT_EQ((at + 2)->size(), 120u);
}


TEST_F(Reflection_Step_Test, MagneticPhaseWithoutVectorsKeepsOnlyTheLatticeCondition) {
  // A magnetic phase (k = 0) whose generation symbol has screw axes and
  // glide planes: magnetic scattering ignores their extinctions, so the list
  // is that of the body-centred group without them, I 4/m m m.
  PH().Jbt(1) = 1;
  PH().Isy(1) = -1;
  PH().SPG_SYMBOL(1) = rt::fit("I 41/a m d", 20);
  GEN_HKL_LAUE(1, RUN_ARRAYS.MaxREFLX, 1);
  const int32_t n = PP().NREF_PHASE(1, 1);
  ASSERT_GT(n, 10);
  std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> made, reference;
  const float lambda = PS().Lambda1(1);
  for (int32_t r = 1; r <= n; ++r) {
    int32_t p = 0, c = 0, h = 0, k = 0, l = 0;
    Decode_IREFS(REFLECTION_ARRAYS.IREFS(r, 1), p, c, h, k, l);
    EXPECT_EQ((h + k + l) % 2, 0) << h << " " << k << " " << l;
    EXPECT_EQ(REFLECTION_ARRAYS.IHKL(r, 1), 0);
    const float tth = REFLECTION_ARRAYS.REFS(r, 2, 1);
    if (tth > 20.5f && tth < 119.5f) made.insert({h, k, l, REFLECTION_ARRAYS.MLT(r, 1)});
  }
  zorl::SPACE_GROUP_TYPE group;
  zorl::Set_SpaceGroup("I 4/m m m", group);
  zorl::REFLECTION_LIST_TYPE list;
  int32_t count = 0;
  bool ok = false;
  const float smin = std::sin(10.25f * 3.14159265f / 180.0f) / lambda, smax = std::sin(59.75f * 3.14159265f / 180.0f) / lambda;
  zorl::Unique_Hkl_List(PH().PHASE_CELL(1), group, true, smin, smax, "S", 500, count, list, ok);
  ASSERT_TRUE(ok);
  for (int32_t i = 1; i <= count; ++i) {
    const auto& ref = list.Reflections(i);
    reference.insert({ref.H(1), ref.H(2), ref.H(3), ref.Mult});
  }
  EXPECT_EQ(made, reference);
  // Among them (0 0 2), which the 41 screw axis extinguishes (00l: l = 4n).
  EXPECT_EQ(made.count({0, 0, 2, 2}), 1u);
  zorl::Set_SpaceGroup("I 41/a m d", group);
  EXPECT_TRUE(zorl::Hkl_Absent(zorl::IntVec3{0, 0, 2}, group));
}


TEST_F(Reflection_Step_Test, ConicalSpiralWithItsAxialComponent) {
  // Irf 0 generates the lattice reflections of the cone's axial component
  // (vector number 0) beside the satellites; Irf -1 the satellites alone.
  PH().Jbt(1) = 5;
  PH().Isy(1) = -1;
  PH().SPG_SYMBOL(1) = rt::fit("P -1", 20);
  PH().Nvk(1) = 1;
  PH().PVK(3, 1, 1) = 0.3f;
  PS().Thmax(1) = 30.0f;  // a few reflections: the fixture has room for 100 rows
  for (int32_t irf : {0, -1}) {
    PP().Irf(1, 1) = irf;
    try {
      GEN_HKL_LAUE(1, RUN_ARRAYS.MaxREFLX, 1);
    } catch (const rt::Stop& stop) {
      FAIL() << stop.text << " / " << Lines("job.log").back();
    }
    int32_t lattice = 0, satellites = 0;
    for (int32_t r = 1; r <= PP().NREF_PHASE(1, 1); ++r) (REFLECTION_ARRAYS.IHKL(r, 1) == 0 ? lattice : satellites)++;
    EXPECT_GT(satellites, 0) << irf;
    if (irf == 0) EXPECT_GT(lattice, 0);
    else EXPECT_EQ(lattice, 0);
  }
}


TEST_F(Reflection_Step_Test, OlderBuildListsNoSuperspaceReflections) {
  // Phase 2 is a superspace phase of one additional index; with the pattern
  // excluded nothing is generated, and the current build still heads the
  // (empty) list of a phase after the first. The older build lists nothing
  // for it, but narrows the plot range all the same.
  RUN_ARRAYS.Nph = 2;
  Nacl_Phase(2);
  PH().SUPERSPACE_PHASE(2) = true;
  PH().SSG_INDEXED(2) = true;
  auto& list = Superspace_Phase_Store.Reflections[1];
  zorl::SREFLECT_TYPE e;
  e.H.allocate(4);
  list.Ref.assign(1, e);
  list.NRef = 1;
  PS().Pattern_Flag(1) = 0;
  const std::string head = " No.  Code     H   K   L   M   Mult      Hw     2theta/TOF      L-factor     d-spacing     "
                           "TOF_alpha      TOF_Beta";
  std::array<std::vector<std::string>, 2> out;
  for (const bool older : {false, true}) {
    Run_Mode.BROVENIX32 = older;
    PS().PLOT_MIN(1) = 0.0f;
    PS().PLOT_MAX(1) = 500.0f;
    rt::close(Listing_Unit);
    rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
    Write_Phase_Reflections(2);
    out[older] = Lines("job.out");
    EXPECT_FLOAT_EQ(PS().PLOT_MIN(1), 20.0f) << older;
  }
  Run_Mode.reset();
  list = SREFLECT_LIST_TYPE{};
  // The current listing closes with the blank line and the head; the older
  // one has no head.
  ASSERT_GE(out[0].size(), 2u);
  EXPECT_EQ(std::vector<std::string>(out[0].end() - 2, out[0].end()), (std::vector<std::string>{"", head}));
  EXPECT_FALSE(Has_Line(out[1], head));
}

}  // namespace
}  // namespace brovenix::testing
