// Choice between the current and the older build's tables and peak shape.
#include "engine/run/build_variant_tables.h"

#include "crystlib/bondvalence/zorl_bond_valence_data.h"
#include "crystlib/numerics/zorl_pseudo_voigt_asym.h"
#include "engine/run/run_mode.h"

namespace brovenix {

namespace {

// Routes each table fill, row lookup and peak-shape call to the library variant that one run-mode
// flag selects. The flag is read afresh on every call, while the filled tables are shared library
// state, so a layout filled under one setting stays until it is filled again. The form-factor
// tables must therefore match the flag before rows are looked up in them.
bool Older() { return Run_Mode.BROVENIX32; }

}  // namespace

void Fill_Magnetic_Form_Tables_Of_Build() {
  if (Older())
    zorl::Fill_Magnetic_Form_Tables_Older_Build();
  else
    zorl::Fill_Magnetic_Form_Tables();
}

// The <j0> row count alone identifies the layout: 117 rows left by the older build fail the test
// for 119, and all the tables are filled again.
void Ensure_Magnetic_Form_Tables_Of_Build() {
  const int rows = Older() ? zorl::Num_Magnetic_J0_Older : zorl::Num_Magnetic_J0;
  if (zorl::Magnetic_J0_Table.allocated() && zorl::Magnetic_J0_Table.size() == rows) return;
  Fill_Magnetic_Form_Tables_Of_Build();
}

// The pointers lead into the library's tables, so these must already be filled, and j0_row must be
// a row of the <j0> table.
void Magnetic_Form_Sets_Of_Build(int32_t j0_row, const zorl::MAGNETIC_FORM_TYPE* sets[4]) {
  const int32_t last_paired = Older() ? 95 : zorl::Num_Magnetic_J2;
  const int32_t j6_offset = Older() ? 57 : 58;
  sets[0] = &zorl::Magnetic_J0_Table(j0_row);
  sets[1] = sets[2] = sets[3] = nullptr;
  if (j0_row > last_paired) return;
  sets[1] = &zorl::Magnetic_J2_Table(j0_row);
  sets[2] = &zorl::Magnetic_J4_Table(j0_row);
  // In the current layout row 60 takes <j6> row 2, while row 58 has none. The last paired row, 97,
  // reaches <j6> row 39, the table's end.
  if (j0_row > j6_offset) sets[3] = &zorl::Magnetic_J6_Table(j0_row - j6_offset);
}

void Fill_BVS_Param_Table_Of_Build() {
  if (Older())
    zorl::Fill_BVS_Param_Table_Brovenix32();
  else
    zorl::Fill_BVS_Param_Table();
}

// Both ends of the range are valid. Index 33 succeeds in the current build but fails in the older
// one, whose list ends at 32. Either way one output is cleared, so no stale text or message
// survives.
bool BV_Reference_Of_Build(int32_t i, std::string& text, std::string& message) {
  const int32_t last = Older() ? zorl::BV_References_Brovenix32.ubound() : zorl::BV_References.ubound();
  if (i < 0 || i > last) {
    message = "Bond-valence reference " + std::to_string(i) + " is not in this build's list (0 to " +
              std::to_string(last) + ")";
    text.clear();
    return false;
  }
  text = std::string(Older() ? zorl::BV_References_Brovenix32(i) : zorl::BV_References(i));
  message.clear();
  return true;
}

void Pseudo_Voigt_Asym_Of_Build(float eta, float fwhm, float r, float s, float x, float two_theta_b, float& dp_dpos,
                                float& dp_dfwhm, float& dp_deta, float& dp_dr, float& dp_ds, float& p,
                                int32_t asym_on, int32_t sum_diff_switch) {
  if (Older())
    zorl::Pseudo_Voigt_Asym_Older_Build(eta, fwhm, r, s, x, two_theta_b, dp_dpos, dp_dfwhm, dp_deta, dp_dr, dp_ds, p,
                                        asym_on, sum_diff_switch);
  else
    zorl::Pseudo_Voigt_Asym(eta, fwhm, r, s, x, two_theta_b, dp_dpos, dp_dfwhm, dp_deta, dp_dr, dp_ds, p, asym_on,
                            sum_diff_switch);
}

}  // namespace brovenix
