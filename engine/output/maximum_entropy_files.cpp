// Data set and condition file of the maximum-entropy program.
#include "engine/output/maximum_entropy_files.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/output/program_input_files.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/input/intensity_corrections.h"
#include "engine/input/reflection_generation.h"
#include "engine/run/reflection_arrays.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// 57.2958, not 180/pi in single precision (57.29578f): the peak-position
// formulas convert the angle with this shorter value, and the positions
// written here must be those the cycles computed.
constexpr float Position_Degrees_Per_Radian = 57.2958f;

// Groups whose standard setting is taken with the second origin.
constexpr std::array<int32_t, 24> Second_Origin_Groups = {48,  50,  59,  68,  70,  85,  86,  88,  125, 126, 129, 130,
                                                          133, 134, 137, 138, 141, 142, 201, 203, 222, 224, 227, 228};

// First global atom of a phase (the atoms of phase n follow those of 1..n-1).
int32_t first_atom(int32_t phase) {
  // Phase 1 skips the loop and starts at atom 1. With 3 atoms in phase 1 and 5 in phase 2, phase 3
  // starts at 3 + 5 + 1 = 9. The global atom arrays are indexed this way, so the phase order must
  // match theirs.
  int32_t offset = 0;
  for (int32_t k = 1; k < phase; ++k) offset += PHASE_SETTINGS.Nat(k);
  return offset + 1;
}

// Atoms of the species in the cell and their forward scattering.
float atoms_in_cell(int32_t phase, int32_t g) {
  // Slot 5 of the atom times the group multiplicity over the phase's norm: 0.25 with multiplicity
  // 8 and norm 0.5 gives 4 atoms. A zero norm gives 0, so the atom adds nothing to the totals
  // instead of an infinite amount.
  const float norm = PHASE_SETTINGS.OCC_NORM(phase);
  const float mult = static_cast<float>(PHASE_SETTINGS.PHASE_SPG(phase).Multiplicity);
  return norm != 0.0f ? ATOM_ARRAYS.ATOM_PAR(g, 5) * mult / norm : 0.0f;
}

// Adds DFP and the odd slots 1 to 9 of the species table, leaving out the even ones. The result
// keeps its sign, which the caller uses to sort it into the positive or negative total. A species
// number outside 1..Max_Scatt_Species gives 0 and never reaches the table.
float forward_scattering(int32_t s, int32_t pattern) {
  const auto& T = SCATT_TABLES;
  if (s < 1 || s > Max_Scatt_Species) return 0.0f;
  return T.DFP(s, pattern) + T.SCATT_DATA(1, s, pattern) + T.SCATT_DATA(3, s, pattern) + T.SCATT_DATA(5, s, pattern) +
         T.SCATT_DATA(7, s, pattern) + T.SCATT_DATA(9, s, pattern);
}

// The sign of Job is dropped first, so -1 and -3 count as 1 and 3.
bool neutron_pattern(int32_t pattern) {
  const int32_t job = std::abs(PATTERN_SETTINGS.Job(pattern));
  return job == 1 || job == 3;
}

// Reflections of the phase counted in the data set: wavelength 1 and outside
// every excluded region, at the position the profile places them.
int32_t counted_reflections(int32_t phase, int32_t pattern) {
  const auto& ps = PATTERN_SETTINGS;
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  const auto& rf = REFLECTION_ARRAYS;
  // For Irf 4 the phase's whole reflection count is returned, with no test of code or excluded
  // regions.
  if (pp.Irf(phase, pattern) == 4) return pp.NREF_PHASE(phase, pattern);
  int32_t total = 0;
  // The pattern's list holds the reflections of all its phases, so the loop below must run to the
  // sum over phases and pick out its own by the unpacked phase number. Stopping at this phase's
  // own count would miss reflections stored further on.
  for (int32_t k = 1; k <= RUN_ARRAYS.Nph; ++k) total += pp.NREF_PHASE(k, pattern);
  auto par = [&](int32_t s) { return pp.PHASE_PAR(phase, s, pattern); };
  int32_t count = 0;
  for (int32_t i = 1; i <= total; ++i) {
    int32_t h, k, l, code, ph;
    Unpack_Irefs(rf.IREFS(i, pattern), h, k, l, code, ph);
    if (ph != phase || code != 1) continue;
    const float pos = rf.REFS(i, 2, pattern), d = rf.REFS(i, 4, pattern);
    // The zero point applies to every unit; the shift depends on the scattering variable and stays
    // 0 for a unit not handled below.
    float zero = ps.PATTERN_PARAMS(1, pattern), shift = 0.0f;
    switch (ps.Uni(pattern)) {
      case 0: {
        // The position is two-theta in degrees. With the perpendicular and parallel displacement
        // option the second term goes with cos(two-theta), otherwise with cos(theta), hence the
        // half angle.
        const float g = ps.PERP_PAR_DISPLACEMENT(pattern) ? std::cos(pos / Position_Degrees_Per_Radian)
                                                          : std::cos(pos * 0.5f / Position_Degrees_Per_Radian);
        shift = (ps.PATTERN_PARAMS(3, pattern) + par(97)) * std::sin(pos / Position_Degrees_Per_Radian) + par(95) +
                (ps.PATTERN_PARAMS(2, pattern) + par(96)) * g;
        break;
      }
      // Profile 10 drops both the zero point and the shift, so the stored position is tested as it
      // is. Otherwise the shift is DTT(3)/d + DTT(2) d^2: with 2 and -1 at d = 2 it is 1 - 4 = -3.
      // A zero d leaves the shift at 0 and avoids the division.
      case 1:
        if (pp.Npr(phase, pattern) == 10)
          zero = 0.0f;
        else if (d != 0.0f)
          shift = ps.EFFECTIVE_DTT(3, pattern) / d + ps.EFFECTIVE_DTT(2, pattern) * d * d;
        break;
      // Here the correction falls with 1/d^2, again skipped for d = 0.
      case 2:
        if (d != 0.0f) shift = ps.EFFECTIVE_DTT(2, pattern) / (d * d);
        break;
      default: break;
    }
    const float x = pos + zero + shift;
    bool excluded = false;
    // At most 30 regions are examined, and the first hit ends the search. Both limits belong to
    // the region, so a reflection exactly on an edge is excluded.
    for (int32_t e = 1; e <= std::min(ps.Nex(pattern), 30) && !excluded; ++e)
      excluded = ps.LowT(e, pattern) <= x && x <= ps.HighT(e, pattern);
    if (!excluded) ++count;
  }
  return count;
}

// A free unit opened on the name, or -1 with a message.
int32_t open_free_unit(const std::string& name) {
  // Starting at -1 makes a search that sets no unit read as a failure. Both callers test for a
  // negative unit and return without writing.
  int32_t unit = -1;
  zorl::Get_Free_Unit(unit);
  if (unit < 0) {
    WRITE_MESSAGE(" => No free unit for the file " + name + ": not written");
    return -1;
  }
  // A file that cannot be created ends the run with the engine's message.
  if (rt::open_ios(unit, rt::Open{.file = name, .status = rt::Status::Replace, .action = rt::Action::Write}) != 0)
    STOP_MESSAGE(" => Error opening file: " + name + " Unit:" + rt::write_string("(I2)", unit), 1);
  return unit;
}

}  // namespace

// The curve is evaluated only when one of the two flags is set. Without it, C = 0.02 and d = 2
// give 0.5 * 0.02 * 16 = 0.16, whatever x is.
float TOF_LORENTZ_FACTOR(int32_t pattern, float d, float x) {
  const auto& s = PATTERN_SETTINGS;
  const float base = 0.5f * s.TOF_CORR_C(pattern) * d * d * d * d;
  return s.TOF_CORR_TABLE(pattern) || s.TOF_CORR_POLY(pattern) ? base * TOF_LORENTZ_CURVE(pattern, x) : base;
}

// The phase number is padded to two digits, so phase 3 ends in "_dys_03". The data set, the
// condition file and the names listed inside the condition file are all built from this one
// string, which keeps them matched.
std::string Mem_Base_Name(int32_t phase) {
  return rt::trim(JOB_NAMES.CODFIL) + "_dys_" + rt::write_string("(I2.2)", phase);
}

// One pass over the phase's atoms adds each signed contribution (scattering times atoms in the
// cell) to one of the two totals, and gathers atom counts by species for the optional text. The
// totals are reset here, so the caller need not clear them.
void CELL_SCATTERING_CONTENT(int32_t phase, int32_t pattern, float& positive, float& negative, std::string* text) {
  struct Species {
    int32_t number;
    std::string symbol;
    float count;
  };
  std::vector<Species> list;
  positive = 0.0f;
  negative = 0.0f;
  const int32_t first = first_atom(phase);
  for (int32_t g = first; g < first + PHASE_SETTINGS.Nat(phase); ++g) {
    // The species number may carry a sign; its magnitude is the table index.
    const int32_t s = std::abs(ATOM_ARRAYS.ATOM_SPECIES(g, 1, pattern));
    const float n = atoms_in_cell(phase, g);
    const float f = forward_scattering(s, pattern) * n;
    (f > 0.0f ? positive : negative) += f;
    // Entries are matched by species number, not by symbol, so two numbers with the same element
    // symbol stay separate in the text. The order is that of first appearance among the atoms.
    auto it = std::find_if(list.begin(), list.end(), [s](const Species& c) { return c.number == s; });
    if (it == list.end()) {
      // A number outside the table still gets an entry and a count, with an empty name passed on
      // for its symbol.
      const std::string name = s >= 1 && s <= Max_Scatt_Species ? SCATT_TABLES.SPECIES_SYMBOL(s, pattern) : "";
      list.push_back({s, Species_Element_Name(name), 0.0f});
      it = list.end() - 1;
    }
    it->count += n;
  }
  // The old contents of the string are dropped first. Counts are cut to whole atoms, so 7.6 prints
  // as 7.
  if (text) {
    text->clear();
    for (const auto& c : list)
      *text = rt::trim(*text) + "  " + c.symbol + rt::adjustl(rt::write_string("(I4)", static_cast<int32_t>(c.count)));
    *text = rt::trim(*text);
  }
}

// The sections are written in a fixed order that ends with the column head, because the reflection
// lines come directly after it. The unit is therefore neither flushed nor closed here.
void WRITE_MEM_FILE(int32_t phase, int32_t pattern, int32_t& unit) {
  const std::string name = Mem_Base_Name(phase) + ".mem";
  unit = open_free_unit(name);
  if (unit < 0) return;
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  const auto& group = PHASE_SETTINGS.PHASE_SPG(phase);
  const int32_t u = unit;
  rt::write_line(u, "# Title ( up to 70 character )");
  rt::write_line(u, Job_Title_Text());
  rt::write_line(u, "#        a         b         c     alpha      beta     gamma");
  rt::write(u, "(6F10.5)", pp.CELL_PAR(phase, 1, pattern), pp.CELL_PAR(phase, 2, pattern), pp.CELL_PAR(phase, 3, pattern),
            pp.CELL_PAR(phase, 4, pattern), pp.CELL_PAR(phase, 5, pattern), pp.CELL_PAR(phase, 6, pattern));
  for (const char* line : {"# P.O. correction (not necessary for NEUTRON)",
                           "# When TORAYA & MARUMO type function is used, add P option.",
                           "# IPTYP : -1 = No Correction, 0 = Plate Like, 1 = Needle Like",
                           "#          POP1           POP2  IPTYP  JPH  JPK  JPL",
                           "      0.0000000      0.0000000     -1    0    0    0     P",
                           "# SPG  ORG   NX   NY   NZ    <- Only standard settings are admissible"})
    rt::write_line(u, line);
  // Group 227 is in the list and gets origin 2; 225 is not and gets origin 1.
  const int32_t org =
      std::find(Second_Origin_Groups.begin(), Second_Origin_Groups.end(), group.Number) != Second_Origin_Groups.end() ? 2 : 1;
  std::array<int32_t, 3> divisions{};
  // Four divisions for each tenth of an angstrom of the rounded edge, capped at 128: 2.84 gives 4
  // * 28 = 112, while 5.0 would give 200 and is cut to 128. The result stays a multiple of 4, and
  // the cap takes hold from about 3.2 angstroms.
  for (int32_t c = 1; c <= 3; ++c)
    divisions[static_cast<size_t>(c - 1)] =
        std::min(128, 4 * static_cast<int32_t>(std::lround(10.0f * pp.CELL_PAR(phase, c, pattern))));
  rt::write(u, "(5I5)", group.Number, org, divisions[0], divisions[1], divisions[2]);
  float positive = 0.0f, negative = 0.0f;
  CELL_SCATTERING_CONTENT(phase, pattern, positive, negative);
  // Neutron amplitudes can be negative, so both totals are written. The other branch writes only
  // the positive total, rounded to a whole number of electrons.
  if (neutron_pattern(pattern)) {
    rt::write_line(u, "# Total scattering amplitude in 1e-8 cm (for neutrons)");
    rt::write_line(u, "# positive     negative      lambda");
    rt::write(u, "(3F10.3)", positive, negative, 0.001f);
  } else {
    rt::write_line(u, "# Total number of electrons per unit cell (for Xrays)");
    rt::write_line(u, "# F(000)      lambda");
    rt::write(u, "(I10,F10.3)", static_cast<int32_t>(std::lround(positive)), 0.001f);
  }
  rt::write_line(u, "# NREF1");
  // The count precedes the reflections, so it comes from a separate pass over the list. The
  // caller's selection must follow the same rules as counted_reflections, or the number will
  // disagree with the lines appended.
  rt::write(u, "(I7)", counted_reflections(phase, pattern));
  rt::write_line(u, "#  h   k   l      Fo(R)          Fo(I)        sigma(F)");
}

void WRITE_MEM_PRF(int32_t phase, int32_t pattern) {
  const std::string base = Mem_Base_Name(phase);
  const int32_t u = open_free_unit(base + ".prf");
  if (u < 0) return;
  // Type 1 needs a job other than 0 or 2 and at least one atom of this phase whose species has a
  // negative DFP. Negative species of other phases do not matter.
  int32_t type = 0;
  const int32_t job = PATTERN_SETTINGS.Job(pattern);
  if (job != 0 && job != 2) {
    const int32_t first = first_atom(phase);
    for (int32_t g = first; g < first + PHASE_SETTINGS.Nat(phase); ++g) {
      const int32_t s = std::abs(ATOM_ARRAYS.ATOM_SPECIES(g, 1, pattern));
      if (s >= 1 && s <= Max_Scatt_Species && SCATT_TABLES.DFP(s, pattern) < 0.0f) type = 1;
    }
  }
  // Each answer must directly follow its block of comment lines; the order of these calls is the
  // order of the file.
  auto text = [u](std::initializer_list<const char*> lines) {
    for (const char* l : lines) rt::write_line(u, l);
  };
  auto number = [u](const char* fmt, int32_t v) { rt::write(u, fmt, v); };
  text({"$PREFERENCES", " ",
        "# The name of the MEM data set file (*.fos, *.mem, *.fcf, *.BayMEM) or condition file (*.prf)."});
  // The first name must be the one WRITE_MEM_FILE creates, which holds as long as both use
  // Mem_Base_Name and the ".mem" ending.
  for (const char* ext : {".mem", ".out", ".pgrid", ".fba", "_eps.raw"}) rt::write_line(u, base + ext);
  text({" ", "# The type of the MEM data set file.",
        "# 0. (a) X-ray diffraction data or (b) neutron diffraction data of a compound",
        "#    containing no element with a negative bc value.",
        "# 1. Neutron diffraction data of a compound containing at least one element", "#    with a negative bc value."});
  number("(I2)", type);
  text({" ", "# From which densities will you start?", "# 0. Uniform densities.",
        "# 1. Restart from densities recorded in the 3D densities file (*.pgrid)."});
  // A uniform start means no existing .pgrid file has to be supplied.
  number("(I2)", 0);
  text({" ", "# Optimization algorithm.", "# 0. 0th order single-pixel approximation (ZSPA).",
        "# 1. The Limited-memory BFGS algorithm (L-BFGS).", "# 2. The Cambridge algorithm (Obsolete)."});
  number("(I2)", 1);
  text({" ", "# Will you use the G-constraint?.", "# (This option is a dummy to keep backward compatibility with PRIMA.)"});
  number("(I2)", 1);
  text({"", "# Which initial Lagrangian multiplier will you use (LM_type)?", "# 0. The value written in this file.",
        "# 1. The value calculated by Dysnomia.", "# 2. The value written in the MEM data set file."});
  // With the multiplier calculated by the program, the 0.001 in the next block is only a
  // placeholder, but its line must still be present.
  number("(I2)", 1);
  text({" ", "# The initial Lagrangian multiplier, lambda (dummy if LM_type = 1 or 2), and",
        "# A parameter x to impose weighting factors on the basis of", "# lattice-plane spacing.", "0.001 0", " ",
        "# The coefficient, t, to adjust the Lagrangian multiplier."});
  rt::write(u, "(F8.3)", 0.05f);
  text({" ", "# The coefficient, E, to adjust estimated standard uncertainty of",
        "# structure factors. Generally lower than 1 !"});
  number("(I2)", 1);
  text({" ", "# Will you save a feedback data file?", "# 0. Yes (output only individual F data).",
        "# 1. Yes (output all the F data including those for grouped reflections",
        "#    and estimated for unobserved reflections).", "# 2. No."});
  number("(I2)", 2);
  text({" ", "# Will you save a e(GAUSS) distribution data file?", "# 0. Yes (raw data file, * eps.raw).", "# 1. No."});
  number("(I2)", 1);
  text({" ", "# Maximum number of cycles (may be few thousands!)."});
  number("(I4)", 2000);
  text({" ", "# Save output files (dummy)"});
  number("(I2)", 1);
  text({"", "# Fractions of lambda for generalized constraints.",
        "# (8 parameters; l_2, l_4, l_6, l_8, l_10, l_12, l_14, l_16)"});
  // The whole weight is on the first fraction, l_2; the other seven are zero.
  rt::write(u, "(8I3)", 1, 0, 0, 0, 0, 0, 0, 0);
  text({" ", "# Which prior densities will you use?", "# 0. Uniform densities.",
        "# 1. Densities recorded in the 3D densities file (*_prior.pgrid)."});
  // Uniform prior densities, so no *_prior.pgrid file is required.
  number("(I2)", 0);
  rt::flush(u);
  rt::close(u);
}

}  // namespace brovenix
