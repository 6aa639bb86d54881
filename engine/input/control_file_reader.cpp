// READ_PCR: the frame of the control file: title, chi-square comment, layout,
// job lines, weights, file names, output switches, cycle line and ranges, and
// the closing scan for the plot range. The pattern blocks, the phase loop and
// the closing blocks are read by the readers it calls at fixed points.
#include "engine/input/control_file_reader.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/tables/zorl_spacegroup_tables.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/input/brovenix_codes.h"
#include "engine/input/brovenix_init.h"
#include "engine/input/control_file_lines.h"
#include "engine/input/input_value_ranges.h"
#include "engine/input/instrumental_resolution.h"
#include "engine/run/dimension_file.h"
#include "engine/run/engine_error_state.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_mode.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

using namespace pcr;

namespace {

PATTERN_SETTINGS_Type& S() { return PATTERN_SETTINGS; }
int32_t npatt() { return RUN_ARRAYS.NPATT; }

bool file_exists(const std::string& name) { return rt::file_exists(name); }

// Step 2: the comment lines before the layout line; the previous global
// chi-square from its comment. The first other line is given back.
bool read_leading_comments() {
  std::string line;
  while (Next_Line(line)) {
    line = rt::adjustl(line);
    if (line.empty() || line[0] != '!') {
      Give_Back();
      return true;
    }
    static const std::string key = "! Current global Chi2 (Bragg contrib.) = ";
    if (line.find(key) != std::string::npos) {
      float chi2 = 0.0f;
      if (line.size() > 41 && rt::read_list_ios(std::string_view(line).substr(41), chi2) == 0) S().Chi2_Previous = chi2;
    }
  }
  Fail({" Error reading the PCR file: it ends before the job line"});
  return false;
}

// A count as the messages of step 14 give it: in four columns, or as many
// as a count that does not fit them needs.
std::string count_text(int64_t n) {
  return n >= -999 && n <= 9999 ? rt::write_string("(I4)", static_cast<int32_t>(n)) : " " + std::to_string(n);
}

// Step 3: the NPATT and W_PAT lines of the multi-pattern layout.
bool read_layout() {
  std::string line;
  if (!Next_Line(line)) {
    Fail({" Error reading the PCR file: it ends before the job line"});
    return false;
  }
  const std::string shifted = rt::adjustl(line);
  if (shifted.rfind("NPATT", 0) != 0 && shifted.rfind("npatt", 0) != 0) {
    Give_Back();
    S().Single_Pattern_Layout = true;
    return true;
  }
  S().Single_Pattern_Layout = false;
  int32_t n = 0;
  if (rt::read_list_ios(std::string_view(shifted).substr(5, 10), n) != 0) {
    Fail({" Error reading the number of patterns (NPATT line)"});
    return false;
  }
  if (!In_Input_Range("NPATT", n)) {
    Fail({"                Number of patterns:" + count_text(n),
          rt::write_string("(A,I4)", "        Maximum number of patterns:", Max_Patterns), " Wrong number of patterns ",
          " (the NPATT line, line " + std::to_string(zorl::Line_Reader_State.line_count) + ": " + rt::trim(shifted) + ")"});
    return false;
  }
  RUN_ARRAYS.NPATT = n;
  std::vector<int32_t> flags(static_cast<size_t>(n), 1);
  if (shifted.size() <= 14 || rt::read_list_ios(std::string_view(shifted).substr(14), flags) != 0)
    std::fill(flags.begin(), flags.end(), 1);
  for (int32_t k = 1; k <= n; ++k) S().Pattern_Flag(k) = flags[static_cast<size_t>(k - 1)];
  if (!Next_Line(line)) {
    Fail({" Error reading the PCR file: it ends before the W_PAT line"});
    return false;
  }
  std::vector<float> weights(static_cast<size_t>(n), 1.0f);
  line = rt::adjustl(line);
  if (line.size() <= 5 || rt::read_list_ios(std::string_view(line).substr(5), weights) != 0)
    std::fill(weights.begin(), weights.end(), 1.0f);
  for (int32_t k = 1; k <= n; ++k) {
    const float w = weights[static_cast<size_t>(k - 1)];
    if (!In_Range_Of_Line("W_PAT", w, line, "of pattern " + std::to_string(k))) return false;
    S().W_PAT(k) = w;
  }
  return true;
}

// Name and extension of a data-file text: the extension from the given point
// on (6 characters at most), the name before it.
void split_name(const std::string& text, size_t dot, int32_t pattern) {
  JOB_NAMES.DATA_FILE(pattern) = rt::fit(text.substr(0, dot), Name_Length);
  JOB_NAMES.DATA_EXT(pattern) = rt::fit(text.substr(dot, Extension_Length), Extension_Length);
}

// Step 4: the data file of the single-pattern layout, asked for when the
// command line named none.
void ask_data_file() {
  if (!rt::trim(JOB_NAMES.DATA_FILE(1)).empty()) return;
  WRITE_MESSAGE("==> Give the name of data file (yy for yy.dat)  ");
  WRITE_MESSAGE("                           (yy.uxd, or yy.acq)  ");
  WRITE_MESSAGE("                 (<cr> =" + rt::trim(JOB_NAMES.CODFIL) + "): ");
  std::string answer(Name_Length, ' ');
  READ_KEYBOARD_LINE(answer);
  const std::string text = rt::trim(rt::adjustl(answer));
  if (text.empty()) {
    JOB_NAMES.DATA_FILE(1) = JOB_NAMES.CODFIL;
    JOB_NAMES.DATA_EXT(1) = std::string(Extension_Length, ' ');
    return;
  }
  const size_t dot = text.find('.');
  if (dot == std::string::npos) {
    JOB_NAMES.DATA_FILE(1) = rt::fit(text, Name_Length);
    JOB_NAMES.DATA_EXT(1) = std::string(Extension_Length, ' ');
  } else {
    split_name(text, dot, 1);
  }
}

// Step 6: weights of the refined patterns normalised to a sum of 1. When no
// pattern is refined the weights stay as read (nothing to normalise).
void normalise_weights() {
  float sum = 0.0f;
  for (int32_t k = 1; k <= npatt(); ++k) {
    if (S().Pattern_Flag(k) == 0) continue;
    if (S().W_PAT(k) < 1.0e-4f) S().W_PAT(k) = 1.0f;
    sum += S().W_PAT(k);
  }
  if (sum > 0.0f)
    for (int32_t k = 1; k <= npatt(); ++k) S().W_PAT(k) /= sum;
}

void set_neutron_flag(int32_t k) {
  S().Neutron_Data(k) = S().Job(k) == 1 || S().Job(k) == 3 || S().Ilo(k) == 3 || S().Ilo(k) == -2;
  // The same patterns (Debye-Scherrer geometry) shift their peaks by a
  // displacement perpendicular and parallel to the beam: SyCos goes with
  // cos 2theta instead of cos theta.
  S().PERP_PAR_DISPLACEMENT(k) = S().Neutron_Data(k);
}

// Nph where it is read (the job line, or the global line of the
// multi-pattern layout).
bool check_phase_count() {
  if (In_Input_Range("Nph", RUN_ARRAYS.Nph)) return true;
  Fail({"                  Number of phases:" + count_text(RUN_ARRAYS.Nph),
        rt::write_string("(A,I4)", "          Maximum number of phases:", Max_Phases), " Wrong number of phases ",
        " (line " + std::to_string(zorl::Line_Reader_State.line_count) + ": " + rt::trim(Last_Item_Line) + ")"});
  return false;
}

// The x axis of each pattern: 2theta (Uni 0), time of flight (1), energy (2)
// or a Laue pattern (10). The range, instrument and background lines have no
// layout for any other value, so the rewritten file could not be read back.
bool check_units() {
  for (int32_t k = 1; k <= npatt(); ++k) {
    const int32_t u = S().Uni(k);
    if (u == 0 || u == 1 || u == 2 || u == 10) continue;
    Fail({" The x axis of pattern" + Pattern_Tag(k) + " (Uni) must be 0 (2theta), 1 (TOF), 2 (energy) or 10 (Laue), not " +
          std::to_string(u)});
    return false;
  }
  return true;
}

// The job line of each pattern, for the messages on its counts.
std::vector<std::pair<int32_t, std::string>> job_lines;

// Step 7: the job lines.
bool read_job_lines() {
  PATTERN_SETTINGS_Type& s = S();
  int32_t opt = 0, aut = 0;
  if (s.Single_Pattern_Layout) {
    if (!Read_Items_Short("iiiiiiiiiiiiiiiiiii", s.Job(1), s.Npr(1), RUN_ARRAYS.Nph, s.Nba(1), s.Nex(1), s.Nsc(1), s.Nor(1),
                    s.Dum, s.Iwg(1), s.Ilo(1), s.Ias, s.Res(1), s.Ste(1), s.Nre, s.Cry, s.Uni(1), s.Cor(1), opt, aut))
      return false;
    job_lines.assign(1, {zorl::Line_Reader_State.line_count, Last_Item_Line});
    if (!In_Range("Nsc", s.Nsc(1)) || !check_phase_count() ||
        !Items_In_Range("Switch", "Job Npr Nor Dum Iwg Ilo Ias Res Nre Cry Uni Cor Opt Aut", s.Job(1), s.Npr(1), s.Nor(1),
                        s.Dum, s.Iwg(1), s.Ilo(1), s.Ias, s.Res(1), s.Nre, s.Cry, s.Uni(1), s.Cor(1), opt, aut))
      return false;
    if (s.Uni(1) == 10 && s.Cry == 0) s.Cry = 1;
    set_neutron_flag(1);
  } else {
    if (!Read_Items("iiiiiii", RUN_ARRAYS.Nph, s.Dum, s.Ias, s.Nre, s.Cry, opt, aut) || !check_phase_count() ||
        !Items_In_Range("Switch", "Dum Ias Nre Cry Opt Aut", s.Dum, s.Ias, s.Nre, s.Cry, opt, aut))
      return false;
    job_lines.clear();
    for (int32_t k = 1; k <= npatt(); ++k) {
      int32_t integrated = 0;
      if (!Read_Items("iiiiiiiiiiiiii", s.Job(k), s.Npr(k), s.Nba(k), s.Nex(k), s.Nsc(k), s.Nor(k), s.Iwg(k), s.Ilo(k),
                      s.Res(k), s.Ste(k), s.Uni(k), s.Cor(k), s.Anm(k), integrated))
        return false;
      job_lines.emplace_back(zorl::Line_Reader_State.line_count, Last_Item_Line);
      if (!In_Range("Nsc", s.Nsc(k)) ||
          !Items_In_Range("Switch", "Job Npr Nor Iwg Ilo Res Uni Cor Anm Int", s.Job(k), s.Npr(k), s.Nor(k), s.Iwg(k),
                          s.Ilo(k), s.Res(k), s.Uni(k), s.Cor(k), s.Anm(k), integrated))
        return false;
      JOB_NAMES.INT_PATTERN(k) = integrated != 0;
      set_neutron_flag(k);
    }
  }
  s.Opt = opt == 1 ? 1 : 0;
  s.Aut = aut;
  s.Aut_Flag = aut == 1;
  return check_units();
}

// Step 9: the WGHT lines of the patterns whose Iwg is 3.
void read_weighting_lines() {
  for (int32_t k = 1; k <= npatt(); ++k) {
    if (S().Iwg(k) != 3) continue;
    std::string line;
    while (Next_Line(line)) {
      if (!line.empty() && line[0] == '!') continue;
      const std::string head = line.substr(0, std::min<size_t>(4, line.size()));
      if (head != "WGHT" && head != "Wght" && head != "wght") {
        Give_Back();
        break;
      }
      WGHT_Record& w = RUN_ARRAYS.WGHT(k);
      std::string word(6, ' ');
      float v[6] = {};
      const std::string_view items = std::string_view(line).substr(4);
      if (rt::read_list_ios(items, v[0], v[1], v[2], v[3], v[4], v[5], rt::chars(word, 6)) == 0) {
        w = {rt::trim(word) == "refine" ? 1 : 0, v[0], v[1], v[2], v[3], v[4], v[5]};
      } else if (rt::read_list_ios(items, v[0], v[1], v[2], v[3], v[4], v[5]) == 0) {
        // six coefficients without the closing word: they are the user's
        // scheme, kept unrefined, never swapped for the defaults
        w = {0, v[0], v[1], v[2], v[3], v[4], v[5]};
        WRITE_MESSAGE(" => WGHT line of pattern " + std::to_string(k) +
                      " without \"refine\" or \"fixed\": its coefficients are kept fixed");
      } else {
        w = {0, S().Single_Pattern_Layout ? 0.1f : 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f / 3.0f};
        WRITE_MESSAGE(" => WGHT line of pattern " + std::to_string(k) +
                      " cannot be read (six coefficients and refine/fixed): the default coefficients are adopted");
      }
    }
  }
}

// Step 10: the data-file names of the multi-pattern layout.
bool read_data_names() {
  bool all_calculated = true;
  for (int32_t k = 1; k <= Max_Patterns; ++k) all_calculated = all_calculated && S().Job(k) >= 2;
  if (all_calculated || S().Single_Pattern_Layout) return true;
  const bool same_as_first = Run_Mode.SEQ_MODE != 0 && !Run_Mode.MULTI_PATTERN;
  for (int32_t k = 1; k <= npatt(); ++k) {
    std::string line;
    if (!Next_Text_Line(line)) {
      Fail({" Error reading the name of the data file of pattern " + Pattern_Tag(k)});
      return false;
    }
    if (same_as_first) {
      JOB_NAMES.DATA_FILE(k) = JOB_NAMES.DATA_FILE(1);
      JOB_NAMES.DATA_EXT(k) = JOB_NAMES.DATA_EXT(1);
      continue;
    }
    const std::string text = Beside_Control_File(rt::trim(line));
    const size_t dot = text.rfind('.');
    if (dot != std::string::npos) {
      split_name(text, dot, k);
    } else {
      JOB_NAMES.DATA_FILE(k) = rt::fit(text, Name_Length);
      const bool only_int = !file_exists(text + ".dat") && file_exists(text + ".int");
      JOB_NAMES.DATA_EXT(k) = rt::fit(only_int ? ".int" : ".dat", Extension_Length);
    }
    const std::string full = rt::trim(JOB_NAMES.DATA_FILE(k)) + rt::trim(JOB_NAMES.DATA_EXT(k));
    if (!file_exists(full)) {
      Fail({" The data file: " + full + " does not exist! -> Pattern#" + Pattern_Tag(k)});
      return false;
    }
  }
  return true;
}

bool background_counts_in_range(int32_t k);

// Step 12.
bool single_crystal_settings() {
  PATTERN_SETTINGS_Type& s = S();
  if (s.Cry != 0) {
    // A single-crystal or search job has no background and no excluded
    // regions, but its job line gives the counts as a powder job's does:
    // they keep their ranges before they are set aside.
    if (!background_counts_in_range(1)) return false;
    RUN_ARRAYS.NPATT = 1;
    for (int32_t k = 1; k <= Max_Patterns; ++k) s.Npr(k) = s.Nba(k) = s.Nex(k) = s.Res(k) = s.Ste(k) = 0;
    s.Dum = 0;
  } else if (s.Dum == 3) {
    s.EXCL_WIDEN.fill(1.0f);
  }
  if (RUN_ARRAYS.Nph == 0) RUN_ARRAYS.Nph = 1;
  return true;
}

// Step 13: the resolution-file names.
bool read_resolution_names() {
  for (int32_t k = 1; k <= npatt(); ++k) {
    if (S().Res(k) == 0) continue;
    std::string line;
    if (!Next_Text_Line(line)) {
      Fail({" Error reading the name of resolution file of pattern " + Pattern_Tag(k)});
      return false;
    }
    const std::string name = Beside_Control_File(rt::trim(line));
    if (!file_exists(name)) {
      Fail({" The IRF file: " + name + " does not exist! -> Pattern#" + Pattern_Tag(k)});
      return false;
    }
    JOB_NAMES.IRF_FILE(k) = rt::fit(name, Name_Length);
  }
  return true;
}

// A resolution value of 1E38 is finite, but the widths it enters (its
// square among them) are not, and every listed width and R-factor becomes
// Infinity.
bool resolution_values_sound(int32_t k) {
  const PATTERN_SETTINGS_Type& s = S();
  std::vector<float> values;
  for (int32_t i = 1; i <= 26; ++i) values.push_back(s.IRF_PARAMS(i, k));
  for (int32_t j = 1; j <= std::min(s.IRF_LIST_NPTS(k), Max_IRF_List); ++j)
    for (int32_t c = 1; c <= 6; ++c) values.push_back(s.IRF_LIST(c, j, k));
  for (const float v : values) {
    if (In_Input_Range("Resolution value", v)) continue;
    Fail({" The resolution file " + rt::trim(JOB_NAMES.IRF_FILE(k)) + " of pattern " + std::to_string(k) +
              " gives the value " + rt::trim(rt::adjustl(rt::write_string("(G14.6)", v))) +
              ": no resolution value reaches 1E10"});
    return false;
  }
  return true;
}

std::string job_line_text(int32_t k) {
  if (k < 1 || static_cast<size_t>(k) > job_lines.size()) return {};
  const auto& [number, text] = job_lines[static_cast<size_t>(k - 1)];
  return " (the job line of pattern " + std::to_string(k) + ", line " + std::to_string(number) + ": " + rt::trim(text) + ")";
}

// The background and excluded-region counts of the job line of pattern k
// against their ranges: Nba before its absolute value is taken (that of the
// least integer has no value).
bool background_counts_in_range(int32_t k) {
  const PATTERN_SETTINGS_Type& s = S();
  const Input_Value_Range& nba = Input_Value_Range_Of("Nba");
  if (!In_Input_Range(nba, s.Nba(k))) {
    Fail({"         Number of backg. points/pattern:" + count_text(std::abs(static_cast<int64_t>(s.Nba(k)))),
          rt::write_string("(A,I4)", " Maximum Number of backg. points/pattern:", static_cast<int32_t>(nba.upper)),
          " Too many background points ", job_line_text(k)});
    return false;
  }
  const Input_Value_Range& nex = Input_Value_Range_Of("Nex");
  if (!In_Input_Range(nex, s.Nex(k))) {
    Fail({"          Number of excl. regions/pattern: " + count_text(s.Nex(k)),
          rt::write_string("(A,I4)", "  Maximum number of excl. regions/pattern: ", static_cast<int32_t>(nex.upper)),
          " Too many excluded regions ", job_line_text(k)});
    return false;
  }
  return true;
}

// Step 14: background and excluded-region counts; the resolution files.
bool check_patterns() {
  PATTERN_SETTINGS_Type& s = S();
  for (int32_t k = 1; k <= npatt(); ++k) {
    if (!background_counts_in_range(k)) return false;
    s.Nba_Sign(k) = s.Nba(k) < 0 ? -1 : 1;
    s.Nba(k) = std::abs(s.Nba(k));
    if (s.Res(k) != 0) {
      READ_IRF(k);
      if (Engine_Error_State.flag || !resolution_values_sound(k)) return false;
    }
  }
  return true;
}

// Step 15: the output switches and the profile-points file names.
bool read_output_switches() {
  PATTERN_SETTINGS_Type& s = S();
  if (s.Single_Pattern_Layout) {
    if (!Read_Items("iiiiiiiiiiiiiiiii", s.Ipr(1), s.Ppl(1), s.Ioc(1), s.Mat, s.Pcr, s.Ls1(1), s.Ls2(1), s.Ls3(1), s.NLI,
                    s.Prf(1), s.Ins(1), s.Rpa, s.Sym, s.Hkl(1), s.Fou(1), s.Sho, s.Ana(1)) ||
        !Items_In_Range("Switch", "Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana", s.Ipr(1), s.Ppl(1),
                        s.Ioc(1), s.Mat, s.Pcr, s.Ls1(1), s.Ls2(1), s.Ls3(1), s.NLI, s.Prf(1), s.Ins(1), s.Rpa, s.Sym,
                        s.Hkl(1), s.Fou(1), s.Sho, s.Ana(1)) ||
        !In_Range("NLI", s.NLI))
      return false;
  } else {
    if (!Read_Items("iiiiii", s.Mat, s.Pcr, s.NLI, s.Rpa, s.Sym, s.Sho) ||
        !Items_In_Range("Switch", "Mat Pcr NLI Rpa Sym Sho", s.Mat, s.Pcr, s.NLI, s.Rpa, s.Sym, s.Sho) ||
        !In_Range("NLI", s.NLI))
      return false;
    for (int32_t k = 1; k <= npatt(); ++k)
      if (!Read_Items("iiiiiiiiiii", s.Ipr(k), s.Ppl(k), s.Ioc(k), s.Ls1(k), s.Ls2(k), s.Ls3(k), s.Prf(k), s.Ins(k),
                      s.Hkl(k), s.Fou(k), s.Ana(k)) ||
          !Items_In_Range("Switch", "Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana", s.Ipr(k), s.Ppl(k), s.Ioc(k), s.Ls1(k),
                          s.Ls2(k), s.Ls3(k), s.Prf(k), s.Ins(k), s.Hkl(k), s.Fou(k), s.Ana(k)))
        return false;
  }
  for (int32_t k = 1; k <= npatt(); ++k) {
    if (s.Res(k) != 0 && s.Ioc(k) == 0) s.Ioc(k) = 1;
    if (s.Ipr(k) == -2) {
      std::string line;
      if (!Next_Text_Line(line)) {
        Fail({" Error reading the name of *.spr file of pattern " + Pattern_Tag(k)});
        return false;
      }
      JOB_NAMES.PRF_FILE(k) = rt::fit(Beside_Control_File(rt::trim(line)), Name_Length);
    } else if (s.Ipr(k) == -1) {
      JOB_NAMES.PRF_FILE(k) = JOB_NAMES.CODFIL;
    }
  }
  return true;
}

// Step 16.
void forced_settings() {
  PATTERN_SETTINGS_Type& s = S();
  if (std::abs(s.Cry) >= 2) {
    for (int32_t k = 1; k <= Max_Patterns; ++k) {
      s.Ppl(k) = s.Ls1(k) = s.Ls3(k) = s.Hkl(k) = s.Ana(k) = 0;
      s.Ioc(k) = 1;
    }
    s.Mat = s.Sho = 0;
    if (s.Cry == 4) {
      RUN_ARRAYS.Nph = 1;
      if (s.Job(1) == 0) s.Job(1) = 2;
      else if (s.Job(1) == 1) s.Job(1) = 3;
      else if (s.Job(1) == 4) s.Job(1) = -4;
    }
  }
  if (Run_Mode.SEQ_MODE != 0) {
    if (s.Rpa == 0) s.Rpa = -2;
    else if (s.Rpa == -1) s.Rpa = -4;
    s.Sym = 0;
    for (int32_t k = 1; k <= Max_Patterns; ++k) {
      s.Ipr(k) = s.Ppl(k) = s.Ls1(k) = s.Ls3(k) = s.Hkl(k) = s.Fou(k) = s.Ana(k) = 0;
      s.Ioc(k) = 1;
    }
    s.Mat = 0;
    s.Pcr = 1;
    s.Sho = 1;
  }
}

// Step 18: the cycle line and the ranges.
bool read_cycle_and_ranges() {
  PATTERN_SETTINGS_Type& s = S();
  auto store_range = [&s](int32_t k, const float (&v)[5]) {
    float* dest[5] = {&s.Thmin(k), &s.Step(k), &s.Thmax(k), &s.PSD(k), &s.Sent0(k)};
    for (int i = 0; i < 5; ++i) *dest[i] = s.Res(k) != 0 ? std::max(*dest[i], v[i]) : v[i];
  };
  float r[5] = {};
  // The pattern's range as the line gives it (a resolution file's range is
  // checked where that file is read).
  auto range_in_range = [&r]() {
    return In_Range("Thmin", r[0]) && In_Range("Step", r[1]) && In_Range("Thmax", r[2]) && In_Range("PSD", r[3]) &&
           In_Range("Sent0", r[4]);
  };
  auto cycle_in_range = [&s]() {
    return In_Range("NCY", s.NCY) && In_Range("Eps", s.Eps) && In_Range("R_at", s.R_at) && In_Range("R_an", s.R_an) &&
           In_Range("R_pr", s.R_pr) && In_Range("R_gl", s.R_gl);
  };
  // The cycle line holds its six items alone, or with the range the writer
  // writes after them (no PSD and Sent0 in a time-of-flight or energy
  // pattern): a line that lost a relaxation factor would read Thmin as R_gl.
  const auto cycle_counts = [](int32_t uni) -> std::vector<size_t> {
    // PSD and Sent0 are written after the range for every x axis but the
    // Laue one: a line of ten has lost a value.
    return uni == 10 ? std::vector<size_t>{6} : std::vector<size_t>{6, 9, 11};
  };
  if (s.Single_Pattern_Layout) {
    if (!Read_Items_Counts(cycle_counts(s.Uni(1)), "iffffffffff", s.NCY, s.Eps, s.R_at, s.R_an, s.R_pr, s.R_gl, r[0],
                           r[1], r[2], r[3], r[4]) ||
        !cycle_in_range())
      return false;
    if (s.Uni(1) != 10) {
      if (!range_in_range()) return false;
      store_range(1, r);
    }
  } else {
    if (!Read_Items("ifffff", s.NCY, s.Eps, s.R_at, s.R_an, s.R_pr, s.R_gl) || !cycle_in_range()) return false;
    for (int32_t k = 1; k <= npatt(); ++k) {
      if (JOB_NAMES.INT_PATTERN(k)) continue;
      if (!Read_Items_Counts({3, 5}, "fffff", r[0], r[1], r[2], r[3], r[4]) || !range_in_range()) return false;
      store_range(k, r);
    }
  }
  if (s.Eps < 0.001f) s.Eps = 0.01f;
  if (s.NCY < 1) s.NCY = 1;
  return true;
}

// Step 20: the plot range from the lines after the last block. The pattern
// named must be one of the job's (0 stands for the first): a range given to
// another would be stored where no pattern reads it, and the plot asked for
// never made. False (the status set) when it is not.
bool read_plot_range() {
  PATTERN_SETTINGS_Type& s = S();
  s.PLOT_MIN(1) = s.Thmin(1);
  s.PLOT_MAX(1) = s.Thmax(1);
  s.Pattern_To_Plot = 1;
  std::string line;
  while (Next_Line(line)) {
    if (line.find("Pattern to plot") == std::string::npos) continue;
    if (!Next_Line(line)) break;
    float start = 0.0f, end = 0.0f;
    int32_t n = 0;
    // A range that is no finite number (NaN typed in) is passed over like a
    // line that does not read: the writer could not give it back.
    if (rt::read_list_ios(line, start, end, n) != 0 || !std::isfinite(start) || !std::isfinite(end)) break;
    if (n < 0 || n > npatt()) {
      Fail({" The pattern to plot " + std::to_string(n) + " in line" + rt::write_string("(I6)", zorl::Line_Reader_State.line_count) +
                " is not a pattern of this job (1 to" + rt::write_string("(I3)", npatt()) + ")"});
      return false;
    }
    if (n >= 1) {
      s.PLOT_MIN(n) = start;
      s.PLOT_MAX(n) = end;
      s.Pattern_To_Plot = npatt() == 1 ? 1 : n;
    }
    break;
  }
  return true;
}

void open_debug_listing() {
  Control_Reader_State.debug_unit = 0;
  if (rt::lower(JOB_NAMES.JOB_TITLE).find("print_pcr") == std::string::npos) return;
  rt::open(Debug_Unit, rt::Open{.file = "debug_PCR.lst", .status = rt::Status::Replace});
  Control_Reader_State.debug_unit = Debug_Unit;
  rt::write_line(Debug_Unit, rt::trim(JOB_NAMES.JOB_TITLE));
}

void close_debug_listing() {
  if (Control_Reader_State.debug_unit > 0) rt::close(Control_Reader_State.debug_unit);
  Control_Reader_State.debug_unit = 0;
}

// The frame up to the wavelength lines; false when the reading ends.
bool read_head() {
  zorl::Init_Line_Reader();
  Control_Reader_State.reset();
  Clear_Phase_Cell_Flags();
  PATTERN_SETTINGS_Type& s = S();
  s.Single_Pattern_Layout = true;
  RUN_ARRAYS.NPATT = 1;
  s.W_PAT.fill(1.0f);
  s.Pattern_Flag.fill(1);
  s.Chi2_Previous = 1.0e8f;
  s.Opt = s.Aut = 0;
  s.Aut_Flag = false;
  // Directive lines of an earlier problem must not act on this one.
  s.VARY_GIVEN.fill(false);
  s.FIX_GIVEN.fill(false);

  std::string title;
  if (!Next_Line(title)) {
    zorl::Line_Reader_State.status = -2;
    zorl::Line_Reader_State.message_count = 1;
    zorl::Line_Reader_State.message_lines(1) = rt::fit("  Error reading the *.PCR at the first line", 132);
    return false;
  }
  JOB_NAMES.JOB_TITLE = rt::fit(title, Title_Length);
  open_debug_listing();
  if (!read_leading_comments() || !read_layout()) return false;
  if (s.Single_Pattern_Layout) ask_data_file();

  DEALLOC_ARRAYS();
  READ_DIMENSIONS();
  ALLOC_ARRAYS();
  INIT_VALUES();
  s.EXCL_WIDEN.fill(0.0f);
  // The listing writer flags the X-ray patterns of this problem afresh. The
  // cycle's switch of fixed-scale profile matching is its module's
  // (NO_FIXED_SCALE_PHASE): the run driver sets it on after the reading.
  s.Xray_Data.fill(false);
  normalise_weights();
  zorl::Init_Line_Reader(zorl::Line_Reader_State.line_count);

  if (!read_job_lines()) return false;
  if (s.Cry >= 1) JOB_NAMES.INT_PATTERN(1) = true;
  if (s.Cry == 3) ALLOC_SIMANNEAL();
  read_weighting_lines();
  if (!read_data_names()) return false;
  for (int32_t k = 1; k <= Max_Patterns; ++k) s.Nsc_Abs(k) = std::abs(s.Nsc(k));
  zorl::Fill_Setting_Table();
  if (!single_crystal_settings() || !read_resolution_names() || !check_patterns() || !read_output_switches()) return false;
  forced_settings();
  return true;
}

}  // namespace

namespace {
void read_control_file();
}

void READ_PCR() {
  read_control_file();
  // Closed after a failed read too, so a problem run again can open it anew.
  close_debug_listing();
}

namespace {

void read_control_file() {
  if (!read_head()) return;
  PATTERN_SETTINGS_Type& s = S();
  if (s.Cry == 0 || s.Uni(1) == 10) {
    Read_Wavelength_Lines();
    if (failed()) return;
  } else {
    for (int32_t k = 1; k <= Max_Patterns; ++k) s.Ratio(k) = 0.0f;
  }
  if (!read_cycle_and_ranges()) return;
  Read_Background_Lines();
  if (failed()) return;
  Read_Scattering_Factor_Lines();
  if (failed()) return;
  Read_Phases_And_Closing_Blocks();
  if (failed() || Engine_Error_State.flag) return;

  bool superspace = false;
  for (int32_t p = 1; p <= std::min(RUN_ARRAYS.Nph, Max_Phases); ++p) superspace = superspace || PHASE_SETTINGS.SUPERSPACE_PHASE(p);
  if (superspace) s.Prf.fill(3);
  SYMM_CODE_CONSTRAINTS(false);
  if (!read_plot_range()) return;
  if (npatt() == 1 && s.Cry != 0 && PHASE_PATTERN_PARAMETERS.Irf(1, 1) == 0) PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 4;
  if (s.Pattern_To_Plot == 0) s.Pattern_To_Plot = 1;
  if (s.Ls2(s.Pattern_To_Plot) == 0) s.Ls2(s.Pattern_To_Plot) = 4;
}

}  // namespace

}  // namespace brovenix
