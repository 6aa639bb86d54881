// Shared set-up of Ostrevan's tests: a private folder, the space-group
// files of the source tree and an empty message collector.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "suite/common/messages.h"
#include "suite/structure/vzd_record.h"

namespace ostrevan_test {

namespace fs = std::filesystem;

// Gives each test a folder of its own and a known state of the suite's globals, and builds the CIF
// text that the tests feed in. The folder name joins the process id and the running test's name,
// so tests running side by side do not share files. SetUp points the global SpgDir at the source
// tree and TearDown puts the earlier value back; both reset the records and the messages. CifBlock
// only returns text, which a test stores with Write to get a path to read.
class OstrevanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    morvelan::ResetVzdp();
    morvelan::ClearMessages();
    dir = ::testing::TempDir() + "/ostrevan_" + std::to_string(::getpid()) + "_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    previousSpg = morvelan::SpgDir;
    morvelan::SpgDir = std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/data/spg";
  }
  void TearDown() override {
    morvelan::SpgDir = previousSpg;
    fs::remove_all(dir);
    morvelan::ResetVzdp();
    morvelan::ClearMessages();
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }
  std::string dir, previousSpg;
};

// One CIF block of a cubic structure ending with "#End".
inline std::string CifBlock(int code, const std::string& formula, const std::string& group, double a,
                            const std::string& atoms, const std::string& extra = std::string()) {
  // std::to_string writes six decimals, so 5.6402 becomes 5.640200. extra and atoms are joined in
  // as they are and must end with their own line break.
  return "data_" + std::to_string(code) + "\n_database_code_ICSD " + std::to_string(code) +
         "\n_chemical_formula_sum '" + formula + "'\n" + extra + "_cell_length_a " + std::to_string(a) +
         "\n_cell_length_b " + std::to_string(a) + "\n_cell_length_c " + std::to_string(a) +
         "\n_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M '" + group +
         "'\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
         "_atom_site_fract_z\n" +
         atoms + "#End of data\n";
}

inline std::string NaClBlock(int code, const std::string& extra = std::string()) {
  return CifBlock(code, "Na Cl", "F m -3 m", 5.6402, "Na1 Na+ 0 0 0\nCl1 Cl- 0.5 0.5 0.5\n", extra);
}

}  // namespace ostrevan_test
