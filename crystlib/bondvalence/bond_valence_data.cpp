// Fill, release and look-up routines of the bond-valence data module; the
// constant rows they copy are in the *_table.cpp files of this folder.
#include <cstddef>

#include "crystlib/bondvalence/bond_valence_table_rows.h"
#include "crystlib/bondvalence/zorl_bond_valence_data.h"
#include "runtime/text.h"

namespace zorl {

namespace {

// Allocates a table with rows 1..n unless it is allocated already; a refill
// keeps the storage, so readers holding the table see the same rows.
template <class T>
void ensure_allocated(rt::Array<T, 1>& table, int n) {
  if (!table.allocated()) table.allocate(n);
}

template <class T>
void release(rt::Array<T, 1>& table) {
  if (table.allocated()) table.deallocate();
}

// Copies one column array of a row. Every field of a known pair is held; of a
// pair with parameters whose values are not all known ('r', 'x'), the rows
// carry the fields that are known and a filler in the others (R0 0.0, B 0.37,
// reference 0, soft values 0), which no real value of such a pair equals, so
// a field equal to its filler stays empty; a pair not known to exist ('?')
// holds nothing.
template <class T, class Src>
void copy_columns(rt::FArray<std::optional<T>, BV_Anion_Count>& dst, const Src (&src)[BV_Anion_Count],
                  const char* mask, Src filler) {
  for (int k = 1; k <= BV_Anion_Count; ++k) {
    const auto w = static_cast<BV_Knowledge>(mask[k - 1]);
    const bool held = w == BV_Knowledge::Known ||
                      ((w == BV_Knowledge::Values_Unknown || w == BV_Knowledge::Filled_Unknown) && src[k - 1] != filler);
    dst(k) = held ? std::optional<T>(static_cast<T>(src[k - 1])) : std::nullopt;
  }
}

BV_Value field(float value, const char* known, int i) {
  return known[i] == '.' || known[i] == 'd' ? BV_Value(value) : std::nullopt;
}

// First row 1..n whose key equals the wanted one, trailing blanks ignored.
template <class T, class Key>
int first_row(const rt::Array<T, 1>& table, std::string_view wanted, Key key) {
  if (!table.allocated()) return 0;
  for (rt::index_t i = table.lbound(); i <= table.ubound(); ++i)
    if (rt::same(key(table(i)), wanted)) return static_cast<int>(i);
  return 0;
}

BV_Knowledge knowledge_of(const char* mask, int k) {
  if (k < 1 || k > BV_Anion_Count) return BV_Knowledge::Filling_Unknown;
  return static_cast<BV_Knowledge>(mask[k - 1]);
}

}  // namespace

void Fill_Species_Info_Table() {
  ensure_allocated(Species_Info_Table, Species_Info_Rows);
  for (int i = 1; i <= Species_Info_Rows; ++i) {
    const bv_rows::Species_Row& c = bv_rows::Species_Rows[i - 1];
    SPECIES_INFO_TYPE& r = Species_Info_Table(i);
    r.Atomic_Number = c.atomic_number;
    r.Symbol = rt::fit(c.symbol, 4);
    r.Charge = c.charge;
    r.Element_Valence = c.element_valence;
    r.Atomic_Mass = c.atomic_mass;
    r.Principal_Quantum_Number = c.principal_quantum_number;
    r.Group_Number = c.group_number;
    r.Block = c.block;
    r.Radius = c.radius;
    r.Softness = c.softness;
  }
}

void Fill_Cation_Param_Table() {
  ensure_allocated(Cation_Param_Table, Cation_Param_Rows);
  for (int i = 1; i <= Cation_Param_Rows; ++i) {
    const bv_rows::Cation_Row& c = bv_rows::Cation_Rows[i - 1];
    CATION_PARAM_TYPE& r = Cation_Param_Table(i);
    r.Symbol = rt::fit(c.symbol, 5);
    r.Nc = field(c.nc, c.known, 0);
    r.R0 = field(c.r0, c.known, 1);
    r.Cutoff = field(c.cutoff, c.known, 2);
    r.D0 = field(c.d0, c.known, 3);
    r.Rmin = field(c.rmin, c.known, 4);
    r.Alpha = field(c.alpha, c.known, 5);
    r.Ref_Index = c.ref_index;
    r.Derived = std::string_view(c.known).find('d') != std::string_view::npos;
  }
}

void Fill_BVS_Param_Table() {
  ensure_allocated(BVS_Param_Table, BVS_Param_Rows);
  for (int i = 1; i <= BVS_Param_Rows; ++i) {
    const bv_rows::Bvs_Row& c = bv_rows::Bvs_Rows[i - 1];
    BVS_PARAM_TYPE& r = BVS_Param_Table(i);
    r.Symbol = rt::fit(c.symbol, 4);
    copy_columns(r.R0, c.r0, c.known, 0.0f);
    copy_columns(r.B, c.b, c.known, 0.37f);
    copy_columns(r.Ref_Index, c.ref_index, c.known, 0);
    // A derived pair holds its R0 and B whatever the mask; its reference
    // stays as the set gives it (empty where not known).
    for (int k = 1; k <= BV_Anion_Count; ++k) {
      r.Derived(k) = static_cast<BV_Derivation>(c.derived[k - 1]) != BV_Derivation::None;
      if (!r.Derived(k)) continue;
      r.R0(k) = c.r0[k - 1];
      r.B(k) = c.b[k - 1];
    }
  }
}

void Fill_SBVS_Param_Table() {
  ensure_allocated(Soft_BVS_Table, Soft_BVS_Rows);
  for (int i = 1; i <= Soft_BVS_Rows; ++i) {
    const bv_rows::Soft_Row& c = bv_rows::Soft_Rows[i - 1];
    SOFT_BVS_PARAM_TYPE& r = Soft_BVS_Table(i);
    r.Species = rt::fit(c.species, 4);
    copy_columns(r.d0, c.d0, c.known, 0.0f);
    copy_columns(r.b0, c.b0, c.known, 0.0f);
    copy_columns(r.Coord_Num, c.coord_num, c.known, 0.0f);
    copy_columns(r.Cutoff, c.cutoff, c.known, 0.0f);
    copy_columns(r.Ref_Index, c.ref_index, c.known, 0);
  }
}

void Fill_BVS_Param_Table_Brovenix32() {
  Fill_BVS_Param_Table();
  BVS_PARAM_TYPE& h = BVS_Param_Table(BVS_Param_Index("H+1"));
  const int f = BV_Anion_Index("F-1");
  h.R0(f) = 0.0f;
  h.B(f) = 0.37f;
  h.Ref_Index(f) = 0;
}

void Remove_Species_Info_Table() { release(Species_Info_Table); }
void Remove_Cation_Param_Table() { release(Cation_Param_Table); }
void Remove_BVS_Param_Table() { release(BVS_Param_Table); }
void Remove_SBVS_Param_Table() { release(Soft_BVS_Table); }

void Fill_Oxidation_States_8() {
  if (!Usual_Oxidation_States.allocated()) Usual_Oxidation_States.allocate(8, Oxidation_Elements);
  for (int z = 1; z <= Oxidation_Elements; ++z)
    for (int i = 1; i <= 8; ++i) Usual_Oxidation_States(i, z) = bv_rows::Oxidation_Rows[z - 1].usual[i - 1];
}

void Fill_Oxidation_States_11() {
  if (!Reported_Oxidation_States.allocated()) Reported_Oxidation_States.allocate(11, Oxidation_Elements);
  for (int z = 1; z <= Oxidation_Elements; ++z)
    for (int i = 1; i <= 11; ++i) Reported_Oxidation_States(i, z) = bv_rows::Oxidation_Rows[z - 1].reported[i - 1];
}

void Fill_Electronegativity_Table() {
  if (!Electronegativity_Table.allocated()) Electronegativity_Table.allocate(Oxidation_Elements);
  for (int z = 1; z <= Oxidation_Elements; ++z)
    Electronegativity_Table(z) = bv_rows::Oxidation_Rows[z - 1].electronegativity;
}

void reset_bond_valence_data() {
  Remove_Species_Info_Table();
  Remove_Cation_Param_Table();
  Remove_BVS_Param_Table();
  Remove_SBVS_Param_Table();
  Usual_Oxidation_States.deallocate();
  Reported_Oxidation_States.deallocate();
  Electronegativity_Table.deallocate();
}

int BV_Anion_Index(std::string_view anion) {
  for (int k = 1; k <= BV_Anion_Count; ++k)
    if (rt::same(BV_Anion_Symbols(k), anion)) return k;
  return 0;
}

int Species_Info_Index(std::string_view species) {
  return first_row(Species_Info_Table, species, [](const SPECIES_INFO_TYPE& r) -> std::string_view { return r.Symbol; });
}

int Cation_Param_Index(std::string_view cation) {
  return first_row(Cation_Param_Table, cation, [](const CATION_PARAM_TYPE& r) -> std::string_view { return r.Symbol; });
}

int BVS_Param_Index(std::string_view cation) {
  return first_row(BVS_Param_Table, cation, [](const BVS_PARAM_TYPE& r) -> std::string_view { return r.Symbol; });
}

int Soft_BVS_Index(std::string_view cation) {
  return first_row(Soft_BVS_Table, cation, [](const SOFT_BVS_PARAM_TYPE& r) -> std::string_view { return r.Species; });
}

std::string BV_Reference_Text(int index) {
  if (index < 0 || index > 35) index = 0;
  return rt::trim(BV_References(index));
}

BV_Knowledge BVS_Param_Knowledge(int row, int k) {
  if (row < 1 || row > BVS_Param_Rows) return BV_Knowledge::Filling_Unknown;
  return knowledge_of(bv_rows::Bvs_Rows[row - 1].known, k);
}

BV_Derivation BVS_Param_Derivation(int row, int k) {
  if (row < 1 || row > BVS_Param_Rows || k < 1 || k > BV_Anion_Count) return BV_Derivation::None;
  return static_cast<BV_Derivation>(bv_rows::Bvs_Rows[row - 1].derived[k - 1]);
}

std::string_view BV_Derived_Reference() {
  return "Derived: Brese & O'Keeffe rule, Acta Cryst. B47, 192-197 (1991), B0=0.37";
}

BV_Knowledge Soft_BVS_Knowledge(int row, int k) {
  if (row < 1 || row > Soft_BVS_Rows) return BV_Knowledge::Filling_Unknown;
  return knowledge_of(bv_rows::Soft_Rows[row - 1].known, k);
}

std::string_view Cation_Param_Known_Fields(int row) {
  if (row < 1 || row > Cation_Param_Rows) return "??????";
  return bv_rows::Cation_Rows[row - 1].known;
}

bool Cation_Param_Known(int row) {
  return Cation_Param_Known_Fields(row).find('?') == std::string_view::npos;
}

std::string Missing_BV_Parameters_Message(std::string_view what, std::string_view cation,
                                          std::string_view anion) {
  return " Built-in " + std::string(what) + " parameters of " + rt::trim(cation) + " with " +
         rt::trim(anion) + " are not available in this build: give them in the input";
}

}  // namespace zorl
