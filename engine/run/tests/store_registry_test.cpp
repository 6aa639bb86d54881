// The problem data stores against the table of every field that the engine's
// parts name (data/store_fields.txt): the registry lists exactly the table's
// fields with their element types, extents and initial values; a reset brings
// every field back; the memory count matches the array sizes; the pattern
// store and pattern arrays are the lists the pattern operations walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/run/atom_arrays.h"
#include "engine/run/job_names.h"
#include "engine/run/pattern_arrays.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/pattern_store.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/store_registry.h"

namespace brovenix {
namespace {

struct Table_Row {
  std::string group, name, element, extents, initial, held;
  int line = 0;
};

std::string strip(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::vector<Table_Row> read_table() {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/store_fields.txt");
  EXPECT_TRUE(in) << "the field table cannot be read";
  std::vector<Table_Row> rows;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.empty() || line[0] == '#' || line[0] == '@') continue;
    std::vector<std::string> cols;
    std::stringstream ss(line);
    for (std::string c; std::getline(ss, c, '|');) cols.push_back(strip(c));
    EXPECT_GE(cols.size(), 6u) << "line " << n << " of the field table has too few columns";
    if (cols.size() < 6) continue;
    rows.push_back({cols[0], cols[1], cols[2], cols[3], cols[4], cols[5], n});
  }
  return rows;
}

// "0" and "0.0", "1" and "1.0" name the same initial value.
bool same_initial(const std::string& table, const std::string& registry) {
  if (table == registry) return true;
  char* e1 = nullptr;
  char* e2 = nullptr;
  const double a = std::strtod(table.c_str(), &e1), b = std::strtod(registry.c_str(), &e2);
  return e1 != table.c_str() && *e1 == '\0' && e2 != registry.c_str() && *e2 == '\0' && a == b;
}

TEST(Store_Registry, Lists_Exactly_The_Fields_Of_The_Table) {
  const std::vector<Table_Row> rows = read_table();
  ASSERT_GT(rows.size(), 400u);
  std::map<std::pair<std::string, std::string>, const Store_Field*> registry;
  for (const Store_Field& f : Store_Registry()) {
    const bool fresh = registry.emplace(std::pair{f.group, f.name}, &f).second;
    EXPECT_TRUE(fresh) << f.group << " " << f.name << " is listed twice";
  }
  std::set<std::pair<std::string, std::string>> in_table;
  std::string faults;
  for (const Table_Row& r : rows) {
    const auto key = std::pair{r.group, r.name};
    EXPECT_TRUE(in_table.insert(key).second) << "line " << r.line << ": " << r.group << " " << r.name << " twice";
    const auto it = registry.find(key);
    if (r.held.rfind("awaits ", 0) == 0 || r.held.rfind("module ", 0) == 0) {
      // Awaits a library type, or held by another module: not a store field.
      if (it != registry.end()) faults += "line " + std::to_string(r.line) + ": " + r.name + " is held, not " + r.held + "\n";
      continue;
    }
    if (r.held != "store") {
      faults += "line " + std::to_string(r.line) + ": unknown holder '" + r.held + "'\n";
      continue;
    }
    if (it == registry.end()) {
      faults += "line " + std::to_string(r.line) + ": " + r.group + " " + r.name + " is not in the registry\n";
      continue;
    }
    const Store_Field& f = *it->second;
    if (f.element != r.element) faults += r.name + ": element " + f.element + ", table " + r.element + "\n";
    if (f.extents != r.extents) faults += r.name + ": extents " + f.extents + ", table " + r.extents + "\n";
    if (!same_initial(r.initial, f.initial)) faults += r.name + ": initial " + f.initial + ", table " + r.initial + "\n";
  }
  for (const auto& [key, f] : registry)
    if (!in_table.count(key)) faults += key.first + " " + key.second + " is in the registry but not in the table\n";
  EXPECT_EQ(faults, "");
}

// Every member of a store is in the registry: the registered members cover the
// store's storage with no gap a field could hide in (padding stays below 8).
TEST(Store_Registry, Covers_Every_Member_Of_Each_Store) {
  struct Store {
    const char* group;
    const void* base;
    size_t size;
    std::vector<std::pair<const void*, size_t>> not_fields;  // the allocator's own bookkeeping
  };
  const std::vector<Store> stores = {
      {"RUN_ARRAYS",
       &RUN_ARRAYS,
       sizeof RUN_ARRAYS,
       {{&RUN_ARRAYS.Array_Bytes, sizeof RUN_ARRAYS.Array_Bytes}, {&RUN_ARRAYS.Byte_Cap, sizeof RUN_ARRAYS.Byte_Cap}}},
      {"REFINED_PARAMETER_ARRAYS", &REFINED_PARAMETER_ARRAYS, sizeof REFINED_PARAMETER_ARRAYS, {}},
      {"OVERLAP_ARRAYS", &OVERLAP_ARRAYS, sizeof OVERLAP_ARRAYS, {}},
      {"REFLECTION_ARRAYS", &REFLECTION_ARRAYS, sizeof REFLECTION_ARRAYS, {}},
      {"POINT_ARRAYS", &POINT_ARRAYS, sizeof POINT_ARRAYS, {}},
      {"JOB_NAMES", &JOB_NAMES, sizeof JOB_NAMES, {}},
      {"PATTERN_SETTINGS", &PATTERN_SETTINGS, sizeof PATTERN_SETTINGS, {}},
      {"PHASE_SETTINGS", &PHASE_SETTINGS, sizeof PHASE_SETTINGS, {}},
      {"PHASE_PATTERN_PARAMETERS", &PHASE_PATTERN_PARAMETERS, sizeof PHASE_PATTERN_PARAMETERS, {}},
      {"ATOM_ARRAYS", &ATOM_ARRAYS, sizeof ATOM_ARRAYS, {}},
  };
  for (const Store& s : stores) {
    std::vector<std::pair<const char*, const char*>> spans;
    for (const Store_Field* f : Store_Group(s.group)) {
      const char* p = static_cast<const char*>(f->address);
      spans.emplace_back(p, p + f->object_bytes);
    }
    for (const auto& [p, n] : s.not_fields) spans.emplace_back(static_cast<const char*>(p), static_cast<const char*>(p) + n);
    std::ranges::sort(spans);
    const char* at = static_cast<const char*>(s.base);
    const char* end = at + s.size;
    for (const auto& [b, e] : spans) {
      EXPECT_GE(b, at) << s.group << ": two fields overlap";
      EXPECT_LT(b - at, 8) << s.group << ": " << (b - at) << " bytes of a member are not in the registry";
      at = e;
    }
    EXPECT_LT(end - at, 8) << s.group << ": the last " << (end - at) << " bytes are not in the registry";
  }
}

TEST(Store_Registry, Reset_Brings_Every_Field_Back_To_Its_Initial_Value) {
  Reset_Problem_Stores();
  for (const Store_Field& f : Store_Registry()) EXPECT_TRUE(f.at_initial()) << f.group << " " << f.name;
  for (const Store_Field& f : Store_Registry()) {
    f.scribble();
    EXPECT_FALSE(f.at_initial()) << f.group << " " << f.name << " cannot be told from its initial value";
  }
  // Each large store resets itself in place ...
  PATTERN_SETTINGS.reset();
  PHASE_SETTINGS.reset();
  PHASE_PATTERN_PARAMETERS.reset();
  ATOM_ARRAYS.reset();
  for (const char* g : {"PATTERN_SETTINGS", "PHASE_SETTINGS", "PHASE_PATTERN_PARAMETERS", "ATOM_ARRAYS"})
    for (const Store_Field* f : Store_Group(g)) EXPECT_TRUE(f->at_initial()) << g << " " << f->name;
  // ... and the whole problem data at once, allocated arrays released.
  for (const Store_Field& f : Store_Registry()) f.scribble();
  Reset_Problem_Stores();
  for (const Store_Field& f : Store_Registry()) EXPECT_TRUE(f.at_initial()) << f.group << " " << f.name;
  // The values that start other than zero or blank.
  EXPECT_EQ(RUN_ARRAYS.NPATT, 1);
  EXPECT_EQ(RUN_ARRAYS.ALLOCATED_MEMORY, Fixed_Data_Memory);
  EXPECT_EQ(PATTERN_SETTINGS.W_PAT(80), 1.0f);
  EXPECT_EQ(PHASE_SETTINGS.Last_Named_Slot(16), 97);
  EXPECT_EQ(PHASE_SETTINGS.OCC_NORM(1), 1.0f);
  EXPECT_EQ(PHASE_SETTINGS.K_Augmented(1), "N");
  EXPECT_EQ(PHASE_SETTINGS.PAR_NAMES(98, 1), std::string(14, ' '));
  EXPECT_EQ(ATOM_ARRAYS.ATOM_LABEL(830), std::string(6, ' '));
}

// A store made in zeroed memory (not by its constructor) must still start at
// every field's initial value, those that are not zero included.
struct Zeroed_Test_Store {
  rt::FixedArray<float, rt::Dim<1, 300000>, Phase_Dim> Large;  // megabytes: fresh pages
  rt::FixedArray<int32_t, Pattern_Dim> Ones;
  rt::FixedArray<bool, Phase_Dim> Flags;
  float Factor = 0.0f;
  int32_t Count = 0;
  template <class V>
  void visit(V& v) {
    v.field("Large", Large);
    v.field("Ones", Ones, 1);
    v.field("Flags", Flags, true);
    v.field("Factor", Factor, 0.5f);
    v.field("Count", Count);
  }
};

TEST(Store_Registry, A_Store_Made_In_Zeroed_Memory_Starts_At_Its_Initial_Values) {
  Zeroed_Test_Store& s = New_Zeroed_Store<Zeroed_Test_Store>("ZEROED_TEST");
  for (const Store_Field& f : Fields_Of(s, "ZEROED_TEST")) EXPECT_TRUE(f.at_initial()) << f.name;
  EXPECT_EQ(s.Ones(80), 1);
  EXPECT_TRUE(s.Flags(1));
  EXPECT_EQ(s.Factor, 0.5f);
  EXPECT_EQ(s.Large(300000, 16), 0.0f);
  std::free(&s);  // what New_Zeroed_Store allocated; the store has nothing to destroy
}

// A written store made afresh holds its initial values in every field
// without a reset: what its constructor leaves and what it sets.
TEST(Store_Registry, A_Store_Its_Constructor_Makes_Starts_At_Its_Initial_Values) {
  auto at_initial = [](auto& store, const char* group) {
    for (const Store_Field& f : Fields_Of(store, group)) EXPECT_TRUE(f.at_initial()) << group << " " << f.name;
  };
  at_initial(*std::make_unique<PHASE_SETTINGS_Type>(), "PHASE_SETTINGS");
  at_initial(*std::make_unique<PATTERN_SETTINGS_Type>(), "PATTERN_SETTINGS");
  at_initial(*std::make_unique<PHASE_PATTERN_PARAMETERS_Type>(), "PHASE_PATTERN_PARAMETERS");
  at_initial(*std::make_unique<ATOM_ARRAYS_Type>(), "ATOM_ARRAYS");
}

// Clearing (what the initial-value set-up does before it sets its defaults)
// zeroes or blanks every element, keeps allocated arrays allocated and leaves
// unallocated ones alone.
TEST(Store_Registry, Clear_Zeroes_Every_Field_And_Keeps_Allocations) {
  Reset_Problem_Stores();
  RUN_ARRAYS.MaxPOINT = 5;
  RUN_ARRAYS.MaxREFLX = 4;
  RUN_ARRAYS.MaxPARAM = 3;
  RUN_ARRAYS.MaxOVERL = 2;
  ALLOC_ARRAYS();
  POINT_ARRAYS.KR(5, 1) = int64_t{1} << 40;
  REFINED_PARAMETER_ARRAYS.NAMPAR(3) = rt::fit("Scale_ph1_pat1", 50);
  PATTERN_SETTINGS.W_PAT(2) = 3.0f;
  PHASE_SETTINGS.K_Augmented(4) = "Y";
  for (const Store_Field& f : Store_Registry()) f.clear();
  EXPECT_EQ(POINT_ARRAYS.KR(5, 1), 0);
  EXPECT_EQ(REFINED_PARAMETER_ARRAYS.NAMPAR(3), std::string(50, ' '));
  EXPECT_EQ(POINT_ARRAYS.KR.size(), 5);
  EXPECT_FALSE(POINT_ARRAYS.BKG_PROFILE.allocated());
  EXPECT_EQ(PATTERN_SETTINGS.W_PAT(1), 0.0f);  // cleared, not its initial 1.0
  EXPECT_EQ(PATTERN_SETTINGS.W_PAT(2), 0.0f);
  EXPECT_EQ(PHASE_SETTINGS.K_Augmented(4), " ");
  EXPECT_EQ(RUN_ARRAYS.NPATT, 0);
  Reset_Problem_Stores();
}

// A clear or reset skips blocks that are already all zero: a value deep inside
// a large array, a negative zero and a NaN (both equal to nothing or to 0.0
// by value, but not zero bytes) must still be overwritten, in fixed and in
// allocated arrays, and a block left zero must stay so.
TEST(Store_Registry, Clear_And_Reset_Zero_Values_Anywhere_In_Large_Arrays) {
  const auto zero_bytes = [](const float* p, size_t n) {
    return std::all_of(p, p + n, [](float x) { return std::bit_cast<uint32_t>(x) == 0u; });
  };
  auto& par = PHASE_PATTERN_PARAMETERS.PHASE_PAR;
  auto scatter = [](float* p, size_t n) {
    p[n / 2] = 2.5f;      // a block in the middle
    p[n / 3] = -0.0f;     // equal to zero, not zero bytes
    p[n - 100] = std::numeric_limits<float>::quiet_NaN();  // the last block
  };
  const auto* par_field = Find_Store_Field("PHASE_PATTERN_PARAMETERS", "PHASE_PAR");
  ASSERT_NE(par_field, nullptr);
  Reset_Problem_Stores();
  scatter(par.data(), par.count);
  par_field->clear();
  EXPECT_TRUE(zero_bytes(par.data(), par.count));
  scatter(par.data(), par.count);
  PHASE_PATTERN_PARAMETERS.reset();
  EXPECT_TRUE(zero_bytes(par.data(), par.count));

  RUN_ARRAYS.MaxPOINT = 40000;  // several blocks per pattern column
  RUN_ARRAYS.MaxREFLX = 4;
  RUN_ARRAYS.MaxPARAM = 3;
  RUN_ARRAYS.MaxOVERL = 2;
  ALLOC_ARRAYS();
  auto& y = POINT_ARRAYS.Y;
  const size_t n = static_cast<size_t>(y.size());
  scatter(y.data(), n);
  Find_Store_Field("POINT_ARRAYS", "Y")->clear();
  EXPECT_TRUE(zero_bytes(y.data(), n));
  EXPECT_EQ(y.size(), static_cast<rt::index_t>(n));
  Reset_Problem_Stores();
}

// The large arrays of features most jobs never use (a resolution list,
// stored symmetry lines, restraint labels, basis functions) get storage only
// when a job writes them: a fresh problem holds none, the pattern and phase
// operations give none to an array they find without it, and a clear frees
// what a job used, the elements reading as their initial values again.
TEST(Store_Registry, Arrays_Of_Seldom_Used_Features_Take_No_Storage_Until_Written) {
  Reset_Problem_Stores();
  auto& S = PATTERN_SETTINGS;
  auto& P = PHASE_SETTINGS;
  const std::vector<std::pair<const char*, bool (*)()>> arrays = {
      {"IRF_LIST", [] { return PATTERN_SETTINGS.IRF_LIST.has_storage(); }},
      {"ADD_SCATT_X", [] { return PATTERN_SETTINGS.ADD_SCATT_X.has_storage(); }},
      {"SYM_LINES", [] { return PHASE_SETTINGS.SYM_LINES.has_storage(); }},
      {"ANGLE_LABELS", [] { return PHASE_SETTINGS.ANGLE_LABELS.has_storage(); }},
      {"MOMENT_WORD", [] { return PHASE_SETTINGS.MOMENT_WORD.has_storage(); }},
      {"BASR", [] { return PHASE_SETTINGS.BASR.has_storage(); }},
  };
  for (const auto& [name, held] : arrays) EXPECT_FALSE(held()) << name << " has storage in a fresh problem";
  for (const Store_Field* f : PATTERN_STORE()) {
    if (f->copy_slice) f->copy_slice(f->pattern_dim, 1, 2);
    if (f->reset_slice) f->reset_slice(f->pattern_dim, 3);
  }
  for (const Store_Field* f : Phase_Arrays()) {
    if (f->copy_slice) f->copy_slice(f->phase_dim, 1, 2);
    if (f->reset_slice) f->reset_slice(f->phase_dim, 3);
  }
  for (const auto& [name, held] : arrays) EXPECT_FALSE(held()) << name << " got storage from a slice operation";
  const auto& view = std::as_const(P);
  EXPECT_EQ(view.ANGLE_LABELS(3, 500, 16), std::string(6, ' '));
  EXPECT_EQ(view.MOMENT_WORD(1, 1), std::string(14, ' '));
  EXPECT_EQ(view.SYM_LINES(1, 1), "");
  EXPECT_EQ(std::as_const(S).IRF_LIST(6, Max_IRF_List, 80), 0.0f);

  S.IRF_LIST(1, 2, 3) = 25.0f;
  P.ANGLE_LABELS(2, 7, 4) = rt::fit("O1", 6);
  P.SYM_LINES(1, 2) = rt::fit("x,y,z", 256);
  P.BASR(1, 1, 1, 1) = 0.5f;
  EXPECT_EQ(view.ANGLE_LABELS(1, 7, 4), std::string(6, ' '));  // the rest of the storage starts blank
  for (const Store_Field* f : PATTERN_STORE())
    if (f->copy_slice) f->copy_slice(f->pattern_dim, 3, 5);
  EXPECT_EQ(S.IRF_LIST(1, 2, 5), 25.0f);
  for (const Store_Field* f : Phase_Arrays())
    if (f->reset_slice) f->reset_slice(f->phase_dim, 4);
  EXPECT_EQ(view.ANGLE_LABELS(2, 7, 4), std::string(6, ' '));
  for (const char* g : {"PATTERN_SETTINGS", "PHASE_SETTINGS"})
    for (const Store_Field* f : Store_Group(g)) f->clear();
  for (const auto& [name, held] : arrays) EXPECT_FALSE(held()) << name << " keeps its storage after a clear";
  EXPECT_EQ(std::as_const(S).IRF_LIST(1, 2, 3), 0.0f);
  EXPECT_EQ(view.SYM_LINES(1, 2), "");
  EXPECT_EQ(view.BASR(1, 1, 1, 1), 0.0f);
  Reset_Problem_Stores();
}

// The count that ALLOC_ARRAYS leaves is the fixed-data figure plus, for each
// of the 54 arrays, its elements counted from index 1 times its share.
TEST(Store_Registry, Allocated_Memory_Matches_The_Array_Sizes) {
  struct Case {
    int32_t param;
    int64_t added;
  };
  for (const Case c : {Case{800, 17128313}, Case{500, 13106813}}) {
    Reset_Problem_Stores();
    RUN_ARRAYS.MaxPOINT = 70000;
    RUN_ARRAYS.MaxREFLX = 20000;
    RUN_ARRAYS.MaxPARAM = c.param;
    RUN_ARRAYS.MaxOVERL = 2024;
    ALLOC_ARRAYS();
    int64_t shares = 0;
    int arrays = 0;
    for (const Store_Field& f : Store_Registry()) {
      if (f.count_share < 0) continue;
      ++arrays;
      EXPECT_GT(f.elements(), 0) << f.name << " is not allocated";
      shares += f.counted_elements() * f.count_share;
    }
    EXPECT_EQ(arrays, 54);
    EXPECT_EQ(shares, c.added) << "MaxPARAM " << c.param;
    EXPECT_EQ(RUN_ARRAYS.ALLOCATED_MEMORY, Fixed_Data_Memory + shares);
  }
  Reset_Problem_Stores();
}

// The fixed stores declared here are part of what the engine counts as its
// fixed-size data, so their size in the data model stays below that figure;
// an extent typed ten times too large shows here.
TEST(Store_Registry, Fixed_Stores_Fit_The_Engines_Fixed_Data_Figure) {
  const int64_t bytes = Fixed_Store_Bytes();
  EXPECT_LE(bytes, Fixed_Data_Memory);
  EXPECT_GT(bytes, Fixed_Data_Memory / 2);
  const Store_Field* par = Find_Store_Field("PHASE_PATTERN_PARAMETERS", "PHASE_PAR");
  ASSERT_NE(par, nullptr);
  EXPECT_EQ(par->elements() * par->data_bytes, int64_t{16} * 1800 * 80 * 4);
}

TEST(Pattern_Store, Holds_The_Arrays_Whose_Last_Index_Is_The_Pattern) {
  const auto members = PATTERN_STORE();
  std::set<std::string> names;
  for (const Store_Field* f : members) {
    names.insert(f->name);
    EXPECT_EQ(f->pattern_dim, f->rank) << f->name;
    EXPECT_TRUE(f->extents.ends_with("pattern")) << f->name;
  }
  for (const char* n : {"Job", "PATTERN_PARAMS", "BKG_POS", "LowT", "PHASE_PAR", "CELL_PAR", "CELL_VOLUME",
                        "PREF_ORIENT", "ATOM_SPECIES", "TOF_CORR_X", "ADD_SCATT_X"})
    EXPECT_TRUE(names.count(n)) << n;
  // Per-phase-and-pattern values that stay with their phase, and texts of
  // JOB_NAMES, are moved by the pattern operations separately.
  for (const char* n : {"Ph_Shift", "itypd", "HKL_FILE", "DATA_FILE", "Cry"}) EXPECT_FALSE(names.count(n)) << n;
}

TEST(Pattern_Store, Copying_A_Slot_Moves_Every_Inner_Index_And_Nothing_Else) {
  Reset_Problem_Stores();
  auto& P = PHASE_PATTERN_PARAMETERS;
  P.PHASE_PAR(16, 1800, 3) = 2.5f;
  P.PHASE_PAR_NUM(1, 1, 3) = 41;
  P.CELL_VOLUME(3, 16, 3) = 99.0f;
  ATOM_ARRAYS.ATOM_SPECIES(830, 2, 3) = 7;
  PATTERN_SETTINGS.LowT(30, 3) = 12.0f;
  PATTERN_SETTINGS.ADD_SCATT_NAME(30, 3) = rt::fit("Fe", 4);
  PHASE_SETTINGS.Ph_Shift(4, 3) = 5;
  Copy_Pattern_Store_Slot(3, 1);
  EXPECT_EQ(P.PHASE_PAR(16, 1800, 1), 2.5f);
  EXPECT_EQ(P.PHASE_PAR_NUM(1, 1, 1), 41);
  EXPECT_EQ(P.CELL_VOLUME(3, 16, 1), 99.0f);
  EXPECT_EQ(ATOM_ARRAYS.ATOM_SPECIES(830, 2, 1), 7);
  EXPECT_EQ(PATTERN_SETTINGS.LowT(30, 1), 12.0f);
  EXPECT_EQ(PATTERN_SETTINGS.ADD_SCATT_NAME(30, 1), "Fe  ");
  EXPECT_EQ(P.PHASE_PAR(16, 1800, 2), 0.0f);  // slot 2 untouched
  EXPECT_EQ(P.PHASE_PAR(15, 1800, 1), 0.0f);  // other phases untouched
  EXPECT_EQ(PHASE_SETTINGS.Ph_Shift(4, 1), 0);  // stays with its phase
  EXPECT_EQ(P.PHASE_PAR(16, 1800, 3), 2.5f);    // the source keeps its values
  Reset_Problem_Stores();
}

TEST(Phase_Arrays, A_Phase_Slice_Copies_Through_Any_Dimension) {
  Reset_Problem_Stores();
  PHASE_PATTERN_PARAMETERS.CELL_VOLUME(2, 3, 80) = 4.0f;  // the phase is the middle index
  PHASE_SETTINGS.SYM_LINES(7680, 3) = rt::fit("x,y,z", 256);
  PHASE_SETTINGS.Nat(3) = 12;
  PHASE_SETTINGS.PHASE_SPG(3).Number = 62;
  PHASE_SETTINGS.PHASE_SPG(3).Ops.allocate(8);
  PHASE_SETTINGS.PHASE_SPG(3).Ops(8).Translation(1) = 0.5f;
  for (const Store_Field* f : Phase_Arrays())
    if (f->copy_slice) f->copy_slice(f->phase_dim, 3, 9);
  EXPECT_EQ(PHASE_PATTERN_PARAMETERS.CELL_VOLUME(2, 9, 80), 4.0f);
  EXPECT_EQ(rt::trim(PHASE_SETTINGS.SYM_LINES(7680, 9)), "x,y,z");
  EXPECT_EQ(PHASE_SETTINGS.Nat(9), 12);
  // The copied group owns its own operator list.
  EXPECT_EQ(PHASE_SETTINGS.PHASE_SPG(9).Number, 62);
  ASSERT_EQ(PHASE_SETTINGS.PHASE_SPG(9).Ops.size(), 8);
  PHASE_SETTINGS.PHASE_SPG(9).Ops(8).Translation(1) = 0.25f;
  EXPECT_EQ(PHASE_SETTINGS.PHASE_SPG(3).Ops(8).Translation(1), 0.5f);
  EXPECT_EQ(PHASE_PATTERN_PARAMETERS.CELL_VOLUME(2, 8, 80), 0.0f);
  // Run-wide tables without a phase index are not phase arrays.
  for (const Store_Field* f : Phase_Arrays()) EXPECT_NE(f->name, "BASR");
  Reset_Problem_Stores();
}

TEST(Pattern_Arrays, Are_The_Thirty_Run_Time_Arrays_Sized_By_The_Pattern_Count) {
  const auto arrays = PATTERN_ARRAYS();
  ASSERT_EQ(arrays.size(), 30u);
  for (const Store_Field* f : arrays) {
    EXPECT_EQ(f->kind, Field_Kind::Allocatable) << f->name;
    EXPECT_TRUE(f->extents.ends_with("NPATT") || f->extents.ends_with("NPATT2")) << f->name;
    EXPECT_GE(f->count_share, 0) << f->name;
  }
  std::set<std::string> names;
  for (const Store_Field* f : arrays) names.insert(f->name);
  for (const char* n : {"WGHT", "Mhv", "Code_ph", "Aux_Arr", "BKG_PROFILE"}) EXPECT_FALSE(names.count(n)) << n;
}

}  // namespace
}  // namespace brovenix
