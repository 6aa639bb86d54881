// The binary space-group record: layout, round trip, truncated files and
// counts beyond the group's room.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "crystlib/symmetry/tests/symmetry_test_support.h"

namespace symmetry2_test {
namespace {

// One unit number serves writing and reading, so each user has to close it before the next opens
// it.
constexpr int Unit = 72;

// Returns the raw bytes of a group's record, taken through a temporary file. Stream access adds no
// record markers, so a field's offset is simply the sum of the widths before it, and the tests
// below compute their offsets that way.
std::vector<char> written(const SPACE_GROUP_TYPE& g) {
  const std::string path = temp_path("record.bin");
  rt::open(Unit, {.file = path, .status = rt::Status::Replace, .form = rt::Form::Unformatted,
                  .access = rt::Access::Stream});
  Write_SpaceGroup_Unformatted(g, Unit);
  // The unit is closed before the file is read, so that all written bytes have reached it.
  rt::close(Unit);
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return bytes;
}

// Puts the given bytes in a file and reads them as a record into a new group. Because that group
// starts out empty, whatever it holds after a failed read came from the bytes. The outcome is left
// in ok, and in message if one is passed.
SPACE_GROUP_TYPE read_back(const std::vector<char>& bytes, bool& ok, std::string* message = nullptr) {
  const std::string path = temp_path("record_in.bin");
  {
    // The inner block closes this stream before the unit opens the same file.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  rt::open(Unit, {.file = path, .status = rt::Status::Old, .form = rt::Form::Unformatted,
                  .access = rt::Access::Stream, .action = rt::Action::Read});
  SPACE_GROUP_TYPE g;
  Read_SpaceGroup_Unformatted(g, Unit, ok, message);
  rt::close(Unit);
  std::remove(path.c_str());
  return g;
}

// Compares a built group a with its read-back copy b. The order of the arguments matters: b is the
// side expected to have padded texts and no orbit multiplicities. Floats are compared exactly,
// since a binary record has no rounding to excuse.
void expect_same_record(const SPACE_GROUP_TYPE& a, const SPACE_GROUP_TYPE& b, const std::string& what) {
  EXPECT_EQ(a.Number, b.Number) << what;
  EXPECT_EQ(a.HM_Symbol, b.HM_Symbol) << what;
  EXPECT_EQ(a.Hall_Symbol, b.Hall_Symbol) << what;
  EXPECT_EQ(a.Crystal_System, b.Crystal_System) << what;
  EXPECT_EQ(a.Laue_Class, b.Laue_Class) << what;
  EXPECT_EQ(a.Point_Group, b.Point_Group) << what;
  EXPECT_EQ(a.Setting_Choice, b.Setting_Choice) << what;
  EXPECT_EQ(a.Setting_Type, b.Setting_Type) << what;
  EXPECT_EQ(a.Hexagonal_Axes, b.Hexagonal_Axes) << what;
  EXPECT_EQ(a.Lattice_Letter, b.Lattice_Letter) << what;
  EXPECT_EQ(a.Lattice_Symbol, b.Lattice_Symbol) << what;
  EXPECT_EQ(a.Num_Lattice_Points, b.Num_Lattice_Points) << what;
  // Just the lattice vectors in use are compared, not the array's spare room.
  for (int j = 1; j <= a.Num_Lattice_Points; ++j)
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(a.Lattice_Vectors(i, j), b.Lattice_Vectors(i, j)) << what;
  EXPECT_EQ(a.Bravais_Text, b.Bravais_Text) << what;
  EXPECT_EQ(a.Centrosymmetry, b.Centrosymmetry) << what;
  EXPECT_EQ(a.Centre_Code, b.Centre_Code) << what;
  EXPECT_EQ(a.Centre_At, b.Centre_At) << what;
  EXPECT_EQ(a.Num_Reduced_Ops, b.Num_Reduced_Ops) << what;
  EXPECT_EQ(a.Multiplicity, b.Multiplicity) << what;
  EXPECT_EQ(a.Num_Generators, b.Num_Generators) << what;
  for (int k = 1; k <= a.Multiplicity; ++k) {
    EXPECT_EQ(a.Ops(k), b.Ops(k)) << what << " operator " << k;
    // The record stores this text in 50 characters, so the built group's text is padded to that
    // width first. Orbit positions are treated the same way with 40.
    EXPECT_EQ(rt::fit(a.Op_Texts(k), 50), b.Op_Texts(k)) << what << " operator " << k;
  }
  EXPECT_EQ(a.Asym_Unit, b.Asym_Unit) << what;
  // A fatal check in a helper ends the helper alone, here before the loop would index orbits that
  // b lacks.
  ASSERT_EQ(a.Wyckoff_Info.Num_Orbits, b.Wyckoff_Info.Num_Orbits) << what;
  for (int o = 1; o <= a.Wyckoff_Info.Num_Orbits; ++o) {
    const auto &p = a.Wyckoff_Info.Orbits(o), &q = b.Wyckoff_Info.Orbits(o);
    EXPECT_EQ(p.Num_Positions, q.Num_Positions) << what;
    EXPECT_EQ(q.Orbit_Multiplicity, 0) << what << ": not carried by the record";
    for (int k = 1; k <= p.Num_Positions; ++k) EXPECT_EQ(rt::fit(p.Positions(k), 40), q.Positions(k)) << what;
  }
}

TEST(SpaceGroupRecord, P1LayoutIs465Bytes) {
  reset_symmetry_module();
  SPACE_GROUP_TYPE g;
  Set_SpaceGroup("P 1", g);
  const std::vector<char> bytes = written(g);
  ASSERT_EQ(bytes.size(), 465u);
  int32_t number = 0, centring = 0, operators = 0, orbits = -1, hexagonal = 7;
  // The fields are copied out with memcpy because their offsets need not be aligned, such as the
  // flag at byte 157.
  std::memcpy(&number, bytes.data(), 4);
  // The number takes 4 bytes and the five texts 20, 16, 12, 15 and 90, which puts the flag at byte
  // 157. After its 4 bytes and 3 more, the centring count follows at 164.
  std::memcpy(&hexagonal, bytes.data() + 4 + 20 + 16 + 12 + 15 + 90, 4);
  std::memcpy(&centring, bytes.data() + 4 + 20 + 16 + 12 + 15 + 90 + 4 + 3, 4);
  // Three 4-byte fields fill bytes 327 to 338, directly before the first operator at 339. The
  // operator count is the middle one, at 331.
  std::memcpy(&operators, bytes.data() + 327 + 12 - 8, 4);
  // One operator takes 98 bytes and 24 more follow, so 339 + 98 + 24 = 461. These last 4 bytes end
  // the record at 465.
  std::memcpy(&orbits, bytes.data() + 461, 4);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(hexagonal, 0);
  EXPECT_EQ(centring, 1);
  EXPECT_EQ(operators, 1);
  EXPECT_EQ(orbits, 0);
  EXPECT_EQ(std::string(bytes.data() + 4, 20), rt::fit("P 1", 20));
  // An operator begins with 48 bytes for its rotation and translation, twelve values of 4 bytes,
  // and its text follows.
  EXPECT_EQ(std::string(bytes.data() + 339 + 48, 50), rt::fit("x,y,z", 50));
  bool ok = false;
  expect_same_record(g, read_back(bytes, ok), "P 1");
  EXPECT_TRUE(ok);
}

TEST(SpaceGroupRecord, RoundTripOfGroupsWithCentringOrbitsAndHexagonalAxes) {
  reset_symmetry_module();
  for (const char* symbol : {"P 21/c", "F d -3 m", "R -3 m", "I 41/a m d:1", "P 63/m m c"}) {
    SPACE_GROUP_TYPE g;
    Set_SpaceGroup(symbol, g);
    ASSERT_FALSE(Symmetry_Error) << symbol;
    bool ok = false;
    const SPACE_GROUP_TYPE back = read_back(written(g), ok);
    EXPECT_TRUE(ok) << symbol;
    expect_same_record(g, back, symbol);
    // The generated Hall symbol comes back blank, which is why the comparison helper does not look
    // at it.
    EXPECT_EQ(rt::trim(back.Gen_Hall_Symbol), "") << symbol;
  }
  // The logical is stored as -1 for true.
  SPACE_GROUP_TYPE hex;
  Set_SpaceGroup("P 63/m m c", hex);
  ASSERT_TRUE(hex.Hexagonal_Axes);
  const std::vector<char> bytes = written(hex);
  int32_t stored = 0;
  std::memcpy(&stored, bytes.data() + 4 + 20 + 16 + 12 + 15 + 90, 4);
  EXPECT_EQ(stored, -1);
}

TEST(SpaceGroupRecord, EveryTruncationIsAReadError) {
  reset_symmetry_module();
  SPACE_GROUP_TYPE g;
  Set_SpaceGroup("P 21/c", g);
  const std::vector<char> bytes = written(g);
  // Cuts the record at each possible length, from an empty file to one byte short. ok starts as
  // true so that the reader itself has to clear it.
  for (size_t n = 0; n < bytes.size(); ++n) {
    bool ok = true;
    std::string message;
    const SPACE_GROUP_TYPE back = read_back(std::vector<char>(bytes.begin(), bytes.begin() + n), ok, &message);
    EXPECT_FALSE(ok) << "truncated to " << n;
    EXPECT_NE(message.find("ends inside"), std::string::npos) << n;
  }
  // Ending inside operator 3: the arrays are sized, the first two filled.
  const size_t inside_third = 327 + 12 + 2 * 98 + 20;
  bool ok = true;
  // The cut is at byte 339 + 2 * 98 + 20 = 555, so 20 bytes of operator 3 are in the file. The
  // checks below expect them not to show up as a half-filled operator.
  const SPACE_GROUP_TYPE part = read_back(std::vector<char>(bytes.begin(), bytes.begin() + inside_third), ok);
  EXPECT_FALSE(ok);
  ASSERT_TRUE(part.Ops.allocated());
  EXPECT_EQ(part.Ops.size(), 4);
  EXPECT_EQ(part.Ops(2), g.Ops(2));
  EXPECT_EQ(part.Ops(3), SYM_OPER_TYPE{});
}

TEST(SpaceGroupRecord, CountsBeyondTheGroupsRoomAreRefused) {
  reset_symmetry_module();
  SPACE_GROUP_TYPE g;
  Set_SpaceGroup("P 21/c", g);
  const std::vector<char> bytes = written(g);
  const size_t centring_at = 4 + 20 + 16 + 12 + 15 + 90 + 4 + 3;
  const size_t multiplicity_at = 327 + 12 - 8;
  // This offset holds for a group of four operators, as P 21/c has: 339 + 4 * 98 + 24 = 755. The
  // position count of the first orbit comes right after it, at 759.
  const size_t orbits_at = 327 + 12 + 4 * 98 + 24;
  const size_t first_positions_at = orbits_at + 4;
  // One damaged field: where it lies, the value put there, and a part of the message that must
  // name the problem.
  struct Case {
    size_t at;
    int32_t value;
    const char* message;
  };
  const size_t reduced_at = multiplicity_at - 4, centre_code_at = reduced_at - 16;
  // The first cases go one past each limit: 192 centring vectors or operators, 26 orbits, 48
  // positions. The count of 2000000000 has to be refused by the same bound rather than be used to
  // size an array.
  for (const Case& c : {Case{centring_at, 193, "192 centring"}, Case{multiplicity_at, 193, "192 operators"},
                        Case{orbits_at, 27, "26 Wyckoff orbits"}, Case{first_positions_at, 49, "48 positions"},
                        Case{multiplicity_at, 2000000000, "192 operators"},
                        // Counts that contradict each other or are negative.
                        Case{reduced_at, 5, "more reduced operators than operators"},
                        Case{multiplicity_at, 1, "more reduced operators than operators"},
                        Case{multiplicity_at, -4, "a negative operator count"},
                        Case{reduced_at, -1, "a negative operator count"},
                        Case{centring_at, -1, "a negative number of centring vectors"},
                        Case{centre_code_at, 3, "a centre code other than 0, 1 or 2"},
                        Case{orbits_at, -2, "a negative number of Wyckoff orbits"},
                        Case{first_positions_at, -1, "a negative number of positions"}}) {
    // Each case starts from a fresh copy, so exactly one field is wrong at a time and the message
    // can be tied to it.
    std::vector<char> bad = bytes;
    std::memcpy(bad.data() + c.at, &c.value, 4);
    bool ok = true;
    std::string message;
    read_back(bad, ok, &message);
    EXPECT_FALSE(ok) << c.message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

// A record whose counts contradict each other leaves the caller's group as
// it was.
TEST(SpaceGroupRecord, ContradictingCountsLeaveTheRecordUnchanged) {
  reset_symmetry_module();
  SPACE_GROUP_TYPE p21c, fm3m;
  Set_SpaceGroup("P 21/c", p21c);
  Set_SpaceGroup("F m -3 m", fm3m);
  std::vector<char> bytes = written(p21c);
  const int32_t reduced = 9;
  // Writes 9 reduced operators at byte 327, although the record has 4 operators in all.
  std::memcpy(bytes.data() + 327 + 12 - 12, &reduced, 4);
  const std::string path = temp_path("record_counts.bin");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  rt::open(Unit, {.file = path, .status = rt::Status::Old, .form = rt::Form::Unformatted,
                  .access = rt::Access::Stream, .action = rt::Action::Read});
  // The target must already hold a group for this test, so the file is read here directly;
  // read_back would start from an empty one.
  SPACE_GROUP_TYPE target = fm3m;
  bool ok = true;
  Read_SpaceGroup_Unformatted(target, Unit, ok);
  rt::close(Unit);
  std::remove(path.c_str());
  EXPECT_FALSE(ok);
  EXPECT_EQ(target.Number, fm3m.Number);
  EXPECT_EQ(target.HM_Symbol, fm3m.HM_Symbol);
  // The counts must agree before the loop below indexes both operator lists with them.
  ASSERT_EQ(target.Multiplicity, fm3m.Multiplicity);
  for (int k = 1; k <= fm3m.Multiplicity; ++k) EXPECT_EQ(target.Ops(k), fm3m.Ops(k));
  EXPECT_EQ(target.Wyckoff_Info, fm3m.Wyckoff_Info);
}

}  // namespace
}  // namespace symmetry2_test
