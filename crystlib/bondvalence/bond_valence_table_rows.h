// Layout of the constant rows from which the fill routines of the
// bond-valence data module write their tables (rows in *_table.cpp, written
// by scripts/tables/bond_valence/gen_bond_valence_tables.py). Internal to the module.
#pragma once

#include <cstdint>

#include "crystlib/bondvalence/zorl_bond_valence_data.h"

namespace zorl::bv_rows {

struct Species_Row {
  int32_t atomic_number;
  const char* symbol;
  int32_t charge;
  int32_t element_valence;
  float atomic_mass;
  int32_t principal_quantum_number;
  int32_t group_number;
  int32_t block;
  float radius;
  float softness;
};

// known: one character per field Nc, R0, Cutoff, D0, Rmin, Alpha.
struct Cation_Row {
  const char* symbol;
  float nc, r0, cutoff, d0, rmin, alpha;
  int32_t ref_index;
  const char* known;
};

// known: one BV_Knowledge character per anion column. derived: per column
// 'd' (a pair the set fills, whose R0 and B here are derived by the rule of
// Brese and O'Keeffe) or '-' (r0 and b as the known mask says).
struct Bvs_Row {
  const char* symbol;
  float r0[BV_Anion_Count];
  float b[BV_Anion_Count];
  int32_t ref_index[BV_Anion_Count];
  const char* known;
  const char* derived;
};

struct Soft_Row {
  const char* species;
  float d0[BV_Anion_Count];
  float b0[BV_Anion_Count];
  float coord_num[BV_Anion_Count];
  float cutoff[BV_Anion_Count];
  int32_t ref_index[BV_Anion_Count];
  const char* known;
};

struct Oxidation_Row {
  int32_t usual[8];
  int32_t reported[11];
  double electronegativity;
};

extern const Species_Row Species_Rows[Species_Info_Rows];
extern const Cation_Row Cation_Rows[Cation_Param_Rows];
extern const Bvs_Row Bvs_Rows[BVS_Param_Rows];
extern const Soft_Row Soft_Rows[Soft_BVS_Rows];
extern const Oxidation_Row Oxidation_Rows[Oxidation_Elements];

}  // namespace zorl::bv_rows
