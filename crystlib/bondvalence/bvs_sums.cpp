// The bond-valence report: per atom its accepted neighbours (opposite sign
// of charge, within the sum of the radii plus the tolerance) with distance
// and weighted bond valence, the coordination, average distance,
// distortion, predicted distance, bond-valence sum and the deviations from
// the valence sum and equal valence rules; then the global instability
// indices. The per-atom lines go to the summary file as well.
#include <algorithm>
#include <cmath>
#include <string>

#include "crystlib/bondvalence/zorl_bond_valence_data.h"
#include "crystlib/bondvalence/zorl_bvs_energy_calc.h"
#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

// Prints the bond-valence parameters of the cation-anion pairs, then walks once through the atoms,
// writing a bond table for each to the caller's unit and a single line to a summary file. The
// neighbours come from the shared Coordination_Table and the parameters from the shared d0 and B0
// tables, so these have to be filled before Calc_BVS runs; user lines are applied before a
// parameter is printed or used. During the walk four accumulators collect the deviations from the
// formal charges, and after it they become the instability indices that close both outputs.
const char* const Rule = "    -------------------------------------------------------------------";

// Non-negative values rounded by adding 0.5 and dropping the fraction.
int32_t rounded(float x) { return static_cast<int32_t>(x + 0.5f); }

std::string label4(const ATOM_TYPE& a) { return rt::fit(a.Label, 4); }

// The values arrive already scaled by 100, so nothing is converted here. Calc_BVS calls this once
// for each output, which keeps the two sets of lines identical.
void index_lines(int32_t unit, float gii, float gii_a, float gii_b, float gii_c) {
  rt::write(unit, "(A,F7.2,A)", " =>  Old Global Instability Index (  GII=SQRT{SUM{|BVS-abs(q)|^2}/Num_Atoms} ) =", gii,
            " /100");
  rt::write(unit, "(A,F7.2,A)", " =>  Normalized   GII(a)=       SUM {|BVS-abs(q)|  *mult}       /N_Atoms_UCell =",
            gii_a, " /100");
  rt::write(unit, "(A,F7.2,A)", " =>  Normalized   GII(b)=       SUM {|BVS-abs(q)|  *mult/abs(q)}/N_Atoms_UCell =",
            gii_b, " %");
  rt::write(unit, "(A,F7.2,A)", " =>  Normalized   GII(c)= SQRT{ SUM {|BVS-abs(q)|^2*mult}       /N_Atoms_UCell}=",
            gii_c, " /100");
}

}  // namespace

// If the neighbour table is missing or too short, the call returns with the error state set and
// leaves info untouched. A null reference_text selects the built-in reference look-up, and a null
// info is skipped.
void Calc_BVS(const ATOMS_CONF_LIST_TYPE& A, int32_t lun, std::optional<int32_t> n_user,
              Vector_View<const std::string> user_lines, std::optional<std::string_view> code, std::string* info,
              std::string (*reference_text)(int)) {
  // Clears an error left by an earlier call, so that the state afterwards speaks for this one.
  Reset_BVS_Error();
  // Without a neighbour table for every atom (its allocation failed, or it
  // was never filled) each atom would be listed as non-coordinated: the
  // failure is reported instead, and no report or summary is written.
  const int32_t listed = std::min<int32_t>(A.N_Atoms, static_cast<int32_t>(A.Atom.size()));
  if (listed > 0 && (!Coordination_Table.Neighbour_Count.allocated() || Coordination_Table.Atoms_Count < listed)) {
    BVS_Error_State.set(" => Bond valences not calculated: no neighbour table for the " + std::to_string(listed) +
                        " atoms");
    return;
  }
  // The tolerance is stored in per cent: 15 becomes 0.15. Anything up to 0.1 per cent, zero and
  // negative values included, is replaced by 20 per cent.
  float tol = A.Radius_Tol / 100.0f;
  if (tol <= 0.001f) tol = 0.20f;
  rt::write_line(lun, "");
  rt::write_line(lun, "  ------------------------------------------------");
  rt::write_line(lun, "  {--- BOND-VALENCE AND POLYHEDRA DISTORTIONS ---}");
  rt::write_line(lun, "  ------------------------------------------------");
  rt::write_line(lun, "");
  rt::write_line(lun, " Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}");
  if (n_user) {
    rt::write_line(lun, "   (read from external conditions)");
    // Has to come before the pair loop, so that the printed parameters are those used in the sums.
    // With no lines the tables stay as they are.
    if (!user_lines.empty()) Set_User_BVS_Params(A, *n_user, user_lines);
  } else {
    rt::write_line(lun, "   (data read from internal table)");
  }
  rt::write_line(lun, "");
  int32_t derived_pairs = 0;
  // Cations hold the species numbers 1 to N_Cations and anions the rest: two cations and one anion
  // give the pairs (1,3) and (2,3).
  for (int32_t i = 1; i <= A.N_Cations; ++i)
    for (int32_t k = A.N_Cations + 1; k <= A.N_Species; ++k) {
      const int32_t ref = BVS_Ref_Index(i, k);
      // A derived pair names the rule that gave it, never a published source.
      const bool derived = BVS_Derived.allocated() && i <= BVS_Derived.ubound(1) && k <= BVS_Derived.ubound(2) &&
                           BVS_Derived(i, k);
      if (derived) ++derived_pairs;
      const std::string reference = derived ? std::string(BV_Derived_Reference())
                                            : reference_text ? reference_text(ref) : BV_Reference_Text(ref);
      rt::write(lun, "(A,I3,A,A4,A,I3,A,A4,A,F6.3,A,F6.3,A)", "   Type", i, ": ", A.Species(i), " with type", k, ": ",
                A.Species(k), " d0=", BVS_D0(i, k), "    B0=", BVS_B0(i, k), "   => Reference: " + rt::trim(reference));
      rt::write(lun, "(A,A4,A,F6.3,A,A,A4,A,F6.3,A,/)", "   Cation (Eff. radius): ", A.Species(i), "(", A.Radius(i), ")   ",
                "   Anion  (Eff. radius): ", A.Species(k), "(", A.Radius(k), ")");
    }
  if (derived_pairs > 0) {
    rt::write(lun, "(A,I3,A)", " => Warning!", derived_pairs,
              " pair(s) above have derived, not published, d0 (Reference: Derived):");
    rt::write_line(lun, "    d0 = ri+rj-ri*rj*(sqrt(ci)-sqrt(cj))^2/(ci*ri+cj*rj), B0=0.37; give published values as user lines");
    rt::write_line(lun, "");
  }

  int32_t sum_unit = 0;
  Get_Free_Unit(sum_unit);
  const std::string stem = code ? rt::trim(*code) : std::string();
  // A code of nacl gives nacl_sum.bvs; without a code the name is fixed, so a later run in the
  // same directory replaces the summary.
  rt::open(sum_unit, rt::Open{.file = code ? stem + "_sum.bvs" : std::string("summary.bvs"),
                              .status = rt::Status::Replace, .action = rt::Action::Write});
  rt::write_line(sum_unit, "  Subroutine Calc_BVS (QXV-VXK, version: March-2005)");
  rt::write_line(sum_unit, code ? "  Title: Summary of Bond-Valence calculations for file: " + stem + ".cfl"
                                : std::string("  Title: Summary of Bond-Valence calculations "));
  rt::write_line(sum_unit, "   Atom      Coord  D_aver Sigm   Distort(x10-4)    Valence    BVSum(Sigma)");

  const COORDINATION_TABLE_TYPE& t = Coordination_Table;
  float g0 = 0.0f, ga = 0.0f, gb = 0.0f, gc = 0.0f;
  const int32_t nat = std::min<int32_t>(A.N_Atoms, static_cast<int32_t>(A.Atom.size()));
  // Serves two cases: an atom with no usable table entry, and one whose neighbours all fail the
  // sign or distance test. Either way the atom gets no summary line and adds nothing to the index
  // sums.
  auto warning = [&](const ATOM_TYPE& a) {
    rt::write_line(lun, "  => Warning!! atom: " + rt::fit(a.Label, 20) + " is non-coordinated");
    rt::write_line(lun, "     Increase the tolerance factor for ionic radii");
  };
  for (int32_t i = 1; i <= nat; ++i) {
    const ATOM_TYPE& ai = A.Atom(i);
    const float q = ai.Charge;
    const int32_t c = ai.Index(1);
    rt::write_line(lun, "");
    rt::write_line(lun, "");
    rt::write_line(lun, Rule);
    // The bracketed figure is the uncertainty in units of the last printed digit: 0.005 beside
    // three decimals appears as 5. The same convention holds for distances, scaled by 10000, and
    // for valences.
    rt::write(lun, "(A,A4,A,F6.3,A,I3,A)", " => Bond-valence and coordination of atom: ", label4(ai), " occupancy: ",
              ai.Free_Vars(1), "(", rounded(ai.Free_Vars(2) * 1000.0f), ")");
    rt::write_line(lun, Rule);
    rt::write_line(lun, "");
    const int32_t ni = i <= t.Atoms_Count ? t.Neighbour_Count(i) : 0;
    // An atom outside the species found has no parameters to be judged by.
    if (ni < 1 || c < 1 || c > A.N_Species) {
      warning(ai);
      continue;
    }
    int32_t n = 0, c_last = 0;
    float sum_d = 0, sum_d2 = 0, sum_sd2 = 0, n_eff = 0, bvs = 0, sum_v2 = 0, sum_sv2 = 0;
    for (int32_t k = 1; k <= ni; ++k) {
      const int32_t j = t.Neighbour_Atom(k, i);
      if (j < 1 || j > nat) continue;
      const ATOM_TYPE& aj = A.Atom(j);
      const int32_t cj = aj.Index(1);
      if (cj < 1 || cj > A.N_Species) continue;
      const float d = t.Neighbour_Dist(k, i), sd = t.Neighbour_Sigma(k, i);
      // Compares signs only, and a zero charge falls on the positive side.
      const bool opposite = (q < 0.0f) != (aj.Charge < 0.0f);
      // With radii 0.74 and 1.40 and a tolerance of 0.20, neighbours up to 2.14 * 1.2 = 2.568
      // angstroms are accepted.
      if (!opposite || d > (A.Radius(c) + A.Radius(cj)) * (1.0f + tol)) continue;
      const float oj = aj.Free_Vars(1), b0 = BVS_B0(c, cj);
      ++n;
      sum_d += d;
      sum_d2 += d * d;
      sum_sd2 += sd * sd;
      // Sums occupancies, so two half-occupied neighbours count as one here but as two in n.
      n_eff += oj;
      // The predicted distance below takes its d0 and B0 from this last accepted species, so it is
      // meaningful only when the accepted neighbours are all of one species.
      c_last = cj;
      const float s = std::exp((BVS_D0(c, cj) - d) / b0);
      // The slope of the exponential is s/B0 in size, which turns the distance error into a
      // valence error. For d0=1.80, d=2.17, B0=0.37 and full occupancy, s = exp(-1) = 0.368; an
      // error of 0.01 in d gives 0.0099, printed as 0.368( 10).
      const float v = oj * s, sv = oj * s * sd / b0;
      bvs += v;
      sum_v2 += v * v;
      sum_sv2 += sv * sv;
      rt::write(lun, "(A,A4,A,A4,A,F8.4,A,I4,A,F6.3,A,I3,A)", " (", label4(ai), ")-(", label4(aj), ") :", d, "(",
                rounded(sd * 10000.0f), ")  ", v, "(", rounded(sv * 1000.0f), ")");
    }
    // Past this point n is at least 1, which the divisions by fn rely on.
    if (n == 0) {
      warning(ai);
      continue;
    }
    const float fn = static_cast<float>(n);
    const float dav = sum_d / fn, sdav = std::sqrt(sum_sd2) / fn;
    // Mean square over squared mean, less one: the relative variance of the distances, zero when
    // they are equal. Distances 1.9 and 2.1 give 4.01/4 - 1 = 0.0025, printed as 25.000.
    const float distortion = (sum_d2 / fn) / (dav * dav) - 1.0f;
    const float single = std::fabs(q) / n_eff;
    // Inverts the bond-valence formula for equal bonds: charge 4 over 6 neighbours gives S =
    // 0.667, and with B0=0.37 the distance is d0 + 0.150.
    const float predicted = BVS_D0(c, c_last) - BVS_B0(c, c_last) * std::log(single);
    const float sbvs = std::sqrt(sum_sv2);
    // r1 keeps its sign, negative when the atom receives too little, while the charge enters by
    // size so that anions work alike: a sum of 1.9 for charge -2 gives r1 = -0.1 and dev = 5 per
    // cent.
    const float r1 = bvs - std::fabs(q), dev = 100.0f * std::fabs(r1 / q);
    // Root mean square spread of the valences about their mean. With equal bonds the difference
    // can round to just below zero, and the absolute value keeps the root defined.
    const float r2 = std::sqrt(std::fabs(sum_v2 / fn - (bvs / fn) * (bvs / fn)));
    rt::write(lun, "(/,A,I5,A,F5.2,A,A4)", " Coordination number: ", n, "      Eff.Coor. number: ", n_eff, "  for atom: ",
              label4(ai));
    rt::write(lun, "(A,F8.4,A,I4,A,F8.3,A)", " Average distance  :", dav, "(", rounded(sdav * 10000.0f), ")  Distortion:  ",
              distortion * 10000.0f, " xE-04");
    rt::write(lun, "(A,F8.4,A,F6.3)", " Predicted distance:", predicted, "        Single bond-valence S=", single);
    rt::write(lun, "(A,F8.3)", "                                      Valence: ", q);
    rt::write(lun, "(A,F8.3,A,I3,A)", "                                         Sums: ", bvs, "(", rounded(sbvs * 1000.0f),
              ")");
    rt::write(lun, "(A,2F8.3)", " Deviation from the Valence Sum Rule (r1,%dev):", r1, dev);
    rt::write_line(lun, " {r1=Sumj(sij)-Vi, %dev=100abs(r1)/Vi} ");
    rt::write(lun, "(A,F8.3)", " Deviation from the Equal Valence Rule    (r2):", r2);
    rt::write_line(lun, " {r2=<sij-<sij>>rms}");
    // The coordination column holds the occupancy-weighted number, not the plain count n.
    rt::write(sum_unit, "(4X,A4,4X,F6.2,F8.4,A,I4,A,F14.3,F12.3,F12.3,A,I3,A)", label4(ai), n_eff, dav, "(",
              rounded(sdav * 10000.0f), ")", distortion * 10000.0f, q, bvs, "(", rounded(sbvs * 1000.0f), ")");
    const float m = static_cast<float>(ai.Mult), o = ai.Free_Vars(1);
    // This sum takes each listed atom once, while the other three weight it by multiplicity and
    // occupancy: r1 = -0.1 at multiplicity 8 and occupancy 0.5 adds 0.01 here and 0.4 to ga.
    g0 += r1 * r1;
    ga += std::fabs(r1) * m * o;
    gb += dev * m * o;
    gc += r1 * r1 * m * o;
  }
  const float natoms = static_cast<float>(A.N_Atoms), ucell = A.Total_Atoms;
  // A zero divisor gives an index of 0 instead of a division by zero. GII(b) alone lacks the
  // factor 100, since dev is already in per cent.
  const float gii = natoms > 0.0f ? 100.0f * std::sqrt(g0 / natoms) : 0.0f;
  const float gii_a = ucell > 0.0f ? 100.0f * ga / ucell : 0.0f;
  const float gii_b = ucell > 0.0f ? gb / ucell : 0.0f;
  const float gii_c = ucell > 0.0f ? 100.0f * std::sqrt(gc / ucell) : 0.0f;
  for (const char* line : {"", " => Lines concerning predicted average distances and single",
                           "    bond-valence values, as well as the deviations from the",
                           "    Equal Valence Rule,  apply only to those central atoms",
                           "    having N coordination-atoms of the same chemical species. ",
                           "    (The term 'single bond-valence' refers to the valence value",
                           "    of a single bond for a regular polyhedron, so S=Valence/N)", "", "",
                           " => The Old Global Instability Index (GII) is calculated with the atoms of the asymetric unit (Num_Atoms).",
                           "    The normalized GII(a,b,c) below are calculated using the sum over asymmetric unit but multiplying ",
                           "    differences by the multiplicity of the site. N_Atoms_UCell is the total number of atoms in the ",
                           "    conventional unit cell. In all cases the result of the different expressions is multiplied by 100.0",
                           ""})
    rt::write_line(lun, line);
  index_lines(lun, gii, gii_a, gii_b, gii_c);
  index_lines(sum_unit, gii, gii_a, gii_b, gii_c);
  if (info) *info = rt::write_string("(A,F7.2)", " Normalized   GII(c): ", gii_c);
  // Only the unit opened here is closed; lun was handed in by the caller and stays open.
  rt::close(sum_unit);
}

}  // namespace zorl
