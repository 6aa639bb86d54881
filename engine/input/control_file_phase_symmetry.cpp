// The operator tables of a phase: derived from its space group (Isy 0) or
// read as matrices, x,y,z texts or Shubnikov operators with their magnetic
// parts (rotation matrices, u,v,w texts or basis functions); the rotation-
// index table, the multipliers and the time-reversal line.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "engine/input/control_file_lines.h"
#include "engine/input/control_file_phase.h"
#include "engine/input/control_file_phase_support.h"
#include "engine/run/messages.h"
#include "engine/run/phase_settings.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace pcr {

// The count moves only after a successful read, so at the end of the file it still names the last
// line read. Nothing is echoed here; a caller that keeps the line passes it to Echo_Line.
bool Read_Raw_Line(std::string& line) {
  if (rt::read_line(Control_Unit, line) != 0) return false;
  zorl::Advance_Line_Count(1);
  return true;
}

void Echo_Line(const std::string& line) {
  if (Control_Reader_State.debug_unit > 0) rt::write_line(Control_Reader_State.debug_unit, rt::trim(line));
}

// The group is built in place in PHASE_SPG(phase), so after a false return that entry must not be
// used. With a mode, texts holds the operators and count says how many of them to take; a null
// texts passes no count at all.
bool Build_Phase_Group(int32_t phase, const std::string& symbol, int32_t line_number, std::string_view mode,
                       const std::vector<std::string>* texts, int32_t count) {
  zorl::SPACE_GROUP_TYPE& group = PHASE_SETTINGS.PHASE_SPG(phase);
  // The library reports through a shared flag. Without this reset an error left by an earlier call
  // would be taken for a failure of this symbol.
  zorl::Reset_Symmetry_Error();
  const std::string sym = rt::trim(symbol);
  if (mode.empty())
    zorl::Set_SpaceGroup(sym, group);
  else
    zorl::Set_SpaceGroup(sym, group, texts, texts ? std::optional<int32_t>(count) : std::nullopt, mode);
  // A symbol read without operators must name a group of the setting table:
  // a misspelt symbol is never taken as some other or an empty group.
  if (!zorl::Symmetry_Error && !(mode.empty() && group.Number <= 0)) return true;
  const std::string why = zorl::Symmetry_Error ? rt::trim(zorl::Symmetry_Error_Message) : " the symbol names no space group";
  Fail({" Error in the space group symbol \"" + sym + "\" of phase " + Phase_Tag2(phase) + " (line" +
            rt::write_string("(I6)", line_number) + ")",
        " " + rt::trim(why)});
  return false;
}

}  // namespace pcr

using namespace pcr;

namespace {

// Upper limit of Nsym, and through it the size of the operator text table and of the kept list.
constexpr int32_t Max_Ops = 384;
constexpr int32_t Max_Irreps = 9;
constexpr int32_t Max_Basis_Functions = 12;

PHASE_SETTINGS_Type& P() { return PHASE_SETTINGS; }

// The sign of Jbt plays no part: 10 and -10 both count. For a kind outside these three,
// read_symmetry_line sets MagMat to 0 and no magnetic parts are read.
bool magnetic_kind(int32_t jbt) {
  const int32_t a = std::abs(jbt);
  return a == 1 || a == 5 || a == 10;
}

// Reading state of one phase's operator block.
struct Operator_Block {
  int32_t ph = 0;
  bool magnetic = false;
  int32_t first = 1, last = 24;  // range of the table of 36 rotations
  // For Isy -2 this stays 0, because there the basis functions are read by |MagMat|
  // representations and not as matrices.
  int32_t magmat = 0;            // magnetic parts per operator (or |Ireps|)
  int32_t irrep_base = 0;        // representations of the earlier phases
  // Set when the first operator line begins with "gen" or "GEN"; the group is then built in mode
  // "GEN" instead of "FIX".
  bool generators = false;
  // Once one operator of the block has given its time reversal as a number in the third word, that
  // word is read as a number for the later operators too.
  bool numeric_time_reversal = false;
  // Entry i-1 belongs to operator i as read, centring copies included. Build_Phase_Group receives
  // this table when Isy is not 0.
  std::vector<std::string> texts = std::vector<std::string>(Max_Ops, std::string(80, ' '));
  // Runs parallel to kept_trans: entry k of both describes the same kept operator, so the two must
  // always grow together.
  std::vector<int32_t> kept_index;
  std::vector<zorl::RealVec3> kept_trans;
  int32_t sym_lines = 0;
};

void keep_symmetry_line(Operator_Block& b, const std::string& line) {
  if (b.sym_lines >= 7680) return;  // the operator count is checked far below this
  P().SYM_LINES(++b.sym_lines, b.ph) = rt::fit(line, 256);
}

// The next line of the block that does not begin with "!", shifted left and
// kept as a symmetry line; comment lines are counted only.
bool next_operator_line(Operator_Block& b, std::string& line) {
  for (;;) {
    if (!Next_Line(line)) {
      Fail({" Error reading the symmetry operators of phase " + Phase_Tag2(b.ph) + ": the file ends"});
      return false;
    }
    line = rt::trim(rt::adjustl(line));
    // Only lines starting with "!" are passed over. An empty line is kept and handed back as if it
    // were an operator line.
    if (!line.empty() && line[0] == '!') continue;
    keep_symmetry_line(b, line);
    return true;
  }
}

// The search covers the whole table, 1 to 36, while the rotation of the operator itself is looked
// up only between first and last. The index is stored under the operator's number as read.
void set_magnetic_index(Operator_Block& b, int32_t op, int32_t m, const zorl::IntMat3& rotation, float phase) {
  int32_t index = 0;
  zorl::Check_Op_In_Cubic_Hexagonal(rotation, 1, 36, index);
  if (zorl::Symmetry_Error) WRITE_MESSAGE(rt::trim(zorl::Symmetry_Error_Message));
  P().MagMatIndex(m, op, b.ph) = index;
  P().MagMatPhase(m, op, b.ph) = phase;
}

// A magnetic moment is an axial vector, so its matrix is det(R) * t * R. For the inversion with t
// = +1, det is -1 and the result is the identity: the moment stays as it is. With t = -1 it is
// reversed.
zorl::IntMat3 time_reversed(const zorl::IntMat3& r, int32_t t) {
  const int32_t f = zorl::Determinant_Int3(r) * t;
  zorl::IntMat3 m{};
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j) m(i, j) = f * r(i, j);
  return m;
}

// Takes its second line from the library's error message, so that must be set before the call. It
// always returns false, which lets a caller report and leave in one statement.
bool operator_text_error(Operator_Block& b, const std::string& line) {
  Fail({" Error reading the symmetry operator: " + rt::trim(line) + " of phase " + Phase_Tag2(b.ph) + " (line" +
            rt::write_string("(I6)", zorl::Line_Reader_State.line_count) + ")",
        " " + rt::trim(zorl::Symmetry_Error_Message)});
  return false;
}

// A matrix that lost a sign or a letter can still read as a singular one
// (x,y,x; u,v,u): no operator of any group, and the run would go on with a
// wrong group or end on a singular matrix far from the line.
bool operator_invertible(Operator_Block& b, const std::string& line, const zorl::IntMat3& m) {
  if (zorl::Determinant_Int3(m) != 0) return true;
  // The determinant test is made here and not by the library, so the message has to be set by hand
  // for operator_text_error to print it.
  zorl::Set_Symmetry_Error(" The operator is not invertible (its matrix is singular)");
  return operator_text_error(b, line);
}

// Step 3.3 for Isy 2: a Shubnikov operator with its time reversal or magnetic part.
bool read_shubnikov_operator(Operator_Block& b, int32_t i, std::string line, zorl::IntMat3& rot, zorl::RealVec3& trans) {
  // Cuts a trailing comment. The search may start at the second character because
  // next_operator_line never returns a line that begins with "!".
  const size_t bang = line.find('!', 1);
  if (bang != std::string::npos) line.erase(bang);
  std::vector<std::string> words(8);
  int32_t n = 0;
  zorl::Split_Words(line, words, n);
  // The first word is a keyword and is not looked at. Two words mean that the time reversal is
  // joined to the operator; with three or four, the third word holds it or the magnetic part.
  if (n < 2 || n > 4) {
    Fail({" Error in Shubnikov operator: " + rt::trim(line) + ", for phase: " + Phase_Tag2(b.ph)});
    return false;
  }
  const std::string time_error =
      " Error Reading the time inversion part of the operator: " + rt::trim(line) + "  for phase: " + Phase_Tag2(b.ph);
  zorl::IntMat3 mag{};
  zorl::Reset_Symmetry_Error();
  if (n == 2) {
    const std::string& w = words[1];
    // The last comma divides operator and time reversal. "-x,y,-z,-1" gives t = -1 and the
    // operator -x,y,-z with determinant +1, so the magnetic matrix is diagonal 1,-1,1.
    const size_t comma = w.find_last_of(',');
    int32_t t = 0;
    if (comma == std::string::npos || rt::read_list_ios(w.substr(comma + 1), t) != 0) {
      Fail({time_error});
      return false;
    }
    zorl::Read_Symmetry_Op(w.substr(0, comma), 1, rot, &trans);
    if (zorl::Symmetry_Error) return operator_text_error(b, line);
    mag = time_reversed(rot, t);
    P().Time_Reversal_Mode(b.ph) = 1;
  } else {
    zorl::Read_Symmetry_Op(words[1], 1, rot, &trans);
    if (zorl::Symmetry_Error) return operator_text_error(b, line);
    std::string part = words[2];
    const bool uvw = part.find_first_of("uU") != std::string::npos;
    const bool mxyz = part.find("mx") != std::string::npos || part.find("MX") != std::string::npos;
    if (b.numeric_time_reversal || (!uvw && !mxyz)) {
      int32_t t = 0;
      if (rt::read_list_ios(part, t) != 0) {
        Fail({time_error});
        return false;
      }
      b.numeric_time_reversal = true;
      mag = time_reversed(rot, t);
      P().Time_Reversal_Mode(b.ph) = 1;
    } else {
      // Rewrites the mx,my,mz notation as u,v,w, the one the library call below reads: "mx,-my,mz"
      // becomes "u,-v,w". Time_Reversal_Mode is not set on this path, since the matrix is given
      // outright.
      if (mxyz) {
        std::string u;
        for (char c : part) {
          if (c == 'm' || c == 'M') continue;
          if (c == 'x' || c == 'X') c = 'u';
          if (c == 'y' || c == 'Y') c = 'v';
          if (c == 'z' || c == 'Z') c = 'w';
          if (c != ' ') u += c;
        }
        part = u;
      }
      // The reader expects a phase after the three components. The phase read back is not used; 0
      // is stored below.
      part += ",0.0";
      float value = 0.0f;
      zorl::Read_Uvw_Rotation(part, mag, value);
      if (zorl::Symmetry_Error) {
        Fail({time_error});
        return false;
      }
      if (!operator_invertible(b, line, mag)) return false;
    }
  }
  b.texts[i - 1] = rt::fit(rt::trim(words[1]), 80);
  if (b.magnetic) {
    // Index of the magnetic part, phase 0 (step 3.7 below uses it).
    set_magnetic_index(b, i, 1, mag, 0.0f);
  }
  return true;
}

// The basis functions of one representation from a BASR or BASI line.
bool read_basis_line(Operator_Block& b, int32_t op, int32_t r, bool imaginary) {
  std::string line;
  if (!next_operator_line(b, line)) return false;
  PHASE_SETTINGS_Type& p = P();
  const int32_t nb = p.N_Bas(b.ph);
  std::vector<float> values(static_cast<size_t>(3 * nb), 0.0f);
  // The numbers start at column 5, after a four-letter keyword that is not checked: the caller's
  // flag alone decides between BASR and BASI. The max keeps the end from falling before the start
  // on a short line.
  const std::string items = rt::sub(line, 5, static_cast<int>(std::max<size_t>(line.size(), 5)));
  // A list read stops quietly where the line ends: a line that lost a value
  // would leave the components after it 0.
  size_t found = 0;
  bool in_item = false;
  // Counts the starts of items up to a "!", so "1 0,0" gives 3. Surplus items are accepted and
  // ignored.
  for (const char c : items.substr(0, items.find('!'))) {
    const bool separator = c == ' ' || c == ',' || c == '\t';
    if (!separator && !in_item) ++found;
    in_item = !separator;
  }
  if (found < values.size()) {
    Fail({std::string(imaginary ? " Error Reading BASI!" : " Error Reading BASR!") +
              " ...less Basis Functions than asked. Phase: " + Phase_Tag2(b.ph),
          " line" + rt::write_string("(I6)", zorl::Line_Reader_State.line_count) + " holds " + std::to_string(found) +
              " of its " + std::to_string(values.size()) + " components: " + rt::trim(line)});
    return false;
  }
  if (rt::read_list_ios(items, values) != 0) {
    Fail({std::string(imaginary ? " Error Reading BASI!" : " Error Reading BASR!") +
          " ...less Basis Functions than asked. Phase: " + Phase_Tag2(b.ph)});
    return false;
  }
  // Three components per function lie one after another: component 1 of function 2 is values[3].
  // The representation index is shifted by irrep_base so that phases do not overwrite each other.
  auto& bas = imaginary ? p.BASI : p.BASR;
  for (int32_t f = 1; f <= nb; ++f)
    for (int32_t c = 1; c <= 3; ++c) bas(c, f, b.irrep_base + r, op) = values[static_cast<size_t>(3 * (f - 1) + c - 1)];
  return true;
}

// Step 3.1 to 3.3: operator i with its magnetic parts.
bool read_operator(Operator_Block& b, int32_t i, zorl::IntMat3& rot, zorl::RealVec3& trans) {
  PHASE_SETTINGS_Type& p = P();
  const int32_t isy = p.Isy(b.ph);
  // Reads nothing from the file: the group in PHASE_SPG must already be built when Isy is 0.
  if (isy == 0) {
    const zorl::SYM_OPER_TYPE& op = p.PHASE_SPG(b.ph).Ops(i);
    rot = op.Rotation;
    trans = op.Translation;
    return true;
  }
  if (isy == 1) {
    if (!Read_Items("iiifiiifiiif", rot(1, 1), rot(1, 2), rot(1, 3), trans(1), rot(2, 1), rot(2, 2), rot(2, 3),
                    trans(2), rot(3, 1), rot(3, 2), rot(3, 3), trans(3)) ||
        !operator_invertible(b, Last_Item_Line, rot))
      return false;
    // The matrix form has no text of its own, so one is made from the matrix; the group is later
    // built from texts.
    b.texts[i - 1] = rt::fit(zorl::Op_Symbol_From_Matrix(rot, trans), 80);
    if (!b.magnetic) return true;
    for (int32_t m = 1; m <= b.magmat; ++m) {
      zorl::IntMat3 mag{};
      float phase = 0.0f;
      if (!Read_Items("iiiiiiiiif", mag(1, 1), mag(1, 2), mag(1, 3), mag(2, 1), mag(2, 2), mag(2, 3), mag(3, 1),
                      mag(3, 2), mag(3, 3), phase) ||
          !operator_invertible(b, Last_Item_Line, mag))
        return false;
      set_magnetic_index(b, i, m, mag, phase);
    }
    return true;
  }
  std::string line;
  if (!next_operator_line(b, line)) return false;
  if (i == 1 && (line.rfind("gen", 0) == 0 || line.rfind("GEN", 0) == 0)) b.generators = true;
  if (isy == 2) return read_shubnikov_operator(b, i, line, rot, trans);
  zorl::Reset_Symmetry_Error();
  // The operator text starts at column 6, behind the keyword; the same part is put into texts
  // below.
  zorl::Read_Symmetry_Op(line, 6, rot, &trans);
  if (zorl::Symmetry_Error) return operator_text_error(b, line);
  b.texts[i - 1] = rt::fit(rt::sub(line, 6, static_cast<int>(std::max<size_t>(line.size(), 6))), 80);
  if (!b.magnetic) return true;
  if (isy == -2) {
    // The size of MagMat is the number of representations. A negative value says that they are
    // complex, so each BASR line is followed by its BASI line.
    for (int32_t r = 1; r <= std::abs(p.MagMat(b.ph)); ++r) {
      if (!read_basis_line(b, i, r, false)) return false;
      if (p.MagMat(b.ph) < 0 && !read_basis_line(b, i, r, true)) return false;
    }
    return true;
  }
  for (int32_t m = 1; m <= b.magmat; ++m) {
    std::string mline;
    if (!next_operator_line(b, mline)) return false;
    zorl::IntMat3 mag{};
    float phase = 0.0f;
    zorl::Reset_Symmetry_Error();
    zorl::Read_Uvw_Rotation(mline, mag, phase);
    if (zorl::Symmetry_Error) return operator_text_error(b, mline);
    if (!operator_invertible(b, mline, mag)) return false;
    set_magnetic_index(b, i, m, mag, phase);
  }
  return true;
}

// Step 3.5: an operator equal to a kept one moved by a centring vector.
bool centring_copy(const Operator_Block& b, int32_t index, const zorl::RealVec3& trans) {
  const zorl::Current_Lattice_Type& lat = zorl::Current_Lattice;
  for (size_t k = b.kept_index.size(); k-- > 0;) {
    if (b.kept_index[k] != index) continue;
    // Vector 1 is left out, so with a single lattice vector nothing is a copy. For the vector
    // (0.5,0.5,0.5) a kept translation (0,0,0.5) gives (0.5,0.5,1.0), wrapped to (0.5,0.5,0).
    for (int32_t c = 2; c <= lat.Num_Vectors; ++c) {
      float diff = 0.0f;
      for (int32_t j = 1; j <= 3; ++j) {
        float t = b.kept_trans[k](j) + lat.Vectors(j, c);
        if (t >= 1.0f) t -= 1.0f;
        diff += std::fabs(t - trans(j));
      }
      if (diff < 1.0e-4f) return true;
    }
  }
  return false;
}

// Steps 1 and 2: the symmetry line and the settings it gives.
bool read_symmetry_line(Operator_Block& b, const std::string& symbol, int32_t max_magnetic) {
  PHASE_SETTINGS_Type& p = P();
  const int32_t ph = b.ph, isy = p.Isy(ph), jbt = p.Jbt(ph);
  if (isy == 0) {
    const zorl::SPACE_GROUP_TYPE& g = p.PHASE_SPG(ph);
    p.Nsym(ph) = g.Multiplicity;
    p.Laue(ph) = zorl::Laue_Class_Index(g.Laue_Class);
    p.Cen(ph) = std::max(1, g.Centre_Code);
    // Fills the shared Current_Lattice, which centring_copy reads later, so this must run before
    // the operator loop.
    zorl::Set_Lattice_Centring(symbol);
    // Makes up for the operators left out of the final list, the centring copies and the inverted
    // ones. Two lattice vectors and Cen 2 give 4, and 16 for the square.
    const int32_t f = zorl::Current_Lattice.Num_Vectors * p.Cen(ph);
    p.SF_FACTOR(ph) = static_cast<float>(f);
    p.SF_FACTOR_SQ(ph) = f * f;
  } else {
    if (isy == -2 && jbt != 15 && jbt != -15) {
      if (!Read_Items("iiiii", p.Nsym(ph), p.Cen(ph), p.Laue(ph), p.MagMat(ph), p.N_Bas(ph))) return false;
      if (p.N_Bas(ph) < 0 || p.N_Bas(ph) > Max_Basis_Functions) {
        Fail({" Too many basis functions (at most 12) in phase " + Phase_Tag2(ph)});
        return false;
      }
      auto& c = p.Ci_Imag_Flag;
      if (!Read_Items_Short("iiiiiiiiiiii", c(1, ph), c(2, ph), c(3, ph), c(4, ph), c(5, ph), c(6, ph), c(7, ph), c(8, ph),
                      c(9, ph), c(10, ph), c(11, ph), c(12, ph)))
        return false;
    } else if (jbt == 15 || jbt == -15) {
      if (!Read_Items("iiiii", p.Nsym(ph), p.Cen(ph), p.Laue(ph), p.N_D_Matrices(ph), p.MagMat(ph))) return false;
    } else {
      if (!Read_Items("iiii", p.Nsym(ph), p.Cen(ph), p.Laue(ph), p.MagMat(ph))) return false;
    }
    if (p.Nsym(ph) < 1 || p.Nsym(ph) > Max_Ops) {
      Fail({" The number of symmetry operators must lie between 1 and 384 in phase " + Phase_Tag2(ph)});
      return false;
    }
    if (p.Cen(ph) < 1) p.Cen(ph) = 1;
    // For Isy 2 the MagMat just read is overruled: a Shubnikov operator carries exactly one
    // magnetic part, or none in a phase that is not magnetic.
    if (isy == 2) {
      p.MagMat(ph) = b.magnetic ? 1 : 0;
    } else if (b.magnetic && isy == -2) {
      // Representations are numbered through all phases. With 2 used earlier and MagMat -3 here,
      // the total becomes 5 and this phase owns 3 to 5.
      const int32_t total = p.N_Irreps_Total + std::abs(p.MagMat(ph));
      if (total > Max_Irreps) {
        Fail({" Too many irreducible representations. Phase: " + Phase_Tag3(ph)});
        return false;
      }
      b.irrep_base = p.N_Irreps_Total;
      p.N_Irreps_Total = total;
    }
    if (!b.magnetic) {
      p.MagMat(ph) = 0;
    } else if (p.MagMat(ph) > max_magnetic) {
      Fail({" Too many magnetic rotation matrices in phase " + Phase_Tag2(ph)});
      return false;
    }
    zorl::Set_Lattice_Centring(symbol);
    const int32_t lattice = zorl::Current_Lattice.Num_Vectors;
    // With magnetic parts the factor leaves out Cen. Two lattice vectors and Cen 2 give 2 here,
    // but 4 in the other branch.
    if (p.MagMat(ph) != 0) {
      p.SF_FACTOR(ph) = static_cast<float>(lattice);
      p.SF_FACTOR_SQ(ph) = lattice * lattice;
    } else {
      p.SF_FACTOR(ph) = static_cast<float>(lattice * p.Cen(ph));
      p.SF_FACTOR_SQ(ph) = lattice * p.Cen(ph) * lattice * p.Cen(ph);
      zorl::Current_Lattice.Num_Vectors = 1;  // no operator counts as a centring copy
    }
    b.magmat = isy == -2 ? 0 : std::max(0, p.MagMat(ph));
  }
  // Laue indices 8 to 12 use rotations 25 to 36 of the table, all others 1 to 24. The flag is
  // shared state, set anew for each phase.
  zorl::Current_Hexagonal = p.Laue(ph) >= 8 && p.Laue(ph) <= 12;
  b.first = zorl::Current_Hexagonal ? 25 : 1;
  b.last = zorl::Current_Hexagonal ? 36 : 24;
  return true;
}

// Step 5: the time-reversal line of a crystal and magnetic phase given by a symbol.
bool read_time_reversal_line(Operator_Block& b) {
  PHASE_SETTINGS_Type& p = P();
  const int32_t ph = b.ph, nsym = p.Nsym(ph);
  p.MagMat(ph) = 1;
  // One value per operator of the reduced list, plus one for the inversion when Cen is not 1: Nsym
  // 4 with Cen 2 needs 5 values.
  const int32_t expected = nsym + (p.Cen(ph) != 1 ? 1 : 0);
  std::vector<int32_t> t(25, 0);
  if (expected < 1 || expected > 25) {
    Fail({" Too many time reversal symbols (at most 25) in phase " + Phase_Tag2(ph)});
    return false;
  }
  if (!Read_Items(std::string(25, 'i'), t)) return false;
  // The values start at 0, so a 0 among the first ones counts as not given and is refused.
  for (int32_t k = 0; k < expected; ++k) {
    if (t[k] != 0) continue;
    Fail({" Error Reading time reversal symbols! ...please provide +1 or -1 for the first " + Phase_Tag2(expected) +
          " symmetry operators"});
    return false;
  }
  for (int32_t k = 1; k <= expected; ++k) p.Time_Reversal(k, ph) = t[k - 1];
  p.Time_Reversal_Mode(ph) = 1;
  // The value of the completing inversion says whether the magnetic
  // structure keeps the centre of the crystal structure.
  if (p.Cen(ph) != 1) p.MAG_CENTRE(ph) = t[expected - 1] == 1 ? 1 : -1;
  for (int32_t k = 1; k <= nsym; ++k) {
    const int32_t s = p.SYM_ROT_INDEX(k, ph);
    int32_t det = 1;  // of the rotation that s names (minus the table entry when s < 0)
    if (s != 0) {
      zorl::IntMat3 m = zorl::Holohedry_Rotations(std::abs(s));
      if (s < 0)
        for (int32_t i = 1; i <= 3; ++i)
          for (int32_t j = 1; j <= 3; ++j) m(i, j) = -m(i, j);
      det = zorl::Determinant_Int3(m) < 0 ? -1 : 1;
    }
    // Same rule as time_reversed, applied to the signed index. If s is -5 and table entry 5 has
    // determinant +1, then det is -1, and t = +1 gives index 5.
    p.MagMatIndex(1, k, ph) = det * t[k - 1] * s;
    p.MagMatPhase(1, k, ph) = 0.0f;
  }
  // When the inversion is coupled with time reversal, both determinant and t change sign, which
  // leaves only the sign of the rotation. Operator nsym + k therefore gets minus the index of
  // operator k.
  if (t[expected - 1] == -1 && 2 * nsym <= Max_Ops)
    for (int32_t k = 1; k <= nsym; ++k) {
      p.MagMatIndex(1, nsym + k, ph) = -p.MagMatIndex(1, k, ph);
      p.MagMatPhase(1, nsym + k, ph) = 0.0f;
    }
  return true;
}

}  // namespace

// Jbt and Isy must be set before the call. The settings come first, then the operators, then the
// group, and last the reduced list. A failure is reported where it occurs and ends the work at
// once, leaving the phase partly filled.
void READ_PHASE_SYMMETRY(int32_t ph, const std::string& symbol, int32_t max_magnetic_matrices) {
  PHASE_SETTINGS_Type& p = P();
  Operator_Block b;
  b.ph = ph;
  b.magnetic = magnetic_kind(p.Jbt(ph));
  // 1 once the magnetic symmetry is given by operators with time reversal
  // (Shubnikov operators with their +1/-1, or the time-reversal line).
  p.Time_Reversal_Mode(ph) = 0;
  // Works on a copy of the count, written back only after the group has been built.
  b.sym_lines = p.N_SYM_LINES(ph);
  // Taken before the block is read, so that an error in building the group points to its start and
  // not to its last operator.
  const int32_t line_number = zorl::Line_Reader_State.line_count;
  if (!read_symmetry_line(b, symbol, max_magnetic_matrices)) return;
  const int32_t isy = p.Isy(ph);
  for (int32_t i = 1; i <= p.Nsym(ph); ++i) {
    zorl::IntMat3 rot{};
    zorl::RealVec3 trans{};
    if (!read_operator(b, i, rot, trans)) return;
    int32_t index = 0;
    zorl::Check_Op_In_Cubic_Hexagonal(rot, b.first, b.last, index);
    if (zorl::Symmetry_Error) WRITE_MESSAGE(rt::trim(zorl::Symmetry_Error_Message));
    const bool copy = i > 1 && zorl::Current_Lattice.Num_Vectors > 1 && centring_copy(b, index, trans);
    if (copy && isy != 2) continue;
    if (static_cast<int32_t>(b.kept_index.size()) >= Max_Ops) {
      WRITE_MESSAGE(" Warning!!, symmetry op. are possibly wrong!");
      WRITE_MESSAGE(" Please, supply your own symmetry operators");
      continue;
    }
    b.kept_index.push_back(index);
    b.kept_trans.push_back(trans);
  }
  if (isy != 0) {
    const bool fixed = !b.generators;
    // Has to follow the loop, which fills texts, and to precede the reduction, as Nsym must still
    // be the number of operators read.
    if (!Build_Phase_Group(ph, symbol, line_number, fixed ? "FIX" : "GEN", &b.texts, p.Nsym(ph))) return;
    if (fixed) {
      p.EXPLICIT_OPS(ph) = true;
      zorl::SPACE_GROUP_TYPE& g = p.PHASE_SPG(ph);
      const std::string letter = rt::trim(rt::adjustl(symbol)).substr(0, 1);
      if (!letter.empty() && rt::trim(g.Lattice_Letter) != letter) g.Lattice_Letter = letter;
    }
  }
  p.N_SYM_LINES(ph) = b.sym_lines;
  // Operators with a negative index are inverted partners, already covered by Cen 2 in the factor.
  // Of 8 operators in a centric primitive group, 4 remain. Operators read from the file are not
  // thinned out here.
  const bool centric = isy == 0 && p.PHASE_SPG(ph).Centre_Code == 2;
  int32_t n = 0;
  for (size_t k = 0; k < b.kept_index.size(); ++k) {
    if (centric && b.kept_index[k] < 0) continue;
    ++n;
    p.SYM_ROT_INDEX(n, ph) = b.kept_index[k];
    for (int32_t j = 1; j <= 3; ++j) p.SYM_TRANS(j, n, ph) = b.kept_trans[k](j);
  }
  // From here on Nsym counts the kept operators. The time-reversal line depends on this and on
  // SYM_ROT_INDEX, so it is read last.
  p.Nsym(ph) = n;
  const int32_t jbt = p.Jbt(ph);
  if ((jbt == 10 || jbt == -10) && isy == 0 && p.MAG_GROUP_FLAG(ph)) read_time_reversal_line(b);
}

}  // namespace brovenix
