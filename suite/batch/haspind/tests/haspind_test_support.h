// Shared set-up of Haspind's tests: a scratch working directory (the program
// works in the current one), the structure folders of the source tree, a
// cleared pool and the console lines captured.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "suite/batch/haspind/haspind.h"
#include "suite/common/messages.h"
#include "suite/structure/bond_valence.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vzd_record.h"

namespace haspind::test {

// Blank lines in the middle are kept, but a closing newline adds no empty entry: "a\n\nb\n" gives
// "a", "" and "b", and empty text gives no lines.
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// A file that can't be opened also gives an empty string, so a caller that must tell missing from
// empty has to check for the file first.
inline std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

class HaspindTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous = std::filesystem::current_path();
    // The process id keeps test processes running at once out of each other's folders.
    dir = (std::filesystem::path(::testing::TempDir()) /
           ("haspind_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid())))
              .string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    Haspind.reset();
    // Set after the reset, so that the reset can't undo it; a test that resets Haspind itself sets
    // it again.
    Haspind.Out = &out;
    SelectionNames.clear();
    morvelan::ResetVzdp();
    morvelan::ClearMessages();
    morvelan::Options.reset();
    const std::string data = std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/data";
    morvelan::SpgDir = data + "/spg";
    morvelan::SelvaneDataDir = data + "/selvane";
    morvelan::BvsState.reset();
    morvelan::LoadBvsTables();
  }
  void TearDown() override {
    // Step out of the scratch folder before deleting it, or the process would be left in a
    // directory that no longer exists.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
    Haspind.reset();
    morvelan::ResetVzdp();
    morvelan::ClearMessages();
  }
  // Replaces a file of the same name. The temporary stream closes at the end of the statement, so
  // the text is on disk when this returns.
  static void Write(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  std::vector<std::string> Console() const { return SplitLines(out.str()); }
  // Compares whole lines; a part of a line doesn't match.
  bool ConsoleHas(const std::string& line) const {
    for (const std::string& l : Console())
      if (l == line) return true;
    return false;
  }
  // Options and list as the program's run sets them up.
  void Prepare(const std::vector<std::string>& args) {
    ParseOptions(args);
    // A failed assertion here leaves only Prepare, and the calling test runs on.
    ASSERT_TRUE(ReadInputList());
  }

  std::filesystem::path previous;
  std::string dir;
  std::ostringstream out;
};

// A CIF of one block; `atoms` are rows of label, type symbol, x, y, z, occupancy.
inline std::string CifText(const std::string& cell, const std::string& group, int z, const std::string& atoms) {
  // `cell` must end in a newline, as CubicCell's text does, because the next tag follows it
  // directly.
  return "data_test\n" + cell + "_cell_formula_units_Z " + std::to_string(z) +
         "\n_symmetry_space_group_name_H-M '" + group +
         "'\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
         "_atom_site_fract_z\n_atom_site_occupancy\n" +
         atoms;
}
inline std::string CubicCell(const std::string& a) {
  return "_cell_length_a " + a + "\n_cell_length_b " + a + "\n_cell_length_c " + a +
         "\n_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n";
}

}  // namespace haspind::test
