// INIT_VALUES: the problem's variables cleared through the store registry,
// then the non-zero defaults that a control file may leave unset.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input/brovenix_init.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/store_registry.h"
#include "engine/structure_factors/form_factor_fit.h"

namespace brovenix {

namespace {

// Fields that are read or owned before the call (the head of the control
// file, the run set-up) and keep their values through it.
constexpr std::pair<std::string_view, std::string_view> Kept_Fields[] = {
    {"RUN_ARRAYS", "MaxPOINT"},        {"RUN_ARRAYS", "MaxREFLX"},
    {"RUN_ARRAYS", "MaxPARAM"},        {"RUN_ARRAYS", "MaxOVERL"},
    {"RUN_ARRAYS", "NPATT"},           {"RUN_ARRAYS", "ALLOCATED_MEMORY"},
    {"JOB_NAMES", "CODFIL"},           {"JOB_NAMES", "DATA_FILE"},
    {"JOB_NAMES", "DATA_EXT"},         {"JOB_NAMES", "IRF_FILE"},
    {"JOB_NAMES", "PRF_FILE"},         {"JOB_NAMES", "JOB_TITLE"},
    {"PATTERN_SETTINGS", "Pattern_Flag"}, {"PATTERN_SETTINGS", "Aut"},
    {"PATTERN_SETTINGS", "Aut_Flag"},  {"PATTERN_SETTINGS", "Opt"},
    {"PATTERN_SETTINGS", "Single_Pattern_Layout"},
    // The weights of the NPATT line and the chi-square of the comment before it.
    {"PATTERN_SETTINGS", "W_PAT"},     {"PATTERN_SETTINGS", "Chi2_Previous"},
    // Names of refined parameters: only their first 20 characters are blanked.
    {"REFINED_PARAMETER_ARRAYS", "NAMPAR"},
    // Set once a mode phase (or occupational modes) was read in the run; never cleared.
    {"PHASE_SETTINGS", "Modes_In_Use"}, {"PHASE_SETTINGS", "Occ_Modes_In_Use"},
};

bool kept(const Store_Field& f) {
  return std::any_of(std::begin(Kept_Fields), std::end(Kept_Fields),
                     [&f](const auto& k) { return f.group == k.first && f.name == k.second; });
}

void clear_stores() {
  // The orbital records keep their rotation angle and axis.
  std::vector<rt::FArray<float, 4>> rotation(50);
  for (int32_t k = 1; k <= 50; ++k) rotation[static_cast<size_t>(k - 1)] = ATOM_ARRAYS.ORBITAL_RECORD(k).Reals;
  for (const Store_Field& f : Store_Registry())
    if (!kept(f)) f.clear();
  for (int32_t k = 1; k <= 50; ++k) ATOM_ARRAYS.ORBITAL_RECORD(k).Reals = rotation[static_cast<size_t>(k - 1)];
  rt::Array<std::string>& names = REFINED_PARAMETER_ARRAYS.NAMPAR;
  if (names.allocated())
    for (std::string& s : names) {
      if (s.size() < 50) s.resize(50, ' ');
      s.replace(0, 20, 20, ' ');
    }
}

void set_defaults() {
  RUN_ARRAYS.Nph = 1;
  PATTERN_SETTINGS_Type& S = PATTERN_SETTINGS;
  S.Pcr = 1;
  S.NCY = 1;
  S.Eps = 0.1f;
  S.R_at = S.R_an = S.R_pr = S.R_gl = 1.0f;
  S.Pattern_To_Plot = 1;
  for (int32_t n = 1; n <= Max_Patterns; ++n) {
    S.Ioc(n) = 1;
    S.Prf(n) = 1;
    S.Job(n) = 2;
    S.Npr(n) = 7;
    S.Iabscor(n) = 2;  // the absorption-correction kind
    S.Thmin(n) = 1.0f;
    S.Step(n) = 0.02f;
    S.Thmax(n) = 150.0f;
    S.Cthm(n) = 0.91f;
    S.Bkpos(n) = 40.0f;
    S.Wdt(n) = 8.0f;
    S.Cnorm(n) = 1.0f;
    // The intensity-correction tables read from the job's correction file.
    for (int32_t k = 1; k <= 150; ++k) S.TOF_CORR_X(k, n) = S.TOF_CORR_Y(k, n) = 1.0f;
  }
  S.Lambda1(1) = 1.54056f;
  S.Lambda2(1) = 1.54439f;
  S.Ratio(1) = 0.5f;

  PHASE_PATTERN_PARAMETERS_Type& PP = PHASE_PATTERN_PARAMETERS;
  PP.Jtyp(1, 1) = 2;
  PP.PHASE_PAR(1, 1, 1) = 0.001f;      // Scale
  PP.PHASE_PAR(1, 3, 1) = 0.004133f;   // U
  PP.PHASE_PAR(1, 4, 1) = -0.007618f;  // V
  PP.PHASE_PAR(1, 5, 1) = 0.006255f;   // W
  PP.PHASE_PAR(1, 15, 1) = 0.018961f;  // X

  PHASE_SETTINGS_Type& P = PHASE_SETTINGS;
  for (int32_t p = 1; p <= Max_Phases; ++p) {
    P.Last_Named_Slot(p) = 97;  // the special-reflection slot offset
    P.HKL_PHASE(p) = 1;
    P.BV_Max_dst(p) = 2.5f;
    P.Max_Amplitude(p) = 2.0f;  // the bound of a mode phase that gives none
  }

  BROVENIX_INIT.Work_Cell = {};
  BROVENIX_INIT.Quadratic_Form = {};
}

}  // namespace

void INIT_VALUES() {
  clear_stores();
  // The form-factor fit's points go with the problem; its parameters stay.
  SCATT_FIT_DATA.clear_points();
  set_defaults();
}

void Clear_Phase_Cell_Flags() { BROVENIX_INIT.Cell_Stored.fill(false); }

}  // namespace brovenix
