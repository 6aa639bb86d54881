// The size and strain blocks of a phase in a pattern as the control-file
// writer writes them: selective size broadening, harmonic size tables, the
// axial microstrain vector, additional and general strain parameters,
// generalised size parameters, the strain coefficient tables by Laue class,
// the Lorentzian strain coefficient and the TLS parameters.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/control_file_phase.h"
#include "engine/input/control_file_writer.h"
#include "engine/input/control_file_writer_support.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix {

using namespace pcr_writer;

namespace {

// One comment line and the values and codes of the slots that follow it.
struct Table_Line {
  const char* comment;
  int32_t count;  // slots written, from the running slot on
  const char* value_format = nullptr;  // F14.6 / F14.2 each unless given
  const char* code_format = nullptr;
};

// Writes count slots of one phase and pattern, starting at first, as all values and then all
// codes. Both lists are gathered before anything is written because the file keeps values and
// codes on separate lines, not in pairs. A count of 6 from slot 21 covers slots 21 to 26.
void value_code_lines(int32_t unit, int32_t phase, int32_t pattern, int32_t first, int32_t count,
                      const char* value_format, const char* code_format) {
  std::vector<float> v, c;
  for (int32_t s = first; s < first + count; ++s) {
    v.push_back(PP().PHASE_PAR(phase, s, pattern));
    c.push_back(PP().PHASE_CODE(phase, s, pattern));
  }
  pcr_writer::write(unit, value_format, v);
  pcr_writer::write(unit, code_format, c);
}

// Writes headed rows over consecutive slots. The running slot moves on by each row's count, so the
// counts alone tie a name in a heading to its slot: counts 5 and 4 from slot 18 cover 18 to 22 and
// 23 to 26. An empty list writes nothing, which is how models without a table pass through.
void table(int32_t unit, int32_t phase, int32_t pattern, int32_t first, const std::vector<Table_Line>& lines) {
  int32_t slot = first;
  for (const Table_Line& l : lines) {
    line(unit, l.comment);
    value_code_lines(unit, phase, pattern, slot, l.count, l.value_format ? l.value_format : "(6(F14.6))",
                     l.code_format ? l.code_format : "(6(F14.2))");
    slot += l.count;
  }
}

// Gives the rows for size models 15 to 22 and an empty list for other numbers. The caller starts
// them at slot 51, so model 21 with counts 6 and 2 covers slots 51 to 58. Changing a count or the
// order of the rows moves the later coefficients to other slots.
std::vector<Table_Line> harmonic_size_table(int32_t model) {
  const char* six = "(6(F11.6))";
  const char* six_codes = "(6(F11.2))";
  switch (model) {
    case 15:
      return {{"!   Y00        Y20         Y22+       Y22-        Y40       Y42+", 6, six, six_codes},
              {"!   Y42-       Y44+        Y44-", 3, six, six_codes}};
    case 16:
      return {{"!   Y00        Y20         Y40        Y43-        Y60       Y63 ", 6, six, six_codes},
              {"!   Y66+ ", 1, six, six_codes}};
    case 17: return {{"!   K00        K41         K61        K62         K81 ", 5, six, six_codes}};
    case 18: return {{"!   Y00        Y20         Y22+       Y40         Y42+      Y44+ ", 6, six, six_codes}};
    case 19: return {{"!   Y00        Y20         Y40        Y60         Y66+      Y66- ", 6, six, six_codes}};
    case 20: return {{"!   Y00        Y20         Y40        Y43+        Y43- ", 5, six, six_codes}};
    case 21:
      return {{"!   Y00        Y20         Y40        Y44+        Y44-      Y60 ", 6, six, six_codes},
              {"!   Y64+       Y64-+ ", 2, six, six_codes}};
    case 22: return {{"!   Y00        Y20         Y21+       Y21-        Y22+      Y22- ", 6, six, six_codes}};
    default: return {};
  }
}

// Rows used when Str is 4, placed by the caller from slot 18 on; model 1 with counts 5 and 1
// covers slots 18 to 23. Models -2 and 2 list the same nine coefficients and differ only in their
// headings.
std::vector<Table_Line> harmonic_strain_table(int32_t model) {
  switch (model) {
    case -2:
      return {{"!     Y00           Y20          Y22+          Y22-           Y40  (Strain)", 5},
              {"!     Y42+          Y42-         Y44+          Y44-                (Strain)", 4}};
    case 1:
      return {{"!     Y00           Y20          Y21+          Y21-          Y22+  (Strain)", 5},
              {"!     Y22-                                                         (Strain)", 1}};
    case 2:
      return {{"!       Y00           Y20           Y22+          Y22-          Y40  (Strain)", 5},
              {"!       Y42+          Y42-          Y44+          Y44-               (Strain)", 4}};
    case 3:
      // Six columns of 13 characters, narrower than the default 14, so the row brings its own
      // formats for values and codes.
      return {{"!      Y00          Y20          Y22+         Y40          Y42+         Y44+  (Strain)", 6, "(6(F13.6))",
               "(6(F13.2))"}};
    case 4:
      return {{"!       Y00           Y20           Y40           Y44+  (Strain)", 4},
              {"!       Y44-          Y60           Y64+          Y64-  (Strain)", 4}};
    case 5:
      return {{"!       Y00           Y20           Y40           Y44+   (Strain)", 4},
              {"!       Y60           Y64+                               (Strain)", 2}};
    case 6:
    case 8:
      return {{"!       Y00           Y20           Y40           Y43+   (Strain)", 4},
              {"!       Y43-                                             (Strain)", 1}};
    // The stacked models share one table of 4 + 3 = 7 coefficients, slots 18 to 24.
    case 7:
    case 9:
    case 10:
      return {{"!       Y00           Y20           Y40           Y43-  (Strain)", 4},
              {"!       Y60           Y63-          Y66+                (Strain)", 3}};
    case 11:
      return {{"!       Y00           Y20           Y40           Y60     (Strain)", 4},
              {"!       Y66+          Y66-                                (Strain)", 2}};
    case 12:
      return {{"!       Y00           Y20           Y40           Y60      (Strain)", 4},
              {"!       Y66+                                               (Strain)", 1}};
    case 13: return {{"!         K00            K41           K61           K62           K81   (Strain)", 5}};
    case 14: return {{"!          K00           K41           K61           K81   (Strain)", 4}};
    default: return {};
  }
}

// Rows used when Str is 1 or -1 and a strain model is set. They start at slot 18 like the harmonic
// rows, so the two kinds are alternatives for the same storage. Model 1 is the longest with 15
// terms, slots 18 to 32, and ends just before slot 33, which holds the Lorentzian strain
// coefficient.
std::vector<Table_Line> shkl_strain_table(int32_t model) {
  switch (model) {
    // The first six terms agree with model 2. Slots 24 to 26 differ: they hold S_112, S_310 and
    // S_130 here, but S_121, S_301 and S_103 there.
    case -2:
      return {{"!       S_400         S_040         S_004         S_220         S_202", 5},
              {"!       S_022         S_112         S_310         S_130", 4}};
    case 1:
      return {{"!   S_400         S_040         S_004         S_220         S_202", 5},
              {"!   S_022         S_211         S_121         S_112         S_310", 5},
              {"!   S_301         S_130         S_103         S_013         S_031", 5}};
    case 2:
      return {{"!   S_400         S_040         S_004         S_220         S_202", 5, "(6(F14.6))", "(6(F14.6))"},
              {"!       S_022         S_121         S_301         S_103", 4}};
    case 3:
      return {{"!      S_400        S_040        S_004        S_220        S_202        S_022", 6, "(6(F13.6))",
               "(6(F13.2))"}};
    case 4:
    case 5: return {{"!       S_400         S_004         S_220         S_202", 4}};
    case 6:
    case 7: return {{"!       S_400         S_004         S_112         S_211", 4}};
    case 8:
    case 9:
    case 10:
    case 11:
    case 12: return {{"!       S_400         S_004         S_112", 3}};
    case 13:
    case 14: return {{"!       S_400         S_220", 2}};
    default: return {};
  }
}

// Writes the six quadratic-form terms in slots 51 to 56, without a heading, so each caller has to
// print one first. These slots also hold the selective and harmonic size parameters; the size
// model and Str decide how they are read.
void generalised_size(int32_t unit, int32_t phase, int32_t pattern) {
  value_code_lines(unit, phase, pattern, 51, 6, "(6(G13.5))", "(6(F13.2))");
}

// Covers slots 21 to 32 in two groups of six, each with its values followed by its codes. The
// heading is passed in because the same slots are called general parameters for one Str and
// additional ones for another.
void twelve_strain_parameters(int32_t unit, int32_t phase, int32_t pattern, const char* comment) {
  line(unit, comment);
  value_code_lines(unit, phase, pattern, 21, 6, "(6(G13.5))", "(6(F13.2))");
  value_code_lines(unit, phase, pattern, 27, 6, "(6(G13.5))", "(6(F13.2))");
}

}  // namespace

// Writes the size sections and then the strain sections, each under a condition on the size model,
// the strain model or Str. The headings are only comment lines, so the switches alone tell which
// numbers follow. A changed condition or order here therefore changes the layout of the file for
// that combination of switches.
void Write_Pcr_Size_Strain(int32_t unit, int32_t phase, int32_t pattern) {
  PHASE_SETTINGS_Type& p = P();
  const int32_t size = p.Size_Model(phase), strain = p.Strain_Model(phase), str = p.Str(phase);
  // A model from -2 to -9 is minus the number of conditions: -3 writes three lines, with
  // parameters from slots 51, 52 and 53. The condition itself belongs to the phase, while the
  // parameter and its code are taken for the given pattern.
  if (size >= -9 && size <= -2) {
    line(unit, "! Selective Size-Broadening:");
    line(unit, "! hkl cond.      (n1.h + n2.k + n3.l=n n4 +/- n5)   Size-par      Code");
    for (int32_t j = 1; j <= -size; ++j)
      pcr_writer::write(unit, "(3(I3),4X,5(F7.2),F12.5,F10.3)", p.SIZE_COND_INT(1, j, phase), p.SIZE_COND_INT(2, j, phase),
                        p.SIZE_COND_INT(3, j, phase), p.SIZE_COND_REAL(1, j, phase), p.SIZE_COND_REAL(2, j, phase),
                        p.SIZE_COND_REAL(3, j, phase), p.SIZE_COND_REAL(4, j, phase), p.SIZE_COND_REAL(5, j, phase),
                        PP().PHASE_PAR(phase, 50 + j, pattern), PP().PHASE_CODE(phase, 50 + j, pattern));
  }
  // The sign is dropped for the lookup, and a number outside 15 to 22 finds no table. The
  // selective models become 2 to 9 here, so that section and this one cannot both appear.
  table(unit, phase, pattern, 51, harmonic_size_table(std::abs(size)));
  // The axis has no pattern index, so a phase gets the same direction in each pattern. The text
  // after the numbers is on the same line.
  if (strain == 7 && str == 0)
    pcr_writer::write(unit, "(3(F8.4),12X,A)", p.STRAIN_DIR(1, phase), p.STRAIN_DIR(2, phase), p.STRAIN_DIR(3, phase),
                      " Axial vector for microstrains");
  // Slots 21 to 25 are written here only for Str 0. With other Str values the same slots can be
  // part of a strain table or of the twelve parameters below.
  if (strain >= 9 && str == 0) {
    line(unit, "! 5 additional strain parameters (IstrainModel>8)");
    value_code_lines(unit, phase, pattern, 21, 5, "(5(F14.5))", "(5(F14.2))");
  }
  // Either condition is enough: size model 30 asks for the quadratic form even when Str is 0.
  if (str == 2 || size == 30) {
    line(unit, "! Generalised size parameters (quadratic form): ");
    line(unit, "!      h2           k2           l2          2hk          2hl          2kl");
    generalised_size(unit, phase, pattern);
  }
  // For these Str values a strain model of 0 means that no Laue-class table applies, and the
  // twelve general slots are written instead. Any other model goes to a table, preceded by the
  // size terms only when Str is -1.
  if (str == 1 || str == -1 || str == 4) {
    if (strain == 0) {
      twelve_strain_parameters(unit, phase, pattern, "! 12 General strain parameters:");
    } else {
      if (str == -1) {
        line(unit, "! Generalised size parameters (quadratic form):");
        generalised_size(unit, phase, pattern);
      }
      // Both kinds of table start at slot 18, three before the general parameters. Str 4 with
      // model 14, for example, writes K00, K41, K61 and K81 from slots 18 to 21. A model number
      // without a table leaves no line.
      table(unit, phase, pattern, 18, str == 4 ? harmonic_strain_table(strain) : shkl_strain_table(strain));
    }
  } else if (str == 3) {
    line(unit, "! Generalised size parameters (quadratic form):");
    generalised_size(unit, phase, pattern);
    twelve_strain_parameters(unit, phase, pattern, "! 12 Additional strain parameters:");
  }
  // The coefficient sits in slot 33, directly after the twelve strain slots. It needs a strain
  // description, from the model or from Str 1 or 3, and an Npr of at least 7 in this pattern.
  // Value and code share one line here, unlike the tables above.
  if ((strain != 0 || str == 1 || str == 3) && PP().Npr(phase, pattern) >= 7) {
    line(unit, "!  Lorentzian strain coeff.+ code ");
    pcr_writer::write(unit, "(2(F14.5))", PP().PHASE_PAR(phase, 33, pattern), PP().PHASE_CODE(phase, 33, pattern));
  }
  // TLS parameter t is in slot 97 + t, so a Furth of 6 writes slots 98 to 103, one line each with
  // its name. The bound in the loop keeps the slot within Max_Phase_Slots.
  if (p.Furth(phase) != 0 && (p.Jbt(phase) == 4 || p.Jbt(phase) == -4)) {
    line(unit, "! TLS parameters: ");
    for (int32_t t = 1; t <= std::min(p.Furth(phase), Max_Phase_Slots - 97); ++t)
      pcr_writer::write(unit, "(A,F14.6,F14.6)", rt::fit(p.PAR_NAMES(97 + t, phase), 14), PP().PHASE_PAR(phase, 97 + t, pattern),
                        PP().PHASE_CODE(phase, 97 + t, pattern));
  }
}

}  // namespace brovenix

namespace brovenix {

namespace {

// The anisotropic shift coefficients of one Laue class: the second-order row
// from slot 64, then the fourth-order rows from slot 70.
struct Shift_Table {
  // The ModS value that selects this table: 101 to 114, or -102 for the second monoclinic setting.
  int32_t mods;
  // Has one entry for each entry of counts, because the writer indexes both with the same row
  // number.
  std::vector<const char*> heads;
  std::vector<int32_t> counts;  // first the second-order row
};

// The list is built on the first call and handed out by constant reference afterwards. Each ModS
// value occurs once, so the order of the entries does not matter. A second-order row has at most
// six terms, slots 64 to 69, and so ends before the fourth-order rows begin at 70; the longest
// set, for 101, runs to slot 84.
const std::vector<Shift_Table>& shift_tables() {
  static const std::vector<Shift_Table> tables = {
      {101,
       {"!   D2_200      D2_020      D2_002      D2_011      D2_101      D2_110   (Laue: -1)",
        "!   D4_400      D4_040      D4_004      D4_220      D4_202", "!   D4_022      D4_211      D4_121      D4_112      D4_310",
        "!   D4_301      D4_130      D4_103      D4_013      D4_031"},
       {6, 5, 5, 5}},
      {102,
       {"!   D2_200      D2_020      D2_002      D2_101   (Laue:2/m||b) ",
        "!   D4_400      D4_040      D4_004      D4_220      D4_202", "!   D4_022      D4_121      D4_301      D4_103"},
       {4, 5, 4}},
      {-102,
       {"!   D2_200      D2_020      D2_002      D2_110   (Laue:2/m||c)",
        "!   D4_400      D4_040      D4_004      D4_220      D4_202", "!   D4_022      D4_112      D4_310      D4_130"},
       {4, 5, 4}},
      {103,
       {"!   D2_200      D2_020      D2_002    (Laue:mmm)",
        "!   D4_400      D4_040      D4_004      D4_220      D4_202       D4_022"},
       {3, 6}},
      {104, {"!   D2_200      D2_002     (Laue:4/m)", "!   D4_400      D4_004      D4_220      D4_202 "}, {2, 4}},
      {105, {"!   D2_200      D2_002     (Laue:4/mmm) ", "!   D4_400      D4_004      D4_220      D4_202 "}, {2, 4}},
      {106, {"!   D2_200      D2_002     (Laue:-3 R)  ", "!   D4_400      D4_004      D4_112      D4_211"}, {2, 4}},
      {107, {"!   D2_200      D2_002     (Laue:-3m R)", "!   D4_400      D4_004      D4_112      D4_211"}, {2, 4}},
      {108, {"!   D2_200      D2_002     (Laue:-3 H)", "!   D4_400      D4_004      D4_112"}, {2, 3}},
      {109, {"!   D2_200      D2_002     (Laue:-3m1)", "!   D4_400      D4_004      D4_112"}, {2, 3}},
      {110, {"!   D2_200      D2_002     (Laue:-31m)", "!   D4_400      D4_004      D4_112"}, {2, 3}},
      {111, {"!   D2_200      D2_002     (Laue:6/m)", "!   D4_400      D4_004      D4_112"}, {2, 3}},
      {112, {"!   D2_200      D2_002     (Laue:6/mmm)", "!   D4_400      D4_004      D4_112"}, {2, 3}},
      {113, {"!   D2_200     (Laue: m3)", "!   D4_400      D4_220    "}, {1, 2}},
      {114, {"!   D2_200     (Laue: m3m)", "!   D4_400      D4_220    "}, {1, 2}},
  };
  return tables;
}

}  // namespace

// Writes the three general shift parameters and their codes, then the part that ModS selects: an
// axis for 1 and -1, a list of conditions for -2 to -10, or otherwise a Laue-class table. A ModS
// that matches none of these ends after the general lines.
void Write_Pcr_Peak_Shift(int32_t unit, int32_t phase, int32_t pattern) {
  PHASE_SETTINGS_Type& p = P();
  // A phase without shift lines gets no output here, not even the heading.
  if (!Phase_Has_Peak_Shift_Lines(phase)) return;
  const int32_t mods = p.ModS(phase);
  auto v = [&](int32_t s) { return PP().PHASE_PAR(phase, s, pattern); };
  auto c = [&](int32_t s) { return PP().PHASE_CODE(phase, s, pattern); };
  line(unit, "!   Shift1    Shift2    Shift3    ModS");
  pcr_writer::write(unit, "(3(F10.5),I8)", v(38), v(39), v(40), mods);
  pcr_writer::write(unit, "(3(F10.2))", c(38), c(39), c(40));
  // Both signs write the same axis line; only the ModS printed above tells the cosine form from
  // the sine form.
  if (mods == 1 || mods == -1) {
    pcr_writer::write(unit, "(3(F8.4),12X,A)", p.SHIFT_DIR(1, phase), p.SHIFT_DIR(2, phase), p.SHIFT_DIR(3, phase),
                      " Shift-cos(1) or Shift-sin(-1) axis");
    return;
  }
  // Minus ModS is the number of conditions: -3 writes three lines with parameters from slots 64,
  // 65 and 66. At -10 the list reaches slot 73, inside the range of the fourth-order rows, which
  // is possible because one phase uses only one of the two forms. The return keeps the table
  // search from running as well.
  if (mods <= -2 && mods >= -10) {
    line(unit, "! Shift integers (n1.h + n2.k + n3.l = n4.n + n5)   Shift-par    Code ");
    const auto& n = p.SHIFT_COND;
    for (int32_t j = 1; j <= -mods; ++j)
      pcr_writer::write(unit, "(13X,5(I7),F12.5,F10.3)", n(1, j, phase), n(2, j, phase), n(3, j, phase), n(4, j, phase),
                        n(5, j, phase), v(63 + j), c(63 + j));
    return;
  }
  for (const Shift_Table& t : shift_tables()) {
    if (t.mods != mods) continue;
    for (size_t row = 0; row < t.heads.size(); ++row) {
      // The second-order row starts at 64 and the fourth-order rows at 70 however short the
      // second-order row is. The sum begins at r = 1 to leave that row out. For ModS 102, with
      // counts 4, 5 and 4, the rows start at 64, 70 and 75, and slots 68 and 69 are not written.
      int32_t first = row == 0 ? 64 : 70;
      for (size_t r = 1; r < row; ++r) first += t.counts[r];
      line(unit, t.heads[row]);
      value_code_lines(unit, phase, pattern, first, t.counts[row], "(6(F12.5))", "(6(F12.2))");
    }
  }
}

}  // namespace brovenix
