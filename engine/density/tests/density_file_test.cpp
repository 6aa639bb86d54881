// The whole map of a phase and its grid file, read back byte by byte.
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "density_fixture.h"
#include "runtime/console.h"
#include "runtime/stop.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/run_arrays.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

using namespace density_test;
namespace fs = std::filesystem;

class DensityFile : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_stores();
    dir = fs::temp_directory_path() / ("density_file_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    JOB_NAMES.CODFIL = rt::fit((dir / "ho2").string(), Name_Length);
    // Phase 12 after three atoms of earlier phases; its four atoms: a p
    // orbital, an OCTU, a plain atom and an MPOL.
    set_phase(12, 6.62f, 8.22f, 9.02f, "P 1 21/c 1");
    for (int a = 1; a <= 3; ++a) set_atom(a, "Z" + std::to_string(a), "DIPO", {0.5f, 0.5f, 0.5f}, 1.0f,
                                          {1, 1, 0, 0, 0, 0, 2.0f}, {0, -1});
    set_atom(4, "Cu1", "DIPO", {0.21f, 0.13f, 0.37f}, 1.0f, {1.0f, 0.3f, 1.0f, 45.0f, 0.5f, 0.0f, 3.0f}, {0, -1});
    set_atom(5, "Oc1", "OCTU", {0.1f, 0.2f, 0.3f}, 1.0f, {1, 1, 1, 1, 1, 1, 1}, {0, 3});
    ATOM_ARRAYS.ATOM_LABEL(6) = rt::fit("Fe2", 6);
    ATOM_ARRAYS.Typ(6) = rt::fit("FE", 4);
    set_atom(7, "Mp1", "MPOL", {0.4f, 0.5f, 0.6f}, 1.0f, {1, 1, 1, 1, 1, 1, 1}, {0, 3});
  }
  void TearDown() override {
    reset_stores();
    fs::remove_all(dir);
  }
  // Bytes a block writer puts on a stream unit.
  template <class F>
  size_t block_bytes(F&& write) {
    const std::string name = (dir / "block.bin").string();
    rt::open(77, {.file = name, .status = rt::Status::Replace, .form = rt::Form::Unformatted,
                  .access = rt::Access::Stream});
    write(77);
    rt::close(77);
    return fs::file_size(name);
  }
  fs::path dir;
};

template <class T>
T at(const std::string& bytes, size_t offset) {
  T v{};
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

TEST_F(DensityFile, LayoutAndValues) {
  // An earlier call's leftovers must not reach the file.
  MAG_DENSITY.Comments[2] = rt::fit("left over", Density_Comment_Length);
  MAG_DENSITY.Settings[4] = 7;
  {
    rt::ConsoleCapture console;
    MAG_DENSITY_MAP(12, 3, 4);
  }
  const std::string name = (dir / "ho2_dens_12.bin").string();
  ASSERT_TRUE(fs::exists(name));
  ASSERT_TRUE(fs::exists(name + ".vts"));
  const std::string bytes = read_text(name);

  EXPECT_EQ(bytes.substr(0, 80), " Magnetization Density map" + std::string(54, ' '));
  EXPECT_EQ(bytes.substr(80, 5), "04.06");
  const auto& cell = PHASE_SETTINGS.PHASE_CELL(12);
  const auto& group = PHASE_SETTINGS.PHASE_SPG(12);
  const size_t cell_bytes = block_bytes([&](int u) { zorl::Write_Cell_Unformatted(cell, u); });
  const size_t group_bytes = block_bytes([&](int u) { zorl::Write_SpaceGroup_Unformatted(group, u); });
  EXPECT_EQ(cell_bytes, 298u);

  // The atom list: the three orbital-kind atoms, labels from the control file.
  const size_t atoms_at = 85 + cell_bytes + group_bytes;
  ASSERT_EQ(at<int32_t>(bytes, atoms_at), 3);
  const char* labels[] = {"Cu1", "Oc1", "Mp1"};
  const float xs[] = {0.21f, 0.1f, 0.4f};
  const size_t x_offset = zorl::Atom_Label_Length + zorl::Atom_Chem_Symbol_Length + zorl::Atom_Form_Symbol_Length + 12;
  for (size_t i = 0; i < 3; ++i) {
    const size_t atom = atoms_at + 4 + i * zorl::Atom_Record_Bytes;
    EXPECT_EQ(bytes.substr(atom, 20), rt::fit(labels[i], 20));
    EXPECT_EQ(at<float>(bytes, atom + x_offset), xs[i]);
  }
  const size_t S = atoms_at + 4 + 3 * zorl::Atom_Record_Bytes;

  EXPECT_EQ(bytes.substr(S, 600), std::string(600, ' '));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(at<int32_t>(bytes, S + 600 + 4 * i), 0) << i;
  // Fields from S + 636: integers where the layout has integers.
  struct Field {
    size_t offset;
    bool integer;
    double value;
  };
  const int32_t na = 33, nb = 41, nc = 45;
  const Field fields[] = {{636, true, 0},     {640, false, 2.0},  {644, false, 2.0},  {648, false, 0.0},
                          {652, false, 0.0},  {656, false, 0.0},  {660, true, 1},     {664, false, 0.0},
                          {668, false, 1.0},  {672, false, 2.0},  {676, true, 0},     {680, true, na},
                          {684, true, nb},    {688, true, nc},    {692, false, 1.0},  {696, false, 5.0},
                          {700, false, 0.0},  {704, false, 1.0},  {708, false, 0.0},  {712, false, 1.0},
                          {716, false, 0.0},  {720, false, 1.0},  {724, false, 1.0 / 32}, {728, false, 1.0 / 40},
                          {732, false, 1.0 / 44}, {736, false, 5.0}, {740, false, 0.0}};
  for (const Field& f : fields) {
    if (f.integer)
      EXPECT_EQ(at<int32_t>(bytes, S + f.offset), static_cast<int32_t>(f.value)) << f.offset;
    else
      EXPECT_FLOAT_EQ(at<float>(bytes, S + f.offset), static_cast<float>(f.value)) << f.offset;
  }
  ASSERT_EQ(bytes.size(), S + 744 + 4u * na * nb * nc);

  // The grid, k fastest, equals the map built from its steps.
  zorl::ATOM_LIST_TYPE atoms;
  rt::Array<float, 3> a(na, nb, nc), c(na, nb, nc);
  a.fill(0.0f);
  Mag_Density_Atom_Grid(12, 3, 4, MAG_DENSITY.Box, {na, nb, nc}, a, atoms);
  Mag_Density_Symmetry_Expansion(group, a, c);
  Mag_Density_Periodic_Completion(c);
  size_t p = S + 744;
  float peak = 0.0f;
  for (int i = 1; i <= na; ++i)
    for (int j = 1; j <= nb; ++j)
      for (int k = 1; k <= nc; ++k, p += 4) {
        ASSERT_EQ(at<float>(bytes, p), c(i, j, k)) << i << " " << j << " " << k;
        peak = std::max(peak, c(i, j, k));
      }
  EXPECT_GT(peak, 0.0f);
  // Plane Na repeats plane 1.
  const size_t plane = 4u * nb * nc;
  EXPECT_EQ(bytes.substr(S + 744 + (na - 1) * plane, plane), bytes.substr(S + 744, plane));

  // The state left set: sizes, box, name.
  EXPECT_EQ(MAG_DENSITY.Grid_Size, (Density_Sizes{na, nb, nc}));
  EXPECT_EQ(rt::trim(MAG_DENSITY.File_Name), name);
}

TEST_F(DensityFile, FileNamesAndGivenGrid) {
  EXPECT_EQ(Density_File_Name("ho2   ", 12), "ho2_dens_12.bin");
  EXPECT_EQ(Density_File_Name("ho2", 1), "ho2_dens_1.bin");
  // Given sizes are taken unchanged; a phase without orbital atoms writes an
  // empty list and zeros.
  set_phase(2, 5.0f, 5.0f, 5.0f, "P 1");
  MAG_DENSITY_MAP(2, 7, 0, Density_Sizes{4, 5, 6});
  const std::string bytes = read_text((dir / "ho2_dens_2.bin").string());
  ASSERT_EQ(bytes.size() >= 4u * 120, true);
  const std::string grid = bytes.substr(bytes.size() - 4 * 120);
  EXPECT_EQ(grid, std::string(4 * 120, '\0'));
  EXPECT_TRUE(fs::exists(dir / "ho2_dens_2.bin.vts"));
}

// Fewer than 2 points would divide by N - 1 = 0: refused, no file.
TEST_F(DensityFile, TooFewGridPointsRefused) {
  rt::ConsoleCapture console;
  MAG_DENSITY_MAP(12, 3, 4, Density_Sizes{1, 33, 33});
  EXPECT_NE(console.out().find("fewer than 2 grid points"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "ho2_dens_12.bin"));
  EXPECT_FALSE(fs::exists(dir / "ho2_dens_12.bin.vts"));
}

// A file that cannot be written ends the run with a failure status.
TEST_F(DensityFile, UnwritableFileStopsTheRun) {
  JOB_NAMES.CODFIL = rt::fit((dir / "missing" / "ho2").string(), Name_Length);
  rt::ConsoleCapture console;
  try {
    MAG_DENSITY_MAP(12, 3, 4);
    FAIL() << "no stop";
  } catch (const rt::Stop& stop) {
    EXPECT_NE(stop.status, 0);
    EXPECT_NE(console.out().find(" => Error writing the file " + (dir / "missing" / "ho2").string() + "_dens_12.bin: "),
              std::string::npos)
        << console.out();
  }
}

}  // namespace
}  // namespace brovenix

namespace brovenix {
namespace {

using namespace density_test;

// The output driver's call: phases with flipping-ratio data when Fou of
// pattern 1 is 4, each after the atoms of the phases before it.
TEST_F(DensityFile, OutputDriverCallOfTheRun) {
  RUN_ARRAYS.Nph = 2;
  set_phase(1, 5.0f, 5.0f, 5.0f, "P 1");
  PHASE_SETTINGS.Nat(1) = 3;
  set_phase(2, 6.62f, 8.22f, 9.02f, "P 1 21/c 1");
  PHASE_SETTINGS.Nat(2) = 1;
  set_atom(4, "Cu1", "DIPO", {0.21f, 0.13f, 0.37f}, 1.0f, {1.0f, 0.3f, 1.0f, 45.0f, 0.5f, 0.0f, 3.0f}, {0, -1});
  PHASE_SETTINGS.itypd(2, 1) = 2;
  for (int32_t fou : {0, 4}) {
    PATTERN_SETTINGS.Fou(1) = fou;
    rt::ConsoleCapture console;
    for (int32_t n = 1, before = 0; n <= RUN_ARRAYS.Nph; before += PHASE_SETTINGS.Nat(n), ++n)
      EXPECT_EQ(Mag_Density_Map_Of_Phase(n, before), fou == 4 && n == 2);
    EXPECT_EQ(console.out(), fou == 4 ? " => Generating binary file with calculated spin density ...\n" : "");
    EXPECT_EQ(fs::exists(dir / "ho2_dens_2.bin"), fou == 4);
    EXPECT_EQ(fs::exists(dir / "ho2_dens_2.bin.vts"), fou == 4);
    EXPECT_FALSE(fs::exists(dir / "ho2_dens_1.bin"));
  }
  // The atom list of phase 2 holds its one atom, not phase 1's.
  const std::string bytes = read_text((dir / "ho2_dens_2.bin").string());
  EXPECT_NE(bytes.find(rt::fit("Cu1", 20)), std::string::npos);
  EXPECT_EQ(bytes.find("Z1 "), std::string::npos);
  PATTERN_SETTINGS.reset();
  RUN_ARRAYS.reset();
}

}  // namespace
}  // namespace brovenix
