// Rigid-body groups of a Jbt 4 phase: the atoms of every group placed from the
// group's origin, orientation and their internal coordinates, once per phase
// and cycle; TLS tensors, centre of mass and satellite groups. The atomic
// mass table of the centre of mass is kept below.
#include <cmath>
#include <cstdlib>
#include <string>

#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "crystlib/math/zorl_angle_constants.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/rigid_body.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// Each symbol is two upper-case characters, a one-letter element being padded with a blank,
// because GET_ATOMIC_MASS compares the whole text. An entry written as "C" or "Li" would not match
// a prepared symbol.
struct Mass_Entry {
  const char* symbol;
  float mass;
};
// Atomic masses (atomic mass units) of 98 elements; the noble gases have none.
constexpr Mass_Entry Mass_Table[98] = {
    {"H ", 1.00f},   {"D ", 2.00f},   {"LI", 6.94f},   {"BE", 9.01f},   {"B ", 10.81f},  {"C ", 12.01f},
    {"N ", 14.01f},  {"O ", 16.00f},  {"F ", 19.00f},  {"NA", 22.99f},  {"MG", 24.31f},  {"AL", 26.98f},
    {"SI", 28.09f},  {"P ", 30.97f},  {"S ", 32.06f},  {"CL", 35.45f},  {"K ", 39.10f},  {"CA", 40.08f},
    {"SC", 44.96f},  {"TI", 47.90f},  {"V ", 50.94f},  {"CR", 52.00f},  {"MN", 54.94f},  {"FE", 55.85f},
    {"CO", 58.93f},  {"NI", 58.71f},  {"CU", 63.55f},  {"ZN", 65.38f},  {"GA", 69.74f},  {"GE", 72.59f},
    {"AS", 74.92f},  {"SE", 78.96f},  {"BR", 79.90f},  {"RB", 85.47f},  {"SR", 87.62f},  {"Y ", 88.91f},
    {"ZR", 91.22f},  {"NB", 92.91f},  {"MO", 95.94f},  {"TC", 98.91f},  {"RU", 101.07f}, {"RH", 102.91f},
    {"PD", 106.40f}, {"AG", 107.87f}, {"CD", 112.41f}, {"IN", 114.82f}, {"SN", 118.69f}, {"SB", 121.75f},
    {"TE", 127.60f}, {"I ", 126.90f}, {"CS", 132.91f}, {"BA", 137.33f}, {"LA", 138.91f}, {"HF", 178.49f},
    {"TA", 180.95f}, {"W ", 183.85f}, {"RE", 186.21f}, {"OS", 190.20f}, {"IR", 192.22f}, {"PT", 195.09f},
    {"AU", 196.97f}, {"HG", 200.59f}, {"TL", 204.37f}, {"PB", 207.20f}, {"BI", 208.98f}, {"PO", 209.00f},
    {"AT", 210.00f}, {"FR", 223.00f}, {"RA", 226.03f}, {"AC", 227.00f}, {"CE", 140.12f}, {"PR", 140.91f},
    {"ND", 144.24f}, {"PM", 145.00f}, {"SM", 150.40f}, {"EU", 151.96f}, {"GD", 157.25f}, {"TB", 158.93f},
    {"DY", 162.50f}, {"HO", 164.93f}, {"ER", 167.26f}, {"TM", 168.93f}, {"YB", 173.04f}, {"LU", 174.97f},
    {"TH", 232.04f}, {"PA", 231.04f}, {"U ", 238.03f}, {"NP", 237.05f}, {"PU", 244.00f}, {"AM", 243.00f},
    {"CM", 247.00f}, {"BK", 247.00f}, {"CF", 251.00f}, {"ES", 254.00f}, {"FM", 257.00f}, {"MD", 258.00f},
    {"NO", 259.00f}, {"LR", 260.00f}};

using zorl::Radians_Per_Degree;
// This is 2 * pi^2 (2 * 9.8696 = 19.7392), not (2 * pi)^2. It scales mean-square displacements
// into the dimensionless betas.
constexpr float Two_Pi_Squared = 19.739208802178716f;

RIGID_GROUP_ARRAYS_Type& G() { return RIGID_GROUP_ARRAYS; }
ATOM_ARRAYS_Type& A() { return ATOM_ARRAYS; }
// Returns a reference, so an assignment through P changes the shared atom array itself. Much of
// the set-up relies on this to hand derived angles and positions on to later steps.
float& P(int32_t a, int32_t s) { return ATOM_ARRAYS.ATOM_PAR(a, s); }

// Halves round away from zero, and negative values round symmetrically. The packed parameters
// depend on that: -1.01 gives -1, leaving a remainder of 0.01 in size.
int32_t Nearest(float v) { return static_cast<int32_t>(std::lround(v)); }

void Stop(const std::string& text) {
  STOP_MESSAGE(text, 1);
  throw rt::Stop{Fatal_Stop_Status, text};  // not reached: STOP_MESSAGE throws
}

zorl::RealVec3 Times(const zorl::RealMat3& m, const zorl::RealVec3& v) {
  zorl::RealVec3 w{};
  for (int i = 1; i <= 3; ++i) w(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return w;
}

zorl::RealMat3 Product(const zorl::RealMat3& a, const zorl::RealMat3& b) {
  zorl::RealMat3 c{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) c(i, j) = a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
  return c;
}

// The arguments run down the columns, not along the rows: a1, a2, a3 fill the first column. A
// matrix copied here row by row would come out transposed, which for a rotation is its inverse.
zorl::RealMat3 Columns(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2, float c3) {
  zorl::RealMat3 m{};
  m(1, 1) = a1, m(2, 1) = a2, m(3, 1) = a3;
  m(1, 2) = b1, m(2, 2) = b2, m(3, 2) = b3;
  m(1, 3) = c1, m(2, 3) = c2, m(3, 3) = c3;
  return m;
}

// R = Rz(phi) Ry(theta), Rz(chi), M = R Rz(chi) and the derivatives of M.
void Set_Group_Matrices(int32_t g, bool derivatives) {
  // Theta, Phi and Chi of the group must be stored, in radians, before this is called. R and
  // Rz(chi) are refreshed on each call, but M and its derivatives only when derivatives is true,
  // so after an annealing set-up they still belong to an earlier orientation.
  auto& d = G();
  const float t = d.Theta(g), p = d.Phi(g), c = d.Chi(g);
  const float ct = std::cos(t), st = std::sin(t), cp = std::cos(p), sp = std::sin(p), cc = std::cos(c), sc = std::sin(c);
  d.R(g) = Columns(ct * cp, ct * sp, -st, -sp, cp, 0, st * cp, st * sp, ct);
  d.Rz_Chi(g) = Columns(cc, sc, 0, -sc, cc, 0, 0, 0, 1);
  if (!derivatives) return;
  d.M(g) = Product(d.R(g), d.Rz_Chi(g));
  // Each derivative differentiates only the factor that holds its angle: theta and phi act on R,
  // chi on Rz(chi). Constant elements of R and Rz(chi), such as the 1 in the last column of
  // Rz(chi), therefore become 0.
  const zorl::RealMat3 dr_t = Columns(-st * cp, -st * sp, -ct, 0, 0, 0, ct * cp, ct * sp, -st);
  const zorl::RealMat3 dr_p = Columns(-ct * sp, ct * cp, 0, -cp, -sp, 0, -st * sp, st * cp, 0);
  const zorl::RealMat3 drz_c = Columns(-sc, cc, 0, -cc, -sc, 0, 0, 0, 0);
  d.DM_Theta(g) = Product(dr_t, d.Rz_Chi(g));
  d.DM_Phi(g) = Product(dr_p, d.Rz_Chi(g));
  d.DM_Chi(g) = Product(d.R(g), drz_c);
}

}  // namespace

// Converts the angles of the phase's group atoms in place. Free atoms (label number 0) and atoms
// whose Vek is below 1 are passed over. The first atom of a group also carries the orientation
// angles in P7, P8 and P15.
void RIGID_ANGLES_TO_RADIANS(int32_t phase, int32_t natoms, int32_t offset) {
  PHASE_SETTINGS_Type& ps = PHASE_SETTINGS;
  // The flag makes the conversion happen once per phase, however often the set-up runs. A second
  // pass would turn 90 degrees, already 1.5708, into 0.0274.
  if (ps.Rigid_Angles_In_Radians(phase)) return;
  for (int32_t j = 1; j <= natoms; ++j) {
    const int32_t a = offset + j;
    std::string prefix;
    int32_t number = 0;
    SPLIT_GROUP_LABEL(A().ATOM_LABEL(a), prefix, number);
    if (number == 0 || A().Vek(a) < 1) continue;
    auto rad = [&](int32_t s) { P(a, s) = static_cast<float>(P(a, s) * Radians_Per_Degree); };
    if (number == 1)
      for (int32_t s : {7, 8, 15}) rad(s);
    // The kind tells which of P9-P11 are angles: both P10 and P11 for kinds 0 and 3, only P10 for
    // the cylindrical kind 2, and none for the Cartesian kind 1, whose values are left alone.
    const int32_t kind = A().Mag(a);
    if (kind == 0 || kind == 3) {
      rad(10);
      rad(11);
    } else if (kind == 2) {
      rad(10);
    }
  }
  ps.Rigid_Angles_In_Radians(phase) = true;
}

namespace {

// The internal spherical coordinates of atom a from P9-P11 by its KIND.
void Internal_Spherical(int32_t a, bool keep_unknown) {
  // The starting r, t, p are the raw P9-P11, which is already the answer for kind 0. The other
  // known kinds are converted, cylindrical ones by way of Cartesian. For an unlisted kind, the
  // annealing set-up stores the raw values as spherical, while the full one returns without
  // writing.
  auto& d = G();
  const int32_t kind = A().Mag(a);
  float r = P(a, 9), t = P(a, 10), p = P(a, 11);
  zorl::RealVec3 v{};
  switch (kind) {
    case 0: break;
    case 1: zorl::Cartesian_To_Spherical_Coords(zorl::RealVec3{P(a, 9), P(a, 10), P(a, 11)}, r, t, p); break;
    case 2:
      zorl::Cylindrical_To_Cartesian(P(a, 9), P(a, 10), P(a, 11), v);
      zorl::Cartesian_To_Spherical_Coords(v, r, t, p);
      break;
    default:
      if (keep_unknown) return;  // the full set-up leaves them as they were
      break;
  }
  d.Spherical(1, a) = r, d.Spherical(2, a) = t, d.Spherical(3, a) = p;
}

zorl::RealVec3 Spherical_Vector(int32_t a) {
  zorl::RealVec3 u{};
  zorl::Spherical_Coords_To_Cartesian(G().Spherical(1, a), G().Spherical(2, a), G().Spherical(3, a), u);
  return u;
}

// Turns the internal coordinates into a Cartesian offset from the group origin, then into a
// fractional shift added to that origin. Spherical, R, Rz_Chi and Origin must be current for this
// atom and group. P1-P3 are overwritten, so they are a result here and not an input.
void Place_Atom(int32_t a, int32_t g, const zorl::CELL_TYPE& cell, bool keep_offset) {
  auto& d = G();
  // The rotation is multiplied out afresh instead of taken from M, because the annealing set-up
  // does not refresh M.
  const zorl::RealVec3 c = Times(Product(d.R(g), d.Rz_Chi(g)), Spherical_Vector(a));
  const zorl::RealVec3 f = Times(cell.Orth_Cr_cel, c);
  for (int i = 1; i <= 3; ++i) {
    if (keep_offset) d.Offset(i, a) = c(i);
    P(a, i) = d.Origin(i, g) + f(i);
  }
}

// Called as soon as the group counter rises, before anything is written under the new number.
void Group_Count_Check(int32_t g) {
  if (g > Max_Rigid_Groups) Stop(rt::write_string("(A,I3)", "  Number of groups greater than maximum: ", Max_Rigid_Groups));
}

// Option 2: reference group and atoms; the satellite's origin (and, with one
// reference atom, its angles) from them.
void Set_Satellite(int32_t g, int32_t a, int32_t phase, int32_t natoms, int32_t offset, int32_t before,
                   const zorl::CELL_TYPE& cell) {
  auto& d = G();
  const int32_t ref = d.Second(g);
  // P16 packs two atom numbers: the integer part is the first reference atom and the hundredths
  // are the second. For example, 12.05 gives r1 = 12 and r2 = 5, and 12.00 gives r2 = 0, meaning
  // no second atom. The fraction must stay below 0.5, or rounding would raise r1.
  const int32_t r1 = Nearest(P(a, 16));
  const int32_t r2 = Nearest(std::fabs((P(a, 16) - static_cast<float>(r1)) * 100.0f));
  d.Ref_Group(g) = ref, d.Ref_Atom1(g) = r1, d.Ref_Atom2(g) = r2;
  // The count starts from the groups of the earlier phases, because group numbers run on through
  // all phases. Likewise r1 is compared with offset + j, so it is an index into the whole atom
  // array and not a position within the phase.
  int32_t count = before;
  bool found = false;
  for (int32_t j = 1; j <= natoms && !found; ++j) {
    const int32_t b = offset + j;
    std::string prefix;
    int32_t number = 0;
    SPLIT_GROUP_LABEL(A().ATOM_LABEL(b), prefix, number);
    if (number == 1) ++count;
    // A free atom standing after a group still sees that group's count, so the test on number is
    // what keeps it from being accepted as a reference atom.
    if (b == r1 && count == ref && number != 0) found = true;
  }
  (void)phase;
  if (!found) {
    WRITE_MESSAGE(rt::write_string("(A,I2,A)", " => The satellite group No", g, " has not a reference group"));
    WRITE_MESSAGE("   or the reference group is not correct");
    Stop(" Satellite group without ref. group");
  }
  // Atoms are placed in array order. The reference group has to come first so that its angles and
  // the position of its atom, both read below, are already those of this set-up.
  if (g <= ref) Stop("Put Main Group before its satellites");
  for (int i = 1; i <= 3; ++i) {
    // The reference position goes both to P12-P14, where other groups keep their origin, and to
    // Ref_Pos1, from which the caller takes the satellite's origin and the report its distances.
    P(a, 11 + i) = P(r1, i);
    d.Ref_Pos1(i, g) = P(r1, i);
  }
  // With one reference atom the satellite takes over the theta and phi of its reference group.
  // With two, its polar axis is laid along the line from r2 to r1, computed in Cartesian axes
  // because angles cannot be read from fractional differences in a general cell. Chi is not
  // touched here.
  if (r2 == 0) {
    P(a, 7) = d.Theta(ref);
    P(a, 8) = d.Phi(ref);
  } else {
    zorl::RealVec3 diff{};
    for (int i = 1; i <= 3; ++i) {
      d.Ref_Pos2(i, g) = P(r2, i);
      diff(i) = P(r1, i) - P(r2, i);
    }
    float r = 0, t = 0, p = 0;
    zorl::Cartesian_To_Spherical_Coords(Times(cell.Cr_Orth_cel, diff), r, t, p);
    P(a, 7) = t;
    P(a, 8) = p;
  }
}

// The TLS block of group g from the phase's slots of the pattern.
void Read_TLS(int32_t pattern, int32_t phase, int32_t g, int32_t& next_slot) {
  auto& d = G();
  auto& pp = PHASE_PATTERN_PARAMETERS;
  const int32_t k = next_slot;
  if (k > Max_Phase_Slots - 21) {
    WRITE_MESSAGE(rt::write_string("(A,I0,A,I0)", "==> Dimension of MPAR = ", Max_Phase_Slots,
                             " too low ! Dimension required : ", k + 21));
    Stop("Dimension out of range with TLS option");
  }
  d.TLS_Flag(g) = 1;
  d.TLS_First_Slot(g) = k;
  auto v = [&](int32_t s) -> float& { return pp.PHASE_PAR(phase, s, pattern); };
  for (int32_t m = 1; m <= 6; ++m) {
    d.T(m, g) = v(k + m - 1);
    d.L(m, g) = v(k + 5 + m);
  }
  d.S(1, g) = v(k + 12);
  d.S(3, g) = v(k + 14);
  // S is held traceless: its first three elements are the diagonal, and the second is derived from
  // the other two. With S(1) = 0.02 and S(3) = -0.05 it becomes 0.03. It is written back to its
  // slot so that parameter and tensor agree.
  d.S(2, g) = -(d.S(1, g) + d.S(3, g));
  v(k + 13) = d.S(2, g);
  for (int32_t m = 4; m <= 9; ++m) d.S(m, g) = v(k + 11 + m);
  next_slot = k + 21;
}

// The flag lets the banner through once, although each full set-up calls this. The message output
// gets it in any case, the listing only if its unit is open.
void Write_Banner() {
  auto& d = G();
  if (d.Banner_Written) return;
  d.Banner_Written = true;
  const std::string banner = "Rigid-body-constraints / TLS option  Version 2.0 (January 2005)";
  const std::string credit = "after the published rigid-body and TLS description of molecular groups";
  const std::string rule = "    " + std::string(72, '=');
  WRITE_MESSAGE(" ");
  WRITE_MESSAGE("        " + banner);
  WRITE_MESSAGE(" ");
  WRITE_MESSAGE("    " + credit);
  WRITE_MESSAGE(rule);
  if (!rt::is_open(Listing_Unit)) return;
  for (const std::string& s : {std::string(), "        " + banner, std::string(), "    " + credit, rule, std::string()})
    rt::write_line(Listing_Unit, s);
}

// Free atoms: U values turned into betas once (P7 = 1), reported when P8 < 0.
void Convert_Free_Atom(int32_t a, const zorl::CELL_TYPE& cell) {
  // Six displacement values that are all practically zero leave nothing to convert, and the atom
  // returns with its P7 flag unchanged.
  float sum = 0.0f;
  for (int32_t s = 13; s <= 18; ++s) sum += std::fabs(P(a, s));
  if (sum < 1.0e-7f) return;
  const int32_t flag = Nearest(P(a, 7));
  if (flag == 0) return;
  // Only 0 (leave as it is) and 1 (convert) are accepted in P7 for an atom with anisotropic
  // values; another number ends the run.
  if (flag != 1) {
    WRITE_MESSAGE("Error in converting atomic temperature factors");
    Stop("Error in converting atomic temperature factors");
  }
  zorl::RealMat3 u{};
  u(1, 1) = P(a, 13), u(2, 2) = P(a, 14), u(3, 3) = P(a, 15);
  u(1, 2) = u(2, 1) = P(a, 16);
  u(1, 3) = u(3, 1) = P(a, 17);
  u(2, 3) = u(3, 2) = P(a, 18);
  const zorl::RealMat3& o = cell.Orth_Cr_cel;
  zorl::RealMat3 ot{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) ot(i, j) = o(j, i);
  const zorl::RealMat3 b = Product(Product(ot, u), o);
  const int32_t ij[6][2] = {{1, 1}, {2, 2}, {3, 3}, {1, 2}, {1, 3}, {2, 3}};
  for (int m = 0; m < 6; ++m) P(a, 13 + m) = Two_Pi_Squared * b(ij[m][0], ij[m][1]);
  RUN_ARRAYS.Betas_From_U = 1;
  if (P(a, 8) < 0.0f) {
    const std::string line = "==> Converting Uij factors into Betaij factors";
    WRITE_MESSAGE(line);
    const std::string betas =
        rt::write_string("(A,6F10.5)", " Betaij: ", P(a, 13), P(a, 14), P(a, 15), P(a, 16), P(a, 17), P(a, 18));
    WRITE_MESSAGE(betas);
    if (rt::is_open(Listing_Unit)) {
      rt::write_line(Listing_Unit, line);
      rt::write_line(Listing_Unit, betas);
    }
  }
  // Clearing the flag is what stops a later cycle from scaling the betas again as if they were
  // still U values.
  P(a, 7) = 0.0f;
}

// The set-up of both routines; full = false is the annealing search's.
void Set_Groups(int32_t pattern, int32_t phase, int32_t natoms, int32_t offset, bool full) {
  // Walks through the phase's atoms in order: an atom numbered 1 opens a group, and the numbered
  // atoms after it join that group. The full mode also reads TLS blocks, builds derivatives,
  // stores offsets and centres of mass, converts free atoms and writes reports. The short mode
  // mostly refreshes orientations and positions.
  auto& d = G();
  auto& at = A();
  if (full) Write_Banner();
  if (natoms > Max_Atoms) Stop(rt::write_string("(A,I3)", " Number of atoms greater than the maximum:", Max_Atoms));
  d.Set_Up_Done(phase) = 1;
  const zorl::CELL_TYPE& cell = PHASE_SETTINGS.PHASE_CELL(phase);
  // This has to come before the loop, since the angles it converts are passed to sine and cosine
  // there.
  RIGID_ANGLES_TO_RADIANS(phase, natoms, offset);
  // Numbering continues from the last group of the preceding phase, so phases must be set up in
  // ascending order. Phase 1 starts from 0.
  const int32_t before = phase > 1 ? d.Last_Group(phase - 1) : 0;
  size_t molecules_before = 0;
  for (int32_t q = 1; q < phase; ++q) molecules_before += static_cast<size_t>(d.N_Molecules(q));
  // Entries left by an earlier set-up of this phase are cut off before new ones are appended,
  // otherwise the list would grow every cycle. Entries of later phases go too and return when
  // those phases are set up.
  if (d.Molecule_List.size() > molecules_before) d.Molecule_List.resize(molecules_before);
  d.N_Molecules(phase) = 0;
  int32_t g = before, next_tls = First_TLS_Slot;
  // Frame and origin are filled by the first atom of an option 3 group and used by all its atoms,
  // so they must outlive a single turn of the loop.
  zorl::RealMat3 frame{};
  zorl::RealVec3 frame_origin{};
  for (int32_t j = 1; j <= natoms; ++j) {
    const int32_t a = offset + j;
    std::string prefix;
    int32_t number = 0;
    SPLIT_GROUP_LABEL(at.ATOM_LABEL(a), prefix, number);
    d.Label_Number(a) = number;
    d.Label_Prefix(a) = prefix;
    d.Atom_Group(a) = 0;
    if (number == 0) {
      const zorl::RealVec3 c = Times(cell.Cr_Orth_cel, zorl::RealVec3{P(a, 1), P(a, 2), P(a, 3)});
      for (int i = 1; i <= 3; ++i) d.Cartesian(i, a) = c(i);
      continue;
    }
    if (number == 1) {
      ++g;
      Group_Count_Check(g);
      d.Prefix(g) = prefix;
      // A negative P6 asks for a printed report; taking its absolute value silences the reports in
      // these modes.
      if (std::abs(PATTERN_SETTINGS.Cry) >= 2) P(a, 6) = std::fabs(P(a, 6));
      int32_t option = Nearest(P(a, 6));
      // The hundredths of P6 are a second option. For example, -1.01 gives option -1 with second
      // value 1, which requests the centre of mass, while 2.03 makes a satellite of group 3. As
      // with P16, the fraction must stay below 0.5.
      d.Second(g) = Nearest(std::fabs((P(a, 6) - static_cast<float>(option)) * 100.0f));
      if (option == 0) {
        option = 1;
        P(a, 6) = 1.0f;
      }
      d.Option(g) = option;
      // These are reset at each set-up because mass and centre of mass are accumulated atom by
      // atom below, and old totals would be mixed in.
      d.Chi(g) = 0.0f;
      d.Mass(g) = 0.0f;
      d.TLS_Flag(g) = 0;
      d.Ref_Group(g) = 0;
      for (int i = 1; i <= 3; ++i) d.Centre_Of_Mass(i, g) = 0.0f;
      const int32_t aopt = std::abs(option);
      if (full && (aopt < 1 || aopt > 5)) {
        WRITE_MESSAGE(rt::write_string("(A,I2,A)", " => Group No", g, " unknown option"));
        Stop(" abs(P6) must be equal to: 1, 2, 3, 4 OR 5");
      }
      switch (aopt) {
        case 1: case 5:
          d.Chi(g) = P(a, 15);
          if (aopt == 5 && full) Read_TLS(pattern, phase, g, next_tls);
          if (aopt == 5 && !full) d.Chi(g) = 0.0f;
          break;
        case 4:
          // Opens a molecule entry holding its first atom and a count of 0. Each atom of the
          // group, this one included, then adds 1 to the count and is not placed here.
          d.Molecule_List.push_back({a, 0});
          ++d.N_Molecules(phase);
          d.Chi(g) = full ? P(a, 15) : 0.0f;
          break;
        case 3: {
          float phi = 0, theta = 0, chi = 0;
          frame_origin = zorl::RealVec3{P(a, 12), P(a, 13), P(a, 14)};
          zorl::Get_Frame_Euler_Angles(zorl::RealVec3{P(a, 1), P(a, 2), P(a, 3)}, zorl::RealVec3{P(a, 9), P(a, 10), P(a, 11)},
                                       frame_origin, cell.Cr_Orth_cel, phi, theta, chi, &frame);
          if (full) {
            // The angles found from the frame become ordinary group parameters, and P6 is set to 1
            // or -1, so the next set-up treats the group as a standard one. d.Option keeps 3 for
            // the rest of this pass, which is what the atom branch and the reports look at.
            P(a, 8) = phi, P(a, 7) = theta, P(a, 15) = chi;
            d.Chi(g) = chi;
            P(a, 6) = option > 0 ? 1.0f : -1.0f;
          }
          break;
        }
        case 2:
          Set_Satellite(g, a, phase, natoms, offset, before, cell);
          d.Chi(g) = P(a, 15);
          break;
        default: break;
      }
      // Read only after the switch, because options 2 and 3 may have just written P7 and P8.
      d.Theta(g) = P(a, 7);
      d.Phi(g) = P(a, 8);
      Set_Group_Matrices(g, full);
      for (int i = 1; i <= 3; ++i) d.Origin(i, g) = aopt == 2 ? d.Ref_Pos1(i, g) : P(a, 11 + i);
    }
    if (prefix != d.Prefix(g) || g <= 0) {
      WRITE_MESSAGE(" =>PB : Atoms in a group must have the same label  \"" + (g > 0 ? d.Prefix(g) : std::string("  ")) +
                    "\"");
      Stop("  Atoms in a group must have the same label");
    }
    d.Atom_Group(a) = g;
    const int32_t aopt = std::abs(d.Option(g));
    if (aopt == 4) {
      ++d.Molecule_List.back()[1];
      continue;
    }
    if (aopt == 3) {
      if (!full) continue;  // the atoms keep the positions of the last full set-up
      zorl::RealVec3 diff{};
      // Takes the atom's given position into the group's own axes: shift to the frame origin,
      // convert to Cartesian, then multiply by the transpose of the frame matrix, which undoes the
      // rotation. Place_Atom later applies the forward rotation to the same coordinates.
      for (int i = 1; i <= 3; ++i) diff(i) = P(a, i) - frame_origin(i);
      const zorl::RealVec3 c = Times(cell.Cr_Orth_cel, diff);
      zorl::RealVec3 dl{};
      for (int i = 1; i <= 3; ++i) dl(i) = frame(1, i) * c(1) + frame(2, i) * c(2) + frame(3, i) * c(3);
      float r = 0, t = 0, p = 0;
      zorl::Cartesian_To_Spherical_Coords(dl, r, t, p);
      d.Spherical(1, a) = P(a, 9) = r;
      d.Spherical(2, a) = P(a, 10) = t;
      d.Spherical(3, a) = P(a, 11) = p;
      // The values written are spherical: the atom's kind follows them.
      at.Mag(a) = 0;
    } else if (aopt == 5 && !full) {
      continue;
    } else {
      Internal_Spherical(a, full);
    }
    Place_Atom(a, g, cell, full);
    if (!full) continue;
    // Centre of mass of the group (of the reference group for a satellite).
    const int32_t mg = aopt == 2 ? d.Ref_Group(g) : g;
    // Masses are summed only when the group has second option 1. A satellite adds its atoms to its
    // reference group, but nothing is added when that reference is itself a satellite.
    if (d.Second(mg) != 1 || std::abs(d.Option(mg)) == 2) continue;
    std::string symbol = rt::fit(at.Typ(a), 2);
    float m = 0.0f;
    int32_t error = 0;
    GET_ATOMIC_MASS(symbol, m, error);
    if (error != 0) {
      WRITE_MESSAGE(" => Undefined atom : " + rt::fit(at.Typ(a), 4) + " in centre of mass calculations");
      Stop(" Problem with IPG=1 option");
    }
    // The centre is kept as a running weighted mean, so no second pass is needed. With C (12.01)
    // at 0 and then O (16.00) at 1.2, it becomes 1.2 * 16.00 / 28.01 = 0.685. The mass is updated
    // after the three components, since all of them need the old weight.
    const float w = d.Mass(mg);
    // A satellite atom's offset is taken from the reference group's origin,
    // the point the reference group's centre of mass refers to.
    for (int i = 1; i <= 3; ++i) {
      const float r = d.Offset(i, a) + (aopt == 2 ? d.Offset(i, d.Ref_Atom1(g)) : 0.0f);
      d.Centre_Of_Mass(i, mg) = (d.Centre_Of_Mass(i, mg) * w + r * m) / (w + m);
    }
    d.Mass(mg) = w + m;
  }
  // Must be stored before the reports are written, as they take their range of groups from it.
  d.Last_Group(phase) = g;
  if (!full) return;
  for (int32_t j = 1; j <= natoms; ++j)
    if (d.Label_Number(offset + j) == 0) {
      const int32_t a = offset + j;
      if (P(a, 6) < 0.0f) {
        const std::string line = rt::write_string("(1X,A,3F6.3,A,F6.3)", rt::fit(at.ATOM_LABEL(a), 6), P(a, 1), P(a, 2),
                                                  P(a, 3), "  Biso:", P(a, 4));
        WRITE_MESSAGE(line);
        if (rt::is_open(Listing_Unit)) rt::write_line(Listing_Unit, line);
      }
      Convert_Free_Atom(a, cell);
    }
  WRITE_RIGID_GROUP_REPORTS(phase, natoms, offset);
}

}  // namespace


// Splits a label at its first digit: C12 gives prefix "C" and number 12. Without a digit the
// number is 0, which marks a free atom throughout the set-up. The prefix is cut to two characters,
// so longer ones that differ later on count as the same.
void SPLIT_GROUP_LABEL(std::string_view label, std::string& prefix, int32_t& number) {
  const std::string l = rt::fit(label, 6);
  size_t first = l.size();
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i] >= '0' && l[i] <= '9') {
      first = i;
      break;
    }
  number = 0;
  if (first == l.size()) {
    prefix = rt::fit(l, 2);
    return;
  }
  prefix = rt::fit(l.substr(0, first), 2);
  // Free-format integer from the digit on; trailing characters that are not
  // digits end it (C1A reads as 1).
  for (size_t i = first; i < l.size() && l[i] >= '0' && l[i] <= '9'; ++i) number = number * 10 + (l[i] - '0');
}

// Looks up the mass of a symbol, which is upper-cased in place for the caller as well: "Fe"
// becomes "FE" and gives 55.85. When nothing matches, as for a noble gas, error is 1 and mass
// keeps its previous value, so error must be tested first.
void GET_ATOMIC_MASS(std::string& symbol, float& mass, int32_t& error) {
  symbol = rt::fit(symbol, 2);
  for (char& c : symbol)
    if (static_cast<unsigned char>(c) >= 97) c = static_cast<char>(c - 32);
  error = 1;
  for (const Mass_Entry& e : Mass_Table)
    if (symbol == e.symbol) {
      mass = e.mass;
      error = 0;
      return;
    }
}

void SET_RIGID_GROUPS(int32_t pattern, int32_t phase, int32_t natoms, int32_t offset) {
  Set_Groups(pattern, phase, natoms, offset, true);
}

// The pattern number 1 only fills the argument: the pattern is used for reading TLS blocks, which
// the annealing mode skips.
void SET_RIGID_GROUPS_SA(int32_t phase, int32_t natoms, int32_t offset) { Set_Groups(1, phase, natoms, offset, false); }

}  // namespace brovenix
