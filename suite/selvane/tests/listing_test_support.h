// Shared set-up of the listing and edit tests: a suite root whose spg folder
// is the committed listings and whose selvane folder is the test's own (for
// bond-valence tables), a view that records what the commands write, and
// small structures built in slot 0.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/selvane/fit_parameters.h"
#include "suite/selvane/open_save.h"
#include "suite/selvane/selvane_state.h"
#include "suite/selvane/selvane_view.h"
#include "suite/structure/bond_valence.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/list_choice.h"
#include "suite/structure/refinable_coords.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/tests/structure_test_support.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane::test {

// The output pane, status text and atom selection of a main window, recorded.
class RecordingView : public TSelvaneView {
public:
  std::vector<std::string> lines;
  std::string status;
  int selected = -1;
  int begins = 0, ends = 0, shows = 0, changes = 0;
  void BeginOutput() override { ++begins; }
  void AddOutputLine(const std::string& line) override { lines.push_back(line); }
  void EndOutput() override { ++ends; }
  void ShowStatus(const std::string& text) override { status = text; }
  int SelectedAtom() const override { return selected; }
  void SelectAtom(int atom) override { selected = atom; }
  void ShowStructure() override { ++shows; }
  void StructureChanged() override {
    ++changes;
    GenerateNeighbours(vzdp[0], vzdgen());
  }
};

class ListingTest : public ::testing::Test {
protected:
  void SetUp() override {
    root = std::filesystem::path(::testing::TempDir()) /
           ("selvane_listing_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "selvane");
    std::filesystem::create_directory_symlink(std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/data/spg",
                                              root / "spg");
    setenv("MORVELAN", root.c_str(), 1);
    Reset();
    InitMorvIni();
    SpgDirectory();
    SelvaneDataDir = (root / "selvane").string();
  }
  void TearDown() override {
    unsetenv("MORVELAN");
    Reset();
    std::filesystem::remove_all(root);
  }
  static void Reset() {
    ResetSuiteRoot();
    ResetVzdp();
    ClearMessages();
    Options.reset();
    SelvaneState.reset();
    DistanceState.reset();
    BvsState.reset();
    FitState.reset();
    ConstraintState.reset();
    OpenState.reset();
    ListChoice = nullptr;
    SpgDir.clear();
    SelvaneDataDir.clear();
  }
  // A structure in slot 0 with the cell and group, not yet generated.
  static tvzd& Structure(const std::string& group, double a, double b, double c, double alpha = 90,
                         double beta = 90, double gamma = 90) {
    tvzd& v = vzdp[0];
    ClearVzd(v);
    v.Title = "test";
    v.SpaceGroup = group;
    v.CellLen = {a, b, c};
    v.CellAng = {alpha, beta, gamma};
    return v;
  }
  // An atom with its charge (and occupancy).
  static int Atom(tvzd& v, const std::string& label, const Vec3& xyz, double charge = 0, double occ = 1) {
    return morvelan::test::AddAtom(v, label, xyz, occ, charge);
  }
  // Rock salt NaCl, a = 5.6402, generated.
  static tvzd& RockSalt(double clOccupancy = 1) {
    tvzd& v = Structure("Fm-3m", 5.6402, 5.6402, 5.6402);
    Atom(v, "Na1", {0, 0, 0}, 1);
    Atom(v, "Cl1", {0.5, 0.5, 0.5}, -1, clOccupancy);
    EXPECT_TRUE(GenerateNeighbours(v, vzdgen()));
    return v;
  }
  // A 20 A P1 cube with a cation X at the centre and anions along the six
  // axis directions at the given distances (fewer distances, fewer anions).
  static tvzd& Shells(const std::vector<double>& distances) {
    tvzd& v = Structure("P1", 20, 20, 20);
    Atom(v, "Mg1", {0.5, 0.5, 0.5}, 2);
    const Vec3 dir[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (size_t k = 0; k < distances.size(); ++k) {
      Vec3 p{};
      for (int c = 0; c < 3; ++c) p[c] = 0.5 + dir[k][c] * distances[k] / 20;
      Atom(v, "O" + std::to_string(k + 1), p, -2);
    }
    EXPECT_TRUE(GenerateNeighbours(v, vzdgen()));
    return v;
  }
  // A free coordinate of an atom of slot 0 appended to the fit parameters.
  static int AddFitParam(int atom, int component, int code, double mult, const std::string& name, int tie = 0) {
    TFitParam& p = FitState.FitParams[++FitState.FitParamCount];
    p.Kind = atom;
    p.Component = static_cast<uint8_t>(component);
    p.Code = code;
    p.Mult = mult;
    p.Value = p.PrevValue = p.InitValue = vzdp[0].Xyz[atom][component];
    p.Step = 0.0001;
    p.MinValue = -1.5;
    p.MaxValue = 1.5;
    p.Decimals = 5;
    p.Name = name;
    p.TieGroup = tie;
    return FitState.FitParamCount;
  }
  void WriteData(const std::string& name, const std::string& text) const {
    std::ofstream(root / "selvane" / name, std::ios::binary) << text;
  }
  std::filesystem::path root;
};

}  // namespace morvelan::selvane::test
