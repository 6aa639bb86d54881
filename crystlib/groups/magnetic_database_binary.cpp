// The magnetic database's binary cache "magnetic_data.bin": a stream file of
// 4-byte signed little-endian integers and blank-padded texts holding the
// values of "magnetic_data.txt" in the same order. One traversal of the data
// block drives both the writer and the reader, so the two cannot disagree on
// the order.
#include <string>
#include <vector>

#include "crystlib/groups/magnetic_database_internal.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {

using namespace magdb;

namespace {

constexpr const char* Binary_File = "magnetic_data.bin";

// Collects the file's bytes; written to the unit in one piece at the end.
class BinaryOut {
 public:
  static constexpr bool reading = false;
  void entry_number(int32_t n) { integer(n); }
  void integer(int32_t& v) { put(&v, sizeof v); }
  void integer(int32_t&& v) { put(&v, sizeof v); }
  void integers(std::span<int32_t> v) { put(v.data(), v.size_bytes()); }
  void text(std::string& s, int width) {
    const std::string field = rt::fit(s, width);
    put(field.data(), field.size());
  }
  const std::vector<char>& bytes() const { return bytes_; }

 private:
  void put(const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    bytes_.insert(bytes_.end(), c, c + n);
  }
  std::vector<char> bytes_;
};

// Reads value by value from the unit; a read past the end stops the run.
class BinaryIn {
 public:
  static constexpr bool reading = true;
  explicit BinaryIn(int unit) : unit_(unit) {}
  void entry_number(int32_t) {
    int32_t ignored = 0;  // the numbers of the point-operator entries are not checked
    integer(ignored);
  }
  void integer(int32_t& v) { rt::read_unformatted(unit_, v); }
  void integers(std::span<int32_t> v) { rt::read_unformatted(unit_, v); }
  void text(std::string& s, int width) {
    s.assign(static_cast<size_t>(width), ' ');
    rt::read_unformatted(unit_, s);
  }

 private:
  int unit_;
};

template <class IO>
void point_table(IO& io, int32_t n, rt::Array<std::string, 1>& names, rt::Array<std::string, 1>& xyz,
                 rt::Array<int32_t, 3>& matrices) {
  for (int32_t i = 1; i <= n; ++i) {
    io.entry_number(i);
    io.text(names(i), Magnetic_Db_Op_Name_Length);
    io.text(xyz(i), Magnetic_Db_Op_Xyz_Length);
    io.integers(matrix9(matrices, i));
  }
}

// G4-G10 (or O1-O7) of group g; false when a count exceeds the data block
// (or, reading, an operator number lies outside its table).
template <class IO>
bool description(IO& io, int32_t g, const Description& d) {
  auto& db = MAGNETIC_DATABASE;
  const bool og = &d.op_point == &db.Og_Op_Point;
  int32_t n = db.Ops_Count(g);
  io.integer(n);
  if (!count_fits(n, Magnetic_Db_Max_Ops, g, std::string(d.name) + " operator")) return false;
  if (og) {
    if (!og_operator_count_fits(n, g)) return false;
  } else {
    db.Ops_Count(g) = n;
  }
  for (int32_t j = 1; j <= db.Ops_Count(g); ++j) {
    io.integer(d.op_point(j, g));
    io.integers(vector3(d.op_translation, j, g));
    io.integer(d.op_denominator(j, g));
    io.integer(d.op_time_reversal(j, g));
  }
  // A damaged cache is checked as the text file is: the operator numbers
  // index the point-operator tables.
  if (IO::reading && !points_fit(d, g)) return false;
  io.integer(d.lattice_count(g));
  if (!count_fits(d.lattice_count(g), Magnetic_Db_Max_Lattice, g, std::string(d.name) + " lattice translation"))
    return false;
  for (int32_t j = 1; j <= d.lattice_count(g); ++j) {
    io.integers(vector3(d.lattice_vector, j, g));
    io.integer(d.lattice_denominator(j, g));
  }
  io.integer(d.wyckoff_count(g));
  if (!count_fits(d.wyckoff_count(g), Magnetic_Db_Max_Sites, g, std::string(d.name) + " Wyckoff site"))
    return false;
  for (int32_t s = 1; s <= d.wyckoff_count(g); ++s) {
    io.integer(d.wyckoff_pos_count(s, g));
    io.integer(d.wyckoff_multiplicity(s, g));
    io.text(d.wyckoff_letter(s, g), 1);
    if (!count_fits(d.wyckoff_pos_count(s, g), Magnetic_Db_Max_Positions, g,
                    std::string(d.name) + " Wyckoff position"))
      return false;
    for (int32_t k = 1; k <= d.wyckoff_pos_count(s, g); ++k) {
      io.integers(vector3(d.wyckoff_translation, k, s, g));
      io.integer(d.wyckoff_denominator(k, s, g));
      io.integers(matrix9(d.wyckoff_xyz, k, s, g));
      io.integers(matrix9(d.wyckoff_moment, k, s, g));
    }
  }
  return !IO::reading || (denominators_fit(d, g) && multiplicities_fit(d, g));
}

template <class IO>
bool traverse(IO& io) {
  auto& db = MAGNETIC_DATABASE;
  point_table(io, Magnetic_Db_Nonhex_Ops, db.Db_Nonhex_Op_Name, db.Db_Nonhex_Op_Xyz, db.Db_Nonhex_Op_Matrix);
  point_table(io, Magnetic_Db_Hex_Ops, db.Db_Hex_Op_Name, db.Db_Hex_Op_Xyz, db.Db_Hex_Op_Matrix);
  for (int32_t g = 1; g <= Magnetic_Db_Groups; ++g) {
    io.integers(values(db.Bns_Number, 2, g));
    io.text(db.Bns_Number_Text(g), Magnetic_Db_Number_Text_Length);
    io.text(db.Bns_Symbol(g), Magnetic_Db_Symbol_Length);
    io.integers(vector3(db.Og_Number, g));
    io.text(db.Og_Number_Text(g), Magnetic_Db_Number_Text_Length);
    io.text(db.Og_Symbol(g), Magnetic_Db_Symbol_Length);
    io.integer(db.Mag_Type(g));
    const bool type4 = db.Mag_Type(g) == 4;
    if (type4) {
      io.integers(matrix9(db.Og_Bns_Matrix, g));
      io.integers(vector3(db.Og_Bns_Origin, g));
      io.integer(db.Og_Bns_Denominator(g));
      if (IO::reading && !og_bns_denominator_fits(g)) return false;
    }
    if (!description(io, g, bns_description())) return false;
    if (type4 && !description(io, g, og_description())) return false;
  }
  return true;
}

bool allocated_for(const char* routine) {
  if (Magnetic_Db_Loaded) return true;
  set_error(std::string(" => ") + routine + ": the magnetic data base is not allocated");
  return false;
}

}  // namespace

void Write_Magnetic_Binary() {
  if (!allocated_for("Write_Magnetic_Binary")) return;
  BinaryOut out;
  if (!traverse(out)) return;
  // Written whole: a failing write leaves the previous cache, never a cut one.
  const int ios = rt::write_file_whole(Binary_File, {.form = rt::Form::Unformatted, .access = rt::Access::Stream},
                                       [&](int unit) { rt::write_unformatted(unit, out.bytes()); });
  if (ios != 0) rt::stop(2, rt::iomsg());
}

void Read_Magnetic_Binary() {
  if (!allocated_for("Read_Magnetic_Binary")) return;
  int32_t unit = -1;
  Get_Free_Unit(unit);
  rt::open(unit, {.file = Binary_File, .status = rt::Status::Old, .form = rt::Form::Unformatted,
                  .access = rt::Access::Stream, .action = rt::Action::Read});
  BinaryIn in(unit);
  Magnetic_Db_Complete = false;
  bool complete = false;
  try {
    complete = traverse(in);
  } catch (...) {
    rt::close(unit);
    throw;
  }
  rt::close(unit);
  // A count beyond the data block leaves the table half read: release it.
  if (!complete)
    Remove_Magnetic_Database();
  else
    Magnetic_Db_Complete = true;
}

}  // namespace zorl
