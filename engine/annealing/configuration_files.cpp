// The configuration files of a structure search: the phase blocks of the best
// configurations, in the control file's layout so that they can be put into
// a control file and read back. The command, symmetry and atom lines are the
// control-file writer's own.
#include "engine/run/job_files.h"
#include "engine/annealing/configuration_files.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/input/brovenix_codes.h"
#include "engine/input/control_file_writer.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

PHASE_SETTINGS_Type& PS() { return PHASE_SETTINGS; }
PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }

bool Limited(int32_t q) {
  const auto& numpar = REFINED_PARAMETER_ARRAYS.NUMPAR;
  return q >= 1 && numpar.allocated() && q <= numpar.size() && numpar(q) == 1;
}

// A domain population's code word split into number and multiplier (0 for a bad word).
void Split_Code(float code, int32_t& number, float& multiplier) {
  if (!Split_Code_Word(code, RUN_ARRAYS.MaxPARAM, number, multiplier)) number = 0, multiplier = 0.0f;
}

int32_t Atom_Offset_Of(int32_t phase) {
  int32_t offset = 0;
  for (int32_t q = 1; q < phase; ++q) offset += PS().Nat(q);
  return offset;
}

void Line(int32_t unit, const std::string& text) { rt::write_line(unit, text); }

// Rows 1 to 11 of a phase block: the rank's cost, name, commands and the
// phase lines in the single-pattern layout (the Irf column 0).
void Write_Phase_Head(int32_t unit, int32_t pattern, int32_t p, int32_t k) {
  Line(unit, "!");
  rt::write(unit, "(A,I3,A,F8.2)", "!  Data for PHASE number: ", p, "  ==> Current R_Bragg: ", SEARCH_SOLUTIONS.RF2_SOL(k));
  Line(unit, rt::fit(PS().PHASE_NAME(p), 164));
  Line(unit, "!");
  Write_Pcr_Command_Lines(unit, p);
  Line(unit, std::string("!Nat Dis Ang Pr1 Pr2 Pr3 Jbt") + " Irf Isy Str Furth     ATZ   Nvk Npr More");
  const int32_t nvk = rt::trim(PS().K_Augmented(p)) == "Y" ? -(PS().Nvk(p) / 2) : PS().Nvk(p);
  rt::write(unit, "(3i4,3f4.1,5i4,f12.2,3i4)", PS().Nat(p), PS().Dis(p), PS().Ang(p), PP().PREF_ORIENT(p, 1, 1, pattern),
            PP().PREF_ORIENT(p, 2, 1, pattern), PP().PREF_ORIENT(p, 3, 1, pattern), PS().Jbt(p), 0, PS().Isy(p), PS().Str(p),
            PS().Furth(p), PS().ATZ(p), nvk, PP().Npr(p, pattern), PS().More(p));
  Line(unit, "!");
  if (PS().More(p) != 0) {
    Line(unit, std::string("!Jvi Jdi Hel Sol Mom Ter  Brind") + "   RMua    RMub    RMuc   Jtyp");
    rt::write(unit, "(6i4,4f8.4,i4)", PS().Jvi(p), PS().Jdi(p), PS().Hel(p), PS().Sol(p), PS().Mom(p), PS().Ter(p),
              PP().Brind(p, pattern), PP().RMua(p, pattern), PP().RMub(p, pattern), PP().RMuc(p, pattern), PP().Jtyp(p, pattern));
    Line(unit, "!");
  }
  const std::string symbol = rt::fit(PS().SPG_SYMBOL(p), 20);
  if (PS().SYMMETRY_BLOCK(p))
    for (int32_t j = 1; j <= std::min(PS().N_SYM_LINES(p), 7680); ++j) Line(unit, rt::fit(PS().SYM_LINES(j, p), 256));
  else if (PS().MAG_GROUP_FLAG(p)) Line(unit, symbol + " Magnetic symmetry below");
  else if (PS().HALL_SYMBOL_GIVEN(p)) Line(unit, "HALL " + symbol);  // a Hall symbol reads back only as one
  else Line(unit, symbol + "     <--Space group symbol");
}

void Write_Configuration(int32_t unit, int32_t pattern, int32_t k) {
  CONTROL_FILE_WRITER.FORM_FACTOR_OBJECT_COUNT = 0;
  CONTROL_FILE_WRITER.MULTIPOLE_RECORD_COUNT = 0;
  for (int32_t p = 1; p <= RUN_ARRAYS.Nph; ++p) {
    Set_Limited_Parameters(pattern, p, true, [k](int32_t q) { return REFINED_PARAMETER_ARRAYS.SOLUC(q, k); });
    // a profile-matching phase keeps its intensities in a file of its own
    if (std::abs(PS().Jbt(p)) == 2) PP().Irf(p, pattern) = 2;
    Write_Phase_Head(unit, pattern, p, k);
    Write_Pcr_Symmetry_Block(unit, p);
    Write_Pcr_Atom_Section(unit, p);
  }
}

}  // namespace

void Visit_Limited_Places(int32_t pattern, int32_t phase, bool atoms_only, const Search_Place_Visitor& visit) {
  auto& at = ATOM_ARRAYS;
  const int32_t a0 = Atom_Offset_Of(phase);
  for (int32_t a = a0 + 1; a <= std::min(a0 + PS().Nat(phase), Max_Atoms); ++a)
    for (int32_t s = 1; s <= Max_Atom_Slots; ++s)
      if (Limited(at.ATOM_NUM(a, s))) visit(at.ATOM_PAR(a, s), at.ATOM_NUM(a, s), at.ATOM_PAR_MULT(a, s));
  if (atoms_only) return;
  for (int32_t s = 1; s <= Max_Phase_Slots; ++s)
    if (Limited(PP().PHASE_PAR_NUM(phase, s, pattern)))
      visit(PP().PHASE_PAR(phase, s, pattern), PP().PHASE_PAR_NUM(phase, s, pattern), PP().PHASE_PAR_MULT(phase, s, pattern));
  const int32_t set = PS().Mag_Domain_Set(phase);
  if (set < 1 || set > 3) return;
  for (int32_t d = 1; d <= std::clamp(PS().MD_N_Domains(set), 0, 24); ++d) {
    int32_t q = 0;
    float m = 0.0f;
    Split_Code(PS().Pop_MagD_Code(d, set), q, m);
    if (Limited(q)) visit(PS().Pop_MagD(d, set), q, m);
    if (!PS().MD_Chirality(set)) continue;
    Split_Code(PS().Pop_Chir_MagD_Code(d, set), q, m);
    if (Limited(q)) visit(PS().Pop_Chir_MagD(d, set), q, m);
  }
}

void Set_Limited_Parameters(int32_t pattern, int32_t phase, bool atoms_only,
                            const std::function<float(int32_t number)>& first_value) {
  const int64_t npar = REFINED_PARAMETER_ARRAYS.NUMPAR.allocated() ? REFINED_PARAMETER_ARRAYS.NUMPAR.size() : 0;
  std::vector<char> set(static_cast<size_t>(npar) + 1, 0);
  std::vector<float> shift(static_cast<size_t>(npar) + 1, 0.0f);
  Visit_Limited_Places(pattern, phase, atoms_only, [&](float& value, int32_t q, float m) {
    const auto i = static_cast<size_t>(q);
    if (!set[i]) {
      const float old = value;
      value = first_value(q);
      shift[i] = value - old, set[i] = 1;
    } else {
      value += m * shift[i];
    }
  });
}

void Store_Limited_Parameters(int32_t pattern, int32_t phase, int32_t rank) {
  auto& R = REFINED_PARAMETER_ARRAYS;
  std::vector<char> seen(static_cast<size_t>(R.NUMPAR.size()) + 1, 0);
  Visit_Limited_Places(pattern, phase, false, [&](float& value, int32_t q, float) {
    if (seen[static_cast<size_t>(q)] || q > R.SOLUC.size(1)) return;
    seen[static_cast<size_t>(q)] = 1;
    R.SOLUC(q, rank) = value;
  });
}

void WRITE_CONFIGS(int32_t pattern) {
  const int32_t w = std::min(PATTERN_SETTINGS.Nsolu, 9);
  if (w < 1 || !REFINED_PARAMETER_ARRAYS.SOLUC.allocated()) return;
  const std::string code = rt::trim(JOB_NAMES.CODFIL);
  // the files carry code words; the search goes on with numbers and multipliers
  const bool decoded = BROVENIX_CODES.Codes_Decoded;
  if (decoded) RESTORE_CODES();
  for (int32_t k = std::min<int64_t>(w, REFINED_PARAMETER_ARRAYS.SOLUC.size(2)); k >= 1; --k) {
    // a rank the search never filled holds no configuration: writing it would
    // put unset values into the model and the file
    if (SEARCH_SOLUTIONS.RF2_SOL(k) >= Unfilled_Rank) continue;
    const std::string name = code + std::to_string(k) + ".so";
    // written whole: a failed write leaves an older file of that rank as it was
    Write_Job_File_Whole(name, [&](int unit) { Write_Configuration(unit, pattern, k); });
  }
  if (decoded) {
    int32_t highest = 0;
    DECODE_CODES(highest);
    BROVENIX_CODES.Codes_Decoded = true;
  }
}

}  // namespace brovenix
