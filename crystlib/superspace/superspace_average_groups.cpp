// The three-dimensional groups of the average structure of a superspace
// group (without and with time inversion) and the site stabilizer.
#include <cmath>
#include <cstdlib>

#include "crystlib/superspace/zorl_superspacegroups.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace zorl {

namespace {

// The group's generators cut to their external part. With keep_sign the
// time-inversion sign stays (written in 2 columns) and repeated generators
// are dropped; otherwise every generator ends in 1 (no time inversion).
std::string external_generators(const SUPERSPACEGROUP_TYPE& group, bool keep_sign, int32_t& ng) {
  // ng is the number of generators in the group's own list, before any are left out, and the
  // callers test it to detect an empty list.
  int32_t dimension = 0;
  std::vector<std::string> gens;
  Get_Generators_From_String(group.Generators_List, dimension, ng, gens);
  if (ng < 1) return {};
  // The first generator decides for the whole list how the first internal coordinate is written.
  const std::string letter = gens[0].find("x4") != std::string::npos ? "x4" : "t";
  std::string text;
  for (const std::string& gen : gens) {
    const std::string g = rt::trim(gen);
    const size_t last = g.rfind(',');
    int32_t s = 1;
    if (last != std::string::npos) rt::read_list_ios(g.substr(last + 1), s);
    const size_t at = g.find(letter);
    // The text is cut at the first internal coordinate and then back to the last comma, which also
    // removes what stood before it in the same item. "x,y,z,-t,1" is cut to "x,y,z,-", then to
    // "x,y,z," and finally gets its sign item: "x,y,z,1".
    std::string cut = (at == std::string::npos || at == 0) ? std::string() : g.substr(0, at);
    const size_t comma = cut.rfind(',');
    if (comma == std::string::npos) continue;  // nothing of the external part remains
    cut = cut.substr(0, comma + 1) + (keep_sign ? rt::write_string("(I2)", s) : std::to_string(std::abs(s) % 10));
    cut = rt::trim(cut);
    if (keep_sign && text.find(cut + ";") != std::string::npos) continue;
    text += cut + ";";
  }
  return text;
}

}  // namespace

// Cuts the generators to three dimensions, closes them again as a group of order-4 matrices and
// copies the result into the real-valued record. Without generators or after a failed closure sg
// stays at its defaults; only the second case sets Group_Error_State.
void SSG_Average_Space_Group(const SUPERSPACEGROUP_TYPE& group, SPACE_GROUP_TYPE& sg) {
  sg = SPACE_GROUP_TYPE{};
  int32_t ng = 0;
  const std::string text = external_generators(group, false, ng);
  if (ng < 1) return;
  SUPERSPACEGROUP_TYPE work;
  Group_From_Generator_String(text, work);
  if (Group_Error_State.error) return;
  // Num_Lat leaves out the zero vector, so one is added and the centrings start in column 2.
  sg.Num_Lattice_Points = work.Num_Lat + 1;
  sg.Lattice_Vectors.allocate(3, sg.Num_Lattice_Points);
  for (int32_t i = 1; i <= work.Num_Lat; ++i)
    for (int32_t k = 1; k <= 3; ++k) sg.Lattice_Vectors(k, i + 1) = Rational_To_Real(work.Centring_Translations(k, i));
  sg.Num_Reduced_Ops = work.NumOps;
  sg.Centre_Code = work.Centred;
  sg.Centrosymmetry = rt::fit(work.Centrosymmetry, 80);
  if (work.Centre_coord.allocated())
    for (int32_t k = 1; k <= 3 && k <= work.Centre_coord.size(); ++k) sg.Centre_At(k) = Rational_To_Real(work.Centre_coord(k));
  sg.Multiplicity = work.Multiplicity;
  sg.Num_Generators = ng;
  sg.Ops.allocate(work.Multiplicity);
  sg.Op_Texts.allocate(work.Multiplicity);
  for (int32_t j = 1; j <= work.Multiplicity; ++j) {
    const std::string s = rt::trim(work.Symb_Op(j));
    // Symb_Op ends in the time-inversion item, which has no place in an ordinary space group:
    // "-x,y,-z,1" is stored as "-x,y,-z".
    sg.Op_Texts(j) = rt::fit(s.substr(0, s.rfind(',')), 50);
    for (int32_t a = 1; a <= 3; ++a) {
      for (int32_t b = 1; b <= 3; ++b) sg.Ops(j).Rotation(a, b) = Rational_Nint(work.Op(j).Mat(a, b));
      // The matrices of the cut group have order 4, so the translation stands in column 4.
      sg.Ops(j).Translation(a) = Rational_To_Real(work.Op(j).Mat(a, 4));
    }
  }
}

// Follows the same path as SSG_Average_Space_Group but keeps the time-inversion signs, so the
// closure can also yield anti-translations and operators that reverse moments.
void SSG_Average_Magnetic_Group(const SUPERSPACEGROUP_TYPE& group, MAGNETIC_SPACE_GROUP_TYPE& mg) {
  mg = MAGNETIC_SPACE_GROUP_TYPE{};
  int32_t ng = 0;
  const std::string text = external_generators(group, true, ng);
  if (ng < 1) return;
  SUPERSPACEGROUP_TYPE work;
  Group_From_Generator_String(text, work);
  if (Group_Error_State.error) return;
  mg.Num_Lat = work.Num_Lat + 1;
  mg.Latt.allocate(3, mg.Num_Lat);
  for (int32_t i = 1; i <= work.Num_Lat; ++i)
    for (int32_t k = 1; k <= 3; ++k) mg.Latt(k, i + 1) = Rational_To_Real(work.Centring_Translations(k, i));
  mg.Num_aLat = work.Num_aLat;
  if (mg.Num_aLat > 0) {
    mg.aLatt.allocate(3, mg.Num_aLat);
    for (int32_t i = 1; i <= mg.Num_aLat; ++i)
      for (int32_t k = 1; k <= 3; ++k) mg.aLatt(k, i) = Rational_To_Real(work.Anti_Translations(k, i));
    mg.MagType = 4;
  }
  mg.NumOps = work.NumOps;
  mg.Centred = work.Centred;
  // Both 0 and 2 mean that a centre exists, away from or at the origin, so only 1 is acentric.
  mg.Centre = rt::fit(work.Centred != 1 ? "Centrosymmetric" : "Acentric", 80);
  for (int32_t k = 1; k <= 3 && k <= work.Centre_coord.size(); ++k) mg.Centre_coord(k) = Rational_To_Real(work.Centre_coord(k));
  mg.Multiplicity = work.Multiplicity;
  mg.Num_Gen = ng;
  const int32_t m = work.Multiplicity;
  mg.Op_Symbols.allocate(m);
  mg.Ops.allocate(m);
  mg.MOps.allocate(m);
  mg.MOp_Symbols.allocate(m);
  for (int32_t j = 1; j <= m; ++j) {
    const SYMM_OPER_TYPE& o = work.Op(j);
    const std::string s = rt::trim(work.Symb_Op(j));
    mg.Op_Symbols(j) = rt::fit(s.substr(0, s.rfind(',')), 40);
    rt::Array<RATIONAL, 2> magnetic(4, 4);
    for (int32_t a = 1; a <= 3; ++a) {
      for (int32_t b = 1; b <= 3; ++b) {
        mg.Ops(j).Rotation(a, b) = Rational_Nint(o.Mat(a, b));
        // A magnetic moment is an axial vector: it turns with the rotation times its determinant
        // and changes sign under time inversion. For the mirror x,-y,z with Det -1 and Time_Inv 1
        // the matrix becomes -1, 1, -1 on the diagonal, so the component along y survives.
        mg.MOps(j).Rotation(a, b) = Rational_Nint(o.Mat(a, b)) * o.Time_Inv * o.Det;
        magnetic(a, b) = Rational_From_Int(mg.MOps(j).Rotation(a, b));
      }
      mg.Ops(j).Translation(a) = Rational_To_Real(o.Mat(a, 4));
    }
    // The moment symbol carries no translation, so column 4 holds nothing but this corner element.
    magnetic(4, 4) = Rational_From_Int(1);
    mg.MOps(j).Phase = static_cast<float>(o.Time_Inv);
    mg.MOp_Symbols(j) = rt::fit(rt::trim(Get_Symb_Op_From_Mat(magnetic)), 40);
  }
}

// Finds the operators that, followed by a cell shift of -1 to 1 on each axis, bring x back to
// itself. Entry 1 is taken to be the identity with zero shift, so the search starts at operator 2.
// The results are ordered by shift and then by operator number, and translations must have at
// least three rows.
void SSG_SITE_STABILIZER(const RealVec3& x, const SUPERSPACEGROUP_TYPE& group, int32_t& count,
                         std::vector<int32_t>& operators, rt::Array<float, 2>& translations) {
  count = 1;
  std::fill(operators.begin(), operators.end(), 0);
  for (int32_t c = 1; c <= translations.size(2); ++c)
    for (int32_t r = 1; r <= translations.size(1); ++r) translations(r, c) = 0.0f;
  // count is still 1 here, although there is no room to store the identity.
  if (operators.empty()) return;
  operators[0] = 1;
  const int32_t D = group.Op_Dimension;
  for (int32_t l1 = -1; l1 <= 1; ++l1)
    for (int32_t l2 = -1; l2 <= 1; ++l2)
      for (int32_t l3 = -1; l3 <= 1; ++l3)
        for (int32_t j = 2; j <= group.Multiplicity; ++j) {
          const float L[3] = {static_cast<float>(l1), static_cast<float>(l2), static_cast<float>(l3)};
          float sum = 0.0f;
          for (int32_t a = 1; a <= 3; ++a) {
            // y is the image of x plus the shift minus x, so it vanishes on a fixed point. For an
            // inversion at the origin and x = (1/2,0,0), the shift (1,0,0) gives 0 + 1 - 1/2 - 1/2
            // = 0.
            float y = Rational_To_Real(group.Op(j).Mat(a, D)) + L[a - 1] - x(a);
            for (int32_t b = 1; b <= 3; ++b) y += Rational_To_Real(group.Op(j).Mat(a, b)) * x(b);
            sum += std::fabs(y);
          }
          // The limit applies to the sum of the three deviations. Shifts differ by whole cells, so
          // an operator passes for at most one of them and is not listed twice.
          if (sum > 0.001f) continue;
          // The caller's arrays bound the stabilizer: nothing is written beyond them.
          if (count >= static_cast<int32_t>(operators.size()) || count >= translations.size(2)) return;
          ++count;
          operators[static_cast<size_t>(count - 1)] = j;
          for (int32_t a = 1; a <= 3; ++a) translations(a, count) = L[a - 1];
        }
}

}  // namespace zorl
