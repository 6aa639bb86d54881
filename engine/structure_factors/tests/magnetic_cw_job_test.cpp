// A calculated neutron powder pattern of one magnetic phase (moments by their
// Fourier coefficients), read from its control file by the engine's reader and
// run through the constant-wavelength pattern calculation of a cycle: the area
// of every isolated magnetic peak equals Scale * LP * sum |F_perp|^2 of an
// independent supercell computation (scripts/make-magnetic-cw-reference), and
// the calculated profile is the same, bit for bit, with 1 and with 4 threads.
//
// The engine's own run of this job stops while listing the head of the
// magnetic phase (" Listing the head of a rigid-body, symmetry-mode, magnetic
// or modulated phase", a step not yet built), before any reflection is made;
// the set-up below takes the listing writer's other steps and what its
// propagation-vector step sets (K_Equiv_Minus_K). The Laue generator does not
// yet make the reflections of a phase with propagation vectors, so the phase
// reads them from its reflections file (Irf 1, mnk1.hkl).
#include <omp.h>

#include <algorithm>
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
#include "crystlib/groups/zorl_propagation_vectors.h"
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

// The listing writer's set-up of the run (WRITE_OUT) without the listing of
// the magnetic phase's head, symmetry and group, atoms, cell content and
// propagation vectors, which stop the run as not yet built.
void Prepare_Run() {
  zorl::Fill_Chemical_Table();
  zorl::Fill_Anomalous_Table();
  zorl::Fill_Xray_Form_Table();
  zorl::Fill_Magnetic_Form_Tables();
  MOD_CODES();
  RESTORE_CODES();
  Write_Pattern_Conditions();
  Write_Output_Options();
  Write_Instrument_Settings();
  Write_Data_Stage();
  Read_Background_Profiles();
  Initial_Background();
  for (int32_t p = 1; p <= RUN_ARRAYS.Nph; ++p) {
    WRITE_OUT_MOD.ATOM_OFFSET(p) = Atom_Offset_Of(p);
    for (int32_t n = 1; n <= RUN_ARRAYS.NPATT; ++n)
      if (PHASE_PATTERN_PARAMETERS.Phase_Contribution(p, n) != 0) Write_Phase_Pattern_Parameters(p, n);
    // What the listing of the propagation vectors sets besides its lines.
    for (int32_t k = 1; k <= PHASE_SETTINGS.Nvk(p); ++k)
      PHASE_SETTINGS.K_Equiv_Minus_K(k, p) =
          zorl::Is_K_Equiv_Minus_K(zorl::RealVec3{PHASE_SETTINGS.PVK(1, k, p), PHASE_SETTINGS.PVK(2, k, p),
                                                  PHASE_SETTINGS.PVK(3, k, p)},
                                   rt::trim(PHASE_SETTINGS.PHASE_SPG(p).Lattice_Letter))
              ? 1
              : 0;
    Write_Phase_Reflections(p);
  }
  MOD_CODES();
  FLAG_UNREFINED_PHASES();
  Write_Parameter_Names();
  End_Of_Preliminary_Calculations();
}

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

TEST_F(Magnetic_CW_Job, PeakAreasFollowTheMagneticStructureFactors) {
  JOB_NAMES.CODFIL = rt::fit("mnk", Name_Length);
  JOB_NAMES.DATA_FILE(1) = rt::fit("mnk", Name_Length);  // a calculated pattern: no data file is read
  OPEN_JOB_FILES(Open_Control_File, 1, 1);
  OPEN_JOB_FILES(Open_Listing_And_Summary, 1, 1);
  READ_PCR();
  ASSERT_EQ(zorl::Line_Reader_State.status, 0) << rt::trim(zorl::Line_Reader_State.message_lines(1));
  ASSERT_EQ(PHASE_SETTINGS.Jbt(1), 1);
  ASSERT_EQ(PHASE_SETTINGS.Nvk(1), 1);
  Prepare_Run();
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
