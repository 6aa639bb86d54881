// The magnetic database's data block: allocation, release, and the reader of
// "magnetic_data.txt" (list-directed records; the counts alone drive the
// reading, nothing marks the end of a group).
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/groups/magnetic_database_internal.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {

namespace magdb {

// Gathers the BNS arrays into one Description, so that the checks, the allocation and the reader
// below can serve both settings with the same code. The initialisers are positional, so their
// order must follow the member order of Description. Ops_Count is not among them: both settings
// share it.
Description bns_description() {
  auto& d = MAGNETIC_DATABASE;
  return {d.Bns_Lattice_Count,   d.Bns_Lattice_Vector,      d.Bns_Lattice_Denominator, d.Bns_Op_Point,
          d.Bns_Op_Translation,  d.Bns_Op_Denominator,      d.Bns_Op_Time_Reversal,    d.Bns_Wyckoff_Translation,
          d.Bns_Wyckoff_Denominator, d.Bns_Wyckoff_Xyz,     d.Bns_Wyckoff_Moment,      d.Wyckoff_Count,
          d.Wyckoff_Pos_Count,   d.Wyckoff_Multiplicity,    d.Wyckoff_Letter,          "BNS"};
}

// Same order as bns_description, with the OG arrays. read_description recognises this setting by
// the address of its op_point member, so that member must keep referring to Og_Op_Point itself and
// not to a copy.
Description og_description() {
  auto& d = MAGNETIC_DATABASE;
  return {d.Og_Lattice_Count,   d.Og_Lattice_Vector,      d.Og_Lattice_Denominator, d.Og_Op_Point,
          d.Og_Op_Translation,  d.Og_Op_Denominator,      d.Og_Op_Time_Reversal,    d.Og_Wyckoff_Translation,
          d.Og_Wyckoff_Denominator, d.Og_Wyckoff_Xyz,     d.Og_Wyckoff_Moment,      d.Og_Wyckoff_Count,
          d.Og_Wyckoff_Pos_Count, d.Og_Wyckoff_Multiplicity, d.Og_Wyckoff_Letter,   "OG"};
}

// Records a failure for the caller to find in the module flags. Nothing is thrown, so each checker
// returns false after it, and a second call replaces the first message.
void set_error(std::string_view text) {
  Magnetic_Db_Error = true;
  Magnetic_Db_Error_Message = rt::fit(text, Magnetic_Db_Message_Length);
}

// Both ends are allowed, so an empty list (0) passes. The reader calls this before a count is used
// as a loop bound or a vector size, because the arrays have fixed bounds.
bool count_fits(int32_t n, int32_t limit, int32_t group, std::string_view what) {
  if (n >= 0 && n <= limit) return true;
  set_error(" => Error in the magnetic data base, group " + std::to_string(group) + ": " + std::string(what) +
            " count " + std::to_string(n) + " is outside 0.." + std::to_string(limit));
  return false;
}

// Checks the point operator numbers already stored for the group, so Bns_Number, Ops_Count and the
// op_point entries must be in place before the call.
bool points_fit(const Description& d, int32_t group) {
  const int32_t bns = MAGNETIC_DATABASE.Bns_Number(1, group);
  // The BNS family number picks the operator table for the OG setting too. 143..194 are the
  // trigonal and hexagonal space groups: family 194 is checked against the hexagonal table, family
  // 195 against the other one.
  const int32_t last = (bns >= 143 && bns <= 194) ? Magnetic_Db_Hex_Ops : Magnetic_Db_Nonhex_Ops;
  for (int32_t j = 1; j <= MAGNETIC_DATABASE.Ops_Count(group); ++j) {
    const int32_t p = d.op_point(j, group);
    if (p < 1 || p > last) {
      set_error(" => Error in the magnetic data base, group " + std::to_string(group) + ": " + d.name +
                " operator " + std::to_string(j) + " refers to point operator " + std::to_string(p) +
                ", outside 1.." + std::to_string(last));
      return false;
    }
  }
  return true;
}

namespace {

// Only zero is refused here; a negative denominator passes. The caller supplies the wording that
// names the entry.
bool nonzero(int32_t denominator, int32_t group, const std::string& what) {
  if (denominator != 0) return true;
  set_error(" => Error in the magnetic data base, group " + std::to_string(group) + ": " + what +
            " has the denominator 0");
  return false;
}

}  // namespace

// Runs over the entries that the stored counts cover, so it must come after the whole description
// has been read. Slots beyond a count are not looked at and may hold anything.
bool denominators_fit(const Description& d, int32_t group) {
  const auto& db = MAGNETIC_DATABASE;
  const std::string name(d.name);
  for (int32_t j = 1; j <= db.Ops_Count(group); ++j)
    if (!nonzero(d.op_denominator(j, group), group, name + " operator " + std::to_string(j))) return false;
  for (int32_t j = 1; j <= d.lattice_count(group); ++j)
    if (!nonzero(d.lattice_denominator(j, group), group, name + " lattice translation " + std::to_string(j)))
      return false;
  // Positions are counted per site, so the inner bound changes with s; a site with no positions
  // adds no check.
  for (int32_t s = 1; s <= d.wyckoff_count(group); ++s)
    for (int32_t k = 1; k <= d.wyckoff_pos_count(s, group); ++k)
      if (!nonzero(d.wyckoff_denominator(k, s, group), group,
                   name + " Wyckoff position " + std::to_string(k) + " of site " + std::to_string(s)))
        return false;
  return true;
}

// read_group calls this for type 4 groups only, since for the other types this denominator is not
// read.
bool og_bns_denominator_fits(int32_t group) {
  return nonzero(MAGNETIC_DATABASE.Og_Bns_Denominator(group), group, "the OG to BNS origin");
}

bool multiplicities_fit(const Description& d, int32_t group) {
  // A list without the three unit translations sizes nothing; the builders
  // refuse such a group themselves.
  if (d.lattice_count(group) < 3) return true;
  // The list holds three unit translations plus the centring ones, and the zero translation counts
  // as one more, hence count - 2. A list of 3 gives 1 and a list of 4 gives 2. The 64-bit type
  // also widens the product below.
  const int64_t centrings = static_cast<int64_t>(d.lattice_count(group)) - 2;
  for (int32_t s = 1; s <= d.wyckoff_count(group); ++s) {
    // The multiplicity must equal positions times centrings: 4 positions with 4 lattice
    // translations need 4 * 2 = 8.
    if (d.wyckoff_multiplicity(s, group) == d.wyckoff_pos_count(s, group) * centrings) continue;
    set_error(" => Error in the magnetic data base, group " + std::to_string(group) + ": " + d.name +
              " Wyckoff site " + std::to_string(s) + " has multiplicity " +
              std::to_string(d.wyckoff_multiplicity(s, group)) + " for " +
              std::to_string(d.wyckoff_pos_count(s, group)) + " positions and " +
              std::to_string(d.lattice_count(group)) + " lattice translations");
    return false;
  }
  return true;
}

// Ops_Count is a single array for both settings, so an OG list of another length could not be
// represented. The BNS operators must have been read first, as they set the count compared here.
bool og_operator_count_fits(int32_t n, int32_t group) {
  if (n == MAGNETIC_DATABASE.Ops_Count(group)) return true;
  set_error(" => Error in the magnetic data base, group " + std::to_string(group) + ": OG operator count " +
            std::to_string(n) + " differs from the BNS count " + std::to_string(MAGNETIC_DATABASE.Ops_Count(group)));
  return false;
}

}  // namespace magdb

using namespace magdb;

namespace {

constexpr int32_t G = Magnetic_Db_Groups;
constexpr int32_t NOPS = Magnetic_Db_Max_Ops;
constexpr int32_t NLAT = Magnetic_Db_Max_Lattice;
constexpr int32_t NSITE = Magnetic_Db_Max_Sites;
constexpr int32_t NPOS = Magnetic_Db_Max_Positions;

// Leaves an allocated array as it is, contents included. If an allocation throws part way, a later
// call therefore only fills in what is still absent.
template <class T, int R, class... B>
void allocate_if_needed(rt::Array<T, R>& a, B... bounds) {
  if (!a.allocated()) a.allocate(bounds...);
}

// Each array is sized for the largest group, with the group as last index. How much of a group's
// slice is in use is told only by the stored counts.
void allocate_description(const Description& d) {
  allocate_if_needed(d.lattice_count, G);
  allocate_if_needed(d.lattice_vector, 3, NLAT, G);
  allocate_if_needed(d.lattice_denominator, NLAT, G);
  allocate_if_needed(d.op_point, NOPS, G);
  allocate_if_needed(d.op_translation, 3, NOPS, G);
  allocate_if_needed(d.op_denominator, NOPS, G);
  allocate_if_needed(d.op_time_reversal, NOPS, G);
  allocate_if_needed(d.wyckoff_translation, 3, NPOS, NSITE, G);
  allocate_if_needed(d.wyckoff_denominator, NPOS, NSITE, G);
  allocate_if_needed(d.wyckoff_xyz, 3, 3, NPOS, NSITE, G);
  allocate_if_needed(d.wyckoff_moment, 3, 3, NPOS, NSITE, G);
  allocate_if_needed(d.wyckoff_count, G);
  allocate_if_needed(d.wyckoff_pos_count, NSITE, G);
  allocate_if_needed(d.wyckoff_multiplicity, NSITE, G);
  allocate_if_needed(d.wyckoff_letter, NSITE, G);
}

void release_description(const Description& d) {
  d.lattice_count.deallocate();
  d.lattice_vector.deallocate();
  d.lattice_denominator.deallocate();
  d.op_point.deallocate();
  d.op_translation.deallocate();
  d.op_denominator.deallocate();
  d.op_time_reversal.deallocate();
  d.wyckoff_translation.deallocate();
  d.wyckoff_denominator.deallocate();
  d.wyckoff_xyz.deallocate();
  d.wyckoff_moment.deallocate();
  d.wyckoff_count.deallocate();
  d.wyckoff_pos_count.deallocate();
  d.wyckoff_multiplicity.deallocate();
  d.wyckoff_letter.deallocate();
}

// One point-operator table (P1 or P2): records numbered 1..n.
bool read_point_table(int unit, int32_t n, rt::Array<std::string, 1>& names, rt::Array<std::string, 1>& xyz,
                      rt::Array<int32_t, 3>& matrices, std::string_view numbering_message) {
  // The running number in each record must equal its position, because groups refer to point
  // operators by index. A gap or a swapped record would silently give them wrong matrices. Entries
  // read before a mismatch stay in the tables until the caller releases the database.
  for (int32_t i = 1; i <= n; ++i) {
    int32_t number = 0;
    rt::read_list(unit, number, rt::chars(names(i), Magnetic_Db_Op_Name_Length),
                  rt::chars(xyz(i), Magnetic_Db_Op_Xyz_Length), matrix9(matrices, i));
    if (number != i) {
      set_error(numbering_message);
      return false;
    }
  }
  return true;
}

// Operators (G4 count read by the caller, G5), lattice (G6, G7) and sites
// (G8-G10) of one description of group g.
bool read_description(int unit, int32_t g, const Description& d) {
  auto& db = MAGNETIC_DATABASE;
  int32_t n = 0;
  rt::read_list(unit, n);
  if (!count_fits(n, NOPS, g, std::string(d.name) + " operator")) return false;
  // Address comparison tells the settings apart. The BNS pass stores the operator count, the OG
  // pass may only confirm it, so BNS has to be read first.
  if (&d.op_point == &db.Og_Op_Point) {
    if (!og_operator_count_fits(n, g)) return false;
  } else {
    db.Ops_Count(g) = n;
  }
  // Six integers per operator: point operator number, three translation numerators, denominator,
  // time reversal. Operator 2 thus occupies v[6] to v[11].
  std::vector<int32_t> v(6 * static_cast<size_t>(n));
  rt::read_list(unit, v);  // one record for all operators; an empty one still takes its line
  for (int32_t j = 1; j <= n; ++j) {
    const int32_t* op = &v[6 * static_cast<size_t>(j - 1)];
    d.op_point(j, g) = op[0];
    for (int i = 1; i <= 3; ++i) d.op_translation(i, j, g) = op[i];
    d.op_denominator(j, g) = op[4];
    d.op_time_reversal(j, g) = op[5];
  }
  // Placed after the loop because it reads the stored numbers, and before the lattice so that a
  // bad reference stops the reading early.
  if (!points_fit(d, g)) return false;

  int32_t m = 0;
  rt::read_list(unit, m);
  if (!count_fits(m, NLAT, g, std::string(d.name) + " lattice translation")) return false;
  d.lattice_count(g) = m;
  // Four integers per translation, three numerators and the denominator; for translation 2 the
  // denominator is v[7]. The vector must have exactly this size, as it sets how many values the
  // next read takes.
  v.assign(4 * static_cast<size_t>(m), 0);
  rt::read_list(unit, v);
  for (int32_t j = 1; j <= m; ++j) {
    for (int i = 1; i <= 3; ++i) d.lattice_vector(i, j, g) = v[4 * static_cast<size_t>(j - 1) + i - 1];
    d.lattice_denominator(j, g) = v[4 * static_cast<size_t>(j - 1) + 3];
  }

  int32_t w = 0;
  rt::read_list(unit, w);
  if (!count_fits(w, NSITE, g, std::string(d.name) + " Wyckoff site")) return false;
  d.wyckoff_count(g) = w;
  // A site is one header record followed by p position records. The count p is checked before it
  // is stored or used, since a wrong one would also shift every later record.
  for (int32_t s = 1; s <= w; ++s) {
    int32_t p = 0, multiplicity = 0;
    std::string letter;
    rt::read_list(unit, p, multiplicity, rt::chars(letter, 1));
    if (!count_fits(p, NPOS, g, std::string(d.name) + " Wyckoff position")) return false;
    d.wyckoff_pos_count(s, g) = p;
    d.wyckoff_multiplicity(s, g) = multiplicity;
    d.wyckoff_letter(s, g) = letter;
    for (int32_t k = 1; k <= p; ++k)
      rt::read_list(unit, vector3(d.wyckoff_translation, k, s, g), d.wyckoff_denominator(k, s, g),
                    matrix9(d.wyckoff_xyz, k, s, g), matrix9(d.wyckoff_moment, k, s, g));
  }
  // These checks need all counts and positions of the description, so they come last. The
  // multiplicity check is skipped when a denominator has already failed, which keeps the first
  // message.
  return denominators_fit(d, g) && multiplicities_fit(d, g);
}

// Reads one group in file order: identification, type, the OG to BNS transformation for type 4,
// then the operators, lattice and sites. The numbers have to come first because points_fit chooses
// its table by them.
bool read_group(int unit, int32_t g) {
  auto& db = MAGNETIC_DATABASE;
  rt::read_list(unit, values(db.Bns_Number, 2, g),
                rt::chars(db.Bns_Number_Text(g), Magnetic_Db_Number_Text_Length),
                rt::chars(db.Bns_Symbol(g), Magnetic_Db_Symbol_Length), vector3(db.Og_Number, g),
                rt::chars(db.Og_Number_Text(g), Magnetic_Db_Number_Text_Length),
                rt::chars(db.Og_Symbol(g), Magnetic_Db_Symbol_Length));
  rt::read_list(unit, db.Mag_Type(g));
  // Only type 4 groups carry a transformation and a separate OG description in the file. For other
  // types this reader leaves those OG entries untouched, so users must look at Mag_Type before
  // reading them.
  if (db.Mag_Type(g) == 4) {
    rt::read_list(unit, matrix9(db.Og_Bns_Matrix, g), vector3(db.Og_Bns_Origin, g), db.Og_Bns_Denominator(g));
    if (!og_bns_denominator_fits(g)) return false;
  }
  if (!read_description(unit, g, bns_description())) return false;
  if (db.Mag_Type(g) == 4 && !read_description(unit, g, og_description())) return false;
  return true;
}

// The file is read strictly in sequence, both operator tables before the groups. The first failure
// ends the reading, because the position in the file can no longer be relied on.
bool read_database(int unit) {
  auto& db = MAGNETIC_DATABASE;
  if (!read_point_table(unit, Magnetic_Db_Nonhex_Ops, db.Db_Nonhex_Op_Name, db.Db_Nonhex_Op_Xyz,
                        db.Db_Nonhex_Op_Matrix, Nonhex_Numbering_Message))
    return false;
  if (!read_point_table(unit, Magnetic_Db_Hex_Ops, db.Db_Hex_Op_Name, db.Db_Hex_Op_Xyz, db.Db_Hex_Op_Matrix,
                        Hex_Numbering_Message))
    return false;
  for (int32_t g = 1; g <= G; ++g)
    if (!read_group(unit, g)) return false;
  return true;
}

}  // namespace

// Magnetic_Db_Loaded means that the arrays exist, not that they hold data; Magnetic_Db_Complete
// tells the latter.
void Allocate_Magnetic_Database() {
  if (Magnetic_Db_Loaded) return;
  auto& d = MAGNETIC_DATABASE;
  allocate_if_needed(d.Db_Nonhex_Op_Name, Magnetic_Db_Nonhex_Ops);
  allocate_if_needed(d.Db_Nonhex_Op_Xyz, Magnetic_Db_Nonhex_Ops);
  allocate_if_needed(d.Db_Nonhex_Op_Matrix, 3, 3, Magnetic_Db_Nonhex_Ops);
  allocate_if_needed(d.Db_Hex_Op_Name, Magnetic_Db_Hex_Ops);
  allocate_if_needed(d.Db_Hex_Op_Xyz, Magnetic_Db_Hex_Ops);
  allocate_if_needed(d.Db_Hex_Op_Matrix, 3, 3, Magnetic_Db_Hex_Ops);
  allocate_if_needed(d.Bns_Number_Text, G);
  allocate_if_needed(d.Bns_Number, 2, G);
  allocate_if_needed(d.Bns_Symbol, G);
  allocate_if_needed(d.Og_Number_Text, G);
  allocate_if_needed(d.Og_Number, 3, G);
  allocate_if_needed(d.Og_Symbol, G);
  allocate_if_needed(d.Mag_Type, G);
  allocate_if_needed(d.Og_Bns_Matrix, 3, 3, G);
  allocate_if_needed(d.Og_Bns_Origin, 3, G);
  allocate_if_needed(d.Og_Bns_Denominator, G);
  allocate_if_needed(d.Ops_Count, G);
  allocate_description(bns_description());
  allocate_description(og_description());
  // Set last, so that an exception from an allocation leaves the flag false and the next call
  // tries again.
  Magnetic_Db_Loaded = true;
}

// Does nothing when the arrays are not marked as loaded. The error flag and message are left
// alone, so a failed read can release the arrays and still report its reason.
void Remove_Magnetic_Database() {
  if (!Magnetic_Db_Loaded) return;
  auto& d = MAGNETIC_DATABASE;
  d.Db_Nonhex_Op_Name.deallocate();
  d.Db_Nonhex_Op_Xyz.deallocate();
  d.Db_Nonhex_Op_Matrix.deallocate();
  d.Db_Hex_Op_Name.deallocate();
  d.Db_Hex_Op_Xyz.deallocate();
  d.Db_Hex_Op_Matrix.deallocate();
  d.Bns_Number_Text.deallocate();
  d.Bns_Number.deallocate();
  d.Bns_Symbol.deallocate();
  d.Og_Number_Text.deallocate();
  d.Og_Number.deallocate();
  d.Og_Symbol.deallocate();
  d.Mag_Type.deallocate();
  d.Og_Bns_Matrix.deallocate();
  d.Og_Bns_Origin.deallocate();
  d.Og_Bns_Denominator.deallocate();
  d.Ops_Count.deallocate();
  release_description(bns_description());
  release_description(og_description());
  Magnetic_Db_Loaded = false;
  Magnetic_Db_Complete = false;
}

void Reset_Magnetic_Database_Module() {
  Remove_Magnetic_Database();
  // Repeated here because Remove_Magnetic_Database returns early, without touching this flag, when
  // nothing is loaded.
  Magnetic_Db_Complete = false;
  Magnetic_Db_Error = false;
  Magnetic_Db_Error_Message.clear();
  Magnetic_Db_Home.clear();
  Magnetic_Db_Path.clear();
}

// Reports through the module flags: success is Magnetic_Db_Complete, failure Magnetic_Db_Error
// with its message. Callers must also be ready for an exception from the reading. Completion is
// cleared at the start, so each early return leaves it false.
void Read_Magnetic_Database() {
  Magnetic_Db_Error_Message = rt::fit(" ", Magnetic_Db_Message_Length);
  Magnetic_Db_Error = false;
  Magnetic_Db_Complete = false;
  int32_t unit = -1;
  Get_Free_Unit(unit);

  const char* home = std::getenv("BROVENIX");
  // getenv returns null for an undefined variable. Unset, empty and blank values all end as an
  // empty text after the trim and take the same error path.
  Magnetic_Db_Home = rt::fit(home ? home : "", Magnetic_Db_Path_Length);
  const std::string home_text = rt::trim(Magnetic_Db_Home);
  if (home_text.empty()) {
    set_error(std::string(" => The BROVENIX environment variable is not defined! ") + "\r\n" +
              "    This is needed for localizing the data base: magnetic_data.txt" + "\r\n" +
              "    that should be within the %BROVENIX%/Databases directory");
    return;
  }
  // Folders are separated by "/" on this system; a home ending in one gets no second.
  std::string path = home_text;
  // back() needs a non-empty string, which the check above ensures. A home of "/opt/x" gives
  // "/opt/x/Databases/magnetic_data.txt".
  if (path.back() != '/') path += '/';
  path += "Databases/magnetic_data.txt";
  Magnetic_Db_Path = rt::fit(path, Magnetic_Db_Path_Length);
  path = rt::trim(Magnetic_Db_Path);

  // The unit is tested first, so no open is tried without a valid one. The file must already exist
  // and is opened for reading only.
  if (unit < 0 || rt::open_ios(unit, {.file = path, .status = rt::Status::Old, .position = rt::Position::Rewind,
                                      .action = rt::Action::Read}) != 0) {
    set_error("     Error opening the data base: " + path);
    return;
  }
  // Arrays left from an earlier read are reused and overwritten.
  if (!Magnetic_Db_Loaded) Allocate_Magnetic_Database();
  Magnetic_Db_Error = false;

  bool complete = false;
  // The unit is closed and the half-filled arrays are released on the exception path too; the
  // original exception then goes on to the caller.
  try {
    complete = read_database(unit);
  } catch (...) {
    rt::close(unit);
    Remove_Magnetic_Database();
    throw;
  }
  rt::close(unit);
  // The message was set by the check that failed and survives the release.
  if (!complete) {
    Remove_Magnetic_Database();
    return;
  }
  Magnetic_Db_Error = false;
  Magnetic_Db_Complete = true;
}

}  // namespace zorl
