// The initial background of every model against the numpy reference of
// scripts/references/make-listing-background-reference, the pattern's own background
// file, the additional background profiles and the anomalous-dispersion column.
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/listing/tests/listing_test_support.h"
#include "engine/profiles/background_point.h"
#include "engine/run/background_slots.h"
#include "engine/run/point_arrays.h"

namespace brovenix::testing {
namespace {

struct Reference {
  std::vector<float> coefficients, positions, heights;
  struct Model {
    int32_t nba = 0;
    std::vector<float> x, bk;
  };
  std::map<std::string, Model> models;
};

Reference Read_Reference() {
  Reference r;
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/background_reference.txt");
  std::string line, current;
  auto values = [](std::istringstream& s) {
    std::vector<float> v;
    for (double x; s >> x;) v.push_back(static_cast<float>(x));
    return v;
  };
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string word;
    s >> word;
    if (word == "#") continue;
    if (word == "coefficients") r.coefficients = values(s);
    else if (word == "positions") r.positions = values(s);
    else if (word == "heights") r.heights = values(s);
    else if (word == "model") {
      int n = 0;
      s >> current >> r.models[current].nba >> n;
    } else {
      r.models[current].x.push_back(std::stof(word));
      double bk = 0;
      s >> bk;
      r.models[current].bk.push_back(static_cast<float>(bk));
    }
  }
  return r;
}

// Pattern 1 from 10 to 120 degrees in steps of 0.5, with npts points.
void Pattern_Of_Half_Degree_Steps(int32_t npts) {
  auto& s = PATTERN_SETTINGS;
  s.NPTS(1) = npts;
  s.Thmin(1) = 10.0f;
  s.Step(1) = 0.5f;
  s.Thmax(1) = 120.0f;
  s.CONSTANT_STEP(1) = 1;
}

TEST_F(Listing_Test, EveryBackgroundModelMatchesTheNumpyReference) {
  const Reference ref = Read_Reference();
  ASSERT_EQ(ref.models.size(), 7u);
  for (const auto& [name, model] : ref.models) {
    SCOPED_TRACE(name);
    Reset_Listing_Problem();
    Nacl_Pattern();
    auto& s = PATTERN_SETTINGS;
    const int32_t n = static_cast<int32_t>(model.x.size());
    Pattern_Of_Half_Degree_Steps(n);
    for (int32_t i = 1; i <= n; ++i) POINT_ARRAYS.TXV(i, 1) = model.x[static_cast<size_t>(i - 1)];
    s.Nba(1) = std::abs(model.nba);
    s.Nba_Sign(1) = model.nba < 0 ? -1 : 1;
    const bool points = name == "linear" || name == "spline";
    if (points) {
      for (size_t j = 0; j < ref.positions.size(); ++j) {
        s.BKG_POS(static_cast<int32_t>(j + 1), 1) = ref.positions[j];
        s.PATTERN_PARAMS(static_cast<int32_t>(14 + j), 1) = ref.heights[j];
      }
    } else {
      for (size_t k = 0; k < ref.coefficients.size(); ++k)
        s.PATTERN_PARAMS(static_cast<int32_t>(14 + k), 1) = ref.coefficients[k];
    }
    // The Debye-like model reads only its polynomial, amplitudes and distances;
    // the 6-term polynomial's unused coefficients are zero in a real job.
    Initial_Background();
    for (int32_t i = 1; i <= n; ++i) {
      const float want = model.bk[static_cast<size_t>(i - 1)];
      // Single-precision sums of terms of up to a few hundred.
      ASSERT_NEAR(POINT_ARRAYS.BK(i, 1), want, 2e-3f + 2e-4f * std::fabs(want)) << "point " << i;
    }
    if (points) {
      // The last point was appended at Thmax with the last height.
      const int32_t last = static_cast<int32_t>(ref.positions.size()) + 1;
      EXPECT_FLOAT_EQ(s.BKG_POS(last, 1), 120.0f);
      EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(13 + last, 1), ref.heights.back());
    }
  }
}

// A list of the most background points a pattern holds (377), ending at 104
// degrees of a pattern that runs to 120: no end point is appended (its slot
// is the first additional profile's scale), and the points past the last
// position take the last height, the background the cycles use. Before, they
// kept what BK held (zero in a fresh run, here -1), and the last point copied
// its neighbour's.
TEST_F(Listing_Test, AFullPointListEndingBeforeThmaxHoldsTheLastHeightBeyondIt) {
  auto& s = PATTERN_SETTINGS;
  Pattern_Of_Half_Degree_Steps(221);
  s.Nba(1) = Max_Background_Points;
  s.Nba_Sign(1) = 1;
  s.PATTERN_PARAMS(391, 1) = 2.5f;
  for (int32_t i = 1; i <= s.NPTS(1); ++i) {
    POINT_ARRAYS.TXV(i, 1) = 10.0f + 0.5f * static_cast<float>(i - 1);
    POINT_ARRAYS.BK(i, 1) = -1.0f;
  }
  // Point j at 10 + (j - 1) / 4 with height 100 + j: the last at 104, 477.
  for (int32_t j = 1; j <= Max_Background_Points; ++j) {
    s.BKG_POS(j, 1) = 10.0f + 0.25f * static_cast<float>(j - 1);
    s.PATTERN_PARAMS(Background_Slot(j), 1) = 100.0f + static_cast<float>(j);
  }
  Initial_Background();
  for (int32_t i = 1; i <= s.NPTS(1); ++i) {
    const float x = POINT_ARRAYS.TXV(i, 1);
    // Every abscissa up to 104 is a point's position (number 2i - 1).
    const float want = x <= 104.0f ? 100.0f + static_cast<float>(2 * i - 1) : 477.0f;
    ASSERT_FLOAT_EQ(POINT_ARRAYS.BK(i, 1), want) << "at " << x;
  }
  EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(391, 1), 2.5f);
  EXPECT_EQ(s.Nba(1), Max_Background_Points);
}

TEST_F(Listing_Test, BackgroundFileOfAVariableStepPatternSkipsComments) {
  auto& s = PATTERN_SETTINGS;
  s.Nba(1) = 1;
  s.NPTS(1) = 4;
  s.CONSTANT_STEP(1) = 0;
  WRITE_OUT_MOD.BKG_NOT_POINTS(1) = true;
  for (int32_t i = 1; i <= 4; ++i) POINT_ARRAYS.BK(i, 1) = -1.0f;
  Write_File("job.bac", "title\n 10.0 5.0\n   ! a comment\n10.5 6.0\n\n11.0 7.0\n11.5,8.0\n");
  Initial_Background();
  EXPECT_EQ((std::vector<float>{POINT_ARRAYS.BK(1, 1), POINT_ARRAYS.BK(2, 1), POINT_ARRAYS.BK(3, 1),
                                POINT_ARRAYS.BK(4, 1)}),
            (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
  // Before, a damaged line or a file shorter than the pattern ended the
  // reading and left the points after it without their background.
  const struct {
    const char* file;
    const char* message;
  } refused[] = {
      {"title\n10.0 5.0\n10.5 6.0\n11.0 7.0\n", "Error reading the background file job.bac: it ends after 3 of the 4 points of the pattern"},
      {"title\n10.0 5.0\n10.5 6,5\n11.0 7.0\n11.5 8.0\n",
       "Error reading the background file job.bac: line 3: the line is not the abscissa and the background: value 2 (\"6,5\") "
       "holds a decimal comma"},
      {"title\n10.0 5.0\n10.5 6.5 7\n11.0 7.0\n11.5 8.0\n",
       "Error reading the background file job.bac: line 3: the line is not the abscissa and the background: more numbers"},
      {"title\n10.0 5.0\n10.5 six\n11.0 7.0\n11.5 8.0\n",
       "Error reading the background file job.bac: line 3: the line is not the abscissa and the background"},
      // a height beyond the control file's background heights: before, 3E38
      // was taken and the run ended in a divergence
      {"title\n10.0 5.0\n10.5 3E38\n11.0 7.0\n11.5 8.0\n",
       "Error reading the background file job.bac: line 3: The Background 0.300000E+39 of point 2 lies outside -1E12 to 1E12"},
  };
  for (const auto& c : refused) {
    Write_File("job.bac", c.file);
    const auto stopped = Stopped([] { Initial_Background(); });
    ASSERT_FALSE(stopped.empty());
    EXPECT_NE(stopped.back().find(c.message), std::string::npos) << stopped.back();
  }
  Write_File("job.bac", "title\n 10.0 5.0\n10.5 6.0\n11.0 7.0\n11.5 8.0\n");
  Initial_Background();
  // The curve read is the one the transform a BK((1+c)x+d) + b acts on.
  EXPECT_TRUE(s.BKG_FROM_FILE(1));
  s.PATTERN_PARAMS(14, 1) = 2.0f;
  s.PATTERN_PARAMS(15, 1) = 1.0f;
  EXPECT_FLOAT_EQ(BKG_AT_POINT(1, 1), 11.0f);
  // A background of points is not one read from a file.
  s.Nba(1) = 3;
  WRITE_OUT_MOD.BKG_NOT_POINTS(1) = false;
  Initial_Background();
  EXPECT_FALSE(s.BKG_FROM_FILE(1));
  s.Nba(1) = 1;
  WRITE_OUT_MOD.BKG_NOT_POINTS(1) = true;

  // An equidistant pattern whose file ends early stops the run.
  s.CONSTANT_STEP(1) = 1;
  Write_File("job.bac", "title\n1.0 2.0\n");
  auto log = Stopped([] { Initial_Background(); });
  EXPECT_EQ(log.back(), " =>  End of file *.BAC");
  // a value that cannot be read: before, the points from it on kept no background
  s.NPTS(1) = 4;
  const File_And_Message equidistant[] = {
      {"title\n1.0 2.0 x 4.0\n", "job.bac: line 2: value 3 (\"x\") is not a number"},
      // before, a decimal comma made two points of one and shifted the rest
      {"title\n1.0 2.0\n3,5 4.0\n", "job.bac: line 3: value 3 (\"3,5\") holds a decimal comma"},
      {"title\n1.0 2.0\n3.0\n4.0 5.0\n", "job.bac: line 3: the line holds 1 number, not the 2 of its layout"},
      {"title\n1.0 2.0\n/\n3.0 4.0\n", "job.bac: line 3: a \"/\" among the numbers"},
      {"title\n1.0 2.0\n3.0 -3E38\n", "job.bac: The Background -0.300000E+39 of point 4 lies outside -1E12 to 1E12"},
  };
  for (const auto& c : equidistant) {
    Write_File("job.bac", c.file);
    Expect_Stop_With([] { Initial_Background(); }, std::string("Error reading the background file ") + c.message);
  }
  Write_File("job.bac", "title\n1.0 2.0\n\t\n3.0 4.0\n");
  Initial_Background();
  EXPECT_FLOAT_EQ(POINT_ARRAYS.BK(4, 1), 4.0f);
  // the ends of the range are heights
  Write_File("job.bac", "title\n-1E12 2.0\n3.0 1E12\n");
  Initial_Background();
  EXPECT_FLOAT_EQ(POINT_ARRAYS.BK(4, 1), 1.0e12f);
}

TEST_F(Listing_Test, AdditionalProfilesAreReadListedAndAdded) {
  auto& s = PATTERN_SETTINGS;
  s.NPTS(1) = 3;
  s.More(1) = 2;
  s.BKG_PROFILE_COUNT(1) = 2;
  s.BKG_PROFILE_FILES(2, 1) = rt::fit("second", 9);
  s.PATTERN_PARAMS(391, 1) = 2.0f;
  s.PATTERN_PARAMS(392, 1) = 0.5f;
  s.PATTERN_CODES(391, 1) = 41.0f;
  // Ins 10: six header lines, then a point a line (blank lines hold none).
  Write_File("NaCl_1.bac", "h\nh\nh\nh\nh\nh\n10.0 1.0\n\t\n10.5 2.0\n11.0 0.0\n");
  Write_File("second.bac", "h\nh\nh\nh\nh\nh\n10.0 10.0\n10.5 20.0\n11.0 30.0\n");
  try {
    Read_Background_Profiles();
  } catch (const rt::Stop& e) {
    FAIL() << Lines("job.log").back();
  }
  EXPECT_TRUE(Lines("job.log").empty());
  const auto out = Lines("job.out");
  const std::vector<std::string> want = {"",
                                         " => Additional background profiles read :  2",
                                         "    Coefficients of the linear combination and codes : ",
                                         "      2.0000      0.5000",
                                         // two codes: the format stops before its third field
                                         "     41.0000      0.0000",
                                         "    Background profile #1 read from file: NaCl_1.bac",
                                         "    Background profile #2 read from file: second.bac",
                                         " "};
  EXPECT_EQ(out, want);
  s.Nba(1) = 0;
  s.Bkpos(1) = 40.0f;
  for (int32_t k = 14; k <= 25; ++k) s.PATTERN_PARAMS(k, 1) = 0.0f;
  for (int32_t i = 1; i <= 3; ++i) POINT_ARRAYS.TXV(i, 1) = 10.0f + 0.5f * static_cast<float>(i - 1);
  Initial_Background();
  EXPECT_FLOAT_EQ(POINT_ARRAYS.BK(2, 1), 2.0f * 2.0f + 0.5f * 20.0f);
  EXPECT_FLOAT_EQ(POINT_ARRAYS.BK(3, 1), 0.5f * 30.0f);
  // A damaged line stops the run with its file and line named, in either
  // layout. Before, a value that was not finite made every calculated point
  // NaN, an Ins 10 line that could not be read became 0 with a console note
  // only, and a decimal comma shifted every later point by one.
  const struct {
    int32_t ins;
    const char* first;
    const char* second;
    const char* message;
  } refused[] = {
      {10, "h\nh\nh\nh\nh\nh\n10.0 1.0\n10.5 2.0\n11.0 3.0\n", "h\nh\nh\nh\nh\nh\n10.0 10.0\n10.5 1E40\n11.0 30.0\n",
       "second.bac, line 8: the line is not the abscissa and the background: value 2 (\"1E40\") is not a finite number"},
      {10, "h\nh\nh\nh\nh\nh\n10.0 1.0\n10.5 2.0\n", "h\nh\nh\nh\nh\nh\n10.0 10.0\n10.5 20.0\n11.0 30.0\n",
       "NaCl_1.bac, line 8: the file ends after 2 of the 3 points of the pattern"},
      {10, "h\nh\nh\nh\nh\nh\n10.0 1.0\n10.5 x\n11.0 3.0\n", "h\nh\nh\nh\nh\nh\n10.0 10.0\n10.5 20.0\n11.0 30.0\n",
       "NaCl_1.bac, line 8: the line is not the abscissa and the background: value 2 (\"x\") is not a number"},
      {0, "h\n1.0 2.0 3.0\n", "h\n1.0 2.0 NaN\n", "second.bac, line 2: value 3 (\"NaN\") is not a finite number"},
      {0, "h\n1.0 1,5 3.0\n", "h\n1.0 2.0 3.0\n", "NaCl_1.bac, line 2: value 2 (\"1,5\") holds a decimal comma"},
      {0, "h\n1.0 2.0\n3.0 4.0\n", "h\n1.0 2.0 3.0\n", "NaCl_1.bac, line 3: more numbers than the 3 of its layout"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.message);
    s.Ins(1) = c.ins;
    Write_File("NaCl_1.bac", c.first);
    Write_File("second.bac", c.second);
    Expect_Stop_With([] { Read_Background_Profiles(); }, std::string(" Error reading background profile in the file: ") + c.message);
  }
}

TEST_F(Listing_Test, AnomalousColumnFollowsTheWavelength) {
  struct Case {
    int32_t job;
    float lambda;
    int32_t column;
  } cases[] = {{0, 2.5f, 1}, {0, 1.9f, 2}, {0, 1.54056f, 3}, {2, 0.71073f, 4}, {-4, 0.5594f, 5}, {1, 1.54056f, 0}};
  for (const auto& c : cases) {
    PATTERN_SETTINGS.Job(1) = c.job;
    PATTERN_SETTINGS.Lambda1(1) = c.lambda;
    PATTERN_SETTINGS.NPTS(1) = 0;
    Initial_Background();
    EXPECT_EQ(WRITE_OUT_MOD.ANOM_WAVE_INDEX(1), c.column) << c.job << " " << c.lambda;
  }
}

}  // namespace
}  // namespace brovenix::testing
