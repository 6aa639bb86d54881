// Every control file of examples/ read back as crystal structures, phase by
// phase, against what the engine itself lists for the job: the built engine
// runs the example in a scratch folder, and the cell, space group and
// initial atoms of each phase are taken from its listing (<code>.out).
// Atoms are compared where the listing shows them in the nuclear layout
// (x y z B occ) or the rigid-body layout (P1..P5 = x y z B occ); magnetic and
// modulated atom lines carry other columns that the phase reader does not
// interpret, so those phases compare their cell (and group, where listed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats_cfl.h"
#include "runtime/testing/engine_examples.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

namespace fs = std::filesystem;

using rt::examples::Example;
using rt::examples::Run_Engine;
using rt::examples::Words;

bool Number(const std::string& s, float& v) {
  char* end = nullptr;
  v = std::strtof(s.c_str(), &end);
  return end != s.c_str() && *end == '\0';
}

// What the listing says of one phase.
struct Listed_Phase {
  std::vector<float> cell;
  std::string symbol;  // empty when the group was given by operators
  bool atoms_listed = false;
  struct Atom {
    std::string label;
    std::vector<float> p;  // x y z B occ
    int mult = 0;
  };
  std::vector<Atom> atoms;
};

std::vector<Listed_Phase> Read_Listing(const fs::path& out) {
  std::vector<std::string> lines;
  std::ifstream in(out);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::vector<size_t> starts;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find("=>-------> Data for PHASE:") != std::string::npos) starts.push_back(i);
  std::vector<Listed_Phase> phases;
  for (size_t p = 0; p < starts.size(); ++p) {
    const size_t end = p + 1 < starts.size() ? starts[p + 1] : lines.size();
    Listed_Phase ph;
    int natoms = 0;
    for (size_t i = starts[p]; i < end; ++i) {
      const std::string& l = lines[i];
      if (l.find("=> Number of atoms:") != std::string::npos) natoms = std::atoi(l.substr(l.find(':') + 1).c_str());
      if (ph.symbol.empty() && l.find("=> Symmetry information on space group:") != std::string::npos)
        ph.symbol = rt::trim(rt::adjustl(l.substr(l.find(':') + 1)));
      if (ph.cell.empty() && l.find("=> Direct cell parameters:") != std::string::npos) {
        for (const std::string& w : Words(l.substr(l.find(':') + 1))) {
          float v = 0;
          if (Number(w, v)) ph.cell.push_back(v);
        }
        if (ph.cell.size() != 6) ph.cell.clear();
      }
      if (l.find("=> Initial parameters ==>") == std::string::npos || ph.atoms_listed) continue;
      // The column heading names the layout.
      size_t h = i + 1;
      while (h < end && (Words(lines[h]).size() < 3 || Words(lines[h])[0] != "Atom")) ++h;
      if (h == end) continue;
      const auto head = Words(lines[h]);
      if (head[2] != "X" && head[2] != "P1") continue;
      ph.atoms_listed = true;
      for (size_t j = h + 1; j < end && static_cast<int>(ph.atoms.size()) < natoms; ++j) {
        const auto w = Words(lines[j]);
        float v = 0;
        if (w.size() < 8 || w[0] == "Codes:" || w[0].find("-->") != std::string::npos || !Number(w[2], v)) continue;
        Listed_Phase::Atom a;
        a.label = w[0];
        for (int k = 2; k <= 6; ++k) {
          Number(w[static_cast<size_t>(k)], v);
          a.p.push_back(v);
        }
        a.mult = std::atoi(w.back().c_str());
        ph.atoms.push_back(a);
      }
    }
    phases.push_back(ph);
  }
  return phases;
}

// The listing is written as the control file is read, so a job whose data
// cannot be opened still lists its phases.
class PcrExample : public ::testing::TestWithParam<Example> {};

TEST_P(PcrExample, PhasesReadAsTheEngineListsThem) {
  const Example& ex = GetParam();
  const fs::path source = fs::path(MORVELAN_SOURCE_DIR) / "examples" / ex.folder;
  const fs::path run = rt::examples::Scratch("pcr_", ex);
  rt::examples::Stage(ex, run);
  Run_Engine(run, ex.code);
  const std::vector<Listed_Phase> listed = Read_Listing(run / (ex.code + ".out"));
  if (listed.empty()) {
    const bool generated =
        fs::exists(fs::path(MORVELAN_SOURCE_DIR) / "scripts" / "generate.d" / (ex.folder + "-data"));
    if (generated && !std::getenv("CI")) GTEST_SKIP() << "no data for " << ex.code << ": run scripts/generate.d";
    FAIL() << "the engine listed no phase for " << ex.code << " (see " << (run / "run.log") << ")";
  }

  // The example's own file, not the one the engine rewrote.
  FILE_LIST_TYPE list;
  Load_File_List((source / (ex.code + ".pcr")).string(), list);
  for (int32_t p = 1; p <= static_cast<int32_t>(listed.size()); ++p) {
    SCOPED_TRACE(ex.code + " phase " + std::to_string(p));
    const Listed_Phase& want = listed[static_cast<size_t>(p - 1)];
    CELL_TYPE cell;
    SPACE_GROUP_TYPE group;
    ATOM_LIST_TYPE atoms;
    Read_Structure_File("unused.pcr", cell, group, atoms, "pcr", p, nullptr, &list);
    ASSERT_FALSE(IO_Formats_Error) << rt::trim(IO_Formats_Error_Text);
    ASSERT_EQ(want.cell.size(), 6u);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(cell.Lengths(i), want.cell[static_cast<size_t>(i - 1)], 1.5e-4f) << i;
      EXPECT_NEAR(cell.Angles(i), want.cell[static_cast<size_t>(i + 2)], 1.5e-3f) << i;
    }
    if (!want.symbol.empty()) { EXPECT_EQ(rt::trim(group.HM_Symbol), want.symbol); }
    if (!want.atoms_listed) continue;
    ASSERT_EQ(atoms.Num_Atoms, static_cast<int32_t>(want.atoms.size()));
    for (int32_t k = 1; k <= atoms.Num_Atoms; ++k) {
      const ATOM_TYPE& a = atoms.Atoms(k);
      const Listed_Phase::Atom& w = want.atoms[static_cast<size_t>(k - 1)];
      EXPECT_EQ(rt::trim(a.Label), w.label) << k;
      const float got[] = {a.X(1), a.X(2), a.X(3), a.Biso, a.Occ};
      for (int i = 0; i < 5; ++i) EXPECT_NEAR(got[i], w.p[static_cast<size_t>(i)], 6e-6f) << w.label << " column " << i;
      EXPECT_EQ(a.Mult, w.mult) << w.label;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, PcrExample, ::testing::ValuesIn(rt::examples::Control_Files()),
                         [](const ::testing::TestParamInfo<Example>& info) { return info.param.code; });

}  // namespace
}  // namespace zorl
