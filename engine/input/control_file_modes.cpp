// The mode block of a symmetry-mode phase (Jbt 6 and -6), read after its
// atoms: polarisation vectors, magnetic basis vectors, occupational basis
// functions, then the amplitudes of each kind with their bounds and the
// single-mode switches. Amplitude k of a phase is its further parameter
// 97 + k (name, value and code in pattern 1), at most 1703 of all kinds.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/text/zorl_text_utilities.h"
#include "engine/input/control_file_lines.h"
#include "engine/input/control_file_phase.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

using namespace pcr;

namespace {

constexpr int32_t Max_Amplitudes = Max_Phase_Slots - 97;  // slots 98 to 1800
constexpr int32_t Switch_Entries = 830;
// The mode tables are sized by phase 1's counts for all phases: a count past
// this is refused before anything is allocated.
constexpr int32_t Max_Mode_Lines = 100000;

PHASE_SETTINGS_Type& P() { return PHASE_SETTINGS; }

std::string i6(int32_t n) { return rt::write_string("(I6)", n); }

// A line of free text, read whole and counted but not echoed; false at the end of the file.
bool raw_line(std::string& line) {
  if (rt::read_line(Control_Unit, line) != 0) return false;
  zorl::Advance_Line_Count(1);
  return true;
}

// The first line that does not begin with "!" once shifted left, shifted left.
bool next_uncommented(std::string& line) {
  while (raw_line(line)) {
    line = rt::adjustl(line);
    if (line.empty() || line[0] != '!') return true;
  }
  return false;
}

// One more message line after those the line reader left: the text and the
// number of the line kind that failed.
void add_message(const std::string& text, int32_t n) {
  zorl::Line_Reader_State_Type& L = zorl::Line_Reader_State;
  if (L.message_count >= zorl::Line_Reader_State_Type::max_messages) return;
  L.message_lines(++L.message_count) = rt::fit(text + i6(n), zorl::Line_Reader_State_Type::message_length);
}

void order_error(const char* which) {
  Fail({" Allocation problem: The first phase must have the highest number of modes! ",
        std::string(" Change the order of phases in order to have ") + which + "(Phase-1) > " + which + "(Phase-n) "});
}

bool count_in_range(int32_t n) {
  if (n <= Max_Mode_Lines) return true;
  Fail({" Too many mode lines in a phase:" + rt::write_string("(I12)", n) + " (at most 100000)"});
  return false;
}

// The table of phase 1 sized for all phases, or the order check of a later phase.
template <class Record>
bool table_for(rt::Array<Record, 2>& table, const rt::FixedArray<int32_t, Phase_Dim>& count, int32_t ph,
               const char* which) {
  if (ph == 1) {
    if (!count_in_range(count(1))) return false;
    if (table.allocated()) table.deallocate();
    table.allocate(std::max(count(1), 0), std::max(RUN_ARRAYS.Nph, 1));
    return true;
  }
  if (count(ph) > count(ph - 1)) {
    order_error(which);
    return false;
  }
  // A phase beyond the columns, or a table that phase 1 did not make, holds nothing.
  if (count(ph) > 0 && (!table.allocated() || ph > table.ubound(2) || count(ph) > table.ubound(1))) {
    order_error(which);
    return false;
  }
  return true;
}

// The mode number of each vector or function and the line that gave it,
// checked once the amplitudes of its kind are counted.
struct Mode_Number {
  int32_t nm = 0, line = 0;
};

// A mode names one of the amplitudes of its own kind: a number beyond them
// took the amplitude of another kind (a magnetic or occupational one, stored
// after the displacive ones) or none at all, without a word. A kind without
// amplitudes is not checked: a phase of magnetic modes alone still lists one
// polarisation vector (their count may not be 0) under "A_MODES 0".
bool mode_numbers_sound(const std::vector<Mode_Number>& numbers, int32_t amplitudes, const char* kind) {
  if (amplitudes <= 0) return true;
  for (const Mode_Number& m : numbers) {
    if (m.nm >= 1 && m.nm <= amplitudes) continue;
    Fail({std::string(" The ") + kind + " in line" + i6(m.line) + " names amplitude" + i6(m.nm) + ": the phase has" +
          i6(amplitudes) + " amplitudes of that kind"});
    return false;
  }
  return true;
}

bool read_vectors(rt::Array<Vector_Mode_Record, 2>& table, int32_t n, int32_t ph, const char* added,
                  std::vector<Mode_Number>& numbers) {
  numbers.clear();
  for (int32_t i = 1; i <= n; ++i) {
    Vector_Mode_Record& r = table(i, ph);
    std::string atom(6, ' '), irrep(12, ' ');
    if (!Read_Items("i6cffff", r.Nm, rt::chars(atom, 6), rt::chars(irrep, 12), r.Vector(1), r.Vector(2), r.Vector(3),
                    r.Coeff)) {
      add_message(added, i);
      return false;
    }
    numbers.push_back({r.Nm, zorl::Line_Reader_State.line_count});
    r.Atm = rt::fit(atom, 6);
    r.Irrep = rt::fit(irrep, 14);
  }
  return true;
}

// The bound line, taken only as the very next line: a line without the
// keyword goes back to the file uncounted and the bound keeps its value.
void read_bound(float& bound, bool& given) {
  std::string line;
  if (rt::read_line(Control_Unit, line) != 0) {
    given = false;
    return;
  }
  const std::string text = zorl::Lower_Case(rt::sub(line, 1, 80));
  const size_t at = text.find("max_amplitude");
  if (at == std::string::npos) {
    given = false;
    rt::backspace(Control_Unit);
    return;
  }
  zorl::Advance_Line_Count(1);
  if (rt::read_list_ios(text.substr(at + 13), bound) != 0) bound = 2.0f;
  given = true;
}

// Amplitude lines first to first + n - 1 of the phase's amplitudes; the
// nonzero flag set when it is given.
bool read_amplitudes(int32_t ph, int32_t first, int32_t n, const char* added, bool* nonzero) {
  PHASE_PATTERN_PARAMETERS_Type& q = PHASE_PATTERN_PARAMETERS;
  for (int32_t j = 1; j <= n; ++j) {
    std::string name(14, ' ');
    float value = 0.0f, code = 0.0f;
    if (!Read_Items_Short("eff", rt::chars(name, 14), value, code)) {
      add_message(added, j);
      return false;
    }
    const int32_t k = first + j - 1;
    if (k > Max_Amplitudes) {
      Fail({" Too many amplitudes ! Maximum number: " + i6(Max_Amplitudes)});
      return false;
    }
    P().PAR_NAMES(97 + k, ph) = rt::fit(name, 14);
    q.PHASE_PAR(ph, 97 + k, 1) = value;
    q.PHASE_CODE(ph, 97 + k, 1) = code;
    P().Mode_Amplitude(k, ph) = value;
    if (nonzero && std::fabs(value) > 0.001f && std::fabs(code) > 0.001f) *nonzero = true;
  }
  return true;
}

// The single-mode switches of the displacive amplitudes from the values after
// the amplitude count (see the writer for the list form).
void decode_switches(int32_t ph, int32_t n, const std::vector<int32_t>& read) {
  PHASE_SETTINGS_Type& p = P();
  for (int32_t e = 1; e <= Switch_Entries; ++e) p.Single_Mode_Switch(e, ph) = 0;
  for (size_t e = 0; e < read.size() && e < static_cast<size_t>(Switch_Entries); ++e)
    p.Single_Mode_Switch(static_cast<int32_t>(e) + 1, ph) = read[e];
  bool all_zero = true;
  for (int32_t e = 1; e <= Switch_Entries && all_zero; ++e) all_zero = p.Single_Mode_Switch(e, ph) == 0;
  if (all_zero) p.Single_Mode_Switch(1, ph) = -3;
  const int32_t h = p.Single_Mode_Switch(1, ph);
  if (std::abs(h) <= 2) return;
  // Switches exist for the first 830 amplitudes only.
  const int32_t last = std::min(n, Switch_Entries);
  std::vector<int32_t> c(static_cast<size_t>(Switch_Entries) + 1, 0);
  for (int32_t e = 1; e <= Switch_Entries; ++e) c[static_cast<size_t>(e)] = p.Single_Mode_Switch(e, ph);
  auto set_all = [&](int32_t v) {
    for (int32_t e = 1; e <= last; ++e) p.Single_Mode_Switch(e, ph) = v;
  };
  if (h == n) set_all(1);
  else if (h == -n) set_all(0);
  else if (h == -3) set_all(-1);
  else {
    set_all(-1);
    // The list: only the values read, and only entries of existing amplitudes.
    const int32_t read_count = static_cast<int32_t>(read.size());
    for (int32_t j = 2; h >= 1 && j <= h + 1 && j <= read_count; ++j) {
      const int32_t v = c[static_cast<size_t>(j)];
      if (v > 0 && v <= last) p.Single_Mode_Switch(v, ph) = 1;
      else if (v < 0 && -v <= last) p.Single_Mode_Switch(-v, ph) = 0;
    }
  }
}

}  // namespace

void READ_SYMMETRY_MODES(int32_t ph) {
  PHASE_SETTINGS_Type& p = P();
  const bool magnetic = p.Jbt(ph) == -6;
  p.Modes_In_Use = true;
  p.Has_Occupational_Modes(ph) = false;
  std::string word(8, ' ');
  // Step 1: polarisation vectors.
  if (!Read_Items("8i", rt::chars(word, 8), p.N_vector_modes(ph))) return;
  if (p.N_vector_modes(ph) < 1) {
    Fail({" Number of vector modes equal to ZERO ! "});
    return;
  }
  if (!table_for(p.VECTOR_MODES, p.N_vector_modes, ph, "N_vector_modes")) return;
  std::vector<Mode_Number> vector_numbers, mag_numbers, scalar_numbers;
  if (!read_vectors(p.VECTOR_MODES, p.N_vector_modes(ph), ph,
                    " Is the number of given polarisation vectors correct? Reading pol.vec. # ", vector_numbers))
    return;
  // Step 2: magnetic basis vectors.
  if (magnetic) {
    if (!Read_Items("8i", rt::chars(word, 8), p.N_mag_vector_modes(ph))) return;
    if (!table_for(p.MAG_VECTOR_MODES, p.N_mag_vector_modes, ph, "N_vector_modes")) return;
    if (!read_vectors(p.MAG_VECTOR_MODES, p.N_mag_vector_modes(ph), ph,
                      " Is the number of given magnetic polarisation vectors correct? Reading mag.vec. # ",
                      mag_numbers))
      return;
  }
  // Step 3: occupational basis functions, when an O_MODES line follows.
  std::string line;
  const bool found = next_uncommented(line);
  if (!found || line.find("O_MODES") == std::string::npos) {
    p.N_scalar_modes(ph) = 0;
    if (found) {
      rt::backspace(Control_Unit);
      zorl::Advance_Line_Count(-1);
    }
  } else {
    if (rt::read_list_ios(rt::sub(line, 8, static_cast<int>(line.size())), p.N_scalar_modes(ph)) != 0) {
      Fail({" Error reading he number of scalar modes" + i6(p.N_scalar_modes(ph))});
      return;
    }
    if (p.N_scalar_modes(ph) >= 1) {
      if (!table_for(p.SCALAR_MODES, p.N_scalar_modes, ph, "N_scalar_modes")) return;
      for (int32_t i = 1; i <= p.N_scalar_modes(ph); ++i) {
        Scalar_Mode_Record& r = p.SCALAR_MODES(i, ph);
        std::string atom(6, ' '), irrep(12, ' ');
        if (!Read_Items("i6cf", r.Nm, rt::chars(atom, 6), rt::chars(irrep, 12), r.Occ_funct)) {
          add_message(" Is the number of given scalar modes correct? Reading scalar mode: # ", i);
          return;
        }
        scalar_numbers.push_back({r.Nm, zorl::Line_Reader_State.line_count});
        r.Atm = rt::fit(atom, 6);
        r.Irrep = rt::fit(irrep, 14);
      }
      p.Occ_Modes_In_Use = true;
    }
  }
  // Step 4: the amplitude count and the single-mode switch code.
  std::vector<int32_t> values(100, 0);
  int32_t& n = p.N_amplitudes(ph);
  {
    std::string mask = "8" + std::string(101, 'i');
    std::string items;
    if (!Read_Items_Line(mask, items)) return;
    std::vector<int32_t> all(101, 0);
    if (rt::read_ios(items, Last_Item_Format, rt::chars(word, 8), all) != 0) {
      Fail({" Error reading the items of line " + i6(zorl::Line_Reader_State.line_count) + ":", " " + rt::trim(items)});
      return;
    }
    n = all[0];
    values.assign(all.begin() + 1, all.begin() + 1 + std::clamp(n, 0, 100));
  }
  decode_switches(ph, n, values);
  p.Furth(ph) = n;
  // Steps 5 and 6: the displacive bound and amplitudes.
  read_bound(p.Max_Amplitude(ph), p.Max_Amplitude_Given(ph));
  if (!read_amplitudes(ph, 1, n, " Is the number of given amplitudes correct? Reading amplitude # ", nullptr) ||
      !mode_numbers_sound(vector_numbers, n, "polarisation vector"))
    return;
  p.Last_Named_Slot(ph) = 97 + std::max(n, 0);
  // Step 7: magnetic amplitudes.
  int32_t m = 0;
  if (magnetic) {
    if (!Read_Items("8i", rt::chars(word, 8), p.N_mag_amplitudes(ph))) return;
    m = p.N_mag_amplitudes(ph);
    p.Furth(ph) += m;
    read_bound(p.Max_Mag_Amplitude(ph), p.Max_Mag_Amplitude_Given(ph));
    p.Mag_Amplitudes_Nonzero(ph) = false;
    if (!read_amplitudes(ph, std::max(n, 0) + 1, m,
                         " Is the number of given magnetic amplitudes correct? Reading amplitude # ",
                         &p.Mag_Amplitudes_Nonzero(ph)) ||
        !mode_numbers_sound(mag_numbers, m, "magnetic polarisation vector"))
      return;
    p.Last_Named_Slot(ph) = 97 + std::max(p.Furth(ph), 0);
  }
  // Step 8: occupational amplitudes, when an OA_MODES line follows.
  if (p.N_scalar_modes(ph) < 1) return;
  if (!next_uncommented(line) || line.find("OA_MODES") == std::string::npos) return;
  int32_t& o = p.N_occ_amplitudes(ph);
  if (rt::read_list_ios(rt::sub(line, 9, static_cast<int>(line.size())), o) != 0) {
    Fail({" Error reading he number of Amplitudes for scalar modes" + i6(o)});
    return;
  }
  p.Furth(ph) += o;
  p.Has_Occupational_Modes(ph) = true;
  p.Occ_Amplitudes_Nonzero(ph) = false;
  if (!read_amplitudes(ph, std::max(n, 0) + std::max(m, 0) + 1, o,
                       " Is the number of given occupational amplitudes correct? Reading amplitude # ",
                       &p.Occ_Amplitudes_Nonzero(ph)) ||
      !mode_numbers_sound(scalar_numbers, o, "occupational basis function"))
    return;
  p.Last_Named_Slot(ph) = 97 + std::max(p.Furth(ph), 0);
}

}  // namespace brovenix
