// The head of a phase block: name line, command block, phase lines (both
// layouts), bond-valence lines and the space-group line with its symmetry
// block; the operator lines follow in control_file_phase_symmetry.cpp.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "crystlib/formats/zorl_io_formats.h"
#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "engine/input/control_file_lines.h"
#include "engine/input/control_file_phase.h"
#include "engine/input/control_file_phase_support.h"
#include "engine/run/dimension_file.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/store_registry.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

using namespace pcr;

namespace {

constexpr int32_t Max_Command_Lines = 20;
constexpr int32_t Max_Domain_Sets = 3;
constexpr int32_t Max_Domains = 24;

PHASE_SETTINGS_Type& P() { return PHASE_SETTINGS; }
PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }
PATTERN_SETTINGS_Type& S() { return PATTERN_SETTINGS; }

// Keyword position (0-based) in the upper line, npos when absent.
size_t find(const std::string& upper, std::string_view key) { return upper.find(key); }

std::string after(const std::string& text, size_t pos) { return pos < text.size() ? text.substr(pos) : std::string(); }

// A MAGDOM or MAGDOMT line of the phase: domain n of set s.
bool read_domain_line(int32_t ph, int32_t s, int32_t n, const std::string& upper) {
  PHASE_SETTINGS_Type& p = P();
  const std::string error = " Error reading population of magnetic domains. Phase: " + Phase_Tag3(ph);
  if (n > Max_Domains) {
    Fail({" Too many magnetic domains (at most 24) in phase: " + Phase_Tag3(ph)});
    return false;
  }
  p.MD_N_Domains(s) = n;
  if (find(upper, "TWIN") != std::string::npos) p.MD_Twin(s) = true;
  const size_t colon = upper.find(':');
  if (colon == std::string::npos) {
    Fail({error});
    return false;
  }
  zorl::IntMat3 rot{};
  zorl::RealVec3 trans{};
  zorl::Reset_Symmetry_Error();
  const size_t t = find(upper, "MAGDOMT");
  if (t != std::string::npos && t + 7 <= colon) {
    const std::string op = upper.substr(t + 7, std::min<size_t>(colon - t - 7, 30));
    zorl::Read_Symmetry_Op(op, 1, rot, &trans);
    p.MD_Translation(s) = true;
  } else {
    const size_t m = find(upper, "MAGDOM");
    const std::string uvw = m + 6 <= colon ? upper.substr(m + 6, std::min<size_t>(colon - m - 6, 30)) : std::string();
    float chirality = 0.0f;
    zorl::Read_Uvw_Rotation(uvw, rot, chirality, true);
    if (chirality > 0.001f) p.MD_Chirality(s) = true;
  }
  if (zorl::Symmetry_Error) {
    Fail({" Error reading the operator of a magnetic domain. Phase: " + Phase_Tag3(ph) + " (line" +
              rt::write_string("(I6)", zorl::Line_Reader_State.line_count) + ")",
          " " + rt::trim(zorl::Symmetry_Error_Message)});
    return false;
  }
  for (int32_t i = 1; i <= 3; ++i) {
    for (int32_t j = 1; j <= 3; ++j) p.MD_Matrix(i, j, n, s) = rot(i, j);
    p.MD_Trans(i, n, s) = trans(i);
  }
  const std::string values = upper.substr(colon + 1);
  const int ios = p.MD_Chirality(s)
                      ? rt::read_list_ios(values, p.Pop_MagD(n, s), p.Pop_Chir_MagD(n, s), p.Pop_MagD_Code(n, s),
                                          p.Pop_Chir_MagD_Code(n, s))
                      : rt::read_list_ios(values, p.Pop_MagD(n, s), p.Pop_MagD_Code(n, s));
  if (ios != 0) {
    Fail({error});
    return false;
  }
  return true;
}

// The CONTENT pairs from column 8 of the line as kept.
void read_content(int32_t ph, const std::string& line) {
  std::string text = rt::sub(rt::fit(line, 132), 8, 132);
  std::string format;
  zorl::Line_Reader_State_Type saved = zorl::Line_Reader_State;
  zorl::Read_Line_Items(0, text, "2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i", format);
  const bool ok = zorl::Line_Reader_State.status == 0;
  zorl::Line_Reader_State = saved;  // a line that does not parse changes nothing
  if (!ok) return;
  std::vector<std::string> symbols(16, std::string(2, ' '));
  std::vector<int32_t> counts(16, 0);
  if (rt::read_ios(text, format, rt::chars(symbols[0], 2), counts[0], rt::chars(symbols[1], 2), counts[1],
                   rt::chars(symbols[2], 2), counts[2], rt::chars(symbols[3], 2), counts[3], rt::chars(symbols[4], 2),
                   counts[4], rt::chars(symbols[5], 2), counts[5], rt::chars(symbols[6], 2), counts[6],
                   rt::chars(symbols[7], 2), counts[7], rt::chars(symbols[8], 2), counts[8], rt::chars(symbols[9], 2),
                   counts[9], rt::chars(symbols[10], 2), counts[10], rt::chars(symbols[11], 2), counts[11],
                   rt::chars(symbols[12], 2), counts[12], rt::chars(symbols[13], 2), counts[13],
                   rt::chars(symbols[14], 2), counts[14], rt::chars(symbols[15], 2), counts[15]) != 0)
    return;
  PHASE_SETTINGS_Type& p = P();
  for (int32_t k = 1; k <= 30; ++k) {
    p.CONTENT_N(k, ph) = 0.0f;
    p.CONTENT_Z(k, ph) = 0;
  }
  int32_t n = 0;
  for (int32_t k = 1; k <= 16; ++k) {
    if (counts[k - 1] == 0) break;
    n = k;
    p.CONTENT_N(k, ph) = static_cast<float>(counts[k - 1]);
    p.CONTENT_Z(k, ph) = zorl::Atomic_Number_Of(symbols[k - 1]);
  }
  p.N_CONTENT(ph) = n;
  p.CONTENT_GIVEN(ph) = true;
}

// The effect of one command line (the first keyword of the table found).
bool apply_command(int32_t ph, const std::string& line, int32_t domain_set, int32_t& domains) {
  PHASE_SETTINGS_Type& p = P();
  const std::string upper = Upper_Line(line);
  size_t k = 0;
  if (find(upper, "CONTENT") != std::string::npos) {
    read_content(ph, line);
  } else if ((k = find(upper, "NN_GRID")) != std::string::npos) {
    if (rt::read_list_ios(after(upper, k + 8), p.DENS_GRID(1, ph), p.DENS_GRID(2, ph), p.DENS_GRID(3, ph)) != 0) {
      Fail({" Error reading the grid for density map in phase number: " + Phase_Tag3(ph)});
      return false;
    }
  } else if (find(upper, "GENERATE_NEW_IRF") != std::string::npos) {
    S().New_IRF_Switch = 1;
  } else if ((k = find(upper, "REFERENCE_CELL")) != std::string::npos) {
    auto& c = p.Reference_Cell;
    p.Reference_Cell_Given(ph) = true;
    if (rt::read_list_ios(after(upper, k + 14), c(1, ph), c(2, ph), c(3, ph), c(4, ph), c(5, ph), c(6, ph)) != 0) {
      p.Reference_Cell_Given(ph) = false;
      WRITE_MESSAGE(" WARNING: Error reading the reference cell in phase number: " + Phase_Tag3(ph));
      WRITE_MESSAGE(" The normalization of basis vectors for phase number: " + Phase_Tag3(ph) + " is not applied!");
    }
  } else if (find(upper, "LAYER_A") != std::string::npos || find(upper, "LAYER_B") != std::string::npos ||
             find(upper, "LAYER_C") != std::string::npos) {
    for (int32_t axis = 1; axis <= 3; ++axis) {
      k = find(upper, std::string("LAYER_") + "ABC"[axis - 1]);
      if (k == std::string::npos) continue;
      p.LAYER_AXIS(ph) = axis;
      if (rt::read_list_ios(after(upper, k + 7), p.Supercell_Order(ph)) != 0) {
        Fail({" Error reading the order of the supercell in layered structure. Phase: " + Phase_Tag3(ph)});
        return false;
      }
      break;
    }
  } else if (find(upper, "MAG_MERGE") != std::string::npos) {
    p.MAG_MERGE(ph) = true;
  } else if (find(upper, "EFF_MOMENT") != std::string::npos) {
    p.EFF_MOMENT(ph) = true;
  } else if (find(upper, "SAVE_MAG_STRF") != std::string::npos) {
    p.SAVE_MAG_STRF(ph) = true;
  } else if (find(upper, "MAG_ONLY") != std::string::npos) {
    p.MAG_ONLY(ph) = true;
  } else if (find(upper, "NUC_ONLY") != std::string::npos) {
    p.NUC_ONLY(ph) = true;
  } else if (find(upper, "MAGDOM") != std::string::npos) {
    if (domain_set > Max_Domain_Sets) return true;  // the three domain sets are used up
    p.Mag_Domain_Set(ph) = domain_set;
    return read_domain_line(ph, domain_set, ++domains, upper);
  }
  return true;
}

// Step 3: the optional command block.
bool read_command_block(int32_t ph, int32_t domain_set) {
  PHASE_SETTINGS_Type& p = P();
  const std::string error = " Error reading the command lines of Phase: " + Phase_Tag3(ph);
  std::string line;
  for (;;) {
    if (!Read_Raw_Line(line)) {
      Fail({error});
      return false;
    }
    if (!Is_Comment(Upper_Line(line))) break;
    Echo_Line(line);
  }
  if (Upper_Line(line).substr(0, 8) != "COMMANDS") {
    Give_Back();
    return true;
  }
  Echo_Line(line);
  int32_t count = 0, domains = 0;
  for (;;) {
    if (!Next_Line(line)) {
      Fail({error});
      return false;
    }
    const std::string upper = Upper_Line(line);
    if (Is_Comment(upper)) continue;
    if (upper.rfind("END", 0) == 0) break;
    ++count;
    if (count <= Max_Command_Lines) p.CMD_LINES(count, ph) = rt::fit(line, 132);
    if (!apply_command(ph, line, domain_set, domains)) return false;
  }
  if (count > Max_Command_Lines) {
    Fail({" Too many command lines for Phase: " + Phase_Tag3(ph) + " # limited to: " + Phase_Tag3(Max_Command_Lines)});
    return false;
  }
  p.N_CMD_LINES(ph) = count;
  return true;
}

bool intensities_without_atoms(int32_t ph, int32_t pat, bool name_pattern) {
  const int32_t jbt = P().Jbt(ph);
  if (!((jbt == 2 || jbt == -2) && PP().Irf(ph, pat) == 0 && S().Job(pat) >= 2)) return false;
  std::string first =
      "  ERROR: You are trying to perform a calculation of intensities without atoms for phase " + Phase_Tag2(ph);
  if (name_pattern) first += " and pattern #" + Phase_Tag2(pat);
  Fail({first, "  Introduce atoms or, if you have experimental data, just do a Profile Matching refinement!!! "});
  return true;
}

float& pref(int32_t ph, int32_t i, int32_t pat) { return PP().PREF_ORIENT(ph, i, 1, pat); }

// The preferred-orientation direction of the phase in pattern pat is an index
// triple like every other direction of the file; written back in its fields,
// a value beyond them (1E30) would be a row of asterisks or a number the next
// run cannot place.
bool preferred_orientation_in_range(int32_t ph, int32_t pat) {
  return Items_In_Range("Direction", "Pr1 Pr2 Pr3", pref(ph, 1, pat), pref(ph, 2, pat), pref(ph, 3, pat));
}

// Nsp_Ref where it is read: each special reflection takes five parameter
// slots of the phase, so a count beyond them is a typing error, refused
// before anything is sized by it.
bool special_reflection_count_fits(int32_t ph, int32_t k) {
  const int32_t nsp = PP().Nsp_Ref(ph, k);
  const Input_Value_Range& range = Input_Value_Range_Of("Nsp_Ref");
  if (In_Input_Range(range, nsp)) return true;
  Fail({" Too many special reflections for phase" + Phase_Tag2(ph) + " in pattern" + Pattern_Tag(k),
        rt::write_string("(A,I11,A,I6)", " Nsp_Ref:", nsp, " in line", zorl::Line_Reader_State.line_count),
        rt::write_string("(A,I6)", " Maximum:", static_cast<int32_t>(range.upper))});
  return false;
}

// ATZ (the phase's Z Mw f^2 / t for its weight fraction) runs to some 1E6
// for a protein; one beyond 1E12 (1E20 typed in its place) squares to an
// infinity in the weight fractions' deviations.
bool atz_sound(int32_t ph) {
  const float atz = P().ATZ(ph);
  if (In_Input_Range("ATZ", atz)) return true;
  Fail({" The ATZ" + rt::write_string("(G14.6)", atz) + " of phase" + Phase_Tag2(ph) + " in line" +
            rt::write_string("(I6)", zorl::Line_Reader_State.line_count) + " lies beyond +/-1E12",
        "  (ATZ = Z Mw f^2 / t, some 1E6 for the largest cells)"});
  return false;
}

// The counts of the phase line, where they are read: Nvk among them before
// its absolute value is taken (that of the least integer has no value).
bool phase_counts_in_range(int32_t ph) {
  const PHASE_SETTINGS_Type& p = P();
  return In_Range("Nat", p.Nat(ph)) && In_Range("Dis", p.Dis(ph)) && In_Range("Ang", p.Ang(ph)) &&
         In_Range("Nvk", p.Nvk(ph));
}

// Step 4: the phase lines of the single-pattern layout.
bool read_single_pattern_lines(int32_t ph) {
  PHASE_SETTINGS_Type& p = P();
  PHASE_PATTERN_PARAMETERS_Type& q = PP();
  if (!Read_Items("iiifffiiiiifiii", p.Nat(ph), p.Dis(ph), p.Ang(ph), pref(ph, 1, 1), pref(ph, 2, 1), pref(ph, 3, 1),
                  p.Jbt(ph), q.Irf(ph, 1), p.Isy(ph), p.Str(ph), p.Furth(ph), p.ATZ(ph), p.Nvk(ph), q.Npr(ph, 1),
                  p.More(ph)) ||
      !atz_sound(ph) || !phase_counts_in_range(ph) || !preferred_orientation_in_range(ph, 1) ||
      !Items_In_Range("Switch", "Jbt Irf Isy Str Furth Npr More", p.Jbt(ph), q.Irf(ph, 1), p.Isy(ph), p.Str(ph),
                      p.Furth(ph), q.Npr(ph, 1), p.More(ph)))
    return false;
  q.Jtyp(ph, 1) = S().Job(1);
  if (intensities_without_atoms(ph, 1, false)) return false;
  if (p.More(ph) != 0) {
    int32_t jtyp = 0;
    if (!Read_Items("iiiiiiffffiiii", p.Jvi(ph), p.Jdi(ph), p.Hel(ph), p.Sol(ph), p.Mom(ph), p.Ter(ph), q.Brind(ph, 1),
                    q.RMua(ph, 1), q.RMub(ph, 1), q.RMuc(ph, 1), jtyp, q.Nsp_Ref(ph, 1), p.Ph_Shift(ph, 1),
                    p.N_Domains(ph)) ||
        !In_Range("Mom", p.Mom(ph)) || !In_Range("Sol", p.Sol(ph)) || !special_reflection_count_fits(ph, 1) ||
        !Items_In_Range("Switch", "Jvi Jdi Hel Ter Jtyp Ph_Shift N_Domains", p.Jvi(ph), p.Jdi(ph), p.Hel(ph),
                        p.Ter(ph), jtyp, p.Ph_Shift(ph, 1), p.N_Domains(ph)))
      return false;
    if (p.N_Domains(ph) != 0) RUN_ARRAYS.Domains_Present = true;
    q.Jtyp(ph, 1) = S().Job(1);
  }
  q.Phase_Contribution(ph, 1) = 1;
  return true;
}

// Step 5: the phase lines of the multi-pattern layout.
bool read_multi_pattern_lines(int32_t ph) {
  PHASE_SETTINGS_Type& p = P();
  PHASE_PATTERN_PARAMETERS_Type& q = PP();
  if (!Read_Items_Short("iiiiiiifii", p.Nat(ph), p.Dis(ph), p.Ang(ph), p.Jbt(ph), p.Isy(ph), p.Str(ph), p.Furth(ph),
                  p.ATZ(ph), p.Nvk(ph), p.More(ph)) ||
      !atz_sound(ph) || !phase_counts_in_range(ph) ||
      !Items_In_Range("Switch", "Jbt Isy Str Furth More", p.Jbt(ph), p.Isy(ph), p.Str(ph), p.Furth(ph), p.More(ph)))
    return false;
  if (p.More(ph) != 0) {
    if (!Read_Items("iiiiiii", p.Jvi(ph), p.Jdi(ph), p.Hel(ph), p.Sol(ph), p.Mom(ph), p.Ter(ph), p.N_Domains(ph)) ||
        !In_Range("Mom", p.Mom(ph)) || !In_Range("Sol", p.Sol(ph)) ||
        !Items_In_Range("Switch", "Jvi Jdi Hel Ter N_Domains", p.Jvi(ph), p.Jdi(ph), p.Hel(ph), p.Ter(ph),
                        p.N_Domains(ph)))
      return false;
    if (p.N_Domains(ph) != 0) RUN_ARRAYS.Domains_Present = true;
  }
  std::vector<int32_t> contributions(82, 0);
  if (!Read_Items_Short(std::string(82, 'i'), contributions)) return false;
  const int32_t npatt = std::min(RUN_ARRAYS.NPATT, Max_Patterns);
  for (int32_t k = 1; k <= npatt; ++k) {
    if (contributions[k - 1] != 0 && contributions[k - 1] != 1) {
      Fail({" The contribution of phase" + Phase_Tag2(ph) + " to pattern" + Pattern_Tag(k) + " must be 0 or 1, not " +
                std::to_string(contributions[k - 1]) + " (line" +
                rt::write_string("(I6)", zorl::Line_Reader_State.line_count) + ")"});
      return false;
    }
    q.Phase_Contribution(ph, k) = contributions[k - 1];
  }
  for (int32_t k = 1; k <= npatt; ++k) {
    if (q.Phase_Contribution(ph, k) == 0) continue;
    if (!Read_Items("iiiii", q.Irf(ph, k), q.Npr(ph, k), q.Jtyp(ph, k), q.Nsp_Ref(ph, k), p.Ph_Shift(ph, k)) ||
        !special_reflection_count_fits(ph, k) ||
        !Items_In_Range("Switch", "Irf Npr Jtyp Ph_Shift", q.Irf(ph, k), q.Npr(ph, k), q.Jtyp(ph, k), p.Ph_Shift(ph, k)))
      return false;
    if (intensities_without_atoms(ph, k, true)) return false;
    q.Jtyp(ph, k) = S().Job(k);
    if (!Read_Items("fffffff", pref(ph, 1, k), pref(ph, 2, k), pref(ph, 3, k), q.Brind(ph, k), q.RMua(ph, k),
                    q.RMub(ph, k), q.RMuc(ph, k)) ||
        !preferred_orientation_in_range(ph, k))
      return false;
  }
  return true;
}

// Step 6: the kind switches.
void set_kind_switches(int32_t ph) {
  PHASE_SETTINGS_Type& p = P();
  const int32_t jbt = p.Jbt(ph), jvi = p.Jvi(ph), isy = p.Isy(ph);
  // The atoms of a phase of nuclear and magnetic atoms beyond Jbt 10 and 15
  // (modulated phases, magnetic symmetry modes) carry magnetic form-factor
  // codes: the X-ray species, the moment listings and the split statistics
  // treat them as those of Jbt 10 and 15, as the neutron lengths do.
  p.MAGNETIC_ATOMS_FLAG(ph) = jbt == 7 || jbt == -7 || jbt == -6;
  if (jbt == 7 || jbt == -7 || ((jbt == 2 || jbt == -2) && (jvi == 13 || jvi == -13))) {
    p.SUPERSPACE_PHASE(ph) = true;
    p.SYMMETRY_BLOCK(ph) = true;
    p.Isy(ph) = 2;
    S().Opt = 0;
    return;
  }
  p.SUPERSPACE_PHASE(ph) = false;
  p.SYMMETRY_BLOCK(ph) = ((jbt == 10 || jbt == -10) && isy == 2) ||
                         ((jbt == 2 || jbt == -2) && (jvi == 10 || jvi == -10)) || jbt == -6;
}

// Step 7: a symmetry-mode phase has its coordinates fixed in the name line.
bool fix_mode_phase_name(int32_t ph) {
  std::string& name = P().PHASE_NAME(ph);
  name = rt::fit(name, 164);
  const size_t vary = name.find("VARY xyz");
  if (vary != std::string::npos) name.replace(vary, 8, 8, ' ');
  if (name.find("FIX xyz") != std::string::npos) return true;
  const int32_t used = rt::len_trim(name);
  if (used <= 30) {
    name.replace(31, 7, "FIX xyz");
  } else if (used + 8 <= 164) {
    name.replace(used + 1, 7, "FIX xyz");
  } else {
    Fail({" The phase name is too long to receive FIX xyz (at most 156 characters). Phase: " + Phase_Tag3(ph)});
    return false;
  }
  return true;
}

// Step 9: the FILE_HKL commands of a phase of integrated intensities.
bool read_hkl_file_commands(int32_t ph) {
  PHASE_SETTINGS_Type& p = P();
  for (int32_t c = 1; c <= p.N_CMD_LINES(ph); ++c) {
    const std::string line = rt::trim(p.CMD_LINES(c, ph));
    if (Upper_Line(line).rfind("FILE_HKL", 0) != 0) continue;
    const std::string rest = rt::sub(line, 9, static_cast<int>(line.size()));
    int32_t pat = 1, in_file = 1;
    if (rt::read_list_ios(rest, pat, in_file) != 0) {
      in_file = 1;
      if (rt::read_list_ios(rest, pat) != 0) pat = 1;
    }
    if (pat < 1 || pat > RUN_ARRAYS.NPATT) {
      Fail({" The pattern of a FILE_HKL command lies outside 1 to NPATT. Phase: " + Phase_Tag3(ph)});
      return false;
    }
    const size_t blank = line.find_last_of(' ');
    p.HKL_FILE(ph, pat) = rt::fit(Beside_Control_File(blank == std::string::npos ? line : line.substr(blank + 1)), 512);
    p.HKL_PHASE(ph) = in_file;
  }
  return true;
}

// Step 11: the per-pattern settings.
void set_pattern_settings(int32_t ph) {
  PHASE_SETTINGS_Type& p = P();
  PHASE_PATTERN_PARAMETERS_Type& q = PP();
  PATTERN_SETTINGS_Type& s = S();
  for (int32_t k = 1; k <= std::min(RUN_ARRAYS.NPATT, Max_Patterns); ++k) {
    int32_t& irf = q.Irf(ph, k);
    if (JOB_NAMES.INT_PATTERN(k)) irf = 4;
    if (irf == 4 || irf == -4) {
      s.IntInt_Switch = 1;
      if ((p.Jbt(ph) == 1 || p.Jbt(ph) == -1) && irf == -4) irf = 4;
    } else if (s.Cry == 4) {
      s.IntInt_Switch = 1;
    } else if (s.Cry != 0) {
      irf = 4;
    }
    if (std::fabs(pref(ph, 1, k)) + std::fabs(pref(ph, 2, k)) + std::fabs(pref(ph, 3, k)) < 0.01f)
      pref(ph, 3, k) = 1.0f;
    if (p.Sol(ph) == 1 && irf == 1) s.Fou(k) = 0;
    if (irf == 4 || irf == -4 || s.Cry == 4) p.Sol(ph) = 0;
    if ((irf == 4 || irf == -4) && q.RMua(ph, k) < 1.0e-5f) q.RMua(ph, k) = 1.0f;
    if (q.Brind(ph, k) < 1.0e-15f) q.Brind(ph, k) = 1.0f;
    if (q.Npr(ph, k) == 0) q.Npr(ph, k) = s.Npr(k);
    if (q.Jtyp(ph, k) == 0 && p.More(ph) == 0) q.Jtyp(ph, k) = s.Job(k);
  }
}

// The distance search lists every image within Max_dst and every angle
// between neighbours within the smaller of the two limits: their number grows
// as the cube and the sixth power of the limits, so a mistyped 60 for 6.0
// costs minutes, hundreds of megabytes of listing and, far enough, more
// memory than the machine has. Limits beyond what a distance or angle
// listing serves are refused with the line.
constexpr float Max_Distance_Limit = 20.0f;
constexpr float Max_Angle_Distance_Limit = 10.0f;

bool distance_limits_bounded(int32_t ph) {
  const PHASE_SETTINGS_Type& p = P();
  const float dmax = p.BV_Max_dst(ph), dangl = p.BV_Max_ang_dst(ph);
  const std::string where = " Phase: " + Phase_Tag3(ph) + ", line " +
                            rt::trim(rt::adjustl(rt::write_string("(I6)", zorl::Line_Reader_State.line_count))) + ".";
  if (!(dmax >= 0.0f && dmax <= Max_Distance_Limit)) {
    Fail({" The distance limit Max_dst " + rt::trim(rt::adjustl(rt::write_string("(G14.6)", dmax))) +
              " lies outside 0 to " + rt::trim(rt::adjustl(rt::write_string("(F6.1)", Max_Distance_Limit))) + " angstrom." + where});
    return false;
  }
  if (!std::isfinite(dangl) || std::min(dangl, dmax) > Max_Angle_Distance_Limit) {
    Fail({" The angle distance limit " + rt::trim(rt::adjustl(rt::write_string("(G14.6)", dangl))) +
              " exceeds " + rt::trim(rt::adjustl(rt::write_string("(F6.1)", Max_Angle_Distance_Limit))) +
              " angstrom (angles are formed within the smaller of the two limits)." + where});
    return false;
  }
  return true;
}

// Step 14: the bond-valence lines.
bool read_bond_valence_lines(int32_t ph) {
  PHASE_SETTINGS_Type& p = P();
  std::string request(3, ' ');
  if (!Read_Items("ff3", p.BV_Max_dst(ph), p.BV_Max_ang_dst(ph), rt::chars(request, 3))) return false;
  if (!distance_limits_bounded(ph)) return false;
  p.BV_Text(ph) = rt::fit(zorl::Upper_Case(request), 3);
  if (rt::trim(p.BV_Text(ph)) != "BVS") return true;
  if (!Read_Items("iif", p.N_cations(ph), p.N_anions(ph), p.BV_Tol(ph))) return false;
  if (p.N_cations(ph) < 0 || p.N_cations(ph) > 16 || p.N_anions(ph) < 0 || p.N_anions(ph) > 16) {
    Fail({" The bond-valence line names 0 to 16 cations and 0 to 16 anions. Phase: " + Phase_Tag3(ph)});
    return false;
  }
  for (int32_t kind = 0; kind < 2; ++kind) {
    std::vector<std::string> names(16, std::string(4, ' '));
    std::string line;
    if (!Read_Items_Line(std::string(16, '4'), line)) return false;
    // The line reader checked sixteen words of at most four characters.
    std::istringstream words(line);
    for (int32_t i = 0; i < 16 && words >> names[i]; ++i) {}
    const int32_t n = kind == 0 ? p.N_cations(ph) : p.N_anions(ph);
    for (int32_t i = 1; i <= n; ++i) (kind == 0 ? p.Cation_Names : p.Anion_Names)(i, ph) = rt::fit(names[i - 1], 4);
  }
  return true;
}

// Step 1 of the space group: the space-group line, shifted left (not echoed).
bool read_space_group_line(int32_t ph, std::string& line) {
  for (;;) {
    if (!Read_Raw_Line(line)) {
      Fail({"  Error reading the space group symbol of phase " + Phase_Tag2(ph)});
      return false;
    }
    line = rt::trim(rt::adjustl(line));
    if (line.empty() || line[0] != '!') return true;
  }
}

// Step 4: the symbol cut before "<", shifted left, inner runs of blanks made single.
std::string clean_symbol(std::string symbol) {
  const size_t lt = symbol.find('<');
  if (lt != std::string::npos) symbol.erase(lt);
  symbol = rt::trim(rt::adjustl(symbol));
  size_t pair;
  while ((pair = symbol.find("  ")) != std::string::npos) symbol.erase(pair, 1);
  return symbol;
}

// Step 5: a reflection file of the phase may name the group in its header.
void check_hkl_files(int32_t ph, std::string& symbol) {
  PHASE_SETTINGS_Type& p = P();
  for (int32_t k = 1; k <= std::min(RUN_ARRAYS.NPATT, Max_Patterns); ++k) {
    const std::string name = rt::trim(std::as_const(p).HKL_FILE(ph, k));
    if (name.empty()) continue;
    std::string line;
    if (!Hkl_File_Line_After_Phase(name, p.HKL_PHASE(ph), "checking space group", line))
      STOP_MESSAGE(" => Error reading the phase number in the file " + name + " when checking space group", 1);
    const size_t colon = line.find(':'), semi = line.find(';');
    if (colon != std::string::npos && semi != std::string::npos && colon < semi) {
      const std::string between = line.substr(colon + 1, semi - colon - 1);
      if (rt::trim(symbol).empty() || between.find(rt::trim(symbol)) == std::string::npos)
        symbol = rt::fit(rt::trim(rt::adjustl(between)), 20);
    }
  }
}

// Step 9 for a magnetic group: the centring factor, the structure-factor and
// intensity multipliers over the centrings and anti-translations, and the
// phase's space group.
void set_up_magnetic_group(int32_t ph) {
  PHASE_SETTINGS_Type& p = P();
  const zorl::MAGNETIC_SPACE_GROUP_TYPE& g = p.PHASE_MAG_GROUP(ph);
  p.Cen(ph) = std::max(g.Centred, 1);
  const int32_t lattice = g.Num_Lat + g.Num_aLat;
  // A symmetry-mode phase sums over every operator of its magnetic group,
  // centring copies included: a factor beyond 1 would scale its magnetic
  // structure-factor vectors (Mhv) a second time.
  const int32_t factor = p.Jbt(ph) == -6 ? 1 : p.Cen(ph) * lattice;
  p.SF_FACTOR(ph) = static_cast<float>(factor);
  p.SF_FACTOR_SQ(ph) = factor * factor;
  zorl::Current_Lattice.Num_Vectors = lattice;
  // The magnetic structure is centrosymmetric when the inversion without
  // time reversal is among the group's operators.
  p.MAG_CENTRE(ph) = -1;
  for (int32_t k = 1; g.Ops.allocated() && k <= std::min(g.Multiplicity, static_cast<int32_t>(g.Ops.ubound(1))); ++k) {
    bool inversion = true;
    for (int32_t i = 1; i <= 3; ++i)
      for (int32_t j = 1; j <= 3; ++j)
        if (g.Ops(k).Rotation(i, j) != (i == j ? -1 : 0)) inversion = false;
    if (inversion && g.MOps(k).Phase > 0.0f) p.MAG_CENTRE(ph) = 1;
  }
  SPG_FROM_MAGNETIC_GROUP(g, p.PHASE_SPG(ph));
}

// Step 9 for a superspace group: its symbol text from the space-group line,
// the Laue class, the centring factor, the multipliers over the lattice
// translations and the phase's space group, from an "Average_SPG" line when
// the block holds one, else from the average magnetic group (which needs the
// group's generators: false, with the reader's message, when it has none).
bool set_up_superspace_group(int32_t ph, const std::vector<std::string>& lines) {
  PHASE_SETTINGS_Type& p = P();
  ESSGROUP_TYPE& ssg = Superspace_Phase_Store.Group.at(static_cast<size_t>(ph - 1));
  // The symbol the space-group line gives (the reader starts the group
  // afresh and would keep only the first word of a symbol with blanks): the
  // 20 columns of the symbol when "Mag" marks the line, else the text before
  // a "<--" remark.
  const std::string first = rt::adjustl(lines.empty() ? std::string() : lines.front());
  std::string symbol = rt::sub(rt::fit(lines.empty() ? std::string() : lines.front(), 30), 21, 30).find("Mag") !=
                               std::string::npos
                           ? rt::fit(first, 20)
                           : first.substr(0, first.find("<--"));
  symbol = rt::trim(symbol);
  if (!symbol.empty()) ssg.SSG_Symbol = rt::fit(symbol, 60);
  p.Laue(ph) = zorl::Laue_Class_Index(rt::trim(ssg.Laue_Class));
  p.Cen(ph) = std::max(ssg.Centred, 1);
  int32_t lattice = 0;
  std::string average;
  for (const std::string& l : lines) {
    const std::string t = rt::adjustl(l);
    const size_t at = t.find("Average_SPG");
    if (at == std::string::npos) continue;
    average = rt::trim(rt::adjustl(t.substr(at + 11)));
    break;
  }
  const ESSGROUP_TYPE* given = p.PHASE_SSG(ph);
  const bool generators = given != nullptr && !rt::trim(given->Generators_List).empty();
  if (!average.empty()) {
    zorl::Set_SpaceGroup(average, p.PHASE_SPG(ph));
    lattice = p.PHASE_SPG(ph).Num_Lattice_Points;
    // The magnetic counterpart is still built where the generators give it:
    // the moments of the phase are described with it.
    if (generators) SET_SSG_PHASE(ph, p.PHASE_MAG_GROUP(ph));
  } else {
    SET_SSG_PHASE(ph, p.PHASE_MAG_GROUP(ph));
    if (Group_Reader_State.error) return false;
    const zorl::MAGNETIC_SPACE_GROUP_TYPE& g = p.PHASE_MAG_GROUP(ph);
    lattice = g.Num_Lat + g.Num_aLat;
    SPG_FROM_MAGNETIC_GROUP(g, p.PHASE_SPG(ph));
  }
  p.SF_FACTOR(ph) = static_cast<float>(p.Cen(ph) * lattice);
  p.SF_FACTOR_SQ(ph) = (p.Cen(ph) * lattice) * (p.Cen(ph) * lattice);
  zorl::Current_Lattice.Num_Vectors = lattice;
  return true;
}

// Step 8: the symmetry block of a magnetic or superspace phase, read up to
// the comment head of the atom or profile block.
bool read_symmetry_block(int32_t ph) {
  PHASE_SETTINGS_Type& p = P();
  int32_t n = 1;
  std::string line;
  for (;;) {
    if (!Next_Line(line)) {
      Fail({"Error trying to read Shubnikov Group information "});
      return false;
    }
    if (line.find("Atom") != std::string::npos || line.find("Profile") != std::string::npos) break;
    if (n >= 7680) {
      Fail({"Error trying to read Shubnikov Group information: more than 7680 lines. Phase: " + Phase_Tag3(ph)});
      return false;
    }
    p.SYM_LINES(++n, ph) = rt::fit(line, 256);
  }
  p.N_SYM_LINES(ph) = n;
  std::vector<std::string> lines;
  for (int32_t k = 1; k <= n; ++k) lines.push_back(p.SYM_LINES(k, ph));
  Group_Reader_State.reset();
  if (p.SUPERSPACE_PHASE(ph)) {
    Readn_set_SuperSpace_Group(Engine_Home_Folder() + "Databases", lines, ph);
  } else
    brovenix::Readn_Set_Magnetic_Space_Group(lines, 1, n, p.PHASE_MAG_GROUP(ph), "PCR", "uvw");
  if (Group_Reader_State.error) {
    // Lines 2 to n of the block were read up to the line just before the
    // current one (the head that ended the block).
    const int32_t k = Group_Reader_State.line;
    if (k >= 2 && k <= n)
      Fail({rt::fit(Group_Reader_State.message, 132),
            " in line " + rt::write_string("(I6)", zorl::Line_Reader_State.line_count - 1 - (n - k)) + ": " +
                rt::trim(rt::adjustl(lines[static_cast<size_t>(k - 1)]))});
    else
      Fail({rt::fit(Group_Reader_State.message, 132)});
    return false;
  }
  if (p.SUPERSPACE_PHASE(ph)) {
    if (!set_up_superspace_group(ph, lines)) {
      Fail({rt::fit(Group_Reader_State.message, 132)});
      return false;
    }
  } else {
    set_up_magnetic_group(ph);
  }
  return true;
}

// Steps 1 to 10 of the space group and symmetry of the phase.
void read_space_group(int32_t ph) {
  PHASE_SETTINGS_Type& p = P();
  std::string line;
  if (!read_space_group_line(ph, line)) return;
  const int32_t line_number = zorl::Line_Reader_State.line_count;
  // The line is symmetry line 1; a block that follows adds to the count. A
  // symbol given alone (Isy 0) is then the one line the writer gives back.
  if (p.SYMMETRY_BLOCK(ph)) {
    p.SYM_LINES(1, ph) = rt::fit(line, 256);
    p.N_SYM_LINES(ph) = 1;
  }
  std::string symbol = rt::fit(line, 20);
  if (!p.SYMMETRY_BLOCK(ph)) symbol = rt::fit(clean_symbol(symbol), 20);
  const int32_t jbt = p.Jbt(ph);
  if (jbt == 3 || jbt == -3) check_hkl_files(ph, symbol);
  if (jbt == 2 || jbt == -2) {
    S().Ias = 1;
    if (S().Dum == 0) S().Dum = 1;
  }
  p.MAG_GROUP_FLAG(ph) = false;
  if (jbt == 10 || jbt == -10 || p.SYMMETRY_BLOCK(ph)) {
    const std::string columns = rt::sub(rt::fit(line, 30), 21, 30);
    p.MAG_GROUP_FLAG(ph) = columns.find("Mag") != std::string::npos;
  }
  p.SPG_SYMBOL(ph) = symbol;
  if (p.Isy(ph) != 0 && !p.SYMMETRY_BLOCK(ph)) {
    p.SPG_KIND(ph) = 2;
  } else if (p.Isy(ph) != 0) {
    read_symmetry_block(ph);
    return;  // the group of a kept block is set up by its reader
  } else {
    const bool hall = zorl::Upper_Case(symbol.substr(0, 4)) == "HALL";
    p.SPG_KIND(ph) = hall ? 1 : 0;
    p.HALL_SYMBOL_GIVEN(ph) = hall;
    if (hall) symbol = rt::fit(rt::trim(rt::adjustl(rt::sub(symbol, 5, 20))), 20);
    p.SPG_SYMBOL(ph) = symbol;
    if (!Build_Phase_Group(ph, symbol, line_number, hall ? "HAL" : "", nullptr, 0)) return;
    p.Nsym(ph) = p.PHASE_SPG(ph).Num_Reduced_Ops;
    if (p.SYMMETRY_BLOCK(ph)) return;
  }
  p.SF_FACTOR(ph) = 1.0f;
  p.SF_FACTOR_SQ(ph) = 1;
  READ_PHASE_SYMMETRY(ph, symbol);
}

}  // namespace

bool pcr::Hkl_File_Line_After_Phase(const std::string& name, int32_t phase_in_file, std::string_view purpose,
                                    std::string& line) {
  const std::string when = std::string(" when ") + std::string(purpose);
  std::ifstream in(name);
  if (!in) STOP_MESSAGE(" => Error opening the file " + name + when, 1);
  for (;;) {
    if (!std::getline(in, line)) STOP_MESSAGE(" => Error reading the phase number in the file " + name + when, 1);
    const size_t at = line.find("Phase No.:");
    int32_t number = 0;
    if (at != std::string::npos && rt::read_list_ios(line.substr(at + 10), number) == 0 && number == phase_in_file)
      break;
  }
  return static_cast<bool>(std::getline(in, line));
}

void READ_PHASE_HEADER(int32_t ph, int32_t& nat) {
  PHASE_SETTINGS_Type& p = P();
  // Step 1: the domain set that this phase may use.
  int32_t domain_set = 1;
  for (int32_t q = 1; q < ph; ++q)
    if (p.Mag_Domain_Set(q) > 0) domain_set = p.Mag_Domain_Set(q) + 1;
  // Step 2: the name line.
  std::string line;
  do {
    if (!Next_Line(line)) {
      Fail({" Error reading the phase name in PCR file. Phase: " + Phase_Tag3(ph)});
      return;
    }
  } while (!line.empty() && line[0] == '!');
  p.PHASE_NAME(ph) = rt::fit(line, 164);
  const std::string upper_name = zorl::Upper_Case(line);
  if (upper_name.find("MAG_ONLY") != std::string::npos) p.MAG_ONLY(ph) = true;
  if (upper_name.find("NUC_ONLY") != std::string::npos) p.NUC_ONLY(ph) = true;
  if (!read_command_block(ph, domain_set)) return;
  if (!(S().Single_Pattern_Layout ? read_single_pattern_lines(ph) : read_multi_pattern_lines(ph))) return;
  set_kind_switches(ph);
  if ((p.Jbt(ph) == 6 || p.Jbt(ph) == -6) && !fix_mode_phase_name(ph)) return;
  if (p.Isy(ph) == -2 && p.Jbt(ph) == -1) p.Jbt(ph) = 1;
  if ((p.Jbt(ph) == 3 || p.Jbt(ph) == -3) && !read_hkl_file_commands(ph)) return;
  nat = p.Nat(ph);
  set_pattern_settings(ph);
  if (p.Dis(ph) != 0 || p.Mom(ph) != 0 || p.Ang(ph) != 0) S().Distance_Switch = 1;
  p.K_Augmented(ph) = p.Nvk(ph) < 0 ? "Y" : "N";
  p.Nvk(ph) = std::abs(p.Nvk(ph));
  // A superspace phase is described by its modulation vectors: without one
  // its satellites and modulated atoms have nothing to index.
  if (p.SUPERSPACE_PHASE(ph) && (p.Nvk(ph) < 1 || p.Nvk(ph) > 3)) {
    Fail({" A superspace phase needs 1 to 3 modulation vectors (Nvk). Phase" + Phase_Tag2(ph) + " has" +
          rt::write_string("(I3)", p.Nvk(ph))});
    return;
  }
  if (p.More(ph) != 0 && (p.Jdi(ph) == 3 || p.Jdi(ph) == 4) && !read_bond_valence_lines(ph)) return;
  read_space_group(ph);
}

// The magnetic group from the phase's stored lines; the library's error
// becomes the reader's message.
void Readn_Set_Magnetic_Space_Group(const std::vector<std::string>& lines, int32_t first, int32_t last,
                                    zorl::MAGNETIC_SPACE_GROUP_TYPE& group, const std::string& source,
                                    const std::string& notation) {
  zorl::Reset_IO_Formats_Error();
  zorl::Readn_Set_Magnetic_Space_Group(lines, first, last, group, source, std::string_view(notation));
  if (zorl::IO_Formats_Error) {
    Group_Reader_State.error = true;
    Group_Reader_State.message = rt::trim(zorl::IO_Formats_Error_Text);
    Group_Reader_State.line = zorl::IO_Formats_Error_State.IO_Formats_Error_Line;
  }
}

void SPG_FROM_MAGNETIC_GROUP(const zorl::MAGNETIC_SPACE_GROUP_TYPE& mg, zorl::SPACE_GROUP_TYPE& sg) {
  sg = zorl::SPACE_GROUP_TYPE{};
  sg.Number = mg.Parent_Number;
  sg.HM_Symbol = rt::fit(mg.Parent_Symbol, 20);
  sg.Crystal_System = rt::fit(mg.Crystal_System, 12);
  sg.Lattice_Symbol = rt::fit(mg.BNS_Symbol, 2);
  sg.Setting_Type = rt::fit(rt::trim(mg.From_Parent), 90);
  sg.Num_Lattice_Points = mg.Num_Lat + mg.Num_aLat;
  sg.Lattice_Vectors.allocate(3, std::max(sg.Num_Lattice_Points, 1));
  sg.Lattice_Vectors.fill(0.0f);
  for (int32_t c = 1; c <= sg.Num_Lattice_Points; ++c)
    for (int32_t i = 1; i <= 3; ++i)
      sg.Lattice_Vectors(i, c) = c <= mg.Num_Lat ? mg.Latt(i, c) : mg.aLatt(i, c - mg.Num_Lat);
  sg.Bravais_Text = rt::fit(mg.BNS_Symbol, 51);
  sg.Centrosymmetry = rt::fit(mg.Centre, 80);
  sg.Centre_Code = mg.Centred;
  sg.Centre_At = mg.Centre_coord;
  sg.Num_Reduced_Ops = mg.NumOps;
  sg.Multiplicity = mg.Multiplicity;
  const int32_t n = mg.Ops.allocated() ? std::min(mg.Multiplicity, static_cast<int32_t>(mg.Ops.ubound(1))) : 0;
  if (n >= 1) {
    sg.Ops.allocate(n);
    sg.Op_Texts.allocate(n);
    for (int32_t k = 1; k <= n; ++k) {
      sg.Ops(k) = mg.Ops(k);
      sg.Op_Texts(k) = rt::fit(mg.Op_Symbols.allocated() ? mg.Op_Symbols(k) : std::string(), 50);
    }
  }
}

namespace {

// The group reader sizes the modulation vectors from the DIMD (or N_KV) line
// before anything checks it: DIMD 2147483647 asks for gigabytes. A superspace
// phase has 1 to 3 modulation vectors, so a d beyond 3 (or below 0) is
// refused here; the count of vectors is checked against Nvk later.
bool superspace_dimension_sound(const std::vector<std::string>& lines, int32_t phase) {
  for (const std::string& l : lines) {
    const std::string t = rt::trim(rt::adjustl(l));
    const std::string key = rt::upper(t.substr(0, t.find(' ')));
    int32_t d = 0;
    if ((key != "DIMD" && key != "N_KV") || rt::read_list_ios(t.substr(key.size()), d) != 0 || (d >= 0 && d <= 3))
      continue;
    Group_Reader_State.error = true;
    Group_Reader_State.message = " The superspace instruction '" + t + "' asks for " + std::to_string(d) +
                                 " modulation vectors: a superspace phase has 1 to 3. Phase" + Phase_Tag2(phase);
    return false;
  }
  return true;
}

}  // namespace

// The phase's superspace group from its stored lines, into the phase's record.
void Readn_set_SuperSpace_Group(const std::string& database_folder, const std::vector<std::string>& lines,
                                int32_t phase) {
  if (!superspace_dimension_sound(lines, phase)) return;
  ESSGROUP_TYPE& group = Superspace_Phase_Store.Group.at(static_cast<size_t>(phase - 1));
  zorl::SSG_Error_State.reset();
  zorl::Readn_set_SuperSpace_Group(database_folder, lines, group);
  P().PHASE_SSG(phase) = &group;
  if (zorl::SSG_Error_State.error) {
    Group_Reader_State.error = true;
    Group_Reader_State.message = rt::trim(zorl::SSG_Error_State.message);
    Group_Reader_State.line = zorl::SSG_Error_State.line;
  }
}

// The magnetic group of the average structure of a superspace phase, from the
// generators of its superspace group.
void SET_SSG_PHASE(int32_t phase, zorl::MAGNETIC_SPACE_GROUP_TYPE& group) {
  const ESSGROUP_TYPE* ssg = P().PHASE_SSG(phase);
  if (ssg == nullptr || rt::trim(ssg->Generators_List).empty()) {
    // A group from the database or from a space-group symbol carries no
    // generators to derive the average group from.
    Group_Reader_State.error = true;
    Group_Reader_State.message = " The average magnetic group of the superspace phase" + Phase_Tag2(phase) +
                                 " needs the generators of its group (GENERATORS or GENR lines)";
    return;
  }
  zorl::SSG_Average_Magnetic_Group(*ssg, group);
}

}  // namespace brovenix
