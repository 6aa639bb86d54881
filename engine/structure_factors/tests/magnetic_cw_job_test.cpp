// A calculated neutron powder pattern of one magnetic phase (moments by their
// Fourier coefficients), read from its control file by the engine's reader and
// run through the constant-wavelength pattern calculation of a cycle: the area
// of every isolated magnetic peak equals Scale * LP * sum |F_perp|^2 of an
// independent supercell computation (scripts/references/make-magnetic-cw-reference), and
// the calculated profile is the same, bit for bit, with 1 and with 4 threads.
//
// The run is set up by the listing writer (WRITE_OUT), which lists the
// magnetic phase, sets K_Equiv_Minus_K and reads the phase's reflections from
// its reflections file (Irf 1, mnk1.hkl, written by the reference script); a
// second run generates them (Irf 0) and must make the same list.
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/input/brovenix_codes.h"
#include "engine/input/control_file_reader.h"
#include "engine/listing/listing_writer.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "engine/refinement/refinement_cycle.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/point_arrays.h"
#include "engine/run/sequential_settings.h"
#include "engine/structure_factors/magnetic_structure_factors.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/text.h"

namespace brovenix::testing {
namespace {

void Reset_Job() {
  Reset_Profile_Problem();
  Job_Files_State.reset();
  JOB_NAMES.reset();
  SEQUENTIAL_SETTINGS.reset();
  SCATT_TABLES.reset();
  WRITE_OUT_MOD.reset();
  zorl::Line_Reader_State.reset();
}

class Magnetic_CW_Job : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    folder_ = std::filesystem::temp_directory_path() / ("enginemagcw_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    for (const char* f : {"mnk.pcr", "mnk1.hkl"})
      std::filesystem::copy_file(std::filesystem::path(MORVELAN_TEST_SOURCE_DIR) / "data" / "magnetic_cw" / f,
                                 folder_ / f);
    std::filesystem::current_path(folder_);
    Reset_Job();
  }
  void TearDown() override {
    Reset_Job();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_, previous_;
};

std::vector<float> Calculated_Profile(int32_t threads) {
  omp_set_num_threads(threads);
  for (int32_t p = 1; p <= RUN_ARRAYS.Nph; ++p) PHASE_SETTINGS.MomentsReady(p) = 0;
  int32_t stopped = 0;
  ITER(stopped, RUN_ARRAYS.N_Refined);
  std::vector<float> yc;
  for (int32_t i = 1; i <= PATTERN_SETTINGS.NPTS(1); ++i) yc.push_back(POINT_ARRAYS.YC(i, 1));
  return yc;
}

struct Peak {
  double two_theta, area, nearest;
};

std::vector<Peak> Reference_Peaks() {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/magnetic_cw_reference.csv");
  std::string line;
  std::getline(in, line);
  std::vector<Peak> peaks;
  while (std::getline(in, line)) {
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream s(line);
    double tth, d, f2, lp, area, nearest;
    if (s >> tth >> d >> f2 >> lp >> area >> nearest) peaks.push_back({tth, area, nearest});
  }
  return peaks;
}

// Reads the job and sets it up through the listing writer; with generate,
// the phase's reflections are generated instead of read from mnk1.hkl.
void Read_And_Set_Up(bool generate) {
  JOB_NAMES.CODFIL = rt::fit("mnk", Name_Length);
  JOB_NAMES.DATA_FILE(1) = rt::fit("mnk", Name_Length);  // a calculated pattern: no data file is read
  OPEN_JOB_FILES(Open_Control_File, 1, 1);
  OPEN_JOB_FILES(Open_Listing_And_Summary, 1, 1);
  READ_PCR();
  ASSERT_EQ(zorl::Line_Reader_State.status, 0) << rt::trim(zorl::Line_Reader_State.message_lines(1));
  ASSERT_EQ(PHASE_SETTINGS.Jbt(1), 1);
  ASSERT_EQ(PHASE_SETTINGS.Nvk(1), 1);
  if (generate) PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 0;
  WRITE_OUT();
  // k = (0 0 1/2) is its own opposite in a primitive lattice.
  EXPECT_EQ(PHASE_SETTINGS.K_Equiv_Minus_K(1, 1), 1);
}

// The rows (h, k, l, vector, multiplicity) of the reflections file.
std::vector<std::array<int32_t, 5>> File_Rows() {
  std::ifstream in("mnk1.hkl");
  std::string line;
  for (int32_t i = 0; i < 4; ++i) std::getline(in, line);
  std::vector<std::array<int32_t, 5>> rows;
  std::array<int32_t, 5> r{};
  while (in >> r[0] >> r[1] >> r[2] >> r[3] >> r[4]) rows.push_back(r);
  return rows;
}

TEST_F(Magnetic_CW_Job, GeneratedReflectionsAreThoseOfTheReferenceList) {
  Read_And_Set_Up(true);
  // The reference lists one of each pair Q, -Q (Q = H + k) with multiplicity
  // 2 between 6 and 79 degrees; the generator covers the window of the
  // pattern, a little wider: every reference row is generated, and every
  // generated row inside 6..79 degrees is a reference row.
  const auto rows = File_Rows();
  ASSERT_EQ(rows.size(), 47u);
  std::vector<std::array<int32_t, 5>> made;
  for (int32_t r = 1; r <= PHASE_PATTERN_PARAMETERS.NREF_PHASE(1, 1); ++r) {
    int32_t p = 0, c = 0, h = 0, k = 0, l = 0;
    Decode_IREFS(REFLECTION_ARRAYS.IREFS(r, 1), p, c, h, k, l);
    // The pair of H is -H - 2k = (-h, -k, -l - 1): take the larger.
    const std::array<int32_t, 3> a{h, k, l}, b{-h, -k, -l - 1};
    const auto& rep = std::max(a, b);
    const std::array<int32_t, 5> row{rep[0], rep[1], rep[2], REFLECTION_ARRAYS.IHKL(r, 1), REFLECTION_ARRAYS.MLT(r, 1)};
    const float tth = REFLECTION_ARRAYS.REFS(r, 2, 1);
    const bool listed = std::find(rows.begin(), rows.end(), row) != rows.end();
    if (tth > 6.0f && tth < 79.0f) { EXPECT_TRUE(listed) << h << " " << k << " " << l << " at " << tth; }
    made.push_back(row);
  }
  for (const auto& row : rows)
    EXPECT_NE(std::find(made.begin(), made.end(), row), made.end()) << row[0] << " " << row[1] << " " << row[2];
}

TEST_F(Magnetic_CW_Job, PeakAreasFollowTheMagneticStructureFactors) {
  Read_And_Set_Up(false);
  ASSERT_GT(PATTERN_SETTINGS.NPTS(1), 7000);

  const std::vector<float> one = Calculated_Profile(1);
  const std::vector<float> four = Calculated_Profile(4);
  ASSERT_EQ(one.size(), four.size());
  EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(float)), 0) << "1 and 4 threads differ";

  // Isolated peaks (nearest other peak beyond 1 degree, 5 widths): the sum of
  // YC times the step over +-0.5 degrees (about 6 sigma of the Gaussian).
  const double step = 0.01, first = 5.0;
  int32_t checked = 0;
  for (const Peak& p : Reference_Peaks()) {
    if (p.nearest < 1.0 || p.area < 1.0) continue;
    double area = 0;
    for (size_t i = 0; i < one.size(); ++i) {
      const double x = first + step * static_cast<double>(i);
      if (std::fabs(x - p.two_theta) <= 0.5) area += one[i] * step;
    }
    EXPECT_NEAR(area, p.area, 2e-4 * p.area) << "peak at 2theta " << p.two_theta;
    ++checked;
  }
  EXPECT_GE(checked, 8);
  // Where the moments lie along the scattering vector nothing is seen: (0 0 1/2) at 11.88 degrees.
  double low = 0;
  for (size_t i = 0; i < 1000; ++i) low += one[i] * step;
  EXPECT_LT(low, 1e-6 * Reference_Peaks()[1].area);

  // The reflections of the pattern evaluated at once by 4 threads (each
  // clearing the phase's preparation flag first) give what one thread gives.
  const int32_t nref = PHASE_PATTERN_PARAMETERS.NREF_PHASE(1, 1);
  auto evaluate_all = [&](int32_t threads) {
    std::vector<float> f(static_cast<size_t>(nref));
    std::vector<float> mhv(static_cast<size_t>(6 * nref));
    PHASE_SETTINGS.MomentsReady(1) = 0;
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int32_t r = 1; r <= nref; ++r) {
      std::array<float, 3> h{};
      int32_t p = 0, c = 0, ih = 0, ik = 0, il = 0;
      Decode_IREFS(REFLECTION_ARRAYS.IREFS(r, 1), p, c, ih, ik, il);
      h = {static_cast<float>(ih), static_cast<float>(ik), static_cast<float>(il) + 0.5f};
      const float d = REFLECTION_ARRAYS.REFS(r, 4, 1);
      Magnetic_Structure_Factor(1, r, 1, PHASE_SETTINGS.Nsym(1), 1, 0, PHASE_SETTINGS.Cen(1), h, 0.25f / (d * d),
                                f[static_cast<size_t>(r - 1)]);
      for (int32_t i = 1; i <= 6; ++i) mhv[static_cast<size_t>(6 * (r - 1) + i - 1)] = Mhv_Value(i, r, 1);
    }
    return std::pair{f, mhv};
  };
  const auto serial = evaluate_all(1);
  const auto parallel = evaluate_all(4);
  EXPECT_EQ(std::memcmp(serial.first.data(), parallel.first.data(), serial.first.size() * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(serial.second.data(), parallel.second.data(), serial.second.size() * sizeof(float)), 0);
  EXPECT_GT(*std::max_element(serial.first.begin(), serial.first.end()), 1.0f);
  // The stored vectors (N = 1, orthogonal axes) give the intensities back:
  // |M|^2 - (e.M)^2 of the real and the imaginary parts, e along H / (a, b, c).
  const float cell[3] = {4.5f, 5.2f, 5.8f};
  for (int32_t r = 1; r <= nref; ++r) {
    int32_t p = 0, c = 0, ih = 0, ik = 0, il = 0;
    Decode_IREFS(REFLECTION_ARRAYS.IREFS(r, 1), p, c, ih, ik, il);
    const double q[3] = {ih / cell[0], ik / cell[1], (il + 0.5) / cell[2]};
    const double qq = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    double m2 = 0;
    for (int32_t part = 0; part < 2; ++part) {
      double mm = 0, em = 0;
      for (int32_t j = 0; j < 3; ++j) {
        const double m = serial.second[static_cast<size_t>(6 * (r - 1) + 2 * j + part)];
        mm += m * m;
        em += m * q[j] / qq;
      }
      m2 += mm - em * em;
    }
    EXPECT_NEAR(m2, serial.first[static_cast<size_t>(r - 1)], 1e-5 * (1 + m2)) << "reflection " << r;
  }
}

}  // namespace
}  // namespace brovenix::testing
