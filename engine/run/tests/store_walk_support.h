// Shared set-up of the pattern and phase operation tests: a small problem in
// memory whose every array slice is marked by its pattern, phase or atom
// number, snapshots of the registry's arrays, and slice-by-slice checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/run/messages.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/run/store_registry.h"
#include "engine/run/tests/run_test_support.h"
#include "runtime/array.h"
#include "runtime/console.h"

namespace brovenix::testing {

inline void Reset_Problem() {
  Reset_Problem_Stores();
  RUN_ARRAYS.reset();
  Message_Unit = Console_Unit;
  rt::set_allocation_cap(SIZE_MAX);
}

inline std::vector<const Store_Field*> Fields_Where(const std::function<bool(const Store_Field&)>& keep) {
  std::vector<const Store_Field*> out;
  for (const Store_Field& f : Store_Registry())
    if (f.snapshot && keep(f)) out.push_back(&f);
  return out;
}

// Seeds: pattern slot j carries j, phase slot p 100 + p, atom slot a 1000 + a.
constexpr int32_t Phase_Seed = 100;
constexpr int32_t Atom_Seed = 1000;

// A problem of npatt patterns with small run dimensions (every run-time array
// allocated, the additional background profiles too) whose every array
// holds values that tell its slices apart: a slice along the pattern index
// carries its pattern number, a slice along the phase or atom index its phase
// or atom number (offset), other arrays a value in their first and last
// elements or first slices.
// The phase tests mark an array with both a phase (or atom) and a pattern
// index by its phase (atom), the pattern tests by its pattern.
enum class Mark_By { Pattern, Phase };

inline void Marked_Problem(int32_t npatt, int32_t nph = 0, Mark_By by = Mark_By::Pattern) {
  RUN_ARRAYS.MaxPOINT = 6;
  RUN_ARRAYS.MaxREFLX = 4;
  RUN_ARRAYS.MaxPARAM = 3;
  RUN_ARRAYS.MaxOVERL = 2;
  RUN_ARRAYS.NPATT = npatt;
  ALLOC_ARRAYS();
  POINT_ARRAYS.BKG_PROFILE.allocate(6, 10, npatt);
  PHASE_SETTINGS.VECTOR_MODES.allocate(4, 16);
  PHASE_SETTINGS.MAG_VECTOR_MODES.allocate(4, 16);
  PHASE_SETTINGS.SCALAR_MODES.allocate(4, 16);
  for (const Store_Field* f : Fields_Where([](const Store_Field&) { return true; })) {
    if (f->pattern_dim != 0 && (by == Mark_By::Pattern || (f->phase_dim == 0 && f->atom_dim == 0))) {
      for (int32_t j = 1; j <= 80; ++j) f->mark_slice(f->pattern_dim, j, j);
    } else if (f->phase_dim != 0) {
      for (int32_t p = 1; p <= 16; ++p) f->mark_slice(f->phase_dim, p, Phase_Seed + p);
    } else if (f->atom_dim != 0) {
      for (int32_t a = 1; a <= 830; ++a) f->mark_slice(f->atom_dim, a, Atom_Seed + a);
    } else if (f->kind == Field_Kind::Fixed) {
      f->scribble();
    } else {
      for (int32_t i = 0; i <= 10; ++i) f->mark_slice(1, i, 300 + i);
    }
  }
  RUN_ARRAYS.Nph = nph;
}

struct Snapshot {
  const Store_Field* field;
  Slice_Compare same;
};

inline std::vector<Snapshot> Take_Snapshots(const std::vector<const Store_Field*>& fields) {
  std::vector<Snapshot> out;
  for (const Store_Field* f : fields) out.push_back({f, f->snapshot()});
  return out;
}

// Every array of fields compared whole with its snapshot: the operation left it alone.
inline void Expect_Unchanged(const std::vector<Snapshot>& then, const std::string& what) {
  for (const Snapshot& s : then) EXPECT_TRUE(s.same(0, 0, 0)) << what << ": " << s.field->group << " " << s.field->name << " changed";
}

// Each test starts from and leaves the problem stores in their initial state.
class Store_Walk_Test : public ::testing::Test {
 protected:
  void SetUp() override { Reset_Problem(); }
  void TearDown() override { Reset_Problem(); }
};

// An operation that must refuse: it returns false, writes exactly the one
// message line and leaves every array of the problem as it was.
inline void Expect_Refusal(const std::function<bool()>& operation, const std::string& message) {
  const auto then = Take_Snapshots(Fields_Where([](const Store_Field&) { return true; }));
  rt::ConsoleCapture console;
  EXPECT_FALSE(operation());
  EXPECT_EQ(Lines_Of(console.out()), std::vector<std::string>{message});
  Expect_Unchanged(then, message);
}

}  // namespace brovenix::testing
