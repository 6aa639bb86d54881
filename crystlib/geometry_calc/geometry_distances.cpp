// The distance listings of ZORL_GEOMETRY_CALC on the shared neighbour search:
// distances and bond angles into Coordination_Table (Calc_Distances_Angles),
// the listing alone (Write_Distances_Symmetry), the search over all atoms of
// a unit cell with its neighbouring matrix (P1_dist), and the silent fill and
// update of the table (Fill_Coordination_Table, Update_Coordination_Table).
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "crystlib/geometry_calc/geometry_neighbour_search.h"
#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

using geometry_search::Neighbour_Image;
using geometry_search::Search_Scheme;

// The label of the central atom is appended to this text, so the message names the atom whose
// neighbours ran out of room.
const char* const Too_Many_Distances = " => Too many distances around atom: ";
const char* const Angle_Rule = "   -------------------------------------------------------";

// The operators and centring vectors are moved into the scheme, but the cell is held by address:
// the cell passed in must outlive the scheme, and the operator pointers must stay valid as long.
Search_Scheme scheme_of(float dmax, const CELL_TYPE& cell, std::array<int32_t, 3> margins,
                        std::vector<const SYM_OPER_TYPE*> ops, std::vector<RealVec3> centrings) {
  Search_Scheme s;
  s.dmax = dmax;
  s.cell = &cell;
  s.margins = margins;
  s.ops = std::move(ops);
  s.centrings = std::move(centrings);
  return s;
}

// The text starts as 40 blanks and is cut or padded to 40 again, so the columns after the shift
// stay aligned whatever its length.
std::string shift_text(const RealVec3& shift) {
  std::string t(40, ' ');
  Vector_To_Text(shift, t);
  return rt::fit(t, 40);
}

// An operator number below 1 or past the stored texts, or a group without texts, gives an empty
// string, so a listing line can still be written.
std::string op_text(const SPACE_GROUP_TYPE& group, int32_t op) {
  return op >= 1 && group.Op_Texts.allocated() && op <= group.Op_Texts.ubound(1) ? rt::trim(group.Op_Texts(op)) : "";
}

// The operators of the reduced set combined with the inversion centre, two
// to a line, in a buffer of twelve lines of 80 characters.
void write_inversion_operators(int32_t lu, const SPACE_GROUP_TYPE& group, bool empty_line_first) {
  if (empty_line_first) rt::write_line(lu, "");
  rt::write_line(lu, " => Symmetry operators combined with inversion centre:");
  // Twelve lines of two entries take 24 operators, and the loop below ends once the buffer is
  // full.
  constexpr int32_t lines = 12;
  std::vector<std::string> buffer(lines, std::string(80, ' '));
  const int32_t nops = group.Num_Reduced_Ops;
  int32_t current = 1;
  for (int32_t j = nops + 1; j <= 2 * nops && current <= lines; ++j) {
    const std::string entry = rt::write_string("(A,I2,A,A)", " => SYMM(", j, "): ", op_text(group, j));
    std::string& line = buffer[static_cast<size_t>(current - 1)];
    // Odd numbers take columns 1 to 34 and even ones columns 36 to 70. The replaced and inserted
    // lengths are equal, so the line keeps its 80 characters; an even number also closes the line.
    if (j % 2 == 1) {
      line.replace(0, 34, rt::fit(entry, 34));
    } else {
      line.replace(35, 35, rt::fit(entry, 35));
      ++current;
    }
  }
  // After 24 operators current is 13, one past the buffer, hence the min.
  for (int32_t l = 1; l <= std::min(current, lines); ++l) rt::write(lu, "(A)", buffer[static_cast<size_t>(l - 1)]);
}

// An absent unit or one below 1 turns the listing off. Callers dereference the unit after this
// test has passed.
bool unit_given(std::optional<int32_t> unit) { return unit && *unit >= 1; }

}  // namespace

// Fills the shared table anew and discards its former contents; the angles go to the listing
// alone. Atoms are handled one after the other: the search stores the neighbours, then the angle
// loops read back the same row together with the image positions kept beside it.
void Calc_Distances_Angles(float dmax, float dangl, const CELL_TYPE& cell, const SPACE_GROUP_TYPE& group,
                           const ATOM_LIST_TYPE& atoms, std::optional<int32_t> unit) {
  int32_t max_neighbours = 0;
  // This resets the error state and allocates the table for dmax. On failure the error is already
  // set and the table is empty.
  if (!geometry_search::Start_Table_Search(atoms, group, dmax, max_neighbours)) return;
  const int32_t nat = std::max(atoms.Num_Atoms, 0);
  COORDINATION_TABLE_TYPE& table = Coordination_Table;
  const bool listing = unit_given(unit);
  const int32_t lu = listing ? *unit : 0;
  if (listing && group.Centre_Code == 2) write_inversion_operators(lu, group, true);

  // The margin along an axis is dmax / L + 2.5, rounded: dmax = 4 and L = 10 give 2.9, so 3 cells
  // to either side.
  const Search_Scheme scheme =
      scheme_of(dmax, cell, geometry_search::Rounded_Margins(dmax, cell, 2.5f), geometry_search::Reduced_Ops(group),
                geometry_search::Centring_Vectors(group));
  geometry_search::Pair_List pairs;
  std::vector<RealVec3> positions;  // of the accepted neighbours of the current atom
  // The reservation is capped, since the room of the table can run to many millions while an atom
  // usually has few neighbours; the vector still grows past 4096 when needed.
  positions.reserve(static_cast<size_t>(std::min(max_neighbours, 4096)));
  auto label = [&](int32_t k) { return rt::fit(atoms.Atoms(k).Label, 5); };

  for (int32_t i = 1; i <= nat; ++i) {
    const RealVec3 x0 = atoms.Atoms(i).X;
    const std::string li = label(i);
    if (listing)
      geometry_search::Write_Distance_Head(
          lu, dmax, li, x0,
          " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.");
    // The count stays 0 until the search of this atom has finished. If the search stops early, the
    // row may hold entries but its count still says none.
    table.Neighbour_Count(i) = 0;
    positions.clear();
    auto accept = [&](const Neighbour_Image& im) {
      // The next row number comes from the size of positions, so table entry n and positions[n -
      // 1] describe the same image. The angle loops depend on this pairing; both must be extended
      // together.
      const int32_t n = static_cast<int32_t>(positions.size()) + 1;
      // Tested before any write, because entry max_neighbours + 1 would lie outside the table
      // column.
      if (n > max_neighbours) {
        Geom_Error_State.set(Too_Many_Distances + li);
        return false;
      }
      table.Neighbour_Atom(n, i) = im.atom;
      table.Neighbour_Dist(n, i) = im.d;
      for (int32_t q = 1; q <= 3; ++q) table.Neighbour_Shift(q, n, i) = im.shift(q);
      positions.push_back(im.position);
      if (listing)
        rt::write(lu, "(A,3I4,A,A,A,A,A,F9.4,A,3F8.4,A,T85,A)", " ", i, im.atom, im.op, "  (", li, ")-(",
                  label(im.atom), "):", im.d, "   ", im.position(1), im.position(2), im.position(3),
                  "  " + shift_text(im.shift), op_text(group, im.op));
      return true;
    };
    auto distance = [&](int32_t, const RealVec3& x1) { return Cell_Distance(x0, x1, cell); };
    // A search cut short ends the whole call: the atoms after this one keep the zero counts from
    // the allocation.
    if (!geometry_search::Search_Neighbours(
            scheme, x0, nat, [&](int32_t k) { return atoms.Atoms(k).X; }, distance, accept, pairs))
      return;
    const int32_t n = static_cast<int32_t>(positions.size());
    table.Neighbour_Count(i) = n;

    // Written as a negated comparison so that a NaN limit skips the angles too, as does a limit of
    // 0.
    if (!(dangl > 0.001f)) continue;
    if (listing) {
      rt::write(lu, "(/,/,A)", Angle_Rule);
      rt::write(lu, "(A,A,3F8.4)", "   -  Angles around atom: ", li, x0(1), x0(2), x0(3));
      rt::write(lu, "(A,/)", Angle_Rule);
    }
    // The lower bound keeps zero distances out of the divisions below; the upper one limits both
    // legs of the angle to dangl, which may be shorter than dmax.
    auto in_range = [&](float d) { return d >= 0.001f && d <= dangl; };
    for (int32_t j = 1; j <= n; ++j) {
      const float dj = table.Neighbour_Dist(j, i);
      if (!in_range(dj)) continue;
      // Starting at j + 1 takes each pair once: four neighbours within range give 6 pairs, not 12.
      for (int32_t k = j + 1; k <= n; ++k) {
        const float dk = table.Neighbour_Dist(k, i);
        if (!in_range(dk)) continue;
        const RealVec3& pj = positions[static_cast<size_t>(j - 1)];
        const RealVec3& pk = positions[static_cast<size_t>(k - 1)];
        // The third side is measured between the image positions, not between the listed atoms,
        // since the neighbours may be symmetry copies or lie in other cells.
        const float djk = Cell_Distance(pj, pk, cell);
        // Two neighbours on one position form no triangle (the formulas
        // would divide by zero), as in the restraints template run.
        if (djk < 1.0e-4f) continue;
        // Law of cosines with the division spread over the terms. For dj = dk = 1 and djk = 1.4142
        // the bracket is 1 + 1 - 2 = 0, so ai is 90 degrees; the next line gives 0.5 (1.4142 +
        // 0.7071 - 0.7071) = 0.7071, so ak is 45.
        const float ai = Acos_Deg(0.5f * (dj / dk + dk / dj - djk * djk / dj / dk));
        const float ak = Acos_Deg(0.5f * (djk / dk + dk / djk - dj * dj / djk / dk));
        // Taken from the angle sum, so the three printed angles add up to 180; in the example
        // above it is 45.
        const float aj = 180.0f - ai - ak;
        if (!listing) continue;
        const std::string lj = label(table.Neighbour_Atom(j, i)), lk = label(table.Neighbour_Atom(k, i));
        rt::write(lu, "(/,3(A,F8.4))", "     Atm-1   Atm-2   Atm-3            d12 =", dj, "  d23 =", dk,
                  "   d13 =", djk);
        // The middle label of each triple is the vertex: ai sits at the central atom, ak at
        // neighbour k and aj at neighbour j. The last line gives the positions of the two
        // neighbours.
        rt::write(lu,
                  "(A,A,A,A,A,A,A,F8.3,/,A,A,A,A,A,A,A,F8.3,/,A,A,A,A,A,A,A,F8.3,/,A,A,A,3F8.4,A,A,A,3F8.4)",
                  "    (", lj, ")-(", li, ")-(", lk, "):", ai, "    (", li, ")-(", lk, ")-(", lj, "):", ak, "    (",
                  li, ")-(", lj, ")-(", lk, "):", aj, "         (", lj, ") :", pj(1), pj(2), pj(3), "  (", lk, ") :",
                  pk(1), pk(2), pk(3));
      }
    }
  }
}

// Writes lines without reading or changing Coordination_Table, so a table filled earlier survives
// this call.
void Write_Distances_Symmetry(int32_t unit, float dmax, const CELL_TYPE& cell, const SPACE_GROUP_TYPE& group,
                              const ATOM_LIST_TYPE& atoms) {
  // The bound of the other listings: no more neighbours around one atom than
  // the coordination table would have room for, so a large limit cannot run
  // away writing lines.
  Reset_Geom_Error();
  const int32_t nat = std::max(atoms.Num_Atoms, 0);
  const double room = geometry_search::Neighbour_Room(nat, group.Multiplicity, dmax);
  // The finiteness of dmax is tested apart, because Neighbour_Room gives an infinite or NaN limit
  // no room by volume and would let it pass. By volume the int32 range is exceeded at a dmax of
  // about 516.
  if (!std::isfinite(dmax) || room > static_cast<double>(std::numeric_limits<int32_t>::max())) {
    Geom_Error_State.set(" => Write_Distances_Symmetry: the distance limit " + rt::trim(rt::write_string("(G12.5)", dmax)) +
                         " asks for more neighbours than can be counted");
    return;
  }
  const auto max_neighbours = static_cast<int32_t>(room);
  if (group.Centre_Code == 2) write_inversion_operators(unit, group, false);
  // The added constant is 1.0 here against 2.5 in Calc_Distances_Angles: dmax = 4 and L = 8 give
  // 1.5, rounded to 2 cells, where the other listing takes 3.
  const Search_Scheme scheme =
      scheme_of(dmax, cell, geometry_search::Rounded_Margins(dmax, cell, 1.0f), geometry_search::Reduced_Ops(group),
                geometry_search::Centring_Vectors(group));
  geometry_search::Pair_List pairs;
  auto label = [&](int32_t k) { return rt::fit(atoms.Atoms(k).Label, 5); };
  for (int32_t i = 1; i <= nat; ++i) {
    const RealVec3 x0 = atoms.Atoms(i).X;
    const std::string li = label(i);
    geometry_search::Write_Distance_Head(
        unit, dmax, li, x0,
        " Orig. extr. p.equiv.           Distance     tx   ty   tz       x_ext   y_ext   z_ext");
    int32_t n = 0;
    const bool whole = geometry_search::Search_Neighbours(
        scheme, x0, nat, [&](int32_t k) { return atoms.Atoms(k).X; },
        [&](int32_t, const RealVec3& x1) { return Cell_Distance(x0, x1, cell); },
        [&](const Neighbour_Image& im) {
          // Counted first, so neighbour number max_neighbours is still written and the one after
          // it stops the search.
          if (++n > max_neighbours) {
            Geom_Error_State.set(Too_Many_Distances + li);
            return false;
          }
          rt::write(unit, "(A,3I4,A,A,A,A,A,F10.4,A,T66,3F8.4)", " ", i, im.atom, im.op, "   (", li, ")-(",
                    label(im.atom), "):", im.d, "  " + shift_text(im.shift), im.position(1), im.position(2),
                    im.position(3));
          return true;
        },
        pairs);
    // The listing ends at the first atom that overflows; lines already written stay, and the error
    // names the atom.
    if (!whole) return;
  }
}

// The record ac is both input and output: its coordinates, labels, atom count and capacities are
// read, while neighbours, distinct distances and their counts are written. Check Geom_Error_State
// before using the counts, since an early stop leaves some of them as they were before the call.
void P1_dist(float dmax, const CELL_TYPE& cell, const SPACE_GROUP_TYPE& group, ATOMS_CELL_TYPE& ac,
             std::optional<int32_t> unit) {
  Reset_Geom_Error();
  const bool listing = unit_given(unit);
  const int32_t lu = listing ? *unit : 0;
  const int32_t n = std::max(ac.Cell_Atom_Count, 0);
  // For dmax = 3.3, r is 3 and packed is 0.74048 x 27 = 19.99, which rounds to 20 and gives a
  // limit of 60 neighbours, or the capacity if that is smaller. The tripling is done in 64 bits
  // because packed may approach 1e9.
  const float r = dmax / 1.1f;
  const float packed = 0.74048f * r * r * r;
  // The limit of the rule, never beyond the room the record was given.
  const int32_t limit =
      std::isfinite(packed) && packed < 1.0e9f
          ? static_cast<int32_t>(std::min<int64_t>(3 * static_cast<int64_t>(std::max(nint(packed), 0)), ac.Neighbour_Capacity))
          : ac.Neighbour_Capacity;
  // Square table of counts, row i for the central atom and column k for the neighbour. An entry
  // above 1 means that several images of k lie within dmax of i.
  std::vector<int32_t> matrix(static_cast<size_t>(n) * static_cast<size_t>(n), 0);
  auto m = [&](int32_t i, int32_t k) -> int32_t& { return matrix[static_cast<size_t>(i - 1) * n + (k - 1)]; };
  int32_t distinct = 0;
  auto label = [&](int32_t k) { return rt::fit(ac.Cell_Labels(k), 6); };
  // No operators are passed: the record lists the atoms of the cell one by one, and the centring
  // vectors still come from the group.
  const Search_Scheme scheme = scheme_of(dmax, cell, geometry_search::Rounded_Margins(dmax, cell, 3.0f), {},
                                         geometry_search::Centring_Vectors(group));
  geometry_search::Pair_List pairs;
  auto position = [&](int32_t k) { return RealVec3{ac.Cell_Coords(1, k), ac.Cell_Coords(2, k), ac.Cell_Coords(3, k)}; };

  for (int32_t i = 1; i <= n; ++i) {
    const RealVec3 x0 = position(i);
    const std::string li = label(i);
    if (listing)
      geometry_search::Write_Distance_Head(
          lu, dmax, li, x0, " Orig. extr.                    Distance     tx   ty   tz       x_ext   y_ext   z_ext");
    int32_t c = 0;
    auto accept = [&](const Neighbour_Image& im) {
      const int32_t k = im.atom;
      const std::string lk = label(k);
      if (listing)
        rt::write(lu, "(A,2I4,A,A,A,A,A,F10.4,A,T62,3F8.4)", " ", i, k, "   (", li, ")-(", lk, "):", im.d,
                  "  " + shift_text(im.shift), im.position(1), im.position(2), im.position(3));
      // Listing and matrix are updated before the limit is tested, so the neighbour that breaks
      // the limit is listed but not stored in ac.
      ++m(i, k);
      if (++c > limit) {
        Geom_Error_State.set("Too many connected atoms! in sub. P1_dist");
        return false;
      }
      ac.Cell_Neighbour_Atom(c, i) = k;
      ac.Cell_Neighbour_Dist(c, i) = im.d;
      for (int32_t q = 1; q <= 3; ++q) ac.Cell_Neighbour_Shift(q, c, i) = im.shift(q);
      bool known = false;
      // A distance is already known when it lies within 0.001 of an entry and the label pair
      // matches as well; equal distances between differently labelled pairs remain separate
      // entries.
      for (int32_t e = 1; e <= distinct && !known; ++e)
        known = std::fabs(im.d - ac.Distinct_Dist(e)) <= 0.001f && Match_Label_Pair(li, lk, ac.Distinct_Pair(e));
      // A full list takes no further entries and sets no error, while the neighbours themselves go
      // on being stored.
      if (!known && distinct < ac.Distinct_Capacity) {
        ++distinct;
        ac.Distinct_Dist(distinct) = im.d;
        ac.Distinct_Pair(distinct) = rt::fit(Label_Pair_Text(li, lk), Distinct_Pair_Length);
      }
      return true;
    };
    if (!geometry_search::Search_Neighbours(
            scheme, x0, n, position, [&](int32_t, const RealVec3& x1) { return Cell_Distance(x0, x1, cell); }, accept,
            pairs))
      return;
    ac.Cell_Neighbour_Count(i) = c;
  }
  // Reached only when every atom was searched to the end.
  ac.Distinct_Count = distinct;
  if (!listing) return;
  for (const char* line : {"", "", " -------------------", " Neighbouring matrix", " -------------------", ""})
    rt::write_line(lu, line);
  // Without atoms the repeat count in the format would be 0, so a blank line stands in for the
  // column numbers.
  if (n == 0) {
    rt::write_line(lu, "     ");
  } else {
    // The row width depends on n, so the repeat count is put into the format text: n = 12 gives
    // twelve i3 fields after the leading blanks.
    const std::string count = rt::write_string("(I4)", n);
    std::vector<int32_t> columns(static_cast<size_t>(n));
    for (int32_t k = 1; k <= n; ++k) columns[static_cast<size_t>(k - 1)] = k;
    rt::write(lu, "(a," + count + "i3)", "     ", columns);
  }
  rt::write_line(lu, "");
  for (int32_t i = 1; i <= n; ++i) {
    std::vector<int32_t> row(static_cast<size_t>(n));
    for (int32_t k = 1; k <= n; ++k) row[static_cast<size_t>(k - 1)] = m(i, k);
    if (n == 0) break;
    rt::write(lu, "(i3,a," + rt::write_string("(I4)", n) + "i3)", i, "  ", row);
  }
  rt::write_line(lu, "");
}

namespace {

// The row of atom i by the silent search of the table fills: every operator,
// no centring loop, margins trunc(dmax / L) + 1. Those margins alone miss
// neighbours whose operator image lies outside the cell (y = R x + t of an
// atom in the cell reaches about one cell beyond it, and a neighbour of a
// P 21/c structure went missing): each margin also covers the largest offset
// of an image from the central atom and the plane spacing of an oblique
// axis, so the row holds every neighbour within dmax; for images on the
// central atom in an orthogonal cell it is the margin trunc(dmax / L) + 1.
// A row that reaches the table's room stops there and reports it.
void table_row(int32_t i, float dmax, const CELL_TYPE& cell, const SPACE_GROUP_TYPE& group, const ATOM_LIST_TYPE& atoms,
               geometry_search::Pair_List& pairs) {
  COORDINATION_TABLE_TYPE& table = Coordination_Table;
  Search_Scheme scheme =
      scheme_of(dmax, cell, geometry_search::Truncated_Margins(dmax, cell), geometry_search::All_Ops(group), {RealVec3{}});
  const RealVec3 x0 = atoms.Atoms(i).X;
  // Largest distance along each axis, in cell fractions, between the central atom and any operator
  // image of any atom, before translations are added.
  std::array<float, 3> offset{};
  for (int32_t k = 1; k <= atoms.Num_Atoms; ++k)
    for (const SYM_OPER_TYPE* op : scheme.ops) {
      const RealVec3 y = Apply_Real_Op(*op, atoms.Atoms(k).X);
      for (int32_t q = 1; q <= 3; ++q)
        offset[static_cast<size_t>(q - 1)] = std::max(offset[static_cast<size_t>(q - 1)], std::fabs(y(q) - x0(q)));
    }
  for (int32_t q = 1; q <= 3; ++q) {
    const size_t c = static_cast<size_t>(q - 1);
    // With dmax = 4, length 8, reciprocal length 0.125 and offset 1.2, reach is 0.5 + 1.2 = 1.7
    // and the margin becomes 2, where the truncated rule alone gives 1.
    const float reach = std::max(dmax / cell.Lengths(q), dmax * cell.Recip_Lengths(q)) + offset[c];
    // The upper bound keeps the conversion to int32 defined. A reach outside these bounds leaves
    // the margin from Truncated_Margins, and the max means a margin can grow here but not shrink.
    if (std::isfinite(reach) && reach > 0.0f && reach < 1.0e6f)
      scheme.margins[c] = std::max(scheme.margins[c], static_cast<int32_t>(reach) + 1);
  }
  int32_t n = 0;
  auto accept = [&](const Neighbour_Image& im) {
    // Tested before the increment, so n stays within the column and equals the number of entries
    // stored.
    if (n >= table.Max_Neighbours) {
      Geom_Error_State.set(Too_Many_Distances + rt::fit(atoms.Atoms(i).Label, 5));
      return false;
    }
    ++n;
    table.Neighbour_Atom(n, i) = im.atom;
    table.Neighbour_Op(n, i) = im.op;
    table.Neighbour_Dist(n, i) = im.d;
    for (int32_t q = 1; q <= 3; ++q) table.Neighbour_Shift(q, n, i) = im.shift(q);
    return true;
  };
  geometry_search::Search_Neighbours(
      scheme, x0, atoms.Num_Atoms, [&](int32_t k) { return atoms.Atoms(k).X; },
      [&](int32_t, const RealVec3& x1) { return Cell_Distance(x0, x1, cell); }, accept, pairs);
  // Set even when the search stopped at a full row, so the stored entries remain readable. Entries
  // beyond the count may be left over from an earlier fill; readers must stop at Neighbour_Count.
  table.Neighbour_Count(i) = n;
}

// The table must have a column for every atom of the list.
bool table_fits(const ATOM_LIST_TYPE& atoms) {
  const COORDINATION_TABLE_TYPE& t = Coordination_Table;
  // A table made for more atoms than the list has is accepted; the columns beyond the list are
  // left alone.
  if (t.Neighbour_Count.allocated() && t.Atoms_Count >= atoms.Num_Atoms) return true;
  Geom_Error_State.set(" => The coordination table is not allocated for " + std::to_string(std::max(atoms.Num_Atoms, 0)) +
                       " atoms");
  return false;
}

}  // namespace

// Works in the table as allocated and does not resize it: a dmax larger than the one used for the
// allocation can run into Max_Neighbours. A full row does not end the loop, so the other atoms
// still get their rows.
void Fill_Coordination_Table(int32_t /*max_coor*/, float dmax, const CELL_TYPE& cell, const SPACE_GROUP_TYPE& group,
                             const ATOM_LIST_TYPE& atoms) {
  if (!table_fits(atoms)) return;
  geometry_search::Pair_List pairs;
  for (int32_t i = 1; i <= atoms.Num_Atoms; ++i) table_row(i, dmax, cell, group, atoms, pairs);
}

// Refreshes the table after a change to atom L without redoing every row. If L had neighbours 1
// and 3 and now has 3 and 5, the rows of L, 1, 3 and 5 are searched again: 1 must lose L, 5 must
// gain it, and 3 needs its new distance.
void Update_Coordination_Table(int32_t L, int32_t /*max_coor*/, float dmax, const CELL_TYPE& cell,
                               const SPACE_GROUP_TYPE& group, const ATOM_LIST_TYPE& atoms) {
  // An L outside the list returns without an error; a table that does not fit sets one.
  if (!table_fits(atoms) || L < 1 || L > atoms.Num_Atoms) return;
  COORDINATION_TABLE_TYPE& table = Coordination_Table;
  const int32_t nat = atoms.Num_Atoms;
  std::vector<char> old_mark(static_cast<size_t>(nat) + 1, 0), new_mark(static_cast<size_t>(nat) + 1, 0);
  auto mark_neighbours = [&](std::vector<char>& marks) {
    for (int32_t m = 1; m <= std::min(table.Neighbour_Count(L), table.Max_Neighbours); ++m) {
      const int32_t k = table.Neighbour_Atom(m, L);
      // The table may have been filled for a longer list, so an atom number past nat is skipped
      // rather than used as an index.
      if (k >= 1 && k <= nat) marks[static_cast<size_t>(k)] = 1;
    }
  };
  old_mark[static_cast<size_t>(L)] = 1;
  // The old neighbours must be collected before table_row overwrites row L, or atoms that L has
  // moved away from would keep it in their rows.
  mark_neighbours(old_mark);
  geometry_search::Pair_List pairs;
  table_row(L, dmax, cell, group, atoms, pairs);
  // Row L has just been redone, so its old mark is dropped. It is searched once more only when an
  // image of L is among its own new neighbours.
  old_mark[static_cast<size_t>(L)] = 0;
  mark_neighbours(new_mark);
  // Two mark arrays instead of joined lists: an atom that is both an old and a new neighbour is
  // searched once.
  for (int32_t h = 1; h <= nat; ++h)
    if (new_mark[static_cast<size_t>(h)] || old_mark[static_cast<size_t>(h)]) table_row(h, dmax, cell, group, atoms, pairs);
}

}  // namespace zorl
