// Listings of the rigid-body module: a molecule's description, the eigen
// analysis of a TLS group's T and L tensors, and the reports that the group
// set-up writes for groups with a negative option.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "crystlib/math/zorl_angle_constants.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/rigid_body.h"
#include "runtime/console.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// A line to a unit; unit 6 is the console.
void Line(int32_t unit, const std::string& text) {
  // The console needs no open test; for another unit that is not open the line is silently
  // dropped, so callers need not check first.
  if (unit == 6) rt::console_out() << text << '\n';
  else if (rt::is_open(unit)) rt::write_line(unit, text);
}

// Formats one record and passes it to Line, so it follows the same rule for console and closed
// units.
template <class... A>
void Formatted(int32_t unit, std::string_view fmt, const A&... a) {
  Line(unit, rt::write_string(fmt, a...));
}

// To the console and the listing.
void Both(const std::string& text) {
  // An empty text is sent to the message output as one blank, while the listing receives it as an
  // empty line.
  WRITE_MESSAGE(text.empty() ? " " : text);
  if (rt::is_open(Listing_Unit)) rt::write_line(Listing_Unit, text);
}

// The eigenvectors are the columns of the returned matrix, so the k-th output row pairs eigenvalue
// k with elements (1,k), (2,k) and (3,k). The input must be symmetric, which Symmetric ensures.
void Eigen_Block(int32_t unit, const std::string& title, const zorl::RealMat3& m) {
  zorl::RealVec3 values{};
  zorl::RealMat3 vectors{};
  zorl::Diagonalize_Sym3(m, values, vectors);
  Line(unit, title);
  Line(unit, "    Eigen Value ---->    Eigen vector(Orth. syst.)");
  for (int k = 1; k <= 3; ++k)
    Formatted(unit, "(3X,F10.4,3X,A,3(1X,F10.5))", values(k), "----", vectors(1, k), vectors(2, k), vectors(3, k));
}

// Expects six values in the order 11, 22, 33, 12, 13, 23 and mirrors the last three across the
// diagonal. The factor changes the unit, which scales the eigenvalues but not the directions.
zorl::RealMat3 Symmetric(const float* v, float factor) {
  zorl::RealMat3 m{};
  m(1, 1) = v[0] * factor, m(2, 2) = v[1] * factor, m(3, 3) = v[2] * factor;
  m(1, 2) = m(2, 1) = v[3] * factor;
  m(1, 3) = m(3, 1) = v[4] * factor;
  m(2, 3) = m(3, 2) = v[5] * factor;
  return m;
}

}  // namespace

void WRITE_SIMPLE_MOLECULE(const SIMPLE_MOLECULE& m, int32_t unit) {
  const std::string name = rt::trim(m.Name);
  Line(unit, "");
  Line(unit, "");
  Line(unit, " =>  MOLECULE of name :  " + name);
  // Only the first letter counts, in either case, so "cartesian" and "C" select the same
  // description. An empty type becomes a blank and ends up as UNKNOWN with the general column
  // header.
  const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(m.Coor_Type.empty() ? ' ' : m.Coor_Type[0])));
  const std::string lead = "            Type of Molecular description: ";
  switch (type) {
    case 'C': Line(unit, lead + "CARTESIAN COORDINATES"); break;
    case 'F': Line(unit, lead + "FRACTIONAL COORDINATES"); break;
    case 'S': Line(unit, lead + "SPHERICAL COORDINATES"); break;
    case 'Z': Line(unit, lead + "Z-MATRIX"); break;
    default: Line(unit, lead + "UNKNOWN "); break;
  }
  Formatted(unit, "(A,I3)", "                          Number of atoms: ", m.Natoms);
  Formatted(unit, "(A,3F11.5)", "         Fractional coordinates of centre: ", m.Xcentre(1), m.Xcentre(2), m.Xcentre(3));
  // The orientation angles are held in degrees here, unlike those of the rigid groups after their
  // set-up. The radians in brackets are computed for the listing only: 90 is shown with 1.57080.
  constexpr float rad = zorl::Radians_Per_Degree_F;
  Formatted(unit, "(A,3F11.5,A,3F9.5,A)", "   Orientation POLAR angles (PHI,THE,CHI): ", m.Orient(1), m.Orient(2), m.Orient(3),
            " (radians:", m.Orient(1) * rad, m.Orient(2) * rad, m.Orient(3) * rad, ")");
  // Each letter is tested at its own position, so "T S" prints T and S but no L. Fitting the text
  // to three characters first makes all three positions readable even when the type is shorter.
  const std::string th = rt::fit(m.Therm_Type, 3);
  if (th[0] == 'T')
    Formatted(unit, "(A,6F11.5)", "       T-tensor (T11,T22,T33,T12,T13,T23): ", m.T_TLS[0], m.T_TLS[1], m.T_TLS[2], m.T_TLS[3],
              m.T_TLS[4], m.T_TLS[5]);
  if (th[1] == 'L')
    Formatted(unit, "(A,6F11.5)", "       L-tensor (L11,L22,L33,L12,L13,L23): ", m.L_TLS[0], m.L_TLS[1], m.L_TLS[2], m.L_TLS[3],
              m.L_TLS[4], m.L_TLS[5]);
  if (th[2] == 'S') {
    const char* heads[3] = {"       S-tensor             (S11,S12,S13): ", "     + Refinement codes     (S21,S22,S23): ",
                            "                            (S31,S32,S33): "};
    for (int i = 1; i <= 3; ++i) Formatted(unit, "(A,3F11.5)", heads[i - 1], m.S_TLS(i, 1), m.S_TLS(i, 2), m.S_TLS(i, 3));
  }
  const char* header = "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ ";
  switch (type) {
    case 'C': header = "Atom    Type        XC          YC          ZC    N1  N2  N3      Biso        Occ "; break;
    case 'F': header = "Atom    Type        X           Y           Z     N1  N2  N3      Biso        Occ "; break;
    case 'S': header = "Atom    Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ "; break;
    case 'Z': header = "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ "; break;
    default: break;
  }
  Line(unit, std::string(" ") + header);
  std::array<double, 3> sum{};
  // The loop ends at the smaller of the atom count and the coordinate list. Conn, AtName, AtSymb,
  // Biso and Occ are read with the same index and must be at least as long.
  for (size_t i = 0; i < static_cast<size_t>(m.Natoms) && i < m.I_Coor.size(); ++i) {
    const auto& x = m.I_Coor[i];
    const auto& c = m.Conn[i];
    Formatted(unit, "(1X,A,2X,A,3F12.5,3I4,2F12.5)", rt::fit(m.AtName[i], 6), rt::fit(m.AtSymb[i], 4), x[0], x[1], x[2],
              c[0], c[1], c[2], m.Biso[i], m.Occ[i]);
    // Dummy atoms ("ZE") stay out of the sum, not out of the count.
    if (rt::fit(m.AtSymb[i], 2) != "ZE")
      for (size_t k = 0; k < 3; ++k) sum[k] += x[k];
  }
  // A mean makes sense only for Cartesian or fractional coordinates; averaging distances and
  // angles would give no centre. The count test also prevents a division by zero for an empty
  // molecule.
  if ((type == 'C' || type == 'F') && m.Natoms > 0) {
    Line(unit, "");
    Line(unit, "");
    Formatted(unit, "(A,3F10.5)", "  => Geometrical centre of molecule ( " + name + " ):", sum[0] / m.Natoms,
              sum[1] / m.Natoms, sum[2] / m.Natoms);
  }
  Line(unit, "");
  Line(unit, "  => Euler Matrix of molecule ( " + name + " ):");
  for (int i = 1; i <= 3; ++i) Formatted(unit, "(1X,3F10.5)", m.Euler(i, 1), m.Euler(i, 2), m.Euler(i, 3));
}

// Writes the eigenvalues and axes of T and L to unit1 on each call, and to unit2 only when a
// equals b. The group reports pass the current cycle and the last cycle for these, so the second
// unit receives the tensors once refinement has reached its final cycle.
void WRITE_TL_EIGEN(const std::string& prefix, const std::array<float, 6>& t, const std::array<float, 6>& l, int32_t group,
                    int32_t unit1, int32_t unit2, int32_t a, int32_t b) {
  const bool both = a == b;
  const std::string tail = rt::write_string("(I2)", group) + "(" + rt::fit(prefix, 2) + ")";
  // T is shown times 100, so 0.025 square Angstroms reads 2.5. L goes from square radians to
  // square degrees with (180/pi)^2 = 3282.8064, so 0.001 reads about 3.28. Both tensors must
  // therefore arrive unscaled.
  const zorl::RealMat3 tm = Symmetric(t.data(), 100.0f), lm = Symmetric(l.data(), 3282.8064f);
  const std::string t_title = " => Diagonalization of T-tensor(100xAngstroms**2) of RBG no." + tail;
  const std::string l_title = " => Diagonalization of L-tensor(degrees**2) of RBG no." + tail;
  Eigen_Block(unit1, t_title, tm);
  if (both) {
    Line(unit2, "");
    Line(unit2, " => TL-tensors of RBG defined for the refined phase(s) below:");
    Line(unit2, "");
    Eigen_Block(unit2, t_title, tm);
  }
  Eigen_Block(unit1, l_title, lm);
  if (both) {
    Eigen_Block(unit2, l_title, lm);
    Line(unit2, "");
  }
}

// Runs at the end of the full set-up, when positions, angles, centres of mass and the last group
// number of the phase are stored. Apart from the mass lines, it prints only groups with a negative
// option.
void WRITE_RIGID_GROUP_REPORTS(int32_t phase, int32_t natoms, int32_t offset) {
  const auto& d = RIGID_GROUP_ARRAYS;
  const auto& at = ATOM_ARRAYS;
  const zorl::CELL_TYPE& cell = PHASE_SETTINGS.PHASE_CELL(phase);
  const int32_t before = phase > 1 ? d.Last_Group(phase - 1) : 0, last = d.Last_Group(phase);
  // The phase heading appears once if at least one group of the phase asks for a report. It is
  // left out altogether when none does.
  bool reporting = false;
  for (int32_t g = before + 1; g <= last; ++g) reporting = reporting || d.Option(g) < 0;
  if (reporting) {
    WRITE_MESSAGE(" ");
    WRITE_MESSAGE(rt::write_string("(A,I2)", "==========> Phase ", phase));
    Line(Listing_Unit, "");
    Formatted(Listing_Unit, "(A,I2)", " ==========> Phase ", phase);
  }
  // Converts a Cartesian offset from the group origin into fractional coordinates: the offset goes
  // through the Cartesian-to-crystal matrix and the group's fractional origin is added.
  auto fractional = [&](int32_t g, const float* c) {
    std::array<float, 3> x{};
    for (int i = 1; i <= 3; ++i)
      x[static_cast<size_t>(i - 1)] = d.Origin(i, g) + cell.Orth_Cr_cel(i, 1) * c[0] + cell.Orth_Cr_cel(i, 2) * c[1] +
                                      cell.Orth_Cr_cel(i, 3) * c[2];
    return x;
  };
  for (int32_t g = before + 1; g <= last; ++g) {
    // The sign of the option is ignored here, so the mass is listed even for a group that asked
    // for no report. Option 3 remains visible in d.Option for the pass that generated the
    // coordinates, although P6 has been rewritten by then.
    if (std::abs(d.Option(g)) != 3 || d.Second(g) != 1) continue;
    const float com[3] = {d.Centre_Of_Mass(1, g), d.Centre_Of_Mass(2, g), d.Centre_Of_Mass(3, g)};
    const auto x = fractional(g, com);
    Line(Listing_Unit, "");
    Formatted(Listing_Unit, "(A,I2,A,F8.1,A)", " => Mass of RBG no.: ", g, " is ", d.Mass(g), " atomic units");
    Formatted(Listing_Unit, "(A,3F9.4)", " => Fractional coordinates of the Center of Mass:", x[0], x[1], x[2]);
    Line(Listing_Unit, "");
  }
  for (int32_t j = 1; j <= natoms; ++j) {
    const int32_t a = offset + j, g = d.Atom_Group(a);
    // Free atoms have group 0 and drop out here, together with the atoms of groups whose option is
    // positive.
    if (g < 1 || d.Option(g) >= 0) continue;
    const int32_t opt = std::abs(d.Option(g));
    const std::string prefix = rt::fit(d.Prefix(g), 2);
    // The atom numbered 1 opens its group, so the headings are printed on reaching it and the rows
    // of the group follow below. Option 4 groups get neither headings nor rows.
    if (d.Label_Number(a) == 1) {
      if (opt == 1 || opt == 3 || opt == 5) {
        Both("");
        Both(rt::write_string("(A,I2)", " ==> Standard option : rigid-body group " + prefix + " Nr ", g));
        if (opt == 3) Both(" ==> Generating spherical coordinates");
      } else if (opt == 2) {
        // With a single reference atom its label is printed in both places of the pair.
        const int32_t r1 = d.Ref_Atom1(g), r2 = d.Ref_Atom2(g) == 0 ? r1 : d.Ref_Atom2(g);
        Both(rt::write_string("(A,I2,A,I2)",
                              " ==> Satellite group " + prefix + " Nr ", g,
                              "  -> reference atoms : (" + rt::fit(at.ATOM_LABEL(r1), 6) + "," + rt::fit(at.ATOM_LABEL(r2), 6) +
                                  ") of group Nr ",
                              d.Ref_Group(g)));
      }
      if (opt != 4)
        Both(rt::write_string("(A,3F6.3,A,F6.3,A,F6.3,A,F6.3)", " " + prefix + " :", d.Origin(1, g), d.Origin(2, g),
                              d.Origin(3, g), "    Theta :", d.Theta(g), "  Phi :", d.Phi(g), "  Chi :", d.Chi(g)));
      if (opt == 5) {
        // The centre of mass is accumulated only when the second option is 1. Otherwise it stays
        // at the zero offset set by the set-up, and the point printed is the group origin.
        const float com[3] = {d.Centre_Of_Mass(1, g), d.Centre_Of_Mass(2, g), d.Centre_Of_Mass(3, g)};
        const auto x = fractional(g, com);
        Formatted(Listing_Unit, "(A,3F6.3)", " ==> TLS option: coord. of centre of mass:", x[0], x[1], x[2]);
        WRITE_MESSAGE(rt::write_string("(A,3F7.3)", " ==> TLS option: coord. of centre of mass:", x[0], x[1], x[2]));
        // L is quadratic in the rotation and takes the squared degree factor, while S couples
        // rotation with displacement and takes it once. An S element of 0.001 is thus shown as
        // 0.0573.
        const float ld = 3282.8064f, sd = zorl::Degrees_Per_Radian_F;
        auto T = [&](int m) { return d.T(m, g); };
        auto L = [&](int m) { return d.L(m, g) * ld; };
        auto S = [&](int m) { return d.S(m, g) * sd; };
        const std::string fmt =
            "('    |',3(f6.4,' '),'|    |', 3(f6.2,' '),'|    |',3(f6.4,' '),'|',/, ' T= |       ',2(f6.4,' '),'| L= |       ',"
            "2(f6.2,' '),'| S= |', 3(f6.4,' '),'|'/ '    |              ',(f6.4,' '),'|    |              ',(f6.2,' '),"
            "'|    |', 3(f6.4,' '),'|')";
        // The three matrices stand side by side, so the arguments go row by row across T, L and S.
        // T and L show only their upper triangles. S has its diagonal in elements 1 to 3, hence
        // the order 1, 4, 5, then 7, 2, 6, then 8, 9, 3.
        if (rt::is_open(Listing_Unit))
          rt::write(Listing_Unit, fmt, T(1), T(4), T(5), L(1), L(4), L(5), S(1), S(4), S(5), T(2), T(6), L(2), L(6), S(7),
                    S(2), S(6), T(3), L(3), S(8), S(9), S(3));
        WRITE_MESSAGE(rt::write_string("(1X,2X,'|',3(f6.4,1X),'|',1X,2X,'|', 3(f6.2,1X),'|',1X,2X,'|',3(f6.4,1X),'|')", T(1),
                                       T(4), T(5), L(1), L(4), L(5), S(1), S(4), S(5)));
        WRITE_MESSAGE(rt::write_string("(1X,'T=|',7X,2(f6.4,1X),'|',1X,'L=|',7X,2(f6.2,1X),'|',1X,'S=|',3(f6.4,1X),'|')",
                                       T(2), T(6), L(2), L(6), S(7), S(2), S(6)));
        WRITE_MESSAGE(rt::write_string("(1X,2X,'|',14X,(f6.4,1X),'|',1X,2X,'|',14X,(f6.2,1X),'|',1X,2X,'|', 3(f6.4,1X),'|')",
                                       T(3), L(3), S(8), S(9), S(3)));
        // The stored tensors are copied here, not the scaled values of the lambdas above, because
        // WRITE_TL_EIGEN applies its own factors. Passing L(m) would convert to degrees twice.
        std::array<float, 6> tt{}, ll{};
        for (int m = 1; m <= 6; ++m) tt[static_cast<size_t>(m - 1)] = d.T(m, g), ll[static_cast<size_t>(m - 1)] = d.L(m, g);
        WRITE_TL_EIGEN(prefix, tt, ll, g, Listing_Unit, Summary_Unit, RUN_ARRAYS.Current_Cycle, PATTERN_SETTINGS.NCY);
      }
      if (opt == 1 || opt == 3 || opt == 5) Both(" Nr   X     Y     Z     Biso      D     Alpha     Rz");
    }
    if (opt == 1 || opt == 3 || opt == 5) {
      // The last three columns are the internal spherical coordinates as stored, so the two angles
      // are in radians.
      Both(rt::write_string("(1X,I2,3F6.3,4F8.3)", d.Label_Number(a), at.ATOM_PAR(a, 1), at.ATOM_PAR(a, 2), at.ATOM_PAR(a, 3),
                            at.ATOM_PAR(a, 4), d.Spherical(1, a), d.Spherical(2, a), d.Spherical(3, a)));
    } else if (opt == 2) {
      const int32_t r1 = d.Ref_Atom1(g), r2 = d.Ref_Atom2(g);
      // Takes two fractional positions. The difference is made Cartesian before squaring, since
      // the cell axes may differ in length and need not be perpendicular.
      auto distance = [&](const float* p, const float* q) {
        zorl::RealVec3 v{};
        for (int i = 1; i <= 3; ++i) v(i) = p[i - 1] - q[i - 1];
        double s = 0;
        for (int i = 1; i <= 3; ++i) {
          const double c = cell.Cr_Orth_cel(i, 1) * v(1) + cell.Cr_Orth_cel(i, 2) * v(2) + cell.Cr_Orth_cel(i, 3) * v(3);
          s += c * c;
        }
        return static_cast<float>(std::sqrt(s));
      };
      const float pa[3] = {at.ATOM_PAR(a, 1), at.ATOM_PAR(a, 2), at.ATOM_PAR(a, 3)};
      const float p1[3] = {d.Ref_Pos1(1, g), d.Ref_Pos1(2, g), d.Ref_Pos1(3, g)};
      // Ref_Pos2 is written only for satellites with a second reference atom, so p2 has meaning
      // only inside the r2 != 0 branch below.
      const float p2[3] = {d.Ref_Pos2(1, g), d.Ref_Pos2(2, g), d.Ref_Pos2(3, g)};
      const std::string label = rt::fit(at.ATOM_LABEL(a), 6), label1 = rt::fit(at.ATOM_LABEL(r1), 6);
      const float d1 = distance(p1, pa);
      // Coincident atoms are reported but do not stop the run; the angle is then left at 0.
      if (d1 < 1.0e-6f) Both(" **** The distance (" + label + ")-(" + label1 + ") is zero ****");
      float alpha = 0.0f;
      if (r2 != 0) {
        const std::string label2 = rt::fit(at.ATOM_LABEL(r2), 6);
        const float d2 = distance(p1, p2), d3 = distance(pa, p2);
        if (d2 < 1.0e-6f) {
          Both(" *** PB of distance in the main chain ***");
          Both(" **** The distance (" + label2 + ")-(" + label1 + ") is zero ****");
        }
        if (d3 < 1.0e-6f) Both(" **** The distance (" + label + ")-(" + label2 + ") is zero ****");
        // Both sides meeting at the first reference atom must have a length, because their product
        // is the divisor below.
        if (d1 >= 1.0e-6f && d2 >= 1.0e-6f) {
          // The law of cosines gives the angle at the first reference atom between this atom and
          // the second one. For 1.0, 1.5 and 2.5 it is (1 + 2.25 - 6.25) / 3 = -1, or 180 degrees.
          // For such straight arrangements rounding can push the quotient just past -1 or 1, where
          // acos returns NaN, hence the clamp.
          const float c = std::clamp((d1 * d1 + d2 * d2 - d3 * d3) / (2.0f * d1 * d2), -1.0f, 1.0f);
          alpha = std::acos(c) * zorl::Degrees_Per_Radian_F;
        }
      }
      const int32_t n1 = d.Label_Number(r1);
      // An angle of 0 also stands for one that could not be computed, so the short row without the
      // angle serves both cases. The rows show the atoms' numbers within their groups, not their
      // indices in the atom array.
      if (r2 == 0 || std::fabs(alpha) <= 1.0e-7f)
        Both(rt::write_string("(1X,I2,3F6.3,F8.3,A,I2,A,I2,A,F6.3,A,F6.3)", d.Label_Number(a), pa[0], pa[1], pa[2],
                              at.ATOM_PAR(a, 4), " D(", d.Label_Number(a), "-", n1, ") :", d1,
                              "                      RZ:", d.Spherical(3, a)));
      else
        Both(rt::write_string("(' ',i2,3f6.3,f8.3,' D(',i2,'-',i2,') :',f6.3,' (',i2,'-',i2,'-',i2,') :',f8.3,' RZ:',f6.3)",
                              d.Label_Number(a), pa[0], pa[1], pa[2], at.ATOM_PAR(a, 4), d.Label_Number(a), n1, d1,
                              d.Label_Number(a), n1, d.Label_Number(r2), alpha, d.Spherical(3, a)));
    }
  }
}

}  // namespace brovenix
