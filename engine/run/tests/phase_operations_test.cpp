// The phase operations walk every per-phase and per-atom array of the store
// registry: a copy duplicates the phase (its space group as an independent
// record) and its atoms and changes nothing else; a deletion moves the later
// phases and their atoms down and clears the slots left over; refusals leave
// the problem as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/run/atom_arrays.h"
#include "engine/run/phase_operations.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/tests/run_test_support.h"
#include "engine/run/tests/store_walk_support.h"
#include "runtime/console.h"

namespace brovenix {
namespace {

using testing::Expect_Refusal;
using testing::Expect_Unchanged;
using testing::Fields_Where;
using testing::Lines_Of;
using testing::Mark_By;
using testing::Take_Snapshots;

// The tests fill the stores with marked values, snapshot them, run COPY_PHASE or DELETE_PHASE, and
// compare each slice with the old slice it should now hold. The arrays to compare come from the
// store registry, grouped by whether they have a phase index, an atom index or neither. Atoms of
// all phases lie one after another in a single table of 830 slots, so the counts in Nat alone tell
// which slots belong to a phase. Neither operation changes Nph, and the tests check the slots on
// that footing.
class Phase_Operations : public testing::Store_Walk_Test {};

std::vector<const Store_Field*> phase_fields() {
  return Fields_Where([](const Store_Field& f) { return f.phase_dim != 0; });
}
std::vector<const Store_Field*> atom_fields() {
  return Fields_Where([](const Store_Field& f) { return f.atom_dim != 0; });
}
// Together with the two groups above this covers the whole registry, so a stray write to an
// unrelated store shows up as well.
std::vector<const Store_Field*> other_fields() {
  return Fields_Where([](const Store_Field& f) { return f.phase_dim == 0 && f.atom_dim == 0; });
}

// A marked problem with the given atom counts per phase (Nph = their number).
void Problem_With_Phases(const std::vector<int32_t>& nat) {
  testing::Marked_Problem(2, static_cast<int32_t>(nat.size()), Mark_By::Phase);
  // The counts are written after the marking, so the case's own numbers stand in Nat. An empty
  // list gives a problem with no phases.
  for (size_t k = 0; k < nat.size(); ++k) PHASE_SETTINGS.Nat(static_cast<int32_t>(k + 1)) = nat[k];
  PHASE_SETTINGS.PHASE_SPG(1).Ops.allocate(3);  // the marked records own operator lists already
}

// Adds the counts of phases 1 to k - 1, so phase k starts at the slot after the result. With {5,
// 3, 4}, k = 2 gives 5 and k = 4 gives 12, the total; k may therefore be one more than the number
// of phases.
int32_t atoms_before(const std::vector<int32_t>& nat, int32_t k) {
  int32_t s = 0;
  for (int32_t i = 1; i < k; ++i) s += nat[static_cast<size_t>(i - 1)];
  return s;
}

TEST_F(Phase_Operations, Copy_Duplicates_The_Phase_And_Its_Atoms_And_Nothing_Else) {
  struct Case {
    std::vector<int32_t> nat;
    int32_t source;
  };
  // The sources cover a middle, first and last phase and one without atoms. Fifteen phases leave
  // just the sixteenth slot for the copy.
  const std::vector<Case> cases = {{{5, 3, 4}, 2}, {{5, 3, 4}, 1}, {{5, 3, 4}, 3}, {{5, 0, 4}, 2},
                                   {std::vector<int32_t>(15, 2), 7}, {{400, 30}, 1}};  // the last: 830 atoms after the copy
  for (const Case& c : cases) {
    testing::Reset_Problem();
    Problem_With_Phases(c.nat);
    const int32_t nph = static_cast<int32_t>(c.nat.size());
    const auto phases = Take_Snapshots(phase_fields());
    const auto atoms = Take_Snapshots(atom_fields());
    const auto others = Take_Snapshots(other_fields());
    const std::string what = "Nph=" + std::to_string(nph) + " source=" + std::to_string(c.source);
    ASSERT_TRUE(COPY_PHASE(c.source)) << what;
    const int32_t n = nph + 1;
    // Slot n must equal the old source phase, and the other slots up to 16 must equal their own
    // old contents, including those beyond the new phase.
    for (const testing::Snapshot& s : phases)
      for (int32_t p = 1; p <= 16; ++p)
        EXPECT_TRUE(s.same(s.field->phase_dim, p == n ? c.source : p, p)) << what << ": " << s.field->name << " phase " << p;
    const int32_t first = atoms_before(c.nat, c.source), total = atoms_before(c.nat, n);
    const int32_t count = c.nat[static_cast<size_t>(c.source - 1)];
    for (const testing::Snapshot& s : atoms)
      for (int32_t a = 1; a <= 830; ++a) {
        // The copied atoms go behind the last atom in use. For {5, 3, 4} and source 2, first is 5,
        // total 12 and count 3, so slots 13 to 15 must equal old slots 6 to 8. With a count of 0
        // no slot qualifies and the whole table must be unchanged.
        const bool copy = a > total && a <= total + count;
        EXPECT_TRUE(s.same(s.field->atom_dim, copy ? a - total + first : a, a)) << what << ": " << s.field->name << " atom " << a;
      }
    Expect_Unchanged(others, what);
    EXPECT_EQ(RUN_ARRAYS.Nph, nph);
    EXPECT_EQ(PHASE_SETTINGS.Nat(n), count);
    // The copy's space group owns its operators: a change does not reach the source.
    auto& copy = PHASE_SETTINGS.PHASE_SPG(n);
    // A difference in size ends the test here, before an operator is indexed.
    ASSERT_EQ(copy.Ops.size(), PHASE_SETTINGS.PHASE_SPG(c.source).Ops.size());
    copy.Ops(1).Translation(1) = -0.5f;
    EXPECT_NE(PHASE_SETTINGS.PHASE_SPG(c.source).Ops(1).Translation(1), -0.5f) << what;
  }
}

TEST_F(Phase_Operations, Copy_Refusals_Change_Nothing) {
  struct Case {
    std::vector<int32_t> nat;
    int32_t source;
    const char* message;
  };
  // The order of the checks matters: sixteen phases of 60 atoms also overfill the atom table, yet
  // the phase limit is reported. {400, 31} would need 831 slots after the copy, one too many,
  // whereas {5, 826} already holds 831 before it and gets the message about counts that do not
  // fit, as a negative count does.
  const std::vector<Case> cases = {
      {std::vector<int32_t>(16, 60), 1, " => Error copying the Phase. You already have the maximum number of phases allowed!"},
      {{400, 430}, 1, " => Error copying the Phase. The maximum number of atoms allowed was superada!"},
      {{400, 31}, 1, " => Error copying the Phase. The maximum number of atoms allowed was superada!"},
      {{5, 3}, 3, " => Error copying the Phase. There is no Phase number 3"},
      {{}, 1, " => Error copying the Phase. There is no Phase number 1"},
      {{5, 826}, 1, " => Error copying the Phase. The atom counts of the phases do not fit the atom slots!"},
      {{5, -2}, 1, " => Error copying the Phase. The atom counts of the phases do not fit the atom slots!"}};
  for (const Case& c : cases) {
    testing::Reset_Problem();
    Problem_With_Phases(c.nat);
    Expect_Refusal([&] { return COPY_PHASE(c.source); }, c.message);
  }
}

TEST_F(Phase_Operations, Delete_Moves_Later_Phases_And_Atoms_Down_Keeps_The_Phase_Slot_Left_Over_And_Clears_The_Atom_Slots) {
  struct Case {
    std::vector<int32_t> nat;
    int32_t remove;
  };
  const std::vector<Case> cases = {{{5, 3, 4}, 2}, {{5, 3, 4}, 3}, {{5, 3, 4}, 1}, {{5, 0, 4}, 2},
                                   {std::vector<int32_t>(16, 50), 1}, {{830}, 1}};
  for (const Case& c : cases) {
    testing::Reset_Problem();
    // Taken between the reset and the marking, this holds the freshly reset contents, the
    // reference for atom slots that the deletion must clear.
    const auto initial = Take_Snapshots(
        Fields_Where([](const Store_Field& f) { return (f.phase_dim != 0 || f.atom_dim != 0) && f.kind == Field_Kind::Fixed; }));
    Problem_With_Phases(c.nat);
    const auto phases = Take_Snapshots(phase_fields());
    const auto atoms = Take_Snapshots(atom_fields());
    const auto others = Take_Snapshots(other_fields());
    const int32_t nph = static_cast<int32_t>(c.nat.size());
    const std::string what = "Nph=" + std::to_string(nph) + " remove=" + std::to_string(c.remove);
    ASSERT_TRUE(DELETE_PHASE(c.remove)) << what;
    for (const testing::Snapshot& s : phases) {
      // Phases before the removed one stay, and later ones come from one slot higher. Removing 2
      // of 3 puts old phase 3 in slot 2, and slot 3 still holds it too.
      for (int32_t p = 1; p < nph; ++p)
        EXPECT_TRUE(s.same(s.field->phase_dim, p < c.remove ? p : p + 1, p)) << what << ": " << s.field->name << " phase " << p;
      for (int32_t p = nph + 1; p <= 16; ++p) EXPECT_TRUE(s.same(s.field->phase_dim, p, p)) << what << ": " << s.field->name;
      // The phase slot left over is not written: it keeps its old contents.
      EXPECT_TRUE(s.same(s.field->phase_dim, nph, nph)) << what << ": " << s.field->name << " phase left over";
    }
    const int32_t first = atoms_before(c.nat, c.remove), count = c.nat[static_cast<size_t>(c.remove - 1)];
    // The comparison runs through the whole table, not just the atoms in use. Removing the 3 atoms
    // behind slot 5 makes slot 6 equal old slot 9 and slot 827 equal old slot 830.
    for (const testing::Snapshot& s : atoms)
      for (int32_t a = 1; a <= 830 - count; ++a)
        EXPECT_TRUE(s.same(s.field->atom_dim, a <= first ? a : a + count, a)) << what << ": " << s.field->name << " atom " << a;
    for (const testing::Snapshot& s : initial) {
      const int dim = s.field->phase_dim != 0 ? s.field->phase_dim : s.field->atom_dim;
      // Fields with a phase index are passed over, because their left-over slot keeps its
      // contents. For the others the last count slots must be back to the reset state: 828 to 830
      // for a count of 3, all 830 for the single full phase, none for a count of 0.
      if (s.field->phase_dim == 0) {
        for (int32_t a = 831 - count; a <= 830; ++a) EXPECT_TRUE(s.same(dim, a, a)) << what << ": " << s.field->name << " atom " << a;
      }
    }
    Expect_Unchanged(others, what);
    EXPECT_EQ(RUN_ARRAYS.Nph, nph);
  }
}

TEST_F(Phase_Operations, Delete_Keeps_The_Moved_Phases_Operators_Constraint_Slots_And_Codes) {
  Problem_With_Phases({5, 3, 4});
  // Slot 1 owns three operators at this point, so the move must also bring the size of the list,
  // not just the values that fit.
  PHASE_SETTINGS.PHASE_SPG(2).Ops.allocate(8);
  PHASE_SETTINGS.PHASE_SPG(2).Ops(8).Translation(2) = 0.5f;
  PHASE_SETTINGS.DIST_ATOMS(1, 1, 2) = 7;  // atoms of phase 2 in slots 7 and 9
  PHASE_SETTINGS.DIST_ATOMS(2, 1, 2) = 9;
  ATOM_ARRAYS.ATOM_NUM(9, 3) = 41;
  ATOM_ARRAYS.ATOM_LABEL(9) = rt::fit("O2", 6);
  ASSERT_TRUE(DELETE_PHASE(1));
  // The group, with every operator, now stands in slot 1.
  ASSERT_EQ(PHASE_SETTINGS.PHASE_SPG(1).Ops.size(), 8);
  EXPECT_EQ(PHASE_SETTINGS.PHASE_SPG(1).Ops(8).Translation(2), 0.5f);
  // The constraint keeps the slots its atoms had; the atoms moved to 2 and 4.
  EXPECT_EQ(PHASE_SETTINGS.DIST_ATOMS(1, 1, 1), 7);
  EXPECT_EQ(PHASE_SETTINGS.DIST_ATOMS(2, 1, 1), 9);
  // Removing the five atoms of phase 1 takes slot 9 to slot 4, with its code and label together.
  EXPECT_EQ(ATOM_ARRAYS.ATOM_NUM(4, 3), 41);
  EXPECT_EQ(rt::trim(ATOM_ARRAYS.ATOM_LABEL(4)), "O2");
  EXPECT_EQ(PHASE_SETTINGS.Nat(1), 3);
  EXPECT_EQ(PHASE_SETTINGS.Nat(2), 4);
  // Nph is still 3 after the call, so summing Nat over it would give 3 + 4 + 4 = 11 atoms instead
  // of the 7 that remain. A caller has to lower Nph before using the counts.
  EXPECT_EQ(PHASE_SETTINGS.Nat(3), 4);  // the slot left over keeps its old count
}

TEST_F(Phase_Operations, Delete_Refusals_Change_Nothing) {
  struct Case {
    std::vector<int32_t> nat;
    int32_t remove;
    const char* message;
  };
  // With no phases the same message comes whatever number is asked for. Phase 1 of {5, 900}
  // exists, but the 905 atoms exceed the table, so nothing may be moved.
  const std::vector<Case> cases = {
      {{}, 1, " => Error deleting Phase. None phase is defined at the moment!"},
      {{}, 5, " => Error deleting Phase. None phase is defined at the moment!"},
      {{5, 3}, 3, " => Error deleting Phase. There is no Phase number 3"},
      {{5, 3}, 0, " => Error deleting Phase. There is no Phase number 0"},
      {{5, 900}, 1, " => Error deleting Phase. The atom counts of the phases do not fit the atom slots!"}};
  for (const Case& c : cases) {
    testing::Reset_Problem();
    Problem_With_Phases(c.nat);
    Expect_Refusal([&] { return DELETE_PHASE(c.remove); }, c.message);
  }
}

// The walks reach every array with a phase or atom index, wherever the index
// stands: the phase's values in every pattern, its soft constraints, its
// space group, cell and magnetic group, the atoms' values in every pattern.
TEST_F(Phase_Operations, Walk_Every_Array_With_A_Phase_Or_Atom_Index) {
  std::vector<std::string> phases, atoms;
  for (const Store_Field* f : phase_fields()) phases.push_back(f->name);
  for (const Store_Field* f : atom_fields()) atoms.push_back(f->name);
  // The other tests take phase_dim and atom_dim from the registry on trust. An array registered
  // without its index would silently leave the phase or atom checks, so the names are spelled out
  // here.
  for (const char* name : {"Nat", "PHASE_NAME", "CMD_LINES", "PHASE_SPG", "PHASE_CELL", "PHASE_MAG_GROUP", "SYM_LINES",
                           "DIST_ATOMS", "PAR_NAMES", "Ph_Shift", "HKL_FILE", "PHASE_PAR", "CELL_VOLUME",
                           "PREF_ORIENT", "Phase_Contribution", "VECTOR_MODES"})
    EXPECT_NE(std::ranges::find(phases, name), phases.end()) << name;
  for (const char* name : {"ATOM_LABEL", "Typ", "ATOM_INFO_TEXT", "ATOM_PAR", "ATOM_CODE", "ATOM_NUM", "ATOM_SPECIES"})
    EXPECT_NE(std::ranges::find(atoms, name), atoms.end()) << name;
  // These names must stay out of both groups, or the copy and deletion tests would expect their
  // slices to move.
  for (const char* name : {"BASR", "HARMONIC_SET", "ORBITAL_RECORD"}) {
    EXPECT_EQ(std::ranges::find(phases, name), phases.end()) << name;
    EXPECT_EQ(std::ranges::find(atoms, name), atoms.end()) << name;
  }
}

}  // namespace
}  // namespace brovenix
